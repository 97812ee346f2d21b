/*
 * Checks the statements that alter and clone tables, mostly by running them and comparing the
 * server's own table definition with the expected one. A table is parsed from that definition and
 * copied, the copy is edited, and UpdateTableSQL or UpdateTable derives the change from the
 * difference between the two. The original must therefore stay as it was read until the update has
 * run. Tests that change the server version or the SQL mode on the shared connection put it back
 * before they end. The last tests clone tables or change several at once and read the outcome
 * through a second connection.
 */
#include "model/Engines.h"
#include "model/TableStatements.h"
#include "tests/model/CorpusFixture.h"

#include <functional>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class AlterTableTest : public CorpusFixture {
protected:
    // The table as read from the server, and a designer's copy of it.
    std::pair<TCBaseTable *, TCBaseTable *> ReadAndCopy(const QString &name)
    {
        TCBaseTable *old = NewTable(name);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns a pair.
        EXPECT_TRUE(old->ParseCreateTable(CreateText(name)));
        TCBaseTable *copy = NewTable(QString());
        // The copy starts without a name and takes it over here. Tests rely on that when they
        // later look the table up by copy->Name.
        copy->Assign(*old, true);
        return {old, copy};
    }
    static TCBaseTableField *Column(TCBaseTable &table, const QString &name)
    {
        // The cases use the result without a check, so the name must be that of a column in the
        // table.
        return table.BaseFieldByName(name);
    }
};

TEST_F(AlterTableTest, AnUnchangedCopyOfEveryCorpusTableSendsNothing)
{
    const QStringList names = LoadCorpus();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        auto [old, copy] = ReadAndCopy(name);
        // A statement here would mean that parsing or copying a table loses or alters something,
        // and that pressing OK without an edit would rebuild a user's table.
        EXPECT_EQ(UpdateTableSQL(old, *copy), QStringList());
        EXPECT_TRUE(database->UpdateTable(old, *copy));
        EXPECT_TRUE(old->Parsed); // nothing ran, so nothing was cleared
    }
}

TEST_F(AlterTableTest, EachEditChangesExactlyThatInTheServersDefinition)
{
    LoadCorpus();
    // `expected` is a function and not a fixed text, because the rest of the definition comes from
    // the server. A case states just the difference it causes.
    struct Case {
        const char *what;
        QString table;
        std::function<void(TCBaseTable &)> edit;
        // The server's text after the edit, from the one before.
        std::function<QString(QString)> expected;
    };
    const auto replace = [](const QString &from, const QString &to) {
        // The strings are captured by value, since the returned function runs long after this call
        // has ended.
        return [from, to](QString text) {
            // Without this check a text that is not found would leave the definition unchanged,
            // and the failure would not say which piece was missing.
            EXPECT_TRUE(text.contains(from)) << from.toStdString();
            return text.replace(from, to);
        };
    };
    const Case cases[] = {
        {"a column inserted in the middle", u"numeric_defaults"_s,
         [](TCBaseTable &t) {
             TCBaseTableField column(t.GetBaseFields());
             column.Name = u"m"_s;
             column.FieldType = mfInt;
             column.Size = 11;
             column.Default = u"NULL"_s;
             // FieldBefore names the column the new one follows. `m` therefore comes right behind
             // `a`, whose line is the one ending in DEFAULT 0.
             column.FieldBefore = t.FieldByName(u"a"_s);
             t.GetBaseFields()->AddField(column);
         },
         replace(u"DEFAULT 0,\n"_s, u"DEFAULT 0,\n  `m` int(11) DEFAULT NULL,\n"_s)},
        {"a column moved first", u"numeric_defaults"_s,
         [](TCBaseTable &t) { t.GetBaseFields()->MoveField(t.FieldByName(u"f"_s), nullptr); },
         [](QString text) {
             // A null predecessor in MoveField means the first place. The expected text is made
             // the same way: the line of `f` is cut out and put back right after the opening
             // bracket.
             const QString line = u"  `f` float DEFAULT -2.5,\n"_s;
             text.remove(line);
             return text.replace(u"(\n"_s, u"(\n"_s + line);
         }},
        {"a column retyped", u"numeric_defaults"_s,
         [](TCBaseTable &t) {
             Column(t, u"a"_s)->FieldType = mfBigInt;
             // The size changes together with the type: int(11) would otherwise turn into
             // bigint(11) instead of bigint(20).
             Column(t, u"a"_s)->Size = 20;
         },
         replace(u"`a` int(11) DEFAULT 0"_s, u"`a` bigint(20) DEFAULT 0"_s)},
        {"a column renamed", u"numeric_defaults"_s, [](TCBaseTable &t) { Column(t, u"d"_s)->Name = u"d2"_s; },
         replace(u"`d` decimal"_s, u"`d2` decimal"_s)},
        {"NOT NULL without a default", u"numeric_defaults"_s,
         [](TCBaseTable &t) {
             Column(t, u"a"_s)->NullAllowed = false;
             // The default has to go as well, or the column would still carry DEFAULT 0. An empty
             // Default means no clause at all, unlike the text NULL used for the inserted column
             // above.
             Column(t, u"a"_s)->Default.clear();
         },
         replace(u"`a` int(11) DEFAULT 0"_s, u"`a` int(11) NOT NULL"_s)},
        {"a comment with a quote and a backslash", u"numeric_defaults"_s,
         [](TCBaseTable &t) { Column(t, u"a"_s)->Comment = u"it's a \\ test"_s; },
         replace(u"`a` int(11) DEFAULT 0"_s, u"`a` int(11) DEFAULT 0 COMMENT 'it''s a \\\\ test'"_s)},
        {"a default with a quote", u"quoted"_s, [](TCBaseTable &t) { Column(t, u"c"_s)->Default = u"'a''b'"_s; },
         replace(u"DEFAULT 'x'"_s, u"DEFAULT 'a''b'"_s)},
        {"a key added and one dropped", u"keyed"_s,
         [](TCBaseTable &t) {
             // Dropping and adding in one edit shows that both end up in the definition. `kn` is
             // expected before the FULLTEXT key, because the server lists plain keys ahead of it.
             t.Indices->DeleteIndex(t.IndexByName(u"kb"_s));
             TCIndex key(t.Indices.get());
             key.Name = u"kn"_s;
             TCIndexColumn column(key.Columns.get());
             column.Field = t.FieldByName(u"d"_s);
             key.Columns->AddColumn(column);
             t.Indices->AddIndex(key);
         },
         [](QString text) {
             text.remove(u"  KEY `kb` (`a`) USING BTREE,\n"_s);
             return text.replace(u"  FULLTEXT KEY"_s, u"  KEY `kn` (`d`),\n  FULLTEXT KEY"_s);
         }},
        {"a BLOB prefix", u"keyed"_s,
         [](TCBaseTable &t) { t.IndexByName(u"pre"_s)->Columns->GetColumn(0)->Length = 20; },
         // Dropped and added again, the key comes after the other plain keys.
         [](QString text) {
             text.remove(u"  KEY `pre` (`b`(10),`c`(4)),\n"_s);
             return text.replace(u"  FULLTEXT KEY"_s, u"  KEY `pre` (`b`(20),`c`(4)),\n  FULLTEXT KEY"_s);
         }},
        // CHANGE COLUMN renames the column in its keys and foreign keys: the key under a foreign
        // key is neither dropped nor added (the server refuses to drop it).
        {"a foreign key's column renamed", u"child"_s, [](TCBaseTable &t) { Column(t, u"q"_s)->Name = u"q2"_s; },
         [](QString text) {
             // The column occurs in three places: its own line, the key and the foreign key. The
             // longer search texts keep the name `fk_q` as it is, so just the column in brackets
             // turns into `q2`.
             for (const auto &[from, to] : {std::pair{u"`q` int"_s, u"`q2` int"_s}, {u"KEY `fk_q` (`q`)"_s, u"KEY `fk_q` (`q2`)"_s},
                                            {u"FOREIGN KEY (`q`)"_s, u"FOREIGN KEY (`q2`)"_s}}) {
                 EXPECT_TRUE(text.contains(from)) << from.toStdString();
                 text.replace(from, to);
             }
             return text;
         }},
        {"a column of several keys renamed", u"keyed"_s, [](TCBaseTable &t) { Column(t, u"a"_s)->Name = u"a2"_s; },
         replace(u"`a`"_s, u"`a2`"_s)},
        {"a foreign key's ON DELETE", u"child"_s,
         [](TCBaseTable &t) { t.ForeignKeyByName(u"fk_p"_s)->OnDelete = faSetNull; },
         replace(u"REFERENCES `parent` (`id`) ON DELETE CASCADE"_s, u"REFERENCES `parent` (`id`) ON DELETE SET NULL"_s)},
        {"a table option", u"multi_attr"_s, [](TCBaseTable &t) { t.Comment = u"it's"_s; },
         replace(u"COMMENT='multi'"_s, u"COMMENT='it''s'"_s)},
        {"the engine", u"bits"_s, [this](TCBaseTable &t) { t.Engine = connection->EngineByName(u"MyISAM"_s); },
         replace(u"ENGINE=InnoDB"_s, u"ENGINE=MyISAM"_s)},
        {"a partition added to a RANGE table", u"range_open"_s,
         [](TCBaseTable &t) {
             // The new partition goes to the end, and its bound of 30 lies above the last one of
             // 20, as RANGE partitions need rising bounds.
             TCPartition partition(&t);
             partition.Name = u"p2"_s;
             partition.ValuesExpr = u"30"_s;
             t.Partitions->AddPartition(partition);
         },
         replace(u"VALUES LESS THAN (20) ENGINE = InnoDB)"_s,
                 u"VALUES LESS THAN (20) ENGINE = InnoDB,\n PARTITION `p2` VALUES LESS THAN (30) ENGINE = InnoDB)"_s)},
        {"a column of a SYSTEM VERSIONED table", u"versioned"_s,
         [](TCBaseTable &t) { Column(t, u"v"_s)->Comment = u"c"_s; },
         replace(u"`v` varchar(10) DEFAULT NULL"_s, u"`v` varchar(10) DEFAULT NULL COMMENT 'c'"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be read before the update, as it serves both for the expected text and for
        // recreating the table.
        const QString before = CreateText(c.table);
        auto [old, copy] = ReadAndCopy(c.table);
        c.edit(*copy);
        // Built separately so that the failure messages can show the statements. An empty list
        // would mean that the edit was not noticed.
        const QStringList sql = UpdateTableSQL(old, *copy);
        ASSERT_FALSE(sql.isEmpty());
        ASSERT_TRUE(database->UpdateTable(old, *copy))
            << sql.join(u'\n').toStdString() << "\n" << connection->LastErrorMessage.toStdString();
        EXPECT_EQ(CreateText(copy->Name).toStdString(), c.expected(before).toStdString()) << sql.join(u'\n').toStdString();
        // After a successful change the parsed state is out of date, so it is cleared and the
        // table has to be read again before further use.
        EXPECT_FALSE(old->Parsed);
        // Back as it was for the next case.
        side.Query(u"DROP TABLE `%1`.`%2`"_s.arg(db.Name(), copy->Name));
        QString recreate = before;
        // The server's CREATE TABLE text names no database, so the second connection needs a
        // current one for the statement to land in the test database.
        side.Query(u"USE `%1`"_s.arg(db.Name()));
        side.Query(recreate.replace(u"CREATE TABLE `"_s + copy->Name + u'`', u"CREATE TABLE `"_s + c.table + u'`'));
    }
}

TEST_F(AlterTableTest, ARenamedForeignKeyAndANewNameGoInOneStatement)
{
    LoadCorpus();
    auto [old, copy] = ReadAndCopy(u"child"_s);
    // A new name for the foreign key and a new name for the table are two changes in different
    // parts of the copy. They are expected as a single ALTER, so that one cannot succeed without
    // the other.
    copy->ForeignKeyByName(u"fk_q"_s)->Name = u"fk_q2"_s;
    copy->Name = u"child2"_s;
    const QStringList sql = UpdateTableSQL(old, *copy);
    ASSERT_EQ(sql.size(), 1) << sql.join(u'\n').toStdString();
    EXPECT_TRUE(sql.front().contains(u"RENAME TO"_s));
    ASSERT_TRUE(database->UpdateTable(old, *copy)) << connection->LastErrorMessage.toStdString();
    EXPECT_TRUE(CreateText(u"child2"_s).contains(u"CONSTRAINT `fk_q2` FOREIGN KEY (`q`)"_s));
    // The object in memory follows the rename, so code that still holds `old` reaches the table
    // under its new name.
    EXPECT_EQ(old->Name, u"child2"_s);
}

TEST_F(AlterTableTest, UnderAnsiQuotesTheStatementIsAccepted)
{
    LoadCorpus();
    auto [old, copy] = ReadAndCopy(u"quoted"_s);
    Column(*copy, u"v"_s)->Comment = u"ansi"_s;
    // In this mode text in double quotes is an identifier, so the comment must be sent in single
    // quotes. The mode belongs to a session and has to be set on the connection that UpdateTable
    // uses, not through `side`.
    ASSERT_TRUE(database->ExecuteSQL(u"SET SESSION sql_mode=CONCAT(@@sql_mode, ',ANSI_QUOTES');"_s));
    // The result is kept and checked after the mode has been reset. An ASSERT right here would
    // leave the test with ANSI_QUOTES still on.
    const bool updated = database->UpdateTable(old, *copy);
    database->ExecuteSQL(u"SET SESSION sql_mode=REPLACE(@@sql_mode, 'ANSI_QUOTES', '');"_s);
    ASSERT_TRUE(updated) << connection->LastErrorMessage.toStdString();
    EXPECT_TRUE(CreateText(u"quoted"_s).contains(u"COMMENT 'ansi'"_s));
}

TEST_F(AlterTableTest, OldServersGetTheirClauses)
{
    TCBaseTable *old = NewTable(u"o"_s);
    // The table `o` exists only as the text below, so there is nothing on the server to read it
    // from.
    old->SkipRead = true;
    ASSERT_TRUE(old->ParseCreateTable(u"CREATE TABLE `o` (`a` int(11), `b` int(11)) ENGINE=MyISAM"_s));
    TCBaseTable *copy = NewTable(QString());
    copy->Assign(*old, true);
    // Moving `b` to the front and changing the engine gives an ALTER with both clauses that depend
    // on the version.
    copy->GetBaseFields()->MoveField(copy->FieldByName(u"b"_s), nullptr);
    copy->Engine = connection->EngineByName(u"InnoDB"_s);
    struct Case {
        int version;
        QString column;
        QString engine;
    };
    // The values lie around the two limits: 40000 knows no FIRST, 40101 does but still writes
    // TYPE, and 40102 writes ENGINE. The number is major, minor and patch with two digits each, so
    // 40102 is 4.1.2.
    const Case cases[] = {
        {40000, u"CHANGE COLUMN `b` `b` int(11) NULL"_s, u"TYPE=InnoDB"_s},
        {40101, u"CHANGE COLUMN `b` `b` int(11) NULL FIRST"_s, u"TYPE=InnoDB"_s},
        {40102, u"CHANGE COLUMN `b` `b` int(11) NULL FIRST"_s, u"ENGINE=InnoDB"_s},
    };
    const int version = connection->ServerVersion;
    for (const Case &c : cases) {
        // Pretending to be an old server is harmless for the real one, since UpdateTableSQL just
        // builds text and nothing is executed.
        connection->ServerVersion = c.version;
        const QString sql = UpdateTableSQL(old, *copy).join(u'\n');
        // The comma and line break right after the clause matter: for 40000 they make sure that no
        // FIRST follows `int(11) NULL`.
        EXPECT_TRUE(sql.contains(u"  "_s + c.column + u",\r\n"_s)) << c.version << sql.toStdString();
        EXPECT_TRUE(sql.contains(c.engine)) << c.version << sql.toStdString();
    }
    // The checks in the loop are EXPECTs, so this line is reached even if one of them fails.
    connection->ServerVersion = version;
}

TEST_F(AlterTableTest, CloneCopiesStructureAndRowsUnderAnyName)
{
    side.Query(u"CREATE TABLE `%1`.`src` (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, v varchar(5))"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.`src` (v) VALUES ('a'), ('b')"_s.arg(db.Name()));
    TCBaseTable *source = NewTable(u"src"_s);
    // One name contains the quote character itself and the other blanks and double quotes, so both
    // fail if a name is put into a statement unquoted.
    for (const QString &name : {u"a`b"_s, u"copy \"x\""_s}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(database->CloneTable(*source, name, true)) << connection->LastErrorMessage.toStdString();
        QString quoted = name;
        // Inside backticks a backtick is written twice: a`b becomes `a``b` in the query.
        quoted.replace(u'`', u"``"_s);
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.`%2`"_s.arg(db.Name(), quoted)), u"2"_s);
    }
    // A check of the text alone, without the server. The doubled backtick must not end the old
    // name early, and the closing semicolon has to move behind the added SELECT.
    EXPECT_EQ(CloneTableStatement(u"CREATE TABLE `a``b` (\n  `x` int\n);"_s, u"`d`.`n`"_s, u"`d`.`s`"_s),
              u"CREATE TABLE `d`.`n` (\n  `x` int\n) SELECT * FROM `d`.`s`;\r\n"_s);
    // The column definitions are taken out, since the SELECT supplies the columns, while the
    // primary key stays. The auto_increment of `id` would be lost that way, so an ALTER TABLE
    // restores it afterwards.
    EXPECT_EQ(OldServerCloneStatement(u"CREATE TABLE `n` (\n  `id` int(11) NOT NULL auto_increment,\n  `v` char(5),\n"
                                      "  PRIMARY KEY (`id`)\n) TYPE=MyISAM SELECT * FROM `s`;\r\n"_s,
                                      u"`id`"_s, u"`d`.`n`"_s, u'`'),
              u"CREATE TABLE `n` ( PRIMARY KEY (`id`) ) TYPE=MyISAM SELECT * FROM `s`;\r\n"
              "ALTER TABLE `d`.`n`\r\n  CHANGE COLUMN `id` `id` int(11) NOT NULL auto_increment;\r\n"_s);
}

// Every column arrives (INVISIBLE ones too, which CREATE ... SELECT leaves NULL) and so do the
// foreign keys, a reference to the table itself turned to the copy. A table of the new name is
// dropped first while the source, a table of the same list, stays usable; onto itself is refused.
TEST_F(AlterTableTest, CloneKeepsEveryColumnAndForeignKeyAndNeverDropsItsSource)
{
    // Row 2 points to row 1 through `up`, so the copied rows must also satisfy the copy's
    // reference to itself. The hidden column `h` has values, which makes a copy with NULLs stand
    // out.
    Run(u"CREATE TABLE p (id INT PRIMARY KEY) ENGINE=InnoDB;"
        "CREATE TABLE c (id INT PRIMARY KEY, pid INT, h VARCHAR(5) INVISIBLE, up INT,"
        " CONSTRAINT c_p FOREIGN KEY (pid) REFERENCES p (id), FOREIGN KEY (up) REFERENCES c (id)) ENGINE=InnoDB;"
        "INSERT INTO p VALUES (1); INSERT INTO c (id, pid, h, up) VALUES (1, 1, 'x', NULL), (2, 1, 'y', 1)"_s);
    const auto rows = [&](const QString &table) {
        // The columns are named because SELECT * leaves out the INVISIBLE one, and a lost `h`
        // would go unnoticed.
        return side.Query(u"SELECT id, pid, h, up FROM `%1`.`%2` ORDER BY id"_s.arg(db.Name(), table));
    };
    const auto references = [&](const QString &table) {
        QStringList list;
        for (const QStringList &row : side.Query(u"SELECT REFERENCED_TABLE_NAME FROM information_schema."
                                                 "REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='%1' AND "
                                                 "TABLE_NAME='%2' ORDER BY 1"_s.arg(db.Name(), table)))
            list << row.at(0);
        return list;
    };
    // The second round finds the c2 made by the first, which is how the case of an existing target
    // comes about.
    for (const char *run : {"new name", "a table of that name exists"}) {
        SCOPED_TRACE(run);
        TCBaseTable *source = database->BaseTableByName(u"c"_s);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(database->CloneTable(*source, u"c2"_s, true)) << connection->LastErrorMessage.toStdString();
        EXPECT_EQ(rows(u"c2"_s), rows(u"c"_s));
        // For c2 the list must hold c2 and not c: a reference still pointing at c would tie the
        // copy to its source.
        EXPECT_EQ(references(u"c2"_s), (QStringList{u"c2"_s, u"p"_s}));
    }

    TCBaseTable *source = database->BaseTableByName(u"c"_s);
    ASSERT_NE(source, nullptr);
    {
        // The block limits the silence to the one call that is expected to fail.
        TCSilentSection silent(*connection, false);
        EXPECT_FALSE(database->CloneTable(*source, u"c"_s, true));
    }
    // The text shows that the call was refused for this reason and did not fail on some server
    // error. The rows and references checked next show that the source was not dropped on the way.
    EXPECT_TRUE(connection->LastErrorMessage.contains(u"onto itself"_s)) << connection->LastErrorMessage.toStdString();
    EXPECT_EQ(rows(u"c"_s).size(), 2u);
    EXPECT_EQ(references(u"c"_s), (QStringList{u"c"_s, u"p"_s}));
}

TEST_F(AlterTableTest, SeveralTablesTakeTheSameOptionsAndAMissingNameStops)
{
    side.Query(u"CREATE TABLE `%1`.t1 (a varchar(5)) ENGINE=InnoDB DEFAULT CHARSET=latin1"_s.arg(db.Name()));
    // t2 already has the engine and charset asked for below and differs just in collation, while
    // t1 differs in all three.
    side.Query(u"CREATE TABLE `%1`.t2 (a varchar(5)) ENGINE=MyISAM DEFAULT CHARSET=utf8mb4"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.t3 (a varchar(5)) ENGINE=InnoDB DEFAULT CHARSET=latin1"_s.arg(db.Name()));
    // Takes the first row without a check, so the table must exist.
    const auto options = [this](const char *table) {
        return side.Query(u"SELECT ENGINE, TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1' "
                          "AND TABLE_NAME='%2'"_s.arg(db.Name(), QString::fromLatin1(table)))
            .at(0);
    };
    EXPECT_TRUE(database->UpdateTables({u"t1"_s, u"t2"_s}, u"utf8mb4"_s, u"utf8mb4_bin"_s, u"MyISAM"_s, rfUnknown))
        << connection->LastErrorMessage.toStdString();
    EXPECT_EQ(options("t1"), QStringList({u"MyISAM"_s, u"utf8mb4_bin"_s}));
    EXPECT_EQ(options("t2"), QStringList({u"MyISAM"_s, u"utf8mb4_bin"_s}));
    // The missing table stands first, so t3 shows whether the work went on after the failure. It
    // must still be InnoDB with its latin1 collation.
    EXPECT_FALSE(database->UpdateTables({u"missing"_s, u"t3"_s}, QString(), QString(), u"MyISAM"_s, rfUnknown));
    EXPECT_EQ(options("t3"), QStringList({u"InnoDB"_s, u"latin1_swedish_ci"_s}));
}

} // namespace
