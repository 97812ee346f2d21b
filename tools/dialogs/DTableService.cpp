/*
 * Runs maintenance statements on tables picked in a session tree, through three pages of one
 * dialog: selection, operations, run. FormShow() resets the state and preselects a node, and
 * PageShown() applies the rule of the page that came up; showing the last page starts Run(). Run()
 * takes the groups from CollectTables() and hands them one by one to RunGroup(), which appends the
 * answers through Write(). Cancelling works through shared flags: reject() sets cancelAsked_ and
 * asks the running connection to stop, and the loops test the flag between steps.
 */
#include "tools/dialogs/DTableService.h"

#include "access/Errors.h"
#include "access/MySQLDataSet.h"
#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Tables.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "tools/dialogs/WizardFrame.h"
#include "tools/dialogs/WizardNav.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Serves both as the minimum size and as the threshold a stored size must reach in FormShow().
constexpr QSize DesignSize(400, 340);

} // namespace

// The order matters: the tree in BuildPages() is built on model_, and CMChangePreferences() looks
// up widgets that BuildPages() has created.
TDTableService::TDTableService(TPPreferences &preferences, TSSessions &sessions, TCConnections &connections,
                               QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DTableService"_s);
    setMinimumSize(DesignSize);
    resize(DesignSize);
    model_ = new TSessionTreeModel(sessions, connections, this);
    BuildPages();
    CMChangePreferences();
}

TDTableService::~TDTableService() = default;

// The object names given here are looked up again by CMChangePreferences(), which uses the result
// of findChild() unchecked, so a name has to change in both places. The pages go into the stack in
// the order of TPage, because the page numbers are used as stack positions.
void TDTableService::BuildPages()
{
    auto *layout = new QVBoxLayout(this);
    stack_ = Named<QStackedWidget>(this, "PageControl_DTableService");
    layout->addWidget(stack_, 1);

    auto *select = Named<QWidget>(stack_, "TSSelect");
    auto *selectGroup = Named<QGroupBox>(select, "GSelect");
    tree_ = new TSessionTree(*model_, selectGroup);
    tree_->setObjectName(u"FSelect"_s);
    (new QVBoxLayout(selectGroup))->addWidget(tree_);
    (new QVBoxLayout(select))->addWidget(selectGroup);
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    stack_->addWidget(select);

    auto *options = Named<QWidget>(stack_, "TSOptions");
    auto *what = Named<QGroupBox>(options, "GWhat");
    auto *whatLayout = new QVBoxLayout(what);
    auto *label = Named<QLabel>(what, "FLWhat");
    whatLayout->addWidget(label);
    check_ = Named<QCheckBox>(what, "FCheck");
    analyze_ = Named<QCheckBox>(what, "FAnalyze");
    repair_ = Named<QCheckBox>(what, "FRepair");
    optimize_ = Named<QCheckBox>(what, "FOptimize");
    flush_ = Named<QCheckBox>(what, "FFlush");
    label->setBuddy(check_);
    // The boxes appear in the order of Options(), which is also the order RunGroup() works in.
    for (QCheckBox *box : Options()) {
        whatLayout->addWidget(box);
        // Clicks and Space alike.
        connect(box, &QCheckBox::toggled, this, &TDTableService::OptionChanged);
    }
    whatLayout->addStretch();
    (new QVBoxLayout(options))->addWidget(what);
    stack_->addWidget(options);

    auto *execute = Named<QWidget>(stack_, "TSExecute");
    auto *progressGroup = Named<QGroupBox>(execute, "GProgress");
    progress_ = Named<QTextEdit>(progressGroup, "FProgress");
    progress_->setReadOnly(true);
    progress_->setLineWrapMode(QTextEdit::NoWrap);
    progress_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    progress_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(progressGroup))->addWidget(progress_);
    (new QVBoxLayout(execute))->addWidget(progressGroup);
    stack_->addWidget(execute);

    auto *buttons = new QHBoxLayout;
    back_ = Named<QPushButton>(this, "FBBack");
    forward_ = Named<QPushButton>(this, "FBForward");
    cancel_ = Named<QPushButton>(this, "FBCancel");
    // Back and Cancel must not become the default button just by taking the focus, or Enter would
    // leave the page or the dialog instead of going on.
    back_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    nav_ = new TWizardNav(*stack_, *back_, *forward_, *cancel_, TSExecute, this);
    connect(nav_, &TWizardNav::PageShown, this, &TDTableService::PageShown);
    connect(cancel_, &QPushButton::clicked, this, &TDTableService::reject);
}

// The order is a contract: FormShow() matches position i with PresetService i + 1 and with its
// list of stored flags. A new operation needs its place in all of them and in the table of
// RunGroup().
QList<QCheckBox *> TDTableService::Options() const { return {check_, analyze_, repair_, optimize_, flush_}; }

void TDTableService::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    // The text carries a menu shortcut mark, which a window title would show as a plain ampersand.
    setWindowTitle(p.LoadStr(779).remove(u'&'));
    findChild<QGroupBox *>(u"GSelect"_s)->setTitle(p.LoadStr(721));
    findChild<QGroupBox *>(u"GWhat"_s)->setTitle(p.LoadStr(227));
    findChild<QLabel *>(u"FLWhat"_s)->setText(p.LoadStr(174) + u':');
    check_->setText(p.LoadStr(139));
    analyze_->setText(p.LoadStr(141));
    repair_->setText(p.LoadStr(143));
    optimize_->setText(p.LoadStr(137));
    flush_->setText(p.LoadStr(330));
    findChild<QGroupBox *>(u"GProgress"_s)->setTitle(p.LoadStr(224));
    back_->setText(u"< "_s + p.LoadStr(228));
    nav_->ForwardText = p.LoadStr(229) + u" >"_s;
    nav_->FinishText = p.LoadStr(230);
    nav_->CancelText = p.LoadStr(30);
    forward_->setText(nav_->ForwardText);
    cancel_->setText(nav_->CancelText);
}

// The result is true when the dialog is closed on the last page after a run, since reject() then
// turns into accept(). Leaving it earlier through Cancel gives false.
bool TDTableService::Execute()
{
    FormShow();
    return exec() == QDialog::Accepted;
}

void TDTableService::FormShow()
{
    // The same dialog object can be shown again, so nothing of an earlier run may remain: a stale
    // runDone_ would make reject() accept.
    runDone_ = inRun_ = cancelAsked_ = false;
    running_ = nullptr;
    progress_->clear();
    TPTableService &stored = *preferences_.TableService;
    // A stored size counts only if both sides reach the design size. For example 500 x 300 is
    // dropped as a whole, because 300 is below 340, and the dialog keeps the size it has.
    if (stored.Width >= DesignSize.width() && stored.Height >= DesignSize.height())
        resize(stored.Width, stored.Height);

    // The hooks are passed on at each show, so a caller has to set them before Execute().
    model_->OnDBLogin = OnDBLogin;
    model_->OnExecute = OnExecute;
    model_->Reload();
    // With PresetService 0 the five stored flags are restored. Any other value ticks one box
    // alone: 3 matches i = 2, which is repair, and clears the other four.
    const QList<QCheckBox *> boxes = Options();
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(PresetService == 0 ? QList<bool>{stored.Check, stored.Analyze, stored.Repair,
                                                              stored.Optimize, stored.Flush}[i]
                                                : PresetService == i + 1);
    // The selection page has to be active before Preselect(), because SelectionChanged() ignores
    // changes made while another page is up.
    nav_->Activate(TSSelect);
    Preselect();
    if (tree_->selectionModel()->hasSelection())
        tree_->setFocus();
    else
        cancel_->setFocus();
}

// Selects the deepest preset object by its path of session, database and table name; a part that
// is not preset is passed as an empty string. Without a connection or its session nothing is
// selected here, and FormShow() then puts the focus on Cancel if the tree has no selection.
void TDTableService::Preselect()
{
    if (Connection && Connection->Session())
        tree_->SelectPath({Connection->Session()->Name, Database ? Database->Name : QString(),
                           Table ? Table->Name : QString()});
}

void TDTableService::PageShown(int page)
{
    // Every page is always there: the pages' own rules enable Forward.
    for (int each = 0; each < PageCount; ++each)
        nav_->SetPageEnabled(each, true);
    // The page's own rule follows this call, so that it has the last word on the Forward button.
    nav_->CheckActivePageChange(page);
    if (page == TSSelect)
        SelectionChanged();
    else if (page == TSOptions)
        OptionChanged();
    else if (page == TSExecute)
        Run();
}

// Forward belongs to the page on show, so a selection that changes while another page is up must
// not touch it.
void TDTableService::SelectionChanged()
{
    if (nav_->ActivePage() == TSSelect)
        forward_->setEnabled(tree_->selectionModel()->hasSelection());
}

// FormShow() also toggles the boxes before this page is reached; the test for the active page
// keeps those signals from changing Forward. On the page itself at least one operation must be
// ticked.
void TDTableService::OptionChanged()
{
    if (nav_->ActivePage() != TSOptions)
        return;
    bool any = false;
    for (const QCheckBox *box : Options())
        any = any || box->isChecked();
    forward_->setEnabled(any);
}

// Turns the selected nodes into names per database. Each name is looked up again, so what has
// disappeared since the tree was read is left out, and a database of which nothing remains gets no
// group.
std::vector<TDTableService::TGroup> TDTableService::CollectTables() const
{
    std::vector<TGroup> groups;
    const auto add = [&groups](TCConnection *connection, TCDatabase *database, const QString &name) {
        if (!connection || !database || !database->TableByName(name))
            return; // gone meanwhile
        // Only the last group is compared, so neighbours share one: a.t1, a.t2, b.t1 give a group
        // for a with two names and one for b with one.
        if (groups.empty() || groups.back().Database != database)
            groups.push_back({connection, database, {}});
        groups.back().Tables.append(name);
    };
    const auto children = [this](const QModelIndex &parent) {
        QStringList names;
        for (int row = 0, count = model_->rowCount(parent); row < count; ++row)
            names.append(model_->Name(model_->index(row, 0, parent)));
        return names;
    };
    for (const QModelIndex &node : tree_->SelectedNodes()) {
        TCConnection *connection = model_->Connection(node);
        switch (model_->Level(node)) {
        case TSessionTreeModel::lvTable: add(connection, model_->Database(node), model_->Name(node)); break;
        case TSessionTreeModel::lvDatabase:
            for (const QString &name : children(node))
                add(connection, model_->Database(node), name);
            break;
        case TSessionTreeModel::lvSession:
            // Every entry of each listed database, views too.
            for (int row = 0, count = model_->rowCount(node); row < count; ++row) {
                TCDatabase *database = model_->Database(model_->index(row, 0, node));
                // A database without a table list, or with a negative count, is passed over and
                // the rest of the session still runs.
                if (!database || !database->Tables || database->Tables->GetCount() < 0)
                    continue;
                // The names are copied first, since add() looks each one up in the database and
                // the loop should not depend on the live list meanwhile.
                QStringList names;
                for (int i = 0; i < database->Tables->GetCount(); ++i)
                    names.append(database->Tables->GetTable(i)->Name);
                for (const QString &name : names)
                    add(connection, database, name);
            }
            break;
        default: break;
        }
    }
    return groups;
}

// Works through all groups while the last page is shown, and returns when they are finished or
// cancelled. Whichever way it ends, done() runs first; an exception is passed on only after the
// buttons work again.
void TDTableService::Run()
{
    inRun_ = true;
    cancelAsked_ = runDone_ = false;
    progress_->clear();
    // During the run only Cancel is usable. It also gets the default role and the focus, so the
    // keyboard reaches it.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    forward_->setDefault(false);
    cancel_->setText(preferences_.LoadStr(30));
    cancel_->setDefault(true);
    cancel_->setFocus();
    // From here on reject() closes the dialog instead of cancelling. Forward stays disabled; going
    // back and forward again starts a new run.
    const auto done = [this] {
        inRun_ = false;
        running_ = nullptr;
        runDone_ = true;
        back_->setEnabled(true);
        cancel_->setText(preferences_.LoadStr(231));
    };
    try {
        // The groups are collected once per run, from the selection as it is now, and a cancel is
        // honoured before the next one begins.
        for (const TGroup &group : CollectTables()) {
            if (cancelAsked_)
                break;
            RunGroup(group);
        }
    } catch (...) {
        done();
        throw;
    }
    done();
}

// Runs the ticked operations one after another on the tables of one database. A cancel, from
// whichever side, ends in cancelAsked_, which stops the remaining operations here and the
// remaining groups in Run().
void TDTableService::RunGroup(const TGroup &group)
{
    // Cancel watches the server this group runs on.
    running_ = group.Connection;
    TCUpdateSection update(*group.Connection);
    // An empty line separates this group from the one before; the first group starts at the top.
    if (!progress_->document()->isEmpty())
        Write({});
    // Batch is the database method that handles all names in one call. A null Batch marks flush,
    // which goes table by table.
    struct TOperation {
        QCheckBox *Box;
        bool (TCDatabase::*Batch)(const QStringList &, TMySQLQuery *);
    };
    const TOperation operations[] = {{check_, &TCDatabase::CheckTables},
                                     {analyze_, &TCDatabase::AnalyzeTables},
                                     {repair_, &TCDatabase::RepairTables},
                                     {optimize_, &TCDatabase::OptimizeTables},
                                     {flush_, nullptr}};
    TCDatabase &database = *group.Database;
    bool earlier = false;
    for (const TOperation &operation : operations) {
        if (!operation.Box->isChecked())
            continue;
        if (cancelAsked_)
            break;
        // The exchange returns false for the first operation that runs and true afterwards, so an
        // empty line stands between operations but not before the first.
        if (std::exchange(earlier, true))
            Write({});
        Write(operation.Box->text() + u"..."_s, true);
        // Paints the heading before the statement blocks, and lets a waiting click on Cancel
        // through; that is why the flag is tested again right after it.
        QCoreApplication::processEvents();
        if (cancelAsked_)
            break;
        try {
            if (operation.Batch) {
                TMySQLDataSet query;
                (database.*operation.Batch)(group.Tables, &query);
                // The rows are the server's answer, a corrupt table's too: written whenever
                // the statement gave them and was not cancelled.
                const TField *table = query.FindField(u"Table"_s);
                const TField *text = query.FindField(u"Msg_text"_s);
                if (query.Active() && table && text && !group.Connection->Cancelled)
                    for (query.First(); !query.Eof(); query.Next())
                        Write(table->AsString() + u": "_s + text->AsString());
            } else {
                for (const QString &name : group.Tables) {
                    const QString qualified = database.Name + u'.' + name;
                    TCBaseTable *table = dynamic_cast<TCBaseTable *>(database.TableByName(name));
                    // A view has no table of its own to flush: its line says so in the server's
                    // words, never with an earlier statement's error.
                    if (!table)
                        Write(qualified + u": '"_s + qualified + u"' is not of type 'BASE TABLE'"_s);
                    else
                        Write(qualified + u": "_s + (table->Flush() ? u"OK"_s : group.Connection->LastErrorMessage));
                    // The line of the interrupted table is already written; the tables after it
                    // are not tried.
                    if (group.Connection->Cancelled)
                        break;
                }
            }
        } catch (const EMySQLCancel &) {
            // A cancel that arrives as an exception ends the run like the button does, without
            // reaching the caller. Other exceptions go on to Run().
            cancelAsked_ = true;
        }
        // A cancel through the main window's action ends the run too.
        if (group.Connection->Cancelled)
            cancelAsked_ = true;
    }
}

// Appends one line as a block of its own at the end of the document, whatever the user has
// selected or where the cursor stands.
void TDTableService::Write(const QString &line, bool bold)
{
    QTextCursor cursor(progress_->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, which takes the first line; a new block there would
    // leave a gap at the top.
    if (!progress_->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    // The weight is set for normal lines too, or a line after a bold heading would inherit its
    // format.
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    cursor.setBlockCharFormat(format);
    cursor.insertText(line, format);
    // The new line's start in view: a long line must not scroll the others out to the left.
    cursor.movePosition(QTextCursor::StartOfBlock);
    progress_->setTextCursor(cursor);
    progress_->ensureCursorVisible();
}

// Serves Cancel, Esc and the close button. During a run it only asks for a stop and the dialog
// stays open; running_ is still null until the first group has begun.
void TDTableService::reject()
{
    if (inRun_) {
        cancelAsked_ = true;
        if (running_)
            running_->CancelRequest();
        return;
    }
    // A login or connect dialog of a session the tree opens is up.
    if (model_->Opening())
        return;
    if (runDone_ && nav_->ActivePage() == TSExecute)
        accept();
    else
        QDialog::reject();
}

// While a run or a login is under way the window must stay, so the event is refused and reject()
// decides what happens instead.
void TDTableService::closeEvent(QCloseEvent *event)
{
    if (inRun_ || model_->Opening()) {
        reject();
        event->ignore();
        return;
    }
    TDialogForm_Ext::closeEvent(event);
}

void TDTableService::hideEvent(QHideEvent *event)
{
    // A spontaneous event comes from the window system, for instance on minimizing; the dialog is
    // still in use then and keeps its connections.
    if (!event->spontaneous()) {
        model_->ReleaseConnections();
        TPTableService &stored = *preferences_.TableService;
        // Boxes ticked by a preset are not the user's own choice and must not replace the stored
        // ones. The size is kept in both cases.
        if (PresetService == 0) {
            stored.Check = check_->isChecked();
            stored.Analyze = analyze_->isChecked();
            stored.Repair = repair_->isChecked();
            stored.Optimize = optimize_->isChecked();
            stored.Flush = flush_->isChecked();
        }
        stored.Width = width();
        stored.Height = height();
    }
    TDialogForm_Ext::hideEvent(event);
}

} // namespace vx
