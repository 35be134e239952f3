#pragma once

// FACT files: a big-endian chunked model format. The writer puts one group
// per exported shape, its vertices split along texture seams by a UV proxy;
// the reader walks the chunks flat, reading positions, texture coordinates
// and faces and stepping over the rest. Options are those of "Fact Options"
// (comID 100003).

#include <cstddef>
#include <cstdio>

#include "core/String.h"

class Scene;
struct SceneContents;

// Reads the FACT file at path into new shapes in contents, off the scene.
// False, with nothing made, when the file cannot be read or ends inside a
// chunk. Elements whose lengths leave their "ELEM" chunk end that chunk;
// faces naming a missing vertex, or one vertex twice, are left out.
bool importFact(const String& path, Scene& scene, SceneContents& contents, String& reason);
bool readFactBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                   String& reason);

// Writes the exported shapes (scene order; the selected ones with
// selectedOnly) as FACT onto file; shapes without faces are left out. False
// when a write fails.
bool writeFact(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
// writeFact into path, which is replaced only when the whole file was written.
bool exportFact(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);
