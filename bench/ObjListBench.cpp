// The object list of a database of 10,000 InnoDB tables: a client window opened on a fresh
// connection (offscreen) at that database's node, until its report list is painted, against
// the command-line client running SHOW TABLE STATUS on the same server into /dev/null. The
// tables are made once (not timed) in a database of the bench's own.

#include "access/MySQLLibrary.h"
#include "app/client/WClient.h"
#include "app/mainwindow/WMain.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/NavigatorPane.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "model/Connections.h"
#include "settings/Messages.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/URI.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Tables = 10000;
constexpr int Rounds = 5;
const char *const DatabaseName = "vx_objlist_bench";

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);

    // Setup: the tables, in batches of multi-statement scripts; kept when a run left them.
    vx::bench::TimedSetup("objlist", std::to_string(Tables) + " tables ready",
                          [&] { vx::bench::MakeTables(mysql, DatabaseName, Tables); });
    mysql_close(mysql);

    // A main window of its own under temporary folders, and a session on the server.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    auto main = vx::bench::MakeMain(dir);
    vx::TSSession *session = vx::bench::AddSession(*main, server);
    if (!session)
        throw std::runtime_error("no session");
    vx::TUURI address;
    address.Scheme = QStringLiteral("mysql");
    address.Host = server.Host;
    if (server.Port != 3306)
        address.Port = quint16(server.Port);
    address.SetView(QStringLiteral("objects"));
    address.SetDatabase(QString::fromUtf8(DatabaseName));
    const QString param = address.GetAddress();

    int rows = 0;
    // Opening the window, its connection and the painted report: timed. Closing: not.
    const auto ours = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        vx::TWClient *client = vx::bench::OpenClient(*main, session, param, 600000);
        if (client->Navigator()->ListKind() != vx::kind::Database ||
            client->Navigator()->ListModel()->rowCount() < Tables)
            throw std::runtime_error("ours: the list does not show the database");
        client->Navigator()->ListView()->viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        rows = client->Navigator()->ListModel()->rowCount();

        QPointer<vx::TWClient> guard(client);
        client->SubWindow()->close();
        if (!vx::bench::WaitFor(60000, [&guard] { return guard.isNull(); }) || main->Connections().Count() != 0)
            throw std::runtime_error("ours: the window kept its connection");
        return seconds;
    };

    QStringList arguments = vx::bench::PeerOptions(server);
    arguments << QStringLiteral("-e")
              << QStringLiteral("SHOW TABLE STATUS FROM `%1`").arg(QString::fromUtf8(DatabaseName));
    const QProcessEnvironment peerEnvironment = vx::bench::PeerEnvironment(server);
    const auto peer = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setProcessEnvironment(peerEnvironment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("mariadb"), arguments);
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error("peer: " + process.readAllStandardError().toStdString());
        return double(timer.nsecsElapsed()) / 1e9;
    };

    ours(); // warm up both sides once
    peer();
    std::vector<double> oursTimes, peerTimes;
    for (int i = 0; i < Rounds; ++i) {
        oursTimes.push_back(ours());
        peerTimes.push_back(peer());
    }
    const double o = vx::bench::Median(oursTimes), p = vx::bench::Median(peerTimes);
    std::printf("objlist ours %.6f s\nobjlist peer %.6f s\n", o, p);
    std::printf("objlist rows %d\n", rows);
    std::printf("objlist ratio %.3f\n", o / p);
    std::fflush(stdout);
    main.reset();
    return rows == Tables ? 0 : 1;
}
