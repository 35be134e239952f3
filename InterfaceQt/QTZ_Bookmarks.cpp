/*
 * Fills the four members of bookmarkHooks, letting scene code use platform bookmarks without
 * naming them.
 */
#include "InterfaceQt/QTZ_Bookmarks.h"

#include "platform/Bookmarks.h"
#include "scene/application/BookmarkHooks.h"

void installPlatformBookmarks()
{
    bookmarkHooks.make = makeBookmark;
    bookmarkHooks.resolve = resolveBookmark;
    bookmarkHooks.beginAccess = beginBookmarkAccess;
    bookmarkHooks.endAccess = endBookmarkAccess;
}
