/*
 * Checks that passwords in SQL text come out as '***' wherever a log line, a history entry or an
 * error message could show them. The first two tests run MaskPasswords() and KeepOutOfHistory()
 * over tables of statements; the third gives MaskPasswordsInError() a statement together with a
 * message about it. The last test needs a running server: it sends statements through a provider's
 * connection with a monitor attached, then searches the raised errors and the monitor's cached log
 * for the passwords.
 */
#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLMonitor.h"
#include "access/SQLSecrets.h"
#include "tests/access/ProviderConnection.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ostream>


using namespace vx;
using namespace vx::test;

namespace {

// Reads the literals as UTF-8, whatever 8-bit encoding the platform uses otherwise.
QString Str(const char *text) { return QString::fromUtf8(text); }

// One row drives two checks: equal texts also mean that the statement may go into the history,
// different ones that it must stay out. A new row for a statement without a password therefore
// repeats its text unchanged in both columns.
struct TMaskCase {
    const char *sql, *masked;
};

// Statement, and the statement as the log shows it (the same text: nothing to hide).
const TMaskCase kMaskCases[] = {
    // IDENTIFIED, with every way to write the value
    {"CREATE USER 'u'@'%' IDENTIFIED BY 'se''cr\\'et'", "CREATE USER 'u'@'%' IDENTIFIED BY '***'"},
    {"create user u identified by \"it\\\"s\"", "create user u identified by '***'"},
    {"CREATE USER u IDENTIFIED BY 'pw' , v IDENTIFIED BY 'pw2'", "CREATE USER u IDENTIFIED BY '***' , v IDENTIFIED BY '***'"},
    {"CREATE USER u IDENTIFIED BY x'736563726574'", "CREATE USER u IDENTIFIED BY '***'"},
    {"CREATE USER u IDENTIFIED BY _utf8mb4'pw' COLLATE utf8mb4_bin", "CREATE USER u IDENTIFIED BY '***' COLLATE utf8mb4_bin"},
    {"CREATE USER u IDENTIFIED BY 0x736563", "CREATE USER u IDENTIFIED BY '***'"},
    {"CREATE USER u IDENTIFIED BY pw_without_quotes", "CREATE USER u IDENTIFIED BY '***'"},
    {"CREATE USER u IDENTIFIED BY `pw`", "CREATE USER u IDENTIFIED BY '***'"},
    {"CREATE USER u IDENTIFIED BY 'open", "CREATE USER u IDENTIFIED BY '***'"},
    {"CREATE USER u IDENTIFIED BY PASSWORD '*0123ABCD'", "CREATE USER u IDENTIFIED BY PASSWORD '***'"},
    {"CREATE USER u IDENTIFIED WITH caching_sha2_password BY 'pw'", "CREATE USER u IDENTIFIED WITH caching_sha2_password BY '***'"},
    {"CREATE USER u IDENTIFIED WITH mysql_native_password AS '*0123'", "CREATE USER u IDENTIFIED WITH mysql_native_password AS '***'"},
    {"CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('pw') OR unix_socket",
     "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('***') OR unix_socket"},
    {"ALTER USER u IDENTIFIED VIA mysql_native_password USING PASSWORD('x')",
     "ALTER USER u IDENTIFIED VIA mysql_native_password USING PASSWORD('***')"},
    {"ALTER USER u IDENTIFIED VIA mysql_native_password USING 'hash'", "ALTER USER u IDENTIFIED VIA mysql_native_password USING '***'"},
    // authentication as the server prints it in its grants, ways joined by OR
    {"GRANT USAGE ON *.* TO `u`@`h` IDENTIFIED VIA mysql_native_password USING '*B69' OR unix_socket REQUIRE SSL",
     "GRANT USAGE ON *.* TO `u`@`h` IDENTIFIED VIA mysql_native_password USING '***' OR unix_socket REQUIRE SSL"},
    {"CREATE USER `u`@`h` IDENTIFIED VIA ed25519 USING 'abc' OR mysql_native_password USING '*B69'",
     "CREATE USER `u`@`h` IDENTIFIED VIA ed25519 USING '***' OR mysql_native_password USING '***'"},
    {"ALTER USER u IDENTIFIED BY 'new' REPLACE 'old' RETAIN CURRENT PASSWORD",
     "ALTER USER u IDENTIFIED BY '***' REPLACE '***' RETAIN CURRENT PASSWORD"},
    {"ALTER USER u IDENTIFIED BY RANDOM PASSWORD", "ALTER USER u IDENTIFIED BY RANDOM PASSWORD"},
    {"GRANT ALL ON *.* TO u IDENTIFIED  BY\n\"pw\"", "GRANT ALL ON *.* TO u IDENTIFIED  BY\n'***'"},
    {"GRANT USAGE ON *.* TO u IDENTIFIED BY 'p1' WITH MAX_USER_CONNECTIONS 10",
     "GRANT USAGE ON *.* TO u IDENTIFIED BY '***' WITH MAX_USER_CONNECTIONS 10"},
    {"SET PASSWORD FOR u = 12345", "SET PASSWORD FOR u = '***'"},
    {"GRANT SELECT ON db.* TO 'a'@'%' IDENTIFIED BY 'p1', 'b'@'%' WITH GRANT OPTION",
     "GRANT SELECT ON db.* TO 'a'@'%' IDENTIFIED BY '***', 'b'@'%' WITH GRANT OPTION"},
    // comments between the words, versioned comments, any case
    {"CREATE USER u IDENTIFIED /* c */ BY -- c\n 'pw'", "CREATE USER u IDENTIFIED /* c */ BY -- c\n '***'"},
    {"CREATE USER u IDENTIFIED # c\n BY 'pw'", "CREATE USER u IDENTIFIED # c\n BY '***'"},
    {"CREATE USER u /*!IDENTIFIED BY 'pw'*/", "CREATE USER u /*!IDENTIFIED BY '***'*/"},
    {"CREATE USER u /*M!100100 IDENTIFIED BY 'pw' */", "CREATE USER u /*M!100100 IDENTIFIED BY '***' */"},
    {"CrEaTe UsEr u IdEnTiFiEd By 'pw'", "CrEaTe UsEr u IdEnTiFiEd By '***'"},
    // SET PASSWORD
    {"SET PASSWORD FOR 'u'@'%' = PASSWORD( 'x' )", "SET PASSWORD FOR 'u'@'%' = PASSWORD( '***' )"},
    {"SET PASSWORD FOR u = 'pw'", "SET PASSWORD FOR u = '***'"},
    {"SET PASSWORD = OLD_PASSWORD('pw')", "SET PASSWORD = OLD_PASSWORD('***')"},
    {"set password for u=password(concat('a', 'b'))", "set password for u=password('***')"},
    {"SET PASSWORD FOR u = 'new' REPLACE 'old'", "SET PASSWORD FOR u = '***' REPLACE '***'"},
    {"SET PASSWORD FOR u = '*HASH'; SELECT 'kept'", "SET PASSWORD FOR u = '***'; SELECT 'kept'"},
    // replication and servers
    {"CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='pw', MASTER_PORT=3306",
     "CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='***', MASTER_PORT=3306"},
    {"CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD = \"pw\"", "CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD = '***'"},
    {"START SLAVE USER='u' PASSWORD='pw'", "START SLAVE USER='u' PASSWORD='***'"},
    {"CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'u', PASSWORD 'pw', HOST 'h')",
     "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'u', PASSWORD '***', HOST 'h')"},
    {"CREATE TABLE f (i INT) ENGINE=FEDERATED CONNECTION='mysql://u:pw@h/db/t'",
     "CREATE TABLE f (i INT) ENGINE=FEDERATED CONNECTION='***'"},
    {"SELECT PASSWORD('pw'), OLD_PASSWORD('pw2')", "SELECT PASSWORD('***'), OLD_PASSWORD('***')"},
    // a statement inside a string goes whole
    {"PREPARE s FROM 'CREATE USER u IDENTIFIED BY ''pw'''", "PREPARE s FROM '***'"},
    {"EXECUTE IMMEDIATE \"SET PASSWORD = 'pw'\"", "EXECUTE IMMEDIATE '***'"},
    {"SET @s = 'ALTER USER u IDENTIFIED BY \\'pw\\''", "SET @s = '***'"},
    // a batch: every statement on its own
    {"SELECT 1; CREATE USER u IDENTIFIED BY 'a'; SELECT 'b'; ALTER USER v IDENTIFIED BY 'c';",
     "SELECT 1; CREATE USER u IDENTIFIED BY '***'; SELECT 'b'; ALTER USER v IDENTIFIED BY '***';"},
    // nothing to hide
    {"SELECT 'IDENTIFIED BY' AS a", "SELECT 'IDENTIFIED BY' AS a"},
    {"SELECT `identified by`, 'x' FROM t", "SELECT `identified by`, 'x' FROM t"},
    {"ALTER USER u PASSWORD EXPIRE", "ALTER USER u PASSWORD EXPIRE"},
    {"ALTER USER u IDENTIFIED VIA unix_socket", "ALTER USER u IDENTIFIED VIA unix_socket"},
    {"REPLACE INTO t VALUES ('a')", "REPLACE INTO t VALUES ('a')"},
    {"SELECT REPLACE('abc', 'a', 'b')", "SELECT REPLACE('abc', 'a', 'b')"},
    {"KILL CONNECTION 12", "KILL CONNECTION 12"},
};

} // namespace

TEST(SQLSecrets, MaskedForTheLog)
{
    for (const auto &c : kMaskCases) {
        const QString sql = Str(c.sql), masked = Str(c.masked);
        // The whole text is compared, so everything around the password must survive as typed,
        // down to blanks, letter case and comments. The row with two blanks and a line break
        // around BY keeps them, but its mask stands in single quotes although the password stood
        // in double ones.
        EXPECT_EQ(MaskPasswords(sql), masked) << c.sql;
        // The expected answer is derived from the row: SET PASSWORD FOR u = 12345 gets masked and
        // so must be kept out, while IDENTIFIED BY RANDOM PASSWORD names no password, stays the
        // same and must answer false.
        EXPECT_EQ(KeepOutOfHistory(sql), sql != masked) << c.sql;
    }
}

// Where the server's sql_mode or version decides how the text reads, every reading is masked.
TEST(SQLSecrets, EveryReadingOfTheTextIsMasked)
{
    // In the first row, a server that reads backslash escapes sees one string from 'p up to the
    // quote before pw2, which leaves pw2 outside the quotes. Without escapes 'p\' is complete and
    // 'pw2' is a string of its own. The mask has to cover pw2 in both readings.
    const struct {
        const char *sql, *secret;
    } cases[] = {
        // NO_BACKSLASH_ESCAPES: the first password ends at the backslash and the second is 'pw2'.
        {"CREATE USER a IDENTIFIED BY 'p\\', b IDENTIFIED BY 'pw2'", "pw2"},
        // a server older than the version reads the comment as a comment, and the password after it
        {"CREATE USER a IDENTIFIED BY /*!99999 '*/ 'pw2' -- '", "pw2"},
        {"CREATE USER a IDENTIFIED BY \"it\"\"s pw2\"", "pw2"},
    };
    for (const auto &c : cases) {
        const QString masked = MaskPasswords(Str(c.sql));
        // Absence is all that is asked: the readings disagree on where a password ends, so the
        // test leaves open how much of the text around it the mask takes along.
        EXPECT_FALSE(masked.contains(Str(c.secret))) << c.sql << " -> " << masked.toStdString();
        // Doubt about where the password ends must not let the statement into the history.
        EXPECT_TRUE(KeepOutOfHistory(Str(c.sql))) << c.sql;
    }
}

TEST(SQLSecrets, ErrorTextsQuotingTheStatement)
{
    // The quotes around %1 belong to the message, so an excerpt that begins with a quoted password
    // gives two quotes in a row, as in near ''topsecret''. The mask replaces the inner pair and
    // has to leave the message's own quotes in place.
    const QString syntax = QStringLiteral("You have an error in your SQL syntax; check the manual that corresponds to "
                                          "your MariaDB server version for the right syntax to use near '%1' at line 1");
    // The message in the table quotes the first 67 of these 200 characters and then dots, so a
    // mere beginning of the password has to be recognised too, not just the whole of it.
    const QString longPassword(200, u'p');
    // The statement tells which text is a password, and the message is what gets changed. If the
    // excerpt starts behind the password, as with the lone x in the last row, the message must
    // come back unchanged. If the statement is empty, the words IDENTIFIED BY in the message
    // itself have to be enough.
    const struct {
        QString sql, message, masked;
    } cases[] = {
        // the excerpt starts at the password: only the statement tells what it is
        {Str("SET PASSWORD FOR u 'topsecret'"), syntax.arg(Str("'topsecret'")), syntax.arg(Str("'***'"))},
        {Str("CREATE USER IDENTIFIED BY 'topsecret'"), syntax.arg(Str("BY 'topsecret'")), syntax.arg(Str("BY '***'"))},
        {Str("CREATE USER u IDENTIFIED BY 'it''s' x"), syntax.arg(Str("'it''s' x")), syntax.arg(Str("'***' x"))},
        // cut short by the server
        {Str("SET PASSWORD FOR u 'topsecret-and-more'"), syntax.arg(Str("'topsecret-a...")), syntax.arg(Str("'***'..."))},
        {QStringLiteral("CHANGE MASTER TO MASTER_PASSWORD='%1'").arg(longPassword),
         QStringLiteral("String '%1...' is too long for MASTER_PASSWORD (should be no longer than 96)").arg(longPassword.left(67)),
         Str("String '***...' is too long for MASTER_PASSWORD (should be no longer than 96)")},
        // quoted as a value, escapes read
        {Str("SET PASSWORD = 'it\\'s'"), Str("Value 'it's' is wrong"), Str("Value '***' is wrong")},
        // the excerpt of another statement than the one given
        {QString(), syntax.arg(Str("IDENTIFIED BY 'topsecret'")), syntax.arg(Str("IDENTIFIED BY '***'"))},
        // nothing secret: untouched
        {Str("SELECT 'topsecret' x y"), syntax.arg(Str("y")), syntax.arg(Str("y"))},
        {Str("CREATE USER u IDENTIFIED BY 'topsecret' x"), syntax.arg(Str("x")), syntax.arg(Str("x"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskPasswordsInError(c.sql, c.message), c.masked) << c.sql.toStdString();
}

// The same, on the real server through each provider: the log and the raised error.
class SecretsOnTheServer : public ProviderTest {};

TEST_P(SecretsOnTheServer, NeitherTheLogNorTheErrorHoldsThePassword)
{
    // A local of the test body, so it is destroyed before the fixture's connection that it is
    // attached to.
    TMySQLMonitor monitor;
    monitor.TraceTypes = TraceBit(ttQuery) | TraceBit(ttInfo);
    monitor.Active = true;
    // CacheText() is read at the end, so the cache is switched on before the first statement runs.
    monitor.SetUseCache(true);
    monitor.SetConnection(connection.get());

    // The process id and the provider's number keep the account names apart when several test
    // processes on one machine use the same server.
    const QString user = QStringLiteral("vx_secret_%1_%2").arg(QCoreApplication::applicationPid()).arg(int(GetParam()));
    // This statement is expected to succeed, so it covers a password that reaches the log with the
    // statement itself and not by way of an error.
    connection->ExecuteSQL(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'topsecret1'").arg(user));
    // The account can go at once: the SET PASSWORD statements below lack the = and fail as syntax
    // errors, for which the account need not exist.
    connection->ExecuteSQL(QStringLiteral("DROP USER '%1'@'localhost'").arg(user));

    // The secrets differ in their digit, so the output of a failed check tells which one got
    // through, and they share "topsecret", so one search finds them all. The third is "topsecret4"
    // and 120 times x, 130 characters in all, above the limit of 96 that the message in the test
    // before this one names.
    const QString failing[] = {
        QStringLiteral("SET PASSWORD FOR '%1'@'localhost' 'topsecret2'").arg(user),
        QStringLiteral("CREATE USER IDENTIFIED BY 'topsecret3'"),
        QStringLiteral("CHANGE MASTER TO MASTER_PASSWORD='topsecret4%1'").arg(QString(120, u'x')),
        // the second statement of a batch fails
        QStringLiteral("SELECT 1; SET PASSWORD FOR '%1'@'localhost' 'topsecret5'; SELECT 2").arg(user),
    };
    for (const QString &sql : failing) {
        try {
            // Has to throw. If it returns, ADD_FAILURE() records that and the loop goes on with
            // the next statement.
            connection->ExecuteSQL(sql);
            ADD_FAILURE() << "no error for " << sql.toStdString();
        } catch (const EMySQLError &e) {
            EXPECT_FALSE(e.Message().contains(QLatin1String("topsecret"))) << e.Message().toStdString();
            // The closing quote is left out of the search because a password cut short can show as
            // '***...' and a whole one as '***'.
            EXPECT_TRUE(e.Message().contains(QLatin1String("'***"))) << e.Message().toStdString();
        }
    }
    const QString log = monitor.CacheText();
    // An empty log would pass this check too, so the two checks after it make sure that a masked
    // statement and a syntax error, 1064, were in fact logged.
    EXPECT_FALSE(log.contains(QLatin1String("topsecret"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("IDENTIFIED BY '***'"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("# ERROR 1064"))) << log.toStdString();
}

// A TEST_P body runs only for the parameters it is instantiated with, so the test above depends on
// this line to run at all.
VX_INSTANTIATE_FOR_EVERY_PROVIDER(SecretsOnTheServer);
