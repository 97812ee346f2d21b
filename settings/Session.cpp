/*
 * Keeps one session's values in memory and moves them between the registry, the INI settings file,
 * an older registry export, the sessions' summary and the session's own XML files. The table from
 * Settings() carries the plain values, while Window and Connection store their own. The registry
 * key, the folder and the password cipher take Name anew at each call, so it has to be set before
 * any of them is used. The XML documents stay in memory once loaded; the destructor writes the
 * desktop and the history, SaveBookmarks the bookmarks.
 */
#include "settings/Session.h"

#include "settings/PasswordCipher.h"
#include "settings/Preferences.h"
#include "settings/PrivateFolder.h"
#include "settings/ProblemLog.h"
#include "settings/Sessions.h"
#include "settings/URI.h"
#include "settings/XMLFile.h"

#include "access/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString kOldExportRoot = u"HKEY_CURRENT_USER\\Software\\Vellomarix"_s;

// The older version's export: value names stand in double quotes.
QString Quoted(const QString &name) { return u'"' + name + u'"'; }

bool IsControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }

const QString kAutostartEscaped = u"AutostartEscaped"_s;

// "\\", "\n" and "\r" for the backslash and the line breaks.
QString EscapeLines(const QString &text)
{
    // Doubling the backslash is what makes the text reversible: SQL that holds a backslash
    // followed by the letter n would otherwise come back as a line break.
    QString result;
    for (const QChar c : text) {
        if (c == u'\\')
            result += u"\\\\"_s;
        else if (c == u'\n')
            result += u"\\n"_s;
        else if (c == u'\r')
            result += u"\\r"_s;
        else
            result += c;
    }
    return result;
}

QString UnescapeLines(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. One before any character
        // but n and r just drops out, which also turns a doubled backslash back into one.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            result += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
        } else {
            result += text[i];
        }
    }
    return result;
}

bool FolderExists(const QString &folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

} // namespace

QString SessionNameProblem(const QString &name)
{
    const QString shown = name.size() > 60 ? name.left(60) + u'\u2026' : name;
    if (name.isEmpty())
        return u"A session needs a name."_s;
    if (name == u"."_s || name == u".."_s)
        return u"\"%1\" cannot be a session's name."_s.arg(shown);
    for (const QChar c : name)
        if (c == u'\\' || c == u'/' || IsControl(c))
            return u"The session name \"%1\" holds \"/\", \"\\\" or a control character."_s.arg(shown);
    // The summary file lies beside the session folders.
    if (name.compare(u"Sessions.xml"_s, Qt::CaseInsensitive) == 0)
        return u"\"%1\" is the name of the sessions' summary file and cannot be a session's."_s.arg(shown);
    constexpr qsizetype maxFolderBytes = 255;
    // The limit counts UTF-8 bytes of the escaped folder name, not characters: 255 plain letters
    // fit, but of "%", which becomes "%25", only 85 do.
    if (SessionFolderName(name).toUtf8().size() > maxFolderBytes)
        return u"The session name \"%1\" is too long for a folder name (at most %2 bytes)."_s.arg(
            shown, QString::number(maxFolderBytes));
    return {};
}

bool IsValidSessionName(const QString &name) { return SessionNameProblem(name).isEmpty(); }

QString SessionFolderName(const QString &name)
{
    // Dots in other names are left alone, since only these two whole names point to a folder that
    // exists already. They become "%2E" and "%2E%2E".
    if (name == u"."_s || name == u".."_s)
        return QString(name).replace(u'.', u"%2E"_s);
    QString result;
    for (const QChar c : name) {
        // Escaping "%" itself keeps names apart: "a/b" gives "a%2Fb", while a session really named
        // "a%2Fb" gives "a%252Fb". The padding makes a tab "%09" instead of "%9".
        if (c == u'%' || c == u'/' || c == u'\\' || IsControl(c))
            result += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            result += c;
    }
    return result;
}

TSSession::TSSession(TSSessions *owner, Registry *registry, const QString &name)
    : registry_(registry), owner_(owner)
{
    Settings().Reset(*this);
    Path = QDir::currentPath() + u'/'; // the folder of the moment
    // Name comes first because the bookmarks' file name is built from it. A session made without a
    // name loads neither document nor registry key here; its maker fills it in afterwards, as
    // AddSessionByAddress does.
    if (!name.isEmpty()) {
        Name = name;
        LoadDocument(bookmarks_, GetBookmarksFilename(), QString());
    }
    // Both have to exist before LoadFromRegistry, which reads into them. Called from a
    // constructor, that virtual method runs as TSSession's own version even for a derived class.
    Window = std::make_unique<TSWindow>(this);
    Connection = std::make_unique<TSConnection>(this);
    if (!name.isEmpty() && registry_)
        LoadFromRegistry();
}

TSSession::~TSSession()
{
    // Members end in reverse order of declaration, so Window and Connection would otherwise
    // outlive Name, the documents and the listeners. Resetting them here lets them end while the
    // session is still whole.
    Window.reset();
    Connection.reset();
    if (desktop_.loaded)
        SaveDocument(desktop_, GetDesktopFilename());
    if (history_.loaded) {
        // No positive limit means no limit: the history is not thrown away.
        const int keep = owner_ ? owner_->Preferences().LogLineCount : 200;
        QDomElement root = history_.doc.documentElement();
        // Nodes leave from the front until the count fits: with 230 entries and a limit of 200 the
        // first 30 go. SaveHistory does not trim, so this is the one place where the limit takes
        // effect.
        while (keep > 0 && !root.isNull() && root.childNodes().size() > keep && !root.firstChild().isNull())
            root.removeChild(root.firstChild());
        SaveDocument(history_, GetHistoryFilename());
    }
}

const TSettingsTable<TSSession> &TSSession::Settings()
{
    using namespace setting;
    using S = TSSession;
    // Built on the first call and shared by all sessions. The entries marked RegistryOnly stay out
    // of the settings file, which is why the INI functions below handle Autostart themselves.
    static const TSettingsTable<S> table(
        String(u"Path", &S::Path).RegistryOnly().Xml(u"path"),
        Member(u"LastLogin", &S::LastLogin, 0.0, FloatCodec()).RegistryOnly().Xml(u"lastlogin"),
        Member(u"DefaultLimit", &S::DefaultLimit, quint8(1),
               IntCoded<quint8>([](quint8 v) { return int(v); }, [](int v) { return quint8(v); }))
            .Xml(u"limit", [](const S &s) {
                return s.DefaultLimit == 1 ? u"Remember"_s : s.DefaultLimit == 2 ? u"On"_s : QString();
            }),
        Bool(u"DefaultSorting", &S::DefaultSorting, true).Xml(u"sorting"),
        Bool(u"IconFetched", &S::IconFetched, false).RegistryOnly().Xml(u"iconfetched"),
        // The settings file keeps SQL of several lines in a key of its own.
        String(u"Autostart", &S::Autostart).RegistryOnly().Xml(u"autostart"));
    return table;
}

void TSSession::Report(const QString &message) const
{
    if (owner_)
        owner_->Report(message);
    else
        TProblemLog::Shared().Add(u"Sessions"_s, message);
}

void TSSession::LoadDocument(TXMLFile &document, const QString &fileName, const QString &encoding)
{
    document.Load(fileName, encoding, [this](const QString &message) { Report(message); });
}

bool TSSession::SaveDocument(TXMLFile &document, const QString &fileName)
{
    return document.Save(fileName, [this](const QString &message) { Report(message); });
}

bool TSSession::SaveBookmarks() { return SaveDocument(bookmarks_, GetBookmarksFilename()); }

bool TSSession::SaveHistory() { return !history_.loaded || SaveDocument(history_, GetHistoryFilename()); }

QString TSSession::GetFolder() const
{
    if (Name.isEmpty() || !owner_)
        return {};
    const QString dataPath = owner_->GetDataPath();
    return dataPath.isEmpty() ? QString() : dataPath + SessionFolderName(Name) + u'/';
}

QString TSSession::GetBookmarksFilename() const { return InExistingFolder(u"Bookmarks.xml"_s); }

QString TSSession::GetDesktopFilename() const { return InExistingFolder(u"Desktop.xml"_s); }

QString TSSession::GetHistoryFilename() const { return InExistingFolder(u"History.xml"_s); }

QString TSSession::GetCacheFilename() const { return InExistingFolder(u"Cache.xml"_s); }

QString TSSession::GetIconFilename() const { return GetFolder() + u"favicon.ico"_s; }

QString TSSession::GetMacrosFolder() const { return InExistingFolder(u"Macros/"_s); }

QString TSSession::InExistingFolder(const QString &name) const
{
    const QString folder = GetFolder();
    return FolderExists(folder) ? folder + name : QString();
}

QString TSSession::GetRegistryKey() const { return TSSessions::KeyName.toString() + u'\\' + Name; }

void TSSession::SendEvent(std::type_index changedClass)
{
    // A listener may unregister itself or others during the call.
    const auto listeners = listeners_;
    // The loop runs over the copy, so a listener unregistered during the event still gets this
    // call, and one registered during it gets only later ones.
    for (const auto &[ownerId, proc] : listeners)
        if (proc)
            proc(changedClass);
}

void TSSession::RegisterEventProc(const void *ownerId, TSSessionEventProc proc)
{
    listeners_.emplace_back(ownerId, std::move(proc));
}

void TSSession::UnRegisterEventProc(const void *ownerId)
{
    // Drops every entry of this owner: registering twice adds two entries, and one call here ends
    // both.
    std::erase_if(listeners_, [ownerId](const auto &entry) { return entry.first == ownerId; });
}

void TSSession::Assign(const TSSession &other)
{
    // A stored session stays with its own list, whatever list the copy came from.
    if (!registry_)
        owner_ = other.owner_;
    Name = other.Name;
    ImageIndex = other.ImageIndex;
    IconFile = other.IconFile;
    Settings().Assign(*this, other);
    Window->Assign(*other.Window);
    Connection->Assign(*other.Connection);
    // Name has changed by now, so this is the new name's folder. It is made here because
    // InExistingFolder gives no file name until the folder exists.
    const QString folder = GetFolder();
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        MakePrivatePath(folder);
}

void TSSession::DeleteCache()
{
    const QString fileName = GetCacheFilename();
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        QFile::remove(fileName);
}

bool TSSession::IsDatabaseListed(const QString &name) const
{
    if (Connection->Database.isEmpty())
        return true;
    for (const QString &item : Connection->Database.split(u','))
        if (item.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TSSession::GetDatabase() const
{
    QString database;
    try {
        database = TUURI(Window->GetAddress()).Database;
    } catch (const EConvertError &) {
        // A stored address that no longer parses names no database.
    }
    // The address's database counts only when the list allows it: with the list "shop" and an
    // address naming "old" the result is "shop". When no list is set, even the empty name of a
    // broken address is returned.
    if (IsDatabaseListed(database))
        return database;
    return Connection->Database;
}

void TSSession::LoadFromRegistry()
{
    if (!registry_)
        return;
    Settings().LoadKey(*this, *registry_, GetRegistryKey());
    Connection->LoadFromRegistry(*registry_);
    Window->LoadFromRegistry(*registry_);

    const QString icon = GetIconFilename();
    IconFile = !GetFolder().isEmpty() && QFileInfo(icon).isFile() ? icon : QString();
    ImageIndex = StandardImage;
    if (owner_)
        owner_->AppendSessionIcon(*this);

    Window->Bookmarks->Clear();
    Window->Bookmarks->LoadFromXML(GetBookmarksNode());
}

void TSSession::SaveToRegistry()
{
    if (!registry_)
        return;
    Settings().SaveKey(*this, *registry_, GetRegistryKey());
    Window->SaveToRegistry(*registry_);
    // The layout goes into the desktop document only when that one is loaded, and the destructor
    // writes the file later. The list's destructor relies on this by saving before it clears.
    if (desktop_.loaded) {
        QDomElement desktop = GetDesktopNode();
        Window->SaveToXML(desktop);
    }
    Connection->SaveToRegistry(*registry_);
}

void TSSession::SaveToXML(QDomElement &sessionsNode)
{
    QDomElement element;
    // There is no early exit, so the last of several matching elements is taken. Case is ignored,
    // as in registry keys.
    for (QDomElement e = sessionsNode.firstChildElement(u"session"_s); !e.isNull();
         e = e.nextSiblingElement(u"session"_s))
        if (e.attribute(u"name"_s).compare(Name, Qt::CaseInsensitive) == 0)
            element = e;
    if (element.isNull()) {
        element = sessionsNode.ownerDocument().createElement(u"session"_s);
        sessionsNode.appendChild(element);
    }
    element.setAttribute(u"name"_s, Name);
    Settings().SaveToXML(*this,
                         [&element](const QString &path, const QString &text) { SetTextAt(element, path, text); });
    QDomElement connection = ElementAt(element, u"connection"_s);
    Connection->SaveToXML(connection);
}

QDomElement TSSession::GetBookmarksNode()
{
    if (!bookmarks_.loaded)
        LoadDocument(bookmarks_, GetBookmarksFilename(), QString());
    return bookmarks_.Root(u"bookmarks"_s);
}

QDomElement TSSession::GetDesktopNode()
{
    if (!desktop_.loaded)
        LoadDocument(desktop_, GetDesktopFilename(), u"utf-8"_s);
    QDomElement root = desktop_.Root(u"desktop"_s);
    // A document without a version is upgraded in two steps. The first call copies "databases"
    // below "databrowser" and sets the version; the next call finds the version and removes the
    // original. Setting the version before this test would skip the copy.
    if (root.hasAttribute(u"version"_s)) {
        const QDomElement old = root.firstChildElement(u"databases"_s);
        if (!old.isNull())
            root.removeChild(old);
    } else {
        const QDomElement databases = ElementAt(root, u"databases"_s);
        ElementAt(root, u"databrowser"_s).appendChild(databases.cloneNode(true));
    }
    root.setAttribute(u"version"_s, u"1.1"_s);
    return root;
}

QDomElement TSSession::GetHistoryNode()
{
    if (!history_.loaded)
        LoadDocument(history_, GetHistoryFilename(), u"utf-8"_s);
    QDomElement root = history_.Root(u"history"_s);
    root.setAttribute(u"version"_s, u"1.0"_s);
    return root;
}

// The name goes into the cipher, so a stored text belongs to it and cannot be expected to decrypt
// after a rename. The "::vx::" is needed because the method hides the free function of the same
// name.
QString TSSession::EncryptPassword(const QString &password, quint64 keyNumber) const
{
    return ::vx::EncryptPassword(Name, password, keyNumber);
}

std::optional<QString> TSSession::DecryptPassword(const QString &stored, quint64 keyNumber) const
{
    return ::vx::DecryptPassword(Name, stored, keyNumber);
}

QString TSSession::ShortAddress(const QString &address) const
{
    if (!address.startsWith(u"mysql://"_s))
        return address;
    TUURI uri;
    try {
        uri = TUURI(address);
    } catch (const EConvertError &) {
        return address; // kept as it is: it cannot be told to be this session's server
    }
    QString result = address.mid(6); // without "mysql:"
    if (uri.Host.compare(Connection->Host, Qt::CaseInsensitive) == 0 && int(uri.Port) == Connection->Port) {
        result = result.mid(2);
        const qsizetype slash = result.indexOf(u'/');
        result = slash < 0 ? QString() : result.mid(slash);
    }
    return result;
}

QString TSSession::FullAddress(const QString &text) const
{
    QString result = text;
    if (result.startsWith(u'/') && !result.startsWith(u"//"_s)) {
        QString server = u"//"_s + Connection->Host;
        if (Connection->Port != 3306)
            server += u':' + QString::number(Connection->Port);
        result = server + result;
    }
    if (result.startsWith(u"//"_s))
        result = u"mysql:"_s + result;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Settings file
void LoadSessionFromIni(TSSession &session, const IniFile &file, const QString &section)
{
    TSSession::Settings().Load(session, file, section);
    session.Autostart = file.ReadString(section, u"Autostart"_s, session.Autostart);
    // The escaped key wins when it exists, as the plain one then holds the SQL flattened to one
    // line.
    if (file.ValueExists(section, kAutostartEscaped))
        session.Autostart = UnescapeLines(file.ReadString(section, kAutostartEscaped, QString()));
    session.Window->LoadFromIni(file, section + u"_AllInOne"_s);
    session.Connection->LoadFromIni(file, section + u"_Connection"_s);
}

void SaveSessionToIni(TSSession &session, IniFile &file, const QString &section)
{
    TSSession::Settings().Save(session, file, section);
    // An INI line cannot hold line breaks: SQL of several lines goes escaped into a key of its
    // own, and the plain key keeps one line for readers that do not know that key.
    if (session.Autostart.contains(u'\n') || session.Autostart.contains(u'\r')) {
        file.WriteString(
            section, u"Autostart"_s,
            QString(session.Autostart).replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' '));
        file.WriteString(section, kAutostartEscaped, EscapeLines(session.Autostart));
    } else {
        file.WriteString(section, u"Autostart"_s, session.Autostart);
        // A key left from an earlier save would win over the plain one when the file is loaded.
        file.DeleteKey(section, kAutostartEscaped);
    }
    session.Window->SaveToIni(file, section + u"_AllInOne"_s);
    session.Connection->SaveToIni(file, section + u"_Connection"_s);
}

void LoadSessionFromRegFile(TSSession &session, const IniFile &file, const QString &section)
{
    // The old export holds the limit once, at its root, so it is not looked up in the session's
    // section as the connection is. A missing value keeps the present one.
    session.DefaultLimit =
        quint8(ReadRegExportDWord(file, kOldExportRoot, Quoted(u"DataLimit"_s), session.DefaultLimit));
    session.Connection->LoadFromRegFile(file, section);
}

} // namespace vx
