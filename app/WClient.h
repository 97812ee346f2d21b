#pragma once

// The window of one open session: three views (objects, data, SQL) with their tool bars, a
// side bar with one of four panes, the SQL log, a status bar, an entry in the Window menu and
// a button on the window bar. While it is the active window it serves the main actions; it
// stores its layout in the session and gives the connection back when it closes.

#include "app/ClientLayout.h"
#include "access/MySQLDataSet.h"
#include "app/PendingUpdate.h"
#include "settings/forms/Forms_Ext.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <typeindex>

class QAction;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QStatusBar;
class QStackedWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;
class QListView;

namespace vx {

class TClientStatusBar;
class TClientWindowEntry;
class TCConnection;
class TLogMemo;
class TMainAction;
class TMenuItem;
class TMySQLDataSet;
class TMySQLConnection;
class TPPreferences;
class TSQLMemo;
class TSSession;
class TSWindow;
struct TCClientEvent;

class TWClient : public TMainForm_Ext {
    Q_OBJECT
public:
    // param: an address or SQL file name to open once the window shows.
    TWClient(QWidget *parent, int imageIndex, const QString &param, TCConnection *connection);
    ~TWClient() override;

    TCConnection *Connection() const { return connection_; }
    TSSession *Session() const;
    QString Param() const { return param_; }
    int ImageIndex() const { return imageIndex_; }
    QString SQLFileName;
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
    quint8 CurrentView() const { return currentView_; }
    void ViewChanged(QObject *sender);
    void RefreshContent(QObject *sender);

    // The selected node of the navigator: its kind, database and table or view.
    int SelectedKind() const { return selectedKind_; }
    QString SelectedDatabase() const { return selectedDatabase_; }
    QString SelectedTable() const { return selectedTable_; }
    void SelectNode(int kind, const QString &database = {}, const QString &table = {});
    QString LastDatabase, LastTable;
    int LastKind = -1;

    // Addresses.
    QString GetAddress() const;
    bool SetAddress(const QString &address);
    QString AddressCaption(const QString &address) const;
    const QStringList &AddressHistory() const { return addressHistory_; }
    int AddressHistoryIndex() const { return addressHistoryIndex_; }
    void AddressChanged(QObject *sender);

    // The result data set of the SQL editor, and the data set the grid shows (null: none).
    TMySQLDataSet *ResultDataSet() const;
    void SetResultDataSet(TMySQLDataSet *dataSet);
    TMySQLDataSet *GridDataSet() const { return gridDataSet_; }
    void SetGridDataSet(TMySQLDataSet *dataSet);
    int ResultHeight = 0;

    // Status bar and caption.
    TClientStatusBar *Status() const { return statusBar_; }
    void UpdateStatusBar();
    TClientWindowEntry *WindowEntry() const { return windowEntry_.get(); }
    QString Caption() const { return caption_; }

    // Transactions.
    void UpdateTransactionActions();

    // Log.
    TLogMemo *Log() const { return log_; }
    void LogCopyToFile();

    // Keys of the window, run on the focused control.
    void aEDeleteExecute();
    void aEInsertExecute();
    void aEClearAllExecute();
    // A tree or list starts and ends editing an item's caption: the edit keys go to the editor.
    void BeginLabelEdit();
    void EndLabelEdit();

    // The window's own actions ("aEDelete", "aVList" ...).
    TMainAction *ClientAction(const QString &name) const;
    QMenu *PopupMenu(const QString &name) const;

    // How often the window rebuilt its objects after change events.
    int UpdateObjectsCount() const { return updateObjectsCount_; }
    const TPendingUpdate &PendingUpdate() const { return pending_; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void CMChangePreferences() override;
    void CMSysFontChanged() override;
    QMenu *createPopupMenu() override { return nullptr; }

private:
    // Construction.
    void CreateActions();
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
    void FocusChanged(QWidget *old, QWidget *now);

    // Views and panes.
    void ViewActionExecute(quint8 view);
    bool NavigatorChanging();
    void SidePaneExecute(const QString &actionName);
    void SQLLogExecute();
    void AddressBarExecute();
    void SetListStyle(bool report);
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

    // Transactions.
    void aDAutoCommitExecute();
    void aDCommitExecute();
    void aDRollbackExecute();
    // The action follows the server session, which a reconnect replaces.
    void RefreshAutoCommit();

    // Log.
    void FLogEnter();
    void FLogExit();
    void FLogStatusChange();
    void smEEmptyClick();

    void Release();

    TCConnection *connection_;
    QString param_;
    int imageIndex_;
    bool opening_ = true;
    bool active_ = false;
    bool destroyed_ = false;
    bool postShown_ = false;
    quint8 currentView_ = vwObjectBrowser;
    int selectedKind_ = -1;
    QString selectedDatabase_, selectedTable_;
    QStringList addressHistory_;
    int addressHistoryIndex_ = -1;
    bool movingInHistory_ = false;
    QString caption_;
    TPendingUpdate pending_;
    int updateObjectsCount_ = 0;
    // The model forgot the server variables: the auto-commit action reads them again.
    bool autoCommitStale_ = false;

    std::unique_ptr<TMySQLDataSet> resultDataSet_;
    TMySQLDataSet *externalResult_ = nullptr;
    QPointer<TMySQLDataSet> gridDataSet_;

    QList<TMainAction *> clientActions_;
    QHash<QString, QMenu *> menus_;
    // Shortcuts taken away while a caption is edited.
    QHash<QString, QList<QKeySequence>> savedShortcuts_;

    // Controls.
    QWidget *pAddressBar_ = nullptr;
    QToolBar *tbAddressBar_ = nullptr;
    QComboBox *fAddress_ = nullptr;
    QWidget *pToolBar_ = nullptr;
    QToolBar *tbDefinitions_ = nullptr;
    QToolBar *tbBrowser_ = nullptr;
    QToolBar *tbPlainSQL_ = nullptr;
    QCheckBox *fLimitEnabled_ = nullptr;
    QCheckBox *fFilterEnabled_ = nullptr;
    QComboBox *fFilter_ = nullptr;
    QAction *fLimitApply_ = nullptr;
    QAction *fFilterApply_ = nullptr;
    QWidget *pWindow_ = nullptr;
    QSplitter *sLog_ = nullptr;
    QSplitter *sSideBar_ = nullptr;
    QWidget *pSideBar_ = nullptr;
    QToolButton *bSideBar_ = nullptr;
    QToolButton *fbCloseSelector_ = nullptr;
    QWidget *pNavigator_ = nullptr;
    QTreeView *fNavigator_ = nullptr;
    QWidget *pBookmarks_ = nullptr;
    QListView *fBookmarks_ = nullptr;
    QWidget *pExplorer_ = nullptr;
    QSplitter *sFolders_ = nullptr;
    QTreeView *fFolders_ = nullptr;
    QTreeView *fFiles_ = nullptr;
    QWidget *pSQLHistory_ = nullptr;
    QTreeView *fSQLHistory_ = nullptr;
    QWidget *pLog_ = nullptr;
    TLogMemo *log_ = nullptr;
    QToolButton *fbCloseLog_ = nullptr;
    QWidget *pContent_ = nullptr;
    QToolBar *tbContent_ = nullptr;
    QToolButton *bObjectBrowser_ = nullptr;
    QToolButton *bDataBrowser_ = nullptr;
    QToolButton *bSQLEditor_ = nullptr;
    QSplitter *sResult_ = nullptr;
    QWidget *pList_ = nullptr;
    QTreeView *fList_ = nullptr;
    QWidget *pQuery_ = nullptr;
    TSQLMemo *fQuery_ = nullptr;
    QWidget *pResult_ = nullptr;
    QSplitter *sBlob_ = nullptr;
    QTableView *fGrid_ = nullptr;
    QWidget *pBlob_ = nullptr;
    QStatusBar *sbResult_ = nullptr;
    QToolButton *tbListViewStyle_ = nullptr;
    QList<QToolButton *> refreshButtons_;
    QList<TMenuItem *> definitionButtons_;
    TClientStatusBar *statusBar_ = nullptr;
    std::unique_ptr<TClientWindowEntry> windowEntry_;
    QMetaObject::Connection focusConnection_;
};

} // namespace vx
