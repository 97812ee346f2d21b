// 1,000,000 rows of 10 mixed columns exported to a CSV file (the quoting export, UTF-8),
// against the command-line client writing the same SELECT to a file in its batch format.
// The table is made once (not timed) in a database of the bench's own.

#include "access/MySQLLibrary.h"
#include "bench/BenchSettings.h"
#include "bench/BenchSupport.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tools/ExportCSV.h"

#include <QCoreApplication>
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

constexpr int Rounds = 3;
const char *const DatabaseName = "vx_csvexport_bench";

// Keeps the table of an earlier run if it holds all its rows, otherwise makes it anew. The USE is
// needed for the unqualified names and for the sequence table, which needs a current database.
void MakeTable(MYSQL *mysql)
{
    vx::bench::RunAll(mysql, std::string("CREATE DATABASE IF NOT EXISTS ") + DatabaseName);
    vx::bench::RunAll(mysql, std::string("USE ") + DatabaseName);
    // The query fails when there is no table t yet; that is no error here but leads on to the
    // creation below.
    if (mysql_query(mysql, "SELECT COUNT(*) FROM t") == 0) {
        MYSQL_RES *result = mysql_store_result(mysql);
        MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
        // The count arrives as text and is compared as such.
        const bool complete = row && row[0] && std::string(row[0]) == "1000000";
        if (result)
            mysql_free_result(result);
        if (complete)
            return;
    }
    // Row 7 gets triple 21, dec3 1.000, half 10.5 and the note say "7", ok. Its quotes and comma
    // make the exporter quote and escape; every tenth note is NULL.
    vx::bench::RunAll(mysql,
                      "DROP TABLE IF EXISTS t;"
                      "CREATE TABLE t (id INT PRIMARY KEY, triple BIGINT, small SMALLINT, dec3 DECIMAL(12,3), "
                      "  day DATE, moment DATETIME, name VARCHAR(40), hash CHAR(12), half DOUBLE, note VARCHAR(40)) "
                      "  CHARACTER SET utf8mb4;"
                      "INSERT INTO t SELECT seq, seq * 3, seq % 1000, seq / 7, "
                      "  DATE('2020-01-01') + INTERVAL (seq % 3000) DAY, "
                      "  TIMESTAMP('2020-01-01 00:00:00') + INTERVAL seq SECOND, "
                      "  CONCAT('name \xC3\xA9 ', seq), LEFT(MD5(seq), 12), seq * 1.5, "
                      "  IF(seq % 10 = 0, NULL, CONCAT('say \"', seq, '\", ok')) FROM seq_1_to_1000000");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    MakeTable(mysql);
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
    // Looked up before the rounds, so a missing table ends the run before anything is timed.
    vx::TCDatabase *database = connection.DatabaseByName(QString::fromUtf8(DatabaseName));
    if (!database || !database->TableByName(QStringLiteral("t")))
        throw std::runtime_error("ours: no table");

    const QString ourFile = dir.filePath(QStringLiteral("ours.csv"));
    const QString peerFile = dir.filePath(QStringLiteral("peer.tsv"));
    // Each round builds a new tool on the same path and on the connection already open, so
    // connecting is not part of our time.
    const auto ours = [&] {
        vx::TTExportCSV tool(connection, 65001, ourFile);
        tool.Structure = true;
        tool.Data = true;
        tool.Delimiter = QStringLiteral(",");
        tool.AddDBObject(*database->TableByName(QStringLiteral("t")));
        tool.Execute();
        // Both are tested, so that neither an export with errors nor an aborted one is timed as a
        // success.
        if (tool.ErrorCount != 0 || tool.Success == vx::daAbort)
            throw std::runtime_error("ours: the export failed");
    };

    QStringList arguments = vx::bench::PeerOptions(server);
    // With --quick the client writes rows as they arrive and does not hold the whole result in
    // memory first. The database name comes last, as the positional argument.
    arguments << QStringLiteral("--batch") << QStringLiteral("--quick")
              << QStringLiteral("--default-character-set=utf8mb4") << QStringLiteral("-e")
              << QStringLiteral("SELECT * FROM t") << QString::fromUtf8(DatabaseName);
    const QProcessEnvironment peerEnvironment = vx::bench::PeerEnvironment(server);
    // Starting the program and logging in fall within the peer's time, as each round runs a new
    // process.
    const auto peer = [&] {
        QProcess process;
        process.setProcessEnvironment(peerEnvironment);
        // The client writes to the file itself; no data passes through this process.
        process.setStandardOutputFile(peerFile);
        process.start(QStringLiteral("mariadb"), arguments);
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error("peer: " + process.readAllStandardError().toStdString());
    };

    // Runs after the last round, so the sizes are those of the files written last. They differ
    // because the two formats do, and show how much each side wrote.
    vx::bench::Compare("csvexport", Rounds, ours, peer, [&] {
        std::printf("csvexport sizes ours %.1f MB, peer %.1f MB\n", double(QFileInfo(ourFile).size()) / 1e6,
                    double(QFileInfo(peerFile).size()) / 1e6);
    });
    return 0;
}
