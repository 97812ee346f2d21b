#pragma once

// The window of one open session: three views (objects, data, SQL) with their tool bars, a
// side bar with one of four panes, the SQL log, a status bar, an entry in the Window menu and
// a button on the window bar. While it is the active window it serves the main actions; it
// stores its layout in the session and gives the connection back when it closes.

#include "app/AddressHistory.h"
#include "app/ClientLayout.h"
#include "access/MySQLDataSet.h"
#include "app/PendingUpdate.h"
#include "settings/forms/Forms_Ext.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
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
class QAbstractItemView;
class QModelIndex;
class QMimeData;
class QEvent;
class QTimer;
class QSpinBox;
class QStandardItemModel;
class QKeyEvent;
class QPoint;

namespace vx {

class TCField;
class TCTable;
class TActionBinder;
class TActionEnabler;
class TBlobPane;
class TBookmarksPane;
class TDataBrowserPane;
class TEditorPane;
class TExplorerPane;
class TClientStatusBar;
class TDBMySQLGrid;
class TNavigatorModel;
struct TDropNode;
struct TObjectDrag;
class TNavigatorSelectionModel;
class TObjectCommands;
class TObjectCopier;
class TObjectListModel;
class TObjectSite;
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

    // ---- Navigator (WClientNavigator.cpp) ----
    // The selected node: its kind, database (for a database, table, view or their parts) and
    // table or view (for it or its parts); -1 and '' without selection.
    int SelectedKind() const { return SelectedImageIndex(); }
    int SelectedImageIndex() const;
    QString SelectedDatabase() const;
    QString SelectedTable() const;
    QString SelectedNodeName() const;
    // Selects the node of that kind: the server, a database, a table or view of a database, or
    // one of the server's list nodes; falls back to the nearest existing ancestor.
    void SelectNode(int kind, const QString &database = {}, const QString &table = {});
    void SelectDatabaseNode(const QString &name);
    void SelectTableNode(const QString &name);
    // Rebuilds the tree from the model keeping the selection.
    void NavigatorRefresh(QObject *sender);
    // The node the navigator's actions act on: the selection, or the node under the mouse when
    // the popup opened. Invalid: none.
    QModelIndex FocusedNode() const;
    int FocusedImageIndex() const;
    QString FocusedDatabase() const;
    QString FocusedTable() const;
    QString FocusedName() const;
    // A mouse button is down on the navigator, which has the focus, and its selection is not
    // the node pressed.
    bool MouseOnOtherNode() const;
    // The selected node; invalid when none is.
    QModelIndex SelectedNode() const;
    TNavigatorModel *NavigatorModel() const { return navigatorModel_; }
    QTreeView *NavigatorView() const { return fNavigator_; }
    QString LastDatabase, LastTable;
    int LastKind = -1;
    quint8 LastTableView = 0;

    // ---- Object list (WClientList.cpp) ----
    TObjectListModel *ListModel() const { return listModel_; }
    // The view of the current style: the report (a tree view) or the list (a list view); both
    // show ListModel() and share one selection model.
    QAbstractItemView *ListView() const;
    // Refills columns and rows for the navigator's selected node.
    void ListViewRefresh(QObject *sender);
    // Model rows of the selected items, in list order.
    QList<int> SelectedListRows() const;
    // The current item's caption when it is also selected, in the object browser; else ''.
    QString SelectedListItemName() const;
    void SelectListItem(const QString &name);
    // The navigator kind whose columns the list has; -1 before the first fill.
    int ListKind() const { return listKind_; }
    // True for the report and the list view of the object list.
    bool IsObjectList(const QWidget *control) const;
    // The list's popup item "Open": the navigator selects the child node of the list's
    // selected item, and the list then shows that node's children.
    void mlOpenClick();

    // ---- Object operations (ObjectCommands.cpp, WClientOperations.cpp) ----
    // The create, edit, delete, empty and rename commands of the navigator and the list.
    TObjectCommands &ObjectCommands() const { return *objectCommands_; }
    // Start in-place editing of the focused node or the list's current item.
    void RenameNode();
    void RenameListItem();

    // Addresses: the window's place as an address, and the move to the place of one.
    QString GetAddress() const;
    using TAddressOrigin = vx::TAddressOrigin;
    bool SetAddress(const QString &address, TAddressOrigin origin = TAddressOrigin::Window);
    // Whence the window's parameter comes; set before the window shows.
    void SetParamOrigin(TAddressOrigin origin) { paramOrigin_ = origin; }
    // The address box and the history of the places visited.
    TAddressHistory &Addresses() const { return *addresses_; }
    const QStringList &AddressHistory() const;
    void AddressChanged(QObject *sender);

    // The height of the editor's result under the editor.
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

    // ---- Data browser pane ----
    TDataBrowserPane *DataBrowser() const { return dataBrowser_.get(); }
    // The grid of the data browser and the editor's result: where exports and prints find the
    // rows shown.
    TDBMySQLGrid *Grid() const;

    // ---- Bookmarks pane ----
    TBookmarksPane *Bookmarks() const { return bookmarks_; }

    // ---- SQL editor pane ----
    // The editor with its result data set, completion and history; its memo.
    TEditorPane *SQLEditor() const { return editor_.get(); }
    TSQLMemo *Editor() const;

    // ---- Explorer ----
    // The window's file folder: the session's, which the explorer shows and every file dialog
    // of the window starts in; a chosen file's folder becomes it.
    QString ExplorerFolder() const;
    void SetExplorerFolder(const QString &folder);
    TExplorerPane *Explorer() const { return explorer_; }

    // ---- Copy, paste and drops of objects (ObjectCopier.cpp, WClientDragDrop.cpp) ----
    // No other window of the program has this number: drags name their source window by it.
    quint64 WindowId() const { return windowId_; }
    // References to the focused or selected objects onto the clipboard, and clones of them.
    TObjectCopier &ObjectCopier() const { return *objectCopier_; }
    // ---- end of copy, paste and drops ----



protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void CMChangePreferences() override;
    void CMSysFontChanged() override;
    QMenu *createPopupMenu() override { return nullptr; }

private:
    // Status panel 1 for the object list: the selected key's or field's place in its table.
    QString ListItemPosition(TPPreferences &prefs) const;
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

    // Navigator (WClientNavigator.cpp).
    void CreateNavigator();
    // Whether the selection may move away (posts the grid's row, stores the list's widths).
    bool NavigatorChanging();
    // Whether the selection may move to that node (invalid: none).
    bool NavigatorChanging(const QModelIndex &newNode);
    // The selection changed to node: effects at once, or 500 ms after the last key.
    void FNavigatorTreeChange(QObject *sender, const QModelIndex &node);
    void TNavigatorTimer(QObject *sender);
    void FNavigatorChange(QObject *sender);
    // The navigator's table or view object; null when none is selected.
    TCTable *SelectedTableObject() const;
    void FNavigatorClick();
    void TreeViewMouseDown(const QPoint &position);
    void TreeViewMouseUp();
    void TreeViewCollapsed(const QModelIndex &node);
    void TreeViewExpanded(const QModelIndex &node);
    void MNavigatorPopup(const QPoint &position);
    void aPExpandExecute();
    void aPCollapseExecute();
    void aVRefreshExecute();
    void aVRefreshAllExecute();
    // The tree with its server node; built when it has none.
    void EnsureNavigatorTree();
    // Drops the tree and makes it again from the model, the root expanded, nothing selected.
    void RebuildNavigator();
    // NavigatorRefresh once the connection runs no request (at once when it runs none).
    void NavigatorRefreshWhenIdle();
    // Selects node (the root when invalid); asks first when ask is set. False when refused.
    bool SetSelectedNode(const QModelIndex &node, bool ask);
    // The root child with exactly that caption (the last one), when it is a database.
    QModelIndex DatabaseNode(const QString &name) const;

    // Object list (WClientList.cpp).
    void CreateList();
    // Widths of the list's first columns into the session's layout, for ListKind().
    void StoreListWidths();
    // Shows the report or the list view (the data browser uses the report without the action).
    void ShowListView(bool report);
    // The stored widths of the kind's row into the report's columns (< 10: fit to content).
    void ApplyListWidths();
    // Selection changes, the popup (also on a double click) and the keys of both views.
    void ListSelectionChanged(const QModelIndex &reported);
    void ListPopup(QAbstractItemView *view, const QPoint &pos);
    void ListDblClick();
    bool ListKeyPress(QKeyEvent *event);
    // Clicks the last default, visible and enabled item of the popup; false: none.
    bool ClickListDefaultItem();
    // The navigator moves to the parent of its selected node (nothing at the root).
    void SelectParentNode();

    // Drags and drops of objects (WClientDragDrop.cpp).
    void CreateObjectDrag();
    TDropNode NodeOf(const QModelIndex &node) const;
    // A drag event over the navigator's or a list view's viewport; false: not an object drag.
    bool ObjectDragEvent(QAbstractItemView *view, QEvent *event);
    void ObjectDrop(quint64 sourceWindow, const TObjectDrag &drag, bool ontoList, const TDropNode &target,
                    const TDropNode &selected);
    // A drag over the editor: nullopt for data that is no object drag.
    std::optional<bool> EditorDataDragOver(const QMimeData &data);
    void EditorDataDrop(const QMimeData &data);
    // A drag of a navigator node over the editor, and its drop.
    bool NavigatorDragOver(QObject *source) const;
    void NavigatorDrop(QObject *source);
    // The quoted name of a navigator node, found by its captions, into the editor.
    void InsertNodeName(int kind, const QString &database, const QString &table, const QString &caption);
    // The same-session copy of a drop under its own name, after asking before it replaces.
    void CopyDroppedObject(int kind, const QString &database, const QString &table, const QString &name,
                           const QString &targetDatabase, const QString &targetTable);
    // The transfer wizard with every preset set; true when it ended after a run.
    bool RunTransferWizard(bool transfer, TCConnection *master, const QString &masterDatabase,
                           const QString &masterTable, const QString &slaveDatabase, const QString &slaveTable);
    const quint64 windowId_ = NextWindowId();
    static quint64 NextWindowId();

    // Object operations (WClientOperations.cpp): the commands and the hooks of the models'
    // caption editing.
    void ConnectOperations();
    std::unique_ptr<TObjectSite> objectSite_;
    std::unique_ptr<TObjectCommands> objectCommands_;
    std::unique_ptr<TObjectCopier> objectCopier_;
    void CreateObjectCopier();

    // Action enabling and binding (WClientEnabling.cpp): the focus and the selection, gathered
    // for the enabler.
    std::unique_ptr<TActionEnabler> enabler_;
    void CreateObjectMenus();
    void FNavigatorEnter();
    void FNavigatorExit();
    void FListEnter();
    void FListExit();
    void FNavigatorSetMenuItems();
    // row: the item the selection event reported (-1: none); selected: whether it is selected.
    void FListSelectItem(int row, bool selected, bool fromPopup = false);
    void CMChangeObjectMenuTexts();
    void FillNameIntoPlainSQL(int kind);
    void InsertMenuCaption(const QString &caption);
    void BindObjectActions();
    void BindFocusedObjectActions(bool list);

    // Views and panes.
    void ViewActionExecute(quint8 view);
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
    TAddressOrigin paramOrigin_ = TAddressOrigin::Outside;
    int imageIndex_;
    bool opening_ = true;
    bool active_ = false;
    bool destroyed_ = false;
    bool postShown_ = false;
    quint8 currentView_ = vwObjectBrowser;
    // Navigator state (WClientNavigator.cpp).
    TNavigatorModel *navigatorModel_ = nullptr;
    TNavigatorSelectionModel *navigatorSelection_ = nullptr;
    QTimer *navigatorTimer_ = nullptr;
    QPersistentModelIndex focusedNode_, pressedNode_;
    bool mousePressed_ = false;
    bool treeButtonUsed_ = false;
    bool navigatorKeyPressed_ = false;
    // Above 0 while the selection changes without its effects (rebuilds, programmatic moves).
    int navigatorChangeDetached_ = 0;
    bool navigatorRefreshQueued_ = false;
    // Enabling state (WClientEnabling.cpp).
    QMenu *miNNameIntoPlainSQL_ = nullptr;
    // The navigator's popup is open: its actions follow the navigator.
    bool navigatorPopup_ = false;
    // Object list state (WClientList.cpp).
    TObjectListModel *listModel_ = nullptr;
    int listKind_ = -1;
    // The list style's view; fList_ is the report's.
    QListView *fListIcons_ = nullptr;
    bool listReport_ = true;
    // The selection handler is detached while the list is refilled.
    bool listFilling_ = false;
    // Widths of a new kind's columns wait for the report: fitting them reads report cells.
    bool listWidthsPending_ = false;
    // A refill asked while a request ran waits for its end.
    bool listRefreshQueued_ = false;
    QString caption_;
    TPendingUpdate pending_;
    int updateObjectsCount_ = 0;
    // The model forgot the server variables: the auto-commit action reads them again.
    bool autoCommitStale_ = false;

    // The editor's result data set's events go to the data browser's grid.
    void ConnectResultEvents(TMySQLDataSet *dataSet);
    // The explorer's folder moved: the session's folder follows, with its sound.
    void ExplorerFolderChanged();
    void ExplorerOpenSQLFile(const QString &fileName);

    QList<TMainAction *> clientActions_;
    QHash<QString, QMenu *> menus_;
    // Shortcuts taken away while a caption is edited.
    QHash<QString, QList<QKeySequence>> savedShortcuts_;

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
    QWidget *pNavigator_ = nullptr;
    QTreeView *fNavigator_ = nullptr;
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
    QWidget *pList_ = nullptr;
    QTreeView *fList_ = nullptr;
    QToolButton *tbListViewStyle_ = nullptr;
    QList<QToolButton *> refreshButtons_;
    QList<TMenuItem *> definitionButtons_;
    TClientStatusBar *statusBar_ = nullptr;
    std::unique_ptr<TClientWindowEntry> windowEntry_;
    QMetaObject::Connection focusConnection_;
    // The panes' route to the actions; made before them, gone after them.
    std::unique_ptr<TActionBinder> actionBinder_;
    std::unique_ptr<TDataBrowserPane> dataBrowser_;
    std::unique_ptr<TEditorPane> editor_;
};

} // namespace vx
