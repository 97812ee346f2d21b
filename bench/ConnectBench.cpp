// Connect and disconnect through the connection (worker thread, options, version and
// character set learned) against bare client library calls.

#include "access/MySQLConnection.h"
#include "bench/BenchSupport.h"

#include <mysql.h>

#include <stdexcept>

int main()
{
    const auto server = vx::bench::TestServer();
    constexpr int Connects = 50;

    vx::TMySQLConnection connection;
    vx::bench::Configure(connection, server);

    // The same request the connection makes: compressed, interactive, multi-statement.
    const unsigned long flags =
        CLIENT_COMPRESS | CLIENT_LOCAL_FILES | CLIENT_INTERACTIVE | CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
    const QByteArray host = server.Host.toUtf8(), user = server.User.toUtf8(), password = server.Password.toUtf8();
    vx::bench::Compare(
        "connect", 15,
        [&] {
            for (int i = 0; i < Connects; ++i) {
                connection.Open();
                connection.Close();
            }
        },
        [&] {
            for (int i = 0; i < Connects; ++i) {
                MYSQL *mysql = mysql_init(nullptr);
                if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(), nullptr,
                                        server.Port, nullptr, flags))
                    throw std::runtime_error(mysql_error(mysql));
                mysql_close(mysql);
            }
        });
    return 0;
}
