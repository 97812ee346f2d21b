/*
 * Searches the data of tables picked in a session tree for a text, or replaces it there, as a
 * wizard: pick nodes, set text and options, run. SearchOnly decides which pair of option and run
 * pages can be reached; both modes share the tree, the frame with its buttons, and running_.
 * Execute resets everything through FormShow before the dialog appears, and PageShown starts a run
 * as soon as a run page is shown. A run fills a local tool from the boxes and from CollectTables
 * and lets the frame execute it, leaving a list of tables with hits or a count in RowsChanged.
 * Hiding the dialog writes the settings back to the preferences.
 */
#include "tools/dialogs/DSearch.h"

#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "app/client/WClient.h"
#include "app/base/ProgramServices.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/ToolsTables.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"
#include "tools/Replace.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardFrame.h"
#include "tools/dialogs/WizardNav.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTime>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Also the smallest size: FormShow falls back to it when no usable size is stored.
constexpr QSize DesignSize(440, 360);
constexpr int FindIcon = 12;
constexpr int ReplaceIcon = 29;

// A window title has no accelerators and would show the mark as a plain ampersand.
QString NoHotkey(QString text) { return text.remove(u'&'); }

// A group whose rows are a label and its controls.
std::pair<QGroupBox *, QGridLayout *> Group(QWidget *page, const char *name)
{
    // The name is how CMChangePreferences finds the box again to set its title, so both places
    // must use the same one.
    auto *box = Named<QGroupBox>(page, name);
    auto *grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    return {box, grid};
}

// A row of the group: the label and a text box holding the list's entries.
QComboBox *TextRow(QGroupBox *group, QGridLayout *grid, int row, const char *label, const char *name,
                   const TMRUList &list)
{
    auto *caption = Named<QLabel>(group, label);
    auto *box = Named<QComboBox>(group, name);
    box->setEditable(true);
    // Typed texts reach the list when the dialog hides, never while it is shown.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Filling an empty editable box makes its first entry the current text; FormShow blanks it
    // before the dialog is shown.
    box->addItems(list.Values());
    caption->setBuddy(box);
    grid->addWidget(caption, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

// The group of a mode's search options: its label beside the three boxes named.
std::pair<QGroupBox *, QGridLayout *> SearchOptions(QWidget *page, const char *name, const char *label,
                                                    std::initializer_list<std::pair<const char *, QCheckBox **>> boxes)
{
    auto [group, grid] = Group(page, name);
    grid->addWidget(Named<QLabel>(group, label), 0, 0, Qt::AlignTop);
    // The boxes take rows 0 to 2 of column 1, so a caller adding a row of its own starts at 3.
    int row = 0;
    for (const auto &[boxName, box] : boxes) {
        *box = Named<QCheckBox>(group, boxName);
        grid->addWidget(*box, row++, 1);
    }
    return {group, grid};
}

} // namespace

// The tree reaches down to single fields. BuildPages has to come before CMChangePreferences, which
// looks up the widgets that BuildPages creates.
TDSearch::TDSearch(TPPreferences &preferences, TSSessions &sessions, TCConnections &connections, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DSearch"_s);
    setMinimumSize(DesignSize);
    resize(DesignSize);
    model_ = new TSessionTreeModel(sessions, connections, this);
    model_->Deepest = TSessionTreeModel::lvField;
    model_->TableUse = TToolsTableUse::Data;
    BuildPages();
    CMChangePreferences();
}

TDSearch::~TDSearch() = default;

// The stack numbers its pages in the order they are added, so moving one of the page blocks below
// renumbers the pages.
void TDSearch::BuildPages()
{
    frame_ = new TWizardFrame(*this, preferences_);
    stack_ = frame_->Stack;
    const TPFind &find = *preferences_.Find;
    const TPReplace &replace = *preferences_.Replace;

    auto *select = Named<QWidget>(stack_, "TSSelect");
    auto *selectGroup = Named<QGroupBox>(select, "GSelect");
    tree_ = new TSessionTree(*model_, selectGroup);
    tree_->setObjectName(u"FSelect"_s);
    (new QVBoxLayout(selectGroup))->addWidget(tree_);
    (new QVBoxLayout(select))->addWidget(selectGroup);
    // These handlers use nav_ and forward_, which are set only at the end of this method, so
    // nothing may be selected in the tree while the pages are built.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
        // A double click stands for the forward button and obeys the same rule: with the button
        // disabled it does nothing here.
        if (nav_->ActivePage() == TSSelect && forward_->isEnabled())
            forward_->click();
    });
    stack_->addWidget(select);

    auto *fOptions = Named<QWidget>(stack_, "TSFOptions");
    auto *fLayout = new QVBoxLayout(fOptions);
    auto [fWhat, fWhatGrid] = Group(fOptions, "GFWhat");
    fFindText_ = TextRow(fWhat, fWhatGrid, 0, "FLFFindText", "FFFindText", find.FindTextMRU);
    fLayout->addWidget(fWhat);
    fLayout->addWidget(SearchOptions(fOptions, "GFOptions", "FLFSearchOptions",
                                     {{"FFMatchCase", &fMatchCase_}, {"FFWholeValue", &fWholeValue_},
                                      {"FFRegExpr", &fRegExpr_}})
                           .first);
    fLayout->addStretch();
    stack_->addWidget(fOptions);

    auto *fExecute = Named<QWidget>(stack_, "TSFExecute");
    auto *tablesGroup = Named<QGroupBox>(fExecute, "GTables");
    tables_ = Named<QListWidget>(tablesGroup, "FTables");
    (new QVBoxLayout(tablesGroup))->addWidget(tables_);
    (new QVBoxLayout(fExecute))->addWidget(tablesGroup);
    connect(tables_, &QListWidget::itemDoubleClicked, this, &TDSearch::HitActivated);
    stack_->addWidget(fExecute);

    auto *rOptions = Named<QWidget>(stack_, "TSROptions");
    auto *rLayout = new QVBoxLayout(rOptions);
    auto [rWhat, rWhatGrid] = Group(rOptions, "GRWhat");
    rFindText_ = TextRow(rWhat, rWhatGrid, 0, "FLRFindText", "FRFindText", replace.FindTextMRU);
    replaceText_ = TextRow(rWhat, rWhatGrid, 1, "FLReplaceText", "FReplaceText", replace.ReplaceTextMRU);
    rLayout->addWidget(rWhat);
    auto [rHow, rHowGrid] = SearchOptions(rOptions, "GROptions", "FLRSearchOptions",
                                          {{"FRMatchCase", &rMatchCase_}, {"FRWholeValue", &rWholeValue_},
                                           {"FRRegExpr", &rRegExpr_}});
    // Row 3 follows the three search boxes that SearchOptions placed in rows 0 to 2.
    rHowGrid->addWidget(Named<QLabel>(rHow, "FLGeneral"), 3, 0);
    lockTables_ = Named<QCheckBox>(rHow, "FLockTables");
    rHowGrid->addWidget(lockTables_, 3, 1);
    rLayout->addWidget(rHow);
    auto [backupGroup, backupGrid] = Group(rOptions, "GBackup");
    backupGrid->addWidget(Named<QLabel>(backupGroup, "FLBackup"), 0, 0);
    backup_ = Named<QCheckBox>(backupGroup, "FBackup");
    backupGrid->addWidget(backup_, 0, 1);
    rLayout->addWidget(backupGroup);
    rLayout->addStretch();
    stack_->addWidget(rOptions);

    // The replacement text is not watched, since it may be empty: only the search text decides
    // whether the run can start.
    for (QComboBox *box : {fFindText_, rFindText_})
        connect(box, &QComboBox::editTextChanged, this, &TDSearch::SearchTextChanged);

    // The boxes are loaded here and not in FormShow, so a dialog object executed again shows them
    // as they were last left, even after a rejected round.
    fMatchCase_->setChecked(find.Options & foMatchCase);
    fWholeValue_->setChecked(find.Options & foWholeValue);
    fRegExpr_->setChecked(find.Options & foRegExpr);
    rMatchCase_->setChecked(replace.Options & roMatchCase);
    rWholeValue_->setChecked(replace.Options & roWholeValue);
    rRegExpr_->setChecked(replace.Options & roRegExpr);
    lockTables_->setChecked(replace.Options & roLockTables);
    backup_->setChecked(replace.Backup);

    frame_->AddRunPage(TSRExecute);
    panel_ = frame_->Panel;
    back_ = frame_->BackButton;
    forward_ = frame_->ForwardButton;
    cancel_ = frame_->CancelButton;
    nav_ = frame_->Nav;
    // Connected last, so that PageShown cannot run before the boxes and buttons it uses are set.
    connect(nav_, &TWizardNav::PageShown, this, &TDSearch::PageShown);
}

// Sets all texts in the current language. Groups and labels are found by object name and used
// without a check, so each name here must be one that BuildPages has given.
void TDSearch::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    const auto title = [this](const char *name, const QString &text) {
        findChild<QGroupBox *>(QString::fromLatin1(name))->setTitle(text);
    };
    const auto label = [this](const char *name, const QString &text) {
        // The colon is added here because the same text can serve without one: 713 is both the
        // title of GBackup and the label in it.
        findChild<QLabel *>(QString::fromLatin1(name))->setText(text + u':');
    };
    title("GSelect", p.LoadStr(721));
    title("GFWhat", p.LoadStr(227));
    title("GRWhat", p.LoadStr(227));
    label("FLFFindText", p.LoadStr(719));
    label("FLRFindText", p.LoadStr(719));
    label("FLReplaceText", p.LoadStr(720));
    title("GFOptions", p.LoadStr(238));
    title("GROptions", p.LoadStr(238));
    label("FLFSearchOptions", p.LoadStr(715));
    label("FLRSearchOptions", p.LoadStr(715));
    for (QCheckBox *box : {fMatchCase_, rMatchCase_})
        box->setText(p.LoadStr(716));
    for (QCheckBox *box : {fWholeValue_, rWholeValue_})
        box->setText(p.LoadStr(717));
    for (QCheckBox *box : {fRegExpr_, rRegExpr_})
        box->setText(p.LoadStr(718));
    label("FLGeneral", p.LoadStr(239));
    lockTables_->setText(p.LoadStr(622));
    title("GBackup", p.LoadStr(713));
    label("FLBackup", p.LoadStr(713));
    backup_->setText(p.LoadStr(714));
    title("GTables", p.LoadStr(234));
    frame_->LoadTexts();
    setWindowTitle(NoHotkey(p.LoadStr(SearchOnly ? 187 : 416)));
}

// Blocks until the dialog closes. The answer only tells how it was closed; what a replace changed
// is in RowsChanged.
bool TDSearch::Execute()
{
    FormShow();
    return exec() == QDialog::Accepted;
}

// Puts the dialog back to its start, so that one object can be executed several times. It runs
// before exec, while nothing is visible yet.
void TDSearch::FormShow()
{
    // Set again although CMChangePreferences does it too: the constructor ran before the caller
    // could choose SearchOnly.
    setWindowTitle(NoHotkey(preferences_.LoadStr(SearchOnly ? 187 : 416)));
    setWindowIcon(SmallImages().Icon(SearchOnly ? FindIcon : ReplaceIcon));
    const TPWindow &section = SearchOnly ? static_cast<const TPWindow &>(*preferences_.Find)
                                         : static_cast<const TPWindow &>(*preferences_.Replace);
    // Both sides must be stored, else the minimum size is taken. A smaller stored size is raised
    // by resize: 300 x 200 becomes 440 x 360.
    if (section.Width >= 1 && section.Height >= 1)
        resize(section.Width, section.Height);
    else
        resize(minimumSize());
    const int left = SearchOnly ? preferences_.Find->Left : preferences_.Replace->Left;
    const int top = SearchOnly ? preferences_.Find->Top : preferences_.Replace->Top;
    // Both coordinates must be positive: with Left 0 and Top 50 the window is not moved and its
    // placing is left to the toolkit.
    if (left > 0 && top > 0)
        move(left, top);

    // -1 stands for no replace having finished, as opposed to 0 for one that changed nothing.
    RowsChanged = -1;
    tables_->clear();
    tableItems_.clear();
    forward_->setEnabled(false);
    // Handed over at each show and before Reload, because the caller sets them after construction
    // and may change them between two calls.
    model_->OnDBLogin = OnDBLogin;
    model_->OnExecute = OnExecute;
    model_->Reload();
    for (QComboBox *box : {fFindText_, rFindText_, replaceText_})
        box->setEditText({});
    frame_->CloseAfterRun = false;
    panel_->Reset();
    // Must come before Preselect: SelectionChanged ignores a selection made while another page is
    // active, and the forward button would stay disabled.
    nav_->Activate(TSSelect);
    Preselect();
    cancel_->setDefault(false);
    if (Connection)
        tree_->setFocus();
    else
        cancel_->setFocus();
}

// Selects the node the dialog was opened for. Levels that are not given become empty names;
// without a connection or its session nothing is selected.
void TDSearch::Preselect()
{
    if (Connection && Connection->Session())
        tree_->SelectPath({Connection->Session()->Name, Database ? Database->Name : QString(),
                           Table ? Table->Name : QString(), Field ? Field->Name : QString()});
}

// The page with the tree is open to both modes. For the others the two sides of the comparison
// must agree: with SearchOnly true, TSFOptions gives true == true and is enabled, while TSROptions
// gives true == false and is not; with SearchOnly false it is the other way round.
void TDSearch::EnableModePages()
{
    for (int page = 0; page < PageCount; ++page)
        nav_->SetPageEnabled(page, page == TSSelect || (SearchOnly == (page == TSFOptions || page == TSFExecute)));
}

// The enabled pages are settled before the navigator checks the change, and the switch comes last
// so that its button states and texts are the ones that stay. For a run page the call returns only
// when the run is over.
void TDSearch::PageShown(int page)
{
    EnableModePages();
    nav_->CheckActivePageChange(page);
    switch (page) {
    case TSSelect:
        back_->setEnabled(false);
        // Coming back to the tree sets the forward button from the selection that is still there.
        SelectionChanged();
        break;
    case TSFOptions:
    case TSROptions:
        // The next run's Cancel closes with Cancel again.
        frame_->CloseAfterRun = false;
        forward_->setText(nav_->FinishText);
        SearchTextChanged();
        SearchText()->setFocus();
        break;
    case TSFExecute: RunFind(); break;
    case TSRExecute: RunReplace(); break;
    default: break;
    }
}

QComboBox *TDSearch::SearchText() const { return SearchOnly ? fFindText_ : rFindText_; }

void TDSearch::SelectionChanged()
{
    // The forward button serves all pages, so the selection may decide about it only while the
    // tree's page is active.
    if (nav_->ActivePage() == TSSelect)
        forward_->setEnabled(tree_->selectionModel()->hasSelection());
}

void TDSearch::SearchTextChanged()
{
    const int page = nav_->ActivePage();
    // The text is not trimmed here: a single blank is a valid search text, though StoreOptions
    // will not remember it.
    if (page == TSFOptions || page == TSROptions)
        forward_->setEnabled(!SearchText()->currentText().isEmpty());
}

// Turns the selected nodes into the tool's work list. The focused node decides how: on a field
// only single fields are added, otherwise whole tables, and any selected fields are passed over.
void TDSearch::CollectTables(TTFind &tool) const
{
    const QModelIndexList selected = tree_->SelectedNodes();
    const QModelIndex focused = tree_->currentIndex();
    if (model_->Level(focused) == TSessionTreeModel::lvField) {
        TCBaseTable *table = model_->Table(focused);
        if (!table)
            return;
        // Only fields under the focused field's own table count. With a and b selected in one
        // table, c in another and the focus on b, the tool gets a and b.
        for (const QModelIndex &node : selected)
            if (model_->Level(node) == TSessionTreeModel::lvField && node.parent() == focused.parent())
                if (TCField *field = table->FieldByName(model_->Name(node)))
                    tool.AddField(*table, field);
        return;
    }
    const auto addDatabase = [&tool](TCDatabase &database) {
        // Names for which the database has no base table are passed over.
        for (const QString &name : ToolsTableNames(database))
            if (TCBaseTable *table = database.BaseTableByName(name))
                tool.AddTable(*table);
    };
    for (const QModelIndex &node : selected) {
        switch (model_->Level(node)) {
        case TSessionTreeModel::lvTable:
            if (TCBaseTable *table = model_->Table(node))
                tool.AddTable(*table);
            break;
        case TSessionTreeModel::lvDatabase:
            if (TCDatabase *database = model_->Database(node))
                addDatabase(*database);
            break;
        case TSessionTreeModel::lvSession:
            // Never the server's own schemas: a replace there would rewrite accounts.
            if (TCConnection *connection = model_->Connection(node))
                for (TCDatabase *database : ToolsDatabases(*connection))
                    addDatabase(*database);
            break;
        default: break;
        }
    }
}

// The connection the running tool is working on, or null between runs and while the tool has no
// current item. reject hands it to the frame.
TCConnection *TDSearch::RunningConnection() const
{
    return running_ && running_->Item ? running_->Item->Connection : nullptr;
}

// Runs the search and reports its outcome. The tool lives on the stack, so running_ may point to
// it only during the run.
void TDSearch::RunFind()
{
    frame_->BeginRun();
    tables_->clear();
    tableItems_.clear();
    // listed_ is compared by address, and an item of this run could lie where one of the last run
    // did; without the reset its table might be missing from the list.
    listed_ = nullptr;

    TTFind tool;
    // The hits go into this dialog's own list, so the tool reports to FindUpdate instead of being
    // attached to the frame as in RunReplace.
    tool.OnUpdate = [this](TTools &t, const TToolsProgress &progress, bool force) {
        return FindUpdate(t, progress, force);
    };
    // The first error ends the run; it is shown afterwards, so a failed search never reads as
    // one without hits.
    QString fault;
    tool.OnError = [this, &fault](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
        if (fault.isEmpty()) {
            // A server error is shown with the connection's number and message. Without a
            // connection there is nothing to read them from, and the tool's own message is used.
            if (error.ErrorType == teDatabase && item.Connection)
                fault = preferences_.LoadStr(165, QString::number(item.Connection->LastError),
                                             item.Connection->LastErrorMessage);
            else if (error.ErrorType == teNoPrimaryIndex)
                fault = preferences_.LoadStr(722, item.TableName);
            else
                fault = error.ErrorMessage;
        }
        success = daAbort;
    };
    tool.FindText = fFindText_->currentText();
    tool.MatchCase = fMatchCase_->isChecked();
    tool.WholeValue = fWholeValue_->isChecked();
    tool.RegExpr = fRegExpr_->isChecked();
    CollectTables(tool);
    running_ = &tool;
    bool cancelled = false;
    try {
        cancelled = frame_->Run([&tool] { tool.Execute(); });
    } catch (...) {
        // The tool is destroyed when the exception leaves this method, so the pointer is cleared
        // first; EndRun matches the BeginRun above on this way out too.
        running_ = nullptr;
        frame_->EndRun();
        throw;
    }
    running_ = nullptr;

    // An error goes before the notice that nothing was found, and a cancelled run with an empty
    // list gets neither, since it did not look everywhere.
    if (!fault.isEmpty())
        MsgBox(fault, preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
    else if (tables_->count() == 0 && !cancelled)
        MsgBox(preferences_.LoadStr(533, tool.FindText), preferences_.LoadStr(43), MB_OK | MB_ICONINFORMATION);
    frame_->EndRun();
}

// Called by the tool while it searches: lists a table with hits, keeps the window alive and
// answers false once Cancel was requested.
bool TDSearch::FindUpdate(TTools &tool, const TToolsProgress &progress, bool force)
{
    // The cast holds because only RunFind installs this handler, and it does so on a TTFind.
    const TTFindItem *item = static_cast<TTFind &>(tool).Item;
    // One row per table, after it was searched; the number is the run's total so far.
    if (item && item->RecordsFound > 0 && item != listed_) {
        listed_ = item;
        TDSTableItem hit;
        hit.Session = item->Connection ? item->Connection->Session() : nullptr;
        hit.DatabaseName = item->DatabaseName;
        hit.TableName = item->TableName;
        QString caption;
        // The caption names only what the focused node leaves open. For table orders in database
        // shop of session local it begins with local.shop.orders when a session has the focus,
        // shop.orders for a database and orders for a table or field.
        const int level = model_->Level(tree_->currentIndex());
        if (level == TSessionTreeModel::lvSession && hit.Session)
            caption += hit.Session->Name + u'.';
        if (level == TSessionTreeModel::lvSession || level == TSessionTreeModel::lvDatabase)
            caption += hit.DatabaseName + u'.';
        caption += hit.TableName + u" ("_s + QString::number(progress.RecordsDone) + u')';
        // Both lists grow together, because HitActivated uses the row number in tables_ as the
        // index into tableItems_.
        tableItems_.push_back(hit);
        tables_->addItem(caption);
    }
    const int second = QTime::currentTime().second();
    // Unless forced, events are handled only when the clock's second has changed since the last
    // call, so frequent updates do not slow the search. A click on Cancel arrives in here, which
    // is why the request is read afterwards.
    if (force || second != lastSecond_)
        QCoreApplication::processEvents();
    lastSecond_ = second;
    return !panel_->CancelRequested;
}

// Runs the replace with the frame's panel showing progress and errors, then adds up the changed
// rows.
void TDSearch::RunReplace()
{
    frame_->BeginRun();
    TTReplace tool;
    // Comes before OnError is set, so that the handler below is the one that stays.
    frame_->Attach(tool);
    // A table without primary key is named in the box and in the list.
    tool.OnError = [this](TTools &t, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
        // Other errors pass through unchanged. In both cases the panel decides through success how
        // the run goes on.
        if (error.ErrorType != teNoPrimaryIndex)
            return panel_->Error(t, error, item, success);
        TToolsError named;
        named.ErrorType = teMessage;
        named.ErrorMessage = preferences_.LoadStr(722, item.TableName);
        panel_->Error(t, named, item, success);
    };
    tool.FindText = rFindText_->currentText();
    tool.ReplaceText = replaceText_->currentText();
    tool.MatchCase = rMatchCase_->isChecked();
    tool.WholeValue = rWholeValue_->isChecked();
    tool.RegExpr = rRegExpr_->isChecked();
    tool.LockTables = lockTables_->isChecked();
    tool.Backup = backup_->isChecked();
    CollectTables(tool);
    running_ = &tool;
    try {
        // Whether the run was cancelled is not asked: rows counted up to then still go into the
        // sum below.
        frame_->Run([&tool] { tool.Execute(); });
    } catch (...) {
        running_ = nullptr;
        frame_->EndRun();
        throw;
    }
    running_ = nullptr;
    // Each table's count is what its UPDATE changed.
    qint64 changed = 0;
    // With a Connection given, only its own tables count for the caller; without one, all do.
    for (const TTFindItem &item : tool.Items)
        if (!Connection || item.Connection == Connection)
            changed += item.RecordsFound;
    // The first run lifts the -1 to 0 before adding, and later runs add up: 3 rows and then 2 give
    // 3 and then 5.
    RowsChanged = std::max<qint64>(0, RowsChanged) + changed;
    frame_->EndRun();
    cancel_->setFocus();
}

// Opens the table of the activated row in the data browser of its session's window and closes the
// dialog.
void TDSearch::HitActivated(QListWidgetItem *row)
{
    const int index = tables_->row(row);
    // Covers an item that is not in the list, for which row answers -1.
    if (index < 0 || size_t(index) >= tableItems_.size())
        return;
    const TDSTableItem hit = tableItems_[size_t(index)];
    // A session without a connection has no host and port for the address; the dialog then just
    // closes.
    if (hit.Session && hit.Session->Connection) {
        TUURI address;
        address.Scheme = u"mysql"_s;
        address.Host = hit.Session->Connection->Host;
        address.Port = quint16(hit.Session->Connection->Port);
        address.SetView(u"browser"_s);
        address.SetDatabase(hit.DatabaseName);
        address.SetTable(hit.TableName);
        // The last window of the session, in the order they were opened.
        TWClient *window = nullptr;
        if (TProgramServices *main = ProgramServices())
            for (QMdiSubWindow *frame : main->MdiArea()->subWindowList(QMdiArea::CreationOrder))
                if (auto *client = qobject_cast<TWClient *>(frame->widget()); client && client->Session() == hit.Session)
                    window = client;
        if (window) {
            if (QMdiSubWindow *frame = window->SubWindow())
                frame->mdiArea()->setActiveSubWindow(frame);
            // The window is brought to the front before it goes to the address. Without one the
            // caller's handler is asked to open it, if there is such a handler.
            window->SetAddress(address.GetAddress());
        } else if (OnOpenSessionWindow) {
            OnOpenSessionWindow(*hit.Session, address.GetAddress());
        }
    }
    // Leaves by the same button as the user would, whether or not a window was found.
    cancel_->click();
}

void TDSearch::reject()
{
    // A login or connect dialog of a session the tree opens is up.
    if (model_->Opening())
        return;
    // The frame is asked first, with the connection in use; when it answers true it has dealt with
    // the request and the dialog stays open.
    if (!frame_->Reject(RunningConnection()))
        QDialog::reject();
}

void TDSearch::closeEvent(QCloseEvent *event)
{
    // Closing the window by its frame is held back under the same condition as reject.
    if (model_->Opening()) {
        event->ignore();
        return;
    }
    TDialogForm_Ext::closeEvent(event);
}

// Stores both modes, whichever was used. The other mode's boxes still hold their own settings, and
// its texts were blanked by FormShow, so they add nothing.
void TDSearch::StoreOptions()
{
    TPFind &find = *preferences_.Find;
    TPReplace &replace = *preferences_.Replace;
    // Trimmed; a text of blanks adds no empty entry.
    const auto add = [](TMRUList &list, const QString &text) {
        // A text typed with blanks around it is remembered without them.
        if (!text.trimmed().isEmpty())
            list.Add(text.trimmed());
    };
    add(find.FindTextMRU, fFindText_->currentText());
    add(replace.FindTextMRU, rFindText_->currentText());
    add(replace.ReplaceTextMRU, replaceText_->currentText());
    // Built up from zero so that a cleared box drops its flag. A new option needs a line here as
    // well, or it is lost at the next store.
    find.Options = 0;
    if (fMatchCase_->isChecked())
        find.Options |= foMatchCase;
    if (fWholeValue_->isChecked())
        find.Options |= foWholeValue;
    if (fRegExpr_->isChecked())
        find.Options |= foRegExpr;
    replace.Options = 0;
    if (rMatchCase_->isChecked())
        replace.Options |= roMatchCase;
    if (rWholeValue_->isChecked())
        replace.Options |= roWholeValue;
    if (rRegExpr_->isChecked())
        replace.Options |= roRegExpr;
    if (lockTables_->isChecked())
        replace.Options |= roLockTables;
    replace.Backup = backup_->isChecked();
}

void TDSearch::hideEvent(QHideEvent *event)
{
    // A spontaneous hide comes from the window system, such as minimizing; the dialog is still in
    // use then and must keep its connections.
    if (!event->spontaneous()) {
        // A rejected dialog leaves the stored options and texts as they were, but its size and
        // position are kept either way.
        if (result() != QDialog::Rejected)
            StoreOptions();
        model_->ReleaseConnections();
        TPWindow &section = SearchOnly ? static_cast<TPWindow &>(*preferences_.Find)
                                       : static_cast<TPWindow &>(*preferences_.Replace);
        // Each mode remembers its own size and place. The position includes the window frame, just
        // as move in FormShow expects, so the window does not shift from one opening to the next.
        section.Width = width();
        section.Height = height();
        (SearchOnly ? preferences_.Find->Left : preferences_.Replace->Left) = x();
        (SearchOnly ? preferences_.Find->Top : preferences_.Replace->Top) = y();
    }
    TDialogForm_Ext::hideEvent(event);
}

} // namespace vx
