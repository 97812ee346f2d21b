#pragma once

// The window of one open session: three views (objects, data, SQL) with their tool bars, a
// side bar with one of four panes, the SQL log, a status bar, an entry in the Window menu and
// a button on the window bar. While it is the active window it serves the main actions; it
// stores its layout in the session and gives the connection back when it closes.

#include "app/client/AddressHistory.h"
#include "app/base/ClientLayout.h"
#include "app/client/ClientTools.h"
#include "access/MySQLDataSet.h"
#include "app/client/PendingUpdate.h"
#include "settings/forms/Forms_Ext.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>
#include <typeindex>

class QMdiSubWindow;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QEvent;

namespace vx {

class TActionBinder;
class TBookmarksPane;
class TDataBrowserPane;
class TEditorPane;
class TExplorerPane;
class TClientStatusBar;
class TNavigatorPane;
class TClientActions;
class TClientObjectActions;
class TClientTransactions;
class TClientWindowEntry;
class TCConnection;
class TLogMemo;
class TMenuItem;
class TMySQLDataSet;
class TSSession;
struct TCClientEvent;

class TWClient : public TMainForm_Ext {
    Q_OBJECT
public:
    // param: an address or SQL file name to open once the window shows; tools: the import and
    // export wizards the window's actions open.
    TWClient(QWidget *parent, int imageIndex, const QString &param, TCConnection *connection, TClientTools tools);
    ~TWClient() override;

    TCConnection *Connection() const { return connection_; }
    TSSession *Session() const;
    QString Param() const { return param_; }
    int ImageIndex() const { return imageIndex_; }
    // True from creation until the first content is open.
    bool Opening() const { return opening_; }

    // The frame the main window gave the window; null before.
    QMdiSubWindow *SubWindow() const;
    void Activate() override { FormActivate(); }
    void Deactivate() override { FormDeactivate(true); }
    bool CloseQuery() override;
    bool IsActiveClient() const { return active_; }

    // Views.
    quint8 GetView() const;
    void SetView(quint8 view);
    void ShowViewChecks();
    quint8 CurrentView() const { return currentView_; }
    void ViewChanged(QObject *sender);
    void RefreshContent(QObject *sender);

    // ---- Navigator and object list pane ----
    TNavigatorPane *Navigator() const { return navigator_.get(); }

    // Addresses: the window's place as an address, and the move to the place of one.
    QString GetAddress() const;
    using TAddressOrigin = vx::TAddressOrigin;
    bool SetAddress(const QString &address, TAddressOrigin origin = TAddressOrigin::Window);
    // Whence the window's parameter comes; set before the window shows.
    void SetParamOrigin(TAddressOrigin origin) { paramOrigin_ = origin; }
    // The address box and the history of the places visited.
    TAddressHistory &Addresses() const { return *addresses_; }
    void AddressChanged(QObject *sender);

    // The height of the editor's result under the editor.
    int ResultHeight = 0;

    // Status bar and caption.
    TClientStatusBar *Status() const { return statusBar_; }
    void UpdateStatusBar();
    // A tool's run changed this many rows through the window's session: the status says so
    // rather than the count of the tool's last statement.
    void ShowRowsChanged(qint64 rows);
    TClientWindowEntry *WindowEntry() const { return windowEntry_.get(); }
    QString Caption() const { return caption_; }

    // Log.
    TLogMemo *Log() const { return log_; }
    void LogCopyToFile();

    // The blob pane's text: its selection to a file, a file's text in place of the selection.
    void TextCopyToFile();
    void TextPasteFromFile();

    // Keys of the window, run on the focused control.
    void aEDeleteExecute();
    void aEInsertExecute();
    void aEClearAllExecute();

    // The window's own actions ("aEDelete", "aVList" ...) and pop-up menus.
    TClientActions &Actions() const { return *actions_; }

    // How often the window rebuilt its objects after change events.
    int UpdateObjectsCount() const { return updateObjectsCount_; }
    const TPendingUpdate &PendingUpdate() const { return pending_; }

    // ---- Data browser pane ----
    // Its grid shows the data browser's rows and the editor's result: where exports and prints
    // find the rows shown.
    TDataBrowserPane *DataBrowser() const { return dataBrowser_.get(); }

    // ---- Bookmarks pane ----
    TBookmarksPane *Bookmarks() const { return bookmarks_; }

    // ---- SQL editor pane ----
    // The editor with its result data set, completion and history.
    TEditorPane *SQLEditor() const { return editor_.get(); }

    // ---- Explorer ----
    // The window's file folder: the session's, which the explorer shows and every file dialog
    // of the window starts in; a chosen file's folder becomes it.
    QString ExplorerFolder() const;
    void SetExplorerFolder(const QString &folder);
    TExplorerPane *Explorer() const { return explorer_; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void CMChangePreferences() override;
    void CMSysFontChanged() override;
    QMenu *createPopupMenu() override { return nullptr; }

private:
    // Construction.
    void BindClientActions();
    void CreateMenus();
    void CreateControls();
    void CreateToolBars();
    void FormCreate();
    void CMPostShow();
    void FormDestroy();
    void StoreLayout();
    void StoreBounds();

    // Activation.
    void FormActivate();
    void FormDeactivate(bool withSender);
    void ConnectionActivate();
    void BindMainActions();
    void FocusEnter(QWidget *control);
    void FocusExit(QWidget *control);
    // The blob pane's menu and its text editor's file actions.
    void ConnectBlobPane();
    void FTextEnter();
    void FTextExit();
    void UpdateTextFileActions();
    void FocusChanged(QWidget *old, QWidget *now);

    // Views and panes.
    void ViewActionExecute(quint8 view);
    void SidePaneExecute(const QString &actionName);
    void SQLLogExecute();
    void AddressBarExecute();
    void RefreshDefault(bool all, bool run = false);
    void ApplyPanes(const TClientPanes &panes);
    QWidget *ViewControl(quint8 view) const;
    void UpdateViewActions();
    void UpdateSideBarCaption();

    // Status, caption, window entry.
    void CMUpdateCaption();
    void CMWindowStateChanged();
    void ConnectionBeforeConnect();
    void ConnectionAfterConnect();
    void ConnectionBeforeExecuteSQL();
    void ConnectionAfterExecuteSQL();
    void MonitorExecuteSQL(const QString &text);

    // Change events.
    void ClientEvent(const TCClientEvent &event);
    void SessionEvent(std::type_index changedClass);
    void CMUpdateObjects();

    // Log.
    void FLogEnter();
    void FLogExit();
    void FLogStatusChange();
    void smEEmptyClick();

    void Release();

    TCConnection *connection_;
    QString param_;
    TClientTools tools_;
    TAddressOrigin paramOrigin_ = TAddressOrigin::Outside;
    int imageIndex_;
    bool opening_ = true;
    bool active_ = false;
    bool destroyed_ = false;
    bool postShown_ = false;
    quint8 currentView_ = vwObjectBrowser;
    QString caption_;
    TPendingUpdate pending_;
    int updateObjectsCount_ = 0;

    // The editor's result data set's events go to the data browser's grid.
    void ConnectResultEvents(TMySQLDataSet *dataSet);
    // The explorer's folder moved: the session's folder follows, with its sound.
    void ExplorerFolderChanged();
    void ExplorerOpenSQLFile(const QString &fileName);

    std::unique_ptr<TClientActions> actions_;
    std::unique_ptr<TClientTransactions> transactions_;
    // The focus and the selection, gathered for the object actions, copy and paste.
    std::unique_ptr<TClientObjectActions> objectActions_;

    // Controls.
    QWidget *pAddressBar_ = nullptr;
    QToolBar *tbAddressBar_ = nullptr;
    TAddressHistory *addresses_ = nullptr;
    QWidget *pToolBar_ = nullptr;
    QToolBar *tbDefinitions_ = nullptr;
    QWidget *pWindow_ = nullptr;
    QSplitter *sLog_ = nullptr;
    QSplitter *sSideBar_ = nullptr;
    QWidget *pSideBar_ = nullptr;
    QToolButton *bSideBar_ = nullptr;
    QToolButton *fbCloseSelector_ = nullptr;
    TBookmarksPane *bookmarks_ = nullptr;
    TExplorerPane *explorer_ = nullptr;
    QWidget *pLog_ = nullptr;
    TLogMemo *log_ = nullptr;
    QToolButton *fbCloseLog_ = nullptr;
    QWidget *pContent_ = nullptr;
    QToolBar *tbContent_ = nullptr;
    QToolButton *bObjectBrowser_ = nullptr;
    QToolButton *bDataBrowser_ = nullptr;
    QToolButton *bSQLEditor_ = nullptr;
    QSplitter *sResult_ = nullptr;
    QToolButton *tbListViewStyle_ = nullptr;
    QList<QToolButton *> refreshButtons_;
    QList<TMenuItem *> definitionButtons_;
    // The main menu's entry of one of the View menu's list and refresh actions ("aVList": the
    // entry "miVList"), found once: the menu bar is searched otherwise at every activation.
    TMenuItem *ViewMenuItem(const QString &action);
    QHash<QString, QPointer<QAction>> viewMenuItems_;
    TClientStatusBar *statusBar_ = nullptr;
    std::unique_ptr<TClientWindowEntry> windowEntry_;
    QMetaObject::Connection focusConnection_;
    // The navigator outlives the other panes, whose window asks it for the selection.
    std::unique_ptr<TNavigatorPane> navigator_;
    // The panes' route to the actions; made before them, gone after them.
    std::unique_ptr<TActionBinder> actionBinder_;
    std::unique_ptr<TDataBrowserPane> dataBrowser_;
    std::unique_ptr<TEditorPane> editor_;
};

} // namespace vx
