#pragma once

#include <cmath>
#include <limits>

// Orientation tests whose sign is right for every input of doubles: a
// floating-point evaluation with a bound on its rounding error, and, when
// the bound cannot decide, an exact evaluation in floating-point expansions
// (sums of non-overlapping doubles that represent a real number exactly).

// orient3d evaluated exactly; orient3d calls it for the inputs its error
// bound cannot decide.
double orient3dExact(const double* a, const double* b, const double* c, const double* d);

// Bound on the rounding error of orient3d's double evaluation, relative to
// the permanent (the same sum of products in absolute values).
constexpr double kOrient3dErrorBound =
    (7.0 + 56.0 * (std::numeric_limits<double>::epsilon() / 2)) * (std::numeric_limits<double>::epsilon() / 2);

// Six times the signed volume of the tetrahedron (a, b, c, d):
// ((b - a) x (c - a)) . (d - a). Positive when d lies on the side of the
// plane through a, b, c that the normal of the triangle a, b, c (corners in
// that order) points to, negative on the other side, 0 exactly when the four
// points lie in one plane. The magnitude is approximate; the sign is exact.
inline double orient3d(const double* a, const double* b, const double* c, const double* d)
{
    const double ux = b[0] - a[0];
    const double uy = b[1] - a[1];
    const double uz = b[2] - a[2];
    const double vx = c[0] - a[0];
    const double vy = c[1] - a[1];
    const double vz = c[2] - a[2];
    const double wx = d[0] - a[0];
    const double wy = d[1] - a[1];
    const double wz = d[2] - a[2];
    const double uyvz = uy * vz;
    const double uzvy = uz * vy;
    const double uzvx = uz * vx;
    const double uxvz = ux * vz;
    const double uxvy = ux * vy;
    const double uyvx = uy * vx;
    const double det = wx * (uyvz - uzvy) + wy * (uzvx - uxvz) + wz * (uxvy - uyvx);
    const double permanent = std::fabs(wx) * (std::fabs(uyvz) + std::fabs(uzvy)) +
                             std::fabs(wy) * (std::fabs(uzvx) + std::fabs(uxvz)) +
                             std::fabs(wz) * (std::fabs(uxvy) + std::fabs(uyvx));
    if (std::fabs(det) > kOrient3dErrorBound * permanent)
        return det;
    return orient3dExact(a, b, c, d);
}
