#include "scene/ShapeSetUndo.h"

#include "scene/SceneObjectManager.h"
#include "shapes/Shape.h"

ShapeSetRecord::ShapeSetRecord(SceneObjectManager* manager, bool owns) : objectManager(manager), ownsElements(owns)
{
}

ShapeSetRecord::~ShapeSetRecord()
{
    // each distinct held shape once, at its last listing
    for (int32_t i = 0; i < held.count; ++i)
        held[i]->key = 0;
    for (int32_t i = 0; i < held.count; ++i)
        ++held[i]->key;
    for (int32_t i = 0; i < held.count; ++i) {
        Shape* shape = held[i];
        if (shape->key > 1) {
            --shape->key;
            continue;
        }
        if (!ownsElements)
            shape->clearElementArrays();
        shape->release();
    }
}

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
    for (int32_t i = 0; i < held.count; ++i) {
        objectManager->addShape(held[i]);
        live.append(held[i]);
    }
    held.clear();
}

URaddShapes::URaddShapes(SceneObjectManager* manager, bool owns) : ShapeSetRecord(manager, owns)
{
    live = manager->collectShapes(true, true);
}

bool URaddShapes::commit()
{
    const Array<Shape*> current = objectManager->collectShapes(true, true);
    for (int32_t i = 0; i < current.count; ++i)
        current[i]->key = 1;
    for (int32_t i = 0; i < live.count; ++i)
        live[i]->key = -1;
    Array<Shape*> added;
    for (int32_t i = 0; i < current.count; ++i)
        if (current[i]->key > 0)
            added.append(current[i]);
    live = added;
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
    const Array<Shape*> current = objectManager->collectShapes(true, true);
    for (int32_t i = 0; i < held.count; ++i)
        held[i]->key = -1;
    for (int32_t i = 0; i < current.count; ++i)
        current[i]->key = 1;
    Array<Shape*> removed;
    for (int32_t i = 0; i < held.count; ++i)
        if (held[i]->key < 0)
            removed.append(held[i]);
    held = removed;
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
