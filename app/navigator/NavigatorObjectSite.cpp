/*
 * Answers the object commands' questions about where they act by forwarding to the navigator pane,
 * and carries the effects of a finished command back to it. A place comes from the pane's focused
 * node, from a tree index by way of its ancestors' captions, or from the kind and selected node of
 * the list. The client window and the grid's data set come through callbacks that are called anew
 * at each use, so both an empty callback and a null result are handled here.
 */
#include "app/navigator/NavigatorObjectSite.h"

#include "access/MySQLDataSet.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"

#include <QModelIndex>
#include <QTreeView>

namespace vx {

namespace {

QString NodeCaption(const QModelIndex &node) { return node.data(Qt::DisplayRole).toString(); }

} // namespace

TNavigatorObjectSite::TNavigatorObjectSite(TNavigatorPane &pane, QWidget &window, std::function<TWClient *()> client,
                                           std::function<TMySQLDataSet *()> gridDataSet)
    : pane_(pane), window_(window), client_(std::move(client)), gridDataSet_(std::move(gridDataSet))
{
}

int TNavigatorObjectSite::NodeKind(const QModelIndex &node) { return node.data(Qt::UserRole).toInt(); }

TCConnection *TNavigatorObjectSite::Connection() const { return pane_.Connection(); }

TObjectPlace TNavigatorObjectSite::FocusedPlace() const
{
    return {pane_.FocusedImageIndex(), pane_.FocusedDatabase(), pane_.FocusedTable(), pane_.FocusedName()};
}

TObjectPlace TNavigatorObjectSite::NodePlace(const QModelIndex &node) const
{
    TObjectPlace place{NodeKind(node), {}, {}, NodeCaption(node)};
    // Database and table names are read from the captions of the ancestors, so each case has to
    // match the depth of its kind in the tree. A field "id" below table "orders" in database
    // "shop" gives Name "id", Table "orders", Database "shop". For the other kinds both stay
    // empty.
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

TObjectListModel *TNavigatorObjectSite::List() const { return pane_.ListModel(); }

QList<int> TNavigatorObjectSite::SelectedListRows() const { return pane_.SelectedListRows(); }

TObjectPlace TNavigatorObjectSite::ListNode() const
{
    return {pane_.ListKind(), pane_.SelectedDatabase(), pane_.SelectedTable(), pane_.SelectedNodeName()};
}

// QWidget::focusWidget() still names the child that had the focus while the window itself is
// inactive.
bool TNavigatorObjectSite::ListHasFocus() const { return pane_.IsObjectList(window_.focusWidget()); }

TWClient *TNavigatorObjectSite::Window() const { return client_ ? client_() : nullptr; }

void TNavigatorObjectSite::ListChanged() { pane_.ListViewRefresh(nullptr); }

void TNavigatorObjectSite::ContentChanged() { emit pane_.ContentRefreshNeeded(); }

void TNavigatorObjectSite::TableDropped(const QString &name)
{
    if (pane_.LastTable == name)
        pane_.LastTable.clear();
}

void TNavigatorObjectSite::ListDeleting()
{
    // The delete command calls this after its confirmation and before the first item is deleted.
    // An invalid index or an absent tree leaves everything as it is.
    if (const QModelIndex node = pane_.SelectedNode(); pane_.Tree() && node.isValid())
        pane_.Tree()->collapse(node);
}

void TNavigatorObjectSite::ListItemRenamed()
{
    // The grid shows the object under its old name.
    if (TMySQLDataSet *dataSet = gridDataSet_ ? gridDataSet_() : nullptr; dataSet && dataSet->Active())
        dataSet->Close();
}

} // namespace vx
