/*
 * Checks the database object of the model against a live server: reading its defaults, table
 * maintenance, dropping, renaming, size figures, and which object lists exist for which server
 * version. Most tests change the server through `side`, a connection apart from the tested one,
 * then call the model and compare its return value, its lists and the statements it sent with what
 * the server now holds. Because of that split the model can hold outdated lists, which several
 * tests rely on and others end with Clear(). The version table near the end needs no server at
 * all.
 */
#include "access/MySQLDataSet.h"
#include "model/Databases.h"
#include "model/Events.h"
#include "model/ObjectVersions.h"
#include "model/Routines.h"
#include "model/Triggers.h"
#include "model/Tables.h"
#include "model/Variables.h"
#include "model/View.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Exec and ServerTables go through `side`, so the model learns nothing of them and their
// statements do not count in Sent(). SetSqlMode is the one helper that acts on the tested
// connection.
class DatabaseTest : public TableFixture {
protected:
    // The USE in front lets a script of several statements name its objects without the database.
    void Exec(const QString &sql) { side.Query(u"USE `"_s + db.Name() + u"`; "_s + sql); }
    QStringList ServerTables()
    {
        QStringList names;
        for (const QStringList &row : side.Query(u"SHOW TABLES FROM `"_s + db.Name() + u"`"_s))
            names.append(row.at(0));
        // Sorted so that tests can compare with a fixed list; views are in it too, as SHOW TABLES
        // returns them.
        names.sort();
        return names;
    }
    // The mode goes into the statement as it is, so a caller passes the keyword DEFAULT bare but a
    // mode name with its quotes, as in 'ANSI_QUOTES'.
    void SetSqlMode(const QString &mode)
    {
        ASSERT_TRUE(connection->RunSQL(nullptr, u"SET SESSION sql_mode="_s + mode));
        // The cached variables still hold the former sql_mode, so they are dropped and read again.
        // Count() is called for that reading alone, its result is not used.
        connection->Variables->Clear();
        connection->Variables->Count();
    }
};

TEST_F(DatabaseTest, DefaultsComeFromTheCreateText)
{
    // The texts hold traps for a simple search: COLLATE inside a quoted comment with a doubled
    // quote, a doubled backquote within the name, and a version comment numbered 999999, which no
    // server executes, so its latin1 must not be taken over.
    const struct {
        QString text, charset, collation;
    } cases[] = {
        {u"CREATE DATABASE `d` /*!40100 DEFAULT CHARACTER SET latin1 COLLATE latin1_german1_ci */"_s, u"latin1"_s,
         u"latin1_german1_ci"_s},
        {u"CREATE DATABASE `d` /*!40100 DEFAULT CHARACTER SET utf8mb4 */"_s, u"utf8mb4"_s, {}},
        // Newer servers add the comment behind the defaults.
        {u"CREATE DATABASE `d` /*!40100 DEFAULT CHARACTER SET cp1251 COLLATE cp1251_bin */ COMMENT 'it''s, COLLATE x'"_s,
         u"cp1251"_s, u"cp1251_bin"_s},
        {u"CREATE DATABASE `we``ird db` CHARACTER SET latin2 DEFAULT COLLATE latin2_bin;"_s, u"latin2"_s,
         u"latin2_bin"_s},
        {u"CREATE DATABASE `d` /*!999999 DEFAULT CHARACTER SET latin1 */"_s, {}, {}},
        {u"CREATE DATABASE `d`"_s, {}, {}},
    };
    // All cases go through the same object, so each parse must also remove what the one before
    // left: latin2 from the fourth text has to be gone after the fifth, which yields nothing.
    // Finding no defaults is still a success.
    for (const auto &c : cases) {
        database->Source = c.text;
        EXPECT_TRUE(database->ParseCreateDatabase()) << c.text.toStdString();
        EXPECT_EQ(database->GetDefaultCharset(), c.charset) << c.text.toStdString();
        EXPECT_EQ(database->DefaultCollation, c.collation) << c.text.toStdString();
        EXPECT_EQ(database->CodePage() != 0, !c.charset.isEmpty()) << c.text.toStdString();
    }

    // From the server, once the list's values are forgotten; a working copy takes them over.
    side.Query(u"ALTER DATABASE `"_s + db.Name() + u"` CHARACTER SET latin1 COLLATE latin1_bin COMMENT 'x'"_s);
    // After Clear() the first getter has to fetch the text again. That one SHOW CREATE DATABASE
    // then serves the charset, the collation and Source, hence the count of 1 below.
    database->Clear();
    EXPECT_EQ(database->GetDefaultCollation(), u"latin1_bin"_s);
    EXPECT_EQ(database->GetDefaultCharset(), u"latin1"_s);
    EXPECT_TRUE(database->Source.endsWith(u"COMMENT 'x';"_s)) << database->Source.toStdString();
    EXPECT_EQ(Sent(u"SHOW CREATE DATABASE"_s), 1);
    EXPECT_TRUE(database->GetSource(true).startsWith(u"DROP DATABASE IF EXISTS `"_s + db.Name() + u"`;\r\nCREATE"_s));

    auto copy = TCDatabase::CreateEmpty(connection.get());
    copy->Assign(*database);
    EXPECT_EQ(copy->Name, db.Name());
    EXPECT_EQ(copy->GetDefaultCharset(), u"latin1"_s);
    EXPECT_EQ(copy->CodePage(), database->CodePage());
    EXPECT_EQ(copy->DefaultCollation, u"latin1_bin"_s);
    // A working copy carries the settings but no object lists, so code handed a copy must not
    // reach for Tables.
    EXPECT_EQ(copy->Tables, nullptr);
}

TEST_F(DatabaseTest, SourcesOfAFixedListComeInOneBatch)
{
    TestDatabase other;
    side.Query(u"ALTER DATABASE `"_s + other.Name() + u"` CHARACTER SET latin2"_s);
    // Blanks around the names, both separators, an empty name between two of them.
    TSSession *fixed = AddSession(u"fixed"_s, ltDLL, u" "_s + db.Name() + u" ;, "_s + other.Name() + u" ,"_s);
    ASSERT_NE(fixed, nullptr);
    TCConnection own(fixed, [](TSSession &, bool) { return true; });
    bool cancelled = false;
    ASSERT_TRUE(own.Connect(db.Name(), cancelled));
    // The list splits into the first name, an empty one and the second name, which makes 3 entries
    // in the order written; the comma at the end adds no fourth.
    ASSERT_EQ(own.Databases->Count(), 3);
    EXPECT_EQ(own.Databases->GetDatabase(1)->Name, QString());

    ShownErrors shown;
    EXPECT_TRUE(own.Databases->ReadSources());
    EXPECT_TRUE(shown.codes.empty());
    // Source is the server's second column with a semicolon added, here compared with a reading
    // through the other connection.
    for (const QString &name : {db.Name(), other.Name()})
        EXPECT_EQ(own.DatabaseByName(name)->Source,
                  side.Query(u"SHOW CREATE DATABASE `"_s + name + u"`"_s).at(0).at(1) + u';');
    EXPECT_EQ(own.DatabaseByName(other.Name())->GetDefaultCharset(), u"latin2"_s);
    // Two statements for three entries: the empty name is skipped, and asking for the charset
    // above did not cause another reading.
    EXPECT_EQ(own.Monitor->CacheText().count(u"SHOW CREATE DATABASE"_s), 2);
    // Nothing left to read: nothing sent.
    EXPECT_TRUE(own.Databases->ReadSources());
    EXPECT_EQ(own.Monitor->CacheText().count(u"SHOW CREATE DATABASE"_s), 2);
}

TEST_F(DatabaseTest, ServicesRunOnlyOnTablesOfTheList)
{
    Exec(u"CREATE TABLE t (i INT) ENGINE=MyISAM; CREATE VIEW v AS SELECT i FROM t"_s);
    // A single unknown name refuses the whole list, even next to the valid t, and so does a list
    // without names.
    const QStringList refused[] = {{u"nosuch"_s}, {u"t"_s, u"nosuch"_s}, {}};
    for (const QStringList &names : refused) {
        EXPECT_FALSE(database->AnalyzeTables(names)) << names.join(u',').toStdString();
        EXPECT_FALSE(database->CheckTables(names));
        EXPECT_FALSE(database->OptimizeTables(names));
        EXPECT_FALSE(database->RepairTables(names));
        EXPECT_FALSE(database->FlushTables(names));
    }
    // This must stay ahead of the accepted calls below, since the counts run over the whole test.
    for (const char *verb : {"ANALYZE TABLE", "CHECK TABLE", "OPTIMIZE TABLE", "REPAIR TABLE", "FLUSH TABLE"})
        EXPECT_EQ(Sent(QString::fromLatin1(verb)), 0) << verb;

    EXPECT_TRUE(database->AnalyzeTables({u"t"_s})) << connection->LastErrorMessage.toStdString();
    EXPECT_EQ(Sent(u"ANALYZE TABLE `t`;"_s), 1);
    EXPECT_TRUE(database->CheckTables({u"t"_s, u"v"_s})) << connection->LastErrorMessage.toStdString();
    // Several names go into one statement, quoted and joined by a bare comma, and a view is
    // accepted along with tables.
    EXPECT_EQ(Sent(u"CHECK TABLE `t`,`v`;"_s), 1);
    EXPECT_TRUE(database->FlushTables({u"t"_s}));
    // The read lock covers the whole server and would block later writes from `side`, so it has to
    // be released before the test ends.
    EXPECT_TRUE(database->FlushTablesWithReadLock());
    EXPECT_TRUE(database->UnlockTables());
}

TEST_F(DatabaseTest, CheckFailsOnTheServersRowsAndWhenTheDatabaseCannotBeSelected)
{
    // Dropping a leaves m with a missing member. CHECK TABLE on m still runs as a statement and
    // reports the trouble only in its result rows.
    Exec(u"CREATE TABLE a (i INT) ENGINE=MyISAM; CREATE TABLE b (i INT) ENGINE=MyISAM; "
         "CREATE TABLE m (i INT) ENGINE=MRG_MyISAM UNION=(a,b); DROP TABLE a; CREATE TABLE ok (i INT)"_s);
    QString expected;
    // Columns 2 and 3 are the message type and text. The wording is taken from the server, and
    // only from the first error row, because that is the one the model is expected to report.
    for (const QStringList &row : side.Query(u"CHECK TABLE `"_s + db.Name() + u"`.`m`"_s))
        if (expected.isEmpty() && row.at(2).compare(u"error"_s, Qt::CaseInsensitive) == 0)
            expected = row.at(3);
    ASSERT_FALSE(expected.isEmpty());

    // The rows stay readable from the first one.
    TMySQLDataSet rows;
    // ok comes first on purpose: the error sits in a later row, so finding record 0 with ok
    // afterwards shows that the search for errors moved the cursor back.
    EXPECT_FALSE(database->CheckTables({u"ok"_s, u"m"_s}, &rows));
    EXPECT_EQ(connection->LastErrorMessage, expected);
    EXPECT_EQ(connection->LastError, TCBaseTable::MaintenanceFailed);
    ASSERT_TRUE(rows.Active());
    EXPECT_EQ(rows.RecNo(), 0);
    EXPECT_EQ(rows.FieldByName(u"Table"_s).AsString(), db.Name() + u".ok"_s);

    // The database vanished behind the list's back: USE fails, and so does the service.
    ASSERT_TRUE(connection->SelectDatabase(u"information_schema"_s));
    ShownErrors shown;
    side.Query(u"DROP DATABASE `"_s + db.Name() + u"`"_s);
    EXPECT_FALSE(database->CheckTables({u"ok"_s}));
    EXPECT_EQ(Sent(u"CHECK TABLE"_s), 1);
    EXPECT_EQ(shown.codes, std::vector<int>({1049}));
}

TEST_F(DatabaseTest, APartlyFailingDropKeepsTheSettingsOfWhatIsLeft)
{
    Exec(u"CREATE TABLE a (i INT); CREATE TABLE b (i INT); CREATE TABLE c (i INT); "
         "CREATE VIEW v AS SELECT i FROM c"_s);
    // Counting loads the list while b still exists, so the model goes on to name b in its DROP
    // TABLE.
    ASSERT_EQ(database->Tables->GetCount(), 4);
    QDomElement tables = database->Tables->GetXMLNode();
    ASSERT_FALSE(tables.isNull());
    // Every object gets a settings element. QDomElement shares its node with the document, so
    // `tables` shows later removals by the model without being fetched again.
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"v"_s}) {
        QDomElement table = tables.ownerDocument().createElement(u"table"_s);
        table.setAttribute(u"name"_s, name);
        tables.appendChild(table);
    }
    // b goes elsewhere: the DROP TABLE part fails after dropping a, and DROP VIEW never runs.
    side.Query(u"DROP TABLE `"_s + db.Name() + u"`.b"_s);
    ShownErrors shown;
    EXPECT_FALSE(database->DeleteTables({u"a"_s, u"b"_s, u"v"_s}));
    EXPECT_EQ(shown.codes, std::vector<int>({1051}));
    EXPECT_EQ(connection->LastError, 1051);
    EXPECT_EQ(ServerTables(), QStringList({u"c"_s, u"v"_s}));
    QStringList kept;
    for (QDomElement table = tables.firstChildElement(); !table.isNull(); table = table.nextSiblingElement())
        kept.append(table.attribute(u"name"_s));
    // What counts is whether the object is still on the server, not whether its drop succeeded: b
    // loses its element although its drop failed, while v was to be deleted but keeps its own.
    EXPECT_EQ(kept, QStringList({u"c"_s, u"v"_s}));

    // One object at a time, its element goes with it.
    TCView *view = database->ViewByName(u"v"_s);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(database->DeleteTable(view));
    EXPECT_EQ(ServerTables(), QStringList({u"c"_s}));
    EXPECT_TRUE(database->Tables->TableNode(u"v"_s).isNull());
    EXPECT_FALSE(database->Tables->TableNode(u"c"_s).isNull());
}

TEST_F(DatabaseTest, RenameTableMovesTablesAndViewsWithTheCurrentQuoter)
{
    Exec(u"CREATE TABLE t (i INT); CREATE VIEW v AS SELECT i FROM t"_s);
    TCBaseTable table(database, u"t"_s);
    TCView view(database, u"v"_s);
    // The cases form a chain, each renaming from the name the previous one set, so their order
    // matters. The first two new names contain the quote character of the mode in force, which has
    // to be doubled: t`1 is written `t``1`, and v"1 becomes "v""1" under ANSI_QUOTES.
    const struct {
        TCTable *object;
        QString mode, newName;
        QStringList after;
    } cases[] = {
        {&table, u"DEFAULT"_s, u"t`1"_s, {u"t`1"_s, u"v"_s}},
        {&view, u"'ANSI_QUOTES'"_s, u"v\"1"_s, {u"t`1"_s, u"v\"1"_s}},
        // And back: backquotes again once the mode is gone.
        {&view, u"DEFAULT"_s, u"v`2"_s, {u"t`1"_s, u"v`2"_s}},
        {&table, u"'ANSI_QUOTES'"_s, u"t 2"_s, {u"t 2"_s, u"v`2"_s}},
    };
    for (const auto &c : cases) {
        SetSqlMode(c.mode);
        EXPECT_TRUE(database->RenameTable(c.object, c.newName)) << c.newName.toStdString();
        EXPECT_EQ(c.object->Name, c.newName);
        EXPECT_EQ(ServerTables(), c.after);
    }
    // The view must still be a view after its renames.
    EXPECT_EQ(side.Value(u"SELECT TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA='"_s + db.Name() +
                         u"' AND TABLE_NAME='v`2'"_s),
              u"VIEW"_s);

    // A table of the list is found under its new name at once.
    TCTable *listed = database->TableByName(u"t 2"_s);
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(database->RenameTable(listed, u"t3"_s));
    // The same object answers to the new name, so pointers to it stay valid over a rename.
    EXPECT_EQ(database->TableByName(u"t3"_s), listed);
    EXPECT_EQ(database->TableByName(u"t 2"_s), nullptr);
}

TEST_F(DatabaseTest, FiguresAddUpTheBaseTables)
{
    Exec(u"CREATE TABLE t (i INT); CREATE VIEW v AS SELECT 1 AS i"_s);
    ASSERT_EQ(database->Tables->GetCount(), 2);
    const TCBaseTable *table = database->BaseTableByName(u"t"_s);
    ASSERT_NE(table, nullptr);
    // Without a size above zero the sum below could match by being 0 on both sides.
    ASSERT_GT(table->DataSize, 0);
    EXPECT_EQ(database->GetSize(), table->DataSize + table->IndexSize + table->DataFree);
    EXPECT_EQ(database->GetCreated(), table->Created);
    auto copy = TCDatabase::CreateEmpty(connection.get());
    copy->Assign(*database);
    // The copy has no lists to add up, so the size must come over with Assign.
    EXPECT_EQ(copy->GetSize(), database->GetSize());

    // A view alone weighs below one KiB.
    EXPECT_TRUE(database->DeleteTables({u"t"_s}));
    ASSERT_EQ(database->Tables->GetCount(), 1);
    // A view counts 4 bytes, and 4 / 1024 is 0 in whole KiB. A creation date comes from base
    // tables only, so none is left.
    EXPECT_EQ(database->GetSize(), 0);
    EXPECT_FALSE(database->GetCreated().isValid());

    // Routines and triggers count like views: 256 objects make one KiB.
    QString script;
    // 254 procedures, the trigger and the view v left from above make 256 objects: 4 * 256 / 1024
    // = 1. With one object fewer, 1020 / 1024 would round down to 0.
    for (int i = 0; i < 254; ++i)
        script += u"CREATE PROCEDURE p%1() SELECT 1;"_s.arg(i);
    Exec(script + u"CREATE TABLE t2 (i INT); CREATE TRIGGER tr BEFORE INSERT ON t2 FOR EACH ROW SET @x = 1"_s);
    // The new objects were made through `side`, so the model has to forget its lists and figures
    // first.
    database->Clear();
    EXPECT_EQ(database->GetSize(), (4 * 256 + 0) / 1024 + database->BaseTableByName(u"t2"_s)->DataSize +
                                       database->BaseTableByName(u"t2"_s)->IndexSize +
                                       database->BaseTableByName(u"t2"_s)->DataFree);
    EXPECT_EQ(database->Routines->Count(), 254);
    EXPECT_EQ(database->Triggers->Count(), 1);
}

TEST(ObjectVersions, EachKindAndClauseHasItsFirstServer)
{
    using V = TCObjectVersions;
    // Versions are written as major * 10000 + minor * 100 + patch, so 50106 is 5.1.6. The rows
    // come in pairs around each limit, the last server without a feature and the first with it:
    // 50105 has no events, 50106 has.
    const struct {
        int version;
        bool routines, triggers, events, renamesViews, viewDefiners, triggerDefiners;
    } cases[] = {
        {50003, false, false, false, false, false, false}, {50004, true, false, false, false, false, false},
        {50009, true, false, false, false, false, false},  {50010, true, true, false, false, false, false},
        {50013, true, true, false, false, false, false},   {50014, true, true, false, true, false, false},
        {50015, true, true, false, true, false, false},    {50016, true, true, false, true, true, false},
        {50017, true, true, false, true, true, true},      {50105, true, true, false, true, true, true},
        {50106, true, true, true, true, true, true},       {101119, true, true, true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(V::Routines(c.version), c.routines);
        EXPECT_EQ(V::Triggers(c.version), c.triggers);
        EXPECT_EQ(V::Events(c.version), c.events);
        EXPECT_EQ(V::RenamesViews(c.version), c.renamesViews);
        EXPECT_EQ(V::ViewDefiners(c.version), c.viewDefiners);
        EXPECT_EQ(V::TriggerDefiners(c.version), c.triggerDefiners);
    }
    // The number alone does not decide here: 100202 is above 50702 but lacks the clause on
    // MariaDB, while 80000 has it on MySQL, although it is below MariaDB's 100203.
    const struct {
        int version;
        bool mariaDB, order;
    } orders[] = {{50701, false, false}, {50702, false, true}, {100202, true, false}, {100203, true, true},
                  {101119, true, true}, {80000, false, true}};
    for (const auto &c : orders)
        EXPECT_EQ(V::TriggerOrder(c.version, c.mariaDB), c.order) << c.version;
}

TEST_F(DatabaseTest, ADatabaseHasTheListsItsServerKnows)
{
    const int version = connection->ServerVersion;
    for (const int faked : {50003, 50004, 50010, 50106}) {
        // The constructor picks the lists by this number, so it must be set before the object is
        // made. The real version is put back after the loop, and as the loop uses only EXPECT
        // checks, a failed one cannot skip that.
        connection->ServerVersion = faked;
        TCDatabase other(connection.get(), db.Name());
        EXPECT_EQ(other.Routines != nullptr, faked >= 50004) << faked;
        EXPECT_EQ(other.Triggers != nullptr, faked >= 50010) << faked;
        EXPECT_EQ(other.Events != nullptr, faked >= 50106) << faked;
        EXPECT_NE(other.Tables, nullptr);
    }
    connection->ServerVersion = version;
}

} // namespace
