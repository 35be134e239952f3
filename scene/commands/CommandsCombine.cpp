/*
 * Merges several shapes into the first one and leaves two undo records, one for the shapes taken
 * out and one for the merge.
 */
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/undo/URmergeShapes.h"
#include "shapes/Shape.h"

Shape* SceneCommandManager::combineShapes(const Array<Shape*>& shapes)
{
    if (shapes.count == 0)
        return nullptr;
    Scene& scene = *sceneRecord;
    // both records see the scene and the shapes before the change
    auto* removal = new URdeleteShapes(scene.objectManager, false);
    auto* merge = new URmergeShapes(shapes);
    // The first shape survives and is returned: for A, B, C the scene loses B and C, and A takes
    // in both.
    Shape* first = shapes[0];
    Array<Shape*> rest;
    for (int32_t i = 1; i < shapes.count; ++i)
        rest.append(shapes[i]);
    // The others leave the scene before the merge, and the records are pushed in that same order.
    scene.objectManager->removeShapes(rest, false);
    pushModelRecord(removal);
    first->combineShapes(rest);
    pushModelRecord(merge);
    scene.selectionManager->selectionChanged(true);
    return first;
}
