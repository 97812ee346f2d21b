/*
 * Runs SQL against a test server and checks what the connection reports afterwards: the counts and
 * texts in LastExecution(), the results handed to receivers, the current database and the entries
 * that reach its monitors. Scripts go out as one batch or, between BeginSingleStatements and
 * EndSingleStatements, statement by statement, and the script tests hold both ways to the same
 * expectations. LogRecorder listens through a monitor and CountSends steps into the execute hook,
 * so a test can see the log and the number of sends as well as the outcome. The tests of time
 * texts and of the cache limit work without a connection.
 */
#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLMonitor.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/support/FaultProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

// Keeps what a connection logs, entry by entry.
struct LogRecorder {
    TMySQLMonitor monitor;
    QStringList lines;
    // The handler keeps a pointer to this recorder, so the object must stay where it was built
    // while the monitor can call it. The connection is attached last, when the trace types and the
    // handler are already in place for the first entry.
    explicit LogRecorder(TMySQLConnection &connection, TMySQLTraceTypes types = TraceBit(ttQuery) | TraceBit(ttInfo))
    {
        monitor.TraceTypes = types;
        monitor.Active = true;
        monitor.OnMonitor = [this](TMySQLConnection *, const QString &text) { lines << text; };
        monitor.SetConnection(&connection);
    }
};

// Counts how often SQL text goes to the server for one ExecuteSQL call. The hook takes over
// running the thread, so it has to resume it and wait for it itself; the cast leaves other kinds
// of thread out of the count.
int CountSends(TMySQLConnection &connection, const QString &sql)
{
    int sends = 0;
    connection.OnExecute = [&sends](TMySQLConnection &, const std::shared_ptr<TMySQLThread> &thread) {
        if (dynamic_cast<TMySQLExecuteSQLThread *>(thread.get()))
            ++sends;
        thread->Resume();
        thread->WaitFor();
        return true;
    };
    connection.ExecuteSQL(sql);
    // The hook refers to the local counter, so it must not outlive this call.
    connection.OnExecute = nullptr;
    return sends;
}

} // namespace

TEST(Execute, ScriptsAsBatchAndOneByOne)
{
    TestDatabase db;
    auto connection = NewTestConnection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    // The single send expected in the first pass rests on this setting.
    ASSERT_TRUE(connection->MultiStatements);
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (i INT)"));
    const QString script = QStringLiteral("# fill\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2), (3);\nSELECT COUNT(*) FROM t;\n");

    for (bool single : {false, true}) {
        if (single)
            connection->BeginSingleStatements();
        LogRecorder log(*connection);
        EXPECT_EQ(CountSends(*connection, script), single ? 3 : 1);
        EXPECT_EQ(connection->LastExecution().StatementCount, 3);
        EXPECT_EQ(connection->LastExecution().ResultSetCount, 1);
        // One row from the first INSERT and two from the second make 3. The SELECT adds nothing,
        // although a SELECT run alone reports -1.
        EXPECT_EQ(connection->LastExecution().RowsAffected, 3);
        EXPECT_EQ(connection->LastExecution().ExecutedSQL, script);
        EXPECT_TRUE(connection->LastExecution().ErrorSQL.isEmpty());
        // The leading "# fill" comment is not logged. Only the INSERT with several rows brings an
        // info line, because the server sends that text for multi-row inserts and not for a single
        // row.
        const QStringList expected = {
            QStringLiteral("INSERT INTO t VALUES (1);"),
            QStringLiteral("INSERT INTO t VALUES (2), (3);"),
            QStringLiteral("# Records: 2  Duplicates: 0  Warnings: 0"),
            QStringLiteral("SELECT COUNT(*) FROM t;"),
        };
        EXPECT_EQ(log.lines, expected) << log.lines.join(QLatin1Char('|')).toStdString();
        if (single)
            connection->EndSingleStatements();
    }
}

// The server parses a batch one statement at a time, so the first INSERT takes effect before the
// syntax error in the second is found. Both ways of sending must therefore stop at the same point
// and report the same texts.
TEST(Execute, FailingSecondStatementStopsTheScript)
{
    TestDatabase db;
    auto connection = NewTestConnection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (i INT)"));
    SideConnection side;
    for (bool single : {false, true}) {
        if (single)
            connection->BeginSingleStatements();
        LogRecorder log(*connection);
        try {
            connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1); SELEC 2; INSERT INTO t VALUES (3);"));
            FAIL() << "the script did not fail";
        } catch (const EMySQLError &e) {
            EXPECT_EQ(e.ErrorCode, 1064);
        }
        // ErrorSQL holds just the statement that failed and ExecutedSQL just what succeeded before
        // it. Trimming keeps the blanks between statements out of the comparison.
        EXPECT_EQ(connection->LastExecution().ErrorSQL.trimmed(), QStringLiteral("SELEC 2;"));
        EXPECT_EQ(connection->LastExecution().ExecutedSQL.trimmed(), QStringLiteral("INSERT INTO t VALUES (1);"));
        // An assertion that ends the test, since the lines below index into the list.
        ASSERT_EQ(log.lines.size(), 3) << log.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(log.lines[0], QStringLiteral("INSERT INTO t VALUES (1);"));
        EXPECT_EQ(log.lines[1], QStringLiteral("SELEC 2;"));
        EXPECT_TRUE(log.lines[2].startsWith(QLatin1String("# ERROR 1064 (You have an error in your SQL syntax")))
            << log.lines[2].toStdString();
        EXPECT_TRUE(connection->Connected());
        if (single)
            connection->EndSingleStatements();
    }
    // The third statement never ran.
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(i) FROM `%1`.t").arg(db.Name())), QStringLiteral("1,1"));
}

TEST(Execute, CommentsOnlyAndWhatTheServerSays)
{
    auto connection = NewTestConnection();
    connection->Open();
    const QString comments = QStringLiteral("# nothing\n-- here\n");
    // Text without a statement is not sent at all, yet it still counts as executed and raises no
    // error.
    EXPECT_EQ(CountSends(*connection, comments), 0);
    EXPECT_EQ(connection->LastExecution().ExecutedSQL, comments);
    EXPECT_EQ(connection->LastExecution().StatementCount, 0);

    Receiver receiver;
    // The cast yields 1 and drops the "x" with a warning, which must show up both in the execution
    // record and at the receiver.
    connection->ExecuteSQL(QStringLiteral("SELECT CAST('1x' AS INT)"), &receiver);
    EXPECT_EQ(receiver.firstValues, QStringList({QStringLiteral("1")}));
    EXPECT_EQ(connection->LastExecution().WarningCount, 1);
    EXPECT_EQ(receiver.warnings, 1);
    EXPECT_EQ(connection->LastExecution().RowsAffected, -1);
}

TEST(Execute, ResultsGoToTheirReceivers)
{
    auto connection = NewTestConnection();
    connection->Open();

    // One receiver takes every result of a batch in turn; a batch is never streamed, so the
    // second result cannot run into "Commands out of sync".
    Receiver lone;
    // The receiver allows streaming here, but the batch overrides that wish, as the two true
    // values in buffered show.
    lone.wantsStored = false;
    connection->ExecuteSQL(QStringLiteral("SELECT 1; SELECT 2;"), &lone);
    EXPECT_EQ(lone.firstValues, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(lone.buffered, QList<bool>({true, true}));

    // A lone statement for a plain query streams.
    Receiver streamed;
    streamed.wantsStored = false;
    connection->ExecuteSQL(QStringLiteral("SELECT 7"), &streamed);
    EXPECT_EQ(streamed.firstValues, QStringList({QStringLiteral("7")}));
    EXPECT_EQ(streamed.buffered, QList<bool>({false}));

    // Several receivers: one result each, in order; a statement without a result set hands
    // its receiver nothing but its counts.
    Receiver first, second, third;
    TMySQLQueries queries{&first, &second, &third};
    connection->ExecuteSQLs(QStringLiteral("SELECT 'a'; DO 1; SELECT 'c';"), queries);
    EXPECT_EQ(first.firstValues, QStringList({QStringLiteral("a")}));
    // One entry that is empty: the receiver of DO 1 was served in its turn, so the third receiver
    // gets 'c' and not the second.
    EXPECT_EQ(second.firstValues, QStringList({QString()}));
    EXPECT_EQ(third.firstValues, QStringList({QStringLiteral("c")}));
    EXPECT_EQ(connection->LastExecution().ResultSetCount, 2);
    EXPECT_EQ(connection->LastExecution().StatementCount, 3);
}

TEST(Execute, UseStatementsAreFollowed)
{
    TestDatabase db;
    SideConnection side;
    // A name that begins with "database": it must not lose those letters.
    const QString odd = QStringLiteral("databases_old_%1").arg(QCoreApplication::applicationPid());
    side.Query(QStringLiteral("CREATE DATABASE `%1`").arg(odd));
    auto connection = NewTestConnection();
    connection->Open();
    int changeEvents = 0;
    connection->BeforeChangeDatabase = [&](TMySQLConnection &) { ++changeEvents; };

    const struct {
        QString sql;
        QString database;
    } cases[] = {
        {QStringLiteral("use `%1`;").arg(db.Name()), db.Name()},
        {QStringLiteral("USE %1").arg(odd), odd},
        {QStringLiteral("# switch back\nUSE `%1`; SELECT 1;").arg(db.Name()), db.Name()},
        {QStringLiteral("SELECT 1; USE %1;").arg(odd), odd},
    };
    // The cases alternate between the two databases, so a USE that went unnoticed would leave the
    // previous name in place and fail the comparison. They cover quoted and bare names, a comment
    // in front, and USE as first or last statement.
    for (const auto &c : cases) {
        connection->ExecuteSQL(c.sql);
        EXPECT_EQ(connection->DatabaseName(), c.database) << c.sql.toStdString();
    }
    // A USE that the server refuses must leave the last good name standing.
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("USE vx_no_such_database")), EMySQLError);
    EXPECT_EQ(connection->DatabaseName(), odd);
    // Following a USE in the SQL text does not raise BeforeChangeDatabase.
    EXPECT_EQ(changeEvents, 0);
    side.Query(QStringLiteral("DROP DATABASE `%1`").arg(odd));
}

TEST(Execute, GluedStatementsLeaveTheConnectionInStep)
{
    auto connection = NewTestConnection();
    connection->Open();
    connection->BeginSingleStatements();
    // A column named begin opens a block for the splitter, so the ";" after it ends nothing:
    // the server gets both statements as one text and answers twice.
    connection->ExecuteSQL(QStringLiteral("SELECT 1 AS begin, 2; SELECT 2;"));
    // If the second answer of the glued text were still unread, this query would meet it instead
    // of its own result, so getting 3 proves that both were taken off the line.
    Receiver receiver;
    connection->ExecuteSQL(QStringLiteral("SELECT 3"), &receiver);
    EXPECT_EQ(receiver.firstValues, QStringList({QStringLiteral("3")}));
}

TEST(Execute, AConnectionNeverOpenedConnectsFirst)
{
    // Open() is left out on purpose: ExecuteSQL has to make the connection itself.
    auto connection = NewTestConnection();
    Receiver receiver;
    connection->ExecuteSQL(QStringLiteral("SELECT 5"), &receiver);
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(receiver.firstValues, QStringList({QStringLiteral("5")}));
}

TEST(Execute, ExecutionTimeTexts)
{
    EXPECT_EQ(ExecutionTimeToStr(2, 1.5), QStringLiteral("1.50"));
    EXPECT_EQ(ExecutionTimeToStr(3, 0.25), QStringLiteral("0.250"));
    EXPECT_EQ(ExecutionTimeToStr(2, -1), QStringLiteral("???"));
    // 75 seconds become the time 0:01:15 in the system's long format. The expected text comes from
    // the same locale, so the test does not depend on the machine's language.
    EXPECT_EQ(ExecutionTimeToStr(2, 75), QLocale::system().toString(QTime(0, 1, 15), QLocale::LongFormat));
}

TEST(Monitor, TraceTypesCacheAndHandOver)
{
    auto connection = NewTestConnection();
    connection->Open();

    // Four monitors share one failing statement. The error comes under ttInfo and follows the
    // statement; the time line precedes it and appears only where ttQuery is traced too. The
    // blanks around the statement are trimmed off.
    LogRecorder errors(*connection, TraceBit(ttQuery) | TraceBit(ttInfo));
    LogRecorder timeOnly(*connection, TraceBit(ttTime));
    LogRecorder withTime(*connection, TraceBit(ttTime) | TraceBit(ttQuery));
    TMySQLMonitor inactive;
    inactive.SetConnection(connection.get());
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("  SELEC 1  ")), EMySQLError);
    ASSERT_EQ(errors.lines.size(), 2);
    EXPECT_EQ(errors.lines[0], QStringLiteral("SELEC 1"));
    EXPECT_TRUE(errors.lines[1].startsWith(QLatin1String("# ERROR 1064 (")));
    EXPECT_TRUE(errors.lines[1].endsWith(QLatin1Char(')')));
    EXPECT_TRUE(timeOnly.lines.isEmpty());
    ASSERT_EQ(withTime.lines.size(), 2);
    EXPECT_TRUE(withTime.lines[0].startsWith(QLatin1String("# ")));
    EXPECT_EQ(withTime.lines[1], QStringLiteral("SELEC 1"));
    EXPECT_TRUE(inactive.ExtractCacheText().isEmpty());

    // Cached while nobody listens; handed over in front of the next entry.
    TMySQLMonitor cached;
    cached.Active = true;
    cached.SetConnection(connection.get());
    connection->ExecuteSQL(QStringLiteral("DO 1"));
    QString received;
    cached.OnMonitor = [&](TMySQLConnection *, const QString &text) { received = text; };
    connection->ExecuteSQL(QStringLiteral("DO 2"));
    // The handler overwrites its text on each call, so finding both statements shows that the
    // cached one and the new one arrived in a single call.
    EXPECT_EQ(received, QStringLiteral("DO 1\r\nDO 2"));
}

TEST(Monitor, CacheKeepsTheNewestWholeStatements)
{
    TMySQLMonitor monitor;
    monitor.Active = true;
    monitor.SetMaxCacheSize(40);
    monitor.ExtractCacheText(); // the empty line the size change adds
    for (int i = 0; i < 10; ++i) {
        monitor.Append(nullptr, QStringLiteral("SELECT %1;").arg(i), ttQuery);
        monitor.Append(nullptr, QStringLiteral("# info %1").arg(i), ttInfo);
    }
    // An entry without ";" or with an open quote must not swallow the cache either.
    monitor.Append(nullptr, QStringLiteral("SELECT 'open"), ttQuery);
    // The three entries take 11, 10 and 14 characters with their line ends, 35 of the 40 allowed.
    // The pair for 8 needs another 21 and goes as a whole, so the cache never starts with an info
    // line cut off from its statement.
    EXPECT_EQ(monitor.CacheText(), QStringLiteral("SELECT 9;\r\n# info 9\r\nSELECT 'open\r\n"));
    monitor.SetUseCache(false);
    EXPECT_TRUE(monitor.CacheText().isEmpty());
}

TEST(Monitor, PasswordsAreMaskedInTheLogOnly)
{
    const struct {
        const char *sql, *logged;
    } cases[] = {
        {"CREATE USER 'u'@'%' IDENTIFIED BY 'se''cr\\'et'", "CREATE USER 'u'@'%' IDENTIFIED BY '***'"},
        {"GRANT ALL ON *.* TO u IDENTIFIED  BY\n\"pw\"", "GRANT ALL ON *.* TO u IDENTIFIED  BY\n'***'"},
        {"SET PASSWORD FOR 'u'@'%' = PASSWORD( 'x' )", "SET PASSWORD FOR 'u'@'%' = PASSWORD( '***' )"},
        {"ALTER USER u IDENTIFIED VIA mysql_native_password USING PASSWORD('x')",
         "ALTER USER u IDENTIFIED VIA mysql_native_password USING PASSWORD('***')"},
        {"SELECT 'IDENTIFIED BY' AS a", "SELECT 'IDENTIFIED BY' AS a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskPasswords(QString::fromUtf8(c.sql)), QString::fromUtf8(c.logged)) << c.sql;

    TestDatabase db;
    auto connection = NewTestConnection();
    connection->Open();
    LogRecorder log(*connection);
    const QString user = QStringLiteral("vx_u_%1").arg(QCoreApplication::applicationPid());
    connection->ExecuteSQL(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'topsecret'").arg(user));
    // Accounts belong to the whole server and not to a database, so this one has to be dropped by
    // name.
    connection->ExecuteSQL(QStringLiteral("DROP USER '%1'@'localhost'").arg(user));
    EXPECT_FALSE(log.lines.join(QString()).contains(QLatin1String("topsecret")));
    EXPECT_TRUE(log.lines.first().contains(QLatin1String("IDENTIFIED BY '***'")));
}
