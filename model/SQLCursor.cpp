#include "model/SQLCursor.h"

#include "model/AsciiCase.h"

namespace vx {

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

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
    for (;;) {
        while (Pos < text_.size() && IsBlank(text_.at(Pos)))
            ++Pos;
        if (commentVersion_ < 0 || Pos + 1 >= text_.size())
            return;
        const QChar c = text_.at(Pos);
        if (c == u'/' && text_.at(Pos + 1) == u'*')
            SkipComment();
        else if (c == u'*' && text_.at(Pos + 1) == u'/' && openComments_ > 0) {
            Pos += 2;
            --openComments_;
        } else
            return;
    }
}

void TSQLCursor::SkipComment()
{
    qsizetype p = Pos + 2;
    const bool mariaDBOnly = QStringView(text_).mid(p, 2) == u"M!";
    const bool runs = !mariaDBOnly && p < text_.size() && text_.at(p) == u'!';
    p += mariaDBOnly ? 2 : runs ? 1 : 0;
    qsizetype digits = 0;
    while (digits < 6 && p + digits < text_.size() && text_.at(p + digits).unicode() >= u'0'
           && text_.at(p + digits).unicode() <= u'9')
        ++digits;
    if (runs || mariaDBOnly) {
        const int version = digits >= 5 ? QStringView(text_).mid(p, digits).toInt() : 0;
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

bool TSQLCursor::SkipKeywordHere(QStringView keyword, Qt::CaseSensitivity cs)
{
    qsizetype p = Pos;
    qsizetype k = 0;
    while (k < keyword.size()) {
        if (keyword.at(k) == u' ') {
            if (p >= text_.size() || !IsBlank(text_.at(p)))
                return false;
            while (p < text_.size() && IsBlank(text_.at(p)))
                ++p;
            ++k;
            continue;
        }
        // One word of the keyword at a time.
        qsizetype end = k + 1;
        while (end < keyword.size() && keyword.at(end) != u' ')
            ++end;
        const qsizetype length = end - k;
        if (p + length > text_.size())
            return false;
        const QStringView word = QStringView(text_).mid(p, length), wanted = keyword.mid(k, length);
        if (cs == Qt::CaseSensitive ? word != wanted : !AsciiEqualsIgnoringCase(word, wanted))
            return false;
        p += length;
        k = end;
    }
    if (!keyword.isEmpty() && IsWordChar(keyword.back()) && p < text_.size() && IsWordChar(text_.at(p)))
        return false;
    Pos = p;
    Trim();
    return true;
}

bool TSQLCursor::SkipChar(QChar c)
{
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
