#pragma once

// The side bar's bookmarks: a list of the session's bookmarks with its popup, and the
// Bookmarks menu of the main window while the window is active. Every change goes through the
// session's list, which saves Bookmarks.xml and tells every window of the session to reload;
// a chosen bookmark goes to the window by a signal.

#include <QWidget>

#include <functional>

class QListView;
class QMenu;
class QStandardItemModel;

namespace vx {

class TActionBinder;
class TSBookmark;
class TSBookmarks;

// What the pane asks its window.
struct TBookmarksSight {
    // The session's bookmark list (null without a session).
    std::function<TSBookmarks *()> Bookmarks;
    // The window's address, and the caption a new bookmark of it gets.
    std::function<QString()> Address;
    std::function<QString(const QString &)> AddressCaption;
};

class TBookmarksPane : public QWidget {
    Q_OBJECT
public:
    TBookmarksPane(QWidget *parent, TActionBinder &actions, TBookmarksSight sight);

    QListView *List() const { return fBookmarks_; }
    // The list's popup "MBookmarks".
    QMenu *PopupMenu() const { return popup_; }
    TSBookmarks *Bookmarks() const { return sight_.Bookmarks(); }

    // Fills the pane and the Bookmarks menu from the list.
    void BookmarksLoad();
    void BookmarksMenuClear();
    void BookmarksMenuBuild();
    void BookmarkMenuClick(int index);
    // The selection or the focus changed: the bookmark actions follow.
    void FBookmarksChange();
    void mbBOpenClick();
    void aBAddExecute();
    void aBEditExecute();
    void aBDeleteExecute();
    // The selected bookmark goes before the row (-1: to the end).
    void FBookmarksDragDrop(int targetRow);
    // The window becomes active or inactive: the main bookmark actions serve the pane or none.
    void BindBookmarkActions();
    void UnbindBookmarkActions();

Q_SIGNALS:
    // A bookmark was chosen: the window goes to its address.
    void OpenAddressRequested(const QString &address);

private:
    QMenu *BookmarksMenu() const;
    TSBookmark *SelectedBookmark() const;

    TActionBinder &actions_;
    TBookmarksSight sight_;
    QListView *fBookmarks_;
    QStandardItemModel *bookmarksModel_;
    QMenu *popup_;
    QAction *mbBOpen_;
};

} // namespace vx
