#pragma once

// The bookmark editor as the windows see it ("DBookmark").

#include "settings/Bookmark.h"

#include <memory>

namespace vx {

class TSBookmarks;

class TBookmarkDialog {
public:
    TBookmarkDialog() : NewBookmark(std::make_unique<TSBookmark>(nullptr)) {}
    virtual ~TBookmarkDialog();

    // The list in which the caption must be unique.
    TSBookmarks *Bookmarks = nullptr;
    // The working copy the caller assigns before each use; after OK it holds the result.
    std::unique_ptr<TSBookmark> NewBookmark;
    // True: add a bookmark; false: edit one.
    bool IsNew = true;

    virtual bool Execute() = 0;
};

} // namespace vx
