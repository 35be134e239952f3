/*
 * These tests build small shapes in memory, fill a TransformSet with their vertices, edges, faces
 * or whole objects, and check the frame, pivot, measurements and changed-face marking that come
 * out. The sets hold plain pointers into the shapes, so each shape is declared before the sets
 * that use it and outlives them. Several tests run a table of cases: a lambda fills a new set, one
 * method is called, and the result is compared with the expected value. The pivot test also
 * switches a global setting, which a guard puts back.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"

using namespace shapetest;
using zarn::test::expectPoint;

namespace {

// A shape holding loose vertices at the given points (their owner for the test).
ShapePtr pointsShape(std::initializer_list<Point3D> points)
{
    ShapePtr shape = newShape();
    for (const Point3D& p : points)
        shape->addVertex(p.x, p.y, p.z);
    return shape;
}

// Copies the pointers only: the vertices stay with the shape, which must outlive the list.
Array<Vertex*> allVertices(const Shape& shape)
{
    Array<Vertex*> list;
    for (int i = 0; i < shape.vertices.count; ++i)
        list.append(shape.vertices.data[i]);
    return list;
}

// Reads the global when constructed and writes it back when destroyed, so a test that changes it
// cannot alter the tests that run after it, even when it leaves early.
struct RepositioningGuard {
    bool saved = manipRepositioningEnabled;
    ~RepositioningGuard() { manipRepositioningEnabled = saved; }
};

} // namespace

TEST(TransformSet, NewSetHasTheWorldFrame)
{
    TransformSet set;
    expectPoint(*set.axisX, Point3D(1, 0, 0), 1e-5f);
    expectPoint(*set.axisY, Point3D(0, 1, 0), 1e-5f);
    expectPoint(*set.axisZ, Point3D(0, 0, 1), 1e-5f);
    expectPoint(*set.pivot, Point3D(0, 0, 0), 1e-5f);
    EXPECT_TRUE(set.pivot->flags & ElementFlags::InUse);
    EXPECT_EQ(set.axisMode, AxisMode::Standard);
    EXPECT_EQ(set.vertices.count, 0);
    EXPECT_EQ(set.affectedShapes.count, 0);
    EXPECT_EQ(set.reflectionPlane, nullptr);
    EXPECT_EQ(set.amount, 0.0f);
    // The addresses are compared, not the contents: both names must refer to one array, so that
    // what is appended through one is seen through the other.
    EXPECT_EQ(&set.texCoordFaces, &set.newFaces);

    // The arguments are the X, Y and Z axes, then the pivot. The axes given are right-handed: (0,
    // 1, 0) x (-1, 0, 0) is (0, 0, 1).
    TransformSet placed(Point3D(0, 0, 1), Point3D(0, 1, 0), Point3D(-1, 0, 0), Point3D(4, 5, 6));
    expectPoint(*placed.axisX, Point3D(0, 0, 1), 1e-5f);
    expectPoint(*placed.axisZ, Point3D(-1, 0, 0), 1e-5f);
    expectPoint(placed.startPivot, Point3D(4, 5, 6), 1e-5f);
}

TEST(TransformSet, FillingAndEmptying)
{
    ShapePtr shape = pointsShape({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    TransformSet set;
    for (int i = 0; i < 3; ++i)
        set.addVertex(shape->vertices.data[i]);
    set.directions.append(Point3D(9, 9, 9));
    // At this point there are three vertices but one direction. The call has to fill places 1 and
    // 2 with zero vectors first, so that the new direction lands at index 3, beside its vertex.
    set.addVertexDirection(shape->vertices.data[3], Point3D(0, 1, 0));
    ASSERT_EQ(set.vertices.count, 4);
    ASSERT_EQ(set.directions.count, 4);
    EXPECT_EQ(set.vertices.data[3], shape->vertices.data[3]);
    expectPoint(set.directions.data[0], Point3D(9, 9, 9), 1e-5f);
    expectPoint(set.directions.data[1], Point3D(0, 0, 0), 1e-5f);
    expectPoint(set.directions.data[2], Point3D(0, 0, 0), 1e-5f);
    expectPoint(set.directions.data[3], Point3D(0, 1, 0), 1e-5f);

    set.addShape(shape.get());
    // The second call with the same shape must leave the list at one entry.
    set.addShape(shape.get());
    EXPECT_EQ(set.affectedShapes.count, 1);

    // Values other than the defaults, so that the checks below can tell what each kind of clearing
    // resets and what it keeps.
    set.pivot->x = 7.0f;
    set.amount = 2.0f;
    set.clearVertices();
    EXPECT_EQ(set.vertices.count, 0);
    EXPECT_EQ(set.directions.count, 0);
    EXPECT_EQ(set.affectedShapes.count, 1);
    EXPECT_EQ(set.amount, 0.0f);

    set.axisMode = AxisMode::Off;
    // The full clear also drops the shapes, but keeps the axis mode and the pivot. The start pivot
    // must then equal the moved pivot, (7, 0, 0), not the origin it was constructed with.
    set.clear();
    EXPECT_EQ(set.affectedShapes.count, 0);
    EXPECT_EQ(set.axisMode, AxisMode::Off);
    EXPECT_EQ(set.pivot->x, 7.0f);
    expectPoint(set.startPivot, Point3D(7, 0, 0), 1e-5f);
}

TEST(TransformSet, ComputePivot)
{
    RepositioningGuard guard;
    ShapePtr points = pointsShape({{0, 0, 0}, {2, 2, 2}, {10, 10, 10}, {-4, 0, 0}});
    Vertex* const* v = points->vertices.data;
    // These two vertices are only partly selected, while the first two keep the weight they were
    // made with.
    v[2]->weight = 0.5f;
    v[3]->weight = 0.25f;
    ShapePtr first = newShape();
    ShapePtr second = newShape();
    first->axisOrigin = Point3D(0, 0, 0);
    second->axisOrigin = Point3D(2, 4, 6);

    struct Case {
        const char* name;
        std::function<void(TransformSet&)> fill;
        bool repositioning;
        Point3D expected;
    };
    const Case cases[] = {
        {"box of the fully selected vertices",
         [&](TransformSet& s) {
             // The box from (0, 0, 0) to (2, 2, 2) has its centre at (1, 1, 1). The third vertex
             // has weight 0.5 and is left out; with it the centre would be (5, 5, 5).
             s.addVertex(v[0]);
             s.addVertex(v[1]);
             s.addVertex(v[2]);
         },
         true, Point3D(1, 1, 1)},
        {"the first vertex counts whatever its weight",
         [&](TransformSet& s) {
             // The box runs from x = -4 to x = 0, so its centre is at -2. The vertex at -4 has
             // weight 0.25 and counts only because it comes first; the one at (10, 10, 10) is left
             // out again.
             s.addVertex(v[3]);
             s.addVertex(v[0]);
             s.addVertex(v[2]);
         },
         true, Point3D(-2, 0, 0)},
        {"one object: its origin", [&](TransformSet& s) { s.selectedObjects.append(second.get()); }, true,
         Point3D(2, 4, 6)},
        {"two objects: the mean of their origins",
         [&](TransformSet& s) {
             // The mean of (0, 0, 0) and (2, 4, 6) is (1, 2, 3). The added vertex must have no
             // influence, since selected objects come before vertices.
             s.selectedObjects.append(first.get());
             s.selectedObjects.append(second.get());
             s.addVertex(v[2]);
         },
         true, Point3D(1, 2, 3)},
        {"repositioning off", [&](TransformSet& s) { s.addVertex(v[1]); }, false, Point3D(9, 9, 9)},
        {"empty set", [](TransformSet&) {}, true, Point3D(9, 9, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manipRepositioningEnabled = c.repositioning;
        // The pivot starts at a point that no computed case gives, so the cases expecting (9, 9,
        // 9) show that computePivot left it alone.
        TransformSet set;
        *set.pivot = Point3D(9, 9, 9);
        c.fill(set);
        set.computePivot();
        expectPoint(*set.pivot, c.expected, 1e-5f);
    }
}

// Whatever the reference direction, the frame is orthonormal, right-handed
// (X = Y x Z) and has Y along the normal.
TEST(TransformSet, AxesFromNormal)
{
    ShapePtr grid = makeGrid(1, 1); // face 0 starts at (0, 0, 0), then (1, 0, 0)
    // Points 0, 2 and 3 coincide at the origin, which gives the zero-length reference; points 1
    // and 4 lie one unit along Y and X.
    ShapePtr points = pointsShape({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    Vertex* const* p = points->vertices.data;
    struct Case {
        const char* name;
        Point3D normal;
        std::function<void(TransformSet&)> fill;
        Point3D x;
        Point3D z;
    };
    const Case cases[] = {
        {"fewer than two vertices", Point3D(0, 1, 0), [](TransformSet&) {}, Point3D(1, 0, 0), Point3D(0, 0, 1)},
        {"along the first edge of the last face", Point3D(0, 0, 1),
         [&](TransformSet& s) {
             // The first edge, (1, 0, 0), becomes Z and the normal becomes Y, so X = (0, 0, 1) x
             // (1, 0, 0) = (0, 1, 0).
             s.selectedFaces.append(grid->faces.data[0]);
             s.vertices = allVertices(*grid);
         },
         Point3D(0, 1, 0), Point3D(1, 0, 0)},
        {"along the last two vertices", Point3D(0, 1, 0),
         [&](TransformSet& s) {
             // The reference runs from the last vertex to the one before it: (1, 0, 0) - (0, 0, 0)
             // becomes Z. The order of adding therefore matters, and swapping the two would turn X
             // and Z round.
             s.addVertex(p[4]);
             s.addVertex(p[0]);
         },
         Point3D(0, 0, -1), Point3D(1, 0, 0)},
        {"reference opposite to the normal", Point3D(0, 1, 0),
         [&](TransformSet& s) {
             // Here the reference is (0, 0, 0) - (0, 1, 0) = (0, -1, 0). It is parallel to the
             // normal and cannot give Z, so a substitute direction is needed.
             s.addVertex(p[0]);
             s.addVertex(p[1]);
         },
         Point3D(0, 0, -1), Point3D(1, 0, 0)},
        {"reference of zero length", Point3D(0, 0, 1),
         [&](TransformSet& s) {
             s.addVertex(p[2]);
             s.addVertex(p[3]);
         },
         Point3D(0, 1, 0), Point3D(1, 0, 0)},
        {"reference along the normal", Point3D(0, 1, 0),
         [&](TransformSet& s) {
             // The same two points in the other order give the reference (0, 1, 0), equal to the
             // normal. The expected frame is the world frame, unlike the one for the opposite
             // reference.
             s.addVertex(p[1]);
             s.addVertex(p[0]);
         },
         Point3D(1, 0, 0), Point3D(0, 0, 1)},
        {"zero normal", Point3D(0, 0, 0), [](TransformSet&) {}, Point3D(0, 0, 0), Point3D(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformSet set;
        c.fill(set);
        set.axesFromNormal(c.normal);
        const Point3D X = *set.axisX, Y = *set.axisY, Z = *set.axisZ;
        EXPECT_NEAR(length(X), 1.0, 1e-5);
        EXPECT_NEAR(length(Y), 1.0, 1e-5);
        EXPECT_NEAR(length(Z), 1.0, 1e-5);
        EXPECT_NEAR(dot(X, Y), 0.0f, 1e-5f);
        EXPECT_NEAR(dot(X, Z), 0.0f, 1e-5f);
        EXPECT_NEAR(dot(Y, Z), 0.0f, 1e-5f);
        // Lengths and dot products stay the same when one axis is negated, so only this cross
        // product tells a right-handed frame from a left-handed one.
        expectPoint(cross(Y, Z), X, 1e-5f);
        // A zero normal names no direction for Y, and there the frame only has to be orthonormal
        // and right-handed.
        if (length(c.normal) > 0.0)
            expectPoint(Y, c.normal, 1e-5f);
        // A zero expected X in the table means that the case fixes no particular X and Z.
        if (length(c.x) > 0.0) {
            expectPoint(X, c.x, 1e-5f);
            expectPoint(Z, c.z, 1e-5f);
        }
    }

    // Normal mode turns the frame to the selected face
    TransformSet set;
    set.axisMode = AxisMode::Normal;
    Array<Face*> selected;
    selected.append(grid->faces.data[0]);
    set.buildFromFaces(selected, allVertices(*grid), Array<Shape*>(), false);
    // Same result as the face case in the table, but the normal now comes from the selected face
    // itself instead of from the caller.
    set.computeAxes();
    expectPoint(*set.axisY, Point3D(0, 0, 1), 1e-5f);
    expectPoint(*set.axisZ, Point3D(1, 0, 0), 1e-5f);
    expectPoint(*set.axisX, Point3D(0, 1, 0), 1e-5f);
    // With nothing selected the average must fall back to a direction along Y, not to a zero
    // vector.
    EXPECT_EQ(TransformSet().averageNormal().y, 1.0f);
}

TEST(TransformSet, ObjectAndWorldAxes)
{
    ShapePtr object = newShape();
    // The world frame turned a quarter about Y. Its X differs from the world's, so the checks can
    // tell which frame was taken.
    object->axisX = Point3D(0, 0, -1);
    object->axisY = Point3D(0, 1, 0);
    object->axisZ = Point3D(1, 0, 0);
    TransformSet set;
    set.selectedObjects.append(object.get());
    set.computeAxes();
    expectPoint(*set.axisX, Point3D(0, 0, -1), 1e-5f);
    set.axisMode = AxisMode::World;
    set.computeAxes();
    expectPoint(*set.axisX, Point3D(1, 0, 0), 1e-5f);
    // In this mode computeAxes must keep the frame as it stands, so the axis set by hand has to
    // survive although an object is still selected.
    set.axisMode = AxisMode::Off;
    *set.axisX = Point3D(0, 1, 0);
    set.computeAxes();
    expectPoint(*set.axisX, Point3D(0, 1, 0), 1e-5f);
}

TEST(TransformSet, Measurements)
{
    ShapePtr points = pointsShape({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {-7, 0, 0}});
    Vertex* const* p = points->vertices.data;
    ShapePtr edges = newShape();
    {
        MeshBuilder b(*edges);
        b.vertex(0, 0, 0);
        b.vertex(1, 0, 0);
        b.vertex(0, 1, 0);
        b.vertex(5, 5, 5);
        b.vertex(6, 5, 5);
        b.edge(edges->vertices.data[0], edges->vertices.data[1]);
        // The corner shared with the first edge is passed second here and first there, so the
        // angle has to be found whichever end the edges have in common.
        b.edge(edges->vertices.data[2], edges->vertices.data[0]);
        b.edge(edges->vertices.data[3], edges->vertices.data[4]);
    }
    ShapePtr cube = makeCube(); // faces -z, +z, -x, +x, -y, +y
    ShapePtr first = newShape();
    ShapePtr second = newShape();
    second->axisOrigin = Point3D(0, 3, 4);

    // chain lengths
    {
        TransformSet set;
        Array<Vertex*> chain;
        for (int i = 0; i < 3; ++i)
            chain.append(p[i]);
        // The steps are 5, from (0, 0, 0) to (3, 4, 0), and 12, up to (3, 4, 12), which makes 17.
        set.buildFromVertices(chain, Array<Shape*>(), false);
        EXPECT_FLOAT_EQ(set.chainLength(), 17.0f);
        // Selected objects take the place of the vertices, which are still in the set: one object
        // has no distance to measure, and two give the 5 between (0, 0, 0) and (0, 3, 4).
        set.selectedObjects.append(first.get());
        EXPECT_FLOAT_EQ(set.chainLength(), 0.0f);
        set.selectedObjects.append(second.get());
        EXPECT_FLOAT_EQ(set.chainLength(), 5.0f);
        // No vertex is added to this set, so the length comes from the faces: the opposite sides
        // -z and +z give 2.
        TransformSet faces;
        faces.selectedFaces.append(cube->faces.data[0]);
        faces.selectedFaces.append(cube->faces.data[1]);
        EXPECT_FLOAT_EQ(faces.chainLength(), 2.0f);
    }

    // corner angles; parallel vectors give 0, not NaN
    struct AngleCase {
        const char* name;
        std::function<void(TransformSet&)> fill;
        float expected;
    };
    const AngleCase angles[] = {
        {"two edges at a right angle",
         [&](TransformSet& s) {
             s.selectedEdges.append(edges->edges.data[0]);
             s.selectedEdges.append(edges->edges.data[1]);
         },
         90.0f},
        {"two edges without a shared vertex",
         [&](TransformSet& s) {
             // The added vertices alone would form a right angle at the origin. Expecting 0 shows
             // that two selected edges settle the result, without falling back to the vertices.
             s.selectedEdges.append(edges->edges.data[0]);
             s.selectedEdges.append(edges->edges.data[2]);
             s.addVertex(p[3]);
             s.addVertex(p[0]);
             s.addVertex(p[4]);
         },
         0.0f},
        {"three vertices turning back",
         [&](TransformSet& s) {
             // The middle vertex is the corner. From it the arms are (1, 0, 0) and (-7, 0, 0),
             // which point opposite ways: 180 degrees.
             s.addVertex(p[3]);
             s.addVertex(p[0]);
             s.addVertex(p[6]);
         },
         180.0f},
        {"three vertices, parallel ends",
         [&](TransformSet& s) {
             s.addVertex(p[3]);
             s.addVertex(p[0]);
             s.addVertex(p[5]);
         },
         0.0f},
        {"two faces with equal normals",
         [&](TransformSet& s) {
             // For faces the result is 180 less the angle between the normals: the same face twice
             // gives 180 - 0, and the opposite faces of the next case give 180 - 180 = 0.
             s.selectedFaces.append(cube->faces.data[1]);
             s.selectedFaces.append(cube->faces.data[1]);
         },
         180.0f},
        {"two faces facing each other",
         [&](TransformSet& s) {
             s.selectedFaces.append(cube->faces.data[0]);
             s.selectedFaces.append(cube->faces.data[1]);
         },
         0.0f},
        {"nothing", [](TransformSet&) {}, 0.0f},
    };
    for (const AngleCase& c : angles) {
        SCOPED_TRACE(c.name);
        TransformSet set;
        c.fill(set);
        const float angle = set.cornerAngle();
        // Rounding can lift the cosine of parallel vectors just past 1, where an arccosine is NaN;
        // a separate check makes that failure plain in the output.
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.expected, 1e-3f);
    }

    // extent: auxiliary vertices do not widen it, wherever they stand
    {
        TransformSet set;
        // At x = -7 this vertex would stretch the extent from 2 to 9. Standing first, it would
        // also spoil an extent that takes its starting value from the first entry unchecked.
        set.addVertex(p[6]); // auxiliary, first in the list
        set.addVertex(p[0]);
        set.addVertex(p[5]);
        set.auxiliaryVertices.append(p[6]);
        // The direction has length 3, but the result is 2, not 6: it must be normalised before
        // projecting. A zero direction cannot be normalised and gives 0.
        EXPECT_FLOAT_EQ(set.extentAlong(Point3D(3, 0, 0)), 2.0f);
        EXPECT_FLOAT_EQ(set.extentAlong(Point3D(0, 0, 0)), 0.0f);
        TransformSet single;
        single.addVertex(p[2]);
        EXPECT_FLOAT_EQ(single.extentAlong(Point3D(1, 0, 0)), 0.0f);
    }
}

TEST(TransformSet, MarkChangedFaces)
{
    ShapePtr grid = makeGrid(4, 4);
    Array<Vertex*> moved;
    // The grid has five vertices to a row, so index 6 is the second vertex of the second row, one
    // step inside the border.
    moved.append(grid->vertices.data[6]);
    Array<Shape*> shapes;
    shapes.append(grid.get());
    TransformSet set;
    set.buildFromVertices(moved, shapes, true);
    // Four faces touch the vertex, and the marking also takes in each face touching a corner of
    // those four: a block of 3 x 3 faces.
    EXPECT_EQ(grid->changedFaces.count, 9);
    expectPoint(*set.pivot, *grid->vertices.data[6], 1e-5f);

    set.selectedObjects.append(grid.get());
    // With the whole object selected no single faces are listed, and the nine from the earlier
    // marking must be gone.
    set.markChangedFaces();
    EXPECT_EQ(grid->changedFaces.count, 0);
}

// Under a hold the marking waits: the set is built twice, and the outermost
// hold's end marks once, around the vertex of the last build.
TEST(TransformSet, MarkingHoldMarksOnceFromTheLastSet)
{
    ShapePtr grid = makeGrid(4, 4);
    Array<Shape*> shapes;
    shapes.append(grid.get());
    Array<Vertex*> corner;
    corner.append(grid->vertices.data[24]); // far from vertex 6 and its ring
    Array<Vertex*> inner;
    inner.append(grid->vertices.data[6]);
    TransformSet set;
    set.buildFromVertices(corner, shapes, true);
    // Vertex 24 is the last corner of the grid. One face touches it, and the faces around that
    // one's corners make a block of 2 x 2.
    ASSERT_EQ(grid->changedFaces.count, 4);
    {
        TransformSet::MarkingHold outer(set);
        {
            TransformSet::MarkingHold nested(set);
            // Asks for marking while two holds are open. When the inner one ends, the outer one
            // must still keep the request waiting.
            set.buildFromVertices(inner, shapes, true);
        }
        // still the marking of the corner
        EXPECT_EQ(grid->changedFaces.count, 4);
        EXPECT_TRUE(grid->vertices.data[24]->flags & ElementFlags::Changed);
        EXPECT_FALSE(grid->vertices.data[6]->flags & ElementFlags::Changed);
    }
    EXPECT_EQ(grid->changedFaces.count, 9);
    // The late marking must also take back the flags of the earlier one, not just add its own.
    EXPECT_FALSE(grid->vertices.data[24]->flags & ElementFlags::Changed);
    EXPECT_TRUE(grid->vertices.data[6]->flags & ElementFlags::Changed);

    // a hold without a marking leaves the last one
    {
        TransformSet::MarkingHold idle(set);
    }
    EXPECT_EQ(grid->changedFaces.count, 9);
}
