/*
 * Builds the program's preferences from defaults, overlays what the registry store holds, and
 * writes the result back when the object dies. The constructor fixes version, defaults and paths,
 * creates the dialog sections and calls Load, which reads the sections, then the main key or, on a
 * first run, the older key, then paths and files. One settings table serves the registry and the
 * settings file alike, while values needing checks of their own are handled beside it. A value
 * that cannot be read keeps the current one and is reported once per place. Around this stand the
 * text forms of colours, font styles, versions and dates, the search for a default network route,
 * and the lookup of skin icons.
 */
#include "settings/Preferences.h"

#include "settings/ProblemLog.h"
#include "settings/UpdateFolder.h"
#include "settings/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cmath>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// One row of the name table, searched by value in ColorToString and by name in StringToColor.
struct ColorName {
    QLatin1StringView name;
    TColor value;
};

// A system colour is its index joined with the clSystemColor flag: clWindow is clSystemColor | 5,
// not the plain colour value 5.
constexpr TColor Sys(unsigned index) { return Colors::clSystemColor | index; }

// The platform colour table, in its order, so that the first name of a value wins.
const ColorName kColorNames[] = {
    {"clBlack"_L1, 0x00000000}, {"clMaroon"_L1, 0x00000080}, {"clGreen"_L1, 0x00008000},
    {"clOlive"_L1, 0x00008080}, {"clNavy"_L1, 0x00800000}, {"clPurple"_L1, 0x00800080},
    {"clTeal"_L1, 0x00808000}, {"clGray"_L1, 0x00808080}, {"clSilver"_L1, 0x00C0C0C0},
    {"clRed"_L1, 0x000000FF}, {"clLime"_L1, 0x0000FF00}, {"clYellow"_L1, 0x0000FFFF},
    {"clBlue"_L1, 0x00FF0000}, {"clFuchsia"_L1, 0x00FF00FF}, {"clAqua"_L1, 0x00FFFF00},
    {"clWhite"_L1, 0x00FFFFFF}, {"clMoneyGreen"_L1, 0x00C0DCC0}, {"clSkyBlue"_L1, 0x00F0CAA6},
    {"clCream"_L1, 0x00F0FBFF}, {"clMedGray"_L1, 0x00A4A0A0},
    {"clScrollBar"_L1, Sys(0)}, {"clBackground"_L1, Sys(1)}, {"clActiveCaption"_L1, Sys(2)},
    {"clInactiveCaption"_L1, Sys(3)}, {"clMenu"_L1, Sys(4)}, {"clWindow"_L1, Sys(5)},
    {"clWindowFrame"_L1, Sys(6)}, {"clMenuText"_L1, Sys(7)}, {"clWindowText"_L1, Sys(8)},
    {"clCaptionText"_L1, Sys(9)}, {"clActiveBorder"_L1, Sys(10)}, {"clInactiveBorder"_L1, Sys(11)},
    {"clAppWorkSpace"_L1, Sys(12)}, {"clHighlight"_L1, Sys(13)}, {"clHighlightText"_L1, Sys(14)},
    {"clBtnFace"_L1, Sys(15)}, {"clBtnShadow"_L1, Sys(16)}, {"clGrayText"_L1, Sys(17)},
    {"clBtnText"_L1, Sys(18)}, {"clInactiveCaptionText"_L1, Sys(19)}, {"clBtnHighlight"_L1, Sys(20)},
    {"cl3DDkShadow"_L1, Sys(21)}, {"cl3DLight"_L1, Sys(22)}, {"clInfoText"_L1, Sys(23)},
    {"clInfoBk"_L1, Sys(24)}, {"clHotLight"_L1, Sys(26)}, {"clGradientActiveCaption"_L1, Sys(27)},
    {"clGradientInactiveCaption"_L1, Sys(28)}, {"clMenuHighlight"_L1, Sys(29)}, {"clMenuBar"_L1, Sys(30)},
    {"clNone"_L1, Colors::clNone}, {"clDefault"_L1, Colors::clDefault},
};

// Day 0 of the stored day numbers; 1 January 1900 is therefore day 2.
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

// Paths here are joined by plain concatenation, so a folder has to end in a slash. An empty text
// would become "/".
QString WithSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool IsFile(const QString &name) { return !name.isEmpty() && QFileInfo(name).isFile(); }

// The part after the last slash. A text without a slash comes back unchanged, which ReadIni uses
// to recognise a bare file name; a text ending in a slash gives an empty one.
QString FileNamePart(const QString &name) { return QFileInfo(name).fileName(); }

// The program's data files sit beside the binary in a build tree, else in the installed
// share folder.
QString DataFolderOf(const QString &programFolder)
{
    if (QFileInfo(programFolder + u"Languages"_s).isDir())
        return programFolder;
    // A binary in /usr/bin/ leads to /usr/share/vellomarix, since cleanPath resolves the ".." in
    // the text. If that is no folder either, the program folder is returned, so the caller gets a
    // usable prefix in each case.
    const QString installed = QDir::cleanPath(programFolder + u"../share/vellomarix"_s);
    return QFileInfo(installed).isDir() ? WithSlash(installed) : programFolder;
}

// "major.minor.release.build" with one to four numbers, each a 16-bit version word.
bool ParseVersion(const QString &text, int (&parts)[4])
{
    const QStringList items = text.split(u'.');
    // split gives one empty item for an empty text, so the item count alone would not show that
    // nothing was there.
    if (text.isEmpty() || items.size() > 4)
        return false;
    // Collected apart and copied at the end, so a text refused halfway leaves the caller's array
    // untouched. Numbers left out count as 0: "5.2" gives 5, 2, 0, 0.
    int values[4] = {0, 0, 0, 0};
    for (int i = 0; i < int(items.size()); ++i) {
        bool ok = false;
        values[i] = items[i].toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > 0xFFFF)
            return false;
    }
    std::copy(std::begin(values), std::end(values), std::begin(parts));
    return true;
}

} // namespace

// A value without a name becomes "$" and eight upper-case hex digits, so 0x000012AB is written
// "$000012AB". StringToColor reads both forms back.
QString ColorToString(TColor color)
{
    for (const ColorName &entry : kColorNames)
        if (entry.value == color)
            return entry.name;
    return u'$' + QString::number(color, 16).toUpper().rightJustified(8, u'0');
}

// Tries names first, then hex after "$" or "0x", then decimal. No result means the text is no
// colour, which lets callers keep the value they have.
std::optional<TColor> StringToColor(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const ColorName &entry : kColorNames)
        if (trimmed.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.value;
    bool ok = false;
    if (trimmed.startsWith(u'$') || trimmed.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        const QString digits = trimmed.mid(trimmed.startsWith(u'$') ? 1 : 2);
        // More than eight digits do not fit a TColor; the conversion is then not run and ok stays
        // false.
        const qulonglong value = digits.size() <= 8 ? digits.toULongLong(&ok, 16) : 0;
        // Number conversion can accept a leading sign, which has no place after the prefix, so
        // signs are refused by hand.
        if (ok && !digits.startsWith(u'+') && !digits.startsWith(u'-'))
            return TColor(value);
        return std::nullopt;
    }
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    // Decimal text may hold the colour as a signed or an unsigned 32-bit number. The cast wraps
    // negatives: -16777211 becomes 0xFF000005.
    if (ok && value >= -0x80000000LL && value <= 0xFFFFFFFFLL)
        return TColor(quint32(value));
    return std::nullopt;
}

// The order is fixed and no style gives an empty text; bold with italic is "Bold,Italic".
QString FontStylesToStr(TFontStyles styles)
{
    QStringList names;
    if (styles & fsBold)
        names << u"Bold"_s;
    if (styles & fsItalic)
        names << u"Italic"_s;
    if (styles & fsUnderline)
        names << u"Underline"_s;
    if (styles & fsStrikeOut)
        names << u"StrikeOut"_s;
    return names.join(u',');
}

// Looks for each name anywhere in the text, so order, case, separators and prefixes do not matter:
// "[fsBold, fsItalic]" reads like "Bold,Italic". Unknown words are ignored, and an empty text
// means no style.
TFontStyles StrToFontStyles(const QString &text)
{
    const QString upper = text.toUpper();
    TFontStyles styles = 0;
    if (upper.contains(u"BOLD"_s))
        styles |= fsBold;
    if (upper.contains(u"ITALIC"_s))
        styles |= fsItalic;
    if (upper.contains(u"UNDERLINE"_s))
        styles |= fsUnderline;
    if (upper.contains(u"STRIKEOUT"_s))
        styles |= fsStrikeOut;
    return styles;
}

qint32 EncodeVersion(int major, int minor, int release, int build)
{
    return qint32(qint64(major) * 1000000 + qint64(minor) * 10000 + qint64(release) * 100 + build);
}

namespace {

// Null stands for DefaultInternetProbe. Atomic, so that one thread may exchange the probe while
// another asks for the connection.
std::atomic<TInternetProbe> internetProbe{nullptr};

// No result means the file could not be opened, which HasDefaultRoute tells apart from a table
// that is merely empty.
std::optional<QByteArray> ReadSmallFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(1 << 20); // /proc files report no size; the route tables are small
}

constexpr unsigned kRouteUp = 0x0001, kRouteReject = 0x0200; // RTF_UP, RTF_REJECT
constexpr unsigned kInterfaceUp = 0x1, kInterfaceLoopback = 0x8; // IFF_UP, IFF_LOOPBACK

// Up and no loopback, judged from sysfs; an interface sysfs does not show is taken on the
// route's word.
bool InterfaceUsable(const QString &name)
{
    // The name becomes part of a path below /sys/class/net, so a name that would lead to another
    // folder is refused.
    if (name.isEmpty() || name.contains(u'/') || name == u"."_s || name == u".."_s)
        return false;
    const QString folder = u"/sys/class/net/"_s + name + u'/';
    // The file holds a hex number with a "0x" prefix, which base 16 accepts. 0x1003 has the up bit
    // and no loopback bit and goes on to the next test; 0x9 has both and is refused. A number that
    // cannot be read decides nothing.
    if (const auto flags = ReadSmallFile(folder + u"flags"_s)) {
        bool ok = false;
        const unsigned value = flags->trimmed().toUInt(&ok, 16);
        if (ok && (!(value & kInterfaceUp) || (value & kInterfaceLoopback)))
            return false;
    }
    // Once this file can be read it decides alone: states such as "down" or "dormant" make the
    // interface unusable.
    if (const auto state = ReadSmallFile(folder + u"operstate"_s)) {
        const QByteArray text = state->trimmed();
        return text == "up" || text == "unknown"; // tunnels report "unknown"
    }
    return true;
}

} // namespace

std::optional<bool> HasDefaultRoute(const std::optional<QByteArray> &routes, const std::optional<QByteArray> &routes6,
                                    const std::function<bool(const QString &)> &usable)
{
    // Three answers are possible: unknown when neither table could be read, true at the first
    // usable default route, and false when at least one table was read and held none.
    if (!routes && !routes6)
        return std::nullopt;
    // Both tables give the flags in hex: "0003" passes, while "0201" carries the reject bit and
    // fails. The flag tests come before usable, which in the default probe has to read files.
    const auto leadsOut = [&](const QByteArray &iface, const QByteArray &flags) {
        bool ok = false;
        const unsigned value = flags.toUInt(&ok, 16);
        return ok && (value & kRouteUp) && !(value & kRouteReject) && iface != "lo" &&
               usable(QString::fromLatin1(iface));
    };
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ..., after a heading line.
    if (routes) {
        const QList<QByteArray> lines = routes->split('\n');
        // Starts at 1 to pass over the heading. The empty piece after the last newline fails the
        // field count below.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            if (f.size() >= 8 && f[1] == "00000000" && f[7] == "00000000" && leadsOut(f[0], f[3]))
                return true;
        }
    }
    // Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface.
    if (routes6) {
        // This table has no heading, so the first line counts too.
        for (const QByteArray &line : routes6->split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            // Thirty-two zeros with prefix length 00 are ::/0, the IPv6 default route. An entry
            // whose flags are "00200200" has the reject bit but not the up bit, so leadsOut turns
            // it down.
            if (f.size() >= 10 && f[0] == QByteArray(32, '0') && f[1] == "00" && leadsOut(f[9], f[8]))
                return true;
        }
    }
    return false;
}

// Judges by the kernel's routing tables alone and sends nothing over the network.
std::optional<bool> DefaultInternetProbe()
{
    return HasDefaultRoute(ReadSmallFile(u"/proc/net/route"_s), ReadSmallFile(u"/proc/net/ipv6_route"_s),
                           InterfaceUsable);
}

// Returns the probe that was set before, so a caller can put it back; null brings the default
// probe back.
TInternetProbe SetInternetProbe(TInternetProbe probe) { return internetProbe.exchange(probe); }

bool IsInternetConnected()
{
    // Loaded once, so the pointer tested is also the one called, even if another thread exchanges
    // it in between. An unknown answer counts as not connected.
    const TInternetProbe probe = internetProbe.load();
    return (probe ? probe() : DefaultInternetProbe()).value_or(false);
}

// Whole days since day zero plus the share of the day gone by: 1 January 2024, 18:00 is 45292.75.
// An invalid date gives 0.
double DateTimeToDayNumber(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    // A day number carries no time zone, so the local wall clock is stored; DayNumberToDateTime
    // builds local time again.
    const QDateTime local = dateTime.toLocalTime();
    const qint64 days = kDayZero.daysTo(local.date());
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before day zero the fraction still counts forward from midnight, with the sign of the day.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime DayNumberToDateTime(double dayNumber)
{
    // Keeps the cast to qint64 defined and the date in a sensible range. ReadMainKey relies on the
    // invalid result to refuse a stored number.
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3e6)
        return {};
    // trunc cuts towards zero and the fraction is taken without its sign, matching
    // DateTimeToDayNumber: -1.25 is day -1 and 21600000 ms, thus 29 December 1899, 06:00.
    qint64 days = qint64(std::trunc(dayNumber));
    qint64 msecs = qint64(std::llround(std::fabs(dayNumber - double(days)) * double(kMsecsPerDay)));
    // Rounding can fill the whole day: 45292.999999999 gives 86400000 ms, which QTime cannot hold.
    // It becomes midnight of day 45293; below zero the carry goes to the next lower day.
    if (msecs >= kMsecsPerDay) {
        msecs -= kMsecsPerDay;
        days += dayNumber >= 0 ? 1 : -1;
    }
    return QDateTime(kDayZero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// Fixed formats that do not follow the user's locale. They are built at the first call, and the
// reference stays valid for the rest of the run.
const TFormatSettings &FileFormatSettings()
{
    static const TFormatSettings settings = [] {
        TFormatSettings file;
        file.ThousandSeparator = u',';
        file.DecimalSeparator = u'.';
        file.DateSeparator = u'/';
        file.TimeSeparator = u':';
        file.ListSeparator = u',';
        file.ShortDateFormat = u"dd/mm/yy"_s;
        file.LongDateFormat = u"dd/mm/yyyy"_s;
        file.ShortTimeFormat = u"hh:mm"_s;
        file.LongTimeFormat = u"hh:mm:ss"_s;
        return file;
    }();
    return settings;
}

// The C locale keeps the text the same for each user; ParseFileDateTime tries this very form
// first.
QString FormatFileDateTime(const QDateTime &dateTime)
{
    return QLocale::c().toString(dateTime, u"dd/MM/yyyy hh:mm:ss"_s);
}

QDateTime ParseFileDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The fixed forms go first, with the day before the month: "03/04/2024" is 3 April under any
    // locale. Trying the user's locale earlier could swap the two.
    for (const QString &format : {u"dd/MM/yyyy hh:mm:ss"_s, u"dd/MM/yyyy hh:mm"_s, u"dd/MM/yyyy"_s}) {
        const QDateTime result = QLocale::c().toDateTime(trimmed, format);
        if (result.isValid())
            return result;
    }
    // Reached only by texts in none of the fixed forms, such as dates written in the user's own
    // format. ISO forms come last, and the result is invalid if nothing fits.
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime result = locale.toDateTime(trimmed, type);
        if (result.isValid())
            return result;
    }
    QDateTime result = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!result.isValid())
        result = QDateTime::fromString(trimmed, Qt::ISODate);
    return result;
}

// Used when the setup names no desktop fonts. These are generic family names, left to the font
// system to match with installed fonts.
TDesktopFonts GenericDesktopFonts()
{
    TDesktopFonts fonts;
    fonts.General.Name = u"Sans Serif"_s;
    fonts.Fixed.Name = u"Monospace"_s;
    return fonts;
}

TPPreferences::TPPreferences(const TPPreferencesSetup &setup)
    : registry_(setup.registryFile), desktopFonts_(setup.desktopFonts.value_or(GenericDesktopFonts()))
{
    // The program file also serves the desktop associations later on. Without a given name it is
    // the running binary, which Qt can tell only once an application object exists; failing both,
    // the current folder stands in for the program folder.
    programFile_ = setup.programFile;
    if (programFile_.isEmpty() && QCoreApplication::instance())
        programFile_ = QCoreApplication::applicationFilePath();
    programFolder_ = programFile_.isEmpty() ? WithSlash(QDir::currentPath())
                                            : WithSlash(QFileInfo(programFile_).absolutePath());

    // Left without values, as it is read only after ParseVersion has succeeded. An unreadable
    // version leaves the four members as they were initialised.
    int version[4];
    if (ParseVersion(setup.version.isEmpty() ? QString::fromLatin1(VersionText) : setup.version, version)) {
        VerMajor = version[0];
        VerMinor = version[1];
        VerRelease = version[2];
        VerBuild = version[3];
    }

    // The defaults have to be in place before Load, which changes only what the store holds. The
    // font defaults come from desktopFonts_, set in the initialiser list.
    Settings().Reset(*this);

    // This and the folders below are starting values that ReadPathsAndFiles may replace with
    // stored ones.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    UserPath = dataHome.isEmpty() ? WithSlash(QDir::currentPath()) : WithSlash(dataHome) + u"Orvanta/Vellomarix/"_s;
    UserMacroPath = UserPath + u"Macros/"_s;
    const QString dataFolder = DataFolderOf(programFolder_);
    LanguagePath = dataFolder + u"Languages/"_s;
    SkinPath = dataFolder + u"Skins/"_s;
    MySQLMacroPath = dataFolder + u"MySQLMacroPath/"_s;
    MacroPath = dataFolder + u"Macros/"_s;
    // Needs LanguagePath and SkinPath from above. The skin's file name is used once more when a
    // stored skin folder comes without a stored skin file.
    LanguageFile = LanguagePath + u"English.ini"_s;
    SkinFile = SkinPath + u"Smoothie.ini"_s;

    // Until a stored date replaces it, the moment of construction counts as the last check.
    SetUpdateChecked(QDateTime::currentDateTime());

    // The key may already exist holding only "Path", written by an installer.
    firstRun_ = !registry_.OpenKey(KeyName.toString(), false) || !registry_.ValueExists(u"Top"_s);
    registry_.CloseKey();

    // Load and Save call these sections through their pointers, so a new section with stored
    // values has to be created here, before Load, and added to both methods. Databases has nothing
    // to store and appears in neither.
    Database = std::make_unique<TPDatabase>(this);
    Databases = std::make_unique<TPDatabases>(this);
    Editor = std::make_unique<TPEditor>(this);
    Event = std::make_unique<TPEvent>(this);
    Export = std::make_unique<TPExport>(this);
    Find = std::make_unique<TPFind>(this);
    Import = std::make_unique<TPImport>(this);
    ODBC = std::make_unique<TPODBC>(this);
    Routine = std::make_unique<TPRoutine>(this);
    Server = std::make_unique<TPServer>(this);
    Synchro = std::make_unique<TPSynchro>(this);
    Transfer = std::make_unique<TPTransfer>(this);
    Replace = std::make_unique<TPReplace>(this);
    Statement = std::make_unique<TPStatement>(this);
    Table = std::make_unique<TPTable>(this);
    TableService = std::make_unique<TPTableService>(this);
    Trigger = std::make_unique<TPTrigger>(this);
    User = std::make_unique<TPUser>(this);
    View = std::make_unique<TPView>(this);

    Load();
    RemoveLeftoverSetupProgram();
}

TPPreferences::~TPPreferences()
{
    // An exception that leaves a destructor ends the program, so a failed save is turned into a
    // warning here.
    try {
        Save();
    } catch (const std::exception &error) {
        qWarning("The preferences could not be saved: %s", error.what());
    }
}

// The id decides whether something was already reported: a second call with the same id is dropped
// even if its message differs. New messages go to this object's list and to the shared log.
void TPPreferences::Report(const QString &id, const QString &message)
{
    if (reported_.contains(id))
        return;
    reported_.insert(id);
    problems_.append(message);
    TProblemLog::Shared().Add(u"Preferences"_s, message);
}

QStringList TPPreferences::Problems() const
{
    return registry_.Problems() + problems_;
}

QString TPPreferences::LoadStr(int number, const QString &p1, const QString &p2, const QString &p3)
{
    return vx::LoadStr(GetLanguage(), number, p1, p2, p3);
}

// Created at the first use from the LanguageFile of that moment. Load and ImportFromIni drop the
// object so that a new file takes effect, so callers must not keep the pointer beyond either call.
TPLanguage *TPPreferences::GetLanguage()
{
    if (!language_)
        language_ = std::make_unique<TPLanguage>(LanguageFile);
    return language_.get();
}

// The four outputs are filled even when the result is false, so callers have to look at the
// result.
bool TPPreferences::GetFileVersion(int &major, int &minor, int &release, int &build) const
{
    major = VerMajor;
    minor = VerMinor;
    release = VerRelease;
    build = VerBuild;
    // The version is built in, so a major version of 0 is a real one (a pre-release); only a
    // missing or unreadable version, all -1 or all 0, is none.
    return major >= 0 && minor >= 0 && release >= 0 && build >= 0 && (major | minor | release | build) != 0;
}

// -1 says that there is no version; otherwise the number is the one EncodeVersion packs.
qint32 TPPreferences::GetVersionNumber() const
{
    int major, minor, release, build;
    return GetFileVersion(major, minor, release, build) ? EncodeVersion(major, minor, release, build) : -1;
}

QString TPPreferences::GetVersionStr() const
{
    int major, minor, release, build;
    if (!GetFileVersion(major, minor, release, build))
        return u"???"_s;
    return u"%1.%2  (Build %3.%4)"_s.arg(major).arg(minor).arg(release).arg(build);
}

// Read from the store at each call, not held in a field. A missing key and a missing value both
// give an empty text.
QString TPPreferences::GetSetupProgram()
{
    QString result;
    if (registry_.OpenKey(KeyName.toString(), false))
        result = registry_.ReadStringIfPresent(u"SetupProgram"_s).value_or(QString());
    registry_.CloseKey();
    return result;
}

// An empty name deletes the value instead of storing an empty text.
void TPPreferences::SetSetupProgram(const QString &value)
{
    if (!registry_.OpenKey(KeyName.toString(), true))
        return;
    if (value.isEmpty())
        registry_.DeleteValue(u"SetupProgram"_s);
    else
        registry_.WriteString(u"SetupProgram"_s, value);
    registry_.CloseKey();
    // Written out at once, so the change does not depend on a later Save of the whole preferences.
    registry_.Save();
}

// Runs once per construction, after Load, and clears up the setup program whose name was stored
// earlier.
void TPPreferences::RemoveLeftoverSetupProgram()
{
    const QString file = GetSetupProgram();
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    if (info.exists()) {
        // A stored name alone must not make us delete an arbitrary file: only one the update
        // made in its own folder.
        if (IsUpdateFile(file))
            QFile::remove(file);
        else
            Report(u"setup-program"_s,
                   u"The setup program \"%1\" is not in the update folder; it is left alone."_s.arg(file));
    }
    // The name is cleared whether the file was gone, removed or left alone, so the next start does
    // not come back to it.
    SetSetupProgram({});
}

// The callback holds this object's address, so it must not outlive the preferences. The path is
// put in upper case for the id, so spellings that differ only in case count as one place.
TSettingProblem TPPreferences::RegistryProblem()
{
    return [this](const QString &path, const QString &text, const QString &kind) {
        Report(u"registry:"_s + path.toUpper(),
               u"The registry value \"%1\" holds \"%2\", which is not %3; it is skipped and its default kept."_s.arg(
                   path, text, kind));
    };
}

TSettingProblem TPPreferences::IniProblem()
{
    // Ids from the settings file start with "ini:" and those from the registry with "registry:",
    // so a bad value in one source does not silence a report about the other.
    return [this](const QString &where, const QString &text, const QString &kind) {
        ReportIniValue(where, text, kind);
    };
}

// Works on the key that is open in the given handle. A missing value is passed over in silence;
// only a text that is no colour is reported, with its full path.
void TPPreferences::ReadColor(Registry &registry, const QString &name, TColor &color)
{
    const std::optional<QString> text = registry.ReadStringIfPresent(name);
    if (!text)
        return;
    if (const std::optional<TColor> value = StringToColor(*text))
        color = *value;
    else
        RegistryProblem()(registry.CurrentPath() + u'\\' + name, *text, u"a colour"_s);
}

namespace {

// Case does not matter; any other text keeps the state.
std::optional<TWindowState> StrToWindowState(const QString &text)
{
    if (text.compare(u"Maximized"_s, Qt::CaseInsensitive) == 0)
        return TWindowState::Maximized;
    if (text.compare(u"Normal"_s, Qt::CaseInsensitive) == 0)
        return TWindowState::Normal;
    return std::nullopt;
}

// The values of a single font, described once for the grid, SQL and log fonts.
// TPPreferences::Settings sets the table in three times, each with a prefix for the names.
const TSettingsTable<TPFont> &FontSettings()
{
    using namespace setting;
    const TPFont font;
    static const TSettingsTable<TPFont> table(
        String(u"FontName", &TPFont::Name), Color(u"FontColor", &TPFont::Color, font.Color),
        FontStyles(u"FontStyle", &TPFont::Style, font.Style), Int(u"FontSize", &TPFont::Size, font.Size),
        Int(u"FontCharset", &TPFont::Charset, font.Charset));
    return table;
}

} // namespace

// One table gives the defaults and does the reading and writing for both the registry and the
// settings file, so an entry added here takes part in each of them. The texts are the stored
// names: renaming one cuts users off from the value they saved. Paths, file names and the date of
// the last check are treated elsewhere, as they need tests of their own.
const TSettingsTable<TPPreferences> &TPPreferences::Settings()
{
    using namespace setting;
    using P = TPPreferences;
    // The default fonts are the desktop's, which each preferences object is given.
    const auto font = [](TPFont P::*part, QStringView prefix, TPFont TDesktopFonts::*desktopFont) {
        // The table is static and serves each preferences object, so the default font is fetched
        // from the object at hand instead of being fixed when the table is built.
        return TSettingsTable<P>::Within(part, prefix, FontSettings(),
                                         [desktopFont](const P &p) { return p.desktopFonts_.*desktopFont; });
    };
    static const TSettingsTable<P> table(
        Member(u"WindowState", &P::WindowState, TWindowState::Normal,
               TextCoded<TWindowState>(
                   [](const TWindowState &state) {
                       // Writes only the two texts that StrToWindowState can read.
                       return state == TWindowState::Maximized ? u"Maximized"_s : u"Normal"_s;
                   },
                   StrToWindowState)),
        Int(u"Top", &P::Top, 0), Int(u"Left", &P::Left, 0), Int(u"Height", &P::Height, 0),
        Int(u"Width", &P::Width, 0), font(&P::GridFont, u"Grid", &TDesktopFonts::General),
        Int(u"GridMaxColumnWidth", &P::GridMaxColumnWidth, 20),
        Bool(u"GridRowBGColorEnabled", &P::GridRowBGColorEnabled, true),
        Color(u"GridCurrRowBGColor", &P::GridCurrRowBGColor, Colors::clInfoBk),
        Bool(u"GridCurrRowBGColorEnabled", &P::GridCurrRowBGColorEnabled, true),
        Bool(u"GridIndexBGColorEnabled", &P::GridIndexBGColorEnabled, true),
        Bool(u"GridNullBGColorEnabled", &P::GridNullBGColorEnabled, false),
        Color(u"GridNullBGColor", &P::GridNullBGColor, Colors::clMoneyGreen),
        Bool(u"GridNullText", &P::GridNullText, true), Bool(u"GridShowMemoContent", &P::GridShowMemoContent, false),
        Bool(u"GridShowBlobContent", &P::GridShowBlobContent, false),
        font(&P::SQLFont, u"SQL", &TDesktopFonts::Fixed), font(&P::LogFont, u"Log", &TDesktopFonts::Fixed),
        Bool(u"LogHighlighting", &P::LogHighlighting, false), Bool(u"LogLinenumbers", &P::LogLinenumbers, false),
        Bool(u"LogTime", &P::LogTime, false), Bool(u"LogResult", &P::LogResult, false),
        Int(u"LogLineCount", &P::LogLineCount, 200), 
        // The import leaves the navigator's tools as they are.
        Bool(u"ToolsInNavigator", &P::ToolsInNavigator, true).NotReadFromFile(),
        Int(u"UpdateCheck", &P::UpdateCheck, 0), Bool(u"WindowBarVisible", &P::WindowBarVisible, true),
        Bool(u"StatusBarVisible", &P::StatusBarVisible, false), Bool(u"SavePasswords", &P::SavePasswords, true),
        // Asks a stored session's server host for its icon once, over plain HTTP.
        Bool(u"FetchServerIcon", &P::FetchServerIcon, true));
    return table;
}

// Where no switch was stored, the colour decides: clWindow means no highlighting of nulls, another
// colour means highlighting. It reads GridNullBGColor, so the table has to be loaded first.
void TPPreferences::DeriveGridNullBGColorEnabled(bool stored)
{
    if (!stored)
        GridNullBGColorEnabled = GridNullBGColor != Colors::clWindow;
}

namespace {

void ReadWindowState(const std::optional<QString> &text, TWindowState &state)
{
    if (text)
        Take(StrToWindowState(*text), state);
}

} // namespace

// Takes over values from the older key, whose value names differ. Load calls it on a first run
// only; once WriteMainKey has stored "Top", later starts read the main key instead.
void TPPreferences::ReadOldKey()
{
    if (!registry_.OpenKey(OldKeyName.toString(), false)) {
        registry_.CloseKey();
        return;
    }
    Registry &r = registry_;
    ReadWindowState(r.ReadStringIfPresent(u"windowstate"_s), WindowState);
    Take(r.ReadIntegerIfPresent(u"windowtop"_s), Top);
    Take(r.ReadIntegerIfPresent(u"windowleft"_s), Left);
    Take(r.ReadIntegerIfPresent(u"windowheight"_s), Height);
    Take(r.ReadIntegerIfPresent(u"windowwidth"_s), Width);
    Take(r.ReadStringIfPresent(u"DataFontName"_s), GridFont.Name);
    Take(r.ReadIntegerIfPresent(u"DataFontSize"_s), GridFont.Size);
    // The older key has one font for both, so its name and size go to the SQL font and the log
    // font alike.
    if (auto name = r.ReadStringIfPresent(u"FontName"_s))
        SQLFont.Name = LogFont.Name = *name;
    if (auto size = r.ReadIntegerIfPresent(u"FontSize"_s))
        SQLFont.Size = LogFont.Size = *size;
    ReadColor(u"DataNullBackground"_s, GridNullBGColor);
    // Here too a single old switch sets two new ones.
    if (auto native = r.ReadBoolIfPresent(u"NativeFieldTypes"_s))
        GridShowMemoContent = GridShowBlobContent = *native;
    Take(r.ReadIntegerIfPresent(u"logsqlnum"_s), LogLineCount);
    r.CloseKey();

    // Reached only if the older key exists. These fixed choices replace the table's defaults:
    // GridRowBGColorEnabled, for one, is true for a new user but false here.
    LogHighlighting = true;
    ToolsInNavigator = true;
    GridRowBGColorEnabled = false;
    GridIndexBGColorEnabled = true;
    GridNullBGColorEnabled = true;
    GridNullText = false;
}

void TPPreferences::ReadMainKey()
{
    Registry &r = registry_;
    // The false asks not to create the key; without a key the defaults stay.
    if (!r.OpenKey(KeyName.toString(), false)) {
        r.CloseKey();
        return;
    }
    Settings().Load(*this, r, RegistryProblem());
    // Has to follow the table's Load, for the colour, and precede CloseKey, as ValueExists asks
    // the open key.
    DeriveGridNullBGColorEnabled(r.ValueExists(u"GridNullBGColorEnabled"_s));
    if (auto checked = r.ReadFloatIfPresent(u"UpdateChecked"_s)) {
        // Converted only as a test; the stored number itself is kept. A number such as 1e9 is out
        // of range, so it is reported and the date set in the constructor stays.
        if (DayNumberToDateTime(*checked).isValid())
            updateChecked_.store(*checked);
        else
            Report(u"UpdateChecked"_s, u"The registry value \"UpdateChecked\" is not a date; it is skipped."_s);
    }
    r.CloseKey();
}

void TPPreferences::ReadPathsAndFiles()
{
    Registry &r = registry_;
    if (!r.OpenKey(KeyName.toString(), false)) {
        r.CloseKey();
        return;
    }
    // An empty folder text counts as missing: it would otherwise mean the filesystem root.
    const auto folder = [&r](const QString &name) -> std::optional<QString> {
        const std::optional<QString> text = r.ReadStringIfPresent(name);
        if (!text || text->isEmpty())
            return std::nullopt;
        return WithSlash(*text);
    };
    // A stored user folder counts only if it still exists, otherwise the default stays. The four
    // folders after it are taken without that test.
    for (auto [name, field] : {std::pair{u"UserPath"_s, &UserPath}, std::pair{u"UserMacroPath"_s, &UserMacroPath}})
        if (const auto path = folder(name); path && QFileInfo(*path).isDir())
            *field = *path;
    Take(folder(u"LanguagePath"_s), LanguagePath);
    // Remembered apart from SkinPath, because the skin file below depends on whether a folder was
    // stored at all.
    const std::optional<QString> storedSkinPath = folder(u"SkinPath"_s);
    Take(storedSkinPath, SkinPath);
    Take(folder(u"MySQLMacroPath"_s), MySQLMacroPath);
    Take(folder(u"MacroPath"_s), MacroPath);

    // A file stored in the installation folder is looked for in our own folder first.
    const std::optional<QString> installFolder = folder(u"Path"_s);
    // True only for a file directly in that folder: with "/opt/x/" stored, "/opt/x/German.ini"
    // matches but "/opt/x/Languages/German.ini" does not.
    const auto inInstallFolder = [&installFolder](const QString &file) {
        return installFolder && file == *installFolder + FileNamePart(file);
    };

    // Comes after LanguagePath has its final value. A missing value becomes an empty text, which
    // passes neither test below, so the default language file stays.
    const QString language = r.ReadStringIfPresent(u"LanguageFile"_s).value_or(QString());
    if (inInstallFolder(language) && IsFile(LanguagePath + FileNamePart(language)))
        LanguageFile = LanguagePath + FileNamePart(language);
    else if (IsFile(language))
        LanguageFile = language;

    if (const std::optional<QString> skin = r.ReadStringIfPresent(u"SkinFile"_s)) {
        if (inInstallFolder(*skin) && IsFile(SkinPath + FileNamePart(*skin)))
            SkinFile = SkinPath + FileNamePart(*skin);
        else if (IsFile(*skin))
            SkinFile = *skin;
    } else if (storedSkinPath) {
        // Only a folder was stored, so the current skin's file name is looked for there. Whether
        // the file exists is left to OpenSkinFile.
        SkinFile = *storedSkinPath + FileNamePart(SkinFile);
    }
    r.CloseKey();
}

void TPPreferences::Load()
{
    // The state found on the desktop is kept twice: as the wish the user may change, and as the
    // mark Save compares it with.
    AssociateSQL = associateSQLAtLoad_ = IsAssociated(SqlMimeType.toString());
    AssociateMySQLProtocol = associateMySQLProtocolAtLoad_ = IsAssociated(MySQLSchemeMimeType.toString());

    Database->Load();
    Editor->Load();
    Event->Load();
    Export->Load();
    Find->Load();
    Import->Load();
    ODBC->Load();
    Routine->Load();
    Server->Load();
    Synchro->Load();
    Transfer->Load();
    Replace->Load();
    Statement->Load();
    Table->Load();
    TableService->Load();
    Trigger->Load();
    User->Load();
    View->Load();

    if (firstRun_) {
        ReadOldKey();
        // Cleared so that a later Load reads the main key and does not take over the old values
        // again.
        firstRun_ = false;
    } else {
        ReadMainKey();
    }
    // Follows both branches, since an installer may have written "Path" to the main key before the
    // first run.
    ReadPathsAndFiles();

    // LanguageFile may have changed; GetLanguage opens the new file at its next call.
    language_.reset();
    OpenSkinFile();
    if (skinFile_ && SkinReloaded)
        SkinReloaded();
}

void TPPreferences::WriteMainKey()
{
    Registry &r = registry_;
    if (!r.OpenKey(KeyName.toString(), true)) {
        r.CloseKey();
        return;
    }
    // Paths and file names follow the table by hand. They are written even where they equal the
    // defaults, so the next start finds them stored.
    Settings().Save(*this, r);
    r.WriteString(u"LanguageFile"_s, LanguageFile);
    r.WriteString(u"SkinFile"_s, SkinFile);
    r.WriteString(u"UserPath"_s, UserPath);
    r.WriteString(u"UserMacroPath"_s, UserMacroPath);
    r.WriteString(u"LanguagePath"_s, LanguagePath);
    r.WriteString(u"SkinPath"_s, SkinPath);
    r.WriteString(u"MySQLMacroPath"_s, MySQLMacroPath);
    r.WriteString(u"MacroPath"_s, MacroPath);
    r.WriteFloat(u"UpdateChecked"_s, updateChecked_.load());
    r.CloseKey();
}

void TPPreferences::Save()
{
    // Only a changed wish touches the desktop's associations.
    if (AssociateSQL != associateSQLAtLoad_) {
        WriteAssociation(SqlMimeType.toString(), AssociateSQL);
        // Moves the mark along, so a second Save does not write the same association again.
        associateSQLAtLoad_ = AssociateSQL;
    }
    if (AssociateMySQLProtocol != associateMySQLProtocolAtLoad_) {
        WriteAssociation(MySQLSchemeMimeType.toString(), AssociateMySQLProtocol);
        associateMySQLProtocolAtLoad_ = AssociateMySQLProtocol;
    }
    WriteMainKey();
    Database->Save();
    Editor->Save();
    Event->Save();
    Export->Save();
    Find->Save();
    Import->Save();
    ODBC->Save();
    Routine->Save();
    Server->Save();
    Synchro->Save();
    Transfer->Save();
    Replace->Save();
    Statement->Save();
    Table->Save();
    TableService->Save();
    Trigger->Save();
    User->Save();
    View->Save();
    // Has to stay last: the main key and the sections have put their values into the store by now,
    // and this writes it out.
    registry_.Save();
}



bool TPPreferences::IsAssociated(const QString &mimeType) const
{
    return TDesktopAssociation(programFile_).IsAssociated(mimeType);
}

void TPPreferences::WriteAssociation(const QString &mimeType, bool on)
{
    TDesktopAssociation(programFile_).Write(mimeType, on,
                                            [this](const QString &id, const QString &message) { Report(id, message); });
}

// ---------------------------------------------------------------------------------------------
// The skin

namespace {

// Skins written on Windows separate folders with "\".
QString LocalPath(QString path) { return path.replace(u'\\', u'/'); }

// A key of "Icons" made of decimal digits only, as its number; 0 for any other key.
int IconNumber(const QString &key)
{
    // Nine digits fit an int in any case, while ten may not.
    if (key.isEmpty() || key.size() > 9)
        return 0;
    // Checked digit by digit because toInt would also accept a sign or surrounding blanks.
    for (const QChar c : key)
        if (c < u'0' || c > u'9')
            return 0;
    return key.toInt();
}

} // namespace

void TPPreferences::OpenSkinFile()
{
    // Dropped first, so a missing file leaves no skin at all. The icon methods then answer with 0
    // icons, an empty file name and size 16.
    skinFile_.reset();
    if (IsFile(SkinFile))
        skinFile_ = std::make_unique<IniFile>(SkinFile);
}

// The result is the highest icon number, not the number of entries: keys 1, 2 and 7 give 7 if that
// is within MaxSkinIconCount. Larger numbers are skipped, so a stray key cannot inflate the count.
int TPPreferences::GetSkinIconCount() const
{
    if (!skinFile_)
        return 0;
    int count = 0;
    for (const QString &key : skinFile_->ReadSection(u"Icons"_s)) {
        const int number = IconNumber(key);
        if (number <= MaxSkinIconCount)
            count = std::max(count, number);
    }
    return count;
}

QString TPPreferences::GetSkinIconFile(int index) const
{
    if (!skinFile_)
        return {};
    // Backslashes are replaced before the test for a slash, so a Windows path counts as a path. A
    // bare name lies below SkinPath: "Smoothie" with the entry "open.png" gives SkinPath +
    // "Smoothie/open.png".
    QString folder = LocalPath(skinFile_->ReadString(u"Global"_s, u"Path"_s, u"."_s));
    if (!folder.contains(u'/'))
        folder = SkinPath + folder;
    const QString key = QString::number(index);
    // Decided for each icon, so a skin may have medium versions of only some of them.
    const QString section = skinFile_->ValueExists(u"MediumIcons"_s, key) ? u"MediumIcons"_s : u"Icons"_s;
    return folder + u'/' + LocalPath(skinFile_->ReadString(section, key, QString()));
}

int TPPreferences::GetSkinIconSize() const
{
    // Judged for the skin as a whole, by the section being there.
    return skinFile_ && skinFile_->SectionExists(u"MediumIcons"_s) ? 24 : 16;
}

// ---------------------------------------------------------------------------------------------
// The settings file

int ReadRegExportDWord(const IniFile &file, const QString &section, const QString &key, int defaultValue)
{
    // Registry exports write integers as "dword:" and hex digits: "dword:0000012c" is 300. A text
    // without that prefix gives the default.
    const QString text = file.ReadString(section, key, QString());
    if (text.isEmpty() || !text.startsWith(u"dword:"_s))
        return defaultValue;
    quint32 value = 0;
    for (const QChar c : QStringView(text).mid(6)) {
        const int digit = c >= u'0' && c <= u'9'   ? c.unicode() - '0'
                          : c >= u'a' && c <= u'f' ? c.unicode() - 'a' + 10
                          : c >= u'A' && c <= u'F' ? c.unicode() - 'A' + 10
                                                   : -1;
        // Ends at the first character that is no hex digit and keeps what came before; "dword:"
        // alone therefore gives 0, not the default.
        if (digit < 0)
            break;
        value = value * 16 + quint32(digit);
    }
    // The bits are read as a signed number, so ffffffff becomes -1, as a window position left of
    // or above the origin needs.
    return int(value);
}

void TPPreferences::ReportIniValue(const QString &where, const QString &text, const QString &kind)
{
    Report(u"ini:"_s + where.toUpper(),
           u"The value \"%1\" of \"%2\" in the settings file is not %3; it is skipped and the current value kept."_s
               .arg(text, where, kind));
}

void TPPreferences::ExportToIni(IniFile &file)
{
    const QString section = IniSectionName.toString();
    Settings().Save(*this, file, section);
    // Only the names are written, without folders, so the file can be read where the program is
    // installed elsewhere; ReadIni looks them up in its own folders.
    file.WriteString(section, u"LanguageFile"_s, FileNamePart(LanguageFile));
    file.WriteString(section, u"SkinFile"_s, FileNamePart(SkinFile));
    file.WriteString(section, u"MacroPath"_s, MacroPath);
    // The fixed file form, so the file reads back under any locale.
    file.WriteDateTime(section, u"UpdateChecked"_s, UpdateChecked());
    Editor->SaveToIni(file);
}

void TPPreferences::ReadIni(const IniFile &file)
{
    Editor->LoadFromIni(file);

    const QString section = IniSectionName.toString();
    Settings().Load(*this, file, section, IniProblem());
    // After the table's Load for the same reason as in ReadMainKey: the colour has to be known.
    DeriveGridNullBGColorEnabled(file.ValueExists(section, u"GridNullBGColorEnabled"_s));
    // Here and below, the current value is passed as the default, so a key missing from the file
    // changes nothing.
    UserPath = file.ReadString(section, u"UserPath"_s, UserPath);
    UserMacroPath = file.ReadString(section, u"UserMacroPath"_s, UserMacroPath);

    // A bare file name is looked for in our own folder.
    const auto file_ = [&](const QString &key, const QString &current, const QString &folder) {
        const QString value = file.ReadString(section, key, current);
        // Equal to its own file name means that it has no folder part. A name with a folder, or
        // one not found in ours, is taken as written.
        if (FileNamePart(value) == value && IsFile(folder + value))
            return folder + value;
        return value;
    };
    LanguageFile = file_(u"LanguageFile"_s, LanguageFile, LanguagePath);
    SkinFile = file_(u"SkinFile"_s, SkinFile, SkinPath);
    MacroPath = file.ReadString(section, u"MacroPath"_s, MacroPath);
    const QString checked = file.ReadString(section, u"UpdateChecked"_s, QString());
    // A missing or blank date keeps the current one without a report; only a text that is no date
    // is reported.
    if (!checked.trimmed().isEmpty()) {
        const QDateTime value = ParseFileDateTime(checked);
        if (value.isValid())
            SetUpdateChecked(value);
        else
            ReportIniValue(section + u"/UpdateChecked"_s, checked, u"a date"_s);
    }
}

void TPPreferences::ReadOldIni(const IniFile &file)
{
    // The key names include their quotation marks, because a registry export puts value names in
    // quotes. Only the window's state and place are taken from such a file.
    const QString section = OldExportSection.toString();
    if (const auto state = StrToWindowState(file.ReadString(section, u"\"windowstate\""_s, QString())))
        WindowState = *state;
    Top = ReadRegExportDWord(file, section, u"\"windowtop\""_s, Top);
    Left = ReadRegExportDWord(file, section, u"\"windowleft\""_s, Left);
    Height = ReadRegExportDWord(file, section, u"\"windowheight\""_s, Height);
    Width = ReadRegExportDWord(file, section, u"\"windowwidth\""_s, Width);
}

// The section name tells an old registry export from a settings file. What was read is saved at
// once, then language and skin are renewed, as either file may have changed.
void TPPreferences::ImportFromIni(IniFile &file)
{
    if (file.SectionExists(OldExportSection.toString()))
        ReadOldIni(file);
    else
        ReadIni(file);
    Save();
    language_.reset();
    OpenSkinFile();
}

} // namespace vx
