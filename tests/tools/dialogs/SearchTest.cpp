// The find and replace wizard against the test server: the hit list and its running totals,
// a hit opened in a client window, the replace run with its backup and its errors, what a
// session-wide run leaves alone, the stored texts and options, and the preset from a window.

#include "tools/dialogs/DSearch.h"
#include "tools/dialogs/ToolDialogs.h"

#include "access/MySQLMonitor.h"
#include "app/dialogs/DDBLogin.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connections.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogDriver.h"
#include "tests/tools/dialogs/LimitedAccount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace vx::test {
namespace {

// Every statement a connection sends while it lives, the tools' silent ones too.
class Recorder {
public:
    // The monitor gets its flag and its callback before it is registered, so the connection never
    // meets one that is half set up. The callback holds this object's address, so a recorder has
    // to stay where it was built until its destructor runs.
    explicit Recorder(TCConnection &connection) : connection_(connection)
    {
        monitor_.Active = true;
        monitor_.OnMonitor = [this](TMySQLConnection *, const QString &text) { statements.append(text); };
        connection_.RegisterMonitor(&monitor_);
    }
    // Unregistering goes through the stored reference, so the connection has to outlive the
    // recorder. A test that lets the connection go earlier must end the recorder first, as the
    // session-wide replace does with an inner block.
    ~Recorder() { connection_.UnRegisterMonitor(&monitor_); }
    // Statements in the order they were reported. It grows until a test clears it, so a test that
    // cares about one step clears it right before that step or copies it right after.
    QStringList statements;

private:
    TCConnection &connection_;
    TMySQLMonitor monitor_;
};

// Fixture with two databases, each holding a users table of known names, which the tests search
// and rewrite through the real wizard. Expected results are computed from these rows, so a change
// to them changes the numbers in the tests. The wizard is modal: a test hands its clicks to
// WhenShown first, then triggers the action, and checks the server and the preferences once the
// action has returned.
class SearchTest : public ClientFixture {
protected:
    void SetUp() override
    {
        // Before the main window looks which tool actions have a dialog.
        RegisterToolDialogs();
        ClientFixture::SetUp();
        const auto users = [this](const QString &database, const QStringList &names) {
            // The ids run from 1 in the order of the list, so Names(), which sorts by id, gives
            // the names back in that same order. Every note is 'x', so a search for "ann" or "a"
            // finds its hits in the name column alone.
            side.Query(u"CREATE TABLE `%1`.users (id INT PRIMARY KEY, name VARCHAR(40), note VARCHAR(40))"_s.arg(
                database));
            for (int i = 0; i < names.size(); ++i)
                side.Query(u"INSERT INTO `%1`.users VALUES (%2, '%3', 'x')"_s.arg(database).arg(i + 1).arg(names[i]));
        };
        // Without regard to case, "ann" is in three names here (Ann Smith, Joann, ann) and in two
        // of the second database (Hannah, Anne). With case it would be in two and one.
        users(db.Name(), {u"Ann Smith"_s, u"Joann"_s, u"ann"_s, u"Bob"_s});
        users(db2.Name(), {u"Hannah"_s, u"Anne"_s, u"Carl"_s});
    }

    static TDSearch *Wizard() { return qobject_cast<TDSearch *>(QApplication::activeModalWidget()); }

    // Clicks a node as a user does: the click selects it and its children are read.
    static void ClickNode(TSessionTree &tree, const QModelIndex &node, Qt::KeyboardModifiers modifiers = {})
    {
        // The click goes to a point of the viewport, so the node must be scrolled into view before
        // its rectangle is taken.
        tree.scrollTo(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, tree.visualRect(node).center());
        // Reading a node's children may take a while, so the helper waits up to three seconds for
        // it. A field has nothing below it and ends the wait by its level. The outcome isn't
        // asserted here; a caller notices a node that did not load through its own expectations.
        Eventually(3000, [&] {
            return tree.Model().Loaded(node) || tree.Model().Level(node) == TSessionTreeModel::lvField;
        });
    }
    static void ClickButton(QWidget *wizard, const char *name)
    {
        auto *button = wizard->findChild<QPushButton *>(QString::fromLatin1(name));
        // A fatal assertion leaves just this helper, not the test that called it: the failure is
        // recorded and the caller's next line still runs. It also needs a function without a
        // return value. A disabled button counts as a failure, since clicking it would do nothing.
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QPushButton *Button(QWidget *wizard, const char *name)
    {
        return wizard->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static void Type(QWidget *wizard, const char *box, const QString &text) { test::TypeIntoBox(wizard, box, text); }
    static void SetChecked(QWidget *wizard, const char *box, bool checked) { test::CheckBySpace(wizard, box, checked); }
    static QStringList Rows(QWidget *wizard)
    {
        QStringList rows;
        auto *list = wizard->findChild<QListWidget *>(u"FTables"_s);
        for (int i = 0; i < list->count(); ++i)
            rows.append(list->item(i)->text());
        return rows;
    }
    static void DoubleClickRow(QWidget *wizard, int row)
    {
        auto *list = wizard->findChild<QListWidget *>(u"FTables"_s);
        const QRect rect = list->visualItemRect(list->item(row));
        // A real double click begins with a plain click, so one is sent first to the same spot.
        // The row must exist, because its item is used to find the rectangle; callers check the
        // number of rows beforehand.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Expands the session and selects its databases named, in tree order.
    static void SelectDatabases(TDSearch *wizard, const QString &session, const QStringList &databases)
    {
        // An invalid index stands for the root, so the session is looked up on the top level. It
        // has to be clicked before its databases can be found, because a node's children are read
        // on demand.
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndex node = model.Child({}, session);
        ClickNode(wizard->Tree(), node);
        // The first database is clicked without a modifier, which replaces the session in the
        // selection; the later ones are clicked with Ctrl and join it. For two databases this ends
        // with two selected nodes and the session no longer among them.
        Qt::KeyboardModifiers modifiers;
        for (const QString &database : databases) {
            ClickNode(wizard->Tree(), model.Child(node, database), modifiers);
            modifiers = Qt::ControlModifier;
        }
    }
    // The names are read over the test's own connection, so they show what is stored on the server
    // and not what the wizard believes it wrote.
    QStringList Names(const QString &database, const QString &table = u"users"_s)
    {
        QStringList names;
        for (const QStringList &row : side.Query(u"SELECT name FROM `%1`.`%2` ORDER BY id"_s.arg(database, table)))
            names.append(row.at(0));
        return names;
    }

    // Separate from the connections of the application, so it can prepare tables and look at
    // results without showing up in a recorder or in the count of the application's connections.
    SideConnection side;
    TestDatabase db, db2;
};

TEST_F(SearchTest, HitRowsCarryTheRunsTotalAndNoHitGivesTheMessage)
{
    // A backup of an earlier replace is never searched.
    side.Query(u"CREATE TABLE `%1`.users_bak (id INT PRIMARY KEY, name VARCHAR(40))"_s.arg(db.Name()));
    // This row would match the search below. If the backup were searched, the database would add 4
    // hits instead of 3 and the running totals would no longer fit.
    side.Query(u"INSERT INTO `%1`.users_bak VALUES (1, 'ann')"_s.arg(db.Name()));
    ASSERT_NE(AddSession(u"Full"_s), nullptr);
    Boxes boxes;
    bool ran = false;
    // The steps are handed over before the action is triggered, because trigger() returns only
    // after the wizard has closed. The flag proves that they ran: without it, a wizard that never
    // appeared would leave its expectations unchecked and the test green.
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        ran = true;
        EXPECT_EQ(wizard->windowTitle(), u"Search"_s);
        EXPECT_FALSE(Button(wizard, "FBForward")->isEnabled());
        SelectDatabases(wizard, u"Full"_s, {db.Name(), db2.Name()});
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndex full = model.Child({}, u"Full"_s);
        EXPECT_EQ(wizard->Tree().SelectedNodes().size(), 2);
        const QModelIndex first = model.Child(full, db.Name());
        EXPECT_EQ(model.rowCount(first), 1); // users, not its backup
        ClickButton(wizard, "FBForward");
        // Going forward leads to the page with the text, where the same button becomes Finish. It
        // stays disabled until there is something to search for.
        EXPECT_FALSE(Button(wizard, "FBForward")->isEnabled());
        SetChecked(wizard, "FFMatchCase", false);
        Type(wizard, "FFFindText", u"ann"_s);
        EXPECT_EQ(Button(wizard, "FBForward")->text(), u"&Finish"_s);
        ClickButton(wizard, "FBForward");
        // In tree order; each number is the total found so far.
        const bool dbFirst = first.row() < model.Child(full, db2.Name()).row();
        // Which database comes first depends on their names, so both orders are prepared. The
        // second number includes the first: 3 and then 3 + 2 = 5, or 2 and then 2 + 3 = 5.
        const QStringList expected = dbFirst ? QStringList{db.Name() + u".users (3)"_s, db2.Name() + u".users (5)"_s}
                                             : QStringList{db2.Name() + u".users (2)"_s, db.Name() + u".users (5)"_s};
        EXPECT_EQ(Rows(wizard), expected);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        EXPECT_EQ(Button(wizard, "FBCancel")->text(), u"Close"_s);
        // Again without a hit: the message, and the wizard stays.
        ClickButton(wizard, "FBBack");
        // The button reads Close only while a finished run is shown; going back to the options
        // turns it into Cancel again.
        EXPECT_EQ(Button(wizard, "FBCancel")->text(), u"Cancel"_s);
        Type(wizard, "FFFindText", u"zzz"_s);
        ClickButton(wizard, "FBForward");
        EXPECT_EQ(boxes.texts, QStringList{u"Text not found: \"zzz\""_s});
        EXPECT_TRUE(Rows(wizard).isEmpty());
        EXPECT_TRUE(wizard->isVisible());
        ClickButton(wizard, "FBCancel"); // Close
    });
    Action(u"aTFind"_s)->trigger();
    EXPECT_TRUE(ran);
    // The second search came last, so its text heads the list of recent texts, although it found
    // nothing.
    EXPECT_EQ(main_->Preferences().Find->FindTextMRU.Value(0), u"zzz"_s);
    // No client window is open in this test, so a count of zero means that the wizard gave back
    // the connection it had opened for its tree.
    EXPECT_EQ(main_->Connections().Count(), 0);
}

TEST_F(SearchTest, ARunThatFailsShowsItsErrorRatherThanNoHit)
{
    ASSERT_NE(AddSession(u"Full"_s), nullptr);
    Boxes boxes;
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        SelectDatabases(wizard, u"Full"_s, {db.Name()});
        ClickButton(wizard, "FBForward");
        SetChecked(wizard, "FFRegExpr", true);
        // The open parenthesis is never closed, so the expression cannot be compiled and the run
        // fails instead of finding nothing.
        Type(wizard, "FFFindText", u"(ann"_s);
        ClickButton(wizard, "FBForward");
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTFind"_s)->trigger();
    // Exactly one box: the error must not be followed by the message that the text was not found.
    // The check is fatal because the next line reads the first entry.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(u"The regular expression is not valid"_s)) << boxes.texts[0].toStdString();
}

TEST_F(SearchTest, BlanksAreSearchedAsTypedAndStoredTrimmedWithTheOptions)
{
    // The two notes differ by the blank alone. Searching for " y" finds one row; had the text been
    // trimmed before the search, "y" would match both and the list would say 2.
    side.Query(u"UPDATE `%1`.users SET note = 'x y' WHERE id = 1"_s.arg(db.Name()));
    side.Query(u"UPDATE `%1`.users SET note = 'xy' WHERE id = 2"_s.arg(db.Name()));
    ASSERT_NE(AddSession(u"Full"_s), nullptr);
    Boxes boxes;
    QStringList rows;
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        TSessionTreeModel &model = wizard->TreeModel();
        SelectDatabases(wizard, u"Full"_s, {db.Name()});
        const QModelIndex database = model.Child(model.Child({}, u"Full"_s), db.Name());
        // This plain click replaces the database in the selection, so the run covers a single
        // table.
        ClickNode(wizard->Tree(), model.Child(database, u"users"_s));
        ClickButton(wizard, "FBForward");
        // The boxes start from stored preferences, so each one is set explicitly. The check after
        // the run compares the whole option value, which fits only if match case is on and the
        // other two are off.
        SetChecked(wizard, "FFWholeValue", false);
        SetChecked(wizard, "FFRegExpr", false);
        SetChecked(wizard, "FFMatchCase", true);
        Type(wizard, "FFFindText", u"   "_s);
        EXPECT_TRUE(Button(wizard, "FBForward")->isEnabled()); // blanks are a text
        Type(wizard, "FFFindText", u" y"_s);
        ClickButton(wizard, "FBForward");
        rows = Rows(wizard);
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTFind"_s)->trigger();
    // " y" is in "x y" only; a table node alone gives the bare table name.
    EXPECT_EQ(rows, QStringList{u"users (1)"_s});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    const TPFind &find = *main_->Preferences().Find;
    EXPECT_EQ(find.FindTextMRU.Value(0), u"y"_s);
    EXPECT_EQ(find.Options, unsigned(foMatchCase));
}

TEST_F(SearchTest, ADoubleClickShowsTheHitInTheLastWindowOfItsSessionOrOpensOne)
{
    TSSession *open = AddSession(u"Open"_s);
    TSSession *closed = AddSession(u"Closed"_s);
    ASSERT_TRUE(open && closed);
    TWClient *first = Open(open);
    TWClient *last = Open(open);
    ASSERT_TRUE(first && last);
    // The recorder listens on the first window's connection, yet the test later waits there for
    // the query of the last window's browser. It counts on both windows of the session sharing one
    // connection.
    Recorder recorder(*first->Connection());
    // Finds in the session's database and double-clicks the one hit.
    const auto findAndOpen = [&](const QString &session, const QString &database) {
        bool ran = false;
        WhenShown<TDSearch>([&](TDSearch *wizard) {
            ran = true;
            SelectDatabases(wizard, session, {database});
            ClickButton(wizard, "FBForward");
            Type(wizard, "FFFindText", u"ann"_s);
            ClickButton(wizard, "FBForward");
            ASSERT_EQ(Rows(wizard).size(), 1);
            // The search itself has just read the users table. Clearing here keeps its statements
            // from satisfying the later wait, which is meant for the query of the data browser.
            recorder.statements.clear();
            DoubleClickRow(wizard, 0);
            EXPECT_FALSE(wizard->isVisible());
        });
        QApplication::setActiveWindow(main_.get());
        Action(u"aTFind"_s)->trigger();
        EXPECT_TRUE(ran);
    };

    findAndOpen(u"Open"_s, db.Name());
    // The last window of the session shows the table's data, read by its browser's query.
    EXPECT_TRUE(Eventually(3000, [&] {
        return !recorder.statements.filter(QRegularExpression(u"^SELECT .*`users`"_s)).isEmpty();
    })) << recorder.statements.join(u'\n').toStdString();
    EXPECT_EQ(last->Navigator()->SelectedDatabase(), db.Name());
    EXPECT_EQ(last->Navigator()->SelectedTable(), u"users"_s);
    EXPECT_EQ(last->GetView(), vwDataBrowser);
    EXPECT_NE(first->Navigator()->SelectedTable(), u"users"_s);

    findAndOpen(u"Closed"_s, db2.Name());
    const QList<TWClient *> clients = Clients();
    // Two windows of the other session were open and none of this one, so showing the hit must add
    // exactly one. The new window is taken from the end of the list.
    ASSERT_EQ(clients.size(), 3);
    TWClient *opened = clients.last();
    // The new window is still connecting when the action returns. Its navigator and view are
    // compared only after the opening is over.
    ASSERT_TRUE(Eventually(5000, [opened] { return !opened->Opening(); }));
    EXPECT_EQ(opened->Session(), closed);
    EXPECT_EQ(opened->Navigator()->SelectedDatabase(), db2.Name());
    EXPECT_EQ(opened->Navigator()->SelectedTable(), u"users"_s);
    EXPECT_EQ(opened->GetView(), vwDataBrowser);
}

TEST_F(SearchTest, ReplaceKeepsABackupAndNamesATableWithoutPrimaryKeyInBoxAndList)
{
    side.Query(u"CREATE TABLE `%1`.nokey (name VARCHAR(40))"_s.arg(db.Name()));
    // The row holds the searched text, so the replace has something to write in this table and
    // must refuse it for its missing key.
    side.Query(u"INSERT INTO `%1`.nokey VALUES ('ann')"_s.arg(db.Name()));
    ASSERT_NE(AddSession(u"Full"_s), nullptr);
    // The error box is answered with Ignore, so one refused table does not end the run and the
    // users table can still be checked for its replaced names.
    Boxes boxes(IDIGNORE);
    QString list, counter;
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        EXPECT_EQ(wizard->windowTitle(), u"Replace"_s);
        SelectDatabases(wizard, u"Full"_s, {db.Name()});
        ClickButton(wizard, "FBForward");
        // Rows are written back by their key: only then is a keyless table refused.
        SetChecked(wizard, "FRMatchCase", false);
        SetChecked(wizard, "FRWholeValue", false);
        SetChecked(wizard, "FRRegExpr", false);
        SetChecked(wizard, "FBackup", true);
        Type(wizard, "FRFindText", u"ann"_s);
        Type(wizard, "FReplaceText", u"eve"_s);
        ClickButton(wizard, "FBForward");
        // The error list and the counter belong to the wizard, so their texts are copied while it
        // is still open and compared after the action has returned.
        list = wizard->findChild<QPlainTextEdit *>(u"FErrorMessages"_s)->toPlainText();
        counter = wizard->findChild<QLabel *>(u"FErrors"_s)->text();
        EXPECT_EQ(Button(wizard, "FBCancel")->text(), u"Close"_s);
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTReplace"_s)->trigger();
    const QString message = u"Table \"nokey\" has no primary index."_s;
    EXPECT_EQ(boxes.texts, QStringList{message});
    EXPECT_EQ(list, message);
    EXPECT_EQ(counter, u"1"_s);
    // With match case and whole value off, the text is replaced inside longer names and in either
    // case: "Ann Smith" becomes "eve Smith" and "Joann" becomes "Joeve". The replacement is put in
    // as typed, without taking over the capital letter.
    EXPECT_EQ(Names(db.Name()), (QStringList{u"eve Smith"_s, u"Joeve"_s, u"eve"_s, u"Bob"_s}));
    EXPECT_EQ(Names(db.Name(), u"users_bak"_s), (QStringList{u"Ann Smith"_s, u"Joann"_s, u"ann"_s, u"Bob"_s}));
    EXPECT_EQ(side.Value(u"SELECT name FROM `%1`.nokey"_s.arg(db.Name())), u"ann"_s);
    // The second database was not selected, so its matching names have to be unchanged.
    EXPECT_EQ(Names(db2.Name()), (QStringList{u"Hannah"_s, u"Anne"_s, u"Carl"_s}));
    const TPReplace &stored = *main_->Preferences().Replace;
    EXPECT_TRUE(stored.Backup);
    EXPECT_EQ(stored.FindTextMRU.Value(0), u"ann"_s);
    EXPECT_EQ(stored.ReplaceTextMRU.Value(0), u"eve"_s);
}

TEST_F(SearchTest, ASessionWideReplaceLeavesTheServersOwnSchemasAloneAndGivesItsConnectionBack)
{
    // The server's own schemas readable, so that the session lists them unless it leaves them out.
    LimitedAccount account({db.Name(), db2.Name()}, {u"SELECT ON `mysql`.*"_s, u"SELECT ON `performance_schema`.*"_s,
                                                     u"SELECT ON `sys`.*"_s});
    // The run below covers a whole session. Logging in with the limited account confines its
    // writes to the two databases of this test, whatever else the server holds.
    ASSERT_NE(AddSession(u"Limited"_s, account.Name(), LimitedAccount::Password()), nullptr);
    Boxes boxes(IDIGNORE);
    QStringList statements;
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndex session = model.Child({}, u"Limited"_s);
        ClickNode(wizard->Tree(), session);
        QStringList databases;
        for (int row = 0; row < model.rowCount(session); ++row)
            databases.append(model.Name(model.index(row, 0, session)));
        // The order in the tree depends on the names of the test databases, so both lists are
        // sorted and compared by content.
        databases.sort();
        QStringList own{db.Name(), db2.Name()};
        own.sort();
        EXPECT_EQ(databases, own);
        ClickButton(wizard, "FBForward");
        SetChecked(wizard, "FRMatchCase", false);
        SetChecked(wizard, "FRWholeValue", false);
        SetChecked(wizard, "FRRegExpr", false);
        Type(wizard, "FRFindText", u"a"_s);
        Type(wizard, "FReplaceText", u"o"_s);
        {
            // The inner block ends the recorder before the wizard is closed. Closing gives the
            // connection back, and the recorder's destructor still needs it.
            Recorder recorder(*model.Connection(session));
            ClickButton(wizard, "FBForward");
            statements = recorder.statements;
        }
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTReplace"_s)->trigger();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Names(db.Name()), (QStringList{u"onn Smith"_s, u"Joonn"_s, u"onn"_s, u"Bob"_s}));
    // Here too each "a" is replaced, in either case and several times in one value: "Hannah"
    // becomes "Honnoh".
    EXPECT_EQ(Names(db2.Name()), (QStringList{u"Honnoh"_s, u"onne"_s, u"Corl"_s}));
    // An empty list would let the loop below pass without having looked at a single statement.
    ASSERT_FALSE(statements.isEmpty());
    for (const QString &sql : statements) {
        for (const char *schema : {"mysql", "performance_schema", "sys"})
            EXPECT_FALSE(sql.contains(u"`%1`"_s.arg(QLatin1String(schema)), Qt::CaseInsensitive)) << sql.toStdString();
        // The model reads its definitions there; the run neither searches nor writes there.
        if (sql.contains(u"information_schema"_s, Qt::CaseInsensitive)) {
            EXPECT_FALSE(sql.startsWith(u"USE"_s) || sql.contains(u" LIKE "_s) || sql.startsWith(u"UPDATE"_s))
                << sql.toStdString();
        }
    }
    // The server may take a moment to drop a closed session from its process list, so the count is
    // polled instead of read once.
    EXPECT_TRUE(Eventually(3000, [&] { return account.Threads() == 0; }));
}

TEST_F(SearchTest, TheWizardStaysOpenWhileASessionOpensAndHoldsNothingAfterAFailedLogin)
{
    LimitedAccount account({db.Name()});
    ASSERT_NE(AddSession(u"Wrong"_s, account.Name(), u"not the password"_s), nullptr);
    Boxes boxes;
    bool stayed = false;
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        // The login dialog appears during the click on the session node further down and holds
        // that click up. Its steps therefore have to be registered before the click.
        WhenShown<TDDBLogin>([&](TDDBLogin *login) {
            wizard->close();
            // Both ways out are tried while the login is open, a direct close and the Escape key.
            // The wizard has to survive the two of them, because it is still in the middle of
            // opening the session.
            QTest::keyClick(wizard, Qt::Key_Escape);
            stayed = wizard->isVisible();
            // Rejecting the login ends the attempt to connect and lets the waiting click on the
            // node return.
            login->reject();
        });
        const QModelIndex wrong = wizard->TreeModel().Child({}, u"Wrong"_s);
        ClickNode(wizard->Tree(), wrong);
        EXPECT_FALSE(wizard->TreeModel().hasChildren(wrong));
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTFind"_s)->trigger();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Eventually(3000, [&] { return account.Threads() == 0; }));
    EXPECT_EQ(main_->Connections().Count(), 0);
}

TEST_F(SearchTest, TheActionsPresetTheWindowsColumnOrOpenTheWizardBare)
{
    TSSession *session = AddSession(u"Window"_s);
    ASSERT_NE(session, nullptr);
    // No window: the bare replace wizard.
    bool bare = false;
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        bare = true;
        EXPECT_EQ(wizard->windowTitle(), u"Replace"_s);
        EXPECT_FALSE(wizard->Tree().selectionModel()->hasSelection());
        // With nothing preset the focus is on Cancel; with a preset selection, as checked at the
        // end of this test, it is in the tree.
        EXPECT_EQ(wizard->focusWidget(), Button(wizard, "FBCancel"));
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTReplace"_s)->trigger();
    EXPECT_TRUE(bare);

    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr);
    // The offscreen platform gives the main window no activation back after a modal window.
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    // The table's columns in the object list.
    TUURI address;
    address.Scheme = u"mysql"_s;
    // Host and port come from the stored session, so that the address points to the server this
    // window is already connected to.
    address.Host = session->Connection->Host;
    address.Port = quint16(session->Connection->Port);
    address.SetView(u"objects"_s);
    address.SetDatabase(db.Name());
    address.SetTable(u"users"_s);
    ASSERT_TRUE(client->SetAddress(address.GetAddress()));
    QCoreApplication::processEvents();
    // A click on the column in the table's list.
    QAbstractItemView *list = client->Navigator()->ListView();
    QModelIndex item;
    // The columns may arrive after the address was set, so the list is searched again on each try.
    // The index found is used at once, since a model index does not survive changes to its model.
    Eventually(3000, [&] {
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data().toString() == u"note"_s)
                item = list->model()->index(row, 0);
        return item.isValid();
    });
    ASSERT_TRUE(item.isValid());
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    // Checks the starting point of the preset: if the click had missed the column, the wizard's
    // selection below would prove nothing.
    ASSERT_EQ(client->Navigator()->SelectedListItemName(), u"note"_s);

    bool preset = false;
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        preset = true;
        EXPECT_EQ(wizard->windowTitle(), u"Search"_s);
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndexList selected = wizard->Tree().SelectedNodes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(model.Level(selected[0]), TSessionTreeModel::lvField);
        EXPECT_EQ(model.Name(selected[0]), u"note"_s);
        EXPECT_EQ(model.Name(selected[0].parent()), u"users"_s);
        EXPECT_EQ(model.Name(selected[0].parent().parent()), db.Name());
        // The preset node works on the window's own connection. This agrees with the count of one
        // open connection at the end: the wizard opened no second one for the session.
        EXPECT_EQ(model.Connection(selected[0]), client->Connection());
        EXPECT_EQ(wizard->focusWidget(), &wizard->Tree());
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTFind"_s)->trigger();
    EXPECT_TRUE(preset);
    EXPECT_EQ(session->OpenConnections, 1);
}

} // namespace
} // namespace vx::test
