#include "shapes/Box.h"

namespace {

// The border of a side grid of (W + 1) x (H + 1) vertices, counter-clockwise
// seen from +Z from the bottom left corner: bottom row left to right, right
// column upwards, top row right to left, left column downwards.
Array<Vertex*> boundaryRing(Vertex* const* grid, int W, int H)
{
    Array<Vertex*> ring;
    auto at = [&](int c, int r) { return grid[r * (W + 1) + c]; };
    for (int c = 0; c <= W; ++c)
        ring.append(at(c, 0));
    for (int r = 1; r <= H - 1; ++r)
        ring.append(at(W, r));
    for (int c = W; c >= 0; --c)
        ring.append(at(c, H));
    for (int r = H - 1; r >= 1; --r)
        ring.append(at(0, r));
    return ring;
}

} // namespace

Box::Box(int widthSections, int heightSections, int depthSections, float width, float height, float depth)
    : Primitive("Cube")
{
    const int W = widthSections < 1 ? 1 : widthSections;
    const int H = heightSections < 1 ? 1 : heightSections;
    const int D = depthSections < 1 ? 1 : depthSections;
    const float w = width;
    const float h = height;
    const float d = depth;
    const float sx = w / float(W);
    const float sy = h / float(H);
    const float sz = d / float(D);
    const float halfW = w / 2.0f;
    const float halfD = d / 2.0f;
    auto xAt = [&](int c) { return float(c) * sx - halfW; };
    auto yAt = [&](int r) { return float(r) * sy; };
    const int L = 2 * W + 2 * H;

    // back side, facing -Z
    const int backFirst = vertices.count;
    for (int r = 0; r <= H; ++r) {
        for (int c = 0; c <= W; ++c) {
            appendVertex(xAt(c), yAt(r), -halfD);
            if (r > 0 && c > 0) {
                Vertex* const* g = vertices.data + backFirst;
                auto at = [&](int cc, int rr) { return g[rr * (W + 1) + cc]; };
                appendFace({at(c, r), at(c, r - 1), at(c - 1, r - 1), at(c - 1, r)});
            }
        }
    }
    Array<Vertex*> previous = boundaryRing(vertices.data + backFirst, W, H);

    // inner rings and the walls of their sections
    for (int k = 1; k <= D - 1; ++k) {
        const float z = float(k) * sz - halfD;
        Array<Vertex*> ring;
        for (int c = 0; c <= W; ++c)
            ring.append(appendVertex(xAt(c), 0.0f, z));
        for (int r = 1; r <= H - 1; ++r)
            ring.append(appendVertex(w - halfW, yAt(r), z));
        for (int c = W; c >= 0; --c)
            ring.append(appendVertex(xAt(c), h, z));
        for (int r = H - 1; r >= 1; --r)
            ring.append(appendVertex(-halfW, yAt(r), z));
        for (int e = 0; e < L; ++e)
            appendFace({ring[(e + 1) % L], ring[e], previous[e], previous[(e + 1) % L]});
        previous = ring;
    }

    // front side, facing +Z
    const int frontFirst = vertices.count;
    for (int r = 0; r <= H; ++r) {
        for (int c = 0; c <= W; ++c) {
            appendVertex(xAt(c), yAt(r), d - halfD);
            if (r > 0 && c > 0) {
                Vertex* const* g = vertices.data + frontFirst;
                auto at = [&](int cc, int rr) { return g[rr * (W + 1) + cc]; };
                appendFace({at(c, r - 1), at(c, r), at(c - 1, r), at(c - 1, r - 1)});
            }
        }
    }

    // the last walls, from the last ring to the front side
    Array<Vertex*> front = boundaryRing(vertices.data + frontFirst, W, H);
    for (int e = 0; e < L; ++e)
        appendFace({front[(e + 1) % L], front[e], previous[e], previous[(e + 1) % L]});

    finishPrimitive();
}
