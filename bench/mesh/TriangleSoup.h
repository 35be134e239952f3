#pragma once

#include <cmath>
#include <vector>

// Triangle meshes as indexed lists, shared by the mesh benchmarks.

// Positions (x, y, z per vertex) and three vertex indices per triangle.
struct TriangleSoup {
    std::vector<double> positions;
    std::vector<int> triangles;
};

// A latitude-longitude sphere welded at its seam and poles, triangles
// outward: 2 * segments * (rings - 1) triangles.
inline TriangleSoup sphere(double radius, double cx, double cy, double cz, int segments, int rings)
{
    TriangleSoup s;
    const double pi = 3.14159265358979323846;
    auto add = [&](double x, double y, double z) {
        s.positions.push_back(cx + radius * x);
        s.positions.push_back(cy + radius * y);
        s.positions.push_back(cz + radius * z);
    };
    add(0, 0, 1); // north pole, 0
    for (int r = 1; r < rings; ++r) {
        const double theta = pi * r / rings;
        for (int k = 0; k < segments; ++k) {
            const double phi = 2 * pi * k / segments;
            add(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        }
    }
    add(0, 0, -1); // south pole
    const int south = 1 + (rings - 1) * segments;
    auto ring = [&](int r, int k) { return 1 + (r - 1) * segments + (k % segments); };
    auto tri = [&](int a, int b, int c) {
        s.triangles.push_back(a);
        s.triangles.push_back(b);
        s.triangles.push_back(c);
    };
    for (int k = 0; k < segments; ++k)
        tri(0, ring(1, k), ring(1, k + 1));
    for (int r = 1; r + 1 < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            tri(ring(r, k), ring(r + 1, k), ring(r + 1, k + 1));
            tri(ring(r, k), ring(r + 1, k + 1), ring(r, k + 1));
        }
    for (int k = 0; k < segments; ++k)
        tri(south, ring(rings - 1, k + 1), ring(rings - 1, k));
    return s;
}
