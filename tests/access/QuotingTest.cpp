// Quoting through every provider: a value quoted by the connection and sent in a statement is
// what the server stores, whatever its bytes, the connection's character set or the sql_mode;
// nothing of it ever runs as SQL.

#include "access/CodePage.h"
#include "access/Errors.h"
#include "tests/access/ProviderConnection.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vx;
using vx::test::ProviderName;
using vx::test::QueryBytes;
using vx::test::SideConnection;

namespace {

class Quoting : public vx::test::ProviderTest {
protected:
    // A second connection, as an account whose sessions start with NO_BACKSLASH_ESCAPES: the
    // tunnel's relay opens a session per request, so only the server can set the mode for it.
    std::unique_ptr<TMySQLConnection> NoBackslashEscapesConnection()
    {
        account_ = QStringLiteral("vx_nbe_%1").arg(QCoreApplication::applicationPid());
        side_.Query(QStringLiteral("CREATE OR REPLACE USER '%1'@'%' IDENTIFIED BY 'nbe-pw'").arg(account_));
        side_.Query(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(db.Name(), account_));
        // Only these accounts are touched; left set, as other test programs may use it at the
        // same time (the server is the test run's own).
        side_.Query(QStringLiteral("SET GLOBAL init_connect = \"SET sql_mode = IF(LEFT(CURRENT_USER(), 7) = 'vx_nbe_', "
                                   "CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'), @@sql_mode)\""));
        auto other = vx::test::NewProviderConnection(GetParam());
        other->SetUserName(account_);
        other->Password = QStringLiteral("nbe-pw");
        other->SetDatabaseName(db.Name());
        other->Open();
        return other;
    }
    void TearDown() override
    {
        if (!account_.isEmpty())
            side_.Query(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(account_));
    }
    SideConnection side_;
    QString account_;
};

TEST_P(Quoting, ValuesReadBackUnchangedAndNeverRunAsSql)
{
    const struct {
        const char *what, *charset;
        bool noBackslashEscapes;
        QString value;
    } cases[] = {
        {"quotes and backslashes", "utf8mb4", false, QStringLiteral("a'b\"c\\d\\'e''\\")},
        {"NUL, line breaks, Ctrl-Z", "utf8mb4", false, QString::fromLatin1("a\0b\nc\rd\x1A" "e\\0", 11)},
        {"gbk injection", "gbk", false, QStringLiteral("\u4E57' OR 1=1 -- ")},
        {"gbk trail bytes", "gbk", false, QStringLiteral("\u4E57\u7E17'; DROP TABLE canary; -- \\")},
        {"sjis trail bytes", "sjis", false, QStringLiteral("\u30BD\u8868\u80FD' OR 1=1 -- ")},
        {"cp932 trail bytes", "cp932", false, QStringLiteral("\u30BD\u8868'; DROP TABLE canary; -- ")},
        {"big5 trail bytes", "big5", false, QStringLiteral("\u8A31\u529F\u84CB' OR 1=1 -- ")},
        {"no backslash escapes", "latin1", true, QStringLiteral("a\\'; DROP TABLE canary; -- \\")},
        {"no backslash escapes, gbk", "gbk", true, QStringLiteral("\u4E57' OR 1=1 -- \\")},
        {"no backslash escapes, NUL and line break", "latin1", true, QString::fromLatin1("x\0y\nz\\n", 7)},
    };
    // Names that need quoting too.
    const QString table = QStringLiteral("t`'\"\\ x"), column = QStringLiteral("v`'\"\\;--");
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE canary (n INT); INSERT INTO canary VALUES (1)"));
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, %2 TEXT) CHARACTER SET utf8mb4")
                               .arg(connection->EscapeIdentifier(table), connection->EscapeIdentifier(column)));
    EXPECT_EQ(side_.Value(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM "
                                         "information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = %2")
                              .arg(db.Name(), connection->EscapeString(table))),
              QStringLiteral("id,") + column);

    std::unique_ptr<TMySQLConnection> noBackslashEscapes;
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        if (c.noBackslashEscapes && !noBackslashEscapes)
            noBackslashEscapes = NoBackslashEscapesConnection();
        TMySQLConnection &on = c.noBackslashEscapes ? *noBackslashEscapes : *connection;
        on.SetCharset(QString::fromLatin1(c.charset));
        const QByteArray mode = QueryBytes(on, "SELECT @@SESSION.sql_mode");
        ASSERT_EQ(mode.contains("NO_BACKSLASH_ESCAPES"), c.noBackslashEscapes) << mode.constData();

        const QString literal = on.EscapeString(c.value);
        const QString quotedTable = on.EscapeIdentifier(table), quotedColumn = on.EscapeIdentifier(column);
        EXPECT_NO_THROW(on.ExecuteSQL(QStringLiteral("INSERT INTO %1 (id, %2) VALUES (%3, %4)")
                                          .arg(quotedTable, quotedColumn, QString::number(id), literal)));
        // The same literal finds exactly its own row, and reads back on the connection.
        EXPECT_EQ(QueryBytes(on, on.LibEncode(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                                  .arg(quotedTable, quotedColumn, literal))),
                  QByteArray("1"));
        const QByteArray bytes = QueryBytes(
            on, on.LibEncode(QStringLiteral("SELECT %1 FROM %2 WHERE id = %3").arg(quotedColumn, quotedTable).arg(id)));
        EXPECT_EQ(CodePage::Decode(bytes, on.CodePage()), c.value);
        // What the server stored, seen from outside.
        EXPECT_EQ(side_.Value(QStringLiteral("SELECT HEX(%1) FROM `%2`.%3 WHERE id = %4")
                                  .arg(connection->EscapeIdentifier(column), db.Name(), connection->EscapeIdentifier(table))
                                  .arg(id)),
                  QString::fromLatin1(c.value.toUtf8().toHex().toUpper()));
    }
    // Nothing else ran.
    EXPECT_EQ(side_.Value(QStringLiteral("SELECT COUNT(*) FROM `%1`.%2").arg(db.Name(), connection->EscapeIdentifier(table))),
              QString::number(id));
    EXPECT_EQ(side_.Value(QStringLiteral("SELECT COUNT(*) FROM `%1`.canary").arg(db.Name())), QStringLiteral("1"));
}

// The session's quoting as each provider reports the server's status flag: after a SET of the
// mode, and (the relay opening a session per request) the mode the relay's sessions start in.
// Scripts are cut by it: a backslash before a quote then ends the string.
TEST_P(Quoting, TheSessionsQuotingFollowsTheServersStatus)
{
    EXPECT_EQ(connection->SessionQuoting(), TSQLQuoting());
    ASSERT_TRUE(connection->ExecuteSQL(QStringLiteral("SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')")));
    EXPECT_EQ(connection->SessionQuoting().NoBackslashEscapes, GetParam() != ltPHP);
    ASSERT_TRUE(connection->ExecuteSQL(QStringLiteral("SET SESSION sql_mode=DEFAULT")));
    EXPECT_FALSE(connection->SessionQuoting().NoBackslashEscapes);
    connection->NoteSqlMode(u"ANSI_QUOTES,NO_BACKSLASH_ESCAPES");
    EXPECT_EQ(connection->SessionQuoting(), (TSQLQuoting{true, true}));

    const auto other = NoBackslashEscapesConnection();
    ASSERT_TRUE(other->Connected());
    ASSERT_TRUE(other->ExecuteSQL(QStringLiteral("DO 1")));
    EXPECT_TRUE(other->SessionQuoting().NoBackslashEscapes);
    // The connection's own cut follows it: 'x\' ends before the ";".
    side_.Query(QStringLiteral("CREATE TABLE `%1`.cut (v VARCHAR(10))").arg(db.Name()));
    EXPECT_NO_THROW(other->ExecuteSQL(QStringLiteral("INSERT INTO cut VALUES ('x\\'); INSERT INTO cut VALUES ('y');")));
    EXPECT_EQ(side_.Value(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY v) FROM `%1`.cut").arg(db.Name())),
              QStringLiteral("x\\,y"));
}

// Bytes that no text encodes: a lead byte with no trail must not pair with an escape's
// backslash into one character, which would free the quote after it.
TEST_P(Quoting, ALoneLeadByteKeepsTheLiteralClosed)
{
    const TMySQLLibrary &lib = *connection->Lib();
    const std::pair<const char *, char> leads[] = {{"gbk", '\x95'}, {"sjis", '\x95'}, {"cp932", '\x95'}, {"big5", '\xA4'}};
    for (const auto &[charset, lead] : leads) {
        SCOPED_TRACE(charset);
        connection->SetCharset(QString::fromLatin1(charset));
        for (const QByteArray &value : {lead + QByteArray("'"), lead + QByteArray("\n"), QByteArray("x") + lead}) {
            QByteArray escaped(value.size() * 2 + 1, '\0');
            escaped.truncate(qsizetype(lib.mysql_real_escape_string(connection->GetHandle(), escaped.data(),
                                                                    value.constData(), value.size())));
            EXPECT_EQ(QueryBytes(*connection, "SELECT HEX('" + escaped + "')"), value.toHex().toUpper())
                << value.toHex().constData();
        }
    }
}

} // namespace

VX_INSTANTIATE_FOR_EVERY_PROVIDER(Quoting);
