#include "scene/undo/ShapeSetUndo.h"

#include <unordered_set>

#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"

namespace {

// The shapes of `from`, in its order, that `in` does not list. Neither list
// is dereferenced: a shape noted before the change may have gone back to its
// pool during it (a UV proxy dropped by the proxies' upkeep).
Array<Shape*> missingFrom(const Array<Shape*>& from, const Array<Shape*>& in)
{
    const std::unordered_set<const Shape*> listed(in.data, in.data + in.count);
    Array<Shape*> missing;
    for (int32_t i = 0; i < from.count; ++i)
        if (!listed.count(from[i]))
            missing.append(from[i]);
    return missing;
}

} // namespace

ShapeSetRecord::ShapeSetRecord(SceneObjectManager* manager, bool owns) : objectManager(manager), ownsElements(owns) {}

ShapeSetRecord::~ShapeSetRecord()
{
    // elements that passed to another shape stay where they are
    if (!ownsElements)
        for (int32_t i = 0; i < held.count; ++i)
            held[i]->clearElementArrays();
    releaseEachOnce(held);
}

bool ShapeSetRecord::changesScene() const { return held.count > 0 || live.count > 0; }

void ShapeSetRecord::takeOut()
{
    held.clear();
    objectManager->removeShapes(live, false);
    held = live;
    live.clear();
}

void ShapeSetRecord::putBack()
{
    live.clear();
    if (held.count == 0)
        return;
    // elements that passed through another shape meanwhile carry its numbers
    for (int32_t i = 0; i < held.count; ++i)
        held[i]->numberElements();
    // what addShape does for each, with the selection and the bounds
    // brought up to date once
    objectManager->addShapes(held);
    SceneSelectionManager& selection = *objectManager->sceneRecord->selectionManager;
    selection.setSelectionMode(SelectionMode::Object);
    selection.clearSelection();
    live = held;
    held.clear();
}

URaddShapes::URaddShapes(SceneObjectManager* manager, bool owns) : ShapeSetRecord(manager, owns)
{
    live = manager->collectShapes(true, true);
}

bool URaddShapes::commit()
{
    live = missingFrom(objectManager->collectShapes(true, true), live);
    return true;
}

bool URaddShapes::undo()
{
    takeOut();
    return true;
}

bool URaddShapes::redo()
{
    putBack();
    return true;
}

URdeleteShapes::URdeleteShapes(SceneObjectManager* manager, bool owns) : ShapeSetRecord(manager, owns)
{
    held = manager->collectShapes(true, true);
}

bool URdeleteShapes::commit()
{
    held = missingFrom(held, objectManager->collectShapes(true, true));
    return true;
}

bool URdeleteShapes::undo()
{
    putBack();
    return true;
}

bool URdeleteShapes::redo()
{
    takeOut();
    return true;
}
