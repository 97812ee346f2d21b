#pragma once

// A read-only list of text rows whose cells are made when they are asked for, mostly when
// they are shown: a list of thousands of rows then costs what is on screen, not one item
// object per row. The owner keeps the rows and hands a function that reads a cell.

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <functional>

class QAbstractItemView;

namespace vx {

class TTextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using TCellText = std::function<QString(int row, int column)>;

    explicit TTextTableModel(QObject *parent = nullptr);

    // The rows a view shows; null when its model is another kind.
    static TTextTableModel *Of(const QAbstractItemView *view);

    // The column captions; their number is the model's column count.
    void SetHeaders(const QStringList &headers);
    // Shown before the first column's text of every row.
    void SetIcon(const QIcon &icon) { icon_ = icon; }
    // Lists rows rows, read through text from now on; the views forget their selection.
    void Reset(int rows, TCellText text);
    void Clear() { Reset(0, {}); }
    QString Text(int row, int column) const;
    // The first row whose first column reads text; -1 when none does.
    int Find(const QString &text) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    QIcon icon_;
    int rows_ = 0;
    TCellText text_;
};

} // namespace vx
