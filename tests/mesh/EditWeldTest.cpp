/*
 * Builds small meshes, welds vertices or merges edges and faces in them, and compares the outcome
 * with positions, counts and corner cycles worked out by hand. A weld test gathers the vertices as
 * pointers from the mesh's vertex array, and weldVertices then changes the mesh in place. The
 * pointers taken beforehand tell which vertex survived, since array positions shift when a vertex
 * goes. The symmetry tests calculate the mirror partners and set the symmetry display flag before
 * they weld. Apart from the large random cloud, the results also go through checkTopology.
 */
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Together with kNormalX this gives the plane x = 0, across which the symmetry tests pair their
// vertices.
const Point3D kOrigin;
const Point3D kNormalX(1.0f, 0.0f, 0.0f);

// Looks for the pointer, not for a vertex at the same position. The array holds non-const
// pointers, hence the cast.
bool inMesh(const InnerShape& mesh, const Vertex* v) { return mesh.vertices.indexOf(const_cast<Vertex*>(v)) >= 0; }

// Makes the flag's fate visible after a weld: a survivor moved to the centroid comes out
// unselected, while the survivor in the chain row stays selected.
void selectAll(InnerShape& mesh)
{
    for (int i = 0; i < mesh.vertices.count; ++i)
        mesh.vertices[i]->flags |= ElementFlags::Selected;
}

} // namespace

TEST(EditWeld, WeldTable)
{
    // build fills an empty mesh, list picks the vertices in weld order, and check gets the list
    // that was passed, so l[k] is the vertex picked by entry k, whether it survived or not.
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> build;
        // An initializer_list does not own its numbers. Brace-initializing cases directly keeps
        // the backing array alive as long as cases itself; giving Case a constructor would end
        // that and leave the loop below reading a dead array.
        std::initializer_list<int> list; // positions in the vertex array
        float tolerance;
        std::function<void(InnerShape&, const Array<Vertex*>&)> check;
    };
    const Case cases[] = {
        {"tolerance 0 collapses to the centroid, onto the last listed vertex",
         [](InnerShape& m) {
             // The centroid is ((0 + 2 + 1) / 3, (0 + 0 + 3) / 3) = (1, 1).
             m.addVertex(0, 0, 0);
             m.addVertex(2, 0, 0);
             m.addVertex(1, 3, 0);
             m.addFace(arrayOf<int>({0, 1, 2}));
             m.rebuildTopology(false);
         },
         {0, 1, 2},
         0.0f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             ASSERT_EQ(m.vertices.count, 1);
             EXPECT_EQ(m.vertices[0], l[2]);
             EXPECT_TRUE(pointNear(l[2], 1, 1, 0, 1e-6f));
             EXPECT_FALSE(l[2]->flags & ElementFlags::Selected);
             EXPECT_EQ(m.faces.count, 0);
             EXPECT_EQ(m.edges.count, 0);
         }},
        {"two vertices with a tolerance: the first onto the second, whatever the distance",
         [](InnerShape& m) { buildGrid(m, 10, 1); },
         {0, 10},
         0.5f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             // Vertex 10 is at (10, 0, 0), far beyond the tolerance of 0.5, yet the pair is
             // welded. l[1] keeps its own place instead of moving to the midpoint, and 22 vertices
             // become 21.
             EXPECT_FALSE(inMesh(m, l[0]));
             ASSERT_TRUE(inMesh(m, l[1]));
             EXPECT_TRUE(pointNear(l[1], 10, 0, 0, 1e-6f));
             EXPECT_EQ(m.vertices.count, 21);
             // The first quad now reaches across to the far vertex where it had (0, 0, 0).
             EXPECT_NE(faceThrough(m, {l[1], vertexAt(m, 1, 0, 0), vertexAt(m, 1, 1, 0), vertexAt(m, 0, 1, 0)}),
                       nullptr);
         }},
        {"chain within the tolerance: B onto A, C stays apart",
         [](InnerShape& m) {
             m.addVertex(0, 0, 0);
             m.addVertex(0.008f, 0, 0);
             m.addVertex(0.016f, 0, 0);
         },
         {0, 1, 2},
         0.01f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             // A to B is 0.008, within 0.01; A to C is 0.016, outside. B to C would be 0.008
             // again, but B is already gone when its turn comes, so it cannot pull C in.
             ASSERT_EQ(m.vertices.count, 2);
             EXPECT_EQ(m.vertices[0], l[0]);
             EXPECT_EQ(m.vertices[1], l[2]);
             EXPECT_TRUE(pointNear(l[0], 0, 0, 0, 1e-6f));
             EXPECT_TRUE(pointNear(l[2], 0.016f, 0, 0, 1e-6f));
             EXPECT_TRUE(l[0]->flags & ElementFlags::Selected);
             EXPECT_FALSE(l[1]->flags & ElementFlags::Selected);
         }},
        {"the two ends of a quad edge: both quads become triangles",
         [](InnerShape& m) { buildGrid(m, 2, 1); },
         {1, 4},
         0.0f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             // Vertices 1 and 4 are (1, 0) and (1, 1), the ends of the edge both quads share. That
             // edge vanishes, so 7 edges become 6 and each quad loses one corner.
             EXPECT_TRUE(pointNear(l[1], 1, 0.5f, 0, 1e-6f));
             ASSERT_EQ(m.faces.count, 2);
             EXPECT_EQ(m.faces[0]->corners.count, 3);
             EXPECT_EQ(m.faces[1]->corners.count, 3);
             EXPECT_EQ(m.vertices.count, 5);
             EXPECT_EQ(m.edges.count, 6);
             EXPECT_NE(edgeJoining(m, vertexAt(m, 0, 0, 0), l[1]), nullptr);
         }},
        {"opposite corners of a quad: the contour through one vertex twice splits and both parts go",
         [](InnerShape& m) { buildGrid(m, 1, 1); },
         {3, 0},
         0.0f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             // With W for the welded vertex the contour reads W, (1, 0), W, (0, 1). Cutting it at
             // W leaves two parts of two corners, too few for a face; the vertices stay behind
             // without one.
             EXPECT_TRUE(pointNear(l[1], 0.5f, 0.5f, 0, 1e-6f));
             EXPECT_EQ(m.faces.count, 0);
             EXPECT_EQ(m.vertices.count, 3);
         }},
        {"two corners of a hole: the hole through one vertex twice parts there, its spike goes",
         [](InnerShape& m) {
             // The outline takes positions 0 to 3 and the hole 4 to 8, so the list names (2, 2)
             // and (4, 4).
             buildFlatFace(m, {{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{{2, 2}, {2, 4}, {4, 4}, {4, 2}, {3, 1}}});
         },
         {4, 6},
         0.0f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             EXPECT_TRUE(pointNear(l[1], 3, 3, 0, 1e-6f));
             ASSERT_EQ(m.faces.count, 1);
             ASSERT_EQ(m.faces[0]->holes.count, 1);
             // The hole ran W, (2, 4), W, (4, 2), (3, 1). Cutting at W drops the two-corner spike
             // to (2, 4) and keeps the triangle. Edges: 4 of the outline, 3 of the hole and 1 of
             // the spike.
             EXPECT_TRUE(sameCycle(contour(&m.faces[0]->holes[0]), {l[1], vertexAt(m, 4, 2, 0), vertexAt(m, 3, 1, 0)}));
             EXPECT_EQ(m.edges.count, 8); // the spike's edge stays, without faces
         }},
        {"an outline edge onto a hole edge run the same way: the face folded onto itself goes",
         [](InnerShape& m) {
             buildFlatFace(m, {{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{{2, 2}, {2, 4}, {4, 4}, {4, 2}}});
             // (0, 0) onto (2, 4) first: the hole touches the outline there
             m.weldVertices(arrayOf<Vertex*>({m.vertices[0], m.vertices[5]}), 0.0f);
             // The weld took position 0 out of the array and the rest moved down by one, so the
             // row's 0 is now (6, 0) and its 5 is (4, 4).
             ASSERT_EQ(m.faces.count, 1);
         },
         {0, 5},
         0.0f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             // (6, 0) onto (4, 4): the outline and the hole both run from
             // (1, 2) to (5, 2)
             EXPECT_TRUE(pointNear(l[1], 5, 2, 0, 1e-6f));
             EXPECT_EQ(m.faces.count, 0);
             EXPECT_EQ(m.vertices.count, 6);
             // Outline and hole had 4 edges each and now share the one from (1, 2) to (5, 2): 4 +
             // 4 - 1 = 7.
             EXPECT_EQ(m.edges.count, 7);
         }},
        {"a listed vertex from another mesh is ignored",
         [](InnerShape& m) { buildGrid(m, 1, 1); },
         {0, -1},
         0.0f,
         [](InnerShape& m, const Array<Vertex*>& l) {
             EXPECT_EQ(m.vertices.count, 4);
             EXPECT_EQ(m.faces.count, 1);
             // Counting the foreign vertex (5, 5, 5) would have moved this one to (2.5, 2.5, 2.5).
             EXPECT_TRUE(pointNear(l[0], 0, 0, 0, 1e-6f));
         }},
    };
    // A negative entry in a row's list picks this mesh's vertex.
    InnerShape stranger;
    stranger.addVertex(5, 5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        c.build(mesh);
        // Selecting has to follow build, because one row already welds there and a weld can change
        // the flag.
        selectAll(mesh);
        Array<Vertex*> list;
        for (int i : c.list)
            list.append(i < 0 ? stranger.vertices[0] : mesh.vertices[i]);
        // The weld must leave the caller's list as it was: the checks read it by position,
        // including entries that have left the mesh.
        const Array<Vertex*> given(list);
        const int revision = mesh.revision;
        mesh.weldVertices(list, c.tolerance);
        // The revision has to rise in each row, even where the foreign vertex leaves nothing to
        // join.
        EXPECT_GT(mesh.revision, revision);
        ASSERT_EQ(list.count, given.count);
        for (int i = 0; i < list.count; ++i)
            EXPECT_EQ(list[i], given[i]);
        // A failed ASSERT in check returns from the lambda alone, so the topology and loop checks
        // below still run for that row.
        c.check(mesh, list);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkLoops(mesh));
    }
}

TEST(EditWeld, MirrorPairLandsOnThePlane)
{
    // with the tolerance 0 or a pair tolerance, a vertex and its partner
    // become one vertex on the plane
    for (float tolerance : {0.0f, 0.5f}) {
        SCOPED_TRACE(tolerance);
        InnerShape mesh;
        buildCutBar(mesh);
        mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
        mesh.display |= DisplayFlags::Symmetry;
        Vertex* a = mesh.vertices[1]; // (-1, -0.5, 0.5)
        Vertex* b = a->mirror;
        ASSERT_NE(b, nullptr);
        // A vertex on the plane is its own partner and would leave nothing to weld.
        ASSERT_NE(b, a);
        mesh.weldVertices(arrayOf<Vertex*>({a, b}), tolerance);
        EXPECT_FALSE(inMesh(mesh, a));
        ASSERT_TRUE(inMesh(mesh, b));
        // In the table a pair with a tolerance ends at the second vertex's place. Here both
        // tolerances must give x = 0, the middle of -1 and 1; left at x = 1, b could not be its
        // own mirror.
        EXPECT_TRUE(pointNear(b, 0, -0.5f, 0.5f, 1e-6f));
        EXPECT_EQ(b->mirror, b);
        EXPECT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
    }
}

TEST(EditWeld, SymmetricListsCollapseOnBothSides)
{
    // a face's corners on one side collapse there and on the mirror side;
    // two corners listed with their partners collapse as one list onto the
    // plane, leaving no referenced vertex outside the array
    struct Case {
        const char* name;
        bool withPartners;
        int vertices; // left of 16
        bool onPlane;
    };
    // Four corners into one removes 3 vertices on the listed side and 3 on the mirror side: 16 - 3
    // - 3 = 10. Two vertices with their partners form a single list of four: 16 - 3 = 13.
    const Case cases[] = {{"one side's top face", false, 10, false},
                          {"two vertices and their partners", true, 13, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildSeparateHalves(mesh);
        mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
        mesh.display |= DisplayFlags::Symmetry;
        Array<Vertex*> list;
        // The first 8 vertices are one half. z > 0 takes the four corners of its top face, and y >
        // 0 narrows them to two.
        for (int i = 0; i < 8; ++i)
            if (mesh.vertices[i]->z > 0.0f && (!c.withPartners || mesh.vertices[i]->y > 0.0f))
                list.append(mesh.vertices[i]);
        if (c.withPartners) {
            ASSERT_EQ(list.count, 2);
            list.append(list[0]->mirror);
            list.append(list[1]->mirror);
        }
        mesh.weldVertices(list, 0.0f);
        EXPECT_EQ(mesh.vertices.count, c.vertices);
        // With tolerance 0 the last listed vertex survives, as in the table's first row.
        Vertex* survivor = list[list.count - 1];
        ASSERT_TRUE(inMesh(mesh, survivor));
        if (c.onPlane) {
            EXPECT_NEAR(survivor->x, 0.0f, 1e-6f);
        }
        EXPECT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
    }
}

TEST(EditMerge, GroupsOfEdgesAndFacesCollapse)
{
    // two separate edges: two vertices, each at its edge's midpoint
    {
        InnerShape mesh;
        buildGrid(mesh, 3, 1);
        Edge* left = edgeJoining(mesh, vertexAt(mesh, 0, 0, 0), vertexAt(mesh, 0, 1, 0));
        Edge* right = edgeJoining(mesh, vertexAt(mesh, 3, 0, 0), vertexAt(mesh, 3, 1, 0));
        // The edges share no vertex, so they form two groups. Treated as one group they would meet
        // at (1.5, 0.5).
        mesh.mergeEdgesAndFaces(arrayOf<Edge*>({left, right}), Array<Face*>());
        EXPECT_EQ(mesh.vertices.count, 6);
        EXPECT_NE(vertexAt(mesh, 0, 0.5f, 0), nullptr);
        EXPECT_NE(vertexAt(mesh, 3, 0.5f, 0), nullptr);
        // The outer quads become triangles and the middle one stays a quad, so no face is lost.
        EXPECT_EQ(mesh.faces.count, 3);
        EXPECT_TRUE(checkTopology(mesh));
    }
    // one face of a cube collapses to its centroid: a pyramid-like solid
    // whose four side faces became triangles
    {
        InnerShape mesh;
        buildCube(mesh);
        Face* top = nullptr;
        for (int i = 0; i < mesh.faces.count; ++i)
            if (mesh.faces[i]->centroid().z > 0.9f)
                top = mesh.faces[i];
        ASSERT_NE(top, nullptr);
        mesh.mergeEdgesAndFaces(Array<Edge*>(), arrayOf<Face*>({top}));
        // Four of the 8 corners become one at (0, 0, 1): 8 - 3 = 5 vertices. The top itself goes,
        // leaving 6 - 1 = 5 faces.
        EXPECT_EQ(mesh.vertices.count, 5);
        EXPECT_NE(vertexAt(mesh, 0, 0, 1), nullptr);
        EXPECT_EQ(mesh.faces.count, 5);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkClosed(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditWeld, SplitOffPartKeepsTheMaterial)
{
    // hexagon A B C D E F; welding D onto A's place gives the contour
    // A B C A E F, which splits into the triangles A B C and A E F
    InnerShape mesh;
    const float xy[6][2] = {{0, 0}, {1, -1}, {2, -1}, {3, 0}, {2, 1}, {1, 1}};
    for (const auto& p : xy)
        mesh.addVertex(p[0], p[1], 0);
    mesh.addFace(arrayOf<int>({0, 1, 2, 3, 4, 5}));
    mesh.rebuildTopology(false);
    Material paint;
    mesh.faces[0]->material = &paint;
    Vertex* a = mesh.vertices[0];
    mesh.weldVertices(arrayOf<Vertex*>({mesh.vertices[3], a}), 0.0f);
    EXPECT_TRUE(pointNear(a, 1.5f, 0, 0, 1e-6f));
    ASSERT_EQ(mesh.faces.count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mesh.faces[i]->corners.count, 3);
        // Both parts must carry the material, the one that reuses the old face and the one split
        // off.
        EXPECT_EQ(mesh.faces[i]->material, &paint);
    }
    EXPECT_NE(faceThrough(mesh, {a, mesh.vertices[1], mesh.vertices[2]}), nullptr);
    // D has left the array, so E and F moved from positions 4 and 5 to 3 and 4.
    EXPECT_NE(faceThrough(mesh, {a, mesh.vertices[3], mesh.vertices[4]}), nullptr);
    EXPECT_TRUE(checkTopology(mesh));
    // paint is declared after mesh and so is destroyed before it. Clearing the pointers keeps the
    // faces from referring to a dead material while the mesh is torn down.
    mesh.faces[0]->material = nullptr;
    mesh.faces[1]->material = nullptr;
}

TEST(EditWeld, ToleranceWeldOfManyVerticesMatchesThePairLoop)
{
    // for i in list order and j after it, an alive j within the tolerance of
    // an alive i is welded onto i; checked against that loop on a cloud
    // large enough for the weld's cell search
    InnerShape mesh;
    unsigned seed = 12345;
    auto next = [&seed]() {
        // Unsigned arithmetic wraps instead of overflowing. The shift and mask then take 16 bits,
        // which the division maps to 0 up to and including 1.
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xffff) / 65535.0f;
    };
    const int n = 300;
    for (int i = 0; i < n; ++i)
        mesh.addVertex(next(), next(), next() * 0.2f);
    const float tolerance = 0.06f;
    // A copy of the pointers, because the weld removes entries from mesh.vertices.
    Array<Vertex*> list(mesh.vertices);

    std::vector<bool> alive(n, true);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // A vertex already welded away pulls in no others, as in the table's chain row.
            // Survivors do not move, so the loop can go on reading the original positions.
            if (!alive[i] || !alive[j])
                continue;
            const float dx = list[i]->x - list[j]->x;
            const float dy = list[i]->y - list[j]->y;
            const float dz = list[i]->z - list[j]->z;
            // The length is summed in double and rounded to float before the comparison; a pair
            // exactly at the tolerance counts as within it.
            if (float(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz)) <= tolerance)
                alive[j] = false;
        }
    Array<Vertex*> expected;
    for (int i = 0; i < n; ++i)
        if (alive[i])
            expected.append(list[i]);
    ASSERT_LT(expected.count, n - 20); // the cloud is dense enough to weld

    mesh.weldVertices(list, tolerance);
    ASSERT_EQ(mesh.vertices.count, expected.count);
    // The survivors must be the same objects in their old order, so matching positions alone would
    // not pass.
    for (int i = 0; i < expected.count; ++i)
        EXPECT_EQ(mesh.vertices[i], expected[i]) << i;
}
