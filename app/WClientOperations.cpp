// The client window's side of the object commands: what they see of its navigator and object
// list, their effects on the window, and the in-place caption editing of both.

#include "app/WClient.h"

#include "app/DataBrowserPane.h"

#include "access/MySQLDataSet.h"
#include "app/NavigatorModel.h"
#include "app/ObjectCommands.h"
#include "app/ObjectKinds.h"
#include "app/ObjectListModel.h"
#include "app/ObjectSite.h"

#include <QAbstractItemView>
#include <QModelIndex>
#include <QTreeView>

namespace vx {

namespace {

int NodeKind(const QModelIndex &node) { return node.data(Qt::UserRole).toInt(); }
QString NodeCaption(const QModelIndex &node) { return node.data(Qt::DisplayRole).toString(); }

class TClientObjectSite : public TObjectSite {
public:
    explicit TClientObjectSite(TWClient &window) : window_(window) {}

    TCConnection *Connection() const override { return window_.Connection(); }

    TObjectPlace FocusedPlace() const override
    {
        return {window_.FocusedImageIndex(), window_.FocusedDatabase(), window_.FocusedTable(), window_.FocusedName()};
    }

    TObjectPlace NodePlace(const QModelIndex &node) const override
    {
        TObjectPlace place{NodeKind(node), {}, {}, NodeCaption(node)};
        switch (place.Kind) {
        case kind::Table:
        case kind::View:
        case kind::Event:
            place.Database = NodeCaption(node.parent());
            break;
        case kind::Field:
        case kind::ForeignKey:
        case kind::Trigger:
            place.Table = NodeCaption(node.parent());
            place.Database = NodeCaption(node.parent().parent());
            break;
        default:
            break;
        }
        return place;
    }

    TObjectListModel *List() const override { return window_.ListModel(); }
    QList<int> SelectedListRows() const override { return window_.SelectedListRows(); }

    TObjectPlace ListNode() const override
    {
        return {window_.ListKind(), window_.SelectedDatabase(), window_.SelectedTable(), window_.SelectedNodeName()};
    }

    bool ListHasFocus() const override { return window_.IsObjectList(window_.focusWidget()); }
    TWClient *Window() const override { return &window_; }

    void ListChanged() override { window_.ListViewRefresh(nullptr); }
    void ContentChanged() override { window_.RefreshContent(nullptr); }

    void TableDropped(const QString &name) override
    {
        if (window_.LastTable == name)
            window_.LastTable.clear();
    }

    void ListDeleting() override
    {
        if (const QModelIndex node = window_.SelectedNode(); window_.NavigatorView() && node.isValid())
            window_.NavigatorView()->collapse(node);
    }

    void ListItemRenamed() override
    {
        // The grid shows the object under its old name.
        if (TMySQLDataSet *dataSet = window_.DataBrowser()->GridDataSet(); dataSet && dataSet->Active())
            dataSet->Close();
    }

private:
    TWClient &window_;
};

} // namespace

void TWClient::ConnectOperations()
{
    objectSite_ = std::make_unique<TClientObjectSite>(*this);
    objectCommands_ = std::make_unique<TObjectCommands>(*objectSite_);
    if (navigatorModel_) {
        navigatorModel_->CanEdit = [this](const QModelIndex &node) {
            return objectCommands_->CanRename(NodeKind(node), false);
        };
        navigatorModel_->OnEdited = [this](const QModelIndex &node, const QString &text) {
            return objectCommands_->RenameNode(node, text);
        };
    }
    if (listModel_) {
        listModel_->CanEdit = [this](int row) { return objectCommands_->CanRename(listModel_->ItemKind(row), true); };
        listModel_->OnEdited = [this](int row, const QString &text) { return objectCommands_->RenameListRow(row, text); };
    }
}

void TWClient::RenameNode()
{
    const QModelIndex node = FocusedNode();
    if (fNavigator_ && node.isValid()) {
        fNavigator_->setCurrentIndex(node);
        fNavigator_->edit(node);
    }
}

void TWClient::RenameListItem()
{
    QAbstractItemView *view = ListView();
    if (view && view->currentIndex().isValid())
        view->edit(view->currentIndex().siblingAtColumn(0));
}

} // namespace vx
