#pragma once

#include "core/Array.h"
#include "core/String.h"

// Bookmarks of the files the user opened or saved, kept with the recent files
// so that a later run can find and reach them again. Here a bookmark's bytes
// are the file's path as given (UTF-8); it resolves to that path, is stale
// while no file is there, and reaching the file needs no grant.

// The bookmark of path. Never fails; an empty path gives no bytes.
Array<unsigned char> makeBookmark(const String& path);

// The path a bookmark stands for, and stale when no file is there. Returns
// false and leaves both unchanged when the bytes name no path (none, or a
// NUL among them).
bool resolveBookmark(const Array<unsigned char>& bytes, String& path, bool& stale);

// Opens the file of a resolved bookmark for the read or write that follows,
// until endBookmarkAccess; always granted here.
bool beginBookmarkAccess(const String& path);
void endBookmarkAccess(const String& path);
