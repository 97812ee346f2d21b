// Going back and forward through a window's addresses, the address box, addresses from outside
// the program, and the bookmarks of a session in its client windows: the pane and the Bookmarks
// menu over the session's list, adding, editing and deleting through the bookmark dialog and
// the pane's keys, Bookmarks.xml written, and a second window of the session following every change.

#include "access/MySQLDataSet.h"
#include "app/client/ClientActions.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/base/EventHook.h"
#include "app/base/MainAction.h"
#include "app/panes/NavigatorPane.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/base/ObjectKinds.h"
#include "app/editor/SQLMemo.h"
#include "model/Connection.h"
#include "settings/MRUList.h"
#include "settings/Window.h"
#include "settings/Bookmarks.h"
#include "settings/Messages.h"
#include "settings/Sessions.h"
#include "settings/URI.h"
#include "settings/Session.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QTimer>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedDialogGuard;

// Takes the URLs the system would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every call is kept in order, so comparing the whole list also shows a URL that was opened
    // twice.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by the name "Open" given as text, so it has to stay a slot
    // of that name taking one QUrl, in a class with Q_OBJECT whose moc output is included at the
    // end.
    void Open(const QUrl &url) { urls.append(url); }
};

// A main window started with parameters, as the program is; each client window it opens is
// handed to the test before it shows.
class StartedMain : public TWMain {
public:
    using TWMain::TWMain;
    // May be left empty. It runs inside OpenSessionWindow, so a test gets hold of the window while
    // the start-up that opened it is still under way.
    std::function<void(TWClient *)> Opened;
    // Lets the base class open the window first, then finds it as the newest child of the MDI
    // area, since the base only reports success or failure.
    bool OpenSessionWindow(TSSession *session, const QString &param) override
    {
        // A null session is turned down before the base class sees it, and a failed open never
        // reaches the callback, which would otherwise be handed some older window or run into an
        // empty list.
        if (!session || !TWMain::OpenSessionWindow(session, param))
            return false;
        // In creation order the last subwindow is the one just opened, whichever is active. If its
        // widget is not a TWClient the cast gives null and the callback is skipped, but the open
        // still counts as done.
        auto *client = qobject_cast<TWClient *>(MdiArea()->subWindowList(QMdiArea::CreationOrder).last()->widget());
        if (client && Opened)
            Opened(client);
        return true;
    }
};

// Several tests create a table t without IF NOT EXISTS, so they rely on starting with a test
// database that holds no such table. The helpers take the client window as an argument because
// some tests have more than one window.
class NavigationTest : public test::ClientFixture {
protected:
    // Stands in for a program start: the caller owns the window, and the tests reset main_ before
    // calling so that two main windows do not live side by side. The callback is stored before the
    // message and the show, so a window opened during either is already reported.
    std::unique_ptr<StartedMain> Start(const QStringList &parameters, std::function<void(TWClient *)> opened = {})
    {
        auto main = std::make_unique<StartedMain>(setup_, parameters);
        main->Opened = std::move(opened);
        SendMessage(main.get(), CM_CHANGEPREFERENCES);
        main->show();
        QApplication::setActiveWindow(main.get());
        return main;
    }

    // An address as a link or another program gives it: with the session's user.
    TUURI OutsideAddress(const QString &view, const QString &table = {}) const
    {
        TUURI address;
        address.Host = test::TestServer().Host;
        // The test server's port is narrowed to the 16 bits an address holds.
        address.Port = quint16(test::TestServer().Port);
        // Only the user is filled in, no password, so a window opened from this address has to get
        // its login from a stored session. The tests therefore call AddSession before they use it.
        address.Username = test::TestServer().User;
        address.SetView(view);
        address.SetDatabase(database_.Name());
        address.SetTable(table);
        return address;
    }

    // Typed into the address box and applied with Enter. The keys go to the box, which has the
    // focus and hands them to its line.
    static void Go(QComboBox *box, const QString &text)
    {
        // With the old address selected, the first key replaces it; without this the typed text
        // would be mixed into what the box already shows.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        // Work queued by Enter is done before the caller reads the window's address.
        QCoreApplication::processEvents();
    }

    // The test database's address typed, then its table t's; the window's address after each.
    std::pair<QString, QString> GoToDatabaseAndTable(TWClient *client, QComboBox *box) const
    {
        // Starting from the window's own address keeps the server part as it is, so the two steps
        // differ from it and from each other only in database and table.
        TUURI address(client->GetAddress());
        address.SetDatabase(database_.Name());
        Go(box, address.GetAddress());
        // Has to be read before the second step, which moves the window on to the table. The two
        // steps also leave two entries in the history, which the history tests count on.
        const QString atDatabase = client->GetAddress();
        address.SetTable(u"t"_s);
        Go(box, address.GetAddress());
        return {atDatabase, client->GetAddress()};
    }

    // A window of a new session, active, with table t in the test database.
    TWClient *OpenWithTable(const QString &sessionName)
    {
        // The table is made over a separate connection before the window opens, so the window's
        // tree needs no refresh to find it.
        test::SideConnection side;
        side.Query(u"CREATE TABLE IF NOT EXISTS `%1`.t (id INT)"_s.arg(database_.Name()));
        return OpenActive(AddSession(sessionName));
    }

    // Answers as text, "1" when the table exists and "0" when it does not. It asks over the side
    // connection, so the result does not depend on what a window has loaded or shows.
    QString TableCount(test::SideConnection &side, const QString &table) const
    {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s
                              .arg(database_.Name(), table));
    }

    // Captions in row order, so a comparison checks the order of the bookmarks as well as their
    // names.
    static QStringList Pane(TWClient *client)
    {
        QStringList captions;
        QAbstractItemModel *model = Child<QListView>(client, u"FBookmarks"_s)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            captions << model->index(row, 0).data().toString();
        return captions;
    }

    // Returns the captions behind miBSeparator, where the bookmarks follow the fixed commands.
    // With the items Add, Edit, separator, Shop, Orders it gives Shop, Orders.
    QStringList Menu() const
    {
        QStringList captions;
        bool behind = false;
        for (QAction *item : main_->Menu(u"miBookmarks"_s)->actions()) {
            if (behind)
                captions << item->text();
            // The flag is raised after the check above, so the separator itself is not listed.
            behind = behind || item->objectName() == u"miBSeparator"_s;
        }
        return captions;
    }

    // The Bookmarks menu's item of that action, chosen as a user does.
    void Choose(const QString &action)
    {
        // An item counts as the action's own if its name matches with the leading letter replaced,
        // aBAdd becoming miBAdd, or if the menu holds the action object itself.
        for (QAction *item : main_->Menu(u"miBookmarks"_s)->actions())
            if (item->objectName() == u"mi"_s + action.mid(1) || item == main_->Action(action)) {
                // ASSERT_TRUE leaves this helper but not the test that called it, which goes on
                // and shows the missing effect in its later checks.
                ASSERT_TRUE(item->isEnabled()) << action.toStdString();
                item->trigger();
                return;
            }
        // Reached when the menu has no item for the action; the action is then triggered directly.
        main_->Action(action)->trigger();
    }

    // Gives the schema in which the tests create their tables; its name goes into the addresses
    // and statements.
    test::TestDatabase database_;
};

// Two windows are opened on one session, all changes are made in the first, and after each change
// the second pane is compared with the first. The menu and the stored file are checked against the
// same list.
TEST_F(NavigationTest, AddEditDeleteReachEveryWindowOfTheSession)
{
    TSSession *session = AddSession(u"Marks"_s);
    TWClient *first = Open(session);
    ASSERT_NE(first, nullptr);
    TWClient *second = Open(session);
    ASSERT_NE(second, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(first);
    first->Navigator()->SelectNode(kind::Database, database_.Name());
    QCoreApplication::processEvents();

    // The dialog script takes one caption per call, so the list must hold as many as there are
    // dialogs to come. The second differs from the first only in case and must be refused, which
    // leaves two bookmarks after three dialogs.
    QStringList captions{u"Shop"_s, u"shop"_s, u"Orders"_s};
    QString offered;
    ScriptedDialogGuard<TBookmarkDialog> dialog(u"DBookmark"_s, [&](TBookmarkDialog &d, int) {
        // The same script serves adding and editing. The offered address is recorded for new
        // bookmarks only, so an edit cannot overwrite it.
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
    // The three captions are used up by now; the edit opens one more dialog and needs one more
    // caption.
    captions = {u"Shop again"_s};
    QTest::keyClick(pane, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(Pane(first), (QStringList{u"Shop again"_s, u"Orders"_s}));
    EXPECT_EQ(Pane(second), Pane(first));
    // Row 1 is Orders, since renaming row 0 left the order as it was.
    pane->setCurrentIndex(pane->model()->index(1, 0));
    QTest::keyClick(pane, Qt::Key_Delete);
    EXPECT_EQ(Pane(first), QStringList{u"Shop again"_s});
    EXPECT_EQ(Pane(second), Pane(first));
    EXPECT_EQ(Menu(), Pane(first));

    // The file is read while both windows are still open, so the edit and the deletion must have
    // been written when they were made, not on closing.
    QFile file(session->GetBookmarksFilename());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("Shop again"));
    EXPECT_FALSE(stored.contains("Orders"));

    // The menu's bookmark goes to its address.
    first->Navigator()->SelectNode(kind::Server);
    QCoreApplication::processEvents();
    for (QAction *item : main_->Menu(u"miBookmarks"_s)->actions())
        if (item->text() == u"Shop again"_s)
            item->trigger();
    // The tree was put on the server node just before, so the database can be selected here only
    // because the bookmark's address was followed.
    EXPECT_EQ(first->Navigator()->SelectedDatabase(), database_.Name());
}

TEST_F(NavigationTest, BackAndForwardThroughTheAddresses)
{
    TWClient *client = OpenWithTable(u"History"_s);
    ASSERT_NE(client, nullptr);
    auto *back = Child<QToolButton>(client, u"tbPrev"_s);
    auto *forward = Child<QToolButton>(client, u"tbNext"_s);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    // Addresses typed into the address box, each applied by Enter.
    auto *box = Child<QComboBox>(client, u"FAddress"_s);
    const auto [atDatabase, atTable] = GoToDatabaseAndTable(client, box);
    ASSERT_NE(atDatabase, atTable);
    // Taken after both addresses were typed, as the base for the check that Back and Forward move
    // within the list without adding to it.
    const qsizetype entries = client->Addresses().Entries().size();

    ASSERT_TRUE(back->isEnabled());
    // The window stands at the newest entry, so there is nothing ahead until Back has been used
    // once.
    EXPECT_FALSE(forward->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(client->GetAddress(), atDatabase);
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(client->GetAddress(), atTable);
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(client->Addresses().Entries().size(), entries) << "moving in the history adds no entry";
}

// The buttons show what they do, and their drop-down menus list the places that way, the
// nearest first: one choice goes several steps.
TEST_F(NavigationTest, TheHistoryMenusJumpSeveralSteps)
{
    TWClient *client = OpenWithTable(u"Jumps"_s);
    ASSERT_NE(client, nullptr);
    auto *back = Child<QToolButton>(client, u"tbPrev"_s);
    auto *forward = Child<QToolButton>(client, u"tbNext"_s);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    for (QToolButton *button : {back, forward}) {
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(button->toolTip().isEmpty());
        // An ampersand would be the mnemonic mark of a menu caption, which a tooltip shows as a
        // plain character.
        EXPECT_FALSE(button->toolTip().contains(u'&'));
    }
    EXPECT_EQ(back->toolTip(), u"Back"_s);
    EXPECT_EQ(forward->toolTip(), u"Forward"_s);

    const QString atServer = client->GetAddress();
    auto *box = Child<QComboBox>(client, u"FAddress"_s);
    const auto [atDatabase, atTable] = GoToDatabaseAndTable(client, box);
    // The positions passed to pick below depend on exactly these three entries in this order.
    ASSERT_EQ(client->Addresses().Entries(), (QStringList{atServer, atDatabase, atTable}));

    // Opens the button's menu by its arrow, reads it, and picks an entry with the mouse or
    // the keyboard while it is open.
    const auto pick = [](QToolButton *button, int entry, bool mouse) {
        QStringList captions;
        // Set up before the click because the opened menu runs its own event loop and holds up the
        // click until it closes. The timer fires inside that loop, while the menu is visible and
        // can be read and used.
        QTimer::singleShot(0, button, [&captions, button, entry, mouse] {
            QMenu *menu = button->menu();
            // If no menu opened, the captions stay empty and the caller's comparison fails.
            if (!menu || !menu->isVisible())
                return;
            for (QAction *item : menu->actions())
                captions.append(item->text());
            if (QAction *item = menu->actions().value(entry); item && mouse) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            } else {
                // Nothing is highlighted when the menu opens, so the first Down lands on entry 0.
                // Entry 1 therefore takes two presses.
                for (int i = 0; i <= entry; ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        // Three pixels from the right edge hits the arrow part of the button, which opens the
        // menu; a click in the middle would go one step instead.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        QCoreApplication::processEvents();
        return captions;
    };

    const QStringList backCaptions = pick(back, 1, true);
    EXPECT_EQ(backCaptions, (QStringList{client->Addresses().AddressCaption(atDatabase),
                                         client->Addresses().AddressCaption(atServer)}));
    EXPECT_TRUE(backCaptions.value(0).startsWith(database_.Name())) << backCaptions.join(u", "_s).toStdString();
    EXPECT_EQ(client->GetAddress(), atServer) << "two steps back";
    EXPECT_FALSE(back->isEnabled());
    // From the server address the places ahead are the database, then the table, so entry 1 is the
    // table, two steps on.
    EXPECT_EQ(pick(forward, 1, false).size(), 2);
    EXPECT_EQ(client->GetAddress(), atTable) << "two steps forward";
    EXPECT_FALSE(forward->isEnabled());
    // Back at the table both earlier places are listed again, and entry 0 is the nearest, the
    // database.
    EXPECT_EQ(pick(back, 0, false).size(), 2) << "the menu follows the place it opens from";
    EXPECT_EQ(client->GetAddress(), atDatabase);
    EXPECT_EQ(client->Addresses().Entries().size(), 3) << "moving in the history adds no entry";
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
    client->Navigator()->SelectNode(kind::Table, database_.Name(), u"t"_s);
    client->SetView(vwDataBrowser);
    QCoreApplication::processEvents();
    struct Case {
        QString filter;
        int offset;
        // No value means the parameter is missing from the address, which is not the same as being
        // there with empty text.
        std::optional<QString> addressFilter, addressOffset;
    };
    const Case cases[] = {
        {{}, 0, std::nullopt, std::nullopt},
        {u"id > 1"_s, 0, u"id > 1"_s, std::nullopt},
        {{}, 2, std::nullopt, u"2"_s},
        {u"id <> 2"_s, 1, u"id <> 2"_s, u"1"_s},
    };
    // All cases run in one window, so every control is set again each time. The third case, with
    // no filter after one that had a filter, also shows that the old filter leaves the address.
    for (const Case &c : cases) {
        Child<QComboBox>(client, u"FFilter"_s)->setEditText(c.filter);
        Child<QCheckBox>(client, u"FFilterEnabled"_s)->setChecked(!c.filter.isEmpty());
        // The limit stays on in all cases, so the first one shows that an offset of 0 is left out
        // of the address even then.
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
    // Two tables whose names differ only in case need a MySQL server that keeps table names case
    // sensitive; on one that folds them this statement fails.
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
        // What SetAddress should return; when false, the selection and view are not checked.
        bool taken;
        QString table; // the selected table afterwards, when taken
        quint8 view = vwObjectBrowser;
    };
    // The upper-case host is accepted while Shop and shop stay two tables. An address with no port
    // stands for 3306, so with a server on 3307 the fifth case is refused and the sixth taken, and
    // on 3310 both are refused. The fourth asks for the browser without a table and ends in the
    // object browser. A part after the table makes the address invalid.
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
        // Each case starts from the server node, so a selection left by the case before cannot
        // make it pass.
        client->Navigator()->SelectNode(kind::Server);
        QCoreApplication::processEvents();
        EXPECT_EQ(client->SetAddress(c.address), c.taken) << c.address.toStdString();
        if (!c.taken)
            continue;
        EXPECT_EQ(client->Navigator()->SelectedDatabase(), db) << c.address.toStdString();
        EXPECT_EQ(client->Navigator()->SelectedTable(), c.table) << c.address.toStdString();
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
    // Called without an origin, the address counts as the window's own, and its filter is applied
    // at once. Of the ids 1 to 4 the filter keeps 2, 3 and 4, and the offset drops one, leaving
    // two rows.
    ASSERT_TRUE(client->SetAddress(address.GetAddress()));
    ASSERT_NE(client->DataBrowser()->Grid()->DataSet(), nullptr);
    EXPECT_EQ(client->DataBrowser()->Grid()->DataSet()->RecordCount(), 2) << "filtered and one row skipped";

    address.SetParam(u"filter"_s, u"1=1; DROP TABLE t"_s);
    address.SetParam(u"offset"_s, u"0"_s);
    // Marked as coming from outside, the address is still accepted and its filter is put into the
    // box, but it is not run.
    ASSERT_TRUE(client->SetAddress(address.GetAddress(), TWClient::TAddressOrigin::Outside));
    EXPECT_EQ(Child<QComboBox>(client, u"FFilter"_s)->currentText(), u"1=1; DROP TABLE t"_s);
    // Counted over the side connection, so it tells what the server holds and not what the grid
    // last loaded.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(database_.Name())), u"4"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << "nothing was sent to be refused";
}

TEST_F(NavigationTest, OpenInNewWindowHandsOverNoPassword)
{
    TWClient *client = OpenWithTable(u"Opener"_s);
    ASSERT_NE(client, nullptr);
    client->SetView(vwDataBrowser);
    client->Navigator()->SelectNode(kind::Table, database_.Name(), u"t"_s);
    QCoreApplication::processEvents();
    const int sessions = main_->Sessions().Count();
    QString handed;
    // The hook only copies the address and returns false, so the message goes on to the main
    // window and the new window really opens.
    main_->installEventFilter(new TEventHook(main_.get(), [&handed](QObject *, QEvent *event) {
        if (IsMessage(event, CM_OPENADDRESS))
            handed = static_cast<TProgramMessage *>(event)->Text;
        return false;
    }));

    // Ctrl+N in the navigator opens its node in a window of its own.
    auto *tree = Child<QTreeView>(client, u"FNavigator"_s);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
    // The count is tested first, so Opening is asked of the new window and not of the one that was
    // there before.
    ASSERT_TRUE(test::Eventually(5000, [this] { return Clients().size() == 2 && !Clients().last()->Opening(); }));
    const TUURI address(handed);
    EXPECT_EQ(address.Host, test::TestServer().Host);
    EXPECT_EQ(address.Port, test::TestServer().Port);
    EXPECT_EQ(address.Username, test::TestServer().User);
    EXPECT_TRUE(address.Password.isEmpty());
    // Every string contains the empty string, so without this condition the check would fail on a
    // server whose user has no password.
    if (!test::TestServer().Password.isEmpty()) {
        EXPECT_FALSE(handed.contains(test::TestServer().Password));
    }
    EXPECT_EQ(address.View, u"browser"_s);
    EXPECT_EQ(address.Database, database_.Name());
    EXPECT_EQ(address.Table, u"t"_s);
    EXPECT_EQ(main_->Sessions().Count(), sessions) << "the session was found, not made anew";
    TWClient *opened = Clients().last();
    EXPECT_EQ(opened->Navigator()->SelectedTable(), u"t"_s);
    EXPECT_EQ(opened->GetView(), vwDataBrowser);
}

// Ctrl+N and the popups' "Open in New Window" name the navigator's focused node (the one the
// menu opened on, not the selected one) and the list's selected item.
TEST_F(NavigationTest, OpenInNewWindowFromTheNavigatorAndTheList)
{
    TWClient *client = OpenWithTable(u"Windows"_s);
    ASSERT_NE(client, nullptr);
    client->SetView(vwObjectBrowser);
    QStringList handed;
    // The addresses are taken here; no window opens.
    main_->installEventFilter(new TEventHook(main_.get(), [&handed](QObject *, QEvent *event) {
        // Returning true for this message stops it at the hook, which is why the window count is
        // still 1 at the end.
        if (!IsMessage(event, CM_OPENADDRESS))
            return false;
        handed.append(static_cast<TProgramMessage *>(event)->Text);
        return true;
    }));
    const auto take = [&handed]() -> std::pair<QString, QString> {
        QCoreApplication::processEvents();
        // Exactly one address must have arrived since the last call. Otherwise the pair holds text
        // such as "0 addresses", which matches no expected value and shows the count in the
        // failure. Taking the address out leaves the list empty for the next step.
        if (handed.size() != 1)
            return {u"%1 addresses"_s.arg(handed.size()), {}};
        const TUURI address(handed.takeFirst());
        return {address.Database, address.Table};
    };
    const auto chooseFrom = [](QMenu *popup, const QString &name) {
        QAction *item = FindMenuItem(popup, name);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(item && item->isVisible() && item->isEnabled())
            << (item ? item->isVisible() : -1) << (item ? item->isEnabled() : -1);
        // Repeats the checks above as a plain return, because ASSERT macros cannot be used in a
        // lambda that returns a value, and going on would use a null item or a closed menu. The
        // caller asserts on the result.
        if (!item || !popup->isVisible() || !item->isVisible() || !item->isEnabled())
            return false;
        EXPECT_TRUE(item->text().contains(u"Ctrl+N"_s) || item->shortcut() == QKeySequence(u"Ctrl+N"_s))
            << item->text().toStdString();
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
        return true;
    };
    const auto rightClick = [](QWidget *target, QPoint at) {
        // Only the context menu event is sent, with no mouse press before it, so the click itself
        // does not change the tree's current node. That keeps the table selected while the menu
        // opens on the database.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };

    // The navigator: Ctrl+N on the selected table; the menu on the database node, while the
    // table stays selected, opens the database alone.
    client->Navigator()->SelectNode(kind::Table, database_.Name(), u"t"_s);
    auto *tree = Child<QTreeView>(client, u"FNavigator"_s);
    tree->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(take(), std::make_pair(database_.Name(), u"t"_s));
    // The table is current, so its parent is the database node. The index is used again further
    // down and stays good only while the tree's model keeps its rows.
    const QModelIndex databaseNode = tree->currentIndex().parent();
    ASSERT_EQ(databaseNode.data().toString(), database_.Name());
    QMenu *navigatorMenu = client->Actions().PopupMenu(u"MNavigator"_s);
    // The window left its maximised state for the new one; the user comes back to the tree.
    tree->setFocus();
    rightClick(tree->viewport(), tree->visualRect(databaseNode).center());
    ASSERT_TRUE(chooseFrom(navigatorMenu, u"miNOpenInNewWindow"_s));
    EXPECT_EQ(take(), std::make_pair(database_.Name(), QString()));
    EXPECT_EQ(client->Navigator()->SelectedTable(), u"t"_s);

    // The database's list: its selected table, by key and from the menu.
    Activate(client);
    tree->setFocus();
    tree->setCurrentIndex(databaseNode);
    // The list may change to the new node's content a little later, so its kind is awaited before
    // rows are read from it.
    ASSERT_TRUE(test::Eventually(2000, [client] { return client->Navigator()->ListKind() == kind::Database; }));
    QAbstractItemView *list = client->Navigator()->ListView();
    // Row 0 is t, the only table the test made in this database.
    const QRect item = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_EQ(client->Navigator()->SelectedListRows(), QList<int>{0});
    list->setFocus();
    QCoreApplication::processEvents();
    // The action depends on where the focus is, so a failure names the focused widget.
    ASSERT_TRUE(client->Actions().ClientAction(u"aPOpenInNewWindow"_s)->isEnabled())
        << (client->focusWidget() ? client->focusWidget()->objectName().toStdString() : "-");
    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(take(), std::make_pair(database_.Name(), u"t"_s));
    QMenu *listMenu = client->Actions().PopupMenu(u"MList"_s);
    list->setFocus();
    rightClick(list->viewport(), item.center());
    ASSERT_TRUE(chooseFrom(listMenu, u"mlOpenInNewWindow"_s));
    EXPECT_EQ(take(), std::make_pair(database_.Name(), u"t"_s));

    // The server's list: the selected database.
    tree->setFocus();
    tree->setCurrentIndex(databaseNode.parent());
    ASSERT_TRUE(test::Eventually(2000, [client] { return client->Navigator()->ListKind() == kind::Server; }));
    client->Navigator()->SelectListItem(database_.Name());
    list->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(take(), std::make_pair(database_.Name(), QString()));

    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(Clients().size(), 1);
}

TEST_F(NavigationTest, AnExecuteAddressFromOutsideAsksBeforeItRuns)
{
    test::SideConnection side;
    QTemporaryDir folder;
    const QString file = folder.filePath(u"make.sql"_s);
    WriteFile(file, u"CREATE TABLE `%1`.made (a INT)"_s.arg(database_.Name()).toStdString());
    AddSession(u"Outside"_s);
    // The command line is the program's: a main window of its own, started with it.
    main_.reset();
    TUURI address = OutsideAddress(u"editor"_s);
    address.SetParam(u"file"_s, FilenameToURL(file));
    address.SetParam(u"execute"_s, u"1"_s);
    // No has to come first: Yes creates the table, which stays, and the count of 0 expected after
    // No would then be wrong.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        QStringList questions;
        test::MsgBoxHookGuard box([&](const QString &text, const QString &, int) {
            questions << text;
            return answer;
        });
        // Declared before the main window, so it outlives the callback that writes to it. QPointer
        // turns null if the client is deleted, which the wait below checks for.
        QPointer<TWClient> client;
        auto main = Start({address.GetAddress()}, [&client](TWClient *opened) { client = opened; });
        // The two answers end differently. After Yes the file runs and the program closes its main
        // window; after No the window stays, and the wait is for its client to finish opening.
        ASSERT_TRUE(test::Eventually(10000, [&] {
            return answer == IDYES ? !main->isVisible() : client && !client->Opening();
        }));
        ASSERT_EQ(questions.size(), 1);
        // The question must name the server, the user, the database and the file, so that the user
        // can see what would run and where.
        for (const QString &part : {test::TestServer().Host, test::TestServer().User, database_.Name(), file})
            EXPECT_TRUE(questions.first().contains(part)) << part.toStdString();
        EXPECT_EQ(TableCount(side, u"made"_s), answer == IDYES ? u"1"_s : u"0"_s);
        if (answer == IDNO) {
            ASSERT_TRUE(client);
            EXPECT_EQ(client->SQLEditor()->SQLFileName, QFileInfo(file).absoluteFilePath()) << "No opens the file";
            EXPECT_TRUE(client->SQLEditor()->Memo()->text().contains(u"made"_s));
            EXPECT_TRUE(main->isVisible());
        }
    }
}

TEST_F(NavigationTest, AFilterFromTheCommandLineWaitsForApply)
{
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.t (id INT)"_s.arg(database_.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1), (2)"_s.arg(database_.Name()));
    AddSession(u"Filter"_s);
    main_.reset();
    TUURI address = OutsideAddress(u"browser"_s, u"t"_s);
    address.SetParam(u"filter"_s, u"1=1; DROP TABLE t"_s);
    QPointer<TWClient> client;
    auto main = Start({address.GetAddress()}, [&client](TWClient *opened) { client = opened; });
    ASSERT_TRUE(test::Eventually(10000, [&] { return client && !client->Opening(); }));
    EXPECT_EQ(client->findChild<QComboBox *>(u"FFilter"_s)->currentText(), u"1=1; DROP TABLE t"_s);
    EXPECT_EQ(client->GetView(), vwDataBrowser);
    // The SQL log shows what the window sent.
    auto *log = client->findChild<QsciScintilla *>(u"FLog"_s);
    ASSERT_NE(log, nullptr);
    // Waiting for a SELECT first gives the next two checks something to look at; an empty log
    // would pass them both.
    ASSERT_TRUE(test::Eventually(3000, [log] { return log->text().contains(u"SELECT"_s); }));
    EXPECT_FALSE(log->text().contains(u"DROP"_s)) << log->text().toStdString();
    EXPECT_FALSE(log->text().contains(u"1=1"_s)) << log->text().toStdString();
    EXPECT_EQ(TableCount(side, u"t"_s), u"1"_s);
}

TEST_F(NavigationTest, TheAddressBoxListsEachPlaceOnceAndHandsOtherURLsOn)
{
    test::SideConnection side;
    side.Query(u"CREATE TABLE `%1`.t (id INT)"_s.arg(database_.Name()));
    TSSession *session = AddSession(u"Box"_s);
    TWClient *client = Open(session);
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    auto *box = Child<QComboBox>(client, u"FAddress"_s);
    const auto go = [box](const QString &text) { Go(box, text); };
    const auto items = [box] {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    const auto [atDatabase, atTable] = GoToDatabaseAndTable(client, box);
    // The list is table, database at this point. Typing the table again changes nothing, and
    // typing the database moves it to the top without a second entry.
    go(atTable);
    go(atDatabase);
    EXPECT_EQ(items(), (QStringList{atDatabase, atTable})) << "each place once, the latest on top";

    // A choice from the dropped-down list goes there at once.
    box->showPopup();
    QTest::qWait(50);
    // The database is the current entry on top, so one Down reaches the table below it.
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(client->GetAddress(), atTable);
    EXPECT_EQ(items(), (QStringList{atTable, atDatabase}));

    // Text that is no URL: a beep, nothing else.
    int beeps = 0;
    // The hook stays in place to the end of the test, so the later count of 1 also shows that the
    // https address made no beep.
    test::BeepHookGuard beep([&beeps] { ++beeps; });
    go(u"no address"_s);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(client->GetAddress(), atTable);

    // Another URL goes to the system, the list stays.
    UrlRecorder recorder;
    // Sends https URLs to the recorder instead of a browser. The handler is global and the
    // recorder local, so it is removed right after use.
    QDesktopServices::setUrlHandler(u"https"_s, &recorder, "Open");
    go(u"https://example.invalid/page?a=1"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl(u"https://example.invalid/page?a=1"_s)});
    EXPECT_EQ(items(), (QStringList{atTable, atDatabase}));
    EXPECT_EQ(beeps, 1);

    // The session keeps the list, the latest first.
    ASSERT_TRUE(Close(client));
    // Read from the session after the window has closed, so the list must have been handed over by
    // then.
    EXPECT_EQ(session->Window->AddressMRU->Values().value(0), atTable);
    TWClient *again = Open(session);
    ASSERT_NE(again, nullptr);
    auto *reopened = Child<QComboBox>(again, u"FAddress"_s);
    // Still two entries, so opening the window does not add its own starting address to the list.
    ASSERT_EQ(reopened->count(), 2);
    EXPECT_EQ(reopened->itemText(0), atTable);
}

TEST_F(NavigationTest, AFileAddressOpensTheFileInTheEditor)
{
    TWClient *client = Open(AddSession(u"Files"_s));
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    QTemporaryDir folder;
    const QString file = WriteFile(folder.filePath(u"query.sql"_s), "SELECT 42;");
    const QString current = QDir::currentPath();
    QDir::setCurrent(folder.path());
    // The relative case needs the folder as current directory. The guard puts the old one back on
    // an early return too, and since it is declared after the folder it runs before the folder is
    // removed.
    const auto back = qScopeGuard([&current] { QDir::setCurrent(current); });
    TUURI address(client->GetAddress());
    address.SetView(u"editor"_s);
    address.SetDatabase(database_.Name());
    struct Case {
        const char *name;
        QString fileURL;
        bool opens;
    };
    const Case cases[] = {
        {"absolute", FilenameToURL(file), true},
        {"in the current folder", u"file:query.sql"_s, true},
        {"missing", FilenameToURL(folder.filePath(u"none.sql"_s)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::Boxes boxes;
        client->SQLEditor()->Memo()->setText(QString());
        // Setting the text marks the editor as modified, so the mark is cleared afterwards;
        // otherwise the next address would bring up the question about unsaved text.
        client->SQLEditor()->Memo()->setModified(false);
        client->SQLEditor()->SQLFileName.clear();
        address.SetParam(u"file"_s, c.fileURL);
        // A missing file does not make the address fail: the editor is shown and stays empty, and
        // one message box tells of the file.
        EXPECT_TRUE(client->SetAddress(address.GetAddress()));
        EXPECT_EQ(client->GetView(), vwSQLEditor);
        EXPECT_EQ(client->SQLEditor()->Memo()->text(), c.opens ? u"SELECT 42;"_s : QString());
        EXPECT_EQ(client->SQLEditor()->SQLFileName, c.opens ? QFileInfo(file).absoluteFilePath() : QString());
        EXPECT_EQ(boxes.texts.size(), c.opens ? 0 : 1);
    }

    // Unsaved text is asked for first; Cancel keeps it.
    client->SQLEditor()->Memo()->setText(u"unsaved"_s);
    client->SQLEditor()->Memo()->setModified(true);
    test::Boxes cancel(IDCANCEL);
    address.SetParam(u"file"_s, FilenameToURL(file));
    // False means the address was not followed because the user cancelled, unlike the missing file
    // above.
    EXPECT_FALSE(client->SetAddress(address.GetAddress()));
    EXPECT_EQ(cancel.texts.size(), 1);
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"unsaved"_s);

    // The window's own address runs its file without a question, and the program ends.
    client->SQLEditor()->Memo()->setModified(false);
    test::SideConnection side;
    const QString make = WriteFile(folder.filePath(u"make.sql"_s),
                                   u"CREATE TABLE `%1`.made (a INT)"_s.arg(database_.Name()).toStdString());
    address.SetParam(u"file"_s, FilenameToURL(make));
    address.SetParam(u"execute"_s, u"1"_s);
    test::Boxes none;
    EXPECT_TRUE(client->SetAddress(address.GetAddress()));
    // The main window hides once the file has run, and only then is the table looked for, over a
    // connection of its own.
    EXPECT_TRUE(test::Eventually(5000, [this] { return !main_->isVisible(); }));
    EXPECT_EQ(TableCount(side, u"made"_s), u"1"_s);
    EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join(u'\n').toStdString();
}

} // namespace
} // namespace vx

#include "NavigationTest.moc"
