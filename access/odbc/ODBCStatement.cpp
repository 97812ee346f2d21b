/*
 * Runs SQL text on one ODBC statement handle and turns each result row into QVariants. Execute
 * ends the previous result, sends the text and calls Opened, which caches the column descriptions.
 * Fetch then steps the cursor and fills values_ through ReadValue, which picks the C type from the
 * cached SQL type; ReadText and ReadBytes gather long values piece by piece. The accessors answer
 * from values_ alone, so they need no further driver call. A catalog call made through Handle()
 * must be followed by Opened(), because Fetch reports no rows while columns_ is empty.
 */
#include "access/odbc/ODBCStatement.h"

#include "access/odbc/ODBCCalls.h"
#include "access/odbc/ODBCSource.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace vx {

using namespace odbc;

namespace {

// Plain number formatting, so a date that QDate rejects still prints: 0, 0, 0 gives "0000-00-00".
QString DateText(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QString TimeText(int hour, int minute, int second, quint32 nanoseconds)
{
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg(minute, 2, 10, QLatin1Char('0'))
                       .arg(second, 2, 10, QLatin1Char('0'));
    if (nanoseconds) {
        // Padded to nine digits first so leading zeros survive, then trailing zeros go: 120000000
        // gives ".12" and 1500 gives ".0000015".
        QString fraction = QStringLiteral("%1").arg(nanoseconds, 9, 10, QLatin1Char('0'));
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        text += u'.' + fraction;
    }
    return text;
}

} // namespace

TODBCStatement::TODBCStatement(TODBCSource &source)
{
    if (!source.Connected())
        throw EDatabaseError(QStringLiteral("The ODBC data source is not open."));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // No statement handle exists yet, so the diagnostics come from the connection handle. stmt_ is
    // set only after the check.
    Check(SQLAllocHandle(SQL_HANDLE_STMT, source.Handle(), &stmt), SQL_HANDLE_DBC, source.Handle(),
          QStringLiteral("The ODBC driver has no room for another statement."));
    stmt_ = stmt;
}

TODBCStatement::~TODBCStatement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

void TODBCStatement::Execute(const QString &sql)
{
    // With a cursor still open the driver would refuse a new text as an invalid cursor state.
    Close();
    std::vector<SQLWCHAR> text = Wide(sql);
    const SQLRETURN rc = SQLExecDirectW(stmt_, text.data(), SQL_NTS);
    // A statement that touched no row answers "no data".
    if (rc != SQL_NO_DATA)
        Check(rc, SQL_HANDLE_STMT, stmt_, QStringLiteral("The ODBC driver refused the statement."));
    Opened();
}

void TODBCStatement::Opened()
{
    columns_.clear();
    values_.clear();
    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(stmt_, &count), SQL_HANDLE_STMT, stmt_,
          QStringLiteral("The ODBC driver does not describe its result."));
    // ODBC numbers result columns from 1 (0 is the bookmark column), while columns_ and the
    // accessors count from 0.
    for (SQLUSMALLINT number = 1; number <= count; ++number) {
        Column column;
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        Check(SQLDescribeColW(stmt_, number, name, SQLSMALLINT(std::size(name)), &nameLength, &type, &size, &decimals,
                              &nullable),
              SQL_HANDLE_STMT, stmt_, QStringLiteral("The ODBC driver does not describe its result."));
        // nameLength is the full length even when the name was cut to the buffer: a name of 300
        // characters is read as its first 255.
        column.Name = FromWide(name, std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        column.Type = type;
        column.Decimals = decimals;
        // Catalog results of some drivers know neither attribute.
        SQLLEN flag = 0;
        // A failed call keeps the defaults: Unsigned false, and AutoUnique empty, which callers
        // can tell from a definite no.
        if (SQL_SUCCEEDED(SQLColAttributeW(stmt_, number, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &flag)))
            column.Unsigned = flag == SQL_TRUE;
        flag = 0;
        if (SQL_SUCCEEDED(SQLColAttributeW(stmt_, number, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &flag)))
            column.AutoUnique = flag == SQL_TRUE;
        columns_.push_back(column);
    }
}

void TODBCStatement::Close()
{
    // SQL_CLOSE drops the cursor and its pending rows but keeps the handle for the next text; with
    // no cursor open it does nothing.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    columns_.clear();
    values_.clear();
}

bool TODBCStatement::Fetch()
{
    // Cleared before anything can fail: after the end of the data or an error, Value() throws
    // std::out_of_range instead of showing the previous row.
    values_.clear();
    if (columns_.empty())
        return false;
    const SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA)
        return false;
    Check(rc, SQL_HANDLE_STMT, stmt_, QStringLiteral("The ODBC driver cannot read the next row."));
    values_.reserve(columns_.size());
    // Ascending order matters, since many drivers let SQLGetData read only columns to the right of
    // the last one read.
    for (int column = 0; column < ColumnCount(); ++column)
        values_.push_back(ReadValue(column));
    return true;
}

std::optional<qint64> TODBCStatement::Integer(int column) const
{
    const QVariant &value = Value(column);
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    // Going through text lets one path serve integers, exact numerics and strings: " 42 " gives
    // 42, "4.0" gives nothing, and so does an unsigned value above 9223372036854775807.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QVariant TODBCStatement::ReadValue(int column)
{
    const SQLUSMALLINT number = SQLUSMALLINT(column + 1);
    const Column &description = columns_.at(size_t(column));
    SQLLEN indicator = 0;
    // Answers whether the column holds a value; NULL shows only in the indicator. A driver error
    // throws.
    const auto get = [&](SQLSMALLINT cType, void *target, SQLLEN size) {
        Check(SQLGetData(stmt_, number, cType, target, size, &indicator), SQL_HANDLE_STMT, stmt_,
              QStringLiteral("The ODBC driver cannot read column %1.").arg(description.Name));
        return indicator != SQL_NULL_DATA;
    };
    // A date the C structure cannot hold (a zero date, say) comes as the driver's text.
    QVariant text;
    const auto getDate = [&](SQLSMALLINT cType, void *target, SQLLEN size) {
        const SQLRETURN rc = SQLGetData(stmt_, number, cType, target, size, &indicator);
        if (SQL_SUCCEEDED(rc))
            return indicator != SQL_NULL_DATA;
        // Taken before another call on the handle replaces them. SQLSTATE class 22 means a data
        // error, so only then is the column read again as text; other errors throw.
        const QList<TODBCDiagnostic> records = Diagnostics(SQL_HANDLE_STMT, stmt_);
        if (records.isEmpty() || !records.first().State.startsWith(QLatin1String("22")))
            throw EODBCError(records, QStringLiteral("The ODBC driver cannot read column %1.").arg(description.Name));
        // A plain NULL also ends in false but leaves text null, so "return text" at the callers
        // fits both cases.
        text = ReadText(column);
        return false;
    };
    switch (description.Type) {
    case SQL_BIT: {
        SQLCHAR bit = 0;
        return get(SQL_C_BIT, &bit, sizeof(bit)) ? QVariant(qlonglong(bit)) : QVariant();
    }
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        // Only an unsigned BIGINT can pass the signed 64-bit range; 4294967295 from an unsigned
        // INTEGER still fits SQLBIGINT.
        if (description.Type == SQL_BIGINT && description.Unsigned) {
            SQLUBIGINT value = 0;
            return get(SQL_C_UBIGINT, &value, sizeof(value)) ? QVariant(qulonglong(value)) : QVariant();
        } else {
            SQLBIGINT value = 0;
            return get(SQL_C_SBIGINT, &value, sizeof(value)) ? QVariant(qlonglong(value)) : QVariant();
        }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        SQLDOUBLE value = 0;
        return get(SQL_C_DOUBLE, &value, sizeof(value)) ? QVariant(double(value)) : QVariant();
    }
    // SQL_DATE, and SQL_TIME and SQL_TIMESTAMP below, are the ODBC 2 codes of the same types.
    case SQL_TYPE_DATE:
    case SQL_DATE: {
        SQL_DATE_STRUCT value = {};
        if (!getDate(SQL_C_TYPE_DATE, &value, sizeof(value)))
            return text;
        const QDate date(value.year, value.month, value.day);
        return date.isValid() ? QVariant(date) : QVariant(DateText(value.year, value.month, value.day));
    }
    case SQL_TYPE_TIME:
    case SQL_TIME: {
        // As text: the C structure has no sign, no fraction and no hour past 23, which a server's
        // TIME has.
        const QVariant time = ReadText(column);
        // Two hour digits, and after three fraction digits only zeros: "12:34:56.5000000" becomes
        // a QTime, while "-01:00:00", "838:59:59" and "12:34:56.123456" stay text. A NULL does not
        // match either and is returned as it is.
        static const QRegularExpression clock(QStringLiteral("\\A(\\d\\d):(\\d\\d):(\\d\\d)(?:\\.(\\d{1,3})0*)?\\z"));
        const QRegularExpressionMatch match = clock.match(time.toString());
        if (!match.hasMatch())
            return time;
        // The fraction is filled up on the right to milliseconds: "5" is 500, "05" is 50, and none
        // is 0.
        const QTime value(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                          match.captured(4).leftJustified(3, u'0').toInt());
        return value.isValid() ? QVariant(value) : time;
    }
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT value = {};
        if (!getDate(SQL_C_TYPE_TIMESTAMP, &value, sizeof(value)))
            return text;
        // The wall-clock fields as they are: in UTC no daylight-saving gap can move them.
        const QDate date(value.year, value.month, value.day);
        // The fraction counts nanoseconds and QTime holds milliseconds: 123000000 fits exactly,
        // 123456000 leaves a remainder and goes out as text ending in ".123456".
        const QTime time(value.hour, value.minute, value.second, int(value.fraction / 1000000));
        if (date.isValid() && time.isValid() && value.fraction % 1000000 == 0)
            return QDateTime(date, time, Qt::UTC);
        return DateText(value.year, value.month, value.day) + u' ' +
               TimeText(value.hour, value.minute, value.second, value.fraction);
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return ReadBytes(column);
    // Exact numerics come here too, so a DECIMAL keeps its digits instead of being rounded to a
    // double.
    default: return ReadText(column);
    }
}

QVariant TODBCStatement::ReadText(int column)
{
    const SQLUSMALLINT number = SQLUSMALLINT(column + 1);
    std::vector<SQLWCHAR> buffer(4096, 0);
    const SQLLEN bufferBytes = SQLLEN(buffer.size() * sizeof(SQLWCHAR));
    QString text = QStringLiteral(""); // an empty value is no NULL
    for (;;) {
        SQLLEN indicator = 0;
        // Each further call on the same column continues where the last piece ended; "no data"
        // means that everything has been delivered.
        const SQLRETURN rc = SQLGetData(stmt_, number, SQL_C_WCHAR, buffer.data(), bufferBytes, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, SQL_HANDLE_STMT, stmt_,
              QStringLiteral("The ODBC driver cannot read column %1.").arg(columns_.at(size_t(column)).Name));
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // Truncated: the buffer is full but for the terminating zero, and more follows.
        if (indicator == SQL_NO_TOTAL || indicator >= bufferBytes) {
            // With 2-byte units the buffer has 8192 bytes: 4095 characters (8190 bytes) fit beside
            // the zero, 4096 (8192 bytes) do not, hence >= in the test.
            text += FromWide(buffer.data(), qsizetype(buffer.size()) - 1);
            continue;
        }
        // The indicator counts bytes, and for the last piece only those that were left.
        text += FromWide(buffer.data(), qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR))));
        break;
    }
    return text;
}

QVariant TODBCStatement::ReadBytes(int column)
{
    const SQLUSMALLINT number = SQLUSMALLINT(column + 1);
    QByteArray chunk(65536, Qt::Uninitialized);
    QByteArray bytes(""); // an empty value is no NULL
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt_, number, SQL_C_BINARY, chunk.data(), chunk.size(), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, SQL_HANDLE_STMT, stmt_,
              QStringLiteral("The ODBC driver cannot read column %1.").arg(columns_.at(size_t(column)).Name));
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // Binary data has no terminating zero, hence > where ReadText needs >=: 65536 bytes are
        // complete in one call, 65537 take a second one for the last byte.
        if (indicator == SQL_NO_TOTAL || indicator > chunk.size()) {
            bytes += chunk;
            continue;
        }
        bytes += chunk.left(indicator);
        break;
    }
    return bytes;
}

} // namespace vx
