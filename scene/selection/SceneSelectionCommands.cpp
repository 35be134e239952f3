// The whole-selection commands: convert, expand, symmetry and select
// special geometry.
#include "scene/commands/ComID.h"
#include "scene/selection/SceneSelectionManager.h"

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

// Sets the flag alone; the selection lists keep the old state until selectionChanged runs. A
// NotSelectable element is passed over silently.
void select(Geometry* g)
{
    if ((g->flags & ElementFlags::NotSelectable) == 0)
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

void deselect(Geometry* g) { g->flags = uint16_t(g->flags & ~ElementFlags::Selected); }

// True when every outer-contour corner's vertex (byVertex) or edge carries
// mark 1.
bool outerContourMarked(const Face* face, bool byVertex)
{
    for (int32_t c = 0; c < face->corners.count; ++c) {
        const FaceCorner& corner = face->corners[c];
        const Geometry* g =
            byVertex ? static_cast<const Geometry*>(corner.vertex) : static_cast<const Geometry*>(corner.edge);
        if (!g || (byVertex ? corner.vertex->mark : corner.edge->mark) != 1)
            return false;
    }
    return true;
}

// The comparison of select special: 1 !=, 2 <, 3 >, anything else =.
bool compares(int32_t comparison, int32_t value, int32_t n)
{
    switch (comparison) {
    case 1: return value != n;
    case 2: return value < n;
    case 3: return value > n;
    default: return value == n;
    }
}

} // namespace

// Clears the old element flags, records the old selection in marks, then flags elements of the
// target kind by those marks. The lists still hold the old selection after their flags are gone,
// which the marking relies on, so selectionChanged has to come last.
bool SceneSelectionManager::convertSelection(int32_t targetMode)
{
    if (targetMode == mode)
        return true;
    // tested first: a refused rebuild would leave the changed flags and mode
    // behind the lists
    if (selectionRefused())
        return false;
    for (int32_t i = 0; i < vertexList.count; ++i)
        deselect(vertexList[i]);
    for (int32_t i = 0; i < edgeList.count; ++i)
        deselect(edgeList[i]);
    for (int32_t i = 0; i < faceList.count; ++i)
        deselect(faceList[i]);

    // marks: what the selection touches
    for (int32_t s = 0; s < holdingShapeList.count; ++s) {
        Shape* shape = holdingShapeList[s];
        // Zeroed before marking, since marks are shared scratch space and a leftover 1 would count
        // as selected. Face and edge marks are reset just in the mode that reads them.
        shape->setVertexMarks(0);
        if (mode == SelectionMode::Face)
            shape->setFaceMarks(0);
        if (mode == SelectionMode::Edge)
            shape->setEdgeMarks(0);
    }
    for (int32_t i = 0; i < vertexList.count; ++i)
        vertexList[i]->mark = 1;
    if (mode == SelectionMode::Face)
        for (int32_t i = 0; i < faceList.count; ++i)
            faceList[i]->mark = 1;
    if (mode == SelectionMode::Edge)
        for (int32_t i = 0; i < edgeList.count; ++i)
            edgeList[i]->mark = 1;

    for (int32_t s = 0; s < holdingShapeList.count; ++s) {
        Shape* shape = holdingShapeList[s];
        switch (targetMode) {
        case SelectionMode::Face:
            // From Edge mode a face needs all its outer edges selected, otherwise all its outer
            // corner vertices. A quad with three of its four edges selected is left out, though
            // those edges touch all four vertices.
            for (int32_t i = 0; i < shape->faces.count; ++i)
                if (outerContourMarked(shape->faces[i], mode != SelectionMode::Edge))
                    select(shape->faces[i]);
            break;
        case SelectionMode::Edge:
            // Selected faces hand over their own edges because the vertex test below would take
            // too many: with the two end quads of a strip of three selected, the middle quad's
            // free sides have both ends marked but belong to neither.
            if (mode == SelectionMode::Face) {
                for (int32_t i = 0; i < shape->faces.count; ++i) {
                    Face* face = shape->faces[i];
                    if (face->mark != 1)
                        continue;
                    for (int32_t c = 0; c < face->corners.count; ++c)
                        if (face->corners[c].edge)
                            select(face->corners[c].edge);
                    for (int32_t h = 0; h < face->holes.count; ++h)
                        for (int32_t c = 0; c < face->holes[h].corners.count; ++c)
                            if (face->holes[h].corners[c].edge)
                                select(face->holes[h].corners[c].edge);
                }
            } else {
                for (int32_t i = 0; i < shape->edges.count; ++i) {
                    Edge* edge = shape->edges[i];
                    if (edge->start && edge->end && edge->start->mark == 1 && edge->end->mark == 1)
                        select(edge);
                    else
                        deselect(edge);
                }
            }
            break;
        default:
            for (int32_t i = 0; i < shape->vertices.count; ++i) {
                if (shape->vertices[i]->mark == 1)
                    select(shape->vertices[i]);
                else
                    deselect(shape->vertices[i]);
            }
            break;
        }
    }
    // With shapeList empty the mode becomes Object whatever target was asked, and the call still
    // returns true.
    mode = shapeList.count > 0 ? targetMode : SelectionMode::Object;
    selectionChanged(true);
    needsRedrawFlag = true;
    return true;
}

// Grows the selection through vertex marks: the vertices in vertexList get 1, each holding shape
// spreads the marks, and elements of the current mode are flagged by them. Nothing is deselected.
// selectLoop also uses this for a single face.
bool SceneSelectionManager::expandSelection()
{
    if (holdingShapeList.count == 0) {
        sceneRecord->window->showStatusPopup(String("Nothing is selected"));
        return false;
    }
    if (selectionRefused())
        return false;
    const Array<Shape*> shapes = sceneRecord->objectManager->shapesInSpace(false, false);
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->setVertexMarks(0);
    for (int32_t i = 0; i < vertexList.count; ++i)
        vertexList[i]->mark = 1;
    for (int32_t s = 0; s < holdingShapeList.count; ++s) {
        Shape* shape = holdingShapeList[s];
        shape->setFaceMarks(0);
        shape->setEdgeMarks(0);
        shape->spreadMarksAlongEdges();
        shape->spreadMarksAcrossFaces();
    }
    for (int32_t s = 0; s < holdingShapeList.count; ++s) {
        Shape* shape = holdingShapeList[s];
        // Modes other than Face, Edge and Vertex match no branch: the marks are spread, nothing is
        // flagged, and the call still returns true.
        if (mode == SelectionMode::Face) {
            for (int32_t i = 0; i < shape->faces.count; ++i) {
                Face* face = shape->faces[i];
                if (face->corners.count > 0 && face->corners[0].vertex->mark == 1)
                    select(face);
            }
        } else if (mode == SelectionMode::Edge) {
            for (int32_t i = 0; i < shape->edges.count; ++i)
                if (shape->edges[i]->start && shape->edges[i]->start->mark == 1)
                    select(shape->edges[i]);
        } else if (mode == SelectionMode::Vertex) {
            for (int32_t i = 0; i < shape->vertices.count; ++i)
                if (shape->vertices[i]->mark == 1)
                    select(shape->vertices[i]);
        }
    }
    selectionChanged(true);
    needsRedrawFlag = true;
    return true;
}

// Hands the shape either the seam edge or a plane, with null for the other, plus the tolerance
// option. The levels are synchronised twice: once with the Symmetry display flag just set, once
// after the calculation.
void SceneSelectionManager::calculateSymmetry(Shape* shape, Edge* seamEdge)
{
    SceneApplicationManager& application = *sceneRecord->applicationManager;
    const int32_t axis = application.getIntOption(ComID::SymmetryOptions, "Symmetry Axis");
    const float tolerance = application.getFloatOption(ComID::SymmetryOptions, "Tolerance");
    shape->display = uint16_t(shape->display | DisplayFlags::Symmetry);
    shape->syncSymmetryToLevels();
    if (seamEdge) {
        shape->calculateSymmetry(nullptr, nullptr, seamEdge, tolerance);
    } else {
        const Point3D point = shape->axisOrigin;
        // Option value 1 picks Y, 2 picks Z and any other value X. The vertex's coordinates become
        // the normal without axisOrigin being subtracted, so they are read as a direction, not a
        // position.
        const Vertex& axisVertex = axis == 1 ? shape->axisY : axis == 2 ? shape->axisZ : shape->axisX;
        const Point3D normal(axisVertex.x, axisVertex.y, axisVertex.z);
        shape->calculateSymmetry(&point, &normal, nullptr, tolerance);
    }
    shape->syncSymmetryToLevels();
}

// Collects the matches first and changes mode and flags only when there are some; with no match
// both stay as they were and false is returned.
bool SceneSelectionManager::selectSpecialGeometry()
{
    // tested first: a refused rebuild would leave the new mode and flags
    // behind the lists
    if (selectionRefused())
        return false;
    const int32_t type = selectionOptions.selectSpecialType;
    const int32_t n = selectionOptions.selectSpecialCount;
    // The type packs two choices: type / 4 is what to test, type % 4 how to compare. Type 6 gives
    // kind 1 and comparison 2, so with a count of 3 it finds vertices with fewer than three edges.
    const int32_t comparison = type % 4;
    // A type outside 0 to 11 gives -1, which collects nothing and so returns before kModeOfKind is
    // indexed.
    const int32_t kind = type >= 0 && type <= 11 ? type / 4 : -1;
    const Array<Shape*> shapes =
        shapeList.count > 0 ? shapeList : sceneRecord->objectManager->shapesInSpace(false, false);

    Array<Geometry*> matches;
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        if (kind == 0) {
            for (int32_t i = 0; i < shape->faces.count; ++i)
                if (compares(comparison, shape->faces[i]->corners.count, n))
                    matches.append(shape->faces[i]);
        } else if (kind == 1) {
            // Here the mark is a counter: each edge adds one at both ends, so it has to start at
            // 0. A vertex without edges stays at 0 and can match too.
            shape->setVertexMarks(0);
            for (int32_t i = 0; i < shape->edges.count; ++i) {
                if (shape->edges[i]->start)
                    ++shape->edges[i]->start->mark;
                if (shape->edges[i]->end)
                    ++shape->edges[i]->end->mark;
            }
            for (int32_t i = 0; i < shape->vertices.count; ++i)
                if (compares(comparison, shape->vertices[i]->mark, n))
                    matches.append(shape->vertices[i]);
        } else if (kind == 2) {
            for (int32_t i = 0; i < shape->edges.count; ++i)
                if (compares(comparison, shape->edges[i]->faces.count, n))
                    matches.append(shape->edges[i]);
        }
    }
    if (matches.count == 0) {
        selectionChanged(true);
        return false;
    }
    static const int32_t kModeOfKind[3] = {SelectionMode::Face, SelectionMode::Vertex, SelectionMode::Edge};
    setSelectionMode(kModeOfKind[kind]);
    clearSelection();
    for (int32_t i = 0; i < matches.count; ++i)
        select(matches[i]);
    selectionChanged(true);
    return true;
}

namespace {

// The first face of the edge's list that is not face.
Face* otherFaceOf(const Edge* edge, const Face* face)
{
    for (int32_t i = 0; i < edge->faces.count; ++i)
        if (edge->faces[i] != face)
            return edge->faces[i];
    return nullptr;
}

} // namespace

// Breadth-first walk over faces, steered by their marks: -2 is the target, -5 is never entered, 0
// or more counts as reached, other negatives are open. A face reached here gets the index of the
// corner whose edge it was entered through, so a path can be followed back from the target. Start
// faces are not marked on entry; their marks must be set beforehand.
void SceneSelectionManager::expandShortestPathFront(const Array<Face*>& start)
{
    Array<Face*> front = start;
    while (front.count > 0) {
        Array<Face*> next;
        bool visited = false;
        for (int32_t f = 0; f < front.count; ++f) {
            Face* face = front[f];
            // Only a start face can still be the target here, since one met during the walk ends
            // the method before joining next. It is linked to its last neighbour already reached,
            // or keeps -2.
            if (face->mark == -2) {
                int32_t last = -1;
                for (int32_t c = 0; c < face->corners.count; ++c) {
                    const Face* other = otherFaceOf(face->corners[c].edge, face);
                    if (other && other->mark >= 0)
                        last = c;
                }
                if (last >= 0)
                    face->mark = last;
                return;
            }
            for (int32_t c = 0; c < face->corners.count; ++c) {
                Edge* edge = face->corners[c].edge;
                Face* g = otherFaceOf(edge, face);
                if (!g || g->mark >= 0 || g->mark == -5)
                    continue;
                // Read now, because the mark of g is overwritten below.
                const bool target = g->mark == -2;
                // Edge marks are scratch here: the sides of g get -1 and the shared one 1, so the
                // search finds the entry corner. Entering a quad through corners[2].edge gives -1,
                // -1, 1, -1 and thus mark 2.
                for (int32_t k = 0; k < g->corners.count; ++k)
                    g->corners[k].edge->mark = -1;
                edge->mark = 1;
                for (int32_t k = 0; k < g->corners.count; ++k)
                    if (g->corners[k].edge->mark == 1) {
                        g->mark = k;
                        break;
                    }
                visited = true;
                if (target)
                    return;
                next.append(g);
            }
        }
        // No open face is left to enter; a target that was not reached still carries -2.
        if (!visited)
            return;
        // The next ring starts after the whole front is done, so a face is reached by the fewest
        // edge crossings from the start faces.
        front = next;
    }
}
