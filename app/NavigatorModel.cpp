/*
 * An item model with one column and no rows: index() and parent() give invalid indexes and data()
 * an empty variant, which agrees with the zero count, so a view on it shows no nodes.
 */
#include "app/NavigatorModel.h"

namespace vx {

TNavigatorModel::TNavigatorModel(TCConnection *connection, QObject *parent)
    : QAbstractItemModel(parent), connection_(connection)
{
}

TNavigatorModel::~TNavigatorModel() = default;

QModelIndex TNavigatorModel::index(int, int, const QModelIndex &) const { return {}; }
QModelIndex TNavigatorModel::parent(const QModelIndex &) const { return {}; }
int TNavigatorModel::rowCount(const QModelIndex &) const { return 0; }
int TNavigatorModel::columnCount(const QModelIndex &) const { return 1; }
QVariant TNavigatorModel::data(const QModelIndex &, int) const { return {}; }

} // namespace vx
