#pragma once

// Certificates of a throw-away authority, and a TLS front on a loopback port that forwards
// each connection's bytes to a plain-text server behind it (php -S), for the https tests.

#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace vx::test {

using namespace std::chrono_literals;

// ---- Certificates -------------------------------------------------------------------------

struct Issued {
    // The deleters make the struct own both OpenSSL objects, so it can be moved but not copied.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> Key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> Cert{nullptr, X509_free};
};

// The caller owns the key. If a step fails, key keeps its null and that is returned.
inline EVP_PKEY *NewKey()
{
    EVP_PKEY *key = nullptr;
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_CTX_set_group_name(context, "P-256") == 1)
        EVP_PKEY_generate(context, &key);
    EVP_PKEY_CTX_free(context);
    return key;
}

// The context lets OpenSSL compute values such as "hash" and "keyid:always" from the two
// certificates, so their public keys must be set before this is called. An extension that cannot
// be built is left out.
inline void AddExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    if (X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value)) {
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
}

// A self-signed authority without issuer; else a server certificate for altNames.
inline Issued MakeCertificate(const char *commonName, const Issued *issuer = nullptr, const char *altNames = nullptr)
{
    // Counts on across calls, so that certificates of the same issuer differ in their serial
    // number.
    static long serial = 1;
    Issued made;
    made.Key.reset(NewKey());
    made.Cert.reset(X509_new());
    X509 *cert = made.Cert.get();
    // The field counts from zero: 2 means X.509 version 3, the one that may carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // The offsets are seconds from now: valid since one hour ago and for one more day.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->Cert.get()) : name);
    X509_set_pubkey(cert, made.Key.get());
    X509 *signer = issuer ? issuer->Cert.get() : cert;
    // Key identifiers too, so that strict chain checks accept the pair.
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        // Copies the issuer's subject key identifier, which exists because each certificate gets
        // its own just above.
        AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        // altNames uses OpenSSL's notation. The front's URL names an address, so a client that
        // checks the host needs an entry like IP:127.0.0.1.
        AddExtension(cert, signer, NID_subject_alt_name, altNames);
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    X509_sign(cert, issuer ? issuer->Key.get() : made.Key.get(), EVP_sha256());
    return made;
}

inline bool WritePem(X509 *cert, const QString &path)
{
    BIO *file = BIO_new_file(path.toLocal8Bit().constData(), "w");
    const bool ok = file && PEM_write_bio_X509(file, cert) == 1;
    BIO_free(file);
    return ok;
}

// ---- A TLS front: accepts TLS on a loopback port, forwards the bytes to the relay --------

class TlsFront {
public:
    TlsFront(const Issued &server, quint16 backendPort) : backendPort_(backendPort)
    {
        // The context takes its own references to the certificate and key, so the Issued passed in
        // need not outlive the constructor.
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context_, server.Cert.get());
        SSL_CTX_use_PrivateKey(context_, server.Key.get());
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener_, 8);
        // The address was bound with port 0, which lets the kernel pick a free port; getsockname
        // reads back which one.
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
        // Started last, since the thread uses the listener and the context at once.
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~TlsFront()
    {
        stop_ = true;
        // Once the acceptor has ended, connections_ no longer grows and can be walked without a
        // lock. The listener and context go only after the last thread that uses them.
        acceptor_.join();
        for (auto &connection : connections_)
            connection.join();
        ::close(listener_);
        SSL_CTX_free(context_);
    }
    TlsFront(const TlsFront &) = delete;
    TlsFront &operator=(const TlsFront &) = delete;

    QString Url() const { return Origin() + QStringLiteral("/vellomarix-tunnel.php"); }
    QString Origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }
    int Accepted() const { return accepted_.load(); }
    // Connections that carried a request on to the relay.
    int Forwarded() const { return forwarded_.load(); }

private:
    // Limits one call of Wait, not the life of a connection.
    static constexpr auto Patience = 10s;

    void Accept()
    {
        while (!stop_) {
            pollfd readable{listener_, POLLIN, 0};
            // The short timeout lets the loop notice stop_ within about 50 ms when nobody
            // connects.
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Counted before the handshake, so a client that rejects the certificate adds to
            // Accepted but not to Forwarded.
            ++accepted_;
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd)
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        SSL *ssl = SSL_new(context_);
        SSL_set_fd(ssl, fd);
        // The relay is only reached once a request came through the finished handshake.
        char first[16384];
        // The read is tried only after a successful handshake; -1 stands for a failure of either.
        const int got = Wait(ssl, fd, [](SSL *s) { return SSL_accept(s); }) > 0
            ? Wait(ssl, fd, [&](SSL *s) { return SSL_read(s, first, sizeof first); })
            : -1;
        const int backend = got > 0 ? ConnectBackend() : -1;
        if (backend >= 0) {
            ++forwarded_;
            if (SendAll(backend, first, got))
                Pump(ssl, fd, backend);
            ::close(backend);
        }
        SSL_free(ssl);
        ::close(fd);
    }

    // Repeats a TLS call on the non-blocking socket until it gets through or fails.
    template <typename Call>
    int Wait(SSL *ssl, int fd, Call call)
    {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            const int result = call(ssl);
            if (result > 0)
                return result;
            // Must follow the failed call directly on the same thread, as it looks at that
            // thread's OpenSSL error queue. A handshake or a write may also ask to read, hence the
            // choice of poll event below.
            const int error = SSL_get_error(ssl, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return -1;
            pollfd ready{fd, short(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
            ::poll(&ready, 1, 50);
        }
        return -1;
    }

    int ConnectBackend() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(backendPort_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // send may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would end the test
    // program.
    static bool SendAll(int fd, const char *data, int size)
    {
        for (int sent = 0; sent < size;) {
            const ssize_t n = ::send(fd, data + sent, size_t(size - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += int(n);
        }
        return true;
    }

    void Pump(SSL *ssl, int fd, int backend)
    {
        char buffer[16384];
        while (!stop_) {
            // When decrypted bytes are pending, poll is skipped and both revents stay 0, so the
            // backend waits for a later turn.
            pollfd ready[2] = {{fd, POLLIN, 0}, {backend, POLLIN, 0}};
            // Bytes already decrypted would not wake poll.
            if (SSL_pending(ssl) == 0 && ::poll(ready, 2, 50) <= 0)
                continue;
            if (SSL_pending(ssl) > 0 || ready[0].revents) {
                const int got = SSL_read(ssl, buffer, sizeof buffer);
                if (got > 0) {
                    if (!SendAll(backend, buffer, got))
                        return;
                } else {
                    // A readable socket may hold only part of a TLS record; WANT_READ then means
                    // try again later, not failure.
                    const int error = SSL_get_error(ssl, got);
                    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                        return;
                }
            }
            if (ready[1].revents) {
                const ssize_t got = ::recv(backend, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    // The backend's close ends the answer. The close notice tells the client that
                    // the data is complete rather than cut off.
                    SSL_shutdown(ssl);
                    return;
                }
                const int length = int(got);
                // In the default mode SSL_write succeeds only when the whole buffer went out, and
                // a retry must pass the same data; the captured buffer and length stay unchanged
                // until Wait returns.
                if (Wait(ssl, fd, [&](SSL *s) { return SSL_write(s, buffer, length); }) <= 0)
                    return;
            }
        }
    }

    quint16 backendPort_ = 0, port_ = 0;
    SSL_CTX *context_ = nullptr;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0}, forwarded_{0};
    std::thread acceptor_;
    std::vector<std::thread> connections_; // only the acceptor adds, joined after it
};

} // namespace vx::test
