/*
 * Common support for the benchmarks: it reads the test server's address from the environment,
 * fills that server with data and times our code against a peer. A Server value carries address
 * and credentials to all three kinds of access: our own connection, a raw client-library handle
 * and a client program in a child process. Set-up sends its scripts through RunAll and asks
 * QueryNumber whether data of an earlier run can stay. Timings pass from Seconds through
 * MedianSeconds to the ratio that Compare prints. A failed statement or client program raises
 * std::runtime_error, so a benchmark does not go on with half-made data.
 */
#include "bench/BenchSupport.h"

#include "access/MySQLConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::bench {

Server TestServer()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    Server server;
    server.Host = env.value(QStringLiteral("VX_TEST_HOST"), QStringLiteral("127.0.0.1"));
    // toUInt gives 0 for an unset or non-numeric variable, so a missing port does not fail here
    // but reaches the connections as 0.
    server.Port = env.value(QStringLiteral("VX_TEST_PORT")).toUInt();
    server.User = env.value(QStringLiteral("VX_TEST_USER"));
    server.Password = env.value(QStringLiteral("VX_TEST_PASSWORD"));
    // Static, so the transport line appears once per process however often the server is asked
    // for.
    static bool told = false;
    if (!told) {
        told = true;
        std::printf("transport: TCP to %s:%u without TLS, on both sides\n", qPrintable(server.Host), server.Port);
        std::fflush(stdout);
    }
    return server;
}

QStringList PeerOptions(const Server &server)
{
    // The client programs accept --no-defaults only as their first option, so callers append their
    // own arguments to this list and never put any in front.
    return {QStringLiteral("--no-defaults"), QStringLiteral("--user=") + server.User,
            QStringLiteral("--host=") + server.Host, QStringLiteral("--port=%1").arg(server.Port),
            QStringLiteral("--protocol=TCP"), QStringLiteral("--skip-ssl")};
}

QProcessEnvironment PeerEnvironment(const Server &server)
{
    // Starting from the inherited environment keeps PATH, by which the program is found; insert
    // replaces a MYSQL_PWD that was already set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), server.Password); // not on the command line
    return environment;
}

// Only fills in the settings and leaves the connection closed, so a caller can still change them
// before Open, as OpenConnection does with the provider.
void Configure(TMySQLConnection &connection, const Server &server)
{
    connection.SetLibraryType(ltDLL);
    connection.LibraryName = DefaultClientLibraryName;
    connection.Host = server.Host;
    connection.Port = quint16(server.Port);
    connection.SetUserName(server.User);
    connection.Password = server.Password;
}

std::unique_ptr<TMySQLConnection> OpenConnection(const Server &server, TMySQLLibraryType type, bool compression,
                                                 const QString &database)
{
    auto connection = std::make_unique<TMySQLConnection>();
    Configure(*connection, server);
    // Overrides the ltDLL that Configure has just set, so this must come after it.
    connection->SetLibraryType(type);
    if (type == ltDirect)
        connection->LibraryName.clear();
    connection->Compression = compression;
    if (!database.isEmpty())
        connection->SetDatabaseName(database);
    connection->Open();
    // Can only be checked once Open has run. Without it a benchmark could time one provider under
    // another's name.
    if (connection->Lib()->LibraryType != type)
        throw std::runtime_error("not the provider asked for");
    return connection;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty: {3, 1, 2}
// sorts to 1, 2, 3 and index 3 / 2 = 1 gives 2, but with no values there is no element 0 to read.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

namespace {

// When fn raises, the exception passes through and no time is returned.
double Seconds(const std::function<void()> &fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

// Builds whole tables only: the size is tested between tables, so the text runs past targetBytes
// by up to one table. A target of 0 gives an empty text and 0 statements.
QString DumpScript(qint64 targetBytes, bool wide, qsizetype &statements)
{
    QString text;
    // Counted in UTF-16 units, not bytes. Wide text needs fewer units than UTF-8 bytes, hence the
    // half; a wrong guess costs only a reallocation.
    text.reserve(qsizetype(wide ? targetBytes / 2 : targetBytes) + 4096);
    statements = 0;
    int table = 0;
    for (qint64 bytes = 0; bytes < targetBytes;) {
        const qsizetype tableStart = text.size();
        ++table;
        text += (wide ? QStringLiteral("--\n-- Table structure for table `t%1`; 表\n--\n\n")
                      : QStringLiteral("--\n-- Table structure for table `t%1`\n--\n\n"))
                    .arg(table);
        text += QStringLiteral("DROP TABLE IF EXISTS `t%1`;\n").arg(table);
        text += QStringLiteral("CREATE TABLE `t%1` (\n  `id` int NOT NULL,\n  `name` varchar(200) DEFAULT NULL,\n"
                               "  `note` text,\n  PRIMARY KEY (`id`)\n) ENGINE=InnoDB%2;\n\n")
                    .arg(table)
                    .arg(wide ? QStringLiteral(" DEFAULT CHARSET=utf8mb4") : QString());
        // The DROP and the CREATE; the semicolons inside comments do not count.
        statements += 2;
        for (int insert = 0; insert < 20; ++insert) {
            // The number %2 stands in both the comment and the INSERT, and a single arg call fills
            // both places.
            text += (wide ? QStringLiteral("/* rows %1; of table t%2 */\nINSERT INTO `t%2` VALUES ")
                          : QStringLiteral("# rows %1; of table t%2\nINSERT INTO `t%2` VALUES "))
                        .arg(insert)
                        .arg(table);
            for (int row = 0; row < 200; ++row) {
                if (row)
                    text += u',';
                // The id continues across the INSERTs of a table: insert 3, row 5 gives 3 * 200 +
                // 5 = 605. Ids therefore run from 0 to 3999 without a duplicate, as the primary
                // key demands.
                text +=
                    (wide ? QStringLiteral("(%1,'Müller; Straße %1 -- kein Kommentar','東京都渋谷区; 「引用」 it\\'s "
                                           "😀🎉 # %2; with \\\\ and ünïcödé text to make the row longer',NULL)")
                          : QStringLiteral("(%1,'name; %1 -- not a comment','it\\'s a \"note\" # %2; with \\\\ and "
                                           "more text to make the row longer',NULL)"))
                        .arg(insert * 200 + row)
                        .arg(table);
            }
            text += QStringLiteral(";\n");
            ++statements;
        }
        // Tables 10, 20 and so on are followed by a procedure. It counts as one statement in spite
        // of the semicolons in its body, and no DELIMITER line announces it. Ten tables thus hold
        // 10 * (2 + 20) + 1 = 221 statements.
        if (table % 10 == 0) {
            text += (wide ? QStringLiteral(
                                "CREATE PROCEDURE p%1(x INT)\nBEGIN\n  DECLARE n INT DEFAULT 0;\n  w: WHILE n < x "
                                "DO\n    SET n = n + 1; -- zählen\n  END WHILE w;\n  IF n > 2 THEN SELECT "
                                "'大きい;'; END IF;\n  SELECT CASE WHEN n THEN 1 ELSE 2 END AS c;\nEND;\n")
                          : QStringLiteral(
                                "CREATE PROCEDURE p%1(x INT)\nBEGIN\n  DECLARE n INT DEFAULT 0;\n  w: WHILE n < x "
                                "DO\n    SET n = n + 1; -- count\n  END WHILE w;\n  IF n > 2 THEN SELECT "
                                "'big;'; END IF;\n  SELECT CASE WHEN n THEN 1 ELSE 2 END AS c;\nEND;\n"))
                        .arg(table);
            ++statements;
        }
        // The plain dump is ASCII: a character is a byte.
        bytes += wide ? QStringView(text).mid(tableStart).toUtf8().size() : text.size() - tableStart;
    }
    return text;
}

// The field must include its colon, because the rest of the line after it is parsed: "VmRSS:
// 1234 kB" is cut to "1234 kB", split at the blank, and gives 1234.
long StatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Where the file cannot be opened nothing happens, and VmHWM goes on showing the earlier peak.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The line is printed after make returns, so a set-up that raises leaves none.
void TimedSetup(const char *name, const std::string &what, const std::function<void()> &make)
{
    QElapsedTimer timer;
    timer.start();
    make();
    std::printf("%s setup %s in %.1f s\n", name, what.c_str(), double(timer.elapsed()) / 1000.0);
    std::fflush(stdout);
}

// The times of the warm-up calls are dropped, so 3 rounds call each side 4 times. Alternating the
// sides lets a slow drift of the machine touch both alike. Rounds must be at least 1, since Median
// needs a value.
std::pair<double, double> MedianSeconds(int rounds, const std::function<double()> &ours,
                                        const std::function<double()> &peer)
{
    ours(); // warm up both sides once
    peer();
    std::vector<double> oursTimes, peerTimes;
    for (int i = 0; i < rounds; ++i) {
        oursTimes.push_back(ours());
        peerTimes.push_back(peer());
    }
    return {Median(oursTimes), Median(peerTimes)};
}

void Compare(const char *name, int rounds, const std::function<void()> &ours, const std::function<void()> &peer,
             const std::function<void()> &report)
{
    // The empty functions for Before and After are skipped by the other overload, which tests each
    // before calling it.
    Compare(name, rounds, Side{{}, ours, {}}, Side{{}, peer, {}}, report);
}

void Compare(const char *name, int rounds, const Side &ours, const Side &peer, const std::function<void()> &report)
{
    // The inner lambda keeps a reference to its Side. That holds because both sides outlive the
    // MedianSeconds call below.
    const auto timed = [](const Side &side) {
        return [&side] {
            if (side.Before)
                side.Before();
            const double seconds = Seconds(side.Work);
            if (side.After)
                side.After();
            return seconds;
        };
    };
    const auto [o, p] = MedianSeconds(rounds, timed(ours), timed(peer));
    // Ours comes first here and on top in the ratio, so a value below 1 means that ours is faster:
    // 0.5 s against 2 s prints 0.250.
    std::printf("%s ours %.6f s\n%s peer %.6f s\n", name, o, name, p);
    if (report)
        report();
    std::printf("%s ratio %.3f\n", name, o / p);
    std::fflush(stdout);
}

::MYSQL *PlainConnect(const Server &server)
{
    ::MYSQL *mysql = mysql_init(nullptr);
    // Options count only when set between mysql_init and the connect.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // No default database is given, so scripts must name or select one. The multi-statement flag
    // is what lets RunAll send several statements in one string. The caller closes the returned
    // handle.
    if (!mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                            server.Password.toUtf8().constData(), nullptr, server.Port, nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
        throw std::runtime_error(std::string("connect: ") + mysql_error(mysql));
    return mysql;
}

void RunAll(::MYSQL *mysql, const std::string &sql)
{
    // This reports the outcome of the first statement only; errors of later ones turn up in
    // mysql_next_result, which is why the count below starts at 2.
    if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(std::string("setup: ") + mysql_error(mysql));
    // Each result has to be fetched before the connection takes another query. mysql_next_result
    // returns 0 while there are more, -1 at the end and a positive value on an error. In "A; B; C"
    // a failing C is met on the second pass and reported as statement 3.
    for (int status = 0, statement = 2; status == 0; ++statement) {
        // A statement without rows stores a null result, which mysql_free_result accepts.
        mysql_free_result(mysql_store_result(mysql));
        status = mysql_next_result(mysql);
        if (status > 0)
            throw std::runtime_error("setup, statement " + std::to_string(statement) + ": " + mysql_error(mysql));
    }
}

// Meant for a single statement: only one result is read, and further ones would block the next
// query. A NULL value gives -1, just as no row does.
long long QueryNumber(::MYSQL *mysql, const std::string &sql)
{
    if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(sql + ": " + mysql_error(mysql));
    ::MYSQL_RES *result = mysql_store_result(mysql);
    ::MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
    // The row's text belongs to the result, so it is converted before the result is freed.
    const long long value = row && row[0] ? std::atoll(row[0]) : -1;
    mysql_free_result(result);
    return value;
}

namespace {

long long CountTables(::MYSQL *mysql, const char *database)
{
    const long long count = QueryNumber(
        mysql, std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='") + database + "'");
    return count < 0 ? 0 : count;
}

} // namespace

void RunClient(const Server &server, const QString &program, const QStringList &arguments, const QString &input,
               const QString &output)
{
    QProcess process;
    process.setProcessEnvironment(PeerEnvironment(server));
    if (!input.isEmpty())
        process.setStandardInputFile(input);
    // Output goes straight to the file or the null device and is not collected in this process;
    // only stderr stays piped, for the error text.
    process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    process.start(program, PeerOptions(server) + arguments);
    // Waits up to an hour. A program that cannot be started also ends here, as waitForFinished
    // then returns false.
    if (!process.waitForFinished(3600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + ": " + process.readAllStandardError().toStdString());
}

ClientSession::ClientSession(const Server &server)
{
    Process.setProcessEnvironment(PeerEnvironment(server));
    Process.setProcessChannelMode(QProcess::SeparateChannels);
    // Batch output, flushed after each statement.
    Process.start(QStringLiteral("mariadb"), PeerOptions(server) << QStringLiteral("--batch") << QStringLiteral("--unbuffered"));
    if (!Process.waitForStarted(60000))
        throw std::runtime_error("mariadb does not start");
    // Waiting for this first marker keeps start-up and login out of the time of later calls.
    Run(QStringLiteral("DO 0;")); // logged in
}

ClientSession::~ClientSession()
{
    // End of input makes the client quit by itself; it is killed only if it has not done so within
    // a minute.
    Process.closeWriteChannel();
    if (!Process.waitForFinished(60000))
        Process.kill();
}

void ClientSession::Run(const QString &statements) { Run(statements.toUtf8()); }

void ClientSession::Run(const QByteArray &statements)
{
    // A marker row after the statements says that the client has printed everything before it.
    const QByteArray marker = QStringLiteral("vx-done-%1").arg(++Round).toUtf8();
    Process.write(statements);
    // The statements must bring their own final semicolon, or this SELECT would run into them. The
    // newline in front closes a trailing line comment. The alias m keeps the marker text out of
    // the column heading.
    Process.write("\nSELECT '" + marker + "' AS m;\n");
    const QByteArray end = "\n" + marker + "\n";
    QByteArray tail;
    for (;;) {
        // Tested on each pass, at most about a second apart, so a client that has quit raises here
        // and does not leave the loop waiting for ever.
        if (Process.state() != QProcess::Running)
            throw std::runtime_error("mariadb: " + Process.readAllStandardError().toStdString());
        Process.waitForReadyRead(1000);
        tail += Process.readAllStandardOutput();
        if (tail.contains(end))
            return;
        // Keeps just enough to recognise a marker split between two reads, 11 bytes for
        // "vx-done-1" with its two newlines, so large results do not pile up in memory.
        if (tail.size() > end.size())
            tail.remove(0, tail.size() - end.size());
    }
}

void MakeMixedTable(::MYSQL *mysql, const char *database, int rows)
{
    RunAll(mysql, std::string("CREATE DATABASE IF NOT EXISTS ") + database + " CHARACTER SET utf8mb4");
    // The sequence tables need a current database.
    if (mysql_select_db(mysql, database) != 0)
        throw std::runtime_error(mysql_error(mysql));
    RunAll(mysql, "CREATE TABLE IF NOT EXISTS t (id INT PRIMARY KEY, n BIGINT, price DECIMAL(12,2), "
                  "ratio DOUBLE, name VARCHAR(64), note TEXT, created DATETIME, day DATE, "
                  "flag TINYINT, data VARBINARY(16)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    // Only the row count is compared, not the columns or values.
    if (QueryNumber(mysql, "SELECT COUNT(*) FROM t") == rows)
        return;
    RunAll(mysql, "TRUNCATE t");
    // Each value follows from seq, so every run makes the same data. Row 30 gets n 237570, price
    // 30.30 and day 2023-01-31, with note and data NULL, as 30 divides by 10 and by 3.
    RunAll(mysql, "INSERT INTO t SELECT seq, seq * 7919, (seq % 100000) + (seq % 100) / 100, (seq % 1000) * 0.25e-3,"
                  " CONCAT('name ', seq, ' caf\xc3\xa9'), IF(seq % 10 = 0, NULL, 'a note with ''quotes'' and a \\\\ "
                  "backslash'), '2024-01-01' + INTERVAL seq SECOND, '2023-01-01' + INTERVAL (seq % 365) DAY, "
                  "seq % 2, IF(seq % 3 = 0, NULL, 0x00ff10203040) FROM seq_1_to_" +
                      std::to_string(rows));
}

void MakeTables(::MYSQL *mysql, const char *database, int tables)
{
    // With this setting the server does not flush its log at each commit, which speeds up
    // thousands of CREATEs. It is global, so it stays in force after this function, even when the
    // tables are kept.
    RunAll(mysql, std::string("SET GLOBAL innodb_flush_log_at_trx_commit=0; CREATE DATABASE IF NOT EXISTS `") +
                      database + "` DEFAULT CHARSET=utf8mb4;");
    if (CountTables(mysql, database) == tables)
        return;
    // Anything but the exact number of tables starts over from an empty database, so the plain
    // CREATEs below meet no existing names.
    RunAll(mysql, std::string("DROP DATABASE `") + database + "`; CREATE DATABASE `" + database +
                      "` DEFAULT CHARSET=utf8mb4;");
    constexpr int Batch = 250;
    // Batches bound the length of each script: 600 tables go as 0 to 249, 250 to 499 and 500 to
    // 599.
    for (int first = 0; first < tables; first += Batch) {
        std::string sql;
        for (int i = first; i < first + Batch && i < tables; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "t%05d", i);
            sql += std::string("CREATE TABLE `") + database + "`.`" + name +
                   "` (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40), created DATETIME, KEY (name)) "
                   "ENGINE=InnoDB;";
        }
        RunAll(mysql, sql);
    }
    if (CountTables(mysql, database) != tables)
        throw std::runtime_error("setup: the tables are not all there");
}

} // namespace vx::bench
