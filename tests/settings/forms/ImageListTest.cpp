/*
 * Fills icon lists from image files written to a temporary folder and checks which index each
 * picture ends up at. Index 0 holds a blank icon, a skin's images take the indices after it by
 * their key, and AppendIcon puts single icons such as those of sessions behind them. A reload of
 * the shared list throws the appended icons away, so a handler has to add them again and take the
 * new index. The shared list outlives a single test, so tests measure it relative to its present
 * size, reload it or clear it first.
 */
#include "settings/forms/ImageList.h"

#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/Sessions.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// The icon is drawn at the list's own size and brought to one pixel format, so pictures from files
// of different sizes and depths can be compared by plain pixel values.
QImage Pixels(const QIcon &icon)
{
    return icon.pixmap(TImageList::kSize, TImageList::kSize).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool IsBlank(const QIcon &icon)
{
    // A pixel counts as blank by its alpha alone; the colour below a fully transparent pixel does
    // not matter.
    const QImage image = Pixels(icon);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    // Without this test a null icon would pass: its image is 0 x 0, the loops do not run and no
    // opaque pixel is found. A blank icon has to be a real picture of full size.
    return image.size() == QSize(TImageList::kSize, TImageList::kSize);
}

// The middle of a 16 x 16 picture. The test images have a single colour, so this pixel tells them
// apart even when scaling a 48 x 32 source blends or leaves free its edges.
QColor Centre(const QIcon &icon) { return Pixels(icon).pixelColor(8, 8); }

class ImageListTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes into a folder that
    // was not created.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Writes a picture of one colour and returns its full path. The suffix of the name picks the
    // file format, so "favicon.ico" becomes a real ICO file. A subfolder in the name has to exist
    // already.
    QString Icon(const QString &name, QSize size, QColor colour) const
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir_.filePath(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    QString Garbage(const QString &name) const
    {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The text starts with the PNG signature, so a look at the first bytes takes the file for
        // a picture and the failure comes from reading further.
        file.write("\x89PNG\r\n\x1a\n this is no image at all");
        // The file is closed, and its buffer written, when the local QFile goes out of scope on
        // return; the caller can read it at once.
        return file.fileName();
    }

    QTemporaryDir dir_;
};

TEST_F(ImageListTest, SharedListStartsWithTheBlankIcon)
{
    // At least one and not exactly one: tests that ran earlier in the same process may have left
    // icons behind the blank one.
    ASSERT_GE(SmallImages().Count(), 1);
    EXPECT_TRUE(IsBlank(SmallImages().Icon(0)));
    EXPECT_EQ(&SmallImages(), &SmallImages());
}

TEST_F(ImageListTest, SkinFillsTheListWithBlanksForMissingAndUnreadableFiles)
{
    // A skin naming images 1, 2, 5 and 7: 3, 4 and 6 have no key, 5 no readable file.
    QMap<int, QString> files{
        {1, Icon(u"red.png"_s, {16, 16}, Qt::red)},
        {2, Icon(u"blue.png"_s, {48, 32}, Qt::blue)},
        {5, Garbage(u"broken.png"_s)},
        {6, dir_.filePath(u"missing.png"_s)},
        {7, Icon(u"green.ico"_s, {32, 32}, Qt::green)},
    };
    // Two entries to start with show that a reload drops what follows index 0: had the second
    // blank stayed, the count below would be 9.
    TImageList list;
    list.Add(BlankIcon());
    list.Add(BlankIcon());
    int notifications = 0;
    QObject::connect(&list, &TImageList::Changed, [&] { ++notifications; });

    ReloadSkinIcons(list, 7, [&](int i) { return files.value(i); });

    // One signal stands for the whole refill, not one for each image. The two Add calls came
    // before the connection and are not counted.
    EXPECT_EQ(notifications, 1);
    ASSERT_EQ(list.Count(), 8);
    EXPECT_TRUE(IsBlank(list.Icon(0)));
    EXPECT_EQ(Centre(list.Icon(1)), QColor(Qt::red));
    EXPECT_EQ(Centre(list.Icon(2)), QColor(Qt::blue));
    EXPECT_EQ(Centre(list.Icon(7)), QColor(Qt::green));
    // The lookup gives an empty path for 3 and 4, a file that cannot be decoded for 5 and a path
    // without a file for 6. Each gap still takes its place, or image 7 would slide to a lower
    // index and the keys of the skin would no longer match the list.
    for (int i : {3, 4, 5, 6})
        EXPECT_TRUE(IsBlank(list.Icon(i))) << i;
    // The 48 x 32 and 32 x 32 sources are kept at the list's size too, so an icon offers no other
    // size than 16 x 16.
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Icon(i).availableSizes(), QList<QSize>{QSize(16, 16)}) << i;

    // A skin without icons leaves the blank icon alone.
    ReloadSkinIcons(list, 0, [](int) { return QString(); });
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(notifications, 2);
}

TEST_F(ImageListTest, AppendIconAddsReadableFilesOnly)
{
    // Taken first because the shared list may already hold icons of other tests. The new icon goes
    // to the end, so its index is the old count.
    const int before = SmallImages().Count();
    const int index = AppendIcon(Icon(u"session.png"_s, {32, 32}, Qt::yellow));
    EXPECT_EQ(index, before);
    EXPECT_EQ(Centre(SmallImages().Icon(index)), QColor(Qt::yellow));

    EXPECT_EQ(AppendIcon(dir_.filePath(u"missing.ico"_s)), -1);
    EXPECT_EQ(AppendIcon(Garbage(u"favicon.ico"_s)), -1);
    // An empty path and, below, the path of a folder count as unreadable like a missing file.
    EXPECT_EQ(AppendIcon(QString()), -1);
    EXPECT_EQ(AppendIcon(dir_.path()), -1);
    // An image too large for an icon is refused before it is decoded.
    EXPECT_EQ(AppendIcon(Icon(u"huge.png"_s, {2200, 2200}, Qt::black)), -1);
    // Six calls, one new entry. A refused file leaves no blank behind here, unlike a gap in a
    // skin, because its caller learns of it from the -1.
    EXPECT_EQ(SmallImages().Count(), before + 1);
}

TEST_F(ImageListTest, SessionIconsComeBackAfterEverySkinReload)
{
    const QString sessionIcon = Icon(u"favicon.ico"_s, {16, 16}, Qt::magenta);
    const QString skinIcon = Icon(u"skin.png"_s, {16, 16}, Qt::cyan);
    int sessionIndex = AppendIcon(sessionIcon);
    // Index 0 belongs to the blank icon, so an appended one has to come after it.
    ASSERT_GT(sessionIndex, 0);
    int notifications = 0;
    QObject receiver; // disconnects however the test ends
    QObject::connect(&SmallImages(), &TImageList::Changed, &receiver, [&] { ++notifications; });
    {
        // The handler overwrites the index, since the one from before the reload now points at a
        // skin image or past the end.
        SkinReloadHandlerGuard handler([&] { sessionIndex = AppendIcon(sessionIcon); });
        // With 3 skin images the list is blank 0, skin 1 to 3 and session 4, five in all; with 9
        // the session icon moves to 10 and the count is 11.
        for (int skinCount : {3, 9}) {
            ReloadSkinIcons(SmallImages(), skinCount, [&](int) { return skinIcon; });
            EXPECT_EQ(sessionIndex, skinCount + 1);
            EXPECT_EQ(SmallImages().Count(), skinCount + 2);
            EXPECT_EQ(Centre(SmallImages().Icon(sessionIndex)), QColor(Qt::magenta));
            EXPECT_EQ(Centre(SmallImages().Icon(skinCount)), QColor(Qt::cyan));
        }
        // Two reloads, two signals: the icon the handler appends does not bring a third.
        EXPECT_EQ(notifications, 2);
    }

    ReloadSkinIcons(SmallImages(), 2, [&](int) { return skinIcon; });
    // The guard is gone, so nothing adds the session icon again: the blank and two skin images
    // remain.
    EXPECT_EQ(SmallImages().Count(), 3);
}

TEST_F(ImageListTest, OtherListsDoNotRunTheSessionHandlers)
{
    int runs = 0;
    SkinReloadHandlerGuard handler([&] { ++runs; });
    TImageList other;
    ReloadSkinIcons(other, 1, [](int) { return QString(); });
    EXPECT_EQ(runs, 0);
    // The list was empty before. The reload supplies the blank at index 0 itself, and the empty
    // path gives a second blank at 1.
    EXPECT_EQ(other.Count(), 2);
}

TEST_F(ImageListTest, PreferencesLoadRefillsTheSharedListFromTheirSkin)
{
    // A skin as the preferences read it: icons below a plain folder name of the skin folder,
    // keys 1, 2 and 7, image 2 from the larger variant.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(u"Skins/Small"_s));
    Icon(u"Skins/Small/one.png"_s, {16, 16}, Qt::red);
    Icon(u"Skins/Small/two.png"_s, {16, 16}, Qt::blue);
    Icon(u"Skins/Small/two24.png"_s, {24, 24}, Qt::darkGreen);
    Icon(u"Skins/Small/seven.ico"_s, {16, 16}, Qt::yellow);
    QFile skin(dir_.filePath(u"Skins/Test.ini"_s));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    // The highest key, 7, sets how far the list reaches, although just three images are named.
    // Image 2 stands in both sections, with a picture of a different colour in each.
    skin.write("[Global]\nPath=Small\n[Icons]\n1=one.png\n2=two.png\n7=seven.ico\n[MediumIcons]\n2=two24.png\n");
    skin.close();

    TPPreferences preferences(PreferencesSetupIn(dir_.path()));
    preferences.SkinPath = dir_.filePath(u"Skins/"_s);
    preferences.SkinFile = skin.fileName();
    // Load reads the settings back from storage, so the skin has to be saved before it can be
    // found there.
    preferences.Save();

    const QString sessionIcon = Icon(u"favicon.ico"_s, {16, 16}, Qt::magenta);
    int sessionIndex = -1;
    SkinReloadHandlerGuard handler([&] { sessionIndex = AppendIcon(sessionIcon); });
    int notifications = 0;
    QObject receiver;
    QObject::connect(&SmallImages(), &TImageList::Changed, &receiver, [&] { ++notifications; });
    // No skin has been loaded by these preferences yet, so installing the hook sends no signal and
    // the one counted below comes from Load.
    SkinReloadGuard reload(preferences);
    preferences.Load();

    EXPECT_EQ(notifications, 1);
    // Blank 0, skin 1 to 7 and the session icon the handler appends at 8.
    ASSERT_EQ(SmallImages().Count(), 9);
    EXPECT_TRUE(IsBlank(SmallImages().Icon(0)));
    EXPECT_EQ(Centre(SmallImages().Icon(1)), QColor(Qt::red));
    EXPECT_EQ(Centre(SmallImages().Icon(2)), QColor(Qt::darkGreen));
    for (int i : {3, 4, 5, 6})
        EXPECT_TRUE(IsBlank(SmallImages().Icon(i))) << i;
    EXPECT_EQ(Centre(SmallImages().Icon(7)), QColor(Qt::yellow));
    EXPECT_EQ(sessionIndex, 8);
    EXPECT_EQ(Centre(SmallImages().Icon(8)), QColor(Qt::magenta));

    // Without a skin file the images stay as they are.
    ASSERT_TRUE(skin.remove());
    preferences.Load();
    // With the skin file removed, Load does not start a refill, so neither the signal count nor
    // the list moves.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(SmallImages().Count(), 9);
}

TEST_F(ImageListTest, ASkinLoadedAtStartFillsTheListWhenTheReloadIsInstalled)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath(u"Skins/Icons"_s));
    Icon(u"Skins/Icons/a.png"_s, {16, 16}, Qt::red);
    QFile skin(dir_.filePath(u"Skins/Start.ini"_s));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("[Global]\nPath=Icons\n[Icons]\n1=a.png\n");
    skin.close();
    const TPPreferencesSetup setup = PreferencesSetupIn(dir_.path());
    {
        TPPreferences first(setup);
        first.SkinPath = dir_.filePath(u"Skins/"_s);
        first.SkinFile = skin.fileName();
    } // saved when freed

    // The next start opens the skin in the constructor, before anyone can install the hook.
    TPPreferences preferences(setup);
    ASSERT_TRUE(preferences.HasSkinFile());
    // Emptied so that whatever the list holds afterwards was put there by installing the guard.
    SmallImages().Clear();
    SkinReloadGuard reload(preferences);
    // The blank and the one image of the skin. No Load is called here: installing the hook catches
    // up on the skin read by the constructor.
    ASSERT_EQ(SmallImages().Count(), 2);
    EXPECT_EQ(Centre(SmallImages().Icon(1)), QColor(Qt::red));
}

TEST_F(ImageListTest, StoredSessionIconsSurviveAPreferencesChange)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath(u"Skins/Icons"_s));
    Icon(u"Skins/Icons/a.png"_s, {16, 16}, Qt::red);
    // Each call replaces the whole skin file, and the file is closed when the lambda returns, so
    // the next Load sees the full text. An ASSERT in here leaves just the lambda, not the test.
    const auto writeSkin = [&](const QByteArray &icons) {
        QFile skin(dir_.filePath(u"Skins/Skin.ini"_s));
        ASSERT_TRUE(skin.open(QIODevice::WriteOnly | QIODevice::Truncate));
        skin.write("[Global]\nPath=Icons\n[Icons]\n" + icons);
    };
    writeSkin("1=a.png\n2=a.png\n");

    TPPreferences preferences(PreferencesSetupIn(dir_.path()));
    preferences.UserPath = dir_.filePath(u"data/"_s);
    ASSERT_TRUE(QDir().mkpath(preferences.UserPath));
    preferences.SkinPath = dir_.filePath(u"Skins/"_s);
    preferences.SkinFile = dir_.filePath(u"Skins/Skin.ini"_s);
    preferences.Save();
    SkinReloadGuard reload(preferences);
    preferences.Load();
    ASSERT_EQ(SmallImages().Count(), 3);

    // A stored session with its icon, as the main window sets the list up.
    {
        // These sessions exist to put one session and its icon file on disk; the list opened
        // further down finds the session there by name. The session's folder has to exist before
        // the icon is saved into it.
        TSSessions sessions(preferences, preferences.UserPath);
        TSSession draft(&sessions, nullptr, QString());
        draft.Name = u"with icon"_s;
        TSSession *session = sessions.AddSession(draft);
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(QDir().mkpath(session->GetFolder()));
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::magenta);
        // The format is given by name, so the file is an ICO whatever suffix the session's file
        // name has.
        ASSERT_TRUE(icon.save(session->GetIconFilename(), "ICO"));
    }
    // AppendIcon is handed in as the function that stores an icon and returns its index. While
    // loading, the session's icon goes behind the blank and two skin images, to index 3.
    auto sessions = std::make_unique<TSSessions>(preferences, preferences.UserPath, nullptr, nullptr, AppendIcon);
    // Declared after the sessions it refers to, so it is removed before they are freed.
    SkinReloadHandlerGuard handler([&] { sessions->AppendIcons(); });
    TSSession *session = sessions->SessionByName(u"with icon"_s);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->ImageIndex, 3);

    // The preferences dialog's OK loads them again, now with a skin of five icons.
    writeSkin("1=a.png\n5=a.png\n");
    preferences.Load();
    // The same session object gets its new index. Keys 1 and 5 make the skin reach to 5, with
    // blanks at 2 to 4, so the session icon moves from 3 to 6 and the count is 7.
    EXPECT_EQ(session->ImageIndex, 6);
    ASSERT_EQ(SmallImages().Count(), 7);
    EXPECT_EQ(Centre(SmallImages().Icon(session->ImageIndex)), QColor(Qt::magenta));
}

} // namespace
