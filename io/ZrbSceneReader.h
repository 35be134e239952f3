#pragma once

#include <cstddef>
#include <cstdint>

#include "core/String.h"

class Scene;
struct SceneContents;

// Reads a binary scene file into contents, apart from the live scene (which
// gives its options and shows the newer-version warning). A damaged file
// (a read or chunk past its end, a string longer than its chunk) or a file
// that does not begin with "HEAD" is refused: false with the reason, and
// whatever was built stays in contents to be released with it.
bool readZrbScene(const String& path, Scene& scene, SceneContents& contents, String& reason);

// The same over bytes in memory; path gives the folder that texture paths
// are looked up against.
bool readZrbSceneBytes(const unsigned char* data, size_t size, const String& path, Scene& scene,
                       SceneContents& contents, String& reason);
