// The data browser: one table's rows in the grid with limit, offset, filter, quick filters and
// sorting; record insert and delete; the grid's binding of the main actions.

#include "app/panes/DataBrowserPane.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLTable.h"
#include "app/base/ActionBinder.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"
#include "app/base/MainAction.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/base/ObjectKinds.h"
#include "app/dialogs/DChart.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Index.h"
#include "model/IndexColumn.h"
#include "model/Indices.h"
#include "model/Table.h"
#include "model/TableDesktop.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/ToolBarButtons.h"
#include "settings/forms/UIFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Minimum sizes of the pane's parts: no splitter drags one below them.
constexpr int ResultMinHeight = 40;
constexpr int GridMinHeight = 30;
constexpr int BlobMinHeight = 30;

QWidget *NamedPanel(const char *name, int minimumHeight, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setMinimumHeight(minimumHeight);
    return panel;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TDataBrowserPane::TDataBrowserPane(QWidget *window, TCConnection *connection, TActionBinder &actions,
                                   TBrowserSight sight)
    : window_(window), connection_(connection), actions_(actions), sight_(std::move(sight))
{
    setObjectName(u"DataBrowser"_s);
    tbBrowser_ = new QToolBar(u"TBBrowser"_s, window_);
    TToolBarButtons::Install(tbBrowser_);
    tbBrowser_->setObjectName(u"TBBrowser"_s);
    // These four actions belong to the window and are served by the pane from its construction on.
    // The main actions for records are different: they are bound in FGridEnter and given up in
    // FGridExit.
    actions_.Client(u"aPPrevious"_s)->OnExecute = [this] { aPPreviousExecute(); };
    actions_.Client(u"aPNext"_s)->OnExecute = [this] { aPNextExecute(); };
    // Paging stays off until UpdatePagingActions finds open rows with a limit.
    actions_.Client(u"aPPrevious"_s)->setEnabled(false);
    actions_.Client(u"aPNext"_s)->setEnabled(false);
    actions_.Client(u"aVSortAsc"_s)->OnExecute = [this] { aVSortAscExecute(); };
    actions_.Client(u"aVSortDesc"_s)->OnExecute = [this] { aVSortDescExecute(); };
}

TDataBrowserPane::~TDataBrowserPane()
{
    delete gridKeyHook_;
}

void TDataBrowserPane::Release()
{
    // The pane can outlive the connection. From here on a query gets no default sorting from the
    // session, and QuickFilterItemClick does nothing, as it needs the connection for escaping.
    connection_ = nullptr;
}

void TDataBrowserPane::CreateControls()
{
    pResult_ = NamedPanel("PResult", ResultMinHeight, window_);
    sBlob_ = new QSplitter(Qt::Vertical, pResult_);
    sBlob_->setObjectName(u"SBlob"_s);
    // Without this a splitter handle could fold a part away entirely, in spite of its minimum
    // height.
    sBlob_->setChildrenCollapsible(false);
    QWidget *pGrid = NamedPanel("PGrid", GridMinHeight, sBlob_);
    fGrid_ = new TDBMySQLGrid(pGrid);
    fGrid_->setObjectName(u"FGrid"_s);
    WatchColumnWidths();
    fGrid_->OnSearchNotFound = [this](TFindDialog &, const QString &text) {
        if (TPPreferences *prefs = actions_.Preferences())
            MsgBox(prefs->LoadStr(533, text), prefs->LoadStr(43), MB_OK | MB_ICONINFORMATION);
    };
    // Only these two panels get a layout here: PGrid holds the grid and PResult the splitter. The
    // splitter places PGrid and PBlob itself, one above the other.
    for (QWidget *panel : {pGrid, pResult_}) {
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    pGrid->layout()->addWidget(fGrid_);
    pBlob_ = NamedPanel("PBlob", BlobMinHeight, sBlob_);
    pBlob_->hide();
    pResult_->layout()->addWidget(sBlob_);
    sbResult_ = new QStatusBar(window_);
    sbResult_->setObjectName(u"SBResult"_s);
    sbResult_->setSizeGripEnabled(false);
    sbResult_->hide();
    CreateBlobPane();
}

// Needs the grid from CreateControls, because its selection model is connected here. ApplyTexts in
// turn looks for entries of these menus and has to come later.
void TDataBrowserPane::CreateMenus()
{
    const auto bind = [this](QMenu *popup, const QString &item, const QString &action) {
        popup->addAction(new TMenuItem(item, actions_.Listed(action), popup));
    };
    mGrid_ = new QMenu(window_);
    mGrid_->setObjectName(u"MGrid"_s);
    for (const char *item : {"ECut", "ECopy", "EPaste", "EDelete", "", "ECopyTo", "EPasteFrom", "", "FExportSQL",
                             "FExportCSV", "FExportHTML", "FExportXML", "FExportExcel", "FExportChart", "",
                             "DInsertRecord", "DDeleteRecord", "DEditRecord", "DEmpty"}) {
        // An empty name stands for a separator. "ECopy" gives the entry gmECopy for the action
        // aECopy; MGridPopup finds entries by these names again.
        if (!*item)
            mGrid_->addSeparator();
        else
            bind(mGrid_, u"gm"_s + QLatin1String(item), u"a"_s + QLatin1String(item));
    }
    // Sorting and the quick filters, built for the cell when the menu opens.
    auto *sort = new QMenu(mGrid_);
    sort->setObjectName(u"gmSort"_s);
    sort->addAction(actions_.Client(u"aVSortAsc"_s));
    sort->addAction(actions_.Client(u"aVSortDesc"_s));
    sort->menuAction()->setObjectName(u"gmSortItem"_s);
    mGrid_->addMenu(sort);
    gmFilter_ = new QMenu(mGrid_);
    gmFilter_->setObjectName(u"gmFilter"_s);
    gmFilter_->menuAction()->setObjectName(u"gmFilterItem"_s);
    mGrid_->addMenu(gmFilter_);
    connect(mGrid_, &QMenu::aboutToShow, this, [this] { MGridPopup(); });
    connect(fGrid_, &TDBMySQLGrid::CellMenuRequested, this, [this](const QPoint &at) { mGrid_->popup(at); });
    mGridTitle_ = new QMenu(window_);
    mGridTitle_->setObjectName(u"MGridTitle"_s);
    connect(mGridTitle_, &QMenu::aboutToShow, this, [this] { MGridTitlePopup(); });
    connect(fGrid_, &TDBMySQLGrid::TitleMenuRequested, this, [this](const QPoint &at) { mGridTitle_->popup(at); });
    connect(fGrid_, &TDBMySQLGrid::TitleClicked, this, [this](int column) { FGridTitleClick(column); });
    connect(fGrid_, &TDBMySQLGrid::RowsPasted, this, [this](qint64 change) {
        if (TMySQLDataSet *dataSet = fGrid_->DataSet())
            CountTableRows(*dataSet, change);
        emit StatusChanged();
    });
    // The status bar shows the current cell, its value and the selected rows: it follows each
    // change of them, also those that move no record (another column, a click on the shown row).
    connect(fGrid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateChartAction();
        emit SelectionChanged();
        emit StatusChanged();
    });
    connect(fGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        UpdateChartAction();
        emit SelectionChanged();
        emit StatusChanged();
    });
}

void TDataBrowserPane::CreateToolBar()
{
    const auto checkBox = [this](const char *name) {
        auto *box = new QCheckBox(tbBrowser_);
        box->setObjectName(QString::fromLatin1(name));
        tbBrowser_->addWidget(box);
        return box;
    };
    // After the window's refresh button.
    tbBrowser_->addSeparator();
    fLimitEnabled_ = checkBox("FLimitEnabled");
    fOffset_ = new QSpinBox(tbBrowser_);
    fOffset_->setObjectName(u"FOffset"_s);
    // The lower bound of 0 also serves aPPreviousExecute, which may ask for a negative offset and
    // relies on the box to stop at 0.
    fOffset_->setRange(0, INT_MAX);
    fLimit_ = new QSpinBox(tbBrowser_);
    fLimit_->setObjectName(u"FLimit"_s);
    fLimit_->setRange(1, INT_MAX);
    fLimit_->setSingleStep(10);
    fLimit_->setValue(50);
    // Matches the limit of 50 set above. FLimitChange keeps the two equal later, but it is not
    // connected yet at this point.
    fOffset_->setSingleStep(50);
    for (QSpinBox *box : {fOffset_, fLimit_}) {
        // Room for seven digits, not for the range's ten.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(u"0000000"_s) + 30);
        tbBrowser_->addWidget(box);
    }
    const QIcon apply = window_->style()->standardIcon(QStyle::SP_DialogApplyButton);
    fLimitApply_ = tbBrowser_->addAction(apply, QString());
    fLimitApply_->setObjectName(u"FLimitApply"_s);
    // A page back and forth.
    for (const auto &[name, action] : {std::pair{"tbDBPrev", "aPPrevious"}, {"tbDBNext", "aPNext"}}) {
        QAction *paging = actions_.Client(QString::fromLatin1(action));
        tbBrowser_->addAction(paging);
        // The name goes to the button the bar made for the action; the action keeps its own.
        if (QWidget *widget = tbBrowser_->widgetForAction(paging))
            widget->setObjectName(QString::fromLatin1(name));
    }
    tbBrowser_->addSeparator();
    fFilterEnabled_ = checkBox("FFilterEnabled");
    fFilter_ = new QComboBox(tbBrowser_);
    fFilter_->setObjectName(u"FFilter"_s);
    fFilter_->setEditable(true);
    // It takes whatever room the bar has left.
    fFilter_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fFilter_->setMinimumWidth(80);
    tbBrowser_->addWidget(fFilter_);
    fFilterApply_ = tbBrowser_->addAction(apply, QString());
    fFilterApply_->setObjectName(u"FFilterApply"_s);
    tbBrowser_->addSeparator();
    for (const auto &[name, action] : {std::pair{"tbDInsertRecord", "aDInsertRecord"},
                                       {"tbDDeleteRecord", "aDDeleteRecord"}, {"tbDEmpty2", "aDEmpty"}}) {
        QAction *main = actions_.Listed(QString::fromLatin1(action));
        tbBrowser_->addAction(main);
        if (QWidget *widget = tbBrowser_->widgetForAction(main))
            widget->setObjectName(QString::fromLatin1(name));
    }

    // Filter and limit apply only once a table is chosen.
    SetApplyEnabled(false);
    connect(fLimitEnabled_, &QCheckBox::toggled, this, [this] { FLimitEnabledClick(); });
    connect(fLimit_, &QSpinBox::valueChanged, this, [this] { FLimitChange(); });
    connect(fFilter_, &QComboBox::editTextChanged, this, [this] { FFilterChange(); });
    connect(fFilterApply_, &QAction::triggered, this, [this] { FFilterApplyClick(); });
    connect(fLimitApply_, &QAction::triggered, this, [this] { FLimitApplyClick(); });
    // Enter applies; the key goes no further.
    connect(fFilter_->lineEdit(), &QLineEdit::returnPressed, this, [this] { fFilterApply_->trigger(); });
    // A spin box does not give its line edit to outside callers, so it is looked up as a child.
    for (QSpinBox *box : {fOffset_, fLimit_})
        connect(box->findChild<QLineEdit *>(), &QLineEdit::returnPressed, this, [this] { fLimitApply_->trigger(); });
    // The box sends no signal for the state it starts with, so offset and limit are matched to it
    // by hand.
    FLimitEnabledClick();
}

void TDataBrowserPane::SetApplyEnabled(bool enabled)
{
    fLimitApply_->setEnabled(enabled);
    fFilterApply_->setEnabled(enabled);
}

void TDataBrowserPane::ApplyTexts(TPPreferences &prefs)
{
    SetToolBarHints(tbBrowser_);
    fLimitEnabled_->setText(prefs.LoadStr(197) + u':');
    fFilterEnabled_->setText(prefs.LoadStr(209) + u':');
    if (QAction *sort = FindMenuItem(mGrid_, u"gmSortItem"_s))
        sort->setText(prefs.LoadStr(672));
    if (QAction *filter = FindMenuItem(mGrid_, u"gmFilterItem"_s))
        filter->setText(prefs.LoadStr(209));
}

bool TDataBrowserPane::OwnsGridControl(const QWidget *control) const
{
    // isAncestorOf does not count the grid itself, hence the separate comparison. An open cell
    // editor inside the grid belongs to it as well.
    return control && (control == fGrid_ || fGrid_->isAncestorOf(control));
}

int TDataBrowserPane::BlobHeight() const
{
    // isHidden asks whether the pane itself was hidden. A shown pane inside a window that is not
    // visible still reports its height and not -1.
    return pBlob_->isHidden() ? -1 : pBlob_->height();
}

bool TDataBrowserPane::PostRow(bool fromBlob)
{
    // The blob pane's text and hex editors give the row back to the grid first.
    if (fromBlob)
        if (QWidget *focused = Window()->focusWidget(); focused && pBlob_->isAncestorOf(focused))
            fGrid_->setFocus();
    // False tells the caller that the row could not be completed and that the error was already
    // shown, so it must not go on to leave the row. A missing or closed data set has nothing
    // pending and counts as success.
    if (gridDataSet_ && gridDataSet_->Active()) {
        try {
            gridDataSet_->CheckBrowseMode();
        } catch (const std::exception &error) {
            actions_.ShowException(error);
            return false;
        }
    }
    return true;
}

void TDataBrowserPane::BindErrors(TMySQLDataSet &dataSet)
{
    const auto onError = [this](TDataSet &set, const EDatabaseError &error, TDataAction &action) {
        DataSetError(set, error, action);
    };
    dataSet.OnPostError = onError;
    dataSet.OnEditError = onError;
    dataSet.OnDeleteError = onError;
}

// ---------------------------------------------------------------------------------------------
// The query

void TDataBrowserPane::DataBrowserQuery(QObject *)
{
    // The blob pane shows a value of the rows about to be replaced, so it goes first, even when
    // the query is then refused.
    pBlob_->hide();
    TCTable *table = sight_.SelectedTable();
    if (!table || !table->GetFields() || table->GetFields()->GetCount() == 0)
        return;
    TBrowseQuery query;
    // An unticked box means no filter, although the text stays in the field for later use.
    query.Filter = fFilterEnabled_->isChecked() ? fFilter_->currentText().trimmed() : QString();
    // The condition goes into one SELECT: anything more than one condition is refused.
    if (!TBrowseQuery::IsSingleCondition(query.Filter)) {
        if (actions_.HasMain())
            MsgBox(tr("The filter must be one condition, without \";\" or comments:\n%1").arg(query.Filter),
                   actions_.Preferences()->LoadStr(45), MB_OK | MB_ICONERROR);
        return;
    }

    // Rows not open yet start with the table's default sorting if the session asks for it. Open
    // rows are read again in the order they have now, so a new filter or page does not lose the
    // user's sorting.
    TMySQLTable *dataSet = table->GetDataSet();
    if (dataSet && !dataSet->Active()) {
        if (TSSession *session = connection_ ? connection_->Session() : nullptr; session && session->DefaultSorting)
            query.Sort = table->DefaultSort();
    } else if (dataSet) {
        for (const TSortRank &rank : dataSet->SortRanks())
            query.Sort.append({rank.Field->FieldName, rank.Ascending});
    }
    // Offset and limit count together. With the box ticked, limit 50 and offset 100, the rows from
    // the 101st to the 150th are asked for; with it unticked the query gets -1 and 0, whatever the
    // two fields show.
    const bool limited = fLimitEnabled_->isChecked();
    query.Limit = limited ? fLimit_->value() : -1;
    query.Offset = limited ? fOffset_->value() : 0;

    // Both settings have to be in place before OpenData, which already reads rows and can already
    // fail.
    if (dataSet) {
        // The limit is the page: the rows beyond it come through the paging buttons only.
        dataSet->LoadNextRecords = false;
        BindErrors(*dataSet);
    }
    try {
        table->OpenData(query);
    } catch (const std::exception &error) {
        // A bad condition: the server's message, the rows stay closed.
        actions_.ShowException(error);
    }
    // The entries were built for a cell of the former rows; MGridPopup fills the menu anew when it
    // opens.
    gmFilter_->clear();
    UpdatePagingActions();
}

void TDataBrowserPane::BrowserAfterOpen(TDataSet &dataSet)
{
    // Writes back into the tool bar what the rows were really opened with. Other data sets, such
    // as an editor's result, are no TMySQLTable and leave the bar alone.
    auto *table = qobject_cast<TMySQLTable *>(&dataSet);
    if (!table)
        return;
    const QSignalBlocker blocker(fOffset_);
    fOffset_->setValue(table->Query().Offset);
    const QString filter = table->FilterSQL();
    if (!filter.isEmpty()) {
        // Removing and inserting entries can change the edit text in between. With signals on,
        // FFilterChange would follow each step and could untick the box that was just ticked.
        const QSignalBlocker filterBlocker(fFilter_);
        fFilterEnabled_->setChecked(true);
        // Keeps each filter once and the latest on top: with B, A in the list and A used again, A
        // is taken out and put back in front, which gives A, B.
        if (const int existing = fFilter_->findText(filter); existing >= 0)
            fFilter_->removeItem(existing);
        fFilter_->insertItem(0, filter);
        fFilter_->setCurrentIndex(0);
    }
    UpdatePagingActions();
}

void TDataBrowserPane::SetBrowserFilter(const QString &filter)
{
    fFilter_->setEditText(filter);
    // A text equal to the present one sends no change signal, so the tick is set directly. No rows
    // are read here; that takes a query.
    FFilterChange();
}

// ---------------------------------------------------------------------------------------------
// Tool bar

void TDataBrowserPane::FLimitEnabledClick()
{
    const bool on = fLimitEnabled_->isChecked();
    fOffset_->setEnabled(on);
    fLimit_->setEnabled(on);
}

void TDataBrowserPane::FLimitChange()
{
    // The offset's arrows move by one page.
    fOffset_->setSingleStep(fLimit_->value());
}

void TDataBrowserPane::FFilterChange()
{
    // Typing a filter switches it on and emptying the field switches it off. The rows change only
    // when the filter is applied.
    fFilterEnabled_->setChecked(!fFilter_->currentText().isEmpty());
}

void TDataBrowserPane::FFilterApplyClick()
{
    fFilter_->hidePopup();
    // The tool bar can be used while something other than a table is selected; there is nothing to
    // query then.
    if (!kind::IsTableLike(sight_.SelectedKind()))
        return;
    DataBrowserQuery(this);
    emit AddressChanged();
}

void TDataBrowserPane::FLimitApplyClick()
{
    if (!kind::IsTableLike(sight_.SelectedKind()))
        return;
    // Reads the typed texts, which a box may not have taken over as its value yet. A text that is
    // no number beeps, gets the focus and falls back to the box's last value, and the query still
    // runs with that. setValue also keeps to the range, so a limit of 0 becomes 1.
    for (QSpinBox *box : {fOffset_, fLimit_}) {
        int value = 0;
        const QString text = box->text().trimmed();
        if (!TryStrToIntGrouped(text, value)) {
            box->setFocus();
            Beep();
            value = box->value();
        }
        box->setValue(value);
    }
    DataBrowserQuery(this);
    emit AddressChanged();
}

void TDataBrowserPane::aPPreviousExecute()
{
    // With offset 30 and limit 50 this asks for -20, and the box stops at its minimum of 0.
    fOffset_->setValue(fOffset_->value() - fLimit_->value());
    // Goes through the apply action, so paging takes the same path as the button and does nothing
    // while that action is disabled.
    fLimitApply_->trigger();
}

void TDataBrowserPane::aPNextExecute()
{
    // Added in 64 bits, because the sum can exceed an int: 2147483600 plus 50 is 2147483650, which
    // is then cut to the box's maximum of 2147483647.
    fOffset_->setValue(int(qMin<qint64>(qint64(fOffset_->value()) + fLimit_->value(), fOffset_->maximum())));
    fLimitApply_->trigger();
}

void TDataBrowserPane::UpdatePagingActions()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    auto *table = qobject_cast<TMySQLTable *>(dataSet);
    const bool browse = table && table->Active() && table->State() == dsBrowse
                        && fGrid_->SelectedRecords().size() <= 1;
    const bool limited = fLimitEnabled_->isChecked();
    actions_.Client(u"aPPrevious"_s)->setEnabled(browse && limited && fOffset_->value() > 0);
    // A full page is the only sign that more rows may follow. With a limit of 50, 50 rows enable
    // the next page and 37 rows do not. If the table ends exactly with a full page, the next one
    // comes up empty and only the way back remains.
    actions_.Client(u"aPNext"_s)->setEnabled(browse && limited && table->RecordCount() > 0
                                          && table->RecordCount() == fLimit_->value());
}

// ---------------------------------------------------------------------------------------------
// Quick filters and sorting

void TDataBrowserPane::MGridPopup()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TField *field = fGrid_->SelectedField();
    // Sorting and quick filters refer to one cell, so they are off while whole rows are selected.
    const bool noRows = fGrid_->SelectedRecords().empty();
    TMainAction *sortAsc = actions_.Client(u"aVSortAsc"_s);
    TMainAction *sortDesc = actions_.Client(u"aVSortDesc"_s);
    sortAsc->setEnabled(noRows && field && !IsBitField(*field) && !IsBlobField(*field));
    sortDesc->setEnabled(noRows && sortAsc->isEnabled());
    sortAsc->setCheckable(true);
    sortDesc->setCheckable(true);
    // Both ticks are cleared first, as the actions still carry those of the cell the menu was last
    // opened for. A column that is not part of the sorting ends up with neither.
    sortAsc->setChecked(false);
    sortDesc->setChecked(false);
    if (dataSet && field)
        for (const TSortRank &rank : dataSet->SortRanks())
            if (rank.Field == field)
                (rank.Ascending ? sortAsc : sortDesc)->setChecked(true);

    // A quick filter is a condition of the browsed table: an editor's result has none.
    gmFilter_->setEnabled(noRows && field && qobject_cast<TMySQLTable *>(dataSet));
    // An open cell editor keeps the old entries, because the whole submenu is hidden further down
    // in that case.
    if (gmFilter_->isEnabled() && !fGrid_->EditorOpen() && dataSet)
        FillQuickFilters(dataSet, field);

    // What cannot run is hidden; while a cell is edited the record entries go too.
    QMenu *grid = mGrid_;
    // Has to follow the enabling above, since that decides what is hidden.
    UpdateMenuItemVisibility(grid);
    if (fGrid_->EditorOpen())
        for (const char *name : {"gmDInsertRecord", "gmDDeleteRecord", "gmSortItem", "gmFilterItem",
                                 "gmDEditRecord"})
            if (QAction *item = FindMenuItem(grid, QString::fromLatin1(name)))
                item->setVisible(false);
}

void TDataBrowserPane::FillQuickFilters(TMySQLDataSet *dataSet, TField *field)
{
    gmFilter_->clear();
    const QString column = field->FieldName;
    // A menu reads a single & as the mark of a shortcut letter, so R&D has to be written R&&D. The
    // condition uses the untouched name in column.
    const QString caption = QString(column).replace(u'&', u"&&"_s);
    auto *table = qobject_cast<TMySQLTable *>(dataSet);
    if (table && !table->FilterSQL().isEmpty()) {
            QAction *remove = gmFilter_->addAction(actions_.HasMain() ? actions_.Preferences()->LoadStr(559) : u"&Remove"_s);
        remove->setObjectName(u"gmFilterRemove"_s);
        connect(remove, &QAction::triggered, this, [this] { QuickFilterRemoveClick(); });
        gmFilter_->addSeparator();
    }
    // Remembers whether any ready-made condition was added, so that no separator appears without
    // entries above it.
    bool values = false;
    const bool text = field->DataType() == TFieldType::ftString || field->DataType() == TFieldType::ftWideString;
    // Ready comparisons need a value, so a null field gets none. Text fields are left to the
    // prompts below, where the value can be changed first.
    if (!field->IsNull() && !text) {
        const QString value = field->AsString();
        // A long value shortened in the caption; the condition keeps all of it.
        QString shown = value.left(64);
        shown.replace(u'&', u"&&"_s);
        for (const char *op : {" = ", " <> ", " > ", " < "}) {
            const QString name = QString::fromLatin1(op);
            QAction *item = gmFilter_->addAction(caption + name + u'\'' + shown + u'\'');
            // The entry outlives this call, so it holds copies of the name and the value and not
            // the field.
            connect(item, &QAction::triggered, this,
                    [this, column, name, value] { QuickFilterItemClick(column, name.trimmed(), value); });
        }
        values = true;
    }
    // A required column holds no nulls, so testing for them is pointless. The invalid QVariant
    // tells QuickFilterItemClick to append no value after the operator.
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
    // The prompt starts with the cell's value, or empty for a null.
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

void TDataBrowserPane::QuickFilterPromptClick(const QString &column, const QString &op, const QString &start)
{
    TQuickFilterDialog *dialog = DQuickFilter();
    if (!dialog)
        return;
    // Value serves both ways: it goes in as the proposal and comes out as the answer. Cancelling
    // leaves the present filter as it is.
    dialog->Value = start;
    if (dialog->Execute())
        QuickFilterItemClick(column, op, dialog->Value);
}

void TDataBrowserPane::QuickFilterRemoveClick()
{
    // The text stays in the field; the unticked box alone makes DataBrowserQuery send no filter.
    fFilterEnabled_->setChecked(false);
    fFilterApply_->trigger();
}

void TDataBrowserPane::QuickFilterItemClick(const QString &column, const QString &op, const QVariant &value)
{
    if (!connection_)
        return;
    // For a column id, the operator > and the value 5 this yields the escaped id, the operator and
    // the escaped 5, parted by single blanks. IS NULL comes without a value and ends after the
    // operator. Both parts have to be escaped, as the text goes into the SELECT as it stands.
    QString condition = connection_->EscapeIdentifier(column) + u' ' + op;
    if (value.isValid())
        condition += u' ' + connection_->EscapeString(value.toString());
    fFilterEnabled_->setChecked(true);
    fFilter_->setEditText(condition);
    fFilterEnabled_->setChecked(true);
    // From here the condition takes the same way as a typed one, including the check for a single
    // condition.
    fFilterApply_->trigger();
}

void TDataBrowserPane::SortBy(TMySQLDataSet &dataSet, const TMySQLDataSetSortRanks &ranks)
{
    try {
        dataSet.Sort(ranks);
    } catch (const EAbort &) {
        // Answered in the error box of a post.
    } catch (const std::exception &error) {
        actions_.ShowException(error);
    }
}

void TDataBrowserPane::FGridTitleClick(int column)
{
    // Uses up the mark of a column drag, so the click that ends the drag does not sort. The next
    // plain click sorts again.
    if (ColumnDragged || fGrid_->LastButton() != Qt::LeftButton) {
        ColumnDragged = false;
        return;
    }
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TField *field = dataSet && column >= 0 && column < dataSet->FieldCount() ? dataSet->Fields()[size_t(column)].get()
                                                                              : nullptr;
    if (!dataSet || !field || !actions_.HasMain())
        return;
    const TPPreferences &prefs = *actions_.Preferences();
    // Columns whose content the grid does not show are not sorted by either: bit and text columns
    // depend on the memo setting, binary ones on the blob setting. Unknown and geometry types are
    // left out whatever the settings are.
    if (field->DataType() == TFieldType::ftUnknown || IsGeometryField(*field)
        || ((IsBitField(*field) || IsTextField(*field)) && !prefs.GridShowMemoContent)
        || (IsBinaryField(*field) && !prefs.GridShowBlobContent))
        return;
    const Qt::KeyboardModifiers modifiers = fGrid_->ShiftState();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Works on a copy of the present sorting. Starting from a, b, both ascending: a plain click on
    // c leaves c alone, Ctrl and a click on b gives b descending, a ascending, and Shift and a
    // click on a gives b ascending, a descending.
    TMySQLDataSetSortRanks ranks = dataSet->SortRanks();
    const auto found = std::find_if(ranks.begin(), ranks.end(), [field](const TSortRank &rank) { return rank.Field == field; });
    TSortRank rank{field, true};
    if (found != ranks.end()) {
        // Has to be read before the erase, which makes found invalid. Taking the old rank out also
        // keeps a column from being listed twice.
        rank.Ascending = !found->Ascending;
        ranks.erase(found);
    }
    // Measured after the erase, so Shift appends behind the ranks that are left.
    const std::size_t target = shift ? ranks.size() : 0;
    ranks.insert(ranks.begin() + qsizetype(target), rank);
    if (!shift && !ctrl)
        ranks.resize(1);
    SortBy(*dataSet, ranks);
    ColumnDragged = false;
}

void TDataBrowserPane::aVSortAscExecute()
{
    // Replaces the whole sorting by this one column, unlike a title click with Shift or Ctrl.
    if (TMySQLDataSet *dataSet = fGrid_->DataSet(); dataSet && fGrid_->SelectedField())
        SortBy(*dataSet, {{fGrid_->SelectedField(), true}});
}

void TDataBrowserPane::aVSortDescExecute()
{
    if (TMySQLDataSet *dataSet = fGrid_->DataSet(); dataSet && fGrid_->SelectedField())
        SortBy(*dataSet, {{fGrid_->SelectedField(), false}});
}

void TDataBrowserPane::MGridTitlePopup()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!dataSet)
        return;
    QHeaderView *header = fGrid_->horizontalHeader();
    const QList<QAction *> items = mGridTitle_->actions();
    // The first entries of the menu are the columns in the order of the fields, so an entry's
    // position is also its header section.
    for (int column = 0; column < items.size() && column < dataSet->FieldCount(); ++column)
        items[column]->setChecked(!header->isSectionHidden(column));
    // Index entries make sense only while the grid shows the rows of the selected table itself.
    // The data set comparison rules out any other result.
    auto *base = dynamic_cast<TCBaseTable *>(sight_.SelectedTable());
    if (!base || !base->Indices || base->DataSet.get() != dataSet)
        return;
    const TMySQLDataSetSortRanks &ranks = dataSet->SortRanks();
    for (QAction *item : items) {
        // Only index entries carry data, namely the number of their index; columns and separators
        // are passed over.
        if (!item->data().isValid())
            continue;
        const int number = item->data().toInt();
        bool equal = false;
        if (number < base->Indices->GetCount()) {
            const TCIndex &index = *base->Indices->GetIndex(number);
            // Ticked only if the sorting is exactly the index: as many ranks as columns, in the
            // same order and all ascending. For an index on a, b, sorting by a alone or by a
            // ascending, b descending leaves it unticked.
            equal = int(ranks.size()) == index.Columns->GetCount();
            for (int i = 0; equal && i < index.Columns->GetCount(); ++i)
                equal = ranks[size_t(i)].Ascending
                        && ranks[size_t(i)].Field->FieldName.compare(index.Columns->GetColumn(i)->FieldName(),
                                                                     Qt::CaseInsensitive) == 0;
        }
        item->setChecked(equal);
    }
}

void TDataBrowserPane::ColumnItemClick(int item)
{
    QHeaderView *header = fGrid_->horizontalHeader();
    if (item >= 0 && item < header->count())
        header->setSectionHidden(item, !header->isSectionHidden(item));
}

void TDataBrowserPane::IndexItemClick(int item)
{
    if (ColumnDragged) {
        ColumnDragged = false;
        return;
    }
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    auto *base = dynamic_cast<TCBaseTable *>(sight_.SelectedTable());
    if (!dataSet || !base || !base->Indices || item < 0 || item >= base->Indices->GetCount())
        return;
    QAction *menuItem = nullptr;
    for (QAction *action : mGridTitle_->actions())
        if (action->data().isValid() && action->data().toInt() == item)
            menuItem = action;
    // Works out the tick anew from the actual sorting, because choosing the entry may have changed
    // the tick itself.
    MGridTitlePopup();
    TMySQLDataSetSortRanks ranks;
    // Choosing the index the rows are already sorted by skips this block, and the empty ranks then
    // take the sorting off.
    if (!(menuItem && menuItem->isChecked() && !dataSet->SortRanks().empty())) {
        const TCIndex &index = *base->Indices->GetIndex(item);
        for (int i = 0; i < index.Columns->GetCount(); ++i) {
            // The data set's field at the column's position in its table.
            const TCField *column = index.Columns->GetColumn(i)->Field;
            const int position = column ? column->GetIndex() : -1;
            // If one column of the index has no field among the rows, nothing is sorted at all,
            // rather than by a part of the index.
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

void TDataBrowserPane::UpdateRecordActions()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!actions_.HasMain() || !actions_.Active())
        return;
    // Stays true without a data set or without fields, so both cases end with the actions
    // disabled. One writable field is enough to make it false.
    bool allReadOnly = true;
    if (dataSet)
        for (const auto &field : dataSet->Fields())
            allReadOnly = allReadOnly && field->ReadOnly;
    const bool browse = dataSet && dataSet->Active() && dataSet->State() == dsBrowse && !allReadOnly
                        && dataSet->CanModify();
    // Inserting is off while whole rows are selected; deleting stays on, since it acts on such
    // rows. browse is false without a data set, which guards the calls behind it.
    actions_.Main(u"aDInsertRecord"_s)->setEnabled(browse && dataSet->FieldCount() > 0
                                                  && fGrid_->SelectedRecords().empty());
    actions_.Main(u"aDDeleteRecord"_s)->setEnabled(browse && !dataSet->IsEmpty());
    UpdateChartAction();
    emit RecordActionsChanged();
}

void TDataBrowserPane::aDInsertRecordExecute()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    // An EAbort ends the insert without a message; every other error is shown.
    try {
        dataSet->Insert();
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        actions_.ShowException(error);
    }
}

void TDataBrowserPane::aDDeleteRecordExecute()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!dataSet || !dataSet->Active() || !actions_.HasMain())
        return;
    TPPreferences &prefs = *actions_.Preferences();
    // No and Cancel both leave the records alone.
    if (MsgBox(prefs.LoadStr(176), prefs.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    const qint64 before = dataSet->RecordCount();
    try {
        // The selected records are copied before the selection is cleared, as it points to rows
        // that are about to go. Without selected rows the current record is deleted.
        const std::vector<TRecordId> selected = fGrid_->SelectedRecords();
        if (!selected.empty() && dataSet->CanModify()) {
            fGrid_->ClearRowSelection();
            dataSet->DeleteRecords(selected);
        } else {
            dataSet->Delete();
        }
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        actions_.ShowException(error);
    }
    // The rows the delete took from the table; a record only being inserted was none.
    if (dataSet->Active())
        CountTableRows(*dataSet, dataSet->RecordCount() - before);
    emit StatusChanged();
    UpdateRecordActions();
    UpdatePagingActions();
}

// ---------------------------------------------------------------------------------------------
// Go to

void TDataBrowserPane::GridGoto()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TGotoDialog *dialog = dataSet && dataSet->Active() ? DGoto() : nullptr;
    if (!dialog || !actions_.HasMain())
        return;
    TPPreferences &prefs = *actions_.Preferences();
    TCTable *table = sight_.SelectedTable();
    auto *base = dynamic_cast<TCBaseTable *>(table);
    // Searching by key needs the table's own rows in the grid and a primary key, which is looked
    // for only as the first index. In every other case key is null and the dialog asks for a line
    // number instead.
    const TCIndex *key = base && dataSet == table->GetDataSet() && base->GetIndices() && base->Indices->GetCount() > 0
                                 && base->Indices->GetIndex(0)->Primary
                             ? base->Indices->GetIndex(0)
                             : nullptr;
    if (key) {
        QStringList names;
        for (int i = 0; i < key->Columns->GetCount(); ++i)
            names << key->Columns->GetColumn(i)->FieldName();
        // The joined names serve twice, as the captions of the dialog and as the field list for
        // LocateW. A key on a and b gives a;b and expects two values in that order.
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
        // The data set already stands on the found record. This moves the grid's current cell
        // there too, to the first key column, whose place in the grid is found by its field and
        // not assumed.
        const TField *first = &dataSet->FieldByName(names.first());
        for (int column = 0; column < fGrid_->GridModel()->columnCount(); ++column)
            if (fGrid_->GridModel()->FieldOfColumn(column) == first)
                fGrid_->setCurrentIndex(fGrid_->GridModel()->index(int(dataSet->RecNo()), column));
        return;
    }
    dialog->Captions = prefs.LoadStr(678);
    if (!dialog->Execute())
        return;
    int line = 0;
    // Lines are typed counting from 1 while records count from 0: with 50 records, 1 to 50 are
    // accepted and 1 leads to record 0. A missing answer reads as empty and is refused with a
    // beep.
    if (!TryStrToIntGrouped(dialog->Values.value(0), line) || line < 1 || line > dataSet->RecordCount()) {
        Beep();
        return;
    }
    dataSet->SetRecNo(line - 1);
}

// ---------------------------------------------------------------------------------------------
// Focus

void TDataBrowserPane::FGridEnter()
{
    if (!actions_.HasMain())
        return;
    // The cell editor opening or closing: a typed value is a pending record too.
    if (gridBound_) {
        UpdateRowActions();
        return;
    }
    // Set before the shortcuts are moved. Running the part below twice would save the already
    // emptied shortcuts over the real ones, and FGridExit would have nothing left to give back.
    gridBound_ = true;
    actions_.Main(u"aDInsertRecord"_s)->OnExecute = [this] { aDInsertRecordExecute(); };
    actions_.Main(u"aDDeleteRecord"_s)->OnExecute = [this] { aDDeleteRecordExecute(); };
    // The keys of Delete, Rename and Run act on records meanwhile; the source loses its key
    // first, so no key is ever held twice.
    const std::pair<const char *, const char *> moves[] = {
        {"aEDelete", "aDDeleteRecord"}, {"aERename", "aDEditRecord"}, {"aDRun", "aDPostRecord"}};
    for (const auto &[from, to] : moves) {
        // aEDelete belongs to the window and the other two to the main actions, so they are
        // fetched from different places; FGridExit makes the same distinction.
        QAction *source = QString::fromLatin1(from) == u"aEDelete"_s ? static_cast<QAction *>(actions_.Client(u"aEDelete"_s))
                                                                     : actions_.Main(QString::fromLatin1(from));
        const QList<QKeySequence> keys = source->shortcuts();
        // Kept under the source's name until FGridExit hands the keys back.
        gridShortcuts_.insert(QString::fromLatin1(from), keys);
        source->setShortcuts({});
        actions_.Main(QString::fromLatin1(to))->setShortcuts(keys);
    }
    actions_.Main(u"aSGoto"_s)->OnExecute = [this] { GridGoto(); };
    actions_.Main(u"aSGoto"_s)->setEnabled(true);
    actions_.Main(u"aECopyTo"_s)->OnExecute = [this] { FGridCopyToExecute(); };
    actions_.Main(u"aEPasteFrom"_s)->OnExecute = [this] { FGridPasteFromExecute(); };
    actions_.Main(u"aDEditRecord"_s)->OnExecute = [this] { FGridEditExecute(); };
    actions_.Main(u"aDEmpty"_s)->OnExecute = [this] { FGridEmptyExecute(); };
    BindRowActions(true);
    if (colEnterTimer_)
        FGridColEnter();
    if (TMySQLDataSet *dataSet = fGrid_->DataSet())
        SQLAfterScroll(*dataSet);
}

void TDataBrowserPane::FGridExit()
{
    if (!actions_.HasMain() || !gridBound_)
        return;
    // Cleared before the rest, so that anything called below which asks for it already sees the
    // grid as unbound.
    gridBound_ = false;
    fGrid_->viewport()->update();
    for (const char *name : {"aFExportSQL", "aFExportCSV", "aFExportHTML", "aFExportXML", "aFExportExcel",
                             "aFExportChart", "aFPrint", "aECopyTo", "aEPasteFrom", "aSGoto", "aDInsertRecord",
                             "aDDeleteRecord", "aDEditRecord", "aDEmpty"})
        actions_.Main(QString::fromLatin1(name))->setEnabled(false);
    // These are the handlers set in FGridEnter. One added there has to be taken off here too, or a
    // main action would go on calling this pane after the grid was left.
    actions_.Main(u"aDInsertRecord"_s)->OnExecute = nullptr;
    actions_.Main(u"aDDeleteRecord"_s)->OnExecute = nullptr;
    actions_.Main(u"aSGoto"_s)->OnExecute = nullptr;
    actions_.Main(u"aECopyTo"_s)->OnExecute = nullptr;
    actions_.Main(u"aEPasteFrom"_s)->OnExecute = nullptr;
    actions_.Main(u"aDEditRecord"_s)->OnExecute = nullptr;
    actions_.Main(u"aDEmpty"_s)->OnExecute = nullptr;
    BindRowActions(false);
    // The record actions lose their keys before the sources get them back. With the same key on
    // two enabled actions Qt sees an ambiguity and triggers neither.
    for (const char *name : {"aDDeleteRecord", "aDEditRecord", "aDPostRecord"})
        actions_.Main(QString::fromLatin1(name))->setShortcuts({});
    for (const char *from : {"aEDelete", "aERename", "aDRun"}) {
        QAction *source = QString::fromLatin1(from) == u"aEDelete"_s ? static_cast<QAction *>(actions_.Client(u"aEDelete"_s))
                                                                     : actions_.Main(QString::fromLatin1(from));
        // take also removes the stored entry, so the next FGridEnter saves the keys afresh.
        source->setShortcuts(gridShortcuts_.take(QString::fromLatin1(from)));
    }
}


// ---------------------------------------------------------------------------------------------
// Addresses and remembered settings

void TDataBrowserPane::ClearBrowserQuery()
{
    // Resets the controls only and reads no rows; the number in the limit field is kept.
    fLimitEnabled_->setChecked(false);
    fOffset_->setValue(0);
    fFilter_->setEditText(QString());
    fFilterEnabled_->setChecked(false);
}

void TDataBrowserPane::ApplyAddressQuery(const std::optional<QString> &filter, const std::optional<QString> &offset)
{
    // A part the address does not name leaves its controls alone, while a part named but empty
    // switches it off. An offset of "100" ticks the box and sets 100; an empty one unticks it and
    // sets 0.
    if (offset) {
        fLimitEnabled_->setChecked(!offset->isEmpty());
        FLimitEnabledClick();
        fOffset_->setValue(offset->isEmpty() ? 0 : offset->toInt());
    }
    if (filter) {
        fFilter_->setEditText(*filter);
        fFilterEnabled_->setChecked(!filter->isEmpty());
    }
    // Runs the query with what was just set and reports the address, provided that something
    // table-like is selected.
    FLimitApplyClick();
}

void TDataBrowserPane::RestoreBrowserSettings(TCTable *table)
{
    if (!table || !table->Desktop)
        return;
    fLimitEnabled_->setChecked(table->Desktop->GetLimited());
    fLimit_->setValue(table->Desktop->GetLimit());
    // The offset is the table's own: the one its open rows came with, else none; the last
    // table's would skip rows of this one.
    const TMySQLTable *rows = table->DataSet.get();
    fOffset_->setValue(rows && rows->Active() ? rows->Query().Offset : 0);
    fFilter_->clear();
    // Each at the top: the filter used last ends up first.
    for (int i = 0;; ++i) {
        // No count is asked for: the first empty text ends the list, so GetFilter has to return
        // one past the last stored filter.
        const QString filter = table->Desktop->GetFilter(i);
        if (filter.isEmpty())
            break;
        fFilter_->insertItem(0, filter);
    }
}

// ---------------------------------------------------------------------------------------------
// The chart action

void TDataBrowserPane::UpdateChartAction()
{
    // The chart action is shared with the rest of the window, so the pane touches it only while
    // the grid holds the main actions. Outside that time its state is left to others.
    if (!actions_.HasMain() || !actions_.Active() || !gridBound_)
        return;
    const TMySQLDataSet *dataSet = fGrid_->DataSet();
    const TField *field = dataSet && dataSet->Active() ? fGrid_->SelectedField() : nullptr;
    TMainAction *chart = actions_.Main(u"aFExportChart"_s);
    // Needs a column that can be charted, no whole rows selected, and a handler in place; without
    // the last the action would be enabled but do nothing.
    chart->setEnabled(field && TDChart::Chartable(*field) && fGrid_->SelectedRecords().empty() && chart->OnExecute);
}

} // namespace vx
