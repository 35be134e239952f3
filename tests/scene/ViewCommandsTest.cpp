// The view and display commands through the dispatcher: camera changes and
// the space they carry, layouts and the held single view, zoom steps, shade
// modes and display bits on their targets, default lights made from the
// scene's lights, the option toggles and the button pages.

#include <gtest/gtest.h>

#include <new>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"
#include "tests/support/scene/CommandSceneFixture.h"

using namespace zarn::test;

namespace {

// Walks from the current layout to its active viewport at each call, so a camera held over a
// command may no longer be the one shown.
ViewCamera* activeCamera(const SceneDisplayManager& display) { return display.currentLayout->activeViewport->camera; }

// Measured from orbitCentre, not from the camera's target. The two can differ, so the zoom test
// first puts the centre on the target.
double eyeDistance(const SceneDisplayManager& display)
{
    return length(Point3D(activeCamera(display)->eye) - display.orbitCentre);
}

} // namespace

// Space 1 goes with the UV 2D camera, 0 with the top and front ones. Going from top to front
// changes the camera while the space stays 0.
TEST(ViewCommands, CameraChangesCarryTheSpaceOnlyWhenItDiffers)
{
    CommandScene f;
    SceneDisplayManager& display = *f.scene->displayManager;
    f.run(ComID::UV2DView);
    EXPECT_EQ(activeCamera(display), display.uv2DCamera);
    EXPECT_EQ(f.scene->objectManager->space, 1);
    f.run(ComID::TopOrthographicView);
    EXPECT_EQ(activeCamera(display), display.topCamera);
    EXPECT_EQ(f.scene->objectManager->space, 0);
    f.run(ComID::FrontOrthographicView);
    EXPECT_EQ(activeCamera(display), display.frontCamera);
    EXPECT_EQ(f.scene->objectManager->space, 0);

    // the camera another viewport shows already is then shown twice
    display.setViewportLayout(1, true);
    ViewportLayout& layout = *display.currentLayout;
    // Layout 1 is the four view layout, so both entries exist; whichever of the two is not active
    // is taken.
    Viewport* other = layout.viewports[0] == layout.activeViewport ? layout.viewports[1] : layout.viewports[0];
    other->camera = display.uv2DCamera;
    f.run(ComID::UV2DView);
    EXPECT_EQ(activeCamera(display), display.uv2DCamera);
    EXPECT_EQ(other->camera, display.uv2DCamera);
    f.run(ComID::TopOrthographicView);

    // each camera command names its camera
    const struct {
        int comID;
        const char* name;
    } cameras[] = {{ComID::LeftOrthographicView, "Left"},
                   {ComID::RightOrthographicView, "Right"},
                   {ComID::FrontOrthographicView, "Front"},
                   {ComID::BackOrthographicView, "Back"},
                   {ComID::TopOrthographicView, "Top"},
                   {ComID::BottomOrthographicView, "Bottom"},
                   {ComID::FreePerspectiveView, "Perspective"},
                   {ComID::FreeOrthographicView, "Free Ortho"},
                   {ComID::UV3DView, "UV 3D"},
                   {ComID::UV2DView, "UV 2D"}};
    // The rows share one scene, and no two neighbours name the same camera, so a command that did
    // nothing would fail its row.
    for (const auto& row : cameras) {
        f.run(row.comID);
        EXPECT_EQ(activeCamera(display), display.cameraNamed(row.name)) << row.comID;
    }
}

TEST(ViewCommands, SingleViewTwiceReturnsAndAHeldKeyShowsItOnlyWhileHeld)
{
    CommandScene f;
    SceneDisplayManager& display = *f.scene->displayManager;
    const struct {
        int comID;
        int index;
    } layouts[] = {{ComID::FourViewLayout, 1},
                   {ComID::VerticalSplitLayout, 2},
                   {ComID::HorizontalSplitLayout, 3},
                   {ComID::ThreeViewLayoutRight, 4},
                   {ComID::ThreeViewLayoutLeft, 5}};
    // The last row leaves layout 5, the index that both returns from the single view below expect.
    // Another last row would change those values too.
    for (const auto& row : layouts) {
        f.run(row.comID);
        EXPECT_EQ(display.currentLayoutIndex, row.index) << row.comID;
    }
    // Without a phase the command toggles: 5 to 0, then 0 back to 5. The layout in use before has
    // to be remembered between the two runs.
    f.run(ComID::SingleViewLayout);
    EXPECT_EQ(display.currentLayoutIndex, 0);
    f.run(ComID::SingleViewLayout);
    EXPECT_EQ(display.currentLayoutIndex, 5);

    // Press goes from 5 to 0 and Repeat must leave it there. Were Repeat taken as a second run of
    // the toggle, the index would read 5 before the release.
    f.run(ComID::SingleViewLayout, CommandPhase::Press);
    f.run(ComID::SingleViewLayout, CommandPhase::Repeat);
    EXPECT_EQ(display.currentLayoutIndex, 0);
    f.run(ComID::SingleViewLayout, CommandPhase::HoldRelease);
    EXPECT_EQ(display.currentLayoutIndex, 5);
}

TEST(ViewCommands, ZoomStepsAreSixPointThreePercentOrFourPointFiveInOrtho)
{
    CommandScene f;
    SceneDisplayManager& display = *f.scene->displayManager;
    // With the centre on the target the distance follows the zoom factor alone. From d = 100 the
    // steps give 93.7 and then 99.6031: in followed by out does not return to the start, as each
    // factor applies to the distance at that moment.
    display.orbitCentre = Point3D(activeCamera(display)->target);
    const double d = eyeDistance(display);
    f.run(ComID::ZoomViewIn);
    EXPECT_NEAR(eyeDistance(display), d * (1.0 - 0.063), 1e-4 * d);
    f.run(ComID::ZoomViewOut);
    EXPECT_NEAR(eyeDistance(display), d * (1.0 - 0.063) * (1.0 + 0.063), 1e-4 * d);

    f.run(ComID::TopOrthographicView);
    // Read after the switch, since the top camera has its own half height. From 20 the steps give
    // 19.1 and then 19.9595. The tolerance of 1e-9 is finer than single precision, about 6e-8, so
    // the scaling needs double.
    const double h = activeCamera(display)->orthoHalfHeight;
    f.run(ComID::ZoomViewIn);
    EXPECT_NEAR(activeCamera(display)->orthoHalfHeight, h * 0.955, 1e-9 * h);
    f.run(ComID::ZoomViewOut);
    EXPECT_NEAR(activeCamera(display)->orthoHalfHeight, h * 0.955 * 1.045, 1e-9 * h);
}

TEST(ViewCommands, ShadeModesGoToTheSelectionElseToEveryVisibleUnlockedShape)
{
    CommandScene f;
    // Two different words keep a shape out of the fallback: Hidden is in flags, Locked in display.
    // With nothing selected only a passes both.
    f.b.flags |= ElementFlags::Hidden;
    f.c.display |= DisplayFlags::Locked;
    f.run(ComID::SmoothShadeMode);
    EXPECT_EQ(f.a.shadeMode(), ShadeMode::Smooth);
    EXPECT_EQ(f.b.shadeMode(), ShadeMode::Flat);
    EXPECT_EQ(f.c.shadeMode(), ShadeMode::Flat);

    f.b.flags &= uint16_t(~ElementFlags::Hidden);
    f.c.display &= uint16_t(~DisplayFlags::Locked);
    f.select({&f.b});
    const struct {
        int comID;
        int mode;
    } modes[] = {{ComID::WireframeMode, ShadeMode::Wireframe},
                 {ComID::FlatShadeMode, ShadeMode::Flat},
                 {ComID::FastShadeMode, ShadeMode::Fast},
                 {ComID::GhostedShadeMode, ShadeMode::Ghosted},
                 {ComID::SmoothShadeMode, ShadeMode::Smooth}};
    // Neighbouring rows differ in mode, so none can pass on what the last one left. Shape a is
    // visible and unlocked yet keeps its earlier Smooth: a selection replaces the fallback and
    // does not add to it. Smooth has to stay the last row for the check after the loop.
    for (const auto& row : modes) {
        f.run(row.comID);
        EXPECT_EQ(f.b.shadeMode(), row.mode) << row.comID;
        EXPECT_EQ(f.a.shadeMode(), ShadeMode::Smooth) << row.comID;
        EXPECT_EQ(f.c.shadeMode(), ShadeMode::Flat) << row.comID;
    }

    // Fast Shade Wire Mode and Ghosted Wire Shade Mode do nothing
    f.run(ComID::FastShadeWireMode);
    f.run(ComID::GhostedWireShadeMode);
    EXPECT_EQ(f.b.shadeMode(), ShadeMode::Smooth);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
}

TEST(ViewCommands, UnselectedToWireframeAndGhostLeaveTheSelectedShapes)
{
    CommandScene f;
    f.select({&f.a, &f.b, &f.c});
    f.run(ComID::UnselectedToWireframe);
    for (Shape* shape : {&f.a, &f.b, &f.c})
        EXPECT_EQ(shape->shadeMode(), ShadeMode::Flat);

    // Now b alone is both unselected and visible. Hidden c keeps Flat, so being unselected is not
    // enough to be a target.
    f.select({&f.a});
    f.c.flags |= ElementFlags::Hidden;
    f.run(ComID::UnselectedToWireframe);
    EXPECT_EQ(f.a.shadeMode(), ShadeMode::Flat);
    EXPECT_EQ(f.b.shadeMode(), ShadeMode::Wireframe);
    EXPECT_EQ(f.c.shadeMode(), ShadeMode::Flat);
    f.run(ComID::UnselectedToGhostShading);
    EXPECT_EQ(f.a.shadeMode(), ShadeMode::Flat);
    EXPECT_EQ(f.b.shadeMode(), ShadeMode::Ghosted);
}

TEST(ViewCommands, ShowAndHideSetAndClearTheirBitOnTheTargetsOnly)
{
    const struct {
        int show;
        int hide;
        uint16_t bit;
    } rows[] = {{82, 83, DisplayFlags::Wireframe},
                {89, 90, DisplayFlags::FaceNormals},
                {302, 308, DisplayFlags::Seams},
                {136, 137, DisplayFlags::Textured}};
    // A new scene for each row keeps its bits apart from the next. Hide runs before show, so the
    // show cannot pass on a bit that was set from the start.
    for (const auto& row : rows) {
        CommandScene f;
        f.run(row.hide);
        f.run(row.show);
        EXPECT_TRUE(f.a.display & row.bit) << row.show;
        EXPECT_TRUE(f.c.display & row.bit) << row.show;

        // the hide on a new selection leaves the first targets as they were
        f.select({&f.b});
        // Display bits and shade mode are separate: hiding even the Wireframe bit must not move
        // the shape to another mode.
        const int modeBefore = f.b.shadeMode();
        f.run(row.hide);
        EXPECT_FALSE(f.b.display & row.bit) << row.hide;
        EXPECT_TRUE(f.a.display & row.bit) << row.hide;
        EXPECT_EQ(f.b.shadeMode(), modeBefore) << row.hide;
    }
}

TEST(ViewCommands, SceneLightsBecomeIndependentDefaultLights)
{
    CommandScene f;
    SceneDisplayManager& display = *f.scene->displayManager;
    const LightOptions savedOptions = lightOptions;

    // no scene light: the head light alone, locked whatever the option says
    lightOptions.lockLightsToCamera = false;
    // Starts at false, so the true expected below has to come from the command.
    defaultLightsLockedToCamera = false;
    f.run(ComID::MakeSceneLightsDefault);
    ASSERT_EQ(display.lights.count, 1);
    EXPECT_EQ(display.lights[0], display.defaultLight);
    EXPECT_TRUE(defaultLightsLockedToCamera);

    // three lights: copies in order, locked as the option was
    Array<Shape*> sceneLights;
    for (int i = 0; i < 3; ++i) {
        // The first component numbers the lights 0.1, 0.2 and 0.3, which lets the checks match
        // each copy to its source and so prove the order.
        const float colour[3] = {0.1f * float(i + 1), 0.0f, 0.0f};
        sceneLights.append(new (ObjectPool<Light>::allocate()) Light(LightType::Point, Point3D(i, 0, 0), colour));
    }
    f.scene->objectManager->addShapes(sceneLights);
    f.run(ComID::MakeSceneLightsDefault);
    // Three and not four: the copies replace the head light of the first run. The lock flag, true
    // after that run, falls back to false with the option.
    ASSERT_EQ(display.lights.count, 3);
    EXPECT_FALSE(defaultLightsLockedToCamera);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(display.lights[i], sceneLights[i]);
        EXPECT_NE(display.lights[i], display.defaultLight);
        EXPECT_FLOAT_EQ(display.lights[i]->diffuse[0], 0.1f * float(i + 1));
    }

    // the copies outlive the scene's lights
    f.scene->objectManager->removeShapes(sceneLights, true);
    ASSERT_EQ(display.lights.count, 3);
    EXPECT_FLOAT_EQ(display.lights[2]->diffuse[0], 0.3f);

    lightOptions.lockLightsToCamera = true;
    f.run(ComID::MakeSceneLightsDefault);
    EXPECT_EQ(display.lights.count, 1);
    EXPECT_EQ(display.lights[0], display.defaultLight);
    lightOptions = savedOptions;
    defaultLightsLockedToCamera = true;
}

TEST(ViewCommands, TogglesFlipTheirOptionAndButtonPagesGoToTheWindow)
{
    CommandScene f;
    const ViewToggles savedToggles = viewToggles;
    const LightOptions savedOptions = lightOptions;
    const struct {
        int comID;
        bool* flag;
    } toggles[] = {{ComID::LockSceneLightingToCamera, &lightOptions.lockLightsToCamera},
                   {ComID::UseSceneLightsToggle, &lightOptions.useCustomLights},
                   {ComID::ShowLightsToggle, &lightOptions.showLights},
                   {ComID::ShowWorkGridsToggle, &viewToggles.showGrids},
                   {ComID::ShowViewportImagesToggle, &viewToggles.showViewportImages},
                   {ComID::ShowButtonsToggle, &viewToggles.showButtons},
                   {ComID::WalkthroughModeToggle, &walkthroughMode}};
    // Two runs bring each flag back to its start, so the rows stay independent and walkthroughMode
    // needs no saved copy.
    for (const auto& row : toggles) {
        const bool before = *row.flag;
        f.run(row.comID);
        EXPECT_NE(*row.flag, before) << row.comID;
        f.run(row.comID);
        EXPECT_EQ(*row.flag, before) << row.comID;
    }
    // Show Buttons lays the page out again at once; held, it flips back
    EXPECT_EQ(f.window.pagesSet, (std::vector<int>{-1, -1}));
    f.run(ComID::ShowButtonsToggle, CommandPhase::Press);
    EXPECT_NE(viewToggles.showButtons, savedToggles.showButtons);
    f.run(ComID::ShowButtonsToggle, CommandPhase::HoldRelease);
    EXPECT_EQ(viewToggles.showButtons, savedToggles.showButtons);

    // Emptied so that only the page commands count below. Their names start at 1 but the window's
    // pages at 0: page 1 arrives as 0 and page 9 as 8. Previous and next go to the separate
    // pageSteps list as -1 and 1.
    f.window.pagesSet.clear();
    f.run(ComID::PreviousButtonPage);
    f.run(ComID::NextButtonPage);
    f.run(ComID::ButtonPage1);
    f.run(ComID::ButtonPage9);
    EXPECT_EQ(f.window.pageSteps, (std::vector<int>{-1, 1}));
    EXPECT_EQ(f.window.pagesSet, (std::vector<int>{0, 8}));
    viewToggles = savedToggles;
    lightOptions = savedOptions;
}
