// The table maintenance wizard against the test server: its tree of stored sessions, the
// preset from a client window, the runs, Cancel and what it holds of the server.

#include "tools/dialogs/DTableService.h"
#include "tools/dialogs/ToolDialogs.h"

#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "app/dialogs/DDBLogin.h"
#include "model/Connections.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "tests/app/ClientFixture.h"
#include "tests/tools/dialogs/LimitedAccount.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTimer>

namespace vx::test {
namespace {

// Fixture with a database of two InnoDB tables and a view, and a second database that stays empty
// until a test fills it. The tests drive the real wizard through nested WhenShown steps and
// compare its tree, its progress text and the sessions left on the server.
class TableServiceTest : public ClientFixture {
protected:
    void SetUp() override
    {
        // Before the main window looks which tool actions have a dialog.
        RegisterToolDialogs();
        ClientFixture::SetUp();
        side.Query(u"CREATE TABLE `%1`.a (id INT PRIMARY KEY) ENGINE=InnoDB"_s.arg(db.Name()));
        side.Query(u"CREATE TABLE `%1`.b (id INT PRIMARY KEY) ENGINE=InnoDB"_s.arg(db.Name()));
        // The tree leaves the view out, but a run over the whole session still meets it, and one
        // test depends on the error this gives.
        side.Query(u"CREATE VIEW `%1`.v AS SELECT id FROM `%1`.a"_s.arg(db.Name()));
    }

    static TDTableService *Wizard() { return qobject_cast<TDTableService *>(QApplication::activeModalWidget()); }

    // Clicks a node as a user does: the click selects it and its children are read.
    static void ClickNode(TSessionTree &tree, const QModelIndex &node)
    {
        tree.scrollTo(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
        // The wait ends when the children are read, or at once for a node of the level that is not
        // expected to load any. A node that fails to load is noticed by the caller's expectations,
        // not here.
        Eventually(3000, [&] { return tree.Model().Loaded(node) || tree.Model().Level(node) == 2; });
    }
    static void ClickButton(QWidget *wizard, const char *name)
    {
        auto *button = wizard->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The names come in the order of the rows, so comparing the result with a list checks the
    // sorting as well as the content.
    static QStringList Children(const TSessionTreeModel &model, const QModelIndex &parent)
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(parent); ++row)
            names.append(model.Name(model.index(row, 0, parent)));
        return names;
    }
    static QString Progress(QWidget *wizard) { return wizard->findChild<QTextEdit *>(u"FProgress"_s)->toPlainText(); }
    // Unchecks every operation but those named, with Space as a user does.
    static void Choose(QWidget *wizard, const QStringList &checked)
    {
        for (QCheckBox *box : wizard->findChildren<QCheckBox *>())
            if (box->isChecked() != checked.contains(box->objectName())) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            }
    }

    SideConnection side;
    TestDatabase db, db2;
};

TEST_F(TableServiceTest, ANewSelectionKeepsOnlyItsSiblings)
{
    // A plain item model is enough, because the rule looks just at the indexes and needs no
    // server. The model takes ownership of the appended items, which is why none is deleted here.
    QStandardItemModel model;
    auto *session = new QStandardItem(u"s"_s);
    auto *other = new QStandardItem(u"o"_s);
    model.appendRow(session);
    model.appendRow(other);
    auto *d1 = new QStandardItem(u"d1"_s), *d2 = new QStandardItem(u"d2"_s);
    session->appendRow(d1);
    session->appendRow(d2);
    auto *t1 = new QStandardItem(u"t1"_s), *t2 = new QStandardItem(u"t2"_s), *u1 = new QStandardItem(u"u1"_s);
    d1->appendRow(t1);
    d1->appendRow(t2);
    d2->appendRow(u1);
    // The first item is already selected and the second is the one being added. In the cases that
    // stay, both have the same parent; in the others they do not, even where they are on the same
    // level, such as t1 and u1.
    const struct {
        QStandardItem *selected, *newNode;
        bool stays;
    } cases[] = {
        {session, other, true}, // two sessions
        {d1, d2, true},         // databases of one session
        {t1, t2, true},         // tables of one database
        {d1, t1, false},        // a database, then one of its tables
        {d1, u1, false},        // a database, then a table of another
        {t1, u1, false},        // tables of two databases
        {session, d1, false},   // a session, then its database
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSessionTree::StaysSelected(c.selected->index(), c.newNode->index()), c.stays)
            << c.selected->text().toStdString() << " / " << c.newNode->text().toStdString();
}

TEST_F(TableServiceTest, TheTreeHidesServerSchemasAndViewsReadsEachNodeOnceAndGivesTheConnectionBack)
{
    LimitedAccount account({db.Name(), db2.Name()}, {u"RELOAD ON *.*"_s});
    TSSession *session = AddSession(u"Limited"_s, account.Name(), LimitedAccount::Password());
    TSSession *full = AddSession(u"Full"_s);
    ASSERT_TRUE(session && full);
    // A reference to the live preferences, so the same object sets the boxes before the wizard
    // opens and shows what the wizard stored after it has closed.
    TPTableService &stored = *main_->Preferences().TableService;
    stored.Check = stored.Flush = true;
    stored.Analyze = stored.Repair = stored.Optimize = false;

    bool ran = false;
    WhenShown<TDTableService>([&](TDTableService *wizard) {
        ran = true;
        TSessionTree &tree = wizard->Tree();
        TSessionTreeModel &model = wizard->TreeModel();
        // Opened bare: nothing selected, Cancel has the focus, Forward waits for a node.
        EXPECT_FALSE(tree.selectionModel()->hasSelection());
        EXPECT_FALSE(wizard->findChild<QPushButton *>(u"FBForward"_s)->isEnabled());
        const QModelIndex fullNode = model.Child({}, u"Full"_s);
        // Only this session is expanded. The limited one is left alone on purpose, so that its
        // count of zero sessions further down shows that the wizard does not connect to nodes
        // nobody opened.
        ClickNode(tree, fullNode);
        const QStringList databases = Children(model, fullNode);
        EXPECT_TRUE(databases.contains(db.Name()));
        for (const QString &hidden : {u"mysql"_s, u"information_schema"_s, u"performance_schema"_s, u"sys"_s})
            EXPECT_FALSE(databases.contains(hidden, Qt::CaseInsensitive)) << hidden.toStdString();
        const QModelIndex database = model.Child(fullNode, db.Name());
        ClickNode(tree, database);
        // The view of the same database is missing from the list, since the maintenance tree
        // offers tables alone.
        EXPECT_EQ(Children(model, database), (QStringList{u"a"_s, u"b"_s}));
        // Selecting a table of the database leaves only it selected.
        ClickNode(tree, model.index(1, 0, database));
        EXPECT_EQ(tree.SelectedNodes(), QModelIndexList{model.index(1, 0, database)});
        // Collapsed and expanded again: read once.
        tree.collapse(database);
        // The database was read before, so opening it again must neither read nor append anything:
        // the list is still a and b, not a, b, a, b.
        ClickNode(tree, database);
        EXPECT_EQ(Children(model, database), (QStringList{u"a"_s, u"b"_s}));
        EXPECT_TRUE(wizard->findChild<QPushButton *>(u"FBForward"_s)->isEnabled());
        EXPECT_EQ(account.Threads(), 0); // only what was expanded is opened
        // The options come from the preferences; only Repair still enables Finish.
        ClickButton(wizard, "FBForward");
        EXPECT_TRUE(wizard->findChild<QCheckBox *>(u"FCheck"_s)->isChecked());
        EXPECT_TRUE(wizard->findChild<QCheckBox *>(u"FFlush"_s)->isChecked());
        // With no operation chosen there is nothing to run, so Finish is disabled. Choosing a
        // single one is enough to enable it again.
        Choose(wizard, {});
        EXPECT_FALSE(wizard->findChild<QPushButton *>(u"FBForward"_s)->isEnabled());
        Choose(wizard, {u"FRepair"_s});
        EXPECT_TRUE(wizard->findChild<QPushButton *>(u"FBForward"_s)->isEnabled());
        ClickButton(wizard, "FBCancel");
    });
    const int before = main_->Connections().Count();
    Action(u"aTTableService"_s)->trigger();
    EXPECT_TRUE(ran);
    // Hidden: the connection went back and the boxes were stored.
    EXPECT_EQ(main_->Connections().Count(), before);
    // The wizard was left with Cancel before any run, and even then the session's count of open
    // connections goes back to zero and the last state of the boxes, Repair alone, is kept.
    EXPECT_EQ(full->OpenConnections, 0);
    EXPECT_TRUE(stored.Repair);
    EXPECT_FALSE(stored.Check || stored.Flush);
}

// A database's tables come by name, whatever order the server sends them in.
TEST_F(TableServiceTest, TheTreeListsTheTablesByName)
{
    // The tables are created out of order, and one name starts with a capital. Sorted by character
    // codes, "Mid" would come first; the expected list has it between kappa and omega, so the
    // order ignores case.
    for (const char *name : {"zeta", "Mid", "alpha", "omega", "beta", "kappa", "gamma"})
        side.Query(u"CREATE TABLE `%1`.`%2` (id INT) ENGINE=InnoDB"_s.arg(db2.Name(), QLatin1String(name)));
    ASSERT_NE(AddSession(u"Sorted"_s), nullptr);
    QStringList tables;
    WhenShown<TDTableService>([&](TDTableService *wizard) {
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndex session = model.Child({}, u"Sorted"_s);
        ClickNode(wizard->Tree(), session);
        const QModelIndex database = model.Child(session, db2.Name());
        ClickNode(wizard->Tree(), database);
        tables = Children(model, database);
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTTableService"_s)->trigger();
    EXPECT_EQ(tables, (QStringList{u"alpha"_s, u"beta"_s, u"gamma"_s, u"kappa"_s, u"Mid"_s, u"omega"_s, u"zeta"_s}));
}

TEST_F(TableServiceTest, AFailedLoginAddsNoChildrenAndTheWizardStaysOpenWhileItAsks)
{
    LimitedAccount account({db.Name()}, {u"RELOAD ON *.*"_s});
    TSSession *wrong = AddSession(u"Wrong"_s, account.Name(), u"not the password"_s);
    TSSession *right = AddSession(u"Right"_s, account.Name(), LimitedAccount::Password());
    ASSERT_TRUE(wrong && right);
    Boxes boxes;
    bool ran = false;
    WhenShown<TDTableService>([&](TDTableService *wizard) {
        ran = true;
        TSessionTreeModel &model = wizard->TreeModel();
        // The login asked for after the refused connect: the wizard refuses to close meanwhile.
        bool stayed = false;
        // Registered before the nodes are clicked, because the login appears while the click on
        // the wrong session is still running. The click on the right session before it raises no
        // login, as its password is accepted.
        WhenShown<TDDBLogin>([&](TDDBLogin *login) {
            wizard->close();
            stayed = wizard->isVisible();
            login->reject();
        });
        ClickNode(wizard->Tree(), model.Child({}, u"Right"_s));
        // One session is open and stays open while the other one fails, so the end of the test
        // also shows that a failed login does not keep the wizard from giving back the good
        // connection.
        EXPECT_EQ(account.Threads(), 1);
        const QModelIndex wrongNode = model.Child({}, u"Wrong"_s);
        ClickNode(wizard->Tree(), wrongNode);
        EXPECT_TRUE(stayed);
        // A failed login still counts as read: the node is loaded, has no rows and no longer
        // claims to have children.
        EXPECT_TRUE(model.Loaded(wrongNode));
        EXPECT_EQ(model.rowCount(wrongNode), 0);
        EXPECT_FALSE(model.hasChildren(wrongNode));
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTTableService"_s)->trigger();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Eventually(3000, [&] { return account.Threads() == 0; }));
    EXPECT_EQ(main_->Connections().Count(), 0);
}

TEST_F(TableServiceTest, TheActionPresetsTheWindowsTableAndChecksAndOptimizesIt)
{
    TSSession *session = AddSession(u"Window"_s);
    ASSERT_NE(session, nullptr);
    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr);
    Activate(client);
    // Selecting the table in the window's navigator is what the action takes its preset from; the
    // wizard must open with this table selected.
    client->Navigator()->SelectNode(kind::Table, db.Name(), u"b"_s);
    TPTableService &stored = *main_->Preferences().TableService;
    stored.Check = stored.Optimize = true;
    stored.Analyze = stored.Repair = stored.Flush = false;

    Boxes boxes;
    bool ran = false;
    WhenShown<TDTableService>([&](TDTableService *wizard) {
        ran = true;
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndexList selected = wizard->Tree().SelectedNodes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(model.Name(selected[0]), u"b"_s);
        EXPECT_EQ(model.Name(selected[0].parent()), db.Name());
        // The preset selects b alone, yet its parent is read completely, so the user can still
        // pick the sibling a.
        EXPECT_EQ(Children(model, selected[0].parent()), (QStringList{u"a"_s, u"b"_s}));
        EXPECT_EQ(model.Connection(selected[0]), client->Connection());
        EXPECT_EQ(wizard->focusWidget(), &wizard->Tree());
        ClickButton(wizard, "FBForward");
        ClickButton(wizard, "FBForward"); // Finish
        const QString t = db.Name() + u".b: "_s;
        // Each operation writes a heading and then the server's answers, each prefixed with
        // database and table; a blank line separates two operations. For InnoDB the server answers
        // an optimize with a note about recreating the table and then a status, hence two lines.
        EXPECT_EQ(Progress(wizard), u"Check Table...\n"_s + t + u"OK\n\nOptimize Table...\n"_s + t +
                                        u"Table does not support optimize, doing recreate + analyze instead\n"_s + t +
                                        u"OK"_s);
        // The lines from their start, however long the last one is.
        EXPECT_EQ(wizard->findChild<QTextEdit *>(u"FProgress"_s)->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(wizard->findChild<QPushButton *>(u"FBCancel"_s)->text(), u"Close"_s);
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTTableService"_s)->trigger();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    // The window's connection stays with the window.
    EXPECT_EQ(main_->Connections().Count(), 1);
    // The wizard borrowed the window's connection, so after closing there is still exactly one: it
    // was neither closed nor joined by a second.
    EXPECT_EQ(session->OpenConnections, 1);
}

TEST_F(TableServiceTest, ASessionRunGoesDatabaseByDatabaseAndAViewsFlushWritesItsError)
{
    side.Query(u"CREATE TABLE `%1`.c (id INT) ENGINE=MyISAM"_s.arg(db2.Name()));
    LimitedAccount account({db.Name(), db2.Name()}, {u"RELOAD ON *.*"_s});
    ASSERT_NE(AddSession(u"Limited"_s, account.Name(), LimitedAccount::Password()), nullptr);
    Boxes boxes;
    QString progress;
    WhenShown<TDTableService>([&](TDTableService *wizard) {
        ClickNode(wizard->Tree(), wizard->TreeModel().Child({}, u"Limited"_s));
        ClickButton(wizard, "FBForward");
        Choose(wizard, {u"FAnalyze"_s, u"FFlush"_s});
        ClickButton(wizard, "FBForward");
        progress = Progress(wizard);
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTTableService"_s)->trigger();
    const QString d = db.Name() + u'.', d2 = db2.Name() + u'.';
    const QStringList blocks = progress.split(u"\n\n"_s);
    // Blank lines separate the blocks, and two databases with two operations each give 2 x 2 = 4
    // of them. The check is fatal, because the lines below read the blocks by position.
    ASSERT_EQ(blocks.size(), 4) << progress.toStdString() << boxes.texts.join(u'\n').toStdString();
    // Which database is run first depends on the names. Its two blocks, analyze and flush, are
    // next to each other, so finding the first database in block 0 settles which pair belongs to
    // which.
    const bool firstIsDb = blocks[0].contains(d);
    const QStringList own = firstIsDb ? blocks.mid(0, 2) : blocks.mid(2, 2);
    const QStringList other = firstIsDb ? blocks.mid(2, 2) : blocks.mid(0, 2);
    // Each table's answer, the view's refusals included.
    const QStringList analyzed = own[0].split(u'\n'), flushed = own[1].split(u'\n');
    EXPECT_EQ(analyzed.first(), u"Analyze Table..."_s);
    for (const QString &line : {d + u"a: OK"_s, d + u"b: OK"_s})
        EXPECT_TRUE(analyzed.contains(line) && flushed.contains(line)) << line.toStdString();
    EXPECT_EQ(flushed.first(), u"Flush Table..."_s);
    // The heading and one line each for a, b and v: 1 + 3 = 4. The view is flushed too, though the
    // tree never shows it.
    EXPECT_EQ(flushed.size(), 4);
    const QStringList view = flushed.filter(d + u"v: "_s);
    ASSERT_EQ(view.size(), 1);
    EXPECT_EQ(view.first(), d + u"v: '"_s + d + u"v' is not of type 'BASE TABLE'"_s);
    // Just the beginning is compared, so the wording of the server's answer for a MyISAM table is
    // left open.
    EXPECT_TRUE(other[0].startsWith(u"Analyze Table...\n"_s + d2 + u"c: "_s));
    EXPECT_EQ(other[1], u"Flush Table...\n"_s + d2 + u"c: OK"_s);
}

TEST_F(TableServiceTest, CancelDuringALockedRepairStopsTheRunAndBackReturnsToTheOptions)
{
    side.Query(u"CREATE TABLE `%1`.m (id INT) ENGINE=MyISAM"_s.arg(db2.Name()));
    TSSession *session = AddSession(u"Locked"_s);
    ASSERT_NE(session, nullptr);
    // A table lock belongs to the connection that took it, so it gets a connection of its own. The
    // other side connection stays free to watch the process list while the repair waits.
    SideConnection locker;
    locker.Query(u"LOCK TABLES `%1`.m WRITE"_s.arg(db2.Name()));
    bool ran = false;
    WhenShown<TDTableService>([&](TDTableService *wizard) {
        ran = true;
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndex node = model.Child({}, u"Locked"_s);
        ClickNode(wizard->Tree(), node);
        ClickNode(wizard->Tree(), model.Child(node, db2.Name()));
        ClickButton(wizard, "FBForward");
        // Flush is chosen as well so that there is something left to skip: after the cancel, no
        // flush block may appear in the progress text.
        Choose(wizard, {u"FRepair"_s, u"FFlush"_s});
        // Cancel once the repair waits for the lock.
        auto *poll = new QTimer(wizard);
        poll->setInterval(50);
        // The click on Finish does not return until the run is over, so Cancel has to come from a
        // timer that fires meanwhile. The timer is a child of the wizard and goes away with it.
        QObject::connect(poll, &QTimer::timeout, wizard, [&, poll, wizard] {
            // The query looks for a statement that starts with REPAIR TABLE in this database. It
            // cannot count itself, because its own text starts with SELECT.
            if (side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'REPAIR TABLE%' "
                           "AND DB = '%1'"_s.arg(db2.Name()))
                    .toInt() > 0) {
                // Stopped before the click, so that a later tick cannot press the button a second
                // time.
                poll->stop();
                QTest::mouseClick(wizard->findChild<QPushButton *>(u"FBCancel"_s), Qt::LeftButton);
            }
        });
        poll->start();
        ClickButton(wizard, "FBForward");
        // The heading was written before the statement was sent, and nothing follows it: no answer
        // to the repair and no second operation.
        EXPECT_EQ(Progress(wizard), u"Repair Table..."_s);
        ClickButton(wizard, "FBBack");
        EXPECT_TRUE(wizard->findChild<QCheckBox *>(u"FRepair"_s)->isVisible());
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTTableService"_s)->trigger();
    EXPECT_TRUE(ran);
    // Asked while the lock is still held. Unlocking first would let a repair that was left waiting
    // finish, and the count would be zero for the wrong reason.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'REPAIR TABLE%'"_s),
              u"0"_s);
    locker.Query(u"UNLOCK TABLES"_s);
}

} // namespace
} // namespace vx::test
