#pragma once

#include "core/Array.h"

class Face;
class Material;
class SceneObjectManager;
class Shape;

// How the two scene writers number what they write, so that the numbers in
// a file name only what the file holds.

// The materials a scene file writes, each numbered by its place in the list
// (its index); every other material of the scene and the default material
// get -1. The list: the scene's materials, or with selectedOnly the
// distinct materials of the faces of the selected meshes among shapes (by
// their flags), in order of first use, without the default material.
Array<Material*> numberWrittenMaterials(SceneObjectManager& objects, const Array<Shape*>& shapes, bool selectedOnly);

// A face is written when it has at least three corners.
bool isWrittenFace(const Face* face);
// index := list position for vertices and edges (and the level meshes); the
// written faces are numbered in order, the others get -1.
void numberWrittenElements(Shape* shape);
// Whether the face is a written face of shape (its number names it there).
bool isWrittenFaceOf(const Shape* shape, const Face* face);

// Whether element stands at its index in list.
template <class T>
bool isElementAt(const Array<T*>& list, const T* element)
{
    return element && element->index >= 0 && element->index < list.count && list.data[element->index] == element;
}

// Whether object is in written, at the place its key names.
bool isWrittenObject(const Array<Shape*>& written, const Shape* object);

// The objects a scene file writes, numbered in the order they are taken:
// an object's key is its place in list. Made, it sets the key of every
// object of the scene to -1, so that nothing unwritten is named.
struct WrittenObjects {
    Array<Shape*> list;

    explicit WrittenObjects(SceneObjectManager& objects);
    void take(Shape* object);
    bool has(const Shape* object) const { return isWrittenObject(list, object); }
};
