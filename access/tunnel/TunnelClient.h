#pragma once

// The HTTP side of the tunnel provider: one POST per API call through libcurl on the calling
// thread, and the readers of the relay's two reply forms (XML and text).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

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

// The script's version a.b.c as a number; nullopt when a part is not a number.
std::optional<int> ParseTunnelVersion(QByteArrayView text);

// Header values and the texts of column lines of the text form: without the enclosing
// quotes, each escape (backslash with backslash, n, r, 0 or double quote) read in one pass.
QByteArray DecodeHeaderValue(QByteArrayView value);

// One value of a text row line: quoted tells a string from the bare word NULL.
struct TCSVCell {
    QByteArray Value;
    bool Quoted = false;
};
// The comma split of the text form (double quote, backslash escape), on bytes; unlike the
// general split it reports quoting and keeps an empty last value.
std::vector<TCSVCell> SplitRowLine(QByteArrayView line);

struct TTunnelField {
    QByteArray Name, Table, Def;
    bool HasDef = false;
    int Type = 0;
    unsigned long Length = 0, MaxLength = 0;
    unsigned Flags = 0, Decimals = 0;
    unsigned CharsetNr = 0; // 0: the relay did not say
};

// Column type code of a type text (case-insensitive); nullopt for an unknown type.
std::optional<int> TypeCode(QByteArrayView type, unsigned long length, unsigned long maxLength);
// Flag bit of a flag name (case-insensitive, "Flag=" already taken off); 0 when unknown.
unsigned FlagBit(QByteArrayView name);

// The rows of one result, packed: each value followed by a zero byte; offset -1 is NULL.
struct TRows {
    QByteArray Data;
    std::vector<qint64> Offsets;
    std::vector<unsigned long> Lengths;
    std::size_t Columns = 0;
    std::size_t Count() const { return Columns ? Offsets.size() / Columns : 0; }
    void Append(const QByteArray *value); // nullptr: NULL
};

// One statement's outcome.
struct TResult {
    unsigned ErrNo = 0;
    QByteArray Error;
    bool HasErrNo = false;
    std::optional<qint64> AffectedRows;
    std::optional<quint64> InsertId;
    std::optional<QByteArray> Info;
    std::vector<TTunnelField> Fields;
    TRows Rows;
    bool Stored = false; // the rows were handed to a result handle
};

struct TReply {
    bool Xml = false;
    unsigned ErrNo = 0;
    QByteArray Error;
    bool HasErrNo = false;
    std::optional<QByteArray> ServerInfo, HostInfo, CharacterSetName, TunnelInfo, Database;
    // Whether the relay's session starts with NO_BACKSLASH_ESCAPES; relays that do not say
    // leave it empty.
    std::optional<bool> NoBackslashEscapes;
    // Reply-level values of the text form, for results that carry none of their own.
    std::optional<qint64> AffectedRows;
    std::optional<quint64> InsertId;
    std::vector<TResult> Results;
};

// Parse a reply body; false with a message for a malformed one.
bool ParseXmlReply(QByteArrayView body, TReply &reply, QString &error);
bool ParseTextReply(QByteArrayView body, TReply &reply, QString &error);
// Either form, chosen the way the relay's body starts.
bool ParseReply(QByteArrayView body, TReply &reply, QString &error);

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
