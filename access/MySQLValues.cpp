/*
 * Converts date, datetime, TIME and timestamp values between text, integer parts and a day count
 * held in a double. Dates are read by small readers that move a shared position forward, and three
 * cases are kept apart: the zero date, a date with some zero parts, and a calendar date. Dates and
 * times of day are written by FormatPicture, while TIME texts are read and written through tokens
 * made from a percent format. Times are whole microseconds, and input that a conversion refuses
 * ends in an EConvertError.
 */
#include "access/MySQLValues.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace vx {

namespace {

constexpr qint64 UsPerSecond = 1'000'000;
constexpr qint64 UsPerDay = 86'400 * UsPerSecond;
// Julian day number of day count 0: subtracting it turns a QDate into a day count, so 1900-01-01
// (2415021) becomes 2.
constexpr qint64 JulianDayOfDayZero = 2415019; // 1899-12-30
constexpr double MaxDayCount = 2958465;        // 9999-12-31

[[noreturn]] void Fail(const QString &message) { throw EConvertError(message); }

// Accepts ASCII digits only, unlike QChar::isDigit, because the readers compute a digit as its
// distance from '0'.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads minLen..maxLen digits at pos; more digits than maxLen are left for the caller to refuse.
bool ReadNumber(QStringView text, qsizetype &pos, qsizetype minLen, qsizetype maxLen, qint64 &value)
{
    qsizetype n = 0;
    value = 0;
    while (n < maxLen && pos + n < text.size() && IsDigit(text[pos + n])) {
        value = value * 10 + (text[pos + n].unicode() - u'0');
        ++n;
    }
    if (n < minLen)
        return false;
    pos += n;
    return true;
}

// One to six fraction digits as microseconds: "5" is half a second.
bool ReadFraction(QStringView text, qsizetype &pos, qint64 &us)
{
    const qsizetype start = pos;
    if (!ReadNumber(text, pos, 1, 6, us))
        return false;
    if (pos < text.size() && IsDigit(text[pos]))
        return false; // more precision than the server keeps: refuse rather than cut
    // Scales to six digits: "05" is read as 5 and multiplied by ten four times, giving 50000
    // microseconds.
    for (qsizetype n = pos - start; n < 6; ++n)
        us *= 10;
    return true;
}

QString Pad(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Cut, not rounded: rounding could carry into the next second, minute or day.
QString FractionText(qint64 us, int decimals, QChar separator)
{
    if (decimals <= 0)
        return {};
    // Padded before the cut, so 50000 microseconds with 3 decimals give 050 and not 500.
    return separator + Pad(us % UsPerSecond, 6).left(decimals);
}

int ClampDecimals(int decimals) { return std::clamp(decimals, 0, 6); }

QString InvalidDate(QStringView text) { return QStringLiteral("'%1' is not a valid date").arg(text); }
QString InvalidDateTime(QStringView text) { return QStringLiteral("'%1' is not a valid date and time").arg(text); }
QString InvalidTime(QStringView text) { return QStringLiteral("'%1' is not a valid time").arg(text); }

void CheckDate(const QDate &date)
{
    if (!date.isValid())
        Fail(QStringLiteral("The date is not valid"));
    const int year = date.year();
    if (year < 1 || year > 9999)
        Fail(QStringLiteral("The date %1 is outside the years 1 to 9999").arg(date.toString(Qt::ISODate)));
}

// What the server keeps with zero parts: each part in its range, and a day that the month has
// (the year 0 is no leap year to the server).
bool ZeroPartsValid(const TMySQLDateParts &p)
{
    if (p.Year < 0 || p.Year > 9999 || p.Month < 0 || p.Month > 12 || p.Day < 0 || p.Day > 31)
        return false;
    if (p.Year != 0 && p.Month != 0 && p.Day != 0)
        return false; // a calendar date, not one with zero parts
    // Only a month and a day that are both set can contradict each other. Year 0 is tested as year
    // 1, which is no leap year, so 0-02-29 is refused while 0-02-28 passes.
    return p.Month == 0 || p.Day == 0 || QDate(p.Year == 0 ? 1 : p.Year, p.Month, p.Day).isValid();
}

TMySQLDateParts CheckedDateParts(const TMySQLDateParts &p)
{
    if (!ZeroPartsValid(p))
        Fail(QStringLiteral("%1-%2-%3 is not a valid date").arg(Pad(p.Year, 4), Pad(p.Month, 2), Pad(p.Day, 2)));
    return p;
}

TMySQLDateParts PartsOf(const QDate &date)
{
    TMySQLDateParts parts;
    date.getDate(&parts.Year, &parts.Month, &parts.Day);
    return parts;
}

void CheckTimeOfDay(qint64 us)
{
    if (us < 0 || us >= UsPerDay)
        Fail(QStringLiteral("%1 microseconds are no time of day").arg(us));
}

// Year, month and day in the order of a short date format.
std::array<char16_t, 3> DateOrder(const QString &picture)
{
    if (picture == u"yyyy/MM/dd") // the server's own, by far the most common
        return {u'y', u'm', u'd'};
    std::array<char16_t, 3> order{};
    int n = 0;
    for (const QChar c : picture) {
        const char16_t letter = c.toLower().unicode();
        // Takes a letter at its first appearance only, so each run in dd.mm.yyyy counts once and
        // the order is d, m, y.
        if ((letter == u'y' || letter == u'm' || letter == u'd') &&
            std::find(order.begin(), order.begin() + n, letter) == order.begin() + n) {
            order[n++] = letter;
            if (n == 3)
                return order;
        }
    }
    return {u'y', u'm', u'd'};
}

enum class DateRead { Ok, Invalid, ZeroPart };

// Reads three numbers of one to four digits, divided by the date separator, in the order of the
// short date format, and leaves what follows at pos to the caller. Ok means that date is filled,
// ZeroPart that zeroParts is.
DateRead ReadDate(QStringView text, qsizetype &pos, const TFormatSettings &settings, QDate &date,
                  TMySQLDateParts &zeroParts)
{
    const auto order = DateOrder(settings.ShortDateFormat);
    qint64 year = 0, month = 0, day = 0;
    qsizetype yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != settings.DateSeparator)
                return DateRead::Invalid;
            ++pos;
        }
        const qsizetype start = pos;
        qint64 value = 0;
        if (!ReadNumber(text, pos, 1, 4, value))
            return DateRead::Invalid;
        if (order[k] == u'y') {
            year = value;
            yearDigits = pos - start;
        } else if (order[k] == u'm') {
            month = value;
        } else {
            day = value;
        }
    }
    // Counts the digits typed, not the value: 69 becomes 2069, 70 becomes 1970 and 00 becomes
    // 2000, while 0069 stays the year 69. A year of 0 therefore needs at least three digits.
    if (yearDigits <= 2)
        year += year >= 70 ? 1900 : 2000;
    if (year == 0 || month == 0 || day == 0) {
        zeroParts = {int(year), int(month), int(day)};
        return ZeroPartsValid(zeroParts) ? DateRead::ZeroPart : DateRead::Invalid;
    }
    date = QDate(int(year), int(month), int(day));
    return date.isValid() ? DateRead::Ok : DateRead::Invalid;
}

// h:m[:s[.f]], one or two digits each.
bool ReadTimeOfDay(QStringView text, qsizetype &pos, const TFormatSettings &settings, qint64 &us)
{
    qint64 hour = 0, minute = 0, second = 0, fraction = 0;
    if (!ReadNumber(text, pos, 1, 2, hour) || pos >= text.size() || text[pos] != settings.TimeSeparator)
        return false;
    ++pos;
    if (!ReadNumber(text, pos, 1, 2, minute))
        return false;
    if (pos < text.size() && text[pos] == settings.TimeSeparator) {
        ++pos;
        if (!ReadNumber(text, pos, 1, 2, second))
            return false;
        if (pos < text.size() && text[pos] == settings.DecimalSeparator) {
            ++pos;
            if (!ReadFraction(text, pos, fraction))
                return false;
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    // 7:05:09.25 gives 25509 seconds and a quarter, hence 25509250000 microseconds; 10:30 leaves
    // second and fraction at 0.
    us = ((hour * 60 + minute) * 60 + second) * UsPerSecond + fraction;
    return true;
}

// Fills the field from its last digit backwards and moves the caller's pointer past it. A value
// with more digits loses its leading ones, so the caller makes sure it fits.
void PutDigits(char16_t *&at, qint64 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        at[i] = char16_t(u'0' + value % 10);
    at += digits;
}

// Numbers only: longer runs of d and m write numbers as well, not names. Date parts may be 0.
QString FormatPicture(const QString &picture, const TFormatSettings &settings, const TMySQLDateParts &date,
                      qint64 us, int decimals)
{
    const qint64 seconds = us / UsPerSecond;
    const qint64 hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
    // The server's own pictures, written straight into the text: every value of a result
    // goes through here.
    if (picture == u"yyyy/MM/dd") {
        QString out(10, Qt::Uninitialized);
        char16_t *at = reinterpret_cast<char16_t *>(out.data());
        PutDigits(at, date.Year, 4);
        *at++ = settings.DateSeparator.unicode();
        PutDigits(at, date.Month, 2);
        *at++ = settings.DateSeparator.unicode();
        PutDigits(at, date.Day, 2);
        return out;
    }
    // The test of the hour keeps the field at two digits; larger hours take the general path,
    // where Pad widens it.
    if (picture == u"hh:mm:ss" && hour < 100) {
        QString out(8, Qt::Uninitialized);
        char16_t *at = reinterpret_cast<char16_t *>(out.data());
        PutDigits(at, hour, 2);
        *at++ = settings.TimeSeparator.unicode();
        PutDigits(at, minute, 2);
        *at++ = settings.TimeSeparator.unicode();
        PutDigits(at, second, 2);
        return decimals > 0 ? out + FractionText(us, decimals, settings.DecimalSeparator) : out;
    }
    QString out;
    char16_t lastLetter = 0;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (c == u'\'' || c == u'"') {
            // Quoted text is copied without its quotes; a quote that is never closed runs to the
            // end of the picture.
            qsizetype end = picture.indexOf(c, i + 1);
            if (end < 0)
                end = picture.size();
            out += QStringView(picture).mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run].toLower() == lower)
            ++run;
        const auto number = [&](qint64 value) { out += run == 1 ? QString::number(value) : Pad(value, 2); };
        switch (lower.unicode()) {
        case u'y':
            out += run <= 2 ? Pad(date.Year % 100, 2) : Pad(date.Year, 4);
            break;
        case u'm':
            // An m is a minute only if the last letter outside quotes before it was an h:
            // yyyy-mm-dd hh:mm writes the month first and the minute at the end.
            number(lastLetter == u'h' ? minute : date.Month);
            break;
        case u'd':
            number(date.Day);
            break;
        case u'h':
            number(hour);
            break;
        case u'n':
            number(minute);
            break;
        case u's':
            number(second);
            out += FractionText(us, decimals, settings.DecimalSeparator);
            break;
        case u'/':
            out += QString(run, settings.DateSeparator);
            break;
        case u':':
            out += QString(run, settings.TimeSeparator);
            break;
        default:
            out += QStringView(picture).mid(i, run);
        }
        // Separators leave lastLetter alone, so the h in h:m is still known at the m.
        if (c.isLetter())
            lastLetter = lower.unicode();
        i += run;
    }
    return out;
}

QString TimeOfDayStr(const TFormatSettings &settings, qint64 us, int decimals)
{
    return FormatPicture(settings.LongTimeFormat, settings, {}, us, decimals);
}

// A TIME picture: runs of h, m (minutes here) and s, and literal characters.
struct TimeToken {
    char16_t Field = 0; // 0: literal
    QChar Literal;
    qsizetype Run = 1;
};

// Translates the percent format first, so %H:%i:%s becomes hh:mm:ss and then five tokens: h,
// colon, m, colon, s. A letter other than these three throws; any other character is a literal,
// matched or written as it stands.
QList<TimeToken> TimeTokens(const QString &format)
{
    const QString picture = MySQLFormatToDateFormat(format);
    QList<TimeToken> tokens;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (c == u'h' || c == u'm' || c == u's') {
            qsizetype run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            tokens.append({c.unicode(), QChar(), run});
            i += run;
        } else if (c.isLetter()) {
            Fail(QStringLiteral("Unknown conversion type %1").arg(c));
        } else {
            tokens.append({0, c, 1});
            ++i;
        }
    }
    return tokens;
}

} // namespace

QString TimePictureToStr(const QString &picture, const TFormatSettings &settings, const QTime &time)
{
    return FormatPicture(picture, settings, {}, qint64(time.msecsSinceStartOfDay()) * 1000, 0);
}

// Turns each date letter of the short date format into 0 and each slash into the separator:
// yyyy/MM/dd with a hyphen gives 0000-00-00. Readers and writers both use this text, so a written
// zero date is recognised again.
QString ZeroDateStr(const TFormatSettings &settings)
{
    QString result = settings.ShortDateFormat;
    for (QChar &c : result) {
        switch (c.unicode()) {
        case u'Y':
        case u'y':
        case u'M':
        case u'm':
        case u'D':
        case u'd':
        case u'e':
            c = QLatin1Char('0');
            break;
        case u'/':
            c = settings.DateSeparator;
            break;
        default:
            break;
        }
    }
    return result;
}

TMySQLDate StrToMySQLDate(QStringView text, const TFormatSettings &settings)
{
    // Tested before the parse: with a two-digit year picture, 00-00-00 would otherwise be read as
    // the year 2000 with a zero month and day.
    if (text == ZeroDateStr(settings))
        return {true, {}, {}};
    qsizetype pos = 0;
    TMySQLDate result;
    TMySQLDateParts parts;
    switch (ReadDate(text, pos, settings, result.Date, parts)) {
    case DateRead::ZeroPart:
        result.ZeroParts = parts;
        break;
    case DateRead::Invalid:
        Fail(InvalidDate(text));
    case DateRead::Ok:
        break;
    }
    if (pos != text.size())
        Fail(InvalidDate(text));
    return result;
}

TMySQLDateTime StrToMySQLDateTime(QStringView text, const TFormatSettings &settings)
{
    TMySQLDateTime result;
    qsizetype pos = 0;
    const QString zero = ZeroDateStr(settings);
    // The zero date is matched as a prefix, since a time may follow it: 0000-00-00 10:00:00 keeps
    // its time.
    if (text.startsWith(zero)) {
        result.Zero = true;
        pos = zero.size();
    } else {
        TMySQLDateParts parts;
        switch (ReadDate(text, pos, settings, result.Date, parts)) {
        case DateRead::ZeroPart:
            result.ZeroParts = parts;
            break;
        case DateRead::Invalid:
            Fail(InvalidDateTime(text));
        case DateRead::Ok:
            break;
        }
    }
    if (pos < text.size()) {
        const qsizetype dateEnd = pos;
        while (pos < text.size() && text[pos] == u' ')
            ++pos;
        // Behind the date there must be at least one space and a complete time up to the end of
        // the text; trailing spaces alone are refused as well.
        if (pos == dateEnd || !ReadTimeOfDay(text, pos, settings, result.Microseconds) || pos != text.size())
            Fail(InvalidDateTime(text));
    }
    return result;
}

// Zero wins over ZeroParts, and ZeroParts over Date, so Date is looked at only when neither of the
// others is set.
QString MySQLDateToStr(const TFormatSettings &settings, const TMySQLDate &value)
{
    if (value.Zero)
        return ZeroDateStr(settings);
    if (value.ZeroParts)
        return FormatPicture(settings.ShortDateFormat, settings, CheckedDateParts(*value.ZeroParts), 0, 0);
    CheckDate(value.Date);
    return FormatPicture(settings.ShortDateFormat, settings, PartsOf(value.Date), 0, 0);
}

QString MySQLDateTimeToStr(const TFormatSettings &settings, const TMySQLDateTime &value, int decimals)
{
    decimals = ClampDecimals(decimals);
    CheckTimeOfDay(value.Microseconds);
    if (value.Zero)
        return ZeroDateStr(settings) + u' ' + TimeOfDayStr(settings, value.Microseconds, decimals);
    QString result;
    if (value.ZeroParts) {
        result = FormatPicture(settings.ShortDateFormat, settings, CheckedDateParts(*value.ZeroParts), 0, 0);
    } else {
        CheckDate(value.Date);
        result = FormatPicture(settings.ShortDateFormat, settings, PartsOf(value.Date), 0, 0);
    }
    // Midnight without decimals is left out, and StrToMySQLDateTime accepts the date alone. With 3
    // decimals the same value gets a time that ends in three zeros.
    if (value.Microseconds != 0 || decimals > 0)
        result += u' ' + TimeOfDayStr(settings, value.Microseconds, decimals);
    return result;
}

// Counts the digits needed to write the fraction without loss: 250000 drops four trailing zeros
// and gives 2. The sign does not matter. Whole seconds must return early, because a fraction of 0
// would keep the loop running forever.
int FractionDigits(qint64 microseconds)
{
    qint64 fraction = std::abs(microseconds % UsPerSecond);
    if (fraction == 0)
        return 0;
    int digits = 6;
    for (; fraction % 10 == 0; fraction /= 10)
        --digits;
    return digits;
}

// Matches the text against the tokens of the format and sums the fields as microseconds. The sign
// is taken first and applied last, so -01:30:00 gives -5400000000.
TMySQLTime StrToMySQLTime(QStringView text, const QString &format)
{
    const QList<TimeToken> tokens = TimeTokens(format);
    qsizetype pos = 0;
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        ++pos;
    qint64 total = 0, value = 0;
    bool anyField = false;
    for (const TimeToken &token : tokens) {
        switch (token.Field) {
        case u'h':
            // Reads up to 9 digits so that a long number is refused by its value; hours run past
            // one day, up to 838.
            if (!ReadNumber(text, pos, 1, 9, value) || value > 838)
                Fail(InvalidTime(text));
            total += value * 3600 * UsPerSecond;
            break;
        case u'm':
        case u's':
            if (!ReadNumber(text, pos, 2, 2, value) || value >= 60)
                Fail(InvalidTime(text));
            total += value * (token.Field == u'm' ? 60 : 1) * UsPerSecond;
            // A fraction is accepted after the seconds although the format has no token for it,
            // and it needs a point, whatever separator the locale uses.
            if (token.Field == u's' && pos < text.size() && text[pos] == u'.') {
                ++pos;
                if (!ReadFraction(text, pos, value))
                    Fail(InvalidTime(text));
                total += value;
            }
            break;
        default:
            if (pos >= text.size() || text[pos] != token.Literal)
                Fail(InvalidTime(text));
            ++pos;
        }
        anyField = anyField || token.Field != 0;
    }
    // The hour test alone does not bound the sum, since minutes, seconds and a fraction come on
    // top. A format without any field is refused, as it would read no time at all.
    if (!anyField || pos != text.size() || total > MaxMySQLTime)
        Fail(InvalidTime(text));
    return negative ? -total : total;
}

// Works on the magnitude, so that division and remainder stay non-negative, and writes the sign
// once in front of the hour; a format without an hour gets it in front of the whole text. Hours
// are the total, not the hour of a day: 90000 seconds give 25:00:00 with %H:%i:%s.
QString MySQLTimeToStr(TMySQLTime value, const QString &format, int decimals)
{
    if (value < -MaxMySQLTime || value > MaxMySQLTime)
        Fail(QStringLiteral("%1 microseconds are outside the TIME range").arg(value));
    decimals = ClampDecimals(decimals);
    const bool negative = value < 0;
    const qint64 magnitude = negative ? -value : value;
    const qint64 seconds = magnitude / UsPerSecond;
    QString out;
    bool signWritten = !negative;
    for (const TimeToken &token : TimeTokens(format)) {
        const auto number = [&](qint64 n) { out += token.Run == 1 ? QString::number(n) : Pad(n, 2); };
        switch (token.Field) {
        case u'h':
            if (!signWritten)
                out += u'-';
            signWritten = true;
            number(seconds / 3600);
            break;
        case u'm':
            number(seconds / 60 % 60);
            break;
        case u's':
            number(seconds % 60);
            out += FractionText(magnitude, decimals, QLatin1Char('.'));
            break;
        default:
            out += token.Literal;
        }
    }
    if (!signWritten)
        out.prepend(u'-');
    return out;
}

QString DateFormatToMySQLFormat(const QString &picture)
{
    QString result = picture;
    // Only an h directly before the "mm" makes it minutes: hh:mm gives %H:%m.
    for (qsizetype i = result.indexOf(QLatin1String("mm")); i >= 0; i = result.indexOf(QLatin1String("mm"))) {
        const bool minutes = i > 0 && result[i - 1] == u'h';
        // Each round replaces the mm it found, so the search can start over from the beginning and
        // still ends. yyyy/MM/dd hhmm becomes %Y/%m/%d %H%i.
        result[i] = u'%';
        result[i + 1] = minutes ? u'i' : u'm';
    }
    static const std::array<std::pair<const char *, const char *>, 6> replacements{{
        {"yyyy", "%Y"}, {"yy", "%y"}, {"MM", "%m"}, {"dd", "%d"}, {"hh", "%H"}, {"ss", "%s"},
    }};
    // The order of the pairs matters: with yy before yyyy, a four-digit year would turn into %y%y.
    for (const auto &[from, to] : replacements)
        result.replace(QLatin1String(from), QLatin1String(to));
    return result;
}

// Case matters here: %H gives hh and %h gives h. Both %m and %i end up as mm, so the result alone
// no longer tells a month from a minute.
QString MySQLFormatToDateFormat(const QString &format)
{
    static const std::array<std::pair<const char *, const char *>, 16> replacements{{
        {"%Y", "yyyy"}, {"%y", "yy"}, {"%M", "mmmm"}, {"%m", "mm"}, {"%c", "m"}, {"%D", "dddd"},
        {"%d", "dd"},   {"%e", "d"},  {"%h", "h"},    {"%H", "hh"}, {"%p", "x"}, {"%i", "mm"},
        {"%k", "hh"},   {"%l", "n"},  {"%S", "ss"},   {"%s", "ss"},
    }};
    QString result = format;
    for (const auto &[from, to] : replacements)
        result.replace(QLatin1String(from), QLatin1String(to));
    return result;
}

// Walks the format and takes fixed widths from the text: four characters for %Y, two for the other
// letters. Fields that the format does not name keep their initial values, ranges are not checked,
// and text beyond the end of the format is not looked at.
TSQLTimeStamp StrToMySQLTimeStamp(QStringView text, const QString &format)
{
    TSQLTimeStamp stamp;
    QStringView rest = text;
    // The last character is never looked at on its own, so a trailing lone "%" is not read.
    for (qsizetype i = 0; i + 1 < format.size();) {
        if (format[i] != u'%') {
            // A literal skips one character of the text without comparing it, so %Y-%m also reads
            // 2024/03.
            if (!rest.isEmpty())
                rest = rest.sliced(1);
            ++i;
            continue;
        }
        const QChar letter = format[i + 1];
        qsizetype width = 2;
        switch (letter.unicode()) {
        case u'Y':
            width = 4;
            break;
        case u'y':
        case u'm':
        case u'd':
        case u'H':
        case u'i':
        case u's':
            break;
        default:
            Fail(QStringLiteral("Unknown conversion type %1").arg(letter));
        }
        const QStringView part = rest.first(std::min(width, rest.size()));
        rest = rest.sliced(part.size());
        qsizetype pos = 0;
        qint64 value = 0;
        // The part must be digits throughout. At the end of the text it may be shorter than the
        // width, so a last 5 is read as 5, but an empty part is an error.
        if (part.isEmpty() || !ReadNumber(part, pos, part.size(), part.size(), value))
            Fail(QStringLiteral("'%1' is not a valid integer value").arg(part));
        switch (letter.unicode()) {
        case u'Y':
            stamp.Year = qint16(value);
            break;
        case u'y':
            stamp.Year = qint16(value + (value >= 70 ? 1900 : 2000));
            break;
        case u'm':
            stamp.Month = quint16(value);
            break;
        case u'd':
            stamp.Day = quint16(value);
            break;
        case u'H':
            stamp.Hour = quint16(value);
            break;
        case u'i':
            stamp.Minute = quint16(value);
            break;
        default:
            stamp.Second = quint16(value);
        }
        i += 2;
    }
    return stamp;
}

// Resolves the minutes first, then replaces the remaining letter runs; digits contain no letters,
// so a value once written is not touched again. For 7 March 2024, 9:05, the picture yyyy-mm-dd
// hh:mm gives 2024-03-07 09:05.
QString MySQLTimeStampToStr(const TSQLTimeStamp &stamp, const QString &picture)
{
    QString r = picture.toLower();
    // An m right after an hour letter, or after one separator behind it (h:m, h.m), is a minute.
    const auto isSeparator = [](QChar c) { return !c.isLetterOrNumber(); };
    // Runs from the end so that a replacement of another length does not shift the positions still
    // to be tested.
    for (qsizetype i = r.size() - 1; i > 0; --i) {
        if (r[i] != u'm' || r[i - 1] == u'm')
            continue;
        if (r[i - 1] != u'h' && !(i >= 2 && isSeparator(r[i - 1]) && r[i - 2] == u'h'))
            continue;
        if (i + 1 < r.size() && r[i + 1] == u'm')
            r.replace(i, 2, Pad(stamp.Minute, 2));
        else
            r.replace(i, 1, QString::number(stamp.Minute));
    }
    const std::array<std::pair<const char *, QString>, 9> replacements{{
        {"yyyy", Pad(stamp.Year, 4)},
        {"yy", Pad((stamp.Year % 100 + 100) % 100, 2)},
        {"mm", Pad(stamp.Month, 2)},
        {"dd", Pad(stamp.Day, 2)},
        {"d", QString::number(stamp.Day)},
        {"hh", Pad(stamp.Hour, 2)},
        {"h", QString::number(stamp.Hour)},
        {"ss", Pad(stamp.Second, 2)},
        {"s", QString::number(stamp.Second)},
    }};
    // Longer runs come before shorter ones, or dd would be written as the day twice.
    for (const auto &[from, to] : replacements)
        r.replace(QLatin1String(from), to);
    return r;
}

// Before day zero the fraction is subtracted, so that it carries the sign of the day: 1899-12-29
// at 06:00 is -1.25, while 1899-12-30 at 18:00 is 0.75.
double MySQLDateTimeToDouble(const TMySQLDateTime &value)
{
    CheckTimeOfDay(value.Microseconds);
    const double fraction = double(value.Microseconds) / double(UsPerDay);
    if (value.Zero)
        return ZeroDateValue - fraction;
    if (value.ZeroParts)
        Fail(QStringLiteral("A date with a zero year, month or day has no day count"));
    if (!value.Date.isValid())
        Fail(QStringLiteral("The date is not valid"));
    const double days = double(value.Date.toJulianDay() - JulianDayOfDayZero);
    return days >= 0 ? days + fraction : days - fraction;
}

// Reverses MySQLDateTimeToDouble: the whole part, cut toward zero, is the day, and the size of the
// rest is the time, so -1.25 gives 1899-12-29 at 06:00.
TMySQLDateTime DoubleToMySQLDateTime(double value)
{
    // The limit lies one day beyond the last date, so that times on 9999-12-31 still pass.
    if (!std::isfinite(value) || value >= MaxDayCount + 1)
        Fail(QStringLiteral("%1 is not a valid date and time value").arg(value));
    const double whole = std::trunc(value);
    qint64 us = std::llround(std::fabs(value - whole) * double(UsPerDay));
    // Far from day zero a double holds no exact microseconds: take the coarsest time that gives
    // the same number, so that the zero date at 10:00 comes back as 10:00:00.000000.
    for (qint64 step = UsPerSecond; step > 1; step /= 10) {
        // Rounds to the nearest multiple of step, from whole seconds down to 10 microseconds:
        // 36000000004 becomes 36000000000 and is taken if it gives back the same double. If no
        // step fits, the microseconds rounded above stay.
        const qint64 candidate = (us + step / 2) / step * step;
        const double fraction = double(candidate) / double(UsPerDay);
        if ((value < 0 ? whole - fraction : whole + fraction) == value) {
            us = candidate;
            break;
        }
    }
    TMySQLDateTime result;
    if (whole <= ZeroDateValue) {
        result.Zero = true;
        // Capped at the last microsecond of the day, as the zero date has no next day to carry
        // into.
        result.Microseconds = std::min(us, UsPerDay - 1);
        return result;
    }
    result.Date = QDate::fromJulianDay(qint64(whole) + JulianDayOfDayZero);
    // Rounding can reach a full day, which is no time of day any more; it becomes midnight of the
    // next day.
    if (us >= UsPerDay) {
        result.Date = result.Date.addDays(1);
        us = 0;
    }
    result.Microseconds = us;
    return result;
}

} // namespace vx
