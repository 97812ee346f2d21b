#pragma once

// What the rooms below the main window use of the running program: its preferences, sessions
// and connections, its actions and menus, its one place for errors, and its frame. The main
// window provides it while it exists; a room that needs it asks ProgramServices() and copes
// with none (tests build panes and dialogs without a main window).

#include <QString>

#include <exception>
#include <memory>

class QMainWindow;
class QMdiArea;
class QMenu;
class QObject;
class QToolBar;
class QUrl;

namespace vx {

class TCConnections;
class TMainAction;
class TMainHighlighter;
class TMySQLConnection;
class TMySQLThread;
class TPPreferences;
class TSSession;
class TSSessions;

class TProgramServices {
public:
    virtual TPPreferences &Preferences() const = 0;
    virtual TSSessions &Sessions() const = 0;
    virtual TCConnections &Connections() const = 0;
    // The action of that name; EAccessViolation when there is none.
    virtual TMainAction *Action(const QString &name) const = 0;
    virtual QMenu *Menu(const QString &name) const = 0;
    // The program's window: the parent of its dialogs, the holder of the menu bar.
    virtual QMainWindow *Frame() = 0;
    virtual QMdiArea *MdiArea() const = 0;
    virtual QToolBar *WindowBar() const = 0;
    virtual TMainHighlighter *Highlighter() const = 0;

    // The error box: an exception it showed once and EAbort show nothing.
    virtual void ApplicationException(QObject *sender, const std::exception &error) = 0;
    // Set while a box shows, so that no second one stacks on it.
    virtual void SetErrorBoxVisible(bool visible) = 0;
    // The edit and search actions follow the focused control now, not once the program idles.
    virtual void UpdateFocusedActions() = 0;
    // A web page or another URL in the system's program for it.
    virtual void OpenPage(const QUrl &url) = 0;
    virtual bool DBLogin(TSSession &session, bool firstAttempt) = 0;
    virtual bool ConnectionExecute(TMySQLConnection &connection, const std::shared_ptr<TMySQLThread> &thread) = 0;

protected:
    ~TProgramServices() = default;
};

// The running program's services; null without a main window.
TProgramServices *ProgramServices();
// The main window registers itself while it exists (null when it goes).
void SetProgramServices(TProgramServices *services);

} // namespace vx
