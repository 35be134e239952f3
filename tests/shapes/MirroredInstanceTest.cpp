// The mirrored instance of a shape: creation and removal, the reflection per
// mirror type and the instance plane through the axis origin.

#include <cmath>

#include <gtest/gtest.h>

#include "mesh/Vertex.h"
#include "shapes/MirroredInstance.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "tests/shapes/ShapeBuilders.h"

using namespace shapetest;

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

void expectNear(const Point3D& a, const Point3D& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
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
    expectNear(shape->instancePlane.point, shape->axisOrigin);
    expectNear(shape->instancePlane.normal, shape->axisY);
    for (int i = 0; i < shape->vertices.count; ++i) {
        const Point3D p = *shape->vertices.data[i];
        const Point3D expected = reflect(p, shape->axisOrigin, shape->axisY);
        expectNear(instance->worldPosition(p), expected);
        expectNear(shape->instancePlane.reflectPoint(p.x, p.y, p.z), expected);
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
        expectNear(shape->instancePlane.normal, normal);
        expectNear(shape->instancePlane.point, shape->axisOrigin);
        EXPECT_EQ(shape->mirroredInstance->mirrors(), c.axis >= 0);
        const Point3D p = *shape->vertices.data[5];
        expectNear(shape->mirroredInstance->worldPosition(p),
                   c.axis < 0 ? p : reflect(p, shape->axisOrigin, normal));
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
    expectNear(shape->instancePlane.normal, shape->axisZ);

    // the plane follows the axis frame
    shape->axisOrigin = Point3D(-4.0f, 0.5f, 2.0f);
    shape->updateMirrorPlane();
    expectNear(shape->instancePlane.point, Point3D(-4.0f, 0.5f, 2.0f));
    const Point3D q = shape->instancePlane.reflectPoint(0.0f, 0.0f, 0.0f);
    expectNear(q, reflect(Point3D(), Point3D(-4.0f, 0.5f, 2.0f), shape->axisZ));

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
