// The relay's limits under php -S: the servers it may reach, the requests it serves, its
// headers, reply size and time-outs; and the client's question before it sends a password
// over plain http.

#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/tunnel/TunnelClient.h"
#include "access/tunnel/TunnelProvider.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/access/tunnel/RelayServer.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vx;
using namespace vx::tunnel;
using vx::test::FreePort;
using vx::test::Relay;
using vx::test::RelaySettings;
using vx::test::TestServer;

namespace {

// ---- HTTP by hand, for requests the client never sends ---------------------------------

struct HttpAnswer {
    bool Complete = false; // the peer closed the connection before the deadline
    int Status = 0;
    QByteArray Head, Body;
    qint64 Milliseconds = 0;

    bool HasHeader(const QByteArray &name) const { return Head.toLower().contains("\r\n" + name.toLower() + ":"); }
    QByteArray Header(const QByteArray &name) const
    {
        const QByteArray key = "\r\n" + name.toLower() + ":";
        const qsizetype at = Head.toLower().indexOf(key);
        if (at < 0)
            return {};
        const qsizetype start = at + key.size();
        return Head.mid(start, Head.indexOf("\r\n", start) - start).trimmed();
    }
};

HttpAnswer Exchange(quint16 port, const QByteArray &method, const QByteArray &path, const QByteArray &form,
                    const QByteArray &extraHeaders = QByteArray(), int seconds = 30)
{
    HttpAnswer answer;
    QElapsedTimer timer;
    timer.start();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray data;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port)
            + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size())
            + "\r\n" + extraHeaders + "\r\n" + form;
        (void)!::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        char buffer[65536];
        while (timer.elapsed() < seconds * 1000) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0)
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                answer.Complete = got == 0;
                break;
            }
            data.append(buffer, got);
        }
    }
    ::close(fd);
    answer.Milliseconds = timer.elapsed();
    const qsizetype end = data.indexOf("\r\n\r\n");
    answer.Head = data.left(end + 2);
    answer.Body = end < 0 ? QByteArray() : data.mid(end + 4);
    const QList<QByteArray> statusLine = data.left(data.indexOf("\r\n")).split(' ');
    answer.Status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    return answer;
}

QByteArray Login(const QByteArray &host, quint16 port)
{
    const auto &server = TestServer();
    return "host=" + FormEncode(host) + "&user=" + FormEncode(server.User.toUtf8()) + "&password="
        + FormEncode(server.Password.toUtf8()) + "&port=" + QByteArray::number(port);
}

QByteArray ServerLogin()
{
    return Login(TestServer().Host.toUtf8(), TestServer().Port);
}

const QByteArray Script = "/vellomarix-tunnel.php";

// A port that takes connections (the kernel completes them) and never says a word.
class SilentPort {
public:
    SilentPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;
    quint16 Port() const { return port_; }
    // Whether anybody connected within the time.
    bool Knocked(int milliseconds) const
    {
        pollfd readable{fd_, POLLIN, 0};
        return ::poll(&readable, 1, milliseconds) > 0;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

// A connect through the client's table; the error text, empty on success.
QByteArray ConnectThrough(const QByteArray &url, const QByteArray &host, quint16 port)
{
    const auto lib = CreateTunnelLibrary(QString::fromUtf8(url));
    MYSQL *mysql = lib->mysql_init(nullptr);
    lib->mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, "20");
    lib->mysql_options(mysql, MYSQL_OPT_TUNNEL_URL, url.constData());
    const auto &server = TestServer();
    const bool ok = lib->mysql_real_connect(mysql, host.constData(), server.User.toUtf8().constData(),
                                            server.Password.toUtf8().constData(), nullptr, port, nullptr, 0)
        != nullptr;
    const QByteArray error = ok ? QByteArray() : QByteArray(lib->mysql_error(mysql));
    lib->mysql_close(mysql);
    return ok ? QByteArray() : error.isEmpty() ? QByteArray("<no text>") : error;
}

// A handle logged in to the test server through the relay at url; check mysql_errno.
MYSQL *OpenOnTestServer(const TMySQLLibrary &lib, const QByteArray &url, const QByteArray &database)
{
    MYSQL *mysql = lib.mysql_init(nullptr);
    lib.mysql_options(mysql, MYSQL_OPT_TUNNEL_URL, url.constData());
    const auto &server = TestServer();
    lib.mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                           server.Password.toUtf8().constData(), database.constData(), server.Port, nullptr, 0);
    return mysql;
}

TReply ParsedBody(const HttpAnswer &answer)
{
    TReply reply;
    QString error;
    EXPECT_TRUE(ParseReply(answer.Body, reply, error)) << error.toStdString() << answer.Body.left(400).constData();
    return reply;
}

const char *const Forms[] = {"", "?form=text"};

} // namespace

// ---- The relay -----------------------------------------------------------------------

TEST(RelayLimits, ServersOutsideTheListAreRefusedAlikeBeforeAnyAttempt)
{
    const Relay relay;
    const SilentPort silent; // open, and would hold a connect attempt until a time-out
    struct Case {
        const char *what;
        QByteArray host;
        quint16 port;
    };
    const Case cases[] = {
        {"closed port", "127.0.0.1", FreePort()},
        {"open port of another service", "127.0.0.1", relay.Port()},
        {"open port that never answers", "127.0.0.1", silent.Port()},
        {"server's port on another loopback address", "127.0.0.2", TestServer().Port},
        {"unroutable host", "192.0.2.1", 3306},
        {"host name", "db.example.invalid", TestServer().Port},
        {"persistent-connection prefix", "p:127.0.0.1", TestServer().Port},
    };
    for (const char *form : Forms) {
        std::optional<std::pair<unsigned, QByteArray>> first;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + form);
            const HttpAnswer answer = Exchange(relay.Port(), "POST", Script + form,
                                               Login(c.host, c.port) + "&function=mysql_real_connect");
            ASSERT_EQ(answer.Status, 200);
            const TReply reply = ParsedBody(answer);
            EXPECT_NE(reply.ErrNo, 0u);
            const std::pair<unsigned, QByteArray> error{reply.ErrNo, reply.Error};
            if (!first)
                first = error;
            EXPECT_EQ(error, *first) << reply.Error.constData(); // nothing tells the ports apart
            EXPECT_LT(answer.Milliseconds, 3000); // refused before a connection is tried
        }
        EXPECT_TRUE(first->second.contains("does not connect to that server")) << first->second.constData();
    }
    EXPECT_FALSE(silent.Knocked(0));

    // Every function is refused alike, and the client shows the relay's words.
    for (const char *function : {"mysql_ping", "mysql_real_query&query_count=1&query_0=SELECT%201"}) {
        const HttpAnswer answer = Exchange(relay.Port(), "POST", Script, Login("127.0.0.1", FreePort()) + "&function=" + function);
        EXPECT_TRUE(ParsedBody(answer).Error.contains("does not connect to that server")) << function;
    }
    EXPECT_TRUE(ConnectThrough(relay.Url(), "127.0.0.1", relay.Port()).contains("does not connect to that server"));
    EXPECT_EQ(ConnectThrough(relay.Url(), TestServer().Host.toUtf8(), TestServer().Port), QByteArray());
}

// Without settings from the environment the script reaches the local server on 3306 only.
TEST(RelayLimits, DefaultSettingsReachOnlyTheLocalServer)
{
    ASSERT_NE(TestServer().Port, 3306) << "the test server must not use the default port here";
    RelaySettings settings;
    settings.Servers = std::nullopt;
    const Relay relay(settings);
    const auto refused = [&](const QByteArray &host, quint16 port) {
        const HttpAnswer answer = Exchange(relay.Port(), "POST", Script, Login(host, port) + "&function=mysql_ping");
        return ParsedBody(answer).Error.contains("does not connect to that server");
    };
    EXPECT_TRUE(refused("127.0.0.1", TestServer().Port));
    EXPECT_TRUE(refused("localhost", 3307));
    EXPECT_TRUE(refused("10.0.0.1", 3306));
    for (const QByteArray host : {"localhost", "LocalHost", "127.0.0.1", "::1", "[::1]", ""})
        EXPECT_FALSE(refused(host, 3306)) << host.constData();
    EXPECT_FALSE(refused("127.0.0.1", 0)); // no port is 3306
}

TEST(RelayLimits, OnlyPostIsServed)
{
    const Relay relay;
    for (const QByteArray method : {"GET", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
        const HttpAnswer answer = Exchange(relay.Port(), method, Script, ServerLogin() + "&function=mysql_ping");
        EXPECT_EQ(answer.Status, 405) << method.constData();
        EXPECT_EQ(answer.Header("Allow"), QByteArray("POST")) << method.constData();
        EXPECT_FALSE(answer.Body.contains("<mysql>") || answer.Body.contains("ErrNo")) << answer.Body.constData();
    }
    const HttpAnswer post = Exchange(relay.Port(), "POST", Script, ServerLogin() + "&function=mysql_ping");
    EXPECT_EQ(post.Status, 200);
    EXPECT_EQ(ParsedBody(post).ErrNo, 0u) << ParsedBody(post).Error.constData();
}

TEST(RelayLimits, CrossSitePostsAreRefused)
{
    const Relay relay;
    const QByteArray self = "http://127.0.0.1:" + QByteArray::number(relay.Port());
    struct Case {
        QByteArray origin; // empty: no Origin header
        int status;
    };
    const Case cases[] = {
        {"", 200},
        {self, 200},
        {"HTTP://127.0.0.1:" + QByteArray::number(relay.Port()), 200},
        {"http://attacker.example", 403},
        {"null", 403},
        {"https://127.0.0.1:" + QByteArray::number(relay.Port()), 403},
        {"http://127.0.0.1:" + QByteArray::number(relay.Port()) + ".attacker.example", 403},
        {"http://127.0.0.1", 403},
    };
    for (const auto &c : cases) {
        const QByteArray header = c.origin.isEmpty() ? QByteArray() : "Origin: " + c.origin + "\r\n";
        const HttpAnswer answer = Exchange(relay.Port(), "POST", Script, ServerLogin() + "&function=mysql_ping", header);
        EXPECT_EQ(answer.Status, c.status) << c.origin.constData();
        if (c.status == 403) {
            EXPECT_FALSE(answer.Body.contains("mysql")) << answer.Body.constData();
        }
    }
}

// Every kind of answer: not read as another type by a browser, no word on the PHP version.
TEST(RelayLimits, HeadersOfEveryAnswer)
{
    const Relay relay;
    struct Case {
        const char *what;
        QByteArray method, path, form, headers;
        int status;
    };
    const Case cases[] = {
        {"XML reply", "POST", Script, ServerLogin() + "&function=mysql_real_connect", "", 200},
        {"text reply", "POST", Script + "?form=text", ServerLogin() + "&function=mysql_real_connect", "", 200},
        {"error reply", "POST", Script, "function=nothing", "", 200},
        {"not POST", "GET", Script, "", "", 405},
        {"cross-site", "POST", Script, ServerLogin() + "&function=mysql_ping", "Origin: http://attacker.example\r\n", 403},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer answer = Exchange(relay.Port(), c.method, c.path, c.form, c.headers);
        EXPECT_EQ(answer.Status, c.status);
        EXPECT_EQ(answer.Header("X-Content-Type-Options"), QByteArray("nosniff")) << answer.Head.constData();
        EXPECT_FALSE(answer.HasHeader("X-Powered-By")) << answer.Head.constData();
    }
}

TEST(RelayLimits, ReplySizeLimit)
{
    RelaySettings settings;
    settings.MaxReplyBytes = 200000;
    const Relay relay(settings);
    const vx::test::TestDatabase db; // the sequence tables need one
    const QByteArray database = db.Name().toUtf8();
    // About 1.2 MB of rows, in one result and spread over several.
    const QByteArray big = "SELECT seq, REPEAT('x', 50) FROM seq_1_to_20000";
    const QByteArray spread = "SELECT REPEAT('y', 30000); SELECT REPEAT('y', 30000); SELECT REPEAT('y', 30000); "
                              "SELECT REPEAT('y', 30000); SELECT REPEAT('y', 30000); SELECT REPEAT('y', 30000); "
                              "SELECT REPEAT('y', 30000); SELECT REPEAT('y', 30000)";
    for (const char *form : Forms) {
        SCOPED_TRACE(form);
        const QByteArray url = relay.Url(form);
        const auto lib = CreateTunnelLibrary(QString::fromUtf8(url));
        MYSQL *mysql = OpenOnTestServer(*lib, url, database);
        ASSERT_EQ(lib->mysql_errno(mysql), 0u) << lib->mysql_error(mysql);
        for (const QByteArray &sql : {big, spread}) {
            EXPECT_NE(lib->mysql_real_query(mysql, sql.constData(), (unsigned long)(sql.size())), 0) << sql.constData();
            EXPECT_EQ(lib->mysql_errno(mysql), 2020u);
            EXPECT_TRUE(QByteArray(lib->mysql_error(mysql)).contains("larger than this tunnel allows"))
                << lib->mysql_error(mysql);
        }
        // Below the limit all is as before, on the same handle.
        const QByteArray small = "SELECT seq FROM seq_1_to_100";
        ASSERT_EQ(lib->mysql_real_query(mysql, small.constData(), (unsigned long)(small.size())), 0) << lib->mysql_error(mysql);
        MYSQL_RES *result = lib->mysql_store_result(mysql);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(lib->mysql_num_rows(result), 100u);
        lib->mysql_free_result(result);
        lib->mysql_close(mysql);

        // What went over the wire: well-formed, and stopped soon after the limit.
        const HttpAnswer answer = Exchange(relay.Port(), "POST", Script + form,
                                           ServerLogin() + "&database=" + database
                                               + "&function=mysql_real_query&query_count=1&query_0=" + FormEncode(big));
        EXPECT_LT(answer.Body.size(), 200000 + 16384);
        EXPECT_EQ(ParsedBody(answer).ErrNo, 2020u);
    }
}

// The reply goes out as it is written: a reply far larger than PHP's memory limit arrives
// whole, as long as each result fits.
TEST(RelayLimits, RepliesAreStreamed)
{
    RelaySettings settings;
    settings.MemoryLimit = "16M";
    const Relay relay(settings);
    const vx::test::TestDatabase db;
    const QByteArray database = db.Name().toUtf8();
    QByteArray sql;
    for (int i = 0; i < 8; ++i)
        sql += "SELECT seq, REPEAT('z', 1000) FROM seq_1_to_4000;";
    for (const char *form : Forms) {
        SCOPED_TRACE(form);
        const QByteArray url = relay.Url(form);
        const auto lib = CreateTunnelLibrary(QString::fromUtf8(url));
        MYSQL *mysql = OpenOnTestServer(*lib, url, database);
        ASSERT_EQ(lib->mysql_errno(mysql), 0u) << lib->mysql_error(mysql);
        ASSERT_EQ(lib->mysql_real_query(mysql, sql.constData(), (unsigned long)(sql.size())), 0) << lib->mysql_error(mysql);
        int results = 0;
        do {
            MYSQL_RES *result = lib->mysql_store_result(mysql);
            ASSERT_NE(result, nullptr) << lib->mysql_error(mysql);
            EXPECT_EQ(lib->mysql_num_rows(result), 4000u);
            lib->mysql_free_result(result);
            ++results;
        } while (lib->mysql_more_results(mysql) && lib->mysql_next_result(mysql) == 0);
        EXPECT_EQ(results, 8);
        lib->mysql_close(mysql);
    }
}

// A server port that accepts and never answers ends within the read time-out, not after
// the PHP default of a day.
TEST(RelayLimits, ReadTimeOutEndsASilentServer)
{
    const SilentPort silent;
    RelaySettings settings;
    settings.Servers = "127.0.0.1:" + QByteArray::number(silent.Port());
    settings.ReadTimeout = 2;
    const Relay relay(settings);
    for (const char *form : Forms) {
        const HttpAnswer answer = Exchange(relay.Port(), "POST", Script + form,
                                           Login("127.0.0.1", silent.Port()) + "&function=mysql_real_connect", {}, 30);
        ASSERT_TRUE(answer.Complete) << form;
        EXPECT_GE(answer.Milliseconds, 1500) << form;
        EXPECT_LT(answer.Milliseconds, 10000) << form;
        const TReply reply = ParsedBody(answer);
        EXPECT_NE(reply.ErrNo, 0u) << form;
        EXPECT_FALSE(reply.Error.contains("does not connect to that server")) << reply.Error.constData();
    }
}

// The workers php -S forks end with their relay: none is left running after a test.
TEST(RelayLimits, NoWorkerOutlivesItsRelay)
{
    std::vector<pid_t> workers;
    {
        RelaySettings settings;
        settings.Servers = std::nullopt;
        settings.Workers = 3;
        const Relay relay(settings);
        ASSERT_GT(relay.Pid(), 0);
        for (int i = 0; i < 200 && workers.size() < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            workers = vx::test::RunningProcesses(vx::test::Kin::Children, relay.Pid());
        }
        ASSERT_EQ(workers.size(), 3u);
        const HttpAnswer answer = Exchange(relay.Port(), "GET", Script, {});
        EXPECT_TRUE(answer.Complete);
    }
    for (const pid_t worker : workers)
        if (vx::test::RunningProcess(worker)) {
            ADD_FAILURE() << "worker " << worker << " still runs";
            ::kill(worker, SIGKILL); // not left behind by this test either
        }
}

// ---- The client's question before a password goes out over plain http ---------------

namespace {

// Installs a hook for one test and counts its questions.
class ClearTextHook {
public:
    explicit ClearTextHook(bool answer)
    {
        SetClearTextTunnelHook([this, answer](const QString &question) {
            questions.push_back(question);
            return answer;
        });
    }
    ~ClearTextHook() { SetClearTextTunnelHook(nullptr); }
    ClearTextHook(const ClearTextHook &) = delete;
    ClearTextHook &operator=(const ClearTextHook &) = delete;
    QStringList questions;
};

std::unique_ptr<TMySQLConnection> TunnelConnection(const QString &url)
{
    auto connection = vx::test::NewTestConnection();
    connection->SetLibraryType(ltPHP);
    connection->LibraryName = url;
    return connection;
}

} // namespace

TEST(TunnelClearText, WhichAddressesAsk)
{
    const std::pair<const char *, bool> cases[] = {
        {"http://127.0.0.1/t.php", false},
        {"http://127.10.0.1:8080/t.php", false},
        {"http://localhost:8080/t.php", false},
        {"http://LOCALHOST/t.php", false},
        {"http://[::1]:8080/t.php", false},
        {"http://u:p@127.0.0.1/t.php", false},
        {"https://db.example.org/t.php", false},
        {"HTTPS://10.1.2.3/t.php", false},
        {"no address", false}, // never sent: the connect fails on the address
        {"http://db.example.org/t.php", true},
        {"HTTP://u:p@10.1.2.3/t.php", true},
        {"http://127.0.0.1.example.org/t.php", true},
        {"http://127.0.0.1@db.example.org/t.php", true}, // user information, not the host
        {"http://127.0.0.256/t.php", true},
        {"http://0.0.0.0:8080/t.php", true},
        {"http://[::2]/t.php", true},
    };
    for (const auto &[address, asks] : cases)
        EXPECT_EQ(TunnelSendsPasswordInClear(QString::fromLatin1(address)), asks) << address;
}

// Refused: the connect fails with the refusal, and not a byte leaves.
TEST(TunnelClearText, RefusedConnectSendsNothing)
{
    // 0.0.0.0 is not loopback to the question, but reaches this machine: had anything been
    // sent, the port would have seen it.
    const SilentPort port;
    ClearTextHook hook(false);
    auto connection = TunnelConnection(QStringLiteral("http://webuser:websecret@0.0.0.0:%1/t.php").arg(port.Port()));
    try {
        connection->Open();
        FAIL() << "connected";
    } catch (const EMySQLError &e) {
        EXPECT_EQ(e.ErrorCode, 2026);
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  ClearTextTunnelRefused(QStringLiteral("http://0.0.0.0:%1/t.php").arg(port.Port())));
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("unencrypted")));
    }
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(port.Knocked(300));
    ASSERT_EQ(hook.questions.size(), 1);
    EXPECT_TRUE(hook.questions[0].contains(QLatin1String("unencrypted"))) << hook.questions[0].toStdString();
    EXPECT_TRUE(hook.questions[0].contains(QStringLiteral("0.0.0.0:%1").arg(port.Port())));
    EXPECT_FALSE(hook.questions[0].contains(QLatin1String("websecret")));

    // Without a hook nothing can ask: refused too.
    SetClearTextTunnelHook(nullptr);
    EXPECT_THROW(connection->Open(), EMySQLError);
    EXPECT_FALSE(port.Knocked(300));
}

// Allowed once per connection: a reconnect does not ask again, another connection does.
TEST(TunnelClearText, AskedOncePerConnection)
{
    const Relay relay;
    ClearTextHook hook(true);
    const QString url = QStringLiteral("http://0.0.0.0:%1/vellomarix-tunnel.php").arg(relay.Port());
    auto connection = TunnelConnection(url);
    connection->Open();
    ASSERT_TRUE(connection->Connected());
    EXPECT_EQ(vx::test::QueryValue(*connection, QStringLiteral("SELECT 7")), QStringLiteral("7"));
    connection->Close();
    connection->Open();
    ASSERT_TRUE(connection->Connected());
    EXPECT_EQ(hook.questions.size(), 1);

    auto another = TunnelConnection(url);
    another->Open();
    EXPECT_EQ(hook.questions.size(), 2);

    // Loopback and https do not ask.
    auto local = TunnelConnection(QString::fromUtf8(relay.Url()));
    local->Open();
    ASSERT_TRUE(local->Connected());
    EXPECT_EQ(hook.questions.size(), 2);
}
