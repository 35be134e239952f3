#pragma once

// Reading files whose names come from outside (a file named in another file,
// a file the user picked): only regular files are read, never a folder, a
// device or a pipe (a pipe would be waited on for ever, a device read
// without end), and only up to a size that fits what the file is read as.

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/String.h"

// Why such a file was not read.
enum class FileRefusal {
    None,
    CannotOpen, // missing, unreadable, a link that leads nowhere or in a loop
    Folder,
    NotAFile, // a device, a pipe or a socket
    TooLarge, // more than its limit, also when it grows past it while read
    ReadFailed,
};

// No limit but the file's own size.
constexpr uint64_t noFileSizeLimit = std::numeric_limits<uint64_t>::max();

// Opens path for reading when it names a regular file of at most limit
// bytes, without ever waiting on a pipe; null, with the refusal when asked
// for, otherwise. The caller closes the file.
std::FILE* openRegularFile(const String& path, uint64_t limit, FileRefusal* refusal = nullptr);

// Reads the regular file at path whole into bytes, at most limit bytes;
// the refusal otherwise (None on success), with bytes empty.
FileRefusal readRegularFile(const String& path, uint64_t limit, std::vector<unsigned char>& bytes);

// Whether path names a regular file of at most limit bytes, the refusal
// otherwise; nothing is opened.
FileRefusal checkRegularFile(const String& path, uint64_t limit);

// The refusal as the rest of a sentence about the file: "could not be
// opened", "is a folder", "is a device or a pipe, not a regular file", "is
// larger than 64 MB", "could not be read"; "" for None.
String refusalText(FileRefusal refusal, uint64_t limit);
