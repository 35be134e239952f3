/*
 * Drags the selected faces with the pointer while turning them about their pivot to follow its
 * direction from a fixed reference point. activate fills the transform set and derives that point
 * from the ring of vertices around the selection; mouseDrag then works out the positions from the
 * stored start state at each step. Three flags steer it: dragActive lets motion drive the set,
 * newDrag takes a fresh start state, and recordUndo pushes the undo record before anything moves.
 */
#include <algorithm>
#include <cmath>

#include "mesh/Edge.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URmovePoints.h"
#include "scene/display/Viewport.h"
#include "scene/ZarnWindow.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

Point3D position(const Vertex& v) { return Point3D(v.x, v.y, v.z); }

void setPosition(Vertex& v, const Point3D& p)
{
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

// The unit vector of p; the zero vector stays zero.
Point3D unit(const Point3D& p)
{
    const float n = length(p);
    return n > 0.0f ? p * (1.0f / n) : Point3D();
}

bool isZero(const Point3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// The corner of a quad opposite corner c.
int32_t oppositeCorner(int32_t c) { return (c + 2) % 4; }

} // namespace

OrientManipulator::OrientManipulator(TransformSet* set) : Manipulator(set), ownSet(new TransformSet()) {}

OrientManipulator::~OrientManipulator() { delete ownSet; }

bool OrientManipulator::activate()
{
    SceneSelectionManager* query = currentScene ? currentScene->selectionManager : nullptr;
    if (!query || !transformSet)
        return false;
    orientFaces = query->selectedFaces();
    const Array<Shape*> shapes = query->selectedShapes();
    const Array<Vertex*> vertices = query->selectedVertices(true);
    if (orientFaces.count == 0) {
        if (currentScene->applicationManager->appWindow)
            currentScene->applicationManager->appWindow->showStatusPopup(
                String("You must select at least one face to use the orient tool"));
        return false;
    }
    TransformSet& set = *transformSet;
    set.clear();
    set.buildFromFaces(orientFaces, vertices, shapes, true);

    // the ring: the far edge of each quad beyond the selection's border
    for (int32_t s = 0; s < shapes.count; ++s)
        shapes[s]->setFaceMarks(-1);
    // Mark 1 now means selected, which the ring search uses to tell neighbours outside the
    // selection from those inside it.
    for (int32_t i = 0; i < orientFaces.count; ++i)
        orientFaces[i]->mark = 1;
    Array<Edge*> ring;
    for (int32_t i = 0; i < orientFaces.count; ++i) {
        const Face* face = orientFaces[i];
        for (int32_t c = 0; c < face->corners.count; ++c) {
            const Edge* e = face->corners[c].edge;
            // An open border has no face beyond it, and with three or more faces the one beyond is
            // ambiguous.
            if (!e || e->faces.count != 2)
                continue;
            const Face* q = e->faces[1] == face ? e->faces[0] : e->faces[1];
            if (q->mark == 1 || q->corners.count != 4)
                continue;
            for (int32_t k = 0; k < 4; ++k)
                if (q->corners[k].edge == e) {
                    // Corner edges run around the quad, so k = 1 gives edge 3, the side facing e.
                    if (Edge* far = q->corners[oppositeCorner(k)].edge)
                        ring.append(far);
                    break;
                }
        }
    }
    // Resets the marks of the ring's vertices first, so that the loop below takes each vertex
    // once. Two ring edges that meet give three corners, not four.
    for (int32_t i = 0; i < ring.count; ++i) {
        ring[i]->start->mark = 0;
        ring[i]->end->mark = 0;
    }
    ringFace.corners.clear();
    for (int32_t i = 0; i < ring.count; ++i)
        for (Vertex* v : {ring[i]->start, ring[i]->end})
            if (v->mark == 0) {
                FaceCorner corner;
                corner.vertex = v;
                ringFace.corners.append(corner);
                v->mark = 1;
            }
    referencePoint = ringFace.centroid();

    recordUndo = true;
    newDrag = true;
    // Leaves dragActive on, so after activation plain hover motion already drags, without a press.
    constrainToScreen();
    needsRedrawFlag = true;
    return true;
}

void OrientManipulator::deactivate()
{
    recordUndo = true;
    needsUpdateFlag = true;
}

void OrientManipulator::constrainToScreen()
{
    highlightedHandle = 0;
    activateHandle(0);
    dragActive = true;
}

void OrientManipulator::selectionChanged()
{
    activate();
    // activate has just switched pointer following on; after a selection change it waits for a
    // press on the ball instead.
    dragActive = false;
}

bool OrientManipulator::mousePress(int, int, int button, int, int, Viewport*)
{
    if (button == MouseButtonCode::Right) {
        if (currentScene)
            currentScene->toolManager->endTools();
        return true;
    }
    newDrag = true;
    dragActive = highlightedHandle != ManipulatorHandle::None;
    return dragActive;
}

bool OrientManipulator::mouseHover(int x, int y, Viewport* viewport)
{
    if (dragActive || isDragging())
        return mouseDrag(x, y, viewport);
    const int32_t handle = pickHandle(x, y, viewport);
    if (handle != highlightedHandle) {
        highlightedHandle = handle;
        needsRedrawFlag = true;
    }
    return false;
}

bool OrientManipulator::mouseRelease(int, int, Viewport*)
{
    dragActive = false;
    return false;
}

bool OrientManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    if (!dragActive || !transformSet || !viewport)
        return false;
    TransformSet& set = *transformSet;
    const Point3D pivot = set.pivot ? position(*set.pivot) : Point3D();
    const Point3D pointer = viewport->unprojectAtPointDepth(pivot, x, y);
    if (!finite(pointer))
        return false;

    if (recordUndo) {
        if (currentScene)
            currentScene->commandManager->pushModelRecord(
                new URmovePoints(set.vertices, set.affectedShapes, true, false));
        // mousePress leaves this flag alone, so a second drag in the same activation pushes no
        // further record.
        recordUndo = false;
    }
    if (newDrag) {
        dragStartPoint = pointer;
        set.storeStartState();
        Point3D direction = pivot - referencePoint;
        // With the pivot on the reference point there is no direction, so the middle face's normal
        // stands in; of four faces that is index 2.
        if (isZero(direction))
            direction =
                orientFaces.count > 0 ? Point3D(orientFaces[orientFaces.count / 2]->normal) : Point3D(0.0f, 1.0f, 0.0f);
        direction = unit(direction);
        setPosition(startDirection, direction);
        setPosition(currentDirection, direction);
        newDrag = false;
    }
    // Measured from the drag start, not from the last step, because translate works from the
    // stored start positions; the steps therefore do not add up.
    const Point3D offset = pointer - dragStartPoint;
    // the direction in which the pivot stood after the previous step
    setPosition(currentDirection, unit(pivot - referencePoint));

    set.translate(offset);
    const Point3D moved = set.pivot ? position(*set.pivot) : Point3D();
    const Point3D a = unit(position(startDirection));
    const Point3D b = unit(position(currentDirection));
    // Rounding can push the dot product just past 1, where acos gives NaN.
    const float theta = float(std::acos(std::clamp(double(dot(a, b)), -1.0, 1.0)) * 180.0 / M_PI);
    const Point3D axis = cross(a, b);
    // The first step of a drag finds a zero axis, so the set only moves and the turn begins with
    // the second. Exactly opposite directions give no axis either.
    if (!isZero(position(currentDirection)) && !isZero(axis) && theta != 0.0f) {
        for (int32_t i = 0; i < set.vertices.count; ++i) {
            Vertex& v = *set.vertices[i];
            // Turns about the translated pivot, copied before the loop so that it stays fixed
            // while vertices change. For directions (0, 1, 0) and (1, 0, 0) theta is 90, and a
            // vertex of weight 0.5 gets half of it, 45.
            Point3D p = position(v) - moved;
            p.rotate(axis.x, axis.y, axis.z, -theta * v.weight);
            setPosition(v, p + moved);
        }
    }
    set.updateDependents();
    needsRedrawFlag = true;
    return true;
}
