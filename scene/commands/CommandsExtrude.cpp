// The commands that change the topology and hand over to a value manipulator
// or to the split tool: Extrude, Shell, Split Loop and Cut. Each model change
// is one undo step; the manipulator that follows records its own drags.

#include <cstdio>

#include "core/ElementFlags.h"
#include "core/String.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URinitTool.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

const char* const kExtrudeRefusal = "You must select edges or faces to perform an extrude";
const char* const kSplitLoopRefusal = "You must select multiple edges or faces to use the split loop command";

SceneSelectionManager& selection(SceneCommandManager& commands) { return *commands.sceneRecord->selectionManager; }
SceneToolManager& toolsOf(SceneCommandManager& commands) { return *commands.sceneRecord->toolManager; }

void showMessage(SceneCommandManager& commands, const char* text)
{
    commands.sceneRecord->applicationManager->appWindow->showStatusPopup(String(text));
}

// Changes only the flags on the edges. splitLoop and cutCase call selectionChanged(true)
// afterwards, so that the selection manager takes the new flags into account.
void setSelected(const Array<Edge*>& edges, bool selected)
{
    for (int32_t i = 0; i < edges.count; ++i) {
        if (selected)
            edges[i]->flags |= ElementFlags::Selected;
        else
            edges[i]->flags = uint16_t(edges[i]->flags & ~ElementFlags::Selected);
    }
}

// Every listed edge cut into sections on each shape, one undo step.
void cutEdgesOfShapes(SceneCommandManager& commands, const Array<Shape*>& shapes, const Array<Edge*>& edges,
                      Array<Edge*>& newEdges, int sections)
{
    // the whole displacement: a cut can change faces beyond the two rings
    // around the edges' ends
    commands.openModelGroup();
    // The new edges of all shapes collect in the one list, which the callers then select as a
    // whole.
    for (int32_t i = 0; i < shapes.count; ++i) {
        auto* record = new URChangeGeometry(shapes[i], true);
        shapes[i]->cutEdges(edges, &newEdges, sections);
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
}

// Whether the edges (all of one shape) run as a ring: each has a face and
// one of its faces holds another of them, in its outline or a hole.
bool formsRing(Shape& shape, const Array<Edge*>& edges)
{
    // Only this shape's marks are cleared, which is why the edges must all be its own: a foreign
    // edge would keep its mark of 1 afterwards. An empty list passes the test, since no edge is
    // found unpaired.
    shape.setEdgeMarks(0);
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->mark = 1;
    // The edge itself is skipped, as it is marked too and would otherwise pair with itself. A
    // corner may have no edge, hence the null test.
    auto holdsAnother = [](const Face& contour, const Edge* edge) {
        for (int32_t c = 0; c < contour.corners.count; ++c) {
            const Edge* other = contour.corners[c].edge;
            if (other && other != edge && other->mark == 1)
                return true;
        }
        return false;
    };
    // Sharing a face is all that is asked. Two opposite sides of one quad pass, and so do two
    // neighbouring sides, but two edges on separate faces fail at the first one. The result does
    // not prove that the edges close into one loop.
    for (int32_t i = 0; i < edges.count; ++i) {
        const Edge* edge = edges[i];
        if (edge->faces.count == 0)
            return false;
        bool paired = false;
        for (int32_t f = 0; f < edge->faces.count && !paired; ++f) {
            const Face& face = *edge->faces[f];
            paired = holdsAnother(face, edge);
            for (int32_t h = 0; h < face.holes.count && !paired; ++h)
                paired = holdsAnother(face.holes[h], edge);
        }
        if (!paired)
            return false;
    }
    return true;
}

// ---- Extrude ---------------------------------------------------------------

// The faces are lifted by the default amount along the directions that keep
// their neighbours parallel, and Local Move follows the pointer from there.
void extrudeFaces(SceneCommandManager& commands, const Array<Face*>& faces, const Array<Shape*>& shapes)
{
    SceneToolManager& tools = toolsOf(commands);
    // The group gathers the tool state, the old corner positions, the geometry and the positions
    // after the extrude, so that one Undo takes back the whole command.
    commands.openModelGroup();
    commands.pushModelRecord(new URinitTool(&tools));
    Array<Vertex*> corners;
    verticesOfFaces(faces, corners);
    commands.pushModelRecord(new URmovePoints(corners, shapes, true, false));
    for (int32_t i = 0; i < shapes.count; ++i) {
        // Built after the corner positions are recorded and before the extrude, as both records
        // have to see the untouched mesh.
        auto* record = new URChangeGeometry(shapes[i], true, corners);
        if (toolDefaults.extrudeKeepFacesTogether)
            shapes[i]->extrudeFacesTogether(faces, nullptr);
        else
            shapes[i]->extrudeFacesSeparately(faces, nullptr);
        commands.pushModelRecord(record);
    }

    TransformSet& set = *tools.transformSet;
    {
        // the selection's set is rebuilt at once: only the last one is marked
        TransformSet::MarkingHold hold(set);
        selection(commands).selectionChanged(true);
        // Building from an empty list and clearing the vertices leaves the set without the old
        // selection's vertices. Those counted further down come from the offset directions
        // computed next.
        set.buildFromVertices(Array<Vertex*>(), shapes, true);
        set.clearVertices();
        const Array<Edge*> noEdges;
        for (int32_t i = 0; i < shapes.count; ++i)
            shapes[i]->computeOffsetDirections(faces, noEdges, nullptr, 0, &set);
        // each move recomputes the faces around the moving vertices only
        set.markChangedFaces();
    }
    // the moves along the directions that no drag records (the default
    // amount at once, an edited amount) also move the mirror partners of
    // the set, which need not be corners of the faces
    if (set.vertices.count > 0)
        commands.pushModelRecord(new URmovePoints(set.vertices, set.affectedShapes, true, false));
    commands.closeModelGroup();
    // The pivot is computed from the finished set, after the directions have filled it.
    set.computePivot();

    auto* localMove = static_cast<ValueManipulator*>(tools.normalMoveManipulator);
    localMove->constrainToScreen();
    localMove->needsRedrawFlag = true;
    // not activated, so its first drag must still record its own step
    localMove->undoPending = true;
    commands.switchToToolWithoutActivating(localMove);
    // Comes last: the records are closed, the set has its directions and the manipulator is in
    // place. The positions this move starts from were recorded at the end of the group.
    set.moveAlongDirections(toolDefaults.extrudeAmount);
}

void extrudeEdges(SceneCommandManager& commands, const Array<Edge*>& edges, const Array<Shape*>& shapes)
{
    Array<Edge*> newEdges;
    Array<Vertex*> ends;
    // The end vertices are collected before the extrude, while the listed edges still describe the
    // old border.
    verticesOfEdges(edges, ends);
    commands.openModelGroup();
    for (int32_t i = 0; i < shapes.count; ++i) {
        auto* record = new URChangeGeometry(shapes[i], true, ends);
        shapes[i]->extrudeEdges(edges, newEdges, 0);
        commands.pushModelRecord(record);
    }
    // The selection passes from the old edges to the new ones, so repeating the command extrudes
    // onward from the new border.
    setSelected(edges, false);
    setSelected(newEdges, true);
    commands.closeModelGroup();
    // No manipulator follows an edge extrude; the active tools end here, where the face variant
    // switches to Local Move.
    toolsOf(commands).endTools();
}

void extrudeCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.showOptionsInToolDialog(ComID::ExtrudeOptions);
    const SceneSelectionManager& selected = selection(commands);
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Edge*> edges = selected.selectedEdges();
    const Array<Shape*> shapes = plainShapes(selected.selectedShapes());
    // Faces take precedence: with faces and edges both selected, the edges are ignored.
    if (faces.count > 0) {
        extrudeFaces(commands, faces, shapes);
    } else if (edges.count > 0) {
        extrudeEdges(commands, edges, shapes);
    } else {
        showMessage(commands, kExtrudeRefusal);
        toolsOf(commands).endTools();
    }
    toolsOf(commands).needsRedrawFlag = true;
}

// ---- Shell -----------------------------------------------------------------

void shellCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.showOptionsInToolDialog(ComID::ShellOptions);
    SceneToolManager& tools = toolsOf(commands);
    // The default amount is applied only if the switch succeeded. After a failed switch the
    // transform set is not moved.
    if (commands.switchToTool(tools.shellManipulator, nullptr))
        tools.transformSet->moveAlongDirections(toolDefaults.shellAmount);
    tools.needsRedrawFlag = true;
}

// ---- Split Loop ------------------------------------------------------------

bool onlyPersistentTools(const SceneToolManager& tools)
{
    // True for an empty list as well, so the slide can start when no tool is active.
    for (int32_t i = 0; i < tools.activeTools.count; ++i)
        if (!tools.activeTools[i]->isPersistent())
            return false;
    return true;
}

void splitLoopCase(SceneCommandManager& commands, const CommandCall&)
{
    // splitLoop may hand over to the bevel instead of cutting. The tools are therefore examined
    // after it returns, and the slide does not start while a non-persistent tool is active.
    commands.splitLoop(true);
    SceneToolManager& tools = toolsOf(commands);
    if (onlyPersistentTools(tools))
        tools.startSlide(false);
}

// ---- Cut -------------------------------------------------------------------

// The first of the shapes whose edges hold the edge; null when none does.
Shape* ownerOf(const Array<Shape*>& shapes, Edge* edge)
{
    // The kind is compared first, so the linear search through the edges runs only on shapes of
    // kind Shape.
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes[i]->shapeKind() == ShapeKind::Shape && shapes[i]->edges.indexOf(edge) >= 0)
            return shapes[i];
    return nullptr;
}

void cutCase(SceneCommandManager& commands, const CommandCall&)
{
    // Set at the start so that the early return for an empty vertex list still redraws and
    // updates.
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
    SceneSelectionManager& selected = selection(commands);
    const int sections = commands.sceneRecord->applicationManager->getIntOption(ComID::CutOptions, "Cut Sections");
    const Array<Shape*> holding = plainShapes(selected.holdingShapeList);
    Array<Edge*> newEdges;

    // Without elements to cut, the interactive split tool takes over. That holds in object mode,
    // and in the other modes when shapes are selected but yield no vertices.
    if (selected.mode == SelectionMode::Object ||
        (selected.selectedVertices(true).count == 0 && selected.selectedShapes().count > 0)) {
        commands.switchToToolActivatingLast(toolsOf(commands).splitTool);
    } else if (selected.mode == SelectionMode::Vertex) {
        const Array<Vertex*> vertices = selected.vertexList;
        if (vertices.count == 0)
            return;
        // The selection is recorded before the group opens, and so before cutVertices changes the
        // mesh.
        commands.recordSelection();
        commands.openModelGroup();
        for (int32_t i = 0; i < holding.count; ++i) {
            auto* record = new URChangeGeometry(holding[i], true, vertices);
            holding[i]->cutVertices(vertices);
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    } else if (selected.mode == SelectionMode::Edge) {
        // A copy, because the cut and clearSelection() may change the manager's list while the
        // edges are in use.
        const Array<Edge*> edges = selected.edgeList;
        if (edges.count >= 2 && holding.count > 0) {
            cutEdgesOfShapes(commands, holding, edges, newEdges, sections);
            selected.clearSelection();
        } else if (selected.hoverEdge || edges.count == 1) {
            // A single selected edge wins over the one under the pointer. With nothing selected
            // and an edge hovered, the hovered edge is cut.
            Edge* edge = edges.count == 1 ? edges[0] : selected.hoverEdge;
            // The owner is sought in shapeList, not among the held shapes. If no shape there holds
            // the edge, nothing is cut or recorded.
            if (Shape* owner = ownerOf(selected.shapeList, edge)) {
                Array<Edge*> one;
                one.append(edge);
                Array<Vertex*> ends;
                verticesOfEdges(one, ends);
                // A single record is one undo step by itself, so no group is opened.
                auto* record = new URChangeGeometry(owner, true, ends);
                owner->cutEdges(one, &newEdges, sections);
                commands.pushModelRecord(record);
            }
        }
    } else if (selected.mode == SelectionMode::Face && selected.faceList.count > 0) {
        // Passing false keeps face mode and leaves the new edges unselected.
        commands.splitLoop(false);
    }

    // Only the edge branches fill this list; after a vertex cut or a face split it is still empty.
    if (newEdges.count > 0) {
        std::printf("%i new edges\n", int(newEdges.count));
        std::fflush(stdout);
        setSelected(newEdges, true);
    }
    selected.selectionChanged(true);
}

} // namespace

void SceneCommandManager::splitLoop(bool selectNewEdges)
{
    SceneSelectionManager& selected = *sceneRecord->selectionManager;
    Array<Edge*> edges = selected.selectedEdges();
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Shape*> shapes = plainShapes(selected.selectedShapes());
    Array<Edge*> newEdges;

    if (edges.count > 0 && shapes.count > 0) {
        Array<Edge*> own;
        // Only the first shape's edges decide between ring selection, cut and bevel, though a cut
        // then runs on all shapes. This filter also gives formsRing the single-shape list it
        // requires.
        shapes[0]->filterOwnEdges(edges, own);
        // One edge stands for its ring: the selection is extended first, and the edges are read
        // again because the copy above still holds just the one.
        if (own.count == 1) {
            selected.selectRing();
            edges = selected.selectedEdges();
        } else if (!formsRing(*shapes[0], own)) {
            // Returns before a record is made here, so the hand-over to the bevel adds no step of
            // its own.
            sceneRecord->toolManager->startBevel();
            return;
        }
        cutEdgesOfShapes(*this, shapes, edges, newEdges, 1);
        // Clears the old edges before the new ones are flagged below, so that only the new ones
        // end up selected.
        selected.clearSelection();
    } else if (faces.count > 0 && shapes.count > 0) {
        openModelGroup();
        // The mode changes before the split, so the new edges can be selected afterwards. The
        // faces are a copy taken earlier and are not affected by the change.
        if (selectNewEdges)
            selected.setSelectionMode(SelectionMode::Edge);
        for (int32_t i = 0; i < shapes.count; ++i) {
            auto* record = new URChangeGeometry(shapes[i], true);
            // With a null list no new edges are reported, newEdges stays empty and the closing
            // block leaves the selection alone.
            shapes[i]->splitLoopFromFaces(faces, selectNewEdges ? &newEdges : nullptr);
            pushModelRecord(record);
        }
        closeModelGroup();
        if (selectNewEdges)
            selected.clearSelection();
    } else {
        showMessage(*this, kSplitLoopRefusal);
        return;
    }

    if (newEdges.count > 0) {
        setSelected(newEdges, true);
        selected.selectionChanged(true);
    }
}

// Like the edit commands, these functions are local to their source file and are reached through
// the table alone; splitLoop, a member, can also be called directly.
void installExtrudeCommands(CommandCaseTable& table)
{
    table.install(ComID::Extrude, extrudeCase);
    table.install(ComID::Shell, shellCase);
    table.install(ComID::SplitLoop, splitLoopCase);
    table.install(ComID::Cut, cutCase);
}
