// The object actions of a client window against the test server: what the navigator and the
// object list enable and bind while they have the focus, and what leaving them takes away.

#include "app/base/ActionEnabling.h"
#include "app/client/ClientActions.h"
#include "app/base/DialogRegistry.h"
#include "app/navigator/NavigatorModel.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "model/Event.h"
#include "model/Routine.h"
#include "model/View.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <set>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Checks which object actions are enabled, and which have a handler, while the focus and the
// selection move between the navigator tree, the object list and the SQL editor. SetUp fills a
// database on the server through a side connection, and the tests then open a client window on it.
// Choose and SelectListItems change the selection and drain the event queue, after which Enabled,
// Bound and SharedKeys read the outcome from the actions. A control has to get the focus before
// its actions are examined, because the handlers are bound when the focus arrives.
class ObjectActionsTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the dialogs are registered and
        // removed while the base fixture is set up.
        ClientFixture::SetUp();
        const QString db = database_.Name();
        // The order matters: b's foreign key and the view both refer to a, so a must exist first.
        // One arg() call is enough for statements with several %1, as it replaces every occurrence
        // of the marker. InnoDB is named because the foreign key needs an engine that supports it.
        for (const QString &sql :
             {u"CREATE TABLE `%1`.a (id INT PRIMARY KEY, note VARCHAR(20) NULL) ENGINE=InnoDB"_s,
              u"CREATE TABLE `%1`.b (id INT PRIMARY KEY, a_id INT NULL, CONSTRAINT b_a FOREIGN KEY (a_id) "
              "REFERENCES `%1`.a (id)) ENGINE=InnoDB"_s,
              u"CREATE VIEW `%1`.v AS SELECT id FROM `%1`.a"_s,
              u"CREATE PROCEDURE `%1`.p() SELECT 1"_s,
              u"CREATE FUNCTION `%1`.f() RETURNS INT RETURN 1"_s})
            side_.Query(sql.arg(db));
        // Only the dialogs a library brought make their actions available.
        for (const char *name : {"DDatabase", "DTable"})
            RegisterDialog(QString::fromLatin1(name), [] { return new QDialog; });
    }
    void TearDown() override
    {
        // The registration is made through free functions and not held by the fixture, so it has
        // to be taken back by name, with the same two names as in SetUp.
        for (const char *name : {"DDatabase", "DTable"})
            UnregisterDialog(QString::fromLatin1(name));
        ClientFixture::TearDown();
    }

    TWClient *OpenClient()
    {
        // Returns null when the window can't be opened. The check is left to each test body,
        // because gtest's ASSERT macros return without a value and can't be used in a function
        // that returns a pointer.
        TWClient *client = Open(AddSession(u"Actions"_s));
        if (client) {
            // The focus moves, and its handlers run, only in the active window.
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    // The window in the object browser, its navigator on the test database.
    TWClient *OpenOnDatabase()
    {
        TWClient *client = OpenClient();
        if (client) {
            // The browser is switched on before the node is chosen, so the choice already takes
            // effect in the view whose list the tests use.
            client->SetView(vwObjectBrowser);
            Choose(client, database_.Name());
        }
        return client;
    }

    // Selects the node as a click does, with every effect of the change.
    static void Choose(TWClient *client, const QString &database, const QString &table = {})
    {
        TNavigatorModel *model = client->Navigator()->Model();
        // The lookup is limited to the database kind, while the table below is found by name
        // alone. That is why a view can be chosen in the same way.
        QModelIndex node = model->LastChild(model->Root(), database, {kind::Database});
        if (!table.isEmpty()) {
            // The database node is expanded before its children are searched, so that the table
            // can be found among them.
            model->Expand(node);
            node = model->LastChild(node, table);
        }
        client->Navigator()->Tree()->setCurrentIndex(node);
        // Effects of the change that are posted to the event queue run here, so callers may read
        // the actions at once.
        QCoreApplication::processEvents();
    }

    // Clears the list's selection, then selects the items of those captions (and that kind) one
    // by one, as Ctrl+clicks do: the last event reports the last of them.
    static void SelectListItems(TWClient *client, const QStringList &captions, int itemKind = kind::None)
    {
        // Select without Clear adds to what is selected, which gives one selection change per
        // item. Each row with a matching caption is taken, so a name borne by two kinds of item
        // needs itemKind, while kind::None lets all kinds through. A caption that isn't in the
        // list selects nothing and raises no error; callers that depend on the selection count the
        // rows afterwards.
        QItemSelectionModel *selection = client->Navigator()->ListView()->selectionModel();
        selection->clearSelection();
        for (const QString &caption : captions)
            for (int row = 0; row < client->Navigator()->ListModel()->rowCount(); ++row)
                if (client->Navigator()->ListModel()->Caption(row) == caption &&
                    (itemKind == kind::None || client->Navigator()->ListModel()->ItemKind(row) == itemKind))
                    selection->select(client->Navigator()->ListModel()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCoreApplication::processEvents();
    }

    bool Enabled(const char *name) const { return Action(QString::fromLatin1(name))->isEnabled(); }
    // A handler can be set while the action is disabled, so this is independent of Enabled. The
    // list, for example, keeps aDDeleteTable bound even when the selection doesn't allow the
    // delete.
    bool Bound(const char *name) const { return bool(Action(QString::fromLatin1(name))->OnExecute); }

    // Keys held by more than one enabled action of the main window and the client window.
    QStringList SharedKeys(TWClient *client) const
    {
        QList<QAction *> actions;
        for (QAction *action : main_->ActionList().Actions())
            actions.append(action);
        // These belong to the client window and are fetched by name, so another client action with
        // a shortcut must be added here to be covered.
        for (const char *name : {"aEDelete", "aEInsert", "aPExpand", "aPCollapse"})
            actions.append(client->Actions().ClientAction(QString::fromLatin1(name)));
        std::set<QString> seen;
        QStringList shared;
        for (QAction *action : actions) {
            // A disabled action doesn't respond to its shortcut, so several may hold the same key
            // as long as only one of them is enabled.
            if (!action->isEnabled())
                continue;
            // Insertion fails for a key already seen, so the first holder goes unreported and each
            // later one adds an entry. If aEDelete came second on Del, the result would hold "Del
            // aEDelete". All shortcuts of an action count, not just its primary one.
            for (const QKeySequence &key : action->shortcuts())
                if (!seen.insert(key.toString()).second)
                    shared.append(key.toString() + u" "_s + action->objectName());
        }
        return shared;
    }

    test::SideConnection side_;
    // As a member it is constructed before SetUp runs, so its name is ready for the statements
    // there.
    test::TestDatabase database_;
};

TEST_F(ObjectActionsTest, TheNavigatorBindsItsActionsWhileItHasTheFocus)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    client->Navigator()->Tree()->setFocus();
    Choose(client, database_.Name());
    QCoreApplication::processEvents();
    // Everything below depends on the database node being the selected one, so the test stops here
    // if it isn't.
    ASSERT_EQ(client->Navigator()->SelectedImageIndex(), kind::Database);

    // Both create actions are asked about on the same node. They differ in that SetUp registered
    // DTable but nothing registered DView.
    EXPECT_TRUE(Enabled("aDCreateTable")) << "its dialog is there";
    EXPECT_FALSE(Enabled("aDCreateView")) << "no library brought the view dialog";
    EXPECT_TRUE(Enabled("aDDeleteDatabase"));
    EXPECT_TRUE(Bound("aDDeleteDatabase"));
    EXPECT_TRUE(Enabled("aDEditDatabase"));
    EXPECT_TRUE(Enabled("aDEmpty"));
    EXPECT_FALSE(Enabled("aDDeleteTable"));
    EXPECT_FALSE(Enabled("aERename")) << "MariaDB renames no database";
    // The edit actions take turns with Alt+Enter: the one that fits the node gets it and the
    // previous one must lose it, or the key would be ambiguous. The table node below checks both
    // halves.
    EXPECT_EQ(Action(u"aDEditDatabase"_s)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Return));
    EXPECT_EQ(SharedKeys(client), QStringList());

    // A table node: its own actions, Alt+Enter moves along.
    Choose(client, database_.Name(), u"a"_s);
    EXPECT_TRUE(Enabled("aDDeleteTable"));
    EXPECT_FALSE(Enabled("aDDeleteDatabase"));
    EXPECT_TRUE(Enabled("aERename"));
    EXPECT_EQ(Action(u"aDEditTable"_s)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Return));
    EXPECT_TRUE(Action(u"aDEditDatabase"_s)->shortcut().isEmpty());
    EXPECT_EQ(SharedKeys(client), QStringList());

    // Leaving the navigator takes the object actions away; the create actions stay bound.
    client->findChild<QWidget *>(u"FQuery"_s)->setFocus();
    client->SetView(vwSQLEditor);
    // The focus is requested again once the editor view is set, since a change of view can move it
    // and the checks below need it outside the navigator.
    client->findChild<QWidget *>(u"FQuery"_s)->setFocus();
    QCoreApplication::processEvents();
    for (const char *name : {"aDDeleteTable", "aDCreateTable", "aERename", "aDEmpty", "aDEditTable"})
        EXPECT_FALSE(Enabled(name)) << name;
    // Being disabled and being unbound are separate: aDCreateTable is disabled above as well, yet
    // it keeps its handler.
    EXPECT_FALSE(Bound("aDDeleteTable"));
    EXPECT_TRUE(Bound("aDCreateTable"));
}

TEST_F(ObjectActionsTest, TheListDecidesBySelectionAndServerVersion)
{
    test::Boxes boxes;
    TWClient *client = OpenOnDatabase();
    ASSERT_NE(client, nullptr);
    client->Navigator()->ListView()->setFocus();
    QCoreApplication::processEvents();

    // Each row gives a selection and the four actions it should enable. Two tables can be deleted
    // together, but a table with a view, or a procedure with a function, can't.
    const struct {
        QStringList items;
        bool deleteTable, deleteView, deleteRoutine, editDelete;
    } cases[] = {
        {{u"a"_s, u"b"_s, u"v"_s}, false, false, false, false},
        {{u"a"_s, u"b"_s}, true, false, false, true},
        {{u"v"_s}, false, true, false, true},
        {{u"p"_s, u"f"_s}, false, false, false, false},
        {{u"p"_s}, false, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items.join(u',').toStdString());
        SelectListItems(client, c.items);
        // Shows that each caption matched exactly one row; otherwise the flags would be judged on
        // another selection than the one listed.
        ASSERT_EQ(client->Navigator()->SelectedListRows().size(), c.items.size());
        EXPECT_EQ(Enabled("aDDeleteTable"), c.deleteTable);
        EXPECT_EQ(Enabled("aDDeleteView"), c.deleteView);
        EXPECT_EQ(Enabled("aDDeleteRoutine"), c.deleteRoutine);
        EXPECT_EQ(client->Actions().ClientAction(u"aEDelete"_s)->isEnabled(), c.editDelete);
        EXPECT_TRUE(Bound("aDDeleteTable")) << "every delete runs the list's";
    }
    // With nothing selected the list's own node is edited.
    SelectListItems(client, {});
    EXPECT_TRUE(Enabled("aDCreateTable"));
    EXPECT_TRUE(Enabled("aDEditDatabase"));

    // A foreign key is renamed and dropped only from 4.0.13 on.
    Choose(client, database_.Name(), u"b"_s);
    client->Navigator()->ListView()->setFocus();
    TCConnection *connection = client->Connection();
    // Only the number kept by the client's connection is changed, not the server, so it is saved
    // here and put back after the loop. The checks inside are EXPECT and not ASSERT, so a failure
    // still reaches the restoring line.
    const int version = connection->ServerVersion;
    for (const int v : {40012, 40013}) {
        SCOPED_TRACE(v);
        // Set before the selection, because the selection change is what makes the list decide
        // again. With 40012 both actions stay off, with 40013 both come on.
        connection->ServerVersion = v;
        // The key of the foreign key has its name too.
        SelectListItems(client, {u"b_a"_s}, kind::ForeignKey);
        EXPECT_EQ(Enabled("aERename"), v >= 40013);
        EXPECT_EQ(Enabled("aDDeleteConstraint"), v >= 40013);
    }
    connection->ServerVersion = version;
    EXPECT_EQ(SharedKeys(client), QStringList());
}

TEST_F(ObjectActionsTest, EveryObjectActionHasAHandlerWhereItsControlServesIt)
{
    test::Boxes boxes;
    TWClient *client = OpenOnDatabase();
    ASSERT_NE(client, nullptr);
    QStringList objectActions;
    // The names are picked by prefix, so a new create, edit or delete action joins the check by
    // itself. It then needs a handler in the list, and one in the navigator too unless it is added
    // to the expected names below.
    for (const QString &name : EnablingActionNames())
        if (name.startsWith(u"aDCreate"_s) || name.startsWith(u"aDEdit"_s) || name.startsWith(u"aDDelete"_s)
            || name == u"aDEmpty"_s || name == u"aERename"_s)
            objectActions.append(name);
    // Reads the handlers afresh at each call, so the same lambda serves before and after the focus
    // moves. It sorts the names to be independent of their order in EnablingActionNames, which
    // means the expected list must be sorted too.
    const auto unbound = [&] {
        QStringList names;
        for (const QString &name : objectActions)
            if (!Action(name)->OnExecute)
                names.append(name);
        names.sort();
        return names;
    };

    // Accounts, hosts, processes and variables are edited and deleted from their lists only.
    client->Navigator()->Tree()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(unbound(), (QStringList{u"aDDeleteHost"_s, u"aDDeleteProcess"_s, u"aDDeleteUser"_s, u"aDEditHost"_s,
                                      u"aDEditProcess"_s, u"aDEditUser"_s, u"aDEditVariable"_s}));
    client->Navigator()->ListView()->setFocus();
    QCoreApplication::processEvents();
    // The list has to serve everything, including the seven actions that the navigator leaves
    // unbound.
    EXPECT_EQ(unbound(), QStringList());
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// Alt+Enter edits views, routines and events in the list, and a view node in the navigator.
// A double click on a routine or an event has no default item to click.
TEST_F(ObjectActionsTest, AltEnterEditsViewsRoutinesAndEvents)
{
    test::Boxes boxes;
    // Created before the window opens, so the list finds it when it reads the database. DISABLE
    // keeps the scheduler from running it during the test.
    side_.Query(u"CREATE EVENT `%1`.e ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1"_s.arg(database_.Name()));
    // Declared ahead of the dialog guards, whose callbacks hold a reference to it, so that it
    // outlives them.
    QStringList edited;
    test::ScriptedDialogGuard<TObjectDialog<TCView>> view(u"DView"_s, [&edited](TObjectDialog<TCView> &, int) {
        edited.append(u"view"_s);
        return false;
    });
    test::ScriptedDialogGuard<TObjectDialog<TCRoutine>> routine(u"DRoutine"_s, [&edited](TObjectDialog<TCRoutine> &, int) {
        edited.append(u"routine"_s);
        return false;
    });
    test::ScriptedDialogGuard<TObjectDialog<TCEvent>> event(u"DEvent"_s, [&edited](TObjectDialog<TCEvent> &, int) {
        edited.append(u"event"_s);
        return false;
    });
    TWClient *client = OpenOnDatabase();
    ASSERT_NE(client, nullptr);
    // Procedure and function share one dialog, so both expect "routine".
    const struct {
        const char *Name, *Edited;
    } objects[] = {{"v", "view"}, {"p", "routine"}, {"f", "routine"}, {"e", "event"}};

    // The list first: showing the database reads its routines and events.
    Choose(client, database_.Name());
    QAbstractItemView *list = client->Navigator()->ListView();
    TObjectListModel *model = client->Navigator()->ListModel();
    for (const auto &object : objects) {
        SCOPED_TRACE(object.Name);
        const QString name = QString::fromLatin1(object.Name);
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->Caption(r) == name)
                row = r;
        ASSERT_GE(row, 0);
        // The rectangle is in viewport coordinates, so mouse events go to the viewport, whereas
        // key events go to the view itself.
        const QRect item = list->visualRect(model->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_EQ(client->Navigator()->SelectedListRows(), QList<int>{row});
        edited.clear();
        QTest::keyClick(list, Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(edited, QStringList{QString::fromLatin1(object.Edited)}) << "Alt+Enter";
        // Opening the view would leave the database's list, in which the remaining objects still
        // have to be found.
        if (name == u"v"_s)
            continue; // a view opens: its columns show
        edited.clear();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
        EXPECT_EQ(edited, QStringList{}) << "double click";
        EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Database);
    }
    QTreeView *tree = client->Navigator()->Tree();
    // A list of just the first entry, the view: routines and events are tried in the object list
    // only.
    for (const auto &object : {objects[0]}) {
        SCOPED_TRACE(object.Name);
        tree->setFocus();
        // Chosen with the mouse, as a user does.
        TNavigatorModel *navigator = client->Navigator()->Model();
        const QModelIndex databaseNode = navigator->LastChild(navigator->Root(), database_.Name(), {kind::Database});
        const QModelIndex node = navigator->LastChild(databaseNode, QString::fromLatin1(object.Name));
        ASSERT_TRUE(node.isValid());
        // A node outside the visible part would have a rectangle that a click on the viewport
        // can't hit.
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        // The click may take effect with a delay, so the name is polled first; the ASSERT after it
        // then reports a node that never arrived.
        test::Eventually(2000, [&] { return client->Navigator()->SelectedNodeName() == QString::fromLatin1(object.Name); });
        ASSERT_EQ(client->Navigator()->SelectedNodeName(), QString::fromLatin1(object.Name));
        edited.clear();
        QTest::keyClick(tree, Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(edited, QStringList{QString::fromLatin1(object.Edited)});
    }

    EXPECT_EQ(boxes.texts, QStringList{});
}

} // namespace
} // namespace vx
