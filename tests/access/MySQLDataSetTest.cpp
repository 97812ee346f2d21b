/*
 * Runs the dataset classes against a live server and checks both ends of each change: what the
 * dataset holds afterwards and what the table really contains. A test creates its tables with
 * Exec, opens a dataset through Open or builds a TMySQLTable by hand, moves and edits, then reads
 * the table back with Rows or side.Value. Open datasets work on cached rows, so a statement sent
 * through Exec stands for a change the dataset doesn't know of. The sequence tables used as row
 * sources, such as seq_1_to_250, come from MariaDB's Sequence engine, so the server must provide
 * it.
 */
#include "access/MySQLDataSet.h"
#include "access/MySQLFields.h"
#include "tests/access/DataSetFixture.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

// Adds nothing to the fixture and only gives the tests their suite name. GoogleTest builds a new
// instance for each test, so changes to fixture members, such as another default database, don't
// reach the next one.
class DataSetTest : public DataSetFixture {};

} // namespace

TEST_F(DataSetTest, RowsAreReadWhenReachedAndBothWays)
{
    auto dataSet = Open(QStringLiteral("SELECT seq FROM seq_1_to_100000"));
    // The count is complete at once although at most one row has been taken from the result:
    // 100000 rows less 99999 pending. Last then has to fetch the rest, which brings Pending to 0.
    EXPECT_EQ(dataSet->RecordCount(), 100000);
    EXPECT_GE(dataSet->Pending(), 99999);
    dataSet->Last();
    EXPECT_EQ(dataSet->Pending(), 0);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("seq")).AsString(), QStringLiteral("100000"));
    dataSet->Prior();
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("seq")).AsString(), QStringLiteral("99999"));
    dataSet->First();
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("seq")).AsString(), QStringLiteral("1"));
    // RecNo counts from zero: nine steps from the first record, RecNo 0, end at RecNo 9, the tenth
    // row.
    EXPECT_EQ(dataSet->MoveBy(9), 9);
    EXPECT_EQ(dataSet->RecNo(), 9);
}

TEST_F(DataSetTest, EditsChangeExactlyTheRowMeant)
{
    Exec(QStringLiteral(
        "CREATE TABLE nokey (a INT, name VARCHAR(10));"
        "INSERT INTO nokey VALUES (1, 'a'), (1, 'a'), (2, 'b');"
        "CREATE TABLE cpk (a INT, b INT, name VARCHAR(10), PRIMARY KEY (a, b));"
        "INSERT INTO cpk VALUES (1, 1, 'x'), (1, 2, 'y');"
        "CREATE TABLE nu (u INT UNIQUE, name VARCHAR(10));"
        "INSERT INTO nu VALUES (NULL, 'p'), (NULL, 'q');"
        "CREATE TABLE sw (id INT PRIMARY KEY, a VARCHAR(10), name VARCHAR(10));"
        "INSERT INTO sw VALUES (1, 'A', 'N')"));
    // The expected lines are in sorted order, not in the order of insertion. In "nu" the row
    // entered first, p, becomes z and still stands after q. A column is separated by a bar and
    // NULL is spelled out.
    const struct {
        const char *table, *select, *field, *value;
        QStringList expected;
    } cases[] = {
        // Two identical rows without any key: one of them changes.
        {"nokey", "SELECT a, name FROM nokey ORDER BY a", "name", "z", {"1|a", "1|z", "2|b"}},
        // Only part of the composite primary key in the result.
        {"cpk", "SELECT a, name FROM cpk ORDER BY name", "name", "z", {"1|1|z", "1|2|y"}},
        // A nullable unique column holding two NULLs.
        {"nu", "SELECT u, name FROM nu ORDER BY name", "name", "z", {"NULL|q", "NULL|z"}},
        // Swapped aliases: "name" is the column a.
        {"sw", "SELECT id, a AS name, name AS a FROM sw", "name", "Z", {"1|Z|N"}},
    };
    // Each case edits the first record of its result. For "cpk" that is (1, 1, 'x'): a = 1 alone
    // would also hit (1, 2, 'y'), so the old name has to be part of the condition. Comparing the
    // whole table shows a row changed by mistake as well as one that was missed.
    for (const auto &c : cases) {
        auto dataSet = Open(QString::fromUtf8(c.select));
        dataSet->Edit();
        dataSet->FieldByName(QString::fromUtf8(c.field)).SetAsString(QString::fromUtf8(c.value));
        dataSet->Post();
        EXPECT_EQ(Rows(QString::fromUtf8(c.table)), c.expected) << c.table;
        // The cached record must show the new value too, without the dataset being opened again.
        EXPECT_EQ(dataSet->FieldByName(QString::fromUtf8(c.field)).AsString(), QString::fromUtf8(c.value)) << c.table;
    }
}

TEST_F(DataSetTest, KeysDecideTheCondition)
{
    Exec(QStringLiteral("CREATE TABLE k (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10), f FLOAT);"
                        "INSERT INTO k (name, f) VALUES ('a', 0.1), ('b', 0.2)"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM k ORDER BY id"));
    // The test doesn't set UpdateMode; opening chooses it from the columns of the result. With id
    // selected the key is complete and identifies the row alone.
    EXPECT_EQ(dataSet->UpdateMode, upWhereKeyOnly);
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
    // SQLUpdate builds the statement from the pending edit without sending it. Cancel then drops
    // the edit, so the second half still finds 'a' in the table.
    EXPECT_EQ(dataSet->SQLUpdate(), QStringLiteral("UPDATE `%1`.`k` SET `name`='z' WHERE `id`=1;").arg(db.Name()));
    dataSet->Cancel();

    // Without a complete key: every column but the float ones, and one row at most.
    auto noKey = Open(QStringLiteral("SELECT name, f FROM k ORDER BY id"));
    EXPECT_EQ(noKey->UpdateMode, upWhereAll);
    noKey->Edit();
    noKey->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
    // A FLOAT stored as 0.1 doesn't compare equal to the decimal literal 0.1 in MySQL, so a
    // condition on f would find no row. Leaving it out makes the condition weaker, and LIMIT 1
    // keeps rows that are alike in the other columns from changing together.
    EXPECT_EQ(noKey->SQLUpdate(), QStringLiteral("UPDATE `%1`.`k` SET `name`='z' WHERE `name`='a' LIMIT 1;").arg(db.Name()));
    noKey->Post();
    EXPECT_EQ(Rows(QStringLiteral("k")), QStringList({"1|z|0.1", "2|b|0.2"}));
}

TEST_F(DataSetTest, ChangesByOthersAreNoticed)
{
    Exec(QStringLiteral("CREATE TABLE o (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO o VALUES (1, 'a'), (2, 'b')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM o ORDER BY id"));
    // Another user already wrote the same value: the row is found, so the post succeeds.
    Exec(QStringLiteral("UPDATE o SET name = 'z' WHERE id = 1"));
    // The dataset still holds 'a' here, so this counts as a real edit. The UPDATE then matches one
    // row and changes none, which means success must be judged by rows matched. Judged by rows
    // changed, it would look like a deleted record.
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
    EXPECT_NO_THROW(dataSet->Post());

    // Another user deleted the row: the post fails and the edit stays.
    dataSet->Next();
    Exec(QStringLiteral("DELETE FROM o WHERE id = 2"));
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("y"));
    EXPECT_THROW(dataSet->Post(), EDatabaseError);
    EXPECT_EQ(dataSet->State(), dsEdit);
    // Cancel restores the value from the cache, not from the server, where row 2 no longer exists.
    // That is why 'b' can still be read.
    dataSet->Cancel();
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("b"));
}

TEST_F(DataSetTest, InsertDeleteAndBookmarks)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10), note TEXT);"
                        "INSERT INTO t (name) VALUES ('c'), ('a'), ('b')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t"));

    // Defaults alone send nothing and add nothing.
    dataSet->Append();
    // Posting a record in which no field was set reaches no INSERT. It therefore uses up no
    // AUTO_INCREMENT number either, and the next record below gets 4 and not 5.
    dataSet->Post();
    EXPECT_EQ(dataSet->RecordCount(), 3);

    dataSet->Append();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("d"));
    dataSet->FieldByName(QStringLiteral("note")).SetAsString(QString()); // empty, not NULL
    dataSet->Post();
    EXPECT_EQ(dataSet->RecordCount(), 4);
    // The id was never set by the test: the server generated it, and the dataset has put it into
    // its cached record after the insert.
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("4"));
    EXPECT_EQ(side.Value(QStringLiteral("SELECT note IS NULL FROM `%1`.t WHERE id = 4").arg(db.Name())), QStringLiteral("0"));

    // A bookmark follows its record through a sort, and ends with its deletion.
    dataSet->First();
    const TRecordId c = dataSet->GetBookmark();
    // The false asks for descending order, so the four names become d, c, b, a. The record with
    // 'c' moves from the first place to RecNo 1, and a bookmark that stored a position would now
    // lead to 'd'.
    dataSet->Sort({{&dataSet->FieldByName(QStringLiteral("name")), false}});
    dataSet->First();
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("d"));
    ASSERT_TRUE(dataSet->GotoBookmark(c));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("c"));
    EXPECT_EQ(dataSet->RecNo(), 1);
    dataSet->Delete();
    EXPECT_FALSE(dataSet->BookmarkValid(c));
    EXPECT_EQ(dataSet->RecordCount(), 3);

    // Several at once, in one statement.
    dataSet->First();
    // After 'c' is gone the order is d, b, a. The first and last records are thus ids 4 and 2, and
    // only id 3 remains in the table.
    const TRecordId first = dataSet->GetBookmark();
    dataSet->Last();
    const TRecordId last = dataSet->GetBookmark();
    dataSet->DeleteRecords({first, last});
    EXPECT_EQ(dataSet->RecordCount(), 1);
    EXPECT_EQ(Rows(QStringLiteral("t")), QStringList({"3|b|NULL"}));
}

TEST_F(DataSetTest, AnEditOutlivesADisconnect)
{
    Exec(QStringLiteral("CREATE TABLE e (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO e VALUES (1, 'a')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM e"));
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("b"));
    // Closing the connection while an edit is pending must leave the dataset active and in dsEdit.
    // The test never reopens the connection itself, so Post has to get it connected again before
    // its UPDATE can run.
    connection->Close();
    EXPECT_TRUE(dataSet->Active());
    EXPECT_EQ(dataSet->State(), dsEdit);
    dataSet->Post();
    EXPECT_EQ(Rows(QStringLiteral("e")), QStringList({"1|b"}));
}

// Bytes handed out for keeping read the stored row uncopied and stay right whatever the
// dataset does afterwards: moving, an edit posted, reopening, closing with its connection.
TEST_F(DataSetTest, SharedBytesOutliveWhatTheDataSetDoes)
{
    Exec(QStringLiteral("CREATE TABLE sb (id INT PRIMARY KEY, b BLOB); INSERT INTO sb VALUES (1, 0x00112233), (2, 0x44), (3, NULL)"));
    auto dataSet = Open(QStringLiteral("SELECT id, b FROM sb ORDER BY id"));
    // The cast gives access to members of the MySQL field class such as BytesView. The reference
    // is used only up to Close: reopening creates new fields, so the later read looks the field up
    // again.
    auto &b = static_cast<TMySQLField &>(dataSet->FieldByName(QStringLiteral("b")));
    const std::optional<TSharedBytes> stored = b.SharedBytes();
    ASSERT_TRUE(stored);
    // Comparing addresses, not contents, is what proves that no copy was made; a copy would have
    // equal bytes at another place.
    EXPECT_EQ(stored->Bytes.constData(), b.BytesView()->data());
    dataSet->Next();
    dataSet->Edit();
    b.SetBytes(QByteArray("\x55\x66"));
    // Taken between SetBytes and Post, so these bytes come from the record being edited. They must
    // survive the post, which ends that edit.
    const std::optional<TSharedBytes> editing = b.SharedBytes();
    dataSet->Post();
    const std::optional<TSharedBytes> posted = b.SharedBytes();
    dataSet->Next();
    EXPECT_FALSE(b.SharedBytes()); // NULL
    dataSet->Close();
    dataSet->Open(); // with fields of its own
    const std::optional<TSharedBytes> reopened = dataSet->FieldByName(QStringLiteral("b")).SharedBytes();
    connection->Close();
    // The dataset goes after its connection, and the contents are compared only below. By then the
    // shared bytes themselves are all that can keep the memory alive.
    dataSet.reset();

    // An ASSERT, because the lines below dereference the optionals, which is undefined for an
    // empty one.
    ASSERT_TRUE(editing && posted && reopened);
    EXPECT_EQ(stored->Bytes, QByteArray::fromHex("00112233"));
    EXPECT_EQ(editing->Bytes, QByteArray("\x55\x66"));
    EXPECT_EQ(posted->Bytes, QByteArray("\x55\x66"));
    EXPECT_EQ(reopened->Bytes, QByteArray::fromHex("00112233"));
    // A change to the kept bytes is a copy of their own.
    QByteArray changed = stored->Bytes;
    // Writing through the non-const operator[] makes the QByteArray detach first, so the write
    // goes to new memory and not to the stored row.
    changed[0] = 'x';
    EXPECT_EQ(stored->Bytes, QByteArray::fromHex("00112233"));
    EXPECT_EQ(side.Value(QStringLiteral("SELECT HEX(b) FROM `%1`.sb WHERE id = 2").arg(db.Name())), QStringLiteral("5566"));
}

TEST_F(DataSetTest, LocalFilterAndSearch)
{
    Exec(QStringLiteral("CREATE TABLE f (id INT PRIMARY KEY, name VARCHAR(10), born DATE);"
                        "INSERT INTO f VALUES (1, 'Anna', '1990-05-01'), (2, 'anton', NULL), (3, NULL, '2001-01-01'),"
                        "(4, '', '1999-12-31'), (5, 'Bert', '1990-05-01')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM f ORDER BY id"));
    // Walks the visible records from first to last, so the result shows what the filter lets
    // through. It moves the dataset and leaves it at Eof.
    const auto ids = [&] {
        QStringList list;
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            list << dataSet->FieldByName(QStringLiteral("id")).AsString();
        return list.join(QLatin1Char(','));
    };
    // NULL satisfies no comparison: row 2 has no birth date and is missing from the date case,
    // leaving 1 and 5. Likewise row 3 with NULL and row 4 with an empty name are kept apart by IS
    // NULL and = ''. The flag matters for =, where 'anna' finds 'Anna' only when it is set.
    const struct {
        const char *filter;
        bool caseInsensitive;
        const char *expected;
    } cases[] = {
        {"name LIKE 'a*'", false, "1,2"}, // LIKE ignores case; NULL is no match
        {"name = 'anna'", true, "1"},
        {"name IS NULL", false, "3"},
        {"name = ''", false, "4"},
        {"born < '1995-01-01'", false, "1,5"},
        {"id IN (2, 4) OR name = 'Bert'", false, "2,4,5"},
        {"UPPER(name) = 'BERT'", false, "5"},
    };
    for (const auto &c : cases) {
        dataSet->FilterCaseInsensitive = c.caseInsensitive;
        dataSet->SetFilter(QString::fromUtf8(c.filter));
        dataSet->SetFiltered(true);
        EXPECT_EQ(ids(), QString::fromUtf8(c.expected)) << c.filter;
        // Switched off before the next round, so that each filter text is set while no filter is
        // active and is evaluated by the switching on alone.
        dataSet->SetFiltered(false);
    }
    EXPECT_EQ(ids(), QStringLiteral("1,2,3,4,5"));
    // Setting an incomplete expression is accepted; the error comes when the filter is switched
    // on. The searches below still reach all five rows.
    dataSet->SetFilter(QStringLiteral("name ="));
    EXPECT_THROW(dataSet->SetFiltered(true), EDatabaseError);

    // Search: partial and case-insensitive, and on from the current record.
    EXPECT_TRUE(dataSet->LocateW(QStringLiteral("name"), {QStringLiteral("an")}, true, true));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("1"));
    dataSet->SearchFromCurrent = true;
    // The search starts behind the current record, otherwise it would find Anna again. From row 1
    // it reaches 'anton'. From row 2 it finds nothing and doesn't start over at the top, though
    // row 1 would match.
    EXPECT_TRUE(dataSet->LocateW(QStringLiteral("name"), {QStringLiteral("an")}, true, true));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("2"));
    EXPECT_FALSE(dataSet->LocateW(QStringLiteral("name"), {QStringLiteral("an")}, true, true));
    dataSet->SearchFromCurrent = false;
    // Field names are separated by semicolons and paired with the values by position; all of them
    // must match. The date alone would already fit row 1, the id makes it row 5.
    EXPECT_TRUE(dataSet->LocateW(QStringLiteral("id;born"), {5, QStringLiteral("1990-05-01")}, false, false));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Bert"));
}

TEST_F(DataSetTest, DuplicatesWithoutKeyLoseOneRowAtATime)
{
    Exec(QStringLiteral("CREATE TABLE d (a INT); INSERT INTO d VALUES (1), (1), (2)"));
    auto dataSet = Open(QStringLiteral("SELECT a FROM d ORDER BY a"));
    const TRecordId first = dataSet->GetBookmark();
    // Both rows with 1 fit any condition built from their values, so the statement has to be
    // limited to one row. The table keeps 1 and 2.
    dataSet->Delete();
    EXPECT_EQ(Rows(QStringLiteral("d")), QStringList({"1", "2"}));
    EXPECT_EQ(dataSet->RecordCount(), 2);
    // A deleted record's values would find the other copy; a record named twice is one row.
    EXPECT_THROW(dataSet->DeleteRecords({first}), EDatabaseError);
    // After the delete the next record has become the current one, so this bookmark names the
    // remaining 1. Deleting it leaves only the 2.
    const TRecordId second = dataSet->GetBookmark();
    dataSet->DeleteRecords({second, second});
    EXPECT_EQ(Rows(QStringLiteral("d")), QStringList({"2"}));
    EXPECT_EQ(dataSet->RecordCount(), 1);
}

TEST_F(DataSetTest, ValuesAreCheckedWhenSet)
{
    Exec(QStringLiteral("CREATE TABLE v (id INT PRIMARY KEY, t TINYINT, d DATE, dt DATETIME(6) NOT NULL, dm DECIMAL(30,10));"
                        "INSERT INTO v VALUES (1, 1, '2005-03-07', '2020-01-02 03:04:05.123456', '1.5')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM v"));
    dataSet->Edit();
    // A well-formed number outside the range of TINYINT, -128 to 127, is an EDatabaseError,
    // whereas text that can't be converted is an EConvertError. Neither ends the edit, so the
    // following assignments still work.
    EXPECT_THROW(dataSet->FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("300")), EDatabaseError);
    EXPECT_THROW(dataSet->FieldByName(QStringLiteral("dt")).SetAsString(QString()), EConvertError); // NOT NULL
    EXPECT_THROW(dataSet->FieldByName(QStringLiteral("dm")).SetAsString(QStringLiteral("1e5")), EConvertError);
    // Twenty digits before the point and ten behind fill DECIMAL(30,10) completely. A double
    // carries about 16 digits, so the value must not pass through one on its way to the server.
    dataSet->FieldByName(QStringLiteral("dm")).SetAsString(QStringLiteral("12345678901234567890.0123456789"));
    // A date that is none goes to the hook, and the value stays.
    EXPECT_THROW(dataSet->FieldByName(QStringLiteral("d")).SetAsString(QStringLiteral("2005-13-45")), EConvertError);
    int reported = 0;
    // With a handler installed the same assignment no longer throws: the handler is called once
    // and SetAsString returns. Without one, as just above, the exception reaches the caller.
    connection->OnConvertError = [&](TField *, const QString &, std::exception_ptr) { ++reported; };
    dataSet->FieldByName(QStringLiteral("d")).SetAsString(QStringLiteral("2005-13-45"));
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("d")).AsString(), QStringLiteral("2005-03-07"));
    // An empty text means NULL for a nullable date, unlike for a text column, where it is stored
    // as an empty string.
    dataSet->FieldByName(QStringLiteral("d")).SetAsString(QString()); // nullable: NULL
    dataSet->Post();
    // The rejected values have left no trace: t is still 1, and dt keeps its six fractional
    // digits.
    EXPECT_EQ(Rows(QStringLiteral("v")),
              QStringList({"1|1|NULL|2020-01-02 03:04:05.123456|12345678901234567890.0123456789"}));
}

#include "access/MySQLTable.h"

namespace {

// Reduces the monitor's log to the block requests of a table and keeps their end from " LIMIT" on.
// For a line without a limit indexOf gives -1 and mid returns the whole line, so an unlimited
// SELECT shows up as a difference.
QStringList Selects(const QStringList &log)
{
    QStringList selects;
    for (const QString &line : log)
        if (line.startsWith(QLatin1String("SELECT * FROM")))
            selects << line.mid(line.indexOf(QLatin1String(" LIMIT")));
    return selects;
}

} // namespace

TEST_F(DataSetTest, TableBrowserLoadsBlockByBlock)
{
    Exec(QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO b SELECT seq, CONCAT('n', seq) FROM seq_1_to_250"));
    TMySQLMonitor log;
    log.Active = true;
    QStringList lines;
    log.OnMonitor = [&](TMySQLConnection *, const QString &text) { lines << text; };
    log.SetConnection(connection.get());

    TMySQLTable table;
    table.SetConnection(connection.get());
    table.SetCommandText(QStringLiteral("b"));
    table.SetLimit(100);
    table.LoadNextRecords = true;
    // Blocks are cut by offset, so they need a fixed order; without one the server could repeat
    // rows or skip some between two requests.
    table.SetIndexFieldNames(QStringLiteral("id"));
    table.Open();
    // The first block came back full, 100 rows for a limit of 100, so more may follow. The flag
    // falls only when a block brings fewer rows than requested.
    EXPECT_TRUE(table.LimitedDataReceived());
    EXPECT_EQ(table.RecordCount(), 100);
    int rows = 0;
    // Next fetches another block when it runs past the loaded rows, so the loop sees all 250. The
    // offset is the number of rows loaded, and the size grows with it here: 100 at 100, then 200
    // at 200. The last request yields only 50 and ends the loading.
    for (table.First(); !table.Eof(); table.Next())
        ++rows;
    EXPECT_EQ(rows, 250);
    EXPECT_FALSE(table.LimitedDataReceived());
    EXPECT_EQ(Selects(lines), QStringList({" LIMIT 0,100;", " LIMIT 100,100;", " LIMIT 200,200;"}));

    // A numeric column with every row loaded sorts here; a text column on the server.
    lines.clear();
    table.Sort({{&table.FieldByName(QStringLiteral("id")), false}});
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("250"));
    EXPECT_TRUE(Selects(lines).isEmpty());
    // This sort has to send one new SELECT with an ORDER BY. It also leaves the table on the first
    // record of the new order, since no First follows before the value is read.
    table.Sort({{&table.FieldByName(QStringLiteral("name")), true}});
    EXPECT_EQ(lines.filter(QStringLiteral("ORDER BY `name`")).size(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("n1"));

    // SQLSelect(true) gives the same SELECT with a condition that is never true, so it returns
    // columns but no rows. The ORDER BY left from the sort is cut off before the comparison.
    EXPECT_EQ(table.SQLSelect(true).left(table.SQLSelect(true).indexOf(QLatin1String(" ORDER"))),
              QStringLiteral("SELECT * FROM `%1`.`b` WHERE 0=1").arg(db.Name()));
    // The text becomes part of the WHERE clause. A semicolon or a comment outside quotes would end
    // or cut the statement and is refused, while inside a quoted string, single or double, both
    // are plain data.
    EXPECT_THROW(table.SetFilterSQL(QStringLiteral("1=1; DROP TABLE b")), EDatabaseError);
    EXPECT_THROW(table.SetFilterSQL(QStringLiteral("1=1 -- ")), EDatabaseError);
    EXPECT_NO_THROW(table.SetFilterSQL(QStringLiteral("name = 'a;b' OR name = \"--\"")));
}

TEST_F(DataSetTest, TableInAnotherDatabaseIsNamedWithIt)
{
    Exec(QStringLiteral("CREATE TABLE x (id INT PRIMARY KEY); INSERT INTO x VALUES (1), (2)"));
    // Makes another database the default, so that a bare `x` would be looked up in the wrong
    // place. The SELECT as well as the DELETE must therefore name the table's own database.
    connection->SetDatabaseName(QStringLiteral("mysql"));
    TMySQLTable table;
    table.SetConnection(connection.get());
    table.DatabaseName = db.Name();
    table.SetCommandText(QStringLiteral("x"));
    table.SetIndexName(QStringLiteral("PRIMARY"));
    table.Open();
    // Once open, CommandText returns the generated statement, not the table name set before. The
    // index name has been resolved to its column, id.
    EXPECT_TRUE(table.CommandText().contains(QLatin1String("ORDER BY `id`")));
    table.Delete();
    EXPECT_EQ(Rows(QStringLiteral("x")), QStringList({"2"}));
}

TEST_F(DataSetTest, ResultsNobodyAskedForBecomeDataSets)
{
    TMySQLQueries queries;
    TMySQLCreatedDataSets created;
    // The list is passed in empty, so neither result has a receiver. A dataset is created for
    // each, entered in queries in statement order and handed over in created.
    connection->ExecuteSQLs(QStringLiteral("SELECT 1 AS a; SELECT 'x' AS b, 'y' AS c;"), queries, &created);
    ASSERT_EQ(queries.size(), 2u);
    ASSERT_EQ(created.size(), 2u);
    // Despite its name this holds plain pointers; the datasets belong to created, which must live
    // as long as they are used.
    std::vector<TMySQLDataSet *> owned;
    for (std::size_t i = 0; i < created.size(); ++i) {
        EXPECT_EQ(queries[i], created[i].get());
        owned.push_back(dynamic_cast<TMySQLDataSet *>(created[i].get()));
    }
    ASSERT_TRUE(owned[0] && owned[1]);
    owned[1]->Open();
    EXPECT_EQ(owned[1]->FieldCount(), 2);
    EXPECT_EQ(owned[1]->FieldByName(QStringLiteral("c")).AsString(), QStringLiteral("y"));
    // The callback measures one unit per character, and both the title and the only value are one
    // character long. The 10 is thus not the bare width of the longest text.
    EXPECT_EQ(owned[1]->GetMaxTextWidth(owned[1]->FieldByName(QStringLiteral("c")), [](const QString &t) { return int(t.size()); }), 10);
}

TEST_F(DataSetTest, AFailedBlockLeavesTheLoadedRows)
{
    Exec(QStringLiteral("CREATE TABLE g (id INT PRIMARY KEY); INSERT INTO g SELECT seq FROM seq_1_to_5"));
    TMySQLTable table;
    table.SetConnection(connection.get());
    table.SetCommandText(QStringLiteral("g"));
    table.SetLimit(2);
    table.LoadNextRecords = true;
    // A quoted column name with a direction is accepted, and SortRanks reports it as descending.
    // With blocks of two the rows arrive as 5, 4, then 3, 2.
    table.SetIndexFieldNames(QStringLiteral("`id` DESC"));
    table.Open();
    ASSERT_EQ(table.SortRanks().size(), 1u);
    EXPECT_FALSE(table.SortRanks().front().Ascending);
    table.Next();
    Exec(QStringLiteral("RENAME TABLE g TO g2"));
    // The second record is the last one loaded, so this Next needs a block from a table that is
    // gone under its name. The failure must change neither the two loaded rows nor the current
    // record, 4.
    EXPECT_THROW(table.Next(), EMySQLError);
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("4"));
    Exec(QStringLiteral("RENAME TABLE g2 TO g"));
    // The same step is repeated after the table is back. The failed attempt must not have marked
    // the data as complete: the block is requested again and brings 3 and 2, four rows in all.
    table.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("3"));
    EXPECT_EQ(table.RecordCount(), 4);
}

#include "access/Abort.h"

namespace {

// Reports a failed statement and answers False, as a connection with its own error display does.
class ReportingConnection : public TMySQLConnection {
public:
    QStringList Errors;
    bool ExecuteSQL(const QString &sql, TMySQLResultReceiver *query = nullptr) override
    {
        // Only server errors are turned into False; any other exception passes through to the
        // caller.
        try {
            return TMySQLConnection::ExecuteSQL(sql, query);
        } catch (const EMySQLError &error) {
            Errors << error.Message();
            return false;
        }
    }
};

// Lists the names of the visible records in the dataset's order. It leaves the dataset at Eof, so
// callers must position it again before they edit.
QString Names(TMySQLDataSet &dataSet)
{
    QStringList names;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        names << dataSet.FieldByName(QStringLiteral("name")).AsString();
    return names.join(QLatin1Char(','));
}

} // namespace

TEST_F(DataSetTest, AFalseAnswerAbortsThePostAndKeepsTheEdit)
{
    Exec(QStringLiteral("CREATE TABLE r (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO r VALUES (1, 'a'), (2, 'b')"));
    // NewTestConnection returns a ready-made connection of the base type, so its settings are
    // copied one by one to the derived object under test.
    const auto settings = NewTestConnection();
    ReportingConnection reporting;
    reporting.SetLibraryType(settings->LibraryType());
    reporting.LibraryName = settings->LibraryName;
    reporting.Host = settings->Host;
    reporting.Port = settings->Port;
    reporting.SetUserName(settings->UserName());
    reporting.Password = settings->Password;
    reporting.SetDatabaseName(db.Name());
    reporting.Open();
    TMySQLDataSet dataSet;
    dataSet.SetConnection(&reporting);
    dataSet.SetCommandText(QStringLiteral("SELECT * FROM r ORDER BY id"));
    dataSet.Open();

    // A duplicate key: the server stores nothing, so the cache gains nothing.
    dataSet.Append();
    dataSet.FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("1"));
    dataSet.FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("x"));
    // The connection has already swallowed and recorded the EMySQLError, so Post sees nothing but
    // False. It throws EAbort to stop its caller without reporting the error a second time.
    EXPECT_THROW(dataSet.Post(), EAbort);
    EXPECT_EQ(dataSet.State(), dsInsert);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("x"));
    dataSet.Cancel();
    EXPECT_EQ(dataSet.RecordCount(), 2);

    dataSet.Last();
    dataSet.Edit();
    // Changing id 2 to 1 collides with the first row, so the UPDATE fails just like the INSERT
    // before. Each failed post adds one entry to Errors, two in all.
    dataSet.FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("1"));
    EXPECT_THROW(dataSet.Post(), EAbort);
    EXPECT_EQ(dataSet.State(), dsEdit);
    dataSet.Cancel();
    EXPECT_EQ(reporting.Errors.size(), 2);
    EXPECT_EQ(Rows(QStringLiteral("r")), QStringList({"1|a", "2|b"}));
    EXPECT_EQ(Names(dataSet), QStringLiteral("a,b"));
}

TEST_F(DataSetTest, PostsKeepTheirPlaceAndTheFilter)
{
    Exec(QStringLiteral("CREATE TABLE p (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10));"
                        "INSERT INTO p (name) VALUES ('a1'), ('b1'), ('a2'), ('a3')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM p ORDER BY id"));
    // Inserted at the current record, which moves down.
    dataSet->First();
    dataSet->Next();
    dataSet->Insert();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("x"));
    dataSet->Post();
    // The new record got id 5 but stays where it was inserted, before b1. Sorted by id it would
    // come last; a post doesn't put the cache in the order of the query again.
    EXPECT_EQ(dataSet->RecNo(), 1);
    EXPECT_EQ(Names(*dataSet), QStringLiteral("a1,x,b1,a2,a3"));

    dataSet->SetFilter(QStringLiteral("name LIKE 'a*'"));
    dataSet->SetFiltered(true);
    EXPECT_EQ(Names(*dataSet), QStringLiteral("a1,a2,a3"));
    // Into the full array directly after the visible record before it.
    dataSet->First();
    dataSet->Next();
    // Inserted before a2 with a1 as the visible neighbour above. In the full array x and b1 lie
    // between those two, and a9 goes right behind a1, ahead of both.
    dataSet->Insert();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("a9"));
    dataSet->Post();
    EXPECT_EQ(Names(*dataSet), QStringLiteral("a1,a9,a2,a3"));
    // Records the filter no longer lets through leave the visible ones, not the full array.
    dataSet->Last();
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("b3"));
    dataSet->Post();
    // The last record, now b3, has left the view, so a2 is current and a9 is the visible record
    // before it. That puts z directly behind a9 in the full array, hidden at once by the filter.
    dataSet->Insert();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
    dataSet->Post();
    EXPECT_EQ(dataSet->RecordCount(), 3);
    EXPECT_EQ(Names(*dataSet), QStringLiteral("a1,a9,a2"));
    dataSet->SetFiltered(false);
    EXPECT_EQ(Names(*dataSet), QStringLiteral("a1,a9,z,x,b1,a2,b3"));
    EXPECT_EQ(Rows(QStringLiteral("p")), QStringList({"1|a1", "2|b1", "3|a2", "4|b3", "5|x", "6|a9", "7|z"}));
}

TEST_F(DataSetTest, AServerSortPostsTheEditFirst)
{
    Exec(QStringLiteral("CREATE TABLE ss (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO ss VALUES (1, 'b'), (2, 'c')"));
    TMySQLTable table;
    table.SetConnection(connection.get());
    table.SetCommandText(QStringLiteral("ss"));
    table.Open();
    table.Edit();
    table.FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("d"));
    // The server can only sort what it has stored, so the pending edit must be posted before the
    // new SELECT. In the other order the old name 'b' would still be sorted first; "c,d" shows
    // that 'd' was already in the table.
    table.Sort({{&table.FieldByName(QStringLiteral("name")), true}}); // a text column: on the server
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Rows(QStringLiteral("ss")), QStringList({"1|d", "2|c"}));
    EXPECT_EQ(Names(table), QStringLiteral("c,d"));
}

TEST_F(DataSetTest, RowsFoundAreReadInTheServersLanguage)
{
    Exec(QStringLiteral("CREATE TABLE l (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO l VALUES (1, 'a')"));
    // A session setting, so it must run on the connection that the dataset posts through, and it
    // would be lost with a reconnect.
    connection->ExecuteSQL(QStringLiteral("SET lc_messages = 'de_DE'"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM l"));
    Exec(QStringLiteral("UPDATE l SET name = 'z'"));
    // Exec has already written the same value, so this UPDATE matches one row and changes none.
    // The number of rows matched stands in a message whose words follow the session's language, so
    // it must be found without relying on the English text.
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
    EXPECT_NO_THROW(dataSet->Post()); // "Datensätze gefunden: 1  Geändert: 0"
}
