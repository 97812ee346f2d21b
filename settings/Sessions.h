#pragma once

// The list of stored sessions: kept in the registry key "\Software\Orvanta\Vellomarix\Sessions",
// with one data folder per session below the user's data folder, a summary "Sessions.xml", and
// the sessions' part of the settings export and import.

#include "settings/Session.h"

#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace vx {

class TPPreferences;

// The session chooser: caption of the dialog, open mode (true) or managing the list (false),
// and the database to open; answers the chosen session or nullptr when the user cancelled.
using TSelectSessionEvent =
    std::function<TSSession *(class TSSessions &sender, const QString &caption, bool openMode, QString &database)>;
// The login prompt: true when the user confirmed user name and password.
using TSessionLoginEvent = std::function<bool(TSSession &session, bool firstAttempt)>;

class TSSessions {
public:
    static constexpr QStringView KeyName = u"\\Software\\Orvanta\\Vellomarix\\Sessions";
    static constexpr QStringView OldKeyName = u"\\Software\\Vellomarix";
    static constexpr QStringView OldServersKey = u"\\Software\\Vellomarix\\Servers";
    static constexpr QStringView SectionName = u"Sessions";
    static constexpr QStringView OldExportSection = u"HKEY_CURRENT_USER\\Software\\Vellomarix";

    // dataPath: the user's data folder (the preferences' UserPath), ending in "/". The
    // registry is the preferences' store. appendIcon: see AppendIcon.
    TSSessions(TPPreferences &preferences, const QString &dataPath, TSelectSessionEvent onSelectSession = {},
               TSessionLoginEvent onDBLogin = {}, std::function<int(const QString &iconFile)> appendIcon = {});
    // Saves the list and every session, then frees them (each writing its documents).
    virtual ~TSSessions();
    TSSessions(const TSSessions &) = delete;
    TSSessions &operator=(const TSSessions &) = delete;

    // A copy of session stored under its name; nullptr for a name that is not allowed or
    // that is taken (also in other letter case).
    virtual TSSession *AddSession(const TSSession &session);
    // Deletes the registry key, the session's cache, desktop and history, and the folder when
    // nothing else is in it. False, with the session kept, when the key cannot be deleted.
    virtual bool DeleteSession(TSSession *session);
    virtual int IndexOf(const TSSession *session) const;
    // Replaces the sessions by those of a settings file (or an older version's export).
    virtual void ImportFromIni(const IniFile &file);
    virtual void LoadFromRegistry();
    virtual TSSession *SelectSession(const QString &caption, bool openMode, QString &database);
    // Writes the sessions into a settings file; the caller saves the file.
    virtual void ExportToIni(IniFile &file);
    // Writes the list values and every session; false when the store could not be written.
    virtual bool SaveToRegistry();
    // Writes "Sessions.xml" when it changed; false (reported) when it could not be written.
    virtual bool SaveToXML();
    virtual TSSession *SessionByName(const QString &name) const;
    // The session a mysql:// address names (host exactly, user without regard to case); a
    // new stored session when none matches; nullptr for other text and for several matches.
    // An address whose parts cannot be split throws EConvertError.
    virtual TSSession *SessionByAddress(const QString &address);
    // True for text that begins with "mysql://" in any letter case.
    static bool IsAddress(const QString &text);
    // The stored sessions a mysql:// address names, by the rule of SessionByAddress; adds
    // nothing. Empty for other text; EConvertError as SessionByAddress.
    std::vector<TSSession *> FindSessionsByAddress(const QString &address) const;
    // Stores a new session for a mysql:// address, named host + " (" + user + ")" (numbered
    // when the name is taken), with its host, port, user and database; its password only when
    // withPassword. nullptr for other text.
    TSSession *AddSessionByAddress(const QString &address, bool withPassword);
    // Applies an edited copy: renames key, summary element and folder when the name changed.
    // False for a name that is not allowed or that another session has.
    virtual bool UpdateSession(TSSession *session, const TSSession &edited);

    void Clear();
    int GetCount() const { return int(sessions_.size()); }
    int Count() const { return GetCount(); }
    TSSession *GetSession(int index) const { return sessions_.at(size_t(index)).get(); }
    TSSession *operator[](int index) const { return GetSession(index); }
    // The "Sessions/" folder when it exists, else the data folder itself.
    QString GetDataPath() const;
    TSSession *GetDefaultSession() const { return SessionByName(Default); }
    void SetDefaultSession(const TSSession *session) { Default = session ? session->Name : QString(); }
    QString GetXMLFilename() const;
    QDomElement GetXMLNode();

    void ReadIni(const IniFile &file);
    void ReadRegFile(const IniFile &file);

    // Session icons go into the GUI's image list through this hook, which answers the new
    // image's index (-1 when the file is no icon). Sessions append their icons when they load.
    std::function<int(const QString &iconFile)> AppendIcon;
    // Appends every session's icon again, for after the image list was rebuilt (a skin reload).
    void AppendIcons();
    void AppendSessionIcon(TSSession &session);

    TPPreferences &Preferences() const { return preferences_; }
    Registry &GetRegistry() { return registry_; }
    // True only while the older version's sessions are taken over.
    bool Migrating() const { return migrating_; }

    // Files set aside, passwords that could not be read, failed writes; each once.
    QStringList Problems() const { return problems_; }
    void Report(const QString &message);

    QString Default;
    TSessionLoginEvent OnDBLogin;
    TSelectSessionEvent OnSelectSession;
    int Height = 0;
    int SelectOrder = 0;
    int Width = 0;

private:
    TSSession *SessionByNameIgnoringCase(const QString &name) const;
    TSSession *Append(const QString &name);
    // Imported client library names that do not load here fall back to the default.
    void CheckClientLibrary(TSSession &session);

    TPPreferences &preferences_;
    Registry registry_;
    std::vector<std::unique_ptr<TSSession>> sessions_;
    TXMLFile summary_;
    bool migrating_ = false;
    QString dataPath_;
    QStringList problems_;
};

} // namespace vx
