/*
 * Declares a small section, TSample, in a single settings table and sends it through everything
 * the table can do: reset, copy, registry, settings file and XML. The first test saves changed
 * values and expects them back, apart from those whose entry limits when they are written or read.
 * The second stores unusable values and checks that the current ones stay and which of them are
 * reported. Defaults must fill a sample before it is used, since the struct has no initial values,
 * and reports gather in the fixture's problems_ through its callback.
 */
#include "settings/Preferences.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// A section as the dialogs still to come declare theirs: one table, no hand-kept lists.
enum class TMode { Plain, Fancy };

struct TPen {
    quint32 Color;
    unsigned Style;
};

// Each member has an entry in Settings(), which is what lets Reset, Assign and Values treat the
// sample as a whole. A member added without one would stay uninitialised after Defaults() and be
// missed by the comparisons.
struct TSample {
    bool Shown;
    int Size;
    QString Caption;
    quint32 Back;
    TFindOptions Options;
    TMode Mode;
    bool Docked;
    int Left; // stored only while undocked
    TPen Pen;
    int Imported; // exported, never imported

    static const TSettingsTable<TSample> &Settings()
    {
        using namespace setting;
        // Built before the table that nests it, and static like that table, so it lasts as long.
        // Its own defaults, clNone and 0, give way to the TPen passed to Within: a reset sample
        // has a red, bold pen.
        static const TSettingsTable<TPen> pen(Color(u"Color", &TPen::Color, Colors::clNone),
                                              FontStyles(u"Style", &TPen::Style, 0));
        // An entry joins the stored name, the member and its default, and the calls chained to it
        // restrict or extend it. Nested names get the prefix, so the pen's colour is stored as
        // "PenColor".
        static const TSettingsTable<TSample> table(
            Bool(u"Shown", &TSample::Shown, true).Xml(u"shown"), Int(u"Size", &TSample::Size, 12).Xml(u"size"),
            String(u"Caption", &TSample::Caption, u"untitled"_s).Xml(u"caption\\text"),
            Color(u"Back", &TSample::Back, Colors::clWindow)
                .DeletedUnless([](const TSample &s) { return s.Back != Colors::clNone; }),
            Member(u"Options", &TSample::Options, TFindOptions(foMatchCase),
                   IntCoded(FindOptionsToInt, IntToFindOptions)),
            Member(u"Mode", &TSample::Mode, TMode::Plain,
                   TextCoded<TMode>([](const TMode &m) { return m == TMode::Fancy ? u"Fancy"_s : u"Plain"_s; },
                                    [](const QString &text) -> std::optional<TMode> {
                                        if (text == u"Fancy"_s)
                                            return TMode::Fancy;
                                        if (text == u"Plain"_s)
                                            return TMode::Plain;
                                        // No result means the text names no mode. The loader then
                                        // keeps the current value and, for this codec, reports
                                        // nothing.
                                        return std::nullopt;
                                    }))
                .Xml(u"mode", [](const TSample &s) { return s.Mode == TMode::Fancy ? u"F"_s : u"P"_s; }),
            Bool(u"Docked", &TSample::Docked, false),
            Int(u"Left", &TSample::Left, 0).WrittenOnlyIf([](const TSample &s) { return !s.Docked; }).Xml(u"left"),
            TSettingsTable<TSample>::Within(&TSample::Pen, u"Pen", pen, TPen{Colors::clRed, fsBold}),
            Int(u"Imported", &TSample::Imported, 0).NotReadFromFile());
        return table;
    }
};

TSample Defaults()
{
    TSample s;
    TSample::Settings().Reset(s);
    return s;
}

TSample Changed()
{
    // Every member except Docked leaves its default, so a value lost on the way shows up. Docked
    // stays false because Left is written only then.
    TSample s = Defaults();
    s.Shown = false, s.Size = -3, s.Caption = u"a=b ; \"q\""_s, s.Back = Colors::clNone;
    s.Options = foRegExpr | foWholeValue, s.Mode = TMode::Fancy, s.Left = 40, s.Imported = 7;
    s.Pen = {0x00123456, fsItalic | fsUnderline};
    return s;
}

// Every value as text, to compare two samples whole.
std::map<std::string, std::string> Values(const TSample &s)
{
    std::map<std::string, std::string> result;
    // Walks the table instead of naming members, so a new entry is compared without a change here.
    for (const auto &setting : TSample::Settings().Settings())
        result[setting.Name.toStdString()] = setting.Get(s).toString().toStdString();
    return result;
}

class SettingsTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Sends lookups of the user's configuration folder to the temporary one, so a test does
        // not touch real settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    }
    QString File(const QString &name) const { return dir_.filePath(name); }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
    // removed with its files at the end.
    QTemporaryDir dir_;
    std::vector<std::string> problems_;
    // Joins the three parts with bars, as in "S/Size|twelve|a number". It captures this and must
    // not be used after the fixture is gone.
    TSettingProblem problem_ = [this](const QString &where, const QString &text, const QString &kind) {
        problems_.push_back((where + u'|' + text + u'|' + kind).toStdString());
    };
};

TEST_F(SettingsTableTest, ADeclaredSectionKeepsItsValuesThroughEveryStore)
{
    const TSample defaults = Defaults();
    EXPECT_EQ(defaults.Size, 12);
    EXPECT_EQ(defaults.Caption.toStdString(), "untitled");
    EXPECT_EQ(defaults.Pen.Color, Colors::clRed);
    EXPECT_EQ(defaults.Options, TFindOptions(foMatchCase));

    const TSample changed = Changed();
    TSample copy = Defaults();
    TSample::Settings().Assign(copy, changed);
    EXPECT_EQ(Values(copy), Values(changed));

    // The registry: a colour of clNone deletes its value; Left, written only while undocked,
    // keeps what was stored before once the sample is docked.
    Registry registry(File(u"registry.json"_s));
    TSample undocked = changed;
    // With a real colour the first save does store "Back"; otherwise its absence after the second
    // save would not prove that it was deleted.
    undocked.Back = Colors::clAqua;
    TSample::Settings().SaveKey(undocked, registry, u"\\Sample"_s);
    TSample docked = changed;
    // 99 must not reach the registry: the sample is docked, so the 40 from the first save stays.
    docked.Docked = true, docked.Left = 99;
    TSample::Settings().SaveKey(docked, registry, u"\\Sample"_s);
    ASSERT_TRUE(registry.OpenKey(u"\\Sample"_s, false));
    EXPECT_FALSE(registry.ValueExists(u"Back"_s));
    EXPECT_EQ(registry.ReadInteger(u"Left"_s), 40);
    EXPECT_EQ(registry.ReadString(u"PenColor"_s).toStdString(), "$00123456");
    EXPECT_EQ(registry.ReadString(u"Mode"_s).toStdString(), "Fancy");
    // IntCoded turns the option set into a number, and the registry keeps it as an integer, not as
    // text.
    EXPECT_EQ(registry.GetDataType(u"Options"_s), TRegDataType::Integer);
    registry.CloseKey();
    TSample loaded = Defaults();
    loaded.Back = Colors::clNone; // no stored value: the default would come back otherwise
    TSample::Settings().LoadKey(loaded, registry, u"\\Sample"_s, problem_);
    // Left is read even when docked, so the stored 40 is expected and not the 99 held in memory.
    // Imported comes back as 7 here, since its exclusion concerns only the settings file.
    docked.Left = 40;
    EXPECT_EQ(Values(loaded), Values(docked));

    // The settings file, the same; a value never read from it stays as it is.
    {
        IniFile file(File(u"sample.ini"_s));
        TSample::Settings().Save(changed, file, u"Sample"_s);
        ASSERT_TRUE(file.UpdateFile());
    }
    TSample imported = Defaults();
    // The file has no "Back" key either, so the current colour stays and has to match beforehand.
    imported.Back = Colors::clNone;
    TSample::Settings().Load(imported, IniFile(File(u"sample.ini"_s)), u"Sample"_s, problem_);
    TSample expected = changed;
    // The file holds the exported 7, but the entry is marked NotReadFromFile and keeps its
    // default.
    expected.Imported = 0;
    EXPECT_EQ(Values(imported), Values(expected));
    EXPECT_TRUE(problems_.empty());

    // XML: the paths with a value that is written, in the codec's or the setting's own text.
    std::map<std::string, std::string> xml;
    TSample::Settings().SaveToXML(docked, [&xml](const QString &path, const QString &text) {
        xml[path.toStdString()] = text.toStdString();
    });
    // Left has a path but is missing because docked is docked; entries without a path, such as
    // Back, do not appear. The mode reads "F" from its own XML text, not "Fancy" from the codec.
    const std::map<std::string, std::string> expectedXml{
        {"shown", "False"}, {"size", "-3"}, {"caption\\text", changed.Caption.toStdString()}, {"mode", "F"}};
    EXPECT_EQ(xml, expectedXml);
}

TEST_F(SettingsTableTest, AStoredValueThatIsNoValueIsSkippedAndToldOnce)
{
    Registry registry(File(u"registry.json"_s));
    ASSERT_TRUE(registry.OpenKey(u"\\Sample"_s, true));
    registry.WriteString(u"Back"_s, u"puce"_s);       // no colour: reported
    registry.WriteString(u"Mode"_s, u"Baroque"_s);    // unknown text: kept without a word
    registry.WriteString(u"Size"_s, u"12"_s);         // another type: the registry tells it
    registry.WriteInteger(u"Left"_s, 5);
    TSample loaded = Defaults();
    // Unlike LoadKey, this overload reads from the key that is already open, so the caller opens
    // it before and closes it after.
    TSample::Settings().Load(loaded, registry, problem_);
    registry.CloseKey();
    EXPECT_EQ(loaded.Back, Colors::clWindow);
    EXPECT_EQ(loaded.Mode, TMode::Plain);
    EXPECT_EQ(loaded.Size, 12);
    EXPECT_EQ(loaded.Left, 5);
    // Only the colour reaches the callback. The type mismatch of Size is counted in the registry's
    // own Problems() below.
    EXPECT_EQ(problems_, std::vector<std::string>{"Sample\\Back|puce|a colour"});
    EXPECT_EQ(registry.Problems().size(), 1);

    // Emptied so that the list below holds only what the settings file causes.
    problems_.clear();
    {
        IniFile file(File(u"sample.ini"_s));
        file.WriteString(u"S"_s, u"Size"_s, u"twelve"_s);
        file.WriteString(u"S"_s, u"Shown"_s, u" "_s); // blank: no value
        file.WriteString(u"S"_s, u"Caption"_s, QString()); // an empty text is a text
        file.WriteString(u"S"_s, u"PenColor"_s, u"clBlue"_s);
        file.WriteString(u"S"_s, u"Options"_s, u"$7"_s);
        ASSERT_TRUE(file.UpdateFile());
    }
    TSample imported = Defaults();
    TSample::Settings().Load(imported, IniFile(File(u"sample.ini"_s)), u"S"_s, problem_);
    EXPECT_EQ(imported.Size, 12);
    EXPECT_TRUE(imported.Shown);
    // The empty text replaces the default "untitled", whereas the blank Shown above leaves its
    // default of true.
    EXPECT_TRUE(imported.Caption.isEmpty());
    EXPECT_EQ(imported.Pen.Color, Colors::clBlue);
    EXPECT_EQ(imported.Options, TFindOptions(7));
    // The place is given as section/key for a file, while the registry report above uses a
    // backslash.
    EXPECT_EQ(problems_, std::vector<std::string>{"S/Size|twelve|a number"});
}

} // namespace
