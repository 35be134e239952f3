#pragma once

#include "shapes/Primitive.h"

// The ring "Torus": a tube of radius |outer - inner| / 2 whose centre circle
// has radius inner + tube, swept about the Y axis. The cross-section starts
// at its outer point in the XY plane and turns towards -Y; the vertices are
// ring by ring (circumferenceSections each), the quads ring by ring. Counts
// below 3 are raised to 3. The object axis stays at the origin.
class Torus : public Primitive
{
public:
    Torus(float innerRadius, float outerRadius, int radialSections, int circumferenceSections);
    ~Torus() override = default;
};
