// The CSV export against the test server: the bytes of each quoting mode, the escapes read
// back by the server's own LOAD DATA, the files and folders of a many-table export, and grids.

#include "tests/support/TestSupport.h"
#include "tools/ExportCSV.h"

#include "access/MySQLDataSet.h"
#include "tests/model/TableFixture.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::TableFixture;

// A grid over a stored result: every column visible, the selection as given.
class TestGrid : public TTExportGrid {
public:
    // Keeps a reference to the data set, which must therefore outlive the grid.
    TestGrid(TMySQLDataSet &dataSet, std::vector<qint64> selected) : dataSet_(dataSet), selected_(std::move(selected))
    {}
    TDataSet &DataSet() const override { return dataSet_; }
    std::vector<TField *> VisibleFields() const override
    {
        // The pointers are borrowed: the data set keeps the ownership of its fields.
        std::vector<TField *> fields;
        for (const auto &field : dataSet_.Fields())
            fields.push_back(field.get());
        return fields;
    }
    // Record numbers count from 0, so {2, 0} means the third row and then the first.
    std::vector<qint64> SelectedRecNos() const override { return selected_; }

private:
    TMySQLDataSet &dataSet_;
    std::vector<qint64> selected_;
};

// The command-line client's arguments for the test server.
QStringList ClientArguments()
{
    // The client accepts --no-defaults only as its first argument. The password is left out here,
    // and the caller passes it through the environment.
    const test::ServerAddress &server = test::TestServer();
    QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("-h") + server.Host,
                          QStringLiteral("-P%1").arg(server.Port), QStringLiteral("-u") + server.User};
    return arguments;
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder and an
// empty error list.
class ExportCSVTest : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    void Reload()
    {
        // Tests that export tables call this after creating them and before looking them up,
        // because database is fetched again by name here.
        connection->Invalidate();
        database = connection->DatabaseByName(db.Name());
        ASSERT_NE(database, nullptr);
    }
    static QByteArray Read(const QString &fileName)
    {
        QFile file(fileName);
        // A file that does not open fails the test but does not stop it; the caller then gets an
        // empty array.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
        return file.readAll();
    }
    // Every file below the folder, relative to it, sorted.
    QStringList FilesBelow(const QString &folder)
    {
        QStringList files;
        // Hidden files are included because a name such as .._x.csv starts with a dot and would
        // otherwise go unnoticed.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        // The iterator promises no order, so the lists are sorted to be comparable.
        files.sort();
        return files;
    }
    // Runs the export; errors are answered with the given answer and counted.
    void Execute(TTExportCSV &tool, TDataAction answer = daAbort)
    {
        // The handler stays in the tool after this returns and refers to the fixture, so the tool
        // must not run again once the fixture is gone.
        tool.OnError = [this, answer](TTools &, const TToolsError &error, const TToolsItem &item,
                                      TDataAction &success) {
            errors.append(item.TableName + QStringLiteral(": ") + error.ErrorMessage);
            success = answer;
        };
        tool.Execute();
    }

    QTemporaryDir dir;
    // One entry per reported error, as "table: message". It is not cleared between runs within a
    // test, so a check in a loop covers the earlier rounds too.
    QStringList errors;
};

TEST_F(ExportCSVTest, QuotingModesAndFixedWidthGiveTheirBytes)
{
    // The values cover an apostrophe, NULL, double quotes with a line break, and a comma with a
    // backslash. That backslash takes four characters in this source and two in the SQL, and is
    // stored as one; the export doubles it again.
    Run(QStringLiteral("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(16));"
                       "INSERT INTO items VALUES (1, 'a''b'), (2, NULL), (3, 'say \"hi\"\\r\\nbye'), (4, 'c,d\\\\')"));
    Reload();
    connection->SetMaxDisplayWidth(20); // the grid's default limit
    // The header follows the quoting of its column, so QuoteStrings leaves id bare. NULL is bare
    // in every mode, which under QuoteAll sets it apart from a text. At fixed width the escaping
    // comes before the cut: the third name is 17 characters once escaped, so the final e is lost
    // at 16, and no enclosing quotes are written.
    struct Case {
        const char *mode;
        bool quoteStrings, quoteAll, fixedWidth;
        QByteArray expected;
    } cases[] = {
        {"QuoteStrings", true, false, false,
         "id,\"name\"\r\n1,\"a'b\"\r\n2,NULL\r\n3,\"say \\\"hi\\\"\\r\\nbye\"\r\n4,\"c,d\\\\\"\r\n"},
        {"QuoteAll", false, true, false,
         "\"id\",\"name\"\r\n\"1\",\"a'b\"\r\n\"2\",NULL\r\n\"3\",\"say \\\"hi\\\"\\r\\nbye\"\r\n"
         "\"4\",\"c,d\\\\\"\r\n"},
        // Unquoted: the delimiter inside a value is escaped instead of the quote.
        {"no quotes", false, false, false, "id,name\r\n1,a'b\r\n2,NULL\r\n3,say \"hi\"\\r\\nbye\r\n4,c\\,d\\\\\r\n"},
        // Cut or padded to the display widths (11 and 16), no delimiter.
        {"fixed width", true, false, true,
         "id         name            \r\n1          a'b             \r\n2          NULL            \r\n"
         "3          say \\\"hi\\\"\\r\\nby\r\n4          c,d\\\\           \r\n"},
    };
    for (const Case &c : cases) {
        // Named after the mode, so that no file of an earlier round is there when the check below
        // looks for one.
        const QString file = dir.filePath(QString::fromLatin1(c.mode) + QStringLiteral(".csv"));
        TTExportCSV tool(*connection, 65001, file);
        EXPECT_FALSE(QFile::exists(file)) << "created before the run";
        tool.Structure = true;
        tool.Data = true;
        tool.Delimiter = QStringLiteral(",");
        tool.QuoteStrings = c.quoteStrings;
        tool.QuoteAll = c.quoteAll;
        tool.FixedWidth = c.fixedWidth;
        tool.AddDBObject(*database->TableByName(QStringLiteral("items")));
        Execute(tool);
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(Read(file), c.expected) << c.mode;
    }
}

TEST_F(ExportCSVTest, ChosenFieldsAndCaptionsAndTheLocaleDelimiter)
{
    Run(QStringLiteral("CREATE TABLE t (a INT, b VARCHAR(5), c DOUBLE); INSERT INTO t VALUES (1, 'x', 2.5)"));
    Reload();
    TCTable *table = database->TableByName(QStringLiteral("t"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->GetFields(), nullptr);
    const QString file = dir.filePath(QStringLiteral("t.csv"));
    TTExportCSV tool(*connection, 65001, file);
    tool.Structure = true;
    tool.Data = true;
    tool.Delimiter = QStringLiteral("|");
    // The chosen fields reverse the table's order and omit a. The captions pair with them by
    // position, so c is headed C and b is headed B.
    tool.Fields = {table->FieldByName(QStringLiteral("c")), table->FieldByName(QStringLiteral("b"))};
    tool.DestinationFields = {QStringLiteral("C"), QStringLiteral("B")};
    tool.AddDBObject(*table);
    Execute(tool);
    // The number and its caption stay bare while the string column is quoted, although this test
    // leaves QuoteStrings at its default.
    EXPECT_EQ(Read(file), QByteArray("C|\"B\"\r\n2.5|\"x\"\r\n"));

    // The escapes of single values under the other settings.
    struct Case {
        // In the last case the escaper itself is doubled, the quote gets it in front, and control
        // characters become letters: # gives ##, the quote gives #\", CR gives #r and NUL gives
        // #0. In the first case the backslash passes unchanged, since no escaper is set.
        QString escaper, delimiter;
        bool quoteStrings;
        QString value, expected;
    } cases[] = {
        // Without an escaper a quote is doubled, line breaks stay.
        {QString(), QStringLiteral(","), true, QStringLiteral("a\"b\nc\\"), QStringLiteral("a\"\"b\nc\\")},
        {QString(), QStringLiteral(","), false, QStringLiteral("a\"b,c"), QStringLiteral("a\"b,c")},
        // A delimiter of two characters is escaped whole; one of its characters alone is not.
        {QStringLiteral("\\"), QStringLiteral("||"), false, QStringLiteral("a||b|c"), QStringLiteral("a\\||b|c")},
        {QStringLiteral("#"), QStringLiteral(","), true, QStringLiteral("#\"\r") + QChar(0),
         QStringLiteral("###\"#r#0")},
    };
    for (const Case &c : cases) {
        // This tool is never executed; only its CSVEscape is asked, so the file name plays no
        // part.
        TTExportCSV escaping(*connection, 65001, QString());
        escaping.Escaper = c.escaper;
        escaping.Delimiter = c.delimiter;
        escaping.QuoteStrings = c.quoteStrings;
        EXPECT_EQ(escaping.CSVEscape(c.value), c.expected) << c.value.toStdString();
    }

    // The list separator follows the decimal point of the locale.
    EXPECT_EQ(TTExportCSV::ListSeparator(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral(";"));
    // German writes 2,5 and so needs another separator, while the American 2.5 leaves the comma
    // free.
    EXPECT_EQ(TTExportCSV::ListSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral(","));
}

// The escapes read back by LOAD DATA give the same table, in both quoting modes that a reader
// can tell apart from NULL.
TEST_F(ExportCSVTest, LoadDataReadsTheFileBackIntoAnEqualTable)
{
    // Each row holds something a reader could mistake: quotes and a closing backslash, raw line
    // breaks and a NUL byte, NULL beside an empty text, and characters outside ASCII. Row 3 stores
    // a backslash followed by the letter n, which must not come back as a line feed.
    Run(QStringLiteral("CREATE TABLE src (id INT PRIMARY KEY, s VARCHAR(60) NULL, t TEXT, d DECIMAL(10,2), m DATETIME) "
                       "CHARACTER SET utf8mb4;"
                       "INSERT INTO src VALUES "
                       "(1, 'quote \" inside', 'ends in a backslash \\\\', 12.50, '2020-01-02 03:04:05'),"
                       "(2, 'cr\\rlf\\nboth\\r\\n', 'nul \\0 byte', -0.01, NULL),"
                       "(3, 'comma, semicolon;', 'literal \\\\n and \\\\0 and \\\\\\\\', NULL, '1999-12-31 23:59:59'),"
                       "(4, NULL, '', 0, '2000-02-29 00:00:00'),"
                       "(5, 'emoji \U0001F600 and \u00e9', '\\\\', 1, NULL)"));
    Reload();
    // The result row is the table's name and its checksum. Only the second column is compared, as
    // the names of source and copy differ.
    const QString expected = side.Query(QStringLiteral("CHECKSUM TABLE `%1`.src").arg(db.Name())).at(0).at(1);
    struct Mode {
        const char *name;
        bool quoteStrings;
    } modes[] = {{"quoted", true}, {"unquoted", false}};
    for (const Mode &mode : modes) {
        const QString file = dir.filePath(QString::fromLatin1(mode.name) + QStringLiteral(".csv"));
        TTExportCSV tool(*connection, 65001, file);
        tool.Structure = true;
        tool.Data = true;
        tool.Delimiter = QStringLiteral(",");
        tool.QuoteStrings = mode.quoteStrings;
        tool.AddDBObject(*database->TableByName(QStringLiteral("src")));
        Execute(tool);
        ASSERT_EQ(errors, QStringList());

        const QString copy = QStringLiteral("copy_") + QString::fromLatin1(mode.name);
        // LIKE gives the copy the same columns and row format, on which the checksum depends as
        // well as on the data.
        Run(QStringLiteral("CREATE TABLE %1 LIKE src").arg(copy));
        QString path = file;
        // Backslashes are doubled first. In the other order, the backslash put before an
        // apostrophe would be doubled too and the SQL string would end early.
        path.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        // The clauses mirror the tool's settings, and IGNORE 1 LINES skips the header that
        // Structure writes. The same statement reads both files: with ENCLOSED BY set, LOAD DATA
        // takes a bare NULL as the null value even where texts are unquoted. Both arguments go
        // into one arg call, so a %2 inside the path would not be replaced.
        const QString load = QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE %2 CHARACTER SET utf8mb4 "
                                            "FIELDS TERMINATED BY ',' ENCLOSED BY '\"' ESCAPED BY '\\\\' "
                                            "LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES")
                                 .arg(path, copy);
        // With LOCAL the client program reads the file, so it must allow that by option. The
        // result is true for exit status 0 even when nothing was printed, as an optional holding
        // an empty array still has a value.
        ASSERT_TRUE(test::ProgramOutput(QStringLiteral("mariadb"),
                                        ClientArguments() << QStringLiteral("--local-infile=1") << QStringLiteral("-e")
                                                          << load << db.Name(),
                                        60000, {},
                                        {QStringLiteral("MYSQL_PWD=") + test::TestServer().Password})) // not on the command line
            << "mariadb failed";
        EXPECT_EQ(side.Query(QStringLiteral("CHECKSUM TABLE `%1`.%2").arg(db.Name(), copy)).at(0).at(1), expected)
            << mode.name << "\n"
            << Read(file).toStdString();
    }
}

TEST_F(ExportCSVTest, FilesPerTableLieInAFolderPerDatabase)
{
    // A second database, so that the export has to separate its folders. Its statements below name
    // it explicitly.
    test::TestDatabase other;
    Run(QStringLiteral("CREATE TABLE a (i INT); INSERT INTO a VALUES (1); CREATE TABLE b (i INT)"));
    side.Query(QStringLiteral("CREATE TABLE `%1`.c (i INT); INSERT INTO `%1`.c VALUES (3)").arg(other.Name()));
    Reload();
    TCDatabase *second = connection->DatabaseByName(other.Name());
    ASSERT_NE(second, nullptr);
    // Neither the folder nor its parent exist yet.
    const QString folder = dir.filePath(QStringLiteral("out/csv/"));
    TTExportCSV tool(*connection, 65001, folder);
    tool.Data = true;
    tool.FolderPerDatabase = true;
    tool.FilePerTable = true;
    // The databases alternate on purpose: after c, the table b has to go back into the folder of
    // the first one.
    tool.AddDBObject(*database->TableByName(QStringLiteral("a")));
    tool.AddDBObject(*second->TableByName(QStringLiteral("c")));
    tool.AddDBObject(*database->TableByName(QStringLiteral("b")));
    Execute(tool);
    EXPECT_EQ(errors, QStringList());
    // FilesBelow sorts, so this order expects the fixture's database name to sort before that of
    // other.
    EXPECT_EQ(FilesBelow(dir.path()), (QStringList{QStringLiteral("out/csv/%1/a.csv").arg(db.Name()),
                                                   QStringLiteral("out/csv/%1/b.csv").arg(db.Name()),
                                                   QStringLiteral("out/csv/%1/c.csv").arg(other.Name())}));
    EXPECT_EQ(Read(folder + db.Name() + QStringLiteral("/a.csv")), QByteArray("1\r\n"));
    // Structure is not set, so a table without rows gives a file that exists but has no bytes, not
    // even a header.
    EXPECT_EQ(Read(folder + db.Name() + QStringLiteral("/b.csv")), QByteArray());
    EXPECT_EQ(Read(folder + other.Name() + QStringLiteral("/c.csv")), QByteArray("3\r\n"));
}

// Names of the server are file names here: none may lead out of the chosen folder, and two
// that become the same name keep a file each.
TEST_F(ExportCSVTest, TableNamesStayInsideTheFolder)
{
    // The names try a path to the parent folder, a separator inside, the bare parent, and a
    // backslash with a line feed. Each table holds its own number, which later tells whose rows a
    // file received.
    Run(QStringLiteral("CREATE TABLE `../x` (i INT); INSERT INTO `../x` VALUES (1);"
                       "CREATE TABLE `a/b` (i INT); INSERT INTO `a/b` VALUES (2);"
                       "CREATE TABLE `a_b` (i INT); INSERT INTO `a_b` VALUES (3);"
                       "CREATE TABLE `..` (i INT); INSERT INTO `..` VALUES (4);"
                       "CREATE TABLE `a\\b\nc` (i INT); INSERT INTO `a\\b\nc` VALUES (5)"));
    Reload();
    const QString folder = dir.filePath(QStringLiteral("in/"));
    TTExportCSV tool(*connection, 65001, folder);
    tool.Data = true;
    tool.FilePerTable = true;
    for (const char *name : {"../x", "a/b", "a_b", "..", "a\\b\nc"}) {
        TCTable *table = database->TableByName(QString::fromLatin1(name));
        ASSERT_NE(table, nullptr) << name;
        tool.AddDBObject(*table);
    }
    Execute(tool);
    EXPECT_EQ(errors, QStringList());
    // Separators and the line feed become underscores, so ../x gives .._x and stays in the folder.
    // Both a/b and a_b arrive at a_b: the one added first keeps the plain name and the next gets
    // ~2, as the contents 2 and 3 below show.
    EXPECT_EQ(FilesBelow(dir.path()),
              (QStringList{QStringLiteral("in/.._x.csv"), QStringLiteral("in/___.csv"), QStringLiteral("in/a_b.csv"),
                           QStringLiteral("in/a_b_c.csv"), QStringLiteral("in/a_b~2.csv")}));
    EXPECT_EQ(Read(folder + QStringLiteral("a_b.csv")), QByteArray("2\r\n"));
    EXPECT_EQ(Read(folder + QStringLiteral("a_b~2.csv")), QByteArray("3\r\n"));
    EXPECT_EQ(Read(folder + QStringLiteral("___.csv")), QByteArray("4\r\n"));
}

TEST_F(ExportCSVTest, AFileThatCannotBeMadeIsReportedAndSkipped)
{
    Run(QStringLiteral("CREATE TABLE a (i INT); INSERT INTO a VALUES (1); CREATE TABLE b (i INT);"
                       "INSERT INTO b VALUES (2)"));
    Reload();
    // A file stands where the folder of the first database's files would be made.
    QFile blocker(dir.filePath(db.Name()));
    // Opening for writing creates the empty file, whose name is exactly the one the per-database
    // folder would need.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TTExportCSV tool(*connection, 65001, dir.path() + QLatin1Char('/'));
    tool.Data = true;
    tool.FolderPerDatabase = true;
    tool.FilePerTable = true;
    tool.AddDBObject(*database->TableByName(QStringLiteral("a")));
    tool.AddDBObject(*database->TableByName(QStringLiteral("b")));
    // With daFail the run goes on after the first failure, so b is tried and reported as well.
    Execute(tool, daFail);
    // Stops the test on a wrong count, because the next lines index both entries.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("a: "))) << errors.at(0).toStdString();
    EXPECT_TRUE(errors.at(1).startsWith(QStringLiteral("b: "))) << errors.at(1).toStdString();
    EXPECT_EQ(tool.ErrorCount, 2);
    // Only the blocking file is left: it was not replaced by a folder, and no partial export lies
    // beside it.
    EXPECT_EQ(FilesBelow(dir.path()), QStringList{db.Name()});
}

TEST_F(ExportCSVTest, AGridGivesAllRowsForOneSelectedAndTheSelectedOnesForTwo)
{
    Run(QStringLiteral("CREATE TABLE g (id INT, name VARCHAR(10)); "
                       "INSERT INTO g VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    // A single selected row is treated like no selection and gives all three rows, while two give
    // just those rows. The captions are the aliases of the query, not the column names.
    struct Case {
        std::vector<qint64> selected;
        QByteArray expected;
    } cases[] = {
        {{1}, "Id;\"Name\"\r\n1;\"one\"\r\n2;\"two\"\r\n3;\"three\"\r\n"},
        // In the order they were selected.
        {{2, 0}, "Id;\"Name\"\r\n3;\"three\"\r\n1;\"one\"\r\n"},
    };
    for (const Case &c : cases) {
        TMySQLDataSet rows;
        // Sorting by id fixes the record numbers: record 0 has id 1 and record 2 has id 3. The
        // table model is not used, so no Reload is needed.
        ASSERT_TRUE(connection->RunSQL(
            &rows, QStringLiteral("SELECT id AS Id, name AS Name FROM `%1`.g ORDER BY id").arg(db.Name())));
        // Puts the cursor on the middle row, neither start nor end, so that the last check notices
        // an export that leaves it elsewhere.
        rows.SetRecNo(1);
        TestGrid grid(rows, c.selected);
        // Both rounds write the same file. The second result is shorter, so bytes left over from
        // the first would show.
        const QString file = dir.filePath(QStringLiteral("grid.csv"));
        TTExportCSV tool(*connection, 65001, file);
        tool.Structure = true;
        tool.Data = true;
        tool.Delimiter = QStringLiteral(";");
        tool.AddDBGrid(grid);
        Execute(tool);
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(Read(file), c.expected);
        // The grid's cursor is where it was.
        EXPECT_EQ(rows.RecNo(), 1);
    }
}

} // namespace
} // namespace vx
