/*
 * Lists the materials to be written and stores each one's list position in its index, after
 * resetting the indices of the scene's materials and the default material to -1.
 */
#include "io/SceneFileMaterials.h"

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/SceneObjectManager.h"
#include "shapes/Shape.h"

namespace {

Array<Material*> materialsOfSelectedShapes(const Array<Shape*>& shapes)
{
    Array<Material*> list;
    for (int32_t s = 0; s < shapes.count; ++s) {
        const Shape* shape = shapes.data[s];
        if (shape->shapeKind() != ShapeKind::Shape || !(shape->flags & ElementFlags::Selected))
            continue;
        // Neighbouring faces often share a material, so remembering the last one saves a search of
        // the list.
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
    // The reset must come before the numbering, or materials left out would keep numbers from an
    // earlier run.
    for (int32_t i = 0; i < objects.materials.count; ++i)
        objects.materials.data[i]->index = -1;
    if (defaultMaterial)
        defaultMaterial->index = -1;
    for (int32_t i = 0; i < materials.count; ++i)
        materials.data[i]->index = i;
    return materials;
}
