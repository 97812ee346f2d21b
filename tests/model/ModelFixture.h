#pragma once

// Model tests: stored sessions for the test server under their own preferences and folders,
// and connections of the model on them.

#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tests/access/ProviderConnection.h"
#include "tests/support/PreferencesFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vx::test {

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "model_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}


// Fills a session's connection settings for the test server through a provider.
inline void PointAtTestServer(TSSession &session, TMySQLLibraryType type, const QString &database)
{
    const ServerAddress &server = TestServer();
    TSConnection &settings = *session.Connection;
    settings.Host = server.Host;
    settings.Port = server.Port;
    settings.User = server.User;
    settings.Password = server.Password;
    settings.SavePassword = true;
    settings.Timeout = 20; // generous: sanitizer builds run many tests at once
    settings.LibraryType = type;
    settings.LibraryFilename = DefaultClientLibraryName;
    if (type == ltPHP)
        settings.PHPTunnelURI = QString::fromUtf8(SharedRelay().Url());
    settings.Database = database;
}

// Preferences and a session list below a folder of the test's own, with one stored session
// for the test server.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(dir_.isValid());
        UseXdgFoldersIn(dir_.path());
        preferences_ = std::make_unique<TPPreferences>(PreferencesSetupIn(dir_.path()));
        sessions_ = std::make_unique<TSSessions>(*preferences_, preferences_->UserPath, TSelectSessionEvent(),
                                                 TSessionLoginEvent(), [this](const QString &file) {
                                                     appendedIcons_.append(file);
                                                     return 100 + int(appendedIcons_.size());
                                                 });
        session_ = AddSession(QStringLiteral("test"), ltDLL);
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override
    {
        sessions_.reset();
        preferences_.reset();
    }

    TSSession *AddSession(const QString &name, TMySQLLibraryType type, const QString &database = {})
    {
        TSSession draft(sessions_.get(), nullptr, name);
        PointAtTestServer(draft, type, database);
        return sessions_->AddSession(draft);
    }

    QTemporaryDir dir_;
    std::unique_ptr<TPPreferences> preferences_;
    std::unique_ptr<TSSessions> sessions_;
    TSSession *session_ = nullptr;
    QStringList appendedIcons_;
};

// Records the errors the program would show.
class ShownErrors {
public:
    ShownErrors()
    {
        previous_ = TCConnection::SetExceptionHandler([this](TCConnection &, const std::exception &error) {
            const auto *mysql = dynamic_cast<const EMySQLError *>(&error);
            codes.push_back(mysql ? mysql->ErrorCode : -1);
            texts.append(QString::fromUtf8(error.what()));
        });
    }
    ~ShownErrors() { TCConnection::SetExceptionHandler(previous_); }
    std::vector<int> codes;
    QStringList texts;

private:
    TCConnection::TExceptionHandler previous_;
};

} // namespace vx::test
