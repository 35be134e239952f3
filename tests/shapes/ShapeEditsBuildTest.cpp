/*
 * Checks that editing a base mesh while level 2 is shown gives the same surface as making the edit
 * first and subdividing afterwards. Each case builds two shapes with the same functions and
 * differs only in when the level is set. The edited shape must also keep its level and pass the
 * topology, orientation and level checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mesh/Face.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;
using shapetest::newShape;
using shapetest::ShapePtr;

namespace {

// Finds a face by its centre and requires a normal mostly along X, so a side face centred at the
// same x is not taken. Returns null if none fits.
Face* faceAtX(Shape& shape, float x)
{
    for (int i = 0; i < shape.faces.count; ++i) {
        Face* f = shape.faces[i];
        if (std::fabs(f->centroid().x - x) < 1e-6f && std::fabs(contourNormal(f).x) > 0.5f)
            return f;
    }
    return nullptr;
}

// The level mesh positions of two shapes agree.
void expectSameLevel(Shape& a, Shape& b) { EXPECT_TRUE(zarn::test::sameLevelSurface(a, b, 1e-5f)); }

} // namespace

// Each edit at level 2 leaves levels that pass the level checks and match
// the levels of the edited base built afresh.
TEST(ShapeEditsBuild, EditsAtLevelTwoKeepTheLevels)
{
    struct Case {
        const char* name;
        std::function<void(Shape&)> build;
        std::function<void(Shape&)> edit;
        int newFaces;
    };
    auto twoBoxes = [](Shape& s) { buildSeparateHalves(s); };
    auto tube = [](Shape& s) { buildTube(s, 6, 2); };
    // Bridging two boxes removes the two facing quads and adds four walls, a net gain of 2.
    const Case cases[] = {
        {"bridge the facing faces of two boxes", twoBoxes,
         [](Shape& s) { EXPECT_TRUE(s.bridgeFaces(faceAtX(s, 1.0f), faceAtX(s, -1.0f))); }, 2},
        {"bridge the border loops of a tube's ends", tube,
         [](Shape& s) {
             // Edges with a single face are the borders, so the list holds both end loops
             // together.
             Array<Edge*> list;
             for (int i = 0; i < s.edges.count; ++i) {
                 if (s.edges[i]->faces.count == 1)
                     list.append(s.edges[i]);
             }
             EXPECT_TRUE(s.bridgeEdges(list));
         },
         6},
        {"fill a hole", tube, [](Shape& s) { s.fillHole(edgeJoining(s, s.vertices[0], s.vertices[1]), 0); }, 1},
        {"append a polygon", tube,
         [](Shape& s) {
             Vertex* apex = s.addVertex(0.0f, 0.0f, -1.0f);
             s.appendPolygon(arrayOf<Vertex*>({s.vertices[0], s.vertices[1], apex}));
         },
         1},
        {"append edges", tube,
         [](Shape& s) {
             // Only edges are added here, so the face count must not change.
             Vertex* apex = s.addVertex(0.0f, 0.0f, -1.0f);
             s.appendEdges(arrayOf<Vertex*>({s.vertices[0], apex, s.vertices[3]}));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = newShape();
        c.build(*shape);
        shape->setSubdivisionLevel(2);
        // Counts the base faces, not those of the displayed level.
        const int faces = shape->faces.count;
        c.edit(*shape);
        EXPECT_EQ(shape->faces.count, faces + c.newFaces);
        EXPECT_EQ(shape->subdivision.currentLevel, 2);
        EXPECT_TRUE(checkTopology(*shape));
        EXPECT_TRUE(checkOrientation(*shape));
        EXPECT_TRUE(checkLevels(*shape));

        ShapePtr fresh = newShape();
        c.build(*fresh);
        c.edit(*fresh);
        // Here the level is set after the edit, so these levels are built from the finished base.
        fresh->setSubdivisionLevel(2);
        expectSameLevel(*shape, *fresh);
    }
}
