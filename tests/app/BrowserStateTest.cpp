// What the data browser shows against what the server holds and what the tool bar and the status
// bar say, driven through keys and clicks: a table's own offset, title clicks on a fresh grid,
// posted rows as the server stored them, the status texts after each change.

#include "access/MySQLTable.h"
#include "app/client/ClientStatusBar.h"
#include "app/dialogs/DGoto.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Fills tables through a side connection and then works the client with simulated keys and clicks.
// Expected values are mostly read through that same side connection, so the client's own reading
// of the data is never its own proof.
class BrowserStateTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, n INT NULL) ENGINE=InnoDB"_s.arg(db_));
        // The n values run out of step with the ids: 1 gives 37, 2 gives 74, 3 gives 111 % 101 =
        // 10. Ids 1 to 101 cover 0 to 100 once each and 102 to 119 and 120 repeat the first 19, so
        // the smallest and the largest n each occur in one row only.
        QStringList rows;
        for (int id = 1; id <= 120; ++id)
            rows << u"(%1, %2)"_s.arg(id).arg((id * 37) % 101);
        side_.Query(u"INSERT INTO `%1`.t VALUES "_s.arg(db_) + rows.join(u','));
        side_.Query(u"CREATE TABLE `%1`.u (k INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB"_s.arg(db_));
        side_.Query(u"INSERT INTO `%1`.u VALUES (1, 'one'), (2, 'two'), (3, 'three')"_s.arg(db_));
    }

    TWClient *OpenClient() { return OpenActive(AddSession(u"State"_s)); }
    // The table in the data browser, reached by F7 as a user does; its grid.
    TDBMySQLGrid *Browse(TWClient *client, const QString &table, int nodeKind = kind::Table)
    {
        // The node is chosen first, because F7 only switches the view to the table chosen. The
        // same grid object serves one table after another; what changes is its DataSet().
        ChooseTable(client, table, nodeKind);
        Press(Qt::Key_F7);
        return client->DataBrowser()->Grid();
    }
    QWidget *Focused() const
    {
        QWidget *focused = QApplication::focusWidget();
        // Without a focused widget the keys go to the main window, so its shortcuts can still be
        // reached.
        return focused ? focused : main_.get();
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The target is looked up for each key, since the key before may have moved the focus. The
        // events are processed at once so that the caller can check the result in its next line.
        QTest::keyClick(Focused(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    static void Click(QWidget *widget, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A null point means the middle of the widget. QPoint(0, 0) is null too, so a click at the
        // very corner cannot be asked for.
        QTest::mouseClick(widget, button, modifiers, at.isNull() ? widget->rect().center() : at);
        QCoreApplication::processEvents();
    }
    static void ClickCell(TDBMySQLGrid *grid, int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        // The cell is scrolled into view first; its rectangle is in viewport coordinates and would
        // otherwise lie outside the widget clicked.
        grid->scrollTo(grid->model()->index(row, column));
        Click(grid->viewport(), grid->visualRect(grid->model()->index(row, column)).center(), button);
    }
    // Clicks the middle of a column title, clear of the edges where a drag would resize. A section
    // that starts at 40 and is 100 wide is hit at x = 90, and the section position already allows
    // for horizontal scrolling.
    static void ClickTitle(TDBMySQLGrid *grid, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QHeaderView *header = grid->horizontalHeader();
        Click(header->viewport(),
              QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2),
              Qt::LeftButton, modifiers);
    }
    // A table chosen by a click on its navigator node (from another node, so the click moves).
    void ChooseTable(TWClient *client, const QString &table, int nodeKind = kind::Table)
    {
        client->Navigator()->SelectNode(nodeKind, db_, table); // unfolds it
        QTreeView *tree = client->Navigator()->Tree();
        // A persistent index keeps pointing at the table's node while the selection moves to the
        // database and back.
        const QPersistentModelIndex node = tree->currentIndex();
        client->Navigator()->SelectNode(kind::Database, db_);
        tree->scrollTo(node);
        Click(tree->viewport(), tree->visualRect(node).center());
        // Lets the event loop run for a moment, so that work put off by the selection can happen
        // before the caller looks.
        QTest::qWait(50);
    }
    // A spin box of the tool bar typed over, as the user does.
    static void Type(QSpinBox *box, const QString &text)
    {
        box->setFocus();
        // With all text selected the typing replaces the old value instead of adding to it.
        // Nothing is applied yet; callers send Enter for that.
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    static QString Cell(TDBMySQLGrid *grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }
    // The tests read panel 0 for the value of the current cell, panel 1 for the position as
    // row:column, and panel 2 for the row counts.
    QString Panel(TWClient *client, int panel)
    {
        return client->findChild<TClientStatusBar *>(u"StatusBar"_s)->PanelText(panel);
    }
    QString Text(int number, const QString &p1 = {}, const QString &p2 = {})
    {
        return main_->Preferences().LoadStr(number, p1, p2);
    }
    // The limit typed and applied by Enter, switched on first.
    void ApplyLimit(TWClient *client, const QString &rows)
    {
        // A click toggles the box, so it is made only when the limit is off. Enter in the limit's
        // edit then applies the number.
        auto *limited = Child<QCheckBox>(client, u"FLimitEnabled"_s);
        if (!limited->isChecked())
            Click(limited);
        auto *limit = Child<QSpinBox>(client, u"FLimit"_s);
        Type(limit, rows);
        QTest::keyClick(limit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_;
};

TEST_F(BrowserStateTest, AnOffsetBelongsToTheTableItWasAppliedTo)
{
    // Collects the texts of message boxes. It exists before the client opens, so that the check at
    // the end covers the opening too.
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TDBMySQLGrid *grid = Browse(client, u"t"_s);
    ASSERT_TRUE(grid->isVisible());
    auto *limited = Child<QCheckBox>(client, u"FLimitEnabled"_s);
    if (!limited->isChecked())
        Click(limited);
    auto *offset = Child<QSpinBox>(client, u"FOffset"_s);
    auto *limit = Child<QSpinBox>(client, u"FLimit"_s);
    // Offset and limit are both typed before the one Enter that applies them. LIMIT 1, 1 skips id
    // 1 and reads id 2 alone.
    Type(offset, u"1"_s);
    Type(limit, u"1"_s);
    QTest::keyClick(limit, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto *rows = qobject_cast<TMySQLTable *>(grid->DataSet());
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 0), side_.Value(u"SELECT id FROM `%1`.t ORDER BY id LIMIT 1, 1"_s.arg(db_)));
    EXPECT_TRUE(client->GetAddress().contains(u"offset=1"_s)) << client->GetAddress().toStdString();

    // Another table opens from its first row, the limit on as its own desktop has it.
    ChooseTable(client, u"u"_s);
    auto *other = qobject_cast<TMySQLTable *>(grid->DataSet());
    ASSERT_NE(other, nullptr);
    // Each table has a data set of its own behind the shared grid, and this is what lets the first
    // one keep its offset.
    ASSERT_NE(other, rows);
    EXPECT_EQ(other->Query().Offset, 0);
    EXPECT_EQ(offset->value(), 0);
    // Only "some rows" is asked for, because the number depends on the limit that this table has
    // for itself.
    ASSERT_GT(other->RecordCount(), 0);
    EXPECT_EQ(Cell(grid, 0, 0), side_.Value(u"SELECT MIN(k) FROM `%1`.u"_s.arg(db_)));
    EXPECT_FALSE(client->GetAddress().contains(u"offset"_s)) << client->GetAddress().toStdString();

    // The first table comes back with the offset its rows were read with.
    ChooseTable(client, u"t"_s);
    // The same object as before, still holding its one row, which is why the first cell reads 2
    // and not 1.
    EXPECT_EQ(grid->DataSet(), rows);
    EXPECT_EQ(offset->value(), 1);
    EXPECT_EQ(Cell(grid, 0, 0), u"2"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(BrowserStateTest, ATitleClickSortsWithoutACellClickedBefore)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TDBMySQLGrid *grid = Browse(client, u"t"_s);
    ASSERT_TRUE(grid->isVisible());
    auto *rows = qobject_cast<TMySQLTable *>(grid->DataSet());
    ASSERT_NE(rows, nullptr);
    // Writes the sort order as text, main key first, such as "id,n DESC". The data set is captured
    // by pointer, so each call sees the current order.
    const auto keys = [rows] {
        QStringList texts;
        for (const TSortRank &rank : rows->SortRanks())
            texts << rank.Field->FieldName + (rank.Ascending ? QString() : u" DESC"_s);
        return texts.join(u',');
    };

    // The first click of the window's life lands on a title.
    ClickTitle(grid, 1);
    EXPECT_EQ(keys(), u"n"_s);
    EXPECT_EQ(Cell(grid, 0, 0), side_.Value(u"SELECT id FROM `%1`.t ORDER BY n, id LIMIT 1"_s.arg(db_)));
    // A second click on the same title turns the direction round.
    ClickTitle(grid, 1);
    EXPECT_EQ(keys(), u"n DESC"_s);
    EXPECT_EQ(Cell(grid, 0, 1), side_.Value(u"SELECT MAX(n) FROM `%1`.t"_s.arg(db_)));

    // A right click on a cell is no left click on the next title.
    ClickCell(grid, 2, 0, Qt::RightButton);
    // With Ctrl the clicked column becomes the main key and the earlier one stays behind it, still
    // descending.
    ClickTitle(grid, 0, Qt::ControlModifier);
    EXPECT_EQ(keys(), u"id,n DESC"_s);
    // Without Ctrl the other keys are dropped. The id was already the ascending main key, so this
    // click also turns it round and the largest id, 120, comes first.
    ClickTitle(grid, 0);
    EXPECT_EQ(keys(), u"id DESC"_s);
    EXPECT_EQ(Cell(grid, 0, 0), u"120"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(BrowserStateTest, APostedRowShowsWhatTheServerStored)
{
    // The columns cover the ways in which a stored row can differ from what was typed: a number
    // given by the server, defaults, a time set on update, a computed column and one filled by
    // triggers.
    side_.Query(u"CREATE TABLE `%1`.filled (id INT AUTO_INCREMENT PRIMARY KEY, note VARCHAR(20), "
                "qty INT NOT NULL DEFAULT 3, created TIMESTAMP NOT NULL DEFAULT '2001-02-03 04:05:06', "
                "changed TIMESTAMP NULL DEFAULT NULL ON UPDATE current_timestamp(), "
                "twice INT AS (qty * 2) VIRTUAL, tagged VARCHAR(20)) ENGINE=InnoDB"_s.arg(db_));
    side_.Query(u"INSERT INTO `%1`.filled (id, note) VALUES (1, 'first')"_s.arg(db_));
    // The next row gets id 41, which is the id that the helper reading the stored values asks for.
    side_.Query(u"ALTER TABLE `%1`.filled AUTO_INCREMENT = 41"_s.arg(db_));
    // The trigger's year 2011 differs from the column default's 2001, so a grid that merely filled
    // in the default would be noticed.
    side_.Query(u"CREATE TRIGGER `%1`.filled_bi BEFORE INSERT ON `%1`.filled FOR EACH ROW "
                "SET NEW.tagged = UPPER(NEW.note), NEW.created = '2011-12-13 14:15:16'"_s.arg(db_));
    // The added exclamation mark tells a value read after the update from one left over from the
    // insert.
    side_.Query(u"CREATE TRIGGER `%1`.filled_bu BEFORE UPDATE ON `%1`.filled FOR EACH ROW "
                "SET NEW.tagged = CONCAT(UPPER(NEW.note), '!')"_s.arg(db_));
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TDBMySQLGrid *grid = Browse(client, u"filled"_s);
    ASSERT_TRUE(grid->isVisible());
    TMySQLDataSet *dataSet = grid->DataSet();
    ASSERT_NE(dataSet, nullptr);
    // FieldNo counts from 1, the grid's columns from 0.
    const auto column = [dataSet](const char *name) { return dataSet->FieldByName(QString::fromLatin1(name)).FieldNo - 1; };
    // The new row goes in before the first one.
    const auto shown = [&](const char *name) { return Cell(grid, 0, column(name)); };
    const auto stored = [&](const char *name) {
        return side_.Value(u"SELECT `%2` FROM `%1`.filled WHERE id = 41"_s.arg(db_, QString::fromLatin1(name)));
    };
    // A cell typed over; the move to the next row posts.
    const auto typeAndLeave = [&](const char *name, const QString &text) {
        // The characters go one by one, each to the widget that has the focus then, as the focus
        // can pass to a cell editor after the first. Return ends the typing and Down leaves the
        // row, which is what posts it.
        ClickCell(grid, 0, column(name));
        for (const QChar c : text)
            QTest::keyClicks(Focused(), QString(c));
        Press(Qt::Key_Return);
        Press(Qt::Key_Down);
    };

    ClickCell(grid, 0, column("note"));
    Press(Qt::Key_Insert);
    ASSERT_EQ(dataSet->State(), dsInsert);
    typeAndLeave("note", u"abc"_s);
    // Back in dsBrowse the row was posted; if it was not, the box texts in the message give the
    // reason.
    ASSERT_EQ(dataSet->State(), dsBrowse) << boxes.texts.join(u'|').toStdString();
    ASSERT_EQ(stored("note"), u"abc"_s);
    // Only note was typed here. The column changed is still null, and created is checked by its
    // year below, as its display need not match the server's text.
    for (const char *name : {"id", "note", "qty", "twice", "tagged"})
        EXPECT_EQ(shown(name), stored(name)) << name;
    EXPECT_EQ(shown("tagged"), u"ABC"_s);
    // Computed by the server from the default quantity: 3 * 2.
    EXPECT_EQ(shown("twice"), u"6"_s);
    EXPECT_TRUE(shown("created").contains(u"2011"_s)) << shown("created").toStdString();

    // An edit posted: ON UPDATE and the update trigger show too.
    typeAndLeave("qty", u"5"_s);
    ASSERT_EQ(dataSet->State(), dsBrowse) << boxes.texts.join(u'|').toStdString();
    ASSERT_EQ(stored("qty"), u"5"_s);
    EXPECT_EQ(shown("twice"), u"10"_s);
    EXPECT_EQ(shown("tagged"), u"ABC!"_s);
    ASSERT_FALSE(stored("changed").isEmpty());
    EXPECT_FALSE(shown("changed").isEmpty());
    // Compared as times and not as texts, since the grid may write a date in another format than
    // the server.
    EXPECT_EQ(dataSet->FieldByName(u"changed"_s).Value(dataSet->RecordAt(0)).toDateTime(),
              QDateTime::fromString(stored("changed"), u"yyyy-MM-dd HH:mm:ss"_s));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(BrowserStateTest, TheCountFollowsInsertsDeletesAndFilters)
{
    // Its count of rows is exact.
    side_.Query(u"CREATE TABLE `%1`.m (id INT PRIMARY KEY, n INT) ENGINE=MyISAM"_s.arg(db_));
    side_.Query(u"INSERT INTO `%1`.m SELECT id, n FROM `%1`.t"_s.arg(db_));
    const auto rowsOnServer = [&] { return side_.Value(u"SELECT COUNT(*) FROM `%1`.m"_s.arg(db_)); };
    // Boxes get Yes as their answer here, and no check at the end asks that none appeared.
    test::Boxes boxes(IDYES);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TDBMySQLGrid *grid = Browse(client, u"m"_s);
    // With 50 of 120 rows loaded, the two numbers in the status text differ and each can be
    // followed on its own.
    ApplyLimit(client, u"50"_s);
    ClickCell(grid, 0, 0);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(Panel(client, 2), Text(691, u"50"_s, u"120"_s));

    // An inserted row is one more of the table.
    Press(Qt::Key_Insert);
    ASSERT_EQ(grid->DataSet()->State(), dsInsert);
    // Ids end at 120, so 500 is free. It goes into the id column because the cell clicked before
    // was in column 0.
    for (const QChar c : u"500"_s)
        QTest::keyClicks(Focused(), QString(c));
    Press(Qt::Key_Return);
    Press(Qt::Key_Down);
    ASSERT_EQ(rowsOnServer(), u"121"_s) << boxes.texts.join(u'|').toStdString();
    // Both numbers move: 51 rows are loaded and the table has 121.
    EXPECT_EQ(Panel(client, 2), Text(691, u"51"_s, u"121"_s));

    // A deleted one is one less.
    ClickCell(grid, 3, 0);
    Press(Qt::Key_Delete);
    ASSERT_EQ(rowsOnServer(), u"120"_s) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(Panel(client, 2), Text(691, u"50"_s, u"120"_s));

    // Pasted rows are as many more.
    auto *records = new QMimeData;
    // A line of quoted column names comes first, then one line per row, each ended by a carriage
    // return and line feed. The ids 601 and 602 collide with none in the table.
    records->setData(TDBMySQLGrid::RecordsMimeType, u"\"id\"%1\"n\"\r\n601%1\"1\"\r\n602%1\"2\"\r\n"_s
                                                          .arg(TDBMySQLGrid::ListSeparator())
                                                          .toUtf8());
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(records);
    ClickCell(grid, 3, 0);
    Press(Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(rowsOnServer(), u"122"_s) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(Panel(client, 2), Text(691, u"52"_s, u"122"_s));

    // Under a filter the table's count is no total of the matching rows.
    ApplyLimit(client, u"1"_s);
    auto *filter = Child<QComboBox>(client, u"FFilter"_s);
    filter->lineEdit()->setFocus();
    QTest::keyClicks(filter->lineEdit(), u"n < 20"_s);
    QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Makes sure that the filter reached the statement; a limit of 1 alone would also give the
    // single row checked next.
    ASSERT_TRUE(grid->DataSet()->CommandText().contains(u"n < 20"_s)) << grid->DataSet()->CommandText().toStdString();
    ASSERT_EQ(grid->DataSet()->RecordCount(), 1);
    // This text takes the loaded count alone: 122 is the size of the table, not the number of rows
    // with n below 20.
    EXPECT_EQ(Panel(client, 2), Text(687, u"1"_s));
}

TEST_F(BrowserStateTest, F5OnAViewShowsItsRowsAgain)
{
    side_.Query(u"CREATE VIEW `%1`.w AS SELECT id, n FROM `%1`.t"_s.arg(db_));
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TDBMySQLGrid *grid = Browse(client, u"w"_s, kind::View);
    ApplyLimit(client, u"50"_s);
    ASSERT_TRUE(grid->isVisible());
    ClickCell(grid, 0, 0);
    // The second round starts from what the first refresh left behind, so a refresh that works
    // only once fails here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Press(Qt::Key_F5);
        // The rows come again once the window rebuilt what the refresh cleared.
        test::Eventually(3000, [&] { return grid->DataSet() && grid->DataSet()->Active(); });
        // The wait ends after 3000 ms at the latest, and its result is not used; these checks
        // decide whether the rows came back.
        EXPECT_TRUE(grid->isVisible());
        ASSERT_NE(grid->DataSet(), nullptr);
        EXPECT_TRUE(grid->DataSet()->Active());
        EXPECT_EQ(grid->model()->rowCount(), 50);
        EXPECT_EQ(Cell(grid, 0, 0), u"1"_s);
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(BrowserStateTest, GoToMovesThePositionAndTheValueShown)
{
    // Without a key there is nothing to look up by value, so Go to asks for a line number on this
    // table.
    side_.Query(u"CREATE TABLE `%1`.lines (n INT) ENGINE=InnoDB"_s.arg(db_));
    // The source is a virtual table of MariaDB's Sequence engine, so the test needs such a server.
    // Each line holds its own number, which makes the value shown tell the line reached.
    side_.Query(u"INSERT INTO `%1`.lines SELECT seq FROM `%1`.seq_1_to_1000"_s.arg(db_));
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    auto *bar = client->findChild<TClientStatusBar *>(u"StatusBar"_s);
    // The whole table, its request's message gone again.
    const auto browseAll = [&](const QString &table) {
        ChooseTable(client, table);
        // F7 is needed only when another view is open; later calls find the data browser already
        // there.
        if (client->GetView() != vwDataBrowser)
            Press(Qt::Key_F7);
        auto *limited = Child<QCheckBox>(client, u"FLimitEnabled"_s);
        if (limited->isChecked())
            Click(limited);
        // The button is recognised by the name of its default action, as the object name belongs
        // to the action.
        for (auto *button : client->findChildren<QToolButton *>())
            if (button->defaultAction() && button->defaultAction()->objectName() == u"FLimitApply"_s)
                Click(button);
        // The panel texts are compared right after this, so a message still showing in the bar
        // must be gone first.
        EXPECT_TRUE(QTest::qWaitFor([bar] { return !bar->MessageShown(); }, 8000));
    };
    const auto goTo = [&](const QString &value) {
        // Press returns nothing, so the comma expression supplies true as the result. The expected
        // value therefore says nothing about how the dialog was closed.
        EXPECT_TRUE(test::RunDialog<TDGoto>([&] { return Press(Qt::Key_G, Qt::ControlModifier), true; },
                                            [&](TDGoto *dialog) {
                                                ASSERT_EQ(dialog->Edits().size(), 1);
                                                dialog->Edits()[0]->setText(value);
                                            }));
        // The program active again after the dialog, as a click into it makes it.
        QApplication::setActiveWindow(main_.get());
        QTest::qWait(50);
    };

    // A key's value: the cell goes to the key's column.
    browseAll(u"t"_s);
    // A click on the cell the grid starts on shows it.
    ClickCell(grid, 0, 1);
    ASSERT_TRUE(grid->hasFocus());
    // Rows count from 1 and columns from 0 in this panel: the first row and the column n read 1:1.
    EXPECT_EQ(Panel(client, 1), u"1:1"_s);
    goTo(u"77"_s);
    // Ids run without gaps from 1, so 77 stands in row index 76. The column changes from 1 to 0
    // because the value was looked for in the key.
    ASSERT_EQ(grid->currentIndex().row(), 76);
    ASSERT_EQ(grid->currentIndex().column(), 0);
    EXPECT_EQ(Panel(client, 1), u"77:0"_s);
    EXPECT_EQ(Panel(client, 0), u"77"_s);
    // Another column of the same row.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(Panel(client, 1), u"77:1"_s);
    // The row stays and only the column moves, so the panel has to change to n, here 77 * 37 % 101
    // = 21.
    EXPECT_EQ(Panel(client, 0), side_.Value(u"SELECT n FROM `%1`.t WHERE id = 77"_s.arg(db_)));

    // A line number.
    browseAll(u"lines"_s);
    ASSERT_EQ(grid->DataSet()->RecordCount(), 1000);
    ClickCell(grid, 0, 0);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(Panel(client, 1), u"1:0"_s);
    EXPECT_EQ(Panel(client, 0), u"1"_s);
    goTo(u"777"_s);
    // The user's line number counts from 1 and RecNo from 0, so 777 becomes 776, while the panel
    // shows 777 again.
    ASSERT_EQ(grid->DataSet()->RecNo(), 776);
    EXPECT_EQ(grid->currentIndex().row(), 776);
    EXPECT_EQ(Panel(client, 1), u"777:0"_s);
    EXPECT_EQ(Panel(client, 0), u"777"_s);

    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

} // namespace
} // namespace vx
