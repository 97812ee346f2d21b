/*
 * Exports tables, views, routines, triggers, events and grid rows from a live server with
 * TTExportSQL and judges the file it wrote. One test compares the whole file with text built by
 * hand; the others look for telling fragments, and the reload tests also drop the source, load the
 * file again and compare what the server then reports with a record taken beforehand. Loading goes
 * through the command line client and, in several tests, also through TTImportSQL. The two ways
 * are reported alike, with an empty string for success, so one loop can run both. The order
 * matters throughout: record the state, export, drop, load, record again.
 */
#include "access/MySQLDataSet.h"
#include "model/Databases.h"
#include "model/Event.h"
#include "model/Function.h"
#include "model/Procedure.h"
#include "model/Trigger.h"
#include "model/View.h"
#include "tests/model/TableFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/ExportSQL.h"
#include "tools/ImportSQL.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <map>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Given to each tool as VersionStr. The byte-exact test expects it in the first line of the dump,
// so its text there does not depend on any real build.
const QString Version = u"9.8  (Build 7.6)"_s;

// An unreadable file gives an empty array and no error of its own; the caller's comparison then
// fails on the missing content.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs a file through the real command line client; empty on success (its complaint goes to the
// test's own error output).
QString RunClient(const QString &fileName, const QStringList &options = {})
{
    const ServerAddress &server = TestServer();
    // Systems differ in the name of the client, so mariadb is tried first and mysql second. With
    // neither installed the function returns a non-empty text, which makes the calling test fail
    // rather than pass without having loaded anything.
    QString client = QStandardPaths::findExecutable(u"mariadb"_s);
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(u"mysql"_s);
    if (client.isEmpty())
        return u"no command line client"_s;
    // The client accepts --no-defaults only as its first option, so extra options are appended at
    // the end. No database is named, which leaves it to the dump's own USE lines to pick one. The
    // password travels in MYSQL_PWD and so stays out of the argument list.
    if (!test::ProgramOutput(client, QStringList
                             {u"--no-defaults"_s, u"--host"_s, server.Host, u"--port"_s, QString::number(server.Port),
                              u"--user"_s, server.User, u"--batch"_s} +
                                 options,
                             120000, fileName, {u"MYSQL_PWD="_s + server.Password}))
        return u"client failed"_s;
    return {};
}

// Adds to the table fixture what the export tests share: a path in the test's directory, a fresh
// lookup of a database, running an export or import, and collecting error messages as plain values
// a test can compare.
class ExportSQLTest : public TableFixture {
protected:
    QString File(const QString &name) const { return dir_.filePath(name); }

    // The CREATE TABLE text as a dump holds it.
    QString DumpedCreate(const QString &database, const QString &table)
    {
        // The second column of SHOW CREATE TABLE is the statement; the server sends it without the
        // closing semicolon, which a dump needs.
        QString text =
            side.Query(u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(database, table)).at(0).at(1) + u';';
        return text.replace(u"\n"_s, u"\r\n"_s);
    }

    // Loads the dump with our own import into database; the errors it met, the first stops it.
    QString OwnImport(const QString &fileName, const QString &database)
    {
        // The tests drop and create databases behind this connection's back, so its list is
        // emptied before the lookup; otherwise the import could be handed an object from before
        // the drop.
        connection->Databases->Clear();
        TTImportSQL tool(fileName, *connection, connection->DatabaseByName(database));
        QString errors;
        // Answering daAbort ends the run at the first failure. The messages are returned as one
        // string, empty on success, the same contract as RunClient, which lets a test keep both in
        // one list of loaders.
        tool.OnError = [&errors](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            errors += error.ErrorMessage;
            success = daAbort;
        };
        tool.Execute();
        return errors;
    }

    // Looks the database up in an emptied list, for the same reason as OwnImport: after a reload
    // the objects to export must be those the server has now.
    TCDatabase *Database(const QString &name)
    {
        connection->Databases->Clear();
        TCDatabase *found = connection->DatabaseByName(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Runs an export; the errors its callback saw.
    QStringList Export(TTExportSQL &tool)
    {
        // Errors are gathered as a list, so a test that expects none compares with an empty
        // QStringList and a failure prints the messages themselves.
        QStringList errors;
        tool.OnError = [&errors](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            errors.append(error.ErrorMessage);
            success = daAbort;
        };
        tool.Execute();
        // The stream is dropped here instead of being left to the tool's destructor, so writing is
        // over once this method returns.
        tool.FileStream.reset();
        return errors;
    }
};

// The header, one table with its rows and the footer, byte for byte.
TEST_F(ExportSQLTest, DumpOfOneTableIsByteExact)
{
    // The value is given with a doubled quote, 'a''b', but the dump is expected to write it as
    // 'a\'b'. The test therefore shows that values are quoted anew from their content and not
    // copied from the statement that made them.
    Run(u"CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)) DEFAULT CHARSET=utf8mb4; "
        "INSERT INTO items VALUES (1,'a''b'),(2,NULL)"_s);
    const ServerAddress &server = TestServer();
    const QString create = DumpedCreate(db.Name(), u"items"_s);
    // The dump names the port only when it is not the default: a server on 3306 appears as the
    // bare host, one on 3307 as host:3307.
    const QString host = session_->Connection->Host + (server.Port != 3306 ? u":"_s + QString::number(server.Port) : QString());

    // Both options are off, then both on, so the two runs cover the shortest and the longest form
    // of header, data part and footer.
    const struct {
        bool fullInsert, disableKeys;
    } cases[] = {{false, false}, {true, true}};
    for (const auto &c : cases) {
        const QString fileName = File(u"items.sql"_s);
        {
            TTExportSQL tool(*connection, 65001, fileName);
            ASSERT_FALSE(tool.CreateError());
            tool.VersionStr = Version;
            tool.Structure = true;
            tool.Data = true;
            tool.FullInsert = c.fullInsert;
            tool.DisableKeys = c.disableKeys;
            tool.AddDBObject(*Database(db.Name())->TableByName(u"items"_s));
            EXPECT_EQ(Export(tool), QStringList());
        }
        // DisableKeys shows in three places that belong together: the header saves both settings
        // while turning them off, sets them to 0 again after SET NAMES, and the footer puts the
        // saved values back. The table's own DISABLE KEYS and ENABLE KEYS lines surround its rows
        // as well.
        const QString keysOff = c.disableKeys ? u"/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\n"
                                                "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\n"_s
                                              : QString();
        const QString checksOff = c.disableKeys ? u"/*!40014 SET UNIQUE_CHECKS=0 */;\n/*!40014 SET FOREIGN_KEY_CHECKS=0 */;\n"_s
                                                : QString();
        const QString insert = c.fullInsert ? u"INSERT INTO `items` (`id`,`name`) VALUES "_s : u"INSERT INTO `items` VALUES "_s;
        // The text is put together with bare line feeds and converted once at the end. The CREATE
        // text already has CR LF, so it is first turned back; otherwise the final replacement
        // would make CR CR LF of it. The rows are followed by COMMIT because the header has
        // switched autocommit off.
        QString expected =
            u"# Vellomarix "_s + Version + u"\n"
            "\n"
            "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
            "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
            "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n"
            "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\n"_s + keysOff +
            u"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE */;\n"
            "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES */;\n"
            "SET @OLD_AUTOCOMMIT=@@AUTOCOMMIT, AUTOCOMMIT=0;\n"
            "\n"
            "/*!40101 SET NAMES utf8mb4 */;\n"
            "/*!40101 SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
            "/*!40103 SET TIME_ZONE='+00:00' */;\n"_s + checksOff +
            u"\n"
            "# Host: "_s + host + u"    Database: "_s + db.Name() + u"\n"
            "# ------------------------------------------------------\n"
            "# Server version "_s + connection->ServerVersionStr + u"\n"
            "\n"
            "USE `"_s + db.Name() + u"`;\n"
            "\n"
            "#\n"
            "# Table structure for table items\n"
            "#\n"
            "\n"_s + QString(create).replace(u"\r\n"_s, u"\n"_s) + u"\n"
            "\n"
            "#\n"
            "# Dumping data for table items\n"
            "#\n"_s +
            (c.disableKeys ? u"\n/*!40000 ALTER TABLE `items` DISABLE KEYS */;\n"_s : QString()) +
            u"\n"_s + insert + u"(1,'a\\'b'),(2,NULL);\nCOMMIT;\n"_s +
            (c.disableKeys ? u"\n/*!40000 ALTER TABLE `items` ENABLE KEYS */;\n"_s : QString()) +
            u"\n"
            "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
            "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
            "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n"
            "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\n"_s +
            (c.disableKeys ? u"/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;\n"
                             "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\n"_s
                           : QString()) +
            u"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n"
            "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;\n"
            "SET AUTOCOMMIT=@OLD_AUTOCOMMIT;\n"_s;
        expected.replace(u"\n"_s, u"\r\n"_s);
        // The whole file is one comparison, so an added blank line or a moved statement fails the
        // test too. The streamed flags tell which of the two cases it was.
        EXPECT_EQ(QString::fromUtf8(ReadAll(fileName)).toStdString(), expected.toStdString())
            << "fullInsert " << c.fullInsert << " disableKeys " << c.disableKeys;
    }
}

// A file in another encoding declares it once, holds its bytes and loads back equal.
TEST_F(ExportSQLTest, AFileInAnotherEncodingNamesItAndLoadsBack)
{
    // The table is latin1 except for column u, which is utf8mb4. Both columns must end up in the
    // file's single encoding whatever they are stored in, so one accented text goes into each.
    Run(u"CREATE TABLE w (id INT PRIMARY KEY, t VARCHAR(10), u VARCHAR(10) CHARACTER SET utf8mb4) DEFAULT CHARSET=latin1;"
        "INSERT INTO w VALUES (1, 'gr\u00fc\u00df', '\u00e9t\u00e9')"_s);
    const QString checksum = side.Query(u"CHECKSUM TABLE `%1`.w"_s.arg(db.Name())).at(0).at(1);
    const QString fileName = File(u"latin1.sql"_s);
    {
        // Code page 1252 is what the server calls latin1, hence the SET NAMES latin1 expected
        // below.
        TTExportSQL tool(*connection, 1252, fileName);
        tool.VersionStr = Version;
        tool.Structure = true;
        tool.Data = true;
        tool.DropBeforeCreate = true;
        tool.AddDBObject(*Database(db.Name())->TableByName(u"w"_s));
        EXPECT_EQ(Export(tool), QStringList());
    }
    const QByteArray dump = ReadAll(fileName);
    // A second SET NAMES would change how the server reads the rest of the file, so exactly one is
    // allowed.
    EXPECT_EQ(dump.count("SET NAMES"), 1);
    EXPECT_TRUE(dump.contains("/*!40101 SET NAMES latin1 */;\r\n"));
    // In this encoding each accented letter is one byte, for example \xfc, where UTF-8 would take
    // two. Finding these bytes shows that the rows themselves were converted and not just the
    // declaration.
    EXPECT_TRUE(dump.contains("(1,'gr\xfc\xdf','\xe9t\xe9');\r\n")) << dump.toStdString();
    // With the table gone, the checksum below can only come from what the file brings back.
    Run(u"DROP TABLE w"_s);
    ASSERT_EQ(RunClient(fileName).toStdString(), "");
    EXPECT_EQ(side.Query(u"CHECKSUM TABLE `%1`.w"_s.arg(db.Name())).at(0).at(1), checksum);
}

// Two databases with every kind of object, dumped under several option sets, dropped and loaded
// again by the command line client: equal tables and equal definitions.
class ExportSQLReloadTest : public ExportSQLTest {
protected:
    // Fills both databases. The session's SQL mode and time zone are changed around single
    // statements because the server stores them with some objects, and the reload has to bring
    // them back.
    void SetUp() override
    {
        // The base fixture goes first, since it provides the database and the side session used
        // below.
        ExportSQLTest::SetUp();
        a = db.Name();
        b = second.Name();
        // The two databases get different default character sets, so one setting for the whole
        // dump is not enough to make both come back right.
        side.Query(u"ALTER DATABASE `%1` CHARACTER SET utf8mb4; ALTER DATABASE `%2` CHARACTER SET latin1"_s.arg(a, b));
        side.Query(u"USE `%1`"_s.arg(a));
        // The rows are picked to be hard to write. Id 0 in an AUTO_INCREMENT column keeps its
        // value only under NO_AUTO_VALUE_ON_ZERO; without it the server would hand out a number.
        // Setting the mode to that alone also drops the strict date rules, which lets '0000-00-00'
        // in. The timestamp is entered at +02:00, so 02:30 is stored as 00:30 UTC. One table has a
        // line feed in its name, and legacy mixes a utf8mb4 column into a latin1 table.
        side.Query(
            u"CREATE TABLE parent (id INT PRIMARY KEY, name VARCHAR(50)) DEFAULT CHARSET=utf8mb4;"
            "INSERT INTO parent VALUES (1, 'caf\u00e9 \U0001F600'), (2, 'quote '' \" back\\\\slash; semi\r\nline'), (3, NULL);"
            "CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, CONSTRAINT fk_parent FOREIGN KEY (parent_id) "
            "REFERENCES parent (id)) DEFAULT CHARSET=utf8mb4;"
            "INSERT INTO child VALUES (10, 1), (11, 2);"
            "CREATE TABLE kinds (id INT AUTO_INCREMENT PRIMARY KEY, blb BLOB, b1 BIT(1), b12 BIT(12), vb VARBINARY(8),"
            " gen INT AS (id * 2) VIRTUAL, hid INT INVISIBLE, ts TIMESTAMP NULL, pt POINT NULL, dec1 DECIMAL(30,10),"
            " dbl DOUBLE, js JSON, en ENUM('x','y'), tx TEXT, d DATE, t TIME(3)) DEFAULT CHARSET=utf8mb4;"
            "SET SESSION sql_mode='NO_AUTO_VALUE_ON_ZERO', time_zone='+02:00';"
            "INSERT INTO kinds (id, blb, b1, b12, vb, hid, ts, pt, dec1, dbl, js, en, tx, d, t) VALUES"
            " (0, '', b'1', b'101010101010', 0x00ff0a0d5c27, 7, '2024-03-31 02:30:00', POINT(1.5, 2),"
            " 12345678901234567890.0123456789, 1e300, '{\"a\": [1, \"\\\\u00e9\"]}', 'y', 'tab\there',"
            " '0000-00-00', '-838:59:59.000'),"
            " (1, NULL, b'0', b'000000000000', '', NULL, NULL, NULL, -0.5, -2.5e-10, NULL, NULL, '', '2024-02-29',"
            " '12:00:00.125');"
            "SET SESSION sql_mode=DEFAULT, time_zone=DEFAULT;"
            "CREATE TABLE `line\nbreak` (id INT PRIMARY KEY) ;"
            "INSERT INTO `line\nbreak` VALUES (5);"
            "CREATE TABLE legacy (id INT PRIMARY KEY, wide VARCHAR(20) CHARACTER SET utf8mb4, narrow VARCHAR(20)) "
            "DEFAULT CHARSET=latin1;"
            "INSERT INTO legacy VALUES (1, '\U0001F600 \u4e2d', 'gr\u00fc\u00df')"_s);
        // Names and dependency run against each other: a_view sorts first but reads z_base_view. A
        // dump in name order would create a view over one that does not exist yet.
        side.Query(u"CREATE VIEW z_base_view AS SELECT id, name FROM parent"_s);
        side.Query(u"CREATE VIEW a_view AS SELECT id, name FROM z_base_view WHERE id > 1"_s);
        // The body has semicolons between its statements and another inside a literal, so the dump
        // cannot end the routine at the first one it meets.
        side.Query(u"CREATE PROCEDURE proc(IN n INT) BEGIN\n  DECLARE x INT DEFAULT 0;\n  SET x = n + 1;\n"
                   "  SELECT x, ';' AS semi;\nEND"_s);
        // The server keeps the mode a function was created under. State compares it, so the dump
        // must set ANSI_QUOTES for this function and not rely on the session's mode.
        side.Query(u"SET SESSION sql_mode='ANSI_QUOTES'"_s);
        side.Query(u"CREATE FUNCTION twice(n INT) RETURNS INT DETERMINISTIC RETURN n * 2"_s);
        side.Query(u"SET SESSION sql_mode=DEFAULT"_s);
        side.Query(u"CREATE TRIGGER child_bi BEFORE INSERT ON child FOR EACH ROW BEGIN\n  IF NEW.id < 0 THEN\n"
                   "    SET NEW.id = 0;\n  END IF;\nEND"_s);
        // An event remembers the time zone it was created in. This one differs from the session
        // default and from the UTC the dump's header sets, so losing it would show in the event's
        // columns.
        side.Query(u"SET SESSION time_zone='-05:00'"_s);
        side.Query(u"CREATE EVENT ev ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 10:00:00' DISABLE DO BEGIN\n"
                   "  DELETE FROM child WHERE id < 0;\nEND"_s);
        side.Query(u"SET SESSION time_zone=DEFAULT"_s);

        side.Query(u"USE `%1`"_s.arg(b));
        // A MERGE table holds no rows of its own but shows those of m1 and m2. Were its rows
        // dumped as well, loading them would duplicate the rows of the tables below it.
        side.Query(u"CREATE TABLE m1 (id INT) ENGINE=MyISAM; CREATE TABLE m2 (id INT) ENGINE=MyISAM;"
                   "INSERT INTO m1 VALUES (1); INSERT INTO m2 VALUES (2);"
                   "CREATE TABLE mall (id INT) ENGINE=MERGE UNION=(m1,m2);"
                   "CREATE TABLE other (id INT PRIMARY KEY, t VARCHAR(10)) DEFAULT CHARSET=latin1;"
                   "INSERT INTO other VALUES (1, 'gr\u00fc\u00df')"_s);
    }

    // Asks the server and not the connection's model, so the list is independent of the code under
    // test. BASE TABLE leaves the views out; they are added and compared separately.
    QStringList Tables(const QString &database)
    {
        QStringList names;
        for (const QStringList &row :
             side.Query(u"SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1' AND "
                        "TABLE_TYPE='BASE TABLE' ORDER BY TABLE_NAME"_s.arg(database)))
            names.append(row.at(0));
        return names;
    }

    // What must be equal after the reload: each table's checksum and definition, the other
    // objects' definitions.
    std::map<QString, QString> State()
    {
        // Keys combine kind, database and name, so equal names in the two databases or of
        // different kinds cannot overwrite each other.
        std::map<QString, QString> state;
        for (const QString &database : {a, b}) {
            for (const QString &table : Tables(database)) {
                const QString name = database + u'.' + table;
                QString quoted = table;
                // A backtick within a quoted name is written twice.
                quoted.replace(u'`', u"``"_s);
                state[u"checksum "_s + name] =
                    side.Query(u"CHECKSUM TABLE `%1`.`%2`"_s.arg(database, quoted)).at(0).at(1);
                QString create = side.Query(u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(database, quoted)).at(0).at(1);
                // The counter follows the rows: the dump does not carry it.
                create.remove(QRegularExpression(u" AUTO_INCREMENT=\\d+"_s));
                state[u"table "_s + name] = create;
            }
            // Views are compared by the definition the server stores, which no longer depends on
            // how the CREATE statement was laid out.
            for (const QStringList &row : side.Query(
                     u"SELECT TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA='%1'"_s.arg(
                         database)))
                state[u"view "_s + database + u'.' + row.at(0)] = row.at(1);
            for (const QStringList &row : side.Query(
                     u"SELECT ROUTINE_NAME, ROUTINE_TYPE, SQL_MODE FROM information_schema.ROUTINES WHERE "
                     "ROUTINE_SCHEMA='%1'"_s.arg(database))) {
                const QString kind = row.at(1);
                // The third column of SHOW CREATE for a routine is its text. The SQL mode is
                // appended because two routines with the same text can behave differently under
                // different modes.
                state[kind + u' ' + database + u'.' + row.at(0)] =
                    side.Query(u"SHOW CREATE %1 `%2`.`%3`"_s.arg(kind, database, row.at(0))).at(0).at(2) + u" | "_s +
                    row.at(2);
            }
            // The name is already in the key, so only the remaining columns are joined.
            for (const QStringList &row : side.Query(
                     u"SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_STATEMENT, "
                     "SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1'"_s.arg(database)))
                state[u"trigger "_s + database + u'.' + row.at(0)] = row.mid(1).join(u" | "_s);
            // SHOW EVENTS gives database and name first; the columns after them, such as definer
            // and time zone, are joined to the text found in the fourth column of SHOW CREATE
            // EVENT.
            for (const QStringList &row : side.Query(
                     u"SHOW EVENTS FROM `%1`"_s.arg(database)))
                state[u"event "_s + database + u'.' + row.at(1)] =
                    side.Query(u"SHOW CREATE EVENT `%1`.`%2`"_s.arg(database, row.at(1))).at(0).at(3) + u" | "_s +
                    row.mid(2).join(u" | "_s);
        }
        return state;
    }

    // Hands the tool everything in both databases. Views are looked up through TableByName like
    // tables, while Tables returns base tables only, so no view is added twice.
    void AddEverything(TTExportSQL &tool)
    {
        // Views first and the reading view before the one it reads: the dump orders them.
        TCDatabase *first = Database(a);
        tool.AddDBObject(*first->TableByName(u"a_view"_s));
        tool.AddDBObject(*first->TableByName(u"z_base_view"_s));
        for (const QString &table : Tables(a))
            tool.AddDBObject(*first->TableByName(table));
        tool.AddDBObject(*first->ProcedureByName(u"proc"_s));
        tool.AddDBObject(*first->FunctionByName(u"twice"_s));
        tool.AddDBObject(*first->TriggerByName(u"child_bi"_s));
        tool.AddDBObject(*first->EventByName(u"ev"_s));
        TCDatabase *other = Database(b);
        for (const QString &table : Tables(b))
            tool.AddDBObject(*other->TableByName(table));
    }

    // The second database beside the fixture's own. The names are kept as strings because the test
    // drops and creates both databases under the same names.
    TestDatabase second;
    QString a, b;
};

// Each case exports what the case before it loaded, while the record to compare with is taken once
// at the start. A small loss that repeats with every round trip would therefore still be noticed.
TEST_F(ExportSQLReloadTest, TheClientLoadsTheDumpIntoEqualObjects)
{
    const auto before = State();
    // Values are the server's texts whatever formats the user reads them in.
    connection->FormatSettings.ShortDateFormat = u"dd.MM.yyyy"_s;
    connection->FormatSettings.LongTimeFormat = u"h:mm:ss AP"_s;
    // Rows are read in UTC, as the header says, and the session's own zone comes back.
    ASSERT_TRUE(connection->ExecuteSQL(u"SET time_zone='+02:00'"_s));
    // Makes sure the table with the line break in its name is part of the record; otherwise the
    // comparison after the reload would say nothing about it.
    ASSERT_EQ(before.count(u"checksum "_s + a + u".line\nbreak"_s), 1u);

    // The flags are switched in groups, so three round trips cover each option both on and off.
    const struct {
        const char *name;
        bool createDatabase, dropBeforeCreate, disableKeys, fullInsert, lockTables, updateData;
    } cases[] = {
        {"defaults", false, false, false, false, false, false},
        {"drop, keys off, named columns, locks", false, true, true, true, true, false},
        {"create databases, replace", true, true, false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = File(u"dump.sql"_s);
        {
            TTExportSQL tool(*connection, 65001, fileName);
            tool.VersionStr = Version;
            tool.Structure = true;
            tool.Data = true;
            tool.CreateDatabase = c.createDatabase;
            tool.DropBeforeCreate = c.dropBeforeCreate;
            tool.DisableKeys = c.disableKeys;
            tool.FullInsert = c.fullInsert;
            tool.LockTables = c.lockTables;
            tool.UpdateData = c.updateData;
            AddEverything(tool);
            ASSERT_EQ(Export(tool), QStringList());
        }
        const QByteArray dump = ReadAll(fileName);
        // The export has to read in UTC, but the connection is the user's. The zone set before the
        // loop must be in force again after the export.
        TMySQLQuery zone;
        ASSERT_TRUE(connection->RunSQL(&zone, u"SELECT @@SESSION.time_zone"_s));
        EXPECT_EQ(zone.Fields().front()->AsString(), u"+02:00"_s);
        // Entered as 02:30 at +02:00, the value is 00:30 in UTC, and the dump must show the latter
        // to match the TIME_ZONE its header sets.
        EXPECT_TRUE(dump.contains("'2024-03-31 00:30:00'"));
        // Every line ends in CR LF, the server's CREATE texts too; the name's own line break
        // stays in the name.
        QByteArray lines = dump;
        // The name's bare line feed is legitimate, so it is cut out before counting. After that
        // the two counts agree only if no line feed stands without its carriage return.
        lines.replace("`line\nbreak`", "");
        EXPECT_EQ(lines.count('\n'), lines.count("\r\n"));
        EXPECT_FALSE(dump.contains("`line\r\nbreak`"));
        // The MERGE table has its structure and no rows; the name with a line break stays
        // inside its comment.
        EXPECT_TRUE(dump.contains("CREATE TABLE `mall`"));
        EXPECT_FALSE(dump.contains("INSERT INTO `mall`"));
        EXPECT_FALSE(dump.contains("REPLACE INTO `mall`"));
        // The line break in the name becomes a question mark here. Written as it is, it would end
        // the # comment, and the rest of the name would be run as SQL.
        EXPECT_TRUE(dump.contains("# Table structure for table line?break\r\n"));
        EXPECT_EQ(dump.count("SET NAMES"), 1);
        // The reading view after the view it reads.
        EXPECT_LT(dump.indexOf("CREATE ALGORITHM=UNDEFINED DEFINER"), dump.indexOf("VIEW `a_view`"));
        EXPECT_LT(dump.indexOf("VIEW `z_base_view`"), dump.indexOf("VIEW `a_view`"));

        // Both databases go, so nothing compared below can be left over from the source.
        side.Query(u"DROP DATABASE `%1`; DROP DATABASE `%2`"_s.arg(a, b));
        // Without CreateDatabase the dump only switches to the databases, so they must exist, with
        // the character sets from SetUp. With it, making them is the dump's task, and creating
        // them here would hide a failure.
        if (!c.createDatabase)
            side.Query(u"CREATE DATABASE `%1` CHARACTER SET utf8mb4; CREATE DATABASE `%2` CHARACTER SET latin1"_s.arg(a, b));
        const QString errors = RunClient(fileName);
        ASSERT_EQ(errors.toStdString(), "") << dump.toStdString();
        const auto after = State();
        // The loop finds objects that are lost or changed; the size check after it finds ones that
        // were added.
        for (const auto &[key, value] : before) {
            const auto found = after.find(key);
            ASSERT_NE(found, after.end()) << key.toStdString();
            EXPECT_EQ(found->second.toStdString(), value.toStdString()) << key.toStdString();
        }
        EXPECT_EQ(after.size(), before.size());
        // The objects the connection knows were dropped and made anew, so its list is emptied
        // before the next case.
        connection->Databases->Clear();
    }
}

// Objects whose texts a dump must carry exactly: the database's quoted name and statements
// inside string literals, backslashes, their own SQL mode and character set. Reloaded by the
// client and by our own import, each comes back as it was, and the table of another database
// that the texts name survives.
TEST_F(ExportSQLTest, HostileObjectsReloadExactlyAndRunNothingElse)
{
    // A second database that is never exported. Its table canary is named in DROP statements that
    // stand only inside literals, so it disappears only if a loader takes such text for a
    // statement.
    TestDatabase victim;
    const QString a = db.Name();
    side.Query(u"CREATE TABLE `%1`.canary (id INT); INSERT INTO `%1`.canary VALUES (1)"_s.arg(victim.Name()));
    const QString drop = u"DROP TABLE `%1`.canary"_s.arg(victim.Name());
    Run(u"CREATE TABLE t (v VARCHAR(200)); INSERT INTO t VALUES ('back\\\\slash')"_s);
    // The first literal holds the quoted name of the database itself, which must stay even if the
    // dump leaves that qualifier out of the code. The second holds ;;, the delimiter the dump puts
    // after routine bodies, with a DROP between two of them.
    Run(u"CREATE PROCEDURE injected() SELECT '\\`%1`.' AS a, ';; %2;; # ' AS b"_s.arg(a, drop));
    Run(u"CREATE VIEW quoted AS SELECT 'x`%1`.y' AS q"_s.arg(a));
    Run(u"CREATE TRIGGER slashes BEFORE INSERT ON t FOR EACH ROW SET NEW.v = REPLACE(NEW.v, '\\\\', '/')"_s);
    // The first literal is one escaped backslash. Whoever reads its second backslash as escaping
    // the closing quote gets out of step, and the DROP in the next literal then seems to stand
    // outside the quotes.
    Run(u"CREATE TRIGGER crafted BEFORE UPDATE ON t FOR EACH ROW SET NEW.v = CONCAT('\\\\', ') ;; %1;; # ')"_s.arg(
        drop));
    Run(u"CREATE EVENT ev ON SCHEDULE EVERY 1 DAY DISABLE DO SET @x = '\\\\'"_s);
    // A name holding CR LF: the DROP line must drop this very routine.
    Run(u"CREATE PROCEDURE `two\r\nlines`() SELECT 1"_s);
    // Under this mode || joins strings, while by default it is a logical OR. The procedure thus
    // gives ab only if its mode is restored along with its text.
    Run(u"SET SESSION sql_mode='PIPES_AS_CONCAT'"_s);
    Run(u"CREATE PROCEDURE piped()\nBEGIN\n  SELECT 'a' || 'b' AS ab;\nEND"_s);
    Run(u"SET SESSION sql_mode=DEFAULT"_s);
    // The server records the client character set with a view. This one is made under latin1, so
    // the dump, itself UTF-8, must switch for it.
    Run(u"SET NAMES latin1"_s);
    Run(u"CREATE VIEW latin AS SELECT 'x' AS l"_s);
    Run(u"SET NAMES utf8mb4"_s);

    const auto state = [&] {
        // SHOW CREATE VIEW leaves out the current database.
        side.Query(u"USE `%1`"_s.arg(a));
        std::map<QString, QString> result;
        result[u"checksum"_s] = side.Query(u"CHECKSUM TABLE `%1`.t"_s.arg(a)).at(0).at(1);
        const QString schema = u"information_schema"_s;
        // The lists take the schema as %1 and the database as %2. Asking the server for the names
        // also brings up objects that a load created but should not have.
        const struct {
            QString kind, list;
        } kinds[] = {
            {u"PROCEDURE"_s, u"SELECT ROUTINE_NAME FROM %1.ROUTINES WHERE ROUTINE_TYPE='PROCEDURE' AND ROUTINE_SCHEMA='%2'"_s},
            {u"FUNCTION"_s, u"SELECT ROUTINE_NAME FROM %1.ROUTINES WHERE ROUTINE_TYPE='FUNCTION' AND ROUTINE_SCHEMA='%2'"_s},
            {u"TRIGGER"_s, u"SELECT TRIGGER_NAME FROM %1.TRIGGERS WHERE TRIGGER_SCHEMA='%2'"_s},
            {u"EVENT"_s, u"SELECT EVENT_NAME FROM %1.EVENTS WHERE EVENT_SCHEMA='%2'"_s},
            {u"VIEW"_s, u"SELECT TABLE_NAME FROM %1.VIEWS WHERE TABLE_SCHEMA='%2'"_s},
        };
        for (const auto &kind : kinds)
            for (const QStringList &name : side.Query(kind.list.arg(schema, a))) {
                // The whole row is kept, not just the text, because the mode, character set and
                // collations of the object are among its columns.
                QStringList row = side.Query(u"SHOW CREATE %1 `%2`.`%3`"_s.arg(kind.kind, a, name.at(0))).at(0);
                // The time of creation is new after each load and would make equal triggers look
                // different.
                if (kind.kind == u"TRIGGER"_s)
                    row.removeAt(6); // Created
                result[kind.kind + u' ' + name.at(0)] = row.join(u" | "_s);
            }
        return result;
    };
    const auto before = state();
    // One checksum, three procedures, two views, two triggers and one event make nine. If an
    // object had not been created, the test would stop here instead of comparing less than it
    // claims.
    ASSERT_EQ(before.size(), 9u);

    const QString fileName = File(u"hostile.sql"_s);
    {
        // DropBeforeCreate is needed because each loader runs the file twice, the second time over
        // objects that already exist.
        TTExportSQL tool(*connection, 65001, fileName);
        tool.VersionStr = Version;
        tool.Structure = true;
        tool.Data = true;
        tool.DropBeforeCreate = true;
        TCDatabase *source = Database(a);
        tool.AddDBObject(*source->TableByName(u"t"_s));
        tool.AddDBObject(*source->TableByName(u"quoted"_s));
        tool.AddDBObject(*source->TableByName(u"latin"_s));
        tool.AddDBObject(*source->ProcedureByName(u"injected"_s));
        tool.AddDBObject(*source->ProcedureByName(u"piped"_s));
        tool.AddDBObject(*source->ProcedureByName(u"two\r\nlines"_s));
        tool.AddDBObject(*source->TriggerByName(u"slashes"_s));
        tool.AddDBObject(*source->TriggerByName(u"crafted"_s));
        tool.AddDBObject(*source->EventByName(u"ev"_s));
        ASSERT_EQ(Export(tool), QStringList());
    }
    const QByteArray dump = ReadAll(fileName);

    const struct {
        const char *name;
        std::function<QString()> load;
    } loaders[] = {
        {"command line client", [&] { return RunClient(fileName); }},
        {"own import", [&] { return OwnImport(fileName, a); }},
    };
    for (const auto &loader : loaders) {
        SCOPED_TRACE(loader.name);
        side.Query(u"DROP DATABASE `%1`; CREATE DATABASE `%1`"_s.arg(a));
        // Into the empty database, then once more over what it made.
        ASSERT_EQ(loader.load().toStdString(), "") << dump.toStdString();
        // The second load passes only if each DROP line names its object exactly, including the
        // procedure whose name holds a line break.
        ASSERT_EQ(loader.load().toStdString(), "");
        // The table must still be there with its single row.
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.canary"_s.arg(victim.Name())), u"1"_s);
        const auto after = state();
        for (const auto &[key, value] : before) {
            const auto found = after.find(key);
            ASSERT_NE(found, after.end()) << key.toStdString();
            EXPECT_EQ(found->second.toStdString(), value.toStdString()) << key.toStdString();
        }
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(side.Query(u"CALL `%1`.piped()"_s.arg(a)).at(0).at(0), u"ab"_s);
        // A working check of the trigger slashes: the statement inserts a\b, and the trigger turns
        // the backslash into a slash, so the row is found as a/b.
        side.Query(u"INSERT INTO `%1`.t VALUES ('a\\\\b')"_s.arg(a));
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.t WHERE v = 'a/b'"_s.arg(a)), u"1"_s);
    }
}

// Three triggers of one table, timing and event whose order is not their names' nor the order
// they were made in: the dump creates them in their order, each naming no trigger that does not
// exist yet, and the client and our import both load it, into an empty database and over what
// they made, with the same order and bodies.
TEST_F(ExportSQLTest, OrderedTriggersReloadInTheirOrder)
{
    const QString a = db.Name();
    Run(u"CREATE TABLE t (id INT PRIMARY KEY, log VARCHAR(20) NOT NULL DEFAULT '');"
        "INSERT INTO t VALUES (1, 'x')"_s);
    // The clauses produce an order that is neither that of creation nor that of the names. First
    // there is tb; ta goes before it; tc goes right after ta, giving ta, tc, tb. For updates tv
    // goes before tu.
    Run(u"CREATE TRIGGER tb BEFORE INSERT ON t FOR EACH ROW SET NEW.log = CONCAT(NEW.log, 'b')"_s);
    Run(u"CREATE TRIGGER ta BEFORE INSERT ON t FOR EACH ROW PRECEDES tb SET NEW.log = CONCAT(NEW.log, 'a')"_s);
    Run(u"CREATE TRIGGER tc BEFORE INSERT ON t FOR EACH ROW FOLLOWS ta SET NEW.log = CONCAT(NEW.log, 'c')"_s);
    Run(u"CREATE TRIGGER tu BEFORE UPDATE ON t FOR EACH ROW SET NEW.log = CONCAT(NEW.log, 'u')"_s);
    Run(u"CREATE TRIGGER tv BEFORE UPDATE ON t FOR EACH ROW PRECEDES tu SET NEW.log = CONCAT(NEW.log, 'v')"_s);

    // ACTION_ORDER is the position at which the server runs a trigger within its timing and event.
    // Including it and sorting by it makes a changed order fail the comparison even when all
    // bodies are equal.
    const auto state = [&] {
        QStringList rows;
        for (const QStringList &row : side.Query(
                 u"SELECT CONCAT_WS(' | ', EVENT_MANIPULATION, ACTION_ORDER, TRIGGER_NAME, ACTION_TIMING, "
                 "ACTION_STATEMENT, SQL_MODE) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1' "
                 "ORDER BY EVENT_MANIPULATION, ACTION_ORDER"_s.arg(a)))
            rows.append(row.at(0));
        return rows;
    };
    const QStringList before = state();
    // Checks that the server really arranged the triggers as intended; with ta, tb, tc a dump in
    // name order would pass unnoticed.
    ASSERT_EQ(before.size(), 5);
    ASSERT_TRUE(before.at(0).startsWith(u"INSERT | 1 | ta |"_s)) << before.join(u'\n').toStdString();
    ASSERT_TRUE(before.at(1).startsWith(u"INSERT | 2 | tc |"_s)) << before.join(u'\n').toStdString();

    const QString fileName = File(u"triggers.sql"_s);
    {
        TTExportSQL tool(*connection, 65001, fileName);
        tool.VersionStr = Version;
        tool.Structure = true;
        tool.Data = true;
        tool.DropBeforeCreate = true;
        TCDatabase *source = Database(a);
        tool.AddDBObject(*source->TableByName(u"t"_s));
        // In the list's order, the names'.
        for (const QString &name : {u"ta"_s, u"tb"_s, u"tc"_s, u"tu"_s, u"tv"_s})
            tool.AddDBObject(*source->TriggerByName(name));
        ASSERT_EQ(Export(tool), QStringList());
    }
    const QByteArray dump = ReadAll(fileName);
    // The clauses are not needed: the server puts a new trigger behind those already there for the
    // same timing and event, so creating them in running order is enough. A clause could also name
    // a trigger that has yet to be created.
    EXPECT_FALSE(dump.contains("PRECEDES")) << dump.toStdString();
    EXPECT_FALSE(dump.contains("FOLLOWS")) << dump.toStdString();

    const struct {
        const char *name;
        std::function<QString()> load;
    } loaders[] = {
        {"command line client", [&] { return RunClient(fileName); }},
        {"own import", [&] { return OwnImport(fileName, a); }},
    };
    for (const auto &loader : loaders) {
        SCOPED_TRACE(loader.name);
        side.Query(u"DROP DATABASE `%1`; CREATE DATABASE `%1`"_s.arg(a));
        ASSERT_EQ(loader.load().toStdString(), "") << dump.toStdString();
        EXPECT_EQ(state(), before);
        ASSERT_EQ(loader.load().toStdString(), "");
        // In the second load the triggers already exist, so dropping and creating them one by one
        // must not leave them in a different order.
        EXPECT_EQ(state(), before);
        // The triggers run in that order.
        side.Query(u"INSERT INTO `%1`.t (id) VALUES (2); UPDATE `%1`.t SET log = '' WHERE id = 1"_s.arg(a));
        // Row 1 is updated to an empty text, to which tv and tu add v and u, giving vu. Row 2
        // starts from the empty default and passes ta, tc and tb, giving acb.
        EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(log ORDER BY id) FROM `%1`.t"_s.arg(a)), u"vu,acb"_s);
    }
}

// Objects made under NO_BACKSLASH_ESCAPES and ANSI_QUOTES: a backslash before a quote ends
// nothing, "..." is a name, line ends stand inside and outside literals, and "*/" in texts. The
// dump writes each under its own mode; the client and our import load it back exactly.
TEST_F(ExportSQLTest, ObjectsOfAnotherQuoteModeReloadExactly)
{
    const QString a = db.Name();
    Run(u"CREATE TABLE t (v VARCHAR(200))"_s);
    // Put before each object because the server stores the session's mode with routines, triggers
    // and events as they are created.
    const QString mode = u"SET SESSION sql_mode='NO_BACKSLASH_ESCAPES,ANSI_QUOTES'; "_s;
    Run(mode + u"CREATE FUNCTION f() RETURNS VARCHAR(100) DETERMINISTIC\r\nBEGIN\r\n"
               "  DECLARE \"x\\\" VARCHAR(20) DEFAULT 'a\\';\r\n"
               "  RETURN CONCAT(\"x\\\", '\r\n', '*/;;', 'b''c\\'); -- it's\r\nEND"_s);
    Run(mode + u"CREATE PROCEDURE p()\r\nBEGIN\r\n  /* a\\' */ SELECT 'x\\' AS \"a\\\", '\r\n' AS b;\r\n"
               "  SELECT '*/' AS c;\r\nEND"_s);
    Run(mode + u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW\r\nSET NEW.v = CONCAT(NEW.v, '\\', '\r\n', '*/')"_s);
    Run(mode + u"CREATE EVENT ev ON SCHEDULE EVERY 1 DAY DISABLE DO\r\nSET @x = CONCAT('\\', '\r\n', '*/;;')"_s);
    Run(mode + u"CREATE VIEW v AS SELECT '\\' AS \"a\\\", 'x\r\ny' AS b, '*/' AS c"_s);
    Run(u"SET SESSION sql_mode=DEFAULT"_s);

    // Besides the definitions, it records what the function and the view return, so a text that
    // looks right but is read differently by the server is found as well.
    const auto state = [&] {
        side.Query(u"USE `%1`"_s.arg(a));
        std::map<QString, QString> result;
        for (const auto &[kind, name] : {std::pair{u"FUNCTION"_s, u"f"_s}, {u"PROCEDURE"_s, u"p"_s},
                                         {u"TRIGGER"_s, u"tr"_s}, {u"EVENT"_s, u"ev"_s}, {u"VIEW"_s, u"v"_s}}) {
            QStringList row = side.Query(u"SHOW CREATE %1 `%2`.`%3`"_s.arg(kind, a, name)).at(0);
            // The creation time changes with each load and is left out.
            if (kind == u"TRIGGER"_s)
                row.removeAt(6); // Created
            result[kind] = row.join(u" | "_s);
        }
        // In hexadecimal the carriage returns, line feeds and backslashes can be compared and read
        // in a failure message.
        result[u"result"_s] = side.Value(u"SELECT HEX(`%1`.f())"_s.arg(a));
        result[u"view rows"_s] = side.Query(u"SELECT HEX(`a\\`), HEX(b), c FROM `%1`.v"_s.arg(a)).at(0).join(u'|');
        return result;
    };
    const auto before = state();
    ASSERT_EQ(before.at(u"result"_s), QString::fromLatin1(QByteArray("a\\\r\n*/;;b'c\\").toHex().toUpper()));

    const QString fileName = File(u"modes.sql"_s);
    {
        TTExportSQL tool(*connection, 65001, fileName);
        tool.VersionStr = Version;
        tool.Structure = true;
        tool.DropBeforeCreate = true;
        TCDatabase *source = Database(a);
        tool.AddDBObject(*source->TableByName(u"t"_s));
        tool.AddDBObject(*source->TableByName(u"v"_s));
        tool.AddDBObject(*source->FunctionByName(u"f"_s));
        tool.AddDBObject(*source->ProcedureByName(u"p"_s));
        tool.AddDBObject(*source->TriggerByName(u"tr"_s));
        tool.AddDBObject(*source->EventByName(u"ev"_s));
        ASSERT_EQ(Export(tool), QStringList());
    }
    const QByteArray dump = ReadAll(fileName);
    // Each CR LF of a text is written CR CR LF, inside literals and outside: the loaders drop
    // one CR again. The function's own line ends are those.
    EXPECT_TRUE(dump.contains("BEGIN\r\r\n  DECLARE \"x\\\" VARCHAR(20) DEFAULT 'a\\';\r\r\n  RETURN CONCAT(\"x\\\", "
                              "'\r\r\n', '*/;;', 'b''c\\'); -- it's\r\r\nEND;;\r\n"))
        << dump.toStdString();
    // Every line of the file ends in CR LF.
    EXPECT_EQ(dump.count('\n'), dump.count("\r\n")) << dump.toStdString();

    const struct {
        const char *name;
        std::function<QString()> load;
    } loaders[] = {
        // The client drops comments unless told to keep them.
        {"command line client", [&] { return RunClient(fileName, {u"--comments"_s}); }},
        {"own import", [&] { return OwnImport(fileName, a); }},
    };
    for (const auto &loader : loaders) {
        SCOPED_TRACE(loader.name);
        side.Query(u"DROP DATABASE `%1`; CREATE DATABASE `%1`"_s.arg(a));
        ASSERT_EQ(loader.load().toStdString(), "") << dump.toStdString();
        // The set of keys is fixed by state itself, five objects and two results, so comparing the
        // values is enough and no size check is needed.
        const auto after = state();
        for (const auto &[key, value] : before) {
            const auto found = after.find(key);
            ASSERT_NE(found, after.end()) << key.toStdString();
            EXPECT_EQ(found->second.toStdString(), value.toStdString()) << key.toStdString();
        }
    }
}

// The grid's rows: all of them when one is selected (the cursor), the two selected ones in the
// order they were selected when two are.
class TestGrid : public TTExportGrid {
public:
    // Only a reference to the data set is kept, so the data set must outlive the grid.
    TestGrid(TMySQLDataSet &dataSet, std::vector<qint64> selected) : dataSet_(dataSet), selected_(std::move(selected)) {}
    TDataSet &DataSet() const override { return dataSet_; }
    // All fields of the data set count as visible, in their own order.
    std::vector<TField *> VisibleFields() const override
    {
        std::vector<TField *> fields;
        for (const auto &field : dataSet_.Fields())
            fields.push_back(field.get());
        return fields;
    }
    // Record numbers start at 0 and keep the order they were given in: {2, 0} means the third row,
    // then the first.
    std::vector<qint64> SelectedRecNos() const override { return selected_; }

private:
    TMySQLDataSet &dataSet_;
    std::vector<qint64> selected_;
};

// A single selected row is merely where the cursor stands, so {1} exports all three rows. With {2,
// 0} just those two are written, and in that order.
TEST_F(ExportSQLTest, GridExportsAllRowsOrTheSelectedOnes)
{
    // The binary column has a value, a NULL and an empty string, three cases that are written
    // differently: 0x01, NULL and ''.
    Run(u"CREATE TABLE g (id INT PRIMARY KEY, v VARCHAR(5), b VARBINARY(4));"
        "INSERT INTO g VALUES (1,'x',0x01),(2,'y',NULL),(3,'z','')"_s);
    const struct {
        std::vector<qint64> selected;
        QStringList rows;
    } cases[] = {
        {{1}, {u"(1,'x',0x01)"_s, u"(2,'y',NULL)"_s, u"(3,'z','')"_s}},
        {{2, 0}, {u"(3,'z','')"_s, u"(1,'x',0x01)"_s}},
    };
    for (const auto &c : cases) {
        TMySQLDataSet dataSet;
        dataSet.SetConnection(connection.get());
        // The alias vv is what a grid would show, but the INSERT must name the real column v, or
        // the file could not be loaded into the table.
        dataSet.SetCommandText(u"SELECT id, v AS vv, b FROM `%1`.g ORDER BY id"_s.arg(db.Name()));
        dataSet.Open();
        // Puts the cursor on the second row, which is neither the first nor the last, so a
        // position changed by the export can be told from one that was restored.
        dataSet.SetRecNo(1);
        TestGrid grid(dataSet, c.selected);
        const QString fileName = File(u"grid.sql"_s);
        {
            TTExportSQL tool(*connection, 65001, fileName);
            tool.VersionStr = Version;
            tool.Data = true;
            tool.IncludeComments = false;
            tool.AddDBGrid(grid);
            EXPECT_EQ(Export(tool), QStringList());
            // The count of finished records must match the rows written, three or two, and not the
            // size of the data set.
            EXPECT_EQ(tool.DBGrids.front().RecordsDone, c.rows.size());
        }
        // Exporting walks through the records, but the user's grid must be on the same row
        // afterwards.
        EXPECT_EQ(dataSet.RecNo(), 1);
        const QString dump = QString::fromUtf8(ReadAll(fileName));
        // Each grid row is expected in an INSERT of its own line. The prefix is 38 characters
        // long, and the last character is the semicolon, so what remains is the bare tuple, such
        // as (2,'y',NULL).
        QStringList rows;
        for (const QString &line : dump.split(u"\r\n"_s))
            if (line.startsWith(u"INSERT INTO `g` (`id`,`v`,`b`) VALUES "_s))
                rows.append(line.mid(38).chopped(1));
        EXPECT_EQ(rows, c.rows) << dump.toStdString();
        // With the comments switched off, the USE line must still be written, since without it the
        // rows would have no database to go to.
        EXPECT_TRUE(dump.contains(u"\r\nUSE `"_s + db.Name() + u"`;\r\n"_s)) << dump.toStdString();
    }
}

} // namespace
