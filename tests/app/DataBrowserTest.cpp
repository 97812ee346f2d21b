// The data browser of a client window against the test server: paging, filters, quick
// filters, sorting by title clicks, record deletes, column state kept per table, the error box
// of record operations, typed and received values that do not convert, column defaults.

#include "access/MySQLTable.h"
#include "app/client/ClientActions.h"
#include "app/dialogs/DGoto.h"
#include "app/base/FindDialog.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// The grid keeps the modifiers of the latest click for the title-click handler; the tests set
// them as a click would.
struct GridInput : TDBMySQLGrid {
    static void Set(TDBMySQLGrid &grid, Qt::KeyboardModifiers modifiers)
    {
        grid.*(&GridInput::shiftState_) = modifiers;
        grid.*(&GridInput::lastButton_) = Qt::LeftButton;
    }
};

class DataBrowserTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, n INT NULL, name VARCHAR(40) NULL, d DATE NULL) "
                    "ENGINE=InnoDB"_s.arg(db_));
        QStringList rows;
        for (int id = 1; id <= 120; ++id)
            rows << u"(%1, %1, %2, '2020-01-01')"_s.arg(id).arg(id == 42 ? u"'O''Brien'"_s : u"'row %1'"_s.arg(id));
        side_.Query(u"INSERT INTO `%1`.t VALUES "_s.arg(db_) + rows.join(u','));
        side_.Query(u"CREATE TABLE `%1`.u (k INT PRIMARY KEY, v INT)"_s.arg(db_));
    }

    TWClient *OpenClient()
    {
        TSSession *session = AddSession(u"Browser"_s);
        session->DefaultSorting = true;
        TWClient *client = Open(session);
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    // The table in the data browser, as a click on its node does.
    TMySQLTable *Browse(TWClient *client, const QString &table)
    {
        client->Navigator()->SelectNode(kind::Table, db_, table);
        if (client->GetView() != vwDataBrowser)
            client->SetView(vwDataBrowser);
        else
            client->ViewChanged(client->Navigator()->Tree());
        QCoreApplication::processEvents();
        return qobject_cast<TMySQLTable *>(client->DataBrowser()->Grid()->DataSet());
    }

    // The whole table: its limit switched off and applied once it shows, as a user does (a
    // table chosen comes with the limit it had).
    TMySQLTable *BrowseAll(TWClient *client, const QString &table)
    {
        TMySQLTable *rows = Browse(client, table);
        Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(false);
        client->DataBrowser()->FLimitApplyClick();
        return rows;
    }

    static QString Ids(TMySQLTable *dataSet)
    {
        QStringList ids;
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            ids << dataSet->FieldByName(u"id"_s).AsString();
        return ids.join(u',');
    }

    QString Text(int number, const QString &p1 = {}, const QString &p2 = {})
    {
        return main_->Preferences().LoadStr(number, p1, p2);
    }

    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_;
};

TEST_F(DataBrowserTest, PagesFiltersAndSortsByTheKeyAtFirst)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    auto *limited = Child<QCheckBox>(client, u"FLimitEnabled"_s);
    auto *offset = Child<QSpinBox>(client, u"FOffset"_s);
    auto *limit = Child<QSpinBox>(client, u"FLimit"_s);
    auto *filterOn = Child<QCheckBox>(client, u"FFilterEnabled"_s);
    auto *filter = Child<QComboBox>(client, u"FFilter"_s);
    limited->setChecked(true);
    limit->setValue(50);
    offset->setValue(0);

    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Active());
    EXPECT_TRUE(rows->CommandText().contains(u"ORDER BY `id`"_s)) << rows->CommandText().toStdString();
    EXPECT_EQ(rows->RecordCount(), 50);
    TMainAction *previous = client->Actions().ClientAction(u"aPPrevious"_s);
    TMainAction *next = client->Actions().ClientAction(u"aPNext"_s);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    next->trigger();
    EXPECT_EQ(offset->value(), 50);
    rows->First();
    EXPECT_EQ(rows->FieldByName(u"id"_s).AsString(), u"51"_s);
    EXPECT_TRUE(previous->isEnabled());
    next->trigger();
    EXPECT_EQ(offset->value(), 100);
    EXPECT_EQ(rows->RecordCount(), 20);
    EXPECT_FALSE(next->isEnabled()) << "fewer rows than a page";
    previous->trigger();
    EXPECT_EQ(offset->value(), 50);

    // The check box follows the text; an empty filter with the box set runs without WHERE.
    filter->setEditText(u"n > 110"_s);
    EXPECT_TRUE(filterOn->isChecked());
    filter->setEditText(QString());
    EXPECT_FALSE(filterOn->isChecked());
    filterOn->setChecked(true);
    Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(false);
    client->DataBrowser()->FFilterApplyClick();
    EXPECT_FALSE(rows->CommandText().contains(u"WHERE"_s)) << rows->CommandText().toStdString();
    EXPECT_EQ(rows->RecordCount(), 120);

    filter->setEditText(u"n > 110"_s);
    client->DataBrowser()->FFilterApplyClick();
    EXPECT_EQ(rows->RecordCount(), 10);
    EXPECT_EQ(filter->itemText(0), u"n > 110"_s) << "the applied filter heads the list";

    // More than one condition never reaches the server.
    boxes.texts.clear();
    filter->setEditText(u"1; DROP TABLE t"_s);
    client->DataBrowser()->FFilterApplyClick();
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(side_.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(db_)), u"120"_s);
    EXPECT_EQ(rows->RecordCount(), 10) << "the rows stay as they were";

    // A filter from an address from outside fills the box and waits for Apply.
    boxes.texts.clear();
    TUURI address(client->GetAddress());
    address.SetParam(u"filter"_s, u"n = 7"_s);
    ASSERT_TRUE(client->SetAddress(address.GetAddress(), TWClient::TAddressOrigin::Outside));
    EXPECT_EQ(filter->currentText(), u"n = 7"_s);
    EXPECT_TRUE(filterOn->isChecked());
    EXPECT_FALSE(rows->CommandText().contains(u"n = 7"_s)) << rows->CommandText().toStdString();
    client->DataBrowser()->FFilterApplyClick();
    EXPECT_EQ(rows->RecordCount(), 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(DataBrowserTest, QuickFiltersQuoteTheirValues)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = BrowseAll(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->LocateW(u"id"_s, {42}, false, false));
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    grid->setCurrentIndex(grid->model()->index(int(rows->RecNo()), 1));
    client->DataBrowser()->MGridPopup();
    auto *quick = client->findChild<QMenu *>(u"gmFilter"_s);
    ASSERT_NE(quick, nullptr);
    QStringList captions;
    for (QAction *item : quick->actions())
        if (!item->isSeparator())
            captions << item->text();
    EXPECT_EQ(captions, (QStringList{u"n = '42'"_s, u"n <> '42'"_s, u"n > '42'"_s, u"n < '42'"_s, u"n IS NULL"_s,
                                     u"n IS NOT NULL"_s, u"n = '...'"_s, u"n <> '...'"_s, u"n > '...'"_s,
                                     u"n < '...'"_s}));
    quick->actions().at(2)->trigger();
    EXPECT_EQ(Child<QComboBox>(client, u"FFilter"_s)->currentText(), u"`n` > '42'"_s);
    EXPECT_EQ(rows->RecordCount(), 78);

    // A text cell offers no value items; a quote in a value stays inside its literal.
    grid->setCurrentIndex(grid->model()->index(0, 2));
    client->DataBrowser()->MGridPopup();
    captions.clear();
    for (QAction *item : quick->actions())
        if (!item->isSeparator())
            captions << item->text();
    EXPECT_EQ(captions, (QStringList{Text(559), u"name IS NULL"_s, u"name IS NOT NULL"_s, u"name = '...'"_s,
                                     u"name <> '...'"_s, u"name > '...'"_s, u"name < '...'"_s, u"name LIKE '...'"_s}));
    client->DataBrowser()->QuickFilterItemClick(u"name"_s, u"="_s, u"O'Brien"_s);
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->FieldByName(u"id"_s).AsString(), u"42"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(DataBrowserTest, TitleClicksBuildTheSortKeys)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(false);
    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    const struct {
        int Column;
        Qt::KeyboardModifiers Modifiers;
        const char *Keys;
    } clicks[] = {
        {1, Qt::NoModifier, "n"},
        {0, Qt::NoModifier, "id"},
        {1, Qt::ControlModifier, "n,id"},
        {1, Qt::NoModifier, "n DESC"},
        {0, Qt::ShiftModifier, "n DESC,id"},
        {0, Qt::ShiftModifier, "n DESC,id DESC"},
        {1, Qt::ControlModifier, "n,id DESC"},
    };
    for (const auto &click : clicks) {
        GridInput::Set(*client->DataBrowser()->Grid(), click.Modifiers);
        client->DataBrowser()->FGridTitleClick(click.Column);
        QStringList keys;
        for (const TSortRank &rank : rows->SortRanks())
            keys << rank.Field->FieldName + (rank.Ascending ? QString() : u" DESC"_s);
        EXPECT_EQ(keys.join(u','), QString::fromLatin1(click.Keys)) << click.Column;
    }
    rows->First();
    EXPECT_EQ(rows->FieldByName(u"id"_s).AsString(), u"1"_s) << "sorted by n ascending";

    // A click that ended a column drag sorts nothing.
    client->DataBrowser()->ColumnDragged = true;
    GridInput::Set(*client->DataBrowser()->Grid(), Qt::NoModifier);
    client->DataBrowser()->FGridTitleClick(0);
    EXPECT_EQ(rows->SortRanks().size(), 2u);
    EXPECT_FALSE(client->DataBrowser()->ColumnDragged);
}

TEST_F(DataBrowserTest, SelectedRowsGoInOneDeleteAndCancelDeletesNothing)
{
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = BrowseAll(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    grid->setFocus();
    for (int row : {3, 4, 7}) {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    }
    ASSERT_EQ(grid->SelectedRecords().size(), 3u);

    {
        test::Boxes cancel(IDCANCEL);
        client->DataBrowser()->aDDeleteRecordExecute();
        ASSERT_EQ(cancel.texts, QStringList{Text(176)});
    }
    EXPECT_EQ(side_.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(db_)), u"120"_s);

    test::Boxes yes(IDYES);
    const QString deletes = side_.Query(u"SHOW GLOBAL STATUS LIKE 'Com_delete'"_s).at(0).at(1);
    client->DataBrowser()->aDDeleteRecordExecute();
    EXPECT_EQ(side_.Value(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t WHERE id IN (4, 5, 8)"_s.arg(db_)), QString());
    EXPECT_EQ(side_.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(db_)), u"117"_s);
    EXPECT_EQ(side_.Query(u"SHOW GLOBAL STATUS LIKE 'Com_delete'"_s).at(0).at(1).toInt(), deletes.toInt() + 1);
    EXPECT_EQ(rows->RecordCount(), 117);

    // Del deletes records while the grid has the focus, and objects again after it.
    EXPECT_EQ(Action(u"aDDeleteRecord"_s)->shortcut(), QKeySequence(u"Del"_s));
    EXPECT_TRUE(client->Actions().ClientAction(u"aEDelete"_s)->shortcuts().isEmpty());
    client->Navigator()->Tree()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Action(u"aDDeleteRecord"_s)->shortcuts().isEmpty());
    EXPECT_EQ(client->Actions().ClientAction(u"aEDelete"_s)->shortcut(), QKeySequence(u"Del"_s));
}

TEST_F(DataBrowserTest, HiddenAndWidenedColumnsStayAcrossATableChange)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    // Key columns bold and shaded, numbers to the right.
    const TDataGridModel &columns = *client->DataBrowser()->Grid()->GridModel();
    EXPECT_TRUE(columns.Column(0).Bold);
    EXPECT_TRUE(columns.Column(0).Color.isValid());
    EXPECT_NE(columns.Column(0).Color, columns.Look.WindowColor);
    EXPECT_TRUE(columns.Column(0).RightAligned);
    EXPECT_FALSE(columns.Column(1).Bold);
    EXPECT_FALSE(columns.Column(1).Color.isValid());
    EXPECT_TRUE(columns.Column(1).RightAligned);
    EXPECT_FALSE(columns.Column(2).RightAligned);

    QHeaderView *header = client->DataBrowser()->Grid()->horizontalHeader();
    header->setSectionHidden(2, true);
    header->resizeSection(1, 173);
    header->moveSection(3, 0);

    ASSERT_NE(Browse(client, u"u"_s), nullptr);
    EXPECT_FALSE(header->isSectionHidden(1)) << "the other table's columns are its own";

    ASSERT_EQ(Browse(client, u"t"_s), rows);
    EXPECT_TRUE(header->isSectionHidden(2));
    EXPECT_EQ(header->sectionSize(1), 173);
    EXPECT_EQ(header->logicalIndex(0), 3);
}

TEST_F(DataBrowserTest, HiddenAndWidenedColumnsOutliveTheProgram)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    ASSERT_NE(Browse(client, u"t"_s), nullptr);
    client->DataBrowser()->Grid()->horizontalHeader()->setSectionHidden(2, true);
    client->DataBrowser()->Grid()->horizontalHeader()->resizeSection(1, 173);
    ASSERT_TRUE(Close(client));

    // The program ends and starts again from the same stored settings.
    main_.reset();
    main_ = std::make_unique<test::TestMain>(setup_);
    SendMessage(main_.get(), CM_CHANGEPREFERENCES);
    main_->resize(1000, 700);
    main_->show();
    QApplication::setActiveWindow(main_.get());
    TSSession *session = main_->Sessions().SessionByName(u"Browser"_s);
    ASSERT_NE(session, nullptr);
    client = Open(session);
    ASSERT_NE(client, nullptr);
    Activate(client);
    ASSERT_NE(Browse(client, u"t"_s), nullptr);
    QHeaderView *header = client->DataBrowser()->Grid()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(2));
    EXPECT_FALSE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(1), 173);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(DataBrowserTest, ARowChangedMeanwhileKeepsTheTypedValue)
{
    test::Boxes boxes(IDABORT);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    rows->First();
    rows->Edit();
    rows->FieldByName(u"n"_s).SetText(u"1000"_s);
    // The key moves away: the row is no longer where it was read.
    side_.Query(u"UPDATE `%1`.t SET id = 1001, n = 5 WHERE id = 1"_s.arg(db_));
    EXPECT_THROW(rows->Post(), EAbort);
    EXPECT_EQ(boxes.texts, QStringList{Text(675)});
    EXPECT_EQ(rows->State(), dsEdit) << "Abort keeps the row in edit";
    EXPECT_EQ(rows->FieldByName(u"n"_s).AsString(), u"1000"_s);
    EXPECT_EQ(side_.Value(u"SELECT n FROM `%1`.t WHERE id = 1001"_s.arg(db_)), u"5"_s);
    QCoreApplication::processEvents();
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == client->DataBrowser()->Grid() || client->DataBrowser()->Grid()->isAncestorOf(focused))
        << "Abort goes back to the grid";
    EXPECT_TRUE(client->DataBrowser()->Grid()->EditorOpen()) << "with its editor open";

    // Retry once the other change went back: the typed value reaches the server.
    side_.Query(u"UPDATE `%1`.t SET id = 1, n = 1 WHERE id = 1001"_s.arg(db_));
    boxes.answer = IDRETRY;
    rows->Post();
    EXPECT_EQ(side_.Value(u"SELECT n FROM `%1`.t WHERE id = 1"_s.arg(db_)), u"1000"_s);
}

TEST_F(DataBrowserTest, AnInvalidDateIsRefusedWithItsBox)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    rows->First();
    rows->Edit();
    TField &date = rows->FieldByName(u"d"_s);
    EXPECT_THROW(date.SetText(u"2007-02-30"_s), EAbort);
    EXPECT_EQ(boxes.texts, QStringList{Text(586, u"2007-02-30"_s)});
    EXPECT_EQ(date.AsString().left(4), u"2020"_s) << "the old value stays";
    rows->Cancel();

    // Typed into the cell: the same box, and the editor stays open with the text.
    boxes.texts.clear();
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(0, 3);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QCoreApplication::processEvents();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(u"2007-02-30"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(boxes.texts, QStringList{Text(586, u"2007-02-30"_s)});
    EXPECT_TRUE(grid->EditorOpen());
    EXPECT_EQ(editor->text(), u"2007-02-30"_s);
}

TEST_F(DataBrowserTest, FiftyUnconvertibleValuesGiveOneBox)
{
    side_.Query(u"SET SESSION sql_mode = 'ALLOW_INVALID_DATES'"_s);
    side_.Query(u"CREATE TABLE `%1`.bad (id INT PRIMARY KEY, d DATE)"_s.arg(db_));
    QStringList values;
    for (int id = 1; id <= 50; ++id)
        values << u"(%1, '2007-02-30')"_s.arg(id);
    side_.Query(u"INSERT INTO `%1`.bad VALUES "_s.arg(db_) + values.join(u','));
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"bad"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->RecordCount(), 50);
    TField &date = rows->FieldByName(u"d"_s);
    for (TRecordId record = 0; record < 50; ++record)
        EXPECT_FALSE(date.Value(record).isValid()) << "shown as NULL";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(boxes.texts.first().startsWith(Text(586, u"2007-02-30"_s))) << boxes.texts.first().toStdString();
    EXPECT_TRUE(boxes.texts.first().endsWith(Text(657))) << boxes.texts.first().toStdString();
}

TEST_F(DataBrowserTest, ExpressionDefaultsAreTheServers)
{
    side_.Query(u"CREATE TABLE `%1`.dflt (id INT AUTO_INCREMENT PRIMARY KEY, "
                "ts TIMESTAMP NULL DEFAULT current_timestamp(), u CHAR(36) DEFAULT uuid(), "
                "s VARCHAR(10) DEFAULT 'it''s', note VARCHAR(10))"_s.arg(db_));
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"dflt"_s);
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->FieldByName(u"ts"_s).DefaultExpression.isEmpty());
    EXPECT_TRUE(rows->FieldByName(u"u"_s).DefaultExpression.isEmpty());
    rows->Insert();
    rows->FieldByName(u"note"_s).SetText(u"x"_s);
    rows->Post();
    const std::vector<QStringList> row =
        side_.Query(u"SELECT ts IS NOT NULL, LENGTH(u), u <> 'uuid()', s FROM `%1`.dflt"_s.arg(db_));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], (QStringList{u"1"_s, u"36"_s, u"1"_s, u"it's"_s}));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(DataBrowserTest, ASequenceBrowsesAndItsEditFailsWithTheServersMessage)
{
    side_.Query(u"CREATE SEQUENCE `%1`.s"_s.arg(db_));
    test::Boxes boxes(IDIGNORE);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"s"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->RecordCount(), 1);
    rows->First();
    rows->Edit();
    rows->FieldByName(u"increment"_s).SetText(u"7"_s);
    EXPECT_ANY_THROW(rows->Post());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(u"doesn't have this option"_s)) << boxes.texts.first().toStdString();
    EXPECT_EQ(rows->State(), dsEdit) << "Ignore keeps the typed values as well";
    EXPECT_EQ(side_.Value(u"SELECT increment FROM `%1`.s"_s.arg(db_)), u"1"_s);
}

TEST_F(DataBrowserTest, TheMainWindowsEditAndSearchActionsReachTheFocusedGrid)
{
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(false);
    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    grid->setFocus();
    QCoreApplication::processEvents();
    const int name = rows->FieldByName(u"name"_s).FieldNo - 1;
    grid->setCurrentIndex(grid->model()->index(0, name));

    main_->UpdateFocusedActions();
    EXPECT_TRUE(Action(u"aSSearchFind"_s)->isEnabled());
    EXPECT_FALSE(Action(u"aSSearchReplace"_s)->isEnabled());
    EXPECT_TRUE(Action(u"aEDelete"_s)->isEnabled());

    // Delete clears the cell; the row goes to the server when the grid leaves it.
    Action(u"aEDelete"_s)->trigger();
    grid->setCurrentIndex(grid->model()->index(1, name));
    EXPECT_EQ(side_.Value(u"SELECT name IS NULL FROM `%1`.t WHERE id = 1"_s.arg(db_)), u"1"_s);

    // Find lends the main window's dialog to the grid.
    TFindDialog *dialog = Action(u"aSSearchFind"_s)->Dialog;
    ASSERT_NE(dialog, nullptr);
    Action(u"aSSearchFind"_s)->trigger();
    EXPECT_TRUE(dialog->isVisible());
    dialog->SetFindText(u"o'b"_s);
    dialog->OnFind(*dialog);
    EXPECT_EQ(rows->FieldByName(u"id"_s).AsString(), u"42"_s);
    // Back in the grid, find next goes on after the hit.
    QApplication::setActiveWindow(main_.get());
    grid->setFocus();
    main_->UpdateFocusedActions();
    EXPECT_TRUE(Action(u"aSSearchNext"_s)->isEnabled());
    test::Boxes boxes;
    Action(u"aSSearchNext"_s)->trigger();
    EXPECT_EQ(boxes.texts, QStringList{Text(533, u"o'b"_s)});
    dialog->close();
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// Columns sized to the first rows grow once longer values come into view (Ctrl+End, Go to), as
// far as the values need.
TEST_F(DataBrowserTest, ColumnsWidenForTheValuesThatComeIntoView)
{
    test::Boxes boxes;
    QStringList rows;
    for (int id = 1; id < 300; ++id)
        rows << u"(%1, NULL)"_s.arg(id);
    rows << u"(9876543210123, '2026-12-16 23:59:58')"_s;
    for (const QString &table : {u"w1"_s, u"w2"_s}) {
        side_.Query(u"CREATE TABLE `%1`.`%2` (id BIGINT PRIMARY KEY, d DATETIME NULL)"_s.arg(db_, table));
        side_.Query(u"INSERT INTO `%1`.`%2` VALUES "_s.arg(db_, table) + rows.join(u','));
    }
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    QHeaderView *header = grid->horizontalHeader();
    QFont bold = grid->font();
    bold.setBold(true);
    const int idWidth = QFontMetrics(bold).horizontalAdvance(u"9876543210123"_s);
    const int dateWidth = grid->fontMetrics().horizontalAdvance(u"2026-12-16 23:59:58"_s);
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Ctrl+End", [&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); }},
        {"Go to", [&] {
             EXPECT_TRUE(test::RunDialog<TDGoto>(
                 [&] { return QTest::keyClick(grid, Qt::Key_G, Qt::ControlModifier), true; },
                 [](TDGoto *dialog) {
                     ASSERT_EQ(dialog->Edits().size(), 1);
                     dialog->Edits()[0]->setText(u"9876543210123"_s);
                 }));
             QApplication::setActiveWindow(main_.get());
         }},
    };
    int number = 0;
    for (const auto &[way, move] : ways) {
        SCOPED_TRACE(way);
        const QString table = u"w%1"_s.arg(++number);
        ASSERT_NE(BrowseAll(client, table), nullptr);
        ASSERT_LT(header->sectionSize(0), idWidth);
        grid->setFocus();
        move();
        QTest::qWait(100);
        EXPECT_EQ(grid->DataSet()->FieldByName(u"id"_s).AsString(), u"9876543210123"_s);
        EXPECT_GT(header->sectionSize(0), idWidth);
        EXPECT_GT(header->sectionSize(1), dateWidth);
        // Back at the top they stay as wide.
        const int wide = header->sectionSize(0);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QTest::qWait(100);
        EXPECT_EQ(header->sectionSize(0), wide);
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

} // namespace
} // namespace vx
