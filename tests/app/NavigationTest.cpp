// Going back and forward through a window's addresses, and the bookmarks of a session in its
// client windows: the pane and the Bookmarks menu over the session's list, adding, editing and deleting through the bookmark dialog and the pane's keys,
// Bookmarks.xml written, and a second window of the session following every change.

#include "access/MySQLDataSet.h"
#include "app/DBMySQLGrid.h"
#include "app/EventHook.h"
#include "app/MainAction.h"
#include "app/ObjectDialogs.h"
#include "app/ObjectKinds.h"
#include "settings/Bookmarks.h"
#include "settings/Messages.h"
#include "settings/Sessions.h"
#include "settings/URI.h"
#include "settings/Session.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"

#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedDialogGuard;

class NavigationTest : public test::ClientFixture {
protected:
    static QStringList Pane(TWClient *client)
    {
        QStringList captions;
        QAbstractItemModel *model = Child<QListView>(client, u"FBookmarks"_s)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            captions << model->index(row, 0).data().toString();
        return captions;
    }

    QStringList Menu() const
    {
        QStringList captions;
        bool behind = false;
        for (QAction *item : main_->Menu(u"miBookmarks"_s)->actions()) {
            if (behind)
                captions << item->text();
            behind = behind || item->objectName() == u"miBSeparator"_s;
        }
        return captions;
    }

    // The Bookmarks menu's item of that action, chosen as a user does.
    void Choose(const QString &action)
    {
        for (QAction *item : main_->Menu(u"miBookmarks"_s)->actions())
            if (item->objectName() == u"mi"_s + action.mid(1) || item == main_->Action(action)) {
                ASSERT_TRUE(item->isEnabled()) << action.toStdString();
                item->trigger();
                return;
            }
        main_->Action(action)->trigger();
    }

    test::TestDatabase database_;
};

TEST_F(NavigationTest, AddEditDeleteReachEveryWindowOfTheSession)
{
    TSSession *session = AddSession(u"Marks"_s);
    TWClient *first = Open(session);
    ASSERT_NE(first, nullptr);
    TWClient *second = Open(session);
    ASSERT_NE(second, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(first);
    first->SelectNode(kind::Database, database_.Name());
    QCoreApplication::processEvents();

    QStringList captions{u"Shop"_s, u"shop"_s, u"Orders"_s};
    QString offered;
    ScriptedDialogGuard<TBookmarkDialog> dialog(u"DBookmark"_s, [&](TBookmarkDialog &d, int) {
        if (d.IsNew)
            offered = d.NewBookmark->GetURI();
        d.NewBookmark->Caption = captions.takeFirst();
        return true;
    });
    for (int i = 0; i < 3; ++i) {
        // Adding focuses the pane, where Add gives way to Edit and Delete.
        Child<QWidget>(first, u"FNavigator"_s)->setFocus();
        Choose(u"aBAdd"_s);
    }
    EXPECT_EQ(dialog.Calls(), 3);
    EXPECT_EQ(offered, first->GetAddress());
    EXPECT_EQ(Pane(first), (QStringList{u"Shop"_s, u"Orders"_s})) << "a caption in other case is refused";
    EXPECT_EQ(Pane(second), Pane(first));
    EXPECT_EQ(Menu(), Pane(first));
    EXPECT_FALSE(Child<QListView>(first, u"FBookmarks"_s)->isHidden()) << "adding shows the pane";

    // Alt+Enter edits the selected bookmark, Delete deletes it.
    auto *pane = Child<QListView>(first, u"FBookmarks"_s);
    pane->setFocus();
    pane->setCurrentIndex(pane->model()->index(0, 0));
    captions = {u"Shop again"_s};
    QTest::keyClick(pane, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(Pane(first), (QStringList{u"Shop again"_s, u"Orders"_s}));
    EXPECT_EQ(Pane(second), Pane(first));
    pane->setCurrentIndex(pane->model()->index(1, 0));
    QTest::keyClick(pane, Qt::Key_Delete);
    EXPECT_EQ(Pane(first), QStringList{u"Shop again"_s});
    EXPECT_EQ(Pane(second), Pane(first));
    EXPECT_EQ(Menu(), Pane(first));

    QFile file(session->GetBookmarksFilename());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("Shop again"));
    EXPECT_FALSE(stored.contains("Orders"));

    // The menu's bookmark goes to its address.
    first->SelectNode(kind::Server);
    QCoreApplication::processEvents();
    for (QAction *item : main_->Menu(u"miBookmarks"_s)->actions())
        if (item->text() == u"Shop again"_s)
            item->trigger();
    EXPECT_EQ(first->SelectedDatabase(), database_.Name());
}

TEST_F(NavigationTest, BackAndForwardThroughTheAddresses)
{
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.t (id INT)"_s.arg(database_.Name()));
    TWClient *client = Open(AddSession(u"History"_s));
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    auto *back = Child<QToolButton>(client, u"tbPrev"_s);
    auto *forward = Child<QToolButton>(client, u"tbNext"_s);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    // Addresses typed into the address box, each applied by Enter.
    auto *box = Child<QComboBox>(client, u"FAddress"_s);
    const auto go = [box](const QString &address) {
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), address);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    TUURI address(client->GetAddress());
    address.SetDatabase(database_.Name());
    go(address.GetAddress());
    const QString atDatabase = client->GetAddress();
    address.SetTable(u"t"_s);
    go(address.GetAddress());
    const QString atTable = client->GetAddress();
    ASSERT_NE(atDatabase, atTable);
    const qsizetype entries = client->AddressHistory().size();

    ASSERT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(client->GetAddress(), atDatabase);
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(client->GetAddress(), atTable);
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(client->AddressHistory().size(), entries) << "moving in the history adds no entry";
}

TEST_F(NavigationTest, TheBrowserAddressCarriesFilterAndOffset)
{
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.t (id INT)"_s.arg(database_.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1), (2), (3), (4)"_s.arg(database_.Name()));
    TWClient *client = Open(AddSession(u"Filtered"_s));
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    client->SelectNode(kind::Table, database_.Name(), u"t"_s);
    client->SetView(vwDataBrowser);
    QCoreApplication::processEvents();
    struct Case {
        QString filter;
        int offset;
        std::optional<QString> addressFilter, addressOffset;
    };
    const Case cases[] = {
        {{}, 0, std::nullopt, std::nullopt},
        {u"id > 1"_s, 0, u"id > 1"_s, std::nullopt},
        {{}, 2, std::nullopt, u"2"_s},
        {u"id <> 2"_s, 1, u"id <> 2"_s, u"1"_s},
    };
    for (const Case &c : cases) {
        Child<QComboBox>(client, u"FFilter"_s)->setEditText(c.filter);
        Child<QCheckBox>(client, u"FFilterEnabled"_s)->setChecked(!c.filter.isEmpty());
        Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(true);
        Child<QSpinBox>(client, u"FOffset"_s)->setValue(c.offset);
        client->DataBrowser()->FLimitApplyClick();
        const TUURI address(client->GetAddress());
        EXPECT_EQ(address.GetParam(u"filter"_s), c.addressFilter) << c.filter.toStdString();
        EXPECT_EQ(address.GetParam(u"offset"_s), c.addressOffset) << c.offset;
        EXPECT_EQ(address.Table, u"t"_s);
    }
}

TEST_F(NavigationTest, SetAddressCases)
{
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.Shop (id INT)"_s.arg(database_.Name()));
    side.Query(u"CREATE TABLE `%1`.shop (id INT)"_s.arg(database_.Name()));
    TWClient *client = Open(AddSession(u"Addresses"_s));
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    const QString db = database_.Name();
    const QString host = test::TestServer().Host;
    const QString port = u":%1"_s.arg(test::TestServer().Port);
    struct Case {
        QString address;
        bool taken;
        QString table; // the selected table afterwards, when taken
        quint8 view = vwObjectBrowser;
    };
    const Case cases[] = {
        {u"mysql://"_s + host.toUpper() + port + u"/objects/"_s + db + u"/Shop/"_s, true, u"Shop"_s},
        {u"mysql://"_s + host + port + u"/objects/"_s + db + u"/shop/"_s, true, u"shop"_s},
        {u"mysql://"_s + host + port + u"/browser/"_s + db + u"/Shop/"_s, true, u"Shop"_s, vwDataBrowser},
        {u"mysql://"_s + host + port + u"/browser/"_s + db + u"/"_s, true, QString()},
        {u"mysql://"_s + host + u"/objects/"_s + db + u"/"_s, test::TestServer().Port == 3306, QString()},
        {u"mysql://"_s + host + u":3307/objects/"_s + db + u"/"_s, test::TestServer().Port == 3307, QString()},
        {u"mysql://"_s + host + port + u"/objects/"_s + db + u"/Shop/extra/"_s, false, QString()},
    };
    for (const Case &c : cases) {
        client->SelectNode(kind::Server);
        QCoreApplication::processEvents();
        EXPECT_EQ(client->SetAddress(c.address), c.taken) << c.address.toStdString();
        if (!c.taken)
            continue;
        EXPECT_EQ(client->SelectedDatabase(), db) << c.address.toStdString();
        EXPECT_EQ(client->SelectedTable(), c.table) << c.address.toStdString();
        EXPECT_EQ(client->GetView(), c.view) << c.address.toStdString();
    }
}

TEST_F(NavigationTest, TheWindowsOwnFilterRunsOneFromOutsideWaits)
{
    test::Boxes boxes;
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.t (id INT)"_s.arg(database_.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1), (2), (3), (4)"_s.arg(database_.Name()));
    TWClient *client = Open(AddSession(u"Origins"_s));
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    TUURI address(client->GetAddress());
    address.SetView(u"browser"_s);
    address.SetDatabase(database_.Name());
    address.SetTable(u"t"_s);
    address.SetParam(u"filter"_s, u"id > 1"_s);
    address.SetParam(u"offset"_s, u"1"_s);
    ASSERT_TRUE(client->SetAddress(address.GetAddress()));
    ASSERT_NE(client->Grid()->DataSet(), nullptr);
    EXPECT_EQ(client->Grid()->DataSet()->RecordCount(), 2) << "filtered and one row skipped";

    address.SetParam(u"filter"_s, u"1=1; DROP TABLE t"_s);
    address.SetParam(u"offset"_s, u"0"_s);
    ASSERT_TRUE(client->SetAddress(address.GetAddress(), TWClient::TAddressOrigin::Outside));
    EXPECT_EQ(Child<QComboBox>(client, u"FFilter"_s)->currentText(), u"1=1; DROP TABLE t"_s);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(database_.Name())), u"4"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << "nothing was sent to be refused";
}

TEST_F(NavigationTest, OpenInNewWindowHandsOverNoPassword)
{
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.t (id INT)"_s.arg(database_.Name()));
    TWClient *client = Open(AddSession(u"Opener"_s));
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    client->SetView(vwDataBrowser);
    client->SelectNode(kind::Table, database_.Name(), u"t"_s);
    QCoreApplication::processEvents();
    const int sessions = main_->Sessions().Count();
    QString handed;
    main_->installEventFilter(new TEventHook(main_.get(), [&handed](QObject *, QEvent *event) {
        if (IsMessage(event, CM_OPENADDRESS))
            handed = static_cast<TProgramMessage *>(event)->Text;
        return false;
    }));

    client->ClientAction(u"aPOpenInNewWindow"_s)->trigger();
    ASSERT_TRUE(test::Eventually(5000, [this] { return Clients().size() == 2 && !Clients().last()->Opening(); }));
    const TUURI address(handed);
    EXPECT_EQ(address.Host, test::TestServer().Host);
    EXPECT_EQ(address.Port, test::TestServer().Port);
    EXPECT_EQ(address.Username, test::TestServer().User);
    EXPECT_TRUE(address.Password.isEmpty());
    if (!test::TestServer().Password.isEmpty()) {
        EXPECT_FALSE(handed.contains(test::TestServer().Password));
    }
    EXPECT_EQ(address.View, u"browser"_s);
    EXPECT_EQ(address.Database, database_.Name());
    EXPECT_EQ(address.Table, u"t"_s);
    EXPECT_EQ(main_->Sessions().Count(), sessions) << "the session was found, not made anew";
    TWClient *opened = Clients().last();
    EXPECT_EQ(opened->SelectedTable(), u"t"_s);
    EXPECT_EQ(opened->GetView(), vwDataBrowser);
}

} // namespace
} // namespace vx
