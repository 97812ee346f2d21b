// The built-in client against the client library: the same statements through both give
// the same results, errors and statement information.

#include "access/MySQLConnection.h"
#include "access/native/MysqlProvider.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/access/StatementTable.h"
#include "tests/access/native/FakeServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vx;
using namespace vx::test;

namespace {

// The charset is set after Open, on the live session, so both clients start from the same utf8mb4
// state and their results can be compared byte for byte.
std::unique_ptr<TMySQLConnection> Connect(TMySQLLibraryType type, bool compression, const QString &database)
{
    auto connection = NewTestConnection();
    connection->SetLibraryType(type);
    // The built-in client loads no library file, so the name set up for the other type is removed.
    if (type == ltDirect)
        connection->LibraryName.clear();
    connection->Compression = compression;
    connection->SetDatabaseName(database);
    connection->Open();
    connection->SetCharset(QStringLiteral("utf8mb4"));
    return connection;
}

// The bool parameter is the compression setting, so each TEST_P below runs once over a plain and
// once over a compressed connection. Both connections use the same database but separate sessions.
class ClientTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const bool compression = GetParam();
        library = Connect(ltDLL, compression, db.Name());
        direct = Connect(ltDirect, compression, db.Name());
        // Without this check a fallback to the client library would compare that library with
        // itself, and the comparisons would pass while proving nothing.
        ASSERT_EQ(direct->Lib()->LibraryType, ltDirect);
        // The server itself is asked, because the client's own setting would not show that
        // compression was really agreed at login.
        if (compression) {
            EXPECT_EQ(QueryBytes(*direct, "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS"
                                          " WHERE VARIABLE_NAME = 'COMPRESSION'"),
                      "ON");
        }
    }

    // Runs the statement on both connections and expects the same outcome.
    QByteArray Same(const QByteArray &sql, bool streamed = false)
    {
        // The library's dump is the expectation and the built-in client's is the value under test.
        // The statement really runs twice, once per session, so lasting changes to the shared
        // database happen twice. A mismatch is reported without stopping the caller's loop.
        const QByteArray expected = DumpStatement(*library->Lib(), library->GetHandle(), sql, streamed);
        const QByteArray actual = DumpStatement(*direct->Lib(), direct->GetHandle(), sql, streamed);
        EXPECT_EQ(actual.toStdString(), expected.toStdString()) << sql.toStdString();
        return actual;
    }

    // Declared before the connections and therefore destroyed after them: both sessions are closed
    // by the time the database object goes.
    TestDatabase db;
    std::unique_ptr<TMySQLConnection> library, direct;
};

TEST_P(ClientTest, StatementsGiveWhatTheClientLibraryGives)
{
    // The setup goes through Same as well, so each session receives it and its outcome is compared
    // like that of the statements that follow.
    for (const QByteArray &sql : StatementTableSetup(true))
        Same(sql);
    for (const auto &c : StatementTable()) {
        SCOPED_TRACE(c.what);
        Same(c.sql);
    }
    // These are read with streamed set, row by row instead of from a stored result. They include a
    // result with a column but no rows, and a value of four bytes that begins with a zero byte,
    // which would come out empty if its length were taken from a terminator.
    for (const char *sql : {"SELECT * FROM types", "SELECT * FROM t ORDER BY id", "SELECT 1 FROM t WHERE 0",
                            "SELECT x'00410042'"}) {
        SCOPED_TRACE(sql);
        Same(sql, true);
    }
}

TEST_P(ClientTest, StatementInformationThroughTheConnection)
{
    // Temporary tables belong to one session, so both connections can have their own t in the same
    // database, each numbering its ids from 1.
    direct->ExecuteSQL(QStringLiteral("CREATE TEMPORARY TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
    library->ExecuteSQL(QStringLiteral("CREATE TEMPORARY TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
    // The insert makes ids 1 to 3 with v = 1, 2, 3. The second text holds three statements in one
    // call: the first update changes 3 rows, the SELECT sits in between, and the last update
    // changes 1 row. This covers how the counts of several results are combined.
    for (const QString &sql : {QStringLiteral("INSERT INTO t (v) VALUES (1), (2), (3)"),
                              QStringLiteral("UPDATE t SET v = v + 1; SELECT 1; UPDATE t SET v = 0 WHERE id = 1")}) {
        Receiver a, b;
        library->ExecuteSQL(sql, &a);
        direct->ExecuteSQL(sql, &b);
        EXPECT_EQ(b.rowsAffected, a.rowsAffected) << sql.toStdString();
        EXPECT_EQ(b.warnings, a.warnings) << sql.toStdString();
        EXPECT_EQ(b.info, a.info) << sql.toStdString();
        EXPECT_EQ(direct->LastExecution().RowsAffected, library->LastExecution().RowsAffected) << sql.toStdString();
    }

    // The change of database is checked from three sides: what the connection object believes,
    // what the server answers, and what the server's session tracking hands to the client.
    for (auto *connection : {library.get(), direct.get()}) {
        connection->ExecuteSQL(QStringLiteral("USE information_schema"));
        EXPECT_EQ(connection->DatabaseName(), QStringLiteral("information_schema"));
        EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT DATABASE()")), QStringLiteral("information_schema"));
        // The server reports the change itself.
        const TMySQLLibrary &lib = *connection->Lib();
        // This goes straight through the function table, past ExecuteSQL, so that the tracking
        // data of this very reply can be read next. The name is not quoted and must be a plain
        // identifier. It also returns the session to the test database.
        const QByteArray use = "USE " + db.Name().toUtf8();
        ASSERT_EQ(lib.mysql_real_query(connection->GetHandle(), use.constData(), use.size()), 0);
        const char *name = nullptr;
        size_t length = 0;
        // A nonzero answer means that no schema change was reported, and name would still be null,
        // hence the ASSERT. The text comes with its own length, so the copy below does not rely on
        // a terminator.
        ASSERT_EQ(lib.mysql_session_track_get_first(connection->GetHandle(), SESSION_TRACK_SCHEMA, &name, &length), 0);
        EXPECT_EQ(QByteArray(name, qsizetype(length)), db.Name().toUtf8());
    }
    EXPECT_EQ(direct->ServerVersion, library->ServerVersion);
    EXPECT_EQ(direct->ServerVersionStr, library->ServerVersionStr);
}

TEST_P(ClientTest, PermittedLocalFileIsSent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray rows;
    // The numbers 0 to 19999, each with its line feed, make 20 + 270 + 3600 + 45000 + 60000 =
    // 108890 bytes.
    for (int i = 0; i < 20000; ++i)
        rows += QByteArray::number(i) + "\n"; // several blocks
    file.write(rows);
    // Closing writes out what QFile still buffers. The client opens the file by its path, so
    // without this it could read a shortened one.
    file.close();
    for (auto *connection : {library.get(), direct.get()}) {
        connection->ExecuteSQL(QStringLiteral("CREATE TEMPORARY TABLE f (n INT)"));
        connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE f").arg(path));
        EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT COUNT(*) FROM f")), QStringLiteral("20000"));
        // A file that is not there is an error, not an empty import.
        EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE f")
                                                .arg(dir.filePath(QStringLiteral("missing.txt")))),
                     EMySQLError);
        // The count is unchanged, and the fact that it can be asked at all shows that the failed
        // load left the connection in step with the server.
        EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT COUNT(*) FROM f")), QStringLiteral("20000"));
    }
}

TEST_P(ClientTest, EscapingFollowsCharacterSetAndSqlMode)
{
    // The first value gives its length, 7, because it contains a zero byte. Its escaped form has
    // 13 bytes: the letter a and six pairs. With NO_BACKSLASH_ESCAPES a backslash is an ordinary
    // character, so the quote is doubled instead and the backslash stays single.
    const struct {
        const char *what, *charset, *sqlMode;
        QByteArray value, escaped; // escaped: what the built-in client writes
        bool alike;                // the client library writes the same
    } cases[] = {
        {"specials", "utf8mb4", "", QByteArray("a\0'\"\\\n\r", 7), QByteArray("a\\0\\'\\\"\\\\\\n\\r"), true},
        // The client library writes Ctrl-Z as backslash Z; both read back alike.
        {"Ctrl-Z kept", "utf8mb4", "", "\x1A", "\x1A", false},
        // 0x95 0x5C is one sjis character: its trail byte is no backslash.
        {"sjis trail byte", "sjis", "", "\x95\x5C'", "\x95\x5C\\'", true},
        {"cp932 trail byte", "cp932", "", "\x95\x5C", "\x95\x5C", true},
        {"gbk trail byte", "gbk", "", "\x81\x5C\\", "\x81\x5C\\\\", true},
        {"big5 trail byte", "big5", "", "\xA1\x5C", "\xA1\x5C", true},
        {"no backslash escapes", "utf8mb4", "NO_BACKSLASH_ESCAPES", "a'b\\c", "a''b\\c", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray results[2];
        // The order of the loop below gives the index its meaning: 0 is the client library, 1 the
        // built-in client. The other tests with a side counter do the same.
        int side = 0;
        for (auto *connection : {library.get(), direct.get()}) {
            // Both settings must be in place before escaping, since the client decides by the
            // connection's character set and by the mode the server reports back. Setting them by
            // other means could leave the client with a stale view.
            connection->SetCharset(QString::fromLatin1(c.charset));
            connection->ExecuteSQL(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(c.sqlMode)));
            const TMySQLLibrary &lib = *connection->Lib();
            // In the worst case each byte becomes two, and a terminating zero follows: 7 bytes of
            // input need room for 15.
            QByteArray escaped(c.value.size() * 2 + 1, '\0');
            // The function returns the length written without the terminator, and the buffer is
            // cut to that.
            escaped.truncate(qsizetype(lib.mysql_real_escape_string(connection->GetHandle(), escaped.data(),
                                                                    c.value.constData(), c.value.size())));
            // What the server reads back is the value itself.
            EXPECT_EQ(QueryBytes(*connection, "SELECT '" + escaped + "'").toHex(), c.value.toHex()) << side;
            results[side++] = escaped;
            connection->ExecuteSQL(QStringLiteral("SET SESSION sql_mode = DEFAULT"));
            connection->SetCharset(QStringLiteral("utf8mb4"));
        }
        // Hex makes a failure readable, as these values hold control bytes and characters that are
        // not UTF-8.
        EXPECT_EQ(results[1].toHex(), c.escaped.toHex());
        if (c.alike) {
            EXPECT_EQ(results[1].toHex(), results[0].toHex());
        }
    }
}

TEST_P(ClientTest, CommandsGiveWhatTheClientLibraryGives)
{
    const QByteArray user = TestServer().User.toUtf8(), password = TestServer().Password.toUtf8();
    const QByteArray database = db.Name().toUtf8();
    // The cases run in order on the same two sessions, so each one inherits the state left by
    // those before it. The wrong password belongs at the end: anything after it would run on a
    // connection whose login was just refused. The lambdas hold the byte arrays above by
    // reference.
    const struct {
        const char *what;
        std::function<int(const TMySQLLibrary &, MYSQL *)> call;
    } cases[] = {
        {"select database", [&](const TMySQLLibrary &lib, MYSQL *m) { return lib.mysql_select_db(m, database.constData()); }},
        {"select missing database", [](const TMySQLLibrary &lib, MYSQL *m) { return lib.mysql_select_db(m, "no_such_db"); }},
        {"ping", [](const TMySQLLibrary &lib, MYSQL *m) { return lib.mysql_ping(m); }},
        {"change user", [&](const TMySQLLibrary &lib, MYSQL *m) {
             return int(lib.mysql_change_user(m, user.constData(), password.constData(), database.constData()));
         }},
        {"kill an unknown thread", [](const TMySQLLibrary &lib, MYSQL *m) { return lib.mysql_kill(m, 999999); }},
        {"wrong password for a new user", [&](const TMySQLLibrary &lib, MYSQL *m) {
             return int(lib.mysql_change_user(m, user.constData(), "wrong", database.constData()));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray outcomes[2];
        int side = 0;
        for (auto *connection : {library.get(), direct.get()}) {
            const TMySQLLibrary &lib = *connection->Lib();
            MYSQL *mysql = connection->GetHandle();
            const int answer = c.call(lib, mysql);
            // The answer is reduced to 0 or 1, since the interface promises no more than nonzero
            // for failure. A success reads "0 0", a missing database "1 1049".
            outcomes[side++] = QByteArray::number(answer != 0) + " " + QByteArray::number(lib.mysql_errno(mysql));
        }
        EXPECT_EQ(outcomes[1], outcomes[0]);
    }
}

TEST_P(ClientTest, CursorsAndPartlyReadStreams)
{
    // A virtual table of MariaDB's sequence engine: ten rows, 0 to 9, without any setup. Row
    // number and value are equal, which makes the cursor checks below easy to follow.
    const QByteArray sql = "SELECT seq FROM seq_0_to_9";
    QByteArray outcomes[2];
    int side = 0;
    for (auto *connection : {library.get(), direct.get()}) {
        const TMySQLLibrary &lib = *connection->Lib();
        MYSQL *mysql = connection->GetHandle();
        QByteArray &out = outcomes[side++];
        ASSERT_EQ(lib.mysql_real_query(mysql, sql.constData(), sql.size()), 0);
        MYSQL_RES *result = lib.mysql_store_result(mysql);
        ASSERT_NE(result, nullptr);
        out += QByteArray::number(lib.mysql_num_rows(result)) + " ";
        // Offsets count from zero, so the next fetch gives "5" and leaves the cursor on row 6.
        lib.mysql_data_seek(result, 5);
        out += QByteArray(lib.mysql_fetch_row(result)[0]) + " ";
        if (connection == direct.get()) {
            // Out of range: the built-in cursor stays (the client library moves past the end).
            lib.mysql_data_seek(result, 10);
            // The seek to 10 is one past the last row, 9, and is ignored, so the fetch continues
            // at 6, where the earlier one stopped.
            MYSQL_ROW row = lib.mysql_fetch_row(result);
            EXPECT_TRUE(row && QByteArray(row[0]) == "6");
        }
        if (connection == direct.get()) {
            // The result has a single column. The largest unsigned index must give null instead of
            // a read outside the field array.
            EXPECT_EQ(lib.mysql_fetch_field_direct(result, unsigned(-1)), nullptr);
        }
        lib.mysql_free_result(result);

        // Three of ten rows read, the rest is discarded when the result is freed.
        ASSERT_EQ(lib.mysql_real_query(mysql, sql.constData(), sql.size()), 0);
        result = lib.mysql_use_result(mysql);
        ASSERT_NE(result, nullptr);
        // The rows 0, 1 and 2 are appended without a separator, as "012". The other seven are
        // still on the wire.
        for (int i = 0; i < 3; ++i)
            out += QByteArray(lib.mysql_fetch_row(result)[0]);
        // While rows are pending, a new statement has to be refused with 2014, commands out of
        // sync. If it were sent, its reply would be mixed up with the remaining rows.
        const QByteArray busy = "SELECT 1";
        const int refused = lib.mysql_real_query(mysql, busy.constData(), busy.size());
        out += " " + QByteArray::number(refused != 0) + " " + QByteArray::number(lib.mysql_errno(mysql));
        lib.mysql_free_result(result);
        // This answer is right only if freeing the result has read the rest of the rows off the
        // connection.
        out += " " + QueryBytes(*connection, "SELECT 'next'");
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    // The literal keeps the test from passing when both clients are wrong in the same way. In
    // order: row count, row after the seek, three streamed rows, refused, its error number, and
    // the statement after the free.
    EXPECT_EQ(outcomes[1], "10 5 012 1 2014 next");
}

INSTANTIATE_TEST_SUITE_P(Compression, ClientTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Compressed" : "Plain"; });

TEST(ClientLogin, WrongPasswordIsRefusedAlike)
{
    // On this thread, through the tables alone: no worker is left running when the test ends.
    const auto &server = TestServer();
    // Named copies, because constData of a temporary would dangle by the time of the connect call.
    const QByteArray host = server.Host.toUtf8(), user = server.User.toUtf8();
    for (const auto type : {ltDLL, ltDirect}) {
        const auto lib = TMySQLLibrary::Create(type, type == ltDLL ? DefaultClientLibraryName : QString());
        MYSQL *mysql = lib->mysql_init(nullptr);
        lib->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, 5);
        // A refused login returns null but leaves the handle valid. It still carries the error
        // read below and still has to be closed.
        EXPECT_EQ(lib->mysql_real_connect(mysql, host.constData(), user.constData(), "not the password", nullptr,
                                          server.Port, nullptr, CLIENT_LOCAL_FILES),
                  nullptr);
        EXPECT_EQ(lib->mysql_errno(mysql), 1045u) << int(type);
        EXPECT_TRUE(QByteArray(lib->mysql_error(mysql)).contains("Access denied")) << lib->mysql_error(mysql);
        lib->mysql_close(mysql);
    }
}

TEST(ClientLogin, ProviderTableAndVersion)
{
    auto connection = NewTestConnection();
    connection->SetLibraryType(ltDirect);
    connection->Open();
    const TMySQLLibrary &lib = *connection->Lib();
    EXPECT_EQ(lib.Version, 40101);
    // MariaDB servers may put "5.5.5-" before the real version in the greeting. That is six
    // characters, hence left(6), and the client must have removed it.
    EXPECT_EQ(QString::fromLatin1(lib.mysql_get_server_info(connection->GetHandle())).left(6).contains(QStringLiteral("5.5.5-")), false);
    // Versions are coded as major * 10000 + minor * 100 + patch, so 100000 is 10.0.0. With the
    // prefix left in, the number would be 50505.
    EXPECT_GE(connection->ServerVersion, 100000);
    EXPECT_NE(lib.mysql_get_socket(connection->GetHandle()), -1);
    EXPECT_NE(lib.mysql_thread_id(connection->GetHandle()), 0u);
}

// What one run against the fake server ended with. An error of 0 with connected set means that
// login and statement both went through.
struct Outcome {
    bool connected = false;
    unsigned int error = 0;
    QByteArray text;
    unsigned int errorAfter = 0; // of the same statement sent once more after a failure
};

// Connects the built-in client to the fake server, runs the statement when one is given.
Outcome RunAgainst(FakeServer &server, const QByteArray &sql = {}, bool tls = false, bool oldAuth = false)
{
    const auto lib = TMySQLLibrary::Create(ltDirect, QString());
    MYSQL *mysql = lib->mysql_init(nullptr);
    lib->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, 5);
    if (tls) {
        EXPECT_TRUE(lib->RequireTLS(mysql));
    }
    // The old scramble is off unless this is set before the connect: the same request from the
    // server ends in 2049 without it and in a login with it.
    if (oldAuth)
        lib->mysql_options(mysql, native::VX_OPT_ALLOW_OLD_AUTH, "1");
    Outcome outcome;
    outcome.connected = lib->mysql_real_connect(mysql, "127.0.0.1", "u", "secret", nullptr, server.Port(), nullptr,
                                                CLIENT_LOCAL_FILES)
        != nullptr;
    // A reply can turn out to be bad as late as the reading of its columns or rows, so the result
    // is fetched before the error is looked at.
    if (outcome.connected && !sql.isEmpty() && lib->mysql_real_query(mysql, sql.constData(), sql.size()) == 0)
        if (MYSQL_RES *result = lib->mysql_store_result(mysql))
            lib->mysql_free_result(result);
    // Number and text are copied here, since the second attempt overwrites them and mysql_close
    // releases the handle they belong to.
    outcome.error = lib->mysql_errno(mysql);
    outcome.text = lib->mysql_error(mysql);
    // A failed login has no connection to try again on, so errorAfter stays 0 in that case.
    if (outcome.connected && outcome.error != 0 && !sql.isEmpty()) {
        lib->mysql_real_query(mysql, sql.constData(), sql.size());
        outcome.errorAfter = lib->mysql_errno(mysql);
    }
    lib->mysql_close(mysql);
    return outcome;
}

TEST(ClientProtocol, LoginRepliesOtherThanOkFail)
{
    // A reply starting with 0xfe asks for another plugin, and a lone 0xfe asks for the old
    // scramble. 0xff starts an error whose number is little-endian: 0x15 0x04 is 0x0415 = 1045. An
    // empty textPart matches any text, so that case checks the number alone.
    const struct {
        const char *what;
        QByteArray reply;
        bool tls, oldAuth;
        unsigned int error;
        const char *textPart;
    } cases[] = {
        {"switch to another plugin", QByteArray("\xfe" "client_ed25519\0" "0123456789abcdef0123456789abcdef", 48),
         false, false, 2059, "client_ed25519"},
        {"old scramble asked", "\xfe", false, false, 2049, "old"},
        {"more data is no login", "\x01\x02", false, false, 2012, ""},
        {"server error", QByteArray("\xff\x15\x04#28000Access denied", 23), false, false, 1045, "Access denied"},
        {"TLS asked but not offered", {}, true, false, 2026, "TLS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the server, so that it outlives the script, which writes to it by
        // reference.
        std::optional<QByteArray> login;
        FakeServer server([&](FakeServer &s) {
            s.Greet();
            login = s.Read();
            if (!c.reply.isEmpty()) {
                // The packets of one exchange are numbered through: greeting 0, login 1, this
                // reply 2.
                s.Send(2, c.reply);
                s.Read(); // an answer the client might wrongly send
            }
        });
        const Outcome outcome = RunAgainst(server, {}, c.tls, c.oldAuth);
        EXPECT_FALSE(outcome.connected);
        EXPECT_EQ(outcome.error, c.error) << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.contains(c.textPart)) << outcome.text.toStdString();
        if (c.tls) {
            // Nothing about the user went out in plain text.
            EXPECT_FALSE(login.has_value());
        }
    }
}

TEST(ClientProtocol, AllowedOldScrambleAndNativeSwitchLogIn)
{
    for (const bool old : {true, false}) {
        SCOPED_TRACE(old ? "old scramble" : "native switch");
        std::optional<QByteArray> answer;
        FakeServer server([&](FakeServer &s) {
            s.Greet();
            s.Read();
            // The switch request has 44 bytes: the 0xfe, the plugin name with its zero (22), a
            // scramble of 20 and a closing zero.
            s.Send(2, old ? QByteArray("\xfe") : QByteArray("\xfe" "mysql_native_password\0" "ABCDEFGHIJKLMNOPQRST\0", 44));
            answer = s.Read();
            // An OK packet: type 0, no affected rows, no insert id, status 2 for autocommit, no
            // warnings. It is number 4 because the client's answer was 3.
            s.Send(4, QByteArray("\0\0\0\x02\0\0\0", 7));
        });
        const Outcome outcome = RunAgainst(server, {}, false, true);
        EXPECT_TRUE(outcome.connected) << outcome.text.toStdString();
        ASSERT_TRUE(answer.has_value());
        // The old scramble is 8 bytes and a zero. The native one is a SHA-1 value of 20 bytes.
        EXPECT_EQ(answer->size(), old ? 9 : 20);
    }
}

TEST(ClientProtocol, MalformedPacketsAreClientErrors)
{
    // Each packet promises more than it holds. 0xfc announces a length of two bytes and one
    // follows; 0xfa claims 250 characters and two follow; the info text claims 32 and has two. The
    // literals are split because a \x escape takes in all hex digits after it: "\xfaab" would be a
    // single escape.
    const struct {
        const char *what;
        QByteArray greeting;  // instead of the usual one
        QList<QByteArray> reply; // to the statement
    } cases[] = {
        {"greeting cut in the version", QByteArray("\x0a" "5.5", 4), {}},
        {"greeting cut in the thread id", QByteArray("\x0a" "5.5\0\x01", 6), {}},
        {"column count past the packet", {}, {QByteArray("\xfc\x01", 2)}},
        {"column name past the packet", {}, {"\x01", QByteArray("\x03" "def\xfa" "ab", 7)}},
        {"column details too short", {}, {"\x01", QByteArray("\x03" "def\0\0\0\x01" "a\0\x03" "abc", 14)}},
        {"value past the packet", {}, {"\x01", QByteArray("\x03" "def\0\0\0\x01" "a\0\x0c" "-\0\x0b\0\0\0\x03\0\0\0\0\0", 23),
                                       QByteArray("\xfe\0\0\x02\0", 5), QByteArray("\xfd\xff\xff", 3)}},
        {"info text past the packet", {}, {QByteArray("\0\0\0\x02\0\0\0\x20" "ab", 10)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server([&](FakeServer &s) {
            if (!c.greeting.isEmpty()) {
                s.Send(0, c.greeting);
                s.Read();
                return;
            }
            s.GreetAndLogIn();
            s.Read();
            // A statement starts a new exchange as packet 0, so the reply begins at 1.
            quint8 sequence = 1;
            for (const QByteArray &packet : c.reply)
                s.Send(sequence++, packet);
            s.Read();
        });
        const Outcome outcome = RunAgainst(server, "SELECT 1");
        EXPECT_EQ(outcome.error, 2027u) << outcome.text.toStdString();
        // The stream was given up with the transport: what comes next finds the server gone.
        if (c.greeting.isEmpty()) {
            // A second 2027 would mean that the client went on parsing a stream whose packet
            // boundaries it could no longer know.
            EXPECT_EQ(outcome.errorAfter, 2006u);
        }
    }
}

// A connection of the provider to the fake server, not yet opened. Synchronous: a transport
// closed on a worker could leave that worker's TLS error state behind at the test's exit.
std::unique_ptr<TMySQLConnection> ToFakeServer(TMySQLLibraryType type, const FakeServer &server)
{
    auto connection = NewTestConnection();
    connection->SetLibraryType(type);
    if (type == ltDirect)
        connection->LibraryName.clear();
    connection->Host = QStringLiteral("127.0.0.1");
    connection->Port = server.Port();
    connection->SetUserName(QStringLiteral("u"));
    connection->Password = QStringLiteral("secret");
    // The scripts read and write uncompressed packets.
    connection->Compression = false;
    connection->ConnectTimeout = 5;
    connection->BeginSynchron();
    return connection;
}

// The length is given because the first byte is zero; taken as a C string the packet would be
// empty.
const QByteArray OkPacket("\0\0\0\x02\0\0\0", 7);

TEST(ClientProtocol, NoProviderHandsThePasswordToAServerThatAsks)
{
    // Plugins that would send the password in clear, or encrypted with a key the server picks,
    // and the weak pre-4.1 scramble, which no session allows.
    const struct {
        QByteArray plugin;
        int error;
    } cases[] = {
        {"mysql_clear_password", 2059}, {"dialog", 2059}, {"sha256_password", 2059},
        {"caching_sha2_password", 2059}, {"mysql_old_password", 2049},
    };
    for (const auto type : {ltDLL, ltDirect}) {
        for (const auto &[plugin, error] : cases) {
            SCOPED_TRACE(std::string(type == ltDLL ? "library, " : "built-in, ") + plugin.toStdString());
            QList<QByteArray> received;
            FakeServer server([&](FakeServer &s) {
                s.Greet(plugin);
                const auto login = s.Read();
                if (!login)
                    return;
                received << *login;
                // Both ways in are covered. A client that goes along with the plugin from the
                // greeting names it in its login; any other is asked to switch to it, with a fresh
                // scramble of 20 characters.
                if (login->contains(plugin + '\0'))
                    // Logged in with the plugin the greeting named: ask for the full exchange.
                    s.Send(2, plugin == "caching_sha2_password" ? QByteArray("\x01\x04") : OkPacket);
                else
                    s.Send(2, "\xfe" + plugin + '\0' + "ABCDEFGHIJKLMNOPQRST" + '\0');
                // The client's possible answers are packets 3 and 5, so the replies are 4 and 6.
                // Each is an OK, which means that a client willing to go on gets logged in and is
                // caught below.
                for (quint8 sequence = 4; sequence < 8; sequence += 2) {
                    const auto answer = s.Read();
                    if (!answer)
                        return;
                    received << *answer;
                    s.Send(sequence, OkPacket);
                }
            });
            auto connection = ToFakeServer(type, server);
            try {
                connection->Open();
                ADD_FAILURE() << "logged in";
            } catch (const EMySQLError &e) {
                EXPECT_EQ(e.ErrorCode, error) << e.what();
                EXPECT_TRUE(e.Message().contains(plugin == "mysql_old_password" ? "old" : plugin)) << e.what();
            }
            EXPECT_FALSE(connection->Connected());
            for (const QByteArray &packet : received) {
                // This finds the password in clear only. An encrypted one is caught by the next
                // check: in the caching_sha2_password exchange, a single byte 2 asks the server
                // for its public key.
                EXPECT_FALSE(packet.contains("secret")) << packet.toStdString();
                EXPECT_NE(packet, QByteArray("\x02")) << "asked for the server's key";
            }
        }
    }
}

TEST(ClientProtocol, TheSideLoginThatEndsACancelledStatementKeepsThePasswordToo)
{
    QList<QByteArray> sideReceived;
    // The scripts serve one connection each, in the order in which they arrive: first the session,
    // then the side connection opened by the cancel.
    FakeServer server({[&](FakeServer &s) {
                           s.GreetAndLogIn();
                           s.Read(); // the statement, never answered
                           s.Read(); // until the client gives up
                       },
                       [&](FakeServer &s) {
                           // The short connection that ends the statement on the server.
                           s.Greet("mysql_clear_password");
                           while (const auto packet = s.Read()) {
                               sideReceived << *packet;
                               s.Send(2, OkPacket);
                           }
                       }});
    auto connection = ToFakeServer(ltDLL, server);
    connection->EndSynchron(); // the cancel needs a worker to give up
    // The hook has to start the thread itself. A statement gets 200 ms to reach the server and is
    // then cancelled while SLEEP is unanswered; other work, such as the login, is waited for, as
    // cancelling it would end the test before its subject.
    connection->OnExecute = [](TMySQLConnection &c, const std::shared_ptr<TMySQLThread> &thread) {
        thread->Resume();
        if (dynamic_cast<TMySQLExecuteSQLThread *>(thread.get())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            c.CancelRequest();
        } else {
            thread->WaitFor();
        }
        return true;
    };
    connection->Open();
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("SELECT SLEEP(10)")), EMySQLCancel);
    // The connection goes before the wait, because a script may be sitting in Read until its
    // client closes. The packets are looked at after Wait, when the scripts are done adding to
    // them.
    connection.reset();
    server.Wait();
    for (const QByteArray &packet : sideReceived)
        EXPECT_FALSE(packet.contains("secret")) << packet.toStdString();
}

TEST(ClientProtocol, AStreamGivenUpIsALostConnection)
{
    const struct {
        const char *what;
        QList<QByteArray> reply;
        int error;
    } cases[] = {
        {"packet over the size limit", {QByteArray(2000, 'x')}, 2020},
        {"column count past the packet", {QByteArray("\xfc\x01", 2)}, 2027},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<QByteArray> second;
        // Two connections are expected: one that breaks on the bad reply, and the one made for the
        // next statement.
        FakeServer server({[&](FakeServer &s) {
                               s.GreetAndLogIn();
                               s.Read();
                               quint8 sequence = 1;
                               for (const QByteArray &packet : c.reply)
                                   s.Send(sequence++, packet);
                               s.Read();
                           },
                           [&](FakeServer &s) {
                               s.GreetAndLogIn();
                               second = s.Read();
                               s.Send(1, OkPacket);
                               s.Read();
                           }});
        auto connection = ToFakeServer(ltDirect, server);
        connection->Open();
        // Set after the login, on the open handle, so the limit meets the reply of 2000 bytes and
        // not the login packets.
        connection->Lib()->mysql_options(connection->GetHandle(), MYSQL_OPT_MAX_ALLOWED_PACKET, "1024");
        try {
            connection->ExecuteSQL(QStringLiteral("SELECT 1"));
            ADD_FAILURE() << "no error";
        } catch (const EMySQLError &e) {
            EXPECT_EQ(e.ErrorCode, c.error) << e.what();
        }
        EXPECT_FALSE(connection->Connected());
        // The next statement connects anew instead of failing with the old error.
        connection->ExecuteSQL(QStringLiteral("DO 2"));
        EXPECT_TRUE(connection->Connected());
        ASSERT_TRUE(second.has_value());
        // The byte 3 is the query command, followed by the text. As the first packet after the new
        // login, it shows that the failed SELECT was not sent again.
        EXPECT_EQ(*second, QByteArray("\x03" "DO 2"));
    }
}

TEST(ClientProtocol, UnaskedLocalFileIsNotSent)
{
    std::optional<QByteArray> data;
    FakeServer server([&](FakeServer &s) {
        s.GreetAndLogIn();
        s.Read();
        // A reply starting with 0xfb asks the client for the named local file. RunAgainst logs in
        // with CLIENT_LOCAL_FILES, so that permission alone must not be enough: the statement is a
        // plain SELECT.
        s.Send(1, "\xfb/etc/hostname");
        data = s.Read();
        // The empty packet was number 2, so this is 3. Although the server now reports success,
        // the refusal must remain as the outcome of the statement.
        s.Send(3, QByteArray("\0\0\0\x02\0\0\0", 7));
        s.Read();
    });
    const Outcome outcome = RunAgainst(server, "SELECT 1");
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->isEmpty()); // the empty reply: no byte of the file
    EXPECT_EQ(outcome.error, 2068u) << outcome.text.toStdString();
    EXPECT_TRUE(outcome.text.contains("/etc/hostname"));
}

} // namespace
