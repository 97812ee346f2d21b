#pragma once

// The data grid as the export reads it: its data set, the fields of its shown columns in the
// order the user sees them, and its selected rows in the order they were selected.

#include "tools/ExportGrid.h"

namespace vx {

class TDBMySQLGrid;

class TGridExportAdapter : public TTExportGrid {
public:
    explicit TGridExportAdapter(TDBMySQLGrid &grid) : grid_(grid) {}

    TDataSet &DataSet() const override;
    std::vector<TField *> VisibleFields() const override;
    std::vector<qint64> SelectedRecNos() const override;

private:
    TDBMySQLGrid &grid_;
};

} // namespace vx
