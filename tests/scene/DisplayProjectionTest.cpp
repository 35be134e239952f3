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
    ASSERT_EQ(large->faces.count, 20000);
    EXPECT_FALSE(exceedsFaceDrawLimit(objects));
    Grid* one = add<Grid>(1, 0, 1, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(exceedsFaceDrawLimit(objects)) << "20001 faces";
    one->flags |= ElementFlags::Hidden;
    EXPECT_FALSE(exceedsFaceDrawLimit(objects)) << "hidden shapes do not count";

    large->flags |= ElementFlags::Hidden;
    Box* box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    displayOptions.optimizedFaceDrawLimit = 23;
    EXPECT_FALSE(exceedsFaceDrawLimit(objects));
    box->subdivide();
    EXPECT_TRUE(exceedsFaceDrawLimit(objects)) << "24 faces on level 1";
}

TEST_F(ProjectionTest, ViewScaleFollowsTheDistanceToTheOrbitCentre)
{
    useLayout(0);
    look(activeCamera(), Point3D(0, 6, 8), Point3D(0, 0, 0));
    EXPECT_FLOAT_EQ(display_.viewScale(), 1.4f);
    look(activeCamera(), Point3D(1, 1, 1), Point3D(1, 1, 1));
    EXPECT_EQ(display_.viewScale(), 0.0f);
}

TEST_F(ProjectionTest, TenLightsLightTheFirstEight)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 10; ++i) {
        const float colour[3] = {0.05f * float(i), 0.5f, 0.25f};
        Light* light = add<Light>(int32_t(LightType::Point), Point3D(float(i), 5, 0), colour);
        light->glLight = -1;
        lights.push_back(light);
    }
    lights[2]->flags |= ElementFlags::Hidden;
    for (int i = 0; i < 8; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));

    applySceneLights(scene_.objectManager);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lights[size_t(i)]->glLight, GL_LIGHT0 + i);
        EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i)));
        float diffuse[4] = {};
        glGetLightfv(GLenum(GL_LIGHT0 + i), GL_DIFFUSE, diffuse);
        EXPECT_FLOAT_EQ(diffuse[0], 0.05f * float(i));
    }
    EXPECT_EQ(lights[8]->glLight, -1);
    EXPECT_EQ(lights[9]->glLight, -1);
}

TEST_F(ProjectionTest, APointDrawnAfterTheScreenProjectionLandsOnItsPixel)
{
    useLayout(1);
    activate(2); // Top, at (400, 0, 400, 300)
    ASSERT_EQ(viewport(2)->x, 400);
    ASSERT_EQ(viewport(2)->y, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);

    display_.setScreenProjection();
    glColor3f(1, 1, 1);
    glPointSize(1.0f);
    glBegin(GL_POINTS);
    glVertex2f(450.5f, 20.5f);
    glEnd();
    glFinish();

    EXPECT_EQ(gl_.pixel(450, 20) & 0xffffffu, 0xffffffu);
    EXPECT_EQ(gl_.pixel(449, 20) & 0xffffffu, 0u);
    EXPECT_EQ(gl_.pixel(450, 21) & 0xffffffu, 0u);
}

TEST_F(ProjectionTest, PixelHeightUnprojectsAtThePointsDepth)
{
    // one world unit per pixel, depth along z
    gl_.setOrtho(0.0, kWidth, 0.0, kHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Point3D p = unprojectAtPixelHeight(Point3D(100, 100, 7), 50);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 50.0f, 1e-3f);
    EXPECT_NEAR(p.z, 7.0f, 1e-3f);
}
