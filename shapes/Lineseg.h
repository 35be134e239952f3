#pragma once

#include "shapes/Primitive.h"

// The edge chain "Line Segment" of the edge tool: vertices and edges only,
// no faces. The tool fills the vertex and edge lists itself.
class Lineseg : public Primitive
{
public:
    Lineseg() : Primitive("Line Segment") {}
    ~Lineseg() override = default;
};
