#pragma once

// The closed quad mesh of the benchmarks: the cube [-1, 1]^3 divided
// n x n on each side and bulged towards the unit sphere (6 n^2 quads).

#include <cmath>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

namespace zarn::bench {

// A closed quad mesh on the cube [-1, 1]^3 bulged towards the unit sphere.
inline Shape* buildCubeSphere(int n)
{
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    std::unordered_map<long long, Vertex*> lattice;
    auto point = [&](int i, int j, int k) {
        const long long key = (static_cast<long long>(i) * (n + 1) + j) * (n + 1) + k;
        auto found = lattice.find(key);
        if (found != lattice.end())
            return found->second;
        float x = 2.0f * i / n - 1.0f, y = 2.0f * j / n - 1.0f, z = 2.0f * k / n - 1.0f;
        const float scale = 0.5f + 0.5f / std::sqrt(x * x + y * y + z * z);
        Vertex* v = shape->addVertex(x * scale, y * scale, z * scale);
        lattice[key] = v;
        return v;
    };
    std::map<std::pair<Vertex*, Vertex*>, Edge*> edges;
    auto edge = [&](Vertex* a, Vertex* b) {
        const std::pair<Vertex*, Vertex*> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        auto found = edges.find(key);
        if (found != edges.end())
            return found->second;
        Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
        shape->edges.append(e);
        edges[key] = e;
        return e;
    };
    const int sides[6][9] = {
        {0, 0, n, 1, 0, 0, 0, 1, 0},
        {0, 0, 0, 0, 1, 0, 1, 0, 0},
        {n, 0, 0, 0, 1, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 1, 0, 1, 0},
        {0, n, 0, 0, 0, 1, 1, 0, 0},
        {0, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    for (const auto& s : sides) {
        auto at = [&](int a, int c) {
            return point(s[0] + a * s[3] + c * s[6], s[1] + a * s[4] + c * s[7], s[2] + a * s[5] + c * s[8]);
        };
        for (int c = 0; c < n; ++c)
            for (int a = 0; a < n; ++a) {
                Vertex* q[4] = {at(a, c), at(a + 1, c), at(a + 1, c + 1), at(a, c + 1)};
                Face* f = new (ObjectPool<Face>::allocate()) Face();
                for (int k = 0; k < 4; ++k) {
                    FaceCorner corner;
                    corner.vertex = q[k];
                    corner.edge = edge(q[k], q[(k + 1) % 4]);
                    f->corners.append(corner);
                    corner.edge->addFace(f);
                }
                shape->faces.append(f);
            }
    }
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

} // namespace zarn::bench
