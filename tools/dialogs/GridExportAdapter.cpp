/*
 * Reads the live grid on every call and caches nothing, so the export sees the column order,
 * hidden columns and selection of that moment.
 */
#include "tools/dialogs/GridExportAdapter.h"

#include "access/MySQLDataSet.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace vx {

TDataSet &TGridExportAdapter::DataSet() const
{
    return *grid_.DataSet();
}

std::vector<TField *> TGridExportAdapter::VisibleFields() const
{
    std::vector<TField *> fields;
    const QHeaderView *header = grid_.horizontalHeader();
    // Visual positions are walked and translated to model columns: if column 2 was dragged to the
    // front, visual 0 yields 2 and its field comes first.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!grid_.isColumnHidden(column))
            if (TField *field = grid_.GridModel()->FieldOfColumn(column))
                fields.push_back(field);
    }
    return fields;
}

std::vector<qint64> TGridExportAdapter::SelectedRecNos() const
{
    // A row of the grid is the record of that number.
    std::vector<qint64> rows;
    // Ranges can share rows, so 3-4 followed by 4-5 gives 3, 4, 5.
    for (const QItemSelectionRange &range : grid_.selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
    return rows;
}

} // namespace vx
