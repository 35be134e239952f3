#include <initializer_list>

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/edit/Boolean.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"

using namespace shapetest;
using zarn::test::MeshSnapshot;

namespace {

Array<Shape*> listOf(std::initializer_list<Shape*> shapes)
{
    Array<Shape*> list;
    for (Shape* s : shapes)
        list.append(s);
    return list;
}

// The cube [-1, 1]^3 moved by d.
ShapePtr movedCube(float dx, float dy, float dz)
{
    ShapePtr shape = makeCube();
    for (int i = 0; i < shape->vertices.count; ++i) {
        Vertex* v = shape->vertices[i];
        v->x += dx;
        v->y += dy;
        v->z += dz;
    }
    shape->recompute(true, false, -1);
    return shape;
}

} // namespace

// What the command shows, and that nothing changes when there is no shape.
TEST(BooleanOfShapes, RefusalsNameTheirReasonAndChangeNothing)
{
    ShapePtr first = movedCube(0.9f, 0.7f, 0.5f);
    ShapePtr second = makeCube();
    const char* message = nullptr;

    EXPECT_EQ(Shape::booleanOfShapes(listOf({first.get()}), BooleanOperation::Combine, &message), nullptr);
    EXPECT_EQ(message, kBooleanSelectTwoShapes);

    // a closed mesh with one face turned inside out would give a surface
    // with holes: refused, both shapes as they were
    first->faces[0]->reverse();
    first->rebuildTopology(false);
    const MeshSnapshot beforeFirst(*first);
    const MeshSnapshot beforeSecond(*second);
    EXPECT_EQ(Shape::booleanOfShapes(listOf({first.get(), second.get()}), BooleanOperation::Combine, &message),
              nullptr);
    EXPECT_EQ(message, kBooleanOpenResult);
    EXPECT_TRUE(beforeFirst.matches(*first));
    EXPECT_TRUE(beforeSecond.matches(*second));
}

TEST(BooleanOfShapes, NothingInCommonGivesAnEmptyShape)
{
    // two cubes sharing one face enclose no common volume
    ShapePtr first = movedCube(2.0f, 0.0f, 0.0f);
    ShapePtr second = makeCube();
    const char* message = "unset";
    Shape* result = Shape::booleanOfShapes(listOf({first.get(), second.get()}), BooleanOperation::Intersect, &message);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(result->vertices.count, 0);
    EXPECT_EQ(result->edges.count, 0);
    EXPECT_EQ(result->faces.count, 0);
    result->release();
}
