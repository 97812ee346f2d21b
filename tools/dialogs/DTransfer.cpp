/*
 * Copies tables into another database or server, or matches them with a counterpart there, with
 * one dialog for both: the Transfer flag picks titles, tree depth, options page and rules. The
 * user chooses a source in the master tree and a destination in the slave tree, and
 * SelectionAllowed() decides whether the pair makes sense. PageShown() drives the pages, and the
 * last one calls Run(), which fills a TTSynchro from the boxes and from AddItems() and executes it
 * inside the wizard frame. Callers set the mode and presets before Execute(), because FormShow()
 * reads them.
 */
#include "tools/dialogs/DTransfer.h"

#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ToolsTables.h"
#include "model/Variables.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"
#include "tools/Synchro.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardFrame.h"
#include "tools/dialogs/WizardNav.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The smallest size of the dialog, and the one used when no usable size is stored.
constexpr QSize DesignSize(520, 380);

// A group of rows: a label (or nothing) left, the boxes right.
QGridLayout *Rows(QGroupBox *group)
{
    // The second column takes all spare width, so the labels keep their natural size and the boxes
    // line up behind them.
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    return grid;
}

// Appends one row and stacks the given widgets in its right column. The label may be null, which
// leaves the left cell empty.
void AddRow(QGridLayout *grid, QLabel *label, std::initializer_list<QWidget *> boxes)
{
    // The row count is one past the last row, so each call lands below the one before.
    const int row = grid->rowCount();
    if (label)
        grid->addWidget(label, row, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    for (QWidget *box : boxes)
        column->addWidget(box);
    grid->addLayout(column, row, 1);
    // The label's shortcut goes to the first widget of the row, if there is one.
    if (label && boxes.size())
        label->setBuddy(*boxes.begin());
}

QString Label(TPPreferences &p, int id) { return p.LoadStr(id) + u':'; }

// Builds a text that tells one server from another, from three of its variables, for example
// "db1", "3306" and "/data/", each closed by a line break. The breaks keep neighbouring values
// from running into each other. If one variable cannot be read the result is empty, which
// SameServer() takes as unknown.
QString ServerIdentity(TCConnection &connection)
{
    QString identity;
    // The host name alone would not do, since one machine can run several servers that differ in
    // port and data directory.
    for (const QString &name : {u"hostname"_s, u"port"_s, u"datadir"_s}) {
        const TCVariable *variable = connection.Variables ? connection.VariableByName(name) : nullptr;
        if (!variable)
            return {};
        identity += variable->Value + u'\n';
    }
    return identity;
}

} // namespace

// The order matters: the trees in BuildPages() need both models, and LoadOptions() toggles boxes
// whose rule reads nav_, which BuildPages() sets at its end.
TDTransfer::TDTransfer(TPPreferences &preferences, TSSessions &sessions, TCConnections &connections,
                       QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DTransfer"_s);
    setMinimumSize(DesignSize);
    resize(DesignSize);
    setSizeGripEnabled(true);
    masterModel_ = new TSessionTreeModel(sessions, connections, this);
    slaveModel_ = new TSessionTreeModel(sessions, connections, this);
    // One connection per session, whichever tree opened it.
    slaveModel_->ShareConnections(*masterModel_);
    masterModel_->TableUse = slaveModel_->TableUse = TToolsTableUse::Data;
    BuildPages();
    LoadOptions();
    CMChangePreferences();
}

TDTransfer::~TDTransfer() = default;

TToolsRunPanel &TDTransfer::RunPanel() const { return *frame_->Panel; }

// Creates all pages for both modes; FormShow() later enables those that fit. The object names are
// the keys by which CMChangePreferences() finds the widgets, so a renamed widget would stay
// without its text.
void TDTransfer::BuildPages()
{
    frame_ = new TWizardFrame(*this, preferences_);
    QStackedWidget *stack = frame_->Stack;

    auto *select = Named<QWidget>(stack, "TSSelect");
    auto *selectLayout = new QHBoxLayout(select);
    masterGroup_ = Named<QGroupBox>(select, "GMaster");
    slaveGroup_ = Named<QGroupBox>(select, "GSlave");
    master_ = new TSessionTree(*masterModel_, masterGroup_);
    master_->setObjectName(u"FMaster"_s);
    slave_ = new TSessionTree(*slaveModel_, slaveGroup_);
    slave_->setObjectName(u"FSlave"_s);
    // There is one destination at a time. The selection mode of the source tree depends on the
    // mode and is set in FormShow().
    slave_->setSelectionMode(QAbstractItemView::SingleSelection);
    (new QVBoxLayout(masterGroup_))->addWidget(master_);
    (new QVBoxLayout(slaveGroup_))->addWidget(slave_);
    // The two halves share the page's width.
    selectLayout->addWidget(masterGroup_, 1);
    selectLayout->addWidget(slaveGroup_, 1);
    // Forward depends on both sides, so either tree leads to the same check.
    for (TSessionTree *tree : {master_, slave_}) {
        connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDTransfer::SelectionChanged);
        // A selected session's connection opens once its node expands.
        connect(&tree->Model(), &QAbstractItemModel::rowsInserted, this, &TDTransfer::SelectionChanged);
        connect(&tree->Model(), &QAbstractItemModel::layoutChanged, this, &TDTransfer::SelectionChanged);
    }
    masterMenu_ = new QMenu(master_);
    selectAll_ = masterMenu_->addAction(QString());
    selectAll_->setObjectName(u"miSelectAll"_s);
    master_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(master_, &QWidget::customContextMenuRequested, this, &TDTransfer::MasterMenu);
    connect(selectAll_, &QAction::triggered, this, [this] {
        if (!pressed_.isValid())
            return;
        // The children have to be read before they are counted, or a node that was never expanded
        // would seem empty.
        const QModelIndex node = pressed_;
        if (masterModel_->canFetchMore(node))
            masterModel_->fetchMore(node);
        // For three children the range runs from row 0 to row 2. Without children the selection
        // stays as it was.
        const int count = masterModel_->rowCount(node);
        if (count == 0)
            return;
        master_->expand(node);
        // The old selection is replaced, so the pressed node itself drops out and only its
        // children remain.
        master_->selectionModel()->select(
            QItemSelection(masterModel_->index(0, 0, node), masterModel_->index(count - 1, 0, node)),
            QItemSelectionModel::ClearAndSelect);
    });
    stack->addWidget(select);

    auto *transfer = Named<QWidget>(stack, "TSTransferOptions");
    auto *transferLayout = new QVBoxLayout(transfer);
    auto *transferWhat = Named<QGroupBox>(transfer, "GTransferWhat");
    transferStructure_ = Named<QCheckBox>(transferWhat, "FTransferStructure");
    transferData_ = Named<QCheckBox>(transferWhat, "FTransferData");
    AddRow(Rows(transferWhat), Named<QLabel>(transferWhat, "FLTransferWhat"), {transferStructure_, transferData_});
    auto *transferHow = Named<QGroupBox>(transfer, "GTransferOptions");
    QGridLayout *transferHowRows = Rows(transferHow);
    transferUpdate_ = Named<QCheckBox>(transferHow, "FTransferUpdate");
    transferDisableKeys_ = Named<QCheckBox>(transferHow, "FTransferDisableKeys");
    transferLockTables_ = Named<QCheckBox>(transferHow, "FTransferLockTables");
    AddRow(transferHowRows, Named<QLabel>(transferHow, "FLTransferUpdate"), {transferUpdate_});
    AddRow(transferHowRows, Named<QLabel>(transferHow, "FLTransferGeneral"), {transferDisableKeys_, transferLockTables_});
    auto *transferErrors = Named<QGroupBox>(transfer, "GTransferErrors");
    transferLoadDataFile_ = Named<QCheckBox>(transferErrors, "FTransferLoadDataFile");
    transferLoadDataLabel_ = Named<QLabel>(transferErrors, "FLTransferLoadDataFile");
    transferLoadDataNote_ = Named<QLabel>(transferErrors, "FL2TransferLoadDataFile");
    // The box and its note stand side by side, so they are wrapped in one widget that AddRow() can
    // place as a single entry.
    auto *loadDataLine = new QWidget(transferErrors);
    auto *loadDataLayout = new QHBoxLayout(loadDataLine);
    loadDataLayout->setContentsMargins(0, 0, 0, 0);
    loadDataLayout->addWidget(transferLoadDataFile_);
    loadDataLayout->addWidget(transferLoadDataNote_);
    loadDataLayout->addStretch();
    AddRow(Rows(transferErrors), transferLoadDataLabel_, {loadDataLine});
    // AddRow() made the wrapping widget the buddy; the shortcut has to reach the box itself.
    transferLoadDataLabel_->setBuddy(transferLoadDataFile_);
    for (QGroupBox *group : {transferWhat, transferHow, transferErrors})
        transferLayout->addWidget(group);
    transferLayout->addStretch();
    // Clicks and Space alike.
    connect(transferStructure_, &QCheckBox::clicked, this, [this] {
        if (!transferStructure_->isChecked())
            transferData_->setChecked(false);
        TransferOptionsRule();
    });
    connect(transferData_, &QCheckBox::clicked, this, [this] {
        // A transferred table is created with its structure.
        if (transferData_->isChecked())
            transferStructure_->setChecked(true);
        TransferOptionsRule();
    });
    stack->addWidget(transfer);

    auto *synchro = Named<QWidget>(stack, "TSSynchroOptions");
    auto *synchroLayout = new QVBoxLayout(synchro);
    auto *synchroWhat = Named<QGroupBox>(synchro, "GSynchroWhat");
    QGridLayout *whatRows = Rows(synchroWhat);
    synchroStructure_ = Named<QCheckBox>(synchroWhat, "FSynchroStructure");
    synchroData_ = Named<QCheckBox>(synchroWhat, "FSynchroData");
    oneWay_ = Named<QCheckBox>(synchroWhat, "FOneWay");
    AddRow(whatRows, Named<QLabel>(synchroWhat, "FLSynchroWhat"), {synchroStructure_, synchroData_});
    AddRow(whatRows, Named<QLabel>(synchroWhat, "FLOneWay"), {oneWay_});
    auto *synchroHow = Named<QGroupBox>(synchro, "GSynchroOptions");
    QGridLayout *howRows = Rows(synchroHow);
    updateObjects_ = Named<QCheckBox>(synchroHow, "FUpdateObjects");
    updateData_ = Named<QCheckBox>(synchroHow, "FUpdateData");
    synchroDisableKeys_ = Named<QCheckBox>(synchroHow, "FSynchroDisableKeys");
    synchroLockTables_ = Named<QCheckBox>(synchroHow, "FSynchroLockTables");
    AddRow(howRows, Named<QLabel>(synchroHow, "FLUpdateObjects"), {updateObjects_});
    AddRow(howRows, Named<QLabel>(synchroHow, "FLUpdateData"), {updateData_});
    AddRow(howRows, Named<QLabel>(synchroHow, "FLSynchroGeneral"), {synchroDisableKeys_, synchroLockTables_});
    auto *backup = Named<QGroupBox>(synchro, "GBackup");
    synchroBackup_ = Named<QCheckBox>(backup, "FSynchroBackup");
    AddRow(Rows(backup), Named<QLabel>(backup, "FLSynchroBackup"), {synchroBackup_});
    for (QGroupBox *group : {synchroWhat, synchroHow, backup})
        synchroLayout->addWidget(group);
    synchroLayout->addStretch();
    // Here the toggle signal is right: the rule only enables widgets and changes no box, and it
    // should also follow values set by LoadOptions().
    for (QCheckBox *box : {synchroStructure_, synchroData_})
        connect(box, &QCheckBox::toggled, this, &TDTransfer::SynchroOptionsRule);
    stack->addWidget(synchro);

    frame_->AddRunPage(TSExecute);
    // nav_ is set only here, so nothing earlier in this method may trigger a slot that asks it for
    // the active page.
    nav_ = frame_->Nav;
    frame_->Panel->PlainCounts = true;
    connect(nav_, &TWizardNav::PageShown, this, &TDTransfer::PageShown);
}

// Sets every text anew, so it can run again after the language or another preference has changed.
// Labels, groups and boxes that share a text in both modes are served in one loop; titles that
// depend on the mode are left to FormShow().
void TDTransfer::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    // Finds the widget by its object name and sets its text in the way its type needs. A name that
    // matches none of the three types is passed over silently.
    const auto text = [this](const char *name, const QString &value) {
        if (auto *label = findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(value);
        else if (auto *group = findChild<QGroupBox *>(QString::fromLatin1(name)))
            group->setTitle(value);
        else if (auto *box = findChild<QCheckBox *>(QString::fromLatin1(name)))
            box->setText(value);
    };
    selectAll_->setText(p.LoadStr(572));
    for (const char *name : {"GSynchroWhat", "GTransferWhat"})
        text(name, p.LoadStr(227));
    for (const char *name : {"FLSynchroWhat", "FLTransferWhat"})
        text(name, Label(p, 227));
    for (const char *name : {"FSynchroStructure", "FTransferStructure"})
        text(name, p.LoadStr(215));
    for (const char *name : {"FSynchroData", "FTransferData"})
        text(name, p.LoadStr(216));
    text("FLOneWay", Label(p, 710));
    text("FOneWay", p.LoadStr(711));
    for (const char *name : {"GSynchroOptions", "GTransferOptions"})
        text(name, p.LoadStr(238));
    text("FLUpdateObjects", Label(p, 724));
    for (const char *name : {"FLUpdateData", "FLTransferUpdate"})
        text(name, Label(p, 725));
    for (const char *name : {"FUpdateObjects", "FUpdateData", "FTransferUpdate"})
        text(name, p.LoadStr(726));
    for (const char *name : {"FLSynchroGeneral", "FLTransferGeneral"})
        text(name, Label(p, 239));
    for (const char *name : {"FSynchroDisableKeys", "FTransferDisableKeys"})
        text(name, p.LoadStr(621));
    for (const char *name : {"FSynchroLockTables", "FTransferLockTables"})
        text(name, p.LoadStr(622));
    text("GBackup", p.LoadStr(713));
    text("FLSynchroBackup", p.LoadStr(713));
    text("FSynchroBackup", p.LoadStr(714));
    text("GTransferErrors", p.LoadStr(387));
    text("FLTransferLoadDataFile", Label(p, 553));
    text("FTransferLoadDataFile", p.LoadStr(554));
    text("FL2TransferLoadDataFile", u"("_s + p.LoadStr(555) + u")"_s);
    frame_->LoadTexts();
}

// Fills the boxes of both modes from the preferences. The options are bit sets, so a box is ticked
// when its bit is present, whatever the other bits are.
void TDTransfer::LoadOptions()
{
    const TPSynchro &s = *preferences_.Synchro;
    synchroStructure_->setChecked(s.Objects);
    synchroData_->setChecked(s.Data);
    oneWay_->setChecked(s.OneWay);
    updateObjects_->setChecked(s.Options & soUpdateObjects);
    updateData_->setChecked(s.Options & soUpdateData);
    synchroDisableKeys_->setChecked(s.Options & soDisableKeys);
    synchroLockTables_->setChecked(s.Options & soLockTables);
    synchroBackup_->setChecked(s.Backup);
    const TPTransfer &t = *preferences_.Transfer;
    transferStructure_->setChecked(t.Objects);
    transferData_->setChecked(t.Data);
    transferUpdate_->setChecked(t.Options & toUpdate);
    transferDisableKeys_->setChecked(t.Options & toDisableKeys);
    transferLockTables_->setChecked(t.Options & toLockTables);
    transferLoadDataFile_->setChecked(t.LoadDataFile);
}

// The counterpart of LoadOptions(), called from hideEvent(). It goes through the boxes of both
// modes, not just the one that was used.
void TDTransfer::StoreOptions()
{
    // A box the page disabled keeps what was stored.
    const auto store = [](const QCheckBox *box, bool &value) {
        if (box->isEnabled())
            value = box->isChecked();
    };
    // Changes one bit and leaves the rest alone: with options 5, clearing bit 4 gives 1, and
    // setting bit 2 gives 7.
    const auto storeBit = [](const QCheckBox *box, unsigned &options, unsigned bit) {
        if (box->isEnabled())
            options = box->isChecked() ? options | bit : options & ~bit;
    };
    TPSynchro &s = *preferences_.Synchro;
    store(synchroStructure_, s.Objects);
    store(synchroData_, s.Data);
    store(oneWay_, s.OneWay);
    storeBit(updateObjects_, s.Options, soUpdateObjects);
    storeBit(updateData_, s.Options, soUpdateData);
    storeBit(synchroDisableKeys_, s.Options, soDisableKeys);
    storeBit(synchroLockTables_, s.Options, soLockTables);
    store(synchroBackup_, s.Backup);
    TPTransfer &t = *preferences_.Transfer;
    store(transferStructure_, t.Objects);
    store(transferData_, t.Data);
    storeBit(transferUpdate_, t.Options, toUpdate);
    storeBit(transferDisableKeys_, t.Options, toDisableKeys);
    storeBit(transferLockTables_, t.Options, toLockTables);
    // TransferOptionsRule() unticks and disables this box when the destination does not allow it,
    // and being disabled it leaves the stored wish untouched.
    store(transferLoadDataFile_, t.LoadDataFile);
}

// FormShow() has to come first, since it brings trees, pages and buttons into the state of the
// requested mode before the event loop starts.
bool TDTransfer::Execute()
{
    FormShow();
    return exec() == QDialog::Accepted;
}

// Prepares the dialog for one use in the mode given by Transfer, which may differ from the last
// one. It therefore sets everything that depends on the mode again: titles, geometry, depth of the
// trees and the pages that can be reached.
void TDTransfer::FormShow()
{
    // Set by the previous hide; while it is true SelectionChanged() does nothing and Forward would
    // never be enabled.
    closing_ = false;
    TPPreferences &p = preferences_;
    setWindowTitle(p.LoadStr(Transfer ? 753 : 708).remove(u'&'));
    masterGroup_->setTitle(p.LoadStr(Transfer ? 754 : 709).remove(u'&'));
    slaveGroup_->setTitle(p.LoadStr(Transfer ? 755 : 732).remove(u'&'));
    const TPWindow &size = Transfer ? static_cast<const TPWindow &>(*p.Transfer) : *p.Synchro;
    // Each side is raised to the design size on its own: a stored 300 x 600 becomes 520 x 600. A
    // stored zero on either side means the design size for both.
    if (size.Width >= 1 && size.Height >= 1)
        resize(std::max(size.Width, DesignSize.width()), std::max(size.Height, DesignSize.height()));
    else
        resize(DesignSize);
    // The position is used only if both values are above zero; otherwise the dialog is not moved.
    const int left = Transfer ? p.Transfer->Left : p.Synchro->Left, top = Transfer ? p.Transfer->Top : p.Synchro->Top;
    if (left > 0 && top > 0)
        move(left, top);

    // A transfer can take several sources to one destination, while a synchronization pairs one
    // object with one other.
    master_->setSelectionMode(Transfer ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    for (TSessionTreeModel *model : {masterModel_, slaveModel_}) {
        model->OnDBLogin = OnDBLogin;
        model->OnExecute = OnExecute;
    }
    masterModel_->Deepest = TSessionTreeModel::lvTable;
    // A transfer goes into a database of the destination, never onto a table.
    slaveModel_->Deepest = Transfer ? TSessionTreeModel::lvDatabase : TSessionTreeModel::lvTable;
    // The trees are filled after the depth and the hooks are set, since Reload() and Preselect()
    // work with them.
    FillTrees();
    // A preset destination starts with one way ticked, whatever was stored; the user can still
    // clear it.
    if (SlaveConnection)
        oneWay_->setChecked(true);

    frame_->CloseAfterRun = false;
    frame_->Panel->Reset();
    const int options = Transfer ? TSTransferOptions : TSSynchroOptions;
    // Only the options page of the current mode can be reached. The run page stays off until
    // PageShown() has shown those options.
    nav_->SetPageEnabled(TSSelect, true);
    nav_->SetPageEnabled(TSTransferOptions, Transfer);
    nav_->SetPageEnabled(TSSynchroOptions, !Transfer);
    nav_->SetPageEnabled(TSExecute, false);
    // A preset destination skips the choice, unless it cannot be run.
    if (SlaveConnection && SelectionAllowed()) {
        nav_->Activate(options);
        (Transfer ? transferStructure_ : synchroStructure_)->setFocus();
    } else {
        // The first page is active before the focus is placed. Without a preset source there is
        // nothing to look at in the tree yet, so Cancel takes the focus.
        nav_->Activate(TSSelect);
        if (MasterConnection)
            master_->setFocus();
        else
            frame_->CancelButton->setFocus();
    }
    frame_->CancelButton->setDefault(false);
}

// Reads both trees again and restores the preset selection. Run() uses it as well after a
// transfer, so the choice then falls back to the presets.
void TDTransfer::FillTrees()
{
    masterModel_->Reload();
    slaveModel_->Reload();
    // Source names are matched without regard to case; for the destination the server's own rule
    // decides, as two names there may differ in case alone.
    Preselect(*master_, MasterConnection, MasterDatabaseName, MasterTableName, Qt::CaseInsensitive);
    // Every caller that presets the destination presets the source too.
    if (MasterConnection && SlaveConnection)
        Preselect(*slave_, SlaveConnection, SlaveDatabaseName, Transfer ? QString() : SlaveTableName,
                  SlaveConnection->LowerCaseTableNames ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// Walks down from session to database to table and selects as far as the path can be followed.
// Each level is selected before the next is looked up, so a missing table leaves its database
// selected and a missing database the session.
void TDTransfer::Preselect(TSessionTree &tree, TCConnection *connection, const QString &database,
                           const QString &table, Qt::CaseSensitivity cs)
{
    if (!connection || !connection->Session())
        return;
    TSessionTreeModel &model = tree.Model();
    // Each level's children are read at once, so that the next level can be found.
    const auto open = [&](const QModelIndex &node) {
        tree.SelectNode(node);
        if (model.canFetchMore(node))
            model.fetchMore(node);
        tree.expand(node);
    };
    const QModelIndex session = model.Child({}, connection->Session()->Name);
    if (!session.isValid())
        return;
    open(session);
    const QModelIndex databaseNode = database.isEmpty() ? QModelIndex() : model.Child(session, database, cs);
    if (!databaseNode.isValid())
        return;
    open(databaseNode);
    // An empty table name ends the walk here with the database selected; a transfer passes one for
    // its destination.
    const QModelIndex tableNode = table.isEmpty() ? QModelIndex() : model.Child(databaseNode, table, cs);
    if (tableNode.isValid())
        tree.SelectNode(tableNode);
}

// Two sessions may lead to one server under different addresses, so their identities are compared
// when the connections differ. An unknown identity counts as a different server.
bool TDTransfer::SameServer(TCConnection &a, TCConnection &b)
{
    if (&a == &b)
        return true;
    const QString identity = ServerIdentity(a);
    return !identity.isEmpty() && identity == ServerIdentity(b);
}

// Decides whether the chosen pair can be run. It needs a source, exactly one target and an open
// connection on both sides, then applies the rules of the mode; FormShow() uses it too, to see
// whether a preset can skip this page.
bool TDTransfer::SelectionAllowed() const
{
    const QModelIndexList sources = master_->SelectedNodes();
    const QModelIndexList targets = slave_->SelectedNodes();
    if (sources.isEmpty() || targets.size() != 1)
        return false;
    const QModelIndex source = sources.first(), target = targets.first();
    TCConnection *from = masterModel_->Connection(source), *to = slaveModel_->Connection(target);
    const int level = masterModel_->Level(source), targetLevel = slaveModel_->Level(target);
    // A session that is not open yet has no connection. The check runs again once its rows arrive,
    // through the signals connected in BuildPages().
    if (!from || !to)
        return false;
    const bool sameSession = masterModel_->Session(source) == slaveModel_->Session(target);
    // One session, or two reaching one server: a name there is the very object here.
    const bool sameServer = sameSession || SameServer(*from, *to);
    // The names are compared by the rule of the destination, because that is where a clash would
    // happen.
    const Qt::CaseSensitivity cs = to->LowerCaseTableNames ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto databaseOf = [](const TSessionTreeModel &model, const QModelIndex &node) {
        return model.Name(model.Level(node) == TSessionTreeModel::lvTable ? node.parent() : node);
    };
    if (Transfer) {
        // A database keeps its name when transferred, so it goes into a session, and on the same
        // server it would meet itself.
        if (level == TSessionTreeModel::lvDatabase)
            return targetLevel == TSessionTreeModel::lvSession && !sameServer;
        // A table goes into a database and keeps its name too. On one server shop.orders may go
        // into archive, but not into shop, where it would be its own target.
        if (level == TSessionTreeModel::lvTable)
            return targetLevel == TSessionTreeModel::lvDatabase &&
                   !(sameServer && databaseOf(*masterModel_, source).compare(slaveModel_->Name(target), cs) == 0);
        return false;
    }
    // A synchronization needs equal levels, such as a table with a table; a database cannot be
    // matched with a single table.
    if (level != targetLevel)
        return false;
    if (level == TSessionTreeModel::lvSession)
        return true;
    // For a table node the parent gives the database name, so the same comparison serves both of
    // the levels below.
    const bool sameDatabase =
        databaseOf(*masterModel_, source).compare(databaseOf(*slaveModel_, target), cs) == 0;
    if (level == TSessionTreeModel::lvDatabase)
        return !(sameServer && sameDatabase);
    // A table is refused only when server, database and name all agree: shop.orders with
    // shop.orders_old is allowed on one server.
    return !(sameServer && sameDatabase && masterModel_->Name(source).compare(slaveModel_->Name(target), cs) == 0);
}

// Runs on changes of the selection and of the rows in either tree. Once the dialog is closing, or
// another page owns Forward, such a change has no effect.
void TDTransfer::SelectionChanged()
{
    if (closing_ || nav_->ActivePage() != TSSelect)
        return;
    frame_->ForwardButton->setEnabled(SelectionAllowed());
}

// Remembers the node under the pointer for the menu action. The action needs a node with children
// and a tree that allows several selected rows, so it is off for tables, for empty space and in a
// synchronization.
void TDTransfer::MasterMenu(const QPoint &position)
{
    pressed_ = master_->indexAt(position);
    selectAll_->setEnabled(Transfer && pressed_.isValid() &&
                           masterModel_->Level(pressed_) != TSessionTreeModel::lvTable);
    masterMenu_->popup(master_->viewport()->mapToGlobal(position));
}

// Called for each page that comes up. An options page opens the way to the run page and then
// applies its own rule, which decides about Forward last; showing the run page starts the work at
// once.
void TDTransfer::PageShown(int page)
{
    switch (page) {
    case TSSelect:
        nav_->SetPageEnabled(TSSelect, true);
        nav_->SetPageEnabled(TSTransferOptions, Transfer);
        nav_->SetPageEnabled(TSSynchroOptions, !Transfer);
        nav_->CheckActivePageChange(TSSelect);
        SelectionChanged();
        break;
    case TSTransferOptions: {
        nav_->SetPageEnabled(TSExecute, true);
        nav_->CheckActivePageChange(page);
        const QModelIndexList targets = slave_->SelectedNodes();
        TCConnection *destination = targets.isEmpty() ? nullptr : slaveModel_->Connection(targets.first());
        // Asked once each time the page appears, since the destination may have changed on the
        // first page; TransferOptionsRule() then uses the answer at every click.
        dataFileAllowed_ = destination && destination->DataFileAllowed();
        TransferOptionsRule();
        break;
    }
    case TSSynchroOptions:
        nav_->SetPageEnabled(TSExecute, true);
        nav_->CheckActivePageChange(page);
        SynchroOptionsRule();
        break;
    case TSExecute:
        Run();
        break;
    }
}

// Loading through a data file makes sense only with data to transfer and a destination that
// permits it. Otherwise the box is cleared as well as disabled, because Run() reads its tick
// without asking whether it is enabled.
void TDTransfer::TransferOptionsRule()
{
    const bool loadData = dataFileAllowed_ && transferData_->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(transferLoadDataFile_), static_cast<QWidget *>(transferLoadDataLabel_),
                       static_cast<QWidget *>(transferLoadDataNote_)})
        w->setEnabled(loadData);
    if (!loadData)
        transferLoadDataFile_->setChecked(false);
    if (nav_->ActivePage() == TSTransferOptions)
        frame_->ForwardButton->setEnabled(transferStructure_->isChecked() || transferData_->isChecked());
}

// Ties each option to what it acts on: object updates to structure, data updates and key handling
// to data, the rest to either. Disabled boxes keep their tick, so it is back when the option
// becomes available again.
void TDTransfer::SynchroOptionsRule()
{
    const bool structure = synchroStructure_->isChecked(), data = synchroData_->isChecked();
    for (QCheckBox *box : {oneWay_, synchroLockTables_, synchroBackup_})
        box->setEnabled(structure || data);
    updateObjects_->setEnabled(structure);
    updateData_->setEnabled(data);
    synchroDisableKeys_->setEnabled(data);
    if (nav_->ActivePage() == TSSynchroOptions)
        frame_->ForwardButton->setEnabled(structure || data);
}

// Translates the selection into pairs of source and destination tables for the tool. Sources
// without a connection are passed over; the result is false when there is nothing to do.
bool TDTransfer::AddItems(TTSynchro &tool) const
{
    const QModelIndexList sources = master_->SelectedNodes();
    const QModelIndexList targets = slave_->SelectedNodes();
    if (sources.isEmpty() || targets.isEmpty())
        return false;
    const QModelIndex target = targets.first();
    TCConnection *to = slaveModel_->Connection(target);
    if (!to)
        return false;
    // Adds all tables of one database, each paired with the table of the same name in the
    // destination database.
    const auto addDatabase = [&](TCConnection &from, TCDatabase &database, const QString &destination) {
        for (const QString &table : ToolsTableNames(database))
            tool.Add(from, database.Name, table, *to, destination, table);
    };
    for (const QModelIndex &source : sources) {
        TCConnection *from = masterModel_->Connection(source);
        if (!from)
            continue;
        TCDatabase *database = masterModel_->Database(source);
        switch (masterModel_->Level(source)) {
        // Whole sessions occur only in a synchronization, where each database is matched with the
        // one of the same name.
        case TSessionTreeModel::lvSession:
            // Never the server's own schemas: accounts and server state stay where they are.
            if (!Transfer)
                for (TCDatabase *each : ToolsDatabases(*from))
                    addDatabase(*from, *each, each->Name);
            break;
        case TSessionTreeModel::lvDatabase:
            // A transferred database keeps its name on the other server, while a synchronized one
            // is matched with the database selected there, whose name may differ.
            if (database)
                addDatabase(*from, *database, Transfer ? database->Name : slaveModel_->Name(target));
            break;
        case TSessionTreeModel::lvTable:
            if (!database)
                break;
            // Transferring shop.orders into archive gives archive.orders. Synchronizing it with
            // the node archive.orders_old pairs it with exactly that table, whose database is the
            // parent node.
            if (Transfer)
                tool.Add(*from, database->Name, masterModel_->Name(source), *to, slaveModel_->Name(target),
                         masterModel_->Name(source));
            else
                tool.Add(*from, database->Name, masterModel_->Name(source), *to,
                         slaveModel_->Name(target.parent()), slaveModel_->Name(target));
            break;
        default: break;
        }
    }
    return !tool.Items.empty();
}

// Sets up the tool, runs it through the frame and leaves the dialog ready for another round. The
// tool lives in an inner block, so it is gone before the trees are read again.
void TDTransfer::Run()
{
    frame_->BeginRun();
    bool stopped = false;
    {
        auto tool = std::make_unique<TTSynchro>();
        tool->Transfer = Transfer;
        if (Transfer) {
            // The transfer page offers no backup and no choice of direction, so both values are
            // fixed here.
            tool->Backup = false;
            tool->Data = transferData_->isChecked();
            tool->DisableKeys = transferDisableKeys_->isChecked();
            tool->LoadDataFile = transferLoadDataFile_->isChecked();
            tool->LockTables = transferLockTables_->isChecked();
            tool->Structure = transferStructure_->isChecked();
            tool->OneWay = true;
            // One box covers structure and data alike in this mode, where the synchronization has
            // two.
            tool->UpdateData = tool->UpdateObjects = transferUpdate_->isChecked();
        } else {
            tool->Backup = synchroBackup_->isChecked();
            tool->Data = synchroData_->isChecked();
            tool->DisableKeys = synchroDisableKeys_->isChecked();
            tool->LockTables = synchroLockTables_->isChecked();
            tool->Structure = synchroStructure_->isChecked();
            tool->OneWay = oneWay_->isChecked();
            tool->UpdateData = updateData_->isChecked();
            tool->UpdateObjects = updateObjects_->isChecked();
            tool->LoadDataFile = false;
        }
        frame_->Attach(*tool);
        TToolsRunPanel *panel = frame_->Panel;
        // The two primary key errors are turned into plain messages that name the table, with text
        // 722 or 723, because the user needs the reason here. They and all other errors then take
        // the panel's usual way.
        tool->OnError = [this, panel](TTools &tools, const TToolsError &error, const TToolsItem &item,
                                      TDataAction &success) {
            // The error comes in as a constant, so the changed text goes into a copy.
            TToolsError shown = error;
            if (error.ErrorType == teNoPrimaryIndex || error.ErrorType == teDifferentPrimaryIndex) {
                shown.ErrorType = teMessage;
                shown.ErrorMessage =
                    preferences_.LoadStr(error.ErrorType == teNoPrimaryIndex ? 722 : 723, item.TableName);
            }
            panel->Error(tools, shown, item, success);
        };
        // Every existing destination table, whatever "update" says: its rows would go.
        tool->OnDropTable = [this, &stopped](const TToolsItem &item) {
            // Anything but Yes or No counts as Cancel, including closing the box. The outcome is
            // also kept in stopped, which decides below how the run page is left.
            switch (MsgBox(preferences_.LoadStr(700, item.DatabaseName + u'.' + item.TableName),
                           preferences_.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDYES: return TDropAnswer::Yes;
            case IDNO: return TDropAnswer::No;
            default: stopped = true; return TDropAnswer::Cancel;
            }
        };
        AddItems(*tool);
        // The observer gets the tool with options, handlers and items in place, just before it
        // starts.
        if (OnToolCreated)
            OnToolCreated(*tool);
        // The function refers to the local tool, so it must not be kept or called after this
        // block.
        frame_->Run([&tool] { tool->Execute(); });
    }
    if (Transfer) {
        // The destinations changed: read again, the sessions opened again on demand. Back
        // goes to the choice.
        FillTrees();
        nav_->SetPageEnabled(TSTransferOptions, false);
    }
    // A Cancel during the run leaves the dialog open.
    setResult(0);
    // A refusal in the drop question is no finished run: Back is opened so the choice can be
    // changed, Cancel gets its ordinary text, and the dialog does not close by itself. Other
    // outcomes are left to the frame.
    if (stopped) {
        frame_->BackButton->setEnabled(true);
        frame_->ForwardButton->setEnabled(false);
        frame_->CancelButton->setText(preferences_.LoadStr(30));
        frame_->CloseAfterRun = false;
    } else {
        frame_->EndRun();
    }
}

// Either tree can be the one that waits for a login, and closing the dialog then would take the
// tree away beneath it.
bool TDTransfer::Opening() const { return masterModel_->Opening() || slaveModel_->Opening(); }

void TDTransfer::reject()
{
    // A login or connect dialog of a session a tree opens is up.
    if (Opening())
        return;
    // The frame gets the request first; when it returns true, it has dealt with it and the dialog
    // stays.
    if (frame_->Reject(nullptr))
        return;
    // Set before hiding, so that tree changes on the way out no longer reach the Forward button.
    closing_ = true;
    QDialog::reject();
}

// Refuses to close while a session is being opened, by the same rule as reject().
void TDTransfer::closeEvent(QCloseEvent *event)
{
    if (Opening()) {
        event->ignore();
        return;
    }
    TDialogForm_Ext::closeEvent(event);
}

// Cleans up at the end of each use, but not when the window system hides the window, as on
// minimizing. Connections are released in both trees because they share them, and the geometry
// goes to the section of the mode that was shown.
void TDTransfer::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) {
        closing_ = true;
        // The options are stored only if the result is not a rejection; size and position are kept
        // in either case.
        if (result() != QDialog::Rejected)
            StoreOptions();
        masterModel_->ReleaseConnections();
        slaveModel_->ReleaseConnections();
        // Both sections are brought to their common window type, so one reference serves either
        // mode.
        TPWindow &size = Transfer ? static_cast<TPWindow &>(*preferences_.Transfer) : *preferences_.Synchro;
        size.Width = width();
        size.Height = height();
        (Transfer ? preferences_.Transfer->Left : preferences_.Synchro->Left) = x();
        (Transfer ? preferences_.Transfer->Top : preferences_.Synchro->Top) = y();
    }
    TDialogForm_Ext::hideEvent(event);
}

} // namespace vx
