// The foundation's process-wide objects, in the order they are made during
// static initialisation. Objects made with new here are never freed.
//
// Made elsewhere, because their classes live in higher layers or need no
// code: the object pools (ObjectPool<T>::shared, constant-initialised, so
// ready before any initialiser runs), defaultMaterial and currentMaterial
// (mesh/Material.cpp, in that order, so they take Material0 and Material1),
// referenceManipulator (scene/tools/ReferenceManipulator.cpp), currentScene
// (scene/tools/SceneToolManager.cpp) and
// the ":/img/" resource bundle (registered by its own object file in the Qt
// layer).

#include "core/ImageLoaderSaver.h"
#include "core/LengthUnit.h"
#include "core/PrefItem.h"
#include "core/ProcessGlobals.h"
#include "core/String.h"

#define ZARN_VERSION "2.5.2"

String emptyString("");
PrefItem* nullPrefItem = new PrefItem(0, String(""));
LengthUnit* lengthUnit = new LengthUnit(1, 1.0);
String windowDataFileName("windowdata.dat");
String preferenceFileName("zarndata.zrp");
Array<TextureFont*> overlayFonts;
ImageLoaderSaver* imageLoaderSaver = nullptr;

const char* const versionString = ZARN_VERSION;
const char* const shortVersionString = "2.5";
const char* const fullTitle = "Tessera Zarn " ZARN_VERSION;
