/*
 * Runs a download with libcurl on a worker thread and publishes its state in atomics that another
 * thread can poll. Start launches Execute, which calls Attempt up to three times; within an
 * attempt curl's callbacks read the announced length, pass blocks to the sink and watch for an
 * abort. The byte counts change during the transfer, while the result is set once, at the end. The
 * callbacks given to the object run on the worker, so whatever they touch must outlive it.
 */
#include "app/mainwindow/HTTPThread.h"

#include "access/CurlLibrary.h"
#include "access/tunnel/TunnelClient.h"
#include "settings/Version.h"

#include <chrono>

namespace vx {

namespace {

// What the curl callbacks get as their user pointer. It lives on the stack of Attempt, and its
// pointers lead to the thread object's own members, so the counts can be read from outside while
// blocks arrive.
struct Transfer {
    THTTPThread *Thread;
    const std::function<bool(const char *, size_t)> *Sink;
    std::atomic<qint64> *Received;
    std::atomic<qint64> *Announced;
    qint64 Cap;
    bool OverCap = false;
};

// Sorts curl's error codes into the reasons a caller can tell apart. A stop at the cap inside the
// write callback reaches curl as a write error and would land in fiOther, which is why Attempt
// looks at OverCap first.
THTTPThread::TFailure FailureOf(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
        return THTTPThread::fiAddress;
    case CURLE_PARTIAL_FILE:
    case CURLE_FILESIZE_EXCEEDED:
        return THTTPThread::fiSize;
    default:
        return THTTPThread::fiOther;
    }
}

} // namespace

THTTPThread::THTTPThread(QString url, qint64 cap, std::function<bool(const char *, size_t)> sink,
                         std::function<void()> restart)
    : url_(std::move(url)), cap_(cap), sink_(std::move(sink)), restart_(std::move(restart))
{
}

// The abort comes first so that the join needn't wait for the whole download. The join itself is a
// must: the worker uses the members, and destroying a std::thread that is still joinable ends the
// program.
THTTPThread::~THTTPThread()
{
    Abort();
    Wait();
}

QByteArray THTTPThread::UserAgent()
{
    return QByteArray("Vellomarix/") + VersionText;
}

// To be called once for an object: assigning to a thread that is still joinable would end the
// program, and the result isn't set back to 0.
void THTTPThread::Start()
{
    curl::Ready();
    thread_ = std::thread([this] { Execute(); });
}

void THTTPThread::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

bool THTTPThread::WaitFor(int milliseconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (result_ == 0) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void THTTPThread::Execute()
{
    int status = Failed;
    bool again = true;
    // A 404 with a body is asked for three times and then reported as 404; a 404 without a body, a
    // 200 or a failed transfer ends the loop after one attempt.
    while (again && attempts_ < 3 && !aborted_) {
        ++attempts_;
        if (restart_)
            restart_();
        // The write callback adds to this count, so without the reset a second attempt would start
        // with the bytes of the first, and both the cap and the length check would go wrong.
        received_ = 0;
        contentLength_ = -1;
        failure_ = fiNone;
        status = Attempt();
        // An error page is asked again; nothing received or a failed transfer is not.
        again = status != 200 && status != Failed && received_ > 0;
    }
    // An abort before the first attempt leaves the loop without any reason set; this supplies one.
    if (aborted_ && status == Failed)
        failure_ = fiOther;
    // Nothing of a refused answer is kept.
    if (status == Failed && restart_ && received_ > 0)
        restart_();
    // Set after the reason and the counts, because a poller takes a value other than 0 as the sign
    // that those are final.
    result_ = aborted_ && status == 0 ? Failed : status;
    if (OnFinished)
        OnFinished();
}

int THTTPThread::Attempt()
{
    CURL *curl = curl::EasyInit();
    if (!curl) {
        failure_ = fiOther;
        return Failed;
    }
    Transfer transfer{this, &sink_, &received_, &contentLength_, cap_};
    const QByteArray url = url_.toUtf8();
    const QByteArray agent = UserAgent();
    const QByteArray authority = tunnel::CertificateAuthorityFile().toLocal8Bit();
    curl_slist *headers = curl::SlistAppend(nullptr, "Cache-Control: no-cache");
    // The body ends where the server closes: more bytes than announced are seen, not cut off.
    headers = curl::SlistAppend(headers, "Connection: close");
    curl::EasySetopt(curl, CURLOPT_URL, url.constData());
    // https only, redirects too.
    curl::EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl::EasySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl::EasySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl::EasySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl::EasySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::EasySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authority.isEmpty())
        curl::EasySetopt(curl, CURLOPT_CAINFO, authority.constData());
    curl::EasySetopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl::EasySetopt(curl, CURLOPT_HTTPHEADER, headers);
    curl::EasySetopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    // Keeps libcurl from using signals for its timeouts, which must not happen in a program with
    // several threads.
    curl::EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl::EasySetopt(curl, CURLOPT_CONNECTTIMEOUT, 120L);
    // Together with the next option this ends a transfer that stays below one byte per second for
    // 120 seconds. No limit is set on the total time, so a large file may take long as long as it
    // keeps moving.
    curl::EasySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl::EasySetopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
    curl::EasySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(cap_));
    curl::EasySetopt(curl, CURLOPT_BUFFERSIZE, 102400L);
    // The announced length is compared with what came once the server closed.
    curl::EasySetopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl::EasySetopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char *data, size_t size, size_t count, void *user) -> size_t {
            auto *t = static_cast<Transfer *>(user);
            const size_t bytes = size * count;
            const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
            // Each answer of a redirect chain starts anew.
            if (line.startsWith("HTTP/")) {
                *t->Announced = -1;
            } else if (line.toLower().startsWith("content-length:")) {
                bool ok = false;
                // "content-length:" has 15 characters. A value that is negative or no number
                // counts as unknown, that is -1, and then the length check after the transfer is
                // skipped.
                const qint64 length = line.mid(15).trimmed().toLongLong(&ok);
                *t->Announced = ok && length >= 0 ? length : -1;
            }
            return bytes;
        });
    curl::EasySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl::EasySetopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *user) -> size_t {
            auto *t = static_cast<Transfer *>(user);
            const size_t bytes = size * count;
            if (t->Thread->Aborted())
                return 0;
            // Checked before the sink sees the block, so the target never gets more than the cap.
            // A body of exactly the cap passes; one byte more ends the transfer, since returning
            // fewer bytes than were handed over makes curl fail.
            if (*t->Received + qint64(bytes) > t->Cap) {
                t->OverCap = true;
                return 0;
            }
            if (!(*t->Sink)(data, bytes))
                return 0;
            *t->Received += qint64(bytes);
            return bytes;
        });
    curl::EasySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Curl calls the progress function only with this switched off; without it an abort would go
    // unnoticed while no data arrives.
    curl::EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl::EasySetopt(
        curl, CURLOPT_XFERINFOFUNCTION, +[](void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            auto *t = static_cast<Transfer *>(user);
            // Non-zero ends the transfer, a blocked read too.
            return t->Thread->Aborted() ? 1 : 0;
        });
    curl::EasySetopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl::EasyPerform(curl);
    long status = 0;
    if (code == CURLE_OK)
        curl::EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Curl doesn't copy the header list, so it may be freed only after the transfer has ended.
    curl::SlistFreeAll(headers);
    curl::EasyCleanup(curl);
    // An abort wins even over a transfer that has just completed.
    if (aborted_) {
        failure_ = fiOther;
        return Failed;
    }
    if (code != CURLE_OK || status <= 0) {
        failure_ = transfer.OverCap ? fiSize : code != CURLE_OK ? FailureOf(code) : fiOther;
        return Failed;
    }
    // A body cut short or longer than announced is no document of this server's.
    if (status == 200 && contentLength_ >= 0 && contentLength_ != received_) {
        failure_ = fiSize;
        return Failed;
    }
    // When no length was announced, the count of received bytes takes its place, so both figures
    // agree after the end.
    contentLength_ = received_.load();
    return int(status);
}

} // namespace vx
