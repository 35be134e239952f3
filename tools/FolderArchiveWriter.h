#pragma once

#include <string>

// Packs the folder into a folder archive ("qar", see core/FolderArchive.h)
// that unpackFolderArchive turns back into the same tree: every regular
// file becomes a "FILE" record named by its path relative to folder, and
// every folder with nothing to pack becomes a nested archive
// "<folder>.qar" of one "EMTY" record. Names beginning with "." are left out;
// entries are taken in name order, so equal trees give equal archives.
// Returns false with the reason in error when a file cannot be read, a name
// or a size does not fit the format, or the archive cannot be written (an
// earlier archive at that path is then kept).
bool writeFolderArchive(const std::string& folder, const std::string& archive, std::string* error);
