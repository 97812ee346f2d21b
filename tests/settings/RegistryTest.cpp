/*
 * Exercises a JSON-backed store of keys and typed values, reached through handles that each have a
 * current key. The fixture gives every test its own temporary folder and a file path in it; a test
 * opens keys, writes, saves, and then builds a new handle to see what the file gives back. Handles
 * on one path share their data while one of them lives, so a test that wants to read the file
 * itself first ends the block that holds them. Wrong types, damaged entries and damaged files are
 * expected to leave a recorded problem while the work goes on.
 */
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
using namespace Qt::StringLiterals;

// Gives the nine permission bits, or 0 when stat fails, so a missing file shows up as a failed
// comparison with 0600 and does not end the test.
unsigned Mode(const QString &fileName)
{
    struct stat info {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The leading backslash roots the path. Without it OpenKey and KeyExists would look below the
// handle's current key.
const QString kMain = u"\\Software\\Orvanta\\Vellomarix"_s;

// The fixture names file_ but does not create it, so a test begins without a registry file unless
// it calls WriteFile.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // a folder of its own.
        ASSERT_TRUE(dir_.isValid());
        // Never the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        // This path lies directly in the folder, apart from the default location that a handle
        // built without a path uses.
        file_ = dir_.filePath(u"registry.json"_s);
    }

    // A file that is missing or cannot be opened gives the same empty array as an empty file.
    QByteArray FileBytes() const
    {
        QFile file(file_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The QFile is closed when it goes out of scope, so the bytes are on disk on return. A failed
    // ASSERT leaves only this helper; the calling test carries on.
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
    // Without a path the handle works out its file from XDG_CONFIG_HOME, which SetUp has already
    // set.
    const Registry registry;
    EXPECT_EQ(registry.FileName(), dir_.filePath(u"Orvanta/Vellomarix/registry.json"_s));
}

TEST_F(RegistryTest, EmptyStoreKeepsDefaults)
{
    Registry registry(file_);
    // The second argument says whether a missing key is created. With false the open fails and
    // leaves the store untouched.
    EXPECT_FALSE(registry.OpenKey(kMain, false));
    EXPECT_FALSE(registry.KeyExists(kMain));
    // The IfPresent reads answer a missing value with an empty optional, so a caller can keep its
    // own default.
    EXPECT_FALSE(registry.ReadIntegerIfPresent(u"Top"_s));
    EXPECT_FALSE(registry.ReadStringIfPresent(u"WindowState"_s));
    EXPECT_FALSE(registry.ReadBoolIfPresent(u"UpdateCheck"_s));
    EXPECT_FALSE(registry.ReadFloatIfPresent(u"UpdateChecked"_s));
    // For a missing value the strict reads differ by type: a string reads as empty, an integer
    // throws.
    EXPECT_EQ(registry.ReadString(u"WindowState"_s), QString());
    EXPECT_THROW(registry.ReadInteger(u"Top"_s), ERegistryError);
    EXPECT_TRUE(registry.GetKeyNames().isEmpty());
    EXPECT_TRUE(registry.Problems().isEmpty());
    // Nothing changed: nothing is written.
    EXPECT_TRUE(registry.Save());
    EXPECT_FALSE(QFile::exists(file_));
}

TEST_F(RegistryTest, SaveAndLoadRoundTrip)
{
    // The length is given because the data starts with a zero byte; taken as a C string it would
    // be empty.
    const QByteArray binary("\x00\x01\xFF\x7F", 4);
    {
        Registry registry(file_);
        // Creating the deepest key also creates the keys above it. The blank and the brackets show
        // that names need not be plain words.
        ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\db (root)\\Connection"_s, true));
        registry.WriteString(u"Host"_s, u"db.example"_s);
        // Quotes, a backslash and letters outside ASCII must come through the JSON escaping
        // unchanged.
        registry.WriteString(u"User"_s, u"Jürgen \"ü\" \\ 表"_s);
        registry.WriteString(u"Empty"_s, QString());
        registry.WriteInteger(u"Port"_s, 3306);
        registry.WriteInteger(u"Min"_s, INT_MIN);
        registry.WriteInteger(u"Max"_s, INT_MAX);
        registry.WriteBool(u"SavePassword"_s, true);
        registry.WriteInteger(u"Compression"_s, 2);
        registry.WriteBinaryData(u"Blob"_s, binary);
        registry.WriteFloat(u"LastLogin"_s, 45123.5);
        // A key without values must be saved as well; it is looked up again after the reload.
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\Orvanta\\Vellomarix\\Empty Key"_s, true));
        EXPECT_TRUE(registry.IsModified());
        ASSERT_TRUE(registry.Save());
        EXPECT_FALSE(registry.IsModified());
    }
    // The file may hold passwords and so is readable and writable by its owner only.
    EXPECT_EQ(Mode(file_), 0600);
    // Binary values are stored as Base64: the bytes 00 01 FF give "AAH/" and the remaining 7F
    // gives "fw==".
    EXPECT_TRUE(FileBytes().contains("\"binary\": \"AAH/fw==\""));

    // The last handle is gone, so this one loads the file afresh.
    Registry registry(file_);
    EXPECT_TRUE(registry.KeyExists(kMain + u"\\Empty Key"_s));
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\db (root)\\Connection"_s, false));
    EXPECT_EQ(registry.ReadString(u"Host"_s), u"db.example"_s);
    EXPECT_EQ(registry.ReadString(u"User"_s), u"Jürgen \"ü\" \\ 表"_s);
    // The value exists and is empty, so the optional must hold an empty string; an empty optional
    // would not compare equal.
    EXPECT_EQ(registry.ReadStringIfPresent(u"Empty"_s), QString());
    EXPECT_EQ(registry.ReadInteger(u"Port"_s), 3306);
    EXPECT_EQ(registry.ReadInteger(u"Min"_s), INT_MIN);
    EXPECT_EQ(registry.ReadInteger(u"Max"_s), INT_MAX);
    EXPECT_EQ(registry.ReadBoolIfPresent(u"SavePassword"_s), true);
    EXPECT_TRUE(registry.ReadBool(u"Compression"_s)); // any non-zero number
    EXPECT_EQ(registry.ReadBinaryData(u"Blob"_s), binary);
    EXPECT_EQ(registry.ReadFloat(u"LastLogin"_s), 45123.5);
    EXPECT_EQ(registry.GetDataType(u"Port"_s), TRegDataType::Integer);
    // Values come back in the order they were first written, not sorted, and the file keeps that
    // order.
    EXPECT_EQ(registry.GetValueNames(),
              QStringList({"Host", "User", "Empty", "Port", "Min", "Max", "SavePassword", "Compression", "Blob", "LastLogin"}));
    EXPECT_TRUE(registry.Problems().isEmpty());
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\My DB"_s, true));
    registry.WriteInteger(u"Top"_s, 1);
    // The second write finds the value under its first spelling and replaces the number; it adds
    // no second value.
    registry.WriteInteger(u"TOP"_s, 2);
    EXPECT_EQ(registry.GetValueNames(), QStringList{"Top"});
    EXPECT_EQ(registry.ReadInteger(u"tOp"_s), 2);

    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKey(u"\\SOFTWARE\\orvanta\\VELLOMARIX\\sessions\\my db"_s, false));
    // CurrentPath reports the stored spelling, not the one asked for, and has no leading
    // backslash.
    EXPECT_EQ(registry.CurrentPath(), u"Software\\Orvanta\\Vellomarix\\Sessions\\My DB"_s);
    // Opening with creation allowed must find the existing key despite the other case; a duplicate
    // would show in the list of sub keys below.
    ASSERT_TRUE(registry.OpenKey(u"\\software\\ORVANTA\\vellomarix\\SESSIONS\\MY DB"_s, true));
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions"_s, false));
    EXPECT_EQ(registry.GetKeyNames(), QStringList{"My DB"});
}

TEST_F(RegistryTest, PathsAreRelativeToTheCurrentKeyUnlessRooted)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain, true));
    // The path is taken from the current key, and its trailing backslash adds no empty key name.
    ASSERT_TRUE(registry.OpenKey(u"Sessions\\a\\"_s, true));
    EXPECT_EQ(registry.CurrentPath(), u"Software\\Orvanta\\Vellomarix\\Sessions\\a"_s);
    EXPECT_TRUE(registry.KeyExists(kMain + u"\\Sessions\\A"_s));
    // The current key is now Sessions\a, so this asks for Sessions\a\Sessions, which does not
    // exist.
    EXPECT_FALSE(registry.KeyExists(u"Sessions"_s));
    ASSERT_TRUE(registry.OpenKey(u"\\Software"_s, false));
    EXPECT_TRUE(registry.KeyExists(u"Orvanta\\Vellomarix\\Sessions"_s));
}

TEST_F(RegistryTest, SubKeysAreListedInCaseInsensitiveOrder)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions"_s, true));
    for (const char *name : {"gamma", "Beta", "delta 2", "ALPHA", "Delta", "10", "2"})
        ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\"_s + QLatin1String(name), true));
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions"_s, false));
    // Names are compared as text, so "10" precedes "2", and "Delta" precedes "delta 2" because it
    // is a prefix of it.
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"10", "2", "ALPHA", "Beta", "Delta", "delta 2", "gamma"}));
    EXPECT_TRUE(registry.HasSubKeys());
}

TEST_F(RegistryTest, DeletesKeysRecursivelyAndValues)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\db\\AllInOne\\FilenameMRU"_s, true));
    registry.WriteString(u"a"_s, u"/tmp/x.sql"_s);
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\db"_s, false));
    registry.WriteString(u"Path"_s, u"/tmp/"_s);
    EXPECT_TRUE(registry.DeleteValue(u"PATH"_s));
    EXPECT_FALSE(registry.ValueExists(u"Path"_s));
    // Deleting reports whether something was there, so the second attempt gives false.
    EXPECT_FALSE(registry.DeleteValue(u"Path"_s));

    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions"_s, false));
    // The name is relative to Sessions and differs in case; the whole tree below db goes with it.
    EXPECT_TRUE(registry.DeleteKey(u"DB"_s));
    EXPECT_FALSE(registry.KeyExists(kMain + u"\\Sessions\\db\\AllInOne\\FilenameMRU"_s));
    EXPECT_FALSE(registry.KeyExists(u"db"_s));
    EXPECT_FALSE(registry.DeleteKey(u"db"_s));
    // The root itself cannot be deleted.
    EXPECT_FALSE(registry.DeleteKey(u"\\"_s));
}

TEST_F(RegistryTest, MovesKeysWithTheirSubKeys)
{
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\old\\Connection"_s, true));
    registry.WriteString(u"Host"_s, u"h"_s);
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions\\other"_s, true));
    ASSERT_TRUE(registry.OpenKey(kMain + u"\\Sessions"_s, false));

    // A move is refused when the target exists in another case, when the source is missing, or
    // when the target lies inside the source.
    EXPECT_FALSE(registry.MoveKey(u"old"_s, u"OTHER"_s));
    EXPECT_FALSE(registry.MoveKey(u"missing"_s, u"new"_s));
    EXPECT_FALSE(registry.MoveKey(u"old"_s, u"old\\inside"_s));
    ASSERT_TRUE(registry.MoveKey(u"old"_s, u"new"_s));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"new", "other"}));
    // Only the letter case differs: the key is respelled.
    ASSERT_TRUE(registry.MoveKey(u"new"_s, u"New"_s));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"New", "other"}));
    ASSERT_TRUE(registry.OpenKey(u"New\\Connection"_s, false));
    EXPECT_EQ(registry.ReadString(u"Host"_s), u"h"_s);
}

TEST_F(RegistryTest, ValueOfTheWrongTypeIsSkippedAndReportedOnce)
{
    {
        Registry registry(file_);
        ASSERT_TRUE(registry.OpenKey(kMain, true));
        // Text that looks like a number is still text: the integer and bool reads refuse it and do
        // not convert it.
        registry.WriteString(u"Top"_s, u"120"_s);
        registry.WriteInteger(u"WindowState"_s, 2);
        registry.WriteBinaryData(u"UpdateChecked"_s, QByteArray(4, '\0'));
        ASSERT_TRUE(registry.Save());
    }
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain, false));
    // Pairs a value name with a read of the wrong type. The lambdas capture nothing, so they
    // convert to plain function pointers.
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
        // Stands for a caller's default: it must keep its 7 because the read gives nothing.
        int defaultKept = 7;
        if (c.read(registry, QLatin1String(c.name)))
            defaultKept = 0;
        EXPECT_EQ(defaultKept, 7);
    }
    // Read again: still skipped, but not reported again.
    EXPECT_FALSE(registry.ReadIntegerIfPresent(u"TOP"_s));
    const QStringList problems = registry.Problems();
    // Five failed reads touch three values, and Top, read three times and once in another case,
    // counts once. The entries follow the order of the first failed reads.
    ASSERT_EQ(problems.size(), 3) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].contains(u"Vellomarix\\Top"_s));
    EXPECT_TRUE(problems[1].contains(u"WindowState"_s));
    EXPECT_TRUE(problems[2].contains(u"UpdateChecked"_s));
    // The strict reads fail as the platform's do.
    EXPECT_THROW(registry.ReadInteger(u"Top"_s), ERegistryError);
    EXPECT_THROW(registry.ReadString(u"WindowState"_s), ERegistryError);
    EXPECT_THROW(registry.ReadFloat(u"UpdateChecked"_s), ERegistryError);
    // The bytes were never converted or dropped, so a read of the right type still succeeds.
    EXPECT_EQ(registry.ReadBinaryData(u"UpdateChecked"_s), QByteArray(4, '\0'));
}

TEST_F(RegistryTest, DamagedValuesInTheFileAreSkippedAndReported)
{
    // Four of the six values are damaged: text and a fraction as dword, bad Base64, and a type the
    // store does not take. With the key entry that has no path this makes the five problems
    // expected below.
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
    // A dword is an unsigned 32-bit number read as a signed int, so 4294967295 becomes -1.
    EXPECT_EQ(registry.ReadInteger(u"Width"_s), -1);
    EXPECT_EQ(registry.ReadInteger(u"Height"_s), 600);
    EXPECT_EQ(registry.Problems().size(), 5) << registry.Problems().join(u'\n').toStdString();
    // Damaged entries alone do not get the file moved aside, unlike text that does not parse.
    EXPECT_TRUE(QFile::exists(file_));
}

TEST_F(RegistryTest, DamagedFileIsRenamedAsideAndTheStartGoesOn)
{
    // The JSON breaks off in the middle, so nothing of it can be loaded.
    const QByteArray damaged("{\"keys\": [ {\"path\": ");
    WriteFile(damaged);
    {
        Registry registry(file_);
        // The constructor already loads the file, so the problem and the renaming are visible
        // before a key is opened.
        ASSERT_EQ(registry.Problems().size(), 1);
        EXPECT_TRUE(registry.Problems()[0].contains(u"damaged"_s));
        EXPECT_FALSE(QFile::exists(file_));
        const QStringList aside =
            QDir(dir_.path()).entryList({u"registry.json.damaged-*"_s}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir_.filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The renamed copy must hold the original bytes, so that someone can still repair it by
        // hand.
        EXPECT_EQ(kept.readAll(), damaged);

        EXPECT_FALSE(registry.KeyExists(kMain));
        ASSERT_TRUE(registry.OpenKey(kMain, true));
        registry.WriteInteger(u"Top"_s, 5);
        ASSERT_TRUE(registry.Save());
    }
    Registry registry(file_);
    // The newly written file loads cleanly, and the copy lying beside it raises no further
    // problem.
    EXPECT_TRUE(registry.Problems().isEmpty());
    ASSERT_TRUE(registry.OpenKey(kMain, false));
    EXPECT_EQ(registry.ReadIntegerIfPresent(u"Top"_s), 5);
}

TEST_F(RegistryTest, JsonThatIsNotARegistryIsSetAside)
{
    // This parses as JSON but its root is an array, so it is treated like a damaged file.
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
        first.WriteInteger(u"Top"_s, 9);
        ASSERT_TRUE(second.OpenKey(kMain, false));
        // The second handle sees the number although nothing has been saved, since both work on
        // the same data in memory.
        EXPECT_EQ(second.ReadInteger(u"Top"_s), 9);
        // Another handle deleted the current key: writes fail, reads find nothing.
        ASSERT_TRUE(first.OpenKey(u"Sub"_s, true));
        // The second handle still stands on the main key, so "Sub" names the key the first handle
        // has open.
        EXPECT_TRUE(second.DeleteKey(u"Sub"_s));
        EXPECT_THROW(first.WriteInteger(u"x"_s, 1), ERegistryError);
        EXPECT_FALSE(first.ValueExists(u"x"_s));
        // Nobody calls Save here. The file appears only when the block ends and the last handle
        // goes.
        EXPECT_FALSE(QFile::exists(file_));
    }
    Registry registry(file_);
    ASSERT_TRUE(registry.OpenKey(kMain, false));
    EXPECT_EQ(registry.ReadInteger(u"Top"_s), 9);
}

TEST_F(RegistryTest, ExistingFileGetsMode0600OnSave)
{
    WriteFile(R"({"keys": []})");
    ASSERT_TRUE(QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    {
        Registry registry(file_);
        // Creating the key changes the store; without a change Save would write nothing and the
        // old mode would stay.
        ASSERT_TRUE(registry.OpenKey(kMain, true));
        ASSERT_TRUE(registry.Save());
    }
    EXPECT_EQ(Mode(file_), 0600);
}

} // namespace
