/*
 * Computes how far and which way a vertex must go to offset its faces, passes such directions to
 * installed hooks, and moves vertices along them. The hook table is the only state shared here.
 * Directions come from current face normals and planes, so callers compute them before moving
 * vertices; moving recomputes no normals.
 */
#include "mesh/edit/MoveDirections.h"

#include <cmath>

#include "mesh/Face.h"
#include "mesh/Intersections.h"
#include "mesh/Vertex.h"

EditMoveHooks editMoveHooks;

void recordMoveDirection(TransformSet* set, Vertex* vertex, const Point3D& direction)
{
    if (set && editMoveHooks.addVertexDirection)
        editMoveHooks.addVertexDirection(set, vertex, direction);
}

void recordTexCoordFaces(TransformSet* set, InnerShape* shape, const Array<Face*>& faces)
{
    if (set && editMoveHooks.setTexCoordFaces)
        editMoveHooks.setTexCoordFaces(set, shape, faces);
}

void moveAlongDirections(const Array<Vertex*>& list, const Array<Point3D>& start, const Array<Point3D>& directions,
                         float amount)
{
    // Positions are rebuilt from start, so repeated calls don't accumulate: weight 0.5 and amount
    // 1 give half the direction each time.
    for (int32_t i = 0; i < list.count; ++i) {
        Vertex* v = list[i];
        *v = start[i] + directions[i] * (v->weight * amount);
    }
}

namespace {

Point3D bisectorDirection(const Point3D& p, const Point3D& q)
{
    const Point3D b = normalized(p + q);
    // Normals (1,0,0) and (0,1,0) give c of about 0.707, so the unit bisector stretches to
    // (1,1,0), one unit along both.
    const float c = float(std::cos(0.5 * std::acos(double(dot(p, q)))));
    const float factor = (c == 0.0f || std::isnan(c)) ? kHugeFactor : 1.0f / c;
    return b * factor;
}

} // namespace

Point3D offsetDirection(const Point3D& position, Face* const* referenceFaces, int count)
{
    if (count <= 0)
        return Point3D();
    const Point3D p = referenceFaces[0]->normal;
    if (count == 1)
        return p;
    const Point3D q = referenceFaces[1]->normal;
    if (count >= 3) {
        // nearly dependent normals put the common point near infinity
        const float det = dot(p, cross(q, referenceFaces[2]->normal));
        // Swapping two faces flips the determinant's sign, hence the absolute value.
        if (std::fabs(det) >= kOffsetDeterminantTolerance) {
            float out[3];
            intersectFacePlanes(out, referenceFaces[0], referenceFaces[1], referenceFaces[2]);
            return Point3D(out[0], out[1], out[2]) - position;
        }
    }
    return bisectorDirection(p, q);
}
