// The client window against the test server: its layout across a reopening, two windows on
// one connection, the close rules, transactions, change events and the keys of the window.

#include "access/CodePage.h"
#include "access/MySQLDataSet.h"
#include "access/MySQLLibrary.h"
#include "app/client/ClientActions.h"
#include "app/client/ClientStatusBar.h"
#include "app/client/WClient.h"
#include "app/editor/LogMemo.h"
#include "app/base/ExportDialog.h"
#include "app/client/ClientWindowEntry.h"
#include "app/base/DialogRegistry.h"
#include "app/base/EventHook.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/WMain.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connections.h"
#include "model/Databases.h"
#include "model/Variables.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/forms/Dialogs_Ext.h"
#include "tests/access/tunnel/RelayServer.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"
#include "tools/dialogs/DExport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Each test declares a Boxes first, which gathers the texts of message boxes, so it is still there
// while the later locals are taken down. The tests then follow one path: AddSession makes a
// session, Open gives its window or null, and Activate comes before any use of main window
// actions, whose state follows the active window.
class ClientWindowTest : public test::ClientFixture {
protected:
    // A window of a new session, active and maximised; null when it did not open.
    TWClient *OpenMaximised(const QString &session)
    {
        TWClient *client = Open(AddSession(session));
        if (client) {
            Activate(client);
            client->SubWindow()->showMaximized();
            // Showing a window maximised leaves layout work in the event queue; it is run here so
            // that callers find the final geometry and no late events of the opening.
            QCoreApplication::processEvents();
        }
        return client;
    }
};
using test::Boxes;
using test::TestMain;

// Two rounds of closing and reopening on one session: the first covers pane sizes, visibility,
// list style and addresses, the second the maximised state and the view.
TEST_F(ClientWindowTest, TheLayoutComesBackAsItWasLeft)
{
    Boxes boxes;
    TSSession *session = AddSession(u"Layout"_s);
    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);

    // Side bar width, explorer instead of navigator, log shown with a height, list style,
    // address bar hidden, and twelve addresses in the box.
    Child<QSplitter>(client, u"SSideBar"_s)->setSizes({170, 600});
    // One trigger is expected to swap the panes: the explorer becomes visible and the navigator
    // hidden, which the stored flags confirm after the closing.
    Action(u"aVExplorer"_s)->trigger();
    ASSERT_TRUE(Action(u"aVExplorer"_s)->isChecked());
    // The action toggles, so triggering it while the log is already shown would hide it.
    if (!Action(u"aVSQLLog"_s)->isChecked())
        Action(u"aVSQLLog"_s)->trigger();
    QCoreApplication::processEvents();
    auto *log = Child<QSplitter>(client, u"SLog"_s);
    // Taken after the events have run, so that the log has its place in the splitter. Both sizes
    // given below add up to this total, so QSplitter has nothing to scale: with a total of 500,
    // the sizes 410 and 90 are kept as they are.
    const int total = log->sizes().value(0) + log->sizes().value(1);
    log->setSizes({total - 90, 90});
    // No drag takes a pane below its minimum, nor the content below its own.
    log->setSizes({total, 0});
    EXPECT_GE(log->sizes().value(1), log->widget(1)->minimumHeight());
    log->setSizes({0, total});
    EXPECT_GE(log->sizes().value(0), client->findChild<QWidget *>(u"PContent"_s)->minimumHeight());
    // The two extreme settings above have moved the handle, so the height of 90 that is checked
    // after the closing has to be set again.
    log->setSizes({total - 90, 90});
    client->Actions().ClientAction(u"aVList"_s)->trigger();
    Action(u"aVAddressBar"_s)->trigger();
    // The state is read back instead of being assumed, and both the stored flag and the reopened
    // window are compared with it.
    const bool addressBar = Action(u"aVAddressBar"_s)->isChecked();
    auto *addresses = Child<QComboBox>(client, u"FAddress"_s);
    addresses->clear();
    QStringList typed;
    // The addresses run from host0 to host11, two more than the ten that are kept, so host10 and
    // host11 must drop out.
    for (int i = 0; i < 12; ++i)
        typed.append(u"mysql://host%1/objects/"_s.arg(i));
    addresses->addItems(typed);
    ASSERT_TRUE(Close(client));

    // Closing has written the layout into the session. The reference is read again after the
    // second closing, so it counts on the session keeping the same Window object.
    const TSWindow &stored = *session->Window;
    EXPECT_EQ(stored.NavigatorWidth, 170);
    EXPECT_TRUE(stored.FilesVisible);
    EXPECT_FALSE(stored.NavigatorVisible);
    EXPECT_TRUE(stored.LogVisible);
    EXPECT_EQ(stored.LogHeight, 90);
    EXPECT_EQ(stored.ListViewStyle, vsList);
    EXPECT_EQ(stored.AddressBarVisible, addressBar);
    EXPECT_EQ(stored.AddressMRU->Count(), 10);

    client = Open(session);
    ASSERT_NE(client, nullptr);
    Activate(client);
    EXPECT_EQ(Child<QSplitter>(client, u"SSideBar"_s)->sizes().value(0), 170);
    EXPECT_EQ(Child<QSplitter>(client, u"SLog"_s)->sizes().value(1), 90);
    EXPECT_TRUE(Action(u"aVExplorer"_s)->isChecked());
    EXPECT_FALSE(Action(u"aVNavigator"_s)->isChecked());
    EXPECT_TRUE(Action(u"aVSQLLog"_s)->isChecked());
    EXPECT_EQ(Action(u"aVAddressBar"_s)->isChecked(), addressBar);
    EXPECT_TRUE(client->Actions().ClientAction(u"aVList"_s)->isChecked());
    // The first ten of the box, the latest places, in their order.
    addresses = Child<QComboBox>(client, u"FAddress"_s);
    QStringList shown;
    for (int i = 0; i < addresses->count(); ++i)
        shown.append(addresses->itemText(i));
    // Comparing the whole list checks the number, the choice and the order at once: host0 to
    // host9.
    EXPECT_EQ(shown, typed.first(10));

    // Stored maximised, it opens maximised; an address with a query is kept without it.
    client->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    client->SQLEditor()->SQLFileName = QDir::temp().absoluteFilePath(u"layout.sql"_s);
    client->SetView(vwSQLEditor);
    // The live address must hold a query here; otherwise the check further down, that the stored
    // address has none, would pass without proving anything.
    ASSERT_TRUE(client->GetAddress().contains(u'?')) << client->GetAddress().toStdString();
    ASSERT_TRUE(Close(client));
    EXPECT_EQ(stored.WindowState, wsMaximized);
    EXPECT_FALSE(stored.GetAddress().contains(u'?')) << stored.GetAddress().toStdString();
    EXPECT_TRUE(stored.GetAddress().contains(u"/editor/"_s)) << stored.GetAddress().toStdString();
    client = Open(session);
    ASSERT_NE(client, nullptr);
    // The window has not been activated or resized since it opened, so its state and view can only
    // come from what the session stored.
    EXPECT_TRUE(client->SubWindow()->isMaximized());
    EXPECT_EQ(client->GetView(), vwSQLEditor);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// This session has no earlier layout, so what is measured is the stored defaults themselves. The
// test names them as plain numbers, and a change of a default has to be made here too.
TEST_F(ClientWindowTest, AFreshSessionOpensWithTheDefaultPaneSizes)
{
    Boxes boxes;
    TWClient *client = Open(AddSession(u"Fresh"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    if (!Action(u"aVSQLLog"_s)->isChecked())
        Action(u"aVSQLLog"_s)->trigger();
    // The log pane gets its height only when the splitter is laid out again, so the events run
    // before the sizes are read.
    QCoreApplication::processEvents();
    auto *side = Child<QSplitter>(client, u"SSideBar"_s);
    auto *log = Child<QSplitter>(client, u"SLog"_s);
    // The stored defaults, also once the window is maximised: the side bar keeps its width.
    EXPECT_TRUE(client->SubWindow()->isMaximized());
    EXPECT_EQ(side->sizes().value(0), 150);
    EXPECT_EQ(log->sizes().value(1), 80);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// No window is closed by hand here: destroying the main window with the client still open has to
// store the layout, and a second main window on the same setup_ has to find it.
TEST_F(ClientWindowTest, TheLayoutOutlivesTheProgram)
{
    Boxes boxes;
    TWClient *client = Open(AddSession(u"Restart"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    // 190 differs from the default width of 150, so finding it again later cannot be mistaken for
    // a fresh layout.
    client->findChild<QSplitter *>(u"SSideBar"_s)->setSizes({190, 600});
    if (!Action(u"aVSQLLog"_s)->isChecked())
        Action(u"aVSQLLog"_s)->trigger();
    client->SetView(vwSQLEditor);
    QCoreApplication::processEvents();

    // The program ends with the window open and starts again.
    main_.reset();
    main_ = std::make_unique<TestMain>(setup_);
    SendMessage(main_.get(), CM_CHANGEPREFERENCES);
    main_->resize(1000, 700);
    main_->show();
    // The session has to be looked up by name in the new main window, as pointers obtained from
    // the old one, client included, are no longer valid.
    TSSession *session = main_->Sessions().SessionByName(u"Restart"_s);
    ASSERT_NE(session, nullptr);
    client = Open(session);
    ASSERT_NE(client, nullptr);
    Activate(client);
    EXPECT_EQ(client->findChild<QSplitter *>(u"SSideBar"_s)->sizes().value(0), 190);
    EXPECT_TRUE(Action(u"aVSQLLog"_s)->isChecked());
    EXPECT_EQ(client->GetView(), vwSQLEditor);
}

TEST_F(ClientWindowTest, TheWindowActivatedLastHearsTheSharedConnection)
{
    Boxes boxes;
    TSSession *session = AddSession(u"Shared"_s);
    TWClient *first = Open(session);
    TWClient *second = Open(session);
    ASSERT_TRUE(first && second) << boxes.texts.join(u'\n').toStdString();
    // Opening one session twice gives two windows with the same connection object; everything
    // below rests on that.
    ASSERT_EQ(first->Connection(), second->Connection());
    TCConnection *connection = first->Connection();

    // The connection is shared, so only the order of activation decides which window logs a
    // statement. Each window is activated just before its own statement.
    Activate(first);
    ASSERT_TRUE(connection->ExecuteSQL(u"SELECT 11 AS first_window"_s));
    Activate(second);
    ASSERT_TRUE(connection->ExecuteSQL(u"SELECT 22 AS second_window"_s));
    // Both logs are flushed before they are read. Without that, a line still waiting in the wrong
    // window would go unseen and the negative checks would pass by mistake.
    first->Log()->Flush();
    second->Log()->Flush();
    EXPECT_TRUE(first->Log()->text().contains(u"first_window"_s));
    EXPECT_FALSE(first->Log()->text().contains(u"second_window"_s));
    EXPECT_TRUE(second->Log()->text().contains(u"second_window"_s));
    EXPECT_FALSE(second->Log()->text().contains(u"first_window"_s));
    // The request's status went to the second window only.
    const QString ready = main_->Preferences().LoadStr(382);
    EXPECT_TRUE(second->Status()->PanelText(0).startsWith(ready)) << second->Status()->PanelText(0).toStdString();

    // One window closed: the server thread stays for the other; both closed: it goes.
    test::SideConnection side;
    // The thread id is copied now because the connection object must not be asked for it once the
    // last window has closed.
    const unsigned long threadId = connection->ThreadId;
    // A separate connection asks the server itself: 1 while the client's thread is listed, 0 once
    // it has gone.
    const auto threads = [&side, threadId] {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1"_s.arg(threadId)).toInt();
    };
    ASSERT_EQ(threads(), 1);
    ASSERT_TRUE(Close(first));
    EXPECT_EQ(threads(), 1);
    EXPECT_EQ(main_->Connections().Count(), 1);
    ASSERT_TRUE(Close(second));
    // The server removes a thread shortly after its client disconnects, not at the same instant,
    // so the count is polled until it falls to 0.
    EXPECT_TRUE(test::Eventually(3000, [&] { return threads() == 0; }));
    EXPECT_EQ(main_->Connections().Count(), 0);
}

TEST_F(ClientWindowTest, AWindowStaysWhileItsRequestRunsOrItsTextIsUnsaved)
{
    // Boxes are answered with Cancel until the answer is changed further down.
    Boxes boxes(IDCANCEL);
    TWClient *client = Open(AddSession(u"Closing"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);

    // It starts as true so that a false afterwards proves two things: the timer did fire during
    // the request, and close() was refused.
    bool closed = true;
    // The timer fires while ExecuteSQL is still waiting for the two-second statement, which works
    // because that wait keeps the event loop running.
    QTimer::singleShot(300, client, [&] { closed = client->SubWindow()->close(); });
    ASSERT_TRUE(client->Connection()->ExecuteSQL(u"SELECT SLEEP(2)"_s));
    EXPECT_FALSE(closed);
    EXPECT_EQ(Clients().size(), 1);

    // A changed editor text asks first; Cancel keeps the window, No lets it go unsaved.
    client->findChild<QsciScintilla *>(u"FQuery"_s)->setText(u"SELECT 1;"_s);
    EXPECT_FALSE(client->SubWindow()->close());
    // The list must hold exactly this one text, which also shows that the refused closing during
    // the request asked nothing.
    ASSERT_EQ(boxes.texts, QStringList{main_->Preferences().LoadStr(589)});
    // The test never calls SetView: the closing itself has brought up the editor whose text is in
    // question.
    EXPECT_EQ(client->GetView(), vwSQLEditor);
    boxes.answer = IDNO;
    EXPECT_TRUE(Close(client));
}

TEST_F(ClientWindowTest, CommitAndRollbackWorkWhileAutoCommitIsOff)
{
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase database;
    const QString qualified = database.Name() + u".tx"_s;
    // The engine is named because rollback needs a transactional one; the test must not depend on
    // the server's default.
    side.Query(u"CREATE TABLE %1 (id INT PRIMARY KEY) ENGINE=InnoDB"_s.arg(qualified));
    // Counted over the side connection, which is another server session and therefore sees
    // committed rows only.
    const auto rows = [&] { return side.Value(u"SELECT COUNT(*) FROM %1"_s.arg(qualified)).toInt(); };

    TWClient *client = Open(AddSession(u"Transactions"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    TMainAction *autoCommit = Action(u"aDAutoCommit"_s);
    EXPECT_TRUE(autoCommit->isEnabled());
    EXPECT_TRUE(autoCommit->isChecked());
    EXPECT_FALSE(Action(u"aDCommit"_s)->isEnabled());
    EXPECT_FALSE(Action(u"aDRollback"_s)->isEnabled());

    autoCommit->trigger();
    EXPECT_FALSE(autoCommit->isChecked());
    EXPECT_TRUE(Action(u"aDCommit"_s)->isEnabled());
    EXPECT_TRUE(Action(u"aDRollback"_s)->isEnabled());
    TCConnection *connection = client->Connection();
    ASSERT_TRUE(connection->ExecuteSQL(u"INSERT INTO %1 VALUES (1)"_s.arg(qualified)));
    Action(u"aDRollback"_s)->trigger();
    EXPECT_EQ(rows(), 0);
    ASSERT_TRUE(connection->ExecuteSQL(u"INSERT INTO %1 VALUES (2)"_s.arg(qualified)));
    Action(u"aDCommit"_s)->trigger();
    // One row and not two: had the rollback left row 1 in the transaction, this commit would have
    // written it together with row 2. The count of 0 above cannot show that alone, as an
    // uncommitted row is not visible to the side connection either.
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(autoCommit->isChecked()) << "commit leaves auto-commit off";

    // A cancelled statement stops on the server and the session keeps its open transaction:
    // auto-commit stays off and Commit keeps the row inserted before it.
    ASSERT_TRUE(connection->ExecuteSQL(u"INSERT INTO %1 VALUES (3)"_s.arg(qualified)));
    const unsigned long threadId = connection->ThreadId;
    // The timer runs inside the wait of the ExecuteSQL below. It asks the server until the SLEEP
    // statement is listed under this thread and cancels only then, since a cancel sent earlier
    // could come before there is anything to stop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'"_s
                           .arg(threadId))
            != u"0"_s) {
            // Stopped before the cancel is triggered, so that a further tick cannot cancel a
            // second time.
            poll.stop();
            Action(u"aVCancel"_s)->trigger();
        }
    });
    poll.start(20);
    // False is the expected result, as the statement is cancelled long before its five seconds are
    // over.
    EXPECT_FALSE(connection->ExecuteSQL(u"SELECT SLEEP(5)"_s));
    // Stops the timer also when the statement ended without ever being seen in the process list.
    poll.stop();
    EXPECT_EQ(connection->LastError, 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
    client->UpdateStatusBar();
    EXPECT_FALSE(client->Status()->PanelText(3).isEmpty()) << "the session stands";
    // The same thread id means there was no reconnection. A new server session would have lost the
    // open transaction and row 3 with it.
    EXPECT_EQ(connection->ThreadId, threadId);
    EXPECT_FALSE(autoCommit->isChecked());
    EXPECT_EQ(rows(), 1);
    Action(u"aDCommit"_s)->trigger();
    // Rows 2 and 3: row 3 was inserted before the cancelled statement, was still unseen at the
    // count of 1 above, and is written by this commit.
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(autoCommit->isChecked());
    ASSERT_TRUE(Close(client));
}

// The session connects with the ltPHP type through the address of a relay that lives as long as
// the test body.
TEST_F(ClientWindowTest, ThroughTheTunnelTransactionsStayOff)
{
    Boxes boxes;
    const test::Relay relay;
    TWClient *client = Open(AddSession(u"Tunnel"_s, test::TestServer().User, test::TestServer().Password, ltPHP,
                                       QString::fromUtf8(relay.Url())));
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    EXPECT_FALSE(Action(u"aDAutoCommit"_s)->isEnabled());
    EXPECT_FALSE(Action(u"aDCommit"_s)->isEnabled());
    EXPECT_FALSE(Action(u"aDRollback"_s)->isEnabled());
    // Running a statement gives the actions a chance to be updated; auto-commit has to stay
    // disabled after it as well.
    ASSERT_TRUE(client->Connection()->ExecuteSQL(u"SELECT 1"_s));
    EXPECT_FALSE(Action(u"aDAutoCommit"_s)->isEnabled());
}

// A change marks a window's update as pending, and the rebuild follows in the event loop. Several
// changes before the next turn of the loop must therefore end in a single rebuild per window.
TEST_F(ClientWindowTest, ABurstOfChangesRebuildsEachWindowOnce)
{
    Boxes boxes;
    TSSession *session = AddSession(u"Changes"_s);
    TWClient *first = Open(session);
    TWClient *second = Open(session);
    ASSERT_TRUE(first && second);
    // What the opening still has queued (a refill put off while a request ran) lands first: on a
    // loaded machine it may come later than one turn of the event loop.
    int firstBefore = -1, secondBefore = -1;
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(test::Eventually(10000, [&] {
        QCoreApplication::processEvents();
        if (first->UpdateObjectsCount() != firstBefore || second->UpdateObjectsCount() != secondBefore) {
            firstBefore = first->UpdateObjectsCount();
            secondBefore = second->UpdateObjectsCount();
            quiet.restart();
        }
        // Done once neither count has moved for 300 ms; each change restarts the clock. The counts
        // recorded last are the base for the checks below.
        return quiet.elapsed() >= 300;
    }));

    // One model operation of the second window clears several lists.
    Activate(second);
    TCConnection *connection = second->Connection();
    // The server's databases must have been read, so that clearing the list is a real change.
    ASSERT_GT(connection->Databases->Count(), 0);
    // Lets the events of the activation run out, so that what is pending afterwards comes from the
    // three clears.
    QCoreApplication::processEvents();
    connection->Databases->Clear();
    connection->Variables->Clear();
    connection->Variables->Clear();
    // Checked before any events run: so far the changes are only noted, and no list has been
    // filled again.
    EXPECT_TRUE(first->PendingUpdate().Pending());
    EXPECT_FALSE(first->PendingUpdate().Class().has_value())
        << "two classes in one burst " << boxes.texts.join(u'\n').toStdString();
    QCoreApplication::processEvents();
    // One more and not three, although three lists were cleared; the same holds for the window
    // that made the changes.
    EXPECT_EQ(first->UpdateObjectsCount(), firstBefore + 1);
    EXPECT_EQ(second->UpdateObjectsCount(), secondBefore + 1);
    EXPECT_FALSE(first->PendingUpdate().Pending());
}

// Both windows belong to one session and so share the connection: clearing its variables through
// one window reaches the result shown in the other.
TEST_F(ClientWindowTest, AChangeElsewhereKeepsARowBeingEditedInTheResult)
{
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase database;
    const QString qualified = database.Name() + u".edited"_s;
    side.Query(u"CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(20))"_s.arg(qualified));
    side.Query(u"INSERT INTO %1 VALUES (1, 'old')"_s.arg(qualified));

    TSSession *session = AddSession(u"Editing"_s);
    TWClient *editor = Open(session);
    TWClient *other = Open(session);
    ASSERT_TRUE(editor && other);
    Activate(editor);
    editor->SetView(vwSQLEditor);

    TMySQLDataSet result;
    result.SetConnection(editor->Connection());
    ASSERT_TRUE(editor->Connection()->RunSQL(&result, u"SELECT id, name FROM %1"_s.arg(qualified)));
    // The editor only borrows this local data set, so it has to be taken back before the test
    // ends.
    editor->SQLEditor()->SetResultDataSet(&result);

    // In browse state a change closes the result.
    Activate(other);
    other->Connection()->Variables->Clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.Active());

    // Being edited, it stays with the typed value, and its post reaches the server.
    ASSERT_TRUE(editor->Connection()->RunSQL(&result, u"SELECT id, name FROM %1"_s.arg(qualified)));
    result.Edit();
    result.FieldByName(u"name"_s).SetAsString(u"typed"_s);
    other->Connection()->Variables->Clear();
    QCoreApplication::processEvents();
    ASSERT_TRUE(result.Active());
    EXPECT_EQ(result.State(), dsEdit);
    EXPECT_EQ(result.FieldByName(u"name"_s).AsString(), u"typed"_s);
    result.Post();
    // Read over the side connection, so it proves that the post wrote to the server and not just
    // to the local row.
    EXPECT_EQ(side.Value(u"SELECT name FROM %1 WHERE id = 1"_s.arg(qualified)), u"typed"_s);
    // The data set is destroyed on leaving the test while the window may still be open, so the
    // editor has to let go of it first.
    editor->SQLEditor()->SetResultDataSet(nullptr);
}

TEST_F(ClientWindowTest, DelAndInsActOnTheFocusedNavigatorNode)
{
    Boxes boxes;
    const test::TestDatabase database;
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.t (a INT)"_s.arg(database.Name()));
    side.Query(u"CREATE TRIGGER `%1`.tr BEFORE INSERT ON `%1`.t FOR EACH ROW SET NEW.a = 1"_s.arg(database.Name()));
    // Creating a user needs its dialog.
    RegisterDialog(u"DUser"_s, [] { return new QDialog; });
    // The registration is global to the program. The guard removes it also when an ASSERT leaves
    // the test early, so that later tests do not find this dialog.
    const auto unregister = qScopeGuard([] { UnregisterDialog(u"DUser"_s); });
    TWClient *client = Open(AddSession(u"Keys"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    QStringList ran;
    // These actions only note their names instead of doing their work. The last two are there to
    // catch a wrong choice: creating a table or a database must not be what Ins leads to here.
    for (const char *name : {"aDDeleteTrigger", "aDCreateUser", "aDCreateTable", "aDCreateDatabase"}) {
        TMainAction *action = Action(QString::fromLatin1(name));
        // Triggering a disabled action does nothing, so each one is enabled whatever the selection
        // allows.
        action->setEnabled(true);
        action->OnExecute = [&ran, name] { ran.append(QString::fromLatin1(name)); };
    }
    auto *navigator = Child<QTreeView>(client, u"FNavigator"_s);
    navigator->setFocus();
    ASSERT_EQ(client->focusWidget(), navigator);

    // A trigger is never selected: the popup opened on it makes it the focused node.
    client->Navigator()->SelectNode(kind::Table, database.Name(), u"t"_s);
    navigator->expand(navigator->currentIndex());
    // The trigger is expected as the last child of the table, after its column; the next assertion
    // makes sure of the kind before the row is used.
    const QModelIndex trigger = navigator->model()->index(navigator->model()->rowCount(navigator->currentIndex()) - 1,
                                                          0, navigator->currentIndex());
    ASSERT_EQ(trigger.data(Qt::UserRole).toInt(), kind::Trigger);
    // The signal is sent by hand in place of a right click, with the middle of the trigger's row
    // as its position.
    emit navigator->customContextMenuRequested(navigator->visualRect(trigger).center());
    // The popup is only needed for its effect on the focused node, which has to outlast its
    // closing: Del is meant for the trigger, not for the selected table.
    client->Actions().PopupMenu(u"MNavigator"_s)->close();
    client->Actions().ClientAction(u"aEDelete"_s)->trigger();
    client->Navigator()->SelectNode(kind::Users);
    client->Actions().ClientAction(u"aEInsert"_s)->trigger();
    client->Navigator()->SelectNode(kind::Table, database.Name(), u"t"_s);
    client->Actions().ClientAction(u"aEInsert"_s)->trigger();
    // Two entries for three keys: Del on the trigger and Ins on the users node each ran their
    // action, while Ins on a table ran none of the four.
    EXPECT_EQ(ran, (QStringList{u"aDDeleteTrigger"_s, u"aDCreateUser"_s}));

    // While a caption is edited the edit keys belong to the editor.
    client->Actions().BeginLabelEdit();
    // A shortcut left on an action would take Ctrl+C or Del before the caption's editor could get
    // it.
    EXPECT_TRUE(Action(u"aECopy"_s)->shortcuts().isEmpty());
    EXPECT_TRUE(client->Actions().ClientAction(u"aEDelete"_s)->shortcuts().isEmpty());
    client->Actions().EndLabelEdit();
    // The keys must come back after the editing, or they would stay dead for the rest of the
    // window's life.
    EXPECT_EQ(Action(u"aECopy"_s)->shortcut(), QKeySequence(u"Ctrl+C"_s));
    EXPECT_EQ(client->Actions().ClientAction(u"aEDelete"_s)->shortcut(), QKeySequence(u"Del"_s));
    EXPECT_EQ(client->Actions().ClientAction(u"aEInsert"_s)->shortcut(), QKeySequence(u"Ins"_s));
}

TEST_F(ClientWindowTest, ViewsMoveTheSelectionAndTheHistory)
{
    Boxes boxes;
    const test::TestDatabase testDatabase;
    const QString database = testDatabase.Name();
    test::SideConnection().Query(u"CREATE TABLE `%1`.t (a INT)"_s.arg(database));
    TWClient *client = Open(AddSession(u"Views"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);

    // The SQL editor on a table moves to its database.
    client->Navigator()->SelectNode(kind::Table, database, u"t"_s);
    // Selecting the node from code is followed by this call, which stands for the user's choice in
    // the navigator; the history is counted after it.
    client->ViewChanged(client->findChild<QTreeView *>(u"FNavigator"_s));
    const int entries = int(client->Addresses().Entries().size());
    client->SetView(vwSQLEditor);
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Database);
    EXPECT_EQ(client->Navigator()->SelectedDatabase(), database);
    EXPECT_EQ(client->Addresses().Entries().size(), entries) << "a view switch is no new place";

    // The data browser on the database goes back to the table browsed last.
    EXPECT_TRUE(Action(u"aVDataBrowser"_s)->isEnabled());
    // The selection is on the database by now, so the table has to come from what the window
    // remembers of the last browsing.
    client->SetView(vwDataBrowser);
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Table);
    EXPECT_EQ(client->Navigator()->SelectedTable(), u"t"_s);

    // A node chosen in the navigator is a new place.
    client->Navigator()->SelectNode(kind::Database, database);
    client->ViewChanged(client->findChild<QTreeView *>(u"FNavigator"_s));
    // Exactly one more than at the start: the two view switches in between added nothing, though
    // both moved the selection.
    EXPECT_EQ(client->Addresses().Entries().size(), entries + 1);

    // Closing the last side pane hides the side bar.
    ASSERT_TRUE(Action(u"aVNavigator"_s)->isChecked());
    client->findChild<QToolButton *>(u"FBCloseSelector"_s)->click();
    EXPECT_TRUE(client->findChild<QWidget *>(u"PSideBar"_s)->isHidden());
    EXPECT_FALSE(Action(u"aVNavigator"_s)->isChecked());
}

TEST_F(ClientWindowTest, TenWindowsNumberTheFirstNineEntries)
{
    Boxes boxes;
    TSSession *session = AddSession(u"Ten"_s);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(Open(session), nullptr) << i;
    // The menu texts are read only after the events have run, so that the last openings are taken
    // into account.
    QCoreApplication::processEvents();
    QList<TWClient *> clients = Clients();
    ASSERT_EQ(clients.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // Entries 1 to 9 read "&1 Ten - " to "&9 Ten - ", the ampersand making the digit the
        // menu's access key; the tenth starts with the session's name, without a number.
        const QString text = clients[i]->WindowEntry()->MenuItem()->text();
        if (i < 9)
            EXPECT_TRUE(text.startsWith(u"&%1 Ten - "_s.arg(i + 1))) << text.toStdString();
        else
            EXPECT_TRUE(text.startsWith(u"Ten - "_s)) << text.toStdString();
        EXPECT_EQ(clients[i]->WindowEntry()->Button()->toolTip(), clients[i]->Caption());
    }
    // One gone: the later ones move up a number.
    ASSERT_TRUE(Close(clients[2]));
    // The list is fetched again because the old one still holds the pointer of the closed window.
    // The former fourth window is now at index 2 with number 3, and the former tenth at index 8
    // gains number 9.
    clients = Clients();
    EXPECT_TRUE(clients[8]->WindowEntry()->MenuItem()->text().startsWith(u"&9 "_s));
    EXPECT_TRUE(clients[2]->WindowEntry()->MenuItem()->text().startsWith(u"&3 "_s));
}

// The same button is clicked twice and acts by the window's state: it minimises the active window
// and brings a minimised one back.
TEST_F(ClientWindowTest, TheWindowBarButtonMinimisesAndRestoresTheActiveWindow)
{
    Boxes boxes;
    TWClient *client = OpenMaximised(u"Button"_s);
    ASSERT_NE(client, nullptr);
    client->WindowEntry()->Button()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(client->SubWindow()->isMinimized());
    client->WindowEntry()->Button()->click();
    QCoreApplication::processEvents();
    // Maximised again and not in its normal size: minimising must not lose the state from before.
    EXPECT_TRUE(client->SubWindow()->isMaximized());
    EXPECT_FALSE(client->SubWindow()->isMinimized());
}

TEST_F(ClientWindowTest, AChangeInsideAMaximisedWindowLeavesItsFrameUnpainted)
{
    Boxes boxes;
    TWClient *client = OpenMaximised(u"Frame"_s);
    ASSERT_NE(client, nullptr);
    auto *navigator = Child<QTreeView>(client, u"FNavigator"_s);
    navigator->setFocus();
    // Paints caused by the opening and the focus are done before counting starts, or they would be
    // taken for effects of the key.
    QCoreApplication::processEvents();
    // Its frame would work out its caption at each paint; the window paints its own background.
    int framePaints = 0, navigatorPaints = 0;
    // The hook adds one for each paint event and returns false, so the widget still gets the event
    // and paints as usual. It belongs to the widget and writes to a local counter of the test.
    const auto count = [](QWidget *widget, int &paints) {
        widget->installEventFilter(new TEventHook(widget, [&paints](QObject *, QEvent *event) {
            paints += event->type() == QEvent::Paint;
            return false;
        }));
    };
    count(client->SubWindow(), framePaints);
    // A tree view is painted on its viewport, so that is where its paint events arrive.
    count(navigator->viewport(), navigatorPaints);
    // The next node: its list, tool bar and status texts follow once the key has rested.
    const QString status = client->Status()->PanelText(2);
    QTest::keyClick(navigator, Qt::Key_Down);
    // Both conditions are needed: a navigator paint shows that the counting works, and the new
    // status text shows that the delayed follow-up of the key has run. Without them a frame count
    // of 0 would mean little.
    ASSERT_TRUE(test::Eventually(3000, [&] { return navigatorPaints > 0 && client->Status()->PanelText(2) != status; }));
    // Leaves time for paints that the follow-up has only just requested.
    QTest::qWait(100);
    EXPECT_EQ(framePaints, 0);
}

TEST_F(ClientWindowTest, TheLogOffersEmptyWithoutASelectionAndSavesItAll)
{
    Boxes boxes;
    TWClient *client = Open(AddSession(u"Log"_s));
    ASSERT_NE(client, nullptr);
    Activate(client);
    if (!Action(u"aVSQLLog"_s)->isChecked())
        Action(u"aVSQLLog"_s)->trigger();
    // Cyrillic text has different bytes in code page 1251 and in UTF-8, so the comparison with the
    // file further down also proves the encoding.
    ASSERT_TRUE(client->Connection()->ExecuteSQL(u"SELECT 'Привет' AS greeting"_s));
    TLogMemo *log = client->Log();
    log->Flush();
    ASSERT_TRUE(log->text().contains(u"Привет"_s));

    QAction *empty = nullptr;
    // The entry is found by its object name, which does not depend on the caption shown.
    for (QAction *item : client->Actions().PopupMenu(u"MLog"_s)->actions())
        if (item->objectName() == u"smEEmpty"_s)
            empty = item;
    ASSERT_NE(empty, nullptr);
    // Selects the first three characters of the first line; the second call makes the selection
    // empty. The entry has to follow at once, without the popup being opened.
    log->setSelection(0, 0, 0, 3);
    EXPECT_FALSE(empty->isEnabled());
    log->setSelection(0, 0, 0, 0);
    EXPECT_TRUE(empty->isEnabled());

    // Without a selection the whole log goes to the file, in the chosen code page.
    auto *dialog = dynamic_cast<TDExport *>(ExportDialog());
    ASSERT_NE(dialog, nullptr);
    QTemporaryDir folder;
    const QString file = folder.filePath(u"log.sql"_s);
    // Takes the place of the file dialog: it fills in the name and the encoding, and true stands
    // for the user's acceptance.
    dialog->OnSaveDialog = [&file](TSaveDialog_Ext &save) {
        save.FileName = file;
        save.Encoding = CodePageToEncoding(1251);
        return true;
    };
    client->LogCopyToFile();
    // The hook refers to a local file name and the dialog is not owned by this test, so the hook
    // must not stay behind.
    dialog->OnSaveDialog = nullptr;
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared as bytes with the entire log, before the log is emptied below.
    EXPECT_EQ(saved.readAll(), CodePage::Encode(log->text(), 1251));

    empty->trigger();
    EXPECT_EQ(log->LineCount(), 0);
}

// Tiled through the Window menu, each window's status bar shows its panels' texts whole.
TEST_F(ClientWindowTest, TiledWindowsShowTheirStatusTextsWhole)
{
    test::Boxes boxes;
    TSSession *session = AddSession(u"tiles"_s);
    QList<TWClient *> clients;
    for (int i = 0; i < 2; ++i) {
        clients.append(OpenActive(session));
        ASSERT_NE(clients.last(), nullptr);
    }
    for (const char *tile : {"aWTileVertical", "aWTileHorizontal"}) {
        SCOPED_TRACE(tile);
        ChooseMenuEntry(QString::fromLatin1(tile));
        // Gives the tiled windows time to take their new sizes before anything is measured.
        QTest::qWait(50);
        for (TWClient *client : clients) {
            // The texts are set anew and the events run, so that the labels have been laid out for
            // exactly the texts that are measured.
            client->UpdateStatusBar();
            QCoreApplication::processEvents();
            const QRect bar = client->Status()->rect();
            // The first and the last panel are left out; with a PanelCount of 6, panels 1 to 4
            // would be checked.
            for (int panel = 1; panel < TClientStatusBar::PanelCount - 1; ++panel) {
                QLabel *label = client->Status()->Panel(panel);
                if (label->text().isEmpty())
                    continue;
                SCOPED_TRACE(label->text().toStdString());
                EXPECT_TRUE(label->isVisible());
                // The room inside the label must be at least the width of the text in its own
                // font, otherwise the end of the text would be cut off.
                EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
                EXPECT_GE(label->contentsRect().height(), label->fontMetrics().height());
                EXPECT_TRUE(bar.contains(label->geometry())) << "inside the bar";
            }
        }
        // A picture of each arrangement for looking at by eye; no check depends on it.
        main_->grab().save(u"/tmp/rest67_%1.png"_s.arg(QString::fromLatin1(tile)));
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

} // namespace
} // namespace vx
