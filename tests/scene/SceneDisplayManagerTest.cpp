// The display manager's cameras, layouts, default light and UV backdrop, and
// the switching of layouts with the space that goes with them.

#include <gtest/gtest.h>

#include <cstring>

#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/display/ViewCamera.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/scene/FakeApplicationWindow.h"

using zarn::test::pointNear;

namespace {

// Builds a fresh scene on a fake window for each test and drives its display manager directly. The
// cameras, layouts, light and UV backdrop are checked as the scene's construction left them, and
// the remaining tests change layout, camera or options and read the result back. Layout changes go
// through setViewportLayout, which resizes the viewports to the view size, chooses the camera of
// the single view from the pointer position, and moves the object manager to the space of the
// active camera. The view size and pointer are plain fields that must be set before the call that
// reads them.
class DisplayManagerTest : public ::testing::Test
{
protected:
    // The size is written to the fields without a resize, so the viewports keep their first 100 x
    // 100 layout until setViewportLayout runs. At 800 x 600 the middle of the view is (400, 300),
    // which the pointer tests rely on.
    DisplayManagerTest() : scene_(&window_), display_(*scene_.displayManager)
    {
        display_.viewWidth = 800;
        display_.viewHeight = 600;
    }

    // The index is not checked, so it must be below the viewport count of the current layout: only
    // 0 is valid in the single view, 0 to 3 in the four views.
    const char* cameraShown(int32_t viewport) const
    {
        return display_.currentLayout->viewports[viewport]->camera->name.text();
    }
    // Only stores the position; the next setViewportLayout(0, false) reads it. The y coordinate
    // grows upwards like the viewport percentages, so y = 450 of 600 lies in the upper half.
    void pointAt(int x, int y)
    {
        display_.pointerX = x;
        display_.pointerY = y;
    }

    // The order of these members matters: the scene takes the window's address and display_ refers
    // to an object reached through the scene. They are built from top to bottom and destroyed in
    // reverse, so the window outlives the scene.
    FakeApplicationWindow window_;
    Scene scene_;
    SceneDisplayManager& display_;
};

} // namespace

TEST_F(DisplayManagerTest, CameraTable)
{
    // The pointer to member lets one loop check that the named field and the slot in the camera
    // list are the same object.
    struct Row {
        ViewCamera* SceneDisplayManager::*field;
        const char* name;
        int32_t viewKind;
        int32_t projection;
        bool axisView;
        int32_t space;
        Point3D eye;
        Point3D up;
        double orthoHalfHeight;
        Point3D axis1;
        Point3D axis2;
    };
    const Point3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // Row order is part of the test, because row i is compared with cameras[i]. A camera inserted
    // in the middle of the list shifts the ones after it.
    const Row rows[] = {
        {&SceneDisplayManager::perspectiveCamera, "Perspective", 7, 1, false, 0, {9, 9, 9}, Y, 10, X, Z},
        {&SceneDisplayManager::uv3DCamera, "UV 3D", 9, 1, false, 1, {2, -2, 2}, Z, 10, X, Y},
        {&SceneDisplayManager::uv2DCamera, "UV 2D", 8, 0, true, 1, {0.5f, 0.5f, 200}, Y, 1, X, Y},
        {&SceneDisplayManager::topCamera, "Top", 4, 0, true, 0, {0, 200, 0}, {0, 0, -1}, 20, X, Z},
        {&SceneDisplayManager::freeOrthoCamera, "Free Ortho", 6, 0, false, 0, {100, 100, 100}, Y, 20, X, Z},
        {&SceneDisplayManager::bottomCamera, "Bottom", 5, 0, true, 0, {0, -200, 0}, {0, 0, -1}, 20, X, Z},
        {&SceneDisplayManager::rightCamera, "Right", 1, 0, true, 0, {200, 0, 0}, Y, 20, Z, Y},
        {&SceneDisplayManager::leftCamera, "Left", 0, 0, true, 0, {-200, 0, 0}, Y, 20, Z, Y},
        {&SceneDisplayManager::frontCamera, "Front", 2, 0, true, 0, {0, 0, 200}, Y, 20, X, Y},
        {&SceneDisplayManager::backCamera, "Back", 3, 0, true, 0, {0, 0, -200}, Y, 20, X, Y},
    };
    // Stops the test on a wrong count, since the loop below indexes ten cameras without checking.
    ASSERT_EQ(display_.cameras.count, 10);
    for (int32_t i = 0; i < 10; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const ViewCamera* camera = display_.cameras[i];
        EXPECT_EQ(display_.*row.field, camera);
        EXPECT_STREQ(camera->name.text(), row.name);
        EXPECT_EQ(camera->viewKind, row.viewKind);
        EXPECT_EQ(camera->projection, row.projection);
        EXPECT_EQ(camera->axisView, row.axisView);
        EXPECT_EQ(camera->space, row.space);
        EXPECT_TRUE(pointNear(camera->eye, row.eye.x, row.eye.y, row.eye.z, 1e-5f));
        EXPECT_TRUE(pointNear(camera->up, row.up.x, row.up.y, row.up.z, 1e-5f));
        // The turntable axis starts equal to the up vector, so the row's up value serves for both
        // checks. For UV 3D both are Z, for Top both are -Z.
        EXPECT_TRUE(pointNear(camera->turntableAxis, row.up.x, row.up.y, row.up.z, 1e-5f));
        EXPECT_EQ(camera->orthoHalfHeight, row.orthoHalfHeight);
        EXPECT_FLOAT_EQ(camera->nearPlane, 0.1f);
        EXPECT_FLOAT_EQ(camera->farPlane, 400.0f);
        ASSERT_NE(camera->constructionPlane, nullptr);
        EXPECT_TRUE(pointNear(camera->constructionPlane->axis1, row.axis1.x, row.axis1.y, row.axis1.z, 1e-5f));
        EXPECT_TRUE(pointNear(camera->constructionPlane->axis2, row.axis2.x, row.axis2.y, row.axis2.z, 1e-5f));
        // A construction plane is marked as a UV plane exactly when its camera looks at space 1,
        // the UV space.
        EXPECT_EQ(camera->constructionPlane->uvPlane, row.space == 1);
    }
    // the two UV cameras share one plane; every other camera has its own
    EXPECT_EQ(display_.uv2DCamera->constructionPlane, display_.uv3DCamera->constructionPlane);
    // The target is the middle of the unit UV square, the same point in x and y that the UV 2D
    // camera sits above.
    EXPECT_TRUE(pointNear(display_.uv3DCamera->target, 0.5f, 0.5f, 0.0f, 1e-5f));
    EXPECT_NE(display_.leftCamera->constructionPlane, display_.rightCamera->constructionPlane);
    EXPECT_EQ(display_.uv2DCamera->fieldOfView, 1.0);

    EXPECT_EQ(display_.navigationState, NavigationState::Idle);
    EXPECT_EQ(display_.selectBufferSize, 100000);
    ASSERT_NE(display_.selectionBuffer, nullptr);
    EXPECT_EQ(display_.selectionBuffer->width, 1024);
    EXPECT_EQ(display_.selectionBuffer->height, 512);
}

TEST_F(DisplayManagerTest, LayoutTable)
{
    // Edges are percentages of the view, with left and bottom as the origin. A top of 100 is
    // therefore the upper edge of the window.
    struct ViewportRow {
        const char* camera;
        float left, right, bottom, top;
    };
    struct Row {
        ViewportLayout* SceneDisplayManager::*field;
        int32_t count;
        ViewportRow viewports[4];
    };
    // Rows stand in layoutIndex order. The rectangles of each layout fill the view without
    // overlap: for the three views on the right, 60 x 100 + 40 x 50 + 40 x 50 = 10000, the whole
    // 100 x 100.
    const Row rows[] = {
        {&SceneDisplayManager::singleViewLayout, 1, {{"Perspective", 0, 100, 0, 100}}},
        {&SceneDisplayManager::fourViewLayout,
         4,
         {{"Perspective", 0, 50, 50, 100},
          {"Left", 0, 50, 0, 50},
          {"Top", 50, 100, 0, 50},
          {"Right", 50, 100, 50, 100}}},
        {&SceneDisplayManager::verticalSplitLayout, 2, {{"Perspective", 0, 50, 0, 100}, {"UV 2D", 50, 100, 0, 100}}},
        {&SceneDisplayManager::horizontalSplitLayout, 2, {{"Perspective", 0, 100, 0, 50}, {"Top", 0, 100, 50, 100}}},
        {&SceneDisplayManager::threeViewRightLayout,
         3,
         {{"Perspective", 0, 60, 0, 100}, {"UV 2D", 60, 100, 0, 50}, {"UV 3D", 60, 100, 50, 100}}},
        {&SceneDisplayManager::threeViewLeftLayout,
         3,
         {{"Perspective", 40, 100, 0, 100}, {"UV 2D", 0, 40, 0, 50}, {"UV 3D", 0, 40, 50, 100}}},
    };
    for (int32_t index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        const Row& row = rows[index];
        const ViewportLayout* layout = display_.*row.field;
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->layoutIndex, index);
        EXPECT_EQ(display_.layoutWithIndex(index), layout);
        ASSERT_EQ(layout->viewports.count, row.count);
        // The first viewport starts as the active one, and in all six layouts it shows
        // Perspective, so a layout chosen before anything changes it stays in model space.
        EXPECT_EQ(layout->activeViewport, layout->viewports[0]);
        for (int32_t i = 0; i < row.count; ++i) {
            const Viewport* viewport = layout->viewports[i];
            const ViewportRow& expected = row.viewports[i];
            EXPECT_STREQ(viewport->camera->name.text(), expected.camera);
            EXPECT_EQ(viewport->leftPercent, expected.left);
            EXPECT_EQ(viewport->rightPercent, expected.right);
            EXPECT_EQ(viewport->bottomPercent, expected.bottom);
            EXPECT_EQ(viewport->topPercent, expected.top);
            // laid out for a 100 x 100 view until the first resize
            EXPECT_EQ(viewport->x, int(expected.left));
            EXPECT_EQ(viewport->width, int(expected.right - expected.left));
            EXPECT_EQ(viewport->height, int(expected.top - expected.bottom));
        }
    }
    EXPECT_EQ(display_.currentLayout, display_.singleViewLayout);
    EXPECT_EQ(display_.currentLayoutIndex, 0);
    // Starting at 1 is what makes the first toggle out of the single view lead to the four views.
    EXPECT_EQ(display_.previousLayoutIndex, 1);
    EXPECT_EQ(display_.layoutWithIndex(6), nullptr);
    EXPECT_EQ(display_.layoutWithIndex(-1), nullptr);
}

// With the second argument false, index 0 acts as a toggle. From another layout it goes to the
// single view and remembers where it came from in previousLayoutIndex; from the single view it
// returns to that remembered layout.
TEST_F(DisplayManagerTest, SingleViewToggleShowsTheCameraUnderThePointerAndReturns)
{
    // the first toggle goes to the four views
    display_.setViewportLayout(0, false);
    EXPECT_EQ(display_.currentLayout, display_.fourViewLayout);
    EXPECT_EQ(display_.currentLayoutIndex, 1);
    // The switch lays the viewports out for the real view size: 50 percent of 800 is 400.
    EXPECT_EQ(display_.fourViewLayout->viewports[3]->x, 400);
    EXPECT_TRUE(display_.needsRedrawFlag);
    EXPECT_TRUE(display_.needsUpdateFlag);

    // over the top-right viewport (Right camera)
    pointAt(600, 450);
    // The Right viewport now covers x from 400 to 800 and y from 300 to 600, so (600, 450) falls
    // inside it and its camera moves into the single view.
    display_.setViewportLayout(0, false);
    EXPECT_EQ(display_.currentLayout, display_.singleViewLayout);
    EXPECT_EQ(display_.currentLayoutIndex, 0);
    EXPECT_EQ(display_.previousLayoutIndex, 1);
    EXPECT_STREQ(cameraShown(0), "Right");
    EXPECT_EQ(display_.singleViewLayout->viewports[0]->width, 800);

    // back to the four views with their cameras unchanged
    display_.setViewportLayout(0, false);
    EXPECT_EQ(display_.currentLayout, display_.fourViewLayout);
    EXPECT_EQ(display_.previousLayoutIndex, 1);
    const char* fourCameras[] = {"Perspective", "Left", "Top", "Right"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(cameraShown(i), fourCameras[i]);

    // choosing a layout by its command leaves the toggle's return alone;
    // outside every viewport the active one's camera is shown
    display_.setViewportLayout(3, false);
    EXPECT_EQ(display_.previousLayoutIndex, 1);
    pointAt(900, 700);
    display_.setViewportLayout(0, false);
    // Going to the single view is what records the layout being left, so the return target changes
    // from 1 to 3 only here.
    EXPECT_EQ(display_.previousLayoutIndex, 3);
    EXPECT_STREQ(cameraShown(0), "Perspective");

    // an index outside 0 to 5 changes nothing; direct 0 keeps the camera
    display_.setViewportLayout(7, false);
    EXPECT_EQ(display_.currentLayout, display_.singleViewLayout);
    // With true, index 0 means the single view itself. A toggle at this point would have gone back
    // to layout 3.
    display_.setViewportLayout(0, true);
    EXPECT_EQ(display_.currentLayout, display_.singleViewLayout);
    EXPECT_STREQ(cameraShown(0), "Perspective");
}

// Edges count as inside a viewport, so a point can lie in several at once; the lowest index in the
// layout's viewport list wins.
TEST_F(DisplayManagerTest, APointerOnASharedEdgePicksTheFirstViewport)
{
    display_.setViewportLayout(1, false);
    // (400, 300) lies on the edges of all four viewports
    display_.fourViewLayout->viewports[3]->camera = display_.frontCamera;
    pointAt(400, 300);
    display_.setViewportLayout(0, false);
    EXPECT_STREQ(cameraShown(0), "Perspective");

    // on the edge between Left (bottom left) and Top (bottom right) only
    display_.setViewportLayout(0, false);
    // At 800 x 600 Left covers x 0 to 400 and Top 400 to 800, both with y 0 to 300. The point
    // (400, 100) touches both, and Left has index 1 against 2 for Top.
    pointAt(400, 100);
    display_.setViewportLayout(0, false);
    EXPECT_STREQ(cameraShown(0), "Left");
}

TEST_F(DisplayManagerTest, ALayoutWhoseActiveCameraIsUVSwitchesSpace)
{
    SceneObjectManager& objects = *scene_.objectManager;
    display_.setViewportLayout(2, false);
    EXPECT_EQ(objects.space, 0);

    // the UV 2D viewport active: choosing the layout switches to UV space
    display_.setViewportLayout(1, false);
    // Changing the active viewport of a layout that is not shown does not switch the space by
    // itself; the next call that chooses the layout does.
    display_.verticalSplitLayout->activeViewport = display_.verticalSplitLayout->viewports[1];
    display_.setViewportLayout(2, false);
    EXPECT_EQ(objects.space, 1);
    // and back to the model with the four views
    display_.setViewportLayout(1, false);
    EXPECT_EQ(objects.space, 0);

    // a view command follows the camera's space as well
    display_.showCameraInActiveViewport(display_.uv3DCamera);
    EXPECT_EQ(objects.space, 1);
    EXPECT_EQ(display_.fourViewLayout->activeViewport->camera, display_.uv3DCamera);
    display_.showCameraInActiveViewport(display_.perspectiveCamera);
    EXPECT_EQ(objects.space, 0);
}

TEST_F(DisplayManagerTest, DefaultLightAndUVBackdrop)
{
    ASSERT_EQ(display_.lights.count, 1);
    const Light* light = display_.lights[0];
    EXPECT_EQ(light, display_.defaultLight);
    EXPECT_EQ(light->lightType, LightType::Directional);
    // A directional light is checked by the difference of target and origin, so only its direction
    // matters and not where it stands.
    EXPECT_TRUE(pointNear(light->target - light->axisOrigin, -5, -10, -20, 1e-5f));
    EXPECT_FLOAT_EQ(light->diffuse[0], 0.9f);
    EXPECT_FLOAT_EQ(light->diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(light->ambient[1], 0.05f);
    EXPECT_FLOAT_EQ(light->specular[2], 1.0f);
    EXPECT_TRUE(defaultLightsLockedToCamera);

    const Shape* square = display_.uvBackdrop;
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->faces.count, 1);
    const Face* face = square->faces[0];
    EXPECT_EQ(face->material, display_.uvBackdropMaterial);
    EXPECT_FLOAT_EQ(display_.uvBackdropMaterial->diffuse[0], 1.0f);
    ASSERT_EQ(face->corners.count, 4);
    // every corner's texture coordinates are its position in the XY plane
    bool seen[4] = {false, false, false, false};
    for (int32_t k = 0; k < 4; ++k) {
        const FaceCorner& corner = face->corners[k];
        EXPECT_EQ(corner.u, corner.vertex->x);
        EXPECT_EQ(corner.v, corner.vertex->y);
        EXPECT_EQ(corner.vertex->z, 0.0f);
        // Numbers the corners of the unit square: (0,0) gives 0, (1,0) gives 1, (0,1) gives 2 and
        // (1,1) gives 3. With four corners, all four flags are set only if no corner occurs twice.
        seen[int(corner.u) + 2 * int(corner.v)] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    // The face points along +Z, towards the UV 2D camera at z = 200.
    EXPECT_GT(face->normal.z, 0.99f);
    EXPECT_EQ(square->shadeMode(), 0);
}

TEST_F(DisplayManagerTest, StartUpTakesTheFieldOfViewAndSwitchesCustomLightsOff)
{
    // The options are globals shared with other tests, so the field of view is put back at the
    // end. The checks between are EXPECTs, which do not return early and skip that.
    const float savedFieldOfView = displayOptions.cameraFieldOfView;
    displayOptions.cameraFieldOfView = 30.0f;
    lightOptions.useCustomLights = true;
    display_.startUp();
    EXPECT_FALSE(lightOptions.useCustomLights);
    EXPECT_EQ(display_.perspectiveCamera->fieldOfView, 30.0);
    EXPECT_EQ(display_.uv3DCamera->fieldOfView, 30.0);
    // The option reaches the two perspective cameras; Top is orthographic and has 20, not the 30
    // set above.
    EXPECT_EQ(display_.topCamera->fieldOfView, 20.0);
    displayOptions.cameraFieldOfView = savedFieldOfView;
}
