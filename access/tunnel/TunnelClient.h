#pragma once

// The HTTP side of the tunnel provider: one POST per API call through libcurl on the calling
// thread; the replies' readers are in TunnelReply.h.

#include "access/tunnel/TunnelReply.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>

namespace vx::tunnel {

// Error codes of the tunnel itself, beside the client codes 2000 to 2020.
enum : unsigned {
    TunnelErrUnknown = 2200,
    TunnelErrTooOld = 2201,
    TunnelErrConnect = 2202,
    TunnelErrForbidden = 2203,
};

// The largest reply accepted, process-wide; a hostile or broken relay must not exhaust memory.
qint64 MaxReplyBytes();
void SetMaxReplyBytes(qint64 bytes);
// The CA certificates file that https peers are checked against, process-wide; empty: the
// system's store.
QString CertificateAuthorityFile();
void SetCertificateAuthorityFile(const QString &path);

// application/x-www-form-urlencoded: every byte but the unreserved ones percent-encoded.
QByteArray FormEncode(QByteArrayView value);

struct TResponse {
    unsigned ErrorCode = 0; // 0, or a client or tunnel code
    QString ErrorText;      // for client codes: the detail
    long HttpStatus = 0;
    QByteArray Body;
};

class TTunnelClient {
public:
    TTunnelClient();
    ~TTunnelClient();
    TTunnelClient(const TTunnelClient &) = delete;
    TTunnelClient &operator=(const TTunnelClient &) = delete;

    // Takes the tunnel address; false when it is no http or https address.
    bool SetAddress(const QByteArray &address);
    bool HasAddress() const { return !publicAddress_.isEmpty(); }
    // The address without its user information: the only form messages may show.
    const QByteArray &PublicAddress() const { return publicAddress_; }
    void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }

    // Posts a form body and waits for the reply.
    TResponse Post(const QByteArray &formBody);
    // From any thread: the running or next request ends at once.
    void Cancel() { cancelled_.store(true); }

private:
    static int Progress(void *client, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
    static std::size_t Write(char *data, std::size_t size, std::size_t count, void *client);

    void *curl_ = nullptr;
    QByteArray publicAddress_, user_, password_;
    int connectTimeout_ = 0;
    QByteArray received_;
    qint64 limit_ = 0;
    bool overLimit_ = false;
    std::atomic<bool> cancelled_{false};
};

} // namespace vx::tunnel
