#pragma once

#include "access/MySQLLibrary.h"
#include "app/client/WClient.h"
#include "app/mainwindow/WMain.h"
#include "bench/BenchSettings.h"
#include "bench/BenchSupport.h"
#include "settings/Messages.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vx::bench {

// Runs the event loop until the condition holds; false after that many milliseconds.
template <class Condition> bool WaitFor(int milliseconds, Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The main window of a bench: the windows are opened by the bench alone, the start opens no
// session.
class BenchMain : public TWMain {
public:
    using TWMain::TWMain;
    bool OpenSessionWindow(TSSession *session, const QString &param) override
    {
        return session ? TWMain::OpenSessionWindow(session, param) : false;
    }
};

// A main window shown under the folders of dir, which must outlive it.
inline std::unique_ptr<BenchMain> MakeMain(const QTemporaryDir &dir)
{
    const TPPreferencesSetup setup = PrivateSetup(dir);
    auto main = std::make_unique<BenchMain>(setup);
    SendMessage(main.get(), CM_CHANGEPREFERENCES);
    main->resize(1000, 700);
    main->show();
    QCoreApplication::processEvents();
    return main;
}

// A stored session on the bench's server through the client library, uncompressed as the
// command-line peers are (a new session is compressed: say so where both sides compress).
inline TSSession *AddSession(TWMain &main, const Server &server, bool compression = false)
{
    TSSession draft(&main.Sessions(), nullptr, QStringLiteral("bench"));
    SetServer(draft, server);
    draft.Connection->Compression = compression;
    return main.Sessions().AddSession(draft);
}

// A box would wait for a click that never comes: it ends the bench, named, instead.
inline void ExitOnBox(const char *bench)
{
    static const char *name = nullptr;
    name = bench;
    SetMsgBoxHook([](const QString &text, const QString &, int) -> int {
        std::fprintf(stderr, "%s: a box: %s\n", name, qUtf8Printable(text));
        std::exit(2);
    });
}

// A new client window of the session at param, once it has opened; raises when it does not.
inline TWClient *OpenClient(TWMain &main, TSSession *session, const QString &param = {}, int milliseconds = 60000)
{
    if (!session || !main.OpenSessionWindow(session, param))
        throw std::runtime_error("ours: no window");
    const QList<QMdiSubWindow *> windows = main.MdiArea()->subWindowList();
    auto *client = windows.isEmpty() ? nullptr : qobject_cast<TWClient *>(windows.last()->widget());
    if (!client || !WaitFor(milliseconds, [client] { return !client->Opening(); }))
        throw std::runtime_error("ours: the window did not open");
    return client;
}

} // namespace vx::bench
