/*
 * Serves a tree of nodes to Qt's item views and fills it level by level from the connection's
 * object lists. Rebuild replaces the whole tree in one reset, while Expand, which views also reach
 * through fetchMore, reads the children of a single node. Both read into a detached node first and
 * publish the result afterwards, because events can run during the read; a generation count tells
 * Expand that a rebuild came in between. Model indexes carry bare node pointers, so they are good
 * only until the next rebuild. Captions double as keys: the loaders find a database, table or view
 * again by its node's caption.
 */
#include "app/navigator/NavigatorModel.h"

#include "app/navigator/ObjectDrag.h"
#include "app/base/ObjectKinds.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Event.h"
#include "model/Events.h"
#include "model/ForeignKey.h"
#include "model/ForeignKeys.h"
#include "model/Hosts.h"
#include "model/Index.h"
#include "model/Indices.h"
#include "model/Routine.h"
#include "model/Routines.h"
#include "model/Tables.h"
#include "model/Trigger.h"
#include "model/Triggers.h"
#include "model/View.h"
#include "settings/forms/ImageList.h"

#include <QMimeData>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Language texts of the server's list nodes.
enum : int { TextHosts = 335, TextProcesses = 24, TextStatus = 23, TextUsers = 266, TextVariables = 22 };

} // namespace

// Searches the parent's children one by one, so the cost grows with the number of siblings. A node
// without a parent counts as row 0.
int TNavigatorModel::TNode::Row() const
{
    if (!Parent)
        return 0;
    for (size_t i = 0; i < Parent->Children.size(); ++i)
        if (Parent->Children[i].get() == this)
            return int(i);
    return 0;
}

TNavigatorModel::TNavigatorModel(TCConnection *connection, QObject *parent)
    : QAbstractItemModel(parent), connection_(connection)
{}

TNavigatorModel::~TNavigatorModel() = default;

// An invalid index stands for the hidden top node, as Qt expects of a tree. Methods for which it
// should mean "no node" have to test the index before they call this.
TNavigatorModel::TNode *TNavigatorModel::Node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : const_cast<TNode *>(&top_);
}

// The reverse of Node: the hidden top node becomes the invalid index, which makes the server node
// a root item for the views.
QModelIndex TNavigatorModel::IndexOf(const TNode *node) const
{
    if (!node || node == &top_)
        return {};
    return createIndex(node->Row(), 0, const_cast<TNode *>(node));
}

// The returned pointer stays good while more siblings are added, because the vector moves the
// owning pointers and not the nodes. No signal is sent, so this is for nodes the views do not know
// yet.
TNavigatorModel::TNode *TNavigatorModel::Add(TNode &parent, int kind, const QString &caption, bool marker)
{
    auto node = std::make_unique<TNode>(kind, caption);
    node->ChildMarker = marker;
    node->Parent = &parent;
    parent.Children.push_back(std::move(node));
    return parent.Children.back().get();
}

QString TNavigatorModel::LoadText(int number) const
{
    // Takes out the ampersands that mark shortcut keys in menu texts. Without a text source, 335
    // simply becomes "335".
    return Text ? QString(Text(number)).remove(u'&') : QString::number(number);
}

void TNavigatorModel::Rebuild(const QString &rootCaption)
{
    // The read waits in an event loop where the views' timers still run: read into a tree of
    // our own and swap it in with nothing between the reset's two signals.
    TNode fresh{-1, {}};
    TNode *root = Add(fresh, kind::Server, rootCaption, false);
    const auto swapIn = [&] {
        beginResetModel();
        // Frees the old nodes, and with them what earlier indexes point to. It must therefore stay
        // between the two reset signals.
        top_.Children = std::move(fresh.Children);
        // The server node still names the local tree as its parent, and that tree ends with this
        // call.
        for (auto &child : top_.Children)
            child->Parent = &top_;
        // Tells an Expand that is still waiting for its read that its node no longer exists.
        ++generation_;
        endResetModel();
    };
    try {
        LoadChildren(*root);
    } catch (...) {
        // A failed read shows the server alone, never the tree from before.
        root->Children.clear();
        swapIn();
        // Thrown on only after the reset is complete, so the views are consistent when the caller
        // handles the error. The server node has no child marker, so Expand will not repeat the
        // read by itself.
        throw;
    }
    // Set before the swap, so that a view asking during the reset already sees the node as loaded.
    root->Loaded = true;
    swapIn();
}

QModelIndex TNavigatorModel::Root() const
{
    return top_.Children.empty() ? QModelIndex() : IndexOf(top_.Children.front().get());
}

int TNavigatorModel::Kind(const QModelIndex &index) const { return index.isValid() ? Node(index)->Kind : kind::None; }

QString TNavigatorModel::Caption(const QModelIndex &index) const
{
    return index.isValid() ? Node(index)->Caption : QString();
}

bool TNavigatorModel::ChildMarker(const QModelIndex &index) const
{
    return index.isValid() && Node(index)->ChildMarker;
}

void TNavigatorModel::SetChildMarker(const QModelIndex &index, bool marker)
{
    if (!index.isValid() || Node(index)->ChildMarker == marker)
        return;
    Node(index)->ChildMarker = marker;
    // The view takes its expand button from the node's data change.
    emit dataChanged(index, index);
}

bool TNavigatorModel::Loaded(const QModelIndex &index) const { return index.isValid() && Node(index)->Loaded; }

// True means the read took place, even if it found no children. False covers an invalid index, a
// node without the marker, one already filled, and one freed by a rebuild meanwhile.
bool TNavigatorModel::Expand(const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    TNode &node = *Node(index);
    if (!node.ChildMarker || !node.Children.empty())
        return false;
    // Cleared before the read, so that a second call for this node from the event loop returns at
    // once. After a failed read it stays cleared, and the node is not read again until someone
    // sets the marker.
    node.ChildMarker = false;
    // Read before telling the views: a failed read leaves the node without children.
    TNode loaded{node.Kind, node.Caption};
    // The detached node needs the real parent, because LoadTable and LoadView take the database's
    // name from it.
    loaded.Parent = node.Parent;
    // Compared after the read: with 4 here and 5 afterwards the tree was swapped, so the reference
    // to the node is dead and the children just read are dropped.
    const quint64 generation = generation_;
    LoadChildren(loaded);
    // A rebuild while the read waited has freed the node.
    if (generation != generation_)
        return false;
    node.Loaded = true;
    if (!loaded.Children.empty()) {
        // Qt wants the first and last row, both included: three children are announced as 0 to 2.
        // An empty list has no such range and is not announced.
        beginInsertRows(index, 0, int(loaded.Children.size()) - 1);
        for (auto &child : loaded.Children) {
            // Until now the parent was the local node, which ends with this call.
            child->Parent = &node;
            node.Children.push_back(std::move(child));
        }
        endInsertRows();
    }
    // Sent without new rows too, so that the expand button of a node that turned out empty goes
    // away.
    emit dataChanged(index, index);
    return true;
}

// Without a connection, or for a kind that has no loader, the node just stays without children.
void TNavigatorModel::LoadChildren(TNode &node)
{
    if (!connection_)
        return;
    switch (node.Kind) {
    case kind::Server: LoadServer(node); break;
    case kind::Database: LoadDatabase(node); break;
    case kind::Table:
    case kind::SystemView: LoadTable(node); break;
    case kind::View: LoadView(node); break;
    default: break;
    }
}

void TNavigatorModel::LoadServer(TNode &node)
{
    TCDatabases &databases = *connection_->Databases;
    // Databases keep the order of the connection's list. Each gets the marker, so its objects are
    // read when it is expanded; the list nodes added further down get none and cannot be expanded.
    for (int i = 0; i < databases.Count(); ++i)
        Add(node, kind::Database, databases.GetDatabase(i)->Name, true);
    if (!ToolsInNavigator)
        return;
    // Servers without host rows (MariaDB, newer MySQL) get no hosts node and no read of them.
    if (connection_->Hosts && connection_->Hosts->Available())
        Add(node, kind::Hosts, LoadText(TextHosts));
    if (connection_->Capabilities().Session)
        Add(node, kind::Processes, LoadText(TextProcesses));
    Add(node, kind::Stati, LoadText(TextStatus));
    Add(node, kind::Users, LoadText(TextUsers));
    Add(node, kind::Variables, LoadText(TextVariables));
}

void TNavigatorModel::LoadDatabase(TNode &node)
{
    // A database that is no longer in the model gives no children and no error.
    TCDatabase *database = connection_->DatabaseByName(node.Caption);
    if (!database)
        return;
    if (TCTables *tables = database->Tables.get()) {
        // By name, whatever order the list was read or added to in.
        std::vector<TCTable *> sorted;
        for (int i = 0; i < tables->GetCount(); ++i)
            sorted.push_back(tables->GetTable(i));
        // The stable sort keeps names that differ only in case, such as "Items" and "items", in
        // the order of the list, so they do not change places between reads of the same list.
        std::stable_sort(sorted.begin(), sorted.end(), [](const TCTable *a, const TCTable *b) {
            return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
        });
        for (TCTable *table : sorted) {
            // System views are tested first, so that one which also passes as a base table still
            // gets its own kind. What is neither counts as a view.
            const int k = dynamic_cast<TCSystemView *>(table)  ? kind::SystemView
                          : dynamic_cast<TCBaseTable *>(table) ? kind::Table
                                                               : kind::View;
            // The marker goes on without looking for columns, since finding out would mean reading
            // each table here.
            Add(node, k, table->Name, true);
        }
    }
    if (TCRoutines *routines = database->Routines.get())
        for (int i = 0; i < routines->Count(); ++i) {
            TCRoutine *routine = routines->GetRoutine(i);
            // Whatever is not a function is shown as a procedure.
            Add(node, routine->RoutineType == rtFunction ? kind::Function : kind::Procedure, routine->Name);
        }
    if (TCEvents *events = database->Events.get())
        for (int i = 0; i < events->Count(); ++i)
            Add(node, kind::Event, events->GetEvent(i)->Name);
}

void TNavigatorModel::LoadTable(TNode &node)
{
    // Works only for a node directly below its database, whose caption is the key for the lookup.
    TCDatabase *database = node.Parent ? connection_->DatabaseByName(node.Parent->Caption) : nullptr;
    TCBaseTable *table = database ? database->BaseTableByName(node.Caption) : nullptr;
    if (!table)
        return;
    if (TCIndices *indices = table->GetIndices())
        for (int i = 0; i < indices->GetCount(); ++i)
            Add(node, kind::Index, indices->GetIndex(i)->GetCaption());
    // The kind also picks the icon and decides about dragging, so columns of system views have one
    // of their own.
    const int fieldKind = node.Kind == kind::SystemView ? kind::SystemViewField : kind::Field;
    if (TCFields *fields = table->GetFields())
        for (int i = 0; i < fields->GetCount(); ++i)
            Add(node, fieldKind, fields->GetField(i)->Name);
    if (TCForeignKeys *foreignKeys = table->GetForeignKeys())
        for (int i = 0; i < foreignKeys->GetCount(); ++i)
            Add(node, kind::ForeignKey, foreignKeys->GetForeignKey(i)->Name);
    // A trigger belongs to the table of exactly its table name.
    if (TCTriggers *triggers = database->Triggers.get())
        for (int i = 0; i < triggers->Count(); ++i)
            if (triggers->GetTrigger(i)->TableName == node.Caption)
                Add(node, kind::Trigger, triggers->GetTrigger(i)->Name);
}

void TNavigatorModel::LoadView(TNode &node)
{
    TCDatabase *database = node.Parent ? connection_->DatabaseByName(node.Parent->Caption) : nullptr;
    TCView *view = database ? database->ViewByName(node.Caption) : nullptr;
    if (!view)
        return;
    if (TCFields *fields = view->GetFields())
        for (int i = 0; i < fields->GetCount(); ++i)
            Add(node, kind::ViewField, fields->GetField(i)->Name);
    node.EmptyView = node.Children.empty();
}

// Searches from the end, which matters when captions repeat. In a table with an index "id" and a
// column "id", a search without kinds finds the column, because LoadTable adds columns after
// indexes. Children not read yet are not found, and nothing is loaded for the search.
QModelIndex TNavigatorModel::LastChild(const QModelIndex &parent, const QString &caption,
                                       std::initializer_list<int> kinds) const
{
    if (!parent.isValid())
        return {};
    const TNode &node = *Node(parent);
    for (auto child = node.Children.rbegin(); child != node.Children.rend(); ++child)
        if ((*child)->Caption == caption &&
            (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), (*child)->Kind) != kinds.end()))
            return IndexOf(child->get());
    return {};
}

QModelIndex TNavigatorModel::ChildOfKind(const QModelIndex &parent, int k) const
{
    if (!parent.isValid())
        return {};
    // Looks only at children already loaded; a kind that is absent gives an invalid index.
    for (const auto &child : Node(parent)->Children)
        if (child->Kind == k)
            return IndexOf(child.get());
    return {};
}

bool TNavigatorModel::Selectable(const QModelIndex &index) const
{
    if (!index.isValid())
        return false;
    const TNode &node = *Node(index);
    switch (node.Kind) {
    case kind::Server:
    case kind::Database:
    case kind::Hosts:
    case kind::Processes:
    case kind::Stati:
    case kind::Users:
    case kind::Variables:
    case kind::Table:
    case kind::SystemView: return true;
    case kind::View: return !node.EmptyView;
    // Columns, keys, triggers, routines and events end here: they are shown and may be dragged,
    // but cannot become the selection.
    default: return false;
    }
}

// Works in one direction: nothing here clears the flag, and a view loses it when a rebuild makes
// its node anew. The data change lets the views ask for the flags again.
void TNavigatorModel::SetEmptyView(const QModelIndex &index)
{
    if (!index.isValid() || Node(index)->EmptyView)
        return;
    Node(index)->EmptyView = true;
    emit dataChanged(index, index);
}

QModelIndex TNavigatorModel::index(int row, int column, const QModelIndex &parent) const
{
    const TNode &node = *Node(parent);
    // Any position outside the single column or the loaded rows gives an invalid index instead of
    // reading past the vector.
    if (column != 0 || row < 0 || row >= int(node.Children.size()))
        return {};
    return createIndex(row, 0, node.Children[size_t(row)].get());
}

QModelIndex TNavigatorModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // For the server node the parent is the hidden top node, which IndexOf turns into the invalid
    // index.
    return IndexOf(Node(child)->Parent);
}

int TNavigatorModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    return int(Node(parent)->Children.size());
}

int TNavigatorModel::columnCount(const QModelIndex &) const { return 1; }

bool TNavigatorModel::hasChildren(const QModelIndex &parent) const
{
    const TNode &node = *Node(parent);
    // The marker counts as having children while rowCount is still 0; that is how an unread node
    // gets its expand button.
    return node.ChildMarker || !node.Children.empty();
}

bool TNavigatorModel::canFetchMore(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return false;
    const TNode &node = *Node(parent);
    // The same condition as in Expand. If the two differed, a view could keep asking for rows that
    // never come.
    return node.ChildMarker && node.Children.empty();
}

void TNavigatorModel::fetchMore(const QModelIndex &parent) { Expand(parent); }

QVariant TNavigatorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TNode &node = *Node(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return node.Caption;
    // The kind number is also the icon's index in the image list, so renumbering the kinds would
    // change the icons.
    case Qt::DecorationRole: return SmallImages().Icon(node.Kind);
    case Qt::UserRole: return node.Kind;
    default: return {};
    }
}

Qt::ItemFlags TNavigatorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (Selectable(index))
        result |= Qt::ItemIsSelectable;
    // Without the hook no node is editable. It is asked anew for each call, so its answer may
    // change with the state of the program.
    if (CanEdit && CanEdit(index))
        result |= Qt::ItemIsEditable;
    // Nodes that go into the SQL editor or are copied by a drop.
    const int k = Kind(index);
    // These ranges rest on the numeric order of the kinds: a new kind numbered between two of
    // these bounds becomes draggable without a change here.
    if (DragData && ((k >= kind::Database && k <= kind::ForeignKey) ||
                     (k >= kind::View && k <= kind::SystemViewField) || k == kind::Event))
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QStringList TNavigatorModel::mimeTypes() const { return {TObjectDrag::MimeType()}; }

// Only the first index is carried, even if several are passed. The caller takes ownership of the
// result, and null means there is nothing to drag.
QMimeData *TNavigatorModel::mimeData(const QModelIndexList &indexes) const
{
    if (!DragData || indexes.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(TObjectDrag::MimeType(), DragData(indexes.first()));
    return mime;
}

// The caption is not written here and no data change is sent; the handler's answer is passed back
// to the view. As a rebuild may run inside the handler, the index must not be used after it.
bool TNavigatorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !OnEdited)
        return false;
    // On success the model's change events rebuild the tree; a refusal keeps the caption.
    return OnEdited(index, value.toString());
}

} // namespace vx
