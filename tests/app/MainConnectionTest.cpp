// The main window opens the connections of the model against the test server.

#include "app/mainwindow/WMain.h"
#include "access/MySQLLibrary.h"
#include "model/Connections.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TestServer.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Runs a real main window on the fixture's settings and adds sessions that point to the test
// server. The port is a parameter of its own, so a test can aim the same account at a port that
// does not answer.
class MainConnectionTest : public test::PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        main_ = std::make_unique<TWMain>(setup_);
        SendMessage(main_.get(), CM_CHANGEPREFERENCES);
    }
    // Destroys the window while the setup it was built with still exists.
    void TearDown() override { main_.reset(); }

    TSSession *AddSession(const QString &name, quint16 port)
    {
        const test::ServerAddress &server = test::TestServer();
        // The draft lives only in this function; callers work with the session that the list
        // returns.
        TSSession draft(&main_->Sessions(), nullptr, name);
        TSConnection &settings = *draft.Connection;
        settings.Host = server.Host;
        settings.Port = port;
        settings.User = server.User;
        settings.Password = server.Password;
        settings.SavePassword = true;
        settings.Timeout = 20;
        settings.LibraryType = ltDLL;
        settings.LibraryFilename = DefaultClientLibraryName;
        return main_->Sessions().AddSession(draft);
    }

    std::unique_ptr<TWMain> main_;
};

TEST_F(MainConnectionTest, OpensAConnectionThatWaitsThroughTheMainWindow)
{
    QStringList boxes;
    // Answers each box with OK and keeps its text, so no box waits for a user.
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        boxes.append(text);
        return int(IDOK);
    });
    TSSession *session = AddSession(u"Test"_s, test::TestServer().Port);
    ASSERT_NE(session, nullptr);
    // Starts as true, so that the false expected below must have been written by the call.
    bool cancelled = true;
    TCConnection *connection = main_->Connections().Open(session, {}, true, {}, {}, cancelled);
    ASSERT_NE(connection, nullptr) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(connection->Connected());
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(boxes.isEmpty());
    // A server error of the model's own statements ends in the error box, not in the caller.
    EXPECT_FALSE(connection->ExecuteSQL(u"SELECT * FROM no_such_database.no_such_table"_s));
    ASSERT_EQ(boxes.size(), 1);
    // 1146 reports a missing table and 1049 a missing database. Either may come for this
    // statement, as both names are unknown.
    EXPECT_TRUE(boxes[0].contains(u"1146"_s) || boxes[0].contains(u"1049"_s)) << boxes[0].toStdString();
}

TEST_F(MainConnectionTest, AFailedConnectEndsInOneBox)
{
    QList<std::pair<QString, QString>> boxes;
    test::MsgBoxHookGuard hook([&](const QString &text, const QString &caption, int) {
        boxes.append({text, caption});
        return int(IDOK);
    });
    // A port nobody listens on.
    QTcpServer probe;
    // Without a given port the system picks a free one. Closing the listener right after leaves a
    // port number where a connect is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    TSSession *session = AddSession(u"Nowhere"_s, closed);
    ASSERT_NE(session, nullptr);
    TCConnection *connection = main_->Connections().Add(session, {});
    bool cancelled = true;
    EXPECT_FALSE(main_->OpenConnection(*connection, {}, cancelled));
    // A failed connect is not a cancelled one: the caller gets false as the result, and the flag
    // is cleared too.
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].second, main_->Preferences().LoadStr(45));
}

} // namespace
} // namespace vx
