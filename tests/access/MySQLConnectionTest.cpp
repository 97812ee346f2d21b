/*
 * Runs TMySQLConnection against a test server and checks what it reports, what it sends and which
 * state a failure leaves behind. A typical test takes a connection from the fixture, sets its
 * properties, opens it and compares its own view with the server's answers. Where another
 * session's view matters, a SideConnection asks the server separately, and a TestDatabase provides
 * a schema to work in. Failures are expected as typed exceptions, often followed by checks that
 * the earlier state was kept. A few checks use a TMySQLConnection that is not opened, for logic
 * that needs no server.
 */
#include "access/CodePage.h"
#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "tests/access/ConnectionFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

// Gives the error code of a failed Open, or 0 if it succeeded, so that a test can compare it in
// one line. Exceptions other than EMySQLError pass through to the test.
int ConnectError(TMySQLConnection &connection)
{
    try {
        connection.Open();
    } catch (const EMySQLError &e) {
        // Whatever the code, the user must get some text with it.
        EXPECT_FALSE(e.Message().isEmpty());
        return e.ErrorCode;
    }
    return 0;
}

} // namespace

TEST(Connect, LearnsVersionCharsetAndThreadId)
{
    // Setting properties comes before Open, as the connection is made from them.
    auto connection = NewTestConnection();
    connection->Open();
    ASSERT_TRUE(connection->Connected());
    SideConnection side;
    // The expected version is read in another session and parsed separately, so the connection's
    // own value is not compared with itself.
    EXPECT_EQ(connection->ServerVersion, ParseVersionText(side.Value(QStringLiteral("SELECT VERSION()"))));
    // MySQL's usual number for a version is major * 10000 + minor * 100 + patch, so 10.0.0 gives
    // 100000.
    EXPECT_GE(connection->ServerVersion, 100000);
    EXPECT_TRUE(connection->ServerVersionStr.startsWith(QLatin1String("10.")));
    EXPECT_TRUE(connection->MultiStatements);
    EXPECT_EQ(connection->Charset(), QStringLiteral("utf8mb4"));
    EXPECT_EQ(connection->CodePage(), CP_UTF8);
    // The server's own id for this session must agree, since a KILL sent with another number would
    // hit someone else.
    EXPECT_EQ(QString::number(connection->ThreadId), QueryValue(*connection, QStringLiteral("SELECT CONNECTION_ID()")));
}

// Covers a refusal by the server, a port without a listener and a name that does not resolve. Each
// must raise its own code and leave the object disconnected.
TEST(Connect, FailuresRaiseTheProviderErrorAndStayDisconnected)
{
    {
        auto connection = NewTestConnection();
        connection->Password = QStringLiteral("wrong password");
        try {
            connection->Open();
            FAIL() << "connected with a wrong password";
        } catch (const EMySQLError &e) {
            // The server's code for denied access. Codes from 2000 on, as used below, come from
            // the client side, before a server has answered.
            EXPECT_EQ(e.ErrorCode, 1045);
            EXPECT_TRUE(e.Message().contains(QLatin1String("Access denied"))) << e.what();
        }
        EXPECT_FALSE(connection->Connected());
        // A failed attempt must not leave a half-open handle behind, or the next Open would start
        // from it.
        EXPECT_EQ(connection->GetHandle(), nullptr);
        // The same connection succeeds once the password is right.
        connection->Password = TestServer().Password;
        connection->Open();
        EXPECT_TRUE(connection->Connected());
    }
    {
        auto connection = NewTestConnection();
        connection->Port = 1; // nothing listens there
        EXPECT_EQ(ConnectError(*connection), 2002);
        EXPECT_FALSE(connection->Connected());
    }
    {
        auto connection = NewTestConnection();
        // The ending .invalid is reserved and does not resolve, so the lookup fails on any
        // network.
        connection->Host = QStringLiteral("no-such-host.invalid");
        EXPECT_EQ(ConnectError(*connection), 2005);
        EXPECT_FALSE(connection->Connected());
    }
}

TEST(Connect, SslIsNeverSilentlyDropped)
{
    // The test server's certificate comes from a CA nobody trusts here: a connection that
    // asks for TLS must fail rather than go on in plain text.
    for (const auto type : {ltDLL, ltDirect}) {
        SCOPED_TRACE(type == ltDLL ? "client library" : "built-in client");
        auto connection = NewTestConnection();
        connection->SetLibraryType(type);
        // The built-in client runs with an empty library name; the other round keeps the name it
        // was given.
        if (type == ltDirect)
            connection->LibraryName.clear();
        connection->SSL = true;
        // Declared outside the retry loop, because the checks after it look at the last attempt.
        QString message;
        int code = 0;
        // A server swamped by parallel tests may reset a handshake before the certificate
        // is checked: that attempt proves nothing and is made again.
        for (int attempt = 0; attempt < 5 && !message.contains(QLatin1String("certificate"), Qt::CaseInsensitive); ++attempt) {
            try {
                // Reset for each attempt. If an earlier attempt was cut off and a later one
                // connects, the code is 0 and the check for 2026 fails, as it should.
                code = 0;
                connection->Open();
                break; // connected: the failure below says so
            } catch (const EMySQLError &e) {
                code = e.ErrorCode;
                message = e.Message();
            }
        }
        // The TLS error itself, not some other failure on the way.
        EXPECT_EQ(code, 2026) << message.toStdString();
        // A reset handshake could carry the same error code, so the text must show that the
        // certificate was the reason.
        EXPECT_TRUE(message.contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << message.toStdString();
        EXPECT_FALSE(connection->Connected());
    }
}

TEST(Connect, DisconnectAndReconnect)
{
    auto connection = NewTestConnection();
    connection->Open();
    // Copied before Close, as the member changes with the next connect.
    const auto firstThread = connection->ThreadId;
    connection->Close();
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(connection->GetHandle(), nullptr);
    connection->Open();
    EXPECT_TRUE(connection->Connected());
    // A new session gets a new id. The same id would mean that the old session was never left.
    EXPECT_NE(connection->ThreadId, firstThread);
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT 1")), QStringLiteral("1"));
}

TEST(Connect, AutostartRunsAfterEveryConnect)
{
    auto connection = NewTestConnection();
    // A user variable belongs to one session and is gone after a disconnect, so it shows whether
    // the statement ran again.
    connection->Autostart = QStringLiteral("SET @vx_autostart = 42;");
    // Two rounds on the same object: the value in the second can only come from a second run of
    // the autostart text.
    for (int round = 0; round < 2; ++round) {
        connection->Open();
        EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT @vx_autostart")), QStringLiteral("42"));
        connection->Close();
    }
}

// Each handler appends to one list, and the complete list is compared, so a missing, extra or
// misplaced call shows up.
TEST(Connect, WindowServicesAreCalledInOrder)
{
    QStringList calls; // outlives the connection, whose destructor still reports
    auto connection = NewTestConnection();
    connection->BeforeConnect = [&](TMySQLConnection &) { calls << QStringLiteral("BeforeConnect"); };
    connection->AfterConnect = [&](TMySQLConnection &c) {
        // The state is recorded inside the handler: 1 here means that the connection already
        // counts as connected when AfterConnect runs.
        calls << QStringLiteral("AfterConnect:%1").arg(c.Connected());
    };
    connection->BeforeDisconnect = [&](TMySQLConnection &) { calls << QStringLiteral("BeforeDisconnect"); };
    connection->AfterDisconnect = [&](TMySQLConnection &c) {
        // Records 0, because the connection must already be closed when this handler is called.
        calls << QStringLiteral("AfterDisconnect:%1").arg(c.Connected());
    };
    connection->BeforeExecuteSQL = [&](TMySQLConnection &, const QString &sql) { calls << QStringLiteral("Before:") + sql; };
    connection->AfterExecuteSQL = [&](TMySQLConnection &, const QString &sql) { calls << QStringLiteral("After:") + sql; };
    // As the main window does: resume the worker and wait for it.
    connection->OnExecute = [&](TMySQLConnection &, const std::shared_ptr<TMySQLThread> &thread) {
        // The thread has to arrive created but not yet started; starting it is the handler's task.
        calls << QStringLiteral("OnExecute:%1").arg(thread->State() == TMySQLThread::TState::Created);
        thread->Resume();
        // Waits in steps of 100 ms. The handler must not return while the worker is still running,
        // as the caller goes on with its result.
        while (!thread->WaitForDone(100)) {
        }
        // Reports success unless the worker was given up while waiting.
        return !thread->Abandoned();
    };

    connection->Open();
    // A misspelt statement, chosen to show that the After handler is called even when the
    // statement fails.
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("SELEC 1")), EMySQLError);
    connection->Close();

    // Connecting goes through OnExecute but not through the Before and After SQL handlers, and
    // disconnecting uses no worker at all.
    const QStringList expected = {
        QStringLiteral("BeforeConnect"),   QStringLiteral("OnExecute:1"), QStringLiteral("AfterConnect:1"),
        QStringLiteral("Before:SELEC 1"),  QStringLiteral("OnExecute:1"), QStringLiteral("After:SELEC 1"),
        QStringLiteral("BeforeDisconnect"), QStringLiteral("AfterDisconnect:0"),
    };
    EXPECT_EQ(calls, expected);

    // Synchronous mode runs on the calling thread without the wait handler.
    calls.clear();
    // Calls to BeginSynchron and EndSynchron are counted, so they can be nested.
    connection->BeginSynchron();
    connection->Open();
    connection->ExecuteSQL(QStringLiteral("DO 1"));
    connection->EndSynchron();
    connection->EndSynchron(); // never below zero
    // Only the wait handler must be missing; the other handlers are still set and may add their
    // entries.
    EXPECT_FALSE(calls.contains(QStringLiteral("OnExecute:1")));
    EXPECT_FALSE(connection->Synchron());
}

// The connection is never opened, as converting a value needs no server.
TEST(Connect, ConvertErrorsGoToTheHandlerOrRaise)
{
    TMySQLConnection connection;
    // Packs the exception without throwing it, in the form in which a caught conversion error
    // would be passed on.
    const auto error = std::make_exception_ptr(EConvertError(QStringLiteral("bad date")));
    EXPECT_THROW(connection.DoConvertError(nullptr, QStringLiteral("x"), error), EConvertError);

    QString seen;
    // With a handler set, the error is not raised any more. The handler receives the original
    // text, which is what it needs to show or replace the value.
    connection.OnConvertError = [&](TField *, const QString &text, std::exception_ptr) { seen = text; };
    connection.DoConvertError(nullptr, QStringLiteral("2024-13-45"), error);
    EXPECT_EQ(seen, QStringLiteral("2024-13-45"));
}

// Each value is escaped, sent as a literal and read back. It must return unchanged, which fails if
// a character ends the literal early or is altered on the way.
TEST(ServerQuoting, HostileValuesRoundTripThroughTheServer)
{
    auto connection = NewTestConnection();
    connection->Open();
    // The backslash at the end of a value would escape the closing quote if it were sent as it is.
    // The text with a zero character needs its length of 10 (3 + 1 + 6), or it would end at the
    // zero. The last value is empty and must still give a complete literal.
    const QString values[] = {
        QStringLiteral("it's"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("\\'; DROP TABLE x; -- "),
        QStringLiteral("quote\" and `tick`"),
        QString::fromUtf16(u"nul\u0000inside", 10),
        QStringLiteral("line\nbreak\r\x1a"),
        QString::fromUtf8("Жизнь, 表示, ελληνικά"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80"),
        QString(),
    };
    for (const QString &value : values) {
        const QString sql = QStringLiteral("SELECT ") + connection->EscapeString(value);
        EXPECT_EQ(QueryValue(*connection, sql), value) << sql.toStdString();
    }
    EXPECT_EQ(connection->UnescapeString(QStringLiteral("'abc'")), QStringLiteral("abc"));
    // A single quote cannot be both the opening and the closing one, so the text stays as it is.
    EXPECT_EQ(connection->UnescapeString(QStringLiteral("'")), QStringLiteral("'"));
}

TEST(ServerQuoting, EscapingFollowsAMultiByteCharacterSet)
{
    auto connection = NewTestConnection();
    connection->Open();
    // Changing the character set on an open connection has to reach the client's escaping as well
    // as the server.
    connection->SetCharset(QStringLiteral("sjis"));
    EXPECT_EQ(connection->Charset(), QStringLiteral("sjis"));
    EXPECT_EQ(connection->CodePage(), 932u);
    // Asks the server, because the two sides must agree on how the bytes of a statement are read.
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT @@character_set_client")), QStringLiteral("sjis"));

    // U+8868 is 0x95 0x5C in Shift-JIS: its trail byte is a backslash. An escaper that
    // does not know the character set doubles it and ends the literal early.
    const QString value = QString::fromUtf8("表' OR 1=1 -- ");
    // Makes sure of the premise: if the encoding gave other bytes, the test would pass without
    // testing anything.
    ASSERT_EQ(CodePage::Encode(value, 932).left(2), QByteArray("\x95\x5C"));
    const QString sql = QStringLiteral("SELECT ") + connection->EscapeString(value);
    // The reply is fetched as raw bytes and decoded here with code page 932, so the check does not
    // rest on the connection's own decoding.
    const QByteArray bytes = QueryBytes(*connection, connection->LibEncode(sql));
    EXPECT_EQ(CodePage::Decode(bytes, 932), value);
}

// Names with quoting characters must create exactly the table that was meant, and unescaping must
// give the name back.
TEST(ServerQuoting, HostileIdentifiersNameExactlyTheirObject)
{
    TestDatabase db;
    auto connection = NewTestConnection();
    connection->Open();
    // In MySQL a backtick inside a quoted name is doubled, so a`b is written `a``b`. The name made
    // of two backticks is the hardest case, as it could be taken for an empty quoted name.
    const QString names[] = {
        QStringLiteral("a`b"),     QStringLiteral("``"),     QStringLiteral("x'y\"z"),
        QStringLiteral("back\\slash"), QString::fromUtf8("Жизнь表"), QStringLiteral("semi;colon -- x"),
    };
    for (const QString &name : names) {
        const QString quoted = connection->EscapeIdentifier(name);
        EXPECT_EQ(connection->UnescapeIdentifier(quoted), name) << quoted.toStdString();
        // The table name is qualified, as this test does not set a database. Both arguments are
        // filled in by one call, so a % in the first could not be taken for a placeholder.
        connection->ExecuteSQL(QStringLiteral("CREATE TABLE %1.%2 (i INT)").arg(connection->EscapeIdentifier(db.Name()), quoted));
    }
    // The names come from the server's list, which shows what was really created and not what the
    // client believes.
    SideConnection side;
    QStringList tables;
    for (const auto &row : side.Query(QStringLiteral("SHOW TABLES FROM `%1`").arg(db.Name())))
        tables << row.front();
    tables.sort();
    QStringList expected(std::begin(names), std::end(names));
    // The server's order need not be the order of creation, so both lists are sorted before they
    // are compared.
    expected.sort();
    EXPECT_EQ(tables, expected);

    // Blanks around the quoted name are dropped, and \_ becomes a plain underscore.
    EXPECT_EQ(connection->UnescapeIdentifier(QStringLiteral("  `a\\_b`  ")), QStringLiteral("a_b"));
}

TEST(ServerQuoting, CharactersTheConnectionCannotCarryAreRefused)
{
    TestDatabase db;
    SideConnection side;
    // The row '?' is the trap: a lossy conversion would replace Ж by ?, and the DELETE below would
    // then remove this row.
    side.Query(QStringLiteral("CREATE TABLE `%1`.t (name VARCHAR(10)) CHARACTER SET latin1;"
                              "INSERT INTO `%1`.t VALUES ('?'), ('keep')").arg(db.Name()));
    auto connection = NewTestConnection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    connection->SetCharset(QStringLiteral("latin1"));
    // MySQL's latin1 is really Windows-1252, which is why the euro sign exists in it, as byte
    // 0x80; é is 0xE9.
    EXPECT_EQ(connection->CodePage(), 1252u);

    const QString cyrillic = QString::fromUtf8("Ж");
    try {
        connection->ExecuteSQL(QStringLiteral("DELETE FROM t WHERE name = '") + cyrillic + QLatin1Char('\''));
        FAIL() << "a statement with a character latin1 cannot hold was sent";
    } catch (const ECodePageError &e) {
        // The exception names the character that does not fit, so that the message can show it to
        // the user.
        EXPECT_EQ(e.Character, U'Ж');
        EXPECT_TRUE(e.Message().contains(cyrillic)) << e.what();
    }
    // Escaping refuses the character as well, so it is stopped before a statement is put together.
    EXPECT_THROW(connection->EscapeIdentifier(cyrillic), ECodePageError);
    EXPECT_THROW(connection->EscapeString(cyrillic), ECodePageError);
    // Nothing was changed on the server: the "?" row is still there.
    EXPECT_EQ(side.Value(QStringLiteral("SELECT COUNT(*) FROM `%1`.t").arg(db.Name())), QStringLiteral("2"));
    // Latin-1 letters and the euro sign go through.
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT HEX(") + connection->EscapeString(QString::fromUtf8("é€")) + QLatin1Char(')')),
              QStringLiteral("E980"));
}

// The name is remembered only after a successful change, and it outlasts a disconnect.
TEST(Charset, ChangesAndTheirRules)
{
    auto connection = NewTestConnection();
    // Disconnected: nothing happens.
    connection->SetCharset(QStringLiteral("latin1"));
    EXPECT_TRUE(connection->Charset().isEmpty());

    connection->Open();
    connection->SetCharset(QStringLiteral("latin1"));
    // A name that contains SQL must raise an error and not be passed on as a statement.
    EXPECT_THROW(connection->SetCharset(QStringLiteral("utf8; DROP DATABASE x")), EMySQLError);
    EXPECT_THROW(connection->SetCharset(QStringLiteral("nosuchcharset")), EMySQLError);
    // Both failed changes must leave the last working character set in place.
    EXPECT_EQ(connection->Charset(), QStringLiteral("latin1"));

    // The remembered character set is applied again after a reconnect.
    connection->Close();
    connection->Open();
    EXPECT_EQ(connection->Charset(), QStringLiteral("latin1"));
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT @@character_set_client")), QStringLiteral("latin1"));
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT @@character_set_results")), QStringLiteral("latin1"));
}

TEST(Charset, NamesGiveCodePages)
{
    // Aliases of one character set share a code page, such as latin1, latin1_de and german1. The
    // value 0 means that there is no code page, both for sets that have none, like dec8, and for
    // unknown or empty names.
    const struct {
        const char *name;
        quint16 codePage;
    } cases[] = {
        {"utf8", 65001},   {"utf8mb3", 65001}, {"utf8mb4", 65001}, {"utf7", 65000},
        {"latin1", 1252},  {"latin1_de", 1252}, {"german1", 1252}, {"latin2", 28592},
        {"cp1251", 1251},  {"win1251", 1251},  {"cp1250", 1250},   {"sjis", 932},
        {"koi8_ukr", 20866}, {"koi8r", 20866}, {"usa7", 20127},    {"euckr", 949},
        {"dec8", 0},       {"swe7", 0},        {"nosuchset", 0},   {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MySQLCharsetToCodePage(QString::fromLatin1(c.name)), c.codePage) << c.name;

    TMySQLConnection connection;
    // The arguments are the name, the collation number and the most bytes per character. The
    // number is the key: adding 8 a second time is refused, even under another name.
    EXPECT_TRUE(connection.AddCharset(QStringLiteral("latin1"), 8, 1));
    EXPECT_FALSE(connection.AddCharset(QStringLiteral("other"), 8, 1));
    EXPECT_TRUE(connection.AddCharset(QStringLiteral("utf8mb4"), 45, 4));
    // Found although it was registered in lower case, so names are compared without regard to
    // case.
    EXPECT_EQ(connection.CharsetToCodePage(QStringLiteral("LATIN1")), 1252);
    EXPECT_EQ(connection.CharsetNrToCodePage(45), 65001);
    EXPECT_EQ(connection.CharsetNrToMaxLen(45), 4);
    // Unregistered numbers: the collations the program knows, else nothing.
    EXPECT_EQ(connection.CharsetNrToMaxLen(224), 4);     // utf8mb4_unicode_ci
    EXPECT_EQ(connection.CharsetNrToCodePage(224), 65001);
    EXPECT_EQ(connection.CharsetNrToCodePage(63), 0);    // binary
    EXPECT_EQ(connection.CharsetNrToCodePage(95), 932);  // cp932_japanese_ci
    // An unknown number falls back to one byte per character and to no code page, so lengths can
    // be divided by the result without reaching zero.
    EXPECT_EQ(connection.CharsetNrToMaxLen(9999), 1);
    EXPECT_EQ(connection.CharsetNrToCodePage(9999), 0);

    // A width of 0 is raised to 1, the smallest value allowed.
    connection.SetMaxDisplayWidth(0);
    EXPECT_EQ(connection.MaxDisplayWidth(), 1);
}

TEST(Database, ChangeToExistingAndMissingDatabases)
{
    TestDatabase db;
    auto connection = NewTestConnection();
    connection->Open();
    // One list for both handlers keeps their order visible; the After handler adds the new name
    // and so proves that it runs once the change is done.
    QStringList events;
    connection->BeforeChangeDatabase = [&](TMySQLConnection &) { events << QStringLiteral("before"); };
    connection->AfterChangeDatabase = [&](TMySQLConnection &c) { events << c.DatabaseName(); };

    connection->SetDatabaseName(db.Name());
    EXPECT_EQ(connection->DatabaseName(), db.Name());
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT DATABASE()")), db.Name());
    EXPECT_EQ(events, QStringList({QStringLiteral("before"), db.Name()}));
    EXPECT_TRUE(connection->LastExecution().ErrorSQL.isEmpty());

    events.clear();
    try {
        // The missing database makes the server refuse the USE statement with code 1049.
        connection->ChangeDatabase(QStringLiteral("vx_missing_database"));
        FAIL() << "changed to a missing database";
    } catch (const EMySQLError &e) {
        EXPECT_EQ(e.ErrorCode, 1049);
    }
    // The old name stays, since the session is still in the old database.
    EXPECT_EQ(connection->DatabaseName(), db.Name());
    // The failed statement is kept in full, so that it can be shown with the error.
    EXPECT_EQ(connection->LastExecution().ErrorSQL, QStringLiteral("USE `vx_missing_database`;"));
    // A failed change has been announced but did not happen, so only the first handler is called.
    EXPECT_EQ(events, QStringList({QStringLiteral("before")}));
    EXPECT_TRUE(connection->Connected());

    // Stored while disconnected, used at the next connect.
    connection->Close();
    // Stored without a check, as there is no server to ask; Open then starts in this database.
    connection->SetDatabaseName(QStringLiteral("mysql"));
    connection->Open();
    EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT DATABASE()")), QStringLiteral("mysql"));
}

TEST(Database, NameListsAndUserChange)
{
    TestDatabase db;
    SideConnection side;
    side.Query(QStringLiteral("CREATE TABLE `%1`.t1 (i INT); CREATE TABLE `%1`.t2 (i INT)").arg(db.Name()));
    auto connection = NewTestConnection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    // The old entry shows that the lists are replaced and not appended to.
    QStringList list{QStringLiteral("stale")};
    connection->GetDatabaseNames(list);
    EXPECT_TRUE(list.contains(db.Name()));
    EXPECT_FALSE(list.contains(QStringLiteral("stale")));
    connection->GetTableNames(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("t1"), QStringLiteral("t2")}));
    connection->GetUserNames(list);
    EXPECT_TRUE(list.contains(TestServer().User));

    const auto before = connection->ThreadId;
    // Changing the user keeps the open session, so the thread id stays the same. A reconnect would
    // give another one.
    connection->SetUserName(TestServer().User);
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(connection->ThreadId, before);
    connection->Password = QStringLiteral("wrong");
    // After a refused change the object must still report the earlier user, not the name that was
    // tried.
    EXPECT_THROW(connection->SetUserName(QStringLiteral("nobody")), EMySQLError);
    EXPECT_EQ(connection->UserName(), TestServer().User);
}

TEST(Transactions, CommitAndRollback)
{
    TestDatabase db;
    SideConnection side;
    // The engine is named because a table in MyISAM, for example, ignores transactions and would
    // show the row at once.
    side.Query(QStringLiteral("CREATE TABLE `%1`.t (i INT) ENGINE=InnoDB").arg(db.Name()));
    auto connection = NewTestConnection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    // Counts in another session, which sees committed rows only.
    const auto count = [&] { return side.Value(QStringLiteral("SELECT COUNT(*) FROM `%1`.t").arg(db.Name())); };

    connection->StartTransaction();
    EXPECT_TRUE(connection->InTransaction());
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    // The row exists only inside the open transaction, so the other session still counts none.
    EXPECT_EQ(count(), QStringLiteral("0"));
    connection->RollbackTransaction();
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(count(), QStringLiteral("0"));

    connection->StartTransaction();
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(connection->LastExecution().RowsAffected, 1);
    connection->CommitTransaction();
    EXPECT_EQ(count(), QStringLiteral("1"));
    // Nothing to end: nothing is sent.
    connection->CommitTransaction();
    EXPECT_FALSE(connection->InTransaction());
}

TEST(LocalFiles, OnlyTheFileTheStatementNamesIsSent)
{
    TestDatabase db;
    QTemporaryDir dir;
    // The quote and the blank in the file name make the path depend on escaping, and the name
    // taken from the statement must be unescaped before it is compared.
    const QString path = dir.filePath(QStringLiteral("it's data.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n2\n3\n");
    // Closing writes the buffered lines to the disk; before that the client could read an empty
    // file.
    file.close();

    auto connection = NewTestConnection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (i INT)"));
    connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE ") + connection->EscapeString(path) + QStringLiteral(" INTO TABLE t"));
    // Three lines give three rows, so the whole file has arrived.
    EXPECT_EQ(connection->LastExecution().RowsAffected, 3);

    // A fresh handle has no permitted files, so every request is refused until a statement's own
    // files are set.
    TMySQLHandle handle(connection->Lib(), nullptr);
    EXPECT_FALSE(handle.LocalFilePermitted("/etc/passwd"));
    // Permission is given for exact paths: /tmp/a.csv is accepted, while another path is still
    // refused, and so is a null pointer.
    handle.PermitLocalFiles({QByteArrayLiteral("/tmp/a.csv")});
    EXPECT_TRUE(handle.LocalFilePermitted("/tmp/a.csv"));
    EXPECT_FALSE(handle.LocalFilePermitted("/etc/passwd"));
    EXPECT_FALSE(handle.LocalFilePermitted(nullptr));

    // A missing file is an error, never an empty success.
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE '/nonexistent/x.csv' INTO TABLE t")),
                 EMySQLError);
}

TEST(Server, PingAndShutdownAbility)
{
    auto connection = NewTestConnection();
    // Before Open there is no session to ask, and the answer is false, not an exception.
    EXPECT_FALSE(connection->Ping());
    connection->Open();
    EXPECT_TRUE(connection->Ping());
    EXPECT_TRUE(connection->CanShutdown());
    EXPECT_TRUE(connection->DataFileAllowed());
}
