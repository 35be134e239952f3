#pragma once

// Plain values read off a mesh, for exact before-and-after comparisons.

#include <vector>

#include "mesh/ShapeCore.h"
#include "mesh/Vertex.h"

namespace zarn::test {

// x, y, z of every vertex in array order.
inline std::vector<float> positionsOf(const ShapeCore& mesh)
{
    std::vector<float> out;
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        out.push_back(mesh.vertices[i]->x);
        out.push_back(mesh.vertices[i]->y);
        out.push_back(mesh.vertices[i]->z);
    }
    return out;
}

} // namespace zarn::test
