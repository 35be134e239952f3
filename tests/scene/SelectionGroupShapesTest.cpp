// Selecting a stored group whose shapes are scene shapes.

#include <gtest/gtest.h>

#include <new>

#include "core/ObjectPool.h"
#include "mesh/SelectionGroup.h"
#include "shapes/Shape.h"
#include "tests/support/MeshFixtures.h"

// Selecting a stored face group sets the Selected flag on its member faces and its listed shapes,
// but passes over the face that is Hidden and the shape that is Locked.
TEST(SelectionGroupOfShapes, SelectsMembersAndTheShapesThatAreNeitherHiddenNorLocked)
{
    // Both shapes are built in pool storage and go back through release(). The checks are EXPECT,
    // which carry on after a failure, so the release() calls are still reached.
    Shape* shown = new (ObjectPool<Shape>::allocate()) Shape();
    Shape* locked = new (ObjectPool<Shape>::allocate()) Shape();
    zarn::test::buildGrid(*shown, 2, 1);
    locked->flags |= ElementFlags::Locked;
    shown->faces[1]->flags |= ElementFlags::Hidden;

    Array<Geometry*> members;
    members.append(shown->faces[0]);
    members.append(shown->faces[1]);
    Array<Shape*> shapes;
    shapes.append(shown);
    shapes.append(locked);
    SelectionGroup group(SelectionGroup::FaceGroup, members, shapes);
    group.select();

    EXPECT_NE(shown->faces[0]->flags & ElementFlags::Selected, 0);
    EXPECT_EQ(shown->faces[1]->flags & ElementFlags::Selected, 0);
    EXPECT_NE(shown->flags & ElementFlags::Selected, 0);
    EXPECT_EQ(locked->flags & ElementFlags::Selected, 0);
    shown->release();
    locked->release();
}
