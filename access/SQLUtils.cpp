#include "access/SQLUtils.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; }
bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
// Blanks between keywords: tabs count here so that "BEGIN\tWORK" and "END\tIF" read as words.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsQuote(char16_t c) { return c == u'\'' || c == u'"' || c == u'`'; }
bool IsEscapable(char16_t c) { return c == u'\'' || c == u'"' || c == u'0' || c == u'\\'; }

// Characters of unquoted names: keywords only count when no such character touches them.
bool IsIdent(char16_t c)
{
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$';
}

// Compares with an upper-case ASCII word; setting bit 0x20 turns only letters into letters.
bool WordIs(const char16_t *s, qsizetype len, const char *word)
{
    for (qsizetype k = 0; k < len; ++k, ++word)
        if (!*word || char16_t(s[k] | 0x20) != char16_t(*word | 0x20))
            return false;
    return !*word;
}

// "--" opens a comment only before a blank, a control character or the end, as on the server.
bool DashCommentAt(const char16_t *s, qsizetype n, qsizetype i)
{
    return i + 1 < n && s[i] == u'-' && s[i + 1] == u'-' && (i + 2 >= n || s[i + 2] <= 0x20);
}
bool CommentAt(const char16_t *s, qsizetype n, qsizetype i) { return s[i] == u'#' || DashCommentAt(s, n, i); }

void ToggleQuote(char16_t &quote, char16_t c)
{
    if (IsQuote(c)) {
        if (!quote)
            quote = c;
        else if (quote == c)
            quote = 0;
    }
}

struct TScanEnd {
    qsizetype End; // just past the ";" that ended the statement, else the text's length
    bool QuoteOpen;
};

enum : unsigned char { kBlock, kCase };

// The forward scan: from From with the quote state Quote to the ";" that ends the statement.
TScanEnd ScanStatement(const char16_t *s, qsizetype n, qsizetype from, char16_t quote)
{
    QVarLengthArray<unsigned char, 16> open; // innermost last
    bool afterBegin = false;
    qsizetype i = from;
    while (i < n) {
        if (quote) {
            // Inside a quote only its own character and the backslash matter.
            for (;;) {
                while (i < n && s[i] != quote && s[i] != u'\\')
                    ++i;
                if (i >= n)
                    return {n, true};
                if (s[i] == u'\\') {
                    i += (i + 1 < n && IsEscapable(s[i + 1])) ? 2 : 1;
                    continue;
                }
                ++i;
                quote = 0;
                break;
            }
            continue;
        }

        const char16_t c = s[i];
        if (IsQuote(c)) {
            // Quoted text is passed over when looking for what follows BEGIN ("XA BEGIN 'x';").
            quote = c;
            ++i;
            continue;
        }
        if (afterBegin && !IsSpace(c)) {
            afterBegin = false;
            const bool work = i + 4 <= n && WordIs(s + i, 4, "WORK");
            if (c != u';' && !work)
                open.append(kBlock);
        }

        if (IsIdent(c)) {
            // Whole words only: the scan always starts a word after a non-identifier character.
            qsizetype e = i + 1;
            while (e < n && IsIdent(s[e]))
                ++e;
            const qsizetype len = e - i;
            if (len == 5 && WordIs(s + i, 5, "BEGIN")) {
                afterBegin = true;
            } else if (len == 4 && !open.isEmpty() && WordIs(s + i, 4, "CASE")) {
                open.append(kCase);
            } else if (len == 3 && !open.isEmpty() && WordIs(s + i, 3, "END")) {
                qsizetype k = e;
                bool lineBreak = false;
                while (k < n && IsSpace(s[k])) {
                    lineBreak = lineBreak || IsLineBreak(s[k]);
                    ++k;
                }
                qsizetype w = k;
                while (w < n && IsIdent(s[w]))
                    ++w;
                const char16_t *word = s + k;
                const qsizetype wordLen = w - k;
                if (wordLen > 0 && (WordIs(word, wordLen, "IF") || WordIs(word, wordLen, "CASE") ||
                                    WordIs(word, wordLen, "LOOP") || WordIs(word, wordLen, "WHILE") ||
                                    WordIs(word, wordLen, "REPEAT") || WordIs(word, wordLen, "FOR"))) {
                    // END IF and the like close statements that open nothing here; END CASE
                    // closes a CASE statement.
                    if (open.back() == kCase && WordIs(word, wordLen, "CASE"))
                        open.removeLast();
                    i = w;
                    continue;
                }
                if (open.back() == kCase) {
                    // A CASE expression ends at any plain END: "END AS c", "END)", "END;".
                    open.removeLast();
                } else {
                    bool closes = k >= n || s[k] == u';' || lineBreak || CommentAt(s, n, k);
                    if (!closes && wordLen > 0) {
                        // END label;
                        qsizetype m = w;
                        while (m < n && (s[m] == u' ' || s[m] == u'\t'))
                            ++m;
                        closes = m >= n || s[m] == u';' || IsLineBreak(s[m]) || CommentAt(s, n, m);
                    }
                    if (closes)
                        open.removeLast();
                }
            }
            i = e;
            continue;
        }

        switch (c) {
        case u';':
            if (open.isEmpty())
                return {i + 1, false};
            ++i;
            break;
        case u'#':
        case u'-':
            if (c == u'#' || DashCommentAt(s, n, i)) {
                while (i < n && !IsLineBreak(s[i]))
                    ++i;
            } else {
                ++i;
            }
            break;
        default:
            ++i;
            break;
        }
    }
    return {n, false};
}

struct TStatementEnd {
    qsizetype End; // past the blanks after the statement
    bool Complete; // ends with ";" and no quote is left open
};

TStatementEnd FindStatementEnd(const char16_t *s, qsizetype n, qsizetype from, char16_t quote)
{
    const TScanEnd scan = ScanStatement(s, n, from, quote);
    const bool complete = !scan.QuoteOpen && scan.End >= 1 && s[scan.End - 1] == u';';
    qsizetype i = scan.End;
    while (i < n && IsBlank(s[i]))
        ++i;
    return {i, complete};
}

} // namespace

void SQLFindStmt(const QString &text, int position, int &start, QString &stmt, bool mustEnd)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype len = text.size();
    const qsizetype pos = std::clamp<qsizetype>(position, 1, len + 1);
    char16_t quote = 0;
    qsizetype first = 1; // 1-based, as the walk below is written

    if (pos > 1) {
        // Quote state at the caret, counted from the line break before the caret's line.
        qsizetype p = std::min(pos, len);
        while (p > 1 && !(IsLineBreak(s[p - 1]) && !IsLineBreak(s[p - 2])))
            --p;
        if (p > 1 && p < len && IsLineBreak(s[p]))
            ++p;
        for (qsizetype k = p; k <= pos - 1; ++k)
            ToggleQuote(quote, s[k - 1]);

        // Back to the ";" before the statement.
        first = pos;
        while (first > 1 && !(s[first - 2] == u';' && !quote)) {
            --first;
            ToggleQuote(quote, s[first - 1]);
        }
        while (first < len && IsBlank(s[first - 1]))
            ++first;
    }
    start = int(first);

    const qsizetype from = first - 1;
    const TStatementEnd end = FindStatementEnd(s, len, from, quote);
    if (mustEnd && !end.Complete)
        stmt.clear();
    else
        stmt = text.mid(from, end.End - from);
}

void SQLStmtAt(const QString &text, int position, QString &stmt)
{
    int start = 0;
    SQLFindStmt(text, position, start, stmt, true);
}

void SQLFirstStmt(const QString &text, QString &stmt) { stmt = text.left(SQLFirstStmtLength(text)); }

qsizetype SQLFirstStmtLength(QStringView text)
{
    const TStatementEnd end = FindStatementEnd(text.utf16(), text.size(), 0, 0);
    return end.Complete ? end.End : text.size();
}

TSQLSplit SQLSplitStmtLengths(QStringView text)
{
    // Works on the text with CR LF appended when it holds no LF, so that a last comment line
    // ends like the others; the appended pair never reaches the results.
    const qsizetype size = text.size();
    const bool appended = !text.contains(u'\n');
    const qsizetype len = size + (appended ? 2 : 0);
    const auto at = [&](qsizetype k) -> char16_t {
        return k < size ? text[k].unicode() : (k == size ? u'\r' : u'\n');
    };

    qsizetype i = 0;
    while (i < len - 1 && IsBlank(at(i)))
        ++i;
    while (i < len - 1) {
        const char16_t c = at(i);
        const bool dashComment = c == u'-' && at(i + 1) == u'-' && (i + 2 >= len || at(i + 2) <= 0x20);
        if (c == u'#' || dashComment) {
            const qsizetype lf = text.indexOf(u'\n', std::min(i, size));
            i = lf < 0 ? len : lf + 1;
        } else if (IsLineBreak(c)) {
            ++i;
        } else {
            break;
        }
    }
    qsizetype body = len - i;
    while (body > 0 && IsBlank(at(i + body - 1)))
        --body;

    TSQLSplit split;
    split.Leading = std::min(i, size);
    split.Body = body;
    split.Trailing = size - split.Leading - split.Body;
    return split;
}

void SQLSplitStmt(const QString &text, QString &leading, QString &trailing, QString &body)
{
    const TSQLSplit split = SQLSplitStmtLengths(text);
    leading = text.left(split.Leading);
    body = text.mid(split.Leading, split.Body);
    trailing = text.right(split.Trailing);
}

void SQLTrimStmt(const QString &text, QString &body)
{
    const TSQLSplit split = SQLSplitStmtLengths(text);
    body = text.mid(split.Leading, split.Body);
}

QString SQLTrimStmt(const QString &text)
{
    QString body;
    SQLTrimStmt(text, body);
    return body;
}

void SQLFormatStmt(const QString &text, const QStringList &keywords, int indent, QString &result)
{
    result = text;
    const QString lineStart = QStringLiteral("\r\n") + QString(std::max(indent, 0), u' ');
    for (const QString &keyword : keywords) {
        if (keyword.isEmpty())
            continue;
        // Rebuilt in one pass; positions count in the text as changed so far, and the bound on
        // the right is measured from the end, which the changes before it do not move.
        const QString source = result;
        const qsizetype len = source.size(), klen = keyword.size();
        QString out;
        out.reserve(len + 16);
        char16_t quote = 0;
        qsizetype i = 0;
        while (i < len) {
            const char16_t c = source[i].unicode();
            if (IsQuote(c)) {
                quote = quote ? 0 : c;
                out.append(source[i++]);
                continue;
            }
            if (quote) {
                const qsizetype step = (c == u'\\' && i + 1 < len) ? 2 : 1;
                out.append(QStringView(source).mid(i, step));
                i += step;
                continue;
            }
            const qsizetype outPos = out.size(); // 0-based position in the text as changed
            if (outPos >= 1 && len - i > klen + 2) {
                const char16_t before = out.back().unicode();
                const char16_t after = source[i + klen].unicode();
                if ((IsBlank(before) || before == u')' || before == u',') &&
                    QStringView(source).mid(i, klen) == keyword &&
                    (IsBlank(after) || after == u'(' || after == u',' || after == u'=')) {
                    while (!out.isEmpty() && IsBlank(out.back().unicode()))
                        out.chop(1);
                    out.append(lineStart);
                    out.append(keyword); // past the keyword, or it would match again
                    i += klen;
                    continue;
                }
            }
            out.append(source[i++]);
        }
        result = out;
    }
}

void SQLSingleLine(const QString &text, QString &result)
{
    QString s = text;
    s.replace(u'\r', u'\n');
    s.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    // Spaces after and then before line breaks, as repeated pair replacements would leave it.
    QString out;
    out.reserve(s.size());
    for (const QChar c : std::as_const(s))
        if (!(c == u' ' && !out.isEmpty() && out.back() == u'\n'))
            out.append(c);
    s.clear();
    for (const QChar c : std::as_const(out)) {
        if (c == u'\n')
            while (!s.isEmpty() && s.back() == u' ')
                s.chop(1);
        s.append(c);
    }
    s.replace(u'\n', u' ');
    result = s;
}

void SQLShorten(const QString &text, int count, QString &result)
{
    if (text.size() <= count) {
        result = text;
        return;
    }
    qsizetype keep = std::max(count, 0);
    // Never half a surrogate pair: it would not encode.
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    result = text.left(keep) + QStringLiteral("...");
}

} // namespace vx
