/*
 * Serves a flat table whose cell texts come from a function supplied through Reset, with no text
 * stored here but the captions. The views' requests reach that function through data and Text,
 * which checks the bounds first. The function must stay callable, and the row count right, until
 * the next Reset.
 */
#include "settings/forms/TextTableModel.h"

#include <QAbstractItemView>

namespace vx {

TTextTableModel::TTextTableModel(QObject *parent) : QAbstractTableModel(parent) {}

TTextTableModel *TTextTableModel::Of(const QAbstractItemView *view)
{
    // Null also for a view that has no model; the view itself must not be null.
    return qobject_cast<TTextTableModel *>(view->model());
}

void TTextTableModel::SetHeaders(const QStringList &headers)
{
    // With the same number of columns the rows and the views' selection survive: three new
    // captions for three old ones just announce sections 0 to 2. Another number changes the
    // table's shape and needs a full reset.
    if (headers.size() == headers_.size()) {
        headers_ = headers;
        if (!headers_.isEmpty())
            emit headerDataChanged(Qt::Horizontal, 0, int(headers_.size()) - 1);
        return;
    }
    beginResetModel();
    headers_ = headers;
    endResetModel();
}

void TTextTableModel::Reset(int rows, TCellText text)
{
    beginResetModel();
    // Without a function there are no rows, so Text never calls an empty one, which would throw.
    // It must be tested before the move below.
    rows_ = text ? rows : 0;
    text_ = std::move(text);
    endResetModel();
}

QString TTextTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= headers_.size())
        return {};
    return text_(row, column);
}

int TTextTableModel::Find(const QString &text) const
{
    // Calls the cell function once per row up to the match, so a miss costs a pass over the whole
    // list.
    for (int row = 0; row < rows_; ++row)
        if (Text(row, 0) == text)
            return row;
    return -1;
}

int TTextTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int TTextTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant TTextTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0 && !icon_.isNull())
        return icon_;
    return {};
}

QVariant TTextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vx
