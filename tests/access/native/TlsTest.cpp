// The built-in client over TLS against the test server, whose certificate (for 127.0.0.1
// and localhost) a throw-away CA of the server fixture signed.

#include "access/MySQLConnection.h"
#include "tests/access/ConnectionFixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <optional>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace vx;
using namespace vx::test;

namespace {

// The connection takes no CA file of its own; the provider then trusts OpenSSL's default
// verify paths, which honour SSL_CERT_FILE. Set (or unset) for one test, restored after.
class TrustStore {
public:
    explicit TrustStore(const QString &caFile) : saved_(Saved())
    {
        if (caFile.isEmpty())
            qunsetenv(kVariable);
        else
            qputenv(kVariable, caFile.toLocal8Bit());
    }
    ~TrustStore()
    {
        if (saved_)
            qputenv(kVariable, *saved_);
        else
            qunsetenv(kVariable);
    }
    TrustStore(const TrustStore &) = delete;
    TrustStore &operator=(const TrustStore &) = delete;

private:
    static constexpr const char *kVariable = "SSL_CERT_FILE";
    static std::optional<QByteArray> Saved()
    {
        return qEnvironmentVariableIsSet(kVariable) ? std::optional(qgetenv(kVariable)) : std::nullopt;
    }
    std::optional<QByteArray> saved_;
};

std::unique_ptr<TMySQLConnection> DirectConnection(const QString &host, bool ssl)
{
    auto connection = NewTestConnection();
    connection->SetLibraryType(ltDirect);
    connection->LibraryName.clear();
    connection->Host = host;
    connection->SSL = ssl;
    return connection;
}

// The error a connect raised; code 0 when it connected.
EMySQLError ConnectError(TMySQLConnection &connection)
{
    try {
        connection.Open();
    } catch (const EMySQLError &e) {
        return e;
    }
    return EMySQLError(QString(), 0);
}

// The value column of a one-row SHOW STATUS.
QByteArray StatusValue(TMySQLConnection &connection, const QByteArray &name)
{
    const auto &lib = *connection.Lib();
    MYSQL *mysql = connection.GetHandle();
    const QByteArray sql = "SHOW SESSION STATUS LIKE '" + name + "'";
    if (lib.mysql_real_query(mysql, sql.constData(), sql.size()) != 0)
        return "query failed: " + QByteArray(lib.mysql_error(mysql));
    MYSQL_RES *result = lib.mysql_store_result(mysql);
    if (!result)
        return "no result";
    QByteArray value;
    if (MYSQL_ROW row = lib.mysql_fetch_row(result))
        value = row[1] ? QByteArray(row[1], qsizetype(lib.mysql_fetch_lengths(result)[1])) : QByteArray();
    lib.mysql_free_result(result);
    return value;
}

} // namespace

TEST(NativeTls, ConnectsOverTlsWhenTheCaIsTrusted)
{
    ASSERT_FALSE(TestServer().CAFile.isEmpty()) << "the server fixture wrote no VX_TEST_CA";
    const TrustStore trust(TestServer().CAFile);
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        auto connection = DirectConnection(host, true);
        const EMySQLError error = ConnectError(*connection);
        ASSERT_EQ(error.ErrorCode, 0) << error.what();
        ASSERT_TRUE(connection->Connected());
        EXPECT_FALSE(StatusValue(*connection, "Ssl_cipher").isEmpty());
        EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT 6 * 7")), QStringLiteral("42"));
    }
}

TEST(NativeTls, PlainConnectionsStayPlain)
{
    // The server offers TLS but does not require it; without SSL nothing is encrypted.
    auto connection = DirectConnection(TestServer().Host, false);
    connection->Open();
    EXPECT_EQ(StatusValue(*connection, "Ssl_cipher"), QByteArray());
}

TEST(NativeTls, NameNotInTheCertificateFails)
{
    ASSERT_FALSE(TestServer().CAFile.isEmpty()) << "the server fixture wrote no VX_TEST_CA";
    // Needs a second name of the loopback address; the machine's own name often is one.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || QByteArray(name).isEmpty()
        || QByteArray(name).compare("localhost", Qt::CaseInsensitive) == 0)
        GTEST_SKIP() << "no host name other than localhost";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    bool loopback = false;
    if (::getaddrinfo(name, nullptr, &hints, &list) == 0) {
        for (addrinfo *a = list; a; a = a->ai_next)
            loopback = loopback
                || reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
        ::freeaddrinfo(list);
    }
    if (!loopback)
        GTEST_SKIP() << "the host name " << name << " is not a name of 127.0.0.1";

    const TrustStore trust(TestServer().CAFile);
    auto connection = DirectConnection(QString::fromLocal8Bit(name), true);
    const EMySQLError error = ConnectError(*connection);
    EXPECT_EQ(error.ErrorCode, 2026);
    EXPECT_TRUE(error.Message().contains(QStringLiteral("hostname mismatch"))) << error.what();
    EXPECT_FALSE(connection->Connected());
}

TEST(NativeTls, UntrustedCertificateFailsInsteadOfFallingBackToPlain)
{
    const TrustStore trust{QString()}; // the system's trust store only
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        auto connection = DirectConnection(host, true);
        EMySQLError error = ConnectError(*connection);
        // A server swamped by parallel tests may reset a handshake before the certificate is
        // checked: that attempt proves nothing and is made again.
        for (int attempt = 1; attempt < 5 && error.ErrorCode != 0 && !error.Message().contains(QStringLiteral("certificate")); ++attempt)
            error = ConnectError(*connection);
        EXPECT_EQ(error.ErrorCode, 2026);
        EXPECT_TRUE(error.Message().contains(QStringLiteral("certificate"))) << error.what();
        EXPECT_FALSE(connection->Connected());
        EXPECT_EQ(connection->GetHandle(), nullptr);
    }
}

TEST(NativeTls, ProviderTakesTheCaFileOfSslSet)
{
    ASSERT_FALSE(TestServer().CAFile.isEmpty()) << "the server fixture wrote no VX_TEST_CA";
    const TrustStore trust{QString()}; // the CA only through mysql_ssl_set
    const auto lib = TMySQLLibrary::Create(ltDirect, QString());
    MYSQL *mysql = lib->mysql_init(nullptr);
    lib->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, 5);
    ASSERT_TRUE(lib->RequireTLS(mysql));
    const QByteArray ca = QFile::encodeName(TestServer().CAFile);
    EXPECT_EQ(lib->mysql_ssl_set(mysql, nullptr, nullptr, ca.constData(), nullptr, nullptr), 0);
    const auto &server = TestServer();
    const bool connected = lib->mysql_real_connect(mysql, "localhost", server.User.toUtf8().constData(),
                                                   server.Password.toUtf8().constData(), nullptr, server.Port,
                                                   nullptr, 0)
        != nullptr;
    EXPECT_TRUE(connected) << lib->mysql_error(mysql);
    if (connected) {
        const QByteArray sql = "SHOW SESSION STATUS LIKE 'Ssl_version'";
        ASSERT_EQ(lib->mysql_real_query(mysql, sql.constData(), sql.size()), 0) << lib->mysql_error(mysql);
        MYSQL_RES *result = lib->mysql_store_result(mysql);
        ASSERT_NE(result, nullptr);
        MYSQL_ROW row = lib->mysql_fetch_row(result);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(QByteArray(row[1]).startsWith("TLSv1.")) << row[1];
        lib->mysql_free_result(result);
    }
    lib->mysql_close(mysql);
}
