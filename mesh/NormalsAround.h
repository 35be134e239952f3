#pragma once

#include "core/Array.h"

class Face;
class InnerShape;

// After an edit that changed only the listed faces of mesh (nothing else
// moved), for the shade mode resolved: smooth (1, 2, 3), the normals of the
// faces around their corners and of those corners as InnerShape::recompute
// gives them (each vertex summing its faces in mesh order); flat, the listed
// faces' normals, their corners' cleared. Vertex marks are kept
// (InnerShapeRecompute.cpp).
void recomputeNormalsAround(InnerShape& mesh, const Array<Face*>& changed, int shadeMode);
