/*
 * Checks the object list model against a live server: its columns, rows and cell texts for several
 * container kinds, its sort order, and how many statements a fill or a cell read sends. The server
 * tests create their objects first, then call Fill with a container kind and read the model back
 * through the fixture's helpers. Two signal counters run on through a test, so an expected number
 * includes the earlier fills. The size texts are checked apart from this, as they come from static
 * functions and need no connection.
 */
#include "app/navigator/ObjectListModel.h"
#include "access/MySQLMonitor.h"
#include "app/base/ObjectKinds.h"
#include "model/Databases.h"
#include "model/Hosts.h"
#include "model/Users.h"
#include "model/Tables.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Fixture that owns one model for each test, built on the connection and database of the base
// fixture. The helpers read only the model's public interface, so they see what a view would see.
class ObjectListModelTest : public TableFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the connection and the database used below are its
        // members.
        TableFixture::SetUp();
        database->SetDefaultCharset(u"utf8mb4"_s);
        list = std::make_unique<TObjectListModel>(connection.get(), preferences_.get());
        // The lambdas capture this and count into members. They are tied to the model alone, so
        // they end when the model is destroyed in TearDown.
        QObject::connect(list.get(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(list.get(), &QAbstractItemModel::rowsInserted, [this] { ++inserts; });
    }
    void TearDown() override
    {
        // The model was built on the raw connection pointer, so it goes before the base fixture
        // takes its own members down.
        list.reset();
        TableFixture::TearDown();
    }
    QStringList Headers() const
    {
        QStringList headers;
        for (int c = 0; c < list->columnCount(); ++c)
            headers << list->headerData(c, Qt::Horizontal).toString();
        return headers;
    }
    // Cell texts of one row, left to right, read with the default display role. The length equals
    // the current column count, which changes with the kind last filled.
    QStringList Row(int row) const
    {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->data(list->index(row, c)).toString();
        return cells;
    }
    // The first row of that caption (and kind, when one is given).
    int RowOf(const QString &caption, int itemKind = kind::None) const
    {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->Caption(row) == caption && (itemKind == kind::None || list->ItemKind(row) == itemKind))
                return row;
        // A missing caption gives -1, so callers test with ASSERT_GE before they use the row as an
        // index.
        return -1;
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int row = 0; row < list->rowCount(); ++row)
            captions << list->Caption(row);
        return captions;
    }

    std::unique_ptr<TObjectListModel> list;
    // Not cleared between fills: after a second Fill in the same test the expected value is 2.
    int resets = 0;
    int inserts = 0;
};

// A unit is kept up to 10239 and the next one begins at 10240, which is 10 times 1024. The
// division drops the fraction: 20000 B is 19.53 KB and shows as 19 KB, and 10485759 KB is just
// under 10240 MB and shows as 10,239 MB.
TEST(ObjectListSizes, KiloBytesAndBytesStepUpAtTenThousandTwoHundredForty)
{
    TFormatSettings comma;
    comma.ThousandSeparator = u',';
    const TFormatSettings plain;
    // KiloBytesText takes its value in KB, so one MiB is 1024 here and one GiB is 1024 * 1024. 20
    // * GiB + 1 passes the limit twice, first to 20480 MB and then to 20 GB, while 9 * GiB + 1
    // stops at 9216 MB.
    constexpr qint64 MiB = 1024, GiB = 1024 * 1024;
    const struct {
        qint64 value;
        bool bytes;
        // A reference, not a copy: comma and plain must outlive the table, which they do as locals
        // declared before it.
        const TFormatSettings &formats;
        const char16_t *text;
    } cases[] = {
        {5 * MiB + 3 * MiB + 1, false, comma, u"8,193 KB"}, // a table's size: data + index + 1
        {5 * MiB + 3 * MiB + 1, false, plain, u"8193 KB"},
        {10239, false, comma, u"10,239 KB"},
        {10240, false, comma, u"10 MB"},
        {9 * GiB + 1, false, comma, u"9,216 MB"},
        {10485759, false, comma, u"10,239 MB"},
        {20 * GiB + 1, false, comma, u"20 GB"},
        {0, true, comma, u"0 B"},
        {10239, true, comma, u"10,239 B"},
        {20000, true, comma, u"19 KB"}, // a routine of 20000 characters
        {10485760, true, comma, u"10 MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.bytes ? TObjectListModel::BytesText(c.value, c.formats)
                          : TObjectListModel::KiloBytesText(c.value, c.formats),
                  QString::fromUtf16(c.text))
            << c.value << " " << c.bytes;
}

TEST_F(ObjectListModelTest, ColumnsOfEachContainerKind)
{
    Run(u"CREATE TABLE t (a INT)"_s);
    Run(u"CREATE VIEW v AS SELECT a FROM t"_s);
    // The two extra user columns depend on the server. The text begins with the separator so that
    // it can be appended to "User", and the alignment string grows from one digit to three with
    // it.
    const QString hasInfo = connection->Users->HasUserInfo() ? u"|Name|Comment"_s : QString();
    const struct {
        int kind;
        const char16_t *table;
        QString headers;
        // One digit for each column, 1 for right-aligned. "0110" for the server means that Items
        // and Size are right-aligned, Database and Created are not.
        QString right;
    } cases[] = {
        {kind::Server, u"", u"Database|Items|Size|Created"_s, u"0110"_s},
        {kind::Database, u"", u"Name|Type|Records|Size|Last Update|Comment"_s, u"001100"_s},
        {kind::Table, u"t", u"Name|Type|NULL|Default|Extras|Comment"_s, u"000000"_s},
        {kind::View, u"v", u"Name|Type|NULL|Default|Extras"_s, u"00000"_s},
        {kind::Processes, u"", u"Id|User|Host|Database|Command|Info|Time|Status"_s, u"00000000"_s},
        {kind::Stati, u"", u"Variable|Value"_s, u"00"_s},
        {kind::Variables, u"", u"Variable|Value"_s, u"00"_s},
        {kind::Users, u"", u"User"_s + hasInfo, hasInfo.isEmpty() ? u"0"_s : u"000"_s},
        {kind::Hosts, u"", u"Hosts"_s, u"0"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The same model is filled again for each case, so a column left over from the kind before
        // would show up in the joined headers.
        list->Fill(c.kind, db.Name(), QString::fromUtf16(c.table));
        EXPECT_EQ(Headers().join(u'|'), c.headers);
        QString right;
        for (int column = 0; column < list->columnCount(); ++column)
            right += list->RightAligned(column) ? u'1' : u'0';
        EXPECT_EQ(right, c.right);
    }
}

TEST_F(ObjectListModelTest, DatabaseRowsComeFromTheTableListAlone)
{
    Run(u"CREATE TABLE inno (id INT AUTO_INCREMENT PRIMARY KEY, t VARCHAR(200)) ENGINE=InnoDB COMMENT='rows'"_s);
    Run(u"CREATE TABLE my (a INT, b CHAR(100)) ENGINE=MyISAM"_s);
    Run(u"INSERT INTO my VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e')"_s);
    Run(u"CREATE SEQUENCE seq"_s);
    Run(u"CREATE TABLE versioned (a INT) WITH SYSTEM VERSIONING"_s);
    Run(u"CREATE VIEW v AS SELECT a FROM my"_s);
    Run(u"CREATE PROCEDURE p() COMMENT 'proc' SELECT 1"_s);
    Run(u"CREATE FUNCTION f() RETURNS INT RETURN 1"_s);
    Run(u"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DISABLE COMMENT 'nightly' DO SELECT 1"_s);

    list->Fill(kind::Database, db.Name());
    // The whole list arrives in one model reset. A single rowsInserted signal would mean that rows
    // were added one by one to a list the views already show.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(inserts, 0);
    const struct {
        const char16_t *caption;
        int kind;
    } rows[] = {{u"inno", kind::Table},      {u"my", kind::Table}, {u"seq", kind::Table},
                {u"versioned", kind::Table}, {u"v", kind::View},   {u"e", kind::Event}};
    for (const auto &r : rows) {
        const int row = RowOf(QString::fromUtf16(r.caption));
        ASSERT_GE(row, 0) << QString::fromUtf16(r.caption).toStdString();
        EXPECT_EQ(list->ItemKind(row), r.kind) << QString::fromUtf16(r.caption).toStdString();
    }
    ASSERT_GE(RowOf(u"p"_s), 0);
    ASSERT_GE(RowOf(u"f"_s), 0);
    EXPECT_EQ(list->ItemKind(RowOf(u"p"_s)), kind::Procedure);
    EXPECT_EQ(list->ItemKind(RowOf(u"f"_s)), kind::Function);
    // Six captions from the table above plus p and f make 8, so row 7 is the last one and must be
    // the event.
    EXPECT_EQ(list->rowCount(), 8);
    // Tables first, then routines, then events.
    EXPECT_EQ(list->Caption(7), u"e"_s);

    // The list style asks for captions only: nothing beyond the lists is read.
    for (int row = 0; row < list->rowCount(); ++row)
        (void)list->data(list->index(row, 0));
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 1);
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 0);

    // The cached objects supply the expected sizes, because data and index sizes depend on the
    // engine and the server. The extra 1 matches the size rule: data + index + 1.
    auto *my = database->BaseTableByName(u"my"_s);
    auto *inno = database->BaseTableByName(u"inno"_s);
    const TFormatSettings &formats = list->Formats;
    const QStringList myRow = Row(RowOf(u"my"_s));
    // MyISAM keeps an exact row count, so the 5 inserted rows show as a plain "5". InnoDB only
    // estimates its count, and the cell says so with a leading "~".
    EXPECT_EQ(myRow.mid(0, 4), (QStringList{u"my"_s, u"MyISAM"_s, u"5"_s,
                                             TObjectListModel::KiloBytesText(my->DataSize + my->IndexSize + 1, formats)}));
    EXPECT_FALSE(myRow[4].isEmpty());
    const QStringList innoRow = Row(RowOf(u"inno"_s));
    EXPECT_EQ(innoRow[1], u"InnoDB"_s);
    EXPECT_EQ(innoRow[2], u'~' + QString::number(inno->Rows));
    EXPECT_EQ(innoRow[3], TObjectListModel::KiloBytesText(inno->DataSize + inno->IndexSize + 1, formats));
    EXPECT_EQ(innoRow[5], u"rows"_s);
    EXPECT_EQ(Row(RowOf(u"seq"_s))[1], u"InnoDB"_s);
    EXPECT_EQ(Row(RowOf(u"v"_s)).mid(1, 2), (QStringList{u"View"_s, QString()}));

    const QStringList procedure = Row(RowOf(u"p"_s));
    EXPECT_EQ(procedure[1], u"Procedure"_s);
    EXPECT_EQ(procedure[2], QString());
    EXPECT_TRUE(procedure[3].endsWith(u" B"_s)) << procedure[3].toStdString();
    EXPECT_EQ(procedure[5], u"proc"_s);
    EXPECT_EQ(Row(RowOf(u"f"_s))[1], u"Function"_s);
    const QStringList event = Row(RowOf(u"e"_s));
    // An event has no type, record count or size: columns 1 to 3 are empty, and only the date and
    // the comment are filled.
    EXPECT_EQ(event.mid(1, 3), (QStringList{QString(), QString(), QString()}));
    EXPECT_FALSE(event[4].isEmpty());
    EXPECT_EQ(event[5], u"nightly"_s);

    // Report cells read no table definition either; the routine sources come in one batch.
    for (int row = 0; row < list->rowCount(); ++row)
        (void)Row(row);
    EXPECT_EQ(Sent(u"`information_schema`.`TABLES`"_s), 1);
    EXPECT_EQ(Sent(u"SHOW CREATE TABLE"_s), 0);
    // The procedure's row has been read twice by now, once alone and once in the loop, yet its
    // source was fetched a single time.
    EXPECT_EQ(Sent(u"SHOW CREATE PROCEDURE"_s), 1);

    // Unknown figures.
    my->Rows = -1;
    my->Engine = nullptr;
    my->Updated = {};
    // The cached table was changed in place and no Fill followed, so the cells must be worked out
    // from the object at each read. The size stays a number because DataSize and IndexSize were
    // left alone.
    EXPECT_EQ(Row(RowOf(u"my"_s)).mid(1, 4),
              (QStringList{u"???"_s, u"???"_s,
                           TObjectListModel::KiloBytesText(my->DataSize + my->IndexSize + 1, formats), u"???"_s}));
}

TEST_F(ObjectListModelTest, TableChildrenKeysColumnsForeignKeysAndTriggers)
{
    // The parent has to exist before the child, whose foreign keys refer to it.
    Run(u"CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB"_s);
    Run(u"CREATE TABLE child (id INT AUTO_INCREMENT PRIMARY KEY, "
        "name VARCHAR(20) CHARACTER SET latin1 NULL DEFAULT NULL COMMENT 'who', "
        "t TIMESTAMP NOT NULL DEFAULT current_timestamp(), s VARCHAR(10) DEFAULT 'it''s', p INT, q INT, "
        "m DECIMAL(5,2) NOT NULL, "
        "KEY k_name (name(5), p), UNIQUE KEY u_p (p), FULLTEXT KEY ft (s), "
        "CONSTRAINT fk_del FOREIGN KEY (p) REFERENCES parent (id) ON DELETE CASCADE ON UPDATE RESTRICT, "
        "CONSTRAINT fk_both FOREIGN KEY (q) REFERENCES parent (id) ON DELETE CASCADE ON UPDATE CASCADE, "
        "CONSTRAINT fk_null FOREIGN KEY (q) REFERENCES parent (id) ON DELETE SET NULL ON UPDATE NO ACTION"
        ") ENGINE=InnoDB"_s);
    Run(u"CREATE TRIGGER tr BEFORE INSERT ON child FOR EACH ROW SET NEW.q = 1"_s);
    // This trigger belongs to the parent and must stay out of the child's list, which is why the
    // trigger group is later expected to hold "tr" alone.
    Run(u"CREATE TRIGGER other AFTER DELETE ON parent FOR EACH ROW SET @x = 1"_s);
    Run(u"CREATE VIEW v AS SELECT name, s FROM child"_s);

    list->Fill(kind::Table, db.Name(), u"child"_s);
    EXPECT_EQ(resets, 1);
    // Keys, then columns, then foreign keys, then the table's own triggers; the server adds keys
    // of its own for the foreign keys, so only the groups and their members are fixed here.
    const QList<int> groups{kind::Index, kind::Field, kind::ForeignKey, kind::Trigger};
    QStringList byGroup[4];
    int group = 0;
    for (int row = 0; row < list->rowCount(); ++row) {
        // The group index only moves forward. With the kinds Index, Field, Index the third row
        // finds no later Index group, runs the index up to 4 and fails below, so a row out of
        // order can't slip back into an earlier group.
        while (group < 4 && list->ItemKind(row) != groups[group])
            ++group;
        // This also guards the next line: byGroup has four entries, and a group of 4 would write
        // past its end.
        ASSERT_LT(group, 4) << "row " << row << " of kind " << list->ItemKind(row) << " out of order";
        byGroup[group] << list->Caption(row);
    }
    EXPECT_EQ(byGroup[0].mid(0, 1), QStringList{u"Primary Index"_s});
    for (const char16_t *key : {u"k_name", u"u_p", u"ft"})
        EXPECT_TRUE(byGroup[0].contains(QString::fromUtf16(key))) << QString::fromUtf16(key).toStdString();
    EXPECT_EQ(byGroup[1], (QStringList{u"id"_s, u"name"_s, u"t"_s, u"s"_s, u"p"_s, u"q"_s, u"m"_s}));
    EXPECT_EQ(byGroup[2].size(), 3);
    EXPECT_EQ(byGroup[3], QStringList{u"tr"_s});

    // The expected texts also fix which rules are shown. fk_del is declared ON UPDATE RESTRICT and
    // its text leaves that part out, while the NO ACTION of fk_null is spelled out.
    const struct {
        const char16_t *caption;
        int kind;
        QStringList cells; // after the caption; "*" not compared
    } cases[] = {
        {u"k_name", kind::Index, {u"name(5),p"_s, u""_s, u""_s, u""_s, u""_s}},
        {u"u_p", kind::Index, {u"p"_s, u""_s, u""_s, u"unique"_s, u""_s}},
        {u"ft", kind::Index, {u"s"_s, u""_s, u""_s, u"fulltext"_s, u""_s}},
        {u"id", kind::Field, {u"int(11)"_s, u"No"_s, u""_s, u"auto_increment"_s, u""_s}},
        {u"name", kind::Field, {u"varchar(20)"_s, u"Yes"_s, u"<NULL>"_s, u"latin1"_s, u"who"_s}},
        {u"t", kind::Field, {u"timestamp"_s, u"No"_s, u"current_timestamp()"_s, u"*"_s, u""_s}},
        {u"s", kind::Field, {u"varchar(10)"_s, u"Yes"_s, u"it's"_s, u"*"_s, u""_s}},
        {u"m", kind::Field, {u"decimal(5,2)"_s, u"No"_s, u""_s, u""_s, u""_s}}, // no default, no NULL one
        {u"fk_del", kind::ForeignKey, {u"*"_s, u""_s, u""_s, u"cascade on delete"_s, u""_s}},
        {u"fk_both", kind::ForeignKey, {u"*"_s, u""_s, u""_s, u"cascade on delete, cascade on update"_s, u""_s}},
        {u"fk_null", kind::ForeignKey, {u"*"_s, u""_s, u""_s, u"set null on delete, no action on update"_s, u""_s}},
        {u"tr", kind::Trigger, {u"before insert child"_s, u""_s, u""_s, u""_s, u""_s}},
    };
    for (const auto &c : cases) {
        const QString caption = QString::fromUtf16(c.caption);
        SCOPED_TRACE(caption.toStdString());
        // The kind is needed as well as the caption, since the server can name the key it adds for
        // a foreign key after the constraint, and then two rows share one caption.
        const int row = RowOf(caption, c.kind);
        ASSERT_GE(row, 0);
        // Column 0 is the caption, so five cells are left of the six columns. The failure message
        // adds 1 to give the real column number.
        const QStringList cells = Row(row).mid(1);
        ASSERT_EQ(cells.size(), c.cells.size());
        for (qsizetype i = 0; i < cells.size(); ++i)
            if (c.cells[i] != u"*"_s) {
                EXPECT_EQ(cells[i], c.cells[i]) << "column " << i + 1;
            }
    }
    EXPECT_TRUE(Row(RowOf(u"fk_del"_s, kind::ForeignKey))[1].contains(u"parent"_s));

    // A view's columns: the defaults as a table's columns show them.
    list->Fill(kind::View, db.Name(), u"v"_s);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(Captions(), (QStringList{u"name"_s, u"s"_s}));
    EXPECT_EQ(list->ItemKind(0), kind::ViewField);
    // The row ends at the Extras column: a view's list has no Comment column, so the "who" of the
    // underlying table column doesn't appear.
    EXPECT_EQ(Row(0), (QStringList{u"name"_s, u"varchar(20)"_s, u"Yes"_s, u"<NULL>"_s, u"latin1"_s}));
    EXPECT_EQ(Row(1)[3], u"it's"_s);
}

TEST_F(ObjectListModelTest, SortsByCellTextOrdinallyAndResetsOnRefill)
{
    // Record counts compare as text: "10" before "9"; captions code unit by code unit.
    Run(u"CREATE TABLE b (a INT) ENGINE=MyISAM"_s);
    Run(u"CREATE TABLE `B` (a INT) ENGINE=MyISAM"_s);
    Run(u"CREATE TABLE a (a INT) ENGINE=MyISAM"_s);
    Run(u"CREATE TABLE `_x` (a INT) ENGINE=MyISAM"_s);
    Run(u"INSERT INTO b VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9)"_s);
    Run(u"INSERT INTO `B` VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9),(10)"_s);
    Run(u"INSERT INTO a VALUES (1),(2)"_s);
    const bool lowersNames = connection->LowerCaseTableNames;

    list->Fill(kind::Database, db.Name());
    ASSERT_EQ(list->SortColumn(), -1);
    // A persistent index shows whether sorting carries the views' indexes along. It must still
    // point to "b" after each sort, at whatever row that caption now has.
    const QPersistentModelIndex followed = list->index(RowOf(u"b"_s), 0);

    list->Sort(0);
    // The expected order follows the code units: B is 0x42, _ is 0x5F, a is 0x61 and b is 0x62. It
    // holds only where the server keeps the case of table names.
    if (!lowersNames) {
        EXPECT_EQ(Captions(), (QStringList{u"B"_s, u"_x"_s, u"a"_s, u"b"_s}));
    }
    EXPECT_EQ(followed.data().toString(), u"b"_s);
    EXPECT_EQ(followed.row(), RowOf(u"b"_s));

    list->Sort(2);
    EXPECT_EQ(list->SortColumn(), 2);
    QStringList records;
    for (int row = 0; row < list->rowCount(); ++row)
        records << list->CellText(row, 2);
    // The counts are 0 for _x, 10 for B, 2 for a and 9 for b. As text "10" comes before "2", since
    // only the first characters decide.
    EXPECT_EQ(records, (QStringList{u"0"_s, u"10"_s, u"2"_s, u"9"_s}));
    EXPECT_EQ(followed.data().toString(), u"b"_s);

    list->Sort(2, Qt::DescendingOrder);
    EXPECT_EQ(list->CellText(0, 2), u"9"_s);
    // Three sorts have run and the count is still 1: sorting must not reset the model, or the
    // views would lose their selection and current item.
    EXPECT_EQ(resets, 1);

    list->Fill(kind::Database, db.Name());
    // A refill drops the sort: -1 means that no column is sorted.
    EXPECT_EQ(list->SortColumn(), -1);
    EXPECT_EQ(resets, 2);
}

TEST_F(ObjectListModelTest, ServerRowsAndTheToolsEntries)
{
    Run(u"CREATE TABLE t1 (a INT)"_s);
    Run(u"CREATE TABLE t2 (a INT)"_s);
    // Set before Fill, which decides then whether the tool rows are added. Changing it later takes
    // another Fill to show, as the second one below does.
    list->ToolsInNavigator = true;
    list->Fill(kind::Server);
    EXPECT_EQ(resets, 1);
    const int own = RowOf(db.Name());
    ASSERT_GE(own, 0);
    EXPECT_EQ(list->ItemKind(own), kind::Database);
    EXPECT_EQ(list->CellText(own, 1), u"2"_s);
    EXPECT_TRUE(list->CellText(own, 2).endsWith(u" KB"_s));

    // This server ignores host rows: no entry for them.
    const bool hosts = connection->Hosts->Available();
    // The tool entries are the last rows, so the tail is cut off by their number, 5 with hosts and
    // 4 without. The databases before them vary with the server.
    QStringList tools = Captions().mid(list->rowCount() - (hosts ? 5 : 4));
    EXPECT_EQ(tools, hosts ? (QStringList{u"Hosts"_s, u"Processes"_s, u"Status"_s, u"User"_s, u"Variables"_s})
                           : (QStringList{u"Processes"_s, u"Status"_s, u"User"_s, u"Variables"_s}));
    const int variables = RowOf(u"Variables"_s);
    EXPECT_EQ(list->ItemKind(variables), kind::Variables);
    EXPECT_GT(list->CellText(variables, 1).toInt(), 100);
    // A tool row stands for a whole server list and has no object behind it, so callers of Object
    // must expect null.
    EXPECT_EQ(list->Object(variables), nullptr);

    list->ToolsInNavigator = false;
    list->Fill(kind::Server);
    EXPECT_EQ(RowOf(u"Variables"_s), -1);

    // A server list's entries.
    list->Fill(kind::Variables);
    const int version = RowOf(u"version"_s);
    ASSERT_GE(version, 0);
    EXPECT_EQ(list->ItemKind(version), kind::VariableItem);
    // The value is compared with what a second connection reads, so the test doesn't depend on a
    // particular server version.
    EXPECT_EQ(list->CellText(version, 1), side.Value(u"SELECT @@version"_s));
    list->Fill(kind::Processes);
    ASSERT_GT(list->rowCount(), 0);
    EXPECT_EQ(list->ItemKind(0), kind::ProcessItem);
    list->Fill(kind::Stati);
    ASSERT_GE(RowOf(u"Uptime"_s), 0);
    EXPECT_EQ(list->ItemKind(RowOf(u"Uptime"_s)), kind::StatusItem);
    list->Fill(kind::Users);
    const int user = RowOf(TestServer().User);
    ASSERT_GE(user, 0);
    EXPECT_EQ(list->ItemKind(user), kind::UserItem);
    list->Fill(kind::Hosts);
    if (!hosts) {
        EXPECT_EQ(list->rowCount(), 0);
    }
    // Two server fills, then variables, processes, status, users and hosts make 7. The hosts fill
    // counts even where it leaves the list empty.
    EXPECT_EQ(resets, 7); // one for each fill
}

} // namespace
