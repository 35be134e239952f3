/*
 * Exchanges a shape's base positions, level displacement and shown level with the ones held here.
 * The constructor takes the state before the step, and commit has nothing to add. undo checks that
 * the record still fits, captures the live state, writes the held one and keeps the captured one
 * in its place, so redo is the same call.
 */
#include "scene/undo/URbakeLevels.h"

#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

void readPositions(const Array<Vertex*>& vertices, Array<float>& out)
{
    out.clear();
    for (int32_t i = 0; i < vertices.count; ++i) {
        out.append(vertices[i]->x);
        out.append(vertices[i]->y);
        out.append(vertices[i]->z);
    }
}

} // namespace

URbakeLevels::URbakeLevels(Shape* target)
    : shape(target), displacements(new DisplacementSnapshot), shownLevel(target->subdivision.currentLevel),
      baseVertices(target->vertices)
{
    displacements->capture(shape);
    readPositions(baseVertices, basePositions);
}

URbakeLevels::~URbakeLevels() { delete displacements; }

bool URbakeLevels::commit() { return true; }

bool URbakeLevels::undo()
{
    SubdivisionLevels& levels = shape->subdivision;
    const int32_t top = levels.levelCount() - 1;
    // The shape's count includes the base and the record's does not: a count of 4 gives top 3,
    // which must equal the record's 3.
    if (top != displacements->levelCount || shape->vertices.count != baseVertices.count)
        return false;
    // Positions go back by index, so each place must still hold the same vertex object.
    for (int32_t i = 0; i < baseVertices.count; ++i)
        if (shape->vertices[i] != baseVertices[i])
            return false;

    // Captured before the first write, or the state to return to would be lost.
    auto* current = new DisplacementSnapshot;
    current->capture(shape);
    Array<float> currentPositions;
    readPositions(baseVertices, currentPositions);
    const int32_t currentShown = levels.currentLevel;

    for (int32_t i = 0; i < baseVertices.count; ++i) {
        Vertex& v = *baseVertices[i];
        v.x = basePositions[3 * i];
        v.y = basePositions[3 * i + 1];
        v.z = basePositions[3 * i + 2];
    }
    // every face keeps its corners through a bake: each gets its own values
    // back, a vertex undisplaced then cleared
    displacements->restoreUnder(shape->faces);
    // every level's places follow, those above the shown one included
    levels.currentLevel = top;
    shape->recompute(true, true, -1);
    levels.currentLevel = shownLevel;
    shape->recompute(true, false, -1);
    shape->refreshLevels();

    delete displacements;
    displacements = current;
    basePositions = currentPositions;
    shownLevel = currentShown;
    return true;
}

bool URbakeLevels::redo() { return undo(); }
