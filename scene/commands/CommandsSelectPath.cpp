// Select Path, Select Loop, Select Ring, Select Special Geometry and the
// select-by commands: faces of the same material, creased edges, UV seams.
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
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

constexpr const char* kFacePathRefusal =
    "Two or more faces from exactly one object must be selected to select face path";
constexpr const char* kEdgePathRefusal =
    "Two or more edges from exactly one object must be selected to select edge path";
constexpr const char* kVertexPathRefusal =
    "Two or more vertices from exactly one object must be selected to select vertex path";
constexpr const char* kObjectPathRefusal = "You must select vertices, edges, or faces to select a path";
constexpr const char* kMaterialRefusal = "You must select at least one face to select all with same material";
// An edge or vertex path selects at most this many elements nearest its end.
constexpr int kPathWalkLimit = 21;

// Makes last the newest element of its kind, so that a following path
// continues from it.
void reselectLast(SceneSelectionManager& selection, Geometry* last)
{
    deselectElement(last);
    selection.selectionChanged(true);
    selectByRule(last);
    selection.selectionChanged(true);
}

// A is the start, B the target and newest.
void facePath(SceneSelectionManager& selection, Shape& shape, Face* a, Face* b)
{
    for (int32_t i = 0; i < a->corners.count; ++i)
        for (int32_t k = 0; k < b->corners.count; ++k)
            if (a->corners[i].edge == b->corners[k].edge)
                return;
    for (int32_t i = 0; i < shape.faces.count; ++i)
        shape.faces[i]->mark = -1;
    a->mark = 1;
    b->mark = -2;
    Array<Face*> front;
    front.append(a);
    selection.expandShortestPathFront(front);
    if (b->mark == -2)
        return;
    a->mark = -2;
    Face* f = b;
    while (f && f->mark != -2) {
        selectByRule(f);
        const int32_t corner = f->mark;
        if (corner < 0 || corner >= f->corners.count)
            break;
        const Edge* edge = f->corners[corner].edge;
        Face* next = nullptr;
        for (int32_t i = 0; i < edge->faces.count && !next; ++i)
            if (edge->faces[i] != f)
                next = edge->faces[i];
        // across an edge of three faces the step back may miss the face that
        // reached this one: a face met again ends the walk
        f->mark = -2;
        f = next;
    }
    reselectLast(selection, b);
}

// Edge marks to their index; vertex marks and keys to -1.
void prepareVertexSearch(Shape& shape)
{
    for (int32_t i = 0; i < shape.edges.count; ++i)
        shape.edges[i]->mark = i;
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        shape.vertices[i]->mark = -1;
        shape.vertices[i]->key = -1;
    }
}

// Spreads outward from the vertices with a mark of 0 or more, one edge
// distance per pass, first edge in list order winning; a reached vertex
// holds the index of the edge it was reached by. Ends when a vertex marked
// -2 is reached or a pass reaches nothing.
void spreadVertexSearch(Shape& shape)
{
    for (int32_t pass = 0;; ++pass) {
        bool found = false;
        for (int32_t i = 0; i < shape.edges.count; ++i) {
            Edge* edge = shape.edges[i];
            Vertex* x = edge->start;
            Vertex* y = edge->end;
            Vertex* reached = nullptr;
            if (x->mark >= 0 && x->key != pass && y->mark < 0)
                reached = y;
            else if (y->mark >= 0 && y->key != pass && x->mark < 0)
                reached = x;
            if (!reached)
                continue;
            const bool target = reached->mark == -2;
            reached->mark = i;
            found = true;
            if (target)
                return;
            reached->key = pass;
        }
        if (!found)
            return;
    }
}

// The edge a walk back from v takes, or null when v's mark names no edge
// that ends at v.
Edge* walkEdge(Shape& shape, const Vertex* v)
{
    if (v->mark < 0 || v->mark >= shape.edges.count)
        return nullptr;
    Edge* edge = shape.edges[v->mark];
    return edge->start == v || edge->end == v ? edge : nullptr;
}

void edgePath(SceneSelectionManager& selection, Shape& shape, Edge* a, Edge* b)
{
    prepareVertexSearch(shape);
    a->start->mark = 1;
    a->end->mark = 1;
    if (b->start->mark == 1 || b->end->mark == 1)
        return;
    b->start->mark = -2;
    b->end->mark = -2;
    spreadVertexSearch(shape);
    Vertex* v = b->start->mark >= 0 ? b->start : b->end->mark >= 0 ? b->end : nullptr;
    if (!v)
        return;
    a->start->mark = -2;
    a->end->mark = -2;
    for (int step = 0; step < kPathWalkLimit; ++step) {
        Edge* edge = walkEdge(shape, v);
        if (!edge)
            break;
        selectByRule(edge);
        v = edge->start == v ? edge->end : edge->start;
        if (v->mark == -2)
            break;
    }
    reselectLast(selection, b);
}

void vertexPath(SceneSelectionManager& selection, Shape& shape, Vertex* a, Vertex* b)
{
    prepareVertexSearch(shape);
    a->mark = 1;
    b->mark = -2;
    spreadVertexSearch(shape);
    if (b->mark < 0)
        return;
    a->mark = -2;
    Vertex* v = b;
    for (int step = 0; step < kPathWalkLimit; ++step) {
        selectByRule(v);
        Edge* edge = walkEdge(shape, v);
        if (!edge)
            break;
        v = edge->start == v ? edge->end : edge->start;
        if (v->mark == -2)
            break;
    }
    reselectLast(selection, b);
}

// The selected vertices in selection order, without the soft-selected ones
// that follow them in vertexList.
Array<Vertex*> selectedVerticesInOrder(const SceneSelectionManager& selection)
{
    Array<Vertex*> result;
    for (int32_t i = 0; i < selection.vertexList.count; ++i)
        if (isSelectedElement(selection.vertexList[i]))
            result.append(selection.vertexList[i]);
    return result;
}

// The frame of a path in one component mode: the refusals, the hovered
// element as the newest, then the search when two or more are selected.
// listed gives the selected elements of the mode in selection order.
template <class T>
void runPath(SceneCommandManager& commands, Array<T*> (*listed)(const SceneSelectionManager&), T* hovered,
             const char* refusal, void (*search)(SceneSelectionManager&, Shape&, T*, T*))
{
    SceneSelectionManager& selection = selectionOf(commands);
    Array<T*> list = listed(selection);
    if (selection.holdingShapeList.count != 1 || list.count == 0) {
        showMessage(commands, refusal);
        return;
    }
    Shape* shape = selection.holdingShapeList[0];
    if (hovered && list.count == 1) {
        selectByRule(hovered);
        selection.selectionChanged(true);
        list = listed(selection);
    } else if (!hovered && list.count < 2) {
        showMessage(commands, refusal);
        return;
    }
    if (list.count >= 2)
        search(selection, *shape, list[list.count - 2], list[list.count - 1]);
    selection.needsRedrawFlag = true;
}

Array<Face*> listedFaces(const SceneSelectionManager& selection) { return selection.faceList; }
Array<Edge*> listedEdges(const SceneSelectionManager& selection) { return selection.edgeList; }

void selectPathCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.recordSelection();
    SceneSelectionManager& selection = selectionOf(commands);
    if (selection.selectionRefused())
        return;
    switch (selection.mode) {
    case SelectionMode::Face: runPath(commands, listedFaces, selection.hoverFace, kFacePathRefusal, facePath); return;
    case SelectionMode::Edge: runPath(commands, listedEdges, selection.hoverEdge, kEdgePathRefusal, edgePath); return;
    case SelectionMode::Vertex:
        runPath(commands, selectedVerticesInOrder, selection.hoverVertex, kVertexPathRefusal, vertexPath);
        return;
    case SelectionMode::Object: showMessage(commands, kObjectPathRefusal); return;
    default: selection.needsRedrawFlag = true; return;
    }
}

void selectLoopCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.recordSelection();
    selectionOf(commands).selectLoop();
}

void selectRingCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.recordSelection();
    selectionOf(commands).selectRing();
}

void selectSpecialCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = selectionOf(commands);
    selection.selectSpecialGeometry();
    selection.needsRedrawFlag = true;
}

void sameMaterialCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = selectionOf(commands);
    if (selection.faceList.count == 0) {
        showMessage(commands, kMaterialRefusal);
        return;
    }
    Array<Material*> materials;
    for (int32_t i = 0; i < selection.faceList.count; ++i)
        materials.appendUnique(selection.faceList[i]->material);
    selection.selectFacesByMaterial(materials);
    selection.needsRedrawFlag = true;
}

// Every edge carrying flag on the selected shapes, or on every visible,
// unlocked shape when none is selected, joins the edge selection.
template <uint16_t flag>
void flaggedEdgesCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = selectionOf(commands);
    const Array<Shape*> shapes = selection.holdingShapeList.count > 0
                                     ? selection.holdingShapeList
                                     : commands.sceneRecord->objectManager->shapesInSpace(false, false);
    Array<Edge*> flagged;
    for (int32_t s = 0; s < shapes.count; ++s)
        for (int32_t i = 0; i < shapes[s]->edges.count; ++i)
            if (shapes[s]->edges[i]->flags & flag)
                flagged.append(shapes[s]->edges[i]);
    if (flagged.count > 0 && selection.mode != SelectionMode::Edge)
        selection.setSelectionMode(SelectionMode::Edge);
    if (selection.selectionRefused() || flagged.count == 0)
        return;
    for (int32_t i = 0; i < flagged.count; ++i)
        selectByRule(flagged[i]);
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
}

} // namespace

void installSelectPathCommands(CommandCaseTable& table)
{
    table.install(ComID::SelectPath, selectPathCase);
    table.install(ComID::SelectLoop, selectLoopCase);
    table.install(ComID::SelectRing, selectRingCase);
    table.install(ComID::SelectSpecialGeometry, selectSpecialCase);
    table.install(ComID::SelectAllWithSameMaterial, sameMaterialCase);
    table.install(ComID::SelectAllCreasedEdges, flaggedEdgesCase<ElementFlags::Crease>);
    table.install(ComID::SelectAllUVSeams, flaggedEdgesCase<ElementFlags::Seam>);
}
