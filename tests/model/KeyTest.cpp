/*
 * Checks the model's keys and foreign keys, first in memory and then against tables on the test
 * server. The in-memory tests build keys through Key(), which needs the columns to be in the table
 * already, because a key column points at a field object. The server tests create tables through
 * the side connection, fill the model by hand or from the table text, and compare Definition()
 * with the lines the server printed. Foreign keys are different: they hold names, and pointers to
 * tables and fields are looked up from these names where the model has them.
 */
#include "model/TextHelpers.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// A table of the model with columns a, b, c and no database.
class KeyTest : public ::testing::Test {
protected:
    // Both tables get columns of the same names, so a key bound to the wrong table shows up as a
    // different field pointer under an equal name.
    void SetUp() override
    {
        for (TCBaseTable *t : {&table, &other})
            for (const char *name : {"a", "b", "c"}) {
                TCBaseTableField column(t->FieldList());
                column.Name = QString::fromLatin1(name);
                // The flag is set on a, b and c alike, so that deleting a primary key on c can be
                // seen to clear it on the other columns too.
                column.AutoIncrement = true;
                t->FieldList()->AddField(column);
            }
    }
    // A key on the columns of the table, by name.
    TCIndex *Key(TCBaseTable &t, const QString &name, const QStringList &columns, bool primary = false)
    {
        // This draft ends with the method. Tests go on with the pointer that AddIndex returns,
        // which is the entry in the table's list.
        TCIndex key(t.Indices.get());
        key.Name = name;
        // A primary key is unique as well, so one argument sets both flags.
        key.Primary = key.Unique = primary;
        for (const QString &column : columns) {
            TCIndexColumn c;
            c.Field = t.FieldByName(column);
            key.Columns->AddColumn(c);
        }
        return t.Indices->AddIndex(key);
    }
    // Returns the names in list order and checks on the way that Index is the position counted
    // from one. Each call therefore also tests the numbering after whatever the test did before,
    // such as adding or deleting a key.
    QStringList Names(const TCIndices &indices)
    {
        QStringList names;
        for (int i = 0; i < indices.GetCount(); ++i) {
            EXPECT_EQ(indices.GetIndex(i)->Index, i + 1);
            names.append(indices.GetIndex(i)->Name);
        }
        return names;
    }
    TCBaseTable table{nullptr, u"t"_s};
    TCBaseTable other{nullptr, u"o"_s};
};

TEST_F(KeyTest, ThePrimaryKeyGoesFirstAndItsDeletionEndsAutoIncrement)
{
    // The two plain keys go in before the primary key, so finding it in front shows that AddIndex
    // places it there and does not just append.
    Key(table, u"k1"_s, {u"a"_s});
    Key(table, u"k2"_s, {u"b"_s});
    TCIndex *primary = Key(table, QString(), {u"c"_s}, true);
    EXPECT_EQ(Names(*table.Indices), QStringList({QString(), u"k1"_s, u"k2"_s}));
    EXPECT_TRUE(primary->Added);
    EXPECT_EQ(table.Indices->GetPrimaryKey(), primary);

    // The pointer primary is not used after this call. Names() then expects k1 and k2 to have
    // moved up to the numbers 1 and 2.
    table.Indices->DeleteIndex(primary);
    EXPECT_EQ(Names(*table.Indices), QStringList({u"k1"_s, u"k2"_s}));
    // The key was on c alone, yet a, b and c must all have lost the flag.
    for (int i = 0; i < table.FieldList()->GetCount(); ++i)
        EXPECT_FALSE(table.FieldList()->GetField(i)->AutoIncrement);
    EXPECT_EQ(table.Indices->GetPrimaryKey(), nullptr);

    TCBaseTable copy(nullptr, u"copy"_s);
    copy.Indices->Assign(*table.Indices);
    EXPECT_EQ(Names(*copy.Indices), Names(*table.Indices));
    // A key taken over by Assign does not count as added, unlike the primary key after AddIndex
    // above.
    EXPECT_FALSE(copy.Indices->GetIndex(0)->Added);
}

TEST_F(KeyTest, LookupsByNameAndCaption)
{
    TCIndex *primary = Key(table, QString(), {u"a"_s}, true);
    TCIndex *idx = Key(table, u"idx"_s, {u"b"_s});
    // This ordinary key competes with the real primary key, whose own name is empty. "PRIMARY" in
    // capitals must find the nameless key, while "primary" goes through the comparison that
    // ignores case and finds this one.
    TCIndex *named = Key(table, u"Primary"_s, {u"c"_s});
    EXPECT_EQ(table.IndexByName(u"PRIMARY"_s), primary);
    EXPECT_EQ(table.IndexByName(u"primary"_s), named) << "only the exact word takes the shortcut";
    EXPECT_EQ(table.IndexByName(QString()), primary);
    EXPECT_EQ(table.IndexByName(u"IDX"_s), idx);
    EXPECT_EQ(table.IndexByCaption(u"idx (Key)"_s), idx);
    EXPECT_EQ(table.IndexByCaption(u"Primary Index"_s), primary);
    EXPECT_EQ(primary->GetCaption(), u"Primary Index"_s);
    EXPECT_EQ(table.IndexByName(u"none"_s), nullptr);
    // The shortcut for the exact word must also cope with a table that has no primary key, and
    // give null.
    TCBaseTable empty(nullptr, u"e"_s);
    EXPECT_EQ(empty.IndexByName(u"PRIMARY"_s), nullptr);
}

TEST_F(KeyTest, CopiesBindToTheSourceTableAndKeepEveryDetail)
{
    // The columns are in the order b, a, against their order in the table, so a copy that sorted
    // them would fail the position checks below.
    TCIndex *source = Key(other, u"k"_s, {u"b"_s, u"a"_s});
    source->Spatial = true;
    source->IndexType = u"HASH"_s;
    source->IndexTypeAfter = true;
    source->Extra = u"COMMENT 'x' IGNORED"_s;
    source->Columns->GetColumn(0)->Length = 10;
    source->Columns->GetColumn(1)->Descending = true;

    // The copy is created for the list of one table and then assigned from a key of the other.
    // Assign must rebind it: both Indices and the field pointers are expected to be those of the
    // source.
    TCIndex copy(table.Indices.get());
    copy.Assign(*source);
    EXPECT_EQ(copy.Indices, other.Indices.get());
    EXPECT_EQ(copy.Columns->GetColumn(0)->Field, other.FieldByName(u"b"_s));
    // Positions among a key's columns count from zero, unlike Index of the key itself.
    EXPECT_EQ(copy.Columns->IndexByField(other.FieldByName(u"a"_s)), 1);
    EXPECT_TRUE(copy.Equal(source));

    // Each function changes one property of a fresh copy. If Equal overlooked that property, its
    // pass through the loop would fail, without another difference hiding the mistake.
    for (auto change : std::initializer_list<std::function<void(TCIndex &)>>{
             [](TCIndex &k) { k.Spatial = false; }, [](TCIndex &k) { k.Columns->GetColumn(0)->Length = 0; },
             [](TCIndex &k) { k.Columns->GetColumn(1)->Descending = false; },
             [](TCIndex &k) { k.IndexType = u"BTREE"_s; }, [](TCIndex &k) { k.Extra.clear(); },
             [](TCIndex &k) { k.Unique = true; }}) {
        // A key made without a list can still take everything over from the source.
        TCIndex changed;
        changed.Assign(*source);
        change(changed);
        EXPECT_FALSE(changed.Equal(source));
    }
    TCIndex renamed;
    renamed.Assign(*source);
    renamed.Name = u"K"_s;
    EXPECT_TRUE(renamed.Equal(source)) << "names compare ignoring case";
}

TEST_F(KeyTest, DeletedColumnsLeaveTheirKeys)
{
    Key(table, u"single"_s, {u"a"_s});
    TCIndex *pair = Key(table, u"pair"_s, {u"a"_s, u"b"_s});
    // Deleting a takes it out of both keys. The key "single" has no column left and disappears,
    // while "pair" stays in the list with b, and the pointer to it stays usable.
    table.FieldList()->DeleteField(table.FieldByName(u"a"_s));
    EXPECT_EQ(Names(*table.Indices), QStringList({u"pair"_s}));
    ASSERT_EQ(pair->Columns->GetCount(), 1);
    EXPECT_EQ(pair->Columns->GetColumn(0)->FieldName(), u"b"_s);
}

// One line of table text and what ReadLine should make of it. The defaults describe a line that
// names neither a match type nor an action: no match and restrict on both sides. The cases list
// the delete action before the update action, whatever the order in the line.
struct LineCase {
    QString line;
    bool foreignKey;
    QString name = {};
    QStringList fields = {};
    QString parentDatabase = {};
    QString parentTable = {};
    QStringList parentFields = {};
    TCForeignKeyMatch match = fmNone;
    TCForeignKeyAction onDelete = faRestrict;
    TCForeignKeyAction onUpdate = faRestrict;
};

TEST_F(KeyTest, ConstraintLinesReadInAnyCase)
{
    // Besides mixed case, the lines cover a trailing comma, actions in either order, and names
    // with a doubled backtick, where `c``k` reads as c`k. The index name `ix` between FOREIGN KEY
    // and the columns is passed over. The last line has a constraint called FOREIGN, which must be
    // taken as a quoted name and not as the keyword.
    const LineCase cases[] = {
        {u"CONSTRAINT fk1 FOREIGN KEY (a) REFERENCES other.t (x) ON DELETE CASCADE"_s, true, u"fk1"_s, {u"a"_s},
         u"other"_s, u"t"_s, {u"x"_s}, fmNone, faCascade, faRestrict},
        {u"constraint `x` foreign key (`a`, `b`) references `t` (`p`,`q`) on update restrict on delete set null,"_s,
         true, u"x"_s, {u"a"_s, u"b"_s}, QString(), u"t"_s, {u"p"_s, u"q"_s}, fmNone, faSetNull, faRestrict},
        {u"FOREIGN KEY (a) REFERENCES t (b) MATCH FULL ON UPDATE NO ACTION ON DELETE SET DEFAULT"_s, true, QString(),
         {u"a"_s}, QString(), u"t"_s, {u"b"_s}, fmFull, faSetDefault, faNoAction},
        {u"CONSTRAINT `c``k` FOREIGN KEY `ix` (`a`) REFERENCES `d`.`t``2` (`b`) match partial on update cascade"_s,
         true, u"c`k"_s, {u"a"_s}, u"d"_s, u"t`2"_s, {u"b"_s}, fmPartial, faRestrict, faCascade},
        {u"CONSTRAINT `chk` CHECK (`a` >= 0)"_s, false},
        {u"CONSTRAINT `FOREIGN` CHECK (a > 0)"_s, false},
    };
    for (const LineCase &c : cases) {
        TCForeignKey key;
        TSQLCursor line(c.line);
        EXPECT_EQ(TCForeignKeys::ReadLine(line, key), c.foreignKey) << c.line.toStdString();
        // For a check constraint the result false is all that counts; what is left in the key is
        // not looked at.
        if (!c.foreignKey)
            continue;
        EXPECT_EQ(key.Name, c.name) << c.line.toStdString();
        // Reading a line sets both names, so they are equal until one of them is changed.
        EXPECT_EQ(key.OriginalName, c.name);
        EXPECT_EQ(key.FieldNames, c.fields) << c.line.toStdString();
        EXPECT_EQ(key.ParentDatabaseName, c.parentDatabase) << c.line.toStdString();
        EXPECT_EQ(key.ParentTableName, c.parentTable) << c.line.toStdString();
        EXPECT_EQ(key.ParentFieldNames, c.parentFields) << c.line.toStdString();
        EXPECT_EQ(key.Match, c.match) << c.line.toStdString();
        EXPECT_EQ(key.OnDelete, c.onDelete) << c.line.toStdString();
        EXPECT_EQ(key.OnUpdate, c.onUpdate) << c.line.toStdString();
    }
}

class ForeignKeyTest : public TableFixture {
protected:
    // The database referring to the other goes first.
    void TearDown() override
    {
        // Members of a derived class are destroyed before those of its base, so otherDb would go
        // first. The server refuses to drop a table that a foreign key elsewhere still refers to,
        // so the referring database has to be dropped here.
        side.Query(u"DROP DATABASE IF EXISTS `%1`"_s.arg(db.Name()));
        TableFixture::TearDown();
    }
    TestDatabase otherDb; // made before the connection reads the database list
};

TEST_F(ForeignKeyTest, ServerTextsReadIntoKeysAndWriteBackUnchanged)
{
    const QString d = db.Name(), o = otherDb.Name();
    // The parent tables come first, since the server checks references when it creates the child.
    // The primary key on (x, y) gives the two-column reference the index it needs.
    side.Query(u"CREATE TABLE `%1`.`q` (x int, y int, PRIMARY KEY (x, y)) ENGINE=InnoDB"_s.arg(o));
    side.Query(u"CREATE TABLE `%1`.`p` (id int PRIMARY KEY) ENGINE=InnoDB"_s.arg(d));
    side.Query(uR"(CREATE TABLE `%1`.`c``hild` (
        id int PRIMARY KEY, a int, b int, parent int,
        CONSTRAINT `fk``1` FOREIGN KEY (a) REFERENCES p (id) ON DELETE CASCADE,
        CONSTRAINT `fk@2` FOREIGN KEY (b, a) REFERENCES `%2`.q (x, y) on update restrict,
        CONSTRAINT `self` FOREIGN KEY (parent) REFERENCES `c``hild` (id) ON UPDATE SET NULL ON DELETE NO ACTION,
        CONSTRAINT `full` FOREIGN KEY (b) REFERENCES p (id) MATCH FULL,
        CONSTRAINT `chk` CHECK (a >= 0)) ENGINE=InnoDB)"_s.arg(d, o));

    TCBaseTable *table = NewTable(u"c`hild"_s);
    table->SourceText = CreateText(u"c`hild"_s);
    // Of the child's columns the model gets a alone, so that the test can see what Field() gives
    // for a column the model lacks.
    TCBaseTableField a(table->FieldList());
    a.Name = u"a"_s;
    table->FieldList()->AddField(a);

    TCForeignKeys *keys = table->GetForeignKeys();
    // The four are fk`1, fk@2, self and full; the check constraint chk is not counted.
    ASSERT_EQ(keys->GetCount(), 4) << table->SourceText.toStdString();
    EXPECT_TRUE(keys->Valid);
    EXPECT_EQ(table->ForeignKeyByName(u"chk"_s), nullptr);

    // The name is found although its case differs, and with its single backtick, not the doubled
    // one of the SQL text.
    TCForeignKey *same = table->ForeignKeyByName(u"FK`1"_s);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->ParentDatabase, database);
    EXPECT_EQ(same->ParentTable, nullptr) << "a table the model does not hold stays a name";
    EXPECT_EQ(same->ParentField(0), nullptr);
    EXPECT_EQ(same->Field(0), table->FieldByName(u"a"_s));
    EXPECT_EQ(same->OnDelete, faCascade);
    EXPECT_EQ(same->GetCaption(), u"a -> p.id"_s);

    TCForeignKey *cross = table->ForeignKeyByName(u"fk@2"_s);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->ParentDatabaseName, o);
    EXPECT_EQ(cross->ParentDatabase, connection->DatabaseByName(o));
    // Without this check the line above would also pass if both sides were null.
    EXPECT_NE(cross->ParentDatabase, nullptr);
    EXPECT_EQ(cross->OnUpdate, faRestrict);
    EXPECT_EQ(cross->Field(0), nullptr) << "no column b in the model";
    // Several columns are put in brackets and a foreign database goes in front of the table. A
    // single column, as in "a -> p.id", stands bare, and a reference to the table itself drops the
    // table name too.
    EXPECT_EQ(cross->GetCaption(), u"(b, a) -> %1.q.(x, y)"_s.arg(o));

    TCForeignKey *self = table->ForeignKeyByName(u"self"_s);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->ParentTable, table);
    EXPECT_EQ(self->OnUpdate, faSetNull);
    EXPECT_EQ(self->GetCaption(), u"parent -> id"_s);

    // Every constraint line the server printed comes back from the model as it was.
    QStringList printed;
    for (const QString &line : table->SourceText.split(u'\n')) {
        QString t = line.trimmed();
        // The comma separates definitions in the table text and is not part of what Definition()
        // writes.
        if (t.endsWith(u','))
            t.chop(1);
        if (t.startsWith(u"CONSTRAINT") && !t.contains(u" CHECK "))
            printed.append(t);
    }
    QStringList written;
    for (int i = 0; i < keys->GetCount(); ++i)
        written.append(keys->GetForeignKey(i)->Definition());
    // The lists are compared in order, so the model must also keep the keys in the sequence of the
    // text.
    EXPECT_EQ(written, printed);

    // Read once, until cleared.
    table->SourceText = u"CREATE TABLE x (a int)"_s;
    EXPECT_EQ(table->GetForeignKeys()->GetCount(), 4);
    keys->Clear();
    EXPECT_EQ(table->GetForeignKeys()->GetCount(), 0);

    TCBaseTable copy(database, u"c`hild"_s);
    copy.SkipRead = true;
    EXPECT_EQ(copy.GetForeignKeys()->GetCount(), 0);
    EXPECT_FALSE(copy.ForeignKeys->Valid) << "a working copy reads nothing";
}

TEST_F(ForeignKeyTest, CopiesCompareByNames)
{
    TCBaseTable *table = NewTable(u"t"_s);
    TCForeignKey key(table->ForeignKeys.get());
    key.Name = u"fk"_s;
    key.FieldNames = {u"a"_s};
    key.ParentTableName = u"p"_s;
    key.ParentFieldNames = {u"id"_s};
    TCForeignKey *added = table->ForeignKeys->AddForeignKey(key);
    EXPECT_TRUE(added->Added);
    // The parent database was left empty in the draft; AddForeignKey filled it in.
    EXPECT_EQ(added->ParentDatabaseName, db.Name()) << "a new key points into its own database";
    // The parent's database is left out while it is the table's own, and written as soon as it
    // differs, as the next definition shows.
    EXPECT_EQ(added->Definition(), u"CONSTRAINT `fk` FOREIGN KEY (`a`) REFERENCES `p` (`id`)"_s);
    added->ParentDatabaseName = otherDb.Name();
    EXPECT_EQ(added->Definition(),
              u"CONSTRAINT `fk` FOREIGN KEY (`a`) REFERENCES `%1`.`p` (`id`)"_s.arg(otherDb.Name()));

    TCForeignKey copy;
    copy.Assign(*added);
    EXPECT_TRUE(copy.Equal(added));
    // Column names compare ignoring case, so A equals a; a different parent database, set below,
    // does break equality.
    copy.FieldNames = {u"A"_s};
    EXPECT_TRUE(copy.Equal(added));
    copy.ParentDatabaseName = db.Name();
    EXPECT_FALSE(copy.Equal(added));
    // The copy is not in the list and no longer equals the entry, yet it is found by its name.
    EXPECT_EQ(table->ForeignKeys->IndexOf(&copy), 0);
    table->ForeignKeys->DeleteForeignKey(added);
    EXPECT_EQ(table->ForeignKeys->GetCount(), 0);
}

} // namespace

namespace {

class KeyDefinitionTest : public TableFixture {};

TEST_F(KeyDefinitionTest, KeysWriteBackAsTheServerPrintsThem)
{
    // The keys cover what Definition() has to write: order, prefix length, comment, IGNORED, index
    // type, and the unique, fulltext and spatial kinds.
    side.Query(uR"(CREATE TABLE `%1`.`k` (
        id int NOT NULL, a int, b blob, c int, t text, pt point NOT NULL, u varchar(2000),
        PRIMARY KEY (id),
        UNIQUE KEY `uk` (u),
        KEY `kd` (a DESC, b(5)) COMMENT 'idx comment',
        KEY `ign` (c) IGNORED,
        KEY `bt` USING BTREE (c, a),
        FULLTEXT KEY `ft` (t),
        SPATIAL KEY `sp` (pt)) ENGINE=InnoDB)"_s.arg(db.Name()));
    TCBaseTable *table = NewTable(u"k"_s);
    for (const char *name : {"id", "a", "b", "c", "t", "pt", "u"}) {
        TCBaseTableField column(table->FieldList());
        column.Name = QString::fromLatin1(name);
        table->FieldList()->AddField(column);
    }
    // A length of 0 stands for the whole column; {"b", 5} becomes b(5).
    struct Column {
        const char *name;
        int length = 0;
        bool descending = false;
    };
    // Builds a key on a draft and adds it. The function setUp has to run before AddIndex, because
    // the list takes the draft as it is at that moment.
    auto add = [&](const QString &name, std::initializer_list<Column> columns, auto &&setUp) {
        TCIndex key(table->Indices.get());
        key.Name = name;
        for (const Column &c : columns) {
            TCIndexColumn column;
            column.Field = table->FieldByName(QString::fromLatin1(c.name));
            column.Length = c.length;
            column.Descending = c.descending;
            key.Columns->AddColumn(column);
        }
        setUp(key);
        table->Indices->AddIndex(key);
    };
    add(QString(), {{"id"}}, [](TCIndex &k) { k.Primary = k.Unique = true; });
    add(u"uk"_s, {{"u"}}, [](TCIndex &k) {
        k.Unique = true;
        // The CREATE statement asks for no type here, but the server picks a hash for a unique key
        // too long for an ordinary index and prints USING HASH after the columns.
        k.IndexType = u"HASH"_s;
        k.IndexTypeAfter = true;
    });
    add(u"kd"_s, {{"a", 0, true}, {"b", 5}}, [](TCIndex &k) { k.Extra = u"COMMENT 'idx comment'"_s; });
    add(u"ign"_s, {{"c"}}, [](TCIndex &k) { k.Extra = u"IGNORED"_s; });
    add(u"bt"_s, {{"c"}, {"a"}}, [](TCIndex &k) {
        k.IndexType = u"BTREE"_s;
        k.IndexTypeAfter = true;
    });
    // The spatial key goes in before the fulltext one, against the CREATE statement, because the
    // comparison is in order and the server prints them this way round.
    add(u"sp"_s, {{"pt"}}, [](TCIndex &k) { k.Spatial = true; });
    add(u"ft"_s, {{"t"}}, [](TCIndex &k) { k.Fulltext = true; });

    QStringList printed;
    for (const QString &line : CreateText(u"k"_s).split(u'\n')) {
        QString t = line.trimmed();
        if (t.endsWith(u','))
            t.chop(1);
        // The space after KEY is there in every kind of key line, named or not, as in "PRIMARY KEY
        // (" and "KEY `bt`".
        if (t.contains(u"KEY "_s))
            printed.append(t);
    }
    QStringList written;
    for (int i = 0; i < table->Indices->GetCount(); ++i)
        written.append(table->Indices->GetIndex(i)->Definition());
    EXPECT_EQ(written, printed);

    // A type read in front of the columns is written there.
    TCIndex *bt = table->IndexByName(u"bt"_s);
    bt->IndexTypeAfter = false;
    EXPECT_EQ(bt->Definition(), u"KEY `bt` USING BTREE (`c`,`a`)"_s);
    // The server takes the type in front of the columns but prints it behind them. Creating k2
    // proves that the definition is valid SQL and that the type was understood.
    side.Query(u"CREATE TABLE `%1`.`k2` (a int, c int, %2)"_s.arg(db.Name(), bt->Definition()));
    EXPECT_TRUE(CreateText(u"k2"_s).contains(u"KEY `bt` (`c`,`a`) USING BTREE"_s));
}

} // namespace
