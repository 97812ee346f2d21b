// The transfer and synchronisation wizard against the test server, through two stored sessions
// of that one server: which selections may go on, the runs, the question before an existing
// table is dropped, the stored options, what it holds of the server, and the presets of the
// client window's actions.

#include "tools/dialogs/DTransfer.h"
#include "tools/dialogs/ToolDialogs.h"

#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "app/base/TransferDialog.h"
#include "app/dialogs/DDBLogin.h"
#include "model/Connections.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "tests/app/ClientFixture.h"
#include "tests/tools/dialogs/LimitedAccount.h"
#include "tools/dialogs/ToolsRunPanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>

#include <span>

namespace vx::test {
namespace {

// The source database db starts with t1 and t2, while db2 starts without tables and serves as
// destination. Tests add sessions that reach the same server, queue a handler with WhenShown, then
// open the wizard, which blocks until the handler closes it. Results are read afterwards through
// side, a connection of its own that does not depend on the wizard's.
class TransferTest : public ClientFixture {
protected:
    void SetUp() override
    {
        // Before the main window looks which tool actions have a dialog.
        RegisterToolDialogs();
        ClientFixture::SetUp();
        for (const char *table : {"t1", "t2"}) {
            side.Query(u"CREATE TABLE `%1`.%2 (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB"_s.arg(
                db.Name(), QString::fromLatin1(table)));
            side.Query(u"INSERT INTO `%1`.%2 VALUES (1,'one'),(2,'two'),(3,'three')"_s.arg(db.Name(),
                                                                                           QString::fromLatin1(table)));
        }
    }

    static TDTransfer *Wizard() { return qobject_cast<TDTransfer *>(QApplication::activeModalWidget()); }

    // Clicks the node of the path (session, database, table) as a user does, each level on
    // the way too, so that its children are read.
    static QModelIndex Click(TSessionTree &tree, const QStringList &path, Qt::KeyboardModifiers keys = {})
    {
        TSessionTreeModel &model = tree.Model();
        QModelIndex node;
        for (qsizetype i = 0; i < path.size(); ++i) {
            // The lookup respects case, so a path matches only the node spelled exactly like it.
            node = model.Child(node, path[i], Qt::CaseSensitive);
            if (!node.isValid())
                return {};
            // A level on the way that was read already is only opened.
            if (i + 1 < path.size() && model.Loaded(node)) {
                // Expanding instead of clicking leaves the selection as it is. For a Ctrl-click on
                // t2 after t1, the session and database are already loaded; a plain click on
                // either would drop t1 from the selection.
                tree.expand(node);
                continue;
            }
            tree.scrollTo(node);
            // The modifier keys apply to the last level only; a level on the way that is not yet
            // read gets a plain click.
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, i + 1 == path.size() ? keys : Qt::KeyboardModifiers(),
                              tree.visualRect(node).center());
            const QModelIndex clicked = node;
            // A node at the deepest level has no children to read, so it counts as ready at once
            // instead of waiting out the three seconds.
            Eventually(3000, [&] { return model.Loaded(clicked) || model.Level(clicked) == model.Deepest; });
            tree.expand(node);
        }
        // Lets queued reactions to the new selection run before the caller looks at buttons or
        // pages.
        QCoreApplication::processEvents();
        return node;
    }
    static QPushButton *Button(QWidget *wizard, const char *name)
    {
        // Gives null when the wizard has no such button, which ClickButton turns into a test
        // failure.
        return wizard->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static void ClickButton(QWidget *wizard, const char *name)
    {
        QPushButton *button = Button(wizard, name);
        // A disabled button fails the test here, since a simulated click on it would simply do
        // nothing.
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QCheckBox *Box(QWidget *wizard, const char *name)
    {
        return wizard->findChild<QCheckBox *>(QString::fromLatin1(name));
    }
    // Sets a box with Space as a user does.
    static void Set(QWidget *wizard, const char *name, bool checked)
    {
        QCheckBox *box = Box(wizard, name);
        ASSERT_TRUE(box && box->isEnabled()) << name;
        // Space toggles the box, so it is pressed only when the state differs from the wanted one.
        if (box->isChecked() != checked) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        }
        // Confirms that the key press took effect and that nothing set the box back.
        ASSERT_EQ(box->isChecked(), checked) << name;
    }
    static QString ActivePage(QWidget *wizard)
    {
        // The page's object name identifies it, for example "TSSelect" or "TSSynchroOptions".
        return wizard->findChild<QStackedWidget *>(u"PageControl"_s)->currentWidget()->objectName();
    }
    QString Checksum(const QString &database, const QString &table)
    {
        // The first column of the result is the qualified table name, which differs between
        // databases; the second is the checksum, which can be compared across them.
        return side.Query(u"CHECKSUM TABLE `%1`.`%2`"_s.arg(database, table)).at(0).at(1);
    }
    // Transfers t1 and t2 of the first session's database into db2 through the second.
    void TransferBoth(TDTransfer *wizard)
    {
        Click(wizard->Master(), {u"A"_s, db.Name(), u"t1"_s});
        // Ctrl adds t2 to the selection that the plain click on t1 began.
        Click(wizard->Master(), {u"A"_s, db.Name(), u"t2"_s}, Qt::ControlModifier);
        Click(wizard->Slave(), {u"B"_s, db2.Name()});
        // The first Forward leads from the selection to the options, the second starts the run.
        ClickButton(wizard, "FBForward");
        ClickButton(wizard, "FBForward"); // Finish
    }

    SideConnection side;
    TestDatabase db, db2;
};

// Message boxes answered by the table they name (".t1\"" ...), Cancel where none is given.
struct Answers {
    // The hook is the last member, so the answers and the text list exist before a box can reach
    // it and outlive it on destruction. It captures this, so the object has to stay where it was
    // built.
    explicit Answers(QHash<QString, int> answers) : answers(std::move(answers)) {}
    QHash<QString, int> answers;
    QStringList texts;
    MsgBoxHookGuard hook{[this](const QString &text, const QString &, int) {
        // Recorded before an answer is looked up, so a question nobody expected shows in texts
        // too.
        texts.append(text);
        // The key t1 is searched as .t1" with its dot and closing quote, so it fits "db2.t1" but
        // would not fit a table called t10.
        for (auto answer = answers.cbegin(); answer != answers.cend(); ++answer)
            if (text.contains(u'.' + answer.key() + u'"'))
                return answer.value();
        return int(IDCANCEL);
    }};
};

TEST_F(TransferTest, ForwardTakesOnlyASourceAndADestinationThatIsNotItselfOnAnySessionOfItsServer)
{
    // Gives the two-table synchronisation case a t1 to click in the second database.
    side.Query(u"CREATE TABLE `%1`.t1 (id INT PRIMARY KEY)"_s.arg(db2.Name()));
    ASSERT_TRUE(AddSession(u"A"_s) && AddSession(u"B"_s));
    const QString d = db.Name(), d2 = db2.Name();
    // Each case names a path in the source tree, a path in the destination tree and whether
    // Forward must be enabled once both are selected.
    const struct {
        QStringList master, slave;
        bool allowed;
        const char *what;
    } transfers[] =
        {
            {{u"A"_s, d}, {u"A"_s}, false, "a database into its own session"},
            {{u"A"_s, d}, {u"B"_s}, false, "a database into a session of its server"},
            {{u"A"_s, d, u"t1"_s}, {u"A"_s, d}, false, "a table into its own database"},
            {{u"A"_s, d, u"t1"_s}, {u"B"_s, d}, false, "a table into its database through another session"},
            {{u"A"_s, d, u"t1"_s}, {u"A"_s, d2}, true, "a table into another database of its session"},
            {{u"A"_s, d, u"t1"_s}, {u"B"_s, d2}, true, "a table into another database through another session"},
            {{u"A"_s, d}, {u"B"_s, d2}, false, "a database onto a database"},
            {{u"A"_s}, {u"B"_s}, false, "a session"},
        },
      synchronisations[] = {
          {{u"A"_s}, {u"B"_s}, true, "two sessions"},
          {{u"A"_s}, {u"A"_s}, true, "a session with itself"},
          {{u"A"_s, d}, {u"A"_s, d}, false, "a database with itself"},
          {{u"A"_s, d}, {u"B"_s, d}, false, "a database with itself through another session"},
          {{u"A"_s, d}, {u"B"_s, d2}, true, "two databases"},
          {{u"A"_s, d, u"t1"_s}, {u"B"_s, d, u"t1"_s}, false, "a table with itself through another session"},
          {{u"A"_s, d, u"t1"_s}, {u"A"_s, d2, u"t1"_s}, true, "two tables"},
          {{u"A"_s, d}, {u"A"_s, d2, u"t1"_s}, false, "a database with a table"},
      };
    for (const bool transfer : {true, false}) {
        // Stays false if the action never shows the wizard, in which case none of the handler's
        // checks would have run.
        bool ran = false;
        WhenShown<TDTransfer>([&](TDTransfer *wizard) {
            ran = true;
            EXPECT_FALSE(Button(wizard, "FBForward")->isEnabled());
            // The call to subspan yields a span without a fixed length in its type, so both arms
            // of the conditional have one type even if the two lists come to differ in length.
            for (const auto &c : transfer ? std::span(transfers).subspan(0) : std::span(synchronisations).subspan(0)) {
                // The cases run in one wizard, each plain click replacing the selection of the
                // case before. Forward is examined only after both trees are set, because in
                // between the new source still stands beside the old destination.
                ASSERT_TRUE(Click(wizard->Master(), c.master).isValid()) << c.what;
                ASSERT_TRUE(Click(wizard->Slave(), c.slave).isValid()) << c.what;
                EXPECT_EQ(Button(wizard, "FBForward")->isEnabled(), c.allowed) << c.what;
            }
            if (transfer) {
                // Several databases, then a table of one of them: only siblings stay.
                Click(wizard->Master(), {u"A"_s, d});
                Click(wizard->Master(), {u"A"_s, d2}, Qt::ControlModifier);
                // Two databases of one session are siblings, so Ctrl keeps both selected.
                EXPECT_EQ(wizard->Master().SelectedNodes().size(), 2);
                const QModelIndex table = Click(wizard->Master(), {u"A"_s, d, u"t2"_s}, Qt::ControlModifier);
                // The table lies one level below the selected databases, so even with Ctrl it ends
                // up as the only selected node.
                EXPECT_EQ(wizard->Master().SelectedNodes(), QModelIndexList{table});
                // The destination of a transfer is a database: its tables are never listed.
                const QModelIndex destination = Click(wizard->Slave(), {u"B"_s, d});
                EXPECT_FALSE(wizard->SlaveModel().hasChildren(destination));
            }
            ClickButton(wizard, "FBCancel");
        });
        Action(transfer ? u"aTTransfer"_s : u"aTSynchro"_s)->trigger();
        EXPECT_TRUE(ran);
    }
}

TEST_F(TransferTest, APresetDestinationIsMatchedByItsExactNameAndOpensTheOptions)
{
    TSSession *a = AddSession(u"A"_s), *b = AddSession(u"B"_s);
    ASSERT_TRUE(a && b);
    TWClient *source = Open(a), *destination = Open(b);
    ASSERT_TRUE(source && destination);
    TTransferDialog *dialog = TransferDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        QString slaveDatabase;
        const char *page;
    } cases[] = {
        {db2.Name(), "TSTransferOptions"},
        // The server's names differ by case: a name in other letters is another database.
        {db2.Name().toUpper(), "TSSelect"},
    };
    // The dialog object is shared between rounds, so every preset field is set anew each time, the
    // empty table name included.
    for (const auto &c : cases) {
        dialog->Transfer = true;
        dialog->MasterConnection = source->Connection();
        dialog->MasterDatabaseName = db.Name().toUpper(); // the source's names ignore case
        // The table exists as t1. Presetting T1 and later finding t1 selected shows that case is
        // ignored on the source side.
        dialog->MasterTableName = u"T1"_s;
        dialog->SlaveConnection = destination->Connection();
        dialog->SlaveDatabaseName = c.slaveDatabase;
        dialog->SlaveTableName.clear();
        bool ran = false;
        WhenShown<TDTransfer>([&](TDTransfer *wizard) {
            ran = true;
            // A destination that is found skips the selection and opens the options. The
            // upper-case name finds no database, so the wizard stays on the selection page.
            EXPECT_EQ(ActivePage(wizard), QString::fromLatin1(c.page));
            const QModelIndexList master = wizard->Master().SelectedNodes();
            ASSERT_EQ(master.size(), 1);
            EXPECT_EQ(wizard->MasterModel().Name(master[0]), u"t1"_s);
            const QModelIndexList slave = wizard->Slave().SelectedNodes();
            ASSERT_EQ(slave.size(), 1);
            // In the unmatched round only the session B is selected, so the preset is followed as
            // far as it fits.
            EXPECT_EQ(wizard->SlaveModel().Name(slave[0]),
                      QString::fromLatin1(c.page) == u"TSSelect"_s ? u"B"_s : db2.Name());
            ClickButton(wizard, "FBCancel");
        });
        dialog->Execute();
        EXPECT_TRUE(ran);
    }
}

TEST_F(TransferTest, TwoTablesGoIntoAnotherDatabaseThroughTheOtherSession)
{
    ASSERT_TRUE(AddSession(u"A"_s) && AddSession(u"B"_s));
    // With no answers given, any question would be recorded and answered with Cancel. An empty
    // list afterwards shows that tables missing from the destination are created without asking.
    Answers answers{QHash<QString, int>()};
    bool ran = false;
    WhenShown<TDTransfer>([&](TDTransfer *wizard) {
        ran = true;
        TransferBoth(wizard);
        EXPECT_EQ(wizard->RunPanel().ErrorCounter(), u"0"_s) << wizard->RunPanel().ErrorList().toStdString();
        // The button reads Close once the run is over, where a stopped run still shows Cancel.
        EXPECT_EQ(Button(wizard, "FBCancel")->text(), u"Close"_s);
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTTransfer"_s)->trigger();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'\n').toStdString();
    for (const QString &table : {u"t1"_s, u"t2"_s})
        EXPECT_EQ(Checksum(db2.Name(), table), Checksum(db.Name(), table)) << table.toStdString();
}

TEST_F(TransferTest, AnExistingDestinationTableIsDroppedOnlyWhenTheUserSaysYesUpdateOrNot)
{
    ASSERT_TRUE(AddSession(u"A"_s) && AddSession(u"B"_s));
    // The number of questions tells how far the run got: Yes and No both lead on to the next
    // table, giving two, while Cancel at t1 ends it before t2 is asked about, giving one.
    const struct {
        bool update;
        QHash<QString, int> answers;
        int questions;
        bool t1Replaced, t2Replaced;
        const char *what;
    } cases[] = {
        {false, {{u"t1"_s, IDNO}, {u"t2"_s, IDYES}}, 2, false, true, "No keeps t1, Yes replaces t2"},
        {true, {{u"t1"_s, IDYES}, {u"t2"_s, IDNO}}, 2, true, false, "asked with update checked too"},
        {false, {}, 1, false, false, "Cancel runs nothing"},
    };
    for (const auto &c : cases) {
        // Every case starts from fresh destination tables, as the one before may have replaced
        // them.
        side.Query(u"DROP TABLE IF EXISTS `%1`.t1, `%1`.t2"_s.arg(db2.Name()));
        for (const char *table : {"t1", "t2"}) {
            // The extra column and the different row give these tables another checksum than the
            // source, so a replaced table can be told from a kept one.
            side.Query(u"CREATE TABLE `%1`.%2 (id INT PRIMARY KEY, v VARCHAR(20), kept INT)"_s.arg(
                db2.Name(), QString::fromLatin1(table)));
            side.Query(u"INSERT INTO `%1`.%2 VALUES (9,'own',1)"_s.arg(db2.Name(), QString::fromLatin1(table)));
        }
        // Both tables were just created with the same columns and row, so t1's checksum serves as
        // the expected value for t2 as well.
        const QString own = Checksum(db2.Name(), u"t1"_s);
        Answers answers(c.answers);
        bool ran = false;
        WhenShown<TDTransfer>([&](TDTransfer *wizard) {
            ran = true;
            Click(wizard->Master(), {u"A"_s, db.Name(), u"t1"_s});
            Click(wizard->Master(), {u"A"_s, db.Name(), u"t2"_s}, Qt::ControlModifier);
            Click(wizard->Slave(), {u"B"_s, db2.Name()});
            ClickButton(wizard, "FBForward");
            // The box is set in both states, since checking update must not silence the question
            // about dropping a table.
            Set(wizard, "FTransferUpdate", c.update);
            ClickButton(wizard, "FBForward");
            // Stopped by the question, the run is not over: Cancel still reads so.
            EXPECT_EQ(Button(wizard, "FBCancel")->text(), c.questions == 1 ? u"Cancel"_s : u"Close"_s) << c.what;
            ClickButton(wizard, "FBCancel");
        });
        Action(u"aTTransfer"_s)->trigger();
        ASSERT_TRUE(ran) << c.what;
        // Fatal, because a wrong number of questions means the answers did not steer the run as
        // the case describes.
        ASSERT_EQ(answers.texts.size(), c.questions) << c.what << answers.texts.join(u'\n').toStdString();
        for (const QString &text : answers.texts)
            EXPECT_TRUE(text == u"The database contains a table \"%1.t1\" already. Do you want to replace the "
                                u"existing table?"_s.arg(db2.Name()) ||
                        text == u"The database contains a table \"%1.t2\" already. Do you want to replace the "
                                u"existing table?"_s.arg(db2.Name()))
                << c.what << text.toStdString();
        for (const auto &[table, replaced] : {std::pair{u"t1"_s, c.t1Replaced}, std::pair{u"t2"_s, c.t2Replaced}}) {
            const QString now = Checksum(db2.Name(), table);
            // In the first case t1 was answered No and must still have its own checksum, while t2
            // was answered Yes and must have the source's.
            EXPECT_EQ(now, replaced ? Checksum(db.Name(), table) : own) << c.what << " " << table.toStdString();
        }
    }
}

TEST_F(TransferTest, SynchronisingADatabaseOneWayUpdatesTheSlaveStoresTheOptionsAndGivesTheThreadsBack)
{
    // The slave lacks a row, holds another value and lacks the second table.
    side.Query(u"CREATE TABLE `%1`.t1 (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB"_s.arg(db2.Name()));
    // Row 2 has to change from 'old' to 'two' and row 3 has to be added, so the run needs both an
    // update and an insert.
    side.Query(u"INSERT INTO `%1`.t1 VALUES (1,'one'),(2,'old')"_s.arg(db2.Name()));
    // Both sessions log in with an account of their own, so Threads counts the wizard's
    // connections without those of the side connection.
    LimitedAccount account({db.Name(), db2.Name()}, {u"RELOAD ON *.*"_s});
    ASSERT_TRUE(AddSession(u"A"_s, account.Name(), LimitedAccount::Password()) &&
                AddSession(u"B"_s, account.Name(), LimitedAccount::Password()));
    // A reference to the live settings, so the later checks see what the wizard wrote there.
    TPSynchro &stored = *main_->Preferences().Synchro;
    // The baseline: adding sessions opens no connection, so the two counted later come from the
    // clicks.
    ASSERT_EQ(account.Threads(), 0);

    Answers answers{QHash<QString, int>()};
    bool ran = false;
    WhenShown<TDTransfer>([&](TDTransfer *wizard) {
        ran = true;
        Click(wizard->Master(), {u"A"_s, db.Name()});
        Click(wizard->Slave(), {u"B"_s, db2.Name()});
        EXPECT_EQ(account.Threads(), 2); // one connection object per session
        ClickButton(wizard, "FBForward");
        EXPECT_EQ(ActivePage(wizard), u"TSSynchroOptions"_s);
        // Every option the result depends on is set explicitly, so the run does not rest on
        // defaults or on choices stored earlier.
        Set(wizard, "FSynchroStructure", true);
        Set(wizard, "FSynchroData", true);
        Set(wizard, "FOneWay", true);
        Set(wizard, "FUpdateObjects", false);
        Set(wizard, "FUpdateData", true);
        Set(wizard, "FSynchroDisableKeys", true);
        Set(wizard, "FSynchroLockTables", false);
        Set(wizard, "FSynchroBackup", false);
        ClickButton(wizard, "FBForward");
        EXPECT_EQ(wizard->RunPanel().ErrorCounter(), u"0"_s) << wizard->RunPanel().ErrorList().toStdString();
        // Back goes to the options of a synchronisation.
        ClickButton(wizard, "FBBack");
        EXPECT_EQ(ActivePage(wizard), u"TSSynchroOptions"_s);
        // Starts a second run, now over data that already agrees, and the checksums below must
        // hold after it as well.
        ClickButton(wizard, "FBForward");
        ClickButton(wizard, "FBCancel"); // Close
    });
    Action(u"aTSynchro"_s)->trigger();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'\n').toStdString();
    for (const QString &table : {u"t1"_s, u"t2"_s})
        EXPECT_EQ(Checksum(db2.Name(), table), Checksum(db.Name(), table)) << table.toStdString();
    // The server may take a moment to end a thread after the client disconnects, so the count is
    // polled.
    EXPECT_TRUE(Eventually(3000, [&] { return account.Threads() == 0; }));
    EXPECT_EQ(main_->Connections().Count(), 0);

    // The whole mask is compared, so a bit left set for the unchecked FUpdateObjects or
    // FSynchroLockTables would fail the test too.
    EXPECT_EQ(stored.Options, unsigned(soUpdateData | soDisableKeys));
    EXPECT_TRUE(stored.OneWay);
    EXPECT_FALSE(stored.Backup);
    // Read back from the registry.
    main_->Preferences().Synchro->Save();
    // Clears the values in memory after saving, so that finding them again proves that Load
    // brought them back.
    stored.Options = 0;
    stored.OneWay = false;
    main_->Preferences().Synchro->Load();
    EXPECT_EQ(stored.Options, unsigned(soUpdateData | soDisableKeys));
    EXPECT_TRUE(stored.OneWay);
    // The transfer's choices are its own.
    EXPECT_EQ(main_->Preferences().Transfer->Options, 0u);
}

TEST_F(TransferTest, TheWizardStaysWhileALoginAsksAndGivesEveryConnectionBackAfterAFailedOne)
{
    // The account gives both sessions the same user; they differ only in the password, so one
    // connects and the other is refused.
    LimitedAccount account({db.Name()}, {u"RELOAD ON *.*"_s});
    ASSERT_TRUE(AddSession(u"Right"_s, account.Name(), LimitedAccount::Password()) &&
                AddSession(u"Wrong"_s, account.Name(), u"not the password"_s));
    Boxes boxes;
    bool ran = false, stayed = false;
    WhenShown<TDTransfer>([&](TDTransfer *wizard) {
        ran = true;
        Click(wizard->Master(), {u"Right"_s});
        // The login asked for after the refused connect: closing waits for it.
        WhenShown<TDDBLogin>([&](TDDBLogin *login) {
            // Tries both ways of dismissing the wizard, the window's close and the Escape key,
            // while the login is still open above it.
            wizard->close();
            QTest::keyClick(wizard, Qt::Key_Escape);
            // Read before the login is rejected, because from then on the wizard may be closed
            // again.
            stayed = wizard->isVisible();
            login->reject();
        });
        const QModelIndex wrong = Click(wizard->Slave(), {u"Wrong"_s});
        // The refused session stays in the tree as a node without children.
        EXPECT_EQ(wizard->SlaveModel().rowCount(wrong), 0);
        // Only the connection of Right remains; the failed attempt has left no thread behind.
        EXPECT_EQ(account.Threads(), 1);
        // Works again now that the login has ended, and has to release the connection still held.
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTTransfer"_s)->trigger();
    EXPECT_TRUE(ran && stayed);
    EXPECT_TRUE(Eventually(3000, [&] { return account.Threads() == 0; }));
    EXPECT_EQ(main_->Connections().Count(), 0);
}

TEST_F(TransferTest, TheWindowsActionsPresetTheSourceAndNoDestinationSurvives)
{
    side.Query(u"CREATE VIEW `%1`.v AS SELECT id FROM `%1`.t1"_s.arg(db.Name()));
    TSSession *a = AddSession(u"A"_s), *b = AddSession(u"B"_s);
    ASSERT_TRUE(a && b);
    TWClient *client = Open(a);
    ASSERT_NE(client, nullptr);
    TTransferDialog *dialog = TransferDialog();
    ASSERT_NE(dialog, nullptr);
    // The listItem field names a table to pick in the object list, and selected is the path
    // expected in the wizard's source tree, from the session down.
    const struct {
        const char *action;
        int kind;
        QString table, listItem;
        QStringList selected;
        const char *what;
    } cases[] = {
        {"aTTransfer", kind::Database, {}, {}, {u"A"_s, db.Name()}, "a database node"},
        {"aTTransfer", kind::Server, {}, {}, {u"A"_s}, "the server"},
        {"aTSynchro", kind::Database, {}, u"t2"_s, {u"A"_s, db.Name(), u"t2"_s}, "a database node and a list table"},
        {"aTSynchro", kind::Table, u"t1"_s, {}, {u"A"_s, db.Name(), u"t1"_s}, "a table node"},
    };
    for (const auto &c : cases) {
        // What a drop between sessions left behind.
        dialog->SlaveConnection = client->Connection();
        dialog->SlaveDatabaseName = db2.Name();
        dialog->SlaveTableName = u"t1"_s;
        QApplication::setActiveWindow(main_.get());
        // The actions take their source from the active client window, so it is brought to the
        // front before each case.
        Activate(client);
        client->SetView(vwObjectBrowser);
        // The node as a click selects it, with every effect of the change.
        TNavigatorModel *navigator = client->Navigator()->Model();
        // The root stands for the server itself and is used unchanged in the server case.
        QModelIndex node = navigator->Root();
        if (c.kind != kind::Server)
            node = navigator->LastChild(node, db.Name(), {kind::Database});
        if (c.kind == kind::Table) {
            // The table can be looked up only after the database node has been expanded.
            navigator->Expand(node);
            node = navigator->LastChild(node, c.table);
        }
        client->Navigator()->Tree()->setCurrentIndex(node);
        QCoreApplication::processEvents();
        if (!c.listItem.isEmpty()) {
            // Once the list shows the database's tables.
            Eventually(3000, [&] {
                // The list fills some time after the node changes, so its rows are searched again
                // until the wanted caption appears.
                for (int row = 0; row < client->Navigator()->ListModel()->rowCount(); ++row)
                    if (client->Navigator()->ListModel()->Caption(row) == c.listItem)
                        return true;
                return false;
            });
            client->Navigator()->SelectListItem(c.listItem);

            // With the list focused, its selected table is expected as the source, although the
            // database node is still current in the tree.
            client->Navigator()->ListView()->setFocus();
            QCoreApplication::processEvents();
        }
        bool ran = false;
        WhenShown<TDTransfer>([&](TDTransfer *wizard) {
            ran = true;
            EXPECT_EQ(wizard->Transfer, QString::fromLatin1(c.action) == u"aTTransfer"_s) << c.what;
            // The connection, database and table left over from above must all be gone, or the
            // wizard would open with a destination the user never chose.
            EXPECT_EQ(wizard->SlaveConnection, nullptr) << c.what;
            EXPECT_TRUE(wizard->SlaveDatabaseName.isEmpty() && wizard->SlaveTableName.isEmpty()) << c.what;
            EXPECT_FALSE(wizard->Slave().selectionModel()->hasSelection()) << c.what;
            EXPECT_EQ(ActivePage(wizard), u"TSSelect"_s) << c.what;
            const QModelIndexList selected = wizard->Master().SelectedNodes();
            EXPECT_EQ(selected.size(), 1) << c.what;
            QStringList path;
            // Climbs from the selected node to the top and puts each name in front, so t2, its
            // database and A come out as A, database, t2. With nothing selected, value(0) is an
            // invalid index and the path stays empty.
            for (QModelIndex node = selected.value(0); node.isValid(); node = node.parent())
                path.prepend(wizard->MasterModel().Name(node));
            EXPECT_EQ(path, c.selected) << c.what;
            // The wizard works on the window's own connection object and does not open a second
            // one for the same session.
            EXPECT_EQ(wizard->MasterModel().Connection(selected.value(0)), client->Connection()) << c.what;
            ClickButton(wizard, "FBCancel");
        });
        Action(QString::fromLatin1(c.action))->trigger();
        EXPECT_TRUE(ran) << c.what;
    }
    // The window's connection stays with the window.
    EXPECT_EQ(main_->Connections().Count(), 1);
    // The session's own count agrees: four wizards have come and gone and just the window's
    // connection is open.
    EXPECT_EQ(a->OpenConnections, 1);
}

} // namespace
} // namespace vx::test
