#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "mesh/Vertex.h"

// Free functions on points, vertex lists and 4 x 4 matrices. A matrix is 16
// doubles in OpenGL's column-major order: x' = m0 x + m4 y + m8 z + m12, and
// likewise with m1, m5, m9, m13 and m2, m6, m10, m14. Angles are in degrees;
// a positive angle turns clockwise seen from the tip of the axis.

// Sorts the list in ascending (x, y, z) order; coincident vertices end up
// next to each other.
void sortVerticesByPosition(Array<Vertex*>& list);
// Sorts list[first..last] (inclusive) by coordinate axis (0 x, 1 y, 2 z).
void sortVerticesByAxis(Array<Vertex*>& list, int32_t first, int32_t last, int axis);

// Sets m to the identity (T float or double).
template <class T>
void setIdentityMatrix(T* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? T(1) : T(0);
}

// Copies the 16 values, converting between float and double.
template <class To, class From>
void copyMatrix(To* to, const From* from)
{
    for (int i = 0; i < 16; ++i)
        to[i] = To(from[i]);
}

// out = a x b (b applies first). Each product and the sums run in Sum
// precision; out may be a or b.
template <class Sum = double, class T>
void multiplyMatrices(T* out, const T* a, const T* b)
{
    T result[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            Sum sum = Sum(0);
            for (int k = 0; k < 4; ++k)
                sum += Sum(a[4 * k + r]) * Sum(b[4 * c + k]);
            result[4 * c + r] = T(sum);
        }
    }
    copyMatrix(out, result);
}

// m applied to the point p, translation included.
inline Point3D transformPoint(const double* m, const Point3D& p)
{
    return Point3D(float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                   float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                   float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]));
}

// m applied to the direction d, translation left out.
inline Point3D transformDirection(const double* m, const Point3D& d)
{
    return Point3D(float(m[0] * d.x + m[4] * d.y + m[8] * d.z), float(m[1] * d.x + m[5] * d.y + m[9] * d.z),
                   float(m[2] * d.x + m[6] * d.y + m[10] * d.z));
}

// Rotation about (x, y, z), normalised, by angle degrees; a zero axis gives
// a uniform scale by the cosine.
void rotationMatrix(double* matrix, float x, float y, float z, float angle);
// Scale by factor along the axis; a zero axis gives a uniform scale.
void scaleAlongAxisMatrix(double* matrix, float x, float y, float z, float factor);
// Scale by factor perpendicular to the axis; a zero axis gives a uniform scale.
void scaleAcrossAxisMatrix(double* matrix, float x, float y, float z, float factor);
// Inverts in place by the adjugate; a singular matrix is left holding the
// unscaled adjugate.
void invertMatrix4x4(double* matrix);

// Turns every position about the axis through the origin; normals stay.
void rotateVertices(const Array<Vertex*>& list, float x, float y, float z, float angle);
// Moves every position by offset and clears each normal to (0, 0, 0).
void translateVertices(const Array<Vertex*>& list, const Point3D& offset);
// Turns every position about the origin so that direction from becomes
// direction to; nothing when to is zero or the list is empty.
void rotateVerticesToDirection(const Array<Vertex*>& list, const Point3D& from, const Point3D& to);
// The axis and angle (degrees, negative in this rotation sense) with which
// rotationMatrix turns from into to; axis (0, 0, 0) for parallel directions.
void rotationBetween(const Point3D& from, const Point3D& to, Point3D& axis, float& angle);

// Mean position of vertices[0..count-1].
Point3D centroidOfVertices(Vertex* const* vertices, int32_t count);
// Normal of a vertex selection: one vertex's normal; for two, a direction
// perpendicular to them; for more, the summed cross products of consecutive
// triples. Never points downward (y below 0 is negated) for two or more.
Point3D averageVertexNormal(const Array<Vertex*>& list);

// Truncation toward zero that never converts NaN or an out-of-range value:
// NaN gives 0, values beyond the int range the nearest representable bound.
int truncateToInt(double value);
