#include "settings/PreferenceSections.h"

#include "settings/IniFile.h"
#include "settings/Preferences.h"

#include <QLocale>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

void WriteColorOrDelete(Registry &r, const QString &name, TColor color)
{
    if (color == Colors::clNone)
        r.DeleteValue(name);
    else
        r.WriteString(name, ColorToString(color));
}

void WriteColorOrDelete(IniFile &file, const QString &section, const QString &key, TColor color)
{
    if (color == Colors::clNone)
        file.DeleteKey(section, key);
    else
        file.WriteString(section, key, ColorToString(color));
}

// The first character of a non-empty text; an empty one keeps the current character.
void TakeFirstChar(const std::optional<QString> &text, QChar &field)
{
    if (text && !text->isEmpty())
        field = text->front();
}

} // namespace

int FindOptionsToInt(TFindOptions options) { return int(options & 7u); }
TFindOptions IntToFindOptions(int value) { return TFindOptions(value) & 7u; }
int ReplaceOptionsToInt(TReplaceOptions options) { return int(options & 15u); }
TReplaceOptions IntToReplaceOptions(int value) { return TReplaceOptions(value) & 15u; }
int SynchroOptionsToInt(TSynchroOptions options) { return int(options & 15u); }
TSynchroOptions IntToSynchroOptions(int value) { return TSynchroOptions(value) & 15u; }
int TransferOptionsToInt(TTransferOptions options) { return int((options & 7u) << 1); }
TTransferOptions IntToTransferOptions(int value) { return (TTransferOptions(value) >> 1) & 7u; }

TSeparatorType StrToSeparatorType(const QString &text)
{
    if (text == u"Tab"_s)
        return stTab;
    if (text == u"FixedWidth"_s)
        return stFixedWidth;
    return stChar;
}

QString SeparatorTypeToStr(TSeparatorType type)
{
    switch (type) {
    case stTab: return u"Tab"_s;
    case stFixedWidth: return u"FixedWidth"_s;
    default: return u"Standard"_s;
    }
}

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

QString TPSection::KeyOf(QStringView subKey) const
{
    return TPPreferences::KeyName.toString() + u'\\' + subKey.toString();
}

void TPSection::ReadColor(const QString &name, TColor &color)
{
    Preferences->ReadColor(registry_, name, color);
}

// ---------------------------------------------------------------------------------------------

TPWindow::TPWindow(TPPreferences *preferences) : TPSection(preferences) {}

bool TPWindow::OpenForLoad()
{
    if (registry_.OpenKey(GetKeyName(), false))
        return true;
    registry_.CloseKey();
    return false;
}

bool TPWindow::OpenForSave()
{
    if (registry_.OpenKey(GetKeyName(), true))
        return true;
    registry_.CloseKey();
    return false;
}

void TPWindow::Load()
{
    if (!OpenForLoad())
        return;
    Take(registry_.ReadIntegerIfPresent(u"Height"_s), Height);
    Take(registry_.ReadIntegerIfPresent(u"Width"_s), Width);
    registry_.CloseKey();
}

void TPWindow::Save()
{
    if (!OpenForSave())
        return;
    registry_.WriteInteger(u"Height"_s, Height);
    registry_.WriteInteger(u"Width"_s, Width);
    registry_.CloseKey();
}

TPSizeOnlyWindow::TPSizeOnlyWindow(TPPreferences *preferences, QStringView subKey)
    : TPWindow(preferences), subKey_(subKey)
{
}

QString TPSizeOnlyWindow::GetKeyName() const { return KeyOf(subKey_); }

// ---------------------------------------------------------------------------------------------

TPFind::TPFind(TPPreferences *preferences) : TPWindow(preferences) {}

QString TPFind::GetKeyName() const { return KeyOf(u"Find"); }

void TPFind::Load()
{
    TPWindow::Load();
    LoadMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU);
    if (!OpenForLoad())
        return;
    if (auto options = registry_.ReadIntegerIfPresent(u"Options"_s))
        Options = IntToFindOptions(*options);
    registry_.CloseKey();
}

void TPFind::Save()
{
    TPWindow::Save();
    SaveMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU);
    if (!OpenForSave())
        return;
    registry_.WriteInteger(u"Options"_s, FindOptionsToInt(Options));
    registry_.CloseKey();
}

TPReplace::TPReplace(TPPreferences *preferences) : TPWindow(preferences) {}

QString TPReplace::GetKeyName() const { return KeyOf(u"Replace"); }

void TPReplace::Load()
{
    TPWindow::Load();
    LoadMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU);
    LoadMRUList(registry_, GetKeyName() + u"\\ReplaceTextMRU"_s, ReplaceTextMRU);
    if (!OpenForLoad())
        return;
    Take(registry_.ReadBoolIfPresent(u"Backup"_s), Backup);
    if (auto options = registry_.ReadIntegerIfPresent(u"Options"_s))
        Options = IntToReplaceOptions(*options);
    registry_.CloseKey();
}

void TPReplace::Save()
{
    TPWindow::Save();
    SaveMRUList(registry_, GetKeyName() + u"\\FindTextMRU"_s, FindTextMRU);
    SaveMRUList(registry_, GetKeyName() + u"\\ReplaceTextMRU"_s, ReplaceTextMRU);
    if (!OpenForSave())
        return;
    registry_.WriteBool(u"Backup"_s, Backup);
    registry_.WriteInteger(u"Options"_s, ReplaceOptionsToInt(Options));
    registry_.CloseKey();
}

TPSynchro::TPSynchro(TPPreferences *preferences) : TPWindow(preferences) {}

QString TPSynchro::GetKeyName() const { return KeyOf(u"Synchronisation"); }

void TPSynchro::Load()
{
    TPWindow::Load();
    if (!OpenForLoad())
        return;
    Take(registry_.ReadBoolIfPresent(u"Backup"_s), Backup);
    Take(registry_.ReadBoolIfPresent(u"Data"_s), Data);
    Take(registry_.ReadBoolIfPresent(u"Objects"_s), Objects);
    Take(registry_.ReadBoolIfPresent(u"OneWay"_s), OneWay);
    if (auto options = registry_.ReadIntegerIfPresent(u"Options"_s))
        Options = IntToSynchroOptions(*options);
    registry_.CloseKey();
}

void TPSynchro::Save()
{
    TPWindow::Save();
    if (!OpenForSave())
        return;
    registry_.WriteBool(u"Backup"_s, Backup);
    registry_.WriteBool(u"Data"_s, Data);
    registry_.WriteBool(u"Objects"_s, Objects);
    registry_.WriteBool(u"OneWay"_s, OneWay);
    registry_.WriteInteger(u"Options"_s, SynchroOptionsToInt(Options));
    registry_.CloseKey();
}

TPTableService::TPTableService(TPPreferences *preferences) : TPWindow(preferences) {}

QString TPTableService::GetKeyName() const { return KeyOf(u"TableService"); }

void TPTableService::Load()
{
    TPWindow::Load();
    if (!OpenForLoad())
        return;
    Take(registry_.ReadBoolIfPresent(u"Analyze"_s), Analyze);
    Take(registry_.ReadBoolIfPresent(u"Check"_s), Check);
    Take(registry_.ReadBoolIfPresent(u"Flush"_s), Flush);
    Take(registry_.ReadBoolIfPresent(u"Optimize"_s), Optimize);
    Take(registry_.ReadBoolIfPresent(u"Repair"_s), Repair);
    registry_.CloseKey();
}

void TPTableService::Save()
{
    TPWindow::Save();
    if (!OpenForSave())
        return;
    registry_.WriteBool(u"Analyze"_s, Analyze);
    registry_.WriteBool(u"Check"_s, Check);
    registry_.WriteBool(u"Flush"_s, Flush);
    registry_.WriteBool(u"Optimize"_s, Optimize);
    registry_.WriteBool(u"Repair"_s, Repair);
    registry_.CloseKey();
}

TPTransfer::TPTransfer(TPPreferences *preferences) : TPWindow(preferences) {}

QString TPTransfer::GetKeyName() const { return KeyOf(u"Transfer"); }

void TPTransfer::Load()
{
    TPWindow::Load();
    if (!OpenForLoad())
        return;
    Take(registry_.ReadBoolIfPresent(u"Data"_s), Data);
    Take(registry_.ReadBoolIfPresent(u"LoadDataFile"_s), LoadDataFile);
    Take(registry_.ReadBoolIfPresent(u"Objects"_s), Objects);
    if (auto options = registry_.ReadIntegerIfPresent(u"Options"_s))
        Options = IntToTransferOptions(*options);
    registry_.CloseKey();
}

void TPTransfer::Save()
{
    TPWindow::Save();
    if (!OpenForSave())
        return;
    registry_.WriteBool(u"Data"_s, Data);
    registry_.WriteBool(u"LoadDataFile"_s, LoadDataFile);
    registry_.WriteBool(u"Objects"_s, Objects);
    registry_.WriteInteger(u"Options"_s, TransferOptionsToInt(Options));
    registry_.CloseKey();
}

// ---------------------------------------------------------------------------------------------

const TPEditor::AttributeEntry TPEditor::Attributes[10] = {
    {u"ConditionalComment", &TPEditor::ConditionalComment},
    {u"Comment", &TPEditor::Comment},
    {u"DataType", &TPEditor::DataType},
    {u"Function", &TPEditor::Function},
    {u"Identifier", &TPEditor::Identifier},
    {u"Keyword", &TPEditor::Keyword},
    {u"Number", &TPEditor::Number},
    {u"String", &TPEditor::String},
    {u"Symbol", &TPEditor::Symbol},
    {u"Variable", &TPEditor::Variable},
};

TPEditor::TPEditor(TPPreferences *preferences) : TPSection(preferences)
{
    using namespace Colors;
    const TColor none = clNone;
    ConditionalComment = {clGreen, none, fsItalic};
    Comment = {clGray, none, fsItalic};
    DataType = {clMaroon, none, fsBold};
    Function = {clNavy, none, fsBold};
    Identifier = {clBlack, none, 0};
    Keyword = {0x00804000, none, fsBold};
    Number = {clPurple, none, 0};
    String = {0x00003000, none, 0};
    Symbol = {none, none, 0};
    Variable = {clGreen, none, 0};
    CurrRowBGColor = clInfoBk;
}

QString TPEditor::GetKeyName() const { return KeyOf(u"Editor"); }

void TPEditor::Load()
{
    Registry &r = registry_;
    if (r.KeyExists(GetKeyName())) {
        if (!r.OpenKey(GetKeyName(), false)) {
            r.CloseKey();
            return;
        }
        for (const AttributeEntry &entry : Attributes) {
            const QString name = entry.Name.toString();
            TPEditorAttribute &attribute = this->*entry.Field;
            ReadColor(name + u"Foreground"_s, attribute.Foreground);
            ReadColor(name + u"Background"_s, attribute.Background);
            if (auto style = r.ReadStringIfPresent(name + u"Style"_s))
                attribute.Style = StrToFontStyles(*style);
        }
        Take(r.ReadBoolIfPresent(u"CurrRowBGColorEnabled"_s), CurrRowBGColorEnabled);
        ReadColor(u"CurrRowBGColor"_s, CurrRowBGColor);
        Take(r.ReadBoolIfPresent(u"AutoIndent"_s), AutoIndent);
        Take(r.ReadBoolIfPresent(u"CodeCompletition"_s), CodeCompletition);
        Take(r.ReadIntegerIfPresent(u"CodeCompletitionTime"_s), CodeCompletitionTime);
        Take(r.ReadBoolIfPresent(u"LineNumbers"_s), LineNumbers);
        Take(r.ReadIntegerIfPresent(u"RightEdge"_s), RightEdge);
        Take(r.ReadBoolIfPresent(u"TabAccepted"_s), TabAccepted);
        Take(r.ReadBoolIfPresent(u"TabToSpaces"_s), TabToSpaces);
        Take(r.ReadIntegerIfPresent(u"TabWidth"_s), TabWidth);
        r.CloseKey();
        return;
    }
    // Only the older version's colours are worth taking over.
    if (!r.OpenKey(TPPreferences::OldKeyName.toString(), false)) {
        r.CloseKey();
        return;
    }
    ReadColor(u"SQLColCommentAttri"_s, Comment.Foreground);
    ReadColor(u"SQLColDataTypeAttri"_s, DataType.Foreground);
    ReadColor(u"SQLColFunctionAttri"_s, Function.Foreground);
    ReadColor(u"SQLColKeyAttri"_s, Keyword.Foreground);
    ReadColor(u"SQLColNumberAttri"_s, Number.Foreground);
    ReadColor(u"SQLColStringAttri"_s, String.Foreground);
    r.CloseKey();
}

void TPEditor::Save()
{
    Registry &r = registry_;
    if (!r.OpenKey(GetKeyName(), true)) {
        r.CloseKey();
        return;
    }
    for (const AttributeEntry &entry : Attributes) {
        const QString name = entry.Name.toString();
        const TPEditorAttribute &attribute = this->*entry.Field;
        WriteColorOrDelete(r, name + u"Foreground"_s, attribute.Foreground);
        WriteColorOrDelete(r, name + u"Background"_s, attribute.Background);
        r.WriteString(name + u"Style"_s, FontStylesToStr(attribute.Style));
    }
    r.WriteBool(u"CurrRowBGColorEnabled"_s, CurrRowBGColorEnabled);
    WriteColorOrDelete(r, u"CurrRowBGColor"_s, CurrRowBGColor);
    r.WriteBool(u"AutoIndent"_s, AutoIndent);
    r.WriteBool(u"LineNumbers"_s, LineNumbers);
    r.WriteBool(u"CodeCompletition"_s, CodeCompletition);
    r.WriteInteger(u"CodeCompletitionTime"_s, CodeCompletitionTime);
    r.WriteInteger(u"RightEdge"_s, RightEdge);
    r.WriteBool(u"TabAccepted"_s, TabAccepted);
    r.WriteBool(u"TabToSpaces"_s, TabToSpaces);
    r.WriteInteger(u"TabWidth"_s, TabWidth);
    r.CloseKey();
}

void TPEditor::LoadFromIni(const IniFile &file)
{
    const QString section = GetSectionName();
    const auto color = [&](const QString &key, TColor &value) {
        if (file.ValueExists(section, key))
            Preferences->ReadIniColor(file, section, key, value);
    };
    for (const AttributeEntry &entry : Attributes) {
        const QString name = entry.Name.toString();
        TPEditorAttribute &attribute = this->*entry.Field;
        color(name + u"Foreground"_s, attribute.Foreground);
        color(name + u"Background"_s, attribute.Background);
        if (file.ValueExists(section, name + u"Style"_s))
            attribute.Style = StrToFontStyles(file.ReadString(section, name + u"Style"_s, QString()));
    }
    CurrRowBGColorEnabled = Preferences->ReadIniBool(file, section, u"CurrRowBGColorEnabled"_s, CurrRowBGColorEnabled);
    color(u"CurrRowBGColor"_s, CurrRowBGColor);
    AutoIndent = Preferences->ReadIniBool(file, section, u"AutoIndent"_s, AutoIndent);
    LineNumbers = Preferences->ReadIniBool(file, section, u"LineNumbers"_s, LineNumbers);
    CodeCompletition = Preferences->ReadIniBool(file, section, u"CodeCompletition"_s, CodeCompletition);
    CodeCompletitionTime = Preferences->ReadIniInteger(file, section, u"CodeCompletitionTime"_s, CodeCompletitionTime);
    RightEdge = Preferences->ReadIniInteger(file, section, u"RightEdge"_s, RightEdge);
    TabAccepted = Preferences->ReadIniBool(file, section, u"TabAccepted"_s, TabAccepted);
    TabToSpaces = Preferences->ReadIniBool(file, section, u"TabToSpaces"_s, TabToSpaces);
    TabWidth = Preferences->ReadIniInteger(file, section, u"TabWidth"_s, TabWidth);
}

void TPEditor::SaveToIni(IniFile &file) const
{
    const QString section = GetSectionName();
    for (const AttributeEntry &entry : Attributes) {
        const QString name = entry.Name.toString();
        const TPEditorAttribute &attribute = this->*entry.Field;
        WriteColorOrDelete(file, section, name + u"Foreground"_s, attribute.Foreground);
        WriteColorOrDelete(file, section, name + u"Background"_s, attribute.Background);
        file.WriteString(section, name + u"Style"_s, FontStylesToStr(attribute.Style));
    }
    file.WriteBool(section, u"CurrRowBGColorEnabled"_s, CurrRowBGColorEnabled);
    WriteColorOrDelete(file, section, u"CurrRowBGColor"_s, CurrRowBGColor);
    file.WriteBool(section, u"AutoIndent"_s, AutoIndent);
    file.WriteBool(section, u"LineNumbers"_s, LineNumbers);
    file.WriteBool(section, u"CodeCompletition"_s, CodeCompletition);
    file.WriteInteger(section, u"CodeCompletitionTime"_s, CodeCompletitionTime);
    file.WriteInteger(section, u"RightEdge"_s, RightEdge);
    file.WriteBool(section, u"TabAccepted"_s, TabAccepted);
    file.WriteBool(section, u"TabToSpaces"_s, TabToSpaces);
    file.WriteInteger(section, u"TabWidth"_s, TabWidth);
}

// ---------------------------------------------------------------------------------------------

TPCSVSection::TPCSVSection(TPPreferences *preferences) : TPSection(preferences), CSVSeparator(LocaleListSeparator()) {}

void TPCSVSection::LoadCSV()
{
    Registry &r = registry_;
    Take(r.ReadBoolIfPresent(u"CSVHeadline"_s), CSVHeadline);
    Take(r.ReadIntegerIfPresent(u"CSVQuote"_s), CSVQuote);
    TakeFirstChar(r.ReadStringIfPresent(u"CSVQuoteChar"_s), CSVQuoteChar);
    TakeFirstChar(r.ReadStringIfPresent(u"CSVSeparator"_s), CSVSeparator);
    if (auto type = r.ReadStringIfPresent(u"CSVSeparatorType"_s))
        CSVSeparatorType = StrToSeparatorType(*type);
    Take(r.ReadBoolIfPresent(u"ExcelHeadline"_s), ExcelHeadline);
}

void TPCSVSection::SaveCSV()
{
    Registry &r = registry_;
    r.WriteBool(u"CSVHeadline"_s, CSVHeadline);
    r.WriteInteger(u"CSVQuote"_s, CSVQuote);
    r.WriteString(u"CSVQuoteChar"_s, QString(CSVQuoteChar));
    r.WriteString(u"CSVSeparator"_s, QString(CSVSeparator));
    r.WriteString(u"CSVSeparatorType"_s, SeparatorTypeToStr(CSVSeparatorType));
    r.WriteBool(u"ExcelHeadline"_s, ExcelHeadline);
}

TPExport::TPExport(TPPreferences *preferences) : TPCSVSection(preferences) {}

QString TPExport::GetKeyName() const { return KeyOf(u"Export"); }

void TPExport::Load()
{
    Registry &r = registry_;
    if (!r.OpenKey(GetKeyName(), false)) {
        r.CloseKey();
        return;
    }
    LoadCSV();
    Take(r.ReadBoolIfPresent(u"HTMLData"_s), HTMLData);
    Take(r.ReadBoolIfPresent(u"HTMLObjects"_s), HTMLObjects);
    Take(r.ReadBoolIfPresent(u"SQLCreateDatabase"_s), SQLCreateDatabase);
    Take(r.ReadBoolIfPresent(u"SQLData"_s), SQLData);
    Take(r.ReadBoolIfPresent(u"SQLDropBeforeCreate"_s), SQLDropBeforeCreate);
    Take(r.ReadBoolIfPresent(u"SQLUpdateData"_s), SQLUpdateData);
    Take(r.ReadBoolIfPresent(u"SQLIncludeComments"_s), SQLIncludeComments);
    Take(r.ReadBoolIfPresent(u"SQLObjects"_s), SQLObjects);
    Take(r.ReadBoolIfPresent(u"SQLUseDatabase"_s), SQLUseDatabase);
    r.CloseKey();
}

void TPExport::Save()
{
    Registry &r = registry_;
    if (!r.OpenKey(GetKeyName(), true)) {
        r.CloseKey();
        return;
    }
    SaveCSV();
    r.WriteBool(u"HTMLData"_s, HTMLData);
    r.WriteBool(u"HTMLObjects"_s, HTMLObjects);
    r.WriteBool(u"SQLCreateDatabase"_s, SQLCreateDatabase);
    r.WriteBool(u"SQLData"_s, SQLData);
    r.WriteBool(u"SQLDropBeforeCreate"_s, SQLDropBeforeCreate);
    r.WriteBool(u"SQLUpdateData"_s, SQLUpdateData);
    r.WriteBool(u"SQLIncludeComments"_s, SQLIncludeComments);
    r.WriteBool(u"SQLObjects"_s, SQLObjects);
    r.WriteBool(u"SQLUseDatabase"_s, SQLUseDatabase);
    r.CloseKey();
}

TPImport::TPImport(TPPreferences *preferences) : TPCSVSection(preferences) {}

QString TPImport::GetKeyName() const { return KeyOf(u"Import"); }

void TPImport::Load()
{
    Registry &r = registry_;
    if (!r.OpenKey(GetKeyName(), false)) {
        r.CloseKey();
        return;
    }
    LoadCSV();
    Take(r.ReadBoolIfPresent(u"LoadDataFile"_s), LoadDataFile);
    Take(r.ReadBoolIfPresent(u"ODBCData"_s), ODBCData);
    Take(r.ReadBoolIfPresent(u"ODBCObjects"_s), ODBCObjects);
    Take(r.ReadBoolIfPresent(u"ODBCUpdateData"_s), ODBCUpdateData);
    Take(r.ReadIntegerIfPresent(u"ODBCRowFormat"_s), ODBCRowFormat);
    Take(r.ReadBoolIfPresent(u"SaveErrors"_s), SaveErrors);
    Take(r.ReadBoolIfPresent(u"ShowErrors"_s), ShowErrors);
    Take(r.ReadBoolIfPresent(u"StopOnError"_s), StopOnError);
    Take(r.ReadBoolIfPresent(u"UpdateData"_s), UpdateData);
    r.CloseKey();
}

void TPImport::Save()
{
    Registry &r = registry_;
    if (!r.OpenKey(GetKeyName(), true)) {
        r.CloseKey();
        return;
    }
    SaveCSV();
    r.WriteBool(u"LoadDataFile"_s, LoadDataFile);
    r.WriteBool(u"ODBCData"_s, ODBCData);
    r.WriteBool(u"ODBCObjects"_s, ODBCObjects);
    r.WriteBool(u"ODBCUpdateData"_s, ODBCUpdateData);
    r.WriteInteger(u"ODBCRowFormat"_s, ODBCRowFormat);
    r.WriteBool(u"SaveErrors"_s, SaveErrors);
    r.WriteBool(u"ShowErrors"_s, ShowErrors);
    r.WriteBool(u"StopOnError"_s, StopOnError);
    r.WriteBool(u"UpdateData"_s, UpdateData);
    r.CloseKey();
}

} // namespace vx
