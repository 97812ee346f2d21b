#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/support/PreferencesFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vx::test {

// A session list over its own preferences, both kept below folder; freed list first.
std::shared_ptr<TSSessions> OpenSessions(const QString &folder)
{
    UseXdgFoldersIn(folder);
    auto prefs = std::make_shared<TPPreferences>(PreferencesSetupIn(folder));
    auto *list = new TSSessions(*prefs, prefs->UserPath);
    return std::shared_ptr<TSSessions>(list, [prefs](TSSessions *l) { delete l; });
}

} // namespace vx::test

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Connects the way the session's connection does: with the session's own settings.
QString ConnectAs(const TSSession &session)
{
    const TSConnection &settings = *session.Connection;
    TMySQLConnection connection;
    connection.SetLibraryType(settings.LibraryType);
    connection.LibraryName = settings.LibraryType == ltDLL   ? settings.LibraryFilename
                             : settings.LibraryType == ltPHP ? settings.PHPTunnelURI
                                                             : QString();
    connection.Host = settings.Host;
    connection.Port = quint16(settings.Port);
    connection.SetUserName(settings.User);
    connection.Password = settings.Password;
    connection.Compression = settings.Compression;
    connection.ConnectTimeout = 20; // generous: sanitizer builds run many tests at once
    connection.SetDatabaseName(session.GetDatabase());
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    return QueryValue(connection, u"SELECT DATABASE()"_s);
}

TEST(SessionsServer, SessionFromAnAddressConnectsAgainWithItsStoredPassword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestDatabase db;
    const ServerAddress &server = TestServer();
    const QString address = u"mysql://%1:%2@%3:%4/%5/"_s.arg(server.User, server.Password, server.Host,
                                                            QString::number(server.Port), db.Name());
    QString name;
    {
        const auto list = OpenSessions(dir.path());
        TSSession *session = list->SessionByAddress(address);
        ASSERT_NE(session, nullptr);
        name = session->Name;
        EXPECT_EQ(name, server.Host + u" ("_s + server.User + u')');
        EXPECT_EQ(ConnectAs(*session), db.Name());
        session->Connection->SavePassword = true; // what the login dialog does when asked to
        ASSERT_TRUE(list->SaveToRegistry());
    }
    const auto list = OpenSessions(dir.path());
    TSSession *session = list->SessionByName(name);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Connection->Password, server.Password);
    EXPECT_EQ(ConnectAs(*session), db.Name());
    // The same address finds the stored session instead of making another one.
    EXPECT_EQ(list->SessionByAddress(address), session);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->Problems().isEmpty()) << list->Problems().join(u'\n').toStdString();
}

} // namespace
