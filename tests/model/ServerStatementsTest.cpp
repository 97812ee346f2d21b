/*
 * Tests the statements that create, alter, drop, clone, set and kill things on a server, in two
 * stages. The builder tests pass versions, names and values to functions that return SQL and
 * compare the text, without a server. The ServerStatementsTest cases run such changes through
 * TCConnection and look in three places: the server's state through the separate side connection,
 * the logged statements through Sent, and the messages collected by ShownErrors. A change may
 * unload the model's lists, so entries are looked up again afterwards. What a test leaves on the
 * server is removed by TearDown or by small guard structs.
 */
#include "model/Databases.h"
#include "model/Host.h"
#include "model/Plugins.h"
#include "model/Processes.h"
#include "model/ServerStatements.h"
#include "model/Variables.h"
#include "tests/model/TableFixture.h"

#include <QDomElement>

#include <chrono>
#include <thread>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Plain quoting, so the statements can be compared as texts.
const TCQuoting Plain{[](const QString &name) { return u'`' + QString(name).replace(u"`"_s, u"``"_s) + u'`'; },
                      [](const QString &value) { return u'\'' + QString(value).replace(u"'"_s, u"''"_s) + u'\''; }};

// ---------------------------------------------------------------------------------------------
// Statements written from the model and the server's version

TEST(ServerStatementBuilders, DatabaseStatementsFollowTheServerVersion)
{
    // The backtick in the name shows whether quoting is applied: it must come out doubled in the
    // statements.
    const QString old = u"old`db"_s;
    // A null oldName asks for CREATE and a set one for ALTER, with a RENAME after it if the new
    // name differs. Version 40108 is 4.1.8, the first in the table whose ALTER names the database.
    const struct {
        int version;
        const QString *oldName;
        QString newName, charset, collation, expected;
    } cases[] = {
        // Character sets from 4.1.1 on only.
        {40000, nullptr, u"n"_s, u"latin1"_s, u"latin1_bin"_s, u"CREATE DATABASE `n`;\r\n"_s},
        {40101, nullptr, u"n"_s, u"latin1"_s, {}, u"CREATE DATABASE `n` DEFAULT CHARACTER SET latin1;\r\n"_s},
        {50000, nullptr, u"n`1"_s, u"latin1"_s, u"latin1_bin"_s,
         u"CREATE DATABASE `n``1` DEFAULT CHARACTER SET latin1 DEFAULT COLLATE latin1_bin;\r\n"_s},
        // Before 4.1.8 ALTER DATABASE changes the current database.
        {40101, &old, old, u"utf8"_s, {}, u"ALTER DATABASE DEFAULT CHARACTER SET utf8;\r\n"_s},
        {40107, &old, old, u"utf8"_s, {}, u"ALTER DATABASE DEFAULT CHARACTER SET utf8;\r\n"_s},
        {40108, &old, old, u"utf8"_s, {}, u"ALTER DATABASE `old``db` DEFAULT CHARACTER SET utf8;\r\n"_s},
        // Altered under the old name, then renamed, in one script.
        {50107, &old, u"new"_s, u"utf8"_s, u"utf8_bin"_s,
         u"ALTER DATABASE `old``db` DEFAULT CHARACTER SET utf8 DEFAULT COLLATE utf8_bin;\r\n"
         u"RENAME DATABASE `old``db` TO `new`;\r\n"_s},
        // The server refuses ALTER DATABASE without options: nothing to send.
        {101100, &old, old, {}, {}, {}},
        {40000, &old, old, u"latin1"_s, {}, {}},
        {50110, &old, u"new"_s, {}, {}, u"RENAME DATABASE `old``db` TO `new`;\r\n"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdateDatabaseSQL(c.version, Plain, c.oldName, c.newName, c.charset, c.collation), c.expected)
            << c.version << ' ' << c.expected.toStdString();

    // The window opens at 5.1.7 and closes before 5.1.23: 50107 and 50122 pass, 50106 and 50123 do
    // not. MariaDB is refused even for 50120, which lies inside it.
    const struct {
        int version;
        bool mariaDB, renames;
    } renames[] = {
        {50106, false, false}, {50107, false, true},  {50122, false, true}, {50123, false, false},
        {80000, false, false}, {50120, true, false},  {101119, true, false},
    };
    for (const auto &c : renames)
        EXPECT_EQ(CanRenameDatabase(c.version, c.mariaDB), c.renames) << c.version << ' ' << c.mariaDB;
}

TEST(ServerStatementBuilders, SessionDatabaseListsLoseOnlyTheDroppedName)
{
    // Entries are compared whole, without the blanks around them and without regard to case. "a ,
    // B ;c," is split at commas and semicolons into a, B and c; B matches b and goes, and the rest
    // is written back as "a,c".
    const struct {
        QString list, name, expected;
    } without[] = {
        {u"a,b,c"_s, u"b"_s, u"a,c"_s},
        // A name that is part of the others.
        {u"db,mydb,db2"_s, u"db"_s, u"mydb,db2"_s},
        {u"mydb,db,db2"_s, u"db"_s, u"mydb,db2"_s},
        {u"a,b,c"_s, u"c"_s, u"a,b"_s},
        {u"a,b,c"_s, u"a"_s, u"b,c"_s},
        {u"only"_s, u"only"_s, QString()},
        {u"a , B ;c,"_s, u"b"_s, u"a,c"_s},
        // Absent: the user's text stays as it was.
        {u"a , b;c"_s, u"d"_s, u"a , b;c"_s},
        {QString(), u"d"_s, QString()},
    };
    for (const auto &c : without)
        EXPECT_EQ(DatabaseListWithout(c.list, c.name), c.expected) << c.list.toStdString() << " - " << c.name.toStdString();

    EXPECT_EQ(DatabaseListWith(u"a,b"_s, u"c"_s), u"a,b,c"_s);
    EXPECT_EQ(DatabaseListWith(u"a,"_s, u"c"_s), u"a,c"_s);
    // An empty list stays empty, since it stands for a session that shows every database; adding
    // one name would narrow it to that name.
    EXPECT_EQ(DatabaseListWith(QString(), u"c"_s), QString());
}

TEST(ServerStatementBuilders, HostRowsAreWrittenByHostAndDatabase)
{
    TCHost row(nullptr);
    row.Host = u"h'1"_s;
    row.Db = u"d"_s;
    row.Privileges[hpSelect] = row.Privileges[hpCreateView] = true;
    // %1 and %2 mark the places of the two view privileges, so one text serves for versions with
    // and without them.
    const QString flags = u"`Alter_priv`='N', `Create_priv`='N', `Create_tmp_table_priv`='N', %1`Delete_priv`='N', "
                          u"`Drop_priv`='N', `Grant_priv`='N', `Index_priv`='N', `Insert_priv`='N', "
                          u"`Lock_tables_priv`='N', `References_priv`='N', `Select_priv`='Y', %2`Update_priv`='N'"_s;
    // Without an old row the result is an INSERT, and privileges that are off are written out as N
    // instead of being left to the column defaults.
    EXPECT_EQ(UpdateHostSQL(50001, Plain, nullptr, row),
              u"INSERT INTO `mysql`.`host` SET Host='h''1', Db='d', "_s +
                  flags.arg(u"`Create_view_priv`='Y', "_s, u"`Show_view_priv`='N', "_s) + u";\r\n"_s);
    // The view privileges come with 5.0.1.
    EXPECT_EQ(UpdateHostSQL(50000, Plain, nullptr, row),
              u"INSERT INTO `mysql`.`host` SET Host='h''1', Db='d', "_s + flags.arg(QString(), QString()) + u";\r\n"_s);

    TCHost changed(nullptr);
    // Assign copies the row's values; with no difference between old and new there is nothing to
    // update, so the text is empty.
    changed.Assign(row);
    EXPECT_EQ(UpdateHostSQL(50001, Plain, &row, changed), QString());
    changed.Db = u"e"_s;
    changed.Privileges[hpSelect] = false;
    changed.Privileges[hpShowView] = true;
    // SET carries the new values, but WHERE uses the old Db, d, since that is what the server's
    // row still holds. Create_view_priv is the same in both rows and is left out.
    EXPECT_EQ(UpdateHostSQL(50001, Plain, &row, changed),
              u"UPDATE `mysql`.`host` SET Db='e', `Select_priv`='N', `Show_view_priv`='Y' "
              u"WHERE `Host`='h''1' AND `Db`='d';\r\n"_s);
    // For 5.0.0 the change to Show_view_priv is dropped, while the other two changes still go out.
    EXPECT_EQ(UpdateHostSQL(50000, Plain, &row, changed),
              u"UPDATE `mysql`.`host` SET Db='e', `Select_priv`='N' WHERE `Host`='h''1' AND `Db`='d';\r\n"_s);

    // A null QString becomes an empty text, whereas std::nullopt becomes NULL.
    EXPECT_EQ(InsertHostRowSQL(Plain, {{u"Host"_s, u"h"_s}, {u"Db"_s, QString()}, {u"Note"_s, std::nullopt}}),
              u"INSERT INTO `mysql`.`host` SET `Host`='h', `Db`='', `Note`=NULL;\r\n"_s);
    EXPECT_EQ(DeleteHostSQL(Plain, u"h"_s, u"d'b"_s), u"DELETE FROM `mysql`.`host` WHERE Host='h' AND Db='d''b';\r\n"_s);
}

TEST(ServerStatementBuilders, ThreadIdsAreUnsigned64BitNumbers)
{
    // The bounds are 0 and 2^64 - 1 = 18446744073709551615; one more yields no id. Signs, blanks
    // and trailing text are refused rather than skipped, since the id ends up unquoted in KILL.
    const struct {
        QString text;
        std::optional<quint64> id;
    } cases[] = {
        {u"0"_s, 0u},
        {u"42"_s, 42u},
        {u"007"_s, 7u},
        {u"18446744073709551615"_s, 18446744073709551615u},
        {u"18446744073709551616"_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"+1"_s, std::nullopt},
        {u" 1"_s, std::nullopt},
        {u"1 "_s, std::nullopt},
        {u"1; DROP DATABASE x"_s, std::nullopt},
        {u"0x10"_s, std::nullopt},
        {u"1.0"_s, std::nullopt},
        {QString(), std::nullopt},
        {u"\u0661"_s, std::nullopt}, // a digit, but not an ASCII one
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcessId(c.text), c.id) << c.text.toStdString();
    EXPECT_EQ(KillSQL(18446744073709551615u), u"KILL 18446744073709551615;\r\n"_s);
}

TEST(ServerStatementBuilders, VariablesAreSetInEveryScopeAskedFor)
{
    const auto escape = Plain.Value;
    // A number may have a leading minus and a fraction, but digits must follow the point: .5 goes
    // in bare, 1. is quoted. The modes are bits, so vmGlobal | vmSession writes two assignments in
    // one SET. An empty result means there is nothing to send, because the name is not plain or no
    // scope was asked for.
    const struct {
        QString name, value;
        int modes;
        QString expected;
    } cases[] = {
        {u"max_connections"_s, u"100"_s, vmGlobal, u"SET GLOBAL max_connections=100;\r\n"_s},
        {u"sql_select_limit"_s, u"18446744073709551615"_s, vmSession,
         u"SET SESSION sql_select_limit=18446744073709551615;\r\n"_s},
        {u"long_query_time"_s, u"0.5"_s, vmGlobal | vmSession,
         u"SET GLOBAL long_query_time=0.5, SESSION long_query_time=0.5;\r\n"_s},
        {u"x"_s, u"-12"_s, vmGlobal, u"SET GLOBAL x=-12;\r\n"_s},
        {u"x"_s, u".5"_s, vmGlobal, u"SET GLOBAL x=.5;\r\n"_s},
        // Anything else is a string.
        {u"x"_s, u"1."_s, vmGlobal, u"SET GLOBAL x='1.';\r\n"_s},
        {u"x"_s, u"1e3"_s, vmGlobal, u"SET GLOBAL x='1e3';\r\n"_s},
        {u"x"_s, u"0x10"_s, vmGlobal, u"SET GLOBAL x='0x10';\r\n"_s},
        {u"x"_s, QString(), vmGlobal, u"SET GLOBAL x='';\r\n"_s},
        {u"time_zone"_s, u"+01:00"_s, vmSession, u"SET SESSION time_zone='+01:00';\r\n"_s},
        {u"init_connect"_s, u"1; DROP DATABASE x"_s, vmGlobal, u"SET GLOBAL init_connect='1; DROP DATABASE x';\r\n"_s},
        // DEFAULT alone, in any letters, is the keyword; within a text it is text.
        {u"init_connect"_s, u" default "_s, vmGlobal, u"SET GLOBAL init_connect=DEFAULT;\r\n"_s},
        {u"sql_mode"_s, u"DEFAULT"_s, vmSession, u"SET SESSION sql_mode=DEFAULT;\r\n"_s},
        {u"init_connect"_s, u"DEFAULT 1"_s, vmGlobal, u"SET GLOBAL init_connect='DEFAULT 1';\r\n"_s},
        {u"init_connect"_s, u"'DEFAULT'"_s, vmGlobal, u"SET GLOBAL init_connect='''DEFAULT''';\r\n"_s},
        // The name goes in unquoted: nothing but a plain name.
        {u"x=1, GLOBAL init_connect"_s, u"1"_s, vmGlobal, QString()},
        {u"a.b"_s, u"1"_s, vmGlobal, QString()},
        {QString(), u"1"_s, vmGlobal, QString()},
        {u"x"_s, u"1"_s, 0, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdateVariableSQL(c.name, c.value, c.modes, escape), c.expected)
            << c.name.toStdString() << '=' << c.value.toStdString();
}

TEST(ServerStatementBuilders, AVariablesValueIsQuotedByItsType)
{
    const auto escape = Plain.Value;
    // The same digits give different results by type: 007 becomes '007' for VARCHAR but stays bare
    // for BIGINT UNSIGNED, where the blanks around it go too. DEFAULT remains a keyword even for a
    // text variable, in mixed case and with blanks around it.
    const struct {
        const char *type, *value, *expected;
    } cases[] = {
        // A text variable takes every value as typed: digits and blanks are text.
        {"VARCHAR", "007", "'007'"},
        {"VARCHAR", " lead and trail ", "' lead and trail '"},
        {"VARCHAR", "-1.5", "'-1.5'"},
        {"varchar", " Default ", "DEFAULT"},
        // Numbers, switches and lists take a number unquoted; their values hold no blanks.
        {"BIGINT UNSIGNED", " 007 ", "007"},
        {"DOUBLE", "2.5", "2.5"},
        {"BOOLEAN", " ON ", "'ON'"},
        {"SET", "3", "3"},
        {"ENUM", "x y", "'x y'"},
        // A server that does not tell: a number unquoted, anything else as typed.
        {"", " 12 ", "12"},
        {"", " a ", "' a '"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + '=' + c.value);
        EXPECT_EQ(UpdateVariableSQL(u"v"_s, QString::fromUtf8(c.value), vmSession, escape, VariableKind(QString::fromUtf8(c.type))),
                  u"SET SESSION v="_s + QString::fromUtf8(c.expected) + u";\r\n"_s);
    }
}

// ---------------------------------------------------------------------------------------------
// On the server

class ServerStatementsTest : public TableFixture {
protected:
    // The server answers with one row of name and statement; at(0).at(1) is the statement.
    QString CreateDatabaseText(const QString &name)
    {
        return side.Query(u"SHOW CREATE DATABASE `"_s + name + u'`').at(0).at(1);
    }
    // Asks the server rather than the model, so a stale list cannot hide a database that is still
    // there.
    bool Exists(const QString &name)
    {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='"_s + name + u'\'') ==
               u"1"_s;
    }
    // A database of the test's own that may be left behind by a failing test.
    QString Scratch(const QString &suffix)
    {
        // The fixture's database name as prefix ties the scratch name to this fixture. The name is
        // recorded before anything is created, so TearDown drops the database even when the test
        // stops early; the DROP below clears what an earlier run left.
        const QString name = db.Name() + u'_' + suffix;
        scratch_.append(name);
        side.Query(u"DROP DATABASE IF EXISTS `"_s + name + u'`');
        return name;
    }
    void TearDown() override
    {
        // The scratch databases are dropped over side before the base class takes down its part of
        // the fixture.
        for (const QString &name : scratch_)
            side.Query(u"DROP DATABASE IF EXISTS `"_s + name + u'`');
        TableFixture::TearDown();
    }
    // Builds a database entry apart from the connection's list, carrying the values that a change
    // should reach; the caller owns it.
    std::unique_ptr<TCDatabase> WorkingCopy(const QString &name, const QString &charset, const QString &collation)
    {
        auto copy = TCDatabase::CreateEmpty(connection.get());
        copy->Name = name;
        copy->SetDefaultCharset(charset);
        copy->DefaultCollation = collation;
        return copy;
    }

private:
    QStringList scratch_;
};

TEST_F(ServerStatementsTest, DatabasesAreCreatedAlteredAndDroppedWithTheirDefaults)
{
    const QString name = Scratch(u"cs"_s);
    // The working copy is a temporary that dies at the end of this statement, so the lookups below
    // must find an entry of the list and not this object.
    ASSERT_TRUE(connection->AddDatabase(*WorkingCopy(name, u"latin1"_s, u"latin1_german1_ci"_s)))
        << connection->LastErrorMessage.toStdString();
    EXPECT_TRUE(CreateDatabaseText(name).contains(u"DEFAULT CHARACTER SET latin1 COLLATE latin1_german1_ci"_s))
        << CreateDatabaseText(name).toStdString();
    // The session lists every database: nothing to add to.
    EXPECT_EQ(session_->Connection->Database, QString());
    ASSERT_NE(connection->DatabaseByName(name), nullptr);

    // The server keeps a comment the model does not know.
    side.Query(u"ALTER DATABASE `"_s + name + u"` COMMENT 'keep me'"_s);
    TCDatabase *listed = connection->DatabaseByName(name);
    auto copy = WorkingCopy(name, u"utf8mb4"_s, u"utf8mb4_bin"_s);
    ASSERT_TRUE(connection->UpdateDatabase(listed, *copy)) << connection->LastErrorMessage.toStdString();
    EXPECT_TRUE(CreateDatabaseText(name).contains(u"DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"_s))
        << CreateDatabaseText(name).toStdString();
    // The comment survives because the ALTER names just the character set and the collation.
    EXPECT_TRUE(CreateDatabaseText(name).contains(u"COMMENT 'keep me'"_s)) << CreateDatabaseText(name).toStdString();
    // Looked up by name again; the pointer in listed is not relied on after the update.
    EXPECT_EQ(connection->DatabaseByName(name)->GetDefaultCollation(), u"utf8mb4_bin"_s);

    // A character set that is no name never reaches the server.
    ShownErrors shown;
    // The character set goes into the statement without quotes, so text with a semicolon could
    // bring a second statement along. The update must fail with one message and send nothing of
    // it.
    auto hostile = WorkingCopy(name, u"latin1 COLLATE latin1_bin; DROP DATABASE x"_s, QString());
    EXPECT_FALSE(connection->UpdateDatabase(connection->DatabaseByName(name), *hostile));
    EXPECT_EQ(shown.texts.size(), 1);
    EXPECT_EQ(Sent(u"DROP DATABASE x"_s), 0);

    // Before 4.1.8 the database is made current and ALTER DATABASE names none.
    const int version = connection->ServerVersion;
    // The model is told that it talks to 4.1.5, while the real server stays as it is. The result
    // is kept in a variable so that the true version is back before the checks run.
    connection->ServerVersion = 40105;
    auto latin2 = WorkingCopy(name, u"latin2"_s, QString());
    const bool altered = connection->UpdateDatabase(connection->DatabaseByName(name), *latin2);
    connection->ServerVersion = version;
    EXPECT_TRUE(altered) << connection->LastErrorMessage.toStdString();
    // With no name in the statement, its effect depends on the current database, which the next
    // check confirms to be this one.
    EXPECT_EQ(Sent(u"ALTER DATABASE DEFAULT CHARACTER SET latin2;"_s), 1);
    EXPECT_EQ(connection->DatabaseName(), name);
    EXPECT_TRUE(CreateDatabaseText(name).contains(u"DEFAULT CHARACTER SET latin2"_s)) << CreateDatabaseText(name).toStdString();

    ASSERT_TRUE(connection->DeleteDatabase(connection->DatabaseByName(name)));
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(connection->DatabaseByName(name), nullptr);
    EXPECT_FALSE(connection->DeleteDatabase(nullptr));

    // A session that lists its databases lists the new one too.
    session_->Connection->Database = db.Name();
    // Clear drops the list that was read under the old setting, so the next access reads it under
    // the new one.
    connection->Databases->Clear();
    ASSERT_TRUE(connection->AddDatabase(*WorkingCopy(name, QString(), QString())));
    EXPECT_EQ(session_->Connection->Database, db.Name() + u',' + name);
    EXPECT_NE(connection->DatabaseByName(name), nullptr);
    // One match, although the database was created twice: the first CREATE went on with DEFAULT
    // CHARACTER SET after the name, so the semicolon sets the second apart.
    EXPECT_EQ(Sent(u"CREATE DATABASE `"_s + name + u"`;"_s), 1);
}

// Relies on a server for which CanRenameDatabase gives false. Both ways to a rename, the direct
// one and the one inside an update, must stop with a message.
TEST_F(ServerStatementsTest, RenamesAreRefusedBeforeAnythingIsSent)
{
    ShownErrors shown;
    const QString newName = Scratch(u"renamed"_s);
    EXPECT_FALSE(connection->RenameDatabase(*database, newName));
    // Nor does the rename inside a change go out, not even the ALTER before it.
    auto copy = WorkingCopy(newName, u"latin1"_s, QString());
    // The copy changes name and character set together. Running the ALTER first would leave the
    // database half changed once the rename is refused, so the refusal has to come before both.
    EXPECT_FALSE(connection->UpdateDatabase(database, *copy));
    ASSERT_EQ(shown.texts.size(), 2);
    for (const QString &text : shown.texts)
        EXPECT_TRUE(text.contains(db.Name())) << text.toStdString();
    EXPECT_EQ(Sent(u"RENAME DATABASE"_s), 0);
    EXPECT_EQ(Sent(u"ALTER DATABASE"_s), 0);
    // The model keeps the old name as well, so it still matches the server.
    EXPECT_EQ(database->Name, db.Name());
    EXPECT_TRUE(Exists(db.Name()));
    EXPECT_FALSE(Exists(newName));
}

TEST_F(ServerStatementsTest, DroppingEditsTheSessionsDatabaseListAndDesktop)
{
    // The second name begins with the first, so removing a by plain text search would damage the
    // entry of ab.
    const QString a = Scratch(u"a"_s), ab = Scratch(u"ab"_s);
    // The third case drops the sole entry, listed in upper case, and leaves an empty list; in the
    // fourth the dropped name is not listed and the text stays the same.
    const struct {
        QString list;
        QString drop;
        QString expected;
    } cases[] = {
        {ab + u',' + a + u',' + db.Name(), a, ab + u',' + db.Name()},
        {a + u',' + ab, a, ab},
        {a.toUpper(), a, QString()},
        {ab + u',' + db.Name(), a, ab + u',' + db.Name()},
    };
    for (const auto &c : cases) {
        // The round before has dropped the database, so it is created again for each case.
        side.Query(u"CREATE DATABASE `"_s + c.drop + u'`');
        session_->Connection->Database = c.list;
        connection->Databases->Clear();
        EXPECT_TRUE(connection->DeleteDatabases({c.drop})) << c.list.toStdString();
        EXPECT_EQ(session_->Connection->Database, c.expected) << c.list.toStdString();
        EXPECT_FALSE(Exists(c.drop));
    }

    // The dropped database's desktop settings go; the others' stay.
    session_->Connection->Database.clear();
    connection->Databases->Clear();
    side.Query(u"CREATE DATABASE `"_s + a + u'`');
    ASSERT_NE(connection->DatabaseByName(a), nullptr);
    // Both nodes must exist beforehand, or finding just one of them later would prove nothing.
    ASSERT_FALSE(connection->DatabaseByName(a)->GetXMLNode().isNull());
    ASSERT_FALSE(connection->DatabaseByName(db.Name())->GetXMLNode().isNull());
    EXPECT_TRUE(connection->DeleteDatabases({a}));
    QStringList nodes;
    const QDomElement databases = connection->Databases->GetXMLNode();
    // Collects the names of the nodes that remain; the fixture's database must be the single one
    // left.
    for (QDomElement e = databases.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        nodes.append(e.attribute(u"name"_s));
    EXPECT_EQ(nodes, QStringList{db.Name()});

    // The first is dropped, the second fails, the third is not tried; the list is read again.
    side.Query(u"CREATE DATABASE `"_s + a + u"`; CREATE DATABASE `"_s + ab + u'`');
    // This lookup loads the list, which gives the later check of Loaded() its meaning.
    ASSERT_NE(connection->DatabaseByName(a), nullptr);
    ShownErrors shown;
    // Scratch returns a name without creating the database, so the second drop fails with 1008,
    // the server's error for dropping a database that does not exist. ab comes after it and must
    // stay.
    EXPECT_FALSE(connection->DeleteDatabases({a, Scratch(u"nosuch"_s), ab}));
    EXPECT_EQ(shown.codes, std::vector<int>{1008});
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(Exists(ab));
    EXPECT_FALSE(connection->Databases->Loaded());
    EXPECT_EQ(connection->DatabaseByName(a), nullptr);
}

TEST_F(ServerStatementsTest, CloningCopiesTablesAndNamesWhatItLeftOut)
{
    // One object of each kind the clone has to deal with, besides two tables with rows. The
    // trigger is made after the rows were inserted, so the source still holds 'one' in lower case.
    side.Query(u"USE `"_s + db.Name() + u"`; CREATE TABLE t (i INT PRIMARY KEY, s VARCHAR(10)) ENGINE=InnoDB;"
               u"INSERT INTO t VALUES (1, 'one'), (2, 'two'); CREATE TABLE u (j INT); INSERT INTO u VALUES (7);"
               u"CREATE VIEW v AS SELECT i FROM t; CREATE PROCEDURE p() SELECT 1; CREATE FUNCTION f() RETURNS INT RETURN 1;"
               u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.s = UPPER(NEW.s);"
               u"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1;"
               u"ALTER DATABASE `"_s + db.Name() + u"` CHARACTER SET latin1 COLLATE latin1_bin"_s);
    const QString target = Scratch(u"clone"_s);
    // A session that lists its databases gets the new one too: else it could not be filled.
    TSSession *fixed = AddSession(u"fixed"_s, ltDLL, db.Name());
    ASSERT_NE(fixed, nullptr);
    // A separate connection for the added session, whose list holds just the fixture's database;
    // the clone has to extend that list.
    TCConnection own(fixed, [](TSSession &, bool) { return true; });
    bool cancelled = false;
    ASSERT_TRUE(own.Connect(db.Name(), cancelled));

    ShownErrors shown;
    // False although the tables are copied: the result also reports that something was left out.
    EXPECT_FALSE(own.CloneDatabase(*own.DatabaseByName(db.Name()), target));
    EXPECT_EQ(fixed->Connection->Database, db.Name() + u',' + target);
    ASSERT_TRUE(Exists(target));
    EXPECT_TRUE(CreateDatabaseText(target).contains(u"DEFAULT CHARACTER SET latin1 COLLATE latin1_bin"_s))
        << CreateDatabaseText(target).toStdString();
    // Lower-case text shows that no trigger was at work during the copy, since tr would have
    // turned one into ONE.
    EXPECT_EQ(side.Query(u"SELECT i, s FROM `"_s + target + u"`.t ORDER BY i"_s),
              (std::vector<QStringList>{{u"1"_s, u"one"_s}, {u"2"_s, u"two"_s}}));
    EXPECT_EQ(side.Value(u"SELECT j FROM `"_s + target + u"`.u"_s), u"7"_s);
    // The two are t and u; information_schema.TABLES lists views as well, so a copied v would make
    // three.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='"_s + target + u'\''),
              u"2"_s);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='"_s + target + u'\''),
              u"0"_s);
    // One message serves the whole clone and names the five objects left out, together with their
    // kinds.
    ASSERT_EQ(shown.texts.size(), 1);
    for (const QString &object : {u"view v"_s, u"procedure p"_s, u"function f"_s, u"trigger tr"_s, u"event e"_s})
        EXPECT_TRUE(shown.texts.front().contains(object)) << shown.texts.front().toStdString();

    // Nothing left out: true, no message.
    side.Query(u"USE `"_s + db.Name() + u"`; DROP VIEW v; DROP PROCEDURE p; DROP FUNCTION f; DROP TRIGGER tr; DROP EVENT e"_s);
    const QString second = Scratch(u"clone2"_s);
    EXPECT_TRUE(own.CloneDatabase(*own.DatabaseByName(db.Name()), second));
    // Still the single message from the first clone, so the second added none.
    EXPECT_EQ(shown.texts.size(), 1);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `"_s + second + u"`.t"_s), u"2"_s);
}

TEST_F(ServerStatementsTest, AFailedTableCopyDropsTheNewDatabase)
{
    // An account that may make databases and sees both tables, but may read only the first.
    const QString user = u"vxclone_"_s + QString::number(QCoreApplication::applicationPid());
    const QString target = Scratch(u"copy"_s);
    // The destructor drops the account even if an ASSERT leaves the test early. The guard is
    // declared before own, so the connection that uses the account is destroyed first.
    struct DropUser {
        SideConnection &side;
        QString user;
        ~DropUser() { side.Query(u"DROP USER IF EXISTS '"_s + user + u"'@'%'"_s); }
    } dropUser{side, user};
    // INSERT on b makes that table visible to the account without letting it read the rows, so the
    // copy can take a and must fail at b.
    side.Query(u"USE `"_s + db.Name() + u"`; CREATE TABLE a (i INT); INSERT INTO a VALUES (1);"
               u"CREATE TABLE b (j INT); INSERT INTO b VALUES (2);"
               u"DROP USER IF EXISTS '"_s + user + u"'@'%'; CREATE USER '"_s + user + u"'@'%' IDENTIFIED BY 'pw';"
               u"GRANT CREATE ON *.* TO '"_s + user + u"'@'%'; GRANT ALL ON `"_s + target + u"`.* TO '"_s + user +
               u"'@'%'; GRANT SELECT ON `"_s + db.Name() + u"`.a TO '"_s + user + u"'@'%'; GRANT INSERT ON `"_s +
               db.Name() + u"`.b TO '"_s + user + u"'@'%'"_s);
    TSSession *limited = AddSession(u"limited"_s, ltDLL);
    ASSERT_NE(limited, nullptr);
    // The account's name and password replace what AddSession set up, before the connection is
    // built from the session.
    limited->Connection->User = user;
    limited->Connection->Password = u"pw"_s;
    TCConnection own(limited, [](TSSession &, bool) { return true; });
    bool cancelled = false;
    ASSERT_TRUE(own.Connect(db.Name(), cancelled));

    ShownErrors shown;
    EXPECT_FALSE(own.CloneDatabase(*own.DatabaseByName(db.Name()), target));
    // 1142 is the server's error for a command denied on a table.
    EXPECT_EQ(shown.codes, std::vector<int>{1142});
    EXPECT_FALSE(Exists(target));
    // Scratch sends its DROP over side and with IF EXISTS, so the match here is the clean-up done
    // by CloneDatabase itself.
    EXPECT_EQ(own.Monitor->CacheText().count(u"DROP DATABASE `"_s + target + u'`'), 1);
}

// A child listed before its parent still gets its foreign key; INVISIBLE columns keep their values
// and computed ones are computed again.
TEST_F(ServerStatementsTest, CloningKeepsForeignKeysAndInvisibleColumns)
{
    // The names put a_child before b_parent in alphabetical order, although its key needs the
    // parent's table and row to exist.
    side.Query(u"USE `"_s + db.Name() + u"`; CREATE TABLE b_parent (id INT PRIMARY KEY) ENGINE=InnoDB;"
               u"CREATE TABLE a_child (id INT PRIMARY KEY, pid INT, h INT INVISIBLE, g INT AS (id * 2) VIRTUAL,"
               u" CONSTRAINT a_b FOREIGN KEY (pid) REFERENCES b_parent (id)) ENGINE=InnoDB;"
               u"INSERT INTO b_parent VALUES (1); INSERT INTO a_child (id, pid, h) VALUES (1, 1, 7)"_s);
    const QString target = Scratch(u"fk"_s);
    connection->Databases->Clear();
    ASSERT_TRUE(connection->CloneDatabase(*connection->DatabaseByName(db.Name()), target))
        << connection->LastErrorMessage.toStdString();
    // 7 was written explicitly to the invisible column, and 2 is id * 2 for id 1. A copy built on
    // SELECT * would lose h, as invisible columns are not part of it.
    EXPECT_EQ(side.Value(u"SELECT CONCAT_WS('|', h, g) FROM `"_s + target + u"`.a_child"_s), u"7|2"_s);
    // UNIQUE_CONSTRAINT_SCHEMA must be the target: a key that still pointed at the source's
    // b_parent would tie the two databases together.
    EXPECT_EQ(side.Query(u"SELECT CONSTRAINT_NAME, UNIQUE_CONSTRAINT_SCHEMA, REFERENCED_TABLE_NAME FROM "
                         u"information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='"_s +
                         target + u'\''),
              (std::vector<QStringList>{{u"a_b"_s, target, u"b_parent"_s}}));
}

TEST_F(ServerStatementsTest, VariablesAreSetAsTheirValuesRead)
{
    const QString before = side.Value(u"SELECT @@global.long_query_time"_s);
    // The global value outlives the test and affects the whole server, so the destructor puts back
    // the one read at the start, also after a failed ASSERT.
    struct Restore {
        SideConnection &side;
        QString value;
        ~Restore() { side.Query(u"SET GLOBAL long_query_time="_s + value); }
    } restore{side, before};

    TCVariable *variable = connection->VariableByName(u"long_query_time"_s);
    ASSERT_NE(variable, nullptr);
    // UpdateVariable takes the old and the new state, so the change is made on a copy and the
    // entry in the list stays as it was read.
    TCVariable changed = *variable;
    changed.Value = u"0.5"_s;
    ASSERT_TRUE(connection->UpdateVariable(*variable, changed, vmGlobal)) << connection->LastErrorMessage.toStdString();
    // The server shows six decimals, so 0.5 comes back as 0.500000.
    EXPECT_EQ(side.Value(u"SELECT @@global.long_query_time"_s), u"0.500000"_s);
    // The change unloads the list, so the entry has to be fetched again before its next use.
    EXPECT_FALSE(connection->Variables->Loaded());

    // Both scopes in one statement.
    variable = connection->VariableByName(u"long_query_time"_s);
    changed.Value = u"1.25"_s;
    ASSERT_TRUE(connection->UpdateVariable(*variable, changed, vmGlobal | vmSession));
    EXPECT_EQ(Sent(u"SET GLOBAL long_query_time=1.25, SESSION long_query_time=1.25;"_s), 1);
    EXPECT_EQ(side.Value(u"SELECT @@global.long_query_time"_s), u"1.250000"_s);
    // Read over the changing connection itself, which shows the session's value, while the check
    // of @@global covers the server-wide one.
    EXPECT_EQ(connection->VariableByName(u"long_query_time"_s)->Value, u"1.250000"_s);

    // The three are set for the session alone and read back by name after the change. The first
    // value is 2^64 - 1, which does not fit a signed 64-bit number.
    const struct {
        QString name, value, read;
    } session[] = {
        {u"sql_select_limit"_s, u"18446744073709551615"_s, u"18446744073709551615"_s},
        {u"time_zone"_s, u"+02:00"_s, u"+02:00"_s},
        {u"lc_time_names"_s, u"de_DE"_s, u"de_DE"_s},
    };
    for (const auto &c : session) {
        TCVariable *current = connection->VariableByName(c.name);
        ASSERT_NE(current, nullptr) << c.name.toStdString();
        TCVariable value = *current;
        value.Value = c.value;
        EXPECT_TRUE(connection->UpdateVariable(*current, value, vmSession)) << connection->LastErrorMessage.toStdString();
        EXPECT_EQ(connection->VariableByName(c.name)->Value, c.read);
    }

    // A name that is no plain name never reaches the server.
    ShownErrors shown;
    // The value is a plain number, so it is the name alone that has to be refused.
    const TCVariable hostile{u"sql_select_limit=1, GLOBAL init_connect"_s, u"1"_s};
    EXPECT_FALSE(connection->UpdateVariable(hostile, hostile, vmGlobal));
    EXPECT_EQ(shown.texts.size(), 1);
    EXPECT_EQ(Sent(u"init_connect"_s), 0);
}

TEST_F(ServerStatementsTest, KillEndsAnotherConnectionsThreadAndRefusesOtherIds)
{
    // A second connection for the test to end; its id comes from the server and not from the
    // process list under test.
    SideConnection victim;
    const QString id = victim.Value(u"SELECT CONNECTION_ID()"_s);
    const auto alive = [&] {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID="_s + id) == u"1"_s;
    };
    ASSERT_TRUE(alive());

    // One id that is not a number keeps every id of the call from being sent.
    ShownErrors shown;
    // The fourth entry pairs the victim's real id with " 1", so sending ids one by one before all
    // are checked would end the victim here.
    const QStringList hostile[] = {
        {u"1; DROP DATABASE x"_s}, {u"-1"_s}, {QString()}, {id, u" 1"_s}, {u"18446744073709551616"_s}};
    for (const QStringList &ids : hostile)
        EXPECT_FALSE(connection->DeleteProcesses(ids)) << ids.join(u'|').toStdString();
    // One message for each of the five calls, not for each id.
    EXPECT_EQ(shown.texts.size(), qsizetype(std::size(hostile)));
    EXPECT_EQ(Sent(u"KILL"_s), 0);
    EXPECT_TRUE(alive());

    // Count loads the list, so the later check that it is unloaded has something to show.
    ASSERT_GT(connection->Processes->Count(), 0);
    TCProcess *process = connection->ProcessById(id.toULongLong());
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(connection->DeleteProcess(process)) << connection->LastErrorMessage.toStdString();
    EXPECT_EQ(Sent(u"KILL "_s + id + u';'), 1);
    EXPECT_FALSE(connection->Processes->Loaded());
    // The thread may stay listed for a while after KILL returns, so the test waits up to 50 * 100
    // ms = 5 s and stops as soon as it is gone.
    for (int i = 0; i < 50 && alive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(alive());
    EXPECT_FALSE(connection->DeleteProcess(nullptr));
}

TEST_F(ServerStatementsTest, PluginsAreUninstalled)
{
    // Removing the plugin first lets the INSTALL below start from a known state, and IF EXISTS
    // covers the case that it was not there.
    side.Query(u"UNINSTALL SONAME IF EXISTS 'ha_blackhole'"_s);
    side.Query(u"INSTALL SONAME 'ha_blackhole'"_s);
    const auto installed = [&] {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.PLUGINS WHERE PLUGIN_NAME='BLACKHOLE'"_s);
    };
    ASSERT_EQ(installed(), u"1"_s);
    TCPlugin *plugin = connection->Plugins->ByName(u"BLACKHOLE"_s);
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(connection->DeletePlugin(plugin)) << connection->LastErrorMessage.toStdString();
    EXPECT_EQ(installed(), u"0"_s);
    EXPECT_FALSE(connection->Plugins->Loaded());
    // Reads the list afresh, since the uninstall unloaded it; the plugin must be gone from the
    // model as well as from the server.
    EXPECT_EQ(connection->Plugins->ByName(u"BLACKHOLE"_s), nullptr);
    EXPECT_FALSE(connection->DeletePlugin(nullptr));
}

} // namespace
