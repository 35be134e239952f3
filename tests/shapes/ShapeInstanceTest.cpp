#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/shapes/InstanceBuilders.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"

using namespace shapetest;

namespace {

using zarn::test::expectPoint;

struct Frame {
    Point3D origin;
    Point3D y;
    Point3D zHint;
};

} // namespace

// The instance shows master-local coordinates in its own frame: a point one
// unit along the master's X appears one unit along the instance's X.
TEST(ShapeInstance, PlacesTheMasterInTheInstanceFrame)
{
    ShapePtr master = makeCube();
    master->setAxisFrame(Point3D(1, 2, 3), Point3D(0, 1, 0), Point3D(0, 0, 1));
    InstancePtr instance = newInstance(master.get());
    EXPECT_EQ(instance->master, master.get());
    EXPECT_EQ(instance->shapeKind(), ShapeKind::Instance);
    expectPoint(instance->worldPosition(Point3D(2, 2, 3)), Point3D(2, 2, 3), 1e-4f);

    // X of the instance = Y x Z-hint = (0, 1, 0) x (1, 0, 0) = (0, 0, -1)
    instance->setAxisFrame(Point3D(5, 0, 0), Point3D(0, 1, 0), Point3D(1, 0, 0));
    expectPoint(instance->worldPosition(Point3D(2, 2, 3)), Point3D(5, 0, -1), 1e-4f);
    expectPoint(instance->worldPosition(Point3D(1, 3, 3)), Point3D(5, 1, 0), 1e-4f);
    expectPoint(instance->worldPosition(Point3D(1, 2, 4)), Point3D(6, 0, 0), 1e-4f);

    ShapeInstance orphan(nullptr, false);
    expectPoint(orphan.worldPosition(Point3D(3, 4, 5)), Point3D(), 1e-4f);
    expectPoint(orphan.worldDirection(Point3D(3, 4, 5)), Point3D(), 1e-4f);
}

// Scaling along one axis again replaces the scale along it; a new axis keeps
// what the earlier axes did and starts from it; a zero axis scales evenly.
// The axes are world axes, also for an instance whose frame is turned.
TEST(ShapeInstance, ScaleAxisSemantics)
{
    struct Case {
        const char* name;
        bool turned; // instance X = (0, 0, -1), Y = (0, 1, 0), Z = (1, 0, 0)
        std::vector<InstanceStep> steps;
        Point3D unitX, unitY, unitZ; // where the master's unit axes are shown, from the origin
    };
    const Point3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1), zero;
    const Case cases[] = {
        {"once along X", false, {{false, X, 2}}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"X again replaces", false, {{false, X, 2}, {false, X, 3}}, {3, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"then Y adds", false, {{false, X, 2}, {false, X, 3}, {false, Y, 2}}, {3, 0, 0}, {0, 2, 0}, {0, 0, 1}},
        {"back to X starts anew",
         false,
         {{false, X, 2}, {false, Y, 2}, {false, X, 3}},
         {6, 0, 0},
         {0, 2, 0},
         {0, 0, 1}},
        {"zero axis is even", false, {{false, zero, 2}}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
        {"world Z on a turned frame", true, {{false, Z, 2}}, {0, 0, -2}, {0, 1, 0}, {1, 0, 0}},
        {"mirror along X", false, {{true, X, 0}}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"a scale after a mirror keeps it",
         false,
         {{true, Y, 0}, {false, X, 2}, {false, X, 3}},
         {3, 0, 0},
         {0, -1, 0},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr master = makeCube();
        InstancePtr instance = newInstance(master.get());
        if (c.turned)
            instance->setAxisFrame(Point3D(), Y, X);
        applySteps(*instance, c.steps);
        EXPECT_TRUE(instance->scaled);
        expectPoint(instance->worldPosition(X), c.unitX, 1e-4f);
        expectPoint(instance->worldPosition(Y), c.unitY, 1e-4f);
        expectPoint(instance->worldPosition(Z), c.unitZ, 1e-4f);
    }
}

// An instance of an instance shows the same master, placed and scaled
// exactly as its source.
TEST(ShapeInstance, InstanceOfAnInstance)
{
    ShapePtr master = makeCube();
    master->setAxisFrame(Point3D(0, 1, 0), Point3D(0, 1, 0), Point3D(1, 0, 1));
    InstancePtr first = newInstance(master.get());
    first->setAxisFrame(Point3D(4, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0));
    first->scaleAlongAxis(Point3D(0, 0, 1), 2.5f);
    first->mirrorAlongAxis(Point3D(1, 0, 0));

    InstancePtr second = newInstance(first.get());
    EXPECT_EQ(second->master, master.get());
    EXPECT_TRUE(second->scaled);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(second->scaleStart[i], first->scaleMatrix[i]);
    for (int i = 0; i < master->vertices.count; ++i)
        expectPoint(second->worldPosition(*master->vertices.data[i]), first->worldPosition(*master->vertices.data[i]),
                    1e-4f);

    InstancePtr plain = newInstance(master.get());
    InstancePtr ofPlain = newInstance(plain.get());
    EXPECT_FALSE(ofPlain->scaled);
}

// Normals go through the inverse transpose: under a non-uniform scale a
// face normal stays perpendicular to the face as shown.
TEST(ShapeInstance, WorldDirectionKeepsNormalsPerpendicular)
{
    ShapePtr master = makeCube();
    InstancePtr instance = newInstance(master.get());
    instance->scaleAlongAxis(Point3D(1, 0, 0), 2.0f);
    // the plane x + y = 1 becomes x / 2 + y = 1
    expectPoint(instance->worldDirection(Point3D(1, 1, 0)), normalized(Point3D(0.5f, 1, 0)), 1e-4f);
    const Point3D a = instance->worldPosition(Point3D(1, 0, 0));
    const Point3D b = instance->worldPosition(Point3D(0, 1, 0));
    EXPECT_NEAR(dot(instance->worldDirection(Point3D(1, 1, 0)), b - a), 0.0f, 1e-5f);
    expectPoint(instance->worldDirection(Point3D()), Point3D(), 1e-4f);

    instance->mirrorAlongAxis(Point3D(0, 0, 1));
    expectPoint(instance->worldDirection(Point3D(0, 0, 3)), Point3D(0, 0, -1), 1e-4f);
    expectPoint(instance->worldDirection(Point3D(0, 3, 0)), Point3D(0, 1, 0), 1e-4f);
}

// Release puts the instance back on its pool; the master stays as it was.
TEST(ShapeInstance, ReleaseLeavesTheMaster)
{
    ShapePtr master = makeCube();
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(master.get(), false);
    EXPECT_TRUE(instance->flags & ElementFlags::InUse);
    instance->release();
    EXPECT_FALSE(instance->flags & ElementFlags::InUse);
    instance->release(); // a second release puts nothing back
    EXPECT_EQ(master->vertices.count, 8);
    ShapeInstance* again = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(master.get(), false);
    EXPECT_EQ(again, instance);
    again->release();
}
