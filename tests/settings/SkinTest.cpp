#include "tests/support/PreferencesFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class SkinTest : public PreferencesFixture {
protected:
    // A preferences object whose skin is the given INI text.
    std::unique_ptr<TPPreferences> WithSkin(std::string_view text)
    {
        const QString skin = WriteFile(Prog(u"Skins/Test.ini"_s), text);
        Seed(TPPreferences::KeyName.toString(), [&skin](Registry &r) {
            r.WriteInteger(u"Top"_s, 0);
            r.WriteString(u"SkinFile"_s, skin);
        });
        auto p = std::make_unique<TPPreferences>(setup_);
        EXPECT_EQ(p->SkinFile, skin);
        EXPECT_TRUE(p->HasSkinFile());
        return p;
    }
};

TEST_F(SkinTest, WithoutASkinFileThereAreNoIcons)
{
    TPPreferences p(setup_);
    ASSERT_FALSE(QFileInfo::exists(p.SkinFile));
    EXPECT_FALSE(p.HasSkinFile());
    EXPECT_EQ(p.GetSkinIconCount(), 0);
    EXPECT_EQ(p.GetSkinIconFile(1), QString());
    EXPECT_EQ(p.GetSkinIconSize(), 16);
}

TEST_F(SkinTest, TheCountIsTheHighestImageNumber)
{
    struct Case {
        std::string_view icons;
        int count;
    };
    const Case cases[] = {
        {"1=a.ico\n2=b.ico\n7=g.ico\n", 7},
        {"7=g.ico\n1=a.ico\n", 7},
        {"", 0},
        {"x=a.ico\n-5=b.ico\n+3=c.ico\n$10=d.ico\n", 0}, // only decimal digits make a number
        {"0=a.ico\n", 0},
        {"0012=a.ico\n3=b.ico\n", 12},
        {"2=a.ico\n10000=b.ico\n", 10000},
        {"2=a.ico\n10001=b.ico\n", 2}, // beyond the cap: a damaged skin must not make a million icons
        {"3=a.ico\n99999999999999999999=b.ico\n2147483648=c.ico\n", 3},
    };
    for (const Case &c : cases) {
        auto p = WithSkin("[Global]\nPath=icons\n[Icons]\n" + std::string(c.icons));
        EXPECT_EQ(p->GetSkinIconCount(), c.count) << c.icons;
    }
}

TEST_F(SkinTest, IconFilesComeFromTheFolderOfPath)
{
    const QString skins = Prog(u"Skins/"_s);
    struct Case {
        std::string_view global;
        QString folder;
    };
    const Case cases[] = {
        {"Path=Smoothie\n", skins + u"Smoothie"_s},
        {"", skins + u"."_s},
        {"Path=/usr/share/icons/x\n", u"/usr/share/icons/x"_s},
        {"Path=sub/dir\n", u"sub/dir"_s},
        {"Path=Win\\Icons\n", u"Win/Icons"_s}, // written on Windows: its separator is ours
    };
    for (const Case &c : cases) {
        auto p = WithSkin("[Global]\n" + std::string(c.global) + "[Icons]\n1=one.ico\n2=sub\\two.png\n");
        EXPECT_EQ(p->GetSkinIconFile(1), c.folder + u"/one.ico"_s) << c.global;
        EXPECT_EQ(p->GetSkinIconFile(2), c.folder + u"/sub/two.png"_s) << c.global;
        EXPECT_EQ(p->GetSkinIconFile(3), c.folder + u"/"_s) << c.global; // no such image: no file
    }
}

TEST_F(SkinTest, MediumIconsWinAndMakeTheSizeLarger)
{
    auto p = WithSkin("[Global]\nPath=m\n[Icons]\n1=a16.ico\n5=e16.ico\n[MediumIcons]\n5=e24.png\n9=i24.png\n");
    const QString folder = Prog(u"Skins/m/"_s);
    EXPECT_EQ(p->GetSkinIconSize(), 24);
    EXPECT_EQ(p->GetSkinIconCount(), 5); // only "Icons" counts
    EXPECT_EQ(p->GetSkinIconFile(5), folder + u"e24.png"_s);
    EXPECT_EQ(p->GetSkinIconFile(1), folder + u"a16.ico"_s);

    auto small = WithSkin("[Icons]\n1=a.ico\n[MediumIcons]\n");
    EXPECT_EQ(small->GetSkinIconSize(), 16); // a section without keys does not exist
}

TEST_F(SkinTest, LoadReportsAReloadOnlyWhenTheSkinFileExists)
{
    auto p = WithSkin("[Icons]\n1=a.ico\n");
    int reloads = 0;
    p->SkinReloaded = [&] {
        ++reloads;
        EXPECT_EQ(p->GetSkinIconCount(), 1);
    };
    p->Load();
    EXPECT_EQ(reloads, 1);

    // The file changed on disk: Load reopens it.
    WriteFile(p->SkinFile, "[Icons]\n1=a.ico\n4=d.ico\n");
    p->SkinReloaded = [&] { ++reloads; };
    p->Load();
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(p->GetSkinIconCount(), 4);

    // Gone: no skin, no reload, so the image list keeps what it has.
    ASSERT_TRUE(QFile::remove(p->SkinFile));
    p->Load();
    EXPECT_EQ(reloads, 2);
    EXPECT_FALSE(p->HasSkinFile());
    EXPECT_EQ(p->GetSkinIconCount(), 0);
}

} // namespace
