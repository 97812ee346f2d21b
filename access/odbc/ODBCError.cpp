/*
 * Builds the exception's message from the diagnostic records before the base class is constructed,
 * and keeps the records for State().
 */
#include "access/odbc/ODBCError.h"

#include <QStringList>

namespace vx {

EODBCError::EODBCError(const QList<TODBCDiagnostic> &records, const QString &fallback)
    : EDatabaseError([&] {
          QStringList lines;
          for (const TODBCDiagnostic &record : records)
              lines.append(record.Message);
          return lines.isEmpty() ? fallback : lines.join(u'\n');
      }()),
      Records(records)
{}

} // namespace vx
