// The data browser's launcher of the chart window: for the grid's column or the column chosen
// in the navigator or the list.

#include "app/panes/DataBrowserPane.h"

#include "access/MySQLTable.h"
#include "app/base/ActionBinder.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/dialogs/DChart.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/Table.h"
#include "settings/Preferences.h"

#include <QWidget>

#include <memory>

namespace vx {

using namespace Qt::StringLiterals;

void TDataBrowserPane::aFExportChartExecute()
{
    TPPreferences *prefs = actions_.Preferences();
    if (!prefs || !connection_)
        return;
    QWidget *control = window_->focusWidget();
    TMySQLDataSet *dataSet = nullptr;
    TField *field = nullptr;
    QString caption;
    // Made for a column whose rows are not all at hand; lives while the window shows.
    std::unique_ptr<TMySQLDataSet> query;

    if (OwnsGridControl(control)) {
        dataSet = Grid()->DataSet();
        field = Grid()->SelectedField();
        if (!dataSet || !field)
            return;
        if (auto *table = qobject_cast<TMySQLTable *>(dataSet))
            caption = table->TableName + u'.' + field->FieldName;
        else
            caption = prefs->LoadStr(362) + u" - "_s + field->FieldName;
    } else if (const std::optional<TChosenColumn> chosen = sight_.ChosenColumn ? sight_.ChosenColumn() : std::nullopt) {
        TCDatabase *database = connection_->DatabaseByName(chosen->Database);
        TCTable *table = database ? database->TableByName(chosen->Table) : nullptr;
        TCField *column = table && table->GetFields() ? table->FieldByName(chosen->Column) : nullptr;
        if (!column)
            return;
        caption = table->Name + u'.' + column->Name;
        TMySQLTable *browsing = table->GetDataSet();
        if (browsing && browsing->Active() && !browsing->LimitedDataReceived()) {
            dataSet = browsing;
        } else {
            query = std::make_unique<TMySQLDataSet>();
            // A failed query leaves the data set closed: the chart shows no bars, the model
            // has shown the error.
            connection_->RunSQL(query.get(), u"SELECT "_s + connection_->EscapeIdentifier(column->Name) + u" FROM "_s
                                                 + connection_->EscapeIdentifier(database->Name) + u'.'
                                                 + connection_->EscapeIdentifier(table->Name) + u';');
            dataSet = query.get();
        }
        field = dataSet->Active() ? dataSet->FindField(column->Name) : nullptr;
    } else {
        return;
    }

    TDChart *chart = DChart();
    chart->Connection = connection_;
    chart->DataSet = dataSet;
    chart->Fields = field ? QList<TField *>{field} : QList<TField *>{};
    chart->setWindowTitle(caption);
    chart->Execute();
}

} // namespace vx
