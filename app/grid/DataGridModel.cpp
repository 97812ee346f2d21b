/*
 * Answers the view's queries from the data set as it stands and turns the data set's notifications
 * into model signals. Both sides meet in rows_, the row count the view was last told: the handlers
 * for state changes, inserts and removals compare it with a fresh DataSetRows() to choose between
 * an exact change and a full reset. A row number equals a record position except while a record is
 * being inserted, when RecordOfRow maps around the extra row. Typed text goes the other way
 * through setData, which brings the data set to the row and into edit before it stores the value.
 */
#include "app/grid/DataGridModel.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLTable.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace vx {

namespace {

// The small gray triangle of a sort key's title: up for ascending, down for descending.
QIcon SortMark(bool ascending)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    const QPolygonF up({QPointF(0, 6), QPointF(8, 6), QPointF(4, 1)}), down({QPointF(0, 2), QPointF(8, 2), QPointF(4, 7)});
    painter.drawPolygon(ascending ? up : down);
    return QIcon(pixmap);
}

} // namespace

TDataGridModel::TDataGridModel(QObject *parent) : QAbstractTableModel(parent) {}

TDataGridModel::~TDataGridModel()
{
    // dataSet_ is a QPointer, so it is null here when the data set was destroyed first; otherwise
    // the data set would keep notifying a dead observer.
    if (dataSet_)
        dataSet_->RemoveObserver(this);
}

void TDataGridModel::SetDataSet(TMySQLDataSet *dataSet)
{
    beginResetModel();
    if (dataSet_)
        dataSet_->RemoveObserver(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddObserver(this);
    // Column attributes belong to the old data set's fields, so they are dropped and SetColumn has
    // to be called again for the new ones.
    columns_.clear();
    rows_ = DataSetRows();
    endResetModel();
    Q_EMIT EditStateChanged();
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
    // Grows on demand: setting column 4 first leaves columns 0 to 3 with default attributes. A
    // column beyond the data set's fields is stored but not announced.
    if (size_t(column) >= columns_.size())
        columns_.resize(size_t(column) + 1);
    columns_[size_t(column)] = attributes;
    if (column < columnCount())
        Q_EMIT dataChanged(index(0, column), index(std::max(0, rows_ - 1), column));
}

// The reference points into columns_, so a SetColumn that grows the list or a SetDataSet ends its
// validity. Columns without attributes share one default object.
const TGridColumn &TDataGridModel::Column(int column) const
{
    static const TGridColumn none;
    return column >= 0 && size_t(column) < columns_.size() ? columns_[size_t(column)] : none;
}

// InsertPosition() is negative unless a record is being inserted: 10 records give 10 rows, and 11
// during an insert.
int TDataGridModel::DataSetRows() const
{
    if (!dataSet_ || !dataSet_->Active())
        return 0;
    return int(dataSet_->RecordCount()) + (dataSet_->InsertPosition() >= 0 ? 1 : 0);
}

int TDataGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int TDataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataSet_ ? 0 : dataSet_->FieldCount();
}

// A record in edit or insert is read through CurrentRecord(), so the row shows the values being
// typed rather than the stored ones.
TRecordId TDataGridModel::RecordOfRow(int row) const
{
    if (!dataSet_ || row < 0 || row >= rows_)
        return NoRecord;
    qint64 position = row;
    const qint64 inserting = dataSet_->InsertPosition();
    if (inserting >= 0) {
        if (row == inserting)
            return dataSet_->CurrentRecord();
        // Rows below the inserted one are shifted by one: with an insert at 3, row 2 reads
        // position 2, row 3 the new record and row 5 position 4.
        if (row > inserting)
            --position;
    } else if (dataSet_->State() == dsEdit && position == dataSet_->RecNo()) {
        return dataSet_->CurrentRecord();
    }
    return dataSet_->RecordAt(position);
}

QColor TDataGridModel::RowShade(const QColor &window)
{
    const int r = window.red(), g = window.green(), b = window.blue();
    // Blue is the top byte, so the comparison comes down to blue below 0x80. White becomes
    // 0xF0F0F0, while pure red (255, 0, 0) counts as dark and becomes (255, 15, 15).
    const quint32 bgr = quint32(b) << 16 | quint32(g) << 8 | quint32(r);
    if (bgr < 0x800000)
        return QColor(r | 0x0F, g | 0x0F, b | 0x0F);
    return QColor(r & ~0x0F, g & ~0x0F, b & ~0x0F);
}

QVariant TDataGridModel::data(const QModelIndex &index, int role) const
{
    TField *field = index.isValid() ? FieldOfColumn(index.column()) : nullptr;
    if (!field)
        return {};
    const TRecordId record = RecordOfRow(index.row());
    if (record == NoRecord)
        return {};
    return CellData(*field, record, field->IsNull(record), index, role);
}

void TDataGridModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    TField *field = index.isValid() ? FieldOfColumn(index.column()) : nullptr;
    // A record is looked up only when there is a field, so any record other than NoRecord also
    // guarantees that field may be dereferenced below.
    const TRecordId record = field ? RecordOfRow(index.row()) : NoRecord;
    const bool null = record != NoRecord && field->IsNull(record);
    for (QModelRoleData &roleData : roleDataSpan)
        if (record == NoRecord)
            roleData.clearData();
        else
            roleData.setData(CellData(*field, record, null, index, roleData.role()));
}

QVariant TDataGridModel::CellData(const TField &field, TRecordId record, bool null, const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::DisplayRole: {
        // The order of these tests matters: NULL text wins over the type placeholders, but with
        // NullText off a NULL binary cell still shows "<BLOB>" unless blob content is shown.
        if (null && Look.NullText)
            return QStringLiteral("<NULL>");
        if (IsBitField(field))
            return QStringLiteral("<BIT>");
        if (IsTextField(field) && !Look.ShowMemoContent)
            return QStringLiteral("<MEMO>");
        if (IsBinaryField(field) && !Look.ShowBlobContent)
            return QStringLiteral("<BLOB>");
        if (IsGeometryField(field) && !Look.ShowBlobContent)
            return QStringLiteral("<GEO>");
        if (null)
            return QString();
        return IsBlobField(field) ? field.AsString(record) : field.DisplayText(record);
    }
    case Qt::EditRole:
        // The editor gets the plain value, not the display format, and a NULL starts as empty
        // text.
        return null ? QString() : field.AsString(record);
    case Qt::ForegroundRole:
        return null ? QVariant(QColor(0x80, 0x80, 0x80)) : QVariant();
    // The first match wins: NULL colour, current row, column colour, odd-row shade, window colour.
    case Qt::BackgroundRole: {
        if (Look.NullBGColorEnabled && null)
            return Look.NullBGColor;
        if (Look.CurrRowBGColorEnabled && index.row() == CurrentRecNo)
            return Look.CurrRowBGColor;
        const QColor &columnColor = Column(index.column()).Color;
        // A column colour equal to the window colour counts as none, so such a column still takes
        // the odd-row shade.
        if (Look.IndexBGColorEnabled && columnColor.isValid() && columnColor != Look.WindowColor)
            return columnColor;
        if (Look.RowBGColorEnabled && index.row() % 2 == 1)
            return RowShade(Look.WindowColor);
        return Look.WindowColor;
    }
    case Qt::FontRole:
        if (Column(index.column()).Bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (Column(index.column()).RightAligned ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    TField *field = FieldOfColumn(section);
    if (!field)
        return {};
    if (role == Qt::DisplayRole)
        return field->DisplayLabel.isEmpty() ? field->FieldName : field->DisplayLabel;
    if (role == Qt::DecorationRole) {
        // A field was found, so dataSet_ is set. Only fields among the sort ranks get a mark.
        for (const TSortRank &rank : dataSet_->SortRanks())
            if (rank.Field == field)
                return SortMark(rank.Ascending);
        return {};
    }
    if (role == Qt::FontRole && Column(section).Bold) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    TField *field = FieldOfColumn(index.column());
    // Binary, text, bit and geometry cells wait for their viewers: read-only here.
    if (field && dataSet_->CanModify() && !field->ReadOnly && !IsBlobField(*field) && !IsBitField(*field) &&
        !IsGeometryField(*field))
        result |= Qt::ItemIsEditable;
    return result;
}

// Returns false on refusal. LastError() then holds the message, or is empty when the user has
// already been told, and the caller relies on that difference to avoid a second box.
bool TDataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *field = FieldOfColumn(index.column());
    if (role != Qt::EditRole || !field || index.row() >= rows_)
        return false;
    lastError_.clear();
    try {
        const qint64 inserting = dataSet_->InsertPosition();
        // During an insert the data set is not moved, as that would leave the new record.
        // Otherwise it moves only when it stands on another row.
        if (inserting < 0 && dataSet_->RecNo() != index.row())
            dataSet_->SetRecNo(index.row());
        // A data set already in edit or insert keeps its state, so several cells of one record
        // gather in the same edit.
        if (dataSet_->State() == dsBrowse)
            dataSet_->Edit();
        field->SetText(value.toString());
    } catch (const EAbort &) {
        return false; // refused, and said so already by the one who refused it
    } catch (const EVxError &error) {
        lastError_ = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

// A reset makes the view drop its current cell and selection, so CurrentRecordChanged follows once
// the new rows can be read, to let listeners place the cursor again.
void TDataGridModel::ResetRows()
{
    beginResetModel();
    rows_ = DataSetRows();
    endResetModel();
    Q_EMIT CurrentRecordChanged();
}

void TDataGridModel::ActiveChanged(TDataSet &)
{
    ResetRows();
    Q_EMIT EditStateChanged();
}
void TDataGridModel::Reset(TDataSet &) { ResetRows(); }
void TDataGridModel::CurrentChanged(TDataSet &) { Q_EMIT CurrentRecordChanged(); }

void TDataGridModel::StateChanged(TDataSet &)
{
    // Sent before the row count is checked, because going into edit changes the state without
    // changing the number of rows.
    Q_EMIT EditStateChanged();
    // An insert adds a row for the new record; leaving it removes that row again (a post
    // reports the record it added).
    const int rows = DataSetRows();
    if (rows == rows_)
        return;
    if (rows > rows_) {
        // With 10 records and an insert at 3, the count goes from 10 to 11 and old rows 3 to 9
        // become 4 to 10. rows_ changes between the begin and end calls, as Qt requires.
        const int at = int(dataSet_->InsertPosition());
        beginInsertRows({}, at, at);
        rows_ = rows;
        endInsertRows();
        // The view moved its current cell below the new row: the new record is the current one.
        Q_EMIT CurrentRecordChanged();
    } else {
        ResetRows();
    }
}

void TDataGridModel::RowsInserted(TDataSet &, qint64, qint64)
{
    const int rows = DataSetRows();
    // Posting an insert can leave the count as it was: 10 records plus the insert row make 11, and
    // so do 11 stored records. The rows are then only repainted, which keeps the view's selection.
    if (rows == rows_) {
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        return;
    }
    ResetRows();
}

void TDataGridModel::RowsRemoved(TDataSet &, qint64 first, qint64 last)
{
    // An exact removal is announced only when the numbers agree: from 10 rows, removing 2 to 4
    // must leave 7. Any other count means the view and data set differ by more than this range,
    // and a reset brings them together.
    if (DataSetRows() != rows_ - int(last - first + 1)) {
        ResetRows();
        return;
    }
    beginRemoveRows({}, int(first), int(last));
    rows_ = DataSetRows();
    endRemoveRows();
}

void TDataGridModel::RowChanged(TDataSet &, qint64 row)
{
    // A row the view does not know yet, or an empty column range, would give invalid indexes.
    if (row >= 0 && row < rows_ && columnCount() > 0)
        Q_EMIT dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
}

} // namespace vx
