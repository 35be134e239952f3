// The mirrored instance of a shape: creation and removal, the reflection per
// mirror type and the instance plane through the axis origin.

#include <cmath>

#include <gtest/gtest.h>

#include "mesh/Vertex.h"
#include "shapes/MirroredInstance.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"

using namespace shapetest;
using zarn::test::expectPoint;

namespace {

// A cube with its axis frame at (1, 2, 3), turned so that no axis is a world axis.
ShapePtr makeFramedCube()
{
    ShapePtr shape = makeCube();
    shape->setAxisFrame(Point3D(1.0f, 2.0f, 3.0f), Point3D(0.0f, 1.0f, 1.0f), Point3D(1.0f, 0.0f, 0.0f));
    return shape;
}

// p reflected through the plane through o with unit normal n.
Point3D reflect(const Point3D& p, const Point3D& o, const Point3D& n)
{
    const float d = dot(p - o, n);
    return p - n * (2.0f * d);
}

struct AxisReset {
    ~AxisReset() { instanceMirrorAxis = 0; }
};

} // namespace

TEST(MirroredInstance, ToggleTwiceWithLocalYCreatesThenRemoves)
{
    AxisReset reset;
    ShapePtr shape = makeFramedCube();
    instanceMirrorAxis = 1; // "Local Y"
    Array<Shape*> selected;
    selected.append(shape.get());
    String message;

    ASSERT_TRUE(toggleInstanceMirror(selected, message));
    ShapeInstance* instance = shape->mirroredInstance;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->master, shape.get());
    EXPECT_TRUE(instance->followMaster);
    EXPECT_EQ(shape->mirrorType, 1);
    expectPoint(shape->instancePlane.point, shape->axisOrigin, 1e-5);
    expectPoint(shape->instancePlane.normal, shape->axisY, 1e-5);
    for (int i = 0; i < shape->vertices.count; ++i) {
        const Point3D p = *shape->vertices.data[i];
        const Point3D expected = reflect(p, shape->axisOrigin, shape->axisY);
        expectPoint(instance->worldPosition(p), expected, 1e-5);
        expectPoint(shape->instancePlane.reflectPoint(p.x, p.y, p.z), expected, 1e-5);
    }

    ASSERT_TRUE(toggleInstanceMirror(selected, message));
    EXPECT_EQ(shape->mirroredInstance, nullptr);
    EXPECT_EQ(shape->mirrorType, 1);
    EXPECT_TRUE(message.isEmpty());
}

TEST(MirroredInstance, ReflectionAndPlanePerMirrorType)
{
    struct TypeCase {
        int type;
        int axis; // 0 X, 1 Y, 2 Z of the frame; -1 no reflection (plane normal X)
    };
    const TypeCase cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 2}, {-1, -1}, {7, -1}};
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        ShapePtr shape = makeFramedCube();
        shape->setMirroredInstance(true, c.type);
        ASSERT_NE(shape->mirroredInstance, nullptr);
        EXPECT_EQ(shape->mirrorType, c.type);
        const Vertex* axes[3] = {&shape->axisX, &shape->axisY, &shape->axisZ};
        const Point3D normal = *axes[c.axis < 0 ? 0 : c.axis];
        expectPoint(shape->instancePlane.normal, normal, 1e-5);
        expectPoint(shape->instancePlane.point, shape->axisOrigin, 1e-5);
        EXPECT_EQ(shape->mirroredInstance->mirrors(), c.axis >= 0);
        const Point3D p = *shape->vertices.data[5];
        expectPoint(shape->mirroredInstance->worldPosition(p), c.axis < 0 ? p : reflect(p, shape->axisOrigin, normal),
                    1e-5);
    }
}

TEST(MirroredInstance, OnlyAChangeOfStateActs)
{
    ShapePtr shape = makeFramedCube();
    shape->setMirroredInstance(false, 1); // nothing to remove
    EXPECT_EQ(shape->mirroredInstance, nullptr);
    EXPECT_EQ(shape->mirrorType, 0);

    shape->setMirroredInstance(true, 2);
    ShapeInstance* first = shape->mirroredInstance;
    shape->setMirroredInstance(true, 0); // an existing instance keeps its type
    EXPECT_EQ(shape->mirroredInstance, first);
    EXPECT_EQ(shape->mirrorType, 2);
    expectPoint(shape->instancePlane.normal, shape->axisZ, 1e-5);

    // the plane follows the axis frame
    shape->axisOrigin = Point3D(-4.0f, 0.5f, 2.0f);
    shape->updateMirrorPlane();
    expectPoint(shape->instancePlane.point, Point3D(-4.0f, 0.5f, 2.0f), 1e-5);
    const Point3D q = shape->instancePlane.reflectPoint(0.0f, 0.0f, 0.0f);
    expectPoint(q, reflect(Point3D(), Point3D(-4.0f, 0.5f, 2.0f), shape->axisZ), 1e-5);

    // clearing the shape releases the instance
    shape->clear();
    EXPECT_EQ(shape->mirroredInstance, nullptr);
}

TEST(MirroredInstance, ToggleWithoutSelectionTellsTheUser)
{
    Array<Shape*> none;
    String message;
    EXPECT_FALSE(toggleInstanceMirror(none, message));
    EXPECT_STREQ(message.text(), "You must select at least one object to set instance mirroring");
}
