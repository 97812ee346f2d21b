#pragma once

// The client window's data grid: a table view over a data set (through TDataGridModel) with
// row selection by keys and mouse, copying and pasting rows (plain text and the records
// format), select all, edit-length limits and title double-click auto-width. It knows nothing
// of the window: the window reacts to its signals and sets its model's look.

#include "access/DataSet.h"
#include "settings/forms/StdCtrls_Ext.h"

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>
#include <vector>

class QLineEdit;

namespace vx {

class TDataGridModel;
class TFindDialog;
class TMySQLDataSet;

class TDBMySQLGrid : public QTableView, public TEditActionTarget {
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
    bool CanDelete() const;

    // The main window's edit and search actions while the grid (or its cell editor) has the focus.
    bool ExecuteAction(QAction *action) override;
    bool UpdateAction(QAction *action) override;
    // The borrowed find dialog's handlers: a find in the selected column, and giving it back.
    virtual void FindDialogFind(TFindDialog &dialog);
    virtual void FindDialogClose(TFindDialog &dialog);
    // A find found nothing (the dialog, the text); without a handler a box says so.
    std::function<void(TFindDialog &, const QString &)> OnSearchNotFound;

    // Posts the record being edited (the open editor's text first); false after the one
    // message when the post failed: the record stays in edit with its typed values.
    bool PostEdit();
    // Cancels the record's edit and closes the editor.
    void CancelEdit();
    // Whether a record's row is selected; selects or unselects it.
    bool RowSelected(int row) const;
    void SetRowSelected(int row, bool selected);
    // Sets a column's width to its widest text plus 5 pixels (a title double-click).
    void AutoWidth(int column);
    // The separator between values in copied lines.
    static QChar ListSeparator();

Q_SIGNALS:
    // A click on a column's title (logical column), not one that ended a drag or a double click.
    void TitleClicked(int column);
    // The context menu was asked over the title row or over a data cell.
    void TitleMenuRequested(const QPoint &globalPosition);
    void CellMenuRequested(const QPoint &globalPosition);
    // A paste of rows changed the data set's record count by this many (rows it replaced and
    // rows it added); the server holds the same change.
    void RowsPasted(qint64 change);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The scroll bar's line steps move one record.
    void ScrollBarAction(int action);

    Qt::KeyboardModifiers shiftState_ = Qt::NoModifier;
    Qt::MouseButton lastButton_ = Qt::NoButton;

private:
    // Posts or cancels a pending edit; false (the error shown) when the record stays in edit.
    bool ToBrowseMode(TMySQLDataSet &dataSet);
    // Puts the view's current cell on the data set's current record.
    void FollowDataSet();
    // Moves the data set to a row; false after the one message when the edit could not be posted.
    bool MoveToRow(int row);
    void ShowError(const std::exception &error);
    // The visible columns in display order.
    std::vector<int> VisibleColumns() const;
    QString RecordsText() const;
    QString ValueText(TField &field, TRecordId record, bool displayText) const;
    // The open cell editor; nullptr when none.
    QLineEdit *Editor() const;
    // Whether the selected cell may be changed; puts its record into edit state.
    bool CanEditModify();
    void Cut();
    void Copy();
    void Paste();
    void Delete();
    void Find(QAction *action);
    void GiveBackFindDialog();

    TDataGridModel *model_;
    bool following_ = false;
    bool posting_ = false;
    bool titleDblClicked_ = false;
    int wheelDelta_ = 0;
    bool findContinue_ = false;
    // The find dialog while it is borrowed, with its owner's handlers.
    QPointer<TFindDialog> findDialog_;
    std::function<void(TFindDialog &)> savedOnClose_, savedOnFind_, savedOnShow_;
};

} // namespace vx
