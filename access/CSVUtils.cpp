#include "access/CSVUtils.h"

#include "access/CSVStops.h"

namespace vx {

namespace {

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

// A file's values lose only blanks and line breaks: NUL and other control characters are data.
bool IsBlankOrLineBreak(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

QStringView Trimmed(QStringView text, bool import)
{
    const auto trimmed = import ? IsBlankOrLineBreak : IsBlankOrControl;
    qsizetype begin = 0, end = text.size();
    while (begin < end && trimmed(text[begin]))
        ++begin;
    while (end > begin && trimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

void CSVEscape(const QString &text, const QString &escaper, const QString &quoter, QString &result)
{
    result.clear();
    result.reserve(text.size() + 8);
    const QChar e = escaper.isEmpty() ? QChar() : escaper.front();
    const QChar q = quoter.isEmpty() ? QChar() : quoter.front();
    for (const QChar c : text) {
        if (!escaper.isEmpty() && c == e)
            result += e, result += e;
        else if (!escaper.isEmpty() && c == QLatin1Char('\r'))
            result += e, result += QLatin1Char('r');
        else if (!escaper.isEmpty() && c == QLatin1Char('\n'))
            result += e, result += QLatin1Char('n');
        else if (!escaper.isEmpty() && c.unicode() == 0)
            result += e, result += QLatin1Char('0');
        else if (!escaper.isEmpty() && !quoter.isEmpty() && c == q)
            result += e, result += q;
        else
            result += c;
    }
}

// One pass is the same as the ordered replacements: a doubled escaper is taken first, so
// it never starts another sequence.
void CSVUnescape(const QString &text, const QString &escaper, const QString &quoter, QString &result)
{
    result.clear();
    if (escaper.isEmpty()) {
        result = text;
        return;
    }
    const QChar e = escaper.front();
    // Most values hold no escaper: shared, not copied.
    if (!text.contains(e)) {
        result = text;
        return;
    }
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != e || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == e)
            result += e;
        else if (!quoter.isEmpty() && next == quoter.front())
            result += next;
        else if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else if (next == QLatin1Char('n'))
            result += QLatin1Char('\n');
        else if (next == QLatin1Char('0'))
            result += QChar(0);
        else {
            result += c; // an unknown sequence stays as it is
            continue;
        }
        ++i;
    }
}

bool CSVSplitValues(const QString &line, const QString &delimiter, const QString &escaper, const QString &quoter,
                    TCSVValues &values, TCSVMode mode)
{
    std::vector<bool> quoted;
    return CSVSplitValues(line, delimiter, escaper, quoter, values, quoted, mode);
}

bool CSVSplitValues(const QString &line, const QString &delimiter, const QString &escaper, const QString &quoter,
                    TCSVValues &values, std::vector<bool> &quoted, TCSVMode mode)
{
    std::vector<TCSVValue> views;
    std::vector<QString> store;
    CSVSplitViews(line, delimiter, escaper, quoter, views, store, mode);
    values.clear();
    quoted.clear();
    values.reserve(qsizetype(views.size()));
    for (const TCSVValue &value : views) {
        values.append(value.Text.toString());
        quoted.push_back(value.Quoted);
    }
    return !values.isEmpty();
}

QStringView CSVUnescapeView(QStringView text, const QString &escaper, const QString &quoter,
                            std::vector<QString> &store)
{
    if (escaper.isEmpty() || !text.contains(escaper.front()))
        return text;
    QString unescaped;
    CSVUnescape(text.toString(), escaper, quoter, unescaped);
    // A moved QString keeps its characters where they are: earlier views stay valid.
    store.push_back(std::move(unescaped));
    return store.back();
}

bool CSVSplitViews(QStringView text, const QString &delimiter, const QString &escaper, const QString &quoter,
                   std::vector<TCSVValue> &values, std::vector<QString> &store, TCSVMode mode)
{
    values.clear();
    store.clear();
    const qsizetype length = text.size();
    const QChar q = quoter.isEmpty() ? QChar() : quoter.front();
    const QChar e = escaper.isEmpty() ? QChar() : escaper.front();
    const bool import = mode == TCSVMode::Import;

    qsizetype start = 0; // the value is text[start, i)
    bool inQuote = false, escaped = false, endedOnDelimiter = false;
    // Every quote and escaper of the value passes the loop below: with no more quotes than
    // its own two and no escaper, it is taken as it stands, without a search of its own.
    int quotes = 0;
    bool anyEscaper = false;
    qsizetype i = 0;
    const auto take = [&](qsizetype end) {
        QStringView value = Trimmed(text.mid(start, end - start), import);
        if (!quoter.isEmpty() && value.size() >= 2 && value.front() == q && value.back() == q) {
            QStringView inner = value.mid(1, value.size() - 2);
            if (import && escaper != quoter && quotes > 2 && inner.contains(q)) {
                // A doubled quote is one quote.
                QString undoubled(inner.size(), Qt::Uninitialized);
                QChar *out = undoubled.data();
                for (qsizetype k = 0; k < inner.size(); ++k) {
                    *out++ = inner[k];
                    if (inner[k] == q && k + 1 < inner.size() && inner[k + 1] == q)
                        ++k;
                }
                undoubled.truncate(out - undoubled.constData());
                store.push_back(std::move(undoubled));
                inner = store.back();
            }
            values.push_back({anyEscaper ? CSVUnescapeView(inner, escaper, quoter, store) : inner, true});
        } else {
            values.push_back({value, false});
        }
    };
    // Outside a quote only the delimiter, a quote or an escaper changes anything, inside only
    // the last two: the characters between are passed over in bulk.
    const QChar d = delimiter.isEmpty() ? QChar() : delimiter.front();
    TCSVStops outside, inside;
    const bool bulk = outside.AddUnlessNull(d) && outside.AddUnlessNull(q) && outside.AddUnlessNull(e) &&
                      inside.AddUnlessNull(q) && inside.AddUnlessNull(e);
    const char16_t *const base = text.utf16();
    while (i < length || i > start) {
        if (bulk && !escaped && i < length)
            i = (inQuote ? inside : outside).Next(base + i, base + length) - base;
        const bool atDelimiter = i < length && !delimiter.isEmpty() && text[i] == delimiter.front() &&
                                 (delimiter.size() == 1 || text.mid(i).startsWith(delimiter));
        if (quoter.isEmpty() && i < length && !atDelimiter) {
            ++i;
        } else if (!quoter.isEmpty() && i < length && (inQuote || escaped || !atDelimiter)) {
            const QChar c = text[i];
            quotes += c == q;
            anyEscaper = anyEscaper || (!escaper.isEmpty() && c == e);
            if (c == q && !escaped)
                inQuote = !inQuote;
            escaped = !escaper.isEmpty() && c == e && !escaped;
            ++i;
        } else {
            take(i);
            quotes = 0;
            anyEscaper = false;
            endedOnDelimiter = atDelimiter;
            i += import && atDelimiter ? delimiter.size() : 1;
            start = i;
            if (i >= length)
                break;
        }
    }
    // A delimiter at the very end leaves one more, empty value (only where files need it).
    if (import && endedOnDelimiter && start >= length)
        values.push_back({QStringView(), false});
    return !values.empty();
}

} // namespace vx
