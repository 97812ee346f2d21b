// The ODBC import against the test server: tables of a SQLite file and of a second database of
// the server, each read through its own driver, created with their structure and copied on both
// the INSERT path and the LOAD DATA path; the run's transaction around keys and table locks.

#include "tools/ImportODBC.h"

#include "access/MySQLQuery.h"
#include "access/odbc/ODBCSource.h"
#include "model/Connection.h"
#include "tests/tools/ImportFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <iostream>
#include <memory>
#include <optional>

namespace vx {
namespace {

using test::SideConnection;
using test::ImportFixture;
using test::TestDatabase;
using test::TestServer;

// The same rows in both sources: a signed INT at its lowest, exact decimals, doubles, dates,
// a text with a quote and "é", a row of NULLs, and bytes that are no text.
const char *const Rows = R"SQL(
INSERT INTO items VALUES (1, -5, 12.50, 0.1, '2020-02-29', '2020-01-02 03:04:05', 'café ''quoted''');
INSERT INTO items VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO items VALUES (3, -2147483648, -0.01, -2.5e-7, '1999-12-31', '2038-01-19 03:14:08', 'x');
INSERT INTO QUOTED VALUES (7, X'00FF005C27'), (8, NULL);
)SQL";

// A database the import reads from, as the driver test sees it: a connection string for
// TODBCSource, and a way to fill the database without going through ODBC, so that a fault in the
// import's reading cannot hide in the writing too. The virtual destructor lets a unique_ptr to
// this base remove either kind with what it owns.
class Source {
public:
    virtual ~Source() = default;
    virtual QString ConnectionString() const = 0;
    virtual void Run(const QString &sql) = 0;
};

// A database file in a temporary folder of its own, written by the sqlite3 program and read by the
// ODBC driver. The folder goes with this object, so the tests make it before the TODBCSource that
// opens the file; being destroyed in reverse order, the reader goes first.
class SQLiteSource : public Source {
public:
    SQLiteSource()
    {
        // Rows names its second table QUOTED because the two servers quote names differently; here
        // it becomes "q'ä" in double quotes. The replacement is case-sensitive, so the lower-case
        // 'quoted' inside the note text stays as it is.
        Run(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, qty INT, price DECIMAL(10,2), "
                           "ratio DOUBLE, born DATE, seen DATETIME, note VARCHAR(40));"
                           "CREATE TABLE \"q'ä\" (v INT, data BLOB);") +
            QString::fromUtf8(Rows).replace(QStringLiteral("QUOTED"), QStringLiteral("\"q'ä\"")));
    }
    QString ConnectionString() const override
    {
        return QStringLiteral("DRIVER=SQLite3;Database=") + dir_.filePath(QStringLiteral("source.db"));
    }
    // Hands the SQL to sqlite3 as a script file. The ASSERT macros need a function returning void,
    // which is why the constructor leaves this work to Run; a failed one leaves only Run, and the
    // test around it goes on.
    void Run(const QString &sql) override
    {
        QFile script(dir_.filePath(QStringLiteral("source.sql")));
        // Each call uses the same file name, so what an earlier script left must go: a longer old
        // script would otherwise leave its tail behind the new one.
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(script.write(sql.toUtf8()), sql.toUtf8().size());
        // Closing flushes Qt's buffer; sqlite3 is another process and would otherwise read an
        // empty or cut script.
        script.close();
        ASSERT_TRUE(test::ProgramOutput(QStringLiteral("sqlite3"), {dir_.filePath(QStringLiteral("source.db"))}, 30000,
                                        script.fileName()))
            << "sqlite3 failed or is missing";
    }

private:
    QTemporaryDir dir_;
};

// The same two tables in a second database of the test server. They are written over a plain
// connection and read through the MariaDB ODBC driver, so source and destination share a server
// but not a database.
class MariaDBSource : public Source {
public:
    MariaDBSource()
    {
        Run(QStringLiteral("CREATE TABLE items (id INT AUTO_INCREMENT PRIMARY KEY, qty INT, price DECIMAL(10,2), "
                           "ratio DOUBLE, born DATE, seen DATETIME, note VARCHAR(40)) CHARSET utf8mb4;"
                           "CREATE TABLE `q'ä` (v INT, data BLOB);") +
            QString::fromUtf8(Rows).replace(QStringLiteral("QUOTED"), QStringLiteral("`q'ä`")));
    }
    QString ConnectionString() const override
    {
        const test::ServerAddress &server = TestServer();
        // The braces keep a ";" inside a user name, password or database name from ending the
        // value. Those three go in with one arg call, which replaces its markers in a single pass,
        // so a "%5" within a password is not taken for the next marker.
        return QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;UID={%3};PWD={%4};DATABASE={%5}")
            .arg(server.Host)
            .arg(server.Port)
            .arg(server.User, server.Password, database_.Name());
    }
    void Run(const QString &sql) override
    {
        // The script names its tables without a database, hence the USE. SET NAMES comes first
        // because the statements hold "é" and "ä", which the server would otherwise read in
        // whatever character set the session has.
        side_.Query(QStringLiteral("SET NAMES utf8mb4; USE `%1`; %2").arg(database_.Name(), sql));
    }

private:
    TestDatabase database_;
    SideConnection side_;
};

// The rows of items, ordered, "|" between columns, "~" for NULL. SQLite's driver claims fraction
// digits for every date-time column, which the created column takes.
QString ItemRows(bool sqlite)
{
    // One arg fills both %1 markers, giving 03:04:05.000000 for SQLite and 03:04:05 for MariaDB.
    // The source's -2.5e-7 is expected as -0.00000025, the way the server writes that DOUBLE as
    // text, and the doubled quotes of the INSERT as single ones.
    return QStringLiteral("1|-5|12.50|0.1|2020-02-29|2020-01-02 03:04:05%1|café 'quoted'/"
                          "2|~|~|~|~|~|~/"
                          "3|-2147483648|-0.01|-0.00000025|1999-12-31|2038-01-19 03:14:08%1|x")
        .arg(sqlite ? QStringLiteral(".000000") : QString());
}

// Helpers that look at the destination through the side connection. That session sees only
// committed rows of a transactional table, so a result that is right here was also committed by
// the import.
class ImportODBCTest : public ImportFixture {
protected:

    // The full name in backticks, a backtick inside the table's name doubled: a`b becomes `a``b`.
    // The apostrophe of q'ä needs nothing, since it has no meaning between backticks.
    QString Quoted(const QString &table) const
    {
        QString quoted = table;
        quoted.replace(u'`', QStringLiteral("``"));
        return QStringLiteral("`%1`.`%2`").arg(db.Name(), quoted);
    }
    // CONCAT_WS leaves out NULL arguments, which would shift the later columns to the left, so
    // each column that can be NULL is turned into "~" first. An empty table gives an empty string,
    // which is what the abort cases expect.
    QString ItemsOf(const QString &table)
    {
        QStringList rows;
        for (const QStringList &row :
             side.Query(QStringLiteral("SELECT CONCAT_WS('|', id, IFNULL(qty, '~'), IFNULL(price, '~'), IFNULL(ratio, "
                                       "'~'), IFNULL(born, '~'), IFNULL(seen, '~'), IFNULL(note, '~')) FROM %1 "
                                       "ORDER BY id")
                            .arg(Quoted(table))))
            rows << row.at(0);
        return rows.join(u'/');
    }
    QString Count(const QString &table)
    {
        return side.Value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Quoted(table)));
    }
    // The name goes into a string literal as it stands, so it must hold no apostrophe; Quoted is
    // of no use here, since information_schema is searched by value.
    bool Exists(const QString &table)
    {
        return side.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1' AND "
                                         "TABLE_NAME='%2'")
                              .arg(db.Name(), table)) == QLatin1String("1");
    }
    // Every error is a failure of the test unless it expects errors itself.
    static void NoErrors(TTImportODBC &tool)
    {
        // ADD_FAILURE works inside a lambda and lets the test run on, while daAbort ends the
        // import, so one fault is not followed by a row of errors that only result from it.
        tool.OnError = [](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
            ADD_FAILURE() << item.TableName.toStdString() << ": " << error.ErrorMessage.toStdString();
            success = daAbort;
        };
    }

};

// Runs its test once for each driver name given at the instantiation below; the parameter picks
// the source here and the expected date-time text in the test.
class ImportODBCDriverTest : public ImportODBCTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        // The base goes first: it points TMPDIR at the test's own folder, so the folder
        // SQLiteSource makes lies inside that one. As a member of the derived class, source is
        // destroyed before the outer folder.
        ImportODBCTest::SetUp();
        if (QLatin1String(GetParam()) == QLatin1String("SQLite3"))
            source = std::make_unique<SQLiteSource>();
        else
            source = std::make_unique<MariaDBSource>();
    }
    std::unique_ptr<Source> source;
};

// A locale whose decimal separator is ",", made here: the machine need not have it. The user's
// number format follows it.
class CommaLocale {
public:
    // Builds the locale with localedef in a temporary folder and switches C library, Qt and
    // connection to it, so that number text made by any of the three would show a comma. Each
    // early return leaves active_ false, and the caller then leaves the run out.
    explicit CommaLocale(TCConnection &connection) : connection_(connection)
    {
        if (!test::ProgramOutput(QStringLiteral("localedef"),
                                 {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                  QStringLiteral("UTF-8"), dir_.filePath(QStringLiteral("de_DE.UTF-8"))},
                                 60000))
            return;
        // LOCPATH tells the C library where to look for compiled locales, so it must be set before
        // setlocale; without it the name is searched for only among the installed ones.
        qputenv("LOCPATH", dir_.path().toLocal8Bit());
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        connection.LocaleFormat.DecimalSeparator = u',';
        connection.LocaleFormat.ThousandSeparator = u'.';
        active_ = true;
    }
    // Puts back fixed defaults, not the values found before, and does so even when the constructor
    // gave up halfway. The locale and LOCPATH belong to the whole process, so a leftover would
    // reach every test that runs later.
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        connection_.LocaleFormat = TFormatSettings();
        qunsetenv("LOCPATH");
    }
    bool Active() const { return active_; }

private:
    TCConnection &connection_;
    QTemporaryDir dir_;
    bool active_ = false;
};

// Each run creates both tables anew, copies them and compares counters, rows and definitions. The
// comma runs guard the number text: a 12.50 sent as 12,50 would be two values in an INSERT, and a
// 0.1 parsed under the comma locale would stop at 0.
TEST_P(ImportODBCDriverTest, CreatesTheTablesAndCopiesTheirRowsOnBothPaths)
{
    const struct {
        const char *name;
        bool loadData, comma;
    } runs[] = {{"INSERT", false, false},
                {"LOAD DATA", true, false},
                {"INSERT, comma", false, true},
                {"LOAD DATA, comma", true, true}};
    for (size_t run = 0; run < std::size(runs); ++run) {
        SCOPED_TRACE(runs[run].name);
        // Filled for the comma runs only and destroyed at the end of each round, also by the
        // continue, so the next round starts in the plain locale. It stands before odbc and tool
        // and therefore outlives them.
        std::optional<CommaLocale> locale;
        if (runs[run].comma) {
            locale.emplace(*connection);
            if (!locale->Active()) {
                std::cout << "No de_DE locale: " << runs[run].name << " left out\n";
                continue;
            }
        }
        // The run's number makes the names unique, items_0 to items_3, so nothing has to be
        // dropped between runs and no run can pass on another's rows.
        const QString suffix = QStringLiteral("_%1").arg(run);
        const bool sqlite = QLatin1String(GetParam()) == QLatin1String("SQLite3");
        TODBCSource odbc;
        odbc.Open(source->ConnectionString());
        TTImportODBC tool(odbc, runs[run].loadData, *database);
        tool.Add(QStringLiteral("items") + suffix, QStringLiteral("items"));
        tool.Add(QStringLiteral("q'ä") + suffix, QStringLiteral("q'ä"));
        NoErrors(tool);
        TToolsProgress last;
        // Keeps the newest progress, so after Execute last holds the final report. Returning true
        // lets the import go on.
        tool.OnUpdate = [&](TTools &, const TToolsProgress &progress, bool) {
            last = progress;
            return true;
        };
        // The counter belongs to the session and keeps growing from run to run, so only the
        // difference over Execute tells what this run did.
        const qint64 loads = LoadsSoFar();
        tool.Execute();
        EXPECT_EQ(tool.Success, daRetry);
        // Only items goes by LOAD DATA: the file cannot carry the other table's bytes.
        EXPECT_EQ(LoadsSoFar() - loads, runs[run].loadData ? 1 : 0);
        EXPECT_EQ(last.ObjectsDone, 2);
        EXPECT_EQ(last.ObjectsSum, 2);
        // Three rows of items and two of the other table: the count runs over the whole import and
        // does not start again at each table.
        EXPECT_EQ(last.RecordsDone, 5);
        EXPECT_EQ(last.RecordsSum, 5);
        EXPECT_EQ(last.Progress, 100);

        EXPECT_EQ(ItemsOf(QStringLiteral("items") + suffix), ItemRows(sqlite));
        // HEX makes the bytes comparable as text. 00FF005C27 holds zero bytes, a backslash and an
        // apostrophe, the ones that a text path or a missing escape would cut or change.
        EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(v, ':', IFNULL(HEX(data), '~') ORDER BY v) FROM %1")
                                 .arg(Quoted(QStringLiteral("q'ä") + suffix))),
                  QStringLiteral("7:00FF005C27,8:~"));

        const QString items = CreateText(QStringLiteral("items") + suffix);
        // Looked for line by line, so the table's name, which differs in each run, and its options
        // stay out of the comparison.
        for (const char *line :
             {"`id` int(11) NOT NULL AUTO_INCREMENT,", "`qty` int(11) DEFAULT NULL,",
              "`price` decimal(10,2) DEFAULT NULL,", "`ratio` double DEFAULT NULL,", "`born` date DEFAULT NULL,",
              sqlite ? "`seen` datetime(6) DEFAULT NULL," : "`seen` datetime DEFAULT NULL,",
              "`note` varchar(40) DEFAULT NULL,", "PRIMARY KEY (`id`)"})
            EXPECT_TRUE(items.contains(QString::fromUtf8(line))) << line << "\n" << items.toStdString();
        const QString quoted = CreateText(QStringLiteral("q'ä") + suffix);
        for (const char *line : {"`v` int(11) DEFAULT NULL,", "`data` longblob DEFAULT NULL"})
            EXPECT_TRUE(quoted.contains(QString::fromUtf8(line))) << line << "\n" << quoted.toStdString();
        // The source table has no key, and none may be invented for it.
        EXPECT_FALSE(quoted.contains(QStringLiteral("PRIMARY KEY"))) << quoted.toStdString();
    }
}

// Test names may hold only letters, digits and underscores, so "MariaDB Unicode" with its space
// needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Drivers, ImportODBCDriverTest, ::testing::Values("SQLite3", "MariaDB Unicode"),
                         [](const auto &info) { return std::string(info.param) == "SQLite3" ? "SQLite" : "MariaDB"; });

// A source table that is missing is reported; skipping it leaves no table, and the next one
// arrives whole. A default left out is a report: even a skip keeps the table. The created
// tables take the options.
TEST_F(ImportODBCTest, AMissingSourceTableIsReportedAndSkipped)
{
    SQLiteSource sqlite;
    // The second value is an explicit NULL in a column whose default is 4: the copy must keep the
    // NULL and the definition the default. The INSERT names its values directly, so the source's
    // own defaults play no part.
    sqlite.Run(QStringLiteral("CREATE TABLE stamped (t TIMESTAMP DEFAULT CURRENT_TIMESTAMP, n INT DEFAULT 4);"
                              "INSERT INTO stamped VALUES ('2021-03-04 05:06:07', NULL);"));
    TODBCSource odbc;
    odbc.Open(sqlite.ConnectionString());
    TTImportODBC tool(odbc, false, *database);
    tool.Charset = QStringLiteral("latin1");
    tool.Collation = QStringLiteral("latin1_bin");
    tool.Engine = QStringLiteral("MyISAM");
    tool.RowType = rfDynamic;
    // An empty first name makes the destination table take the source's name, as the checks on
    // stamped and items below show.
    tool.Add(QString(), QStringLiteral("nosuch"));
    tool.Add(QString(), QStringLiteral("stamped"));
    tool.Add(QString(), QStringLiteral("items"));
    std::vector<TToolsErrorType> types;
    QStringList tables;
    tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
        types.push_back(error.ErrorType);
        tables << item.TableName;
        // daFail gives up the one item and lets the run go on, which is why Success ends as
        // daRetry in spite of two reports.
        success = daFail;
    };
    tool.Execute();
    EXPECT_EQ(types, (std::vector<TToolsErrorType>{teMessage, teMessage}));
    EXPECT_EQ(tables, (QStringList{QStringLiteral("nosuch"), QStringLiteral("stamped")}));
    EXPECT_EQ(tool.Success, daRetry);
    EXPECT_FALSE(Exists(QStringLiteral("nosuch")));
    const QString stamped = CreateText(QStringLiteral("stamped"));
    for (const char *text :
         {"`n` int(11) DEFAULT 4", "ENGINE=MyISAM", "DEFAULT CHARSET=latin1 COLLATE=latin1_bin", "ROW_FORMAT=DYNAMIC"})
        EXPECT_TRUE(stamped.contains(QString::fromUtf8(text))) << text << "\n" << stamped.toStdString();
    // CONCAT gives NULL as soon as one argument is NULL, hence the IFNULL around n.
    EXPECT_EQ(
        side.Value(
            QStringLiteral("SELECT CONCAT(t, '|', IFNULL(n, '~')) FROM %1").arg(Quoted(QStringLiteral("stamped")))),
        QStringLiteral("2021-03-04 05:06:07.000000|~"));
    EXPECT_EQ(ItemsOf(QStringLiteral("items")), ItemRows(true));
}

// Into a table that exists: source column I goes to the field named I-th, the rest keep their
// defaults, and REPLACE takes the place of rows of the same key.
TEST_F(ImportODBCTest, IntoAnExistingTableByFieldNames)
{
    SQLiteSource sqlite;
    for (const bool loadData : {false, true}) {
        SCOPED_TRACE(loadData ? "LOAD DATA" : "INSERT");
        // Made again for each path, since the run before changed it. The columns stand in another
        // order than in the source, so a copy by the table's own order would put id into amount.
        Run(QStringLiteral("DROP TABLE IF EXISTS dest; CREATE TABLE dest (amount INT, id INT PRIMARY KEY, extra "
                           "VARCHAR(5) DEFAULT 'd'); INSERT INTO dest VALUES (100, 1, 'old'), (200, 9, 'keep');"));
        TODBCSource odbc;
        odbc.Open(sqlite.ConnectionString());
        TTImportODBC tool(odbc, loadData, *database);
        tool.Add(QStringLiteral("dest"), QStringLiteral("items"));
        tool.Structure = false;
        tool.UpdateData = true;
        // Two names for a source of seven columns: id goes to id, qty to amount, and the other
        // five are not copied.
        tool.Fields = QStringList{QStringLiteral("id"), QStringLiteral("amount")};
        NoErrors(tool);
        tool.Execute();
        EXPECT_EQ(tool.Success, daRetry);
        // Row 1 shows "d" and not "old" because REPLACE removes the old row and inserts a new one,
        // which takes the default of extra. Row 9 has no counterpart in the source and stays as it
        // was.
        EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(id, ':', IFNULL(amount, '~'), ':', extra ORDER BY id) "
                                            "FROM %1")
                                 .arg(Quoted(QStringLiteral("dest")))),
                  QStringLiteral("1:-5:d,2:~:d,3:-2147483648:d,9:200:keep"));
    }
}

// Keys disabled and the table locked around its rows: the rows arrive once, an abort after them
// takes them all back (ENABLE KEYS and UNLOCK TABLES would commit them), and afterwards the
// table lock is gone and autocommit is back.
TEST_F(ImportODBCTest, AbortTakesBackTheRowsAroundKeysAndTableLocks)
{
    SQLiteSource sqlite;
    // A table outside the import. While a session holds LOCK TABLES it cannot write to a table it
    // did not lock, so an insert here shows whether the lock is gone.
    Run(QStringLiteral("CREATE TABLE probe (v INT) ENGINE=InnoDB"));
    const struct {
        bool disableKeys, lockTables, abort;
    } cases[] = {
        {false, false, true},
        {false, true, true},
        {true, true, true},
        {true, true, false},
    };
    for (const auto &c : cases)
        for (const bool loadData : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "keys " << c.disableKeys << " lock " << c.lockTables << " abort "
                                              << c.abort << " load " << loadData);
            Run(QStringLiteral("DROP TABLE IF EXISTS items"));
            TODBCSource odbc;
            odbc.Open(sqlite.ConnectionString());
            TTImportODBC tool(odbc, loadData, *database);
            tool.Add(QString(), QStringLiteral("items"));
            tool.DisableKeys = c.disableKeys;
            tool.LockTables = c.lockTables;
            NoErrors(tool);
            // Once some rows went to the server.
            tool.OnUpdate = [&](TTools &, const TToolsProgress &progress, bool force) {
                // Without abort this is true at each call. With it, the first forced report after
                // some rows cancels the run, so there is something to roll back.
                return !(c.abort && force && progress.RecordsDone > 0);
            };
            tool.Execute();
            EXPECT_EQ(tool.Success, c.abort ? daAbort : daRetry);
            // Creating a table commits by itself, so an abort takes back the rows but leaves the
            // empty table, which ItemsOf can then read.
            ASSERT_TRUE(Exists(QStringLiteral("items")));
            EXPECT_EQ(ItemsOf(QStringLiteral("items")), c.abort ? QString() : ItemRows(true));

            // No table lock: another table can be written; in autocommit: the row is there for
            // everyone at once.
            const QString before = Count(QStringLiteral("probe"));
            // Goes over the import's own connection, the one that held the lock and the
            // transaction; the side connection would prove nothing about either.
            EXPECT_TRUE(connection->ExecuteSQL(
                QStringLiteral("INSERT INTO %1 VALUES (1);").arg(Quoted(QStringLiteral("probe")))))
                << connection->LastErrorMessage.toStdString();
            // Compared with the count before, since probe keeps its rows through all the cases.
            EXPECT_EQ(Count(QStringLiteral("probe")).toInt(), before.toInt() + 1);
        }
}

} // namespace
} // namespace vx
