#pragma once

#include "core/Array.h"
#include "core/String.h"

struct TextureFont;

// Process-wide objects of the foundation that exist before main and live for
// the whole run. All of them are defined, in their order of creation, in
// ProcessGlobals.cpp; the ones with a class of their own are declared beside
// it: emptyString (String.h), nullPrefItem (PrefItem.h), lengthUnit
// (LengthUnit.h), imageLoaderSaver (ImageLoaderSaver.h).

// The main window's saved layout, in the "Preferences/" folder.
extern String windowDataFileName;
// The preference file, in the "Preferences/" folder.
extern String preferenceFileName;
// The view fonts; entry 0 draws every text in the views. Filled by the main
// window, empty before.
extern Array<TextureFont*> overlayFonts;

extern const char* const versionString;      // "2.5.2"
extern const char* const shortVersionString; // "2.5": the version folder in the user data
extern const char* const fullTitle;          // the main window's title
