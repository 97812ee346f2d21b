// Many small statements through the connection's request path (no wait handler: the caller's
// thread runs them) against the same loop on bare client library calls, on a connection with our
// connections' timeouts; before that, compressed, the built-in client against the client library,
// both through that path (the one the datasets use).

#include "access/MySQLConnection.h"
#include "bench/BenchSupport.h"

#include <QElapsedTimer>

#include <mysql.h>

#include <memory>
#include <stdexcept>
#include <vector>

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

constexpr int Statements = 10000;

std::unique_ptr<vx::TMySQLConnection> Open(const vx::bench::Server &server, vx::TMySQLLibraryType type,
                                           bool compression)
{
    return vx::bench::OpenConnection(server, type, compression);
}

void Loop(vx::TMySQLConnection &connection, const QString &sql)
{
    Discard discard;
    for (int i = 0; i < Statements; ++i)
        connection.ExecuteSQL(sql, &discard);
}

} // namespace

int main()
{
    const auto server = vx::bench::TestServer();
    {
        const auto direct = Open(server, vx::ltDirect, true);
        const auto library = Open(server, vx::ltDLL, true);
        // Longer than 50 bytes each way, so that both the statement and its result are packed.
        const QString sql = QStringLiteral("SELECT 1 AS id, 'a short text value' AS name, 2.5 AS price");
        vx::bench::Compare(
            "roundtrip-compressed", 5, [&] { Loop(*direct, sql); }, [&] { Loop(*library, sql); });
    }

    // Last: the line "roundtrip ratio R".
    const auto connection = Open(server, vx::ltDLL, false);
    // Every connection of ours sets read and write timeouts (eight hours): with them the library
    // waits for each reply with a poll before reading it. The peer's connection sets them too;
    // the same loop on a connection without them is printed beside.
    const auto connect = [&](bool timeouts) {
        MYSQL *mysql = mysql_init(nullptr);
        if (timeouts) {
            const unsigned int connectTimeout = connection->ConnectTimeout, readWriteTimeout = 28800;
            mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
            mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readWriteTimeout);
            mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readWriteTimeout);
        }
        if (!mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                                server.Password.toUtf8().constData(), nullptr, server.Port, nullptr,
                                CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
            throw std::runtime_error(mysql_error(mysql));
        return mysql;
    };
    const auto loop = [](MYSQL *mysql) {
        for (int i = 0; i < Statements; ++i) {
            if (mysql_real_query(mysql, "SELECT 1", 8) != 0)
                throw std::runtime_error(mysql_error(mysql));
            mysql_free_result(mysql_store_result(mysql));
        }
    };
    MYSQL *mysql = connect(true);
    MYSQL *bare = connect(false);
    vx::bench::Compare(
        "roundtrip", 5, [&] { Loop(*connection, QStringLiteral("SELECT 1")); }, [&] { loop(mysql); },
        [&] {
            std::vector<double> seconds;
            for (int round = 0; round < 5; ++round) {
                QElapsedTimer timer;
                timer.start();
                loop(bare);
                seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
            }
            std::printf("roundtrip peer without timeouts %.6f s\n", vx::bench::Median(seconds));
        });
    mysql_close(bare);
    mysql_close(mysql);
    return 0;
}
