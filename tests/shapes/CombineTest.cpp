#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/shapes/InstanceBuilders.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::checkTopology;

namespace {

// The builders here leave Border flags to the topology rebuild, which
// combining does not run; the links and numbering are what it must keep.
constexpr unsigned kKept =
    zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::Indices | zarn::test::TopologyCheck::PoolFlags;

using zarn::test::expectPoint;

Array<Shape*> listOf(std::initializer_list<Shape*> shapes)
{
    Array<Shape*> list;
    for (Shape* s : shapes)
        list.append(s);
    return list;
}

std::vector<Point3D> positions(const Shape& s)
{
    std::vector<Point3D> out;
    for (int i = 0; i < s.vertices.count; ++i)
        out.push_back(*s.vertices.data[i]);
    return out;
}

// The centre of the bounding box of vertices [first, first + count).
Point3D boxCentre(const Shape& s, int first, int count)
{
    Point3D lo = *s.vertices.data[first], hi = lo;
    for (int i = first; i < first + count; ++i) {
        const Vertex* v = s.vertices.data[i];
        lo = Point3D(std::min(lo.x, v->x), std::min(lo.y, v->y), std::min(lo.z, v->z));
        hi = Point3D(std::max(hi.x, v->x), std::max(hi.y, v->y), std::max(hi.z, v->z));
    }
    return (lo + hi) * 0.5f;
}

} // namespace

// Every listed shape contributes once, this shape never; the sources are
// left empty and their elements follow in list order, unchanged.
TEST(Combine, SkipsSelfAndDuplicates)
{
    ShapePtr target = makeCube();
    ShapePtr other = makeGrid(2, 1);
    ShapePtr third = makePolygon(5);
    const std::vector<Point3D> otherPoints = positions(*other);
    Face* firstOtherFace = other->faces.data[0];
    const int revision = target->revision;

    target->combineShapes(listOf({target.get(), other.get(), other.get(), third.get(), target.get(), third.get()}));
    EXPECT_GT(target->revision, revision);
    EXPECT_EQ(target->vertices.count, 8 + 6 + 5);
    EXPECT_EQ(target->edges.count, 12 + 7 + 5);
    EXPECT_EQ(target->faces.count, 6 + 2 + 1);
    EXPECT_EQ(target->faces.data[6], firstOtherFace);
    for (size_t i = 0; i < otherPoints.size(); ++i)
        expectPoint(*target->vertices.data[8 + int(i)], otherPoints[i], 1e-4f);
    for (const Shape* source : {other.get(), third.get()}) {
        EXPECT_EQ(source->vertices.count, 0);
        EXPECT_EQ(source->edges.count, 0);
        EXPECT_EQ(source->faces.count, 0);
    }
    EXPECT_TRUE(checkTopology(*target, kKept));

    // a list of only this shape changes the revision and the axis frame only
    ShapePtr alone = makeCube();
    alone->setAxisFrame(Point3D(5, 5, 5), Point3D(1, 0, 0), Point3D(0, 1, 0));
    alone->combineShapes(listOf({alone.get()}));
    EXPECT_EQ(alone->vertices.count, 8);
    expectPoint(alone->axisOrigin, Point3D(0, 0, 0), 1e-4f);
    expectPoint(alone->axisY, Point3D(0, 1, 0), 1e-4f);
}

// An instance contributes a copy of its master's mesh at the positions where
// it shows it; the master and the instance stay as they were. Two instances
// of one master give two copies; an instance of the target itself is copied
// whole before anything moves. The axis origin ends at the centre of the
// bounding box of everything merged.
TEST(Combine, InstancesArePlacedWhereTheyAreShown)
{
    ShapePtr master = makeCube();
    master->edges.data[3]->flags |= ElementFlags::Crease;
    const std::vector<Point3D> masterPoints = positions(*master);
    InstancePtr turned = newInstance(master.get());
    turned->setAxisFrame(Point3D(10, 0, 0), Point3D(1, 1, 0), Point3D(0, 0, 1));
    turned->scaleAlongAxis(Point3D(0, 1, 0), 2.0f);
    InstancePtr moved = newInstance(master.get());
    moved->setAxisFrame(Point3D(0, -6, 0), Point3D(0, 1, 0), Point3D(0, 0, 1));

    ShapePtr target = makeGrid(1, 1);
    InstancePtr ofTarget = newInstance(target.get());
    ofTarget->setAxisFrame(Point3D(0, 4, 0), Point3D(0, 1, 0), Point3D(0, 0, 1));
    std::vector<Point3D> expected = positions(*target);
    for (ShapeInstance* instance : {turned.get(), moved.get()})
        for (const Point3D& p : masterPoints)
            expected.push_back(instance->worldPosition(p));
    for (const Point3D& p : positions(*target))
        expected.push_back(ofTarget->worldPosition(p));

    target->combineShapes(listOf({turned.get(), moved.get(), ofTarget.get()}));
    ASSERT_EQ(size_t(target->vertices.count), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectPoint(*target->vertices.data[int(i)], expected[i], 1e-4f);
    }
    EXPECT_EQ(target->faces.count, 1 + 6 + 6 + 1);
    EXPECT_EQ(target->edges.count, 4 + 12 + 12 + 4);
    EXPECT_TRUE(target->edges.data[4 + 3]->flags & ElementFlags::Crease);
    EXPECT_TRUE(checkTopology(*target, kKept));
    expectPoint(target->axisOrigin, boxCentre(*target, 0, target->vertices.count), 1e-4f);
    expectPoint(target->axisX, Point3D(1, 0, 0), 1e-4f);

    EXPECT_EQ(master->vertices.count, 8);
    for (size_t i = 0; i < masterPoints.size(); ++i)
        expectPoint(*master->vertices.data[int(i)], masterPoints[i], 1e-4f);
    EXPECT_EQ(turned->master, master.get());
    EXPECT_EQ(turned->vertices.count, 0);
}

// A reflecting instance contributes faces that face outwards, like those of
// a plain instance; the combined shape keeps its subdivision levels valid.
TEST(Combine, MirroredInstanceFacesOutwards)
{
    struct Case {
        const char* name;
        std::vector<Point3D> mirrors;
    };
    const Case cases[] = {
        {"plain", {}},
        {"mirrored along X", {{1, 0, 0}}},
        {"mirrored along a slanted axis", {{1, 2, 0}}},
        {"mirrored twice", {{1, 0, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr master = makeCube();
        InstancePtr instance = newInstance(master.get());
        instance->setAxisFrame(Point3D(3, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 1));
        for (const Point3D& m : c.mirrors)
            instance->mirrorAlongAxis(m);
        ShapePtr target = makeGrid(1, 1);
        target->setSubdivisionLevel(1);

        target->combineShapes(listOf({instance.get()}));
        ASSERT_EQ(target->faces.count, 1 + 6);
        const Point3D centre = boxCentre(*target, 4, 8);
        for (int i = 1; i < target->faces.count; ++i) {
            Face* f = target->faces.data[i];
            f->computeNormal();
            EXPECT_GT(dot(f->normal, f->centroid() - centre), 0.0f) << "face " << i;
        }
        EXPECT_TRUE(checkTopology(*target, kKept));
        EXPECT_TRUE(checkLevels(*target));
        EXPECT_EQ(target->currentLevelMesh()->faces.count, 4 + 6 * 4);
    }
}

// The sculpted displacement of the listed shapes, this one among them, is
// back under their faces on the combined shape, on every sculpted level.
TEST(Combine, KeepsTheDisplacementOfSculptedShapes)
{
    ShapePtr target = makeCube();
    ShapePtr other = makeCube(0.5f);
    for (int i = 0; i < other->vertices.count; ++i)
        other->vertices.data[i]->x += 5.0f;
    other->recompute(true, false, -1);

    struct Sculpt {
        Shape* shape;
        int level;
        float scale;
    };
    struct Under {
        Shape* owner;
        Face* face;
        int level;
        std::vector<Point3D> values;
    };
    const Sculpt sculpts[] = {{target.get(), 1, 0.01f}, {other.get(), 2, -0.02f}};
    std::vector<Under> expected;
    for (const Sculpt& s : sculpts) {
        s.shape->setSubdivisionLevel(s.level);
        ASSERT_EQ(s.shape->subdivision.currentLevel, s.level);
        for (int i = 0; i < s.shape->faces.count; ++i) {
            Face* f = s.shape->faces.data[i];
            Array<Vertex*> vertices;
            s.shape->collectLevelVerticesOfFace(f, s.level, vertices);
            for (int k = 0; k < vertices.count; ++k)
                vertices.data[k]->setDisplacement(Point3D(s.scale * float(k + 1), s.scale * float(i), 0.0f));
            expected.push_back({s.shape, f, s.level, {}});
        }
    }
    // a level vertex shared by two faces keeps the value written last: read
    // back what each face shows before combining
    for (Under& u : expected) {
        Array<Vertex*> vertices;
        u.owner->collectLevelVerticesOfFace(u.face, u.level, vertices);
        for (int k = 0; k < vertices.count; ++k) {
            const Displacement& d = *vertices.data[k]->displacement;
            u.values.push_back(Point3D(d.x, d.y, d.z));
        }
    }

    target->combineShapes(listOf({target.get(), other.get()}));
    ASSERT_EQ(target->faces.count, 12);
    ASSERT_GE(target->subdivision.levelCount(), 3);
    for (size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(n);
        const Under& u = expected[n];
        Array<Vertex*> vertices;
        target->collectLevelVerticesOfFace(u.face, u.level, vertices);
        ASSERT_EQ(size_t(vertices.count), u.values.size());
        for (int k = 0; k < vertices.count; ++k) {
            ASSERT_NE(vertices.data[k]->displacement, nullptr);
            const Displacement& d = *vertices.data[k]->displacement;
            expectPoint(Point3D(d.x, d.y, d.z), u.values[size_t(k)], 1e-6f);
        }
    }
}
