#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLWaitLoop.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/access/ProviderConnection.h"
#include "tests/support/FaultProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace vx;
using namespace vx::test;

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "access_cancel_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

void RunEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The application must exist before the wait loop's wake-up notifier is made.
struct Application {
    Application() { EnsureApplication(); }
};

class CancelTest : private Application, public ::testing::Test {
protected:
    TMySQLWaitLoop loop;

    std::unique_ptr<TMySQLConnection> Connection()
    {
        auto connection = NewTestConnection();
        connection->OnExecute = loop.Handler();
        return connection;
    }
};

// A connection through the fault proxy; uncompressed, so the proxy can see its queries.
std::unique_ptr<TMySQLConnection> ThroughProxy(FaultProxy &proxy)
{
    auto connection = NewTestConnection();
    connection->Host = QStringLiteral("127.0.0.1");
    connection->Port = proxy.Port();
    connection->Compression = false;
    return connection;
}

} // namespace

TEST_F(CancelTest, ACancelledStatementEndsAtOnceAndItsSessionStays)
{
    TestDatabase db;
    SideConnection side;
    side.Query(QStringLiteral("CREATE TABLE `%1`.t (i INT) ENGINE=InnoDB").arg(db.Name()));
    auto connection = Connection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    const auto threadId = connection->ThreadId;
    const auto running = [&] {
        return side.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'")
                              .arg(threadId))
            != QLatin1String("0");
    };
    connection->ExecuteSQL(QStringLiteral("SET @kept = 7"));
    connection->ExecuteSQL(QStringLiteral("START TRANSACTION"));
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    // Cancelled once the server runs it, so the cancel has a statement on the server to end.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (running()) {
            poll.stop();
            loop.CancelCurrent();
        }
    });
    poll.start(20);
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("SELECT SLEEP(10)")), EMySQLCancel);
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(connection->Cancelled);
    EXPECT_FALSE(loop.CanCancel());
    EXPECT_FALSE(running());

    // The same session, with its variable and its open transaction.
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(connection->ThreadId, threadId);
    Receiver values;
    connection->ExecuteSQL(QStringLiteral("SELECT CONCAT_WS(',', @kept, CONNECTION_ID(), COUNT(*)) FROM t"), &values);
    EXPECT_EQ(values.firstValues, QStringList({QStringLiteral("7,%1,1").arg(threadId)}));
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (2)"));
    connection->ExecuteSQL(QStringLiteral("COMMIT"));
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(i ORDER BY i) FROM `%1`.t").arg(db.Name())),
              QStringLiteral("1,2"));
}

TEST_F(CancelTest, AStatementThatDoesNotStopCostsItsSessionAndSaysWhatItHeld)
{
    TestDatabase db;
    SideConnection side;
    side.Query(QStringLiteral("CREATE TABLE `%1`.t (i INT) ENGINE=InnoDB").arg(db.Name()));
    FaultProxy proxy(TestServer().Host, TestServer().Port);
    auto connection = ThroughProxy(proxy);
    connection->OnExecute = loop.Handler();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    connection->ExecuteSQL(QStringLiteral("SET @lost = 1"));
    // Words in any case, after other text: each is found.
    connection->ExecuteSQL(QStringLiteral("/* held */ Create Temporary Table kept (i INT)"));
    connection->ExecuteSQL(QStringLiteral("DO 1, Get_Lock('cancel-test', 0)"));
    connection->ExecuteSQL(QStringLiteral("START TRANSACTION"));
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    // The server's answers, and the stop the cancel sends, never arrive.
    QTimer::singleShot(300, [&] {
        proxy.SetMode(FaultProxy::Mode::BlackHole);
        loop.CancelCurrent();
    });
    QElapsedTimer timer;
    timer.start();
    try {
        connection->ExecuteSQL(QStringLiteral("SELECT SLEEP(5)"));
        ADD_FAILURE() << "the given-up session went unreported";
    } catch (const EMySQLError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("session"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("open transaction"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("user variables"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("temporary tables"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("locks"))) << e.what();
    }
    EXPECT_GE(timer.elapsed(), TMySQLConnection::StopWaitMs);
    EXPECT_LT(timer.elapsed(), TMySQLConnection::StopWaitMs + 1500);
    EXPECT_FALSE(connection->Connected());
    proxy.DropAll();
    proxy.SetMode(FaultProxy::Mode::Forward);

    // Said once: the next statement runs in a new session without a second report.
    Receiver values;
    connection->ExecuteSQL(QStringLiteral("SELECT IFNULL(@lost, 'none')"), &values);
    EXPECT_EQ(values.firstValues, QStringList({QStringLiteral("none")}));
}

TEST_F(CancelTest, RepeatedCancelsLeaveNoConnectionBehind)
{
    // A user of its own, so that other tests' sessions on the server do not count.
    SideConnection side;
    const QString user = QStringLiteral("vx_cancel_%1").arg(QCoreApplication::applicationPid());
    side.Query(QStringLiteral("CREATE OR REPLACE USER '%1'@'%%' IDENTIFIED BY 'cancel-pw'").arg(user));
    const auto sessions = [&] {
        return side.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '%1'").arg(user)).toInt();
    };
    {
        auto connection = Connection();
        connection->SetUserName(user);
        connection->Password = QStringLiteral("cancel-pw");
        for (int i = 0; i < 20; ++i) {
            // Connected first, so the cancel meets the statement and not the end of a connect.
            connection->Open();
            QTimer::singleShot(50, [this] { loop.CancelCurrent(); });
            // A cancel that meets the statement before the server does costs the session.
            EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("SELECT SLEEP(5)")), EVxError);
        }
    }
    EXPECT_TRUE(Eventually(5000, [&] { return sessions() == 0; })) << sessions() << " sessions left";
    side.Query(QStringLiteral("DROP USER '%1'@'%%'").arg(user));
}

TEST_F(CancelTest, CancelReachesTheOuterRequestAfterANestedOneEnds)
{
    auto outer = Connection();
    auto inner = Connection();
    outer->Open();
    inner->Open();
    bool innerDone = false;
    QTimer::singleShot(100, [&] {
        try {
            inner->ExecuteSQL(QStringLiteral("DO SLEEP(0.3)"));
            innerDone = true;
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    });
    QTimer::singleShot(800, [this] { loop.CancelCurrent(); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(outer->ExecuteSQL(QStringLiteral("SELECT SLEEP(5)")), EMySQLCancel);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(innerDone);
    EXPECT_TRUE(inner->Connected());
}

TEST_F(CancelTest, ANewerRequestGivesTheOuterOneUp)
{
    auto connection = Connection();
    connection->Open();
    Receiver inner;
    QTimer::singleShot(100, [&] {
        try {
            connection->ExecuteSQL(QStringLiteral("SELECT 42"), &inner);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("SELECT SLEEP(5)")), EMySQLCancel);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(inner.firstValues, QStringList({QStringLiteral("42")}));
    EXPECT_TRUE(connection->Connected());
}

TEST_F(CancelTest, ConnectToAHungPeerIsCancelledWithoutAnError)
{
    FaultProxy proxy(TestServer().Host, TestServer().Port);
    proxy.SetMode(FaultProxy::Mode::BlackHole);
    auto connection = ThroughProxy(proxy);
    connection->ConnectTimeout = 30;
    connection->OnExecute = loop.Handler();
    QTimer::singleShot(200, [this] { loop.CancelCurrent(); });
    QElapsedTimer timer;
    timer.start();
    connection->Open();
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_FALSE(connection->Connected());
    EXPECT_TRUE(connection->Cancelled);
    // A request on it connects first, which the same cancel ends as cancelled.
    QTimer::singleShot(200, [this] { loop.CancelCurrent(); });
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("DO 1")), EMySQLCancel);
    proxy.DropAll();
}

TEST_F(CancelTest, SynchronousModeNeverWaitsInTheLoop)
{
    auto connection = Connection();
    QList<TMySQLCursor> cursors;
    connection->OnCursor = [&](TMySQLCursor cursor) { cursors << cursor; };
    connection->BeginSynchron();
    connection->Open();
    Receiver receiver;
    connection->ExecuteSQL(QStringLiteral("SELECT 1"), &receiver);
    connection->EndSynchron();
    EXPECT_EQ(loop.Depth(), 0);
    EXPECT_FALSE(cursors.isEmpty());
    EXPECT_EQ(cursors.first(), crSQLWait);
    EXPECT_EQ(cursors.last(), crDefault);
}

TEST_F(CancelTest, OnlyARequestThatTakesLongerThanAMomentOrFollowsAStallTurnsTheEventLoop)
{
    auto connection = Connection();
    connection->Open();
    int ran = 0;
    const auto post = [&] { QTimer::singleShot(0, &loop, [&] { ++ran; }); };
    // Just served: a short statement is waited for without running what was posted meanwhile.
    // Tried a few times, as a loaded machine may make one take longer than the moment.
    bool waitedQuietly = false;
    for (int i = 0; i < 20 && !waitedQuietly; ++i) {
        QCoreApplication::processEvents();
        ran = 0;
        post();
        connection->ExecuteSQL(QStringLiteral("SELECT 1"));
        waitedQuietly = ran == 0;
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 1);
    }
    EXPECT_TRUE(waitedQuietly);
    // A statement longer than the moment serves the window while it runs, with Cancel offered.
    bool cancellable = false;
    QCoreApplication::processEvents();
    ran = 0;
    post();
    QTimer::singleShot(0, &loop, [&] { cancellable = loop.CanCancel(); });
    connection->ExecuteSQL(QStringLiteral("SELECT SLEEP(0.2)"));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(cancellable);
    // After a stall without events even a short statement serves the window first.
    QCoreApplication::processEvents();
    ran = 0;
    post();
    std::this_thread::sleep_for(std::chrono::milliseconds(TMySQLWaitLoop::ServedWithinMilliseconds + 30));
    connection->ExecuteSQL(QStringLiteral("SELECT 1"));
    EXPECT_EQ(ran, 1);
}

// A connection through each of the two providers that keep a session, routed through a fault
// proxy, with a table of its own that a second connection reads.
class LostConnection : private Application, public ::testing::TestWithParam<TMySQLLibraryType> {
protected:
    void SetUp() override
    {
        side.Query(QStringLiteral("CREATE TABLE `%1`.t (i INT) ENGINE=InnoDB").arg(db.Name()));
        connection = NewProviderConnection(GetParam());
        connection->Host = QStringLiteral("127.0.0.1");
        connection->Port = proxy.Port();
        connection->Compression = false; // so the proxy sees the queries
        connection->SetDatabaseName(db.Name());
        // A reconnect after a drop goes through unharmed.
        connection->OnExecute = [this](TMySQLConnection &, const std::shared_ptr<TMySQLThread> &thread) {
            if (dynamic_cast<TMySQLExecuteConnectThread *>(thread.get()) && armedAt >= 0
                && proxy.QueriesSeen() > armedAt)
                proxy.SetMode(FaultProxy::Mode::Forward);
            thread->Resume();
            thread->WaitFor();
            return true;
        };
        connection->Open();
        ASSERT_EQ(connection->Lib()->LibraryType, GetParam());
    }

    // The next statement's reply is lost: the server runs it, the client never hears.
    void LoseNextReply()
    {
        armedAt = proxy.QueriesSeen();
        proxy.SetMode(FaultProxy::Mode::DropAfterQuery);
    }
    void KillSession()
    {
        side.Query(QStringLiteral("KILL %1").arg(connection->ThreadId));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    QString Rows()
    {
        return side.Value(QStringLiteral("SELECT IFNULL(GROUP_CONCAT(i ORDER BY i), '') FROM `%1`.t").arg(db.Name()));
    }

    TestDatabase db;
    SideConnection side;
    FaultProxy proxy{TestServer().Host, TestServer().Port};
    std::unique_ptr<TMySQLConnection> connection;
    int armedAt = -1;
};

TEST_P(LostConnection, KilledIdleSessionIsRepairedTransparently)
{
    for (const QString &sql : {QStringLiteral("SELECT 1"), QStringLiteral("INSERT INTO t VALUES (1)")}) {
        const auto before = connection->ThreadId;
        KillSession();
        connection->ExecuteSQL(sql);
        EXPECT_TRUE(connection->Connected());
        EXPECT_NE(connection->ThreadId, before);
    }
    EXPECT_EQ(Rows(), QStringLiteral("1"));
}

TEST_P(LostConnection, AStatementWhoseReplyIsLostRunsOnce)
{
    side.Query(QStringLiteral("CREATE FUNCTION `%1`.f() RETURNS INT MODIFIES SQL DATA "
                              "BEGIN INSERT INTO t VALUES (1); RETURN 1; END")
                   .arg(db.Name()));
    const struct {
        const char *sql;
        const char *rows;
    } cases[] = {
        {"INSERT INTO t VALUES (1)", "1"},
        {"SELECT f()", "1"},                                        // reads, but writes through f
        {"/* add */ INSERT INTO t VALUES (1); SELECT 1", "1"},      // a batch behind a comment
        {"SELECT COUNT(*) FROM t", ""},                             // only reads: still not sent again
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        side.Query(QStringLiteral("DELETE FROM `%1`.t").arg(db.Name()));
        connection->ExecuteSQL(QStringLiteral("DO 1")); // connected before the drop is armed
        LoseNextReply();
        const int queries = proxy.QueriesSeen();
        try {
            connection->ExecuteSQL(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "a lost reply was taken for success";
        } catch (const EMySQLCancel &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("may have been executed"))) << e.what();
        }
        EXPECT_EQ(proxy.QueriesSeen(), queries + 1);
        EXPECT_EQ(Rows(), QString::fromUtf8(c.rows));
    }
}

TEST_P(LostConnection, ATransactionLostWithItsSessionIsReportedRolledBack)
{
    enum class Loss { IdleKill, LostReply, Cut, KeepAlivePing };
    const struct {
        const char *what;
        const char *begin; // nullptr: StartTransaction()
        Loss loss;
    } cases[] = {
        {"typed START TRANSACTION, idle kill", "START TRANSACTION", Loss::IdleKill},
        {"SET autocommit=0, idle kill", "SET autocommit=0", Loss::IdleKill},
        {"typed START TRANSACTION, lost reply", "START TRANSACTION", Loss::LostReply},
        {"SET autocommit=0, lost reply", "SET autocommit=0", Loss::LostReply},
        {"StartTransaction, connection cut", nullptr, Loss::Cut},
        {"typed BEGIN, found gone by the keep-alive ping", "BEGIN", Loss::KeepAlivePing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        side.Query(QStringLiteral("DELETE FROM `%1`.t").arg(db.Name()));
        connection->ExecuteSQL(QStringLiteral("DO 1"));
        if (c.begin)
            connection->ExecuteSQL(QString::fromUtf8(c.begin));
        else
            connection->StartTransaction();
        connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
        switch (c.loss) {
        case Loss::IdleKill: KillSession(); break;
        case Loss::LostReply: LoseNextReply(); break;
        case Loss::Cut: proxy.DropAll(); break;
        case Loss::KeepAlivePing:
            KillSession();
            connection->SetServerTimeout(1);
            EXPECT_TRUE(Eventually(5000, [&] { return !connection->Connected(); }));
            connection->SetServerTimeout(0);
            break;
        }
        const int queries = proxy.QueriesSeen();
        try {
            connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (2)"));
            ADD_FAILURE() << "the lost transaction went unnoticed";
        } catch (const EMySQLError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("rolled the transaction back"))) << e.what();
        }
        // Nothing was sent again on a new session.
        EXPECT_EQ(proxy.QueriesSeen(), queries + (c.loss == Loss::LostReply ? 1 : 0));
        EXPECT_FALSE(connection->InTransaction());
        EXPECT_EQ(Rows(), QString());
        // The next statement runs on a new session of its own, with autocommit on.
        connection->CommitTransaction();
        connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (3)"));
        EXPECT_EQ(Rows(), QStringLiteral("3"));
        EXPECT_TRUE(connection->Connected());
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, LostConnection, ::testing::Values(vx::ltDLL, vx::ltDirect), ProviderParamName);

TEST(KeepAlive, IdleConnectionOutlivesTheServerTimeout)
{
    EnsureApplication();
    auto connection = NewTestConnection();
    connection->Open();
    connection->ExecuteSQL(QStringLiteral("SET SESSION wait_timeout = 2"));
    connection->SetServerTimeout(1);
    RunEvents(4500);
    EXPECT_TRUE(connection->Connected());
    // The same session: no reconnect was needed.
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT CONNECTION_ID()")), QString::number(connection->ThreadId));

    connection->SetServerTimeout(100000);
    EXPECT_EQ(connection->ServerTimeout(), 65535);
    connection->SetServerTimeout(0);
    EXPECT_EQ(connection->ServerTimeout(), 0);
}

TEST(KeepAlive, AHungPeerNeverBlocksTheCaller)
{
    EnsureApplication();
    FaultProxy proxy(TestServer().Host, TestServer().Port);
    auto connection = ThroughProxy(proxy);
    connection->Open();
    connection->PingTimeoutMs = 500;
    connection->SetServerTimeout(1);
    proxy.SetMode(FaultProxy::Mode::BlackHole);

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(10);
    RunEvents(3000);
    EXPECT_LT(longestGap, 300);
    EXPECT_FALSE(connection->Connected());

    proxy.SetMode(FaultProxy::Mode::Forward);
    connection->ExecuteSQL(QStringLiteral("DO 1"));
    EXPECT_TRUE(connection->Connected());
}

// A connection dropped while its given-up statement still runs: the worker is then the last
// holder of the handle and of the provider's table, and must reach nothing else. Under the
// thread checker this runs the hand-over of each at every point of the worker's unwinding.
class DroppedWhileGivenUp : public CancelTest, public ::testing::WithParamInterface<TMySQLLibraryType> {};

TEST_P(DroppedWhileGivenUp, TheWorkerEndsWithWhatItOwns)
{
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto connection = NewProviderConnection(GetParam());
        connection->OnExecute = loop.Handler();
        connection->Open();
        const std::weak_ptr<TMySQLLibrary> table = connection->Lib();
        TMySQLConnection *raw = connection.get();
        // A newer request gives the statement up at a different moment each round.
        QTimer::singleShot(5 + i * 7, [raw] {
            try {
                raw->ExecuteSQL(QStringLiteral("DO 1"));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        });
        EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("SELECT SLEEP(0.5)")), EMySQLCancel);
        connection.reset();
        EXPECT_TRUE(Eventually(5000, [&table] { return table.expired(); })) << "a worker kept the provider's table";
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, DroppedWhileGivenUp, ::testing::Values(vx::ltDLL, vx::ltDirect, vx::ltPHP),
                         ProviderParamName);
