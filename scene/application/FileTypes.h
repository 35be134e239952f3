#pragma once

#include "core/Array.h"
#include "core/String.h"

// A file-type list, as the file dialogs take it: an extension without its
// dot followed by its description, repeated.

// Appends the writable scene and model formats, in this order: "zrb",
// "zra", "obj", "fbx", "dae", "dxf", "3ds", "fac", "rib", "stl", "pov",
// each with its description. The list is not emptied first.
void exportFileTypes(Array<String>& list);

// Appends the readable formats, in this order: "zrb", "zra", "obj", "fbx",
// "dae", "dxf", "3ds", "fac", "stl", each with its description.
void openFileTypes(Array<String>& list);

// Appends the image formats: "png" "PNG File", "jpg" "Jpeg File", "bmp"
// "Bmp File", "tif" "Tiff File", "gif" "Gif File".
void imageFileTypes(Array<String>& list);

// Appends the preference file type: "zrp" "Zarn Preferences".
void preferenceFileTypes(Array<String>& list);

// The description of an extension ("Zarn File" for "zrb"); "Not Found" for
// an extension it does not know. The comparison is exact and
// case-sensitive.
const char* fileTypeDescription(const String& extension);
