// The SQL script import against the test server: scripts of the command-line dump tool with
// routines, block boundaries and encodings, batches within the packet limit, and the run's
// transaction on skip, abort and a lost connection, all checked through a second connection.

#include "tests/support/TestSupport.h"
#include "tools/ImportSQL.h"

#include "model/Event.h"
#include "model/Function.h"
#include "model/Procedure.h"
#include "model/Trigger.h"
#include "tools/ExportSQL.h"

#include "access/CodePage.h"
#include "access/MySQLQuery.h"
#include "model/Variables.h"
#include "tests/model/TableFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::TableFixture;
using test::TestDatabase;

// Scripts are written as files, run over the fixture's connection and judged through the side
// connection, which sees only committed rows of a transactional table. The tests that load a dump
// read from db and write to target, so both copies exist at once and can be compared.
class ImportSQLTest : public TableFixture {
protected:
    // The script as a file of these bytes.
    QString Script(const QByteArray &bytes)
    {
        // A new number for each script, so a test that loops over cases does not write into the
        // file of an earlier one.
        const QString path = dir.filePath(QStringLiteral("script%1.sql").arg(++files));
        QFile file(path);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the latter.
        // The file is closed, and so flushed, when it goes out of scope, before the import opens
        // the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Without a database name the test's own database is meant. The count comes back as text and
    // is compared as text.
    QString Count(const QString &table, const QString &database = QString())
    {
        return side.Value(
            QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2`").arg(database.isEmpty() ? db.Name() : database, table));
    }
    // The test database as the command-line dump tool writes it with these options.
    QByteArray Dump(const QStringList &options)
    {
        const test::ServerAddress &server = test::TestServer();
        // The dump tool accepts --no-defaults only as its first option. It keeps option files of
        // the machine from changing what the dump holds.
        QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("--user=") + server.User};
        arguments += options;
        // A socket, where the server has one, takes the place of host and port; giving both kinds
        // would leave the choice to the tool.
        if (!server.Socket.isEmpty())
            arguments << QStringLiteral("--socket=") + server.Socket;
        else
            arguments << QStringLiteral("--host=") + server.Host << QStringLiteral("--port=%1").arg(server.Port);
        arguments << db.Name();
        // The password goes in through the environment, not the command line.
        const std::optional<QByteArray> dump = test::ProgramOutput(
            QStringLiteral("mariadb-dump"), arguments, 60000, {}, {QStringLiteral("MYSQL_PWD=") + server.Password});
        EXPECT_TRUE(dump.has_value()) << "mariadb-dump failed";
        // A failed dump gives an empty script, and the failure is already recorded. Callers check
        // the script for an expected text before they import it, so an empty one does not pass as
        // a dump without objects.
        return dump.value_or(QByteArray());
    }
    // Answers every error with the action and keeps the messages.
    void Answer(TTools &tool, TDataAction action)
    {
        // Taken as TTools, so the export can be answered in the same way as the import. The
        // handler writes into the fixture's lists and adds to what is there; a test with several
        // runs has to clear errors between them.
        tool.OnError = [this, action](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            errors << error.ErrorMessage;
            types.push_back(error.ErrorType);
            success = action;
        };
    }

    // Made before the connection reads its database list.
    TestDatabase target;
    // Holds the scripts and the export's file, and is removed with the fixture.
    QTemporaryDir dir;
    int files = 0;
    // Messages in the order in which they were reported; types holds the kind of error at the same
    // index until a test clears only one of the two.
    QStringList errors;
    std::vector<TToolsErrorType> types;
};

// Builds one object of each kind, dumps the database with the command-line tool, loads the dump
// into target and compares both sides by checksum and by their definitions in information_schema.
TEST_F(ImportSQLTest, ADumpWithRoutinesTriggersAndEventsLoadsIntoAnotherDatabase)
{
    Run(QStringLiteral(
        "CREATE TABLE items (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(40), note TEXT, price DECIMAL(8,2)) "
        "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    Run(QStringLiteral("CREATE TABLE log (id INT, at DATETIME) ENGINE=InnoDB"));
    // The texts hold what could mislead a splitter of statements: a ";" in quotes, a doubled
    // quote, an escaped line break, a lone backslash, the dump's own ";;" and something that looks
    // like a comment. None of them may end or swallow a statement.
    Run(QStringLiteral("INSERT INTO items (name, note, price) VALUES ('Grüße €', 'a;b', 1.5), ('x''y', 'line\\nbreak', "
                       "NULL), ('🙂', '\\\\', -2), ('END ;;', '/* no */', 0)"));
    Run(QStringLiteral("CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 1"));
    // The body has several ";" of its own, so the dump has to put it under another delimiter, and
    // the import has to send it as one statement.
    Run(QStringLiteral("CREATE PROCEDURE fill(IN n INT)\nBEGIN\n  DECLARE i INT DEFAULT 0;\n  WHILE i < n DO\n"
                       "    INSERT INTO log VALUES (i, NOW());\n    SET i = i + 1;\n  END WHILE;\nEND"));
    Run(QStringLiteral("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC\nBEGIN\n  RETURN x * 2;\nEND"));
    // Created after the rows of items, so log stays empty in the source. If the import made the
    // trigger before it loaded the rows, the copy of log would get four rows and its checksum
    // would differ.
    Run(QStringLiteral("CREATE TRIGGER stamp AFTER INSERT ON items FOR EACH ROW BEGIN\n  INSERT INTO log VALUES "
                       "(NEW.id, NOW());\nEND"));
    // Disabled and with a fixed start, so the event does not run during the test and the
    // definition has no part that depends on the time of the run.
    Run(QStringLiteral("CREATE EVENT tidy ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO BEGIN\n"
                       "  DELETE FROM log;\n  DELETE FROM log WHERE id < 0;\nEND"));

    const QByteArray script =
        Dump({QStringLiteral("--routines"), QStringLiteral("--triggers"), QStringLiteral("--events")});
    // Makes sure the dump really uses DELIMITER lines; without them the test would pass and say
    // nothing about them.
    ASSERT_TRUE(script.contains("DELIMITER ;;")) << "the dump holds no routine";

    // The dump of a single database names no database to use, so its statements go where the
    // import is told to put them.
    TCDatabase *into = connection->DatabaseByName(target.Name());
    ASSERT_NE(into, nullptr);
    TTImportSQL tool(Script(script), *connection, into);
    Answer(tool, daAbort);
    tool.Execute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(tool.Success, daRetry);

    // CHECKSUM TABLE gives the table's name and a checksum over its rows; only the second column
    // is compared, since the names differ by database.
    for (const QString &table : {QStringLiteral("items"), QStringLiteral("log")})
        EXPECT_EQ(side.Query(QStringLiteral("CHECKSUM TABLE `%1`.`%2`").arg(target.Name(), table)).at(0).at(1),
                  side.Query(QStringLiteral("CHECKSUM TABLE `%1`.`%2`").arg(db.Name(), table)).at(0).at(1))
            << table.toStdString();
    // Definitions, with the source's database name put in place of the copy's.
    const QStringList definitions{
        QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_DEFINITION, DEFINER, SQL_MODE FROM information_schema.ROUTINES "
                       "WHERE ROUTINE_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT TRIGGER_NAME, ACTION_STATEMENT, ACTION_TIMING, EVENT_MANIPULATION FROM "
                       "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT EVENT_NAME, EVENT_DEFINITION, STATUS, INTERVAL_FIELD FROM information_schema.EVENTS "
                       "WHERE EVENT_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT TABLE_NAME, REPLACE(VIEW_DEFINITION, '`%1`.', '') FROM information_schema.VIEWS WHERE "
                       "TABLE_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, COLLATION_NAME, EXTRA FROM "
                       "information_schema.COLUMNS WHERE TABLE_SCHEMA='%1' ORDER BY 1, ORDINAL_POSITION"),
    };
    for (const QString &definition : definitions) {
        const auto source = side.Query(definition.arg(db.Name()));
        // Two empty lists would be equal as well, so the source must have something to compare.
        EXPECT_FALSE(source.empty()) << definition.toStdString();
        EXPECT_EQ(side.Query(definition.arg(target.Name())), source) << definition.toStdString();
    }
}

// Binary strings of a dump with default options stand as raw bytes in quotes: they arrive
// byte for byte, beside texts in two character sets; with --hex-blob too.
TEST_F(ImportSQLTest, ADumpsBinaryStringsArriveByteForByte)
{
    // One column for each way a dump can write a value: raw bytes, bytes of fixed length, a
    // geometry, and texts in two character sets.
    Run(QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, bin BLOB, fixed BINARY(4), g GEOMETRY, "
                       "l VARCHAR(10) CHARACTER SET latin1, e VARCHAR(10) CHARACTER SET utf8mb4)"));
    QString bytes;
    // Two hexadecimal digits for each value, from 00 to ff, so the first row's bin holds every
    // byte once, among them zero, quote, backslash and line ends.
    for (int i = 0; i < 256; ++i)
        bytes += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'));
    // The first marker gets the 256 bytes, the second a short string of bytes. The single byte
    // 0x80 is filled up to four bytes by the BINARY(4) column, in the source as in the copy.
    Run(QStringLiteral("INSERT INTO b VALUES (1, 0x%1, 0xFF00C327, ST_GeomFromText('POINT(1.5 -2.25)'), "
                       "'é', '🙂'), (2, 0x%2, 0x80, NULL, 'x', 'y')")
            .arg(bytes, QStringLiteral("C328F0908080ED9FBF")));
    // HEX turns each value into plain ASCII, so no character set of the side connection can hide
    // or cause a difference.
    const QString hex = QStringLiteral("SELECT id, HEX(bin), HEX(fixed), HEX(g), HEX(l), HEX(e) FROM `%1`.b ORDER BY id");
    const auto source = side.Query(hex.arg(db.Name()));
    ASSERT_EQ(source.size(), 2u);

    for (const QStringList &options : {QStringList{}, QStringList{QStringLiteral("--hex-blob")}}) {
        const QByteArray script = Dump(options);
        // 0x000102 is how the first row's bin begins when it is written in hexadecimal. It must be
        // there with --hex-blob and missing without it, which proves that the two rounds test two
        // different forms.
        ASSERT_EQ(script.contains("0x000102"), !options.isEmpty()) << options.join(u' ').toStdString();
        // Removes the first round's copy, so the second cannot pass on rows it did not load.
        side.Query(QStringLiteral("DROP TABLE IF EXISTS `%1`.b").arg(target.Name()));
        TTImportSQL tool(Script(script), *connection, connection->DatabaseByName(target.Name()));
        Answer(tool, daAbort);
        tool.Execute();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(side.Query(hex.arg(target.Name())), source) << options.join(u' ').toStdString();
        // Answer only adds to the list, and the next round expects it empty.
        errors.clear();
    }
}

// Our own dump, read back by our own import into another database: equal rows and objects.
TEST_F(ImportSQLTest, OurOwnDumpLoadsIntoEqualObjects)
{
    // Beyond the types of the other dump test: a DECIMAL with more digits than a double can hold,
    // BIT, binary columns, and a virtual column, whose value is computed and cannot be inserted as
    // data.
    Run(QStringLiteral(
        "CREATE TABLE items (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(40), note TEXT, price DECIMAL(30,10), "
        "raw VARBINARY(8), blob_ BLOB, flags BIT(12), at TIMESTAMP NULL, twice INT AS (id * 2) VIRTUAL) "
        "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    Run(QStringLiteral("CREATE TABLE log (id INT, at DATETIME) ENGINE=InnoDB"));
    // Empty strings and NULL stand in the same columns of different rows, so a dump that mixes
    // them up changes the checksum. b'111111111111' fills the twelve bits of flags, and 0x3B and
    // 0x0D0A are a ";" and a line end as raw bytes.
    Run(QStringLiteral("INSERT INTO items (id, name, note, price, raw, blob_, flags, at) VALUES "
                       "(0, 'Grüße €', 'a;b', 12345678901234567890.0123456789, 0x00FF27, 0x5C0022, b'101', "
                       "'2024-03-31 02:30:00'), (5, 'x''y', 'line\\nbreak', NULL, '', '', b'0', NULL), "
                       "(6, '🙂', '\\\\', -2, NULL, NULL, NULL, NULL), (7, 'END ;;', '/* no */', 0, 0x3B, 0x0D0A, "
                       "b'111111111111', '1999-12-31 23:59:59')"));
    Run(QStringLiteral("CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 1"));
    Run(QStringLiteral("CREATE PROCEDURE fill(IN n INT)\nBEGIN\n  DECLARE i INT DEFAULT 0;\n  WHILE i < n DO\n"
                       "    INSERT INTO log VALUES (i, NOW());\n    SET i = i + 1;\n  END WHILE;\nEND"));
    Run(QStringLiteral("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC\nBEGIN\n  RETURN x * 2;\nEND"));
    // As in the dump test above, the trigger comes after the rows: loading it before the data
    // would fill the copy's log.
    Run(QStringLiteral("CREATE TRIGGER stamp AFTER INSERT ON items FOR EACH ROW BEGIN\n  INSERT INTO log VALUES "
                       "(NEW.id, NOW());\nEND"));
    Run(QStringLiteral("CREATE EVENT tidy ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO BEGIN\n"
                       "  DELETE FROM log;\n  DELETE FROM log WHERE id < 0;\nEND"));
    // The tables and routines were made with plain SQL behind the model's back. The model is
    // dropped and the database looked up again, as the names are resolved from it below.
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
    ASSERT_NE(database, nullptr);

    const QString path = dir.filePath(QStringLiteral("ours.sql"));
    {
        // The block ends the export, and with it its hold on the file, before the import opens the
        // same path. 65001 is the code page number of UTF-8, so every text of the test can be
        // written.
        TTExportSQL dump(*connection, 65001, path);
        ASSERT_FALSE(dump.CreateError());
        dump.Structure = true;
        dump.Data = true;
        dump.UseDatabase = false; // loaded into another database
        // The view is found by TableByName as well. It comes after items, from which it selects.
        for (const QString &name : {QStringLiteral("items"), QStringLiteral("log"), QStringLiteral("cheap")})
            dump.AddDBObject(*database->TableByName(name));
        // The routines and the event are looked up by kind; the trigger follows the table it
        // belongs to.
        dump.AddDBObject(*database->ProcedureByName(QStringLiteral("fill")));
        dump.AddDBObject(*database->FunctionByName(QStringLiteral("twice")));
        dump.AddDBObject(*database->TriggerByName(QStringLiteral("stamp")));
        dump.AddDBObject(*database->EventByName(QStringLiteral("tidy")));
        Answer(dump, daAbort);
        dump.Execute();
        // Stops here if the export failed: importing a partial dump would only give errors that
        // hide the first one.
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    TCDatabase *into = connection->DatabaseByName(target.Name());
    ASSERT_NE(into, nullptr);
    TTImportSQL tool(path, *connection, into);
    Answer(tool, daAbort);
    tool.Execute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(tool.Success, daRetry);

    // Checksums cover the rows; the comparison of definitions further down covers what they cannot
    // show, such as the expression of the virtual column.
    for (const QString &table : {QStringLiteral("items"), QStringLiteral("log")})
        EXPECT_EQ(side.Query(QStringLiteral("CHECKSUM TABLE `%1`.`%2`").arg(target.Name(), table)).at(0).at(1),
                  side.Query(QStringLiteral("CHECKSUM TABLE `%1`.`%2`").arg(db.Name(), table)).at(0).at(1))
            << table.toStdString();
    // The dump's lines end in CR LF; the bodies come back with the LF they had.
    const QStringList definitions{
        QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_DEFINITION, SQL_MODE FROM "
                       "information_schema.ROUTINES WHERE ROUTINE_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT TRIGGER_NAME, ACTION_STATEMENT, ACTION_TIMING, EVENT_MANIPULATION "
                       "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT EVENT_NAME, EVENT_DEFINITION, STATUS, INTERVAL_FIELD FROM "
                       "information_schema.EVENTS WHERE EVENT_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT TABLE_NAME, REPLACE(VIEW_DEFINITION, '`%1`.', '') FROM information_schema.VIEWS WHERE "
                       "TABLE_SCHEMA='%1' ORDER BY 1"),
        QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, COLLATION_NAME, EXTRA, GENERATION_EXPRESSION "
                       "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='%1' ORDER BY 1, ORDINAL_POSITION"),
    };
    // Each query runs once for either database. The source's answer must hold something, since two
    // empty answers would be equal too.
    for (const QString &definition : definitions) {
        const auto source = side.Query(definition.arg(db.Name()));
        EXPECT_FALSE(source.empty()) << definition.toStdString();
        EXPECT_EQ(side.Query(definition.arg(target.Name())), source) << definition.toStdString();
    }
}

// A script's statements, character by character, where the file's first block ends: the
// decoder keeps the bytes of a character split by the block boundary for the next block.
TEST_F(ImportSQLTest, StatementsAndCharactersAcrossTheBlockBoundaryArriveWhole)
{
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v LONGTEXT) DEFAULT CHARSET=utf8mb4"));
    struct Case {
        const char *name;
        unsigned int codePage;
        QString character;
        // Counts bytes in the file's encoding, not characters; at least one byte is left for the
        // second block in each case.
        int before; // bytes of the character in the first block
    } cases[] = {
        {"two-byte UTF-8", 65001, QStringLiteral("é"), 1},
        {"four-byte UTF-8 after one", 65001, QStringLiteral("🙂"), 1},
        {"four-byte UTF-8 after two", 65001, QStringLiteral("🙂"), 2},
        {"four-byte UTF-8 after three", 65001, QStringLiteral("🙂"), 3},
        {"Shift-JIS", 932, QStringLiteral("日"), 1},
    };
    for (const Case &c : cases) {
        Run(QStringLiteral("TRUNCATE t"));
        // Fills most of the first block with a whole statement, so the split falls into the second
        // one. It is 50031 bytes long: 26 up to the opening quote, 50000 for the value and 5 for
        // the end with CR LF.
        const QByteArray first = "INSERT INTO t VALUES (1, '" + QByteArray(50000, 'x') + "');\r\n";
        QByteArray second = "INSERT INTO t VALUES (2, '";
        // The number of "a" that puts exactly c.before bytes of the character at the end of the
        // block. With before = 1 this is BlockSize - 1 - 50031 - 26, or BlockSize - 50058.
        const qsizetype pad = TTImportFile::BlockSize - c.before - first.size() - second.size();
        second += QByteArray(pad, 'a') + CodePage::Encode(c.character, c.codePage) + "b');\n";
        // Checks the arithmetic on the bytes themselves: the character's offset plus its bytes in
        // the first block must be the block's size, or the case would not test a split at all.
        ASSERT_EQ((first + second).indexOf(CodePage::Encode(c.character, c.codePage), first.size()) + c.before,
                  TTImportFile::BlockSize);
        // The last statement has no ";", and a NUL byte is data.
        const QByteArray third = QByteArray("INSERT INTO t VALUES (3, 'a\0b')", 31);
        TTImportSQL tool(Script(first + second + third), *connection, database, c.codePage);
        Answer(tool, daAbort);
        tool.Execute();
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(u'\n').toStdString();
        // LENGTH counts bytes as the server stores them, so the expected length uses the
        // character's UTF-8 size even for Shift-JIS, where the file has two bytes and the table
        // three. HEX of the last three characters shows that nothing was put in place of the split
        // one, and in row 3 that the zero byte arrived: 610062.
        EXPECT_EQ(side.Query(QStringLiteral("SELECT id, LENGTH(v), RIGHT(v, 2), HEX(RIGHT(v, 3)) FROM `%1`.t ORDER BY id")
                                 .arg(db.Name())),
                  (std::vector<QStringList>{
                      {QStringLiteral("1"), QStringLiteral("50000"), QStringLiteral("xx"), QStringLiteral("787878")},
                      {QStringLiteral("2"), QString::number(pad + c.character.toUtf8().size() + 1),
                       c.character + QStringLiteral("b"),
                       QString::fromLatin1(("a" + c.character.toUtf8() + "b").toHex().toUpper())},
                      {QStringLiteral("3"), QStringLiteral("3"), QString(QChar(0)) + QStringLiteral("b"),
                       QStringLiteral("610062")}}))
            << c.name;
        // The position must reach the file's end although bytes were carried from one block to the
        // next; counting them twice or not at all would show here.
        EXPECT_EQ(tool.FilePos, tool.FileSize) << c.name;
        errors.clear();
    }
}

// The file's encoding decides how its bytes read, a byte-order mark makes it UTF-8, and a
// script's SET NAMES changes what goes over the wire until the run ends.
TEST_F(ImportSQLTest, EncodingsOfTheFileAndTheScriptsSetNames)
{
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) DEFAULT CHARSET=utf8mb4"));
    const QString charsetBefore = connection->Charset();
    // Asks over the import's own connection. The variable tells what the server believes, and the
    // "ü" sent and read back tells whether the client encodes and decodes in the same way; a
    // mismatch would change the letter.
    const auto clientCharset = [this] {
        TMySQLQuery query;
        EXPECT_TRUE(connection->RunSQL(&query, QStringLiteral("SELECT @@character_set_client AS cs, 'ü' AS u")));
        return query.FieldByName(QStringLiteral("cs")).AsString() + u' ' + query.FieldByName(QStringLiteral("u")).AsString();
    };
    const QString clientBefore = clientCharset();
    // Makes sure the letter survives before the import, so the comparison after each case is not
    // one between two broken answers.
    EXPECT_TRUE(clientBefore.endsWith(QStringLiteral(" ü")));
    struct Case {
        const char *name;
        unsigned int codePage;
        // Raw bytes and not text, since a case may mix two encodings in one file. In the latin1
        // case the literal is split after \xDF because the "e" that follows would be read as one
        // more hexadecimal digit.
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"windows-1251", 1251, CodePage::Encode(u"INSERT INTO t VALUES (1, 'Привет');", 1251), QStringLiteral("Привет")},
        {"byte-order mark wins over windows-1252", 1252, "\xEF\xBB\xBF" + QStringLiteral("INSERT INTO t VALUES (1, 'Grüße €');").toUtf8(),
         QStringLiteral("Grüße €")},
        // The bytes after a SET NAMES are in the character set it names.
        {"SET NAMES latin1 in a UTF-8 script", 65001,
         "SET NAMES latin1;\nINSERT INTO t VALUES (1, 'Gr\xFC\xDF" "e');\n", QStringLiteral("Grüße")},
        {"SET NAMES in a version comment", 65001,
         "/*!40101 SET NAMES cp1251 */;\n" + CodePage::Encode(u"INSERT INTO t VALUES (1, 'Привет');", 1251),
         QStringLiteral("Привет")},
        {"UTF-16 after its byte-order mark", 1252,
         "\xFF\xFE" + CodePage::Encode(u"INSERT INTO t VALUES (1, 'Grüße €🙂');", 1200), QStringLiteral("Grüße €🙂")},
    };
    for (const Case &c : cases) {
        Run(QStringLiteral("TRUNCATE t"));
        TTImportSQL tool(Script(c.bytes), *connection, database, c.codePage);
        Answer(tool, daAbort);
        tool.Execute();
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(u'\n').toStdString();
        // Read through the side connection, whose character set the script cannot have changed.
        EXPECT_EQ(side.Value(QStringLiteral("SELECT v FROM `%1`.t").arg(db.Name())), c.expected) << c.name;
        // Back to the connection's own character set, on both sides of the wire.
        EXPECT_EQ(connection->Charset(), charsetBefore) << c.name;
        EXPECT_EQ(clientCharset(), clientBefore) << c.name;
        errors.clear();
    }
}

// Checks the recognition alone, without a server: a static function gets the statement, a server
// version and whether the server is MariaDB, and gives back the character set or an empty string
// for no switch.
TEST(ImportSQLSetNames, WhichStatementsSwitchTheCharacterSet)
{
    struct Case {
        const char *statement;
        bool mariaDB;
        // Empty where the client must keep its character set: text in a string or a plain comment,
        // DEFAULT, and a SET with further assignments.
        const char *charset;
        bool collate;
    } cases[] = {
        {"SET NAMES utf8mb4;", true, "utf8mb4", false},
        {"  set names 'latin1' ;\r\n", true, "latin1", false},
        {"/*!40101 SET NAMES utf8mb4 */;", true, "utf8mb4", false},
        {"-- a comment\n/*!40101 SET NAMES `cp1251` */ ;", false, "cp1251", false},
        {"SET NAMES utf8mb4 COLLATE utf8mb4_bin;", true, "utf8mb4", true},
        {"/*M!100100 SET NAMES latin1 */;", true, "latin1", false},
        {"/*M!100100 SET NAMES latin1 */;", false, "", false}, // only MariaDB runs it
        {"/*!999999 SET NAMES latin1 */;", true, "", false},   // a version above the server's
        {"SET NAMES DEFAULT;", true, "", false},
        {"SET NAMES latin1, sql_mode='';", true, "", false},
        {"SELECT 'SET NAMES latin1';", true, "", false},
        {"/* SET NAMES latin1 */ SELECT 1;", true, "", false},
    };
    for (const Case &c : cases) {
        // Set anew for each case, so a true left by an earlier statement cannot pass for this
        // one's answer.
        bool collate = false;
        // 101100 stands for version 10.11.0 in the form version comments use. A comment marked
        // 40101 or 100100 is therefore run, one marked 999999 is not.
        EXPECT_EQ(TTImportSQL::SetNamesCharset(QString::fromUtf8(c.statement), 101100, c.mariaDB, collate),
                  QString::fromUtf8(c.charset))
            << c.statement;
        EXPECT_EQ(collate, c.collate) << c.statement;
    }
}

// Which statements carry a stored program's body, whose line ends go as LF.
TEST(ImportSQLStoredPrograms, WhichStatementsDefineOne)
{
    // Between CREATE and the kind of object may stand OR REPLACE, AGGREGATE, a definer in several
    // spellings and SQL SECURITY, and the words may be spread over version comments. The false
    // cases hold the same words in a name or in a string, where a plain search would find them.
    const std::pair<const char *, bool> cases[] = {
        {"CREATE PROCEDURE p() BEGIN END", true},
        {"  create function f() returns int return 1", true},
        {"CREATE OR REPLACE DEFINER=`root`@`localhost` PROCEDURE p() SELECT 1", true},
        {"CREATE DEFINER='my user'@'%' SQL SECURITY INVOKER FUNCTION f() RETURNS INT RETURN 1", true},
        {"CREATE DEFINER=CURRENT_USER() TRIGGER t BEFORE INSERT ON x FOR EACH ROW SET @a=1", true},
        {"/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`%`*/ /*!50003 TRIGGER t AFTER INSERT ON x FOR EACH ROW "
         "BEGIN END */",
         true}, // the dump tool's split form
        {"/*!50106 CREATE*/ /*!50117 DEFINER=`root`@`%`*/ /*!50106 EVENT e ON SCHEDULE EVERY 1 DAY DO SELECT 1 */",
         true},
        {"-- note\nCREATE EVENT e ON SCHEDULE EVERY 1 DAY DO SELECT 1", true},
        {"/*!50003 CREATE PROCEDURE p() BEGIN END */", true},
        {"CREATE AGGREGATE FUNCTION f(x INT) RETURNS INT BEGIN END", true},
        {"CREATE TABLE procedure_log (a INT)", false},
        {"CREATE VIEW v AS SELECT 'CREATE PROCEDURE'", false},
        {"INSERT INTO t VALUES ('CREATE PROCEDURE p')", false},
    };
    for (const auto &[statement, expected] : cases)
        EXPECT_EQ(TTImportSQL::DefinesStoredProgram(QString::fromUtf8(statement)), expected) << statement;
}

// DELIMITER lines are never sent; under another delimiter a statement ends at it outside
// quotes and comments and goes without it.
TEST_F(ImportSQLTest, DelimiterLinesChangeWhereStatementsEnd)
{
    // Each delimiter also appears where it must not count: $$ in both kinds of quotes and in a
    // block comment, // after a "#". The switch back is once in lower case, and the last INSERT
    // ends with the file and has no delimiter.
    const QByteArray script = "DELIMITER $$\n"
                              "CREATE PROCEDURE p1() BEGIN SELECT '$$'; /* $$ */ SELECT \"a$$\"; END $$\n"
                              "CREATE FUNCTION f1() RETURNS INT DETERMINISTIC RETURN 1$$\n"
                              "delimiter ;\n"
                              "CREATE TABLE d (a INT);\n"
                              "-- comment\n"
                              "DELIMITER //\n"
                              "CREATE TRIGGER tr BEFORE INSERT ON d FOR EACH ROW BEGIN\n"
                              "  SET NEW.a = NEW.a + 1; # //\n"
                              "END//\n"
                              "DELIMITER ;\n"
                              "INSERT INTO d VALUES (1);\n"
                              "INSERT INTO d VALUES (f1())";
    TTImportSQL tool(Script(script), *connection, database);
    Answer(tool, daAbort);
    tool.Execute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The stored text shows where each statement was cut: f1 ends at "RETURN 1" without the $$,
    // and p1 keeps the ones inside its quotes and its comment.
    EXPECT_EQ(side.Query(QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE "
                                        "ROUTINE_SCHEMA='%1' ORDER BY 1")
                             .arg(db.Name())),
              (std::vector<QStringList>{{QStringLiteral("f1"), QStringLiteral("RETURN 1")},
                                        {QStringLiteral("p1"), QStringLiteral("BEGIN SELECT '$$'; /* $$ */ SELECT \"a$$\"; END")}}));
    // The "# //" stays within the body, together with its line breaks; a cut there would have left
    // a BEGIN without its END.
    EXPECT_EQ(side.Value(QStringLiteral("SELECT ACTION_STATEMENT FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1'")
                             .arg(db.Name())),
              QStringLiteral("BEGIN\n  SET NEW.a = NEW.a + 1; # //\nEND"));
    // The trigger adds one to each new row: 1 becomes 2, and f1() returns 1, which becomes 2 as
    // well. The two values also show that function and trigger work, not only that they exist.
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(a ORDER BY a) FROM `%1`.d").arg(db.Name())),
              QStringLiteral("2,2"));
}

// With a 16384-byte packet every batch of several statements stays below it; a longer
// statement goes alone.
TEST_F(ImportSQLTest, BatchesStayBelowTheServersPacketLimit)
{
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v MEDIUMTEXT)"));
    QByteArray script;
    // Each of these statements has 330 to 332 bytes with its line end, about 66 KB together, so
    // they cannot fit into one batch of 16384 bytes.
    for (int i = 0; i < 200; ++i)
        script += "INSERT INTO t VALUES (" + QByteArray::number(i) + ", '" + QByteArray(300, 'v') + "');\n";
    // Longer than the limit by itself, with short statements before and after it, so it has to end
    // one batch and must not be joined to the next.
    script += "INSERT INTO t VALUES (1000, '" + QByteArray(20000, 'w') + "');\n";
    for (int i = 200; i < 300; ++i)
        script += "INSERT INTO t VALUES (" + QByteArray::number(i) + ", 'é');\n";

    TCVariable *packet = connection->VariableByName(QStringLiteral("max_allowed_packet"));
    ASSERT_NE(packet, nullptr);
    const QString packetBefore = packet->Value;
    // Only the model's value is changed, and only while the tool is built: the constructor must
    // take the limit from there, since the old value is put back at once. The check on PacketSize
    // below proves that it did.
    packet->Value = QStringLiteral("16384");
    TTImportSQL tool(Script(script), *connection, database);
    packet->Value = packetBefore;
    EXPECT_LT(tool.PacketSize, 16384);

    std::vector<QByteArray> sent;
    // Sees each request just before it is sent. Requests that do not begin with INSERT, such as
    // those of the transaction, are left out of the count.
    connection->BeforeExecuteSQL = [&](TMySQLConnection &, const QString &sql) {
        if (sql.startsWith(QStringLiteral("INSERT")))
            sent.push_back(sql.toUtf8());
    };
    Answer(tool, daAbort);
    tool.Execute();
    // The hook refers to the local list sent, so it must not stay on the connection after the test
    // has ended.
    connection->BeforeExecuteSQL = nullptr;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // 200 long rows, the single one of 20000 bytes and 100 short ones: batching loses none and
    // sends none twice.
    EXPECT_EQ(Count(QStringLiteral("t")), QStringLiteral("301"));
    int alone = 0;
    for (const QByteArray &request : sent) {
        // The word INSERT occurs once in each statement, so its count is the number of statements
        // in the request. Sizes are taken in UTF-8, as the limit is one of bytes.
        if (request.count("INSERT") > 1)
            EXPECT_LT(request.size(), 16384);
        else if (request.size() > 16384)
            ++alone;
    }
    EXPECT_EQ(alone, 1);
    // With one request for each statement there would be 301.
    EXPECT_LT(sent.size(), 20u) << "statements go in batches";
}

// A skip drops exactly the failed statement: in a batch the one that failed, under another
// delimiter all of the statement, whatever ";" it holds.
TEST_F(ImportSQLTest, ASkippedStatementLeavesTheRestCommitted)
{
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"));
    // Lets the second case fail: its script creates a procedure of the same name.
    Run(QStringLiteral("CREATE PROCEDURE p() SELECT 0"));
    // A script, the ids that must be left in t, and a part of the one message expected. In the
    // first case the middle of three statements fails, and 1 and 3 stay. In the second, the
    // "SELECT 2;" within the body must not be sent as a statement of its own.
    struct Case {
        const char *script;
        const char *ids;
        const char *error;
    } cases[] = {
        {"INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (3);\n", "1,3", "Duplicate"},
        {"DELIMITER //\nCREATE PROCEDURE p() IF 1 THEN SELECT 1; ELSE SELECT 2; END IF//\nDELIMITER ;\n"
         "INSERT INTO t VALUES (5);",
         "5", "already exists"},
    };
    for (const Case &c : cases) {
        Run(QStringLiteral("TRUNCATE t"));
        errors.clear();
        TTImportSQL tool(Script(c.script), *connection, database);
        // daFail skips the statement and goes on, unlike daAbort, which would roll back the rows
        // before it.
        Answer(tool, daFail);
        tool.Execute();
        EXPECT_EQ(tool.ErrorCount, 1) << c.script << errors.join(u'\n').toStdString();
        // The next line reads the first message, so the test must stop here if there is none.
        ASSERT_FALSE(errors.isEmpty()) << c.script;
        EXPECT_TRUE(errors.at(0).contains(QString::fromUtf8(c.error))) << errors.at(0).toStdString();
        // Seen from the other session, so the ids are committed and not just visible to the
        // import.
        EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t").arg(db.Name())),
                  QString::fromUtf8(c.ids))
            << c.script;
    }
}

// The run's transaction survives the script's DDL: an abort after a CREATE TABLE and 100 rows
// leaves no row, nor does an exception out of the error handler; autocommit is back afterwards.
TEST_F(ImportSQLTest, AbortRollsBackEveryRowAfterTheScriptsDDL)
{
    // A CREATE TABLE commits the open transaction by itself. If the import did not begin a new one
    // after it, the hundred rows that follow would be committed one by one and no abort could take
    // them back.
    QByteArray script = "CREATE TABLE a (id INT PRIMARY KEY) ENGINE=InnoDB;\n";
    for (int i = 1; i <= 100; ++i)
        script += "INSERT INTO a VALUES (" + QByteArray::number(i) + ");\n";
    // The insert into a table that does not exist is the error that ends the run, after all
    // hundred rows; the last statement must not be reached.
    script += "INSERT INTO missing VALUES (1);\nINSERT INTO a VALUES (101);\n";
    for (const bool throws : {false, true}) {
        Run(QStringLiteral("DROP TABLE IF EXISTS a"));
        TTImportSQL tool(Script(script), *connection, database);
        Answer(tool, daAbort);
        if (throws) {
            // Takes the place of the handler set by Answer. The exception has to pass through
            // Execute to the caller, with the rollback done on its way out.
            tool.OnError = [](TTools &, const TToolsError &, const TToolsItem &, TDataAction &) {
                throw std::runtime_error("handler failed");
            };
            EXPECT_THROW(tool.Execute(), std::runtime_error);
        } else {
            tool.Execute();
            EXPECT_EQ(tool.Success, daAbort);
        }
        EXPECT_EQ(tool.ErrorCount, 1) << throws;
        // The table itself is still there, since its creation was committed; only the rows are
        // gone.
        EXPECT_EQ(Count(QStringLiteral("a")), QStringLiteral("0")) << throws;

        // The session is back in autocommit: a row written now is there for everyone at once.
        ASSERT_TRUE(connection->ExecuteSQL(QStringLiteral("INSERT INTO a VALUES (7);")));
        // Through the side connection the row can be counted only if it was committed at once.
        // With autocommit still off it would wait in an open transaction and the count would be 0.
        EXPECT_EQ(Count(QStringLiteral("a")), QStringLiteral("1")) << throws;
    }
}

// A connection killed in the middle of the run ends it with one error; nothing is sent again
// on a new session, so no row of the run stays.
TEST_F(ImportSQLTest, AConnectionLostMidRunEndsItWithoutARowLeft)
{
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"));
    QByteArray script;
    for (int i = 1; i <= 300; ++i)
        script += "INSERT INTO t VALUES (" + QByteArray::number(i) + ");\n";
    TTImportSQL tool(Script(script), *connection, database);
    // A statement has 26 to 28 bytes with its line end, so about 14 fit into a batch and the 300
    // take more than twenty. That leaves several forced reports before the kill and work to do
    // after it.
    tool.PacketSize = 400;
    // Taken before the run: the id belongs to the present session, the one whose transaction is at
    // stake.
    const QString threadId = QString::number(connection->ThreadId);
    int updates = 0;
    // Counts the forced reports only and kills the session from the side at the fourth, when rows
    // have been sent and more are waiting. It returns true throughout, so the end of the run comes
    // from the lost connection and not from a cancel.
    tool.OnUpdate = [&](TTools &, const TToolsProgress &, bool force) {
        if (force && ++updates == 4)
            side.Query(QStringLiteral("KILL ") + threadId);
        return true;
    };
    // Even an answer of daRetry must not lead to a second try. The server rolled back what the
    // lost session had sent, so going on with a new one would leave only the later part of the
    // script in the table.
    Answer(tool, daRetry);
    tool.Execute();
    EXPECT_TRUE(tool.ConnectionLost());
    EXPECT_EQ(tool.Success, daAbort);
    EXPECT_EQ(tool.ErrorCount, 1) << errors.join(u'\n').toStdString();
    // The server undoes the open transaction of a killed session, and nothing was written after
    // it.
    EXPECT_EQ(Count(QStringLiteral("t")), QStringLiteral("0"));
}

// A block comment the end of the file leaves open would take in what follows it: that is
// reported with its place, and what stood before it is kept.
TEST_F(ImportSQLTest, ACommentLeftOpenIsReported)
{
    Run(QStringLiteral("CREATE TABLE t (id INT)"));
    TTImportSQL tool(Script("INSERT INTO t VALUES (1);\n/* note\nINSERT INTO t VALUES (2);\n"), *connection, database);
    Answer(tool, daFail);
    tool.Execute();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("line 2, byte 27:"))) << errors.at(0).toStdString();
    // Only 1: the statement before the comment was committed, and the 2 inside the comment was not
    // run.
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(id) FROM `%1`.t").arg(db.Name())), QStringLiteral("1"));
}

// A statement longer than the session's max_allowed_packet is reported as such before it is
// sent, and the connection stays for the rest of the script.
TEST_F(ImportSQLTest, AStatementPastThePacketLimitIsReportedNotSent)
{
    Run(QStringLiteral("CREATE TABLE t (id INT, v LONGBLOB)"));
    // Asked from the server and not set here, so the test follows the configuration it meets.
    const qint64 limit = side.Value(QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    // The script has to hold a string of this length in memory, so more than 64 MiB is refused.
    ASSERT_LE(limit, 64 << 20) << "too large a limit to pass in a test";
    // The value alone has as many bytes as the limit, so the statement is over it by the text
    // around the value. It starts at byte 32, after the 31 bytes of the first line; the expected
    // message is built from the same position.
    const QByteArray script = "INSERT INTO t VALUES (1, 'a');\nINSERT INTO t VALUES (2, '" + QByteArray(limit, 'v') +
                              "');\nINSERT INTO t VALUES (3, 'c');\n";
    TTImportSQL tool(Script(script), *connection, database);
    Answer(tool, daFail);
    tool.Execute();
    // The messages are cut to 500 characters, for one that quoted the statement would fill the
    // output with megabytes.
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').left(500).toStdString();
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("max_allowed_packet"))) << errors.at(0).toStdString();
    // Where it stands, as the CSV import says it.
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("line 2, byte %1: a statement of ")
                                            .arg(script.indexOf("INSERT INTO t VALUES (2") + 1)))
        << errors.at(0).toStdString();
    // A server that gets a packet over its limit closes the connection. That it is still there
    // shows that the statement was held back.
    EXPECT_FALSE(tool.ConnectionLost());
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t").arg(db.Name())),
              QStringLiteral("1,3"));
}

// A script's SET of the SQL mode, plain or in a version comment, takes effect for the text
// after it: under NO_BACKSLASH_ESCAPES '\' is a whole string, under ANSI_QUOTES "x\" a whole
// name, otherwise a backslash escapes the quote.
TEST_F(ImportSQLTest, TheScriptsSqlModeDecidesWhereStatementsEnd)
{
    Run(QStringLiteral("CREATE TABLE t (id INT, v VARCHAR(20))"));
    // The mode changes four times in one script, and each time the next line can be split
    // correctly only if the import has followed the change. Read with the wrong rule, 'a\' would
    // run on to the quote of the next statement, and 'c\'; d' would end at the ";" inside it.
    const QByteArray script = "SET SQL_MODE='NO_BACKSLASH_ESCAPES';\n"
                              "INSERT INTO t VALUES (1, 'a\\'); INSERT INTO t VALUES (2, 'b');\n"
                              "/*!40101 SET SQL_MODE='' */;\n"
                              "INSERT INTO t VALUES (3, 'c\\'; d');\n"
                              "SET sql_mode='ANSI_QUOTES';\n"
                              "DELIMITER //\n"
                              "CREATE PROCEDURE p() BEGIN SELECT 1 AS \"x\\\"; SELECT '//\\'' AS y; END//\n"
                              "DELIMITER ;\n"
                              "/*!40101 SET SQL_MODE='NO_BACKSLASH_ESCAPES' */;\n"
                              "INSERT INTO t VALUES (4, '\\'), (5, \"e\\\");\n"
                              "SET sql_mode=DEFAULT;\n"
                              "INSERT INTO t VALUES (6, '\\\\');\n";
    TTImportSQL tool(Script(script), *connection, database);
    Answer(tool, daAbort);
    tool.Execute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id SEPARATOR '|') FROM `%1`.t").arg(db.Name())),
              QStringLiteral("a\\|b|c'; d|\\|e\\|\\"));
    // The name "x\" and the // within the string both stay in the body, so the delimiter was found
    // only after END. The server gives the escaped quote back doubled, as '//''' where the script
    // has '//\''.
    EXPECT_EQ(side.Value(QStringLiteral("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE "
                                        "ROUTINE_SCHEMA='%1' AND ROUTINE_NAME='p'")
                             .arg(db.Name())),
              QStringLiteral("BEGIN SELECT 1 AS \"x\\\"; SELECT '//''' AS y; END"));
}

// The path lies in the test's own folder, where no such file was written, so the import cannot
// open it. This must be one error of the file kind and not a run that ends well with nothing to
// do.
TEST_F(ImportSQLTest, AFileThatCannotBeOpenedSendsNothing)
{
    Run(QStringLiteral("CREATE TABLE t (id INT)"));
    TTImportSQL tool(dir.filePath(QStringLiteral("missing.sql")), *connection, database);
    Answer(tool, daFail);
    tool.Execute();
    EXPECT_EQ(tool.ErrorCount, 1);
    // Guards the access to the first entry below.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.at(0), teFile);
    // daRetry is what a run that went through leaves in Success, so any other value tells the
    // caller that this one did not.
    EXPECT_NE(tool.Success, daRetry);
}

} // namespace
} // namespace vx
