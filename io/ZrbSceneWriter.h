#pragma once

#include <cstdio>

#include "core/Array.h"
#include "core/String.h"
#include "io/ZrbChunks.h"

class Face;
class Scene;
class Shape;
class ShapeInstance;

// Writes the scene, or its selected objects with the materials of the
// selected shapes, as a binary scene file at path. The file is replaced only
// when every byte was written; otherwise the previous file stays and the
// result is false (reason, when given, says why).
bool writeZrbScene(const String& path, Scene& scene, bool selectedOnly, String* reason = nullptr);

// The body of writeZrbScene onto an open file (the registered "zrb" writer);
// false when a write failed.
bool writeZrbSceneToFile(std::FILE* file, const String& path, Scene& scene, bool selectedOnly);

// One "SHAP" (shape) or "TEXP" (UV proxy) chunk; nothing for other kinds.
// The object's key must hold its object number; the faces of fewer than
// three corners are left out and the others numbered in their order.
void writeZrbShapeChunk(ZrbOutput& stream, Shape* shape);
void writeZrbInstanceChunk(ZrbOutput& stream, ShapeInstance* instance);
void writeZrbDisplayInfo(ZrbOutput& stream, Shape* object);
void writeZrbPropertyInfo(ZrbOutput& stream, Shape* object);
void writeZrbAxis(ZrbOutput& stream, Shape* object);
