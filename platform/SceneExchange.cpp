/*
 * Gives the exchange structures their working parts: access to polygons of varying size, the
 * building of the edge list, and conversions between normals and smoothing. The conversions rest
 * on edgeSides, which ties each listed edge to the polygon corners at its two ends. Smoothing by
 * edge is stored by position in edges, so that list must keep its order between computing the
 * smoothing and generating normals from it. Corner values are likewise stored by position in
 * polygonVertices.
 */
#include "platform/SceneExchange.h"

#include <cmath>
#include <unordered_map>

namespace {

// One key for both directions: (5, 2) and (2, 5) both give 2 in the high half and 5 in the low.
// The casts through uint32_t stop a negative index from spreading its sign bits into the other
// half.
uint64_t edgeKey(int32_t a, int32_t b)
{
    if (a > b)
        std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

// A missing normal counts as equal, so it makes no edge hard. The comparison is negated so that a
// NaN difference counts as unequal.
bool sameNormal(const ExchangeVector3* a, const ExchangeVector3* b)
{
    if (!a || !b)
        return true;
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs((*a)[size_t(k)] - (*b)[size_t(k)]) <= 1e-4))
            return false;
    return true;
}

// The polygons on each mesh edge, with the corner entries at the edge's two
// ends (its first end, then its second).
struct EdgeSide {
    int32_t polygon;
    // Positions in polygonVertices, which are also the entry numbers of values mapped ByCorner.
    size_t cornerAtFirst;
    size_t cornerAtSecond;
};

// Sides are listed in polygon order and turned to the edge's stored direction. For the edge {2,
// 5}, a polygon running from 5 at corner 7 to 2 at corner 8 is stored with cornerAtFirst 8 and
// cornerAtSecond 7, so the corners of two polygons at the same end can be compared directly.
std::vector<std::vector<EdgeSide>> edgeSides(const ExchangeMesh& mesh)
{
    std::unordered_map<uint64_t, int32_t> edgeOf;
    // emplace keeps the first of two equal edges; the later one gets no sides.
    for (size_t e = 0; e < mesh.edges.size(); ++e)
        edgeOf.emplace(edgeKey(mesh.edges[e][0], mesh.edges[e][1]), int32_t(e));
    std::vector<std::vector<EdgeSide>> sides(mesh.edges.size());
    for (int32_t p = 0; p < mesh.polygonCount(); ++p) {
        const int32_t n = mesh.polygonSize(p);
        const size_t first = size_t(mesh.polygonStarts[size_t(p)]);
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = mesh.polygonVertex(p, j);
            const int32_t b = mesh.polygonVertex(p, (j + 1) % n);
            const auto found = edgeOf.find(edgeKey(a, b));
            if (found == edgeOf.end())
                continue;
            const size_t here = first + size_t(j);
            const size_t next = first + size_t((j + 1) % n);
            const bool forward = mesh.edges[size_t(found->second)][0] == a;
            sides[size_t(found->second)].push_back({p, forward ? here : next, forward ? next : here});
        }
    }
    return sides;
}

// Smoothing by edge, the edges built first when there are none: an edge is
// hard (0) where hardBetween holds for the first polygon side on it and
// another, else 1.
template <class HardBetween>
ExchangeElement<int32_t> edgeSmoothing(ExchangeMesh& mesh, HardBetween hardBetween)
{
    if (mesh.edges.empty())
        mesh.buildEdgeArray();
    ExchangeElement<int32_t> result;
    result.mapping = ExchangeMapping::ByEdge;
    for (const std::vector<EdgeSide>& list : edgeSides(mesh)) {
        // An edge with fewer than two polygon sides has nothing to compare and comes out smooth
        // (1).
        bool hard = false;
        for (size_t s = 1; s < list.size() && !hard; ++s)
            hard = hardBetween(list[0], list[s]);
        result.direct.push_back(hard ? 0 : 1);
    }
    return result;
}

} // namespace

// The pointer leads into channels and holds only until that vector changes.
const ExchangeChannel* ExchangeMaterial::channel(const std::string& channelName) const
{
    for (const ExchangeChannel& c : channels)
        if (c.name == channelName)
            return &c;
    return nullptr;
}

// The last polygon has no following start, so it runs to the end of polygonVertices: starts {0, 4}
// with 7 entries give sizes 4 and 3. A polygon out of range has size 0.
int32_t ExchangeMesh::polygonSize(int32_t polygon) const
{
    if (polygon < 0 || polygon >= polygonCount())
        return 0;
    const size_t end = size_t(polygon) + 1 < polygonStarts.size() ? size_t(polygonStarts[size_t(polygon) + 1])
                                                                  : polygonVertices.size();
    return int32_t(end - size_t(polygonStarts[size_t(polygon)]));
}

// Gives -1 for a corner out of range, and for a polygon out of range too, since its size is 0.
int32_t ExchangeMesh::polygonVertex(int32_t polygon, int32_t corner) const
{
    if (corner < 0 || corner >= polygonSize(polygon))
        return -1;
    return polygonVertices[size_t(polygonStarts[size_t(polygon)] + corner)];
}

void ExchangeMesh::addPolygon(const std::vector<int32_t>& vertices)
{
    // The start has to be noted before the vertices are appended.
    polygonStarts.push_back(int32_t(polygonVertices.size()));
    polygonVertices.insert(polygonVertices.end(), vertices.begin(), vertices.end());
}

void ExchangeMesh::buildEdgeArray()
{
    edges.clear();
    const int32_t points = int32_t(controlPoints.size());
    std::unordered_map<uint64_t, int32_t> seen;
    for (int32_t p = 0; p < polygonCount(); ++p) {
        const int32_t n = polygonSize(p);
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = polygonVertex(p, j);
            const int32_t b = polygonVertex(p, (j + 1) % n);
            if (a < 0 || b < 0 || a >= points || b >= points || a == b)
                continue;
            // The insertion succeeds only the first time a pair is met, so an edge keeps the
            // direction of the first polygon side on it.
            if (seen.emplace(edgeKey(a, b), int32_t(edges.size())).second)
                edges.push_back({a, b});
        }
    }
}

bool ExchangeMesh::computeEdgeSmoothingFromNormals()
{
    if (!normals || normals->mapping != ExchangeMapping::ByCorner)
        return false;
    smoothing = edgeSmoothing(*this, [&](const EdgeSide& first, const EdgeSide& other) {
        return !sameNormal(normals->value(first.cornerAtFirst), normals->value(other.cornerAtFirst)) ||
               !sameNormal(normals->value(first.cornerAtSecond), normals->value(other.cornerAtSecond));
    });
    return true;
}

bool ExchangeMesh::computeEdgeSmoothingFromPolygonSmoothing()
{
    if (!smoothing || smoothing->mapping != ExchangeMapping::ByPolygon)
        return false;
    // The lambda reads the old polygon smoothing while the new element is built; the assignment
    // replaces it only afterwards. Group bits 3 and 6 share bit 2 and stay smooth, whereas a
    // polygon with 0 shares nothing and gets hard edges.
    smoothing = edgeSmoothing(*this, [&](const EdgeSide& first, const EdgeSide& other) {
        const int32_t* a = smoothing->value(size_t(first.polygon));
        const int32_t* b = smoothing->value(size_t(other.polygon));
        return !a || !b || (*a & *b) == 0;
    });
    return true;
}

// Works in three steps: a unit normal for each polygon, then sets of corners joined across smooth
// edges, then the sum of the polygon normals in each set, scaled to unit length.
bool ExchangeMesh::generateNormals()
{
    if (!smoothing || smoothing->mapping != ExchangeMapping::ByEdge)
        return false;
    if (edges.empty())
        buildEdgeArray();
    const size_t cornerCount = polygonVertices.size();

    // Newell normal of each polygon, unit length (0 when degenerate)
    std::vector<ExchangeVector3> polygonNormals(size_t(polygonCount()), ExchangeVector3{0.0, 0.0, 0.0});
    for (int32_t p = 0; p < polygonCount(); ++p) {
        const int32_t n = polygonSize(p);
        ExchangeVector3& normal = polygonNormals[size_t(p)];
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = polygonVertex(p, j);
            const int32_t b = polygonVertex(p, (j + 1) % n);
            if (a < 0 || b < 0 || size_t(a) >= controlPoints.size() || size_t(b) >= controlPoints.size())
                continue;
            const ExchangeVector3& u = controlPoints[size_t(a)];
            const ExchangeVector3& v = controlPoints[size_t(b)];
            // For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) the terms add up to (0, 0, 2):
            // twice the area, pointing to where the corners run counter-clockwise.
            normal[0] += (u[1] - v[1]) * (u[2] + v[2]);
            normal[1] += (u[2] - v[2]) * (u[0] + v[0]);
            normal[2] += (u[0] - v[0]) * (u[1] + v[1]);
        }
        // Scaling before the sums gives each polygon the same weight whatever its area.
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (double& value : normal)
            value = length > 0.0 && std::isfinite(length) ? value / length : 0.0;
    }

    // corners joined across smooth edges, as sets of one representative
    std::vector<size_t> parent(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c)
        parent[c] = c;
    auto find = [&](size_t c) {
        // Each step also links the corner to its grandparent, which keeps later searches short.
        while (parent[c] != c)
            c = parent[c] = parent[parent[c]];
        return c;
    };
    const std::vector<std::vector<EdgeSide>> sides = edgeSides(*this);
    for (size_t e = 0; e < sides.size(); ++e) {
        const int32_t* value = smoothing->value(e);
        if (!value || *value == 0)
            continue;
        for (size_t s = 1; s < sides[e].size(); ++s) {
            // The two ends are joined separately, so corners at one end of an edge do not mix with
            // those at the other through this edge.
            parent[find(sides[e][s].cornerAtFirst)] = find(sides[e][0].cornerAtFirst);
            parent[find(sides[e][s].cornerAtSecond)] = find(sides[e][0].cornerAtSecond);
        }
    }

    std::vector<int32_t> polygonOfCorner(cornerCount, 0);
    for (int32_t p = 0; p < polygonCount(); ++p)
        for (int32_t j = 0; j < polygonSize(p); ++j)
            polygonOfCorner[size_t(polygonStarts[size_t(p)] + j)] = p;
    std::vector<ExchangeVector3> sums(cornerCount, ExchangeVector3{0.0, 0.0, 0.0});
    for (size_t c = 0; c < cornerCount; ++c)
        for (size_t k = 0; k < 3; ++k)
            sums[find(c)][k] += polygonNormals[size_t(polygonOfCorner[c])][k];
    ExchangeElement<ExchangeVector3> result;
    result.mapping = ExchangeMapping::ByCorner;
    result.direct.resize(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c) {
        const ExchangeVector3& sum = sums[find(c)];
        const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        const ExchangeVector3& own = polygonNormals[size_t(polygonOfCorner[c])];
        // Opposite normals can cancel to nothing; such a corner takes its own polygon's normal.
        // Normals (1,0,0) and (0,1,0) give about (0.707, 0.707, 0).
        result.direct[c] = length > 1e-12 && std::isfinite(length)
                               ? ExchangeVector3{sum[0] / length, sum[1] / length, sum[2] / length}
                               : own;
    }
    normals = std::move(result);
    return true;
}

ExchangeVector3 ExchangeNode::transform(const ExchangeVector3& p) const
{
    const std::array<double, 16>& m = globalMatrix;
    ExchangeVector3 out{};
    // The bottom row of the matrix is not read, so there is no perspective division.
    for (size_t r = 0; r < 3; ++r)
        out[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
    return out;
}

ExchangeMaterial* ExchangeScene::addMaterial(const std::string& name, ExchangeMaterialKind kind)
{
    materials.push_back(std::make_unique<ExchangeMaterial>());
    materials.back()->name = name;
    materials.back()->kind = kind;
    // The pointer stays valid as materials grows, because the vector moves the owning pointers and
    // not the materials.
    return materials.back().get();
}
