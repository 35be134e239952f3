/*
 * Carries out the shell and the bevel when their manipulator is activated: the mesh is edited at
 * once, and the shared TransformSet is left holding the vertices that a later drag moves. Both
 * take their input from the selection, build each geometry record before the edit it covers, and
 * push everything as one model group that begins with a URinitTool record. Shell edits first and
 * opens its group only when at least one shape accepted. Bevel opens its group before editing and
 * closes it whatever the shapes answer.
 */
#include <cstdio>
#include <unordered_set>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URchangeFaceNormals.h"
#include "scene/undo/URinitTool.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

void showMessage(const char* text)
{
    // There may be no scene record yet or no window; the message is then dropped and the caller
    // carries on.
    if (currentScene && currentScene->applicationManager->appWindow)
        currentScene->applicationManager->appWindow->showStatusPopup(String(text));
}

constexpr const char* kShellRefusal = "One or more edges doesn't have one or two adjacent faces to perform the shell "
                                      "operation.";
constexpr const char* kBevelRefusal = "One or more edges doesn't have two adjacent faces to perform the bevel "
                                      "operation.";

// The set and its mirror partners as they stand, for the moves along the
// directions that no drag records (the default amount at once, an edited
// amount): on a symmetric shape they also move old vertices, the partners of
// new ones.
void recordMovesAlongDirections(SceneCommandManager& commands, const TransformSet& set)
{
    // An empty set has nothing to move, so it adds no record to the open group.
    if (set.vertices.count > 0)
        commands.pushModelRecord(new URmovePoints(set.vertices, set.affectedShapes, true, false));
}

// The edges of the faces' outer corners, face by face, each once.
Array<Edge*> edgesOfFaces(const Array<Face*>& faces)
{
    Array<Edge*> edges;
    // Only answers whether an edge was met before; the array keeps the order of first meeting. Two
    // quads sharing an edge have 8 corners but give 7 edges.
    std::unordered_set<const Edge*> seen;
    for (int32_t i = 0; i < faces.count; ++i)
        for (int32_t c = 0; c < faces[i]->corners.count; ++c) {
            Edge* e = faces[i]->corners[c].edge;
            if (e && seen.insert(e).second)
                edges.append(e);
        }
    return edges;
}

} // namespace

// ---- Shell ------------------------------------------------------------------------

bool ShellManipulator::activate()
{
    SceneSelectionManager* query = selection();
    if (!query || !transformSet || !currentScene)
        return false;
    // Falls back from the selected objects to the selection manager's shapeList, then to the
    // object manager's shapes, so the refusal below needs all three to be empty.
    Array<Shape*> shapes = query->selectedShapes();
    if (shapes.count == 0)
        shapes = query->shapeList;
    if (shapes.count == 0)
        shapes = currentScene->objectManager->shapesInSpace(false, false);
    if (shapes.count == 0) {
        showMessage("You must select at least one object to perform a shell operation");
        return false;
    }

    TransformSet& set = *transformSet;
    set.clear();
    set.addShapes(shapes);
    // One normals record spans all the shapes, so it has to be built before the first shell call
    // changes any of them.
    auto* normals = new URchangeFaceNormals(shapes, true);
    Array<UndoCommand*> records;
    int32_t failed = 0;
    for (int32_t i = 0; i < shapes.count; ++i) {
        // Built while the shape still has its old geometry, and kept only if the shell succeeds.
        auto* record = new URChangeGeometry(shapes[i], true);
        if (shapes[i]->shell(&set)) {
            records.append(record);
            normals->countedByGeometry.append(shapes[i]);
        } else {
            // the edit left the shape as it was
            delete record;
            ++failed;
        }
    }
    // Nothing has been pushed yet, so dropping the normals record and emptying the set leaves no
    // undo step behind. If only one of three shapes refuses, the other two go on and the message
    // appears at the end.
    if (records.count == 0) {
        delete normals;
        set.clear();
        showMessage(kShellRefusal);
        return false;
    }
    SceneCommandManager& commands = *currentScene->commandManager;
    // The records wait until here because only after the loop is it known that there is something
    // to undo. The moves come last, as they need the set that the shell calls filled.
    commands.openModelGroup();
    commands.pushModelRecord(new URinitTool(currentScene->toolManager));
    for (int32_t i = 0; i < records.count; ++i)
        commands.pushModelRecord(records[i]);
    commands.pushModelRecord(normals);
    recordMovesAlongDirections(commands, set);
    commands.closeModelGroup();
    if (failed > 0)
        showMessage(kShellRefusal);

    // the drags recompute the faces around the moved skin
    set.markChangedFaces();
    beginActivation();
    constrainToScreen();
    needsRedrawFlag = true;
    return true;
}

bool ShellManipulator::mouseHover(int x, int y, Viewport* viewport)
{
    ValueManipulator::mouseHover(x, y, viewport);
    // Has to follow the base call, which may set another handle: handle 0 stays highlighted
    // wherever the mouse is. The base result is dropped and the hover counts as not handled.
    highlightedHandle = 0;
    return false;
}

// ---- Bevel ------------------------------------------------------------------------

bool BevelManipulator::activate()
{
    SceneSelectionManager* query = selection();
    if (!query || !transformSet || !currentScene)
        return false;
    const Array<Shape*> shapes = query->selectedShapes();
    const Array<Face*> faces = query->selectedFaces();
    const Array<Edge*> selectedEdges = query->selectedEdges();
    const Array<Vertex*> vertices = query->selectedVertices(false);
    std::printf("%i selected edges, %i selected faces", int(selectedEdges.count), int(faces.count));
    std::fflush(stdout);

    Array<Edge*> edges;
    // the vertices around which the bevel changes faces; none for every edge
    Array<Vertex*> reach;
    // The first non-empty kind wins: edges, then faces through their edges, then vertices, then
    // every edge of the selected objects. With 3 edges and 2 faces selected, only the 3 edges are
    // beveled. For vertices the edge list stays empty, and that is what later selects
    // bevelVertices.
    if (selectedEdges.count > 0) {
        edges = selectedEdges;
        verticesOfEdges(edges, reach);
    } else if (faces.count > 0) {
        edges = edgesOfFaces(faces);
        verticesOfEdges(edges, reach);
    } else if (vertices.count == 0) {
        if (shapes.count == 0) {
            showMessage("You must select vertices, edges, faces, or objects to bevel");
            return false;
        }
        for (int32_t s = 0; s < shapes.count; ++s)
            for (int32_t i = 0; i < shapes[s]->edges.count; ++i)
                edges.append(shapes[s]->edges[i]);
    }

    TransformSet& set = *transformSet;
    set.clear();
    beginActivation();
    // Reached when the selected objects have no edges at all; leaving before the group opens
    // avoids an empty undo step.
    if (edges.count == 0 && vertices.count == 0)
        return false;

    SceneCommandManager& commands = *currentScene->commandManager;
    commands.openModelGroup();
    commands.pushModelRecord(new URinitTool(currentScene->toolManager));
    bool refused = false;
    for (int32_t s = 0; s < shapes.count; ++s) {
        // Each shape is handed the full list, which can hold elements of the other selected shapes
        // too.
        auto* record = new URChangeGeometry(shapes[s], true, edges.count > 0 ? reach : vertices);
        // The call stands left of the || so that it runs for each shape; the other way round, one
        // refusal would skip the bevel of all later shapes.
        if (edges.count > 0)
            refused = !shapes[s]->bevelEdges(edges, &set) || refused;
        else
            shapes[s]->bevelVertices(vertices, &set);
        commands.pushModelRecord(record);
    }
    recordMovesAlongDirections(commands, set);
    commands.closeModelGroup();
    if (refused)
        showMessage(kBevelRefusal);

    // When no shape put a vertex into the set there is nothing to drag, so activation fails. The
    // pivot is computed only after all shapes have added theirs.
    if (set.vertices.count == 0)
        return false;
    set.computePivot();
    constrainToScreen();
    needsRedrawFlag = true;
    return true;
}

bool BevelManipulator::mouseHover(int x, int y, Viewport* viewport)
{
    ValueManipulator::mouseHover(x, y, viewport);
    highlightedHandle = 0;
    return false;
}
