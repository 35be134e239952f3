// Soft selection: the falloff curve set-up and the pass that weights the
// vertices around the selection by their straight or along-surface distance.
#include "scene/commands/ComID.h"
#include "scene/selection/SceneSelectionManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

constexpr int kMaxSweeps = 100;

float distanceBetween(const Point3D& a, const Point3D& b) { return float(length(a - b)); }

// The nearest-source search of the straight distance: the sources in cubic
// cells of the radius, so a vertex looks at its own cell and the 26 around
// it. A source closer than the radius always lies in one of them; farther
// sources give no weight, so the cells change no weight.
class SourceCells
{
public:
    SourceCells(const Array<Vertex*>& sources, float radius) : radius_(radius)
    {
        for (int32_t i = 0; i < sources.count; ++i) {
            const Vertex* v = sources[i];
            cells_[key(cellOf(v->x), cellOf(v->y), cellOf(v->z))].push_back(v);
            for (int k = 0; k < 3; ++k) {
                const float c = k == 0 ? v->x : k == 1 ? v->y : v->z;
                low_[k] = i == 0 ? c : std::min(low_[k], c);
                high_[k] = i == 0 ? c : std::max(high_[k], c);
            }
        }
    }

    // The distance to the nearest source when it is below the radius, else -1.
    float nearest(const Point3D& p) const
    {
        // outside the sources' box grown by the radius: no source is near
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k)
            if (!(double(c[k]) > double(low_[k]) - radius_ && double(c[k]) < double(high_[k]) + radius_))
                return -1.0f;
        const int64_t cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
        float best = -1.0f;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto found = cells_.find(key(cx + dx, cy + dy, cz + dz));
                    if (found == cells_.end())
                        continue;
                    for (const Vertex* source : found->second) {
                        const float d = distanceBetween(p, *source);
                        if (best < 0.0f || d < best)
                            best = d;
                    }
                }
        return best < radius_ ? best : -1.0f;
    }

private:
    // Clamping keeps neighbouring cells neighbours, so it only ever adds
    // candidates; it keeps the keys apart.
    int64_t cellOf(float v) const
    {
        const double c = std::floor(double(v) / double(radius_));
        return int64_t(std::max(-1048000.0, std::min(1048000.0, c)));
    }
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        const uint64_t mask = (uint64_t(1) << 21) - 1;
        return (uint64_t(x + 1048576) & mask) | ((uint64_t(y + 1048576) & mask) << 21) |
               ((uint64_t(z + 1048576) & mask) << 42);
    }

    float radius_;
    float low_[3] = {0.0f, 0.0f, 0.0f}, high_[3] = {0.0f, 0.0f, 0.0f};
    std::unordered_map<uint64_t, std::vector<const Vertex*>> cells_;
};

// The distance at R' of the triangle P, Q, R' when P and Q are dP and dQ
// from the sources: the triangle unfolded into the plane beside a virtual
// source S at dP from P and dQ from Q, and the straight line from S to R'
// when it crosses PQ; else the shorter way round a corner. Not finite only
// for a degenerate triangle that slips past the guards.
float unfoldedDistance(const Point3D& P, const Point3D& Q, const Point3D& R, float dP, float dQ)
{
    const float c = distanceBetween(P, Q), b = distanceBetween(P, R), a = distanceBetween(Q, R);
    const float aroundCorner = std::min(dP + b, dQ + a);
    if (dP >= c + dQ || dQ >= c + dP || c >= dP + dQ)
        return aroundCorner;
    // a zero-length edge has no angle to unfold by
    if (!(a > 0.0f && b > 0.0f && c > 0.0f && dP > 0.0f))
        return aroundCorner;
    const double cosA = (double(b) * b + double(c) * c - double(a) * a) / (2.0 * double(b) * double(c));
    const double cosB = (double(dP) * dP + double(c) * c - double(dQ) * dQ) / (2.0 * double(c) * double(dP));
    const double angleA = std::acos(std::max(-1.0f, std::min(1.0f, float(cosA))));
    const double angleB = std::acos(std::max(-1.0f, std::min(1.0f, float(cosB))));
    const float rx = float(b * std::cos(angleA)), ry = float(b * std::sin(angleA));
    const float sx = float(dP * std::cos(angleB)), sy = float(-dP * std::sin(angleB));
    const float s = (rx * (sy - ry) - ry * (sx - rx)) / (c * (sy - ry));
    if (!std::isfinite(s) || s < 0.0f || s > 1.0f)
        return aroundCorner;
    return float(std::sqrt(double(sx - rx) * (sx - rx) + double(sy - ry) * (sy - ry)));
}

// Triangles, counter-clockwise, of a convex quad or a triangle without
// holes; other faces go through Face::triangulate. The vertex marks hold
// the array positions.
void appendTriangles(Face* face, Array<int32_t>& out)
{
    const int32_t n = face->corners.count;
    if (face->holes.count == 0 && n == 3) {
        for (int32_t k = 0; k < 3; ++k)
            out.append(face->corners[k].vertex->mark);
        return;
    }
    if (face->holes.count == 0 && n == 4) {
        const Vertex* v[4];
        for (int32_t k = 0; k < 4; ++k)
            v[k] = face->corners[k].vertex;
        // convex when every corner turns the same way as the sum of turns
        Point3D turn[4], total;
        for (int32_t k = 0; k < 4; ++k) {
            turn[k] = cross(*v[(k + 1) % 4] - *v[k], *v[(k + 2) % 4] - *v[(k + 1) % 4]);
            total = total + turn[k];
        }
        bool convex = true;
        for (int32_t k = 0; k < 4; ++k)
            convex = convex && dot(turn[k], total) > 0.0f;
        if (convex) {
            const int32_t order[6] = {0, 1, 2, 0, 2, 3};
            for (int32_t k : order)
                out.append(v[k]->mark);
            return;
        }
    }
    face->triangulate(out);
}

// Along-surface distances over the triangles of the shape's faces (hidden
// ones too), from the vertices whose distance is 0. Sweeps run over the
// triangles in order; after the first, only triangles touching a vertex
// that the previous sweep changed are looked at. At most 100 sweeps.
// Distances from `limit` on are not kept, so the front stops there: a
// distance below the radius comes along the surface from inside it, and a
// limit of the radius plus the longest edge keeps every triangle that
// reaches into the weighted region.
void surfaceDistances(Shape& shape, std::vector<float>& distance, float limit)
{
    shape.numberVertexMarks();
    Array<int32_t> corners;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        appendTriangles(shape.faces[f], corners);
    const int32_t triangleCount = corners.count / 3;
    const int32_t vertexCount = shape.vertices.count;
    if (triangleCount == 0)
        return;

    // the triangles of each vertex, in triangle order
    std::vector<int32_t> firstOf(size_t(vertexCount) + 1, 0), trianglesOf(size_t(triangleCount) * 3);
    for (int32_t i = 0; i < triangleCount * 3; ++i)
        ++firstOf[size_t(corners[i]) + 1];
    for (int32_t v = 0; v < vertexCount; ++v)
        firstOf[size_t(v) + 1] += firstOf[size_t(v)];
    {
        std::vector<int32_t> next(firstOf.begin(), firstOf.end() - 1);
        for (int32_t i = 0; i < triangleCount * 3; ++i)
            trianglesOf[size_t(next[size_t(corners[i])]++)] = i / 3;
    }

    // stamp[v]: the sweep that last changed v's distance (0 none)
    std::vector<int32_t> stamp(size_t(vertexCount), 0), seenIn(size_t(triangleCount), 0);
    std::vector<int32_t> changed, visit;
    for (int32_t t = 0; t < triangleCount; ++t)
        visit.push_back(t);
    std::vector<Point3D> position;
    position.reserve(size_t(vertexCount));
    for (int32_t v = 0; v < vertexCount; ++v)
        position.push_back(*shape.vertices[v]);

    for (int32_t sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        const int32_t previous = sweep - 1;
        bool progressed = false;
        changed.clear();
        auto lower = [&](int32_t v, float d) {
            if (d < limit && (distance[size_t(v)] < 0.0f || distance[size_t(v)] > d)) {
                if (stamp[size_t(v)] != sweep)
                    changed.push_back(v);
                distance[size_t(v)] = d;
                stamp[size_t(v)] = sweep;
                return true;
            }
            return false;
        };
        for (int32_t t : visit) {
            const int32_t* corner = &corners[t * 3];
            if (stamp[size_t(corner[0])] != previous && stamp[size_t(corner[1])] != previous &&
                stamp[size_t(corner[2])] != previous)
                continue;
            // source rule
            bool touchesSource = false;
            for (int32_t x = 0; x < 3; ++x) {
                if (distance[size_t(corner[x])] != 0.0f)
                    continue;
                touchesSource = true;
                for (int32_t y = 0; y < 3; ++y)
                    if (y != x &&
                        lower(corner[y], distanceBetween(position[size_t(corner[x])], position[size_t(corner[y])])))
                        progressed = true;
            }
            if (touchesSource)
                continue;
            // unfolding rule, each corner from the other two
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t p = corner[k], q = corner[(k + 1) % 3], r = corner[(k + 2) % 3];
                const float dP = distance[size_t(p)], dQ = distance[size_t(q)];
                if (dP < 0.0f || dQ < 0.0f)
                    continue;
                progressed = true;
                lower(r, unfoldedDistance(position[size_t(p)], position[size_t(q)], position[size_t(r)], dP, dQ));
            }
        }
        if (!progressed)
            break;
        // next sweep: the triangles around what changed, in order
        visit.clear();
        for (int32_t v : changed)
            for (int32_t i = firstOf[size_t(v)]; i < firstOf[size_t(v) + 1]; ++i) {
                const int32_t t = trianglesOf[size_t(i)];
                if (seenIn[size_t(t)] != sweep) {
                    seenIn[size_t(t)] = sweep;
                    visit.push_back(t);
                }
            }
        std::sort(visit.begin(), visit.end());
    }
    shape.setVertexMarks(0);
}

} // namespace

void SceneSelectionManager::updateFalloffCurve()
{
    const double f = sceneRecord->applicationManager->getFloatOption(ComID::SoftSelectionOptions, "Falloff");
    Point3D inner[2];
    if (f >= 0.0 && f <= 1.0) {
        inner[0] = Point3D(0.5f, float(0.5 - f / 2.0), 0.0f);
        inner[1] = Point3D(0.5f, float(0.5 + f / 2.0), 0.0f);
    } else if (f > 1.0) {
        inner[0] = Point3D(float(0.5 + 0.75 * (f - 1.0)), 0.0f, 0.0f);
        inner[1] = Point3D(float(0.5 + 0.25 * (f - 1.0)), 1.0f, 0.0f);
    } else {
        inner[0] = inner[1] = Point3D(0.5f, 0.5f, 0.0f);
    }
    const Point3D points[4] = {Point3D(0.0f, 0.0f, 0.0f), inner[0], inner[1], Point3D(1.0f, 1.0f, 0.0f)};
    Array<Point3D>& control = falloffCurve.controlPoints;
    for (int32_t k = 0; k < 4 && k < control.count; ++k)
        control[k] = points[k];
    falloffCurve.updateTable();
}

void SceneSelectionManager::softSelectionPass()
{
    updateFalloffCurve();
    SceneApplicationManager& application = *sceneRecord->applicationManager;
    const float radius = application.getFloatOption(ComID::SoftSelectionOptions, "Radius");
    const int32_t type = application.getIntOption(ComID::SoftSelectionOptions, "Type");
    // no distance is below a radius of 0, so nothing gets a soft weight
    const bool weighs = radius > 0.0f && std::isfinite(radius);

    Array<Vertex*> softList;
    std::unique_ptr<SourceCells> cells;
    if (weighs && type == 0)
        cells.reset(new SourceCells(vertexList, radius));
    for (int32_t s = 0; s < holdingShapeList.count; ++s) {
        Shape& shape = *holdingShapeList[s];
        // the listed vertices of this shape are the sources
        for (int32_t i = 0; i < vertexList.count; ++i)
            vertexList[i]->mark = -1;
        std::vector<float> distance(size_t(shape.vertices.count), -1.0f);
        for (int32_t i = 0; i < shape.vertices.count; ++i) {
            Vertex* v = shape.vertices[i];
            v->mark = i;
            if (v->weight != 1.0f)
                v->weight = 0.0f;
        }
        for (int32_t i = 0; i < vertexList.count; ++i)
            if (vertexList[i]->mark != -1)
                distance[size_t(vertexList[i]->mark)] = 0.0f;
        shape.numberElements();
        if (!weighs)
            continue;

        if (type == 0) {
            // straight: to the nearest listed vertex of any shape
            for (int32_t i = 0; i < shape.vertices.count; ++i) {
                const float d = cells->nearest(*shape.vertices[i]);
                if (d >= 0.0f && (distance[size_t(i)] < 0.0f || distance[size_t(i)] > d))
                    distance[size_t(i)] = d;
            }
        } else {
            float longest = 0.0f;
            for (int32_t i = 0; i < shape.edges.count; ++i)
                if (shape.edges[i]->start && shape.edges[i]->end)
                    longest = std::max(longest, distanceBetween(*shape.edges[i]->start, *shape.edges[i]->end));
            surfaceDistances(shape, distance, radius + longest);
        }

        // weights
        for (int32_t i = 0; i < shape.vertices.count; ++i) {
            Vertex* v = shape.vertices[i];
            const float d = distance[size_t(i)];
            if (d >= 0.0f && d < radius && (v->flags & ElementFlags::NotSelectable) == 0) {
                v->weight = falloffCurve.valueAt(d / radius);
                softList.append(v);
            }
        }
    }

    // the soft vertices follow the listed ones and move with the set
    auto appendNew = [&softList](Array<Vertex*>& list) {
        for (int32_t i = 0; i < softList.count; ++i)
            softList[i]->mark = 0;
        for (int32_t i = 0; i < list.count; ++i)
            list[i]->mark = 1;
        for (int32_t i = 0; i < softList.count; ++i)
            if (softList[i]->mark == 0)
                list.append(softList[i]);
    };
    appendNew(vertexList);
    SceneToolManager& toolManager = *sceneRecord->toolManager;
    TransformSet& set = *toolManager.transformSet;
    appendNew(set.vertices);
    set.markChangedFaces();
    const Array<Tool*>& tools = toolManager.activeTools;
    for (int32_t i = 0; i < tools.count; ++i)
        tools[i]->selectionChanged();
    application.numericWindowsDirty = true;
    needsRedrawFlag = true;
}
