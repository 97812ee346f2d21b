// The program information window, opened through the help menu's action.

#include "app/base/DialogRegistry.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/mainwindow/WMain.h"
#include "app/dialogs/DSplash.h"
#include "tests/support/DialogHarness.h"
#include "tests/support/PreferencesFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using namespace Qt::StringLiterals;

// Opens the program information window from a main window's help action and checks its credits,
// its version labels and its state on a second opening. A test writes any skin and language files
// it needs, calls Start to build the main window, then passes About a function that inspects the
// dialog while it is open.
class ProgramInfoTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        RegisterMainDialogs();
    }
    void TearDown() override
    {
        // The main window goes before the dialogs are freed and their names unregistered.
        main_.reset();
        FreeDialogs();
        UnregisterDialog(u"DOptions"_s);
        UnregisterDialog(u"DSplash"_s);
        UnregisterDialog(u"DInstallUpdate"_s);
    }
    void Start()
    {
        // Built here and not in SetUp, so a test can put its files in place first.
        main_ = std::make_unique<TWMain>(setup_);
        SendMessage(main_.get(), CM_CHANGEPREFERENCES);
    }
    void About(const std::function<void(TDSplash *)> &look)
    {
        RunDialog<TDSplash>(
            [this] {
                main_->Action(u"aHAbout"_s)->trigger();
                return true;
            },
            look);
    }
    // Null until Start is called; About needs it set.
    std::unique_ptr<TWMain> main_;
};

TEST_F(ProgramInfoTest, CreditsNameTheAuthorsOfSkinsAndLanguages)
{
    // The author numbers may have gaps: Author and Author_3 both count without an Author_2. The
    // second file lies among the skins, but its Type=Language keeps Nobody out.
    WriteFile(Prog(u"Skins/Plain.ini"_s), "[Global]\nType=Skin\nName=Plain\nAuthor=Ann\nAuthor_3=Cid\n");
    WriteFile(Prog(u"Skins/Other.ini"_s), "[Global]\nType=Language\nName=Wrong\nAuthor=Nobody\n");
    // "Иван" in Windows-1251.
    WriteFile(Prog(u"Languages/Russian.ini"_s),
              "[Global]\ntype=language\nName=Russian\nAuthor=\xC8\xE2\xE0\xED\n[Font]\nCodePage=1251\n");
    Start();
    About([](TDSplash *d) {
        EXPECT_FALSE(d->FAppreciation->isVisible());
        const QStringList lines = d->FAppreciation->toPlainText().split(u'\n');
        const qsizetype designers = lines.indexOf(u"Designers:"_s);
        const qsizetype translators = lines.indexOf(u"Translators:"_s);
        ASSERT_GT(designers, 0);
        ASSERT_GT(translators, designers);
        // Takes the lines between the headings: with them at 5 and 9, mid(6, 3) gives both authors
        // and the blank line.
        EXPECT_EQ(lines.mid(designers + 1, translators - designers - 1),
                  QStringList({u"Ann (Plain)"_s, u"Cid (Plain)"_s, QString()}));
        EXPECT_EQ(lines.mid(translators + 1), QStringList{u"\u0418\u0432\u0430\u043D (Russian)"_s});
        EXPECT_EQ(lines.first(), u"Developers:"_s);
        EXPECT_EQ(d->FVersion->text(), u"Version 1.2"_s);
        EXPECT_EQ(d->FBuild->text(), u"(Build: 3.4)"_s);
        // At least 8 pixels lie between the labels: with the build at x = 100, the version may
        // reach 92.
        EXPECT_LE(d->FVersion->geometry().right(), d->FBuild->x() - 8);
    });
}

TEST_F(ProgramInfoTest, ReopeningHidesTheCredits)
{
    Start();
    About([](TDSplash *d) {
        QTest::mouseClick(d->FBAppreciation, Qt::LeftButton);
        EXPECT_TRUE(d->FAppreciation->isVisible());
        EXPECT_EQ(d->FBAppreciation->text(), u"< Info"_s);
    });
    // Same main window, second opening: the credits unfolded above must be folded again and the
    // button's caption reset.
    About([](TDSplash *d) {
        EXPECT_FALSE(d->FAppreciation->isVisible());
        EXPECT_EQ(d->FBAppreciation->text(), u"Appreciations >"_s);
    });
}

} // namespace
} // namespace vx::test
