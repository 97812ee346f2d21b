// The question the running program asks before a session's password would go over a
// plain-http tunnel to another host (0.0.0.0 reaches this machine but is no loopback name).

#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/tunnel/TunnelProvider.h"
#include "app/mainwindow/WMain.h"
#include "settings/forms/UIFunctions.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/access/tunnel/RelayServer.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace vx::test {
namespace {

using namespace Qt::StringLiterals;

// Puts the question through a message box hook, first by opening connections to a local relay and
// then by calling the asking function from a second thread. The fixture builds a main window from
// the test settings, because without a running program there is nobody to ask and the answer is
// no. Each test sets its own answer in the hook, then looks at the connection, the texts collected
// or the thread that ran the hook.
class TunnelQuestionTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        main_ = std::make_unique<TWMain>(setup_);
    }
    void TearDown() override { main_.reset(); }

    static std::unique_ptr<TMySQLConnection> Tunnel(const QString &url)
    {
        auto connection = NewTestConnection();
        connection->SetLibraryType(ltPHP);
        connection->LibraryName = url;
        return connection;
    }

    std::unique_ptr<TWMain> main_;
};

TEST_F(TunnelQuestionTest, TheAnswerDecidesAndIsAskedOncePerConnection)
{
    const Relay relay;
    const QString url = u"http://0.0.0.0:%1/vellomarix-tunnel.php"_s.arg(relay.Port());
    // Captured by reference, so the one hook says No to the first connection and Yes to the
    // second.
    int answer = IDNO;
    QStringList questions;
    MsgBoxHookGuard hook([&](const QString &text, const QString &caption, int style) {
        questions.append(text);
        EXPECT_EQ(caption, u"Warning"_s);
        // The low four bits of a message box style hold the button set; icon and default button
        // flags lie above them and are not compared.
        EXPECT_EQ(style & 0xF, MB_YESNO);
        return answer;
    });

    auto refused = Tunnel(url);
    try {
        refused->Open();
        ADD_FAILURE() << "connected after No";
    } catch (const EMySQLError &error) {
        EXPECT_EQ(error.ErrorCode, 2026);
    }
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(u"unencrypted"_s));

    answer = IDYES;
    auto allowed = Tunnel(url);
    allowed->Open();
    ASSERT_TRUE(allowed->Connected());
    EXPECT_EQ(QueryValue(*allowed, u"SELECT 7"_s), u"7"_s);
    allowed->Close();
    // The Yes belongs to the connection object: the refused and the allowed one asked once each,
    // which makes two, and closing and reopening the second adds none.
    allowed->Open();
    EXPECT_EQ(questions.size(), 2); // not again on a reconnect
}

TEST_F(TunnelQuestionTest, AWorkerIsAskedOnTheGuiThread)
{
    bool onGuiThread = false;
    MsgBoxHookGuard hook([&](const QString &, const QString &, int) {
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return IDYES;
    });
    // -1 means no answer yet, so a refusal (0) also ends the wait below.
    std::atomic<int> answer{-1};
    std::thread worker([&answer] { answer = AskClearTextTunnel(u"http://db.example.org/t.php"_s) ? 1 : 0; });
    // The hook has to run on this thread while the worker waits for its answer, so joining
    // straight away would block both.
    EXPECT_TRUE(Eventually(5000, [&answer] { return answer >= 0; }));
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(onGuiThread);

    // Without the running program nothing can ask: refused.
    main_.reset();
    EXPECT_FALSE(AskClearTextTunnel(u"http://db.example.org/t.php"_s));
}

} // namespace
} // namespace vx::test
