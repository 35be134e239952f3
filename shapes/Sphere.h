#pragma once

#include "shapes/Primitive.h"

// The UV sphere "Sphere" of the given radius resting on y = 0 (centre at
// (0, radius, 0)): sections meridian rings of heightSections - 1 vertices
// each, ring by ring turned about +Y, then the top and the bottom pole;
// per section heightSections - 2 quads, the top and the bottom triangle.
// Every face runs counter-clockwise seen from outside. Counts below 2 are
// raised to 2.
class Sphere : public Primitive
{
public:
    Sphere(float radius, int sections, int heightSections);
    ~Sphere() override = default;
};
