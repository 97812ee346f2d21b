/*
 * Wraps the ODBC handles of one connection and lists the data sources. Open() turns Params into a
 * connection string, connects, and stores the two handles only on success; Close() releases them
 * and also serves Open() and the destructor. Failures are thrown as EDatabaseError, with the text
 * that Diagnostics() reads from the handle concerned.
 */
#include "app/dialogs/ODBCConnection.h"

#include "access/Errors.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace vx {

namespace {

// Diagnostic records count from 1 and are read until a call fails, which also marks the end. The
// handle must not be freed yet. The result is empty if there are no records.
QString Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList lines;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, text, SQLSMALLINT(sizeof(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        lines.append(QString::fromUtf8(reinterpret_cast<const char *>(text)));
    }
    return lines.join(u'\n');
}

// The caller owns the handle and has to free it.
SQLHENV NewEnvironment()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EDatabaseError(QStringLiteral("The ODBC driver manager cannot be initialised."));
    // ODBC wants the version declared before the environment is used for connections or for
    // listing sources.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return env;
}

} // namespace

TODBCConnection::TODBCConnection() = default;

TODBCConnection::~TODBCConnection()
{
    Close();
}

QStringList TODBCConnection::DataSources()
{
    SQLHENV env = NewEnvironment();
    QStringList names;
    // Two passes, user sources first, so a name found in both keeps the user's spelling: "Sales"
    // and then "SALES" leaves "Sales". SQL_FETCH_NEXT stays within the kind that the pass began
    // with.
    for (SQLUSMALLINT first : {SQLUSMALLINT(SQL_FETCH_FIRST_USER), SQLUSMALLINT(SQL_FETCH_FIRST_SYSTEM)}) {
        SQLUSMALLINT direction = first;
        for (;;) {
            SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
            SQLCHAR description[512] = {};
            SQLSMALLINT nameLength = 0, descriptionLength = 0;
            const SQLRETURN rc = SQLDataSources(env, direction, name, SQLSMALLINT(sizeof(name)), &nameLength,
                                               description, SQLSMALLINT(sizeof(description)), &descriptionLength);
            if (!SQL_SUCCEEDED(rc))
                break;
            const QString dsn = QString::fromUtf8(reinterpret_cast<const char *>(name));
            // A source in both files is one source (the user's wins when connecting).
            if (!dsn.isEmpty() && !names.contains(dsn, Qt::CaseInsensitive))
                names.append(dsn);
            direction = SQL_FETCH_NEXT;
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// For example, a}b;c becomes {a}}b;c}.
QString TODBCConnection::QuoteValue(const QString &value)
{
    QString quoted = value;
    quoted.replace(u'}', QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

QString TODBCConnection::ConnectionString(const QStringList &params)
{
    QStringList parts;
    for (const QString &line : params) {
        // Only the first "=" separates, so "PWD=a=b" gives PWD={a=b}. Lines without "=" or with
        // nothing before it are skipped; an empty value becomes {}.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        parts.append(line.left(equals) + u'=' + QuoteValue(line.mid(equals + 1)));
    }
    return parts.join(u';');
}

void TODBCConnection::Open()
{
    // Releases an earlier connection first, so a failed Open() leaves the object disconnected, not
    // on its old source.
    Close();
    SQLHENV env = NewEnvironment();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        const QString message = Diagnostics(SQL_HANDLE_ENV, env);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw EDatabaseError(message);
    }
    QByteArray text = ConnectionString(Params).toUtf8();
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    // With SQL_DRIVER_NOPROMPT the driver does not ask for missing attributes; the call fails
    // instead.
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()), SQLSMALLINT(text.size()),
                                          out, SQLSMALLINT(sizeof(out)), &outLength, SQL_DRIVER_NOPROMPT);
    // The completed string may carry the password: it is not kept.
    text.fill('\0');
    std::fill(std::begin(out), std::end(out), SQLCHAR(0));
    if (!SQL_SUCCEEDED(rc)) {
        // Has to be read before the handle is freed, as the records go with it.
        QString message = Diagnostics(SQL_HANDLE_DBC, dbc);
        if (message.isEmpty())
            message = QStringLiteral("The ODBC data source cannot be opened.");
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw EDatabaseError(message);
    }
    env_ = env;
    dbc_ = dbc;
}

// Releases in reverse order of creation: disconnect, connection handle, environment. Resetting the
// members makes a second call do nothing and Connected() return false.
void TODBCConnection::Close()
{
    if (dbc_) {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = nullptr;
    }
    if (env_) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = nullptr;
    }
}

} // namespace vx
