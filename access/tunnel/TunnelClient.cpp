/*
 * Posts form bodies to the tunnel address through libcurl and turns each outcome into a TResponse.
 * SetAddress splits the credentials off the address; Post sets up one reused curl handle, runs the
 * transfer and maps curl's result and the HTTP status to error codes. During the transfer curl
 * calls back into Write, which gathers the reply in received_ up to limit_, and into Progress,
 * which polls the flag that Cancel sets. The reply limit and the CA file are process-wide and read
 * anew by each Post that gets as far as sending.
 */
#include "access/tunnel/TunnelClient.h"

#include "access/CurlLibrary.h"
#include "access/Errors.h"
#include "access/MySQLLibrary.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace vx::tunnel {

namespace {

constexpr qint64 DefaultMaxReplyBytes = qint64(256) * 1024 * 1024;
// Atomic, so the limit can be changed while another thread starts a request.
std::atomic<qint64> replyLimit{DefaultMaxReplyBytes};

constexpr long TransferTimeoutSeconds = 28800; // the server's interactive idle limit

// Guards caFile, since a QString must not be read while another thread assigns it; readers get a
// copy.
std::mutex caFileLock;
QString caFile;

} // namespace

qint64 MaxReplyBytes()
{
    return replyLimit.load();
}

void SetMaxReplyBytes(qint64 bytes)
{
    // Zero or a negative number restores the default instead of refusing every reply.
    replyLimit.store(bytes > 0 ? bytes : DefaultMaxReplyBytes);
}

QString CertificateAuthorityFile()
{
    const std::lock_guard lock(caFileLock);
    return caFile;
}

void SetCertificateAuthorityFile(const QString &path)
{
    const std::lock_guard lock(caFileLock);
    caFile = path;
}

QByteArray FormEncode(QByteArrayView value)
{
    // A value's own '&' and '=' become %26 and %3D and so cannot split the form; a space becomes
    // %20, not '+'.
    return value.toByteArray().toPercentEncoding();
}

TTunnelClient::TTunnelClient()
{
    curl::Ready();
}

TTunnelClient::~TTunnelClient()
{
    if (curl_)
        curl::EasyCleanup(static_cast<CURL *>(curl_));
}

bool TTunnelClient::SetAddress(const QByteArray &address)
{
    // The old address goes first: after a refused one HasAddress() is false and Post fails without
    // sending.
    publicAddress_.clear();
    user_.clear();
    password_.clear();
    QByteArray rest = address.trimmed();
    const qsizetype schemeEnd = rest.indexOf("://");
    if (schemeEnd < 0)
        return false;
    // The user information is cut out textually, so the rest of the address stays as given.
    const qsizetype authorityStart = schemeEnd + 3;
    // The authority ends at the first '/', '?' or '#', so an '@' in the path or query is not taken
    // for the end of the user information.
    qsizetype authorityEnd = rest.size();
    for (const char stop : {'/', '?', '#'}) {
        const qsizetype at = rest.indexOf(stop, authorityStart);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    // The last '@' counts, so an unencoded '@' inside the password stays part of it.
    const qsizetype at = rest.lastIndexOf('@', authorityEnd - 1);
    if (at >= authorityStart) {
        const QByteArray userInfo = rest.sliced(authorityStart, at - authorityStart);
        // The first colon separates, so a password may hold more of them. Decoding follows the
        // split, so %3A in a user name does not act as the separator.
        const qsizetype colon = userInfo.indexOf(':');
        user_ = QByteArray::fromPercentEncoding(colon < 0 ? userInfo : userInfo.first(colon));
        password_ = colon < 0 ? QByteArray() : QByteArray::fromPercentEncoding(userInfo.sliced(colon + 1));
        rest.remove(authorityStart, at + 1 - authorityStart);
    }
    const qsizetype fragment = rest.indexOf('#');
    if (fragment >= 0)
        rest.truncate(fragment);
    const QUrl url = QUrl::fromEncoded(rest, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        user_.clear();
        password_.clear();
        return false;
    }
    publicAddress_ = rest;
    return true;
}

std::size_t TTunnelClient::Write(char *data, std::size_t size, std::size_t count, void *client)
{
    auto &self = *static_cast<TTunnelClient *>(client);
    const std::size_t bytes = size * count;
    // Accepting fewer bytes than offered makes curl stop with CURLE_WRITE_ERROR, and overLimit_
    // tells Post why. Testing before the append keeps received_ within limit_.
    if (self.received_.size() + qint64(bytes) > self.limit_) {
        self.overLimit_ = true;
        return 0;
    }
    self.received_.append(data, qsizetype(bytes));
    return bytes;
}

int TTunnelClient::Progress(void *client, std::int64_t, std::int64_t, std::int64_t, std::int64_t)
{
    // curl asks this repeatedly, also while no data flows; a non-zero answer ends the transfer
    // with CURLE_ABORTED_BY_CALLBACK, which Post reports as 2013.
    return static_cast<TTunnelClient *>(client)->cancelled_.load() ? 1 : 0;
}

TResponse TTunnelClient::Post(const QByteArray &formBody)
{
    TResponse response;
    // The flag is not reset, so a cancelled client refuses later requests as well.
    if (cancelled_.load()) {
        response.ErrorCode = 2013;
        response.ErrorText = QStringLiteral("The request was cancelled");
        return response;
    }
    if (publicAddress_.isEmpty()) {
        response.ErrorCode = TunnelErrConnect;
        response.ErrorText = QStringLiteral("no valid tunnel address");
        return response;
    }
    // Made by the first request and kept, so later ones can reuse an open connection.
    if (!curl_)
        curl_ = curl::EasyInit();
    CURL *curl = static_cast<CURL *>(curl_);
    if (!curl) {
        response.ErrorCode = 2001;
        response.ErrorText = curl::LoadError().isEmpty() ? QStringLiteral("The HTTP session could not be opened")
                                                         : curl::LoadError();
        return response;
    }
    received_.clear();
    overLimit_ = false;
    // A copy for this request: a limit changed meanwhile affects neither the running transfer nor
    // the number in its error text.
    limit_ = MaxReplyBytes();

    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = curl::SlistAppend(nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl::SlistAppend(headers, "Expect:"); // no 100-continue round trip for large bodies
    curl::EasySetopt(curl, CURLOPT_URL, publicAddress_.constData());
    curl::EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::EasySetopt(curl, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so formBody must live until EasyPerform returns. The explicit
    // size below saves curl from looking for a terminating zero.
    curl::EasySetopt(curl, CURLOPT_POSTFIELDS, formBody.constData());
    curl::EasySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(formBody.size()));
    curl::EasySetopt(curl, CURLOPT_HTTPHEADER, headers);
    // A redirect is not followed, so the form with the database password goes to the given address
    // only; a 301 ends below as TunnelErrUnknown.
    curl::EasySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl::EasySetopt(curl, CURLOPT_USERAGENT, "Vellomarix");
    curl::EasySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::EasySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Set every time, and back to the built-in default when cleared: the handle is reused.
    const QByteArray caPath = QFile::encodeName(CertificateAuthorityFile());
    const char *builtInCa = nullptr;
    if (caPath.isEmpty())
        curl::EasyGetinfo(curl, CURLINFO_CAINFO, &builtInCa);
    curl::EasySetopt(curl, CURLOPT_CAINFO, caPath.isEmpty() ? builtInCa : caPath.constData());
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl::EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A negative value counts as 0, for which curl applies its own default.
    curl::EasySetopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::max(connectTimeout_, 0)));
    curl::EasySetopt(curl, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    curl::EasySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl::EasySetopt(curl, CURLOPT_WRITEFUNCTION, &TTunnelClient::Write);
    curl::EasySetopt(curl, CURLOPT_WRITEDATA, this);
    curl::EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl::EasySetopt(curl, CURLOPT_XFERINFOFUNCTION, &TTunnelClient::Progress);
    curl::EasySetopt(curl, CURLOPT_XFERINFODATA, this);
    curl::EasySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Set every time: options stay on the handle, and the address may have changed.
    const bool authenticate = !user_.isEmpty() || !password_.isEmpty();
    curl::EasySetopt(curl, CURLOPT_USERNAME, authenticate ? user_.constData() : nullptr);
    curl::EasySetopt(curl, CURLOPT_PASSWORD, authenticate ? password_.constData() : nullptr);
    // curl chooses among the methods the server offers, which can cost an extra round trip.
    curl::EasySetopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));

    const CURLcode code = curl::EasyPerform(curl);
    long status = 0;
    curl::EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The handle outlives this call, but errorBuffer and the header list do not, so both pointers
    // are taken back before they dangle.
    curl::EasySetopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl::EasySetopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl::SlistFreeAll(headers);
    response.HttpStatus = status;

    // curl does not fill the buffer for every error; the general text for the code then takes its
    // place.
    const QString detail = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl::EasyStrerror(code));
    switch (code) {
    case CURLE_OK:
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        response.ErrorCode = 2013;
        response.ErrorText = QStringLiteral("The request was cancelled");
        return response;
    case CURLE_WRITE_ERROR:
        if (overLimit_) {
            response.ErrorCode = 2020;
            response.ErrorText = QStringLiteral("The tunnel's reply is larger than the limit of %1 bytes").arg(limit_);
            return response;
        }
        response.ErrorCode = 2000;
        response.ErrorText = detail;
        return response;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // Not reaching the relay and losing its reply half-way share one code; the detail tells
        // them apart.
        response.ErrorCode = TunnelErrConnect;
        response.ErrorText = detail;
        return response;
    case CURLE_WEIRD_SERVER_REPLY:
        response.ErrorCode = 2012;
        response.ErrorText = detail;
        return response;
    default:
        response.ErrorCode = 2000;
        response.ErrorText = detail;
        return response;
    }
    // From here the transfer itself succeeded, yet only status 200 with a non-empty body counts as
    // a reply.
    if (status == 403) {
        response.ErrorCode = TunnelErrForbidden;
        return response;
    }
    if (status != 200) {
        response.ErrorCode = TunnelErrUnknown;
        response.ErrorText = QStringLiteral("HTTP status %1").arg(status);
        return response;
    }
    if (received_.isEmpty()) {
        response.ErrorCode = TunnelErrConnect;
        response.ErrorText = QStringLiteral("empty reply");
        return response;
    }
    // Moved rather than copied, as a reply can be very large; the assignment below gives received_
    // a defined empty state again.
    response.Body = std::move(received_);
    received_ = QByteArray();
    return response;
}

} // namespace vx::tunnel
