// Shape versions of the extrusions, break, bevels and shell (levels kept in
// step, shapes registered with the TransformSet), and the offset directions.

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::checkOrientation;
using zarn::test::checkTopology;
using zarn::test::edgeJoining;
using zarn::test::expectSamePositions;
using zarn::test::facesAt;

namespace {

// The test runs each row twice: once on a shape that already shows its level and once on a plain
// one. So build must return an equal new shape on each call, and edit must find its elements from
// the shape it is given, by index or vertex pair, never from saved pointers.
struct EditCase {
    const char* name;
    std::function<ShapePtr()> build;
    std::function<bool(Shape&, TransformSet*)> edit; // false: the edit refused
    // Expected presence of the shape in the set's affectedShapes. Where it is true, the set must
    // also hold at least one vertex.
    bool registersShape;
};

const EditCase kEdits[] = {
    {"extrude a border edge", [] { return makeGrid(2, 2); },
     [](Shape& s, TransformSet*) {
         Array<Edge*> list, caps;
         // Vertices 0 and 1 are neighbours in the first row of the grid, so the edge has a face on
         // one side only.
         list.append(edgeJoining(s, s.vertices.data[0], s.vertices.data[1]));
         s.extrudeEdges(list, caps, 0);
         // One listed edge must give one cap; any other count makes the row report a refused edit.
         return caps.count == 1;
     },
     false},
    {"extrude a region", [] { return makeCube(); },
     [](Shape& s, TransformSet* set) {
         s.extrudeFacesTogether(facesAt(s, {0, 2}), set);
         return true;
     },
     true},
    {"extrude separately", [] { return makeCube(); },
     [](Shape& s, TransformSet* set) {
         // The same two faces as in the region case, so the rows differ only in whether the faces
         // move as a group or singly.
         s.extrudeFacesSeparately(facesAt(s, {0, 2}), set);
         return true;
     },
     true},
    {"break a vertex", [] { return makeCube(); },
     [](Shape& s, TransformSet*) {
         Array<Vertex*> list;
         list.append(s.vertices.data[0]);
         s.breakVertices(list);
         return true;
     },
     false},
    {"shell", [] { return makeCube(); }, [](Shape& s, TransformSet* set) { return s.shell(set); }, true},
    {"bevel edges", [] { return makeCube(); },
     [](Shape& s, TransformSet* set) {
         Array<Edge*> list;
         // Both edges end at vertex 0, so the bevel also has to resolve a corner where two
         // bevelled edges meet.
         list.append(edgeJoining(s, s.vertices.data[0], s.vertices.data[1]));
         list.append(edgeJoining(s, s.vertices.data[0], s.vertices.data[2]));
         return s.bevelEdges(list, set);
     },
     true},
    {"bevel vertices", [] { return makeCube(); },
     [](Shape& s, TransformSet* set) {
         Array<Vertex*> list;
         list.append(s.vertices.data[0]);
         // Vertices 0 and 7 are opposite corners of the cube and share no edge or face, so the two
         // bevels don't touch the same edge.
         list.append(s.vertices.data[7]);
         return s.bevelVertices(list, set);
     },
     true},
};

} // namespace

// At level 0 and level 2 every edit leaves a valid base, levels that match a
// fresh build of the edited base, and (for the dragged edits) the shape and
// a direction per new vertex in the set.
TEST(ShapeEditsExtrude, EditsKeepTheLevels)
{
    // Level 0 runs the edit with only the base displayed; level 2 runs it with refined meshes that
    // must follow the base.
    for (int level : {0, 2}) {
        for (const EditCase& c : kEdits) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(level);
            ShapePtr cube = c.build();
            cube->recompute(true, false, -1);
            cube->setSubdivisionLevel(level);
            TransformSet set;
            // Read after the level is set, so that only the edit itself can account for the
            // increase checked below.
            const int revision = cube->revision;
            EXPECT_TRUE(c.edit(*cube, &set));
            EXPECT_GT(cube->revision, revision);
            EXPECT_EQ(cube->subdivision.currentLevel, level);
            EXPECT_TRUE(checkTopology(*cube));
            EXPECT_TRUE(checkOrientation(*cube));
            EXPECT_TRUE(checkLevels(*cube));
            // Compared as a truth value, so a row fails both when the shape is missing from the
            // set and when it is there unexpectedly.
            EXPECT_EQ(set.affectedShapes.indexOf(cube.get()) >= 0, c.registersShape);
            // The two arrays run in parallel: direction i belongs to vertex i.
            EXPECT_EQ(set.directions.count, set.vertices.count);
            for (int i = 0; i < set.vertices.count; ++i)
                EXPECT_GE(cube->vertices.indexOf(set.vertices.data[i]), 0);
            if (c.registersShape) {
                // Without this, an edit that recorded no vertices would pass the count comparison
                // and the loop above.
                EXPECT_GT(set.vertices.count, 0);
            }

            ShapePtr fresh = c.build();
            fresh->recompute(true, false, -1);
            // A set of its own, because the first one holds vertices of the other shape.
            TransformSet freshSet;
            c.edit(*fresh, &freshSet);
            // Here the level comes after the edit, the reverse of the order above. The levels are
            // then built from the edited base alone and serve as the reference for those that were
            // updated in place.
            fresh->setSubdivisionLevel(level);
            EXPECT_TRUE(zarn::test::sameLevelSurface(*cube, *fresh, 1e-5f));
        }
    }
}

// A bevel of two shapes through one set keeps each shape's faces for the
// texture mapping after a move.
TEST(ShapeEditsExtrude, BevelKeepsTextureFacesPerShape)
{
    ShapePtr a = makeCube();
    ShapePtr b = makeCube(2.0f);
    a->recompute(true, false, -1);
    b->recompute(true, false, -1);
    // One list holds an edge of each shape and goes to both calls, so each bevel also sees an edge
    // that isn't its own. The loops below check that the faces recorded for a shape really belong
    // to it.
    Array<Edge*> list;
    list.append(edgeJoining(*a, a->vertices.data[0], a->vertices.data[1]));
    list.append(edgeJoining(*b, b->vertices.data[0], b->vertices.data[1]));
    TransformSet set;
    EXPECT_TRUE(a->bevelEdges(list, &set));
    EXPECT_TRUE(b->bevelEdges(list, &set));
    // Both lists are fetched after the second bevel, so a's entry is checked as b's bevel left it.
    const Array<Face*>* facesA = set.texCoordFacesOf(a.get());
    const Array<Face*>* facesB = set.texCoordFacesOf(b.get());
    ASSERT_NE(facesA, nullptr);
    ASSERT_NE(facesB, nullptr);
    EXPECT_GT(facesA->count, 0);
    EXPECT_GT(facesB->count, 0);
    for (int i = 0; i < facesA->count; ++i)
        EXPECT_GE(a->faces.indexOf(facesA->data[i]), 0);
    for (int i = 0; i < facesB->count; ++i)
        EXPECT_GE(b->faces.indexOf(facesB->data[i]), 0);
    // The total must equal the sum of the two lists, so no recorded face is left without one of
    // these shapes.
    EXPECT_EQ(set.texCoordFaces.count, facesA->count + facesB->count);
    set.clear();
    // After a clear the lookup gives null, not an empty list, so callers have to test the pointer.
    EXPECT_EQ(set.texCoordFacesOf(a.get()), nullptr);
}

// Offset directions move the listed faces around each vertex one unit along
// their normals.
TEST(ShapeEditsExtrude, ComputeOffsetDirections)
{
    struct Case {
        const char* name;
        std::function<ShapePtr()> build;
        // An initializer_list doesn't own its numbers. The arrays behind these lists last as long
        // as the cases array because Case is an aggregate initialised with braces; with a
        // constructor taking the lists they would end with the initialiser, leaving the loop to
        // read dead storage.
        std::initializer_list<int> faces;
        std::initializer_list<int> vertices;
        int probe;        // vertex whose direction is checked
        // All zeros marks the fallback case, where the loop checks height and length instead of
        // comparing coordinates.
        Point3D expected; // its direction
        int directions;   // how many vertices get one
    };
    const float r2 = 1.0f; // bisector of two unit axes over cos 45: (1, 1) exactly
    // A direction d has to satisfy d . n = 1 for the normals n around its vertex. At cube vertex 0
    // the normals -x, -y and -z give (-1, -1, -1). Faces 0 and 4 share an edge, hence 4 + 4 - 2 =
    // 6 directions. With face 0 listed, the stray vertex 7 gets none and the count stays 4; with
    // no faces listed, vertices get a unit direction.
    const Case cases[] = {
        {"all faces of a cube", [] { return makeCube(); }, {0, 1, 2, 3, 4, 5}, {}, 0, Point3D(-1, -1, -1), 8},
        {"two faces at 90 degrees", [] { return makeCube(); }, {0, 4}, {}, 1, Point3D(0, -r2, -r2), 6},
        {"flat region", [] { return makeGrid(2, 2); }, {0, 1, 2, 3}, {}, 4, Point3D(0, 0, 1), 9},
        {"listed vertex away from the faces", [] { return makeCube(); }, {0}, {7}, 0, Point3D(0, 0, -1), 4},
        {"vertices only", [] { return makeCube(); }, {}, {0, 7}, 7, normalized(Point3D(1, 1, 1)), 2},
        {"opposite faces count as one plane",
         [] {
             ShapePtr s = newShape();
             MeshBuilder b(*s);
             b.vertex(0, 0, 0);
             b.vertex(1, 0, 0);
             b.vertex(1, 1, 0);
             b.vertex(0, 1, 0);
             b.vertex(0, 2, 0);
             b.vertex(1, 2, 0);
             b.face({0, 1, 2, 3});
             // This face runs along the shared edge from 2 to 3 just as the first one does, so its
             // normal is (0, 0, -1) against (0, 0, 1). No vector is one unit along both; the first
             // face's normal is expected.
             b.face({4, 5, 2, 3});
             b.finish();
             return s;
         },
         {0, 1},
         {},
         2,
         Point3D(0, 0, 1),
         6},
        {"three nearly dependent normals fall back to two",
         [] {
             // three upright triangles around (0, 0, 5), 60 degrees apart: horizontal normals
             ShapePtr s = newShape();
             MeshBuilder b(*s);
             b.vertex(0, 0, 5);
             b.vertex(0, 0, 6);
             for (int k = 0; k < 3; ++k) {
                 const double angle = M_PI / 3.0 * k;
                 b.vertex(float(std::cos(angle)), float(std::sin(angle)), 5.0f);
             }
             for (int k = 0; k < 3; ++k)
                 b.face({0, 2 + k, 1});
             b.finish();
             return s;
         },
         {0, 1, 2},
         {},
         0,
         Point3D(0, 0, 0),
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = c.build();
        s->recompute(true, false, -1);
        Array<Face*> faces;
        for (int i : c.faces)
            faces.append(s->faces.data[i]);
        Array<Vertex*> vertices;
        for (int i : c.vertices)
            vertices.append(s->vertices.data[i]);
        // Left empty in each case, so the directions come from the faces and vertices alone.
        Array<Edge*> edges;
        TransformSet set;
        s->computeOffsetDirections(faces, edges, vertices.data, vertices.count, &set);
        EXPECT_EQ(set.vertices.count, c.directions);
        EXPECT_GE(set.affectedShapes.indexOf(s.get()), 0);
        const int at = set.vertices.indexOf(s->vertices.data[c.probe]);
        // Stops the test here, since a missing vertex gives a negative index that would be used on
        // the directions below.
        ASSERT_GE(at, 0);
        const Point3D d = set.directions.data[at];
        if (c.expected.x == 0 && c.expected.y == 0 && c.expected.z == 0) {
            // the fallback: the bisector of the first two normals, horizontal and finite
            EXPECT_NEAR(d.z, 0.0f, 1e-4);
            // The first two normals are 60 degrees apart, so the bisector is 30 degrees from each
            // and has to be 1 / cos 30 = 1.1547 long to reach one unit along both.
            EXPECT_NEAR(length(d), 1.0 / std::cos(M_PI / 6.0), 1e-3);
        } else {
            EXPECT_NEAR(d.x, c.expected.x, 1e-5);
            EXPECT_NEAR(d.y, c.expected.y, 1e-5);
            EXPECT_NEAR(d.z, c.expected.z, 1e-5);
        }
    }
    // without a set nothing is recorded and nothing breaks
    ShapePtr cube = makeCube();
    // A face is listed so that there are directions to work out; the test passes if the call
    // returns.
    Array<Face*> faces = facesAt(*cube, {0});
    Array<Edge*> edges;
    cube->computeOffsetDirections(faces, edges, nullptr, 0, nullptr);
}
