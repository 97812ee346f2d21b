#include "app/client/WindowBarCaption.h"

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

QString WindowMenuCaption(int position, const QString &caption)
{
    if (position >= 1 && position <= 9)
        return u'&' + QString::number(position) + u' ' + caption;
    return caption;
}

QString FitWindowBarCaption(const QString &caption, const QFontMetrics &metrics, int availableWidth)
{
    static const QString ellipsis = u"..."_s;
    QString text = caption;
    if (metrics.horizontalAdvance(text) > availableWidth) {
        while (!text.isEmpty() && metrics.horizontalAdvance(text + ellipsis) > availableWidth) {
            // A surrogate pair goes as a whole, so no half character is left behind.
            const bool pair = text.size() >= 2 && text.back().isLowSurrogate()
                && text[text.size() - 2].isHighSurrogate();
            text.chop(pair ? 2 : 1);
        }
        return text + ellipsis;
    }
    // As many blanks as fit: counted from one blank's width, then checked on the whole text (a
    // blank beside a letter may take a little more or less), not measured one blank at a time.
    const int width = metrics.horizontalAdvance(text);
    const int blank = metrics.horizontalAdvance(u' ');
    if (blank <= 0 || width >= availableWidth)
        return text; // a font whose blank has no width would never fill
    const qsizetype start = text.size();
    text += QString((availableWidth - width) / blank, u' ');
    while (text.size() > start && metrics.horizontalAdvance(text) > availableWidth)
        text.chop(1);
    for (int now = metrics.horizontalAdvance(text);;) {
        const int next = metrics.horizontalAdvance(text + u' ');
        if (next > availableWidth || next <= now)
            break;
        text += u' ';
        now = next;
    }
    return text;
}

int WindowBarButtonWidth(int barWidth, int buttonCount)
{
    if (buttonCount <= 0)
        return 128;
    return std::min(barWidth / buttonCount, 128);
}

} // namespace vx
