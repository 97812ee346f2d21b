// A table of 1,000,000 rows x 10 columns transferred to another database of the test server
// through two connection objects, with the transfer's default options (structure, data, LOAD
// DATA, one way): ours against mariadb-dump of the table piped into the command-line client.
// The statement path's time is printed beside them. The table is made once (not timed).

#include "access/MySQLLibrary.h"
#include "bench/BenchSupport.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Variables.h"
#include "tools/Synchro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <mysql.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const SourceName = "vx_bench_transfer";
const char *const TargetName = "vx_bench_transfer_to";

// Wraps text in single quotes, inside which sh expands nothing. A quote within the text closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. Empty text becomes
// a pair of quotes and so stays an argument of its own.
QString ShellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::TimedSetup("transfer", std::to_string(Rows) + " rows ready",
                          [&] { vx::bench::MakeMixedTable(mysql, SourceName, Rows); });
    const std::string target = TargetName;
    // Drops the target without making it again: each side starts with no target database.
    const auto fresh = [&] { vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target); };
    // Throws when rows are missing or doubled, so that an incomplete copy does not pass as a fast
    // one.
    const auto check = [&](const char *who) {
        const long long count = vx::bench::QueryNumber(mysql, "SELECT COUNT(*) FROM " + target + ".t");
        if (count != Rows)
            throw std::runtime_error(std::string(who) + ": " + std::to_string(count) + " rows");
    };

    vx::TCConnection from, to;
    for (vx::TCConnection *connection : {&from, &to})
        if (!connection->ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                     QString(), quint16(server.Port), 60, false, false))
            throw std::runtime_error("ours: no connection");

    const auto ours = [&](bool loadDataFile) {
        // The target is dropped over the separate plain connection, so both object lists are
        // cleared to make the tool look at the server again.
        from.Databases->Clear();
        to.Databases->Clear();
        to.VariableByName(QStringLiteral("local_infile")); // loads the variables the check reads
        if (loadDataFile && !to.DataFileAllowed())
            throw std::runtime_error("ours: the server takes no local files");
        vx::TTSynchro tool;
        tool.Structure = tool.Data = tool.LoadDataFile = tool.OneWay = tool.Transfer = true;
        // Replaces the true set in the chain above: ours(false) takes the statement path with the
        // other options unchanged.
        tool.LoadDataFile = loadDataFile;
        // An error leaves Execute as an exception, so a failed transfer ends the round instead of
        // being timed.
        tool.OnError = [](vx::TTools &, const vx::TToolsError &error, const vx::TToolsItem &, vx::TDataAction &) {
            throw std::runtime_error("ours: " + error.ErrorMessage.toStdString());
        };
        tool.Add(from, QString::fromUtf8(SourceName), QStringLiteral("t"), to, QString::fromUtf8(TargetName),
                 QStringLiteral("t"));
        tool.Execute();
    };

    const QProcessEnvironment environment = vx::bench::PeerEnvironment(server);
    QString options;
    // Each option is quoted on its own before joining, because the whole pipeline reaches sh as
    // one string.
    for (const QString &option : vx::bench::PeerOptions(server))
        options += (options.isEmpty() ? QString() : QStringLiteral(" ")) + ShellQuoted(option);
    // Both programs get the same options through %1. The three texts are put in by one arg call,
    // so a percent sign within an option is not taken for a placeholder.
    const QString pipeline = QStringLiteral("mariadb-dump %1 %2 t | mariadb %1 %3")
                                 .arg(options, QString::fromUtf8(SourceName), QString::fromUtf8(TargetName));
    const auto peer = [&] {
        // A dump of a single table holds no CREATE DATABASE, so the target is made here, within
        // the timed part.
        vx::bench::RunAll(mysql, "CREATE DATABASE " + target + " CHARACTER SET utf8mb4");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("set -e; ") + pipeline});
        // Waits up to an hour. The exit code is that of the last command in the pipeline, the
        // client; the row count in check covers what the dump delivered.
        if (!process.waitForFinished(3600000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            throw std::runtime_error("peer: " + process.readAllStandardError().toStdString());
    };

    // The target dropped before and the rows counted after a round are not timed.
    vx::bench::Compare(
        "transfer", Rounds, {fresh, [&] { ours(true); }, [&] { check("ours"); }}, {fresh, peer, [&] { check("peer"); }},
        [&] {
            // The statement path runs outside the rounds, with its own timer, and is likewise
            // emptied before and counted after the clock is read.
            fresh();
            QElapsedTimer timer;
            timer.start();
            ours(false);
            std::printf("transfer statement path %.2f s\n", double(timer.elapsed()) / 1000.0);
            check("ours");
        });
    // Only the target goes; the source table stays on the server.
    fresh();
    mysql_close(mysql);
    return 0;
}
