/*
 * Moves text between QString and the 2-byte buffers of ODBC, and turns a failed return code into
 * an exception: Check collects the handle's records through Diagnostics and throws them.
 */
#include "access/odbc/ODBCCalls.h"

namespace vx {

namespace odbc {

std::vector<SQLWCHAR> Wide(const QString &text)
{
    std::vector<SQLWCHAR> buffer(size_t(text.size()) + 1, 0);
    std::copy(text.utf16(), text.utf16() + text.size(), buffer.begin());
    return buffer;
}

QString FromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

QList<TODBCDiagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<TODBCDiagnostic> records;
    if (!handle)
        return records;
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::vector<SQLWCHAR> text(1024, 0);
        SQLRETURN rc =
            SQLGetDiagRecW(handleType, handle, number, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
        // A message that does not fit comes back cut, with its full length reported without the
        // terminator. A length of 1500 makes the buffer 1501, and the same record number is read
        // again.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.assign(size_t(length) + 1, 0);
            rc = SQLGetDiagRecW(handleType, handle, number, state, &native, text.data(), SQLSMALLINT(text.size()),
                                &length);
        }
        // SQL_NO_DATA after the last record ends the loop, and so does a failed read; the records
        // gathered until then are kept.
        if (!SQL_SUCCEEDED(rc))
            break;
        TODBCDiagnostic record;
        record.State = FromWide(state, 5);
        record.NativeError = native;
        record.Message = FromWide(text.data(), std::min<qsizetype>(length, qsizetype(text.size()) - 1));
        records.append(record);
    }
    return records;
}

void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback)
{
    if (!SQL_SUCCEEDED(rc))
        throw EODBCError(Diagnostics(handleType, handle), fallback);
}

} // namespace odbc
} // namespace vx
