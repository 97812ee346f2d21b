#pragma once

// The navigator and the object list: the tree of the server's objects with its selection, and
// the children of the selected node in a report or a list, with the object commands, caption
// editing and the drags and drops of objects between windows. It reaches the main actions only
// through its action binder, reads its window through the functions it is given, and tells the
// window what changed by signals.

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;
class QEvent;
class QKeyEvent;
class QListView;
class QMenu;
class QMimeData;
class QPoint;
class QTimer;
class QTreeView;
class QWidget;

namespace vx {

class TActionBinder;
class TCConnection;
class TCTable;
class TMySQLDataSet;
class TNavigatorModel;
class TNavigatorSelectionModel;
class TObjectCommands;
class TObjectListModel;
class TObjectSite;
class TSSession;
class TWClient;
struct TDropNode;
struct TObjectDrag;

// What the pane reads of its window.
struct TNavigatorSight {
    // The view the window shows (vwObjectBrowser ...).
    std::function<quint8()> View;
    // True from creation until the first content is open.
    std::function<bool()> Opening;
    // Posts the grid's row before the content is left; false keeps it.
    std::function<bool(bool)> PostRow;
    // The data set the grid shows (null: none).
    std::function<TMySQLDataSet *()> GridDataSet;
    // The window's own popup menus by name ("MNavigator", "MList").
    std::function<QMenu *(const QString &)> PopupMenu;
    // The window the object commands' server dialog belongs to.
    std::function<TWClient *()> Window;
};

class TNavigatorPane : public QObject {
    Q_OBJECT
public:
    // window: the parent of the pane's widgets. The window then makes the pane's parts where
    // its layout has them: the navigator's panel, the list's panel, the set-up, the commands.
    TNavigatorPane(QWidget *window, TCConnection *connection, TActionBinder &actions, TNavigatorSight sight);
    ~TNavigatorPane() override;
    void CreateNavigatorPanel(QWidget *parent);
    void CreateListPanel(QWidget *parent);
    void Setup();
    void SetupCommands();

    // The window gives the connection back: nothing is asked of it any more.
    void Release();
    // The window goes away: no refill is posted any more.
    void SetClosing() { closing_ = true; }

    TCConnection *Connection() const { return connection_; }
    QWidget *NavigatorPanel() const { return pNavigator_; }
    QTreeView *Tree() const { return fNavigator_; }
    QWidget *ListPanel() const { return pList_; }
    // The report's view: the list view shares its selection model.
    QTreeView *Report() const { return fList_; }

    // ---- Navigator ----
    // The selected node: its kind, database (for a database, table, view or their parts) and
    // table or view (for it or its parts); -1 and '' without selection.
    int SelectedImageIndex() const;
    QString SelectedDatabase() const;
    QString SelectedTable() const;
    QString SelectedNodeName() const;
    // The navigator's table or view object; null when none is selected.
    TCTable *SelectedTableObject() const;
    // Selects the node of that kind: the server, a database, a table or view of a database, or
    // one of the server's list nodes; falls back to the nearest existing ancestor.
    void SelectNode(int kind, const QString &database = {}, const QString &table = {});
    void SelectDatabaseNode(const QString &name);
    void SelectTableNode(const QString &name);
    // Rebuilds the tree from the model keeping the selection.
    void NavigatorRefresh(QObject *sender);
    // NavigatorRefresh once the connection runs no request (at once when it runs none).
    void NavigatorRefreshWhenIdle();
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
    TNavigatorModel *Model() const { return navigatorModel_; }
    // Whether the selection may move away (posts the grid's row, stores the list's widths).
    bool NavigatorChanging();
    // The selection the user chose last: a rebuild keeps it.
    QString LastDatabase, LastTable;
    int LastKind = -1;
    quint8 LastTableView = 0;
    // Expands or folds the focused node when the tree has the focus; false: it has not.
    bool aPExpandExecute();
    bool aPCollapseExecute();
    void aVRefreshExecute();
    void aVRefreshAllExecute();

    // ---- Object list ----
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
    // Shows the report or the list view (the data browser uses the report without the action).
    void ShowListView(bool report);
    void SetListStyle(bool report);
    // Widths of the list's first columns into the session's layout, for ListKind().
    void StoreListWidths();

    // ---- Object operations ----
    // The create, edit, delete, empty and rename commands of the navigator and the list.
    TObjectCommands &ObjectCommands() const { return *objectCommands_; }
    // Start in-place editing of the focused node or the list's current item.
    void RenameNode();
    void RenameListItem();

    // ---- Drags and drops of objects ----
    // No other window of the program has this number: drags name their source window by it.
    quint64 WindowId() const { return windowId_; }
    // Whether widget is this window's navigator or object list: the source of its own drags.
    bool IsObjectView(const QObject *widget) const;
    // A drag over the editor: nullopt for data that is no object drag; source: the drag's.
    std::optional<bool> EditorDataDragOver(const QMimeData &data, const QObject *source);
    void EditorDataDrop(const QMimeData &data, const QObject *source);
    // A drag of a navigator node over the editor, and its drop.
    bool NavigatorDragOver(QObject *source) const;
    void NavigatorDrop(QObject *source);

signals:
    // The status bar's figures changed (the list's items).
    void StatusChanged();
    // The navigator's selection changed: the actions follow it.
    void SelectionChanged();
    // The list's item row (-1: none) changed; selected: whether it is selected.
    void ListItemChanged(int row, bool selected, bool fromPopup);
    // The view is to show the selection again, or another view is to show it.
    void ViewChangeNeeded(QObject *sender);
    void ViewSwitchNeeded(quint8 view);
    // Data was emptied or copied in: what shows it is read again.
    void ContentRefreshNeeded();
    // Another table may be selected: it shows with its own limit and filters.
    void TableSelected();
    // The grid lets its data set go (a refresh reads it again).
    void GridReleaseNeeded();
    // A dropped object's quoted name for the SQL editor.
    void NameDropped(const QString &name);

private:
    QWidget *FocusWidget() const;
    TSSession *Session() const;
    // Navigator.
    void CreateNavigator();
    // Whether the selection may move to that node (invalid: none).
    bool NavigatorChanging(const QModelIndex &newNode);
    // The selection changed to node: effects at once, or 500 ms after the last key.
    void FNavigatorTreeChange(QObject *sender, const QModelIndex &node);
    void TNavigatorTimer(QObject *sender);
    void FNavigatorChange(QObject *sender);
    void FNavigatorClick();
    void TreeViewMouseDown(const QPoint &position);
    void TreeViewMouseUp();
    void TreeViewCollapsed(const QModelIndex &node);
    void TreeViewExpanded(const QModelIndex &node);
    void MNavigatorPopup(const QPoint &position);
    // The tree with its server node; built when it has none.
    void EnsureNavigatorTree();
    // Drops the tree and makes it again from the model, the root expanded, nothing selected.
    void RebuildNavigator();
    // Selects node (the root when invalid); asks first when ask is set. False when refused.
    bool SetSelectedNode(const QModelIndex &node, bool ask);
    // The root child with exactly that caption (the last one), when it is a database.
    QModelIndex DatabaseNode(const QString &name) const;

    // Object list.
    void CreateList();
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

    // Object operations: the commands and the hooks of the models' caption editing.
    void ConnectOperations();

    // Drags and drops.
    void CreateObjectDrag();
    TDropNode NodeOf(const QModelIndex &node) const;
    // A drag event over the navigator's or a list view's viewport; false: not an object drag.
    bool ObjectDragEvent(QAbstractItemView *view, QEvent *event);
    void ObjectDrop(quint64 sourceWindow, const TObjectDrag &drag, bool ontoList, const TDropNode &target,
                    const TDropNode &selected);
    // The quoted name of a navigator node, found by its captions, into the editor.
    void InsertNodeName(int kind, const QString &database, const QString &table, const QString &caption);
    // The same-session copy of a drop under its own name, after asking before it replaces.
    void CopyDroppedObject(int kind, const QString &database, const QString &table, const QString &name,
                           const QString &targetDatabase, const QString &targetTable);
    // The transfer wizard with every preset set; true when it ended after a run.
    bool RunTransferWizard(bool transfer, TCConnection *master, const QString &masterDatabase,
                           const QString &masterTable, const QString &slaveDatabase, const QString &slaveTable);
    static quint64 NextWindowId();

    QWidget *window_;
    TCConnection *connection_;
    TActionBinder &actions_;
    TNavigatorSight sight_;
    bool closing_ = false;
    const quint64 windowId_ = NextWindowId();

    QWidget *pNavigator_ = nullptr;
    QTreeView *fNavigator_ = nullptr;
    QWidget *pList_ = nullptr;
    QTreeView *fList_ = nullptr;

    // Navigator state.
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

    // Object list state.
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

    std::unique_ptr<TObjectSite> objectSite_;
    std::unique_ptr<TObjectCommands> objectCommands_;
};

} // namespace vx
