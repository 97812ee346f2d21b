// Listing a database of 10,000 InnoDB tables with their figures: the model's table list of a
// fresh database object (loading, then a look-up of every table and of its desktop element)
// against the command-line client running the same information_schema query into /dev/null.
// The tables are made once (not timed) in a database of the bench's own.

#include "access/MySQLLibrary.h"
#include "bench/BenchSettings.h"
#include "bench/BenchSupport.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Tables.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/XMLNodeByPath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Prepares a database with many tables and a settings session with a matching desktop element for
// each, then compares loading and searching the model's table list with a client process running a
// query. Our side builds a new database object on every call and looks up each name twice, once as
// a table and once as a desktop element. The totals of its last call are kept outside the
// callable, printed through Compare and checked at the end, where any shortfall gives exit code 1.
constexpr int Tables = 10000;
constexpr int Rounds = 5;
const char *const DatabaseName = "vx_tables_bench";

// Pads the number with zeros to five digits: 7 gives t00007 and 9999 gives t09999. The names must
// match the tables made in the setup, or the look-ups find nothing.
QString TableName(int i) { return QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')); }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);

    // Setup: the tables, in batches of multi-statement scripts; kept when a run left them.
    vx::bench::TimedSetup("tables", std::to_string(Tables) + " tables ready",
                          [&] { vx::bench::MakeTables(mysql, DatabaseName, Tables); });
    // Only the setup needs this connection; the measured work uses the model's connection and the
    // client process.
    mysql_close(mysql);

    // A session of its own in a temporary folder, whose desktop holds an element per table.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    vx::bench::PrivateSessions settings = vx::bench::MakeSessions(dir, server, true);
    vx::TSSession *session = settings.Session;
    {
        QDomElement databases =
            vx::XMLNodeByPath(session->GetDesktopNode(), QStringLiteral("databrowser\\databases"), true).toElement();
        // A DOM element has to be created by the document it will live in, hence the owner of the
        // existing node rather than a new document.
        QDomDocument document = databases.ownerDocument();
        QDomElement database = document.createElement(QStringLiteral("database"));
        database.setAttribute(QStringLiteral("name"), QString::fromUtf8(DatabaseName));
        databases.appendChild(database);
        QDomElement tables = document.createElement(QStringLiteral("tables"));
        database.appendChild(tables);
        for (int i = 0; i < Tables; ++i) {
            QDomElement table = document.createElement(QStringLiteral("table"));
            // The same helper names the elements and the look-ups, so TableNode can find one
            // element for each table.
            table.setAttribute(QStringLiteral("name"), TableName(i));
            tables.appendChild(table);
        }
    }

    vx::TCConnection connection(session, [](vx::TSSession &, bool) { return true; });
    bool cancelled = false;
    if (!connection.Connect(QString::fromUtf8(DatabaseName), cancelled))
        throw std::runtime_error("ours: no connection");
    // The names are built beforehand so that formatting 10,000 strings is not part of the measured
    // work.
    std::vector<QString> names;
    for (int i = 0; i < Tables; ++i)
        names.push_back(TableName(i));

    int found = 0, nodes = 0, count = 0;
    qint64 kib = 0;
    const auto ours = [&] {
        // A new object per call starts without a table list, so every round pays for loading it;
        // one kept across rounds could answer from memory.
        vx::TCDatabase database(&connection, QString::fromUtf8(DatabaseName));
        count = database.Tables->GetCount();
        // The counters live outside the lambda and it runs repeatedly, so without this reset they
        // would add up over the rounds and fail the final check.
        found = nodes = 0;
        kib = 0;
        for (const QString &name : names) {
            // The cast gives null both for a name that was not found and for an object that is not
            // a base table, so neither is counted.
            if (auto *table = dynamic_cast<vx::TCBaseTable *>(database.Tables->TableByName(name))) {
                ++found;
                kib += table->DataSize + table->IndexSize;
            }
            if (!database.Tables->TableNode(name).isNull())
                ++nodes;
        }
    };

    QStringList arguments = vx::bench::PeerOptions(server);
    // With -e the client runs the given statement and exits instead of reading its input.
    arguments << QStringLiteral("-e")
              << QStringLiteral("SELECT * FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1'")
                     .arg(QString::fromUtf8(DatabaseName));
    const QProcessEnvironment peerEnvironment = vx::bench::PeerEnvironment(server);
    const auto peer = [&] {
        QProcess process;
        process.setProcessEnvironment(peerEnvironment);
        // The client still fetches and formats every row; only the writing goes nowhere, so no
        // pipe has to be drained.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("mariadb"), arguments);
        // The exit status is tested besides the code because a crashed process has no meaningful
        // exit code.
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error("peer: " + process.readAllStandardError().toStdString());
    };

    vx::bench::Compare("tables", Rounds, ours, peer, [&] {
        std::printf("tables listed %d, found %d, desktop elements %d, %lld KiB\n", count, found, nodes, (long long)kib);
    });
    // All three figures must be 10,000: the list's length, the base tables found by name and the
    // desktop elements. A fast run that missed some therefore counts as failed.
    if (count != Tables || found != Tables || nodes != Tables) {
        std::fprintf(stderr, "tables FAILED: %d listed, %d found, %d desktop elements of %d\n", count, found, nodes,
                     Tables);
        return 1;
    }
    return 0;
}
