#pragma once

// The bookmarks of a session, kept in its Bookmarks.xml. QtCore and QtXml only.

#include "settings/Bookmark.h"

#include <QDomElement>
#include <QString>

#include <memory>
#include <vector>

namespace vx {

class TSSession;
class TSWindow;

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

} // namespace vx
