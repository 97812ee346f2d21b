/*
 * Turns the bytes of a result column into typed values and text, and edited text back into bytes.
 * On reading, most classes parse the stored bytes into an optional value and derive their text and
 * variant forms from it; NULL comes out as an empty optional, a null string or an invalid variant.
 * On writing, the class's TextToBytes checks and converts the text before the query stores it.
 * Stored data that does not parse goes to the connection's conversion-error hook and reads as
 * NULL, while bad input raises to the caller, except in the DATE and TIME classes, which send it
 * to the hook too.
 */
#include "access/MySQLFields.h"

#include "access/CodePage.h"
#include "access/MySQLQuery.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <limits>

namespace vx {

namespace {

// The reference points into the connection where there is one, so it follows later changes to the
// settings and must not outlive the connection. A dataset without a connection falls back to one
// shared default.
const TFormatSettings &Settings(const TMySQLField &field)
{
    static const TFormatSettings defaults;
    const TMySQLConnection *connection = field.Connection();
    return connection ? connection->FormatSettings : defaults;
}

// Accepts the bytes only when all of them form the number: "12" gives 12, while "12a", " 12",
// "+12" and an empty value give nothing. A number outside T's range fails as well, and so does a
// minus sign when T is unsigned.
template <typename T> std::optional<T> ParseInteger(QByteArrayView bytes)
{
    T value{};
    const char *end = bytes.data() + bytes.size();
    const auto [at, error] = std::from_chars(bytes.data(), end, value);
    if (error != std::errc() || at != end || bytes.isEmpty())
        return std::nullopt;
    return value;
}

// Pads a number's digits with zeros to Width, keeping its sign in front.
QString ZeroPadded(const QString &number, int width)
{
    const bool negative = number.startsWith(QLatin1Char('-'));
    QString digits = negative ? number.mid(1) : number;
    // The sign does not count towards the width: "-5" with width 4 becomes "-0005". Longer numbers
    // are never cut.
    if (digits.size() < width)
        digits = QString(width - digits.size(), QLatin1Char('0')) + digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace

// The cast is unchecked, so these field classes may only be created on a TMySQLQuery dataset.
TMySQLQuery &TMySQLField::Query() const
{
    return static_cast<TMySQLQuery &>(DataSet());
}

TMySQLConnection *TMySQLField::Connection() const
{
    return Query().Connection();
}

// Must be called while the error is being handled or held, as it is passed on unchanged. Without a
// connection there is no hook, so the error is raised again and reaches whoever read or set the
// value.
void TMySQLField::ReportConvertError(const QString &text, std::exception_ptr error) const
{
    if (TMySQLConnection *connection = Connection())
        connection->DoConvertError(const_cast<TMySQLField *>(static_cast<const TMySQLField *>(this)), text, error);
    else
        std::rethrow_exception(error);
}

// The text is converted before the query is touched, so a text that raises leaves the value as it
// was.
void TMySQLField::SetAsString(const QString &text)
{
    Query().SetFieldValue(*this, TextToBytes(text));
}

void TMySQLField::SetAsStringThroughHook(const QString &text)
{
    std::optional<QByteArray> bytes;
    // Only the conversion is guarded. An error that SetFieldValue raises still reaches the caller,
    // and so does one from the conversion that is not an EConvertError.
    try {
        bytes = TextToBytes(text);
    } catch (const EConvertError &) {
        ReportConvertError(text, std::current_exception());
        return; // the value stays as it was
    }
    Query().SetFieldValue(*this, std::move(bytes));
}

void TMySQLField::SetNull()
{
    // An empty optional stands for NULL; an optional holding an empty array is an empty value.
    Query().SetFieldValue(*this, std::nullopt);
}

void TMySQLField::SetBytes(std::optional<QByteArray> bytes)
{
    Query().SetFieldValue(*this, std::move(bytes));
}

// Blobs and memos keep their bytes one to one; an empty text is an empty value, not NULL.
std::optional<QByteArray> TMySQLField::TextToBytes(const QString &text) const
{
    // One character must become exactly one byte. "é" (U+00E9) is stored as E9, but "€" (U+20AC)
    // is refused, because toLatin1 would silently put a replacement character in its place.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            throw EConvertError(QStringLiteral("The character \"%1\" cannot be stored in field '%2'").arg(c).arg(FieldName));
    return text.toLatin1();
}

// Called for blank input only. A Required column has no NULL to fall back on, so the blank text is
// reported like any other text that does not convert.
std::optional<QByteArray> TMySQLField::EmptyTemporal() const
{
    if (!Required)
        return std::nullopt;
    throw EConvertError(QStringLiteral("Field '%1' must have a value").arg(FieldName));
}

std::optional<QByteArray> TMySQLStringField::TextToBytes(const QString &text) const
{
    return TMySQLField::TextToBytes(text);
}

std::optional<QByteArray> TMySQLWideStringField::TextToBytes(const QString &text) const
{
    // Must use the same code page as TextOf, or a text that is read and written back would change
    // its bytes.
    return CodePage::Encode(text, FieldCodePage(*this));
}

std::optional<QByteArray> TMySQLDateTimeField::TextToBytes(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return EmptyTemporal();
    // Parsing and formatting again brings the user's spelling into one form, with as many fraction
    // digits as the column declares. The result follows the same settings that AsDateTime parses
    // with, so a value just entered can be read back.
    return MySQLDateTimeToStr(Settings(*this), StrToMySQLDateTime(text.trimmed(), Settings(*this)), Decimals).toLatin1();
}

std::optional<QByteArray> TMySQLDateField::TextToBytes(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return EmptyTemporal();
    return MySQLDateToStr(Settings(*this), StrToMySQLDate(text.trimmed(), Settings(*this))).toLatin1();
}

void TMySQLDateField::SetAsString(const QString &text)
{
    SetAsStringThroughHook(text);
}

std::optional<QByteArray> TMySQLTimeField::TextToBytes(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return EmptyTemporal();
    // TimeFormat serves for input, for the stored bytes and for AsTime, so changing it while
    // values are held changes how those are read.
    return MySQLTimeToStr(StrToMySQLTime(text.trimmed(), TimeFormat), TimeFormat, Decimals).toLatin1();
}

void TMySQLTimeField::SetAsString(const QString &text)
{
    SetAsStringThroughHook(text);
}

std::optional<QByteArray> TMySQLTimeStampField::TextToBytes(const QString &text) const
{
    // Only a text of no length is NULL here; blanks go to the parser, unlike in the other temporal
    // fields.
    if (text.isEmpty())
        return std::nullopt;
    // The user types what DisplayText shows, so the input is parsed in DisplayFormat when one is
    // set, while the stored bytes are always in TimeStampFormat. The parser takes MySQL's format
    // notation and the formatter the date notation, which is why each side needs its own
    // conversion.
    const QString format = DisplayFormat.isEmpty() ? TimeStampFormat : DateFormatToMySQLFormat(DisplayFormat);
    return MySQLTimeStampToStr(StrToMySQLTimeStamp(text, format), MySQLFormatToDateFormat(TimeStampFormat)).toLatin1();
}

QString TMySQLStringField::AsString(TRecordId record) const
{
    // Bytes without a known code page map one to one, so an edit writes them back unchanged.
    QByteArrayView bytes;
    return RawValue(record, bytes) ? QString::fromLatin1(bytes) : QString();
}

QVariant TMySQLStringField::Value(TRecordId record) const
{
    // NULL is tested first because AsString returns a string for NULL too; an empty value thus
    // stays a valid variant with empty text.
    return IsNull(record) ? QVariant() : QVariant(AsString(record));
}

QString TMySQLWideStringField::TextOf(QByteArrayView bytes) const
{
    return CodePage::Decode(bytes, FieldCodePage(*this));
}

QString TMySQLWideStringField::AsString(TRecordId record) const
{
    QByteArrayView bytes;
    return RawValue(record, bytes) ? TextOf(bytes) : QString();
}

QVariant TMySQLWideStringField::Value(TRecordId record) const
{
    return IsNull(record) ? QVariant() : QVariant(AsString(record));
}

std::optional<TMySQLDateTime> TMySQLDateTimeField::AsDateTime(TRecordId record) const
{
    // The stored text is parsed anew on each call; nothing is cached in the field.
    return ConvertedValue<TMySQLDateTime>(record, [this](const QString &text) {
        return StrToMySQLDateTime(text, Settings(*this));
    });
}

// The column's digits, and more where a value has them: a copied value keeps its microseconds.
QString TMySQLDateTimeField::Text(const TMySQLDateTime &value) const
{
    return MySQLDateTimeToStr(Settings(*this), value, std::max(Decimals, FractionDigits(value.Microseconds)));
}

QString TMySQLDateTimeField::AsString(TRecordId record) const
{
    const auto value = AsDateTime(record);
    return value ? Text(*value) : QString();
}

// Always with the time of day, also at midnight, so the column reads evenly.
QString TMySQLDateTimeField::DisplayText(TRecordId record) const
{
    const auto value = AsDateTime(record);
    if (!value)
        return QString();
    const TFormatSettings &settings = Settings(*this);
    QString text = Text(*value);
    // A text as long as the zero date in the same settings holds a date alone, which is how a
    // midnight value comes out of Text. The time is then added with the column's own number of
    // decimals.
    if (text.size() == ZeroDateStr(settings).size())
        text += QLatin1Char(' ') + MySQLTimeToStr(0, QStringLiteral("%H:%i:%s"), Decimals);
    return text;
}

QVariant TMySQLDateTimeField::Value(TRecordId record) const
{
    const auto value = AsDateTime(record);
    if (!value)
        return QVariant();
    // A QDateTime holds calendar dates and milliseconds: the zero date, zero parts and finer
    // columns are their text, for every value of such a column alike.
    if (value->Zero || value->ZeroParts || Decimals > 3 || value->Microseconds % 1000 != 0)
        return QVariant(Text(*value));
    // Microseconds counts from midnight: half a second past one o'clock is 3600500000, which gives
    // 3600500 milliseconds. The test above has ruled out a remainder, so the division loses
    // nothing.
    return QVariant(QDateTime(value->Date, QTime::fromMSecsSinceStartOfDay(int(value->Microseconds / 1000))));
}

std::optional<TMySQLDate> TMySQLDateField::AsDate(TRecordId record) const
{
    return ConvertedValue<TMySQLDate>(record, [this](const QString &text) { return StrToMySQLDate(text, Settings(*this)); });
}

QString TMySQLDateField::AsString(TRecordId record) const
{
    const auto value = AsDate(record);
    return value ? MySQLDateToStr(Settings(*this), *value) : QString();
}

QVariant TMySQLDateField::Value(TRecordId record) const
{
    const auto value = AsDate(record);
    if (!value)
        return QVariant();
    // A QDate has no form for the zero date or for a month or day of zero, so those values are
    // handed out as text.
    return value->Zero || value->ZeroParts ? QVariant(MySQLDateToStr(Settings(*this), *value)) : QVariant(value->Date);
}

std::optional<TMySQLTime> TMySQLTimeField::AsTime(TRecordId record) const
{
    return ConvertedValue<TMySQLTime>(record, [this](const QString &text) { return StrToMySQLTime(text, TimeFormat); });
}

QString TMySQLTimeField::AsString(TRecordId record) const
{
    const auto value = AsTime(record);
    // The value's own fraction digits win when they exceed the column's, so nothing is cut on
    // reading.
    return value ? MySQLTimeToStr(*value, TimeFormat, std::max(Decimals, FractionDigits(*value))) : QString();
}

QVariant TMySQLTimeField::Value(TRecordId record) const
{
    // Text rather than a QTime, which cannot hold negative times or 24 hours and more. AsString
    // gives a null string for NULL and for a value that failed to convert, and both become an
    // invalid variant.
    const QString text = AsString(record);
    return text.isNull() ? QVariant() : QVariant(text);
}

std::optional<TSQLTimeStamp> TMySQLTimeStampField::AsTimeStamp(TRecordId record) const
{
    return ConvertedValue<TSQLTimeStamp>(record, [this](const QString &text) {
        return StrToMySQLTimeStamp(text, TimeStampFormat);
    });
}

QString TMySQLTimeStampField::AsString(TRecordId record) const
{
    const auto value = AsTimeStamp(record);
    return value ? MySQLTimeStampToStr(*value, MySQLFormatToDateFormat(TimeStampFormat)) : QString();
}

QString TMySQLTimeStampField::DisplayText(TRecordId record) const
{
    const auto value = AsTimeStamp(record);
    // A Year of -32767 is displayed as nothing, although AsString still returns a text for it.
    if (!value || value->Year == -32767)
        return QString();
    return MySQLTimeStampToStr(*value, DisplayFormat.isEmpty() ? MySQLFormatToDateFormat(TimeStampFormat) : DisplayFormat);
}

QVariant TMySQLTimeStampField::Value(TRecordId record) const
{
    const QString text = AsString(record);
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant TMySQLBlobField::Value(TRecordId record) const
{
    const auto bytes = Bytes(record);
    // An empty blob gives a valid variant with an empty array; only NULL gives an invalid one.
    return bytes ? QVariant(*bytes) : QVariant();
}

// An integer of the value's decimal text; anything else is a conversion error.
template <typename T> std::optional<T> IntegerValue(const TMySQLField &field, TRecordId record)
{
    // The error is raised inside ConvertedValue, which catches it, so callers see an empty
    // optional once the hook has returned. A number too large for T takes this path too:
    // 3000000000 read as qint32 is reported, not wrapped.
    return field.ConvertedValue<T>(record, [](const QString &text) {
        const auto parsed = ParseInteger<T>(text.toLatin1());
        if (!parsed)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return *parsed;
    });
}

QVariant TMySQLLargeintField::Value(TRecordId record) const
{
    // The sign decides the parser: 18446744073709551615 fits only quint64, and -1 only qint64. The
    // variant keeps the matching type.
    if (Unsigned) {
        const auto value = IntegerValue<quint64>(*this, record);
        return value ? QVariant(*value) : QVariant();
    }
    const auto value = IntegerValue<qint64>(*this, record);
    return value ? QVariant(*value) : QVariant();
}

std::optional<QByteArray> TMySQLLargeintField::TextToBytes(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QByteArray bytes = trimmed.toLatin1();
    // The parse is only a check; the trimmed text itself is stored, so leading zeros survive.
    if (Unsigned ? !ParseInteger<quint64>(bytes) : !ParseInteger<qint64>(bytes))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, FieldName));
    return bytes;
}

QString TMySQLLargeintField::DisplayText(TRecordId record) const
{
    const QVariant value = Value(record);
    return value.isValid() ? value.toString() : QString();
}

std::optional<qint32> TMySQLIntegerField::AsInteger(TRecordId record) const
{
    return IntegerValue<qint32>(*this, record);
}

std::optional<QByteArray> TMySQLIntegerField::TextToBytes(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Parsed in 64 bits so that the limits are compared before anything is narrowed: 3000000000
    // parses and is then refused as above the 32-bit maximum. MinValue and MaxValue count only
    // where they are set.
    const auto value = ParseInteger<qint64>(trimmed.toLatin1());
    if (!value || (MinValue && *value < *MinValue) || (MaxValue && *value > *MaxValue)
        || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, FieldName));
    // Written from the number, so "007" is stored as "7".
    return QByteArray::number(*value);
}

QVariant TMySQLIntegerField::Value(TRecordId record) const
{
    const auto value = AsInteger(record);
    return value ? QVariant(*value) : QVariant();
}

QString TMySQLIntegerField::DisplayText(TRecordId record) const
{
    const auto value = AsInteger(record);
    if (!value)
        return QString();
    const QString text = QString::number(*value);
    // Only the length of DisplayFormat matters here: with five characters, 42 is shown as "00042".
    return ZeroFill ? ZeroPadded(text, int(DisplayFormat.size())) : text;
}

std::optional<double> TMySQLFloatField::AsFloat(TRecordId record) const
{
    return ConvertedValue<double>(record, [](const QString &text) {
        bool ok = false;
        const double value = text.toDouble(&ok); // always the C locale's "."
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return value;
    });
}

std::optional<QByteArray> TMySQLFloatField::TextToBytes(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The number is thrown away; the text is stored as typed, so no digits change on a trip
    // through double.
    trimmed.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return trimmed.toLatin1();
}

QVariant TMySQLFloatField::Value(TRecordId record) const
{
    const auto value = AsFloat(record);
    return value ? QVariant(*value) : QVariant();
}

std::optional<QByteArray> TMySQLDecimalField::TextToBytes(const QString &text) const
{
    // Takes "5", "5.", ".5" and "-1.25", but neither "." nor an exponent such as "1e5". The check
    // works on the text alone, so the number of digits is not limited by a numeric type.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!decimal.match(trimmed).hasMatch())
        throw EConvertError(QStringLiteral("'%1' is not a valid decimal value").arg(text));
    return trimmed.toLatin1();
}

QVariant TMySQLDecimalField::Value(TRecordId record) const
{
    // The exact text: a double would round DECIMAL(65,30).
    QByteArrayView bytes;
    return RawValue(record, bytes) ? QVariant(QString::fromLatin1(bytes)) : QVariant();
}

} // namespace vx
