// The HTTP tunnel over https: the relay under php -S behind a TLS front in the test, with
// certificates of a throw-away authority.

#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/tunnel/TunnelClient.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/access/tunnel/RelayServer.h"
#include "tests/support/TlsFront.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <vector>

using namespace vx;
using namespace vx::test;
using namespace std::chrono_literals;

namespace {

// ---- The suite ----------------------------------------------------------------------------

class HttpsTunnel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A peer that hangs up while the front writes must not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        relay = new vx::test::Relay;
        directory = new QTemporaryDir;
        authority = new Issued(MakeCertificate("Vellomarix Test CA"));
        server = new Issued(MakeCertificate("127.0.0.1", authority, "IP:127.0.0.1,DNS:localhost"));
        stranger = new Issued(MakeCertificate("elsewhere.invalid", authority, "DNS:elsewhere.invalid"));
        authorityFile = directory->filePath(QStringLiteral("ca.pem"));
        ASSERT_TRUE(WritePem(authority->Cert.get(), authorityFile));
    }
    static void TearDownTestSuite()
    {
        tunnel::SetCertificateAuthorityFile(QString());
        delete stranger;
        delete server;
        delete authority;
        delete directory;
        delete relay;
    }
    void TearDown() override { tunnel::SetCertificateAuthorityFile(QString()); }

    static std::unique_ptr<TMySQLConnection> Connection(const TlsFront &front)
    {
        auto connection = vx::test::NewTestConnection();
        connection->SetLibraryType(ltPHP);
        connection->LibraryName = front.Url();
        return connection;
    }

    // The message of the failed connect; empty when it did connect.
    static QString ConnectError(TMySQLConnection &connection)
    {
        try {
            connection.Open();
        } catch (const EMySQLError &error) {
            EXPECT_EQ(error.ErrorCode, int(tunnel::TunnelErrConnect)) << error.what();
            return error.Message();
        }
        return QString();
    }

    static inline vx::test::Relay *relay = nullptr;
    static inline QTemporaryDir *directory = nullptr;
    static inline Issued *authority = nullptr, *server = nullptr, *stranger = nullptr;
    static inline QString authorityFile;
};

TEST_F(HttpsTunnel, AnUnknownAuthorityIsRefused)
{
    // The system's store does not know the throw-away authority.
    tunnel::SetCertificateAuthorityFile(QString());
    TlsFront front(*server, relay->Port());
    auto connection = Connection(front);
    const QString error = ConnectError(*connection);
    EXPECT_TRUE(error.contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(connection->Connected());
    EXPECT_GE(front.Accepted(), 1);
    // Nothing reached the relay: no request went through without the check.
    EXPECT_EQ(front.Forwarded(), 0);
}

TEST_F(HttpsTunnel, ATrustedAuthorityLetsTheConnectionThrough)
{
    tunnel::SetCertificateAuthorityFile(authorityFile);
    TlsFront front(*server, relay->Port());
    auto connection = Connection(front);
    connection->Open();
    ASSERT_TRUE(connection->Connected());
    EXPECT_EQ(vx::test::QueryValue(*connection, QStringLiteral("SELECT 6 * 7")), QStringLiteral("42"));
    connection->ExecuteSQL(QStringLiteral("SELECT 1"));
    connection->Close();
    EXPECT_GE(front.Forwarded(), 1);
}

// The client's handle outlives a request: a cleared setting must not stay on it.
TEST_F(HttpsTunnel, ClearingTheAuthorityReturnsToTheSystemStore)
{
    TlsFront front(*server, relay->Port());
    tunnel::TTunnelClient client;
    ASSERT_TRUE(client.SetAddress(front.Url().toUtf8()));
    client.SetConnectTimeout(30); // handshakes are slow under a loaded sanitizer build
    tunnel::SetCertificateAuthorityFile(authorityFile);
    EXPECT_EQ(client.Post("a=0").HttpStatus, 200);
    tunnel::SetCertificateAuthorityFile(QString());
    const tunnel::TResponse refused = client.Post("a=0");
    EXPECT_EQ(refused.ErrorCode, tunnel::TunnelErrConnect);
    EXPECT_TRUE(refused.ErrorText.contains(QLatin1String("certificate"))) << refused.ErrorText.toStdString();
    EXPECT_EQ(front.Forwarded(), 1);
}

TEST_F(HttpsTunnel, ACertificateForAnotherHostIsRefused)
{
    tunnel::SetCertificateAuthorityFile(authorityFile);
    TlsFront front(*stranger, relay->Port());
    auto connection = Connection(front);
    const QString error = ConnectError(*connection);
    EXPECT_TRUE(error.contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("host name"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(front.Forwarded(), 0);
}

} // namespace
