/*
 * Keeps a plane as a point and a normal, with a cached matrix that reflects across it. Reflecting
 * and projecting read only the matrix, so updateMatrix must run after point or normal changes.
 * Copies take the matrix along and need no update.
 */
#include "mesh/MirrorPlane.h"

#include "mesh/VectorMath.h"

MirrorPlane::MirrorPlane() : point(0.0f, 0.0f, 0.0f), normal(1.0f, 0.0f, 0.0f)
{
    setIdentityMatrix(matrix);
    // Matches the default plane x = 0, for which updateMatrix would also give -1 here.
    matrix[0] = -1.0;
}

MirrorPlane::MirrorPlane(const MirrorPlane& other) : point(other.point), normal(other.normal)
{
    copyMatrix(matrix, other.matrix);
}

MirrorPlane& MirrorPlane::operator=(const MirrorPlane& other)
{
    point = static_cast<const Point3D&>(other.point);
    point.normal = other.point.normal;
    normal = static_cast<const Point3D&>(other.normal);
    normal.normal = other.normal.normal;
    copyMatrix(matrix, other.matrix);
    return *this;
}

void MirrorPlane::updateMatrix()
{
    const float px = point.x;
    const float py = point.y;
    const float pz = point.z;
    const float nx = normal.x;
    const float ny = normal.y;
    const float nz = normal.z;

    // translate to the origin, reflect, translate back (row-vector order)
    float a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -px, -py, -pz, 1};
    // Needs a unit normal: (1, 0, 0) gives the diagonal -1, 1, 1, but (2, 0, 0) would give -4, 4,
    // 4 and scale as well.
    float b[16] = {ny * ny + nz * nz - nx * nx,
                   -2 * nx * ny,
                   -2 * nx * nz,
                   0,
                   -2 * nx * ny,
                   nx * nx + nz * nz - ny * ny,
                   -2 * ny * nz,
                   0,
                   -2 * nx * nz,
                   -2 * ny * nz,
                   nx * nx + ny * ny - nz * nz,
                   0,
                   0,
                   0,
                   0,
                   1};
    float c[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, px, py, pz, 1};
    // (single precision; in column-major terms c x b x a)
    float ba[16];
    float cba[16];
    multiplyMatrices<float>(ba, b, a);
    multiplyMatrices<float>(cba, c, ba);
    copyMatrix(matrix, cba);
}

Point3D MirrorPlane::reflectPoint(float x, float y, float z) const { return transformPoint(matrix, Point3D(x, y, z)); }

// Halfway between the point and its reflection: across the plane x = 2, x = 5 reflects to -1, and
// (5 + 1) * 0.5 - 1 = 2.
Point3D MirrorPlane::projectPoint(float x, float y, float z) const
{
    const Point3D r = reflectPoint(x, y, z);
    return Point3D((x - r.x) * 0.5f + r.x, (y - r.y) * 0.5f + r.y, (z - r.z) * 0.5f + r.z);
}
