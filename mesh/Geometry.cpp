/*
 * Backs the geometry base with pool return for points, key sorts that pass a key reader to the
 * shared quicksort, and a 3x3 solver built on one determinant helper.
 */
#include "mesh/Geometry.h"

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"

void Geometry::copyFrom(const Geometry*) {}

void Point3D::release() { ObjectPool<Point3D>::release(this); }

namespace {

float determinant3(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz)
{
    return ax * (by * cz - bz * cy) - bx * (ay * cz - az * cy) + cx * (ay * bz - az * by);
}

} // namespace

void sortFacesByKey(int32_t first, int32_t last, Array<Face*>& faces)
{
    // Both bounds are inclusive, so a whole list is 0 to count - 1; first >= last changes nothing.
    sortRangeBy(faces, first, last, [](const Face* f) { return f->key; });
}

void sortFacesByKey(int32_t first, int32_t last, Array<Edge*>& edges)
{
    sortRangeBy(edges, first, last, [](const Edge* e) { return e->key; });
}

Point3D solveLinear3x3(float rx, float ry, float rz, float ax, float ay, float az, float bx, float by, float bz,
                       float cx, float cy, float cz)
{
    const float d = determinant3(ax, ay, az, bx, by, bz, cx, cy, cz);
    // Only an exact zero stops here; a tiny determinant still divides.
    if (d == 0.0f)
        return Point3D();
    // r replaces one column per unknown: a=(2,0,0), b=(0,4,0), c=(0,0,5), r=(2,8,5) give d=40 and
    // numerators 40, 80, 40, so p=(1,2,1).
    const float px = determinant3(rx, ry, rz, bx, by, bz, cx, cy, cz);
    const float py = determinant3(ax, ay, az, rx, ry, rz, cx, cy, cz);
    const float pz = determinant3(ax, ay, az, bx, by, bz, rx, ry, rz);
    return Point3D(px / d, py / d, pz / d);
}
