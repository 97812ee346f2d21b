// The export and import wizards (offscreen, their labels updating) against their tools alone
// without handlers: wizexport writes the mixed table of 1,000,000 rows as SQL, wizimport reads
// that dump into a fresh database. The table is made once (not timed).

#include "access/MySQLLibrary.h"
#include "bench/BenchSettings.h"
#include "bench/BenchSupport.h"
#include "bench/DriveWizard.h"
#include "bench/OwnDump.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Tables.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"
#include "tools/ExportSQL.h"
#include "tools/ImportSQL.h"
#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"
#include "tools/dialogs/WizardNav.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <mysql.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace Qt::StringLiterals;

constexpr int Rows = 1000000;
constexpr int Rounds = 3;
const char *const SourceName = "vx_bench_wizard_src";
const char *const TargetName = "vx_bench_wizard";
#ifdef VX_WIZARD_IMPORT
// The same source builds two programs; this macro chooses the import, its absence the export.
const char *const BenchName = "wizimport";
#else
const char *const BenchName = "wizexport";
#endif

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Offscreen, nobody could answer a box and the run would hang, so the first box prints its
    // text and ends the process with code 2.
    vx::SetMsgBoxHook([](const QString &text, const QString &, int) -> int {
        std::fprintf(stderr, "%s: a box: %s\n", BenchName, qUtf8Printable(text));
        std::exit(2);
    });
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::MakeMixedTable(mysql, SourceName, Rows);

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    // The settings live in the temporary folder, so the user's own are neither read nor changed.
    vx::TPPreferences preferences(vx::bench::PrivateSetup(dir));

    // Both sides work through this one connection, which leaves the wizard around the tool as the
    // difference measured.
    vx::TCConnection connection;
    if (!connection.ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                QString(), quint16(server.Port), 60, false, false))
        throw std::runtime_error("ours: no connection");
#ifndef VX_WIZARD_IMPORT
    // Looks the table up anew for each run. Clearing the list first makes both sides load the
    // table's description again, so neither profits from what the other loaded.
    const auto table = [&](const char *database) {
        connection.Databases->Clear();
        vx::TCDatabase *db = connection.DatabaseByName(QString::fromUtf8(database));
        // A missing database and a missing table both end as null and share the error below.
        vx::TCTable *t = db ? db->TableByName(u"t"_s) : nullptr;
        if (!t)
            throw std::runtime_error("no table t");
        return t;
    };
    const QString oursFile = dir.filePath(u"wizard.sql"_s), peerFile = dir.filePath(u"tool.sql"_s);
    qint64 wizardRecords = 0;
    vx::bench::Compare(
        BenchName, Rounds,
        [&] {
            vx::TDExport dialog(preferences);
            dialog.ExportType = vx::TExportDialog::etSQL;
            dialog.Connection = &connection;
            dialog.DBObjects = {table(SourceName)};
            dialog.CodePage = 65001;
            // Sets on the wizard's tool the same two options the peer sets on its own, so both
            // write structure and data.
            dialog.OnToolCreated = [&](vx::TTExport &tool) {
                tool.Structure = true;
                tool.Data = true;
            };
            // Without last round's file, the size read below can only come from this round.
            QFile::remove(oursFile);
            if (!vx::bench::DriveWizard<vx::TDExport>([&] { return dialog.ExecuteFile(oursFile); }))
                throw std::runtime_error("ours: the wizard failed");
            // Holds bytes, not rows; it is printed beside the size of the tool's file so that the
            // two outputs can be compared.
            wizardRecords = QFileInfo(oursFile).size();
        },
        [&] {
            vx::TTExportSQL tool(connection, 65001, peerFile);
            // The constructor opens the file, so its failure is asked for before any work is given
            // to the tool.
            if (tool.CreateError())
                throw std::runtime_error("peer: no file");
            tool.Structure = true;
            tool.Data = true;
            tool.AddDBObject(*table(SourceName));
            tool.Execute();
            // The tool's own count must reach 1,000,000, or the round throws instead of giving a
            // time.
            if (tool.DBObjects.front().RecordsDone != Rows)
                throw std::runtime_error("peer: rows missing");
        },
        [&] {
            std::printf("%s wizard %lld bytes, tool %lld bytes\n", BenchName, (long long)wizardRecords,
                        (long long)QFileInfo(peerFile).size());
        });
#else
    // Counts over the plain connection, independent of the one being measured.
    const auto count = [&](const char *database) {
        return vx::bench::QueryNumber(mysql, std::string("SELECT COUNT(*) FROM ") + database + ".t");
    };

    const QString dump = dir.filePath(u"dump.sql"_s);
    // Written once, before the rounds: wizard and tool then read the very same file.
    vx::bench::WriteOwnDump(connection, QString::fromUtf8(SourceName), u"t"_s, dump);
    const std::string target = TargetName;
    // Makes the target empty on the server and returns its object in the connection's model.
    const auto fresh = [&] {
        vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target + "; CREATE DATABASE " + target +
                                     " DEFAULT CHARSET utf8mb4");
        // Must follow the recreation, which went over the other connection: the lookup then finds
        // the new database and not what was known of the dropped one.
        connection.Databases->Clear();
        vx::TCDatabase *database = connection.DatabaseByName(QString::fromUtf8(TargetName));
        if (!database)
            throw std::runtime_error("no target database");
        return database;
    };
    // The emptied target before and the rows counted after a round are not timed.
    vx::TCDatabase *database = nullptr;
    // Stores the object in the variable that both sides capture by reference. It has to run before
    // each import, since a pointer from an earlier round belongs to a list cleared since.
    const auto empty = [&] { database = fresh(); };
    // Builds the check for one side. The returned lambda copies who, because this parameter is
    // gone by the time Compare calls it; count lives on in main and is held by reference.
    const auto counted = [&](const char *who) {
        return [&count, who] {
            if (count(TargetName) != Rows)
                throw std::runtime_error(std::string(who) + ": rows missing");
        };
    };
    vx::bench::Compare(
        BenchName, Rounds,
        vx::bench::Side{empty, [&] {
            vx::TDImport dialog(preferences);
            dialog.ImportType = vx::TImportDialog::itSQL;
            dialog.Connection = &connection;
            dialog.Database = database;
            dialog.CodePage = 65001;
            if (!vx::bench::DriveWizard<vx::TDImport>([&] { return dialog.ExecuteFile(dump); }))
                throw std::runtime_error("ours: the wizard failed");
        }, counted("ours")},
        vx::bench::Side{empty, [&] {
            // The bare tool gets the same dump, connection and emptied database as the wizard, but
            // no handlers.
            vx::TTImportSQL tool(dump, connection, database);
            tool.Execute();
        }, counted("peer")});
    // Only this build creates the target, so only this one drops it; the source table stays.
    vx::bench::RunAll(mysql, "DROP DATABASE IF EXISTS " + target);
#endif
    mysql_close(mysql);
    return 0;
}
