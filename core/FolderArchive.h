#pragma once

#include "core/String.h"

// Folder archives ("qar"): a plain sequence of records up to the end of the
// file, no header, no count. Each record starts with a four-byte tag:
//   "EMTY"  an empty folder: unpacking it creates the target folder;
//   "FILE"  name length (uint32, little-endian), the name (a path relative
//           to the target, "/" between folders, no terminator), data length
//           (uint32, little-endian), the data;
//   any other four bytes are skipped and the next four read as a tag.
// A file whose name ends in ".qar" is itself an archive: once the outer
// archive has been read, it is unpacked into the folder of its path without
// ".qar" and then deleted.

// Longest record name unpackFolderArchive accepts.
constexpr int folderArchiveMaxName = 4096;
// Nested archives deeper than this stay as files.
constexpr int folderArchiveMaxNesting = 32;

// Unpacks archive into the folder target (made when missing), then its
// nested archives. A name is refused, and its data skipped, when it is empty,
// absolute, longer than folderArchiveMaxName, holds a ".." component, a
// backslash or a NUL, or resolves (through existing links) outside target;
// nothing is ever written outside target. A length beyond the bytes left
// ends the archive without allocating: a file cut short keeps the bytes
// present. A missing archive unpacks nothing. No result, no message.
void unpackFolderArchive(const String& archive, const String& target);

// Creates the folder path and its missing parents; nothing when it is a
// folder already. The outcome is not reported.
void makeDirectoryPath(const String& path);

// A path in folder that no file has yet: folder, "/" unless it ends in one,
// "TEMP_", ten letters "a" to "z" from rand(), ".", extension. An empty
// folder text gives a name in "/".
String uniqueTempFileName(const String& folder, const String& extension);
