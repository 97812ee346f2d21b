// The navigator: the tree of the server's objects, its selection and the queries on it; the
// pane's construction and its object commands.

#include "app/panes/NavigatorPane.h"

#include "access/MySQLDataSet.h"
#include "app/base/ActionBinder.h"
#include "app/base/ActionEnabling.h"
#include "app/base/ClientLayout.h"
#include "app/base/MainAction.h"
#include "app/navigator/NavigatorModel.h"
#include "app/navigator/NavigatorSelectionModel.h"
#include "app/navigator/NavigatorTree.h"
#include "app/navigator/ObjectCommands.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/ObjectSite.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Hosts.h"
#include "model/Processes.h"
#include "model/Stati.h"
#include "model/Table.h"
#include "model/TableDesktop.h"
#include "model/Tables.h"
#include "model/Users.h"
#include "model/Variables.h"
#include "model/View.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/ListDelegate.h"
#include "settings/forms/UIFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QModelIndex>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Keyboard moves through the tree take effect after this much rest.
constexpr int NavigatorKeyDelay = 500;

// Kinds the selection never goes to: they are acted on through the popup menu.
bool IsLeafKind(int k)
{
    // NavigatorChanging(newNode) refuses these kinds, so clicking a field or a trigger leaves the
    // selection where it was. Tables, views and system views fall to the default and stay
    // selectable.
    switch (k) {
    case kind::Index:
    case kind::Field:
    case kind::ForeignKey:
    case kind::ViewField:
    case kind::Procedure:
    case kind::Function:
    case kind::Trigger:
    case kind::SystemViewField:
    case kind::Event: return true;
    default: return false;
    }
}

// The edit actions of the selectable kinds: Alt+Enter belongs to one of them at a time.
constexpr const char *EditActions[] = {
    "aDEditServer", "aDEditDatabase", "aDEditTable", "aDEditView",       "aDEditRoutine",
    "aDEditEvent",  "aDEditIndex",    "aDEditField", "aDEditConstraint", "aDEditTrigger",
    "aDEditHost",   "aDEditProcess",  "aDEditUser",  "aDEditVariable",
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TNavigatorPane::TNavigatorPane(QWidget *window, TCConnection *connection, TActionBinder &actions,
                               TNavigatorSight sight)
    : QObject(window), window_(window), connection_(connection), actions_(actions), sight_(std::move(sight))
{
}

TNavigatorPane::~TNavigatorPane() = default;

namespace {

// The layout has no margins or spacing, so the one view a caller adds through layout() fills the
// panel to its edges.
QWidget *Panel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

} // namespace

// Has to run before Setup(): CreateNavigator() works on the tree made here and casts fNavigator_
// back to TNavigatorTree, so no other tree class may be put in its place.
void TNavigatorPane::CreateNavigatorPanel(QWidget *parent)
{
    pNavigator_ = Panel(u"PNavigator"_s, parent);
    fNavigator_ = new TNavigatorTree(pNavigator_);
    fNavigator_->setObjectName(u"FNavigator"_s);
    fNavigator_->setHeaderHidden(true);
    pNavigator_->layout()->addWidget(fNavigator_);
}

void TNavigatorPane::CreateListPanel(QWidget *parent)
{
    pList_ = Panel(u"PList"_s, parent);
    fList_ = new QTreeView(pList_);
    fList_->setObjectName(u"FList"_s);
    fList_->setRootIsDecorated(false);
    fList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pList_->layout()->addWidget(fList_);
}

// Both panels must exist by now, since CreateNavigator() uses the tree without testing for null.
void TNavigatorPane::Setup()
{
    CreateNavigator();
    CreateList();
}

void TNavigatorPane::SetupCommands()
{
    ConnectOperations();
    CreateObjectDrag();
}

// Only the pointer is dropped; the connection itself is not deleted. From here on Session() gives
// null, and refreshes and object lookups return early on their test of connection_.
void TNavigatorPane::Release()
{
    connection_ = nullptr;
}

// Qt keeps a window's focus widget while the window is inactive, so the comparisons with
// fNavigator_ do not depend on the window being the active one.
QWidget *TNavigatorPane::FocusWidget() const
{
    return window_->focusWidget();
}

TSSession *TNavigatorPane::Session() const
{
    return connection_ ? connection_->Session() : nullptr;
}

void TNavigatorPane::CreateNavigator()
{
    // The model and the selection model are children of the window, the timer is a child of this
    // object; Qt's parents delete them all.
    auto *tree = static_cast<TNavigatorTree *>(fNavigator_);
    navigatorModel_ = new TNavigatorModel(connection_, window_);
    // The text is looked up at each call, so the model always gets it from the preferences in
    // force, and an empty text while there are none.
    navigatorModel_->Text = [this](int number) {
        TPPreferences *prefs = actions_.Preferences();
        return prefs ? prefs->LoadStr(number) : QString();
    };
    // Remembered to tell whether setModel() really puts a new selection model into the view.
    QItemSelectionModel *own = tree->selectionModel();
    tree->setModel(navigatorModel_);
    // The view made a selection model of its own for the model; ours asks before each change.
    QItemSelectionModel *made = tree->selectionModel();
    // Ours can go in only after setModel(), which installs a selection model of its own, and it
    // must be built on the same model as the view.
    navigatorSelection_ = new TNavigatorSelectionModel(navigatorModel_, window_);
    tree->setSelectionModel(navigatorSelection_);
    // setSelectionModel() does not delete the one it replaces, so the view's own is deleted here.
    // If setModel() had left the earlier one in place, it is not ours to delete.
    if (made != own)
        delete made;
    navigatorSelection_->Changing = [this](const QModelIndex &node) { return NavigatorChanging(node); };

    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree->setUniformRowHeights(true);
    TListDelegate::Install(tree);

    // Single shot: each start gives one delayed TNavigatorTimer(), and a new start while it runs
    // begins the wait again.
    navigatorTimer_ = new QTimer(this);
    navigatorTimer_->setObjectName(u"TNavigator"_s);
    navigatorTimer_->setSingleShot(true);
    navigatorTimer_->setInterval(NavigatorKeyDelay);
    connect(navigatorTimer_, &QTimer::timeout, this, [this] { TNavigatorTimer(fNavigator_); });

    // While navigatorChangeDetached_ is above zero, code is moving the selection itself and
    // answers for the effects. It is a counter, not a flag, because such moves nest.
    connect(navigatorSelection_, &QItemSelectionModel::selectionChanged, this, [this] {
        if (navigatorChangeDetached_ == 0)
            FNavigatorTreeChange(fNavigator_, SelectedNode());
    });
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { MNavigatorPopup(at); });
    connect(tree, &QTreeView::collapsed, this, [this](const QModelIndex &node) { TreeViewCollapsed(node); });
    connect(tree, &QTreeView::expanded, this, [this](const QModelIndex &node) { TreeViewExpanded(node); });
    // Marks the next selection change as made by the keyboard, which FNavigatorTreeChange() then
    // delays. Shift and Control pressed alone move nothing and do not count.
    tree->KeyDown = [this](QKeyEvent *event) {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            navigatorKeyPressed_ = true;
    };
    tree->MouseDown = [this](QMouseEvent *event) { TreeViewMouseDown(event->position().toPoint()); };
    tree->Click = [this](QMouseEvent *) { FNavigatorClick(); };
    tree->MouseUp = [this](QMouseEvent *) { TreeViewMouseUp(); };
}

// Makes the tree anew under a root named after the host, with the port added unless it is 3306:
// host "db" and port 3307 give "db:3307". Without a session the caption is empty. Selection and
// open branches are the caller's to restore.
void TNavigatorPane::RebuildNavigator()
{
    TSSession *session = Session();
    QString caption;
    if (session && session->Connection) {
        caption = session->Connection->Host;
        if (session->Connection->Port != 3306)
            caption += u':' + QString::number(session->Connection->Port);
    }
    TPPreferences *prefs = actions_.Preferences();
    navigatorModel_->ToolsInNavigator = prefs && prefs->ToolsInNavigator;
    // Both marks point into the tree about to be replaced, so they are dropped first; the callers
    // set focusedNode_ again once a node is selected.
    focusedNode_ = QPersistentModelIndex();
    pressedNode_ = QPersistentModelIndex();
    navigatorModel_->Rebuild(caption);
    fNavigator_->expand(navigatorModel_->Root());
}

// Builds the tree on first need and does nothing once it has a root. The counter keeps the first
// selection of the root from switching views or sending signals.
void TNavigatorPane::EnsureNavigatorTree()
{
    if (!navigatorModel_ || navigatorModel_->Root().isValid())
        return;
    ++navigatorChangeDetached_;
    RebuildNavigator();
    SetSelectedNode(navigatorModel_->Root(), false);
    --navigatorChangeDetached_;
}

// ---------------------------------------------------------------------------------------------
// Queries

QModelIndex TNavigatorPane::SelectedNode() const
{
    return navigatorSelection_ ? navigatorSelection_->SelectedNode() : QModelIndex();
}

int TNavigatorPane::SelectedImageIndex() const
{
    const QModelIndex node = SelectedNode();
    return node.isValid() ? navigatorModel_->Kind(node) : kind::None;
}

// Tables and views sit directly under their database and their parts one level deeper, hence one
// or two steps up. The server and the server's lists give an empty name.
QString TNavigatorPane::SelectedDatabase() const
{
    const QModelIndex node = SelectedNode();
    const int k = navigatorModel_ ? navigatorModel_->Kind(node) : kind::None;
    if (k == kind::Database)
        return navigatorModel_->Caption(node);
    if (kind::IsTableLike(k))
        return navigatorModel_->Caption(node.parent());
    if (kind::IsTablePart(k))
        return navigatorModel_->Caption(node.parent().parent());
    return {};
}

// The same climb as in SelectedDatabase(), one level shorter: a table gives its own name, a part
// of it the parent's, a database an empty name.
QString TNavigatorPane::SelectedTable() const
{
    const QModelIndex node = SelectedNode();
    const int k = navigatorModel_ ? navigatorModel_->Kind(node) : kind::None;
    if (kind::IsTableLike(k))
        return navigatorModel_->Caption(node);
    if (kind::IsTablePart(k))
        return navigatorModel_->Caption(node.parent());
    return {};
}

QString TNavigatorPane::SelectedNodeName() const
{
    const QModelIndex node = SelectedNode();
    return node.isValid() ? navigatorModel_->Caption(node) : QString();
}

QModelIndex TNavigatorPane::FocusedNode() const { return focusedNode_; }

int TNavigatorPane::FocusedImageIndex() const
{
    return focusedNode_.isValid() ? navigatorModel_->Kind(focusedNode_) : kind::None;
}

// The database of the node the user is working on, which after a right click may differ from the
// selected one. With the focus outside the tree the selection counts instead.
QString TNavigatorPane::FocusedDatabase() const
{
    if (FocusWidget() != fNavigator_)
        return SelectedDatabase();
    QModelIndex node = focusedNode_;
    if (!node.isValid() || !node.parent().isValid())
        return {};
    // Climbs until the node is a direct child of the root: a field goes to its table, then to its
    // database, and stops there because the root has no parent. The root itself was turned away
    // above.
    while (node.parent().parent().isValid())
        node = node.parent();
    // Direct children of the root can also be server lists such as the processes; they give no
    // database.
    return navigatorModel_->Kind(node) == kind::Database ? navigatorModel_->Caption(node) : QString();
}

QString TNavigatorPane::FocusedTable() const
{
    if (FocusWidget() != fNavigator_)
        return SelectedTable();
    const QModelIndex node = focusedNode_;
    // Only a table or view, or a part one level below it, gives a name. Routines, events and
    // triggers give an empty one.
    switch (navigatorModel_->Kind(node)) {
    case kind::Table:
    case kind::View:
    case kind::SystemView: return navigatorModel_->Caption(node);
    case kind::Index:
    case kind::Field:
    case kind::ForeignKey:
    case kind::ViewField:
    case kind::SystemViewField: return navigatorModel_->Caption(node.parent());
    default: return {};
    }
}

// Falls back to the selected node's name when no node is focused, for instance after a right click
// on the blank area, or when the focused one has no caption.
QString TNavigatorPane::FocusedName() const
{
    const QString caption = focusedNode_.isValid() ? navigatorModel_->Caption(focusedNode_) : QString();
    return caption.isEmpty() ? SelectedNodeName() : caption;
}

// True while the button is held in the focused tree and the selection is not on the pressed node.
// NavigatorChanging(newNode) refuses any change during that time, and the folding loops of
// FNavigatorClick() stop. A press on the blank area also counts as another node.
bool TNavigatorPane::MouseOnOtherNode() const
{
    return mousePressed_ && FocusWidget() == fNavigator_ && SelectedNode() != QModelIndex(pressedNode_);
}

// ---------------------------------------------------------------------------------------------
// Selecting

QModelIndex TNavigatorPane::DatabaseNode(const QString &name) const
{
    // Invalid when the tree has no such database; callers test for that.
    return navigatorModel_->LastChild(navigatorModel_->Root(), name, {kind::Database});
}

// Selects a node and makes it the focused one. Returns false, with nothing changed, for an invalid
// node or when NavigatorChanging() refuses. Without ask, that question and its posting of the
// grid's row are left out here.
bool TNavigatorPane::SetSelectedNode(const QModelIndex &node, bool ask)
{
    if (!node.isValid())
        return false;
    if (ask && node != SelectedNode() && !NavigatorChanging(node))
        return false;
    // A node under a folded parent has no place in the view, so every ancestor is opened before
    // the scrolling: for a table first its database, then the root.
    for (QModelIndex parent = node.parent(); parent.isValid(); parent = parent.parent())
        if (!fNavigator_->isExpanded(parent))
            fNavigator_->expand(parent);
    navigatorSelection_->SelectNode(node);
    fNavigator_->scrollTo(node);
    focusedNode_ = node;
    return true;
}

// Goes to the deepest node that can be found: the target starts at the root and moves down to the
// list, the database or the table. With database "shop" and an unknown table, "shop" itself is
// selected; with an unknown database, the root.
void TNavigatorPane::SelectNode(int k, const QString &database, const QString &table)
{
    EnsureNavigatorTree();
    if (!navigatorModel_)
        return;
    const QModelIndex root = navigatorModel_->Root();
    QModelIndex target = root;
    if (kind::IsServerList(k)) {
        if (const QModelIndex list = navigatorModel_->ChildOfKind(root, k); list.isValid())
            target = list;
    } else if (k != kind::Server && !database.isEmpty()) {
        QModelIndex databaseNode = DatabaseNode(database);
        // A name as typed: the database as the server spells it.
        if (!databaseNode.isValid() && connection_)
            if (TCDatabase *found = connection_->DatabaseByName(database))
                databaseNode = DatabaseNode(found->Name);
        if (databaseNode.isValid()) {
            target = databaseNode;
            if (k != kind::Database && !table.isEmpty()) {
                // The model is asked for the database's children before they are searched, as the
                // branch may never have been opened.
                navigatorModel_->Expand(databaseNode);
                const auto tableKinds = {kind::Table, kind::View, kind::SystemView};
                QModelIndex tableNode = navigatorModel_->LastChild(databaseNode, table, tableKinds);
                // Second try for a name spelled differently from the server's. It uses only a
                // table list that is already loaded, so choosing a node does not depend on reading
                // one here.
                if (!tableNode.isValid() && connection_)
                    if (TCDatabase *found = connection_->DatabaseByName(navigatorModel_->Caption(databaseNode));
                        found && found->Tables && found->Tables->Loaded())
                        if (TCTable *object = found->Tables->TableByName(table))
                            tableNode = navigatorModel_->LastChild(databaseNode, object->Name, tableKinds);
                if (tableNode.isValid())
                    target = tableNode;
            }
        }
    }
    // With the counter raised, the selection's change runs none of its usual effects, so names are
    // compared before and after, and TableSelected is sent by hand only if the database or the
    // table differs.
    const std::pair<QString, QString> before{SelectedDatabase(), SelectedTable()};
    ++navigatorChangeDetached_;
    SetSelectedNode(target, false);
    --navigatorChangeDetached_;
    // Another table shows with its own limit and filters, as when chosen in the tree.
    if (std::pair{SelectedDatabase(), SelectedTable()} != before)
        emit TableSelected();
    // Chosen as by the user: a rebuild keeps it.
    const int selected = SelectedImageIndex();
    // NavigatorRefresh() reads LastKind to put the selection back. LastDatabase and LastTable keep
    // their older values when the new node has no database or table.
    LastKind = selected;
    if (selected == kind::Database || kind::IsTableLike(selected))
        LastDatabase = SelectedDatabase();
    if (kind::IsTableLike(selected))
        LastTable = SelectedTable();
    // The actions follow the new node even without the change's other effects.
    emit SelectionChanged();
}

// An empty name selects the root; a name the tree does not have leaves the selection as it is.
void TNavigatorPane::SelectDatabaseNode(const QString &name)
{
    EnsureNavigatorTree();
    if (!navigatorModel_)
        return;
    const QModelIndex root = navigatorModel_->Root();
    // A rebuild keeps the content as it is: nothing is asked then.
    const bool ask = navigatorChangeDetached_ == 0;
    if (name.isEmpty()) {
        SetSelectedNode(root, ask);
    } else {
        fNavigator_->expand(root);
        if (const QModelIndex node = DatabaseNode(name); node.isValid())
            SetSelectedNode(node, ask);
    }
    // Set also when the change was refused or the name not found, so the focused node ends up on
    // what is really selected.
    focusedNode_ = SelectedNode();
}

// Looks for the table only in the database selected now, so SelectDatabaseNode() has to come first
// when the database changes too.
void TNavigatorPane::SelectTableNode(const QString &name)
{
    EnsureNavigatorTree();
    if (!navigatorModel_)
        return;
    const bool ask = navigatorChangeDetached_ == 0;
    if (!name.isEmpty()) {
        const QModelIndex selected = SelectedNode();
        const int k = navigatorModel_->Kind(selected);
        if (k == kind::Server || k == kind::Database)
            fNavigator_->expand(selected);
        const QModelIndex databaseNode = DatabaseNode(SelectedDatabase());
        if (databaseNode.isValid()) {
            // Without the children in the model the search below would miss a table of a database
            // not opened before.
            navigatorModel_->Expand(databaseNode);
            const QModelIndex tableNode =
                navigatorModel_->LastChild(databaseNode, name, {kind::Table, kind::View, kind::SystemView});
            // A table that is gone leaves its database selected.
            SetSelectedNode(tableNode.isValid() ? tableNode : databaseNode, ask);
        }
    } else if (const QModelIndex databaseNode = DatabaseNode(SelectedDatabase()); databaseNode.isValid()) {
        // An empty name means no table: the selection goes from a table up to its database, and
        // that branch is opened.
        SetSelectedNode(databaseNode, ask);
        fNavigator_->expand(databaseNode);
    }
    focusedNode_ = SelectedNode();
}

// Rebuilds the tree and puts back open branches and selection. Everything is remembered by kind
// and caption, since the rebuild invalidates the indexes. The effects of a change run once, at the
// end, for the final node.
void TNavigatorPane::NavigatorRefresh(QObject *sender)
{
    if (!navigatorModel_ || !connection_ || closing_)
        return;
    ++navigatorChangeDetached_;
    const QString database = SelectedDatabase();
    const QString table = SelectedTable();
    // Reading a list tells the windows of its objects: the branches open before stay open.
    QList<QList<std::pair<int, QString>>> expanded;
    // Records one path per open node, the parent before its children: an open database "shop" with
    // an open table "orders" gives [shop] and [shop, orders]. Folded nodes are not entered. It is
    // a std::function because a lambda cannot call itself by name.
    const std::function<void(const QModelIndex &, const QList<std::pair<int, QString>> &)> collect =
        [&](const QModelIndex &node, const QList<std::pair<int, QString>> &path) {
            for (int row = 0; row < navigatorModel_->rowCount(node); ++row) {
                const QModelIndex child = navigatorModel_->index(row, 0, node);
                if (!fNavigator_->isExpanded(child))
                    continue;
                QList<std::pair<int, QString>> childPath = path;
                childPath.append({navigatorModel_->Kind(child), navigatorModel_->Caption(child)});
                expanded.append(childPath);
                collect(child, childPath);
            }
        };
    collect(navigatorModel_->Root(), {});
    try {
        RebuildNavigator();
        // Parents come first in the list, so each is open before its children are looked up. If a
        // step is no longer found, node turns invalid and the rest of that path is passed over.
        for (const auto &path : expanded) {
            QModelIndex node = navigatorModel_->Root();
            for (const auto &[k, caption] : path)
                if (node.isValid())
                    node = navigatorModel_->LastChild(node, caption, {k});
            if (node.isValid())
                fNavigator_->expand(node);
        }
        // The database first, because SelectTableNode() searches the selected one.
        SelectDatabaseNode(database);
        SelectTableNode(table);
        const QModelIndex root = navigatorModel_->Root();
        // A server list has neither database nor table name, so the two calls above cannot restore
        // it; LastKind can.
        if (LastKind == kind::Server)
            SetSelectedNode(root, false);
        else if (kind::IsServerList(LastKind))
            SetSelectedNode(navigatorModel_->ChildOfKind(root, LastKind), false);
        // Reached for instance when the selected database no longer exists: nothing was selected
        // above, and the tree must not stay without a selection.
        if (!SelectedNode().isValid())
            SetSelectedNode(root, false);
    } catch (...) {
        // Without this the counter would stay raised after an exception, and every later choice in
        // the tree would be ignored.
        --navigatorChangeDetached_;
        throw;
    }
    focusedNode_ = SelectedNode();
    --navigatorChangeDetached_;
    // Only the outermost caller lets the change take effect; inside another detached step that
    // step answers for it.
    if (navigatorChangeDetached_ == 0)
        FNavigatorTreeChange(sender, SelectedNode());
}

void TNavigatorPane::NavigatorRefreshWhenIdle()
{
    // Inside another request's wait the lists it reads are half made: the tree waits for it.
    if (connection_ && connection_->GetExecuting()) {
        // One timer waits at a time, however many refreshes are asked for meanwhile. After 50 ms
        // the check runs again, and waits again if the connection is still busy.
        if (!navigatorRefreshQueued_) {
            navigatorRefreshQueued_ = true;
            QTimer::singleShot(50, this, [this] {
                navigatorRefreshQueued_ = false;
                NavigatorRefreshWhenIdle();
            });
        }
        return;
    }
    NavigatorRefresh(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Selection changes

bool TNavigatorPane::NavigatorChanging()
{
    // The content may be left once the grid's row is posted; a failing post keeps it.
    if (!sight_.PostRow(true))
        return false;
    // Comes after the post, so a refused change stores no widths. isHidden() asks whether the
    // panel itself was hidden, not whether the window is on the screen.
    if (ListKind() != kind::None && !pList_->isHidden())
        StoreListWidths();
    return true;
}

bool TNavigatorPane::NavigatorChanging(const QModelIndex &newNode)
{
    // Comes before all else, so a refusal here posts no row and marks no view.
    if (MouseOnOtherNode())
        return false;
    if (newNode.isValid()) {
        const int k = navigatorModel_->Kind(newNode);
        if (IsLeafKind(k))
            return false;
        if (k == kind::View && newNode.parent().isValid()) {
            // A view whose tables went has no columns, and nothing to show.
            TCDatabase *database = connection_ ? connection_->DatabaseByName(navigatorModel_->Caption(newNode.parent()))
                                               : nullptr;
            // Any missing link, be it connection, database, view or field list, counts as a view
            // without columns and is refused below.
            TCView *view = database ? database->ViewByName(navigatorModel_->Caption(newNode)) : nullptr;
            TCFields *fields = view ? view->GetFields() : nullptr;
            if (!fields || fields->GetCount() <= 0) {
                navigatorModel_->SetEmptyView(newNode);
                return false;
            }
        }
    }
    // The grid's row is posted last, once the node itself is known to be acceptable.
    return NavigatorChanging();
}

// The focused node follows at once; the content follows at once for the mouse but after a rest for
// the keyboard.
void TNavigatorPane::FNavigatorTreeChange(QObject *sender, const QModelIndex &node)
{
    if (!node.isValid())
        return;
    focusedNode_ = node;
    if (navigatorKeyPressed_) {
        navigatorKeyPressed_ = false;
        // Starting a running timer restarts it: moving through ten nodes with the arrow key loads
        // the content once, 500 ms after the last step, not ten times.
        navigatorTimer_->start();
    } else {
        TNavigatorTimer(sender);
    }
}

// Lets the change take effect, then corrects the selected node's mark for children, which may have
// become known only by that change.
void TNavigatorPane::TNavigatorTimer(QObject *sender)
{
    FNavigatorChange(sender);
    // Read again after FNavigatorChange(), whose signals may have moved the selection or released
    // the connection.
    const QModelIndex selected = SelectedNode();
    if (!selected.isValid() || !connection_)
        return;
    const int k = navigatorModel_->Kind(selected);
    if (k == kind::Server) {
        navigatorModel_->SetChildMarker(selected, connection_->Databases->Count() > 0);
    } else if (k == kind::Database) {
        TCDatabase *database = connection_->DatabaseByName(navigatorModel_->Caption(selected));
        navigatorModel_->SetChildMarker(selected, database && database->Tables && database->Tables->GetCount() > 0);
    } else if (kind::IsTableLike(k)) {
        navigatorModel_->SetChildMarker(selected, true);
    }
}

// Null without a connection, without a selected table, or when the connection does not know the
// database; callers have to test it.
TCTable *TNavigatorPane::SelectedTableObject() const
{
    if (!connection_ || SelectedTable().isEmpty())
        return nullptr;
    TCDatabase *database = connection_->DatabaseByName(SelectedDatabase());
    return database ? database->TableByName(SelectedTable()) : nullptr;
}

// Carries a new selection to the rest of the window: first TableSelected, then the view, then
// SelectionChanged, and the Last values at the end. The sender is passed on only when the view
// stays the same.
void TNavigatorPane::FNavigatorChange(QObject *sender)
{
    // A direct call overtakes a waiting keyboard change, which would otherwise run the same
    // effects a second time.
    navigatorTimer_->stop();
    TPPreferences *prefs = actions_.Preferences();

    if (!sight_.Opening() && prefs && actions_.Main(u"aVNavigator"_s)->isChecked())
        PlaySoundFile(prefs->NavigationSound);

    emit TableSelected();

    const int k = SelectedImageIndex();
    // Receivers of the view signals may move the selection; the raised counter keeps that from
    // leading back into this method.
    ++navigatorChangeDetached_;
    const quint8 view = sight_.View();
    // Each kind of node has views that cannot show it. A server or database leaves the data
    // browser for the object browser, a server list always goes to the object browser, and a table
    // chosen in the SQL editor goes to the view that last showed a table.
    if (k == kind::Server || k == kind::Database) {
        if (view == vwDataBrowser)
            emit ViewSwitchNeeded(vwObjectBrowser);
        else
            emit ViewChangeNeeded(sender);
    } else if (kind::IsTableLike(k)) {
        if (view == vwSQLEditor)
            emit ViewSwitchNeeded(LastTableView);
        else
            emit ViewChangeNeeded(sender);
    } else if (kind::IsServerList(k)) {
        if (view != vwObjectBrowser)
            emit ViewSwitchNeeded(vwObjectBrowser);
        else
            emit ViewChangeNeeded(sender);
    } else {
        emit ViewChangeNeeded(sender);
    }
    --navigatorChangeDetached_;

    emit SelectionChanged();

    if (actions_.HasMain()) {
        // Cleared on all of them before one gets it: Qt triggers neither of two enabled actions
        // that share a shortcut.
        for (const char *name : EditActions)
            actions_.Main(QString::fromLatin1(name))->setShortcuts({});
        // A system view uses the table's edit action. For the server's lists no action gets
        // Alt+Enter.
        const QString edit = EditActionOfKind(k == kind::SystemView ? kind::Table : k);
        if (k == kind::Server || k == kind::Database || kind::IsTableLike(k))
            actions_.Main(edit)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    }

    LastKind = k;
    if (k == kind::Database || kind::IsTableLike(k))
        LastDatabase = SelectedDatabase();
    if (kind::IsTableLike(k)) {
        LastTable = SelectedTable();
        // Asked anew and not taken from the variable above, because ViewSwitchNeeded may have
        // changed the view. If a table was last shown in the data browser, choosing a table from
        // the SQL editor returns there.
        LastTableView = sight_.View();
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse, folding and the popup

void TNavigatorPane::TreeViewMouseDown(const QPoint &position)
{
    mousePressed_ = true;
    // Invalid over the blank area; FNavigatorClick() then folds nothing.
    pressedNode_ = fNavigator_->indexAt(position);
}

void TNavigatorPane::TreeViewMouseUp()
{
    mousePressed_ = false;
}

void TNavigatorPane::FNavigatorClick()
{
    const QModelIndex pressed = pressedNode_;
    // A click that folded a branch by its button is passed over, as it would otherwise open or
    // fold more. The loops ask MouseOnOtherNode() at every turn because collapse() calls
    // TreeViewCollapsed(), which can move the selection.
    if (!treeButtonUsed_ && pressed.isValid()) {
        // A click folds the other branches of its level and its own sub-branches.
        if (fNavigator_->isExpanded(pressed))
            for (int row = 0; row < navigatorModel_->rowCount(pressed) && !MouseOnOtherNode(); ++row)
                if (const QModelIndex child = navigatorModel_->index(row, 0, pressed); fNavigator_->isExpanded(child))
                    fNavigator_->collapse(child);
        if (const QModelIndex parent = pressed.parent(); parent.isValid())
            for (int row = 0; row < navigatorModel_->rowCount(parent) && !MouseOnOtherNode(); ++row)
                if (const QModelIndex sibling = navigatorModel_->index(row, 0, parent);
                    sibling != pressed && fNavigator_->isExpanded(sibling))
                    fNavigator_->collapse(sibling);
        const int k = navigatorModel_->Kind(pressed);
        // Opened only if the selection is on it, compared by caption: a database whose selection
        // was refused normally stays closed.
        if ((k == kind::Server || k == kind::Database) && navigatorModel_->Caption(pressed) == SelectedNodeName())
            fNavigator_->expand(pressed);
    }
    // The mark holds for one click only.
    treeButtonUsed_ = false;
}

void TNavigatorPane::TreeViewCollapsed(const QModelIndex &node)
{
    // Folded by its button: the click that did it is no click on the node.
    if (static_cast<TNavigatorTree *>(fNavigator_)->HandlingMouse())
        treeButtonUsed_ = true;
    // The data browser shows no hidden node's table: the folded parent takes the selection.
    const int k = navigatorModel_->Kind(node);
    // Only a direct child is pulled up, such as a selected table when its database is folded.
    // Folding a table leaves the selection alone.
    if (sight_.View() == vwDataBrowser && !kind::IsTableLike(k) && SelectedNode().parent() == node)
        navigatorSelection_->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    // The node is folded now, so it can only be expanded, and only if it has children. The root
    // takes part in neither command.
    actions_.Client(u"aPExpand"_s)->setEnabled(node != navigatorModel_->Root() && navigatorModel_->hasChildren(node));
    actions_.Client(u"aPCollapse"_s)->setEnabled(false);
    if (QMenu *popup = sight_.PopupMenu(u"MNavigator"_s))
        UpdateMenuItemVisibility(popup);
}

void TNavigatorPane::TreeViewExpanded(const QModelIndex &node)
{
    // A view waiting for its layout expands without asking the model for the children.
    navigatorModel_->Expand(node);
    actions_.Client(u"aPExpand"_s)->setEnabled(false);
    actions_.Client(u"aPCollapse"_s)->setEnabled(node != navigatorModel_->Root());
    if (QMenu *popup = sight_.PopupMenu(u"MNavigator"_s))
        UpdateMenuItemVisibility(popup);
}

void TNavigatorPane::MNavigatorPopup(const QPoint &position)
{
    // Cleared first, or NavigatorChanging() below would refuse when the pressed node is not the
    // selected one.
    mousePressed_ = false;
    // Posts the grid's row and keeps the list's widths; the selection stays either way.
    NavigatorChanging(SelectedNode());
    // A keyboard change still waiting takes effect now, so that the menu does not open over
    // content of the node before.
    if (navigatorTimer_->isActive())
        TNavigatorTimer(fNavigator_);
    // The menu is for the node under the pointer, which need not be selected; this is how kinds
    // that cannot be selected get their commands. SelectionChanged then lets the actions follow
    // before the menu opens.
    focusedNode_ = fNavigator_->indexAt(position);
    emit SelectionChanged();
    if (QMenu *popup = sight_.PopupMenu(u"MNavigator"_s))
        popup->popup(fNavigator_->viewport()->mapToGlobal(position));
}

// False means the focus is elsewhere and the command was not for the tree; true is returned even
// when no node was focused.
bool TNavigatorPane::aPExpandExecute()
{
    if (FocusWidget() != fNavigator_)
        return false;
    if (focusedNode_.isValid())
        fNavigator_->expand(focusedNode_);
    return true;
}

bool TNavigatorPane::aPCollapseExecute()
{
    if (FocusWidget() != fNavigator_)
        return false;
    if (focusedNode_.isValid())
        fNavigator_->collapse(focusedNode_);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Refresh

void TNavigatorPane::aVRefreshExecute()
{
    // Sent before anything is cleared, and also without a connection.
    emit GridReleaseNeeded();
    if (!connection_)
        return;
    // What is cleared is read again on its next use; the change events rebuild tree and list.
    switch (SelectedImageIndex()) {
    case kind::Server: connection_->Databases->Clear(); break;
    case kind::Database:
        // A database or table the connection no longer finds is passed over silently.
        if (TCDatabase *database = connection_->DatabaseByName(SelectedDatabase()))
            database->Clear();
        break;
    case kind::Table:
    case kind::View:
    case kind::SystemView:
        if (TCDatabase *database = connection_->DatabaseByName(SelectedDatabase()))
            if (TCTable *table = database->TableByName(SelectedTable())) {
                // The view is listed (the tree shows it): its clear tells the windows, also
                // after an earlier refresh reset its flag, so its rows and columns come again.
                if (auto *view = dynamic_cast<TCView *>(table))
                    view->Read = true;
                table->Clear(nullptr);
            }
        break;
    case kind::Processes: connection_->Processes->Clear(); break;
    case kind::Stati: connection_->Stati->Clear(); break;
    case kind::Users: connection_->Users->Clear(); break;
    case kind::Variables: connection_->Variables->Clear(); break;
    case kind::Hosts: connection_->Hosts->Clear(); break;
    default: break;
    }
}

// Unlike aVRefreshExecute(), this does not look at the selection: the whole connection is
// invalidated.
void TNavigatorPane::aVRefreshAllExecute()
{
    emit GridReleaseNeeded();
    if (connection_)
        connection_->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Object operations

void TNavigatorPane::RenameNode()
{
    const QModelIndex node = FocusedNode();
    if (fNavigator_ && node.isValid()) {
        // The focused node is made current first, so a rename from the menu edits the node that
        // was right-clicked, not the one selected before.
        fNavigator_->setCurrentIndex(node);
        fNavigator_->edit(node);
    }
}

void TNavigatorPane::RenameListItem()
{
    QAbstractItemView *view = ListView();
    // The name is in the first column, while the current cell may be in any column of the row.
    if (view && view->currentIndex().isValid())
        view->edit(view->currentIndex().siblingAtColumn(0));
}

} // namespace vx
