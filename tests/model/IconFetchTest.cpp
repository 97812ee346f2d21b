// The session icon fetch against a real HTTP peer: php -S with a small router on a loopback
// port, whose answer a mode file picks and which logs every request it gets.

#include "model/IconFetch.h"

#include "tests/model/IconPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string_view>
#include <optional>
#include <thread>

namespace vx {
namespace {

using test::Bytes;
using test::IconPeer;

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "model_iconfetch_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

bool WaitUntil(const std::function<bool()> &ready, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::processEvents();
    return true;
}

// One fetch as the program starts it. The callback holds a token, so that the fetch is known
// to be over (callback run, dropped, or never started) once the token is gone.
struct Fetch {
    std::unique_ptr<QObject> Context;
    std::shared_ptr<std::optional<QByteArray>> Delivered = std::make_shared<std::optional<QByteArray>>();
    std::weak_ptr<int> Pending;
    std::shared_ptr<void> Hold; // dropped before the context, as its owner does

    Fetch(const QString &host, quint16 port, std::unique_ptr<QObject> context = std::make_unique<QObject>())
        : Context(std::move(context))
    {
        App();
        auto token = std::make_shared<int>();
        Pending = token;
        Hold = TCIconFetch::Start(
            host, Context.get(), [delivered = Delivered, token](QByteArray icon) { *delivered = std::move(icon); },
            port);
    }
    bool Over() const { return Pending.expired(); }
    bool Finish()
    {
        return WaitUntil([this] { return Over(); });
    }
};

TEST(IconFetchTest, DeliversOnlyA200BodyWithinTheCapFromTheSameHost)
{
    IconPeer peer;
    const QByteArray here = peer.Here();
    struct Case {
        const char *mode;
        std::optional<QByteArray> icon;
        QByteArrayList requests;
    };
    const QByteArrayList redirectLoop = {here + " /favicon.ico", here + " /favicon.ico", here + " /favicon.ico",
                                         here + " /favicon.ico"};
    const Case cases[] = {
        {"icon", IconPeer::Icon(), {here + " /favicon.ico"}},
        {"at-cap-chunked", IconPeer::AtCap(), {here + " /favicon.ico"}},
        {"over-cap-length", std::nullopt, {here + " /favicon.ico"}},
        {"over-cap-chunked", std::nullopt, {here + " /favicon.ico"}},
        {"redirect-same", IconPeer::Icon(), {here + " /favicon.ico", here + " /static/site.ico"}},
        // The other name reaches the same peer, so its request would show in the log.
        {"redirect-other", std::nullopt, {here + " /favicon.ico"}},
        {"redirect-loop", std::nullopt, redirectLoop},
        {"not-found", std::nullopt, {here + " /favicon.ico"}},
    };
    static_assert(TCIconFetch::MaxRedirects == 3, "the loop case counts one request and three redirects");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        peer.Answer(c.mode);
        Fetch fetch(QStringLiteral("127.0.0.1"), peer.Port());
        ASSERT_TRUE(fetch.Finish());
        EXPECT_EQ(fetch.Delivered->has_value(), c.icon.has_value());
        if (fetch.Delivered->has_value() && c.icon) {
            EXPECT_TRUE(**fetch.Delivered == *c.icon)
                << "the body changed on the way: " << (*fetch.Delivered)->size() << " bytes";
        }
        EXPECT_EQ(peer.Requests().join('\n').toStdString(), c.requests.join('\n').toStdString());
    }
}

TEST(IconFetchTest, AHostThatIsNotAPlainNameSendsNoRequest)
{
    IconPeer peer;
    const QString port = QString::number(peer.Port());
    // Spliced into an address, each of these would reach the peer with a path, credentials
    // or a port of its own choosing.
    const QString hosts[] = {
        QStringLiteral("evil/x@y"),
        QStringLiteral("127.0.0.1:%1/x?").arg(port),
        QStringLiteral("user:secret@127.0.0.1:%1").arg(port),
        QStringLiteral("127.0.0.1:%1#").arg(port),
        QStringLiteral("127.0.0.1/x?"),
        QStringLiteral("127.0.0.1 "),
        QString(),
    };
    for (const QString &host : hosts) {
        SCOPED_TRACE(host.toStdString());
        Fetch fetch(host, peer.Port());
        ASSERT_TRUE(fetch.Finish());
        EXPECT_FALSE(fetch.Delivered->has_value());
        EXPECT_EQ(peer.Requests().join('\n').toStdString(), "");
    }
}

TEST(IconFetchTest, AContextGoneBeforeTheAnswerIsNeverCalled)
{
    IconPeer peer;
    struct Case {
        const char *mode;
        bool goneWhileInFlight; // else gone while the answer waits in the event queue
    };
    for (const Case c : {Case{"slow-icon", true}, Case{"icon", false}}) {
        SCOPED_TRACE(c.mode);
        peer.Answer(c.mode);
        Fetch fetch(QStringLiteral("127.0.0.1"), peer.Port());
        if (!c.goneWhileInFlight) {
            // No events run here: the answer is posted but not delivered.
            for (int i = 0; i < 400 && peer.Requests().isEmpty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        fetch.Context.reset();
        ASSERT_TRUE(fetch.Finish());
        EXPECT_FALSE(fetch.Delivered->has_value());
        EXPECT_EQ(peer.Requests().size(), 1);
    }
}

// Tells whether a thread other than its own reached it: the worker's disconnect of its watch
// calls this, as it reads the context's meta object, while the context may be ending.
struct WatchedContext : QObject {
    const std::thread::id Owner = std::this_thread::get_id();
    std::atomic<bool> TouchedElsewhere{false};
    void disconnectNotify(const QMetaMethod &) override
    {
        if (std::this_thread::get_id() != Owner)
            TouchedElsewhere = true;
    }
};

TEST(IconFetchTest, TheWorkerNeverTouchesTheContext)
{
    IconPeer peer;
    for (const char *mode : {"not-found", "icon"}) {
        SCOPED_TRACE(mode);
        peer.Answer(mode);
        auto context = std::make_unique<WatchedContext>();
        const WatchedContext &watched = *context;
        Fetch fetch(QStringLiteral("127.0.0.1"), peer.Port(), std::move(context));
        ASSERT_TRUE(fetch.Finish());
        EXPECT_FALSE(watched.TouchedElsewhere);
        EXPECT_EQ(fetch.Delivered->has_value(), std::string_view(mode) == "icon");
    }
}

TEST(IconFetchTest, ADroppedHoldCutsTheWorkerOffBeforeTheContextGoes)
{
    // An owner being destroyed drops the hold first: from then on the answer never reaches
    // the context, which is still there but no longer whole.
    IconPeer peer;
    peer.Answer("slow-icon");
    Fetch fetch(QStringLiteral("127.0.0.1"), peer.Port());
    for (int i = 0; i < 400 && peer.Requests().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    fetch.Hold.reset();
    ASSERT_TRUE(fetch.Finish());
    EXPECT_FALSE(fetch.Delivered->has_value());
    EXPECT_TRUE(fetch.Context);
}

} // namespace
} // namespace vx
