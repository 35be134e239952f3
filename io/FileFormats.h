#pragma once

// The readers and writers of every file format, by extension, in the order
// the dispatchers of scene/application/SceneFileFormats.h compare them.

#include <cstddef>
#include <cstdio>

#include "core/String.h"

class Scene;
struct SceneContents;

// A reader fills contents from the file at path, off the live scene (see
// SceneReader); a writer writes onto the open temporary file that becomes
// path when it returns true (see SceneWriter).
using FormatReader = bool (*)(const String& path, Scene& scene, SceneContents& contents, String& reason);
using FormatWriter = bool (*)(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);

// The same reading over the bytes of a file held in memory; path names the
// file (its folder is where texture paths are looked up).
using FormatBytesReader = bool (*)(const unsigned char* data, size_t size, const String& path, Scene& scene,
                                   SceneContents& contents, String& reason);

struct ImportFormat {
    const char* extension;
    FormatReader read;
};

struct ExportFormat {
    const char* extension;
    FormatWriter write;
};

// The rows of the formats Zarn reads and writes so far.
extern const ImportFormat importFormats[];
extern const int importFormatCount;
extern const ExportFormat exportFormats[];
extern const int exportFormatCount;

// Registers every row with the dispatchers; the application calls it once
// at start-up.
void installSceneFormats();
