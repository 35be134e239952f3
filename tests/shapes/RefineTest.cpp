// Refine Control Mesh: the displayed level becomes the base exactly as shown.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkTopology;

namespace {

// Displaces every third vertex of the displayed level along a fixed vector
// scaled by its position in the list, then recomputes the positions.
void sculpt(Shape& shape)
{
    // The displacements go on the displayed level, not on the base, so the level differs from what
    // plain subdivision would give.
    InnerShape* mesh = shape.currentLevelMesh();
    // Vertex 0 moves by (0, -0.02, 0) and vertex 9 by (0.09, -0.02, 0.01), as 9 % 7 is 2. The
    // uneven offsets keep a refine that recomputed the smooth surface from passing by chance.
    for (int i = 0; i < mesh->vertices.count; i += 3)
        mesh->vertices.data[i]->setDisplacement(Point3D(0.01f * i, -0.02f, 0.005f * (i % 7)));
    shape.recompute(true, true, -1);
}

// The shape is given as a function, so that each case builds its own: refining changes the shape
// for good.
struct RefineCase {
    const char* name;
    std::function<ShapePtr()> build;
    int level;
    bool sculpted;
    bool symmetry;
};

} // namespace

TEST(RefineControlMesh, KeepsTheDisplayedSurfaceAndDropsTheLevels)
{
    const RefineCase cases[] = {
        {"cube at level 1", [] { return makeCube(); }, 1, false, false},
        {"sculpted cube at level 2", [] { return makeCube(); }, 2, true, false},
        {"open grid at level 2", [] { return makeGrid(3, 2); }, 2, false, false},
        {"polygon with a hole at level 1", [] { return makeQuadWithHole(); }, 1, false, false},
        {"symmetric cube at level 2", [] { return makeCube(); }, 2, false, true},
    };
    for (const RefineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        // Symmetry is switched on and computed while only the base exists, before the levels are
        // made from it.
        if (c.symmetry) {
            shape->display |= DisplayFlags::Symmetry;
            shape->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        }
        shape->setSubdivisionLevel(c.level);
        // Everything below compares against this level, so the case stops here if it was not
        // reached.
        ASSERT_EQ(shape->subdivision.currentLevel, c.level);
        if (c.sculpted)
            sculpt(*shape);

        // Vertex pointers and positions are copied out now because the refine drops the level
        // list. The pointer to the level is not used after it.
        InnerShape* level = shape->currentLevelMesh();
        std::vector<Vertex*> shownVertices(level->vertices.data, level->vertices.data + level->vertices.count);
        std::vector<Point3D> shownPositions;
        // Storing the vertex as a Point3D keeps its coordinates only.
        for (Vertex* v : shownVertices)
            shownPositions.push_back(*v);
        const int edgeCount = level->edges.count;
        const int faceCount = level->faces.count;
        const int revision = shape->revision;

        shape->refineControlMesh();

        // Adopting a level raises the revision by two; at the base it rises by one, as the next
        // test shows.
        EXPECT_EQ(shape->revision, revision + 2);
        // The base counts as a level, so one entry means that no subdivided level is left.
        EXPECT_EQ(shape->subdivision.levels.count, 1);
        EXPECT_EQ(shape->subdivision.currentLevel, 0);
        EXPECT_EQ(shape->currentLevelMesh(), shape.get());
        EXPECT_EQ(shape->display & DisplayFlags::QuadLevel, 0);
        EXPECT_EQ(shape->edges.count, edgeCount);
        EXPECT_EQ(shape->faces.count, faceCount);
        ASSERT_EQ(shape->vertices.count, int(shownVertices.size()));
        for (int i = 0; i < shape->vertices.count; ++i) {
            const Vertex* v = shape->vertices.data[i];
            // The level's own vertex objects must move into the base in the same order; equal
            // copies would fail here.
            EXPECT_EQ(v, shownVertices[size_t(i)]);
            // Positions are compared exactly, without a tolerance, because refining may not
            // recompute them.
            EXPECT_EQ(v->x, shownPositions[size_t(i)].x);
            EXPECT_EQ(v->y, shownPositions[size_t(i)].y);
            EXPECT_EQ(v->z, shownPositions[size_t(i)].z);
            // A base vertex has no coarser level to be derived from, so neither a stencil nor a
            // displacement may remain. The displacement is already part of the position.
            EXPECT_EQ(v->stencil.count, 0);
            EXPECT_EQ(v->displacement, nullptr);
        }
        unsigned checks = TopologyCheck::All;
        if (c.symmetry) {
            checks |= TopologyCheck::Mirrors;
            for (int i = 0; i < shape->vertices.count; ++i) {
                const Vertex* v = shape->vertices.data[i];
                // The mirror is read on the next lines, so a missing one ends the test first.
                ASSERT_NE(v->mirror, nullptr);
                EXPECT_NEAR(v->mirror->x, -v->x, 1e-5);
                EXPECT_NEAR(v->mirror->y, v->y, 1e-5);
            }
        }
        EXPECT_TRUE(checkTopology(*shape, checks));

        // a later subdivision starts from the refined cage
        shape->subdivide();
        // Each face must split into exactly four, counted from the refined cage and not from the
        // original one.
        EXPECT_EQ(shape->currentLevelMesh()->faces.count, 4 * faceCount);
    }
}

TEST(RefineControlMesh, AtTheBaseOnlyRaisesTheRevision)
{
    ShapePtr shape = makeCube();
    shape->subdivide();
    shape->unsubdivide(); // level 1 stays cached
    Vertex* first = shape->vertices.data[0];
    const int revision = shape->revision;
    shape->refineControlMesh();
    EXPECT_EQ(shape->revision, revision + 1);
    // The eight cube corners show that the cached level 1 was not taken as the new base.
    EXPECT_EQ(shape->vertices.count, 8);
    EXPECT_EQ(shape->vertices.data[0], first);
    // The base and the cached level 1 are both still there: refining at the base drops nothing.
    EXPECT_EQ(shape->subdivision.levels.count, 2);
}

// A face-less shape comes out in walking order: vertex i and i + 1 are the
// ends of edge i, from an end of an open line, or around a closed loop.
TEST(RefineControlMesh, PolylinesComeOutInWalkingOrder)
{
    // Points are coordinate triples, and edges are pairs of indices into them.
    struct LineCase {
        const char* name;
        std::vector<std::vector<float>> points;
        std::vector<std::pair<int, int>> edges; // deliberately not in walking order
        bool closed;
    };
    // The open line walks through points 1, 3, 0, 2, which lie at x = 0, 1, 2, 3. The loop walks
    // 0, 2, 1, 3 around a unit square.
    const LineCase cases[] = {
        {"open line", {{2, 0, 0}, {0, 0, 0}, {3, 1, 0}, {1, 0, 0}}, {{3, 0}, {1, 3}, {2, 0}}, false},
        {"closed loop", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2}, {3, 0}, {1, 3}, {2, 1}}, true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = newShape();
        for (const auto& p : c.points)
            shape->addVertex(p[0], p[1], p[2]);
        for (const auto& e : c.edges)
            shape->addEdge(e.first, e.second);
        shape->numberElements();
        shape->subdivide();
        ASSERT_EQ(shape->subdivision.currentLevel, 1);
        // Subdividing halves each edge: three edges give six and four give eight.
        const int levelEdges = shape->currentLevelMesh()->edges.count;
        ASSERT_EQ(levelEdges, 2 * int(c.edges.size()));

        shape->refineControlMesh();

        ASSERT_EQ(shape->edges.count, levelEdges);
        // An open line has one vertex more than edges, here 7 for 6, while a loop has as many of
        // both. The loops below index by these counts.
        ASSERT_EQ(shape->vertices.count, c.closed ? levelEdges : levelEdges + 1);
        for (int i = 0; i < shape->edges.count; ++i) {
            const Edge* e = shape->edges.data[i];
            const Vertex* a = shape->vertices.data[i];
            // The remainder joins the last edge of a loop back to vertex 0. On an open line i + 1
            // stays below the vertex count, so it changes nothing.
            const Vertex* b = shape->vertices.data[(i + 1) % shape->vertices.count];
            // The walk fixes the order of the edges but not their direction, so either end may
            // come first.
            EXPECT_TRUE((e->start == a && e->end == b) || (e->start == b && e->end == a)) << "edge " << i;
            EXPECT_EQ(e->mark, i);
            EXPECT_EQ(e->index, i);
        }
        for (int i = 0; i < shape->vertices.count; ++i)
            EXPECT_EQ(shape->vertices.data[i]->mark, i);
        if (!c.closed) {
            // the walk starts at the first vertex of the level with one edge
            const Vertex* start = shape->vertices.data[0];
            // An end of the line touches one edge and an inner vertex two, so a count of one
            // proves that the walk began at an end.
            int ends = 0;
            for (int i = 0; i < shape->edges.count; ++i)
                ends += (shape->edges.data[i]->start == start || shape->edges.data[i]->end == start) ? 1 : 0;
            EXPECT_EQ(ends, 1);
        }
        EXPECT_TRUE(checkTopology(*shape, TopologyCheck::Links | TopologyCheck::Indices | TopologyCheck::PoolFlags));
    }
}
