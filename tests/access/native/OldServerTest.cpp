// The built-in client against what old servers send: the two-round login of 4.1.0, error
// packets without a number (protocol 9) or without a state (4.0), an empty reply, and a
// database change to no name. A scripted server stands in for them.

#include "access/MySQLLibrary.h"
#include "access/native/MysqlProvider.h"
#include "access/native/MysqlScramble.h"
#include "tests/access/native/FakeServer.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

const QByteArray Password = "secret";

QByteArray Greeting(quint8 protocol, const QByteArray &version, quint16 capabilities, bool full)
{
    QByteArray greeting(1, char(protocol));
    greeting += version;
    greeting.append('\0');
    greeting += QByteArray("\x07\0\0\0" "abcdefgh", 12);
    if (protocol == 9) {
        greeting.append('\0');
        greeting.append(char(capabilities & 0xFF)).append(char(capabilities >> 8));
        return greeting;
    }
    greeting.append('\0');
    greeting.append(char(capabilities & 0xFF)).append(char(capabilities >> 8));
    if (full) {
        greeting += QByteArray("\x08\x02\0", 3); // charset, status
        greeting.append(13, '\0');
    }
    return greeting;
}

// 4.1.0 offers the 4.1 protocol and the secure scramble but sends only 8 seed bytes.
const QByteArray Greeting410 = Greeting(10, "4.1.0-alpha-log", 0xA20D, true);
// 4.0: neither the 4.1 protocol nor the secure scramble; transactions.
const QByteArray Greeting40 = Greeting(10, "4.0.27-log", 0x202D, true);
const QByteArray Greeting9 = Greeting(9, "3.22.32", 0x0005, false);

struct Outcome {
    bool connected = false;
    unsigned int error = 0;
    QByteArray text;
};

// Logs in with user "u" and Password, then runs the action when the login succeeded.
Outcome LogIn(FakeServer &server, bool oldAuth,
            const std::function<void(const TMySQLLibrary &, MYSQL *)> &action = {})
{
    const auto lib = TMySQLLibrary::Create(ltDirect, QString());
    MYSQL *mysql = lib->mysql_init(nullptr);
    lib->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, 5);
    if (oldAuth)
        lib->mysql_options(mysql, native::VX_OPT_ALLOW_OLD_AUTH, "1");
    Outcome outcome;
    outcome.connected = lib->mysql_real_connect(mysql, "127.0.0.1", "u", Password.constData(), nullptr,
                                                server.Port(), nullptr, 0)
        != nullptr;
    if (outcome.connected && action)
        action(*lib, mysql);
    outcome.error = lib->mysql_errno(mysql);
    outcome.text = lib->mysql_error(mysql);
    lib->mysql_close(mysql);
    return outcome;
}

const QByteArray Ok = QByteArray("\0\0\0\x02\0\0\0", 7);

TEST(OldServer, FourOneZeroLogsInInTwoRounds)
{
    const QByteArray x = QByteArray::fromHex("00112233445566778899aabbccddeeff01234567");
    const struct {
        const char *what;
        QByteArray reply; // the server's second round: 4 salt bytes and 20 bytes
        bool oldAuth, connected;
        unsigned int error;
    } cases[] = {
        {"salted SHA-1", "SALT" + x, false, true, 0},
        {"pre-4.1 password", "*alt" + x, true, true, 0},
        {"pre-4.1 password not allowed", "*alt" + x, false, false, 2049},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<QByteArray> login, answer;
        FakeServer server([&](FakeServer &s) {
            s.Send(0, Greeting410);
            login = s.Read();
            s.Send(2, c.reply);
            answer = s.Read();
            if (answer && answer->size() == 20)
                s.Send(4, Ok);
            s.Read();
        });
        const Outcome outcome = LogIn(server, c.oldAuth);
        EXPECT_EQ(outcome.connected, c.connected) << outcome.text.toStdString();
        EXPECT_EQ(outcome.error, c.error) << outcome.text.toStdString();
        ASSERT_TRUE(login.has_value());
        // The 4.1 header, the user, then eight "x" in place of the scramble.
        EXPECT_EQ(login->mid(32, 11), QByteArray("u\0xxxxxxxx\0", 11));
        if (c.connected) {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->toHex(), native::Scramble410(Password, c.reply).toHex());
        }
    }
}

TEST(OldServer, ErrorPacketsWithoutNumberOrState)
{
    const struct {
        const char *what;
        QByteArray greeting;
        bool afterLogin; // the error answers a statement, not the login
        QByteArray error;
        unsigned int code;
        const char *text;
    } cases[] = {
        {"protocol 9, login refused", Greeting9, false, "\xff" "Access denied for user: 'u@127.0.0.1'", 2000,
         "Access denied for user: 'u@127.0.0.1'"},
        {"protocol 9, statement failed", Greeting9, true, "\xff" "Table 'x.t' doesn't exist", 2000,
         "Table 'x.t' doesn't exist"},
        // Without the 4.1 protocol a "#" starts the text, not a state.
        {"4.0, text starting with #", Greeting40, true, "\xff\x7a\x04#12345 is no table", 1146, "#12345 is no table"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server([&](FakeServer &s) {
            s.Send(0, c.greeting);
            s.Read();
            if (!c.afterLogin) {
                s.Send(2, c.error);
                s.Read();
                return;
            }
            s.Send(2, c.greeting == Greeting9 ? QByteArray(3, '\0') : QByteArray("\0\0\0\x02\0", 5));
            s.Read();
            s.Send(1, c.error);
            s.Read();
        });
        const Outcome outcome = LogIn(server, true, [](const TMySQLLibrary &lib, MYSQL *m) {
            EXPECT_NE(lib.mysql_real_query(m, "SELECT * FROM t", 15), 0);
        });
        EXPECT_EQ(outcome.connected, c.afterLogin);
        EXPECT_EQ(outcome.error, c.code);
        EXPECT_EQ(outcome.text.toStdString(), c.text);
    }
}

TEST(OldServer, EmptyReplyIsALostConnection)
{
    const struct {
        const char *what;
        int stage; // the reply that comes empty: 0 greeting, 1 login, 2 statement
    } cases[] = {{"greeting", 0}, {"login reply", 1}, {"statement reply", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<QByteArray> after = QByteArray();
        FakeServer server([&](FakeServer &s) {
            if (c.stage == 0) {
                s.Send(0, {});
            } else {
                s.Greet();
                s.Read();
                if (c.stage == 1) {
                    s.Send(2, {});
                } else {
                    s.Send(2, Ok);
                    s.Read();
                    s.Send(1, {});
                }
            }
            // The client gave the connection up: not even a goodbye follows.
            after = s.Read();
        });
        const Outcome outcome = LogIn(server, false, [](const TMySQLLibrary &lib, MYSQL *m) {
            EXPECT_NE(lib.mysql_real_query(m, "SELECT 1", 8), 0);
        });
        EXPECT_EQ(outcome.connected, c.stage == 2);
        EXPECT_EQ(outcome.error, 2013u) << outcome.text.toStdString();
        server.Wait(); // the script's last read ends with the client's close
        EXPECT_FALSE(after.has_value());
    }
}

TEST(OldServer, SelectingNoDatabaseSendsNothing)
{
    const struct {
        const char *what;
        const char *name;
        int answer;
        QByteArray sent; // the first command the server sees
    } cases[] = {
        {"empty name", "", 1046, "\x01"},
        {"no name", nullptr, 1046, "\x01"},
        {"a name", "db1", 0, "\x02" "db1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<QByteArray> first;
        FakeServer server([&](FakeServer &s) {
            s.GreetAndLogIn();
            first = s.Read();
            if (first && first->startsWith('\x02')) {
                s.Send(1, Ok);
                s.Read();
            }
        });
        int answer = -1;
        const Outcome outcome = LogIn(server, false, [&](const TMySQLLibrary &lib, MYSQL *m) {
            answer = lib.mysql_select_db(m, c.name);
        });
        EXPECT_TRUE(outcome.connected) << outcome.text.toStdString();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(outcome.error, unsigned(c.answer));
        server.Wait();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->toStdString(), c.sent.toStdString()); // COM_QUIT at the close
    }
}

} // namespace
