// Islands, boundary edges, whole-shape triangulation, loops, rings, face
// loops, own-edge filtering and mark spreading.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "mesh/MeshQueries.h"
#include "tests/mesh/QueryMeshes.h"
#include "tests/support/TopologyCheck.h"

using namespace querytest;

namespace {

// For results whose order is part of what is tested. An empty array gives an empty vector.
template <class T>
std::vector<T*> toVector(const Array<T*>& a)
{
    return std::vector<T*>(a.data, a.data + a.count);
}

// For results whose order is left open. Repeats still count, so an edge collected twice fails the
// comparison, which a plain set would hide.
template <class T>
std::multiset<T*> toMultiset(const Array<T*>& a)
{
    return std::multiset<T*>(a.data, a.data + a.count);
}

} // namespace

// ---------------------------------------------------------------- rings

TEST(EdgeRing, AroundATubeClosesOnceWithEveryRungOnce)
{
    // The start rung joins row 1 to row 2, vertices 6 and 12. Crossing six quads leads back to it,
    // so the walk must notice the closed ring and not add the start a second time.
    const int n = 6;
    MeshPtr s = tube(n, 3);
    Edge* start = edgeJoining(*s, 1 * n + 0, 2 * n + 0);
    Array<Edge*> out;
    s->collectEdgeRing(&start, 1, out);

    std::multiset<Edge*> expected;
    for (int k = 0; k < n; ++k)
        expected.insert(edgeJoining(*s, 1 * n + k, 2 * n + k));
    ASSERT_EQ(out.count, n);
    // The rest of the order is free, but the start edge has to come first.
    EXPECT_EQ(out[0], start);
    EXPECT_EQ(toMultiset(out), expected);
}

// The walk starts at rung 1-5 and goes both ways. On the left it ends at the border rung 0-4. On
// the right it ends at 3-7, which is either a border or the side of a cap; that rung is still
// collected, but nothing of the cap is. All three cases therefore expect the same four rungs.
TEST(EdgeRing, StopsAtTheBorderAndBeforeFacesThatAreNotQuads)
{
    // a strip of three quads (rungs x = 0 .. 3) closed by a cap on the right
    struct Case {
        const char* name;
        int capCorners; // 0: no cap, 3: triangle, 5: pentagon
    };
    const Case cases[] = {{"open strip", 0}, {"triangle cap", 3}, {"pentagon cap", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr s = grid(3, 1); // bottom 0..3, top 4..7
        if (c.capCorners == 3) {
            s->addVertex(4.0f, 0.5f, 0.0f); // 8
            addFace(*s, {3, 8, 7});
        } else if (c.capCorners == 5) {
            s->addVertex(4.0f, 0.0f, 0.0f); // 8
            s->addVertex(5.0f, 0.5f, 0.0f); // 9
            s->addVertex(4.0f, 1.0f, 0.0f); // 10
            addFace(*s, {3, 8, 9, 10, 7});
        }
        Edge* start = edgeJoining(*s, 1, 5);
        Array<Edge*> out;
        s->collectEdgeRing(&start, 1, out);
        const std::multiset<Edge*> expected = {edgeJoining(*s, 0, 4), edgeJoining(*s, 1, 5), edgeJoining(*s, 2, 6),
                                               edgeJoining(*s, 3, 7)};
        EXPECT_EQ(toMultiset(out), expected);
    }
}

// Edge 1-5 would lead across the middle quad to 2-6, and 1-2 would lead to 5-6. Since the quad
// holds both starts, neither is collected. Only the left quad is crossed, from 1-5 to 0-4; edge
// 1-2 has no face on its other side.
TEST(EdgeRing, AQuadHoldingTwoStartEdgesIsNotCrossed)
{
    MeshPtr s = grid(3, 1);
    Edge* starts[2] = {edgeJoining(*s, 1, 5), edgeJoining(*s, 1, 2)}; // two sides of the middle quad
    Array<Edge*> out;
    s->collectEdgeRing(starts, 2, out);
    const std::multiset<Edge*> expected = {starts[0], starts[1], edgeJoining(*s, 0, 4)};
    EXPECT_EQ(toMultiset(out), expected);
}

// The foreign edge comes first in the list, so skipping it must not end the work on the edges
// after it. Edge 0-3 of the shape itself still yields all three rungs.
TEST(EdgeRing, StartEdgesOfAnotherShapeAreNotCollected)
{
    MeshPtr s = grid(2, 1);
    MeshPtr other = grid(1, 1);
    Edge* starts[2] = {other->edges[0], edgeJoining(*s, 0, 3)};
    Array<Edge*> out;
    s->collectEdgeRing(starts, 2, out);
    const std::multiset<Edge*> expected = {edgeJoining(*s, 0, 3), edgeJoining(*s, 1, 4), edgeJoining(*s, 2, 5)};
    EXPECT_EQ(toMultiset(out), expected);
}

// ---------------------------------------------------------------- loops

TEST(EdgeLoop, OnAGridRunsBorderToBorderAlternatingFromTheStart)
{
    // With nx = 4 the row holds four edges. The start is the second of them, so one side ends
    // after a single step while the other goes on for two.
    const int nx = 4;
    MeshPtr s = grid(nx, 4);
    auto at = [&](int i, int j) { return gridIndex(nx, i, j); };
    Edge* start = edgeJoining(*s, at(1, 2), at(2, 2));
    Array<Edge*> startList;
    startList.append(start);
    Array<Edge*> out;
    s->collectEdgeLoop(startList, out);

    std::multiset<Edge*> expected;
    for (int i = 0; i < nx; ++i)
        expected.insert(edgeJoining(*s, at(i, 2), at(i + 1, 2)));
    ASSERT_EQ(out.count, nx);
    EXPECT_EQ(toMultiset(out), expected);
    EXPECT_EQ(out[0], start);
    // the next two are the neighbours on both sides of the start edge
    const std::set<Edge*> neighbours = {out[1], out[2]};
    // Compared as a set because either neighbour may come first; what matters is that both come
    // before the far edge from (3, 2) to (4, 2).
    EXPECT_EQ(neighbours, (std::set<Edge*>{edgeJoining(*s, at(0, 2), at(1, 2)), edgeJoining(*s, at(2, 2), at(3, 2))}));
}

// The loop passes (1, 2), where four edges meet and one lies straight ahead, and collects the edge
// up to (2, 2). There the diagonal makes a fifth edge, so the walk ends and the two edges further
// right stay out.
TEST(EdgeLoop, StopsAtAVertexOfValenceFive)
{
    // the cell right of (2, 2) is split by a diagonal, giving (2, 2) valence 5
    const int nx = 4;
    MeshPtr s = newMesh();
    // Vertices are added row by row, five to a row, so (2, 2) gets index 2 * 5 + 2 = 12. The faces
    // below depend on this order matching gridIndex.
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= nx; ++i)
            s->addVertex(float(i), float(j), 0.0f);
    auto at = [&](int i, int j) { return gridIndex(nx, i, j); };
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < nx; ++i) {
            if (i == 2 && j == 2) {
                addFace(*s, {at(2, 2), at(3, 2), at(3, 3)});
                addFace(*s, {at(2, 2), at(3, 3), at(2, 3)});
            } else {
                addFace(*s, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }

    Array<Edge*> startList;
    startList.append(edgeJoining(*s, at(0, 2), at(1, 2)));
    Array<Edge*> out;
    s->collectEdgeLoop(startList, out);
    const std::multiset<Edge*> expected = {startList[0], edgeJoining(*s, at(1, 2), at(2, 2))};
    EXPECT_EQ(toMultiset(out), expected);
    // Four grid edges and the diagonal. Vertex marks are overwritten by the call, so a caller
    // cannot keep its own values in them across it.
    EXPECT_EQ(s->vertices[at(2, 2)]->mark, 5); // valences are left in the marks
}

// The middle row has vertices 8 to 15. The loop from 8-9 already takes in 12-13, so the second
// start must add nothing. The remainder in the expected edges supplies the closing edge 15-8.
TEST(EdgeLoop, AroundATubeEveryEdgeOnceAndRepeatedStartsAddNothing)
{
    const int n = 8;
    MeshPtr s = tube(n, 2);
    Array<Edge*> starts;
    starts.append(edgeJoining(*s, n + 0, n + 1));
    starts.append(edgeJoining(*s, n + 4, n + 5)); // already on the first loop
    Array<Edge*> out;
    s->collectEdgeLoop(starts, out);
    std::multiset<Edge*> expected;
    for (int k = 0; k < n; ++k)
        expected.insert(edgeJoining(*s, n + k, n + (k + 1) % n));
    EXPECT_EQ(toMultiset(out), expected);
}

// The vertex argument chooses the end of the edge to continue from. At the centre of the grid the
// opposite edge is found; at the corner (0, 0) there is none, and the answer is null.
TEST(NextLoopEdge, GoesStraightAcrossFourQuadsAndFindsNothingAtTheBorder)
{
    MeshPtr s = grid(2, 2);
    auto at = [&](int i, int j) { return gridIndex(2, i, j); };
    Edge* e = edgeJoining(*s, at(0, 1), at(1, 1));
    EXPECT_EQ(nextLoopEdge(e, s->vertices[at(1, 1)]), edgeJoining(*s, at(1, 1), at(2, 1)));
    Edge* side = edgeJoining(*s, at(0, 0), at(1, 0));
    EXPECT_EQ(nextLoopEdge(side, s->vertices[at(0, 0)]), nullptr);
}

// ---------------------------------------------------------------- face loops

TEST(FaceLoop, TwoAdjacentQuadsGiveTheWholeStripEachFaceOnce)
{
    // Two neighbouring faces fix the direction of the strip through the edge they share. Both
    // meshes have six faces in that strip, so the result must equal the whole face list, with no
    // face repeated where the ring closes.
    struct Case {
        const char* name;
        bool ring;
    };
    const Case cases[] = {{"ring around a tube", true}, {"open strip", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr s = c.ring ? tube(6, 1) : grid(6, 1);
        Array<Face*> listed;
        listed.append(s->faces[2]);
        listed.append(s->faces[3]);
        Array<Face*> out;
        s->collectFaceLoop(listed, out);
        EXPECT_EQ(toMultiset(out), toMultiset(s->faces));
    }
}

// Faces 0 and 1 set the direction to the right. The walk takes in quad 2 and ends at its edge 3-7,
// because the face behind it is a triangle.
TEST(FaceLoop, StopsAtFacesThatAreNotQuads)
{
    MeshPtr s = grid(3, 1);
    s->addVertex(4.0f, 0.5f, 0.0f);
    Face* cap = addFace(*s, {3, 8, 7});
    Array<Face*> listed;
    listed.append(s->faces[0]);
    listed.append(s->faces[1]);
    Array<Face*> out;
    s->collectFaceLoop(listed, out);
    const std::multiset<Face*> expected = {s->faces[0], s->faces[1], s->faces[2]};
    EXPECT_EQ(toMultiset(out), expected);
    EXPECT_EQ(std::count(out.data, out.data + out.count, cap), 0);
}

// A single quad leaves the direction open, and faces 0 and 3 lie on opposite sides of the tube
// with no edge in common. In both cases the output stays empty.
TEST(FaceLoop, OneFaceOrFacesSharingNoEdgeGiveNothing)
{
    MeshPtr s = tube(6, 1);
    const std::vector<std::vector<int>> cases = {{2}, {0, 3}};
    for (const std::vector<int>& picks : cases) {
        SCOPED_TRACE(picks.size());
        Array<Face*> listed;
        for (int p : picks)
            listed.append(s->faces[p]);
        Array<Face*> out;
        s->collectFaceLoop(listed, out);
        EXPECT_EQ(out.count, 0);
    }
}

// ---------------------------------------------------------------- islands

TEST(Islands, FacesTouchingOnlyAtAVertexAreSeparate)
{
    // Vertex 5 is (2, 1). Faces a and b share the edge 1-4, while c has only that one vertex in
    // common with b.
    MeshPtr s = newMesh();
    const float pts[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}};
    for (const auto& p : pts)
        s->addVertex(p[0], p[1], 0.0f);
    Face* a = addFace(*s, {0, 1, 4, 3});
    Face* b = addFace(*s, {1, 2, 5, 4});
    Face* c = addFace(*s, {5, 6, 7, 8}); // meets b at vertex 5 only

    Array<Face*> list;
    // Listed as a, c, b on purpose: b must join a's island although c stands between them, and the
    // islands must come in the order of their first listed face.
    list.append(a);
    list.append(c);
    list.append(b);
    Array<Array<Face*>> islands;
    groupFacesIntoIslands(list, islands);
    ASSERT_EQ(islands.count, 2);
    EXPECT_EQ(toVector(islands[0]), (std::vector<Face*>{a, b}));
    EXPECT_EQ(toVector(islands[1]), (std::vector<Face*>{c}));
    // Each island's array is allocated to its exact size, with no spare room.
    EXPECT_EQ(islands[0].capacity, 2);
    EXPECT_EQ(islands[1].capacity, 1);
}

// Face 1 would connect the two but is not in the list, so it must not serve as a bridge. Face 2 is
// listed first and so heads the first island.
TEST(Islands, FacesJoinedOnlyThroughAnUnlistedFaceAreSeparate)
{
    MeshPtr s = grid(3, 1);
    Array<Face*> list;
    list.append(s->faces[2]);
    list.append(s->faces[0]);
    Array<Array<Face*>> islands;
    groupFacesIntoIslands(list, islands);
    ASSERT_EQ(islands.count, 2);
    EXPECT_EQ(toVector(islands[0]), (std::vector<Face*>{s->faces[2]}));
    EXPECT_EQ(toVector(islands[1]), (std::vector<Face*>{s->faces[0]}));
}

TEST(Islands, BreadthFirstFromTheFirstListedFaceAndStampRisesByThree)
{
    MeshPtr s = grid(3, 3);
    // The stamp is global and moves on with other calls, so only the difference can be tested.
    const int32_t before = visitStamp;
    Array<Array<Face*>> islands;
    groupFacesIntoIslands(Array<Face*>(), islands);
    EXPECT_EQ(islands.count, 0);
    // The stamp advances even when the list is empty and no island is made.
    EXPECT_EQ(visitStamp, before + 3);

    Array<Face*> list;
    // The centre is listed first to make it the root of the search; the other faces follow in
    // index order, which puts corner 0 ahead of neighbour 1. Only a breadth-first search moves the
    // neighbours 1, 3, 5 and 7 in front of the corners.
    list.append(s->faces[4]); // the centre
    for (int i = 0; i < 9; ++i)
        if (i != 4)
            list.append(s->faces[i]);
    groupFacesIntoIslands(list, islands);
    ASSERT_EQ(islands.count, 1);
    ASSERT_EQ(islands[0].count, 9);
    EXPECT_EQ(islands[0][0], s->faces[4]);
    // the four edge neighbours of the centre come before the four corners
    const std::set<Face*> ring(islands[0].data + 1, islands[0].data + 5);
    EXPECT_EQ(ring, (std::set<Face*>{s->faces[1], s->faces[3], s->faces[5], s->faces[7]}));
}

// ---------------------------------------------------------------- boundaries

TEST(BoundaryEdges, TableOfFaceSets)
{
    {
        SCOPED_TRACE("open box rim");
        MeshPtr s = box(false);
        Array<Edge*> rim = s->boundaryEdges(s->faces);
        std::vector<Edge*> expected; // the one-faced edges, in edge order
        for (int32_t i = 0; i < s->edges.count; ++i)
            if (s->edges[i]->faces.count == 1)
                expected.push_back(s->edges[i]);
        // Compared as vectors: the result follows the shape's edge order, not the order in which
        // the listed faces name their edges.
        EXPECT_EQ(toVector(rim), expected);
        ASSERT_EQ(rim.count, 4);
        for (int32_t i = 0; i < rim.count; ++i) {
            EXPECT_EQ(rim[i]->start->z, 0.5f);
            EXPECT_EQ(rim[i]->end->z, 0.5f);
        }
    }
    {
        SCOPED_TRACE("closed cube");
        MeshPtr s = box(true);
        // Both faces of every edge are in the list, so no edge is a boundary.
        EXPECT_EQ(s->boundaryEdges(s->faces).count, 0);
    }
    {
        SCOPED_TRACE("middle quad of a grid");
        MeshPtr s = grid(3, 3);
        Array<Face*> one;
        // The centre quad's edges all have a second face, but it is not in the list. A boundary is
        // judged against the listed faces, not against the whole shape.
        one.append(s->faces[4]);
        std::set<Edge*> expected;
        for (int c = 0; c < 4; ++c)
            expected.insert(s->faces[4]->corners[c].edge);
        Array<Edge*> result = s->boundaryEdges(one);
        EXPECT_EQ(std::set<Edge*>(result.data, result.data + result.count), expected);
        // The set above would hide a repeated edge, so the count is checked too.
        EXPECT_EQ(result.count, 4);
    }
    {
        SCOPED_TRACE("empty list");
        MeshPtr s = grid(2, 2);
        EXPECT_EQ(s->boundaryEdges(Array<Face*>()).count, 0);
    }
}

// ---------------------------------------------------------------- triangulateAll

TEST(TriangulateAll, FlagsExactlyTheNewDiagonalsAndASecondRunClearsThem)
{
    // Six quads become twelve triangles, and one diagonal for each quad raises the twelve edges to
    // eighteen. No vertex is added.
    MeshPtr s = box(true);
    s->edges[0]->flags |= ElementFlags::TriangulationEdge; // stale from an earlier run
    const int32_t revision = s->revision;
    s->triangulateAll();
    EXPECT_GT(s->revision, revision);

    ASSERT_EQ(s->faces.count, 12);
    ASSERT_EQ(s->edges.count, 18);
    ASSERT_EQ(s->vertices.count, 8);
    int flagged = 0;
    for (int32_t i = 0; i < s->edges.count; ++i) {
        const Edge* e = s->edges[i];
        const Point3D d = *e->end - *e->start;
        // On a cube with sides of length 1 a side measures 1 and a face diagonal 1 + 1 + 0 = 2.
        // This tells them apart without relying on the flag under test.
        const float manhattan = std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
        const bool diagonal = manhattan == 2.0f;
        // Tested in both directions: each diagonal must carry the flag and each side must not,
        // including edge 0 with its stale one.
        EXPECT_EQ((e->flags & ElementFlags::TriangulationEdge) != 0, diagonal) << "edge " << i;
        flagged += diagonal;
    }
    EXPECT_EQ(flagged, 6);
    for (int32_t f = 0; f < s->faces.count; ++f) {
        EXPECT_EQ(s->faces[f]->corners.count, 3);
        // Recomputed so that the check reflects the triangle's present corner order rather than a
        // stored normal.
        s->faces[f]->computeNormal();
        const Point3D c = s->faces[f]->centroid();
        // The cube is centred on the origin, so a face's centroid points outwards and must agree
        // with its normal.
        EXPECT_GT(dot(s->faces[f]->normal, c), 0.0f) << "face " << f << " turned inward";
    }
    EXPECT_TRUE(zarn::test::checkTopology(*s));

    // Only triangles are left, so no edge is added. The diagonals of the first run now count as
    // ordinary edges and lose their flag.
    s->triangulateAll();
    EXPECT_EQ(s->edges.count, 18);
    for (int32_t i = 0; i < s->edges.count; ++i)
        EXPECT_EQ(s->edges[i]->flags & ElementFlags::TriangulationEdge, 0) << "edge " << i;
}

TEST(TriangulateFaces, KeepsTextureCoordinatesAndMaterialWithTheirVertices)
{
    MeshPtr s = grid(1, 1);
    Face* quad = s->faces[0];
    // The four pairs all differ, so coordinates that end up at the wrong vertex are noticed.
    const float uv[4][2] = {{0.1f, 0.2f}, {0.9f, 0.2f}, {0.9f, 0.8f}, {0.1f, 0.8f}};
    Vertex* cornerVertex[4];
    for (int c = 0; c < 4; ++c) {
        quad->corners[c].u = uv[c][0];
        quad->corners[c].v = uv[c][1];
        cornerVertex[c] = quad->corners[c].vertex;
    }
    // Read before the split, since the quad pointer is not used after it.
    Material* material = quad->material;
    // The list handed in is the shape's own face array, whose count goes from one to two during
    // the call.
    s->triangulateFaces(s->faces);
    ASSERT_EQ(s->faces.count, 2);
    for (int32_t f = 0; f < 2; ++f) {
        const Face* t = s->faces[f];
        EXPECT_EQ(t->material, material);
        for (int c = 0; c < 3; ++c) {
            // Finds the original corner by its vertex; a vertex that was not in the quad gives 4
            // and stops the test before uv is read out of range. The third corner, for example,
            // must still carry 0.9 and 0.8.
            const int vi = int(std::find(cornerVertex, cornerVertex + 4, t->corners[c].vertex) - cornerVertex);
            ASSERT_LT(vi, 4);
            EXPECT_EQ(t->corners[c].u, uv[vi][0]);
            EXPECT_EQ(t->corners[c].v, uv[vi][1]);
        }
    }
    EXPECT_TRUE(zarn::test::checkTopology(*s));
}

// ---------------------------------------------------------------- own edges

TEST(FilterOwnEdges, KeepsListOrderAndRepeatsAndSkipsOtherShapes)
{
    // The foreign edge sits in the middle of the list and edge 2 occurs twice, so the result shows
    // both the skipping and the kept repeat.
    MeshPtr s = grid(1, 1);
    MeshPtr other = grid(1, 1);
    Array<Edge*> list;
    list.append(s->edges[2]);
    list.append(other->edges[0]);
    list.append(s->edges[0]);
    list.append(s->edges[2]);
    Array<Edge*> out;
    out.append(nullptr); // results are appended, never cleared
    s->filterOwnEdges(list, out);
    EXPECT_EQ(toVector(out), (std::vector<Edge*>{nullptr, s->edges[2], s->edges[0], s->edges[2]}));
    // Filtering must leave no mark behind on an edge of another shape.
    EXPECT_EQ(other->edges[0]->mark, 0);
}

// ---------------------------------------------------------------- spreading

TEST(SpreadMarks, MarksExactlyThePieceHoldingTheMarkedVertex)
{
    // piece A: two quads (0..5); piece B: a quad with a hole (6..9 outer,
    // 10..13 hole), reached only across its face; 14: a lone vertex
    MeshPtr s = grid(2, 1);
    const float outer[4][2] = {{5, 0}, {9, 0}, {9, 4}, {5, 4}};
    // The hole runs clockwise, against the direction of the outer contour.
    const float inner[4][2] = {{6, 1}, {6, 3}, {8, 3}, {8, 1}};
    for (const auto& p : outer)
        s->addVertex(p[0], p[1], 0.0f);
    for (const auto& p : inner)
        s->addVertex(p[0], p[1], 0.0f);
    s->addVertex(20.0f, 20.0f, 0.0f);
    Face* holed = addFace(*s, {6, 7, 8, 9});
    Face hole;
    for (int i = 10; i < 14; ++i) {
        FaceCorner c;
        c.vertex = s->vertices[i];
        hole.corners.append(c);
    }
    holed->holes.append(hole);
    // The hole was attached by hand, so the topology has to be rebuilt to take in its edges before
    // marks can spread along them.
    s->rebuildTopology(false);

    struct Case {
        const char* name;
        int seed;
        std::vector<int> marked;
        std::vector<Face*> markedFaces;
    };
    const std::vector<Case> cases = {
        {"two quads", 0, {0, 1, 2, 3, 4, 5}, {s->faces[0], s->faces[1]}},
        {"from the outer contour to the hole", 7, {6, 7, 8, 9, 10, 11, 12, 13}, {holed}},
        {"from the hole to the outer contour", 12, {6, 7, 8, 9, 10, 11, 12, 13}, {holed}},
        {"lone vertex", 14, {14}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->setVertexMarks(0);
        // For seeds 0 and 7 this is vertex 3 or 10, in the same piece, and must end as 1. For
        // seeds 12 and 14 it is vertex 1 or 3, in another piece, and must not act as a second
        // seed.
        s->vertices[(c.seed + 3) % 14]->mark = 2; // counts as unmarked
        s->vertices[c.seed]->mark = 1;
        s->setFaceMarks(0);
        s->setEdgeMarks(0);
        // From seed 7 the edges carry the mark to 6 to 9 only; the step across faces then takes it
        // on to the hole, 10 to 13. From seed 12 it goes the other way round.
        s->spreadMarksAlongEdges();
        s->spreadMarksAcrossFaces();
        // Vertices outside the piece are only required not to be 1, because one of them may still
        // hold the 2 set above.
        for (int i = 0; i < s->vertices.count; ++i) {
            const bool inPiece = std::count(c.marked.begin(), c.marked.end(), i) > 0;
            if (inPiece)
                EXPECT_EQ(s->vertices[i]->mark, 1) << "vertex " << i;
            else
                EXPECT_NE(s->vertices[i]->mark, 1) << "vertex " << i;
        }
        for (int32_t f = 0; f < s->faces.count; ++f) {
            const bool inPiece = std::count(c.markedFaces.begin(), c.markedFaces.end(), s->faces[f]) > 0;
            EXPECT_EQ(s->faces[f]->mark, inPiece ? 1 : 0) << "face " << f;
        }
    }
}

// Vertex 5 is the corner opposite the seed. A 2 neither blocks the spreading nor survives it, so
// all six vertices end as 1.
TEST(SpreadMarks, AVertexMarkedTwoEndsMarkedOneWhenReached)
{
    MeshPtr s = grid(2, 1);
    s->setVertexMarks(0);
    s->vertices[5]->mark = 2;
    s->vertices[0]->mark = 1;
    s->setFaceMarks(0);
    s->spreadMarksAlongEdges();
    s->spreadMarksAcrossFaces();
    for (int i = 0; i < s->vertices.count; ++i)
        EXPECT_EQ(s->vertices[i]->mark, 1) << "vertex " << i;
}
