#include "model/IconFetch.h"

#include "access/CurlLibrary.h"
#include "access/GuiCalls.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace vx {

namespace {

// Whether the context still lives: its destruction or the dropped hold clears the pointer.
struct ContextGuard {
    std::mutex lock;
    QObject *context = nullptr;
};

// One fetch, owned by its worker thread.
struct Job {
    std::shared_ptr<ContextGuard> guard;
    QMetaObject::Connection watch; // the context's destroyed signal
    std::function<void(QByteArray)> done;
    QUrl url;
};

// The host goes through QUrl's host parser, so that no text can add a path, credentials,
// a port or another scheme to the request.
std::optional<QUrl> IconUrl(const QString &host, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    if (url.host().isEmpty())
        return std::nullopt;
    if (port != 80)
        url.setPort(port);
    url.setPath(QStringLiteral("/favicon.ico"));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// A redirect is followed only to the host and port asked, in plain http; anything else may
// point the program at a machine the user never named.
std::optional<QUrl> RedirectTarget(const QUrl &from, const char *location)
{
    const QUrl to(QString::fromUtf8(location), QUrl::StrictMode);
    if (!to.isValid() || to.scheme() != QLatin1String("http") || to.host() != from.host() ||
        to.port(80) != from.port(80) || !to.userInfo().isEmpty())
        return std::nullopt;
    return to.adjusted(QUrl::RemoveFragment);
}

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Content-Length is checked by libcurl; a body without one (chunked, or ended by closing)
// is capped here.
std::size_t Write(char *data, std::size_t size, std::size_t count, void *target)
{
    auto &body = *static_cast<QByteArray *>(target);
    const std::size_t bytes = size * count;
    if (body.size() + qint64(bytes) > TCIconFetch::MaxIconBytes)
        return 0;
    body.append(data, qsizetype(bytes));
    return bytes;
}

std::optional<QByteArray> Fetch(QUrl url)
{
    const std::unique_ptr<CURL, decltype(&curl::EasyCleanup)> handle(curl::EasyInit(), &curl::EasyCleanup);
    CURL *curl = handle.get();
    if (!curl)
        return std::nullopt;
    QByteArray body;
    // Room for the largest body accepted, so that the write callback never allocates.
    body.reserve(TCIconFetch::MaxIconBytes);
    curl::EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl::EasySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    // Redirects are followed below, one checked hop at a time.
    curl::EasySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl::EasySetopt(curl, CURLOPT_USERAGENT, "Vellomarix");
    // No proxy option: libcurl takes the system's proxy from the environment (http_proxy,
    // no_proxy), which is where a Linux desktop keeps it.
    curl::EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl::EasySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(TCIconFetch::MaxIconBytes));
    curl::EasySetopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl::EasySetopt(curl, CURLOPT_WRITEDATA, &body);

    // One time limit for the whole fetch, redirects included.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TCIconFetch::TimeoutMs);
    for (int hop = 0; hop <= TCIconFetch::MaxRedirects; ++hop) {
        const long left = long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0)
            return std::nullopt;
        const QByteArray address = url.toEncoded();
        curl::EasySetopt(curl, CURLOPT_URL, address.constData());
        curl::EasySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, left);
        curl::EasySetopt(curl, CURLOPT_TIMEOUT_MS, left);
        body.resize(0);
        if (curl::EasyPerform(curl) != CURLE_OK)
            return std::nullopt;
        long status = 0;
        curl::EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status == 200) {
            body.squeeze();
            return body;
        }
        char *location = nullptr;
        if (!IsRedirect(status) || curl::EasyGetinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return std::nullopt;
        const std::optional<QUrl> next = RedirectTarget(url, location);
        if (!next)
            return std::nullopt;
        url = *next;
    }
    return std::nullopt;
}

void Run(Job job)
{
    std::optional<QByteArray> icon;
    try {
        icon = Fetch(job.url);
    } catch (const std::bad_alloc &) {
        // Out of memory costs only the icon, which fails silently like any other fetch.
    }
    if (!icon)
        return;
    // The worker never reaches the context; the answer goes through the calls queue, whose
    // lock orders everything it carries before the application's thread reads it. There the
    // guard says whether the context still lives: it is cleared on that same thread.
    TGuiCalls::Post([guard = std::move(job.guard), done = std::move(job.done), icon = std::move(*icon),
                     watch = job.watch] {
        {
            const std::lock_guard lock(guard->lock);
            if (!guard->context)
                return;
        }
        QObject::disconnect(watch);
        done(icon);
    });
}

} // namespace

std::shared_ptr<void> TCIconFetch::Start(const QString &host, QObject *context,
                                         std::function<void(QByteArray icon)> done, quint16 port)
{
    if (!context || !done)
        return {};
    std::optional<QUrl> url = IconUrl(host, port);
    if (!url)
        return {};
    curl::Ready();

    Job job;
    job.guard = std::make_shared<ContextGuard>();
    job.guard->context = context;
    job.done = std::move(done);
    job.url = std::move(*url);
    job.watch = QObject::connect(context, &QObject::destroyed, [guard = job.guard] {
        const std::lock_guard lock(guard->lock);
        guard->context = nullptr;
    });
    const QMetaObject::Connection watch = job.watch;
    // The destroyed signal comes only once the context's own parts are gone: the hold cuts the
    // answer off before that.
    std::shared_ptr<void> hold(nullptr, [guard = job.guard, watch](void *) {
        {
            const std::lock_guard lock(guard->lock);
            guard->context = nullptr;
        }
        QObject::disconnect(watch);
    });
    try {
        std::thread(&Run, std::move(job)).detach();
    } catch (const std::system_error &) {
        // Without a thread there is no fetch; the icon is only missed, as on any failure.
        QObject::disconnect(watch);
    }
    return hold;
}

} // namespace vx
