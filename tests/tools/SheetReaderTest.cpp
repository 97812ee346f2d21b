// Workbook reading: .xls and .xlsx files written by other programs, checked against an
// independent reader; hand-written .xlsx parts the writers never produce; date systems and
// number formats; damaged files.

#include "tools/SheetReader.h"
#include "tools/SheetError.h"
#include "tools/XlsxReader.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of the bytes allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Holds what the workbook tests share: a temporary folder of generated workbooks and the JSON
// record of what another reader found in them. Both are made once, before the first test of the
// suite, and live behind static pointers until the last one has run. A test names a file, and Open
// turns the name into a path in that folder, opens the workbook and selects a sheet, after which
// cells can be asked for by zero-based row and column. The tests treat the generated files as
// read-only, so their order does not matter.
class SheetReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist before the script runs, because its path is handed over as the
        // script's argument. It starts out empty, so expected.json is there to be read only once
        // the script has succeeded.
        folder_ = new QTemporaryDir();
        ASSERT_TRUE(folder_->isValid());
        // Debian's interpreter, where the packaged writers and reader are installed.
        ASSERT_TRUE(test::ProgramOutput(u"/usr/bin/python3"_s, {QStringLiteral(VX_SHEET_FIXTURES), folder_->path()},
                                        120000))
            << "the workbook writers failed";
        QFile expected(folder_->filePath(u"expected.json"_s));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        expected_ = new QJsonObject(QJsonDocument::fromJson(expected.readAll()).object());
    }
    static void TearDownTestSuite()
    {
        delete expected_;
        // Deleting the QTemporaryDir also removes the directory and every workbook in it,
        // including any a test wrote there itself.
        delete folder_;
    }

    static QString Path(const QString &name) { return folder_->filePath(name); }

    // Opening and selecting are separate steps of the reader, and cells belong to the selected
    // sheet, so this does both. An ESheetError from either step goes through to the calling test.
    // A test that must tell the two steps apart calls TSheetReader::Open directly.
    static std::unique_ptr<TSheetReader> Open(const QString &name, int sheet = 0)
    {
        std::unique_ptr<TSheetReader> reader = TSheetReader::Open(Path(name));
        reader->SelectSheet(sheet);
        return reader;
    }

    static inline QTemporaryDir *folder_ = nullptr;
    static inline QJsonObject *expected_ = nullptr;
};

// Gives tables of expected values one text form for valid and invalid results alike.
// QDateTime::toString would return an empty string for an invalid value, and "invalid" is easier
// to read in a failure. Milliseconds are included so that a rounding error below a second shows
// up.
QString DateTimeText(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) : u"invalid"_s;
}

// Every cell the independent reader finds, with the same kind and value, and no cell more.
TEST_F(SheetReaderTest, AgreesWithAnIndependentReader)
{
    for (const QString &name : expected_->keys()) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject book = expected_->value(name).toObject();
        const std::unique_ptr<TSheetReader> reader = Open(name);
        QStringList sheets;
        for (const QJsonValue &sheet : book[u"sheets"_s].toArray())
            sheets << sheet.toString();
        EXPECT_EQ(reader->SheetNames(), sheets);
        EXPECT_EQ(reader->Date1904(), book[u"date1904"_s].toBool());

        const QJsonArray cells = book[u"cells"_s].toArray();
        const bool xls = name.endsWith(u".xls"_s);
        for (const QJsonValue &value : cells) {
            // Each entry is an array of row, column, kind and value. The value's JSON type depends
            // on the kind: text and dates are strings, numbers are doubles, booleans are true or
            // false.
            const QJsonArray cell = value.toArray();
            const int row = cell[0].toInt();
            const int column = cell[1].toInt();
            const QString kind = cell[2].toString();
            SCOPED_TRACE(u"%1 at %2,%3"_s.arg(kind).arg(row).arg(column).toStdString());
            const TSheetCellType type = reader->CellType(row, column);
            if (kind == u"text") {
                EXPECT_EQ(type, sctText);
                EXPECT_EQ(reader->CellText(row, column), cell[3].toString());
            } else if (kind == u"number") {
                EXPECT_EQ(type, sctNumber);
                // Compared exactly, without a tolerance: both readers start from the same stored
                // number, so a difference in the last bit is a difference in parsing.
                EXPECT_EQ(reader->CellValue(row, column).toDouble(), cell[3].toDouble());
            } else if (kind == u"bool") {
                // freexl hands booleans over as the numbers they are stored as.
                EXPECT_EQ(type, xls ? sctNumber : sctBoolean);
                EXPECT_EQ(reader->CellValue(row, column).toInt(), cell[3].toBool() ? 1 : 0);
            } else if (kind == u"date") {
                // The record has one kind for dates, times and both together, so any of the three
                // types is accepted here. The value check below is what tells them apart.
                EXPECT_TRUE(type == sctDate || type == sctDateTime || type == sctTime) << int(type);
                const QString text = cell[3].toString();
                const QDateTime dateTime = reader->CellDateTime(row, column);
                // Eight characters are a time of day such as 13:45:30, while a date with its time,
                // such as 2024-02-29 00:00:00, has nineteen. For a bare time only the time part is
                // compared, since the day that CellDateTime attaches to it is not in the record.
                if (text.size() == 8)
                    EXPECT_EQ(dateTime.time().toString(u"HH:mm:ss"_s), text);
                else
                    EXPECT_EQ(dateTime.toString(u"yyyy-MM-dd HH:mm:ss"_s), text);
            } else {
                ADD_FAILURE() << "unexpected kind";
            }
        }
        // The loop above proves that each recorded cell is read, but would not notice extra ones.
        // Counting the non-empty cells of the used range and comparing with the record's size
        // closes that gap.
        const TSheetRange range = reader->UsedRange();
        int found = 0;
        for (int row = range.FirstRow; row <= range.LastRow; ++row)
            for (int column = range.FirstColumn; column <= range.LastColumn; ++column)
                found += reader->CellType(row, column) != sctEmpty;
        EXPECT_EQ(found, cells.size());
    }
}

// Runs one table against four workbooks, so the two formats and the two date systems have to give
// the same answers for the same content. The stored serials differ: 2024-02-29 is 45351 in the
// 1900 system and 43889 in the 1904 system, 1,462 days apart, yet both must read as the same date.
TEST_F(SheetReaderTest, ReadsTheKindsOfCellsFromBothFormatsAndDateSystems)
{
    // Rows and columns count from zero, so {2, 3} is the cell D3. The value column fixes the
    // QVariant's type as well as its content, for instance qint64 for 42 but double for 3.25.
    // -1e20 has no fraction either, but lies outside the range of qint64 and therefore has to stay
    // a double.
    struct Case {
        int row, column;
        TSheetCellType type;
        const char *text;
        QVariant value;
    };
    const Case cases[] = {
        {1, 1, sctText, "Name", u"Name"_s},
        {2, 1, sctText, "Grüße ✓", u"Grüße ✓"_s},
        {2, 2, sctNumber, "42", qint64(42)},
        {2, 3, sctDate, "2024-02-29", QDate(2024, 2, 29)},
        {2, 4, sctTime, "13:45:30", QTime(13, 45, 30)},
        {4, 1, sctText, "a;b", u"a;b"_s},
        {4, 2, sctNumber, "3.25", 3.25},
        {4, 3, sctDateTime, "1999-12-31 23:59:59", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {4, 4, sctTime, "00:00:01", QTime(0, 0, 1)},
        {5, 2, sctNumber, "-1e+20", -1e20},
        {5, 3, sctDate, "2000-01-01", QDate(2000, 1, 1)},
        {6, 2, sctNumber, "1234567890123", qint64(1234567890123)},
        {6, 3, sctDate, "1904-01-02", QDate(1904, 1, 2)},
        {3, 2, sctEmpty, "", QVariant()},
        {2, 0, sctEmpty, "", QVariant()},
    };
    for (const QString &name : {u"book1900.xls"_s, u"book1904.xls"_s, u"book1900.xlsx"_s, u"book1904.xlsx"_s}) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<TSheetReader> reader = Open(name);
        // Only the first two names are compared because a workbook may hold more: book1900.xlsx
        // has a third sheet, which the test of large parts reads.
        EXPECT_EQ(reader->SheetNames().mid(0, 2), QStringList({u"Data"_s, u"Zweite Übersicht"_s}));
        const TSheetRange range = reader->UsedRange();
        EXPECT_EQ(range.FirstRow, 1);
        EXPECT_EQ(range.LastRow, 6);
        EXPECT_EQ(range.FirstColumn, 1); // the sheet begins in column B
        EXPECT_EQ(range.LastColumn, 5);
        EXPECT_FALSE(reader->RowEmpty(2));
        // Row 3 lies between filled rows, so it is inside the used range and still has to be
        // reported as empty.
        EXPECT_TRUE(reader->RowEmpty(3));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(reader->CellType(c.row, c.column), c.type);
            EXPECT_EQ(reader->CellText(c.row, c.column), QString::fromUtf8(c.text));
            const QVariant value = reader->CellValue(c.row, c.column);
            // The types are compared on their own because QVariant's equality converts between
            // numeric types: a double 42.0 would pass as equal to a qint64 42.
            EXPECT_EQ(value.metaType(), c.value.metaType());
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(reader->CellText(6, 1), QString(8000, u'x'));
        const bool xls = name.endsWith(u".xls"_s);
        EXPECT_EQ(reader->CellType(2, 5), xls ? sctNumber : sctBoolean);
        EXPECT_EQ(reader->CellText(4, 5), xls ? u"0"_s : u"FALSE"_s);
        // A number read as a date goes by the workbook's own epoch.
        EXPECT_EQ(reader->CellDateTime(2, 2).date(), reader->Date1904() ? QDate(1904, 2, 12) : QDate(1900, 2, 11));
        EXPECT_FALSE(reader->CellDateTime(2, 1).isValid());

        // Selecting another sheet has to replace everything known of the first. Cell (2, 2) held
        // 42 there and must now be empty, and the used range has to start again at row 0.
        reader->SelectSheet(1);
        EXPECT_EQ(reader->SelectedSheet(), 1);
        EXPECT_EQ(reader->UsedRange().FirstRow, 0);
        EXPECT_EQ(reader->UsedRange().LastColumn, 0);
        EXPECT_EQ(reader->CellText(0, 0), u"x"_s);
        EXPECT_EQ(reader->CellType(2, 2), sctEmpty);
    }
}

// A sheet far larger than one block of inflated XML, and a shared string across blocks.
TEST_F(SheetReaderTest, ReadsLargePartsBlockByBlock)
{
    const std::unique_ptr<TSheetReader> reader = Open(u"book1900.xlsx"_s, 2);
    const TSheetRange range = reader->UsedRange();
    EXPECT_EQ(range.FirstRow, 0);
    EXPECT_EQ(range.LastRow, 19999);
    EXPECT_EQ(range.LastColumn, 2);
    // The rows are spread over the whole sheet, first and last included, so the reader has to pass
    // over thousands of rows between two requests and still land on the right one. Each value
    // follows from its row: row 4711 holds 4712, "row 4712" and 2356.
    for (int row : {0, 4711, 12345, 19999}) {
        EXPECT_EQ(reader->CellValue(row, 0), QVariant(qint64(row + 1)));
        EXPECT_EQ(reader->CellText(row, 1), u"row %1"_s.arg(row + 1));
        EXPECT_EQ(reader->CellValue(row, 2).toDouble(), (row + 1) * 0.5);
    }
    const std::unique_ptr<TSheetReader> crafted = Open(u"crafted.xlsx"_s);
    // The euro sign takes three bytes in UTF-8, so each repeat is five bytes and the whole text
    // 350,000. The end of a block can therefore fall inside the text, and even inside a character,
    // and the pieces must join without loss.
    QString big;
    for (int i = 0; i < 70000; ++i)
        big += u"ab\u20ac"_s;
    EXPECT_EQ(crafted->CellText(5, 0), big);
}

// A sheet is read row by row: while every cell of a sheet of 180,000 is read, the memory in
// use grows by less than a quarter of what holding the cells would take. Observed through the
// sanitizer's allocator, so only in such builds.
TEST_F(SheetReaderTest, MemoryIsBoundedByTheRow)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int rows = 30000;
    // Written into the shared folder under a name that expected.json does not list, so the
    // comparison with the independent reader does not pick it up.
    const QString path = Path(u"big.xlsx"_s);
    ASSERT_TRUE(test::ProgramOutput(u"/usr/bin/python3"_s,
                                    {u"-c"_s, u"import openpyxl, sys\n"
                                              "wb = openpyxl.Workbook(write_only=True)\nws = wb.create_sheet('Big')\n"
                                              "for i in range(%1): ws.append([i, i * 0.5, i + 1, i + 2, i + 3, i + 4])\n"
                                              "wb.save(sys.argv[1])\n"_s.arg(rows),
                                     path},
                                    300000))
        << "openpyxl failed";

    // Taken after the file is written and before it is opened, so that whatever the reader
    // allocates on opening counts towards the growth.
    const size_t before = __sanitizer_get_current_allocated_bytes();
    size_t peak = before;
    const std::unique_ptr<TSheetReader> reader = Open(u"big.xlsx"_s);
    ASSERT_EQ(reader->UsedRange().LastRow, rows - 1);
    qint64 sum = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 6; ++column) {
            // Every cell is fetched, though only the first column is summed, so that the reader
            // has to produce all six values of a row.
            const QVariant value = reader->CellValue(row, column);
            if (column == 0)
                sum += value.toLongLong();
        }
        // Asking the allocator is sampled every 4096 rows, which gives eight samples over 30,000
        // rows. Memory that piled up with the rows would show in the later ones.
        if (row % 4096 == 0)
            peak = std::max(peak, __sanitizer_get_current_allocated_bytes());
    }
    // Column 0 holds 0 to 29,999, so the sum must be 449,985,000. A skipped or repeated row would
    // change it.
    EXPECT_EQ(sum, qint64(rows) * (rows - 1) / 2);
    // Row 7 was passed long ago and, with memory bounded by the row, is no longer held, so the
    // reader has to find it again. Column 2 holds the row number plus one, hence 8. The peak was
    // taken in the loop, so this step does not count towards it.
    EXPECT_EQ(reader->CellValue(7, 2), QVariant(qint64(8))); // back to an earlier row
    // Held whole, 180,000 cells take more than 4 MB.
    EXPECT_LT(peak - before, size_t(1000000));
#else
    GTEST_SKIP() << "the allocator's count is known only under a sanitizer";
#endif
}

// What the common writers never write: shared and rich strings, escapes, formula results,
// errors, booleans, ISO dates, cells and rows without their place, number formats of every
// kind, the days around the 29th February 1900 that never was, rows out of order.
TEST_F(SheetReaderTest, ReadsHandWrittenParts)
{
    // text1900 is what the cell shows in the workbook of the 1900 system, and text1904 what it
    // shows in the other, or null where both agree. dateTime1900 is in the form DateTimeText gives
    // and is compared for the 1900 workbook only.
    struct Case {
        int row, column;
        TSheetCellType type;
        const char *text1900;
        const char *dateTime1900;
        const char *text1904; // where the 1904 system differs
    };
    // The same serial means a later day in the 1904 system: 45351 at (2, 2) is 2024-02-29 in one
    // and 2028-03-01 in the other. Serial 60 at (2, 7) is a date by its format but has no day in
    // the 1900 system, so the number itself is shown and CellDateTime is invalid. The duration at
    // (2, 0) counts its hours past a day, 25:30:00, while CellDateTime gives one day and an hour
    // and a half: 1 January 1900, 01:30.
    const Case cases[] = {
        {0, 0, sctText, "plain", "invalid", nullptr},
        {0, 1, sctText, "bold and  more ", "invalid", nullptr},
        {0, 2, sctText, "line\r\nbreak _x0041_", "invalid", nullptr},
        {0, 3, sctText, "", "invalid", nullptr},
        {0, 4, sctText, "inline", "invalid", nullptr},
        {1, 0, sctText, "formula text", "invalid", nullptr},
        {1, 1, sctError, "#DIV/0!", "invalid", nullptr},
        {1, 2, sctBoolean, "TRUE", "invalid", nullptr},
        {1, 3, sctBoolean, "FALSE", "invalid", nullptr},
        {1, 4, sctNumber, "1500", "1904-02-08 00:00:00.000", nullptr},
        {1, 5, sctEmpty, "", "invalid", nullptr},
        {1, 6, sctEmpty, "", "invalid", nullptr},
        {2, 0, sctTime, "25:30:00", "1900-01-01 01:30:00.000", nullptr},
        {2, 1, sctTime, "12:30:00", "1899-12-30 12:30:00.000", "12:30:00"},
        {2, 2, sctDate, "2024-02-29", "2024-02-29 00:00:00.000", "2028-03-01"},
        {2, 3, sctNumber, "0.125", "1899-12-30 03:00:00.000", nullptr},
        {2, 4, sctTime, "18:00:00", "1899-12-30 18:00:00.000", nullptr},
        {2, 5, sctDate, "1900-01-01", "1900-01-01 00:00:00.000", "1904-01-02"},
        {2, 6, sctDate, "1900-02-28", "1900-02-28 00:00:00.000", "1904-02-29"},
        {2, 7, sctDate, "60", "invalid", "1904-03-01"},
        {2, 8, sctDate, "1900-03-01", "1900-03-01 00:00:00.000", "1904-03-02"},
        // In a gap of the local time (the test runs in Europe/Berlin): the value stays.
        {2, 9, sctDateTime, "2024-03-31 02:30:00", "2024-03-31 02:30:00.000", "2028-04-01 02:30:00"},
        {2, 10, sctDateTime, "1999-12-31 12:00:00", "1999-12-31 12:00:00.000", "2004-01-01 12:00:00"},
        {2, 11, sctDateTime, "2024-02-29 13:45:30.250", "2024-02-29 13:45:30.250", nullptr},
        {2, 12, sctDate, "2024-02-29", "2024-02-29 00:00:00.000", nullptr},
        {2, 13, sctNumber, "0.25", "1899-12-30 06:00:00.000", nullptr},
        {3, 1, sctText, "four", "invalid", nullptr},
        {4, 0, sctNumber, "1", "1900-01-01 00:00:00.000", nullptr},
        {4, 1, sctEmpty, "", "invalid", nullptr},
        {4, 2, sctNumber, "3", "1900-01-03 00:00:00.000", nullptr},
    };
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904" : "1900");
        const std::unique_ptr<TSheetReader> reader = Open(date1904 ? u"crafted1904.xlsx"_s : u"crafted.xlsx"_s);
        EXPECT_EQ(reader->Date1904(), date1904);
        EXPECT_EQ(reader->SheetNames(), QStringList({u"Cells"_s, u"Corner"_s}));
        const TSheetRange range = reader->UsedRange();
        EXPECT_EQ(range.FirstRow, 0);
        // Row 5 is not in the table above; it holds the long shared string that the test of large
        // parts compares.
        EXPECT_EQ(range.LastRow, 5);
        EXPECT_EQ(range.FirstColumn, 0);
        EXPECT_EQ(range.LastColumn, 13);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text1900);
            EXPECT_EQ(reader->CellType(c.row, c.column), c.type);
            const char *text = date1904 && c.text1904 ? c.text1904 : c.text1900;
            EXPECT_EQ(reader->CellText(c.row, c.column), QString::fromUtf8(text));
            if (!date1904) {
                EXPECT_EQ(DateTimeText(reader->CellDateTime(c.row, c.column)), QString::fromUtf8(c.dateTime1900));
            }
        }
        // A duration past a day stays a text; a time of day is a time whatever the date system.
        EXPECT_EQ(reader->CellValue(2, 0), QVariant(u"25:30:00"_s));
        EXPECT_EQ(reader->CellValue(2, 1), QVariant(QTime(12, 30)));
        EXPECT_EQ(reader->CellValue(1, 2), QVariant(true));
        // A date cell without a day in its system falls back to the plain number, as a qint64. In
        // the 1904 system 60 is an ordinary day, so the same cell gives a QDate.
        EXPECT_EQ(reader->CellValue(2, 7), date1904 ? QVariant(QDate(1904, 3, 1)) : QVariant(qint64(60)));

        reader->SelectSheet(1);
        // The only cell of this sheet is the last one an .xlsx sheet can have, XFD1048576, which
        // is (1048575, 16383) counted from zero. The used range has to be that single cell rather
        // than begin at the origin, and asking for a cell outside it gives an empty one, not an
        // error.
        const TSheetRange corner = reader->UsedRange();
        EXPECT_EQ(corner.FirstRow, 1048575);
        EXPECT_EQ(corner.LastRow, 1048575);
        EXPECT_EQ(corner.FirstColumn, 16383);
        EXPECT_EQ(corner.LastColumn, 16383);
        EXPECT_EQ(reader->CellText(1048575, 16383), u"7"_s);
        EXPECT_EQ(reader->CellType(0, 0), sctEmpty);
    }
}

// Calls FormatType directly, without a workbook, with a format's id and its declared code. An
// empty code leaves the id to decide. The codes contain letters that must not be taken for date
// fields: the d in [Red], the D and y in the quoted "Day ", the E of an exponent. An m is a month
// in mmm-yy but minutes in h:mm and mm:ss, and an hour or minute field in brackets, such as [h],
// marks a duration.
TEST(SheetFormats, NumberFormatsTellDatesTimesAndDurations)
{
    struct Case {
        int id;
        const char *code;
        TSheetCellType type;
        bool duration;
    } cases[] = {
        {0, "", sctNumber, false},
        {14, "", sctDate, false},
        {22, "", sctDateTime, false},
        {21, "", sctTime, false},
        {45, "", sctTime, false},
        {46, "", sctTime, true},
        {49, "", sctNumber, false},
        {14, "0.00", sctNumber, false}, // a declared code overrides the built-in meaning
        {164, "General", sctNumber, false},
        {164, "yyyy-mm-dd", sctDate, false},
        {164, "d/m/yyyy;@", sctDate, false},
        {164, "mmm-yy", sctDate, false},
        {164, "[$-409]mmmm d, yyyy", sctDate, false},
        {164, "yyyy\\-mm\\-dd", sctDate, false},
        {164, "h:mm", sctTime, false},
        {164, "mm:ss", sctTime, false},
        {164, "h:mm AM/PM", sctTime, false},
        {164, "[h]:mm:ss", sctTime, true},
        {164, "[mm]:ss", sctTime, true},
        {164, "yyyy-mm-dd h:mm:ss", sctDateTime, false},
        {164, "0.00E+00", sctNumber, false},
        {164, "#,##0.00\" days\"", sctNumber, false},
        {164, "[Red]0.00", sctNumber, false},
        {164, "_(* #,##0_);_(* (#,##0)", sctNumber, false},
        {164, "0;[Red]-0;\"zero\";@", sctNumber, false},
        {164, "\"Day \"0", sctNumber, false},
        {164, "@", sctNumber, false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of what is expected, so the check below also fails if FormatType
        // leaves the flag unset.
        bool duration = !c.duration;
        EXPECT_EQ(TXlsxReader::FormatType(c.id, QString::fromUtf8(c.code), &duration), c.type) << c.id << c.code;
        EXPECT_EQ(duration, c.duration) << c.id << c.code;
    }
}

// The names count without a zero digit, which is why Z is followed by AA and ZZ by AAA. There are
// 26 names of one letter and 676 of two, so ZZ is column 701 and AAA column 702. XFD is 24 * 676 +
// 6 * 26 + 4 = 16384 counted from one, hence 16383 here.
TEST(SheetColumns, NamesRunFromAToXFD)
{
    const std::pair<int, const char *> cases[] = {{0, "A"},     {25, "Z"},    {26, "AA"},  {27, "AB"},
                                                  {51, "AZ"},   {52, "BA"},   {701, "ZZ"}, {702, "AAA"},
                                                  {16383, "XFD"}};
    for (const auto &[column, name] : cases)
        EXPECT_EQ(TSheetReader::ColumnName(column), QLatin1String(name)) << column;
}

TEST(SheetDates, SerialsOfBothDateSystems)
{
    // In the 1900 system a serial below 1 is a time on 30 December 1899, serials from 1 up to 60
    // count from 31 December 1899, and those from 61 on count from 30 December 1899 again, because
    // 60 stands for a day that does not exist. The 1904 system has no such break: the serial is
    // the number of days after 1 January 1904. The last day with a date is 31 December 9999.
    struct Case {
        double serial;
        bool date1904;
        const char *dateTime;
    } cases[] = {
        {0.5, false, "1899-12-30 12:00:00.000"},
        {0.52083333333333337, false, "1899-12-30 12:30:00.000"},
        {1, false, "1900-01-01 00:00:00.000"},
        {59.75, false, "1900-02-28 18:00:00.000"},
        {60, false, "invalid"}, // the 29th February 1900 the system counts
        {61, false, "1900-03-01 00:00:00.000"},
        {45351.5, false, "2024-02-29 12:00:00.000"},
        {2958465, false, "9999-12-31 00:00:00.000"},
        {2958466, false, "invalid"},
        {-1, false, "invalid"},
        {std::nan(""), false, "invalid"},
        {0, true, "1904-01-01 00:00:00.000"},
        {60, true, "1904-03-01 00:00:00.000"},
        {43889.25, true, "2024-02-29 06:00:00.000"},
    };
    for (const Case &c : cases) {
        const QDateTime dateTime = TSheetReader::SerialToDateTime(c.serial, c.date1904);
        EXPECT_EQ(DateTimeText(dateTime), QString::fromUtf8(c.dateTime)) << c.serial << " " << c.date1904;
        // The way back has to undo the same break at 60. 28 February 1900 at 18:00 lies 60.75 days
        // after 30 December 1899 but must return 59.75, while 1 March is 61 without a correction.
        // Serials without a date, and times below 1, are left out. The tolerance of 1e-9 days is
        // less than a tenth of a millisecond.
        if (dateTime.isValid() && c.serial >= 1) {
            EXPECT_NEAR(TSheetReader::DateTimeToSerial(dateTime, c.date1904), c.serial, 1e-9) << c.serial;
        }
    }
}

// Each fails with one message naming the file, on opening or on reading its first sheet.
TEST_F(SheetReaderTest, DamagedWorkbooksFailWithAMessage)
{
    // onOpen marks the files that must already be refused by TSheetReader::Open. The others have
    // their damage in what SelectSheet reads. The last field is a part of the message that tells
    // this failure from the rest.
    struct Case {
        const char *file;
        bool onOpen;
        const char *says;
    } cases[] = {
        {"none.xlsx", true, "Cannot open"},
        {"text.xls", true, "is not an Excel workbook"},
        {"cut.xlsx", true, "no zip file"},
        {"document.xlsx", true, "no part xl/workbook.xml"},
        {"cut.xls", true, "damaged"},
        {"garbage.xls", true, "damaged"},
        {"long-text.xls", true, "not supported"},
        {"far-east.xls", true, "damaged"},
        {"missing-sheet.xlsx", false, "no part xl/worksheets/sheet1.xml"},
        {"bad-string.xlsx", false, "shared string 99"},
        {"bad-reference.xlsx", false, "cell A0"},
        {"bad-number.xlsx", false, "holds no number: 12abc"},
        {"bad-type.xlsx", false, "unknown type q"},
        {"bad-date.xlsx", false, "holds no date: yesterday"},
        {"not-xml.xlsx", false, "damaged"},
        {"cut-xml.xlsx", false, "damaged"},
        {"entities.xlsx", false, "document type declaration"},
        {"checksum.xlsx", false, "wrong checksum"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(QString::fromUtf8(c.file));
        // Declared outside the try block so that the handler can see how far things got: it is
        // null if Open threw, and set if only the sheet could not be read.
        std::unique_ptr<TSheetReader> reader;
        try {
            reader = TSheetReader::Open(path);
            // Reached only when Open has returned, which is a failure for the files that must be
            // refused there. In the same way, the line after SelectSheet is reached only if the
            // damaged sheet was read without an error.
            EXPECT_FALSE(c.onOpen) << "opened";
            reader->SelectSheet(0);
            ADD_FAILURE() << "read";
        } catch (const ESheetError &e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.says))) << e.what();
            // A sheet that fails part of the way must not leave half its cells behind. The reader
            // stays usable, but with no sheet selected, an empty range and every cell asked for
            // reported as empty.
            if (reader) {
                EXPECT_EQ(reader->SelectedSheet(), -1);
                EXPECT_TRUE(reader->UsedRange().IsEmpty());
                EXPECT_EQ(reader->CellType(0, 0), sctEmpty);
            }
        }
    }
    const std::unique_ptr<TSheetReader> reader = Open(u"crafted.xlsx"_s);
    // The workbook has two sheets, Cells and Corner, so 2 is the first index past the end. Here
    // the file is sound and the index alone is refused, with the same type of exception.
    EXPECT_THROW(reader->SelectSheet(2), ESheetError);
    EXPECT_THROW(reader->SelectSheet(-1), ESheetError);
}

} // namespace
} // namespace vx
