#include "app/client/WindowBarCaption.h"

#include <algorithm>
#include <vector>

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
        // The longest start that fits with the ellipsis, found by halving: each measure lays out
        // the whole start, so taking one character off at a time costs a long caption dearly.
        // A start never ends inside a surrogate pair, so no half character is left behind.
        std::vector<qsizetype> ends;
        for (qsizetype i = 1; i < text.size(); ++i)
            if (!(text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()))
                ends.push_back(i);
        // ends[low] fits (none: the empty start), ends[high] does not (past the end: the whole text).
        qsizetype low = -1, high = qsizetype(ends.size());
        while (high - low > 1) {
            const qsizetype middle = (low + high) / 2;
            (metrics.horizontalAdvance(text.left(ends[middle]) + ellipsis) <= availableWidth ? low : high) = middle;
        }
        return text.left(low < 0 ? 0 : ends[low]) + ellipsis;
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
