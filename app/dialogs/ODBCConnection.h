#pragma once

// A connection to an ODBC data source through unixODBC's driver manager.

#include <QString>
#include <QStringList>

namespace vx {

class TODBCConnection {
public:
    TODBCConnection();
    ~TODBCConnection();
    TODBCConnection(const TODBCConnection &) = delete;
    TODBCConnection &operator=(const TODBCConnection &) = delete;

    // The names of the user and the system data sources, in name order.
    static QStringList DataSources();
    // A connection-string value in braces, every "}" doubled, so that ";", "=" and braces in a
    // password or a source name stay part of the value.
    static QString QuoteValue(const QString &value);
    // "KEY=value" lines joined into a connection string with quoted values.
    static QString ConnectionString(const QStringList &params);

    // "KEY=value" lines, one per attribute.
    QStringList Params;

    // Connects with Params; EDatabaseError with the driver's diagnostics on failure.
    void Open();
    void Close();
    bool Connected() const { return dbc_ != nullptr; }
    // The SQLHDBC while connected.
    void *Handle() const { return dbc_; }

private:
    void *env_ = nullptr;
    void *dbc_ = nullptr;
};

} // namespace vx
