#pragma once

#include <cstdio>

#include "core/String.h"

class Scene;

// Writes the scene, or its selected objects with the materials of the
// selected shapes, as an ASCII scene file at path. The file is replaced only
// when every byte was written; otherwise the previous file stays and the
// result is false (reason, when given, says why).
//
// Left out, so that every number in the file names what the reader builds:
// shapes without vertices, edges and faces, instances whose master is not
// written, UV proxies whose source is not written, and faces of fewer than
// three corners. The scene changes only in its scratch numbers and keys, and
// NaN coordinates of written vertices become 0.
bool writeZraScene(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);

// The body of writeZraScene onto an open file; false when a write failed.
bool writeZraSceneToFile(std::FILE* file, const String& path, Scene& scene, bool selectedOnly);
