/*
 * Checks spinEdge, which turns an edge inside the outline formed by its two faces, moving each end
 * one corner on. The Edge and Face objects are reused, so the tests keep their pointers across the
 * call and compare the contours before and after. Texture coordinates derived from vertex indices
 * show whether corners that change faces bring the right values along. Further tests cover refused
 * edges, which must leave the mesh as it was, and the mirror flag, which turns the partner edge
 * too.
 */
#include <algorithm>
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

constexpr unsigned kLinks = TopologyCheck::Links | TopologyCheck::PoolFlags;

// Texture coordinates by vertex: u = its index / 10, v = 1 - u.
void paintByIndex(InnerShape& mesh)
{
    for (int f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        for (int i = 0; i < face->corners.count; ++i) {
            FaceCorner& c = face->corners[i];
            // Index 3 gives u = 0.3 and v = 0.7, so the vertices of these small meshes get
            // distinct pairs.
            c.u = float(mesh.vertices.indexOf(c.vertex)) / 10.0f;
            c.v = 1.0f - c.u;
        }
    }
}

// The expected value depends on the vertex alone, so it holds for a corner in either face,
// provided that the edit leaves the vertex order unchanged.
void expectPaintedByIndex(const InnerShape& mesh)
{
    for (int f = 0; f < mesh.faces.count; ++f) {
        const Face* face = mesh.faces[f];
        for (int i = 0; i < face->corners.count; ++i) {
            const FaceCorner& c = face->corners[i];
            const float u = float(mesh.vertices.indexOf(c.vertex)) / 10.0f;
            EXPECT_FLOAT_EQ(c.u, u) << "face " << f << " corner " << i;
            EXPECT_FLOAT_EQ(c.v, 1.0f - u) << "face " << f << " corner " << i;
        }
    }
}

} // namespace

TEST(EditSpinEdge, TurnsTheEdgeOneCornerAlongItsFaces)
{
    // vertices a b c d e f = 0 .. 5 in the xy plane
    struct Case {
        const char* name;
        std::vector<int> first, second;             // the faces sharing a b
        std::vector<int> expectFirst, expectSecond; // afterwards
        int joinsA, joinsB;                         // ends of the turned edge
    };
    // In the quad case the outline around both faces is 0, 4, 5, 1, 2, 3. End b moves from 1 to 2
    // and end a from 0 to 4, which leaves 2, 3, 0, 4 and 4, 5, 1, 2. The last case starts with
    // both faces running a to b, yet must end with the same contours as the first.
    const Case cases[] = {
        {"two triangles", {0, 1, 2}, {1, 0, 3}, {2, 0, 3}, {3, 1, 2}, 2, 3},
        {"two quads", {0, 1, 2, 3}, {1, 0, 4, 5}, {2, 3, 0, 4}, {4, 5, 1, 2}, 2, 4},
        {"triangles wound the same way along the edge", {0, 1, 2}, {0, 1, 3}, {2, 0, 3}, {3, 1, 2}, 2, 3},
    };
    // a (0,0) b (0,-1) on the y axis; c, d on the left, e, f on the right
    const float xy[6][2] = {{0, 0}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        for (const auto& p : xy)
            mesh.addVertex(p[0], p[1], 0);
        // Taken after the last addVertex, so no later append can move the array this pointer
        // refers to.
        Vertex** v = mesh.vertices.data;
        auto facePoints = [&](const std::vector<int>& list) {
            Array<Vertex*> out;
            for (int i : list)
                out.append(v[i]);
            return out;
        };
        // the triangle cases use d (3) as their far vertex on the right
        if (c.first.size() == 3)
            *v[3] = Point3D(1, -0.5f, 0);
        Face* f = mesh.addFace(facePoints(c.first));
        Face* g = mesh.addFace(facePoints(c.second));
        mesh.rebuildTopology(false);
        paintByIndex(mesh);
        Edge* edge = edgeJoining(mesh, v[0], v[1]);
        ASSERT_NE(edge, nullptr);
        const int edges = mesh.edges.count;

        EXPECT_TRUE(mesh.spinEdge(edge, false));
        // The same Edge object must now join the new ends; which of them is stored as start is
        // left open.
        EXPECT_TRUE((edge->start == v[c.joinsA] && edge->end == v[c.joinsB]) ||
                    (edge->start == v[c.joinsB] && edge->end == v[c.joinsA]));
        std::vector<Vertex*> ef, es;
        for (int i : c.expectFirst)
            ef.push_back(v[i]);
        for (int i : c.expectSecond)
            es.push_back(v[i]);
        // The contours are compared as cycles, since the corner a face starts from may change.
        EXPECT_TRUE(sameCycle(contour(f), ef));
        EXPECT_TRUE(sameCycle(contour(g), es));
        EXPECT_EQ(mesh.edges.count, edges);
        EXPECT_EQ(mesh.vertices.count, 6);
        expectPaintedByIndex(mesh);
        EXPECT_TRUE(checkTopology(mesh, kLinks));
    }
}

TEST(EditSpinEdge, ThreeSpinsOfAHexagonRestoreTheEdge)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    paintByIndex(mesh);
    Vertex* a = vertexAt(mesh, 1, 0, 0);
    Vertex* b = vertexAt(mesh, 1, 1, 0);
    Edge* edge = edgeJoining(mesh, a, b);
    Face* f = edge->faces[0];
    Face* g = edge->faces[1];
    std::vector<Vertex*> fBefore = contour(f), gBefore = contour(g);
    // Sorting by pointer turns the contours into sets, so the comparison ignores both the starting
    // corner and the winding.
    std::sort(fBefore.begin(), fBefore.end());
    std::sort(gBefore.begin(), gBefore.end());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(mesh.spinEdge(edge, false));
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        EXPECT_TRUE(checkOrientation(mesh));
        expectPaintedByIndex(mesh);
    }
    EXPECT_TRUE((edge->start == a && edge->end == b) || (edge->start == b && edge->end == a));
    std::vector<Vertex*> fAfter = contour(f), gAfter = contour(g);
    std::sort(fAfter.begin(), fAfter.end());
    std::sort(gAfter.begin(), gAfter.end());
    // Three steps along a six-corner outline take each end to where the other began. The edge is
    // back in place with its ends exchanged, so each face now covers what the other covered.
    EXPECT_EQ(fAfter, gBefore);
    EXPECT_EQ(gAfter, fBefore);
}

TEST(EditSpinEdge, RefusedEdgesChangeNothing)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    InnerShape other;
    buildGrid(other, 2, 1);
    struct Case {
        const char* name;
        Edge* edge;
    };
    const Case cases[] = {
        {"border edge", edgeJoining(mesh, vertexAt(mesh, 0, 0, 0), vertexAt(mesh, 1, 0, 0))},
        {"edge of another mesh", edgeJoining(other, vertexAt(other, 1, 0, 0), vertexAt(other, 1, 1, 0))},
        {"no edge", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshSnapshot before(mesh);
        // The other mesh is compared as well, because the foreign edge belongs to it and must not
        // be turned there either.
        const MeshSnapshot otherBefore(other);
        EXPECT_FALSE(mesh.spinEdge(c.edge, false));
        EXPECT_TRUE(before.matches(mesh));
        EXPECT_TRUE(otherBefore.matches(other));
    }
}

// A face whose hole runs along two edges of its neighbour the same way: the
// turned edge would bring those edges into the face's contour, which would
// then share them with its hole.
TEST(EditSpinEdge, RefusedWhereTheContourWouldMeetAHoleOfItsFace)
{
    InnerShape mesh;
    for (const Point3D& p : {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(0, 4, 0), Point3D(3, 1, 1),
                             Point3D(3, 3, 1), Point3D(1, 2, 0)})
        mesh.addVertex(p.x, p.y, p.z);
    Face* f = mesh.addFace(arrayOf<int>({0, 1, 2, 3}));
    f->holes.append(Face(arrayOf<Vertex*>({mesh.vertices[1], mesh.vertices[4], mesh.vertices[5], mesh.vertices[6]})));
    mesh.addFace(arrayOf<int>({2, 1, 4, 5}));
    mesh.rebuildTopology(false);
    ASSERT_TRUE(checkTopology(mesh));
    ASSERT_TRUE(checkLoops(mesh));
    const MeshSnapshot before(mesh);
    // Edge 1-2 would turn into 3-4, giving the face the contour 3, 0, 1, 4. That runs edge 1-4,
    // which the hole 1, 4, 5, 6 already uses.
    EXPECT_FALSE(mesh.spinEdge(edgeJoining(mesh, 1, 2), false));
    EXPECT_TRUE(before.matches(mesh));
}

TEST(EditSpinEdge, MirrorEdgeEndsAsTheMirrorImage)
{
    for (bool spinMirror : {true, false}) {
        SCOPED_TRACE(spinMirror ? "mirror flag set" : "mirror flag clear");
        // two quads meeting on x = 0, each split by mirrored diagonals
        InnerShape mesh;
        const float xy[6][2] = {{-1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
        for (const auto& p : xy)
            mesh.addVertex(p[0], p[1], 0);
        Vertex** v = mesh.vertices.data;
        for (const auto& t : {std::vector<int>{0, 1, 5}, {1, 4, 5}, {1, 2, 3}, {1, 3, 4}})
            mesh.addFace(arrayOf<int>({t[0], t[1], t[2]}));
        mesh.rebuildTopology(false);
        mesh.display |= DisplayFlags::Symmetry;
        // Pairs the vertices across x = 0 before the spin; the mirror edge is found from these
        // partners, so they have to exist first.
        mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        ASSERT_TRUE(checkMirrorPartners(mesh));

        Edge* edge = edgeJoining(mesh, v[1], v[3]);
        // The right diagonal 1-3 becomes 2-4. Its mirror image 1-5 becomes 0-4 when the flag is
        // set and stays 1-5 when it is clear.
        ASSERT_TRUE(mesh.spinEdge(edge, spinMirror));
        EXPECT_NE(edgeJoining(mesh, v[2], v[4]), nullptr);
        if (spinMirror) {
            EXPECT_NE(edgeJoining(mesh, v[0], v[4]), nullptr);
            EXPECT_EQ(edgeJoining(mesh, v[1], v[5]), nullptr);
            EXPECT_TRUE(checkMirrorPartners(mesh));
        } else {
            EXPECT_NE(edgeJoining(mesh, v[1], v[5]), nullptr);
        }
        EXPECT_TRUE(checkTopology(mesh, kLinks));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}
