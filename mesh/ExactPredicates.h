#pragma once

// Orientation tests whose sign is right for every input of doubles: a
// floating-point evaluation with a bound on its rounding error, and, when
// the bound cannot decide, an exact evaluation in floating-point expansions
// (sums of non-overlapping doubles that represent a real number exactly).

// Six times the signed volume of the tetrahedron (a, b, c, d):
// ((b - a) x (c - a)) . (d - a). Positive when d lies on the side of the
// plane through a, b, c that the normal of the triangle a, b, c (corners in
// that order) points to, negative on the other side, 0 exactly when the four
// points lie in one plane. The magnitude is approximate; the sign is exact.
double orient3d(const double* a, const double* b, const double* c, const double* d);
