// Transfer and synchronisation between databases of the test server, on one connection object
// and across two; every outcome checked through the fixture's side connection.

#include "tools/Synchro.h"
#include "tools/SynchroMerge.h"

#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "model/Databases.h"
#include "tests/tools/ImportFixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::ImportFixture;
using test::TestDatabase;

// Fixture for the tests that run the tool against a live server. The tool works through connection
// and second, while setup and checks go through side, so what a check reads does not come from the
// models the tool has cached. After a change made through side, Refresh() has to run before the
// tool does.
class SynchroTest : public ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        // session_ and db belong to the base fixture, so its SetUp runs before they are used here.
        // second is a connection of its own to the same database, with its own locks, session
        // variables and statement counters.
        second = std::make_unique<TCConnection>(session_, [](TSSession &, bool) { return true; });
        bool cancelled = false;
        ASSERT_TRUE(second->Connect(db.Name(), cancelled));
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: second was built on session_ and goes before the
        // base fixture is torn down.
        second.reset();
        ImportFixture::TearDown();
    }

    // The models read the server again: the side connection changed it.
    void Refresh()
    {
        connection->Invalidate();
        second->Invalidate();
    }
    // The USE lets sql name its tables without a database, and it stays in force on side
    // afterwards. The text may hold several statements separated by semicolons, as many tests pass
    // them.
    void In(const QString &database, const QString &sql)
    {
        side.Query(QStringLiteral("USE `%1`").arg(database));
        side.Query(sql);
    }
    QString Checksum(const QString &database, const QString &table)
    {
        // CHECKSUM TABLE answers one row of table name and checksum, hence row 0, column 1. Both
        // names are qualified, so the result does not depend on the last USE made by In().
        return side.Query(QStringLiteral("CHECKSUM TABLE `%1`.`%2`").arg(database, table)).at(0).at(1);
    }
    // Rows ordered by every column: "/" between rows, "|" between values, "~" for NULL.
    QString Rows(const QString &database, const QString &table)
    {
        // The column count supplies the positions for the ORDER BY below. It includes INVISIBLE
        // columns, which SELECT * leaves out, so a table with such columns would be ordered by a
        // position beyond its select list. Use this helper only for tables whose columns are all
        // visible.
        const int columns = side.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                                                      "TABLE_SCHEMA='%1' AND TABLE_NAME='%2'")
                                           .arg(database, table))
                                .toInt();
        // A table always has a column, so zero means there is no table. The fixed text keeps that
        // apart from an existing table without rows, which gives an empty string.
        if (!columns)
            return QStringLiteral("(no table)");
        // Three columns give "ORDER BY 1,2,3". Sorting by every column makes the text independent
        // of the storage order and of the key, so it also works for tables that have no key.
        QStringList order;
        for (int i = 1; i <= columns; ++i)
            order << QString::number(i);
        QStringList rows;
        for (const QStringList &row :
             side.Query(QStringLiteral("SELECT * FROM `%1`.`%2` ORDER BY %3").arg(database, table, order.join(u',')))) {
            // Only a null string becomes "~"; an empty value stays empty. The row (9,'old',NULL)
            // reads "9|old|~", while (9,'old','') would read "9|old|".
            QStringList values;
            for (const QString &value : row)
                values << (value.isNull() ? QStringLiteral("~") : value);
            rows << values.join(u'|');
        }
        return rows.join(u'/');
    }
    bool TableExists(const QString &database, const QString &table)
    {
        // A table name occurs once in a schema, so the count is 0 or 1 and comparing it with the
        // text "1" is enough.
        return side.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1' AND "
                                         "TABLE_NAME='%2'")
                              .arg(database, table)) == QStringLiteral("1");
    }
    // A statement counter of the connection's own session ("Com_load", "Com_update", ...).
    static qint64 Count(TCConnection &on, const QString &name)
    {
        // The counter adds up over the whole life of the session, so callers read it before and
        // after a run and compare the difference. The name is a LIKE pattern without "%", so
        // "Com_insert" does not take in "Com_insert_select". A failed or empty query gives -1.
        TMySQLQuery query;
        if (!on.RunSQL(&query, QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(name)) || query.Eof())
            return -1;
        return query.Fields()[1]->AsString().toLongLong();
    }

    // Records every report and answers it.
    void Answer(TTSynchro &tool, TDataAction answer = daFail)
    {
        // The handler writes to this fixture's members, so reports and messages add up over all
        // tools of a test until the test clears them. The answer goes back through success; by
        // default it is daFail. Each message starts with the table name, as in "t: ...".
        tool.OnError = [this, answer](TTools &, const TToolsError &error, const TToolsItem &item,
                                      TDataAction &success) {
            reports.push_back(error.ErrorType);
            messages << item.TableName + QStringLiteral(": ") + error.ErrorMessage;
            success = answer;
        };
    }

    // The other end of the runs between two connections; tests on one connection pass *connection
    // for both ends instead.
    std::unique_ptr<TCConnection> second;
    // Error types in the order they were reported; tests compare the whole list, so both number
    // and order count.
    std::vector<TToolsErrorType> reports;
    QStringList messages;
};

// Values that break naive writers: quotes, backslashes, line breaks, non-ASCII text, bytes
// that are no UTF-8 (a zero among them), bits, NULLs, a number column holding its extremes; in
// table c also a computed column, which the server's copy would try to write.
const QString TransferTable = QStringLiteral(
    "CREATE TABLE %1 (id INT AUTO_INCREMENT PRIMARY KEY, s VARCHAR(40), d DECIMAL(12,3), at DATETIME(3), "
    "b BLOB, f BIT(5), n BIGINT UNSIGNED, e ENUM('x','y''z')%2) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
// Row 2 is NULL in every column but the key and row 3 holds zeros and empty texts, so a writer
// that mixes up NULL, '' and 0 is caught. Two levels of escaping apply: four backslashes here are
// two in the SQL and one in the stored text. The columns are listed without g, so the same INSERT
// fits both tables.
const QString TransferRows = QStringLiteral(
    "INSERT INTO %1 (id,s,d,at,b,f,n,e) VALUES (1,'O''Neil \\\\ \\n Gr\u00fc\u00dfe',-12.5,'2024-02-29 23:59:59.125',"
    "0x00FF27225C0A,b'10101',18446744073709551615,'y''z'),(2,NULL,NULL,NULL,NULL,NULL,NULL,NULL),"
    "(3,'',0,'1000-01-01 00:00:00','',b'0',0,'x')");

// Both source tables are made once and copied by four routes. Content is checked the same way each
// time, and the statement counters then tell which route was really taken, because a wrong route
// could still give the right rows.
TEST_F(SynchroTest, TransferGivesTheSameTable)
{
    // Fills the %2 of TransferTable for table c; table t gets an empty text there. For the largest
    // n, 18446744073709551615, g is 6148914691236517205; for NULL it is NULL.
    const QString computed = QStringLiteral(", g BIGINT UNSIGNED AS (n DIV 3) PERSISTENT");
    for (const QString &table : {QStringLiteral("t"), QStringLiteral("c")}) {
        In(db.Name(), TransferTable.arg(table, table == QStringLiteral("c") ? computed : QString()));
        In(db.Name(), TransferRows.arg(table));
    }
    // SameConnection and LoadDataFile choose the route. ServerCopy is an expectation only: it says
    // that no plain INSERT may be counted.
    struct TCase {
        const char *Name;
        const char *Table;
        bool SameConnection;
        bool LoadDataFile;
        bool ServerCopy;
    } cases[] = {
        {"one connection: copied by the server", "t", true, false, true},
        {"one connection, a computed column: row by row", "c", true, false, false},
        {"two connections: statements", "c", false, false, false},
        {"two connections: LOAD DATA", "c", false, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Table);
        TestDatabase target;
        side.Query(QStringLiteral("DROP DATABASE `%1`").arg(target.Name())); // made by the tool
        Refresh();
        TCConnection &to = c.SameConnection ? *connection : *second;
        // Read on the destination's connection, since that is the session that writes. On one
        // connection this is the same session that reads the source.
        const qint64 loads = Count(to, QStringLiteral("Com_load")), inserts = Count(to, QStringLiteral("Com_insert"));
        TTSynchro tool;
        tool.Structure = tool.Data = tool.OneWay = tool.Transfer = true;
        tool.LoadDataFile = c.LoadDataFile;
        Answer(tool);
        tool.Add(*connection, db.Name(), name, to, target.Name(), name);
        tool.Execute();
        EXPECT_EQ(tool.ErrorCount, 0) << messages.join(u'\n').toStdString();
        ASSERT_TRUE(TableExists(target.Name(), name));
        // The checksum compares the stored values, and Rows shows the difference in readable form
        // when a case fails.
        EXPECT_EQ(Checksum(target.Name(), name), Checksum(db.Name(), name));
        EXPECT_EQ(Rows(target.Name(), name), Rows(db.Name(), name));
        // One LOAD statement has to carry the whole table; the other routes must not use any.
        EXPECT_EQ(Count(to, QStringLiteral("Com_load")) - loads, c.LoadDataFile ? 1 : 0);
        // Both sides are booleans. Row by row and plain statements must raise Com_insert. The
        // server's copy and LOAD DATA must leave it where it was, so a silent fall back to INSERT
        // fails here.
        EXPECT_EQ(Count(to, QStringLiteral("Com_insert")) > inserts, !c.ServerCopy && !c.LoadDataFile)
            << "rows pass the client unless the server copies them";
        EXPECT_TRUE(tool.Items[0].Destination.Done);
        // The three rows are counted on every route, including the one where the server copies
        // them and none passes the client.
        EXPECT_EQ(tool.Items[0].Destination.RecordsDone, 3);
        // The data file of the LOAD DATA case has to be gone once the run ends; hidden files are
        // listed too, so a dot file would be noticed.
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no file stays";
    }
}

// An existing destination table is dropped only when the callback says so; Cancel changes
// nothing at all, and without a callback the table is kept and reported.
TEST_F(SynchroTest, AnExistingTableIsDroppedOnlyWhenTheAnswerIsYes)
{
    // The source t has two columns and the target's t, made below, has three. The number of values
    // in a row therefore shows which of the two tables is left. Table u is missing in the target.
    In(db.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(5)); INSERT INTO t VALUES (1,'a')"));
    In(db.Name(), QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY); INSERT INTO u VALUES (5)"));
    struct TCase {
        const char *Name;
        // nullopt leaves OnDropTable unset, which is a case of its own and not the same as
        // answering No: the table is kept both times, but only the missing callback gives a
        // report.
        std::optional<TDropAnswer> Answer;
        QString T; // rows of t at the destination afterwards
        bool U;    // u was copied
        size_t Reports;
    } cases[] = {
        {"yes", TDropAnswer::Yes, QStringLiteral("1|a"), true, 0},
        {"no", TDropAnswer::No, QStringLiteral("9|old"), true, 0},
        {"cancel", TDropAnswer::Cancel, QStringLiteral("9|old"), false, 0},
        {"no callback", std::nullopt, QStringLiteral("9|old"), true, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TestDatabase target;
        In(target.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(5), w INT)"));
        In(target.Name(), QStringLiteral("INSERT INTO t VALUES (9,'old',NULL)"));
        Refresh();
        TTSynchro tool;
        // UpdateData and UpdateObjects are on as well, to show that a transfer does not fall back
        // to merging into a table it may not drop: the kept t gets neither row 1 nor other
        // columns.
        tool.Structure = tool.Data = tool.OneWay = tool.Transfer = tool.UpdateData = tool.UpdateObjects = true;
        reports.clear();
        Answer(tool);
        QStringList asked;
        if (c.Answer)
            tool.OnDropTable = [&](const TToolsItem &item) {
                asked << item.DatabaseName + u'.' + item.TableName;
                return *c.Answer;
            };
        tool.Add(*connection, db.Name(), QStringLiteral("t"), *second, target.Name(), QStringLiteral("t"));
        // u has nothing to be dropped, so no question is asked for it. It is still copied when t
        // is kept, but not after Cancel, although that answer was given for t.
        tool.Add(*connection, db.Name(), QStringLiteral("u"), *second, target.Name(), QStringLiteral("u"));
        tool.Execute();
        if (c.Answer) {
            EXPECT_EQ(asked, QStringList{target.Name() + QStringLiteral(".t")}) << "asked once, for t only";
        }
        // The cases write the kept row in short as "9|old"; the real table has a third column w
        // holding NULL, which Rows prints as "~".
        const QString expected = c.T == QStringLiteral("1|a") ? c.T : QStringLiteral("9|old|~");
        EXPECT_EQ(Rows(target.Name(), QStringLiteral("t")), expected);
        EXPECT_EQ(TableExists(target.Name(), QStringLiteral("u")), c.U);
        EXPECT_EQ(reports.size(), c.Reports) << messages.join(u'\n').toStdString();
        if (c.Reports) {
            EXPECT_EQ(reports[0], teMessage);
        }
    }
}

// One table of synchronisations: the rows each side holds afterwards.
TEST_F(SynchroTest, SynchronisationWritesWhatIsMissingOrDifferent)
{
    // The first fields set up both tables and the options, and the After fields and Reports say
    // what must come out. The defaults at the end let a case name only what differs: no report,
    // two connections, no LOAD DATA, structure on.
    struct TCase {
        const char *Name;
        QString OriginTable, TargetTable; // "%1" stands for the table name
        QString OriginRows, TargetRows;   // VALUES lists
        bool OneWay, UpdateData;
        QString OriginAfter, TargetAfter;
        std::vector<TToolsErrorType> Reports = {};
        bool SameConnection = false;
        bool LoadDataFile = false;
        bool Structure = true;
    };
    // In most cases with this table, row 2 holds 'b' on one side and 'B' on the other. Usual
    // collations call these equal, so an update that arrives shows that values are compared
    // exactly and not by collation.
    const QString plain = QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, v VARCHAR(10))");
    // The rows (1,1), (1,2) and (2,1) share values in each key column, so a lookup that used only
    // one of the two columns would find the wrong row.
    const QString twoKey = QStringLiteral("CREATE TABLE %1 (a INT, b INT, v VARCHAR(5), PRIMARY KEY (a,b))");
    // No column lies outside the key, so a row is either present or missing and can never differ.
    const QString keyOnly = QStringLiteral("CREATE TABLE %1 (a INT, b VARCHAR(5), PRIMARY KEY (a,b))");
    // Rows are added or changed but never deleted: 4|d stays in the target in each one-way case.
    // Without updates 2|B stays too; with them it becomes 2|b. Two way, 4|d also goes to the
    // origin, and with updates the origin's 2|b wins, as its direction runs first. Without updates
    // both sides keep their own row 2.
    const TCase cases[] = {
        {"one way, missing rows only", plain, plain, "(1,'a'),(2,'b'),(3,'c')", "(2,'B'),(4,'d')", true, false,
         "1|a/2|b/3|c", "1|a/2|B/3|c/4|d"},
        {"one way, with updates", plain, plain, "(1,'a'),(2,'b'),(3,'c')", "(2,'B'),(4,'d')", true, true, "1|a/2|b/3|c",
         "1|a/2|b/3|c/4|d"},
        {"one way, with updates, LOAD DATA",
         plain,
         plain,
         "(1,'a'),(2,'b'),(3,NULL)",
         "(2,'B'),(3,'c'),(4,'d')",
         true,
         true,
         "1|a/2|b/3|~",
         "1|a/2|b/3|~/4|d",
         {},
         false,
         true},
        {"two way, missing rows only", plain, plain, "(1,'a'),(2,'b'),(3,'c')", "(2,'B'),(4,'d')", false, false,
         "1|a/2|b/3|c/4|d", "1|a/2|B/3|c/4|d"},
        {"two way, with updates, one connection",
         plain,
         plain,
         "(1,'a'),(2,'b'),(3,'c')",
         "(2,'B'),(4,'d')",
         false,
         true,
         "1|a/2|b/3|c/4|d",
         "1|a/2|b/3|c/4|d",
         {},
         true},
        {"a key-only table", keyOnly, keyOnly, "(1,'x'),(1,'y')", "(1,'x'),(2,'z')", false, true, "1|x/1|y/2|z",
         "1|x/1|y/2|z"},
        {"a two-column key", twoKey, twoKey, "(1,1,'x'),(1,2,'y')", "(1,1,'X'),(2,1,'z')", true, true, "1|1|x/1|2|y",
         "1|1|x/1|2|y/2|1|z"},
        {"other column names and computed columns",
         "CREATE TABLE %1 (id INT PRIMARY KEY, a INT, onlyhere VARCHAR(5), g INT AS (a * 2) VIRTUAL)",
         "CREATE TABLE %1 (ID INT PRIMARY KEY, onlythere INT DEFAULT 7, A INT, g INT AS (a + 1) PERSISTENT)",
         "(1,10,'p',DEFAULT),(2,20,'q',DEFAULT)",
         "(2,5,21,DEFAULT)",
         true,
         true,
         "1|10|p|20/2|20|q|40",
         "1|7|10|11/2|5|20|21",
         {},
         true},
        {"different keys",
         plain,
         "CREATE TABLE %1 (id INT, v VARCHAR(10), PRIMARY KEY (id, v))",
         "(1,'a')",
         "",
         true,
         true,
         "1|a",
         "",
         {teDifferentPrimaryIndex}},
        {"a missing table and no structure: reported, nothing made",
         plain,
         "",
         "(1,'a')",
         "",
         true,
         false,
         "1|a",
         "(no table)",
         {teMessage},
         false,
         false,
         false},
        {"no key on one side: each direction reports its side",
         "CREATE TABLE %1 (id INT, v VARCHAR(10))",
         plain,
         "(1,'a')",
         "(2,'b')",
         false,
         true,
         "1|a",
         "2|b",
         {teNoPrimaryIndex, teNoPrimaryIndex}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TestDatabase target;
        // The origin database serves all cases, so its table is dropped first; the target database
        // is new for each case.
        In(db.Name(), QStringLiteral("DROP TABLE IF EXISTS t"));
        In(db.Name(), c.OriginTable.arg(QStringLiteral("t")));
        // An empty definition means that the target table is not made at all. Empty row lists
        // below only skip the INSERT, because VALUES without a list is no valid statement.
        if (!c.TargetTable.isEmpty())
            In(target.Name(), c.TargetTable.arg(QStringLiteral("t")));
        if (!c.OriginRows.isEmpty())
            In(db.Name(), QStringLiteral("INSERT INTO t VALUES ") + c.OriginRows);
        if (!c.TargetRows.isEmpty())
            In(target.Name(), QStringLiteral("INSERT INTO t VALUES ") + c.TargetRows);
        Refresh();
        TCConnection &to = c.SameConnection ? *connection : *second;
        // Both counters are added, since a two-way run may write to either side. With one
        // connection the same counter is taken twice, before and after alike, so the comparison
        // still holds.
        const qint64 updates =
            Count(to, QStringLiteral("Com_update")) + Count(*connection, QStringLiteral("Com_update"));
        TTSynchro tool;
        // Locks and checks off change no outcome.
        tool.Data = tool.LockTables = tool.DisableKeys = true;
        tool.Structure = c.Structure;
        tool.OneWay = c.OneWay;
        tool.UpdateData = c.UpdateData;
        tool.LoadDataFile = c.LoadDataFile;
        reports.clear();
        messages.clear();
        Answer(tool);
        tool.Add(*connection, db.Name(), QStringLiteral("t"), to, target.Name(), QStringLiteral("t"));
        tool.Execute();
        EXPECT_EQ(reports, c.Reports) << messages.join(u'\n').toStdString();
        // Only the missing table expects this exact list. The type alone would not say which table
        // was meant, so the text must hold the qualified name.
        if (c.Reports == std::vector<TToolsErrorType>{teMessage}) {
            EXPECT_TRUE(messages.join(u'\n').contains(target.Name() + QStringLiteral(".t"))) << "the report names it";
        }
        EXPECT_EQ(Rows(db.Name(), QStringLiteral("t")), c.OriginAfter);
        // In the case of other column names, id and a match ID and A without regard to letter
        // case. The new row takes the target's default 7, the existing one keeps its 5, and g
        // follows the target's own formula: 10 + 1 = 11 and 20 + 1 = 21, not the origin's 20 and
        // 40.
        EXPECT_EQ(Rows(target.Name(), QStringLiteral("t")), c.TargetAfter);
        // The case is picked by its text, so a change to the name in the table has to be made here
        // too; otherwise the check is silently skipped.
        if (QString::fromLatin1(c.Name) == QStringLiteral("a key-only table")) {
            EXPECT_EQ(Count(to, QStringLiteral("Com_update")) + Count(*connection, QStringLiteral("Com_update")),
                      updates)
                << "nothing to assign: no UPDATE";
        }
    }
}

// Adapting an existing table: the origin's columns and keys are taken over, what only the target
// has stays, and a second run finds nothing left to change.
TEST_F(SynchroTest, AdaptingTakesTheOriginsColumnsAndKeysOnce)
{
    // The index ib has the same name on both sides but covers b here and a in the target.
    // Comparing names alone would not notice that, so it has to be replaced.
    In(db.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, a INT NOT NULL, b VARCHAR(10), KEY ib (b));"
                                 "INSERT INTO t VALUES (1,10,'x')"));
    TestDatabase target;
    In(target.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, a SMALLINT, extra INT, KEY ib (a));"
                                     "INSERT INTO t VALUES (2,5,9)"));
    // The same run twice: the first may alter the target once, so all changes must go into a
    // single ALTER TABLE, and the second must find both definitions equal and alter nothing.
    // Refresh() makes the second run read the altered definition.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "second run" : "first run");
        Refresh();
        const qint64 alters = Count(*second, QStringLiteral("Com_alter_table"));
        TTSynchro tool;
        tool.Structure = tool.UpdateObjects = tool.Data = tool.UpdateData = tool.OneWay = true;
        Answer(tool);
        tool.Add(*connection, db.Name(), QStringLiteral("t"), *second, target.Name(), QStringLiteral("t"));
        tool.Execute();
        EXPECT_TRUE(reports.empty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(Count(*second, QStringLiteral("Com_alter_table")) - alters, run ? 0 : 1);
    }
    QStringList columns;
    for (const QStringList &row : side.Query(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM "
                                                            "information_schema.COLUMNS WHERE TABLE_SCHEMA='%1' AND "
                                                            "TABLE_NAME='t' ORDER BY ORDINAL_POSITION")
                                                 .arg(target.Name())))
        columns << row.join(u' ');
    // b is placed after a, as in the origin, and extra moves behind it. a has become int and NOT
    // NULL.
    EXPECT_EQ(columns.join(u','), QStringLiteral("id int(11) NO,a int(11) NO,b varchar(10) YES,extra int(11) YES"));
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME) FROM information_schema.STATISTICS WHERE "
                                        "TABLE_SCHEMA='%1' AND TABLE_NAME='t' AND INDEX_NAME='ib'")
                             .arg(target.Name())),
              QStringLiteral("b"));
    // Row 1 arrives with NULL in extra, which the origin does not have. Row 2 exists only in the
    // target and keeps 5 and 9, with NULL in the new column b.
    EXPECT_EQ(Rows(target.Name(), QStringLiteral("t")), QStringLiteral("1|10|x|~/2|5|~|9"));
}

// The progress callback ends the run after the first batch of a direction: nothing of it stays,
// and the sessions are as they were.
TEST_F(SynchroTest, AnAbortMidDirectionLeavesNothingBehind)
{
    // InnoDB is named because the test relies on a rollback, which needs a transactional engine.
    // seq_1_to_5000 below is a virtual table of MariaDB that yields the numbers 1 to 5000.
    In(db.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(40)) ENGINE=InnoDB"));
    In(db.Name(), QStringLiteral("INSERT INTO t SELECT seq, CONCAT('row number ', seq) FROM seq_1_to_5000"));
    TestDatabase target;
    // Whatever fails below, the sessions end before their locks could block the database's drop.
    const auto closing = qScopeGuard([this] {
        second->Close();
        connection->Close();
    });
    In(target.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(40)) ENGINE=InnoDB"));
    In(target.Name(), QStringLiteral("INSERT INTO t VALUES (0, 'kept')"));
    Refresh();
    TTSynchro tool;
    tool.Data = tool.DisableKeys = tool.LockTables = true;
    // Two directions are planned, and the abort comes in the first, so the second must not run
    // either.
    tool.OneWay = false;
    Answer(tool);
    const qint64 alters = Count(*second, QStringLiteral("Com_alter_table"));
    bool written = false;
    // Lets the run go on until rows have been counted, then asks it to stop. written stays true
    // from then on, so every later call is refused too, and the check below proves that the abort
    // came after some work and not before it.
    tool.OnUpdate = [&](TTools &, const TToolsProgress &progress, bool) {
        written = written || progress.RecordsDone > 0;
        return !written;
    };
    tool.Add(*connection, db.Name(), QStringLiteral("t"), *second, target.Name(), QStringLiteral("t"));
    tool.Execute();
    // A lock left behind fails the checks below instead of stalling them.
    side.Query(QStringLiteral("SET SESSION lock_wait_timeout=5, innodb_lock_wait_timeout=5"));
    EXPECT_EQ(tool.Success, daAbort);
    EXPECT_TRUE(written);
    // An abort asked for by the callback is no error and must not reach OnError.
    EXPECT_TRUE(reports.empty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(Count(*second, QStringLiteral("Com_alter_table")) - alters, 2) << "keys off, and on again";
    for (TCConnection *on : {connection.get(), second.get()}) {
        TMySQLQuery query;
        // Unique checks, foreign key checks and autocommit, each "1" when on, joined to "111".
        // Both sessions are read because either side may have had them switched off.
        ASSERT_TRUE(on->RunSQL(&query, QStringLiteral("SELECT @@UNIQUE_CHECKS,@@FOREIGN_KEY_CHECKS,@@autocommit")));
        EXPECT_EQ(query.Fields()[0]->AsString() + query.Fields()[1]->AsString() + query.Fields()[2]->AsString(),
                  QStringLiteral("111"));
    }
    // Only the row from before the run is left, so the rows already counted as done were rolled
    // back.
    EXPECT_EQ(Rows(target.Name(), QStringLiteral("t")), QStringLiteral("0|kept"));
    // No lock stays on either table.
    In(target.Name(), QStringLiteral("INSERT INTO t VALUES (1, 'later')"));
    // A write needs more than a read would: even a READ lock left on the origin would make this
    // statement wait and then fail.
    In(db.Name(), QStringLiteral("UPDATE t SET v='changed' WHERE id=1"));
    EXPECT_EQ(Rows(target.Name(), QStringLiteral("t")), QStringLiteral("0|kept/1|later"));
}

// The origin's rows stop with an error while the target is being written: the error comes out
// whole, the target's writes are rolled back, keys and locks go back, and both sessions go on
// (a second run completes).
TEST_F(SynchroTest, AnOriginFailingMidStreamLeavesTheTargetAsItWas)
{
    // 40000 rows of 600 characters come to 24 million characters, enough for the origin to be
    // still sending when its time runs out.
    In(db.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v TEXT) ENGINE=InnoDB;"
                                 "INSERT INTO t SELECT seq, REPEAT(CHAR(65 + seq % 26), 600) FROM seq_1_to_40000"));
    TestDatabase target;
    // Multiples of 1000 are left out, 40 rows, and the other multiples of 200 hold 'old', 160
    // rows. The run therefore has both inserts and updates to undo, spread over the whole table.
    In(target.Name(),
       QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v TEXT) ENGINE=InnoDB;"
                      "INSERT INTO t SELECT seq, IF(seq % 200 = 0, 'old', REPEAT(CHAR(65 + seq % 26), 600))"
                      " FROM seq_1_to_40000 WHERE seq % 1000 <> 0"));
    const QString before = Checksum(target.Name(), QStringLiteral("t"));
    Refresh();
    // A new tool for each run, so no state carries over. An exception from Execute passes through
    // to the caller, and ErrorCount is returned only if the run comes to its end.
    const auto run = [&](bool locks) {
        TTSynchro tool;
        tool.Data = tool.OneWay = tool.UpdateData = true;
        tool.LockTables = tool.DisableKeys = locks;
        Answer(tool);
        tool.Add(*connection, db.Name(), QStringLiteral("t"), *second, target.Name(), QStringLiteral("t"));
        tool.Execute();
        return tool.ErrorCount;
    };
    // A lock left behind fails the checks below instead of stalling them.
    side.Query(QStringLiteral("SET SESSION lock_wait_timeout=5, innodb_lock_wait_timeout=5"));
    for (const bool locks : {false, true}) {
        SCOPED_TRACE(locks ? "locks and keys off" : "plain");
        const qint64 alters = Count(*second, QStringLiteral("Com_alter_table"));
        // The server ends the origin's statement once it ran that long: many rows after the first.
        ASSERT_TRUE(connection->ExecuteSQL(QStringLiteral("SET SESSION max_statement_time=0.2")));
        // The error must leave Execute as an exception with the server's own text, and not as a
        // report to OnError, which is why reports has to be empty below.
        try {
            run(locks);
            ADD_FAILURE() << "no error";
        } catch (const EMySQLError &error) {
            EXPECT_TRUE(error.Message().contains(QStringLiteral("max_statement_time")))
                << error.Message().toStdString();
        }
        // 0 lifts the limit, which the last run needs in order to complete. That the statement
        // succeeds also shows the session is usable after the broken result.
        ASSERT_TRUE(connection->ExecuteSQL(QStringLiteral("SET SESSION max_statement_time=0")));
        EXPECT_TRUE(reports.empty()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(Checksum(target.Name(), QStringLiteral("t")), before);
        // With locks and keys off there are two ALTER TABLE statements, one to disable the keys
        // and one to enable them; the plain run has none.
        EXPECT_EQ(Count(*second, QStringLiteral("Com_alter_table")) - alters, locks ? 2 : 0) << "keys on again";
        // No lock stays on the origin either.
        In(db.Name(), QStringLiteral("UPDATE t SET v = v WHERE id = 1"));
    }

    // Now the 40 missing rows and the 160 old ones are written, so the checksums of both tables
    // must agree.
    EXPECT_EQ(run(false), 0) << messages.join(u'\n').toStdString();
    EXPECT_EQ(Checksum(target.Name(), QStringLiteral("t")), Checksum(db.Name(), QStringLiteral("t")));
}

// The children come first and every check is on: the tables are all made, then the foreign keys
// added (a reference to the table itself follows it), and INVISIBLE columns keep their values,
// in the copy and in the backup of a synchronisation.
TEST_F(SynchroTest, TablesArriveWithForeignKeysAndInvisibleColumns)
{
    // c refers to p and to itself, and its row 2 points to row 1 through up. Making or filling c
    // with its keys in place before p would fail while the checks are on.
    In(db.Name(), QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY) ENGINE=InnoDB;"
                                 "CREATE TABLE c (id INT PRIMARY KEY, pid INT, h VARCHAR(5) INVISIBLE, up INT,"
                                 " CONSTRAINT c_p FOREIGN KEY (pid) REFERENCES p (id),"
                                 " CONSTRAINT c_up FOREIGN KEY (up) REFERENCES c (id)) ENGINE=InnoDB;"
                                 "INSERT INTO p VALUES (1); INSERT INTO c (id, pid, h, up) VALUES (1, 1, 'x', NULL),"
                                 " (2, 1, 'y', 1)"));
    // Lists the foreign keys as "child>parent" in sorted order, so c's reference to itself comes
    // before the one to p.
    const auto keys = [&](const QString &database) {
        QStringList list;
        for (const QStringList &row :
             side.Query(QStringLiteral("SELECT CONCAT(TABLE_NAME, '>', REFERENCED_TABLE_NAME) FROM information_schema."
                                       "REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='%1' ORDER BY 1")
                            .arg(database)))
            list << row.at(0);
        return list.join(u',');
    };
    // h is named outright because SELECT * leaves out INVISIBLE columns. For the same reason, a
    // copy written with SELECT * would lose the values without an error.
    const auto hidden = [&](const QString &database, const QString &table) {
        return side.Query(QStringLiteral("SELECT GROUP_CONCAT(h ORDER BY id) FROM `%1`.`%2`").arg(database, table))
            .at(0)
            .at(0);
    };
    for (const bool sameConnection : {true, false}) {
        SCOPED_TRACE(sameConnection ? "one connection" : "two connections");
        TestDatabase target;
        Refresh();
        TTSynchro tool;
        tool.Structure = tool.Data = tool.OneWay = tool.Transfer = true;
        Answer(tool);
        TCConnection &to = sameConnection ? *connection : *second;
        for (const char *name : {"c", "p"})
            tool.Add(*connection, db.Name(), QString::fromLatin1(name), to, target.Name(), QString::fromLatin1(name));
        tool.Execute();
        EXPECT_EQ(tool.ErrorCount, 0) << messages.join(u'\n').toStdString();
        EXPECT_EQ(keys(target.Name()), QStringLiteral("c>c,c>p"));
        EXPECT_EQ(hidden(target.Name(), QStringLiteral("c")), QStringLiteral("x,y"));

        // The backup of a synchronisation holds them too.
        Refresh();
        // By now both sides hold the same rows, so the synchronisation has nothing to add, and
        // c_bak must still be a full copy of the target's c.
        TTSynchro backup;
        backup.Data = backup.OneWay = backup.Backup = true;
        Answer(backup);
        backup.Add(*connection, db.Name(), QStringLiteral("c"), to, target.Name(), QStringLiteral("c"));
        backup.Execute();
        EXPECT_EQ(backup.ErrorCount, 0) << messages.join(u'\n').toStdString();
        EXPECT_EQ(hidden(target.Name(), QStringLiteral("c_bak")), QStringLiteral("x,y"));
    }
}

// A destination that is the source itself, on one connection or on two reaching one server, is
// left out before anything runs: nobody is asked to drop it, its rows stay, the other item runs.
TEST_F(SynchroTest, ATransferOntoItsOwnSourceIsRefused)
{
    In(db.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(5)); INSERT INTO t VALUES (1,'a');"
                                 "CREATE TABLE u (id INT PRIMARY KEY); INSERT INTO u VALUES (5)"));
    for (const bool sameConnection : {true, false}) {
        SCOPED_TRACE(sameConnection ? "one connection" : "two connections");
        TestDatabase target;
        Refresh();
        TTSynchro tool;
        tool.Structure = tool.Data = tool.Transfer = true;
        // Two directions: u first goes to the target, where it is missing, so there is no
        // question. On the way back it meets the source's own u, and that is the one question
        // expected.
        tool.OneWay = false;
        reports.clear();
        messages.clear();
        Answer(tool);
        QStringList asked;
        tool.OnDropTable = [&](const TToolsItem &item) {
            asked << item.DatabaseName + u'.' + item.TableName;
            return TDropAnswer::Yes;
        };
        TCConnection &to = sameConnection ? *connection : *second;
        // Source and destination are the same table. In the case of two connections they are
        // different objects, so comparing the connections alone would not reveal it.
        tool.Add(*connection, db.Name(), QStringLiteral("t"), to, db.Name(), QStringLiteral("t"));
        tool.Add(*connection, db.Name(), QStringLiteral("u"), to, target.Name(), QStringLiteral("u"));
        tool.Execute();
        EXPECT_EQ(asked, QStringList{db.Name() + QStringLiteral(".u")}) << "the second direction of u only";
        // One report for t, not one for each direction, and none for u.
        EXPECT_EQ(reports, std::vector<TToolsErrorType>{teMessage}) << messages.join(u'\n').toStdString();
        EXPECT_EQ(Rows(db.Name(), QStringLiteral("t")), QStringLiteral("1|a"));
        EXPECT_EQ(Rows(target.Name(), QStringLiteral("u")), QStringLiteral("5"));
    }
}

// Sessions in +02:00 and +00:00: a TIMESTAMP keeps its instant on every path, and each session
// gets its zone back.
TEST_F(SynchroTest, TimestampsKeepTheirInstantAcrossSessionZones)
{
    In(db.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, at TIMESTAMP NULL);"
                                 "INSERT INTO t VALUES (1, FROM_UNIXTIME(1700000000)), (2, NULL)"));
    // Compares instants as Unix seconds, which do not depend on side's own zone; NULL is shown as
    // "~", since GROUP_CONCAT would otherwise skip it.
    const auto instants = [&](const QString &database) {
        return side.Query(QStringLiteral("SELECT GROUP_CONCAT(COALESCE(UNIX_TIMESTAMP(at), '~') ORDER BY id) FROM "
                                         "`%1`.t")
                              .arg(database))
            .at(0)
            .at(0);
    };
    // EXPECT and not ASSERT, because this lambda returns a value and ASSERT works only in
    // functions that return void.
    const auto zone = [](TCConnection &on) {
        TMySQLQuery query;
        EXPECT_TRUE(on.RunSQL(&query, QStringLiteral("SELECT @@SESSION.time_zone")));
        return query.Fields().at(0)->AsString();
    };
    const struct {
        const char *Name;
        bool Transfer, LoadDataFile;
    } cases[] = {
        {"transfer, statements", true, false},
        {"transfer, LOAD DATA", true, true},
        {"synchronisation with updates", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TestDatabase target;
        // A synchronisation needs rows to update: both hold another instant, and row 2 has to
        // become NULL.
        if (!c.Transfer)
            In(target.Name(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, at TIMESTAMP NULL);"
                                             "INSERT INTO t VALUES (1, FROM_UNIXTIME(1)), (2, FROM_UNIXTIME(2))"));
        Refresh();
        // The zones differ on purpose. A timestamp written out in the +02:00 session and read back
        // as it stands in the +00:00 one would land two hours late, at 1700007200 instead of
        // 1700000000.
        ASSERT_TRUE(connection->ExecuteSQL(QStringLiteral("SET time_zone='+02:00'")));
        ASSERT_TRUE(second->ExecuteSQL(QStringLiteral("SET time_zone='+00:00'")));
        TTSynchro tool;
        tool.Structure = tool.Data = tool.OneWay = true;
        tool.Transfer = c.Transfer;
        tool.UpdateData = !c.Transfer;
        tool.LoadDataFile = c.LoadDataFile;
        Answer(tool);
        tool.Add(*connection, db.Name(), QStringLiteral("t"), *second, target.Name(), QStringLiteral("t"));
        tool.Execute();
        EXPECT_EQ(tool.ErrorCount, 0) << messages.join(u'\n').toStdString();
        EXPECT_EQ(instants(target.Name()), QStringLiteral("1700000000,~"));
        // The run may change the zones for its own use, but each session must end with exactly the
        // text set above.
        EXPECT_EQ(zone(*connection), QStringLiteral("+02:00"));
        EXPECT_EQ(zone(*second), QStringLiteral("+00:00"));
    }
}

// FLOAT and DOUBLE keys print shorter than they are: a row is found by its exact value, so the
// update arrives, and two keys that print alike stay two rows.
TEST_F(SynchroTest, ApproximateKeysFindTheirRows)
{
    // The FLOAT nearest to 0.1 is not the number 0.1, so a condition such as k = 0.1 finds no row.
    // As FLOAT, 0.1234567 and 0.1234568 both print as 0.123457 but are stored as different values.
    for (const QString &type : {QStringLiteral("FLOAT"), QStringLiteral("DOUBLE")}) {
        for (const bool sameConnection : {true, false}) {
            SCOPED_TRACE((type + (sameConnection ? QStringLiteral(" one connection") : QStringLiteral(" two connections")))
                             .toStdString());
            TestDatabase target;
            In(db.Name(), QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t (k %1 PRIMARY KEY, v VARCHAR(5));"
                                         "INSERT INTO t VALUES (0.1, 'new'), (0.1234567, 'a'), (1/3, 'third')")
                              .arg(type));
            In(target.Name(), QStringLiteral("CREATE TABLE t (k %1 PRIMARY KEY, v VARCHAR(5));"
                                             "INSERT INTO t VALUES (0.1, 'old'), (0.1234568, 'b')")
                                  .arg(type));
            Refresh();
            TTSynchro tool;
            tool.Data = tool.OneWay = tool.UpdateData = true;
            Answer(tool);
            tool.Add(*connection, db.Name(), QStringLiteral("t"), sameConnection ? *connection : *second,
                     target.Name(), QStringLiteral("t"));
            tool.Execute();
            EXPECT_EQ(tool.ErrorCount, 0) << messages.join(u'\n').toStdString();
            // 'new' has replaced 'old' in the same row; a failed lookup would leave 'old' in
            // place. a and b stand side by side, so the two similar keys were not taken for one.
            EXPECT_EQ(side.Query(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY k) FROM `%1`.t").arg(target.Name()))
                          .at(0)
                          .at(0),
                      QStringLiteral("new,a,b,third"));
            // Joins on exact equality of the keys: all three origin rows have a partner, so no key
            // was rounded on the way. b has none and is not counted.
            EXPECT_EQ(side.Value(QStringLiteral("SELECT COUNT(*) FROM `%1`.t a JOIN `%2`.t b ON a.k = b.k AND "
                                                "a.v = b.v")
                                     .arg(db.Name(), target.Name())),
                      QStringLiteral("3"));
        }
    }
}

// Integer keys as the server orders them: signs, leading zeros, the unsigned extreme; anything
// else is refused.
TEST(SynchroMergeKeys, TextsReadAndOrderAsTheServerOrdersThem)
{
    // The accepted range runs from -9223372036854775808 to 18446744073709551615, wider than either
    // a signed or an unsigned 64-bit type. 18446744073709551616 is one too many and must be
    // refused rather than wrap to 0.
    const struct {
        const char *Text;
        bool Valid;
    } texts[] = {{"0", true},  {"-0", true},        {"0042", true}, {"-9223372036854775808", true},
                 {"", false},  {"-", false},        {"1.5", false}, {"18446744073709551616", false},
                 {"1e3", false}, {"18446744073709551615", true}};
    for (const auto &t : texts) {
        TSynchroMerge::TKey key;
        EXPECT_EQ(TSynchroMerge::ParseKey(QByteArrayView(t.Text), key), t.Valid) << t.Text;
    }
    // Neighbours are compared, five pairs from six texts. As text "0042" would come before "3",
    // and the last value read as signed would be -1, so both a text order and a signed order fail
    // here.
    const char *ascending[] = {"-9223372036854775808", "-5", "-0", "3", "0042", "18446744073709551615"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        TSynchroMerge::TKey a, b;
        ASSERT_TRUE(TSynchroMerge::ParseKey(QByteArrayView(ascending[i]), a));
        ASSERT_TRUE(TSynchroMerge::ParseKey(QByteArrayView(ascending[i + 1]), b));
        EXPECT_EQ(TSynchroMerge::Compare(a, b), -1) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_EQ(TSynchroMerge::Compare(b, a), 1);
        EXPECT_EQ(TSynchroMerge::Compare(a, a), 0);
    }
}

// The walk over a two-column key read in pieces of two rows: keys only in the target are
// passed over, a piece's end falls between rows of one first column, NULL differs from ''.
TEST_F(SynchroTest, TheKeyOrderWalkFindsRowsAcrossPieces)
{
    // The signed first column has a negative key and the unsigned second one its largest value,
    // 4294967295, so each must be read with its own sign.
    In(db.Name(), QStringLiteral("DROP TABLE IF EXISTS k; CREATE TABLE k (a BIGINT, b INT UNSIGNED, v VARCHAR(5), "
                                 "PRIMARY KEY (a, b)); INSERT INTO k VALUES (-7,0,'x'),(-7,4294967295,NULL),"
                                 "(0,1,''),(0,2,'y'),(5,5,'z'),(9,9,'w')"));
    int pieces = 0;
    // The callback runs each statement that the walk builds, and counts it. Its result goes back
    // unchanged, so a failed statement would reach Match.
    TSynchroMerge merge(
        [&](TMySQLQuery &rows, QString &sql) {
            ++pieces;
            return second->RunSQL(&rows, sql);
        },
        QStringLiteral("SELECT `a`,`b`,`v` FROM `%1`.`k`").arg(db.Name()), {QStringLiteral("`a`"), QStringLiteral("`b`")},
        1, 2);
    // The keys are asked for in ascending order, as the walk goes forward through the target.
    // (0,2) is passed over on the way to (0,3), and (5,5) on the way to (9,9).
    const struct {
        const char *A, *B;
        const char *V; // nullptr: NULL
        TSynchroMerge::TMatch Match;
    } rows[] = {
        {"-9", "1", "x", TSynchroMerge::Missing},          {"-7", "0", "x", TSynchroMerge::Same},
        {"-7", "4294967295", "", TSynchroMerge::Differs}, {"0", "1", nullptr, TSynchroMerge::Differs},
        {"0", "3", "y", TSynchroMerge::Missing},          {"9", "9", "w", TSynchroMerge::Same},
        {"10", "0", "a", TSynchroMerge::Missing},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.A) + "," + row.B);
        // One key for each key column, in the order given to the constructor: a, then b.
        std::vector<TSynchroMerge::TKey> keys(2);
        ASSERT_TRUE(TSynchroMerge::ParseKey(QByteArrayView(row.A), keys[0]));
        ASSERT_TRUE(TSynchroMerge::ParseKey(QByteArrayView(row.B), keys[1]));
        // A view without data stands for NULL, while a view of "" is empty but not null. Both
        // directions are tested: NULL in the table against '' here, and '' in the table against
        // NULL here.
        const std::vector<QByteArrayView> others{row.V ? QByteArrayView(row.V) : QByteArrayView()};
        // Starts as Same, so a call that left it unset would fail in each row that expects Missing
        // or Differs.
        TSynchroMerge::TMatch match = TSynchroMerge::Same;
        QString error;
        ASSERT_TRUE(merge.Match(keys, others, match, error)) << error.toStdString();
        EXPECT_EQ(match, row.Match);
    }
    // The pieces are the two rows of -7, the two of 0, then (5,5) with (9,9). Asking for (10,0)
    // goes past the last row and reads the fourth, empty piece.
    EXPECT_EQ(pieces, 4) << "six rows in pieces of two, and the empty one that ends them";
}

} // namespace
} // namespace vx
