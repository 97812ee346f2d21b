// Shows the main window under a display of its own (Xvfb) and grabs pictures of it: the
// window, the session chooser, its File and Database menus opened, and the box of an
// invalid settings file.
//   vx_screenshot_driver <output folder> <program file (its folder holds the skins)>

#include "app/Application.h"
#include "app/WMain.h"
#include "app/dialogs/DDBLogin.h"
#include "app/dialogs/DOpenConnection.h"
#include "app/dialogs/DSession.h"
#include "app/dialogs/DSessions.h"
#include "access/Errors.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace vx;

namespace {

void Wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Grab(const QString &file)
{
    Wait(300);
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    if (picture.isNull() || !picture.save(file)) {
        std::fprintf(stderr, "cannot grab %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <program file>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));

    TApplication application(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);

    TPPreferencesSetup setup;
    setup.programFile = QString::fromLocal8Bit(argv[2]);
    TWMain main(setup);
    BroadcastChangePreferences(&main);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(screen);

    // A start without parameters asks for the session: the chooser with a sample session.
    TSSession sample(&main.Sessions(), nullptr, QStringLiteral("Sample"));
    sample.Connection->Host = QStringLiteral("localhost");
    sample.Connection->User = QStringLiteral("root");
    TSSession *stored = main.Sessions().AddSession(sample);
    bool ok = true;
    QTimer chooser;
    chooser.setInterval(50);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<TDSessions *>(QApplication::activeModalWidget())) {
            chooser.stop();
            ok = Grab(output + QStringLiteral("/session-chooser.png")) && ok;
            dialog->reject();
        }
    });
    chooser.start();
    main.show();
    ok = Grab(output + QStringLiteral("/mainwindow.png")) && ok;

    for (const char *name : {"miFile", "miDatabase"}) {
        QMenu *menu = main.Menu(QString::fromLatin1(name));
        main.menuBar()->setActiveAction(menu->menuAction());
        ok = Grab(output + QStringLiteral("/menu-%1.png").arg(QString::fromLatin1(name).mid(2).toLower())) && ok;
        menu->close();
        main.menuBar()->setActiveAction(nullptr);
        Wait(100);
    }

    const QString invalid = home.filePath(QStringLiteral("invalid.ini"));
    QFile file(invalid);
    if (file.open(QIODevice::WriteOnly))
        file.write("[Something]\nElse=1\n");
    file.close();
    QTimer::singleShot(200, [&] {
        ok = Grab(output + QStringLiteral("/invalid-settings-file.png")) && ok;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    main.ImportSettings(invalid);

    // The login dialog of the sample session.
    QTimer::singleShot(200, [&] {
        ok = Grab(output + QStringLiteral("/login.png")) && ok;
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    TDDBLogin *login = DDBLogin();
    login->Session = stored;
    login->Execute();

    // The connect dialog as it waits for a server.
    TDOpenConnection *connecting = DOpenConnection();
    connecting->setWindowTitle(stored ? stored->Name : QString());
    connecting->show();
    ok = Grab(output + QStringLiteral("/connect.png")) && ok;
    connecting->hide();

    // The error box of a refused login.
    QTimer::singleShot(200, [&] {
        ok = Grab(output + QStringLiteral("/error-1045.png")) && ok;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    main.ApplicationException(nullptr, EMySQLError(QStringLiteral("Access denied for user 'root'@'localhost' "
                                                                  "(using password: YES)"),
                                                   1045));

    // The session editor on its Connection page.
    TDSession *editor = DSession();
    editor->IsNew = false;
    if (stored)
        editor->Session()->Assign(*stored);
    editor->show();
    if (auto *pages = editor->findChild<QTabWidget *>())
        pages->setCurrentIndex(1);
    ok = Grab(output + QStringLiteral("/session-editor-connection.png")) && ok;
    editor->hide();

    main.close();
    return ok ? 0 : 1;
}
