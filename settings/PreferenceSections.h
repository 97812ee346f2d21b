#pragma once

// The dialogs' own settings: one section object per dialog, owned by TPPreferences and kept in
// a sub-key of its main key. The dialogs read the fields when shown and write them on close.

#include "settings/MRUList.h"
#include "settings/Registry.h"

#include <QChar>
#include <QString>
#include <QStringView>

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
class TPSection {
public:
    explicit TPSection(TPPreferences *preferences);
    virtual ~TPSection();
    TPSection(const TPSection &) = delete;
    TPSection &operator=(const TPSection &) = delete;

    TPPreferences *const Preferences;

protected:
    // The preferences' main key + "\" + subKey.
    QString KeyOf(QStringView subKey) const;
    // A colour text that is no colour keeps the current value and is reported once.
    void ReadColor(const QString &name, TColor &color);
    Registry registry_;
};

// The base of the sections of resizable dialogs. -1 means the dialog's design size.
class TPWindow : public TPSection {
public:
    explicit TPWindow(TPPreferences *preferences);
    virtual QString GetKeyName() const = 0;
    virtual QString GetSectionName() const = 0;
    virtual void Load();
    virtual void Save();

    int Height = -1;
    int Width = -1;

protected:
    // Open the section's key for the values of a derived class; the caller closes it.
    bool OpenForLoad();
    bool OpenForSave();
};

// A dialog that stores its size and nothing else.
class TPSizeOnlyWindow : public TPWindow {
public:
    TPSizeOnlyWindow(TPPreferences *preferences, QStringView subKey);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return subKey_.toString(); }

private:
    QStringView subKey_;
};

class TPDatabase : public TPSizeOnlyWindow {
public:
    explicit TPDatabase(TPPreferences *p) : TPSizeOnlyWindow(p, u"Database") {}
};
class TPEvent : public TPSizeOnlyWindow {
public:
    explicit TPEvent(TPPreferences *p) : TPSizeOnlyWindow(p, u"Event") {}
};
class TPRoutine : public TPSizeOnlyWindow {
public:
    explicit TPRoutine(TPPreferences *p) : TPSizeOnlyWindow(p, u"Routine") {}
};
class TPStatement : public TPSizeOnlyWindow {
public:
    explicit TPStatement(TPPreferences *p) : TPSizeOnlyWindow(p, u"Statement") {}
};
class TPTable : public TPSizeOnlyWindow {
public:
    explicit TPTable(TPPreferences *p) : TPSizeOnlyWindow(p, u"Table") {}
};
class TPTrigger : public TPSizeOnlyWindow {
public:
    explicit TPTrigger(TPPreferences *p) : TPSizeOnlyWindow(p, u"Trigger") {}
};
class TPUser : public TPSizeOnlyWindow {
public:
    explicit TPUser(TPPreferences *p) : TPSizeOnlyWindow(p, u"User") {}
};
class TPView : public TPSizeOnlyWindow {
public:
    explicit TPView(TPPreferences *p) : TPSizeOnlyWindow(p, u"View") {}
};
class TPODBC : public TPSizeOnlyWindow {
public:
    explicit TPODBC(TPPreferences *p) : TPSizeOnlyWindow(p, u"ODBC") {}
    int Left = -1, Top = -1; // during a run only
};
class TPServer : public TPSizeOnlyWindow {
public:
    explicit TPServer(TPPreferences *p) : TPSizeOnlyWindow(p, u"Server") {}
    int Left = -1, Top = -1; // during a run only
};

class TPFind : public TPWindow {
public:
    explicit TPFind(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Find"); }
    void Load() override;
    void Save() override;

    TMRUList FindTextMRU{10};
    int Left = -1, Top = -1; // during a run only
    TFindOptions Options = foMatchCase;
};

class TPReplace : public TPWindow {
public:
    explicit TPReplace(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Replace"); }
    void Load() override;
    void Save() override;

    TMRUList FindTextMRU{10};
    TMRUList ReplaceTextMRU{10};
    bool Backup = true;
    int Left = -1, Top = -1; // during a run only
    TReplaceOptions Options = roMatchCase;
};

class TPSynchro : public TPWindow {
public:
    explicit TPSynchro(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Synchronisation"); }
    void Load() override;
    void Save() override;

    bool Backup = true;
    bool Data = true;
    int Left = 0, Top = 0; // during a run only
    bool Objects = true;
    bool OneWay = true;
    TSynchroOptions Options = 0;
};

class TPTableService : public TPWindow {
public:
    explicit TPTableService(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("TableService"); }
    void Load() override;
    void Save() override;

    bool Analyze = false, Check = false, Flush = false, Optimize = false, Repair = false;
};

class TPTransfer : public TPWindow {
public:
    explicit TPTransfer(TPPreferences *preferences);
    QString GetKeyName() const override;
    QString GetSectionName() const override { return QStringLiteral("Transfer"); }
    void Load() override;
    void Save() override;

    bool Data = true;
    int Left = 0, Top = 0; // during a run only
    bool LoadDataFile = true;
    bool Objects = true;
    TTransferOptions Options = 0;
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
class TPEditor : public TPSection {
public:
    explicit TPEditor(TPPreferences *preferences);
    virtual QString GetKeyName() const;
    virtual QString GetSectionName() const { return QStringLiteral("Editor"); }
    virtual void Load();
    virtual void Save();
    void LoadFromIni(const IniFile &file);
    void SaveToIni(IniFile &file) const;

    TPEditorAttribute ConditionalComment, Comment, DataType, Function, Identifier, Keyword, Number, String,
        Symbol, Variable;
    bool CurrRowBGColorEnabled = false;
    TColor CurrRowBGColor;
    bool AutoIndent = true;
    bool CodeCompletition = true;
    int CodeCompletitionTime = 1000;
    bool LineNumbers = true;
    int RightEdge = 80;
    bool TabAccepted = true;
    bool TabToSpaces = true;
    int TabWidth = 4;

    // The ten attributes with their value-name prefixes, in stored order.
    struct AttributeEntry {
        QStringView Name;
        TPEditorAttribute TPEditor::*Field;
    };
    static const AttributeEntry Attributes[10];
};

// The last options of the export wizard.
// The CSV and Excel options that the export and the import wizards both keep.
class TPCSVSection : public TPSection {
public:
    explicit TPCSVSection(TPPreferences *preferences);

    bool CSVHeadline = true;
    int CSVQuote = 1; // 0 none, 1 strings, 2 all values (export only)
    QChar CSVQuoteChar = u'"';
    QChar CSVSeparator;
    TSeparatorType CSVSeparatorType = stChar;
    bool ExcelHeadline = false;

protected:
    // On the open key.
    void LoadCSV();
    void SaveCSV();
};

class TPExport : public TPCSVSection {
public:
    explicit TPExport(TPPreferences *preferences);
    virtual QString GetKeyName() const;
    void Load();
    void Save();

    bool HTMLData = true;
    bool HTMLObjects = false;
    bool SQLCreateDatabase = false;
    bool SQLData = true;
    bool SQLDropBeforeCreate = true;
    bool SQLUpdateData = false;
    bool SQLIncludeComments = true;
    bool SQLObjects = true;
    bool SQLUseDatabase = false;
};

// The last options of the import wizard.
class TPImport : public TPCSVSection {
public:
    explicit TPImport(TPPreferences *preferences);
    virtual QString GetKeyName() const;
    void Load();
    void Save();

    bool LoadDataFile = false;
    bool ODBCData = true;
    bool ODBCObjects = true;
    bool ODBCUpdateData = false;
    int ODBCRowFormat = 0; // "Fixed", "Dynamic", "Compressed"
    bool SaveErrors = true;
    bool ShowErrors = true;
    bool StopOnError = true;
    bool UpdateData = false;
};

// The list separator of the user's locale, as far as Linux has one: ";" where the decimal
// separator is ",", else ",".
QChar LocaleListSeparator();

} // namespace vx
