// The Excel import against the test server: the same sheet as .xls and .xlsx, each through the
// INSERT path and the LOAD DATA path, must give the same rows; text in a number column stays
// data and is reported.

#include "tools/ImportExcel.h"

#include "model/Field.h"
#include "tests/tools/ImportFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/SheetReader.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::ImportFixture;

const QStringList Books = {u"import.xls"_s, u"import.xlsx"_s};
const QStringList Columns = {u"id"_s, u"name"_s,  u"n"_s,    u"amount"_s, u"day"_s,
                             u"at"_s, u"stamp"_s, u"flag"_s, u"note"_s};

class ImportExcelTest : public ImportFixture {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir();
        ASSERT_TRUE(folder_->isValid());
        // Debian's interpreter, where the packaged writers are installed.
        ASSERT_TRUE(test::ProgramOutput(u"/usr/bin/python3"_s, {QStringLiteral(VX_IMPORT_SHEET_FIXTURES), folder_->path()},
                                        120000));
    }
    static void TearDownTestSuite() { delete folder_; }

    void SetUp() override
    {
        ImportFixture::SetUp();
        Run(u"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, n INT, amount DECIMAL(10,2), "
            u"day DATE, at TIME(3), stamp DATETIME(3), flag TINYINT, note TEXT) "
            u"ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s);
    }

    static std::unique_ptr<TSheetReader> Sheet(const QString &book)
    {
        std::unique_ptr<TSheetReader> sheet = TSheetReader::Open(folder_->filePath(book));
        sheet->SelectSheet(0);
        return sheet;
    }
    // Field I takes sheet column I, the headline skipped.
    static void AddFields(TTImportExcel &tool)
    {
        for (const QString &name : Columns)
            tool.Fields.push_back(tool.Table.FieldByName(name));
        tool.Headline = true;
    }
    // The table's rows by id, "|" between columns, "~" for NULL.
    QStringList Rows(const QString &table)
    {
        QStringList rows;
        for (const QStringList &row :
             side.Query(u"SELECT CONCAT_WS('|', id, name, IFNULL(n, '~'), IFNULL(amount, '~'), IFNULL(day, '~'), "
                        u"IFNULL(at, '~'), IFNULL(stamp, '~'), IFNULL(flag, '~'), IFNULL(note, '~')) "
                        u"FROM `%1`.`%2` ORDER BY id"_s.arg(db.Name(), table)))
            rows << row.at(0);
        return rows;
    }
    QString TableCount(const QString &table)
    {
        return side.Value(
            u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1' AND TABLE_NAME='%2'"_s.arg(
                db.Name(), table));
    }

    static inline QTemporaryDir *folder_ = nullptr;
};

// Every kind of cell arrives as its field reads it, whichever file and path, with the user's
// numbers written "1.234,5"; the empty row is passed over. The injection text in the INT column
// is reported: on the INSERT path its row fails, LOAD DATA keeps its leading number and warns.
TEST_F(ImportExcelTest, BothFilesAndPathsGiveTheSameRows)
{
    const QStringList expected = {
        u"1|Café \"quoted\"|42|-12.50|2024-02-29|13:45:30.000|1999-12-31 23:59:59.000|1|x"_s,
        u"2|it's a\\b, c|-7|0.25|2001-02-03|12:00:00.250|2024-01-01 00:00:00.000|0|~"_s,
        u"3||1234567|100.00|1999-01-02|23:59:59.000|2000-01-01 06:30:00.250|~|ü"_s,
    };
    const QString injected = u"4|inject|1|1.00|2020-05-06|01:02:03.000|2020-05-06 07:08:09.000|1|y"_s;
    const QStringList tempBefore = TempFiles();
    for (const QString &book : Books) {
        // The .xls reader reads whole seconds.
        const QStringList rows =
            book.endsWith(u".xls"_s) ? expected.join(u'/').replace(u".250"_s, u".000"_s).split(u'/') : expected;
        for (const bool loadData : {false, true}) {
            SCOPED_TRACE(book.toStdString() + (loadData ? " (LOAD DATA)" : " (INSERT)"));
            Run(u"TRUNCATE t"_s);
            TCTable &table = Table(u"t"_s);
            connection->LocaleFormat.DecimalSeparator = u',';
            connection->LocaleFormat.ThousandSeparator = u'.';
            const std::unique_ptr<TSheetReader> sheet = Sheet(book);
            TTImportExcel tool(*sheet, loadData, table);
            AddFields(tool);
            std::vector<TToolsErrorType> types;
            QStringList errors;
            tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
                types.push_back(error.ErrorType);
                errors << error.ErrorMessage;
                EXPECT_EQ(item.TableName, u"t"_s);
                success = daFail;
            };
            tool.Execute();
            EXPECT_EQ(tool.Success, daRetry);
            EXPECT_EQ(TableCount(u"t"_s), u"1"_s);
            ASSERT_EQ(types, std::vector<TToolsErrorType>{loadData ? teMessage : teDatabase})
                << errors.join(u'\n').toStdString();
            EXPECT_TRUE(errors[0].contains(u"'n'"_s)) << errors[0].toStdString();
            if (loadData) {
                EXPECT_TRUE(errors[0].contains(u"Warnings: 1"_s)) << errors[0].toStdString();
                EXPECT_EQ(Rows(u"t"_s), rows + QStringList{injected});
            } else {
                EXPECT_EQ(Rows(u"t"_s), rows);
            }
        }
    }
    EXPECT_EQ(TempFiles(), tempBefore);
}

// With UpdateData a row already there under the same key is replaced, on both paths; here the
// column the injection text stands in is text and takes it as it is.
TEST_F(ImportExcelTest, UpdateDataReplacesARowWithTheSameKey)
{
    Run(u"CREATE TABLE u LIKE t"_s);
    Run(u"ALTER TABLE u MODIFY n VARCHAR(40)"_s);
    for (const bool loadData : {false, true}) {
        SCOPED_TRACE(loadData ? "LOAD DATA" : "INSERT");
        Run(u"TRUNCATE u"_s);
        Run(u"INSERT INTO u (id, name, n) VALUES (1, 'old', 'old')"_s);
        TCTable &table = Table(u"u"_s);
        const std::unique_ptr<TSheetReader> sheet = Sheet(u"import.xlsx"_s);
        TTImportExcel tool(*sheet, loadData, table);
        AddFields(tool);
        tool.UpdateData = true;
        QStringList errors;
        tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            errors << error.ErrorMessage;
            success = daFail;
        };
        tool.Execute();
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(id, ':', name, ':', n ORDER BY id SEPARATOR '/') FROM `%1`.u"_s.arg(
                      db.Name())),
                  u"1:Café \"quoted\":42/2:it's a\\b, c:-7/3::1234567/4:inject:1); DROP TABLE t; --"_s);
    }
}

// Cancel once every row was sent rolls all of them back, on both paths, and leaves no
// temporary file; the progress counts sheet rows, the headline among them.
TEST_F(ImportExcelTest, CancelAfterTheLastRowKeepsNoRowAndNoTemporaryFile)
{
    const QStringList tempBefore = TempFiles();
    for (const bool loadData : {false, true}) {
        SCOPED_TRACE(loadData ? "LOAD DATA" : "INSERT");
        TCTable &table = Table(u"t"_s);
        const std::unique_ptr<TSheetReader> sheet = Sheet(u"import.xlsx"_s);
        TTImportExcel tool(*sheet, loadData, table);
        AddFields(tool);
        tool.OnError = [](TTools &, const TToolsError &, const TToolsItem &, TDataAction &success) {
            success = daFail;
        };
        qint64 sum = -1;
        tool.OnUpdate = [&](TTools &, const TToolsProgress &progress, bool force) {
            sum = progress.RecordsSum;
            return !(force && progress.RecordsDone == progress.RecordsSum);
        };
        tool.Execute();
        EXPECT_EQ(tool.Success, daAbort);
        EXPECT_EQ(sum, 6);
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(db.Name())), u"0"_s);
        EXPECT_EQ(TempFiles(), tempBefore);
    }
    EXPECT_EQ(QDir::tempPath(), QDir(temp.path()).canonicalPath());
}

} // namespace
} // namespace vx
