#pragma once

// One stored session: its own values, its connection settings, its window layout with the
// bookmarks, and the data folder with the session's XML files. QtCore and QtXml only.

#include "settings/Connection.h"
#include "settings/IniFile.h"
#include "settings/Registry.h"
#include "settings/SettingsTable.h"
#include "settings/Window.h"
#include "settings/XMLFile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

namespace vx {

class TSSession;
class TSSessions;

// Listeners get the class of the object that changed (typeid(TSBookmarks) for bookmarks).
using TSSessionEventProc = std::function<void(std::type_index changedClass)>;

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
    // Writes History.xml now when it is loaded and the session has a data folder; false
    // (reported) when that failed.
    bool SaveHistory();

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

// Why a name cannot be a session's, as a message; empty when it can. A name must be a key
// and a folder: not empty, not "." or "..", no "\", "/" or control characters, not the
// summary file's name, and a folder name the file system takes (255 bytes).
QString SessionNameProblem(const QString &name);
bool IsValidSessionName(const QString &name);
// The folder name of a session: UTF-8 with "%", "/", "\" and control characters escaped
// ("%2F"), and "." and ".." escaped whole, so it always stays inside the sessions folder.
QString SessionFolderName(const QString &name);

} // namespace vx
