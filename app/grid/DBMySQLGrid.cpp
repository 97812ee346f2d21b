#include "app/grid/DBMySQLGrid.h"

#include "access/CSVUtils.h"
#include "access/MySQLConnection.h"
#include "access/MySQLDataSet.h"
#include "access/MySQLFields.h"
#include "app/grid/DataGridModel.h"
#include "app/grid/GridDelegate.h"
#include "app/base/MainAction.h"
#include "app/base/FindDialog.h"
#include "settings/PreferenceSections.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace vx {

namespace {

const QString Escaper = QStringLiteral("\\");
const QString Quoter = QStringLiteral("\"");

QString Quoted(const QString &text)
{
    QString escaped;
    CSVEscape(text, Escaper, Quoter, escaped);
    return Quoter + escaped + Quoter;
}

// A split line whose quotes did not close reads a value that starts with a quote bare.
bool WellFormed(const TCSVValues &values, const std::vector<bool> &quoted)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!quoted[std::size_t(i)] && values[i].startsWith(Quoter))
            return false;
    return true;
}

QString FieldTitle(const TField &field) { return field.DisplayLabel.isEmpty() ? field.FieldName : field.DisplayLabel; }

} // namespace

const QString TDBMySQLGrid::RecordsMimeType = QStringLiteral("application/x-vellomarix-records");

TDBMySQLGrid::TDBMySQLGrid(QWidget *parent) : QTableView(parent), model_(new TDataGridModel(this))
{
    setModel(model_);
    setItemDelegate(new TGridDelegate(this));
    // Rows are selected by this grid's own keys and clicks; the view only moves the cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // The view's own reactions to the title (column selection, fit to contents) are replaced.
    header->disconnect(SIGNAL(sectionPressed(int)));
    header->disconnect(SIGNAL(sectionEntered(int)));
    header->disconnect(SIGNAL(sectionHandleDoubleClicked(int)));
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (std::exchange(titleDblClicked_, false))
            return;
        Q_EMIT TitleClicked(column);
    });
    const auto doubleClicked = [this](int column) {
        titleDblClicked_ = true;
        AutoWidth(column);
    };
    connect(header, &QHeaderView::sectionDoubleClicked, this, doubleClicked);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, doubleClicked);

    // A title click reads the button and keys of its own press, not those of a cell's.
    header->viewport()->installEventFilter(this);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint &at) { Q_EMIT TitleMenuRequested(header->viewport()->mapToGlobal(at)); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (indexAt(at).isValid())
            Q_EMIT CellMenuRequested(viewport()->mapToGlobal(at));
    });
    connect(model_, &TDataGridModel::CurrentRecordChanged, this, &TDBMySQLGrid::FollowDataSet);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TDBMySQLGrid::ScrollBarAction);
}

TDBMySQLGrid::~TDBMySQLGrid() { GiveBackFindDialog(); }

void TDBMySQLGrid::SetDataSet(TMySQLDataSet *dataSet) { model_->SetDataSet(dataSet); }
TMySQLDataSet *TDBMySQLGrid::DataSet() const { return model_->DataSet(); }
TField *TDBMySQLGrid::SelectedField() const { return model_->FieldOfColumn(currentIndex().column()); }

QChar TDBMySQLGrid::ListSeparator() { return LocaleListSeparator(); }

void TDBMySQLGrid::ShowError(const std::exception &error)
{
    MsgBox(QString::fromUtf8(error.what()), QString(), MB_OK | MB_ICONERROR);
}

// ---- Rows and the data set's cursor

void TDBMySQLGrid::FollowDataSet()
{
    TMySQLDataSet *dataSet = DataSet();
    model_->CurrentRecNo = dataSet && dataSet->Active() ? dataSet->RecNo() : -1;
    if (!dataSet || !dataSet->Active() || following_)
        return;
    const qint64 inserting = dataSet->InsertPosition();
    const int row = int(inserting >= 0 ? inserting : dataSet->RecNo());
    if (row < 0 || row >= model_->rowCount())
        return;
    int column = currentIndex().column();
    if (column < 0 || isColumnHidden(column)) {
        const auto columns = VisibleColumns();
        column = columns.empty() ? 0 : columns.front();
    }
    if (currentIndex().row() != row || currentIndex().column() != column) {
        following_ = true;
        selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
        following_ = false;
    }
    viewport()->update();
}

bool TDBMySQLGrid::MoveToRow(int row)
{
    TMySQLDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return true;
    const qint64 inserting = dataSet->InsertPosition();
    if (inserting == row)
        return true;
    following_ = true;
    try {
        if (inserting >= 0) {
            dataSet->CheckBrowseMode(); // posts the new record; the rows count as records again
        }
        if (dataSet->RecNo() != row)
            dataSet->SetRecNo(row);
    } catch (const EAbort &) {
        following_ = false;
        return false;
    } catch (const EVxError &error) {
        following_ = false;
        ShowError(error);
        return false;
    }
    following_ = false;
    model_->CurrentRecNo = dataSet->RecNo();
    viewport()->update();
    return true;
}

void TDBMySQLGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!following_ && current.isValid()) {
        auto *delegate = qobject_cast<TGridDelegate *>(itemDelegate());
        QWidget *editor = previous.isValid() ? indexWidget(previous) : nullptr;
        if (!editor && state() == EditingState)
            editor = QApplication::focusWidget();
        bool stay = editor && delegate && isAncestorOf(editor) && !delegate->Commit(editor);
        if (!stay && current.row() != previous.row())
            stay = !MoveToRow(current.row());
        if (stay) {
            // The row stays current with what was typed.
            following_ = true;
            selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
            following_ = false;
            return;
        }
    }
    QTableView::currentChanged(current, previous);
}

void TDBMySQLGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::RevertModelCache)
        CancelEdit();
}

bool TDBMySQLGrid::PostEdit()
{
    TMySQLDataSet *dataSet = DataSet();
    if (state() == EditingState) {
        auto *delegate = qobject_cast<TGridDelegate *>(itemDelegate());
        QWidget *editor = QApplication::focusWidget();
        if (editor && isAncestorOf(editor) && delegate && !delegate->Commit(editor))
            return false;
    }
    if (!dataSet || (dataSet->State() != dsEdit && dataSet->State() != dsInsert))
        return true;
    posting_ = true;
    try {
        dataSet->Post();
    } catch (const EAbort &) {
        posting_ = false;
        return false;
    } catch (const EVxError &error) {
        ShowError(error);
        posting_ = false;
        return false;
    }
    posting_ = false;
    return true;
}

void TDBMySQLGrid::CancelEdit()
{
    if (state() == EditingState) {
        if (QWidget *editor = QApplication::focusWidget(); editor && isAncestorOf(editor))
            QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (TMySQLDataSet *dataSet = DataSet(); dataSet && dataSet->Active())
        dataSet->Cancel();
}

void TDBMySQLGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // A menu or a box of this edit keeps it; the focus leaving for good posts it.
    if (posting_ || event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    QWidget *next = QApplication::focusWidget();
    if (next && (next == this || isAncestorOf(next)))
        return;
    PostEdit();
}

// ---- Selection

bool TDBMySQLGrid::RowSelected(int row) const
{
    return row >= 0 && row < model_->rowCount() && selectionModel()->isRowSelected(row, {});
}

void TDBMySQLGrid::SetRowSelected(int row, bool selected)
{
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0)
        return;
    selectionModel()->select(model_->index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                         QItemSelectionModel::Rows);
}

std::vector<TRecordId> TDBMySQLGrid::SelectedRecords() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<TRecordId> records;
    for (const int row : rows)
        if (const TRecordId record = model_->RecordOfRow(row); record != NoRecord)
            records.push_back(record);
    return records;
}

void TDBMySQLGrid::ClearRowSelection() { selectionModel()->clearSelection(); }

bool TDBMySQLGrid::EditorOpen() const { return state() == QAbstractItemView::EditingState; }

bool TDBMySQLGrid::ToBrowseMode(TMySQLDataSet &dataSet)
{
    try {
        dataSet.CheckBrowseMode();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const EVxError &error) {
        ShowError(error);
        return false;
    }
}

void TDBMySQLGrid::SelectAll()
{
    TMySQLDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || model_->columnCount() == 0)
        return;
    if (!ToBrowseMode(*dataSet))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int rows = model_->rowCount();
    if (rows > 0)
        selectionModel()->select(QItemSelection(model_->index(0, 0), model_->index(rows - 1, 0)),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QGuiApplication::restoreOverrideCursor();
}

// ---- Texts of cells and rows

std::vector<int> TDBMySQLGrid::VisibleColumns() const
{
    std::vector<int> columns;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.push_back(logical);
    }
    return columns;
}

QString TDBMySQLGrid::ValueText(TField &field, TRecordId record, bool displayText) const
{
    if (field.IsNull(record))
        return QStringLiteral("NULL");
    if (IsNumberField(field))
        return displayText ? field.DisplayText(record) : field.AsString(record);
    return Quoted(field.AsString(record));
}

QString TDBMySQLGrid::SelText() const
{
    const std::vector<TRecordId> records = SelectedRecords();
    if (records.empty()) {
        TField *field = SelectedField();
        const TRecordId record = model_->RecordOfRow(currentIndex().row());
        return field && record != NoRecord && !field->IsNull(record) ? field->AsString(record) : QString();
    }
    const QString separator(ListSeparator());
    QString text;
    for (const TRecordId record : records) {
        QStringList values;
        for (const int column : VisibleColumns())
            if (TField *field = model_->FieldOfColumn(column); field && !IsBinaryField(*field))
                values.append(ValueText(*field, record, true));
        text += values.join(separator) + QStringLiteral("\r\n");
    }
    return text;
}

QString TDBMySQLGrid::RecordsText() const
{
    const QString separator(ListSeparator());
    const std::vector<int> columns = VisibleColumns();
    QStringList names;
    for (const int column : columns)
        if (TField *field = model_->FieldOfColumn(column))
            names.append(Quoted(FieldTitle(*field)));
    QString text = names.join(separator) + QStringLiteral("\r\n");
    for (const TRecordId record : SelectedRecords()) {
        QStringList values;
        for (const int column : columns)
            if (TField *field = model_->FieldOfColumn(column))
                values.append(ValueText(*field, record, false));
        text += values.join(separator) + QStringLiteral("\r\n");
    }
    return text;
}

void TDBMySQLGrid::CopyToClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *mime = new QMimeData;
    if (SelectedRecords().empty()) {
        mime->setText(SelText());
    } else if (TMySQLDataSet *dataSet = DataSet(); dataSet && dataSet->CanModify()) {
        mime->setText(SelText());
        mime->setData(RecordsMimeType, RecordsText().toUtf8());
    }
    clipboard->setMimeData(mime);
}

// ---- Paste of rows

void TDBMySQLGrid::PasteFromClipboard()
{
    TMySQLDataSet *dataSet = DataSet();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!dataSet || !dataSet->Active() || !dataSet->CanModify() || !mime || !mime->hasFormat(RecordsMimeType))
        return;
    const QString text = QString::fromUtf8(mime->data(RecordsMimeType));
    const QString separator(ListSeparator());

    // Everything is parsed before anything changes.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    TCSVValues names;
    std::vector<bool> quoted;
    struct TRow {
        TCSVValues Values;
        std::vector<bool> Quoted;
    };
    std::vector<TRow> rows;
    int failed = 0;
    QString firstError;
    if (!lines.isEmpty() && CSVSplitValues(lines.front(), separator, Escaper, Quoter, names, quoted) &&
        WellFormed(names, quoted))
        for (qsizetype i = 1; i < lines.size(); ++i) {
            TRow row;
            if (CSVSplitValues(lines[i], separator, Escaper, Quoter, row.Values, row.Quoted) &&
                row.Values.size() == names.size() && WellFormed(row.Values, row.Quoted)) {
                rows.push_back(std::move(row));
            } else {
                ++failed;
                if (firstError.isEmpty())
                    firstError = QStringLiteral("Line %1 does not hold the clipboard's columns").arg(i + 1);
            }
        }
    if (rows.empty()) {
        MsgBox(QStringLiteral("The clipboard holds no rows that can be pasted."), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    const qsizetype total = qsizetype(rows.size()) + failed;

    // Which fields each clipboard column goes to.
    std::vector<std::vector<TMySQLField *>> targets(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        for (const auto &field : dataSet->Fields())
            if (FieldTitle(*field) == names[i])
                if (auto *mysqlField = dynamic_cast<TMySQLField *>(field.get()))
                    targets[std::size_t(i)].push_back(mysqlField);

    // Each line's values as the fields store them; a line that does not convert is left out.
    const TMySQLDataSet::TRecordValues defaults = dataSet->DefaultValues();
    std::vector<TMySQLDataSet::TRecordValues> records;
    records.reserve(rows.size());
    for (const TRow &row : rows) {
        TMySQLDataSet::TRecordValues values = defaults;
        try {
            for (qsizetype i = 0; i < row.Values.size(); ++i)
                for (TMySQLField *field : targets[std::size_t(i)]) {
                    if (field->ReadOnly)
                        continue;
                    const bool null = !row.Quoted[std::size_t(i)] && row.Values[i] == QLatin1String("NULL");
                    values[std::size_t(field->FieldNo - 1)] = null ? std::nullopt : field->BytesOf(row.Values[i]);
                }
            records.push_back(std::move(values));
        } catch (const EVxError &error) {
            ++failed;
            if (firstError.isEmpty())
                firstError = QString::fromUtf8(error.what());
        }
    }

    if (!ToBrowseMode(*dataSet))
        return;
    TMySQLConnection *connection = dataSet->Connection();
    const bool ownTransaction = connection && !connection->InTransaction();
    const std::vector<TRecordId> replaced = SelectedRecords();
    const qint64 countBefore = dataSet->RecordCount();
    // Told on every way out: rows pasted before a failure stay, as the cache shows them.
    const auto told = qScopeGuard([this, dataSet, countBefore] {
        if (dataSet->Active() && dataSet->RecordCount() != countBefore)
            emit RowsPasted(dataSet->RecordCount() - countBefore);
    });
    dataSet->DisableControls();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (ownTransaction)
            connection->StartTransaction();
        if (!replaced.empty()) {
            ClearRowSelection();
            dataSet->DeleteRecords(replaced);
        }
        if (!records.empty()) {
            // Before the current row, or at the end when that is the last one.
            const qint64 at = dataSet->IsEmpty() || dataSet->RecNo() >= dataSet->RecordCount() - 1 ? -1 : dataSet->RecNo();
            const TMySQLDataSet::TInsertOutcome outcome = dataSet->InsertRecords(std::move(records), at);
            failed += outcome.Failed;
            if (firstError.isEmpty())
                firstError = outcome.FirstError;
        }
        if (ownTransaction)
            connection->CommitTransaction();
    } catch (const EVxError &error) {
        if (ownTransaction && connection->InTransaction()) {
            try {
                connection->CommitTransaction(); // the rows pasted so far stay, as the cache shows them
            } catch (const EVxError &) {
                // The first error is the one reported.
            }
        }
        QGuiApplication::restoreOverrideCursor();
        dataSet->EnableControls();
        ShowError(error);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    dataSet->EnableControls();
    if (failed > 0)
        MsgBox(QStringLiteral("%1 of %2 rows could not be inserted: %3").arg(failed).arg(total).arg(firstError),
               QString(), MB_OK | MB_ICONERROR);
}

// ---- Enabling

bool TDBMySQLGrid::CanCut() const { return CanDelete(); }

bool TDBMySQLGrid::CanDelete() const
{
    TField *field = SelectedField();
    const QModelIndex index = currentIndex();
    if (!field || !(model_->flags(index) & Qt::ItemIsEditable) || field->Required)
        return false;
    if (EditorOpen()) {
        auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return line && line->hasSelectedText();
    }
    const TRecordId record = model_->RecordOfRow(index.row());
    return record != NoRecord && !field->IsNull(record);
}

bool TDBMySQLGrid::CanCopy() const
{
    if (EditorOpen()) {
        auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return line && line->hasSelectedText();
    }
    TMySQLDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return false;
    if (RowSelected(currentIndex().row()))
        return dataSet->CanModify() && dataSet->State() != dsInsert;
    TField *field = SelectedField();
    const TRecordId record = model_->RecordOfRow(currentIndex().row());
    return field && record != NoRecord && !field->IsNull(record);
}

bool TDBMySQLGrid::CanPaste() const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !DataSet() || !DataSet()->Active())
        return false;
    if (EditorOpen())
        return (model_->flags(currentIndex()) & Qt::ItemIsEditable) && mime->hasText();
    return mime->hasFormat(RecordsMimeType) || mime->hasText();
}

bool TDBMySQLGrid::CanSelectAll() const
{
    TMySQLDataSet *dataSet = DataSet();
    return dataSet && dataSet->Active() && dataSet->RecordCount() > 0 && dataSet->RecordCount() < 500;
}

// ---- The main window's actions

QLineEdit *TDBMySQLGrid::Editor() const
{
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return EditorOpen() && line && viewport()->isAncestorOf(line) ? line : nullptr;
}

bool TDBMySQLGrid::CanEditModify()
{
    TMySQLDataSet *dataSet = DataSet();
    TField *field = SelectedField();
    if (!dataSet || !dataSet->Active() || !field || !(model_->flags(currentIndex()) & Qt::ItemIsEditable))
        return false;
    try {
        if (dataSet->State() == dsBrowse)
            dataSet->Edit();
        return true;
    } catch (const EAbort &) {
    } catch (const EVxError &error) {
        ShowError(error);
    }
    return false;
}

void TDBMySQLGrid::Copy()
{
    if (QLineEdit *editor = Editor())
        editor->copy();
    else
        CopyToClipboard();
}

void TDBMySQLGrid::Delete()
{
    if (!CanEditModify())
        return;
    if (QLineEdit *editor = Editor()) {
        editor->del();
        return;
    }
    try {
        SelectedField()->SetNull(); // posted with the row, as any edit
    } catch (const EAbort &) {
    } catch (const EVxError &error) {
        ShowError(error);
    }
}

void TDBMySQLGrid::Cut()
{
    if (!CanEditModify())
        return;
    Copy();
    Delete();
}

void TDBMySQLGrid::Paste()
{
    if (QLineEdit *editor = Editor()) {
        if (CanEditModify())
            editor->paste();
        return;
    }
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (mime && mime->hasFormat(RecordsMimeType)) {
        PasteFromClipboard();
        return;
    }
    TField *field = SelectedField();
    if (!field || field->ReadOnly || !mime || !mime->hasText())
        return;
    edit(currentIndex());
    if (QLineEdit *editor = Editor())
        editor->paste();
}

void TDBMySQLGrid::Find(QAction *action)
{
    auto *main = qobject_cast<TMainAction *>(action);
    if (!main || !main->Dialog)
        return;
    TFindDialog *dialog = main->Dialog;
    findContinue_ = !dialog->FindText().isEmpty();
    if (findDialog_ != dialog) {
        GiveBackFindDialog();
        savedOnClose_ = dialog->OnClose;
        savedOnFind_ = dialog->OnFind;
        savedOnShow_ = dialog->OnShow;
        findDialog_ = dialog;
    }
    if (main->BeforeExecute)
        main->BeforeExecute();
    dialog->OnShow = nullptr;
    dialog->OnFind = [this](TFindDialog &d) { FindDialogFind(d); };
    dialog->OnClose = [this](TFindDialog &d) { FindDialogClose(d); };
    dialog->Execute();
}

void TDBMySQLGrid::FindDialogFind(TFindDialog &dialog)
{
    TMySQLDataSet *dataSet = DataSet();
    TField *field = SelectedField();
    if (!dataSet || !dataSet->Active() || !field || !ToBrowseMode(*dataSet))
        return;
    const QString text = dialog.FindText();
    bool found = false;
    try {
        dataSet->SearchFromCurrent = findContinue_;
        found = dataSet->LocateW(field->FieldName, {text}, !(dialog.Options() & frMatchCase), true);
    } catch (const EAbort &) {
        return;
    } catch (const EVxError &error) {
        ShowError(error);
        return;
    }
    if (found)
        findContinue_ = true;
    else if (OnSearchNotFound)
        OnSearchNotFound(dialog, text);
    else
        MsgBox(QStringLiteral("Cannot find \"%1\"").arg(text), QString(), MB_OK | MB_ICONINFORMATION);
}

void TDBMySQLGrid::FindDialogClose(TFindDialog &) { GiveBackFindDialog(); }

void TDBMySQLGrid::GiveBackFindDialog()
{
    if (TFindDialog *dialog = findDialog_) {
        dialog->OnClose = std::move(savedOnClose_);
        dialog->OnFind = std::move(savedOnFind_);
        dialog->OnShow = std::move(savedOnShow_);
    }
    findDialog_ = nullptr;
}

bool TDBMySQLGrid::ExecuteAction(QAction *action)
{
    if (!action)
        return false;
    const QString name = action->objectName();
    if (name == QLatin1String("aSSearchFind")) {
        Find(action);
        return true;
    }
    if (name == QLatin1String("aSSearchNext")) {
        auto *main = qobject_cast<TMainAction *>(action);
        if (main && main->SearchFind && main->SearchFind->Dialog)
            FindDialogFind(*main->SearchFind->Dialog);
        return true;
    }
    switch (StandardEditAction(action)) {
    case TEditAction::Cut: Cut(); return true;
    case TEditAction::Copy: Copy(); return true;
    case TEditAction::Delete: Delete(); return true;
    case TEditAction::SelectAll: SelectAll(); return true;
    case TEditAction::Paste: {
        TMySQLDataSet *dataSet = DataSet();
        if (!dataSet || !dataSet->CanModify())
            return false; // a grid that cannot change leaves it to others
        Paste();
        return true;
    }
    default: return false;
    }
}

bool TDBMySQLGrid::UpdateAction(QAction *action)
{
    // Only while the grid or its cell editor has the focus.
    QWidget *focused = QApplication::focusWidget();
    if (!action || !focused || (focused != this && !isAncestorOf(focused)))
        return false;
    const QString name = action->objectName();
    if (name == QLatin1String("aSSearchFind")) {
        TField *field = SelectedField();
        action->setEnabled(field && field->DataType() != TFieldType::ftUnknown && field->DataType() != TFieldType::ftBlob &&
                           SelectedRecords().size() <= 1);
        return true;
    }
    if (name == QLatin1String("aSSearchReplace")) {
        action->setEnabled(false);
        return true;
    }
    if (name == QLatin1String("aSSearchNext")) {
        auto *main = qobject_cast<TMainAction *>(action);
        action->setEnabled(main && main->SearchFind && main->SearchFind->Dialog &&
                           !main->SearchFind->Dialog->FindText().isEmpty());
        return true;
    }
    switch (StandardEditAction(action)) {
    case TEditAction::Cut:
    case TEditAction::Delete: action->setEnabled(CanDelete()); return true;
    case TEditAction::Copy: action->setEnabled(CanCopy()); return true;
    case TEditAction::Paste: action->setEnabled(CanPaste()); return true;
    case TEditAction::SelectAll: action->setEnabled(CanSelectAll()); return true;
    default: return false;
    }
}

void TDBMySQLGrid::ScrollBarAction(int action)
{
    TMySQLDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active()
        || (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub))
        return;
    // The bar stays where it was; the record moves, and the view follows it.
    QScrollBar *bar = verticalScrollBar();
    bar->setSliderPosition(bar->value());
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : int(dataSet->RecNo());
    const int target = action == QAbstractSlider::SliderSingleStepAdd ? row + 1 : row - 1;
    if (target >= 0 && target < model_->rowCount())
        setCurrentIndex(model_->index(target, current.isValid() ? current.column() : 0));
}

// ---- Keys and mouse

void TDBMySQLGrid::keyPressEvent(QKeyEvent *event)
{
    shiftState_ = event->modifiers();
    TMySQLDataSet *dataSet = DataSet();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool browsing = dataSet && dataSet->Active() && dataSet->State() == dsBrowse;
    if (mods == Qt::ControlModifier && browsing && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (SelectedRecords().empty())
            SetRowSelected(int(dataSet->RecNo()), true);
        try {
            if (key == Qt::Key_Up && dataSet->RecNo() > 0)
                dataSet->Prior();
            else if (key == Qt::Key_Down && dataSet->RecNo() < dataSet->RecordCount() - 1)
                dataSet->Next();
        } catch (const EAbort &) {
        } catch (const EVxError &error) {
            ShowError(error);
        }
        event->accept();
        return;
    }
    if (mods == Qt::ControlModifier && browsing && key == Qt::Key_Space) {
        const int row = int(dataSet->RecNo());
        SetRowSelected(row, !RowSelected(row)); // the space opens no editor
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        CancelEdit();
        event->accept();
        return;
    }
    if (key == Qt::Key_Insert && (mods & (Qt::ShiftModifier | Qt::ControlModifier)) &&
        !(mods & ~(Qt::ShiftModifier | Qt::ControlModifier))) {
        if (mods & Qt::ShiftModifier)
            Paste();
        if (mods & Qt::ControlModifier)
            Copy();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBMySQLGrid::keyReleaseEvent(QKeyEvent *event)
{
    shiftState_ = event->modifiers();
    QTableView::keyReleaseEvent(event);
}

void TDBMySQLGrid::mousePressEvent(QMouseEvent *event)
{
    shiftState_ = event->modifiers();
    lastButton_ = event->button();
    const int downRow = currentIndex().row();
    const QModelIndex clicked = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !clicked.isValid() || currentIndex().row() != clicked.row())
        return;
    const int row = clicked.row();
    if (event->modifiers() & Qt::ShiftModifier) {
        const int from = downRow < 0 ? row : downRow;
        selectionModel()->select(QItemSelection(model_->index(std::min(from, row), 0), model_->index(std::max(from, row), 0)),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else if (event->modifiers() & Qt::ControlModifier) {
        SetRowSelected(row, !RowSelected(row));
        // Ctrl+click from an unselected current row selects both.
        if (selectionModel()->selectedRows().size() == 1 && downRow >= 0 && downRow != row)
            SetRowSelected(downRow, !RowSelected(downRow));
    } else {
        ClearRowSelection();
    }
}

bool TDBMySQLGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        shiftState_ = mouse->modifiers();
        lastButton_ = mouse->button();
    }
    return QTableView::eventFilter(watched, event);
}

void TDBMySQLGrid::mouseReleaseEvent(QMouseEvent *event)
{
    shiftState_ = event->modifiers();
    lastButton_ = event->button();
    QTableView::mouseReleaseEvent(event);
}

void TDBMySQLGrid::wheelEvent(QWheelEvent *event)
{
    shiftState_ = event->modifiers();
    TMySQLDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        QTableView::wheelEvent(event);
        return;
    }
    // Small steps of a fine wheel add up to whole records.
    wheelDelta_ += event->angleDelta().y();
    const int steps = wheelDelta_ / 120;
    wheelDelta_ -= steps * 120;
    if (steps != 0) {
        try {
            dataSet->MoveBy(-steps);
        } catch (const EAbort &) {
        } catch (const EVxError &error) {
            ShowError(error);
        }
    }
    event->accept();
}

void TDBMySQLGrid::AutoWidth(int column)
{
    TField *field = model_->FieldOfColumn(column);
    TMySQLDataSet *dataSet = DataSet();
    if (!field || !dataSet || !dataSet->Active() || IsBlobField(*field))
        return;
    QFont columnFont = font();
    columnFont.setBold(model_->Column(column).Bold);
    const QFontMetrics metrics(columnFont);
    setColumnWidth(column, dataSet->GetMaxTextWidth(*field, [&metrics](const QString &text) {
                               return metrics.horizontalAdvance(text);
                           }) + 5);
}

} // namespace vx
