/*
 * Tests how the sections of TPPreferences get from the registry into memory and back. A
 * TPPreferences object loads when it is constructed and saves when it is destroyed, so tests that
 * check saving put the first object in a block of its own and look at the result only after that
 * block. They look either through a second TPPreferences or through a plain Registry on the same
 * file. Other tests write raw values with Seed before they construct the object. Snapshot turns an
 * object into a map, so that defaults and round trips can be compared section by section.
 */
#include "tests/support/PreferencesFixture.h"

#include <QVariantMap>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

const QString kMain = TPPreferences::KeyName.toString();

QVariantList Attr(const TPEditorAttribute &a) { return {a.Foreground, a.Background, a.Style}; }

// Every stored field of every section, so whole objects can be compared.
QVariantMap Snapshot(const TPPreferences &p)
{
    QVariantMap m;
    // Pointers to the common base let one loop read the size of 15 different section types.
    // Databases and the Left fields are not in the map; tests read those from the object.
    const std::pair<const char *, const TPWindow *> windows[] = {
        {"Database", p.Database.get()}, {"Event", p.Event.get()},         {"Routine", p.Routine.get()},
        {"Statement", p.Statement.get()}, {"Table", p.Table.get()},       {"Trigger", p.Trigger.get()},
        {"User", p.User.get()},           {"View", p.View.get()},         {"ODBC", p.ODBC.get()},
        {"Server", p.Server.get()},       {"Find", p.Find.get()},         {"Replace", p.Replace.get()},
        {"Synchro", p.Synchro.get()},     {"TableService", p.TableService.get()}, {"Transfer", p.Transfer.get()},
    };
    for (auto [name, w] : windows)
        m[QString::fromLatin1(name)] = QVariantList{w->Height, w->Width};
    m[u"Find.MRU"_s] = p.Find->FindTextMRU.Values();
    m[u"Find.Options"_s] = p.Find->Options;
    // The "|" entry marks where the first list ends. Without it, a text that moved from the end of
    // one list to the start of the other would give the same result.
    m[u"Replace.MRU"_s] = p.Replace->FindTextMRU.Values() + QStringList{u"|"_s} + p.Replace->ReplaceTextMRU.Values();
    m[u"Replace.Rest"_s] = QVariantList{p.Replace->Backup, p.Replace->Options};
    const TPSynchro &s = *p.Synchro;
    m[u"Synchro.Rest"_s] = QVariantList{s.Backup, s.Data, s.Objects, s.OneWay, s.Options};
    const TPTableService &t = *p.TableService;
    m[u"TableService.Rest"_s] = QVariantList{t.Analyze, t.Check, t.Flush, t.Optimize, t.Repair};
    const TPTransfer &x = *p.Transfer;
    m[u"Transfer.Rest"_s] = QVariantList{x.Data, x.LoadDataFile, x.Objects, x.Options};
    const TPEditor &e = *p.Editor;
    // Names and member pointers come from the editor's own table, so an attribute added there is
    // compared without a change here.
    for (const auto &entry : TPEditor::Attributes)
        m[u"Editor."_s + entry.Name.toString()] = Attr(e.*entry.Field);
    m[u"Editor.Rest"_s] = QVariantList{e.CurrRowBGColorEnabled, e.CurrRowBGColor, e.AutoIndent, e.CodeCompletition,
                                       e.CodeCompletitionTime, e.LineNumbers, e.RightEdge, e.TabAccepted,
                                       e.TabToSpaces, e.TabWidth};
    const TPExport &ex = *p.Export;
    // Order matters in these lists: expected values are written by position. Characters become
    // strings and the enum an int, so that QVariant compares and prints plain built-in types.
    m[u"Export"_s] = QVariantList{ex.CSVHeadline, ex.CSVQuote, QString(ex.CSVQuoteChar), QString(ex.CSVSeparator),
                                  int(ex.CSVSeparatorType), ex.ExcelHeadline, ex.HTMLData, ex.HTMLObjects,
                                  ex.SQLCreateDatabase, ex.SQLData, ex.SQLDropBeforeCreate, ex.SQLUpdateData,
                                  ex.SQLIncludeComments, ex.SQLObjects, ex.SQLUseDatabase};
    const TPImport &im = *p.Import;
    m[u"Import"_s] = QVariantList{im.CSVHeadline, im.CSVQuote, QString(im.CSVQuoteChar), QString(im.CSVSeparator),
                                  int(im.CSVSeparatorType), im.ExcelHeadline, im.LoadDataFile, im.ODBCData,
                                  im.ODBCObjects, im.ODBCUpdateData, im.ODBCRowFormat, im.SaveErrors,
                                  im.ShowErrors, im.StopOnError, im.UpdateData, im.AccessDriver};
    return m;
}

using PreferenceSectionsTest = PreferencesFixture;

TEST_F(PreferenceSectionsTest, DefaultsOnAnEmptyStore)
{
    TPPreferences p(setup_);
    const QVariantMap m = Snapshot(p);
    EXPECT_EQ(m[u"Table"_s], (QVariantList{-1, -1}));
    EXPECT_EQ(m[u"Transfer"_s], (QVariantList{-1, -1}));
    EXPECT_EQ(m[u"Find.Options"_s], unsigned(foMatchCase));
    EXPECT_EQ(m[u"Replace.Rest"_s], (QVariantList{true, unsigned(roMatchCase)}));
    EXPECT_EQ(m[u"Synchro.Rest"_s], (QVariantList{true, true, true, true, 0u}));
    EXPECT_EQ(m[u"TableService.Rest"_s], (QVariantList{false, false, false, false, false}));
    EXPECT_EQ(m[u"Transfer.Rest"_s], (QVariantList{true, true, true, 0u}));
    EXPECT_EQ(p.Import->AccessDriver, u"MDBTools"_s);
    EXPECT_EQ(m[u"Editor.Keyword"_s], (QVariantList{0x00804000u, Colors::clNone, unsigned(fsBold)}));
    EXPECT_EQ(m[u"Editor.ConditionalComment"_s], (QVariantList{Colors::clGreen, Colors::clNone, unsigned(fsItalic)}));
    EXPECT_EQ(m[u"Editor.Symbol"_s], (QVariantList{Colors::clNone, Colors::clNone, 0u}));
    // Positions follow "Editor.Rest" in Snapshot: 1000 is CodeCompletitionTime, 80 is RightEdge
    // and 4 is TabWidth.
    EXPECT_EQ(m[u"Editor.Rest"_s],
              (QVariantList{false, Colors::clInfoBk, true, true, 1000, true, 80, true, true, 4}));
    EXPECT_EQ(p.Export->CSVQuoteChar, u'"');
    EXPECT_EQ(p.Export->CSVSeparatorType, stChar);
    EXPECT_TRUE(p.Export->SQLDropBeforeCreate);
    EXPECT_TRUE(p.Import->StopOnError);
    EXPECT_FALSE(p.Import->LoadDataFile);
    EXPECT_EQ(p.Databases->Width, -1);
    EXPECT_EQ(p.ODBC->Left, -1);
    // The default of Left differs between sections: -1 for ODBC, 0 here. One value in the shared
    // base class would not do for both.
    EXPECT_EQ(p.Synchro->Left, 0);
    // A value that is missing is no problem to report; it just leaves the default.
    EXPECT_TRUE(p.Problems().isEmpty()) << p.Problems().join(u'\n').toStdString();
}

TEST_F(PreferenceSectionsTest, SaveAndLoadRoundTrip)
{
    QVariantMap saved;
    {
        TPPreferences p(setup_);
        // Counting up gives each field a number of its own, from Database with 100 and 101 to
        // Transfer with 128 and 129. Two swapped fields or sections would therefore show up in the
        // comparison.
        int size = 100;
        for (TPWindow *w : std::initializer_list<TPWindow *>{
                 p.Database.get(), p.Event.get(), p.Routine.get(), p.Statement.get(), p.Table.get(), p.Trigger.get(),
                 p.User.get(), p.View.get(), p.ODBC.get(), p.Server.get(), p.Find.get(), p.Replace.get(),
                 p.Synchro.get(), p.TableService.get(), p.Transfer.get()}) {
            w->Height = size++;
            w->Width = size++;
        }
        p.Find->FindTextMRU.Add(u"first"_s);
        p.Find->FindTextMRU.Add(u"sëcond"_s);
        p.Find->Options = foWholeValue | foRegExpr;
        p.Replace->FindTextMRU.Add(u"f"_s);
        p.Replace->ReplaceTextMRU.Add(u"r1"_s);
        p.Replace->ReplaceTextMRU.Add(u"r2"_s);
        p.Replace->Backup = false;
        p.Replace->Options = roLockTables | roMatchCase;
        // Flags cannot be unique, so they are turned away from their defaults: true becomes false
        // here and false becomes true in TableService. A load that only returned defaults would
        // fail.
        p.Synchro->Backup = p.Synchro->Data = p.Synchro->Objects = p.Synchro->OneWay = false;
        p.Synchro->Options = soUpdateData | soLockTables;
        p.TableService->Analyze = p.TableService->Check = p.TableService->Flush = true;
        p.TableService->Optimize = p.TableService->Repair = true;
        p.Transfer->Data = p.Transfer->LoadDataFile = p.Transfer->Objects = false;
        p.Transfer->Options = toUpdate | toLockTables;
        TPEditor &e = *p.Editor;
        e.Keyword = {Colors::clRed, Colors::clYellow, fsUnderline | fsStrikeOut};
        e.Symbol = {0x00123456, Colors::clWindow, fsBold};
        // The default style is fsItalic, so "no style" has to be stored as an empty text. If the
        // value were left out, italic would come back on the next load.
        e.Comment.Style = 0;
        e.CurrRowBGColorEnabled = true;
        e.CurrRowBGColor = 0x00ABCDEF;
        e.AutoIndent = e.CodeCompletition = e.LineNumbers = e.TabAccepted = e.TabToSpaces = false;
        e.CodeCompletitionTime = 250, e.RightEdge = 120, e.TabWidth = 8;
        TPExport &x = *p.Export;
        x.CSVHeadline = false, x.CSVQuote = 2, x.CSVQuoteChar = u'\'', x.CSVSeparator = u'|';
        x.CSVSeparatorType = stFixedWidth;
        x.ExcelHeadline = x.HTMLObjects = x.SQLCreateDatabase = x.SQLUpdateData = x.SQLUseDatabase = true;
        x.HTMLData = x.SQLData = x.SQLDropBeforeCreate = x.SQLIncludeComments = x.SQLObjects = false;
        TPImport &i = *p.Import;
        i.CSVHeadline = false, i.CSVQuote = 0, i.CSVQuoteChar = u'`', i.CSVSeparator = u'\t';
        i.CSVSeparatorType = stTab;
        i.ExcelHeadline = i.LoadDataFile = i.ODBCUpdateData = i.UpdateData = true;
        i.ODBCData = i.ODBCObjects = i.SaveErrors = i.ShowErrors = i.StopOnError = false;
        i.ODBCRowFormat = 2;
        i.AccessDriver = u"Access Files"_s;
        // Taken while the object is still alive, with the values its destructor is about to write.
        saved = Snapshot(p);
    } // the destructor saves
    TPPreferences second(setup_);
    const QVariantMap loaded = Snapshot(second);
    // Both maps have the same keys because both come from Snapshot. Comparing key by key names the
    // section that differs instead of printing two whole maps.
    for (auto it = saved.begin(); it != saved.end(); ++it)
        EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(second.Problems().isEmpty()) << second.Problems().join(u'\n').toStdString();

    // The stored form: the key names, the shifted transfer set, the lists in their own sub-keys.
    Registry r(setup_.registryFile);
    // The section called Synchro in memory is stored under "Synchronisation"; changing the stored
    // name would cut users off from their saved values.
    EXPECT_TRUE(r.KeyExists(kMain + u"\\Synchronisation"_s));
    EXPECT_FALSE(r.KeyExists(kMain + u"\\Synchro"_s));
    EXPECT_FALSE(r.KeyExists(kMain + u"\\Databases"_s));
    ASSERT_TRUE(r.OpenKey(kMain + u"\\Transfer"_s, false));
    // Transfer options are stored one bit higher than they are held in memory: toUpdate is stored
    // as 2 and toLockTables as 8, together 10.
    EXPECT_EQ(r.ReadInteger(u"Options"_s), 10);
    ASSERT_TRUE(r.OpenKey(kMain + u"\\Replace\\ReplaceTextMRU"_s, false));
    // Two entries use the letters a and b. r2 was added last, so it is first in the list and gets
    // a.
    EXPECT_EQ(r.ReadString(u"MRUList"_s), u"ab"_s);
    EXPECT_EQ(r.ReadString(u"a"_s), u"r2"_s);
    ASSERT_TRUE(r.OpenKey(kMain + u"\\Editor"_s, false));
    EXPECT_EQ(r.ReadString(u"KeywordStyle"_s), u"Underline,StrikeOut"_s);
    EXPECT_EQ(r.ReadString(u"CommentStyle"_s), QString());
    // Colours that have a name are stored by that name, system colours included, not as a number.
    EXPECT_EQ(r.ReadString(u"SymbolBackground"_s), u"clWindow"_s);
    EXPECT_EQ(r.ReadString(u"KeywordForeground"_s), u"clRed"_s);
    ASSERT_TRUE(r.OpenKey(kMain + u"\\Export"_s, false));
    EXPECT_EQ(r.ReadString(u"CSVSeparatorType"_s), u"FixedWidth"_s);
}

TEST_F(PreferenceSectionsTest, OptionSetConversions)
{
    struct Case {
        int stored;
        unsigned find, replace, synchro, transfer;
    };
    // Bits without a member are dropped. 15 gives 7 for find, which has three members, and 15 for
    // replace and synchro, which have four. Transfer loses bit 0 and moves the other three down,
    // which gives 7. With -1 all bits are set, so the results are the same, and 0x30 has only
    // unknown bits.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {1, foMatchCase, roMatchCase, soUpdateObjects, 0}, // bit 0 is never a transfer member
        {2, foWholeValue, roWholeValue, soUpdateData, toUpdate},
        {10, foWholeValue, roWholeValue | roLockTables, soUpdateData | soLockTables, toUpdate | toLockTables},
        {15, 7, 15, 15, 7},
        {-1, 7, 15, 15, 7},
        {0x30, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IntToFindOptions(c.stored), c.find) << c.stored;
        EXPECT_EQ(IntToReplaceOptions(c.stored), c.replace) << c.stored;
        EXPECT_EQ(IntToSynchroOptions(c.stored), c.synchro) << c.stored;
        EXPECT_EQ(IntToTransferOptions(c.stored), c.transfer) << c.stored;
    }
    // The way back: 2 + 8 = 10, and toDisableKeys adds 4 to make 14. The other sets are stored
    // unshifted, such as 1 + 4 = 5 for find.
    EXPECT_EQ(TransferOptionsToInt(toUpdate | toLockTables), 10);
    EXPECT_EQ(TransferOptionsToInt(toUpdate | toDisableKeys | toLockTables), 14);
    EXPECT_EQ(FindOptionsToInt(foMatchCase | foRegExpr), 5);
    EXPECT_EQ(ReplaceOptionsToInt(roLockTables), 8);
    EXPECT_EQ(SynchroOptionsToInt(soDisableKeys | soUpdateObjects), 5);
}

TEST_F(PreferenceSectionsTest, SeparatorTypes)
{
    // Only the exact texts "Tab" and "FixedWidth" count. Other case, a trailing space or an empty
    // text all end up as stChar, just as "Standard" does.
    const std::pair<QString, TSeparatorType> read[] = {
        {u"Tab"_s, stTab}, {u"FixedWidth"_s, stFixedWidth}, {u"Standard"_s, stChar},
        {u"tab"_s, stChar}, {u"FIXEDWIDTH"_s, stChar}, {QString(), stChar}, {u"Tab "_s, stChar},
    };
    for (const auto &[text, type] : read)
        EXPECT_EQ(StrToSeparatorType(text), type) << text.toStdString();
    EXPECT_EQ(SeparatorTypeToStr(stTab), u"Tab"_s);
    EXPECT_EQ(SeparatorTypeToStr(stChar), u"Standard"_s);
    EXPECT_EQ(SeparatorTypeToStr(stFixedWidth), u"FixedWidth"_s);
    // A number outside the enum is written as "Standard", so the stored text can still be read
    // back.
    EXPECT_EQ(SeparatorTypeToStr(TSeparatorType(7)), u"Standard"_s);
}

TEST_F(PreferenceSectionsTest, ExportAndImportTakeTheFirstCharacterOfNonEmptyTexts)
{
    // An empty text has no first character, so the default stays. For the separator that default
    // depends on the locale, which is why the test asks LocaleListSeparator() and does not name a
    // character.
    Seed(kMain + u"\\Export"_s, [](Registry &r) {
        r.WriteString(u"CSVQuoteChar"_s, u"'abc"_s);
        r.WriteString(u"CSVSeparator"_s, QString());
        r.WriteString(u"CSVSeparatorType"_s, u"Tab"_s);
    });
    Seed(kMain + u"\\Import"_s, [](Registry &r) {
        r.WriteString(u"CSVQuoteChar"_s, QString());
        r.WriteString(u"CSVSeparator"_s, u";;"_s);
        r.WriteString(u"CSVSeparatorType"_s, u"whatever"_s);
    });
    TPPreferences p(setup_);
    EXPECT_EQ(p.Export->CSVQuoteChar, u'\'');
    EXPECT_EQ(p.Export->CSVSeparator, LocaleListSeparator());
    EXPECT_EQ(p.Export->CSVSeparatorType, stTab);
    EXPECT_EQ(p.Import->CSVQuoteChar, u'"');
    EXPECT_EQ(p.Import->CSVSeparator, u';');
    EXPECT_EQ(p.Import->CSVSeparatorType, stChar);
}

TEST_F(PreferenceSectionsTest, AnEditorColourOfNoneIsDeletedSoTheDefaultComesBack)
{
    {
        TPPreferences p(setup_);
        // This colour has a default other than none, so it shows the effect of deletion: clNone is
        // not stored, and the next load finds nothing and takes clPurple.
        p.Editor->Number.Foreground = Colors::clNone;
        p.Editor->Number.Background = Colors::clNone;
        p.Editor->Identifier.Background = Colors::clAqua;
        p.Editor->CurrRowBGColor = Colors::clNone;
    }
    Registry r(setup_.registryFile);
    ASSERT_TRUE(r.OpenKey(kMain + u"\\Editor"_s, false));
    EXPECT_FALSE(r.ValueExists(u"NumberForeground"_s));
    EXPECT_FALSE(r.ValueExists(u"NumberBackground"_s));
    EXPECT_FALSE(r.ValueExists(u"CurrRowBGColor"_s));
    // Only the colours are deleted. The style of the same attribute is still written.
    EXPECT_TRUE(r.ValueExists(u"NumberStyle"_s));
    EXPECT_FALSE(r.ValueExists(u"SymbolForeground"_s)); // its default is none

    TPPreferences second(setup_);
    EXPECT_EQ(second.Editor->Number.Foreground, Colors::clPurple);
    EXPECT_EQ(second.Editor->Number.Background, Colors::clNone);
    // A real colour set in the same session is kept, so deletion affects only the values that are
    // none.
    EXPECT_EQ(second.Editor->Identifier.Background, Colors::clAqua);
    EXPECT_EQ(second.Editor->CurrRowBGColor, Colors::clInfoBk);
}

TEST_F(PreferenceSectionsTest, WithoutAnEditorKeyTheOlderColoursAreTaken)
{
    // The older key holds foreground colours only. Background and style keep their defaults, so
    // Comment is expected as clRed, clNone and fsItalic.
    Seed(TPPreferences::OldKeyName.toString(), [](Registry &r) {
        r.WriteString(u"SQLColCommentAttri"_s, u"clRed"_s);
        // A colour without a name is written as "$" and hexadecimal digits, and reads as
        // 0x00010203.
        r.WriteString(u"SQLColDataTypeAttri"_s, u"$00010203"_s);
        r.WriteString(u"SQLColFunctionAttri"_s, u"clLime"_s);
        r.WriteString(u"SQLColKeyAttri"_s, u"clBlue"_s);
        r.WriteString(u"SQLColNumberAttri"_s, u"clTeal"_s);
        r.WriteString(u"SQLColStringAttri"_s, u"clOlive"_s);
        r.WriteString(u"SQLColVariableAttri"_s, u"clWhite"_s); // not one of the six
    });
    {
        TPPreferences p(setup_);
        const TPEditor &e = *p.Editor;
        EXPECT_EQ(e.Comment, (TPEditorAttribute{Colors::clRed, Colors::clNone, fsItalic}));
        EXPECT_EQ(e.DataType.Foreground, 0x00010203u);
        EXPECT_EQ(e.Function.Foreground, Colors::clLime);
        EXPECT_EQ(e.Keyword, (TPEditorAttribute{Colors::clBlue, Colors::clNone, fsBold}));
        EXPECT_EQ(e.Number.Foreground, Colors::clTeal);
        EXPECT_EQ(e.String.Foreground, Colors::clOlive);
        EXPECT_EQ(e.Variable.Foreground, Colors::clGreen);
        EXPECT_EQ(e.TabWidth, 4);
        // The older key still says clRed, so black in the second object can only come from the
        // "Editor" key that this object's destructor creates.
        p.Editor->Comment.Foreground = Colors::clBlack;
    }
    // Once the "Editor" key exists, the older key is no longer read.
    TPPreferences second(setup_);
    EXPECT_EQ(second.Editor->Comment.Foreground, Colors::clBlack);
    // The colour taken over from the older key was saved with the rest, so it survives although
    // that key is no longer read.
    EXPECT_EQ(second.Editor->DataType.Foreground, 0x00010203u);
}

TEST_F(PreferenceSectionsTest, DamagedSectionValuesAreSkippedAndReportedOnce)
{
    // Two of these five values are good. RightEdge is an integer, and "clred" is accepted because
    // colour names ignore case. The other three are an unknown colour, an integer where a text
    // belongs and a text where an integer belongs.
    Seed(kMain + u"\\Editor"_s, [](Registry &r) {
        r.WriteString(u"KeywordForeground"_s, u"blueish"_s);
        r.WriteInteger(u"CommentForeground"_s, 5);
        r.WriteString(u"TabWidth"_s, u"eight"_s);
        r.WriteInteger(u"RightEdge"_s, 100);
        r.WriteString(u"NumberForeground"_s, u"clred"_s);
    });
    Seed(kMain + u"\\Find"_s, [](Registry &r) {
        // Digits in a text value are not converted: "7" is reported and Options keeps foMatchCase.
        // It is the fourth problem, after three from the editor.
        r.WriteString(u"Options"_s, u"7"_s);
        r.WriteInteger(u"Height"_s, 321);
    });
    TPPreferences p(setup_);
    EXPECT_EQ(p.Editor->Keyword.Foreground, 0x00804000u);
    EXPECT_EQ(p.Editor->Comment.Foreground, Colors::clGray);
    EXPECT_EQ(p.Editor->TabWidth, 4);
    // One bad value does not spoil its section; the good ones beside it are still taken.
    EXPECT_EQ(p.Editor->RightEdge, 100);
    EXPECT_EQ(p.Editor->Number.Foreground, Colors::clRed);
    EXPECT_EQ(p.Find->Options, unsigned(foMatchCase));
    EXPECT_EQ(p.Find->Height, 321);
    const QStringList problems = p.Problems();
    EXPECT_EQ(problems.size(), 4) << problems.join(u'\n').toStdString();
    EXPECT_EQ(problems.filter(u"blueish"_s).size(), 1);

    // The damaged values are still in the store and are read again, so the count stays at 4 only
    // if repeated messages are left out.
    p.Load(); // a second load reports nothing new
    EXPECT_EQ(p.Problems().size(), 4);
}

TEST_F(PreferenceSectionsTest, FindListsLoadFromTheirSubKeys)
{
    Seed(kMain + u"\\Find\\FindTextMRU"_s, [](Registry &r) {
        // The letters give the order, not the alphabet: b comes first, so "newer" is entry 0.
        r.WriteString(u"MRUList"_s, u"ba"_s);
        r.WriteString(u"a"_s, u"older"_s);
        r.WriteString(u"b"_s, u"newer"_s);
    });
    TPPreferences p(setup_);
    EXPECT_EQ(p.Find->FindTextMRU.Values(), (QStringList{u"newer"_s, u"older"_s}));
    EXPECT_EQ(p.Find->FindTextMRU.MaxCount(), 10);
    // Replace keeps a find list of its own under its own key, so nothing from the Find section
    // appears in it.
    EXPECT_EQ(p.Replace->FindTextMRU.Count(), 0);
    EXPECT_EQ(p.Find->Height, -1); // a sub-key alone leaves the section's own values
}

} // namespace
