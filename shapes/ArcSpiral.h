#pragma once

#include "shapes/Primitive.h"

// The open polyline "Line Segment" of n sections: vertex k at radius
// r + k (inner - r) / n, height k height / n, turned k degrees / n about +Y
// from +X towards +Z. An arc, a flat spiral or a rising helix; the ends are
// never merged. Fewer than 1 section is raised to 1.
class ArcSpiral : public Primitive
{
public:
    ArcSpiral(float radius, float innerRadius, float height, float degrees, int sections);
    ~ArcSpiral() override = default;
};
