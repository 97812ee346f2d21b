/*
 * A table view that leaves its data set to the TDataGridModel it creates, so setting the set and
 * finding a column's field go through the model, while row selection and editing state come from
 * QTableView.
 */
#include "app/DBMySQLGrid.h"

#include "access/MySQLDataSet.h"
#include "app/DataGridModel.h"

#include <QHeaderView>

namespace vx {

const QString TDBMySQLGrid::RecordsMimeType = QStringLiteral("application/x-vellomarix-records");

TDBMySQLGrid::TDBMySQLGrid(QWidget *parent) : QTableView(parent), model_(new TDataGridModel(this))
{
    // setModel takes no ownership; the model is deleted as the grid's child.
    setModel(model_);
    verticalHeader()->hide();
}

TDBMySQLGrid::~TDBMySQLGrid() = default;

void TDBMySQLGrid::SetDataSet(TMySQLDataSet *dataSet) { model_->SetDataSet(dataSet); }
TMySQLDataSet *TDBMySQLGrid::DataSet() const { return model_->DataSet(); }
// Without a current cell the index is invalid and its column is -1, for which FieldOfColumn gives
// nullptr.
TField *TDBMySQLGrid::SelectedField() const { return model_->FieldOfColumn(currentIndex().column()); }
std::vector<TRecordId> TDBMySQLGrid::SelectedRecords() const { return {}; }
void TDBMySQLGrid::ClearRowSelection() { clearSelection(); }
bool TDBMySQLGrid::EditorOpen() const { return state() == QAbstractItemView::EditingState; }
QString TDBMySQLGrid::SelText() const { return {}; }
void TDBMySQLGrid::CopyToClipboard() {}
void TDBMySQLGrid::PasteFromClipboard() {}
void TDBMySQLGrid::SelectAll() {}
bool TDBMySQLGrid::CanCut() const { return false; }
bool TDBMySQLGrid::CanCopy() const { return false; }
bool TDBMySQLGrid::CanPaste() const { return false; }
bool TDBMySQLGrid::CanSelectAll() const { return false; }

} // namespace vx
