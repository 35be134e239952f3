/*
 * Turns a path into its bytes and back, unchanged, and checks on the way back whether a regular
 * file is there; the access pair keeps no state.
 */
#include "platform/Bookmarks.h"

#include <filesystem>
#include <system_error>

Array<unsigned char> makeBookmark(const String& path)
{
    Array<unsigned char> bytes;
    for (int32_t i = 0; i < path.length() && path[i] != '\0'; ++i)
        bytes.append(static_cast<unsigned char>(path[i]));
    return bytes;
}

bool resolveBookmark(const Array<unsigned char>& bytes, String& path, bool& stale)
{
    if (bytes.count <= 0)
        return false;
    Array<char> chars;
    for (int32_t i = 0; i < bytes.count; ++i) {
        if (bytes[i] == 0)
            return false;
        chars.append(static_cast<char>(bytes[i]));
    }
    path = String(chars);
    std::error_code error;
    // With the error_code overload a failed status query gives false instead of throwing, so it
    // counts as stale, as does a directory.
    stale = !std::filesystem::is_regular_file(std::filesystem::path(path.text()), error);
    return true;
}

bool beginBookmarkAccess(const String&) { return true; }

void endBookmarkAccess(const String&) {}
