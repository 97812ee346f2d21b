/*
 * Runs real MySQL client connections through the fault proxy and checks what the client sees, what
 * the server did and what the proxy counted. Clients under test connect to the proxy's port, while
 * a side connection reaches the server directly and can count rows after the proxied link is gone.
 * The proxy works on its own thread, so tests poll for a connection or query count that may lag
 * behind a client call. Where a mode change has to hit a certain moment, the test waits for the
 * matching count first.
 */
#include "tests/support/FaultProxy.h"
#include "tests/support/TestServer.h"

#include <mysql.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::test {
namespace {

using Clock = std::chrono::steady_clock;

// Checks the condition every 10 ms and gives up after about five seconds. The condition is tested
// before the deadline, so one that already holds returns at once without sleeping.
bool WaitFor(const std::function<bool()> &condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A client library handle talking to the server through the proxy.
class ProxyClient {
public:
    // The timeout is in seconds and has to be set before connecting. The numeric address keeps the
    // client library on TCP; "localhost" could pick the Unix socket and bypass the proxy. A failed
    // connect doesn't throw: the handle stays open, so Error() and Message() can still tell why.
    explicit ProxyClient(const FaultProxy &proxy, const QString &database = {}, unsigned int timeout = 5)
        : mysql_(mysql_init(nullptr))
    {
        mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_options(mysql_, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        const auto &server = TestServer();
        const QByteArray db = database.toUtf8();
        connected_ = mysql_real_connect(mysql_, "127.0.0.1", server.User.toUtf8().constData(),
                                        server.Password.toUtf8().constData(),
                                        db.isEmpty() ? nullptr : db.constData(), proxy.Port(), nullptr, 0)
                     != nullptr;
    }
    ~ProxyClient() { mysql_close(mysql_); }
    ProxyClient(const ProxyClient &) = delete;
    ProxyClient &operator=(const ProxyClient &) = delete;

    MYSQL *Handle() const { return mysql_; }
    bool Connected() const { return connected_; }
    unsigned int Error() const { return mysql_errno(mysql_); }
    const char *Message() const { return mysql_error(mysql_); }

    // Runs a statement; the error number, 0 on success.
    unsigned int Run(const char *sql)
    {
        if (mysql_query(mysql_, sql) != 0)
            return mysql_errno(mysql_);
        // A null result means either a statement without rows, such as INSERT, or a failed read,
        // so the error number is asked again at the end. Only the first column of the first row is
        // kept; without a row, the value of the previous statement stays.
        if (MYSQL_RES *result = mysql_store_result(mysql_)) {
            if (MYSQL_ROW row = mysql_fetch_row(result))
                firstValue_ = QString::fromUtf8(row[0]);
            mysql_free_result(result);
        }
        return mysql_errno(mysql_);
    }
    const QString &FirstValue() const { return firstValue_; }

private:
    MYSQL *mysql_;
    bool connected_ = false;
    QString firstValue_;
};

TEST(FaultProxyTest, ForwardPassesQueriesAndCountsThem)
{
    FaultProxy proxy(TestServer().Host, TestServer().Port);
    {
        // The inner scope closes the client, so that the count can be checked for falling back to
        // zero.
        ProxyClient client(proxy);
        ASSERT_TRUE(client.Connected()) << client.Message();
        EXPECT_EQ(proxy.ConnectionCount(), 1);
        EXPECT_EQ(proxy.QueriesSeen(), 0); // the login is not a command
        // Large packets both ways span many reads; the counter must stay in step.
        const QByteArray longQuery = "SELECT LENGTH('" + QByteArray(300000, 'y') + "')";
        ASSERT_EQ(client.Run(longQuery.constData()), 0u) << client.Message();
        EXPECT_EQ(client.FirstValue(), QStringLiteral("300000"));
        ASSERT_EQ(client.Run("SELECT REPEAT('x', 200000)"), 0u) << client.Message();
        EXPECT_EQ(client.FirstValue().size(), 200000);
        ASSERT_EQ(client.Run("SELECT 6 * 7"), 0u) << client.Message();
        EXPECT_EQ(client.FirstValue(), QStringLiteral("42"));
        // Three statements make three queries: the 300000-character one counts once although it
        // arrives in pieces, and the large reply adds nothing.
        EXPECT_EQ(proxy.QueriesSeen(), 3);
    }
    EXPECT_TRUE(WaitFor([&] { return proxy.ConnectionCount() == 0; }));
}

TEST(FaultProxyTest, DropModesLoseTheConnectionAroundAnInsert)
{
    struct Case {
        FaultProxy::Mode mode;
        const char *rowsAfterOneInsert; // the statement ran or not
    };
    const Case cases[] = {
        {FaultProxy::Mode::DropAfterQuery, "1"},
        {FaultProxy::Mode::DropBeforeQuery, "0"},
    };
    for (const Case &c : cases) {
        // A failure shows the mode as its number: 2 for DropAfterQuery, 3 for DropBeforeQuery.
        SCOPED_TRACE(int(c.mode));
        // A fresh database for each case starts the row count at zero. Being declared first, it is
        // dropped last, after the clients have closed.
        TestDatabase db;
        SideConnection side;
        side.Query(QStringLiteral("CREATE TABLE `%1`.t (id INT PRIMARY KEY AUTO_INCREMENT)").arg(db.Name()));
        const QString count = QStringLiteral("SELECT COUNT(*) FROM `%1`.t").arg(db.Name());

        FaultProxy proxy(TestServer().Host, TestServer().Port);
        ProxyClient client(proxy, db.Name());
        ASSERT_TRUE(client.Connected()) << client.Message();
        ASSERT_EQ(client.Run("SELECT 1"), 0u); // an open connection takes the mode change too
        proxy.SetMode(c.mode);
        // 2013 is the client library's "lost connection during query". Both modes give the same
        // error, so only the row count tells whether the statement ran.
        EXPECT_EQ(client.Run("INSERT INTO t () VALUES ()"), 2013u) << client.Message();
        // No wait is needed here: in DropAfterQuery the proxy cuts the link only once the server
        // has begun to reply, and by then the row is in.
        EXPECT_EQ(side.Value(count), QLatin1String(c.rowsAfterOneInsert));
        EXPECT_TRUE(WaitFor([&] { return proxy.ConnectionCount() == 0; }));

        // The mode stays for the next connection.
        ProxyClient second(proxy, db.Name());
        ASSERT_TRUE(second.Connected()) << second.Message();
        EXPECT_EQ(second.Run("INSERT INTO t () VALUES ()"), 2013u) << second.Message();
        // After two lost inserts the table holds 2 rows if they were forwarded and 0 if they were
        // not.
        EXPECT_EQ(side.Value(count), c.mode == FaultProxy::Mode::DropAfterQuery ? QStringLiteral("2") : QStringLiteral("0"));
        // SELECT 1 and two inserts make three; a query dropped before forwarding is counted as
        // well.
        EXPECT_EQ(proxy.QueriesSeen(), 3);

        proxy.SetMode(FaultProxy::Mode::Forward);
        ProxyClient third(proxy, db.Name());
        ASSERT_TRUE(third.Connected()) << third.Message();
        EXPECT_EQ(third.Run("INSERT INTO t () VALUES ()"), 0u) << third.Message();
    }
}

TEST(FaultProxyTest, BlackHoleHangsConnectsAndQueries)
{
    FaultProxy proxy(TestServer().Host, TestServer().Port);
    {
        // A one-second timeout lets the hang end well within the five-second bounds below.
        ProxyClient open(proxy, {}, 1);
        ASSERT_TRUE(open.Connected()) << open.Message();

        // The reply to a query already on its way is swallowed too.
        const char *sql = "SELECT SLEEP(0.3)";
        // Sending without reading the reply leaves a gap in which the mode can be switched.
        ASSERT_EQ(mysql_send_query(open.Handle(), sql, strlen(sql)), 0);
        // The query must have passed while the proxy still forwards; switching earlier could
        // discard the query itself. The server's sleep of 0.3 s holds the reply back meanwhile.
        ASSERT_TRUE(WaitFor([&] { return proxy.QueriesSeen() == 1; }));
        proxy.SetMode(FaultProxy::Mode::BlackHole);
        const auto start = Clock::now();
        EXPECT_NE(mysql_read_query_result(open.Handle()), 0);
        EXPECT_EQ(open.Error(), 2013u) << open.Message();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
    {
        const auto start = Clock::now();
        ProxyClient hung(proxy, {}, 1);
        EXPECT_FALSE(hung.Connected());
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
    // Starting again from zero makes the later count of one mean the raw socket alone.
    ASSERT_TRUE(WaitFor([&] { return proxy.ConnectionCount() == 0; }));

    // A peer that is still waiting for its greeting is closed once the black hole ends.
    const int raw = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(proxy.Port());
    ASSERT_EQ(connect(raw, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // connect() can succeed before the proxy has accepted the socket. Without this wait the mode
    // might change first, and the connection would get an upstream and a greeting.
    EXPECT_TRUE(WaitFor([&] { return proxy.ConnectionCount() == 1; }));
    proxy.SetMode(FaultProxy::Mode::Forward);
    pollfd waiting{raw, POLLIN, 0};
    char byte;
    // End of stream also makes the socket readable, so poll returns 1 for a close as well as for
    // data.
    EXPECT_EQ(poll(&waiting, 1, 5000), 1);
    // Zero means the peer closed; a greeting would give 1. After a poll timeout, the flag makes
    // this fail with -1 instead of blocking.
    EXPECT_EQ(recv(raw, &byte, 1, MSG_DONTWAIT), 0); // closed without a greeting
    close(raw);
    ProxyClient fresh(proxy);
    ASSERT_TRUE(fresh.Connected()) << fresh.Message();
    EXPECT_EQ(fresh.Run("SELECT 1"), 0u) << fresh.Message();
}

TEST(FaultProxyTest, DropAllClosesOpenConnections)
{
    FaultProxy proxy(TestServer().Host, TestServer().Port);
    ProxyClient first(proxy);
    ProxyClient second(proxy);
    ASSERT_TRUE(first.Connected() && second.Connected());
    ASSERT_EQ(first.Run("SELECT 1"), 0u);
    EXPECT_EQ(proxy.ConnectionCount(), 2);

    proxy.DropAll();
    // Checked without polling, because DropAll returns only when the connections are closed.
    EXPECT_EQ(proxy.ConnectionCount(), 0);
    for (ProxyClient *client : {&first, &second}) {
        const unsigned int error = client->Run("SELECT 1");
        // Either error fits: 2006 when the client notices the closed link while sending, 2013 when
        // it notices while waiting for the reply.
        EXPECT_TRUE(error == 2013 || error == 2006) << error << " " << client->Message();
    }
    ProxyClient third(proxy);
    ASSERT_TRUE(third.Connected()) << third.Message();
    EXPECT_EQ(third.Run("SELECT 1"), 0u);
}

} // namespace
} // namespace vx::test
