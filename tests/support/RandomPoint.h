#pragma once

// A random point drawn x first, then y, then z. Three draws written as the
// arguments of one call come in whatever order the compiler evaluates them,
// so a seed would give other points with another compiler.

#include "mesh/Geometry.h"

namespace zarn::test {

template <class Random, class Distribution>
Point3D randomPoint(Random& random, Distribution& d)
{
    const float x = float(d(random));
    const float y = float(d(random));
    const float z = float(d(random));
    return Point3D(x, y, z);
}

} // namespace zarn::test
