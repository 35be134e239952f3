// The selection commands of the Selection menu: the modes, the drag styles,
// select all, deselect, invert, hide and show, convert, expand, grow and
// shrink. Every command that records pushes the selection before any check,
// so a refused or idle run still leaves one record.
#include "core/ElementFlags.h"
#include "core/String.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/selection/SelectRule.h"
#include "scene/undo/URchangeSelection.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

// Handlers here either forward to one method of the selection manager or edit the elements
// themselves. The editing ones first collect what is to change, then select, deselect or hide it,
// and finally let the manager catch up: selectionChanged(true) follows a whole batch of selection
// edits, propagateHiddenFlags follows a change of hidden flags. The manager's lists are therefore
// read before a batch or after the catching up, not in between. Growing and shrinking edges also
// use the vertex marks as scratch space, which has to be cleared first.
constexpr const char* kNothingSelected = "Nothing is selected";
constexpr const char* kHideRefusal = "You must select at least one object or face to hide";
constexpr const char* kHideUnselectedFaceRefusal = "You must select at least one face to hide unselected faces";
constexpr const char* kHideUnselectedRefusal = "You must select at least one face or object to hide unselected";

void select(Geometry* g) { selectByRule(g); }

void deselect(Geometry* g) { deselectElement(g); }

bool isSelected(const Geometry* g) { return isSelectedElement(g); }

// Decides from the state the element has at the time of the call, so a list to be toggled must
// name each element once: a second visit would work against the first.
void toggle(Geometry* g)
{
    if (isSelected(g))
        deselect(g);
    else
        select(g);
}

// Sets one bit on this element alone and leaves its other flags as they are. Callers still have to
// run propagateHiddenFlags on the shape and deal with the selection. The OR is computed as int,
// hence the cast back to 16 bits.
void hide(Geometry* g) { g->flags = uint16_t(g->flags | ElementFlags::Hidden); }

void show(Geometry* g) { g->flags = uint16_t(g->flags & ~ElementFlags::Hidden); }

// Does not call selectionChanged; the callers do that once after the batch. The same holds for the
// two templates below.
template <class T>
void selectAllOf(const Array<T*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        select(list[i]);
}

template <class T>
void deselectAllOf(const Array<T*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        deselect(list[i]);
}

template <class T>
void toggleAllOf(const Array<T*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        toggle(list[i]);
}

// ---- Modes and styles ----------------------------------------------------------

template <int32_t newMode>
void modeCase(SceneCommandManager& commands, const CommandCall&)
{
    // Unconditional, so choosing the mode that is already current pushes a record too.
    commands.recordSelection();
    selectionOf(commands).setSelectionMode(newMode);
}

template <int32_t style>
void styleCase(SceneCommandManager& commands, const CommandCall&)
{
    // A change of style pushes no selection record, unlike the mode cases above.
    selectionOf(commands).chooseSelectionStyle(style);
}

// ---- Basic commands ------------------------------------------------------------

void selectAllCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.recordSelection();
    selectionOf(commands).selectAll();
}

// The selection a case changes, once its state is recorded; null when the
// case stops: nothing is selected (said, when needsSelection) or the
// selection refuses the change.
SceneSelectionManager* selectionToChange(SceneCommandManager& commands, bool needsSelection)
{
    commands.recordSelection();
    SceneSelectionManager& selection = selectionOf(commands);
    // The test is on holdingShapeList, whatever the mode, and comes before the refusal, so an
    // empty selection gets its message even where the change would be refused as well.
    if (needsSelection && selection.holdingShapeList.count == 0) {
        showMessage(commands, kNothingSelected);
        return nullptr;
    }
    return selection.selectionRefused() ? nullptr : &selection;
}

void deselectCase(SceneCommandManager& commands, const CommandCall&)
{
    // Bypasses selectionToChange, so neither an empty selection nor a refusal is tested here.
    commands.recordSelection();
    selectionOf(commands).clearSelection();
}

void deselectInactiveCase(SceneCommandManager& commands, const CommandCall&)
{
    // With false an empty holding list does not stop the case: every listed shape is then
    // deselected and none is selected again.
    SceneSelectionManager* changed = selectionToChange(commands, false);
    if (!changed)
        return;
    SceneSelectionManager& selection = *changed;
    // Taken before anything is deselected, since it names the shapes to bring back afterwards.
    const Array<Shape*> holding = selection.holdingShapeList;
    // Passing true twice widens the list beyond the visible, unlocked shapes that false, false
    // gives, so a hidden shape is deselected as well.
    deselectAllOf(commands.sceneRecord->objectManager->shapesInSpace(true, true));
    selectAllOf(holding);
    selection.selectionChanged(true);
    // Read only after selectionChanged. The component modes work on the shapes in shapeList, so
    // with none left the mode falls back to Object.
    if (selection.shapeList.count == 0)
        selection.setSelectionMode(SelectionMode::Object);
    selection.needsRedrawFlag = true;
    selection.needsUpdateFlag = true;
}

void invertCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager* changed = selectionToChange(commands, true);
    if (!changed)
        return;
    SceneSelectionManager& selection = *changed;
    if (selection.mode == SelectionMode::Object) {
        // Limited to visible, unlocked shapes, so inverting does not pick up a hidden object.
        toggleAllOf(commands.sceneRecord->objectManager->shapesInSpace(false, false));
    } else {
        // Walks shapeList, not the holdingShapeList that let the case start. On a listed cube with
        // 2 of its 6 faces selected, those 2 go to deselect and the other 4 to select.
        const Array<Shape*> shapes = selection.shapeList;
        for (int32_t s = 0; s < shapes.count; ++s) {
            if (selection.mode == SelectionMode::Vertex)
                toggleAllOf(shapes[s]->vertices);
            else if (selection.mode == SelectionMode::Edge)
                toggleAllOf(shapes[s]->edges);
            else if (selection.mode == SelectionMode::Face)
                toggleAllOf(shapes[s]->faces);
        }
    }
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
}

// The shape's own flag has to be set first, because propagateHiddenFlags works from the flags it
// finds.
void hideAndPropagate(Shape* shape)
{
    hide(shape);
    shape->propagateHiddenFlags();
}

void hideSelectionCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = selectionOf(commands);
    if (selection.mode == SelectionMode::Face) {
        const Array<Face*> faces = selection.selectedFaces();
        if (faces.count == 0) {
            showMessage(commands, kHideRefusal);
            return;
        }
        for (int32_t i = 0; i < faces.count; ++i)
            hide(faces[i]);
        // Runs once per shape after all the faces are flagged, so it sees the final state and is
        // not repeated for each face.
        for (int32_t s = 0; s < selection.shapeList.count; ++s)
            selection.shapeList[s]->propagateHiddenFlags();
    } else if (selection.mode == SelectionMode::Object) {
        if (selection.shapeList.count == 0) {
            showMessage(commands, kHideRefusal);
            return;
        }
        const Array<Shape*> shapes = selection.shapeList;
        for (int32_t s = 0; s < shapes.count; ++s)
            hideAndPropagate(shapes[s]);
    } else {
        showMessage(commands, kHideRefusal);
        return;
    }
    // Hidden elements should not stay selected. Clearing waits until the flags are set, because
    // the loops above read the selection's own lists.
    selection.clearSelection();
    selection.needsRedrawFlag = true;
    selection.needsUpdateFlag = true;
}

// Clears the hidden flags of the shape's faces and of the vertex and the
// edge of every outer corner, and of the shape itself when withShape.
void showShape(Shape* shape, bool withShape)
{
    if (withShape)
        show(shape);
    for (int32_t f = 0; f < shape->faces.count; ++f) {
        Face* face = shape->faces[f];
        show(face);
        // Vertices and edges are reached through the faces, so one shared by several faces is
        // cleared several times with the same result, and one that belongs to no face is not
        // touched by this loop.
        for (int32_t c = 0; c < face->corners.count; ++c) {
            show(face->corners[c].vertex);
            show(face->corners[c].edge);
        }
    }
    // Has to follow the loop, so that it works from the cleared face flags. When withShape is
    // false the shape's own flag has not been changed by the code above.
    shape->propagateHiddenFlags();
}

void showAllCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = selectionOf(commands);
    if (selection.mode == SelectionMode::Object) {
        // The list must include hidden shapes, as those are the ones to bring back; false, false
        // would leave them out.
        const Array<Shape*> shapes = commands.sceneRecord->objectManager->shapesInSpace(true, true);
        for (int32_t s = 0; s < shapes.count; ++s)
            showShape(shapes[s], true);
    } else {
        // Outside Object mode only the contents of the listed shapes are shown, and no shape has
        // its own flag cleared here.
        for (int32_t s = 0; s < selection.shapeList.count; ++s)
            showShape(selection.shapeList[s], false);
    }
    selection.needsRedrawFlag = true;
    selection.needsUpdateFlag = true;
}

void hideUnselectedCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = selectionOf(commands);
    if (selection.mode == SelectionMode::Object) {
        // Shapes that are already hidden or are locked are not in this list, so a locked shape is
        // not hidden by this command. With no object selected, every shape in the list is hidden.
        const Array<Shape*> shapes = commands.sceneRecord->objectManager->shapesInSpace(false, false);
        for (int32_t s = 0; s < shapes.count; ++s)
            if (!isSelected(shapes[s]))
                hideAndPropagate(shapes[s]);
    } else if (selection.mode == SelectionMode::Face) {
        if (selection.faceList.count == 0) {
            showMessage(commands, kHideUnselectedFaceRefusal);
            return;
        }
        // Only shapes in holdingShapeList are worked on; the faces of other shapes keep their
        // flags.
        for (int32_t s = 0; s < selection.holdingShapeList.count; ++s) {
            Shape* shape = selection.holdingShapeList[s];
            for (int32_t f = 0; f < shape->faces.count; ++f)
                if (!isSelected(shape->faces[f]))
                    hide(shape->faces[f]);
            shape->propagateHiddenFlags();
        }
    } else {
        showMessage(commands, kHideUnselectedRefusal);
        return;
    }
    // No clearSelection here, unlike in hideSelectionCase: what was hidden was not selected.
    selection.needsRedrawFlag = true;
    selection.needsUpdateFlag = true;
}

// ---- Convert, expand, grow and shrink ------------------------------------------

template <int32_t targetMode>
void convertCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.recordSelection();
    selectionOf(commands).convertSelection(targetMode);
}

void expandCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.recordSelection();
    selectionOf(commands).expandSelection();
}

// Sets the mark of every vertex of the shapes to 0.
void clearVertexMarks(const Array<Shape*>& shapes)
{
    // The path search uses the same marks and leaves edge indices in them. A leftover 1 would pass
    // for a touched vertex in edgesTouchingMarks.
    for (int32_t s = 0; s < shapes.count; ++s)
        for (int32_t v = 0; v < shapes[s]->vertices.count; ++v)
            shapes[s]->vertices[v]->mark = 0;
}

// Every edge of the shapes with an end of mark 1.
Array<Edge*> edgesTouchingMarks(const Array<Shape*>& shapes)
{
    Array<Edge*> edges;
    for (int32_t s = 0; s < shapes.count; ++s)
        for (int32_t e = 0; e < shapes[s]->edges.count; ++e) {
            Edge* edge = shapes[s]->edges[e];
            // One test for both ends, so an edge with two marked ends is still listed once.
            if (edge->start->mark == 1 || edge->end->mark == 1)
                edges.append(edge);
        }
    return edges;
}

// The other end of every edge of the shapes whose one end has the
// selected flag as wanted.
Array<Vertex*> endsNextTo(const Array<Shape*>& shapes, bool selected)
{
    // Only collects; the caller changes the selection afterwards. Selecting during the walk would
    // let the growth run on along the edges. With edges A-B, B-C, C-D and only A selected, asking
    // for true gives just B. A vertex with several matching neighbours is listed once for each of
    // them.
    Array<Vertex*> ends;
    for (int32_t s = 0; s < shapes.count; ++s)
        for (int32_t e = 0; e < shapes[s]->edges.count; ++e) {
            Edge* edge = shapes[s]->edges[e];
            if (isSelected(edge->start) == selected)
                ends.append(edge->end);
            if (isSelected(edge->end) == selected)
                ends.append(edge->start);
        }
    return ends;
}

void growCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager* changed = selectionToChange(commands, false);
    if (!changed)
        return;
    SceneSelectionManager& selection = *changed;
    const Array<Shape*> holding = selection.holdingShapeList;
    switch (selection.mode) {
    case SelectionMode::Face: {
        const Array<Face*> start = selection.faceList;
        // Gathered first and selected after the loop, so one run adds one ring of neighbours. A
        // face that borders the selection along two edges is listed twice.
        Array<Face*> grow;
        for (int32_t i = 0; i < start.count; ++i) {
            if (!isSelected(start[i]))
                continue;
            const Array<FaceCorner>& corners = start[i]->corners;
            for (int32_t c = 0; c < corners.count; ++c)
                for (int32_t f = 0; f < corners[c].edge->faces.count; ++f)
                    if (!isSelected(corners[c].edge->faces[f]))
                        grow.append(corners[c].edge->faces[f]);
        }
        selectAllOf(grow);
        // With no face to start from, the face under the pointer is taken, or everything when
        // there is none.
        if (start.count == 0) {
            if (selection.hoverFace)
                select(selection.hoverFace);
            else
                selection.selectAll();
        }
        selection.selectionChanged(true);
        break;
    }
    case SelectionMode::Edge: {
        clearVertexMarks(holding);
        // Marks both ends of the selected edges, then takes every edge that meets a mark. In a
        // chain A-B-C-D-E with B-C selected, B and C are marked, so A-B and C-D join while D-E
        // stays out.
        for (int32_t i = 0; i < selection.edgeList.count; ++i) {
            selection.edgeList[i]->start->mark = 1;
            selection.edgeList[i]->end->mark = 1;
        }
        selectAllOf(edgesTouchingMarks(holding));
        selection.selectionChanged(true);
        break;
    }
    case SelectionMode::Vertex:
        selectAllOf(endsNextTo(holding, true));
        selection.selectionChanged(true);
        break;
    // Object and Multi mode leave the selection as it is and only ask for a redraw.
    default: break;
    }
    selection.needsRedrawFlag = true;
}

void shrinkCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager* changed = selectionToChange(commands, true);
    if (!changed)
        return;
    SceneSelectionManager& selection = *changed;
    const Array<Shape*> holding = selection.holdingShapeList;
    switch (selection.mode) {
    case SelectionMode::Vertex:
        // A lone element is kept in all three modes: its unselected neighbours would otherwise put
        // it on the list and empty the selection.
        if (selection.vertexList.count == 1)
            return;
        // Asking for false lists the vertices that have an unselected neighbour. In a chain
        // A-B-C-D-E with B, C and D selected, B and D are dropped and C remains.
        deselectAllOf(endsNextTo(holding, false));
        break;
    case SelectionMode::Edge: {
        if (selection.edgeList.count == 1)
            return;
        clearVertexMarks(holding);
        // The reverse of growing: here the unselected edges mark their ends. In a chain
        // A-B-C-D-E-F with B-C, C-D and D-E selected, A, B, E and F are marked, so B-C and D-E are
        // dropped and C-D stays. If no edge is unselected, nothing is marked and nothing is
        // dropped.
        for (int32_t s = 0; s < holding.count; ++s)
            for (int32_t e = 0; e < holding[s]->edges.count; ++e) {
                Edge* edge = holding[s]->edges[e];
                if (!isSelected(edge)) {
                    edge->start->mark = 1;
                    edge->end->mark = 1;
                }
            }
        deselectAllOf(edgesTouchingMarks(holding));
        break;
    }
    case SelectionMode::Face: {
        if (selection.faceList.count == 1)
            return;
        const Array<Face*> start = selection.faceList;
        Array<Face*> shrink;
        // Lists a selected face once for each unselected face across one of its edges. Deselecting
        // waits until the loop is over, otherwise each dropped face would make its neighbours
        // qualify too.
        for (int32_t i = 0; i < start.count; ++i) {
            if (!isSelected(start[i]))
                continue;
            const Array<FaceCorner>& corners = start[i]->corners;
            for (int32_t c = 0; c < corners.count; ++c)
                for (int32_t f = 0; f < corners[c].edge->faces.count; ++f)
                    if (!isSelected(corners[c].edge->faces[f]))
                        shrink.append(start[i]);
        }
        // No selected face borders an unselected one, so the open border of the mesh serves as the
        // rim: edges with fewer than two faces. A flat 3 by 3 grid, fully selected, loses its 8
        // outer faces and keeps the middle one. A fully selected closed mesh has no such edge and
        // stays as it is.
        if (shrink.count == 0)
            for (int32_t i = 0; i < start.count; ++i) {
                if (!isSelected(start[i]))
                    continue;
                const Array<FaceCorner>& corners = start[i]->corners;
                for (int32_t c = 0; c < corners.count; ++c)
                    if (corners[c].edge->faces.count < 2)
                        shrink.append(start[i]);
            }
        deselectAllOf(shrink);
        break;
    }
    default: selection.needsRedrawFlag = true; return;
    }
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
}

} // namespace

// Builds the record from the selection manager as it stands, so callers run it before they change
// anything. No pointer to the record is kept here once it is on selectionUndoStack.
void SceneCommandManager::recordSelection()
{
    selectionUndoStack.push(new URchangeSelection(sceneRecord->selectionManager));
}

void installSelectionCommands(CommandCaseTable& table)
{
    // The mode, style or target is fixed by the template argument, so a handler need not look at
    // which command called it.
    table.install(ComID::VertexSelectionMode, modeCase<SelectionMode::Vertex>);
    table.install(ComID::EdgeSelectionMode, modeCase<SelectionMode::Edge>);
    table.install(ComID::FaceSelectionMode, modeCase<SelectionMode::Face>);
    table.install(ComID::ObjectSelectionMode, modeCase<SelectionMode::Object>);
    table.install(ComID::MultiSelectionMode, modeCase<SelectionMode::Multi>);
    table.install(ComID::AreaStyleSelection, styleCase<SelectionStyle::Area>);
    table.install(ComID::PaintStyleSelection, styleCase<SelectionStyle::Paint>);
    table.install(ComID::LassoStyleSelection, styleCase<SelectionStyle::Lasso>);
    table.install(ComID::SelectAll, selectAllCase);
    table.install(ComID::Deselect, deselectCase);
    table.install(ComID::DeselectInactive, deselectInactiveCase);
    table.install(ComID::InvertSelection, invertCase);
    table.install(ComID::HideSelection, hideSelectionCase);
    table.install(ComID::ShowAll, showAllCase);
    table.install(ComID::HideUnselected, hideUnselectedCase);
    table.install(ComID::ConvertToFaces, convertCase<SelectionMode::Face>);
    table.install(ComID::ConvertToEdges, convertCase<SelectionMode::Edge>);
    table.install(ComID::ConvertToVertices, convertCase<SelectionMode::Vertex>);
    table.install(ComID::ExpandSelection, expandCase);
    table.install(ComID::GrowSelection, growCase);
    table.install(ComID::ShrinkSelection, shrinkCase);
}
