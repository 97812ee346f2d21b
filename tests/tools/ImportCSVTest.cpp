// The CSV import against the test server: one table of files run through both the INSERT path
// and the LOAD DATA path must give the same rows; values that are no numbers stay data.

#include "tools/ImportCSV.h"

#include "access/MySQLQuery.h"
#include "model/Field.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ImportFixture.h"
#include "tools/ExportCSV.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace vx {
namespace {

using test::ImportFixture;

class ImportCSVTest : public ImportFixture {
protected:
    QString File(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("data%1.csv").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

// Rows of "id,name,note" with quotes, the delimiter, non-ASCII letters and a NULL now and then;
// Bad: the line (counted from 1) that holds a byte that is no UTF-8.
struct TBigFile {
    QByteArray Bytes;
    // XOR of the first 8 bytes of each row's MD5 over "id|name|note" ("~" for NULL): what the
    // server computes for the table, in any order.
    quint64 Digest = 0;
    int Rows = 0;
};

TBigFile BigFile(int rows, int bad = 0)
{
    TBigFile file;
    for (int i = 1; i <= rows; ++i) {
        if (i == bad) {
            file.Bytes += QByteArray::number(i) + ",\"x\xFFy\",z\r\n";
            continue;
        }
        const QByteArray name = "Gr\xC3\xBC\xC3\x9F"
                                "e \"" +
                                QByteArray::number(i) + "\", a";
        const QByteArray note = QByteArray(i % 7 + 1, 'n') + "\\"; // a backslash, escaped in the file
        const bool null = i % 10 == 0;
        QByteArray quotedName = name;
        quotedName.replace("\"", "\"\"");
        file.Bytes += QByteArray::number(i) + ",\"" + quotedName + "\"," +
                      (null ? QByteArray("NULL") : "\"" + QByteArray(i % 7 + 1, 'n') + "\\\\\"") + "\r\n";
        const QByteArray row = QByteArray::number(i) + "|" + name + "|" + (null ? QByteArray("~") : note);
        file.Digest ^= QCryptographicHash::hash(row, QCryptographicHash::Md5).left(8).toHex().toULongLong(nullptr, 16);
        ++file.Rows;
    }
    return file;
}

struct TCase {
    const char *Name;
    QByteArray File;
    QString Expected; // rows ordered by a, "/" between rows, "|" between columns, "~" for NULL
    bool Headline = false;
    QString Terminator = QStringLiteral("\r\n");
    std::vector<int> Columns = {0, 1, 2}; // source column of a, b, c
    unsigned int CodePage = 65001;
    QString Escaper = QStringLiteral("\\");
};

TEST_F(ImportCSVTest, BothPathsGiveTheSameRows)
{
    Run(QStringLiteral("CREATE TABLE t (a INT, b VARCHAR(40), c TEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    const std::vector<TCase> cases = {
        {"headline", "a,b,c\r\n1,x,y\r\n2,p,q\r\n", "1|x|y/2|p|q", true},
        {"short record", "1,x\r\n2\r\n", "1|x|~/2|~|~"},
        // An unquoted empty value is NULL, a quoted one the empty text.
        {"NULL, \\N and a quoted NULL", "1,NULL,\"NULL\"\r\n2,\\N,\"\"\r\n3,,\"\\N\"\r\n", "1|~|NULL/2|~|/3|~|\\N"},
        {"quoted empty values, as the common conformance files hold them", "a,b,c\n1,\"\",\"\"\n2,3,4\n", "1||/2|3|4", true,
         QStringLiteral("\n")},
        {"quotes", "1,\"say \"\"hi\"\"\",\"it\\\"s\"\r\n", "1|say \"hi\"|it\"s"},
        {"escapes", "1,\"a\\\\b\",\"l1\\nl2\"\r\n2,c:\\\\x,\\t\r\n", "1|a\\b|l1<LF>l2/2|c:\\x|\\t"},
        {"delimiter in a value", "1,\"a,b\",\"c, d\"\r\n", "1|a,b|c, d"},
        {"LF", "1,x,y\n2,p,q\n", "1|x|y/2|p|q", false, QStringLiteral("\n")},
        {"CR LF, an empty line, no last terminator", "1,x,y\r\n\r\n2,p,q", "1|x|y/2|p|q"},
        {"NUL bytes", QByteArray("1,\"a\0b\",c\0d\r\n", 13), "1|a<0>b|c<0>d"},
        {"UTF-8 after a byte-order mark",
         "\xEF\xBB\xBF"
         "1,Grüße,€ 🙂\r\n",
         "1|Grüße|€ 🙂"},
        {"unmapped middle column",
         "1,skip,x,y\r\n2,no,p,\r\n",
         "1|x|y/2|p|~",
         false,
         QStringLiteral("\r\n"),
         {0, 2, 3}},
        {"Latin-1",
         "1,Gr\xFC\xDF"
         "e,\xA7\r\n",
         "1|Grüße|§",
         false,
         QStringLiteral("\r\n"),
         {0, 1, 2},
         28591},
        {"a number column's text", "1,x,y\r\n,p,q\r\n\"\",r,s\r\n", "~|p|q/~|r|s/1|x|y"},
        {"line breaks in quotes", "1,\"l1\r\nl2\",z\r\n2,\"a\nb\rc\",\"x\"\"\r\n\"\"y\"\r\n",
         "1|l1<CR><LF>l2|z/2|a<LF>b<CR>c|x\"<CR><LF>\"y"},
        {"control characters at a value's edge",
         QByteArray("1,\x01"
                    "a\x02,\"\x1F\"\r\n2,\0x,y\0\r\n",
                    20),
         "1|\x01"
         "a\x02|\x1F/2|<0>x|y<0>"},
        {"no escaper, as our export writes it",
         "1,\"a\"\"b\r\nc\\d\",\"e\"\r\n",
         "1|a\"b<CR><LF>c\\d|e",
         false,
         QStringLiteral("\r\n"),
         {0, 1, 2},
         65001,
         QString()},
    };
    const QStringList tempBefore = TempFiles();
    for (const TCase &c : cases) {
        for (const bool loadData : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (loadData ? " (LOAD DATA)" : " (INSERT)"));
            Run(QStringLiteral("TRUNCATE t"));
            TCTable &table = Table(QStringLiteral("t"));
            TTImportCSV tool(File(c.File), loadData, table, c.CodePage);
            tool.Delimiter = QStringLiteral(",");
            tool.Quoter = QStringLiteral("\"");
            tool.Escaper = c.Escaper;
            tool.Headline = c.Headline;
            tool.RecordTerminator = c.Terminator;
            const char *names[] = {"a", "b", "c"};
            for (size_t i = 0; i < 3; ++i)
                tool.Fields.push_back({table.FieldByName(QString::fromLatin1(names[i])), c.Columns[i]});
            QStringList errors;
            tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
                errors << error.ErrorMessage;
                success = daAbort;
            };
            const qint64 loads = LoadsSoFar();
            tool.Execute();
            EXPECT_EQ(errors, QStringList());
            EXPECT_EQ(tool.Success, daRetry);
            if (loadData) {
                EXPECT_EQ(LoadsSoFar(), loads + 1);
            }
            QStringList rows;
            for (const QStringList &row : side.Query(
                     QStringLiteral(
                         "SELECT CONCAT_WS('|', IFNULL(a, '~'), "
                         "IFNULL(REPLACE(REPLACE(REPLACE(b, CHAR(0), '<0>'), '\\n', '<LF>'), '\\r', '<CR>'), '~'), "
                         "IFNULL(REPLACE(REPLACE(REPLACE(c, CHAR(0), '<0>'), '\\n', '<LF>'), '\\r', '<CR>'), '~')) "
                         "FROM `%1`.t ORDER BY a")
                         .arg(db.Name())))
                rows << row.at(0);
            EXPECT_EQ(rows.join(u'/'), c.Expected);
        }
    }
    EXPECT_EQ(TempFiles(), tempBefore);
}

// Our own export read back by our import, on both paths: the empty text, NULL, the text "NULL"
// and a blank stay what they were. An unquoted file has one form for NULL and the text "NULL",
// and its reader trims blanks: there only the empty text and NULL are told apart.
TEST_F(ImportCSVTest, OurExportReadsBackIntoEqualValues)
{
    Run(QStringLiteral("CREATE TABLE src (id INT PRIMARY KEY, v VARCHAR(10) NULL, n INT NULL, d DATE NULL) "
                       "DEFAULT CHARSET=utf8mb4;"
                       "INSERT INTO src VALUES (1, '', 5, '2024-02-29'), (2, NULL, NULL, NULL), (3, 'NULL', 0, NULL),"
                       " (4, ' ', NULL, NULL);"
                       "CREATE TABLE copy LIKE src"));
    const auto rows = [&](const QString &table, int upTo) {
        QStringList result;
        for (const QStringList &row :
             side.Query(QStringLiteral("SELECT CONCAT_WS('|', id, IFNULL(CONCAT('[', v, ']'), '~'), IFNULL(n, '~'), "
                                       "IFNULL(d, '~')) "
                                       "FROM `%1`.`%2` WHERE id <= %3 ORDER BY id")
                            .arg(db.Name(), table)
                            .arg(upTo)))
            result << row.at(0);
        return result;
    };
    const struct {
        const char *name;
        bool quoteStrings, quoteAll;
        int rows; // the rows the mode can carry
        bool ours = true;
    } modes[] = {{"quote strings", true, false, 4},
                 {"quote all", false, true, 4},
                 {"no quotes", false, false, 2},
                 // Another program's, every value quoted: an empty one is the empty text where
                 // the column holds text, else NULL.
                 {"quoted empty values", true, false, 1, false}};
    for (const auto &mode : modes) {
        const QString file = dir.filePath(QString::fromLatin1(mode.name) + QStringLiteral(".csv"));
        if (!mode.ours) {
            QFile other(file);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("id,v,n,d\r\n1,\"\",\"5\",\"2024-02-29\"\r\n2,,\"\",\"\"\r\n");
        } else {
            TTExportCSV tool(*connection, 65001, file);
            tool.Structure = true;
            tool.Data = true;
            tool.Delimiter = QStringLiteral(",");
            tool.QuoteStrings = mode.quoteStrings;
            tool.QuoteAll = mode.quoteAll;
            tool.AddDBObject(Table(QStringLiteral("src")));
            QStringList errors;
            tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
                errors << error.ErrorMessage;
                success = daAbort;
            };
            tool.Execute();
            ASSERT_EQ(errors, QStringList()) << mode.name;
        }
        for (const bool loadData : {false, true}) {
            SCOPED_TRACE(std::string(mode.name) + (loadData ? " (LOAD DATA)" : " (INSERT)"));
            Run(QStringLiteral("TRUNCATE copy"));
            TCTable &table = Table(QStringLiteral("copy"));
            TTImportCSV tool(file, loadData, table, 65001);
            // As the import dialog reads such a file.
            tool.Delimiter = QStringLiteral(",");
            tool.Quoter = mode.quoteStrings || mode.quoteAll ? QStringLiteral("\"") : QString();
            tool.Escaper = QStringLiteral("\\");
            tool.Headline = true;
            for (const char *name : {"id", "v", "n", "d"})
                tool.AddField(table.FieldByName(QString::fromLatin1(name)));
            QStringList errors;
            tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
                errors << error.ErrorMessage;
                success = daAbort;
            };
            tool.Execute();
            EXPECT_EQ(errors, QStringList());
            EXPECT_EQ(rows(QStringLiteral("copy"), mode.rows), rows(QStringLiteral("src"), mode.rows));
            // An empty number or date is NULL, quoted or not.
            if (!mode.ours) {
                EXPECT_EQ(side.Value(QStringLiteral("SELECT CONCAT_WS('|', id, IFNULL(v, '~'), IFNULL(n, '~'), "
                                                    "IFNULL(d, '~')) FROM `%1`.copy WHERE id = 2")
                                         .arg(db.Name())),
                          QStringLiteral("2|~|~|~"));
            }
        }
    }
    EXPECT_EQ(rows(QStringLiteral("src"), 4),
              (QStringList{QStringLiteral("1|[]|5|2024-02-29"), QStringLiteral("2|~|~|~"), QStringLiteral("3|[NULL]|0|~"),
                           QStringLiteral("4|[ ]|~|~")}));
}

// The file is read in blocks: a record whose doubled quote, escaped quote, escaper before the
// delimiter or CR LF is cut by a block's end reads as it does anywhere else.
TEST_F(ImportCSVTest, ARecordCutByABlockEndReadsAsAnyOther)
{
    Run(QStringLiteral("CREATE TABLE k (a INT, b VARCHAR(40), c LONGTEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    const struct {
        const char *name;
        QByteArray record; // the second record: its byte at Cut is the first block's last
        qsizetype cut;
        const char *expected; // its b and c
    } cases[] = {
        {"doubled quote", "2,\"ab\"\"cd\",z\r\n", 5, "ab\"cd|z"},
        {"escaped quote", "2,\"ab\\\"cd\",z\r\n", 5, "ab\"cd|z"},
        {"closing quote", "2,\"ab\",\"z\"\r\n", 5, "ab|z"},
        {"escaper before the delimiter", "2,ab\\,c,z\r\n", 4, "ab\\,c|z"},
        {"CR LF", "2,ab,z\r\n", 6, "ab|z"},
        {"CR LF in quotes", "2,\"a\r\nb\",z\r\n", 4, "a<CR><LF>b|z"},
    };
    for (const auto &c : cases) {
        // The cut itself and the bytes around it.
        for (const qsizetype shift : {-1, 0, 1}) {
            for (const bool loadData : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " shifted by " + std::to_string(shift) +
                             (loadData ? " (LOAD DATA)" : " (INSERT)"));
                Run(QStringLiteral("TRUNCATE k"));
                const QByteArray head = "1,x,";
                const qsizetype filler = TTImportFile::BlockSize - 1 - c.cut + shift - head.size() - 2;
                TCTable &table = Table(QStringLiteral("k"));
                TTImportCSV tool(File(head + QByteArray(filler, 'f') + "\r\n" + c.record + "3,y,w\r\n"), loadData,
                                 table, 65001);
                tool.Delimiter = QStringLiteral(",");
                tool.Quoter = QStringLiteral("\"");
                tool.Escaper = QStringLiteral("\\");
                for (const char *name : {"a", "b", "c"})
                    tool.AddField(table.FieldByName(QString::fromLatin1(name)));
                QStringList errors;
                tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
                    errors << error.ErrorMessage;
                    success = daAbort;
                };
                tool.Execute();
                EXPECT_EQ(errors, QStringList());
                EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(a, ':', LENGTH(c) ORDER BY a) FROM `%1`.k")
                                         .arg(db.Name())),
                          QStringLiteral("1:%1,2:%2,3:1").arg(filler).arg(QByteArray(c.expected).split('|').at(1).size()));
                EXPECT_EQ(side.Value(QStringLiteral("SELECT REPLACE(REPLACE(CONCAT(b, '|', c), '\\r', '<CR>'), "
                                                    "'\\n', '<LF>') FROM `%1`.k WHERE a = 2")
                                         .arg(db.Name())),
                          QString::fromUtf8(c.expected));
            }
        }
    }
}

// A malformed record is reported with its line and byte and never imported, on both paths:
// a skip passes over it and the others arrive unchanged.
TEST_F(ImportCSVTest, MalformedRecordsAreReportedWithTheirPlace)
{
    Run(QStringLiteral("CREATE TABLE m (a INT, b VARCHAR(10)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    const struct {
        const char *name;
        QByteArray file;
        const char *place;
        const char *rows;
    } cases[] = {
        {"invalid UTF-8",
         "1,ok\r\n2,b\xFF"
         "d\r\n3,fine\r\n",
         "line 2, byte 10:", "1ok,3fine"},
        {"a lone LF under CR LF", "1,a\r\n2,b\n3,c\r\n4,d\r\n", "line 2, byte 9:", "1a,4d"},
        {"a lone CR under CR LF", "1,a\r2,b\r\n3,c\r\n", "line 1, byte 4:", "3c"},
        {"a quote left open at the end", "1,a\r\n2,\"b\r\n3,c\r\n", "line 2, byte 8:", "1a"},
    };
    for (const auto &c : cases) {
        for (const bool loadData : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (loadData ? " (LOAD DATA)" : " (INSERT)"));
            Run(QStringLiteral("TRUNCATE m"));
            TCTable &table = Table(QStringLiteral("m"));
            TTImportCSV tool(File(c.file), loadData, table, 65001);
            tool.Delimiter = QStringLiteral(",");
            tool.Quoter = QStringLiteral("\"");
            tool.Escaper = QStringLiteral("\\");
            tool.AddField(table.FieldByName(QStringLiteral("a")));
            tool.AddField(table.FieldByName(QStringLiteral("b")));
            QStringList errors;
            tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
                errors << error.ErrorMessage;
                success = daFail;
            };
            tool.Execute();
            ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
            EXPECT_TRUE(errors.at(0).startsWith(QLatin1StringView(c.place))) << errors.at(0).toStdString();
            EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(a, b ORDER BY a) FROM `%1`.m").arg(db.Name())),
                      QString::fromLatin1(c.rows));
        }
    }
}

// A value past the session's packet limit: the INSERT path reports its row as such before
// sending it and keeps the connection; LOAD DATA takes such a row.
TEST_F(ImportCSVTest, AValuePastThePacketLimitIsReportedOrLoaded)
{
    Run(QStringLiteral("CREATE TABLE p (a INT, b LONGBLOB) ENGINE=InnoDB"));
    const qint64 limit = side.Value(QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    ASSERT_LE(limit, 64 << 20) << "too large a limit to pass in a test";
    const QString path = File("1,a\r\n2," + QByteArray(limit, 'v') + "\r\n3,c\r\n");
    for (const bool loadData : {false, true}) {
        SCOPED_TRACE(loadData ? "LOAD DATA" : "INSERT");
        Run(QStringLiteral("TRUNCATE p"));
        TCTable &table = Table(QStringLiteral("p"));
        TTImportCSV tool(path, loadData, table, 65001);
        tool.Delimiter = QStringLiteral(",");
        tool.AddField(table.FieldByName(QStringLiteral("a")));
        tool.AddField(table.FieldByName(QStringLiteral("b")));
        QStringList errors;
        tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            errors << error.ErrorMessage.left(300);
            success = daFail;
        };
        tool.Execute();
        EXPECT_FALSE(tool.ConnectionLost());
        if (loadData) {
            EXPECT_EQ(errors, QStringList());
            EXPECT_EQ(
                side.Value(
                    QStringLiteral("SELECT GROUP_CONCAT(a, ':', LENGTH(b) ORDER BY a) FROM `%1`.p").arg(db.Name())),
                QStringLiteral("1:1,2:%1,3:1").arg(limit));
        } else {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.at(0).contains(QStringLiteral("max_allowed_packet"))) << errors.at(0).toStdString();
            EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(a ORDER BY a) FROM `%1`.p").arg(db.Name())),
                      QStringLiteral("1,3"));
        }
    }
}

// Text in an INT column goes quoted, never as SQL: the INSERT path reports each such row, the
// LOAD DATA path lists the server's warnings; the table stays and the good rows arrive.
TEST_F(ImportCSVTest, TextInANumberColumnIsReportedAndNeverRun)
{
    Run(QStringLiteral("CREATE TABLE s (a INT, b VARCHAR(10)) ENGINE=InnoDB"));
    const QByteArray data = "1,ok\r\nx,bad\r\n\"1); DROP TABLE s; --\",evil\r\n2,fine\r\n";
    for (const bool loadData : {false, true}) {
        SCOPED_TRACE(loadData ? "LOAD DATA" : "INSERT");
        Run(QStringLiteral("TRUNCATE s"));
        TCTable &table = Table(QStringLiteral("s"));
        TTImportCSV tool(File(data), loadData, table, 65001);
        tool.Delimiter = QStringLiteral(",");
        tool.Quoter = QStringLiteral("\"");
        tool.Escaper = QStringLiteral("\\");
        tool.AddField(table.FieldByName(QStringLiteral("a")));
        tool.AddField(table.FieldByName(QStringLiteral("b")));
        std::vector<TToolsErrorType> types;
        QStringList errors;
        tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
            types.push_back(error.ErrorType);
            errors << error.ErrorMessage;
            EXPECT_EQ(item.TableName, QStringLiteral("s"));
            success = daFail;
        };
        tool.Execute();
        EXPECT_EQ(side.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1' "
                                            "AND TABLE_NAME='s'")
                                 .arg(db.Name())),
                  QStringLiteral("1"));
        if (!loadData) {
            EXPECT_EQ(types, (std::vector<TToolsErrorType>{teDatabase, teDatabase}));
            EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(a, b ORDER BY a) FROM `%1`.s").arg(db.Name())),
                      QStringLiteral("1ok,2fine"));
        } else {
            ASSERT_EQ(types, std::vector<TToolsErrorType>{teMessage});
            EXPECT_TRUE(errors.at(0).contains(QStringLiteral("Warnings: 2"))) << errors.at(0).toStdString();
            // The info line and one line per warning: 'x' and the text cut to its leading number.
            EXPECT_EQ(errors.at(0).count(QStringLiteral("\nWarning ")), 2) << errors.at(0).toStdString();
            EXPECT_TRUE(errors.at(0).contains(QStringLiteral("'x'"))) << errors.at(0).toStdString();
            EXPECT_EQ(
                side.Value(
                    QStringLiteral("SELECT GROUP_CONCAT(b ORDER BY b) FROM `%1`.s WHERE a IN (1, 2)").arg(db.Name())),
                QStringLiteral("evil,fine,ok"));
        }
    }
}

// Cancel once every row was sent rolls all of them back, on both paths; the temporary file of
// the LOAD DATA path is readable by the user only while it exists and is gone afterwards.
TEST_F(ImportCSVTest, CancelAfterTheLastRowKeepsNoRowAndNoTemporaryFile)
{
    Run(QStringLiteral("CREATE TABLE t (a INT, b VARCHAR(10)) ENGINE=InnoDB"));
    const QStringList tempBefore = TempFiles();
    for (const bool loadData : {false, true}) {
        SCOPED_TRACE(loadData ? "LOAD DATA" : "INSERT");
        TCTable &table = Table(QStringLiteral("t"));
        TTImportCSV tool(File("1,a\r\n2,b\r\n3,c\r\n"), loadData, table, 65001);
        tool.Delimiter = QStringLiteral(",");
        tool.AddField(table.FieldByName(QStringLiteral("a")));
        tool.AddField(table.FieldByName(QStringLiteral("b")));
        QStringList seen;
        tool.OnUpdate = [&](TTools &, const TToolsProgress &progress, bool force) {
            for (const QString &name : TempFiles())
                if (!tempBefore.contains(name))
                    seen << QString::number(int(QFile::permissions(QDir(QDir::tempPath()).filePath(name))), 16);
            return !(force && progress.RecordsDone == progress.RecordsSum);
        };
        tool.Execute();
        EXPECT_EQ(tool.Success, daAbort);
        EXPECT_EQ(side.Value(QStringLiteral("SELECT COUNT(*) FROM `%1`.t").arg(db.Name())), QStringLiteral("0"));
        if (loadData) {
            ASSERT_FALSE(seen.isEmpty());
            const QString userOnly = QString::number(
                int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
                16);
            EXPECT_EQ(seen.front(), userOnly);
        }
        EXPECT_EQ(TempFiles(), tempBefore);
    }
    EXPECT_EQ(QDir::tempPath(), QDir(temp.path()).canonicalPath());
}

// A duplicate key: the INSERT path reports the row, the LOAD DATA path reports it skipped with
// the server's warning; the other rows arrive. With UpdateData the row is replaced instead.
TEST_F(ImportCSVTest, ADuplicateKeyIsReportedOrReplaced)
{
    Run(QStringLiteral("CREATE TABLE k (a INT PRIMARY KEY, b VARCHAR(10)) ENGINE=InnoDB"));
    for (const bool update : {false, true}) {
        for (const bool loadData : {false, true}) {
            SCOPED_TRACE(std::string(loadData ? "LOAD DATA" : "INSERT") + (update ? ", replace" : ""));
            Run(QStringLiteral("TRUNCATE k"));
            Run(QStringLiteral("INSERT INTO k VALUES (2, 'old')"));
            TCTable &table = Table(QStringLiteral("k"));
            TTImportCSV tool(File("1,a\r\n2,b\r\n3,c\r\n"), loadData, table, 65001);
            tool.Delimiter = QStringLiteral(",");
            tool.UpdateData = update;
            tool.AddField(table.FieldByName(QStringLiteral("a")));
            tool.AddField(table.FieldByName(QStringLiteral("b")));
            std::vector<TToolsErrorType> types;
            QStringList errors;
            tool.OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
                types.push_back(error.ErrorType);
                errors << error.ErrorMessage;
                success = daFail;
            };
            tool.Execute();
            EXPECT_EQ(tool.Success, daRetry);
            const QString rows =
                side.Value(QStringLiteral("SELECT GROUP_CONCAT(a, b ORDER BY a) FROM `%1`.k").arg(db.Name()));
            if (update) {
                EXPECT_TRUE(types.empty()) << errors.join(u'\n').toStdString();
                EXPECT_EQ(rows, QStringLiteral("1a,2b,3c"));
                continue;
            }
            EXPECT_EQ(rows, QStringLiteral("1a,2old,3c"));
            ASSERT_EQ(types.size(), 1u);
            EXPECT_EQ(types[0], loadData ? teMessage : teDatabase);
            EXPECT_TRUE(errors[0].contains(QStringLiteral("Duplicate entry"))) << errors[0].toStdString();
            if (loadData) {
                EXPECT_TRUE(errors[0].contains(QStringLiteral("Skipped: 1"))) << errors[0].toStdString();
            }
        }
    }
}

class StreamedLoadTest : public ImportCSVTest {
protected:
    void SetUp() override
    {
        ImportCSVTest::SetUp();
        Run(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(64), note TEXT) ENGINE=InnoDB "
                           "DEFAULT CHARSET=utf8mb4"));
    }
    std::unique_ptr<TTImportCSV> Tool(const QByteArray &bytes)
    {
        TCTable &table = Table(QStringLiteral("big"));
        auto tool = std::make_unique<TTImportCSV>(File(bytes), true, table, 65001);
        tool->Delimiter = QStringLiteral(",");
        tool->Quoter = QStringLiteral("\"");
        tool->Escaper = QStringLiteral("\\");
        // Far below the file: the pipe fills and drains many times.
        tool->LoadStreamCapacity = 16 * 1024;
        for (const char *name : {"id", "name", "note"})
            tool->AddField(table.FieldByName(QString::fromLatin1(name)));
        return tool;
    }
    QString Rows() { return side.Value(QStringLiteral("SELECT COUNT(*) FROM `%1`.big").arg(db.Name())); }
    quint64 Digest()
    {
        return side
            .Value(QStringLiteral("SELECT BIT_XOR(CAST(CONV(LEFT(MD5(CONCAT_WS('|', id, name, IFNULL(note, '~'))), "
                                  "16), 16, 10) AS UNSIGNED)) FROM `%1`.big")
                       .arg(db.Name()))
            .toULongLong();
    }
    static int Threads()
    {
        return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }
};

// The rows go to the server while the file is read: many times what the pipe holds arrives
// exactly, and no table data is written to disk on the way.
TEST_F(StreamedLoadTest, AFileFarBiggerThanThePipeArrivesExactly)
{
    ASSERT_TRUE(connection->LocalFileFeedable());
    const TBigFile file = BigFile(30000);
    auto tool = Tool(file.Bytes);
    qint64 largestTemp = -1;
    tool->OnUpdate = [&](TTools &, const TToolsProgress &, bool) {
        for (const QString &name : TempFiles())
            largestTemp = std::max(largestTemp, QFileInfo(QDir(QDir::tempPath()).filePath(name)).size());
        return true;
    };
    QStringList errors;
    tool->OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
        errors << error.ErrorMessage;
        success = daAbort;
    };
    const qint64 loads = LoadsSoFar();
    tool->Execute();
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(tool->Success, daRetry);
    EXPECT_EQ(LoadsSoFar(), loads + 1);
    EXPECT_EQ(Rows(), QString::number(file.Rows));
    EXPECT_EQ(Digest(), file.Digest);
    EXPECT_EQ(largestTemp, 0) << "the rows went through a file";
    EXPECT_EQ(TempFiles(), QStringList());
}

// A record the reader finds broken half-way is told once, never also as the statement's
// failure; a skip loads every other row, an abort keeps none (the run's transaction).
TEST_F(StreamedLoadTest, ABrokenRecordHalfWayIsToldOnce)
{
    constexpr int rows = 20000, bad = 12001;
    const TBigFile file = BigFile(rows, bad);
    for (const TDataAction answer : {daFail, daAbort}) {
        SCOPED_TRACE(answer == daFail ? "skip" : "abort");
        Run(QStringLiteral("TRUNCATE big"));
        auto tool = Tool(file.Bytes);
        std::vector<TToolsErrorType> types;
        QStringList errors;
        tool->OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            types.push_back(error.ErrorType);
            errors << error.ErrorMessage;
            success = answer;
        };
        tool->Execute();
        ASSERT_EQ(types, std::vector<TToolsErrorType>{teMessage}) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors.at(0).contains(QStringLiteral("line %1").arg(bad))) << errors.at(0).toStdString();
        EXPECT_FALSE(tool->ConnectionLost());
        if (answer == daFail) {
            EXPECT_EQ(tool->Success, daRetry);
            EXPECT_EQ(Rows(), QString::number(rows - 1));
            EXPECT_EQ(Digest(), file.Digest);
        } else {
            EXPECT_EQ(tool->Success, daAbort);
            EXPECT_EQ(Rows(), QStringLiteral("0"));
        }
    }
}

// The server refuses a row half-way (a trigger): its error is told once, as the statement's,
// and none of the statement's rows stay.
TEST_F(StreamedLoadTest, TheServersErrorHalfWayIsToldOnce)
{
    Run(QStringLiteral(
        "CREATE TRIGGER no_13000 BEFORE INSERT ON big FOR EACH ROW "
        "IF NEW.id = 13000 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'row 13000 refused'; END IF"));
    auto tool = Tool(BigFile(20000).Bytes);
    std::vector<TToolsErrorType> types;
    QStringList errors;
    tool->OnError = [&](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
        types.push_back(error.ErrorType);
        errors << (error.ErrorType == teDatabase ? item.Connection->LastErrorMessage : error.ErrorMessage);
        success = daFail;
    };
    tool->Execute();
    ASSERT_EQ(types, std::vector<TToolsErrorType>{teDatabase}) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("row 13000 refused"))) << errors.at(0).toStdString();
    EXPECT_EQ(Rows(), QStringLiteral("0"));
}

// Cancel half-way: the reading stops, the statement ends, nothing stays, no thread is left
// and the connection serves the next statement.
TEST_F(StreamedLoadTest, CancelHalfWayStopsBothSides)
{
    // The connection's worker starts with its first fed statement and stays with it: a first
    // load starts it, so the count sees only what the cancelled load may leave.
    Tool(BigFile(10).Bytes)->Execute();
    Run(QStringLiteral("TRUNCATE big"));
    const TBigFile file = BigFile(30000);
    auto tool = Tool(file.Bytes);
    const int threads = Threads();
    qint64 clock = 0;
    tool->Clock = [&clock] { return clock += 1000; }; // every row may report progress
    qint64 cancelledAt = -1, lastSeen = -1;
    tool->OnUpdate = [&](TTools &, const TToolsProgress &progress, bool) {
        lastSeen = progress.RecordsDone;
        if (cancelledAt < 0 && progress.RecordsDone > progress.RecordsSum / 2)
            cancelledAt = progress.RecordsDone;
        return cancelledAt < 0;
    };
    QStringList errors;
    tool->OnError = [&](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
        errors << error.ErrorMessage;
        success = daAbort;
    };
    tool->Execute();
    EXPECT_EQ(tool->Success, daAbort);
    EXPECT_EQ(errors, QStringList());
    ASSERT_GT(cancelledAt, 0);
    EXPECT_EQ(lastSeen, cancelledAt) << "the reading went on after the cancel";
    EXPECT_LT(cancelledAt, qint64(file.Bytes.size()));
    EXPECT_EQ(Rows(), QStringLiteral("0"));
    EXPECT_EQ(Threads(), threads);
    EXPECT_TRUE(connection->Connected());
    // The server marks the session idle just after it has sent the statement's end.
    EXPECT_TRUE(test::Eventually(10000, [&] {
        return side.Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND "
                                         "COMMAND <> 'Sleep'")
                              .arg(connection->ThreadId)) == QStringLiteral("0");
    }));
    EXPECT_GE(LoadsSoFar(), 1);
}

} // namespace
} // namespace vx
