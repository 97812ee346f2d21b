/*
 * Feeds a two-column table view with sessions and keeps the rows in the wanted order. Fill stores
 * the session pointers in rows_, SortBy changes the remembered column, and both run Order inside a
 * model reset, so views drop their old indexes. The model does not own the sessions: once one is
 * deleted, Fill has to run again before the rows are read.
 */
#include "app/dialogs/SessionListModel.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/forms/ImageList.h"

#include <QLocale>

#include <algorithm>

namespace vx {

TSessionListModel::TSessionListModel(QObject *parent) : QAbstractTableModel(parent) {}

void TSessionListModel::Fill(const TSSessions &sessions)
{
    beginResetModel();
    rows_.clear();
    for (int i = 0; i < sessions.Count(); ++i) {
        TSSession *session = sessions[i];
        // After the last one whose name is smaller in upper case.
        const QString key = session->Name.toUpper();
        // The scan runs to the end, and a new row lands before rows of equal name: "a" followed by
        // "A" gives "A", "a".
        auto position = rows_.begin();
        for (auto it = rows_.begin(); it != rows_.end(); ++it)
            if ((*it)->Name.toUpper() < key)
                position = it + 1;
        rows_.insert(position, session);
    }
    Order();
    endResetModel();
}

// Sorts the present rows in place; with -1 they stay as they stand until the next Fill.
void TSessionListModel::SortBy(int column)
{
    beginResetModel();
    sortColumn_ = column;
    Order();
    endResetModel();
}

void TSessionListModel::Order()
{
    if (sortColumn_ == NameColumn)
        std::stable_sort(rows_.begin(), rows_.end(), [](const TSSession *a, const TSSession *b) {
            // The sort is stable, so names that differ only in case keep the order they had.
            return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
        });
    else if (sortColumn_ == LastLoginColumn)
        // Newest first; never opened (0) counts as the oldest.
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const TSSession *a, const TSSession *b) { return a->LastLogin > b->LastLogin; });
}

TSSession *TSessionListModel::SessionAt(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

int TSessionListModel::RowOf(const TSSession *session) const
{
    const auto it = std::find(rows_.begin(), rows_.end(), session);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

QString TSessionListModel::LastLoginText(const TSSession &session)
{
    if (session.LastLogin == 0)
        return NeverText.toString();
    return QLocale().toString(DayNumberToDateTime(session.LastLogin), QLocale::ShortFormat);
}

int TSessionListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TSessionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TSessionListModel::data(const QModelIndex &index, int role) const
{
    // A row out of range gives null here and so an empty value below.
    const TSSession *session = SessionAt(index.row());
    if (!session)
        return {};
    if (role == Qt::DisplayRole)
        return index.column() == NameColumn ? session->Name : LastLoginText(*session);
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return SmallImages().Icon(session->ImageIndex);
    return {};
}

QVariant TSessionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return headers_[section];
    return {};
}

void TSessionListModel::SetHeaders(const QString &name, const QString &lastLogin)
{
    headers_[0] = name;
    headers_[1] = lastLogin;
    // Views show the old titles until this signal makes them ask headerData again.
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

} // namespace vx
