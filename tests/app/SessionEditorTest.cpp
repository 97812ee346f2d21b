// The session editor and the database picker against the test server.

#include "app/mainwindow/WMain.h"
#include "app/dialogs/DDatabases.h"
#include "app/dialogs/DSession.h"
#include "app/editor/SQLMemo.h"

#include <Qsci/qscilexer.h>

#include "settings/PreferenceSections.h"
#include "access/odbc/ODBCSource.h"
#include "access/MySQLLibrary.h"
#include "settings/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/Sessions.h"
#include "settings/forms/StdCtrls_Ext.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Each test gets its own main window holding one stored session, Alpha on port 3310. The editor is
// reached through DSession(), and the tests drive its fields and slots directly and then read the
// result from its Session().
class SessionEditorTest : public test::PreferencesFixture {
protected:
    void SetUp() override
    {
        // setup_ belongs to the base fixture, so the base goes first, before the window is built
        // from it.
        PreferencesFixture::SetUp();
        main_ = std::make_unique<TWMain>(setup_);
        SendMessage(main_.get(), CM_CHANGEPREFERENCES);
        main_->Preferences().SavePasswords = true;
        // The draft dies with SetUp, so tests must use the pointer AddSession returns. Port 3310
        // differs from a new session's 3306, which lets a test tell a stored port from the
        // default.
        TSSession draft(&main_->Sessions(), nullptr, u"Alpha"_s);
        draft.Connection->Host = u"alpha.example"_s;
        draft.Connection->Port = 3310;
        stored_ = main_->Sessions().AddSession(draft);
        ASSERT_NE(stored_, nullptr);
        editor_ = DSession();
    }
    void TearDown() override
    {
        // A test may end with the editor still open, after a refused close for example. It is
        // hidden while the main window and the sessions it works with still exist.
        editor_->hide();
        main_.reset();
    }

    // Shows the editor without a modal loop, for a new session or for the stored one.
    void Show(bool isNew)
    {
        // The mode and the session to edit are in place before show(). Editing works on the
        // editor's own Session(), filled from stored_.
        editor_->IsNew = isNew;
        if (!isNew)
            editor_->Session()->Assign(*stored_);
        editor_->show();
    }

    // The typed values of a reachable server.
    void TypeServer(quint16 port, const QString &timeout = u"5"_s)
    {
        // Only the widgets are filled, never Session(), so a caller finds out whether the editor
        // connects with what is typed or with what is stored.
        const test::ServerAddress &server = test::TestServer();
        editor_->FHost->setText(server.Host);
        editor_->FPort->setText(QString::number(port));
        // The enum value serves as the combo box index, so the order of the entries has to match
        // the enum.
        editor_->FConnectionType->setCurrentIndex(ltDLL);
        editor_->FLibraryFilename->setText(DefaultClientLibraryName);
        editor_->FTimeout->setText(timeout);
        editor_->FUser->setText(server.User);
        editor_->FPassword->setText(server.Password);
    }

    std::unique_ptr<TWMain> main_;
    // Points to the session AddSession returned; the fixture never deletes it.
    TSSession *stored_ = nullptr;
    TDSession *editor_ = nullptr;
};

TEST_F(SessionEditorTest, OkIsEnabledByNameHostAndTunnelAddress)
{
    struct Case {
        const char *what;
        bool isNew;
        QString name, host;
        int type;
        QString tunnel;
        bool enabled;
    };
    const Case cases[] = {
        {"a taken name in other case", true, u"ALPHA"_s, u"h"_s, ltDirect, {}, false},
        {"the own name while editing", false, u"alpha"_s, u"h"_s, ltDirect, {}, true},
        {"a free name", true, u"Beta"_s, u"h"_s, ltDirect, {}, true},
        {"no host", true, u"Beta"_s, u"  "_s, ltDirect, {}, false},
        {"no name", true, u" "_s, u"h"_s, ltDirect, {}, false},
        {"tunnel ftp://", true, u"Beta"_s, u"h"_s, ltPHP, u"ftp://h/t.php"_s, false},
        {"empty tunnel", true, u"Beta"_s, u"h"_s, ltPHP, {}, true},
        {"tunnel https://", true, u"Beta"_s, u"h"_s, ltPHP, u"https://h/t.php"_s, true},
        {"ftp:// with another type", true, u"Beta"_s, u"h"_s, ltDirect, u"ftp://h/t.php"_s, true},
    };
    // One dialog serves all rows, so each row writes all four fields and inherits nothing from the
    // row before.
    for (const Case &c : cases) {
        Show(c.isNew);
        editor_->FConnectionType->setCurrentIndex(c.type);
        editor_->FPHPTunnelURI->setText(c.tunnel);
        editor_->FHost->setText(c.host);
        editor_->FName->setText(c.name);
        EXPECT_EQ(editor_->FBOk->isEnabled(), c.enabled) << c.what;
        editor_->hide();
    }

    // An empty tunnel address leaves OK enabled, but the close is refused.
    int beeps = 0;
    test::BeepHookGuard beep([&] { ++beeps; });
    Show(true);
    editor_->FName->setText(u"Beta"_s);
    editor_->FHost->setText(u"h"_s);
    editor_->FConnectionType->setCurrentIndex(ltPHP);
    // accept() is called directly because the button's state is not in question here: the refusal
    // has to come from accept() itself, seen as a dialog that stays open and a single beep.
    editor_->accept();
    EXPECT_TRUE(editor_->isVisible());
    EXPECT_EQ(beeps, 1);
}

TEST_F(SessionEditorTest, TheSummaryFilesNameIsRefusedWithAMessage)
{
    QStringList boxes;
    // The hook answers the message box with OK and keeps its text. It refers to boxes, which is
    // declared first and so outlives the guard.
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        boxes.append(text);
        return int(IDOK);
    });
    Show(true);
    editor_->FName->setFocus();
    QTest::keyClicks(editor_->FName, u"Sessions.xml"_s);
    QTest::keyClicks(editor_->FHost, u"h"_s);
    // The name passes the check made while typing; it is refused only when OK is pressed.
    ASSERT_TRUE(editor_->FBOk->isEnabled());
    QTest::mouseClick(editor_->FBOk, Qt::LeftButton);
    EXPECT_TRUE(editor_->isVisible());
    // Stops the test on an empty list, where front() would be undefined.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front().contains(u"Sessions.xml"_s)) << boxes.front().toStdString();
}

TEST_F(SessionEditorTest, StoresTheTypedValues)
{
    Show(false);
    editor_->activateWindow();
    // A widget gets the keyboard focus only in the active window, and the port check below depends
    // on focus really moving.
    QApplication::setActiveWindow(editor_);
    // Three rules are checked at once: a semicolon between databases becomes a comma, blanks
    // around the host are cut, and blanks around the password are kept because they may be part of
    // it.
    editor_->FDatabase->setText(u"shop;stock"_s);
    editor_->FPassword->setText(u"  secret with blanks  "_s);
    editor_->FSavePassword->setChecked(true);
    editor_->FHost->setText(u"  127.0.0.1 "_s);
    // An empty port is refilled with the stored one when the field is left.
    editor_->PageControl->setCurrentWidget(editor_->PageConnection);
    // The refill happens on leaving the field, so the port must hold the focus before it is
    // cleared and the focus moves on to the timeout.
    editor_->FPort->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor_->FPort->hasFocus());
    editor_->FPort->clear();
    editor_->FTimeout->setFocus();
    QCoreApplication::processEvents();
    // 3310 came from stored_ through Show(false); 3306 here would mean the default was used
    // instead.
    EXPECT_EQ(editor_->FPort->text(), u"3310"_s);

    editor_->accept();
    // If the close were refused, the values read below would say nothing about storing.
    ASSERT_FALSE(editor_->isVisible());
    const TSConnection &c = *editor_->Session()->Connection;
    EXPECT_EQ(c.Database, u"shop,stock"_s);
    EXPECT_EQ(c.Password, u"  secret with blanks  "_s);
    EXPECT_EQ(c.Host, u"127.0.0.1"_s);
    EXPECT_EQ(c.Port, 3310);
}

TEST_F(SessionEditorTest, TheAutostartIsAnSQLFieldWithTheEditorsSettings)
{
    // A reference into the live preferences. Changes reach the editor through
    // CM_CHANGEPREFERENCES, so the message is sent again after each group of changes.
    TPEditor &settings = *main_->Preferences().Editor;
    settings.LineNumbers = false;
    settings.TabWidth = 3;
    settings.TabToSpaces = true;
    settings.RightEdge = 0;
    SendMessage(editor_, CM_CHANGEPREFERENCES);
    Show(false);
    ASSERT_NE(editor_->FAutostart->lexer(), nullptr);
    // lexer()->lexer() is Scintilla's name for the language, a C string, so it is compared by
    // content and not by pointer.
    EXPECT_STREQ(editor_->FAutostart->lexer()->lexer(), "mysql");
    // A width of 0 hides the line number margin. A right edge of 0 likewise means no edge line,
    // while 80 further down is taken as the column.
    EXPECT_EQ(editor_->FAutostart->marginWidth(0), 0);
    EXPECT_EQ(editor_->FAutostart->tabWidth(), 3);
    EXPECT_FALSE(editor_->FAutostart->indentationsUseTabs());
    EXPECT_EQ(editor_->FAutostart->edgeMode(), QsciScintilla::EdgeNone);

    settings.LineNumbers = true;
    settings.RightEdge = 80;
    SendMessage(editor_, CM_CHANGEPREFERENCES);
    // The width in pixels depends on the font, so only its being visible is checked.
    EXPECT_GT(editor_->FAutostart->marginWidth(0), 0);
    EXPECT_EQ(editor_->FAutostart->edgeColumn(), 80);

    // What is typed there is stored trimmed.
    editor_->FAutostart->setText(u"  SET NAMES utf8mb4;\n"_s);
    // Trimming takes the two leading blanks and the line break; the blanks inside the statement
    // stay.
    editor_->accept();
    EXPECT_EQ(editor_->Session()->Autostart, u"SET NAMES utf8mb4;"_s);
}

// Its menu runs the program's edit actions on it and prints none of their keys.
TEST_F(SessionEditorTest, TheAutostartMenuEditsTheFieldThroughTheProgramsActions)
{
    Show(false);
    editor_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor_));
    editor_->PageControl->setCurrentWidget(editor_->PageAutostart);
    TSQLMemo *memo = editor_->FAutostart;
    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([memo] { return memo->hasFocus(); }));
    memo->setText(u"SELECT 1;"_s);
    // Emptied so that the text found after Cut can only have come from Cut.
    QApplication::clipboard()->clear();

    // Opens the context menu as a right click would and clicks the entry at index. Everything is
    // selected first, so Cut and Delete have something to work on; with an empty field the
    // selection is empty and Undo and Paste just fill it.
    const auto choose = [&](int index) {
        memo->selectAll(true);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), memo->viewport()->mapToGlobal(QPoint(5, 5)));
        // sendEvent returns only when the handler has, so the menu must open without a loop of its
        // own: the click that closes it comes afterwards.
        QApplication::sendEvent(memo->viewport(), &click);
        QMenu *menu = editor_->FAutostartMenu;
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QCoreApplication::processEvents();
        QAction *item = menu->actions().value(index);
        // In a Qt menu text a tab separates the label from the printed key.
        EXPECT_FALSE(item->text().contains(u'\t')) << item->text().toStdString();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    };
    ASSERT_NE(editor_->FAutostartMenu, nullptr);
    EXPECT_EQ(editor_->FAutostartMenu->actions().size(), 6);

    // The order matters: Cut fills the clipboard and empties the field, Undo brings the text back,
    // Delete empties the field again without the clipboard, and Paste then restores the text Cut
    // left there.
    choose(1); // Cut
    EXPECT_EQ(memo->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), u"SELECT 1;"_s);
    choose(0); // Undo
    EXPECT_EQ(memo->text(), u"SELECT 1;"_s);
    choose(4); // Delete
    EXPECT_EQ(memo->text(), QString());
    choose(3); // Paste
    EXPECT_EQ(memo->text(), u"SELECT 1;"_s);
}

TEST_F(SessionEditorTest, ListsTheDatabasesWithTheTypedPort)
{
    QStringList boxes;
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        boxes.append(text);
        return int(IDOK);
    });
    test::TestDatabase database;
    const test::ServerAddress &server = test::TestServer();
    // On 3306 the default port would reach the server too, and the test would prove nothing.
    ASSERT_NE(server.Port, 3306);
    Show(true);
    // A new session's stored port is 3306: only the typed one reaches the test server.
    TypeServer(server.Port);
    editor_->FDatabase->setText(u"mysql"_s);

    QStringList listed;
    QStringList preselected;
    // Set up before the click, because the result is checked as soon as FBDatabaseClick() returns.
    test::WhenShown<TDDatabases>([&](TDDatabases *picker) {
        for (int row = 0; row < picker->Items->rowCount(); ++row) {
            const QModelIndex index = picker->Items->index(row, 0);
            listed.append(index.data().toString());
            if (picker->FDatabases->selectionModel()->isSelected(index))
                preselected.append(index.data().toString());
        }
        const QList<QStandardItem *> found = picker->Items->findItems(database.Name());
        // Select adds to the selection, so the preselected mysql stays chosen and the field ends
        // as "mysql," followed by the test database's name.
        if (!found.isEmpty())
            picker->FDatabases->selectionModel()->select(found.first()->index(), QItemSelectionModel::Select);
        picker->accept();
    });
    editor_->FBDatabaseClick();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(listed.contains(database.Name()));
    EXPECT_EQ(preselected, QStringList{u"mysql"_s});
    EXPECT_EQ(editor_->FDatabase->text(), u"mysql,"_s + database.Name());

}

TEST_F(SessionEditorTest, CharacterSetsInCaseInsensitiveOrderWithoutTheRefusedOnes)
{
    test::SideConnection side;
    QStringList expected;
    // The first column is the character set's name. The expected list comes from the server
    // itself, so it fits whichever sets that server offers.
    for (const QStringList &row : side.Query(u"SHOW CHARACTER SET"_s))
        if (!QStringList{u"ucs2"_s, u"utf16"_s, u"utf16le"_s, u"utf32"_s}.contains(row[0]))
            expected.append(row[0]);
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    Show(true);
    TypeServer(test::TestServer().Port);
    // Set before the list is filled, to show that filling it keeps the text already entered.
    editor_->FCharset->setEditText(u"latin1"_s);
    editor_->FCharsetDropDown();
    QStringList items;
    for (int i = 0; i < editor_->FCharset->count(); ++i)
        items.append(editor_->FCharset->itemText(i));
    EXPECT_EQ(items, expected);
    // Two empty lists would also be equal; this makes sure the list was really filled.
    EXPECT_TRUE(items.contains(u"utf8mb4"_s));
    EXPECT_EQ(editor_->FCharset->currentText(), u"latin1"_s);
}

// Data sources in temporary driver-manager files: a system and a user source on the test
// server, and a source nothing listens for.
class ODBCPickerTest : public SessionEditorTest {
protected:
    void SetUp() override
    {
        SessionEditorTest::SetUp();
        const test::ServerAddress &server = test::TestServer();
        const QString folder = Temp(u"odbc"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        auto write = [](const QString &path, const QString &text) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        };
        // Registers the driver under the name the Driver= lines of the sources refer to.
        write(folder + u"/odbcinst.ini"_s,
              u"[VxMariaDB]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so\n"_s);
        const QString source = u"Driver=VxMariaDB\nServer=%1\nPort=%2\n"_s.arg(server.Host).arg(server.Port);
        write(folder + u"/odbc.ini"_s, u"[vx_system]\n"_s + source + u"\n[vx_bad]\nDriver=VxMariaDB\nServer=127.0.0.1\nPort=1\n"_s);
        write(folder + u"/user.ini"_s, u"[vx_user]\n"_s + source);
        // unixODBC looks for odbcinst.ini and the system odbc.ini in the folder ODBCSYSINI names,
        // while ODBCINI names the user's file itself. Both must be set before the driver manager
        // looks up a source.
        qputenv("ODBCSYSINI", QFile::encodeName(folder));
        qputenv("ODBCINI", QFile::encodeName(folder + u"/user.ini"_s));
        // A run that broke off may have left the user behind, and CREATE USER fails on an existing
        // one.
        side_.Query(u"DROP USER IF EXISTS 'vx_odbc'@'%'"_s);
        side_.Query(u"CREATE USER 'vx_odbc'@'%' IDENTIFIED BY '"_s + Password + u"'"_s);
    }
    void TearDown() override
    {
        side_.Query(u"DROP USER IF EXISTS 'vx_odbc'@'%'"_s);
        // The environment belongs to the whole process, so later tests would otherwise see these
        // sources.
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
        SessionEditorTest::TearDown();
    }

    // Chooses source in the open picker and presses OK; answers whether the picker closed.
    static bool Choose(TDDatabases *picker, const QString &source)
    {
        // Select only adds, so without this the source of an earlier call would stay chosen beside
        // the new one.
        picker->FDatabases->selectionModel()->clearSelection();
        const QList<QStandardItem *> found = picker->Items->findItems(source);
        if (found.isEmpty())
            return false;
        picker->FDatabases->selectionModel()->select(found.first()->index(), QItemSelectionModel::Select);
        picker->accept();
        // accept() leaves the picker open when the source can't be used. A source missing from the
        // list also answers false.
        return !picker->isVisible();
    }

    // Holds the characters with a meaning in an ODBC connection string. Quoted by the rule tested
    // below it reads {p;w}}d={x}. It has no quote or backslash, so SetUp can put it into the SQL
    // text as it is.
    const QString Password = u"p;w}d={x"_s;
    test::SideConnection side_;
};

TEST_F(ODBCPickerTest, OpensTheChosenSourceWithAQuotedPassword)
{
    // A value with special characters goes into braces, and a closing brace inside it is doubled:
    // p}w becomes {p}}w}.
    EXPECT_EQ(TODBCSource::ConnectionString({u"DSN=a;b"_s, u"PWD=p}w"_s}), u"DSN={a;b};PWD={p}}w}"_s);

    QStringList boxes;
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        boxes.append(text);
        return int(IDOK);
    });
    TODBCSource odbc;
    TDDatabases *picker = DDatabases();
    picker->Connection = nullptr;
    picker->ODBCConnection = &odbc;
    picker->DatabaseNames.clear();
    picker->OnLogin = [&](QString &user, QString &password) {
        user = u"vx_odbc"_s;
        password = Password;
        return true;
    };

    QStringList listed;
    // The start values are the opposite of what is expected, so a callback that never ran fails
    // the test.
    bool badClosed = true, goodClosed = false;
    int boxesAfterBad = -1;
    test::WhenShown<TDDatabases>([&](TDDatabases *shown) {
        for (int row = 0; row < shown->Items->rowCount(); ++row)
            listed.append(shown->Items->index(row, 0).data().toString());
        // The unreachable source goes first: the picker has to report it in one box, stay open and
        // still accept another choice.
        badClosed = Choose(shown, u"vx_bad"_s);
        boxesAfterBad = int(boxes.size());
        goodClosed = Choose(shown, u"vx_user"_s);
        // Execute() returns only once the picker is closed, so a failed second choice must not
        // leave it open.
        if (shown->isVisible())
            shown->reject();
    });
    const bool accepted = picker->Execute();
    // The picker outlives this test, while the callback refers to the fixture and odbc is a local;
    // neither may stay behind in it.
    picker->OnLogin = {};
    picker->ODBCConnection = nullptr;
    // Sources from the system file and the user file appear in one list, sorted by name.
    EXPECT_EQ(listed, (QStringList{u"vx_bad"_s, u"vx_system"_s, u"vx_user"_s}));
    EXPECT_FALSE(badClosed);
    EXPECT_EQ(boxesAfterBad, 1);
    EXPECT_TRUE(goodClosed) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(odbc.Connected());
    EXPECT_EQ(picker->DatabaseNames, u"vx_user"_s);
}

} // namespace
} // namespace vx
