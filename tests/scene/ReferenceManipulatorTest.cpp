// The reference manipulator and the scene pointer as the program finds them
// when its main code starts.

#include <gtest/gtest.h>

#include "scene/tools/ReferenceManipulator.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"

namespace {

// The tolerance is zero, so the coordinates must match exactly. A failed ASSERT here leaves only
// this helper; the calling test goes on to its next vertex.
void expectAt(const Vertex* v, float x, float y, float z)
{
    ASSERT_TRUE(zarn::test::pointNear(v, x, y, z, 0.0f));
    EXPECT_NE(v->flags & ElementFlags::InUse, 0) << "frame vertices come from the vertex pool";
}

} // namespace

TEST(StartUpObjects, ReferenceManipulatorHasTheWorldFrameAndNoHandle)
{
    ASSERT_NE(referenceManipulator, nullptr);
    EXPECT_EQ(referenceManipulator->highlightedHandle, -1);
    EXPECT_EQ(referenceManipulator->kind(), -1);
    EXPECT_FALSE(referenceManipulator->isDragging());
    const TransformSet* set = referenceManipulator->transformSet;
    // An ASSERT, because the checks below read through the pointer.
    ASSERT_NE(set, nullptr);
    expectAt(set->axisX, 1.0f, 0.0f, 0.0f);
    expectAt(set->axisY, 0.0f, 1.0f, 0.0f);
    expectAt(set->axisZ, 0.0f, 0.0f, 1.0f);
    expectAt(set->pivot, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(set->vertices.count, 0);
}

// This reads a global, so it holds only if no earlier test in the same process has left a scene
// behind in it.
TEST(StartUpObjects, NoSceneBeforeTheToolManagerStarts) { EXPECT_EQ(currentScene, nullptr); }
