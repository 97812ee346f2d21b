#include "model/TextHelpers.h"

#include "access/Errors.h"
#include "model/CharClass.h"
#include "model/Connection.h"
#include "model/Field.h"
#include "model/FieldTypes.h"
#include "model/TextPool.h"

#include <array>
#include <iterator>
#include <vector>

namespace vx {

namespace {

constexpr std::array<const char *, 6> RowTypes = {"", "FIXED", "DYNAMIC", "COMPRESSED", "REDUNDANT", "COMPACT"};
constexpr std::array<const char *, 5> PartitionTypes = {"", "HASH", "KEY", "RANGE", "LIST"};
constexpr std::array<const char *, 3> EventTypes = {"", "ONE TIME", "RECURRING"};
constexpr std::array<const char *, 21> IntervalTypes = {
    "",           "YEAR",          "QUARTER",     "MONTH",        "DAY",         "HOUR",
    "MINUTE",     "WEEK",          "SECOND",      "MICROSECOND",  "YEAR_MONTH",  "DAY_HOUR",
    "DAY_MINUTE", "DAY_SECOND",    "HOUR_MINUTE", "HOUR_SECOND",  "MINUTE_SECOND",
    "DAY_MICROSECOND", "HOUR_MICROSECOND", "MINUTE_MICROSECOND", "SECOND_MICROSECOND"};

template <size_t N> int KeywordIndex(const std::array<const char *, N> &keywords, const QString &text)
{
    const QString upper = text.toUpper();
    for (size_t i = 1; i < N; ++i)
        if (upper == QLatin1String(keywords[i]))
            return int(i);
    return 0;
}

bool IsWordDelimiter(QChar c) { return CharClass::IsWordEnd(c.unicode()); }

bool IsQuote(QChar c) { return c == u'\'' || c == u'"' || c == u'`'; }

// Where a value that starts at from ends (see ReadValue).
qsizetype ValueEnd(const QString &text, qsizetype from)
{
    const char16_t *chars = QStringView(text).utf16();
    const qsizetype size = text.size();
    int depth = 0;
    qsizetype i = from;
    while (i < size) {
        const char16_t c = chars[i];
        if (!CharClass::IsValueSpecial(c)) {
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            // To the closing quote: a backslash takes the character behind it along (not in
            // backticks), a doubled quote is one.
            const char16_t quote = c;
            for (++i; i < size; ++i) {
                const char16_t q = chars[i];
                if (q == u'\\' && quote != u'`' && i + 1 < size)
                    ++i;
                else if (q == quote) {
                    if (i + 2 < size && chars[i + 1] == quote)
                        ++i;
                    else
                        break;
                }
            }
            if (i < size)
                ++i;
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')' && depth > 0) {
            --depth;
            ++i;
        } else if (depth <= 0) {
            break; // a blank, a comma or a closing bracket outside brackets
        } else {
            ++i;
        }
    }
    return i;
}

// Walks a value from the cursor (see ReadValue); raw keeps it exactly as written.
QString WalkValue(TSQLCursor &sql, bool raw)
{
    const QString &text = sql.Text();
    const qsizetype from = sql.Pos;
    const qsizetype end = ValueEnd(text, from);
    sql.Pos = end;
    if (raw)
        return text.mid(from, end - from);
    QString out;
    out.reserve(end - from);
    QChar quote;
    for (qsizetype i = from; i < end; ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == u'\\' && quote != u'`' && i + 1 < end) {
                out += c;
                out += text.at(++i);
                continue;
            }
            if (c == quote) {
                if (i + 2 < text.size() && text.at(i + 1) == quote) {
                    out += c;
                    ++i;
                    continue;
                }
                quote = QChar();
            }
        } else if (IsQuote(c)) {
            quote = c;
        }
        out += c;
    }
    if (out.size() >= 2
        && ((IsQuote(out.front()) && out.back() == out.front()) || (out.front() == u'(' && out.back() == u')')))
        out = out.mid(1, out.size() - 2);
    return out;
}


} // namespace

int StrToInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

TCRowType StrToRowType(const QString &text) { return TCRowType(KeywordIndex(RowTypes, text)); }
TCPartitionType StrToPartitionType(const QString &text) { return TCPartitionType(KeywordIndex(PartitionTypes, text)); }
TCEventType StrToEventType(const QString &text) { return TCEventType(KeywordIndex(EventTypes, text)); }
TCIntervalType StrToIntervalType(const QString &text) { return TCIntervalType(KeywordIndex(IntervalTypes, text)); }

QString PartitionTypeToStr(TCPartitionType type)
{
    return size_t(type) < PartitionTypes.size() ? QLatin1String(PartitionTypes[type]) : QString();
}

QString IntervalTypeToStr(TCIntervalType type)
{
    return size_t(type) < IntervalTypes.size() ? QLatin1String(IntervalTypes[type]) : QString();
}

QString IntervalToStr(const QString &value, TCIntervalType type)
{
    const QString unit = IntervalTypeToStr(type);
    if (unit.isEmpty())
        return {};
    // The model keeps the quantity bare; it is quoted here, once.
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + QStringLiteral("' ") + unit;
}

QStringView ReadIdentifierView(TSQLCursor &sql, QString &unquoted)
{
    sql.Trim();
    return ReadIdentifierViewHere(sql, unquoted);
}

QStringView ReadIdentifierViewHere(TSQLCursor &sql, QString &unquoted)
{
    const QChar quote = sql.Peek();
    const QString &text = sql.Text();
    if (quote == u'`' || quote == u'"') {
        qsizetype i = sql.Pos + 1;
        // Most names hold no doubled quote: taken as they stand in the text. Names are short:
        // a plain loop finds their end sooner than a search set up for long texts.
        qsizetype close = i;
        while (close < text.size() && text.at(close) != quote)
            ++close;
        if (close < text.size() && (close + 1 >= text.size() || text.at(close + 1) != quote)) {
            sql.Pos = close + 1;
            sql.Trim();
            return QStringView(text).mid(i, close - i);
        }
        // Its room is kept: a reader passes the same string for every name.
        unquoted.resize(0);
        // Runs between doubled quotes are copied whole.
        for (qsizetype run = i;; ++i) {
            if (i >= text.size()) {
                // No partner: the quote and the character behind it go.
                sql.Advance(2);
                sql.Trim();
                return {};
            }
            if (text.at(i) == quote) {
                unquoted += QStringView(text).mid(run, i - run);
                if (i + 1 < text.size() && text.at(i + 1) == quote) {
                    run = ++i; // the second quote starts the next run
                    continue;
                }
                break;
            }
        }
        sql.Pos = i + 1;
        sql.Trim();
        return unquoted;
    }
    qsizetype end = sql.Pos;
    while (end < text.size() && !IsWordDelimiter(text.at(end)))
        ++end;
    const qsizetype from = sql.Pos;
    sql.Pos = end;
    sql.Trim();
    return QStringView(text).mid(from, end - from);
}

QString ReadIdentifier(TSQLCursor &sql)
{
    QString unquoted;
    const QStringView name = ReadIdentifierView(sql, unquoted);
    return name.data() == unquoted.constData() && !unquoted.isEmpty() ? unquoted : name.toString();
}

QString ReadWord(TSQLCursor &sql)
{
    sql.Trim();
    const QString &text = sql.Text();
    qsizetype end = sql.Pos;
    while (end < text.size() && !IsWordDelimiter(text.at(end)))
        ++end;
    const QString word = text.mid(sql.Pos, end - sql.Pos);
    sql.Pos = end;
    sql.Trim();
    return word;
}

QString ReadValue(TSQLCursor &sql) { return WalkValue(sql, false); }

QString ReadRawValue(TSQLCursor &sql) { return WalkValue(sql, true); }

QStringView ReadRawValueView(TSQLCursor &sql)
{
    const QString &text = sql.Text();
    const qsizetype from = sql.Pos;
    sql.Pos = ValueEnd(text, from);
    return QStringView(text).mid(from, sql.Pos - from);
}

namespace {

// The character a backslash escapes, written at out (room for two); behind it.
char16_t *WriteEscaped(char16_t next, char16_t *out)
{
    switch (next) {
    case u'0': *out++ = 0; break;
    case u'b': *out++ = 8; break;
    case u't': *out++ = u'\t'; break;
    case u'n': *out++ = u'\n'; break;
    case u'r': *out++ = u'\r'; break;
    case u'Z': *out++ = 26; break;
    // The server keeps the backslash of \% and \_ (they escape LIKE patterns).
    case u'%':
    case u'_':
        *out++ = u'\\';
        *out++ = next;
        break;
    default: *out++ = next;
    }
    return out;
}

} // namespace

QString UnescapeBackslashes(const QString &text)
{
    // Never longer than the text: written in place, then cut to its length.
    QString out(text.size(), Qt::Uninitialized);
    char16_t *const first = reinterpret_cast<char16_t *>(out.data());
    char16_t *at = first;
    const char16_t *chars = QStringView(text).utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i] == u'\\' && i + 1 < size)
            at = WriteEscaped(chars[++i], at);
        else
            *at++ = chars[i];
    }
    out.truncate(at - first);
    return out;
}

void AppendStringLiteralValue(QStringView literal, QString &out)
{
    if (literal.size() < 2 || !IsQuote(literal.front()) || literal.back() != literal.front()) {
        out += literal;
        return;
    }
    const char16_t quote = literal.front().unicode();
    const QStringView body = literal.mid(1, literal.size() - 2);
    // The value is never longer than its literal: written in place, then cut to its length.
    const qsizetype start = out.size();
    out.resize(start + body.size());
    char16_t *const first = reinterpret_cast<char16_t *>(out.data()) + start;
    char16_t *at = first;
    const char16_t *chars = body.utf16();
    const qsizetype size = body.size();
    // An escaped character is taken with its backslash, so "\\''" stays a backslash and a
    // quote; a backquoted name knows no escapes.
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c == u'\\' && quote != u'`' && i + 1 < size)
            at = WriteEscaped(chars[++i], at);
        else if (c == quote && i + 1 < size && chars[i + 1] == quote)
            *at++ = chars[++i];
        else
            *at++ = c;
    }
    out.truncate(start + (at - first));
}

QString StringLiteralValue(const QString &literal)
{
    if (literal.size() < 2 || !IsQuote(literal.front()) || literal.back() != literal.front())
        return literal;
    QString value;
    AppendStringLiteralValue(literal, value);
    return value;
}

namespace {

// Blanks, signs or no number at all: rare, kept out of the reader's way.
[[gnu::cold, gnu::noinline]] int OtherTextToInt(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : StrToInt(text.toString());
}

// StrToInt without a copy of the text; a text that is no number raises as there.
inline int ViewToInt(QStringView text)
{
    // Type arguments are a few plain digits: read without the locale's number parser.
    if (!text.isEmpty() && text.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (digits)
            return value;
    }
    return OtherTextToInt(text);
}

} // namespace

void ParseColumnType(TSQLCursor &text, TCField &column, TCTextPool *pool)
{
    text.Trim();
    ParseColumnTypeHere(text, column, pool);
}

void ParseColumnTypeHere(TSQLCursor &text, TCField &column, TCTextPool *pool)
{
    column.National = text.SkipKeyword(u"NATIONAL");
    const qsizetype typeStart = text.Pos;
    // The type name is only looked up: no copy of it.
    qsizetype nameEnd = text.Pos;
    while (nameEnd < text.Text().size() && !IsWordDelimiter(text.Text().at(nameEnd)))
        ++nameEnd;
    const QStringView name = QStringView(text.Text()).mid(text.Pos, nameEnd - text.Pos);
    text.Pos = nameEnd;
    text.Trim();
    TCMySQLFieldType type;
    const bool known = TCFieldTypes::TypeByName(name, type);
    column.FieldType = known ? type : mfOther;
    column.OtherType.clear();
    column.Size = -1;
    column.Decimals = -1;
    if (text.Peek() == u'(') {
        if (column.FieldType == mfEnum || column.FieldType == mfSet) {
            text.Advance();
            // The members are gathered aside and the list is made once, at its size.
            thread_local std::vector<QString> members;
            members.clear();
            const auto add = [&](QStringView member) { members.push_back(pool ? pool->Add(member) : member.toString()); };
            for (;;) {
                text.Trim();
                if (text.AtEnd() || text.Peek() == u')')
                    break;
                const QChar quote = text.Peek();
                // Most members hold no quote and no backslash: their text as it stands.
                const qsizetype at = text.Pos;
                const QStringView raw = ReadRawValueView(text);
                if ((quote == u'\'' || quote == u'"') && raw.size() >= 2 && raw.back() == quote) {
                    const QStringView body = raw.mid(1, raw.size() - 2);
                    if (IsPlainLiteralBody(body, quote)) {
                        add(body);
                    } else {
                        // One pass over the literal: doubled quotes and escapes at once,
                        // into room kept from member to member (add copies it).
                        thread_local QString unescaped;
                        unescaped.resize(0);
                        AppendStringLiteralValue(raw, unescaped);
                        add(unescaped);
                    }
                } else {
                    text.Pos = at;
                    const QString item = ReadValue(text);
                    members.push_back(quote == u'\'' || quote == u'"' ? UnescapeBackslashes(item) : item);
                }
                text.Trim();
                if (text.Peek() == u',')
                    text.Advance();
            }
            column.Items = QStringList(std::make_move_iterator(members.begin()), std::make_move_iterator(members.end()));
            members.clear();
            text.Advance();
        } else {
            // A few characters: a plain loop, not a search set up for long texts.
            const QStringView whole(text.Text());
            qsizetype end = text.Pos;
            while (end < whole.size() && whole[end] != u')')
                ++end;
            const QStringView argument = whole.mid(text.Pos + 1, end - text.Pos - 1);
            text.Pos = end;
            text.Advance();
            if (IsDecimalType(column.FieldType)) {
                const qsizetype comma = argument.indexOf(u',');
                column.Size = ViewToInt(comma < 0 ? argument : argument.left(comma));
                column.Decimals = comma < 0 ? 0 : ViewToInt(argument.mid(comma + 1));
            } else if (column.FieldType == mfOther || IsTextType(column.FieldType) || IsBlobType(column.FieldType)
                       || IsGeometryType(column.FieldType)) {
                // A text or blob length only picks the type; an unknown type keeps its text.
            } else {
                column.Size = ViewToInt(argument);
            }
        }
    }
    if (column.FieldType == mfOther) {
        const QStringView type = QStringView(text.Text()).mid(typeStart, text.Pos - typeStart).trimmed();
        column.OtherType = pool ? pool->Add(type) : type.toString();
    }
    text.Trim();
    // Most types have none of these words behind them: one look at the letter tells.
    const char16_t letter = text.Peek().unicode() & ~char16_t(0x20);
    const bool attribute = letter == u'U' || letter == u'Z' || letter == u'B' || letter == u'A';
    column.Unsigned = attribute && text.SkipKeyword(u"UNSIGNED");
    column.Zerofill = attribute && text.SkipKeyword(u"ZEROFILL");
    column.Binary = attribute && text.SkipKeyword(u"BINARY");
    column.Ascii = attribute && text.SkipKeyword(u"ASCII");
    column.Unicode = attribute && text.SkipKeyword(u"UNICODE");
}

QString ParseColumnType(const QString &text, TCField &column)
{
    const TCConnection *connection = column.Connection();
    TSQLCursor cursor(connection ? connection->ResolveVersionComments(text) : text);
    ParseColumnType(cursor, column);
    cursor.Trim();
    return cursor.Rest().toString();
}

} // namespace vx
