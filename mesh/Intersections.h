#pragma once

#include "mesh/Geometry.h"

class Face;

// The point one unit in front of all three face planes (the normals are
// recomputed first); (0, 0, 0) when the normals are linearly dependent.
void intersectFacePlanes(float out[3], Face* f1, Face* f2, Face* f3);

// Where the infinite line AB meets the plane of triangle T0 T1 T2: true and
// out set; false (out untouched) when the line is parallel to the plane. The
// point may lie outside the segment and the triangle.
bool intersectLineWithTriangle(float out[3], float ax, float ay, float az, float bx, float by, float bz, float t0x,
                               float t0y, float t0z, float t1x, float t1y, float t1z, float t2x, float t2y, float t2z);
