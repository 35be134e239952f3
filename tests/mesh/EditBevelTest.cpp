// Bevels of edges and of vertices: topology at width zero, directions, and
// the geometry after a drag.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RecordedMoves.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Two fans of two triangles each that meet only at vertex 0; edge 0-1 and
// edge 0-4 are the inner edges of the two fans.
void buildBowtie(InnerShape& m)
{
    // Vertex 0 is the shared tip, 1 to 3 belong to the fan at x = 1 and 4 to 6 to the fan at x =
    // -1. All four triangles are wound to face +z, so only the meeting at vertex 0 is unusual, not
    // the orientation.
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(1, 1, 0);
    m.addVertex(1, -1, 0);
    m.addVertex(-1, 0, 0);
    m.addVertex(-1, 1, 0);
    m.addVertex(-1, -1, 0);
    m.addFace(arrayOf<int>({0, 3, 1}));
    m.addFace(arrayOf<int>({0, 1, 2}));
    m.addFace(arrayOf<int>({0, 5, 4}));
    m.addFace(arrayOf<int>({0, 4, 6}));
    m.rebuildTopology(false);
}

// A quad grid 2 x 1 with a third quad hung on the middle edge 1-4.
void buildThreeFaceEdge(InnerShape& m)
{
    buildGrid(m, 2, 1);
    // The grid uses indices 0 to 5, so these two become 6 and 7, standing above vertices 1 and 4.
    m.addVertex(1, 0, 1);
    m.addVertex(1, 1, 1);
    m.addFace(arrayOf<int>({1, 4, 7, 6}));
    m.rebuildTopology(false);
}

// Vertex positions, sorted, for comparing results built in different orders.
std::vector<std::tuple<float, float, float>> sortedPositions(const InnerShape& m)
{
    std::vector<std::tuple<float, float, float>> out;
    for (int i = 0; i < m.vertices.count; ++i) {
        const Vertex* v = m.vertices[i];
        // Rounding to four decimals lets results be compared with ==, although a different order
        // of sums may leave the last float bits different: 0.20000001 and 0.2 both become 0.2.
        auto r = [](float x) { return std::round(x * 1e4f) / 1e4f; };
        out.emplace_back(r(v->x), r(v->y), r(v->z));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void shuffleEdges(InnerShape& m, unsigned seed)
{
    // A fixed seed makes a failing order repeatable with the same standard library. The shuffle
    // moves pointers only, so an Edge* obtained earlier still names the same edge afterwards.
    std::mt19937 random(seed);
    std::vector<Edge*> order(m.edges.data, m.edges.data + m.edges.count);
    std::shuffle(order.begin(), order.end(), random);
    for (int i = 0; i < m.edges.count; ++i)
        m.edges[i] = order[size_t(i)];
    // Has to come after the loop, when the array has its final order.
    m.numberElements();
}

} // namespace

// Element counts, invariants and direction lengths of edge bevels.
TEST(EditBevel, EdgeBevelCounts)
{
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> build;
        // A function and not a list, because the edges exist only once build has run on the case's
        // own mesh.
        std::function<Array<Edge*>(InnerShape&)> edges;
        int vertices, edges_, faces; // added
        double cornerLength;         // length of every corner vertex's direction
    };
    // The numbers are net growth. For the inner grid edge, each end vertex gives way to 3 new
    // ones, so 6 - 2 = 4 vertices. The strip and one triangle at each end make 3 faces. The strip
    // has 4 edges and the triangles add 2 each, less the old edge: 7. For the whole cube the
    // corner directions bisect right angles, and 1/sin(45 degrees) is the square root of 2.
    const Case cases[] = {
        {"inner grid edge", [](InnerShape& m) { buildGrid(m, 3, 3); },
         [](InnerShape& m) { return arrayOf<Edge*>({edgeJoining(m, 5, 6)}); }, 4, 7, 3, 0.0},
        {"every edge of a cube", [](InnerShape& m) { buildCube(m); },
         [](InnerShape& m) { return Array<Edge*>(m.edges); }, 16, 36, 20, std::sqrt(2.0)},
        {"loop around a cylinder", [](InnerShape& m) { buildTube(m, 6, 2); },
         [](InnerShape& m) {
             Array<Edge*> loop;
             // The middle ring of the tube holds vertices 6 to 11. The modulo closes the loop, so
             // s = 5 gives edge 11-6.
             for (int s = 0; s < 6; ++s)
                 loop.append(edgeJoining(m, 6 + s, 6 + (s + 1) % 6));
             return loop;
         },
         6, 12, 6, 0.0},
        {"edge ending at a border vertex of three edges", [](InnerShape& m) { buildGrid(m, 2, 2); },
         [](InnerShape& m) { return arrayOf<Edge*>({edgeJoining(m, 1, 4)}); }, 3, 5, 2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr m = newMesh();
        c.build(*m);
        m->recompute(true, false, -1);
        // Taken after recompute and before the bevel, so the differences below belong to the bevel
        // alone.
        const int v0 = m->vertices.count, e0 = m->edges.count, f0 = m->faces.count;
        const int euler = eulerCharacteristic(*m);
        RecordedMoves moves;
        ASSERT_TRUE(m->bevelEdges(c.edges(*m), moves.handle()));
        EXPECT_EQ(m->vertices.count - v0, c.vertices);
        EXPECT_EQ(m->edges.count - e0, c.edges_);
        EXPECT_EQ(m->faces.count - f0, c.faces);
        // The table's numbers agree with this: for the inner grid edge, vertices minus edges plus
        // faces changes by 4 - 7 + 3 = 0.
        EXPECT_EQ(eulerCharacteristic(*m), euler);
        EXPECT_TRUE(checkTopology(*m));
        EXPECT_TRUE(checkOrientation(*m));
        // slide vertices move 1 per unit along their edge, corner vertices by 1/sin(half angle)
        for (int i = 0; i < moves.directions.count; ++i) {
            const double len = length(moves.directions[i]);
            EXPECT_TRUE(std::fabs(len - 1.0) < 1e-5 || std::fabs(len - c.cornerLength) < 1e-4) << len;
        }
        ASSERT_GT(moves.vertices.count, 0);
        // A recorded vertex must be held by the mesh; otherwise a drag would move a point that no
        // face shows.
        for (int i = 0; i < moves.vertices.count; ++i)
            EXPECT_GE(m->vertices.indexOf(moves.vertices[i]), 0);
        for (int i = 0; i < m->edges.count; ++i)
            EXPECT_FALSE(m->edges[i]->flags & ElementFlags::Selected);
        EXPECT_EQ(moves.texCoordFaceCalls, 1);
    }
}

// After a drag by w each replacement edge lies w from the old edge within its
// face, and the new vertices stand where the removed ones were before it.
TEST(EditBevel, EdgeBevelWidth)
{
    // A quarter is exact in binary, so -1 + w and 1 - w carry no rounding error of their own.
    const float w = 0.25f;
    {
        SCOPED_TRACE("one cube edge");
        MeshPtr m = newMesh();
        buildCube(*m);
        m->recompute(true, false, -1);
        RecordedMoves moves;
        ASSERT_TRUE(m->bevelEdges(arrayOf<Edge*>({edgeJoining(*m, 0, 1)}), moves.handle()));
        for (int i = 0; i < moves.vertices.count; ++i) {
            // At width zero the new vertices stand exactly on the ends of the old edge, which is
            // why these comparisons need no tolerance.
            const Vertex* v = moves.vertices[i];
            EXPECT_TRUE(std::fabs(v->x) == 1.0f && v->y == -1.0f && v->z == -1.0f);
        }
        moves.move(w);
        // the strip runs between (x, -1 + w, -1) and (x, -1, -1 + w)
        Face* strip = m->faces[m->faces.count - 1];
        ASSERT_EQ(strip->corners.count, 4);
        // With w = 0.25 two corners should be at (±1, -0.75, -1) in the bottom face and two at
        // (±1, -1, -0.75) in the front face. Each test adds 0 or 1, so a twisted or one-sided
        // strip misses the 2 and 2.
        int inBottom = 0, inFront = 0;
        for (int c = 0; c < 4; ++c) {
            const Vertex* v = strip->corners[c].vertex;
            EXPECT_FLOAT_EQ(std::fabs(v->x), 1.0f);
            inBottom += std::fabs(v->z + 1.0f) < 1e-6f && std::fabs(v->y - (-1.0f + w)) < 1e-6f;
            inFront += std::fabs(v->y + 1.0f) < 1e-6f && std::fabs(v->z - (-1.0f + w)) < 1e-6f;
        }
        EXPECT_EQ(inBottom, 2);
        EXPECT_EQ(inFront, 2);
    }
    {
        SCOPED_TRACE("every cube edge");
        MeshPtr m = newMesh();
        buildCube(*m);
        m->recompute(true, false, -1);
        // The faces and their normals are copied before the bevel. The test relies on the six old
        // Face objects staying in use as the shrunken squares, and checks them against their
        // normals from before the cut.
        Array<Face*> sides(m->faces);
        Array<Point3D> normals;
        for (int i = 0; i < sides.count; ++i)
            normals.append(sides[i]->normal);
        RecordedMoves moves;
        ASSERT_TRUE(m->bevelEdges(Array<Edge*>(m->edges), moves.handle()));
        moves.move(w);
        // each old face is the square shrunk by w on every side, in its own plane
        for (int i = 0; i < sides.count; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(sides[i]->corners.count, 4);
            for (int c = 0; c < 4; ++c) {
                const Point3D p = *sides[i]->corners[c].vertex;
                // The cube's sides lie at distance 1 from the origin, so this holds only while the
                // corner stays in its old plane.
                EXPECT_NEAR(dot(p, normals[i]), 1.0f, 1e-5);
                const Point3D inPlane = p - normals[i] * dot(p, normals[i]);
                // Once the part along the normal is taken off, a corner such as (0.75, 0.75)
                // remains, whose absolute values add up to 2 * (1 - 0.25) = 1.5.
                EXPECT_NEAR(std::fabs(inPlane.x) + std::fabs(inPlane.y) + std::fabs(inPlane.z), 2.0f * (1.0f - w),
                            1e-5);
            }
        }
        EXPECT_TRUE(checkClosed(*m));
        // A positive volume shows that the surface was not turned inside out, which closedness
        // alone would not reveal.
        EXPECT_GT(signedVolume(*m), 0.0);
    }
}

// Refused bevels return false and leave the mesh as it was.
TEST(EditBevel, EdgeBevelRefusals)
{
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> build;
        int a, b;
    };
    // Edge 0-1 of the 2 x 2 grid has one face, and edge 1-4 of the second mesh has three. The
    // bowtie's edge 0-1 has two faces as required, yet is refused because its end, vertex 0, also
    // carries the other fan.
    const Case cases[] = {
        {"border edge", [](InnerShape& m) { buildGrid(m, 2, 2); }, 0, 1},
        {"edge with three faces", buildThreeFaceEdge, 1, 4},
        {"edge touching an edge with three faces", buildThreeFaceEdge, 0, 1},
        {"fans meeting at one vertex", buildBowtie, 0, 1},
        {"edge a face runs along twice", [](InnerShape& m) { buildKeyholeFace(m); }, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr m = newMesh();
        c.build(*m);
        m->recompute(true, false, -1);
        MeshSnapshot before(*m);
        const int revision = m->revision;
        RecordedMoves moves;
        Edge* e = edgeJoining(*m, c.a, c.b);
        // Stops a wrong index pair in the table from passing a null edge to the bevel.
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(m->bevelEdges(arrayOf<Edge*>({e}), moves.handle()));
        EXPECT_TRUE(before.matches(*m));
        // The refusal still counts as one revision, although the snapshot finds the mesh
        // unchanged.
        EXPECT_EQ(m->revision, revision + 1);
        // Nothing is recorded, so a drag that follows a refusal has no vertex to move.
        EXPECT_EQ(moves.vertices.count, 0);
    }
}

// Neither bevel depends on the order of the edges in the edge array.
TEST(EditBevel, EdgeOrderDoesNotMatter)
{
    struct Case {
        const char* name;
        bool vertexBevel;
        int a, b; // an edge (edge bevel) or a vertex in a (vertex bevel)
    };
    // In vertex cases a is the vertex and b is an unused -1. In the case 3, 4 the edge 4-5 joins
    // the list further down, so that both edges at the centre vertex 4 are bevelled in one call.
    const Case cases[] = {
        {"edge from the centre to a border vertex", false, 1, 4},
        {"two edges in line through the centre", false, 3, 4},
        {"border vertex", true, 1, -1},
        {"inner vertex", true, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::tuple<float, float, float>> reference;
        int counts[3] = {0, 0, 0};
        for (unsigned seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(seed);
            MeshPtr m = newMesh();
            buildGrid(*m, 2, 2);
            m->recompute(true, false, -1);
            // Both edges are looked up before the shuffle, so each seed bevels the same edges and
            // only their place in the array differs.
            Edge* second = c.vertexBevel ? nullptr : edgeJoining(*m, 4, 5);
            Edge* first = c.vertexBevel ? nullptr : edgeJoining(*m, c.a, c.b);
            // Seed 0 keeps the order in which the grid was built and supplies the reference for
            // the five shuffled runs.
            if (seed > 0)
                shuffleEdges(*m, seed);
            RecordedMoves moves;
            if (c.vertexBevel) {
                EXPECT_TRUE(m->bevelVertices(arrayOf<Vertex*>({m->vertices[c.a]}), moves.handle()));
            } else {
                Array<Edge*> list = arrayOf<Edge*>({first});
                if (c.a == 3)
                    list.append(second);
                EXPECT_TRUE(m->bevelEdges(list, moves.handle()));
            }
            EXPECT_TRUE(checkTopology(*m));
            EXPECT_TRUE(checkOrientation(*m));
            // The drag is needed before comparing: at width zero the new vertices lie on top of
            // each other, and their positions would say little about the directions.
            moves.move(0.2f);
            const int now[3] = {m->vertices.count, m->edges.count, m->faces.count};
            if (seed == 0) {
                reference = sortedPositions(*m);
                std::copy(now, now + 3, counts);
            } else {
                EXPECT_EQ(sortedPositions(*m), reference);
                EXPECT_TRUE(std::equal(now, now + 3, counts));
            }
        }
    }
}

// Cutting off vertices: counts, positions after a drag and untouched vertices.
TEST(EditBevel, VertexBevel)
{
    {
        SCOPED_TRACE("eight box corners");
        MeshPtr m = newMesh();
        buildCube(*m);
        m->recompute(true, false, -1);
        RecordedMoves moves;
        // Each of the 8 corners has 3 edges and becomes a triangle, giving 8 * 3 = 24 vertices, 12
        // + 24 = 36 edges and 6 + 8 = 14 faces.
        EXPECT_TRUE(m->bevelVertices(Array<Vertex*>(m->vertices), moves.handle()));
        EXPECT_EQ(m->vertices.count, 24);
        EXPECT_EQ(m->edges.count, 36);
        EXPECT_EQ(m->faces.count, 14);
        EXPECT_TRUE(checkTopology(*m));
        EXPECT_TRUE(checkOrientation(*m));
        EXPECT_TRUE(checkClosed(*m));
        // An assertion, because the loop below reads directions up to index 23.
        ASSERT_EQ(moves.vertices.count, 24);
        for (int i = 0; i < 24; ++i)
            EXPECT_NEAR(length(moves.directions[i]), 1.0, 1e-6);
        const float d = 0.25f;
        moves.move(d);
        // each new vertex lies d from its corner along its edge
        for (int i = 0; i < m->vertices.count; ++i) {
            const Vertex* v = m->vertices[i];
            // Absolute values fold the eight corners into one. The corner (1, 1, 1) cut along x
            // gives (0.75, 1, 1): two coordinates still at 1 and one at 1 - d.
            const float c[3] = {std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)};
            int atCorner = 0, inside = 0;
            for (float x : c) {
                atCorner += std::fabs(x - 1.0f) < 1e-6f;
                inside += std::fabs(x - (1.0f - d)) < 1e-6f;
            }
            EXPECT_EQ(atCorner, 2);
            EXPECT_EQ(inside, 1);
        }
        EXPECT_GT(signedVolume(*m), 0.0);
        for (int i = 0; i < m->edges.count; ++i) {
            // An old edge loses d at both ends, 2 - 2 * 0.25 = 1.5, while a side of a cut triangle
            // is about 0.354 long. The comparison works both ways: old edges must be selected and
            // new ones must not be. An edge bevel, in contrast, leaves no edge selected.
            const bool old = std::fabs(length(Point3D(*m->edges[i]->start) - Point3D(*m->edges[i]->end)) - 1.5) < 1e-5;
            EXPECT_EQ(old, (m->edges[i]->flags & ElementFlags::Selected) != 0);
        }
    }
    // Unlike a refused edge bevel, a vertex that cannot be cut is passed over: the call still
    // returns true, with the mesh unchanged and nothing recorded.
    struct Unchanged {
        const char* name;
        std::function<void(InnerShape&)> build;
        int vertex;
    };
    const Unchanged cases[] = {
        {"corner of a lone quad", [](InnerShape& m) { buildGrid(m, 1, 1); }, 0},
        {"vertex dividing a side",
         [](InnerShape& m) {
             // Vertex 1 lies in the middle of the straight run 0-2, between a pentagon above and a
             // quad below. Its only edges are 0-1 and 1-2, each with two faces.
             m.addVertex(0, 0, 0);
             m.addVertex(1, 0, 0);
             m.addVertex(2, 0, 0);
             m.addVertex(2, 1, 0);
             m.addVertex(0, 1, 0);
             m.addVertex(1, -1, 0);
             m.addFace(arrayOf<int>({0, 1, 2, 3, 4}));
             m.addFace(arrayOf<int>({0, 5, 2, 1}));
             m.rebuildTopology(false);
         },
         1},
        {"fans meeting at one vertex", buildBowtie, 0},
        {"vertex a face runs through twice", [](InnerShape& m) { buildKeyholeFace(m); }, 4},
        {"vertex with a wire edge beside its fan",
         [](InnerShape& m) {
             buildGrid(m, 2, 2);
             // The wire edge goes straight into the edge array and has no face. Vertex 4 then has
             // five edges, only four of which belong to its closed fan of quads.
             Vertex* tip = m.addVertex(1, 1, 1);
             m.edges.append(new (ObjectPool<Edge>::allocate()) Edge(m.vertices[4], tip));
             m.rebuildTopology(false);
         },
         4},
    };
    for (const Unchanged& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr m = newMesh();
        c.build(*m);
        m->recompute(true, false, -1);
        MeshSnapshot before(*m);
        RecordedMoves moves;
        EXPECT_TRUE(m->bevelVertices(arrayOf<Vertex*>({m->vertices[c.vertex]}), moves.handle()));
        EXPECT_TRUE(before.matches(*m));
        EXPECT_EQ(moves.vertices.count, 0);
    }
}

// A bevelled vertex whose first edge has no face (and no border edge) is
// still walked from an edge with faces: no corner keeps the removed vertex.
TEST(EditBevel, WireEdgeFirstAtBevelledVertex)
{
    MeshPtr m = newMesh();
    buildGrid(*m, 3, 3);
    Vertex* tip = m->addVertex(1, 1, 1);
    Edge* wire = new (ObjectPool<Edge>::allocate()) Edge(m->vertices[5], tip);
    // Inserted at index 0 so that the wire comes before every other edge at vertex 5; appending it
    // would not set up this case.
    m->edges.insertAt(0, wire);
    m->rebuildTopology(false);
    m->recompute(true, false, -1);
    // Kept to recognise the removed vertex later. After the bevel the pointer is only compared and
    // must not be followed, as the mesh no longer holds that vertex.
    Vertex* end = m->vertices[5];
    const int f0 = m->faces.count;
    RecordedMoves moves;
    ASSERT_TRUE(m->bevelEdges(arrayOf<Edge*>({edgeJoining(*m, 5, 6)}), moves.handle()));
    EXPECT_TRUE(checkTopology(*m));
    EXPECT_TRUE(checkOrientation(*m));
    // The strip and one cut face at each end, the same growth as for an inner grid edge without a
    // wire.
    EXPECT_EQ(m->faces.count - f0, 3);
    EXPECT_LT(m->vertices.indexOf(end), 0);
    for (int i = 0; i < m->faces.count; ++i) {
        for (int c = 0; c < m->faces[i]->corners.count; ++c)
            EXPECT_NE(m->faces[i]->corners[c].vertex, end);
    }
    // The wire was attached to the removed vertex, so its start has to move to one that the mesh
    // still holds.
    EXPECT_NE(wire->start, end);
    EXPECT_GE(m->vertices.indexOf(wire->start), 0);
}

// A wire edge at a bevelled vertex on the border, amid three triangles: the
// walk around the open fan takes every edge with a face once, so the cut
// face there has no corner twice.
TEST(EditBevel, WireEdgeAtABorderVertexOfTheBevel)
{
    MeshPtr m = newMesh();
    // Vertex 0 is the centre of the open fan, 1 to 4 are its rim from x = 1 round to x = -1, and 5
    // is the far end of the wire.
    for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0.5f, 1, 0), Point3D(-0.5f, 1, 0),
                             Point3D(-1, 0, 0), Point3D(0, -1, 1)})
        m->addVertex(p.x, p.y, p.z);
    // Gives the triangles 0 1 2, 0 2 3 and 0 3 4. Edge 0-2, bevelled below, lies between the first
    // two.
    for (int k = 1; k <= 3; ++k)
        m->addFace(arrayOf<int>({0, k, k + 1}));
    m->edges.append(new (ObjectPool<Edge>::allocate()) Edge(m->vertices[0], m->vertices[5]));
    m->rebuildTopology(false);
    m->recompute(true, false, -1);
    const int f0 = m->faces.count;
    RecordedMoves moves;
    ASSERT_TRUE(m->bevelEdges(arrayOf<Edge*>({edgeJoining(*m, 0, 2)}), moves.handle()));
    EXPECT_TRUE(checkTopology(*m));
    EXPECT_TRUE(checkLoops(*m));
    // The strip and one cut face at vertex 0. The other end, vertex 2, is a border vertex with
    // three edges and gets no cut face.
    EXPECT_EQ(m->faces.count - f0, 2);
}

// Any set of two-faced edges of a grid or a closed box, and any set of
// vertices, bevels into a valid, consistently oriented mesh of the same Euler
// characteristic, with one recorded direction per new vertex.
TEST(EditBevel, RandomSelections)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // One generator serves all four combinations of a seed in turn, so changing the loop order
        // or the number of draws changes the later selections.
        std::mt19937 random(seed);
        for (bool box : {false, true}) {
            SCOPED_TRACE(box ? "box" : "grid");
            for (bool vertexBevel : {false, true}) {
                MeshPtr m = newMesh();
                if (box)
                    buildCube(*m);
                else
                    buildGrid(*m, 4, 3);
                m->recompute(true, false, -1);
                const int euler = eulerCharacteristic(*m);
                RecordedMoves moves;
                if (vertexBevel) {
                    Array<Vertex*> list;
                    for (int i = 0; i < m->vertices.count; ++i) {
                        if (random() % 3 == 0)
                            list.append(m->vertices[i]);
                    }
                    EXPECT_TRUE(m->bevelVertices(list, moves.handle()));
                } else {
                    Array<Edge*> list;
                    for (int i = 0; i < m->edges.count; ++i) {
                        // The face count is tested first, so a border edge is left out and uses up
                        // no random number. It must stay out, because a border edge makes the
                        // bevel refuse.
                        if (m->edges[i]->faces.count == 2 && random() % 3 == 0)
                            list.append(m->edges[i]);
                    }
                    EXPECT_TRUE(m->bevelEdges(list, moves.handle()));
                }
                // Topology is checked while the width is still zero, so it has to be right without
                // help from the positions.
                EXPECT_TRUE(checkTopology(*m));
                EXPECT_TRUE(checkOrientation(*m));
                EXPECT_EQ(eulerCharacteristic(*m), euler);
                for (int i = 0; i < moves.vertices.count; ++i)
                    EXPECT_GE(m->vertices.indexOf(moves.vertices[i]), 0);
                // Before the drag the strips and cut faces have no area and so no usable normal. A
                // width of 0.1 opens them and stays small against the unit cells of the grid and
                // the cube's sides of 2.
                moves.move(0.1f);
                for (int i = 0; i < m->faces.count; ++i)
                    EXPECT_GT(length(contourNormal(m->faces[i])), 0.5);
            }
        }
    }
}
