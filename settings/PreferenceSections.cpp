/*
 * Ties the stored settings of each preference section to members, defaults and stored forms by one
 * table per section, and moves them to and from the registry. A constructor resets the members
 * from the table, so a section is usable before it is loaded. TPSection::Load and Save open the
 * section's key on registry_, handle the values, close the key and then turn to the lists, which
 * go through handles of their own. TPEditor also uses its table for an INI file, and takes colours
 * from the older version's key while its own key does not exist.
 */
#include "settings/PreferenceSections.h"

#include "settings/IniFile.h"
#include "settings/Preferences.h"

#include <QLocale>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// A colour of clNone is no value: none is stored for it.
bool IsColor(TColor color) { return color != Colors::clNone; }

// The settings of a single attribute, relative to that attribute. TPEditor::Settings fits them to
// each of its ten attributes with Within, so a setting added here appears in all ten.
const TSettingsTable<TPEditorAttribute> &AttributeSettings()
{
    using namespace setting;
    using A = TPEditorAttribute;
    static const TSettingsTable<A> table(
        Color(u"Foreground", &A::Foreground, Colors::clNone)
            .DeletedUnless([](const A &a) { return IsColor(a.Foreground); }),
        Color(u"Background", &A::Background, Colors::clNone)
            .DeletedUnless([](const A &a) { return IsColor(a.Background); }),
        FontStyles(u"Style", &A::Style, 0));
    return table;
}

// A character kept as a text of its own; an empty text keeps the current character.
TSettingCodec<QChar> CharCodec()
{
    return setting::TextCoded<QChar>([](const QChar &c) { return QString(c); },
                                     [](const QString &text) {
                                         // Only the first character of a longer text counts: ";x"
                                         // gives ";".
                                         return text.isEmpty() ? std::nullopt : std::optional<QChar>(text.front());
                                     });
}

} // namespace

// Only the three lowest bits are options. Both directions drop the others, so a stored 9 (binary
// 1001) is read as 1.
int FindOptionsToInt(TFindOptions options) { return int(options & 7u); }
TFindOptions IntToFindOptions(int value) { return TFindOptions(value) & 7u; }
// Four option bits here, and likewise for the synchronisation options below: a stored 17 is read
// as 1.
int ReplaceOptionsToInt(TReplaceOptions options) { return int(options & 15u); }
TReplaceOptions IntToReplaceOptions(int value) { return TReplaceOptions(value) & 15u; }
int SynchroOptionsToInt(TSynchroOptions options) { return int(options & 15u); }
TSynchroOptions IntToSynchroOptions(int value) { return TSynchroOptions(value) & 15u; }
// The stored number has the options one bit higher than the member, with bit 0 unused: 5 is stored
// as 10. Reading shifts back and drops bit 0, so 10 and 11 both give 5.
int TransferOptionsToInt(TTransferOptions options) { return int((options & 7u) << 1); }
TTransferOptions IntToTransferOptions(int value) { return (TTransferOptions(value) >> 1) & 7u; }

// The comparison is exact, including case. Other texts, "Standard" and the empty one among them,
// give stChar, so reading a separator type has no failing case.
TSeparatorType StrToSeparatorType(const QString &text)
{
    if (text == u"Tab"_s)
        return stTab;
    if (text == u"FixedWidth"_s)
        return stFixedWidth;
    return stChar;
}

// The texts for stTab and stFixedWidth must match those StrToSeparatorType compares with, or a
// saved type would come back as stChar.
QString SeparatorTypeToStr(TSeparatorType type)
{
    switch (type) {
    case stTab: return u"Tab"_s;
    case stFixedWidth: return u"FixedWidth"_s;
    default: return u"Standard"_s;
    }
}

// Where the comma is the decimal point, a number such as 1,5 would fall into two fields of a
// comma-separated line, so the semicolon is used there.
QChar LocaleListSeparator()
{
    return QLocale::system().decimalPoint() == u","_s ? u';' : u',';
}

// ---------------------------------------------------------------------------------------------

TPSection::TPSection(TPPreferences *preferences)
    : Preferences(preferences), registry_(preferences->GetRegistry().FileName())
{
}

TPSection::~TPSection() = default;

// When the key does not exist, LoadValues is skipped and the members keep what they hold, after
// construction the defaults. The lists are loaded either way; LoadMRUList empties a list whose key
// cannot be opened.
void TPSection::Load()
{
    if (registry_.OpenKey(GetKeyName(), false))
        LoadValues();
    // Closed before the lists, which need no open key here: they are given their full key name and
    // open it on a separate handle.
    registry_.CloseKey();
    LoadLists();
}

// Unlike Load, this creates a missing key. If that fails the values are left out, but the lists
// are still tried.
void TPSection::Save()
{
    if (registry_.OpenKey(GetKeyName(), true))
        SaveValues();
    registry_.CloseKey();
    SaveLists();
}

TSettingProblem TPSection::Problem() const { return Preferences->RegistryProblem(); }


// Gives the path that OpenKey and KeyExists take here: "Find" becomes the program's key name, a
// backslash and "Find". TPFind and TPReplace append their list keys to it.
QString TPSection::KeyOf(QStringView subKey) const
{
    return TPPreferences::KeyName.toString() + u'\\' + subKey.toString();
}

// Reads from whatever key registry_ has open, so the caller must open one first, as TPEditor::Load
// does with the older version's key.
void TPSection::ReadColor(const QString &name, TColor &color)
{
    Preferences->ReadColor(registry_, name, color);
}

// ---------------------------------------------------------------------------------------------

TPWindow::TPWindow(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

// Like the other Settings functions, this builds its table on the first call and shares it between
// all instances, so a table must hold nothing that belongs to one instance or moment. The texts in
// it are the names the values are stored under: renaming one leaves values already stored under
// the old name unread.
const TSettingsTable<TPWindow> &TPWindow::Settings()
{
    using namespace setting;
    // -1: the dialog's design size.
    static const TSettingsTable<TPWindow> table(Int(u"Height", &TPWindow::Height, -1),
                                                Int(u"Width", &TPWindow::Width, -1));
    return table;
}

TPSizeOnlyWindow::TPSizeOnlyWindow(TPPreferences *preferences, QStringView subKey)
    : TPWindow(preferences), subKey_(subKey)
{
}

// The key depends on the instance while the table is that of TPWindow, so windows that store
// nothing but their size can share this class, each with its own sub key.
QString TPSizeOnlyWindow::GetKeyName() const { return KeyOf(subKey_); }

// ---------------------------------------------------------------------------------------------

TPFind::TPFind(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

QString TPFind::GetKeyName() const { return KeyOf(u"Find"); }

const TSettingsTable<TPFind> &TPFind::Settings()
{
    using namespace setting;
    // Options passes through the conversion functions in both directions, so bits outside the
    // three known ones are neither stored nor taken over.
    static const TSettingsTable<TPFind> table(Member(u"Options", &TPFind::Options, TFindOptions(foMatchCase),
                                                     IntCoded(FindOptionsToInt, IntToFindOptions)));
    return table;
}

// The list has a key of its own below the section's, so its value names "a" to "z" and "MRUList"
// cannot meet the names of settings.
void TPFind::LoadLists() { LoadMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU); }

void TPFind::SaveLists() { SaveMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU); }

TPReplace::TPReplace(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

QString TPReplace::GetKeyName() const { return KeyOf(u"Replace"); }

const TSettingsTable<TPReplace> &TPReplace::Settings()
{
    using namespace setting;
    static const TSettingsTable<TPReplace> table(
        Bool(u"Backup", &TPReplace::Backup, true),
        Member(u"Options", &TPReplace::Options, TReplaceOptions(roMatchCase),
               IntCoded(ReplaceOptionsToInt, IntToReplaceOptions)));
    return table;
}

// Both lists use the same value names, so each needs its own key. The find texts lie below
// "Replace" and are therefore separate from those of TPFind.
void TPReplace::LoadLists()
{
    LoadMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU);
    LoadMRUList(registry_, GetKeyName() + u"\\ReplaceTextMRU"_s, ReplaceTextMRU);
}

void TPReplace::SaveLists()
{
    SaveMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU);
    SaveMRUList(registry_, GetKeyName() + u"\\ReplaceTextMRU"_s, ReplaceTextMRU);
}

TPSynchro::TPSynchro(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

// The stored name is not the class name. Existing settings are found by this text, so it has to
// stay when the class is renamed.
QString TPSynchro::GetKeyName() const { return KeyOf(u"Synchronisation"); }

const TSettingsTable<TPSynchro> &TPSynchro::Settings()
{
    using namespace setting;
    using S = TPSynchro;
    static const TSettingsTable<S> table(
        Bool(u"Backup", &S::Backup, true), Bool(u"Data", &S::Data, true), Bool(u"Objects", &S::Objects, true),
        Bool(u"OneWay", &S::OneWay, true),
        Member(u"Options", &S::Options, TSynchroOptions(0), IntCoded(SynchroOptionsToInt, IntToSynchroOptions)));
    return table;
}

TPTableService::TPTableService(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

QString TPTableService::GetKeyName() const { return KeyOf(u"TableService"); }

const TSettingsTable<TPTableService> &TPTableService::Settings()
{
    using namespace setting;
    using S = TPTableService;
    static const TSettingsTable<S> table(Bool(u"Analyze", &S::Analyze, false), Bool(u"Check", &S::Check, false),
                                         Bool(u"Flush", &S::Flush, false), Bool(u"Optimize", &S::Optimize, false),
                                         Bool(u"Repair", &S::Repair, false));
    return table;
}

TPTransfer::TPTransfer(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

QString TPTransfer::GetKeyName() const { return KeyOf(u"Transfer"); }

const TSettingsTable<TPTransfer> &TPTransfer::Settings()
{
    using namespace setting;
    using T = TPTransfer;
    // The number stored for Options is twice the member's value: options 3 is stored as 6.
    static const TSettingsTable<T> table(
        Bool(u"Data", &T::Data, true), Bool(u"LoadDataFile", &T::LoadDataFile, true),
        Bool(u"Objects", &T::Objects, true),
        Member(u"Options", &T::Options, TTransferOptions(0), IntCoded(TransferOptionsToInt, IntToTransferOptions)));
    return table;
}

// ---------------------------------------------------------------------------------------------

const TPEditor::AttributeEntry TPEditor::Attributes[10] = {
    {u"ConditionalComment", &TPEditor::ConditionalComment, {Colors::clGreen, Colors::clNone, fsItalic}},
    {u"Comment", &TPEditor::Comment, {Colors::clGray, Colors::clNone, fsItalic}},
    {u"DataType", &TPEditor::DataType, {Colors::clMaroon, Colors::clNone, fsBold}},
    {u"Function", &TPEditor::Function, {Colors::clNavy, Colors::clNone, fsBold}},
    {u"Identifier", &TPEditor::Identifier, {Colors::clBlack, Colors::clNone, 0}},
    {u"Keyword", &TPEditor::Keyword, {0x00804000, Colors::clNone, fsBold}},
    {u"Number", &TPEditor::Number, {Colors::clPurple, Colors::clNone, 0}},
    {u"String", &TPEditor::String, {0x00003000, Colors::clNone, 0}},
    {u"Symbol", &TPEditor::Symbol, {Colors::clNone, Colors::clNone, 0}},
    {u"Variable", &TPEditor::Variable, {Colors::clGreen, Colors::clNone, 0}},
};

const TSettingsTable<TPEditor> &TPEditor::Settings()
{
    using namespace setting;
    using E = TPEditor;
    // The lambda runs once, on the first call. The attribute settings must be gathered in a loop
    // first, because their number follows from the Attributes array, and are then handed to the
    // table together with the single settings.
    static const TSettingsTable<E> table = [] {
        std::vector<TSetting<E>> attributes;
        // An attribute gets its settings only through its entry in Attributes, so a new one needs
        // an entry there and a larger array size. The entry supplies the stored name, the member
        // and the defaults.
        for (const AttributeEntry &entry : Attributes)
            for (TSetting<E> &s :
                 TSettingsTable<E>::Within(entry.Field, entry.Name, AttributeSettings(), entry.Default))
                attributes.push_back(std::move(s));
        return TSettingsTable<E>(
            std::move(attributes), Bool(u"CurrRowBGColorEnabled", &E::CurrRowBGColorEnabled, false),
            Color(u"CurrRowBGColor", &E::CurrRowBGColor, Colors::clInfoBk)
                .DeletedUnless([](const E &e) { return IsColor(e.CurrRowBGColor); }),
            Bool(u"AutoIndent", &E::AutoIndent, true), Bool(u"LineNumbers", &E::LineNumbers, true),
            Bool(u"CodeCompletition", &E::CodeCompletition, true),
            Int(u"CodeCompletitionTime", &E::CodeCompletitionTime, 1000), Int(u"RightEdge", &E::RightEdge, 80),
            Bool(u"TabAccepted", &E::TabAccepted, true), Bool(u"TabToSpaces", &E::TabToSpaces, true),
            Int(u"TabWidth", &E::TabWidth, 4));
    }();
    return table;
}

TPEditor::TPEditor(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

QString TPEditor::GetKeyName() const { return KeyOf(u"Editor"); }

// The section's own key decides: once it exists, as after the first Save, the older version's key
// is no longer looked at.
void TPEditor::Load()
{
    if (registry_.KeyExists(GetKeyName())) {
        TPSectionWith::Load();
        return;
    }
    // Only the older version's colours are worth taking over.
    if (registry_.OpenKey(TPPreferences::OldKeyName.toString(), false)) {
        // Only six foreground colours are read; backgrounds, styles and the other four attributes
        // keep the defaults set by the constructor.
        ReadColor(u"SQLColCommentAttri"_s, Comment.Foreground);
        ReadColor(u"SQLColDataTypeAttri"_s, DataType.Foreground);
        ReadColor(u"SQLColFunctionAttri"_s, Function.Foreground);
        ReadColor(u"SQLColKeyAttri"_s, Keyword.Foreground);
        ReadColor(u"SQLColNumberAttri"_s, Number.Foreground);
        ReadColor(u"SQLColStringAttri"_s, String.Foreground);
    }
    registry_.CloseKey();
}

// Uses the same table as the registry, so names and defaults agree in both stores. Problems go to
// the INI file's reporter, not to the one Problem() returns for the registry.
void TPEditor::LoadFromIni(const IniFile &file)
{
    Settings().Load(*this, file, GetSectionName(), Preferences->IniProblem());
}

void TPEditor::SaveToIni(IniFile &file) const { Settings().Save(*this, file, GetSectionName()); }

// ---------------------------------------------------------------------------------------------

TPCSVSection::TPCSVSection(TPPreferences *preferences) : TPSectionWith(preferences)
{
    // Reset has to come first: it sets the separator to the table's comma, which the next line
    // then replaces. In a locale with a decimal comma the section thus starts with ";".
    Settings().Reset(*this);
    CSVSeparator = LocaleListSeparator(); // the user's locale of the moment, not of the first section
}

const TSettingsTable<TPCSVSection> &TPCSVSection::Settings()
{
    using namespace setting;
    using C = TPCSVSection;
    // The two character settings refuse an empty text, whereas the separator type accepts whatever
    // it finds, because StrToSeparatorType turns unknown texts into stChar.
    static const TSettingsTable<C> table(
        Bool(u"CSVHeadline", &C::CSVHeadline, true), Int(u"CSVQuote", &C::CSVQuote, 1),
        Member(u"CSVQuoteChar", &C::CSVQuoteChar, QChar(u'"'), CharCodec()),
        Member(u"CSVSeparator", &C::CSVSeparator, QChar(u','), CharCodec()),
        Member(u"CSVSeparatorType", &C::CSVSeparatorType, stChar,
               TextCoded<TSeparatorType>([](const TSeparatorType &t) { return SeparatorTypeToStr(t); },
                                         [](const QString &text) { return std::optional(StrToSeparatorType(text)); })),
        Bool(u"ExcelHeadline", &C::ExcelHeadline, false));
    return table;
}

TPExport::TPExport(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

QString TPExport::GetKeyName() const { return KeyOf(u"Export"); }

const TSettingsTable<TPExport> &TPExport::Settings()
{
    using namespace setting;
    using E = TPExport;
    // The flags for HTML and SQL are independent and start differently: HTML with data but no
    // objects, SQL with both.
    static const TSettingsTable<E> table(
        Bool(u"HTMLData", &E::HTMLData, true), Bool(u"HTMLObjects", &E::HTMLObjects, false),
        Bool(u"SQLCreateDatabase", &E::SQLCreateDatabase, false), Bool(u"SQLData", &E::SQLData, true),
        Bool(u"SQLDropBeforeCreate", &E::SQLDropBeforeCreate, true),
        Bool(u"SQLUpdateData", &E::SQLUpdateData, false), Bool(u"SQLIncludeComments", &E::SQLIncludeComments, true),
        Bool(u"SQLObjects", &E::SQLObjects, true), Bool(u"SQLUseDatabase", &E::SQLUseDatabase, false));
    return table;
}

TPImport::TPImport(TPPreferences *preferences) : TPSectionWith(preferences) { Settings().Reset(*this); }

QString TPImport::GetKeyName() const { return KeyOf(u"Import"); }

const TSettingsTable<TPImport> &TPImport::Settings()
{
    using namespace setting;
    using I = TPImport;
    // UpdateData and ODBCUpdateData are separate members under separate names, so changing one
    // leaves the other as it is. AccessDriver is the one text among the flags and numbers.
    static const TSettingsTable<I> table(
        String(u"AccessDriver", &I::AccessDriver, QStringLiteral("MDBTools")),
        Bool(u"LoadDataFile", &I::LoadDataFile, false), Bool(u"ODBCData", &I::ODBCData, true),
        Bool(u"ODBCObjects", &I::ODBCObjects, true), Bool(u"ODBCUpdateData", &I::ODBCUpdateData, false),
        Int(u"ODBCRowFormat", &I::ODBCRowFormat, 0), Bool(u"SaveErrors", &I::SaveErrors, true),
        Bool(u"ShowErrors", &I::ShowErrors, true), Bool(u"StopOnError", &I::StopOnError, true),
        Bool(u"UpdateData", &I::UpdateData, false));
    return table;
}

} // namespace vx
