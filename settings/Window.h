#pragma once

// The stored layout of a session's client window. QtCore and QtXml only.

#include "settings/Bookmarks.h"
#include "settings/IniFile.h"
#include "settings/MRUList.h"
#include "settings/Registry.h"
#include "settings/SettingsTable.h"

#include <QDomElement>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace vx {

class TSSession;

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

} // namespace vx
