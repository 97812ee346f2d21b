// What the windows read from a connection, through every provider: the end of a batch of
// results, when the connection was last established, and what the provider can do.

#include "tests/access/ProviderConnection.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace vx;
using vx::test::ProviderName;

namespace {

class ProviderEntryPoints : public vx::test::ProviderTest {};

} // namespace

// Reading a batch's results one after the other: a failing statement is answered 1, and once
// nothing is left the answer is -1, however often it is asked, as the client library does.
TEST_P(ProviderEntryPoints, NextResultAnswersMinusOneWhenNothingIsLeft)
{
    const auto &lib = *connection->Lib();
    MYSQL *mysql = connection->GetHandle();
    ASSERT_NE(mysql, nullptr);
    const struct {
        const char *batch;
        bool sent;                // the first statement succeeds
        std::vector<int> answers; // of the next result, after each result read
    } cases[] = {
        {"SELECT 1", true, {-1, -1, -1}},
        {"DO 1", true, {-1, -1, -1}},
        {"SELECT 1; SELECT 2", true, {0, -1, -1, -1}},
        {"SELECT 1; DO 2", true, {0, -1, -1, -1}},
        {"SELECT 1; SELECT no_such_column; SELECT 3", true, {1, -1, -1}},
        {"SELECT no_such_column; SELECT 2", false, {-1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(ProviderName(GetParam())) + ": " + c.batch);
        const QByteArray sql(c.batch);
        const bool sent = lib.mysql_real_query(mysql, sql.constData(), (unsigned long)(sql.size())) == 0;
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(lib.mysql_errno(mysql) == 0, c.sent);
        std::vector<int> answers;
        for (int next = 0; sent && next == 0;) {
            if (MYSQL_RES *result = lib.mysql_store_result(mysql))
                lib.mysql_free_result(result);
            answers.push_back(next = lib.mysql_next_result(mysql));
        }
        EXPECT_EQ(lib.mysql_more_results(mysql), 0);
        answers.push_back(lib.mysql_next_result(mysql));
        answers.push_back(lib.mysql_next_result(mysql));
        EXPECT_EQ(answers, c.answers);
    }
    // The handle is still in step with the server.
    EXPECT_EQ(vx::test::QueryBytes(*connection, "SELECT 42"), QByteArray("42"));
}

// The status bar shows since when the connection is up: the end of the last connect that
// succeeded, renewed by a reconnect, kept by a failed attempt.
TEST_P(ProviderEntryPoints, LastConnectTimeIsWhenTheLastConnectSucceeded)
{
    const QDateTime first = connection->LastConnectTime;
    ASSERT_TRUE(first.isValid());
    EXPECT_LE(first, QDateTime::currentDateTime());

    connection->Close();
    EXPECT_EQ(connection->LastConnectTime, first);
    QThread::msleep(20);
    const QDateTime before = QDateTime::currentDateTime();
    connection->Open();
    const QDateTime second = connection->LastConnectTime;
    EXPECT_GE(second, before);
    EXPECT_LE(second, QDateTime::currentDateTime());

    connection->Close();
    connection->Password = QStringLiteral("not the password");
    EXPECT_THROW(connection->Open(), EMySQLError);
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(connection->LastConnectTime, second);
}

// The capability table against what the server sees: a claim that does not hold fails, and so
// does a denial of what the provider does anyway.
TEST_P(ProviderEntryPoints, TheCapabilitiesSayWhatTheProviderDoes)
{
    const TMySQLCapabilities &claimed = connection->Capabilities();

    // A session: a variable set in one statement is there in the next.
    connection->ExecuteSQL(QStringLiteral("SET @vx_probe = 5;"));
    EXPECT_EQ(test::QueryValue(*connection, QStringLiteral("SELECT @vx_probe")) == QStringLiteral("5"), claimed.Session)
        << ProviderName(GetParam());

    // Transactions: a rolled-back row is gone for everybody else.
    test::SideConnection side;
    side.Query(QStringLiteral("CREATE TABLE %1.t (a INT) ENGINE=InnoDB").arg(db.Name()));
    connection->StartTransaction();
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1);"));
    connection->RollbackTransaction();
    EXPECT_EQ(side.Value(QStringLiteral("SELECT COUNT(*) FROM %1.t").arg(db.Name())),
              claimed.Transactions ? QStringLiteral("0") : QStringLiteral("1"))
        << ProviderName(GetParam());

    // A socket of its own to wait on.
    const auto &lib = *connection->Lib();
    EXPECT_EQ(lib.mysql_get_socket && lib.mysql_get_socket(connection->GetHandle()) >= 0, claimed.WaitableSocket)
        << ProviderName(GetParam());
}

VX_INSTANTIATE_FOR_EVERY_PROVIDER(ProviderEntryPoints);
