// The client window's object operations against the test server: confirmations, what reaches
// the server (seen on a side connection), and the editor-dialog protocol with a scripted dialog.

#include "app/client/ClientActions.h"
#include "app/client/WClient.h"
#include "app/editor/LogMemo.h"
#include "app/mainwindow/WMain.h"
#include "app/navigator/NavigatorModel.h"
#include "app/navigator/ObjectCommands.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/NavigatorPane.h"
#include "model/BaseTableField.h"
#include "model/Connection.h"
#include "model/Fields.h"
#include "model/Index.h"
#include "model/Indices.h"
#include "model/User.h"
#include "model/View.h"
#include "settings/Preferences.h"
#include "settings/forms/Dialogs_Ext.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"
#include "tests/support/HookGuards.h"
#include "tests/support/TestServer.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedDialogGuard;

// Questions answered in turn (then Cancel); every other box (the server's errors) with OK.
struct Answers {
    // With no list given, the queue is empty and each question is answered Cancel, which suits
    // tests that expect none. Given {IDYES, IDNO}, the first question gets Yes, the second No, and
    // an unexpected third one Cancel.
    explicit Answers(QList<int> answers = {}) : queue(std::move(answers)) {}
    QList<int> queue;
    QStringList questions, captions, errors;
    // Declared last on purpose: members are built in order and destroyed in reverse, so the three
    // lists and the queue exist for as long as the hook can write to them. The lambda captures
    // this, so the object has to stay where it was created.
    test::MsgBoxHookGuard hook{[this](const QString &text, const QString &caption, int style) -> int {
        // The full icon value is compared, not just tested for a common bit. A box that fails the
        // test is recorded as an error and takes no answer from the queue, so a server error
        // between two questions doesn't shift the answers.
        if ((style & MB_ICONQUESTION) != MB_ICONQUESTION) {
            errors.append(text);
            return IDOK;
        }
        // Text and caption are recorded together, so captions[i] belongs to questions[i]. A
        // question is recorded even when the queue has run out, which lets a test see one too
        // many.
        questions.append(text);
        captions.append(caption);
        return queue.isEmpty() ? IDCANCEL : queue.takeFirst();
    }};
};

// A statement run on the side connection when the test ends, however it ends.
struct Cleanup {
    // A reference, so the connection has to outlive this object. The tests pass the fixture's
    // member, which is still there when the locals of a test body are destroyed.
    test::SideConnection &side;
    QString sql;
    // A failed ASSERT returns from the test body, and the destructor still runs then. Accounts and
    // databases made outside the test database would otherwise stay on the server for later runs.
    ~Cleanup() { side.Query(sql); }
};

// Drives a real client window and checks the outcome on a second connection, so a test sees what
// the server holds and not merely what the client believes it holds.
class ObjectOperationsTest : public test::ClientFixture {
protected:
    // The result can be null when no client opens, so each test asserts on it before going
    // further.
    TWClient *OpenClient() { return OpenActive(AddSession(u"Operations"_s)); }

    static void Show(TWClient *client, int nodeKind, const QString &database = {}, const QString &table = {})
    {
        ShowNode(client, nodeKind, database, table);
    }

    // Returns the first row with that caption, or -1. Captions need not be unique across kinds: a
    // database can be called the same as a server entry. Where that matters, the tests search by
    // item kind or by object instead.
    static int ListRow(TWClient *client, const QString &caption)
    {
        for (int row = 0; row < client->Navigator()->ListModel()->rowCount(); ++row)
            if (client->Navigator()->ListModel()->Caption(row) == caption)
                return row;
        return -1;
    }

    // Clicks the rows as a user does (Ctrl held from the second on) and presses Del.
    static void ClickAndDelete(TWClient *client, const QList<int> &rows)
    {
        // The rows are positions in the list as it stands now, so they must be worked out just
        // before the call. The view gets the focus because the Del key goes to it directly at the
        // end.
        auto *view = client->Navigator()->ListView();
        view->setFocus();
        for (int row : rows) {
            const QModelIndex index = view->model()->index(row, 0);
            // The click position comes from visualRect, which is in viewport coordinates. A row
            // scrolled out of sight would put the click outside the viewport, so it is brought
            // into view first.
            view->scrollTo(index);
            // A plain click on the first row replaces whatever was selected before, and Ctrl adds
            // the others. For rows {4, 7}, 4 is clicked alone and 7 joins it.
            QTest::mouseClick(view->viewport(), Qt::LeftButton,
                              row == rows.first() ? Qt::NoModifier : Qt::ControlModifier,
                              view->visualRect(index).center());
        }
        QTest::keyClick(view, Qt::Key_Delete);
        // Handles events still waiting after the key press, so the caller checks the state after
        // them.
        QCoreApplication::processEvents();
    }

    // The row of the model's account of exactly that name (rows not rebuilt yet hold none).
    static int UserRow(TWClient *client, const QString &name)
    {
        // Finds the account by its real name and then compares object pointers, so the caption
        // plays no part. An empty name asks for the anonymous account, whose row shows a caption
        // that is not its name.
        TCUser *user = client->Connection()->UserByName(name);
        TObjectListModel *list = client->Navigator()->ListModel();
        // The test of user ends the loop at once when the account is unknown. Without it a null
        // user would equal the null object of a row that isn't rebuilt yet, and that row would be
        // returned instead of -1.
        for (int row = 0; user && row < list->rowCount(); ++row)
            if (list->ItemKind(row) == kind::UserItem && list->Object(row) == user)
                return row;
        return -1;
    }

    // Expected messages are loaded by number from the preferences' own strings, with p1 as the
    // name put into them, so the tests don't repeat the wording.
    QString Text(int number, const QString &p1 = {}) const { return main_->Preferences().LoadStr(number, p1); }

    // What the action does while that control has the focus.
    static void Run(TWClient *client, const QString &action, TObjectSource source = TObjectSource::List)
    {
        // A fatal assertion leaves only this helper, not the test that called it. The test goes on
        // after an unknown or refused action, and its own checks then fail as well.
        ASSERT_TRUE(client->Navigator()->ObjectCommands().Run(action, source)) << action.toStdString();
    }

    test::SideConnection side;
};

TEST_F(ObjectOperationsTest, DeletingEveryColumnAsksForTheTableAndOnlyYesDropsIt)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int, b int)"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1, 2), (3, 4)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // Asked on the side connection, so the answer doesn't depend on the client's cached model.
    const auto exists = [&] {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 't'"_s
                              .arg(db.Name())) == u"1"_s;
    };

    // Deleting the fields is answered Yes; the table's own question decides.
    for (const int answer : {IDNO, IDCANCEL, IDYES}) {
        // The order of the answers matters: No and Cancel must leave the table in place for the
        // next round, so the Yes that drops it comes last.
        SCOPED_TRACE(answer);
        Show(client, kind::Table, db.Name(), u"t"_s);
        ASSERT_TRUE(SelectItems(client, {u"a"_s, u"b"_s}, kind::Field));
        // The first answer is for the question about the selected columns, the second for the one
        // about the table. With {IDYES, IDNO}, agreeing to lose the columns is not enough to lose
        // the table.
        Answers answers({IDYES, answer});
        Run(client, u"aDDeleteField"_s);
        EXPECT_EQ(answers.questions, (QStringList{Text(413), Text(113, u"t"_s)}));
        // value() gives an empty string when there was no second question, so the check fails
        // cleanly instead of reading past the end.
        EXPECT_EQ(answers.captions.value(1), Text(101));
        EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
        if (answer != IDYES) {
            ASSERT_TRUE(exists());
            // The rows (1, 2) and (3, 4) add up to 10. The sum proves that both columns and both
            // rows are untouched, which the table's mere existence would not.
            EXPECT_EQ(side.Value(u"SELECT SUM(a) + SUM(b) FROM `%1`.t"_s.arg(db.Name())), u"10"_s);
        } else {
            EXPECT_FALSE(exists());
        }
    }
}

TEST_F(ObjectOperationsTest, TheLastColumnFromTheNavigatorAsksForTheTable)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.one (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.two (a int, b int)"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.one VALUES (1)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    client->Navigator()->SelectNode(kind::Database, db.Name());
    QTreeView *view = client->Navigator()->Tree();
    TNavigatorModel *tree = client->Navigator()->Model();
    // The column's node becomes the focused one as a right click makes it.
    const auto focusColumn = [&](const QString &table, const QString &column) {
        // The indexes are looked up from the root on each call, since a deletion in between may
        // have changed the tree. Each level is expanded before its children are searched.
        const QModelIndex database = tree->LastChild(tree->Root(), db.Name(), {kind::Database});
        view->expand(database);
        const QModelIndex parent = tree->LastChild(database, table, {kind::Table});
        view->expand(parent);
        const QModelIndex node = tree->LastChild(parent, column, {kind::Field});
        if (!node.isValid())
            return false;
        view->scrollTo(node);
        view->setFocus();
        // The signal is emitted directly in place of a mouse event, at the point where the node is
        // drawn. The handler takes that position as the place of the right click, and the popup it
        // opens is hidden again so that it doesn't stay over the window.
        emit view->customContextMenuRequested(view->visualRect(node).center());
        if (QMenu *popup = client->Actions().PopupMenu(u"MNavigator"_s))
            popup->hide();
        // Reports whether the click really landed on the node. The actions that follow work on the
        // focused node, so a miss would delete something else.
        return client->Navigator()->FocusedNode() == node;
    };
    const auto columns = [&](const QString &table) {
        return side.Value(u"SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                          "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s.arg(db.Name(), table));
    };

    // One column of two: the column's question only.
    ASSERT_TRUE(focusColumn(u"two"_s, u"a"_s));
    {
        Answers answers({IDYES});
        Run(client, u"aDDeleteField"_s, TObjectSource::Navigator);
        // The comparison covers the whole list, so a table question here would fail the test.
        // Column b remains, and the table therefore has no reason to go.
        EXPECT_EQ(answers.questions, QStringList{Text(100, u"a"_s)});
        EXPECT_EQ(columns(u"two"_s), u"b"_s);
    }
    // The only column: the table's question decides.
    ASSERT_TRUE(focusColumn(u"one"_s, u"a"_s));
    {
        // Yes to the column and No to the table: nothing may change, and the single row inserted
        // above is still counted.
        Answers answers({IDYES, IDNO});
        Run(client, u"aDDeleteField"_s, TObjectSource::Navigator);
        EXPECT_EQ(answers.questions, (QStringList{Text(100, u"a"_s), Text(113, u"one"_s)}));
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.one"_s.arg(db.Name())), u"1"_s);
    }
    {
        // The column isn't focused again for this round. It relies on the refused deletion before
        // it having left the focus on the same node.
        Answers answers({IDYES, IDYES});
        Run(client, u"aDDeleteField"_s, TObjectSource::Navigator);
        EXPECT_EQ(answers.questions.size(), 2);
        // GROUP_CONCAT over no rows gives NULL, which arrives as a null string. A table that still
        // had a column would give its name instead.
        EXPECT_TRUE(columns(u"one"_s).isNull()) << "the table is gone";
    }
}

TEST_F(ObjectOperationsTest, AKeyAndTwoColumnsGoInOneQuestionAndOneAlter)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int, b int, c int, d int, KEY k (a))"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Table, db.Name(), u"t"_s);
    // The key's row is found by its kind and its caption read from the list, so the test needn't
    // know how the list words a key. The loop keeps the last match, which is the only one because
    // the table has a single key.
    int keyRow = -1;
    for (int row = 0; row < client->Navigator()->ListModel()->rowCount(); ++row)
        if (client->Navigator()->ListModel()->ItemKind(row) == kind::Index)
            keyRow = row;
    ASSERT_GE(keyRow, 0);
    const QString keyCaption = client->Navigator()->ListModel()->Caption(keyRow);
    // No kind is passed, because the selection mixes a key with columns.
    ASSERT_TRUE(SelectItems(client, {keyCaption, u"b"_s, u"c"_s}));
    // The SQL log shows every statement sent.
    const auto alters = [&] {
        // The log is flushed before its text is read, so statements still held back are counted
        // too.
        client->Log()->Flush();
        return client->Log()->text().count(u"ALTER TABLE"_s);
    };
    // Opening the client may already have logged matching text, so only the difference between the
    // two counts is compared.
    const qsizetype altersBefore = alters();

    Answers answers({IDYES});
    // The action is the one for keys, though two columns are selected as well. The whole selection
    // has to be handled by it.
    Run(client, u"aDDeleteIndex"_s);

    EXPECT_EQ(answers.questions, QStringList{Text(413)});
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    // One statement means that the key and both columns go together or, if the server refuses, not
    // at all.
    EXPECT_EQ(alters() - altersBefore, 1);
    // Column a stays although the deleted key was built on it; only the selected b and c are gone.
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                         "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 't'"_s.arg(db.Name())),
              u"a,d"_s);
    // The table had no other key, so no row may be left in STATISTICS for this database.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '%1'"_s.arg(db.Name())),
              u"0"_s);
}

TEST_F(ObjectOperationsTest, ADatabaseDeletedWithAServerEntryLeavesTheDatabaseOfThatName)
{
    // Set before the client is opened, so the preference already holds when its window is built.
    main_->Preferences().ToolsInNavigator = true;
    test::TestDatabase db;
    // The entry's caption is used as the name of a real database, so the server list has two rows
    // with the same caption but different kinds. The assertion further down confirms that the
    // caption really matches.
    const QString entry = Text(23);
    side.Query(u"CREATE DATABASE IF NOT EXISTS `%1`"_s.arg(entry));
    Cleanup drop{side, u"DROP DATABASE IF EXISTS `%1`"_s.arg(entry)};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Server);
    ASSERT_TRUE(SelectItems(client, {db.Name()}, kind::Database));
    // The entry, not the database of that name, joins the selection.
    const int entryRow = [&] {
        for (int row = 0; row < client->Navigator()->ListModel()->rowCount(); ++row)
            if (client->Navigator()->ListModel()->ItemKind(row) == kind::Stati)
                return row;
        return -1;
    }();
    ASSERT_GE(entryRow, 0);
    ASSERT_EQ(client->Navigator()->ListModel()->Caption(entryRow), entry);
    // Select without Clear adds the row to the selection and leaves the database selected above in
    // it.
    client->Navigator()->ListView()->selectionModel()->select(client->Navigator()->ListModel()->index(entryRow, 0),
                                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);

    Answers answers({IDYES});
    Run(client, u"aDDeleteDatabase"_s);

    EXPECT_EQ(answers.questions, QStringList{Text(413)});
    const auto databases = [&](const QString &name) {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'"_s.arg(name));
    };
    EXPECT_EQ(databases(db.Name()), u"0"_s);
    // A deletion that went by the captions of the selected rows would have dropped this database
    // too. Its survival shows that the kind of each row counts.
    EXPECT_EQ(databases(entry), u"1"_s);
}

TEST_F(ObjectOperationsTest, ThreeUsersWithTheAnonymousOneAreAllDeleted)
{
    main_->Preferences().ToolsInNavigator = true;
    test::TestDatabase db;
    const QStringList names{db.Name() + u"_u1"_s, db.Name() + u"_u2"_s};
    // The server may already have this anonymous account, hence IF NOT EXISTS. The cleanup below
    // drops it in either case.
    side.Query(u"CREATE USER IF NOT EXISTS ''@'localhost'"_s);
    for (const QString &name : names)
        side.Query(u"CREATE USER `%1`@'%'"_s.arg(name));
    // In '%' the percent sign is followed by a quote and not a digit, so arg() leaves it alone and
    // the host wildcard reaches the server as written.
    Cleanup drop{side, u"DROP USER IF EXISTS ''@'localhost', `%1`@'%', `%2`@'%'"_s.arg(names[0], names[1])};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Users);
    // The anonymous account has an empty name and is listed under this text in angle brackets, so
    // the selection has to use the caption.
    const QString anonymous = u'<' + Text(287) + u'>';
    ASSERT_TRUE(SelectItems(client, {anonymous, names[0], names[1]}, kind::UserItem));

    Answers answers({IDYES});
    Run(client, u"aDDeleteUser"_s);

    EXPECT_EQ(answers.questions, QStringList{Text(413)});
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    // The empty name matches anonymous accounts on whatever host, so a count of 0 also requires
    // that the server had none besides the one at localhost.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User IN ('', '%1', '%2')"_s.arg(names[0], names[1])),
              u"0"_s);
    // Read again at once: the accounts are gone from the list.
    EXPECT_EQ(ListRow(client, names[0]), -1);
    EXPECT_EQ(ListRow(client, anonymous), -1);
}

TEST_F(ObjectOperationsTest, DeletingADefinerNamesWhatLosesItAndOnlyYesDropsIt)
{
    main_->Preferences().ToolsInNavigator = true;
    test::TestDatabase db;
    const QString user = db.Name() + u"_definer"_s, other = db.Name() + u"_other"_s;
    const QString definer = u"DEFINER = `%1`@'%'"_s.arg(user);
    side.Query(u"CREATE USER `%1`@'%', `%2`@'%'"_s.arg(user, other));
    Cleanup drop{side, u"DROP USER IF EXISTS `%1`@'%', `%2`@'%'"_s.arg(user, other)};
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE %1 VIEW `%2`.v AS SELECT 1 AS a"_s.arg(definer, db.Name()));
    side.Query(u"CREATE %1 PROCEDURE `%2`.p() SELECT 1"_s.arg(definer, db.Name()));
    side.Query(u"CREATE %1 TRIGGER `%2`.tr BEFORE INSERT ON `%2`.t FOR EACH ROW SET NEW.a = 1"_s.arg(definer, db.Name()));
    // Disabled, so the scheduler doesn't run the event during the test; only its definer matters
    // here.
    side.Query(u"CREATE %1 EVENT `%2`.e ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1"_s.arg(definer, db.Name()));
    // The view w belongs to the other account. It tells the cases apart: it must be named when
    // both accounts are selected and be absent when only the first one is.
    side.Query(u"CREATE DEFINER = `%1`@'%' VIEW `%2`.w AS SELECT 1 AS a"_s.arg(other, db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Users);
    const auto exists = [&](const QString &name) {
        return side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User = '%1'"_s.arg(name)) == u"1"_s;
    };
    // Builds the part of the question that follows its first sentence: an empty line, string 799
    // with a colon, then one qualified name per line. The ampersand, a shortcut mark in menu
    // captions, is removed. For {e, p} in database d the last two lines are d.e and d.p.
    const auto objects = [&](const QStringList &names) {
        QStringList qualified;
        for (const QString &name : names)
            qualified.append(db.Name() + u'.' + name);
        return u"\n\n"_s + Text(799).remove(u'&') + u":\n"_s + qualified.join(u'\n');
    };

    // The names are expected in alphabetical order across all kinds, e, p, tr, v, not grouped by
    // event, routine, trigger and view. The case answered Yes comes last because it drops the
    // account that the others need.
    const struct {
        QStringList selected;
        int answer;
        QString question;
    } cases[] = {
        {{user, other}, IDNO, Text(413) + objects({u"e"_s, u"p"_s, u"tr"_s, u"v"_s, u"w"_s})},
        {{user}, IDNO, Text(428, user) + objects({u"e"_s, u"p"_s, u"tr"_s, u"v"_s})},
        {{user}, IDYES, Text(428, user) + objects({u"e"_s, u"p"_s, u"tr"_s, u"v"_s})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        // The rows are found again for each case, as the list may have been rebuilt since the last
        // one. A missing account gives -1 and stops the test before anything is clicked.
        QList<int> rows;
        for (const QString &name : c.selected)
            rows.append(UserRow(client, name));
        ASSERT_FALSE(rows.contains(-1));
        Answers answers({c.answer});
        ClickAndDelete(client, rows);
        EXPECT_EQ(answers.questions, QStringList{c.question});
        EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
        // The first account goes only with Yes. The other one must survive each case, even the
        // first, where it was selected but the answer was No.
        EXPECT_EQ(exists(user), c.answer != IDYES);
        EXPECT_TRUE(exists(other));
    }
}

TEST_F(ObjectOperationsTest, TheAnonymousRowDropsTheAnonymousAccountNotOneNamedLikeItsCaption)
{
    main_->Preferences().ToolsInNavigator = true;
    // A real account spelled exactly like the caption of the anonymous row. Code that turned the
    // caption back into a name would hit this account.
    const QString named = u"<Anonymous>"_s;
    // The process number keeps the accounts of test runs going on at the same time apart. They are
    // not inside a test database, so their names have to be unique by themselves.
    const QString host = u"vxop%1.example"_s.arg(QCoreApplication::applicationPid());
    const QString anonymousHost = u"vxopanon%1.example"_s.arg(QCoreApplication::applicationPid());
    side.Query(u"CREATE USER '%1'@'%2'"_s.arg(named, host));
    side.Query(u"CREATE USER ''@'%1'"_s.arg(anonymousHost));
    Cleanup drop{side, u"DROP USER IF EXISTS '%1'@'%2', ''@'%3'"_s.arg(named, host, anonymousHost)};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Users);
    // An account is a name together with a host, so both are compared. The anonymous account and
    // the named one have different hosts here.
    const auto count = [&](const QString &user, const QString &at) {
        return side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE BINARY User = '%1' AND Host = '%2'"_s.arg(user, at));
    };
    const QString anonymous = u'<' + Text(287) + u'>';
    // If string 287 read differently, the two would no longer look alike and the test would prove
    // nothing, so it stops here.
    ASSERT_EQ(anonymous, named);

    // The empty name is looked up in the model and yields the row of the anonymous account, not
    // that of the account with the look-alike name.
    const int row = UserRow(client, QString());
    ASSERT_GE(row, 0);
    ASSERT_EQ(client->Navigator()->ListModel()->Caption(row), anonymous);
    Answers answers({IDYES});
    ClickAndDelete(client, {row});
    EXPECT_EQ(answers.questions, QStringList{Text(428, anonymous)});
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    EXPECT_EQ(count(QString(), anonymousHost), u"0"_s);
    EXPECT_EQ(count(named, host), u"1"_s);
    EXPECT_EQ(UserRow(client, QString()), -1);
    EXPECT_GE(UserRow(client, named), 0);

    // Renamed in place with F2, the anonymous row renames the anonymous account.
    const QString renamed = u"vxopren%1"_s.arg(QCoreApplication::applicationPid());
    // Covers the name that the rename creates. The first cleanup still covers the anonymous
    // account in case the rename doesn't take place.
    Cleanup dropRenamed{side, u"DROP USER IF EXISTS '%1'@'%2'"_s.arg(renamed, anonymousHost)};
    // Created behind the client's back on the side connection, so the list knows nothing of it
    // until the refresh below. The row is then awaited for up to 5000 ms, as the refresh need not
    // be finished when trigger() returns.
    side.Query(u"CREATE USER ''@'%1'"_s.arg(anonymousHost));
    client->Actions().ClientAction(u"aVRefresh"_s)->trigger();
    ASSERT_TRUE(test::Eventually(5000, [client] { return UserRow(client, QString()) >= 0; }));
    // Looked up again, because the refreshed list may show the account in a different row.
    const int again = UserRow(client, QString());
    auto *view = client->Navigator()->ListView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(again, 0));
    QTest::keyClick(view, Qt::Key_F2);
    // The view opens its line editor as a child of the viewport. A null result means that F2
    // didn't start editing.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Selecting the whole text makes the typed name replace the caption instead of being added to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, renamed);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's delegate commits after Return through a queued call, so the rename isn't sent until
    // events are processed. The server would still show the old account without this line.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    EXPECT_EQ(count(renamed, anonymousHost), u"1"_s);
    EXPECT_EQ(count(QString(), anonymousHost), u"0"_s);
    EXPECT_EQ(count(named, host), u"1"_s);
}

TEST_F(ObjectOperationsTest, AUserIsRenamedFromTheList)
{
    main_->Preferences().ToolsInNavigator = true;
    test::TestDatabase db;
    const QString name = db.Name() + u"_u"_s, newName = db.Name() + u"_v"_s;
    side.Query(u"CREATE USER `%1`@'%'"_s.arg(name));
    Cleanup drop{side, u"DROP USER IF EXISTS `%1`@'%', `%2`@'%'"_s.arg(name, newName)};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Users);
    TObjectListModel *list = client->Navigator()->ListModel();
    const int row = ListRow(client, name);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(list->flags(list->index(row, 0)) & Qt::ItemIsEditable);

    Answers answers;
    // setData with EditRole is what a view calls when an edit is committed, so the rename is
    // tested without opening an editor.
    EXPECT_TRUE(list->setData(list->index(row, 0), newName, Qt::EditRole));
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    // Both names are searched. An account left under the old name would appear beside the new one
    // and make the joined string longer.
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(User) FROM mysql.user WHERE User IN ('%1', '%2')"_s.arg(name, newName)),
              newName);
}

TEST_F(ObjectOperationsTest, RenamesInPlaceAndARefusedOneKeepsItsCaption)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.taken (a int)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Database, db.Name());
    const auto tables = [&] {
        return side.Value(u"SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES "
                          "WHERE TABLE_SCHEMA = '%1'"_s.arg(db.Name()));
    };

    // Through the list's caption editing, as the view commits an edit.
    TObjectListModel *list = client->Navigator()->ListModel();
    // The row serves both blocks below, which works because the refused rename must leave the list
    // as it was.
    int row = ListRow(client, u"t"_s);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(list->flags(list->index(row, 0)) & Qt::ItemIsEditable);
    {
        Answers answers;
        // A table called taken already exists, so the server refuses. The model must return false,
        // keep its old caption and leave both tables alone.
        EXPECT_FALSE(list->setData(list->index(row, 0), u"taken"_s, Qt::EditRole));
        EXPECT_EQ(answers.errors.size(), 1) << "the server's refusal is shown";
        EXPECT_EQ(list->data(list->index(row, 0)).toString(), u"t"_s);
        EXPECT_EQ(tables(), u"t,taken"_s);
    }
    {
        Answers answers;
        EXPECT_TRUE(list->setData(list->index(row, 0), u"renamed"_s, Qt::EditRole));
        EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
        EXPECT_EQ(tables(), u"renamed,taken"_s);
    }

    // Which kinds may be edited at all.
    struct Case {
        int kind;
        // True asks about the object list, false about the navigator. The same kind can differ
        // between them: an account may be renamed in the list but not in the navigator.
        bool list;
        bool allowed;
    };
    const Case cases[] = {
        {kind::Table, false, true},     {kind::View, false, true},      {kind::Field, false, true},
        {kind::Trigger, false, true},   {kind::Event, false, true},     {kind::ForeignKey, false, true},
        {kind::Database, false, false}, {kind::Index, false, false},    {kind::Procedure, false, false},
        {kind::Function, false, false}, {kind::UserItem, false, false}, {kind::UserItem, true, true},
        {kind::ProcessItem, true, false}, {kind::VariableItem, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(client->Navigator()->ObjectCommands().CanRename(c.kind, c.list), c.allowed)
            << c.kind << (c.list ? " in the list" : "");
}

TEST_F(ObjectOperationsTest, NavigatorCaptionsRenameTablesAndColumns)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.taken (a int)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    client->Navigator()->SelectNode(kind::Database, db.Name());
    TNavigatorModel *tree = client->Navigator()->Model();
    const QModelIndex database = tree->LastChild(tree->Root(), db.Name(), {kind::Database});
    ASSERT_TRUE(database.isValid());
    // The table nodes are searched only after the database node has been expanded.
    tree->Expand(database);
    // The same index is used for the refused rename, for the caption check after it and for the
    // successful rename, so a refusal must not rebuild the node.
    QModelIndex table = tree->LastChild(database, u"t"_s, {kind::Table});
    ASSERT_TRUE(table.isValid());
    EXPECT_FALSE(tree->flags(database) & Qt::ItemIsEditable) << "the server has no RENAME DATABASE";
    ASSERT_TRUE(tree->flags(table) & Qt::ItemIsEditable);

    {
        Answers answers;
        EXPECT_FALSE(tree->setData(table, u"taken"_s, Qt::EditRole));
        EXPECT_EQ(answers.errors.size(), 1);
        EXPECT_EQ(tree->data(table).toString(), u"t"_s);
    }
    Answers answers;
    EXPECT_TRUE(tree->setData(table, u"u"_s, Qt::EditRole));
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES "
                         "WHERE TABLE_SCHEMA = '%1'"_s.arg(db.Name())),
              u"taken,u"_s);

    // A column below its table, in the database above that.
    QCoreApplication::processEvents();
    // The path is looked up again from the root, since the rename may have replaced the nodes and
    // the earlier indexes are not persistent ones.
    const QModelIndex renamed = tree->LastChild(tree->LastChild(tree->Root(), db.Name(), {kind::Database}), u"u"_s, {kind::Table});
    ASSERT_TRUE(renamed.isValid());
    tree->Expand(renamed);
    const QModelIndex column = tree->LastChild(renamed, u"a"_s, {kind::Field});
    ASSERT_TRUE(column.isValid());
    EXPECT_TRUE(tree->setData(column, u"b"_s, Qt::EditRole));
    EXPECT_EQ(side.Value(u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'u'"_s
                             .arg(db.Name())),
              u"b"_s);
}

TEST_F(ObjectOperationsTest, ATriggerRenamedInTheNavigatorStaysOnItsTable)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    // The table and the timing given here are checked again after the rename, to show that the new
    // trigger is the old one under another name.
    side.Query(u"CREATE TRIGGER `%1`.tr BEFORE INSERT ON `%1`.t FOR EACH ROW SET NEW.a = NEW.a + 1"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    client->Navigator()->SelectNode(kind::Database, db.Name());
    TNavigatorModel *tree = client->Navigator()->Model();
    const QModelIndex database = tree->LastChild(tree->Root(), db.Name(), {kind::Database});
    tree->Expand(database);
    const QModelIndex table = tree->LastChild(database, u"t"_s, {kind::Table});
    tree->Expand(table);
    const QModelIndex trigger = tree->LastChild(table, u"tr"_s, {kind::Trigger});
    ASSERT_TRUE(trigger.isValid());

    Answers answers;
    EXPECT_TRUE(tree->setData(trigger, u"renamed"_s, Qt::EditRole));
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    // MySQL has no statement to rename a trigger, so it has to be dropped and created anew, and
    // its table or timing could get lost on the way. The joined string shows both, and a trigger
    // left under the old name would add a second entry.
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(TRIGGER_NAME, ':', EVENT_OBJECT_TABLE, ':', ACTION_TIMING) FROM "
                         "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '%1'"_s.arg(db.Name())),
              u"renamed:t:BEFORE"_s);
}

TEST_F(ObjectOperationsTest, EmptyingATableAsksFirst)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1), (2)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Database, db.Name());
    ASSERT_TRUE(SelectItems(client, {u"t"_s}, kind::Table));
    const auto rows = [&] { return side.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(db.Name())); };

    // The table is selected once and stays selected through both refusals, so the later Yes works
    // on the same selection.
    for (const int answer : {IDNO, IDCANCEL}) {
        Answers answers({answer});
        Run(client, u"aDEmpty"_s);
        EXPECT_EQ(answers.questions, QStringList{Text(375, u"t"_s)});
        EXPECT_EQ(answers.captions, QStringList{Text(47)});
        EXPECT_EQ(rows(), u"2"_s);
    }
    Answers answers({IDYES});
    Run(client, u"aDEmpty"_s);
    // The count still gets an answer, so the table itself remains and only its two rows are gone.
    EXPECT_EQ(rows(), u"0"_s);
}

TEST_F(ObjectOperationsTest, ARefusedCreateTableReopensWithTheColumnsAndCancelChangesNothing)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.taken (a int)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Database, db.Name());

    QStringList reopenedWith;
    bool reopenedAsNew = false;
    // The script stands in for the user: it gets the dialog and the number of the call, starting
    // with 1, and returns true for OK and false for Cancel. The variables it writes to are
    // declared first, so they outlive the guard.
    ScriptedDialogGuard<TTableDialog> dialog(u"DTable"_s, [&](TTableDialog &d, int call) {
        TCBaseTable &table = *d.NewObject;
        if (call == 1) {
            // The server refuses a second table of that name.
            table.Name = u"taken"_s;
            for (const QString &name : {u"x"_s, u"y"_s}) {
                TCBaseTableField field(table.GetFields());
                field.Name = name;
                // Puts each column after the last one already in the table: x gets null and comes
                // first, y gets x. The pointer is taken from the table's own list, not from the
                // local field, which ends with the iteration.
                field.FieldBefore = table.GetFields()->GetCount() ? table.GetFields()->GetField(table.GetFields()->GetCount() - 1) : nullptr;
                table.GetFields()->AddField(field);
            }
            return true;
        }
        // The second opening must still be a create in the same database. If it had turned into an
        // edit, the user's retry would go to an existing table.
        reopenedAsNew = d.IsNew && d.Database && d.Database->Name == db.Name();
        for (int i = 0; i < table.GetFields()->GetCount(); ++i)
            reopenedWith.append(table.GetFields()->GetField(i)->Name);
        return false;
    });

    Answers answers;
    Run(client, u"aDCreateTable"_s);

    // Two calls: the first is confirmed and refused by the server, the second is cancelled. Cancel
    // has to end the loop without another attempt.
    EXPECT_EQ(dialog.Calls(), 2);
    EXPECT_EQ(answers.errors.size(), 1) << "the refusal is shown once";
    EXPECT_TRUE(reopenedAsNew);
    EXPECT_EQ(reopenedWith, (QStringList{u"x"_s, u"y"_s}));
    // Reads the columns of the whole database. Only a is left, so no table with x and y was made
    // and the existing one was not altered.
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1'"_s
                             .arg(db.Name())),
              u"a"_s);
}

TEST_F(ObjectOperationsTest, ARefusedKeyCreateIsNotReopenedButARefusedKeyEditIs)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int, b int, KEY k (a), KEY k2 (b))"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Table, db.Name(), u"t"_s);
    const auto keys = [&] {
        return side.Value(u"SELECT GROUP_CONCAT(DISTINCT INDEX_NAME ORDER BY INDEX_NAME) FROM information_schema.STATISTICS "
                          "WHERE TABLE_SCHEMA = '%1'"_s.arg(db.Name()));
    };

    // A key whose name is taken: refused, reported once, not asked again.
    {
        ScriptedDialogGuard<TObjectDialog<TCIndex>> dialog(u"DIndex"_s, [&](TObjectDialog<TCIndex> &d, int call) {
            // A second call is already the failure being looked for. Cancelling it ends the loop,
            // so the test fails on the number of calls and doesn't run on forever.
            if (call > 1)
                return false;
            d.NewObject->Name = u"k"_s;
            // The key gets a valid column, b, so that its name is the only thing the server can
            // object to.
            TCIndexColumn column(d.NewObject->Columns.get());
            column.Field = d.Table->FieldByName(u"b"_s);
            d.NewObject->Columns->AddColumn(column);
            return true;
        });
        Answers answers;
        Run(client, u"aDCreateIndex"_s);
        EXPECT_EQ(dialog.Calls(), 1);
        EXPECT_EQ(answers.errors.size(), 1);
        EXPECT_EQ(keys(), u"k,k2"_s);
    }
    // Renaming a key to a taken name: refused, then the dialog again with the input.
    {
        QString reopenedWith;
        ScriptedDialogGuard<TObjectDialog<TCIndex>> dialog(u"DIndex"_s, [&](TObjectDialog<TCIndex> &d, int call) {
            if (call == 1) {
                // Key k is given the name of the other key of the same table, which the server
                // refuses.
                d.NewObject->Name = u"k2"_s;
                return true;
            }
            // The second opening must show k2, the text that was entered, and not the key's stored
            // name k.
            reopenedWith = d.NewObject->Name;
            return false;
        });
        Answers answers;
        TCBaseTable *table = client->Connection()->DatabaseByName(db.Name())->BaseTableByName(u"t"_s);
        ASSERT_NE(table, nullptr);
        // The object is addressed directly by kind, database, table and name, without a selection
        // in the list. The result is false because the dialog was cancelled in the end.
        EXPECT_FALSE(client->Navigator()->ObjectCommands().Edit({kind::Index, db.Name(), u"t"_s, u"k"_s}));
        EXPECT_EQ(dialog.Calls(), 2);
        EXPECT_EQ(answers.errors.size(), 1);
        EXPECT_EQ(reopenedWith, u"k2"_s);
        EXPECT_EQ(keys(), u"k,k2"_s);
    }
}

TEST_F(ObjectOperationsTest, NavigatorDeletesAskByKindAndOnlyYesDrops)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE VIEW `%1`.v AS SELECT 1 AS one"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    const auto exists = [&](const QString &name) {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s
                              .arg(db.Name(), name)) == u"1"_s;
    };
    struct Case {
        int kind;
        const char16_t *name;
        // Number of the question expected for this kind: 113 for a table, 748 for a view. Both are
        // deleted by the same action, so the text must follow the kind of the selected node.
        int text;
    };
    for (const Case &c : {Case{kind::Table, u"t", 113}, Case{kind::View, u"v", 748}}) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        client->Navigator()->SelectNode(c.kind, db.Name(), name);
        for (const int answer : {IDNO, IDCANCEL}) {
            Answers answers({answer});
            Run(client, u"aDDeleteTable"_s, TObjectSource::Navigator);
            EXPECT_EQ(answers.questions, QStringList{Text(c.text, name)});
            EXPECT_TRUE(exists(name));
        }
        // Set by hand just before the Yes, so that the empty value checked below can only come
        // from the deletion.
        client->Navigator()->LastTable = name;
        Answers answers({IDYES});
        Run(client, u"aDDeleteTable"_s, TObjectSource::Navigator);
        EXPECT_FALSE(exists(name));
        EXPECT_TRUE(client->Navigator()->LastTable.isEmpty()) << "the dropped table is no longer the last one";
    }
}

TEST_F(ObjectOperationsTest, SeveralTablesShareOneOptionsDialog)
{
    test::TestDatabase db;
    // The character set is written out, so the collation expected for t3 at the end doesn't depend
    // on the server's default. t3 is never selected and shows that the change stays within the
    // selection.
    for (const char16_t *name : {u"t1", u"t2", u"t3"})
        side.Query(u"CREATE TABLE `%1`.`%2` (a int) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci"_s.arg(
            db.Name(), QString::fromUtf16(name)));
    side.Query(u"CREATE VIEW `%1`.v AS SELECT 1 AS one"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Database, db.Name());
    ASSERT_TRUE(SelectItems(client, {u"t1"_s, u"t2"_s, u"v"_s}));

    QStringList names;
    // Starts with the opposite of the expected value, so the later check also fails if the script
    // doesn't run.
    bool asNew = true;
    ScriptedDialogGuard<TTableDialog> dialog(u"DTable"_s, [&](TTableDialog &d, int) {
        names = d.TableNames;
        asNew = d.IsNew;
        d.Charset = u"latin1"_s;
        d.Collation = u"latin1_swedish_ci"_s;
        return true;
    });
    Answers answers;
    Run(client, u"aDEditTable"_s);

    EXPECT_EQ(dialog.Calls(), 1);
    // Sorted because the order in which the dialog receives the names is not part of what is
    // tested.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"t1"_s, u"t2"_s})) << "only the base tables";
    EXPECT_FALSE(asNew);
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();
    // The dialog object outlives one opening, so the names have to be cleared afterwards; the next
    // single table would otherwise meet the list of this run.
    EXPECT_TRUE(DTable()->TableNames.isEmpty());
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(TABLE_NAME, ':', TABLE_COLLATION ORDER BY TABLE_NAME) FROM "
                         "information_schema.TABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_TYPE = 'BASE TABLE'"_s.arg(db.Name())),
              u"t1:latin1_swedish_ci,t2:latin1_swedish_ci,t3:utf8mb4_general_ci"_s);
}

TEST_F(ObjectOperationsTest, AViewWithoutColumnsOpensNoDialog)
{
    test::TestDatabase db;
    // The server refuses to create a view on a table that doesn't exist, so the table is created
    // first and dropped once the view stands. The view then remains, but its columns can't be
    // resolved.
    side.Query(u"CREATE TABLE `%1`.gone (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE VIEW `%1`.broken AS SELECT a FROM `%1`.gone"_s.arg(db.Name()));
    side.Query(u"CREATE VIEW `%1`.fine AS SELECT 1 AS one"_s.arg(db.Name()));
    side.Query(u"DROP TABLE `%1`.gone"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // The script cancels, so Edit returns false for both views. Only the number of calls tells a
    // dialog that wasn't opened from one that was cancelled.
    ScriptedDialogGuard<TObjectDialog<TCView>> dialog(u"DView"_s, [](TObjectDialog<TCView> &, int) { return false; });
    Answers answers;
    TCDatabase *database = client->Connection()->DatabaseByName(db.Name());
    ASSERT_NE(database, nullptr);
    EXPECT_FALSE(client->Navigator()->ObjectCommands().Edit({kind::View, db.Name(), u"broken"_s, u"broken"_s}));
    EXPECT_EQ(dialog.Calls(), 0);
    // The counterpart: a view with a column does open the dialog, so the zero above is not due to
    // a script that was never reached.
    EXPECT_FALSE(client->Navigator()->ObjectCommands().Edit({kind::View, db.Name(), u"fine"_s, u"fine"_s}));
    EXPECT_EQ(dialog.Calls(), 1);
}

TEST_F(ObjectOperationsTest, WithoutARegisteredDialogCreateAndEditDoNothing)
{
    test::TestDatabase db;
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Show(client, kind::Table, db.Name(), u"t"_s);
    // No scripted dialog is set up in this test. The actions still have to count as run, which the
    // helper asserts, but without a question or an error reaching the user.
    Answers answers;
    Run(client, u"aDCreateTable"_s);
    Run(client, u"aDCreateIndex"_s);
    Run(client, u"aDEditTable"_s, TObjectSource::Navigator);
    Run(client, u"aDEditServer"_s);
    EXPECT_TRUE(answers.questions.isEmpty());
    EXPECT_TRUE(answers.errors.isEmpty());
}

} // namespace
} // namespace vx
