// The skin the build makes beside the program, read as the program reads it.

#include "settings/IniFile.h"
#include "settings/Preferences.h"
#include "tests/support/PreferencesFixture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// The image numbers the windows and dialogs take from the shared image list.
constexpr int UsedImages[] = {11, 12, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 36, 39, 41, 42, 43, 44, 47,
                              48, 49, 50, 51, 52, 68, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,
                              100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
                              116, 117, 118, 119, 120, 121, 122, 123};

TEST(DefaultSkin, ThePreferencesOpenTheBuiltSkinWithAnIconForEveryUsedImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UseXdgFoldersIn(dir.path());
    const QString programFolder = QStringLiteral(VX_PROGRAM_FOLDER);
    TPPreferencesSetup setup;
    setup.programFile = programFolder + u"/vellomarix"_s;
    setup.registryFile = dir.filePath(u"config/registry.json"_s);
    TPPreferences preferences(setup);

    EXPECT_EQ(preferences.SkinFile, programFolder + u"/Skins/Smoothie.ini"_s);
    ASSERT_TRUE(preferences.HasSkinFile());
    EXPECT_EQ(preferences.GetSkinIconCount(), 123);
    EXPECT_EQ(preferences.GetSkinIconSize(), 16);

    for (const int number : UsedImages) {
        const QString file = preferences.GetSkinIconFile(number);
        EXPECT_TRUE(file.startsWith(programFolder + u"/Skins/Smoothie/"_s)) << number << " " << file.toStdString();
        QImageReader reader(file);
        EXPECT_EQ(reader.size(), QSize(16, 16)) << number << " " << file.toStdString();
    }

    // Every icon the file lists is there, and the skin lists see it as a skin.
    const IniFile skin(preferences.SkinFile);
    EXPECT_EQ(skin.ReadString(u"Global"_s, u"Type"_s, QString()).toUpper(), u"SKIN"_s);
    const QStringList keys = skin.ReadSection(u"Icons"_s);
    EXPECT_EQ(keys.size(), std::size(UsedImages));
    for (const QString &key : keys)
        EXPECT_TRUE(QFileInfo(preferences.GetSkinIconFile(key.toInt())).isFile()) << key.toStdString();
    EXPECT_TRUE(QFileInfo(programFolder + u"/Skins/Smoothie/COPYRIGHT"_s).isFile());
}

} // namespace
