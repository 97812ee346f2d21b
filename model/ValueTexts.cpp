/*
 * Turns texts from server definitions into the model's own values, and interval parts back into
 * text. ResolveVersionComments walks SQL once, stepping over quotes and comments with QuoteEnd and
 * CommentEnd. UnescapeValue strips the enclosing quotes, then by column type swaps the decimal
 * separator, hands dates and times to DateText or undoes backslash escapes. DecodeInterval peels a
 * quantity from its largest unit down, ReadHours calling ReadMinutes calling ReadSeconds, while
 * EncodeInterval picks the unit from the parts that are set. Interval and date numbers read here
 * go through Digits, which raises EConvertError on anything but digits.
 */
#include "model/ValueTexts.h"

#include "access/Errors.h"
#include "access/MySQLValues.h"

#include <QDate>

#include <limits>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// -- Version comments -----------------------------------------------------------------------

bool IsQuote(QChar c) { return c == u'\'' || c == u'"' || c == u'`'; }

// The position behind the quoted text that starts at begin, or -1 when it never closes.
// Backslashes escape in string quotes only, as the server reads them.
qsizetype QuoteEnd(const QString &sql, qsizetype begin)
{
    const QChar quote = sql[begin];
    for (qsizetype i = begin + 1; i < sql.size(); ++i) {
        // The character behind a backslash is skipped unseen, so the middle quote of 'it\'s' does
        // not end the text.
        if (sql[i] == u'\\' && quote != u'`') {
            ++i;
        } else if (sql[i] == quote) {
            // A doubled quote stands for one quote inside the text: for 'a''b' the pair at 2 and 3
            // is stepped over and the result is 6, one behind the last quote.
            if (i + 1 < sql.size() && sql[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return -1;
}

// The position of the "*/" closing a comment whose text starts at from, or -1. The text of a
// comment that runs is SQL, so its quotes may hold "*/".
qsizetype CommentEnd(const QString &sql, qsizetype from, bool skipQuotes)
{
    for (qsizetype i = from; i + 1 < sql.size(); ++i) {
        if (skipQuotes && IsQuote(sql[i])) {
            const qsizetype end = QuoteEnd(sql, i);
            if (end < 0)
                return -1;
            // The loop's own ++i then lands on the first character behind the quoted text.
            i = end - 1;
        } else if (sql[i] == u'*' && sql[i + 1] == u'/') {
            return i;
        }
    }
    return -1;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// -- Numbers --------------------------------------------------------------------------------

[[noreturn]] void ConvertFail(const QString &message) { throw EConvertError(message); }

// Digits only, no sign, no blanks: the platform conversion would take more, the server
// never writes more.
quint64 Digits(QStringView text, quint64 max)
{
    // Without this test an empty part, as in "5-" for a year and month, would pass the loop and
    // read as 0.
    if (text.isEmpty())
        ConvertFail(u"'' is not a valid integer value"_s);
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            ConvertFail(u"'%1' is not a valid integer value"_s.arg(text));
        value = value * 10 + (c.unicode() - u'0');
        // Testing after each digit also prevents overflow: value never exceeds max before the next
        // step, and no caller passes more than 32 bits, so value * 10 + 9 fits into 64. With max
        // 99, "100" goes 1, 10, 100 and raises.
        if (value > max)
            ConvertFail(u"'%1' is out of range"_s.arg(text));
    }
    return value;
}

quint32 Part(QStringView text) { return quint32(Digits(text, std::numeric_limits<quint32>::max())); }

// -- Date texts -----------------------------------------------------------------------------

QString CompactTimeStamp(const QString &r)
{
    // Spreads the digits into a dashed form that DateText can read like any other date. A missing
    // month or day becomes 01, since 00 would not be a valid date: "9907" gives "99-07-01
    // 00:00:00". The century and, for ten digits, the seconds are added by DateText.
    const auto at = [&](qsizetype pos, qsizetype n) { return r.mid(pos, n); };
    const QString zero = u"0000-00-00 00:00:00"_s;
    switch (r.size()) {
    case 2: return r == u"00" ? zero : r + u"-01-01 00:00:00"_s;
    case 4: return r == u"0000" ? zero : at(0, 2) + u'-' + at(2, 2) + u"-01 00:00:00"_s;
    case 6: return r == u"000000" ? zero : at(0, 2) + u'-' + at(2, 2) + u'-' + at(4, 2) + u" 00:00:00"_s;
    case 10: return at(0, 2) + u'-' + at(2, 2) + u'-' + at(4, 2) + u' ' + at(6, 2) + u':' + at(8, 2);
    case 12: return at(0, 2) + u'-' + at(2, 2) + u'-' + at(4, 2) + u' ' + at(6, 2) + u':' + at(8, 2) + u':' + at(10, 2);
    case 14:
        return at(0, 4) + u'-' + at(4, 2) + u'-' + at(6, 2) + u' ' + at(8, 2) + u':' + at(10, 2) + u':' + at(12, 2);
    default: return r;
    }
}

QString TimeStampPicture(qsizetype length)
{
    // An empty picture tells DateText that the text is not one of the compact forms.
    switch (length) {
    case 2: return u"yy"_s;
    case 4: return u"yymm"_s;
    case 6: return u"yymmdd"_s;
    case 10: return u"yymmddhhmm"_s;
    case 12: return u"yymmddhhmmss"_s;
    case 14: return u"yyyymmddhhmmss"_s;
    default: return {};
    }
}

// Microseconds of ".f{1,6}" at pos (nothing there: 0), and how many digits it had.
qint64 Fraction(const QString &text, qsizetype pos, int &digits)
{
    digits = 0;
    if (pos >= text.size())
        return 0;
    if (text[pos] != u'.')
        ConvertFail(u"'%1' is not a valid date and time"_s.arg(text));
    const QStringView f = QStringView(text).mid(pos + 1);
    // The limit given to Digits does not see leading zeros: ".0000001" has the value 1 but seven
    // digits, so the length needs its own test.
    if (f.size() > 6)
        ConvertFail(u"'%1' has more than six fraction digits"_s.arg(text));
    qint64 us = qint64(Digits(f, 999999));
    digits = int(f.size());
    // Scales to microseconds by the digits written: ".25" is 25 with two digits, and four more
    // steps make it 250000.
    for (int i = digits; i < 6; ++i)
        us *= 10;
    return us;
}

// Brings every form to "yyyy-mm-dd hh:mm:ss[.f]", reads the numbers at their fixed positions,
// checks them and writes the result by type. Time stamps of other than the compact lengths, and
// times that do not start with two digits and a colon, leave before that.
QString DateText(TCMySQLFieldType type, const QString &r, const TFormatSettings &connection,
                 const TFormatSettings &locale)
{
    const bool timeStamp = type == mfTimeStamp;
    const QString picture = TimeStampPicture(r.size());
    // The output of other time stamp lengths is the text itself: no reason to fail on it
    // (CURRENT_TIMESTAMP, or a modern server's date and time).
    if (timeStamp && picture.isEmpty())
        return r;

    // A TIME beyond a day, or negative, has no time of day: the server's own form stays.
    if (type == mfTime && !(r.size() >= 5 && r[2] == u':' && r[0].isDigit() && r[1].isDigit())) {
        const QString format = u"%H:%i:%s"_s;
        const TMySQLTime value = StrToMySQLTime(r, format);
        return MySQLTimeToStr(value, format, FractionDigits(value));
    }

    // Each type gets the half it lacks: a date the time 00:00:00, a time the zero date. A time
    // therefore always counts as zeroDate below and carries its value in the microseconds alone.
    QString s = timeStamp ? CompactTimeStamp(r) : r;
    if (type == mfDate)
        s += u" 00:00:00"_s;
    else if (type == mfTime)
        s.prepend(u"0000-00-00 "_s);
    // A dash at index 2 means a year of two digits: 70 to 99 belong to the 1900s, 00 to 69 to the
    // 2000s, so "99-07-01" becomes "1999-07-01".
    if (s.indexOf(u'-') == 2)
        s.prepend(Digits(QStringView(s).left(2), 99) >= 70 ? u"19"_s : u"20"_s);
    // Sixteen characters end at the minutes, as after a ten-digit time stamp or a time such as
    // "10:20".
    if (s.size() == 16)
        s += u":00"_s;

    // A position behind the end of s gives an empty view, on which Digits raises; so a text that
    // is too short fails here and no index runs out of range.
    const auto number = [&](qsizetype pos, qsizetype n) { return int(Digits(QStringView(s).mid(pos, n), 9999)); };
    const bool zeroDate = s.left(10) == u"0000-00-00";
    TMySQLDateParts date;
    if (!zeroDate)
        date = {number(0, 4), number(5, 2), number(8, 2)};
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The numbers alone do not prove the form: "2024/05/01 10:20:30" yields them all, and only the
    // separators give it away. The size comes first because the indexing behind it needs 19
    // characters.
    if (s.size() < 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' || s[13] != u':' || s[16] != u':' ||
        minute > 59 || second > 59 || hour > 23)
        ConvertFail(u"'%1' is not a valid date and time"_s.arg(r));
    int decimals = 0;
    // 10:20:30.5 gives 37230 seconds, so 37230500000 microseconds, with decimals 1. The LL keeps
    // the product in 64 bits.
    const qint64 us = (hour * 3600LL + minute * 60 + second) * 1'000'000 + Fraction(s, 19, decimals);

    if (timeStamp) {
        // The zero stamp goes back as zeros in its original length, without passing through
        // TSQLTimeStamp.
        if (zeroDate && us == 0)
            return QString(r.size(), u'0');
        TSQLTimeStamp stamp;
        stamp.Year = qint16(date.Year);
        stamp.Month = quint16(date.Month);
        stamp.Day = quint16(date.Day);
        stamp.Hour = quint16(hour);
        stamp.Minute = quint16(minute);
        stamp.Second = quint16(second);
        // The picture comes from the length of r, not of s, so the parts filled in above do not
        // lengthen the result.
        return MySQLTimeStampToStr(stamp, picture);
    }

    TMySQLDateTime value;
    value.Zero = zeroDate;
    value.Microseconds = us;
    if (!zeroDate) {
        value.Date = QDate(date.Year, date.Month, date.Day);
        // QDate refuses both "2024-02-30" and "2024-05-00". Only the first is an error; a date
        // with a zero year, month or day is kept in its parts instead.
        if (!value.Date.isValid()) {
            if (date.Year != 0 && date.Month != 0 && date.Day != 0)
                ConvertFail(u"'%1' is not a valid date"_s.arg(r));
            value.ZeroParts = date; // as the server keeps it without NO_ZERO_IN_DATE
        }
    }
    switch (type) {
    case mfDate: return MySQLDateToStr(connection, TMySQLDate{value.Zero, value.Date, value.ZeroParts});
    case mfDateTime: return MySQLDateTimeToStr(connection, value, decimals);
    default: {
        // The time alone: the zero date with an empty date picture always writes the time.
        TFormatSettings timeOnly = locale;
        // Reached for mfTime only. With the date picture empty, mid(1) removes the one character
        // written ahead of the time.
        timeOnly.ShortDateFormat.clear();
        return MySQLDateTimeToStr(timeOnly, TMySQLDateTime{true, {}, us, {}}, decimals).mid(1);
    }
    }
}

QString Unescaped(const QString &r)
{
    QString out;
    out.reserve(r.size());
    for (qsizetype i = 0; i < r.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept.
        if (r[i] != u'\\' || i + 1 == r.size()) {
            out += r[i];
            continue;
        }
        const QChar next = r[++i];
        switch (next.unicode()) {
        // An escaped zero adds nothing to the result.
        case u'0': break;
        case u'b': out += QChar(8); break;
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u'Z': // the server writes Ctrl-Z so in its definitions
            out += QChar(26);
            break;
        case u'\'':
        case u'"':
        case u'\\': out += next; break;
        // An unknown escape keeps its backslash, so \% stays \%.
        default:
            out += u'\\';
            out += next;
            break;
        }
    }
    return out;
}

// -- Intervals ------------------------------------------------------------------------------

// Text split once at the first separator; both sides must be there.
std::pair<QStringView, QStringView> Split(QStringView text, QChar separator)
{
    // Only the separator is checked here; an empty side fails later, in Digits. The views returned
    // point into the caller's text, which must outlive them.
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        ConvertFail(u"'%1' lacks the separator '%2'"_s.arg(text, QString(separator)));
    return {text.left(at), text.mid(at + 1)};
}

void ReadFraction(QStringView text, TCIntervalParts &parts)
{
    // Nine digits is the most that fits MSec whatever the digits are, as 999999999 is below the
    // 32-bit limit. Leading zeros count, so the length is tested and not just the value.
    if (text.size() > 9)
        ConvertFail(u"'%1' has too many fraction digits"_s.arg(text));
    parts.MSec = quint32(Digits(text, 999'999'999));
    // The digit count keeps leading zeros that the number loses: "050" is stored as 50 with 3
    // digits.
    parts.MSecDigits = quint8(text.size());
}

// S or S.F
void ReadSeconds(QStringView text, bool fraction, TCIntervalParts &parts)
{
    // The flag decides the form strictly: with it the point must be there, without it a point
    // fails as a non-digit.
    if (!fraction) {
        parts.Second = Part(text);
        return;
    }
    const auto [second, f] = Split(text, u'.');
    parts.Second = Part(second);
    ReadFraction(f, parts);
}

// M:S[.F]
void ReadMinutes(QStringView text, bool fraction, TCIntervalParts &parts)
{
    const auto [minute, rest] = Split(text, u':');
    parts.Minute = Part(minute);
    ReadSeconds(rest, fraction, parts);
}

// H:M:S[.F]
void ReadHours(QStringView text, bool fraction, TCIntervalParts &parts)
{
    const auto [hour, rest] = Split(text, u':');
    parts.Hour = Part(hour);
    ReadMinutes(rest, fraction, parts);
}

// Pads with zeros to the stored width, turning 50 with 3 digits back into "050". A width of 0
// gives the plain number.
QString Fraction(const TCIntervalParts &p) { return u"%1"_s.arg(p.MSec, int(p.MSecDigits), 10, QChar(u'0')); }

} // namespace

QString ResolveVersionComments(const QString &sql, int serverVersion, bool isMariaDB)
{
    if (!sql.contains(QLatin1String("/*")))
        return sql;
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    // Text is copied in runs, up to each comment that changes.
    qsizetype copied = 0;
    // Everything from copied up to a changed comment is still owed to out. When a quote or comment
    // never closes, rest() pays all of it, which leaves the tail as it was.
    const auto flush = [&](qsizetype to) {
        out += QStringView(sql).mid(copied, to - copied);
        copied = to;
    };
    const auto rest = [&] {
        flush(n);
        return out;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (IsQuote(c)) {
            const qsizetype end = QuoteEnd(sql, i);
            if (end < 0)
                return rest();
            i = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = i + 2;
            bool mariaDBOnly = false, runs = false;
            if (QStringView(sql).mid(j, 2) == u"M!") {
                mariaDBOnly = true;
                j += 2;
            } else if (j < n && sql[j] == u'!') {
                runs = true;
                ++j;
            }
            qsizetype digits = 0;
            // At most six digits are taken. isDigit() also accepts digits of other scripts, hence
            // the test for ASCII.
            while (digits < 6 && j + digits < n && sql[j + digits].isDigit() && sql[j + digits].unicode() < 128)
                ++digits;
            if (digits < 5) {
                // Not a version comment: a plain one stays whole, and so does the text that
                // the server runs on any version.
                const qsizetype close = CommentEnd(sql, j, runs || mariaDBOnly);
                if (close < 0)
                    return rest();
                i = close + 2;
                continue;
            }
            const int version = QStringView(sql).mid(j, digits).toInt();
            const qsizetype close = CommentEnd(sql, j + digits, true);
            if (close < 0)
                return rest();
            // MariaDB skips the five-digit numbers of MySQL 5.7 and later: their syntax is not its own.
            const bool mySQLOnly = !mariaDBOnly && version >= 50700 && version <= 99999;
            flush(i);
            if (serverVersion >= version && (isMariaDB ? !mySQLOnly : !mariaDBOnly)) {
                qsizetype from = j + digits, to = close;
                while (from < to && IsBlank(sql[from]))
                    ++from;
                while (to > from && IsBlank(sql[to - 1]))
                    --to;
                out += QStringView(sql).mid(from, to - from);
            }
            // Moving copied along with i keeps the comment's own text, markers included, out of
            // the next run.
            i = copied = close + 2;
        } else {
            // Steps over the current character first, so a lone "/" such as a division cannot
            // stall the loop, then runs to the next character that might start something.
            ++i;
            while (i < n && !IsQuote(sql[i]) && sql[i] != u'/')
                ++i;
        }
    }
    return rest();
}

QString UnescapeValue(TCMySQLFieldType type, const QString &value, const TFormatSettings &connection,
                      const TFormatSettings &locale)
{
    QString r = value;
    // The size test keeps a single quote character from counting as both ends of a pair.
    if (r.size() > 1 && r.front() == u'\'' && r.back() == u'\'')
        r = r.mid(1, r.size() - 2);
    switch (type) {
    // Only the point is exchanged, "1.5" becoming "1,5" under a comma locale; the text is not
    // checked to be a number.
    case mfFloat:
    case mfDouble:
    case mfDecimal: r.replace(u'.', locale.DecimalSeparator); return r;
    case mfDate:
    case mfDateTime:
    case mfTimeStamp:
    case mfTime: return DateText(type, r, connection, locale);
    default:
        // Texts arrive decoded with their own character set: no code page pass.
        return Unescaped(r);
    }
}

void DecodeInterval(const QString &value, TCIntervalType type, TCIntervalParts &parts)
{
    // Cleared first, so parts the unit does not name are 0 whatever the caller passed in. After an
    // exception parts may be half filled.
    parts = {};
    QStringView text(value);
    if (text.size() > 1 && text.front() == u'\'' && text.back() == u'\'')
        text = text.mid(1, text.size() - 2);
    switch (type) {
    case itUnknown: break;
    case itYear: parts.Year = Part(text); break;
    case itQuarter: parts.Quarter = Part(text); break;
    case itMonth: parts.Month = Part(text); break;
    case itDay: parts.Day = Part(text); break;
    case itHour: parts.Hour = Part(text); break;
    case itMinute: parts.Minute = Part(text); break;
    case itWeek: parts.Week = Part(text); break;
    case itSecond: parts.Second = Part(text); break;
    // A whole number of microseconds, not a fraction: MSecDigits stays 0.
    case itMicrosecond: parts.MSec = quint32(Digits(text, std::numeric_limits<quint32>::max())); break;
    case itYearMonth: {
        const auto [year, month] = Split(text, u'-');
        parts.Year = Part(year);
        parts.Month = Part(month);
        break;
    }
    case itDayHour: {
        const auto [day, hour] = Split(text, u' ');
        parts.Day = Part(day);
        parts.Hour = Part(hour);
        break;
    }
    case itDayMinute: {
        const auto [day, time] = Split(text, u' ');
        parts.Day = Part(day);
        const auto [hour, minute] = Split(time, u':');
        parts.Hour = Part(hour);
        parts.Minute = Part(minute);
        break;
    }
    case itDaySecond:
    // Both units share one reader; the flag alone tells whether a fraction must follow the
    // seconds. "1 2:3:4.050" gives day 1, hour 2, minute 3, second 4 and MSec 50 with 3 digits.
    case itDayMicrosecond: {
        const auto [day, time] = Split(text, u' ');
        parts.Day = Part(day);
        ReadHours(time, type == itDayMicrosecond, parts);
        break;
    }
    case itHourMinute: {
        const auto [hour, minute] = Split(text, u':');
        parts.Hour = Part(hour);
        parts.Minute = Part(minute);
        break;
    }
    case itHourSecond:
    case itHourMicrosecond: ReadHours(text, type == itHourMicrosecond, parts); break;
    case itMinuteSecond:
    case itMinuteMicrosecond: ReadMinutes(text, type == itMinuteMicrosecond, parts); break;
    case itSecondMicrosecond: ReadSeconds(text, true, parts); break;
    default: ConvertFail(u"Unknown interval unit %1"_s.arg(int(type)));
    }
}

bool EncodeInterval(const TCIntervalParts &p, QString &value, TCIntervalType &type)
{
    const auto n = [](quint32 v) { return QString::number(v); };
    // Which parts are set, as bits in the order Year Month Day Quarter Week Hour Minute Second MSec.
    constexpr unsigned Y = 1, Mo = 2, D = 4, Q = 8, W = 16, H = 32, Mi = 64, S = 128, F = 256;
    // A part of 0 counts as not set, so a quantity of zero sets no bit and finds no unit.
    const unsigned set = (p.Year ? Y : 0u) | (p.Month ? Mo : 0u) | (p.Day ? D : 0u) | (p.Quarter ? Q : 0u) |
                         (p.Week ? W : 0u) | (p.Hour ? H : 0u) | (p.Minute ? Mi : 0u) | (p.Second ? S : 0u) |
                         (p.MSec ? F : 0u);
    // The unit holds when the required parts are set and no part outside the allowed ones is.
    const auto fits = [set](unsigned required, unsigned allowed) {
        return (set & required) == required && (set & ~(required | allowed)) == 0;
    };
    // A compound unit is fixed by its largest and smallest part, which are required, while parts
    // between them may be 0 and are only allowed. No set of bits fits two rows, so the order of
    // the rows does not matter. A new row has to keep that true.
    const struct {
        TCIntervalType Type;
        unsigned Required, Allowed;
    } units[] = {
        {itYear, Y, 0},
        {itQuarter, Q, 0},
        {itMonth, Mo, 0},
        {itDay, D, 0},
        {itHour, H, 0},
        {itMinute, Mi, 0},
        {itWeek, W, 0},
        {itSecond, S, 0},
        {itMicrosecond, F, 0},
        {itYearMonth, Y | Mo, 0},
        {itDayHour, D | H, 0},
        {itDayMinute, D | Mi, H},
        {itDaySecond, D | S, H | Mi},
        {itHourMinute, H | Mi, 0},
        {itHourSecond, H | S, Mi},
        {itMinuteSecond, Mi | S, 0},
        // Quarter and week have no place in a day's text: required to be 0 here as well.
        {itDayMicrosecond, D | F, H | Mi | S},
        {itHourMicrosecond, H | F, Mi | S},
        {itMinuteMicrosecond, Mi | F, S},
        {itSecondMicrosecond, S | F, 0},
    };
    for (const auto &unit : units) {
        // Day 1 and second 5 set 4 + 128 = 132. itDayHour lacks its hour bit; itDaySecond requires
        // exactly 132 and matches, giving "1 0:0:5".
        if (!fits(unit.Required, unit.Allowed))
            continue;
        type = unit.Type;
        // Hours, minutes and seconds are written even when 0, because DecodeInterval expects each
        // separator of the unit.
        const QString hms = n(p.Hour) + u':' + n(p.Minute) + u':' + n(p.Second);
        switch (type) {
        case itYear: value = n(p.Year); break;
        case itQuarter: value = n(p.Quarter); break;
        case itMonth: value = n(p.Month); break;
        case itDay: value = n(p.Day); break;
        case itHour: value = n(p.Hour); break;
        case itMinute: value = n(p.Minute); break;
        case itWeek: value = n(p.Week); break;
        case itSecond: value = n(p.Second); break;
        case itMicrosecond: value = n(p.MSec); break;
        case itYearMonth: value = n(p.Year) + u'-' + n(p.Month); break;
        case itDayHour: value = n(p.Day) + u' ' + n(p.Hour); break;
        case itDayMinute: value = n(p.Day) + u' ' + n(p.Hour) + u':' + n(p.Minute); break;
        case itDaySecond: value = n(p.Day) + u' ' + hms; break;
        case itHourMinute: value = n(p.Hour) + u':' + n(p.Minute); break;
        case itHourSecond: value = hms; break;
        case itMinuteSecond: value = n(p.Minute) + u':' + n(p.Second); break;
        case itDayMicrosecond: value = n(p.Day) + u' ' + hms + u'.' + Fraction(p); break;
        case itHourMicrosecond: value = hms + u'.' + Fraction(p); break;
        case itMinuteMicrosecond: value = n(p.Minute) + u':' + n(p.Second) + u'.' + Fraction(p); break;
        default: value = n(p.Second) + u'.' + Fraction(p); break;
        }
        return true;
    }
    value.clear();
    type = itUnknown;
    return false;
}

} // namespace vx
