#include "mesh/MirrorPlane.h"

MirrorPlane::MirrorPlane() : point(0.0f, 0.0f, 0.0f), normal(1.0f, 0.0f, 0.0f)
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
    matrix[0] = -1.0;
}

MirrorPlane::MirrorPlane(const MirrorPlane& other) : point(other.point), normal(other.normal)
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = other.matrix[i];
}

MirrorPlane& MirrorPlane::operator=(const MirrorPlane& other)
{
    point = static_cast<const Point3D&>(other.point);
    point.normal = other.point.normal;
    normal = static_cast<const Point3D&>(other.normal);
    normal.normal = other.normal.normal;
    for (int i = 0; i < 16; ++i)
        matrix[i] = other.matrix[i];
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
    float a[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -px, -py, -pz, 1 };
    float b[16] = { ny * ny + nz * nz - nx * nx,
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
                    1 };
    float c[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, px, py, pz, 1 };
    auto multiply = [](const float* l, const float* r, float* out) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += l[4 * i + k] * r[4 * k + j];
                out[4 * i + j] = sum;
            }
        }
    };
    float ab[16];
    float abc[16];
    multiply(a, b, ab);
    multiply(ab, c, abc);
    for (int i = 0; i < 16; ++i)
        matrix[i] = abc[i];
}

Point3D MirrorPlane::reflectPoint(float x, float y, float z) const
{
    const double* m = matrix;
    return Point3D(float(m[0] * x + m[4] * y + m[8] * z + m[12]), float(m[1] * x + m[5] * y + m[9] * z + m[13]),
                   float(m[2] * x + m[6] * y + m[10] * z + m[14]));
}

Point3D MirrorPlane::projectPoint(float x, float y, float z) const
{
    const Point3D r = reflectPoint(x, y, z);
    return Point3D((x - r.x) * 0.5f + r.x, (y - r.y) * 0.5f + r.y, (z - r.z) * 0.5f + r.z);
}
