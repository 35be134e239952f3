#pragma once

#include <cstdio>
#include <functional>

#include "core/String.h"

// Writes a file so that it is either wholly replaced or left as it was. The
// bytes go to a new temporary file in the target's folder (so that the final
// rename stays on one file system); the temporary is flushed to the disk and
// renamed over the target only when write returned true and no write
// failed. The new file keeps the target's permissions, or gets the usual
// ones (0666 less the umask) when the target is new. A target that is a
// symbolic link is written through the link.
//
// Returns true when the target holds the new contents. On failure the target
// is untouched, the temporary is gone and error, when given, holds the
// system's reason ("Permission denied", "No space left on device").
bool writeFileAtomically(const String& path, const std::function<bool(std::FILE*)>& write, String* error = nullptr);
