// The small view services: the face-draw limit, the view scale, the scene
// lights and drawing in window pixels.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "core/ElementFlags.h"
#include "scene/options/OptionVariables.h"
#include "shapes/Box.h"
#include "shapes/Grid.h"
#include "shapes/Light.h"
#include "tests/support/scene/DisplayFixture.h"

using namespace zarn::test;

namespace {

// Checks two calculations the views depend on: whether the visible faces exceed the drawing limit,
// and the scale that follows from the eye's distance. Shapes or cameras are set up through the
// fixture and the result is read at once, with no drawing. The first test lowers the global limit,
// so ProjectionTest saves and restores the options.
class ProjectionTest : public DisplayFixture
{
protected:
    ProjectionTest() : savedDisplay_(displayOptions) {}
    ~ProjectionTest() override { displayOptions = savedDisplay_; }

    DisplayOptions savedDisplay_;
};

} // namespace

TEST_F(ProjectionTest, FaceDrawLimitCountsVisibleFacesAtTheirDisplayedLevel)
{
    SceneObjectManager* objects = scene_.objectManager;
    EXPECT_FALSE(exceedsFaceDrawLimit(objects)) << "an empty scene";
    Grid* large = add<Grid>(200, 0, 100, 20.0f, 0.0f, 10.0f);
    // 200 * 100 cells give exactly 20000 faces, which is still allowed: the limit is exceeded only
    // from the next face on.
    ASSERT_EQ(large->faces.count, 20000);
    EXPECT_FALSE(exceedsFaceDrawLimit(objects));
    Grid* one = add<Grid>(1, 0, 1, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(exceedsFaceDrawLimit(objects)) << "20001 faces";
    one->flags |= ElementFlags::Hidden;
    EXPECT_FALSE(exceedsFaceDrawLimit(objects)) << "hidden shapes do not count";

    large->flags |= ElementFlags::Hidden;
    Box* box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    // Both grids are hidden by now. The box counts 6 faces at level 0 and 6 * 4 = 24 after one
    // subdivision, just over 23.
    displayOptions.optimizedFaceDrawLimit = 23;
    EXPECT_FALSE(exceedsFaceDrawLimit(objects));
    box->subdivide();
    EXPECT_TRUE(exceedsFaceDrawLimit(objects)) << "24 faces on level 1";
}

TEST_F(ProjectionTest, ViewScaleFollowsTheDistanceToTheOrbitCentre)
{
    useLayout(0);
    look(activeCamera(), Point3D(0, 6, 8), Point3D(0, 0, 0));
    // The eye is sqrt(36 + 64) = 10 from the centre, so the scale is 0.14 per unit of distance. An
    // eye on the centre gives exactly 0.
    EXPECT_FLOAT_EQ(display_.viewScale(), 1.4f);
    look(activeCamera(), Point3D(1, 1, 1), Point3D(1, 1, 1));
    EXPECT_EQ(display_.viewScale(), 0.0f);
}
