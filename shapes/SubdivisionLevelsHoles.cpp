// Faces with holes divided into cells for refinement.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "mesh/Edge.h"
#include "mesh/InnerShape.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/SubdivisionLevels.h"

namespace {

Point3D minus3(const Point3D& a, const Point3D& b) { return Point3D(a.x - b.x, a.y - b.y, a.z - b.z); }

Point3D cross3(const Point3D& a, const Point3D& b)
{
    return Point3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot3(const Point3D& a, const Point3D& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Twice the area of the triangle, signed by the side the normal points to.
double orientedArea(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& normal)
{
    return dot3(cross3(minus3(b, a), minus3(c, a)), normal);
}

double angleAt(const Point3D& at, const Point3D& p, const Point3D& q)
{
    const Point3D u = minus3(p, at);
    const Point3D v = minus3(q, at);
    return std::atan2(std::sqrt(dot3(cross3(u, v), cross3(u, v))), dot3(u, v));
}

double smallestAngle(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& normal)
{
    if (orientedArea(a, b, c, normal) <= 0.0)
        return -1.0;
    return std::min(angleAt(a, b, c), std::min(angleAt(b, c, a), angleAt(c, a, b)));
}

Point3D newellNormal(const Face& contour)
{
    Point3D sum(0.0f, 0.0f, 0.0f);
    for (int c = 0; c < contour.corners.count; ++c) {
        const Vertex* p = contour.corners.data[c].vertex;
        const Vertex* q = contour.corners.data[(c + 1) % contour.corners.count].vertex;
        sum.x += (p->y - q->y) * (p->z + q->z);
        sum.y += (p->z - q->z) * (p->x + q->x);
        sum.z += (p->x - q->x) * (p->y + q->y);
    }
    return sum;
}

bool runsWithOuter(const Face& face, const Face& hole) { return dot3(newellNormal(face), newellNormal(hole)) > 0.0; }

// Local number of the next corner of each corner's contour; local numbers run
// over the outer contour, then each hole.
std::vector<int32_t> contourSuccessors(const Face& face)
{
    std::vector<int32_t> next;
    for (int h = 0; h <= face.holes.count; ++h) {
        const Face& contour = h == 0 ? face : face.holes.data[h - 1];
        const int32_t first = int32_t(next.size());
        const int n = contour.corners.count;
        for (int c = 0; c < n; ++c)
            next.push_back(first + (c + 1) % n);
    }
    return next;
}

// The positions of a face's corners by local number.
std::vector<Point3D> cornerPositions(const Face& face)
{
    std::vector<Point3D> at;
    forEachCorner(face, [&at](const FaceCorner& c) { at.emplace_back(c.vertex->x, c.vertex->y, c.vertex->z); });
    return at;
}

// Cells are kept flat: each cell's corner count, then its corners' local numbers.

// Whether the cells cover the face exactly once: every contour edge in exactly
// one cell, the outer ones in their own direction, every other side in two
// cells, once each way, and no corner twice in a cell. The cells are first
// turned to run the way the outer contour does.
bool coverFace(const std::vector<int32_t>& next, int32_t outerCount, std::vector<int32_t>& cells)
{
    const int32_t count = int32_t(next.size());
    if (cells.empty() || count == 0)
        return false;
    std::vector<int32_t> seen(size_t(count), -1);
    bool reversed = false;
    for (size_t k = 0; k < cells.size(); k += size_t(cells[k]) + 1) {
        const int32_t n = cells[k];
        if (n < 3 || k + 1 + size_t(n) > cells.size())
            return false;
        for (int32_t s = 0; s < n; ++s) {
            const int32_t a = cells[k + 1 + size_t(s)];
            if (a < 0 || a >= count || seen[size_t(a)] == int32_t(k))
                return false;
            seen[size_t(a)] = int32_t(k);
            reversed = reversed || (a == next[0] && cells[k + 1 + size_t((s + 1) % n)] == 0);
        }
    }
    if (reversed)
        for (size_t k = 0; k < cells.size(); k += size_t(cells[k]) + 1)
            std::reverse(cells.begin() + std::ptrdiff_t(k) + 1, cells.begin() + std::ptrdiff_t(k) + 1 + cells[k]);
    std::vector<int32_t> contourUses(size_t(count), 0);
    std::map<std::pair<int32_t, int32_t>, int32_t> insideSides;
    for (size_t k = 0; k < cells.size(); k += size_t(cells[k]) + 1) {
        const int32_t n = cells[k];
        for (int32_t s = 0; s < n; ++s) {
            const int32_t a = cells[k + 1 + size_t(s)];
            const int32_t b = cells[k + 1 + size_t((s + 1) % n)];
            if (next[size_t(a)] == b) {
                contourUses[size_t(a)] += 1;
            } else if (next[size_t(b)] == a) {
                if (b < outerCount)
                    return false; // an outer edge backwards
                contourUses[size_t(b)] += 1;
            } else {
                insideSides[{a, b}] += 1;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i)
        if (contourUses[size_t(i)] != 1)
            return false;
    for (const auto& s : insideSides) {
        const auto back = insideSides.find({s.first.second, s.first.first});
        if (s.second != 1 || back == insideSides.end() || back->second != 1)
            return false;
    }
    return true;
}

std::vector<int32_t> cellsOfTriangles(const Array<int32_t>& triangles)
{
    std::vector<int32_t> cells;
    for (int i = 0; i + 2 < triangles.count; i += 3)
        cells.insert(cells.end(), {3, triangles.data[i], triangles.data[i + 1], triangles.data[i + 2]});
    if (triangles.count % 3 != 0)
        cells.push_back(0); // refused by coverFace
    return cells;
}

// The division a face keeps: the corners of one face in its first hole's
// holes, each holding one value of the flat cell list in u; the first also
// holds in v how many children folded when it was settled, and in w a
// fingerprint of the corner positions it was settled at.
struct KeptRecord {
    int folds = 0;
    float at = -1.0f;
};

void readKeptCells(const Face& face, std::vector<int32_t>& cells, KeptRecord* record = nullptr)
{
    cells.clear();
    if (face.holes.count == 0 || face.holes.data[0].holes.count == 0)
        return;
    const Face& kept = face.holes.data[0].holes.data[0];
    for (int c = 0; c < kept.corners.count; ++c)
        cells.push_back(int32_t(kept.corners.data[c].u));
    if (record && kept.corners.count > 0)
        *record = KeptRecord{int(kept.corners.data[0].v), kept.corners.data[0].w};
}

void writeKeptCells(Face& face, const std::vector<int32_t>& cells, const KeptRecord& record)
{
    Face& hole = face.holes.data[0];
    hole.holes.clear();
    hole.holes.append(Face());
    Face& kept = hole.holes.data[0];
    for (int32_t value : cells) {
        FaceCorner c;
        c.u = float(value);
        kept.corners.append(c);
    }
    if (kept.corners.count > 0) {
        kept.corners.data[0].v = float(record.folds);
        kept.corners.data[0].w = record.at;
    }
}

// A hash of the positions, in 24 bits so that a float holds it exactly.
float positionFingerprint(const std::vector<Point3D>& at)
{
    uint32_t hash = 2166136261u;
    for (const Point3D& p : at)
        for (float value : {p.x, p.y, p.z}) {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            hash = (hash ^ bits) * 16777619u;
        }
    return float((hash ^ (hash >> 24)) & 0xffffffu);
}

// The cells merged across every inside side whose mirror image (through
// sigma, local number to local number) is no side of the cells, so that the
// sides left map onto each other; false when a merged cell would not be one
// simple polygon (it would enclose a hole, or touch itself).
bool mirrorClosedCells(const std::vector<int32_t>& next, const std::vector<int32_t>& sigma,
                       const std::vector<int32_t>& cells, std::vector<int32_t>& out)
{
    std::vector<size_t> start;
    for (size_t k = 0; k < cells.size(); k += size_t(cells[k]) + 1)
        start.push_back(k);
    const int m = int(start.size());
    auto side = [&](int i, int32_t s) {
        const int32_t n = cells[start[size_t(i)]];
        return std::make_pair(cells[start[size_t(i)] + 1 + size_t(s)],
                              cells[start[size_t(i)] + 1 + size_t((s + 1) % n)]);
    };
    auto contourSide = [&](int32_t a, int32_t b) { return next[size_t(a)] == b || next[size_t(b)] == a; };
    std::map<std::pair<int32_t, int32_t>, int> cellOfSide;
    for (int i = 0; i < m; ++i)
        for (int32_t s = 0; s < cells[start[size_t(i)]]; ++s)
            cellOfSide[side(i, s)] = i;

    std::vector<int> root(start.size());
    for (int i = 0; i < m; ++i)
        root[size_t(i)] = i;
    auto find = [&root](int i) {
        while (root[size_t(i)] != i)
            i = root[size_t(i)] = root[size_t(root[size_t(i)])];
        return i;
    };
    for (int i = 0; i < m; ++i)
        for (int32_t s = 0; s < cells[start[size_t(i)]]; ++s) {
            const auto ab = side(i, s);
            if (contourSide(ab.first, ab.second) ||
                cellOfSide.count({sigma[size_t(ab.second)], sigma[size_t(ab.first)]}) != 0)
                continue;
            const auto other = cellOfSide.find({ab.second, ab.first});
            if (other == cellOfSide.end())
                return false;
            const int a = find(i);
            const int b = find(other->second);
            root[size_t(std::max(a, b))] = std::min(a, b);
        }

    out.clear();
    for (int g = 0; g < m; ++g) {
        if (find(g) != g)
            continue;
        // the sides of the group that no other cell of it shares, start -> end
        std::map<int32_t, int32_t> border;
        int32_t first = -1;
        size_t sides = 0;
        for (int i = g; i < m; ++i) {
            if (find(i) != g)
                continue;
            for (int32_t s = 0; s < cells[start[size_t(i)]]; ++s) {
                const auto ab = side(i, s);
                const auto other = cellOfSide.find({ab.second, ab.first});
                if (other != cellOfSide.end() && find(other->second) == g)
                    continue;
                if (!border.emplace(ab.first, ab.second).second)
                    return false;
                if (first < 0)
                    first = ab.first;
                ++sides;
            }
        }
        out.push_back(int32_t(sides));
        int32_t at = first;
        for (size_t k = 0; k < sides; ++k) {
            out.push_back(at);
            const auto step = border.find(at);
            if (step == border.end())
                return false;
            at = step->second;
            if ((at == first) != (k + 1 == sides))
                return false;
        }
    }
    return true;
}

// Triangles (flat cells) joined in pairs into convex quads across their
// inside sides, the longest sides first: a quad refines without the long
// thin children a pair of triangles gives.
std::vector<int32_t> pairedIntoQuads(const std::vector<int32_t>& cells, const std::vector<Point3D>& at,
                                     const Point3D& normal, const std::vector<int32_t>& next)
{
    const int count = int(cells.size() / 4);
    std::map<std::pair<int32_t, int32_t>, int> cellOfSide;
    for (int i = 0; i < count; ++i)
        for (int s = 0; s < 3; ++s)
            cellOfSide[{cells[size_t(4 * i + 1 + s)], cells[size_t(4 * i + 1 + (s + 1) % 3)]}] = i;
    struct Side {
        double length;
        int32_t a, b;
    };
    std::vector<Side> sides;
    for (const auto& s : cellOfSide) {
        const int32_t a = s.first.first;
        const int32_t b = s.first.second;
        if (a < b && next[size_t(a)] != b && next[size_t(b)] != a) {
            const Point3D d = minus3(at[size_t(a)], at[size_t(b)]);
            sides.push_back({dot3(d, d), a, b});
        }
    }
    std::stable_sort(sides.begin(), sides.end(), [](const Side& p, const Side& q) { return p.length > q.length; });
    std::vector<int> partner(size_t(count), -1);
    std::vector<std::array<int32_t, 4>> quads;
    for (const Side& s : sides) {
        const int i = cellOfSide[{s.a, s.b}];
        const int j = cellOfSide[{s.b, s.a}];
        if (partner[size_t(i)] >= 0 || partner[size_t(j)] >= 0)
            continue;
        auto opposite = [&](int cell) {
            for (int k = 1; k <= 3; ++k)
                if (cells[size_t(4 * cell + k)] != s.a && cells[size_t(4 * cell + k)] != s.b)
                    return cells[size_t(4 * cell + k)];
            return int32_t(-1);
        };
        // i runs a -> b -> c, j runs b -> a -> d: the quad a, d, b, c
        const std::array<int32_t, 4> quad = {s.a, opposite(j), s.b, opposite(i)};
        bool convex = quad[1] >= 0 && quad[3] >= 0;
        for (int k = 0; k < 4 && convex; ++k)
            convex = orientedArea(at[size_t(quad[size_t(k)])], at[size_t(quad[size_t((k + 1) % 4)])],
                                  at[size_t(quad[size_t((k + 2) % 4)])], normal) > 0.0;
        if (!convex)
            continue;
        partner[size_t(i)] = j;
        partner[size_t(j)] = i;
        quads.push_back(quad);
    }
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i)
        if (partner[size_t(i)] < 0)
            out.insert(out.end(), cells.begin() + 4 * i, cells.begin() + 4 * i + 4);
    for (const auto& q : quads)
        out.insert(out.end(), {4, q[0], q[1], q[2], q[3]});
    return out;
}

// Levels on which divisions are compared by their folded children.
constexpr int kFoldLevels = 3;

// The children that fold over (oriented area about normal not above zero)
// when the cells are refined alone for `levels` levels, the contour edges as
// borders, as they are in the face. foldedCorners, when given, flags the
// corners of every cell with a folded descendant.
int foldedChildren(const std::vector<Point3D>& at, const Point3D& normal, const std::vector<int32_t>& next,
                   const std::vector<int32_t>& cells, int levels, std::vector<char>* foldedCorners = nullptr)
{
    struct P {
        double x, y, z;
        P operator+(const P& o) const { return {x + o.x, y + o.y, z + o.z}; }
        P operator*(double k) const { return {x * k, y * k, z * k}; }
    };
    std::vector<P> pos;
    for (const Point3D& p : at)
        pos.push_back({p.x, p.y, p.z});
    // the faces of a level: corners flat, where each starts, whether each side
    // is a border, and the cell each descends from
    std::vector<int32_t> corners, start, cellOf;
    std::vector<char> border;
    for (size_t k = 0; k < cells.size(); k += size_t(cells[k]) + 1) {
        cellOf.push_back(int32_t(start.size()));
        start.push_back(int32_t(corners.size()));
        for (int32_t c = 0; c < cells[k]; ++c) {
            const int32_t u = cells[k + 1 + size_t(c)];
            const int32_t v = cells[k + 1 + size_t((c + 1) % cells[k])];
            corners.push_back(u);
            border.push_back(next[size_t(u)] == v || next[size_t(v)] == u ? 1 : 0);
        }
    }
    start.push_back(int32_t(corners.size()));
    const size_t cellCount = cellOf.size();

    int folded = 0;
    std::vector<char> foldedCell(cellCount, 0);
    std::vector<std::pair<uint64_t, int32_t>> sides; // scratch: (ends, side)
    for (int level = 1; level <= levels; ++level) {
        const size_t faceCount = start.size() - 1;
        const size_t vcount = pos.size();
        // the edges, each side pointing at its own
        struct EdgeInfo {
            int32_t a, b;
            bool border;
            int faces;
            P faceSum;
        };
        std::vector<P> facePoint(faceCount);
        std::vector<int32_t> faceOfSide(corners.size());
        for (size_t f = 0; f < faceCount; ++f) {
            const int32_t first = start[f], n = start[f + 1] - start[f];
            P c{0, 0, 0};
            for (int32_t s = 0; s < n; ++s) {
                c = c + pos[size_t(corners[size_t(first + s)])];
                faceOfSide[size_t(first + s)] = int32_t(f);
            }
            facePoint[f] = c * (1.0 / double(n));
        }
        // sides sorted by their ends: the sides of one edge together
        sides.clear();
        for (size_t f = 0; f < faceCount; ++f) {
            const int32_t first = start[f], n = start[f + 1] - start[f];
            for (int32_t s = 0; s < n; ++s) {
                const int32_t u = corners[size_t(first + s)];
                const int32_t v = corners[size_t(first + (s + 1) % n)];
                sides.emplace_back((uint64_t(uint32_t(std::min(u, v))) << 32) | uint32_t(std::max(u, v)), first + s);
            }
        }
        std::sort(sides.begin(), sides.end());
        std::vector<EdgeInfo> edges;
        std::vector<int32_t> sideEdge(corners.size());
        for (size_t i = 0; i < sides.size(); ++i) {
            if (i == 0 || sides[i].first != sides[i - 1].first)
                edges.push_back(
                    {int32_t(sides[i].first >> 32), int32_t(sides[i].first & 0xffffffffu), false, 0, P{0, 0, 0}});
            EdgeInfo& e = edges.back();
            const int32_t side = sides[i].second;
            e.border = e.border || border[size_t(side)];
            e.faces += 1;
            e.faceSum = e.faceSum + facePoint[size_t(faceOfSide[size_t(side)])];
            sideEdge[size_t(side)] = int32_t(edges.size() - 1);
        }
        // vertex points: the border rule on contours, the smooth rule inside
        std::vector<P> borderSum(vcount, P{0, 0, 0}), faceSum(vcount, P{0, 0, 0}), otherSum(vcount, P{0, 0, 0});
        std::vector<int> borderCount(vcount, 0), valence(vcount, 0), faceValence(vcount, 0);
        for (const EdgeInfo& e : edges)
            for (const auto& [v, o] : {std::make_pair(e.a, e.b), std::make_pair(e.b, e.a)}) {
                valence[size_t(v)] += 1;
                otherSum[size_t(v)] = otherSum[size_t(v)] + pos[size_t(o)];
                if (e.border) {
                    borderCount[size_t(v)] += 1;
                    borderSum[size_t(v)] = borderSum[size_t(v)] + pos[size_t(o)];
                }
            }
        for (size_t f = 0; f < faceCount; ++f)
            for (int32_t s = start[f]; s < start[f + 1]; ++s) {
                faceValence[size_t(corners[size_t(s)])] += 1;
                faceSum[size_t(corners[size_t(s)])] = faceSum[size_t(corners[size_t(s)])] + facePoint[f];
            }
        std::vector<P> out(vcount);
        for (size_t v = 0; v < vcount; ++v) {
            const P& p = pos[v];
            if (borderCount[v] == 2) {
                out[v] = (p * 6.0 + borderSum[v]) * (1.0 / 8.0);
            } else if (borderCount[v] != 0 || faceValence[v] == 0) {
                out[v] = p;
            } else {
                // (F + 2R + (k - 3) p) / k, R the mean of the edge midpoints
                const double k = valence[v];
                const P face = faceSum[v] * (1.0 / faceValence[v]);
                const P r = (otherSum[v] * (1.0 / k) + p) * 0.5;
                out[v] = (face + r * 2.0 + p * (k - 3.0)) * (1.0 / k);
            }
        }
        // edge points follow the vertex points, face points the edge points
        for (const EdgeInfo& e : edges) {
            const P mid = pos[size_t(e.a)] + pos[size_t(e.b)];
            out.push_back(!e.border && e.faces == 2 ? (mid + e.faceSum) * 0.25 : mid * 0.5);
        }
        const int32_t edgePoint = int32_t(vcount);
        const int32_t facePointAt = int32_t(vcount + edges.size());
        out.insert(out.end(), facePoint.begin(), facePoint.end());

        // child c of a face: its corner c, the edge point after it, the face
        // point, the edge point before it; its first and last sides are
        // halves of the face's sides
        std::vector<int32_t> childCorners, childStart, childCell;
        std::vector<char> childBorder;
        for (size_t f = 0; f < faceCount; ++f) {
            const int32_t first = start[f], n = start[f + 1] - start[f];
            for (int32_t c = 0; c < n; ++c) {
                const int32_t after = first + c;
                const int32_t before = first + (c + n - 1) % n;
                childStart.push_back(int32_t(childCorners.size()));
                childCorners.insert(childCorners.end(),
                                    {corners[size_t(after)], edgePoint + sideEdge[size_t(after)],
                                     facePointAt + int32_t(f), edgePoint + sideEdge[size_t(before)]});
                childBorder.insert(childBorder.end(), {border[size_t(after)], 0, 0, border[size_t(before)]});
                childCell.push_back(cellOf[f]);
            }
        }
        childStart.push_back(int32_t(childCorners.size()));
        pos.swap(out);
        corners.swap(childCorners);
        start.swap(childStart);
        border.swap(childBorder);
        cellOf.swap(childCell);

        for (size_t f = 0; f + 1 < start.size(); ++f) {
            const int32_t* q = corners.data() + start[f];
            // the quad's oriented area: its diagonals crossed
            const P u = pos[size_t(q[2])] + pos[size_t(q[0])] * -1.0;
            const P w = pos[size_t(q[3])] + pos[size_t(q[1])] * -1.0;
            const double area = (u.y * w.z - u.z * w.y) * normal.x + (u.z * w.x - u.x * w.z) * normal.y +
                                (u.x * w.y - u.y * w.x) * normal.z;
            if (area <= 0.0) {
                folded += 1;
                foldedCell[size_t(cellOf[f])] = 1;
            }
        }
    }
    if (foldedCorners) {
        foldedCorners->assign(at.size(), 0);
        size_t k = 0;
        for (size_t i = 0; i < cellCount; ++i) {
            for (int32_t c = 0; c < cells[k]; ++c)
                (*foldedCorners)[size_t(cells[k + 1 + size_t(c)])] |= foldedCell[i];
            k += size_t(cells[k]) + 1;
        }
    }
    return folded;
}

// The triangles (flat cells, covering the face) or the quads paired from
// them, whichever folds fewer children on the compared levels; while
// children fold, the best single flip of an inside side at a corner of a
// cell with folded children is taken as long as it folds fewer, within a
// budget of trials.
std::vector<int32_t> leastFolded(const std::vector<Point3D>& at, const Point3D& normal,
                                 const std::vector<int32_t>& next, int32_t outerCount, std::vector<int32_t> triangles)
{
    constexpr int kTrials = 48;
    std::vector<char> near; // corners of the chosen cells with folded children
    // the quads when they fold no more children than the triangles
    auto best = [&](const std::vector<int32_t>& tris, int& folds, std::vector<char>& corners) {
        std::vector<int32_t> quads = pairedIntoQuads(tris, at, normal, next);
        std::vector<char> quadCorners;
        const int quadFolds = coverFace(next, outerCount, quads)
                                  ? foldedChildren(at, normal, next, quads, kFoldLevels, &quadCorners)
                                  : std::numeric_limits<int>::max();
        folds = quadFolds == 0 ? 0 : foldedChildren(at, normal, next, tris, kFoldLevels, &corners);
        if (quadFolds > folds)
            return tris;
        folds = quadFolds;
        corners.swap(quadCorners);
        return quads;
    };
    int folds = 0;
    std::vector<int32_t> chosen = best(triangles, folds, near);
    for (int trials = 0; folds != 0 && trials < kTrials;) {
        const size_t count = triangles.size() / 4;
        std::vector<int32_t> bestTriangles;
        std::vector<char> bestNear;
        for (size_t i = 0; i < count && trials < kTrials; ++i)
            for (int s = 0; s < 3 && trials < kTrials; ++s) {
                const int32_t a = triangles[4 * i + 1 + size_t(s)];
                const int32_t b = triangles[4 * i + 1 + size_t((s + 1) % 3)];
                const int32_t c = triangles[4 * i + 1 + size_t((s + 2) % 3)];
                if (a > b || next[size_t(a)] == b || next[size_t(b)] == a || !(near[size_t(a)] || near[size_t(b)]))
                    continue; // each inside side once, at a corner of a folding cell
                size_t j = count;
                int32_t d = -1;
                for (size_t k = 0; k < count && j == count; ++k)
                    for (int r = 0; r < 3; ++r)
                        if (triangles[4 * k + 1 + size_t(r)] == b && triangles[4 * k + 1 + size_t((r + 1) % 3)] == a) {
                            j = k;
                            d = triangles[4 * k + 1 + size_t((r + 2) % 3)];
                        }
                if (j == count || d == c || orientedArea(at[size_t(c)], at[size_t(a)], at[size_t(d)], normal) <= 0.0 ||
                    orientedArea(at[size_t(d)], at[size_t(b)], at[size_t(c)], normal) <= 0.0)
                    continue;
                std::vector<int32_t> flipped = triangles;
                std::copy_n(std::array<int32_t, 3>{c, a, d}.begin(), 3, flipped.begin() + std::ptrdiff_t(4 * i + 1));
                std::copy_n(std::array<int32_t, 3>{d, b, c}.begin(), 3, flipped.begin() + std::ptrdiff_t(4 * j + 1));
                ++trials;
                int flippedFolds = 0;
                std::vector<char> flippedNear;
                std::vector<int32_t> candidate = best(flipped, flippedFolds, flippedNear);
                if (flippedFolds < folds) {
                    folds = flippedFolds;
                    chosen.swap(candidate);
                    bestTriangles.swap(flipped);
                    bestNear.swap(flippedNear);
                }
            }
        if (bestTriangles.empty())
            break;
        triangles.swap(bestTriangles);
        near.swap(bestNear);
    }
    return chosen;
}

} // namespace

// Inside sides are flipped while that raises the smallest angle of their two
// triangles (counter-clockwise about normal), which removes slivers and
// triangles of zero area.
void HoleCells::improveTriangles(const std::vector<Point3D>& at, const Point3D& normal,
                                 const std::vector<int32_t>& next, Array<int32_t>& triangles)
{
    int32_t* t = triangles.data;
    const int tcount = triangles.count / 3;
    std::map<std::pair<int32_t, int32_t>, int> sideOf; // directed side -> triangle
    auto enter = [&](int i) {
        for (int s = 0; s < 3; ++s)
            sideOf[{t[3 * i + s], t[3 * i + (s + 1) % 3]}] = i;
    };
    for (int i = 0; i < tcount; ++i)
        enter(i);
    for (int pass = 0; pass < 4 * tcount + 8; ++pass) {
        bool flipped = false;
        for (int i = 0; i < tcount; ++i)
            for (int s = 0; s < 3; ++s) {
                const int32_t a = t[3 * i + s];
                const int32_t b = t[3 * i + (s + 1) % 3];
                const int32_t c = t[3 * i + (s + 2) % 3];
                if (next[size_t(a)] == b || next[size_t(b)] == a)
                    continue; // a contour edge
                const auto other = sideOf.find({b, a});
                if (other == sideOf.end())
                    continue;
                const int j = other->second;
                int32_t d = -1;
                for (int r = 0; r < 3; ++r)
                    if (t[3 * j + r] != a && t[3 * j + r] != b)
                        d = t[3 * j + r];
                if (d < 0 || d == c)
                    continue;
                const Point3D& pa = at[size_t(a)];
                const Point3D& pb = at[size_t(b)];
                const Point3D& pc = at[size_t(c)];
                const Point3D& pd = at[size_t(d)];
                const double before = std::min(smallestAngle(pa, pb, pc, normal), smallestAngle(pb, pa, pd, normal));
                const double after = std::min(smallestAngle(pc, pa, pd, normal), smallestAngle(pd, pb, pc, normal));
                if (after <= before + 1e-9 || after <= 0.0)
                    continue;
                sideOf.erase({a, b});
                sideOf.erase({b, a});
                t[3 * i] = c;
                t[3 * i + 1] = a;
                t[3 * i + 2] = d;
                t[3 * j] = d;
                t[3 * j + 1] = b;
                t[3 * j + 2] = c;
                enter(i);
                enter(j);
                flipped = true;
                break;
            }
        if (!flipped)
            break;
    }
}

// Triangles between the outer contour (local numbers 0 .. n-1) and the one
// hole (n .. n+m-1), walked together in the outer contour's sense: the hole
// is taken against its own order when it runs the same way as the outer
// contour, from hole corner 0 paired with outer corner 0, and each step
// advances the contour that is behind in its share of corners.
void HoleCells::zipContours(const Face& face, Array<int32_t>& triangles)
{
    const int n = face.corners.count;
    const Face& hole = face.holes.data[0];
    const int m = hole.corners.count;
    const bool sameWay = runsWithOuter(face, hole);
    // q(j): the local number of the j-th hole corner of the walk
    auto q = [&](int j) {
        const int step = sameWay ? j : -j;
        return n + (step % m + m) % m;
    };
    auto add = [&triangles](int32_t a, int32_t b, int32_t c) {
        triangles.append(a);
        triangles.append(b);
        triangles.append(c);
    };
    int i = 0;
    int j = 0;
    while (i < n || j < m) {
        if (j == m || (i < n && int64_t(i + 1) * m <= int64_t(j + 1) * n)) {
            add(i, (i + 1) % n, q(j));
            ++i;
        } else {
            add(i % n, q(j + 1), q(j));
            ++j;
        }
    }
}

std::vector<Point3D> HoleCells::standardLayout(const Face& face)
{
    const double pi = std::acos(-1.0);
    const double start = 1.25 * pi; // 225 degrees
    std::vector<Point3D> at;
    const int n = face.corners.count;
    for (int c = 0; c < n; ++c) {
        const double a = start + 2.0 * pi * c / n;
        at.emplace_back(float(std::cos(a)), float(std::sin(a)), 0.0f);
    }
    const int k = face.holes.count;
    for (int h = 0; h < k; ++h) {
        const Face& hole = face.holes.data[h];
        const int m = hole.corners.count;
        const double sense = runsWithOuter(face, hole) ? 1.0 : -1.0;
        const double centre = (h + 0.5) / k - 0.5;
        const double radius = 0.35 / k;
        for (int c = 0; c < m; ++c) {
            const double a = start + sense * 2.0 * pi * c / m;
            at.emplace_back(float(centre + radius * std::cos(a)), float(radius * std::sin(a)), 0.0f);
        }
    }
    return at;
}

// The tessellation of the face with its corners at `at` (by local number),
// counter-clockwise about normal, improved by flips there.
void HoleCells::tessellationAt(const Face& face, const std::vector<Point3D>& at, const Point3D& normal,
                               Array<int32_t>& triangles)
{
    std::deque<Vertex> points;
    Face placed(face);
    int32_t local = 0;
    auto place = [&](Face& contour) {
        for (int c = 0; c < contour.corners.count; ++c) {
            const Point3D& p = at[size_t(local)];
            points.emplace_back(p.x, p.y, p.z);
            points.back().mark = local++;
            contour.corners.data[c].vertex = &points.back();
        }
    };
    place(placed);
    for (int h = 0; h < placed.holes.count; ++h)
        place(placed.holes.data[h]);
    placed.triangulate(triangles);

    for (int i = 0; i < triangles.count; ++i)
        if (triangles.data[i] < 0 || triangles.data[i] >= local || triangles.count % 3 != 0)
            return; // left for the caller to refuse
    for (int i = 0; i + 2 < triangles.count; i += 3) {
        int32_t* t = triangles.data + i;
        if (orientedArea(at[size_t(t[0])], at[size_t(t[1])], at[size_t(t[2])], normal) < 0.0)
            std::swap(t[1], t[2]);
    }
    improveTriangles(at, normal, contourSuccessors(face), triangles);
}

std::vector<int32_t> HoleCells::chooseCells(const Face& face)
{
    const std::vector<int32_t> next = contourSuccessors(face);
    const std::vector<Point3D> at = cornerPositions(face);
    Array<int32_t> triangles;
    const Point3D normal = newellNormal(face);
    tessellationAt(face, at, normal, triangles);
    std::vector<int32_t> cells = cellsOfTriangles(triangles);
    if (coverFace(next, face.corners.count, cells))
        return leastFolded(at, normal, next, face.corners.count, cells);

    // contours that cross, or a face folded onto itself: by the corner order
    triangles.count = 0;
    if (face.holes.count == 1)
        zipContours(face, triangles);
    else
        tessellationAt(face, standardLayout(face), Point3D(0.0f, 0.0f, 1.0f), triangles);
    cells = cellsOfTriangles(triangles);
    if (!coverFace(next, face.corners.count, cells))
        cells.clear();
    return cells;
}

bool HoleCells::keptCells(Face& face, std::vector<int32_t>& cells)
{
    if (face.holes.count == 0)
        return false;
    const std::vector<int32_t> next = contourSuccessors(face);
    KeptRecord settled;
    readKeptCells(face, cells, &settled);
    const std::vector<Point3D> at = cornerPositions(face);
    const float fingerprint = positionFingerprint(at);
    const bool covered = coverFace(next, face.corners.count, cells);
    if (covered && settled.at == fingerprint)
        return true; // settled where the corners are
    // kept while no more of its children fold than when it was settled
    // (none, where the contours allow); else while no fresh choice folds fewer
    const Point3D normal = newellNormal(face);
    const int folds = covered ? foldedChildren(at, normal, next, cells, kFoldLevels) : 0;
    if (covered && folds <= settled.folds) {
        face.holes.data[0].holes.data[0].corners.data[0].w = fingerprint;
        return true;
    }
    std::vector<int32_t> fresh = chooseCells(face);
    if (fresh.empty())
        return covered;
    const int freshFolds = foldedChildren(at, normal, next, fresh, kFoldLevels);
    if (covered && (fresh == cells || freshFolds >= folds)) {
        writeKeptCells(face, cells, KeptRecord{folds, fingerprint});
        return true;
    }
    cells.swap(fresh);
    writeKeptCells(face, cells, KeptRecord{freshFolds, fingerprint});
    return true;
}

bool HoleCells::keepDivision(Face& face)
{
    std::vector<int32_t> before, cells;
    readKeptCells(face, before);
    keptCells(face, cells);
    readKeptCells(face, cells);
    return cells != before;
}

Face* HoleCells::divisionSource(const Face* face)
{
    if (!shape_ || !(shape_->display & DisplayFlags::Symmetry) || !face->mirror || face->mirror == face)
        return nullptr;
    if (!ordered_) {
        ordered_ = true;
        for (int i = 0; i < shape_->faces.count; ++i)
            if (shape_->faces.data[i]->holes.count != 0)
                order_[shape_->faces.data[i]] = i;
    }
    // the partner is looked up before it is read: a stale pointer finds nothing
    const auto self = order_.find(face);
    const auto partner = order_.find(face->mirror);
    if (self == order_.end() || partner == order_.end() || partner->second > self->second)
        return nullptr;
    Face* source = shape_->faces.data[partner->second];
    if (source->mirror != face || source->holes.count != face->holes.count)
        return nullptr;
    return source;
}

bool HoleCells::selfMirrored(const Face* face) const
{
    return shape_ && (shape_->display & DisplayFlags::Symmetry) && face->mirror == face;
}

HoleCells::~HoleCells()
{
    for (size_t i = swaps.size(); i-- > 0;)
        swaps[i].edge->faces.data[swaps[i].position] = swaps[i].face;
}

const HoleCells::Division* HoleCells::find(const Face* face) const
{
    for (const Division& d : divisions)
        if (d.face == face)
            return &d;
    return nullptr;
}

bool HoleCells::madeChildren(const Face* face, Face* const* run, int count, const SubdivisionLevels& levels) const
{
    const Division* d = find(face);
    if (!d)
        return count == face->corners.count;
    if (d->cornerCount != count)
        return false;
    for (int j = 0, offset = 0; j < d->cellCount; ++j) {
        const Face& cell = cells[size_t(d->firstCell + j)];
        const int n = cell.corners.count;
        for (int c = 0; c < n; ++c)
            if (run[offset + c]->corners.data[2].vertex != levels.levelVertex(cell.corners.data[(c + 1) % n].vertex, 1))
                return false;
        offset += n;
    }
    return true;
}

bool HoleCells::chooseDivision(Face* face, std::vector<const FaceCorner*>& corner, std::vector<int32_t>& next,
                               std::vector<int32_t>& division)
{
    corner.clear();
    next.clear();
    division.clear();
    if (face->holes.count == 0)
        return false;

    // every contour corner gets a local number (in its vertex's mark while
    // numbering); a vertex met twice leaves the face undivided
    std::vector<std::pair<Vertex*, int32_t>> saved;
    auto contours = [face](int h) -> const Face& { return h == 0 ? *face : face->holes.data[h - 1]; };
    for (int h = 0; h <= face->holes.count; ++h) {
        const Face& contour = contours(h);
        for (int c = 0; c < contour.corners.count; ++c) {
            Vertex* v = contour.corners.data[c].vertex;
            saved.emplace_back(v, v->mark);
            v->mark = -1;
        }
    }
    bool valid = true;
    for (int h = 0; h <= face->holes.count && valid; ++h) {
        const Face& contour = contours(h);
        const int n = contour.corners.count;
        valid = n >= 3;
        const int32_t first = int32_t(corner.size());
        for (int c = 0; c < n && valid; ++c) {
            const FaceCorner& fc = contour.corners.data[c];
            valid = fc.edge && fc.vertex->mark < 0;
            fc.vertex->mark = int32_t(corner.size());
            corner.push_back(&fc);
            next.push_back(first + (c + 1) % n);
        }
    }

    for (size_t i = saved.size(); i-- > 0;)
        saved[i].first->mark = saved[i].second;
    if (!valid)
        return false;

    const int32_t count = int32_t(corner.size());
    const int32_t outerCount = face->corners.count;
    std::unordered_map<const Vertex*, int32_t> local;
    for (int32_t i = 0; i < count; ++i)
        local.emplace(corner[size_t(i)]->vertex, i);

    // the mirror partner's division through the partners of its corners, else
    // the face's own, made symmetric when the face is its own partner
    bool covered = false;
    if (Face* source = divisionSource(face)) {
        std::vector<int32_t> ours; // source's local number -> ours
        bool mapped = source->corners.count >= 3;
        for (int h = 0; h < source->holes.count; ++h)
            mapped = mapped && source->holes.data[h].corners.count >= 3;
        forEachCorner(*source, [&](const FaceCorner& c) {
            const auto found = local.find(c.vertex->mirror);
            ours.push_back(found == local.end() ? -1 : found->second);
        });
        std::vector<int32_t> theirs;
        if (mapped && int32_t(ours.size()) == count && keptCells(*source, theirs)) {
            for (size_t k = 0; k < theirs.size(); k += size_t(theirs[k]) + 1) {
                division.push_back(theirs[k]);
                for (int32_t s = 1; s <= theirs[k]; ++s)
                    division.push_back(ours[size_t(theirs[k + size_t(s)])]);
            }
            covered = coverFace(next, outerCount, division);
        }
    }
    if (!covered) {
        covered = keptCells(*face, division);
        std::vector<int32_t> sigma; // local number -> that of the mirror partner's corner
        if (covered && selfMirrored(face))
            for (int32_t i = 0; i < count; ++i) {
                const Vertex* partner = corner[size_t(i)]->vertex->mirror;
                const auto found = partner ? local.find(partner) : local.end();
                if (found == local.end())
                    break;
                sigma.push_back(found->second);
            }
        bool involution = int32_t(sigma.size()) == count;
        for (int32_t i = 0; i < count && involution; ++i)
            involution = sigma[size_t(sigma[size_t(i)])] == i;
        // the kept quads, else the triangles they were paired from (each quad
        // a, d, b, c joins two triangles across a - b)
        std::vector<int32_t> triangles;
        for (size_t k = 0; k < division.size(); k += size_t(division[k]) + 1) {
            const int32_t* q = division.data() + k + 1;
            if (division[k] == 4)
                triangles.insert(triangles.end(), {3, q[0], q[1], q[2], 3, q[2], q[3], q[0]});
            else
                triangles.insert(triangles.end(), q - 1, q + division[k]);
        }
        std::vector<int32_t> symmetric;
        for (std::vector<int32_t>* from : {&division, &triangles})
            if (involution && mirrorClosedCells(next, sigma, *from, symmetric) &&
                coverFace(next, outerCount, symmetric)) {
                division.swap(symmetric);
                break;
            }
    }
    return covered;
}

void HoleCells::keepDivisionIn(Face* face, Face& copy)
{
    std::vector<const FaceCorner*> corner;
    std::vector<int32_t> next;
    std::vector<int32_t> division;
    if (copy.holes.count != face->holes.count || !chooseDivision(face, corner, next, division))
        return;
    const std::vector<Point3D> at = cornerPositions(copy);
    if (at.size() != corner.size())
        return;
    const int folds = foldedChildren(at, newellNormal(copy), next, division, kFoldLevels);
    writeKeptCells(copy, division, KeptRecord{folds, positionFingerprint(at)});
}

bool HoleCells::divide(Face* face)
{
    std::vector<const FaceCorner*> corner; // by local number
    std::vector<int32_t> next;             // local number of the next corner of the contour
    std::vector<int32_t> division;
    if (!chooseDivision(face, corner, next, division))
        return false;

    // the cells; each inside side becomes one diagonal shared by its two cells
    Division made{face, int32_t(cells.size()), 0, 0};
    std::map<std::pair<int32_t, int32_t>, Edge*> diagonalOf;
    for (size_t k = 0; k < division.size(); k += size_t(division[k]) + 1) {
        const int32_t n = division[k];
        const int32_t* t = division.data() + k + 1;
        made.cellCount += 1;
        made.cornerCount += n;
        cells.emplace_back();
        Face& cell = cells.back();
        cell.flags = 0;
        cell.key = -1;
        cell.mark = 0;
        cell.material = face->material;
        for (int32_t s = 0; s < n; ++s) {
            const int32_t a = t[s];
            const int32_t b = t[(s + 1) % n];
            FaceCorner fc;
            fc.vertex = corner[size_t(a)]->vertex;
            if (next[size_t(a)] == b || next[size_t(b)] == a) {
                Edge* e = next[size_t(a)] == b ? corner[size_t(a)]->edge : corner[size_t(b)]->edge;
                for (int p = 0; p < e->faces.count; ++p)
                    if (e->faces.data[p] == face) {
                        e->faces.data[p] = &cell;
                        swaps.push_back(Swap{e, p, face});
                        break;
                    }
                fc.edge = e;
            } else {
                const std::pair<int32_t, int32_t> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
                auto found = diagonalOf.find(key);
                if (found == diagonalOf.end()) {
                    diagonals.emplace_back(corner[size_t(a)]->vertex, corner[size_t(b)]->vertex);
                    Edge& d = diagonals.back();
                    d.flags = 0;
                    d.key = -1;
                    d.mark = 0;
                    found = diagonalOf.emplace(key, &d).first;
                }
                fc.edge = found->second;
                fc.edge->addFace(&cell);
            }
            cell.corners.append(fc);
        }
    }
    divisions.push_back(made);
    return true;
}
