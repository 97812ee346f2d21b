// The HTTP tunnel: reply readers on fixed texts, the HTTP side against a scripted peer, and
// the whole way through the relay script (php -S) to the test server in both reply forms.

#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLQuery.h"
#include "access/tunnel/TunnelClient.h"
#include "access/tunnel/TunnelProvider.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/access/StatementTable.h"
#include "tests/access/tunnel/RelayServer.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <thread>

using namespace vx;
using namespace vx::tunnel;
using vx::test::ClearProxies;
using vx::test::FreePort;
using vx::test::Relay;
using vx::test::TestServer;

namespace {

using Value = std::optional<QByteArray>;
using Row = std::vector<Value>;

// ---- Helpers around the table ---------------------------------------------------------

struct Outcome {
    // With an error here the counts, rows and result set flag keep their defaults, because Query
    // fills them only for a statement that succeeded.
    unsigned ErrNo = 0;
    QByteArray Error;
    bool HasResultSet = false;
    std::vector<Row> Rows;
    // A statement with a result set is expected to leave my_ulonglong(-1) here, not its row count.
    my_ulonglong AffectedRows = 0;
    my_ulonglong InsertId = 0;
};

// Holds one connection handle together with the function table that made it. Connect or
// ConnectAnywhere has to succeed before Query has anything to talk to. The members are public
// because many tests call the table directly, in the order a client program would.
class Tunnel {
public:
    // The address goes to the table's factory and again into the handle as an option. The timeout
    // is passed as text, "5" for five seconds, where the C client library would expect a pointer
    // to an unsigned int; the request test finds it again as timeout=5 in the form.
    explicit Tunnel(const QByteArray &address, const char *timeout = "5")
        : lib(CreateTunnelLibrary(QString::fromUtf8(address)))
    {
        mysql = lib->mysql_init(nullptr);
        lib->mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, timeout);
        lib->mysql_options(mysql, MYSQL_OPT_TUNNEL_URL, address.constData());
    }
    // The body runs before the members are destroyed, so the table in lib still exists when the
    // handle is closed through it.
    ~Tunnel() { lib->mysql_close(mysql); }

    // The password is a parameter so that a test can log in with a wrong one; all else comes from
    // the test server's settings.
    bool Connect(const QString &password, const QString &database = QString())
    {
        const auto &server = TestServer();
        // The byte arrays made by toUtf8() are temporaries that live until the end of this full
        // expression, which covers the whole call; their pointers must not be kept beyond it. An
        // empty database name becomes a null pointer, meaning no database is chosen.
        return lib->mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                                       password.toUtf8().constData(),
                                       database.isEmpty() ? nullptr : database.toUtf8().constData(), server.Port,
                                       nullptr, CLIENT_INTERACTIVE | CLIENT_MULTI_RESULTS)
            != nullptr;
    }
    bool Connect() { return Connect(TestServer().Password); }
    // For scripted peers, which need no server.
    bool ConnectAnywhere()
    {
        // The host, user and password are placeholders: the peer replies with its next canned
        // answer whatever the form says.
        return lib->mysql_real_connect(mysql, "127.0.0.1", "u", "pw", nullptr, 3306, nullptr, 0) != nullptr;
    }

    // Every statement's outcome, as the connection walks them; empty when the request failed.
    std::vector<Outcome> Query(const QByteArray &sql)
    {
        // An empty vector means that the request as a whole failed. A caller then looks at Errno()
        // and Error(), which still describe that failure.
        std::vector<Outcome> outcomes;
        if (lib->mysql_real_query(mysql, sql.constData(), sql.size()) != 0) {
            // A first statement the server refused is an outcome too; a failed request is none.
            if (lib->mysql_errno(mysql) < 2000) {
                // The server's errors met here, such as 1064 or 1146, lie below 2000, while the
                // tunnel's own, such as 2000 or 2202, start there. That bound is what separates
                // one refused outcome from an empty list.
                Outcome refused;
                refused.ErrNo = lib->mysql_errno(mysql);
                refused.Error = lib->mysql_error(mysql);
                outcomes.push_back(refused);
            }
            return outcomes;
        }
        // The bound keeps a table that keeps announcing further results from hanging the test; it
        // also means that a batch of more than 100 statements would be cut short.
        for (int guard = 0; guard < 100; ++guard) {
            Outcome outcome;
            // Number and text belong to the statement the handle stands on now, so they are copied
            // before the calls below move on.
            outcome.ErrNo = lib->mysql_errno(mysql);
            outcome.Error = lib->mysql_error(mysql);
            if (outcome.ErrNo == 0) {
                // A null result with error number 0 is a statement without a result set, such as
                // an INSERT: HasResultSet stays false and the counts are still read below.
                if (MYSQL_RES *result = lib->mysql_store_result(mysql)) {
                    outcome.HasResultSet = true;
                    const unsigned columns = lib->mysql_num_fields(result);
                    while (MYSQL_ROW row = lib->mysql_fetch_row(result)) {
                        // The lengths belong to the row just fetched, so they are asked for again
                        // after each fetch.
                        const unsigned long *lengths = lib->mysql_fetch_lengths(result);
                        Row values;
                        for (unsigned i = 0; i < columns; ++i) {
                            const unsigned long length = lengths[i]; // one per column, NULL or not
                            // The length is used, not a terminating zero, as a value may hold zero
                            // bytes itself. A null pointer is SQL NULL and becomes nullopt; an
                            // empty string stays a value of length 0.
                            values.push_back(row[i] ? Value(QByteArray(row[i], qsizetype(length))) : std::nullopt);
                        }
                        outcome.Rows.push_back(values);
                    }
                    // The rows can be freed here because each cell was copied into its own
                    // QByteArray.
                    lib->mysql_free_result(result);
                }
                outcome.AffectedRows = lib->mysql_affected_rows(mysql);
                outcome.InsertId = lib->mysql_insert_id(mysql);
            }
            // A failed statement is recorded too, as the last entry, since the check below then
            // leaves the loop.
            outcomes.push_back(outcome);
            // A failing statement is answered 1 and read like the others; -1: nothing left.
            if (outcome.ErrNo != 0 || !lib->mysql_more_results(mysql) || lib->mysql_next_result(mysql) < 0)
                break;
        }
        return outcomes;
    }

    QByteArray Value1(const QByteArray &sql)
    {
        const auto outcomes = Query(sql);
        if (outcomes.empty() || outcomes[0].Rows.empty() || !outcomes[0].Rows[0][0])
            return "<none>";
        return *outcomes[0].Rows[0][0];
    }

    unsigned Errno() { return lib->mysql_errno(mysql); }
    QByteArray Error() { return lib->mysql_error(mysql); }

    // Initialised before the constructor's body, which already calls mysql_init through it.
    std::shared_ptr<TMySQLLibrary> lib;
    // Owned by this object: made in the constructor and closed in the destructor.
    MYSQL *mysql = nullptr;
};

// A hand-made POST, for requests the client never sends; the reply's body.
QByteArray RawPost(quint16 port, const QByteArray &path, const QByteArray &form)
{
    // The caller must have form-encoded the form already; it is sent as it stands. The request
    // speaks HTTP/1.0 and so lets the end of the connection mark the end of the reply, which is
    // why the loop below can read until recv gives 0 without parsing a length.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Stays empty when the connection fails, and the cut at the end then gives an empty body too.
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray request = "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size())
            + "\r\n\r\n" + form;
        (void)!::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        char buffer[4096];
        pollfd readable{fd, POLLIN, 0};
        // Each round waits up to 50 ms, so a silent server is given about 10 seconds (200 x 50
        // ms). A received piece uses up a round as well, which limits a reply to 200 pieces of at
        // most 4096 bytes.
        for (int i = 0; i < 200 && ::poll(&readable, 1, 50) >= 0; ++i) {
            // After a poll that timed out no event is set, and the loop simply waits again.
            if (!(readable.revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // 0 is the server closing the connection, the regular end of the reply; a negative
            // result ends the reading with what has arrived.
            if (got <= 0)
                break;
            reply.append(buffer, got);
        }
    }
    ::close(fd);
    // Skips the four bytes of the blank line that ends the headers, so that the result starts with
    // the body.
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

// ---- A scripted HTTP peer: one canned answer per connection, requests recorded ----------

class ScriptedPeer {
public:
    // Answers are handed out in order, one per connection, so a test lists one for each request it
    // expects, including the repeat after an authentication challenge. Listening starts before the
    // constructor returns; a client that connects before the thread accepts waits in the backlog.
    explicit ScriptedPeer(std::vector<QByteArray> answers) : answers_(std::move(answers))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port is left 0, which lets the kernel choose a free one at bind; getsockname below
        // reads back which one it took.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
        // Started last, when the listener and the port are set and all members are constructed,
        // since Serve uses them at once.
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedPeer()
    {
        // The flag ends the wait for a connection after at most one more 50 ms poll, so a test
        // that sent fewer requests than it listed answers does not wait out the full time. The
        // listener is closed after the join, as the thread polls it until then.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    // The user info must bring its own "@": "alice:s3cret@" is put directly before the host.
    QByteArray Url(const QByteArray &userInfo = QByteArray()) const
    {
        return "http://" + userInfo + "127.0.0.1:" + QByteArray::number(port_) + "/relay.php";
    }
    // Returns a copy made under the lock, because Serve may still be adding requests. A client
    // that has its answer finds its request in here, as Serve records the request before it sends
    // the answer.
    std::vector<QByteArray> Requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // The length is taken from the body, so the answer is complete by construction; a test that
    // wants a truncated one writes its bytes by hand. Extra headers must each end with CR LF, as
    // in "Location: ...\r\n", since the blank line follows them directly.
    static QByteArray Answer(int status, const QByteArray &body, const QByteArray &extraHeaders = QByteArray())
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

private:
    // Runs on the peer's own thread. Connections are served one after another: wait, accept, read
    // the whole request, record it, send the answer, drain and close.
    void Serve()
    {
        for (const QByteArray &answer : answers_) {
            pollfd wait{listener_, POLLIN, 0};
            int ready = 0;
            // Waits at most about 5 seconds (100 x 50 ms) for the next connection, and less once
            // the destructor has set stop_. A poll that failed gives -1 and is tried again like a
            // timeout.
            for (int i = 0; i < 100 && !stop_ && ready <= 0; ++i)
                ready = ::poll(&wait, 1, 50);
            // Nobody came: the remaining answers stay unsent and the thread ends, so that join
            // cannot block.
            if (ready <= 0)
                return;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            const QByteArray request = ReadRequest(fd);
            {
                // The lock is held just for the append, not while sending, so Requests() is not
                // kept waiting by a slow client.
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            (void)!::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
            // The sending side is closed, so the client sees the end of the answer; then whatever
            // it still sends is read away. Closing a socket with unread input makes TCP send a
            // reset, which can cost the client the answer it has not read yet.
            char drain[256];
            pollfd readable{fd, POLLIN, 0};
            // Ends when the client closes, when it stays silent for 50 ms, or after 20 rounds.
            for (int i = 0; i < 20 && ::poll(&readable, 1, 50) > 0 && ::recv(fd, drain, sizeof drain, 0) > 0; ++i) {
            }
            ::close(fd);
        }
    }

    // Collects bytes until the headers and the announced body are there. If the client closes
    // early, or 200 rounds pass, it returns what it has, and the test sees an incomplete request.
    static QByteArray ReadRequest(int fd)
    {
        QByteArray data;
        char buffer[4096];
        for (int i = 0; i < 200; ++i) {
            // Checked before each read, so that no further poll is spent once the request is
            // complete. A request may arrive in several pieces, and headers and body need not come
            // together.
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end >= 0) {
                // Header names may come in any case, so a lower-case copy is searched; for the
                // ASCII headers the positions are the same in both.
                const qsizetype at = data.toLower().indexOf("content-length:");
                // "content-length:" has 15 characters, so the number is cut from at + 15 up to the
                // CR: "Content-Length: 42" gives " 42", trimmed to 42. Without that header the
                // length is 0 and the request ends at the blank line.
                const qsizetype length = at < 0 ? 0 : data.mid(at + 15, data.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                if (data.size() >= end + 4 + length)
                    break;
            }
            pollfd readable{fd, POLLIN, 0};
            // Silence uses up a round but is no end: 200 rounds of 50 ms give a slow client about
            // 10 seconds.
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            data.append(buffer, got);
        }
        return data;
    }

    // Not changed after the thread has started, so the thread reads it without the lock.
    std::vector<QByteArray> answers_;
    int listener_ = -1;
    quint16 port_ = 0;
    // Written by the destructor on the test's thread and read by Serve, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards requests_, which Serve writes and the test's thread reads.
    std::mutex mutex_;
    std::vector<QByteArray> requests_;
};

// A login reply that the client accepts. Tests derive refused ones by replacing "2.0.9", which
// must therefore occur just once in it, in tunnel_info.
const QByteArray XmlConnectReply = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<mysql><server_info>10.11.9-MariaDB</server_info>"
                                   "<host_info>127.0.0.1 via TCP/IP</host_info><tunnel_info>2.0.9</tunnel_info></mysql>";

// Builds the text form, which puts the data first, then the header block, then that block's size
// in bytes on a line of its own. "ErrNo=0" becomes a block of 7 + 2 = 9 bytes, so the reply
// without data is "ErrNo=0\n\n9\n". A reader finds the header by going back from the end.
QByteArray TextReply(const QByteArray &data, const QByteArray &headerLines)
{
    const QByteArray header = headerLines + "\n\n"; // the block ends with an empty line
    return data + header + QByteArray::number(header.size()) + "\n";
}

// ---- The relay under php -S -----------------------------------------------------------

Relay *relay = nullptr;

// Ends the shared relay once the last test has run. The Relay destructor stops the php processes,
// which would otherwise outlive the test program.
class RelayEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        // Null when no test asked for the relay, and deleting null does nothing.
        delete relay;
        relay = nullptr;
    }
};
// Registered while the statics are initialised, before the tests run. GoogleTest takes ownership
// of the object, so nothing here deletes it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new RelayEnvironment);

// Started on first use, so a run that filters out the relay tests needs no php. The one relay,
// with its default settings, serves all tests that call this, which works because it keeps no
// session between requests. There is no lock: call it from the test's thread.
const Relay &TheRelay()
{
    if (!relay)
        relay = new Relay;
    return *relay;
}

} // namespace

// ---- Readers and rules ------------------------------------------------------------------

TEST(TunnelRules, TypeCodes)
{
    struct Case {
        const char *type;
        unsigned long length, maxLength;
        int code;
    };
    // int follows the width table: a signed INT (length 11) is read as 64-bit.
    const Case cases[] = {
        {"real", 12, 0, 0},     {"timestamp", 19, 0, 7}, {"INT", 1, 0, 1},        {"int", 4, 0, 2},
        {"int", 6, 0, 9},       {"int", 9, 0, 3},        {"int", 11, 0, 8},       {"int", 20, 0, 8},
        {"int", 2, 7, 3},       {"date", 10, 0, 10},     {"time", 10, 0, 11},     {"datetime", 19, 0, 12},
        {"year", 4, 0, 13},     {"blob", 255, 0, 249},   {"blob", 65535, 0, 252}, {"blob", 16777215, 0, 250},
        {"blob", 16777216, 0, 251}, {"string", 30, 0, 254},
    };
    // TypeCode returns an optional, so a type it does not know would differ from each code listed
    // and fail here. The blob rows show that each size limit still belongs to the smaller type:
    // 16777215 gives 250, one byte more gives 251. The int row with length 2 and max length 7 must
    // give 3, so a larger max length counts.
    for (const auto &c : cases)
        EXPECT_EQ(TypeCode(c.type, c.length, c.maxLength), c.code) << c.type << " " << c.length;
    // An unknown type gives no code at all and no default; the readers turn that into an error.
    EXPECT_FALSE(TypeCode("geometry", 1, 0));
    // The two names differ in case on purpose: flags are recognised in upper and lower case.
    EXPECT_EQ(FlagBit("NOT_NULL"), 0x1u);
    EXPECT_EQ(FlagBit("auto_increment"), 0x200u);
    // A name without a bit gives 0, so combining it with other flags changes nothing.
    EXPECT_EQ(FlagBit("on_update_now"), 0u);
}

TEST(TunnelRules, VersionsAndEncodings)
{
    // The number is major x 10000 + minor x 100 + patch: "2.0.22-x" gives 20000 + 0 + 22 = 20022.
    // With fewer than three parts the major number alone counts, so "2.1" gives 20000. The largest
    // accepted case, "99999.99.99", gives 999990000 + 9900 + 99 = 999999999, which still fits an
    // int.
    const std::pair<const char *, std::optional<int>> versions[] = {
        {"1.1.15", 10115}, {"2.0.9", 20009}, {"2.0.22-x", 20022}, {"2.1", 20000}, {"3", 30000}, {"x.1.2", std::nullopt},
        // Numbers no relay writes, which must not overflow.
        {"99999.99.99", 999999999}, {"2147483647.0.0", std::nullopt}, {"3000000000", std::nullopt},
        {"1.2147483647.0", std::nullopt},
    };
    for (const auto &[text, number] : versions)
        EXPECT_EQ(ParseTunnelVersion(text), number) << text;

    // A blank becomes %20, not a plus, and a percent sign in the text is itself encoded: %27 goes
    // out as %2527 and comes back as the three characters, not as a quote. Bytes above 127 are
    // encoded one by one.
    EXPECT_EQ(FormEncode("a&b+c#d%27 e=\xfc"), QByteArray("a%26b%2Bc%23d%2527%20e%3D%FC"));
    // An ampersand inside a value must not start a new form field.
    EXPECT_EQ(FormEncode("host&port=1"), QByteArray("host%26port%3D1"));
    // The outer quotes go and the escapes are resolved. The expected length 6 is given because the
    // text ends in a zero byte, which a plain C string would lose.
    EXPECT_EQ(DecodeHeaderValue("\"a\\nb\\\"c\\0\""), QByteArray("a\nb\"c\0", 6));
    // A value without quotes is taken as it stands, backslash included.
    EXPECT_EQ(DecodeHeaderValue("plain\\x"), QByteArray("plain\\x"));
    // An escaped backslash stays one, whatever follows it.
    EXPECT_EQ(DecodeHeaderValue(R"("a\\nb\\0c\\\"d\\")"), QByteArray(R"(a\nb\0c\"d\)"));
}

TEST(TunnelRules, RowLineSplit)
{
    struct Case {
        QByteArray line;
        // The quoted flag is what tells SQL NULL, a bare word, from the string "NULL", whose text
        // is the same.
        std::vector<std::pair<QByteArray, bool>> cells; // value, quoted
    };
    // Among the cases: a comma at the end of the line opens one more, empty and unquoted cell;
    // commas and escaped quotes inside quotes do not split; blanks around the quotes are dropped
    // while those inside are kept.
    const Case cases[] = {
        {"\"1\",\"abc\"", {{"1", true}, {"abc", true}}},
        {"NULL,\"NULL\"", {{"NULL", false}, {"NULL", true}}},
        {"\"a\",", {{"a", true}, {"", false}}},
        {"\"\",\"\"", {{"", true}, {"", true}}},
        {"\"x,y\",\"a\\\"b\",\"c\\\\n\"", {{"x,y", true}, {"a\"b", true}, {"c\\n", true}}},
        {"\"\\0\\r\\n\"", {{QByteArray("\0\r\n", 3), true}}},
        {" \"  padded \" ", {{"  padded ", true}}},
    };
    for (const auto &c : cases) {
        const auto cells = SplitRowLine(c.line);
        // An ASSERT, because the loop below indexes both lists by the same number.
        ASSERT_EQ(cells.size(), c.cells.size()) << c.line.constData();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].Value, c.cells[i].first) << c.line.constData();
            EXPECT_EQ(cells[i].Quoted, c.cells[i].second) << c.line.constData();
        }
    }
}

TEST(TunnelReplies, TextForm)
{
    // Two results, divided by an empty line: a result set with three columns and three rows, then
    // a statement that has counts alone. The third column's name holds escaped quotes and
    // backslashes, which must be undone exactly once.
    const QByteArray data = "Affected-Rows=-1\nInsert-Id=0\nFields:\n"
                            "name=\"id\",table=\"t\",length=11,max_length=1,type=int,decimals=0,Flag=not_null,Flag=primary_key,Flag=odd\n"
                            "name=\"v,w\",table=\"t\",length=12,type=real,decimals=-1\n"
                            R"(name="LENGTH(\"a\\\"b\"),\\n\\0",table="",length=10,type=int)" "\n"
                            "Rows:\n\"1\",\"abc\",\"3\"\n\"2\",NULL,\"3\"\n\"3\",\"NULL\",\"3\"\n\n"
                            "Affected-Rows=2\nInsert-Id=7\nInfo=\"Rows matched: 2\"\n\n";
    TReply reply;
    QString error;
    ASSERT_TRUE(ParseReply(TextReply(data, "ErrNo=0\nError=\nAffected-Rows=2\nInsert-Id=0"), reply, error)) << error.toStdString();
    EXPECT_FALSE(reply.Xml);
    // Both results come from the data; the counts in the header block do not add a third.
    ASSERT_EQ(reply.Results.size(), 2u);
    const TResult &first = reply.Results[0];
    ASSERT_EQ(first.Fields.size(), 3u);
    // An int of length 11 is read as 64-bit, as in the table of TypeCodes.
    EXPECT_EQ(first.Fields[0].Type, 8);
    // not_null is 1 and primary_key is 2. The text form passes over the unknown flag "odd", which
    // the XML form refuses.
    EXPECT_EQ(first.Fields[0].Flags, 0x3u);
    EXPECT_EQ(first.Fields[1].Name, QByteArray("v,w"));
    // The -1 on this real column must come out as 10, whereas the blob column in the XML test,
    // also given -1, expects 65533.
    EXPECT_EQ(first.Fields[1].Decimals, 10u);
    EXPECT_EQ(first.Fields[2].Name, QByteArray(R"(LENGTH("a\"b"),\n\0)"));
    ASSERT_EQ(first.Rows.Count(), 3u);
    // Offsets is one flat list, row after row. With three columns, row 1, column 1 is at 1 x 3 + 1
    // = 4, and row 2, column 1 is at 2 x 3 + 1 = 7. An offset of -1 marks NULL.
    EXPECT_EQ(first.Rows.Offsets[4], -1);  // NULL
    EXPECT_GE(first.Rows.Offsets[7], 0);   // the string 'NULL'
    EXPECT_EQ(reply.Results[1].AffectedRows, 2);
    EXPECT_EQ(reply.Results[1].InsertId, 7u);

    // The header length counts the bytes of the header block only, CRs removed.
    ASSERT_TRUE(ParseReply("ErrNo=0\r\nError=\r\nServer-Info=\"5.7\"\r\nTunnel-Info=2.0.9\r\n\r\n52\r\n", reply, error));
    // The 52 is the size of the block with line feeds alone: 8 + 7 + 18 + 18 for the four lines
    // and 1 for the empty one. Counting the CRs as well would give 57.
    EXPECT_EQ(reply.ServerInfo, QByteArray("5.7"));

    struct Bad {
        QByteArray body;
        const char *message;
    };
    // Each body breaks one rule. The first has a row of two cells for a single column, the second
    // a type without a code, the third a header block without ErrNo.
    const Bad bad[] = {
        {TextReply("Fields:\nname=\"a\",length=1,type=int\nRows:\n\"1\",\"2\"\n\n", "ErrNo=0"), "Unknown PHP Tunnel error"},
        {TextReply("Fields:\nname=\"a\",length=1,type=polygon\nRows:\n\n", "ErrNo=0"), "unknown column type"},
        {TextReply("", "Error=x"), "no error number"},
        // A section again: the rows would not fit the columns described.
        {TextReply("Fields:\nname=\"a\",length=1,type=int\nRows:\n\"1\"\nFields:\nname=\"b\",length=1,type=int\n\n", "ErrNo=0"),
         "repeats"},
        {TextReply("Fields:\nname=\"a\",length=1,type=int\nRows:\n\"1\"\nRows:\n\"2\"\n\n", "ErrNo=0"), "repeats"},
        {"ErrNo=0\n\nabc\n", "header length"},
        {"<html>oops</html>", "header length"},
    };
    for (const auto &b : bad) {
        EXPECT_FALSE(ParseReply(b.body, reply, error)) << b.body.constData();
        // Just a piece of the message is compared, so the wording around it may change.
        EXPECT_TRUE(error.contains(QLatin1String(b.message))) << error.toStdString();
    }
    // A header length beyond the text is held to the text.
    EXPECT_TRUE(ParseReply("ErrNo=0\n\n99999\n", reply, error));
}

TEST(TunnelReplies, XmlForm)
{
    // XML 1.0 cannot carry a zero byte, so the relay writes such bytes as character references and
    // escapes their ampersand: "&amp;#0;" is "&#0;" after the XML parser and byte 0 after the
    // reader. A "&#" of the value itself has its ampersand sent as "&#38;", so "&amp;#38;#10;"
    // ends as the five characters "&#10;", not as a line feed. In the last cell the closing
    // "&#38;" has no "#" after it and therefore stays as it is.
    const QByteArray body =
        "  <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<mysql>\n"
        "<result><errno>0</errno><affected_rows>-1</affected_rows><insert_id>0</insert_id>\n"
        " <fields><field><name>id</name><table>t</table><length>20</length><max_length>1</max_length><type>INT</type>"
        "<flags><flag>NOT_NULL</flag><flag>unsigned</flag></flags></field>"
        "<field><name>v</name><table>t</table><def>d</def><length>65535</length><max_length>3</max_length><type>blob</type>"
        "<decimals>-1</decimals></field></fields>\n"
        " <rows><row><c>1</c><c>a&amp;#0;b&amp;#10;\xfc&amp;#150;</c></row><row><c>2</c><c null=\"1\"/></row>"
        "<row><c>3</c><c></c></row><row><c>4</c><c>&amp;#38;#10;&amp;#38;#38;#&amp;&amp;#10;&amp;#38;</c></row></rows></result>\n"
        "<result><errno>1146</errno><error>Table 'x' doesn't exist</error></result>\n"
        "<database>db2</database></mysql>";
    TReply reply;
    QString error;
    ASSERT_TRUE(ParseReply(body, reply, error)) << error.toStdString();
    EXPECT_TRUE(reply.Xml);
    ASSERT_EQ(reply.Results.size(), 2u);
    const TResult &first = reply.Results[0];
    ASSERT_EQ(first.Fields.size(), 2u);
    EXPECT_EQ(first.Fields[0].Type, 8);
    // NOT_NULL is 0x1 and unsigned is 0x20.
    EXPECT_EQ(first.Fields[0].Flags, 0x21u);
    EXPECT_EQ(first.Fields[1].Type, 252);
    EXPECT_EQ(first.Fields[1].Decimals, 65533u);
    EXPECT_TRUE(first.Fields[1].HasDef);
    // With two columns, cell c of row r is at 2 x r + c, so indexes 1, 3, 5 and 7 below are the
    // second cells of the four rows. Data holds the bytes of the cells, and Offsets and Lengths
    // say where each one lies.
    ASSERT_EQ(first.Rows.Count(), 4u);
    EXPECT_EQ(QByteArray(first.Rows.Data.constData() + first.Rows.Offsets[1], qsizetype(first.Rows.Lengths[1])),
              QByteArray("a\0b\n\xfc\x96", 6));
    EXPECT_EQ(first.Rows.Offsets[3], -1);
    // An empty element is an empty string of length 0; NULL needs the null attribute, as in the
    // row before.
    EXPECT_EQ(first.Rows.Lengths[5], 0u);
    // The relay's "&#38;#" is a "&#" of the value: only what the relay encoded is decoded.
    EXPECT_EQ(QByteArray(first.Rows.Data.constData() + first.Rows.Offsets[7], qsizetype(first.Rows.Lengths[7])),
              QByteArray("&#10;&#38;#&\n&#38;"));
    // An error inside a result belongs to that statement: the reply still parses and the result
    // before it is kept.
    EXPECT_EQ(reply.Results[1].ErrNo, 1146u);
    EXPECT_EQ(reply.Database, QByteArray("db2"));

    struct Bad {
        QByteArray body;
        const char *message;
    };
    // Ends inside an open field element, so each case that uses it goes on with the field's own
    // elements.
    const QByteArray head = "<?xml version=\"1.0\"?><mysql><result><fields><field>";
    // Each body breaks one rule: a wrong root element, a document that stops early, a missing
    // name, an unknown type or flag, a row wider than its columns, a length that is no number, and
    // elements that may appear just once.
    const Bad bad[] = {
        {"<?xml version=\"1.0\"?><other/>", "not valid content"},
        {"<?xml version=\"1.0\"?><mysql><result><errno>1", "not valid content"},
        {head + "<table>t</table><length>1</length><max_length>1</max_length><type>int</type></field></fields></result></mysql>",
         "XML miss the ParentNode name"},
        {head + "<name>a</name><table>t</table><length>1</length><max_length>1</max_length><type>spatial</type></field></fields></result></mysql>",
         "unknown field type (spatial)"},
        {head + "<name>a</name><table>t</table><length>1</length><max_length>1</max_length><type>int</type><flags><flag>odd</flag></flags></field></fields></result></mysql>",
         "unknown field flag (odd)"},
        {head + "<name>a</name><table>t</table><length>1</length><max_length>1</max_length><type>int</type></field></fields>"
                "<rows><row><c>1</c><c>2</c></row></rows></result></mysql>",
         "Unknown PHP Tunnel error"},
        {head + "<name>a</name><table>t</table><length>x</length><max_length>1</max_length><type>int</type></field></fields></result></mysql>",
         "no number"},
        // A section again: more columns than the rows were read with, or rows twice.
        {head + "<name>a</name><table>t</table><length>1</length><max_length>1</max_length><type>int</type></field></fields>"
                "<rows><row><c>1</c></row></rows><fields><field><name>b</name><table>t</table><length>1</length>"
                "<max_length>1</max_length><type>int</type></field></fields></result></mysql>",
         "repeats the element fields"},
        {head + "<name>a</name><table>t</table><length>1</length><max_length>1</max_length><type>int</type></field></fields>"
                "<rows><row><c>1</c></row></rows><rows><row><c>2</c></row></rows></result></mysql>",
         "repeats the element rows"},
        {"<?xml version=\"1.0\"?><mysql><rows><row><c>1</c></row></rows><result><rows><row/></rows><fields><field>"
         "<name>a</name><table>t</table><length>1</length><max_length>1</max_length><type>int</type></field></fields>"
         "<rows><row><c>1</c></row></rows></result></mysql>",
         "repeats the element rows"},
        {"<?xml version=\"1.0\"?><mysql><database>a</database><database>b</database></mysql>", "repeats the element database"},
    };
    for (const auto &b : bad) {
        EXPECT_FALSE(ParseReply(b.body, reply, error)) << b.body.constData();
        EXPECT_TRUE(error.contains(QLatin1String(b.message))) << error.toStdString();
    }
}

// ---- The HTTP side, against a scripted peer ----------------------------------------------

TEST(TunnelHttp, FailuresBecomeClientErrors)
{
    ClearProxies();
    struct Case {
        QByteArray answer;
        unsigned code;
        const char *message;
    };
    // Longer than the limit of 1000 bytes set before the loop, which the other answers stay below.
    const QByteArray longBody(5000, 'x');
    // The code tells what went wrong: 2203 for status 403, 2200 for another unexpected status,
    // 2202 when no complete reply arrived, 2000 for a reply that cannot be read, 2201 for a relay
    // that is too old, 2020 for one that is too large. The fifth answer promises 500 bytes and
    // sends fewer, so it has to count as incomplete and not as bad XML.
    const Case cases[] = {
        {ScriptedPeer::Answer(403, "denied"), 2203, "Access denied (403)"},
        {ScriptedPeer::Answer(500, "boom"), 2200, "Unknown PHP Tunnel error"},
        {ScriptedPeer::Answer(302, "", "Location: http://127.0.0.1:1/elsewhere\r\n"), 2200, "Unknown PHP Tunnel error"},
        {ScriptedPeer::Answer(200, ""), 2202, "Can't connect to MySQL server through PHP Tunnel"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<?xml version=\"1.0\"?><mysql>", 2202, "through PHP Tunnel"},
        {ScriptedPeer::Answer(200, "<!DOCTYPE html><html>Fatal error</html>"), 2000, "header length"},
        {ScriptedPeer::Answer(200, "<?xml version=\"1.0\"?><mysql><server_info>"), 2000, "not valid content"},
        {ScriptedPeer::Answer(200, "<?xml version=\"1.0\"?><mysql><host_info>h</host_info><tunnel_info>2.0.9</tunnel_info></mysql>"),
         2000, "XML miss the ParentNode server_info"},
        {ScriptedPeer::Answer(200, QByteArray(XmlConnectReply).replace("2.0.9", "1.1.14")), 2201, "is too old"},
        {ScriptedPeer::Answer(200, QByteArray(XmlConnectReply).replace("2.0.9", "2.0.5")), 2201, "is too old"},
        {ScriptedPeer::Answer(200, TextReply("", "ErrNo=0\nError=\nServer-Info=5\nHost-Info=h\nTunnel-Info=2.0.8")), 2201, "is too old"},
        {ScriptedPeer::Answer(200, longBody), 2020, "larger than the limit of 1000 bytes"},
    };
    // The limit holds beyond this test's objects, so it has to be put back after the loop.
    SetMaxReplyBytes(1000);
    // The loop uses EXPECT throughout: a failing ASSERT would leave the test before the limit is
    // put back, and later tests would run with it.
    for (const auto &c : cases) {
        ScriptedPeer peer({c.answer});
        // A password in the address lets the loop check that no error text repeats it.
        Tunnel tunnel(peer.Url("alice:s3cret@"));
        EXPECT_FALSE(tunnel.ConnectAnywhere());
        EXPECT_EQ(tunnel.Errno(), c.code) << c.answer.left(60).constData();
        EXPECT_TRUE(tunnel.Error().contains(c.message)) << tunnel.Error().constData();
        EXPECT_FALSE(tunnel.Error().contains("s3cret")) << tunnel.Error().constData();
        EXPECT_EQ(peer.Requests().size(), 1u); // redirects are not followed
    }
    // 0 takes the small limit away again; the relay tests later read results of more than a
    // megabyte.
    SetMaxReplyBytes(0);

    // Nobody listening.
    Tunnel nobody("http://127.0.0.1:" + QByteArray::number(FreePort()) + "/relay.php", "2");
    // FreePort has closed its socket again, so the connection is refused at once and the short
    // timeout is just a backstop.
    EXPECT_FALSE(nobody.ConnectAnywhere());
    EXPECT_EQ(nobody.Errno(), 2202u);
    // An address that is no http address.
    Tunnel wrong("ftp://127.0.0.1/relay.php");
    EXPECT_FALSE(wrong.ConnectAnywhere());
    EXPECT_EQ(wrong.Errno(), 2202u);
}

TEST(TunnelHttp, RequestFieldsAndAuthentication)
{
    ClearProxies();
    // The first request is answered with this challenge, and the client must then repeat it with
    // its credentials. That makes three requests for one login and one query.
    const QByteArray challenge =
        "HTTP/1.1 401 X\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // The login is answered in XML and the query in the text form, so the client has to recognise
    // the form of each reply by itself.
    ScriptedPeer peer({challenge, ScriptedPeer::Answer(200, XmlConnectReply),
                       ScriptedPeer::Answer(200, TextReply("Fields:\nname=\"1\",table=\"\",length=1,type=int\nRows:\n\"1\"\n\n"
                                                                "Affected-Rows=4\n\n",
                                                                "ErrNo=0\nError="))});
    // The user info is percent-encoded in the address: "al%40ice" stands for al@ice and "p%3Aw"
    // for p:w. Both must be decoded before they go into the Authorization header.
    Tunnel tunnel(peer.Url("al%40ice:p%3Aw@"));
    tunnel.lib->mysql_options(tunnel.mysql, MYSQL_OPT_TUNNEL_CHARSET, "utf8mb4");
    // Host and password hold characters that mean something in a form; the exact comparison below
    // shows that they stay inside their fields.
    ASSERT_NE(tunnel.lib->mysql_real_connect(tunnel.mysql, "h&x=1", "u", "a&b+c#d%27 e", "db", 3307, nullptr, 0), nullptr)
        << tunnel.Error().constData();
    EXPECT_EQ(QByteArray(tunnel.lib->mysql_get_server_info(tunnel.mysql)), QByteArray("10.11.9-MariaDB"));
    ASSERT_EQ(tunnel.lib->mysql_real_query(tunnel.mysql, "SELECT 1; -- c\nUPDATE t SET a='%27';", 36), 0)
        << tunnel.Error().constData();
    // The first result has columns and no Affected-Rows line, so the count stays at -1.
    EXPECT_EQ(tunnel.lib->mysql_affected_rows(tunnel.mysql), my_ulonglong(-1));
    EXPECT_TRUE(tunnel.lib->mysql_more_results(tunnel.mysql));
    EXPECT_EQ(tunnel.lib->mysql_next_result(tunnel.mysql), 0);
    EXPECT_EQ(tunnel.lib->mysql_affected_rows(tunnel.mysql), 4u);
    EXPECT_FALSE(tunnel.lib->mysql_more_results(tunnel.mysql));
    // 0 from mysql_next_result means that a further result is ready, -1 that none is left.
    EXPECT_EQ(tunnel.lib->mysql_next_result(tunnel.mysql), -1);

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // requests[0] is the attempt that met the challenge; this is its repeat with credentials.
    const QByteArray &login = requests[1];
    EXPECT_TRUE(login.contains("User-Agent: Vellomarix\r\n"));
    EXPECT_TRUE(login.contains("Authorization: Basic " + QByteArray("al@ice:p:w").toBase64()));
    EXPECT_TRUE(login.startsWith("POST /relay.php HTTP/1.1"));
    const QByteArray form = login.mid(login.indexOf("\r\n\r\n") + 4);
    // The whole form is compared, so the names, the order and the encoding of the fields are all
    // fixed here. The 5 is the default timeout of Tunnel.
    EXPECT_EQ(form, QByteArray("host=h%26x%3D1&user=u&password=a%26b%2Bc%23d%2527%20e&database=db&port=3307"
                               "&clientflag=0&timeout=5&function=mysql_real_connect&charset=utf8mb4"));
    const QByteArray query = requests[2].mid(requests[2].indexOf("\r\n\r\n") + 4);
    // The client splits the batch itself: the comment is gone, each statement keeps its semicolon,
    // and the number of statements follows them. The %27 inside the SQL goes out as %2527.
    EXPECT_TRUE(query.endsWith("&query_0=SELECT%201%3B&query_1=UPDATE%20t%20SET%20a%3D%27%2527%27%3B&query_count=2"))
        << query.constData();
}

TEST(TunnelHttp, CancelEndsAWaitingRequest)
{
    ClearProxies();
    // A peer that takes the connection (the kernel's backlog) but never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t size = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &size);

    Tunnel tunnel("http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)) + "/relay.php");
    // Checked before the thread starts: a failing ASSERT returns from the test, and destroying a
    // thread that was not joined ends the program.
    ASSERT_NE(tunnel.lib->mariadb_cancel, nullptr);
    // Starts as true, so the false expected below can come from the worker alone. It is read after
    // the join.
    bool connected = true;
    std::thread worker([&] { connected = tunnel.ConnectAnywhere(); });
    // Cancelled once the client has reached the peer, which never answers.
    pollfd pending{silent, POLLIN, 0};
    // The listening socket becomes readable when a connection is waiting in the backlog, so the
    // cancel cannot come before the client has connected. An EXPECT, as the worker must still be
    // joined if this fails.
    EXPECT_EQ(::poll(&pending, 1, 10000), 1);
    const auto start = std::chrono::steady_clock::now();
    // Called from this thread while the worker is blocked inside its request; that is the use the
    // function is tested for.
    tunnel.lib->mariadb_cancel(tunnel.mysql);
    worker.join();
    ::close(silent);
    EXPECT_FALSE(connected);
    // A cancelled request is reported as a lost connection, 2013, and not as 2202, the code for a
    // peer that could not be reached.
    EXPECT_EQ(tunnel.Errno(), 2013u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A crafted reply whose rows do not have the width of its columns is refused as a whole:
// nothing of it is handed out (read past the rows, it overflowed the row buffer).
TEST(TunnelHttp, ARepliesRowsMustFitItsColumns)
{
    ClearProxies();
    const QByteArray field = "<field><name>a</name><table>t</table><length>1</length><max_length>1</max_length>"
                             "<type>string</type></field>";
    // One column and two rows make two cells; the second fields element then claims three columns,
    // for which six cells would be needed.
    const QByteArray xml = "<?xml version=\"1.0\"?><mysql><result><errno>0</errno><fields>" + field
        + "</fields><rows><row><c>x</c></row><row><c>y</c></row></rows><fields>" + field + field + field
        + "</fields></result></mysql>";
    // The same in the text form: two rows of one cell, followed by a second section with two
    // columns.
    const QByteArray text = TextReply("Fields:\nname=\"a\",length=1,type=string\nRows:\n\"x\"\n\"y\"\n"
                                      "Fields:\nname=\"b\",length=1,type=string\nname=\"c\",length=1,type=string\n\n",
                                      "ErrNo=0\nError=");
    for (const QByteArray &crafted : {xml, text}) {
        ScriptedPeer peer({ScriptedPeer::Answer(200, XmlConnectReply), ScriptedPeer::Answer(200, crafted)});
        Tunnel tunnel(peer.Url());
        ASSERT_TRUE(tunnel.ConnectAnywhere()) << tunnel.Error().constData();
        // Empty, because 2000 is not below the bound Query uses for a refused statement: the reply
        // counts as a failed request.
        EXPECT_TRUE(tunnel.Query("SELECT a FROM t").empty());
        EXPECT_EQ(tunnel.Errno(), 2000u);
        EXPECT_TRUE(tunnel.Error().contains("repeat")) << tunnel.Error().constData();
        // The rows read before the repeated section was met must not be left on the handle.
        EXPECT_EQ(tunnel.lib->mysql_store_result(tunnel.mysql), nullptr);
    }
}

// A request that failed as a whole leaves nothing to read: the next result is -1, as after
// any failure in the client library.
TEST(TunnelHttp, NothingIsLeftAfterAFailedRequest)
{
    ClearProxies();
    // One failure is the server's, reported in a reply that reads well; the other is the web
    // server's, with no tunnel reply at all. Both must leave the handle in the same state.
    const QByteArray answers[] = {
        ScriptedPeer::Answer(200, TextReply("", "ErrNo=1064\nError=You have an error in your SQL syntax")),
        ScriptedPeer::Answer(500, "boom"),
    };
    for (const QByteArray &answer : answers) {
        ScriptedPeer peer({ScriptedPeer::Answer(200, XmlConnectReply), answer});
        Tunnel tunnel(peer.Url());
        ASSERT_TRUE(tunnel.ConnectAnywhere()) << tunnel.Error().constData();
        EXPECT_NE(tunnel.lib->mysql_real_query(tunnel.mysql, "SELECT 1; SELECT 2", 18), 0);
        EXPECT_NE(tunnel.Errno(), 0u);
        EXPECT_EQ(tunnel.lib->mysql_more_results(tunnel.mysql), 0);
        // It must be -1 here; 0 would tell the caller that a second result is ready for the second
        // statement.
        EXPECT_EQ(tunnel.lib->mysql_next_result(tunnel.mysql), -1) << answer.left(40).constData();
    }
}

// ---- Through the relay to the server ------------------------------------------------------

class TunnelRelay : public ::testing::TestWithParam<const char *> {
protected:
    // The parameter is the query string that chooses the reply form: empty for XML, "?form=text"
    // for the text form.
    QByteArray Url() const { return TheRelay().Url(GetParam()); }
};

TEST_P(TunnelRelay, ConnectsAndRefusesAWrongPassword)
{
    Tunnel tunnel(Url());
    ASSERT_TRUE(tunnel.Connect()) << tunnel.Error().constData();
    EXPECT_TRUE(QByteArray(tunnel.lib->mysql_get_server_info(tunnel.mysql)).contains("MariaDB"));
    // MariaDB servers can put "5.5.5-" before their version in the handshake; it must be gone by
    // the time the client reports it.
    EXPECT_FALSE(QByteArray(tunnel.lib->mysql_get_server_info(tunnel.mysql)).startsWith("5.5.5-"));
    EXPECT_FALSE(QByteArray(tunnel.lib->mysql_get_host_info(tunnel.mysql)).isEmpty());
    EXPECT_FALSE(QByteArray(tunnel.lib->mysql_character_set_name(tunnel.mysql)).isEmpty());
    EXPECT_EQ(tunnel.lib->mysql_ping(tunnel.mysql), 0);
    // 32358 reads as 3.23.58, the client version whose record layout the table uses. Fields
    // therefore go through NormalizeField before they are read.
    EXPECT_EQ(tunnel.lib->Version, 32358);

    // A password with the characters form encoding must carry (%27 must not become a quote).
    vx::test::SideConnection side;
    const QString odd = QStringLiteral("p&+#%27 =\u00fc'\"");
    // The process id keeps the accounts of test programs running at the same time apart.
    const QString account = QStringLiteral("vx_tunnel_odd_%1").arg(QCoreApplication::applicationPid());
    // arg() replaces the lowest numbered marker, %1, and leaves the %27 of the password alone. The
    // single quote is escaped for the SQL literal and is the same character as in odd.
    side.Query(QStringLiteral("CREATE OR REPLACE USER '%1'@'%' IDENTIFIED BY 'p&+#%27 =\u00fc\\'\"'").arg(account));
    {
        // The block closes this connection before the account is dropped.
        Tunnel oddLogin(Url());
        const auto &server = TestServer();
        const QByteArray password = odd.toUtf8();
        EXPECT_NE(oddLogin.lib->mysql_real_connect(oddLogin.mysql, server.Host.toUtf8().constData(),
                                                   account.toUtf8().constData(), password.constData(), nullptr,
                                                   server.Port, nullptr, 0),
                  nullptr)
            << oddLogin.Error().constData();
    }
    side.Query(QStringLiteral("DROP USER '%1'@'%'").arg(account));

    Tunnel wrong(Url());
    EXPECT_FALSE(wrong.Connect(QStringLiteral("certainly-not-the-password")));
    // The server's own number comes through unchanged; 2203 would mean that the web server refused
    // the request.
    EXPECT_EQ(wrong.Errno(), 1045u);
    EXPECT_TRUE(wrong.Error().contains("Access denied")) << wrong.Error().constData();
}

TEST_P(TunnelRelay, Values)
{
    Tunnel tunnel(Url());
    ASSERT_TRUE(tunnel.Connect()) << tunnel.Error().constData();
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    struct Case {
        QByteArray expression;
        Value expected;
    };
    // The expressions are escaped twice, for C++ and for SQL: the SQL text has two backslashes
    // where the stored value has one. The last case sends all 256 byte values, among them those
    // XML cannot carry.
    const Case cases[] = {
        {"1", QByteArray("1")},
        {"NULL", std::nullopt},
        {"'NULL'", QByteArray("NULL")},
        {"''", QByteArray("")},
        {"' a '", QByteArray(" a ")},
        {"'x,y'", QByteArray("x,y")},
        {"'a\"b'", QByteArray("a\"b")},
        {"'back\\\\slash\\\\n'", QByteArray("back\\slash\\n")},
        {"'line\\r\\nbreak'", QByteArray("line\r\nbreak")},
        {"'<&>'", QByteArray("<&>")},
        // Stored markup: the text of a character reference is the value's own.
        {"'&#10;&#0;&#150;&#38;#&&#'", QByteArray("&#10;&#0;&#150;&#38;#&&#")},
        {"UNHEX('" + all.toHex() + "')", all},
    };
    for (const auto &c : cases) {
        // The empty string is put last on purpose: in the text form the end of the line follows it
        // directly, where a reader could take it for a missing cell.
        const auto outcomes = tunnel.Query("SELECT " + c.expression + ", ''");
        ASSERT_EQ(outcomes.size(), 1u) << c.expression.constData() << tunnel.Error().constData();
        ASSERT_EQ(outcomes[0].Rows.size(), 1u) << c.expression.constData();
        // Compares optionals, so NULL and the string 'NULL' cannot pass for each other.
        EXPECT_EQ(outcomes[0].Rows[0][0], c.expected) << c.expression.left(40).constData();
        EXPECT_EQ(outcomes[0].Rows[0][1], Value(QByteArray(""))); // an empty last value is a value
    }
}

// Column names and messages keep their quotes and backslashes in both forms.
TEST_P(TunnelRelay, NamesAndMessagesKeepTheirBytes)
{
    Tunnel tunnel(Url());
    ASSERT_TRUE(tunnel.Connect()) << tunnel.Error().constData();
    // Within backticks a backslash is an ordinary character, so `x\ny` is a name of four
    // characters and no line feed may appear in it.
    const QByteArray sql = R"(SELECT LENGTH("a\"b"), 1 AS `x\ny`, 2 AS `p\0q`, 3 AS `"\\"`)";
    ASSERT_EQ(tunnel.lib->mysql_real_query(tunnel.mysql, sql.constData(), sql.size()), 0) << tunnel.Error().constData();
    MYSQL_RES *result = tunnel.lib->mysql_store_result(tunnel.mysql);
    ASSERT_NE(result, nullptr) << tunnel.Error().constData();
    const char *expected[] = {R"(LENGTH("a\"b"))", R"(x\ny)", R"(p\0q)", R"("\\")"};
    // Checked first, since the loop below uses the length of the expected list as its bound.
    ASSERT_EQ(tunnel.lib->mysql_num_fields(result), std::size(expected));
    for (unsigned i = 0; i < std::size(expected); ++i) {
        MYSQL_FIELD field;
        tunnel.lib->NormalizeField(tunnel.lib->mysql_fetch_field_direct(result, i), field);
        EXPECT_EQ(QByteArray(field.name), QByteArray(expected[i]));
    }
    tunnel.lib->mysql_free_result(result);

    const auto outcomes = tunnel.Query(R"(SELECT * FROM mysql.`no\such"\n\0table`)");
    ASSERT_EQ(outcomes.size(), 1u) << tunnel.Error().constData();
    EXPECT_EQ(outcomes[0].ErrNo, 1146u);
    EXPECT_TRUE(outcomes[0].Error.contains(R"(no\such"\n\0table)")) << outcomes[0].Error.constData();
}

TEST_P(TunnelRelay, StatementsResultsAndErrors)
{
    vx::test::TestDatabase db;
    Tunnel tunnel(Url());
    ASSERT_TRUE(tunnel.Connect(TestServer().Password, db.Name())) << tunnel.Error().constData();

    auto outcomes = tunnel.Query("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(20)); "
                                 "INSERT INTO t (v) VALUES ('a'), ('b'), ('c'); UPDATE t SET v = 'z' WHERE id > 1; "
                                 "SELECT id, v FROM t ORDER BY id; DELETE FROM t WHERE id = 3");
    ASSERT_EQ(outcomes.size(), 5u) << tunnel.Error().constData();
    // Three rows were inserted, and the insert id is the first one generated, not the last.
    EXPECT_EQ(outcomes[1].AffectedRows, 3u);
    EXPECT_EQ(outcomes[1].InsertId, 1u);
    EXPECT_EQ(outcomes[2].AffectedRows, 2u);
    EXPECT_TRUE(outcomes[3].HasResultSet);
    // The count of the SELECT is -1 and not 3, so a caller takes the number of rows from the
    // result itself.
    EXPECT_EQ(outcomes[3].AffectedRows, my_ulonglong(-1));
    ASSERT_EQ(outcomes[3].Rows.size(), 3u);
    EXPECT_EQ(outcomes[3].Rows[2][1], Value(QByteArray("z")));
    EXPECT_EQ(outcomes[4].AffectedRows, 1u);

    // Column descriptions come as 3.23 records that the table normalizes.
    ASSERT_EQ(tunnel.lib->mysql_real_query(tunnel.mysql, "SELECT id, v FROM t", 19), 0);
    MYSQL_RES *result = tunnel.lib->mysql_store_result(tunnel.mysql);
    ASSERT_NE(result, nullptr);
    MYSQL_FIELD field;
    tunnel.lib->NormalizeField(tunnel.lib->mysql_fetch_field_direct(result, 0), field);
    EXPECT_STREQ(field.name, "id");
    EXPECT_STREQ(field.table, "t");
    EXPECT_EQ(field.type, 8); // INT has length 11
    // 0x203 is NOT NULL (1), primary key (2) and auto increment (0x200).
    EXPECT_EQ(field.flags & 0x203u, 0x203u);
    // mysql_fetch_field_direct did not move the field cursor, so this first fetch gives id again,
    // the second gives v, and the third returns null.
    tunnel.lib->NormalizeField(tunnel.lib->mysql_fetch_field(result), field);
    tunnel.lib->NormalizeField(tunnel.lib->mysql_fetch_field(result), field);
    EXPECT_STREQ(field.name, "v");
    EXPECT_EQ(field.type, 254);
    EXPECT_EQ(tunnel.lib->mysql_fetch_field(result), nullptr);
    EXPECT_EQ(tunnel.lib->mysql_num_rows(result), 2u);
    // Row numbers start at 0, so the next fetch gives the second row, whose id is 2.
    tunnel.lib->mysql_data_seek(result, 1);
    MYSQL_ROW row = tunnel.lib->mysql_fetch_row(result);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "2");
    tunnel.lib->mysql_free_result(result);

    // A failing statement is reported against itself; the ones before it ran.
    outcomes = tunnel.Query("SELECT 1; SELECT * FROM no_such_table; SELECT 3");
    // Query stops at the failing statement, so SELECT 3 adds no outcome.
    ASSERT_EQ(outcomes.size(), 2u) << tunnel.Error().constData();
    EXPECT_EQ(outcomes[0].Rows.size(), 1u);
    EXPECT_EQ(outcomes[1].ErrNo, 1146u);
    EXPECT_TRUE(outcomes[1].Error.contains("no_such_table")) << outcomes[1].Error.constData();

    // A procedure's extra results are drained: one answer per statement.
    tunnel.Query("CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END");
    outcomes = tunnel.Query("CALL p(); SELECT 'after'");
    // The procedure selects twice, yet it takes up one outcome, and the statement after it is
    // found at index 1.
    ASSERT_EQ(outcomes.size(), 2u) << tunnel.Error().constData();
    EXPECT_EQ(outcomes[1].Rows[0][0], Value(QByteArray("after")));

    // A larger result arrives whole.
    outcomes = tunnel.Query("SELECT seq, REPEAT('x', 50) FROM seq_1_to_20000");
    ASSERT_EQ(outcomes.size(), 1u) << tunnel.Error().constData();
    ASSERT_EQ(outcomes[0].Rows.size(), 20000u);
    EXPECT_EQ(outcomes[0].Rows.back()[0], Value(QByteArray("20000")));

    // The relay never reads its own files for the server.
    outcomes = tunnel.Query("LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE t");
    // Either way of refusing is accepted: a failed request, which leaves no outcomes, or an
    // outcome with an error number.
    EXPECT_TRUE(outcomes.empty() || outcomes[0].ErrNo != 0);
    EXPECT_NE(tunnel.Errno(), 0u);

    // Escaping as the other providers do it.
    char escaped[32];
    // The length 9 is passed because the input holds a zero byte. Seven of the nine characters are
    // doubled and the byte 0x1a is left alone, so 15 bytes come out; the buffer has room for the
    // worst case of 2 x 9 + 1.
    const unsigned long n = tunnel.lib->mysql_real_escape_string(tunnel.mysql, escaped, "a'b\"\\\0\n\r\x1a", 9);
    EXPECT_EQ(QByteArray(escaped, qsizetype(n)), QByteArray("a\\'b\\\"\\\\\\0\\n\\r\x1a"));
}

// The client library's statement table through the relay, as far as the tunnel can tell it.
TEST_P(TunnelRelay, StatementTableGivesWhatTheClientLibraryGives)
{
    // The relay keeps no session, so each side works in tables of a database of its own.
    vx::test::TestDatabase libraryDb, tunnelDb;
    auto library = vx::test::NewTestConnection();
    library->SetDatabaseName(libraryDb.Name());
    library->Open();
    library->SetCharset(QStringLiteral("utf8mb4"));
    Tunnel tunnel(Url());
    tunnel.lib->mysql_options(tunnel.mysql, MYSQL_OPT_TUNNEL_CHARSET, "utf8mb4");
    ASSERT_TRUE(tunnel.Connect(TestServer().Password, tunnelDb.Name())) << tunnel.Error().constData();

    // Each side names its own database in messages; the relay sends the statements of a
    // batch one by one, so a syntax error quotes less of the text that follows.
    const auto portable = [](QByteArray dump, const QString &database) {
        // The two databases have different names, so each side's own name becomes the same mark
        // before the dumps are compared.
        dump.replace(database.toUtf8(), "<db>");
        static const QRegularExpression near(QStringLiteral(" near '[^\n]*"));
        return QString::fromUtf8(dump).replace(near, QStringLiteral(" near ...")).toStdString();
    };
    // Runs the statement once on each side and compares the two dumps as text. Both sides must see
    // the same statements in the same order, as later ones depend on the tables and rows of
    // earlier ones.
    const auto same = [&](const QByteArray &sql) {
        const auto expected = portable(vx::test::DumpStatement(*library->Lib(), library->GetHandle(), sql, false, true), libraryDb.Name());
        const auto actual = portable(vx::test::DumpStatement(*tunnel.lib, tunnel.mysql, sql, false, true), tunnelDb.Name());
        EXPECT_EQ(actual, expected) << sql.toStdString();
    };
    // The setup goes through the comparison too, which also creates the tables in both databases.
    for (const QByteArray &sql : vx::test::StatementTableSetup(false))
        same(sql);
    // Not expressible through the relay: it answers each statement once, so a procedure's
    // further results are dropped; and it refuses local files itself, in its own words (both
    // are tested on their own above).
    const QSet<QString> notThroughTheRelay = {QStringLiteral("call"), QStringLiteral("local file refused")};
    for (const auto &c : vx::test::StatementTable()) {
        if (notThroughTheRelay.contains(QString::fromUtf8(c.what)))
            continue;
        // Adds the name of the table's row to a failure reported inside the helper, which on its
        // own would show the SQL alone.
        SCOPED_TRACE(c.what);
        same(c.sql);
    }
}

TEST_P(TunnelRelay, CurrentDatabaseFollowsUseAndFailedChanges)
{
    vx::test::TestDatabase first, second;
    Tunnel tunnel(Url());
    ASSERT_TRUE(tunnel.Connect(TestServer().Password, first.Name())) << tunnel.Error().constData();
    EXPECT_EQ(tunnel.Value1("SELECT DATABASE()"), first.Name().toUtf8());
    // The relay keeps no session: the next request must still run in the database USE chose.
    ASSERT_EQ(tunnel.Query("USE `" + second.Name().toUtf8() + "`").size(), 1u);
    EXPECT_EQ(tunnel.Value1("SELECT DATABASE()"), second.Name().toUtf8());

    // The failed change must not be remembered by the client: if it were, the next request would
    // ask for a database that does not exist.
    EXPECT_NE(tunnel.lib->mysql_select_db(tunnel.mysql, "no_such_database_here"), 0);
    EXPECT_EQ(tunnel.Errno(), 1049u);
    EXPECT_EQ(tunnel.Value1("SELECT DATABASE()"), second.Name().toUtf8());
    EXPECT_EQ(tunnel.lib->mysql_select_db(tunnel.mysql, first.Name().toUtf8().constData()), 0);
    EXPECT_EQ(tunnel.Value1("SELECT DATABASE()"), first.Name().toUtf8());
}

TEST_P(TunnelRelay, MalformedRequestsGetAnErrorReply)
{
    const auto &server = TestServer();
    // Complete and valid login fields, so that the last two cases can fail for their malformed
    // part alone.
    const QByteArray login = "host=" + FormEncode(server.Host.toUtf8()) + "&user=" + FormEncode(server.User.toUtf8())
        + "&password=" + FormEncode(server.Password.toUtf8()) + "&port=" + QByteArray::number(server.Port);
    // An unknown function, an empty form, a port that is no number, and a query_count of 2 with
    // one query. In the third case port is given twice, and PHP keeps the later value, "abc".
    const QByteArray cases[] = {
        "function=mysql_drop_everything",
        "",
        login + "&port=abc&function=mysql_real_connect",
        login + "&function=mysql_real_query&query_count=2&query_0=SELECT%201",
    };
    const QByteArray path = "/vellomarix-tunnel.php" + QByteArray(GetParam());
    for (const auto &form : cases) {
        TReply reply;
        QString error;
        const QByteArray body = RawPost(TheRelay().Port(), path, form);
        // The refusal must itself be a well-formed reply in the form that was asked for, so that a
        // client can show its message.
        ASSERT_TRUE(ParseReply(body, reply, error)) << form.constData() << ": " << error.toStdString() << body.constData();
        EXPECT_EQ(reply.ErrNo, 2000u) << form.constData();
        EXPECT_TRUE(reply.Error.startsWith("Malformed tunnel request")) << reply.Error.constData();
        EXPECT_TRUE(reply.Results.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, TunnelRelay, ::testing::Values("", "?form=text"),
                         [](const auto &info) { return std::string(info.param[0] ? "Text" : "Xml"); });

// Through the connection, once the connection's table creation knows the tunnel.
TEST(TunnelConnection, RunsThroughTheConnection)
{
    const QByteArray url = TheRelay().Url();
    ASSERT_NO_THROW(TMySQLLibrary::Create(ltPHP, QString::fromUtf8(url)));
    vx::test::TestDatabase first, second;
    auto connection = vx::test::NewTestConnection();
    connection->SetLibraryType(ltPHP);
    // For this library type the library name holds the relay's address. Type and address are both
    // set before Open, which uses them.
    connection->LibraryName = QString::fromUtf8(url);
    connection->SetDatabaseName(first.Name());
    connection->Open();
    ASSERT_TRUE(connection->Connected());
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (a INT); INSERT INTO t VALUES (1), (2)"));
    // CREATE TABLE adds nothing, and the INSERT brings two rows.
    EXPECT_EQ(connection->LastExecution().RowsAffected, 2);
    connection->ExecuteSQL(QStringLiteral("USE `%1`").arg(second.Name()));
    EXPECT_EQ(connection->DatabaseName(), second.Name());
    EXPECT_EQ(vx::test::QueryValue(*connection, QStringLiteral("SELECT DATABASE()")), second.Name());
    // Table t exists in the first database alone, so the failure shows that statements really run
    // in the second one.
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("SELECT * FROM t")), EMySQLError);
    // A failed change keeps the database that works.
    EXPECT_THROW(connection->SetDatabaseName(QStringLiteral("no_such_database_here")), EMySQLError);
    EXPECT_EQ(vx::test::QueryValue(*connection, QStringLiteral("SELECT DATABASE()")), second.Name());
    connection->SetDatabaseName(first.Name());
    // Finds the two rows from the start, so the change back reached the server and did not just
    // alter the connection's property.
    EXPECT_EQ(vx::test::QueryValue(*connection, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("2"));
    connection->Close();
}

// Text columns (TEXT, JSON, binary collations) read in the connection's character set through
// the tunnel as through the other providers, and byte columns stay bytes.
TEST(TunnelConnection, TextColumnsReadAsTheOtherProvidersReadThem)
{
    vx::test::TestDatabase db;
    vx::test::SideConnection side;
    // The character set is fixed, so the server's default does not matter. The columns with a
    // binary collation are the hard ones: they hold text, but their description resembles that of
    // the byte columns.
    side.Query(QStringLiteral("CREATE TABLE `%1`.t (tx TEXT, js JSON, vb VARCHAR(20) COLLATE utf8mb4_bin, "
                              "tb TEXT COLLATE utf8mb4_bin, vc VARCHAR(20), bin VARBINARY(10), bl BLOB) CHARACTER SET utf8mb4")
                   .arg(db.Name()));
    side.Query(QStringLiteral("INSERT INTO `%1`.t VALUES ('\u0416\u0438\u0437\u043D\u044C', '{\"a\": \"\u0416\"}', "
                              "'\u0416\u0438\u0437\u043D\u044C', '\u0416', '\u0416', x'00FF41', x'0001D0')")
                   .arg(db.Name()));
    // The order matters: the checks below address the columns by position, 0 for tx up to 6 for
    // bl.
    const QStringList columns = {QStringLiteral("tx"), QStringLiteral("js"), QStringLiteral("vb"), QStringLiteral("tb"),
                                 QStringLiteral("vc"), QStringLiteral("bin"), QStringLiteral("bl")};
    // Per provider: each column's type and what it reads as.
    std::vector<std::vector<std::pair<TFieldType, QString>>> read;
    // The order gives the positions in read: 0 for the client library, 1 for the direct
    // connection, 2 for the tunnel.
    for (const TMySQLLibraryType type : {ltDLL, ltDirect, ltPHP}) {
        auto connection = vx::test::NewTestConnection();
        connection->SetLibraryType(type);
        if (type == ltDirect)
            connection->LibraryName.clear();
        else if (type == ltPHP)
            connection->LibraryName = QString::fromUtf8(TheRelay().Url());
        connection->SetDatabaseName(db.Name());
        connection->Open();
        connection->SetCharset(QStringLiteral("utf8mb4"));
        TMySQLQuery query;
        query.SetConnection(connection.get());
        query.SetCommandText(QStringLiteral("SELECT * FROM t"));
        query.Open();
        // The reference is used within this round alone, as the next emplace_back may move the
        // elements.
        auto &values = read.emplace_back();
        for (const QString &column : columns) {
            const vx::TField &field = query.FieldByName(column);
            // Type and text are copied, so they stay usable after the query has been closed and
            // the connection is gone.
            values.emplace_back(field.DataType(), field.AsString());
        }
        query.Close();
    }
    // The tunnel's values are checked against fixed texts first; comparing the providers with each
    // other would not notice a mistake they all share.
    EXPECT_EQ(read[2][0].second, QStringLiteral("\u0416\u0438\u0437\u043D\u044C"));
    EXPECT_EQ(read[2][1].second, QStringLiteral("{\"a\": \"\u0416\"}"));
    EXPECT_EQ(read[2][2].second, QStringLiteral("\u0416\u0438\u0437\u043D\u044C"));
    EXPECT_EQ(read[2][0].first, TFieldType::ftWideString);
    EXPECT_EQ(read[2][6].first, TFieldType::ftBlob);
    // Compares the tunnel, at position 2, with each of the other two, column by column.
    for (std::size_t provider : {0u, 1u}) {
        for (int i = 0; i < columns.size(); ++i) {
            // Cast to int so that a failure prints the numbers of the two types.
            EXPECT_EQ(int(read[2][i].first), int(read[provider][i].first)) << columns[i].toStdString() << " " << provider;
            EXPECT_EQ(read[2][i].second, read[provider][i].second) << columns[i].toStdString() << " " << provider;
        }
    }
}
