// Opening a session from the main window against the test server: the chooser, the login and
// connect dialogs, the bare client window; and the session list as chooser and manager.

#include "app/base/MainAction.h"
#include "app/client/WClient.h"
#include "app/mainwindow/WMain.h"
#include "app/dialogs/DDBLogin.h"
#include "app/dialogs/DOpenConnection.h"
#include "app/dialogs/DSession.h"
#include "app/dialogs/DSessions.h"
#include "app/dialogs/SessionListModel.h"
#include "access/MySQLLibrary.h"
#include "model/Connections.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TestServer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// A server account of the test's own, dropped when the test ends.
class TestAccount {
public:
    // Creates the account for both host patterns, '%' and 'localhost', since the server treats
    // each user and host pair as an account of its own. The random number, 0 to 999999, makes a
    // clash with an account left over from an earlier run unlikely.
    explicit TestAccount(const QString &password)
        : name_(u"vx_open_%1"_s.arg(QRandomGenerator::global()->generate() % 1000000))
    {
        QString quoted = password;
        // Backslashes are doubled before quotes are escaped. For a'b this gives a\'b; in the other
        // order the backslash put before the quote would itself be doubled, and the quote would
        // end the SQL literal early.
        quoted.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
        for (const char *host : {"%", "localhost"})
            side_.Query(u"CREATE USER '%1'@'%2' IDENTIFIED BY '%3'"_s.arg(name_, QLatin1String(host), quoted));
    }
    ~TestAccount()
    {
        for (const char *host : {"%", "localhost"})
            side_.Query(u"DROP USER IF EXISTS '%1'@'%2'"_s.arg(name_, QLatin1String(host)));
    }
    const QString &Name() const { return name_; }
    // Counts the server threads logged in as this account, asked over the separate side
    // connection. As the user name belongs to one test, neither that connection nor other tests'
    // sessions are counted.
    int Threads()
    {
        return side_.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '%1'"_s.arg(name_))
            .toInt();
    }

private:
    // Declared before name_ and used in both constructor and destructor bodies: it is connected
    // before the CREATE USER and still exists for the DROP USER.
    test::SideConnection side_;
    QString name_;
};

// Gives each test a main window of its own, built on the preferences the base fixture sets up.
// Session pointers that AddSession returns belong to that window's list, so they must not be used
// after NewMain.
class OpenSessionTest : public test::PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        NewMain();
    }
    void TearDown() override
    {
        // Handlers still waiting for a dialog hold references to locals of the finished test, and
        // AnswerLogins leaves one waiting by design. They go first, so that no dialog shown while
        // the window is destroyed can run them.
        test::DropPendingWhenShown();
        main_.reset();
    }
    void NewMain()
    {
        // The old window is destroyed before the new one is built. The assignment alone would
        // construct the second while the first still existed. The message is sent, not posted, so
        // it has been handled when NewMain returns.
        main_.reset();
        main_ = std::make_unique<TWMain>(setup_);
        SendMessage(main_.get(), CM_CHANGEPREFERENCES);
    }

    TSSession *AddSession(const QString &name, const QString &user, const QString &password, bool savePassword,
                          quint16 port = test::TestServer().Port, const QString &host = test::TestServer().Host)
    {
        // The draft lives only until this function returns. The list makes its session from it,
        // and callers must work with the returned pointer, which tests check for null.
        TSSession draft(&main_->Sessions(), nullptr, name);
        TSConnection &settings = *draft.Connection;
        settings.Host = host;
        settings.Port = port;
        settings.User = user;
        settings.Password = password;
        settings.SavePassword = savePassword;
        settings.Timeout = 20;
        settings.LibraryType = ltDLL;
        settings.LibraryFilename = DefaultClientLibraryName;
        return main_->Sessions().AddSession(draft);
    }
    TSSession *AddServerSession(const QString &name)
    {
        return AddSession(name, test::TestServer().User, test::TestServer().Password, true);
    }

    QList<TWClient *> Clients() const
    {
        // subWindowList gives the windows in creation order by default, so clients[0] is the one
        // opened first. Windows whose widget is not a client are left out.
        QList<TWClient *> clients;
        for (QMdiSubWindow *window : main_->MdiArea()->subWindowList())
            if (auto *client = qobject_cast<TWClient *>(window->widget()))
                clients.append(client);
        return clients;
    }

    // The session list's rows as the user sees them.
    static QStringList Rows(TDSessions *dialog, int column)
    {
        // Reads the display text from the model, not from the view, so the rows come in the order
        // the model holds at the time of the call.
        QStringList rows;
        for (int row = 0; row < dialog->Model()->rowCount(); ++row)
            rows.append(dialog->Model()->index(row, column).data().toString());
        return rows;
    }

    std::unique_ptr<TWMain> main_;
};

// Every message box, answered with OK.
struct Boxes {
    // Declared before the hook, which captures this and appends here. Members are destroyed in
    // reverse order, so the hook is removed while the list still exists.
    QStringList texts;
    test::MsgBoxHookGuard hook{[this](const QString &text, const QString &, int) {
        texts.append(text);
        return int(IDOK);
    }};
};

// Answers every login dialog until the test ends: the first with answer, every later one
// with Cancel, so a failing connect ends the opening instead of waiting for ever.
void AnswerLogins(int &count, std::function<void(TDDBLogin *)> answer)
{
    // Each handler serves one dialog, so it registers the next one itself after answering. The
    // count is held by reference and must outlive the opening; answer is copied into each new
    // handler. A final count above 1 means that the first answer did not get the connection open.
    test::WhenShown<TDDBLogin>([&count, answer](TDDBLogin *dialog) {
        if (++count == 1)
            answer(dialog);
        else
            dialog->reject();
        AnswerLogins(count, answer);
    });
}

TEST_F(OpenSessionTest, ACancelledChooserOpensNothing)
{
    // One session must exist, because an empty list would bring up the session editor as well as
    // the chooser.
    ASSERT_NE(AddServerSession(u"Test"_s), nullptr);
    test::WhenShown<TDSessions>([](TDSessions *dialog) { dialog->reject(); });
    EXPECT_FALSE(main_->OpenSessionWindow(nullptr, {}));
    EXPECT_TRUE(main_->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(main_->Connections().Count(), 0);
}

TEST_F(OpenSessionTest, TheSameSessionTwiceSharesOneServerThreadUntilBothWindowsClose)
{
    Boxes boxes;
    TestAccount account(u"twice"_s);
    TSSession *session = AddSession(u"Twice"_s, account.Name(), u"twice"_s, true);
    ASSERT_NE(session, nullptr);
    // The first through the chooser, the second given.
    test::WhenShown<TDSessions>([](TDSessions *dialog) { dialog->FBOk->click(); });
    ASSERT_TRUE(main_->OpenSessionWindow(nullptr, {})) << boxes.texts.join(u'\n').toStdString();
    ASSERT_TRUE(main_->OpenSessionWindow(session, {}));
    const QList<TWClient *> clients = Clients();
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(clients[0]->Connection(), clients[1]->Connection());
    // The session and the place it shows.
    EXPECT_EQ(clients[0]->windowTitle(), u"Twice - Object Browser"_s);
    // A window of its own size, not a bare title bar.
    EXPECT_GE(clients[0]->width(), 400);
    EXPECT_GE(clients[0]->height(), 200);
    EXPECT_EQ(account.Threads(), 1);
    // OpenConnections counts the uses of the session, not server threads: two windows give 2 here
    // while the server shows a single thread.
    EXPECT_EQ(session->OpenConnections, 2);
    EXPECT_TRUE(main_->Action(u"aFCloseAll"_s)->isEnabled());
    EXPECT_TRUE(boxes.texts.isEmpty());

    // The thread and the use count may go only with the last window. The loop below waits up to
    // five seconds and also ends on timeout, so the checks after it are what tell success from
    // giving up.
    main_->MdiArea()->closeAllSubWindows();
    QElapsedTimer clock;
    clock.start();
    // The main window hears of closed windows through a posted message: wait for it as well.
    while ((account.Threads() != 0 || main_->Connections().Count() != 0 || main_->Action(u"aFCloseAll"_s)->isEnabled())
           && clock.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_EQ(main_->Connections().Count(), 0);
    EXPECT_EQ(session->OpenConnections, 0);
    EXPECT_EQ(account.Threads(), 0);
    EXPECT_FALSE(main_->Action(u"aFCloseAll"_s)->isEnabled());
}

TEST_F(OpenSessionTest, WithoutAStoredPasswordTheLoginComesFirst)
{
    Boxes boxes;
    // With password saving switched off in the preferences, the login must not offer its check
    // box, although a session is set.
    main_->Preferences().SavePasswords = false;
    TSSession *session = AddSession(u"Ask"_s, test::TestServer().User, {}, false);
    ASSERT_NE(session, nullptr);
    int logins = 0;
    AnswerLogins(logins, [&](TDDBLogin *dialog) {
        // Nothing was tried without the password yet.
        EXPECT_TRUE(boxes.texts.isEmpty());
        EXPECT_EQ(dialog->FUser->text(), test::TestServer().User);
        EXPECT_TRUE(dialog->FUser->isReadOnly());
        EXPECT_FALSE(dialog->FSavePassword->isVisible());
        EXPECT_TRUE(dialog->FBSettings->isVisible());
        dialog->FPassword->setText(test::TestServer().Password);
        dialog->FBOk->click();
    });
    ASSERT_TRUE(main_->OpenSessionWindow(session, {})) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(Clients().size(), 1);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(OpenSessionTest, TheLoginWithoutASessionAsksUserAndPasswordOnly)
{
    // Saving is allowed here, so the hidden check box below comes from the missing session and not
    // from the preference.
    main_->Preferences().SavePasswords = true;
    TDDBLogin *login = DDBLogin();
    ASSERT_NE(login, nullptr);
    login->Session = nullptr;
    test::WhenShown<TDDBLogin>([](TDDBLogin *dialog) {
        EXPECT_EQ(dialog->FUser->text(), u"Admin"_s);
        EXPECT_FALSE(dialog->FUser->isReadOnly());
        EXPECT_TRUE(dialog->FPassword->text().isEmpty());
        EXPECT_FALSE(dialog->FSavePassword->isVisible());
        EXPECT_FALSE(dialog->FBSettings->isVisible());
        // The two fields are treated differently: the user name is trimmed to "reader", while the
        // password keeps its blanks, which may be part of it.
        dialog->FUser->setText(u"  reader  "_s);
        dialog->FPassword->setText(u" pass "_s);
        dialog->FBOk->click();
    });
    ASSERT_TRUE(login->Execute());
    EXPECT_EQ(login->UserName, u"reader"_s);
    EXPECT_EQ(login->Password, u" pass "_s);
}

TEST_F(OpenSessionTest, AWrongPasswordGivesOneBoxThenTheLoginThenTheWindow)
{
    Boxes boxes;
    TSSession *session = AddSession(u"Wrong"_s, test::TestServer().User, u"not the password"_s, true);
    ASSERT_NE(session, nullptr);
    int logins = 0;
    // Starts at -1 so that a login that was not shown differs from one shown before any box. The
    // value 1 taken inside the handler proves the order: first the error, then the login.
    int boxesBeforeLogin = -1;
    AnswerLogins(logins, [&](TDDBLogin *dialog) {
        boxesBeforeLogin = int(boxes.texts.size());
        dialog->FPassword->setText(test::TestServer().Password);
        dialog->FBOk->click();
    });
    ASSERT_TRUE(main_->OpenSessionWindow(session, {}));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(boxesBeforeLogin, 1);
    ASSERT_EQ(boxes.texts.size(), 1);
    // 1045 is the server's error number for access denied. The number is checked because the
    // wording around it can change with the language.
    EXPECT_TRUE(boxes.texts[0].contains(u"1045"_s)) << boxes.texts[0].toStdString();
    EXPECT_EQ(Clients().size(), 1);
}

TEST_F(OpenSessionTest, EscInTheConnectDialogEndsTheOpeningWithoutLogin)
{
    Boxes boxes;
    // Takes the connection and never says a word.
    QTcpServer silent;
    // Listens on a free port chosen by the system. In the MySQL protocol the server speaks first,
    // so a client that connects here is left waiting for a greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TSSession *session = AddSession(u"Silent"_s, test::TestServer().User, u"x"_s, true, silent.serverPort(),
                                    u"127.0.0.1"_s);
    ASSERT_NE(session, nullptr);
    bool loginShown = false;
    // No login is expected. The handler is there so that one shown by mistake is recorded and
    // closed instead of blocking the test.
    test::WhenShown<TDDBLogin>([&](TDDBLogin *dialog) {
        loginShown = true;
        dialog->reject();
    });
    bool escSent = false;
    QTimer esc;
    esc.setInterval(50);
    // OpenSessionWindow does not return until the opening has ended, so Esc must come from a timer
    // that runs meanwhile. It waits until the dialog is visible and the server has a connection
    // pending, which puts the key press in the middle of a connect.
    QObject::connect(&esc, &QTimer::timeout, [&] {
        TDOpenConnection *dialog = DOpenConnection();
        if (dialog && dialog->isVisible() && silent.hasPendingConnections()) {
            // Stopped before the key is sent, so that a further tick cannot send a second Esc.
            esc.stop();
            escSent = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    esc.start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(main_->OpenSessionWindow(session, {}));
    EXPECT_TRUE(escSent);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(loginShown);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_TRUE(main_->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(DOpenConnection()->isVisible());
    EXPECT_EQ(main_->Connections().Count(), 0);
}

TEST_F(OpenSessionTest, APasswordWithOuterBlanksAnd300CharactersIsTakenAndStoredAsTyped)
{
    Boxes boxes;
    // Two blanks, 296 letters and two blanks make 300 characters. The outer blanks reveal trimming
    // anywhere on the way, the length reveals cutting. The account is created with the same
    // password, so a changed one would also fail to log in.
    const QString password = u"  "_s + QString(296, u'p') + u"  "_s;
    ASSERT_EQ(password.size(), 300);
    TestAccount account(password);
    main_->Preferences().SavePasswords = true;
    TSSession *session = AddSession(u"Blanks"_s, account.Name(), {}, false);
    ASSERT_NE(session, nullptr);
    int logins = 0;
    AnswerLogins(logins, [&](TDDBLogin *dialog) {
        EXPECT_TRUE(dialog->FSavePassword->isVisible());
        dialog->FPassword->setText(password);
        dialog->FSavePassword->setChecked(true);
        dialog->FBOk->click();
    });
    ASSERT_TRUE(main_->OpenSessionWindow(session, {})) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(account.Threads(), 1);
    EXPECT_EQ(DDBLogin()->Password, password);
    EXPECT_EQ(session->Connection->Password, password);
    EXPECT_TRUE(session->Connection->SavePassword);

    ASSERT_TRUE(main_->Sessions().SaveToRegistry());
    // A second list read from the same settings path, so the password compared below comes from
    // what was saved and not from the session in memory.
    TSSessions readBack(main_->Preferences(), main_->Preferences().UserPath);
    TSSession *stored = readBack.SessionByName(u"Blanks"_s);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Connection->Password, password);
}

// ---------------------------------------------------------------------------------------------
// The session list

TEST_F(OpenSessionTest, LastLoginSortPutsNeverOpenedSessionsLastAndTheColumnIsKept)
{
    // A failed ASSERT leaves only this lambda, not the test around it.
    const auto add = [&](const QString &name, double lastLogin) {
        TSSession *session = AddServerSession(name);
        ASSERT_NE(session, nullptr);
        session->LastLogin = lastLogin;
    };
    add(u"never"_s, 0);
    // A larger value is a later login and 0 means none. The expected order is therefore 46000.25,
    // 40000.5, then the two zeros, which are ordered by name among themselves.
    add(u"Old"_s, 40000.5);
    add(u"new"_s, 46000.25);
    add(u"Also never"_s, 0);
    main_->Sessions().SelectOrder = 1;
    QStringList byLogin, loginTexts, byName;
    test::WhenShown<TDSessions>([&](TDSessions *dialog) {
        byLogin = Rows(dialog, 0);
        loginTexts = Rows(dialog, 1);
        // Emits the header's signal directly in place of a mouse click. The order changes to names
        // and then back to the login column, so the dialog closes with column 1 as its sort.
        emit dialog->FSessions->header()->sectionClicked(0);
        byName = Rows(dialog, 0);
        emit dialog->FSessions->header()->sectionClicked(1);
        dialog->reject();
    });
    QString database;
    EXPECT_EQ(main_->SelectSession(u"Open"_s, true, database), nullptr);
    EXPECT_EQ(byLogin, (QStringList{u"new"_s, u"Old"_s, u"Also never"_s, u"never"_s}));
    EXPECT_EQ(loginTexts.mid(2), (QStringList{u"never"_s, u"never"_s}));
    EXPECT_NE(loginTexts[0], u"never"_s);
    // Sorting by name ignores case: "new" comes before "Old", whereas a comparison by character
    // code would put the capital O first.
    EXPECT_EQ(byName, (QStringList{u"Also never"_s, u"never"_s, u"new"_s, u"Old"_s}));
    // Kept on every close, also a cancel.
    EXPECT_EQ(main_->Sessions().SelectOrder, 1);
}

TEST_F(OpenSessionTest, EditAndDeleteAreOffWhileTheSessionIsOpen)
{
    Boxes boxes;
    TSSession *open = AddServerSession(u"Open one"_s);
    TSSession *closed = AddServerSession(u"Closed one"_s);
    ASSERT_TRUE(open && closed);
    ASSERT_TRUE(main_->OpenSessionWindow(open, {})) << boxes.texts.join(u'\n').toStdString();
    struct State {
        bool edit, del, ok;
    };
    // Filled while the dialog is up and compared after it has closed. Selecting the open session
    // and then the closed one in the same dialog shows that the buttons follow the selection.
    State whileOpen{}, other{};
    test::WhenShown<TDSessions>([&](TDSessions *dialog) {
        dialog->Select(open);
        whileOpen = {dialog->FBEdit->isEnabled(), dialog->FBDelete->isEnabled(), dialog->FBOk->isEnabled()};
        EXPECT_FALSE(dialog->aEdit->isEnabled());
        EXPECT_FALSE(dialog->aDelete->isEnabled());
        dialog->Select(closed);
        other = {dialog->FBEdit->isEnabled(), dialog->FBDelete->isEnabled(), dialog->FBOk->isEnabled()};
        dialog->reject();
    });
    main_->Action(u"aOSessions"_s)->trigger();
    EXPECT_FALSE(whileOpen.edit);
    EXPECT_FALSE(whileOpen.del);
    EXPECT_TRUE(whileOpen.ok);
    EXPECT_TRUE(other.edit);
    EXPECT_TRUE(other.del);
}

TEST_F(OpenSessionTest, EnterInManageModeClosesAsOkAndSetsTheDefault)
{
    ASSERT_NE(AddServerSession(u"First"_s), nullptr);
    TSSession *second = AddServerSession(u"Second"_s);
    ASSERT_NE(second, nullptr);
    main_->Sessions().Default = u"First"_s;
    // Starts as true, so the check below also fails if the handler did not run.
    bool okVisible = true;
    test::WhenShown<TDSessions>([&](TDSessions *dialog) {
        okVisible = dialog->FBOk->isVisible();
        EXPECT_EQ(dialog->Selected()->Name, u"First"_s);
        EXPECT_EQ(dialog->FBCancel->text(), main_->Preferences().LoadStr(231));
        dialog->Select(second);
        // The OK button is hidden in this mode, yet Return in the list must still accept the
        // selection. The chosen session is then returned and becomes the default, without a window
        // being opened.
        QTest::keyClick(dialog->FSessions, Qt::Key_Return);
    });
    QString database;
    EXPECT_EQ(main_->SelectSession(main_->Preferences().LoadStr(2), false, database), second);
    EXPECT_FALSE(okVisible);
    EXPECT_EQ(main_->Sessions().Default, u"Second"_s);
    EXPECT_TRUE(main_->MdiArea()->subWindowList().isEmpty());
}

TEST_F(OpenSessionTest, TheStoredSizeIsUsedOnlyWhenAtLeastTheDesignSize)
{
    const int w = TDSessions::DesignWidth, h = TDSessions::DesignHeight;
    // The stored size counts only if both sides reach the design size. One pixel too narrow, w -
    // 1, discards the height of h + 200 too, and the dialog gets w by h. Exactly w by h is the
    // lower limit.
    const struct {
        int width, height;
        QSize expected;
    } cases[] = {
        {0, 0, {w, h}},
        {w - 1, h + 200, {w, h}},
        {w + 200, h - 1, {w, h}},
        {w, h, {w, h}},
        {w + 150, h + 90, {w + 150, h + 90}},
    };
    for (const auto &c : cases) {
        // A new window for each case, with the size set before the dialog is asked for, so that
        // nothing carries over from the case before.
        NewMain();
        main_->Sessions().Width = c.width;
        main_->Sessions().Height = c.height;
        TDSessions *dialog = DSessions();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->size(), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(dialog->minimumSize(), QSize(w, h));
    }
}

TEST_F(OpenSessionTest, AnEmptyListOpensTheEditorForANewSessionAtOnce)
{
    ASSERT_EQ(main_->Sessions().Count(), 0);
    int editors = 0;
    bool isNew = false;
    // The handler for the chooser is registered from inside this one, once the editor is up.
    // Registered earlier, it could cancel the chooser before the editor had opened. The 200 ms
    // delay keeps the chooser open for a while after the editor is rejected.
    test::WhenShown<TDSession>([&](TDSession *editor) {
        ++editors;
        isNew = editor->IsNew;
        editor->reject();
        // The chooser stays, and does not ask again.
        test::WhenShown<TDSessions>([](TDSessions *dialog) { QTimer::singleShot(200, dialog, &QDialog::reject); });
    });
    EXPECT_FALSE(main_->OpenSessionWindow(nullptr, {}));
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(isNew);
}

} // namespace
} // namespace vx
