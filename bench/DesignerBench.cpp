// The table designer on a table of 1,000 columns whose definition the window has not read yet:
// a click on the table (its columns listed), then its Properties action until the Fields page's
// list is painted, a row chosen and OK pressed with nothing changed (so nothing is sent), against the
// command-line client, started and logged in once as our session is, printing SHOW FULL COLUMNS
// of the same table. The table is made once; forgetting its definition and the window's rebuild
// after that, with the database chosen, are not timed.

#include "access/MySQLLibrary.h"
#include "app/client/WClient.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/WMain.h"
#include "app/navigator/NavigatorModel.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/NavigatorPane.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "editors/DTable.h"
#include "editors/ListPage.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "settings/Messages.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/forms/UIFunctions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Columns = 1000;
constexpr int Rounds = 21;
const char *const DatabaseName = "vx_designer_bench";

void MakeTable(MYSQL *mysql)
{
    std::string sql = std::string("CREATE DATABASE IF NOT EXISTS ") + DatabaseName + ";";
    vx::bench::RunAll(mysql, sql);
    const std::string count = std::string("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '")
        + DatabaseName + "' AND TABLE_NAME = 't'";
    if (vx::bench::QueryNumber(mysql, count) == Columns)
        return;
    sql = std::string("DROP TABLE IF EXISTS ") + DatabaseName + ".t; CREATE TABLE " + DatabaseName
        + ".t (id int NOT NULL AUTO_INCREMENT PRIMARY KEY";
    for (int i = 1; i < Columns; ++i) {
        const char *types[] = {"int DEFAULT 0", "varchar(8) DEFAULT 'x'", "decimal(10,2)", "datetime NULL"};
        sql += ", c" + std::to_string(i) + " " + types[i % 4] + " COMMENT 'column " + std::to_string(i) + "'";
    }
    // latin1 keeps the widest row under InnoDB's 8126-byte limit for 1,000 columns.
    sql += ") ENGINE=InnoDB ROW_FORMAT=DYNAMIC DEFAULT CHARSET=latin1;";
    vx::bench::RunAll(mysql, sql);
}

// Tells when a widget has been painted.
class PaintWatch : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    MakeTable(mysql);
    mysql_close(mysql);

    vx::bench::ExitOnBox("designer");
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    auto main = vx::bench::MakeMain(dir);
    vx::TWClient *client = vx::bench::OpenClient(*main, vx::bench::AddSession(*main, server));
    main->MdiArea()->setActiveSubWindow(client->SubWindow());
    QApplication::setActiveWindow(main.get());
    vx::TCDatabase *database = client->Connection()->DatabaseByName(QString::fromUtf8(DatabaseName));
    if (!database)
        throw std::runtime_error("ours: no database");
    vx::TNavigatorModel *model = client->Navigator()->Model();
    // A node as a click on it chooses it; the rebuild after each round makes the nodes anew.
    const auto choose = [&](bool table) {
        QModelIndex node = model->LastChild(model->Root(), database->Name, {vx::kind::Database});
        if (table) {
            model->Expand(node);
            node = model->LastChild(node, QStringLiteral("t"));
        }
        // Back from the dialog, the window is active again and the tree takes the focus anew.
        QApplication::setActiveWindow(main.get());
        client->Navigator()->Tree()->clearFocus();
        client->Navigator()->Tree()->setFocus();
        client->Navigator()->Tree()->setCurrentIndex(node);
        QCoreApplication::processEvents();
    };
    vx::TMainAction *properties = main->Action(QStringLiteral("aDEditTable"));

    int rows = 0;
    bool okOff = false;
    const auto ours = [&] {
        // The definition is read again in every round, as on a first visit: forgotten while the
        // database is chosen, so that the window's list does not read it back at once.
        choose(false);
        vx::TCBaseTable *table = database->BaseTableByName(QStringLiteral("t"));
        if (!table)
            throw std::runtime_error("ours: no table");
        table->Clear(database);
        QCoreApplication::processEvents();
        if (table->Parsed)
            throw std::runtime_error("ours: the definition was read before the table was chosen");

        QElapsedTimer timer;
        timer.start();
        choose(true);
        vx::bench::WaitFor(5000, [properties] { return properties->isEnabled(); });
        if (!properties->isEnabled())
            throw std::runtime_error("ours: Properties is disabled");
        QTimer poll;
        poll.setInterval(0);
        PaintWatch watch;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = dynamic_cast<vx::TDTable *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (dialog->PageControl->currentWidget() != dialog->TSFields) {
                dialog->FFields->viewport()->installEventFilter(&watch);
                dialog->PageControl->setCurrentWidget(dialog->TSFields);
            }
            // The dialog's window is shown and exposed in turns of the event loop: the list is
            // painted in one of them.
            if (!watch.Painted)
                return;
            poll.stop();
            rows = dialog->FFields->model()->rowCount();
            dialog->FFields->setCurrentIndex(dialog->FFields->model()->index(0, 0));
            // An untouched designer may keep OK off; Cancel then closes it the same way, unsent.
            okOff = !dialog->FBOk->isEnabled();
            (okOff ? dialog->FBCancel : dialog->FBOk)->click();
        });
        poll.start();
        properties->trigger();
        return timer.nsecsElapsed() / 1e9;
    };

    vx::bench::ClientSession peer(server);
    const QString statement = QStringLiteral("SHOW FULL COLUMNS FROM `%1`.t;").arg(QString::fromUtf8(DatabaseName));
    const auto [o, p] = vx::bench::MedianSeconds(Rounds, ours, [&] {
        QElapsedTimer timer;
        timer.start();
        peer.Run(statement);
        return timer.nsecsElapsed() / 1e9;
    });
    std::printf("designer ours %.6f s\ndesigner peer %.6f s\n", o, p);
    std::printf("designer rows %d%s\n", rows, okOff ? " (OK was off)" : "");
    std::printf("designer ratio %.3f\n", o / p);
    std::fflush(stdout);
    main.reset();
    return rows == Columns ? 0 : 1;
}
