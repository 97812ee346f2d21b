#pragma once

// The data browser: the grid with its blob pane and result status, the browser's tool bar
// (limit, offset and filter), the grid's menus, its binding to the data sets it shows and the
// record actions. It reaches the main actions only through its action binder, reads the
// window's view and selection through the functions it is given, and tells the window what
// changed by signals. The grid also shows the SQL editor's result.

#include "access/DataSet.h"
#include "access/MySQLDataSet.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QWidget;

namespace vx {

class TActionBinder;
class TBlobPane;
class TCConnection;
class TCField;
class TCTable;
class TDBMySQLGrid;
class TPPreferences;

// A column of the model by its names.
struct TChosenColumn {
    QString Database, Table, Column;
};

// What the pane reads of its window, asked when needed.
struct TBrowserSight {
    // The view the window shows (vwObjectBrowser ...).
    std::function<quint8()> View;
    // The navigator's selected kind, and its table or view object (null: none).
    std::function<int()> SelectedKind;
    std::function<TCTable *()> SelectedTable;
    // The SQL editor's result data set.
    std::function<TMySQLDataSet *()> ResultDataSet;
    // The folder files are chosen in first, and its change after a choice.
    std::function<QString()> ExplorerFolder;
    std::function<void(const QString &)> SetExplorerFolder;
    // The column chosen in the navigator or the object list while one of them has the focus;
    // nullopt otherwise.
    std::function<std::optional<TChosenColumn>()> ChosenColumn;
};

class TDataBrowserPane : public QObject {
    Q_OBJECT
public:
    // window: the parent of the pane's widgets, menus and boxes. The window then makes the
    // pane's parts where its own focus order has them: controls, menus, the tool bar's content.
    TDataBrowserPane(QWidget *window, TCConnection *connection, TActionBinder &actions, TBrowserSight sight);
    ~TDataBrowserPane() override;
    void CreateControls();
    void CreateMenus();
    void CreateToolBar();

    // The window gives the connection back: nothing is asked of it any more.
    void Release();
    // The window goes away: nothing is posted or shown any more.
    void SetClosing() { closing_ = true; }

    // The widgets the window lays out.
    QToolBar *ToolBar() const { return tbBrowser_; }
    QWidget *ResultPanel() const { return pResult_; }
    QStatusBar *ResultStatusBar() const { return sbResult_; }
    QMenu *GridMenu() const { return mGrid_; }
    QMenu *GridTitleMenu() const { return mGridTitle_; }
    // The grid: the entry point of whatever acts on the rows shown (export, print, find).
    TDBMySQLGrid *Grid() const { return fGrid_; }
    TBlobPane *BlobPane() const { return fBlob_; }
    // Whether the control is the grid or its cell editor.
    bool OwnsGridControl(const QWidget *control) const;
    // The blob pane's height while it shows (-1: hidden); the window keeps it in the session.
    int BlobHeight() const;
    QSplitter *BlobSplitter() const { return sBlob_; }

    // The data set the grid shows (null: none). Switching keeps the column state of the
    // one left: in the table's desktop, or for the editor's result by position.
    TMySQLDataSet *GridDataSet() const { return gridDataSet_; }
    void SetGridDataSet(TMySQLDataSet *dataSet);
    // Posts the grid's row (after taking the focus back from the blob pane when asked); a
    // failing post is shown and gives false.
    bool PostRow(bool fromBlob);
    // The error box of the grid's data sets for that one.
    void BindErrors(TMySQLDataSet &dataSet);

    // Sets the columns up for the data set the grid shows (menus, looks, remembered state).
    void GridSetup(QObject *sender);
    // The data set events of the grid's data sets (the table's arrive as change events).
    void SQLBeforeOpen(TDataSet &dataSet);
    void SQLAfterOpen(TDataSet &dataSet);
    void SQLBeforeClose(TDataSet &dataSet);
    void SQLAfterClose(TDataSet &dataSet);
    void SQLAfterScroll(TDataSet &dataSet);
    void SQLBeforePost(TDataSet &dataSet);
    void SQLAfterPost(TDataSet &dataSet);
    void SQLBeforeCancel(TDataSet &dataSet);
    void SQLAfterCancel(TDataSet &dataSet);
    // The model's column a grid field shows; Browsed: the data browser's table.
    TCField *ModelColumn(TMySQLDataSet &dataSet, TField &field, TCTable *browsed) const;
    void ResultStatus(TDataSet &dataSet);
    // The delete, edit and post errors of the shown data sets: Abort, Retry or Ignore; none of
    // them drops the typed values.
    void DataSetError(TDataSet &dataSet, const EDatabaseError &error, TDataAction &action);
    // The fields' input handlers: bad input shows a box and is refused (EAbort).
    void FieldSetText(TField &field, const QString &text);
    void WideFieldSetText(TField &field, const QString &text);
    void ConvertErrorBox(const TField &field, const QString &text, const QString &message);
    // The connection's hook for values that do not convert: one box per opening, then NULL.
    void ConnectionConvertError(TField *field, const QString &text, std::exception_ptr error);
    // Message boxes about unconvertible values since the data set opened last.
    int ConvertErrorBoxes() const { return convertErrorBoxes_; }
    // The grid gets the focus with its editor open.
    void CMActivateGrid();
    // The column check: the blob pane for the selected cell; cell moves run it through a 0 ms
    // timer, so holding a key over pictures decodes the last one only.
    void FGridColEnter();
    // A blob cell's value to a file, and from a file (a text column's as text).
    void FGridCopyToExecute();
    void FGridPasteFromExecute();

    // The query: the selected table's rows as the tool bar asks for them.
    void DataBrowserQuery(QObject *sender);
    void FLimitEnabledClick();
    void FLimitChange();
    void FFilterChange();
    void FFilterApplyClick();
    void FLimitApplyClick();
    void aPPreviousExecute();
    void aPNextExecute();
    // A filter from outside (an address): fills the box, runs nothing until applied.
    void SetBrowserFilter(const QString &filter);
    // An address's filter and offset replace the tool bar's: cleared first, then set and
    // applied (apply) or only shown.
    void ClearBrowserQuery();
    void ApplyAddressQuery(const std::optional<QString> &filter, const std::optional<QString> &offset);
    // The data browser's limit and filters as the table had them.
    void RestoreBrowserSettings(TCTable *table);
    // Limit and filter apply only while a table is chosen.
    void SetApplyEnabled(bool enabled);
    // Texts and hints of the tool bar and the grid menu.
    void ApplyTexts(TPPreferences &prefs);
    // The grid's font and colours from the preferences, also while it shows rows.
    void ApplyGridLook(TPPreferences &prefs);
    // Columns sized to their values grow with the values that come into view (never shrink).
    void WatchColumnWidths();
    void WidenShownColumns();

    // Rebuilds the grid popup's quick filters and sort items for the current cell.
    void MGridPopup();
    // The quick filters of the cell: value items, IS NULL items, and Remove for a filtered table.
    void FillQuickFilters(TMySQLDataSet *dataSet, TField *field);
    void QuickFilterRemoveClick();
    // condition: column operator and value as the item shows them.
    void QuickFilterItemClick(const QString &column, const QString &op, const QVariant &value);
    // A prompt item of the quick filters: the value asked with the quick filter dialog, starting
    // with the cell's text; Cancel changes nothing.
    void QuickFilterPromptClick(const QString &column, const QString &op, const QString &start);
    void FGridTitleClick(int column);
    void aVSortAscExecute();
    void aVSortDescExecute();
    void MGridTitlePopup();
    void ColumnItemClick(int item);
    void IndexItemClick(int item);
    void aDInsertRecordExecute();
    void aDDeleteRecordExecute();
    // The grid's go to: the primary key's values on the browsed table, else a line number.
    void GridGoto();
    // The grid's chart check: no selected rows and a numeric or date/time column.
    void UpdateChartAction();
    // Charts the grid's selected column, or the column chosen in the navigator or the list.
    void aFExportChartExecute();
    // The grid's focus: the record actions and their keys follow it.
    void FGridEnter();
    void FGridExit();
    bool GridBound() const { return gridBound_; }
    // The record actions on the grid's cell: edit it as a double-click does, set it to NULL.
    void FGridEditExecute();
    void FGridEmptyExecute();
    // Whether the control is part of the blob pane; its editors post and cancel the grid's
    // record while they have the focus, and the run key posts meanwhile.
    bool OwnsBlobControl(const QWidget *control) const;
    void FBlobEnter();
    void FBlobExit();
    bool ColumnDragged = false;
    // Column state of the editor's result by position, kept while the grid shows another.
    QList<bool> ResultColumnVisible;
    QList<int> ResultColumnWidths;
    QList<int> ResultColumnFields;

signals:
    // The status bar's figures changed (rows, position, selection).
    void StatusChanged();
    // The query's place changed: the address follows.
    void AddressChanged();
    // Insert and delete were enabled anew.
    void RecordActionsChanged();
    // The grid's selected rows or cell changed.
    void SelectionChanged();

private:
    void CreateBlobPane();
    void UpdatePagingActions();
    void UpdateRecordActions();
    // Post and cancel serve the grid's record while the grid or the blob pane has the focus.
    void BindRowActions(bool bind);
    void UpdateRowActions();
    void PostRecord();
    void CancelRecord();
    void SortBy(TMySQLDataSet &dataSet, const TMySQLDataSetSortRanks &ranks);
    // The browsed table's known row count changed by this many rows.
    void CountTableRows(const TDataSet &dataSet, qint64 change);
    void BrowserAfterOpen(TDataSet &dataSet);
    QWidget *Window() const { return window_; }

    QWidget *window_;
    TCConnection *connection_;
    TActionBinder &actions_;
    TBrowserSight sight_;
    bool closing_ = false;

    QToolBar *tbBrowser_ = nullptr;
    QCheckBox *fLimitEnabled_ = nullptr;
    QSpinBox *fOffset_ = nullptr;
    QSpinBox *fLimit_ = nullptr;
    QAction *fLimitApply_ = nullptr;
    QCheckBox *fFilterEnabled_ = nullptr;
    QComboBox *fFilter_ = nullptr;
    QAction *fFilterApply_ = nullptr;
    QWidget *pResult_ = nullptr;
    QSplitter *sBlob_ = nullptr;
    TDBMySQLGrid *fGrid_ = nullptr;
    QWidget *pBlob_ = nullptr;
    TBlobPane *fBlob_ = nullptr;
    QStatusBar *sbResult_ = nullptr;
    QTimer *colEnterTimer_ = nullptr;
    // The grid's key filter for the blob pane; goes with the pane, before the grid.
    QPointer<QObject> gridKeyHook_;
    QMenu *mGrid_ = nullptr;
    QMenu *mGridTitle_ = nullptr;
    QMenu *gmFilter_ = nullptr;

    int convertErrorBoxes_ = 0;
    int convertErrorsHidden_ = 0;
    bool convertBoxQueued_ = false;
    bool settingText_ = false;
    QString convertMessage_;
    QPointer<TDataSet> convertDataSet_;
    QHash<QString, QList<QKeySequence>> gridShortcuts_;
    bool gridBound_ = false;
    // The record count when an insert's post began; -1: no insert posting.
    qint64 insertingFrom_ = -1;
    bool blobBound_ = false;
    QList<QKeySequence> blobRunKeys_;
    QPointer<TMySQLDataSet> gridDataSet_;
    QSet<int> autoWidthColumns_; // sized to their values, not by the user
    bool widenPending_ = false;
    bool widening_ = false;
};

} // namespace vx
