/*
 * Keeps the scene's shapes in four role lists and brings the bounds, the selection and the window
 * flags in line whenever those lists change. Single shapes, batches and removals each edit the
 * lists first and call updateBounds last, because it reads modelShapes and uvShapes and then has
 * the clip planes fitted. Queries filter a list into a new array, so callers may change the scene
 * while walking the result. Switching spaces parks the selection in a record per space, and
 * clearing the scene gathers the shapes from all lists before releasing them.
 */
#include "scene/objects/SceneObjectManager.h"

#include <unordered_set>

#include "mesh/SelectionGroup.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"
#include "shapes/TransformSet.h"

namespace {

bool isHidden(const Shape* shape) { return (shape->flags & ElementFlags::Hidden) != 0; }

bool isLocked(const Shape* shape) { return (shape->display & DisplayFlags::Locked) != 0; }

// The role lists of a shape (all but allShapes).
void appendToRoleLists(SceneObjectManager& manager, Shape* shape)
{
    const int kind = shape->shapeKind();
    if (kind == ShapeKind::TextureProxy) {
        manager.uvShapes.appendUnique(shape);
    } else {
        // A light is a model shape as well, so it counts in the model bounds and in the model
        // space queries.
        manager.modelShapes.appendUnique(shape);
        if (kind == ShapeKind::Light)
            manager.lights.appendUnique(shape);
    }
}

// Appends to list, in order, each of shapes that wants says belongs there
// and that list does not hold yet; one pass over each list, however many
// shapes join.
template <class Wants>
void appendMissing(Array<Shape*>& list, const Array<Shape*>& shapes, Wants wants)
{
    if (shapes.count == 0)
        return;
    std::unordered_set<const Shape*> held;
    held.reserve(size_t(list.count) + size_t(shapes.count));
    for (int32_t i = 0; i < list.count; ++i)
        held.insert(list[i]);
    // The insert runs only for wanted shapes and fails for one already held, which also catches
    // repeats within shapes: {A, B} joined by {B, C, C} becomes {A, B, C}.
    for (int32_t i = 0; i < shapes.count; ++i)
        if (wants(shapes[i]) && held.insert(shapes[i]).second)
            list.append(shapes[i]);
}

// Drops the shapes of list that keep does not take, keeping the order of
// the rest.
template <class Keep>
void keepOnly(Array<Shape*>& list, Keep keep)
{
    // Packs the list in place; kept never passes i, so no unread entry is overwritten. Dropping B
    // from {A, B, C, D} moves C and D down and sets the count to 3. The dropped shapes are not
    // released here.
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
        if (keep(list[i]))
            list[kept++] = list[i];
    list.count = kept;
}

void filterShapes(const Array<Shape*>& source, bool includeHidden, bool includeLocked, Array<Shape*>& out)
{
    // Results are added to whatever out already holds. A shape both hidden and locked passes only
    // when both include arguments are true.
    for (int32_t i = 0; i < source.count; ++i) {
        Shape* shape = source[i];
        if ((includeHidden || !isHidden(shape)) && (includeLocked || !isLocked(shape)))
            out.append(shape);
    }
}

void extendBox(const Point3D& p, Point3D& low, Point3D& high)
{
    low.x = p.x < low.x ? p.x : low.x;
    low.y = p.y < low.y ? p.y : low.y;
    low.z = p.z < low.z ? p.z : low.z;
    high.x = p.x > high.x ? p.x : high.x;
    high.y = p.y > high.y ? p.y : high.y;
    high.z = p.z > high.z ? p.z : high.z;
}

// The box of the shapes' axis origins and vertices; an empty list keeps it.
void boxOf(const Array<Shape*>& shapes, Point3D& low, Point3D& high)
{
    if (shapes.count == 0)
        return;
    // Starts from a real point instead of zero, which would pull the world origin into each box. A
    // shape with its axis at x = 5 and one vertex at x = 7 gives 5 to 7.
    low = shapes[0]->axisOrigin;
    high = shapes[0]->axisOrigin;
    for (int32_t i = 0; i < shapes.count; ++i) {
        const Shape* shape = shapes[i];
        extendBox(shape->axisOrigin, low, high);
        for (int32_t v = 0; v < shape->vertices.count; ++v)
            extendBox(*shape->vertices[v], low, high);
    }
}

// A missing manipulator vertex is stored as a default point, and placeAt skips it on the way back,
// so a frame without vertices passes through setSpace unharmed.
Point3D positionOf(const Vertex* vertex) { return vertex ? Point3D(vertex->x, vertex->y, vertex->z) : Point3D(); }

void placeAt(Vertex* vertex, const Point3D& p)
{
    if (!vertex)
        return;
    vertex->x = p.x;
    vertex->y = p.y;
    vertex->z = p.z;
}

SpaceSelection* spaceSelectionOf(SceneSelectionManager& selection, int32_t space)
{
    // Finds the record by its space number; null means that space has not been left yet.
    for (int32_t i = 0; i < selection.spaceSelections.count; ++i)
        if (selection.spaceSelections[i]->space == space)
            return selection.spaceSelections[i];
    return nullptr;
}

} // namespace

SceneObjectManager::SceneObjectManager(Scene* scene) : sceneRecord(scene) {}

SceneObjectManager::~SceneObjectManager()
{
    for (int32_t i = 0; i < selectionGroups.count; ++i)
        delete selectionGroups[i];
}

void SceneObjectManager::addShape(Shape* shape)
{
    appendToRoleLists(*this, shape);
    SceneSelectionManager* selection = sceneRecord->selectionManager;
    selection->setSelectionMode(SelectionMode::Object);
    // Everything is deselected here, so a caller that wants the new shape selected has to flag it
    // after this call, as createSphere does.
    selection->clearSelection();
    allShapes.appendUnique(shape);
    needsRedrawFlag = true;
    sceneRecord->applicationManager->shapeWindowsDirty = true;
    updateBounds();
}

void SceneObjectManager::addShapes(const Array<Shape*>& shapes)
{
    // each list takes its shapes in the order appendToRoleLists gives them
    const auto isProxy = [](const Shape* shape) { return shape->shapeKind() == ShapeKind::TextureProxy; };
    appendMissing(uvShapes, shapes, isProxy);
    appendMissing(modelShapes, shapes, [&](const Shape* shape) { return !isProxy(shape); });
    appendMissing(lights, shapes, [](const Shape* shape) { return shape->shapeKind() == ShapeKind::Light; });
    // Takes each kind, so a repeated shape is the only thing left out.
    appendMissing(allShapes, shapes, [](const Shape*) { return true; });
    needsRedrawFlag = true;
    sceneRecord->applicationManager->shapeWindowsDirty = true;
    updateBounds();
}

void SceneObjectManager::removeShapes(const Array<Shape*>& shapes, bool release)
{
    // one pass over each list, however many shapes leave; the lists hold
    // each shape once, so dropping every occurrence drops the first
    std::unordered_set<const Shape*> leaving;
    leaving.reserve(size_t(shapes.count));
    for (int32_t i = 0; i < shapes.count; ++i)
        leaving.insert(shapes[i]);
    const auto stays = [&](const Shape* shape) { return leaving.count(shape) == 0; };
    keepOnly(allShapes, stays);
    keepOnly(modelShapes, stays);
    keepOnly(lights, stays);
    // the proxies of the leaving shapes leave the UV view too; the proxy
    // upkeep takes them out of allShapes later
    keepOnly(uvShapes, [&](const Shape* shape) { return stays(shape) && stays(proxySource(shape)); });
    // Releasing waits until the lists are filtered, since the filter still reads proxies and the
    // later bounds update walks the lists. The shapes argument must be the caller's own array, not
    // one of the manager's lists, which keepOnly would shorten before this loop. With release, it
    // must name each shape once, because this loop does not merge repeats as the set does.
    if (release)
        for (int32_t i = 0; i < shapes.count; ++i)
            shapes[i]->release();
    sceneRecord->selectionManager->selectionChanged(true);
    sceneRecord->applicationManager->shapeWindowsDirty = true;
    updateBounds();
}

Array<Shape*> SceneObjectManager::collectShapes(bool includeHidden, bool includeLocked) const
{
    Array<Shape*> out;
    filterShapes(allShapes, includeHidden, includeLocked, out);
    return out;
}

Array<Shape*> SceneObjectManager::shapesOfKind(int shapeKind, bool includeHidden) const
{
    Array<Shape*> out;
    // Locked shapes are included whatever the arguments; only hiding is tested.
    for (int32_t i = 0; i < allShapes.count; ++i)
        if (allShapes[i]->shapeKind() == shapeKind && (includeHidden || !isHidden(allShapes[i])))
            out.append(allShapes[i]);
    return out;
}

Array<Shape*> SceneObjectManager::shapesInSpace(bool includeHidden, bool includeLocked) const
{
    Array<Shape*> out;
    // Only 1 selects the UV shapes; each other value falls to the model shapes.
    filterShapes(space == 1 ? uvShapes : modelShapes, includeHidden, includeLocked, out);
    return out;
}

void SceneObjectManager::updateBounds()
{
    // Hidden and locked shapes count too, as the lists are read unfiltered. Until a list has its
    // first shape, its box stays at -10 to 10.
    boxOf(modelShapes, boundsMin, boundsMax);
    boxOf(uvShapes, uvBoundsMin, uvBoundsMax);
    sceneRecord->displayManager->fitClipPlanes();
}

void SceneObjectManager::appendBoundsCorners(int32_t inSpace, Array<Point3D>& corners) const
{
    const Point3D& low = inSpace == 1 ? uvBoundsMin : boundsMin;
    const Point3D& high = inSpace == 1 ? uvBoundsMax : boundsMax;
    // The first four corners go round the low x side and the last four round the high x side in
    // the same order, so corners i and i + 4 differ only in x. Entry 2, {0, 1, 1}, gives (low.x,
    // high.y, high.z).
    static const int pattern[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0},
                                      {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
    for (const auto& c : pattern)
        corners.append(Point3D(c[0] ? high.x : low.x, c[1] ? high.y : low.y, c[2] ? high.z : low.z));
}

void SceneObjectManager::setSpace(int32_t newSpace)
{
    SceneSelectionManager& selection = *sceneRecord->selectionManager;
    TransformSet& frame = *sceneRecord->toolManager->transformSet;

    // store the selection of the space being left
    SpaceSelection* left = spaceSelectionOf(selection, space);
    // The record is made on the first departure and reused afterwards, so there is one per space.
    if (!left) {
        left = new SpaceSelection;
        left->space = space;
        selection.spaceSelections.append(left);
    }
    left->vertices = selection.vertexList;
    left->edges = selection.edgeList;
    left->faces = selection.faceList;
    left->shapes = selection.shapeList;
    left->holdingShapes = selection.holdingShapeList;
    left->mode = selection.mode;
    // The frame is stored as positions, not as vertex pointers, because both spaces move the same
    // manipulator vertices.
    left->pivot = positionOf(frame.pivot);
    left->axisX = positionOf(frame.axisX);
    left->axisY = positionOf(frame.axisY);
    left->axisZ = positionOf(frame.axisZ);

    // Changed only after the save, which finds its record through the old value. Passing the
    // current space saves and then restores the same record.
    space = newSpace;

    // restore the selection of the space entered, when it has one
    const SpaceSelection* entered = spaceSelectionOf(selection, newSpace);
    // On a first visit the method ends here, so the manipulator stays in place and no selection
    // change is reported.
    if (!entered)
        return;
    selection.vertexList = entered->vertices;
    selection.edgeList = entered->edges;
    selection.faceList = entered->faces;
    selection.shapeList = entered->shapes;
    selection.holdingShapeList = entered->holdingShapes;
    selection.mode = entered->mode;
    placeAt(frame.pivot, entered->pivot);
    placeAt(frame.axisX, entered->axisX);
    placeAt(frame.axisY, entered->axisY);
    placeAt(frame.axisZ, entered->axisZ);
    // Reported last, when lists, mode and manipulator all belong to the new space.
    selection.selectionChanged(true);
}

void SceneObjectManager::addSelectionGroup(SelectionGroup* group) { selectionGroups.append(group); }

void SceneObjectManager::clearScene()
{
    // the clipboard outlives the scene on copies of what it points into
    SceneCommandManager& commands = *sceneRecord->commandManager;
    // Has to come before the shapes are released, while what the clipboard points into still
    // exists.
    commands.holdClipboard();

    // every shape once, whatever lists it is in
    Array<Shape*> gathered;
    // All four lists are needed: a light sits in three of them and must be released once, while a
    // proxy that removeShapes took out of uvShapes may remain only in allShapes.
    const Array<Shape*>* lists[] = {&uvShapes, &modelShapes, &allShapes, &lights};
    for (const Array<Shape*>* list : lists)
        appendMissing(gathered, *list, [](const Shape*) { return true; });
    uvShapes.clear();
    modelShapes.clear();
    allShapes.clear();
    lights.clear();
    // By now the lists are empty, so none of them holds a released shape.
    for (int32_t i = 0; i < gathered.count; ++i)
        gathered[i]->release();

    // Only the pointers go, as the list does not own its materials; defaultMaterial is left as it
    // is.
    materials.clear();
    for (int32_t i = 0; i < selectionGroups.count; ++i)
        delete selectionGroups[i];
    selectionGroups.clear();

    SceneApplicationManager& application = *sceneRecord->applicationManager;
    application.shapeWindowsDirty = true;

    SceneSelectionManager& selection = *sceneRecord->selectionManager;
    selection.setSelectionMode(SelectionMode::Object);
    selection.selectionChanged(true);

    commands.modelUndoStack.clear();
    commands.selectionUndoStack.clear();
    // Marked after clearing, so the empty stacks are what counts as the saved state.
    commands.modelUndoStack.markSaved();
    commands.selectionUndoStack.markSaved();

    sceneRecord->displayManager->releaseReferenceImages();

    needsRedrawFlag = true;
    needsUpdateFlag = true;
    application.updateWindowTitle();
    // With both shape lists empty the boxes keep their last values, and this call only has the
    // clip planes fitted again.
    updateBounds();
}
