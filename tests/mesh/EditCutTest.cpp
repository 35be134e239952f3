/*
 * Cuts faces by splitting edges, by running a loop through a row of faces, and by joining listed
 * vertices. The meshes are flat grids, a bar with two mirrored halves and a flat face with holes,
 * small enough to count the result by hand. Tests find vertices by position and edges by their end
 * vertices, then compare corner counts, the edges made, area or volume and the topology checks.
 * Cases that should cut nothing expect no new edges or an unchanged mesh.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Sorted, so a test can state the expected shapes without depending on the order in which a cut
// stores its faces.
std::vector<int> cornerCounts(const ShapeCore& mesh)
{
    std::vector<int> out;
    for (int i = 0; i < mesh.faces.count; ++i)
        out.push_back(mesh.faces[i]->corners.count);
    std::sort(out.begin(), out.end());
    return out;
}

// A split must keep this sum; a lost or overlapping piece would change it.
double totalArea(ShapeCore& mesh)
{
    double sum = 0.0;
    for (int i = 0; i < mesh.faces.count; ++i)
        sum += mesh.faces[i]->area();
    return sum;
}

} // namespace

TEST(EditCutEdges, CutsOneQuad)
{
    // the unit square (0,0) (1,0) (1,1) (0,1)
    struct Case {
        const char* name;
        int second; // the other cut edge: 2 opposite the bottom edge, 1 next to it
        int sections;
        std::vector<int> corners; // sorted corner counts of the faces afterwards
    };
    // Opposite edges with n sections give n + 1 quads. With adjacent edges the rung nearest the
    // shared corner cuts off a triangle, a second rung leaves a quad between the two, and the rest
    // is a pentagon: 3, 4, 5.
    const Case cases[] = {
        {"opposite edges, one section", 2, 1, {4, 4}}, {"opposite edges, two sections", 2, 2, {4, 4, 4}},
        {"opposite edges, no sections", 2, 0, {4, 4}}, {"opposite edges, negative sections", 2, -3, {4, 4}},
        {"adjacent edges, one section", 1, 1, {3, 5}}, {"adjacent edges, two sections", 1, 2, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 1, 1);
        // The corners run anticlockwise, so sq[i] and sq[i + 1] always share an edge, and the
        // modulo closes the ring for the top edge.
        Vertex* sq[4] = {vertexAt(mesh, 0, 0, 0), vertexAt(mesh, 1, 0, 0), vertexAt(mesh, 1, 1, 0),
                         vertexAt(mesh, 0, 1, 0)};
        Edge* bottom = edgeJoining(mesh, sq[0], sq[1]);
        Edge* other = edgeJoining(mesh, sq[c.second], sq[(c.second + 1) % 4]);
        Array<Edge*> list = arrayOf<Edge*>({bottom, other});
        Array<Edge*> made;
        // An entry already in the output list, to show that cutEdges keeps it in front of the
        // rungs it adds.
        Edge* before = mesh.edges[0];
        made.append(before); // the output list is appended to
        // Zero and negative section counts are expected to act as one. Each edge then gets n new
        // vertices at k / (n + 1), so two sections cut at 1/3 and 2/3.
        const int n = c.sections < 1 ? 1 : c.sections;

        mesh.cutEdges(list, &made, c.sections);
        // The caller's list must not grow, although each cut edge is now several edges.
        EXPECT_EQ(list.count, 2);
        EXPECT_EQ(cornerCounts(mesh), c.corners);
        EXPECT_EQ(mesh.vertices.count, 4 + 2 * n);
        ASSERT_EQ(made.count, 1 + n);
        EXPECT_EQ(made[0], before);
        for (int i = 1; i < made.count; ++i) {
            // a rung joins a vertex of the one edge to one of the other
            const Edge* e = made[i];
            const bool onBottom = e->start->y == 0.0f || e->end->y == 0.0f;
            EXPECT_TRUE(onBottom) << "rung " << i;
            // A rung lies inside the old square and so has a face on both sides; a piece of the
            // outline would have only one.
            EXPECT_EQ(e->faces.count, 2) << "rung " << i;
        }
        // cuts are evenly spaced along the bottom edge
        for (int k = 1; k <= n; ++k)
            EXPECT_NE(vertexAt(mesh, float(k) / float(n + 1), 0, 0), nullptr) << k;
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
        EXPECT_NEAR(totalArea(mesh), 1.0, 1e-5);
        // The area alone would not reveal a face turned over, so each piece must still face up
        // along z like the original square.
        for (int i = 0; i < mesh.faces.count; ++i)
            EXPECT_GT(contourNormal(mesh.faces[i]).z, 0.99f) << "face " << i;
    }
}

TEST(EditCutEdges, RungsOfTwoSectionsRunParallel)
{
    InnerShape mesh;
    buildGrid(mesh, 1, 1);
    // The two edges run in opposite directions around the square, so pairing their cuts in that
    // order would cross the rungs, for instance from x = 1/3 to x = 2/3.
    Array<Edge*> list = arrayOf<Edge*>({edgeJoining(mesh, vertexAt(mesh, 0, 0, 0), vertexAt(mesh, 1, 0, 0)),
                                        edgeJoining(mesh, vertexAt(mesh, 1, 1, 0), vertexAt(mesh, 0, 1, 0))});
    Array<Edge*> made;
    mesh.cutEdges(list, &made, 2);
    ASSERT_EQ(made.count, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(made[i]->start->x, made[i]->end->x) << "rung " << i;
}

TEST(EditCutEdges, FacesWithOneOrThreeCutEdgesOnlyGetCorners)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    // the shared edge and two outer edges of the right quad: the left quad
    // holds one cut edge, the right one three
    Array<Edge*> list = arrayOf<Edge*>({edgeJoining(mesh, vertexAt(mesh, 1, 0, 0), vertexAt(mesh, 1, 1, 0)),
                                        edgeJoining(mesh, vertexAt(mesh, 1, 0, 0), vertexAt(mesh, 2, 0, 0)),
                                        edgeJoining(mesh, vertexAt(mesh, 2, 1, 0), vertexAt(mesh, 1, 1, 0))});
    // The output list is optional; null is passed here because no rungs are expected.
    mesh.cutEdges(list, nullptr, 1);
    // Only a face with exactly two cut edges is divided. The others just gain one corner per cut:
    // 4 + 1 = 5 on the left and 4 + 3 = 7 on the right.
    EXPECT_EQ(cornerCounts(mesh), (std::vector<int>{5, 7}));
    EXPECT_TRUE(checkTopology(mesh));
}

TEST(EditCutEdges, SymmetryCutsTheMirrorEdgesOnce)
{
    InnerShape mesh;
    buildCutBar(mesh);
    mesh.display |= DisplayFlags::Symmetry;
    mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    // the ring around the right cell, listed on the right side only
    Array<Edge*> list;
    // Four parallel edges from x = 0 to x = 1, one for each combination of y and z.
    for (float y : {-0.5f, 0.5f}) {
        for (float z : {-0.5f, 0.5f})
            list.append(edgeJoining(mesh, vertexAt(mesh, 0, y, z), vertexAt(mesh, 1, y, z)));
    }
    Array<Edge*> made;
    mesh.cutEdges(list, &made, 1);
    // The four listed edges and their four mirror images get one vertex each, 12 + 8 = 20. Each
    // half has four side faces split in two, which adds eight faces and eight rungs. An edge cut
    // twice would push these counts up.
    EXPECT_EQ(mesh.vertices.count, 12 + 8);
    EXPECT_EQ(mesh.faces.count, 10 + 8);
    EXPECT_EQ(made.count, 8);
    EXPECT_TRUE(checkTopology(mesh));
    EXPECT_TRUE(checkClosed(mesh));
    EXPECT_TRUE(checkOrientation(mesh));
    EXPECT_TRUE(checkMirrorPartners(mesh));
    // The cuts lie in the existing sides, so the bar keeps its volume of 2.
    EXPECT_NEAR(signedVolume(mesh), 2.0, 1e-5);
}

TEST(EditSplitLoopFromFaces, RingThroughTheListedFaces)
{
    struct Case {
        const char* name;
        std::vector<int> faces; // of a 4 x 1 strip, left to right
        int newEdges;
    };
    // Quads are split only where listed ones share an edge. Faces 0 and 2 have face 1 between
    // them, so they behave like a single quad and yield no loop.
    const Case cases[] = {
        {"three quads in a row", {0, 1, 2}, 3},
        {"listed out of order", {2, 0, 1}, 3},
        {"one quad", {1}, 0},
        {"quads sharing no edge", {0, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 4, 1);
        Array<Face*> list;
        for (int f : c.faces)
            list.append(mesh.faces[f]);
        const int facesBefore = mesh.faces.count;
        Array<Edge*> made;
        mesh.splitLoopFromFaces(list, &made);
        ASSERT_EQ(made.count, c.newEdges);
        // Each new edge divides one quad, so three edges turn the strip of 4 faces into 7.
        EXPECT_EQ(mesh.faces.count, facesBefore + c.newEdges);
        // one loop along the strip at mid-height
        for (int i = 0; i < made.count; ++i) {
            // The loop crosses the upright edges between y = 0 and y = 1 at their midpoints.
            EXPECT_FLOAT_EQ(made[i]->start->y, 0.5f);
            EXPECT_FLOAT_EQ(made[i]->end->y, 0.5f);
        }
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditCutVertices, SplitsBetweenListedCorners)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> listed;
        std::vector<int> corners;
    };
    // Neighbouring corners are already joined by an edge, so only a diagonal can split the square.
    // With all four corners listed, two diagonals are possible, but after the first no face holds
    // both ends of the second, so the result is still two triangles.
    const Case cases[] = {
        {"three corners of a quad", {{0, 0}, {1, 0}, {1, 1}}, {3, 3}},
        {"all four corners", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {3, 3}},
        {"one diagonal", {{1, 0}, {0, 1}}, {3, 3}},
        {"neighbouring corners", {{0, 0}, {1, 0}}, {4}},
        {"one corner", {{0, 0}}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 1, 1);
        Array<Vertex*> list;
        for (const auto& p : c.listed)
            list.append(vertexAt(mesh, p.first, p.second, 0));
        mesh.cutVertices(list);
        EXPECT_EQ(cornerCounts(mesh), c.corners);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditCutVertices, VerticesOnNoCommonFace)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    // The first vertex belongs only to the left quad and the second only to the right one, so no
    // single face could be split between them.
    Array<Vertex*> list = arrayOf<Vertex*>({vertexAt(mesh, 0, 0, 0), vertexAt(mesh, 2, 1, 0)});
    const MeshSnapshot before(mesh);
    mesh.cutVertices(list);
    EXPECT_TRUE(before.matches(mesh));
}

// A split that would join two loops of a face (the outline and a hole, or two
// holes) leaves a loop running out along the new edge and back; such pairs
// are left alone, while two corners of one hole still cut a face off.
TEST(EditCutVertices, JoinsNoTwoLoopsOfAFace)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> listed;
        int faces; // 1: unchanged
    };
    // In the last case the diagonal from (1, 1) to (3, 3) divides the loop of one hole into two
    // loops, so one face becomes two.
    const Case cases[] = {
        {"an outline corner and a hole corner", {{0, 0}, {1, 1}}, 1},
        {"corners of two holes", {{3, 1}, {5, 1}}, 1},
        {"two corners of one hole", {{1, 1}, {3, 3}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        // The outline runs anticlockwise and both holes clockwise, so each hole winds against the
        // outline.
        buildFlatFace(mesh, {{0, 0}, {8, 0}, {8, 4}, {0, 4}},
                      {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}, {{5, 1}, {5, 3}, {7, 3}, {7, 1}}});
        Array<Vertex*> list;
        for (const auto& p : c.listed)
            list.append(vertexAt(mesh, p.first, p.second, 0));
        const MeshSnapshot before(mesh);
        mesh.cutVertices(list);
        EXPECT_EQ(mesh.faces.count, c.faces);
        // A matching face count alone could hide added edges or altered corners, so the refused
        // pairs are also compared with the snapshot.
        if (c.faces == 1) {
            EXPECT_TRUE(before.matches(mesh));
        }
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkLoops(mesh));
    }
}
