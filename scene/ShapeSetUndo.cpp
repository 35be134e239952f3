#include "scene/ShapeSetUndo.h"

#include "scene/Scene.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "shapes/Shape.h"

namespace {

// The shapes of `from`, in its order, that `in` does not list; the scratch
// keys mark them and keep the marks.
Array<Shape*> missingFrom(const Array<Shape*>& from, const Array<Shape*>& in)
{
    for (int32_t i = 0; i < from.count; ++i)
        from[i]->key = 1;
    for (int32_t i = 0; i < in.count; ++i)
        in[i]->key = -1;
    Array<Shape*> missing;
    for (int32_t i = 0; i < from.count; ++i)
        if (from[i]->key > 0)
            missing.append(from[i]);
    return missing;
}

} // namespace

ShapeSetRecord::ShapeSetRecord(SceneObjectManager* manager, bool owns) : objectManager(manager), ownsElements(owns)
{
}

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
