/*
 * Checks the level stack that subdividing a shape builds on top of its base mesh: element counts,
 * point positions, child order, lookups from base to level, reuse of cached levels, and trimming
 * after an edit. The tests build a small shape, sometimes crease edges or lift vertices, raise the
 * level, and compare the level meshes with hand-worked values or with a second, freshly built
 * shape. Creases and moves go in before the levels are built, unless the test is about a later
 * change, in which case a recompute must follow the move. The small helpers and the shared case
 * tables keep the expected numbers next to the shapes that produce them.
 */
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/InnerShape.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::checkTopology;
using zarn::test::expectPoint;

namespace {

// The edge is named by two vertex numbers of the base mesh. The fatal assertion inside leaves only
// this helper, so if no such edge exists the test is marked failed but the caller carries on with
// an uncreased shape.
void crease(Shape& shape, int i, int j)
{
    Edge* e = findEdge(shape, i, j);
    ASSERT_NE(e, nullptr);
    // Or-ing the bit in keeps the other flags of the edge, such as Border.
    e->flags |= ElementFlags::Crease;
}

// Sets z rather than adding to it, so on the flat grids, where z is 0, the argument is the height
// above the plane.
void lift(Shape& shape, int i, float z) { shape.vertices.data[i]->z = z; }

// Copies the coordinates by value in vertex order, so a result stays unchanged when a later
// recompute writes new positions into the same mesh.
std::vector<Point3D> positions(const InnerShape& mesh)
{
    std::vector<Point3D> out;
    for (int i = 0; i < mesh.vertices.count; ++i)
        out.push_back(*mesh.vertices.data[i]);
    return out;
}

} // namespace

TEST(SubdivisionLevels, CubeCountsStencilAndCornerPosition)
{
    ShapePtr cube = makeCube();
    cube->subdivide();
    // The count includes the base record, so one subdivision gives 2 while currentLevel is 1.
    ASSERT_EQ(cube->subdivision.levelCount(), 2);
    ASSERT_EQ(cube->subdivision.currentLevel, 1);
    InnerShape* level = cube->currentLevelMesh();
    // From 8 vertices, 12 edges and 6 faces: 8 + 12 + 6 = 26 vertices, 2 * 12 halves plus 24
    // spokes from the face points = 48 edges, and 6 * 4 = 24 faces.
    EXPECT_EQ(level->vertices.count, 26);
    EXPECT_EQ(level->edges.count, 48);
    EXPECT_EQ(level->faces.count, 24);
    EXPECT_TRUE(checkLevels(*cube));
    EXPECT_TRUE(checkTopology(*level, zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::Indices));

    // vertex 7 is the corner (1, 1, 1): parent 1/3, three face points and three neighbours 1/9
    Vertex* corner = cube->subdivision.levelVertex(cube->vertices.data[7], 1);
    ASSERT_NE(corner, nullptr);
    // In x the corner adds 1/3, the face points (1, 0, 0), (0, 1, 0) and (0, 0, 1) add 1/9, and
    // the neighbours (-1, 1, 1), (1, -1, 1) and (1, 1, -1) add (-1 + 1 + 1)/9 = 1/9, which makes
    // 5/9. The other axes are symmetric.
    expectPoint(*corner, Point3D(5.0f / 9, 5.0f / 9, 5.0f / 9), 1e-6f);
    ASSERT_EQ(corner->stencil.count, 7);
    EXPECT_EQ(corner->stencil.data[0].source(), cube->vertices.data[7]);
    EXPECT_EQ(corner->stencil.data[0].kind(), StencilKind::Parent);
    EXPECT_FLOAT_EQ(corner->stencil.data[0].weight, 1.0f / 3);
    // Entry order matters here: the parent is entry 0, the face points are 1 to 3 and the
    // neighbouring base vertices 4 to 6. The weights sum to 1/3 + 6/9 = 1.
    for (int i = 1; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(corner->stencil.data[i].weight, 1.0f / 9);
        EXPECT_EQ(corner->stencil.data[i].kind(), i < 4 ? StencilKind::FacePoint : StencilKind::Source);
    }

    cube->subdivide();
    EXPECT_EQ(cube->currentLevelMesh()->faces.count, 96);
    EXPECT_TRUE(checkLevels(*cube));
}

// One row per refinement rule: the level-1 point of a base vertex (probe b
// = -1) or of the base edge (a, b) must land where the rule puts it.
TEST(SubdivisionLevels, RefinementRules)
{
    using Case = LevelPointCase;
    // grids: vertex (i, j) is j * (columns + 1) + i at (i, j, 0)
    auto grid2Lifted = [](float z) {
        // The outer call fixes the parameter and the returned lambda builds the shape later, when
        // its row runs. It captures by value because the outer call's arguments are gone by then.
        return [z]() {
            ShapePtr s = makeGrid(2, 2);
            lift(*s, 1, z);
            return s;
        };
    };
    // Lifts the middle vertex, 12 = 2 * 5 + 2 at (2, 2), which has four quads around it and no
    // border edge. The rows differ only in which edges are creased, so the change in z shows the
    // rule that was picked.
    auto grid4 = [](std::vector<std::pair<int, int>> creases) {
        return [creases]() {
            ShapePtr s = makeGrid(4, 4);
            lift(*s, 12, 1.0f);
            for (auto c : creases)
                crease(*s, c.first, c.second);
            return s;
        };
    };
    // The single quad uses vertices 0 to 3, so the first vertex that the callback adds gets number
    // 4, which the rows below probe.
    auto squareWith = [](std::function<void(Shape&, MeshBuilder&)> extra) {
        return [extra]() {
            ShapePtr s = makeGrid(1, 1);
            MeshBuilder b(*s);
            extra(*s, b);
            b.finish();
            return s;
        };
    };
    // A zigzag of three edges without a face, so only the rules for bare edges can apply.
    auto chain = []() {
        ShapePtr s = newShape();
        MeshBuilder b(*s);
        const float pts[4][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
        for (const auto& p : pts)
            b.vertex(p[0], p[1], 0.0f);
        for (int i = 0; i + 1 < 4; ++i)
            b.edge(s->vertices.data[i], s->vertices.data[i + 1]);
        b.finish();
        return s;
    };

    // With vertex 12 at height 1, each adjacent face point has z 1/4. The smooth vertex gives 1/2
    // + 4 * (1/4)/16 = 0.5625, and the smooth edge point (1 + 0 + 1/4 + 1/4)/4 = 0.375. Along a
    // crease line or border the vertex takes 3/4 of itself and 1/8 of each neighbour on that line,
    // here 0.75, and the edge point is the midpoint, 0.5. A lone crease 12-13 still gives the
    // smooth values at its end and on its edge.
    const Case cases[] = {
        {"border edge point is the midpoint", [] { return makeGrid(2, 2); }, 0, 1, Point3D(0.5f, 0, 0)},
        {"border vertex point", grid2Lifted(1.0f), 1, -1, Point3D(1, 0, 0.75f)},
        {"grid corner follows the border rule",
         [] {
             // The border neighbours (1, 0, 0) and (0, 1, 0) pull the corner inwards: x = y = 1/8
             // and z = 3/4 * 1. The corner is therefore rounded off, not pinned.
             ShapePtr s = makeGrid(2, 2);
             lift(*s, 0, 1.0f);
             return s;
         },
         0, -1, Point3D(0.125f, 0.125f, 0.75f)},
        {"smooth vertex point", grid4({}), 12, -1, Point3D(2, 2, 0.5625f)},
        {"single crease: its end is smoothed", grid4({{12, 13}}), 12, -1, Point3D(2, 2, 0.5625f)},
        {"single crease: smooth edge point", grid4({{12, 13}}), 12, 13, Point3D(2.5f, 2, 0.375f)},
        {"crease line: crease vertex point", grid4({{10, 11}, {11, 12}, {12, 13}, {13, 14}}), 12, -1,
         Point3D(2, 2, 0.75f)},
        {"crease line: midpoint edge point", grid4({{10, 11}, {11, 12}, {12, 13}, {13, 14}}), 11, 12,
         Point3D(1.5f, 2, 0.5f)},
        {"three creases: the vertex stays", grid4({{12, 13}, {12, 11}, {12, 17}}), 12, -1, Point3D(2, 2, 1)},
        {"border vertex with an inward crease stays",
         [] {
             // Vertex 1 has border edges to 0 and 2, and the crease to 4 runs inwards. Without
             // that crease its z would drop to 0.75, as in the plain border row.
             ShapePtr s = makeGrid(2, 2);
             lift(*s, 1, 1.0f);
             crease(*s, 1, 4);
             return s;
         },
         1, -1, Point3D(1, 0, 1)},
        {"dangling end stays",
         squareWith([](Shape& s, MeshBuilder& b) { b.edge(s.vertices.data[1], b.vertex(3, 0, 1)); }), 4, -1,
         Point3D(3, 0, 1)},
        {"dangling edge point is the midpoint",
         squareWith([](Shape& s, MeshBuilder& b) { b.edge(s.vertices.data[1], b.vertex(3, 0, 1)); }), 1, 4,
         Point3D(2, 0, 0.5f)},
        {"isolated vertex stays", squareWith([](Shape&, MeshBuilder& b) { b.vertex(5, 5, 5); }), 4, -1,
         Point3D(5, 5, 5)},
        {"edge chain: inner point", chain, 1, -1, Point3D(1, 0.75f, 0)},
        {"edge chain: free end stays", chain, 0, -1, Point3D(0, 0, 0)},
        {"edge chain: midpoint edge point", chain, 1, 2, Point3D(1.5f, 0.5f, 0)},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        shape->subdivide();
        ASSERT_EQ(shape->subdivision.currentLevel, 1);
        Vertex* point = levelOnePoint(*shape, c.a, c.b);
        // A fatal failure here ends the whole test, so later rows would not run. The trace names
        // the row that stopped it.
        ASSERT_NE(point, nullptr);
        expectPoint(*point, c.expected, 1e-6f);
        EXPECT_TRUE(checkLevels(*shape));

        // a second level keeps the rules and the invariants
        shape->subdivide();
        EXPECT_TRUE(checkLevels(*shape));
    }
}

TEST(SubdivisionLevels, CreasesAndBordersContinueOnTheLevels)
{
    ShapePtr shape = makeGrid(2, 2);
    // Edge 3-4 runs from the border vertex (0, 1) to the centre (1, 1), so the creased edge is an
    // inner one and the two flags are tested on different edges.
    crease(*shape, 3, 4);
    shape->setSubdivisionLevel(2);
    for (int k = 0; k < shape->edges.count; ++k) {
        SCOPED_TRACE(k);
        const Edge* e = shape->edges.data[k];
        int count = 0;
        // Each level halves an edge, so level 2 holds 2 * 2 = 4 pieces of a base edge, returned as
        // one run with its length in count.
        Edge** children = shape->subdivision.childEdges(shape->edges.data[k], 2, count);
        ASSERT_EQ(count, 4);
        for (int j = 0; j < count; ++j) {
            EXPECT_EQ(children[j]->flags & ElementFlags::Crease, e->flags & ElementFlags::Crease);
            EXPECT_EQ(children[j]->flags & ElementFlags::Border, e->flags & ElementFlags::Border);
        }
    }
}

TEST(SubdivisionLevels, MovingTheBaseThenRecomputingEqualsAFreshBuild)
{
    // A fixed seed and a walk in vertex order give both shapes the same offsets, provided that
    // both were built with the same vertex order. Unsigned arithmetic wraps, so the sequence is
    // well defined. The offsets stay small: x grows by at most 999/5000, just under 0.2.
    auto move = [](Shape& shape) {
        unsigned seed = 12345;
        for (int i = 0; i < shape.vertices.count; ++i) {
            seed = seed * 1103515245u + 12345u;
            Vertex* v = shape.vertices.data[i];
            v->x += float((seed >> 8) % 1000) / 5000.0f;
            v->y -= float((seed >> 12) % 1000) / 7000.0f;
            v->z += float((seed >> 4) % 1000) / 9000.0f;
        }
    };
    ShapePtr moved = newShape();
    buildCubeSphere(*moved, 3, 0.5f);
    crease(*moved, 0, 1);
    moved->setSubdivisionLevel(3);
    move(*moved);
    // The three levels were built from the old positions; this call has to carry the move up
    // through all of them. The second shape is moved before it has any levels, so it needs no such
    // step.
    moved->recompute(true, true, -1);

    ShapePtr fresh = newShape();
    buildCubeSphere(*fresh, 3, 0.5f);
    crease(*fresh, 0, 1);
    move(*fresh);
    fresh->setSubdivisionLevel(3);

    for (int L = 1; L <= 3; ++L) {
        SCOPED_TRACE(L);
        const std::vector<Point3D> a = positions(*moved->subdivision.levelMesh(L));
        const std::vector<Point3D> b = positions(*fresh->subdivision.levelMesh(L));
        // Must be fatal, because the loop below indexes b with the size of a.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_NEAR(a[i].x, b[i].x, 1e-6f) << "vertex " << i;
            ASSERT_NEAR(a[i].y, b[i].y, 1e-6f) << "vertex " << i;
            ASSERT_NEAR(a[i].z, b[i].z, 1e-6f) << "vertex " << i;
        }
    }
    EXPECT_TRUE(checkLevels(*fresh));
}

// Child c of a face holds the face point at corner 0, the edge point of the
// face's edge c at corner 1, the vertex point of its corner c + 1 at corner 2
// and the edge point of its edge c + 1 at corner 3; a level-1 child's four
// children follow one another on level 2 around its own face point.
TEST(SubdivisionLevels, ChildOrder)
{
    struct Case {
        const char* name;
        std::function<ShapePtr()> build;
        int corners;
    };
    const Case cases[] = {
        {"triangle", [] { return makePolygon(3); }, 3},
        {"pentagon", [] { return makePolygon(5); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        shape->setSubdivisionLevel(2);
        ASSERT_TRUE(checkLevels(*shape));
        Face* face = shape->faces.data[0];
        const int n = c.corners;
        InnerShape* level1 = shape->subdivision.levelMesh(1);
        InnerShape* level2 = shape->subdivision.levelMesh(2);
        ASSERT_EQ(level1->faces.count, n);
        // A polygon with n corners splits into n quads, and each quad then splits into 4: a
        // pentagon gives 5 faces and then 20.
        ASSERT_EQ(level2->faces.count, 4 * n);

        // Face points come first in a level's vertex list, in the order of the faces below. With
        // one base face, vertex 0 is its face point, and on level 2 vertex k belongs to level-1
        // face k.
        Vertex* facePoint = level1->vertices.data[0];
        expectPoint(*facePoint, face->centroid(), 1e-6f);
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            const Face* child = level1->faces.data[k];
            const FaceCorner* fc = face->corners.data;
            EXPECT_EQ(child->corners.data[0].vertex, facePoint);
            EXPECT_EQ(child->corners.data[1].vertex, edgePoint(*shape, fc[k].edge));
            // The modulo closes the ring: for the pentagon's last child, k = 4, the next corner is
            // 5 % 5 = 0.
            EXPECT_EQ(child->corners.data[2].vertex, shape->subdivision.levelVertex(fc[(k + 1) % n].vertex, 1));
            EXPECT_EQ(child->corners.data[3].vertex, edgePoint(*shape, fc[(k + 1) % n].edge));
            // For k = 2 this covers level-2 faces 8 to 11, which all have level-2 vertex 2 at
            // corner 0.
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(level2->faces.data[4 * k + q]->corners.data[0].vertex, level2->vertices.data[k]);
        }
    }
}

TEST(SubdivisionLevels, ACachedLevelIsReused)
{
    ShapePtr cube = makeCube();
    cube->setSubdivisionLevel(2);
    InnerShape* level2 = cube->subdivision.levelMesh(2);
    // Going down changes only the displayed level; the record of level 2 stays, so the count is
    // still 3.
    cube->unsubdivide();
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
    EXPECT_EQ(cube->subdivision.levelCount(), 3);

    // a move while level 1 is shown, then back up: no new record, the same
    // mesh, its positions evaluated again from the moved level below
    cube->vertices.data[0]->x = -3.0f;
    cube->recompute(true, true, -1);
    cube->subdivide();
    EXPECT_EQ(cube->subdivision.levelCount(), 3);
    EXPECT_EQ(cube->subdivision.levelMesh(2), level2);
    EXPECT_EQ(cube->currentLevelMesh(), level2);
    ShapePtr fresh = makeCube();
    fresh->vertices.data[0]->x = -3.0f;
    fresh->setSubdivisionLevel(2);
    // The mesh pointer was taken before the move, so equal positions show that the old mesh itself
    // was updated.
    const std::vector<Point3D> a = positions(*level2);
    const std::vector<Point3D> b = positions(*fresh->currentLevelMesh());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        expectPoint(a[i], b[i], 1e-6f);
}

// An unanswerable lookup does not fail: it falls back to the first vertex of the base mesh, even
// when a higher level was asked for, and to null when the shape has no vertex to offer.
TEST(SubdivisionLevels, LevelVertexFallbacks)
{
    ShapePtr cube = makeCube();
    cube->setSubdivisionLevel(2);
    // Built the same way as the first cube, so its vertex 5 sits at the same place in its own
    // list. A lookup by position alone would accept it; the expected fallback requires a check
    // that the vertex belongs to this shape.
    ShapePtr other = makeCube();
    ShapePtr empty = newShape();
    ShapePtr cleared = makeCube();
    cleared->subdivide();
    cleared->clear();
    cleared->subdivide(); // a cleared shape has no records to build on

    Vertex* v = cube->vertices.data[5];
    Vertex* first = cube->vertices.data[0];
    struct Case {
        const char* name;
        Shape* shape;
        Vertex* vertex;
        int level;
        Vertex* expected;
    };
    const Case cases[] = {
        {"level 0 answers the vertex itself", cube.get(), v, 0, v},
        {"level 99 answers the first vertex", cube.get(), v, 99, first},
        {"a negative level answers the first vertex", cube.get(), v, -1, first},
        {"a foreign vertex answers the first vertex", cube.get(), other->vertices.data[5], 2, first},
        {"a shape without vertices answers null", empty.get(), v, 0, nullptr},
        {"a cleared shape answers null", cleared.get(), v, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape->subdivision.levelVertex(c.vertex, c.level), c.expected);
    }
    // child edges: none for a foreign edge, on level 0 (no base map) or outside the list
    int count = -1;
    cube->subdivision.childEdges(other->edges.data[0], 1, count);
    EXPECT_EQ(count, 0);
    cube->subdivision.childEdges(cube->edges.data[0], 0, count);
    EXPECT_EQ(count, 0);
    cube->subdivision.childEdges(cube->edges.data[0], 3, count);
    EXPECT_EQ(count, 0);
    Edge** children = cube->subdivision.childEdges(cube->edges.data[3], 2, count);
    EXPECT_EQ(count, 4);
    // Base edges keep their order on the levels, with 4 pieces each on level 2, so the pieces of
    // edge 3 start at 3 * 4 = 12.
    EXPECT_EQ(children, cube->subdivision.levelMesh(2)->edges.data + 12);

    Vertex* mapped = cube->subdivision.levelVertex(v, 2);
    // The vertex map of a level is indexed by base vertex, and v is base vertex 5.
    EXPECT_EQ(cube->subdivision.levels.data[2]->vertexMap.data[5].levelVertex, mapped);
    EXPECT_EQ(cleared->subdivision.levelCount(), 0);
    // With no records left, the shape itself is the current mesh.
    EXPECT_EQ(cleared->currentLevelMesh(), cleared.get());
}

TEST(SubdivisionLevels, RemoveMarkedFacesDropsWhatNoFaceUses)
{
    ShapePtr cube = makeCube();
    cube->subdivide();
    InnerShape* level = cube->currentLevelMesh();
    Vertex* facePoint = level->vertices.data[0]; // face point of base face 0
    Vertex* corner = cube->subdivision.levelVertex(cube->vertices.data[0], 1);
    // Clears all marks first, so that only the four faces marked next are removed. Those are the
    // children of base face 0, the first four in the list.
    level->setFaceMarks(0);
    for (int i = 0; i < 4; ++i)
        level->faces.data[i]->mark = 1;
    Face* kept = level->faces.data[4];

    cube->subdivision.removeMarkedFaces(level);

    EXPECT_EQ(level->faces.count, 20);
    // The remaining faces move down in order, so the former face 4 is now face 0.
    EXPECT_EQ(level->faces.data[0], kept);
    // Only the face point in the middle loses all its faces. The edge points and corners around it
    // are still used by neighbouring base faces, so 26 - 1 = 25 vertices remain.
    EXPECT_EQ(level->vertices.count, 25);
    EXPECT_EQ(level->vertices.indexOf(facePoint), -1);
    EXPECT_GE(level->vertices.indexOf(corner), 0);
    // The four edges lost are the spokes from the face point to the edge points.
    EXPECT_EQ(level->edges.count, 48 - 4);
    EXPECT_TRUE(checkTopology(*level, zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::Indices));
    int borderEdges = 0;
    for (int i = 0; i < level->edges.count; ++i)
        borderEdges += level->edges.data[i]->faces.count == 1;
    // The hole is bounded by the four edges of base face 0, each split in two. A closed cube has
    // no other edge with a single face.
    EXPECT_EQ(borderEdges, 8);
}

// On meshes without creases, rebuilding the stencils face by face gives the
// positions of the full build.
TEST(SubdivisionLevels, FaceStencilsMatchTheFullBuild)
{
    struct Case {
        const char* name;
        std::function<ShapePtr()> build;
    };
    const Case cases[] = {
        {"cube", [] { return makeCube(); }},
        {"open grid",
         [] {
             ShapePtr s = makeGrid(3, 3);
             // Vertex 5 is the inner vertex (1, 1) and vertex 1 the border vertex (1, 0). Heights
             // at both let wrong weights show up in z under either rule; on a flat grid z would
             // stay 0.
             lift(*s, 5, 1.0f);
             lift(*s, 1, 0.5f);
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        shape->subdivide();
        InnerShape* level = shape->currentLevelMesh();
        const std::vector<Point3D> before = positions(*level);

        // Counts the edges at each base vertex, 3 at a cube corner and, on the grid, 2, 3 or 4 for
        // corner, border and inner vertices.
        std::vector<int> valence(shape->vertices.count, 0);
        for (int k = 0; k < shape->edges.count; ++k) {
            valence[shape->edges.data[k]->start->index] += 1;
            valence[shape->edges.data[k]->end->index] += 1;
        }
        // Prepares the state for the rebuild before any face is handled: level marks are set to
        // -1, and the level point of each base vertex carries that vertex's edge count in key.
        level->setVertexMarks(-1);
        for (int i = 0; i < shape->vertices.count; ++i)
            shape->subdivision.levelVertex(shape->vertices.data[i], 1)->key = valence[i];
        for (int i = 0; i < shape->faces.count; ++i) {
            const FaceMapEntry& entry = shape->subdivision.levels.data[1]->faceMap.data[i];
            // The second argument points into the level's face list at the first child of this
            // base face, so it relies on index matching the position in that list.
            shape->subdivision.buildFaceStencils(shape->faces.data[i], level->faces.data + entry.firstChild->index);
        }
        // Evaluates the points from the rebuilt stencils; without it the comparison would only see
        // the old positions.
        level->recompute(true, true, -1);
        const std::vector<Point3D> after = positions(*level);
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            expectPoint(after[i], before[i], 1e-5f);
        }
    }
}

// The cache above the displayed level is trimmed down to its highest
// displaced level before the levels follow an edit.
TEST(SubdivisionLevels, UpdateAfterEditTrimsTheCache)
{
    struct Case {
        const char* name;
        int displacedLevel; // 0: none
        int levelCount;
        int displayed;
    };
    // Level counts include the base. Without displacement only the base and the displayed level 1
    // remain, so 2. With level 3 displaced, level 4 goes and the display moves up to 3. With level
    // 4 displaced nothing is trimmed and the display stays at 1.
    const Case cases[] = {
        {"no displacement: the cache goes", 0, 2, 1},
        {"a displaced level below the top is kept and shown", 3, 4, 3},
        {"a displaced top level keeps everything", 4, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr cube = makeCube();
        cube->setSubdivisionLevel(4);
        if (c.displacedLevel > 0)
            cube->subdivision.levelMesh(c.displacedLevel)->vertices.data[0]->setDisplacement(Point3D(0, 0.5f, 0));
        cube->subdivision.currentLevel = 1; // shown without baking the displacement down
        cube->recompute(true, true, -1);
        cube->subdivision.updateAfterEdit();
        EXPECT_EQ(cube->subdivision.levelCount(), c.levelCount);
        EXPECT_EQ(cube->subdivision.currentLevel, c.displayed);
        EXPECT_TRUE(checkLevels(*cube));
    }

    // without levels only the base is numbered again
    ShapePtr plain = makeCube();
    // Both numbers are made wrong on purpose, so the update has to restore them from the list
    // positions 0 and 2.
    plain->vertices.data[0]->index = 5;
    plain->faces.data[2]->index = -1;
    plain->subdivision.updateAfterEdit();
    EXPECT_EQ(plain->vertices.data[0]->index, 0);
    EXPECT_EQ(plain->faces.data[2]->index, 2);
    EXPECT_EQ(plain->subdivision.levelCount(), 1);
}
