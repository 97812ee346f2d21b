/*
 * Starts the program: first the attempt to hand over to a running instance, then the application
 * object, the dialogs, the main window, the listener for later starts, and last the event loop.
 */
#include "app/mainwindow/Program.h"

#include "app/base/Application.h"
#include "app/client/FirstPaintProbe.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/mainwindow/SingleInstance.h"
#include "app/mainwindow/WMain.h"
#include "settings/Preferences.h"

namespace vx {

int RunProgram(int argc, char **argv)
{
    // A start without parameters only brings the running instance forward.
    if (argc <= 1 && TSingleInstance::HandOver(QString()))
        return 0;

    TApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellomarix"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vellomarix"));

    RegisterMainDialogs();
    TWMain main(TPPreferencesSetup{}, QCoreApplication::arguments().mid(1));
    // Declared after main, so it is destroyed first and its handler cannot meet a dead window.
    TSingleInstance instance;
    // Set before Listen: a text that finds no handler would be answered and lost.
    instance.OnReceived = [&main](const QString &text) { main.WMCopyData(text); };
    instance.Listen();
    BroadcastChangePreferences(&main);
    TFirstPaintProbe::Install(&main);
    main.show();
    QApplication::exec();
    return 0;
}

} // namespace vx
