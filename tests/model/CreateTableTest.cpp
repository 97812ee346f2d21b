/*
 * Checks both directions of the table model: CREATE TABLE text parsed into columns, keys, options
 * and partitions, and the model written back as SQL. Parsed() feeds hand-written text to a cleared
 * table, so those tests need no table on the server. The corpus test closes the circle with real
 * tables: server text is parsed, copied, written, executed in a second database and compared with
 * what the server prints there. The writer tests start from a table built in code or from parsed
 * text and look at the SQL. Clauses the model has no member for must survive as raw text, in
 * order.
 */
#include "access/Errors.h"
#include "model/Engines.h"
#include "model/TableStatements.h"
#include "tests/model/CorpusFixture.h"


namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class CreateTableTest : public TableFixture {
protected:
    // A table of the test's database read from the text, without asking the server.
    TCBaseTable *Parsed(const QString &text)
    {
        // The name is left empty because the text supplies it; Clear binds the table to the
        // database before the parse.
        TCBaseTable *table = NewTable(QString());
        table->Clear(database);
        // EXPECT and not ASSERT, since a fatal assertion needs a void function. The table is
        // returned even after a failed parse, so callers check counts before they index into it.
        EXPECT_TRUE(table->ParseCreateTable(text));
        return table;
    }
    static QStringList Names(const TCBaseTable &table)
    {
        QStringList names;
        for (int i = 0; i < table.FieldList()->GetCount(); ++i)
            names << table.FieldList()->GetField(i)->Name;
        return names;
    }
};

// Uses the corpus fixture for its teardown, which drops the tables with foreign keys into another
// database before that database goes.
class CreateTableCorpusTest : public CorpusFixture {};

TEST_F(CreateTableCorpusTest, EveryTableParsesAndItsCreateStatementRebuildsItExactly)
{
    const QStringList names = LoadCorpus();
    // SecondDatabase also enters the name for teardown, so the copied child table is dropped
    // before the database it refers to.
    const QString copyName = SecondDatabase();
    // Without this a missing or empty corpus would let the loop below pass without testing a
    // table.
    ASSERT_GE(names.size(), 30);

    TCDatabase copy(connection.get(), copyName);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString text = CreateText(name);
        auto table = std::make_unique<TCBaseTable>(database, name);
        ASSERT_NO_THROW(ASSERT_TRUE(table->ParseCreateTable(text)));
        EXPECT_TRUE(table->Parsed);
        EXPECT_EQ(table->Name, name);
        EXPECT_GT(table->FieldList()->GetCount(), 0);
        // A copy into the second database, where references inside the own database follow
        // the copy; the original goes first.
        auto copied = std::make_unique<TCBaseTable>(&copy, QString());
        // The copy belongs to the second database, so the statement written from it creates the
        // table there under the same name.
        copied->Assign(*table, false);
        // Destroyed before the SQL is written, so the copy has to own all it needs: a column or
        // key pointer still leading into the original would dangle in CreateTableSQL.
        table.reset();
        const QString sql = CreateTableSQL(*copied);
        ASSERT_TRUE(copy.ExecuteSQL(sql)) << sql.toStdString() << "\n" << connection->LastErrorMessage.toStdString();
        // A backtick inside a quoted name is doubled: a`b is addressed as `a``b`.
        QString quoted = name;
        quoted.replace(u'`', u"``"_s);
        // The statement is the second value of the single row; the first is the name.
        const QString rebuilt =
            side.Query(u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(copyName, quoted)).at(0).at(1);
        // Compared as whole text, so a lost clause, a changed order or a different blank fails.
        // The databases differ, but the server prints a reference inside the table's own database
        // without a database name, so equal texts are possible.
        EXPECT_EQ(rebuilt.toStdString(), text.toStdString()) << sql.toStdString();
    }
}

TEST_F(CreateTableTest, ColumnsKeepWhatTheServerPrinted)
{
    struct Case {
        QString line;
        QString type;
        bool nullAllowed;
        QString defaultValue;
        QString comment;
        QString extra;
    };
    // A column without NOT NULL counts as nullable, even a generated one. Of the two COMPRESSED
    // cases, the version comment for 100301 is read because the server is at least that new, and
    // the one for 999999 is skipped like a blank.
    const Case cases[] = {
        {u"`t` timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP"_s, u"timestamp"_s, false,
         u"CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP"_s, {}, {}},
        {u"`t` timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp()"_s, u"timestamp"_s,
         false, u"current_timestamp() ON UPDATE current_timestamp()"_s, {}, {}},
        {u"`n` int(11) DEFAULT '0'"_s, u"int(11)"_s, true, u"'0'"_s, {}, {}},
        {u"`n` int(11) DEFAULT NULL"_s, u"int(11)"_s, true, u"NULL"_s, {}, {}},
        // Only a whole NULL is one; what runs on or follows it is read as written.
        {u"`n` int(11) DEFAULT null"_s, u"int(11)"_s, true, u"null"_s, {}, {}},
        {u"`n` int(11) DEFAULT NULLIF(1,1)"_s, u"int(11)"_s, true, u"NULLIF(1,1)"_s, {}, {}},
        {u"`t` timestamp NULL DEFAULT NULL ON UPDATE current_timestamp()"_s, u"timestamp"_s, true,
         u"NULL ON UPDATE current_timestamp()"_s, {}, {}},
        {u"`n` int(11) DEFAULT NULL COMMENT 'x'"_s, u"int(11)"_s, true, u"NULL"_s, u"x"_s, {}},
        {u"`n` int(11) NOT NULL"_s, u"int(11)"_s, false, {}, {}, {}},
        {u"`b` bit(3) DEFAULT b'101'"_s, u"bit(3)"_s, true, u"b'101'"_s, {}, {}},
        {u"`v` varchar(9) DEFAULT 'a''b\\\\c' COMMENT 'it''s a \\\\ test'"_s, u"varchar(9)"_s, true,
         u"'a''b\\\\c'"_s, u"it's a \\ test"_s, {}},
        {u"`e` int(11) DEFAULT (`a` * 2)"_s, u"int(11)"_s, true, u"(`a` * 2)"_s, {}, {}},
        {u"`g` int(11) GENERATED ALWAYS AS (`a` + 1) VIRTUAL"_s, u"int(11)"_s, true, {}, {},
         u"GENERATED ALWAYS AS (`a` + 1) VIRTUAL"_s},
        {u"`h` int(11) INVISIBLE DEFAULT NULL"_s, u"int(11)"_s, true, u"NULL"_s, {}, u"INVISIBLE"_s},
        {u"`j` longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL CHECK (json_valid(`j`))"_s,
         u"longtext"_s, true, u"NULL"_s, {}, u"CHECK (json_valid(`j`))"_s},
        {u"`c` text /*M!100301 COMPRESSED*/ DEFAULT NULL"_s, u"text"_s, true, u"NULL"_s, {}, u"COMPRESSED"_s},
        {u"`c` text /*M!999999 COMPRESSED*/ DEFAULT NULL"_s, u"text"_s, true, u"NULL"_s, {}, {}},
        {u"`u` uuid DEFAULT NULL"_s, u"uuid"_s, true, u"NULL"_s, {}, {}},
        // Comments the server does not run are blanks.
        {u"`m` int(11) /*!80016 NOT ENFORCED */ /* note */ DEFAULT NULL"_s, u"int(11)"_s, true, u"NULL"_s, {}, {}},
        {u"`d` datetime NOT NULL ON UPDATE current_timestamp()"_s, u"datetime"_s, false, {}, {},
         u"ON UPDATE current_timestamp()"_s},
        {u"`s` timestamp(6) GENERATED ALWAYS AS ROW START INVISIBLE"_s, u"timestamp(6)"_s, true, {}, {},
         u"GENERATED ALWAYS AS ROW START INVISIBLE"_s},
        // Clauses the model holds around ones it does not: each goes to its own place.
        {u"`t` timestamp INVISIBLE NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp() COMMENT 'c'"_s,
         u"timestamp"_s, false, u"current_timestamp() ON UPDATE current_timestamp()"_s, u"c"_s, u"INVISIBLE"_s},
        {u"`w` int(11) INVISIBLE DEFAULT NULL CHECK (`w` > 0)"_s, u"int(11)"_s, true, u"NULL"_s, {},
         u"INVISIBLE CHECK (`w` > 0)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The tested column stands between two plain ones, so a parse that stops too early or runs
        // past the comma shows up in the count or in `z`.
        TCBaseTable *table = Parsed(u"CREATE TABLE `x` (\n  `a` int(11),\n  "_s + c.line + u",\n  `z` int(11)\n)"_s);
        ASSERT_EQ(Names(*table).size(), 3);
        const TCField &column = *table->FieldList()->GetField(1);
        EXPECT_EQ(column.DBTypeStr(), c.type);
        EXPECT_EQ(column.NullAllowed, c.nullAllowed);
        EXPECT_EQ(column.Default, c.defaultValue);
        EXPECT_EQ(column.Comment, c.comment);
        EXPECT_EQ(column.Extra, c.extra);
        // Each column links to the one before it; `z` must point at the very object in the list,
        // not at a copy.
        EXPECT_EQ(table->FieldList()->GetField(2)->FieldBefore, &column);
    }
    // A DEFAULT NULL that closes the list.
    EXPECT_EQ(Parsed(u"CREATE TABLE `x` (`a` int(11) DEFAULT NULL)"_s)->FieldList()->GetField(0)->Default, u"NULL"_s);
    // Each column keeps its own character set and code page, also where a name comes again.
    TCBaseTable *charsets = Parsed(u"CREATE TABLE `x` (`c` char(3) CHARACTER SET latin1 COLLATE latin1_bin, "
                                   "`d` char(3) CHARSET utf8mb4, `e` char(3) CHARACTER SET latin1, `f` char(3))"_s);
    const TCFields &columns = *charsets->FieldList();
    EXPECT_EQ(columns.GetField(0)->Charset(), u"latin1"_s);
    EXPECT_EQ(columns.GetField(0)->Collation, u"latin1_bin"_s);
    EXPECT_EQ(columns.GetField(1)->Charset(), u"utf8mb4"_s);
    EXPECT_EQ(columns.GetField(2)->Charset(), u"latin1"_s);
    // A column without a character set reports none; it does not take over that of the column
    // before it.
    EXPECT_TRUE(columns.GetField(3)->Charset().isEmpty());
    EXPECT_EQ(columns.GetField(0)->GetCodePage(), connection->CharsetToCodePage(u"latin1"_s));
    EXPECT_EQ(columns.GetField(1)->GetCodePage(), connection->CharsetToCodePage(u"utf8mb4"_s));
    // Guards the comparisons around it: if both lookups gave the same value, say for an unknown
    // name, the equalities would hold without proving anything.
    EXPECT_NE(columns.GetField(0)->GetCodePage(), columns.GetField(1)->GetCodePage());
    // `e` names latin1 again after utf8mb4 came between, so a code page remembered from the
    // previous column would be wrong here.
    EXPECT_EQ(columns.GetField(2)->GetCodePage(), columns.GetField(0)->GetCodePage());
}

TEST_F(CreateTableTest, ClauseWordsAreReadInAnyCaseAndOnlyWhole)
{
    // A text written by hand: the words in any case, blanks and line breaks between them.
    TCBaseTable *typed = Parsed(u"CREATE TABLE `x` (`a` varchar(5) character  Set latin1 Collate latin1_bin not\n"
                                "NULL auto_Increment Default 'd' comMENT 'c', `b` int(11) null)"_s);
    const TCField &a = *typed->FieldList()->GetField(0);
    EXPECT_EQ(a.Charset(), u"latin1"_s);
    EXPECT_EQ(a.Collation, u"latin1_bin"_s);
    EXPECT_FALSE(a.NullAllowed);
    EXPECT_TRUE(a.AutoIncrement);
    EXPECT_EQ(a.Default, u"'d'"_s);
    EXPECT_EQ(a.Comment, u"c"_s);
    // An empty Extra shows that each word was recognised, since unknown words are collected there,
    // as the second text shows.
    EXPECT_TRUE(a.Extra.isEmpty());
    EXPECT_TRUE(typed->FieldList()->GetField(1)->NullAllowed);
    // Words that run on into a name are none of them.
    TCBaseTable *longer = Parsed(u"CREATE TABLE `x` (`a` int(11) NULLS DEFAULTS CHARSETX NOT NULLX COMMENTS)"_s);
    const TCField &b = *longer->FieldList()->GetField(0);
    // NOT followed by NULLX is not NOT NULL, so the column stays nullable.
    EXPECT_TRUE(b.NullAllowed);
    EXPECT_TRUE(b.Default.isEmpty());
    EXPECT_TRUE(b.Charset().isEmpty());
    EXPECT_TRUE(b.Comment.isEmpty());
    // The unknown words are kept as one run in their written order, and NOT is not swallowed on
    // its own.
    EXPECT_EQ(b.Extra, u"NULLS DEFAULTS CHARSETX NOT NULLX COMMENTS"_s);
}

TEST_F(CreateTableTest, EnumAndSetItemsLoseTheirQuotingOnly)
{
    // Doubled quotes and known escapes are resolved, others stay: '100\%' keeps its backslash
    // because \% is no escape for a single character here. In 'q''''' the four inner quotes make
    // two, giving q''. An empty item is kept as an item, and commas or parentheses inside quotes
    // do not end one.
    const struct {
        QString type;
        QStringList items;
    } cases[] = {
        {u"enum('a','b')"_s, {u"a"_s, u"b"_s}},
        {u"enum('it''s','a\\\\b','x\\'y','','(,)')"_s, {u"it's"_s, u"a\\b"_s, u"x'y"_s, QString(), u"(,)"_s}},
        {u"set('l1\\nl2','100\\%','q''''')"_s, {u"l1\nl2"_s, u"100\\%"_s, u"q''"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        // The default and the column `z` behind the type show that reading goes on at the right
        // closing parenthesis, also after the item '(,)'.
        TCBaseTable *table = Parsed(u"CREATE TABLE `x` (`e` "_s + c.type + u" DEFAULT NULL, `z` int(11))"_s);
        ASSERT_EQ(Names(*table).size(), 2);
        EXPECT_EQ(table->FieldList()->GetField(0)->Items, c.items);
        EXPECT_EQ(table->FieldList()->GetField(0)->Default, u"NULL"_s);
    }
}

TEST_F(CreateTableTest, KeysReadTheirColumnsFlagsAndTrailingClauses)
{
    TCBaseTable *table = Parsed(u"CREATE TABLE `k` (\n"
                                "  `id` int(11) NOT NULL,\n  `a` varchar(20) DEFAULT NULL,\n"
                                "  `b` varchar(20) DEFAULT NULL,\n  `c` int(11) DEFAULT NULL,\n"
                                "  PRIMARY KEY (`id`),\n  UNIQUE KEY `u` (`a`,`b`(10)),\n  KEY `k` (`c`),\n"
                                "  KEY `kd` (`c` DESC,`a`(5)) COMMENT 'idx comment' IGNORED,\n"
                                "  KEY `h` (`c`) USING BTREE,\n  KEY `t` USING HASH (`c`),\n"
                                "  SPATIAL KEY `sp` (`a`),\n  FULLTEXT KEY `ft` (`a`,`b`)\n"
                                ") ENGINE=InnoDB"_s);
    const TCIndices &keys = *table->Indices;
    // Asserted because the keys below are taken by position, which is the order in the text with
    // the primary key first.
    ASSERT_EQ(keys.GetCount(), 8);
    const TCIndex &primary = *keys.GetIndex(0);
    EXPECT_TRUE(primary.Primary && primary.Unique);
    EXPECT_TRUE(primary.Name.isEmpty());
    const TCIndex &unique = *keys.GetIndex(1);
    EXPECT_EQ(unique.Name, u"u"_s);
    ASSERT_EQ(unique.Columns->GetCount(), 2);
    // Length is the prefix length, and 0 stands for the whole column: `a` gives 0 and `b`(10)
    // gives 10.
    EXPECT_EQ(unique.Columns->GetColumn(0)->Length, 0);
    EXPECT_EQ(unique.Columns->GetColumn(1)->Length, 10);
    // Key columns point at the table's own column objects, so the names are resolved against the
    // list while parsing.
    EXPECT_EQ(unique.Columns->GetColumn(1)->Field, table->FieldByName(u"b"_s));
    const TCIndex &descending = *keys.GetIndex(3);
    EXPECT_TRUE(descending.Columns->GetColumn(0)->Descending);
    EXPECT_EQ(descending.Columns->GetColumn(1)->Length, 5);
    // Whatever follows the column list and has no member is kept word for word, the key's comment
    // included.
    EXPECT_EQ(descending.Extra, u"COMMENT 'idx comment' IGNORED"_s);
    EXPECT_EQ(keys.GetIndex(4)->IndexType, u"BTREE"_s);
    // Remembers on which side of the column list USING stood: behind it for `h`, before it for
    // `t`. The type alone could not tell the two forms apart.
    EXPECT_TRUE(keys.GetIndex(4)->IndexTypeAfter);
    EXPECT_EQ(keys.GetIndex(5)->IndexType, u"HASH"_s);
    EXPECT_FALSE(keys.GetIndex(5)->IndexTypeAfter);
    EXPECT_TRUE(keys.GetIndex(6)->Spatial);
    EXPECT_TRUE(keys.GetIndex(7)->Fulltext);
    // Definition puts the text together from the parsed parts, so these three check that prefix
    // lengths, DESC, trailing clauses and the key kind come back as written.
    for (const TCIndex *key : {keys.GetIndex(1), keys.GetIndex(3), keys.GetIndex(6)})
        EXPECT_EQ(key->Definition(), key == keys.GetIndex(1) ? u"UNIQUE KEY `u` (`a`,`b`(10))"_s
                                     : key == keys.GetIndex(3) ? u"KEY `kd` (`c` DESC,`a`(5)) COMMENT 'idx comment' IGNORED"_s
                                                               : u"SPATIAL KEY `sp` (`a`)"_s);

    // The first key sets the primary flags, the first and the unique ones the unique flags.
    EXPECT_TRUE(table->FieldByName(u"id"_s)->InPrimaryKey);
    for (const char16_t *name : {u"id", u"a", u"b"})
        EXPECT_TRUE(table->FieldByName(QString::fromUtf16(name))->InUniqueKey) << QString::fromUtf16(name).toStdString();
    EXPECT_FALSE(table->FieldByName(u"a"_s)->InPrimaryKey);
    EXPECT_FALSE(table->FieldByName(u"c"_s)->InUniqueKey);

    // With no primary key, the first key takes its place for the flags: `k` is not unique, yet `c`
    // gets both, and `d`, which is in no key, gets none.
    TCBaseTable *plain = Parsed(u"CREATE TABLE `p` (`c` int(11), `d` int(11), KEY `k` (`c`))"_s);
    EXPECT_TRUE(plain->FieldByName(u"c"_s)->InPrimaryKey);
    EXPECT_TRUE(plain->FieldByName(u"c"_s)->InUniqueKey);
    EXPECT_FALSE(plain->FieldByName(u"d"_s)->InUniqueKey);

    // A primary key written after another key is still the first; keys read are not new ones.
    TCBaseTable *late = Parsed(u"CREATE TABLE `l` (`c` int(11), `id` int(11) NOT NULL, KEY `k` (`c`), "
                               "CONSTRAINT `pk` PRIMARY KEY (`id`))"_s);
    // The text has `k` before the primary key, so the loop checks the moved order: primary at
    // position 0, `k` at 1.
    ASSERT_EQ(late->Indices->GetCount(), 2);
    for (int k = 0; k < 2; ++k) {
        const TCIndex &key = *late->Indices->GetIndex(k);
        EXPECT_EQ(key.Primary, k == 0);
        // The constraint name `pk` is not kept; a primary key has an empty name however it was
        // written.
        EXPECT_EQ(key.Name, k == 0 ? QString() : u"k"_s);
        // Index counts from 1 and has to follow the new order: the primary key gets 1 though it
        // was read second.
        EXPECT_EQ(key.Index, k + 1);
        EXPECT_EQ(key.Indices, late->Indices.get());
        EXPECT_FALSE(key.Added);
    }
    EXPECT_TRUE(late->FieldByName(u"id"_s)->InPrimaryKey);
    EXPECT_FALSE(late->FieldByName(u"c"_s)->InPrimaryKey);
}

TEST_F(CreateTableTest, TableOptionsAndClausesTheModelDoesNotHoldAreKeptInOrder)
{
    // An option with a member of its own leaves the raw list: AUTO_INCREMENT=5 and COMMENT are
    // absent there. An engine the model does not know leaves GetEngine empty and is kept as the
    // raw option ENGINE=NoSuchEngine. The commas in UNION=(`x`,`y`) do not split it, and a quoted
    // option name keeps its backticks.
    struct Case {
        QString text;
        QString engine;
        QString charset;
        QString comment;
        QStringList rawDefinitions;
        QStringList rawOptions;
    };
    // Entries 0 and 3 are used again by position after the loop, so new cases belong at the end.
    const Case cases[] = {
        {u"CREATE TABLE `t` (`a` int(11)) ENGINE=InnoDB AUTO_INCREMENT=5 DEFAULT CHARSET=utf8 COMMENT='x'"_s,
         u"InnoDB"_s, u"utf8"_s, u"x"_s, {}, {}},
        {u"CREATE TABLE `t` (`a` int(11)) ENGINE=Aria DEFAULT CHARSET=latin1 PAGE_CHECKSUM=1 ROW_FORMAT=PAGE "
         "TRANSACTIONAL=1 `ENCRYPTED`=YES COMMENT='it''s \\\\'"_s,
         u"Aria"_s, u"latin1"_s, u"it's \\"_s, {},
         {u"PAGE_CHECKSUM=1"_s, u"ROW_FORMAT=PAGE"_s, u"TRANSACTIONAL=1"_s, u"`ENCRYPTED`=YES"_s}},
        {u"CREATE TABLE `t` (`a` int(11)) ENGINE=InnoDB SEQUENCE=1"_s, u"InnoDB"_s, {}, {}, {}, {u"SEQUENCE=1"_s}},
        {u"CREATE TABLE `t` (\n  `s` timestamp(6) GENERATED ALWAYS AS ROW START INVISIBLE,\n"
         "  `e` timestamp(6) GENERATED ALWAYS AS ROW END INVISIBLE,\n  PERIOD FOR SYSTEM_TIME (`s`, `e`),\n"
         "  CONSTRAINT `chk` CHECK (`s` < `e`),\n  CHECK (1 = 1)\n) ENGINE=InnoDB WITH SYSTEM VERSIONING\n"
         " PARTITION BY SYSTEM_TIME INTERVAL 1 MONTH (PARTITION `h` HISTORY, PARTITION `c` CURRENT)"_s,
         u"InnoDB"_s, {}, {},
         {u"PERIOD FOR SYSTEM_TIME (`s`, `e`)"_s, u"CONSTRAINT `chk` CHECK (`s` < `e`)"_s, u"CHECK (1 = 1)"_s},
         {u"WITH SYSTEM VERSIONING"_s}},
        {u"CREATE TABLE `t` (`a` int(11)) ENGINE=MRG_MyISAM INSERT_METHOD=LAST UNION=(`x`,`y`) STATS_PERSISTENT=0"_s,
         u"MRG_MyISAM"_s, {}, {}, {}, {u"INSERT_METHOD=LAST"_s, u"UNION=(`x`,`y`)"_s, u"STATS_PERSISTENT=0"_s}},
        {u"CREATE TABLE `t` (`a` int(11)) ENGINE=NoSuchEngine FUTURE_OPTION"_s, {}, {}, {}, {},
         {u"ENGINE=NoSuchEngine"_s, u"FUTURE_OPTION"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TCBaseTable *table = Parsed(c.text);
        EXPECT_EQ(table->GetEngine(), c.engine);
        EXPECT_EQ(table->GetDefaultCharset(), c.charset);
        EXPECT_EQ(table->Comment, c.comment);
        // Entries of the parenthesised list that are neither column, key nor foreign key, such as
        // PERIOD and CHECK, go here; what follows the list goes to RawOptions.
        EXPECT_EQ(table->RawDefinitions, c.rawDefinitions);
        EXPECT_EQ(table->RawOptions, c.rawOptions);
    }
    TCBaseTable *counted = Parsed(cases[0].text);
    EXPECT_EQ(counted->AutoIncrement, 5u);
    // Set beside the value, so the writer can tell a counter that stood in the text from one that
    // did not.
    EXPECT_TRUE(counted->AutoIncrementInText);
    TCBaseTable *partitioned = Parsed(cases[3].text);
    // The PARTITION BY clause becomes an object, which is why the raw options of this case hold
    // only WITH SYSTEM VERSIONING.
    ASSERT_NE(partitioned->Partitions, nullptr);
    EXPECT_TRUE(partitioned->Partitions->IsPartitioned());
    // PERIOD, CONSTRAINT and CHECK begin like column names but must not be read as columns.
    EXPECT_EQ(Names(*partitioned), QStringList({u"s"_s, u"e"_s}));
}

TEST_F(CreateTableTest, HeaderForeignKeysAndVersionCommentsAreRead)
{
    TCBaseTable *temporary = Parsed(u"CREATE TEMPORARY TABLE `tmp` (`a` int(11))"_s);
    EXPECT_TRUE(temporary->Temporary);
    EXPECT_EQ(temporary->Name, u"tmp"_s);
    TCBaseTable *plain = Parsed(u"CREATE TABLE `a``b` (`c``d` int(11))"_s);
    EXPECT_FALSE(plain->Temporary);
    // A doubled backtick inside a quoted name stands for one, in table and column names alike.
    EXPECT_EQ(plain->Name, u"a`b"_s);
    EXPECT_EQ(Names(*plain), QStringList({u"c`d"_s}));

    // A key written with USING behind its column list parses; so does a partitioning inside a
    // version comment, which the server runs.
    TCBaseTable *modern = Parsed(u"CREATE TABLE `m` (\n  `id` int(11) NOT NULL,\n  `p` int(11),\n"
                                 "  PRIMARY KEY (`id`) USING BTREE,\n"
                                 "  CONSTRAINT `f1` FOREIGN KEY (`p`) REFERENCES `m` (`id`) ON DELETE CASCADE,\n"
                                 "  CONSTRAINT `c1` CHECK (`p` > 0)\n"
                                 ") ENGINE=InnoDB\n/*!50100 PARTITION BY HASH (`id`)\nPARTITIONS 4 */"_s);
    EXPECT_EQ(Names(*modern), QStringList({u"id"_s, u"p"_s}));
    // The foreign key is kept in its own list and adds no key here, though it names a column.
    ASSERT_EQ(modern->Indices->GetCount(), 1);
    EXPECT_EQ(modern->Indices->GetIndex(0)->IndexType, u"BTREE"_s);
    ASSERT_EQ(modern->GetForeignKeys()->GetCount(), 1);
    EXPECT_EQ(modern->GetForeignKeys()->GetForeignKey(0)->Name, u"f1"_s);
    // A reference to the table's own name resolves to this same object, not to a second table
    // loaded under that name.
    EXPECT_EQ(modern->GetForeignKeys()->GetForeignKey(0)->ParentTable, modern);
    // Both constraints begin alike; what follows the name decides, so the foreign key is modelled
    // and the check stays raw.
    EXPECT_EQ(modern->RawDefinitions, QStringList({u"CONSTRAINT `c1` CHECK (`p` > 0)"_s}));
    ASSERT_NE(modern->Partitions, nullptr);
    EXPECT_EQ(modern->Partitions->PartitionType, ptHash);
    // The count comes from PARTITIONS 4 alone, as no single partition is listed in the text.
    EXPECT_EQ(modern->Partitions->GetCount(), 4);
}

TEST_F(CreateTableTest, EmptyTextsAreUnparsedAndMalformedOnesNameTableAndPosition)
{
    TCBaseTable *empty = NewTable(u"e"_s);
    // Set by the caller before the parse; the malformed cases below check that a failing parse
    // leaves it set.
    empty->SkipRead = true;
    EXPECT_FALSE(empty->ParseCreateTable(QString()));
    EXPECT_FALSE(empty->Parsed);

    // In order: a prefix length that is no number, a column list never closed, one never opened, a
    // statement that is not CREATE TABLE, and a key without parentheses around its column.
    const QString malformed[] = {
        u"CREATE TABLE `bad` (`a` int(11), KEY `k` (`a`(x)))"_s,
        u"CREATE TABLE `bad` (`a` int(11)"_s,
        u"CREATE TABLE `bad` `a` int(11))"_s,
        u"ALTER TABLE `bad` ADD `a` int"_s,
        u"CREATE TABLE `bad` (`a` int(11), KEY `k` `a`)"_s,
    };
    for (const QString &text : malformed) {
        SCOPED_TRACE(text.toStdString());
        TCBaseTable *table = NewTable(u"bad"_s);
        table->SkipRead = true;
        try {
            table->ParseCreateTable(text);
            // Reached only when nothing was thrown. The message is checked in the handler, which
            // EXPECT_THROW would not allow.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(u"\"bad\""_s)) << message.toStdString();
            EXPECT_TRUE(message.contains(u"position"_s)) << message.toStdString();
        }
        // A failed parse must not pass for a finished one, or the half-read columns would be taken
        // as the table's.
        EXPECT_FALSE(table->Parsed);
        EXPECT_TRUE(table->SkipRead);
    }
    // Read again after a failure, a text gives its columns once.
    TCBaseTable *again = NewTable(u"bad"_s);
    again->SkipRead = true;
    // This text breaks inside the key, after column `a`. If the columns read before the error were
    // kept, the next parse would end with two instead of one.
    EXPECT_THROW(again->ParseCreateTable(malformed[0]), EDatabaseError);
    EXPECT_TRUE(again->ParseCreateTable(u"CREATE TABLE `bad` (`a` int(11), KEY `k` (`a`))"_s));
    EXPECT_EQ(again->FieldList()->GetCount(), 1);
    EXPECT_EQ(again->Indices->GetCount(), 1);
}

TEST_F(CreateTableTest, ReadColumnsStayPutThroughTheDesignersEdits)
{
    TCBaseTable *table = Parsed(u"CREATE TABLE `x` (`a` int(11), `b` char(3) COMMENT 'bee', `c` date, "
                                u"`d` text, KEY `k` (`b`))"_s);
    TCBaseTableFields &fields = *table->GetBaseFields();
    // Taken before the edits and compared by address afterwards: adding, moving and deleting other
    // columns must not relocate these objects.
    TCField *a = fields.GetField(0), *b = fields.GetField(1), *c = fields.GetField(2), *d = fields.GetField(3);

    TCBaseTableField added(&fields);
    added.Name = u"n"_s;
    added.FieldBefore = a;
    // The list makes a column of its own from the local one and returns it; later calls need that
    // pointer, not the address of `added`.
    TCField *n = fields.AddField(added);
    // A null predecessor means the front. The list goes from a n b c d to d a n b c, and the two
    // deletions leave d a c.
    fields.MoveField(d, nullptr);
    fields.DeleteField(b);
    fields.DeleteField(n);
    ASSERT_EQ(Names(*table), QStringList({u"d"_s, u"a"_s, u"c"_s}));
    EXPECT_EQ(fields.GetField(0), d);
    EXPECT_EQ(fields.GetField(1), a);
    EXPECT_EQ(fields.GetField(2), c);
    // The predecessor is relinked twice: it was b, became n when b was deleted, and is a after n
    // was deleted.
    EXPECT_EQ(c->FieldBefore, a);
    EXPECT_EQ(table->Indices->GetCount(), 0) << "the key lost its only column";

    // A reading again and a copy of the whole list start from new columns.
    ASSERT_TRUE(table->ParseCreateTable(u"CREATE TABLE `x` (`p` int(11), `q` int(11))"_s));
    EXPECT_EQ(Names(*table), QStringList({u"p"_s, u"q"_s}));
    TCBaseTable *copy = Parsed(u"CREATE TABLE `y` (`r` int(11))"_s);
    // The list object itself outlives a new parse, so `fields`, bound before it, now delivers p
    // and q.
    copy->GetBaseFields()->Assign(fields);
    EXPECT_EQ(Names(*copy), QStringList({u"p"_s, u"q"_s}));
}

} // namespace

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class CreateTableWriterTest : public TableFixture {};

TEST_F(CreateTableWriterTest, ADesignedTableIsCreatedWithItsColumnsKeyAndOptions)
{
    TCBaseTable *table = NewTable(u"designed"_s);
    // Until ExecuteSQL below, the table exists only in this model and there is nothing on the
    // server to read.
    table->SkipRead = true;
    TCBaseTableFields &fields = *table->GetBaseFields();
    TCBaseTableField id(&fields);
    id.Name = u"id"_s;
    id.FieldType = mfInt;
    id.Size = 11;
    id.NullAllowed = false;
    id.AutoIncrement = true;
    fields.AddField(id);
    TCBaseTableField name(&fields);
    name.Name = u"name"_s;
    name.FieldType = mfVarChar;
    name.Size = 20;
    name.NullAllowed = false;
    name.Default = u"NULL"_s; // never written for a NOT NULL column
    name.Comment = u"it's \\"_s;
    // The predecessor has to be the column in the list; the local `id` only served as its pattern.
    name.FieldBefore = fields.GetField(0);
    fields.AddField(name);
    TCIndex primary(table->Indices.get());
    primary.Primary = primary.Unique = true;
    TCIndexColumn column(primary.Columns.get());
    // The key refers to the list's column for the same reason, since the writer takes the name
    // `id` from it.
    column.Field = fields.GetField(0);
    primary.Columns->AddColumn(column);
    table->Indices->AddIndex(primary);
    table->RowType = rfDynamic;
    table->AutoIncrement = 7;

    const QString sql = CreateTableSQL(*table);
    const QStringList lines = sql.split(u"\r\n"_s);
    // Five lines: the header, two columns, the key, and the closing line with the options. Lines
    // end in a carriage return and line feed.
    ASSERT_EQ(lines.size(), 5) << sql.toStdString();
    EXPECT_EQ(lines[0], u"CREATE TABLE `%1`.`designed` ("_s.arg(db.Name()));
    EXPECT_EQ(lines[1], u"  `id` int(11) NOT NULL auto_increment,"_s);
    // COMMENT directly after NOT NULL shows that the NULL default was left out. How the comment
    // itself is quoted is not compared here; the query below checks what the server made of it.
    EXPECT_TRUE(lines[2].startsWith(u"  `name` varchar(20) NOT NULL COMMENT "_s)) << lines[2].toStdString();
    EXPECT_EQ(lines[3], u"  PRIMARY KEY (`id`)"_s);
    EXPECT_EQ(lines[4], u") ENGINE=InnoDB ROW_FORMAT=DYNAMIC auto_increment=7;"_s);
    ASSERT_TRUE(database->ExecuteSQL(sql)) << connection->LastErrorMessage.toStdString();
    // Read through the fixture's side connection: the quote and the backslash must reach the
    // server unchanged, which depends on the writer's escaping.
    EXPECT_EQ(side.Value(u"SELECT COLUMN_COMMENT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='%1' AND "
                         "TABLE_NAME='designed' AND COLUMN_NAME='name'"_s.arg(db.Name())),
              u"it's \\"_s);

    // Read back, the same table is written with the row format and counter its text has.
    TCBaseTable *read = NewTable(u"designed"_s);
    ASSERT_TRUE(read->Read());
    EXPECT_TRUE(read->RowTypeInText);
    EXPECT_TRUE(read->AutoIncrementInText);
    EXPECT_TRUE(CreateTableSQL(*read).contains(u" ROW_FORMAT=DYNAMIC auto_increment=7"_s));
    // RowType and AutoIncrement keep their values; for a table read from the server, clearing the
    // flags alone makes the writer drop both clauses.
    read->RowTypeInText = read->AutoIncrementInText = false;
    EXPECT_FALSE(CreateTableSQL(*read).contains(u"ROW_FORMAT"_s));
    EXPECT_FALSE(CreateTableSQL(*read).contains(u"auto_increment="_s));
}

TEST_F(CreateTableWriterTest, TextAndBlobDefaultsNeedAServerThatHasThem)
{
    TCBaseTable *table = NewTable(QString());
    table->Clear(database);
    ASSERT_TRUE(table->ParseCreateTable(u"CREATE TABLE `d` (`b` blob DEFAULT 'x', `t` text CHARACTER SET latin1 "
                                        "DEFAULT 'y', `e` enum('a','b') CHARACTER SET latin1 DEFAULT 'a')"_s));
    // NULL is written out for a nullable column though the source text left it implied, so the
    // expected strings have it before DEFAULT.
    const QString modern = CreateTableSQL(*table);
    EXPECT_TRUE(modern.contains(u"`b` blob NULL DEFAULT 'x'"_s)) << modern.toStdString();
    EXPECT_TRUE(modern.contains(u"`t` text CHARACTER SET latin1 NULL DEFAULT 'y'"_s)) << modern.toStdString();
    EXPECT_TRUE(modern.contains(u"`e` enum('a','b') CHARACTER SET latin1 NULL DEFAULT 'a'"_s)) << modern.toStdString();
    const int version = connection->ServerVersion;
    // Stands for server 5.1.0 and changes only what the writer believes; the real server is not
    // asked. The true version is put back before the checks, so teardown does not run with the
    // wrong one.
    connection->ServerVersion = 50100;
    const QString old = CreateTableSQL(*table);
    connection->ServerVersion = version;
    // The comma straight after NULL shows that the blob's default is gone.
    EXPECT_TRUE(old.contains(u"`b` blob NULL,"_s)) << old.toStdString();
    // The enum keeps its default under the old version too: the limit concerns text and blob
    // types, not quoted defaults in general.
    EXPECT_TRUE(old.contains(u"`e` enum('a','b') CHARACTER SET latin1 NULL DEFAULT 'a'"_s)) << old.toStdString();
}

} // namespace
