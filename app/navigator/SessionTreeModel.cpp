/*
 * Serves stored sessions, and below them databases, tables and fields, as an item model that reads
 * each level on demand. Every index carries a pointer to its TNode, and the lookups go from that
 * node to the live session, connection or table by position or name. fetchMore drives the reading:
 * ReadChildren collects the names, going through OpenConnection for a session, and rows are
 * inserted afterwards. Opening can let other code run, so both compare generation_ with the value
 * they took before. Connections and the opening flag lie in held_, which models joined by
 * ShareConnections use in common.
 */
#include "app/navigator/SessionTreeModel.h"

#include "app/base/ObjectKinds.h"
#include "model/BaseTable.h"
#include "model/Connections.h"
#include "model/Database.h"
#include "model/Fields.h"
#include "settings/Session.h"
#include "settings/forms/ImageList.h"

namespace vx {

// Row must equal the node's place in its parent's Children, or in roots_ for a session, because
// IndexOf builds indexes from it. This holds as children are only appended and the tree is emptied
// as a whole. Session is the position in the stored list, copied down to each child, and Parent is
// a plain pointer to the owner.
struct TSessionTreeModel::TNode {
    QString Name;
    TLevel Level = lvSession;
    int Session = -1;
    TNode *Parent = nullptr;
    int Row = 0;
    bool Loaded = false;
    std::vector<std::unique_ptr<TNode>> Children;
};

TSessionTreeModel::TSessionTreeModel(TSSessions &sessions, TCConnections &connections, QObject *parent)
    : QAbstractItemModel(parent), sessions_(sessions), connections_(connections)
{}

TSessionTreeModel::~TSessionTreeModel() { ReleaseConnections(); }

void TSessionTreeModel::Reload()
{
    ReleaseConnections();
    beginResetModel();
    // One empty slot per session. OpenConnection refuses a session without a slot, so the size has
    // to match the nodes built below.
    held_->Connections.assign(size_t(sessions_.Count()), nullptr);
    for (int i = 0; i < sessions_.Count(); ++i) {
        auto node = std::make_unique<TNode>();
        node->Name = sessions_[i]->Name;
        node->Session = i;
        node->Row = i;
        roots_.push_back(std::move(node));
    }
    endResetModel();
}

void TSessionTreeModel::ReleaseConnections()
{
    beginResetModel();
    roots_.clear();
    ++generation_;
    endResetModel();
    // The tree is already empty here, so no node leads a view to a connection that is being given
    // back.
    for (TCConnection *&connection : held_->Connections)
        connections_.Release(connection);
    held_->Connections.clear();
}

TSessionTreeModel::TNode *TSessionTreeModel::NodeOf(const QModelIndex &index) const
{
    // An index of another model gives null, since its internal pointer is no TNode.
    return index.isValid() && index.model() == this ? static_cast<TNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TSessionTreeModel::IndexOf(const TNode *node) const
{
    return node ? createIndex(node->Row, 0, const_cast<TNode *>(node)) : QModelIndex();
}

TSessionTreeModel::TLevel TSessionTreeModel::Level(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    return node ? node->Level : lvNone;
}

QString TSessionTreeModel::Name(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    return node ? node->Name : QString();
}

QModelIndex TSessionTreeModel::SessionNode(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    while (node && node->Parent)
        node = node->Parent;
    return IndexOf(node);
}

TSSession *TSessionTreeModel::Session(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    return node && node->Session < sessions_.Count() ? sessions_[node->Session] : nullptr;
}

TCConnection *TSessionTreeModel::Connection(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    const std::vector<TCConnection *> &held = held_->Connections;
    // A Session of -1 becomes a huge size_t and fails the same bounds check as a position past the
    // end.
    return node && size_t(node->Session) < held.size() ? held[size_t(node->Session)] : nullptr;
}

TCDatabase *TSessionTreeModel::Database(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    // Climbs from a field over its table to the database. A session node lies above that level,
    // stays as it is and fails the level test below.
    while (node && node->Level > lvDatabase)
        node = node->Parent;
    TCConnection *connection = Connection(index);
    return node && node->Level == lvDatabase && connection ? connection->DatabaseByName(node->Name) : nullptr;
}

TCBaseTable *TSessionTreeModel::Table(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    if (node && node->Level == lvField)
        node = node->Parent;
    TCDatabase *database = node && node->Level == lvTable ? Database(index) : nullptr;
    return database ? database->BaseTableByName(node->Name) : nullptr;
}

QModelIndex TSessionTreeModel::Child(const QModelIndex &parent, const QString &name, Qt::CaseSensitivity cs) const
{
    for (int row = 0, count = rowCount(parent); row < count; ++row) {
        const QModelIndex child = index(row, 0, parent);
        if (Name(child).compare(name, cs) == 0)
            return child;
    }
    return {};
}

bool TSessionTreeModel::Loaded(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    return node && node->Loaded;
}

QModelIndex TSessionTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto &list = parent.isValid() ? NodeOf(parent)->Children : roots_;
    return size_t(row) < list.size() ? IndexOf(list[size_t(row)].get()) : QModelIndex();
}

QModelIndex TSessionTreeModel::parent(const QModelIndex &child) const
{
    const TNode *node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TSessionTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? NodeOf(parent)->Children.size() : roots_.size());
}

int TSessionTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TSessionTreeModel::data(const QModelIndex &index, int role) const
{
    const TNode *node = NodeOf(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return node->Name;
    if (role == Qt::DecorationRole) {
        int image = node->Level == lvDatabase ? kind::Database : node->Level == lvTable ? kind::Table : kind::Field;
        // The choice above has given a session the field icon; it is replaced here.
        if (node->Level == lvSession)
            image = Session(index) ? Session(index)->ImageIndex : kind::Server;
        return SmallImages().Icon(image);
    }
    return {};
}

Qt::ItemFlags TSessionTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TSessionTreeModel::hasChildren(const QModelIndex &parent) const
{
    const TNode *node = NodeOf(parent);
    if (!node)
        return !roots_.empty();
    // An unread node claims to have children, so the view offers an expander before anything was
    // read. With Deepest at lvDatabase a database node has none, read or not.
    return node->Level < Deepest && (!node->Loaded || !node->Children.empty());
}

bool TSessionTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TNode *node = NodeOf(parent);
    // An invalid parent gives false: the sessions themselves come from Reload. The Opening flag
    // also holds back the nodes of every model that shares held_.
    return node && node->Level < Deepest && !node->Loaded && !held_->Opening;
}

void TSessionTreeModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    TNode *node = NodeOf(parent);
    // ReadChildren may return after the tree was emptied and node freed, so generation_ has to be
    // compared before node is touched again.
    const int generation = generation_;
    const QStringList names = ReadChildren(parent);
    // The tree may have been emptied while a login dialog ran.
    if (generation != generation_ || node->Loaded)
        return;
    // A session that could not be opened also ends here, as read and without children; the next
    // attempt needs a Reload.
    node->Loaded = true;
    if (names.isEmpty()) {
        // No expander any more.
        emit dataChanged(parent, parent);
        emit layoutChanged();
        return;
    }
    // Three names are announced as rows 0 to 2. An empty list would give 0 to -1, which is why it
    // returned above.
    beginInsertRows(parent, 0, int(names.size()) - 1);
    for (const QString &name : names) {
        auto child = std::make_unique<TNode>();
        child->Name = name;
        child->Level = TLevel(node->Level + 1);
        child->Session = node->Session;
        child->Parent = node;
        child->Row = int(node->Children.size());
        node->Children.push_back(std::move(child));
    }
    endInsertRows();
}

QStringList TSessionTreeModel::ReadChildren(const QModelIndex &parent)
{
    const TNode *node = NodeOf(parent);
    QStringList names;
    if (node->Level == lvSession) {
        TCConnection *connection = OpenConnection(node->Session);
        if (connection)
            for (const TCDatabase *database : ToolsDatabases(*connection))
                names.append(database->Name);
    } else if (node->Level == lvTable) {
        TCBaseTable *table = Table(parent);
        if (TCFields *fields = table ? table->GetFields() : nullptr)
            for (int i = 0; i < fields->GetCount(); ++i)
                names.append(fields->GetField(i)->Name);
    } else if (TCDatabase *database = Database(parent)) {
        // Only a database node is left here: fetchMore lets through just the levels above Deepest,
        // which is a field at most.
        names = ToolsTableNames(*database, TableUse);
    }
    return names;
}

TCConnection *TSessionTreeModel::OpenConnection(int session)
{
    if (size_t(session) >= held_->Connections.size())
        return nullptr;
    // Opened before, perhaps for another tree that shares held_.
    if (held_->Connections[size_t(session)])
        return held_->Connections[size_t(session)];
    // generation_ belongs to this model alone and does not show a release made through a sharing
    // model; the length of the list is checked for that further down.
    const int generation = generation_;
    bool cancelled = false;
    TCConnection *connection = nullptr;
    // While this is set, canFetchMore refuses all nodes, so an expansion during the login cannot
    // start a second opening. It has to be reset on an exception too, or no node could be read any
    // more.
    held_->Opening = true;
    try {
        connection = connections_.Open(sessions_[session], QString(), true, OnDBLogin, OnExecute, cancelled);
    } catch (...) {
        held_->Opening = false;
        throw;
    }
    held_->Opening = false;
    // Released meanwhile: this one goes back at once.
    if (generation != generation_) {
        connections_.Release(connection);
        return nullptr;
    }
    // The list may have been emptied through another model meanwhile.
    if (size_t(session) >= held_->Connections.size()) {
        connections_.Release(connection);
        return nullptr;
    }
    held_->Connections[size_t(session)] = connection;
    return connection;
}

} // namespace vx
