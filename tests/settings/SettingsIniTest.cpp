/*
 * Exercises the way preferences travel through text files: a full export and import, hand-written
 * ini files with bare names, absent keys or damaged values, and an older registry export. The
 * preference tests put a file in a temporary folder, read it through IniFile into a TPPreferences
 * built from a setup, and compare fields; one test calls ReadRegExportDWord directly on the parsed
 * file. Where saving matters, a further TPPreferences is built on the same registry file, so it
 * can know the imported values only if the import stored them. The fixture supplies the language
 * and skin files that the names in these texts refer to.
 */
#include "tests/support/PreferencesFixture.h"

#include <QLocale>
#include <QStringDecoder>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class SettingsIniTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the lines below already use the folders it prepares.
        PreferencesFixture::SetUp();
        // The first test reads string 1 back through LoadStr, and the import tests need German.ini
        // to exist so that its bare name can be resolved.
        WriteFile(Prog(u"Languages/German.ini"_s), "[Strings]\n1=Eins\n");
        WriteFile(Prog(u"Skins/Other.ini"_s), "[Icons]\n1=a.ico\n");
    }
    // The default locale belongs to the whole process, so the German one set by the export test
    // would otherwise leak into the tests that run after it.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // A second program installation with a registry of its own.
    TPPreferencesSetup OtherMachine() const
    {
        // Only the registry file is replaced. The program folders stay those of setup_, so
        // German.ini resolves to the same full path on both "machines" and the two LanguageFile
        // values can be compared directly.
        TPPreferencesSetup other = setup_;
        other.registryFile = Temp(u"other/registry.json"_s);
        return other;
    }

    // The file is opened without the Text flag, so line ends reach the caller as they are on disk
    // and a search for "\n" tests the real bytes. The open is checked with EXPECT because ASSERT
    // needs a function that returns void.
    QString ReadText(const QString &path) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringDecoder decoder(QStringDecoder::Utf8);
        return decoder(file.readAll());
    }
};

// What the export writes, field by field.
QVariantMap Exported(const TPPreferences &p)
{
    // A font becomes a plain list, which QVariant can compare element by element without knowing
    // TPFont.
    const auto font = [](const TPFont &f) { return QVariantList{f.Name, f.Style, f.Color, f.Size, f.Charset}; };
    // ToolsInNavigator and UserPath are left out on purpose: the first test checks them apart,
    // since the export is not to carry them. A setting added to the export needs an entry here, or
    // the round trip does not cover it.
    QVariantMap m{
        {u"WindowState"_s, int(p.WindowState)}, {u"Top"_s, p.Top}, {u"Left"_s, p.Left}, {u"Height"_s, p.Height},
        {u"Width"_s, p.Width}, {u"LanguageFile"_s, p.LanguageFile}, {u"SkinFile"_s, p.SkinFile},
        {u"GridFont"_s, font(p.GridFont)}, {u"GridMaxColumnWidth"_s, p.GridMaxColumnWidth},
        {u"GridRowBGColorEnabled"_s, p.GridRowBGColorEnabled}, {u"GridCurrRowBGColor"_s, p.GridCurrRowBGColor},
        {u"GridCurrRowBGColorEnabled"_s, p.GridCurrRowBGColorEnabled},
        {u"GridIndexBGColorEnabled"_s, p.GridIndexBGColorEnabled},
        {u"GridNullBGColorEnabled"_s, p.GridNullBGColorEnabled}, {u"GridNullBGColor"_s, p.GridNullBGColor},
        {u"GridNullText"_s, p.GridNullText}, {u"GridShowMemoContent"_s, p.GridShowMemoContent},
        {u"GridShowBlobContent"_s, p.GridShowBlobContent}, {u"SQLFont"_s, font(p.SQLFont)},
        {u"LogFont"_s, font(p.LogFont)}, {u"LogHighlighting"_s, p.LogHighlighting},
        {u"LogLinenumbers"_s, p.LogLinenumbers}, {u"LogTime"_s, p.LogTime}, {u"LogResult"_s, p.LogResult},
        {u"LogLineCount"_s, p.LogLineCount}, {u"MacroPath"_s, p.MacroPath}, {u"UpdateCheck"_s, p.UpdateCheck},
        {u"UpdateChecked"_s, p.UpdateChecked()}, {u"WindowBarVisible"_s, p.WindowBarVisible},
        {u"StatusBarVisible"_s, p.StatusBarVisible}, {u"SavePasswords"_s, p.SavePasswords},
    };
    const TPEditor &e = *p.Editor;
    // The attribute table supplies a name and a member pointer per entry, so a new attribute joins
    // the comparison by itself. The key is the name behind "Editor.", for instance
    // "Editor.Comment", which the first test later replaces.
    for (const auto &entry : TPEditor::Attributes) {
        const TPEditorAttribute &a = e.*entry.Field;
        m[u"Editor."_s + entry.Name.toString()] = QVariantList{a.Foreground, a.Background, a.Style};
    }
    // These ten values are compared as one list, so a difference in a single one is reported under
    // "Editor.Rest".
    m[u"Editor.Rest"_s] = QVariantList{e.CurrRowBGColorEnabled, e.CurrRowBGColor, e.AutoIndent, e.CodeCompletition,
                                       e.CodeCompletitionTime, e.LineNumbers, e.RightEdge, e.TabAccepted,
                                       e.TabToSpaces, e.TabWidth};
    return m;
}

TEST_F(SettingsIniTest, ExportThenImportElsewhereGivesTheSameSettings)
{
    // A locale whose own date form differs from the file's.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString fileName = Temp(u"settings.ini"_s);
    // Declared outside the block because it must outlive p, whose values it is compared with after
    // the import.
    QVariantMap exported;
    {
        TPPreferences p(setup_);
        p.WindowState = TWindowState::Maximized;
        p.Top = 11, p.Left = -22, p.Height = 333, p.Width = 444;
        p.LanguageFile = Prog(u"Languages/German.ini"_s);
        p.SkinFile = Prog(u"Skins/Other.ini"_s);
        // The semicolon and the quotes have a meaning of their own in many ini dialects; here they
        // must come back as part of the name.
        p.GridFont = {u"Sans; \"Serif\""_s, fsBold | fsItalic, 0x00804000, 11, 0};
        p.GridMaxColumnWidth = 55, p.GridRowBGColorEnabled = false;
        p.GridCurrRowBGColor = Colors::clNone, p.GridCurrRowBGColorEnabled = false;
        p.GridIndexBGColorEnabled = false, p.GridNullBGColorEnabled = false;
        p.GridNullBGColor = Colors::clRed, p.GridNullText = false;
        p.GridShowMemoContent = p.GridShowBlobContent = true;
        p.SQLFont = {u"Mono"_s, fsUnderline, Colors::clRed, 13, 204};
        // The spaces at both ends belong to the font name and must survive, although ini readers
        // commonly trim values.
        p.LogFont = {u" Log Font "_s, fsStrikeOut, Colors::clDefault, 7, 2};
        p.LogHighlighting = p.LogLinenumbers = p.LogTime = p.LogResult = true;
        p.LogLineCount = 1000;
        p.MacroPath = u"/opt/macros/"_s;
        p.UpdateCheck = 2;
        // Day 29 cannot be taken for a month, and hour 13 shows up a 12-hour clock, so a swapped
        // or shortened date form cannot pass unnoticed.
        p.SetUpdateChecked(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
        p.WindowBarVisible = false, p.StatusBarVisible = true, p.SavePasswords = false;
        // The importing side is set to true below and must stay true, which shows that this value
        // does not travel.
        p.ToolsInNavigator = false;
        p.Editor->Keyword = {Colors::clRed, Colors::clYellow, fsUnderline};
        p.Editor->Symbol = {0x00123456, Colors::clWindow, fsBold};
        p.Editor->Comment.Foreground = Colors::clNone;
        p.Editor->CurrRowBGColorEnabled = true;
        p.Editor->CodeCompletitionTime = 250, p.Editor->RightEdge = 0, p.Editor->TabWidth = 2;
        p.Editor->TabToSpaces = false;
        // Taken before the export, so the expected values are those set above and do not depend on
        // anything ExportToIni does.
        exported = Exported(p);

        IniFile file(fileName);
        // The test writes this marker itself, ahead of ExportToIni. The files that the other tests
        // hand to ImportFromIni carry the same entry.
        file.WriteString(u"Global"_s, u"Type"_s, u"Options"_s);
        p.ExportToIni(file);
        // The text is read back from disk next, so it must be written out here; without the file
        // the rest of the test has nothing to check.
        ASSERT_TRUE(file.UpdateFile()) << file.ErrorString().toStdString();
    }
    const QString text = ReadText(fileName);
    // The full path set above is cut to the bare name, so the file also suits an installation in
    // another folder.
    EXPECT_TRUE(text.contains(u"LanguageFile=German.ini\n"_s)) << text.toStdString();
    // Day, month and year are joined by slashes whatever the default locale is; the German form
    // would use dots.
    EXPECT_TRUE(text.contains(u"UpdateChecked=29/02/2024 13:45:30\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"WindowState=Maximized\n"_s));
    EXPECT_FALSE(text.contains(u"UserPath"_s));
    EXPECT_FALSE(text.contains(u"\nCommentForeground"_s)); // clNone: no key
    EXPECT_TRUE(text.contains(u"\nCommentStyle=Italic\n"_s));
    EXPECT_FALSE(text.contains(u"DataTypeBackground"_s));
    EXPECT_TRUE(text.indexOf(u"[Preferences]"_s) < text.indexOf(u"[Editor]"_s));

    TPPreferences other(OtherMachine());
    other.ToolsInNavigator = true;
    other.Editor->Comment.Foreground = Colors::clTeal; // no key in the file: stays
    IniFile file(fileName);
    other.ImportFromIni(file);
    // Only this entry differs from the export: the file has no CommentForeground, so the teal set
    // above stays, while the style is Italic as the file says.
    exported[u"Editor.Comment"_s] = QVariantList{Colors::clTeal, Colors::clNone, unsigned(fsItalic)};
    const QVariantMap imported = Exported(other);
    // Going key by key lets a failure name the setting; a key absent from the import yields an
    // invalid QVariant and fails as well.
    for (auto it = exported.begin(); it != exported.end(); ++it)
        EXPECT_EQ(imported.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(other.ToolsInNavigator);
    EXPECT_TRUE(other.Problems().isEmpty()) << other.Problems().join(u'\n').toStdString();

    // The import reached the registry.
    TPPreferences reloaded(OtherMachine());
    // The importing object is still alive here, so these values were saved by ImportFromIni and
    // not by a later clean-up.
    EXPECT_EQ(reloaded.Top, 11);
    EXPECT_EQ(reloaded.Editor->Keyword.Background, Colors::clYellow);
    // The string comes from German.ini, so the imported language file was not just remembered but
    // loaded.
    EXPECT_EQ(reloaded.LoadStr(1), u"Eins"_s);
}

TEST_F(SettingsIniTest, ImportResolvesBareFileNamesInOurFolders)
{
    const QString fileName = WriteFile(Temp(u"in.ini"_s), "[Global]\nType=Options\n[Preferences]\n"
                                                          "LanguageFile=German.ini\nSkinFile=Missing.ini\n"
                                                          "UserPath=/nowhere\nMacroPath=m\n");
    TPPreferences p(setup_);
    IniFile file(fileName);
    p.ImportFromIni(file);
    // German.ini exists under Languages and gets its full path. Missing.ini exists nowhere, so the
    // name stays bare.
    EXPECT_EQ(p.LanguageFile, Prog(u"Languages/German.ini"_s));
    EXPECT_EQ(p.SkinFile, u"Missing.ini"_s); // taken; the next registry load ignores it
    EXPECT_FALSE(p.HasSkinFile());
    EXPECT_EQ(p.UserPath, u"/nowhere"_s); // as it stands: no check, no trailing "/"
    EXPECT_EQ(p.MacroPath, u"m"_s);
}

// Without the switch in the file, the colour decides: clWindow turns it off, another colour turns
// it on. A switch that is present wins, so clRed with 0 gives false and clWindow with 1 gives
// true.
TEST_F(SettingsIniTest, MissingNullColourSwitchFollowsTheColour)
{
    struct Case {
        std::string_view lines;
        bool enabled;
    };
    const Case cases[] = {
        {"GridNullBGColor=clWindow\n", false},
        {"GridNullBGColor=clRed\n", true},
        {"", true}, // the current colour (clMoneyGreen) is one of its own
        {"GridNullBGColor=clRed\nGridNullBGColorEnabled=0\n", false},
        {"GridNullBGColor=clWindow\nGridNullBGColorEnabled=1\n", true},
    };
    for (const Case &c : cases) {
        const QString fileName = WriteFile(Temp(u"null.ini"_s), "[Preferences]\n" + std::string(c.lines));
        TPPreferences p(setup_);
        // Starting from the opposite value means that a read which leaves the switch alone fails
        // in each case, also in the one with no lines.
        p.GridNullBGColorEnabled = !c.enabled;
        IniFile file(fileName);
        p.ReadIni(file);
        EXPECT_EQ(p.GridNullBGColorEnabled, c.enabled) << c.lines;
    }
}

TEST_F(SettingsIniTest, DamagedValuesKeepTheCurrentOnesAndTheImportGoesOn)
{
    const QString fileName = WriteFile(Temp(u"bad.ini"_s), "[Global]\nType=Options\n"
                                                           "[Editor]\nKeywordForeground=nope\nTabWidth=2\nRightEdge=\n"
                                                           "[Preferences]\nTop=abc\nLeft=$10\n"
                                                           "GridNullBGColor=greenish\nGridFontColor=clred\n"
                                                           "UpdateChecked=someday\nLogLineCount=0x20\n");
    TPPreferences p(setup_);
    p.Top = 5;
    // Remembered before the import, because "someday" must leave whatever date the object started
    // with.
    const QDateTime checked = p.UpdateChecked();
    IniFile file(fileName);
    p.ImportFromIni(file);
    EXPECT_EQ(p.Editor->Keyword.Foreground, 0x00804000u);
    EXPECT_EQ(p.Editor->TabWidth, 2);
    EXPECT_EQ(p.Editor->RightEdge, 80); // empty: no value, nothing to report
    EXPECT_EQ(p.Top, 5);
    // Both hexadecimal forms are accepted: $10 is 16 here, and 0x20 gives the LogLineCount of 32
    // below.
    EXPECT_EQ(p.Left, 16);
    EXPECT_EQ(p.GridNullBGColor, Colors::clMoneyGreen);
    // Colour names are matched without regard to case: the file says "clred".
    EXPECT_EQ(p.GridFont.Color, Colors::clRed);
    EXPECT_EQ(p.UpdateChecked(), checked);
    EXPECT_EQ(p.LogLineCount, 32);
    const QStringList problems = p.Problems();
    // The size is asserted because the lines below index the list. The four reports are nope, abc,
    // greenish and someday; the empty RightEdge adds none.
    ASSERT_EQ(problems.size(), 4) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].contains(u"nope"_s));
    EXPECT_TRUE(problems[1].contains(u"abc"_s));
    EXPECT_TRUE(problems[2].contains(u"greenish"_s));
    EXPECT_TRUE(problems[3].contains(u"someday"_s));

    // The values read were saved all the same.
    TPPreferences reloaded(setup_);
    EXPECT_EQ(reloaded.Editor->TabWidth, 2);
    EXPECT_EQ(reloaded.LogLineCount, 32);
}

TEST_F(SettingsIniTest, RegistryExportDWords)
{
    const QString fileName = WriteFile(Temp(u"dw.ini"_s), "[S]\n"
                                                          "\"hex\"=dword:0000012c\n"
                                                          "\"decimal\"=\"300\"\n"
                                                          "\"partial\"=dword:12G4\n"
                                                          "\"empty digits\"=dword:\n"
                                                          "\"upper\"=DWORD:10\n"
                                                          "\"all ones\"=dword:ffffffff\n"
                                                          "\"mixed case\"=dword:00aBcD\n"
                                                          "\"blank\"=\n"
                                                          "\"string\"=\"dword:7\"\n");
    const IniFile file(fileName);
    // The default of -7 is no result of a successful parse here, which keeps "not a dword" apart
    // from a real 0 or -1. Digits are read up to the first that is not hexadecimal, so 12G4 gives
    // 0x12 = 18, and no digits give 0. The prefix must be lower case, and ffffffff wraps to -1 as
    // a signed 32-bit number.
    const std::pair<const char *, int> cases[] = {
        {"\"hex\"", 300},    {"\"decimal\"", -7},    {"\"partial\"", 18}, {"\"empty digits\"", 0},
        {"\"upper\"", -7},   {"\"all ones\"", -1},   {"\"mixed case\"", 0xABCD},
        {"\"blank\"", -7},   {"\"missing\"", -7},    {"hex", -7}, // the quotes are part of the key
        {"\"string\"", 7},   // the reader drops one pair of quotes first
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(ReadRegExportDWord(file, u"s"_s, QString::fromLatin1(key), -7), expected) << key;
}

TEST_F(SettingsIniTest, AnOlderRegistryExportGivesTheWindowPlacement)
{
    // As the registry editor writes it: UTF-16LE with a byte order mark, CR LF.
    const QString text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                         "[Global]\r\nType=Options\r\n\r\n"
                         "[Preferences]\r\nLogLineCount=7\r\nTop=1\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Vellomarix]\r\n"
                         "\"windowstate\"=\"Maximized\"\r\n"
                         "\"windowtop\"=dword:0000012c\r\n"
                         "\"windowleft\"=\"300\"\r\n"
                         "\"windowheight\"=dword:12G4\r\n"
                         "\"lastcon\"=\"db\"\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Vellomarix\\Servers\\db]\r\n\"Host\"=\"h\"\r\n"_s;
    QByteArray bytes("\xFF\xFE", 2);
    // Each QString unit takes two bytes and is copied in the host's order, which matches the FF FE
    // mark on a little-endian machine.
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // The length is passed along because every second byte of this text is zero and would end a C
    // string early.
    const QString fileName = WriteFile(Temp(u"old.reg"_s), std::string_view(bytes.constData(), size_t(bytes.size())));

    TPPreferences p(setup_);
    // Neither value may change: "windowleft" is a quoted 300 and not a dword, and the file has no
    // width at all.
    p.Left = 4, p.Width = 640;
    IniFile file(fileName);
    p.ImportFromIni(file);
    EXPECT_EQ(p.WindowState, TWindowState::Maximized);
    // 0000012c is 300. The Top=1 under "Preferences" is not used, just as LogLineCount=7 is not.
    EXPECT_EQ(p.Top, 300);
    EXPECT_EQ(p.Left, 4);
    EXPECT_EQ(p.Height, 18);
    EXPECT_EQ(p.Width, 640);
    EXPECT_EQ(p.LogLineCount, 200); // the older reader wins over "Preferences"

    TPPreferences reloaded(setup_);
    EXPECT_EQ(reloaded.Top, 300);
}

} // namespace
