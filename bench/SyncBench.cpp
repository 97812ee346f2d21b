// Two copies of a table of 1,000,000 rows in two databases of the test server, 1 % of the rows
// of the second changed: ours synchronises them one way with updates through two connection
// objects, against our own transfer of that table (the default transfer options). Only the
// synchronisation and the transfer are timed: each round changes the copy's rows again before and
// checks the result after, outside the timing.

#include "access/MySQLLibrary.h"
#include "bench/BenchSupport.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "tools/Synchro.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <mysql.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const SourceName = "vx_bench_sync";
const char *const CopyName = "vx_bench_sync_copy";
const char *const PeerName = "vx_bench_sync_peer";

// The source table, and its copy.
void MakeTables(MYSQL *mysql)
{
    vx::bench::MakeMixedTable(mysql, SourceName, Rows);
    vx::bench::RunAll(mysql, std::string("DROP DATABASE IF EXISTS ") + CopyName + "; CREATE DATABASE " + CopyName +
                                 " CHARACTER SET utf8mb4; CREATE TABLE " + CopyName + ".t LIKE " + SourceName +
                                 ".t; INSERT INTO " + CopyName + ".t SELECT * FROM " + SourceName + ".t");
}

// 1 % of the copy's rows differ from the source's.
void ChangeCopy(MYSQL *mysql)
{
    vx::bench::RunAll(mysql, std::string("UPDATE ") + CopyName +
                                 ".t SET name = CONCAT(name, ' changed'), n = n + 1 WHERE id % 100 = 0");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::TimedSetup("sync", std::to_string(Rows) + " rows twice", [&] { MakeTables(mysql); });

    vx::TCConnection from, to;
    for (vx::TCConnection *connection : {&from, &to})
        if (!connection->ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                     QString(), quint16(server.Port), 60, false, false))
            throw std::runtime_error("no connection");

    const auto run = [&](bool transfer, const char *target) {
        from.Databases->Clear();
        to.Databases->Clear();
        vx::TTSynchro tool;
        tool.Data = tool.OneWay = true;
        if (transfer)
            tool.Structure = tool.LoadDataFile = tool.Transfer = true;
        else
            tool.UpdateData = true;
        tool.OnError = [](vx::TTools &, const vx::TToolsError &error, const vx::TToolsItem &, vx::TDataAction &) {
            throw std::runtime_error(error.ErrorMessage.toStdString());
        };
        tool.OnDropTable = [](const vx::TToolsItem &) { return vx::TDropAnswer::Yes; };
        tool.Add(from, QString::fromUtf8(SourceName), QStringLiteral("t"), to, QString::fromUtf8(target),
                 QStringLiteral("t"));
        tool.Execute();
    };
    const std::string differing = std::string("SELECT COUNT(*) FROM ") + SourceName + ".t s JOIN " + CopyName +
                                  ".t c USING (id) WHERE NOT (s.name <=> c.name AND s.n <=> c.n)";
    const auto timed = [&](bool transfer, const char *target) {
        QElapsedTimer timer;
        timer.start();
        run(transfer, target);
        return double(timer.nsecsElapsed()) / 1e9;
    };
    const auto ours = [&] {
        ChangeCopy(mysql);
        if (vx::bench::QueryNumber(mysql, differing) != Rows / 100)
            throw std::runtime_error("ours: the copy was not changed");
        const double seconds = timed(false, CopyName);
        if (vx::bench::QueryNumber(mysql, differing) != 0)
            throw std::runtime_error("ours: rows still differ");
        return seconds;
    };
    const auto peer = [&] {
        const double seconds = timed(true, PeerName);
        if (vx::bench::QueryNumber(mysql, std::string("SELECT COUNT(*) FROM ") + PeerName + ".t") != Rows)
            throw std::runtime_error("peer: rows missing");
        return seconds;
    };
    const auto [o, p] = vx::bench::MedianSeconds(Rounds, ours, peer);
    std::printf("sync ours %.6f s\nsync peer %.6f s\n", o, p);
    std::printf("sync with nothing to change %.2f s\n", timed(false, CopyName));
    std::printf("sync ratio %.3f\n", o / p);
    vx::bench::RunAll(mysql,
                      std::string("DROP DATABASE IF EXISTS ") + CopyName + "; DROP DATABASE IF EXISTS " + PeerName);
    mysql_close(mysql);
    return 0;
}
