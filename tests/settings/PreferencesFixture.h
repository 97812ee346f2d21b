/*
 * Gives a test its own temporary folder, points the XDG config and data variables into it and
 * fills setup_ with paths below it. A test first calls Seed or WriteFile to prepare the registry,
 * language or skin files, then builds TPPreferences from setup_, which names that same registry
 * file.
 */
#pragma once

// Preferences under temporary XDG folders and a program folder of their own.

#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

// GoogleTest finds this by argument-dependent lookup, so it must stay in the global namespace,
// where QString is declared.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace vx::test {

class PreferencesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("prog/Languages"))));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("prog/Skins"))));
        setup_.programFile = dir_.filePath(QStringLiteral("prog/vellomarix"));
        setup_.registryFile = dir_.filePath(QStringLiteral("config/Orvanta/Vellomarix/registry.json"));
        setup_.version = QStringLiteral("1.2.3.4");
    }

    QString Prog(const QString &name = {}) const { return dir_.filePath(QStringLiteral("prog/")) + name; }
    QString Temp(const QString &name) const { return dir_.filePath(name); }

    // Values written into a key before any preferences object reads it.
    template <typename Fill> void Seed(const QString &key, Fill fill)
    {
        // A failed assertion in here leaves Seed, not the calling test.
        Registry registry(setup_.registryFile);
        ASSERT_TRUE(registry.OpenKey(key, true));
        fill(registry);
        registry.CloseKey();
        ASSERT_TRUE(registry.Save());
    }

    QString WriteFile(const QString &path, std::string_view bytes) const
    {
        // QFile creates no folders, so missing parents come first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), qsizetype(bytes.size()));
        return path;
    }

    // Outlives the objects local to a test body, so saves made by their destructors still find the
    // folder.
    QTemporaryDir dir_;
    TPPreferencesSetup setup_;
};

} // namespace vx::test
