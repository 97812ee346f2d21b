#pragma once

// The program's global settings, kept in the registry's main key "\Software\Orvanta\Vellomarix".
// QtCore only: fonts and colours are plain data that the GUI layer turns into QFont/QColor.

#include "settings/DesktopAssociation.h"
#include "settings/IniFile.h"
#include "access/FormatSettings.h"
#include "settings/Language.h"
#include "settings/PreferenceSections.h"
#include "settings/Registry.h"

#include <QDateTime>
#include <QSet>
#include <QStringView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

// A colour in the stored colour model: 0x00BBGGRR for a plain colour, 0xFF0000nn for the
// system colour with index nn; clNone and clDefault are special values.
using TColor = quint32;

namespace Colors {
constexpr TColor clBlack = 0x00000000, clMaroon = 0x00000080, clGreen = 0x00008000, clOlive = 0x00008080,
                 clNavy = 0x00800000, clPurple = 0x00800080, clTeal = 0x00808000, clGray = 0x00808080,
                 clSilver = 0x00C0C0C0, clRed = 0x000000FF, clLime = 0x0000FF00, clYellow = 0x0000FFFF,
                 clBlue = 0x00FF0000, clFuchsia = 0x00FF00FF, clAqua = 0x00FFFF00, clWhite = 0x00FFFFFF,
                 clMoneyGreen = 0x00C0DCC0, clSkyBlue = 0x00F0CAA6, clCream = 0x00F0FBFF, clMedGray = 0x00A4A0A0;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 5, clWindowText = clSystemColor | 8, clHighlight = clSystemColor | 13,
                 clBtnFace = clSystemColor | 15, clInfoBk = clSystemColor | 24;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
} // namespace Colors

// The constant's name when the colour has one, else "$" and eight upper-case hex digits.
QString ColorToString(TColor color);
// A name (any letter case) or a number ("$hex", "0xhex" or decimal); nothing for other texts.
std::optional<TColor> StringToColor(const QString &text);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
// "Bold,Italic,Underline,StrikeOut" for the members present, in that order.
QString FontStylesToStr(TFontStyles styles);
// Substring tests on the upper-cased text, so "bold, italic" and "[Bold]" are accepted.
TFontStyles StrToFontStyles(const QString &text);

struct TPFont {
    QString Name;
    TFontStyles Style = 0;
    TColor Color = Colors::clWindowText;
    int Size = 8;
    int Charset = 1; // the platform's default character set
    bool operator==(const TPFont &) const = default;
};

// The desktop's own fonts, which only the GUI layer can ask for; the default fonts are these.
struct TDesktopFonts {
    TPFont General; // the data grid's
    TPFont Fixed;   // the SQL editor's and the SQL log's
    bool operator==(const TDesktopFonts &) const = default;
};
// Without a desktop to ask: the generic families every desktop resolves, "Sans Serif" and
// "Monospace", at the default size.
TDesktopFonts GenericDesktopFonts();

// Major·1000000 + Minor·10000 + Release·100 + Build.
qint32 EncodeVersion(int major, int minor, int release, int build);

// Whether the machine has a way to the internet; the update action and the start-up update
// check ask it. What the probe cannot tell counts as offline.
bool IsInternetConnected();
// True, false, or nothing when it cannot tell.
using TInternetProbe = std::optional<bool> (*)();
// Replaces the process-wide probe (nullptr: the default) and returns the one it replaced, so
// that a test can answer for the machine and put the old one back.
TInternetProbe SetInternetProbe(TInternetProbe probe);
// The default probe: is there a default route (IPv4 or IPv6) through an interface that is up
// and no loopback? It reads /proc/net/route, /proc/net/ipv6_route and /sys/class/net only, so
// asking never sends a packet; whether the route really leads out stays unknown, as with the
// platform's own "connected" state. Nothing when neither table can be read.
std::optional<bool> DefaultInternetProbe();
// Its reading of the two tables (nothing: the table could not be read); usable tells whether
// an interface is up and no loopback.
std::optional<bool> HasDefaultRoute(const std::optional<QByteArray> &routes, const std::optional<QByteArray> &routes6,
                                    const std::function<bool(const QString &)> &usable);

// Day numbers: days since 30 December 1899 in local time, fraction = time of day.
double DateTimeToDayNumber(const QDateTime &dateTime);
QDateTime DayNumberToDateTime(double dayNumber);

// The fixed number and date format of settings files, whatever the user's locale.
const TFormatSettings &FileFormatSettings();
// "dd/mm/yyyy hh:mm:ss".
QString FormatFileDateTime(const QDateTime &dateTime);
// The file format first, then the user's locale, then ISO 8601; an invalid QDateTime otherwise.
QDateTime ParseFileDateTime(const QString &text);

// An integer value of a registry export read as an INI file: "dword:" and hex digits up to the
// first other character (none: 0); an empty value or any other text gives defaultValue.
int ReadRegExportDWord(const IniFile &file, const QString &section, const QString &key, int defaultValue);

enum class TWindowState { Normal, Maximized };

struct TPPreferencesSetup {
    QString programFile;  // empty: QCoreApplication::applicationFilePath()
    QString registryFile; // empty: the registry's default file
    QString version;      // "major.minor.release.build"; empty: the program's own (settings/Version.h)
    std::optional<TDesktopFonts> desktopFonts; // nothing: GenericDesktopFonts()
};

class TPPreferences {
public:
    static constexpr QStringView KeyName = u"\\Software\\Orvanta\\Vellomarix";
    static constexpr QStringView OldKeyName = u"\\Software\\Vellomarix";
    // The older version's registry export, as an INI section.
    static constexpr QStringView OldExportSection = u"HKEY_CURRENT_USER\\Software\\Vellomarix";
    static constexpr QStringView IniSectionName = u"Preferences";
    static constexpr QStringView DesktopFileName = u"vellomarix.desktop";
    static constexpr QStringView SqlMimeType = u"application/sql";
    static constexpr QStringView MySQLSchemeMimeType = u"x-scheme-handler/mysql";

    explicit TPPreferences(const TPPreferencesSetup &setup = {});
    // Saves, so the store always holds the last state.
    virtual ~TPPreferences();
    TPPreferences(const TPPreferences &) = delete;
    TPPreferences &operator=(const TPPreferences &) = delete;

    // The text of the number in the chosen language, placeholders filled as the free LoadStr does.
    virtual QString LoadStr(int number, const QString &p1 = {}, const QString &p2 = {}, const QString &p3 = {});
    virtual void Load();
    virtual void Save();

    // Created from LanguageFile on first use; Load drops it.
    TPLanguage *GetLanguage();

    // The skin: 0, "" and 16 while no skin file is open.
    virtual int GetSkinIconCount() const;
    // The icon folder + "/" + the file of the image number ("MediumIcons" before "Icons").
    virtual QString GetSkinIconFile(int index) const;
    virtual int GetSkinIconSize() const;
    bool HasSkinFile() const { return skinFile_ != nullptr; }
    // Called by Load after it reopened an existing skin file, so that the image list refills
    // itself; not called when the skin file does not exist (the images stay as they are).
    std::function<void()> SkinReloaded;
    // Image numbers above this are ignored: a damaged skin must not make a million icons.
    static constexpr int MaxSkinIconCount = 10000;

    // The settings file: "Preferences" and "Editor". The import saves to the registry and
    // reopens the skin file, but leaves the images to the next Load.
    virtual void ExportToIni(IniFile &file);
    virtual void ImportFromIni(IniFile &file);
    void ReadIni(const IniFile &file);
    void ReadOldIni(const IniFile &file);

    // A colour value that is no colour keeps the current one and is reported once.
    void ReadColor(Registry &registry, const QString &name, TColor &color);
    // One line in Problems() per id.
    void ReportProblem(const QString &id, const QString &message) { Report(id, message); }
    // The reports of a stored value that is no value of its setting, for the settings tables.
    TSettingProblem RegistryProblem();
    TSettingProblem IniProblem();

    // The main key's values and the settings file's "Preferences" section with their names and
    // defaults; the folders, the language and skin files and the update date are stored beside.
    static const TSettingsTable<TPPreferences> &Settings();

    bool GetFileVersion(int &major, int &minor, int &release, int &build) const;
    qint32 GetVersionNumber() const;
    QString GetVersionStr() const;
    QString GetSetupProgram();
    void SetSetupProgram(const QString &value);

    QString ProgramFile() const { return programFile_; }
    // Ends in "/"; the folder of Languages, Skins and the macros.
    QString ProgramFolder() const { return programFolder_; }
    Registry &GetRegistry() { return registry_; }
    // Values skipped while loading and failed writes, each once.
    QStringList Problems() const;

    // Safe from any thread: the update check stores it from its worker.
    QDateTime UpdateChecked() const { return DayNumberToDateTime(updateChecked_.load()); }
    void SetUpdateChecked(const QDateTime &value) { updateChecked_.store(DateTimeToDayNumber(value)); }

    int VerMajor = -1, VerMinor = -1, VerRelease = -1, VerBuild = -1;

    QString NavigationSound; // no system sound scheme here: stays empty
    QString LanguageFile;
    QString SkinFile;

    TWindowState WindowState;
    int Left, Top, Width, Height;

    TPFont GridFont;
    int GridMaxColumnWidth;
    bool GridRowBGColorEnabled;
    bool GridCurrRowBGColorEnabled;
    TColor GridCurrRowBGColor;
    bool GridIndexBGColorEnabled;
    // Without a stored value of its own: on when the colour is no longer the window's.
    bool GridNullBGColorEnabled;
    TColor GridNullBGColor;
    bool GridNullText;
    bool GridShowMemoContent;
    bool GridShowBlobContent;

    TPFont SQLFont;
    TPFont LogFont;

    bool LogHighlighting;
    bool LogLinenumbers;
    bool LogTime;
    bool LogResult;
    int LogLineCount;

    // Folder texts, each ending in "/".
    QString UserPath, UserMacroPath, LanguagePath, SkinPath, MySQLMacroPath, MacroPath;

    bool AssociateSQL = false;
    bool AssociateMySQLProtocol = false;

    bool ToolsInNavigator;
    int UpdateCheck; // 0 never, 1 at every start, 2 once a day

    bool WindowBarVisible;
    bool StatusBarVisible;
    bool SavePasswords;
    bool FetchServerIcon;

    // The dialogs' sections, created by the constructor.
    std::unique_ptr<TPDatabase> Database;
    std::unique_ptr<TPDatabases> Databases;
    std::unique_ptr<TPEditor> Editor;
    std::unique_ptr<TPEvent> Event;
    std::unique_ptr<TPExport> Export;
    std::unique_ptr<TPFind> Find;
    std::unique_ptr<TPImport> Import;
    std::unique_ptr<TPODBC> ODBC;
    std::unique_ptr<TPRoutine> Routine;
    std::unique_ptr<TPServer> Server;
    std::unique_ptr<TPSynchro> Synchro;
    std::unique_ptr<TPTransfer> Transfer;
    std::unique_ptr<TPReplace> Replace;
    std::unique_ptr<TPStatement> Statement;
    std::unique_ptr<TPTable> Table;
    std::unique_ptr<TPTableService> TableService;
    std::unique_ptr<TPTrigger> Trigger;
    std::unique_ptr<TPUser> User;
    std::unique_ptr<TPView> View;

private:
    void Report(const QString &id, const QString &message);
    void ReadColor(const QString &name, TColor &color) { ReadColor(registry_, name, color); }
    void OpenSkinFile();
    void ReportIniValue(const QString &where, const QString &text, const QString &kind);
    // Without a stored switch of its own, the null colour decides it.
    void DeriveGridNullBGColorEnabled(bool stored);
    void ReadOldKey();
    void ReadMainKey();
    void ReadPathsAndFiles();
    void WriteMainKey();
    void RemoveLeftoverSetupProgram();

    bool IsAssociated(const QString &mimeType) const;
    void WriteAssociation(const QString &mimeType, bool on);

    Registry registry_;
    TDesktopFonts desktopFonts_;
    QString programFile_;
    QString programFolder_;
    std::unique_ptr<TPLanguage> language_;
    std::unique_ptr<IniFile> skinFile_;
    std::atomic<double> updateChecked_{0.0};
    bool associateSQLAtLoad_ = false;
    bool associateMySQLProtocolAtLoad_ = false;
    bool firstRun_ = false;
    QSet<QString> reported_;
    QStringList problems_;
};

} // namespace vx
