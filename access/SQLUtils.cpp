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

// Version comments ("/*!50003 ...", "/*M!100301 ...") hold SQL the server may run, so quotes
// count inside them; a plain block comment is skipped whole, like a line comment.
enum class TComment { None, Line, Block, Version };

TComment CommentAt(const char16_t *s, qsizetype n, qsizetype i)
{
    if (s[i] == u'#' || DashCommentAt(s, n, i))
        return TComment::Line;
    if (s[i] != u'/' || i + 1 >= n || s[i + 1] != u'*')
        return TComment::None;
    if (i + 2 < n && (s[i + 2] == u'!' || (s[i + 2] == u'M' && i + 3 < n && s[i + 3] == u'!')))
        return TComment::Version;
    return TComment::Block;
}

// Past the comment at i; n, with Open set, when it runs to the end of the text. A line
// comment that reaches the end counts as open too: a ";" in it ends nothing.
qsizetype SkipComment(const char16_t *s, qsizetype n, qsizetype i, TComment kind, bool &open,
                      TSQLQuoting quoting = {})
{
    if (kind == TComment::Line) {
        while (i < n && !IsLineBreak(s[i]))
            ++i;
        open = i >= n;
        return i;
    }
    if (kind == TComment::Block) {
        // "/*/" closes nothing: the closing pair starts after the opening one.
        for (qsizetype k = i + 2; k + 1 < n; ++k)
            if (s[k] == u'*' && s[k + 1] == u'/')
                return k + 2;
        open = true;
        return n;
    }
    char16_t quote = 0;
    for (qsizetype k = i + (s[i + 2] == u'!' ? 3 : 4); k < n;) {
        const char16_t c = s[k];
        if (quote) {
            if (c == u'\\' && quoting.Escapes(quote) && k + 1 < n && IsEscapable(s[k + 1])) {
                k += 2;
                continue;
            }
            if (c == quote)
                quote = 0;
            ++k;
        } else if (IsQuote(c)) {
            quote = c;
            ++k;
        } else if (c == u'*' && k + 1 < n && s[k + 1] == u'/') {
            return k + 2;
        } else {
            ++k;
        }
    }
    open = true;
    return n;
}

// Past blanks and plain comments from k; LineBreak is set when a line break or a line comment
// was passed. Stops at an unclosed comment's start, which is no gap.
qsizetype SkipGap(const char16_t *s, qsizetype n, qsizetype k, bool &lineBreak)
{
    for (;;) {
        while (k < n && IsSpace(s[k])) {
            lineBreak = lineBreak || IsLineBreak(s[k]);
            ++k;
        }
        if (k >= n)
            return k;
        const TComment kind = CommentAt(s, n, k);
        if (kind != TComment::Line && kind != TComment::Block)
            return k;
        bool open = false;
        const qsizetype next = SkipComment(s, n, k, kind, open);
        if (open && kind == TComment::Block)
            return k;
        lineBreak = lineBreak || kind == TComment::Line;
        k = next;
    }
}

struct TScanEnd {
    qsizetype End;   // just past the ";" that ended the statement, else the text's length
    bool Terminated; // stopped at a ";"
    bool Open;       // a quote or a comment runs to the end of the text
};

enum : unsigned char { kBlock, kCase };

// The forward scan: from From (outside quotes and comments) to the ";" that ends the statement.
TScanEnd ScanStatement(const char16_t *s, qsizetype n, qsizetype from, TSQLQuoting quoting)
{
    QVarLengthArray<unsigned char, 16> open; // innermost last
    bool afterBegin = false;
    char16_t quote = 0;
    qsizetype i = from;
    while (i < n) {
        if (quote) {
            // Inside a quote only its own character and an escaping backslash matter.
            const char16_t escape = quoting.Escapes(quote) ? u'\\' : quote;
            for (;;) {
                while (i < n && s[i] != quote && s[i] != escape)
                    ++i;
                if (i >= n)
                    return {n, false, true};
                if (s[i] != quote) {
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
        if (c == u'#' || c == u'-' || c == u'/') {
            // Comments end nothing and leave BEGIN waiting for the word after them.
            const TComment kind = CommentAt(s, n, i);
            if (kind != TComment::None) {
                bool commentOpen = false;
                i = SkipComment(s, n, i, kind, commentOpen, quoting);
                if (commentOpen)
                    return {n, false, true};
                continue;
            }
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
                bool lineBreak = false;
                const qsizetype k = SkipGap(s, n, e, lineBreak);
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
                    bool closes = k >= n || s[k] == u';' || lineBreak;
                    if (!closes && wordLen > 0) {
                        // END label;
                        bool afterLabel = false;
                        const qsizetype m = SkipGap(s, n, w, afterLabel);
                        closes = m >= n || s[m] == u';' || afterLabel;
                    }
                    if (closes)
                        open.removeLast();
                }
            }
            i = e;
            continue;
        }

        if (c == u';' && open.isEmpty())
            return {i + 1, true, false};
        ++i;
    }
    return {n, false, false};
}

struct TStatementEnd {
    qsizetype End; // past the blanks after the statement
    bool Complete; // ends with ";" and no quote or comment is left open
};

TStatementEnd FindStatementEnd(const char16_t *s, qsizetype n, qsizetype from, TSQLQuoting quoting)
{
    const TScanEnd scan = ScanStatement(s, n, from, quoting);
    const bool complete = !scan.Open && scan.End >= 1 && s[scan.End - 1] == u';';
    qsizetype i = scan.End;
    while (i < n && IsBlank(s[i]))
        ++i;
    return {i, complete};
}

} // namespace

TSQLQuoting TSQLQuoting::FromSqlMode(QStringView mode)
{
    TSQLQuoting quoting;
    for (const QStringView name : mode.split(u',')) {
        const QStringView trimmed = name.trimmed();
        if (trimmed.compare(u"NO_BACKSLASH_ESCAPES", Qt::CaseInsensitive) == 0)
            quoting.NoBackslashEscapes = true;
        else if (trimmed.compare(u"ANSI_QUOTES", Qt::CaseInsensitive) == 0 ||
                 trimmed.compare(u"ANSI", Qt::CaseInsensitive) == 0)
            quoting.AnsiQuotes = true;
    }
    return quoting;
}

void SQLFindStmt(const QString &text, int position, int &start, QString &stmt, bool mustEnd, TSQLQuoting quoting)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype len = text.size();
    const qsizetype pos = std::clamp<qsizetype>(position, 1, len + 1);
    qsizetype first = 0; // 0-based

    if (pos > 1) {
        // Statements are walked from the start of the text: only a forward scan knows whether
        // a ";" before the caret lies in a quote, a comment or a block. The caret belongs to
        // the statement whose ";" is at or after it.
        for (;;) {
            const TScanEnd scan = ScanStatement(s, len, first, quoting);
            if (!scan.Terminated || scan.End > pos - 1)
                break;
            first = scan.End;
        }
        while (first < len - 1 && IsBlank(s[first]))
            ++first;
    }
    start = int(first + 1);

    const TStatementEnd end = FindStatementEnd(s, len, first, quoting);
    if (mustEnd && !end.Complete)
        stmt.clear();
    else
        stmt = text.mid(first, end.End - first);
}

void SQLStmtAt(const QString &text, int position, QString &stmt, TSQLQuoting quoting)
{
    int start = 0;
    SQLFindStmt(text, position, start, stmt, true, quoting);
}

void SQLFirstStmt(const QString &text, QString &stmt, TSQLQuoting quoting)
{
    stmt = text.left(SQLFirstStmtLength(text, quoting));
}

qsizetype SQLFirstStmtLength(QStringView text, TSQLQuoting quoting)
{
    const TStatementEnd end = FindStatementEnd(text.utf16(), text.size(), 0, quoting);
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

bool SQLCommentsOnly(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace() || c == u';') {
            ++i;
        } else if (c == u'#' || (text.mid(i, 2) == u"--" && (i + 2 >= n || text[i + 2].unicode() <= 0x20))) {
            const qsizetype lf = text.indexOf(u'\n', i);
            i = lf < 0 ? n : lf + 1;
        } else if (text.mid(i, 2) == u"/*") {
            if (text.mid(i + 2, 1) == u"!" || text.mid(i + 2, 2) == u"M!")
                return false;
            const qsizetype end = text.indexOf(u"*/", i + 2);
            if (end < 0)
                return false; // left for the server to judge
            i = end + 2;
        } else {
            return false;
        }
    }
    return true;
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

void SQLFormatStmt(const QString &text, const QStringList &keywords, int indent, QString &result,
                   TSQLQuoting quoting)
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
                const qsizetype step = (c == u'\\' && quoting.Escapes(quote) && i + 1 < len) ? 2 : 1;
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

QString SQLSingleLineEdit(const QString &text, const QString &edited)
{
    QString shown;
    SQLSingleLine(text, shown);
    if (edited == shown)
        return text;
    // Folding only drops blanks and line ends and turns line ends into blanks: where each
    // shown character came from.
    QVarLengthArray<qsizetype, 256> origin(shown.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        while (at < text.size() && text.at(at) != c && !(c == u' ' && IsLineBreak(text.at(at).unicode()))) {
            if (!IsBlank(text.at(at).unicode()))
                return edited.trimmed();
            ++at;
        }
        if (at == text.size())
            return edited.trimmed();
        origin[i] = at++;
    }
    // The one stretch the edit changed: what lies before and after it stays as it was.
    const qsizetype most = std::min(shown.size(), edited.size());
    qsizetype head = 0;
    while (head < most && shown.at(head) == edited.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < most - head && shown.at(shown.size() - 1 - tail) == edited.at(edited.size() - 1 - tail))
        ++tail;
    const auto place = [&](qsizetype i) { return i == 0 ? 0 : i == shown.size() ? text.size() : origin[i]; };
    const qsizetype from = place(head), to = place(shown.size() - tail);
    QString result = text.left(from) + edited.mid(head, edited.size() - tail - head) + text.mid(to);
    // An edited end is trimmed.
    const auto blank = [](QChar c) { return c.isSpace(); };
    if (head == 0)
        result.remove(0, std::find_if_not(result.cbegin(), result.cend(), blank) - result.cbegin());
    if (tail == 0)
        result.chop(std::find_if_not(result.crbegin(), result.crend(), blank) - result.crbegin());
    return result;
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
