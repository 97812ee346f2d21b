#pragma once

// The stored sessions as a tree for the wizards: sessions, their databases (without the
// server's own schemas), their base tables and, where a wizard asks for them, the tables' fields.
// Children are read when a node is expanded, once; a session's node opens a connection through
// the global list first (login and wait loop as the caller gives them), which the model holds
// until ReleaseConnections.

#include "access/MySQLConnection.h"
#include "model/ToolsTables.h"
#include "settings/Sessions.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace vx {

class TCBaseTable;
class TCConnection;
class TCConnections;
class TCDatabase;
class TCTable;

class TSessionTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TLevel : int { lvNone = -1, lvSession, lvDatabase, lvTable, lvField };

    TSessionTreeModel(TSSessions &sessions, TCConnections &connections, QObject *parent = nullptr);
    ~TSessionTreeModel() override;

    TSessionLoginEvent OnDBLogin;
    TMySQLExecuteThreadEvent OnExecute;
    // The deepest level listed (lvDatabase: databases have no children) and the tables a
    // database lists; both take effect at the next Reload.
    TLevel Deepest = lvTable;
    TToolsTableUse TableUse = TToolsTableUse::Maintenance;

    // One unread node per stored session, in the list's order, after releasing what was held.
    void Reload();
    // Empties the tree and gives back every connection the model opened.
    void ReleaseConnections();
    // From now on this model takes its connections from the other's and gives them back
    // there: two trees side by side hold one connection per session. Both are reloaded and
    // released together.
    void ShareConnections(const TSessionTreeModel &other) { held_ = other.held_; }
    // True while a session's connection is being opened.
    bool Opening() const { return held_->Opening; }

    TLevel Level(const QModelIndex &index) const;
    QString Name(const QModelIndex &index) const;
    // The node's session (top) node.
    QModelIndex SessionNode(const QModelIndex &index) const;
    TSSession *Session(const QModelIndex &index) const;
    // The connection held for the node's session; none before its node was expanded, or when
    // it could not be opened.
    TCConnection *Connection(const QModelIndex &index) const;
    // The node's database (of a database, table or field node).
    TCDatabase *Database(const QModelIndex &index) const;
    // The node's base table (of a table or field node).
    TCBaseTable *Table(const QModelIndex &index) const;
    // The child of parent (invalid: a session) named so, ignoring case unless told; invalid
    // when none.
    QModelIndex Child(const QModelIndex &parent, const QString &name,
                      Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    // Whether the node's children were read.
    bool Loaded(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct TNode;
    TNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TNode *node) const;
    QStringList ReadChildren(const QModelIndex &parent);
    TCConnection *OpenConnection(int session);

    TSSessions &sessions_;
    TCConnections &connections_;
    std::vector<std::unique_ptr<TNode>> roots_;
    struct THeld {
        // Per stored session, in the list's order: the connection opened, else null.
        std::vector<TCConnection *> Connections;
        // One session opens at a time, whichever tree asked.
        bool Opening = false;
    };
    std::shared_ptr<THeld> held_ = std::make_shared<THeld>();
    // Counts the emptyings, so that a read that outlived one is dropped.
    int generation_ = 0;
};

} // namespace vx
