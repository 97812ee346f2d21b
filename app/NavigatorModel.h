#pragma once

// The navigator's tree: the session's server, its databases and their objects down to each
// table's keys, columns, foreign keys and triggers, loaded from the cached model on demand.

#include <QAbstractItemModel>

#include <functional>

namespace vx {

class TCConnection;

class TNavigatorModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TNavigatorModel(TCConnection *connection, QObject *parent = nullptr);
    ~TNavigatorModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Caption editing: whether a node may be edited, and the commit (false keeps the caption).
    std::function<bool(const QModelIndex &)> CanEdit;
    std::function<bool(const QModelIndex &, const QString &)> OnEdited;

private:
    TCConnection *connection_;
};

} // namespace vx
