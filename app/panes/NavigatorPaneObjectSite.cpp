// What the object commands see of the navigator and the object list, and their effects on the
// pane and the window: the pane's object commands and its captions' edits run through it.

#include "app/panes/NavigatorPane.h"

#include "access/MySQLDataSet.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/NavigatorModel.h"
#include "app/navigator/ObjectCommands.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/ObjectSite.h"

#include <QModelIndex>
#include <QTreeView>

#include <functional>

namespace vx {

namespace {

QString NodeCaption(const QModelIndex &node) { return node.data(Qt::DisplayRole).toString(); }

// Holds no selection or list data of its own: each question goes to the pane when asked, so an
// answer is only as fresh as the pane's state at that moment. The pane and the window are kept by
// reference and must outlive the site.
class TNavigatorPaneObjectSite : public TObjectSite {
public:
    // window: whose focus tells whether the list has it; gridDataSet: the data set the grid
    // shows, closed when an item it shows is renamed.
    TNavigatorPaneObjectSite(TNavigatorPane &pane, QWidget &window, std::function<TWClient *()> client,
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
    // Either function may be empty; both are tested before each call.
    std::function<TWClient *()> client_;
    std::function<TMySQLDataSet *()> gridDataSet_;
};

TNavigatorPaneObjectSite::TNavigatorPaneObjectSite(TNavigatorPane &pane, QWidget &window,
                                                   std::function<TWClient *()> client,
                                                   std::function<TMySQLDataSet *()> gridDataSet)
    : pane_(pane), window_(window), client_(std::move(client)), gridDataSet_(std::move(gridDataSet))
{
}

// A node without a number in its user role, such as an invalid index, gives 0.
int TNavigatorPaneObjectSite::NodeKind(const QModelIndex &node) { return node.data(Qt::UserRole).toInt(); }

TCConnection *TNavigatorPaneObjectSite::Connection() const { return pane_.Connection(); }

TObjectPlace TNavigatorPaneObjectSite::FocusedPlace() const
{
    // The places are filled by position: kind, database, table, then the item's own name.
    return {pane_.FocusedImageIndex(), pane_.FocusedDatabase(), pane_.FocusedTable(), pane_.FocusedName()};
}

// Works the place out from the node's ancestors rather than from the selection, so it holds for a
// node that is not selected. A field "id" below table "orders" in database "shop" gives Database
// "shop", Table "orders" and the name "id".
TObjectPlace TNavigatorPaneObjectSite::NodePlace(const QModelIndex &node) const
{
    TObjectPlace place{NodeKind(node), {}, {}, NodeCaption(node)};
    switch (place.Kind) {
    // These sit directly below their database. Table stays empty even for a table, whose caption
    // is already the place's own name.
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
    // Other kinds carry only kind and caption: a database node has its name there and leaves
    // Database empty.
    default:
        break;
    }
    return place;
}

TObjectListModel *TNavigatorPaneObjectSite::List() const { return pane_.ListModel(); }

QList<int> TNavigatorPaneObjectSite::SelectedListRows() const { return pane_.SelectedListRows(); }

TObjectPlace TNavigatorPaneObjectSite::ListNode() const
{
    return {pane_.ListKind(), pane_.SelectedDatabase(), pane_.SelectedTable(), pane_.SelectedNodeName()};
}

// Asks the window, not the application, for its focus widget: Qt remembers it while the window is
// inactive, so the answer survives a dialog taking the focus. The report and the list both count.
bool TNavigatorPaneObjectSite::ListHasFocus() const { return pane_.IsObjectList(window_.focusWidget()); }

TWClient *TNavigatorPaneObjectSite::Window() const { return client_ ? client_() : nullptr; }

// While the connection is executing, the pane only queues the refill and tries again after 100 ms,
// so the list may still show the old rows on return.
void TNavigatorPaneObjectSite::ListChanged() { pane_.ListViewRefresh(nullptr); }

void TNavigatorPaneObjectSite::ContentChanged() { emit pane_.ContentRefreshNeeded(); }

void TNavigatorPaneObjectSite::TableDropped(const QString &name)
{
    // Only the remembered table itself is forgotten; dropping another one leaves LastTable alone.
    if (pane_.LastTable == name)
        pane_.LastTable.clear();
}

void TNavigatorPaneObjectSite::ListDeleting()
{
    if (const QModelIndex node = pane_.SelectedNode(); pane_.Tree() && node.isValid())
        pane_.Tree()->collapse(node);
}

void TNavigatorPaneObjectSite::ListItemRenamed()
{
    // The grid shows the object under its old name.
    if (TMySQLDataSet *dataSet = gridDataSet_ ? gridDataSet_() : nullptr; dataSet && dataSet->Active())
        dataSet->Close();
}

} // namespace

// Call it once the models exist, since the hooks are set only on those present, and once the
// functions in sight_ are set, since the site keeps copies of them.
void TNavigatorPane::ConnectOperations()
{
    objectSite_ = std::make_unique<TNavigatorPaneObjectSite>(*this, *window_, sight_.Window, sight_.GridDataSet);
    // The commands are built on the site, so the site has to come first.
    objectCommands_ = std::make_unique<TObjectCommands>(*objectSite_);
    if (navigatorModel_) {
        navigatorModel_->CanEdit = [this](const QModelIndex &node) {
            // The second argument tells where the caption is edited: false for a navigator node,
            // true for a row of the object list.
            return objectCommands_->CanRename(TNavigatorPaneObjectSite::NodeKind(node), false);
        };
        navigatorModel_->OnEdited = [this](const QModelIndex &node, const QString &text) {
            return objectCommands_->RenameNode(node, text);
        };
    }
    if (listModel_) {
        // Rows are turned into a kind at the time of the edit, as a refill can put another object
        // in the same row.
        listModel_->CanEdit = [this](int row) { return objectCommands_->CanRename(listModel_->ItemKind(row), true); };
        listModel_->OnEdited = [this](int row, const QString &text) { return objectCommands_->RenameListRow(row, text); };
    }
}

} // namespace vx
