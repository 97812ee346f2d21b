// Copy and paste of a table of a million InnoDB rows in its database: what the paste does (the
// free name beside the table, then the model's clone) against the command-line client fed
// "CREATE TABLE ... LIKE" and "INSERT ... SELECT", where no row crosses the client either.
// Both drop the copy of the round before first. The table is made once (not timed).

#include "access/MySQLLibrary.h"
#include "app/navigator/ObjectClipboard.h"
#include "bench/BenchSettings.h"
#include "bench/BenchSupport.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const DatabaseName = "vx_objcopy_bench";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::TimedSetup("objcopy", std::to_string(Rows) + " rows ready",
                          [&] { vx::bench::MakeMixedTable(mysql, DatabaseName, Rows); });

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    vx::bench::PrivateSessions settings = vx::bench::MakeSessions(dir, server);
    vx::TCConnection connection(settings.Session, [](vx::TSSession &, bool) { return true; });
    bool cancelled = false;
    if (!connection.Connect(QString::fromUtf8(DatabaseName), cancelled))
        throw std::runtime_error("ours: no connection");
    vx::TCDatabase *database = connection.DatabaseByName(QString::fromUtf8(DatabaseName));
    if (!database)
        throw std::runtime_error("ours: no database");

    QString copyName;
    const auto ours = [&] {
        // The copy of the round before goes first, as the peer's does.
        if (vx::TCTable *old = database->TableByName(QStringLiteral("t_copy")); old && !database->DeleteTable(old))
            throw std::runtime_error("ours: the old copy stays");
        vx::TCBaseTable *table = database->BaseTableByName(QStringLiteral("t"));
        if (!table)
            throw std::runtime_error("ours: no table t");
        copyName = vx::objclip::FreeName(
            table->Name, [&](const QString &name) { return database->TableByName(name) != nullptr; },
            QStringLiteral("%1 copy"), QStringLiteral("%1 copy (%2)"), connection.LowerCaseTableNames);
        if (!database->CloneTable(*table, copyName, true))
            throw std::runtime_error("ours: the clone failed");
    };
    const auto peer = [&] {
        vx::bench::RunClient(server, QStringLiteral("mariadb"),
                             {QStringLiteral("--database=") + QString::fromUtf8(DatabaseName), QStringLiteral("-e"),
                              QStringLiteral("DROP TABLE IF EXISTS t2; CREATE TABLE t2 LIKE t; INSERT INTO t2 SELECT * FROM t;")},
                             QString(), QString());
    };
    vx::bench::Compare("objcopy", Rounds, ours, peer, [&] {
        std::printf("copy %s: %lld rows\n", qPrintable(copyName),
                    vx::bench::QueryNumber(mysql, std::string("SELECT COUNT(*) FROM ") + DatabaseName + ".t_copy"));
    });
    mysql_close(mysql);
    return 0;
}
