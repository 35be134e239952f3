// New texture coordinates from the UV proxy's creation methods: planar
// projection, one piece per face, planar regions, continuation from the
// neighbours and the conformal layout, on primitives and edited shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Cylinder.h"
#include "shapes/TextureProxy.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/MeshFixtures.h"

using namespace zarn::test;
using shapetest::ShapePtr;

namespace {

bool isSeam(const Edge* e) { return (e->flags & ElementFlags::Seam) != 0; }

ShapePtr built(const std::function<void(ShapeCore&)>& build)
{
    ShapePtr shape = shapetest::newShape();
    build(*shape);
    return shape;
}

// The name serves twice: it labels failures in the traces and is the key by which the rows of the
// planar region test find their source. The factory makes a fresh shape on each call, so a test
// may change what it gets.
struct Source {
    const char* name;
    std::function<ShapePtr()> make;
};

// A unit square beside a triangle drawn as a quad whose first two corners
// coincide (a collapsed side).
void buildSquareAndCollapsedSide(ShapeCore& m)
{
    // One entry has to spell out its type for the braced list to be deduced; the bare pairs then
    // convert to it.
    for (const auto& p : {std::make_pair(0.0f, 0.0f),
                          {1.0f, 0.0f},
                          {1.0f, 1.0f},
                          {0.0f, 1.0f},
                          {3.0f, 0.0f},
                          {3.0f, 0.0f},
                          {5.0f, 0.0f},
                          {3.0f, 1.0f}})
        m.addVertex(p.first, p.second, 0.0f);
    m.addFace(arrayOf<int>({0, 1, 2, 3}));
    // Corners 4 and 5 are separate vertices at (3, 0), so the side between them has no length and
    // gives no direction.
    m.addFace(arrayOf<int>({4, 5, 6, 7}));
    m.rebuildTopology(false);
}

// The cube, an open grid, a capped cylinder and a face with a hole.
const std::vector<Source>& sources()
{
    // The order matters: tests below take the cube as sources()[0] and the grid as sources()[1].
    // Additions belong at the end.
    static const std::vector<Source> all = {
        {"cube", [] { return built([](ShapeCore& m) { buildCube(m); }); }},
        {"grid", [] { return built([](ShapeCore& m) { buildGrid(m, 3, 2); }); }},
        {"cylinder", [] { return ShapePtr(new (ObjectPool<Shape>::allocate()) Cylinder(8, 1, false, 1.0f, 2.0f)); }},
        {"holed", [] { return built([](ShapeCore& m) { buildFaceWithHole(m); }); }},
    };
    return all;
}

// A proxy made here and released at the end of the scope.
struct Made {
    TextureProxy* proxy;
    // Constructing the proxy is what applies the method to the source, so tests take their
    // "before" values first and read the results from the source right afterwards.
    Made(Shape& source, int method, const Array<Face*>* faces = nullptr)
        : proxy(new (ObjectPool<TextureProxy>::allocate()) TextureProxy(&source, method, faces))
    {
    }
    ~Made() { proxy->release(); }
    TextureProxy* operator->() const { return proxy; }
};

// Each contour of a face (the outer one, then the holes).
void forEachContour(Face* face, const std::function<void(Array<FaceCorner>&)>& visit)
{
    // Holes are faces stored inside the face; one level of them is visited, outline first. The
    // flat lists built through this rely on that fixed order.
    visit(face->corners);
    for (int32_t h = 0; h < face->holes.count; ++h)
        visit(face->holes[h].corners);
}

// Every corner's (u, v, w), in face order, holes included.
std::vector<float> texCoords(const Shape& shape)
{
    std::vector<float> out;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        forEachContour(shape.faces[f], [&](Array<FaceCorner>& corners) {
            for (int32_t k = 0; k < corners.count; ++k) {
                out.push_back(corners[k].u);
                out.push_back(corners[k].v);
                out.push_back(corners[k].w);
            }
        });
    return out;
}

// The edges of the faces' outer contours (hole edges are never seams).
std::vector<Edge*> outerEdges(const Shape& shape)
{
    // A shared edge is met once per face, so duplicates are dropped: the 24 corners of the cube
    // yield 12 edges.
    std::vector<Edge*> out;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        for (int32_t k = 0; k < shape.faces[f]->corners.count; ++k) {
            Edge* e = shape.faces[f]->corners[k].edge;
            if (std::find(out.begin(), out.end(), e) == out.end())
                out.push_back(e);
        }
    return out;
}

std::vector<bool> seams(const Shape& shape)
{
    std::vector<bool> out;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        out.push_back(isSeam(shape.edges[i]));
    return out;
}

// Connected pieces of the proxy: corners of one face belong together.
int pieces(const TextureProxy& proxy)
{
    // Union-find over vertices: a vertex that is its own parent is the root of a piece. Each
    // vertex is entered before root() runs, because the map's operator[] would otherwise insert a
    // null parent for an unknown one.
    std::map<const Vertex*, const Vertex*> parent;
    std::function<const Vertex*(const Vertex*)> root = [&](const Vertex* v) {
        return parent[v] == v ? v : root(parent[v]);
    };
    for (int32_t f = 0; f < proxy.faces.count; ++f)
        forEachContour(proxy.faces[f], [&](Array<FaceCorner>& corners) {
            for (int32_t k = 0; k < corners.count; ++k)
                if (!parent.count(corners[k].vertex))
                    parent[corners[k].vertex] = corners[k].vertex;
        });
    for (int32_t f = 0; f < proxy.faces.count; ++f) {
        // Hole corners are joined to the first outer corner although no edge links the two
        // contours, so a holed face counts as one piece. The other roots are hung below this one,
        // which therefore remains a root throughout the face. A face needs at least one outer
        // corner here.
        const Vertex* first = root(proxy.faces[f]->corners[0].vertex);
        forEachContour(proxy.faces[f], [&](Array<FaceCorner>& corners) {
            for (int32_t k = 0; k < corners.count; ++k) {
                const Vertex* r = root(corners[k].vertex);
                if (r != first)
                    parent[r] = first;
            }
        });
    }
    int n = 0;
    for (const auto& entry : parent)
        n += entry.first == entry.second;
    return n;
}

void expectInUnitSquare(const Array<FaceCorner>& corners)
{
    for (int32_t k = 0; k < corners.count; ++k) {
        // The third coordinate is not part of the square, so it only has to be finite; u and v get
        // a small margin for float rounding.
        EXPECT_TRUE(std::isfinite(corners[k].w));
        EXPECT_GE(corners[k].u, -1e-5f);
        EXPECT_LE(corners[k].u, 1.0f + 1e-5f);
        EXPECT_GE(corners[k].v, -1e-5f);
        EXPECT_LE(corners[k].v, 1.0f + 1e-5f);
    }
}

// Every corner far outside the unit square, so that a corner left alone shows.
void scatterTexCoords(Shape& shape)
{
    // The values run (7, -7), (8, -8) and so on. No two corners agree, and both u and v lie
    // outside the square, so a method that writes only one of them is noticed as well. w is left
    // as it was.
    float t = 7.0f;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        forEachContour(shape.faces[f], [&](Array<FaceCorner>& corners) {
            for (int32_t k = 0; k < corners.count; ++k) {
                corners[k].u = t;
                corners[k].v = -t;
                t += 1.0f;
            }
        });
}

double distance(float ax, float ay, float bx, float by) { return std::hypot(double(ax) - bx, double(ay) - by); }

double distance(const Vertex* a, const Vertex* b)
{
    return std::sqrt(double(a->x - b->x) * (a->x - b->x) + double(a->y - b->y) * (a->y - b->y) +
                     double(a->z - b->z) * (a->z - b->z));
}

struct ToleranceGuard {
    // Takes the global tolerance before the constructor body overwrites it; the destructor puts it
    // back even when an assertion leaves the test early, so later tests see the old value.
    float saved = planarDegreeTolerance;
    explicit ToleranceGuard(float degrees) { planarDegreeTolerance = degrees; }
    ~ToleranceGuard() { planarDegreeTolerance = saved; }
};

} // namespace

TEST(TextureProxyCreate, EveryMethodRaisesTheRevisionOnceAndFitsTheUnitSquare)
{
    for (const Source& s : sources())
        for (int method = 0; method <= 5; ++method) {
            SCOPED_TRACE(std::string(s.name) + " method " + std::to_string(method));
            // A fresh shape per method, so neither coordinates, seams nor the revision carry over
            // from the previous round.
            ShapePtr source = s.make();
            scatterTexCoords(*source);
            const std::vector<float> before = texCoords(*source);
            const int32_t revision = source->revision;
            Made proxy(*source, method);
            EXPECT_EQ(source->revision, revision + 1);
            EXPECT_EQ(proxy->faceLinks.count, proxy->faces.count);
            // Without a face list these two write no coordinates. The comparison is exact because
            // the values must be untouched, and the square check is skipped since the scattered
            // values lie outside it.
            if (method == UVCreationMethod::KeepExisting || method == UVCreationMethod::Neighbors) {
                EXPECT_EQ(texCoords(*source), before);
                continue;
            }
            for (int32_t f = 0; f < source->faces.count; ++f)
                forEachContour(source->faces[f], expectInUnitSquare);
        }
}

TEST(TextureProxyCreate, PerFaceGivesCongruentPiecesBehindSeams)
{
    // A copy, so the extra source does not end up in the shared list that the other tests run
    // through.
    std::vector<Source> all = sources();
    all.push_back({"collapsed side", [] { return built(buildSquareAndCollapsedSide); }});
    for (const Source& s : all) {
        SCOPED_TRACE(s.name);
        ShapePtr source = s.make();
        Made proxy(*source, UVCreationMethod::PerFace);
        EXPECT_EQ(proxy->faces.count, source->faces.count);
        EXPECT_EQ(pieces(*proxy.proxy), source->faces.count);
        for (const Edge* e : outerEdges(*source))
            EXPECT_TRUE(isSeam(e));

        // one scale for all: every distance between two corners of a face
        double scale = 0.0;
        for (int32_t f = 0; f < source->faces.count; ++f)
            forEachContour(source->faces[f], [&](Array<FaceCorner>& c) {
                // All pairs are compared, not just the sides: a square sheared into a rhombus
                // keeps its side lengths but changes its diagonals. Four corners give six pairs.
                for (int32_t a = 0; a < c.count; ++a)
                    for (int32_t b = a + 1; b < c.count; ++b) {
                        const double d3 = distance(c[a].vertex, c[b].vertex);
                        const double d2 = distance(c[a].u, c[a].v, c[b].u, c[b].v);
                        // The first pair with a real length sets the scale, and it is kept across
                        // faces, so a face laid out larger than the others fails. Coincident
                        // corners cannot be divided by; for them the check below asks for a layout
                        // distance near zero.
                        if (scale == 0.0 && d3 > 0.0)
                            scale = d2 / d3;
                        EXPECT_NEAR(d2, d3 * scale, 1e-4) << "face " << f;
                    }
            });
        // A layout collapsed to one point would pass the comparisons above with scale 0, so that
        // case is caught here.
        EXPECT_GT(scale, 0.0);
    }
}

TEST(TextureProxyCreate, PlanarRegionsGrowByTheAngleToTheSeed)
{
    struct Row {
        const char* source;
        float degrees;
        int regions;
        int seams; // -1: every outer edge
    };
    // At 5 degrees the eight sides of the cylinder, 45 degrees apart, and its two caps make 10
    // regions. On the cube at 100 degrees the neighbours are 90 degrees from the first face and
    // join it, while the opposite one is at 180. Measured from neighbour to neighbour, the whole
    // cube would become a single region.
    const Row rows[] = {
        {"cube", 5.0f, 6, -1},
        {"cube", 100.0f, 2, 4}, // the first face with its four neighbours, and the opposite one
        {"grid", 5.0f, 1, 10},  // the open border only
        {"cylinder", 5.0f, 10, -1},
        {"holed", 5.0f, 1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " at " + std::to_string(row.degrees));
        // Has to be set before the proxy is made, since the regions are grown during its
        // construction.
        ToleranceGuard tolerance(row.degrees);
        ShapePtr source;
        // A row's name must match a source, or the pointer stays empty when it is dereferenced
        // below.
        for (const Source& s : sources())
            if (std::string(s.name) == row.source)
                source = s.make();
        Made proxy(*source, UVCreationMethod::PlanarRegions);
        EXPECT_EQ(pieces(*proxy.proxy), row.regions);
        int32_t seamCount = 0;
        // Counts over all edges of the shape, hole edges included, while outerEdges() leaves those
        // out. Equal totals for the holed face mean its hole edges stayed unmarked.
        for (int32_t i = 0; i < source->edges.count; ++i)
            seamCount += isSeam(source->edges[i]);
        EXPECT_EQ(seamCount, row.seams < 0 ? int32_t(outerEdges(*source).size()) : row.seams);
    }

    // the four seams of the wide cube are those of the face opposite the first
    ToleranceGuard tolerance(100.0f);
    ShapePtr cube = sources()[0].make();
    Made proxy(*cube, UVCreationMethod::PlanarRegions);
    const Face* first = cube->faces[0];
    // The four neighbours each share two vertices with the first face, so only the opposite one
    // gets past the test below.
    for (int32_t f = 1; f < cube->faces.count; ++f) {
        const Face* face = cube->faces[f];
        bool sharesVertex = false;
        for (int32_t a = 0; a < face->corners.count; ++a)
            for (int32_t b = 0; b < first->corners.count; ++b)
                sharesVertex = sharesVertex || face->corners[a].vertex == first->corners[b].vertex;
        if (sharesVertex)
            continue;
        for (int32_t k = 0; k < face->corners.count; ++k)
            EXPECT_TRUE(isSeam(face->corners[k].edge));
    }
}

TEST(TextureProxyCreate, NeighboursWithoutFacesChangeOnlyTheRevision)
{
    ShapePtr grid = sources()[1].make();
    scatterTexCoords(*grid);
    // With each edge marked beforehand, a single cleared seam shows up.
    for (int32_t i = 0; i < grid->edges.count; ++i)
        grid->edges[i]->flags |= ElementFlags::Seam;
    const std::vector<float> coords = texCoords(*grid);
    const int32_t revision = grid->revision;
    {
        // The inner scope releases the proxy before the checks, so they also cover what its
        // release leaves behind on the source.
        Made proxy(*grid, UVCreationMethod::Neighbors);
        EXPECT_EQ(proxy->faces.count, 0);
    }
    EXPECT_EQ(grid->revision, revision + 1);
    EXPECT_EQ(texCoords(*grid), coords);
    EXPECT_EQ(seams(*grid), std::vector<bool>(size_t(grid->edges.count), true));

    // with a face: its edges stop being seams, the others stay
    Array<Face*> listed;
    listed.append(grid->faces[1]);
    Made proxy(*grid, UVCreationMethod::Neighbors, &listed);
    for (int32_t i = 0; i < grid->edges.count; ++i) {
        Edge* e = grid->edges[i];
        // In a grid two rows high each quad touches the open border, so the listed face also loses
        // the mark on a border edge, not just on edges shared with other quads.
        EXPECT_EQ(isSeam(e), e->faces.indexOf(grid->faces[1]) < 0) << "edge " << i;
    }
}

TEST(TextureProxyCreate, PlanarProjectionLeavesOnlyOpenBordersAsSeams)
{
    for (const Source& s : sources()) {
        SCOPED_TRACE(s.name);
        ShapePtr source = s.make();
        // Marking every second edge tests both directions: old marks must go from shared edges,
        // and missing ones must appear on borders.
        for (int32_t i = 0; i < source->edges.count; i += 2)
            source->edges[i]->flags |= ElementFlags::Seam;
        Made proxy(*source, UVCreationMethod::XYZ);
        // The closed cube and cylinder end with no seams at all; the grid keeps those on its 10
        // border edges.
        for (const Edge* e : outerEdges(*source))
            EXPECT_EQ(isSeam(e), e->faces.count < 2);
    }
}

TEST(TextureProxyCreate, ListedFacesAloneGetNewCoordinates)
{
    ShapePtr other = sources()[0].make();
    scatterTexCoords(*other);
    const std::vector<float> otherBefore = texCoords(*other);
    // Starts at 1 because the method that keeps the existing coordinates has nothing to change and
    // would fail the inequality below.
    for (int method = 1; method <= 5; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        ShapePtr grid = sources()[1].make();
        scatterTexCoords(*grid);
        const std::vector<float> before = texCoords(*grid);
        // a list made for the whole scene holds faces of other shapes too
        Array<Face*> listed;
        listed.append(grid->faces[0]);
        // Placed between the two grid faces, so skipping it must not end the list or drop the face
        // after it.
        listed.append(other->faces[2]);
        listed.append(grid->faces[1]);
        Made proxy(*grid, method, &listed);
        EXPECT_EQ(proxy->faces.count, 2);
        const std::vector<float> after = texCoords(*grid);
        // That is 24 floats at the front of the list, which holds because texCoords() follows face
        // order and the listed faces are the first two. The rest must match bit for bit.
        const size_t listedValues = 2 * 4 * 3; // the first two quads, (u, v, w) per corner
        EXPECT_NE(std::vector<float>(after.begin(), after.begin() + listedValues),
                  std::vector<float>(before.begin(), before.begin() + listedValues));
        EXPECT_EQ(std::vector<float>(after.begin() + listedValues, after.end()),
                  std::vector<float>(before.begin() + listedValues, before.end()));
        EXPECT_EQ(texCoords(*other), otherBefore);
    }
}
