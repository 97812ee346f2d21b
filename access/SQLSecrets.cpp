#include "access/SQLSecrets.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace vx {

namespace {

enum class TTokenKind { Word, String, QuotedName, Number, Symbol };

struct TToken {
    TTokenKind Kind;
    qsizetype Begin, End;
};

struct TSpan {
    qsizetype Begin, End;
};

// In order, overlapping and touching spans joined.
std::vector<TSpan> Merged(std::vector<TSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](const TSpan &a, const TSpan &b) { return a.Begin < b.Begin; });
    std::vector<TSpan> merged;
    for (const TSpan &span : spans) {
        if (!merged.empty() && span.Begin <= merged.back().End)
            merged.back().End = std::max(merged.back().End, span.End);
        else
            merged.push_back(span);
    }
    return merged;
}

// How the server may read the text: a backslash escapes in strings unless NO_BACKSLASH_ESCAPES,
// and a /*!...*/ comment is code unless the server is older than its version number.
struct TReading {
    bool Backslash;
    bool VersionedCode;
};

bool IsWordChar(char16_t c)
{
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'@';
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The end of the quoted text that starts at From (on its quote); the text's end when it stays open.
qsizetype QuotedEnd(QStringView s, qsizetype from, bool backslash, bool *closed = nullptr)
{
    if (closed)
        *closed = false;
    const char16_t quote = s[from].unicode();
    qsizetype i = from + 1;
    while (i < s.size()) {
        const char16_t c = s[i].unicode();
        if (backslash && c == u'\\' && quote != u'`') {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            if (closed)
                *closed = true;
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

std::vector<TToken> Tokens(QStringView s, TReading reading)
{
    std::vector<TToken> tokens;
    const qsizetype n = s.size();
    bool inVersioned = false;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        const char16_t next = i + 1 < n ? s[i + 1].unicode() : u'\0';
        if (c <= 0x20 || QChar::isSpace(c)) {
            ++i;
        } else if (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= n || s[i + 2].unicode() <= 0x20))) {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const bool versioned = i + 2 < n && (s[i + 2] == u'!' || (s[i + 2] == u'M' && i + 3 < n && s[i + 3] == u'!'));
            if (versioned && reading.VersionedCode) {
                i += s[i + 2] == u'!' ? 3 : 4;
                while (i < n && IsDigit(s[i].unicode()))
                    ++i;
                inVersioned = true;
            } else {
                const qsizetype close = s.indexOf(u"*/", i + 2);
                i = close < 0 ? n : close + 2;
            }
        } else if (c == u'*' && next == u'/' && inVersioned) {
            inVersioned = false;
            i += 2;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            const qsizetype end = QuotedEnd(s, i, reading.Backslash);
            tokens.push_back({c == u'`' ? TTokenKind::QuotedName : TTokenKind::String, i, end});
            i = end;
        } else if (IsDigit(c)) {
            const qsizetype begin = i;
            while (i < n && (IsWordChar(s[i].unicode()) || s[i] == u'.'
                             || ((s[i] == u'+' || s[i] == u'-') && (s[i - 1] == u'e' || s[i - 1] == u'E'))))
                ++i;
            tokens.push_back({TTokenKind::Number, begin, i});
        } else if (IsWordChar(c)) {
            const qsizetype begin = i;
            while (i < n && IsWordChar(s[i].unicode()))
                ++i;
            tokens.push_back({TTokenKind::Word, begin, i});
        } else {
            tokens.push_back({TTokenKind::Symbol, i, i + 1});
            ++i;
        }
    }
    return tokens;
}

// The value of a quoted token as the server reads it: doubled quotes and, when the reading
// has them, backslash escapes undone; the closing quote, when there is one, dropped.
QString QuotedValue(QStringView token, bool backslash)
{
    const QChar quote = token.front();
    bool closed = false;
    QuotedEnd(token, 0, backslash, &closed);
    const QStringView text = token.mid(1, token.size() - (closed ? 2 : 1));
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (backslash && text[i] == u'\\' && i + 1 < text.size()) {
            const QChar c = text[++i];
            value += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c == u'r' ? QChar(u'\r')
                   : c == u'0' ? QChar(u'\0') : c == u'Z' ? QChar(u'\x1A') : c == u'b' ? QChar(u'\b') : c;
        } else {
            value += text[i];
            if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote)
                ++i;
        }
    }
    return value;
}

bool MayHoldSecret(QStringView sql);
std::vector<TSpan> SecretSpans(QStringView sql);

class TSecretFinder {
public:
    TSecretFinder(QStringView sql, TReading reading) : s_(sql), t_(Tokens(sql, reading)), reading_(reading) {}

    void Find(std::vector<TSpan> &spans)
    {
        spans_ = &spans;
        const qsizetype n = qsizetype(t_.size());
        enum { None, Identified, SetPassword } region = None;
        int depth = 0, regionDepth = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (IsSymbol(i, u';')) {
                region = None;
                depth = 0;
                continue;
            }
            if (IsSymbol(i, u'('))
                ++depth;
            if (IsSymbol(i, u')') && --depth < regionDepth && region == Identified)
                region = None;
            if (IsSymbol(i, u',') && depth == regionDepth && region == Identified)
                region = None;

            // Strings only: a number here is a limit (MAX_USER_CONNECTIONS 10); one where the
            // password goes is taken as the value below.
            if (region != None && (t_[size_t(i)].Kind == TTokenKind::String || IntroducedString(i))) {
                const qsizetype end = LiteralEnd(i);
                Mask(i, end);
                i = end;
                continue;
            }
            if (t_[size_t(i)].Kind == TTokenKind::String && HoldsStatementWithSecret(i)) {
                Mask(i, i);
                continue;
            }
            if (t_[size_t(i)].Kind != TTokenKind::Word)
                continue;

            if (IsFunction(i)) {
                MaskArguments(i + 1);
            } else if (IsWord(i, "IDENTIFIED")) {
                region = Identified;
                regionDepth = depth;
            } else if (region == Identified
                       && (IsWord(i, "BY") || IsWord(i, "AS") || IsWord(i, "USING") || IsWord(i, "REPLACE"))) {
                MaskValue(i + 1);
            } else if (IsWord(i, "SET") && IsWord(i + 1, "PASSWORD") && !IsSymbol(i + 2, u'(')) {
                // The user name before "=" stays; the value and all after it go.
                qsizetype j = i + 2;
                while (j < n && !IsSymbol(j, u'=') && !IsSymbol(j, u';'))
                    ++j;
                region = SetPassword;
                regionDepth = depth;
                if (IsSymbol(j, u'=')) {
                    MaskValue(j + 1);
                    i = j;
                } else {
                    i = i + 1; // no "=": a mistyped statement, all its literals go
                }
            } else if (IsPasswordWord(i)) {
                if (IsSymbol(i + 1, u'='))
                    MaskValue(i + 2);
                else if (LiteralEnd(i + 1) >= 0)
                    Mask(i + 1, LiteralEnd(i + 1));
            } else if (IsWord(i, "REPLACE") || IsWord(i, "CONNECTION")) {
                const qsizetype j = IsSymbol(i + 1, u'=') ? i + 2 : i + 1;
                if (j < n && (t_[size_t(j)].Kind == TTokenKind::String || IntroducedString(j)))
                    Mask(j, LiteralEnd(j));
            }
        }
    }

private:
    bool IsSymbol(qsizetype i, char16_t c) const
    {
        return i < qsizetype(t_.size()) && t_[size_t(i)].Kind == TTokenKind::Symbol && s_[t_[size_t(i)].Begin] == c;
    }

    QStringView Text(qsizetype i) const
    {
        const TToken &t = t_[size_t(i)];
        return s_.mid(t.Begin, t.End - t.Begin);
    }

    bool IsWord(qsizetype i, const char *word) const
    {
        return i < qsizetype(t_.size()) && t_[size_t(i)].Kind == TTokenKind::Word
            && Text(i).compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
    }

    // PASSWORD, MASTER_PASSWORD, SOURCE_PASSWORD and the like, not used as a function.
    bool IsPasswordWord(qsizetype i) const
    {
        return t_[size_t(i)].Kind == TTokenKind::Word && !IsSymbol(i + 1, u'(')
            && (Text(i).compare(u"PASSWORD", Qt::CaseInsensitive) == 0
                || Text(i).endsWith(u"_PASSWORD", Qt::CaseInsensitive));
    }

    bool IsFunction(qsizetype i) const
    {
        return (IsWord(i, "PASSWORD") || IsWord(i, "OLD_PASSWORD")) && IsSymbol(i + 1, u'(');
    }

    // x'..', b'..', N'..', _latin1'..': a word touching the string that follows it.
    bool IntroducedString(qsizetype i) const
    {
        return i + 1 < qsizetype(t_.size()) && t_[size_t(i)].Kind == TTokenKind::Word
            && t_[size_t(i + 1)].Kind == TTokenKind::String && t_[size_t(i)].End == t_[size_t(i + 1)].Begin;
    }

    // The last token of the literal at I, or -1 when I holds none.
    qsizetype LiteralEnd(qsizetype i) const
    {
        if (i >= qsizetype(t_.size()))
            return -1;
        if (t_[size_t(i)].Kind == TTokenKind::String || t_[size_t(i)].Kind == TTokenKind::Number)
            return i;
        return IntroducedString(i) ? i + 1 : -1;
    }

    void Mask(qsizetype first, qsizetype last)
    {
        spans_->push_back({t_[size_t(first)].Begin, t_[size_t(last)].End});
    }

    // The arguments of the call whose "(" is at Open; to the end when it never closes.
    void MaskArguments(qsizetype open)
    {
        const qsizetype n = qsizetype(t_.size());
        int depth = 0;
        qsizetype j = open;
        for (; j < n; ++j) {
            if (IsSymbol(j, u'('))
                ++depth;
            else if (IsSymbol(j, u')') && --depth == 0)
                break;
        }
        if (j - 1 > open)
            Mask(open + 1, j - 1);
    }

    // A value where a password goes, written with or without quotes.
    void MaskValue(qsizetype i)
    {
        const qsizetype n = qsizetype(t_.size());
        if (i < n && IsWord(i, "PASSWORD") && !IsSymbol(i + 1, u'('))
            ++i; // BY PASSWORD '<hash>'
        if (i >= n || IsWord(i, "RANDOM"))
            return;
        if (IsFunction(i) || (t_[size_t(i)].Kind == TTokenKind::Word && IsSymbol(i + 1, u'('))) {
            MaskArguments(i + 1);
        } else if (LiteralEnd(i) >= 0) {
            Mask(i, LiteralEnd(i));
        } else if (t_[size_t(i)].Kind == TTokenKind::Word || t_[size_t(i)].Kind == TTokenKind::QuotedName) {
            Mask(i, i);
        }
    }

    // A statement inside a string, for PREPARE, EXECUTE IMMEDIATE or a variable: its secrets
    // are only known once the string is read, so the whole string goes.
    bool HoldsStatementWithSecret(qsizetype i) const
    {
        const QStringView token = Text(i);
        if (!MayHoldSecret(token))
            return false;
        return !SecretSpans(QuotedValue(token, reading_.Backslash)).empty();
    }

    QStringView s_;
    std::vector<TToken> t_;
    TReading reading_;
    std::vector<TSpan> *spans_ = nullptr;
};

bool MayHoldSecret(QStringView sql)
{
    for (const char16_t *word : {u"PASSWORD", u"IDENTIFIED", u"REPLACE", u"CONNECTION"})
        if (sql.contains(QStringView(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// The secrets under every reading, sorted and merged. Readings differ only where the text has
// a backslash or a comment.
std::vector<TSpan> SecretSpans(QStringView sql)
{
    std::vector<TSpan> spans;
    if (!MayHoldSecret(sql))
        return spans;
    const bool backslash = sql.contains(u'\\');
    const bool comment = sql.contains(u"/*");
    for (const bool b : {true, false})
        for (const bool v : {true, false})
            if ((b || backslash) && (v || comment))
                TSecretFinder(sql, {b, v}).Find(spans);
    return Merged(std::move(spans));
}

const QString kMask = QStringLiteral("'***'");

// Text with the parts covered by Spans (offsets from Origin on) replaced by the mask.
QString Replaced(QStringView text, qsizetype origin, const std::vector<TSpan> &spans)
{
    QString out;
    qsizetype at = 0;
    for (const TSpan &span : spans) {
        const qsizetype begin = std::clamp(span.Begin - origin, at, text.size());
        const qsizetype end = std::clamp(span.End - origin, begin, text.size());
        if (begin == end)
            continue;
        out += text.mid(at, begin - at);
        out += kMask;
        at = end;
    }
    out += text.mid(at);
    return out;
}

// A secret as an error text may quote it: as written, and the contents of its strings as
// written and as the server reads them. A reading that cuts the secret into other pieces than
// whole strings adds nothing: its pieces are no value the server would quote.
QStringList SecretForms(QStringView secret)
{
    QStringList forms{secret.toString()};
    for (const bool backslash : {true, false}) {
        const std::vector<TToken> tokens = Tokens(secret, {backslash, true});
        for (const TToken &token : tokens) {
            QStringView text = secret.mid(token.Begin, token.End - token.Begin);
            if (token.Kind == TTokenKind::Word || token.Kind == TTokenKind::Number) {
                if (tokens.size() == 1)
                    forms.append(text.toString());
                continue;
            }
            if (token.Kind != TTokenKind::String && token.Kind != TTokenKind::QuotedName)
                continue;
            bool closed = false;
            QuotedEnd(secret, token.Begin, backslash, &closed);
            if (!closed && token.Begin != 0)
                continue; // left open by this reading only
            forms.append(text.mid(1, text.size() - (closed ? 2 : 1)).toString());
            forms.append(QuotedValue(text, backslash));
        }
    }
    forms.removeAll(QString());
    forms.removeDuplicates();
    // Longest first, so a form inside another does not split it.
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

bool IsQuoteChar(QChar c) { return c == u'\'' || c == u'"' || c == u'`'; }

// A quoted excerpt the server cut short: a quote, the first characters of Form, then the end of
// the excerpt (a quote, "..." or the end of the text).
void MaskCutForms(QString &message, const QString &form)
{
    if (IsQuoteChar(form.front()))
        return; // its contents are forms of their own
    for (qsizetype k = std::min(form.size() - 1, message.size()); k > 0; --k) {
        const QStringView head = QStringView(form).left(k);
        for (qsizetype at = message.indexOf(head); at >= 0; at = message.indexOf(head, at + 1)) {
            const qsizetype after = at + k;
            if (at == 0 || !IsQuoteChar(message[at - 1]))
                continue;
            if (after == message.size() || IsQuoteChar(message[after])
                || QStringView(message).mid(after).startsWith(u"...")) {
                message.replace(at, k, QStringLiteral("***"));
                at += 2;
            }
        }
    }
}

} // namespace

QString MaskPasswords(const QString &sql)
{
    const std::vector<TSpan> spans = SecretSpans(sql);
    return spans.empty() ? sql : Replaced(sql, 0, spans);
}

QString MaskPasswordsInError(const QString &sql, const QString &message)
{
    QString masked = message;
    const std::vector<TSpan> spans = SecretSpans(sql);

    // The syntax error quotes the statement from the failing token on: mask what of it lies in
    // a secret, wherever the excerpt may come from.
    static const QString kNear = QStringLiteral("near '");
    if (const qsizetype near = masked.indexOf(kNear); near >= 0) {
        const qsizetype begin = near + kNear.size();
        qsizetype end = masked.lastIndexOf(QLatin1StringView("' at line "));
        if (end < begin)
            end = masked.size();
        QStringView excerpt = QStringView(masked).mid(begin, end - begin);
        if (excerpt.endsWith(u"..."))
            excerpt.chop(3);
        QString excerptMasked;
        if (!spans.empty()) {
            std::vector<TSpan> hits;
            bool found = false;
            for (qsizetype at = excerpt.isEmpty() ? -1 : QStringView(sql).indexOf(excerpt); at >= 0;
                 at = QStringView(sql).indexOf(excerpt, at + 1)) {
                found = true;
                for (const TSpan &span : spans)
                    if (span.End > at && span.Begin < at + excerpt.size())
                        hits.push_back({span.Begin - at, span.End - at});
            }
            const std::vector<TSpan> merged = Merged(std::move(hits));
            // An excerpt not found in the statement cannot be sorted out: it goes whole.
            excerptMasked = found || excerpt.isEmpty() ? Replaced(excerpt, 0, merged) : QStringLiteral("***");
        } else {
            excerptMasked = excerpt.toString();
        }
        // The excerpt on its own too, in case the statement given is not the one that failed.
        excerptMasked = MaskPasswords(excerptMasked);
        masked.replace(begin, excerpt.size(), excerptMasked);
    }

    // Any other quote of a secret value, whole or cut short.
    for (const TSpan &span : spans) {
        const QStringList forms = SecretForms(QStringView(sql).mid(span.Begin, span.End - span.Begin));
        for (const QString &form : forms)
            masked.replace(form, QStringLiteral("***"));
        for (const QString &form : forms)
            MaskCutForms(masked, form);
    }
    return masked;
}

bool KeepOutOfHistory(const QString &sql) { return !SecretSpans(sql).empty(); }

} // namespace vx
