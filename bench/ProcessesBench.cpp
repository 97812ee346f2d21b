// The server dialog's Processes page with 1,000 idle sessions on the server: from the click on
// its tab until the list is painted, against the command-line client, started and logged in once
// as our session is, printing SHOW FULL PROCESSLIST. The idle sessions are opened once (not timed).

#include "app/client/WClient.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/WMain.h"
#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "editors/DServer.h"
#include "model/Connection.h"
#include "settings/Messages.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <mysql.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Idle = 1000;
constexpr int Rounds = 21;

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One socket per idle session.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
        files.rlim_cur = std::min<rlim_t>(4096, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const auto server = vx::bench::TestServer();
    MYSQL *admin = vx::bench::PlainConnect(server);
    vx::bench::RunAll(admin, "SET GLOBAL max_connections = 1100;");
    std::vector<MYSQL *> idle;
    for (int i = 0; i < Idle; ++i)
        idle.push_back(vx::bench::PlainConnect(server));

    vx::bench::ExitOnBox("processes");
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    auto main = vx::bench::MakeMain(dir);
    vx::TWClient *client = vx::bench::OpenClient(*main, vx::bench::AddSession(*main, server));
    main->MdiArea()->setActiveSubWindow(client->SubWindow());
    QApplication::setActiveWindow(main.get());
    client->Navigator()->Tree()->setFocus();
    client->Navigator()->Tree()->setCurrentIndex(client->Navigator()->Model()->Root());
    QCoreApplication::processEvents();
    vx::TMainAction *properties = main->Action(QStringLiteral("aDEditServer"));
    if (!vx::bench::WaitFor(5000, [properties] { return properties->isEnabled(); }))
        throw std::runtime_error("ours: Properties is disabled");

    int rows = 0;
    bool ran = false;
    // The rounds run inside the open dialog: each goes back to the first page and lets it be
    // painted (not timed), then clicks the Processes tab, which reads the list anew and paints it.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = dynamic_cast<vx::TDServer *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        vx::bench::ClientSession peer(server);
        vx::bench::Compare(
            "processes", Rounds,
            vx::bench::Side{[&] {
                                dialog->PageControl->setCurrentWidget(dialog->TSBasics);
                                QCoreApplication::processEvents();
                            },
                            [&] {
                                dialog->PageControl->setCurrentWidget(dialog->TSProcesses);
                                dialog->FProcesses->viewport()->repaint();
                                rows = dialog->FProcesses->model()->rowCount();
                            },
                            {}},
            vx::bench::Side{{}, [&] { peer.Run(QStringLiteral("SHOW FULL PROCESSLIST;")); }, {}},
            [&] { std::printf("processes rows %d\n", rows); });
        std::fflush(stdout);
        ran = true;
        dialog->FBCancel->click();
    });
    poll.start();
    properties->trigger();
    main.reset();
    for (MYSQL *mysql : idle)
        mysql_close(mysql);
    mysql_close(admin);
    return ran && rows > Idle ? 0 : 1;
}
