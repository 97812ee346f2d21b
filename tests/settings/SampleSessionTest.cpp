// The program ./run.sh stores its sample session with, run as ./run.sh runs it.

#include "access/MySQLConnection.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Runs the sample session program as a separate process and then reads what it stored through the
// same settings folders, which UseXdgFoldersIn places below dir_.
class SampleSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        UseXdgFoldersIn(dir_.path());
        passwordFile_ = dir_.filePath(u"password"_s);
        // The password file holds one line, and the newline that ends it must not become part of
        // the password.
        WritePassword(TestServer().Password.toUtf8() + '\n');
    }

    // Replaces the whole content, so that a shorter password leaves nothing of the previous one
    // behind.
    void WritePassword(const QByteArray &bytes)
    {
        QFile file(passwordFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The program's exit code: 0 or, for any failure, -1.
    int Store(const QStringList &arguments)
    {
        return test::ProgramOutput(QStringLiteral(VX_SAMPLE_SESSION_PROGRAM),
                                   QStringList{u"--program"_s, dir_.filePath(u"prog/vellomarix"_s)} + arguments, 60000)
                   ? 0
                   : -1;
    }

    // A complete, valid set of arguments in which only the port varies.
    QStringList Arguments(int port) const
    {
        return {u"--host"_s, TestServer().Host,      u"--port"_s,          QString::number(port),
                u"--user"_s, TestServer().User,      u"--password-file"_s, passwordFile_};
    }

    // Opens preferences and list for the length of one check. Both are gone on return, so their
    // registry handles do not overlap with the program's run, and the next call reads the file
    // again.
    template <typename Check> void WithSessions(Check check)
    {
        TPPreferences preferences(PreferencesSetupIn(dir_.path()));
        TSSessions sessions(preferences, preferences.UserPath);
        check(sessions);
    }

    QTemporaryDir dir_;
    QString passwordFile_;
};

TEST_F(SampleSession, StoresTheDefaultSessionOnceAndItConnectsWithTheSavedPassword)
{
    // Another session is stored first, to show that the program adds its own beside it and leaves
    // this one in place.
    WithSessions([](TSSessions &sessions) {
        TSSession other(&sessions, nullptr, QString());
        other.Name = u"Other"_s;
        other.Connection->Host = u"db.example.com"_s;
        ASSERT_NE(sessions.AddSession(other), nullptr);
    });

    const int port = TestServer().Port;
    // The first run gets a port that is certainly not the server's: 1, or 2 if the server itself
    // uses 1. Only an update by the second run can then give the right port.
    ASSERT_EQ(Store(Arguments(port == 1 ? 2 : 1)), 0);
    ASSERT_EQ(Store(Arguments(port)), 0); // again, with the server's real port: updated, not added

    WithSessions([port](TSSessions &sessions) {
        // Two sessions, "Other" and the sample one, prove that the second run added none.
        EXPECT_EQ(sessions.Count(), 2);
        TSSession *session = sessions.SessionByName(u"Sample database"_s);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(sessions.GetDefaultSession(), session);
        EXPECT_NE(sessions.SessionByName(u"Other"_s), nullptr);
        const TSConnection &settings = *session->Connection;
        EXPECT_EQ(settings.Port, port);
        EXPECT_TRUE(settings.SavePassword);
        EXPECT_EQ(settings.Password, TestServer().Password);

        // Connects with the stored settings alone, so a password damaged on its way through the
        // registry would fail here.
        TMySQLConnection connection;
        connection.SetLibraryType(settings.LibraryType);
        connection.Host = settings.Host;
        connection.Port = quint16(settings.Port);
        connection.SetUserName(settings.User);
        connection.Password = settings.Password;
        connection.ConnectTimeout = 20;
        connection.Open();
        EXPECT_TRUE(connection.Connected());
    });
}

TEST_F(SampleSession, BadInputFailsAndStoresNothing)
{
    // The cases cover a missing or impossible port, a missing user, a file that does not exist,
    // and passwords that are empty or span two lines.
    struct Case {
        const char *what;
        QStringList arguments;
        QByteArray password;
    };
    const QString missing = dir_.filePath(u"no-such-file"_s);
    const Case cases[] = {
        {"no port", {u"--user"_s, u"u"_s, u"--password-file"_s, passwordFile_}, "pw\n"},
        {"port out of range", {u"--port"_s, u"70000"_s, u"--user"_s, u"u"_s, u"--password-file"_s, passwordFile_}, "pw\n"},
        {"no user", {u"--port"_s, u"3306"_s, u"--password-file"_s, passwordFile_}, "pw\n"},
        {"no password file", {u"--port"_s, u"3306"_s, u"--user"_s, u"u"_s, u"--password-file"_s, missing}, "pw\n"},
        {"empty password", {u"--port"_s, u"3306"_s, u"--user"_s, u"u"_s, u"--password-file"_s, passwordFile_}, "\n"},
        {"two lines", {u"--port"_s, u"3306"_s, u"--user"_s, u"u"_s, u"--password-file"_s, passwordFile_}, "a\nb\n"},
    };
    for (const Case &c : cases) {
        // Written anew for each case, since all cases share one password file.
        WritePassword(c.password);
        EXPECT_NE(Store(c.arguments), 0) << c.what;
    }
    // Checked once after all cases: had one of them stored a session, the count would not be 0.
    WithSessions([](TSSessions &sessions) { EXPECT_EQ(sessions.Count(), 0); });
}

} // namespace
