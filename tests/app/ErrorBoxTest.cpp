// The error box's texts, one box per failure, and Cancel through the main window's wait.

#include "access/Abort.h"
#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLLibrary.h"
#include "app/base/Application.h"
#include "app/mainwindow/ErrorTexts.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/WMain.h"
#include "model/Connections.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

class ErrorBoxTest : public test::PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        main_ = std::make_unique<TWMain>(setup_);
        SendMessage(main_.get(), CM_CHANGEPREFERENCES);
    }
    void TearDown() override { main_.reset(); }

    QString Text(int number, const QString &p1 = {}, const QString &p2 = {})
    {
        return main_->Preferences().LoadStr(number, p1, p2);
    }
    TLanguageText Language()
    {
        return [this](int number) { return main_->Preferences().LoadStr(number, u"%1"_s, u"%2"_s, u"%3"_s); };
    }

    TSSession *AddSession(const QString &name, const QString &host, quint16 port, const QString &password)
    {
        const test::ServerAddress &server = test::TestServer();
        TSSession draft(&main_->Sessions(), nullptr, name);
        TSConnection &settings = *draft.Connection;
        settings.Host = host;
        settings.Port = port;
        settings.User = server.User;
        settings.Password = password;
        settings.SavePassword = true;
        settings.Timeout = 20;
        settings.LibraryType = ltDLL;
        settings.LibraryFilename = DefaultClientLibraryName;
        return main_->Sessions().AddSession(draft);
    }
    TSSession *TestSession(const QString &name)
    {
        const test::ServerAddress &server = test::TestServer();
        return AddSession(name, server.Host, server.Port, server.Password);
    }
    TCConnection *Open(TSSession *session)
    {
        bool cancelled = false;
        return main_->Connections().Open(session, {}, false, {}, {}, cancelled);
    }

    std::unique_ptr<TWMain> main_;
};

// Whether the server still runs a statement that starts with prefix on that thread.
bool Runs(test::SideConnection &side, unsigned long threadId, const QString &prefix)
{
    return side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE '%2%'"_s
                          .arg(threadId)
                          .arg(prefix))
        != u"0"_s;
}


TEST_F(ErrorBoxTest, TextsByErrorNumber)
{
    const QString tunnel = u"https://user:secret@tunnel.example/t.php"_s;
    const QString shownTunnel = u"https://tunnel.example/t.php"_s;
    const QString help = u"\n\nAfterwards, please ask the database administrator (Internet provider) if you are "
                         u"allowed to connect from this computer."_s;
    struct Case {
        int number;
        QString message, host;
        quint16 port;
        QString library, expected;
    };
    const Case cases[] = {
        {1044, u"Access denied for user 'u'@'%' to database 'd'"_s, u"db.example"_s, 3306, {},
         u"SQL execution error # 1044. Response from the database:\n\nAccess denied for user 'u'@'%' to database "
         u"'d'\n\nPlease check the database values."_s + help},
        {1045, u"Access denied for user 'u'@'h' (using password: YES)"_s, u"db.example"_s, 3306, {},
         u"SQL execution error # 1045. Response from the database:\n\nAccess denied for user 'u'@'h' (using "
         u"password: YES)\n\nPlease check the username and password."_s + help},
        {1126, u"Library could not be loaded"_s, {}, 3306, u"libmissing.so"_s,
         u"Vendor library could not be loaded. Please place file \"libmissing.so\" in folder \"/opt/vx\"."_s},
        {2003, u"Can't connect"_s, u"db.example"_s, 3306, {}, u"Cannot connect to MySQL Server on \"db.example\"!"_s},
        {2002, u"Can't connect to server on 'db.example' (115)"_s, u"db.example"_s, 3307, {},
         u"Cannot connect to MySQL Server on \"db.example:3307\"!"_s},
        {2003, u"Can't connect"_s, u"db.example"_s, 3307, {},
         u"Cannot connect to MySQL Server on \"db.example:3307\"!"_s},
        {2004, u"Can't create TCP/IP socket (24)"_s, u"db.example"_s, 3306, {}, u"Can't create TCP/IP socket (24)"_s},
        {2005, u"Unknown server host"_s, {}, 3306, {}, u"Network problem: Host \"\" cannot be located."_s},
        {2008, u"MySQL client ran out of memory"_s, u"db.example"_s, 3306, {}, u"Out of memory"_s},
        {2013, u"Lost connection"_s, u"db.example"_s, 3306, {},
         u"Lost connection to database server \"db.example\" during query."_s},
        // The tunnel's address without its user and password, also where the message names it.
        {2200, u"No answer from "_s + tunnel, {}, 3306, tunnel,
         u"No answer from "_s + shownTunnel + u"  ("_s + shownTunnel + u")"_s},
        {2201, u"Old script"_s, {}, 3306, tunnel, u"PHP Tunnel script ("_s + shownTunnel + u") is not actual."_s},
        {2203, u"Bad reply"_s, {}, 3306, tunnel, u"PHP Tunnel  ("_s + shownTunnel + u"):Bad reply"_s},
        // Not in the table; a message that holds a placeholder of its own keeps it.
        {2202, u"Tunnel says %2 and %3"_s, {}, 3306, tunnel,
         u"SQL execution error # 2202. Response from the database:\n\nTunnel says %2 and %3"_s},
    };
    for (const Case &c : cases) {
        const QString text = ErrorBoxText(c.number, c.message, c.host, c.port, c.library, u"/opt/vx"_s, Language());
        EXPECT_EQ(text, c.expected) << c.number;
        EXPECT_FALSE(text.contains(u"secret"_s)) << c.number;
    }
}

TEST_F(ErrorBoxTest, ExceptionsTakeTheirConnectionsAddress)
{
    TMySQLConnection connection;
    connection.Host = u"db.example"_s;
    connection.Port = 3307;
    EXPECT_EQ(ErrorBoxText(EMySQLError(u"x"_s, 2003, &connection), {}, Language()),
              Text(495, u"db.example:3307"_s));
    connection.LibraryName = u"http://me:pw@tunnel.example:8080/t.php?x=1"_s;
    EXPECT_EQ(ErrorBoxText(EMySQLError(u"x"_s, 2201, &connection), {}, Language()),
              Text(659, u"http://tunnel.example:8080/t.php?x=1"_s));
    EXPECT_EQ(ErrorBoxText(EMySQLCancel(), {}, Language()), u"User cancelation"_s);
    EXPECT_EQ(ErrorBoxText(std::runtime_error("Disk full"), {}, Language()), u"Disk full"_s);
}

TEST_F(ErrorBoxTest, AddressesLoseTheirUserInformationOnly)
{
    const std::pair<QString, QString> cases[] = {
        {u"https://user:secret@tunnel.example/t.php"_s, u"https://tunnel.example/t.php"_s},
        {u"http://user@tunnel.example:81/a/b.php"_s, u"http://tunnel.example:81/a/b.php"_s},
        {u"http://us%40er:se@cret@tunnel.example/"_s, u"http://tunnel.example/"_s},
        {u"https://tunnel.example/t.php?mail=a@b"_s, u"https://tunnel.example/t.php?mail=a@b"_s},
        {u"libmariadb.so.3"_s, u"libmariadb.so.3"_s},
        {QString(), QString()},
    };
    for (const auto &[address, shown] : cases)
        EXPECT_EQ(AddressWithoutUserInfo(address), shown) << address.toStdString();
}

// Connect failures of a session connection of the main window, each in exactly one box.
TEST_F(ErrorBoxTest, RealConnectErrorsShowOneBoxEach)
{
    const test::ServerAddress &server = test::TestServer();
    struct Case {
        QString host;
        quint16 port;
        QString password, expected;
    };
    const Case cases[] = {
        {server.Host, server.Port, server.Password + u"-wrong"_s, {}},
        {u"127.0.0.1"_s, 1, server.Password, Text(495, u"127.0.0.1:1"_s)},
        {u"nohost.invalid"_s, 3306, server.Password, Text(706, u"nohost.invalid"_s)},
    };
    int index = 0;
    for (const Case &c : cases) {
        QList<std::pair<QString, QString>> boxes;
        test::MsgBoxHookGuard hook([&](const QString &text, const QString &caption, int) {
            boxes.append({text, caption});
            return int(IDOK);
        });
        TSSession *session = AddSession(u"Failing %1"_s.arg(++index), c.host, c.port, c.password);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(Open(session), nullptr);
        ASSERT_EQ(boxes.size(), 1) << c.host.toStdString();
        EXPECT_EQ(boxes[0].second, Text(45));
        if (c.expected.isEmpty())
            EXPECT_TRUE(boxes[0].first.startsWith(u"SQL execution error # 1045."_s)
                        && boxes[0].first.endsWith(Text(496)))
                << boxes[0].first.toStdString();
        else
            EXPECT_EQ(boxes[0].first, c.expected);
    }
}

// A handler that showed the error and let it go on: the application's handler stays silent.
TEST_F(ErrorBoxTest, AShownErrorIsNotShownAgain)
{
    QStringList boxes;
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        boxes.append(text);
        return int(IDOK);
    });
    const auto raise = [&](auto error) {
        try {
            try {
                throw error;
            } catch (const std::exception &shown) {
                main_->ApplicationException(nullptr, shown);
                throw;
            }
        } catch (...) {
            TApplication::HandleException(nullptr, std::current_exception());
        }
    };
    raise(EMySQLError(u"Table 'd.t' doesn't exist"_s, 1146));
    EXPECT_EQ(boxes.size(), 1);
    // The same failure again is a new error: it is shown.
    raise(EMySQLError(u"Table 'd.t' doesn't exist"_s, 1146));
    EXPECT_EQ(boxes.size(), 2);
    // Reported before it was raised.
    TApplication::HandleException(nullptr, std::make_exception_ptr(EAbort(u"gone"_s)));
    EXPECT_EQ(boxes.size(), 2);
    // Not shown by anyone before.
    TApplication::HandleException(nullptr, std::make_exception_ptr(EMySQLCancel()));
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2], u"User cancelation"_s);
}

TEST_F(ErrorBoxTest, CancelEndsTheStatementOnTheServer)
{
    QStringList boxes;
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        boxes.append(text);
        return int(IDOK);
    });
    TCConnection *connection = Open(TestSession(u"Test"_s));
    ASSERT_NE(connection, nullptr) << boxes.join(u'\n').toStdString();
    QAction *cancel = main_->Action(u"aVCancel"_s);
    EXPECT_FALSE(cancel->isEnabled());
    const unsigned long threadId = connection->ThreadId;

    test::SideConnection side;
    bool enabledDuringWait = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Runs(side, threadId, u"SELECT SLEEP"_s)) {
            poll.stop();
            enabledDuringWait = cancel->isEnabled();
            cancel->trigger();
        }
    });
    poll.start(20);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(connection->ExecuteSQL(u"SELECT SLEEP(10)"_s));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(connection->LastError, 1);
    EXPECT_EQ(connection->LastErrorMessage, u"User cancelation"_s);
    EXPECT_TRUE(enabledDuringWait);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(test::Eventually(2000, [&] { return !Runs(side, threadId, u"SELECT SLEEP"_s); }))
        << "the statement still runs on the server";

    // Stopped in time, the statement leaves its session standing: the next one runs in it.
    EXPECT_TRUE(connection->ExecuteSQL(u"DO 1"_s));
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(connection->ThreadId, threadId);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(ErrorBoxTest, CancelReachesTheOuterRequestAfterAnInnerOneEnded)
{
    QStringList boxes;
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        boxes.append(text);
        return int(IDOK);
    });
    TCConnection *outer = Open(TestSession(u"Outer"_s));
    TCConnection *inner = Open(TestSession(u"Inner"_s));
    ASSERT_NE(outer, nullptr) << boxes.join(u'\n').toStdString();
    ASSERT_NE(inner, nullptr) << boxes.join(u'\n').toStdString();
    QAction *cancel = main_->Action(u"aVCancel"_s);
    const unsigned long outerId = outer->ThreadId;

    bool innerDone = false, innerOk = false, enabledAfterInner = false;
    QTimer::singleShot(100, [&] {
        innerOk = inner->ExecuteSQL(u"SELECT SLEEP(0.3)"_s);
        innerDone = true;
        enabledAfterInner = cancel->isEnabled();
        cancel->trigger();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(outer->ExecuteSQL(u"SELECT SLEEP(10)"_s));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(innerDone);
    EXPECT_TRUE(innerOk) << inner->LastErrorMessage.toStdString();
    EXPECT_TRUE(inner->Connected());
    EXPECT_TRUE(enabledAfterInner);
    EXPECT_EQ(outer->LastError, 1);
    EXPECT_FALSE(cancel->isEnabled());
    test::SideConnection side;
    EXPECT_TRUE(test::Eventually(2000, [&] { return !Runs(side, outerId, u"SELECT SLEEP"_s); }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

} // namespace
} // namespace vx
