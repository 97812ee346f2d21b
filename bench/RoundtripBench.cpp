// Many small statements through the connection's worker-thread path against the same loop
// on bare client library calls.

#include "access/MySQLConnection.h"
#include "bench/BenchSupport.h"

#include <mysql.h>

#include <stdexcept>

namespace {

struct Discard final : vx::TMySQLResultReceiver {
    vx::TMySQLConnection *connection = nullptr;
    bool WantsStoredResult() const override { return true; }
    bool IsOpen() const override { return connection != nullptr; }
    void AttachConnection(vx::TMySQLConnection &c, const QString &) override { connection = &c; }
    void ReleasePendingResult() override {}
    void SetPendingResult(vx::MYSQL_RES *result, bool) override
    {
        if (result)
            connection->Lib()->mysql_free_result(result);
    }
    void SetStatementInfo(qint32, qint32, const QString &) override {}
};

} // namespace

int main()
{
    const auto server = vx::bench::TestServer();
    constexpr int Statements = 10000;

    vx::TMySQLConnection connection;
    vx::bench::Configure(connection, server);
    connection.Compression = false;
    connection.Open();
    Discard discard;
    const QString select1 = QStringLiteral("SELECT 1");

    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                            server.Password.toUtf8().constData(), nullptr, server.Port, nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
        throw std::runtime_error(mysql_error(mysql));

    vx::bench::Compare(
        "roundtrip", 5,
        [&] {
            for (int i = 0; i < Statements; ++i)
                connection.ExecuteSQL(select1, &discard);
        },
        [&] {
            for (int i = 0; i < Statements; ++i) {
                if (mysql_real_query(mysql, "SELECT 1", 8) != 0)
                    throw std::runtime_error(mysql_error(mysql));
                mysql_free_result(mysql_store_result(mysql));
            }
        });
    mysql_close(mysql);
    return 0;
}
