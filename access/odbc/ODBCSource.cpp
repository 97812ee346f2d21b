/*
 * Opens a connection to an ODBC data source and reads its catalog. Open stores the two handles,
 * the current catalog and the identifier quote, which the reading methods use until Close clears
 * them, so Open has to succeed first. A catalog method makes a statement, hands the result of its
 * ODBC call to CatalogCall and then fetches the rows. Result columns are counted from 0 here, so
 * position 2 is the third column of the ODBC result set. The static methods list the data sources
 * and build connection strings without a connection.
 */
#include "access/odbc/ODBCSource.h"

#include "access/odbc/ODBCCalls.h"
#include "access/odbc/ODBCStatement.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

#include <locale.h>

namespace vx {

using namespace odbc;

namespace {

// The caller owns the returned handle and must free it after any connection made from it.
SQLHENV NewEnvironment()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EDatabaseError(QStringLiteral("The ODBC driver manager cannot be initialised."));
    // The version has to be declared before sources are listed or a connection handle is
    // allocated. ODBC 3 also fixes the codes seen later, such as the SQLSTATE HYC00 that
    // Unsupported looks for.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return env;
}

void CatalogCall(TODBCStatement &statement, SQLRETURN rc)
{
    // A failure throws here, while the statement still holds its diagnostics; Opened() runs only
    // after a call that succeeded.
    Check(rc, SQL_HANDLE_STMT, statement.Handle(), QStringLiteral("The ODBC driver cannot read its catalog."));
    statement.Opened();
}

QString Column(const TODBCStatement &statement, int column)
{
    // A driver may return fewer columns than the standard lists; a missing one reads as an empty
    // text.
    return column < statement.ColumnCount() ? statement.Text(column) : QString();
}

std::optional<qint64> IntegerColumn(const TODBCStatement &statement, int column)
{
    // A missing column gives no value, so the defaults that callers pass to value_or cover short
    // results too.
    return column < statement.ColumnCount() ? statement.Integer(column) : std::nullopt;
}

// A catalog function the driver does not offer ("optional feature", "driver does not support").
bool Unsupported(const EODBCError &error)
{
    const QString state = error.State();
    return state == QLatin1String("IM001") || state == QLatin1String("HYC00");
}

} // namespace

TODBCSource::TODBCSource() = default;

TODBCSource::~TODBCSource() { Close(); }

QStringList TODBCSource::DataSources()
{
    SQLHENV env = NewEnvironment();
    QStringList names;
    // A fetch started with SQL_FETCH_FIRST_USER stays among the user sources when it goes on with
    // SQL_FETCH_NEXT, so the system sources need a pass of their own.
    for (SQLUSMALLINT first : {SQLUSMALLINT(SQL_FETCH_FIRST_USER), SQLUSMALLINT(SQL_FETCH_FIRST_SYSTEM)}) {
        SQLUSMALLINT direction = first;
        for (;;) {
            SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
            SQLWCHAR description[512] = {};
            SQLSMALLINT nameLength = 0, descriptionLength = 0;
            const SQLRETURN rc = SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                                 description, SQLSMALLINT(std::size(description)), &descriptionLength);
            if (!SQL_SUCCEEDED(rc))
                break;
            // The reported length can exceed the buffer when a name was cut, hence the upper
            // bound.
            const QString dsn = FromWide(name, std::min<qsizetype>(nameLength, SQL_MAX_DSN_LENGTH));
            // A source in both files is one source.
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

QString TODBCSource::QuoteValue(const QString &value)
{
    QString quoted = value;
    // The value a}b;c becomes {a}}b;c}: the doubled brace stands for one, and the last single
    // brace ends the value.
    quoted.replace(u'}', QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

QString TODBCSource::ConnectionString(const QStringList &params)
{
    QStringList parts;
    for (const QString &line : params) {
        // Only the first "=" separates key from value, so PWD=a=b gives PWD={a=b}. A line without
        // "=" or with nothing before it is skipped.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        parts.append(line.left(equals) + u'=' + QuoteValue(line.mid(equals + 1)));
    }
    return parts.join(u';');
}

QString TODBCSource::AccessConnectionString(const QString &driver, const QString &fileName, const QString &user,
                                            const QString &password)
{
    const auto refuse = [](const QString &value, const QString &what) {
        for (const QChar c : value)
            if (c == u';' || c == u'{' || c == u'}')
                throw EDatabaseError(
                    QStringLiteral("The %1 holds \";\", \"{\" or \"}\", which the Access driver cannot take.")
                        .arg(what));
    };
    refuse(driver, QStringLiteral("driver name"));
    refuse(fileName, QStringLiteral("file name"));
    refuse(user, QStringLiteral("user name"));
    refuse(password, QStringLiteral("password"));
    // Only the driver name stands in braces; the other values go in bare, which is why the checks
    // above come first. Driver D, file /a.mdb and user u give DRIVER={D};DBQ=/a.mdb;UID=u. Passing
    // both arguments in one arg() call keeps a "%2" inside the driver name from being replaced.
    QString text = QStringLiteral("DRIVER={%1};DBQ=%2").arg(driver, fileName);
    if (!user.isEmpty())
        text += QStringLiteral(";UID=") + user;
    if (!password.isEmpty())
        text += QStringLiteral(";PWD=") + password;
    return text;
}

void TODBCSource::Open(const QString &connectionString)
{
    // Closing first means that a failed Open leaves the object unconnected instead of on its
    // earlier source.
    Close();
    // A driver without wide entry points gets its texts converted by the driver manager into the
    // character set of the locale at connect time: UTF-8 then, whatever the program's locale.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)); // kept for good
    // uselocale changes the calling thread only. The destructor puts the previous locale back on
    // each way out, exceptions included; if newlocale failed, the locale stays as it was.
    struct UTF8Locale {
        locale_t previous = utf8 ? uselocale(utf8) : locale_t(nullptr);
        ~UTF8Locale()
        {
            if (utf8)
                uselocale(previous);
        }
    } locale;
    SQLHENV env = NewEnvironment();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        // Diagnostics belong to the handle and vanish with it, so they are copied before it is
        // freed.
        const QList<TODBCDiagnostic> records = Diagnostics(SQL_HANDLE_ENV, env);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw EODBCError(records, QStringLiteral("The ODBC driver manager cannot make a connection."));
    }
    std::vector<SQLWCHAR> text = Wide(connectionString);
    // No completed string is asked for: it would hold the password too.
    const SQLRETURN rc =
        SQLDriverConnectW(dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // This copy may hold a password, so it is overwritten before the failure branch can throw.
    std::fill(text.begin(), text.end(), SQLWCHAR(0));
    if (!SQL_SUCCEEDED(rc)) {
        // The handles are still local at this point, so Close would not find them: this branch
        // frees both itself, the connection before its environment.
        const QList<TODBCDiagnostic> records = Diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw EODBCError(records, QStringLiteral("The ODBC data source cannot be opened."));
    }
    // The members are set only once the connection stands, so Connected() is true just for a
    // handle that Close may disconnect.
    env_ = env;
    dbc_ = dbc;

    SQLWCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    quote_.clear();
    // Catalog calls without a catalog list every database of a server source: they name the
    // connection's own.
    SQLWCHAR catalog[512] = {};
    SQLINTEGER catalogBytes = 0;
    catalog_.clear();
    // The attribute's length is in bytes: 8 bytes are 4 characters, and 511 leaves room for the
    // terminator. A source that reports no catalog is no error; catalog_ then stays empty.
    if (SQL_SUCCEEDED(
            SQLGetConnectAttrW(dbc, SQL_ATTR_CURRENT_CATALOG, catalog, SQLINTEGER(sizeof(catalog)), &catalogBytes)) &&
        catalogBytes > 0)
        catalog_ = FromWide(catalog, std::min<qsizetype>(catalogBytes / SQLINTEGER(sizeof(SQLWCHAR)), 511));
    // A driver that cannot quote identifiers reports a single space, which trimmed() turns into
    // the empty text QuoteIdentifier tests for.
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, SQLSMALLINT(sizeof(quote)), &length)))
        quote_ = FromWide(quote, std::min<qsizetype>(length / SQLSMALLINT(sizeof(SQLWCHAR)), 7)).trimmed();
}

void TODBCSource::Close()
{
    // The order matters: a connection must be disconnected before it is freed, and an environment
    // cannot be freed while it has connections. Nulling the handles makes a second Close harmless,
    // as when the destructor follows an explicit one.
    if (dbc_) {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = nullptr;
    }
    if (env_) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = nullptr;
    }
    quote_.clear();
    catalog_.clear();
}

QString TODBCSource::QuoteIdentifier(const QString &name) const
{
    if (quote_.isEmpty()) {
        // The name goes into the SQL text bare, so it must match from end to end; "\z" also
        // rejects a trailing line break, which "$" would let pass. A name such as 2col is refused
        // for its leading digit.
        static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
        if (!plain.match(name).hasMatch())
            throw EDatabaseError(QStringLiteral("The ODBC data source cannot quote the name \"%1\".").arg(name));
        return name;
    }
    QString quoted = name;
    // With the quote character ` the name a`b becomes `a``b`.
    quoted.replace(quote_, quote_ + quote_);
    return quote_ + quoted + quote_;
}

QStringList TODBCSource::Tables()
{
    TODBCStatement statement(*this);
    std::vector<SQLWCHAR> catalog = Wide(catalog_);
    const SQLSMALLINT catalogLength = catalog_.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
    std::vector<SQLWCHAR> types = Wide(QStringLiteral("TABLE,VIEW"));
    CatalogCall(statement, SQLTablesW(statement.Handle(), catalog.data(), catalogLength, nullptr, 0, nullptr, 0,
                                      types.data(), SQL_NTS));
    // SQLite keeps its own bookkeeping in tables it reserves the prefix "sqlite_" for.
    SQLWCHAR dbms[64] = {};
    SQLSMALLINT length = 0;
    // The prefix is filtered for SQLite alone, since another source may have ordinary tables named
    // that way. If the driver does not tell its name, nothing is filtered.
    const bool sqlite =
        SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_DBMS_NAME, dbms, SQLSMALLINT(sizeof(dbms)), &length)) &&
        FromWide(dbms, std::min<qsizetype>(length / SQLSMALLINT(sizeof(SQLWCHAR)), 63)) == QLatin1String("SQLite");
    QStringList names;
    while (statement.Fetch()) {
        const QString name = Column(statement, 2);
        // No schema is given, so tables of the same name in several schemas can turn up; the name
        // is listed once.
        if (name.isEmpty() || names.contains(name) ||
            (sqlite && name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)))
            continue;
        names.append(name);
    }
    // This order is case-sensitive, unlike that of DataSources: "Zeta" comes before "alpha".
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<TODBCColumnInfo> TODBCSource::Columns(const QString &table)
{
    TODBCStatement statement(*this);
    std::vector<SQLWCHAR> catalog = Wide(catalog_);
    const SQLSMALLINT catalogLength = catalog_.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
    std::vector<SQLWCHAR> name = Wide(table);
    CatalogCall(statement, SQLColumnsW(statement.Handle(), catalog.data(), catalogLength, nullptr, 0, name.data(),
                                       SQL_NTS, nullptr, 0));
    // The table argument is a pattern ("_" and "%" match more): only the table's own rows count.
    std::vector<TODBCColumnInfo> exact, folded;
    while (statement.Fetch()) {
        TODBCColumnInfo column;
        column.Name = Column(statement, 3);
        column.DataType = qint16(IntegerColumn(statement, 4).value_or(0));
        column.TypeName = Column(statement, 5);
        if (const std::optional<qint64> size = IntegerColumn(statement, 6))
            column.ColumnSize = qint32(*size);
        if (const std::optional<qint64> digits = IntegerColumn(statement, 8))
            column.DecimalDigits = qint16(*digits);
        column.NullAllowed = IntegerColumn(statement, 10).value_or(SQL_NULLABLE_UNKNOWN) != SQL_NO_NULLS;
        column.Remarks = Column(statement, 11);
        // A NULL default leaves the optional unset, which keeps it apart from a default that is an
        // empty text.
        if (statement.ColumnCount() > 12 && !statement.IsNull(12))
            column.Default = statement.Text(12);
        // Without the verbose type the concise one stands in, so a date column then carries its
        // concise code in both fields.
        column.SQLDataType = qint16(IntegerColumn(statement, 13).value_or(column.DataType));
        if (const std::optional<qint64> subcode = IntegerColumn(statement, 14))
            column.DatetimeSubcode = qint16(*subcode);
        const QString owner = Column(statement, 2);
        // Asking for a_b can also return rows of axb, which match neither test and are dropped.
        // Rows that differ only in case are kept aside and returned only if no row matches
        // exactly, so "orders" still finds "Orders".
        if (owner == table)
            exact.push_back(column);
        else if (owner.compare(table, Qt::CaseInsensitive) == 0)
            folded.push_back(column);
    }
    return exact.empty() ? folded : exact;
}

QStringList TODBCSource::PrimaryKey(const QString &table)
{
    TODBCStatement statement(*this);
    std::vector<SQLWCHAR> catalog = Wide(catalog_);
    const SQLSMALLINT catalogLength = catalog_.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
    std::vector<SQLWCHAR> name = Wide(table);
    try {
        CatalogCall(statement, SQLPrimaryKeysW(statement.Handle(), catalog.data(), catalogLength, nullptr, 0,
                                               name.data(), SQL_NTS));
    } catch (const EODBCError &error) {
        // Only a missing catalog function counts as "no key"; any other failure, such as a lost
        // connection, goes on to the caller.
        if (Unsupported(error))
            return {};
        throw;
    }
    QMap<qint64, QString> columns;
    while (statement.Fetch())
        columns.insert(IntegerColumn(statement, 4).value_or(columns.size() + 1), Column(statement, 3));
    return columns.values();
}

std::vector<TODBCIndexInfo> TODBCSource::Indexes(const QString &table)
{
    TODBCStatement statement(*this);
    std::vector<SQLWCHAR> catalog = Wide(catalog_);
    const SQLSMALLINT catalogLength = catalog_.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
    std::vector<SQLWCHAR> name = Wide(table);
    // SQL_INDEX_ALL asks for unique and other indexes alike. The table argument is a plain name
    // here, not a pattern, so the rows need no filtering as in Columns.
    CatalogCall(statement, SQLStatisticsW(statement.Handle(), catalog.data(), catalogLength, nullptr, 0, name.data(),
                                          SQL_NTS, SQL_INDEX_ALL, SQL_QUICK));
    std::vector<TODBCIndexInfo> indexes;
    // Runs parallel to indexes: entry i gathers the columns of index i by their position in the
    // key.
    std::vector<QMap<qint64, QString>> columns;
    while (statement.Fetch()) {
        // A statistics row describes the table itself, not an index; a row without a type is
        // treated the same way.
        if (IntegerColumn(statement, 6).value_or(SQL_TABLE_STAT) == SQL_TABLE_STAT)
            continue;
        const QString indexName = Column(statement, 5);
        auto it = std::find_if(indexes.begin(), indexes.end(),
                               [&](const TODBCIndexInfo &index) { return index.Name == indexName; });
        if (it == indexes.end()) {
            TODBCIndexInfo index;
            index.Name = indexName;
            // The catalog column says "non-unique", so SQL_FALSE means unique; an index without
            // this value counts as not unique.
            index.Unique = IntegerColumn(statement, 3).value_or(SQL_TRUE) == SQL_FALSE;
            indexes.push_back(index);
            columns.emplace_back();
            it = indexes.end() - 1;
        }
        QMap<qint64, QString> &keyColumns = columns.at(size_t(it - indexes.begin()));
        // One row arrives for each column of an index, so a two-column index fills its map over
        // two rows.
        keyColumns.insert(IntegerColumn(statement, 7).value_or(keyColumns.size() + 1), Column(statement, 8));
    }
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i].Columns = columns[i].values();
    return indexes;
}

std::vector<TODBCTypeInfo> TODBCSource::TypeInfo()
{
    TODBCStatement statement(*this);
    CatalogCall(statement, SQLGetTypeInfoW(statement.Handle(), SQL_ALL_TYPES));
    std::vector<TODBCTypeInfo> types;
    while (statement.Fetch()) {
        TODBCTypeInfo type;
        type.TypeName = Column(statement, 0);
        type.DataType = qint16(IntegerColumn(statement, 1).value_or(0));
        // The attribute is NULL for types that have no sign, so no value reads as false.
        type.Unsigned = IntegerColumn(statement, 9).value_or(SQL_FALSE) == SQL_TRUE;
        type.AutoUnique = IntegerColumn(statement, 11).value_or(SQL_FALSE) == SQL_TRUE;
        types.push_back(type);
    }
    return types;
}

qint64 TODBCSource::RecordCount(const QString &table)
{
    {
        // The block destroys this statement before the counting one is made, so the two are never
        // alive together.
        TODBCStatement statement(*this);
        std::vector<SQLWCHAR> catalog = Wide(catalog_);
        const SQLSMALLINT catalogLength = catalog_.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
        std::vector<SQLWCHAR> name = Wide(table);
        CatalogCall(statement, SQLStatisticsW(statement.Handle(), catalog.data(), catalogLength, nullptr, 0,
                                              name.data(), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK));
        // In the table's own row the cardinality is the number of rows: 250 there returns 250
        // without a count. SQL_QUICK lets the driver give a figure that is not current. A row
        // without a type or a cardinality is passed over, and the count below decides.
        while (statement.Fetch())
            if (IntegerColumn(statement, 6) == SQL_TABLE_STAT)
                if (const std::optional<qint64> cardinality = IntegerColumn(statement, 10))
                    return *cardinality;
    }
    // Neither driver at hand gives the statistics row.
    TODBCStatement statement(*this);
    // QuoteIdentifier throws here if the source has no quote character and the table's name is not
    // a plain one.
    statement.Execute(QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table));
    if (!statement.Fetch())
        return 0;
    return statement.Integer(0).value_or(0);
}

} // namespace vx
