/*
 * Restores several shapes together to the state before or after elements moved between them. The
 * constructor takes shallow copies, level counts and element flags, commit takes a second set once
 * the change is made, and undo and redo hand one of the two sets to the same restore routine.
 * Restoring copies the element arrays back and refreshes the levels, then puts displacement, level
 * counts and flags back in that order, because the earlier steps disturb what the later ones set.
 * The sets are matched to the shapes by position.
 */
#include "scene/undo/URmergeShapes.h"

#include <memory>
#include <new>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// Shallow copies of the shapes and their level counts.
void copyShapes(const Array<Shape*>& shapes, Array<Shape*>& copies, Array<int32_t>& levelCounts)
{
    for (int32_t i = 0; i < shapes.count; ++i) {
        // copies and levelCounts have to come in empty: entries are appended, and restore pairs
        // entry i with shape i and refuses lists of unequal length.
        Shape* copy = new (ObjectPool<Shape>::allocate()) Shape();
        copy->copyFrom(shapes[i]);
        copies.append(copy);
        levelCounts.append(shapes[i]->subdivision.levelCount());
    }
}

void releaseCopies(Array<Shape*>& copies)
{
    for (int32_t i = 0; i < copies.count; ++i) {
        // The arrays are emptied first, since the elements in them belong to the listed shapes and
        // must outlive the copy.
        copies[i]->clearElementArrays();
        copies[i]->release();
    }
    copies.clear();
}

// The flag word of every element of the shapes.
void captureFlags(const Array<Shape*>& shapes, Array<URmergeShapes::FlagWord>& out)
{
    out.clear();
    for (int32_t i = 0; i < shapes.count; ++i) {
        const Shape& shape = *shapes[i];
        for (int32_t k = 0; k < shape.vertices.count; ++k)
            out.append({shape.vertices[k], shape.vertices[k]->flags});
        for (int32_t k = 0; k < shape.edges.count; ++k)
            out.append({shape.edges[k], shape.edges[k]->flags});
        for (int32_t k = 0; k < shape.faces.count; ++k)
            out.append({shape.faces[k], shape.faces[k]->flags});
    }
}

// The saved words back; each element keeps its selected and in-use bits.
void restoreFlags(const Array<URmergeShapes::FlagWord>& words)
{
    constexpr uint16_t kept = ElementFlags::Selected | ElementFlags::InUse;
    for (int32_t i = 0; i < words.count; ++i) {
        Geometry* element = words[i].element;
        // For example, if kept were 0x0003, a current word 0x0015 and a saved word 0x0022 would
        // give 0x0001 | 0x0020 = 0x0021.
        element->flags = uint16_t((element->flags & kept) | (words[i].flags & ~kept));
    }
}

// Whether a face captured in the snapshot belongs to the shape now.
bool holdsAFaceOf(const DisplacementSnapshot& snapshot, Shape* shape)
{
    // Clears marks left at 1 by an earlier call, so that only a face the shape marks now can pass
    // the test below.
    for (int32_t i = 0; i < snapshot.entries.count; ++i)
        if (snapshot.entries[i].face)
            snapshot.entries[i].face->mark = -1;
    shape->setFaceMarks(1);
    for (int32_t i = 0; i < snapshot.entries.count; ++i)
        if (snapshot.entries[i].face && snapshot.entries[i].face->mark == 1)
            return true;
    return false;
}

bool restore(const Array<Shape*>& shapes, const Array<Shape*>& copies, const Array<int32_t>& levelCounts,
             const Array<URmergeShapes::FlagWord>& flags)
{
    if (shapes.count != copies.count || shapes.count != levelCounts.count)
        return false;
    // the sculpted displacement goes with the faces to the shape they move to
    std::vector<std::unique_ptr<DisplacementSnapshot>> displaced;
    // Captured before any element array changes hands, as copyFrom below replaces the faces the
    // snapshots are taken from.
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (shapes[i]->shapeKind() != ShapeKind::Shape)
            continue;
        auto snapshot = std::make_unique<DisplacementSnapshot>();
        snapshot->capture(shapes[i]);
        if (snapshot->shape)
            displaced.push_back(std::move(snapshot));
    }
    for (int32_t i = 0; i < shapes.count; ++i) {
        shapes[i]->copyFrom(copies[i]);
        shapes[i]->refreshAfterEdit();
    }
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (shapes[i]->shapeKind() != ShapeKind::Shape)
            continue;
        for (const auto& snapshot : displaced)
            if (snapshot->shape != shapes[i] && holdsAFaceOf(*snapshot, shapes[i])) {
                Shape* from = snapshot->shape;
                // The snapshot points at the receiving shape just for this restore; its own shape
                // comes back afterwards, since the next shapes in the loop are compared with it.
                snapshot->shape = shapes[i];
                snapshot->restore();
                snapshot->shape = from;
            }
    }
    // the refresh kept the levels the displacement of the faces leaving held
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->setLevelCount(levelCounts[i]);
    // last: the refresh and the displacement's recompute classify again
    restoreFlags(flags);
    return true;
}

} // namespace

URmergeShapes::URmergeShapes(const Array<Shape*>& list) : shapes(list)
{
    copyShapes(shapes, beforeCopies, beforeLevels);
    captureFlags(shapes, beforeFlags);
}

URmergeShapes::~URmergeShapes()
{
    releaseCopies(beforeCopies);
    releaseCopies(afterCopies);
}

bool URmergeShapes::commit()
{
    copyShapes(shapes, afterCopies, afterLevels);
    captureFlags(shapes, afterFlags);
    return true;
}

bool URmergeShapes::undo() { return restore(shapes, beforeCopies, beforeLevels, beforeFlags); }

bool URmergeShapes::redo() { return restore(shapes, afterCopies, afterLevels, afterFlags); }
