#pragma once

// The tree of stored sessions the wizards choose from: a selection of several nodes is always
// of siblings (sessions, databases of one session or tables of one database), a selected node
// is expanded, and a click on the one selected node collapses its siblings.

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeView>

namespace vx {

class TSessionTreeModel;

class TSessionTree : public QTreeView {
    Q_OBJECT
public:
    explicit TSessionTree(TSessionTreeModel &model, QWidget *parent = nullptr);

    TSessionTreeModel &Model() const { return model_; }
    // Whether a selected node stays selected when newNode becomes selected.
    static bool StaysSelected(const QModelIndex &selected, const QModelIndex &newNode);
    // The selected nodes in tree order.
    QModelIndexList SelectedNodes() const;
    // Selects the node alone, makes it current and expands it.
    void SelectNode(const QModelIndex &index);
    // Selects, level by level, the child of each name (ignoring case; its children are read at
    // once, so the next level can be found) until a name is empty or not found; the deepest
    // one found ends selected. Invalid when not even the first was found.
    QModelIndex SelectPath(const QStringList &names);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void SelectionChanged(const QItemSelection &selected);
    void Clicked(const QModelIndex &index);
    void CollapseAll(const QModelIndex &index);

    TSessionTreeModel &model_;
    QPersistentModelIndex pressed_;
};

} // namespace vx
