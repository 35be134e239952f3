#pragma once

#include <cstddef>

#include "core/String.h"

class Scene;
struct SceneContents;

// Reads an ASCII scene file into contents, apart from the live scene (which
// gives its options and shows the newer-version warning); reference images
// wait in contents until it joins the scene. A file whose first word is not
// "-Version" is not a scene file; a damaged file (the input ends inside a
// block or a record, or a number does not read where a record needs one) is
// refused. Either way the result is false with the reason, and whatever was
// built stays in contents to be released with it.
bool readZraScene(const String& path, Scene& scene, SceneContents& contents, String& reason);

// The same over bytes in memory; path gives the folder that image and
// texture paths are looked up against.
bool readZraSceneBytes(const char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                       String& reason);
