#pragma once

#include <QString>
#include <QStringView>

namespace vx {

// A read position in a definition text. The readers move it on instead of cutting the text's
// front, so reading a long CREATE text stays linear. Trailing control characters and blanks are
// dropped once, so "nothing left" is simply the end.
class TSQLCursor {
public:
    explicit TSQLCursor(const QString &text = {});

    const QString &Text() const { return text_; }
    qsizetype Pos = 0;

    QStringView Rest() const { return QStringView(text_).mid(Pos); }
    bool AtEnd() const { return Pos >= text_.size(); }
    // The character at the position; a null character at the end.
    QChar Peek(qsizetype offset = 0) const
    {
        return Pos + offset < text_.size() ? text_.at(Pos + offset) : QChar();
    }
    void Advance(qsizetype count = 1) { Pos = qMin(Pos + count, text_.size()); }
    // Skips the characters 32 and lower; with comments read, also comments between tokens.
    // Blanks are stepped over here, without a call; only a possible comment goes further.
    void Trim()
    {
        const qsizetype size = text_.size();
        const QChar *chars = text_.constData();
        qsizetype pos = Pos;
        while (pos < size) {
            const char16_t c = chars[pos].unicode();
            // Most calls stand on a name, a keyword, a backtick or a digit: all above '/'.
            if (c > u'/')
                break;
            if (c <= 32) {
                ++pos;
                continue;
            }
            if ((c == u'/' || c == u'*') && commentVersion_ >= 0 && pos + 1 < size) {
                Pos = pos;
                return TrimFrom();
            }
            break;
        }
        Pos = pos;
    }
    // From now on Trim also steps over comments: a version comment this server runs counts as
    // its content, any other comment as blanks. serverVersion 0 runs every version comment.
    void ReadComments(int serverVersion, bool isMariaDB)
    {
        commentVersion_ = serverVersion;
        mariaDB_ = isMariaDB;
    }
    // Version comments entered and not yet closed.
    int OpenComments() const { return openComments_; }
    bool StartsWith(QStringView text, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const
    {
        return Rest().startsWith(text, cs);
    }
    // A keyword at the position (words separated by single blanks in keyword match any run of
    // blanks): skips it and the blanks behind it. A keyword must not run on into a name, so
    // "SETTING" is no "SET".
    bool SkipKeyword(QStringView keyword, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
    {
        if (!MayStartKeyword(keyword, cs))
            return false;
        const qsizetype end = KeywordEnd(keyword, cs);
        if (end < 0)
            return false;
        Pos = end;
        Trim();
        return true;
    }
    // Whether SkipKeyword would skip keyword, without moving.
    bool AtKeyword(QStringView keyword, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const
    {
        return MayStartKeyword(keyword, cs) && KeywordEnd(keyword, cs) >= 0;
    }
    // A single character at the position (blanks before it are skipped first): skips it and
    // the blanks behind it.
    bool SkipChar(QChar c);

private:
    static bool IsAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
    // Most probes fail on the first character.
    bool MayStartKeyword(QStringView keyword, Qt::CaseSensitivity cs) const
    {
        if (keyword.isEmpty() || keyword.front() == u' ')
            return true;
        if (Pos >= text_.size())
            return false;
        const char16_t c = text_.at(Pos).unicode(), k0 = keyword.front().unicode();
        return c == k0 || (cs == Qt::CaseInsensitive && (c | 0x20) == (k0 | 0x20) && IsAsciiLetter(k0));
    }
    void TrimFrom();
    // Where keyword ends when it stands at the position; -1 when it does not.
    qsizetype KeywordEnd(QStringView keyword, Qt::CaseSensitivity cs) const;
    void SkipComment();

    QString text_;
    int commentVersion_ = -1; // -1: comments are text
    bool mariaDB_ = false;
    int openComments_ = 0;
};

} // namespace vx
