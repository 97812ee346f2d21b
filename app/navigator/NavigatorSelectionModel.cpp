/*
 * Puts a question in front of Qt's selection handling: setCurrentIndex and select both consult the
 * Changing callback before they hand a move to QItemSelectionModel. Qt's own setCurrentIndex calls
 * the virtual select in turn, so a scoped flag marks the move as approved and keeps that nested
 * call from asking a second time. SelectNode uses the same flag to pass without a question.
 */
#include "app/navigator/NavigatorSelectionModel.h"

namespace vx {

namespace {

// Sets a flag for the life of the guard; the flag's earlier value comes back after it.
struct TFlagGuard {
    explicit TFlagGuard(bool &flag) : flag_(flag), old_(flag) { flag_ = true; }
    // Puts back the old value rather than false: a slot that reacts to an approved change may call
    // SelectNode, and the outer change must still count as approved after it.
    ~TFlagGuard() { flag_ = old_; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &flag_;
    bool old_;
};

} // namespace

TNavigatorSelectionModel::TNavigatorSelectionModel(QAbstractItemModel *model, QObject *parent)
    : QItemSelectionModel(model, parent)
{
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { resetting_ = false; });
}

QModelIndex TNavigatorSelectionModel::SelectedNode() const
{
    if (resetting_)
        return {};
    const QModelIndexList selected = selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void TNavigatorSelectionModel::SelectNode(const QModelIndex &index)
{
    const TFlagGuard approved(approved_);
    QItemSelectionModel::setCurrentIndex(index, ClearAndSelect);
}

bool TNavigatorSelectionModel::Allowed(const QModelIndex &newNode)
{
    return approved_ || !Changing || Changing(newNode);
}

void TNavigatorSelectionModel::setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    // Making the current node current again still counts as a move if it would become selected by
    // that. A press on the node that is both current and selected asks nothing.
    const bool moves = index != currentIndex() || ((command & Select) && index.isValid() && !isSelected(index));
    if (moves && !Allowed(index))
        return;
    const TFlagGuard approved(approved_);
    QItemSelectionModel::setCurrentIndex(index, command);
}

void TNavigatorSelectionModel::select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void TNavigatorSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    if (approved_) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    QModelIndex target;
    // A command without Select or Toggle, such as a bare Clear, has no target, and neither has a
    // selection of unselectable nodes. Otherwise the first selectable index stands for the whole
    // selection.
    if (command & (Select | Toggle))
        for (const QModelIndex &index : selection.indexes())
            if (index.flags() & Qt::ItemIsSelectable) {
                target = index;
                break;
            }
    const QModelIndex selected = SelectedNode();
    if (!target.isValid()) {
        // Nothing selectable to go to: the old node stays rather than no node at all.
        if (selected.isValid())
            return;
    } else if (target == selected) {
        // Toggling the selected node, as a click with Ctrl may do, would leave no node selected.
        if (command & (Deselect | Toggle))
            return;
    } else if (target != currentIndex() && !Allowed(target)) {
        // The current node was asked for when it became current.
        return;
    }
    const TFlagGuard approved(approved_);
    QItemSelectionModel::select(selection, command);
}

} // namespace vx
