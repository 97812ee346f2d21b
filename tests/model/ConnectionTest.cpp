/*
 * Connects through TCConnection to a test server and checks what it reads, sends and reports along
 * the way. The fixture builds connections with a login callback that records its calls, so a test
 * can see whether a password was asked for. Several tests watch the statements from outside,
 * through the SQL log, the events around execution, a logging tunnel script or a second
 * connection. Others never connect and set ServerVersion or session settings by hand to try rules
 * that this server would not show. The static error handler and icon port are changed for single
 * tests and must be put back afterwards.
 */
#include "access/MySQLQuery.h"
#include "access/MySQLWaitLoop.h"
#include "model/Charsets.h"
#include "model/Collations.h"
#include "model/Databases.h"
#include "model/Variables.h"
#include "tests/model/IconPeer.h"
#include "tests/model/ModelFixture.h"

#include <QDir>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class ConnectionTest : public ModelFixture {
protected:
    // The session's connection as the connection list makes it.
    std::unique_ptr<TCConnection> SessionConnection(TSSession *session = nullptr)
    {
        // The callback stands in for the login dialog: it notes the flag it is given and answers
        // with loginAnswer. It captures the fixture, so the connection must not outlive the test.
        return std::make_unique<TCConnection>(session ? session : session_, [this](TSSession &, bool first) {
            logins.push_back(first);
            return loginAnswer;
        });
    }
    // Holds one entry for each time the login was asked for, so an empty list means that the
    // connection got by without asking.
    std::vector<bool> logins;
    bool loginAnswer = true;
};

// Every line the SQL log received.
QString LogOf(const TCConnection &connection)
{
    // A connection made without a session has no Monitor, and its log then counts as empty.
    return connection.Monitor ? connection.Monitor->CacheText() : QString();
}

// Runs the same test with each client library or tunnel, given as the parameter.
class ConnectProviders : public ConnectionTest, public ::testing::WithParamInterface<TMySQLLibraryType> {};

TEST_P(ConnectProviders, ASessionConnectsReadsItsServerAndKeepsOneCharacterSet)
{
    TestDatabase db;
    TSSession *session = AddSession(u"through"_s, GetParam());
    auto connection = SessionConnection(session);
    // Starts with the opposite of the expected value, so Connect has to set it and cannot just
    // leave it alone.
    bool cancelled = true;
    // The database is given as a list. The first name is selected, and other, which the test never
    // creates, must not disturb the connect.
    ASSERT_TRUE(connection->Connect(db.Name() + u",other"_s, cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(logins.empty()) << "a stored password asks nothing";
    EXPECT_EQ(connection->DatabaseName(), db.Name());
    EXPECT_TRUE(connection->IsMariaDB());

    // One character set for everything, whatever the databases' defaults.
    EXPECT_EQ(connection->CharsetAtConnect, u"utf8mb4"_s);
    EXPECT_EQ(SideConnection().Value(u"SELECT 1"_s), u"1"_s);
    EXPECT_TRUE(connection->CollationAtConnect.startsWith(u"utf8mb4"_s)) << connection->CollationAtConnect.toStdString();

    EXPECT_GT(connection->MaxAllowedPacket, 1024);
    EXPECT_LT(std::abs(connection->ServerTimeOffsetMs), 5000);
    // The names are asked for in another case than the server lists them.
    EXPECT_NE(connection->VariableByName(u"AUTOCOMMIT"_s), nullptr);
    EXPECT_NE(connection->VariableByName(u"version"_s), nullptr);
    EXPECT_NE(connection->DatabaseByName(db.Name()), nullptr);
    ASSERT_NE(connection->InformationSchema, nullptr);
    EXPECT_EQ(connection->InformationSchema->Name, u"information_schema"_s);

    // Collations that serve any character set have none: skipped, the rest registered.
    ASSERT_GT(connection->Collations->Count(), 100);
    for (const auto &collation : connection->Collations->Items())
        EXPECT_NE(collation->Charset, nullptr) << collation->Name.toStdString();
    EXPECT_EQ(connection->CharsetNrToCodePage(45), 65001); // utf8mb4_general_ci
    // Both ways must lead to the same object in the list, and the character set's name is found in
    // any case.
    EXPECT_EQ(connection->CharsetByCollation(u"latin1_swedish_ci"_s), connection->CharsetByName(u"LATIN1"_s));

    // Nothing failed on the way: no session value was asked that the server lacks.
    const QString log = LogOf(*connection);
    // A query for single session values would show up in the log with @@. Here SHOW VARIABLES
    // already supplied them.
    EXPECT_FALSE(log.contains(u"@@"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"SHOW VARIABLES"_s));
    EXPECT_TRUE(session->IconFetched);
    EXPECT_GT(session->LastLogin, 0);
}

// Without this line the parameterised test above has no values to run with.
VX_INSTANTIATE_FOR_EVERY_PROVIDER(ConnectProviders);

// Logs each tunnel request's function and character set, then lets the relay answer it.
constexpr char CharsetRouter[] = R"php(<?php
file_put_contents(__DIR__ . '/log', ($_POST['function'] ?? '') . ' ' . ($_POST['charset'] ?? '') . "\n",
    FILE_APPEND | LOCK_EX);
return false;
)php";

TEST_F(ConnectionTest, ATunnelSessionConnectsWithTheCharacterSetItWasJustGiven)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The script writes its log next to itself, so it lies in a temporary folder of its own and
    // the log disappears with the test.
    QFile router(folder.filePath(u"router.php"_s));
    ASSERT_TRUE(router.open(QIODevice::WriteOnly) && router.write(CharsetRouter) > 0);
    // Closing writes the script out completely before the relay starts to use it.
    router.close();
    RelaySettings settings;
    settings.Router = router.fileName();
    const Relay relay(settings);
    TSSession *session = AddSession(u"tunnel"_s, ltPHP);
    session->Connection->PHPTunnelURI = QString::fromUtf8(relay.Url());
    // Reads the log anew with each call and gives one line for each request. Before the first
    // request there is no file, which counts as an empty list.
    const auto requests = [&] {
        QFile log(folder.filePath(u"log"_s));
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                             : QStringList();
    };

    auto connection = SessionConnection(session);
    bool cancelled = false;
    ASSERT_TRUE(connection->Connect(QString(), cancelled));
    EXPECT_EQ(connection->Charset(), u"utf8mb4"_s);
    connection->Close();

    // Changed in the session editor: the very connect carries it, and so does every request after.
    session->Connection->Charset = u"latin1"_s;
    // Lines logged up to here belong to the first connect with utf8mb4 and are skipped when the
    // requests are judged below.
    const qsizetype before = requests().size();
    ASSERT_TRUE(connection->Connect(QString(), cancelled));
    EXPECT_EQ(connection->Charset(), u"latin1"_s);
    EXPECT_EQ(connection->CharsetAtConnect, u"latin1"_s);
    TMySQLQuery query;
    // Asks the server itself, because Charset() tells only what the client believes.
    ASSERT_TRUE(connection->RunSQL(&query, u"SELECT @@character_set_connection"_s));
    EXPECT_EQ(query.Fields().at(0)->AsString(), u"latin1"_s);
    const QStringList after = requests().mid(before);
    ASSERT_FALSE(after.isEmpty());
    // The connect request must carry the new character set already; setting it only afterwards
    // would leave this first line with the old one.
    EXPECT_EQ(after.first(), u"mysql_real_connect latin1"_s);
    for (const QString &request : after)
        EXPECT_TRUE(request.endsWith(u" latin1"_s)) << request.toStdString();
}

TEST_F(ConnectionTest, LoginOrderFollowsTheStoredPassword)
{
    struct Case {
        bool savePassword;
        bool storePassword;
        bool answer;
        std::vector<bool> logins;
        bool connected, cancelled;
    };
    // The second row has a password but no permission to save it, and still nothing is asked. In
    // the last row the callback refuses, which leaves the connection closed and sets cancelled
    // without an error.
    const Case cases[] = {
        {true, true, true, {}, true, false},
        {false, true, true, {}, true, false},          // a password in memory is enough
        {false, false, true, {true}, true, false},     // nothing stored: asked first
        {false, false, false, {true}, false, true},    // and cancelled
    };
    // Kept aside because the loop clears the password in the session, and the callback has to put
    // the right one back.
    const QString password = session_->Connection->Password;
    for (const Case &c : cases) {
        logins.clear();
        loginAnswer = c.answer;
        session_->Connection->SavePassword = c.savePassword;
        session_->Connection->Password = c.storePassword ? password : QString();
        // Uses its own callback instead of the fixture's because the connection reads the password
        // from the session after the login, so it must be stored there before the answer is given.
        auto connection = std::make_unique<TCConnection>(session_, [&](TSSession &session, bool first) {
            logins.push_back(first);
            session.Connection->Password = password; // what the login dialog stores
            return loginAnswer;
        });
        // Preset to the wrong value, so the check below fails if Connect does not write it.
        bool cancelled = !c.cancelled;
        EXPECT_EQ(connection->Connect(QString(), cancelled), c.connected);
        EXPECT_EQ(connection->Connected(), c.connected);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(logins, c.logins);
    }
}

TEST_F(ConnectionTest, AMissingFirstDatabaseFailsTheConnect)
{
    auto connection = SessionConnection();
    bool cancelled = true;
    try {
        // The second name, mysql, exists, but the connect does not move on to it when the first is
        // missing.
        connection->Connect(u"vx_no_such_database,mysql"_s, cancelled);
        ADD_FAILURE() << "connected";
    } catch (const EMySQLError &error) {
        // 1049 is the server's error for an unknown database. It comes as an exception, and
        // cancelled must be false, as a failure is not a cancelled login.
        EXPECT_EQ(error.ErrorCode, 1049);
    }
    EXPECT_FALSE(cancelled);
}

TEST_F(ConnectionTest, ATemporaryConnectionConnectsWithGivenSettings)
{
    TestDatabase db;
    const ServerAddress &server = TestServer();
    // Made without a session, so there is no Monitor and the settings have to be given to
    // ConnectWith directly.
    TCConnection connection;
    EXPECT_EQ(connection.Monitor, nullptr);
    ASSERT_TRUE(connection.ConnectWith(ltDLL, DefaultClientLibraryName, server.Host, server.User, server.Password,
                                       db.Name(), server.Port, 20, false, false));
    EXPECT_EQ(connection.Charset(), u"utf8mb4"_s);
    EXPECT_NE(connection.DatabaseByName(db.Name()), nullptr);
    // Another provider number leaves the provider as it is.
    connection.Close();
    // 7 is no known provider. The connection goes on with ltDLL from the first call instead of
    // failing.
    EXPECT_TRUE(connection.ConnectWith(7, DefaultClientLibraryName, server.Host, server.User, server.Password,
                                       db.Name(), server.Port, 20, false, false));
    EXPECT_EQ(connection.LibraryType(), ltDLL);
}

TEST_F(ConnectionTest, TheKeepAliveFollowsTheServersTimeout)
{
    // A long timeout is shortened by 3 seconds: 28800 gives 28797. The short ones lose a single
    // second, 3 giving 2 and 1 giving 0. For 65539 the same 3 seconds would leave 65536, but the
    // result stops at 65535, the largest 16-bit number.
    const std::pair<int, int> cases[] = {{28800, 28797}, {3, 2}, {1, 0}, {65539, 65535}};
    for (const auto &[timeout, expected] : cases) {
        // The statement runs as part of the connect. The timeout must be read after it, or the
        // server's general setting would be found instead.
        session_->Autostart = u"SET SESSION wait_timeout=%1;"_s.arg(timeout);
        auto connection = SessionConnection();
        bool cancelled = false;
        ASSERT_TRUE(connection->Connect(QString(), cancelled)) << timeout;
        EXPECT_EQ(connection->ServerTimeout(), expected) << timeout;
    }
}

// Runs a script under a small packet limit and records each piece sent.
class CutTest : public ConnectionTest {
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        connection = SessionConnection();
        bool cancelled = false;
        ASSERT_TRUE(connection->Connect(QString(), cancelled));
        // The table is created before the limit is lowered and the recorder set, so pieces
        // contains nothing but the script under test.
        ASSERT_TRUE(connection->RunSQL(nullptr, u"CREATE TABLE %1.t (id INT PRIMARY KEY, v TEXT);"_s
                                                     .arg(connection->EscapeIdentifier(db.Name()))));
        ASSERT_TRUE(connection->SelectDatabase(db.Name()));
        // Lowers the limit on the client side only. The server still takes larger packets, so a
        // single statement above 4096 bytes can run.
        connection->MaxAllowedPacket = 4096;
        // Called before a piece is sent, so a piece that fails on the server is recorded too.
        connection->BeforeExecuteSQL = [this](TMySQLConnection &, const QString &sql) { pieces.append(sql); };
    }
    QString Insert(int id, const QString &text) const
    {
        // The text is filled in last. The other way round, a percent sign with a digit inside it
        // could be taken for a placeholder.
        return u"INSERT INTO t VALUES (%1, %2);\r\n"_s.arg(id).arg(connection->EscapeString(text));
    }
    // Counts through another connection, which keeps the query out of pieces and sees only what
    // has really reached the table.
    int Rows() { return SideConnection().Value(u"SELECT COUNT(*) FROM %1.t"_s.arg(db.Name())).toInt(); }

    // Declared before the connection and so destroyed after it: the connection is gone before the
    // database object is.
    TestDatabase db;
    std::unique_ptr<TCConnection> connection;
    QStringList pieces;
};

TEST_F(CutTest, LongScriptsGoOutInPiecesBelowThePacketLimitInBytes)
{
    QString script;
    // Three bytes a character: a count of characters would let pieces grow three times too big.
    const QString text = QString(40, QChar(0x6F22)) + u"; '\"; -- ;"_s + QString::fromUcs4(U"\U0001F600", 1);
    // The text carries semicolons, quotes and a comment mark inside the string literal. A cut at
    // one of them would split a statement and break the insert.
    for (int id = 1; id <= 200; ++id)
        script += Insert(id, text);
    // This statement alone is above the limit of 4096 bytes, so it can only go out whole, in a
    // piece of its own size.
    const QString alone = QString(3000, QChar(0x00E9)); // 6000 bytes
    script += Insert(1000, alone);
    script += Insert(1001, text);

    ASSERT_TRUE(connection->ExecuteSQL(script));
    // 200 inserts in the loop, the long one and the one after it.
    EXPECT_EQ(Rows(), 202);
    // Put together again, the pieces give exactly the script, so no character is lost, added or
    // sent twice at the cuts.
    EXPECT_EQ(pieces.join(QString()), script);
    EXPECT_GT(pieces.size(), 10);
    int longPieces = 0;
    for (const QString &piece : pieces) {
        // Measured in UTF-8 bytes, as the server counts. Only the piece with the long statement
        // may reach the limit, and it must end before the insert with id 1001.
        if (piece.toUtf8().size() >= 4096) {
            ++longPieces;
            EXPECT_TRUE(piece.contains(alone));
            EXPECT_FALSE(piece.contains(u"1001"_s));
        }
    }
    EXPECT_EQ(longPieces, 1);
}

TEST_F(CutTest, AFailingPieceStopsTheScriptAndKeepsWhatRan)
{
    ShownErrors shown;
    QString script;
    // One insert is about 62 bytes long, so roughly 66 of them fit into a piece. The failing
    // statement after 100 rows therefore lies beyond the first piece.
    for (int id = 1; id <= 100; ++id)
        script += Insert(id, QString(30, u'x'));
    script += u"INSERT INTO no_such_table VALUES (1);\r\n"_s;
    for (int id = 101; id <= 200; ++id)
        script += Insert(id, QString(30, u'x'));
    EXPECT_FALSE(connection->ExecuteSQL(script));
    EXPECT_EQ(connection->LastError, 1146);
    EXPECT_EQ(shown.codes, std::vector<int>({1146}));
    EXPECT_GT(pieces.size(), 1);
    // The first piece has run completely, which gives at least 60 rows. Nothing after the failing
    // statement may run, so there are at most 100; the exact number depends on where the cut
    // falls.
    const int rows = Rows();
    EXPECT_GE(rows, 60);
    EXPECT_LE(rows, 100);
}

TEST_F(ConnectionTest, ErrorsAreRecordedAndShownOnlyOutsideSilentSections)
{
    auto connection = SessionConnection();
    bool cancelled = false;
    ASSERT_TRUE(connection->Connect(QString(), cancelled));
    {
        ShownErrors shown;
        // The section lasts until the end of the block. Inside it the error is still recorded in
        // LastError and LastErrorMessage, but it is not passed on for showing.
        TCSilentSection silent(*connection, false);
        TMySQLQuery query;
        EXPECT_FALSE(connection->RunSQL(&query, u"SELECT * FROM mysql.no_such_table"_s));
        EXPECT_EQ(connection->LastError, 1146);
        EXPECT_FALSE(connection->LastErrorMessage.isEmpty());
        EXPECT_TRUE(shown.codes.empty());
    }
    {
        ShownErrors shown;
        EXPECT_FALSE(connection->RunSQL(nullptr, u"SELECT * FROM mysql.no_such_table"_s));
        EXPECT_EQ(shown.codes, std::vector<int>({1146}));
        // A successful statement clears the error left by the one before, so LastError speaks only
        // of the latest statement.
        EXPECT_TRUE(connection->RunSQL(nullptr, u"SELECT 1"_s));
        EXPECT_EQ(connection->LastError, 0);
        EXPECT_TRUE(connection->LastErrorMessage.isEmpty());
    }
    // Without a place to show it, the error goes to the caller.
    const auto previous = TCConnection::SetExceptionHandler({});
    EXPECT_THROW(connection->RunSQL(nullptr, u"SELECT * FROM mysql.no_such_table"_s), EMySQLError);
    // The handler is shared by all connections, so the previous one must return before other tests
    // rely on it.
    TCConnection::SetExceptionHandler(previous);
}

TEST_F(ConnectionTest, ACancelledStatementGivesLastErrorOneAndNoMessage)
{
    TMySQLWaitLoop loop;
    auto connection = SessionConnection();
    // The wait loop handles events while a statement runs. Without it the timer below could not
    // fire before the query had ended.
    connection->OnExecute = loop.Handler();
    bool cancelled = false;
    ASSERT_TRUE(connection->Connect(QString(), cancelled));
    ShownErrors shown;
    // Fires about 200 ms later, in the middle of the ten seconds the server sleeps.
    QTimer::singleShot(200, [&] { loop.CancelCurrent(); });
    TMySQLQuery query;
    EXPECT_FALSE(connection->RunSQL(&query, u"SELECT SLEEP(10)"_s));
    // 1 marks a statement cancelled by the user. RunSQL fails as with other errors, but nothing is
    // shown, because the user already knows.
    EXPECT_EQ(connection->LastError, 1);
    EXPECT_TRUE(shown.codes.empty());
}

TEST_F(ConnectionTest, VariablesFollowTheSqlModeAndAskOnlyForWhatTheServerKnows)
{
    auto connection = SessionConnection();
    bool cancelled = false;
    ASSERT_TRUE(connection->Connect(QString(), cancelled));
    EXPECT_EQ(connection->IdentifierQuoter, u'`');

    ASSERT_TRUE(connection->RunSQL(nullptr, u"SET SESSION sql_mode='ANSI_QUOTES'"_s));
    // The variables are kept after the first reading, so a changed mode goes unnoticed until they
    // are cleared. Count then reads them again and sets the quoter along the way.
    connection->Variables->Clear();
    connection->Variables->Count();
    EXPECT_EQ(connection->IdentifierQuoter, u'"');
    // The quoter inside a name is doubled, so a"b becomes "a""b". With backticks as the quoter
    // this double quote would need no doubling.
    EXPECT_EQ(connection->EscapeIdentifier(u"a\"b"_s), u"\"a\"\"b\""_s);
    ASSERT_TRUE(connection->RunSQL(nullptr, u"SET SESSION sql_mode=DEFAULT"_s));
    connection->Variables->Clear();
    connection->Variables->Count();
    EXPECT_EQ(connection->IdentifierQuoter, u'`');

    // Names the server does not know are dropped and the rest asked again, each in sorted place
    // (on this server SHOW VARIABLES lists them all, so an empty list stands in for an old one).
    TCVariables list(connection.get());
    // sql_log_update and sql_big_tables are unknown to this server and make the first query fail.
    // The two others must still arrive, sorted by name and not in the order asked.
    list.AddSessionValues({u"sql_log_update"_s, u"warning_count"_s, u"autocommit"_s, u"sql_big_tables"_s});
    QStringList names;
    for (const auto &variable : list.Items())
        names.append(variable->Name);
    EXPECT_EQ(names, QStringList({u"autocommit"_s, u"warning_count"_s}));
    EXPECT_FALSE(list.Find(u"WARNING_COUNT"_s)->Value.isEmpty());
}

TEST_F(ConnectionTest, LookupsFollowTheirCaseRules)
{
    TestDatabase db;
    auto connection = SessionConnection();
    bool cancelled = false;
    ASSERT_TRUE(connection->Connect(QString(), cancelled));
    const QString upper = db.Name().toUpper();

    struct Case {
        bool lowerCaseNames;
        QString name;
        bool found;
    };
    // Without lower case names the spelling must match exactly; with them any case will do. An
    // empty name finds nothing in either mode.
    const Case cases[] = {
        {false, db.Name(), true}, {false, upper, false}, {true, upper, true}, {true, QString(), false},
    };
    for (const Case &c : cases) {
        connection->LowerCaseTableNames = c.lowerCaseNames;
        EXPECT_EQ(connection->DatabaseByName(c.name) != nullptr, c.found) << c.name.toStdString();
    }
    // LowerCaseTableNames is still true here from the last case, and both spellings give the same
    // position.
    EXPECT_EQ(connection->Databases->IndexByName(upper), connection->Databases->IndexByName(db.Name()));
    EXPECT_NE(connection->CharsetByName(u"UTF8MB4"_s), nullptr);
    EXPECT_NE(connection->CollationByName(u"UTF8MB4_GENERAL_CI"_s), nullptr);
    EXPECT_EQ(connection->CharsetByCollation(u"UTF8MB4_GENERAL_CI"_s), nullptr) << "exact comparison";
    EXPECT_EQ(connection->CharsetByCodePage(65001) != nullptr, true);

    // Character sets come sorted by name.
    const auto &charsets = connection->Charsets->Items();
    // Starts at 1 because each name is compared with the one before it. Both are put in upper
    // case, so the case does not affect the order.
    for (size_t i = 1; i < charsets.size(); ++i)
        EXPECT_LE(charsets[i - 1]->Name.toUpper(), charsets[i]->Name.toUpper());
}

TEST_F(ConnectionTest, AFixedDatabaseListIsTakenAsWritten)
{
    // Semicolons and commas both separate, and blanks around a name are dropped. The empty entry
    // between a and c is kept, while the one after the last comma is not, which leaves four names.
    session_->Connection->Database = u" b ; a,,c,"_s;
    // The connection is never opened; a fixed list is built from the session's text alone.
    auto connection = SessionConnection();
    QStringList names;
    for (int i = 0; i < connection->Databases->Count(); ++i)
        names.append(connection->Databases->GetDatabase(i)->Name);
    EXPECT_EQ(names, QStringList({u"b"_s, u"a"_s, QString(), u"c"_s}));
    // Sets a version by hand that has an information_schema. The list is then cleared and read
    // again, since it was first built without that version.
    connection->ServerVersion = 101100;
    connection->Databases->Clear();
    connection->Databases->Count();
    ASSERT_NE(connection->InformationSchema, nullptr);
    // The database is reached through InformationSchema only. Code that goes through the list will
    // not meet it.
    EXPECT_EQ(connection->Databases->IndexByName(u"information_schema"_s), -1) << "kept apart";
}

} // namespace

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

TEST_F(ConnectionTest, TheSessionIconIsAskedForOnceAndOnlyWhereItMayBe)
{
    TSSession temporary(sessions_.get(), nullptr, u"temporary"_s);
    struct Case {
        const char *name;
        TSSession *session;
        QString host;
        bool iconFetched, preference, wanted;
    };
    // The loopback address counts as a server host, but the name localhost, in any case, and the
    // dot for a local socket do not. A session that already has its icon, a switched off
    // preference or a temporary session also prevents the request.
    const Case cases[] = {
        {"a server host", session_, u"db.example"_s, false, true, true},
        {"loopback address", session_, u"127.0.0.1"_s, false, true, true},
        {"localhost", session_, u"LocalHost"_s, false, true, false},
        {"the local socket", session_, u"."_s, false, true, false},
        {"fetched before", session_, u"db.example"_s, true, true, false},
        {"switched off", session_, u"db.example"_s, false, false, false},
        {"a temporary session", &temporary, u"db.example"_s, false, true, false},
    };
    for (const Case &c : cases) {
        c.session->IconFetched = c.iconFetched;
        preferences_->FetchServerIcon = c.preference;
        EXPECT_EQ(TCConnection::IconWanted(*c.session, c.host), c.wanted) << c.name;
    }
    // The loop left these two as its last case needed them. They are reset so that the connect
    // below does fetch an icon.
    session_->IconFetched = false;
    preferences_->FetchServerIcon = true;

    // From the server host's web server, once: the raw bytes become the session's icon.
    IconPeer peer;
    // The port is static and would stay changed for later tests. Restore puts it back in its
    // destructor, which also runs when an ASSERT leaves the test early.
    const quint16 port = TCConnection::IconFetchPort;
    TCConnection::IconFetchPort = peer.Port();
    struct Restore {
        quint16 port;
        ~Restore() { TCConnection::IconFetchPort = port; }
    } restore{port};
    // The connect below fetches an icon only if the server is addressed in a form that the table
    // above accepts; localhost would make the rest of the test meaningless.
    ASSERT_EQ(TestServer().Host, u"127.0.0.1"_s);
    {
        auto connection = SessionConnection();
        bool cancelled = false;
        ASSERT_TRUE(connection->Connect(QString(), cancelled));
        EXPECT_TRUE(session_->IconFetched);
        // IconFetched is set as soon as Connect returns, while the icon itself arrives later. The
        // connection stays alive in this block until it has.
        ASSERT_TRUE(Eventually(20000, [this] { return !appendedIcons_.isEmpty(); }));
    }
    EXPECT_EQ(peer.Requests().size(), 1);
    QFile icon(session_->GetIconFilename());
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(icon.readAll(), IconPeer::Icon());
    EXPECT_EQ(appendedIcons_, QStringList({session_->GetIconFilename()}));
    EXPECT_EQ(session_->ImageIndex, 101);

    peer.Answer("icon");
    auto again = SessionConnection();
    bool cancelled = false;
    ASSERT_TRUE(again->Connect(QString(), cancelled));
    // The condition is never true, so this waits the full time and gives a wrongly sent request
    // the chance to arrive before the check.
    Eventually(300, [] { return false; });
    EXPECT_TRUE(peer.Requests().isEmpty());
}

TEST_F(ConnectionTest, RulesForOldServersFollowTheVersion)
{
    // Never connected and without a login callback; only ServerVersion decides the answers below.
    TCConnection connection(session_, {});
    struct Case {
        int version;
        bool switches;
        const char *wanted;
        int sessionValues;
    };
    // The rows stand on both sides of the steps: utf8mb4 is wanted from 50503 on, 50502 still gets
    // utf8. The number of session values goes from 0 to 8 between 40002 and 40003, and drops from
    // 15 to 14 between 50499 and 50502.
    const Case cases[] = {
        {40002, true, "utf8", 0}, {40003, true, "utf8", 8}, {40015, true, "utf8", 15},
        {40101, false, "utf8", 15}, {50499, false, "utf8", 15}, {50502, false, "utf8", 14}, {50503, false, "utf8mb4", 14},
        {101100, false, "utf8mb4", 14},
    };
    for (const Case &c : cases) {
        connection.ServerVersion = c.version;
        EXPECT_EQ(connection.SwitchesCharsets(), c.switches) << c.version;
        EXPECT_EQ(connection.WantedCharset(), QString::fromLatin1(c.wanted)) << c.version;
        EXPECT_EQ(TCVariables::SessionValueNames(c.version).size(), c.sessionValues) << c.version;
    }
    // The version is still 101100 from the last case, which alone would give utf8mb4. A character
    // set chosen in the session goes before that rule.
    session_->Connection->Charset = u"latin1"_s;
    EXPECT_EQ(connection.WantedCharset(), u"latin1"_s);

    // Before 4.1 the character sets are known by number.
    connection.ServerVersion = 40020;
    connection.RegisterCharsets();
    // Stops the test if the size differs, because the entries are read by index below.
    ASSERT_EQ(connection.Translations.size(), 31u);
    EXPECT_EQ(connection.Translations[7].Name, u"latin1"_s);
    // The numbers start at 1 and the indexes at 0, so latin1 at index 7 is number 8, with code
    // page 1252.
    EXPECT_EQ(connection.CharsetNrToCodePage(8), 1252);
    EXPECT_EQ(connection.Translations[30].Name, u"latin1_de"_s);
}

TEST(ErrorLog, AnAbsolutePathStandsARelativeOneLiesInTheDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file must really exist, as a path that leads to no file gives an empty result.
    QFile file(dir.filePath(u"server.err"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString data = dir.path() + u'/';
    const QString absolute = QFileInfo(file).absoluteFilePath();
    EXPECT_EQ(TCConnection::ErrorLogFile(u"/elsewhere/"_s, absolute), absolute);
    // The relative name is joined to the data folder, and the result is a tidy absolute path:
    // ./server.err leads to the same text.
    EXPECT_EQ(TCConnection::ErrorLogFile(data, u"server.err"_s), absolute);
    EXPECT_EQ(TCConnection::ErrorLogFile(data, u"./server.err"_s), absolute);
    EXPECT_EQ(TCConnection::ErrorLogFile(data, u"missing.err"_s), QString());
    EXPECT_EQ(TCConnection::ErrorLogFile(data, QString()), QString()) << "the data folder itself is no log";
    // The dot also leads to the data folder, which exists but is a folder and not a file.
    EXPECT_EQ(TCConnection::ErrorLogFile(data, u"."_s), QString());
}

TEST_F(ConnectionTest, UpdateSectionsKeepTheStatusQuietAndTheServerNamesItsLog)
{
    auto connection = SessionConnection();
    bool cancelled = false;
    ASSERT_TRUE(connection->Connect(QString(), cancelled));
    int statusEvents = 0;
    // Both events add to the same counter, so a statement that reports normally raises it by 2.
    connection->BeforeExecuteSQL = [&](TMySQLConnection &, const QString &) { ++statusEvents; };
    connection->AfterExecuteSQL = [&](TMySQLConnection &, const QString &) { ++statusEvents; };
    // Between BeginUpdate and EndUpdate statements still run but raise neither event. The second
    // statement shows that the events come back afterwards.
    connection->BeginUpdate();
    EXPECT_TRUE(connection->RunSQL(nullptr, u"DO 1"_s));
    connection->EndUpdate();
    EXPECT_EQ(statusEvents, 0);
    EXPECT_TRUE(connection->RunSQL(nullptr, u"DO 1"_s));
    EXPECT_EQ(statusEvents, 2);

    // The test server writes its log where it was told: an absolute path.
    const QString logError = connection->VariableByName(u"log_error"_s)->Value;
    ASSERT_TRUE(QDir::isAbsolutePath(logError)) << logError.toStdString();
    EXPECT_EQ(connection->GetErrorLogFile(), QFileInfo(logError).absoluteFilePath());
}

} // namespace

TEST_F(ConnectionTest, AutocommitSwitchesOnlyWhenItDiffersAndTransactionsFollowIt)
{
    TestDatabase db;
    auto connection = SessionConnection();
    bool cancelled = false;
    ASSERT_TRUE(connection->Connect(db.Name(), cancelled));
    const QString table = db.Name() + u".t"_s;
    // A separate connection sees only committed rows, so its count shows whether the other one has
    // really committed.
    SideConnection side;
    side.Query(u"CREATE TABLE "_s + table + u" (id INT) ENGINE=InnoDB"_s);
    const auto rows = [&] { return side.Value(u"SELECT COUNT(*) FROM "_s + table); };
    // Counts the switching statements in the log, which tells a real switch from a call that had
    // nothing to change.
    const auto switches = [&] { return LogOf(*connection).count(u"SET AUTOCOMMIT"_s); };

    ASSERT_TRUE(connection->GetAutoCommit());
    connection->SetAutoCommit(true);
    EXPECT_EQ(switches(), 0) << "the same value sends nothing";

    connection->SetAutoCommit(false);
    EXPECT_FALSE(connection->GetAutoCommit());
    EXPECT_EQ(switches(), 1);
    ASSERT_TRUE(connection->ExecuteSQL(u"INSERT INTO "_s + table + u" VALUES (1);"_s));
    // Row 1 was inserted with autocommit off, so the rollback must remove it. With autocommit
    // still on it would already be permanent.
    ASSERT_TRUE(connection->ExecuteSQL(u"ROLLBACK;"_s));
    EXPECT_EQ(rows(), u"0"_s);
    ASSERT_TRUE(connection->ExecuteSQL(u"INSERT INTO "_s + table + u" VALUES (2);"_s));
    EXPECT_EQ(rows(), u"0"_s) << "not yet committed";
    ASSERT_TRUE(connection->ExecuteSQL(u"COMMIT;"_s));
    EXPECT_EQ(rows(), u"1"_s);

    connection->SetAutoCommit(true);
    EXPECT_TRUE(connection->GetAutoCommit());
    EXPECT_EQ(switches(), 2);
    ASSERT_TRUE(connection->ExecuteSQL(u"INSERT INTO "_s + table + u" VALUES (3);"_s));
    // Rows 2 and 3. The last insert shows up without a COMMIT, because autocommit is on again.
    EXPECT_EQ(rows(), u"2"_s);
}
