// Shape versions of the cutting edits, the spin and the triangulation: the
// levels kept in step at level 0 and level 2.

#include <functional>

#include <gtest/gtest.h>

#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::checkOrientation;
using zarn::test::checkTopology;
using zarn::test::edgeJoining;
using zarn::test::expectSamePositions;
using zarn::test::newVertex;
using zarn::test::vertexAt;

namespace {

// The cube's edges parallel to x: a ring around its four side faces.
Array<Edge*> ringAlongX(Shape& s)
{
    // Corners are looked up by position, so the helper doesn't depend on vertex numbering. The
    // edges come out as (y, z) = (-1, -1), (-1, 1), (1, -1), (1, 1), which isn't the order around
    // the ring: the second and third are diagonal to each other.
    Array<Edge*> list;
    for (float y : {-1.0f, 1.0f}) {
        for (float z : {-1.0f, 1.0f})
            list.append(edgeJoining(s, vertexAt(s, -1, y, z), vertexAt(s, 1, y, z)));
    }
    return list;
}

// The cube's faces that touch both x = -1 and x = 1.
Array<Face*> facesAlongX(Shape& s)
{
    Array<Face*> list;
    for (int f = 0; f < s.faces.count; ++f) {
        bool low = false, high = false;
        for (int i = 0; i < s.faces.data[f]->corners.count; ++i) {
            const float x = s.faces.data[f]->corners.data[i].vertex->x;
            // The signs stand for the two ends, which holds while the corners are at x = -1 and 1.
            // An end face sets only one flag and is left out; the four side faces set both.
            low = low || x < 0.0f;
            high = high || x > 0.0f;
        }
        if (low && high)
            list.append(s.faces.data[f]);
    }
    return list;
}

struct EditCase {
    const char* name;
    std::function<ShapePtr()> build;
    // Returns nothing, so a row makes its own checks inside the edit. They run twice per level, on
    // the tested shape and on the fresh one.
    std::function<void(Shape&, TransformSet*)> edit;
    // Starting from the cube's 6 faces, one cut around the ring halves the four side faces: 2 + 4
    // * 2 = 10. Two cuts give 2 + 4 * 3 = 14, and triangulating gives 6 * 2 = 12.
    int faces; // faces of the base afterwards
    bool registersShape;
    bool oriented;   // the result passes the orientation check
    bool plainFaces; // no face with a hole: the level checker applies
};

const EditCase kEdits[] = {
    {"cut a ring once", [] { return makeCube(); },
     [](Shape& s, TransformSet*) {
         Array<Edge*> made;
         s.cutEdges(ringAlongX(s), &made, 1);
         // One new edge for each side face that the cut crosses.
         EXPECT_EQ(made.count, 4);
     },
     10, false, true, true},
    {"cut a ring twice", [] { return makeCube(); },
     [](Shape& s, TransformSet*) { s.cutEdges(ringAlongX(s), nullptr, 2); }, 14, false, true, true},
    {"cut between vertices", [] { return makeCube(); },
     [](Shape& s, TransformSet*) {
         Array<Vertex*> list;
         list.append(vertexAt(s, -1, -1, -1));
         // The two corners are diagonal on the face at z = -1, the only face they share, so one
         // face becomes two.
         list.append(vertexAt(s, 1, 1, -1));
         s.cutVertices(list);
     },
     7, false, true, true},
    {"split loop from faces", [] { return makeCube(); },
     [](Shape& s, TransformSet*) { s.splitLoopFromFaces(facesAlongX(s), nullptr); }, 10, false, true, true},
    {"split an edge ring", [] { return makeCube(); },
     [](Shape& s, TransformSet* set) {
         Array<Face*> made;
         s.splitEdgeRing(facesAlongX(s), set, &made);
         EXPECT_EQ(made.count, 4);
         // One vertex for each of the four edges along x; unlike the other rows, this edit records
         // its work in the set.
         EXPECT_EQ(set->vertices.count, 4);
     },
     10, true, true, true},
    {"spin an edge",
     [] {
         ShapePtr s = makeGrid(2, 1);
         s->rebuildTopology(false);
         return s;
     },
     [](Shape& s, TransformSet*) {
         // The edge between the two quads. Spinning it redraws the border between them, so the
         // face count stays at 2.
         EXPECT_TRUE(s.spinEdge(edgeJoining(s, vertexAt(s, 1, 0, 0), vertexAt(s, 1, 1, 0)), false));
     },
     2, false, true, true},
    {"slice by a quad", [] { return makeCube(); },
     [](Shape& s, TransformSet*) {
         // The quad lies in the plane x = 0.3 and reaches past the cube on every side. It crosses
         // the four side faces, misses both ends and meets no vertex: 6 + 4 = 10 faces.
         s.sliceByQuad(newVertex(0.3f, -2, -2), newVertex(0.3f, 2, -2), newVertex(0.3f, 2, 2), newVertex(0.3f, -2, 2));
     },
     10, false, true, true},
    {"add points on an edge", [] { return makeCube(); },
     [](Shape& s, TransformSet*) {
         Array<Vertex*> points;
         // The points are listed from x = 0.5 to -0.5, against the order in which the edge's ends
         // are named below. They only add corners to the faces around the edge, so the count stays
         // at 6.
         points.append(newVertex(0.5f, -1, -1));
         points.append(newVertex(-0.5f, -1, -1));
         s.addPointsOnEdge(edgeJoining(s, vertexAt(s, -1, -1, -1), vertexAt(s, 1, -1, -1)), points);
     },
     6, false, true, true},
    {"split a face by a loop", [] { return makeCube(); },
     [](Shape& s, TransformSet*) {
         // The triangle lies strictly inside the face, so the split leaves an inner face and an
         // outer one with a hole. That is why plainFaces is false for this row.
         Array<Vertex*> loop;
         loop.append(newVertex(-0.5f, -0.5f, -1));
         loop.append(newVertex(0.5f, -0.5f, -1));
         loop.append(newVertex(0.0f, 0.5f, -1));
         Face* bottom = nullptr;
         for (int f = 0; f < s.faces.count; ++f) {
             // Centroids are at z = -1 for the bottom, 0 for the sides and 1 for the top, so only
             // the bottom passes.
             if (s.faces.data[f]->centroid().z < -0.5f)
                 bottom = s.faces.data[f];
         }
         s.splitFaceByLoop(loop, bottom);
     },
     7, false, false, false},
    {"triangulate", [] { return makeCube(); }, [](Shape& s, TransformSet*) { s.triangulate(); }, 12, false, true, true},
};

} // namespace

// At level 0 and level 2 every edit leaves a valid base and levels that match
// a fresh build of the edited base.
TEST(ShapeEditsSplit, EditsKeepTheLevels)
{
    for (int level : {0, 2}) {
        for (const EditCase& c : kEdits) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(level);
            ShapePtr shape = c.build();
            shape->recompute(true, false, -1);
            shape->setSubdivisionLevel(level);
            TransformSet set;
            const int revision = shape->revision;
            c.edit(*shape, &set);
            EXPECT_GT(shape->revision, revision);
            // Counts base faces, so the expected number is the same at both levels.
            EXPECT_EQ(shape->faces.count, c.faces);
            EXPECT_EQ(shape->subdivision.currentLevel, level);
            EXPECT_TRUE(checkTopology(*shape));
            if (c.oriented) {
                EXPECT_TRUE(checkOrientation(*shape));
            }
            // A row that skips this check still has its surface compared with the fresh build
            // below.
            if (c.plainFaces) {
                EXPECT_TRUE(checkLevels(*shape));
            }
            EXPECT_EQ(set.affectedShapes.indexOf(shape.get()) >= 0, c.registersShape);

            ShapePtr fresh = c.build();
            fresh->recompute(true, false, -1);
            TransformSet freshSet;
            c.edit(*fresh, &freshSet);
            // The reference gets its levels only after the edit, so they owe nothing to an update
            // in place.
            fresh->setSubdivisionLevel(level);
            EXPECT_TRUE(zarn::test::sameLevelSurface(*shape, *fresh, 1e-5f));
        }
    }
}
