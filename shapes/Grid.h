#pragma once

#include "shapes/Primitive.h"

// The plane primitive "Grid": a rectangle of quads in the XZ plane at y = 0
// centred on the origin, facing +Y. With height sections it becomes one sheet
// folded back and forth in layers h / H apart. Counts are used as given, 0
// included: W = 0 leaves a D x H grid in the YZ plane at x = 0 (facing +X),
// D = 0 a W x H grid in the XY plane at z = 0 (facing +Z); other zero
// combinations give vertices only. Vertex (c, r, l) has number
// c + (W + 1) r + (W + 1)(D + 1) l.
class Grid : public Primitive
{
public:
    Grid(int widthSections, int depthSections, int heightSections, float width, float depth, float height);
    ~Grid() override = default;
};
