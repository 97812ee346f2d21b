#pragma once

// What the object commands see of the navigator and the object list, and their effects on the
// pane and the window.

#include "app/navigator/ObjectSite.h"

#include <functional>

class QWidget;

namespace vx {

class TMySQLDataSet;
class TNavigatorPane;

class TNavigatorObjectSite : public TObjectSite {
public:
    // window: whose focus tells whether the list has it; gridDataSet: the data set the grid
    // shows, closed when an item it shows is renamed.
    TNavigatorObjectSite(TNavigatorPane &pane, QWidget &window, std::function<TWClient *()> client,
                         std::function<TMySQLDataSet *()> gridDataSet);

    static int NodeKind(const QModelIndex &node);

    TCConnection *Connection() const override;
    TObjectPlace FocusedPlace() const override;
    TObjectPlace NodePlace(const QModelIndex &node) const override;
    TObjectListModel *List() const override;
    QList<int> SelectedListRows() const override;
    TObjectPlace ListNode() const override;
    bool ListHasFocus() const override;
    TWClient *Window() const override;
    void ListChanged() override;
    void ContentChanged() override;
    void TableDropped(const QString &name) override;
    void ListDeleting() override;
    void ListItemRenamed() override;

private:
    TNavigatorPane &pane_;
    QWidget &window_;
    std::function<TWClient *()> client_;
    std::function<TMySQLDataSet *()> gridDataSet_;
};

} // namespace vx
