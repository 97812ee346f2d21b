// The transfer wizard (offscreen, its labels updating) moving the mixed table of 1,000,000 rows
// into another database from one session to another (two connections, so the rows cross the
// program), against the synchronisation tool alone without handlers between the same two
// connections, with the options the wizard gave its tool. The table is made once (not timed).

#include "access/MySQLLibrary.h"
#include "bench/BenchSettings.h"
#include "bench/BenchSupport.h"
#include "bench/DriveWizard.h"
#include "model/Connection.h"
#include "model/Connections.h"
#include "model/Databases.h"
#include "settings/Session.h"
#include "settings/Sessions.h"
#include "settings/forms/UIFunctions.h"
#include "tools/Synchro.h"
#include "tools/dialogs/DTransfer.h"
#include "tools/dialogs/WizardNav.h"

#include <QApplication>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const SourceName = "vx_bench_wiztransfer";
const char *const TargetName = "vx_bench_wiztransfer_to";

// The options the wizard gave its tool, for the tool alone.
struct TOptions {
    bool Structure, Data, LoadDataFile, DisableKeys, LockTables, UpdateData, UpdateObjects, OneWay, Backup;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vx::SetMsgBoxHook([](const QString &text, const QString &, int) -> int {
        std::fprintf(stderr, "wiztransfer: a box: %s\n", qUtf8Printable(text));
        std::exit(2);
    });
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::TimedSetup("wiztransfer", std::to_string(Rows) + " rows ready",
                          [&] { vx::bench::MakeMixedTable(mysql, SourceName, Rows); });
    const std::string target = TargetName;
    const auto fresh = [&] {
        vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target + "; CREATE DATABASE " + target +
                                     " DEFAULT CHARSET utf8mb4");
    };
    const auto check = [&](const char *who) {
        const long long count = vx::bench::QueryNumber(mysql, "SELECT COUNT(*) FROM " + target + ".t");
        if (count != Rows)
            throw std::runtime_error(std::string(who) + ": " + std::to_string(count) + " rows");
    };

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    vx::bench::PrivateSessions stored = vx::bench::MakeSessions(dir, server);
    // Connects as the main window's opener does, without its progress box.
    vx::TCConnections connections([](vx::TCConnection &connection, const QString &database, bool &cancelled) {
        return connection.Connect(database, cancelled) && connection.Connected();
    });
    const vx::TSessionLoginEvent login = [](vx::TSSession &, bool) { return true; };
    bool cancelled = false;
    vx::TCConnection *connection = connections.Open(stored.Session, QString(), true, login, {}, cancelled);
    // The target is another stored session on the same server: the wizard's trees give each
    // session's connection, so two connections of one session would be one in the wizard and
    // the rows would never leave the server.
    vx::TSSession targetDraft(stored.Sessions.get(), nullptr, QStringLiteral("bench target"));
    vx::bench::SetServer(targetDraft, server);
    targetDraft.Connection->Charset = QStringLiteral("utf8mb4");
    targetDraft.Connection->Compression = false;
    vx::TSSession *targetSession = stored.Sessions->AddSession(targetDraft);
    if (!targetSession)
        throw std::runtime_error("no target session");
    vx::TCConnection *targetConnection = connections.Open(targetSession, QString(), true, login, {}, cancelled);
    if (!connection || !targetConnection || connection == targetConnection)
        throw std::runtime_error("ours: no two connections");
    // Held as client windows hold them: the wizard's trees give back only their own uses.
    int holder = 0, targetHolder = 0;
    connection->RegisterEventClient(&holder, [](const vx::TCClientEvent &) {}, {});
    targetConnection->RegisterEventClient(&targetHolder, [](const vx::TCClientEvent &) {}, {});

    std::optional<TOptions> given;
    bool crossed = true; // each of the wizard's items goes from the one session to the other
    const auto ours = [&] {
        connection->Databases->Clear();
        targetConnection->Databases->Clear();
        vx::TDTransfer dialog(*stored.Preferences, *stored.Sessions, connections);
        dialog.Transfer = true;
        dialog.MasterConnection = connection;
        dialog.SlaveConnection = targetConnection;
        dialog.MasterDatabaseName = QString::fromUtf8(SourceName);
        dialog.MasterTableName = QStringLiteral("t");
        dialog.SlaveDatabaseName = QString::fromUtf8(TargetName);
        dialog.SlaveTableName.clear();
        dialog.OnDBLogin = login;
        dialog.OnToolCreated = [&](vx::TTSynchro &tool) {
            for (const vx::TTSynchroItem &item : tool.Items)
                crossed = crossed && item.Source.Connection == connection && item.Destination.Connection == targetConnection;
            given = TOptions{tool.Structure,  tool.Data,          tool.LoadDataFile, tool.DisableKeys, tool.LockTables,
                             tool.UpdateData, tool.UpdateObjects, tool.OneWay,       tool.Backup};
        };
        if (!vx::bench::DriveWizard<vx::TDTransfer>([&] { return dialog.Execute(); }))
            throw std::runtime_error("ours: the wizard did not run");
        if (!crossed)
            throw std::runtime_error("ours: the wizard did not move the rows between the two sessions");
    };
    const auto peer = [&] {
        if (!given)
            throw std::runtime_error("peer: the wizard gave no options");
        connection->Databases->Clear();
        targetConnection->Databases->Clear();
        vx::TTSynchro tool;
        tool.Transfer = true;
        tool.Structure = given->Structure;
        tool.Data = given->Data;
        tool.LoadDataFile = given->LoadDataFile;
        tool.DisableKeys = given->DisableKeys;
        tool.LockTables = given->LockTables;
        tool.UpdateData = given->UpdateData;
        tool.UpdateObjects = given->UpdateObjects;
        tool.OneWay = given->OneWay;
        tool.Backup = given->Backup;
        tool.OnError = [](vx::TTools &, const vx::TToolsError &error, const vx::TToolsItem &, vx::TDataAction &) {
            throw std::runtime_error("peer: " + error.ErrorMessage.toStdString());
        };
        tool.Add(*connection, QString::fromUtf8(SourceName), QStringLiteral("t"), *targetConnection,
                 QString::fromUtf8(TargetName), QStringLiteral("t"));
        tool.Execute();
    };
    // The emptied target before and the rows counted after a round are not timed.
    vx::bench::Compare("wiztransfer", Rounds, {fresh, ours, [&] { check("ours"); }}, {fresh, peer, [&] { check("peer"); }}, [&] {
        std::printf("wiztransfer two sessions; options: structure %d, data %d, local file %d\n", int(given->Structure),
                    int(given->Data), int(given->LoadDataFile));
    });
    connection->UnRegisterEventClient(&holder);
    targetConnection->UnRegisterEventClient(&targetHolder);
    connections.Release(connection);
    connections.Release(targetConnection);
    vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target);
    mysql_close(mysql);
    return 0;
}
