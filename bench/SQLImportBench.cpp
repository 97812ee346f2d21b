// SQL script import of 1,000,000 rows against the command-line client loading the same file.
//   sqlimport:  our own export's dump (multi-row INSERTs, autocommit off, a COMMIT after the
//               rows), the peer loading it with autocommit off and one COMMIT at the end.
//   dumpimport: the command-line dump tool's file of the same table (extended INSERTs), the
//               peer loading it as it is.
// The source table is made once (not timed) from the server's sequence engine.

#include "access/MySQLLibrary.h"
#include "bench/BenchSupport.h"
#include "bench/OwnDump.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "tools/ExportSQL.h"
#include "tools/ImportSQL.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Builds one table on the server, writes it to a script file, then times two ways of loading that
// script into an emptied target database and prints both medians with their ratio. A plain
// client-library connection does the untimed work of creating the source, resetting the target and
// counting rows, while the model's connection runs the import being measured. VX_DUMP_IMPORT
// decides at compile time who writes the script and whether the peer gets a copy of its own. Each
// import is followed by a count that throws unless exactly Rows rows arrived.
constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const SourceName = "vx_bench_sqlimport_src";
const char *const TargetName = "vx_bench_sqlimport";

#ifdef VX_DUMP_IMPORT
const char *const BenchName = "dumpimport";
#else
const char *const BenchName = "sqlimport";
#endif


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    const std::string source = SourceName;
    // The sequence table yields one row per number. Number 150, for example, becomes price 1.50,
    // time 2024-01-01 00:02:30 and note a;b '150' c. The semicolon and quotes inside the note make
    // a loader that cuts at every semicolon fail, and the name holds non-ASCII letters.
    vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + source + "; CREATE DATABASE " + source +
                                 " DEFAULT CHARSET utf8mb4; CREATE TABLE " + source +
                                 ".items (id INT PRIMARY KEY, name VARCHAR(64), price DECIMAL(10,2), at DATETIME, "
                                 "note VARCHAR(255)) ENGINE=InnoDB; INSERT INTO " + source +
                                 ".items SELECT seq, CONCAT('Grüße ', seq), seq / 100, '2024-01-01' + INTERVAL seq "
                                 "SECOND, CONCAT('a;b ''', seq, ''' c') FROM " + source + ".seq_1_to_" + std::to_string(Rows));

    vx::TCConnection connection;
    if (!connection.ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                QString(), quint16(server.Port), 60, false, false))
        throw std::runtime_error("ours: no connection");

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString dumpFile = dir.filePath(QStringLiteral("dump.sql"));
    // Both sides read the same file unless the branch below points the peer to a copy.
    QString peerFile = dumpFile;
#ifdef VX_DUMP_IMPORT
    vx::bench::RunClient(server, QStringLiteral("mariadb-dump"), {QString::fromUtf8(SourceName), QStringLiteral("items")}, QString(),
              dumpFile);
#else
    vx::bench::WriteOwnDump(connection, QString::fromUtf8(SourceName), QStringLiteral("items"), dumpFile);
    // The peer ends its one transaction itself.
    peerFile = dir.filePath(QStringLiteral("peer.sql"));
    // The extra COMMIT goes into a copy so that our import still reads the dump exactly as it was
    // exported.
    if (!QFile::copy(dumpFile, peerFile))
        throw std::runtime_error("cannot copy the dump");
    QFile peerScript(peerFile);
    // InnoDB rolls back whatever is uncommitted when a client disconnects, so without a final
    // COMMIT such rows would be gone before check counts them.
    if (!peerScript.open(QIODevice::Append) || peerScript.write("COMMIT;\r\n") < 0)
        throw std::runtime_error("cannot finish the peer's script");
    // Closing flushes the buffered line to disk, which must happen before the client process reads
    // the file by its path.
    peerScript.close();
#endif
    std::printf("%s setup %lld bytes of script\n", BenchName, static_cast<long long>(QFile(dumpFile).size()));

    const std::string target = TargetName;
    // Dropping the whole database keeps rows of an earlier round, or of the other side, out of the
    // next count.
    const auto fresh = [&] {
        vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target + "; CREATE DATABASE " + target +
                                     " DEFAULT CHARSET utf8mb4");
    };
    // Counts over the separate plain connection, which does not see rows the importer left
    // uncommitted.
    const auto check = [&](const char *who) {
        if (mysql_query(mysql, ("SELECT COUNT(*) FROM " + target + ".items").c_str()) != 0)
            throw std::runtime_error(std::string(who) + ": " + mysql_error(mysql));
        MYSQL_RES *result = mysql_store_result(mysql);
        MYSQL_ROW row = mysql_fetch_row(result);
        // A missing row or a NULL becomes -1, which can never equal Rows and so fails the check.
        const long long count = row && row[0] ? std::atoll(row[0]) : -1;
        mysql_free_result(result);
        if (count != Rows)
            throw std::runtime_error(std::string(who) + ": " + std::to_string(count) + " rows");
    };

    // Only the import is timed: the empty database before it and the count after it are not.
    const auto [o, p] = vx::bench::MedianSeconds(
        Rounds,
        [&] {
            fresh();
            // The database was just dropped and recreated over another connection, so the model
            // must forget what it holds before DatabaseByName looks the target up again.
            connection.Databases->Clear();
            QElapsedTimer timer;
            timer.start();
            vx::TTImportSQL tool(dumpFile, connection, connection.DatabaseByName(QString::fromUtf8(TargetName)));
            // Throwing here ends the run at the first error, so a partly failed import never
            // yields a time.
            tool.OnError = [](vx::TTools &, const vx::TToolsError &error, const vx::TToolsItem &, vx::TDataAction &) {
                throw std::runtime_error("ours: " + error.ErrorMessage.toStdString());
            };
            tool.Execute();
            const double seconds = timer.nsecsElapsed() / 1e9;
            check("ours");
            return seconds;
        },
        [&] {
            fresh();
            QStringList arguments;
#ifndef VX_DUMP_IMPORT
            // Autocommit is off from the moment the client connects, so it does not commit after
            // each INSERT; the COMMIT appended to the peer's script closes the last transaction.
            arguments << QStringLiteral("--init-command=SET autocommit=0");
#endif
            arguments << QString::fromUtf8(TargetName);
            QElapsedTimer timer;
            timer.start();
            vx::bench::RunClient(server, QStringLiteral("mariadb"), arguments, peerFile, QString());
            const double seconds = timer.nsecsElapsed() / 1e9;
            check("peer");
            return seconds;
        });
    // A ratio above 1 means our import was slower: 6 s against 4 s prints 1.500.
    std::printf("%s ours %.6f s\n%s peer %.6f s\n%s ratio %.3f\n", BenchName, o, BenchName, p, BenchName, o / p);
    std::fflush(stdout);
    vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target + "; DROP DATABASE IF EXISTS " + source);
    mysql_close(mysql);
    return 0;
}
