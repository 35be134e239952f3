#pragma once

#include "core/Array.h"

class Material;
class SceneObjectManager;
class Shape;

// The materials a scene file writes, each numbered by its place in the list
// (its index); every other material of the scene and the default material
// get -1. The list: the scene's materials, or with selectedOnly the
// distinct materials of the faces of the selected meshes among shapes (by
// their flags), in order of first use, without the default material.
Array<Material*> numberWrittenMaterials(SceneObjectManager& objects, const Array<Shape*>& shapes, bool selectedOnly);
