#pragma once

// The navigator's selection: every change of the current node or the selection, by mouse or
// keyboard, is first put to the window, which may refuse it; a refused change leaves the old
// node selected and current.

#include <QItemSelectionModel>

#include <functional>

namespace vx {

class TNavigatorSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit TNavigatorSelectionModel(QAbstractItemModel *model, QObject *parent = nullptr);

    // Asked with the node the change goes to (invalid: none); false refuses it.
    std::function<bool(const QModelIndex &newNode)> Changing;

    // The node as the only selection and the current one, without asking.
    void SelectNode(const QModelIndex &index);
    // The selected node; invalid when none is, and while the tree is being rebuilt.
    QModelIndex SelectedNode() const;

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;

private:
    bool Allowed(const QModelIndex &newNode);

    // Set while a change already allowed (or not to be asked) is carried out.
    bool approved_ = false;
    // Set from the start of a model reset to its end: the selection still names freed nodes
    // then, and a rebuild that waits for the server lets events ask for it.
    bool resetting_ = false;
};

} // namespace vx
