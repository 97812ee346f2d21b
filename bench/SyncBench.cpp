// Two copies of a table of 1,000,000 rows in two databases of the test server, 1 % of the rows
// of the second changed: ours synchronises them one way with updates through two connection
// objects, against our own transfer of that table (the default transfer options). Each round
// changes the rows again first, on both sides of the comparison alike.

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
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const SourceName = "vx_bench_sync";
const char *const CopyName = "vx_bench_sync_copy";
const char *const PeerName = "vx_bench_sync_peer";

long long Number(MYSQL *mysql, const std::string &sql)
{
    if (mysql_query(mysql, sql.c_str()) != 0)
        throw std::runtime_error(sql + ": " + mysql_error(mysql));
    MYSQL_RES *result = mysql_store_result(mysql);
    MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
    const long long value = row && row[0] ? std::atoll(row[0]) : -1;
    mysql_free_result(result);
    return value;
}

const char *const Definition = "(id INT PRIMARY KEY, n BIGINT, price DECIMAL(12,2), ratio DOUBLE, name VARCHAR(64), "
                               "note TEXT, created DATETIME, day DATE, flag TINYINT, data VARBINARY(16)) "
                               "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";

void MakeTables(MYSQL *mysql)
{
    vx::bench::RunAll(mysql, std::string("CREATE DATABASE IF NOT EXISTS ") + SourceName + " CHARACTER SET utf8mb4");
    // The sequence tables need a current database.
    if (mysql_select_db(mysql, SourceName) != 0)
        throw std::runtime_error(mysql_error(mysql));
    vx::bench::RunAll(mysql, std::string("CREATE TABLE IF NOT EXISTS ") + SourceName + ".t " + Definition);
    if (Number(mysql, std::string("SELECT COUNT(*) FROM ") + SourceName + ".t") != Rows) {
        vx::bench::RunAll(mysql, std::string("TRUNCATE ") + SourceName + ".t");
        vx::bench::RunAll(mysql,
                          std::string("INSERT INTO ") + SourceName +
                              ".t SELECT seq, seq * 7919, (seq % 100000) + (seq % 100) / 100, (seq % 1000) * 0.25e-3,"
                              " CONCAT('name ', seq, ' caf\xc3\xa9'), IF(seq % 10 = 0, NULL, 'a note with ''quotes'' "
                              "and a \\\\ backslash'), '2024-01-01' + INTERVAL seq SECOND, '2023-01-01' + INTERVAL "
                              "(seq % 365) DAY, seq % 2, IF(seq % 3 = 0, NULL, 0x00ff10203040) FROM seq_1_to_1000000");
    }
    vx::bench::RunAll(mysql, std::string("DROP DATABASE IF EXISTS ") + CopyName + "; CREATE DATABASE " + CopyName +
                                 " CHARACTER SET utf8mb4; CREATE TABLE " + CopyName + ".t " + Definition +
                                 "; INSERT INTO " + CopyName + ".t SELECT * FROM " + SourceName + ".t");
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
    QElapsedTimer setupTimer;
    setupTimer.start();
    MakeTables(mysql);
    std::printf("sync setup %d rows twice in %.1f s\n", Rows, double(setupTimer.elapsed()) / 1000.0);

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
    const auto ours = [&] {
        ChangeCopy(mysql);
        run(false, CopyName);
        if (Number(mysql, differing) != 0)
            throw std::runtime_error("ours: rows still differ");
    };
    const auto peer = [&] {
        ChangeCopy(mysql);
        run(true, PeerName);
        if (Number(mysql, std::string("SELECT COUNT(*) FROM ") + PeerName + ".t") != Rows)
            throw std::runtime_error("peer: rows missing");
    };
    vx::bench::Compare("sync", Rounds, ours, peer, [&] {
        QElapsedTimer timer;
        timer.start();
        run(false, CopyName);
        std::printf("sync with nothing to change %.2f s\n", double(timer.elapsed()) / 1000.0);
    });
    vx::bench::RunAll(mysql,
                      std::string("DROP DATABASE IF EXISTS ") + CopyName + "; DROP DATABASE IF EXISTS " + PeerName);
    mysql_close(mysql);
    return 0;
}
