/*
 * Holds the bookmarks twice, as items in memory and as elements in the session's XML document, and
 * changes both together. A bookmark is found by its caption without regard to case, so callers can
 * pass a working copy instead of the stored item. Each change edits the elements and the items,
 * saves the document and sends the event last, when listeners can already read the new state.
 * Loading and clearing touch only the items and neither save nor notify.
 */
#include "settings/Bookmarks.h"

#include "settings/Session.h"
#include "settings/Window.h"
#include "settings/XMLFile.h"

namespace vx {

using namespace Qt::StringLiterals;

TSBookmarks::TSBookmarks(TSWindow *window) : window_(window) {}

TSBookmarks::~TSBookmarks() { Clear(); }

TSSession *TSBookmarks::Session() const { return window_->Session(); }

// Frees the items, so pointers handed out before become invalid; the XML elements stay.
void TSBookmarks::Clear() { items_.clear(); }

int TSBookmarks::IndexOfCaption(const QString &caption) const
{
    // Searches from the end, so the later of two equal captions wins: with "Home" at 0 and "home"
    // at 1 the result is 1. A loaded file can hold such duplicates, though AddBookmark refuses
    // them.
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        if (items_[size_t(i)]->Caption.compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TSBookmarks::IndexOf(const TSBookmark *bookmark) const { return bookmark ? IndexOfCaption(bookmark->Caption) : -1; }

// The list owns the result. It survives MoveBookmark, which moves only the owning pointer, but not
// DeleteBookmark or Clear.
TSBookmark *TSBookmarks::BookmarkByCaption(const QString &caption) const
{
    const int index = IndexOfCaption(caption);
    return index < 0 ? nullptr : items_[size_t(index)].get();
}

QDomElement TSBookmarks::GetXMLNode() const { return ElementAt(Session()->GetBookmarksNode(), GetXMLNodeName()); }

void TSBookmarks::Changed() { Session()->SendEvent(typeid(TSBookmarks)); }

bool TSBookmarks::AddBookmark(const TSBookmark &bookmark)
{
    if (IndexOf(&bookmark) >= 0)
        return false;
    auto item = std::make_unique<TSBookmark>(this);
    item->Caption = bookmark.Caption;
    // Goes through the full address because the given bookmark may belong to another list or to
    // none; the item then gets this session's short form.
    item->SetURI(bookmark.GetURI());
    QDomElement standard = GetXMLNode();
    QDomElement element = standard.ownerDocument().createElement(u"bookmark"_s);
    standard.appendChild(element);
    SetTextAt(element, u"caption"_s, bookmark.Caption);
    SetTextAt(element, u"uri"_s, item->URI);
    // MoveBookmark later finds the element through this link.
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
        // Fetched before the removal, because a removed node has no siblings left to continue
        // from.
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
    // Gives the item's element only while it is a child of "standard"; insertBefore needs such a
    // child as its reference. A null element means the item has none there.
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
    // newIndex counts in the list without the moved item. Moving A in A B C D to 2 leaves B C D
    // and gives B C A D. An index outside the shortened list, such as -1 or 3 here, means the end.
    size_t at = items_.size();
    if (newIndex >= 0 && newIndex < int(items_.size()))
        at = size_t(newIndex);
    items_.insert(items_.begin() + qsizetype(at), std::move(moved));

    // Before the element of the next item that has one; at the end when none follows.
    QDomElement next;
    // In the example above the search starts behind A and finds D, so A's element goes before D's.
    // Items without an element are passed over.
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
    // A helper without an element that turns the edited address into this session's short form.
    TSBookmark stored(this);
    stored.SetURI(edited.GetURI());
    QDomElement standard = GetXMLNode();
    for (QDomNode child = standard.lastChild(); !child.isNull(); child = child.previousSibling()) {
        if (!child.isElement() || child.nodeName() != u"bookmark"_s)
            continue;
        QDomElement element = child.toElement();
        if (element.firstChildElement(u"caption"_s).text().compare(oldCaption, Qt::CaseInsensitive) != 0)
            continue;
        // The element is changed in place, so it keeps its position and the walk over its siblings
        // goes on.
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

// Appends to the items already held, so loading again needs Clear first.
void TSBookmarks::LoadFromXML(const QDomElement &bookmarksNode)
{
    const QDomElement standard = bookmarksNode.firstChildElement(GetXMLNodeName());
    for (QDomElement element = standard.firstChildElement(u"bookmark"_s); !element.isNull();
         element = element.nextSiblingElement(u"bookmark"_s)) {
        const QDomElement uri = element.firstChildElement(u"uri"_s);
        // The element stays in the document without an item. A "uri" element that is present but
        // empty does make an item.
        if (uri.isNull())
            continue;
        auto item = std::make_unique<TSBookmark>(this);
        item->Caption = element.firstChildElement(u"caption"_s).text();
        // The file holds the short form already, so it is stored directly and not through SetURI.
        item->URI = uri.text();
        item->element_ = element;
        items_.push_back(std::move(item));
    }
}

} // namespace vx
