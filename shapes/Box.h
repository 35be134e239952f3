#pragma once

#include "shapes/Primitive.h"

// The cube primitive "Cube": a closed box of quads centred on the Y axis and
// standing on y = 0, each side divided into a grid. Section counts of 0 are
// taken as 1. Vertex order: back side (z = -depth/2) row by row, the
// boundary ring of each inner section, front side; face order: back side,
// the walls of each inner section, front side, the last walls. Every face
// faces outwards.
class Box : public Primitive
{
public:
    Box(int widthSections, int heightSections, int depthSections, float width, float height, float depth);
    ~Box() override = default;
};
