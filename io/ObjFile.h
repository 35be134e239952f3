#pragma once

// Wavefront OBJ files with their MTL material libraries: polygons of any
// size, texture coordinates, objects and groups, and plain materials (three
// colours, shininess, a diffuse texture). Options are those of "Obj
// Options" (comID 100000).

#include <cstddef>
#include <cstdio>

#include "core/String.h"

class Scene;
struct SceneContents;

extern const char* const objNotTextMessage; // "not a text file"

// Reads the OBJ file at path, and the libraries it names, into new shapes
// and materials in contents, off the scene. A statement that cannot be read
// is skipped (the faces that use a skipped vertex too) and told in
// contents.notice; a file with a UTF-16 byte-order mark or NUL bytes is
// refused.
bool importObj(const String& path, Scene& scene, SceneContents& contents, String& reason);
bool readObjBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason);
// One MTL library held in memory, its materials added to contents (its
// "Default" entries to contents.defaultMaterialValues).
bool readMtlBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason);

// Writes the exported shapes as OBJ onto file and, when there are materials,
// their library beside path (replaced whole or not at all); without a
// library the OBJ file has no "mtllib" and "usemtl" lines.
bool writeObj(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
// writeObj into path, which is replaced only when the whole file was written.
bool exportObj(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);
