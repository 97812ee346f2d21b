#include "access/CSVUtils.h"

namespace vx {

namespace {

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView Trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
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
    values.clear();
    quoted.clear();
    const qsizetype length = line.size();
    const QChar q = quoter.isEmpty() ? QChar() : quoter.front();
    const QChar e = escaper.isEmpty() ? QChar() : escaper.front();
    const bool import = mode == TCSVMode::Import;
    const QStringView text(line);

    qsizetype start = 0; // the value is text[start, i)
    bool inQuote = false, escaped = false, endedOnDelimiter = false;
    qsizetype i = 0;
    const auto take = [&](qsizetype end) {
        QStringView value = Trimmed(text.mid(start, end - start));
        if (!quoter.isEmpty() && value.size() >= 2 && value.front() == q && value.back() == q) {
            QString inner = value.mid(1, value.size() - 2).toString();
            if (import && escaper != quoter)
                inner.replace(QString(2, q), QString(q)); // a doubled quote is one quote
            QString unescaped;
            CSVUnescape(inner, escaper, quoter, unescaped);
            values.append(unescaped);
            quoted.push_back(true);
        } else {
            values.append(value.toString());
            quoted.push_back(false);
        }
    };
    while (i < length || i > start) {
        const bool atDelimiter = i < length && !delimiter.isEmpty() && text.mid(i).startsWith(delimiter);
        if (quoter.isEmpty() && i < length && !atDelimiter) {
            ++i;
        } else if (!quoter.isEmpty() && i < length && (inQuote || escaped || !atDelimiter)) {
            const QChar c = text[i];
            if (c == q && !escaped)
                inQuote = !inQuote;
            escaped = !escaper.isEmpty() && c == e && !escaped;
            ++i;
        } else {
            take(i);
            endedOnDelimiter = atDelimiter;
            i += import && atDelimiter ? delimiter.size() : 1;
            start = i;
            if (i >= length)
                break;
        }
    }
    // A delimiter at the very end leaves one more, empty value (only where files need it).
    if (import && endedOnDelimiter && start >= length) {
        values.append(QString());
        quoted.push_back(false);
    }
    return !values.isEmpty();
}

} // namespace vx
