/*
 * Checks how TPPreferences fills its fields from the registry file and writes them back, together
 * with the free functions for colours, font styles, versions, dates, default routes and desktop
 * entries. Most preferences tests prepare the temporary folders, let a constructor load and then
 * compare fields. Since the destructor saves, inner blocks end one object's life before the next
 * reader opens the same file. Tables of cases run within one fixture, so what one turn stores is
 * still there in the next. The InternetConnection tests need no folders: one passes routing tables
 * as text, the other swaps the process-wide probe.
 */
#include "settings/Preferences.h"
#include "settings/UpdateFolder.h"

#include "resources/BuiltInTexts.h"
#include "tests/support/PreferencesFixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Every stored field, so whole objects can be compared.
QVariantMap Snapshot(const TPPreferences &p)
{
    // The order name, style, colour, size, charset is fixed here; expected lists such as monospace
    // in the defaults test must follow it.
    const auto font = [](const TPFont &f) {
        return QVariantList{f.Name, f.Style, f.Color, f.Size, f.Charset};
    };
    // A new stored field has to be added here too, otherwise the round trip does not compare it.
    return {
        {u"WindowState"_s, int(p.WindowState)}, {u"Left"_s, p.Left}, {u"Top"_s, p.Top},
        {u"Width"_s, p.Width}, {u"Height"_s, p.Height}, {u"WindowBarVisible"_s, p.WindowBarVisible},
        {u"StatusBarVisible"_s, p.StatusBarVisible}, {u"GridFont"_s, font(p.GridFont)},
        {u"GridMaxColumnWidth"_s, p.GridMaxColumnWidth}, {u"GridRowBGColorEnabled"_s, p.GridRowBGColorEnabled},
        {u"GridCurrRowBGColorEnabled"_s, p.GridCurrRowBGColorEnabled},
        {u"GridCurrRowBGColor"_s, p.GridCurrRowBGColor}, {u"GridIndexBGColorEnabled"_s, p.GridIndexBGColorEnabled},
        {u"GridNullBGColorEnabled"_s, p.GridNullBGColorEnabled}, {u"GridNullBGColor"_s, p.GridNullBGColor},
        {u"GridNullText"_s, p.GridNullText}, {u"GridShowMemoContent"_s, p.GridShowMemoContent},
        {u"GridShowBlobContent"_s, p.GridShowBlobContent}, {u"SQLFont"_s, font(p.SQLFont)},
        {u"LogFont"_s, font(p.LogFont)}, {u"LogHighlighting"_s, p.LogHighlighting},
        {u"LogLinenumbers"_s, p.LogLinenumbers}, {u"LogTime"_s, p.LogTime}, {u"LogResult"_s, p.LogResult},
        {u"LogLineCount"_s, p.LogLineCount}, {u"UserPath"_s, p.UserPath}, {u"UserMacroPath"_s, p.UserMacroPath},
        {u"LanguagePath"_s, p.LanguagePath}, {u"SkinPath"_s, p.SkinPath}, {u"MySQLMacroPath"_s, p.MySQLMacroPath},
        {u"MacroPath"_s, p.MacroPath}, {u"LanguageFile"_s, p.LanguageFile}, {u"SkinFile"_s, p.SkinFile},
        {u"AssociateSQL"_s, p.AssociateSQL}, {u"AssociateMySQLProtocol"_s, p.AssociateMySQLProtocol},
        {u"ToolsInNavigator"_s, p.ToolsInNavigator}, {u"UpdateCheck"_s, p.UpdateCheck},
        {u"UpdateChecked"_s, p.UpdateChecked()}, {u"SavePasswords"_s, p.SavePasswords},
        {u"FetchServerIcon"_s, p.FetchServerIcon},
    };
}

// Compares just the keys in expected, so a field left out there goes unchecked. A misspelled key
// yields an invalid QVariant from value() and fails instead of passing unnoticed.
void ExpectFields(const QVariantMap &actual, const QVariantMap &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
}

using PreferencesTest = PreferencesFixture;

TEST_F(PreferencesTest, DefaultsOnAnEmptyStore)
{
    TPPreferences p(setup_);
    // The fixture sets no desktopFonts, so these are the fallback fonts: Monospace for SQL and
    // log, Sans Serif for the grid, size 8 in both cases.
    const QVariantList monospace{u"Monospace"_s, 0u, Colors::clWindowText, 8, 1};
    // The English.ini and Smoothie.ini paths are expected although SetUp leaves both folders
    // empty: a default path is kept without its file. UpdateChecked is left out because its
    // default is the current time.
    ExpectFields(Snapshot(p), {
                                  {u"WindowState"_s, int(TWindowState::Normal)}, {u"Left"_s, 0}, {u"Top"_s, 0},
                                  {u"Width"_s, 0}, {u"Height"_s, 0}, {u"WindowBarVisible"_s, true},
                                  {u"StatusBarVisible"_s, false},
                                  {u"GridFont"_s, QVariantList{u"Sans Serif"_s, 0u, Colors::clWindowText, 8, 1}},
                                  {u"GridMaxColumnWidth"_s, 20}, {u"GridRowBGColorEnabled"_s, true},
                                  {u"GridCurrRowBGColorEnabled"_s, true}, {u"GridCurrRowBGColor"_s, Colors::clInfoBk},
                                  {u"GridIndexBGColorEnabled"_s, true}, {u"GridNullBGColorEnabled"_s, false},
                                  {u"GridNullBGColor"_s, Colors::clMoneyGreen}, {u"GridNullText"_s, true},
                                  {u"GridShowMemoContent"_s, false}, {u"GridShowBlobContent"_s, false},
                                  {u"SQLFont"_s, monospace}, {u"LogFont"_s, monospace}, {u"LogHighlighting"_s, false},
                                  {u"LogLinenumbers"_s, false}, {u"LogTime"_s, false}, {u"LogResult"_s, false},
                                  {u"LogLineCount"_s, 200}, {u"UserPath"_s, UserData()},
                                  {u"UserMacroPath"_s, UserData() + u"Macros/"_s},
                                  {u"LanguagePath"_s, Prog(u"Languages/"_s)}, {u"SkinPath"_s, Prog(u"Skins/"_s)},
                                  {u"MySQLMacroPath"_s, Prog(u"MySQLMacroPath/"_s)}, {u"MacroPath"_s, Prog(u"Macros/"_s)},
                                  {u"LanguageFile"_s, Prog(u"Languages/English.ini"_s)},
                                  {u"SkinFile"_s, Prog(u"Skins/Smoothie.ini"_s)}, {u"AssociateSQL"_s, false},
                                  {u"AssociateMySQLProtocol"_s, false}, {u"ToolsInNavigator"_s, true},
                                  {u"UpdateCheck"_s, 0}, {u"SavePasswords"_s, true}, {u"FetchServerIcon"_s, true},
                              });
    // The default is taken from the clock during construction, so it is compared with a tolerance
    // of five seconds either way.
    EXPECT_LE(qAbs(p.UpdateChecked().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_TRUE(p.NavigationSound.isEmpty());
    EXPECT_TRUE(p.Problems().isEmpty()) << p.Problems().join(u'\n').toStdString();

    // The first save creates the key with every value but the two the program never writes.
    p.Save();
    Registry registry(setup_.registryFile);
    ASSERT_TRUE(registry.OpenKey(TPPreferences::KeyName.toString(), false));
    const QStringList names = registry.GetValueNames();
    // The total catches a value that was added or dropped by mistake; whoever changes the stored
    // values on purpose has to change this number too.
    EXPECT_EQ(names.size(), 50);
    for (const QString &name : {u"Top"_s, u"GridNullBGColorEnabled"_s, u"LogFontCharset"_s, u"UpdateChecked"_s})
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_FALSE(names.contains(u"Path"_s));
    EXPECT_FALSE(names.contains(u"SetupProgram"_s));
    // A colour that has a name is stored as that name, not as a number.
    EXPECT_EQ(registry.ReadString(u"GridNullBGColor"_s), u"clMoneyGreen"_s);
    EXPECT_EQ(registry.GetDataType(u"UpdateChecked"_s), TRegDataType::Binary);
}

// The default fonts are the desktop's, as the program is given them; a stored font wins.
TEST_F(PreferencesTest, TheDefaultFontsAreTheDesktops)
{
    TDesktopFonts desktop;
    desktop.General = {u"Cantarell"_s, 0, Colors::clWindowText, 11, 1};
    desktop.Fixed = {u"Source Code Pro"_s, 0, Colors::clWindowText, 10, 1};
    setup_.desktopFonts = desktop;
    {
        // The block ends with the destructor's save, which puts the desktop's fonts and the
        // changed log font name into the file opened next.
        TPPreferences p(setup_);
        EXPECT_EQ(p.GridFont, desktop.General);
        EXPECT_EQ(p.SQLFont, desktop.Fixed);
        EXPECT_EQ(p.LogFont, desktop.Fixed);
        p.LogFont.Name = u"Chosen Mono"_s;
    }
    Registry registry(setup_.registryFile);
    ASSERT_TRUE(registry.OpenKey(TPPreferences::KeyName.toString(), false));
    EXPECT_EQ(registry.ReadString(u"GridFontName"_s), u"Cantarell"_s);
    EXPECT_EQ(registry.ReadInteger(u"GridFontSize"_s), 11);
    EXPECT_EQ(registry.ReadString(u"SQLFontName"_s), u"Source Code Pro"_s);
    registry.CloseKey();

    // Another desktop later: what was stored stays.
    desktop.General.Name = u"Noto Sans"_s;
    // The first object's save turned the desktop fonts into ordinary stored values, so a new
    // General font no longer reaches GridFont.
    setup_.desktopFonts = desktop;
    TPPreferences again(setup_);
    EXPECT_EQ(again.GridFont.Name, u"Cantarell"_s);
    EXPECT_EQ(again.LogFont.Name, u"Chosen Mono"_s);
}

// The fields assigned below get values other than their defaults, so one that is not written or
// not read back shows up as its default.
TEST_F(PreferencesTest, SaveAndLoadRoundTrip)
{
    // The folder has to exist, or loading would fall back to the default. The closing slash
    // matters as well, because loading adds a missing one and the comparison is exact.
    const QString userPath = dir_.filePath(u"elsewhere/"_s);
    ASSERT_TRUE(QDir().mkpath(userPath));
    const QString language = WriteFile(Prog(u"Languages/German.ini"_s), "[Strings]\n1=Eins\n");
    const QDateTime checked(QDate(2024, 2, 29), QTime(13, 45, 30));
    QVariantMap saved;
    {
        TPPreferences p(setup_);
        p.WindowState = TWindowState::Maximized;
        // The negative height shows that integers keep their sign on the way through the file.
        p.Left = 10, p.Top = 20, p.Width = 800, p.Height = -600;
        p.WindowBarVisible = false, p.StatusBarVisible = true;
        p.GridFont = {u"DejaVu Sans"_s, fsBold | fsStrikeOut, 0x00804000, 11, 0};
        p.GridMaxColumnWidth = 55;
        p.GridRowBGColorEnabled = false, p.GridCurrRowBGColorEnabled = false;
        p.GridCurrRowBGColor = Colors::clNone;
        p.GridIndexBGColorEnabled = false, p.GridNullBGColorEnabled = true;
        p.GridNullBGColor = 0x12345678;
        p.GridNullText = false, p.GridShowMemoContent = true, p.GridShowBlobContent = true;
        p.SQLFont = {u"Mono"_s, fsItalic | fsUnderline, Colors::clRed, 13, 204};
        p.LogFont = {u"Log Font"_s, fsBold | fsItalic | fsUnderline | fsStrikeOut, Colors::clDefault, 7, 2};
        p.LogHighlighting = p.LogLinenumbers = p.LogTime = p.LogResult = true;
        p.LogLineCount = 1000;
        p.UserPath = userPath, p.UserMacroPath = userPath;
        p.LanguagePath = u"/opt/l/"_s, p.SkinPath = u"/opt/s/"_s;
        p.MySQLMacroPath = u"/opt/m/"_s, p.MacroPath = u"/opt/n/"_s;
        p.LanguageFile = language;
        p.ToolsInNavigator = false, p.UpdateCheck = 2, p.SavePasswords = false;
        p.SetUpdateChecked(checked);
        // Taken before the block closes, so it holds exactly the state the destructor is about to
        // write.
        saved = Snapshot(p);
    } // the destructor saves
    TPPreferences second(setup_);
    const QVariantMap loaded = Snapshot(second);
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        // The default path that was saved names a missing file, and its replacement is built from
        // SkinPath, which is /opt/s/ by now, so the two objects differ here.
        if (it.key() == u"SkinFile"_s) // a skin file that does not exist is never taken
            continue;
        EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key().toStdString();
    }
    // Shows that the stored path was not merely read back but that the file's texts were loaded
    // from it.
    EXPECT_EQ(second.LoadStr(1), u"Eins"_s);
    EXPECT_TRUE(second.Problems().isEmpty()) << second.Problems().join(u'\n').toStdString();
}

TEST_F(PreferencesTest, DamagedValuesKeepTheirDefaultsAndAreReportedOnce)
{
    // Top has to be present in the key: without it the constructor takes this for a first run and
    // reads the older key instead.
    Seed(TPPreferences::KeyName.toString(), [](Registry &r) {
        r.WriteInteger(u"Top"_s, 5);
        r.WriteString(u"GridFontSize"_s, u"big"_s);
        r.WriteString(u"GridNullBGColor"_s, u"greenish"_s);
        // Nine hex digits starting with 1 need 33 bits, one more than a colour has; the value must
        // be refused, not cut to $23456789.
        r.WriteString(u"SQLFontColor"_s, u"$123456789"_s);
        r.WriteString(u"LogTime"_s, u"yes"_s);
        // Wrong in type rather than content: a colour is stored as text, so an integer is reported
        // even though 7 would be a possible colour number.
        r.WriteInteger(u"GridCurrRowBGColor"_s, 7);
        r.WriteBinaryData(u"UpdateChecked"_s, QByteArray(3, 'x'));
        r.WriteInteger(u"LogLineCount"_s, 50);
    });
    TPPreferences p(setup_);
    EXPECT_EQ(p.Top, 5);
    EXPECT_EQ(p.LogLineCount, 50); // the good values around the bad ones are still read
    EXPECT_EQ(p.GridFont.Size, 8);
    EXPECT_EQ(p.GridNullBGColor, Colors::clMoneyGreen);
    EXPECT_EQ(p.SQLFont.Color, Colors::clWindowText);
    EXPECT_FALSE(p.LogTime);
    EXPECT_EQ(p.GridCurrRowBGColor, Colors::clInfoBk);
    EXPECT_LE(qAbs(p.UpdateChecked().secsTo(QDateTime::currentDateTime())), 5);

    const QStringList problems = p.Problems();
    // The filter looks for a substring, so GridNullBGColor would also match a complaint about
    // GridNullBGColorEnabled. The seeded data gives no cause for one.
    for (const char *name : {"GridFontSize", "GridNullBGColor", "SQLFontColor", "LogTime", "GridCurrRowBGColor",
                             "UpdateChecked"})
        EXPECT_EQ(problems.filter(QLatin1String(name)).size(), 1) << name;
    // Load meets the same damaged values again. The list must stay equal, order included, so a
    // problem already reported is not appended a second time.
    p.Load();
    EXPECT_EQ(p.Problems(), problems);
}

TEST_F(PreferencesTest, StoredUserPathIsTakenOnlyWhenItIsAnExistingFolder)
{
    const QString existing = dir_.filePath(u"mine"_s);
    ASSERT_TRUE(QDir().mkpath(existing));
    // An empty or missing folder falls back to UserData(). An existing one is taken and gets a
    // closing slash if it has none: "mine" becomes "mine/", while "mine/" stays as it is.
    struct Case {
        QString stored;
        QString expected;
    } cases[] = {
        {u""_s, UserData()}, // not the filesystem root
        {dir_.filePath(u"missing"_s), UserData()},
        {existing, existing + u'/'},
        {existing + u'/', existing + u'/'},
    };
    for (const Case &c : cases) {
        Seed(TPPreferences::KeyName.toString(), [&c](Registry &r) {
            // Marks the key as already in use, so that UserPath is read from it and not skipped as
            // on a first run.
            r.WriteInteger(u"Top"_s, 0);
            r.WriteString(u"UserPath"_s, c.stored);
        });
        TPPreferences p(setup_);
        EXPECT_EQ(p.UserPath, c.expected) << c.stored.toStdString();
        // The macro folder does not follow UserPath. After the first turn it is also a stored
        // value, written by that turn's destructor.
        EXPECT_EQ(p.UserMacroPath, UserData() + u"Macros/"_s);
    }
}

TEST_F(PreferencesTest, SkinFileIsTakenOnlyWhenItExists)
{
    // Empty content is enough, since the skin tests depend on the file's existence.
    const QString ours = WriteFile(Prog(u"Skins/Win.ini"_s), "");
    const QString elsewhere = WriteFile(dir_.filePath(u"skins/Other.ini"_s), "");
    // In the second case /install/Win.ini lies below the stored Path /install, so Win.ini is
    // looked up in the program's own Skins folder and found there. In the last one the file is
    // missing and the default Smoothie.ini is used.
    struct Case {
        std::optional<QString> skinFile, skinPath, path;
        QString expected;
    } cases[] = {
        {std::nullopt, u"/s"_s, std::nullopt, u"/s/Smoothie.ini"_s},
        {u"/install/Win.ini"_s, std::nullopt, u"/install"_s, ours}, // our copy of an installed file
        {elsewhere, std::nullopt, std::nullopt, elsewhere},
        {dir_.filePath(u"skins/Missing.ini"_s), std::nullopt, std::nullopt, Prog(u"Skins/Smoothie.ini"_s)},
    };
    for (const Case &c : cases) {
        Seed(TPPreferences::KeyName.toString(), [&c](Registry &r) {
            r.WriteInteger(u"Top"_s, 0);
            // A value without content is deleted, not skipped, because the previous turn left its
            // own behind. Otherwise the first case's SkinPath /s would still be in force in the
            // second.
            for (auto [name, value] : {std::pair{u"SkinFile"_s, c.skinFile}, std::pair{u"SkinPath"_s, c.skinPath},
                                       std::pair{u"Path"_s, c.path}}) {
                if (value)
                    r.WriteString(name, *value);
                else
                    r.DeleteValue(name);
            }
        });
        TPPreferences p(setup_);
        EXPECT_EQ(p.SkinFile, c.expected) << c.skinFile.value_or(u"(none)"_s).toStdString();
    }
}

TEST_F(PreferencesTest, LoadStrWithAndWithoutALanguageFile)
{
    TPPreferences p(setup_);
    EXPECT_EQ(p.LoadStr(1), BuiltInText(1)); // English.ini is missing: the built-in texts
    EXPECT_EQ(p.GetLanguage()->TextCount(), 0);

    p.LanguageFile = WriteFile(Prog(u"Languages/Test.ini"_s), "[Strings]\n1=One %1 and %2\n");
    EXPECT_EQ(p.LoadStr(1), BuiltInText(1)); // the language object stays until the next Load
    // Load keeps the path assigned to the field instead of going back to English.ini, and builds
    // the language object anew from that file.
    p.Load();
    EXPECT_EQ(p.LanguageFile, Prog(u"Languages/Test.ini"_s));
    // The arguments fill the numbered markers in order: "One %1 and %2" with a and b gives "One a
    // and b".
    EXPECT_EQ(p.LoadStr(1, u"a"_s, u"b"_s), u"One a and b"_s);
    // The file has no text 2, so this one number falls back to the built-in text while text 1
    // still comes from the file.
    EXPECT_EQ(p.LoadStr(2), BuiltInText(2));
}

TEST_F(PreferencesTest, MainKeyValuesThatDependOnEachOther)
{
    // With no stored GridNullBGColorEnabled, the flag follows from the colour: clWindow in either
    // case of letters means off, another colour means on, even the plain number $00FFFFFF. A
    // stored Minimized is loaded as Normal, so the program does not start minimized.
    struct Case {
        QString nullColor;
        QString windowState;
        bool expectedNullEnabled;
        TWindowState expectedState;
    } cases[] = {
        {u"clWindow"_s, u"MAXIMIZED"_s, false, TWindowState::Maximized},
        {u"CLWINDOW"_s, u"maximized"_s, false, TWindowState::Maximized},
        {u"clMoneyGreen"_s, u"Normal"_s, true, TWindowState::Normal},
        {u"$00FFFFFF"_s, u"Minimized"_s, true, TWindowState::Normal},
    };
    for (const Case &c : cases) {
        Seed(TPPreferences::KeyName.toString(), [&c](Registry &r) {
            r.WriteInteger(u"Top"_s, 0);
            // The previous turn's destructor stored this flag. It has to go, so that it is worked
            // out from the colour again.
            r.DeleteValue(u"GridNullBGColorEnabled"_s);
            r.WriteString(u"GridNullBGColor"_s, c.nullColor);
            r.WriteString(u"WindowState"_s, c.windowState);
        });
        TPPreferences p(setup_);
        EXPECT_EQ(p.GridNullBGColorEnabled, c.expectedNullEnabled) << c.nullColor.toStdString();
        EXPECT_EQ(p.WindowState, c.expectedState) << c.windowState.toStdString();
    }
}

TEST_F(PreferencesTest, FirstRunReadsTheOlderKeyAndStillHonoursTheFiles)
{
    // Has to exist before the preferences are built: the stored /install/German.ini is replaced by
    // this copy in the program's Languages folder.
    const QString language = WriteFile(Prog(u"Languages/German.ini"_s), "[Strings]\n1=Eins\n");
    Seed(TPPreferences::OldKeyName.toString(), [](Registry &r) {
        r.WriteString(u"windowstate"_s, u"maximized"_s);
        r.WriteInteger(u"windowtop"_s, 11);
        r.WriteInteger(u"windowleft"_s, 12);
        r.WriteInteger(u"windowheight"_s, 13);
        r.WriteInteger(u"windowwidth"_s, 14);
        r.WriteString(u"DataFontName"_s, u"Old Grid"_s);
        // One size in the older key serves two fonts: both SQLFont and LogFont must come out with
        // 10.
        r.WriteInteger(u"FontSize"_s, 10);
        r.WriteString(u"DataNullBackground"_s, u"clYellow"_s);
        r.WriteInteger(u"NativeFieldTypes"_s, 1);
        // Must arrive as LogLineCount and win over the 5 seeded into the newer key below.
        r.WriteInteger(u"logsqlnum"_s, 77);
    });
    // An installer's key without "Top": the installation folder and a file inside it.
    Seed(TPPreferences::KeyName.toString(), [&](Registry &r) {
        r.WriteString(u"Path"_s, u"/install/"_s);
        r.WriteString(u"LanguageFile"_s, u"/install/German.ini"_s);
        r.WriteInteger(u"LogLineCount"_s, 5); // not read on a first run
    });
    TPPreferences p(setup_);
    // LogHighlighting, GridRowBGColorEnabled and GridNullText have no value of that name in the
    // older key, yet they come out different from the defaults on an empty store. Reading the
    // older key therefore sets more than the values it finds by name.
    ExpectFields(Snapshot(p), {
                                  {u"WindowState"_s, int(TWindowState::Maximized)}, {u"Top"_s, 11},
                                  {u"Left"_s, 12}, {u"Height"_s, 13}, {u"Width"_s, 14},
                                  {u"GridNullBGColor"_s, Colors::clYellow}, {u"GridShowMemoContent"_s, true},
                                  {u"GridShowBlobContent"_s, true}, {u"LogLineCount"_s, 77},
                                  {u"LogHighlighting"_s, true}, {u"GridRowBGColorEnabled"_s, false},
                                  {u"GridNullBGColorEnabled"_s, true}, {u"GridNullText"_s, false},
                                  {u"LanguageFile"_s, language},
                              });
    EXPECT_EQ(p.GridFont.Name, u"Old Grid"_s);
    EXPECT_EQ(p.SQLFont.Size, 10);
    EXPECT_EQ(p.LogFont.Size, 10);
}

TEST_F(PreferencesTest, ColourAndFontStyleTexts)
{
    // These pairs must hold in both directions. System colours carry FF in the top byte and an
    // index in the lowest, so 0xFF00001E is index 30. A colour without a name is written as $ and
    // eight hex digits, with leading zeros.
    struct ColorCase {
        TColor color;
        QString text;
    } colors[] = {
        {Colors::clBlack, u"clBlack"_s},         {Colors::clMoneyGreen, u"clMoneyGreen"_s},
        {Colors::clWindow, u"clWindow"_s},       {Colors::clInfoBk, u"clInfoBk"_s},
        {0xFF00001E, u"clMenuBar"_s},            {Colors::clNone, u"clNone"_s},
        {Colors::clDefault, u"clDefault"_s},     {0x00804000, u"$00804000"_s},
        {0xFF000019, u"$FF000019"_s}, // index 25 has no name
    };
    for (const ColorCase &c : colors) {
        EXPECT_EQ(ColorToString(c.color), c.text);
        EXPECT_EQ(StringToColor(c.text), c.color) << c.text.toStdString();
    }
    // Forms that are accepted but not written back the same way. Hex may be short and start with $
    // or 0x, decimal may be negative, and -1 wraps to 0xFFFFFFFF. Unknown names, empty text, more
    // than 32 bits and a sign after $ give nullopt, so failure cannot be mistaken for black, which
    // is 0.
    struct ReadCase {
        QString text;
        std::optional<TColor> color;
    } reads[] = {
        {u"CLWINDOWTEXT"_s, Colors::clWindowText}, {u"$ff"_s, 0xFFu}, {u"0x10"_s, 0x10u},
        {u"255"_s, 255u}, {u"-1"_s, 0xFFFFFFFFu}, {u"clNothing"_s, std::nullopt},
        {u""_s, std::nullopt}, {u"$123456789"_s, std::nullopt}, {u"$-1"_s, std::nullopt},
    };
    for (const ReadCase &c : reads)
        EXPECT_EQ(StringToColor(c.text), c.color) << c.text.toStdString();

    // Styles are written in one fixed order, joined by commas without spaces, and no style at all
    // is the empty text.
    struct StyleCase {
        QString text;
        TFontStyles styles;
    } styles[] = {
        {u""_s, 0}, {u"Bold"_s, fsBold}, {u"Bold,Italic,Underline,StrikeOut"_s, fsBold | fsItalic | fsUnderline | fsStrikeOut},
        {u"Italic,StrikeOut"_s, fsItalic | fsStrikeOut},
    };
    for (const StyleCase &c : styles) {
        EXPECT_EQ(FontStylesToStr(c.styles), c.text);
        EXPECT_EQ(StrToFontStyles(c.text), c.styles);
    }
    // Reading is more lenient than writing: brackets, the fs prefix, a space and small letters are
    // accepted. This text stands outside the table because it would not be written back in this
    // form.
    EXPECT_EQ(StrToFontStyles(u"[fsBold], underline"_s), fsBold | fsUnderline);
}

TEST_F(PreferencesTest, VersionNumbers)
{
    struct Case {
        int major, minor, release, build;
        qint32 encoded;
    } cases[] = {{1, 2, 3, 4, 1020304}, {5, 0, 0, 0, 5000000}, {12, 34, 56, 78, 12345678}};
    for (const Case &c : cases)
        EXPECT_EQ(EncodeVersion(c.major, c.minor, c.release, c.build), c.encoded);

    struct VersionCase {
        QString version;
        qint32 number;
        QString text;
    } versions[] = {
        {u"1.2.3.4"_s, 1020304, u"1.2  (Build 3.4)"_s},
        {u"3.1"_s, 3010000, u"3.1  (Build 0.0)"_s},
        {u"0.1.0"_s, 10000, u"0.1  (Build 0.0)"_s}, // a pre-release is a version too
        {u"0.0.0.0"_s, -1, u"???"_s},
        {u"x.y"_s, -1, u"???"_s},
    };
    for (const VersionCase &c : versions) {
        setup_.version = c.version;
        TPPreferences p(setup_);
        EXPECT_EQ(p.GetVersionNumber(), c.number) << c.version.toStdString();
        EXPECT_EQ(p.GetVersionStr(), c.text);
    }
}

// Without a version of the caller's, the program's own: the one project() in CMake gives.
TEST_F(PreferencesTest, TheProgramsVersionComesFromTheBuild)
{
    setup_.version.clear();
    TPPreferences p(setup_);
    // Parts the build leaves out stay 0, just as the program counts them, so a version 3.1 is
    // compared as 3.1.0.0.
    int parts[4] = {0, 0, 0, 0};
    const QStringList built = QStringLiteral(VX_PROJECT_VERSION).split(u'.');
    // Has to stop the test here, because the loop would write past the four elements of parts.
    ASSERT_LE(built.size(), 4);
    for (int i = 0; i < int(built.size()); ++i)
        parts[i] = built[i].toInt();
    EXPECT_EQ(p.GetVersionNumber(), EncodeVersion(parts[0], parts[1], parts[2], parts[3]));
    EXPECT_EQ(p.GetVersionStr(), u"%1.%2  (Build %3.%4)"_s.arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]));
}

TEST(InternetConnection, DefaultRouteThroughAUsableInterface)
{
    // IPv4 samples follow the layout of Linux's /proc/net/route: a heading line, then
    // tab-separated columns with addresses, flags and mask in hex.
    const QByteArray heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A default route has destination and mask 0. Flags 0003 are up (1) plus gateway (2); the
    // second row is the local network, which does not count.
    const QByteArray v4Default = heading + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                           "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray v4Local = heading + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray v4Loopback = heading + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
    // The same default route with flags 0002: the gateway bit is set but the up bit is not.
    const QByteArray v4Down = heading + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    // An IPv6 address is written as 32 hex digits without colons, so this is the all-zero address.
    const QByteArray zeros(32, '0');
    // The IPv6 table has no heading. Destination zero with prefix length 00 makes this a default
    // route; the last number before the interface holds the flags, here up and gateway.
    const QByteArray v6Default = zeros + " 00 " + zeros + " 00 fd000000000000000000000000000001 00000400 "
                                                          "00000002 00000000 00000003     wlan0\n";
    const QByteArray v6Unreachable = zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 "
                                                                              "00200200       lo\n";
    // This row is up and not on lo, so those two checks alone would accept it. The reject bit 0200
    // in its flags marks a route that refuses traffic.
    const QByteArray v6Rejected = zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 "
                                                                           "00000201     eth1\n";
    using Table = std::optional<QByteArray>;
    // Stands in for asking the system about an interface, so the result does not depend on the
    // machine running the test.
    const auto allUp = [](const QString &) { return true; };
    const auto wlanDown = [](const QString &name) { return name != u"wlan0"_s; };
    // Table() is a table that could not be read, Table("") one that was read and is empty. One
    // readable table is enough for a definite false; with neither readable the answer is nullopt,
    // meaning unknown.
    const struct {
        const char *name;
        Table routes, routes6;
        std::function<bool(const QString &)> usable;
        std::optional<bool> connected;
    } cases[] = {
        {"IPv4 default route", v4Default, Table(), allUp, true},
        {"only the local network", v4Local, Table(""), allUp, false},
        {"default route through loopback", v4Loopback, Table(), allUp, false},
        {"route not up", v4Down, Table(), allUp, false},
        {"interface down", v4Default, Table(), [](const QString &) { return false; }, false},
        {"IPv6 default route", v4Local, v6Default, allUp, true},
        {"IPv6 route's interface down", v4Local, v6Default, wlanDown, false},
        {"IPv6 unreachable and rejected", Table(), v6Unreachable + v6Rejected, allUp, false},
        {"empty tables", Table(""), Table(""), allUp, false},
        {"no table readable", Table(), Table(), allUp, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasDefaultRoute(c.routes, c.routes6, c.usable), c.connected);
    }
}

TEST(InternetConnection, TheProbeDecidesAndUnknownIsOffline)
{
    // The probe is shared by the whole process, so the earlier one is kept and put back at the
    // end. An empty answer means unknown and must count as offline.
    const TInternetProbe before = SetInternetProbe([] { return std::optional<bool>(); });
    EXPECT_FALSE(IsInternetConnected());
    SetInternetProbe([] { return std::optional<bool>(true); });
    EXPECT_TRUE(IsInternetConnected());
    SetInternetProbe([] { return std::optional<bool>(false); });
    EXPECT_FALSE(IsInternetConnected());
    // Back to the machine's own answer, which asks no host and comes back at once.
    SetInternetProbe(nullptr);
    // value_or(false) applies the same rule for unknown, so the comparison holds with or without a
    // network.
    EXPECT_EQ(IsInternetConnected(), DefaultInternetProbe().value_or(false));
    SetInternetProbe(before);
}

TEST_F(PreferencesTest, DayNumbersAndFileDates)
{
    // Day 0 is 30 December 1899 and the fraction is the time of day, counted forward even for
    // negative days: -1.25 is the day before, 29 December, plus a quarter day, which is 06:00.
    struct Case {
        double day;
        QDateTime dateTime;
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {45351.75, QDateTime(QDate(2024, 2, 29), QTime(18, 0))},
    };
    for (const Case &c : cases) {
        // Exact comparison of doubles works here because the fractions .5, .25 and .75 have exact
        // binary forms.
        EXPECT_EQ(DateTimeToDayNumber(c.dateTime), c.day);
        EXPECT_EQ(DayNumberToDateTime(c.day), c.dateTime);
    }
    const QDateTime moment(QDate(2024, 2, 9), QTime(7, 5, 3));
    // German dates are written with dots, so a format that followed the default locale would fail
    // here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatFileDateTime(moment), u"09/02/2024 07:05:03"_s); // whatever the locale
    QLocale::setDefault(QLocale::c());
    // In the slash form the day comes first, so 09/02 is 9 February; the ISO form must give the
    // same moment.
    for (const QString &text : {u"09/02/2024 07:05:03"_s, u"2024-02-09T07:05:03"_s})
        EXPECT_EQ(ParseFileDateTime(text), moment) << text.toStdString();
    EXPECT_FALSE(ParseFileDateTime(u"soon"_s).isValid());
    EXPECT_EQ(FileFormatSettings().DecimalSeparator, u'.');
}

TEST_F(PreferencesTest, DesktopExecLineIsQuotedAndEscaped)
{
    // In the third case the single backslash ends as four: quoting makes two of it and the string
    // escape doubles both. The line break becomes a backslash and n, with no further doubling.
    struct Case {
        QString program;
        QString exec;
    } cases[] = {
        {u"/usr/bin/vellomarix"_s, u"\"/usr/bin/vellomarix\" %u"_s},
        {u"/opt/my apps/vx"_s, u"\"/opt/my apps/vx\" %u"_s},
        // inside quotes: \" \` \$ \\ ; % doubled; then every backslash doubled again
        {u"/a\"b`c$d\\e%f"_s, u"\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\" %u"_s},
        {u"/x\ny"_s, u"\"/x\\ny\" %u"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopExecLine(c.program), c.exec) << c.program.toStdString();
}

TEST_F(PreferencesTest, AssociationsAreWrittenOnlyWhenTheWishChanges)
{
    const QString list = dir_.filePath(u"config/mimeapps.list"_s);
    // Another program already owns both types; its entries must survive what follows.
    WriteFile(list, "[Default Applications]\napplication/sql=editor.desktop;\ntext/plain=editor.desktop;\n");
    {
        TPPreferences p(setup_);
        EXPECT_FALSE(p.AssociateSQL);
        p.AssociateSQL = true;
    }
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Our entry goes in front of the list for SQL and the editor stays behind it as the next
    // choice. The unrelated text/plain line is untouched.
    EXPECT_EQ(file.readAll(), "[Default Applications]\napplication/sql=vellomarix.desktop;editor.desktop;\n"
                              "text/plain=editor.desktop;\n");
    // The same QFile is opened again after the next object has rewritten the list, and open()
    // fails on a file that is still open.
    file.close();
    QFile entry(dir_.filePath(u"data/applications/vellomarix.desktop"_s));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(("Exec=" + DesktopExecLine(setup_.programFile)).toUtf8()));

    {
        TPPreferences p(setup_);
        EXPECT_TRUE(p.AssociateSQL);
        EXPECT_FALSE(p.AssociateMySQLProtocol);
        p.AssociateSQL = false;
        p.AssociateMySQLProtocol = true;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Withdrawing the wish takes out our entry alone and leaves the editor as before. The new
    // scheme had no line yet and gets one at the top of the group.
    EXPECT_EQ(file.readAll(), "[Default Applications]\nx-scheme-handler/mysql=vellomarix.desktop;\n"
                              "application/sql=editor.desktop;\ntext/plain=editor.desktop;\n");
    file.close();

    // Another program's copy of us does not count.
    setup_.programFile = dir_.filePath(u"other/vellomarix"_s);
    // Registry and association files are as the last object left them; just the program path
    // differs from the one in the desktop entry's Exec line. So the flag depends on that path, not
    // on our name in the list.
    TPPreferences other(setup_);
    EXPECT_FALSE(other.AssociateMySQLProtocol);
}

TEST_F(PreferencesTest, OnlyOurOwnLeftoverSetupProgramIsDeleted)
{
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(u"cache"_s)));
    // Asked for after XDG_CACHE_HOME has been set, so that the folder lies inside the temporary
    // one.
    const QString updates = UpdateFolder();
    // Being below the update folder is not enough: the file must lie directly in it, so the one in
    // sub stays.
    struct Case {
        QString file;
        bool deleted;
    } cases[] = {
        {updates + u"setup.run"_s, true},
        {dir_.filePath(u"important.bin"_s), false},
        {updates + u"sub/setup.run"_s, false},
    };
    for (const Case &c : cases) {
        WriteFile(c.file, "data");
        {
            TPPreferences p(setup_);
            // The name outlives this object. The next constructor finds it and decides whether the
            // file may go.
            p.SetSetupProgram(c.file);
            EXPECT_EQ(p.GetSetupProgram(), c.file);
        }
        TPPreferences p(setup_);
        EXPECT_EQ(QFileInfo::exists(c.file), !c.deleted) << c.file.toStdString();
        // The name is forgotten in both cases, so a file that was refused is not tried again at
        // the next start.
        EXPECT_TRUE(p.GetSetupProgram().isEmpty());
        EXPECT_EQ(p.Problems().filter(u"setup program"_s).size(), c.deleted ? 0 : 1);
    }
    // A link in the folder is no file of ours: the file it names stays.
    const QString target = WriteFile(dir_.filePath(u"target.bin"_s), "data");
    // The update folder already exists here, since WriteFile created it for the first case.
    ASSERT_TRUE(QFile::link(target, updates + u"link.run"_s));
    {
        TPPreferences p(setup_);
        p.SetSetupProgram(updates + u"link.run"_s);
    }
    TPPreferences p(setup_);
    EXPECT_TRUE(QFileInfo::exists(target));
    // qgetenv gives a null array for a variable that was not set. Writing that back would leave it
    // defined but empty, so it is removed instead.
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}

} // namespace
