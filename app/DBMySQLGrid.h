#pragma once

// The client window's data grid: a table view over a data set (through TDataGridModel) with
// row selection by keys and mouse, copying and pasting rows (plain text and the records
// format), select all, edit-length limits and title double-click auto-width. It knows nothing
// of the window: the window reacts to its signals and sets its model's look.

#include "access/DataSet.h"

#include <QString>
#include <QTableView>

#include <vector>

namespace vx {

class TDataGridModel;
class TMySQLDataSet;

class TDBMySQLGrid : public QTableView {
    Q_OBJECT
public:
    // The private clipboard format of copied rows (UTF-8 text).
    static const QString RecordsMimeType;

    explicit TDBMySQLGrid(QWidget *parent = nullptr);
    ~TDBMySQLGrid() override;

    void SetDataSet(TMySQLDataSet *dataSet);
    TMySQLDataSet *DataSet() const;
    TDataGridModel *GridModel() const { return model_; }

    // The field of the current column; nullptr without one.
    TField *SelectedField() const;
    // The selected rows' records, in record order; empty when no row is selected.
    std::vector<TRecordId> SelectedRecords() const;
    void ClearRowSelection();
    bool EditorOpen() const;

    // Modifiers and button of the latest key or mouse event (a title click reads them).
    Qt::KeyboardModifiers ShiftState() const { return shiftState_; }
    Qt::MouseButton LastButton() const { return lastButton_; }

    // The selected cell's text, or the selected rows as lines of separated values.
    virtual QString SelText() const;
    virtual void CopyToClipboard();
    virtual void PasteFromClipboard();
    virtual void SelectAll();

    // Enabled states of the main window's edit actions while the grid has the focus.
    bool CanCut() const;
    bool CanCopy() const;
    bool CanPaste() const;
    bool CanSelectAll() const;

Q_SIGNALS:
    // A click on a column's title (logical column), not one that ended a drag or a double click.
    void TitleClicked(int column);
    // The context menu was asked over the title row or over a data cell.
    void TitleMenuRequested(const QPoint &globalPosition);
    void CellMenuRequested(const QPoint &globalPosition);

protected:
    Qt::KeyboardModifiers shiftState_ = Qt::NoModifier;
    Qt::MouseButton lastButton_ = Qt::NoButton;

private:
    TDataGridModel *model_;
};

} // namespace vx
