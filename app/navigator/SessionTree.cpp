/*
 * Keeps a tree view's selection to nodes of one parent and ties expanding to selecting. Each
 * selection change runs through SelectionChanged, which drops nodes of another parent at once and
 * queues the expansion for later. A mouse press stores the node under the pointer, and Clicked
 * compares the clicked node with it before it folds the siblings. SelectPath walks down the model
 * by name and has each level read before it searches the next.
 */
#include "app/navigator/SessionTree.h"

#include "app/navigator/SessionTreeModel.h"

#include <QMouseEvent>

#include <algorithm>

namespace vx {

TSessionTree::TSessionTree(TSessionTreeModel &model, QWidget *parent) : QTreeView(parent), model_(model)
{
    setModel(&model_);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // setModel installs a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &) { SelectionChanged(selected); });
    connect(this, &QTreeView::clicked, this, &TSessionTree::Clicked);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!selectionModel()->hasSelection())
            SelectNode(index);
    });
}

bool TSessionTree::StaysSelected(const QModelIndex &selected, const QModelIndex &newNode)
{
    return selected.parent() == newNode.parent();
}

QModelIndexList TSessionTree::SelectedNodes() const
{
    QModelIndexList nodes = selectionModel()->selectedIndexes();
    // Siblings: their rows give the tree order.
    std::sort(nodes.begin(), nodes.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    return nodes;
}

void TSessionTree::SelectNode(const QModelIndex &index)
{
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

QModelIndex TSessionTree::SelectPath(const QStringList &names)
{
    QModelIndex found;
    for (const QString &name : names) {
        const QModelIndex node = name.isEmpty() ? QModelIndex() : model_.Child(found, name);
        if (!node.isValid())
            break;
        found = node;
        SelectNode(found);
        // Refused while a session is being opened: the node then has no children yet, the next
        // name is not found and the walk ends here.
        if (model_.canFetchMore(found))
            model_.fetchMore(found);
        expand(found);
    }
    return found;
}

void TSessionTree::mousePressEvent(QMouseEvent *event)
{
    pressed_ = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
}

void TSessionTree::SelectionChanged(const QItemSelection &selected)
{
    const QModelIndexList added = selected.indexes();
    if (added.isEmpty())
        return;
    const QModelIndex current = currentIndex();
    // The current node decides which parent wins when it is among the added ones, otherwise the
    // last added node does.
    const QModelIndex newNode = added.contains(current) ? current : added.last();
    QItemSelection others;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (!StaysSelected(index, newNode))
            others.select(index, index);
    // This emits selectionChanged again, but with nothing added, so the nested call returns at the
    // isEmpty check above.
    if (!others.isEmpty())
        selectionModel()->select(others, QItemSelectionModel::Deselect);
    // After the selection settled: expanding may open a session, which waits for the server.
    const QPersistentModelIndex node(newNode);
    // By the time this runs the node may be removed or deselected, hence the persistent index and
    // the second look at the selection.
    QMetaObject::invokeMethod(
        this,
        [this, node] {
            if (node.isValid() && selectionModel()->isSelected(node))
                expand(node);
        },
        Qt::QueuedConnection);
}

void TSessionTree::Clicked(const QModelIndex &index)
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.size() > 1 || index != pressed_ || !selectionModel()->isSelected(index))
        return;
    const QModelIndex parent = index.parent();
    for (int row = 0, count = model_.rowCount(parent); row < count; ++row)
        if (row != index.row())
            CollapseAll(model_.index(row, 0, parent));
    expand(index);
}

void TSessionTree::CollapseAll(const QModelIndex &index)
{
    // A collapsed node ends the descent, so expanded nodes hidden below it keep their state.
    if (!isExpanded(index))
        return;
    for (int row = 0, count = model_.rowCount(index); row < count; ++row)
        CollapseAll(model_.index(row, 0, index));
    collapse(index);
}

} // namespace vx
