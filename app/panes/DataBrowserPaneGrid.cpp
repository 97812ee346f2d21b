// The data browser's binding of its grid to the data set it shows: column state kept per
// table and for the editor's result, column looks, layout on the data set's events, the blob
// pane, the error box of record operations and the boxes of values that do not convert.

#include "app/panes/DataBrowserPane.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLFields.h"
#include "access/MySQLTable.h"
#include "app/base/ActionBinder.h"
#include "app/grid/BlobPane.h"
#include "app/base/ClientLayout.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"
#include "app/base/DialogRegistry.h"
#include "app/base/EventHook.h"
#include "app/base/ExportDialog.h"
#include "app/base/ImportDialog.h"
#include "app/base/MainAction.h"
#include "app/base/ObjectKinds.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/Index.h"
#include "model/Indices.h"
#include "model/Table.h"
#include "model/TableDesktop.h"
#include "model/Tables.h"
#include "model/Variables.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The key stored column settings go by.
QString ColumnKey(const TField &field)
{
    // SetGridDataSet saves a column's state under this key and GridSetup reads it back, so both
    // have to go through here. A field with an empty Name goes by its FieldName.
    return field.Name.isEmpty() ? field.FieldName : field.Name;
}

// Qt reads a single & in a menu text as the mark of a shortcut letter. Doubled, it shows as
// itself: a column named R&D becomes R&&D here and reads R&D in the menu.
QString MenuCaption(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

// GridSetup asks this for each column it sets up. The types listed are the numeric ones; dates,
// texts and binary values fall to the default and are not right aligned.
bool RightAligned(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftDecimal:
    case TFieldType::ftLargeint: return true;
    default: return false;
    }
}

// The window colour shifted for key columns: lighter on a dark window, darker on a light one.
QColor KeyColumnColor(const QColor &window)
{
    // As 0x00BBGGRR, the way stored colours compare.
    quint32 bgr = quint32(window.blue()) << 16 | quint32(window.green()) << 8 | quint32(window.red());
    // Blue is the high byte, so it weighs most in deciding which side of 0x800000 a colour falls
    // on. White, 0xFFFFFF, becomes 0xE8E8E8; black, 0, becomes 0x171717.
    bgr = bgr < 0x800000 ? bgr + 0x171717 : bgr - 0x171717;
    return QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
}

// The literal of a column default, without an ON UPDATE clause; empty for an expression the
// server evaluates (current_timestamp(), uuid(), NEXT VALUE FOR s, (1 + 1)), which must
// never become the text of a new row.
QString DefaultLiteral(const QString &columnDefault)
{
    // Trimmed first, because both the quote test and the number pattern below look at the very
    // first character.
    QString text = columnDefault.trimmed();
    // A quoted default ends at its closing quote, so what follows it is cut off without looking
    // for a clause. The quotes stay in the result: 'it''s' comes back whole, with its doubled
    // quote.
    if (text.startsWith(u'\'')) {
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text.at(i) == u'\\') {
                // A backslash escapes the next character, so that one is skipped; otherwise the
                // quote in 'a\'b' would end the literal too early.
                ++i;
            } else if (text.at(i) == u'\'') {
                // Two quotes in a row stand for one quote inside the text. The second is stepped
                // over and the scan goes on; a quote without a twin is the end.
                if (i + 1 < text.size() && text.at(i + 1) == u'\'')
                    ++i;
                else
                    return text.left(i + 1);
            }
        }
        // The closing quote was not found: an incomplete literal counts as no default.
        return {};
    }
    // Cut before the number test, so that a default such as 0 ON UPDATE now() is still recognised
    // as the number 0.
    if (const qsizetype onUpdate = text.indexOf(u" ON UPDATE "_s, 0, Qt::CaseInsensitive); onUpdate >= 0)
        text.truncate(onUpdate);
    // An unquoted default passes only as a plain decimal number: 10 and -1.5e3 match, uuid() and
    // (1 + 1) do not and give an empty string. Being static, the pattern is built once.
    static const QRegularExpression number(u"^[+-]?\\d+(\\.\\d+)?([eE][+-]?\\d+)?$"_s);
    return number.match(text).hasMatch() ? text : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Switching the grid's data set

void TDataBrowserPane::SetGridDataSet(TMySQLDataSet *dataSet)
{
    // What the grid holds and gridDataSet_ can differ: a data set without fields is remembered in
    // gridDataSet_ while the grid itself is given null. The pending row is therefore looked for in
    // the grid's own data set.
    TMySQLDataSet *shown = fGrid_->DataSet();
    // A window going away posted in its close query already; it posts nothing more.
    if (shown && shown->Active() && shown != dataSet && !closing_) {
        // The row being edited is settled before the grid lets go of its data set. An EAbort from
        // it does not stop the switch, which goes on below.
        try {
            shown->CheckBrowseMode();
        } catch (const EAbort &) {
            // Answered in the error box; the row keeps its typed values.
        }
    }
    // The column state is read from the header while it still shows the old data set; once
    // SetDataSet has run further down, the header describes the new columns.
    TMySQLDataSet *last = gridDataSet_;
    if (last && last != dataSet && last->FieldCount() > 0) {
        QHeaderView *header = fGrid_->horizontalHeader();
        // Header and field list may differ in length at this moment. The smaller count keeps both
        // the field index and the section index in range.
        const int columns = qMin(last->FieldCount(), header->count());
        if (auto *table = qobject_cast<TMySQLTable *>(last); table && connection_) {
            QString name = table->TableName;
            // The table name may carry its database in front: shop.orders gives orders. Without a
            // dot lastIndexOf returns -1, so mid starts at 0 and the whole name stays.
            name = name.mid(name.lastIndexOf(u'.') + 1);
            TCDatabase *database = connection_->DatabaseByName(table->DatabaseName);
            TCTable *model = database ? database->TableByName(name) : nullptr;
            // The desktop belongs to the model's table. If the database or table is no longer in
            // the model, the column state is dropped.
            if (model && model->Desktop) {
                for (int column = 0; column < columns; ++column) {
                    const TField &field = *last->Fields()[size_t(column)];
                    model->Desktop->SetFieldVisible(ColumnKey(field), !header->isSectionHidden(column));
                    // Qt reports the size of a hidden section as 0. Saving that would lose the
                    // width the column had, so a hidden column keeps the one stored before.
                    if (!header->isSectionHidden(column))
                        model->Desktop->SetFieldWidth(ColumnKey(field), header->sectionSize(column));
                }
                // Despite the method's name, what is stored per position is the number of the
                // column shown there, not a width. GridSetup reads it back to restore the order.
                for (int position = 0; position < columns; ++position)
                    model->Desktop->SetColumnWidth(position, header->logicalIndex(position));
            }
        } else if (last == sight_.ResultDataSet()) {
            // The three lists run in parallel by visual position: entry 0 describes the leftmost
            // column, and ResultColumnFields says which field that is. GridSetup relies on them
            // having the same length.
            ResultColumnVisible.clear();
            ResultColumnWidths.clear();
            ResultColumnFields.clear();
            for (int position = 0; position < columns; ++position) {
                const int column = header->logicalIndex(position);
                ResultColumnVisible.append(!header->isSectionHidden(column));
                // A hidden section measures 0, so the default size stands in and the column gets a
                // usable width if it is shown again.
                ResultColumnWidths.append(header->isSectionHidden(column) ? header->defaultSectionSize()
                                                                          : header->sectionSize(column));
                ResultColumnFields.append(column);
            }
        }
    }
    // The grid is given null in place of a data set without fields. A data set it already shows is
    // not set again as long as it has fields, which leaves the header as it is.
    if (fGrid_->DataSet() != dataSet || !dataSet || dataSet->FieldCount() == 0)
        fGrid_->SetDataSet(dataSet && dataSet->FieldCount() > 0 ? dataSet : nullptr);
    // Set last, since the code above needs the previous value to know whose columns to save.
    gridDataSet_ = dataSet;
}

// ---------------------------------------------------------------------------------------------
// Column set-up

void TDataBrowserPane::ApplyGridLook(TPPreferences &prefs)
{
    QFont font(prefs.GridFont.Name, prefs.GridFont.Size);
    font.setBold(prefs.GridFont.Style & fsBold);
    font.setItalic(prefs.GridFont.Style & fsItalic);
    // Without a font name in the preferences the grid keeps the font it has, and the size and
    // style read above go unused.
    if (!prefs.GridFont.Name.isEmpty())
        fGrid_->setFont(font);

    // The look is changed in place through a reference into the grid's model, and the viewport is
    // repainted at the end so that rows already on screen take it on.
    TDataGridModel *gridModel = fGrid_->GridModel();
    TGridLook &look = gridModel->Look;
    look.NullText = prefs.GridNullText;
    look.ShowMemoContent = prefs.GridShowMemoContent;
    look.ShowBlobContent = prefs.GridShowBlobContent;
    look.NullBGColorEnabled = prefs.GridNullBGColorEnabled;
    look.NullBGColor = ToQColor(prefs.GridNullBGColor, QPalette::Base);
    look.CurrRowBGColorEnabled = prefs.GridCurrRowBGColorEnabled;
    look.CurrRowBGColor = ToQColor(prefs.GridCurrRowBGColor, QPalette::Highlight);
    look.IndexBGColorEnabled = prefs.GridIndexBGColorEnabled;
    look.RowBGColorEnabled = prefs.GridRowBGColorEnabled;
    // Kept in the look because GridSetup derives the colour of key columns from it. That is why
    // GridSetup calls this method before it sets up the columns.
    look.WindowColor = fGrid_->palette().color(QPalette::Base);
    fGrid_->viewport()->update();
}

// Connects the events that can bring new values into view with WidenShownColumns, and the header's
// resize signal with the set of automatically sized columns. These are lasting connections, so a
// second call would add them twice.
void TDataBrowserPane::WatchColumnWidths()
{
    // Coalesced: a jump to the end scrolls, fetches and repaints in one go.
    const auto later = [this] {
        // The flag is set by the first event and cleared when the timer fires, so a scroll that
        // also inserts rows and changes data leads to one run of WidenShownColumns.
        if (std::exchange(widenPending_, true))
            return;
        QTimer::singleShot(0, this, [this] {
            widenPending_ = false;
            WidenShownColumns();
        });
    };
    connect(fGrid_->verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    TDataGridModel *model = fGrid_->GridModel();
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::dataChanged, this, later);
    // A width the user gives stays.
    connect(fGrid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        // The signal also comes for resizes made by code. While WidenShownColumns works, widening_
        // is true and the column stays in the set; a resize at another time takes it out.
        if (!widening_)
            autoWidthColumns_.remove(column);
    });
}

// Runs from the timer started in WatchColumnWidths, when the grid may have lost its data set or
// been hidden since; then it does nothing.
void TDataBrowserPane::WidenShownColumns()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (autoWidthColumns_.isEmpty() || !dataSet || !dataSet->Active() || !fGrid_->isVisible())
        return;
    // The upper limit is the pixel width of as many letters e as the connection's display width
    // allows, with at least 10, also when there is no connection.
    const int widest = fGrid_->fontMetrics().horizontalAdvance(
        QString(qMax(connection_ ? int(connection_->MaxDisplayWidth()) : 0, 10), u'e'));
    QHeaderView *header = fGrid_->horizontalHeader();
    // Besides keeping the columns marked as automatic, this keeps the resize handler from removing
    // entries from the set while the loop below walks it. The old value returns when the method
    // ends.
    const QScopedValueRollback guard(widening_, true);
    for (const int column : std::as_const(autoWidthColumns_))
        if (column < header->count() && !header->isSectionHidden(column)) {
            // Fitted to the rows in view, then never narrower than before.
            const int before = header->sectionSize(column);
            // The fitted size is written to the header first and then corrected. With 80 before
            // and a limit of 100, contents of 120 give 100 and contents of 60 go back to 80; a
            // column already wider than the limit keeps its width.
            fGrid_->resizeColumnToContents(column);
            header->resizeSection(column, qMax(before, qMin(header->sectionSize(column), widest)));
        }
}

// Builds the title menu, then the look, then order, visibility, widths and attributes of the
// columns. It works on the data set the grid already holds and needs the result panel not to be
// hidden, so callers set and show both first.
void TDataBrowserPane::GridSetup(QObject *)
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (dataSet && actions_.HasMain() && !pResult_->isHidden()) {
        TPPreferences &prefs = *actions_.Preferences();
        auto *table = qobject_cast<TMySQLTable *>(dataSet);
        // The selected table counts as the model only if the grid shows that table's own data set.
        // Otherwise another table's stored widths and defaults would be applied to these columns.
        TCTable *model = table ? sight_.SelectedTable() : nullptr;
        if (model && model->DataSet.get() != table)
            model = nullptr;

        // The title menu: the columns, then the table's keys.
        mGridTitle_->clear();
        // The item stands for the field's number, not its place on screen, so it still means the
        // same column after the user has dragged columns about.
        for (int column = 0; column < dataSet->FieldCount(); ++column) {
            const TField &field = *dataSet->Fields()[size_t(column)];
            QAction *item = mGridTitle_->addAction(
                MenuCaption(field.DisplayLabel.isEmpty() ? field.FieldName : field.DisplayLabel));
            item->setCheckable(true);
            connect(item, &QAction::triggered, this, [this, column] { ColumnItemClick(column); });
        }
        const int selected = sight_.SelectedKind();
        if (model && (selected == kind::Table || selected == kind::SystemView))
            if (auto *base = dynamic_cast<TCBaseTable *>(model); base && base->GetIndices()) {
                mGridTitle_->addSeparator();
                auto *group = new QActionGroup(mGridTitle_);
                // At most one key is checked at a time, and the checked one can be switched off
                // again, which a plain exclusive group would not allow.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
                for (int index = 0; index < base->Indices->GetCount(); ++index) {
                    QAction *item = mGridTitle_->addAction(MenuCaption(base->Indices->GetIndex(index)->GetCaption()));
                    item->setCheckable(true);
                    item->setData(index);
                    group->addAction(item);
                    connect(item, &QAction::triggered, this, [this, index] { IndexItemClick(index); });
                }
            }

        // Must precede the loop over the columns, which takes the window colour for key columns
        // from the look filled here.
        ApplyGridLook(prefs);
        TDataGridModel *gridModel = fGrid_->GridModel();
        const TGridLook &look = gridModel->Look;

        QHeaderView *header = fGrid_->horizontalHeader();
        const std::vector<TField *> &primary = dataSet->PrimaryKeyFields();
        const std::vector<TField *> &unique = dataSet->UniqueKeyFields();
        const int columns = qMin(dataSet->FieldCount(), header->count());
        // The remembered state of the editor's result is used only if it has as many columns as
        // the data set now shown; a result with another column count starts afresh.
        const bool resultState = dataSet == sight_.ResultDataSet() && ResultColumnWidths.size() == columns;
        QSet<int> sized; // columns with a width the user gave them
        // The number has two meanings in this loop: for moveSection it is the place on screen, and
        // for the field, its visibility, its width and its attributes it is the column's own
        // number.
        for (int position = 0; position < columns; ++position) {
            TField &field = *dataSet->Fields()[size_t(position)];
            if (model && model->Desktop) {
                // The desktop may be older than the table: a stale number is passed over.
                const int remembered = position < model->Desktop->GetColumnCount()
                                           ? model->Desktop->GetColumnWidth(position) : -1;
                // Places are filled from left to right, so a move no longer disturbs the places
                // already done. For a stored order 2, 0, 1 column 2 moves to the front, and
                // columns 0 and 1 then already stand where they belong.
                if (remembered >= 0 && remembered < columns && header->visualIndex(remembered) != position)
                    header->moveSection(header->visualIndex(remembered), position);
                // These values hold if the desktop's entry cannot be read: the column is visible
                // and counts as not sized, so it is fitted to its contents below.
                bool visible = true;
                int width = -1;
                try {
                    visible = model->Desktop->GetFieldVisible(ColumnKey(field));
                    width = model->Desktop->GetFieldWidth(ColumnKey(field));
                } catch (const EConvertError &) {
                    // A damaged entry counts as none.
                }
                header->setSectionHidden(position, !visible);
                if (width > 0) {
                    header->resizeSection(position, width);
                    sized.insert(position);
                }

                TWideFieldInfo info;
                // A column selected under an alias is looked up by the name it has in its table;
                // without that information the field's own name has to do.
                const QString columnName = dataSet->GetFieldInfo(field, info) && !info.OriginalFieldName.isEmpty()
                                               ? info.OriginalFieldName : field.FieldName;
                // Gives new rows the column's default as a literal. Auto-increment columns and
                // those defaulting to NULL are passed over, as is a field the model does not know;
                // their DefaultExpression stays untouched.
                if (TCField *column = model->FieldByName(columnName);
                    column && !field.AutoIncrement && column->Default.compare(u"NULL"_s, Qt::CaseInsensitive) != 0) {
                    // Server expressions (current_timestamp() among them) are left to the server.
                    field.DefaultExpression = column->Default.left(17).compare(u"CURRENT_TIMESTAMP"_s, Qt::CaseInsensitive) == 0
                                                  ? QString() : DefaultLiteral(column->Default);
                }
            } else if (resultState) {
                // Here only the order is restored. Widths and visibility are stored by place on
                // screen, so they have to wait until all columns have been moved.
                const int remembered = ResultColumnFields.value(position, -1);
                if (ResultColumnFields.size() == columns && remembered >= 0 && remembered < columns)
                    header->moveSection(header->visualIndex(remembered), position);
            }
            // A fresh set of attributes replaces the column's old ones. Primary key columns are
            // bold and coloured, other unique key columns only coloured, and an enum column gets
            // its items as a pick list.
            TGridColumn attributes;
            if (const TCField *column = ModelColumn(*dataSet, field, model); column && column->FieldType == mfEnum)
                attributes.PickList = column->Items;
            attributes.Bold = std::find(primary.begin(), primary.end(), &field) != primary.end();
            if (attributes.Bold || std::find(unique.begin(), unique.end(), &field) != unique.end())
                attributes.Color = KeyColumnColor(look.WindowColor);
            attributes.RightAligned = RightAligned(field.DataType());
            gridModel->SetColumn(position, attributes);
            // Text entered in a field goes through the pane's handlers, which show a box for a
            // value that does not convert and refuse it with EAbort.
            if (field.DataType() == TFieldType::ftWideString)
                field.OnSetText = [this](TField &target, const QString &text) { WideFieldSetText(target, text); };
            else
                field.OnSetText = [this](TField &target, const QString &text) { FieldSetText(target, text); };
        }
        if (resultState)
            for (int position = 0; position < columns; ++position) {
                // With the order restored, the header tells which column stands at this place, and
                // the entry of the same place belongs to it.
                const int column = header->logicalIndex(position);
                if (ResultColumnVisible.size() == columns)
                    header->setSectionHidden(column, !ResultColumnVisible.at(position));
                if (ResultColumnWidths.at(position) > 0) {
                    header->resizeSection(column, ResultColumnWidths.at(position));
                    sized.insert(column);
                }
            }
        // The others as wide as their title and shown values, up to the widest display width.
        const int widest = fGrid_->fontMetrics().horizontalAdvance(
            QString(qMax(connection_ ? int(connection_->MaxDisplayWidth()) : 0, 10), u'e'));
        // A column without a stored width is fitted to its contents and then cut to the limit;
        // those in sized keep what was stored, even if it is wider.
        for (int column = 0; column < columns; ++column)
            if (!sized.contains(column) && !header->isSectionHidden(column)) {
                fGrid_->resizeColumnToContents(column);
                if (header->sectionSize(column) > widest)
                    header->resizeSection(column, widest);
            }
        // The remembered widths are the fitted ones of earlier showings too: all may grow, until
        // the user sizes one here.
        QSet<int> shown;
        for (int column = 0; column < columns; ++column)
            if (!header->isSectionHidden(column))
                shown.insert(column);
        // Assigned after all the resizes above: they run with widening_ false, so the handler of
        // WatchColumnWidths would take the columns out of the set again.
        autoWidthColumns_ = shown;

        if (dataSet->Active()) {
            fGrid_->show();
            // Treats the set-up like a move to a record: record actions, status bar and, through
            // the timer, the blob pane are brought up to date.
            SQLAfterScroll(*dataSet);
        }
    }
    // Also reached when there is nothing to set up, so the paging actions are refreshed in that
    // case too.
    UpdatePagingActions();
}

// ---------------------------------------------------------------------------------------------
// Data set events

void TDataBrowserPane::SQLBeforeOpen(TDataSet &dataSet)
{
    // A new opening: its unconvertible values get a box of their own.
    if (convertDataSet_ == &dataSet)
        convertDataSet_ = nullptr;
    // The result is out of sight while its data set opens. SQLAfterOpen shows it again if the
    // opening succeeds and its view is still the current one.
    if (sight_.View() == vwDataBrowser || sight_.View() == vwSQLEditor) {
        pResult_->hide();
        sbResult_->hide();
    }
}

// Shows the opened data set. The order matters: the panel must be shown and the grid must hold the
// data set before GridSetup, which does no set-up otherwise.
void TDataBrowserPane::SQLAfterOpen(TDataSet &dataSet)
{
    auto *shown = qobject_cast<TMySQLDataSet *>(&dataSet);
    if (!shown || shown->FieldCount() == 0)
        return;
    const bool browser = qobject_cast<TMySQLTable *>(shown) != nullptr;
    // A table's data set belongs to the data browser view, another one to the other views. If the
    // user has changed the view meanwhile, the grid is left alone.
    if (browser != (sight_.View() == vwDataBrowser))
        return;
    if (!browser) {
        sbResult_->show();
        ResultStatus(dataSet);
    }
    pResult_->show();
    pBlob_->hide();
    SetGridDataSet(shown);
    // The blob pane was just hidden; the column check runs once control is back in the event loop
    // and shows it again if the current cell calls for it.
    colEnterTimer_->start();
    GridSetup(this);
    QHeaderView *header = fGrid_->horizontalHeader();
    const int maxDisplay = connection_ ? connection_->MaxDisplayWidth() : 0;
    for (int column = 0; column < qMin(shown->FieldCount(), header->count()); ++column) {
        const TField &field = *shown->Fields()[size_t(column)];
        if (header->isSectionHidden(column))
            continue;
        // A stored width can be so small that the column is hard to see or grab; visible columns
        // get at least 10 pixels.
        if (header->sectionSize(column) < 10)
            header->resizeSection(column, 10);
        // With memo or blob contents shown in the cells, such columns take the full display width
        // at once. This replaces a width restored by GridSetup.
        if (actions_.HasMain() && maxDisplay > 0
            && ((IsTextField(field) && actions_.Preferences()->GridShowMemoContent)
                || (IsBinaryField(field) && actions_.Preferences()->GridShowBlobContent)))
                header->resizeSection(column, fGrid_->fontMetrics().horizontalAdvance(QString(maxDisplay, u'e')));
    }
    if (browser)
        BrowserAfterOpen(dataSet);
}

// Detaches the grid while the data set still has its fields, since SetGridDataSet saves no column
// state once there are none. A data set the grid does not show is ignored.
void TDataBrowserPane::SQLBeforeClose(TDataSet &dataSet)
{
    if (qobject_cast<TMySQLDataSet *>(&dataSet) == gridDataSet_) {
        // The focus moves out of the blob pane before the pane is emptied, so it ends up on the
        // grid rather than on an editor without a field.
        if (pBlob_->isAncestorOf(Window()->focusWidget()))
            fGrid_->setFocus();
        // Whatever was typed goes with the rows.
        fBlob_->Clear();
        fBlob_->SetField(nullptr, true);
        SetGridDataSet(nullptr);
    }
}

// For the grid's own data set SQLBeforeClose has set gridDataSet_ to null, so the panels are
// hidden here. If the grid shows another data set by now, its panels and actions stay.
void TDataBrowserPane::SQLAfterClose(TDataSet &dataSet)
{
    // The remembered columns describe this one result. They last while the grid shows something
    // else, but not beyond the closing, as the next result can have other columns.
    if (&dataSet == sight_.ResultDataSet()) {
        ResultColumnVisible.clear();
        ResultColumnWidths.clear();
        ResultColumnFields.clear();
    }
    if (gridDataSet_ && gridDataSet_ != &dataSet)
        return;
    pBlob_->hide();
    pResult_->hide();
    sbResult_->hide();
    actions_.Client(u"aPPrevious"_s)->setEnabled(false);
    actions_.Client(u"aPNext"_s)->setEnabled(false);
    if (actions_.HasMain() && actions_.Active())
        for (const char *name : {"aFExportSQL", "aFExportCSV", "aFExportHTML", "aFExportXML", "aFExportExcel",
                                 "aFExportChart"})
            actions_.Main(QString::fromLatin1(name))->setEnabled(false);
}

// Shared end of scrolling, posting, cancelling and set-up. With the data set's controls disabled
// it does nothing, so a loop over many records does not update the display for each.
void TDataBrowserPane::SQLAfterScroll(TDataSet &dataSet)
{
    if (dataSet.ControlsDisabled())
        return;
    UpdateRecordActions();
    emit StatusChanged();
    // Starting a running timer restarts it, so a quick series of moves ends in one column check
    // for the last cell.
    colEnterTimer_->start();
}

// The pane's editors write back here, not on their focus-out alone: a post may come first.
void TDataBrowserPane::SQLBeforePost(TDataSet &dataSet)
{
    // Comes before the post proper, so that a value still standing in the blob pane's editor is
    // part of the record sent.
    fBlob_->WriteBack();
    // Only an insert can add a row. With 20 records now and 21 in SQLAfterPost the table's count
    // goes up by one; for an edit the -1 switches the comparison off.
    insertingFrom_ = dataSet.State() == dsInsert ? dataSet.RecordCount() : -1;
}

void TDataBrowserPane::SQLAfterPost(TDataSet &dataSet)
{
    // A post that sent nothing adds no record.
    if (insertingFrom_ >= 0 && dataSet.RecordCount() > insertingFrom_)
        CountTableRows(dataSet, 1);
    insertingFrom_ = -1;
    SQLAfterScroll(dataSet);
    UpdatePagingActions();
}

// Does nothing unless the data set is the one of the selected base table, so a post in the
// editor's result changes no table's count.
void TDataBrowserPane::CountTableRows(const TDataSet &dataSet, qint64 change)
{
    // The table's row count, as the status bar reports it, follows the rows this browser
    // added or deleted.
    auto *base = dynamic_cast<TCBaseTable *>(sight_.SelectedTable());
    // A negative count is left as it is rather than counted from. The result is held at 0 or
    // above: 3 rows less 5 give 0.
    if (change != 0 && base && base->DataSet.get() == &dataSet && base->Rows >= 0)
        base->Rows = std::max<qint64>(0, base->Rows + change);
}

void TDataBrowserPane::SQLBeforeCancel(TDataSet &) {}

void TDataBrowserPane::SQLAfterCancel(TDataSet &dataSet)
{
    SQLAfterScroll(dataSet);
}

// Finds the column by its original name, so an alias in the query does not hide it. Null is a
// normal answer, for a computed column for instance, and callers have to test for it.
TCField *TDataBrowserPane::ModelColumn(TMySQLDataSet &dataSet, TField &field, TCTable *browsed) const
{
    TWideFieldInfo info;
    const bool known = dataSet.GetFieldInfo(field, info);
    const QString columnName = known && !info.OriginalFieldName.isEmpty() ? info.OriginalFieldName : field.FieldName;
    if (browsed)
        return browsed->FieldByName(columnName);
    // A result's column, as far as the model has read its table: this runs while the result
    // opens, when the connection cannot be asked.
    if (!connection_ || !known || info.DatabaseName.isEmpty() || info.TableName.isEmpty())
        return nullptr;
    TCDatabase *database = connection_->DatabaseByName(info.DatabaseName);
    // Asked of the list before a table is looked up in it: while the list is not loaded the column
    // simply counts as unknown.
    if (!database || !database->Tables || !database->Tables->Loaded())
        return nullptr;
    TCTable *table = database->TableByName(info.TableName);
    return table ? table->FieldByName(columnName) : nullptr;
}

void TDataBrowserPane::ResultStatus(TDataSet &dataSet)
{
    if (!actions_.HasMain() || !connection_)
        return;
    TPPreferences &prefs = *actions_.Preferences();
    const auto *query = qobject_cast<TMySQLQuery *>(&dataSet);
    // The run that opened the result: the connection has asked for its keys since.
    const TMySQLExecution &figures = query ? query->Execution : connection_->LastExecution();
    const qint32 affected = query ? query->RowsAffected : -1;
    const qint32 warnings = query ? query->WarningCount : -1;
    const QStringList texts{
        prefs.LoadStr(703, QString::number(figures.StatementCount)),
        ExecutionTimeToStr(2, figures.ExecutionTime),
        // A statement with rows changed none: no count at all rather than a wrong 0.
        affected < 0 ? QString() : prefs.LoadStr(658, QString::number(affected)),
        prefs.LoadStr(704) + u": "_s + (warnings < 0 ? u"???"_s : QString::number(warnings)),
        prefs.LoadStr(124) + u": "_s + QString::number(dataSet.RecordCount()),
        prefs.LoadStr(253) + u": "_s + QString::number(dataSet.FieldCount()),
    };
    // The labels are made on the first call and reused later, so repeated runs change their texts
    // and add no further panels.
    QList<QLabel *> panels = sbResult_->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    while (panels.size() < texts.size()) {
        auto *panel = new QLabel(sbResult_);
        sbResult_->addWidget(panel);
        panels.append(panel);
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        panels[i]->setText(texts[i]);
}

// ---------------------------------------------------------------------------------------------
// Error boxes

void TDataBrowserPane::DataSetError(TDataSet &, const EDatabaseError &error, TDataAction &action)
{
    // Without the main actions there are no texts for a box, and the action stays as the data set
    // passed it in.
    if (!actions_.HasMain())
        return;
    TPPreferences &prefs = *actions_.Preferences();
    QString message = error.Message();
    // A record changed by someone else is told by its message text, not by a type or code, so the
    // comparison has to use the same function that supplies the text.
    if (message == TMySQLDataSet::RecordChangedMessage()) {
        message = prefs.LoadStr(675);
    } else if (const auto *server = dynamic_cast<const EMySQLError *>(&error)) {
        const QString host = connection_ ? connection_->Host : QString();
        if (server->ErrorCode == 2003)
            message = prefs.LoadStr(495, host);
        else if (server->ErrorCode == 2005)
            message = prefs.LoadStr(706, host);
        else
            message = prefs.LoadStr(165, QString::number(server->ErrorCode), server->Message());
    }
    // The choice goes back to the data set through action. Ignore shares the default branch with
    // whatever else the box may return, so both end in daFail.
    switch (MsgBox(message, prefs.LoadStr(45), MB_ABORTRETRYIGNORE | MB_ICONERROR)) {
    case IDABORT:
        action = daAbort;
        // Queued, because this handler runs in the middle of the data set's operation; the grid
        // gets its focus and editor back after that has ended.
        QMetaObject::invokeMethod(this, [this] { CMActivateGrid(); }, Qt::QueuedConnection);
        break;
    case IDRETRY: action = daRetry; break;
    default: action = daFail; break;
    }
}

// Often reached through the event queue, when the window may be closing or the grid hidden
// already; then it does nothing.
void TDataBrowserPane::CMActivateGrid()
{
    if (closing_ || !fGrid_->isVisible())
        return;
    fGrid_->setFocus();
    // The editor is opened only for a valid cell and only if none is open, so an editor with typed
    // text is not started over.
    if (fGrid_->currentIndex().isValid() && !fGrid_->EditorOpen())
        fGrid_->edit(fGrid_->currentIndex());
}

void TDataBrowserPane::FieldSetText(TField &field, const QString &text)
{
    // Texts are Unicode here already: both kinds take the same path.
    WideFieldSetText(field, text);
}

void TDataBrowserPane::WideFieldSetText(TField &field, const QString &text)
{
    // Marks the time in which a typed value is being converted, for ConnectionConvertError to see.
    // The destructor resets the flag on the way out by exception too.
    struct Typing {
        bool &flag;
        explicit Typing(bool &flag) : flag(flag) { flag = true; }
        ~Typing() { flag = false; }
    } typing(settingText_);
    try {
        field.SetAsString(text);
    } catch (const EConvertError &error) {
        ConvertErrorBox(field, text, error.Message());
        // The user has seen the box by now. EAbort tells the caller that the value was refused
        // without asking for a second message.
        throw EAbort(error.Message());
    } catch (const EDatabaseError &) {
        if (actions_.HasMain())
            MsgBox(actions_.Preferences()->LoadStr(588, text), actions_.Preferences()->LoadStr(45), MB_OK | MB_ICONERROR);
        throw EAbort(text);
    }
}

// Dates and times get a text of their own with the value as typed; other types show the message of
// the error itself. It only reports: refusing the value is up to the caller.
void TDataBrowserPane::ConvertErrorBox(const TField &field, const QString &text, const QString &message)
{
    if (!actions_.HasMain())
        return;
    TPPreferences &prefs = *actions_.Preferences();
    QString shown = message;
    switch (field.DataType()) {
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: shown = prefs.LoadStr(585, text); break;
    case TFieldType::ftDate: shown = prefs.LoadStr(586, text); break;
    case TFieldType::ftTime: shown = prefs.LoadStr(587, text); break;
    default: break;
    }
    MsgBox(shown, prefs.LoadStr(45), MB_OK | MB_ICONERROR);
}

// Two ways out: throwing refuses the value, returning lets it stand as NULL. Typed input takes the
// first, values read for display the second, with one box for all of them.
void TDataBrowserPane::ConnectionConvertError(TField *field, const QString &text, std::exception_ptr error)
{
    QString message;
    try {
        // The error arrives as a pointer that cannot be read directly; throwing it again here
        // gives access to its message.
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        message = QString::fromUtf8(caught.what());
    }
    if (field && actions_.HasMain()) {
        TPPreferences &prefs = *actions_.Preferences();
        switch (field->DataType()) {
        case TFieldType::ftDateTime:
        case TFieldType::ftTimeStamp: message = prefs.LoadStr(585, text); break;
        case TFieldType::ftDate: message = prefs.LoadStr(586, text); break;
        case TFieldType::ftTime: message = prefs.LoadStr(587, text); break;
        default: break;
        }
    }
    // Typed input: the input handlers show it and keep the editor open.
    // Only the value being typed raises: a value read while painting must not.
    if (!field || (settingText_ && field->DataSet().Active() && field->DataSet().State() != dsBrowse))
        throw EConvertError(message);
    if (!actions_.HasMain())
        return;

    // Values are read as cells are painted: a box per value would come once per painted cell.
    // One box per opening says how many further values showed as NULL meanwhile.
    TDataSet *dataSet = &field->DataSet();
    // The first failure of an opening starts a new count. SQLBeforeOpen clears convertDataSet_, so
    // the same data set opened again comes through here once more.
    if (convertDataSet_ != dataSet) {
        convertDataSet_ = dataSet;
        // Starts at -1 so that the increment below makes it 0 for the first value, the one the box
        // names. After three failures it is 2, the number of further values.
        convertErrorsHidden_ = -1;
        convertMessage_ = message;
        convertBoxQueued_ = false;
    }
    ++convertErrorsHidden_;
    if (convertBoxQueued_ || convertErrorsHidden_ > 0)
        return;
    convertBoxQueued_ = true;
    // Queued, since a box opened while cells are painted would run its own event loop inside the
    // painting. By the time it shows, the values that failed meanwhile are counted.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (closing_)
                return;
            if (!actions_.HasMain())
                return;
            TPPreferences &prefs = *actions_.Preferences();
            QString text = convertMessage_;
            if (convertErrorsHidden_ > 0)
                text += u"\r\n\r\n"_s + tr("%n more value(s) could not be converted either.", nullptr,
                                            convertErrorsHidden_);
            actions_.SetErrorBoxVisible(true);
            ++convertErrorBoxes_;
            MsgBox(text + u' ' + prefs.LoadStr(657), prefs.LoadStr(45), MB_OK | MB_ICONERROR);
            actions_.SetErrorBoxVisible(false);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// The blob pane

void TDataBrowserPane::CreateBlobPane()
{
    auto *layout = new QVBoxLayout(pBlob_);
    layout->setContentsMargins(0, 0, 0, 0);
    fBlob_ = new TBlobPane(pBlob_);
    layout->addWidget(fBlob_);
    colEnterTimer_ = new QTimer(this);
    // Single shot with 0 ms: it fires once when the waiting events are done, and each start before
    // that replaces the earlier one.
    colEnterTimer_->setSingleShot(true);
    colEnterTimer_->setInterval(0);
    connect(colEnterTimer_, &QTimer::timeout, this, [this] { FGridColEnter(); });
    // Tied to the selection model the grid has at this moment, so the grid needs its model before
    // this method runs.
    connect(fGrid_->selectionModel(), &QItemSelectionModel::currentChanged, colEnterTimer_,
            qOverload<>(&QTimer::start));
    connect(fGrid_, &QAbstractItemView::doubleClicked, this, [this] {
        // Run directly, because the timer from the click may still be waiting and the pane would
        // then hold the field of the cell left before.
        FGridColEnter();
        if (fBlob_->Field())
            fBlob_->OpenEditor();
    });
    // Post and cancel follow the record's state; no page is turned while it is edited.
    connect(fGrid_->GridModel(), &TDataGridModel::EditStateChanged, this, [this] {
        UpdateRowActions();
        UpdatePagingActions();
    });
    connect(fBlob_, &TBlobPane::CancelRequested, this, [this] {
        // The focus leaves the pane's editor before the edit is cancelled, and the column check
        // comes last so that the pane shows the restored value.
        fGrid_->setFocus();
        fGrid_->CancelEdit();
        FGridColEnter();
    });
    // Offers plain keys pressed in the grid to the blob pane. Returning true ends the event there;
    // with an open cell editor or with Ctrl, Alt or Meta held it goes on to the grid. Shift does
    // not count, as it belongs to typing capitals.
    gridKeyHook_ = new TEventHook(fGrid_, [this](QObject *, QEvent *event) {
        if (event->type() != QEvent::KeyPress || fGrid_->EditorOpen())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // A key can follow a cell move faster than the timer fires. The waiting check is done
        // first, so the key reaches the pane with the current cell's field.
        if (colEnterTimer_->isActive())
            FGridColEnter();
        return !pBlob_->isHidden() && fBlob_->GridKey(key->key(), key->text());
    });
    fGrid_->installEventFilter(gridKeyHook_);
}

void TDataBrowserPane::FGridColEnter()
{
    // A check still waiting is covered by this call, so it need not run a second time.
    colEnterTimer_->stop();
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    auto *field = dynamic_cast<TMySQLField *>(fGrid_->SelectedField());
    const bool blob = field && dataSet && dataSet->Active() && TBlobPane::IsBlobKind(*field);
    const bool wasHidden = pBlob_->isHidden();
    fBlob_->SetField(blob ? field : nullptr, wasHidden);
    // Changes the visibility only when needed: a blob cell with the pane hidden shows it, another
    // cell with the pane visible hides it. In the two other cases it is right already.
    if (blob == wasHidden)
        pBlob_->setVisible(blob);
    // The file actions serve BLOB and TEXT cells while the grid has the focus.
    if (actions_.HasMain() && gridBound_) {
        const bool file = blob && IsBlobField(*field);
        // Copying needs a value and at most one selected row; pasting below needs a data set that
        // can be changed but also works on a NULL cell.
        actions_.Main(u"aECopyTo"_s)->setEnabled(file && !field->IsNull() && fGrid_->SelectedRecords().size() <= 1);
        actions_.Main(u"aEPasteFrom"_s)->setEnabled(file && dataSet->CanModify());
        // The rows export as they are shown; as SQL only when they come from one table.
        const bool rows = dataSet && dataSet->Active() && DialogRegistered(u"DExport"_s);
        // An action is enabled only if a handler is attached to it, so a command without one stays
        // grey even when there are rows.
        const auto enable = [this](const char *name, bool on) {
            TMainAction *action = actions_.Main(QString::fromLatin1(name));
            action->setEnabled(on && action->OnExecute);
        };
        for (const char *name : {"aFExportCSV", "aFExportHTML", "aFExportXML", "aFExportExcel", "aFPrint"})
            enable(name, rows);
        enable("aFExportSQL", rows && dataSet->TableCount() == 1);
        // The cell's record actions.
        TField *cell = dataSet && dataSet->Active() ? fGrid_->SelectedField() : nullptr;
        actions_.Main(u"aDEditRecord"_s)->setEnabled(cell);
        // Setting to NULL makes sense for one cell that holds a value, in a column that allows
        // NULL and can be written.
        actions_.Main(u"aDEmpty"_s)->setEnabled(cell && !cell->IsNull() && !cell->Required && !cell->ReadOnly
                                                && dataSet->CanModify() && fGrid_->SelectedRecords().size() <= 1);
    }
}

// Hands the value to the export dialog as text or as bytes, depending on the field. A NULL cell or
// another kind of field ends the method before the dialog is touched.
void TDataBrowserPane::FGridCopyToExecute()
{
    auto *field = dynamic_cast<TMySQLField *>(fGrid_->SelectedField());
    TExportDialog *save = ExportDialog();
    if (!field || !IsBlobField(*field) || field->IsNull() || !save)
        return;
    const bool text = field->Tag & ffTextField;
    save->ExportType = text ? TExportDialog::etText : TExportDialog::etFile;
    save->Connection = connection_;
    // The dialog object is used for other exports as well; with its object list and grid emptied,
    // the cell's value is what is left to save.
    save->DBObjects.clear();
    save->DBGrid = nullptr;
    save->DefaultFilename = sight_.ExplorerFolder() + QDir::separator();
    if (text)
        save->SQLText = field->AsString();
    else
        save->FileBytes = field->Bytes().value_or(QByteArray());
    // Runs on every way out after this point, so the dialog does not hold on to a possibly large
    // value or offer it in its next use.
    const auto clear = qScopeGuard([save] {
        save->SQLText.reset();
        save->FileBytes.reset();
    });
    if (save->Execute())
        sight_.SetExplorerFolder(QFileInfo(save->Filename).absolutePath());
}

// Reads the file first and changes the record last, so a cancelled dialog or a file that is too
// large leaves the row as it was. The value is set in the record but not posted here.
void TDataBrowserPane::FGridPasteFromExecute()
{
    auto *field = dynamic_cast<TMySQLField *>(fGrid_->SelectedField());
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TImportDialog *import = ImportDialog();
    if (!field || !dataSet || !IsBlobField(*field) || !import)
        return;
    const bool text = field->Tag & ffTextField;
    // A value the server cannot take in one packet is refused before anything is posted.
    if (connection_ && connection_->MaxAllowedPacket <= 0)
        connection_->Variables->Count();
    const qint64 limit = connection_ ? connection_->MaxAllowedPacket : 0;
    // A size equal to the limit is refused, because the statement around the value takes room too:
    // with a limit of 1048576 bytes a file of 1048575 passes. A limit of 0 means unknown and
    // checks nothing.
    const auto tooBig = [&](qint64 size) {
        if (limit <= 0 || size < limit)
            return false;
        TPPreferences *prefs = actions_.Preferences();
        MsgBox(u"The file has %1 bytes; the server takes at most %2 bytes in one statement (max_allowed_packet)."_s
                   .arg(size)
                   .arg(limit),
               prefs ? prefs->LoadStr(45) : u"Error"_s, MB_OK | MB_ICONERROR);
        return true;
    };
    QString content;
    std::optional<QByteArray> bytes;
    import->ImportType = text ? TImportDialog::itText : TImportDialog::itFile;
    import->Connection = connection_;
    import->Database = nullptr;
    import->Table = nullptr;
    import->CodePage = 0;
    import->Path = sight_.ExplorerFolder() + QDir::separator();
    import->Text = text ? &content : nullptr;
    import->OnLoadStream = nullptr;
    // Binary content comes through this callback. A file over the limit leaves bytes unset, which
    // ends the method further down after the box has been shown.
    if (!text)
        import->OnLoadStream = [&](QByteArrayView read, unsigned) {
            if (!tooBig(read.size()))
                bytes = read.toByteArray();
        };
    // The dialog holds a pointer to the local text and a callback that refers to local variables.
    // Both must be gone before this method returns, on each of its ways out.
    const auto clear = qScopeGuard([import] {
        import->Text = nullptr;
        import->OnLoadStream = nullptr;
    });
    if (!import->Execute())
        return;
    sight_.SetExplorerFolder(import->Path);
    // Text is measured by the size of the file on disk, before the record is touched.
    if (text && tooBig(QFileInfo(import->Filename).size()))
        return;
    // Unset bytes mean refused or not read. An empty file that was read gives set but empty bytes
    // and goes on to store an empty value.
    if (!text && !bytes)
        return;
    // A record already being edited or inserted is kept as it is, so values typed in its other
    // fields stay; from another state an edit is begun first.
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    if (text)
        field->SetAsString(content);
    else
        field->SetBytes(*bytes);
    // Shows the new value in the blob pane at once and enables the file and record actions to
    // match it, as no cell move will trigger the check.
    FGridColEnter();
}

} // namespace vx
