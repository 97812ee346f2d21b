// The data browser: one table's rows in the grid with limit, offset, filter, quick filters and
// sorting; record insert and delete; the grid's binding of the main actions.

#include "app/WClient.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLTable.h"
#include "app/DBMySQLGrid.h"
#include "app/DataGridModel.h"
#include "app/MainAction.h"
#include "app/ObjectDialogs.h"
#include "app/ObjectKinds.h"
#include "app/WMain.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Index.h"
#include "model/IndexColumn.h"
#include "model/Indices.h"
#include "model/Table.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

namespace vx {

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The query

void TWClient::DataBrowserQuery(QObject *)
{
    // The condition, the order and the page are gathered from the tool bar and the data set, then
    // handed to OpenData in one call. pBlob_ is hidden before the first check, so it goes away
    // even when the method returns without a query.
    pBlob_->hide();
    TCTable *table = SelectedTableObject();
    if (!table || !table->GetFields() || table->GetFields()->GetCount() == 0)
        return;
    TWMain *main = MainWindow();
    // An unchecked box counts as no filter although the edit may still hold text, which is how
    // QuickFilterRemoveClick drops a condition without erasing it.
    const QString filter = fFilterEnabled_->isChecked() ? fFilter_->currentText().trimmed() : QString();
    // The condition goes into one SELECT: anything more than one condition is refused.
    if (!TMySQLTable::IsSingleCondition(filter)) {
        if (main)
            MsgBox(tr("The filter must be one condition, without \";\" or comments:\n%1").arg(filter),
                   main->Preferences().LoadStr(45), MB_OK | MB_ICONERROR);
        return;
    }

    // Where the order comes from depends on whether rows are open. A closed data set starts with
    // the primary key's columns if the session wants DefaultSorting; an open one keeps its current
    // ranks, so a new page or filter does not lose the sorting. In the remaining cases sort stays
    // empty.
    QString sort;
    TMySQLTable *dataSet = table->GetDataSet();
    TSSession *session = Session();
    if (dataSet && !dataSet->Active()) {
        auto *base = dynamic_cast<TCBaseTable *>(table);
        // The key is looked for at position 0 alone: if the first index is not Primary, there is
        // no default order. The cast gives null for a table that is no base table, which skips
        // this as well.
        if (session && session->DefaultSorting && base && base->GetIndices() && base->Indices->GetCount() > 0
            && base->Indices->GetIndex(0)->Primary) {
            QStringList names;
            const TCIndex &key = *base->Indices->GetIndex(0);
            for (int i = 0; i < key.Columns->GetCount(); ++i)
                names << connection_->EscapeIdentifier(key.Columns->GetColumn(i)->FieldName());
            sort = names.join(u',');
        }
    } else if (dataSet) {
        QStringList names;
        // The ranks are joined in their priority: a ascending, then b descending gives "a,b DESC",
        // with both names escaped.
        for (const TSortRank &rank : dataSet->SortRanks())
            names << connection_->EscapeIdentifier(rank.Field->FieldName) + (rank.Ascending ? QString() : u" DESC"_s);
        sort = names.join(u',');
    }
    const bool limited = fLimitEnabled_->isChecked();
    // With the limit switched off, -1 and 0 are passed, so the numbers left in the disabled boxes
    // have no effect.
    const int limit = limited ? fLimit_->value() : -1;
    const int offset = limited ? fOffset_->value() : 0;

    if (dataSet) {
        // The limit is the page: the rows beyond it come through the paging buttons only.
        dataSet->LoadNextRecords = false;
        // One handler serves failed posts, edits and deletes, so all three end in DataSetError.
        const auto onError = [this](TDataSet &set, const EDatabaseError &error, TDataAction &action) {
            DataSetError(set, error, action);
        };
        dataSet->OnPostError = onError;
        dataSet->OnEditError = onError;
        dataSet->OnDeleteError = onError;
    }
    // A standard exception ends here, so the lines below still run and the paging actions match
    // the data set after a failure too.
    try {
        table->OpenData(filter, sort, limit, offset);
    } catch (const std::exception &error) {
        // A bad condition: the server's message, the rows stay closed.
        if (main)
            main->ApplicationException(this, error);
    }
    // These entries were built from a field value of the earlier rows; MGridPopup fills the menu
    // anew.
    gmFilter_->clear();
    UpdatePagingActions();
}

// Carries the offset and filter of the opened table back into the tool bar, so the boxes show what
// was really queried. A data set that is no TMySQLTable has neither and is ignored.
void TWClient::BrowserAfterOpen(TDataSet &dataSet)
{
    auto *table = qobject_cast<TMySQLTable *>(&dataSet);
    if (!table)
        return;
    // Without the blocker, setting the box would send its change signals although the user changed
    // nothing.
    const QSignalBlocker blocker(fOffset_);
    fOffset_->setValue(table->Offset);
    const QString filter = table->FilterSQL();
    if (!filter.isEmpty()) {
        // The list passes through intermediate texts while entries are removed and inserted, and
        // none of them should be announced. As the combo box is silent meanwhile, the check box is
        // set by hand.
        const QSignalBlocker filterBlocker(fFilter_);
        fFilterEnabled_->setChecked(true);
        // Removing the entry before inserting it on top keeps the history free of duplicates,
        // latest first: from A, B, C the filter C makes C, A, B.
        if (const int existing = fFilter_->findText(filter); existing >= 0)
            fFilter_->removeItem(existing);
        fFilter_->insertItem(0, filter);
        fFilter_->setCurrentIndex(0);
    }
    UpdatePagingActions();
}

// Puts a condition into the edit without running it. FFilterChange then brings the check box into
// line, so an empty condition switches the filter off.
void TWClient::SetBrowserFilter(const QString &filter)
{
    fFilter_->setEditText(filter);
    FFilterChange();
}

// ---------------------------------------------------------------------------------------------
// Tool bar

void TWClient::FLimitEnabledClick()
{
    // The boxes are disabled, not cleared: their numbers apply again once the limit is switched
    // back on.
    const bool on = fLimitEnabled_->isChecked();
    fOffset_->setEnabled(on);
    fLimit_->setEnabled(on);
}

void TWClient::FLimitChange()
{
    // The offset's arrows move by one page.
    fOffset_->setSingleStep(fLimit_->value());
}

void TWClient::FFilterChange()
{
    // Typing switches the filter on and emptying the edit switches it off. Blanks alone check the
    // box too, but DataBrowserQuery trims them to an empty filter.
    fFilterEnabled_->setChecked(!fFilter_->currentText().isEmpty());
}

void TWClient::FFilterApplyClick()
{
    fFilter_->hidePopup();
    // The tool bar's text can be applied while another kind of object is selected, which has no
    // rows to query.
    if (!kind::IsTableLike(SelectedKind()))
        return;
    DataBrowserQuery(this);
    AddressChanged(this);
}

// Reads the typed text of both boxes itself, so that numbers with digit grouping are accepted.
// Text that is no number beeps, takes the focus and falls back to the box's last value; the query
// runs all the same.
void TWClient::FLimitApplyClick()
{
    if (!kind::IsTableLike(SelectedKind()))
        return;
    for (QSpinBox *box : {fOffset_, fLimit_}) {
        int value = 0;
        const QString text = box->text().trimmed();
        if (!TryStrToIntGrouped(text, value)) {
            box->setFocus();
            Beep();
            value = box->value();
        }
        // Setting the value rewrites the text and clamps the number to the box's range. It must
        // come before the query, which reads value() and not the text.
        box->setValue(value);
    }
    DataBrowserQuery(this);
    AddressChanged(this);
}

void TWClient::aPPreviousExecute()
{
    // One page back: offset 100 with limit 50 gives 50. The spin box clamps a result below its
    // minimum, so no check is needed. Triggering the apply action takes the same path as applying
    // the limit by hand.
    fOffset_->setValue(fOffset_->value() - fLimit_->value());
    fLimitApply_->trigger();
}

void TWClient::aPNextExecute()
{
    // The sum is made in 64 bits because two large int values could overflow. The minimum with the
    // box's maximum brings it back into int range before the cast.
    fOffset_->setValue(int(qMin<qint64>(qint64(fOffset_->value()) + fLimit_->value(), fOffset_->maximum())));
    fLimitApply_->trigger();
}

void TWClient::UpdatePagingActions()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    auto *table = qobject_cast<TMySQLTable *>(dataSet);
    // browse is false without a table, and the conditions below test it first, so table is not
    // dereferenced when null.
    const bool browse = table && table->Active() && table->State() == dsBrowse
                        && fGrid_->SelectedRecords().size() <= 1;
    const bool limited = fLimitEnabled_->isChecked();
    ClientAction(u"aPPrevious"_s)->setEnabled(browse && limited && fOffset_->value() > 0);
    // The total number of rows is not known here, so a full page is the sign that more may follow.
    // With limit 50, 50 rows enable the action and 37 disable it. When the table ends exactly with
    // a page, the next one opens empty, and its zero count disables the action.
    ClientAction(u"aPNext"_s)->setEnabled(browse && limited && table->RecordCount() > 0
                                          && table->RecordCount() == fLimit_->value());
}

// ---------------------------------------------------------------------------------------------
// Quick filters and sorting

void TWClient::MGridPopup()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TField *field = fGrid_->SelectedField();
    // Sorting and quick filters work on one field, so they are off while whole rows are selected.
    const bool noRows = fGrid_->SelectedRecords().empty();
    TMainAction *sortAsc = ClientAction(u"aVSortAsc"_s);
    TMainAction *sortDesc = ClientAction(u"aVSortDesc"_s);
    sortAsc->setEnabled(noRows && field && !IsBitField(*field) && !IsBlobField(*field));
    sortDesc->setEnabled(noRows && sortAsc->isEnabled());
    sortAsc->setCheckable(true);
    sortDesc->setCheckable(true);
    // Both marks are cleared first, because a field that is not among the ranks must show neither.
    sortAsc->setChecked(false);
    sortDesc->setChecked(false);
    if (dataSet && field)
        for (const TSortRank &rank : dataSet->SortRanks())
            if (rank.Field == field)
                (rank.Ascending ? sortAsc : sortDesc)->setChecked(true);

    // A quick filter is a condition of the browsed table: an editor's result has none.
    gmFilter_->setEnabled(noRows && field && qobject_cast<TMySQLTable *>(dataSet));
    if (gmFilter_->isEnabled() && !fGrid_->EditorOpen() && dataSet)
        FillQuickFilters(dataSet, field);

    // What cannot run is hidden; while a cell is edited the record entries go too.
    QMenu *grid = PopupMenu(u"MGrid"_s);
    UpdateMenuItemVisibility(grid);
    // This has to follow UpdateMenuItemVisibility, which sets the visibility of the entries and
    // could show them again.
    if (fGrid_->EditorOpen())
        for (const char *name : {"gmDInsertRecord", "gmDDeleteRecord", "gmSortItem", "gmFilterItem",
                                 "gmDEditRecord"})
            if (QAction *item = FindMenuItem(grid, QString::fromLatin1(name)))
                item->setVisible(false);
}

void TWClient::FillQuickFilters(TMySQLDataSet *dataSet, TField *field)
{
    // Rebuilt from the current field and its value each time: first the removal of the filter,
    // then ready conditions, then entries that ask for a value.
    gmFilter_->clear();
    const QString column = field->FieldName;
    // A single "&" in a menu text marks the access key, so it is doubled to be shown: R&D becomes
    // R&&D. The condition needs the plain name, which column keeps.
    const QString caption = QString(column).replace(u'&', u"&&"_s);
    auto *table = qobject_cast<TMySQLTable *>(dataSet);
    // What counts is the filter the rows were opened with, not the text now standing in the edit.
    if (table && !table->FilterSQL().isEmpty()) {
        TWMain *main = MainWindow();
        QAction *remove = gmFilter_->addAction(main ? main->Preferences().LoadStr(559) : u"&Remove"_s);
        remove->setObjectName(u"gmFilterRemove"_s);
        connect(remove, &QAction::triggered, this, [this] { QuickFilterRemoveClick(); });
        gmFilter_->addSeparator();
    }
    bool values = false;
    const bool text = field->DataType() == TFieldType::ftString || field->DataType() == TFieldType::ftWideString;
    // NULL has no value to compare with. Text fields get no ready conditions either, just the
    // prompts below, which add LIKE for them.
    if (!field->IsNull() && !text) {
        const QString value = field->AsString();
        // A long value shortened in the caption; the condition keeps all of it.
        QString shown = value.left(64);
        // Doubling comes after the cut to 64 characters; the other way round the cut could split a
        // doubled "&".
        shown.replace(u'&', u"&&"_s);
        for (const char *op : {" = ", " <> ", " > ", " < "}) {
            const QString name = QString::fromLatin1(op);
            QAction *item = gmFilter_->addAction(caption + name + u'\'' + shown + u'\'');
            // The column, operator and value are captured by copy, because the entry is triggered
            // after this method has returned and its locals are gone.
            connect(item, &QAction::triggered, this,
                    [this, column, name, value] { QuickFilterItemClick(column, name.trimmed(), value); });
        }
        values = true;
    }
    // A required field holds no NULL, so both tests would be pointless for it.
    if (!field->Required) {
        for (const char *op : {" IS NULL", " IS NOT NULL"}) {
            const QString name = QString::fromLatin1(op);
            QAction *item = gmFilter_->addAction(caption + name);
            connect(item, &QAction::triggered, this,
                    [this, column, name] { QuickFilterItemClick(column, name.trimmed(), QVariant()); });
        }
        values = true;
    }
    if (values)
        gmFilter_->addSeparator();
    // The dialog starts with the current value, or empty for NULL.
    const QString start = field->IsNull() ? QString() : field->AsString();
    QStringList prompts = {u" = "_s, u" <> "_s, u" > "_s, u" < "_s};
    if (text)
        prompts << u" LIKE "_s;
    for (const QString &name : std::as_const(prompts)) {
        QAction *item = gmFilter_->addAction(caption + name + u"'...'"_s);
        connect(item, &QAction::triggered, this,
                [this, column, name, start] { QuickFilterPromptClick(column, name.trimmed(), start); });
    }
}

void TWClient::QuickFilterPromptClick(const QString &column, const QString &op, const QString &start)
{
    // The menu entry has fixed the column and the operator, so just the value is asked for.
    // Cancelling leaves the current filter alone.
    TQuickFilterDialog *dialog = DQuickFilter();
    if (!dialog)
        return;
    dialog->Value = start;
    if (dialog->Execute())
        QuickFilterItemClick(column, op, dialog->Value);
}

void TWClient::QuickFilterRemoveClick()
{
    // The box is unchecked first because the query started by the apply action reads it.
    fFilterEnabled_->setChecked(false);
    fFilterApply_->trigger();
}

void TWClient::QuickFilterItemClick(const QString &column, const QString &op, const QVariant &value)
{
    if (!connection_)
        return;
    // Column id, operator "=" and value 5 give id = '5', with the name escaped as an identifier.
    // The value is written as a string even for numbers, which MySQL converts when comparing. An
    // invalid QVariant stands for an operator without operand, such as IS NULL; an empty string is
    // valid and is compared as such.
    QString condition = connection_->EscapeIdentifier(column) + u' ' + op;
    if (value.isValid())
        condition += u' ' + connection_->EscapeString(value.toString());
    fFilterEnabled_->setChecked(true);
    fFilter_->setEditText(condition);
    fFilterEnabled_->setChecked(true);
    fFilterApply_->trigger();
}

// The title click, the sort actions and the index entries all sort through here. Exceptions are
// caught because Qt does not support throwing them through signal and slot calls.
void TWClient::SortBy(TMySQLDataSet &dataSet, const TMySQLDataSetSortRanks &ranks)
{
    try {
        dataSet.Sort(ranks);
    } catch (const EAbort &) {
        // Answered in the error box of a post.
    } catch (const std::exception &error) {
        if (TWMain *main = MainWindow())
            main->ApplicationException(this, error);
    }
}

void TWClient::FGridTitleClick(int column)
{
    // A click that arrives while ColumnDragged is set, or with another button, does not sort. It
    // uses up the flag, so the next left click works again.
    if (ColumnDragged || fGrid_->LastButton() != Qt::LeftButton) {
        ColumnDragged = false;
        return;
    }
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TField *field = dataSet && column >= 0 && column < dataSet->FieldCount() ? dataSet->Fields()[size_t(column)].get()
                                                                              : nullptr;
    TWMain *main = MainWindow();
    if (!dataSet || !field || !main)
        return;
    const TPPreferences &prefs = main->Preferences();
    // A column whose content the grid is set not to show is not sorted by its title either.
    // Unknown and geometry fields are refused whatever the preferences say.
    if (field->DataType() == TFieldType::ftUnknown || IsGeometryField(*field)
        || ((IsBitField(*field) || IsTextField(*field)) && !prefs.GridShowMemoContent)
        || (IsBinaryField(*field) && !prefs.GridShowBlobContent))
        return;
    const Qt::KeyboardModifiers modifiers = fGrid_->ShiftState();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // This is a copy: the data set keeps its own ranks until Sort receives the finished list.
    TMySQLDataSetSortRanks ranks = dataSet->SortRanks();
    const auto found = std::find_if(ranks.begin(), ranks.end(), [field](const TSortRank &rank) { return rank.Field == field; });
    TSortRank rank{field, true};
    if (found != ranks.end()) {
        // The direction has to be read before erase, which invalidates found. A column not yet
        // sorted starts ascending.
        rank.Ascending = !found->Ascending;
        ranks.erase(found);
    }
    // Shift puts the clicked column last, otherwise it goes first; without Shift and Ctrl the
    // others are dropped. From a, b, both ascending, a click on b gives b DESC; with Ctrl it gives
    // b DESC, a; Shift and a click on a give b, a DESC.
    const std::size_t target = shift ? ranks.size() : 0;
    ranks.insert(ranks.begin() + qsizetype(target), rank);
    if (!shift && !ctrl)
        ranks.resize(1);
    SortBy(*dataSet, ranks);
    ColumnDragged = false;
}

void TWClient::aVSortAscExecute()
{
    // The single rank replaces the whole order, and the direction is fixed rather than toggled as
    // by a title click.
    if (TMySQLDataSet *dataSet = fGrid_->DataSet(); dataSet && fGrid_->SelectedField())
        SortBy(*dataSet, {{fGrid_->SelectedField(), true}});
}

void TWClient::aVSortDescExecute()
{
    if (TMySQLDataSet *dataSet = fGrid_->DataSet(); dataSet && fGrid_->SelectedField())
        SortBy(*dataSet, {{fGrid_->SelectedField(), false}});
}

void TWClient::MGridTitlePopup()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!dataSet)
        return;
    QHeaderView *header = fGrid_->horizontalHeader();
    // The menu has to begin with one entry per column in the order of the data set's fields,
    // because the position of an entry is taken as the column's number.
    const QList<QAction *> items = mGridTitle_->actions();
    for (int column = 0; column < items.size() && column < dataSet->FieldCount(); ++column)
        items[column]->setChecked(!header->isSectionHidden(column));
    auto *base = dynamic_cast<TCBaseTable *>(SelectedTableObject());
    // Index marks make sense just for the selected table's own rows; another result in the grid
    // could have columns of the same names.
    if (!base || !base->Indices || base->DataSet.get() != dataSet)
        return;
    const TMySQLDataSetSortRanks &ranks = dataSet->SortRanks();
    for (QAction *item : items) {
        // Entries that stand for an index carry its number as data; the others carry none and are
        // passed over.
        if (!item->data().isValid())
            continue;
        const int number = item->data().toInt();
        bool equal = false;
        if (number < base->Indices->GetCount()) {
            const TCIndex &index = *base->Indices->GetIndex(number);
            // The order matches an index when it has the same columns in the same sequence, all
            // ascending. An index on a, b matches the ranks a, b, but not a alone, nor b, a, nor
            // a, b DESC. Case is ignored, as MySQL does for column names.
            equal = int(ranks.size()) == index.Columns->GetCount();
            for (int i = 0; equal && i < index.Columns->GetCount(); ++i)
                equal = ranks[size_t(i)].Ascending
                        && ranks[size_t(i)].Field->FieldName.compare(index.Columns->GetColumn(i)->FieldName(),
                                                                     Qt::CaseInsensitive) == 0;
        }
        item->setChecked(equal);
    }
}

void TWClient::ColumnItemClick(int item)
{
    QHeaderView *header = fGrid_->horizontalHeader();
    if (item >= 0 && item < header->count())
        header->setSectionHidden(item, !header->isSectionHidden(item));
}

void TWClient::IndexItemClick(int item)
{
    if (ColumnDragged) {
        ColumnDragged = false;
        return;
    }
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    auto *base = dynamic_cast<TCBaseTable *>(SelectedTableObject());
    if (!dataSet || !base || !base->Indices || item < 0 || item >= base->Indices->GetCount())
        return;
    QAction *menuItem = nullptr;
    for (QAction *action : mGridTitle_->actions())
        if (action->data().isValid() && action->data().toInt() == item)
            menuItem = action;
    // A click toggles a checkable entry before its handler runs, so the marks are first worked out
    // again from the real ranks. Only then does isChecked tell whether this index is the current
    // order.
    MGridTitlePopup();
    TMySQLDataSetSortRanks ranks;
    // Choosing the index that already sorts the rows leaves ranks empty, which takes the sorting
    // away.
    if (!(menuItem && menuItem->isChecked() && !dataSet->SortRanks().empty())) {
        const TCIndex &index = *base->Indices->GetIndex(item);
        for (int i = 0; i < index.Columns->GetCount(); ++i) {
            // The data set's field at the column's position in its table.
            const TCField *column = index.Columns->GetColumn(i)->Field;
            const int position = column ? column->GetIndex() : -1;
            // A column that cannot be found among the fields ends the whole request, as sorting by
            // part of the index would be misleading.
            if (position < 0 || position >= dataSet->FieldCount())
                return;
            ranks.push_back({dataSet->Fields()[size_t(position)].get(), true});
        }
    }
    SortBy(*dataSet, ranks);
    ColumnDragged = false;
}

// ---------------------------------------------------------------------------------------------
// Records

void TWClient::UpdateRecordActions()
{
    TWMain *main = MainWindow();
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!main || !active_)
        return;
    // Starting with true makes a missing data set, or one without fields, count as read-only; a
    // single writable field is enough to make it false.
    bool allReadOnly = true;
    if (dataSet)
        for (const auto &field : dataSet->Fields())
            allReadOnly = allReadOnly && field->ReadOnly;
    const bool browse = dataSet && dataSet->Active() && dataSet->State() == dsBrowse && !allReadOnly
                        && dataSet->CanModify();
    // Inserting is off while rows are selected. Deleting is not, since it works on the selected
    // rows as well as on the current one. browse is tested first and implies a data set.
    main->Action(u"aDInsertRecord"_s)->setEnabled(browse && dataSet->FieldCount() > 0
                                                  && fGrid_->SelectedRecords().empty());
    main->Action(u"aDDeleteRecord"_s)->setEnabled(browse && !dataSet->IsEmpty());
    UpdateChartAction();
}

// An EAbort passes silently, as in SortBy; other failures are reported by the main window.
void TWClient::aDInsertRecordExecute()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    try {
        dataSet->Insert();
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        if (TWMain *main = MainWindow())
            main->ApplicationException(this, error);
    }
}

void TWClient::aDDeleteRecordExecute()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TWMain *main = MainWindow();
    if (!dataSet || !dataSet->Active() || !main)
        return;
    TPPreferences &prefs = main->Preferences();
    // Any answer other than Yes, closing the box included, deletes nothing.
    if (MsgBox(prefs.LoadStr(176), prefs.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    try {
        // The selection is copied before ClearRowSelection empties it, and DeleteRecords works on
        // the copy. Without selected rows the current record is deleted.
        const std::vector<TRecordId> selected = fGrid_->SelectedRecords();
        if (!selected.empty() && dataSet->CanModify()) {
            fGrid_->ClearRowSelection();
            dataSet->DeleteRecords(selected);
        } else {
            dataSet->Delete();
        }
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        main->ApplicationException(this, error);
    }
    // Both updates also run after an abort or an error, so the actions reflect the rows as they
    // are now.
    UpdateRecordActions();
    UpdatePagingActions();
}

// ---------------------------------------------------------------------------------------------
// Go to

void TWClient::GridGoto()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TGotoDialog *dialog = dataSet && dataSet->Active() ? DGoto() : nullptr;
    TWMain *main = MainWindow();
    if (!dialog || !main)
        return;
    TPPreferences &prefs = main->Preferences();
    TCTable *table = SelectedTableObject();
    auto *base = dynamic_cast<TCBaseTable *>(table);
    // There are two ways to go: by key values when the grid shows the selected base table and its
    // first index is primary, otherwise by line number.
    const TCIndex *key = base && dataSet == table->GetDataSet() && base->GetIndices() && base->Indices->GetCount() > 0
                                 && base->Indices->GetIndex(0)->Primary
                             ? base->Indices->GetIndex(0)
                             : nullptr;
    if (key) {
        QStringList names;
        for (int i = 0; i < key->Columns->GetCount(); ++i)
            names << key->Columns->GetColumn(i)->FieldName();
        // The text serves twice, as the dialog's captions and as the field list for LocateW, so
        // its separator must suit both. A key on a, b gives "a;b", and the values have to follow
        // in that order.
        dialog->Captions = names.join(u';');
        if (!dialog->Execute())
            return;
        QVariantList values;
        for (const QString &value : std::as_const(dialog->Values))
            values << value;
        if (!dataSet->LocateW(dialog->Captions, values, true, false)) {
            MsgBox(prefs.LoadStr(677), prefs.LoadStr(43), MB_OK | MB_ICONINFORMATION);
            return;
        }
        const TField *first = &dataSet->FieldByName(names.first());
        // The cursor goes to the first key column in the row found. The column is searched for
        // through the model, which knows the field behind each grid column.
        for (int column = 0; column < fGrid_->GridModel()->columnCount(); ++column)
            if (fGrid_->GridModel()->FieldOfColumn(column) == first)
                fGrid_->setCurrentIndex(fGrid_->GridModel()->index(int(dataSet->RecNo()), column));
        return;
    }
    dialog->Captions = prefs.LoadStr(678);
    if (!dialog->Execute())
        return;
    int line = 0;
    if (!TryStrToIntGrouped(dialog->Values.value(0), line) || line < 1 || line > dataSet->RecordCount()) {
        Beep();
        return;
    }
    dataSet->SetRecNo(line - 1);
}

// ---------------------------------------------------------------------------------------------
// Focus

void TWClient::FGridEnter()
{
    TWMain *main = MainWindow();
    // A second entry while bound must do nothing: the sources have no keys by then, and saving
    // those empty lists would lose the real ones.
    if (!main || gridBound_)
        return;
    gridBound_ = true;
    main->Action(u"aDInsertRecord"_s)->OnExecute = [this] { aDInsertRecordExecute(); };
    main->Action(u"aDDeleteRecord"_s)->OnExecute = [this] { aDDeleteRecordExecute(); };
    // The keys of Delete, Rename and Run act on records meanwhile; the source loses its key
    // first, so no key is ever held twice.
    const std::pair<const char *, const char *> moves[] = {
        {"aEDelete", "aDDeleteRecord"}, {"aERename", "aDEditRecord"}, {"aDRun", "aDPostRecord"}};
    for (const auto &[from, to] : moves) {
        // aEDelete is this window's own action; the other sources belong to the main window.
        // FGridExit has to make the same distinction.
        QAction *source = QString::fromLatin1(from) == u"aEDelete"_s ? static_cast<QAction *>(ClientAction(u"aEDelete"_s))
                                                                     : main->Action(QString::fromLatin1(from));
        const QList<QKeySequence> keys = source->shortcuts();
        gridShortcuts_.insert(QString::fromLatin1(from), keys);
        source->setShortcuts({});
        main->Action(QString::fromLatin1(to))->setShortcuts(keys);
    }
    main->Action(u"aSGoto"_s)->OnExecute = [this] { GridGoto(); };
    main->Action(u"aSGoto"_s)->setEnabled(true);
    main->Action(u"aECopyTo"_s)->OnExecute = [this] { FGridCopyToExecute(); };
    main->Action(u"aEPasteFrom"_s)->OnExecute = [this] { FGridPasteFromExecute(); };
    if (colEnterTimer_)
        FGridColEnter();
    if (TMySQLDataSet *dataSet = fGrid_->DataSet())
        SQLAfterScroll(*dataSet);
}

void TWClient::FGridExit()
{
    TWMain *main = MainWindow();
    // Leaving without having entered must not go on, as take would return empty lists and wipe the
    // keys of the sources.
    if (!main || !gridBound_)
        return;
    gridBound_ = false;
    fGrid_->viewport()->update();
    for (const char *name : {"aFExportSQL", "aFExportCSV", "aFExportHTML", "aFExportXML", "aFExportExcel",
                             "aFExportChart", "aFPrint", "aECopyTo", "aEPasteFrom", "aSGoto", "aDInsertRecord",
                             "aDDeleteRecord", "aDEditRecord", "aDEmpty"})
        main->Action(QString::fromLatin1(name))->setEnabled(false);
    // The handlers hold a pointer to this window, so they are removed from the main window's
    // shared actions when the grid loses them.
    main->Action(u"aDInsertRecord"_s)->OnExecute = nullptr;
    main->Action(u"aDDeleteRecord"_s)->OnExecute = nullptr;
    main->Action(u"aSGoto"_s)->OnExecute = nullptr;
    main->Action(u"aECopyTo"_s)->OnExecute = nullptr;
    main->Action(u"aEPasteFrom"_s)->OnExecute = nullptr;
    // The reverse of entering: the record actions give up their keys before the sources get them
    // back, so again no key is held twice.
    for (const char *name : {"aDDeleteRecord", "aDEditRecord", "aDPostRecord"})
        main->Action(QString::fromLatin1(name))->setShortcuts({});
    for (const char *from : {"aEDelete", "aERename", "aDRun"}) {
        QAction *source = QString::fromLatin1(from) == u"aEDelete"_s ? static_cast<QAction *>(ClientAction(u"aEDelete"_s))
                                                                     : main->Action(QString::fromLatin1(from));
        source->setShortcuts(gridShortcuts_.take(QString::fromLatin1(from)));
    }
}

} // namespace vx
