#pragma once

// Preferences under temporary XDG folders and a program folder of their own.

#include "settings/Preferences.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>

namespace vx::test {

// Preferences kept below folder: the program in prog/, the registry file in config/.
inline TPPreferencesSetup PreferencesSetupIn(const QString &folder)
{
    TPPreferencesSetup setup;
    setup.programFile = folder + QStringLiteral("/prog/vellomarix");
    setup.registryFile = folder + QStringLiteral("/config/Orvanta/Vellomarix/registry.json");
    setup.version = QStringLiteral("1.2.3.4");
    return setup;
}

// The per-user config and data folders below folder, so no test touches the user's own.
inline void UseXdgFoldersIn(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
}

class PreferencesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        UseXdgFoldersIn(dir_.path());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("prog/Languages"))));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("prog/Skins"))));
        setup_ = PreferencesSetupIn(dir_.path());
    }

    QString Prog(const QString &name = {}) const { return dir_.filePath(QStringLiteral("prog/")) + name; }
    QString Temp(const QString &name) const { return dir_.filePath(name); }
    // The per-user data folder the preferences choose by default.
    QString UserData() const { return dir_.filePath(QStringLiteral("data/Orvanta/Vellomarix/")); }

    // Values written into a key before any preferences object reads it.
    template <typename Fill> void Seed(const QString &key, Fill fill)
    {
        Registry registry(setup_.registryFile);
        ASSERT_TRUE(registry.OpenKey(key, true));
        fill(registry);
        registry.CloseKey();
        ASSERT_TRUE(registry.Save());
    }

    QString WriteFile(const QString &path, std::string_view bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), qsizetype(bytes.size()));
        return path;
    }

    QTemporaryDir dir_;
    TPPreferencesSetup setup_;
};

} // namespace vx::test
