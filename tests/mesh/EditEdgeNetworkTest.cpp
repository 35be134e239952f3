/*
 * Checks that the cells of a network of bare edges are closed into one face each. The first test
 * builds small stroke grids, two of them with a face already in place, calls facesFromEdgeNetwork
 * with a corner limit and compares element counts, vertex sets, topology and orientation. The
 * second test takes one 2 x 2 grid and checks where the faces lie and how many of them each edge
 * lists.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Strokes along the lines of a columns x rows grid in z = 0: vertices and
// edges only; vertex (i, j) at index gridIndex(columns, i, j).
void buildStrokeGrid(InnerShape& mesh, int columns, int rows)
{
    // Rows run in the outer loop, so indices grow along x first: with 2 columns, vertex (1, 1) is
    // number 4. The tests below name vertices by these numbers.
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i)
            mesh.addVertex(float(i), float(j), 0.0f);
    auto at = [columns](int i, int j) { return gridIndex(columns, i, j); };
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i < columns; ++i)
            mesh.addEdge(at(i, j), at(i + 1, j));
    for (int i = 0; i <= columns; ++i)
        for (int j = 0; j < rows; ++j)
            mesh.addEdge(at(i, j), at(i, j + 1));
    mesh.rebuildTopology(false);
}

// Sorting by address removes both the start corner and the winding, so two faces over the same
// cell compare equal even when they run in opposite directions.
std::vector<Vertex*> vertexSet(const Face* f)
{
    std::vector<Vertex*> set;
    for (int k = 0; k < f->corners.count; ++k)
        set.push_back(f->corners[k].vertex);
    std::sort(set.begin(), set.end());
    return set;
}

} // namespace

TEST(EditEdgeNetwork, CellsBecomeFaces)
{
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> build;
        int limit;
        int faces;   // after the call
        int corners; // of every face
    };
    // The limit of 8 in the first case would admit the eight-cornered rim by size, so its absence
    // has to come from something other than the limit. With limit 3 even a four-cornered cell is
    // too large.
    const Case cases[] = {
        {"2 x 2 grid: four quads, the outer cycle of eight stays open", [](InnerShape& m) { buildStrokeGrid(m, 2, 2); },
         8, 4, 4},
        {"2 x 1 grid: two quads, not the six-cornered outside", [](InnerShape& m) { buildStrokeGrid(m, 2, 1); }, 6, 2,
         4},
        {"a lone loop: one face, not both sides", [](InnerShape& m) { buildStrokeGrid(m, 1, 1); }, 6, 1, 4},
        {"cells above the limit stay open", [](InnerShape& m) { buildStrokeGrid(m, 2, 2); }, 3, 0, 0},
        {"an existing face is not made again",
         [](InnerShape& m) {
             buildStrokeGrid(m, 2, 2);
             // Vertices 0, 1, 4, 3 form the cell at the origin, so three new faces bring the total
             // to four.
             m.addFace(arrayOf<int>({0, 1, 4, 3}));
             m.rebuildTopology(false);
             m.recompute(true, false, -1);
         },
         6, 4, 4},
        {"an existing face wound the other way is not made again",
         [](InnerShape& m) {
             buildStrokeGrid(m, 2, 2);
             m.addFace(arrayOf<int>({0, 3, 4, 1}));
             m.rebuildTopology(false);
             m.recompute(true, false, -1);
         },
         6, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        c.build(mesh);
        // A nonzero mode set beforehand gives the check for 0 its meaning, also in the case where
        // no face is made.
        mesh.setShadeMode(1);
        const int vertices = mesh.vertices.count;
        const int edges = mesh.edges.count;
        mesh.facesFromEdgeNetwork(c.limit);
        EXPECT_EQ(mesh.shadeMode(), 0);
        ASSERT_EQ(mesh.faces.count, c.faces);
        EXPECT_EQ(mesh.vertices.count, vertices);
        EXPECT_EQ(mesh.edges.count, edges);
        for (int i = 0; i < mesh.faces.count; ++i) {
            EXPECT_EQ(mesh.faces[i]->corners.count, c.corners);
            for (int j = 0; j < i; ++j)
                EXPECT_NE(vertexSet(mesh.faces[i]), vertexSet(mesh.faces[j])) << "faces " << j << " and " << i;
        }
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditEdgeNetwork, GridCellsCoverTheirSquares)
{
    InnerShape mesh;
    buildStrokeGrid(mesh, 2, 2);
    mesh.facesFromEdgeNetwork(6);
    ASSERT_EQ(mesh.faces.count, 4);
    // each cell once, each inner edge between two cells, the rim on one
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const int v = j * 3 + i;
            EXPECT_NE(
                faceThrough(mesh, {mesh.vertices[v], mesh.vertices[v + 1], mesh.vertices[v + 4], mesh.vertices[v + 3]}),
                nullptr)
                << "cell " << i << ", " << j;
        }
    for (int i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges[i];
        // An edge is on the rim if both ends share x or y at 0 or 2. Edge 1-4 has x = 1 at both
        // ends and y from 0 to 1, so it must list two faces.
        const bool rim = (e->start->x == e->end->x && (e->start->x == 0 || e->start->x == 2)) ||
                         (e->start->y == e->end->y && (e->start->y == 0 || e->start->y == 2));
        EXPECT_EQ(e->faces.count, rim ? 1 : 2) << "edge " << i;
    }
}
