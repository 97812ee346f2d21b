/*
 * Tests the table list of a database, partly as bare rules on version numbers and texts, partly
 * against a live server. The server tests first create their objects through the second connection
 * and only then touch the list, because it loads itself on first use and afterwards answers from
 * memory. Results are compared with figures the server gives on the side, and the number of
 * statements the model sent is taken from its SQL log. That log grows through a whole test, so
 * each expected count includes the statements that earlier steps caused.
 */
#include "model/Tables.h"
#include "access/MySQLMonitor.h"
#include "model/Databases.h"
#include "model/View.h"
#include "settings/XMLNodeByPath.h"
#include "tests/model/TableFixture.h"

#include <typeindex>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class TablesTest : public TableFixture {
protected:
    void SetUp() override
    {
        // Comes first because it sets the database pointer that the next statement uses.
        TableFixture::SetUp();
        // Known already, so that loading does not hang on how the character set is found.
        database->SetDefaultCharset(u"utf8mb4"_s);
    }
    // A figure of information_schema.TABLES for one table.
    QString Figure(const QString &column, const QString &table)
    {
        // Asked through the second connection, so it does not enter the log that Sent counts. The
        // schema name is also written without backquotes here, unlike the text the tests count.
        return side.Value(u"SELECT %1 FROM information_schema.TABLES WHERE TABLE_SCHEMA='%2' AND TABLE_NAME='%3'"_s.arg(
            column, db.Name(), table));
    }
    // The parts of a client event that a test compares later. Item is kept as a bare address and
    // is never followed, so it may outlive what it pointed to.
    struct Heard {
        std::type_index ItemClass;
        TCDatabase *Data;
        const void *Item;
    };
};

// The kind depends on three things together: the type text in any case, the server version, and
// whether the table belongs to the server's own schema. TEMPORARY at 50005 is a system view inside
// that schema and unknown outside it.
TEST(TablesRules, TableTypes)
{
    // Versions are written as one number, two digits each for the minor and patch parts: 50012 is
    // 5.0.12. The rows for 50011 and 50012 stand on either side of the point where BASE TABLE
    // begins to be taken at its word inside the server's own schema.
    struct Case {
        const char16_t *type;
        int version;
        bool informationSchema;
        TCTables::TKind kind;
    } cases[] = {
        {u"BASE TABLE", 101119, false, TCTables::tkBaseTable},
        {u"base table", 101119, false, TCTables::tkBaseTable},
        {u"SEQUENCE", 101119, false, TCTables::tkBaseTable},
        {u"SYSTEM VERSIONED", 101119, false, TCTables::tkBaseTable},
        {u"SYSTEM VIEW", 101119, true, TCTables::tkSystemView},
        {u"VIEW", 101119, false, TCTables::tkView},
        {u"TEMPORARY", 101119, false, TCTables::tkUnknown},
        {u"", 101119, false, TCTables::tkUnknown},
        // Early 5.0 servers typed their own schema's tables in other ways.
        {u"TEMPORARY", 50005, true, TCTables::tkSystemView},
        {u"BASE TABLE", 50011, true, TCTables::tkSystemView},
        {u"BASE TABLE", 50012, true, TCTables::tkBaseTable},
        {u"TEMPORARY", 50005, false, TCTables::tkUnknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCTables::KindOf(QString::fromUtf16(c.type), c.version, c.informationSchema), c.kind)
            << QString::fromUtf16(c.type).toStdString() << " " << c.version;
}

// Each limit is tested on both sides, so that moving one by a single version fails.
TEST(TablesRules, OldServerVersions)
{
    EXPECT_FALSE(TCTables::ListsFromInformationSchema(50001));
    EXPECT_TRUE(TCTables::ListsFromInformationSchema(50002));
    // One by one needs both a version of 50017 or 50018 and a view in the list: 50017 with views
    // gives true, 50017 without gives false, and 50016 and 50019 give false even with views.
    const struct {
        int version;
        bool views, oneByOne;
    } cases[] = {
        {50016, true, false}, {50017, true, true},   {50018, true, true},
        {50019, true, false}, {50017, false, false}, {101119, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCTables::SourcesOneByOne(c.version, c.views), c.oneByOne) << c.version << " " << c.views;
}

TEST(TablesRules, StatusCommentLosesTheInnoDBFreeNote)
{
    // The note goes together with the semicolon before it and everything behind it. In " a;b ;
    // InnoDB free: 1 kB; more" that leaves " a;b ", of which the leading blank goes too while the
    // trailing one stays. A semicolon within the user's own words does not cut, and the note is
    // recognised only in its exact case.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"", u""},
        {u"own words", u"own words"},
        {u"own words; InnoDB free: 4096 kB", u"own words"},
        {u"InnoDB free: 4096 kB", u""},
        {u" a;b ; InnoDB free: 1 kB; more", u"a;b "},
        {u"innodb free: 1 kB", u"innodb free: 1 kB"},
    };
    for (const auto &[comment, own] : cases)
        EXPECT_EQ(TCTables::StatusComment(QString::fromUtf16(comment)), QString::fromUtf16(own))
            << QString::fromUtf16(comment).toStdString();
}

TEST_F(TablesTest, ListsEveryKindWithItsFiguresOnce)
{
    Run(u"CREATE TABLE inno (id INT AUTO_INCREMENT PRIMARY KEY, t VARCHAR(200)) ENGINE=InnoDB"_s);
    // Three rows take the ids 1 to 3, which is why the next auto-increment value is expected to be
    // 4 below.
    Run(u"INSERT INTO inno (t) VALUES (REPEAT('x',200)),(REPEAT('y',200)),(REPEAT('z',200))"_s);
    // MyISAM keeps an exact row count, so Rows can be compared with 5 below; for InnoDB the server
    // gives only an estimate.
    Run(u"CREATE TABLE my (a INT, b CHAR(100), KEY (a)) ENGINE=MyISAM ROW_FORMAT=FIXED"_s);
    Run(u"INSERT INTO my VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e')"_s);
    Run(u"CREATE SEQUENCE seq"_s);
    Run(u"CREATE TABLE versioned (a INT) WITH SYSTEM VERSIONING"_s);
    Run(u"CREATE TABLE base (u UUID NOT NULL, c TEXT COMPRESSED) ENGINE=InnoDB"_s);
    Run(u"CREATE VIEW v AS SELECT u, c FROM base"_s);

    TCTables &tables = *database->Tables;
    // The first use of the list, and so the one that loads it. Objects created after this point
    // would not be in it.
    ASSERT_EQ(tables.GetCount(), 6);
    // The engine is null for the view, whose pass through the loop ends before the engine is
    // looked at.
    struct Expected {
        const char16_t *name;
        const char16_t *type;
        bool view;
        const char16_t *engine;
    } expected[] = {
        {u"inno", u"BASE TABLE", false, u"InnoDB"}, {u"my", u"BASE TABLE", false, u"MyISAM"},
        {u"seq", u"SEQUENCE", false, u"InnoDB"},    {u"versioned", u"SYSTEM VERSIONED", false, u"InnoDB"},
        {u"base", u"BASE TABLE", false, u"InnoDB"}, {u"v", u"VIEW", true, nullptr},
    };
    for (const Expected &e : expected) {
        const QString name = QString::fromUtf16(e.name);
        SCOPED_TRACE(name.toStdString());
        TCTable *table = database->TableByName(name);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Name, name);
        EXPECT_EQ(tables.TableType(table), QString::fromUtf16(e.type));
        // Index and pointer must lead back to each other, since callers move between the two.
        EXPECT_EQ(tables.GetTable(tables.IndexOf(table)), table);
        if (e.view) {
            auto *view = dynamic_cast<TCView *>(table);
            ASSERT_NE(view, nullptr);
            // Nothing here asked for the view's details; being listed is enough for it to count as
            // read.
            EXPECT_TRUE(view->Read);
            // A position that holds another kind of table gives null, so callers must test the
            // result.
            EXPECT_EQ(tables.GetBaseTable(tables.IndexOf(table)), nullptr);
            continue;
        }
        auto *base = dynamic_cast<TCBaseTable *>(table);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(dynamic_cast<TCSystemView *>(table), nullptr);
        ASSERT_NE(base->Engine, nullptr);
        EXPECT_EQ(base->Engine->Name, QString::fromUtf16(e.engine));
        // The model holds sizes in whole kilobytes, rounded down: 16384 bytes become 16, and
        // anything under 1024 becomes 0.
        EXPECT_EQ(base->DataSize, Figure(u"DATA_LENGTH"_s, name).toLongLong() / 1024);
        EXPECT_EQ(base->IndexSize, Figure(u"INDEX_LENGTH"_s, name).toLongLong() / 1024);
        EXPECT_EQ(base->DataFree, Figure(u"DATA_FREE"_s, name).toLongLong() / 1024);
        EXPECT_EQ(base->Created.toString(u"yyyy-MM-dd HH:mm:ss"_s), Figure(u"CREATE_TIME"_s, name));
    }
    auto *my = database->BaseTableByName(u"my"_s);
    EXPECT_EQ(my->Rows, 5);
    EXPECT_EQ(my->RowType, rfFixed);
    EXPECT_EQ(my->DataSize, Figure(u"DATA_LENGTH"_s, u"my"_s).toLongLong() / 1024);
    EXPECT_EQ(database->BaseTableByName(u"inno"_s)->AutoIncrement, 4u);
    EXPECT_EQ(database->BaseTableByName(u"my"_s)->AutoIncrement, 0u);
    EXPECT_GE(database->BaseTableByName(u"inno"_s)->DataSize, 16); // one InnoDB page

    // Once per database: look-ups and counts ask nothing more.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tables.GetCount(), 6);
        EXPECT_NE(database->TableByName(u"inno"_s), nullptr);
    }
    // One query in all, although every table above was looked up by name, by position and by type.
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 1);

    // The view's columns: the server's own types, nullability and defaults.
    TCView *view = database->ViewByName(u"v"_s);
    ASSERT_NE(view, nullptr);
    TCFields *fields = view->GetFields();
    ASSERT_EQ(fields->GetCount(), 2);
    TCField *u = fields->GetField(0);
    EXPECT_EQ(u->Name, u"u"_s);
    // A type without a value of its own in the enumeration becomes mfOther, and its name is kept
    // in OtherType.
    EXPECT_EQ(u->FieldType, mfOther);
    EXPECT_EQ(u->OtherType.toLower(), u"uuid"_s);
    EXPECT_FALSE(u->NullAllowed);
    // An empty default means that the column has none. A nullable column without one carries the
    // text NULL instead, as the second column shows, so the two cases stay apart.
    EXPECT_TRUE(u->Default.isEmpty());
    TCField *c = fields->GetField(1);
    EXPECT_EQ(c->Name, u"c"_s);
    EXPECT_EQ(c->FieldType, mfText);
    EXPECT_EQ(c->Extra, QString()); // the server lists a view's column without COMPRESSED
    EXPECT_TRUE(c->NullAllowed);
    EXPECT_EQ(c->Default, u"NULL"_s);
    EXPECT_EQ(c->FieldBefore, u);
    EXPECT_TRUE(view->SourceText.startsWith(u"CREATE "_s));
    EXPECT_TRUE(view->SourceText.endsWith(u';'));
    // The stored text already ends with its semicolon, so the DROP statement is simply put in
    // front of it, with a line break of its own.
    EXPECT_EQ(view->GetSource(true), u"DROP VIEW IF EXISTS `v`;\r\n"_s + view->SourceText);
    EXPECT_EQ(view->GetSource(false), view->SourceText);
}

TEST_F(TablesTest, TheServersOwnSchemaHoldsSystemViews)
{
    // The count itself is not needed; the call has the databases listed before the pointer to the
    // server's own schema is read.
    connection->Databases->Count();
    TCDatabase *schema = connection->InformationSchema;
    ASSERT_NE(schema, nullptr);
    // SetUp gives a character set only to the test's own database, so this one needs it separately
    // before its tables are listed.
    schema->SetDefaultCharset(u"utf8mb3"_s);
    ASSERT_GT(schema->Tables->GetCount(), 20);
    auto *tables = dynamic_cast<TCSystemView *>(schema->TableByName(u"TABLES"_s));
    ASSERT_NE(tables, nullptr);
    // Minus one stands for no known row count, which keeps it distinct from an empty table with 0
    // rows.
    EXPECT_EQ(tables->Rows, -1);
    EXPECT_EQ(schema->Tables->TableType(tables), u"SYSTEM VIEW"_s);
}

TEST_F(TablesTest, ViewColumnsComeInOneQueryForAllViews)
{
    // Each column brings one thing to carry over: a number as default, a comment, a character set
    // with its collation, a doubled quote, fractional seconds, and a list of items.
    Run(u"CREATE TABLE t (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, n INT NOT NULL DEFAULT 5 COMMENT 'five', "
        "s VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_bin DEFAULT 'it''s', d DATETIME(6) NOT NULL, "
        "e ENUM('a','b') NOT NULL DEFAULT 'b')"_s);
    Run(u"CREATE VIEW v1 AS SELECT * FROM t"_s);
    Run(u"CREATE VIEW v2 AS SELECT n, s FROM t"_s);
    Run(u"CREATE VIEW V3 AS SELECT 1 AS one"_s);

    TCView *v1 = database->ViewByName(u"v1"_s);
    ASSERT_NE(v1, nullptr);
    TCFields &fields = *v1->GetFields();
    ASSERT_EQ(fields.GetCount(), 5);
    // Defaults are expected as SQL text, so a string keeps its quotes and its doubled quote, while
    // a number stands bare. A null charset means that it is not compared, whereas an empty one
    // must really be empty.
    struct Column {
        const char16_t *name;
        TCMySQLFieldType type;
        int size;
        bool null;
        const char16_t *defaultText;
        const char16_t *charset;
        const char16_t *comment;
    } columns[] = {
        {u"id", mfInt, 11, false, u"0", u"", u""}, // as the server lists a view's key column
        {u"n", mfInt, 11, false, u"5", u"", u"five"}, {u"s", mfVarChar, 20, true, u"'it''s'", u"latin1", u""},
        {u"d", mfDateTime, 6, false, u"", u"", u""},  {u"e", mfEnum, 11, false, u"'b'", nullptr, u""},
    };
    for (int i = 0; i < 5; ++i) {
        const Column &expected = columns[i];
        TCField &field = *fields.GetField(i);
        SCOPED_TRACE(field.Name.toStdString());
        EXPECT_EQ(field.Name, QString::fromUtf16(expected.name));
        EXPECT_EQ(field.FieldType, expected.type);
        // The size given in the enum row is only a filler and is not compared.
        if (expected.type != mfEnum) {
            EXPECT_EQ(field.Size, expected.size);
        }
        EXPECT_EQ(field.NullAllowed, expected.null);
        EXPECT_EQ(field.Default, QString::fromUtf16(expected.defaultText));
        if (expected.charset) {
            EXPECT_EQ(field.Charset(), QString::fromUtf16(expected.charset));
        }
        EXPECT_EQ(field.Comment, QString::fromUtf16(expected.comment));
        // The fields form a chain in column order: the first has null before it, and each later
        // one points to its direct neighbour.
        EXPECT_EQ(field.FieldBefore, i ? fields.GetField(i - 1) : nullptr);
    }
    EXPECT_EQ(fields.GetField(2)->Collation, u"latin1_bin"_s);
    // The items are held without their quotes, unlike the default of the same column.
    EXPECT_EQ(fields.GetField(4)->Items, (QStringList{u"a"_s, u"b"_s}));

    // The other views came with the same query; nothing is asked again.
    EXPECT_EQ(database->ViewByName(u"v2"_s)->FieldList()->GetCount(), 2);
    // FieldList hands out the columns without reading the view's details, whereas GetFields reads
    // them. Using GetFields for V3 would raise the SHOW CREATE VIEW count below to 3.
    EXPECT_EQ(database->ViewByName(u"V3"_s)->FieldList()->GetCount(), 1);
    EXPECT_EQ(database->ViewByName(u"v2"_s)->GetFields()->GetCount(), 2);
    EXPECT_EQ(Sent(u"`information_schema`.`COLUMNS`"_s), 1);
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 1);
    // v2's columns need its details, and so its text; V3's text waits until it is needed.
    EXPECT_EQ(Sent(u"SHOW CREATE VIEW"_s), 2);
    EXPECT_FALSE(database->ViewByName(u"v2"_s)->SourceText.isEmpty());
    EXPECT_TRUE(database->ViewByName(u"V3"_s)->SourceText.isEmpty());

    // A cleared list reads again, once.
    database->Tables->Clear();
    // The view is looked up by name again, which loads the list anew. The counts of 2 that follow
    // are the one query from before the clearing plus one now.
    EXPECT_EQ(database->ViewByName(u"v2"_s)->GetFields()->GetCount(), 2);
    EXPECT_EQ(Sent(u"`information_schema`.`COLUMNS`"_s), 2);
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 2);
}

TEST_F(TablesTest, SourcesOfEveryTableInOneBatchWhenDetailsAreShown)
{
    Run(u"CREATE TABLE a (x INT)"_s);
    // The name contains a backquote, which has to be doubled in every statement that quotes it, or
    // the batch would break at this table.
    Run(u"CREATE TABLE `b``q` (y INT)"_s);
    Run(u"CREATE VIEW v AS SELECT x FROM a"_s);
    TCTables &tables = *database->Tables;
    ASSERT_EQ(tables.GetCount(), 3);

    // One table alone without prefetching.
    TCTable *a = database->TableByName(u"a"_s);
    // As long as details are not shown, naming one table reads that table alone, so the other text
    // must still be empty.
    EXPECT_TRUE(tables.ReadSources(a));
    // The model adds a semicolon to the text the server returns, which has none.
    EXPECT_EQ(a->SourceText, CreateText(u"a"_s) + u';');
    EXPECT_TRUE(database->TableByName(u"b`q"_s)->SourceText.isEmpty());

    connection->DetailsShown = true;
    // The batch sends several statements at once, so the test has no meaning on a connection that
    // cannot do that.
    ASSERT_TRUE(connection->MultiStatements);
    // Null stands for every table of the list.
    EXPECT_TRUE(tables.ReadSources(nullptr));
    EXPECT_EQ(database->TableByName(u"b`q"_s)->SourceText, CreateText(u"b`q"_s) + u';');
    EXPECT_TRUE(database->ViewByName(u"v"_s)->SourceText.startsWith(u"CREATE ALGORITHM"_s));
    // One statement for the first table, sent on its own earlier, and one for the second in the
    // batch. A third would mean that a text already present was read again.
    EXPECT_EQ(Sent(u"SHOW CREATE TABLE"_s), 2);
    EXPECT_EQ(Sent(u"SHOW CREATE VIEW"_s), 1);
    // Present texts are not asked for again.
    EXPECT_TRUE(tables.ReadSources(nullptr));
    // The shorter text matches tables and views alike: 2 + 1 = 3, unchanged by the second call.
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 3);

    // A view the server does not know reads nothing and writes no DROP.
    TCView stray(database, u"nowhere"_s);
    EXPECT_EQ(stray.GetSource(true), QString());
}

TEST_F(TablesTest, TableByNameFollowsTheServersCaseRule)
{
    Run(u"CREATE TABLE Mixed (x INT)"_s);
    Run(u"CREATE TABLE other (x INT)"_s);
    TCTables &tables = *database->Tables;
    ASSERT_EQ(tables.GetCount(), 2);
    // The flag is set by hand after loading, so both rules are tried on any server. The look-up
    // must follow its present value without reading the list again.
    connection->LowerCaseTableNames = false;
    EXPECT_NE(tables.TableByName(u"Mixed"_s), nullptr);
    EXPECT_EQ(tables.TableByName(u"mixed"_s), nullptr);
    EXPECT_EQ(tables.TableByName(QString()), nullptr);
    connection->LowerCaseTableNames = true;
    EXPECT_EQ(tables.TableByName(u"mixed"_s), tables.TableByName(u"MIXED"_s));
    // The comparison before would also hold if both look-ups found nothing; this rules that out.
    EXPECT_NE(tables.TableByName(u"mixed"_s), nullptr);

    // A copy of the same name comes last and wins.
    TCTable *copy = tables.Add(*tables.TableByName(u"other"_s));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tables.GetCount(), 3);
    EXPECT_EQ(tables.TableByName(u"OTHER"_s), copy);
    // Added at the end: two tables were at 0 and 1, so the copy is at 2. Searching for the last
    // match is what makes it win over its original.
    EXPECT_EQ(tables.IndexOf(copy), 2);
    EXPECT_EQ(copy->Database, database);
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 1);
}

TEST_F(TablesTest, ACopiedListKeepsKindsAndBelongsToItsDatabase)
{
    Run(u"CREATE TABLE t (x INT)"_s);
    Run(u"CREATE SEQUENCE s"_s);
    Run(u"CREATE VIEW v AS SELECT x FROM t"_s);
    ASSERT_EQ(database->Tables->GetCount(), 3);

    // A second database object for the same database on the server, with a list of its own that is
    // still empty.
    TCDatabase other(connection.get(), db.Name());
    other.SetDefaultCharset(u"utf8mb4"_s);
    TCTables &copy = *other.Tables;
    copy.Assign(*database->Tables);
    ASSERT_EQ(copy.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        TCTable *table = copy.GetTable(i);
        EXPECT_EQ(table->Name, database->Tables->GetTable(i)->Name);
        // Each copied table must point to its new owner; a pointer left on the source would tie it
        // to the wrong list.
        EXPECT_EQ(table->Database, &other);
        EXPECT_EQ(copy.TableType(table), database->Tables->TableType(database->Tables->GetTable(i)));
    }
    // The type text has to be copied along, because a sequence and an ordinary table are of the
    // same class and could not be told apart afterwards.
    EXPECT_EQ(copy.TableType(copy.TableByName(u"s"_s)), u"SEQUENCE"_s);
    auto *view = dynamic_cast<TCView *>(copy.TableByName(u"v"_s));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Read);
    // The copy counts as read: the server is not asked again.
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 1);
}

TEST_F(TablesTest, ClearTellsTheWindowsOnlyOfALoadedList)
{
    Run(u"CREATE TABLE t (x INT)"_s);
    Run(u"CREATE VIEW v AS SELECT x FROM t"_s);
    std::vector<Heard> heard;
    int client = 0;
    // The address of the local variable serves as the key under which the callback is registered
    // and later removed.
    connection->RegisterEventClient(&client,
                                    [&](const TCClientEvent &e) {
                                        heard.push_back({e.ItemClass, e.Data, e.Item});
                                    },
                                    {});

    TCTables &tables = *database->Tables;
    tables.Clear();
    // Nothing had been loaded, so there is nothing for a listener to drop.
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(tables.GetCount(), 2);
    TCView *view = database->ViewByName(u"v"_s);
    ASSERT_NE(view, nullptr);
    view->Clear(nullptr);
    // Exactly one event, so loading the list and looking up the view announced nothing either.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].ItemClass, std::type_index(typeid(TCView)));
    EXPECT_EQ(heard[0].Item, view);
    EXPECT_FALSE(view->Read);
    view->Clear(nullptr); // read no longer
    EXPECT_EQ(heard.size(), 1u);

    tables.Clear();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].ItemClass, std::type_index(typeid(TCTables)));
    EXPECT_EQ(heard[1].Data, database);
    // A null item means the whole list, and Data tells whose list it is.
    EXPECT_EQ(heard[1].Item, nullptr);
    EXPECT_FALSE(tables.Loaded());
    tables.Clear();
    EXPECT_EQ(heard.size(), 2u);

    // A list that goes away says nothing.
    {
        TCTables own(database);
        ASSERT_EQ(own.GetCount(), 2);
    }
    EXPECT_EQ(heard.size(), 2u);
    // The callback refers to locals of this test, while the connection lives until TearDown, so it
    // has to be removed before they go.
    connection->UnRegisterEventClient(&client);
}

TEST_F(TablesTest, StaysUnloadedWithoutTheDatabasesCharacterSet)
{
    // Where the session fixes the character set, the database's own would not be needed and the
    // case would not arise.
    ASSERT_FALSE(connection->SessionFixesCharset());
    TCDatabase unknown(connection.get(), u"no_such_database_here"_s);
    ShownErrors shown;
    // Minus one says that the list could not be loaded, which differs from 0 for a database
    // without tables. The second call shows that a failed attempt does not leave the list looking
    // loaded and empty.
    EXPECT_EQ(unknown.Tables->GetCount(), -1);
    EXPECT_EQ(unknown.Tables->GetCount(), -1);
    // Loading stops before the tables are asked for at all.
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 0);
}

TEST_F(TablesTest, OldServersListTheTableStatus)
{
    Run(u"CREATE TABLE t (x INT) ENGINE=MyISAM COMMENT='own words'"_s);
    Run(u"INSERT INTO t VALUES (1),(2)"_s);
    Run(u"CREATE VIEW v AS SELECT x FROM t"_s);
    // Only the model is told of the old version; the server stays as it is. It must happen before
    // the list is first used, and 50001 lies just below the 50002 from which the information
    // schema is read.
    connection->ServerVersion = 50001;
    TCTables &tables = *database->Tables;
    ASSERT_EQ(tables.GetCount(), 2);
    EXPECT_EQ(Sent(u"SHOW TABLE STATUS FROM `"_s + db.Name() + u"`;"_s), 1);
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 0);
    // Every row a base table, the view too.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(tables.GetBaseTable(i), nullptr);
    TCBaseTable *t = database->BaseTableByName(u"t"_s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Comment, u"own words"_s);
    EXPECT_EQ(t->Rows, 2);
    ASSERT_NE(t->Engine, nullptr);
    EXPECT_EQ(t->Engine->Name, u"MyISAM"_s);
    EXPECT_EQ(t->DataSize, Figure(u"DATA_LENGTH"_s, u"t"_s).toLongLong() / 1024);
}

TEST_F(TablesTest, DesktopElementsOfTheTables)
{
    Run(u"CREATE TABLE t (x INT)"_s);
    TCTables &tables = *database->Tables;
    // XMLNode and TableNode only look and give a null element when nothing is there, while
    // GetXMLNode creates what is missing.
    EXPECT_TRUE(tables.XMLNode().isNull());
    EXPECT_TRUE(tables.TableNode(u"t"_s).isNull());
    QDomElement node = tables.GetXMLNode();
    ASSERT_FALSE(node.isNull());
    EXPECT_EQ(node.tagName(), u"tables"_s);
    EXPECT_EQ(node.parentNode().toElement().attribute(u"name"_s), db.Name());
    // A second call must return the same element and not append another.
    EXPECT_EQ(tables.GetXMLNode(), node);

    // Changes the document directly, without telling the table list, so the look-ups below cannot
    // rely on being notified.
    const auto add = [&](const QString &name) {
        QDomElement element = node.ownerDocument().createElement(u"table"_s);
        element.setAttribute(u"name"_s, name);
        node.appendChild(element);
        return element;
    };
    const QDomElement first = add(u"T"_s);
    EXPECT_EQ(tables.TableNode(u"t"_s), first);
    // Added later, removed later: the look-up follows.
    const QDomElement second = add(u"t"_s);
    // Both names match when case is ignored, and the later element wins, as the later table does
    // in a look-up by name.
    EXPECT_EQ(tables.TableNode(u"T"_s), second);
    node.removeChild(second);
    // With the later element gone the earlier one is found again, so a remembered answer must not
    // survive the removal.
    EXPECT_EQ(tables.TableNode(u"t"_s), first);
    EXPECT_TRUE(tables.TableNode(u"other"_s).isNull());

    // A new list finds the element that is there.
    TCTables again(database);
    // XMLNode is enough here, as the element already exists in the document and does not belong to
    // the list that created it.
    EXPECT_EQ(again.XMLNode(), node);
    EXPECT_EQ(again.TableNode(u"t"_s), first);
}

} // namespace
