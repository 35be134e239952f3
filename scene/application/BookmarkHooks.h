#pragma once

#include "core/Array.h"
#include "core/String.h"

// The platform's file bookmarks, reached from the scene layer through
// functions the program installs at start-up (the platform layer's
// makeBookmark, resolveBookmark, beginBookmarkAccess and endBookmarkAccess).
// While a hook is missing, files are reached by their plain paths and new
// bookmarks are empty.
struct BookmarkHooks {
    // The bookmark bytes of a path; none when no bookmark can be made.
    Array<unsigned char> (*make)(const String& path) = nullptr;
    // The path a bookmark stands for and whether it is stale; false when the
    // bytes name no path.
    bool (*resolve)(const Array<unsigned char>& bytes, String& path, bool& stale) = nullptr;
    // Grants access to a resolved path until endAccess; false when refused.
    bool (*beginAccess)(const String& path) = nullptr;
    void (*endAccess)(const String& path) = nullptr;
};

extern BookmarkHooks bookmarkHooks;
