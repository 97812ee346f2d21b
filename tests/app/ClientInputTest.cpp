// The client window as a user drives it: keys, clicks, buttons and menu entries on the real
// widgets, against the test server. Views, the owner of each key, cancel, renaming in the list,
// a restored session's limit, the limit of the data browser, inserted records.

#include "access/MySQLConnection.h"
#include "access/MySQLTable.h"
#include "app/client/ClientStatusBar.h"
#include "app/editor/LogMemo.h"
#include "app/editor/SQLMemo.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"
#include "tests/app/ClientFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Sends key presses, mouse clicks and menu choices to the client window's own widgets and checks
// what follows in the window, its data sets and the server. SetUp makes a table t of 30 rows over
// side_, before a client connects. Press, Click and the helpers built on them deliver an event and
// then process pending ones, so a check can often stand right after the input. Keys go to whatever
// holds the focus, so the focus has to be in place first, and a box that blocks is answered by a
// callback armed beforehand.
class ClientInputTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, n INT NULL) ENGINE=InnoDB"_s.arg(db_));
        QStringList rows;
        // One INSERT with the rows (1, 1) to (30, 30). Counts expected later rest on these 30 rows
        // and on the two columns and one key of t.
        for (int id = 1; id <= 30; ++id)
            rows << u"(%1, %1)"_s.arg(id);
        side_.Query(u"INSERT INTO `%1`.t VALUES "_s.arg(db_) + rows.join(u','));
    }

    // Pass a session to open the same one again after closing its window; without one, a session
    // named Input is added. Null when the window does not open.
    TWClient *OpenClient(TSSession *session = nullptr) { return OpenActive(session ? session : AddSession(u"Input"_s)); }

    // Where the keyboard is: the focused widget, else the main window.
    QWidget *Focused() const
    {
        // focusWidget() is null when nothing in the application has the focus; the main window
        // then takes the key, so Press has a receiver in either case.
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused : main_.get();
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Focused(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    static void Click(QWidget *widget, QPoint at = {})
    {
        // A null point stands for the widget's centre. QPoint(0, 0) is null as well, so the very
        // corner cannot be clicked through this helper.
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
        QCoreApplication::processEvents();
    }
    // A cell of the grid, clicked as a user does.
    static void ClickCell(TDBMySQLGrid *grid, int row, int column)
    {
        // visualRect is in viewport coordinates, which is why the click goes to the viewport and
        // not to the grid itself. The cell must already be scrolled into view.
        Click(grid->viewport(), grid->visualRect(grid->model()->index(row, column)).center());
    }
    // A navigator node, chosen by a click: the test table, or with an empty name its database.
    void ChooseTable(TWClient *client, const QString &table = u"t"_s)
    {
        // This call makes the node current so that its index can be taken. Going to the server
        // node in between is what makes the click a change: a click on the current node would
        // select nothing new. The index is persistent so that it survives rows coming or going in
        // the tree meanwhile.
        client->Navigator()->SelectNode(table.isEmpty() ? kind::Database : kind::Table, db_, table); // unfolds it
        QTreeView *tree = client->Navigator()->Tree();
        const QPersistentModelIndex node = tree->currentIndex();
        client->Navigator()->SelectNode(kind::Server);
        tree->scrollTo(node);
        Click(tree->viewport(), tree->visualRect(node).center());
        QTest::qWait(50);
    }
    // The editor's text replaced and run by F9.
    void TypeAndRun(TWClient *client, const QString &sql)
    {
        // Clearing goes through select-all and the Delete key, so it depends on no action claiming
        // Delete while the memo has the focus. The run is over when this helper returns, with the
        // event loop turning meanwhile: callers read the result at once, and the cancel test's
        // timer fires during the call.
        client->SQLEditor()->Memo()->setFocus();
        client->SQLEditor()->Memo()->selectAll();
        QTest::keyClick(client->SQLEditor()->Memo(), Qt::Key_Delete);
        QTest::keyClicks(client->SQLEditor()->Memo(), sql);
        Press(Qt::Key_F9);
    }
    // The data browser's limit set through its check box, its field and its apply button.
    void ApplyLimit(TWClient *client, const QString &rows)
    {
        auto *limited = Child<QCheckBox>(client, u"FLimitEnabled"_s);
        if (!limited->isChecked())
            Click(limited);
        auto *limit = Child<QSpinBox>(client, u"FLimit"_s);
        limit->setFocus();
        limit->selectAll();
        QTest::keyClicks(limit, rows);
        QTest::keyClick(limit, Qt::Key_Return);
        // The apply button is recognised by its default action, whose object name is FLimitApply.
        // A tool button may have no default action, hence the null check.
        for (auto *button : client->findChildren<QToolButton *>())
            if (button->defaultAction() && button->defaultAction()->objectName() == u"FLimitApply"_s)
                Click(button);
        QTest::qWait(100);
    }
    static QString Cell(TDBMySQLGrid *grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }

    // A connection of its own: it can query the server while the client's is busy.
    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_;
};

TEST_F(ClientInputTest, ViewsFollowTheirKeysButtonsAndMenuEntries)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    ChooseTable(client);
    ASSERT_EQ(client->Navigator()->SelectedImageIndex(), kind::Table);
    TPPreferences &prefs = main_->Preferences();
    const auto name = [&](int text) { return prefs.LoadStr(text).remove(u'&'); };
    // The order is part of the test: each input starts from the view the previous one left, so F6
    // is tried from the data browser and from the editor. The last one clicks the button of the
    // view already shown, which must stay.
    const struct {
        const char *what;
        std::function<void()> input;
        quint8 view;
    } steps[] = {
        {"F7", [&] { Press(Qt::Key_F7); }, vwDataBrowser},
        {"F6", [&] { Press(Qt::Key_F6); }, vwObjectBrowser},
        {"data browser button", [&] { Click(Child<QToolButton>(client, u"BDataBrowser"_s)); }, vwDataBrowser},
        {"object browser button", [&] { Click(Child<QToolButton>(client, u"BObjectBrowser"_s)); }, vwObjectBrowser},
        {"View menu: SQL editor", [&] { ChooseMenuEntry(u"aVSQLEditor"_s); }, vwSQLEditor},
        {"F6 from the editor", [&] { Press(Qt::Key_F6); }, vwObjectBrowser},
        {"F8", [&] { Press(Qt::Key_F8); }, vwSQLEditor},
        {"editor button again", [&] { Click(Child<QToolButton>(client, u"BSQLEditor"_s)); }, vwSQLEditor},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.input();
        EXPECT_EQ(client->GetView(), step.view);
        EXPECT_EQ(Child<QToolBar>(client, u"TBDefinitions"_s)->isVisible(), step.view == vwObjectBrowser);
        EXPECT_EQ(Child<QToolBar>(client, u"TBBrowser"_s)->isVisible(), step.view == vwDataBrowser);
        EXPECT_EQ(Child<QToolBar>(client, u"TBPlainSQL"_s)->isVisible(), step.view == vwSQLEditor);
        EXPECT_EQ(client->SQLEditor()->Memo()->isVisible(), step.view == vwSQLEditor);
        EXPECT_EQ(client->Navigator()->ListView()->isVisible(), step.view == vwObjectBrowser);
        // The views' names are numbered in step with the view values, starting at 4, so the view
        // itself picks the text.
        EXPECT_TRUE(client->Caption().contains(name(4 + step.view))) << client->Caption().toStdString();
        EXPECT_EQ(Action(u"aVObjectBrowser"_s)->isChecked(), step.view == vwObjectBrowser);
        EXPECT_EQ(Action(u"aVDataBrowser"_s)->isChecked(), step.view == vwDataBrowser);
        EXPECT_EQ(Action(u"aVSQLEditor"_s)->isChecked(), step.view == vwSQLEditor);
        EXPECT_EQ(Child<QToolButton>(client, u"BSQLEditor"_s)->isChecked(), step.view == vwSQLEditor);
    }
    // The editor reached by its key runs what is typed.
    EXPECT_FALSE(Action(u"aDRun"_s)->isEnabled()) << "nothing to run yet";
    TypeAndRun(client, u"SELECT 41 + 1 AS a"_s);
    EXPECT_TRUE(Action(u"aDRun"_s)->isEnabled());
    ASSERT_TRUE(client->DataBrowser()->Grid()->isVisible());
    EXPECT_EQ(Cell(client->DataBrowser()->Grid(), 0, 0), u"42"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(ClientInputTest, EachKeyHasOneOwnerAtATime)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);

    // With the menu bar focused the view keys still switch.
    QMenuBar *bar = main_->menuBar();
    // The window's own activation may still be on its way and move the focus once more.
    ASSERT_TRUE(test::Eventually(3000, [&] {
        QApplication::setActiveWindow(main_.get());
        bar->setFocus(Qt::MenuBarFocusReason);
        QCoreApplication::processEvents();
        return QApplication::focusWidget() == bar;
    }));
    QTest::keyClick(bar, Qt::Key_F8);
    EXPECT_EQ(client->GetView(), vwSQLEditor);
    bar->setFocus(Qt::MenuBarFocusReason);
    QTest::keyClick(bar, Qt::Key_F6);
    EXPECT_EQ(client->GetView(), vwObjectBrowser);

    // A modal box shown while the grid has the focus gives the keys back when it goes.
    Press(Qt::Key_F8);
    TypeAndRun(client, u"SELECT 1 AS a"_s);
    ASSERT_TRUE(client->DataBrowser()->Grid()->isVisible());
    ClickCell(client->DataBrowser()->Grid(), 0, 0);
    ASSERT_TRUE(client->DataBrowser()->Grid()->hasFocus());
    // The counterpart of the check in the editor below: Delete is bound to this action while the
    // grid has the focus and is released once the memo has it.
    EXPECT_TRUE(Action(u"aDDeleteRecord"_s)->shortcuts().contains(QKeySequence(Qt::Key_Delete)));
    bool shown = false;
    // Armed before Ctrl+G is pressed, because a modal box would keep Press from returning until
    // something closes it.
    test::WhenShown<QDialog>([&shown](QDialog *box) {
        shown = true;
        box->reject();
    });
    Press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(test::Eventually(3000, [&] { return shown; })) << "no box from Ctrl+G";
    QTest::qWait(50);
    QApplication::setActiveWindow(main_.get()); // as the desktop gives the window back
    Click(client->SQLEditor()->Memo()->viewport());
    ASSERT_TRUE(client->SQLEditor()->Memo()->hasFocus());
    EXPECT_FALSE(Action(u"aDDeleteRecord"_s)->isEnabled()) << "no record to delete in the editor";
    // A shortcut still bound here would compete with the memo for Delete, and TypeAndRun needs
    // that key to clear the old statement before typing the new one.
    EXPECT_TRUE(Action(u"aDDeleteRecord"_s)->shortcuts().isEmpty());
    EXPECT_TRUE(Action(u"aDRun"_s)->shortcuts().contains(QKeySequence(u"F9"_s)));
    TypeAndRun(client, u"SELECT 2 AS a"_s);
    EXPECT_EQ(Cell(client->DataBrowser()->Grid(), 0, 0), u"2"_s) << "F9 in the editor ran nothing";
}

TEST_F(ClientInputTest, CancelStopsTheStatementAndKeepsTheSession)
{
    for (const char *how : {"Esc", "tool bar button"}) {
        SCOPED_TRACE(how);
        // Both rounds insert id 101, so a row left by the first would make the second's INSERT
        // fail on the primary key.
        side_.Query(u"DELETE FROM `%1`.t WHERE id > 100"_s.arg(db_));
        test::Boxes boxes(IDNO);
        TWClient *client = OpenClient(AddSession(QString::fromLatin1(how)));
        ASSERT_NE(client, nullptr);
        // The empty name selects the database, so the unqualified t in the script below resolves.
        ChooseTable(client, {});
        Press(Qt::Key_F8);
        ASSERT_EQ(client->GetView(), vwSQLEditor);
        TCConnection *connection = client->Connection();
        // Kept to find the client's connection in the process list and, at the end, to compare
        // with CONNECTION_ID(): the same id means that the cancel did not cost the session.
        const QString session = QString::number(connection->ThreadId);
        const auto sleeping = [&] {
            // 'User sleep' is the state the server reports during SLEEP(), so this turns true once
            // the script has reached its fourth statement. The question goes over side_ because
            // the client's connection is busy.
            return side_.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
                               "AND STATE = 'User sleep'"_s.arg(session)) != u"0"_s;
        };
        // Once the server sleeps: a second F9 (which must start nothing), then the cancel, again
        // until the run ends, as a user would.
        bool secondRun = false;
        // Timed from the server's sleep, not from the typing, which a loaded machine slows.
        QElapsedTimer sinceSleep;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!sleeping())
                return;
            // exchange sets the flag before F9 is pressed, so a tick that arrives while Press
            // processes events does not press F9 again.
            if (!std::exchange(secondRun, true)) {
                sinceSleep.start();
                Press(Qt::Key_F9);
            }
            if (QByteArray(how) == "Esc") {
                Press(Qt::Key_Escape);
            } else {
                QToolButton *cancel = nullptr;
                for (auto *button : main_->findChildren<QToolButton *>())
                    if (button->defaultAction() == Action(u"aVCancel"_s))
                        cancel = button;
                ASSERT_NE(cancel, nullptr);
                if (cancel->isEnabled())
                    Click(cancel);
            }
        });
        poll.start(50);
        // The statements leave traces to check: @x and row 101 must outlive the cancel, SLEEP is
        // what gets cancelled, and @y must stay unset because the rest of the script is dropped.
        TypeAndRun(client, u"SET @x = 5; START TRANSACTION; INSERT INTO t VALUES (101, 1); SELECT SLEEP(20); "
                           "SET @y = 1;"_s);
        // The clock is started from the poll, so an invalid one means that no tick saw the server
        // sleeping and nothing was cancelled.
        ASSERT_TRUE(sinceSleep.isValid()) << "the server never slept";
        EXPECT_LT(sinceSleep.elapsed(), 10000) << "the cancel did not stop the 20-second statement";
        poll.stop();
        auto *log = client->findChild<TLogMemo *>(u"FLog"_s);
        EXPECT_TRUE(test::Eventually(2000, [log] { return log->text().contains(u"SELECT SLEEP(20)"_s); }))
            << "the cancelled statement is missing from the log";
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();

        // Run over the client's own connection, since user variables and the uncommitted row
        // belong to that session. Expected are 5, NULL, 1 and the old connection id.
        TypeAndRun(client, u"SELECT @x, @y, (SELECT COUNT(*) FROM t WHERE id = 101), CONNECTION_ID()"_s);
        TDBMySQLGrid *grid = client->DataBrowser()->Grid();
        EXPECT_EQ(Cell(grid, 0, 0), u"5"_s) << "the session's variable is gone";
        EXPECT_NE(Cell(grid, 0, 1), u"1"_s) << "the script went on after the cancel";
        EXPECT_EQ(Cell(grid, 0, 2), u"1"_s) << "the open transaction's row is gone";
        EXPECT_EQ(Cell(grid, 0, 3), session);
        // Ends the transaction the script opened, so row 101 is gone before the window closes.
        TypeAndRun(client, u"ROLLBACK"_s);
        ASSERT_TRUE(Close(client));
    }
}

TEST_F(ClientInputTest, EnterInTheListsRenameKeepsTheNewName)
{
    test::Boxes boxes(IDYES);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    ChooseTable(client, {});
    Press(Qt::Key_F6);
    QAbstractItemView *list = client->Navigator()->ListView();
    ASSERT_TRUE(list->isVisible());
    QModelIndex item;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data().toString() == u"t"_s)
            item = list->model()->index(row, 0);
    ASSERT_TRUE(item.isValid());
    Click(list->viewport(), list->visualRect(item).center());
    Press(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "F2 opened no editor";
    editor->selectAll();
    QTest::keyClicks(editor, u"t_renamed"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(test::Eventually(3000, [&] {
        // Asked of the server through side_, since the list alone could show a name that was not
        // stored. Polled because the rename may still be under way when the key click returns.
        return side_.Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' "
                           "AND TABLE_NAME = 't_renamed'"_s.arg(db_)) == u"1"_s;
    })) << "the new name was lost";
    EXPECT_EQ(client->GetView(), vwObjectBrowser) << "Enter opened the table";
}

TEST_F(ClientInputTest, TheLimitIsThePageAlsoInARestoredSession)
{
    test::Boxes boxes;
    TSSession *session = AddSession(u"Limits"_s);
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    ChooseTable(client);
    Press(Qt::Key_F7);
    ASSERT_EQ(client->GetView(), vwDataBrowser);

    // Of the 30 rows 29 lie beyond this page, so any further loading shows as a row count above 1.
    ApplyLimit(client, u"1"_s);
    ASSERT_TRUE(Child<QCheckBox>(client, u"FLimitEnabled"_s)->isChecked());
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    ASSERT_NE(grid->DataSet(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    ClickCell(grid, 0, 0);
    // Stepping past the last loaded row and jumping to the end are the moves that would call for
    // more rows.
    for (int i = 0; i < 3; ++i)
        Press(Qt::Key_Down);
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->model()->rowCount(), 1) << "rows beyond the limit";
    EXPECT_EQ(grid->DataSet()->RecordCount(), 1);

    // Closed and opened again: the table comes back with its limit, not whole.
    ASSERT_TRUE(Close(client));
    // The same session object, so the view, the table and the limit have to come from what was
    // kept when the first window closed.
    client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->GetView(), vwDataBrowser);
    ASSERT_NE(client->DataBrowser()->Grid()->DataSet(), nullptr);
    EXPECT_TRUE(Child<QCheckBox>(client, u"FLimitEnabled"_s)->isChecked());
    EXPECT_EQ(client->DataBrowser()->Grid()->DataSet()->RecordCount(), 1);
}

TEST_F(ClientInputTest, InsertRecordEditsTheNewRowAndEscGivesTheViewsBack)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    ChooseTable(client);
    Press(Qt::Key_F7);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    ASSERT_TRUE(grid->isVisible());
    ClickCell(grid, 2, 0);
    ASSERT_TRUE(grid->hasFocus());
    ChooseMenuEntry(u"aDInsertRecord"_s);
    TMySQLDataSet *dataSet = grid->DataSet();
    ASSERT_EQ(dataSet->State(), dsInsert);
    EXPECT_EQ(grid->currentIndex().row(), int(dataSet->InsertPosition()));
    // The grid has the focus here, not an editor: typing has to open one, and the check that
    // follows finds it as the focused widget.
    QTest::keyClicks(Focused(), u"77"_s);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The editor's geometry is relative to its parent; with the viewport as parent these are the
    // coordinates indexAt expects.
    const QModelIndex edited = grid->indexAt(editor->geometry().center());
    EXPECT_EQ(edited.row(), int(dataSet->InsertPosition())) << "the editor opened on another row";
    // Two presses, because two things are open: the cell's editor and, behind it, the inserted
    // row. Browse state is expected after both.
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_EQ(dataSet->State(), dsBrowse);
    for (const char *name : {"aVObjectBrowser", "aVSQLEditor"})
        EXPECT_TRUE(Action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(Child<QToolButton>(client, u"BObjectBrowser"_s)->isEnabled());
    Click(Child<QToolButton>(client, u"BObjectBrowser"_s));
    EXPECT_EQ(client->GetView(), vwObjectBrowser);
}

TEST_F(ClientInputTest, WhatIsEnabledDoesSomething)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // Bookmarks: adding works at once; deleting and editing wait for a bookmark chosen in the pane.
    EXPECT_TRUE(Action(u"aBAdd"_s)->isEnabled());
    for (const char *name : {"aBDelete", "aBEdit"})
        EXPECT_FALSE(Action(QString::fromLatin1(name))->isEnabled()) << name;

    // A double-click on a history entry puts it into the editor.
    client->Navigator()->SelectNode(kind::Database, db_);
    Press(Qt::Key_F8);
    TypeAndRun(client, u"SELECT 5 AS five"_s);
    // Emptied so that the statement can come back just from the history entry and not from the
    // typing.
    client->SQLEditor()->Memo()->selectAll();
    QTest::keyClick(client->SQLEditor()->Memo(), Qt::Key_Delete);
    // The menu entry toggles the pane, so choosing it while checked would hide the history.
    if (!Action(u"aVSQLHistory"_s)->isChecked())
        ChooseMenuEntry(u"aVSQLHistory"_s);
    auto *history = Child<QTreeView>(client, u"FSQLHistory"_s);
    ASSERT_TRUE(history->isVisible());
    ASSERT_GT(history->model()->rowCount(), 0);
    // The history has two levels with the newest entries last, so the last child of the last top
    // row is the statement run a moment ago.
    const QModelIndex day = history->model()->index(history->model()->rowCount() - 1, 0);
    history->expand(day);
    const QModelIndex entry = history->model()->index(history->model()->rowCount(day) - 1, 0, day);
    ASSERT_TRUE(entry.isValid());
    history->scrollTo(entry);
    const QPoint at = history->visualRect(entry).center();
    // On a real widget a double-click follows a press and release at the same place, so a single
    // click is sent first.
    QTest::mouseClick(history->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(history->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    EXPECT_TRUE(client->SQLEditor()->Memo()->text().contains(u"SELECT 5 AS five"_s))
        << client->SQLEditor()->Memo()->text().toStdString();

    // An editor's result has no table to filter: its grid menu offers no quick filter.
    TypeAndRun(client, u"SELECT 5 AS five"_s);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    ClickCell(grid, 0, 0);
    bool seen = false;
    // Set up before the event is sent, as an open menu may hold sendEvent until it is closed;
    // closing it here releases the call. The 300 ms leave the menu time to appear.
    QTimer::singleShot(300, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            seen = true;
            auto *quick = client->findChild<QMenu *>(u"gmFilter"_s);
            // The filter menu may be missing, disabled or hidden; any of these counts as not
            // offered.
            EXPECT_TRUE(!quick || !quick->menuAction()->isEnabled() || !quick->menuAction()->isVisible());
            menu->close();
        }
    });
    const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell, grid->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(grid->viewport(), &menuEvent);
    // Longer than the timer's 300 ms, so the callback has run before seen is read and while the
    // locals it captured still exist.
    QTest::qWait(500);
    EXPECT_TRUE(seen) << "no grid menu";

    // A web page without a program to show it is no silent choice.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    // With no usable search path and no BROWSER there is no program to find for the page, which
    // forces the failure on purpose.
    qputenv("PATH", "/nonexistent");
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    boxes.texts.clear();
    ChooseMenuEntry(u"aHMySQLManual"_s);
    // Put back before the check: the environment belongs to the whole process, so tests that run
    // after this one use it too.
    qputenv("PATH", path);
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    EXPECT_EQ(boxes.texts.size(), 1) << "the manual failed silently";
}

TEST_F(ClientInputTest, TheStatusBarCountsWhatTheViewShows)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    const auto count = [&] { return client->Status()->PanelText(2); };
    ChooseTable(client);
    Press(Qt::Key_F7);
    ASSERT_EQ(client->GetView(), vwDataBrowser);
    ASSERT_NE(client->DataBrowser()->Grid()->DataSet(), nullptr);
    EXPECT_EQ(count(), main_->Preferences().LoadStr(687, u"30"_s));
    // The table's columns and key in the object browser: three objects, not the grid's rows.
    Press(Qt::Key_F6);
    ASSERT_EQ(client->GetView(), vwObjectBrowser);
    EXPECT_EQ(count(),
              main_->Preferences().LoadStr(687, QString::number(client->Navigator()->ListView()->model()->rowCount())));
    EXPECT_EQ(client->Navigator()->ListView()->model()->rowCount(), 3);

    // An editor's SELECT changed no rows: its result says no count of affected ones.
    client->Navigator()->SelectNode(kind::Database, db_);
    Press(Qt::Key_F8);
    TypeAndRun(client, u"SELECT id FROM t"_s);
    const QStringList panels = [&] {
        QStringList texts;
        for (QLabel *label : client->findChild<QStatusBar *>(u"SBResult"_s)->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }();
    EXPECT_FALSE(panels.contains(main_->Preferences().LoadStr(658, u"0"_s))) << panels.join(u'|').toStdString();
}

TEST_F(ClientInputTest, TheStatusBarTellsSelectionsPositionsAndTheRun)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TPPreferences &prefs = main_->Preferences();
    const auto panel = [&](int index) { return client->Status()->PanelText(index); };

    // The table's key and columns in the object list: each one's place in its table.
    ChooseTable(client);
    Press(Qt::Key_F6);
    ASSERT_EQ(client->GetView(), vwObjectBrowser);
    QAbstractItemView *list = client->Navigator()->ListView();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // Places count from 0, separately for keys and columns: the primary key and id are both at 0,
    // n is at 1. The key's label is text 377, the columns' is text 372.
    const QHash<QString, QString> positions{{u"Primary Index"_s, prefs.LoadStr(377) + u": 0"_s},
                                            {u"id"_s, prefs.LoadStr(372) + u": 0"_s},
                                            {u"n"_s, prefs.LoadStr(372) + u": 1"_s}};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QString caption = index.data().toString();
        ASSERT_TRUE(positions.contains(caption)) << caption.toStdString();
        list->scrollTo(index);
        Click(list->viewport(), list->visualRect(index).center());
        EXPECT_EQ(panel(1), positions.value(caption)) << caption.toStdString();
        EXPECT_EQ(panel(2), prefs.LoadStr(687, u"3"_s));
    }
    // Several selected: their number.
    Press(Qt::Key_A, Qt::ControlModifier);
    // Text 688 tells the number selected, where 687 above told the number listed; Ctrl+A takes in
    // the three entries.
    EXPECT_EQ(panel(2), prefs.LoadStr(688, u"3"_s));

    // A limited page of a table whose size is known: how much of it is loaded.
    Press(Qt::Key_F7);
    ASSERT_EQ(client->GetView(), vwDataBrowser);
    ApplyLimit(client, u"10"_s);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    ASSERT_NE(grid->DataSet(), nullptr);
    ASSERT_EQ(grid->DataSet()->RecordCount(), 10);
    ClickCell(grid, 0, 0);
    // The table's size is the server's estimate: any number in its place.
    const QString of = prefs.LoadStr(691, u"10"_s, u"@"_s);
    // The expected text was built with @ in place of the size and is cut there into what must
    // stand before and after it. What remains of the shown text between the two has to parse as a
    // whole number; an empty remainder fails, since toLongLong then reports false.
    const QString shown = panel(2);
    const QString prefix = of.section(u'@', 0, 0), suffix = of.section(u'@', 1);
    bool number = false;
    shown.mid(prefix.size(), shown.size() - prefix.size() - suffix.size()).toLongLong(&number);
    EXPECT_TRUE(shown.startsWith(prefix) && shown.endsWith(suffix) && number) << shown.toStdString();

    // The editor's result: the run's statements and time.
    client->Navigator()->SelectNode(kind::Database, db_);
    Press(Qt::Key_F8);
    // Three statements, of which the last gives a result, so the first panel must count 3 and not
    // just the SELECT.
    TypeAndRun(client, u"DO 1; DO 2; SELECT id FROM t"_s);
    QStringList panels;
    for (QLabel *label : client->findChild<QStatusBar *>(u"SBResult"_s)->findChildren<QLabel *>())
        panels << label->text();
    ASSERT_GE(panels.size(), 2);
    EXPECT_EQ(panels[0], prefs.LoadStr(703, u"3"_s)) << panels.join(u'|').toStdString();
    // Digits, a point and two decimals, with one leading blank allowed. The time itself depends on
    // the machine and is left open.
    EXPECT_TRUE(QRegularExpression(u"^ ?\\d+\\.\\d\\d$"_s).match(panels[1]).hasMatch()) << panels[1].toStdString();
}

TEST_F(ClientInputTest, EnumCellsOfferTheirMembers)
{
    test::Boxes boxes;
    side_.Query(u"CREATE TABLE `%1`.e (id INT PRIMARY KEY, c ENUM('red','green','blue')) ENGINE=InnoDB"_s.arg(db_));
    side_.Query(u"INSERT INTO `%1`.e VALUES (1, 'red'), (2, 'blue')"_s.arg(db_));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    ChooseTable(client, u"e"_s);
    Press(Qt::Key_F7);
    ASSERT_EQ(client->GetView(), vwDataBrowser);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    ASSERT_NE(grid->DataSet(), nullptr);

    // The ENUM column's editor lists the members; the next one is picked by a key.
    ClickCell(grid, 0, 1);
    Press(Qt::Key_F2);
    QWidget *focused = QApplication::focusWidget();
    // An editable combo box hands the focus to the line edit inside it, so the focused widget's
    // parent is tried as well.
    auto *box = qobject_cast<QComboBox *>(focused);
    if (!box && focused)
        box = qobject_cast<QComboBox *>(focused->parentWidget());
    ASSERT_NE(box, nullptr) << (focused ? focused->metaObject()->className() : "no focus");
    QStringList members;
    for (int i = 0; i < box->count(); ++i)
        members << box->itemText(i);
    EXPECT_EQ(members, QStringList({u"red"_s, u"green"_s, u"blue"_s}));
    EXPECT_EQ(box->currentText(), u"red"_s);
    Press(Qt::Key_Down);
    EXPECT_EQ(box->currentText(), u"green"_s);
    // Return ends the cell's editor and Down leaves the row; by then the change must be stored on
    // the server, with the other row still blue.
    Press(Qt::Key_Return);
    Press(Qt::Key_Down);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(side_.Query(u"SELECT c FROM `%1`.e ORDER BY id"_s.arg(db_)),
              (std::vector<QStringList>{{u"green"_s}, {u"blue"_s}}));

    // Other columns keep their plain editor.
    ClickCell(grid, 0, 0);
    Press(Qt::Key_F2);
    EXPECT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr);
    Press(Qt::Key_Escape);
}

TEST_F(ClientInputTest, TheNavigatorListsTablesByNameAndFollowsTheEditor)
{
    test::Boxes boxes;
    // Made in the order B, a, with t from SetUp before them, so neither creation order nor a plain
    // byte comparison, which puts B before a, would give the expected list.
    side_.Query(u"CREATE TABLE `%1`.B (a INT)"_s.arg(db_));
    side_.Query(u"CREATE TABLE `%1`.a (a INT)"_s.arg(db_));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    QTreeView *tree = client->Navigator()->Tree();
    const auto tables = [&] {
        // Selecting the database again on each call gives an index for the tree as it is now; one
        // kept from an earlier call could be out of date after a refresh.
        client->Navigator()->SelectNode(kind::Database, db_);
        const QModelIndex database = tree->currentIndex();
        tree->expand(database);
        QStringList names;
        for (int row = 0; row < tree->model()->rowCount(database); ++row)
            names << tree->model()->index(row, 0, database).data().toString();
        return names.join(u',').toLower(); // a server may keep names in lower case
    };
    EXPECT_EQ(tables(), u"a,b,t"_s);

    // A table the editor makes is there at once, in its place.
    Press(Qt::Key_F8);
    // The client runs this statement itself, so no refresh is asked for: a2 must appear between a
    // and b.
    TypeAndRun(client, u"CREATE TABLE a2 (x INT)"_s);
    EXPECT_EQ(tables(), u"a,a2,b,t"_s);

    // F5 in the navigator reads the database again.
    side_.Query(u"CREATE TABLE `%1`.c (a INT)"_s.arg(db_));
    client->Navigator()->SelectNode(kind::Database, db_);
    // F5 goes to the focused widget, so the tree has to have the focus. Table c came over side_,
    // and the client learns of it from this reading.
    tree->setFocus();
    Press(Qt::Key_F5);
    QTest::qWait(100);
    EXPECT_EQ(tables(), u"a,a2,b,c,t"_s);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The real error box, closed by its key: the window's keys and actions work again at once, with
// the focus where it was; no click in the window is needed.
TEST_F(ClientInputTest, AfterAnErrorBoxTheWindowTakesKeysWithoutAClick)
{
    // No Boxes here, unlike the tests above: its hook would answer the message without a real box,
    // and what the window does after a real box closes is the point of this test.
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    client->Navigator()->SelectNode(kind::Database, db_);
    Press(Qt::Key_F8);
    ASSERT_EQ(client->GetView(), vwSQLEditor);
    QWidget *memo = client->SQLEditor()->Memo();
    QStringList shown;
    const auto closeBoxByKey = [&](Qt::Key key) {
        // Armed anew before each statement meant to fail. key is captured by value because the
        // callback runs after this lambda has returned.
        test::WhenShown<QMessageBox>([&shown, key](QMessageBox *box) {
            shown << box->text();
            QTest::keyClick(box, key);
        });
    };
    closeBoxByKey(Qt::Key_Escape);
    TypeAndRun(client, u"SELEC 1"_s);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(u"1064"_s)) << shown[0].toStdString();
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeWindow(), main_.get());
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_TRUE(client->IsActiveClient());
    for (const char *name : {"aDRun", "aVObjectBrowser", "aVSQLEditor", "aVSQLLog"})
        EXPECT_TRUE(Action(QString::fromLatin1(name))->isEnabled()) << name;

    // Keys only: the text replaced, F9 runs it.
    Press(Qt::Key_A, Qt::ControlModifier);
    // Sent to Focused() rather than to memo, so the keys reach the editor just if the focus really
    // came back there.
    QTest::keyClicks(Focused(), u"SELECT id FROM t WHERE id < 4"_s);
    Press(Qt::Key_F9);
    QTest::qWait(100);
    EXPECT_EQ(shown.size(), 1);
    TMySQLDataSet *result = client->SQLEditor()->ResultDataSet();
    ASSERT_NE(result, nullptr);
    // Ids 1, 2 and 3 of the 30 rows.
    EXPECT_EQ(result->RecordCount(), 3);

    // Again with Enter, and the first key after it goes to the views: F6.
    closeBoxByKey(Qt::Key_Return);
    TypeAndRun(client, u"SELEC 2"_s);
    ASSERT_EQ(shown.size(), 2);
    QTest::qWait(100);
    // No click and no setFocus between the box and this key: F6 has to work from where the box
    // left the focus.
    Press(Qt::Key_F6);
    EXPECT_EQ(client->GetView(), vwObjectBrowser);
}

} // namespace
} // namespace vx
