/*
 * Covers the operations that cut faces and edges: splitFace along a path, splitEdgeAtPoints,
 * splitFaceByLoop, sliceByQuad and addPointsOnEdge. A path or point list mixes vertices of the
 * mesh with ones from newVertex that the edit itself has to add, so vertex counts show whether
 * that happened. Corners are painted with coordinates computed from their positions before an
 * edit, which lets the tests tell old corners from new ones afterwards. Many tests check the links
 * directly after the edit, then call rebuildTopology and check again.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "mesh/edit/EditContract.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Checks passed to checkTopology straight after an edit, before any rebuildTopology.
constexpr unsigned kLinks = TopologyCheck::Links | TopologyCheck::PoolFlags;

// Distinct texture coordinates on every corner: u, v from the position,
// w from the loop.
void paintTexCoords(Face* face)
{
    // Loop 0 is the contour and loop l is holes[l - 1]; a hole is a Face too, so one body serves
    // both.
    for (int l = 0; l <= face->holes.count; ++l) {
        Face* loop = l == 0 ? face : &face->holes[l - 1];
        for (int i = 0; i < loop->corners.count; ++i) {
            FaceCorner& c = loop->corners[i];
            c.u = 0.1f + 0.2f * c.vertex->x;
            c.v = 0.3f + 0.1f * c.vertex->y;
            // The same value is used on contour and holes. Being non-zero, it marks a painted
            // corner, as do u and v, which stay above zero where x and y are not negative.
            c.w = 0.5f;
        }
    }
}

// Every contour corner of face at a vertex of `old` carries the texture
// coordinates paintTexCoords gave it; any other corner carries zeros.
void expectPaintedOrZero(const Face* face, const std::vector<Vertex*>& old)
{
    for (int i = 0; i < face->corners.count; ++i) {
        const FaceCorner& c = face->corners[i];
        // Membership goes by pointer, so old has to be collected before the edit adds its
        // vertices.
        const bool wasThere = std::find(old.begin(), old.end(), c.vertex) != old.end();
        SCOPED_TRACE(::testing::Message() << "corner " << i);
        EXPECT_FLOAT_EQ(c.u, wasThere ? 0.1f + 0.2f * c.vertex->x : 0.0f);
        EXPECT_FLOAT_EQ(c.v, wasThere ? 0.3f + 0.1f * c.vertex->y : 0.0f);
        EXPECT_FLOAT_EQ(c.w, wasThere ? 0.5f : 0.0f);
    }
}

// Twice the area enclosed by the contour in the xy plane, positive when it
// runs counter-clockwise seen from +z (the fixtures' faces do).
float signedAreaXY(const Face* face)
{
    // Sums the cross products of successive corners. The unit square (0, 0), (1, 0), (1, 1), (0,
    // 1) gives 0 + 1 + 1 + 0 = 2, twice its area.
    float sum = 0.0f;
    const int n = face->corners.count;
    for (int i = 0; i < n; ++i) {
        const Vertex* a = face->corners[i].vertex;
        const Vertex* b = face->corners[(i + 1) % n].vertex;
        sum += a->x * b->y - b->x * a->y;
    }
    return sum;
}

// Copies the pointers, so the list keeps its contents when the mesh later gains vertices.
std::vector<Vertex*> vertexList(const ShapeCore& mesh)
{
    return std::vector<Vertex*>(mesh.vertices.data, mesh.vertices.data + mesh.vertices.count);
}

// A square [0, 6] x [0, 3] with two square holes [1, 2]^2 and [4, 5] x [1, 2].
Face* buildFaceWithTwoHoles(InnerShape& mesh)
{
    const float outline[4][2] = {{0, 0}, {6, 0}, {6, 3}, {0, 3}};
    for (const auto& p : outline)
        mesh.addVertex(p[0], p[1], 0);
    Face* face = mesh.addFace(arrayOf<int>({0, 1, 2, 3}));
    for (float x0 : {1.0f, 4.0f}) {
        Face hole;
        // The hole runs (1, 1), (1, 2), (2, 2), (2, 1), clockwise and thus against the
        // counter-clockwise outline.
        const float corners[4][2] = {{x0, 1}, {x0, 2}, {x0 + 1, 2}, {x0 + 1, 1}};
        for (const auto& p : corners) {
            FaceCorner c;
            c.vertex = mesh.addVertex(p[0], p[1], 0);
            hole.corners.append(c);
        }
        face->holes.append(hole);
    }
    // Comes after both holes are attached, so that their edges are built together with those of
    // the outline.
    mesh.rebuildTopology(false);
    return face;
}

} // namespace

// ---------------------------------------------------------------- chord split

TEST(EditSplitFace, ChordsOfAQuad)
{
    struct Case {
        const char* name;
        int first, last; // corner positions of the ends
        bool interior;   // a new vertex between them
        bool splits;
    };
    // A direct path between neighbours follows an existing edge and encloses nothing, so it is
    // refused, and corners 3 and 0 count as neighbours across the end of the list. With a new
    // vertex between them the same ends enclose a triangle.
    const Case cases[] = {
        {"corners 1 to 3", 1, 3, false, true},
        {"corners 3 to 1", 3, 1, false, true},
        {"neighbours 0 and 1", 0, 1, false, false},
        {"neighbours 0 and 3", 0, 3, false, false},
        {"neighbours 3 and 0", 3, 0, false, false},
        {"one corner to itself", 2, 2, false, false},
        {"neighbours 0 and 1 through a new vertex", 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 1, 1);
        Face* face = mesh.faces[0];
        paintTexCoords(face);
        const std::vector<Vertex*> old = vertexList(mesh);
        const std::vector<Vertex*> corners = contour(face);
        std::vector<Vertex*> path = {corners[c.first]};
        if (c.interior)
            path.push_back(newVertex(0.5f, 0.4f, 0.0f));
        path.push_back(corners[c.last]);

        const MeshSnapshot before(mesh);
        const int revision = mesh.revision;
        Face* made = mesh.splitFace(path.data(), int(path.size()), face);
        // The revision goes up for refused paths as well, so a higher number does not prove that
        // the mesh changed.
        EXPECT_GT(mesh.revision, revision);
        if (!c.splits) {
            EXPECT_EQ(made, nullptr);
            EXPECT_TRUE(before.matches(mesh));
            continue;
        }
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(mesh.faces.count, 2);
        EXPECT_EQ(mesh.faces[1], made);
        EXPECT_EQ(made->material, face->material);
        if (c.interior) {
            Vertex* p = path[1];
            // The new face takes the triangle between the old edge and the path, while the
            // original face runs through p instead of straight from corner 0 to corner 1.
            EXPECT_TRUE(sameCycle(contour(made), {corners[0], corners[1], p}));
            EXPECT_TRUE(sameCycle(contour(face), {corners[0], p, corners[1], corners[2], corners[3]}));
            EXPECT_EQ(mesh.vertices.count, 5);
            EXPECT_EQ(mesh.vertices[4], p);
        } else {
            // Both directions of the path give the same division: the original face keeps corner 0
            // and the new one gets corner 2.
            EXPECT_TRUE(sameCycle(contour(made), {corners[1], corners[2], corners[3]}));
            EXPECT_TRUE(sameCycle(contour(face), {corners[0], corners[1], corners[3]}));
        }
        expectPaintedOrZero(face, old);
        expectPaintedOrZero(made, old);
        EXPECT_GT(made->normal.z, 0.99f);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        mesh.rebuildTopology(false);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditSplitFace, ClosedPathFromOneCornerCutsOffItsLoop)
{
    InnerShape mesh;
    buildGrid(mesh, 1, 1);
    Face* face = mesh.faces[0];
    Vertex* c0 = face->corners[0].vertex;
    Vertex* p = newVertex(0.5f, 0.2f, 0);
    Vertex* q = newVertex(0.5f, 0.6f, 0);
    // The path starts and ends at the same corner, so it closes a loop that touches the contour at
    // a single vertex.
    Vertex* path[4] = {c0, p, q, c0};
    Face* made = mesh.splitFace(path, 4, face);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(sameCycle(contour(made), {c0, q, p}));
    // Four old corners, p, q and a second visit to c0 make seven; the loop occupies positions 1
    // and 2, so c0 stands at 0 and again at 3.
    EXPECT_EQ(face->corners.count, 7);
    EXPECT_EQ(cornerAtVertex(face, c0), 0);
    EXPECT_EQ(face->corners[3].vertex, c0);
    EXPECT_TRUE(checkTopology(mesh, kLinks));
}

TEST(EditSplitFace, NullFaceIsLookedUpAndMissingFaceChangesNothing)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    Vertex* a = vertexAt(mesh, 1, 0, 0);
    Vertex* b = vertexAt(mesh, 2, 1, 0);
    Vertex* path[2] = {a, b};
    // Without a face the call has to find one that holds both ends. Vertex a lies on both quads
    // but b only on the right one, which settles the choice.
    Face* made = mesh.splitFace(path, 2, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mesh.faces.count, 3);
    EXPECT_NE(edgeJoining(mesh, a, b), nullptr);

    // two vertices on no common face
    Vertex* far[2] = {vertexAt(mesh, 0, 0, 0), vertexAt(mesh, 2, 0, 0)};
    // Taken after the first split, which has already changed the mesh.
    const MeshSnapshot before(mesh);
    EXPECT_EQ(mesh.splitFace(far, 2, nullptr), nullptr);
    EXPECT_TRUE(before.matches(mesh));
}

TEST(EditSplitFace, HoleGoesWithTheSideThatHoldsIt)
{
    // a path from (0, 0) to (4, 4) around the hole [1, 3]^2 on one side or
    // the other; the new face is the side through corner (4, 0)
    struct Case {
        const char* name;
        float px, py;
        bool holeInNewFace;
    };
    // The point (3.5, 0.5) leads the path past the corner (3, 1) of the hole, which stays with the
    // original face; (0.5, 3.5) leads it past (1, 3), which puts the hole on the side of (4, 0).
    const Case cases[] = {{"path below the hole", 3.5f, 0.5f, false}, {"path above the hole", 0.5f, 3.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        Face* face = buildFaceWithHole(mesh);
        paintTexCoords(face);
        const std::vector<Vertex*> old = vertexList(mesh);
        Vertex* path[3] = {vertexAt(mesh, 0, 0, 0), newVertex(c.px, c.py, 0), vertexAt(mesh, 4, 4, 0)};
        Face* made = mesh.splitFace(path, 3, face);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(sameCycle(contour(made), {path[0], vertexAt(mesh, 4, 0, 0), path[2], path[1]}));
        // The hole may end up on one side only, so the other face is checked for having none.
        Face* owner = c.holeInNewFace ? made : face;
        Face* other = c.holeInNewFace ? face : made;
        ASSERT_EQ(owner->holes.count, 1);
        EXPECT_EQ(other->holes.count, 0);
        EXPECT_EQ(owner->holes[0].corners.count, 4);
        expectPaintedOrZero(&owner->holes[0], old);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        // The square has area 16 and the hole 4. A lost hole would give 16 and a duplicated one 8.
        EXPECT_NEAR(face->area() + made->area(), 12.0f, 1e-4f);
    }
}

// ---------------------------------------------------------------- holes

TEST(EditSplitFace, HoleBridgeOpensTheHoleIntoTheContour)
{
    struct Case {
        const char* name;
        bool fromHole; // the path starts on the hole
        bool interior; // with a new vertex between the ends
    };
    const Case cases[] = {{"outer to hole", false, false},
                          {"hole to outer", true, false},
                          {"outer to hole through a new vertex", false, true},
                          {"hole to outer through a new vertex", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        Face* face = buildFaceWithHole(mesh);
        paintTexCoords(face);
        const std::vector<Vertex*> old = vertexList(mesh);
        std::vector<Vertex*> path = {vertexAt(mesh, 0, 0, 0)};
        if (c.interior)
            path.push_back(newVertex(0.4f, 0.6f, 0));
        path.push_back(vertexAt(mesh, 1, 1, 0));
        if (c.fromHole)
            std::reverse(path.begin(), path.end());
        const int n = int(path.size());

        Face* made = mesh.splitFace(path.data(), n, face);
        // A bridge does not divide the face, so the call returns the face it was given and the
        // mesh still has one.
        EXPECT_EQ(made, face);
        EXPECT_EQ(face->holes.count, 0);
        // The contour goes out along the path, round the hole and back, running each of the n - 1
        // path edges twice. A direct bridge gives 4 + 4 + 2 = 10 corners, and one through a new
        // vertex gives 12.
        EXPECT_EQ(face->corners.count, 4 + 4 + 2 * (n - 1));
        EXPECT_EQ(mesh.faces.count, 1);
        EXPECT_EQ(mesh.vertices.count, 8 + (c.interior ? 1 : 0));
        // every old corner keeps its coordinates, hole corners included
        expectPaintedOrZero(face, old);
        EXPECT_TRUE(checkTopology(mesh));
        // The bridge edges have the same face on both sides and list it twice, so they count two
        // faces just like an ordinary inner edge.
        for (int i = 0; i < mesh.edges.count; ++i)
            EXPECT_EQ(mesh.edges[i]->faces.count, mesh.edges[i]->flags & ElementFlags::Border ? 1 : 2);
        EXPECT_NEAR(face->area(), 12.0f, 1e-4f);
    }
}

TEST(EditSplitFace, HoleBridgeWithAnEndOffTheFaceCreatesNothing)
{
    InnerShape mesh;
    Face* face = buildFaceWithHole(mesh);
    // Added to the mesh before the snapshot but used by no face. The path's middle vertex is not
    // in the mesh yet, so adding it before the ends are checked would show up as a difference.
    Vertex* stray = mesh.addVertex(9, 9, 0);
    Vertex* path[3] = {stray, newVertex(0.5f, 0.5f, 0), vertexAt(mesh, 1, 1, 0)};
    const MeshSnapshot before(mesh);
    EXPECT_EQ(mesh.splitFace(path, 3, face), nullptr);
    EXPECT_TRUE(before.matches(mesh));
}

TEST(EditSplitFace, HoleJoinMergesTwoHoles)
{
    InnerShape mesh;
    Face* face = buildFaceWithTwoHoles(mesh);
    paintTexCoords(face);
    Vertex* a = vertexAt(mesh, 2, 1, 0);
    Vertex* b = vertexAt(mesh, 4, 2, 0);
    Vertex* path[3] = {a, newVertex(3, 1.5f, 0), b};
    // Merging two holes makes no new face, so null is the result of a successful join here and not
    // a sign of refusal.
    EXPECT_EQ(mesh.splitFace(path, 3, face), nullptr);
    ASSERT_EQ(face->holes.count, 1);
    // Both holes have 4 corners, and the two path edges are each run there and back.
    EXPECT_EQ(face->holes[0].corners.count, 4 + 4 + 2 * 2);
    EXPECT_EQ(mesh.faces.count, 1);
    // Four outline corners, eight hole corners and the new vertex on the path.
    EXPECT_EQ(mesh.vertices.count, 13);
    EXPECT_TRUE(checkTopology(mesh, kLinks));
    // the path edges list the face on both sides
    Edge* e = edgeJoining(mesh, a, path[1]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->faces.count, 2);
    // the tessellator leaves a sliver along the doubled path
    EXPECT_NEAR(face->area(), 18.0f - 2.0f, 1e-2f);
}

TEST(EditSplitFace, HoleChordCutsAFaceWoundLikeTheFace)
{
    // from hole corner k around the outside of corner k + 1 to corner k + 2,
    // the path drawn either way
    for (int run = 0; run < 4; ++run) {
        // Runs 0 to 3 give corner 0 forward, 0 reversed, 1 forward and 1 reversed.
        const int k = run / 2;
        const bool reversed = run % 2 == 1;
        SCOPED_TRACE(::testing::Message() << "from corner " << k << (reversed ? ", reversed" : ""));
        InnerShape mesh;
        Face* face = buildFaceWithHole(mesh);
        Material material;
        face->material = &material;
        paintTexCoords(face);
        const std::vector<Vertex*> old = vertexList(mesh);
        const Face& hole = face->holes[0];
        Vertex* lo = hole.corners[k].vertex;
        Vertex* mid = hole.corners[(k + 1) % 4].vertex;
        Vertex* hi = hole.corners[(k + 2) % 4].vertex;
        // Pushes the corner away from the hole's centre (2, 2) by 0.4 of its distance: (3, 3)
        // becomes (3.4, 3.4), outside the hole but still inside the 4 x 4 face.
        const Point3D out = *mid + (*mid - Point3D(2, 2, 0)) * 0.4f;
        Vertex* path[3] = {lo, newVertex(out.x, out.y, 0), hi};
        if (reversed)
            std::swap(path[0], path[2]);

        Face* made = mesh.splitFace(path, 3, face);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->material, &material);
        // The new face has to run counter-clockwise whichever way the path was drawn, so the cycle
        // check below accepts both orders and the direction is tested here.
        EXPECT_GT(signedAreaXY(made), 0.0f);
        EXPECT_TRUE(sameCycle(contour(made), {lo, mid, hi, path[1]}) ||
                    sameCycle(contour(made), {hi, mid, lo, path[1]}));
        // The hole gains the new vertex and gives up mid to the new face, so it still has four
        // corners.
        EXPECT_EQ(face->holes[0].corners.count, 4);
        expectPaintedOrZero(made, old);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        mesh.rebuildTopology(false);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
        // The cut only divides the area of 12 between the two faces; the hole grows by exactly
        // what the new face covers.
        EXPECT_NEAR(face->area() + made->area(), 12.0f, 1e-4f);
    }
}

// ---------------------------------------------------------------- points into edges

TEST(EditSplitEdgeAtPoints, NearestFirstWithMidpointTexCoordsInBothFaces)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    Vertex* a = vertexAt(mesh, 1, 0, 0);
    Vertex* b = vertexAt(mesh, 1, 1, 0);
    Edge* edge = edgeJoining(mesh, a, b);
    // The points are ordered from the start of the edge, so a is made the start, whichever way the
    // edge was stored.
    if (edge->start != a)
        std::swap(a, b);
    // u = 0 at the edge's first end and 1 at its second, in both faces
    for (int f = 0; f < 2; ++f) {
        Face* face = mesh.faces[f];
        for (int i = 0; i < face->corners.count; ++i)
            face->corners[i].u = face->corners[i].vertex == b ? 1.0f : 0.0f;
    }
    Vertex* nearA = newVertex(a->x, a->y + 0.9f * (b->y - a->y), 0); // listed first, but far
    Vertex* nearer = newVertex(a->x, a->y + 0.1f * (b->y - a->y), 0);
    Array<Vertex*> points = arrayOf<Vertex*>({nearA, nearer});
    mesh.splitEdgeAtPoints(edge, points);
    // The caller's list still has both points afterwards.
    EXPECT_EQ(points.count, 2);
    EXPECT_EQ(mesh.vertices.count, 8);

    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        Face* face = mesh.faces[f];
        ASSERT_EQ(face->corners.count, 6);
        const int ia = cornerAtVertex(face, a);
        const int n = 6;
        // the chain a, nearer, nearA, b in one direction or the other
        const bool forward = face->corners[(ia + 1) % n].vertex == nearer;
        // The two faces run the shared edge in opposite directions. Adding n - 1 = 5 modulo 6
        // steps back by one, so the same three checks work for both.
        const int step = forward ? 1 : n - 1;
        EXPECT_EQ(face->corners[(ia + step) % n].vertex, nearer);
        EXPECT_EQ(face->corners[(ia + 2 * step) % n].vertex, nearA);
        EXPECT_EQ(face->corners[(ia + 3 * step) % n].vertex, b);
        // Each insertion takes the midpoint of the two neighbouring coordinates, whatever the real
        // distance. The first point gets (0 + 1) / 2 = 0.5 although it lies at 0.1, and the next
        // then gets (0.5 + 1) / 2 = 0.75.
        EXPECT_FLOAT_EQ(face->corners[cornerAtVertex(face, nearer)].u, 0.5f);
        EXPECT_FLOAT_EQ(face->corners[cornerAtVertex(face, nearA)].u, 0.75f);
    }
    // the edge itself is the last piece
    EXPECT_EQ(edge->start, nearA);
    // The edge passed in keeps its far end b and shrinks to the last piece, so a caller that holds
    // the pointer finds it at the end of the chain.
    EXPECT_EQ(edge->end, b);
    EXPECT_TRUE(checkTopology(mesh, kLinks));
}

TEST(EditSplitEdgeAtPoints, HoleContoursAndLooseEdges)
{
    {
        SCOPED_TRACE("hole edge");
        InnerShape mesh;
        Face* face = buildFaceWithHole(mesh);
        Vertex* a = vertexAt(mesh, 1, 1, 0);
        Vertex* b = vertexAt(mesh, 3, 1, 0);
        Edge* edge = edgeJoining(mesh, a, b);
        mesh.splitEdgeAtPoints(edge, arrayOf<Vertex*>({newVertex(2, 1, 0)}));
        EXPECT_EQ(face->corners.count, 4);
        // The edge belongs to the hole alone, so the point goes into that loop and the contour
        // keeps its four corners.
        EXPECT_EQ(face->holes[0].corners.count, 5);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
    }
    {
        SCOPED_TRACE("contour edge from a corner that a hole touches");
        InnerShape mesh;
        for (const Point3D& p : {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(0, 4, 0),
                                 Point3D(1, 2, 0), Point3D(2, 1, 0)})
            mesh.addVertex(p.x, p.y, p.z);
        Face* face = mesh.addFace(arrayOf<int>({0, 1, 2, 3}));
        face->holes.append(Face(arrayOf<Vertex*>({mesh.vertices[0], mesh.vertices[4], mesh.vertices[5]})));
        mesh.rebuildTopology(false);
        Edge* edge = edgeJoining(mesh, 0, 1);
        // The case depends on the edge starting at the shared corner: vertex 0 is in both loops,
        // but edge 0-1 is run by the contour only, so the hole has to stay at three corners.
        ASSERT_EQ(edge->start, mesh.vertices[0]);
        mesh.splitEdgeAtPoints(edge, arrayOf<Vertex*>({newVertex(2, 0, 0)}));
        EXPECT_EQ(face->corners.count, 5);
        EXPECT_EQ(face->holes[0].corners.count, 3);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
    }
    {
        // a face glued to itself: its hole runs its own contour backwards,
        // so the face is listed twice on every edge
        SCOPED_TRACE("edge that the contour and a hole of one face run");
        InnerShape mesh;
        for (const Point3D& p : {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 2, 0), Point3D(0, 2, 0)})
            mesh.addVertex(p.x, p.y, p.z);
        Face* face = mesh.addFace(arrayOf<int>({0, 1, 2, 3}));
        face->holes.append(
            Face(arrayOf<Vertex*>({mesh.vertices[3], mesh.vertices[2], mesh.vertices[1], mesh.vertices[0]})));
        mesh.rebuildTopology(false);
        Edge* edge = edgeJoining(mesh, 0, 1);
        // One face listed twice, once for its contour and once for its hole.
        ASSERT_EQ(edge->faces.count, 2);
        mesh.splitEdgeAtPoints(edge, arrayOf<Vertex*>({newVertex(1, 0, 0)}));
        // Both loops run the edge, so each needs the new vertex; putting it into just one would
        // leave the other joining 0 and 1 directly.
        EXPECT_EQ(face->corners.count, 5);
        EXPECT_EQ(face->holes[0].corners.count, 5);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
    }
    {
        SCOPED_TRACE("edge without faces");
        InnerShape mesh;
        Vertex* a = mesh.addVertex(0, 0, 0);
        Vertex* b = mesh.addVertex(3, 0, 0);
        Edge* edge = mesh.addEdge(a, b);
        Vertex* p = newVertex(1, 0, 0);
        Vertex* q = newVertex(2, 0, 0);
        // The points are given in reverse order, yet the chain has to come out as a, p, q, b.
        mesh.splitEdgeAtPoints(edge, arrayOf<Vertex*>({q, p}));
        ASSERT_EQ(mesh.edges.count, 3);
        EXPECT_EQ(edge->start, q);
        EXPECT_EQ(edge->end, b);
        EXPECT_NE(edgeJoining(mesh, a, p), nullptr);
        EXPECT_NE(edgeJoining(mesh, p, q), nullptr);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
    }
}

// ---------------------------------------------------------------- symmetry

TEST(EditSplitFace, SymmetryCutsTheMirrorFaceAlongTheMirrorPath)
{
    struct Case {
        const char* name;
        bool selfMirror; // one face across the plane, or a pair of faces
        bool interior;   // a new vertex on the path
        int faces;       // faces afterwards
    };
    // Cutting one of a mirror pair also cuts its partner, so two faces become four. A chord of the
    // hexagon along x = 0 is its own mirror image and cuts the face once, giving two.
    const Case cases[] = {
        {"mirror pair, chord", false, false, 4},
        {"mirror pair, path through a new vertex", false, true, 4},
        {"self-mirror face, chord", true, false, 2},
        {"self-mirror face, path through a new vertex", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        // x in [-1, 1], y in [0, 1]: two quads meeting on x = 0, or one
        // hexagon through the two plane vertices
        Vertex* v[6];
        const float xy[6][2] = {{-1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
        for (int i = 0; i < 6; ++i)
            v[i] = mesh.addVertex(xy[i][0], xy[i][1], 0);
        if (c.selfMirror) {
            mesh.addFace(arrayOf<Vertex*>({v[0], v[1], v[2], v[3], v[4], v[5]}));
        } else {
            mesh.addFace(arrayOf<Vertex*>({v[0], v[1], v[4], v[5]}));
            mesh.addFace(arrayOf<Vertex*>({v[1], v[2], v[3], v[4]}));
        }
        mesh.rebuildTopology(false);
        mesh.display |= DisplayFlags::Symmetry;
        // The symmetry has to be calculated before the split, which relies on the partners to find
        // the mirror face and path.
        mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        // The last face is the right-hand quad of the pair, or the hexagon itself when there is
        // only one face.
        Face* target = mesh.faces[mesh.faces.count - 1];

        // from (1, 0) to (0, 1), or between the plane vertices of the hexagon
        std::vector<Vertex*> path = {c.selfMirror ? v[1] : v[2]};
        if (c.interior)
            path.push_back(newVertex(c.selfMirror ? 0.0f : 0.6f, 0.5f, 0));
        path.push_back(v[4]);
        mesh.splitFace(path.data(), int(path.size()), target);

        EXPECT_EQ(mesh.faces.count, c.faces);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        EXPECT_TRUE(checkMirrorPartners(mesh));
        if (!c.selfMirror) {
            // the mirror path from (-1, 0) to (0, 1)
            Vertex* next = c.interior ? path[1]->mirror : v[4];
            ASSERT_NE(next, nullptr);
            EXPECT_NE(edgeJoining(mesh, v[0], next), nullptr);
            // A new vertex off the plane brings a mirror copy with it: (0.6, 0.5) gets a partner
            // on the other side, so two vertices are added.
            EXPECT_EQ(mesh.vertices.count, 6 + (c.interior ? 2 : 0));
        }
    }
}

// ---------------------------------------------------------------- split tool

TEST(EditSplitFaceByLoop, LoopBecomesAHoleAndAFaceAgreeingWithIt)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clockwise loop" : "counter-clockwise loop");
        InnerShape mesh;
        buildGrid(mesh, 1, 1);
        Face* face = mesh.faces[0];
        Array<Vertex*> loop =
            arrayOf<Vertex*>({newVertex(0.2f, 0.2f, 0), newVertex(0.8f, 0.2f, 0), newVertex(0.5f, 0.8f, 0)});
        // Exchanging the first and last of three vertices reverses the loop.
        if (reversed)
            std::swap(loop[0], loop[2]);
        mesh.splitFaceByLoop(loop, face);
        ASSERT_EQ(mesh.faces.count, 2);
        ASSERT_EQ(face->holes.count, 1);
        // The hole keeps the order of the loop as drawn, whichever way that was.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(face->holes[0].corners[k].vertex, loop[k]);
        Face* inner = mesh.faces[1];
        // Unlike the hole, the inner face takes its direction from the face around it, so its
        // normal points to +z for both loops.
        EXPECT_GT(inner->normal.z, 0.99f);
        EXPECT_EQ(mesh.vertices.count, 7);
        EXPECT_EQ(mesh.edges.count, 7);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        // The triangle has base 0.6 and height 0.6, so its area is 0.18 and the surrounding face
        // is left with 0.82.
        EXPECT_NEAR(face->area(), 1.0f - inner->area(), 1e-5f);
    }
}

TEST(EditSplitFaceByLoop, TooShortOrForeignChangesNothing)
{
    InnerShape mesh;
    buildGrid(mesh, 1, 1);
    InnerShape other;
    buildGrid(other, 1, 1);
    const Array<Vertex*> three =
        arrayOf<Vertex*>({newVertex(0.2f, 0.2f, 0), newVertex(0.8f, 0.2f, 0), newVertex(0.5f, 0.8f, 0)});
    // Two vertices cannot enclose an area, so this loop is refused even for a face of the mesh.
    const Array<Vertex*> two = arrayOf<Vertex*>({three[0], three[1]});
    const MeshSnapshot before(mesh);
    const int revision = mesh.revision;
    mesh.splitFaceByLoop(two, mesh.faces[0]);
    mesh.splitFaceByLoop(three, other.faces[0]);
    // Both refused calls raise the revision by one.
    EXPECT_EQ(mesh.revision, revision + 2);
    EXPECT_TRUE(before.matches(mesh));
}

TEST(EditSliceByQuad, Slices)
{
    struct Case {
        const char* name;
        float x0, x1; // the slicing plane runs from (x0, y) to (x1, y + 1) in xy
        float ymin;   // the quad spans y from ymin to ymin + 3, z from -1 to 1
        int faces;    // faces of the unit square afterwards
        int vertices;
    };
    // The corners below are placed at ymin - 1 and ymin + 4. With ymin = -1 the quad covers y from
    // -2 to 3 and crosses the whole square; with ymin = 5 it starts at y = 4 and misses it. A
    // plane along an edge adds nothing, and one through two opposite corners cuts the face without
    // new vertices.
    const Case cases[] = {
        {"across the middle", 0.5f, 0.5f, -1.0f, 2, 6},
        {"outline misses the face", 0.5f, 0.5f, 5.0f, 1, 4},
        {"plane holds an edge", 0.0f, 0.0f, -1.0f, 1, 4},
        {"through two opposite corners", 0.0f, 1.0f, 0.0f, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 1, 1);
        paintTexCoords(mesh.faces[0]);
        // The step in x for one unit of y. For the diagonal case it is 1, so the plane follows x =
        // y.
        const Point3D along(c.x1 - c.x0, 1, 0);
        auto at = [&](float s, float z) { return newVertex(c.x0 + along.x * (c.ymin + s), c.ymin + s, z); };
        Vertex* q[4] = {at(-1, -1), at(4, -1), at(4, 1), at(-1, 1)};
        mesh.sliceByQuad(q[0], q[1], q[2], q[3]);
        EXPECT_EQ(mesh.faces.count, c.faces);
        EXPECT_EQ(mesh.vertices.count, c.vertices);
        mesh.rebuildTopology(false);
        EXPECT_TRUE(checkTopology(mesh));
        for (int i = 0; i < mesh.edges.count; ++i) {
            const Edge* e = mesh.edges[i];
            // A point inserted on top of an existing corner would leave an edge of zero length.
            EXPECT_GT(length(*e->end - *e->start), 1e-6) << "edge " << i;
        }
        if (c.vertices == 6) {
            // the new corners take the midpoints of the cut edges' coordinates
            for (int f = 0; f < mesh.faces.count; ++f) {
                const Face* face = mesh.faces[f];
                for (int i = 0; i < face->corners.count; ++i) {
                    const FaceCorner& corner = face->corners[i];
                    // The plane cuts its edges at their middle, so the midpoint agrees with the
                    // painting formula: at x = 0.5 the average of 0.1 and 0.3 is 0.2.
                    EXPECT_FLOAT_EQ(corner.u, 0.1f + 0.2f * corner.vertex->x);
                    EXPECT_FLOAT_EQ(corner.v, 0.3f + 0.1f * corner.vertex->y);
                }
            }
        }
    }
}

TEST(EditSliceByQuad, ConcaveFaceCrossedFourTimesIsNotSplit)
{
    InnerShape mesh;
    // A U shape whose arms rise to y = 2 on both sides of a notch with its floor at y = 1.
    const float u[8][2] = {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (const auto& p : u)
        mesh.addVertex(p[0], p[1], 0);
    mesh.addFace(arrayOf<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    mesh.rebuildTopology(false);
    Vertex* q[4] = {newVertex(-1, 1.5f, -1), newVertex(4, 1.5f, -1), newVertex(4, 1.5f, 1), newVertex(-1, 1.5f, 1)};
    mesh.sliceByQuad(q[0], q[1], q[2], q[3]);
    EXPECT_EQ(mesh.faces.count, 1);
    // The plane y = 1.5 crosses both sides of both arms, so four points join the eight corners,
    // but the face is not divided.
    EXPECT_EQ(mesh.faces[0]->corners.count, 12);
    EXPECT_TRUE(checkTopology(mesh, kLinks));
}

TEST(EditAddPointsOnEdge, MirrorCopiesAndOwnPartners)
{
    {
        SCOPED_TRACE("symmetry on: copies into the mirror edge");
        InnerShape mesh;
        buildCutBar(mesh);
        mesh.display |= DisplayFlags::Symmetry;
        mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        Vertex* a = vertexAt(mesh, 1, -0.5f, -0.5f);
        Vertex* b = vertexAt(mesh, 1, 0.5f, -0.5f);
        Edge* edge = edgeJoining(mesh, a, b);
        // Looked up before the insertion, because afterwards the two corners are no longer joined
        // by one edge.
        Edge* mirrored = edgeJoining(mesh, vertexAt(mesh, -1, -0.5f, -0.5f), vertexAt(mesh, -1, 0.5f, -0.5f));
        Array<Vertex*> points = arrayOf<Vertex*>({newVertex(1, -0.2f, -0.5f), newVertex(1, 0.2f, -0.5f)});
        mesh.addPointsOnEdge(edge, points);
        // Two points and their two mirror copies are added, so the count rises by four.
        EXPECT_EQ(mesh.vertices.count, 16);
        for (int i = 0; i < 2; ++i) {
            Vertex* m = points[i]->mirror;
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->mirror, points[i]);
            EXPECT_FLOAT_EQ(m->x, -1.0f);
            EXPECT_FLOAT_EQ(m->y, points[i]->y);
            EXPECT_GE(mesh.vertices.indexOf(m), 0);
        }
        // How the mirror edge is stored is not known here, so either copy may be at either of its
        // ends; what counts is that the edge was cut.
        EXPECT_TRUE(mirrored->start == points[1]->mirror || mirrored->end == points[1]->mirror ||
                    mirrored->start == points[0]->mirror || mirrored->end == points[0]->mirror);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        mesh.rebuildTopology(false);
        // Partners set during the insertion were checked above; this recalculates them from the
        // positions and checks the whole mesh.
        mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        EXPECT_TRUE(checkMirrorPartners(mesh));
    }
    {
        SCOPED_TRACE("symmetry off: only a point on the plane is its own partner");
        InnerShape mesh;
        Vertex* a = mesh.addVertex(-1, 0, 0);
        Vertex* b = mesh.addVertex(1, 0, 0);
        // The edge crosses the plane x = 0, and the symmetry display flag stays unset in this
        // mesh.
        Edge* edge = mesh.addEdge(a, b);
        Vertex* on = newVertex(0, 0, 0);
        Vertex* off = newVertex(0.5f, 0, 0);
        mesh.addPointsOnEdge(edge, arrayOf<Vertex*>({on, off}));
        EXPECT_EQ(on->mirror, on);
        // With symmetry off no copy is made, so a point away from the plane is left without a
        // partner.
        EXPECT_EQ(off->mirror, nullptr);
        EXPECT_EQ(mesh.edges.count, 3);
    }
}
