#include "settings/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

namespace {

using namespace vx;

unsigned Mode(const QString &fileName)
{
    struct stat info {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

const QString kMain = QStringLiteral("\\Software\\Orvanta\\Vellomarix");

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Never the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        file_ = dir_.filePath(QStringLiteral("registry.json"));
    }

    QByteArray FileBytes() const
    {
        QFile file(file_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteFile(const QByteArray &bytes) const
    {
        QFile file(file_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir_;
    QString file_;
};

TEST_F(RegistryTest, DefaultFileFollowsXdgConfigHome)
{
    const Registry registry;
    EXPECT_EQ(registry.FileName(), dir_.filePath(QStringLiteral("Orvanta/Vellomarix/registry.json")));
}

TEST_F(RegistryTest, EmptyStoreKeepsDefaults)
{
    Registry registry(file_);
    EXPECT_FALSE(registry.OpenKey(kMain, false));
    EXPECT_FALSE(registry.KeyExists(kMain));
    EXPECT_FALSE(registry.ReadIntegerIfPresent(QStringLiteral("Top")));
    EXPECT_FALSE(registry.ReadStringIfPresent(QStringLiteral("WindowState")));
    EXPECT_FALSE(registry.ReadBoolIfPresent(QStringLiteral("UpdateCheck")));
    EXPECT_FALSE(registry.ReadFloatIfPresent(QStringLiteral("UpdateChecked")));
    EXPECT_EQ(registry.ReadString(QStringLiteral("WindowState")), QString());
    EXPECT_THROW(registry.ReadInteger(QStringLiteral("Top")), ERegistryError);
    EXPECT_TRUE(registry.GetKeyNames().isEmpty());
    EXPECT_TRUE(registry.Problems().isEmpty());
    // Nothing changed: nothing is written.
    EXPECT_TRUE(registry.Save());
    EXPECT_FALSE(QFile::exists(file_));
}

TEST_F(RegistryTest, SaveAndLoadRoundTrip)
{
    const QByteArray binary("\x00\x01\xFF\x7F", 4);
    {
        Registry registry(file_);
        ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\db (root)\\Connection"), true));
        registry.WriteString(QStringLiteral("Host"), QStringLiteral("db.example"));
        registry.WriteString(QStringLiteral("User"), QStringLiteral("Jürgen \"ü\" \\ 表"));
        registry.WriteString(QStringLiteral("Empty"), QString());
        registry.WriteInteger(QStringLiteral("Port"), 3306);
        registry.WriteInteger(QStringLiteral("Min"), INT_MIN);
        registry.WriteInteger(QStringLiteral("Max"), INT_MAX);
        registry.WriteBool(QStringLiteral("SavePassword"), true);
        registry.WriteInteger(QStringLiteral("Compression"), 2);
        registry.WriteBinaryData(QStringLiteral("Blob"), binary);
        registry.WriteFloat(QStringLiteral("LastLogin"), 45123.5);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Orvanta\\Vellomarix\\Empty Key"), true));
        EXPECT_TRUE(registry.IsModified());
        ASSERT_TRUE(registry.Save());
        EXPECT_FALSE(registry.IsModified());
    }
    EXPECT_EQ(Mode(file_), 0600);
    EXPECT_TRUE(FileBytes().contains("\"binary\": \"AAH/fw==\""));

    // The last handle is gone, so this one loads the file afresh.
    Registry registry(file_);
    EXPECT_TRUE(registry.KeyExists(kMain + QStringLiteral("\\Empty Key")));
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\db (root)\\Connection"), false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("Host")), QStringLiteral("db.example"));
    EXPECT_EQ(registry.ReadString(QStringLiteral("User")), QStringLiteral("Jürgen \"ü\" \\ 表"));
    EXPECT_EQ(registry.ReadStringIfPresent(QStringLiteral("Empty")), QString());
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Port")), 3306);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Min")), INT_MIN);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Max")), INT_MAX);
    EXPECT_EQ(registry.ReadBoolIfPresent(QStringLiteral("SavePassword")), true);
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("Compression"))); // any non-zero number
    EXPECT_EQ(registry.ReadBinaryData(QStringLiteral("Blob")), binary);
    EXPECT_EQ(registry.ReadFloat(QStringLiteral("LastLogin")), 45123.5);
    EXPECT_EQ(registry.GetDataType(QStringLiteral("Port")), TRegDataType::Integer);
    EXPECT_EQ(registry.GetValueNames(),
              QStringList({"Host", "User", "Empty", "Port", "Min", "Max", "SavePassword", "Compression", "Blob", "LastLogin"}));
    EXPECT_TRUE(registry.Problems().isEmpty());
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\My DB"), true));
    registry.WriteInteger(QStringLiteral("Top"), 1);
    registry.WriteInteger(QStringLiteral("TOP"), 2);
    EXPECT_EQ(registry.GetValueNames(), QStringList{"Top"});
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("tOp")), 2);

    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\orvanta\\VELLOMARIX\\sessions\\my db"), false));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Orvanta\\Vellomarix\\Sessions\\My DB"));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\software\\ORVANTA\\vellomarix\\SESSIONS\\MY DB"), true));
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions"), false));
    EXPECT_EQ(registry.GetKeyNames(), QStringList{"My DB"});
}

TEST_F(RegistryTest, PathsAreRelativeToTheCurrentKeyUnlessRooted)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain, true));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Sessions\\a\\"), true));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Orvanta\\Vellomarix\\Sessions\\a"));
    EXPECT_TRUE(registry.KeyExists(kMain + QStringLiteral("\\Sessions\\A")));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("Sessions")));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software"), false));
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("Orvanta\\Vellomarix\\Sessions")));
}

TEST_F(RegistryTest, SubKeysAreListedInCaseInsensitiveOrder)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions"), true));
    for (const char *name : {"gamma", "Beta", "delta 2", "ALPHA", "Delta", "10", "2"})
        ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\") + QLatin1String(name), true));
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions"), false));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"10", "2", "ALPHA", "Beta", "Delta", "delta 2", "gamma"}));
    EXPECT_TRUE(registry.HasSubKeys());
}

TEST_F(RegistryTest, DeletesKeysRecursivelyAndValues)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\db\\AllInOne\\FilenameMRU"), true));
    registry.WriteString(QStringLiteral("a"), QStringLiteral("/tmp/x.sql"));
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\db"), false));
    registry.WriteString(QStringLiteral("Path"), QStringLiteral("/tmp/"));
    EXPECT_TRUE(registry.DeleteValue(QStringLiteral("PATH")));
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("Path")));
    EXPECT_FALSE(registry.DeleteValue(QStringLiteral("Path")));

    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions"), false));
    EXPECT_TRUE(registry.DeleteKey(QStringLiteral("DB")));
    EXPECT_FALSE(registry.KeyExists(kMain + QStringLiteral("\\Sessions\\db\\AllInOne\\FilenameMRU")));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("db")));
    EXPECT_FALSE(registry.DeleteKey(QStringLiteral("db")));
    EXPECT_FALSE(registry.DeleteKey(QStringLiteral("\\")));
}

TEST_F(RegistryTest, MovesKeysWithTheirSubKeys)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\old\\Connection"), true));
    registry.WriteString(QStringLiteral("Host"), QStringLiteral("h"));
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions\\other"), true));
    ASSERT_TRUE(registry.OpenKey(kMain + QStringLiteral("\\Sessions"), false));

    EXPECT_FALSE(registry.MoveKey(QStringLiteral("old"), QStringLiteral("OTHER")));
    EXPECT_FALSE(registry.MoveKey(QStringLiteral("missing"), QStringLiteral("new")));
    EXPECT_FALSE(registry.MoveKey(QStringLiteral("old"), QStringLiteral("old\\inside")));
    ASSERT_TRUE(registry.MoveKey(QStringLiteral("old"), QStringLiteral("new")));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"new", "other"}));
    // Only the letter case differs: the key is respelled.
    ASSERT_TRUE(registry.MoveKey(QStringLiteral("new"), QStringLiteral("New")));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"New", "other"}));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("New\\Connection"), false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("Host")), QStringLiteral("h"));
}

TEST_F(RegistryTest, ValueOfTheWrongTypeIsSkippedAndReportedOnce)
{
    {
        Registry registry(file_);
        ASSERT_TRUE(registry.OpenKey(kMain, true));
        registry.WriteString(QStringLiteral("Top"), QStringLiteral("120"));
        registry.WriteInteger(QStringLiteral("WindowState"), 2);
        registry.WriteBinaryData(QStringLiteral("UpdateChecked"), QByteArray(4, '\0'));
        ASSERT_TRUE(registry.Save());
    }
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain, false));
    struct Case {
        const char *name;
        bool (*read)(const Registry &, const QString &);
    };
    const Case cases[] = {
        {"Top", [](const Registry &r, const QString &n) { return r.ReadIntegerIfPresent(n).has_value(); }},
        {"Top", [](const Registry &r, const QString &n) { return r.ReadBoolIfPresent(n).has_value(); }},
        {"WindowState", [](const Registry &r, const QString &n) { return r.ReadStringIfPresent(n).has_value(); }},
        {"UpdateChecked", [](const Registry &r, const QString &n) { return r.ReadFloatIfPresent(n).has_value(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int defaultKept = 7;
        if (c.read(registry, QLatin1String(c.name)))
            defaultKept = 0;
        EXPECT_EQ(defaultKept, 7);
    }
    // Read again: still skipped, but not reported again.
    EXPECT_FALSE(registry.ReadIntegerIfPresent(QStringLiteral("TOP")));
    const QStringList problems = registry.Problems();
    ASSERT_EQ(problems.size(), 3) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("Vellomarix\\Top")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("WindowState")));
    EXPECT_TRUE(problems[2].contains(QStringLiteral("UpdateChecked")));
    // The strict reads fail as the platform's do.
    EXPECT_THROW(registry.ReadInteger(QStringLiteral("Top")), ERegistryError);
    EXPECT_THROW(registry.ReadString(QStringLiteral("WindowState")), ERegistryError);
    EXPECT_THROW(registry.ReadFloat(QStringLiteral("UpdateChecked")), ERegistryError);
    EXPECT_EQ(registry.ReadBinaryData(QStringLiteral("UpdateChecked")), QByteArray(4, '\0'));
}

TEST_F(RegistryTest, DamagedValuesInTheFileAreSkippedAndReported)
{
    WriteFile(R"({"format": "Vellomarix registry", "version": 1, "keys": [
        {"path": "Software\\Orvanta\\Vellomarix", "values": [
            {"name": "Top", "dword": "abc"},
            {"name": "Left", "dword": 1.5},
            {"name": "Blob", "binary": "***"},
            {"name": "Odd", "qword": 1},
            {"name": "Width", "dword": 4294967295},
            {"name": "Height", "dword": 600}]},
        {"values": []}]})");
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain, false));
    EXPECT_EQ(registry.GetValueNames(), QStringList({"Width", "Height"}));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Width")), -1);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Height")), 600);
    EXPECT_EQ(registry.Problems().size(), 5) << registry.Problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(file_));
}

TEST_F(RegistryTest, DamagedFileIsRenamedAsideAndTheStartGoesOn)
{
    const QByteArray damaged("{\"keys\": [ {\"path\": ");
    WriteFile(damaged);
    {
        Registry registry(file_);
        ASSERT_EQ(registry.Problems().size(), 1);
        EXPECT_TRUE(registry.Problems()[0].contains(QStringLiteral("damaged")));
        EXPECT_FALSE(QFile::exists(file_));
        const QStringList aside =
            QDir(dir_.path()).entryList({QStringLiteral("registry.json.damaged-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir_.filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);

        EXPECT_FALSE(registry.KeyExists(kMain));
        ASSERT_TRUE(registry.OpenKey(kMain, true));
        registry.WriteInteger(QStringLiteral("Top"), 5);
        ASSERT_TRUE(registry.Save());
    }
    Registry registry(file_);
    EXPECT_TRUE(registry.Problems().isEmpty());
    ASSERT_TRUE(registry.OpenKey(kMain, false));
    EXPECT_EQ(registry.ReadIntegerIfPresent(QStringLiteral("Top")), 5);
}

TEST_F(RegistryTest, JsonThatIsNotARegistryIsSetAside)
{
    WriteFile("[1, 2, 3]");
    const Registry registry(file_);
    EXPECT_EQ(registry.Problems().size(), 1);
    EXPECT_FALSE(QFile::exists(file_));
}

TEST_F(RegistryTest, HandlesShareOneStoreAndTheLastOneSaves)
{
    {
        Registry first(file_);
        Registry second(file_);
        ASSERT_TRUE(first.OpenKey(kMain, true));
        first.WriteInteger(QStringLiteral("Top"), 9);
        ASSERT_TRUE(second.OpenKey(kMain, false));
        EXPECT_EQ(second.ReadInteger(QStringLiteral("Top")), 9);
        // Another handle deleted the current key: writes fail, reads find nothing.
        ASSERT_TRUE(first.OpenKey(QStringLiteral("Sub"), true));
        EXPECT_TRUE(second.DeleteKey(QStringLiteral("Sub")));
        EXPECT_THROW(first.WriteInteger(QStringLiteral("x"), 1), ERegistryError);
        EXPECT_FALSE(first.ValueExists(QStringLiteral("x")));
        EXPECT_FALSE(QFile::exists(file_));
    }
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain, false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Top")), 9);
}

TEST_F(RegistryTest, ExistingFileGetsMode0600OnSave)
{
    WriteFile(R"({"keys": []})");
    ASSERT_TRUE(QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    {
        Registry registry(file_);
        ASSERT_TRUE(registry.OpenKey(kMain, true));
        ASSERT_TRUE(registry.Save());
    }
    EXPECT_EQ(Mode(file_), 0600);
}

} // namespace
