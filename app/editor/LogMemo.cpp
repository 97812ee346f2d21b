/*
 * Shows a growing log in a read-only editor and updates it in batches. Append splits text into
 * lines that wait in pending_, and a single-shot timer lets Flush write them together. Flush also
 * drops the oldest lines above LineLimit, where 0 means no limit, and relies on lineCount_
 * matching the lines in the editor. All text changes therefore go through Flush or Clear, which
 * lift the write protection with Modify.
 */
#include "app/editor/LogMemo.h"

#include "app/editor/MainHighlighter.h"
#include "app/base/ProgramServices.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QFont>
#include <QFontMetrics>

namespace vx {

TLogMemo::TLogMemo(QWidget *parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setReadOnly(true);
    SendScintilla(SCI_SETCARETSTYLE, CARETSTYLE_INVISIBLE);
    // Otherwise every logged and trimmed line would also be kept in the undo history.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    setEdgeMode(EdgeNone);
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(FlushInterval);
    connect(&flushTimer_, &QTimer::timeout, this, &TLogMemo::Flush);
    // The horizontal bar only once a line is wider than the view.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
}

void TLogMemo::ApplyPreferences(const TPPreferences &preferences)
{
    const TPFont &logFont = preferences.LogFont;
    QFont font(logFont.Name, logFont.Size);
    font.setBold(logFont.Style & fsBold);
    font.setItalic(logFont.Style & fsItalic);
    font.setUnderline(logFont.Style & fsUnderline);
    font.setStrikeOut(logFont.Style & fsStrikeOut);
    const QColor color = ToQColor(logFont.Color, QPalette::Text);

    // Without program services the log falls back to plain text, as if highlighting were off.
    TMainHighlighter *highlighter = preferences.LogHighlighting ? (ProgramServices() ? ProgramServices()->Highlighter() : nullptr) : nullptr;
    if (lexer() != highlighter)
        setLexer(highlighter);
    if (highlighter) {
        // The highlighter gives colours and styles; face and size stay the log's.
        const QByteArray family = font.family().toUtf8();
        // Has to follow setLexer, which gives the styles the lexer's own fonts. Sizes are passed
        // in hundredths of a point, so 9.5 becomes 950.
        for (int style = 0; style <= STYLE_MAX; ++style) {
            SendScintilla(SCI_STYLESETFONT, style, family.constData());
            SendScintilla(SCI_STYLESETSIZEFRACTIONAL, style, long(font.pointSizeF() * int(SC_FONT_SIZE_MULTIPLIER)));
        }
    } else {
        setFont(font);
        if (color.isValid())
            setColor(color);
    }
    setMarginsFont(font); // the gutter too
    if (preferences.LogLinenumbers) {
        setMarginType(0, NumberMargin);
        // Leaves room for five digits in the log's font.
        setMarginWidth(0, QFontMetrics(font).horizontalAdvance(QStringLiteral("00000")));
    } else {
        setMarginWidth(0, 0);
    }
    const int tabWidth = preferences.Editor ? preferences.Editor->TabWidth : 0;
    setTabWidth(tabWidth > 0 ? tabWidth : 8);
}

// Cuts blanks at line ends but keeps empty lines: "a  \r\n\nb\n" gives "a", "" and "b".
void TLogMemo::Append(const QString &text)
{
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    // A break after the last line (or no text at all) adds no line.
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != u'\r' && data[end] != u'\n')
            ++end;
        qsizetype last = end;
        while (last > start && (data[last - 1] == u' ' || data[last - 1] == u'\t'))
            --last;
        pending_.append(text.mid(start, last - start));
        // CR LF is skipped as one break; a CR or LF alone counts as a break too.
        start = end < size && data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n' ? end + 2 : end + 1;
    }
    if (!size)
        return;
    // What waits never needs more than the limit: it pushes out everything older anyway.
    if (LineLimit > 0 && pending_.size() > LineLimit)
        pending_.remove(0, pending_.size() - LineLimit);
    // A running timer is not restarted, or a steady stream of lines would put off the flush again
    // and again.
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

// With a limit of 100, 90 lines shown and 30 waiting, excess is 20: all 30 are appended and the
// first 20 lines deleted, leaving 100.
void TLogMemo::Flush()
{
    flushTimer_.stop();
    if (pending_.isEmpty())
        return;
    QStringList lines;
    lines.swap(pending_);
    qsizetype excess = LineLimit > 0 ? lineCount_ + lines.size() - LineLimit : 0;
    Modify([&] {
        // The new lines push out everything shown, so the text is set afresh. More than that is
        // cut from the batch itself when the limit was lowered after Append.
        if (excess >= lineCount_) {
            lines.remove(0, excess - lineCount_);
            setText(lines.join(QLatin1Char('\n')));
            lineCount_ = int(lines.size());
            return;
        }
        // The break goes before the new lines, not after them, so no empty last line upsets
        // lineCount_.
        append((lineCount_ > 0 ? QStringLiteral("\n") : QString()) + lines.join(QLatin1Char('\n')));
        lineCount_ += int(lines.size());
        if (excess > 0) {
            const long end = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(excess));
            SendScintilla(SCI_DELETERANGE, 0UL, end);
            lineCount_ -= int(excess);
        }
    });
    if (isVisible())
        SendScintilla(SCI_SCROLLTOEND);
    emit Flushed();
}

// Waiting lines are dropped as well, or they would appear in the emptied log at the next flush.
void TLogMemo::Clear()
{
    flushTimer_.stop();
    pending_.clear();
    Modify([&] { clear(); });
    lineCount_ = 0;
}

QString TLogMemo::SelectedOrAllText()
{
    // Brings in the waiting lines, so the whole text is complete up to this moment.
    Flush();
    return hasSelectedText() ? selectedText() : text();
}

// Scintilla ignores a range deletion while the text is read-only. Calls must not be nested: the
// inner one would restore the protection before the outer change is done.
template <class Change> void TLogMemo::Modify(Change &&change)
{
    setReadOnly(false);
    change();
    setReadOnly(true);
}

} // namespace vx
