#pragma once

// One stored session: its own values, its connection settings, its window layout with the
// bookmarks, and the data folder with the session's XML files. QtCore and QtXml only.

#include "access/MySQLLibrary.h"
#include "settings/IniFile.h"
#include "settings/MRUList.h"
#include "settings/Registry.h"
#include "settings/SettingsTable.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <typeindex>
#include <utility>
#include <vector>

namespace vx {

class TSSession;
class TSSessions;
class TSWindow;
class TSBookmarks;

// Listeners get the class of the object that changed (typeid(TSBookmarks) for bookmarks).
using TSSessionEventProc = std::function<void(std::type_index changedClass)>;

// Stored provider numbers: 0 built-in client, 1 client library, 2 HTTP tunnel; any other
// number reads as the built-in client.
TMySQLLibraryType IntToLibraryType(int value);
int LibraryTypeToInt(TMySQLLibraryType value);

// The connection settings of a session.
class TSConnection {
public:
    explicit TSConnection(TSSession *session);
    virtual ~TSConnection() = default;
    TSConnection(const TSConnection &) = delete;
    TSConnection &operator=(const TSConnection &) = delete;

    virtual void LoadFromRegistry(Registry &registry);
    virtual void SaveToRegistry(Registry &registry);
    virtual void LoadFromIni(const IniFile &file, const QString &section);
    // The older version's registry export, its session section.
    virtual void LoadFromRegFile(const IniFile &file, const QString &section);
    virtual void SaveToIni(IniFile &file, const QString &section);
    // The "connection" element of the summary file. Never writes a password.
    virtual void SaveToXML(QDomElement &node);

    void Assign(const TSConnection &other);
    QString GetRegistryKey() const;
    TSSession *Session() const { return session_; }

    // The stored values with their names and defaults; the password is stored beside them.
    static const TSettingsTable<TSConnection> &Settings();

    QString Host;
    QString Database; // the databases to show, separated by ","; empty: all
    QString Charset;
    QString User;
    QString Password; // in the clear, memory only
    bool SavePassword;
    int Port;
    int Timeout;
    TMySQLLibraryType LibraryType;
    QString LibraryFilename;
    QString PHPTunnelURI;
    bool Compression;
    bool SSL;

private:
    // Both the session's wish and the global preference.
    bool MayStorePassword() const;

    TSSession *session_;
    // A stored password that does not decrypt here (damaged or replaced per-user secret, another
    // machine): written back as it was until a new password replaces it, so restoring the
    // secret brings it back.
    QString unreadablePwd_;
};

enum TSWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
// Maximized is "Maximized", every other state "Normal".
QString WindowStateToStr(TSWindowState state);
// Without regard to case: "MINIMIZED", "MAXIMIZED", anything else normal.
TSWindowState StrToWindowState(const QString &text);

enum TListViewStyle { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };
int ListViewStyleToInt(TListViewStyle style);
// 0, 1 and 3 stand for themselves, any other number is the list style.
TListViewStyle IntToListViewStyle(int value);
QString ListViewStyleToStr(TListViewStyle style);

// A named address of the session.
class TSBookmark {
public:
    explicit TSBookmark(TSBookmarks *bookmarks);
    virtual ~TSBookmark() = default;
    virtual void Assign(const TSBookmark &other);

    // The full address; SetURI stores a full address in the session's short form.
    QString GetURI() const;
    void SetURI(const QString &uri);
    TSBookmarks *Bookmarks() const { return bookmarks_; }

    QString Caption;
    QString URI; // short form, as stored

private:
    friend class TSBookmarks;
    TSBookmarks *bookmarks_;
    // The item's own "bookmark" element in Bookmarks.xml; null for a working copy.
    QDomElement element_;
};

// The session's bookmarks, kept in step with Bookmarks.xml: every change writes the file and
// then tells the session's listeners.
class TSBookmarks {
public:
    explicit TSBookmarks(TSWindow *window);
    virtual ~TSBookmarks();
    TSBookmarks(const TSBookmarks &) = delete;
    TSBookmarks &operator=(const TSBookmarks &) = delete;

    // False when a bookmark with that caption (without regard to case) exists.
    virtual bool AddBookmark(const TSBookmark &bookmark);
    virtual TSBookmark *BookmarkByCaption(const QString &caption) const;
    virtual void Clear();
    virtual int GetCount() const { return int(items_.size()); }
    virtual bool DeleteBookmark(const TSBookmark &bookmark);
    // The last item whose caption equals the bookmark's without regard to case; -1 for none.
    virtual int IndexOf(const TSBookmark *bookmark) const;
    virtual void LoadFromXML(const QDomElement &bookmarksNode);
    // newIndex -1 moves it to the end.
    virtual void MoveBookmark(const TSBookmark &bookmark, int newIndex);
    virtual bool UpdateBookmark(const TSBookmark &bookmark, const TSBookmark &edited);

    TSBookmark *GetBookmark(int index) const { return items_.at(size_t(index)).get(); }
    TSBookmark *operator[](int index) const { return GetBookmark(index); }
    QDomElement GetXMLNode() const;
    static QString GetXMLNodeName() { return QStringLiteral("standard"); }
    TSWindow *Window() const { return window_; }

private:
    TSSession *Session() const;
    int IndexOfCaption(const QString &caption) const;
    void Changed();

    TSWindow *window_;
    std::vector<std::unique_ptr<TSBookmark>> items_;
};

// The object lists whose column widths the layout keeps, in their stored order: the row of
// "ContentWidths_<row>_<column>" and of the lists in Desktop.xml. Note processes, status
// values, then users.
enum class TContentList { Server = 0, Database, Table, Hosts, Processes, Stati, Users, Variables };

// The layout of the session's client window.
class TSWindow {
public:
    static constexpr int ContentRows = 8;
    static constexpr int ContentColumns = 10;

    explicit TSWindow(TSSession *session);
    virtual ~TSWindow();
    TSWindow(const TSWindow &) = delete;
    TSWindow &operator=(const TSWindow &) = delete;

    virtual void Clear();
    virtual void Assign(const TSWindow &other);
    virtual QString GetRegistryKey() const;
    virtual void LoadFromIni(const IniFile &file, const QString &section);
    virtual void LoadFromRegistry(Registry &registry);
    virtual void SaveToIni(IniFile &file, const QString &section);
    virtual void SaveToRegistry(Registry &registry);
    // The "desktop" element of Desktop.xml; the file is written, never read back.
    virtual void SaveToXML(QDomElement &desktop);

    // The address as a full address; SetAddress stores it in the session's short form.
    QString GetAddress() const;
    void SetAddress(const QString &address);
    TSSession *Session() const { return session_; }

    // The stored values with their names and defaults; the widths grid and the lists are
    // stored beside them.
    static const TSettingsTable<TSWindow> &Settings();

    std::unique_ptr<TSBookmarks> Bookmarks;
    QString Address; // short form
    std::unique_ptr<TMRUList> AddressMRU;
    bool AddressBarVisible;
    bool BookmarksVisible;
    int ContentWidths[ContentRows][ContentColumns]; // -1: not set
    // One list's row of widths; the heights of the data grid and the blob editor are fields of
    // their own (DataHeight, BlobHeight), never a row of widths.
    std::span<int, ContentColumns> ContentWidthsOf(TContentList list) { return ContentWidths[int(list)]; }
    int DataHeight;
    int BlobHeight;
    std::unique_ptr<TMRUList> FilenameMRU;
    bool FilesVisible;
    int Height;
    int Left;
    TListViewStyle ListViewStyle;
    int LogHeight;
    bool LogVisible;
    int FoldersHeight;
    QString FilesFilter;
    bool NavigatorVisible;
    int NavigatorWidth;
    bool SQLHistoryVisible;
    int ToolBarRefresh;
    int Top;
    int Width;
    TSWindowState WindowState;

private:
    void LoadContentWidths(const std::function<std::optional<int>(const QString &)> &read);
    // A width of 0 or less goes as nothing: no value is kept for it.
    void SaveContentWidths(const std::function<void(const QString &, std::optional<int>)> &write) const;

    TSSession *session_;
};


// One of the program's XML files: read once on first use, written atomically and only when its
// text changed. A file that cannot be parsed is set aside, never deleted.
struct TXMLFile {
    QDomDocument doc;
    QString savedText; // as last read or written; a different text means modified
    bool loaded = false;
    // Without a readable file: an empty document with the XML declaration.
    void Load(const QString &fileName, const QString &encoding, const std::function<void(const QString &)> &report);
    // An empty file name keeps the document in memory only.
    bool Save(const QString &fileName, const std::function<void(const QString &)> &report);
    // The top element of that name, made when missing.
    QDomElement Root(const QString &name);
};

// One stored session (registry accessor given) or a temporary one (none), which is never
// written to the registry.
class TSSession {
public:
    // The skin's standard session icon, for a session without an icon of its own.
    static constexpr int StandardImage = 39;

    TSSession(TSSessions *owner, Registry *registry, const QString &name);
    // Writes the desktop and history documents when they changed (history trimmed first).
    virtual ~TSSession();
    TSSession(const TSSession &) = delete;
    TSSession &operator=(const TSSession &) = delete;

    virtual void SendEvent(std::type_index changedClass);
    virtual void Assign(const TSSession &other);
    virtual void DeleteCache();
    virtual QString GetDatabase() const;
    virtual void LoadFromRegistry();
    virtual void RegisterEventProc(const void *ownerId, TSSessionEventProc proc);
    virtual void SaveToRegistry();
    // Writes or replaces this session's "session" element below the summary's root.
    virtual void SaveToXML(QDomElement &sessionsNode);
    virtual void UnRegisterEventProc(const void *ownerId);
    // A mysql:// address of this session's server loses its scheme, host and port; one of
    // another server keeps "//host:port". Other text is returned unchanged.
    virtual QString ShortAddress(const QString &address) const;
    virtual QString FullAddress(const QString &text) const;

    // Ends in "/"; empty when the session has no name or no data path.
    QString GetFolder() const;
    // Empty when the data folder does not exist (GetIconFilename: always the folder's file).
    QString GetBookmarksFilename() const;
    QString GetDesktopFilename() const;
    QString GetHistoryFilename() const;
    QString GetCacheFilename() const;
    QString GetIconFilename() const;
    QString GetMacrosFolder() const;
    QString GetRegistryKey() const;

    QDomElement GetBookmarksNode();
    QDomElement GetDesktopNode();
    QDomElement GetHistoryNode();
    // Writes Bookmarks.xml now; false (reported) when that failed.
    bool SaveBookmarks();

    bool IsDatabaseListed(const QString &name) const;

    // The stored form of a password; see the cipher for the format.
    QString EncryptPassword(const QString &password, quint64 keyNumber) const;
    // Nothing for a value that does not decrypt under this name and key number.
    std::optional<QString> DecryptPassword(const QString &stored, quint64 keyNumber) const;

    TSSessions *Owner() const { return owner_; }
    Registry *GetRegistry() const { return registry_; }
    // Damaged files set aside and failed writes go to the list's problems.
    void Report(const QString &message) const;

    int OpenConnections = 0;
    std::unique_ptr<TSWindow> Window;
    std::unique_ptr<TSConnection> Connection;
    // The stored values with their names and defaults.
    static const TSettingsTable<TSSession> &Settings();

    quint8 DefaultLimit; // 0 off, 1 remember, 2 on
    bool DefaultSorting;
    bool IconFetched;
    QString Autostart;
    int ImageIndex = StandardImage;
    QString IconFile; // the icon file found when the session loaded; empty for none
    double LastLogin; // day number
    QString Name;
    QString Path;

private:
    // The name in the data folder; empty when the folder does not exist.
    QString InExistingFolder(const QString &name) const;
    void LoadDocument(TXMLFile &document, const QString &fileName, const QString &encoding);
    bool SaveDocument(TXMLFile &document, const QString &fileName);

    TXMLFile bookmarks_;
    TXMLFile desktop_;
    TXMLFile history_;
    std::vector<std::pair<const void *, TSSessionEventProc>> listeners_;
    Registry *registry_;
    TSSessions *owner_;
};

// The settings-file section of a session (base name) with its "_AllInOne" and "_Connection".
void LoadSessionFromIni(TSSession &session, const IniFile &file, const QString &section);
void SaveSessionToIni(TSSession &session, IniFile &file, const QString &section);
// The older version's registry export: the session's section of it.
void LoadSessionFromRegFile(TSSession &session, const IniFile &file, const QString &section);

// Names that can be keys and folders: not empty, not "." or "..", no "\", "/" or control
// characters.
bool IsValidSessionName(const QString &name);
// The folder name of a session: UTF-8 with "%", "/", "\" and control characters escaped
// ("%2F"), and "." and ".." escaped whole, so it always stays inside the sessions folder.
QString SessionFolderName(const QString &name);

// Renames a file that cannot be parsed to a free name ending in ".bad" (it is never deleted)
// and answers the one message that tells the user so.
QString SetFileAside(const QString &fileName, int errorLine, const QString &error);

} // namespace vx
