#include "sculpt/ConformalUnwrap.h"

#include <cmath>
#include <cstdio>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "platform/LeastSquaresSolver.h"
#include "shapes/TextureProxy.h"
#include "shapes/TextureProxyLink.h"

namespace {

constexpr double kThreshold = 1e-10;
constexpr int kIterationsPerVertex = 5;

bool isPinned(const Vertex* v) { return (v->flags & ElementFlags::Pinned) != 0; }

double distance3D(const Vertex* a, const Vertex* b)
{
    const double dx = double(a->x) - b->x, dy = double(a->y) - b->y, dz = double(a->z) - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The model vertex a proxy vertex stands for, else the vertex itself.
const Vertex* modelOf(const Vertex* v)
{
    if (v->isProxy())
        if (const Vertex* source = static_cast<const ProxyVertex*>(v)->source)
            return source;
    return v;
}

// The ends of the island's longer side in its current layout: the vertex at
// the box minimum and the one at the maximum along the longer axis, ties
// settled by the other coordinate agreeing with the partner found so far.
void extremeVertices(const Array<Vertex*>& island, Vertex*& minimum, Vertex*& maximum)
{
    float lowX = island[0]->x, highX = lowX, lowY = island[0]->y, highY = lowY;
    for (int32_t k = 1; k < island.count; ++k) {
        lowX = std::fmin(lowX, island[k]->x);
        highX = std::fmax(highX, island[k]->x);
        lowY = std::fmin(lowY, island[k]->y);
        highY = std::fmax(highY, island[k]->y);
    }
    const bool alongY = highY - lowY > highX - lowX;
    const float low = alongY ? lowY : lowX;
    const float high = alongY ? highY : highX;
    auto axis = [alongY](const Vertex* v) { return alongY ? v->y : v->x; };
    auto other = [alongY](const Vertex* v) { return alongY ? v->x : v->y; };
    minimum = nullptr;
    maximum = nullptr;
    for (int32_t k = 0; k < island.count; ++k) {
        Vertex* v = island[k];
        if (axis(v) == high && (!maximum || !minimum || other(v) == other(minimum)))
            maximum = v;
        if (axis(v) == low && (!minimum || !maximum || other(v) == other(maximum)))
            minimum = v;
    }
}

// Two rows per triangle of the source face: the real and imaginary parts of
// the conformality condition of the triangle laid with p0 at the origin and
// p1 on the positive x axis.
void addTriangleRows(LeastSquaresSolver& solver, const Vertex* p0, const Vertex* p1, const Vertex* p2, int32_t ia,
                     int32_t ib, int32_t ic)
{
    const double ex[3] = {double(p1->x) - p0->x, double(p1->y) - p0->y, double(p1->z) - p0->z};
    const double e[3] = {double(p2->x) - p0->x, double(p2->y) - p0->y, double(p2->z) - p0->z};
    const double length = std::sqrt(ex[0] * ex[0] + ex[1] * ex[1] + ex[2] * ex[2]);
    double xh[3] = {0.0, 0.0, 0.0};
    if (length > 0.0)
        for (int i = 0; i < 3; ++i)
            xh[i] = ex[i] / length;
    double n[3] = {xh[1] * e[2] - xh[2] * e[1], xh[2] * e[0] - xh[0] * e[2], xh[0] * e[1] - xh[1] * e[0]};
    const double nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        n[i] = nLength > 0.0 ? n[i] / nLength : 0.0;
    const double yh[3] = {n[1] * xh[2] - n[2] * xh[1], n[2] * xh[0] - n[0] * xh[2], n[0] * xh[1] - n[1] * xh[0]};
    const double x1 = static_cast<float>(length);
    const double x2 = e[0] * xh[0] + e[1] * xh[1] + e[2] * xh[2];
    const double y2 = e[0] * yh[0] + e[1] * yh[1] + e[2] * yh[2];

    solver.beginRow();
    solver.coefficient(2 * ia, x2 - x1);
    solver.coefficient(2 * ia + 1, -y2);
    solver.coefficient(2 * ib, -x2);
    solver.coefficient(2 * ib + 1, y2);
    solver.coefficient(2 * ic, x1);
    solver.endRow();
    solver.beginRow();
    solver.coefficient(2 * ia, y2);
    solver.coefficient(2 * ia + 1, x2 - x1);
    solver.coefficient(2 * ib, -y2);
    solver.coefficient(2 * ib + 1, -x2);
    solver.coefficient(2 * ic + 1, x1);
    solver.endRow();
}

} // namespace

void unwrapProxyIsland(TextureProxy& proxy, const Array<Face*>& faces, int maxIterations)
{
    // number the island's vertices in face order; the mark holds the number
    proxy.setVertexMarks(-1);
    Array<Vertex*> island;
    Array<Vertex*> faceVertices;
    int32_t pinnedCount = 0;
    for (int32_t f = 0; f < faces.count; ++f) {
        faceVertices.count = 0;
        faces[f]->collectVertices(faceVertices);
        for (int32_t i = 0; i < faceVertices.count; ++i) {
            Vertex* v = faceVertices[i];
            if (v->mark != -1)
                continue;
            v->mark = island.count;
            island.append(v);
            pinnedCount += isPinned(v);
        }
    }

    // the old layout, for an island the solve cannot place
    Array<Point3D> before;
    for (int32_t k = 0; k < island.count; ++k)
        before.append(Point3D(island[k]->x, island[k]->y, island[k]->z));

    // with fewer than two pins the island could turn, slide and shrink freely
    Array<Vertex*> temporary;
    Array<Vertex*> addedPins;
    if (pinnedCount <= 1 && island.count >= 2) {
        Vertex* minimum = nullptr;
        Vertex* maximum = nullptr;
        extremeVertices(island, minimum, maximum);
        if (!minimum || !maximum) {
            // coordinates that are not numbers: no extreme to pin
        } else if (maximum != minimum) {
            temporary.append(minimum);
            temporary.append(maximum);
        } else {
            // all coordinates equal: one pin would collapse the island to a
            // point, so the vertex farthest in 3D from the first (the user's
            // pin when there is one) goes that far along x
            Vertex* first = minimum;
            for (int32_t k = 0; k < island.count; ++k)
                if (isPinned(island[k]))
                    first = island[k];
            temporary.append(first);
            Vertex* farthest = nullptr;
            double reach = 0.0;
            for (int32_t k = 0; k < island.count; ++k) {
                const double d = distance3D(modelOf(first), modelOf(island[k]));
                if (d > reach) {
                    reach = d;
                    farthest = island[k];
                }
            }
            if (farthest) {
                farthest->x = static_cast<float>(first->x + reach);
                farthest->y = first->y;
                temporary.append(farthest);
            }
        }
        for (int32_t i = 0; i < temporary.count; ++i)
            if (!isPinned(temporary[i])) {
                temporary[i]->flags = uint16_t(temporary[i]->flags | ElementFlags::Pinned);
                addedPins.append(temporary[i]);
            }
    }
    std::printf("temp pinned verts %i", static_cast<int>(temporary.count));
    std::fflush(stdout);

    const int32_t n = island.count;
    LeastSquaresSolver solver(2 * n);
    for (int32_t k = 0; k < n; ++k) {
        solver.setVariable(2 * k, island[k]->x);
        solver.setVariable(2 * k + 1, island[k]->y);
        if (isPinned(island[k])) {
            solver.lockVariable(2 * k);
            solver.lockVariable(2 * k + 1);
        }
    }

    proxy.numberElements();
    Array<Vertex*> sourceVertices;
    Array<int32_t> triangles;
    for (int32_t f = 0; f < faces.count; ++f) {
        Face* face = faces[f];
        Face* source = proxy.linkedSourceFace(face);
        if (!source)
            continue;
        faceVertices.count = 0;
        sourceVertices.count = 0;
        face->collectVertices(faceVertices);
        source->collectVertices(sourceVertices);
        if (faceVertices.count != sourceVertices.count)
            continue;
        for (int32_t m = 0; m < sourceVertices.count; ++m)
            sourceVertices[m]->mark = m;
        triangles.count = 0;
        source->triangulate(triangles);
        for (int32_t t = 0; t + 2 < triangles.count; t += 3) {
            const int32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            if (a < 0 || b < 0 || c < 0 || a >= sourceVertices.count || b >= sourceVertices.count ||
                c >= sourceVertices.count)
                continue;
            addTriangleRows(solver, sourceVertices[a], sourceVertices[b], sourceVertices[c], faceVertices[a]->mark,
                            faceVertices[b]->mark, faceVertices[c]->mark);
        }
    }

    const bool direct = maxIterations < 0;
    const int limit = direct ? kIterationsPerVertex * n : maxIterations;
    const LeastSquaresSolver::Result result = solver.solve(
        direct ? LeastSquaresSolver::Method::Direct : LeastSquaresSolver::Method::Iterative, limit, kThreshold);

    // a solve that gives no number, or one beyond float, leaves the old layout
    bool placed = result.finite;
    for (int32_t k = 0; k < n && placed; ++k)
        placed = std::isfinite(static_cast<float>(solver.variable(2 * k))) &&
                 std::isfinite(static_cast<float>(solver.variable(2 * k + 1)));
    for (int32_t k = 0; k < n; ++k) {
        if (placed) {
            island[k]->x = static_cast<float>(solver.variable(2 * k));
            island[k]->y = static_cast<float>(solver.variable(2 * k + 1));
            island[k]->z = 0.0f;
        } else {
            island[k]->x = before[k].x;
            island[k]->y = before[k].y;
            island[k]->z = before[k].z;
        }
    }
    for (int32_t i = 0; i < addedPins.count; ++i)
        addedPins[i]->flags = uint16_t(addedPins[i]->flags & ~ElementFlags::Pinned);

    proxy.recompute(true, false, -1);
    proxy.writeTexCoords();
}

void installConformalUnwrap()
{
    if (textureProxyLink.unwrapLSCM)
        return;
    textureProxyLink.unwrapLSCM = [](Shape* proxy, const Array<Face*>& island, int maxIterations) {
        if (auto* p = dynamic_cast<TextureProxy*>(proxy))
            unwrapProxyIsland(*p, island, maxIterations);
    };
}
