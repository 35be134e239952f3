/*
 * Runs the tools that move vertices by one signed amount. Slide, inset and local scale fill the
 * transform set with vertices and a direction for each; local move leaves that to the shapes'
 * computeOffsetDirections. The shared drag then turns horizontal pointer motion into a new amount
 * for moveAlongDirections, even with no button held while followsPointer is set. The mark fields
 * of vertices, edges and faces serve as scratch space: slide, inset and local scale reset them
 * shape by shape, and a value means something different in each tool.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ElementFlags.h"
#include "core/LengthUnit.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/SceneManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/ZarnWindow.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// 1 / sin(angle) for the inset factors; never divides by less than sin 1
// degree, so a spike or a rail along a border edge stays finite.
float inverseSine(double angle)
{
    // Sin 1 degree is about 0.01745, so the result tops out near 57.3; an angle of 30 degrees
    // gives 2.
    static const double kLeast = std::sin(M_PI / 180.0);
    return float(1.0 / std::max(std::fabs(std::sin(angle)), kLeast));
}

// Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
// NaN.
double clampedAcos(float cosine) { return std::acos(std::clamp(double(cosine), -1.0, 1.0)); }

void showMessage(const char* text)
{
    if (currentScene && currentScene->applicationManager->appWindow)
        currentScene->applicationManager->appWindow->showStatusPopup(String(text));
}

// Brings a direction list to the set's vertex count: zero vectors appended
// or the list cut.
void fitToVertices(Array<Point3D>& list, const TransformSet& set)
{
    // Keeps the list index-parallel to set.vertices: with 3 vertices and 1 direction, two zero
    // vectors are added.
    while (list.count < set.vertices.count)
        list.append(Point3D());
    list.count = set.vertices.count;
}

} // namespace

// ---- The shared value drag ------------------------------------------------------

SceneSelectionManager* ValueManipulator::selection() { return currentScene ? currentScene->selectionManager : nullptr; }

// Common start of an activation. undoPending makes the first effective drag save the state for
// undo; later drags of the same activation do not save it again.
void ValueManipulator::beginActivation()
{
    selectionChangeAllowed = true;
    highlightedHandle = 0;
    undoPending = true;
}

bool ValueManipulator::activate()
{
    beginActivation();
    return true;
}

// Runs once the set is filled, since the pivot and the changed faces come from it.
// constrainToScreen then makes the tool follow the pointer without a press.
void ValueManipulator::finishActivation()
{
    transformSet->computePivot();
    transformSet->markChangedFaces();
    constrainToScreen();
    needsRedrawFlag = true;
}

void ValueManipulator::deactivate()
{
    selectionChangeAllowed = true;
    followsPointer = false;
    restartDrag = true;
    undoPending = true;
    needsUpdateFlag = true;
}

bool ValueManipulator::mousePress(int, int, int button, int, int, Viewport*)
{
    if (button == MouseButtonCode::Right) {
        if (currentScene)
            currentScene->toolManager->endTools();
        return true;
    }
    if (highlightedHandle == ManipulatorHandle::None)
        return false;
    followsPointer = true;
    // The next move only sets a reference point, so the jump from where the pointer was last does
    // not change the amount.
    restartDrag = true;
    return true;
}

bool ValueManipulator::mouseDrag(int x, int, Viewport* viewport)
{
    if (!transformSet || !followsPointer || !viewport)
        return false;
    TransformSet& set = *transformSet;
    const Point3D pivot = set.pivot ? Point3D(set.pivot->x, set.pivot->y, set.pivot->z) : Point3D();
    // a pivot behind the eye has no window depth to measure at
    const ViewCamera* camera = viewport->camera;
    if (camera && camera->projection == ProjectionKind::Perspective &&
        !(dot(pivot - camera->eye, camera->target - camera->eye) > 0.0f))
        return false;
    // only the horizontal motion counts: every point lies on window row 1
    const Point3D point = viewport->unprojectAtPointDepth(pivot, x, 1);
    if (!finite(point))
        return false;

    // Waits until there is a usable point, so an activation without any motion pushes no undo
    // step.
    if (undoPending) {
        if (currentScene)
            currentScene->toolManager->pushTransformUndo(true, false);
        else
            set.storeStartState();
        undoPending = false;
    }
    const float amount = set.amount;
    float step = 0.0f;
    if (restartDrag) {
        restartDrag = false;
    } else {
        // The step is the world distance between two pointer points taken at the pivot's depth,
        // and its sign comes from x. From x 100 to 90 with the points 0.2 apart, an amount of 1.0
        // becomes 0.8.
        const double dx = double(point.x) - lastDragPoint.x;
        const double dy = double(point.y) - lastDragPoint.y;
        const double dz = double(point.z) - lastDragPoint.z;
        step = float(std::sqrt(dx * dx + dy * dy + dz * dz));
        if (float(x) < lastDragX)
            step = -step;
    }
    set.moveAlongDirections(amount + step);
    lastDragPoint = point;
    lastDragX = float(x);
    needsRedrawFlag = true;
    return true;
}

// Makes the tool drag with no button held: hover motion goes through the tool manager when there
// is a scene, and directly to mouseDrag otherwise.
bool ValueManipulator::mouseHover(int x, int y, Viewport* viewport)
{
    if (followsPointer)
        return currentScene ? currentScene->toolManager->mouseDrag(x, y) : mouseDrag(x, y, viewport);
    return Manipulator::mouseHover(x, y, viewport);
}

// Only stops the following; undoPending keeps its value, so another press continues under the same
// undo step.
bool ValueManipulator::mouseRelease(int, int, Viewport*)
{
    followsPointer = false;
    return false;
}

bool ValueManipulator::deleteKey()
{
    if (currentScene)
        currentScene->toolManager->endTools();
    return true;
}

bool ValueManipulator::returnKey()
{
    if (currentScene)
        currentScene->toolManager->endTools();
    return true;
}

void ValueManipulator::constrainToScreen()
{
    followsPointer = true;
    restartDrag = true;
}

void ValueManipulator::activateHandle(int32_t)
{
    followsPointer = true;
    restartDrag = true;
}

// activate() can switch pointer following on through constrainToScreen, so both fields are reset
// after it, and the tool waits for a press on a handle.
void ValueManipulator::selectionChanged()
{
    activate();
    followsPointer = false;
    highlightedHandle = ManipulatorHandle::None;
}

// ---- The label ----------------------------------------------------------------------

String ValueManipulator::labelText() const
{
    const float amount = transformSet ? transformSet->amount : 0.0f;
    char text[512];
    // Zero has a form of its own, which also shows a negative zero as "0" instead of "-0.000000".
    if (showAsLength && lengthUnit)
        std::snprintf(text, sizeof text, "%s: %s", label, lengthUnit->format(double(amount)).text());
    else if (amount == 0.0f)
        std::snprintf(text, sizeof text, "%s: 0", label);
    else
        std::snprintf(text, sizeof text, "%s: %f", label, double(amount));
    return String(text);
}

// ---- Local Move -------------------------------------------------------------------

bool NormalMoveManipulator::activate()
{
    SceneSelectionManager* query = selection();
    if (!query || !transformSet)
        return false;
    const Array<Shape*> shapes = query->selectedShapes();
    const Array<Face*> faces = query->selectedFaces();
    const Array<Edge*> edges = query->selectedEdges();
    const Array<Vertex*> vertices = query->selectedVertices(true);
    if (faces.count == 0 && edges.count == 0 && vertices.count == 0)
        return false;

    beginActivation();
    TransformSet& set = *transformSet;
    // The set is first built from the selected vertices, then its vertex list is cleared before
    // the shapes compute their offset directions into it.
    set.buildFromVertices(vertices, shapes, true);
    set.clearVertices();
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->computeOffsetDirections(faces, edges, vertices.data, vertices.count, &set);
    finishActivation();
    return true;
}

// ---- Slide ------------------------------------------------------------------------

namespace {

// Side labels of the slide activation's faces and rail edges.
constexpr int32_t kUnlabelled = -1;
// The side labels 2 and 0 stay clear of 1 and -1, so the one mark of an edge can tell a selected
// edge, either side, or no label.
constexpr int32_t kSelectedEdge = 1;
constexpr int32_t kSideA = 2; // holds the first face of the first edge
constexpr int32_t kSideB = 0;

// A rail joins the chain of selected edges to a vertex off it. The test relies on vertex marks
// that count the working edges at each vertex, 0 meaning none.
bool isRail(const Edge* e)
{
    return (e->start->mark == 0 && e->end->mark > 0) || (e->start->mark > 0 && e->end->mark == 0);
}

int32_t oppositeSide(int32_t side) { return side == kSideA ? kSideB : kSideA; }

// Labels the faces on both sides of the shape's working edges and the rail
// edges leaving them; true when a face got a label.
bool labelPass(const Array<Edge*>& working)
{
    // Only an unlabelled face getting its label counts as a change. Labels never go back to
    // unlabelled, so repeated passes come to an end.
    bool changed = false;
    for (int32_t i = 0; i < working.count; ++i) {
        Edge* edge = working[i];
        if (edge->faces.count == 2) {
            Face* f0 = edge->faces[0];
            Face* f1 = edge->faces[1];
            // The two faces of a selected edge lie on opposite sides. When both are labelled,
            // faces[0] wins and faces[1] is overwritten, which can correct a label that spread
            // across a second selected edge of the same face.
            if (f0->mark != kUnlabelled) {
                if (f1->mark != oppositeSide(f0->mark))
                    changed = changed || f1->mark == kUnlabelled;
                f1->mark = oppositeSide(f0->mark);
            } else if (f1->mark != kUnlabelled) {
                f0->mark = oppositeSide(f1->mark);
                changed = true;
            }
        }
        for (int32_t k = 0; k < edge->faces.count; ++k) {
            Face* f = edge->faces[k];
            if (f->mark == kUnlabelled)
                continue;
            for (int32_t c = 0; c < f->corners.count; ++c) {
                Edge* e = f->corners[c].edge;
                if (!e)
                    continue;
                // Rails take the label again on every pass, so they follow a face that was
                // relabelled since.
                if (isRail(e) && e->mark != kSelectedEdge)
                    e->mark = f->mark;
                // Crossing to the neighbour reaches faces that touch the chain only at a vertex.
                if (e->faces.count >= 2) {
                    Face* other = e->faces[0] == f ? e->faces[1] : e->faces[0];
                    if (other->mark == kUnlabelled) {
                        other->mark = f->mark;
                        changed = true;
                    }
                }
            }
        }
    }
    return changed;
}

} // namespace

bool SlideManipulator::activate()
{
    SceneSelectionManager* query = selection();
    if (!query || !transformSet)
        return false;
    const Array<Edge*> edges = query->selectedEdges();
    const Array<Shape*> shapes = query->selectedShapes();
    const Array<Vertex*> vertices = query->selectedVertices(true);
    if (edges.count == 0) {
        showMessage("You must select at least one edge to use the slide command");
        return false;
    }

    beginActivation();
    TransformSet& set = *transformSet;
    set.clear();
    set.buildFromEdges(edges, vertices, shapes, true);

    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape& shape = *shapes[s];
        set.addShape(&shape);
        for (int32_t i = 0; i < shape.vertices.count; ++i)
            shape.vertices[i]->mark = 0;
        for (int32_t i = 0; i < shape.edges.count; ++i)
            shape.edges[i]->mark = kUnlabelled;
        for (int32_t i = 0; i < shape.faces.count; ++i)
            shape.faces[i]->mark = kUnlabelled;
        // the working edges: the selected ones of this shape with a face
        for (int32_t i = 0; i < shape.edges.count; ++i)
            shape.edges[i]->mark = -2;
        // The selected edges can span several shapes; the temporary mark -2 picks out those of
        // this one. Edges without faces are left out because faces[0] is read below.
        Array<Edge*> working;
        for (int32_t i = 0; i < edges.count; ++i)
            if (edges[i]->mark == -2 && edges[i]->faces.count > 0)
                working.append(edges[i]);
        for (int32_t i = 0; i < shape.edges.count; ++i)
            shape.edges[i]->mark = kUnlabelled;
        if (working.count == 0)
            continue;
        for (int32_t i = 0; i < working.count; ++i) {
            working[i]->mark = kSelectedEdge;
            ++working[i]->start->mark;
            ++working[i]->end->mark;
        }

        // Making this face side A decides which way a positive amount slides.
        working[0]->faces[0]->mark = kSideA;
        for (;;) {
            if (labelPass(working))
                continue;
            // a loop whose sides are still open is seeded next
            Edge* seed = nullptr;
            for (int32_t i = 0; i < working.count && !seed; ++i)
                if (working[i]->faces[0]->mark == kUnlabelled)
                    seed = working[i];
            if (!seed)
                break;
            // Each seed labels one more face, so the outer loop ends. Loops that are not connected
            // get their sides independently of each other.
            seed->faces[0]->mark = kSideA;
        }

        Array<Vertex*> chain;
        for (int32_t i = 0; i < shape.vertices.count; ++i) {
            Vertex* v = shape.vertices[i];
            if (v->mark > 0) {
                v->key = chain.count;
                chain.append(v);
            }
        }
        Array<Point3D> towardA, towardB;
        for (int32_t i = 0; i < chain.count; ++i) {
            towardA.append(Point3D());
            towardB.append(Point3D());
        }
        for (int32_t i = 0; i < shape.edges.count; ++i) {
            const Edge* e = shape.edges[i];
            if (e->mark != kSideA && e->mark != kSideB)
                continue;
            for (const Vertex* v : {e->start, e->end}) {
                // A rail has just one end on the chain, and only that end passes. With several
                // rails of one side at a vertex, the last one in the edge list counts.
                if (v->mark <= 0)
                    continue;
                const Vertex* other = v == e->start ? e->end : e->start;
                // Side A points to the rail's far end and side B away from it, so a negative
                // multiple of the side-B vector leads to that far end.
                if (e->mark == kSideA)
                    towardA[v->key] = *other - *v;
                else
                    towardB[v->key] = *v - *other;
            }
        }

        // one scale for both sides: the amount L moves the longest side-A
        // rail's vertex to that rail's far end
        double longest = 0.0;
        for (int32_t i = 0; i < towardA.count; ++i) {
            const Point3D& a = towardA[i];
            longest = std::max(longest, std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z));
        }
        // With side-A rails of length 2 and 4 the scale is 0.25 and the directions are 0.5 and 1
        // long, so an amount of 4 brings both vertices to their far ends together. Without a
        // side-A rail the vectors stay unscaled.
        const float scale = longest > 0.0 ? float(1.0 / longest) : 1.0f;
        for (int32_t i = 0; i < chain.count; ++i) {
            // Padding comes before the append, so the new directions get the same index as the new
            // vertex even if the set already held vertices without directions.
            fitToVertices(set.directions, set);
            fitToVertices(set.secondDirections, set);
            set.vertices.append(chain[i]);
            set.directions.append(towardA[i] * scale);
            set.secondDirections.append(towardB[i] * scale);
            set.hasSecondDirections = true;
        }
        for (int32_t i = 0; i < shape.faces.count; ++i)
            shape.faces[i]->flags &= uint16_t(~ElementFlags::Selected);
    }
    set.markChangedFaces();
    constrainToScreen();
    needsRedrawFlag = true;
    return true;
}

// ---- Inset Scale ------------------------------------------------------------------

namespace {

constexpr int32_t kCornerType = 1;
constexpr int32_t kRailType = 3;

// The listed border vertices of one shape's region with their types and
// directions; a listed vertex's mark is its index.
struct InsetLists {
    Array<Vertex*> vertices;
    Array<int32_t> types;
    Array<Point3D> directions;

    void add(Vertex* v, int32_t type, const Point3D& direction)
    {
        // The mark turns from negative to 0 or more, which is how the border pass tells a listed
        // vertex from a new one.
        v->mark = vertices.count;
        vertices.append(v);
        types.append(type);
        directions.append(direction);
    }
};

// The first selected face of the edge, when t is one of its corners: the
// corner direction is turned to point out of the region. A straight corner
// (zero bisector) moves across its edges in that face's plane, outwards.
void orientCorner(const Edge* edge, const Vertex* t, const Vertex* o, const Point3D& e1, const Point3D& e2,
                  Point3D& direction)
{
    const Face* face = nullptr;
    for (int32_t i = 0; i < edge->faces.count && !face; ++i)
        if (edge->faces[i]->mark == 1)
            face = edge->faces[i];
    if (!face)
        return;
    int32_t at = -1;
    for (int32_t c = 0; c < face->corners.count && at < 0; ++c)
        if (face->corners[c].vertex == t)
            at = c;
    if (at < 0)
        return;
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) {
        Point3D across = normalized(cross(face->normal, e2));
        if (dot(across, face->centroid() - *t) > 0.0f)
            across = across * -1.0f;
        direction = across;
        return;
    }
    // The edges are crossed in corner order, so c points along the normal at a convex corner and
    // against it at a reflex one, where the bisector leads into the region and must be turned. For
    // the corner (1, 1) of a unit square with normal +z, e2 is (1, 0, 0), e1 is (0, 1, 0) and c is
    // +z: the direction stays.
    const bool oFollows = face->corners[(at + 1) % face->corners.count].vertex == o;
    const Point3D c = oFollows ? cross(e2, e1) : cross(e1, e2);
    if (dot(face->normal, c) < 0.0f)
        direction = direction * -1.0f;
}

// Gives the border vertices of the selected faces directions that shift the border outwards by one
// unit per unit of amount. Edge marks count the selected-face corners using an edge: 1 is a border
// edge, 2 an interior one.
void insetShape(Shape& shape, const Array<Face*>& faces, TransformSet& set)
{
    for (int32_t i = 0; i < shape.edges.count; ++i)
        shape.edges[i]->mark = 0;
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        shape.vertices[i]->mark = -2;
    for (int32_t i = 0; i < shape.faces.count; ++i)
        shape.faces[i]->mark = -1;
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        f->mark = 1;
        for (int32_t c = 0; c < f->corners.count; ++c)
            if (Edge* e = f->corners[c].edge)
                ++e->mark;
    }
    Array<Edge*> region;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        if (shape.edges[i]->mark > 0)
            region.append(shape.edges[i]);

    // a border vertex ends at -3 minus the number of region edges meeting it
    for (int32_t i = 0; i < region.count; ++i)
        if (region[i]->mark == 1) {
            region[i]->start->mark = -3;
            region[i]->end->mark = -3;
        }
    // Inner vertices keep -2. A vertex on two border edges ends at -5; one interior edge more
    // makes it -6, the value the rail pass looks for.
    for (int32_t i = 0; i < region.count; ++i)
        for (Vertex* v : {region[i]->start, region[i]->end})
            if (v->mark < -2)
                --v->mark;

    // Rails must be listed first, because the border pass takes an unlisted vertex for a corner.
    InsetLists lists;
    // rails: a border vertex with one interior edge slides along it
    for (int32_t i = 0; i < region.count; ++i) {
        const Edge* e = region[i];
        if (e->mark != 2)
            continue;
        for (Vertex* t : {e->start, e->end})
            if (t->mark == -6)
                lists.add(t, kRailType, normalized(*t - *(t == e->start ? e->end : e->start)));
    }
    for (int32_t i = 0; i < region.count; ++i) {
        const Edge* edge = region[i];
        if (edge->mark != 1)
            continue;
        for (Vertex* t : {edge->start, edge->end}) {
            const Vertex* o = t == edge->start ? edge->end : edge->start;
            const Point3D e = normalized(*t - *o);
            // The first border edge only stores its unit vector; the second finds it there and
            // replaces it with the corner direction.
            if (t->mark < 0) {
                lists.add(t, kCornerType, e);
                continue;
            }
            Point3D& d = lists.directions[t->mark];
            if (lists.types[t->mark] == kCornerType) {
                const Point3D e1 = d;
                const Point3D& e2 = e;
                const Point3D b = normalized(e1 + e2);
                // At a right angle, with e1 (1, 0, 0) and e2 (0, 1, 0), the bisector is stretched
                // by 1 / sin 45 degrees to (1, 1, 0), so both border edges shift by one unit.
                d = b * inverseSine(clampedAcos(dot(e1, e2)) / 2.0);
                orientCorner(edge, t, o, e1, e2, d);
            } else if (lists.types[t->mark] == kRailType) {
                // Normalized again because an earlier border edge has already stretched d; the
                // factor of the last one stays. A rail at 30 degrees to the border gets length 2,
                // which shifts the border by 1.
                const Point3D r = normalized(d);
                d = r * inverseSine(clampedAcos(dot(e, r)));
            }
        }
    }
    for (int32_t i = 0; i < lists.vertices.count; ++i)
        set.addVertexDirection(lists.vertices[i], lists.directions[i]);
    set.addShape(&shape);
}

} // namespace

bool InsetManipulator::activate()
{
    SceneSelectionManager* query = selection();
    if (!query || !transformSet)
        return false;
    const Array<Shape*> shapes = query->selectedShapes();
    const Array<Face*> faces = query->selectedFaces();
    if (faces.count == 0) {
        showMessage("You must select at least one face to use inset scale");
        return false;
    }
    TransformSet& set = *transformSet;
    set.clearVertices();
    beginActivation();
    for (int32_t s = 0; s < shapes.count; ++s) {
        // the faces of this shape only
        Shape& shape = *shapes[s];
        // The mark -2 tags this shape's faces; insetShape then resets them to -1 or 1, so they
        // cannot match during the next shape's turn.
        for (int32_t i = 0; i < shape.faces.count; ++i)
            shape.faces[i]->mark = -2;
        Array<Face*> own;
        for (int32_t i = 0; i < faces.count; ++i)
            if (faces[i]->mark == -2)
                own.append(faces[i]);
        insetShape(shape, own, set);
    }
    finishActivation();
    return true;
}

// ---- Local Scale ------------------------------------------------------------------

bool NormalScaleManipulator::activate()
{
    SceneSelectionManager* query = selection();
    if (!query || !transformSet)
        return false;
    const Array<Shape*> shapes = query->selectedShapes();
    const Array<Face*> faces = query->selectedFaces();
    const Array<Edge*> edges = query->selectedEdges();
    const Array<Vertex*> vertices = query->selectedVertices(false);
    if (faces.count == 0 && edges.count == 0 && vertices.count == 0) {
        if (query->mode == SelectionMode::Object)
            showMessage("You must select vertices, edges, or faces to perform a local scale operation");
        return false;
    }

    beginActivation();
    TransformSet& set = *transformSet;
    set.clear();
    // A vertex mark of 1 means selected but not yet in a cluster, 2 means taken. Each cluster of
    // joined vertices scales about its own centre.
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape& shape = *shapes[s];
        for (int32_t i = 0; i < shape.vertices.count; ++i)
            shape.vertices[i]->mark = 0;
        // without faces any edge may join two selected vertices
        const int32_t edgeMark = faces.count > 0 ? 0 : 1;
        // With faces selected only the edges of those faces join, so two separate faces linked by
        // a bare edge scale apart.
        for (int32_t i = 0; i < shape.edges.count; ++i)
            shape.edges[i]->mark = edgeMark;
        for (int32_t i = 0; i < faces.count; ++i)
            for (int32_t c = 0; c < faces[i]->corners.count; ++c) {
                faces[i]->corners[c].vertex->mark = 1;
                if (Edge* e = faces[i]->corners[c].edge)
                    e->mark = 1;
            }
        for (int32_t i = 0; i < edges.count; ++i) {
            edges[i]->start->mark = 1;
            edges[i]->end->mark = 1;
        }
        for (int32_t i = 0; i < vertices.count; ++i)
            vertices[i]->mark = 1;

        Array<Edge*> joining;
        for (int32_t i = 0; i < shape.edges.count; ++i)
            if (shape.edges[i]->mark == 1)
                joining.append(shape.edges[i]);
        for (int32_t i = 0; i < shape.vertices.count; ++i) {
            Vertex* seed = shape.vertices[i];
            if (seed->mark != 1)
                continue;
            Array<Vertex*> cluster;
            seed->mark = 2;
            cluster.append(seed);
            // Sweeps the edges until nothing is added, since an edge may be met before either end
            // is in the cluster. A finished cluster has no joining edge left to a vertex marked 1,
            // so its marks of 2 cannot draw vertices into the next cluster.
            for (bool grew = true; grew;) {
                grew = false;
                for (int32_t k = 0; k < joining.count; ++k) {
                    Vertex* a = joining[k]->start;
                    Vertex* b = joining[k]->end;
                    if (a->mark == 2 && b->mark == 1)
                        std::swap(a, b);
                    if (a->mark == 1 && b->mark == 2) {
                        a->mark = 2;
                        cluster.append(a);
                        grew = true;
                    }
                }
            }
            double cx = 0.0, cy = 0.0, cz = 0.0;
            for (int32_t k = 0; k < cluster.count; ++k) {
                cx += cluster[k]->x;
                cy += cluster[k]->y;
                cz += cluster[k]->z;
            }
            const Point3D centre(float(cx / cluster.count), float(cy / cluster.count), float(cz / cluster.count));
            // Vertices at x 0 and 4 have their centre at 2 and get -2 and 2, so they spread as the
            // amount grows. A cluster of one vertex gets a zero direction and stays put.
            for (int32_t k = 0; k < cluster.count; ++k)
                set.addVertexDirection(cluster[k], *cluster[k] - centre);
        }
        set.addShape(&shape);
    }
    finishActivation();
    return true;
}

// ---- Local Rotate -----------------------------------------------------------------

bool LocalRotateManipulator::activate()
{
    beginActivation();
    if (!transformSet)
        return true;
    TransformSet& set = *transformSet;
    // Goes by what the set already holds instead of querying the selection; with an empty set this
    // call does not start following the pointer.
    if (set.vertices.count > 0 || set.selectedFaces.count > 0 || set.selectedEdges.count > 0) {
        set.clearVertices();
        constrainToScreen();
        needsRedrawFlag = true;
    }
    return true;
}
