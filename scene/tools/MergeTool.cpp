/*
 * Turns a press, drag and release into one vertex weld. The press takes the hovered vertex, drag
 * steps look for a target through the selection buffer, and the release welds only when both ends
 * are known, then clears them for the next weld. Activation switches the scene to vertex selection
 * and deactivation restores the earlier mode, with selectionModeLocked opened around each switch
 * because allowsSelectionModeChange answers from it.
 */
#include "scene/tools/MergeTool.h"

#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/SceneManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/ToolDrawing.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URinitTool.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

// The first selected shape whose vertex list holds the vertex.
Shape* selectedShapeHolding(const Vertex* vertex)
{
    const Array<Shape*>& shapes = currentScene->selectionManager->shapeList;
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes[i]->vertices.indexOf(const_cast<Vertex*>(vertex)) >= 0)
            return shapes[i];
    // A vertex on no selected shape ends here, and the null shape later keeps mouseRelease from
    // welding it.
    return nullptr;
}

} // namespace

void MergeTool::clearPointers()
{
    startVertex = nullptr;
    targetVertex = nullptr;
    startShape = nullptr;
    targetShape = nullptr;
}

bool MergeTool::activate()
{
    Scene& scene = *currentScene;
    clearPointers();
    selectionModeLocked = true;
    scene.commandManager->pushModelRecord(new URinitTool(scene.toolManager));
    selectionModeLocked = false;
    // Read before the switch below, or deactivate would restore vertex mode instead of the earlier
    // one.
    savedSelectionMode = scene.selectionManager->mode;
    scene.selectionManager->setSelectionMode(SelectionMode::Vertex);
    selectionModeLocked = true;
    scene.window->setViewCursor(3); // the cut cursor
    if (scene.selectionManager->shapeList.count == 0)
        scene.toolManager->endTools();
    return true;
}

void MergeTool::deactivate()
{
    Scene& scene = *currentScene;
    selectionModeLocked = false;
    scene.selectionManager->selectionChanged(true);
    scene.window->setViewCursor(0); // the arrow
    scene.selectionManager->setSelectionMode(savedSelectionMode);
    clearPointers();
    selectionModeLocked = true;
}

bool MergeTool::mousePress(int, int, int button, int, int, Viewport*)
{
    if (button == MouseButtonCode::Right)
        return returnKey();
    // A press with no hovered vertex still counts as handled; the null startVertex then makes each
    // drag step return at once.
    startVertex = currentScene->selectionManager->hoverVertex;
    targetVertex = nullptr;
    startShape = nullptr;
    targetShape = nullptr;
    if (startVertex)
        startShape = selectedShapeHolding(startVertex);
    return true;
}

bool MergeTool::mouseDrag(int x, int y, Viewport*)
{
    if (!startVertex)
        return false;
    const SelectionBuffer* buffer = currentScene->displayManager->selectionBuffer;
    Geometry* element = nullptr;
    Shape* shape = nullptr;
    if (buffer)
        buffer->pickNear(x, y, generalOptions.selectionRadius, element, shape, -1);
    // Finding nothing, or something other than a vertex, leaves the last target in place, so the
    // release need not happen exactly over it. The start vertex can become the target too;
    // mouseRelease rejects that pair.
    if (element && element->kind() == GeometryKind::VertexKind && element != targetVertex) {
        targetVertex = static_cast<Vertex*>(element);
        targetShape = selectedShapeHolding(targetVertex);
    }
    needsRedrawFlag = true;
    return false;
}

bool MergeTool::mouseRelease(int, int, Viewport*)
{
    if (startVertex && targetVertex && startShape && targetShape && startVertex != targetVertex) {
        SceneCommandManager& commands = *currentScene->commandManager;
        commands.openModelGroup();
        if (startShape != targetShape) {
            Array<Shape*> pair;
            pair.append(startShape);
            pair.append(targetShape);
            // The two Vertex pointers are used again below, so combining must keep the vertex
            // objects alive; only the shape pointers are replaced.
            startShape = commands.combineShapes(pair);
            targetShape = startShape;
        }
        // Both records are built while the shape still has its two vertices, and pushed only after
        // mergeVertices has run. Built later, they would be given the welded shape.
        auto* geometry = new URChangeGeometry(startShape, true);
        Array<Shape*> shapes;
        shapes.append(startShape);
        auto* moves = new URmovePoints(startShape->vertices, shapes, false, false);
        Array<Vertex*> weld;
        weld.append(startVertex);
        weld.append(targetVertex);
        startShape->mergeVertices(weld, 0.5f);
        commands.pushModelRecord(moves);
        commands.pushModelRecord(geometry);
        commands.closeModelGroup();
        needsRedrawFlag = true;
        needsUpdateFlag = true;
    }
    clearPointers();
    selectionModeLocked = true;
    return false;
}

bool MergeTool::returnKey()
{
    currentScene->toolManager->endTools();
    return true;
}

void MergeTool::draw3D() { toolDrawing().drawMergeTool(*this); }
