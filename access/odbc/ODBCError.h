#pragma once

// A failed call into the ODBC driver manager or a driver, with every diagnostic record it left.

#include "access/Errors.h"

#include <QList>
#include <QString>

namespace vx {

struct TODBCDiagnostic {
    QString State; // the five-character SQLSTATE
    qint32 NativeError = 0;
    QString Message;
};

class EODBCError : public EDatabaseError {
public:
    // The message is the records' texts, one a line, or the fallback when the driver left none.
    EODBCError(const QList<TODBCDiagnostic> &records, const QString &fallback);
    // The first record's state; empty when there is none.
    QString State() const { return Records.isEmpty() ? QString() : Records.first().State; }
    QList<TODBCDiagnostic> Records;
};

} // namespace vx
