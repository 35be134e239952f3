/*
 * Appends polygons and edge chains to small grids and to a mirrored bar, then compares the mesh
 * with its state before the call. The polygon tests cover refusal of a covered face, reuse of a
 * border edge, a third face on an edge, and mirrored building. The chain test runs one table
 * through appendEdges with symmetry off and on. State to compare against has to be read after the
 * fixture is built and before the append. New corners enter either through addVertex or as loose
 * pool vertices that the append takes into the mesh.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

const Point3D kOrigin;
const Point3D kNormalX(1.0f, 0.0f, 0.0f);

// The cut bar paired on x = 0 with symmetry on.
void buildSymmetricBar(InnerShape& mesh)
{
    buildCutBar(mesh);
    mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
    // The bit is or-ed in, so display bits set earlier keep their value.
    mesh.display |= DisplayFlags::Symmetry;
}

} // namespace

TEST(EditAppend, PolygonCoveringAnExistingFaceIsRefused)
{
    // grid 2x1: vertices 0 1 2 along y = 0, 3 4 5 along y = 1
    struct Case {
        const char* name;
        std::initializer_list<int> list;
        bool adds;
    };
    // The first quad has corners 0 1 4 3, and a list holding all four is refused whatever its
    // order or extra vertices. The list 0 1 4 lacks corner 3, so it is added and the count goes
    // from 2 to 3. The list 0 4 is too short for a face.
    const Case cases[] = {
        {"the face's own order", {0, 1, 4, 3}, false},
        {"reversed", {3, 4, 1, 0}, false},
        {"another start", {4, 3, 0, 1}, false},
        {"crossed order", {0, 4, 1, 3}, false},
        {"with further vertices", {0, 1, 2, 5, 4, 3}, false},
        {"three corners of a quad", {0, 1, 4}, true},
        {"two vertices", {0, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 2, 1);
        const MeshSnapshot before(mesh);
        const int revision = mesh.revision;
        mesh.appendPolygon(verticesAt(mesh, c.list));
        if (c.adds) {
            EXPECT_EQ(mesh.faces.count, 3);
            EXPECT_TRUE(checkTopology(mesh));
        } else {
            EXPECT_TRUE(before.matches(mesh));
            // A refused append still raises the revision by exactly one, so a changed revision
            // alone does not prove changed geometry.
            EXPECT_EQ(mesh.revision, revision + 1);
        }
    }
}

TEST(EditAppend, QuadOnABorderEdgeSharesItAgainstItsNeighbour)
{
    // grid 1x1 (vertices 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1)) and two loose
    // points at x = 2, appended in both windings
    const std::vector<std::vector<int>> orders = {{1, 4, 5, 3}, {3, 5, 4, 1}};
    // The first order runs counter-clockwise seen from +z, the second clockwise. Both have to give
    // the same result, so the new face takes its winding from the neighbour and not from the list.
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(order[0]);
        InnerShape mesh;
        buildGrid(mesh, 1, 1);
        Array<Vertex*> list;
        Vertex* loose[2] = {new (ObjectPool<Vertex>::allocate()) Vertex(2.0f, 0.0f, 0.0f),
                            new (ObjectPool<Vertex>::allocate()) Vertex(2.0f, 1.0f, 0.0f)};
        // Indices below 4 name grid vertices; 4 and 5 pick loose[0] and loose[1].
        for (int i : order)
            list.append(i < 4 ? mesh.vertices[i] : loose[i - 4]);
        Face* old = mesh.faces[0];
        // Fetched before the append, so the pointer comparison below shows that this very edge was
        // reused and not replaced by an equal one.
        Edge* shared = edgeJoining(mesh, mesh.vertices[1], mesh.vertices[3]);

        mesh.appendPolygon(list);

        ASSERT_EQ(mesh.faces.count, 2);
        EXPECT_EQ(mesh.vertices.count, 6); // the loose points are adopted
        // The grid quad has 4 edges and the new quad brings 3, as its fourth side is the shared
        // edge.
        EXPECT_EQ(mesh.edges.count, 7);
        EXPECT_EQ(edgeJoining(mesh, mesh.vertices[1], mesh.vertices[3]), shared);
        EXPECT_EQ(shared->faces.count, 2);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
        EXPECT_GT(mesh.faces[1]->normal.z, 0.99f);
        EXPECT_EQ(mesh.faces[0], old);
    }
}

TEST(EditAppend, PolygonAlongAnEdgeWithTwoFacesGivesItAThird)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    Vertex* top = mesh.addVertex(1.0f, 0.5f, 1.0f);
    // Edge 1-4 already lies between the two grid quads, so the triangle makes it a three-face
    // edge. Orientation is not checked here: of three faces on one edge, at least two must run
    // along it in the same direction.
    mesh.appendPolygon(arrayOf<Vertex*>({mesh.vertices[1], mesh.vertices[4], top}));
    EXPECT_EQ(edgeJoining(mesh, mesh.vertices[1], mesh.vertices[4])->faces.count, 3);
    EXPECT_TRUE(checkTopology(mesh));
}

TEST(EditAppend, SymmetryAddsTheMirrorFace)
{
    // a triangle hanging off the bar at x < 0: its two new points get
    // partners at x > 0 and the mirror triangle appears there
    InnerShape mesh;
    buildSymmetricBar(mesh);
    // Counted before p and q are added, so the expected four new vertices are p, q and their two
    // partners. Corner a brings none, since vertex 8 is already its partner.
    const int vertices = mesh.vertices.count;
    const int faces = mesh.faces.count;
    Vertex* a = mesh.vertices[0]; // (-1, -0.5, -0.5)
    Vertex* p = mesh.addVertex(-2.0f, -0.5f, -0.5f);
    Vertex* q = mesh.addVertex(-2.0f, 0.5f, -0.5f);

    mesh.appendPolygon(arrayOf<Vertex*>({a, p, q}));

    EXPECT_EQ(mesh.faces.count, faces + 2);
    EXPECT_EQ(mesh.vertices.count, vertices + 4);
    Vertex* pm = vertexAt(mesh, 2.0f, -0.5f, -0.5f);
    Vertex* qm = vertexAt(mesh, 2.0f, 0.5f, -0.5f);
    ASSERT_NE(pm, nullptr);
    ASSERT_NE(qm, nullptr);
    // One link is read from the x < 0 side and the other from the x > 0 side, so both directions
    // of the pairing are covered.
    EXPECT_EQ(p->mirror, pm);
    EXPECT_EQ(qm->mirror, q);
    Face* mirrored = faceThrough(mesh, {mesh.vertices[8], pm, qm});
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->mirror, faceThrough(mesh, {a, p, q}));
    EXPECT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
    EXPECT_TRUE(checkMirrorPartners(mesh));
}

TEST(EditAppend, SymmetricPolygonIsBuiltOnce)
{
    // a quad across the plane whose corners are each other's partners
    InnerShape mesh;
    buildSymmetricBar(mesh);
    const int faces = mesh.faces.count;
    // Vertices 0 and 8 are partners, as are 3 and 11, so mirroring the list gives the same four
    // corners. The face count therefore grows by one and not by two.
    mesh.appendPolygon(verticesAt(mesh, {0, 8, 11, 3}));
    EXPECT_EQ(mesh.faces.count, faces + 1);
    EXPECT_TRUE(checkTopology(mesh));
    EXPECT_TRUE(checkMirrorPartners(mesh));
}

TEST(EditAppend, EdgeChains)
{
    struct Case {
        const char* name;
        bool symmetry;
        // returns the chain to append
        std::function<Array<Vertex*>(InnerShape&)> chain;
        // Both counts include the mirror side. In the symmetric case one new point and its partner
        // make 2 vertices, and the edge and its mirror make 2 edges.
        int newVertices;
        int newEdges;
    };
    const Case cases[] = {
        {"along existing edges nothing is added", false,
         [](InnerShape& m) {
             return verticesAt(m, {0, 1, 2, 5});
         },
         0, 0},
        {"through new points they are adopted", false,
         [](InnerShape& m) {
             return arrayOf<Vertex*>({m.vertices[2], new (ObjectPool<Vertex>::allocate()) Vertex(3, 0, 0),
                                      new (ObjectPool<Vertex>::allocate()) Vertex(3, 1, 0)});
         },
         2, 2},
        {"a single vertex adds nothing", false, [](InnerShape& m) { return verticesAt(m, {0}); }, 0, 0},
        {"with symmetry the mirror chain follows", true,
         [](InnerShape& m) {
             return arrayOf<Vertex*>({m.vertices[0], new (ObjectPool<Vertex>::allocate()) Vertex(-2, -1, -1)});
         },
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        if (c.symmetry)
            buildSymmetricBar(mesh);
        else
            buildGrid(mesh, 2, 1);
        // Read before c.chain runs. The chain functions only allocate loose vertices, so growth of
        // the mesh comes from appendEdges.
        const int vertices = mesh.vertices.count;
        const int edges = mesh.edges.count;
        const int revision = mesh.revision;
        mesh.appendEdges(c.chain(mesh));
        EXPECT_GT(mesh.revision, revision);
        EXPECT_EQ(mesh.vertices.count, vertices + c.newVertices);
        EXPECT_EQ(mesh.edges.count, edges + c.newEdges);
        EXPECT_TRUE(checkTopology(mesh));
        if (c.symmetry) {
            EXPECT_NE(edgeJoining(mesh, mesh.vertices[8], vertexAt(mesh, 2, -1, -1)), nullptr);
            EXPECT_TRUE(checkMirrorPartners(mesh));
        }
    }
}
