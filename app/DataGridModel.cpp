/*
 * Presents a data set as a Qt table model, with fields as columns and records as rows, and keeps
 * display attributes per column beside it. The model is registered as an observer of the set it
 * holds, and leaves it on replacement or destruction. Views learn of a new set through a model
 * reset.
 */
#include "app/DataGridModel.h"

#include "access/MySQLDataSet.h"

namespace vx {

TDataGridModel::TDataGridModel(QObject *parent) : QAbstractTableModel(parent) {}

TDataGridModel::~TDataGridModel()
{
    if (dataSet_)
        dataSet_->RemoveObserver(this);
}

void TDataGridModel::SetDataSet(TMySQLDataSet *dataSet)
{
    // The reset encloses the whole swap, so views ask for the counts again only once the new set
    // is in place.
    beginResetModel();
    if (dataSet_)
        dataSet_->RemoveObserver(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddObserver(this);
    // Attributes do not carry over to the new set, so SetColumn must follow SetDataSet.
    columns_.clear();
    endResetModel();
}

TMySQLDataSet *TDataGridModel::DataSet() const { return dataSet_; }

TField *TDataGridModel::FieldOfColumn(int column) const
{
    if (!dataSet_ || column < 0 || column >= dataSet_->FieldCount())
        return nullptr;
    return dataSet_->Fields()[size_t(column)].get();
}

void TDataGridModel::SetColumn(int column, const TGridColumn &attributes)
{
    if (column < 0)
        return;
    // Grows on demand: setting column 3 of an empty list makes four entries, with 0 to 2 at their
    // defaults.
    if (size_t(column) >= columns_.size())
        columns_.resize(size_t(column) + 1);
    columns_[size_t(column)] = attributes;
}

const TGridColumn &TDataGridModel::Column(int column) const
{
    // The static default gives columns that were never set something to refer to.
    static const TGridColumn none;
    return column >= 0 && size_t(column) < columns_.size() ? columns_[size_t(column)] : none;
}

int TDataGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, which has no children in a table. An inactive set has no rows,
    // though columnCount still reports its fields.
    return parent.isValid() || !dataSet_ || !dataSet_->Active() ? 0 : int(dataSet_->RecordCount());
}

int TDataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataSet_ ? 0 : dataSet_->FieldCount();
}

QVariant TDataGridModel::data(const QModelIndex &, int) const { return {}; }
QVariant TDataGridModel::headerData(int, Qt::Orientation, int) const { return {}; }
Qt::ItemFlags TDataGridModel::flags(const QModelIndex &index) const { return QAbstractTableModel::flags(index); }
bool TDataGridModel::setData(const QModelIndex &, const QVariant &, int) { return false; }
bool TDataGridModel::canFetchMore(const QModelIndex &) const { return false; }
void TDataGridModel::fetchMore(const QModelIndex &) {}

void TDataGridModel::ActiveChanged(TDataSet &) {}
void TDataGridModel::Reset(TDataSet &) {}
void TDataGridModel::CurrentChanged(TDataSet &) {}
void TDataGridModel::StateChanged(TDataSet &) {}
void TDataGridModel::RowsInserted(TDataSet &, qint64, qint64) {}
void TDataGridModel::RowsRemoved(TDataSet &, qint64, qint64) {}
void TDataGridModel::RowChanged(TDataSet &, qint64) {}

} // namespace vx
