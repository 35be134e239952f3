// Conformal unwrapping of UV proxy islands: angle keeping on flat and curved
// sources, pins (the user's and the temporary ones), degenerate charts, and
// the live unwrap of a drag.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "sculpt/ConformalUnwrap.h"
#include "shapes/TextureProxy.h"
#include "shapes/TextureProxyLink.h"
#include "shapes/TransformSet.h"

namespace {

// Small charts with a known answer are unwrapped and the layout that comes back is measured. A
// Chart builds a source shape and a proxy with the same vertices and faces; pins are set on proxy
// vertices after that and before the solve. Comparisons read the 3D side through the source
// pointer of a proxy vertex and the UV side from its x and y. The pin count printed by the solver
// is captured, and several tests check it. A flat chart held by two pins has to come out with its
// angles unchanged.
constexpr double kPi = 3.14159265358979323846;

struct P3 {
    double x, y, z;
};
struct UV {
    float u, v;
};

Array<int> indexArray(const std::vector<int>& indices)
{
    Array<int> a;
    for (int i : indices)
        a.append(i);
    return a;
}

// A pooled source shape and its pooled proxy: proxy vertex i stands for source
// vertex i and starts at uvs[i] with w = 0.5; proxy face f is linked to source
// face f unless it is listed as unlinked.
struct Chart {
    Shape* source = new (ObjectPool<Shape>::allocate()) Shape();
    TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();

    // uvs may be longer than positions but not shorter, since one entry is read for each position.
    // unlinkedFrom is the first face left without a link: -1 links them all, 0 links none, 1 links
    // just face 0.
    Chart(const std::vector<P3>& positions, const std::vector<std::vector<int>>& faces, const std::vector<UV>& uvs,
          int unlinkedFrom = -1)
    {
        installConformalUnwrap();
        for (const P3& p : positions)
            source->addVertex(float(p.x), float(p.y), float(p.z));
        for (const auto& f : faces)
            source->addFace(indexArray(f));
        source->rebuildTopology(false);
        for (size_t i = 0; i < positions.size(); ++i) {
            auto* v = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(source->vertices[int32_t(i)]);
            v->x = uvs[i].u;
            v->y = uvs[i].v;
            // A mark to read the outcome by: a finished solve writes 0 here, while an island left
            // as it was keeps 0.5.
            v->z = 0.5f;
            proxy->vertices.append(v);
        }
        for (const auto& f : faces)
            proxy->addFace(indexArray(f));
        proxy->rebuildTopology(false);
        const int32_t linked = unlinkedFrom < 0 ? proxy->faces.count : unlinkedFrom;
        for (int32_t f = 0; f < linked; ++f)
            proxy->addFaceLink(proxy->faces[f], source->faces[f]);
        proxy->sourceShape = source;
    }
    ~Chart()
    {
        // The proxy goes first, while the source that its vertices and links point to still
        // exists.
        proxy->release();
        source->release();
    }
    Vertex* vertex(int i) const { return proxy->vertices[i]; }
    // What unwrapLSCM printed for the whole proxy.
    std::string unwrap(int maxIterations)
    {
        // Google Test allows one capture of stdout at a time, so this must not be called while
        // another is open.
        testing::internal::CaptureStdout();
        proxy->unwrapLSCM(proxy->faces, maxIterations);
        return testing::internal::GetCapturedStdout();
    }
    bool allFinite() const
    {
        for (int32_t i = 0; i < proxy->vertices.count; ++i) {
            const Vertex* v = proxy->vertices[i];
            if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
                return false;
        }
        // Finite proxy vertices are not enough: the solve also writes to the corners of the source
        // faces.
        for (int32_t f = 0; f < source->faces.count; ++f)
            for (int32_t c = 0; c < source->faces[f]->corners.count; ++c) {
                const FaceCorner& k = source->faces[f]->corners[c];
                if (!std::isfinite(k.u) || !std::isfinite(k.v) || !std::isfinite(k.w))
                    return false;
            }
        return true;
    }
    int pinnedCount() const
    {
        int n = 0;
        for (int32_t i = 0; i < proxy->vertices.count; ++i)
            n += (proxy->vertices[i]->flags & ElementFlags::Pinned) != 0;
        return n;
    }
};

// The angle at b, from 0 to pi. atan2 of the cross product's length and the dot product keeps its
// precision near both ends, where acos would lose it, and gives 0 for a side of no length. The
// angle has no sign, so a mirrored face looks the same as the original.
double angleAt(const P3& a, const P3& b, const P3& c)
{
    const double ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z;
    const double vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ux * vx + uy * vy + uz * vz);
}

P3 modelPoint(const Vertex* v)
{
    // The cast is valid because Chart fills the proxy with ProxyVertex objects and nothing else.
    const Vertex* s = static_cast<const ProxyVertex*>(v)->source;
    return {s->x, s->y, s->z};
}
P3 uvPoint(const Vertex* v) { return {v->x, v->y, 0.0}; }

// Corner angle differences (radians) between each proxy face and its source.
std::vector<double> angleErrors(const Chart& chart)
{
    std::vector<double> errors;
    for (int32_t f = 0; f < chart.proxy->faces.count; ++f) {
        const Face* face = chart.proxy->faces[f];
        const int32_t n = face->corners.count;
        for (int32_t c = 0; c < n; ++c) {
            // Adding n first keeps the index from going negative: the corner before corner 0 of a
            // quad is (0 + 4 - 1) % 4 = 3.
            const Vertex* a = face->corners[(c + n - 1) % n].vertex;
            const Vertex* b = face->corners[c].vertex;
            const Vertex* d = face->corners[(c + 1) % n].vertex;
            errors.push_back(std::fabs(angleAt(uvPoint(a), uvPoint(b), uvPoint(d)) -
                                       angleAt(modelPoint(a), modelPoint(b), modelPoint(d))));
        }
    }
    return errors;
}

double polygonArea(const std::vector<P3>& points)
{
    // the length of the vector area
    double ax = 0, ay = 0, az = 0;
    // The cross products of neighbouring points add up to twice the area, however the flat polygon
    // is tilted. A unit square at the origin gives 0 + 1 + 1 + 0 = 2 along z, and half of that is
    // 1.
    for (size_t i = 0; i < points.size(); ++i) {
        const P3& p = points[i];
        const P3& q = points[(i + 1) % points.size()];
        ax += p.y * q.z - p.z * q.y;
        ay += p.z * q.x - p.x * q.z;
        az += p.x * q.y - p.y * q.x;
    }
    return 0.5 * std::sqrt(ax * ax + ay * ay + az * az);
}

// A flat patch of two quads, a triangle and a pentagon with uneven sides,
// laid in a tilted plane.
Chart* makeFlatPatch()
{
    const std::vector<std::pair<double, double>> plane = {{0, 0},   {1.2, 0},   {2.5, 0.1}, {0, 1},    {1.1, 0.9},
                                                          {2.4, 1}, {3.2, 0.6}, {0.5, 2.2}, {1.8, 2.4}};
    std::vector<P3> positions;
    std::vector<UV> uvs;
    for (const auto& st : plane) {
        // orthonormal in-plane axes (0.6, 0, 0.8) and (0.64, 0.6, -0.48)
        positions.push_back(
            {1 + 0.6 * st.first + 0.64 * st.second, -2 + 0.6 * st.second, 0.5 + 0.8 * st.first - 0.48 * st.second});
        // The start layout is sheared and squashed: the right angle at point 0 becomes atan2(0.5,
        // 0.1), about 79 degrees, so a solve that changed nothing would fail the angle check.
        uvs.push_back({float(0.3 * st.first + 0.1 * st.second), float(0.5 * st.second)});
    }
    return new Chart(positions, {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 6, 5}, {3, 4, 5, 8, 7}}, uvs);
}

} // namespace

TEST(ConformalUnwrap, FlatPatchComesOutAsASimilarCopy)
{
    struct Case {
        const char* name;
        std::vector<int> userPins;
        int iterations;
    };
    const Case cases[] = {
        {"temporary pins, direct", {}, -1},
        {"two user pins, direct", {0, 8}, -1},
        {"two user pins, iterative", {2, 7}, 500},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<Chart> chart(makeFlatPatch());
        // Pins are moved as well as set, by 0.37 times their index, so vertex 8 goes 2.96 along x.
        // The copy then has to take a size and direction other than those of the start layout.
        for (int i : test.userPins) {
            chart->vertex(i)->flags |= ElementFlags::Pinned;
            chart->vertex(i)->x += 0.37f * float(i);
        }
        // Taken after the pins were moved, because that is where they have to stay.
        std::vector<UV> before;
        for (int32_t i = 0; i < chart->proxy->vertices.count; ++i)
            before.push_back({chart->vertex(i)->x, chart->vertex(i)->y});
        chart->unwrap(test.iterations);

        for (double e : angleErrors(*chart))
            EXPECT_LT(e, 1e-4);
        double ratio0 = 0;
        for (int32_t f = 0; f < chart->proxy->faces.count; ++f) {
            std::vector<P3> uv, model;
            for (int32_t c = 0; c < chart->proxy->faces[f]->corners.count; ++c) {
                uv.push_back(uvPoint(chart->proxy->faces[f]->corners[c].vertex));
                model.push_back(modelPoint(chart->proxy->faces[f]->corners[c].vertex));
            }
            // Equal angles do not settle the shape or size of a quad or pentagon, so the area
            // ratio of UV to model is compared with that of face 0: one scale must hold for the
            // whole patch.
            const double ratio = polygonArea(uv) / polygonArea(model);
            if (f == 0)
                ratio0 = ratio;
            EXPECT_NEAR(ratio / ratio0, 1.0, 1e-4) << "face " << f;
        }
        for (int i : test.userPins) {
            EXPECT_EQ(chart->vertex(i)->x, before[size_t(i)].u);
            EXPECT_EQ(chart->vertex(i)->y, before[size_t(i)].v);
        }
        for (int32_t i = 0; i < chart->proxy->vertices.count; ++i)
            EXPECT_EQ(chart->vertex(i)->z, 0.0f);
        // the source corners carry the result
        const FaceCorner& corner = chart->source->faces[3]->corners[2];
        // Corner 2 of face 3, which runs 3, 4, 5, 8, 7, is vertex 5.
        EXPECT_EQ(corner.u, chart->vertex(5)->x);
        EXPECT_EQ(corner.v, chart->vertex(5)->y);
        EXPECT_EQ(corner.w, 0.0f);
        EXPECT_EQ(chart->pinnedCount(), int(test.userPins.size()));
    }
}

TEST(ConformalUnwrap, HemisphereKeepsItsAngles)
{
    const int segments = 64, rings = 16;
    std::vector<P3> positions = {{0, 0, 1}};
    std::vector<UV> uvs = {{0, 0}};
    for (int r = 1; r <= rings; ++r)
        for (int j = 0; j < segments; ++j) {
            const double phi = 0.5 * kPi * r / rings, theta = 2 * kPi * j / segments;
            positions.push_back({std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)});
            uvs.push_back({float(positions.back().x), float(positions.back().y)});
        }
    // Vertex 0 is the pole and ring r begins at 1 + (r - 1) * 64. The remainder closes the ring:
    // at(1, 64) is 1 again. The last vertex is at(16, 63) = 1024.
    auto at = [&](int r, int j) { return 1 + (r - 1) * segments + (j % segments); };
    std::vector<std::vector<int>> faces;
    for (int j = 0; j < segments; ++j)
        faces.push_back({0, at(1, j), at(1, j + 1)});
    for (int r = 1; r < rings; ++r)
        for (int j = 0; j < segments; ++j)
            faces.push_back({at(r, j), at(r + 1, j), at(r + 1, j + 1), at(r, j + 1)});
    Chart chart(positions, faces, uvs);
    EXPECT_EQ(chart.unwrap(-1), "temp pinned verts 2");

    const std::vector<double> errors = angleErrors(chart);
    double sum = 0, largest = 0;
    for (double e : errors) {
        sum += e;
        largest = std::max(largest, e);
    }
    // Flat faces set around a curved surface cannot be laid out with exact angles, so the limits
    // are a mean of 1.2 and a worst case of 6 degrees, not nearly zero.
    EXPECT_LE(sum / double(errors.size()) * 180 / kPi, 1.2);
    EXPECT_LE(largest * 180 / kPi, 6.0);

    // each triangle of the faces: the stretch of its map from 3D to UV
    int sign = 0;
    for (int32_t f = 0; f < chart.proxy->faces.count; ++f) {
        const Face* face = chart.proxy->faces[f];
        // A fan from corner 0: a triangle gives one part, a quad the two parts (0, 1, 2) and (0,
        // 2, 3).
        for (int32_t t = 1; t + 1 < face->corners.count; ++t) {
            const Vertex* v[3] = {face->corners[0].vertex, face->corners[t].vertex, face->corners[t + 1].vertex};
            const P3 p0 = modelPoint(v[0]), p1 = modelPoint(v[1]), p2 = modelPoint(v[2]);
            const double e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
            const double e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
            // Lays the 3D triangle in a plane without changing its shape: p0 at the origin, p1 at
            // (x1, 0) and p2 at (x2, y2). The max in y2 takes up rounding that would put a tiny
            // negative number under the root.
            const double x1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
            const double x2 = (e2[0] * e1[0] + e2[1] * e1[1] + e2[2] * e1[2]) / x1;
            const double y2 = std::sqrt(std::max(0.0, e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2] - x2 * x2));
            const double du1 = double(v[1]->x) - v[0]->x, dv1 = double(v[1]->y) - v[0]->y;
            const double du2 = double(v[2]->x) - v[0]->x, dv2 = double(v[2]->y) - v[0]->y;
            // J = [du1 du2; dv1 dv2] * inverse([x1 x2; 0 y2])
            const double a = du1 / x1, c = dv1 / x1;
            const double b = (du2 - a * x2) / y2, d = (dv2 - c * x2) / y2;
            const double det = a * d - b * c;
            const int s = det > 0 ? 1 : -1;
            // The first triangle fixes which way round the layout lies. Either way is accepted,
            // but a triangle turned against the others would be folded over.
            if (sign == 0)
                sign = s;
            EXPECT_EQ(s, sign) << "face " << f << " flipped";
            // e is the sum of the squares of the largest and smallest stretch and det, apart from
            // its sign, their product, so root is the difference of the squares and ratio is
            // largest over smallest. Stretches 2 and 1 give e = 5, det = 2, root = 3 and ratio =
            // sqrt(8 / 2) = 2; a map that keeps angles gives 1.
            const double e = a * a + b * b + c * c + d * d;
            const double root = std::sqrt(std::max(0.0, e * e - 4 * det * det));
            // For a triangle squashed to a line e - root is 0; the floor of 1e-300 then makes the
            // ratio huge, so the check fails without a division by zero.
            const double ratio = std::sqrt((e + root) / std::max(1e-300, e - root));
            EXPECT_LE(ratio, 1.15) << "face " << f;
        }
    }
}

// The temporary pins: the ends of the longer side of the layout while fewer
// than two vertices are pinned; ties on the axis go to the last maximum met
// before a minimum, then only to one level with the minimum.
TEST(ConformalUnwrap, TemporaryPins)
{
    const std::vector<P3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // 1 wide and 0.5 high, so x is the longer side, with 0 and 3 tied for its minimum and 1 and 2
    // for its maximum. The square is squashed to half its height, so free vertices have to move.
    const std::vector<UV> wide = {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}};
    struct Case {
        const char* name;
        std::vector<int> order;
        std::vector<int> userPins;
        const char* printed;
        std::vector<int> held; // vertices that keep their x and y
    };
    // The corner order decides the ties. Going 0, 1, 2, 3, vertex 0 is the minimum and 1 the
    // maximum, as 2 is not level with 0. Going 1, 2, 3, 0, vertex 2 takes over from 1 before the
    // minimum 3 is met. With one user pin the two extremes are held as well, and 2 is printed even
    // where the user's pin is one of them.
    const Case cases[] = {
        {"none pinned", {0, 1, 2, 3}, {}, "temp pinned verts 2", {0, 1}},
        {"tie taken before a minimum", {1, 2, 3, 0}, {}, "temp pinned verts 2", {2, 3}},
        {"one user pin off the extremes", {1, 2, 3, 0}, {1}, "temp pinned verts 2", {1, 2, 3}},
        {"one user pin at an extreme", {0, 1, 2, 3}, {0}, "temp pinned verts 2", {0, 1}},
        {"two user pins", {0, 1, 2, 3}, {1, 3}, "temp pinned verts 0", {1, 3}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Chart chart(square, {test.order}, wide);
        for (int i : test.userPins)
            chart.vertex(i)->flags |= ElementFlags::Pinned;
        EXPECT_EQ(chart.unwrap(-1), test.printed);
        for (int i = 0; i < 4; ++i) {
            const bool held = std::find(test.held.begin(), test.held.end(), i) != test.held.end();
            const bool same = chart.vertex(i)->x == wide[size_t(i)].u && chart.vertex(i)->y == wide[size_t(i)].v;
            // Compared both ways: a vertex outside the held list must have moved, so an extra pin
            // would show up too.
            EXPECT_EQ(same, held) << "vertex " << i;
        }
        EXPECT_EQ(chart.pinnedCount(), int(test.userPins.size()));
        // two pins fix a similar copy; a third over-determines it
        if (test.held.size() == 2) {
            for (double e : angleErrors(chart))
                EXPECT_LT(e, 1e-4);
        }
    }
}

// Charts that give the solver nothing, too little or too much freedom leave
// no value that is not finite anywhere.
TEST(ConformalUnwrap, DegenerateChartsStayFinite)
{
    // A triangle and a square with no vertex in common, so two pins chosen over both can leave
    // each piece free to turn and grow about its one pin.
    const std::vector<P3> twoPieces = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 1}, {4, 0, 1}, {4, 1, 1}, {3, 1, 1}};
    const std::vector<UV> spread = {{0, 0}, {1, 0}, {0, 1}, {3, 0}, {4, 0}, {4, 1}, {3, 1}};
    const std::vector<UV> together(7, UV{0.25f, 0.25f});
    struct Case {
        const char* name;
        std::vector<P3> positions;
        std::vector<std::vector<int>> faces;
        std::vector<UV> uvs;
        int unlinkedFrom;
    };
    const std::vector<Case> cases = {
        {"zero-area faces",
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
         {{0, 1, 2}, {0, 3, 4}},
         spread,
         -1},
        {"one triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, spread, -1},
        {"one quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, spread, -1},
        {"two pieces", twoPieces, {{0, 1, 2}, {3, 4, 5, 6}}, spread, -1},
        {"coordinates all coincide", twoPieces, {{3, 4, 5, 6}}, together, -1},
        {"face without a link", twoPieces, {{0, 1, 2}, {3, 4, 5, 6}}, spread, 1},
        {"no linked face", twoPieces, {{0, 1, 2}}, together, 0},
    };
    for (const Case& test : cases) {
        // Run 0 is the direct solve, run 1 the iterative one with a limit of 100 and run 2 goes
        // through unwrapIslands. Each starts from a new chart, since a solve overwrites the
        // layout.
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(test.name) + (run == 0 ? " direct" : run == 1 ? " iterative" : " islands"));
            Chart chart(test.positions, test.faces, test.uvs, test.unlinkedFrom);
            testing::internal::CaptureStdout();
            if (run == 2)
                chart.proxy->unwrapIslands(chart.proxy->faces);
            else
                chart.proxy->unwrapLSCM(chart.proxy->faces, run == 0 ? -1 : 100);
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(chart.allFinite());
            // No pin was set by the test, so one found here would be a temporary pin that was not
            // taken back.
            EXPECT_EQ(chart.pinnedCount(), 0);
        }
    }
}

// A solve whose result does not fit a float leaves the island as it was.
TEST(ConformalUnwrap, UnplaceableResultKeepsTheLayout)
{
    // The pins are 6e38 apart, so a square on them would need corners about 6e38 away in y, beyond
    // the largest float of about 3.4e38.
    const std::vector<UV> far = {{-3e38f, 0}, {3e38f, 0}, {0.5f, 0.5f}, {0.25f, 0.5f}};
    Chart chart({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, far);
    chart.vertex(0)->flags |= ElementFlags::Pinned;
    chart.vertex(1)->flags |= ElementFlags::Pinned;
    EXPECT_EQ(chart.unwrap(-1), "temp pinned verts 0");
    EXPECT_TRUE(chart.allFinite());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chart.vertex(i)->x, far[size_t(i)].u);
        EXPECT_EQ(chart.vertex(i)->y, far[size_t(i)].v);
        EXPECT_EQ(chart.vertex(i)->z, 0.5f);
    }
}

// An island laid out at one point is spread again: the vertex farthest in 3D
// from the first pin goes that far along x, and the square comes out whole.
TEST(ConformalUnwrap, IslandAtOnePointIsSpreadToItsSize)
{
    Chart chart({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}}, std::vector<UV>(4, UV{0.5f, 0.5f}));
    EXPECT_EQ(chart.unwrap(-1), "temp pinned verts 2");
    // the last vertex is both extremes; vertex 1 is farthest from it
    EXPECT_EQ(chart.vertex(3)->x, 0.5f);
    EXPECT_EQ(chart.vertex(3)->y, 0.5f);
    // The diagonal of a square of side 2 is about 2.83, which puts vertex 1 at x = 3.33. With the
    // two ends of the diagonal that far apart the sides come out 2 long.
    EXPECT_NEAR(chart.vertex(1)->x, 0.5f + 2.0f * std::sqrt(2.0f), 1e-5);
    EXPECT_EQ(chart.vertex(1)->y, 0.5f);
    for (double e : angleErrors(chart))
        EXPECT_LT(e, 1e-4);
    EXPECT_EQ(chart.pinnedCount(), 0);
}

// Dragging a fully weighted proxy vertex solves its island again with the
// vertex held where it went; the other island is not touched.
TEST(ConformalUnwrap, LiveUnwrapSolvesOnlyTheDraggedIsland)
{
    // A global switch that is put back further down. Nothing in between may leave the test early,
    // or later tests would run with it on.
    const bool live = liveUVUnwrapping;
    liveUVUnwrapping = true;
    // two unit squares, laid out squashed: 0-3 at x 0..1, 4-7 at x 3..4
    Chart chart({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}},
                {{0, 1, 2, 3}, {4, 5, 6, 7}},
                {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}, {3, 0}, {4, 0}, {4, 0.5f}, {3, 0.5f}});
    // A user pin in the second island. Together with the dragged vertex 5 it makes two held
    // vertices, so no temporary pin is needed and 0 is printed.
    chart.vertex(4)->flags |= ElementFlags::Pinned;
    std::vector<UV> before;
    for (int i = 0; i < 8; ++i)
        before.push_back({chart.vertex(i)->x, chart.vertex(i)->y});

    TransformSet set;
    Array<Shape*> shapes;
    shapes.append(chart.proxy);
    Array<Vertex*> moved;
    moved.append(chart.vertex(5));
    set.buildFromVertices(moved, shapes, false);
    // The solve runs inside translate, so the capture has to be open before that call. The text
    // must appear once, which means one solve was reported.
    testing::internal::CaptureStdout();
    set.translate(Point3D(1.0f, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "temp pinned verts 0");
    liveUVUnwrapping = live;

    // This island is squashed as well, so a solve of it would show up as moved vertices.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chart.vertex(i)->x, before[size_t(i)].u);
        EXPECT_EQ(chart.vertex(i)->y, before[size_t(i)].v);
    }
    // pins at (3, 0) and (5, 0): the square of side 2 above them
    EXPECT_EQ(chart.vertex(5)->x, 5.0f);
    EXPECT_NEAR(chart.vertex(6)->x, 5.0f, 1e-3);
    EXPECT_NEAR(chart.vertex(6)->y, 2.0f, 1e-3);
    EXPECT_NEAR(chart.vertex(7)->x, 3.0f, 1e-3);
    EXPECT_NEAR(chart.vertex(7)->y, 2.0f, 1e-3);
    // The dragged vertex is held just for the solve: its pin is gone afterwards, while the user's
    // pin on vertex 4 stays.
    EXPECT_FALSE(chart.vertex(5)->flags & ElementFlags::Pinned);
    EXPECT_TRUE(chart.vertex(4)->flags & ElementFlags::Pinned);
}
