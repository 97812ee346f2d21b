#pragma once

// Server texts of definitions turned into model values and back: version comments, quoted
// column defaults and the quantities of event intervals. Pure functions; the model connection
// wraps them with its own version and formats.

#include "access/FormatSettings.h"
#include "model/IntervalType.h"
#include "model/MySQLFieldType.h"

#include <QString>

namespace vx {

// Resolves the version comments /*!NNNNN ...*/, /*NNNNN ...*/ and, on MariaDB, /*M!NNNNN ...*/
// (five or six digits) for a server of serverVersion (major * 10000 + minor * 100 + patch):
// the text of a comment the server would run stays, without its markers; any other version
// comment goes whole (MariaDB, like the server itself, runs no /*! comment numbered 50700 to
// 99999). Quoted texts and plain comments are left as they are, and so is
// everything from an unterminated comment or quote on.
QString ResolveVersionComments(const QString &sql, int serverVersion, bool isMariaDB);

// A value as a definition quotes it (one pair of enclosing single quotes is removed) turned
// into the text the model keeps, by column type: decimals get the locale's separator; dates
// and times are written in the connection's formats (time of day in the locale's long time
// format), the compact time stamps of old servers keep their digit form; other types lose
// their backslash escapes. Raises EConvertError on a date or time that is no number.
QString UnescapeValue(TCMySQLFieldType type, const QString &value, const TFormatSettings &connection,
                      const TFormatSettings &locale);

// The numeric parts of an event interval. MSec is the fraction of a second as written after the
// point; MSecDigits is how many digits it was written with (0: as a plain number).
struct TCIntervalParts {
    // As wide as the server takes (EVERY 1000000000 SECOND).
    quint32 Year = 0, Month = 0, Day = 0, Quarter = 0, Week = 0, Hour = 0, Minute = 0, Second = 0;
    quint32 MSec = 0;
    quint8 MSecDigits = 0;

    friend bool operator==(const TCIntervalParts &, const TCIntervalParts &) = default;
};

// Reads the quantity text of an interval of the unit (quoted as information_schema gives it, or
// bare) into parts; every part not in the text is 0. Hours may exceed a day and so on: the
// text is read by its numbers, never as a time of day. Raises EConvertError on text that is
// not the unit's form.
void DecodeInterval(const QString &value, TCIntervalType type, TCIntervalParts &parts);

// The unit that expresses exactly the non-zero parts and the bare quantity text for it (the
// statement builder quotes it); false, an empty text and itUnknown when no unit does.
bool EncodeInterval(const TCIntervalParts &parts, QString &value, TCIntervalType &type);

} // namespace vx
