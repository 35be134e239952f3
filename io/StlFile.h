#pragma once

// STL files, ASCII and binary: a bare triangle soup read into one new shape
// whose coincident corners share vertices, and the exported shapes written
// as one solid of triangles moved to touch the origin from the positive
// side. Options are those of "Stl Options" (comID 100004).

#include <cstddef>
#include <cstdio>

#include "core/String.h"

class Scene;
struct SceneContents;

// The status-bar and reason texts.
extern const char* const stlEndOfFileMessage;   // "encountered unexpected end-of-file during import from stl"
extern const char* const stlManifoldMessage;    // "Every edge in your objects must have ..."
extern const char* const stlTriangulateMessage; // "Error triangulating mesh for stl export - aborting"

// Reads the STL file at path into one new shape in contents, off the scene.
// A binary file whose header, count or last record runs past its end is
// refused (false, the reason stlEndOfFileMessage); so is an ASCII file of
// which no facet could be read. An ASCII facet that cannot be read is
// skipped up to its "endfacet" and told in contents.notice.
bool importStl(const String& path, Scene& scene, SceneContents& contents, String& reason);
bool readStlBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason);

// Writes the exported shapes (scene order; the selected ones with
// selectedOnly) as STL onto file, binary or ASCII by "Export Binary".
// False, with the reason shown in the status bar, when an edge has three or
// more faces or a face does not triangulate, or when a write fails.
bool writeStl(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
// writeStl into path, which is replaced only when the whole file was written.
bool exportStl(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);
