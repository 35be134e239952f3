#pragma once

#include "mesh/Geometry.h"
#include "mesh/Vertex.h"

// The plane of a mesh's symmetry and the affine reflection through it. Only
// the positions of `point` and `normal` are used; `normal` is expected to be
// of unit length. `matrix` (OpenGL element order, translation in 12..14) is
// rebuilt by updateMatrix only: whoever changes the plane calls it.
class MirrorPlane
{
public:
    Vertex point;
    Vertex normal;
    double matrix[16];

    // The plane x = 0: point (0, 0, 0), normal (1, 0, 0), matrix diag(-1, 1, 1, 1).
    MirrorPlane();
    MirrorPlane(const MirrorPlane& other);
    // Copies the two positions, the two vertex normals and the matrix.
    MirrorPlane& operator=(const MirrorPlane& other);

    // matrix := translate by -point, reflect with I - 2 n n^T, translate back.
    void updateMatrix();
    // The image of (x, y, z) under matrix.
    Point3D reflectPoint(float x, float y, float z) const;
    // The point halfway between (x, y, z) and its reflection: its projection
    // onto the plane for a unit normal.
    Point3D projectPoint(float x, float y, float z) const;
};
