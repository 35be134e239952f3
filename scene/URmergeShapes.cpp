/*
 * Undoes and redoes an edit of a fixed list of shapes by copying whole-shape states into them, so
 * the shapes stay the same objects throughout. The constructor copies the shapes as they stand
 * before the edit and commit copies them after it; undo and redo both run restore with one of the
 * two sets. The record must therefore be built before the edit, and commit must follow the edit
 * before a redo can work.
 */
#include "scene/URmergeShapes.h"

#include <memory>
#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// Copies are appended in the order of the shapes, because restore pairs the two lists by index.
void copyShapes(const Array<Shape*>& shapes, Array<Shape*>& copies)
{
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* copy = new (ObjectPool<Shape>::allocate()) Shape();
        copy->copyFrom(shapes[i]);
        copies.append(copy);
    }
}

// The element arrays are emptied before the release, so that releasing a copy does not take along
// elements that the live shapes use.
void releaseCopies(Array<Shape*>& copies)
{
    for (int32_t i = 0; i < copies.count; ++i) {
        copies[i]->clearElementArrays();
        copies[i]->release();
    }
    copies.clear();
}

// Whether a face captured in the snapshot belongs to the shape now.
bool holdsAFaceOf(const DisplacementSnapshot& snapshot, Shape* shape)
{
    // Captured faces start at -1, so that a 1 left by an earlier test cannot count as a match.
    for (int32_t i = 0; i < snapshot.entries.count; ++i)
        if (snapshot.entries[i].face)
            snapshot.entries[i].face->mark = -1;
    shape->setFaceMarks(1);
    for (int32_t i = 0; i < snapshot.entries.count; ++i)
        if (snapshot.entries[i].face && snapshot.entries[i].face->mark == 1)
            return true;
    return false;
}

bool restore(const Array<Shape*>& shapes, const Array<Shape*>& copies)
{
    // A redo without a commit ends here: 2 shapes against 0 copies gives false and nothing is
    // changed.
    if (shapes.count != copies.count)
        return false;
    // the sculpted displacement goes with the faces to the shape they move to
    std::vector<std::unique_ptr<DisplacementSnapshot>> displaced;
    // Captured before the first copyFrom, while each shape still holds the faces its displacement
    // belongs to.
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (shapes[i]->shapeKind() != ShapeKind::Shape)
            continue;
        auto snapshot = std::make_unique<DisplacementSnapshot>();
        snapshot->capture(shapes[i]);
        if (snapshot->shape)
            displaced.push_back(std::move(snapshot));
    }
    // All shapes are copied before the search below, since a face may move to a shape later in the
    // list.
    for (int32_t i = 0; i < shapes.count; ++i) {
        shapes[i]->copyFrom(copies[i]);
        shapes[i]->refreshAfterEdit();
    }
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (shapes[i]->shapeKind() != ShapeKind::Shape)
            continue;
        for (const auto& snapshot : displaced)
            if (snapshot->shape != shapes[i] && holdsAFaceOf(*snapshot, shapes[i])) {
                // The snapshot is pointed at the face's new shape for one restore, then set back,
                // because the test above compares the next shapes with its first owner.
                Shape* from = snapshot->shape;
                snapshot->shape = shapes[i];
                snapshot->restore();
                snapshot->shape = from;
            }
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
