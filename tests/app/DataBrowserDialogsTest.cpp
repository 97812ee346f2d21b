// The data browser's callers of the go-to and quick filter dialogs against the test server:
// the quick filter's prompt items and the grid's go to by key values or by line.

#include "access/MySQLTable.h"
#include "app/dialogs/DGoto.h"
#include "app/dialogs/DQuickFilter.h"
#include "app/dialogs/DStatement.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"
#include "app/navigator/ObjectCommands.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "model/Processes.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

class DataBrowserDialogsTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, name VARCHAR(40) NULL)"_s.arg(db_));
        side_.Query(u"INSERT INTO `%1`.t VALUES (1, 'row 1'), (2, 'row 2'), (3, 'row 13'), (4, 'O''Brien')"_s.arg(db_));
        side_.Query(u"CREATE TABLE `%1`.k (a INT, b VARCHAR(10), c INT, v INT, PRIMARY KEY (a, b, c))"_s.arg(db_));
        side_.Query(u"INSERT INTO `%1`.k VALUES (1, 'x', 1, 10), (1, 'Y', 2, 20), (2, 'y', 2, 30)"_s.arg(db_));
        side_.Query(u"CREATE TABLE `%1`.lines (n INT) SELECT seq AS n FROM `%1`.seq_1_to_1000"_s.arg(db_));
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

    TMySQLTable *Browse(TWClient *client, const QString &table)
    {
        client->Navigator()->SelectNode(kind::Table, db_, table);
        if (client->GetView() != vwDataBrowser)
            client->SetView(vwDataBrowser);
        else
            client->ViewChanged(client->Navigator()->Tree());
        QCoreApplication::processEvents();
        // The whole table: a table chosen comes with the limit it had, switched off here.
        Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(false);
        client->DataBrowser()->FLimitApplyClick();
        return qobject_cast<TMySQLTable *>(client->DataBrowser()->Grid()->DataSet());
    }

    // The go to of the focused grid, through the main action, answered by answer.
    bool Goto(TWClient *client, const std::function<void(TDGoto *)> &answer, test::Press press = test::Press::Ok)
    {
        // The program active again after the last dialog, as a click into it makes it.
        QApplication::setActiveWindow(main_.get());
        client->DataBrowser()->Grid()->setFocus();
        QCoreApplication::processEvents();
        return test::RunDialog<TDGoto>([&] { return Action(u"aSGoto"_s)->trigger(), true; }, answer, press);
    }

    int CurrentColumn(TWClient *client) const { return client->DataBrowser()->Grid()->currentIndex().column(); }
    QString Text(int number) { return main_->Preferences().LoadStr(number); }

    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_;
};

TEST_F(DataBrowserDialogsTest, PromptItemsAskTheValueStartingWithTheCell)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->LocateW(u"id"_s, {4}, false, false));
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    const int name = rows->FieldByName(u"name"_s).FieldNo - 1;
    grid->setCurrentIndex(grid->model()->index(int(rows->RecNo()), name));
    client->DataBrowser()->MGridPopup();
    auto *quick = client->findChild<QMenu *>(u"gmFilter"_s);
    ASSERT_NE(quick, nullptr);
    QStringList captions;
    QAction *like = nullptr;
    for (QAction *item : quick->actions())
        if (!item->isSeparator()) {
            captions << item->text();
            if (item->text().contains(u"LIKE"_s))
                like = item;
        }
    EXPECT_EQ(captions, (QStringList{u"name IS NULL"_s, u"name IS NOT NULL"_s, u"name = '...'"_s, u"name <> '...'"_s,
                                     u"name > '...'"_s, u"name < '...'"_s, u"name LIKE '...'"_s}));
    ASSERT_NE(like, nullptr);

    // Cancel changes nothing.
    auto *filter = Child<QComboBox>(client, u"FFilter"_s);
    test::RunDialog<TDQuickFilter>([&] { return like->trigger(), true; },
                                   [](TDQuickFilter *d) { d->FValue->setText(u"row%"_s); }, test::Press::Cancel);
    EXPECT_EQ(filter->currentText(), QString());
    EXPECT_EQ(rows->RecordCount(), 4);

    QString start;
    test::RunDialog<TDQuickFilter>([&] { return like->trigger(), true; }, [&](TDQuickFilter *d) {
        start = d->FValue->text();
        d->FValue->setText(u" row 1% "_s);
    });
    EXPECT_EQ(start, u"O'Brien"_s);
    EXPECT_EQ(filter->currentText(), u"`name` LIKE 'row 1%'"_s);
    EXPECT_EQ(rows->RecordCount(), 2);

    // A typed quote stays inside the literal.
    grid->setCurrentIndex(grid->model()->index(0, name));
    client->DataBrowser()->MGridPopup();
    QAction *equal = nullptr;
    for (QAction *item : quick->actions())
        if (item->text() == u"name = '...'"_s)
            equal = item;
    ASSERT_NE(equal, nullptr);
    test::RunDialog<TDQuickFilter>([&] { return equal->trigger(), true; },
                                   [](TDQuickFilter *d) { d->FValue->setText(u"O'Brien"_s); });
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->FieldByName(u"id"_s).AsString(), u"4"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

TEST_F(DataBrowserDialogsTest, GotoLocatesThePrimaryKeysValues)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"k"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->RecordCount(), 3);
    const int v = rows->FieldByName(u"v"_s).FieldNo - 1;
    client->DataBrowser()->Grid()->setCurrentIndex(client->DataBrowser()->Grid()->model()->index(0, v));

    QStringList labels;
    EXPECT_TRUE(Goto(client, [&](TDGoto *d) {
        for (QLineEdit *edit : d->Edits())
            labels << edit->objectName();
        ASSERT_EQ(d->Edits().size(), 3);
        d->Edits()[0]->setText(u"1"_s);
        d->Edits()[1]->setText(u"y"_s); // the values compare without regard to case
        d->Edits()[2]->setText(u"2"_s);
    }));
    EXPECT_EQ(labels.size(), 3);
    EXPECT_EQ(rows->FieldByName(u"v"_s).AsString(), u"20"_s);
    EXPECT_EQ(CurrentColumn(client), rows->FieldByName(u"a"_s).FieldNo - 1) << "the first key column";
    EXPECT_EQ(client->DataBrowser()->Grid()->currentIndex().row(), int(rows->RecNo()));
    EXPECT_TRUE(boxes.texts.isEmpty());

    // Not found: the box, and the record stays.
    EXPECT_TRUE(Goto(client, [&](TDGoto *d) {
        ASSERT_EQ(d->Edits().size(), 3);
        EXPECT_EQ(d->Edits()[1]->text(), u"y"_s) << "the last values again";
        d->Edits()[2]->setText(u"9"_s);
    }));
    EXPECT_EQ(boxes.texts, QStringList{Text(677)});
    EXPECT_EQ(rows->FieldByName(u"v"_s).AsString(), u"20"_s);
}

TEST_F(DataBrowserDialogsTest, GotoALineWithoutAKeyMovesThereOrBeeps)
{
    int beeps = 0;
    test::BeepHookGuard beep([&] { ++beeps; });
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"lines"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->RecordCount(), 1000);

    const auto gotoLine = [&](const QString &line) {
        return Goto(client, [&](TDGoto *d) {
            ASSERT_EQ(d->Edits().size(), 1);
            d->Edits()[0]->setText(line);
        });
    };
    gotoLine(u"300"_s);
    EXPECT_EQ(rows->RecNo(), 299);
    EXPECT_EQ(rows->FieldByName(u"n"_s).AsString(), u"300"_s);
    EXPECT_EQ(client->DataBrowser()->Grid()->currentIndex().row(), 299);
    EXPECT_EQ(beeps, 0);

    for (const QString &bad : {u"0"_s, u"1001"_s, u"-3"_s, u"x"_s}) {
        SCOPED_TRACE(bad.toStdString());
        const int before = beeps;
        gotoLine(bad);
        EXPECT_EQ(beeps, before + 1);
        EXPECT_EQ(rows->RecNo(), 299) << "no move";
    }
    gotoLine(u"1000"_s);
    EXPECT_EQ(rows->FieldByName(u"n"_s).AsString(), u"1000"_s);
}

TEST_F(DataBrowserDialogsTest, AProcessShowsItsGroupOnlyAndItsSourceOnlyWithSQL)
{
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    client->Navigator()->SelectNode(kind::Processes);
    QCoreApplication::processEvents();
    client->Navigator()->ListViewRefresh(nullptr);
    TObjectListModel *list = client->Navigator()->ListModel();
    int shown = 0;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->ItemKind(row) != kind::ProcessItem)
            continue;
        const QString id = list->Caption(row);
        SCOPED_TRACE(id.toStdString());
        const TCProcess *process = client->Connection()->ProcessById(id.toULongLong());
        ASSERT_NE(process, nullptr);
        const bool query = process->Command.compare(u"Query"_s, Qt::CaseInsensitive) == 0;
        client->Navigator()->ListView()->selectionModel()->select(
            list->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        test::RunDialog<TDStatement>(
            [&] { return client->Navigator()->ObjectCommands().Run(u"aDEditProcess"_s, TObjectSource::List); },
            [&](TDStatement *d) {
                EXPECT_TRUE(d->GProcess->isVisible());
                EXPECT_FALSE(d->GQuery->isVisible());
                EXPECT_FALSE(d->GStatement->isVisible());
                EXPECT_EQ(d->SourceShown(), query && !process->SQL.isEmpty());
                EXPECT_EQ(d->FId->text(), id);
                EXPECT_EQ(d->FUser->text(), process->UserName);
            },
            test::Press::Cancel);
        ++shown;
    }
    EXPECT_GE(shown, 1) << "the window's own connection at least";
}

} // namespace
} // namespace vx
