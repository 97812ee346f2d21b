// The script benchmark's 50,000 INSERTs run from a client window's SQL editor (offscreen) with
// the SQL log shown, against the same file fed to the command-line client.

#include "access/MySQLLibrary.h"
#include "app/panes/EditorPane.h"
#include "app/base/MainAction.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/editor/SQLMemo.h"
#include "app/client/WClient.h"
#include "app/mainwindow/WMain.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "model/Connection.h"
#include "settings/Messages.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Writes a script of INSERTs to a file, opens it once in the client window's SQL editor, then
// alternates between executing it there and piping it through the command-line client. A separate
// plain connection recreates the table before every run and counts its rows afterwards, both
// outside the timing. The window has to be set up first: the editor view active, the log visible,
// the database selected and the script loaded. A run that leaves any other number of rows than
// Statements throws instead of giving a time.
constexpr int Statements = 50000;
constexpr int Rounds = 3;
const char *const DatabaseName = "vx_bench_sqlrun";

} // namespace

int main(int argc, char *argv[])
{
    // This must precede the QApplication constructor, which is where Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto server = vx::bench::TestServer();

    QString script;
    // arg() replaces both %1 marks, so number 7 gives the values 7 and 'row 7 with; a \'quoted\'
    // text'. The semicolon inside the string must not end the statement.
    for (int i = 0; i < Statements; ++i)
        script += QStringLiteral("INSERT INTO t VALUES (%1, 'row %1 with; a \\'quoted\\' text', NOW());\n").arg(i);
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
            throw std::runtime_error("cannot write the script");
    }
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::RunAll(mysql, std::string("DROP DATABASE IF EXISTS ") + DatabaseName + "; CREATE DATABASE " + DatabaseName);
    // The table name carries its database because the plain connection never selects one.
    const std::string create = std::string("DROP TABLE IF EXISTS ") + DatabaseName + ".t; CREATE TABLE " + DatabaseName
                               + ".t (id INT, txt VARCHAR(100), at DATETIME) ENGINE=InnoDB";
    // Reads from the plain connection, so only committed rows are counted.
    const auto count = [&]() {
        vx::bench::RunAll(mysql, std::string("SELECT 1"));
        if (mysql_query(mysql, (std::string("SELECT COUNT(*) FROM ") + DatabaseName + ".t").c_str()) != 0)
            throw std::runtime_error(mysql_error(mysql));
        MYSQL_RES *result = mysql_store_result(mysql);
        const int rows = std::atoi(mysql_fetch_row(result)[0]);
        mysql_free_result(result);
        return rows;
    };

    auto main = vx::bench::MakeMain(dir);
    vx::TSSession *session = vx::bench::AddSession(*main, server);
    vx::TWClient *client = vx::bench::OpenClient(*main, session);
    main->MdiArea()->setActiveSubWindow(client->SubWindow());
    client->SetView(vx::vwSQLEditor);
    // Triggering a checkable action toggles it, so doing this while the log is already shown would
    // hide it.
    if (!main->Action(QStringLiteral("aVSQLLog"))->isChecked())
        main->Action(QStringLiteral("aVSQLLog"))->trigger();
    // The script names t without a database, so one must be selected before it runs; the peer gets
    // the same name as an argument.
    client->Navigator()->SelectNode(vx::kind::Database, QString::fromUtf8(DatabaseName));
    if (!client->SQLEditor()->OpenSQLFile(path))
        throw std::runtime_error("ours: the script did not open");
    QCoreApplication::processEvents();

    const auto ours = [&]() -> double {
        // An empty table at each start is what lets the check demand exactly Statements rows, not
        // a multiple of them.
        vx::bench::RunAll(mysql, create);
        QElapsedTimer timer;
        timer.start();
        client->SQLEditor()->aDRunExecute();
        // Events queued by the run, such as pending repaints, are handled before the clock is read
        // and so belong to the measured time.
        QCoreApplication::processEvents();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (count() != Statements)
            throw std::runtime_error("ours: not every statement ran");
        return seconds;
    };

    const QProcessEnvironment environment = vx::bench::PeerEnvironment(server);
    const auto peer = [&]() -> double {
        vx::bench::RunAll(mysql, create);
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setProcessEnvironment(environment);
        // The input file must be set before start(), since the process receives it as it is
        // launched.
        process.setStandardInputFile(path);
        process.start(QStringLiteral("mariadb"),
                      vx::bench::PeerOptions(server) + QStringList{QString::fromUtf8(DatabaseName)});
        // The limit is ten minutes, in milliseconds. waitForFinished also returns false when the
        // program could not be started.
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            throw std::runtime_error("peer: " + process.readAllStandardError().toStdString());
        // The peer's time includes starting its process and connecting, while ours uses a
        // connection that is already open.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (count() != Statements)
            throw std::runtime_error("peer: not every statement ran");
        return seconds;
    };

    std::vector<double> oursTimes, peerTimes;
    // The sides alternate, so a slow drift in the server's speed affects both. With three rounds
    // the median is the middle value.
    for (int i = 0; i < Rounds; ++i) {
        oursTimes.push_back(ours());
        peerTimes.push_back(peer());
    }
    const double o = vx::bench::Median(oursTimes), p = vx::bench::Median(peerTimes);
    std::printf("sqlrun ours %.6f s\nsqlrun peer %.6f s\n", o, p);
    std::printf("sqlrun ratio %.3f\n", o / p);
    std::fflush(stdout);
    vx::bench::RunAll(mysql, std::string("DROP DATABASE ") + DatabaseName);
    mysql_close(mysql);
    // The flag is reset before the main window goes, so the editor does not count as holding
    // unsaved text while closing.
    client->SQLEditor()->Memo()->setModified(false);
    main.reset();
    return 0;
}
