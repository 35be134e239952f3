// The shared steps of the command cases.

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "scene/commands/CommandSteps.h"
#include "tests/support/shapes/ShapeBuilders.h"

namespace {

using zarn::test::makeCube;
using zarn::test::makeGrid;

// A selection over two shapes, in an order of its own, with indices that
// find their element, indices another shape's element also has, and stale
// ones: each call keeps the list order and exactly the shape's elements.
TEST(CommandSteps, OwnedByKeepsTheListOrderAndSeesThroughStaleIndices)
{
    auto cube = makeCube();
    auto grid = makeGrid(2, 2);
    cube->numberElements();
    grid->numberElements();
    Face* c0 = cube->faces[0];
    Face* c3 = cube->faces[3];
    Face* c5 = cube->faces[5];
    Face* g1 = grid->faces[1];
    Face* g2 = grid->faces[2];
    c5->index = 1; // names another cube face
    c3->index = -1;
    g2->index = 40; // past the end

    Array<Face*> list;
    for (Face* f : {g2, c5, c0, g1, c3})
        list.append(f);
    const Array<Face*> ofCube = ownedBy(list, cube->faces);
    ASSERT_EQ(ofCube.count, 3);
    EXPECT_EQ(ofCube[0], c5);
    EXPECT_EQ(ofCube[1], c0);
    EXPECT_EQ(ofCube[2], c3);
    const Array<Face*> ofGrid = ownedBy(list, grid->faces);
    ASSERT_EQ(ofGrid.count, 2);
    EXPECT_EQ(ofGrid[0], g2);
    EXPECT_EQ(ofGrid[1], g1);
    EXPECT_EQ(ownedBy(Array<Face*>(), cube->faces).count, 0);
}

} // namespace
