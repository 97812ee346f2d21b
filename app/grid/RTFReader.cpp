/*
 * Walks the RTF source once and writes the text it finds through a cursor into a text document.
 * Run keeps a stack of TState with an entry per open group, so that formatting ends with its
 * group; ControlAt splits off a control word and Word acts on it. Text waits in two buffers:
 * bytes_ holds escaped bytes until they are decoded, pending_ holds characters of one format until
 * Flush inserts them. Because Text takes its format from the current state, bytes_ has to be
 * decoded before that state changes.
 */
#include "app/grid/RTFReader.h"

#include "access/CodePage.h"

#include <QColor>
#include <QList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Groups whose text is never shown.
bool SkippedDestination(const QString &word)
{
    // Whole words are compared, case included, so a longer word that begins like a listed one is
    // not caught.
    static const QStringList skipped{
        u"fonttbl"_s, u"stylesheet"_s, u"info"_s, u"pict"_s, u"header"_s, u"footer"_s, u"headerl"_s,
        u"headerr"_s, u"headerf"_s, u"footerl"_s, u"footerr"_s, u"footerf"_s, u"object"_s, u"filetbl"_s,
        u"listtable"_s, u"listoverridetable"_s, u"revtbl"_s, u"rsidtbl"_s, u"generator"_s,
        u"xmlnstbl"_s, u"themedata"_s, u"colorschememapping"_s, u"datastore"_s, u"latentstyles"_s,
        u"footnote"_s, u"field"_s, u"fldinst"_s, u"bkmkstart"_s, u"bkmkend"_s, u"nonshppict"_s,
        u"shppict"_s, u"mmathPr"_s};
    return skipped.contains(word);
}

// The settings of one group. An opening brace copies the enclosing entry and a closing one drops
// the copy, so Skip also covers nested groups and ends with the group that set it.
struct TState {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int HalfPoints = 0; // 0: the document's size
    int Color = 0;      // 0: the default colour
    int SkipCount = 1;  // characters after \uN that stand in for it
    bool Skip = false;
    bool ColorTable = false;
};

// Made for a single Run: the source and the document are held by reference and must outlive it,
// and the colour table is not reset.
class TReader {
public:
    TReader(const QString &rtf, QTextDocument &document) : source_(rtf), document_(document), cursor_(&document) {}

    void Run()
    {
        document_.clear();
        cursor_ = QTextCursor(&document_);
        // The bottom entry stands for text outside all groups. It is never popped, so State() has
        // something to return even after surplus closing braces.
        states_.push_back({});
        qsizetype i = 0;
        const qsizetype n = source_.size();
        while (i < n) {
            const QChar c = source_[i];
            if (c == u'{') {
                FlushBytes();
                states_.push_back(states_.back());
                ++i;
            } else if (c == u'}') {
                // Decoded while the group's entry is still on the stack; after the pop its text
                // would take the outer format.
                FlushBytes();
                // For a table whose last entry lacks its semicolon. After a semicolon colorSet_ is
                // false, so no extra entry is added.
                if (states_.back().ColorTable && colorSet_)
                    EndColor();
                if (states_.size() > 1)
                    states_.pop_back(); // an extra closing brace is left as it is
                ++i;
            } else if (c == u'\\') {
                i = ControlAt(i + 1);
            } else if (c == u'\r' || c == u'\n') {
                // Line breaks in the source are only layout; paragraphs come from control words.
                ++i;
            } else {
                if (states_.back().ColorTable && c == u';')
                    EndColor();
                else
                    Text(QString(c));
                ++i;
            }
        }
        // In this order, as decoding the last bytes can still add to pending_.
        FlushBytes();
        Flush();
    }

private:
    TState &State() { return states_.back(); }

    // The control word or symbol behind a backslash; returns where reading goes on.
    qsizetype ControlAt(qsizetype i)
    {
        const qsizetype n = source_.size();
        if (i >= n)
            return i;
        const QChar c = source_[i];
        if (!c.isLetter() || c.unicode() > 0x7F) {
            if (c == u'\'') {
                bool ok = false;
                const int byte = source_.mid(i + 1, 2).toInt(&ok, 16);
                // Collected rather than decoded one at a time, because a character can take two
                // bytes: in code page 932, \'82\'a0 is a single one.
                if (ok && !Skipping())
                    bytes_.append(char(byte));
                // Past the quote and both digits, even if they are not valid hex.
                return i + 3;
            }
            FlushBytes();
            // A backslash before a line break acts like \par. With CR LF the CR makes the
            // paragraph and Run then drops the LF.
            if (c == u'*')
                State().Skip = true;
            else if (c == u'\\' || c == u'{' || c == u'}')
                Text(QString(c));
            else if (c == u'~')
                Text(QString(QChar(0xA0)));
            else if (c == u'_')
                Text(u"-"_s);
            else if (c == u'\n' || c == u'\r')
                Paragraph();
            return i + 1;
        }
        qsizetype end = i;
        while (end < n && end - i < 32 && source_[end].isLetter() && source_[end].unicode() < 0x80)
            ++end;
        const QString word = source_.mid(i, end - i);
        qsizetype numberEnd = end;
        if (numberEnd < n && source_[numberEnd] == u'-')
            ++numberEnd;
        // Eleven characters hold a minus sign and ten digits, enough for any int. If the number is
        // still too large, toInt fails and the word counts as one without a number.
        while (numberEnd < n && numberEnd - end < 11 && source_[numberEnd].isDigit())
            ++numberEnd;
        bool hasNumber = false;
        const int number = source_.mid(end, numberEnd - end).toInt(&hasNumber);
        qsizetype next = numberEnd;
        // One blank merely ends the control word: "\b bold" yields "bold", while a second blank
        // would be text.
        if (next < n && source_[next] == u' ')
            ++next;
        if (word != u"u"_s)
            FlushBytes();
        return Word(word, hasNumber, number, next);
    }

    bool Skipping() { return State().Skip; }

    qsizetype Word(const QString &word, bool hasNumber, int number, qsizetype next)
    {
        TState &state = State();
        if (SkippedDestination(word)) {
            state.Skip = true;
            return next;
        }
        if (word == u"colortbl"_s) {
            state.ColorTable = true;
            // Keeps stray characters of the table out of the document. Its entries are still read,
            // as the ColorTable branch below comes before the test of Skip.
            state.Skip = true;
            return next;
        }
        if (state.ColorTable) {
            if (word == u"red"_s)
                color_.setRed(std::clamp(number, 0, 255));
            else if (word == u"green"_s)
                color_.setGreen(std::clamp(number, 0, 255));
            else if (word == u"blue"_s)
                color_.setBlue(std::clamp(number, 0, 255));
            colorSet_ = true;
            return next;
        }
        if (word == u"ansicpg"_s && hasNumber) {
            codePage_ = unsigned(number);
            return next;
        }
        if (word == u"uc"_s && hasNumber) {
            state.SkipCount = std::max(0, number);
            return next;
        }
        if (word == u"u"_s && hasNumber) {
            FlushBytes();
            Text(QString(QChar(char16_t(number < 0 ? number + 65536 : number))));
            return SkipFallback(next, state.SkipCount);
        }
        if (state.Skip)
            return next;
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasNumber || number != 0;
        if (word == u"par"_s)
            Paragraph();
        else if (word == u"line"_s)
            Text(QString(QChar::LineSeparator));
        else if (word == u"tab"_s)
            Text(u"\t"_s);
        else if (word == u"b"_s)
            state.Bold = on;
        else if (word == u"i"_s)
            state.Italic = on;
        else if (word == u"ul"_s)
            state.Underline = on;
        else if (word == u"ulnone"_s)
            state.Underline = false;
        else if (word == u"fs"_s && hasNumber)
            state.HalfPoints = std::clamp(number, 0, 3276);
        else if (word == u"cf"_s && hasNumber)
            state.Color = number;
        else if (word == u"plain"_s) {
            // Resets character formatting only; SkipCount belongs to the group and stays.
            state.Bold = state.Italic = state.Underline = false;
            state.HalfPoints = 0;
            state.Color = 0;
        }
        return next;
    }

    // The stand-in characters after \uN: plain characters and \'hh count one each.
    qsizetype SkipFallback(qsizetype i, int count)
    {
        const qsizetype n = source_.size();
        while (count > 0 && i < n) {
            const QChar c = source_[i];
            if (c == u'{' || c == u'}')
                break;
            if (c == u'\\') {
                if (i + 1 < n && source_[i + 1] == u'\'')
                    i += 4;
                else
                    break;
            } else {
                ++i;
            }
            --count;
        }
        return i;
    }

    void EndColor()
    {
        // An entry without components is stored as an invalid colour, which Format passes over: in
        // {\colortbl;\red255;} entry 0 is the default and \cf1 gives red. Going back to black
        // makes components left out count as 0.
        colors_.append(colorSet_ ? color_ : QColor());
        color_ = QColor(0, 0, 0);
        colorSet_ = false;
    }

    QTextCharFormat Format()
    {
        const TState &state = State();
        QTextCharFormat format;
        format.setFontWeight(state.Bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(state.Italic);
        format.setFontUnderline(state.Underline);
        // The source counts half points: \fs24 is 12 points.
        if (state.HalfPoints > 0)
            format.setFontPointSize(state.HalfPoints / 2.0);
        if (state.Color > 0 && state.Color < colors_.size() && colors_[state.Color].isValid())
            format.setForeground(colors_[state.Color]);
        return format;
    }

    void Text(const QString &text)
    {
        if (Skipping())
            return;
        const QTextCharFormat format = Format();
        // Text of one format is gathered into a single insertion; when the format changes, the old
        // run is first written out under its own.
        if (format != pendingFormat_)
            Flush();
        pendingFormat_ = format;
        pending_ += text;
    }

    void FlushBytes()
    {
        if (bytes_.isEmpty())
            return;
        const QByteArray bytes = std::exchange(bytes_, {});
        Text(CodePage::Decode(bytes, CodePage::IsKnown(codePage_) ? codePage_ : 1252));
    }

    void Flush()
    {
        if (!pending_.isEmpty())
            cursor_.insertText(std::exchange(pending_, {}), pendingFormat_);
    }

    void Paragraph()
    {
        if (Skipping())
            return;
        // Waiting text belongs to the paragraph that ends here, so it goes in before the new
        // block.
        Flush();
        cursor_.insertBlock();
    }

    const QString &source_;
    QTextDocument &document_;
    QTextCursor cursor_;
    std::vector<TState> states_;
    QList<QColor> colors_;
    QColor color_{0, 0, 0};
    bool colorSet_ = false;
    unsigned codePage_ = 1252;
    QByteArray bytes_;
    QString pending_;
    QTextCharFormat pendingFormat_;
};

} // namespace

void TRTFReader::Read(const QString &rtf, QTextDocument &document)
{
    TReader(rtf, document).Run();
}

bool TRTFReader::IsRTF(const QString &text)
{
    qsizetype i = 0;
    if (!text.startsWith(u'{'))
        return false;
    // "{{\rtf1" passes; a blank in front of the first brace does not.
    i = 1;
    while (i < text.size() && text[i] == u'{')
        ++i;
    return QStringView(text).mid(i).startsWith(u"\\rtf");
}

} // namespace vx
