// The tool engine: progress arithmetic, the retry loop and its answers, the shared statement
// texts, the table backup, and the export frame's order of output.

#include "tools/Export.h"
#include "tools/Tools.h"
#include "tools/ToolsHelpers.h"

#include "access/DataSet.h"
#include "model/Procedure.h"
#include "model/View.h"
#include "tests/model/TableFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::TableFixture;

// Feeds ComputeProgress a table of row counts and checks both results, the percentage and the
// estimated total time. A share that ends in exactly one half goes to the even neighbour, so 1 of
// 40 rows (2.5 %) gives 2 and 7 of 200 (3.5 %) gives 4.
TEST(ToolsProgress, SharesRoundHalfToEvenAndNeverPassAHundred)
{
    struct Case {
        qint64 done, sum;
        bool complete;
        int progress;
        // The estimate scales the time spent by sum over done and drops the fraction: 1000 ms *
        // 200 / 7 gives 28571. It is not scaled once the run is complete or the count has passed
        // the total: 50 of 100 with complete set gives 1000, not 2000, and 150 of 100 gives 1000,
        // not 666.
        qint64 timeSum; // with 1000 ms done
    } cases[] = {
        {0, 100, false, 0, 0},     // nothing done yet: no estimate
        {5, 0, false, 0, 0},       // unknown total
        {1, 40, false, 2, 40000},  // 2.5 % -> 2
        {7, 200, false, 4, 28571}, // 3.5 % -> 4
        {50, 100, true, 100, 1000},
        {150, 100, false, 100, 1000}, // more rows than the table status guessed
    };
    for (const Case &c : cases) {
        TToolsProgress progress;
        progress.RecordsDone = c.done;
        progress.RecordsSum = c.sum;
        progress.TimeDone = 1000;
        TTools::ComputeProgress(progress, c.complete);
        EXPECT_EQ(progress.Progress, c.progress) << c.done << "/" << c.sum;
        EXPECT_EQ(progress.TimeSum, c.timeSum) << c.done << "/" << c.sum;
    }
}

// The day and month names must not follow the locale of the machine, and the offset is printed as
// sign, two digits of hours and two of minutes.
TEST(ToolsTexts, RFC822DatesUseEnglishNamesAndTheZoneOffset)
{
    const QDateTime east(QDate(2008, 3, 4), QTime(14, 5, 9), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(RFC822DateTime(east), QStringLiteral("Tue, 04 Mar 2008 14:05:09 +0100"));
    // The offset is -19800 seconds, five and a half hours west. The minutes must carry the sign of
    // the whole, so the text is -0530 and not -0430 or -0570.
    const QDateTime west(QDate(2009, 11, 1), QTime(3, 0, 0), Qt::OffsetFromUTC, -5 * 3600 - 1800);
    EXPECT_EQ(RFC822DateTime(west), QStringLiteral("Sun, 01 Nov 2009 03:00:00 -0530"));
    // UTC is written as the number +0000, not as a zone name.
    const QDateTime utc(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC);
    EXPECT_EQ(RFC822DateTime(utc), QStringLiteral("Tue, 31 Dec 2024 23:59:59 +0000"));
}

TEST(ToolsTexts, WebCharsetsOfCodePages)
{
    EXPECT_EQ(CodePageToWebCharset(65001), QStringLiteral("utf-8"));
    EXPECT_EQ(CodePageToWebCharset(1251), QStringLiteral("windows-1251"));
    // A code page without a known web name gives an empty string, so a caller has to check for
    // that before it writes a charset into its output.
    EXPECT_EQ(CodePageToWebCharset(4711), QString());
}

// A tool that sends one script in a step: what the server ran is taken off the front, so a
// retry or a skip goes on behind it.
class ScriptTool : public TTools {
public:
    explicit ScriptTool(TCConnection &connection) : connection_(connection) {}
    // Takes the script by value because the step shortens it while it works. The lambda holds that
    // copy by reference, so when StepSQL calls it again it sends just what is left. Returning
    // false hands the filled error to StepSQL, which settles with the error handler how to go on.
    void Run(QString sql)
    {
        DoBeforeExecute();
        TToolsItem item;
        item.Connection = &connection_;
        StepSQL(item, sql, [&](TToolsError &error) {
            if (connection_.ExecuteSQL(sql))
                return true;
            // Without this cut a second call would send the first INSERT again, and that would now
            // fail on the row it had itself added.
            sql.remove(0, connection_.LastExecution().ExecutedSQL.size());
            DatabaseError(connection_, error);
            return false;
        });
        DoAfterExecute();
    }
    void Backup(const TToolsItem &item) { BackupTable(item); }
    std::vector<TToolsProgress> updates;

protected:
    // Records the working time at each update instead of showing it, and returns true so that the
    // run goes on.
    bool DoUpdateGUI(bool) override
    {
        TToolsProgress progress;
        progress.TimeDone = Now() - StartTime;
        updates.push_back(progress);
        return true;
    }
    // BeginSilent and EndSilent have to stay paired, or the connection would still be silent for
    // whatever uses it after the tool.
    void BeforeExecute() override { connection_.BeginSilent(true); }
    void AfterExecute() override { connection_.EndSilent(); }

private:
    // Not owned: the connection has to outlive the tool.
    TCConnection &connection_;
};

class ToolsEngineTest : public TableFixture {
protected:
    // The base fixture has to be set up first, since it provides the connection and the database
    // in which t is created. The primary key is what makes a second row with the same id fail.
    void SetUp() override
    {
        TableFixture::SetUp();
        Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    }
    // Reads through side and not through the connection under test, so the answer is what the
    // server holds and the tool's own connection keeps its state. The ids come sorted, as in
    // "1,3".
    QString Ids() { return side.Value(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t").arg(db.Name())); }
    // The second statement repeats the key of the first and fails. What t holds afterwards tells
    // the outcomes apart: "1" means the run stopped there, "1,3" means it skipped the failure and
    // went on.
    const QString script = QStringLiteral("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (3);");
};

// With no OnError set nobody can choose to skip, so the run aborts. The INSERT before the failure
// stays in the table and the one behind it is never sent.
TEST_F(ToolsEngineTest, WithoutErrorHandlerTheFirstFailureEndsTheRun)
{
    ScriptTool tool(*connection);
    tool.Run(script);
    EXPECT_EQ(tool.ErrorCount, 1);
    EXPECT_EQ(tool.Success, daAbort);
    EXPECT_EQ(Ids(), QStringLiteral("1"));
}

TEST_F(ToolsEngineTest, SkippingAFailedStatementSendsTheOnesBehindIt)
{
    ScriptTool tool(*connection);
    int errorCode = 0;
    QString message;
    // The handler answers through its last parameter: daFail gives up the failed statement but
    // lets the run continue.
    tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
        // The connection still holds the failure while the handler looks at it.
        errorCode = item.Connection->LastError;
        message = error.ErrorMessage;
        EXPECT_EQ(error.ErrorType, teDatabase);
        success = daFail;
    };
    tool.Run(script);
    EXPECT_EQ(tool.ErrorCount, 1);
    // 1062 is the server's code for a duplicate key. It is copied inside the handler because the
    // statement sent afterwards succeeds and may replace the connection's last error.
    EXPECT_EQ(errorCode, 1062);
    EXPECT_TRUE(message.contains(QStringLiteral("Duplicate"))) << message.toStdString();
    EXPECT_EQ(Ids(), QStringLiteral("1,3"));
}

// Time is taken from a clock that moves only inside the error handler, so every millisecond it
// gains is waiting time.
TEST_F(ToolsEngineTest, TimeSpentAnsweringAnErrorIsNotWorkingTime)
{
    ScriptTool tool(*connection);
    qint64 clock = 1000;
    tool.Clock = [&] { return clock; };
    tool.OnError = [&](TTools &, const TToolsError &, const TToolsItem &, TDataAction &success) {
        // The clock goes from 1000 to 61000. For the last update to show 0, StartTime must have
        // been moved on by the same 60000, because DoUpdateGUI subtracts it from the current time.
        clock += 60000; // the user reads the message for a minute
        success = daFail;
    };
    tool.Run(script);
    ASSERT_FALSE(tool.updates.empty());
    EXPECT_EQ(tool.updates.back().TimeDone, 0);
}

// The old t_bak has another column as well as another row. Reading id from it afterwards works
// only if the table itself was replaced, not just emptied and filled again.
TEST_F(ToolsEngineTest, BackupReplacesAnOlderCopy)
{
    Run(QStringLiteral("INSERT INTO t VALUES (7),(8); CREATE TABLE t_bak (x INT); INSERT INTO t_bak VALUES (99)"));
    // The tables were changed behind the connection's object cache, so it has to read them afresh
    // before the tool looks them up.
    connection->Invalidate();
    ScriptTool tool(*connection);
    TToolsItem item{connection.get(), db.Name(), QStringLiteral("t")};
    tool.Backup(item);
    EXPECT_EQ(tool.ErrorCount, 0);
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t_bak").arg(db.Name())),
              QStringLiteral("7,8"));
}

TEST_F(ToolsEngineTest, LoadDataAndInsertTexts)
{
    const QString crlf = QStringLiteral("\r\n");
    // Empty arguments leave their clause out: no character set means no SET statement, and no
    // quote or escape character means no ENCLOSED BY or ESCAPED BY line. The quote in the file
    // name is escaped, and the line feed appears as a backslash and an n, not as a real line
    // break.
    const QString plain = LoadDataSQL(*database, false, false, QStringLiteral("/tmp/a'b.csv"), QString(), db.Name(),
                                      QStringLiteral("t"), QStringLiteral("`id`"), QString(), QString(),
                                      QStringLiteral(","), QStringLiteral("\n"));
    EXPECT_EQ(plain, QStringLiteral("LOAD DATA LOCAL INFILE '/tmp/a\\'b.csv'") + crlf +
                         QStringLiteral("  INTO TABLE `%1`.`t`").arg(db.Name()) + crlf + QStringLiteral("  FIELDS") +
                         crlf + QStringLiteral("    TERMINATED BY ','") + crlf + QStringLiteral("  LINES") + crlf +
                         QStringLiteral("    TERMINATED BY '\\n'") + crlf + QStringLiteral("  (`id`);") + crlf);

    // Both flags are on here, which adds the REPLACE and IGNORE 1 LINES clauses. The quote and the
    // backslash given as delimiters must themselves be escaped in the SQL text.
    const QString full = LoadDataSQL(*database, true, true, QStringLiteral("f"), QString(), db.Name(),
                                     QStringLiteral("t"), QStringLiteral("`id`"), QStringLiteral("\""),
                                     QStringLiteral("\\"), QStringLiteral(";"), QStringLiteral("\r\n"));
    for (const char *line : {"  REPLACE\r\n", "    ENCLOSED BY '\\\"'\r\n", "    ESCAPED BY '\\\\'\r\n",
                             "  IGNORE 1 LINES\r\n"})
        EXPECT_TRUE(full.contains(QLatin1String(line))) << line;

    // The server's own character set needs no switch; another one is switched to and back.
    const QString current = side.Value(QStringLiteral("SELECT @@character_set_database"));
    const QString same = LoadDataSQL(*database, false, false, QStringLiteral("f"), current, db.Name(),
                                     QStringLiteral("t"), QStringLiteral("`id`"), QString(), QString(),
                                     QStringLiteral(","), QStringLiteral("\n"));
    EXPECT_TRUE(same.startsWith(QStringLiteral("LOAD DATA")));
    // Picks a character set that is sure to differ from the current one, whatever the server is
    // configured with.
    const QString other = current == QStringLiteral("latin1") ? QStringLiteral("utf8mb4") : QStringLiteral("latin1");
    const QString wrapped = LoadDataSQL(*database, false, false, QStringLiteral("f"), other, db.Name(),
                                        QStringLiteral("t"), QStringLiteral("`id`"), QString(), QString(),
                                        QStringLiteral(","), QStringLiteral("\n"));
    EXPECT_TRUE(wrapped.startsWith(QStringLiteral("SET SESSION character_set_database='%1';\r\n").arg(other)));
    // The old character set must come back at the very end, or later statements of the session
    // would run with the changed one.
    EXPECT_TRUE(wrapped.endsWith(QStringLiteral("SET SESSION character_set_database='%1';\r\n").arg(current)));

    TCBaseTable *table = database->BaseTableByName(QStringLiteral("t"));
    ASSERT_NE(table, nullptr);
    // An empty field list drops the parentheses altogether. The flag swaps INSERT for REPLACE, and
    // the values are taken over as finished SQL text.
    EXPECT_EQ(InsertSQL(*table, false, QString(), QStringLiteral("1,'a'")),
              QStringLiteral("INSERT INTO `t` VALUES (1,'a');\r\n"));
    EXPECT_EQ(InsertSQL(*table, true, QStringLiteral("`id`"), QStringLiteral("1")),
              QStringLiteral("REPLACE INTO `t` (`id`) VALUES (1);\r\n"));
}

// A writer that names each part of the output, to show the frame's order.
class TraceExport : public TTExport {
public:
    using TTExport::TTExport;
    // When set, the footer of the first table installs an update handler that asks to stop.
    bool cancelAfterFirstTable = false;

protected:
    void FileHeader(QString &text) override { text += QStringLiteral("FH\n"); }
    void FileFooter(QString &text) override { text += QStringLiteral("FF\n"); }
    // The object may be null, in which case the trace shows "grid" in place of a database name.
    void DatabaseHeader(TDataSet *, TTExportObject *object, QString &text) override
    {
        text += QStringLiteral("DH ") + (object ? object->DatabaseName : QStringLiteral("grid")) + QLatin1Char('\n');
    }
    void DatabaseFooter(TDataSet *, TTExportObject *object, QString &text) override
    {
        text += QStringLiteral("DF ") + (object ? object->DatabaseName : QStringLiteral("grid")) + QLatin1Char('\n');
    }
    // The data set is null when the table is written without its rows. The word "rows" in the
    // trace makes that visible.
    void TableHeader(TDataSet *dataSet, const std::vector<TField *> &, TTExportObject *object, QString &text) override
    {
        text += QStringLiteral("TH ") + object->ObjectName + (dataSet ? QStringLiteral(" rows") : QString()) +
                QLatin1Char('\n');
    }
    // The first field is enough to tell the records apart and to show their order.
    void TableRecord(TDataSet &, const std::vector<TField *> &fields, TTExportObject *, QString &text) override
    {
        text += QStringLiteral("R ") + fields.front()->AsString() + QLatin1Char('\n');
    }
    void TableFooter(TDataSet *, TTExportObject *object, QString &text) override
    {
        text += QStringLiteral("TF ") + object->ObjectName + QLatin1Char('\n');
        // Swapped in only now, so the table itself is still written in full and the cancel arrives
        // with the next progress update.
        if (cancelAfterFirstTable)
            OnUpdate = [](TTools &, const TToolsProgress &, bool) { return false; };
    }
    void RoutineSource(TTExportObject &object, QString &text) override
    {
        text += QStringLiteral("P ") + object.ObjectName + QLatin1Char('\n');
    }
};

class ExportFrameTest : public ToolsEngineTest {
protected:
    // Call it after Execute. The text is decoded as UTF-8 to match the code page 65001 that the
    // tools are created with.
    QString Output()
    {
        QFile file(dir.filePath(QStringLiteral("out.txt")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }
    QTemporaryDir dir;
    // A second database, needed to see where one database's frame ends and the next begins.
    test::TestDatabase other;
};

TEST_F(ExportFrameTest, ObjectsGoByKindWithEachDatabaseFramedOnce)
{
    Run(QStringLiteral("INSERT INTO t VALUES (1),(2); CREATE VIEW v AS SELECT id FROM t;"
                       "CREATE PROCEDURE p() SELECT 1"));
    // A MERGE table with an empty union. Although Data is on, the export is expected to write its
    // header and footer without selecting rows, unlike the plain table w beside it.
    side.Query(QStringLiteral("CREATE TABLE `%1`.u (id INT) ENGINE=MERGE UNION=()").arg(other.Name()));
    side.Query(QStringLiteral("CREATE TABLE `%1`.w (id INT)").arg(other.Name()));
    side.Query(QStringLiteral("INSERT INTO `%1`.w VALUES (5)").arg(other.Name()));
    connection->Invalidate();
    // Looked up again because Invalidate may have dropped the object that the old pointer referred
    // to.
    database = connection->DatabaseByName(db.Name());
    TCDatabase *second = connection->DatabaseByName(other.Name());
    ASSERT_NE(second, nullptr);

    TraceExport tool(*connection, 65001, dir.filePath(QStringLiteral("out.txt")));
    ASSERT_FALSE(tool.CreateError());
    tool.Data = true;
    // A view of the first database is listed before the tables of the second: tables go first.
    tool.AddDBObject(*database->TableByName(QStringLiteral("v")));
    // The objects are added as v, p, u, w, t and come out as u, w, t, v, p: tables, then views,
    // then routines, with the order of adding kept among the tables. That is why the second
    // database is written first and the first one needs only a single frame.
    tool.AddDBObject(*database->ProcedureByName(QStringLiteral("p")));
    tool.AddDBObject(*second->TableByName(QStringLiteral("u")));
    tool.AddDBObject(*second->TableByName(QStringLiteral("w")));
    tool.AddDBObject(*database->TableByName(QStringLiteral("t")));
    std::vector<std::pair<int, bool>> progress;
    tool.OnUpdate = [&](TTools &, const TToolsProgress &p, bool force) {
        progress.emplace_back(p.Progress, force);
        return true;
    };
    tool.Execute();

    EXPECT_EQ(tool.ErrorCount, 0);
    const QString a = db.Name(), b = other.Name();
    EXPECT_EQ(Output(), QStringLiteral("FH\nDH %2\nTH u\nTF u\nTH w rows\nR 5\nTF w\nDF %2\nDH %1\nTH t rows\nR 1\nR 2\n"
                                       "TF t\nTH v\nTF v\nP p\nDF %1\nFF\n")
                            .arg(a, b));
    ASSERT_FALSE(progress.empty());
    // The first and last updates are forced, so a display that skips frequent updates still shows
    // the start and the final 100.
    EXPECT_TRUE(progress.front().second);
    EXPECT_EQ(progress.back(), std::make_pair(100, true));
}

TEST_F(ExportFrameTest, ACancelWritesNothingMore)
{
    // The next object lies in another database: its header must not bring the run back.
    Run(QStringLiteral("INSERT INTO t VALUES (1)"));
    // With t2 elsewhere, the cancel falls just where one database would be closed and the next
    // opened.
    side.Query(QStringLiteral("CREATE TABLE `%1`.t2 (id INT)").arg(other.Name()));
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
    TCDatabase *second = connection->DatabaseByName(other.Name());
    ASSERT_NE(second, nullptr);
    TraceExport tool(*connection, 65001, dir.filePath(QStringLiteral("out.txt")));
    tool.Data = true;
    tool.cancelAfterFirstTable = true;
    tool.AddDBObject(*database->TableByName(QStringLiteral("t")));
    tool.AddDBObject(*second->TableByName(QStringLiteral("t2")));
    tool.Execute();
    // A refused update counts as an abort, just like an error without a handler.
    EXPECT_EQ(tool.Success, daAbort);
    // What the cancelled run wrote goes with it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ExportFrameTest, ASkippedSelectWritesTheTableWithoutRows)
{
    Run(QStringLiteral("INSERT INTO t VALUES (1)"));
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
    TraceExport tool(*connection, 65001, dir.filePath(QStringLiteral("out.txt")));
    tool.Data = true;
    tool.AddDBObject(*database->TableByName(QStringLiteral("t")));
    // The table goes away after it was chosen: its definition was read, its rows cannot be.
    ASSERT_NE(database->TableByName(QStringLiteral("t"))->GetFields(), nullptr);
    // Makes sure the fields are already loaded, so that the later failure comes from the SELECT
    // and not from reading the definition.
    ASSERT_GT(database->TableByName(QStringLiteral("t"))->GetFields()->GetCount(), 0);
    // Dropped through side, so the connection still believes that the table exists.
    side.Query(QStringLiteral("DROP TABLE `%1`.t").arg(db.Name()));
    int errors = 0;
    tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
        EXPECT_EQ(error.ErrorType, teDatabase);
        EXPECT_EQ(item.TableName, QStringLiteral("t"));
        ++errors;
        success = daFail;
    };
    tool.Execute();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(tool.ErrorCount, 1);
    // Skipping the SELECT loses only the records: the header is written without a data set, and
    // the footers still follow so the file stays well formed.
    EXPECT_EQ(Output(), QStringLiteral("FH\nDH %1\nTH t\nTF t\nDF %1\nFF\n").arg(db.Name()));
}

TEST_F(ExportFrameTest, AFullDiskFailsTheWriteThatHitIt)
{
    Run(QStringLiteral("INSERT INTO t VALUES (1)"));
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
    // This Linux device can be opened, but writing to it fails as if the disk were full. So
    // CreateError stays empty and the failure shows only while the tool runs.
    TraceExport tool(*connection, 65001, QStringLiteral("/dev/full"));
    ASSERT_FALSE(tool.CreateError());
    tool.Data = true;
    tool.AddDBObject(*database->TableByName(QStringLiteral("t")));
    std::vector<TToolsErrorType> errors;
    tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
        errors.push_back(error.ErrorType);
        EXPECT_FALSE(error.ErrorMessage.isEmpty());
        success = daFail;
    };
    tool.Execute();
    // Each part of the output fails on its own and is skipped: header, database, table, footers.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), teFile);
    // Every counted error has also been put to the handler, none is counted silently.
    EXPECT_EQ(tool.ErrorCount, int(errors.size()));
}

TEST_F(ExportFrameTest, AFileThatCannotBeMadeIsReportedAndNothingRuns)
{
    // The folder "missing" does not exist, so the constructor cannot create the file. It keeps the
    // error for the caller to ask for instead of calling OnError, which could not have been set
    // yet.
    TraceExport tool(*connection, 65001, dir.filePath(QStringLiteral("missing/out.txt")));
    ASSERT_TRUE(tool.CreateError());
    EXPECT_EQ(tool.CreateError()->ErrorType, teFile);
    EXPECT_FALSE(tool.CreateError()->ErrorMessage.isEmpty());
    bool called = false;
    // Notes the call and returns true in one expression. Even the forced first update must not
    // arrive.
    tool.OnUpdate = [&](TTools &, const TToolsProgress &, bool) { return called = true; };
    tool.Execute();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace vx
