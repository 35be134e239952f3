/*
 * Checks deleteEdges, deleteVertices and deleteFaces on small meshes, built by hand or by shared
 * fixtures. A table pairs a function, which builds the mesh, deletes and checks details, with the
 * counts that must be left. The runner gives each row a fresh mesh, calls the function, then
 * compares counts and checks links, pool flags and loops. Pointers taken before a deletion are
 * still read after it, which works because deletion takes elements out of the arrays without
 * releasing them. The last test checks that rule by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::arrayOf;
using zarn::test::checkTopology;
using zarn::test::edgeJoining;
using zarn::test::MeshPtr;
using zarn::test::newMesh;
using zarn::test::sameCycle;

namespace {

// Gives the first match in array order, or null. Some rows use the null to show that a vertex is
// gone; the others rely on a position belonging to one vertex.
Vertex* vertexAt(ShapeCore& m, float x, float y, float z = 0.0f)
{
    for (int i = 0; i < m.vertices.count; ++i) {
        Vertex* v = m.vertices[i];
        if (zarn::test::pointNear(*v, x, y, z, 1e-5f))
            return v;
    }
    return nullptr;
}

// The corner vertices of a contour as "(x,y)" steps, starting at its first corner.
std::string contour(const Face& f)
{
    std::string s;
    for (int k = 0; k < f.corners.count; ++k) {
        const Vertex* v = f.corners[k].vertex;
        // z is dropped and x and y are rounded, so a vertex at (2, 1.5) prints as (2,2). The text
        // serves failure messages; the comparisons go by vertex pointers through sameCycle.
        s += "(" + std::to_string(int(std::lround(v->x))) + "," + std::to_string(int(std::lround(v->y))) + ")";
    }
    return s;
}

int facesOfEdgeCount(const Edge* e) { return e->faces.count; }

// The square [0, 4]^2 whose outline runs from its corner (0, 0) to c (2, 0),
// around a triangle pocket c a b with a (1, 1) and b (3, 1), back to c and on;
// the triangle (c b a) fills the pocket. Vertices: the square's corners 0 to
// 3, then c, a, b.
void buildSquareWithPocket(InnerShape& s)
{
    const float points[][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 0}, {1, 1}, {3, 1}};
    for (const auto& p : points)
        s.addVertex(p[0], p[1], 0);
    // Vertex 4 appears twice, where the outline enters the pocket and where it leaves. A failed
    // ASSERT returns from this helper only, so the calling row still runs on.
    ASSERT_NE(s.addFace(arrayOf<int>({0, 4, 5, 6, 4, 1, 2, 3})), nullptr);
    // The triangle runs 4-6, 6-5, 5-4 against the outline's 4-5, 5-6, 6-4, so the two faces pass
    // each shared edge in opposite directions.
    ASSERT_NE(s.addFace(arrayOf<int>({4, 6, 5})), nullptr);
    s.rebuildTopology(false);
}

struct DeleteCase {
    const char* name;
    // Builds the mesh, performs the deletion, and checks what is specific to
    // the case; the table runner checks counts and topology afterwards.
    std::function<void(InnerShape&)> run;
    // Totals after run, with wire edges and isolated vertices counted in.
    int vertices;
    int edges;
    int faces;
};

// Returns void because the ASSERT macros can only leave a function that returns nothing.
void addFaceByIndices(InnerShape& s, std::initializer_list<int> indices)
{
    ASSERT_NE(s.addFace(arrayOf<int>(indices)), nullptr);
}

// The square [0, 4]^2 with a spike out from its corner (0, 0) to a tip
// (2, 2), which a wire edge joins to (2, 3), made before the face or after
// it: deleting the tip takes the spike out of the face and brings the wire
// edge to the corner.
std::function<void(InnerShape&)> deleteSpikeTip(bool wireFirst)
{
    // wireFirst is captured by value because the function is called after deleteSpikeTip has
    // returned.
    return [wireFirst](InnerShape& s) {
        const float points[][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {2, 3}};
        for (const auto& p : points)
            s.addVertex(p[0], p[1], 0);
        Vertex* tip = s.vertices[4];
        if (wireFirst)
            s.addEdge(tip, s.vertices[5]);
        // Corners 0, 4, 0 run the edge to the tip out and back, so this one face lies on both
        // sides of it.
        addFaceByIndices(s, {0, 4, 0, 1, 2, 3});
        s.rebuildTopology(false);
        if (!wireFirst)
            s.addEdge(tip, s.vertices[5]);
        s.deleteVertices(arrayOf<Vertex*>({tip}));
        EXPECT_EQ(s.vertices.indexOf(tip), -1);
        EXPECT_TRUE(
            sameCycle(zarn::test::contour(s.faces[0]), {s.vertices[0], s.vertices[1], s.vertices[2], s.vertices[3]}))
            << contour(*s.faces[0]);
        // With the tip gone, (2, 3) has moved from index 5 to index 4. Five edges are left: the
        // four sides and the wire edge.
        EXPECT_NE(edgeJoining(s, s.vertices[0], s.vertices[4]), nullptr) << "the wire edge reaches the corner";
    };
}

} // namespace

TEST(DeleteElements, EveryCaseLeavesAValidMeshWithExactCounts)
{
    const DeleteCase cases[] = {
        {"two quads merge into a hexagon",
         [](InnerShape& s) {
             zarn::test::buildGrid(s, 2, 1);
             Face* f0 = s.faces[0];
             Face* f1 = s.faces[1];
             Vertex* a = vertexAt(s, 1, 0);
             Vertex* b = vertexAt(s, 1, 1);
             Edge* e = edgeJoining(s, a, b);
             // The edge's first face is the one that survives the merge, so the checks below hold
             // only if that is f0.
             ASSERT_EQ(e->faces[0], f0);
             // the merged contour starts after the deleted edge's corner in f0
             int i0 = 0;
             while (f0->corners[i0].edge != e)
                 ++i0;
             // corners[i].edge leads from corner i to the next one, so the contour resumes at i0 +
             // 1, wrapped to 0 when i0 is 3.
             Vertex* first = f0->corners[(i0 + 1) % 4].vertex;
             // Two quads side by side have 6 vertices and 4 + 4 - 1 = 7 edges; the merge takes one
             // edge, one face and no vertex.
             s.deleteEdges(arrayOf<Edge*>({e}));
             ASSERT_EQ(s.faces[0], f0);
             EXPECT_EQ(f0->corners[0].vertex, first);
             EXPECT_TRUE(sameCycle(zarn::test::contour(f0), {vertexAt(s, 0, 0), vertexAt(s, 1, 0), vertexAt(s, 2, 0),
                                                             vertexAt(s, 2, 1), vertexAt(s, 1, 1), vertexAt(s, 0, 1)}))
                 << contour(*f0);
             // the removed face and edge stay allocated and unchanged
             EXPECT_TRUE(f1->flags & ElementFlags::InUse);
             EXPECT_EQ(f1->corners.count, 4);
             EXPECT_TRUE(e->flags & ElementFlags::InUse);
             EXPECT_EQ(s.edges.indexOf(e), -1);
         },
         6, 6, 1},
        {"repeated and foreign edges are ignored",
         [](InnerShape& s) {
             zarn::test::buildGrid(s, 2, 1);
             MeshPtr other = newMesh();
             zarn::test::buildGrid(*other, 2, 1);
             Edge* foreign = edgeJoining(*other, vertexAt(*other, 1, 0), vertexAt(*other, 1, 1));
             Edge* e = edgeJoining(s, vertexAt(s, 1, 0), vertexAt(s, 1, 1));
             // The second e names an edge that has already left the mesh, and foreign has the same
             // position as e but belongs to the other grid. Neither may cause a further change:
             // one merge happens here, and the other mesh keeps both its faces.
             s.deleteEdges(arrayOf<Edge*>({e, foreign, e}));
             EXPECT_EQ(s.faces[0]->corners.count, 6);
             EXPECT_EQ(other->faces.count, 2);
             EXPECT_EQ(foreign->faces.count, 2);
             EXPECT_TRUE(checkTopology(*other));
         },
         6, 6, 1},
        {"an edge with three faces is left alone",
         [](InnerShape& s) {
             // three quads hinged on the edge (0,0,0)-(0,1,0)
             s.addVertex(0, 0, 0);
             s.addVertex(0, 1, 0);
             s.addVertex(1, 0, 0);
             s.addVertex(1, 1, 0);
             s.addVertex(-1, 0, 0);
             s.addVertex(-1, 1, 0);
             s.addVertex(0, 0, 1);
             s.addVertex(0, 1, 1);
             addFaceByIndices(s, {0, 2, 3, 1});
             addFaceByIndices(s, {1, 5, 4, 0});
             addFaceByIndices(s, {0, 1, 7, 6});
             s.rebuildTopology(false);
             Edge* hinge = edgeJoining(s, s.vertices[0], s.vertices[1]);
             ASSERT_EQ(hinge->faces.count, 3);
             // A merge joins two sides, and here a third face would lose its edge. Nothing
             // changes: 3 * 4 edges less the 2 repeats of the hinge are 10.
             s.deleteEdges(arrayOf<Edge*>({hinge}));
             EXPECT_EQ(hinge->faces.count, 3);
         },
         8, 10, 3},
        {"two faces sharing two consecutive edges leave a spike that is cut",
         [](InnerShape& s) {
             s.addVertex(0, 0, 0);
             s.addVertex(2, 0, 0);
             s.addVertex(1, 1, 0);
             s.addVertex(0, 2, 0);
             s.addVertex(2, 2, 0);
             addFaceByIndices(s, {0, 1, 2, 3});
             addFaceByIndices(s, {1, 4, 3, 2});
             s.rebuildTopology(false);
             Vertex* centre = s.vertices[2];
             // Merging across one of the edges leaves the other run out and back by the merged
             // contour, a spike to (1, 1). Cutting it takes the centre too, so 5 vertices and 6
             // edges become 4 and 4.
             s.deleteEdges(
                 arrayOf<Edge*>({edgeJoining(s, s.vertices[1], centre), edgeJoining(s, centre, s.vertices[3])}));
             EXPECT_EQ(s.vertices.indexOf(centre), -1);
             EXPECT_TRUE(sameCycle(zarn::test::contour(s.faces[0]),
                                   {vertexAt(s, 0, 0), vertexAt(s, 2, 0), vertexAt(s, 2, 2), vertexAt(s, 0, 2)}))
                 << contour(*s.faces[0]);
         },
         4, 4, 1},
        {"the bridge of a keyhole turns the inner loop into a hole",
         [](InnerShape& s) {
             Face* f = zarn::test::buildKeyholeFace(s);
             Edge* bridge = edgeJoining(s, vertexAt(s, 0, 0), vertexAt(s, 1, 1));
             ASSERT_EQ(bridge->faces.count, 2);
             s.deleteEdges(arrayOf<Edge*>({bridge}));
             ASSERT_EQ(f->holes.count, 1);
             EXPECT_TRUE(sameCycle(zarn::test::contour(f),
                                   {vertexAt(s, 0, 0), vertexAt(s, 4, 0), vertexAt(s, 4, 4), vertexAt(s, 0, 4)}))
                 << contour(*f);
             EXPECT_EQ(f->holes[0].corners.count, 4) << contour(f->holes[0]);
             // The hole's direction and starting corner are left open; each of its corners just
             // has to be one of these.
             const Vertex* holeCorners[] = {vertexAt(s, 1, 1), vertexAt(s, 3, 1), vertexAt(s, 3, 3), vertexAt(s, 1, 3)};
             for (int k = 0; k < 4; ++k) {
                 const Vertex* v = f->holes[0].corners[k].vertex;
                 EXPECT_NE(std::find(std::begin(holeCorners), std::end(holeCorners), v), std::end(holeCorners));
             }
         },
         8, 8, 1},
        {"a keyhole whose contour starts on the inner loop",
         [](InnerShape& s) {
             const float points[8][2] = {{1, 1}, {1, 3}, {3, 3}, {3, 1}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
             for (const auto& p : points)
                 s.addVertex(p[0], p[1], 0);
             // The bridge 0-4 is run once after the second visit to 0 and once, backwards, by the
             // closing step from the last corner to the first. Cutting it leaves two loops of
             // four, and the outer one must become the contour although the face started on the
             // inner one.
             addFaceByIndices(s, {0, 1, 2, 3, 0, 4, 5, 6, 7, 4});
             s.rebuildTopology(false);
             Face* f = s.faces[0];
             s.deleteEdges(arrayOf<Edge*>({edgeJoining(s, s.vertices[0], s.vertices[4])}));
             ASSERT_EQ(f->holes.count, 1);
             EXPECT_TRUE(
                 sameCycle(zarn::test::contour(f), {s.vertices[4], s.vertices[5], s.vertices[6], s.vertices[7]}))
                 << contour(*f);
             EXPECT_EQ(f->holes[0].corners.count, 4);
         },
         8, 8, 1},
        {"a border edge takes its face and its other border edges",
         [](InnerShape& s) {
             zarn::test::buildGrid(s, 2, 1);
             Face* right = s.faces[1];
             // No face lies across a border edge to merge with, so the left quad goes. Of its four
             // edges the three without another face go with it, 7 - 3 = 4, and the one at x = 1
             // stays for the right quad.
             s.deleteEdges(arrayOf<Edge*>({edgeJoining(s, vertexAt(s, 0, 0), vertexAt(s, 1, 0))}));
             EXPECT_EQ(s.faces[0], right);
             EXPECT_EQ(vertexAt(s, 0, 0), nullptr);
             EXPECT_EQ(vertexAt(s, 0, 1), nullptr);
             EXPECT_EQ(edgeJoining(s, vertexAt(s, 1, 0), vertexAt(s, 1, 1))->faces.count, 1);
         },
         4, 4, 1},
        {"the edges of two diagonal vertices of a 3 by 3 torus: a merge that would make a handle is left out",
         [](InnerShape& s) {
             // the faces around both vertices would merge into a torus with a
             // hole, which no contour with holes can hold
             zarn::test::buildTorus(s, 3, 3);
             Array<Edge*> list;
             for (int i = 0; i < s.edges.count; ++i)
                 for (Vertex* v : {s.vertices[0], s.vertices[4]})
                     if (s.edges[i]->start == v || s.edges[i]->end == v)
                         list.appendUnique(s.edges[i]);
             // Four edges at each vertex; an edge joining the two would be listed once and make
             // the count seven.
             ASSERT_EQ(list.count, 8);
             // A torus of 3 by 3 quads has 18 edges. Seven go where eight are listed, 18 - 7 = 11,
             // because one merge is refused.
             s.deleteEdges(list);
         },
         8, 11, 4},
        {"two faces holding one hole from both sides stay apart",
         [](InnerShape& s) {
             // a square and a face folded up from its left side, each with
             // the triangle (1, 1) (1, 3) (3, 2) as a hole, run opposite ways
             const float points[][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 4, 1},
                                        {4, 0, 1}, {1, 1, 0}, {1, 3, 0}, {3, 2, 0}};
             for (const auto& p : points)
                 s.addVertex(p[0], p[1], p[2]);
             Face* square = s.addFace(arrayOf<int>({0, 1, 2, 3}));
             Face* folded = s.addFace(arrayOf<int>({0, 3, 4, 5}));
             // The hole is a Face value made from vertices alone, without addFace, so
             // rebuildTopology must run before its edges are looked up.
             square->holes.append(Face(arrayOf<Vertex*>({s.vertices[6], s.vertices[7], s.vertices[8]})));
             folded->holes.append(Face(arrayOf<Vertex*>({s.vertices[8], s.vertices[7], s.vertices[6]})));
             s.rebuildTopology(false);
             // Shows that the hand-made mesh is valid, so a later failure comes from the deletion.
             ASSERT_TRUE(checkTopology(s));
             // A merged face would hold the triangle's loop twice, once each way, so the edge is
             // kept. The counts are those of the mesh as built: 4 + 4 - 1 outline edges and 3 hole
             // edges make 10.
             s.deleteEdges(arrayOf<Edge*>({edgeJoining(s, s.vertices[0], s.vertices[3])}));
         },
         9, 10, 2},
        {"a wire edge goes, an isolated vertex stays",
         [](InnerShape& s) {
             zarn::test::buildGrid(s, 1, 1);
             Vertex* a = s.addVertex(5, 0, 0);
             Vertex* b = s.addVertex(6, 0, 0);
             Vertex* lone = s.addVertex(9, 9, 0);
             Edge* wire = s.addEdge(a, b);
             // Both ends go because this was their last edge. The lone vertex had no edge to lose
             // and stays, which gives 4 + 1 = 5 vertices.
             s.deleteEdges(arrayOf<Edge*>({wire}));
             EXPECT_EQ(s.vertices.indexOf(a), -1);
             EXPECT_EQ(s.vertices.indexOf(b), -1);
             EXPECT_GE(s.vertices.indexOf(lone), 0);
         },
         5, 4, 1},
        {"a hole whose edges have one face is filled",
         [](InnerShape& s) {
             Face* f = zarn::test::buildFaceWithHole(s);
             // With no face on the other side, removing one edge closes the whole hole: its other
             // edges and its corners go as well, and the outer square is left.
             s.deleteEdges(arrayOf<Edge*>({edgeJoining(s, vertexAt(s, 1, 1), vertexAt(s, 3, 1))}));
             EXPECT_EQ(f->holes.count, 0);
             EXPECT_EQ(vertexAt(s, 1, 1), nullptr);
         },
         4, 4, 1},
        {"a face inside a hole is absorbed into it",
         [](InnerShape& s) {
             Face* g = zarn::test::buildFaceWithHole(s);
             Vertex* tip = s.addVertex(2, 1.5f, 0);
             Face* inside = s.addFace(arrayOf<Vertex*>({vertexAt(s, 1, 1), vertexAt(s, 3, 1), tip}));
             ASSERT_NE(inside, nullptr);
             s.rebuildTopology(false);
             Edge* shared = edgeJoining(s, vertexAt(s, 1, 1), vertexAt(s, 3, 1));
             ASSERT_EQ(shared->faces.count, 2);
             s.deleteEdges(arrayOf<Edge*>({shared}));
             EXPECT_EQ(s.faces[0], g);
             ASSERT_EQ(g->holes.count, 1);
             // The hole had four corners. The deleted edge is replaced by the triangle's two other
             // sides, which puts the tip between its ends, 4 + 1 = 5.
             EXPECT_EQ(g->holes[0].corners.count, 5) << contour(g->holes[0]);
             bool tipInHole = false;
             for (int k = 0; k < g->holes[0].corners.count; ++k)
                 tipInHole = tipInHole || g->holes[0].corners[k].vertex == tip;
             EXPECT_TRUE(tipInHole);
         },
         9, 9, 1},
        {"a face with its own hole is absorbed, its hole's edges go",
         [](InnerShape& s) {
             Face* g = zarn::test::buildFaceWithHole(s);
             Vertex* tip = s.addVertex(2, 2.5f, 0);
             Face* inside = s.addFace(arrayOf<Vertex*>({vertexAt(s, 1, 1), vertexAt(s, 3, 1), tip}));
             ASSERT_NE(inside, nullptr);
             Vertex* h0 = s.addVertex(1.8f, 1.4f, 0);
             Vertex* h1 = s.addVertex(2.0f, 1.8f, 0);
             Vertex* h2 = s.addVertex(2.2f, 1.4f, 0);
             inside->holes.append(Face(arrayOf<Vertex*>({h0, h1, h2})));
             s.rebuildTopology(false);
             ASSERT_TRUE(checkTopology(s));
             // The triangle's own hole is not carried over to g. Its 3 edges go along with the
             // shared one, 13 - 1 - 3 = 9, and its 3 corners too, 12 - 3 = 9.
             s.deleteEdges(arrayOf<Edge*>({edgeJoining(s, vertexAt(s, 1, 1), vertexAt(s, 3, 1))}));
             ASSERT_EQ(g->holes.count, 1);
             EXPECT_EQ(g->holes[0].corners.count, 5);
             EXPECT_EQ(s.vertices.indexOf(h0), -1);
         },
         9, 9, 1},
        {"an edge between two holes of one face joins them",
         [](InnerShape& s) {
             // the rectangle [0, 6] x [0, 4] with the holes [1, 3] x [1, 3]
             // and [3, 5] x [1, 3], which share the edge at x = 3
             const float points[][2] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {5, 3}, {5, 1}};
             for (const auto& p : points)
                 s.addVertex(p[0], p[1], 0);
             Face* f = s.addFace(arrayOf<int>({0, 1, 2, 3}));
             f->holes.append(Face(arrayOf<Vertex*>({s.vertices[4], s.vertices[5], s.vertices[6], s.vertices[7]})));
             f->holes.append(Face(arrayOf<Vertex*>({s.vertices[7], s.vertices[6], s.vertices[8], s.vertices[9]})));
             s.rebuildTopology(false);
             Edge* shared = edgeJoining(s, s.vertices[6], s.vertices[7]);
             // f is the only face, so a count of two means that an edge lists a face once for each
             // pass of its loops, not once for each face.
             ASSERT_EQ(shared->faces.count, 2);
             s.deleteEdges(arrayOf<Edge*>({shared}));
             ASSERT_EQ(f->holes.count, 1);
             // The holes run the shared edge in opposite directions, 6 to 7 and 7 to 6, so they
             // splice into one loop of 4 + 4 - 2 = 6 corners.
             EXPECT_TRUE(sameCycle(zarn::test::contour(&f->holes[0]), {s.vertices[4], s.vertices[5], s.vertices[6],
                                                                       s.vertices[8], s.vertices[9], s.vertices[7]}))
                 << contour(f->holes[0]);
         },
         10, 10, 1},
        {"a vertex of a three-cornered hole closes the hole; its other corners and edges go",
         [](InnerShape& s) {
             const float points[][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {2, 3}, {3, 1}};
             for (const auto& p : points)
                 s.addVertex(p[0], p[1], 0);
             Face* f = s.addFace(arrayOf<int>({0, 1, 2, 3}));
             f->holes.append(Face(arrayOf<Vertex*>({s.vertices[4], s.vertices[5], s.vertices[6]})));
             s.rebuildTopology(false);
             // Two corners cannot bound a hole, so the remaining edge and both its ends go too: 7
             // vertices and 7 edges become 4 and 4.
             s.deleteVertices(arrayOf<Vertex*>({s.vertices[5]}));
             EXPECT_EQ(f->holes.count, 0);
         },
         4, 4, 1},
        {"both pocket vertices: the outline around the pocket closes at c",
         [](InnerShape& s) {
             buildSquareWithPocket(s);
             Face* square = s.faces[0];
             // The triangle merges into the square and the outline's two visits to vertex 4 become
             // one. Of 8 edges the three around the pocket go, leaving 5.
             s.deleteVertices(arrayOf<Vertex*>({s.vertices[5], s.vertices[6]}));
             const std::vector<Vertex*> outline = {s.vertices[0], s.vertices[4], s.vertices[1], s.vertices[2],
                                                   s.vertices[3]};
             EXPECT_TRUE(sameCycle(zarn::test::contour(square), outline)) << contour(*square);
         },
         5, 5, 1},
        {"one pocket vertex: the outline's spike out to the other goes, and that vertex with it",
         [](InnerShape& s) {
             buildSquareWithPocket(s);
             Face* square = s.faces[0];
             // Deleting b removes 4-6 and 5-6. The outline then runs 4, 5, 4, a spike to a that
             // bounds nothing, so a goes although it was not listed and the result equals that of
             // the row above.
             s.deleteVertices(arrayOf<Vertex*>({s.vertices[6]}));
             const std::vector<Vertex*> outline = {s.vertices[0], s.vertices[4], s.vertices[1], s.vertices[2],
                                                   s.vertices[3]};
             EXPECT_TRUE(sameCycle(zarn::test::contour(square), outline)) << contour(*square);
         },
         5, 5, 1},
        {"an isolated vertex",
         [](InnerShape& s) {
             zarn::test::buildGrid(s, 1, 1);
             Vertex* lone = s.addVertex(7, 7, 0);
             s.deleteVertices(arrayOf<Vertex*>({lone}));
             EXPECT_EQ(s.vertices.indexOf(lone), -1);
         },
         4, 4, 1},
        {"one face of a cube",
         [](InnerShape& s) {
             zarn::test::buildCube(s);
             Face* gone = s.faces[0];
             // Each of the face's edges still has its neighbour on the other side, so no edge or
             // vertex goes and the face count alone falls, from 6 to 5.
             s.deleteFaces(arrayOf<Face*>({gone}));
             EXPECT_EQ(s.faces.indexOf(gone), -1);
             int border = 0;
             for (int i = 0; i < s.edges.count; ++i)
                 border += facesOfEdgeCount(s.edges[i]) == 1;
             EXPECT_EQ(border, 4);
         },
         8, 12, 5},
        {"all faces of a lone quad, a wire edge stays",
         [](InnerShape& s) {
             zarn::test::buildGrid(s, 1, 1);
             Edge* wire = s.addEdge(s.addVertex(5, 0, 0), s.addVertex(6, 0, 0));
             // deleteFaces drops this isolated vertex, where deleteEdges in an earlier row keeps
             // one. Of 4 + 2 + 1 vertices only the two ends of the wire edge are left.
             s.addVertex(9, 9, 0);
             s.deleteFaces(arrayOf<Face*>({s.faces[0]}));
             EXPECT_EQ(s.edges[0], wire);
         },
         2, 1, 0},
        {"a corner vertex of a cube merges its three faces",
         [](InnerShape& s) {
             zarn::test::buildCube(s);
             Vertex* corner = s.vertices[0];
             // The vertex is listed twice to show that a repeat does no harm. Its three quads
             // become one hexagon: 8 - 1 = 7 vertices, 12 - 3 = 9 edges and 6 - 3 + 1 = 4 faces.
             s.deleteVertices(arrayOf<Vertex*>({corner, corner}));
             EXPECT_EQ(s.vertices.indexOf(corner), -1);
             int hexagons = 0;
             for (int i = 0; i < s.faces.count; ++i)
                 hexagons += s.faces[i]->corners.count == 6;
             EXPECT_EQ(hexagons, 1);
         },
         7, 9, 4},
        {"a vertex in the middle of a cube edge dissolves",
         [](InnerShape& s) {
             zarn::test::buildCube(s);
             Vertex* a = s.vertices[0];
             Vertex* b = s.vertices[1];
             Edge* e = edgeJoining(s, a, b);
             Vertex* mid = s.addVertex((a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2);
             // put mid into both faces of the edge and let the rebuild make its edges
             for (int i = 0; i < e->faces.count; ++i) {
                 Face* f = e->faces[i];
                 int k = 0;
                 while (f->corners[k].edge != e)
                     ++k;
                 // This link names the edge being split; it is cleared so that the rebuild finds
                 // the half edge that leads to mid instead.
                 f->corners[k].edge = nullptr;
                 FaceCorner c;
                 c.vertex = mid;
                 // The edge of corner k leads to corner k + 1, so mid goes between them. When k is
                 // the last corner, 3, it lands at the end, index 4.
                 f->corners.insertAt(k + 1, c);
             }
             // Taken out only after both faces have dropped their links to it, since the loop
             // above reads its face list.
             s.edges.removeValue(e);
             s.rebuildTopology(false);
             ASSERT_TRUE(checkTopology(s));
             // 12 edges, less the split one, plus its two halves.
             ASSERT_EQ(s.edges.count, 13);
             // Only two edges meet at mid, so no faces merge: the halves become one edge from a to
             // b again, and the cube's counts return to 8, 12 and 6.
             s.deleteVertices(arrayOf<Vertex*>({mid}));
             EXPECT_EQ(s.vertices.indexOf(mid), -1);
             for (int i = 0; i < s.faces.count; ++i)
                 EXPECT_EQ(s.faces[i]->corners.count, 4);
             EXPECT_NE(edgeJoining(s, a, b), nullptr);
         },
         8, 12, 6},
        {"the end vertex of a wire edge",
         [](InnerShape& s) {
             Vertex* a = s.addVertex(0, 0, 0);
             Vertex* b = s.addVertex(1, 0, 0);
             s.addEdge(a, b);
             // The other end stays as an isolated vertex, whereas deleting the wire edge itself,
             // as in an earlier row, takes both ends.
             s.deleteVertices(arrayOf<Vertex*>({a}));
             EXPECT_EQ(s.vertices[0], b);
         },
         1, 0, 0},
        {"a face of a closed cube leaves its outline on the border",
         [](InnerShape& s) {
             zarn::test::buildCube(s);
             s.deleteFaces(arrayOf<Face*>({s.faces[2]}));
             // The runner does not ask for the border flags, so this row and the next two check
             // them themselves. The four edges around the gap have just gone from two faces to
             // one.
             EXPECT_TRUE(checkTopology(s, TopologyCheck::BorderFlags));
         },
         8, 12, 5},
        {"a border edge takes its face and leaves the shared edge on the border",
         [](InnerShape& s) {
             zarn::test::buildGrid(s, 2, 1);
             // The left quad goes with its three outer edges. The edge at x = 1 had a face on each
             // side and now lies on the border.
             s.deleteEdges(arrayOf<Edge*>({edgeJoining(s, vertexAt(s, 0, 0), vertexAt(s, 0, 1))}));
             EXPECT_TRUE(checkTopology(s, TopologyCheck::BorderFlags));
         },
         4, 4, 1},
        {"a border vertex on three edges takes its faces and leaves their neighbours on the border",
         [](InnerShape& s) {
             // the edge up from (1, 0) merges the two lower quads, and the
             // border edges beside it take the merged face with them
             zarn::test::buildGrid(s, 2, 2);
             // The grid starts with 9 vertices, 12 edges and 4 faces. The lower row goes with its
             // 3 bottom vertices and 5 edges, and the upper two quads stay with 6, 7 and 2.
             s.deleteVertices(arrayOf<Vertex*>({vertexAt(s, 1, 0)}));
             EXPECT_TRUE(checkTopology(s, TopologyCheck::BorderFlags));
         },
         6, 7, 2},
        {"the tip of a spike with a wire edge on it, the wire edge first", deleteSpikeTip(true), 5, 5, 1},
        {"the tip of a spike with a wire edge on it, the wire edge last", deleteSpikeTip(false), 5, 5, 1},
        {"the tip of two spikes, each of another face",
         [](InnerShape& s) {
             const float points[][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {3, 0}, {5, 0}, {5, 2}, {3, 2}, {2.5f, 3}};
             for (const auto& p : points)
                 s.addVertex(p[0], p[1], 0);
             addFaceByIndices(s, {0, 1, 2, 8, 2, 3});
             addFaceByIndices(s, {4, 5, 6, 7, 8, 7});
             s.rebuildTopology(false);
             Vertex* tip = s.vertices[8];
             // Each face runs its own edge to the tip out and back: 2, 8, 2 in the first and 7, 8,
             // 7 in the second. Both spikes must be cut for the tip to go, which leaves two
             // separate squares with 10 - 2 = 8 edges.
             s.deleteVertices(arrayOf<Vertex*>({tip}));
             EXPECT_EQ(s.vertices.indexOf(tip), -1);
             for (int i = 0; i < 2; ++i)
                 EXPECT_EQ(s.faces[i]->corners.count, 4) << contour(*s.faces[i]);
         },
         8, 8, 2},
        {"a vertex of a lone triangle",
         [](InnerShape& s) {
             s.addVertex(0, 0, 0);
             s.addVertex(1, 0, 0);
             s.addVertex(0, 1, 0);
             addFaceByIndices(s, {0, 1, 2});
             // The side opposite the deleted vertex is left as a wire edge with its two ends,
             // although its face is gone.
             s.deleteVertices(arrayOf<Vertex*>({s.vertices[0]}));
             EXPECT_EQ(s.edges[0]->faces.count, 0);
         },
         2, 1, 0},
    };

    for (const DeleteCase& c : cases) {
        // Names the row in the failure messages of this pass, since the checks below are the same
        // for all rows.
        SCOPED_TRACE(c.name);
        MeshPtr s = newMesh();
        // An ASSERT that fails inside run leaves only that function. The checks below still run,
        // so one failed precondition can bring count failures after it.
        c.run(*s);
        EXPECT_EQ(s->vertices.count, c.vertices);
        EXPECT_EQ(s->edges.count, c.edges);
        EXPECT_EQ(s->faces.count, c.faces);
        EXPECT_TRUE(checkTopology(*s, TopologyCheck::Links | TopologyCheck::PoolFlags));
        EXPECT_TRUE(zarn::test::checkLoops(*s));
        // A hole that has been closed must leave the list; an entry without corners does not count
        // as removed.
        for (int i = 0; i < s->faces.count; ++i)
            for (int h = 0; h < s->faces[i]->holes.count; ++h)
                EXPECT_GT(s->faces[i]->holes[h].corners.count, 0);
    }
}

// Deleting never releases: every element that leaves the arrays stays in use,
// so an undo record taken before the edit can put it back.
TEST(DeleteElements, RemovedElementsStayAllocated)
{
    MeshPtr s = newMesh();
    zarn::test::buildCube(*s);
    // The pointers are copied before the edit because the mesh's own arrays lose the deleted
    // elements, which are the ones to look at afterwards.
    Array<Vertex*> vertices(s->vertices);
    Array<Edge*> edges(s->edges);
    Array<Face*> faces(s->faces);
    s->deleteVertices(arrayOf<Vertex*>({s->vertices[0], s->vertices[7]}));
    // Goes over survivors and removed elements alike. Reading the flags of a removed one relies on
    // its storage still being there, which is the rule under test.
    for (int i = 0; i < vertices.count; ++i)
        EXPECT_TRUE(vertices[i]->flags & ElementFlags::InUse);
    for (int i = 0; i < edges.count; ++i)
        EXPECT_TRUE(edges[i]->flags & ElementFlags::InUse);
    for (int i = 0; i < faces.count; ++i)
        EXPECT_TRUE(faces[i]->flags & ElementFlags::InUse);
    EXPECT_TRUE(checkTopology(*s, TopologyCheck::Links | TopologyCheck::PoolFlags));
}
