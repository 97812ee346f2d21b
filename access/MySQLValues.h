#pragma once

// Server date, time and time-stamp texts as typed values and back, the zero date, and the
// translation between the server's %-format letters and picture letters.
//
// Pictures use the old letters: y, m (month, or minutes directly after an hour), d, h, n
// (minutes), s; "/" and ":" stand for the settings' separators. They are no Qt formats.
// Every conversion error is an EConvertError.

#include "access/Errors.h"
#include "access/FormatSettings.h"

#include <QDate>
#include <QTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace vx {

// A date that the server stores and returns although it is no calendar date: the year 0, or a
// zero month or day (2001-00-00, 0000-00-01), which servers accept without NO_ZERO_IN_DATE.
// Kept as written so that it shows and goes back unchanged.
struct TMySQLDateParts {
    int Year = 0, Month = 0, Day = 0;
};
// Zero: the server's zero date 0000-00-00, which is no calendar date. ZeroParts: a date with
// some zero parts; Date is then not valid.
struct TMySQLDate {
    bool Zero = false;
    QDate Date;
    std::optional<TMySQLDateParts> ZeroParts;
};
// Microseconds: time of day, 0 up to one day exclusive.
struct TMySQLDateTime {
    bool Zero = false;
    QDate Date;
    qint64 Microseconds = 0;
    std::optional<TMySQLDateParts> ZeroParts;
};
// Signed microseconds within -838:59:59.999999 .. 838:59:59.999999.
using TMySQLTime = qint64;
// The digit-run TIMESTAMP(n) values of old servers.
struct TSQLTimeStamp {
    qint16 Year = 0;
    quint16 Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    quint32 Fractions = 0;
};
// The day count that stands for the zero date (it is also 0001-01-01's).
constexpr double ZeroDateValue = -693593;
constexpr TMySQLTime MaxMySQLTime = 838LL * 3600'000'000 + 59LL * 60'000'000 + 59'999'999;

// The short date format with its letters as "0" and "/" as the date separator: 0000-00-00.
QString ZeroDateStr(const TFormatSettings &settings);

// Dates by the short date format, followed for date-times by blanks and h:m[:s[.f]] with up
// to six fraction digits. A date with zero parts reads as ZeroParts when the rest of it could
// be a date (month up to 12, day up to the month's last).
TMySQLDate StrToMySQLDate(QStringView text, const TFormatSettings &settings);
TMySQLDateTime StrToMySQLDateTime(QStringView text, const TFormatSettings &settings);
QString MySQLDateToStr(const TFormatSettings &settings, const TMySQLDate &value);
// Writes exactly Decimals (0-6) fraction digits; the time is left out only at midnight with
// no fraction and no decimals. The zero date always carries its time.
QString MySQLDateTimeToStr(const TFormatSettings &settings, const TMySQLDateTime &value, int decimals = 0);
// The fraction digits (0-6) that a number of microseconds needs to be written without loss.
int FractionDigits(qint64 microseconds);

// TIME texts: [sign]H+:MM:SS[.f{1,6}], the separators and order taken from the server-notation
// Format (%H:%m:%s, where %m means minutes, or %H:%i:%s).
TMySQLTime StrToMySQLTime(QStringView text, const QString &format);
QString MySQLTimeToStr(TMySQLTime value, const QString &format, int decimals = 0);

// A time of day by a picture (hours, minutes, seconds and the time separator).
QString TimePictureToStr(const QString &picture, const TFormatSettings &settings, const QTime &time);

QString DateFormatToMySQLFormat(const QString &picture);
QString MySQLFormatToDateFormat(const QString &format);

// Reads a digit run by a server-notation format (%Y %y %m %d %H %i %s); a trailing lone "%"
// is not read, and text beyond the format is ignored.
TSQLTimeStamp StrToMySQLTimeStamp(QStringView text, const QString &format);
// Writes a time stamp by a picture (case-insensitive); other characters stay as they are.
QString MySQLTimeStampToStr(const TSQLTimeStamp &stamp, const QString &picture);

// Day counts from 1899-12-30 with the time of day as the fraction (negative values count back,
// their fraction still adds time), for the places that need a number; the zero date maps to
// ZeroDateValue minus its time fraction, and every count at or below it reads as the zero date.
// Exact to the microsecond for dates of recent centuries only. A date with zero parts has no
// number: EConvertError.
double MySQLDateTimeToDouble(const TMySQLDateTime &value);
TMySQLDateTime DoubleToMySQLDateTime(double value);

} // namespace vx
