// Reloading an SQL dump of the dump benchmark's table (1,000,000 rows x 10 columns of mixed
// types) with the command-line client into an empty database: our export's file against
// mariadb-dump's. Both files are made once (not timed).

#include "access/MySQLLibrary.h"
#include "bench/BenchSupport.h"
#include "bench/OwnDump.h"
#include "model/Connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int Rows = 1000000;
constexpr int Rounds = 3;
// The two names must differ: the target is dropped before every load, and the source has to
// outlive the setup.
const char *const SourceName = "vx_dumpload_src";
const char *const TargetName = "vx_dumpload";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::MakeMixedTable(mysql, SourceName, Rows);

    vx::TCConnection connection;
    if (!connection.ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                QString(), quint16(server.Port), 60, false, false))
        throw std::runtime_error("ours: no connection");
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString ourFile = dir.filePath(QStringLiteral("ours.sql"));
    const QString peerFile = dir.filePath(QStringLiteral("peer.sql"));
    vx::bench::WriteOwnDump(connection, QString::fromUtf8(SourceName), QStringLiteral("t"), ourFile);
    // Naming a database and table without --databases leaves CREATE DATABASE and USE out of the
    // file, so it can be loaded into a database of another name.
    vx::bench::RunClient(server, QStringLiteral("mariadb-dump"), {QString::fromUtf8(SourceName), QStringLiteral("t")},
                         QString(), peerFile);
    // The sizes are printed because the two files hold the same rows in different text, which
    // bears on the load times.
    std::printf("dumpload setup ours %lld bytes, peer %lld bytes\n", (long long)QFileInfo(ourFile).size(),
                (long long)QFileInfo(peerFile).size());

    const std::string target = TargetName;
    // Dropping and creating the target gives each load an empty database, so no round meets a
    // table left by the one before.
    const auto fresh = [&] {
        vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target + "; CREATE DATABASE " + target +
                                     " DEFAULT CHARSET utf8mb4");
    };
    // Both files go through the same client and options, so the file is the only difference
    // between the sides.
    const auto load = [&](const QString &file) {
        vx::bench::RunClient(server, QStringLiteral("mariadb"), {QString::fromUtf8(TargetName)}, file, QString());
    };
    // Run after every load on the bench's own session; a count other than Rows throws and ends the
    // bench, naming the side that fell short.
    const auto check = [&](const char *who) {
        const long long count = vx::bench::QueryNumber(mysql, "SELECT COUNT(*) FROM " + target + ".t");
        if (count != Rows)
            throw std::runtime_error(std::string(who) + ": " + std::to_string(count) + " rows");
    };
    // The empty database before and the count after a load are not timed.
    vx::bench::Compare("dumpload", Rounds, {fresh, [&] { load(ourFile); }, [&] { check("ours"); }},
                       {fresh, [&] { load(peerFile); }, [&] { check("peer"); }});
    // Only the target is removed here; the source database is left on the server.
    vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target);
    mysql_close(mysql);
    return 0;
}
