#pragma once

// The rows of a data set as the grid shows them: read through the data set's observer, never
// copied; a cell's text and colours are made in data() for the cells on screen only. Column i
// is the data set's field i (FieldNo i + 1); the view's header orders and hides them.

#include "access/DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStringList>

#include <vector>

namespace vx {

class TMySQLDataSet;

// How cells look, from the preferences.
struct TGridLook {
    bool NullText = true;            // "<NULL>" in NULL cells
    bool ShowMemoContent = false;    // text columns show their text, else "<MEMO>"
    bool ShowBlobContent = false;    // binary and geometry columns show theirs, else "<BLOB>"/"<GEO>"
    bool NullBGColorEnabled = false;
    QColor NullBGColor;
    bool CurrRowBGColorEnabled = false;
    QColor CurrRowBGColor;
    bool IndexBGColorEnabled = false;
    bool RowBGColorEnabled = false;
    QColor WindowColor = Qt::white;
};

// What the window decides per column after the data set opened.
struct TGridColumn {
    bool Bold = false;               // primary-key field
    QColor Color;                    // invalid: the window colour; key columns get a shade
    bool RightAligned = false;
    QStringList PickList;            // an ENUM column's members, offered by its editor
};

class TDataGridModel : public QAbstractTableModel, public TDataSetObserver {
    Q_OBJECT
public:
    explicit TDataGridModel(QObject *parent = nullptr);
    ~TDataGridModel() override;

    // nullptr: no rows, no columns.
    void SetDataSet(TMySQLDataSet *dataSet);
    TMySQLDataSet *DataSet() const;
    // The field of a model column; nullptr outside.
    TField *FieldOfColumn(int column) const;

    TGridLook Look;
    void SetColumn(int column, const TGridColumn &attributes);
    const TGridColumn &Column(int column) const;
    // The record painted in the current-row colour; -1: none.
    qint64 CurrentRecNo = -1;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A painted cell asks several roles at once: its field, record and NULL are found once.
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The shade of odd rows: every colour channel's low four bits set on a dark colour (as a
    // 0x00BBGGRR number below 0x800000), cleared on a light one.
    static QColor RowShade(const QColor &window);
    // The record shown in a row (the edit buffer's record while it is edited); NoRecord outside.
    TRecordId RecordOfRow(int row) const;
    // The message of the last text setData refused.
    QString LastError() const { return lastError_; }

    // TDataSetObserver
    void ActiveChanged(TDataSet &) override;
    void Reset(TDataSet &) override;
    void CurrentChanged(TDataSet &) override;
    void StateChanged(TDataSet &) override;
    void RowsInserted(TDataSet &, qint64 first, qint64 last) override;
    void RowsRemoved(TDataSet &, qint64 first, qint64 last) override;
    void RowChanged(TDataSet &, qint64 row) override;

Q_SIGNALS:
    // The data set's cursor moved (or the rows were read again).
    void CurrentRecordChanged();
    // The data set went into or out of edit or insert, or opened or closed.
    void EditStateChanged();

private:
    QPointer<TMySQLDataSet> dataSet_;
    void ResetRows();
    QVariant CellData(const TField &field, TRecordId record, bool null, const QModelIndex &index, int role) const;
    // Model rows known to the view: the data set's records plus the one being inserted.
    int DataSetRows() const;

    std::vector<TGridColumn> columns_;
    int rows_ = 0;
    QString lastError_;
};

} // namespace vx
