/*
 * Runs the base table model against a server and compares what it produces with what the server
 * holds afterwards. Character set translation and row type texts are checked from value tables
 * without a connection. The other tests, apart from the copy into another database, create real
 * tables through a second connection, build model objects for them with NewTable, call an
 * operation and then look at its result, the SQL that was sent or the recorded error. A model
 * object knows only what a test puts into it or what it reads itself, so its name has to match a
 * table created just before.
 */
#include "access/SQLUtils.h"
#include "model/TextHelpers.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

TEST(BaseTableCharsets, CarriedBetweenServersBeforeAndAfterNamedCollations)
{
    // The border between old and new servers lies between 40100 and 40101. The last row goes from
    // 32300 to 40100 and keeps german1, since both count as old, while usa7 going from 40000 to
    // 40101 is already split into ascii and ascii_general_ci.
    const struct {
        int source;
        QString charset, collation;
        int target;
        QString newCharset, newCollation;
    } cases[] = {
        // Old names become a character set and collation; unknown or differently cased ones nothing.
        {40000, u"latin1_de"_s, {}, 50000, u"latin1"_s, u"latin1_german2_ci"_s},
        {40000, u"win1251"_s, {}, 50000, u"cp1251"_s, u"cp1251_bulgarian_ci"_s},
        {40000, u"usa7"_s, {}, 40101, u"ascii"_s, u"ascii_general_ci"_s},
        {40000, u"utf8"_s, {}, 50000, {}, {}},
        {40000, u"LATIN1"_s, {}, 50000, {}, {}},
        // Back to an old server: by collation, then by an old name spelt alike, then by any old
        // name of the character set; never a collation.
        {50000, u"latin1"_s, u"latin1_german1_ci"_s, 40000, u"german1"_s, {}},
        {50000, u"latin1"_s, u"latin1_bin"_s, 40000, u"latin1"_s, {}},
        {50000, u"cp850"_s, u"cp850_bin"_s, 40000, u"dos"_s, {}},
        {50000, u"utf8"_s, u"utf8_general_ci"_s, 40000, {}, {}},
        {40101, u"latin1"_s, u"latin1_german1_ci"_s, 40000, {}, {}},
        // Same side: as it is.
        {40102, u"utf8mb4"_s, u"utf8mb4_bin"_s, 101100, u"utf8mb4"_s, u"utf8mb4_bin"_s},
        {40101, u"latin1"_s, u"latin1_bin"_s, 40101, u"latin1"_s, u"latin1_bin"_s},
        {32300, u"german1"_s, {}, 40100, u"german1"_s, {}},
    };
    for (const auto &c : cases) {
        // Both outputs start with a wrong text, so a translation that finds nothing has to clear
        // them; leaving them untouched would fail the rows that expect empty results.
        QString charset = u"stale"_s, collation = u"stale"_s;
        TCBaseTable::TranslateCharset(c.source, c.charset, c.collation, c.target, charset, collation);
        EXPECT_EQ(charset, c.newCharset) << c.source << ' ' << c.charset.toStdString() << ' ' << c.target;
        EXPECT_EQ(collation, c.newCollation) << c.source << ' ' << c.charset.toStdString() << ' ' << c.target;
    }
}

TEST(BaseTableRowTypes, CompactOnlyAbove502)
{
    // The step is between 50002, where rfCompact gives an empty text, and 50003, where it gives
    // COMPACT. The other named formats have their text at 40000 and 50002 already, and rfUnknown
    // stays empty even on a new server.
    const struct {
        TCRowType type;
        int version;
        QString text;
    } cases[] = {
        {rfFixed, 40000, u"FIXED"_s},
        {rfDynamic, 50002, u"DYNAMIC"_s},
        {rfCompressed, 50002, u"COMPRESSED"_s},
        {rfRedundant, 101100, u"REDUNDANT"_s},
        {rfCompact, 50002, {}},
        {rfCompact, 50003, u"COMPACT"_s},
        {rfUnknown, 101100, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCBaseTable::RowTypeText(c.type, c.version), c.text) << int(c.type) << ' ' << c.version;
}

class BaseTableTest : public TableFixture {
protected:
    // The USE in front lets the statements name their tables without a database. Several
    // statements may follow in one string, separated by semicolons.
    void Exec(const QString &sql) { side.Query(u"USE `"_s + db.Name() + u"`; "_s + sql); }
    // Gives the name with its database, the form expected in the statements the model sends. The
    // backticks are put around the names as they are, so a table name passed here must not contain
    // one itself.
    QString Target(const QString &table) const { return u"`"_s + db.Name() + u"`.`"_s + table + u"`"_s; }
};

TEST_F(BaseTableTest, MaintenanceFailsOnTheRowsTheServerReports)
{
    // Dropping a member leaves the merge table m with a UNION that names a missing table. CHECK
    // TABLE still runs as a statement and reports the trouble in its result rows, which is the
    // kind of failure Check has to notice.
    Exec(u"CREATE TABLE a (i INT) ENGINE=MyISAM; CREATE TABLE b (i INT) ENGINE=MyISAM; "
         "CREATE TABLE m (i INT) ENGINE=MRG_MyISAM UNION=(a,b); DROP TABLE a; "
         "CREATE TABLE inno (i INT) ENGINE=InnoDB"_s);
    // In a CHECK TABLE result the third column is the message type and the fourth its text. The
    // isEmpty test keeps the first error row, and the model is expected to record that same one.
    QString expected;
    for (const QStringList &row : side.Query(u"CHECK TABLE "_s + Target(u"m"_s)))
        if (expected.isEmpty() && row.at(2).compare(u"error"_s, Qt::CaseInsensitive) == 0)
            expected = row.at(3);
    ASSERT_FALSE(expected.isEmpty());

    TCBaseTable *merge = NewTable(u"m"_s, u"MRG_MyISAM"_s);
    // A recognisable old time: the failed check must leave Checked as it was, and the later
    // successful one must overwrite it.
    const QDateTime before(QDate(2001, 2, 3), QTime(4, 5, 6));
    merge->Checked = before;
    EXPECT_FALSE(merge->Check());
    EXPECT_EQ(connection->LastErrorMessage, expected);
    EXPECT_EQ(connection->LastError, TCBaseTable::MaintenanceFailed);
    EXPECT_EQ(merge->Checked, before);

    // InnoDB answers OPTIMIZE with a note and then OK.
    TCBaseTable *inno = NewTable(u"inno"_s);
    EXPECT_TRUE(inno->Optimize()) << connection->LastErrorMessage.toStdString();
    // With the server set one hour ahead, Checked must hold server time, that is the local time
    // plus 3600 seconds. The 60 seconds of tolerance cover the time the statement takes.
    connection->ServerTimeOffsetMs = 3600 * 1000;
    inno->Checked = before;
    EXPECT_TRUE(inno->Check());
    EXPECT_LT(qAbs(inno->Checked.secsTo(QDateTime::currentDateTime().addSecs(3600))), 60);
}

TEST_F(BaseTableTest, OnlyInnoDBCountsItsRows)
{
    Exec(u"CREATE TABLE inno (i INT) ENGINE=InnoDB; INSERT INTO inno VALUES (1),(2),(3); "
         "CREATE TABLE my (i INT) ENGINE=MyISAM"_s);
    TCBaseTable *my = NewTable(u"my"_s, u"MyISAM"_s);
    // The value is 8589934597, too large for 32 bits; cut down to 32 bits it would come back as 5.
    my->Rows = (qint64(1) << 33) + 5;
    EXPECT_EQ(my->CountRecords(), (qint64(1) << 33) + 5);
    // An engine name the connection does not know is treated like MyISAM here: the stored row
    // count is returned and the server is not asked.
    TCBaseTable *unknown = NewTable(u"my"_s, u"no such engine"_s);
    unknown->Rows = 9;
    EXPECT_EQ(unknown->CountRecords(), 9);
    EXPECT_EQ(Sent(u"SELECT COUNT(*)"_s), 0);

    EXPECT_EQ(NewTable(u"inno"_s)->CountRecords(), 3);
    // Sent compares with the whole statement including its semicolon, and finding it once shows
    // that the 3 came from a real count and not from Rows.
    EXPECT_EQ(Sent(u"SELECT COUNT(*) FROM "_s + Target(u"inno"_s) + u";"_s), 1);

    ShownErrors shown;
    // A count that fails gives -1, which no real count can be, and error 1146 for the missing
    // table is shown exactly once.
    EXPECT_EQ(NewTable(u"gone"_s)->CountRecords(), -1);
    EXPECT_EQ(shown.codes, std::vector<int>({1146}));
}

TEST_F(BaseTableTest, ForeignKeysMoveIntoAnAlterTableThatRebuildsTheTable)
{
    // With a check behind the keys, cutting the keys out happens in the middle of the column list,
    // so the commas left over must still form a valid statement.
    const struct {
        const char *what;
        QString after;
    } cases[] = {
        {"keys last", {}},
        {"a check after the keys", u", CONSTRAINT chk CHECK (a >= 0)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The child t is dropped before its parent p and created after it, because InnoDB refuses
        // to drop a table that a foreign key still points to. The name with a space shows that
        // quoted constraint names are recognised.
        Exec(u"DROP TABLE IF EXISTS t, p; CREATE TABLE p (id INT PRIMARY KEY) ENGINE=InnoDB; "
             "CREATE TABLE t (a INT, b INT, CONSTRAINT `fk a` FOREIGN KEY (a) REFERENCES p (id), "
             "CONSTRAINT fk_b FOREIGN KEY (b) REFERENCES p (id) ON DELETE CASCADE"_s +
             c.after + u") ENGINE=InnoDB"_s);
        const QString original = CreateText(u"t"_s);
        TCBaseTable *t = NewTable(u"t"_s);
        QString foreignKeys;
        // Passing a string for the foreign keys asks for the split: the return value is the CREATE
        // TABLE without them, and the string receives the ALTER TABLE. SourceText must still hold
        // the unsplit text, or a later call would lose the keys.
        const QString source = t->GetSource(false, &foreignKeys);
        EXPECT_EQ(t->SourceText, original + u";"_s) << "the cache keeps the whole text";
        EXPECT_FALSE(source.contains(u"FOREIGN KEY"_s)) << source.toStdString();
        EXPECT_EQ(source.contains(u"CONSTRAINT `chk` CHECK"_s), !c.after.isEmpty()) << source.toStdString();
        EXPECT_TRUE(foreignKeys.startsWith(u"ALTER TABLE `t`\r\n  ADD CONSTRAINT `fk a` FOREIGN KEY (`a`)"_s))
            << foreignKeys.toStdString();
        EXPECT_TRUE(foreignKeys.contains(u",\r\n  ADD CONSTRAINT `fk_b` FOREIGN KEY (`b`)"_s));
        EXPECT_TRUE(foreignKeys.endsWith(u"ON DELETE CASCADE;"_s)) << foreignKeys.toStdString();

        // Both parts run one after the other give the table back as it was.
        Exec(u"DROP TABLE t"_s);
        // The order matters: the ALTER TABLE in foreignKeys needs the table that source creates.
        // The parent p is still there from the setup.
        Exec(source);
        Exec(foreignKeys);
        EXPECT_EQ(CreateText(u"t"_s), original);

        // Without a string for the keys they stay in the CREATE TABLE, and true only puts the DROP
        // line in front.
        EXPECT_EQ(t->GetSource(true), u"DROP TABLE IF EXISTS `t`;\r\n"_s + original + u";"_s);
    }
}

TEST_F(BaseTableTest, EmptyingAColumnOrTheTable)
{
    Exec(u"CREATE TABLE t (n INT NOT NULL, c INT); INSERT INTO t VALUES (1, 2), (3, 4)"_s);
    TCBaseTable *t = NewTable(u"t"_s);
    // The field is never added to the table's list, so EmptyField has to work from the name and
    // nullability of the field it is handed.
    TCBaseTableField notNull(t->FieldList());
    notNull.Name = u"n"_s;
    notNull.NullAllowed = false;
    // A NOT NULL column is refused before anything reaches the server, as the missing UPDATE
    // shows.
    EXPECT_FALSE(t->EmptyField(&notNull));
    EXPECT_EQ(Sent(u"UPDATE"_s), 0);

    TCBaseTableField nullable(t->FieldList());
    nullable.Name = u"c"_s;
    EXPECT_TRUE(t->EmptyField(&nullable));
    // Both rows must be NULL, so the update covers the whole table and not just one row.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM "_s + Target(u"t"_s) + u" WHERE c IS NULL"_s), u"2"_s);

    EXPECT_TRUE(t->EmptyTable());
    EXPECT_EQ(Sent(u"TRUNCATE "_s + Target(u"t"_s) + u";"_s), 1);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM "_s + Target(u"t"_s)), u"0"_s);
}

TEST_F(BaseTableTest, ACopiedColumnKeepsItsDefinitionUnderTheNewName)
{
    Exec(u"CREATE TABLE s (id INT, `c` VARCHAR(10) NOT NULL DEFAULT 'x' COMMENT 'the c'); "
         "CREATE TABLE t (id INT, d INT)"_s);
    TCBaseTable *s = NewTable(u"s"_s);
    // Only the name is set. The type, default and comment expected in the target can therefore
    // come only from the definition the server holds for s.
    TCBaseTableField c(s->FieldList());
    c.Name = u"c"_s;
    TCField *column = s->FieldList()->AddField(c);

    // The target knows it has a column of the new name, so that one is replaced.
    TCBaseTable *t = NewTable(u"t"_s);
    t->SkipRead = true;
    TCBaseTableField d(t->FieldList());
    d.Name = u"d"_s;
    t->FieldList()->AddField(d);
    // SourceText and SkipRead are set by hand so that it shows when CopyField resets them;
    // otherwise the model would go on working with the old definition of d.
    t->SourceText = u"cached"_s;
    EXPECT_TRUE(t->CopyField(column, u"d"_s)) << connection->LastErrorMessage.toStdString();
    EXPECT_TRUE(CreateText(u"t"_s).contains(u"`d` varchar(10) NOT NULL DEFAULT 'x' COMMENT 'the c'"_s))
        << CreateText(u"t"_s).toStdString();
    EXPECT_TRUE(t->SourceText.isEmpty()) << "the table is read again";
    EXPECT_FALSE(t->SkipRead);

    // A new name adds a column.
    TCBaseTable *again = NewTable(u"t"_s);
    // This object has no columns in its list and is told not to read them, so e is unknown to it
    // and gets added. The table then has id, d and e.
    again->SkipRead = true;
    EXPECT_TRUE(again->CopyField(column, u"e"_s));
    EXPECT_EQ(side.Query(u"SHOW COLUMNS FROM "_s + Target(u"t"_s)).size(), 3u);
    EXPECT_EQ(ColumnType(u"t"_s, u"e"_s), u"varchar(10)"_s);
}

TEST_F(BaseTableTest, ACopyIntoAnotherDatabaseStandsOnItsOwn)
{
    TCDatabase elsewhere(connection.get(), u"elsewhere"_s);
    // Held by a pointer of its own so that it can be destroyed before the checks; any link from
    // the copy back into it would then dangle.
    auto source = std::make_unique<TCBaseTable>(database, u"t"_s);
    source->Engine = connection->EngineByName(u"MyISAM"_s);
    source->Parsed = true;
    source->Comment = u"note"_s;
    source->PackKeys = pkPacked;
    source->Rows = (qint64(1) << 40);
    source->RawOptions = QStringList({u"PAGE_CHECKSUM=1"_s});
    source->SetDefaultCharset(u"latin1"_s);
    source->Collation = u"latin1_german1_ci"_s;
    TCBaseTableField a(source->FieldList());
    a.Name = u"a"_s;
    source->FieldList()->AddField(a);
    TCIndex key(source->Indices.get());
    key.Name = u"k"_s;
    TCIndexColumn column;
    column.Field = source->FieldByName(u"a"_s);
    key.Columns->AddColumn(column);
    source->Indices->AddIndex(key);
    // The first key points to the source table itself, the second to a table in a third database.
    // Only the first has a ParentTable object to follow.
    const struct {
        QString database, table;
    } parents[] = {{database->Name, u"t"_s}, {u"third"_s, u"p"_s}};
    for (const auto &parent : parents) {
        TCForeignKey fk(source->ForeignKeys.get());
        fk.Name = u"fk_"_s + parent.database;
        fk.FieldNames = QStringList({u"a"_s});
        fk.ParentDatabaseName = parent.database;
        fk.ParentTableName = parent.table;
        fk.ParentFieldNames = QStringList({u"a"_s});
        fk.ParentTable = parent.table == u"t"_s ? source.get() : nullptr;
        source->ForeignKeys->AddForeignKey(fk);
    }
    source->Partitions.reset();

    // Name and engine start out different from the source, and Partitions starts out set, so the
    // values found below must have been put there by Assign.
    TCBaseTable *copy = NewTable(QString(), u"InnoDB"_s, &elsewhere);
    ASSERT_NE(copy->Partitions, nullptr);
    copy->Assign(*source, false);
    source.reset();

    EXPECT_EQ(copy->Database, &elsewhere);
    EXPECT_EQ(copy->Name, u"t"_s);
    EXPECT_TRUE(copy->Parsed);
    EXPECT_TRUE(copy->SkipRead);
    EXPECT_EQ(copy->GetEngine(), u"MyISAM"_s);
    EXPECT_EQ(copy->Rows, qint64(1) << 40);
    EXPECT_EQ(copy->Comment, u"note"_s);
    EXPECT_EQ(copy->PackKeys, pkPacked);
    EXPECT_EQ(copy->RawOptions, QStringList({u"PAGE_CHECKSUM=1"_s}));
    EXPECT_EQ(copy->GetDefaultCharset(), u"latin1"_s);
    EXPECT_EQ(copy->Collation, u"latin1_german1_ci"_s);
    EXPECT_EQ(copy->Partitions, nullptr) << "the source had no partitioning";

    // Keys and foreign keys belong to the copy, not to the source that is gone.
    ASSERT_EQ(copy->Indices->GetCount(), 1);
    const TCIndex *copied = copy->Indices->GetIndex(0);
    EXPECT_EQ(copied->Indices, copy->Indices.get());
    ASSERT_EQ(copied->Columns->GetCount(), 1);
    // The index column must point to the copy's own column a, found by name in its list, and not
    // to the one that went away with the source.
    EXPECT_EQ(copied->Columns->GetColumn(0)->Field, copy->FieldByName(u"a"_s));
    ASSERT_EQ(copy->ForeignKeys->GetCount(), 2);
    const TCForeignKey *own = copy->ForeignKeys->GetForeignKey(0);
    const TCForeignKey *third = copy->ForeignKeys->GetForeignKey(1);
    EXPECT_EQ(own->Table(), copy);
    // A key that referred to its own table moves along: its parent becomes the copy in elsewhere.
    // The key into third keeps its parent database but still belongs to the copy.
    EXPECT_EQ(own->ParentDatabaseName, u"elsewhere"_s);
    EXPECT_EQ(own->ParentDatabase, &elsewhere);
    EXPECT_EQ(own->ParentTable, copy);
    EXPECT_EQ(third->ParentDatabaseName, u"third"_s);
    EXPECT_EQ(third->Table(), copy);
}

} // namespace
