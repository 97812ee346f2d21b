// The grid's record actions and paging through their real controls: the Database menu, the run
// and rename keys the grid borrows, the grid's popup, the data browser's tool buttons, and the
// editors of the blob pane; every change checked on a second connection.

#include "access/MySQLTable.h"
#include "app/grid/BlobPane.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "tests/app/ClientFixture.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

class RecordActionsTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, n INT NULL, name VARCHAR(40) NULL, doc TEXT NULL)"_s
                        .arg(db_));
        QStringList rows;
        for (int id = 1; id <= 120; ++id)
            rows << u"(%1, %1, 'row %1', 'doc %1')"_s.arg(id);
        side_.Query(u"INSERT INTO `%1`.t VALUES "_s.arg(db_) + rows.join(u','));
    }

    // The table in the data browser with the limit as given, the grid's cell clicked.
    TMySQLTable *Browse(bool limited)
    {
        client_ = Open(AddSession(u"Records"_s));
        if (!client_)
            return nullptr;
        QApplication::setActiveWindow(main_.get());
        Activate(client_);
        Child<QCheckBox>(client_, u"FLimitEnabled"_s)->setChecked(limited);
        Child<QSpinBox>(client_, u"FLimit"_s)->setValue(50);
        client_->Navigator()->SelectNode(kind::Table, db_, u"t"_s);
        client_->SetView(vwDataBrowser);
        QCoreApplication::processEvents();
        return qobject_cast<TMySQLTable *>(Grid()->DataSet());
    }

    TDBMySQLGrid *Grid() const { return client_->DataBrowser()->Grid(); }

    int Column(const QString &name) const { return Grid()->DataSet()->FieldByName(name).FieldNo - 1; }

    QPoint Cell(int row, const QString &column) const
    {
        return Grid()->visualRect(Grid()->model()->index(row, Column(column))).center();
    }

    void ClickCell(int row, const QString &column)
    {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Cell(row, column));
        QTest::qWait(10);
    }

    QString Side(const QString &column, int id)
    {
        return side_.Value(u"SELECT IFNULL(%1, 'NULL') FROM `%2`.t WHERE id = %3"_s.arg(column, db_).arg(id));
    }

    // The Database menu opened from the menu bar with the mouse.
    QMenu *OpenDatabaseMenu()
    {
        QMenu *menu = main_->Menu(u"miDatabase"_s);
        QMenuBar *bar = main_->menuBar();
        // Where the menu bar drops it; the offscreen platform loses the activation when the
        // menu bar itself opens it.
        menu->popup(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft()));
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        return menu;
    }

    // Clicks an entry of an open menu; false when it is hidden or disabled (the menu closes).
    bool Click(QMenu *menu, const QString &name)
    {
        QAction *item = FindMenuItem(menu, name);
        const bool shown = item && item->isVisible() && item->isEnabled();
        if (shown)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        else
            menu->close();
        // The offscreen platform gives the activation back to no window once a popup closed.
        QApplication::setActiveWindow(main_.get());
        QCoreApplication::processEvents();
        // ... and its last focused control the focus.
        if (!QApplication::focusWidget())
            if (QWidget *last = main_->focusWidget()) {
                last->activateWindow();
                last->setFocus(Qt::PopupFocusReason);
                QCoreApplication::processEvents();
            }
        return shown;
    }

    // The grid's popup over a cell.
    QMenu *RightClick(int row, const QString &column)
    {
        const QPoint at = Cell(row, column);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(Grid()->viewport(), &event);
        QMenu *menu = client_->DataBrowser()->GridMenu();
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        return menu;
    }

    QToolButton *Button(const QString &name) const { return Child<QToolButton>(client_, name); }

    // The key the Database menu prints beside an action's entry.
    QString MenuKey(const QString &action) const
    {
        QAction *item = FindMenuItemByAction(main_->menuBar(), Action(action));
        const QString text = item ? item->text() : QString();
        return text.contains(u'\t') ? text.section(u'\t', 1) : QString();
    }

    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_;
    TWClient *client_ = nullptr;
};

TEST_F(RecordActionsTest, EditPostAndCancelReachTheGridsRecord)
{
    test::Boxes boxes;
    TMySQLTable *rows = Browse(false);
    ASSERT_NE(rows, nullptr);
    ClickCell(0, u"name"_s);
    ASSERT_TRUE(Grid()->hasFocus());

    // The grid borrows the rename and run keys; the menu prints each key at one entry only.
    EXPECT_EQ(MenuKey(u"aDEditRecord"_s), u"F2"_s);
    EXPECT_EQ(MenuKey(u"aDPostRecord"_s), u"F9"_s);
    EXPECT_EQ(MenuKey(u"aERename"_s), QString());
    EXPECT_EQ(MenuKey(u"aDRun"_s), QString());
    EXPECT_TRUE(Action(u"aDEditRecord"_s)->isEnabled());
    EXPECT_FALSE(Action(u"aDPostRecord"_s)->isEnabled()) << "nothing typed yet";

    // F2 opens the cell's editor, F9 posts what was typed.
    QTest::keyClick(Grid(), Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Grid()->EditorOpen(); }, 2000));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, u"typed"_s);
    EXPECT_TRUE(Action(u"aDPostRecord"_s)->isEnabled());
    QTest::keyClick(editor, Qt::Key_F9);
    EXPECT_EQ(Side(u"name"_s, 1), u"typed"_s);
    EXPECT_EQ(rows->State(), dsBrowse);

    // A double-click edits too; Database > Cancel drops the typed value.
    ClickCell(1, u"name"_s);
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, Cell(1, u"name"_s));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Grid()->EditorOpen(); }, 2000));
    editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, u"dropped"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(rows->State(), dsEdit);
    ASSERT_TRUE(Click(OpenDatabaseMenu(), u"miDCancelRecord"_s));
    EXPECT_EQ(rows->State(), dsBrowse);
    EXPECT_EQ(rows->FieldByName(u"name"_s).AsString(), u"row 2"_s);
    EXPECT_EQ(Side(u"name"_s, 2), u"row 2"_s);

    // The popup offers Edit; Database > Post.
    QMenu *popup = RightClick(2, u"n"_s);
    QAction *edit = FindMenuItem(popup, u"gmDEditRecord"_s);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible() && edit->isEnabled());
    Click(popup, QString()); // closed unchosen
    QTest::keyClick(Grid(), Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Grid()->EditorOpen(); }, 2000));
    editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, u"333"_s);
    ASSERT_TRUE(Click(OpenDatabaseMenu(), u"miDPostRecord"_s));
    EXPECT_EQ(Side(u"n"_s, 3), u"333"_s);
    EXPECT_FALSE(Action(u"aDPostRecord"_s)->isEnabled());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();

    // Away from the grid the keys are their owners' again and the record actions rest.
    client_->Navigator()->Tree()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(MenuKey(u"aERename"_s), u"F2"_s);
    EXPECT_EQ(MenuKey(u"aDRun"_s), u"F9"_s);
    EXPECT_EQ(MenuKey(u"aDEditRecord"_s), QString());
    EXPECT_EQ(MenuKey(u"aDPostRecord"_s), QString());
    for (const char *name : {"aDEditRecord", "aDPostRecord", "aDCancelRecord"})
        EXPECT_FALSE(Action(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(RecordActionsTest, EmptySetsTheCellToNullFromItsButtonAndThePopup)
{
    test::Boxes boxes;
    TMySQLTable *rows = Browse(false);
    ASSERT_NE(rows, nullptr);
    ClickCell(0, u"n"_s);
    QToolButton *empty = Button(u"tbDEmpty2"_s);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(empty->isEnabled());
    QTest::mouseClick(empty, Qt::LeftButton);
    EXPECT_TRUE(rows->FieldByName(u"n"_s).IsNull());
    EXPECT_FALSE(empty->isEnabled()) << "a NULL cell is empty already";
    QTest::keyClick(Grid(), Qt::Key_F9);
    EXPECT_EQ(Side(u"n"_s, 1), u"NULL"_s);

    // The popup's entry on a text cell; the row posts when the grid leaves it.
    ASSERT_TRUE(Click(RightClick(1, u"doc"_s), u"gmDEmpty"_s));
    EXPECT_TRUE(rows->FieldByName(u"doc"_s).IsNull());
    EXPECT_TRUE(client_->DataBrowser()->BlobPane()->TextEditor()->toPlainText().isEmpty());
    ClickCell(2, u"name"_s);
    EXPECT_EQ(Side(u"doc"_s, 2), u"NULL"_s);
    EXPECT_EQ(Side(u"doc"_s, 3), u"doc 3"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(RecordActionsTest, TheBlobEditorsPostAndCancelTheirRecord)
{
    test::Boxes boxes;
    TMySQLTable *rows = Browse(false);
    ASSERT_NE(rows, nullptr);
    ClickCell(0, u"doc"_s);
    TBlobPane *blob = client_->DataBrowser()->BlobPane();
    ASSERT_TRUE(blob->isVisible());

    // F2 opens the text editor at the end of the value.
    QTest::keyClick(Grid(), Qt::Key_F2);
    QPlainTextEdit *text = blob->TextEditor();
    ASSERT_TRUE(QTest::qWaitFor([text] { return QApplication::focusWidget() == text; }, 2000));
    QTest::keyClicks(text, u" more"_s);
    EXPECT_EQ(rows->State(), dsEdit);
    EXPECT_EQ(MenuKey(u"aDPostRecord"_s), u"F9"_s);
    EXPECT_EQ(MenuKey(u"aDRun"_s), QString());
    QTest::keyClick(text, Qt::Key_F9);
    EXPECT_EQ(Side(u"doc"_s, 1), u"doc 1 more"_s);
    EXPECT_FALSE(Action(u"aDPostRecord"_s)->isEnabled());

    // Database > Cancel drops what was typed; nothing is written when the editor is left.
    QTest::keyClicks(text, u" lost"_s);
    ASSERT_TRUE(Click(OpenDatabaseMenu(), u"miDCancelRecord"_s));
    EXPECT_EQ(rows->State(), dsBrowse);
    EXPECT_EQ(text->toPlainText(), u"doc 1 more"_s);
    ClickCell(1, u"name"_s);
    EXPECT_EQ(Side(u"doc"_s, 1), u"doc 1 more"_s);
    EXPECT_EQ(rows->State(), dsBrowse);

    // Typed in the editor again, Database > Post sends it.
    ClickCell(1, u"doc"_s);
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, Cell(1, u"doc"_s));
    ASSERT_TRUE(QTest::qWaitFor([text] { return QApplication::focusWidget() == text; }, 2000));
    QTest::keyClicks(text, u"!"_s);
    ASSERT_TRUE(Click(OpenDatabaseMenu(), u"miDPostRecord"_s));
    EXPECT_EQ(Side(u"doc"_s, 2), u"doc 2!"_s);
    // Leaving the pane gives the run key back.
    client_->Navigator()->Tree()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(MenuKey(u"aDRun"_s), u"F9"_s);
    EXPECT_FALSE(Action(u"aDPostRecord"_s)->isEnabled());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(RecordActionsTest, ThePagingButtonsTurnOnePageAtATime)
{
    TMySQLTable *rows = Browse(true);
    ASSERT_NE(rows, nullptr);
    auto *offset = Child<QSpinBox>(client_, u"FOffset"_s);
    QToolButton *previous = Button(u"tbDBPrev"_s);
    QToolButton *next = Button(u"tbDBNext"_s);
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(previous->isEnabled()) << "the first page";
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->toolTip(), u"Next"_s);

    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(offset->value(), 50);
    rows->First();
    EXPECT_EQ(rows->FieldByName(u"id"_s).AsString(), u"51"_s);
    EXPECT_TRUE(previous->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(rows->RecordCount(), 20);
    EXPECT_FALSE(next->isEnabled()) << "a page not full is the last";
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_EQ(offset->value(), 50);

    // A row being edited stops the paging until it is posted.
    ClickCell(0, u"n"_s);
    QTest::mouseClick(Button(u"tbDEmpty2"_s), Qt::LeftButton);
    EXPECT_EQ(rows->State(), dsEdit);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());
    QTest::keyClick(Grid(), Qt::Key_F9);
    EXPECT_EQ(Side(u"n"_s, 51), u"NULL"_s);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());

    // Without the limit there are no pages.
    Child<QCheckBox>(client_, u"FLimitEnabled"_s)->setChecked(false);
    client_->DataBrowser()->FLimitApplyClick();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());
}

} // namespace
} // namespace vx
