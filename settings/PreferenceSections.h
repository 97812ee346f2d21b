#pragma once

// The dialogs' own settings: one section object per dialog, owned by TPPreferences and kept in
// a sub-key of its main key. The dialogs read the fields when shown and write them on close.

#include "settings/MRUList.h"
#include "settings/Registry.h"
#include "settings/SettingsTable.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <algorithm>

namespace vx {

class IniFile;
class TPPreferences;

// Colours, font styles and their texts are declared with the preferences.
using TColor = quint32;
using TFontStyles = unsigned;

enum TFindOption : unsigned { foMatchCase = 1u << 0, foWholeValue = 1u << 1, foRegExpr = 1u << 2 };
using TFindOptions = unsigned;
enum TReplaceOption : unsigned {
    roMatchCase = 1u << 0, roWholeValue = 1u << 1, roRegExpr = 1u << 2, roLockTables = 1u << 3
};
using TReplaceOptions = unsigned;
enum TSynchroOption : unsigned {
    soUpdateObjects = 1u << 0, soUpdateData = 1u << 1, soDisableKeys = 1u << 2, soLockTables = 1u << 3
};
using TSynchroOptions = unsigned;
enum TTransferOption : unsigned { toUpdate = 1u << 0, toDisableKeys = 1u << 1, toLockTables = 1u << 2 };
using TTransferOptions = unsigned;

int FindOptionsToInt(TFindOptions options);
TFindOptions IntToFindOptions(int value);
int ReplaceOptionsToInt(TReplaceOptions options);
TReplaceOptions IntToReplaceOptions(int value);
int SynchroOptionsToInt(TSynchroOptions options);
TSynchroOptions IntToSynchroOptions(int value);
// Stored one bit higher than held: {update} is stored as 2, and a stored 1 is the empty set.
int TransferOptionsToInt(TTransferOptions options);
TTransferOptions IntToTransferOptions(int value);

enum TSeparatorType { stTab = 0, stChar = 1, stFixedWidth = 2 };
// Case-sensitive: "Tab", "FixedWidth", anything else is the separator character.
TSeparatorType StrToSeparatorType(const QString &text);
QString SeparatorTypeToStr(TSeparatorType type);

// What the sections share: the back reference and a registry handle on the preferences' store.
// A section's values are kept in its own key, its lists in sub-keys of that key.
class TPSection {
public:
    explicit TPSection(TPPreferences *preferences);
    virtual ~TPSection();
    TPSection(const TPSection &) = delete;
    TPSection &operator=(const TPSection &) = delete;

    virtual QString GetKeyName() const = 0;
    virtual void Load();
    virtual void Save();

    TPPreferences *const Preferences;

protected:
    // The preferences' main key + "\" + subKey.
    QString KeyOf(QStringView subKey) const;
    // On the open key.
    virtual void LoadValues() {}
    virtual void SaveValues() {}
    virtual void LoadLists() {}
    virtual void SaveLists() {}
    // A colour text that is no colour keeps the current value and is reported once.
    void ReadColor(const QString &name, TColor &color);
    TSettingProblem Problem() const;
    Registry registry_;
};

// A section with values of its own, declared in Derived::Settings(), after those of Base.
template <typename Base, typename Derived> class TPSectionWith : public Base {
public:
    using Base::Base;

protected:
    void LoadValues() override
    {
        Base::LoadValues();
        Derived::Settings().Load(static_cast<Derived &>(*this), this->registry_, this->Problem());
    }
    void SaveValues() override
    {
        Base::SaveValues();
        Derived::Settings().Save(static_cast<const Derived &>(*this), this->registry_);
    }
};

// The base of the sections of resizable dialogs. -1 means the dialog's design size.
class TPWindow : public TPSectionWith<TPSection, TPWindow> {
public:
    explicit TPWindow(TPPreferences *preferences);
    virtual QString GetSectionName() const = 0;

    static const TSettingsTable<TPWindow> &Settings();

    int Height;
    int Width;
};

template <typename Derived> using TPWindowWith = TPSectionWith<TPWindow, Derived>;

// A dialog that stores its size and nothing else.
class TPSizeOnlyWindow : public TPWindow {
public:
    TPSizeOnlyWindow(TPPreferences *preferences, QStringView subKey);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return subKey_.toString(); }

private:
    QStringView subKey_;
};

// A sub-key name as a template argument.
template <size_t N> struct TSubKeyName {
    char16_t Text[N];
    constexpr TSubKeyName(const char16_t (&text)[N]) { std::copy_n(text, N, Text); }
    constexpr QStringView View() const { return QStringView(Text, qsizetype(N - 1)); }
};

template <TSubKeyName SubKey> class TPSizeOnly : public TPSizeOnlyWindow {
public:
    explicit TPSizeOnly(TPPreferences *p) : TPSizeOnlyWindow(p, SubKey.View()) {}
};

// A dialog the program also places, during a run only.
template <TSubKeyName SubKey> class TPPlacedSizeOnly : public TPSizeOnly<SubKey> {
public:
    using TPSizeOnly<SubKey>::TPSizeOnly;
    int Left = -1, Top = -1;
};

using TPDatabase = TPSizeOnly<u"Database">;
using TPEvent = TPSizeOnly<u"Event">;
using TPRoutine = TPSizeOnly<u"Routine">;
using TPStatement = TPSizeOnly<u"Statement">;
using TPTable = TPSizeOnly<u"Table">;
using TPTrigger = TPSizeOnly<u"Trigger">;
using TPUser = TPSizeOnly<u"User">;
using TPView = TPSizeOnly<u"View">;
using TPODBC = TPPlacedSizeOnly<u"ODBC">;
using TPServer = TPPlacedSizeOnly<u"Server">;

class TPFind : public TPWindowWith<TPFind> {
public:
    explicit TPFind(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Find"); }
    static const TSettingsTable<TPFind> &Settings();

    TMRUList FindTextMRU{10};
    int Left = -1, Top = -1; // during a run only
    TFindOptions Options;

protected:
    void LoadLists() override;
    void SaveLists() override;
};

class TPReplace : public TPWindowWith<TPReplace> {
public:
    explicit TPReplace(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Replace"); }
    static const TSettingsTable<TPReplace> &Settings();

    TMRUList FindTextMRU{10};
    TMRUList ReplaceTextMRU{10};
    bool Backup;
    int Left = -1, Top = -1; // during a run only
    TReplaceOptions Options;

protected:
    void LoadLists() override;
    void SaveLists() override;
};

class TPSynchro : public TPWindowWith<TPSynchro> {
public:
    explicit TPSynchro(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Synchronisation"); }
    static const TSettingsTable<TPSynchro> &Settings();

    bool Backup;
    bool Data;
    int Left = 0, Top = 0; // during a run only
    bool Objects;
    bool OneWay;
    TSynchroOptions Options;
};

class TPTableService : public TPWindowWith<TPTableService> {
public:
    explicit TPTableService(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("TableService"); }
    static const TSettingsTable<TPTableService> &Settings();

    bool Analyze, Check, Flush, Optimize, Repair;
};

class TPTransfer : public TPWindowWith<TPTransfer> {
public:
    explicit TPTransfer(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Transfer"); }
    static const TSettingsTable<TPTransfer> &Settings();

    bool Data;
    int Left = 0, Top = 0; // during a run only
    bool LoadDataFile;
    bool Objects;
    TTransferOptions Options;
};

// The database picker's placement, during a run only.
class TPDatabases {
public:
    explicit TPDatabases(TPPreferences *) {}
    int Height = -1, Left = -1, Top = -1, Width = -1;
};

// One highlighter attribute of the SQL editor.
struct TPEditorAttribute {
    TColor Foreground;
    TColor Background;
    TFontStyles Style;
    bool operator==(const TPEditorAttribute &) const = default;
};

// The SQL editor's highlighting and behaviour; also the "Editor" section of a settings file.
class TPEditor : public TPSectionWith<TPSection, TPEditor> {
public:
    explicit TPEditor(TPPreferences *preferences);
    QString GetKeyName() const override;
    virtual QString GetSectionName() const { return QStringLiteral("Editor"); }
    // Without a key of its own yet, the older version's colours.
    void Load() override;
    void LoadFromIni(const IniFile &file);
    void SaveToIni(IniFile &file) const;

    static const TSettingsTable<TPEditor> &Settings();

    TPEditorAttribute ConditionalComment, Comment, DataType, Function, Identifier, Keyword, Number, String,
        Symbol, Variable;
    bool CurrRowBGColorEnabled;
    TColor CurrRowBGColor;
    bool AutoIndent;
    bool CodeCompletition;
    int CodeCompletitionTime;
    bool LineNumbers;
    int RightEdge;
    bool TabAccepted;
    bool TabToSpaces;
    int TabWidth;

    // The ten attributes with their value-name prefixes and defaults, in stored order.
    struct AttributeEntry {
        QStringView Name;
        TPEditorAttribute TPEditor::*Field;
        TPEditorAttribute Default;
    };
    static const AttributeEntry Attributes[10];
};

// The last options of the export wizard.
// The CSV and Excel options that the export and the import wizards both keep.
class TPCSVSection : public TPSectionWith<TPSection, TPCSVSection> {
public:
    explicit TPCSVSection(TPPreferences *preferences);
    static const TSettingsTable<TPCSVSection> &Settings();

    bool CSVHeadline;
    int CSVQuote; // 0 none, 1 strings, 2 all values (export only)
    QChar CSVQuoteChar;
    QChar CSVSeparator; // by default the list separator of the user's locale
    TSeparatorType CSVSeparatorType;
    bool ExcelHeadline;
};

class TPExport : public TPSectionWith<TPCSVSection, TPExport> {
public:
    explicit TPExport(TPPreferences *preferences);
    QString GetKeyName() const override;
    static const TSettingsTable<TPExport> &Settings();

    bool HTMLData;
    bool HTMLObjects;
    bool SQLCreateDatabase;
    bool SQLData;
    bool SQLDropBeforeCreate;
    bool SQLUpdateData;
    bool SQLIncludeComments;
    bool SQLObjects;
    bool SQLUseDatabase;
};

// The last options of the import wizard.
class TPImport : public TPSectionWith<TPCSVSection, TPImport> {
public:
    explicit TPImport(TPPreferences *preferences);
    QString GetKeyName() const override;
    static const TSettingsTable<TPImport> &Settings();

    // The ODBC driver that opens Access files, as odbcinst.ini registers it.
    QString AccessDriver;
    bool LoadDataFile;
    bool ODBCData;
    bool ODBCObjects;
    bool ODBCUpdateData;
    int ODBCRowFormat; // "Fixed", "Dynamic", "Compressed"
    bool SaveErrors;
    bool ShowErrors;
    bool StopOnError;
    bool UpdateData;
};

// The list separator of the user's locale, as far as Linux has one: ";" where the decimal
// separator is ",", else ",".
QChar LocaleListSeparator();

} // namespace vx
