// The built-in client against the client library beyond ordinary statements: values larger
// than one 16 MB packet, and the local Unix socket.

#include "access/MySQLConnection.h"
#include "access/native/MysqlProvider.h"
#include "tests/access/ConnectionFixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <stdexcept>

#include <sys/socket.h>

using namespace vx;
using namespace vx::test;

namespace {

// 20 MB in blocks of random bytes (every byte value, NULs and quotes among them) and of
// repeated text, so that compressed frames are both packed and sent as they are.
QByteArray BigValue()
{
    // 20 MB is 20971520 bytes, more than the 16777215 that one protocol packet can carry, so the
    // value has to be split and joined. Even-numbered blocks of 100000 bytes are random, odd ones
    // text.
    constexpr qsizetype size = 20 * 1024 * 1024, block = 100 * 1000;
    QByteArray value(size, Qt::Uninitialized);
    // A fixed start makes each run produce the same bytes. It must not be 0, since the shifts and
    // XORs would then yield 0 forever.
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qsizetype i = 0; i < size; ++i) {
        if ((i / block) % 2 == 0) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            value[i] = char(state >> 24);
        } else {
            // The text has 13 characters, so i % 13 never reaches the literal's terminating NUL.
            value[i] = "line of text\n"[i % 13];
        }
    }
    return value;
}

// The first value of each row.
QList<QByteArray> Fetch(const TMySQLLibrary &lib, MYSQL *mysql, const QByteArray &sql, bool streamed)
{
    // Failures come back as a one-item list with the message. Where one row is expected this
    // passes the check of the row count, and the comparison of the bytes then shows the message.
    if (lib.mysql_real_query(mysql, sql.constData(), sql.size()) != 0)
        return {"error " + QByteArray(lib.mysql_error(mysql))};
    MYSQL_RES *result = streamed ? lib.mysql_use_result(mysql) : lib.mysql_store_result(mysql);
    if (!result)
        return {"no result " + QByteArray(lib.mysql_error(mysql))};
    QList<QByteArray> values;
    // The lengths belong to the row just fetched and are needed because values may hold NUL bytes.
    while (MYSQL_ROW row = lib.mysql_fetch_row(result))
        values << (row[0] ? QByteArray(row[0], qsizetype(lib.mysql_fetch_lengths(result)[0])) : "NULL");
    lib.mysql_free_result(result);
    return values;
}

// A session keeps the max_allowed_packet it started with, so the server's 16 MB limit is
// raised only while the connection logs in. The lock keeps tests running in parallel from
// restoring each other's raised value.
std::unique_ptr<TMySQLConnection> ConnectWithLargePackets(TMySQLLibraryType type, bool compression,
                                                          const QString &database)
{
    // This session holds the lock, so the same connection has to release it. It is declared before
    // restore, hence destroyed after it, and still exists when the old value is put back.
    SideConnection side;
    // GET_LOCK answers 1 when granted and 0 after waiting 120 seconds in vain. A function that
    // returns a value cannot use the ASSERT macros, so it throws, which also fails the test.
    if (side.Value(QStringLiteral("SELECT GET_LOCK('vx_max_allowed_packet', 120)")) != QStringLiteral("1"))
        throw std::runtime_error("max_allowed_packet lock not granted");
    // Read under the lock: before it, this could be a value another test has raised, and restoring
    // that would leave the limit high.
    const QString old = side.Value(QStringLiteral("SELECT @@GLOBAL.max_allowed_packet"));
    side.Query(QStringLiteral("SET GLOBAL max_allowed_packet = 64 * 1024 * 1024"));
    struct Restore {
        SideConnection &side;
        const QString &old;
        ~Restore()
        {
            // An exception leaving a destructor would end the program, so a failure is reported to
            // the test instead.
            try {
                // The limit goes back before the lock is released, or the next holder could take
                // the raised value for the old one.
                side.Query(QStringLiteral("SET GLOBAL max_allowed_packet = %1").arg(old));
                side.Query(QStringLiteral("DO RELEASE_LOCK('vx_max_allowed_packet')"));
            } catch (const std::exception &e) {
                ADD_FAILURE() << "restoring max_allowed_packet failed: " << e.what();
            }
        }
    } restore{side, old};
    auto connection = NewTestConnection();
    connection->SetLibraryType(type);
    if (type == ltDirect)
        connection->LibraryName.clear();
    connection->Compression = compression;
    connection->SetDatabaseName(database);
    // Login happens here, while the limit is raised, so this session keeps 64 MB after restore has
    // run.
    connection->Open();
    return connection;
}

// (built-in client, compression); plain flags, so test names carry no enum bytes.
class BigValueTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    TestDatabase db;
};

TEST_P(BigValueTest, TravelsBothWaysUnchanged)
{
    const auto [builtIn, compression] = GetParam();
    const TMySQLLibraryType type = builtIn ? ltDirect : ltDLL;
    const auto connection = ConnectWithLargePackets(type, compression, db.Name());
    // Without this, a connection that came up with another client would test the wrong one and
    // could still pass.
    ASSERT_EQ(connection->Lib()->LibraryType, type);
    EXPECT_EQ(QueryBytes(*connection, "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS"
                                      " WHERE VARIABLE_NAME = 'COMPRESSION'"),
              compression ? "ON" : "OFF");
    // This is 64 * 1024 * 1024. The hex literal below takes two characters per byte, 41943040 in
    // all, so it fits; escaping at worst doubles the size as well.
    ASSERT_EQ(QueryBytes(*connection, "SELECT @@SESSION.max_allowed_packet"), "67108864");
    const QByteArray value = BigValue();
    const TMySQLLibrary &lib = *connection->Lib();
    MYSQL *mysql = connection->GetHandle();

    connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, b LONGBLOB) ENGINE=MyISAM"));
    // A hex literal through the connection's own statement path.
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1, x'%1')").arg(QLatin1String(value.toHex())));
    // An escaped literal through the provider's escaper, sent as raw bytes.
    QByteArray escaped(value.size() * 2 + 1, Qt::Uninitialized);
    // Each byte may need a backslash, and the escaper adds a terminating NUL, hence the buffer of
    // twice the size plus 1. The returned length leaves that NUL out, and the buffer is cut to it.
    escaped.truncate(qsizetype(lib.mysql_real_escape_string(mysql, escaped.data(), value.constData(),
                                                            static_cast<unsigned long>(value.size()))));
    const QByteArray insert = "INSERT INTO t VALUES (2, _binary'" + escaped + "')";
    // Frees a buffer of about 40 MB before the statement is sent.
    escaped = QByteArray();
    ASSERT_EQ(lib.mysql_real_query(mysql, insert.constData(), insert.size()), 0) << lib.mysql_error(mysql);
    EXPECT_EQ(lib.mysql_affected_rows(mysql), 1u);

    // What the server stored, checked there, so a wrong write is told apart from a wrong read.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(value, QCryptographicHash::Md5).toHex());
    SideConnection side;
    // The hashes come in id order, so the half that differs tells which way of writing went wrong.
    EXPECT_EQ(side.Value(QStringLiteral("SELECT GROUP_CONCAT(MD5(b) ORDER BY id) FROM `%1`.t").arg(db.Name())),
              md5 + QLatin1Char(',') + md5);

    // Fetch keeps just the first column, yet reading "b, id" makes the client find the small value
    // right behind 20 MB, and then the next row.
    const struct {
        const char *what;
        QByteArray sql;
        bool streamed;
        int rows;
    } reads[] = {
        {"hex row, buffered", "SELECT b FROM t WHERE id = 1", false, 1},
        {"escaped row, streamed", "SELECT b FROM t WHERE id = 2", true, 1},
        {"a small value after each", "SELECT b, id FROM t ORDER BY id", true, 2},
        {"both rows, buffered", "SELECT b FROM t ORDER BY id", false, 2},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(read.what);
        const QList<QByteArray> got = Fetch(lib, mysql, read.sql, read.streamed);
        ASSERT_EQ(got.size(), read.rows) << got.value(0).left(200).toStdString();
        for (const QByteArray &bytes : got) {
            EXPECT_EQ(bytes.size(), value.size());
            // Compared inside EXPECT_TRUE so that a mismatch prints 200 bytes, not two values of
            // 20 MB.
            EXPECT_TRUE(bytes == value) << bytes.left(200).toStdString();
        }
    }
    // The connection is still in step after the large packets.
    EXPECT_EQ(QueryBytes(*connection, "SELECT 'after'"), "after");
}

INSTANTIATE_TEST_SUITE_P(Providers, BigValueTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto &info) {
                             // For example (true, false) becomes BuiltInPlain. The four names must
                             // differ, as the test framework refuses duplicates.
                             return std::string(std::get<0>(info.param) ? "BuiltIn" : "Library")
                                 + (std::get<1>(info.param) ? "Compressed" : "Plain");
                         });

// ---- the local Unix socket

// The connection object hands no socket path to the provider, so the path goes to the
// table's connect entry directly.
struct Handle {
    // Members are destroyed after the destructor's body, so the library is still there when the
    // handle is closed through it.
    std::shared_ptr<TMySQLLibrary> lib;
    MYSQL *mysql = nullptr;
    explicit Handle(TMySQLLibraryType type)
        : lib(TMySQLLibrary::Create(type, type == ltDLL ? DefaultClientLibraryName : QString()))
    {
        mysql = lib->mysql_init(nullptr);
        // Connect options must be set after init and before the connect call, so the timeout of 5
        // seconds belongs here.
        lib->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, 5);
    }
    // Copying is deleted below because two owners would close the same handle twice.
    ~Handle() { lib->mysql_close(mysql); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool Connect(const char *host, const QByteArray &database, bool compression = false)
    {
        if (compression)
            lib->mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
        // Named variables keep the bytes alive while the connect call uses their raw pointers.
        const QByteArray socket = TestServer().Socket.toUtf8();
        const QByteArray user = TestServer().User.toUtf8(), password = TestServer().Password.toUtf8();
        // Without multi-statements the server would refuse a text such as "SELECT 1; SELECT 2" as
        // a syntax error.
        unsigned long flags = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
        if (compression)
            flags |= CLIENT_COMPRESS;
        return lib->mysql_real_connect(mysql, host, user.constData(), password.constData(), database.constData(),
                                       0, socket.constData(), flags)
            != nullptr;
    }

    int SocketFamily() const
    {
        // sockaddr_storage has room for an address of any family. A failed call gives -1, which
        // never equals AF_UNIX.
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(lib->mysql_get_socket(mysql), reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return -1;
        return address.ss_family;
    }

    // Each result's rows, or its affected rows, insert id and info, or the error.
    QByteArray Dump(const QByteArray &sql)
    {
        const TMySQLLibrary &l = *lib;
        QByteArray out;
        // Just the error number, so messages worded differently do not count as a difference.
        const auto error = [&] { out += "error " + QByteArray::number(l.mysql_errno(mysql)) + "\n"; };
        if (l.mysql_real_query(mysql, sql.constData(), sql.size()) != 0) {
            error();
            return out;
        }
        for (;;) {
            if (MYSQL_RES *result = l.mysql_store_result(mysql)) {
                const unsigned int columns = l.mysql_num_fields(result);
                while (MYSQL_ROW row = l.mysql_fetch_row(result)) {
                    out += "row";
                    for (unsigned int c = 0; c < columns; ++c)
                        out += row[c] ? " '" + QByteArray(row[c], qsizetype(l.mysql_fetch_lengths(result)[c])) + "'"
                                      : QByteArray(" NULL");
                    out += "\n";
                }
                out += "rows " + QByteArray::number(l.mysql_num_rows(result)) + "\n";
                l.mysql_free_result(result);
            } else if (l.mysql_errno(mysql) != 0) {
                error();
            } else {
                const char *info = l.mysql_info(mysql);
                out += "ok affected " + QByteArray::number(qlonglong(l.mysql_affected_rows(mysql))) + " insert id "
                    + QByteArray::number(l.mysql_insert_id(mysql)) + " info " + (info ? info : "-") + "\n";
            }
            if (!l.mysql_more_results(mysql))
                break;
            const int next = l.mysql_next_result(mysql);
            if (next > 0)
                error();
            if (next != 0)
                break;
        }
        return out;
    }
};

TEST(LocalSocket, BuiltInClientConnectsThroughThePath)
{
    ASSERT_FALSE(TestServer().Socket.isEmpty());
    TestDatabase db;
    const struct {
        const char *what;
        const char *host;
    } cases[] = {
        {"no host", nullptr},
        {"localhost", "localhost"},
        {"dot", "."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Handle direct(ltDirect);
        ASSERT_TRUE(direct.Connect(c.host, db.Name().toUtf8())) << direct.lib->mysql_error(direct.mysql);
        // Tells the socket from TCP, through which a server on the same machine could be reached
        // as well.
        EXPECT_EQ(direct.SocketFamily(), AF_UNIX);
        // The server sees a local client.
        EXPECT_EQ(direct.Dump("SELECT USER() LIKE '%@localhost'"), "row '1'\nrows 1\n");
    }
}

TEST(LocalSocket, StatementsGiveWhatTheClientLibraryGives)
{
    TestDatabase db;
    for (const bool compression : {false, true}) {
        SCOPED_TRACE(compression ? "compressed" : "plain");
        // New sessions for each round: a temporary table is private to its session, so both
        // clients can create t in the same database without clashing.
        Handle library(ltDLL), direct(ltDirect);
        ASSERT_TRUE(library.Connect(nullptr, db.Name().toUtf8(), compression))
            << library.lib->mysql_error(library.mysql);
        ASSERT_TRUE(direct.Connect(nullptr, db.Name().toUtf8(), compression))
            << direct.lib->mysql_error(direct.mysql);
        ASSERT_EQ(direct.SocketFamily(), AF_UNIX);
        ASSERT_EQ(library.SocketFamily(), AF_UNIX);
        // Later statements rely on earlier ones: the insert gives ids 1 to 3, the update with id >
        // 1 affects 2 rows, and the delete in the batch affects 1.
        const char *cases[] = {
            "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'COMPRESSION'",
            "CREATE TEMPORARY TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(20))",
            "INSERT INTO t (v) VALUES ('a'), (NULL), ('c')",
            "SELECT id, v FROM t ORDER BY id",
            "UPDATE t SET v = 'z' WHERE id > 1",
            "SELECT 1; SELECT 'x', NULL; DELETE FROM t WHERE id = 1",
            "SELECT * FROM no_such_table",
            "SELECT seq, REPEAT('y', seq % 100) FROM seq_1_to_2000",
        };
        for (const char *sql : cases) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(direct.Dump(sql).toStdString(), library.Dump(sql).toStdString());
        }
    }
}

} // namespace
