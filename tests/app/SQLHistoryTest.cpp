// The SQL history of a client window against the test server: the entries a successful single
// statement writes to History.xml, the tree of days, statements and repeats, its popup, and the
// trimming when the session ends.

#include "access/MySQLDataSet.h"
#include "app/client/ClientActions.h"
#include "app/dialogs/DStatement.h"
#include "app/editor/HistoryModel.h"
#include "app/editor/SQLMemo.h"
#include "app/base/ObjectDialogStatement.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/Window.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Drives the SQL history of a client window end to end: statements run against a test server, and
// the checks read the History.xml file, the session's in-memory node, the tree model and the popup
// actions. The fixture builds a small table over a side connection, and its helpers open a window
// on that database and pair each run with a history write. A test usually goes from HistorySession
// to OpenClient to Run, then compares what was stored with what is shown. Entries persist through
// the session, so a second window or a file prepared in advance feeds the same tree. Tests that
// depend on dates replace the model's clock, a setting that outlives the window and has to be put
// back.
class SQLHistoryTest : public test::ClientFixture {
protected:
    // The base fixture comes first, because the table is created inside the database it works
    // with. The three rows take ids 1 to 3, and later checks build on that: a plain SELECT reports
    // 3 records, and the next insert starts at id 4.
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(40))"_s.arg(db_));
        side_.Query(u"INSERT INTO `%1`.t (name) VALUES ('a'), ('b'), ('c')"_s.arg(db_));
    }
    // Cleanup runs in the reverse order of SetUp: what this class changed goes first, the base
    // fixture last.
    void TearDown() override
    {
        // Some tests install a clock lambda that captures a local variable by reference. That
        // variable is gone once the test body returns, so the clock has to be reset before
        // anything else in the teardown can ask for the time.
        THistoryModel::SetClock(nullptr);
        side_.Query(u"DROP USER IF EXISTS 'vx_history_u'@'localhost'"_s);
        ClientFixture::TearDown();
    }

    // A session whose window shows the history pane; its data folder exists, so the history
    // is a file.
    TSSession *HistorySession(const QString &name = u"History"_s)
    {
        // The navigator is off by default here, so a test that needs it must switch it on again
        // before it opens a client.
        TSSession *session = AddSession(name);
        session->Window->NavigatorVisible = false;
        session->Window->SQLHistoryVisible = true;
        QDir().mkpath(session->GetFolder());
        return session;
    }

    // Yields null when the window cannot be opened, so callers assert on the result before using
    // it. The database name is set on the connection, which lets the tests write unqualified table
    // names such as t.
    TWClient *OpenClient(TSSession *session)
    {
        TWClient *client = Open(session);
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
            client->Connection()->SetDatabaseName(db_);
        }
        return client;
    }

    // What a successful run from the editor does: the statement runs into the result data set,
    // then the writer records it.
    static void Run(TWClient *client, const QString &sql)
    {
        // The editor's own result data set is reused for every run. It is closed before the new
        // command text is set, since it may still be open from the run before.
        TMySQLDataSet *result = client->SQLEditor()->ResultDataSet();
        result->Close();
        result->SetCommandText(sql);
        result->Open();
        // The writer is handed only the text. Field and record counts, affected rows and the
        // duration are not passed in, so this call has to follow the run it describes, with no
        // other statement in between.
        client->SQLEditor()->SQLHistoryWrite(sql);
    }

    // Reads from disk, not from the session, so it shows what was really saved. If the file cannot
    // be opened or parsed, the result is a null element with an empty tag name and no children,
    // and the size checks then fail without a crash.
    static QDomElement ReadHistory(const QString &fileName)
    {
        QFile file(fileName);
        QDomDocument document;
        if (file.open(QIODevice::ReadOnly))
            document.setContent(&file);
        return document.documentElement();
    }

    // Lists one level only, in row order. Without a parent these are the days; with a day they are
    // its statements, and with a statement its repeats.
    static QStringList Captions(const QAbstractItemModel *model, const QModelIndex &parent = {})
    {
        QStringList captions;
        for (int row = 0; row < model->rowCount(parent); ++row)
            captions << model->index(row, 0, parent).data().toString();
        return captions;
    }

    static QTreeView *Tree(TWClient *client) { return Child<QTreeView>(client, u"FSQLHistory"_s); }

    // A missing menu item counts as disabled, so a false result does not prove that the item
    // exists. The states are current only after the popup handler or a change of the focus node
    // has updated them.
    static bool Enabled(TWClient *client, const QString &item)
    {
        QAction *action = FindMenuItem(client->Actions().PopupMenu(u"MSQLHistory"_s), item);
        return action && action->isEnabled();
    }

    test::TestDatabase database_;
    test::SideConnection side_;
    QString db_;
};

// Five runs give file entries 0 to 4 but only four statement nodes, because entries 0 and 1 are
// the same statement in direct succession.
TEST_F(SQLHistoryTest, EntriesAreWrittenAsRunAndShownByDayStatementAndRepeat)
{
    TSSession *session = HistorySession();
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    const QString select = u"SELECT id, name FROM t ORDER BY id;"_s;
    const QString insert = u"INSERT INTO t (name) VALUES ('d'), ('e');"_s;
    const QString create = u"CREATE TABLE u (k INT);"_s;
    Run(client, select);
    Run(client, select);
    Run(client, insert);
    Run(client, create);
    Run(client, select);
    client->SQLEditor()->SQLHistoryRefresh(); // nothing new: nothing added

    // The file: one element per entry, oldest first, in the documented order.
    const QDomElement root = ReadHistory(session->GetHistoryFilename());
    EXPECT_EQ(root.tagName(), u"history"_s);
    EXPECT_EQ(root.attribute(u"version"_s), u"1.0"_s);
    const QDomNodeList entries = root.childNodes();
    ASSERT_EQ(entries.size(), 5);
    // Flattens an entry to "name=text" pairs in document order, so one string comparison covers
    // presence, order and values. Moments and durations differ from run to run and are masked with
    // #, which still proves that the element is there.
    const auto children = [](const QDomElement &entry) {
        QStringList names;
        for (QDomElement child = entry.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            names << child.tagName() + u'=' + (child.tagName() == u"datetime"_s || child.tagName() == u"execution_time"_s
                                                   ? u"#"_s
                                                   : child.text());
        return names.join(u' ');
    };
    const QDomElement query = entries.item(0).toElement();
    EXPECT_EQ(query.attribute(u"type"_s), u"query"_s);
    EXPECT_EQ(children(query), u"database=%1 datetime=# fields=2 records=3 sql=%2 execution_time=#"_s.arg(db_, select));
    // Item 2 is the insert, as the two selects fill items 0 and 1. Its insert_id is 4: the table
    // held ids 1 to 3, and MySQL reports the first id generated by a multi-row insert, not the
    // last.
    const QDomElement inserted = entries.item(2).toElement();
    EXPECT_EQ(inserted.attribute(u"type"_s), u"statement"_s);
    EXPECT_EQ(children(inserted), u"database=%1 datetime=# fields=0 records=0 rows_affected=2 sql=%2 "
                                  "info=Records: 2  Duplicates: 0  Warnings: 0 execution_time=# insert_id=4"_s
                                      .arg(db_, insert));
    // A statement with no server message and no generated id has no info or insert_id element at
    // all; they are left out, not written empty.
    const QDomElement ddl = entries.item(3).toElement();
    EXPECT_EQ(ddl.attribute(u"type"_s), u"statement"_s);
    EXPECT_EQ(children(ddl), u"database=%1 datetime=# fields=0 records=0 rows_affected=0 sql=%2 execution_time=#"_s
                                 .arg(db_, create));
    // Numbers in the file's own format: a day number of today and a fraction of a day.
    bool ok = false;
    const double stamp = query.firstChildElement(u"datetime"_s).text().toDouble(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(DayNumberToDateTime(stamp).date(), QDate::currentDate());
    // The duration is also counted in days, so 1.0 / 24 is an upper bound of one hour.
    const double duration = query.firstChildElement(u"execution_time"_s).text().toDouble(&ok);
    EXPECT_TRUE(ok && duration >= 0 && duration < 1.0 / 24);

    // The tree: one day; the same statement twice in a row is one node with both times; the
    // same statement after others is a node of its own.
    const QAbstractItemModel *model = Tree(client)->model();
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    ASSERT_EQ(Captions(model), QStringList{today});
    const QModelIndex day = model->index(0, 0);
    EXPECT_TRUE(Tree(client)->isExpanded(day));
    EXPECT_TRUE(model->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(Captions(model, day), QStringList({select, insert, create, select}));
    const QModelIndex repeated = model->index(0, 0, day);
    EXPECT_EQ(model->rowCount(repeated), 2);
    // Builds the expected caption from the entry itself, so the comparison holds whatever the time
    // of the run and the locale of the machine.
    const auto timeOf = [&entries](int i) {
        return QLocale().toString(
            THistoryModel::EntryDateTime(entries.item(i).toElement()).time(), QLocale::LongFormat);
    };
    EXPECT_EQ(Captions(model, repeated), QStringList({timeOf(0), timeOf(1)}));
    // The last select stands alone after the CREATE, so its node has no children. Time rows appear
    // only once a statement has been repeated: two runs give two rows, one run gives none.
    EXPECT_EQ(model->rowCount(model->index(3, 0, day)), 0);
    EXPECT_EQ(repeated.data(THistoryModel::ImageRole).toInt(), THistoryModel::iiQuery);
    EXPECT_EQ(model->index(1, 0, day).data(THistoryModel::ImageRole).toInt(), THistoryModel::iiStatement);
    EXPECT_EQ(model->index(0, 0, repeated).data(THistoryModel::ImageRole).toInt(), THistoryModel::iiRepeat);

    // A second window of the session catches up with everything when its pane shows.
    TWClient *other = OpenClient(session);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Captions(Tree(other)->model(), Tree(other)->model()->index(0, 0)),
              QStringList({select, insert, create, select}));
}

// Eight texts that must leave no trace are run or written between two harmless selects and the
// final checks. The tree, the file and the session's node each have to end up with just those two
// selects.
TEST_F(SQLHistoryTest, LongStatementsAreShortenedAndScriptsAndPasswordsAreNotKept)
{
    TSSession *session = HistorySession();
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    test::Boxes boxes; // a failing statement must not wait for a click
    const QString fifty = u"SELECT 1 AS a1234567890123456789012345678901234567"_s;
    // Guards the boundary the next two runs depend on. With the semicolon the first text has 51
    // characters and is cut to 50 plus dots; the second has 49 plus the semicolon, exactly 50, and
    // is shown whole.
    ASSERT_EQ(fifty.size(), 50);
    Run(client, fifty + u";"_s);
    Run(client, fifty.left(49) + u";"_s);
    // Executed directly on the connection and then offered to the writer, so it is the writer that
    // has to turn down a text of more than one statement.
    client->Connection()->ExecuteSQL(u"DO 1; DO 2;"_s);
    client->SQLEditor()->SQLHistoryWrite(u"DO 1; DO 2;"_s);
    // Characters an XML file cannot hold at all would make the whole file unreadable.
    for (const char16_t unstorable : {u'\x01', u'\x1b', u'\xFFFF'})
        Run(client, u"SELECT 'a%1b';"_s.arg(QChar(unstorable)));
    // An account of this test's own, gone again at its end.
    const QString account = u"'vx_history_%1'@'localhost'"_s.arg(QCoreApplication::applicationPid());
    // Letters: the entries' times and durations are numbers that may hold any digits.
    Run(client, u"CREATE OR REPLACE USER %1 IDENTIFIED BY 'Secret-pwqz';"_s.arg(account));
    Run(client, u"SET PASSWORD FOR %1 = PASSWORD('Other-pwqz');"_s.arg(account));
    // Goes straight to the connection, without the writer, so removing the account cannot add an
    // entry and upset the counts below.
    client->Connection()->ExecuteSQL(u"DROP USER %1;"_s.arg(account));
    // No message box means that the statements above succeeded. Without this check a text could be
    // absent from the history merely because it had failed.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();

    const QAbstractItemModel *model = Tree(client)->model();
    EXPECT_EQ(Captions(model, model->index(0, 0)), QStringList({fifty + u"..."_s, fifty.left(49) + u";"_s}));
    QFile file(session->GetHistoryFilename());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_FALSE(saved.contains("pwqz"));
    EXPECT_FALSE(saved.contains("DO 1"));
    EXPECT_EQ(ReadHistory(session->GetHistoryFilename()).childNodes().size(), 2);
    // The node in memory is checked as well as the file, since a rejected text kept there could
    // still reach the disk with a later save.
    EXPECT_EQ(session->GetHistoryNode().childNodes().size(), 2);
}

TEST_F(SQLHistoryTest, MidnightStartsANewDayAndLeavesThePreviousOneAsItWas)
{
    TSSession *session = HistorySession();
    const QDateTime evening(QDate(2026, 3, 9), QTime(23, 59, 58));
    QDateTime now = evening;
    // The lambda reads the local by reference, so assigning to now moves the model's time without
    // installing the clock again.
    THistoryModel::SetClock([&now] { return now; });
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    // With no offset the entry's moment is exactly the clock's; otherwise a difference between the
    // server's time and the local time could push an entry over midnight.
    client->Connection()->ServerTimeOffsetMs = 0;
    Run(client, u"SELECT 1;"_s);
    QTreeView *tree = Tree(client);
    const QAbstractItemModel *model = tree->model();
    // Folded by hand so that the later check means something: adding the next day's entry must not
    // open this day again.
    tree->collapse(model->index(0, 0));
    now = evening.addSecs(4); // 00:00:02 the next day
    Run(client, u"SELECT 1;"_s);

    const auto day = [](const QDateTime &at) { return QLocale().toString(at.date(), QLocale::ShortFormat); };
    ASSERT_EQ(Captions(model), QStringList({day(evening), day(now)}));
    EXPECT_FALSE(tree->isExpanded(model->index(0, 0)));
    EXPECT_TRUE(tree->isExpanded(model->index(1, 0)));
    // Not a repeat: the same statement on another day is a node of that day.
    EXPECT_EQ(Captions(model, model->index(1, 0)), QStringList{u"SELECT 1;"_s});
    EXPECT_EQ(model->rowCount(model->index(0, 0, model->index(1, 0))), 0);
    // Writing an entry for a new day also moves the focus node, and it goes to the day, not to the
    // statement below it.
    EXPECT_EQ(client->SQLEditor()->HistoryFocusNode(), QModelIndex(model->index(1, 0)));

    // The server's clock offset moves the entry's moment.
    client->Connection()->ServerTimeOffsetMs = -60 * 60 * 1000;
    Run(client, u"SELECT 2;"_s);
    EXPECT_EQ(Captions(model, model->index(0, 0)), QStringList({u"SELECT 1;"_s, u"SELECT 2;"_s}));
}

// A limit of 3 drops SELECT 1 and SELECT 2 from the five entries. Zero and negative limits mean no
// trimming, so all five stay.
TEST_F(SQLHistoryTest, TheSessionsEndKeepsTheNewestLogLineCountEntries)
{
    const struct {
        int LogLineCount;
        QStringList Kept;
    } cases[] = {
        {3, {u"SELECT 3;"_s, u"SELECT 4;"_s, u"SELECT 5;"_s}},
        {0, {u"SELECT 1;"_s, u"SELECT 2;"_s, u"SELECT 3;"_s, u"SELECT 4;"_s, u"SELECT 5;"_s}},
        {-1, {u"SELECT 1;"_s, u"SELECT 2;"_s, u"SELECT 3;"_s, u"SELECT 4;"_s, u"SELECT 5;"_s}},
    };
    for (const auto &c : cases) {
        // Each pass ends by destroying the main window, so from the second pass on a new one is
        // built here. It gets the preferences message before it is shown.
        if (!main_) {
            main_ = std::make_unique<test::TestMain>(setup_);
            SendMessage(main_.get(), CM_CHANGEPREFERENCES);
            main_->show();
        }
        main_->Preferences().LogLineCount = c.LogLineCount;
        // Adding 1 keeps the name free of a minus sign: the limits 3, 0 and -1 give Trim4, Trim1
        // and Trim0. Separate names also give each case a history of its own.
        TSSession *session = HistorySession(u"Trim%1"_s.arg(c.LogLineCount + 1));
        // Fetched now because the session is gone by the time the file is read.
        const QString fileName = session->GetHistoryFilename();
        TWClient *client = OpenClient(session);
        ASSERT_NE(client, nullptr);
        for (int i = 1; i <= 5; ++i)
            Run(client, u"SELECT %1;"_s.arg(i));
        // The client must be closed before the main window is destroyed, and the file is read only
        // after both, when the trimming has been done.
        ASSERT_TRUE(Close(client));
        main_.reset(); // the sessions end with the main window

        QStringList kept;
        const QDomElement root = ReadHistory(fileName);
        for (QDomElement entry = root.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement())
            kept << entry.firstChildElement(u"sql"_s).text();
        EXPECT_EQ(kept, c.Kept) << c.LogLineCount;
    }
}

// The file is put in place before the window opens, so the entries come from loading and not from
// the writer. One entry has nothing but its statement, the other has every element.
TEST_F(SQLHistoryTest, EntriesWithoutOptionalElementsShowThePropertiesDefaults)
{
    TSSession *session = HistorySession();
    QFile file(session->GetFolder() + u"History.xml"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<history version=\"1.0\">"
               "<sql type=\"statement\"><sql>DO 1;</sql></sql>"
               "<sql type=\"query\"><database>shop</database><datetime>46090.5</datetime><fields>2</fields>"
               "<records>7</records><rows_affected>3</rows_affected><sql>SELECT 2;</sql><info>done</info>"
               "<execution_time>0.000125</execution_time><insert_id>18446744073709551615</insert_id></sql>"
               "</history>");
    file.close();
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    const THistoryModel *model = client->SQLEditor()->HistoryModel();
    ASSERT_EQ(model->rowCount(), 2); // the entry without a moment goes to a day of its own

    // Overrides Execute only to get an object that can be created; the test uses the dialog's
    // fields and shows no window.
    struct Facts : TStatementDialog {
        bool Execute() override { return false; }
    };
    Facts bare;
    // A value from an earlier use of the same dialog object. EntryFacts has to clear it, not just
    // fill in the fields for which the entry has elements.
    bare.User = u"left over"_s;
    THistoryModel::EntryFacts(model->Entry(model->index(0, 0, model->index(0, 0))), bare);
    EXPECT_EQ(bare.ViewType, TStatementDialog::vtStatement);
    EXPECT_EQ(bare.DatabaseName, QString());
    EXPECT_FALSE(bare.DateTime.isValid());
    // Minus 1 marks a count that was not recorded and keeps it apart from a real 0, such as the
    // rows affected by a DDL statement. The id uses 0 for this, and the duration a negative value.
    EXPECT_EQ(bare.FieldCount, -1);
    EXPECT_EQ(bare.RecordCount, -1);
    EXPECT_EQ(bare.RowsAffected, -1);
    EXPECT_EQ(bare.Info, QString());
    EXPECT_EQ(bare.Id, 0u);
    EXPECT_LT(bare.StatementTime, 0);
    EXPECT_EQ(bare.Source, u"DO 1;"_s);
    EXPECT_EQ(bare.User, QString());

    Facts full;
    THistoryModel::EntryFacts(model->Entry(model->index(0, 0, model->index(1, 0))), full);
    EXPECT_EQ(full.ViewType, TStatementDialog::vtQuery);
    EXPECT_EQ(full.DatabaseName, u"shop"_s);
    // The whole part of 46090.5 is the day, 9 March 2026, and the fraction .5 is noon.
    EXPECT_EQ(full.DateTime, QDateTime(QDate(2026, 3, 9), QTime(12, 0)));
    EXPECT_EQ(full.FieldCount, 2);
    EXPECT_EQ(full.RecordCount, 7);
    EXPECT_EQ(full.RowsAffected, 3);
    EXPECT_EQ(full.Info, u"done"_s);
    // The largest unsigned 64-bit value; reading the id through a signed type or a double would
    // not bring it back intact.
    EXPECT_EQ(full.Id, 18446744073709551615u);
    // The file stores days and the dialog takes seconds: 0.000125 * 86400 = 10.8. The tolerance
    // allows for floating-point rounding.
    EXPECT_NEAR(full.StatementTime, 10.8, 1e-9);
}

TEST_F(SQLHistoryTest, PopupEnablingAndCommandsFollowTheFocusNode)
{
    TSSession *session = HistorySession();
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    Run(client, u"SELECT name FROM t WHERE id = 2;"_s);
    Run(client, u"SELECT name FROM t WHERE id = 2;"_s);
    Run(client, u"UPDATE t SET name = 'x' WHERE id = 3;"_s);
    QTreeView *tree = Tree(client);
    const QAbstractItemModel *model = tree->model();
    const QModelIndex day = model->index(0, 0);
    const QModelIndex repeated = model->index(0, 0, day);
    const QModelIndex single = model->index(1, 0, day);
    // Row 1 is the second of the two time rows below the repeated select.
    const QModelIndex repeat = model->index(1, 0, repeated);
    tree->expand(repeated);
    tree->collapse(day);
    QCoreApplication::processEvents();
    tree->expand(day);
    tree->setFocus();
    QCoreApplication::processEvents();

    client->SetView(vwObjectBrowser);
    const QStringList items = {u"miHExpand"_s, u"miHCollapse"_s, u"miHOpen"_s, u"miHStatementIntoPlainSQL"_s,
                               u"miHRun"_s,    u"miHCopy"_s,     u"miHProperties"_s};
    // Returns one digit per entry of items, in that order, so "0100110" means collapse, run and
    // copy are enabled. The node is scrolled into view first because the popup handler finds it by
    // position, and visualRect is of use only for a node that is laid out.
    const auto states = [&](const QModelIndex &node) {
        tree->scrollTo(node);
        client->SQLEditor()->MSQLHistoryPopup(tree->visualRect(node).center());
        EXPECT_EQ(client->SQLEditor()->HistoryFocusNode(), node);
        QString result;
        for (const QString &item : items)
            result += Enabled(client, item) ? u'1' : u'0';
        return result;
    };
    // In the object browser Open and Into stay disabled even for a statement. The same repeated
    // node gets both further down, once the SQL editor is the current view.
    EXPECT_EQ(states(day), u"0100000"_s);
    EXPECT_EQ(states(repeated), u"0100110"_s); // with repeats: no properties
    EXPECT_EQ(states(repeat), u"0000101"_s);
    client->SetView(vwSQLEditor);
    EXPECT_EQ(states(single), u"0011111"_s);
    tree->collapse(repeated);
    // Folding the node swaps collapse for expand, and expand then becomes the popup's default
    // action.
    EXPECT_EQ(states(repeated), u"1011110"_s);
    EXPECT_EQ(client->Actions().PopupMenu(u"MSQLHistory"_s)->defaultAction()->objectName(), u"miHExpand"_s);
    client->SQLEditor()->MSQLHistoryPopup(QPoint(5, tree->viewport()->height() - 2)); // below every node
    EXPECT_FALSE(client->SQLEditor()->HistoryFocusNode().isValid());
    EXPECT_FALSE(Enabled(client, u"miHRun"_s));

    // Copy follows the focus node as the keys or a click move it, as the popup's does.
    tree->setFocus();
    QCoreApplication::processEvents();
    const struct {
        QModelIndex node;
        bool copy;
    } moves[] = {{day, false}, {single, true}, {repeat, false}, {repeated, true}, {day, false}};
    // Clearing the current index first makes the move to the day a real change. The list visits
    // the day twice, so copy is seen to switch off again after it was on.
    tree->setCurrentIndex({});
    for (const auto &move : moves) {
        tree->setCurrentIndex(move.node);
        EXPECT_EQ(client->SQLEditor()->HistoryFocusNode(), move.node);
        EXPECT_EQ(Action(u"aECopy"_s)->isEnabled(), move.copy) << move.node.data().toString().toStdString();
    }

    // Copy takes the focus entry's statement; Open replaces the editor's text.
    client->SQLEditor()->MSQLHistoryPopup(tree->visualRect(single).center());
    Action(u"aECopy"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"UPDATE t SET name = 'x' WHERE id = 3;"_s);
    client->SetView(vwObjectBrowser);
    Child<TSQLMemo>(client, u"FQuery"_s)->setText(u"SELECT 'old';"_s);
    // Called directly, as the menu item is disabled in this view. The command has to bring up the
    // SQL editor itself and replace the old text, not add to it.
    client->SQLEditor()->miHOpenClick();
    EXPECT_EQ(client->GetView(), vwSQLEditor);
    EXPECT_EQ(Child<TSQLMemo>(client, u"FQuery"_s)->text(), u"UPDATE t SET name = 'x' WHERE id = 3;"_s);

    // Alt+Enter in the tree shows the focus entry's facts in the statement window; the
    // short-cut goes with the focus.
    tree->setFocus();
    QCoreApplication::processEvents();
    tree->setCurrentIndex(single);
    // keyClick returns nothing, so the comma expression supplies the true that the opener has to
    // return. The second lambda inspects the open dialog, which is then cancelled.
    test::RunDialog<TDStatement>([&] { return QTest::keyClick(tree, Qt::Key_Return, Qt::AltModifier), true; },
                                 [&](TDStatement *d) {
                                     EXPECT_TRUE(d->GStatement->isVisible());
                                     EXPECT_FALSE(d->GQuery->isVisible());
                                     EXPECT_EQ(d->FRowsAffected->text(), u"1"_s);
                                     EXPECT_EQ(d->FDatabase->text(), db_);
                                     EXPECT_TRUE(d->FSource->text().startsWith(u"UPDATE t SET name = 'x' WHERE id = 3;"_s));
                                 },
                                 test::Press::Cancel);
    Child<TSQLMemo>(client, u"FQuery"_s)->setFocus();
    QCoreApplication::processEvents();
    // The short-cut is present only while the tree has the focus; left in place, it would take
    // Alt+Enter from the editor too.
    EXPECT_TRUE(FindMenuItem(client->Actions().PopupMenu(u"MSQLHistory"_s), u"miHProperties"_s)->shortcut().isEmpty());
}

TEST_F(SQLHistoryTest, RunPrefixesUseOnlyWhenTheNavigatorCannotSelectTheDatabase)
{
    TSSession *session = HistorySession();
    // Set before the client opens, undoing what HistorySession chose, because this test depends on
    // which databases the navigator can select.
    session->Window->NavigatorVisible = true;
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    Run(client, u"SELECT COUNT(*) FROM t;"_s);
    side_.Query(u"CREATE DATABASE `%1_gone`"_s.arg(db_));
    // The entry records this database name. The name is set back before the database is dropped,
    // which leaves an entry that points to a database no longer there.
    client->Connection()->SetDatabaseName(db_ + u"_gone"_s);
    Run(client, u"SELECT 7;"_s);
    client->Connection()->SetDatabaseName(db_);
    side_.Query(u"DROP DATABASE `%1_gone`"_s.arg(db_));
    // An entry of a run without a database, as a connection without one writes it.
    QDomElement root = session->GetHistoryNode();
    QDomElement entry = root.ownerDocument().createElement(u"sql"_s);
    // appendChild returns the node just added, so the second call puts the text inside the new
    // element. The database element is present but empty, and there is no datetime.
    for (const auto &[name, text] : {std::pair{u"database"_s, QString()}, std::pair{u"sql"_s, u"SELECT 8;"_s}})
        entry.appendChild(root.ownerDocument().createElement(name)).appendChild(root.ownerDocument().createTextNode(text));
    root.appendChild(entry);
    // The entry went straight into the session's node, past the writer, so the tree learns of it
    // only through this refresh.
    client->SQLEditor()->SQLHistoryRefresh();

    const QAbstractItemModel *model = Tree(client)->model();
    const QModelIndex day = model->index(0, 0);
    QTreeView *tree = Tree(client);
    const auto runText = [&](int row) {
        tree->setCurrentIndex(model->index(row, 0, day));
        return client->SQLEditor()->HistoryRunSQL();
    };
    EXPECT_EQ(runText(0), u"SELECT COUNT(*) FROM t;"_s);
    // HistoryRunSQL does more than build text: if the entry's database can be selected, it is
    // selected in the navigator and the statement comes back unchanged. Only otherwise is a USE
    // line put in front.
    EXPECT_EQ(client->Navigator()->SelectedDatabase(), db_);
    EXPECT_EQ(runText(1), u"USE `%1_gone`;\r\nSELECT 7;"_s.arg(db_));
    ASSERT_EQ(model->rowCount(), 2); // the entry without a moment has a day of its own
    tree->setCurrentIndex(model->index(0, 0, model->index(1, 0)));
    EXPECT_EQ(client->SQLEditor()->HistoryRunSQL(), u"SELECT 8;"_s); // an entry without a database needs no USE
}

TEST_F(SQLHistoryTest, EditorRunsAreRecordedAndRunAgainFromTheHistory)
{
    TSSession *session = HistorySession();
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    client->SetView(vwSQLEditor);
    // Collects the message box of the failing statement, which would otherwise wait for a click.
    test::Boxes boxes;
    ASSERT_TRUE(client->SQLEditor()->ExecuteSQL(client, u"-- how many\nSELECT COUNT(*) FROM t"_s));
    EXPECT_FALSE(client->SQLEditor()->ExecuteSQL(client, u"SELECT * FROM no_such_table;"_s));
    ASSERT_TRUE(client->SQLEditor()->ExecuteSQL(client, u"DO 1; DO 2;"_s));
    // Must be started before the blocking call. It fires about 300 ms into the five-second sleep,
    // while ExecuteSQL is still waiting, so the run ends as cancelled.
    QTimer::singleShot(300, client, [this] { Action(u"aVCancel"_s)->trigger(); });
    EXPECT_FALSE(client->SQLEditor()->ExecuteSQL(client, u"SELECT SLEEP(5)"_s));
    const QDomElement root = session->GetHistoryNode();
    ASSERT_EQ(root.childNodes().size(), 1); // neither the failure, the script nor the cancelled run
    // The recorded text is not the typed one: the leading comment is gone and a closing semicolon
    // has been added.
    EXPECT_EQ(root.firstChildElement().firstChildElement(u"sql"_s).text(), u"SELECT COUNT(*) FROM t;"_s);

    // Run again: the statement alone, so it is recorded again as a repeat; the editor keeps
    // its text.
    TSQLMemo *editor = Child<TSQLMemo>(client, u"FQuery"_s);
    editor->setText(u"SELECT 'kept';"_s);
    QTreeView *tree = Tree(client);
    const QAbstractItemModel *model = tree->model();
    tree->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
    client->SQLEditor()->miHRunClick();
    EXPECT_EQ(client->Navigator()->SelectedDatabase(), db_);
    // root is a handle to the session's live node, so the second entry shows up without fetching
    // the node again.
    EXPECT_EQ(root.childNodes().size(), 2);
    EXPECT_EQ(model->rowCount(model->index(0, 0, model->index(0, 0))), 2);
    EXPECT_EQ(editor->text(), u"SELECT 'kept';"_s);
    // Running from the history still fills the editor's result data set; COUNT(*) yields a single
    // row.
    EXPECT_EQ(client->SQLEditor()->ResultDataSet()->RecordCount(), 1);

    // A repeat dragged into the editor goes in at the caret.
    tree->setCurrentIndex(model->index(1, 0, model->index(0, 0, model->index(0, 0))));
    editor->setCursorPosition(0, 0);
    client->SQLEditor()->FQueryDragDrop(tree);
    EXPECT_EQ(editor->text(), u"SELECT COUNT(*) FROM t;SELECT 'kept';"_s);
}

TEST_F(SQLHistoryTest, DayClicksAndEnterFoldTheDays)
{
    TSSession *session = HistorySession();
    QDateTime now(QDate(2026, 1, 5), QTime(10, 0));
    THistoryModel::SetClock([&now] { return now; });
    TWClient *client = OpenClient(session);
    ASSERT_NE(client, nullptr);
    client->Connection()->ServerTimeOffsetMs = 0;
    // The clock moves on one day after each run, which gives 5, 6 and 7 January 2026 with one
    // statement each.
    for (int i = 0; i < 3; ++i) {
        Run(client, u"SELECT %1;"_s.arg(i));
        now = now.addDays(1);
    }
    QTreeView *tree = Tree(client);
    const QAbstractItemModel *model = tree->model();
    // All days start open, so the two that are folded after the click were folded by it. The
    // pending events are then processed to let the tree lay out its rows before the click position
    // is computed.
    for (int row = 0; row < 3; ++row)
        tree->expand(model->index(row, 0));
    QCoreApplication::processEvents();

    const QModelIndex middle = model->index(1, 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(middle).center());
    EXPECT_FALSE(tree->isExpanded(model->index(0, 0)));
    EXPECT_TRUE(tree->isExpanded(middle));
    EXPECT_FALSE(tree->isExpanded(model->index(2, 0)));

    tree->setFocus();
    tree->setCurrentIndex(middle);
    // Enter folds and unfolds only the current day, unlike the click, which leaves its own day
    // open and closes the others.
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_FALSE(tree->isExpanded(middle));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(tree->isExpanded(middle));
}

} // namespace
} // namespace vx
