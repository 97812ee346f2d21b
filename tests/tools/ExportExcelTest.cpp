// The Excel export against the test server, its workbooks read back by an independent reader
// (openpyxl): sheet names, the headline, typed cells, the row limit and the temporary files.

#include "tools/ExportExcel.h"

#include "access/MySQLDataSet.h"
#include "tests/model/TableFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace vx {
namespace {

using test::TableFixture;

// Serves a data set to the exporter as a grid. The selection is fixed at construction and handed
// back in the given order, as record numbers counted from zero: {2, 0} over the ids 1, 2, 3 means
// id 3 first, then id 1. The data set is held by reference and must outlive the grid.
class TestGrid : public TTExportGrid {
public:
    TestGrid(TMySQLDataSet &dataSet, std::vector<qint64> selected) : dataSet_(dataSet), selected_(std::move(selected))
    {}
    TDataSet &DataSet() const override { return dataSet_; }
    std::vector<TField *> VisibleFields() const override
    {
        std::vector<TField *> fields;
        for (const auto &field : dataSet_.Fields())
            fields.push_back(field.get());
        return fields;
    }
    std::vector<qint64> SelectedRecNos() const override { return selected_; }

private:
    TMySQLDataSet &dataSet_;
    std::vector<qint64> selected_;
};

// The system's interpreter, which has the distribution's openpyxl.
const QString Python = QStringLiteral("/usr/bin/python3");

// Each sheet as its rows, each cell as "type|value" ("d" for a date cell), an empty cell as "".
const char *const ReadWorkbook = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row):
        cells = []
        for cell in row:
            if cell.value is None:
                cells.append('')
            else:
                cells.append(('d' if cell.is_date else cell.data_type) + '|' + str(cell.value))
        while cells and cells[-1] == '':
            cells.pop()
        rows.append(cells)
    sheets.append({'name': sheet.title, 'rows': rows})
print(json.dumps(sheets))
)";

// Keeps a tool's output and its temporary files in two separate folders, so that a test can check
// that nothing stays behind in the second while the workbook remains in the first. Errors are
// gathered for the test to compare instead of failing it at once.
class ExportExcelTest : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(temp.isValid());
        // The workbook's temporary folder goes below a folder of this test's own.
        oldTemp_ = qgetenv("TMPDIR");
        // The temporary path is taken from this variable, so it must be set before a tool runs.
        // dir and temp are members and were created earlier, below the former path.
        qputenv("TMPDIR", temp.path().toUtf8());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process. Without this, later tests would look for
        // their temporary folder at a path that disappears with temp.
        qputenv("TMPDIR", oldTemp_);
        TableFixture::TearDown();
    }
    // Tests call this between creating tables with Run and looking them up by name. The database
    // pointer is fetched again after Invalidate, so pointers obtained before the call should not
    // be relied on.
    void Reload()
    {
        connection->Invalidate();
        database = connection->DatabaseByName(db.Name());
        ASSERT_NE(database, nullptr);
    }
    // Sheet name -> rows of "type|value" cells.
    std::vector<std::pair<QString, std::vector<QStringList>>> Workbook(const QString &fileName)
    {
        const std::optional<QByteArray> output =
            test::ProgramOutput(Python, {QStringLiteral("-c"), QString::fromUtf8(ReadWorkbook), fileName}, 120000);
        EXPECT_TRUE(output.has_value());
        std::vector<std::pair<QString, std::vector<QStringList>>> sheets;
        // When the program gave no output, the empty byte array parses to a null document and the
        // loop has no rounds. The caller then gets an empty list and stops at its own check of the
        // sheet count.
        for (const QJsonValue &sheet : QJsonDocument::fromJson(output.value_or(QByteArray())).array()) {
            std::vector<QStringList> rows;
            for (const QJsonValue &row : sheet[QStringLiteral("rows")].toArray()) {
                // Rows differ in length, as the script drops empty cells from the end: a blank row
                // arrives as an empty list, while an empty cell between filled ones stays as an
                // empty string.
                QStringList cells;
                for (const QJsonValue &cell : row.toArray())
                    cells.append(cell.toString());
                rows.push_back(cells);
            }
            sheets.emplace_back(sheet[QStringLiteral("name")].toString(), rows);
        }
        return sheets;
    }
    // Runs the tool with a handler that records each error and replies with answer. The default
    // daAbort suits runs that should meet no error; the row limit test passes daFail to let the
    // export carry on with its next table.
    void Execute(TTExportExcel &tool, TDataAction answer = daAbort)
    {
        // The handler stays on the tool after this method returns, which is why answer is captured
        // by value.
        tool.OnError = [this, answer](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            errors.append(error.ErrorMessage);
            errorTypes.push_back(error.ErrorType);
            success = answer;
        };
        tool.Execute();
    }
    QStringList TempEntries() const
    {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QTemporaryDir temp;
    QStringList errors;
    std::vector<TToolsErrorType> errorTypes;

private:
    QByteArray oldTemp_;
};

TEST_F(ExportExcelTest, TwoTablesGiveTwoSheetsOfTypedCellsBelowTheHeadline)
{
    // Both long names share their first 31 characters; "/" may not stand in a sheet name.
    Run(QStringLiteral(
        "CREATE TABLE quarterly_figures_of_the_northern_region_a (id INT, name VARCHAR(20), amount DECIMAL(10,2), "
        "  born DATE, seen DATETIME, data BLOB, note TEXT, f DOUBLE, big BIGINT, t TIME);"
        "INSERT INTO quarterly_figures_of_the_northern_region_a VALUES "
        "  (1, 'alpha \u00e9', 12.50, '2020-01-02', '2020-01-02 03:04:05', x'00FF', 'n', 1.5, 9007199254740993, "
        "   '12:34:56'),"
        "  (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        "  (3, '', -0.25, '0000-00-00', '1899-12-31 00:00:00', '', NULL, -2e-3, -1, '-01:00:00');"
        "CREATE TABLE quarterly_figures_of_the_northern_region_b (i INT);"
        "CREATE TABLE `x/y` (i INT); INSERT INTO `x/y` VALUES (7)"));
    Reload();
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    TTExportExcel tool(*connection, 65001, file);
    ASSERT_FALSE(tool.CreateError());
    EXPECT_FALSE(QFile::exists(file)) << "written beside its place until the run completes";
    tool.Structure = true;
    tool.Data = true;
    for (const char *name :
         {"quarterly_figures_of_the_northern_region_a", "x/y", "quarterly_figures_of_the_northern_region_b"})
        tool.AddDBObject(*database->TableByName(QString::fromLatin1(name)));
    std::vector<std::pair<int, bool>> progress;
    QStringList tempDuringRun;
    tool.OnUpdate = [&](TTools &, const TToolsProgress &p, bool force) {
        progress.emplace_back(p.Progress, force);
        // The folder is looked for on each call until it first appears, then the entry stays as it
        // was. The mask 0x7077 keeps the owner, group and other bits and leaves out Qt's user
        // bits, so a folder open to its owner alone gives 7000.
        if (tempDuringRun.isEmpty())
            for (const QFileInfo &info : QDir(temp.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                // Owner and user are one here; group and others get nothing.
                tempDuringRun.append(info.fileName() + QLatin1Char(' ') +
                                     QString::number(int(info.permissions() & 0x7077), 16));
        return true;
    };
    Execute(tool);
    EXPECT_EQ(errors, QStringList());

    const auto sheets = Workbook(file);
    ASSERT_EQ(sheets.size(), 3u);
    // A sheet name may have 31 characters. The first long name is cut there; the second would be
    // cut to the same text, so it keeps 29 characters and adds "~2", again 31 in all.
    EXPECT_EQ(sheets[0].first, QStringLiteral("quarterly_figures_of_the_northe"));
    EXPECT_EQ(sheets[1].first, QStringLiteral("x_y"));
    EXPECT_EQ(sheets[2].first, QStringLiteral("quarterly_figures_of_the_nort~2"));
    // The second row is empty because a blank row follows the headline. Numbers are stored as
    // doubles, so 9007199254740993, which is 2^53 + 1, comes back as 9007199254740992. An empty
    // BLOB still shows its placeholder while a NULL one leaves the cell empty, and the empty name
    // reads back like a NULL. TIME values are written as text.
    const std::vector<QStringList> expected = {
        {QStringLiteral("s|id"), QStringLiteral("s|name"), QStringLiteral("s|amount"), QStringLiteral("s|born"),
         QStringLiteral("s|seen"), QStringLiteral("s|data"), QStringLiteral("s|note"), QStringLiteral("s|f"),
         QStringLiteral("s|big"), QStringLiteral("s|t")},
        {},
        {QStringLiteral("n|1"), QStringLiteral("s|alpha \u00e9"), QStringLiteral("n|12.5"),
         QStringLiteral("d|2020-01-02 00:00:00"), QStringLiteral("d|2020-01-02 03:04:05"), QStringLiteral("s|<BLOB>"),
         QStringLiteral("s|n"), QStringLiteral("n|1.5"), QStringLiteral("n|9007199254740992"),
         QStringLiteral("s|12:34:56")},
        // NULL leaves the cell empty.
        {QStringLiteral("n|2")},
        // What a sheet cannot hold as a date stays text.
        {QStringLiteral("n|3"), QString(), QStringLiteral("n|-0.25"), QStringLiteral("s|0000-00-00"),
         QStringLiteral("s|1899-12-31 00:00:00"), QStringLiteral("s|<BLOB>"), QString(), QStringLiteral("n|-0.002"),
         QStringLiteral("n|-1"), QStringLiteral("s|-01:00:00")},
    };
    EXPECT_EQ(sheets[0].second, expected);
    EXPECT_EQ(sheets[1].second, (std::vector<QStringList>{{QStringLiteral("s|i")}, {}, {QStringLiteral("n|7")}}));

    // Rows count for the first half; the workbook's write fills the second.
    ASSERT_FALSE(progress.empty());
    for (const auto &[value, force] : progress) {
        if (!force) {
            EXPECT_LE(value, 50);
        }
    }
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [](const auto &p) { return p.second && p.first >= 50 && p.first <= 75; }));
    EXPECT_EQ(progress.back(), std::make_pair(100, true));
    // The sheets waited in a folder of the user's own, gone after the run.
    ASSERT_EQ(tempDuringRun.size(), 1);
    EXPECT_TRUE(tempDuringRun.at(0).endsWith(QStringLiteral(" 7000"))) << tempDuringRun.at(0).toStdString();
    EXPECT_EQ(TempEntries(), QStringList());
}

TEST_F(ExportExcelTest, AGridOfTwoSelectedRowsGivesThoseTwo)
{
    Run(QStringLiteral("CREATE TABLE g (id INT, name VARCHAR(10)); "
                       "INSERT INTO g VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    TMySQLDataSet rows;
    ASSERT_TRUE(
        connection->RunSQL(&rows, QStringLiteral("SELECT id AS Id, name FROM `%1`.g ORDER BY id").arg(db.Name())));
    TestGrid grid(rows, {2, 0});
    const QString file = dir.filePath(QStringLiteral("grid.xlsx"));
    TTExportExcel tool(*connection, 65001, file);
    // Structure is not set, so there is no headline and no blank row below it.
    tool.Data = true;
    tool.AddDBGrid(grid);
    Execute(tool);
    EXPECT_EQ(errors, QStringList());
    const auto sheets = Workbook(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, QStringLiteral("Sheet1"));
    // Without the headline the data begin in the first row.
    EXPECT_EQ(sheets[0].second, (std::vector<QStringList>{{QStringLiteral("n|3"), QStringLiteral("s|three")},
                                                          {QStringLiteral("n|1"), QStringLiteral("s|one")}}));
}

TEST_F(ExportExcelTest, SheetNamesFitTheFormat)
{
    // The taken names are held in lower case, and Sales still has to clash with sales. With
    // sales~2 taken too, the next free number is 3.
    QSet<QString> used{QStringLiteral("sales"), QStringLiteral("sales~2")};
    // The last case has 30 letters and one character of two UTF-16 units, 32 in all. A cut after
    // 31 would leave half a pair, so the name ends at 30.
    struct Case {
        QString name, expected;
    } cases[] = {
        {QStringLiteral("a[b]c:d*e?f/g\\h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("'quoted'"), QStringLiteral("_quoted_")},
        {QString(), QStringLiteral("Sheet")},
        {QStringLiteral("Sales"), QStringLiteral("Sales~3")}, // ignoring case
        {QString(40, QLatin1Char('x')), QString(31, QLatin1Char('x'))},
        // A character outside the basic plane is not cut in half.
        {QString(30, QLatin1Char('x')) + QStringLiteral("\U0001F600"), QString(30, QLatin1Char('x'))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTExportExcel::SheetName(c.name, used), c.expected) << c.name.toStdString();
}

// A sheet ends at 1,048,576 rows: what does not fit is reported, and the workbook still holds
// the rows that do.
TEST_F(ExportExcelTest, RowsPastTheSheetLimitAreReported)
{
    // Of the sheet's 1,048,576 rows the headline and the blank row take two, leaving 1,048,574 for
    // data, and the table has 1,048,575. The seq_1_to_N tables come from MariaDB's Sequence
    // engine, so the test needs a server that has it.
    Run(QStringLiteral("CREATE TABLE big (i INT); INSERT INTO big SELECT seq FROM seq_1_to_1048575;"
                       "CREATE TABLE small (i INT); INSERT INTO small VALUES (1)"));
    Reload();
    const QString file = dir.filePath(QStringLiteral("big.xlsx"));
    TTExportExcel tool(*connection, 65001, file);
    tool.Structure = true; // rows 0 and 1: one data row too many
    tool.Data = true;
    tool.AddDBObject(*database->TableByName(QStringLiteral("big")));
    tool.AddDBObject(*database->TableByName(QStringLiteral("small")));
    // The answer daFail gives up on big without ending the run, so small still gets its sheet.
    Execute(tool, daFail);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errorTypes.at(0), teMessage);
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("1048576"))) << errors.at(0).toStdString();
    EXPECT_EQ(tool.Success, daRetry);
    // The small table behind it was written: the workbook is complete.
    const std::optional<QByteArray> output =
        test::ProgramOutput(Python,
                            {QStringLiteral("-c"),
                             QStringLiteral("import sys, openpyxl\n"
                                            "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                            "print(book.sheetnames, book['big'].max_row, book['small']['A3'].value)"),
                             file},
                            300000);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(QString::fromUtf8(*output).trimmed(),
              QStringLiteral("['big', 'small'] 1048576 1"));
    EXPECT_EQ(TempEntries(), QStringList());
}

TEST_F(ExportExcelTest, ACancelledRunLeavesNoTemporaryFiles)
{
    Run(QStringLiteral("CREATE TABLE t (i INT); INSERT INTO t SELECT seq FROM seq_1_to_3000"));
    Reload();
    const QString file = dir.filePath(QStringLiteral("t.xlsx"));
    TTExportExcel tool(*connection, 65001, file);
    tool.Data = true;
    tool.AddDBObject(*database->TableByName(QStringLiteral("t")));
    bool sawFolder = false;
    tool.OnUpdate = [&](TTools &, const TToolsProgress &, bool force) {
        // Once true, it stays true. It proves that a temporary folder did exist during the run,
        // without which the empty list afterwards would prove nothing.
        sawFolder = sawFolder || !TempEntries().isEmpty();
        // The first call that may be cancelled cancels.
        return force;
    };
    Execute(tool);
    EXPECT_EQ(tool.Success, daAbort);
    EXPECT_TRUE(sawFolder);
    EXPECT_EQ(TempEntries(), QStringList());
    // Nothing was written into the file.
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

} // namespace
} // namespace vx
