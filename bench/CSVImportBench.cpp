// A CSV file of 1,000,000 rows loaded into a table: our import on its LOAD DATA path (the file
// split here and handed over normalised) against the command-line client's LOAD DATA LOCAL
// INFILE of the same file. The INSERT path's time is printed beside them. The file is written
// once (not timed).

#include "access/MySQLLibrary.h"
#include "bench/BenchSupport.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Table.h"
#include "tools/ImportCSV.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Sets both the length of the file and the counts that check expects.
constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const DatabaseName = "vx_bench_csvimport";

// Texts with a non-ASCII letter, the delimiter and quotes inside, and a NULL now and then.
void WriteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the CSV file");
    QByteArray text;
    char line[256];
    for (int i = 1; i <= Rows; ++i) {
        // Row 25 reads 25,"Grüße 25",0.25,"2024-02-26 01:25:25","a,b ""q"" c". Days stop at 28, so
        // each date is valid in every month. The literal is split before the e because \x9f would
        // otherwise take it as another hex digit.
        const int length = std::snprintf(line, sizeof line,
                                         "%d,\"Gr\xc3\xbc\xc3\x9f"
                                         "e %d\",%d.%02d,\"2024-%02d-%02d %02d:%02d:%02d\",%s\n",
                                         i, i, i / 100, i % 100, i % 12 + 1, i % 28 + 1, i % 24, i % 60, i % 60,
                                         i % 10 == 0 ? "NULL" : "\"a,b \"\"q\"\" c\"");
        text.append(line, length);
        // Written in pieces of about 1 MiB, so the whole file is never held in memory; the rest
        // follows after the loop.
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    const std::string database = DatabaseName;
    // Drops and remakes the database, so each run of either side loads into an empty table and
    // meets no duplicate ids.
    const auto fresh = [&] {
        vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " + database +
                                     " DEFAULT CHARSET utf8mb4; CREATE TABLE " + database +
                                     ".items (id INT PRIMARY KEY, name VARCHAR(64), price DECIMAL(10,2), "
                                     "at DATETIME, note VARCHAR(255)) ENGINE=InnoDB");
    };
    // COUNT(note) leaves out NULLs, so 1,000,000 rows must show 900,000 notes. An import that
    // stored the word NULL as text would have the right number of rows but too many notes.
    const auto check = [&](const char *who) {
        if (mysql_query(mysql, ("SELECT COUNT(*), COUNT(note) FROM " + database + ".items").c_str()) != 0)
            throw std::runtime_error(std::string(who) + ": " + mysql_error(mysql));
        MYSQL_RES *result = mysql_store_result(mysql);
        MYSQL_ROW row = mysql_fetch_row(result);
        const long long count = row && row[0] ? std::atoll(row[0]) : -1;
        const long long notes = row && row[1] ? std::atoll(row[1]) : -1;
        mysql_free_result(result);
        if (count != Rows || notes != Rows - Rows / 10)
            throw std::runtime_error(std::string(who) + ": " + std::to_string(count) + " rows, " +
                                     std::to_string(notes) + " notes");
    };

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString csvFile = dir.filePath(QStringLiteral("items.csv"));
    WriteFile(csvFile);
    std::printf("csvimport setup %lld bytes of CSV\n", static_cast<long long>(QFile(csvFile).size()));

    vx::TCConnection connection;
    if (!connection.ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                QString(), quint16(server.Port), 60, false, false))
        throw std::runtime_error("ours: no connection");

    // Only the import is timed: the empty table before it (which the import's dialog shows
    // with its fields) and the count after it are not.
    const auto ours = [&](bool loadDataFile) {
        fresh();
        // The database was just remade through the other connection, so the objects this one holds
        // from an earlier round are dropped and looked up again.
        connection.Databases->Clear();
        vx::TCDatabase *target = connection.DatabaseByName(QString::fromUtf8(DatabaseName));
        vx::TCTable *table = target ? target->TableByName(QStringLiteral("items")) : nullptr;
        // Loads the fields ahead of the timer; AddField below needs them.
        if (!table || !table->GetFields())
            throw std::runtime_error("ours: no table");
        QElapsedTimer timer;
        timer.start();
        vx::TTImportCSV tool(csvFile, loadDataFile, *table, 65001);
        // The tool has read the server's variables.
        if (loadDataFile && !connection.DataFileAllowed())
            throw std::runtime_error("ours: the server takes no local files");
        tool.Delimiter = QStringLiteral(",");
        tool.Quoter = QStringLiteral("\"");
        tool.Escaper = QStringLiteral("\\");
        tool.RecordTerminator = QStringLiteral("\n");
        // The same order as the columns of the file.
        for (const char *name : {"id", "name", "price", "at", "note"})
            tool.AddField(table->FieldByName(QString::fromLatin1(name)));
        // Raising at the first error ends the benchmark, so no round goes on with rows skipped.
        tool.OnError = [](vx::TTools &, const vx::TToolsError &error, const vx::TToolsItem &, vx::TDataAction &) {
            throw std::runtime_error("ours: " + error.ErrorMessage.toStdString());
        };
        tool.Execute();
        // Taken before the check, whose count over the whole table would otherwise be included.
        const double seconds = timer.nsecsElapsed() / 1e9;
        check("ours");
        return seconds;
    };

    const QProcessEnvironment environment = vx::bench::PeerEnvironment(server);
    QStringList arguments = vx::bench::PeerOptions(server);
    // LOAD DATA LOCAL also needs the client's consent, which this option gives.
    arguments << QStringLiteral("--local-infile=1");
    // After C++ escaping the server sees '\\' and '\n', a single backslash and a newline, the same
    // format that our tool is given. With an enclosing quote set, LOAD DATA reads the bare word
    // NULL as a null value.
    arguments << QString::fromUtf8(DatabaseName) << QStringLiteral("-e")
              << QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE items CHARACTER SET utf8mb4 "
                                "FIELDS TERMINATED BY ',' ENCLOSED BY '\"' ESCAPED BY '\\\\' "
                                "LINES TERMINATED BY '\\n' (id, name, price, at, note)")
                     .arg(csvFile);
    // The time includes starting the client and its login, while ours runs on an open connection;
    // the remade table and the check stay outside on both sides.
    const auto peer = [&] {
        fresh();
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("mariadb"), arguments);
        if (!process.waitForFinished(3600000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            throw std::runtime_error("peer: " + process.readAllStandardError().toStdString());
        const double seconds = timer.nsecsElapsed() / 1e9;
        check("peer");
        return seconds;
    };

    // MedianSeconds is used directly because both functions time themselves, leaving out their own
    // preparation and check.
    const auto [o, p] = vx::bench::MedianSeconds(Rounds, [&] { return ours(true); }, peer);
    std::printf("csvimport ours %.6f s\ncsvimport peer %.6f s\n", o, p);
    // The INSERT path runs once, after the rounds, and does not enter the ratio.
    std::printf("csvimport INSERT path %.2f s\n", ours(false));
    std::printf("csvimport ratio %.3f\n", o / p);
    std::fflush(stdout);
    // Nothing is kept for a later run, since each round remakes the database anyway.
    vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + database);
    mysql_close(mysql);
    return 0;
}
