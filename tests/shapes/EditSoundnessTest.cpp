// Short edit sequences that used to break the mesh: each edit now either
// leaves a sound base and sound levels or refuses and changes nothing.

#include <functional>

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/EditSequences.h"
#include "tests/support/MeshFixtures.h"

using namespace shapetest;
using zarn::test::arrayOf;
using zarn::test::checkSoundShape;
using zarn::test::edgeJoining;
using zarn::test::MeshSnapshot;
using zarn::test::vertexAt;

namespace {

bool spin(Shape& s, int edge) { return s.spinEdge(s.edges[edge], true); }

bool bevel(Shape& s, int edge)
{
    TransformSet set;
    return s.bevelEdges(arrayOf<Edge*>({s.edges[edge]}), &set);
}

bool deleteEdge(Shape& s, Edge* e)
{
    s.deleteEdges(arrayOf<Edge*>({e}));
    return true;
}

} // namespace

// On a cube at level 2 (edges numbered as the mesh numbers them at each
// step): the setup edits, then the edit under test with its result, and the
// base it leaves.
TEST(EditSoundness, EditsOnACubeLeaveASoundMeshOrRefuse)
{
    struct Case {
        const char* name;
        std::function<void(Shape&)> setup;
        std::function<bool(Shape&)> edit;
        bool result;
        int vertices, edges, faces;
    };
    const Case cases[] = {
        // the second spin would join two vertices that an edge of the
        // cube's top face already joins
        {"spin edge 11, then spin edge 8", [](Shape& s) { ASSERT_TRUE(spin(s, 11)); },
         [](Shape& s) { return spin(s, 8); }, false, 8, 12, 6},
        // the first spin leaves a vertex of two edges; bevelling one of them
        // puts both strip corners there on the slide vertex of the other
        {"spin edge 10, then bevel edge 5", [](Shape& s) { ASSERT_TRUE(spin(s, 10)); },
         [](Shape& s) { return bevel(s, 5); }, true, 10, 16, 8},
        // the second deletion leaves a vertex of one edge inside the merged
        // face: the spike goes, and the vertex with it
        {"delete edge 1, then delete edge 0", [](Shape& s) { deleteEdge(s, s.edges[1]); },
         [](Shape& s) { return deleteEdge(s, s.edges[0]); }, true, 7, 9, 4},
        {"append a polygon through a vertex twice", [](Shape&) {},
         [](Shape& s) {
             s.appendPolygon(arrayOf<Vertex*>({s.vertices[0], s.vertices[1], s.vertices[0], s.vertices[6]}));
             return false;
         },
         false, 8, 12, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = newShape();
        zarn::test::buildCube(*s);
        s->numberElements();
        s->recompute(true, false, -1);
        s->setSubdivisionLevel(2);
        c.setup(*s);
        s->numberElements();
        const MeshSnapshot before(*s);
        EXPECT_EQ(c.edit(*s), c.result);
        if (!c.result) {
            EXPECT_TRUE(before.matches(*s));
        }
        EXPECT_TRUE(checkSoundShape(*s));
        EXPECT_EQ(s->vertices.count, c.vertices);
        EXPECT_EQ(s->edges.count, c.edges);
        EXPECT_EQ(s->faces.count, c.faces);
    }
}

// A tube of four quads: once two pairs are merged, the two faces share two
// edges that do not touch. Deleting one merges them into a face that would
// run along the other twice; that edge is cut out and the face becomes a
// ring: the top loop as its contour and the bottom loop as a hole.
TEST(EditSoundness, DeletingAnEdgeCutsOutTheEdgeTheMergedFaceWouldRunTwice)
{
    ShapePtr s = newShape();
    zarn::test::buildTube(*s, 4, 1);
    s->numberElements();
    s->setSubdivisionLevel(1);
    auto vertical = [&](int k) { return edgeJoining(*s, s->vertices[k], s->vertices[4 + k]); };
    deleteEdge(*s, vertical(1));
    deleteEdge(*s, vertical(3));
    ASSERT_EQ(s->faces.count, 2);
    Edge* other = vertical(2);
    deleteEdge(*s, vertical(0));
    ASSERT_EQ(s->faces.count, 1);
    EXPECT_EQ(s->faces[0]->holes.count, 1);
    EXPECT_EQ(s->faces[0]->corners.count + s->faces[0]->holes[0].corners.count, 8);
    EXPECT_LT(s->edges.indexOf(other), 0);
    EXPECT_EQ(s->edges.count, 8);
    EXPECT_TRUE(checkSoundShape(*s));
}

// A fin on an edge of a cube gives the edge three faces; a region extrude of
// faces along it would leave the fin on the old vertices while the region
// moves, so it is refused and nothing changes.
TEST(EditSoundness, RegionExtrudeAtANonManifoldEdgeIsRefused)
{
    ShapePtr s = newShape();
    zarn::test::buildCube(*s);
    s->numberElements();
    Vertex* a = vertexAt(*s, -1, -1, -1);
    Vertex* b = vertexAt(*s, 1, -1, -1);
    Vertex* tip = s->addVertex(0.0f, -2.0f, -2.0f);
    s->appendPolygon(arrayOf<Vertex*>({a, b, tip}));
    Edge* fin = edgeJoining(*s, a, b);
    ASSERT_EQ(fin->faces.count, 3);
    s->setSubdivisionLevel(1);
    s->numberElements();
    const MeshSnapshot before(*s);
    Array<Face*> region;
    for (int i = 0; i < fin->faces.count; ++i)
        if (fin->faces[i]->corners.count == 4)
            region.append(fin->faces[i]);
    s->extrudeFacesTogether(region, nullptr);
    EXPECT_TRUE(before.matches(*s));
    EXPECT_TRUE(checkSoundShape(*s));
}
