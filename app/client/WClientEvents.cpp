// The client window's side of the model's change events.

#include "app/client/WClient.h"

#include "access/MySQLTable.h"
#include "app/client/ClientTransactions.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/BookmarksPane.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/ClientEvent.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Table.h"
#include "model/Variables.h"
#include "settings/Bookmarks.h"

#include <QPointer>

namespace vx {

void TWClient::ClientEvent(const TCClientEvent &event)
{
    if (destroyed_)
        return;
    if (event.EventType != ceItemsChanged) {
        // The data browser's rows: only the selected table's events reach the grid's handlers.
        const auto *table = static_cast<const TCTable *>(event.Item);
        if (!table || !table->DataSet || !table->Database || table->Name != navigator_->SelectedTable() ||
            table->Database->Name != navigator_->SelectedDatabase())
            return;
        TDataSet &dataSet = *table->DataSet;
        switch (event.EventType) {
        case ceBeforeCancel: dataBrowser_->SQLBeforeCancel(dataSet); break;
        case ceBeforeClose: dataBrowser_->SQLBeforeClose(dataSet); break;
        case ceBeforeOpen: dataBrowser_->SQLBeforeOpen(dataSet); break;
        case ceAfterOpen: dataBrowser_->SQLAfterOpen(dataSet); break;
        case ceAfterScroll: dataBrowser_->SQLAfterScroll(dataSet); break;
        case ceAfterCancel: dataBrowser_->SQLAfterCancel(dataSet); break;
        case ceAfterClose: dataBrowser_->SQLAfterClose(dataSet); break;
        case ceAfterPost: dataBrowser_->SQLAfterPost(dataSet); break;
        case ceBeforePost: dataBrowser_->SQLBeforePost(dataSet); break;
        default: break;
        }
        return;
    }
    if (event.EventType == ceItemsChanged && event.ItemClass == typeid(TCVariables))
        transactions_->AutoCommitStale = true;
    // Only noted here: the model is in the middle of its change, the rebuild runs later. Until
    // then the list's rows may point at freed objects, and a paint must not read them.
    if (event.EventType == ceItemsChanged && navigator_->ListModel())
        navigator_->ListModel()->Forget();
    if (event.EventType == ceItemsChanged && pending_.Take(event))
        PostMessage(this, CM_UPDATEOBJECTS);
}

void TWClient::SessionEvent(std::type_index changedClass)
{
    if (changedClass == typeid(TSBookmarks))
        bookmarks_->BookmarksLoad();
}

void TWClient::CMUpdateObjects()
{
    if (destroyed_)
        return;
    ++updateObjectsCount_;
    QPointer<QWidget> focused = focusWidget();

    // The editor's result shows what may be gone; a row being edited stays, typed values and all.
    if (GetView() == vwSQLEditor) {
        TMySQLDataSet *result = editor_->ResultDataSet();
        if (result && result->Active() && result->State() == dsBrowse)
            result->Close();
    }

    // The variables go with every new server session, auto-commit among them.
    if (transactions_->AutoCommitStale)
        transactions_->RefreshAutoCommit();
    // The tree again: the selection stays where its objects still are (else their database,
    // else the server), and the content follows it.
    navigator_->NavigatorRefreshWhenIdle();
    if (focused)
        focused->setFocus();

    // Nothing left to show: no empty grid either.
    TMySQLDataSet *grid = dataBrowser_->GridDataSet();
    if (!grid || !grid->Active())
        dataBrowser_->ResultPanel()->hide();
    pending_.Done();
}

} // namespace vx
