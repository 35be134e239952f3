#pragma once

// POV-Ray scene descriptions, written only: global settings, the
// background, the camera of the active view, the lights, one declared
// texture per material and one mesh2 per shape, between the user's header
// and footer files. Options are those of "Pov Options" (comID 100006).

#include <cstdio>

#include "core/String.h"

class Scene;

// Writes the scene (or its selected lights and shapes) as a POV-Ray scene
// onto file. False, with the reason, only when the file could not be
// written.
bool writePov(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason);
// writePov into path, which is replaced only when the whole file was written.
bool exportPovRay(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);

// A material name as a POV-Ray identifier: spaces become "_", every
// character outside [A-Za-z0-9_] goes, and a name that would begin with a
// digit (or be empty) gets a leading "_".
String povIdentifier(const String& name);
