#include "scene/URmergeShapes.h"

#include <new>

#include "core/ObjectPool.h"
#include "shapes/Shape.h"

namespace {

void copyShapes(const Array<Shape*>& shapes, Array<Shape*>& copies)
{
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* copy = new (ObjectPool<Shape>::allocate()) Shape();
        copy->copyFrom(shapes[i]);
        copies.append(copy);
    }
}

void releaseCopies(Array<Shape*>& copies)
{
    for (int32_t i = 0; i < copies.count; ++i) {
        copies[i]->clearElementArrays();
        copies[i]->release();
    }
    copies.clear();
}

bool restore(const Array<Shape*>& shapes, const Array<Shape*>& copies)
{
    if (shapes.count != copies.count)
        return false;
    for (int32_t i = 0; i < shapes.count; ++i) {
        shapes[i]->copyFrom(copies[i]);
        shapes[i]->refreshAfterEdit();
    }
    return true;
}

} // namespace

URmergeShapes::URmergeShapes(const Array<Shape*>& list) : shapes(list) { copyShapes(shapes, beforeCopies); }

URmergeShapes::~URmergeShapes()
{
    releaseCopies(beforeCopies);
    releaseCopies(afterCopies);
}

bool URmergeShapes::commit()
{
    copyShapes(shapes, afterCopies);
    return true;
}

bool URmergeShapes::undo() { return restore(shapes, beforeCopies); }

bool URmergeShapes::redo() { return restore(shapes, afterCopies); }
