#pragma once

// What an export reads of a data grid: its data set, the fields of its visible columns in
// column order, and its selected rows in the order they were selected.

#include <QtGlobal>

#include <vector>

namespace vx {

class TDataSet;
class TField;

class TTExportGrid {
public:
    virtual ~TTExportGrid() = default;
    virtual TDataSet &DataSet() const = 0;
    virtual std::vector<TField *> VisibleFields() const = 0;
    // Record numbers (as TDataSet::RecNo counts them) in selection order.
    virtual std::vector<qint64> SelectedRecNos() const = 0;
};

} // namespace vx
