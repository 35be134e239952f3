/*
 * Numbers materials, faces and objects so that a reference can be checked against what is really
 * written. The numbers live in the index and key fields of the scene's own objects, so each
 * numbering must run before its references are checked and holds until those fields are set again.
 */
#include "io/SceneFileNumbering.h"

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"

namespace {

Array<Material*> materialsOfSelectedShapes(const Array<Shape*>& shapes)
{
    Array<Material*> list;
    for (int32_t s = 0; s < shapes.count; ++s) {
        const Shape* shape = shapes.data[s];
        if (shape->shapeKind() != ShapeKind::Shape || !(shape->flags & ElementFlags::Selected))
            continue;
        Material* last = nullptr;
        for (int32_t i = 0; i < shape->faces.count; ++i) {
            Material* m = shape->faces.data[i]->material;
            if (m == last || !m || m == defaultMaterial)
                continue;
            last = m;
            list.appendUnique(m);
        }
    }
    return list;
}

} // namespace

Array<Material*> numberWrittenMaterials(SceneObjectManager& objects, const Array<Shape*>& shapes, bool selectedOnly)
{
    Array<Material*> materials = selectedOnly ? materialsOfSelectedShapes(shapes) : objects.materials;
    // Clears old numbers first, so a material outside the list cannot pass for a written one.
    for (int32_t i = 0; i < objects.materials.count; ++i)
        objects.materials.data[i]->index = -1;
    if (defaultMaterial)
        defaultMaterial->index = -1;
    for (int32_t i = 0; i < materials.count; ++i)
        materials.data[i]->index = i;
    return materials;
}

bool isWrittenFace(const Face* face) { return face->corners.count >= 3; }

void numberWrittenElements(Shape* shape)
{
    shape->numberElements();
    int32_t next = 0;
    for (int32_t i = 0; i < shape->faces.count; ++i) {
        Face* f = shape->faces.data[i];
        // With corner counts 4, 2, 3 the faces get 0, -1, 1.
        f->index = isWrittenFace(f) ? next++ : -1;
    }
}

bool isWrittenFaceOf(const Shape* shape, const Face* face)
{
    if (!face || face->index < 0)
        return false;
    // written numbers never pass the position, so the face sits at or after it
    for (int32_t i = face->index; i < shape->faces.count; ++i)
        if (shape->faces.data[i] == face)
            return true;
    return false;
}

bool isWrittenObject(const Array<Shape*>& written, const Shape* object)
{
    // A key left from another list may be in range, so the entry at that place must be the object
    // itself.
    return object && object->key >= 0 && object->key < written.count && written.data[object->key] == object;
}

WrittenObjects::WrittenObjects(SceneObjectManager& objects)
{
    for (int32_t i = 0; i < objects.allShapes.count; ++i)
        objects.allShapes.data[i]->key = -1;
}

void WrittenObjects::take(Shape* object)
{
    // The key is taken before the append, when count is still the new object's place.
    object->key = list.count;
    list.append(object);
}
