// The navigator of the client window against the test server: what the tree holds, what can
// be selected by mouse and keys, what keyboard moves load, how a rebuild keeps the selection
// and how clicks fold the branches.

#include "access/MySQLLibrary.h"
#include "access/MySQLMonitor.h"
#include "app/client/ClientActions.h"
#include "app/client/WClient.h"
#include "app/editor/LogMemo.h"
#include "app/navigator/NavigatorModel.h"
#include "app/navigator/NavigatorSelectionModel.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"
#include "tests/access/tunnel/RelayServer.h"
#include "tests/app/ClientFixture.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Boxes;

// Fixture shared by all tests here. The helpers address nodes by caption and kind, looked up in
// the model at each call, because a rebuild of the tree makes earlier indexes useless; a test that
// lets a rebuild run must fetch its indexes again afterwards.
class NavigatorTest : public test::ClientFixture {
protected:
    static QTreeView *Tree(TWClient *client) { return Child<QTreeView>(client, u"FNavigator"_s); }

    // The last child of parent with that caption.
    static QModelIndex Node(TWClient *client, const QModelIndex &parent, const QString &caption)
    {
        return client->Navigator()->Model()->LastChild(parent, caption);
    }
    static QModelIndex DatabaseNode(TWClient *client, const QString &name)
    {
        return Node(client, client->Navigator()->Model()->Root(), name);
    }
    // The kinds of the children, in order.
    // The change events of lists read meanwhile rebuild the tree (its indexes with it).
    static void Settle() { QTest::qWait(200); }
    static QList<int> ChildKinds(TWClient *client, const QModelIndex &parent)
    {
        // Reads only what the model holds at this moment and opens nothing itself, so a table that
        // was not expanded yet gives an empty list, whatever the server has for it.
        QList<int> kinds;
        TNavigatorModel *model = client->Navigator()->Model();
        for (int row = 0; row < model->rowCount(parent); ++row)
            kinds.append(model->Kind(model->index(row, 0, parent)));
        return kinds;
    }
    static void Click(TWClient *client, const QModelIndex &node, Qt::MouseButton button = Qt::LeftButton)
    {
        // The node must be visible: the branches above it have to be open, since visualRect is
        // empty for an item in a folded branch and the click would land elsewhere.
        QTreeView *tree = Tree(client);
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(node).center());
    }
    // A click on the node's expand button.
    static void ClickButton(TWClient *client, const QModelIndex &node)
    {
        QTreeView *tree = Tree(client);
        // The rectangle of an item starts after its indentation, and the expand button sits in the
        // strip left of it. Half an indentation to the left is the middle of the button: with left
        // 40 and an indentation of 20 the click goes to x = 30.
        const QRect rect = tree->visualRect(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - tree->indentation() / 2, rect.center().y()));
    }

    // Every statement the connection sends from now on.
    void RecordStatements(TWClient *client)
    {
        TMySQLMonitor *monitor = client->Connection()->Monitor.get();
        ASSERT_NE(monitor, nullptr);
        // The handler set before is kept and called after the text is recorded, so the window goes
        // on getting its statements. Each call wraps once more: two calls on one client would
        // record each statement twice.
        auto shown = monitor->OnMonitor;
        monitor->OnMonitor = [this, shown](TMySQLConnection *connection, const QString &text) {
            statements.append(text);
            if (shown)
                shown(connection, text);
        };
    }
    QStringList statements;
};

TEST_F(NavigatorTest, KeyboardMovesLoadOnlyTheDatabaseWhereTheyRest)
{
    Boxes boxes;
    test::SideConnection side;
    const QString prefix = u"vx_nav_keys_%1_"_s.arg(QCoreApplication::applicationPid());
    // Eleven databases, 00 to 10, so that ten steps down lead from the first to the last. The
    // numbers are padded to two digits to keep the order of names equal to the order of numbers;
    // unpadded, 10 would sort between 1 and 2.
    for (int i = 0; i <= 10; ++i)
        side.Query(u"CREATE DATABASE `%1%2`"_s.arg(prefix).arg(i, 2, 10, QChar(u'0')));
    struct Drop {
        QString prefix;
        // A destructor, because a failed ASSERT leaves the test at once and the databases would
        // stay on the server. It opens a connection of its own and so depends on nothing else in
        // the test.
        ~Drop()
        {
            test::SideConnection side;
            for (int i = 0; i <= 10; ++i)
                side.Query(u"DROP DATABASE IF EXISTS `%1%2`"_s.arg(prefix).arg(i, 2, 10, QChar(u'0')));
        }
    } drop{prefix};
    int sounds = 0;
    // Each sound is taken as the sign of one finished navigation. The hook counts into a local
    // variable, therefore the previous one has to be back before this test returns.
    const TSoundHook previous = SetSoundHook([&sounds](const QString &) { ++sounds; });
    main_->Preferences().NavigationSound = u"navigate.wav"_s;

    TWClient *client = Open(AddSession(u"Keys"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    // The report of the server counted every database's tables; in the list style, after a
    // refresh, nothing of them is read.
    client->Actions().ClientAction(u"aVList"_s)->trigger();
    client->Actions().ClientAction(u"aVRefreshAll"_s)->trigger();
    // The refresh's own updates of the tree come later, and each one reloads the selection.
    for (int count = -1; count != client->UpdateObjectsCount();) {
        // Starting from -1, the loop runs at least once and ends when 500 ms brought no further
        // update. With 3 updates done and 2 more coming during the first wait, it stores 3, then
        // 5, and stops after the second wait finds 5 again.
        count = client->UpdateObjectsCount();
        QTest::qWait(500);
    }
    client->Navigator()->SelectNode(kind::Database, prefix + u"00"_s);
    ASSERT_EQ(client->Navigator()->SelectedNodeName(), prefix + u"00"_s);
    Tree(client)->setFocus();
    // Recording starts only after the first database is selected. Its own loading names the prefix
    // too and would spoil the check that the key presses send nothing.
    RecordStatements(client);
    sounds = 0;
    // A longer rest than the user's, so that a loaded machine's slow key presses stay one run.
    auto *rest = client->findChild<QTimer *>(u"TNavigator"_s);
    ASSERT_NE(rest, nullptr);
    // Ten presses with 30 ms between them need about 300 ms, a tenth of this interval, so the
    // timer has ample room not to fire between two of them.
    rest->setInterval(3000);

    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(Tree(client), Qt::Key_Down);
        QTest::qWait(30);
    }
    EXPECT_EQ(client->Navigator()->SelectedNodeName(), prefix + u"10"_s);
    // The selection follows each key at once, whereas the loading waits for the timer: up to here
    // no statement may name one of these databases, not even the one selected now.
    EXPECT_TRUE(statements.filter(prefix).isEmpty()) << statements.join(u'\n').toStdString();
    EXPECT_EQ(sounds, 0);

    // The limit is twice the timer's interval. LastDatabase changes when the delayed navigation
    // runs; the short wait after it catches statements or sounds that come late, which the counts
    // below would otherwise miss.
    EXPECT_TRUE(test::Eventually(6000, [&] { return client->Navigator()->LastDatabase == prefix + u"10"_s; }));
    QTest::qWait(100);
    const QStringList loads = statements.filter(prefix);
    EXPECT_EQ(loads.filter(u"TABLES"_s).size(), 1) << statements.join(u'\n').toStdString();
    // Equal counts mean that each statement naming one of the databases names number 10, so 01 to
    // 09, passed on the way, were not read.
    EXPECT_EQ(loads.filter(prefix + u"10"_s).size(), loads.size()) << loads.join(u'\n').toStdString();
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(client->Navigator()->LastKind, kind::Database);
    EXPECT_EQ(client->Navigator()->LastDatabase, prefix + u"10"_s);
    // Alt+Enter edits what is selected, and only that.
    const QKeySequence altEnter(Qt::ALT | Qt::Key_Return);
    EXPECT_EQ(Action(u"aDEditDatabase"_s)->shortcut(), altEnter);
    for (const char *other : {"aDEditServer", "aDEditTable", "aDEditView"})
        EXPECT_TRUE(Action(QString::fromLatin1(other))->shortcuts().isEmpty()) << other;

    main_->Preferences().NavigationSound.clear();
    SetSoundHook(previous);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// Adds a database holding one or more objects of each kind the tree shows below a database, for
// the tests that need real tables, views, routines and events.
class NavigatorObjectsTest : public NavigatorTest {
protected:
    void SetUp() override
    {
        NavigatorTest::SetUp();
        test::SideConnection side;
        // The prefix carries the quotes and the dot, and arg replaces each %1 of a statement, so
        // one call also serves the trigger and the foreign key, which name the database twice.
        const QString db = u"`%1`."_s.arg(database.Name());
        for (const QString &statement : {
                 // The order matters: customers comes before the foreign key to it, and orders
                 // before its trigger and its view. The table gone has to exist while v_empty is
                 // created and is dropped right after, which leaves a view that can't be resolved.
                 u"CREATE TABLE %1customers (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"_s,
                 u"CREATE TABLE %1orders (id INT PRIMARY KEY, customer INT, day DATE, KEY by_day (customer, day),"
                 " CONSTRAINT fk_customer FOREIGN KEY (customer) REFERENCES %1customers (id)) ENGINE=InnoDB"_s,
                 u"CREATE TRIGGER %1orders_in BEFORE INSERT ON %1orders FOR EACH ROW SET NEW.day = CURDATE()"_s,
                 u"CREATE TABLE %1single (a INT)"_s,
                 u"CREATE VIEW %1v_orders AS SELECT id, customer FROM %1orders"_s,
                 u"CREATE TABLE %1gone (a INT)"_s,
                 u"CREATE VIEW %1v_empty AS SELECT a FROM %1gone"_s,
                 u"DROP TABLE %1gone"_s,
                 u"CREATE PROCEDURE %1p() SELECT 1"_s,
                 u"CREATE FUNCTION %1f() RETURNS INT RETURN 1"_s,
                 u"CREATE EVENT %1e ON SCHEDULE EVERY 1 DAY DO SELECT 1"_s,
                 u"CREATE SEQUENCE %1seq"_s,
             })
            side.Query(statement.arg(db));
    }
    // As a member it is created with the fixture, before SetUp fills it, and is destroyed only
    // after TearDown.
    const test::TestDatabase database;
};

TEST_F(NavigatorObjectsTest, EachObjectHangsWhereItBelongs)
{
    Boxes boxes;
    TWClient *client = Open(AddSession(u"Objects"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    TNavigatorModel *model = client->Navigator()->Model();

    const QModelIndex root = model->Root();
    const test::ServerAddress &server = test::TestServer();
    // The port shows only when it is not 3306: a host db on 3307 reads db:3307, on 3306 just db.
    EXPECT_EQ(model->Caption(root),
              server.Port == 3306 ? server.Host : server.Host + u':' + QString::number(server.Port));

    const QModelIndex db = DatabaseNode(client, database.Name());
    ASSERT_TRUE(db.isValid());
    // An unread database still claims to have children, otherwise the view would draw no expand
    // button and the user could not open it. Expanding is what reads the children, and the lines
    // below use them without any wait.
    EXPECT_TRUE(model->hasChildren(db));
    EXPECT_FALSE(model->Loaded(db)) << "nothing below a database before it opens";
    Tree(client)->expand(db);
    // Tables and views (the sequence a table), then routines, then events.
    const struct {
        const char16_t *caption;
        int kind;
    } objects[] = {{u"customers", kind::Table}, {u"orders", kind::Table},  {u"single", kind::Table},
                   {u"seq", kind::Table},       {u"v_orders", kind::View}, {u"v_empty", kind::View},
                   {u"p", kind::Procedure},     {u"f", kind::Function},    {u"e", kind::Event}};
    for (const auto &object : objects) {
        const QModelIndex node = Node(client, db, QString::fromUtf16(object.caption));
        EXPECT_EQ(model->Kind(node), object.kind) << QString::fromUtf16(object.caption).toStdString();
        // The kind is also given out under the user role, so code that has only an index gets the
        // same number as from the model's Kind.
        EXPECT_EQ(node.data(Qt::UserRole).toInt(), object.kind);
        EXPECT_EQ(model->hasChildren(node), kind::IsTableLike(object.kind));
    }
    const QList<int> kinds = ChildKinds(client, db);
    // Six tables and views take rows 0 to 5, the two routines rows 6 and 7 in either order, and
    // the event row 8. The size is asserted first because the row positions below depend on it.
    ASSERT_EQ(kinds.size(), 9);
    EXPECT_TRUE(kinds.mid(6, 2).contains(kind::Procedure) && kinds.mid(6, 2).contains(kind::Function));
    EXPECT_EQ(kinds.last(), kind::Event);

    // Below a table: its keys, columns, foreign keys and triggers.
    const QModelIndex orders = Node(client, db, u"orders"_s);
    Tree(client)->expand(orders);
    // Two keys, the primary one and by_day, then three columns, the foreign key and the trigger in
    // row 6. The server adds no third key for the foreign key, as by_day already begins with the
    // column customer.
    EXPECT_EQ(ChildKinds(client, orders), (QList<int>{kind::Index, kind::Index, kind::Field, kind::Field, kind::Field,
                                                      kind::ForeignKey, kind::Trigger}));
    EXPECT_EQ(model->Caption(model->index(6, 0, orders)), u"orders_in"_s);
    EXPECT_TRUE(ChildKinds(client, Node(client, db, u"customers"_s)).isEmpty()) << "not loaded before it opens";
    const QModelIndex view = Node(client, db, u"v_orders"_s);
    Tree(client)->expand(view);
    EXPECT_EQ(ChildKinds(client, view), (QList<int>{kind::ViewField, kind::ViewField}));
}

TEST_F(NavigatorObjectsTest, OnlyTheServerListsDatabasesTablesAndViewsWithColumnsAreSelected)
{
    Boxes boxes;
    TWClient *client = Open(AddSession(u"Selecting"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    TNavigatorModel *model = client->Navigator()->Model();
    QTreeView *tree = Tree(client);
    tree->setFocus();
    client->Navigator()->SelectNode(kind::Table, database.Name(), u"orders"_s);
    ASSERT_EQ(client->Navigator()->SelectedNodeName(), u"orders"_s);
    tree->expand(client->Navigator()->SelectedNode());
    Settle();
    // Taken after Settle and not before: the expanding above can cause a rebuild, and the indexes
    // from before it would no longer belong to the tree.
    const QModelIndex db = DatabaseNode(client, database.Name());
    const QModelIndex orders = client->Navigator()->SelectedNode();
    ASSERT_EQ(model->Caption(orders), u"orders"_s);
    ASSERT_TRUE(tree->isExpanded(orders)) << "a rebuild keeps the open branches";
    ASSERT_EQ(model->rowCount(orders), 7);

    // Keys, columns, the foreign key and the trigger; routines and events: by mouse.
    QList<QModelIndex> leaves;
    for (int row = 0; row < model->rowCount(orders); ++row)
        leaves.append(model->index(row, 0, orders));
    for (const char16_t *name : {u"p", u"f", u"e"})
        leaves.append(Node(client, db, QString::fromUtf16(name)));
    for (const QModelIndex &leaf : leaves) {
        SCOPED_TRACE(model->Caption(leaf).toStdString());
        // The flag alone is not enough. Qt keeps the current index apart from the selection, so
        // both are compared after the click, and the focused kind shows that a left click on such
        // a node does not make it the focused one either.
        EXPECT_FALSE(model->flags(leaf) & Qt::ItemIsSelectable);
        Click(client, leaf);
        EXPECT_EQ(client->Navigator()->SelectedNode(), orders);
        EXPECT_EQ(tree->currentIndex(), orders);
        EXPECT_EQ(client->Navigator()->FocusedImageIndex(), kind::Table);
    }
    // By keys: the first child is a key.
    QTest::keyClick(tree, Qt::Key_Down);
    // The wait leaves time for a delayed reaction to the key, which would show as a changed
    // selection.
    QTest::qWait(600);
    EXPECT_EQ(client->Navigator()->SelectedNode(), orders);
    EXPECT_EQ(tree->currentIndex(), orders);

    // A right click leaves the selection and makes the node under it the popup's.
    const QModelIndex customer = Node(client, orders, u"customer"_s);
    Click(client, customer, Qt::RightButton);
    // The click that QTest sends is only a press and a release and brings no context menu request,
    // so the signal is sent by hand. The popup is closed at once to keep it from taking the later
    // clicks.
    emit tree->customContextMenuRequested(tree->visualRect(customer).center());
    client->Actions().PopupMenu(u"MNavigator"_s)->close();
    EXPECT_EQ(client->Navigator()->SelectedNode(), orders);
    // The Focused values describe the node under the mouse along with its table and database,
    // while the Selected ones still belong to orders.
    EXPECT_EQ(client->Navigator()->FocusedImageIndex(), kind::Field);
    EXPECT_EQ(client->Navigator()->FocusedName(), u"customer"_s);
    EXPECT_EQ(client->Navigator()->FocusedTable(), u"orders"_s);
    EXPECT_EQ(client->Navigator()->FocusedDatabase(), database.Name());

    // A view whose table went has no columns: it is not selected either.
    const QModelIndex empty = Node(client, db, u"v_empty"_s);
    Click(client, empty);
    EXPECT_EQ(client->Navigator()->SelectedNode(), orders);
    EXPECT_FALSE(model->flags(empty) & Qt::ItemIsSelectable);
    const QModelIndex view = Node(client, db, u"v_orders"_s);
    Click(client, view);
    EXPECT_EQ(client->Navigator()->SelectedNode(), view);
    EXPECT_EQ(client->Navigator()->SelectedDatabase(), database.Name());
    // For a view, its own name stands where a table's name would.
    EXPECT_EQ(client->Navigator()->SelectedTable(), u"v_orders"_s);
    EXPECT_EQ(client->Navigator()->FocusedImageIndex(), kind::View);
}

TEST_F(NavigatorTest, TheServerListsFollowThePreferenceAndTheProvider)
{
    Boxes boxes;
    // Lives outside the loop because the tunnel session needs it for as long as its window is
    // open.
    const test::Relay relay;
    const struct {
        int libraryType;
        QList<int> lists;
    } cases[] = {
        // MariaDB has no host rows: no hosts node, and no statement on them.
        {ltDLL, {kind::Processes, kind::Stati, kind::Users, kind::Variables}},
        // The tunnel shows no process list.
        {ltPHP, {kind::Stati, kind::Users, kind::Variables}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.libraryType);
        TWClient *client = Open(AddSession(
            u"Lists%1"_s.arg(c.libraryType), test::TestServer().User, test::TestServer().Password, c.libraryType,
            c.libraryType == ltPHP ? QString::fromUtf8(relay.Url()) : DefaultClientLibraryName));
        ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
        Activate(client);
        const QModelIndex root = client->Navigator()->Model()->Root();
        QList<int> kinds = ChildKinds(client, root);
        // How many databases there are depends on the server, so they are taken out and only the
        // list nodes are compared, in their order.
        kinds.removeAll(kind::Database);
        EXPECT_EQ(kinds, c.lists);
        client->Log()->Flush();
        EXPECT_FALSE(client->Log()->text().contains(u"1146"_s)) << client->Log()->text().toStdString();

        // Without the preference the root holds only databases.
        main_->Preferences().ToolsInNavigator = false;
        // Changing the preference does not touch the open window; the message makes it follow. The
        // root is then asked for again instead of using the index from above.
        SendMessage(client, CM_CHANGEPREFERENCES);
        kinds = ChildKinds(client, client->Navigator()->Model()->Root());
        // Without this check an empty tree would pass, since zero databases out of zero nodes are
        // equal as well.
        EXPECT_GT(kinds.size(), 0);
        EXPECT_EQ(kinds.count(kind::Database), kinds.size());
        // Put back before the next case, which expects the list nodes again.
        main_->Preferences().ToolsInNavigator = true;
        ASSERT_TRUE(Close(client));
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(NavigatorTest, DatabasesDifferingInCaseAreSelectedExactly)
{
    Boxes boxes;
    test::SideConnection side;
    const QString prefix = u"vx_nav_case_%1_"_s.arg(QCoreApplication::applicationPid());
    // The two names differ in one letter's case only. This needs a server that tells such names
    // apart; one that ignores case would refuse the second CREATE DATABASE.
    const QStringList names{prefix + u"Shop"_s, prefix + u"shop"_s};
    struct Drop {
        QStringList names;
        ~Drop()
        {
            test::SideConnection side;
            for (const QString &name : names)
                side.Query(u"DROP DATABASE IF EXISTS `%1`"_s.arg(name));
        }
    } drop{names};
    for (const QString &name : names)
        side.Query(u"CREATE DATABASE `%1`"_s.arg(name));

    TWClient *client = Open(AddSession(u"Case"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    for (const QString &name : names) {
        // Both names are tried in turn: a search ignoring case would find the same node for both,
        // and one of the two comparisons would fail whichever node it found. The refresh repeats
        // the check for the search that restores the selection.
        client->Navigator()->SelectDatabaseNode(name);
        EXPECT_EQ(client->Navigator()->SelectedNodeName(), name);
        EXPECT_EQ(client->Navigator()->SelectedDatabase(), name);
        client->Navigator()->NavigatorRefresh(nullptr);
        EXPECT_EQ(client->Navigator()->SelectedDatabase(), name) << "after a rebuild";
    }
    client->Navigator()->SelectDatabaseNode({});
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Server);
}

TEST_F(NavigatorTest, ARebuildKeepsTheSelectionWhereItsObjectStillIs)
{
    Boxes boxes;
    test::SideConnection side;
    // Held by pointer so that the test can drop the database midway. The name is copied, as it is
    // still needed in the comparisons.
    auto database = std::make_unique<test::TestDatabase>();
    const QString name = database->Name();
    side.Query(u"CREATE TABLE `%1`.kept (a INT)"_s.arg(name));
    side.Query(u"CREATE TABLE `%1`.dropped (a INT)"_s.arg(name));
    TWClient *client = Open(AddSession(u"Rebuild"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    const auto refreshAll = [client] {
        client->Actions().ClientAction(u"aVRefreshAll"_s)->trigger();
        // The refresh reaches the tree through later events, and handling these may post more; the
        // second round takes care of those.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // Kind, database and table as one list, so that a failure prints the whole place and not just
    // the part that differs.
    const auto selectedPlace = [client] {
        return QStringList{QString::number(client->Navigator()->SelectedImageIndex()),
                           client->Navigator()->SelectedDatabase(), client->Navigator()->SelectedTable()};
    };

    client->Navigator()->SelectNode(kind::Table, name, u"kept"_s);
    const int rebuilds = client->UpdateObjectsCount();
    refreshAll();
    // Proves that the tree was really updated; otherwise an untouched selection would pass as one
    // that was restored.
    EXPECT_GT(client->UpdateObjectsCount(), rebuilds);
    // 25 is the number of kind::Table. Further down, 24 is that of kind::Database, there with an
    // empty table name.
    EXPECT_EQ(selectedPlace(), (QStringList{u"25"_s, name, u"kept"_s}));

    // The list node by its kind.
    client->Navigator()->SelectNode(kind::Processes);
    refreshAll();
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Processes);

    // Dropped from a second window on the connection: its database.
    client->Navigator()->SelectNode(kind::Table, name, u"dropped"_s);
    ASSERT_EQ(client->Navigator()->SelectedTable(), u"dropped"_s);
    TWClient *second = Open(client->Session());
    ASSERT_NE(second, nullptr);
    // No refresh is asked for here: the first window has to learn of the change by the events
    // alone, which the two rounds below deliver. The selection then moves up one level, from the
    // table to its database.
    ASSERT_TRUE(second->Connection()->DatabaseByName(name)->DeleteTables({u"dropped"_s}));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(selectedPlace(), (QStringList{u"24"_s, name, QString()}));
    ASSERT_TRUE(Close(second));

    // Its database dropped elsewhere: the server.
    database.reset();
    refreshAll();
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Server);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(NavigatorTest, AClickFoldsTheOtherBranchesOfItsLevel)
{
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase first, second;
    side.Query(u"CREATE TABLE `%1`.a (x INT)"_s.arg(first.Name()));
    side.Query(u"CREATE TABLE `%1`.b (x INT)"_s.arg(second.Name()));
    TWClient *client = Open(AddSession(u"Folding"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    QTreeView *tree = Tree(client);
    tree->setFocus();
    client->Navigator()->SelectNode(kind::Database, first.Name());
    tree->expand(DatabaseNode(client, first.Name()));
    // The nodes are looked up anew for each call, because expanding one reads lists whose events
    // may rebuild the tree before the next.
    tree->expand(Node(client, DatabaseNode(client, first.Name()), u"a"_s));
    tree->expand(DatabaseNode(client, second.Name()));
    Settle();
    const QModelIndex a = DatabaseNode(client, first.Name()), b = DatabaseNode(client, second.Name());
    const QModelIndex table = Node(client, a, u"a"_s);
    ASSERT_TRUE(tree->isExpanded(table) && tree->isExpanded(b));

    // A click on the expanded database folds its tables and the other databases.
    Click(client, a);
    // The clicked node itself stays open although it was both selected and expanded; only the
    // table below it and its neighbour are folded.
    EXPECT_TRUE(tree->isExpanded(a));
    EXPECT_FALSE(tree->isExpanded(table));
    EXPECT_FALSE(tree->isExpanded(b));

    // Folded by its button it stays folded; a click on it, selected, unfolds it.
    ClickButton(client, a);
    EXPECT_FALSE(tree->isExpanded(a));
    EXPECT_EQ(client->Navigator()->SelectedNode(), a);
    Click(client, a);
    EXPECT_TRUE(tree->isExpanded(a));

    // The popup's items fold and unfold the node under the mouse, not the selection.
    emit tree->customContextMenuRequested(tree->visualRect(b).center());
    // Only the node the popup was asked for matters from here on, not the menu itself, which would
    // otherwise stay open over the tree.
    client->Actions().PopupMenu(u"MNavigator"_s)->close();
    EXPECT_EQ(client->Navigator()->FocusedName(), second.Name());
    // The popup's enabling is not this test's: the action is made available here.
    client->Actions().ClientAction(u"aPExpand"_s)->setEnabled(true);
    client->Actions().ClientAction(u"aPExpand"_s)->trigger();
    EXPECT_TRUE(tree->isExpanded(b));
    // Each of the two actions is enabled only while it has something to do: after unfolding,
    // expand goes off and collapse comes on.
    EXPECT_FALSE(client->Actions().ClientAction(u"aPExpand"_s)->isEnabled());
    EXPECT_TRUE(client->Actions().ClientAction(u"aPCollapse"_s)->isEnabled());
    client->Actions().ClientAction(u"aPCollapse"_s)->trigger();
    EXPECT_FALSE(tree->isExpanded(b));
    // Unlike a click, the popup's items leave the other branches of the level alone, so the first
    // database is still open and selected.
    EXPECT_TRUE(tree->isExpanded(a));
    EXPECT_EQ(client->Navigator()->SelectedNode(), a);
}

// A rebuild of the tree waits for the server, and the views' timers run meanwhile (a delayed
// scroll to the current node walks its parents): the old tree stays whole until the new one is in.
TEST_F(NavigatorTest, TheOldTreeStaysWholeWhileTheNewOneIsRead)
{
    Boxes boxes;
    const test::TestDatabase database;
    TWClient *client = Open(AddSession(u"Rebuilt"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    client->Navigator()->SelectDatabaseNode(database.Name());
    QTreeView *tree = Tree(client);
    auto *selection = qobject_cast<TNavigatorSelectionModel *>(tree->selectionModel());
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(selection->SelectedNode().isValid());

    TNavigatorModel *model = client->Navigator()->Model();
    // The Text callback serves as a probe: the model calls it in the middle of a rebuild, the very
    // moment this test has to look at. The original is kept both to answer the calls and to be put
    // back.
    const auto text = model->Text;
    int asked = 0;
    QStringList seen;
    model->Text = [&](int number) {
        // Called while the server's folders are read anew.
        ++asked;
        const QModelIndex selected = selection->SelectedNode();
        if (selected.isValid()) {
            // Scrolling walks the parents of the node just as the view's delayed scroll does. Each
            // call with a valid selection then adds two captions, the node's own and its parent's.
            tree->scrollTo(selected);
            seen << model->Caption(selected) << model->Caption(model->parent(selected));
        }
        return text ? text(number) : QString::number(number);
    };
    const QString root = model->Caption(model->Root());
    model->Rebuild(root);
    // The probe refers to local variables, so it has to be gone before the test ends and the
    // window asks for another text.
    model->Text = text;
    EXPECT_GT(asked, 0);
    // Asserted because the next two lines read the first pair. If the selection had already been
    // invalid in each call, nothing would be recorded and the test would stop here.
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen[0], database.Name());
    EXPECT_EQ(seen[1], root);
}

} // namespace
} // namespace vx
