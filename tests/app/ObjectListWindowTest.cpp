// The object list of the client window against the test server: what the report shows, the
// sort by a header click, the column widths across nodes, the statements a refill costs in
// either style, the popup, the keys and the selection both views share.

#include "app/client/ClientActions.h"
#include "app/client/WClient.h"
#include "app/base/DialogRegistry.h"
#include "app/editor/LogMemo.h"
#include "app/navigator/NavigatorModel.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Sessions.h"
#include "settings/URI.h"
#include "settings/Window.h"
#include "settings/forms/UIFunctions.h"
#include "tests/app/ClientFixture.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Boxes;

// Fixture for tests that drive a whole client window. The helpers are static and take the client,
// so they keep no state between calls. RowOf asks the list model while Shown asks the model
// attached to the report, and tests use a row number from one with the other, which needs both to
// have the same row order.
class ObjectListWindowTest : public test::ClientFixture {
protected:
    // The object browser at that database (and table), as the address bar goes there.
    static void Go(TWClient *client, const QString &database, const QString &table = {})
    {
        TSSession *session = client->Session();
        TUURI address;
        address.Scheme = u"mysql"_s;
        address.Host = session->Connection->Host;
        // 3306 is the standard MySQL port, so the address names a port only when the session uses
        // a different one.
        if (session->Connection->Port != 3306)
            address.Port = quint16(session->Connection->Port);
        address.SetView(u"objects"_s);
        address.SetDatabase(database);
        address.SetTable(table);
        // A failed assertion here leaves only this helper, not the test that called it. That is
        // why most tests check the list kind or a row again right after Go.
        ASSERT_TRUE(client->SetAddress(address.GetAddress()));
        // Lets work that the address change put in the event queue run, so that the list is
        // rebuilt when the caller looks at it.
        QCoreApplication::processEvents();
    }
    static QTreeView *Report(TWClient *client) { return Child<QTreeView>(client, u"FList"_s); }
    static QListView *Icons(TWClient *client) { return Child<QListView>(client, u"FListIcons"_s); }
    static int RowOf(TWClient *client, const QString &caption, int itemKind = kind::None)
    {
        for (int row = 0; row < client->Navigator()->ListModel()->rowCount(); ++row)
            if (client->Navigator()->ListModel()->Caption(row) == caption &&
                (itemKind == kind::None || client->Navigator()->ListModel()->ItemKind(row) == itemKind))
                return row;
        return -1;
    }
    // What the report shows in that column, top to bottom.
    static QStringList Shown(TWClient *client, int column)
    {
        QStringList texts;
        // Reads through the view's own model, so this is what the report has to paint, including
        // any order it is given.
        QAbstractItemModel *model = Report(client)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }
    static qsizetype Sent(TWClient *client, const QString &text)
    {
        // Flushed first, so that the text holds what was logged up to now. The count covers the
        // whole log since the client opened: an unchanged number after some action means that the
        // action sent no such statement.
        client->Log()->Flush();
        return client->Log()->text().count(text);
    }
    static void Paint(QAbstractItemView *view)
    {
        // A view asks for cell data when it paints. repaint does that at once, and the events
        // processed next run whatever the painting queued.
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }
};

// Follows a database from the server to the report's cells, then clicks a header and moves on to a
// table. The InnoDB tables give estimated counts and the MyISAM ones exact counts, which the
// checks on texts and order rely on.
TEST_F(ObjectListWindowTest, TheReportShowsTheTableListAndSortsOrdinallyByAHeaderClick)
{
    // The collected texts explain a client that fails to open. At the end they must be empty,
    // which shows that no step raised a message.
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase database;
    const QString db = database.Name();
    side.Query(u"CREATE TABLE %1.parent (id INT PRIMARY KEY) ENGINE=InnoDB"_s.arg(db));
    // The unqualified parent in REFERENCES is looked up in the database of the child table, so
    // only the created table needs the %1 prefix.
    side.Query(u"CREATE TABLE %1.child (id INT PRIMARY KEY, p INT NULL DEFAULT NULL, "
               "t TIMESTAMP NOT NULL DEFAULT current_timestamp(), "
               "CONSTRAINT fk FOREIGN KEY (p) REFERENCES parent (id) ON DELETE CASCADE ON UPDATE CASCADE) "
               "ENGINE=InnoDB"_s.arg(db));
    side.Query(u"CREATE TABLE %1.nine (a INT) ENGINE=MyISAM"_s.arg(db));
    side.Query(u"CREATE TABLE %1.ten (a INT) ENGINE=MyISAM"_s.arg(db));
    side.Query(u"INSERT INTO %1.nine VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9)"_s.arg(db));
    side.Query(u"INSERT INTO %1.ten VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9),(10)"_s.arg(db));

    TWClient *client = Open(AddSession(u"Report"_s));
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    Go(client, db);
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Database);
    QTreeView *report = Report(client);
    ASSERT_TRUE(report->isVisible());
    EXPECT_EQ(client->Navigator()->ListView(), report);
    QStringList captions = Shown(client, 0);
    // Sorted here because this check is about which tables are listed. Their order has its own
    // test below.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{u"child"_s, u"nine"_s, u"parent"_s, u"ten"_s}));
    ASSERT_GE(RowOf(client, u"child"_s), 0);
    EXPECT_TRUE(Shown(client, 2)[RowOf(client, u"child"_s)].startsWith(u'~'));
    EXPECT_EQ(Shown(client, 2)[RowOf(client, u"nine"_s)], u"9"_s);
    // The first item is the current one, none is selected.
    EXPECT_EQ(report->currentIndex().row(), 0);
    EXPECT_TRUE(client->Navigator()->SelectedListRows().isEmpty());
    EXPECT_EQ(client->Navigator()->SelectedListItemName(), QString());

    // A click on "Records" sorts its texts code unit by code unit; a second click keeps the order.
    QHeaderView *header = report->header();
    // The middle of the Records section. sectionViewportPosition allows for scrolling, so the
    // point is right for the header's viewport, and it keeps clear of the section edges, where a
    // press would start a resize.
    const QPoint records(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, records);
        const QStringList counts = Shown(client, 2);
        // "10" comes before "9" because "1" is the lower code unit. The two InnoDB counts begin
        // with "~", which is above the digits, so they come last, and only the first two rows can
        // be named exactly.
        EXPECT_EQ(counts.mid(0, 2), (QStringList{u"10"_s, u"9"_s})) << counts.join(u' ').toStdString();
        // The captions must move with the counts: ten holds 10 rows and nine holds 9. Checking
        // both columns shows that whole rows were sorted.
        EXPECT_EQ(Shown(client, 0).mid(0, 2), (QStringList{u"ten"_s, u"nine"_s}));
    }
    EXPECT_EQ(client->Navigator()->ListModel()->SortColumn(), 2);

    // A table's columns and foreign key as the report shows them.
    Go(client, db, u"child"_s);
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Table);
    // Moving to another node rebuilds the list and drops the sort by Records, so it isn't carried
    // over to a column of another meaning.
    EXPECT_EQ(client->Navigator()->ListModel()->SortColumn(), -1);
    // The column numbers are those of a table's list: 3 is Default and 4 is Extras.
    const struct {
        const char16_t *caption;
        int kind;
        int column;
        const char16_t *text;
    } cells[] = {
        {u"p", kind::Field, 3, u"<NULL>"},
        {u"t", kind::Field, 3, u"current_timestamp()"},
        {u"fk", kind::ForeignKey, 4, u"cascade on delete, cascade on update"},
    };
    for (const auto &c : cells) {
        const int row = RowOf(client, QString::fromUtf16(c.caption), c.kind);
        ASSERT_GE(row, 0) << QString::fromUtf16(c.caption).toStdString();
        EXPECT_EQ(Shown(client, c.column)[row], QString::fromUtf16(c.text));
    }
    EXPECT_EQ(boxes.texts, QStringList{});
}

// Each rebuild shows the objects by caption, code unit by code unit as the header click sorts:
// tables and views, then routines, then events.
TEST_F(ObjectListWindowTest, EveryRebuildListsTheObjectsByCaption)
{
    Boxes boxes;
    test::SideConnection side;
    // The second database stays empty. It is there only to leave the first one and come back,
    // which forces a rebuild.
    const test::TestDatabase database, other;
    const QString db = database.Name();
    // Created out of order on purpose of the check: neither the creation order nor one that
    // ignores case gives the expected list. "Mid" has to come first, since "M" is 0x4D and "a" is
    // 0x61.
    for (const char *name : {"zeta", "Mid", "alpha", "omega", "beta", "kappa", "gamma"})
        side.Query(u"CREATE TABLE %1.`%2` (a INT) ENGINE=InnoDB"_s.arg(db, QLatin1String(name)));
    side.Query(u"CREATE VIEW %1.delta AS SELECT a FROM %1.alpha"_s.arg(db));
    side.Query(u"CREATE PROCEDURE %1.p_late() BEGIN END"_s.arg(db));
    side.Query(u"CREATE FUNCTION %1.f_early() RETURNS INT RETURN 1"_s.arg(db));
    side.Query(u"CREATE EVENT %1.nightly ON SCHEDULE EVERY 1 DAY DISABLE DO SET @a = 1"_s.arg(db));
    side.Query(u"CREATE EVENT %1.hourly ON SCHEDULE EVERY 1 HOUR DISABLE DO SET @a = 1"_s.arg(db));
    // Three blocks, each ordered by itself. The view delta stands among the tables, the function
    // f_early comes before the procedure p_late, and the events close the list although their
    // captions would sort before many tables.
    const QStringList sorted{u"Mid"_s,   u"alpha"_s, u"beta"_s,   u"delta"_s,  u"gamma"_s,  u"kappa"_s,
                             u"omega"_s, u"zeta"_s,  u"f_early"_s, u"p_late"_s, u"hourly"_s, u"nightly"_s};

    TWClient *client = Open(AddSession(u"Sorted"_s));
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    Go(client, db);
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Database);
    EXPECT_EQ(Shown(client, 0), sorted);
    // The order by caption comes from the rebuild and not from a sort, so the model still reports
    // no sorted column.
    EXPECT_EQ(client->Navigator()->ListModel()->SortColumn(), -1);

    // Sorted by another column, then away and back: the rebuild orders by caption again.
    QHeaderView *header = Report(client)->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    // Confirms that the click took effect; otherwise the check after the return would pass without
    // showing anything.
    EXPECT_EQ(client->Navigator()->ListModel()->SortColumn(), 1);
    Go(client, other.Name());
    Go(client, db);
    EXPECT_EQ(Shown(client, 0), sorted);
    // F5 reads the lists again.
    client->Navigator()->ListView()->setFocus();
    // The key goes to whichever view is in use, after it got the focus. The events processed next
    // let the refresh rebuild the list before it is compared.
    QTest::keyClick(client->Navigator()->ListView(), Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(client, 0), sorted);
    EXPECT_EQ(boxes.texts, QStringList{});
}

// Column widths belong to the kind of node and not to the single object. The steps change the
// widths for a database and for a table, and visit another object of each kind to see them again.
TEST_F(ObjectListWindowTest, WidthsStayAcrossDatabasesAndComeBackAfterATable)
{
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase first, second;
    side.Query(u"CREATE TABLE %1.a (x INT)"_s.arg(first.Name()));
    side.Query(u"CREATE TABLE %1.b (y INT)"_s.arg(second.Name()));

    TSSession *session = AddSession(u"Widths"_s);
    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    QHeaderView *header = Report(client)->header();
    Go(client, first.Name());
    header->resizeSection(0, 173);
    header->resizeSection(1, 91);

    // Same kind, other database: the columns are rebuilt with the new rows, and the widths set by
    // hand must survive it. The caption check makes sure that the list really changed.
    Go(client, second.Name());
    ASSERT_EQ(client->Navigator()->ListModel()->Caption(0), u"b"_s);
    EXPECT_EQ(header->sectionSize(0), 173);
    EXPECT_EQ(header->sectionSize(1), 91);

    // Changing to another kind is the step that stores the database's widths. The table list then
    // has widths of its own, so resizing its first column must not touch the stored 173.
    Go(client, second.Name(), u"b"_s);
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Table);
    header->resizeSection(0, 140);
    // The database's widths are in the layout: eight of them, 0 past its six columns.
    const int *stored = session->Window->ContentWidths[ContentWidthIndex(kind::Database)];
    EXPECT_EQ(stored[0], 173);
    EXPECT_EQ(stored[1], 91);
    // A database list has columns 0 to 5, so the entries 6 and 7 have no column and must read 0.
    EXPECT_EQ(stored[6], 0);
    EXPECT_EQ(stored[7], 0);

    Go(client, first.Name());
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Database);
    EXPECT_EQ(header->sectionSize(0), 173);
    EXPECT_EQ(header->sectionSize(1), 91);
    // A table in the other database, not the one that was resized: 140 still applies because both
    // are of the same kind.
    Go(client, first.Name(), u"a"_s);
    EXPECT_EQ(header->sectionSize(0), 140);
    EXPECT_EQ(boxes.texts, QStringList{});
}

TEST_F(ObjectListWindowTest, TheProcessIdsFitTheirColumnAsTheyGrow)
{
    Boxes boxes;
    TWClient *client = Open(AddSession(u"Processes"_s));
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    auto *tree = Child<QTreeView>(client, u"FNavigator"_s);
    TNavigatorModel *navigator = client->Navigator()->Model();
    // The processes node hangs directly below the root, so it can be found by its kind, without a
    // caption.
    const QModelIndex node = navigator->ChildOfKind(navigator->Root(), kind::Processes);
    ASSERT_TRUE(node.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
    // The list may change only after the click has returned, so the kind is polled for up to 3000
    // ms.
    ASSERT_TRUE(test::Eventually(3000, [client] { return client->Navigator()->ListKind() == kind::Processes; }));
    // A server that ran a while has ids of many digits; the first fill had small ones.
    QTreeView *report = Report(client);
    const int shown = report->header()->sectionSize(0);
    // The width is measured in the report's own font, so the check holds for other fonts and
    // scalings. Seven digits must fit even if the ids on this server are still short.
    EXPECT_GT(shown, report->fontMetrics().horizontalAdvance(u"1234567"_s)) << shown;
    EXPECT_EQ(boxes.texts, QStringList{});
}

// Compares what the two styles cost. The log is read after the list style was painted and again
// after the switch to the report, and since its counts add up, an unchanged 1 for the table list
// means that the switch reused the rows.
TEST_F(ObjectListWindowTest, TheListStyleReadsNoDefinitionsAndTheReportOneTableList)
{
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase database;
    const QString db = database.Name();
    for (const char16_t *name : {u"t1", u"t2", u"t3"})
        side.Query(u"CREATE TABLE %1.%2 (a INT, b VARCHAR(10)) ENGINE=InnoDB"_s.arg(db, QString::fromUtf16(name)));
    side.Query(u"CREATE VIEW %1.v AS SELECT a FROM %1.t1"_s.arg(db));
    side.Query(u"CREATE PROCEDURE %1.p() SELECT 1"_s.arg(db));

    TSSession *session = AddSession(u"Styles"_s);
    // Stored in the session before the client opens, because the window takes its first style from
    // there. DetailsShown being false below confirms it.
    session->Window->ListViewStyle = vsList;
    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    ASSERT_FALSE(client->Connection()->DetailsShown);
    QListView *icons = Icons(client);
    ASSERT_TRUE(icons->isVisible());
    EXPECT_FALSE(Report(client)->isVisible());
    EXPECT_EQ(client->Navigator()->ListView(), icons);

    Go(client, db);
    // Without a paint the view might not have asked for a single cell, and the counts below would
    // say nothing about the list style.
    Paint(icons);
    // Three tables, one view and one procedure.
    EXPECT_EQ(client->Navigator()->ListModel()->rowCount(), 5);
    // The database name is part of the text, so a table list read for another database on the
    // server isn't counted.
    const QString tableList = u"`TABLES` WHERE `TABLE_SCHEMA`='%1'"_s.arg(db);
    EXPECT_EQ(Sent(client, tableList), 1) << client->Log()->text().toStdString();
    EXPECT_EQ(Sent(client, u"SHOW CREATE"_s), 0);

    // The report shows the same rows from the same table list; only the routines' sources come
    // in one batch for their sizes.
    client->Actions().ClientAction(u"aVReport"_s)->trigger();
    EXPECT_TRUE(client->Connection()->DetailsShown);
    ASSERT_TRUE(Report(client)->isVisible());
    Paint(Report(client));
    EXPECT_EQ(Sent(client, tableList), 1);
    EXPECT_EQ(Sent(client, u"SHOW CREATE TABLE"_s), 0);
    // At most one batch: the sizes need the routine's source, and painting again must not fetch it
    // a second time.
    EXPECT_LE(Sent(client, u"SHOW CREATE PROCEDURE"_s), 1);
    EXPECT_EQ(boxes.texts, QStringList{});
}

// The main thread is waiting for a statement when the report is shown, refilled and painted. A
// statement sent by the painting at that moment would disturb the one that runs, so the routine's
// size has to stay empty until it has ended.
TEST_F(ObjectListWindowTest, AReportPaintedDuringARequestLeavesItRunning)
{
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase database;
    side.Query(u"CREATE PROCEDURE %1.p() SELECT 1"_s.arg(database.Name()));

    TSSession *session = AddSession(u"Busy"_s);
    session->Window->ListViewStyle = vsList;
    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    Go(client, database.Name());
    // The procedure is the only row, so row 0 with column 3 is its size in all the reads below.
    ASSERT_EQ(client->Navigator()->ListModel()->rowCount(), 1);

    // The report appears while a statement runs: no statement of its own goes in between (the
    // routine's size waits for the end), and a refill asked meanwhile waits too.
    QString sizeMeanwhile = u"not painted"_s;
    // Runs 200 ms into the one-second SLEEP, from the events that are processed while ExecuteSQL
    // waits. sizeMeanwhile is captured by reference and is read after that call; its starting text
    // would show that the timer had not run.
    QTimer::singleShot(200, client, [client, &sizeMeanwhile] {
        client->Actions().ClientAction(u"aVReport"_s)->trigger();
        client->Navigator()->ListViewRefresh(nullptr);
        Paint(Report(client));
        // Read right after the painting, while the request is still open, so it records what the
        // cell showed at that moment.
        sizeMeanwhile = client->Navigator()->ListModel()->CellText(0, 3);
    });
    // The server's id for this connection. If it is the same afterwards, the connection was not
    // closed and opened again in between.
    const auto thread = client->Connection()->ThreadId;
    EXPECT_TRUE(client->Connection()->ExecuteSQL(u"SELECT SLEEP(1)"_s)) << client->Connection()->LastError;
    EXPECT_EQ(sizeMeanwhile, QString());
    // A second statement shows that the connection is still in step after the interrupted
    // painting, beyond the first one having reported success.
    EXPECT_TRUE(client->Connection()->ExecuteSQL(u"SELECT 1"_s)) << client->Connection()->LastError;
    EXPECT_EQ(client->Connection()->ThreadId, thread);
    // Once the connection is free the waiting size is fetched, and the cell changes from empty to
    // a text in bytes without another request from the test.
    EXPECT_TRUE(test::Eventually(3000, [client] {
        QCoreApplication::processEvents();
        return client->Navigator()->ListModel()->CellText(0, 3).endsWith(u" B"_s);
    }));
    EXPECT_EQ(boxes.texts, QStringList{});
}

// Guards the time between the refresh and the rebuild, when the rows are still listed but the
// columns they stood for are gone. The model has to answer from the captions and kinds it keeps
// itself.
TEST_F(ObjectListWindowTest, ARefreshedTableIsNeverReadThroughItsOldColumnsBeforeTheRebuild)
{
    Boxes boxes;
    test::SideConnection side;
    const test::TestDatabase database;
    side.Query(u"CREATE TABLE %1.t (id INT PRIMARY KEY, name VARCHAR(20) DEFAULT 'x')"_s.arg(database.Name()));

    TSSession *session = AddSession(u"Stale"_s);
    session->Window->ListViewStyle = vsReport;
    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    Go(client, database.Name(), u"t"_s);
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Table);
    ASSERT_GE(RowOf(client, u"name"_s, kind::Field), 0);

    // The refresh frees the columns at once and rebuilds the list later: a paint in between shows
    // the captions alone (under the address sanitizer, a read of a freed column fails here).
    client->Actions().ClientAction(u"aVRefresh"_s)->trigger();
    // Repainted directly and not through Paint, which also processes events: that would run the
    // pending rebuild and close the very gap this test looks at.
    Report(client)->viewport()->repaint();
    const int row = RowOf(client, u"name"_s, kind::Field);
    ASSERT_GE(row, 0);
    // Object must give null here and not the old pointer. The empty type cell below follows from
    // it, while caption and kind are still found.
    EXPECT_EQ(client->Navigator()->ListModel()->Object(row), nullptr);
    EXPECT_EQ(client->Navigator()->ListModel()->CellText(row, 1), QString());

    EXPECT_TRUE(test::Eventually(3000, [client] {
        QCoreApplication::processEvents();
        // The row is looked up anew at each poll, as the rebuild may move it, and tested before it
        // is used as an index. The rebuild is done when the row has an object again and its type
        // can be read.
        const int r = RowOf(client, u"name"_s, kind::Field);
        return r >= 0 && client->Navigator()->ListModel()->Object(r) &&
               client->Navigator()->ListModel()->CellText(r, 1).startsWith(u"varchar"_s);
    }));
    EXPECT_EQ(boxes.texts, QStringList{});
}

// Two hooks control the editing of captions: CanEdit decides whether an editor opens for a row,
// and the result of OnEdited decides whether the new text is kept.
TEST_F(ObjectListWindowTest, F2EditsACaptionOnlyWhereTheHookAllowsAndTheAnswerDecides)
{
    Boxes boxes;
    const test::TestDatabase database;
    test::SideConnection side;
    side.Query(u"CREATE TABLE %1.a (x INT)"_s.arg(database.Name()));
    side.Query(u"CREATE TABLE %1.b (x INT)"_s.arg(database.Name()));

    TWClient *client = Open(AddSession(u"Edit"_s));
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    Go(client, database.Name());
    TObjectListModel *model = client->Navigator()->ListModel();
    // The list has exactly two rows, 0 and 1, so 1 - a is the row of the other table whichever way
    // they are ordered.
    const int a = RowOf(client, u"a"_s);
    ASSERT_GE(a, 0);
    QStringList edited;
    model->CanEdit = [model](int row) { return model->Caption(row) == u"a"_s; };
    // Returning false refuses the text. It is recorded first, so the test can tell a refused edit
    // from one that never reached the hook.
    model->OnEdited = [&edited](int, const QString &text) {
        edited << text;
        return false;
    };

    QTreeView *report = Report(client);
    report->setFocus();
    // The row that can't be edited comes first. The other way round, the editor opened for a would
    // still be in the viewport and be found for the second row too.
    for (int row : {1 - a, a}) {
        report->setCurrentIndex(model->index(row, 0));
        QTest::keyClick(report, Qt::Key_F2);
        QCoreApplication::processEvents();
        // Item views create their editor as a child of the viewport, so none found there means
        // that F2 opened nothing.
        auto *editor = report->viewport()->findChild<QLineEdit *>();
        EXPECT_EQ(editor && editor->isVisible(), row == a) << "row " << row;
    }
    // A refused caption stays as it was.
    EXPECT_FALSE(model->setData(model->index(a, 0), u"c"_s));
    // Only the direct setData call is listed: the editor opened by F2 was not committed and must
    // not have reported anything.
    EXPECT_EQ(edited, QStringList{u"c"_s});
    EXPECT_EQ(model->Caption(a), u"a"_s);
    EXPECT_FALSE(model->flags(model->index(1 - a, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(boxes.texts, QStringList{});
}

// Walks through the input paths of the list in one window, so each part starts from the node and
// selection that the part before it left.
TEST_F(ObjectListWindowTest, HeaderPopupBackspaceAndTheSharedSelection)
{
    Boxes boxes;
    const test::TestDatabase database;
    test::SideConnection side;
    side.Query(u"CREATE TABLE %1.a (x INT)"_s.arg(database.Name()));
    side.Query(u"CREATE TABLE %1.b (x INT)"_s.arg(database.Name()));

    TWClient *client = Open(AddSession(u"Popup"_s));
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    ASSERT_EQ(client->Navigator()->SelectedImageIndex(), kind::Server);
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Server);
    QTreeView *report = Report(client);
    QMenu *popup = client->Actions().PopupMenu(u"MList"_s);
    ASSERT_NE(popup, nullptr);

    // A right click on the header opens nothing; on the items it opens the list's menu.
    const auto rightClick = [](QWidget *target) {
        // Near the top left, so it lies on the first items of the list, and at no more than half
        // the height, so it is still inside a low header.
        const QPoint at(10, qMin(5, target->height() / 2));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };
    rightClick(report->header()->viewport());
    EXPECT_FALSE(popup->isVisible());
    rightClick(report->viewport());
    EXPECT_TRUE(popup->isVisible());
    // An open popup takes the keyboard, so it is hidden before the key presses that are meant for
    // the list.
    popup->hide();

    // Backspace at the root changes nothing; below it, it goes up one node.
    report->setFocus();
    QTest::keyClick(report, Qt::Key_Backspace);
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Server);
    EXPECT_EQ(client->Navigator()->ListKind(), kind::Server);
    Go(client, database.Name());
    ASSERT_EQ(client->Navigator()->ListKind(), kind::Database);
    QTest::keyClick(client->Navigator()->ListView(), Qt::Key_Backspace);
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Server);
    EXPECT_EQ(client->Navigator()->ListKind(), kind::Server);

    // Both styles show one selection: made in the list, seen by the report and the window.
    Go(client, database.Name());
    client->Actions().ClientAction(u"aVList"_s)->trigger();
    QListView *icons = Icons(client);
    ASSERT_TRUE(icons->isVisible());
    // The very same selection model, not two kept in step, so a change in one view needs no
    // copying to the other.
    EXPECT_EQ(icons->selectionModel(), report->selectionModel());
    // The list shows only the first column, but the Rows flag selects the whole row. Without it,
    // isRowSelected for the report would be false, as the other cells would be missing.
    icons->selectionModel()->select(icons->model()->index(1, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current item and leaves the selection just made as it is.
    icons->selectionModel()->setCurrentIndex(icons->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(client->Navigator()->SelectedListRows(), QList<int>{1});
    EXPECT_EQ(client->Navigator()->SelectedListItemName(), u"b"_s);
    client->Actions().ClientAction(u"aVReport"_s)->trigger();
    EXPECT_TRUE(report->selectionModel()->isRowSelected(1, {}));
    client->Navigator()->SelectListItem(u"a"_s);
    // SelectListItem adds to the selection: row 1 stays selected and row 0 joins it. The name
    // reported changes to the item added last.
    EXPECT_EQ(client->Navigator()->SelectedListRows(), (QList<int>{0, 1}));
    EXPECT_EQ(client->Navigator()->SelectedListItemName(), u"a"_s);

    // A double click and Enter on a table run the popup's default item: open it.
    const QRect item = report->visualRect(report->model()->index(0, 0));
    // A plain click first, which leaves a as the only selected item after the two from before. The
    // double click then has a single table to open.
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(report->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Table);
    EXPECT_EQ(client->Navigator()->SelectedTable(), u"a"_s);
    Go(client, database.Name());
    // The list was rebuilt on the way back, so b is selected again before the key is sent.
    client->Navigator()->SelectListItem(u"b"_s);
    client->Navigator()->ListView()->setFocus();
    QTest::keyClick(client->Navigator()->ListView(), Qt::Key_Return);
    EXPECT_EQ(client->Navigator()->SelectedImageIndex(), kind::Table);
    EXPECT_EQ(client->Navigator()->SelectedTable(), u"b"_s);
    EXPECT_EQ(boxes.texts, QStringList{});
}

// The popups of the navigator and the list hold the import, export and create entries under
// their headings, so no caption stands twice in one menu; the keyboard opens a heading.
TEST_F(ObjectListWindowTest, ThePopupsGroupImportExportAndCreateUnderHeadings)
{
    Boxes boxes;
    const test::TestDatabase database;
    test::SideConnection side;
    side.Query(u"CREATE TABLE %1.a (x INT)"_s.arg(database.Name()));
    // The wizards and editors the entries open; without them the entries can do nothing.
    for (const QString &form : {u"DImport"_s, u"DExport"_s, u"DIndex"_s, u"DField"_s})
        RegisterDialog(form, [] { return new QDialog; });
    // The registration reaches beyond this test, so it is undone by a guard. That also covers a
    // failed ASSERT, which returns from the middle of the test.
    const auto unregister = qScopeGuard([] {
        for (const QString &form : {u"DImport"_s, u"DExport"_s, u"DIndex"_s, u"DField"_s})
            UnregisterDialog(form);
    });

    TWClient *client = Open(AddSession(u"Headings"_s));
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Activate(client);
    Go(client, database.Name());
    QTreeView *report = Report(client);
    // Gives the list's popup a table to act on, as the import and export entries apply to what is
    // selected.
    client->Navigator()->SelectListItem(u"a"_s);
    auto *navigator = Child<QTreeView>(client, u"FNavigator"_s);

    const auto rightClick = [](QWidget *target, QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };
    // What differs between the two popups: the view that takes the focus, the viewport and point
    // that get the right click, and the names of the menu, its headings and the CSV entry.
    struct Case {
        QWidget *View;
        QWidget *Target;
        QPoint At;
        QString Menu, Import, Export, Create, ExportCSV;
    };
    // The points are taken before the loop in viewport coordinates. For the report this is its
    // first row, the table a; for the navigator it is the current node, the database that Go went
    // to.
    const Case cases[] = {
        {report, report->viewport(), report->visualRect(report->model()->index(0, 0)).center(), u"MList"_s, u"mlFImport"_s,
         u"mlFExport"_s, u"mlDCreate"_s, u"mlFExportCSV"_s},
        {navigator, navigator->viewport(), navigator->visualRect(navigator->currentIndex()).center(), u"MNavigator"_s,
         u"miNImport"_s, u"miNExport"_s, u"miNCreate"_s, u"miNExportCSV"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Menu.toStdString());
        QMenu *popup = client->Actions().PopupMenu(c.Menu);
        ASSERT_NE(popup, nullptr);
        c.View->setFocus();
        rightClick(c.Target, c.At);
        ASSERT_TRUE(popup->isVisible());

        // Only the top level is gathered, without separators and hidden entries, as these are the
        // captions a user sees side by side.
        QStringList captions;
        for (QAction *entry : popup->actions())
            if (entry->isVisible() && !entry->isSeparator())
                captions.append(entry->text());
        // A set drops duplicates, so the two sizes differ as soon as one caption stands twice.
        // With "Table" listed twice among ten captions the set would hold nine.
        EXPECT_EQ(captions.size(), QSet<QString>(captions.cbegin(), captions.cend()).size()) << captions.join(u", "_s).toStdString();
        for (const QString &heading : {c.Import, c.Export, c.Create}) {
            QAction *entry = FindMenuItem(popup, heading);
            ASSERT_NE(entry, nullptr) << heading.toStdString();
            EXPECT_NE(entry->menu(), nullptr) << heading.toStdString();
            // Being found isn't enough, as the entry could sit deeper in the menu. A heading must
            // be a direct entry of the popup.
            EXPECT_TRUE(popup->actions().contains(entry)) << heading.toStdString();
            EXPECT_FALSE(entry->text().isEmpty()) << heading.toStdString();
        }

        // Down to the export heading and Right: its menu opens with the CSV entry in it.
        QAction *exportHeading = FindMenuItem(popup, c.Export);
        // Checked before the key press: a hidden or disabled heading wouldn't open its menu, and
        // the failure further down would hide the cause.
        ASSERT_TRUE(exportHeading->isVisible() && exportHeading->isEnabled())
            << captions.join(u", "_s).toStdString();
        // Makes the heading the active entry, as the arrow keys would, so the test doesn't depend
        // on how many entries stand above it. Right then opens its submenu.
        popup->setActiveAction(exportHeading);
        QTest::keyClick(popup, Qt::Key_Right);
        QCoreApplication::processEvents();
        QMenu *exportMenu = exportHeading->menu();
        EXPECT_TRUE(exportMenu->isVisible());
        QAction *csv = FindMenuItem(exportMenu, c.ExportCSV);
        ASSERT_NE(csv, nullptr);
        EXPECT_TRUE(csv->isVisible());
        // The entry must be in the submenu only; a copy at the top level would undo the grouping.
        EXPECT_FALSE(popup->actions().contains(csv));
        // The submenu closes before its parent, and both are gone before the next case opens its
        // own popup.
        exportMenu->hide();
        popup->hide();
    }
    EXPECT_EQ(boxes.texts, QStringList{});
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The list style shows each caption whole, however short the first one is; a view made in the
// editor shows as a view at once.
TEST_F(ObjectListWindowTest, TheListStyleShowsWholeCaptionsAndANewViewAsAView)
{
    test::Boxes boxes;
    test::TestDatabase database;
    test::SideConnection side;
    // Much longer than the other caption, "a", which comes first in the list. A width taken from
    // the first item would cut this one off.
    const QString longName = u"order_lines_archive_2026"_s;
    side.Query(u"CREATE TABLE `%1`.a (id INT)"_s.arg(database.Name()));
    side.Query(u"CREATE TABLE `%1`.`%2` (id INT)"_s.arg(database.Name(), longName));
    TWClient *client = OpenActive(AddSession(u"List"_s));
    ASSERT_NE(client, nullptr);
    Go(client, database.Name());
    client->Actions().ClientAction(u"aVList"_s)->trigger();
    QListView *icons = Icons(client);
    ASSERT_TRUE(icons->isVisible());
    const int row = RowOf(client, longName);
    ASSERT_GE(row, 0);
    // The width must exceed the text and the icon together, since the item shows both. Measuring
    // with the view's own font keeps the check independent of the platform.
    const QRect shown = icons->visualRect(icons->model()->index(row, 0));
    EXPECT_GT(shown.width(), icons->fontMetrics().horizontalAdvance(longName) + icons->iconSize().width()) << shown.width();

    client->SetView(vwSQLEditor);
    client->ViewChanged(nullptr);
    QWidget *memo = client->findChild<QWidget *>(u"FQuery"_s);
    memo->setFocus();
    // The names are not qualified, so the view is made in the database that Go selected before.
    QTest::keyClicks(memo, u"CREATE VIEW nv AS SELECT id FROM a"_s);
    QTest::keyClick(memo, Qt::Key_F9);
    // The statement runs from the event loop after F9. Waiting here handles its events, so it can
    // finish before F6 leaves the editor.
    QTest::qWait(200);
    // The key goes to the widget that has the focus, or to the main window when none has it. It
    // has to lead back to the object browser, which is asserted next.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main_.get(), Qt::Key_F6);
    QTest::qWait(200);
    ASSERT_EQ(client->GetView(), vwObjectBrowser);
    EXPECT_GE(RowOf(client, u"nv"_s, kind::View), 0);
    // The same caption must not be listed as a table as well. Looking for each kind by itself
    // tells a wrong kind from a missing row.
    EXPECT_EQ(RowOf(client, u"nv"_s, kind::Table), -1);
    // Searched among tables and views alike, so that a node of the wrong kind would be found and
    // fail the check below. The tree may have no such node yet, and then there is nothing to
    // compare.
    const QModelIndex node = client->Navigator()->Model()->LastChild(
        client->Navigator()->Tree()->currentIndex(), u"nv"_s, {kind::Table, kind::View});
    if (node.isValid()) {
        EXPECT_EQ(client->Navigator()->Model()->Kind(node), kind::View);
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

} // namespace
} // namespace vx
