#include "settings/Session.h"

#include "settings/PasswordCipher.h"
#include "settings/Preferences.h"
#include "settings/PrivateFolder.h"
#include "settings/Sessions.h"
#include "settings/URI.h"
#include "settings/XMLNodeByPath.h"

#include "access/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString kAllInOne = u"AllInOne"_s;
const QString kConnection = u"Connection"_s;
const QString kOldExportRoot = u"HKEY_CURRENT_USER\\Software\\Vellomarix"_s;

// The older version's export: value names stand in double quotes.
QString Quoted(const QString &name) { return u'"' + name + u'"'; }

bool IsControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }

// The element at a backslash path below node, made along the way when missing.
QDomElement ElementAt(const QDomElement &node, const QString &path)
{
    return XMLNodeByPath(node, path, true).toElement();
}

void RemoveChildren(QDomElement element)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
}

void SetText(QDomElement element, const QString &text)
{
    RemoveChildren(element);
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

void SetTextAt(const QDomElement &node, const QString &path, const QString &text)
{
    SetText(ElementAt(node, path), text);
}

const QString kAutostartEscaped = u"AutostartEscaped"_s;

// "\\", "\n" and "\r" for the backslash and the line breaks.
QString EscapeLines(const QString &text)
{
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

// Column element names of the object lists in Desktop.xml, one row per kind of list.
struct ContentList {
    const char *name;
    std::vector<const char *> columns;
};
static_assert(int(TContentList::Variables) == TSWindow::ContentRows - 1);
const ContentList kContentLists[TSWindow::ContentRows] = {
    {"server", {"name", "count", "size", "created"}},
    {"database", {"name", "type", "recordcount", "size", "updated", "comment"}},
    {"table", {"name", "type", "null", "default", "extras", "comment"}},
    {"hosts", {"host"}},
    {"processes", {"id", "user", "host", "database", "command", "statement", "time", "state"}},
    {"stati", {"name", "value"}},
    {"users", {"name", "fullname", "comment"}},
    {"variables", {"name", "value"}},
};

QString ContentWidthName(int row, int column)
{
    return u"ContentWidths_"_s + QString::number(row) + u'_' + QString::number(column);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Free functions

TMySQLLibraryType IntToLibraryType(int value)
{
    switch (value) {
    case 1: return ltDLL;
    case 2: return ltPHP;
    default: return ltDirect;
    }
}

int LibraryTypeToInt(TMySQLLibraryType value) { return int(value); }

QString WindowStateToStr(TSWindowState state) { return state == wsMaximized ? u"Maximized"_s : u"Normal"_s; }

TSWindowState StrToWindowState(const QString &text)
{
    if (text.compare(u"MINIMIZED"_s, Qt::CaseInsensitive) == 0)
        return wsMinimized;
    if (text.compare(u"MAXIMIZED"_s, Qt::CaseInsensitive) == 0)
        return wsMaximized;
    return wsNormal;
}

int ListViewStyleToInt(TListViewStyle style) { return int(style); }

TListViewStyle IntToListViewStyle(int value)
{
    switch (value) {
    case 0: return vsIcon;
    case 1: return vsSmallIcon;
    case 3: return vsReport;
    default: return vsList;
    }
}

QString ListViewStyleToStr(TListViewStyle style)
{
    switch (style) {
    case vsIcon: return u"Icon"_s;
    case vsList: return u"List"_s;
    case vsReport: return u"Report"_s;
    default: return u"SmallIcon"_s;
    }
}

QString SetFileAside(const QString &fileName, int errorLine, const QString &error)
{
    QString target = fileName + u".bad"_s;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = fileName + u'.' + QString::number(n) + u".bad"_s;
    const QString problem =
        u"The file \"%1\" cannot be read (line %2: %3)"_s.arg(fileName, QString::number(errorLine), error);
    if (!QFile::rename(fileName, target))
        return problem + u" and cannot be set aside."_s;
    return problem + u"; it was set aside as \"%1\"."_s.arg(target);
}

bool IsValidSessionName(const QString &name)
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return false;
    for (const QChar c : name)
        if (c == u'\\' || c == u'/' || IsControl(c))
            return false;
    return true;
}

QString SessionFolderName(const QString &name)
{
    if (name == u"."_s || name == u".."_s)
        return QString(name).replace(u'.', u"%2E"_s);
    QString result;
    for (const QChar c : name) {
        if (c == u'%' || c == u'/' || c == u'\\' || IsControl(c))
            result += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            result += c;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TSConnection

TSConnection::TSConnection(TSSession *session) : session_(session) { Settings().Reset(*this); }

const TSettingsTable<TSConnection> &TSConnection::Settings()
{
    using namespace setting;
    using C = TSConnection;
    static const TSettingsTable<C> table(
        String(u"Host", &C::Host).Xml(u"host"),
        String(u"Database", &C::Database).Xml(u"database"),
        String(u"Charset", &C::Charset).Xml(u"character_set"),
        String(u"User", &C::User).Xml(u"user"),
        Bool(u"SavePassword", &C::SavePassword, false).Xml(u"savepassword"),
        Int(u"Port", &C::Port, 3306).Xml(u"port"),
        Int(u"Timeout", &C::Timeout, 30).Xml(u"timeout"),
        Member(u"Type", &C::LibraryType, ltDirect, IntCoded(LibraryTypeToInt, IntToLibraryType))
            .Xml(u"library\\type",
                 [](const C &c) {
                     return c.LibraryType == ltDLL ? u"File"_s : c.LibraryType == ltPHP ? u"Tunnel"_s : QString();
                 }),
        String(u"LibraryFilename", &C::LibraryFilename, DefaultClientLibraryName).Xml(u"library\\filename"),
        String(u"PHPTunnelURI", &C::PHPTunnelURI).Xml(u"library\\tunnel_url"),
        Bool(u"Compression", &C::Compression, true).Xml(u"compression"),
        Bool(u"SSL", &C::SSL, false));
    return table;
}

void TSConnection::Assign(const TSConnection &other)
{
    Settings().Assign(*this, other);
    Password = other.Password;
    unreadablePwd_ = other.unreadablePwd_;
}

QString TSConnection::GetRegistryKey() const { return session_->GetRegistryKey() + u'\\' + kConnection; }

bool TSConnection::MayStorePassword() const
{
    const TSSessions *owner = session_->Owner();
    return SavePassword && (!owner || owner->Preferences().SavePasswords);
}

void TSConnection::LoadFromRegistry(Registry &registry)
{
    const TSSessions *owner = session_->Owner();
    if (owner && owner->Migrating()) {
        if (!registry.OpenKey(TSSessions::OldServersKey.toString() + u'\\' + session_->Name, false))
            return;
        Host = registry.ReadStringIfPresent(u"Host"_s).value_or(QString());
        User = registry.ReadStringIfPresent(u"User"_s).value_or(QString());
        if (const auto scrambled = registry.ReadStringIfPresent(u"Password"_s))
            Password = UnscrambleOldPassword(*scrambled);
        SavePassword = !Password.isEmpty();
        if (const auto onlyDBs = registry.ReadStringIfPresent(u"OnlyDBs"_s))
            Database = QString(*onlyDBs).replace(u';', u',');
        bool ok = false;
        if (const auto port = registry.ReadStringIfPresent(u"Port"_s); port && (port->toInt(&ok), ok))
            Port = port->toInt();
        if (const auto timeout = registry.ReadStringIfPresent(u"Timeout"_s); timeout && (timeout->toInt(&ok), ok))
            Timeout = timeout->toInt();
        registry.CloseKey();
        return;
    }

    if (!registry.OpenKey(GetRegistryKey(), false))
        return;
    // A missing host or user reads as empty, not as the value held.
    Host.clear();
    User.clear();
    Settings().Load(*this, registry);
    if (const auto plain = registry.ReadStringIfPresent(u"Password"_s))
        Password = *plain;
    unreadablePwd_.clear();
    if (const auto stored = registry.ReadStringIfPresent(u"Pwd"_s)) {
        // A value that does not decrypt here (another machine, another name) is no password:
        // the login is asked rather than garbage sent.
        const auto password = session_->DecryptPassword(*stored, MachineKeyNumber());
        Password = password.value_or(QString());
        if (!password) {
            unreadablePwd_ = *stored;
            session_->Report(u"The stored password of the session \"%1\" cannot be read on this machine; it will be "
                             u"asked at login, and the stored value is kept."_s
                                 .arg(session_->Name));
        }
    }
    registry.CloseKey();
}

void TSConnection::SaveToRegistry(Registry &registry)
{
    if (!registry.OpenKey(GetRegistryKey(), true))
        return;
    Settings().Save(*this, registry);
    bool stored = false;
    if (MayStorePassword() && Password.isEmpty() && !unreadablePwd_.isEmpty()) {
        registry.WriteString(u"Pwd"_s, unreadablePwd_);
        stored = true;
    } else if (MayStorePassword()) {
        try {
            // Without the per-user secret the store would hold a password anyone can read.
            const quint64 keyNumber = MachineKeyNumber();
            if (keyNumber == 0)
                throw EPasswordCipherError(u"the per-user secret is not available"_s);
            registry.WriteString(u"Pwd"_s, session_->EncryptPassword(Password, keyNumber));
            stored = true;
            unreadablePwd_.clear();
        } catch (const EPasswordCipherError &e) {
            session_->Report(
                u"The password of the session \"%1\" is not stored: %2"_s.arg(session_->Name, e.Message()));
            if (!unreadablePwd_.isEmpty()) {
                registry.WriteString(u"Pwd"_s, unreadablePwd_);
                stored = true;
            }
        }
    } else {
        unreadablePwd_.clear(); // the user chose not to keep a password
    }
    if (!stored)
        registry.DeleteValue(u"Pwd"_s);
    registry.DeleteValue(u"Password"_s);
    registry.CloseKey();
}

void TSConnection::LoadFromIni(const IniFile &file, const QString &section)
{
    Settings().Load(*this, file, section);
    Password = file.ReadString(section, u"Password"_s, Password);
    if (file.ValueExists(section, u"Pwd"_s)) {
        const auto password = session_->DecryptPassword(file.ReadString(section, u"Pwd"_s, QString()), 0);
        Password = password.value_or(QString());
        if (!password)
            session_->Report(
                u"The password of the session \"%1\" in the settings file cannot be read; it will be asked at login."_s
                    .arg(session_->Name));
    }
}

void TSConnection::LoadFromRegFile(const IniFile &file, const QString &section)
{
    Host = file.ReadString(section, Quoted(u"Host"_s), Host);
    User = file.ReadString(section, Quoted(u"User"_s), User);
    Password = UnscrambleOldPassword(file.ReadString(section, Quoted(u"Password"_s), QString()));
    SavePassword = !Password.isEmpty();
    if (file.ValueExists(section, Quoted(u"OnlyDBs"_s)))
        Database = file.ReadString(section, Quoted(u"OnlyDBs"_s), QString()).replace(u';', u',');
    bool ok = false;
    const int port = file.ReadString(section, Quoted(u"Port"_s), QString()).trimmed().toInt(&ok);
    if (ok)
        Port = port;
    const int timeout = file.ReadString(section, Quoted(u"Timeout"_s), QString()).trimmed().toInt(&ok);
    if (ok)
        Timeout = timeout;
}

void TSConnection::SaveToIni(IniFile &file, const QString &section)
{
    Settings().Save(*this, file, section);
    // Key number 0 mixes in no secret: whoever has the file can read the password. So it is
    // exported only when both the session and the global setting allow stored passwords.
    // A password that could not be read is not exported as an empty one.
    if (MayStorePassword() && !(Password.isEmpty() && !unreadablePwd_.isEmpty()))
        file.WriteString(section, u"Pwd"_s, session_->EncryptPassword(Password, 0));
    else
        file.DeleteKey(section, u"Pwd"_s);
}

void TSConnection::SaveToXML(QDomElement &node)
{
    Settings().SaveToXML(*this, [&node](const QString &path, const QString &text) { SetTextAt(node, path, text); });
    // The summary file is never read back: a password there would only be a copy to steal.
    for (QDomElement p = node.firstChildElement(u"password"_s); !p.isNull(); p = node.firstChildElement(u"password"_s))
        node.removeChild(p);
}

// ---------------------------------------------------------------------------------------------
// TSBookmark, TSBookmarks

TSBookmark::TSBookmark(TSBookmarks *bookmarks) : bookmarks_(bookmarks) {}

void TSBookmark::Assign(const TSBookmark &other)
{
    bookmarks_ = other.bookmarks_;
    Caption = other.Caption;
    SetURI(other.GetURI());
}

QString TSBookmark::GetURI() const
{
    const TSSession *session = bookmarks_ ? bookmarks_->Window()->Session() : nullptr;
    return session ? session->FullAddress(URI) : URI;
}

void TSBookmark::SetURI(const QString &uri)
{
    const TSSession *session = bookmarks_ ? bookmarks_->Window()->Session() : nullptr;
    URI = session ? session->ShortAddress(uri) : uri;
}

TSBookmarks::TSBookmarks(TSWindow *window) : window_(window) {}

TSBookmarks::~TSBookmarks() { Clear(); }

TSSession *TSBookmarks::Session() const { return window_->Session(); }

void TSBookmarks::Clear() { items_.clear(); }

int TSBookmarks::IndexOfCaption(const QString &caption) const
{
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        if (items_[size_t(i)]->Caption.compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TSBookmarks::IndexOf(const TSBookmark *bookmark) const { return bookmark ? IndexOfCaption(bookmark->Caption) : -1; }

TSBookmark *TSBookmarks::BookmarkByCaption(const QString &caption) const
{
    const int index = IndexOfCaption(caption);
    return index < 0 ? nullptr : items_[size_t(index)].get();
}

QDomElement TSBookmarks::GetXMLNode() const
{
    return ElementAt(Session()->GetBookmarksNode(), GetXMLNodeName());
}

void TSBookmarks::Changed() { Session()->SendEvent(typeid(TSBookmarks)); }

bool TSBookmarks::AddBookmark(const TSBookmark &bookmark)
{
    if (IndexOf(&bookmark) >= 0)
        return false;
    auto item = std::make_unique<TSBookmark>(this);
    item->Caption = bookmark.Caption;
    item->SetURI(bookmark.GetURI());
    QDomElement standard = GetXMLNode();
    QDomElement element = standard.ownerDocument().createElement(u"bookmark"_s);
    standard.appendChild(element);
    SetTextAt(element, u"caption"_s, bookmark.Caption);
    SetTextAt(element, u"uri"_s, item->URI);
    item->element_ = element;
    items_.push_back(std::move(item));
    Session()->SaveBookmarks();
    Changed();
    return true;
}

bool TSBookmarks::DeleteBookmark(const TSBookmark &bookmark)
{
    const int index = IndexOf(&bookmark);
    if (index < 0)
        return false;
    const QString caption = bookmark.Caption; // bookmark may be the item freed below
    QDomElement standard = GetXMLNode();
    for (QDomNode child = standard.lastChild(); !child.isNull();) {
        const QDomNode previous = child.previousSibling();
        if (child.isElement() && child.nodeName() == u"bookmark"_s &&
            child.firstChildElement(u"caption"_s).text().compare(caption, Qt::CaseInsensitive) == 0)
            standard.removeChild(child);
        child = previous;
    }
    Session()->SaveBookmarks();
    items_.erase(items_.begin() + index);
    Changed();
    return true;
}

void TSBookmarks::MoveBookmark(const TSBookmark &bookmark, int newIndex)
{
    const int index = IndexOf(&bookmark);
    if (index < 0 || index == newIndex)
        return;
    // Elements go by identity, not by position: "standard" may hold elements that are no item
    // (a bookmark without an address, a comment), which must stay where they are.
    QDomElement standard = GetXMLNode();
    const auto ownElement = [&standard](const TSBookmark &item) {
        return !item.element_.isNull() && item.element_.parentNode() == standard ? item.element_ : QDomElement();
    };
    TSBookmark &item = *items_[size_t(index)];
    QDomElement element = ownElement(item);
    if (element.isNull()) {
        element = standard.ownerDocument().createElement(u"bookmark"_s);
        SetTextAt(element, u"caption"_s, item.Caption);
        SetTextAt(element, u"uri"_s, item.URI);
        item.element_ = element;
    } else {
        standard.removeChild(element);
    }

    auto moved = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    size_t at = items_.size();
    if (newIndex >= 0 && newIndex < int(items_.size()))
        at = size_t(newIndex);
    items_.insert(items_.begin() + qsizetype(at), std::move(moved));

    // Before the element of the next item that has one; at the end when none follows.
    QDomElement next;
    for (size_t k = at + 1; k < items_.size() && next.isNull(); ++k)
        next = ownElement(*items_[k]);
    if (next.isNull())
        standard.appendChild(element);
    else
        standard.insertBefore(element, next);
    Session()->SaveBookmarks();
    Changed();
}

bool TSBookmarks::UpdateBookmark(const TSBookmark &bookmark, const TSBookmark &edited)
{
    const int index = IndexOf(&bookmark);
    if (index < 0)
        return false;
    const QString oldCaption = bookmark.Caption;
    const QString caption = edited.Caption;
    TSBookmark stored(this);
    stored.SetURI(edited.GetURI());
    QDomElement standard = GetXMLNode();
    for (QDomNode child = standard.lastChild(); !child.isNull(); child = child.previousSibling()) {
        if (!child.isElement() || child.nodeName() != u"bookmark"_s)
            continue;
        QDomElement element = child.toElement();
        if (element.firstChildElement(u"caption"_s).text().compare(oldCaption, Qt::CaseInsensitive) != 0)
            continue;
        SetTextAt(element, u"caption"_s, caption);
        SetTextAt(element, u"uri"_s, stored.URI);
    }
    Session()->SaveBookmarks();
    TSBookmark &item = *items_[size_t(index)];
    item.Caption = caption;
    item.URI = stored.URI;
    Changed();
    return true;
}

void TSBookmarks::LoadFromXML(const QDomElement &bookmarksNode)
{
    const QDomElement standard = bookmarksNode.firstChildElement(GetXMLNodeName());
    for (QDomElement element = standard.firstChildElement(u"bookmark"_s); !element.isNull();
         element = element.nextSiblingElement(u"bookmark"_s)) {
        const QDomElement uri = element.firstChildElement(u"uri"_s);
        if (uri.isNull())
            continue;
        auto item = std::make_unique<TSBookmark>(this);
        item->Caption = element.firstChildElement(u"caption"_s).text();
        item->URI = uri.text();
        item->element_ = element;
        items_.push_back(std::move(item));
    }
}

// ---------------------------------------------------------------------------------------------
// TSWindow

TSWindow::TSWindow(TSSession *session) : session_(nullptr)
{
    Clear();
    session_ = session;
}

TSWindow::~TSWindow() = default;

const TSettingsTable<TSWindow> &TSWindow::Settings()
{
    using namespace setting;
    using W = TSWindow;
    // Position and size are those of the normal window: a maximized one leaves them as stored.
    const auto normal = [](const W &w) { return w.WindowState == wsNormal; };
    static const TSettingsTable<W> table(
        Bool(u"AddressBarVisible", &W::AddressBarVisible, false).Xml(u"addressbar\\visible"),
        Int(u"BlobHeight", &W::BlobHeight, 100).Xml(u"datagrid\\blobeditor\\height"),
        Bool(u"BookmarksVisible", &W::BookmarksVisible, false),
        Int(u"DataHeight", &W::DataHeight, 150).Xml(u"datagrid\\height"),
        String(u"FilesFilter", &W::FilesFilter, u"*.sql"_s).Xml(u"sidebar\\explorer\\files\\filter"),
        Bool(u"FilesVisible", &W::FilesVisible, false),
        Int(u"FoldersHeight", &W::FoldersHeight, 100).Xml(u"sidebar\\explorer\\folders\\height"),
        Int(u"Height", &W::Height, 0).WrittenOnlyIf(normal).Xml(u"height"),
        Int(u"Left", &W::Left, 0).WrittenOnlyIf(normal).Xml(u"left"),
        Int(u"NavigatorWidth", &W::NavigatorWidth, 150).Xml(u"sidebar\\width"),
        Member(u"ListViewStyle", &W::ListViewStyle, vsReport, IntCoded(ListViewStyleToInt, IntToListViewStyle))
            .Xml(u"objectbrowser\\style", [](const W &w) { return ListViewStyleToStr(w.ListViewStyle); }),
        Int(u"LogHeight", &W::LogHeight, 80).Xml(u"sqllog\\height"),
        Bool(u"LogVisible", &W::LogVisible, false).Xml(u"sqllog\\visible"),
        Bool(u"NavigatorVisible", &W::NavigatorVisible, true),
        Bool(u"SQLHistoryVisible", &W::SQLHistoryVisible, false),
        Int(u"ToolBarRefresh", &W::ToolBarRefresh, 1)
            .Xml(u"toolbar\\refresh", [](const W &w) { return w.ToolBarRefresh != 0 ? u"All"_s : QString(); }),
        Int(u"Top", &W::Top, 0).WrittenOnlyIf(normal).Xml(u"top"),
        Int(u"Width", &W::Width, 0).WrittenOnlyIf(normal).Xml(u"width"),
        // Stored as the full address; the XML keeps the short form.
        Property<W, QString>(
            u"URI", [](const W &w) { return w.GetAddress(); }, [](W &w, const QString &v) { w.SetAddress(v); },
            QString(), StringCodec())
            .Xml(u"address", [](const W &w) { return w.Address; }),
        Member(u"WindowState", &W::WindowState, wsNormal,
               TextCoded<TSWindowState>([](const TSWindowState &v) { return WindowStateToStr(v); },
                                        [](const QString &text) { return std::optional(StrToWindowState(text)); }))
            .Xml(u"state"));
    return table;
}

void TSWindow::Clear()
{
    Settings().Reset(*this);
    for (auto &row : ContentWidths)
        for (int &width : row)
            width = -1;
    AddressMRU = std::make_unique<TMRUList>(10);
    FilenameMRU = std::make_unique<TMRUList>(10);
    Bookmarks = std::make_unique<TSBookmarks>(this);
}

void TSWindow::Assign(const TSWindow &other)
{
    Settings().Assign(*this, other);
    for (int v = 0; v < ContentRows; ++v)
        for (int c = 0; c < ContentColumns; ++c)
            ContentWidths[v][c] = other.ContentWidths[v][c];
}

QString TSWindow::GetRegistryKey() const { return session_->GetRegistryKey() + u'\\' + kAllInOne; }

QString TSWindow::GetAddress() const { return session_ ? session_->FullAddress(Address) : Address; }

void TSWindow::SetAddress(const QString &address) { Address = session_ ? session_->ShortAddress(address) : address; }

// The widths grid: a value per set width (above 0), none for the others.
void TSWindow::LoadContentWidths(const std::function<std::optional<int>(const QString &)> &read)
{
    for (int v = 0; v < ContentRows; ++v)
        for (int c = 0; c < ContentColumns; ++c)
            Take(read(ContentWidthName(v, c)), ContentWidths[v][c]);
}

void TSWindow::SaveContentWidths(const std::function<void(const QString &, std::optional<int>)> &write) const
{
    for (int v = 0; v < ContentRows; ++v)
        for (int c = 0; c < ContentColumns; ++c)
            write(ContentWidthName(v, c), ContentWidths[v][c] > 0 ? std::optional(ContentWidths[v][c]) : std::nullopt);
}

void TSWindow::LoadFromRegistry(Registry &registry)
{
    const QString key = GetRegistryKey();
    if (registry.OpenKey(key, false)) {
        Settings().Load(*this, registry);
        LoadContentWidths([&registry](const QString &name) { return registry.ReadIntegerIfPresent(name); });
        registry.CloseKey();
    }
    LoadMRUList(registry, key + u"\\AddressBarMRU"_s, *AddressMRU);
    LoadMRUList(registry, key + u"\\FilenameMRU"_s, *FilenameMRU);
}

void TSWindow::SaveToRegistry(Registry &registry)
{
    const QString key = GetRegistryKey();
    if (registry.OpenKey(key, true)) {
        Settings().Save(*this, registry);
        SaveContentWidths([&registry](const QString &name, std::optional<int> width) {
            if (width)
                registry.WriteInteger(name, *width);
            else
                registry.DeleteValue(name);
        });
        registry.CloseKey();
    }
    SaveMRUList(registry, key + u"\\AddressBarMRU"_s, *AddressMRU);
    SaveMRUList(registry, key + u"\\FilenameMRU"_s, *FilenameMRU);
}

void TSWindow::LoadFromIni(const IniFile &file, const QString &section)
{
    Settings().Load(*this, file, section);
    LoadContentWidths([&](const QString &name) {
        const int width = file.ReadInteger(section, name, 0);
        return width == 0 && file.ReadInteger(section, name, 1) == 1 ? std::nullopt : std::optional(width);
    });
}

void TSWindow::SaveToIni(IniFile &file, const QString &section)
{
    Settings().Save(*this, file, section);
    SaveContentWidths([&](const QString &name, std::optional<int> width) {
        if (width)
            file.WriteInteger(section, name, *width);
        else
            file.DeleteKey(section, name);
    });
}

void TSWindow::SaveToXML(QDomElement &desktop)
{
    Settings().SaveToXML(*this,
                         [&desktop](const QString &path, const QString &text) { SetTextAt(desktop, path, text); });
    // The lists, the one visible side bar and the widths grid have shapes of their own.
    QDomElement mru = ElementAt(desktop, u"addressbar\\mru"_s);
    RemoveChildren(mru);
    for (const QString &address : AddressMRU->Values()) {
        QDomElement element = desktop.ownerDocument().createElement(u"address"_s);
        mru.appendChild(element);
        SetText(element, session_ ? session_->ShortAddress(address) : address);
    }
    SetTextAt(desktop, u"sidebar\\visible"_s,
              NavigatorVisible    ? u"Navigator"_s
              : BookmarksVisible  ? u"Bookmarks"_s
              : FilesVisible      ? u"Explorer"_s
              : SQLHistoryVisible ? u"SQL History"_s
                                  : u"False"_s);
    for (int v = 0; v < ContentRows; ++v) {
        const ContentList &list = kContentLists[v];
        for (int c = 0; c < int(list.columns.size()); ++c)
            SetTextAt(desktop,
                      u"objectbrowser\\"_s + QLatin1StringView(list.name) + u"\\widths\\"_s +
                          QLatin1StringView(list.columns[size_t(c)]),
                      QString::number(ContentWidths[v][c]));
    }
    QDomElement files = ElementAt(desktop, u"sqleditor\\mru"_s);
    RemoveChildren(files);
    for (const QString &file : FilenameMRU->Values()) {
        QDomElement element = desktop.ownerDocument().createElement(u"filename"_s);
        files.appendChild(element);
        SetText(element, file);
    }
}

// ---------------------------------------------------------------------------------------------
// TSSession

TSSession::TSSession(TSSessions *owner, Registry *registry, const QString &name)
    : registry_(registry), owner_(owner)
{
    Settings().Reset(*this);
    Path = QDir::currentPath() + u'/'; // the folder of the moment
    if (!name.isEmpty()) {
        Name = name;
        LoadDocument(bookmarks_, GetBookmarksFilename(), QString());
    }
    Window = std::make_unique<TSWindow>(this);
    Connection = std::make_unique<TSConnection>(this);
    if (!name.isEmpty() && registry_)
        LoadFromRegistry();
}

TSSession::~TSSession()
{
    Window.reset();
    Connection.reset();
    if (desktop_.loaded)
        SaveDocument(desktop_, GetDesktopFilename());
    if (history_.loaded) {
        const int keep = owner_ ? owner_->Preferences().LogLineCount : 200;
        QDomElement root = history_.doc.documentElement();
        while (!root.isNull() && root.childNodes().size() > keep && !root.firstChild().isNull())
            root.removeChild(root.firstChild());
        SaveDocument(history_, GetHistoryFilename());
    }
}

const TSettingsTable<TSSession> &TSSession::Settings()
{
    using namespace setting;
    using S = TSSession;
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
        qWarning("%s", qPrintable(message));
}

void TXMLFile::Load(const QString &fileName, const QString &encoding, const std::function<void(const QString &)> &report)
{
    loaded = true;
    doc = QDomDocument();
    savedText.clear();
    if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            file.close();
            QString error;
            int line = 0;
            if (doc.setContent(bytes, &error, &line)) {
                savedText = doc.toString(2);
                return;
            }
            doc = QDomDocument();
            report(SetFileAside(fileName, line, error));
        } else {
            report(u"The file \"%1\" cannot be opened: %2"_s.arg(fileName, file.errorString()));
        }
    }
    const QString declaration =
        encoding.isEmpty() ? u"version=\"1.0\""_s : u"version=\"1.0\" encoding=\"%1\""_s.arg(encoding);
    doc.appendChild(doc.createProcessingInstruction(u"xml"_s, declaration));
}

bool TXMLFile::Save(const QString &fileName, const std::function<void(const QString &)> &report)
{
    if (fileName.isEmpty())
        return true;
    const QString text = doc.toString(2);
    if (text == savedText && QFileInfo::exists(fileName))
        return true;
    QSaveFile file(fileName);
    // Bookmarks, layout and the statement history are the user's own: never readable by others.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text.toUtf8()) < 0 || !file.commit()) {
        report(u"The file \"%1\" cannot be written: %2"_s.arg(fileName, file.errorString()));
        return false;
    }
    savedText = text;
    return true;
}

QDomElement TXMLFile::Root(const QString &name)
{
    QDomElement root = doc.firstChildElement(name);
    if (root.isNull()) {
        root = doc.createElement(name);
        doc.appendChild(root);
    }
    return root;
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
    if (desktop_.loaded) {
        QDomElement desktop = GetDesktopNode();
        Window->SaveToXML(desktop);
    }
    Connection->SaveToRegistry(*registry_);
}

void TSSession::SaveToXML(QDomElement &sessionsNode)
{
    QDomElement element;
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
        file.DeleteKey(section, kAutostartEscaped);
    }
    session.Window->SaveToIni(file, section + u"_AllInOne"_s);
    session.Connection->SaveToIni(file, section + u"_Connection"_s);
}

void LoadSessionFromRegFile(TSSession &session, const IniFile &file, const QString &section)
{
    session.DefaultLimit =
        quint8(ReadRegExportDWord(file, kOldExportRoot, Quoted(u"DataLimit"_s), session.DefaultLimit));
    session.Connection->LoadFromRegFile(file, section);
}

} // namespace vx
