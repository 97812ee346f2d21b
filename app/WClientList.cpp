// The object list of the client window: the children of the navigator's selected node in a
// report or a list.

#include "app/WClient.h"

#include "app/MainAction.h"
#include "app/ObjectListModel.h"
#include "model/Connection.h"

#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

void TWClient::CreateList() {}

QAbstractItemView *TWClient::ListView() const { return fList_; }
void TWClient::ListViewRefresh(QObject *) {}
QList<int> TWClient::SelectedListRows() const { return {}; }
QString TWClient::SelectedListItemName() const { return {}; }
void TWClient::SelectListItem(const QString &) {}
bool TWClient::IsObjectList(const QWidget *control) const { return control && control == fList_; }
void TWClient::StoreListWidths() {}

void TWClient::SetListStyle(bool report)
{
    ClientAction(report ? u"aVReport"_s : u"aVList"_s)->setChecked(true);
    fList_->setProperty("ViewStyle", report ? u"report"_s : u"list"_s);
    fList_->setHeaderHidden(!report);
    if (connection_)
        connection_->DetailsShown = report;
}

} // namespace vx
