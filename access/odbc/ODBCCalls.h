#pragma once

// What the ODBC wrapper classes share: UTF-16 texts for the wide entry points, and turning a
// return code into diagnostics or an exception.

#include "access/odbc/ODBCError.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace vx::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use 2-byte wide characters");

// A null-terminated copy of the text for a wide argument; SQL_NTS goes beside it.
std::vector<SQLWCHAR> Wide(const QString &text);
QString FromWide(const SQLWCHAR *text, qsizetype length);

QList<TODBCDiagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);
// Throws EODBCError with the handle's diagnostics unless rc is SQL_SUCCESS(_WITH_INFO).
void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback);

} // namespace vx::odbc
