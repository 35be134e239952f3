#pragma once

#include "mesh/ShapeCore.h"

// Volume checks for the tests of edits that build solids.

namespace zarn::test {

// Volume enclosed by the faces: every loop (contour and holes alike) fanned
// from its first corner against the origin. Holes run against their face,
// so they subtract; the result is positive for a closed mesh whose faces
// point outwards, and exact for planar faces of any shape.
double enclosedVolume(const ShapeCore& mesh);

} // namespace zarn::test
