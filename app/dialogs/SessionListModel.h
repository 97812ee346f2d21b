#pragma once

// The rows of the session list: name and last login of every stored session, in
// case-insensitive name order, then sorted by the chosen column.

#include <QAbstractTableModel>

#include <vector>

namespace vx {

class TSSession;
class TSSessions;

class TSessionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, LastLoginColumn = 1 };
    // Shown for a session that was never opened.
    static constexpr QStringView NeverText = u"never";

    explicit TSessionListModel(QObject *parent = nullptr);

    void Fill(const TSSessions &sessions);
    // -1: keep the order of Fill.
    void SortBy(int column);
    int SortColumn() const { return sortColumn_; }

    TSSession *SessionAt(int row) const;
    int RowOf(const TSSession *session) const;
    static QString LastLoginText(const TSSession &session);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void SetHeaders(const QString &name, const QString &lastLogin);

private:
    void Order();

    std::vector<TSSession *> rows_;
    int sortColumn_ = -1;
    QString headers_[2];
};

} // namespace vx
