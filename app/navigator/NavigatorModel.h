#pragma once

// The navigator's tree: the session's server, its databases and their objects down to each
// table's keys, columns, foreign keys and triggers, loaded from the cached model on demand.

#include <QAbstractItemModel>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vx {

class TCConnection;

class TNavigatorModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TNavigatorModel(TCConnection *connection, QObject *parent = nullptr);
    ~TNavigatorModel() override;

    // The texts of the server's list nodes (language numbers); none: the numbers.
    std::function<QString(int number)> Text;
    // Whether the server's list nodes hang below the databases.
    bool ToolsInNavigator = false;
    // Caption editing: a node is editable only when CanEdit says so; an edit is committed
    // through OnEdited, and the caption stays as it was when that refuses.
    std::function<bool(const QModelIndex &)> CanEdit;
    std::function<bool(const QModelIndex &, const QString &)> OnEdited;
    // Drags: the data of the dragged node (TObjectDrag); without it no node can be dragged.
    std::function<QByteArray(const QModelIndex &)> DragData;

    // Drops every node and makes the server node with that caption, its children loaded, in
    // one model reset.
    void Rebuild(const QString &rootCaption);
    // The server node; invalid before the first Rebuild.
    QModelIndex Root() const;

    int Kind(const QModelIndex &index) const;
    QString Caption(const QModelIndex &index) const;
    // The has-children flag that shows the expand button before the children are loaded.
    bool ChildMarker(const QModelIndex &index) const;
    void SetChildMarker(const QModelIndex &index, bool marker);
    // The node's children were read at least once.
    bool Loaded(const QModelIndex &index) const;
    // Loads the children of a node that has the child marker and none yet (the marker goes
    // first); false when nothing was to be loaded.
    bool Expand(const QModelIndex &index);
    // The last child with exactly that caption, among the kinds given (all when none).
    QModelIndex LastChild(const QModelIndex &parent, const QString &caption,
                          std::initializer_list<int> kinds = {}) const;
    // The first child of that kind.
    QModelIndex ChildOfKind(const QModelIndex &parent, int kind) const;
    // Whether a node of that kind can be the selection; a view only while it is not known to
    // have no columns.
    bool Selectable(const QModelIndex &index) const;
    // A view turned out to have no columns: it cannot be selected.
    void SetEmptyView(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    struct TNode {
        TNode(int kind, const QString &caption) : Kind(kind), Caption(caption) {}
        int Kind;
        QString Caption;
        bool ChildMarker = false;
        bool Loaded = false;
        bool EmptyView = false;
        TNode *Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
        int Row() const;
    };

    TNode *Node(const QModelIndex &index) const;
    QModelIndex IndexOf(const TNode *node) const;
    static TNode *Add(TNode &parent, int kind, const QString &caption, bool marker = false);
    // The children as the model has them; added to the node without telling the views.
    void LoadChildren(TNode &node);
    void LoadServer(TNode &node);
    void LoadDatabase(TNode &node);
    void LoadTable(TNode &node);
    void LoadView(TNode &node);
    QString LoadText(int number) const;

    TCConnection *connection_;
    // Holds the server node as its only child.
    TNode top_{-1, {}};
    quint64 generation_ = 0;
};

} // namespace vx
