/*
 * Owns the list of sessions and the values common to them, such as Default and the window size.
 * The constructor fills the list from the registry; adding, updating or deleting a session stores
 * the change at once, and the destructor saves everything once more. A session's name becomes its
 * registry key and its folder, so AddSession, UpdateSession and the imports first check that it is
 * valid and not taken in any letter case. Pointers handed out stay good until their session is
 * deleted or the list is cleared by a load or an import.
 */
#include "settings/Sessions.h"

#include "settings/Preferences.h"
#include "settings/PrivateFolder.h"
#include "settings/ProblemLog.h"
#include "settings/URI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString kSessionsFolder = u"Sessions"_s;
const QString kServersPrefix = u"HKEY_CURRENT_USER\\Software\\Vellomarix\\Servers\\"_s;

QString WithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

QString SessionSection(int n) { return u"Session_"_s + QString::number(n); }

// A host of an outside address as part of a session name: never a path separator or a
// control character.
QString SafeNamePart(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c == u'\\' || c == u'/' || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = u'_';
    return result;
}

} // namespace

TSSessions::TSSessions(TPPreferences &preferences, const QString &dataPath, TSelectSessionEvent onSelectSession,
                       TSessionLoginEvent onDBLogin, std::function<int(const QString &iconFile)> appendIcon)
    : AppendIcon(std::move(appendIcon)), OnDBLogin(std::move(onDBLogin)), OnSelectSession(std::move(onSelectSession)),
      preferences_(preferences),
      registry_(preferences.GetRegistry().FileName())
{
    // Without the current key this is a first start, and LoadFromRegistry reads the names from the
    // older keys. The data path has to be set before that call, because each session looks up its
    // files while it is constructed.
    migrating_ = !registry_.KeyExists(KeyName.toString());
    dataPath_ = WithSlash(dataPath);
    LoadFromRegistry();

    // Older versions kept the session folders directly in the data folder.
    const QString sessionsFolder = dataPath_ + kSessionsFolder;
    if (!dataPath_.isEmpty() && !QFileInfo(sessionsFolder).isDir()) {
        // Moving waits until the list is loaded, as it needs the names. Until the new folder
        // exists GetDataPath gives the data folder itself, so the load above still finds files in
        // their old place.
        MakePrivatePath(sessionsFolder);
        if (QFileInfo(sessionsFolder).isDir())
            for (const auto &session : sessions_) {
                // A session named "Sessions" is passed over: its old folder would be the very
                // folder the others move into.
                const QString folderName = SessionFolderName(session->Name);
                const QString oldFolder = dataPath_ + folderName;
                if (folderName != kSessionsFolder && QFileInfo(oldFolder).isDir())
                    QDir().rename(oldFolder, sessionsFolder + u'/' + folderName);
            }
    }
}

TSSessions::~TSSessions()
{
    // Order matters: saving puts the window layouts into the loaded desktop documents, and
    // clearing runs the session destructors that write them. Those destructors call back for the
    // data path, the preferences and problem reports, so the list has to go while this object is
    // whole.
    SaveToRegistry();
    Clear();
}

void TSSessions::Report(const QString &message)
{
    if (!problems_.contains(message)) {
        problems_.append(message);
        TProblemLog::Shared().Add(u"Sessions"_s, message);
    }
}

void TSSessions::Clear() { sessions_.clear(); }

QString TSSessions::GetDataPath() const
{
    if (dataPath_.isEmpty())
        return {};
    const QString folder = dataPath_ + kSessionsFolder + u'/';
    return QFileInfo(folder).isDir() ? folder : dataPath_;
}

QString TSSessions::GetXMLFilename() const { return GetDataPath() + u"Sessions.xml"_s; }

// Checks neither the name nor duplicates; that is the caller's part. The session's constructor
// already loads what the registry holds under the name.
TSSession *TSSessions::Append(const QString &name)
{
    sessions_.push_back(std::make_unique<TSSession>(this, &registry_, name));
    return sessions_.back().get();
}

void TSSessions::LoadFromRegistry()
{
    Clear();
    if (migrating_) {
        if (registry_.OpenKey(OldKeyName.toString(), false)) {
            Take(registry_.ReadStringIfPresent(u"lastcon"_s), Default);
            registry_.CloseKey();
        }
        if (registry_.OpenKey(OldServersKey.toString(), false)) {
            Take(registry_.ReadStringIfPresent(u"lastcon"_s), Default);
            const QStringList names = registry_.GetKeyNames();
            registry_.CloseKey();
            for (const QString &name : names)
                Append(name);
        }
        migrating_ = false;
        return;
    }
    if (!registry_.OpenKey(KeyName.toString(), false))
        return;
    Take(registry_.ReadStringIfPresent(u"Default"_s), Default);
    Take(registry_.ReadIntegerIfPresent(u"SelectOrder"_s), SelectOrder);
    Take(registry_.ReadIntegerIfPresent(u"Width"_s), Width);
    Take(registry_.ReadIntegerIfPresent(u"Height"_s), Height);
    // The names are collected and the key is closed before the first Append, because each new
    // session reads its own keys through the same accessor.
    const QStringList names = registry_.GetKeyNames();
    registry_.CloseKey();
    for (const QString &name : names)
        Append(name);
}

bool TSSessions::SaveToRegistry()
{
    if (registry_.OpenKey(KeyName.toString(), true)) {
        if (Default.isEmpty())
            registry_.DeleteValue(u"Default"_s);
        else
            registry_.WriteString(u"Default"_s, Default);
        registry_.WriteInteger(u"SelectOrder"_s, SelectOrder);
        registry_.WriteInteger(u"Width"_s, Width);
        registry_.WriteInteger(u"Height"_s, Height);
        registry_.CloseKey();
    }
    for (const auto &session : sessions_)
        session->SaveToRegistry();
    if (!registry_.Save()) {
        Report(u"The sessions cannot be stored in \"%1\"."_s.arg(registry_.FileName()));
        return false;
    }
    return true;
}

TSSession *TSSessions::SessionByName(const QString &name) const
{
    for (const auto &session : sessions_)
        if (session->Name == name)
            return session.get();
    return nullptr;
}

TSSession *TSSessions::SessionByNameIgnoringCase(const QString &name) const
{
    for (const auto &session : sessions_)
        if (session->Name.compare(name, Qt::CaseInsensitive) == 0)
            return session.get();
    return nullptr;
}

// Compares addresses only and never looks into the session, so it can tell whether a pointer
// belongs to the list; null gives -1.
int TSSessions::IndexOf(const TSSession *session) const
{
    for (size_t i = 0; i < sessions_.size(); ++i)
        if (sessions_[i].get() == session)
            return int(i);
    return -1;
}

TSSession *TSSessions::AddSession(const TSSession &session)
{
    // Registry keys ignore letter case: "DB" and "db" would share one key and one set of settings.
    if (const QString problem = SessionNameProblem(session.Name); !problem.isEmpty()) {
        Report(problem);
        return nullptr;
    }
    if (SessionByNameIgnoringCase(session.Name))
        return nullptr;
    // Append loads whatever the registry still holds under this name; Assign then puts the given
    // values over it and makes the session's folder.
    TSSession *added = Append(session.Name);
    added->Assign(session);
    added->SaveToRegistry();
    // A failed save is reported, but the session stays in the list and is returned.
    if (!registry_.Save())
        Report(u"The session \"%1\" cannot be stored in \"%2\"."_s.arg(session.Name, registry_.FileName()));
    return added;
}

bool TSSessions::DeleteSession(TSSession *session)
{
    const int index = IndexOf(session);
    if (index < 0)
        return false;
    session->DeleteCache();
    const QString folder = session->GetFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        for (const QString &name : {u"Desktop.xml"_s, u"History.xml"_s})
            if (QFileInfo::exists(folder + name))
                QFile::remove(folder + name);
        QDir().rmdir(folder); // only when empty: bookmarks, icon and macros keep it
    }
    // False has two meanings from here on: if the key cannot be deleted the session stays in the
    // list, but if the later Save fails it is already destroyed and the pointer must not be used
    // again.
    if (!registry_.DeleteKey(session->GetRegistryKey())) {
        Report(u"The session \"%1\" cannot be deleted from the registry."_s.arg(session->Name));
        return false;
    }
    const QString name = session->Name;
    sessions_.erase(sessions_.begin() + index);
    if (!registry_.Save()) {
        Report(u"The deletion of the session \"%1\" cannot be stored in \"%2\"."_s.arg(name, registry_.FileName()));
        return false;
    }
    return true;
}

bool TSSessions::UpdateSession(TSSession *session, const TSSession &edited)
{
    if (!session || IndexOf(session) < 0)
        return false;
    if (const QString problem = SessionNameProblem(edited.Name); !problem.isEmpty()) {
        Report(problem);
        return false;
    }
    // The session itself may match, which lets a rename change only the letter case, "DB" to "db".
    if (TSSession *other = SessionByNameIgnoringCase(edited.Name); other && other != session)
        return false;

    // Taken now because all three derive from Name, which Assign overwrites.
    const QString oldName = session->Name;
    const QString oldKey = session->GetRegistryKey();
    const QString oldFolder = session->GetFolder();
    if (edited.Name != oldName) {
        const QString newKey = KeyName.toString() + u'\\' + edited.Name;
        // The key moves first: if that fails, the session and its folder are still as they were. A
        // session without a key has nothing to move.
        if (registry_.KeyExists(oldKey) && !registry_.MoveKey(oldKey, newKey))
            return false;

        QDomElement root = GetXMLNode();
        QDomElement match;
        for (QDomElement e = root.firstChildElement(u"session"_s); !e.isNull(); e = e.nextSiblingElement(u"session"_s))
            if (e.attribute(u"name"_s).compare(oldName, Qt::CaseInsensitive) == 0)
                match = e;
        // SaveToXML finds elements by name, so without this it would add a second one and leave
        // the old behind.
        if (!match.isNull())
            match.setAttribute(u"name"_s, edited.Name);
    }

    session->Assign(edited);
    const QString newFolder = session->GetFolder();
    if (oldFolder != newFolder && QFileInfo(oldFolder).isDir()) {
        // Assign made an empty new folder; the old one with its files takes its place.
        QDir().rmdir(newFolder);
        // If the new folder already held files, rmdir left it alone and the rename fails as well.
        // The session then works in the new folder, which has to exist, while its files stay in
        // the old one.
        if (!QDir().rename(oldFolder, newFolder)) {
            Report(u"The folder \"%1\" cannot be renamed to \"%2\"."_s.arg(oldFolder, newFolder));
            MakePrivatePath(newFolder);
        }
    }
    session->SaveToRegistry();
    if (!registry_.Save()) {
        Report(u"The session \"%1\" cannot be stored in \"%2\"."_s.arg(session->Name, registry_.FileName()));
        return false;
    }
    return true;
}

TSSession *TSSessions::SelectSession(const QString &caption, bool openMode, QString &database)
{
    if (!OnSelectSession)
        return nullptr;
    TSSession *session = OnSelectSession(*this, caption, openMode, database);
    if (session && !database.isEmpty())
        database = session->GetDatabase();
    return session;
}

bool TSSessions::IsAddress(const QString &text) { return text.left(8).compare(u"mysql://"_s, Qt::CaseInsensitive) == 0; }

// Gives no sessions for text that is not an address, but an address the parser cannot read raises
// EConvertError, which is left to the caller.
std::vector<TSSession *> TSSessions::FindSessionsByAddress(const QString &address) const
{
    std::vector<TSSession *> found;
    if (!IsAddress(address))
        return found;
    // The address parser takes only the lower-case scheme.
    const TUURI uri(u"mysql://"_s + address.mid(8));
    for (const auto &session : sessions_) {
        if (session->Connection->Host != uri.Host)
            continue;
        // An address without a user name fits sessions of any user on the host.
        if (!uri.Username.isEmpty() && session->Connection->User.compare(uri.Username, Qt::CaseInsensitive) != 0)
            continue;
        found.push_back(session.get());
    }
    return found;
}

TSSession *TSSessions::AddSessionByAddress(const QString &address, bool withPassword)
{
    if (!IsAddress(address))
        return nullptr;
    const TUURI uri(u"mysql://"_s + address.mid(8));
    // Host "db1" and user "root" give "db1 (root)". The loop below keeps ten bytes free, as many
    // as the largest int has digits, so that the counter cannot make the name too long. It cuts
    // two units at the end of a surrogate pair, which would otherwise be split.
    QString base = SafeNamePart(uri.Host) + u" ("_s + SafeNamePart(uri.Username) + u')';
    // Room for a number behind it within a folder name's bytes.
    while (base.size() > 1 && !IsValidSessionName(base + u"0000000000"_s))
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    QString name = base;
    // If the base is taken, the next names tried are "db1 (root)2" and "db1 (root)3".
    for (int n = 2; SessionByNameIgnoringCase(name) || !IsValidSessionName(name); ++n)
        name = base + QString::number(n);
    // A temporary session: without a registry and a name the constructor skips both of its loads.
    // Name is set afterwards, and AddSession copies the values into a stored session.
    TSSession newSession(this, nullptr, QString());
    newSession.Name = name;
    newSession.Connection->Host = uri.Host;
    newSession.Connection->Port = uri.Port;
    newSession.Connection->User = uri.Username;
    if (withPassword)
        newSession.Connection->Password = uri.Password;
    newSession.Connection->Database = uri.Database;
    return AddSession(newSession);
}

TSSession *TSSessions::SessionByAddress(const QString &address)
{
    const std::vector<TSSession *> found = FindSessionsByAddress(address);
    // Only a single match is clear. With several the choice is open, so none is returned and none
    // added; with no match the address becomes a new session, password included.
    if (found.size() == 1)
        return found.front();
    if (!found.empty() || !IsAddress(address))
        return nullptr;
    return AddSessionByAddress(address, true);
}

QDomElement TSSessions::GetXMLNode()
{
    if (!summary_.loaded)
        summary_.Load(GetXMLFilename(), u"utf-8"_s, [this](const QString &message) { Report(message); });
    QDomElement root = summary_.Root(u"sessions"_s);
    root.setAttribute(u"version"_s, u"1.0"_s);
    return root;
}

bool TSSessions::SaveToXML()
{
    // With no sessions and no summary read before, there is nothing to write, and no empty file is
    // made.
    if (sessions_.empty() && !summary_.loaded)
        return true;
    QDomElement root = GetXMLNode();
    for (const auto &session : sessions_)
        session->SaveToXML(root);
    return summary_.Save(GetXMLFilename(), [this](const QString &message) { Report(message); });
}

void TSSessions::ExportToIni(IniFile &file)
{
    const QString section = SectionName.toString();
    if (!Default.isEmpty())
        file.WriteString(section, u"Default"_s, Default);
    file.WriteInteger(section, u"SelectOrder"_s, SelectOrder);
    file.WriteInteger(section, u"Sessions"_s, int(sessions_.size()));
    // Each name goes under "Session_1", "Session_2" and so on in the common section, and the same
    // text names the session's own section. ReadIni relies on this numbering from 1 and stops at
    // the count.
    for (size_t i = 0; i < sessions_.size(); ++i)
        file.WriteString(section, SessionSection(int(i) + 1), sessions_[i]->Name);
    for (size_t i = 0; i < sessions_.size(); ++i)
        SaveSessionToIni(*sessions_[i], file, SessionSection(int(i) + 1));
    // A new file is made private when it is saved; one that exists already may hold passwords now.
    if (QFileInfo::exists(file.FileName()))
        QFile::setPermissions(file.FileName(), QFile::ReadOwner | QFile::WriteOwner);
}

void TSSessions::ImportFromIni(const IniFile &file)
{
    // The file replaces the list, so pointers to the former sessions end here. Which reader runs
    // depends only on whether the old export's section is there.
    Clear();
    if (file.SectionExists(OldExportSection.toString()))
        ReadRegFile(file);
    else
        ReadIni(file);
    SaveToRegistry();
}

void TSSessions::ReadIni(const IniFile &file)
{
    const QString section = SectionName.toString();
    Default = file.ReadString(section, u"Default"_s, Default);
    SelectOrder = file.ReadInteger(section, u"SelectOrder"_s, SelectOrder);
    const int count = file.ReadInteger(section, u"Sessions"_s, 0);
    for (int n = 1; n <= count; ++n) {
        const QString name = file.ReadString(section, SessionSection(n), QString());
        if (name.isEmpty())
            continue;
        if (!IsValidSessionName(name) || SessionByNameIgnoringCase(name)) {
            Report(u"The session \"%1\" of the settings file is not imported: its name is not allowed or taken."_s.arg(
                name));
            continue;
        }
        TSSession *session = Append(name);
        // Append has read the registry under this name, so the file is laid over stored values:
        // Autostart, for one, stays as stored when the file lacks it.
        LoadSessionFromIni(*session, file, SessionSection(n));
        CheckClientLibrary(*session);
    }
}

void TSSessions::ReadRegFile(const IniFile &file)
{
    // Value names in the old export carry their quotes. A missing one empties Default here,
    // whereas ReadIni keeps the present value.
    Default = file.ReadString(OldExportSection.toString(), u"\"lastcon\""_s, QString());
    for (const QString &section : file.ReadSections()) {
        if (!section.startsWith(kServersPrefix, Qt::CaseInsensitive))
            continue;
        // What follows the prefix is the name: a section ending in "\Servers\db1" gives "db1". A
        // deeper key leaves a backslash in it, which the name check refuses.
        const QString name = section.mid(kServersPrefix.size());
        if (!IsValidSessionName(name) || SessionByNameIgnoringCase(name)) {
            if (!name.isEmpty())
                Report(
                    u"The session \"%1\" of the settings file is not imported: its name is not allowed or taken."_s.arg(
                        name));
            continue;
        }
        TSSession *session = Append(name);
        LoadSessionFromRegFile(*session, file, section);
        CheckClientLibrary(*session);
    }
}

namespace {

// Whether the dynamic loader would find the library, judged without loading it: an imported
// file must not run code before the user opens the session. A path names a file; a bare name
// is looked up where the loader looks.
bool ClientLibraryFound(const QString &name)
{
    if (name.isEmpty() || name.endsWith(u".dll"_s, Qt::CaseInsensitive))
        return false; // a Windows library never loads here
    if (name.contains(u'/'))
        return QFileInfo(name).isFile();
    QStringList folders = qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString &root : {u"/lib"_s, u"/usr/lib"_s, u"/lib64"_s, u"/usr/lib64"_s, u"/usr/local/lib"_s}) {
        folders << root;
        // Adds folders such as "/usr/lib/x86_64-linux-gnu", where some distributions keep their
        // libraries.
        for (const QString &multiarch : QDir(root).entryList({u"*-linux-*"_s}, QDir::Dirs))
            folders << root + u'/' + multiarch;
    }
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&name](const QString &folder) { return QFileInfo(QDir(folder).filePath(name)).isFile(); });
}

} // namespace

void TSSessions::CheckClientLibrary(TSSession &session)
{
    QString &name = session.Connection->LibraryFilename;
    // The default name is kept untested, as there is nothing else to fall back to. Through the
    // reference the assignment changes the connection itself.
    if (name != DefaultClientLibraryName && !ClientLibraryFound(name))
        name = DefaultClientLibraryName;
}

void TSSessions::AppendSessionIcon(TSSession &session)
{
    // An icon file that does not load as an icon gives the standard icon too.
    const int appended = !session.IconFile.isEmpty() && AppendIcon ? AppendIcon(session.IconFile) : -1;
    session.ImageIndex = appended >= 0 ? appended : TSSession::StandardImage;
}

// Asks the callback again for each session, using the IconFile found at load time and not
// searching the folder anew.
void TSSessions::AppendIcons()
{
    for (const auto &session : sessions_)
        AppendSessionIcon(*session);
}

} // namespace vx
