// An SQL dump of one table of 1,000,000 rows x 10 columns of mixed types to a file: our export
// (structure and data, one INSERT per row) against mariadb-dump of that table to a file. The
// table is made once (not timed) in a database of the bench's own.

#include "access/MySQLLibrary.h"
#include "bench/BenchSettings.h"
#include "bench/BenchSupport.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tools/ExportSQL.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Also the completeness test in MakeTable and the expected count at the end of main.
constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const DatabaseName = "vx_dump_bench";

// The table with its rows, unless an earlier run left it complete.
void MakeTable(MYSQL *mysql)
{
    // The creating statements all carry IF NOT EXISTS, so a table from an earlier run survives to
    // be counted below.
    vx::bench::RunAll(mysql, std::string("CREATE DATABASE IF NOT EXISTS ") + DatabaseName + " CHARACTER SET utf8mb4");
    if (mysql_select_db(mysql, DatabaseName) != 0)
        throw std::runtime_error(mysql_error(mysql));
    vx::bench::RunAll(mysql, "CREATE TABLE IF NOT EXISTS t (id INT PRIMARY KEY, n BIGINT, price DECIMAL(12,2), "
                             "ratio DOUBLE, name VARCHAR(64), note TEXT, created DATETIME, day DATE, "
                             "flag TINYINT, data VARBINARY(16)) DEFAULT CHARSET=utf8mb4");
    if (mysql_query(mysql, "SELECT COUNT(*) FROM t") != 0)
        throw std::runtime_error(mysql_error(mysql));
    MYSQL_RES *result = mysql_store_result(mysql);
    if (!result)
        throw std::runtime_error(mysql_error(mysql));
    const long long count = std::atoll(mysql_fetch_row(result)[0]);
    mysql_free_result(result);
    // Only the number of rows is compared. After a change to the columns or the values, drop the
    // database by hand, or the old table stays in use.
    if (count == Rows)
        return;
    // A partly filled table is emptied first, because the ids start again from 0 and would collide
    // with the primary key.
    vx::bench::RunAll(mysql, "TRUNCATE t");
    const int batch = 5000;
    // 1,000,000 rows in batches of 5,000 make 200 INSERT statements. The second bound in the inner
    // loop matters only if Rows stops being a multiple of the batch.
    for (int from = 0; from < Rows; from += batch) {
        std::string sql = "INSERT INTO t VALUES ";
        for (int i = from; i < from + batch && i < Rows; ++i) {
            if (i > from)
                sql += ',';
            // snprintf cuts off what does not fit, which would break the statement, so enlarge
            // this buffer if the row's text grows much.
            char row[512];
            // Row 10 has n 79190, price 10.10, a NULL note, created '2024-11-11 10:10:10', day
            // '2023-11-11', flag 0 and binary data. Days stop at 28, so they exist in every month.
            // The product for n is taken as long long because it passes the int range in later
            // rows.
            std::snprintf(row, sizeof row,
                          "(%d,%lld,%d.%02d,%d.25e-3,'name %d caf\xc3\xa9',%s,'2024-%02d-%02d %02d:%02d:%02d',"
                          "'2023-%02d-%02d',%d,%s)",
                          i, (long long)i * 7919LL, i % 100000, i % 100, i % 1000, i,
                          i % 10 == 0 ? "NULL" : "'a note with \\'quotes\\' and a \\\\ backslash'", i % 12 + 1,
                          i % 28 + 1, i % 24, i % 60, i % 60, i % 12 + 1, i % 28 + 1, i % 2,
                          i % 3 == 0 ? "NULL" : "0x00ff10203040");
            sql += row;
        }
        vx::bench::RunAll(mysql, sql);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::TimedSetup("dump", std::to_string(Rows) + " rows ready", [&] { MakeTable(mysql); });
    mysql_close(mysql);

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    vx::bench::PrivateSessions settings = vx::bench::MakeSessions(dir, server, false);
    vx::TSSession *session = settings.Session;
    vx::TCConnection connection(session, [](vx::TSSession &, bool) { return true; });
    bool cancelled = false;
    if (!connection.Connect(QString::fromUtf8(DatabaseName), cancelled))
        throw std::runtime_error("ours: no connection");

    const QString ourFile = dir.filePath(QStringLiteral("ours.sql"));
    const QString peerFile = dir.filePath(QStringLiteral("peer.sql"));
    qint64 records = 0;
    const auto ours = [&] {
        // Each round starts from an emptied model, so the database and table are looked up again
        // inside the timing and no pointer from an earlier round is used.
        connection.Databases->Clear();
        vx::TCDatabase *database = connection.DatabaseByName(QString::fromUtf8(DatabaseName));
        if (!database)
            throw std::runtime_error("ours: no database");
        vx::TTExportSQL tool(connection, 65001, ourFile);
        if (tool.CreateError())
            throw std::runtime_error("ours: no file");
        tool.Structure = true;
        tool.Data = true;
        tool.AddDBObject(*database->TableByName(QStringLiteral("t")));
        QString error;
        // The handler keeps the message and asks the tool to abort; the exception is thrown only
        // after Execute has returned.
        tool.OnError = [&error](vx::TTools &, const vx::TToolsError &e, const vx::TToolsItem &, vx::TDataAction &s) {
            error = e.ErrorMessage;
            s = vx::daAbort;
        };
        tool.Execute();
        if (!error.isEmpty())
            throw std::runtime_error("ours: " + error.toStdString());
        // Copied out here because the tool, with its object list, ends with the round.
        records = tool.DBObjects.front().RecordsDone;
    };

    // The environment and arguments are built once, outside the timing; starting the process is
    // part of the peer's time.
    const QProcessEnvironment environment = vx::bench::PeerEnvironment(server);
    QStringList arguments = vx::bench::PeerOptions(server);
    // The first plain argument is the database and the second the table, so only t is dumped.
    arguments << QStringLiteral("--result-file=") + peerFile
              << QString::fromUtf8(DatabaseName) << QStringLiteral("t");
    const auto peer = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("mariadb-dump"), arguments);
        // Waits up to ten minutes. The exit code means something only after a normal exit, so that
        // is tested first; any of the three failures ends the bench.
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error("peer: " + process.readAllStandardError().toStdString());
    };

    vx::bench::Compare("dump", Rounds, ours, peer, [&] {
        std::printf("dump rows %lld, ours %lld bytes, peer %lld bytes\n", (long long)records,
                    (long long)QFileInfo(ourFile).size(), (long long)QFileInfo(peerFile).size());
    });
    // A fast export that left rows out must not pass as a result, so the count from the last run
    // of ours decides the exit code.
    if (records != Rows) {
        std::fprintf(stderr, "dump FAILED: %lld rows of %d\n", (long long)records, Rows);
        return 1;
    }
    return 0;
}
