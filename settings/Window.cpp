/*
 * Holds the layout of a session's client window and moves it between memory, the registry, INI
 * files and an XML element. The table in Settings() gives each plain value its name, default and,
 * for most, XML path, and resetting, assigning, loading and saving all run through it. The column
 * widths grid and the two MRU lists are handled beside the table, the lists in the registry and
 * XML only. Address is kept in the session's short form and converted through the session; the
 * registry methods need a session, while the address methods pass text through without one.
 */
#include "settings/Window.h"

#include "settings/Session.h"
#include "settings/XMLFile.h"

#include <vector>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString kAllInOne = u"AllInOne"_s;

// Column element names of the object lists in Desktop.xml, one row per kind of list.
struct ContentList {
    const char *name;
    std::vector<const char *> columns;
};
// Variables is 7 and ContentRows 8; a list inserted before Variables without a new row stops the
// build.
static_assert(int(TContentList::Variables) == TSWindow::ContentRows - 1);
// Rows follow TContentList and names follow the column order of ContentWidths, since SaveToXML
// uses both positions as indexes into the grid. A row may hold at most ContentColumns names; the
// longest, "processes", has 8 of 10.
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

// Row 4, column 2 gives "ContentWidths_4_2", the host column of the process list. Only the numbers
// are stored, so reordering lists or columns would attach old widths to other columns.
QString ContentWidthName(int row, int column)
{
    return u"ContentWidths_"_s + QString::number(row) + u'_' + QString::number(column);
}

} // namespace

// A minimized window is stored as "Normal", but its position and size are not written, because the
// test in Settings() looks at the state itself.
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

// session_ stays null while Clear runs, so a SetAddress called during the reset stores its text as
// it is and does not call into the session.
TSWindow::TSWindow(TSSession *session) : session_(nullptr)
{
    Clear();
    session_ = session;
}

TSWindow::~TSWindow() = default;

// Built once, on the first call, and shared by all windows; the functions in it take the window as
// an argument. The plain fields have no initialisers in the class, so each needs a row here for
// Clear to give it a value. The four visibility rows without an XML path are written by SaveToXML
// as one text.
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

// Replaces both lists and the bookmarks with new objects, so pointers to the old ones are dead
// afterwards. The constructor relies on it to give the fields their first values.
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

// Bookmarks, the two lists and the session are not copied; they stay this window's own.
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
    // Registry and INI share this walk over the grid; read hides where a value comes from and
    // gives nothing for a missing one.
    for (int v = 0; v < ContentRows; ++v)
        for (int c = 0; c < ContentColumns; ++c)
            Take(read(ContentWidthName(v, c)), ContentWidths[v][c]);
}

void TSWindow::SaveContentWidths(const std::function<void(const QString &, std::optional<int>)> &write) const
{
    // Unset widths are passed on as nothing so that the caller deletes the stored value; otherwise
    // an old width would come back at the next load.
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
    // The lists have keys of their own beneath this one and are loaded even when it could not be
    // opened.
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
        // A single read cannot tell a missing name from a stored default, so two defaults are
        // tried. A missing name answers 0 and then 1 and counts as absent; a stored 0 answers 0
        // both times and is taken.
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
    // Emptied first, so saving again into the same element replaces the list rather than adding to
    // it.
    RemoveChildren(mru);
    for (const QString &address : AddressMRU->Values()) {
        QDomElement element = desktop.ownerDocument().createElement(u"address"_s);
        mru.appendChild(element);
        SetText(element, session_ ? session_->ShortAddress(address) : address);
    }
    // The text names one bar only: with several flags set, the first in this order wins, so
    // Navigator goes before Bookmarks.
    SetTextAt(desktop, u"sidebar\\visible"_s,
              NavigatorVisible    ? u"Navigator"_s
              : BookmarksVisible  ? u"Bookmarks"_s
              : FilesVisible      ? u"Explorer"_s
              : SQLHistoryVisible ? u"SQL History"_s
                                  : u"False"_s);
    for (int v = 0; v < ContentRows; ++v) {
        // Only columns with a name are written, and an unset width goes out as -1 here instead of
        // being left out.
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

} // namespace vx
