#include "model/SQLCursor.h"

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

void TSQLCursor::Trim()
{
    while (Pos < text_.size() && IsBlank(text_.at(Pos)))
        ++Pos;
}

bool TSQLCursor::SkipKeyword(QStringView keyword, Qt::CaseSensitivity cs)
{
    qsizetype p = Pos;
    for (qsizetype k = 0; k < keyword.size(); ++k) {
        if (keyword.at(k) == u' ') {
            if (p >= text_.size() || !IsBlank(text_.at(p)))
                return false;
            while (p < text_.size() && IsBlank(text_.at(p)))
                ++p;
            continue;
        }
        if (p >= text_.size() || QStringView(text_).mid(p, 1).compare(keyword.mid(k, 1), cs) != 0)
            return false;
        ++p;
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
