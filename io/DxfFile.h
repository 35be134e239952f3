#pragma once

// DXF text files: the 3D content (3DFACE, LINE and 3DLINE, POLYLINE
// polyface meshes) read into one shape per layer, invisible polyface edges
// dissolved again; and the exported shapes written as polyface meshes or
// 3DFACE entities followed by their wire edges as LINEs, each shape's name
// as its layer. Options are those of "Dxf Options" (comID 100002).

#include <cstddef>
#include <cstdio>

#include "core/String.h"

class Scene;
struct SceneContents;

// Reads the DXF file at path into new shapes in contents, off the scene.
// False only when the file cannot be read; an entity with a number that does
// not convert, or with a token longer than 2047 characters, is skipped and
// told in contents.notice, and the rest is kept.
bool importDxf(const String& path, Scene& scene, SceneContents& contents, String& reason);
bool readDxfBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason);

// Writes the exported shapes (scene order; the selected ones with
// selectedOnly) as DXF onto file. False when a write fails.
bool writeDxf(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
// writeDxf into path, which is replaced only when the whole file was written.
bool exportDxf(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);
