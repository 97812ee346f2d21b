/*
 * Converts a bookmark's address between the full form and the short form kept in URI, using the
 * session of its list; without a list or session the address passes unchanged.
 */
#include "settings/Bookmark.h"

#include "settings/Bookmarks.h"
#include "settings/Session.h"
#include "settings/Window.h"

namespace vx {

using namespace Qt::StringLiterals;

TSBookmark::TSBookmark(TSBookmarks *bookmarks) : bookmarks_(bookmarks) {}

void TSBookmark::Assign(const TSBookmark &other)
{
    // Must come before SetURI, which shortens for the session of this list. The XML element is not
    // copied.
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

} // namespace vx
