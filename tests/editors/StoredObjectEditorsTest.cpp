// The view, routine and event editors as the user reaches them: through the client window's
// New and Properties actions, filled with keys and clicks, with what reached the server read
// on a second connection.

#include "access/MySQLMonitor.h"
#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/editor/SQLMemo.h"
#include "app/client/WClient.h"
#include "editors/DEvent.h"
#include "editors/DRoutine.h"
#include "editors/DView.h"
#include "editors/SourcePage.h"
#include "model/Connection.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

// Drives the three editors in a real client window and then reads the outcome through `side`, a
// connection the window does not share. A test prepares its objects with SQL, selects one through
// the tree or the object list, and hands Run one lambda per expected opening of the dialog. Each
// lambda checks and fills the fields, then answers which button ends that opening, so a refused
// save shows up as a second turn. The client is opened lazily by the first selection, so objects
// made before that are there when the window opens. Statement recording needs that client and
// therefore starts after it.
class StoredObjectEditorsTest : public test::ClientFixture {
protected:
    // The navigator on the database, or on one of its objects, as a click puts it there. The
    // window opens at the first choice, on what the test made.
    void Choose(const QString &object = {})
    {
        // A test that needs another account opens its own session and sets `client` beforehand;
        // this branch is then skipped. Later calls reuse the same window.
        if (!client)
            client = Open(AddSession(u"Editors"_s));
        // An ASSERT leaves just the function it stands in, which is why the helpers using it
        // return void. A failure here ends Choose, and the calling test runs on.
        ASSERT_NE(client, nullptr);
        // A closed dialog gives the activation back to the main window, as a desktop does.
        QApplication::setActiveWindow(main_.get());
        Activate(client);
        TNavigatorModel *model = client->Navigator()->Model();
        QModelIndex node = model->LastChild(model->Root(), db.Name(), {kind::Database});
        if (!object.isEmpty()) {
            // The object is looked up below the database node, so that node is expanded first;
            // `node` then moves from the database to the child.
            model->Expand(node);
            node = model->LastChild(node, object);
        }
        client->Navigator()->Tree()->setFocus();
        client->Navigator()->Tree()->setCurrentIndex(node);
        // Lets queued reactions to the new selection run before the check below and before a
        // caller triggers an action that depends on the selection.
        QCoreApplication::processEvents();
        // A name that was not found leaves an invalid index, whose data reads as an empty string,
        // so the comparison fails for it too. Without an object there is nothing to compare, and
        // the database stays selected.
        if (!object.isEmpty()) {
            EXPECT_EQ(client->Navigator()->Tree()->currentIndex().data().toString(), object);
        }
    }

    // The object's row in the database's object list, clicked there.
    void ChooseInList(const QString &object)
    {
        // Puts the navigator on the database itself, so that the list shows that database's
        // objects and not the details of one left selected by an earlier step.
        Choose();
        // The rows are reloaded before they are searched, since a test may have changed objects
        // over the second connection or in a previous edit.
        client->Navigator()->ListViewRefresh(nullptr);
        TObjectListModel *list = client->Navigator()->ListModel();
        // Stays -1 when no caption matches, which the assertion below turns into a failure naming
        // the object. If a caption occurred twice, the last row would win.
        int row = -1;
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->Caption(r) == object)
                row = r;
        ASSERT_GE(row, 0) << object.toStdString();
        QAbstractItemView *view = client->Navigator()->ListView();
        view->setFocus();
        // An item view takes its mouse events on the viewport, and visualRect answers in viewport
        // coordinates, so both have to refer to the viewport. The click lands in the middle of the
        // first column's cell.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(list->index(row, 0)).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(view->currentIndex().row(), row);
    }

    // Triggers the action and plays the turns on the editor as it opens, in order; an opening
    // beyond them fails the test and is cancelled. Answers how often the editor opened.
    template <class D> int Run(const char *actionName, std::vector<std::function<Press(D *)>> turns)
    {
        TMainAction *action = Action(QString::fromLatin1(actionName));
        // Triggering a disabled QAction does nothing, so this expectation tells a disabled action
        // apart from an editor that failed to open.
        EXPECT_TRUE(action->isEnabled()) << actionName;
        // The turns run inside this call. That is why the tests may capture their locals by
        // reference in them, and why checks on the server's state can follow directly after Run.
        return test::PlayDialogs<D>([action] { action->trigger(); }, std::move(turns));
    }

    // A page that is not in the widget has index -1, for which isTabVisible answers false; a
    // hidden page and an absent one therefore look the same here.
    static bool TabShown(QTabWidget *pages, QWidget *page) { return pages->isTabVisible(pages->indexOf(page)); }

    // Switches with Ctrl+Tab, as a user would, so the dialog reacts to the page change by its
    // usual path. The key skips hidden tabs and wraps at the end, so an earlier page can be
    // reached too. The loop stops after as many presses as there are pages, and the last assertion
    // reports a page that was not reached.
    static void ShowPage(QTabWidget *pages, QWidget *page)
    {
        ASSERT_TRUE(TabShown(pages, page));
        for (int i = 0; i < pages->count() && pages->currentWidget() != page; ++i)
            QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(pages->currentWidget(), page);
    }

    // Real key events make the line edit emit textEdited, which setText would not. The separate
    // Delete matters for an empty `text`: no key would follow the selection, and the old content
    // would stay.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The memo's whole text replaced, as a paste over everything does.
    static void Paste(TSQLMemo *memo, const QString &text)
    {
        memo->setFocus();
        memo->selectAll();
        memo->replaceSelectedText(text);
    }

    // On the box or the round of the button, which may be wider than its text.
    static void Click(QAbstractButton *button)
    {
        // Half the height serves as both coordinates: a button 20 high and 200 wide is clicked at
        // (10, 10), on its indicator. The centre at (100, 10) could lie beyond a short label,
        // where check boxes and radio buttons ignore clicks.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
    }

    // The first digit replaces the selected number, so no Delete is needed as it is for the line
    // edit: a number always gives at least one key.
    static void Type(QSpinBox *spin, int value)
    {
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
    }

    // Reads one information_schema column for one object of the test database. The name of the
    // schema column depends on the table, with TABLE_SCHEMA as the fallback that fits VIEWS. A
    // quote in the name is doubled for the literal, and the arguments go in together, so a percent
    // sign in one of them is not taken for a placeholder. The tests read a null result as either
    // no such object or a column that is NULL.
    QString Schema(const QString &column, const QString &table, const QString &nameColumn, const QString &name)
    {
        return side.Value(u"SELECT %1 FROM information_schema.%2 WHERE %3 = '%4' AND %5 = '%6'"_s.arg(
            column, table, table == u"ROUTINES"_s ? u"ROUTINE_SCHEMA"_s : table == u"EVENTS"_s ? u"EVENT_SCHEMA"_s : u"TABLE_SCHEMA"_s,
            db.Name(), nameColumn, QString(name).replace(u'\'', u"''"_s)));
    }
    QString ViewColumn(const QString &column, const QString &view) { return Schema(column, u"VIEWS"_s, u"TABLE_NAME"_s, view); }
    QString RoutineColumn(const QString &column, const QString &routine)
    {
        return Schema(column, u"ROUTINES"_s, u"ROUTINE_NAME"_s, routine);
    }
    QString EventColumn(const QString &column, const QString &event) { return Schema(column, u"EVENTS"_s, u"EVENT_NAME"_s, event); }
    QString CreateEvent(const QString &event)
    {
        // Column 3, counted from zero, holds the CREATE statement; the event's name, its sql_mode
        // and its time zone come before it. An event that does not exist gives an empty string.
        const auto rows = side.Query(u"SHOW CREATE EVENT `%1`.`%2`"_s.arg(db.Name(), event));
        return rows.empty() ? QString() : rows.front().value(3);
    }
    // The statements the window sends from here on (it sets its own hook when activated).
    void Record()
    {
        // The client is used before anything is checked, so a selection or an explicit Open must
        // come first.
        TMySQLMonitor *monitor = client->Connection()->Monitor.get();
        ASSERT_NE(monitor, nullptr);
        const auto shownBefore = monitor->OnMonitor;
        // The previous hook is kept and called after recording, so the window goes on showing its
        // statements. Calling Record twice would chain two recorders and count each statement
        // double. The lambda holds `this`, so it relies on the fixture being alive whenever a
        // statement is sent.
        monitor->OnMonitor = [this, shownBefore](TMySQLConnection *connection, const QString &text) {
            sent += text;
            if (shownBefore)
                shownBefore(connection, text);
        };
    }
    // Counts the recorded statements that contain the text, not its occurrences, and is
    // case-sensitive. The list is not cleared between edits, so a count covers everything since
    // Record.
    qsizetype Sent(const QString &text) const { return sent.filter(text).size(); }

    test::SideConnection side;
    test::TestDatabase db;
    // Null until the first selection opens a session or a test sets it.
    TWClient *client = nullptr;
    QStringList sent;
};

// ---------------------------------------------------------------------------------------------
// Views

TEST_F(StoredObjectEditorsTest, ANewViewTakesItsCheckOptionAndARefusedQueryComesBack)
{
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    // Occupies the name the editor would propose first, which forces it to offer NewView2 in the
    // first turn.
    side.Query(u"CREATE VIEW `%1`.NewView AS SELECT 1 AS x"_s.arg(db.Name()));
    // Gathers the texts of the message boxes shown while it lives, so it is made before the editor
    // runs. The turns read it as well.
    test::Boxes boxes;
    Choose();
    const int opened = Run<TDView>(
        "aDCreateView",
        {[&](TDView *d) {
             EXPECT_EQ(d->windowTitle(), u"Add View"_s);
             EXPECT_EQ(d->FName->text(), u"NewView2"_s);
             // A view that is not on the server yet has neither a source nor information to show,
             // so both pages must be hidden.
             EXPECT_FALSE(TabShown(d->PageControl, d->TSSource));
             EXPECT_FALSE(TabShown(d->PageControl, d->TSInformations));
             Type(d->FName, u"v"_s);
             // The table does not exist, so the server refuses the CREATE VIEW; this is what
             // causes the second opening.
             Paste(d->FStatement, u"select a from missing"_s);
             Click(d->FCheckOptionLocal);
             // The click went to the LOCAL choice alone; the check box that switches the option on
             // has to follow by itself.
             EXPECT_TRUE(d->FCheckOption->isChecked());
             EXPECT_TRUE(d->FBOk->isEnabled());
             return Press::Ok;
         },
         [&](TDView *d) {
             // The refusal has been reported once by the time the editor is back, and the
             // expectations below require the typed name, query and option to be as they were
             // left.
             EXPECT_EQ(boxes.texts.size(), 1);
             EXPECT_EQ(d->FName->text(), u"v"_s);
             EXPECT_EQ(d->FStatement->text(), u"select a from missing"_s);
             EXPECT_TRUE(d->FCheckOptionLocal->isChecked());
             // The closing semicolon is deliberate input: the query has to be accepted with it.
             Paste(d->FStatement, u"select a from t;"_s);
             return Press::Ok;
         }});
    EXPECT_EQ(opened, 2);
    // Still the one box from the refused attempt, so the second save raised none.
    EXPECT_EQ(boxes.texts.size(), 1);
    // The second turn did not touch the option, so LOCAL on the server shows that it was carried
    // through the reopening into the statement.
    EXPECT_EQ(ViewColumn(u"CHECK_OPTION"_s, u"v"_s), u"LOCAL"_s);

    // Shown as a view at once, in the tree and in the list.
    QCoreApplication::processEvents();
    TNavigatorModel *model = client->Navigator()->Model();
    const QModelIndex database = model->LastChild(model->Root(), db.Name(), {kind::Database});
    const QModelIndex node = model->LastChild(database, u"v"_s);
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(model->Kind(node), kind::View);
    TObjectListModel *list = client->Navigator()->ListModel();
    // Starts as None, so the expectation after the loop fails both for a missing row and for a row
    // of another kind.
    int kindInList = kind::None;
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->Caption(row) == u"v"_s)
            kindInList = list->ItemKind(row);
    EXPECT_EQ(kindInList, kind::View);
}

TEST_F(StoredObjectEditorsTest, SecurityAloneSendsTheServersOwnQuery)
{
    side.Query(u"CREATE VIEW `%1`.cte AS WITH c AS (SELECT 1 AS x) SELECT x FROM c WHERE x > 0"_s.arg(db.Name()));
    // The server's own wording of the query, taken before any edit; both edits below are measured
    // against it. The memo shows the query laid out differently, so its text is no substitute.
    const QString definition = ViewColumn(u"VIEW_DEFINITION"_s, u"cte"_s);
    test::Boxes boxes;
    Choose(u"cte"_s);
    Run<TDView>("aDEditView", {[&](TDView *d) {
                    EXPECT_FALSE(d->FBOk->isEnabled()) << "nothing changed yet";
                    EXPECT_TRUE(TabShown(d->PageControl, d->TSSource));
                    // Laid out for reading.
                    EXPECT_TRUE(d->FStatement->text().contains(u"\n  where"_s)) << d->FStatement->text().toStdString();
                    Click(d->FSecurityInvoker);
                    EXPECT_TRUE(d->FBOk->isEnabled());
                    // Changing a field and editing the source are exclusive ways to alter the
                    // object, so the Source page disappears as soon as a field has changed.
                    EXPECT_FALSE(TabShown(d->PageControl, d->TSSource));
                    return Press::Ok;
                }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(ViewColumn(u"SECURITY_TYPE"_s, u"cte"_s), u"INVOKER"_s);
    EXPECT_EQ(ViewColumn(u"VIEW_DEFINITION"_s, u"cte"_s), definition);

    // A new name; the old one is gone.
    Choose(u"cte"_s);
    Run<TDView>("aDEditView", {[&](TDView *d) {
                    Type(d->FName, u"renamed"_s);
                    return Press::Ok;
                }});
    // The definition must arrive under the new name word for word, though only the name was typed.
    EXPECT_EQ(ViewColumn(u"VIEW_DEFINITION"_s, u"renamed"_s), definition);
    EXPECT_TRUE(ViewColumn(u"VIEW_DEFINITION"_s, u"cte"_s).isNull());
}

TEST_F(StoredObjectEditorsTest, TheRecordsAreCountedOncePerShowingAndEscStopsTheCount)
{
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1), (2), (3)"_s.arg(db.Name()));
    side.Query(u"CREATE VIEW `%1`.v AS SELECT a FROM `%1`.t"_s.arg(db.Name()));
    // TEMPTABLE makes the server fill a temporary table before counting, so the COUNT has to go
    // through the SLEEP. A merged view could leave the server free to count without evaluating it.
    side.Query(u"CREATE ALGORITHM=TEMPTABLE VIEW `%1`.slow AS SELECT SLEEP(20) AS s"_s.arg(db.Name()));
    Choose(u"v"_s);
    Record();
    Run<TDView>("aDEditView", {[&](TDView *d) {
                    ShowPage(d->PageControl, d->TSInformations);
                    EXPECT_EQ(d->FRecordCount->text(), u"3"_s);
                    // Leaves the page and returns to it within the same opening; the number must
                    // still be there, and the statement count after Run shows whether it was
                    // fetched again.
                    ShowPage(d->PageControl, d->TSBasics);
                    ShowPage(d->PageControl, d->TSInformations);
                    EXPECT_EQ(d->FRecordCount->text(), u"3"_s);
                    return Press::Cancel;
                }});
    EXPECT_EQ(Sent(u"COUNT(*)"_s), 1) << sent.join(u'\n').toStdString();

    Choose(u"slow"_s);
    QElapsedTimer timer;
    timer.start();
    Run<TDView>("aDEditView", {[&](TDView *d) {
                    // Armed before the page is shown, because showing it starts the count. The key
                    // arrives about 300 ms later, long before SLEEP(20) would end. With the dialog
                    // as context object, the timer does not fire once the dialog is destroyed.
                    QTimer::singleShot(300, d, [d] { QTest::keyClick(d, Qt::Key_Escape); });
                    ShowPage(d->PageControl, d->TSInformations);
                    // The placeholder stands where a number would be if the count had finished.
                    EXPECT_EQ(d->FRecordCount->text(), u"???"_s);
                    EXPECT_TRUE(d->isVisible()) << "Esc stopped the count, not the dialog";
                    return Press::Cancel;
                }});
    // A count that ran to its end would take at least 20 seconds, so a limit of 15 tells a stopped
    // count from a completed one and leaves room for a slow machine.
    EXPECT_LT(timer.elapsed(), 15000);
}

// ---------------------------------------------------------------------------------------------
// Routines

TEST_F(StoredObjectEditorsTest, ARoutineChangesItsSecurityOrItsSourceAndAFailureKeepsTheOldOne)
{
    // The backtick has to be doubled inside a quoted identifier, as in the CREATE below, but
    // stands single in information_schema and in the object list. The name thus checks the quoting
    // of every statement the editor builds from it.
    const QString name = u"odd`name"_s;
    side.Query(u"CREATE DEFINER = CURRENT_USER PROCEDURE `%1`.`odd``name`() COMMENT 'first line\nsecond line' "
               "BEGIN SELECT 1; SELECT 2; END"_s.arg(db.Name()));
    test::Boxes boxes;

    // Security alone: the comment of two lines stays as it was.
    ChooseInList(name);
    Run<TDRoutine>("aDEditRoutine", {[&](TDRoutine *d) {
                       // The one-line field shows the line break as a space. Writing the field's
                       // text back would therefore flatten the comment, which the check of
                       // ROUTINE_COMMENT after this edit would catch.
                       EXPECT_EQ(d->FComment->text(), u"first line second line"_s);
                       EXPECT_FALSE(d->FBOk->isEnabled()) << "loading the source is no edit";
                       EXPECT_TRUE(TabShown(d->PageControl, d->TSSource));
                       Click(d->FSecurityInvoker);
                       EXPECT_TRUE(d->FBOk->isEnabled());
                       EXPECT_FALSE(TabShown(d->PageControl, d->TSSource));
                       EXPECT_FALSE(TabShown(d->PageControl, d->TSInformations));
                       return Press::Ok;
                   }});
    EXPECT_EQ(RoutineColumn(u"SECURITY_TYPE"_s, name), u"INVOKER"_s);
    EXPECT_EQ(RoutineColumn(u"ROUTINE_COMMENT"_s, name), u"first line\nsecond line"_s);

    // The source as the server gives it, definer and all, edited and saved.
    ChooseInList(name);
    Run<TDRoutine>("aDEditRoutine", {[&](TDRoutine *d) {
                       const QString source = d->FSource->text();
                       EXPECT_TRUE(source.contains(u"DEFINER="_s)) << source.toStdString();
                       ShowPage(d->PageControl, d->TSSource);
                       Paste(d->FSource, QString(source).replace(u"SELECT 2"_s, u"SELECT 3"_s));
                       EXPECT_TRUE(d->FBOk->isEnabled());
                       // The reverse of the edit before: once the source has changed, the field
                       // pages go and the comment field is locked, so the two kinds of edit cannot
                       // be mixed in one save.
                       EXPECT_FALSE(TabShown(d->PageControl, d->TSBasics));
                       EXPECT_FALSE(TabShown(d->PageControl, d->TSInformations));
                       EXPECT_FALSE(d->FComment->isEnabled());
                       return Press::Ok;
                   }});
    // Covers both edits so far. The refused edit below then accounts for the single box counted at
    // the end.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_TRUE(RoutineColumn(u"ROUTINE_DEFINITION"_s, name).contains(u"SELECT 3"_s));

    // A syntax error: the old routine stays and the typed text comes back.
    const QString broken = u"CREATE PROCEDURE `odd``name`() BEGIN SELEC 4; END"_s;
    ChooseInList(name);
    const int opened = Run<TDRoutine>("aDEditRoutine", {[&](TDRoutine *d) {
                                                            ShowPage(d->PageControl, d->TSSource);
                                                            Paste(d->FSource, broken);
                                                            return Press::Ok;
                                                        },
                                                        [&](TDRoutine *d) {
                                                            // Trimmed, so white space around the text may differ
                                                            // while the text itself may not.
                                                            EXPECT_EQ(d->FSource->text().trimmed(), broken);
                                                            return Press::Cancel;
                                                        }});
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(boxes.texts.size(), 1);
    // SELECT 3 comes from the previous, successful edit, so this is the routine as it was just
    // before the failure.
    EXPECT_TRUE(RoutineColumn(u"ROUTINE_DEFINITION"_s, name).contains(u"SELECT 3"_s));
}

// Accounts a test made, dropped when it ends.
struct DroppedUsers {
    // A reference, so the connection must outlive this object. It does in the tests: this is a
    // local, while `side` belongs to the fixture.
    test::SideConnection &side;
    QStringList users;
    // Runs as well when an ASSERT leaves the test early. IF EXISTS covers a test that ends before
    // its accounts were created. Accounts belong to the whole server, so dropping the test
    // database would not remove them.
    ~DroppedUsers()
    {
        for (const QString &user : users)
            side.Query(u"DROP USER IF EXISTS '%1'@'%'"_s.arg(user));
    }
};

// Properties from the object list in its List style, where nothing reads the routine's text
// before the editor: a comment typed on the General page only alters, a new text replaces the
// routine in place, and a grant on it survives both. Its maker holds ALTER ROUTINE on it alone, as the
// server grants a maker: a DROP would take every grant on the routine along.
TEST_F(StoredObjectEditorsTest, ARoutineKeepsItsCommentSecurityAndGrantsThroughEitherEdit)
{
    // The last two underscore-separated parts of the database name: a name ending in _12_34 gives
    // 12_34. Accounts are shared across the server, so this ties their names to this test's
    // database.
    const QString suffix = db.Name().section(u'_', -2);
    const QString owner = u"vxo_"_s + suffix, reader = u"vxe_"_s + suffix;
    const DroppedUsers dropUsers{side, {owner, reader}};
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'pw'"_s.arg(owner));
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(reader));
    side.Query(u"GRANT SELECT, CREATE ROUTINE ON `%1`.* TO '%2'@'%'"_s.arg(db.Name(), owner));
    // The owner is made the definer too, since recreating a routine under another account's
    // definer takes a privilege this account is not given.
    side.Query(u"CREATE DEFINER = '%2'@'%' PROCEDURE `%1`.p() BEGIN SELECT 1; END"_s.arg(db.Name(), owner));
    // The server grants these to the account that creates a routine. Here the second connection
    // creates it, so the owner has to receive them explicitly.
    side.Query(u"GRANT EXECUTE, ALTER ROUTINE ON PROCEDURE `%1`.p TO '%2'@'%'"_s.arg(db.Name(), owner));
    side.Query(u"GRANT EXECUTE ON PROCEDURE `%1`.p TO '%2'@'%'"_s.arg(db.Name(), reader));
    // Reads the grant's row itself: a DROP of the routine would remove that row, and recreating
    // the routine would not bring it back.
    const auto readerGrant = [&] {
        return side.Value(u"SELECT Proc_priv FROM mysql.procs_priv WHERE Db = '%1' AND User = '%2' AND Routine_name = 'p'"_s
                              .arg(db.Name(), reader));
    };
    // Opened before the first selection, which would otherwise start a session under the fixture's
    // default account.
    client = Open(AddSession(u"Owner"_s, owner, u"pw"_s));
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    Record();
    Action(u"aVList"_s)->trigger();

    ChooseInList(u"p"_s);
    Run<TDRoutine>("aDEditRoutine", {[&](TDRoutine *d) {
                       Click(d->FSecurityInvoker);
                       return Press::Ok;
                   }});
    ChooseInList(u"p"_s);
    Run<TDRoutine>("aDEditRoutine", {[&](TDRoutine *d) {
                       EXPECT_TRUE(d->FComment->text().isEmpty());
                       Type(d->FComment, u"typed by hand"_s);
                       EXPECT_TRUE(d->FBOk->isEnabled());
                       return Press::Ok;
                   }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    // Counts both edits made since Record, the security change and the comment.
    EXPECT_EQ(Sent(u"DROP PROCEDURE"_s), 0);
    EXPECT_EQ(RoutineColumn(u"ROUTINE_COMMENT"_s, u"p"_s), u"typed by hand"_s);
    // The security was set in the first edit and not touched in the second, so the comment edit
    // must have left it alone.
    EXPECT_EQ(RoutineColumn(u"SECURITY_TYPE"_s, u"p"_s), u"INVOKER"_s);
    EXPECT_EQ(readerGrant(), u"Execute"_s);

    // A new body: the comment and security the text carries stay, and so does the grant.
    ChooseInList(u"p"_s);
    Run<TDRoutine>("aDEditRoutine", {[&](TDRoutine *d) {
                       const QString source = d->FSource->text();
                       ShowPage(d->PageControl, d->TSSource);
                       // The text fetched from the server already carries the COMMENT and SQL
                       // SECURITY clauses, and just the number in the body is exchanged.
                       Paste(d->FSource, QString(source).replace(u"SELECT 1"_s, u"SELECT 2"_s));
                       return Press::Ok;
                   }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Sent(u"DROP PROCEDURE"_s), 0);
    EXPECT_TRUE(RoutineColumn(u"ROUTINE_DEFINITION"_s, u"p"_s).contains(u"SELECT 2"_s));
    EXPECT_EQ(RoutineColumn(u"ROUTINE_COMMENT"_s, u"p"_s), u"typed by hand"_s);
    EXPECT_EQ(RoutineColumn(u"SECURITY_TYPE"_s, u"p"_s), u"INVOKER"_s);
    EXPECT_EQ(readerGrant(), u"Execute"_s);
}

// A text that makes another routine cannot replace this one in place: the old one is dropped, and
// its grants with it. The editor says so before OK runs anything; No keeps the routine untouched.
// (A text that replaces it in place asks nothing: the test above.)
TEST_F(StoredObjectEditorsTest, ASourceThatDropsTheRoutineAsksFirst)
{
    const QString reader = u"vxd_"_s + db.Name().section(u'_', -2);
    const DroppedUsers dropUsers{side, {reader}};
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(reader));
    side.Query(u"CREATE PROCEDURE `%1`.p() BEGIN SELECT 1; END"_s.arg(db.Name()));
    side.Query(u"GRANT EXECUTE ON PROCEDURE `%1`.p TO '%2'@'%'"_s.arg(db.Name(), reader));
    // Counts rows for the reader in this database and answers text, hence the comparison with "1"
    // below.
    const auto grants = [&] {
        return side.Value(u"SELECT COUNT(*) FROM mysql.procs_priv WHERE Db = '%1' AND User = '%2'"_s.arg(db.Name(), reader));
    };
    const auto renameTo = [&](const QString &name) {
        // The name is copied into the turn because the parameter is a reference to the caller's
        // temporary; the turn does not depend on how long that lives.
        return [&, name](TDRoutine *d) {
            const QString source = d->FSource->text();
            ShowPage(d->PageControl, d->TSSource);
            Paste(d->FSource, QString(source).replace(u"PROCEDURE `p`"_s, u"PROCEDURE `%1`"_s.arg(name)));
            // A replace that finds no match leaves the text as it was. This catches a source whose
            // header is not written as PROCEDURE `p`, which would otherwise make the edit a
            // harmless one that asks nothing.
            EXPECT_TRUE(d->FSource->text().contains(name)) << source.toStdString();
            return Press::Ok;
        };
    };
    // Opens the window, which Record on the next line needs.
    Choose();
    Record();
    {
        // Answers the question with No. The block limits it to this half, so the second half can
        // answer Yes with a fresh list of texts.
        test::Boxes boxes(IDNO);
        ChooseInList(u"p"_s);
        // Two openings: after No the editor comes back with nothing saved, and the second turn
        // cancels it.
        EXPECT_EQ(Run<TDRoutine>("aDEditRoutine", {renameTo(u"q"_s),
                                                   [&](TDRoutine *d) {
                                                       EXPECT_TRUE(d->isVisible()) << "No keeps the editor";
                                                       return Press::Cancel;
                                                   }}),
                  2);
        // An ASSERT, because the next line takes the first element of the list.
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().contains(u"rights granted on it are lost"_s)) << boxes.texts.first().toStdString();
        EXPECT_EQ(Sent(u"DROP PROCEDURE"_s), 0);
        // Selecting the name by itself is a plain test of existence: it gives p while the routine
        // is there and null otherwise.
        EXPECT_EQ(RoutineColumn(u"ROUTINE_NAME"_s, u"p"_s), u"p"_s);
        EXPECT_EQ(grants(), u"1"_s);
    }
    {
        test::Boxes boxes(IDYES);
        ChooseInList(u"p"_s);
        // One opening is enough after Yes: the save goes through and the editor stays closed.
        EXPECT_EQ(Run<TDRoutine>("aDEditRoutine", {renameTo(u"q"_s)}), 1);
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(RoutineColumn(u"ROUTINE_NAME"_s, u"p"_s), QString());
        EXPECT_EQ(RoutineColumn(u"ROUTINE_NAME"_s, u"q"_s), u"q"_s);
    }
}

TEST_F(StoredObjectEditorsTest, ANewRoutineIsItsTypedSource)
{
    Choose();
    Run<TDRoutine>("aDCreateRoutine", {[&](TDRoutine *d) {
                       EXPECT_EQ(d->windowTitle(), u"Add Routine"_s);
                       EXPECT_FALSE(TabShown(d->PageControl, d->TSBasics));
                       // With the field pages hidden, the typed statement is the whole definition,
                       // so the editor must open directly on its source.
                       EXPECT_EQ(d->PageControl->currentWidget(), d->TSSource);
                       Paste(d->FSource, u"create function twice(x int) returns int return x * 2; select 1"_s);
                       EXPECT_FALSE(d->FBOk->isEnabled()) << "two statements";
                       // The same function with a closing semicolon and nothing after it still
                       // counts as one statement, so OK becomes available.
                       Paste(d->FSource, u"create function twice(x int) returns int return x * 2;"_s);
                       EXPECT_TRUE(d->FBOk->isEnabled());
                       return Press::Ok;
                   }});
    // No field asked for the type; the server took it from the statement.
    EXPECT_EQ(RoutineColumn(u"ROUTINE_TYPE"_s, u"twice"_s), u"FUNCTION"_s);
}

// ---------------------------------------------------------------------------------------------
// Events (the scheduler stays off: nothing runs)

TEST_F(StoredObjectEditorsTest, LongIntervalsSurviveACommentEdit)
{
    // Both numbers exceed what a calendar-like split would hold: 120 minutes could turn into 2
    // hours, and 500 days into months or a year and a rest. Each has to appear whole in its own
    // spin box and go back in the same unit.
    side.Query(u"CREATE EVENT `%1`.days ON SCHEDULE EVERY 500 DAY DO DO 1"_s.arg(db.Name()));
    side.Query(u"CREATE EVENT `%1`.minutes ON SCHEDULE EVERY 120 MINUTE DO DO 1"_s.arg(db.Name()));
    test::Boxes boxes;
    for (const auto &[event, spin, value] : {std::tuple{u"days"_s, u"FIntervalDay"_s, 500},
                                             std::tuple{u"minutes"_s, u"FIntervalMinute"_s, 120}}) {
        ChooseInList(event);
        Run<TDEvent>("aDEditEvent", {[&](TDEvent *d) {
                         EXPECT_TRUE(d->FMultipleExecution->isChecked());
                         // The box is found by its object name, so the table above must spell
                         // these names exactly as the dialog sets them.
                         EXPECT_EQ(d->findChild<QSpinBox *>(spin)->value(), value);
                         // Typed without clearing first, since the events were created without a
                         // comment.
                         QTest::keyClicks(d->FComment, u"note"_s);
                         return Press::Ok;
                     }});
        EXPECT_EQ(EventColumn(u"EVENT_COMMENT"_s, event), u"note"_s);
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    // Read from the CREATE statement, where number and unit stand together, so an equal interval
    // in another unit would fail.
    EXPECT_TRUE(CreateEvent(u"days"_s).contains(u"EVERY 500 DAY"_s)) << CreateEvent(u"days"_s).toStdString();
    EXPECT_TRUE(CreateEvent(u"minutes"_s).contains(u"EVERY 120 MINUTE"_s)) << CreateEvent(u"minutes"_s).toStdString();
}

TEST_F(StoredObjectEditorsTest, ANewOneTimeEventRunsAtThePickedDateAndTimeAndIsDroppedAfterwards)
{
    // Three days ahead keeps the execution time in the future, even if midnight passes during the
    // test. A past time would make the server drop this event at once, as another test below
    // relies on.
    const QDate day = QDate::currentDate().addDays(3);
    Choose();
    Run<TDEvent>("aDCreateEvent", {[&](TDEvent *d) {
                     EXPECT_EQ(d->windowTitle(), u"Add Event"_s);
                     EXPECT_EQ(d->FName->text(), u"NewEvent"_s);
                     EXPECT_TRUE(d->FSingleExecution->isChecked());
                     EXPECT_EQ(d->FPreserve->text(), u"Delete"_s);
                     EXPECT_TRUE(d->FPreserve->isChecked()) << "a new event is dropped after its run";
                     // Start and end belong to a recurring schedule, so the start date is locked
                     // while one-time execution is chosen.
                     EXPECT_FALSE(d->FStartDate->isEnabled());
                     Type(d->FName, u"once"_s);
                     d->FExecuteDate->setDate(day);
                     d->FExecuteTime->setTime(QTime(10, 30));
                     Paste(d->FStatement, u"do 1"_s);
                     return Press::Ok;
                 }});
    // The server reports date and time with seconds: 4 January 2031 would read 2031-01-04
    // 10:30:00.
    EXPECT_EQ(EventColumn(u"EXECUTE_AT"_s, u"once"_s), day.toString(Qt::ISODate) + u" 10:30:00"_s);
    EXPECT_EQ(EventColumn(u"ON_COMPLETION"_s, u"once"_s), u"NOT PRESERVE"_s);
}

TEST_F(StoredObjectEditorsTest, ARecurringEventBecomesOneTimeWithoutItsStartAndEnd)
{
    // Dates years ahead, because the server refuses or drops events whose end has already passed.
    side.Query(u"CREATE EVENT `%1`.daily ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 08:00:00' "
               "ENDS '2032-01-01 00:00:00' ON COMPLETION NOT PRESERVE DO DO 1"_s.arg(db.Name()));
    ChooseInList(u"daily"_s);
    Run<TDEvent>("aDEditEvent", {[&](TDEvent *d) {
                     EXPECT_TRUE(d->FStartEnabled->isChecked());
                     EXPECT_TRUE(d->FStartDate->isEnabled());
                     EXPECT_EQ(d->FStartDate->date(), QDate(2031, 1, 1));
                     EXPECT_EQ(d->FStartTime->time(), QTime(8, 0));
                     EXPECT_TRUE(d->FEndEnabled->isChecked());
                     // Checked corresponds to ON COMPLETION NOT PRESERVE, the reverse of what the
                     // field's name suggests.
                     EXPECT_TRUE(d->FPreserve->isChecked());
                     // The start and end keep their values in the dialog but no longer apply.
                     // Those leftovers must not reach the statement, which the STARTS and ENDS
                     // checks after Run confirm.
                     Click(d->FSingleExecution);
                     EXPECT_FALSE(d->FStartDate->isEnabled());
                     d->FExecuteDate->setDate(QDate(2033, 5, 6));
                     d->FExecuteTime->setTime(QTime(7, 0));
                     // Kept after its run.
                     Click(d->FPreserve);
                     return Press::Ok;
                 }});
    EXPECT_EQ(EventColumn(u"EVENT_TYPE"_s, u"daily"_s), u"ONE TIME"_s);
    // The type read above shows that the row exists, so null here means the column is NULL and not
    // that the event is missing.
    EXPECT_TRUE(EventColumn(u"STARTS"_s, u"daily"_s).isNull());
    EXPECT_TRUE(EventColumn(u"ENDS"_s, u"daily"_s).isNull());
    EXPECT_EQ(EventColumn(u"EXECUTE_AT"_s, u"daily"_s), u"2033-05-06 07:00:00"_s);
    EXPECT_EQ(EventColumn(u"ON_COMPLETION"_s, u"daily"_s), u"PRESERVE"_s);
}

TEST_F(StoredObjectEditorsTest, ARefusedNewEventReopensAsNew)
{
    test::Boxes boxes;
    Choose();
    Record();
    const int opened = Run<TDEvent>("aDCreateEvent", {[&](TDEvent *d) {
                                                          Type(d->FName, u"taken"_s);
                                                          Click(d->FMultipleExecution);
                                                          Type(d->FIntervalHour, 2);
                                                          Paste(d->FStatement, u"do 1"_s);
                                                          // Meanwhile another session takes the name.
                                                          side.Query(u"CREATE EVENT `%1`.taken ON SCHEDULE EVERY 1 DAY DO DO 2"_s.arg(db.Name()));
                                                          // The name was free when the editor opened and is
                                                          // taken by now, so the refusal comes from the server
                                                          // at the moment of saving.
                                                          return Press::Ok;
                                                      },
                                                      [&](TDEvent *d) {
                                                          EXPECT_EQ(boxes.texts.size(), 1);
                                                          EXPECT_EQ(d->windowTitle(), u"Add Event"_s);
                                                          // An event of this name does exist on the server
                                                          // now, but it is not the one being edited. The pages
                                                          // for existing objects must stay hidden, and the
                                                          // fields below must hold what was typed.
                                                          EXPECT_FALSE(TabShown(d->PageControl, d->TSInformations));
                                                          EXPECT_FALSE(TabShown(d->PageControl, d->TSSource));
                                                          EXPECT_EQ(d->FName->text(), u"taken"_s);
                                                          EXPECT_TRUE(d->FMultipleExecution->isChecked());
                                                          EXPECT_EQ(d->FIntervalHour->value(), 2);
                                                          EXPECT_EQ(d->FStatement->text(), u"do 1"_s);
                                                          return Press::Cancel;
                                                      }});
    EXPECT_EQ(opened, 2);
    // The editor must not read the other session's event while coming back. The helper used on the
    // next line queries over the second connection, so it does not enter this count.
    EXPECT_EQ(Sent(u"SHOW CREATE EVENT"_s), 0);
    // DO 2 is the body the other session gave it; the refused save must not have replaced it with
    // DO 1.
    EXPECT_TRUE(CreateEvent(u"taken"_s).contains(u"DO DO 2"_s));
}

TEST_F(StoredObjectEditorsTest, APastOneTimeEventThatTheServerDropsIsOneNoteAndNoSuccess)
{
    test::Boxes boxes;
    Choose();
    const int opened = Run<TDEvent>("aDCreateEvent", {[&](TDEvent *d) {
                                                          Type(d->FName, u"gone"_s);
                                                          // A new event is set to be dropped after its run, so
                                                          // with a time in the past the server accepts the
                                                          // CREATE with a note and keeps no event. There is no
                                                          // error to react to.
                                                          d->FExecuteDate->setDate(QDate(2001, 1, 1));
                                                          Paste(d->FStatement, u"do 1"_s);
                                                          return Press::Ok;
                                                      },
                                                      [&](TDEvent *d) {
                                                          EXPECT_EQ(d->FName->text(), u"gone"_s);
                                                          return Press::Cancel;
                                                      }});
    // The second opening shows that the save did not count as done, although the statement itself
    // succeeded.
    EXPECT_EQ(opened, 2);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().contains(u"dropped"_s)) << boxes.texts.front().toStdString();
    // Null because no row exists: the server did not keep the event.
    EXPECT_TRUE(EventColumn(u"EVENT_NAME"_s, u"gone"_s).isNull());
}

} // namespace
} // namespace vx
