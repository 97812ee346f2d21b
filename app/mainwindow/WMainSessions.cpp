// The main window's session windows: the session chosen and its connection opened, then a client
// window for it; the login, the open dialog and the statements' wait the connections call back.

#include "app/mainwindow/WMain.h"

#include "app/client/WClient.h"
#include "app/dialogs/DDBLogin.h"
#include "app/dialogs/DOpenConnection.h"
#include "app/dialogs/DSessions.h"
#include "app/launchers/ExportLauncher.h"
#include "app/launchers/ImportLauncher.h"
#include "app/base/MainAction.h"
#include "model/Connections.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>

namespace vx {

using namespace Qt::StringLiterals;

// With a session given there is one attempt to open it. Without one the user picks from the
// dialog, and an open that failed without being cancelled brings the dialog back for another
// choice. False means that no window was made.
bool TWMain::OpenSessionWindow(TSSession *session, const QString &param)
{
    // Both callbacks hold the bare window pointer, so the connection must not call them once the
    // main window is gone.
    const TSessionLoginEvent login = [this](TSSession &which, bool firstAttempt) { return DBLogin(which, firstAttempt); };
    const TMySQLExecuteThreadEvent execute = [this](TMySQLConnection &connection,
                                                    const std::shared_ptr<TMySQLThread> &thread) {
        return ConnectionExecute(connection, thread);
    };
    TSSession *chosen = session;
    TCConnection *connection = nullptr;
    bool cancelled = false;
    do {
        // Declared inside the loop, so a name from a failed round does not carry over into the
        // next choice.
        QString database;
        if (session)
            database = session->GetDatabase();
        else
            chosen = sessions_->SelectSession(preferences_->LoadStr(1), true, database);
        // The loop comes round just when there is no connection, so leaving here always ends in
        // the false return below.
        if (!chosen)
            break;
        connection = connections_->Open(chosen, database, true, login, execute, cancelled);
    } while (!connection && !cancelled && !session);
    if (!connection)
        return false;

    auto *client =
        new TWClient(nullptr, chosen->ImageIndex, param, connection, TClientTools{LaunchImport, LaunchExport});
    // The flag is raised by CMOpenAddress around its call. It has to reach the client before the
    // window is shown.
    client->SetParamOrigin(windowAddress_ ? TWClient::TAddressOrigin::Window : TWClient::TAddressOrigin::Outside);
    client->setWindowIcon(SmallImages().Icon(chosen->ImageIndex));
    // Taken before the area embeds the client, which may resize it. For a client of 800 by 600 and
    // a frame adding 10 by 30, the window gets at least 810 by 630.
    const QSize size = client->size();
    QMdiSubWindow *window = mdiArea_->addSubWindow(client);
    // Closing deletes the frame and the client it owns, which also takes the window off the list
    // that LoadSettings wants empty.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The frame around the window's own size, not around its (empty) size hint.
    window->resize(window->sizeHint().expandedTo(size + (window->size() - window->contentsRect().size())));
    client->show();
    Action(u"aFCloseAll"_s)->setEnabled(true);
    return true;
}

void TWMain::CMOpenAddress(const QString &address)
{
    TSSession *session = nullptr;
    try {
        session = sessions_->SessionByAddress(address);
    } catch (const EConvertError &) {
        // An address that cannot be parsed ends like one without a session: a beep and no window.
        session = nullptr;
    }
    if (!session) {
        Beep();
        return;
    }
    // A window's own address: the new window takes it as its own, not as one from outside.
    windowAddress_ = true;
    // Lowers the flag on every way out, an exception from the open included. Left raised, it would
    // mark later windows as opened from a window's own address.
    const auto reset = qScopeGuard([this] { windowAddress_ = false; });
    OpenSessionWindow(session, address);
}

bool TWMain::ConnectionExecute(TMySQLConnection &connection, const std::shared_ptr<TMySQLThread> &thread)
{
    return waitLoop_->Execute(connection, thread);
}

// Null when the dialog is dismissed. The last parameter is left untouched, so the caller's
// database name stays as it was.
TSSession *TWMain::SelectSession(const QString &caption, bool openMode, QString &)
{
    TDSessions *dialog = DSessions();
    dialog->setWindowTitle(caption);
    dialog->OpenMode = openMode;
    return dialog->Execute() ? dialog->Session : nullptr;
}

// False with cancelled set means the user gave up, false without it that the connection failed.
bool TWMain::OpenConnection(TCConnection &connection, const QString &databaseName, bool &cancelled)
{
    cancelled = false;
    // Statements wait through the main window's loop unless the opener chose otherwise.
    if (!connection.OnExecute)
        connection.OnExecute = [this](TMySQLConnection &sender, const std::shared_ptr<TMySQLThread> &thread) {
            // This handler stays on the connection after the dialog closes, so later statements
            // come through it too.
            return ConnectionExecute(sender, thread);
        };
    TDOpenConnection *dialog = DOpenConnection();
    dialog->Connection = &connection;
    dialog->DatabaseName = databaseName;
    const bool connected = dialog->Execute();
    cancelled = dialog->Cancelled;
    // The dialog object outlives this call, so it must not keep a pointer to a connection that may
    // be freed.
    dialog->Connection = nullptr;
    return connected;
}

// The first-attempt flag makes no difference here: each attempt shows the same dialog, and its
// result is the answer.
bool TWMain::DBLogin(TSSession &session, bool)
{
    TDDBLogin *dialog = DDBLogin();
    dialog->Session = &session;
    return dialog->Execute();
}

} // namespace vx
