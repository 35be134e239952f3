#pragma once

// RenderMan scene descriptions (RIB, ASCII), written only: image settings,
// the camera transformation of the active view, the lights, and each
// shape's material groups as triangles or, for a shape displayed
// subdivided, as its control cage with crease tags, between the user's
// header and footer files. Options are those of "Rib Options" (comID
// 100005).

#include <cstdio>

#include "core/String.h"

class Scene;

// Writes the scene (or its selected lights and shapes) as RIB onto file.
// Faces without a material are given the default material. False, with the
// reason, only when the file could not be written.
bool writeRib(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
// writeRib into path, which is replaced only when the whole file was written.
bool exportRib(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);
