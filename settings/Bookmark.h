#pragma once

// One bookmark of a session. QtCore and QtXml only.

#include <QDomElement>
#include <QString>

namespace vx {

class TSBookmarks;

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

} // namespace vx
