#pragma once

#include "access/MySQLConnection.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vx::test {

// A connection to the test server through the client library, not yet opened.
inline std::unique_ptr<TMySQLConnection> NewTestConnection()
{
    const auto &server = TestServer();
    auto connection = std::make_unique<TMySQLConnection>();
    connection->SetLibraryType(ltDLL);
    connection->LibraryName = DefaultClientLibraryName;
    connection->Host = server.Host;
    connection->Port = server.Port;
    connection->SetUserName(server.User);
    connection->Password = server.Password;
    connection->ConnectTimeout = 20; // generous: sanitizer builds run many tests at once
    return connection;
}

// A test with a database of its own and a connection opened on it.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = NewTestConnection();
        connection->SetDatabaseName(db.Name());
        connection->Open();
    }
    TestDatabase db;
    std::unique_ptr<TMySQLConnection> connection;
};

// The first value of the first row of a query run on the connection's own handle, as the
// raw bytes the server sent (the connection's datasets are not needed for that).
inline QByteArray QueryBytes(TMySQLConnection &connection, const QByteArray &sql)
{
    const auto &lib = *connection.Lib();
    if (lib.mysql_real_query(connection.GetHandle(), sql.constData(), sql.size()) != 0)
        throw std::runtime_error(std::string("query failed: ") + lib.mysql_error(connection.GetHandle()));
    MYSQL_RES *result = lib.mysql_store_result(connection.GetHandle());
    if (!result)
        throw std::runtime_error("no result");
    QByteArray value;
    if (MYSQL_ROW row = lib.mysql_fetch_row(result))
        value = row[0] ? QByteArray(row[0], qsizetype(lib.mysql_fetch_lengths(result)[0])) : QByteArray();
    lib.mysql_free_result(result);
    return value;
}

inline QString QueryValue(TMySQLConnection &connection, const QString &sql)
{
    return QString::fromUtf8(QueryBytes(connection, connection.LibEncode(sql)));
}

// A query that takes whatever result it is handed.
struct Receiver : TMySQLResultReceiver {
    TMySQLConnection *connection = nullptr;
    bool wantsStored = true;
    QStringList firstValues; // first value of each result received
    QList<bool> buffered;
    qint32 rowsAffected = 0, warnings = 0;
    QString info;

    bool WantsStoredResult() const override { return wantsStored; }
    bool IsOpen() const override { return connection != nullptr; }
    void AttachConnection(TMySQLConnection &c, const QString &) override { connection = &c; }
    void ReleasePendingResult() override {}
    void SetPendingResult(MYSQL_RES *result, bool isBuffered) override
    {
        buffered << isBuffered;
        if (!result) {
            firstValues << QString();
            return;
        }
        const auto &lib = *connection->Lib();
        QString value;
        while (MYSQL_ROW row = lib.mysql_fetch_row(result))
            if (value.isNull())
                value = QString::fromUtf8(row[0]);
        firstValues << value;
        lib.mysql_free_result(result);
    }
    void SetStatementInfo(qint32 rows, qint32 warningCount, const QString &text) override
    {
        rowsAffected = rows;
        warnings = warningCount;
        info = text;
    }
};

} // namespace vx::test
