#pragma once

// The main window: the MDI frame around the client windows, the owner of the preferences,
// the sessions and the connections, of every program action with the menus and bars that
// show them, and of the callbacks the model and the dialogs are given.

#include "access/MySQLWaitLoop.h"
#include "app/base/ProgramServices.h"
#include "model/Connection.h"
#include "settings/forms/Forms_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace vx {

class TCConnections;
class TCheckUpdateThread;
class TMainAction;
class TMainHighlighter;
class TPPreferences;
class TSSession;
class TSSessions;
class TShortcutNames;
struct TPPreferencesSetup;

class TWMain : public TMainForm_Ext, public TProgramServices {
    Q_OBJECT
public:
    // parameters: the program's command line without the program itself.
    explicit TWMain(const TPPreferencesSetup &setup, const QStringList &parameters = {});
    ~TWMain() override;

    TPPreferences &Preferences() const override { return *preferences_; }
    TSSessions &Sessions() const override { return *sessions_; }
    TCConnections &Connections() const override { return *connections_; }
    TActionList &ActionList() const { return *actionList_; }
    QToolBar *ToolBar() const { return toolBar_; }
    QToolBar *WindowBar() const override { return windowBar_; }
    TMainHighlighter *Highlighter() const override { return highlighter_; }
    QMdiArea *MdiArea() const override { return mdiArea_; }
    QMainWindow *Frame() override { return this; }
    // The client windows one above the other (Qt::Horizontal) or side by side (Qt::Vertical).
    void TileSubWindows(Qt::Orientation orientation);
    // The action of that name; EAccessViolation when there is none.
    TMainAction *Action(const QString &name) const override;
    QMenu *Menu(const QString &name) const override;
    // True while the error box is shown.
    bool ErrorBoxVisible = false;
    void SetErrorBoxVisible(bool visible) override { ErrorBoxVisible = visible; }
    bool ExecuteSwitch() const { return executeSwitch_; }

    // The callbacks. The error box: an exception it showed once (the same object, rethrown
    // with "throw;") and EAbort show nothing.
    void ApplicationException(QObject *sender, const std::exception &error) override;
    virtual bool OpenSessionWindow(TSSession *session, const QString &param);
    // A new window of the session an address names (by host and user), on that address.
    void CMOpenAddress(const QString &address);
    bool ConnectionExecute(TMySQLConnection &connection, const std::shared_ptr<TMySQLThread> &thread) override;
    virtual TSSession *SelectSession(const QString &caption, bool openMode, QString &database);
    virtual bool OpenConnection(TCConnection &connection, const QString &databaseName, bool &cancelled);
    bool DBLogin(TSSession &session, bool firstAttempt) override;

    // A web page or another URL in the system's program for it; a box when none takes it.
    void OpenPage(const QUrl &url) override;

    // Opens what one parameter names; true when a client window opened.
    bool HandleParam(const QString &param);
    // A text another start handed over.
    void WMCopyData(const QString &text);

    // A key has one owner at a time: it leaves from before it reaches to.
    static void MoveShortcut(const QKeySequence &key, QAction *from, QAction *to);
    // The grid takes Ctrl+Del from the edit action while it has the focus.
    void SetGridFocused(bool focused);
    // The edit and search actions' enabled states, as the focused control that serves them says.
    void UpdateFocusedActions() override;

    // The settings export and import with a given file (the actions ask for it first).
    void ExportSettings(const QString &fileName);
    void ImportSettings(const QString &fileName);
    // Answers the file the settings go to (forSaving) or come from; empty: cancelled. Unset:
    // the file dialog.
    std::function<QString(bool forSaving)> ChooseSettingsFile;

    void Activate() override { FormActivate(); }
    void Deactivate() override { FormDeactivate(); }
    void FormActivate();
    void FormDeactivate();

    // Whether a stored position is used: only when the window fits into available with it.
    static bool StoredPositionFits(const QRect &stored, const QRect &available);

protected:
    void CMChangePreferences() override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    QMenu *createPopupMenu() override { return nullptr; }

private:
    void CreateActions();
    void CreateMenus();
    void CreateBars();
    void BindOwnHandlers();
    void UpdateDialogActions();
    void FormShow();
    void FormHide();
    void CMPostShow();
    void ApplyBars();
    void ApplicationStateChanged(Qt::ApplicationState state);
    void ModalBegin();
    void ModalEnd();
    // After a dialog or box: the frame active again and the focus where it was.
    void TakeBackActivation();
    void CloseAll();
    void DeleteSubWindow(QMdiSubWindow *window);
    void SaveSettings();
    void LoadSettings();
    void OpenHelp();
    void RunDialog(const QString &name);
    QString SettingsFileName() const;
    QString HelpFile() const;

    std::unique_ptr<TPPreferences> preferences_;
    std::unique_ptr<TSSessions> sessions_;
    std::unique_ptr<TCConnections> connections_;
    TActionList *actionList_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QToolBar *windowBar_ = nullptr;
    QMdiArea *mdiArea_ = nullptr;
    TMainHighlighter *highlighter_ = nullptr;
    TShortcutNames *shortcutNames_ = nullptr;
    TMySQLWaitLoop *waitLoop_ = nullptr;
    QList<TMainAction *> actions_;
    // By name: the client windows look actions up on every change of the chosen object.
    QHash<QString, TMainAction *> actionsByName_;
    QList<QMenu *> menus_;
    QStringList parameters_;
    bool executeSwitch_ = false;
    // True while a client window's own address opens a new window (CM_OPENADDRESS).
    bool windowAddress_ = false;
    bool everShown_ = false;
    bool postShown_ = false;
    bool stateStored_ = false;
    TCConnection::TExceptionHandler previousModelHandler_;
    // The exception the error box showed last, held so a rethrow of it is known.
    std::exception_ptr lastShownError_;
    // The form that gave the actions up when a modal loop began.
    QPointer<QWidget> modalDeactivated_;
    QPointer<QWidget> focusBeforeModal_;
    // The client window that serves the actions now.
    QPointer<QWidget> activeClient_;
    // The start-up update check while it runs.
    std::unique_ptr<TCheckUpdateThread> checkUpdate_;
};

// The globals of the running main window; null without one.
TWMain *MainWindow();
QToolBar *MainWindowBar();
TMainHighlighter *MainHighlighter();

} // namespace vx
