#pragma once

// A connection to an ODBC data source through unixODBC, for reading: its tables, their catalog
// and their rows. Texts go through the wide entry points, so names keep every character.

#include "access/odbc/ODBCCatalog.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

class TODBCSource {
public:
    TODBCSource();
    ~TODBCSource();
    TODBCSource(const TODBCSource &) = delete;
    TODBCSource &operator=(const TODBCSource &) = delete;

    // The names of the user and the system data sources, in name order.
    static QStringList DataSources();
    // A connection-string value in braces, every "}" doubled, so that ";", "=" and braces in a
    // password or a source name stay part of the value (drivers that know no braces: see below).
    static QString QuoteValue(const QString &value);
    // "KEY=value" lines joined into a connection string with quoted values.
    static QString ConnectionString(const QStringList &params);
    // The connection string for an Access file through the driver of that name. A value holding
    // ";", "{" or "}" is refused with EDatabaseError (the driver splits at ";" and knows no
    // quoting); the message never repeats the password.
    static QString AccessConnectionString(const QString &driver, const QString &fileName, const QString &user,
                                          const QString &password);

    // Connects; EODBCError with the driver's diagnostics on failure. The string (it may hold a
    // password) is neither kept nor logged.
    void Open(const QString &connectionString);
    void Close();
    bool Connected() const { return dbc_ != nullptr; }
    void *Handle() const { return dbc_; }

    // The character that quotes identifiers ("`", "\""); empty when the source has none.
    QString IdentifierQuote() const { return quote_; }
    // The name between quote characters, inner ones doubled. Without a quote character only a
    // plain name (letters, digits, "_") passes; any other raises EDatabaseError.
    QString QuoteIdentifier(const QString &name) const;

    // The tables and views of the connection's own database, whole names in name order, no
    // system tables.
    QStringList Tables();
    std::vector<TODBCColumnInfo> Columns(const QString &table);
    // The primary key's columns in key order; empty when the source names none.
    QStringList PrimaryKey(const QString &table);
    // The indexes in the order the driver lists them; no result (some drivers) gives none.
    std::vector<TODBCIndexInfo> Indexes(const QString &table);
    std::vector<TODBCTypeInfo> TypeInfo();
    // The table's row count from the statistics when the driver gives it, else counted.
    qint64 RecordCount(const QString &table);

private:
    void *env_ = nullptr;
    void *dbc_ = nullptr;
    QString quote_;
    QString catalog_;
};

} // namespace vx
