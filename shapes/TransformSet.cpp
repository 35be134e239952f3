// TransformSet: the vertices, shapes and directions it moves, its frame,
// pivot and axes. The moves are in TransformSetMoves.cpp.

#include "shapes/TransformSet.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/VectorMath.h"
#include "mesh/edit/MoveDirections.h"
#include "shapes/Shape.h"

bool manipRepositioningEnabled = true;

namespace {

// The edits below the shapes layer record into a TransformSet through these.
struct InstallEditMoveHooks {
    // The lambdas capture nothing and forward to whichever set they are given, so no set has to
    // exist when they are installed during static initialisation.
    InstallEditMoveHooks()
    {
        editMoveHooks.addVertexDirection = [](TransformSet* set, Vertex* vertex, const Point3D& direction) {
            set->addVertexDirection(vertex, direction);
        };
        editMoveHooks.setTexCoordFaces = [](TransformSet* set, InnerShape* shape, const Array<Face*>& faces) {
            set->setTexCoordFaces(shape, faces);
        };
    }
};
const InstallEditMoveHooks installEditMoveHooks;

constexpr double kDegreesPerRadian = 57.29577951308232;

// Built by placement new in pool memory, so it must go back through release(), as the destructor
// does, and not through delete.
Vertex* newFrameVertex(const Point3D& position)
{
    return new (ObjectPool<Vertex>::allocate()) Vertex(position.x, position.y, position.z);
}

void setAxis(Vertex* axis, const Point3D& value)
{
    axis->x = value.x;
    axis->y = value.y;
    axis->z = value.z;
    axis->normal = Point3D();
}

// acos in degrees with its argument clamped to [-1, 1], so parallel unit
// vectors whose dot product rounds past 1 give 0 rather than NaN.
double acosDegrees(double cosine) { return std::acos(std::clamp(cosine, -1.0, 1.0)) * kDegreesPerRadian; }

// Distance as the double root of the single-precision sum of squares.
float distance(const Point3D& a, const Point3D& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return float(std::sqrt(double(dx * dx + dy * dy + dz * dz)));
}

// The world axis whose direction is least aligned with n (X first on ties).
Point3D leastAlignedWorldAxis(const Point3D& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax <= ay && ax <= az)
        return Point3D(1.0f, 0.0f, 0.0f);
    if (ay <= az)
        return Point3D(0.0f, 1.0f, 0.0f);
    return Point3D(0.0f, 0.0f, 1.0f);
}

} // namespace

// ---------------------------------------------------------------- construction

TransformSet::TransformSet()
{
    initFrame(Point3D(1.0f, 0.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f), Point3D());
}

TransformSet::TransformSet(const Point3D& x, const Point3D& y, const Point3D& z, const Point3D& pivotPosition)
{
    initFrame(x, y, z, pivotPosition);
}

// The four vertices must exist before takeStartFrame, which reads through them.
void TransformSet::initFrame(const Point3D& x, const Point3D& y, const Point3D& z, const Point3D& pivotPosition)
{
    axisX = newFrameVertex(x);
    axisY = newFrameVertex(y);
    axisZ = newFrameVertex(z);
    pivot = newFrameVertex(pivotPosition);
    takeStartFrame();
}

TransformSet::~TransformSet()
{
    axisX->release();
    axisY->release();
    axisZ->release();
    pivot->release();
    clearStartDirectionVertices();
}

// Keeps positions only; the moves place the pivot and axes from these copies, so repeating a move
// does not accumulate.
void TransformSet::takeStartFrame()
{
    startPivot = *pivot;
    startAxisX = *axisX;
    startAxisY = *axisY;
    startAxisZ = *axisZ;
}

// The copies come from plain new in storeStartState. The list is emptied after the deletes so that
// a second call finds nothing to free.
void TransformSet::clearStartDirectionVertices()
{
    for (int i = 0; i < startDirectionVertices.count; ++i)
        delete startDirectionVertices.data[i];
    startDirectionVertices.clear();
}

// ---------------------------------------------------------------- filling

void TransformSet::addShape(Shape* shape) { affectedShapes.appendUnique(shape); }

void TransformSet::addShapes(const Array<Shape*>& shapes)
{
    for (int i = 0; i < shapes.count; ++i)
        addShape(shapes.data[i]);
}

void TransformSet::addVertices(const Array<Vertex*>& list)
{
    for (int i = 0; i < list.count; ++i)
        vertices.append(list.data[i]);
}

void TransformSet::addVertex(Vertex* vertex) { vertices.append(vertex); }

void TransformSet::addVertexDirection(Vertex* vertex, const Point3D& direction)
{
    // With 3 vertices and 1 direction, two zero vectors are added, so the new vertex and its
    // direction both land at index 3. The padded vertices do not move along directions.
    while (directions.count < vertices.count)
        directions.append(Point3D());
    if (directions.count > vertices.count && vertices.count > 0)
        directions.count = vertices.count;
    vertices.append(vertex);
    directions.append(direction);
}

void TransformSet::setTexCoordFaces(InnerShape* shape, const Array<Face*>& faces)
{
    int32_t at = 0;
    while (at < texCoordFacesByShape.count && texCoordFacesByShape[at].shape != shape)
        ++at;
    if (at == texCoordFacesByShape.count) {
        ShapeFaces entry;
        entry.shape = shape;
        texCoordFacesByShape.append(entry);
    }
    // An empty list still keeps its entry: updateDependents then passes on that empty list for
    // this shape, whereas a shape without an entry falls back to all of newFaces.
    texCoordFacesByShape[at].faces = faces;
    newFaces.clear();
    for (int32_t i = 0; i < texCoordFacesByShape.count; ++i) {
        const Array<Face*>& list = texCoordFacesByShape[i].faces;
        for (int32_t k = 0; k < list.count; ++k)
            newFaces.append(list[k]);
    }
}

// The result points into texCoordFacesByShape, so use it before the next setTexCoordFaces or
// clear.
const Array<Face*>* TransformSet::texCoordFacesOf(const InnerShape* shape) const
{
    for (int32_t i = 0; i < texCoordFacesByShape.count; ++i) {
        if (texCoordFacesByShape[i].shape == shape)
            return &texCoordFacesByShape[i].faces;
    }
    return nullptr;
}

// The arguments must not be the set's own lists, because clear empties those before they are read.
// The frame comes after the lists, since computePivot and computeAxes read them, and the marking
// comes last because it needs the final vertices and shapes.
void TransformSet::buildFromVertices(const Array<Vertex*>& list, const Array<Shape*>& shapes, bool recomputeFrame)
{
    clear();
    selectedVertices = list;
    vertices = list;
    affectedShapes = shapes;
    if (recomputeFrame) {
        computePivot();
        computeAxes();
    }
    markChangedFaces();
}

void TransformSet::buildFromEdges(const Array<Edge*>& edges, const Array<Vertex*>& list, const Array<Shape*>& shapes,
                                  bool recomputeFrame)
{
    clear();
    vertices = list;
    affectedShapes = shapes;
    // Must be set before computeAxes, which in Normal mode takes the normal from the edges when no
    // faces are selected.
    selectedEdges = edges;
    if (recomputeFrame) {
        computePivot();
        computeAxes();
    }
    markChangedFaces();
}

void TransformSet::buildFromFaces(const Array<Face*>& faces, const Array<Vertex*>& list, const Array<Shape*>& shapes,
                                  bool recomputeFrame)
{
    clear();
    vertices = list;
    affectedShapes = shapes;
    selectedFaces = faces;
    if (recomputeFrame) {
        computePivot();
        computeAxes();
    }
    markChangedFaces();
}

// ---------------------------------------------------------------- emptying

void TransformSet::clear()
{
    vertices.clear();
    selectedVertices.clear();
    auxiliaryVertices.clear();
    affectedShapes.clear();
    displacedVertices.clear();
    selectedEdges.clear();
    selectedFaces.clear();
    selectedObjects.clear();
    directionVertices.clear();
    // With no start positions left, the next move on a refilled set sees differing counts and
    // takes a new start state.
    startPositions.clear();
    directions.clear();
    secondDirections.clear();
    clearStartDirectionVertices();
    newFaces.clear();
    texCoordFacesByShape.clear();
    // It points into the first affected shape, which the set no longer lists.
    reflectionPlane = nullptr;
    amount = 0.0f;
    hasSecondDirections = false;
    // The frame itself survives. A pivot or axes computed after this may differ from the start
    // frame until storeStartState runs.
    takeStartFrame();
}

void TransformSet::clearVertices()
{
    vertices.clear();
    auxiliaryVertices.clear();
    startPositions.clear();
    directions.clear();
    secondDirections.clear();
    amount = 0.0f;
    hasSecondDirections = false;
}

void TransformSet::markChangedFaces()
{
    if (markingHolds > 0) {
        markingOwed = true;
        return;
    }
    // Whole objects get a full recompute in updateDependents, so their lists of changed faces are
    // just emptied.
    if (selectedObjects.count > 0) {
        for (int i = 0; i < selectedObjects.count; ++i)
            selectedObjects.data[i]->changedFaces.count = 0;
        return;
    }
    // The passes must stay apart and in this order: old flags are dropped in every shape, the
    // moved vertices are flagged, then the faces are gathered from those flags. Flagging first
    // would let the clearing wipe the new flags.
    for (int i = 0; i < affectedShapes.count; ++i)
        affectedShapes.data[i]->clearChangedFlags();
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->flags |= ElementFlags::Changed;
    for (int i = 0; i < affectedShapes.count; ++i)
        affectedShapes.data[i]->collectChangedFaces();
}

TransformSet::MarkingHold::~MarkingHold()
{
    // With two nested holds the inner end brings the count from 2 to 1 and returns; the outer
    // reaches 0 and marks, if a call was owed. The set must outlive its holds.
    if (--set.markingHolds > 0 || !set.markingOwed)
        return;
    set.markingOwed = false;
    set.markChangedFaces();
}

// ---------------------------------------------------------------- frame

void TransformSet::computePivot()
{
    if (!manipRepositioningEnabled)
        return;

    if (selectedObjects.count == 1) {
        setAxis(pivot, selectedObjects.data[0]->axisOrigin);
        pivot->normal = Point3D();
        return;
    }
    if (selectedObjects.count > 1) {
        Point3D sum;
        for (int i = 0; i < selectedObjects.count; ++i)
            sum = sum + selectedObjects.data[i]->axisOrigin;
        const float scale = float(1.0 / selectedObjects.count);
        pivot->x = sum.x * scale;
        pivot->y = sum.y * scale;
        pivot->z = sum.z * scale;
        return;
    }
    if (vertices.count == 0)
        return;

    // box of the fully selected vertices (soft-weighted ones do not count)
    const Vertex* first = vertices.data[0];
    Point3D lo(first->x, first->y, first->z);
    Point3D hi = lo;
    for (int i = 1; i < vertices.count; ++i) {
        const Vertex* v = vertices.data[i];
        if (v->weight < 1.0f)
            continue;
        lo = Point3D(std::min(lo.x, v->x), std::min(lo.y, v->y), std::min(lo.z, v->z));
        hi = Point3D(std::max(hi.x, v->x), std::max(hi.y, v->y), std::max(hi.z, v->z));
    }
    // Middle of the box, not the mean: x values 0, 1 and 10 put the pivot at 5.
    pivot->x = (lo.x + hi.x) * 0.5f;
    pivot->y = (lo.y + hi.y) * 0.5f;
    pivot->z = (lo.z + hi.z) * 0.5f;
}

void TransformSet::setWorldAxes()
{
    setAxis(axisX, Point3D(1.0f, 0.0f, 0.0f));
    setAxis(axisY, Point3D(0.0f, 1.0f, 0.0f));
    setAxis(axisZ, Point3D(0.0f, 0.0f, 1.0f));
}

// A single affected shape is taken before a single selected object; with neither, for example two
// shapes and no object, the world axes serve.
void TransformSet::useObjectAxes()
{
    const Shape* object = nullptr;
    if (affectedShapes.count == 1)
        object = affectedShapes.data[0];
    else if (selectedObjects.count == 1)
        object = selectedObjects.data[0];
    if (!object) {
        setWorldAxes();
        return;
    }
    axisX->x = object->axisX.x;
    axisX->y = object->axisX.y;
    axisX->z = object->axisX.z;
    axisY->x = object->axisY.x;
    axisY->y = object->axisY.y;
    axisY->z = object->axisY.z;
    axisZ->x = object->axisZ.x;
    axisZ->y = object->axisZ.y;
    axisZ->z = object->axisZ.z;
}

void TransformSet::computeAxes()
{
    switch (axisMode) {
    case AxisMode::Standard:
        if (selectedObjects.count > 0)
            useObjectAxes();
        else
            setWorldAxes();
        break;
    case AxisMode::World: setWorldAxes(); break;
    case AxisMode::Object: useObjectAxes(); break;
    case AxisMode::Normal:
        if (selectedObjects.count > 0) {
            useObjectAxes();
        } else {
            const Point3D n = averageNormal();
            // averageNormal already replaces a zero normal, so this mainly stops a NaN, whose
            // length fails the comparison; the old axes then stay.
            if (length(n) > 0.0)
                axesFromNormal(n);
        }
        break;
    default: break;
    }
}

Point3D TransformSet::averageNormal() const
{
    if (vertices.count == 0)
        return Point3D(0.0f, 1.0f, 0.0f);
    Point3D n;
    if (selectedFaces.count > 0)
        n = averageFaceNormal(selectedFaces.data, selectedFaces.count);
    else if (selectedEdges.count > 0)
        n = averageEdgeNormal(selectedEdges);
    else
        n = averageVertexNormal(vertices);
    // Opposed normals can cancel to zero, as on a closed surface, and a zero vector cannot orient
    // a frame.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        return Point3D(0.0f, 1.0f, 0.0f);
    return n;
}

// The normal must have unit length: it becomes axisY as given, and its dot product with t is read
// as a cosine.
void TransformSet::axesFromNormal(const Point3D& normal)
{
    Point3D n = normal;
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        n = Point3D(0.0f, 1.0f, 0.0f);

    // reference direction
    Point3D t;
    if (vertices.count < 2) {
        // Fewer than two vertices give no direction, so a skewed copy of n serves. For n = (0, 1,
        // 0) it is parallel to n, gets tipped to (0, 1, 1) below, and the result is X = (1, 0, 0),
        // Z = (0, 0, 1).
        t = Point3D(n.x, 2.0f * n.y, 3.0f * n.z);
    } else if (selectedFaces.count > 0) {
        // First edge of the last selected face; with fewer than two corners t stays zero and the
        // fallback below takes over.
        const Face* last = selectedFaces.data[selectedFaces.count - 1];
        if (last->corners.count >= 2)
            t = *last->corners.data[1].vertex - *last->corners.data[0].vertex;
    } else {
        t = *vertices.data[vertices.count - 2] - *vertices.data[vertices.count - 1];
    }
    t = normalized(t);

    const bool zero = t.x == 0.0f && t.y == 0.0f && t.z == 0.0f;
    const float along = dot(n, t);
    // 0.999 is the cosine of about 2.6 degrees. Closer to the normal's line than that, the cross
    // product below would be too short to give a stable X.
    if (zero || along <= -0.999f) {
        t = leastAlignedWorldAxis(n);
    } else if (along >= 0.999f) {
        // t nearly along n: tip it out of line
        if (t.z == 0.0f)
            t.z = 1.0f;
        else if (t.x == 0.0f)
            t.x = 1.0f;
        else if (t.y != 0.0f)
            t.x = 0.0f;
        else
            t.y = 1.0f;
    }

    Point3D X = normalized(cross(n, t));
    if (X.x == 0.0f && X.y == 0.0f && X.z == 0.0f)
        X = normalized(cross(n, leastAlignedWorldAxis(n)));
    const Point3D Z = normalized(cross(X, n));

    setAxis(axisX, X);
    axisY->x = n.x;
    axisY->y = n.y;
    axisY->z = n.z;
    setAxis(axisZ, Z);
}

// ---------------------------------------------------------------- measurements

float TransformSet::extentAlong(const Point3D& direction)
{
    const Point3D d = normalized(direction);
    if (vertices.count < 2)
        return 0.0f;
    // The order matters: auxiliary vertices are also in vertices, so their 0 has to overwrite the
    // 1. Marks left by earlier operations are lost.
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->mark = 1;
    for (int i = 0; i < auxiliaryVertices.count; ++i)
        auxiliaryVertices.data[i]->mark = 0;

    // the range starts at the first mesh vertex, so an auxiliary vertex at
    // the front of the list cannot widen it either
    bool started = false;
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < vertices.count; ++i) {
        const Vertex* v = vertices.data[i];
        const float p = dot(*v, d);
        // A NaN would make std::min and std::max depend on the order of the vertices, so it is
        // left out.
        if (v->mark == 0 || std::isnan(p))
            continue;
        if (!started) {
            lo = hi = p;
            started = true;
        }
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    // Projections 2, 5 and -1 give 6; when no vertex counted the result is 0.
    return std::fabs(hi - lo);
}

float TransformSet::chainLength() const
{
    float sum = 0.0f;
    // The first non-empty selection decides: objects, then faces, edges and vertices. The chain is
    // open, so fewer than two members give 0.
    if (selectedObjects.count > 0) {
        for (int i = 1; i < selectedObjects.count; ++i)
            sum += distance(selectedObjects.data[i - 1]->axisOrigin, selectedObjects.data[i]->axisOrigin);
        return sum;
    }
    if (selectedFaces.count > 0) {
        for (int i = 1; i < selectedFaces.count; ++i) {
            const Face* previous = selectedFaces.data[i - 1];
            const Face* next = selectedFaces.data[i];
            const Point3D& n = previous->normal;
            // Measured along the previous face's normal, not straight across: normal (0, 1, 0)
            // with centroids (0, 0, 0) and (3, 2, 0) adds 2. The order of selection therefore
            // matters.
            sum += std::fabs(dot(n, next->centroid()) - dot(n, previous->centroid()));
        }
        return sum;
    }
    if (selectedEdges.count > 0) {
        for (int i = 1; i < selectedEdges.count; ++i) {
            // a negative answer marks a degenerate edge: no distance
            const float d = selectedEdges.data[i - 1]->distanceToEdge(selectedEdges.data[i], nullptr, nullptr, nullptr);
            if (d > 0.0f)
                sum += d;
        }
        return sum;
    }
    for (int i = 1; i < selectedVertices.count; ++i)
        sum += distance(*selectedVertices.data[i - 1], *selectedVertices.data[i]);
    return sum;
}

float TransformSet::cornerAngle() const
{
    const Vertex* corner = nullptr;
    const Vertex* end1 = nullptr;
    const Vertex* end2 = nullptr;
    // Two edges without a common vertex leave corner null and go on to the face test; the
    // three-vertex case is not tried for them.
    if (selectedEdges.count == 2) {
        const Edge* a = selectedEdges.data[0];
        const Edge* b = selectedEdges.data[1];
        if (a->start == b->start || a->start == b->end)
            corner = a->start;
        else if (a->end == b->start || a->end == b->end)
            corner = a->end;
        if (corner) {
            end1 = a->start == corner ? a->end : a->start;
            end2 = b->start == corner ? b->end : b->start;
        }
    } else if (vertices.count == 3) {
        // The middle vertex in the list is the corner, so (1, 0, 0), (0, 0, 0), (0, 1, 0) give 90
        // degrees.
        end1 = vertices.data[0];
        corner = vertices.data[1];
        end2 = vertices.data[2];
    }

    if (corner) {
        const Point3D u1 = normalized(*end1 - *corner);
        const Point3D u2 = normalized(*end2 - *corner);
        return float(std::fabs(acosDegrees(dot(u1, u2))));
    }
    if (selectedFaces.count == 2) {
        selectedFaces.data[0]->computeNormal();
        selectedFaces.data[1]->computeNormal();
        const double angle = acosDegrees(dot(selectedFaces.data[0]->normal, selectedFaces.data[1]->normal));
        // The angle between the faces, not between their normals: coplanar faces with equal
        // normals give 180, normals 60 degrees apart give 120.
        return float(180.0 - std::fabs(angle));
    }
    return 0.0f;
}
