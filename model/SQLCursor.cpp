/*
 * Walks a definition text by moving Pos, without changing the text after construction. Trim
 * handles plain blanks itself and calls TrimFrom at a possible comment. A version comment that
 * applies is entered, not skipped: its opening is stepped over, its content is read like other
 * text, and openComments_ remembers that a closing mark is still due.
 */
#include "model/SQLCursor.h"

#include "model/AsciiCase.h"
#include "model/CharClass.h"

namespace vx {

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }

bool IsWordChar(QChar c) { return CharClass::IsName(c.unicode()); }

} // namespace

TSQLCursor::TSQLCursor(const QString &text) : text_(text)
{
    qsizetype end = text_.size();
    while (end > 0 && IsBlank(text_.at(end - 1)))
        --end;
    text_.truncate(end);
}

void TSQLCursor::TrimFrom()
{
    // Loops because blanks and comments may alternate; it ends at the first character that belongs
    // to neither.
    for (;;) {
        while (Pos < text_.size() && IsBlank(text_.at(Pos)))
            ++Pos;
        if (commentVersion_ < 0 || Pos + 1 >= text_.size())
            return;
        const QChar c = text_.at(Pos);
        if (c == u'/' && text_.at(Pos + 1) == u'*')
            SkipComment();
        else if (c == u'*' && text_.at(Pos + 1) == u'/' && openComments_ > 0) {
            // A closing mark counts as blank only while a version comment is open; otherwise it
            // remains text.
            Pos += 2;
            --openComments_;
        } else
            return;
    }
}

void TSQLCursor::SkipComment()
{
    // A server prints one before each clause of its own (COMPRESSED, ...): read by hand.
    const qsizetype size = text_.size();
    const QChar *chars = text_.constData();
    qsizetype p = Pos + 2;
    const bool mariaDBOnly = p + 1 < size && chars[p] == u'M' && chars[p + 1] == u'!';
    const bool runs = !mariaDBOnly && p < size && chars[p] == u'!';
    p += mariaDBOnly ? 2 : runs ? 1 : 0;
    qsizetype digits = 0;
    int number = 0;
    // Takes up to six digits, enough for versions such as 101100. Fewer than five are no version
    // number: they stay part of the content and the comment counts as version 0.
    while (digits < 6 && p + digits < size && chars[p + digits].unicode() >= u'0'
           && chars[p + digits].unicode() <= u'9') {
        number = number * 10 + (chars[p + digits].unicode() - u'0');
        ++digits;
    }
    if (runs || mariaDBOnly) {
        const int version = digits >= 5 ? number : 0;
        // MariaDB skips the five-digit numbers of MySQL 5.7 and later: their syntax is not its own.
        const bool mySQLOnly = !mariaDBOnly && version >= 50700 && version <= 99999;
        const bool applies = (commentVersion_ == 0 || commentVersion_ >= version)
            && (mariaDB_ ? !mySQLOnly : !mariaDBOnly);
        if (applies) {
            Pos = p + (digits >= 5 ? digits : 0);
            ++openComments_;
            return;
        }
    }
    const qsizetype close = text_.indexOf(QStringLiteral("*/"), p);
    Pos = close < 0 ? text_.size() : close + 2;
}

qsizetype TSQLCursor::KeywordEnd(QStringView keyword, Qt::CaseSensitivity cs) const
{
    // Compared as it is walked: most probes fail within the first letters.
    const qsizetype size = text_.size();
    const QChar *chars = text_.constData();
    qsizetype p = Pos;
    for (const QChar k : keyword) {
        // A blank in the keyword needs at least one blank in the text and takes the whole run; a
        // comment between the words does not match.
        if (k == u' ') {
            if (p >= size || !IsBlank(chars[p]))
                return -1;
            while (p < size && IsBlank(chars[p]))
                ++p;
            continue;
        }
        if (p >= size)
            return -1;
        const char16_t c = chars[p].unicode(), w = k.unicode();
        if (c != w && (cs == Qt::CaseSensitive || AsciiLower(c) != AsciiLower(w)))
            return -1;
        ++p;
    }
    // Checked only when the keyword ends in a name character, so a keyword ending in a symbol may
    // be followed directly by a name.
    if (!keyword.isEmpty() && IsWordChar(keyword.back()) && p < size && IsWordChar(chars[p]))
        return -1;
    return p;
}

bool TSQLCursor::SkipChar(QChar c)
{
    // Kept so that a mismatch puts the position back in front of the blanks Trim has passed.
    const qsizetype before = Pos;
    Trim();
    if (Peek() != c) {
        Pos = before;
        return false;
    }
    ++Pos;
    Trim();
    return true;
}

} // namespace vx
