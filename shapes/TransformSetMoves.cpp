// The moves of a TransformSet and the upkeep after every move. All moves are
// absolute: each call computes every position again from the start state, so
// a drag may call the same move many times with the total amount so far.

#include <cmath>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MeshQueries.h"
#include "mesh/MirrorPlane.h"
#include "mesh/VectorMath.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "shapes/TextureProxyLink.h"
#include "shapes/TransformSet.h"

bool manipulatorEditMode = false;
bool liveUVUnwrapping = false;
float instanceMirrorTolerance = 0.0f;

namespace {

// Mark values of the partner and seam steps; they stay clear of the element
// indices that other operations leave in the marks.
int32_t partnerStamp = 57000000;

constexpr int kUnwrapIterations = 100;

double distance(const Point3D& a, const Point3D& b) { return length(a - b); }

} // namespace

// Entry i of each start list belongs to entry i of its vertex list, so every vertex appends
// exactly one entry, and the moves index them in step.
void TransformSet::storeStartState()
{
    startPositions.count = 0;
    startDisplacements.count = 0;
    clearStartDirectionVertices();
    for (int i = 0; i < vertices.count; ++i)
        startPositions.append(*vertices.data[i]);
    for (int i = 0; i < displacedVertices.count; ++i) {
        const Vertex* v = displacedVertices.data[i];
        // A stencil vertex starts from its displacement, or zero when it has none; any other
        // vertex starts from its own position.
        if (v->stencil.count > 0)
            startDisplacements.append(
                v->displacement ? Point3D(v->displacement->x, v->displacement->y, v->displacement->z) : Point3D());
        else
            startDisplacements.append(*v);
    }
    amount = 0.0f;
    // Full copies, because rotate restores both position and normal from them;
    // clearStartDirectionVertices frees them.
    for (int i = 0; i < directionVertices.count; ++i)
        startDirectionVertices.append(new Vertex(*directionVertices.data[i]));
    takeStartFrame();
}

namespace {

// Takes the start state when the set was refilled since the last one. The
// start frame stays as the move found it on entry: the move has already
// placed the frame from it, and a frame taken afterwards would count the
// move twice when it is repeated.
void ensureStartState(TransformSet& set)
{
    // Only the counts are compared. Replacing vertices by the same number of others without clear
    // or clearVertices needs an explicit storeStartState.
    if (set.startPositions.count == set.vertices.count)
        return;
    const Point3D pivot = set.startPivot;
    const Point3D x = set.startAxisX;
    const Point3D y = set.startAxisY;
    const Point3D z = set.startAxisZ;
    set.storeStartState();
    set.startPivot = pivot;
    set.startAxisX = x;
    set.startAxisY = y;
    set.startAxisZ = z;
}

} // namespace

void TransformSet::moveAlongDirections(float value)
{
    // The negative amount keeps its sign with secondDirections too: amount -3 moves a vertex of
    // weight 1 by -3 times its second direction.
    Array<Point3D>& list = (value < 0.0f && hasSecondDirections) ? secondDirections : directions;
    // a set filled for another tool has no directions; moving would put its
    // vertices back where that tool's drag started
    if (list.count == 0) {
        amount = value;
        return;
    }
    while (list.count < vertices.count)
        list.append(Point3D());
    ensureStartState(*this);
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        // Weight 0.5 and amount 4 along (0, 1, 0) lift the vertex by 2 from its start, however
        // often the call repeats.
        const float s = v->weight * value;
        *v = startPositions.data[i] + list.data[i] * s;
    }
    // Set after ensureStartState, because taking a start state resets amount to 0.
    amount = value;
    updateDependents();
}

void TransformSet::moveTo(const Point3D& target)
{
    const Point3D offset = target - startPivot;
    *pivot = target;
    if (manipulatorEditMode)
        return;
    // The pivot moves the whole way, the vertices by their weight: from start pivot (1, 0, 0) to
    // target (4, 0, 0), a vertex of weight 0.5 moves 1.5 along X.
    ensureStartState(*this);
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        *v = startPositions.data[i] + offset * v->weight;
    }
    updateDependents();
}

void TransformSet::translate(const Point3D& offset)
{
    *pivot = startPivot + offset;
    // The pivot is placed before this test, so in edit mode the manipulator still moves while the
    // vertices stay.
    if (manipulatorEditMode)
        return;
    ensureStartState(*this);
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        *v = startPositions.data[i] + offset * v->weight;
    }
    updateDependents();
}

void TransformSet::rotate(const Point3D& centre, const Point3D& axis, bool restart, float angle)
{
    // Must come before the axes are reset, so that the pose they have now becomes the start.
    if (restart)
        storeStartState();
    *axisX = startAxisX;
    *axisY = startAxisY;
    *axisZ = startAxisZ;
    // The frame turns from its start axes by the whole angle, so calls with 30 and then 45 end at
    // 45, not 75. The pivot is not moved.
    axisX->rotate(axis.x, axis.y, axis.z, angle);
    axisY->rotate(axis.x, axis.y, axis.z, angle);
    axisZ->rotate(axis.x, axis.y, axis.z, angle);
    if (manipulatorEditMode)
        return;
    if (!restart)
        ensureStartState(*this);

    double r[16];
    rotationMatrix(r, axis.x, axis.y, axis.z, angle);
    // The second bound passes over displaced vertices added since the start state was taken.
    for (int i = 0; i < displacedVertices.count && i < startDisplacements.count; ++i)
        displacedVertices.data[i]->setDisplacement(transformPoint(r, startDisplacements.data[i]));

    for (int i = 0; i < vertices.count; ++i)
        *vertices.data[i] = startPositions.data[i];
    // The vertex rotation is about the origin, so centre is moved there first and back afterwards.
    translateVertices(vertices, -centre);
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        // The weight scales the angle, not the path: weight 0.5 of 90 degrees turns by 45 and
        // keeps the distance from the axis.
        v->rotate(axis.x, axis.y, axis.z, v->weight * angle);
    }
    // Directions turn without the shift by centre and without a weight. Copies that do not match
    // the list in number are not used.
    if (startDirectionVertices.count == directionVertices.count && directionVertices.count > 0) {
        for (int i = 0; i < directionVertices.count; ++i) {
            Vertex* v = directionVertices.data[i];
            const Vertex* start = startDirectionVertices.data[i];
            *v = static_cast<const Point3D&>(*start);
            v->normal = start->normal;
            v->rotate(axis.x, axis.y, axis.z, angle);
        }
    }
    translateVertices(vertices, centre);
    updateDependents();
}

void TransformSet::scale(const Point3D& centre, const Point3D& axis, bool across, float factor)
{
    // scale changes no part of the frame, so edit mode has nothing to do here.
    if (manipulatorEditMode)
        return;
    ensureStartState(*this);

    double s[16];
    if (across)
        scaleAcrossAxisMatrix(s, axis.x, axis.y, axis.z, factor);
    else
        scaleAlongAxisMatrix(s, axis.x, axis.y, axis.z, factor);
    for (int i = 0; i < displacedVertices.count && i < startDisplacements.count; ++i)
        displacedVertices.data[i]->setDisplacement(transformPoint(s, startDisplacements.data[i]));

    for (int i = 0; i < vertices.count; ++i)
        *vertices.data[i] = startPositions.data[i];
    translateVertices(vertices, -centre);
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        // Weight 1 gives the full factor and weight 0 gives 1, no change; weight 0.5 with factor 3
        // gives 2.
        const float f = v->weight * (factor - 1.0f) + 1.0f;
        if (across) {
            double m[16];
            scaleAcrossAxisMatrix(m, axis.x, axis.y, axis.z, f);
            *v = transformPoint(m, *v);
        } else {
            v->scaleAlongAxis(axis.x, axis.y, axis.z, f);
        }
    }
    translateVertices(vertices, centre);
    for (int i = 0; i < selectedObjects.count; ++i) {
        Shape* object = selectedObjects.data[i];
        if (object->shapeKind() == ShapeKind::Instance)
            static_cast<ShapeInstance*>(object)->scaleAlongAxis(axis, factor);
    }
    updateDependents();
}

// The steps build on each other: partner and seam corrections finish the positions, texture
// mapping and the recompute follow from them, and UV proxies are written last. Changing the order
// would leave normals or coordinates taken from positions that still change.
void TransformSet::updateDependents()
{
    if (manipulatorEditMode || affectedShapes.count == 0)
        return;

    // Partners in every affected shape are reflected in the first shape's plane; the matrix is
    // refreshed before it is used below.
    reflectionPlane = &affectedShapes.data[0]->mirrorPlane;
    reflectionPlane->updateMatrix();
    const int32_t s1 = ++partnerStamp;
    bool symmetry = false;
    bool instances = false;
    for (int i = 0; i < affectedShapes.count; ++i) {
        const Shape* shape = affectedShapes.data[i];
        symmetry = symmetry || (shape->display & DisplayFlags::Symmetry);
        instances = instances || shape->mirroredInstance;
    }
    const bool wholeObjects = selectedObjects.count > 0;

    // symmetry partners: the more strongly weighted side of a pair wins, at
    // equal weights the one listed first; vertices on the plane stay on it
    if (symmetry && !wholeObjects) {
        for (int i = 0; i < vertices.count; ++i)
            vertices.data[i]->mark = s1;
        // Partners that are not moved themselves get weight 0, so the moved side of the pair wins
        // the comparison below.
        for (int i = 0; i < vertices.count; ++i) {
            Vertex* partner = vertices.data[i]->mirror;
            if (partner && partner->mark != s1)
                partner->weight = 0.0f;
        }
        const int32_t s2 = ++partnerStamp;
        for (int i = 0; i < vertices.count; ++i) {
            Vertex* v = vertices.data[i];
            if (v->flags & ElementFlags::OnMirrorPlane) {
                *v = reflectionPlane->projectPoint(v->x, v->y, v->z);
                v->mark = s2;
            }
            Vertex* p = v->mirror;
            // With weights 0.4 and 1 both listed, the lighter one is skipped when visited first,
            // and the heavier one later writes it. The stamp s2 closes the pair, so the copy is
            // not mirrored back.
            if (p && p->mark != s2 && (v->weight >= p->weight || p->weight == 0.0f)) {
                *p = transformPoint(reflectionPlane->matrix, *v);
                v->mark = s2;
                p->mark = s2;
            }
        }
    }

    // border vertices that started on a mirrored instance's plane stay on it
    if (instances && !wholeObjects) {
        for (int k = 0; k < affectedShapes.count; ++k) {
            Shape* shape = affectedShapes.data[k];
            // A new stamp per shape keeps border marks of the previous shape from counting.
            const int32_t s = ++partnerStamp;
            shape->updateMirrorPlane();
            bool border = false;
            for (int i = 0; i < shape->edges.count; ++i) {
                Edge* e = shape->edges.data[i];
                if (e->faces.count == 1) {
                    e->start->mark = s;
                    e->end->mark = s;
                    border = true;
                }
            }
            if (!border)
                continue;
            MirrorPlane& plane = shape->instancePlane;
            plane.updateMatrix();
            for (int i = 0; i < vertices.count; ++i) {
                Vertex* v = vertices.data[i];
                if (v->mark != s)
                    continue;
                // a set moved without a start state (nudges) counts from where it is
                const Point3D start = i < startPositions.count ? startPositions.data[i] : Point3D(*v);
                // The start decides, not the present place: with tolerance 0.01 a vertex that
                // began 0.005 away is held on the plane however far it is dragged, while one that
                // began 0.5 away moves freely even across it.
                if (distance(start, plane.projectPoint(start.x, start.y, start.z)) <= instanceMirrorTolerance)
                    *v = plane.projectPoint(v->x, v->y, v->z);
            }
        }
    }

    if (newFaces.count > 0) {
        for (int k = 0; k < affectedShapes.count; ++k) {
            Shape* shape = affectedShapes.data[k];
            const Array<Face*>* own = texCoordFacesOf(shape);
            shape->mapTexCoordsOfNewFaces(own ? *own : newFaces);
            // the shown levels take the new faces' coordinates
            shape->propagateTexCoordsOf(own ? *own : newFaces);
        }
    }

    for (int k = 0; k < affectedShapes.count; ++k) {
        Shape* shape = affectedShapes.data[k];
        // recomputeChanged works on the faces gathered by markChangedFaces, so the set must have
        // been marked after it was filled.
        if (wholeObjects)
            shape->recompute(true, true, -1);
        else
            shape->recomputeChanged(true, true, -1);
        if (shape->shapeKind() != ShapeKind::TextureProxy)
            continue;
        if (liveUVUnwrapping && !wholeObjects) {
            Array<Vertex*> pinned;
            for (int i = 0; i < vertices.count; ++i) {
                Vertex* v = vertices.data[i];
                // Vertices already pinned are not recorded, so the loop at the end removes just
                // the pins added here.
                if (v->weight == 1.0f && !(v->flags & ElementFlags::Pinned)) {
                    v->flags = uint16_t(v->flags | ElementFlags::Pinned);
                    pinned.append(v);
                }
            }
            Array<Array<Face*>> islands;
            groupFacesIntoIslands(shape->faces, islands);
            for (int n = 0; n < islands.count; ++n) {
                const Array<Face*>& island = islands.data[n];
                // a fresh value of the process-wide counter, so no mark left
                // by another walk reads as moved
                const int32_t u = shape->takeVisitStamps(1);
                for (int i = 0; i < vertices.count; ++i)
                    vertices.data[i]->mark = u;
                bool moved = false;
                for (int f = 0; f < island.count && !moved; ++f) {
                    const Face* face = island.data[f];
                    for (int c = 0; c < face->corners.count && !moved; ++c)
                        moved = face->corners.data[c].vertex->mark == u;
                }
                if (moved)
                    textureProxyLink.unwrap(shape, island, kUnwrapIterations);
            }
            for (int i = 0; i < pinned.count; ++i)
                pinned.data[i]->flags = uint16_t(pinned.data[i]->flags & ~ElementFlags::Pinned);
        }
        // After the solver, so that its coordinates are the ones written; this runs with live
        // unwrapping off as well.
        if (TextureProxy* proxy = asTextureProxy(shape))
            proxy->writeTexCoords();
    }
}
