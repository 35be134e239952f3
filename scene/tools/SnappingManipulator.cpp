/*
 * Runs one drag of a combined move and rotate handle set and snaps its result. A press stores the
 * picked handle in activeCode and wakes the matching handle of the move or the rotate
 * sub-manipulator. A drag step then branches on activeCode: the sub-manipulator changes the shared
 * transform set first, and a snap to a face, the grid or a component corrects it afterwards, so
 * that order must stay. Steps of distance and angle are instead lent to the sub-manipulator for
 * one call. Release and cancel put activeCode back to None, and the read-out and reference frame
 * compare the current state with the start state held in transformSet.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/LengthUnit.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Intersections.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/tools/ReferenceManipulator.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/display/Viewport.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

// Static, so one count is shared by all instances and carries over from drag to drag. alignAxis
// advances it when an edge is picked and sets it to zero when another kind of element is picked.
int32_t SnappingManipulator::edgeCounter = 0;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Drag steps of one edge direction in the alignment.
constexpr int32_t kEdgePeriod = 30;

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Axis handles come in runs of three consecutive codes, so code - first is the axis index 0, 1 or
// 2, and first + 3 already lies outside the run.
bool inRange(int32_t code, int32_t first) { return code >= first && code < first + 3; }

// Both vectors must have unit length, because their dot product is taken directly as the cosine.
// The clamp catches rounding such as 1.0000001, for which acos would give NaN. The result has no
// sign and lies between 0 and 180 degrees.
double angleBetween(const Point3D& a, const Point3D& b)
{
    const double c = std::max(-1.0, std::min(1.0, double(dot(a, b))));
    return std::acos(c) * kDegreesPerRadian;
}

SceneToolManager* toolManager() { return currentScene ? currentScene->toolManager : nullptr; }

} // namespace

// ---- Events ------------------------------------------------------------------------

bool SnappingManipulator::mousePress(int, int, int, int, int, Viewport*)
{
    const int32_t code = currentHandle();
    activeCode = code;
    const bool known = code == ManipulatorHandle::Free || inRange(code, 0) || inRange(code, kFirstLever) ||
                       inRange(code, kFirstInnerBall) || inRange(code, kFirstOuterBall);
    if (!known) {
        active = false;
        return false;
    }
    wantsComponentBuffer = false;
    active = true;
    wantsSurfaceBuffer = false;
    if (code == ManipulatorHandle::Free) {
        wantsSurfaceBuffer = true;
        needsUpdateFlag = true;
        move.activateHandle(ManipulatorHandle::Free);
    } else if (inRange(code, 0)) {
        move.activateHandle(code);
    } else if (inRange(code, kFirstLever)) {
        // The sub-manipulators number their own handles from 0, so the start of the run comes off
        // first: kFirstLever + 1 activates handle 1 of rotate.
        rotate.activateHandle(code - kFirstLever);
    } else if (inRange(code, kFirstInnerBall)) {
        move.activateHandle(code - kFirstInnerBall);
        wantsComponentBuffer = true;
        needsUpdateFlag = true;
    } else {
        rotate.activateHandle(code - kFirstOuterBall);
        wantsComponentBuffer = true;
        needsUpdateFlag = true;
    }
    return true;
}

// A snap is applied only once the sub-manipulator is really dragging; while dragPending is still
// set, the step ends with whatever the sub-manipulator did itself.
bool SnappingManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    SceneToolManager* tools = toolManager();
    const int32_t code = activeCode;
    bool handled = false;
    if (code == ManipulatorHandle::Free) {
        handled = move.mouseDrag(x, y, viewport);
        if (move.dragging && !move.dragPending && tools && viewport) {
            // onto the face under the pointer
            Geometry* element = nullptr;
            Shape* shape = nullptr;
            // The plain move has already placed the set. A hit on a face replaces that place,
            // while an empty pick, another kind of element or a missed intersection leaves the
            // plain move standing.
            tools->snapBuffer->pickAt(x, y, element, shape);
            if (element && element->kind() == GeometryKind::FaceKind) {
                const Face& face = *static_cast<Face*>(element);
                const Point3D a = viewport->unproject(x, y, 0.0f), b = viewport->unproject(x, y, 1.0f);
                float hit[3];
                if (face.corners.count >= 3 && finite(a) && finite(b)) {
                    const Point3D& t0 = *face.corners[0].vertex;
                    const Point3D& t1 = *face.corners[1].vertex;
                    const Point3D& t2 = *face.corners[2].vertex;
                    if (intersectLineWithTriangle(hit, a.x, a.y, a.z, b.x, b.y, b.z, t0.x, t0.y, t0.z, t1.x, t1.y, t1.z,
                                                  t2.x, t2.y, t2.z) &&
                        finite(Point3D(hit[0], hit[1], hit[2])))
                        transformSet->moveTo(Point3D(hit[0], hit[1], hit[2]));
                }
            }
        }
        needsRedrawFlag = move.needsRedrawFlag;
    } else if (inRange(code, 0)) {
        // The step is set just for this call and cleared again, because the same move object also
        // serves the free and inner-ball drags, which run without a step.
        move.snapStep = toolOptions.distanceSnapAmount;
        handled = move.mouseDrag(x, y, viewport);
        move.snapStep = 0.0f;
        // Travel is measured from the pivot at the start of the drag. Without travel there is no
        // direction to normalize, so the grid snap is left out.
        const Point3D travel = anchor() - transformSet->startPivot;
        if (move.dragging && !move.dragPending && tools && length(travel) > 0.0)
            tools->snapPointToGrid(normalized(travel));
        needsRedrawFlag = move.needsRedrawFlag;
    } else if (inRange(code, kFirstInnerBall)) {
        handled = move.mouseDrag(x, y, viewport);
        if (move.dragging && !move.dragPending && tools)
            tools->snapPointToComponent(x, y, axisVector(code - kFirstInnerBall));
        needsRedrawFlag = move.needsRedrawFlag;
    } else if (inRange(code, kFirstLever)) {
        rotate.snapStep = toolOptions.rotationSnapAngle;
        handled = rotate.mouseDrag(x, y, viewport);
        rotate.snapStep = 0.0f;
        needsRedrawFlag = rotate.needsRedrawFlag;
    } else if (inRange(code, kFirstOuterBall)) {
        rotate.mouseDrag(x, y, viewport);
        if (rotate.dragging && !rotate.dragPending)
            alignAxis(x, y);
        needsRedrawFlag = true;
        handled = true;
    }
    return handled;
}

// Derives a direction from the component under the pointer and turns the set so that the dragged
// axis points along it. The old snap target is cleared first and a new one is stored only when a
// usable direction exists, so an early return does not keep the previous target.
void SnappingManipulator::alignAxis(int x, int y)
{
    SceneToolManager* tools = toolManager();
    if (!tools)
        return;
    tools->snapTargetElement = nullptr;
    tools->snapTargetMesh = nullptr;
    Geometry* element = nullptr;
    InnerShape* mesh = nullptr;
    if (!tools->pickSnapComponent(x, y, element, mesh))
        return;
    TransformSet& set = *transformSet;

    Point3D dir;
    if (element->kind() == GeometryKind::EdgeKind) {
        const Edge& e = *static_cast<Edge*>(element);
        // An edge can be followed either way, so the two directions share the period: counts 0 to
        // 14 aim from its end to its start, 15 to 29 from its start to its end, then the count
        // wraps to 0. Staying on edges thus reverses the axis every 15 drag steps.
        edgeCounter = (edgeCounter + 1) % kEdgePeriod;
        dir = edgeCounter <= 14 ? static_cast<const Point3D&>(*e.start) - *e.end
                                : static_cast<const Point3D&>(*e.end) - *e.start;
    } else {
        edgeCounter = 0;
        if (element->kind() == GeometryKind::FaceKind) {
            const Face& f = *static_cast<Face*>(element);
            for (int32_t c = 0; c < f.corners.count; ++c)
                if (f.corners[c].vertex->mark == 1)
                    return;
            dir = f.normal;
        } else if (element->kind() == GeometryKind::VertexKind) {
            const Vertex& v = *static_cast<Vertex*>(element);
            if (v.mark == 1)
                return;
            dir = static_cast<const Point3D&>(v) - anchor();
        } else {
            return;
        }
    }
    dir = normalized(dir);
    // An edge without length or a vertex lying on the anchor gives no direction. The test covers a
    // zero result as well as NaN, and the set then keeps the plain rotation of this step.
    if (length(dir) == 0.0 || !finite(dir))
        return;
    tools->snapTargetElement = element;
    tools->snapTargetMesh = mesh;

    const int32_t which = activeCode - kFirstOuterBall;
    // The angle is taken from the axis as it was when the drag began, not as it is now, so the
    // turn computed below is the whole turn and not an increment.
    const Point3D start = normalized(which == 0 ? set.startAxisX : which == 1 ? set.startAxisY : set.startAxisZ);
    const float angle = float(std::fabs(angleBetween(start, dir)));
    // TransformSet::rotate turns clockwise seen from the axis tip: about
    // dir x start the start axis turns onto dir
    Point3D axis = normalized(cross(dir, start));
    if (!std::isfinite(axis.x))
        axis.x = 0.0f;
    if (!std::isfinite(axis.y))
        axis.y = 0.0f;
    if (!std::isfinite(axis.z))
        axis.z = 0.0f;
    float turn = angle;
    if (length(axis) == 0.0) {
        // already along dir: no turn; straight against it: half a turn
        // about an axis across it (a zero axis would mirror the set)
        const Point3D other = std::fabs(start.x) < 0.9f ? Point3D(1.0f, 0.0f, 0.0f) : Point3D(0.0f, 1.0f, 0.0f);
        // With start (1, 0, 0) and dir (-1, 0, 0) the cross product is zero and the angle 180;
        // other becomes the y axis, axis becomes (0, 0, 1) and the half turn stays. With dir equal
        // to start the angle is 0 and turn becomes 0.
        axis = angle > 90.0f ? normalized(cross(start, other)) : Point3D(0.0f, 0.0f, 1.0f);
        if (angle <= 90.0f)
            turn = 0.0f;
    }
    transformSet->rotate(anchor(), axis, false, turn);
}

bool SnappingManipulator::mouseRelease(int x, int y, Viewport* viewport)
{
    active = false;
    bool handled = false;
    if (activeCode >= 0 && activeCode <= 3)
        handled = move.mouseRelease(x, y, viewport);
    else
        updateBounds();
    activeCode = ManipulatorHandle::None;
    return handled;
}

void SnappingManipulator::cancelDrag()
{
    if (active) {
        // The same split as in mousePress: the free, axis and inner-ball handles belong to move,
        // the others to rotate. Cancelling the wrong one would leave the running drag in place.
        if (activeCode == ManipulatorHandle::Free || inRange(activeCode, 0) || inRange(activeCode, kFirstInnerBall))
            move.cancelDrag();
        else
            rotate.cancelDrag();
    }
    active = false;
    activeCode = ManipulatorHandle::None;
}

// Selects the free handle without a pick, so that the following mouseDrag calls take the free
// branch.
void SnappingManipulator::constrainToScreen()
{
    activeCode = ManipulatorHandle::Free;
    move.activateHandle(ManipulatorHandle::Free);
    active = true;
}

Point3D SnappingManipulator::snapAxis() { return inRange(activeCode, 0) ? axisVector(activeCode) : Point3D(); }

// ---- The read-out and the reference frame ---------------------------------------------

std::string SnappingManipulator::readout() const
{
    char text[320] = "";
    // Free and outer-ball drags match neither branch and give an empty text. Without a length unit
    // the distance is left blank after its label.
    if (inRange(activeCode, 0) || inRange(activeCode, kFirstInnerBall)) {
        const double distance = length(anchor() - transformSet->startPivot);
        const String shown = lengthUnit ? lengthUnit->format(distance) : String();
        std::snprintf(text, sizeof text, "Distance: %s", shown.text());
    } else if (inRange(activeCode, kFirstLever)) {
        const int32_t axis = activeCode - kFirstLever;
        const TransformSet& set = *transformSet;
        const Point3D start = axis == 0 ? set.startAxisX : axis == 1 ? set.startAxisY : set.startAxisZ;
        std::snprintf(text, sizeof text, "Angle: %f",
                      std::fabs(angleBetween(normalized(start), normalized(axisVector(axis)))));
    }
    return text;
}

void SnappingManipulator::draw3D()
{
    Manipulator::draw3D();
    if (!active || !referenceManipulator || !transformSet)
        return;
    TransformSet* own = referenceManipulator->transformSet;
    // The reference frame stands at the pivot where the drag began, while its axes are rewritten
    // from axisVector before it is drawn.
    referenceManipulator->setAnchorPoint(transformSet->startPivot);
    Vertex* axes[3] = {own ? own->axisX : nullptr, own ? own->axisY : nullptr, own ? own->axisZ : nullptr};
    for (int32_t i = 0; i < 3; ++i)
        if (axes[i])
            static_cast<Point3D&>(*axes[i]) = axisVector(i);
    referenceManipulator->draw3D();
}
