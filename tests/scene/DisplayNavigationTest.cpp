// Camera navigation: border dragging, zoom steps, orbit and pan drags, the
// release, viewport activation, the hover style and the UV proxies'
// visibility.

#include <gtest/gtest.h>

#include <cmath>

#include "core/ElementFlags.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "shapes/Box.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/DisplayFixture.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// Drives the display through presses, drags, hovers and releases, then checks the viewports,
// cameras and flags that result. A test lays out the viewports with useLayout, picks one with
// activate, starts a drag with mousePress or beginNavigation, moves it with mouseDrag and ends it
// with mouseRelease. Window y grows upward, so in the four-view layout the top row lies above y =
// 300. The display options are globals that tests overwrite, so the fixture copies them when built
// and puts them back when destroyed.
class NavigationTest : public DisplayFixture
{
protected:
    NavigationTest() : savedDisplay_(displayOptions) {}
    ~NavigationTest() override
    {
        displayOptions = savedDisplay_;
        // Unlike the options, this flag is not saved but simply switched off, so a test that
        // leaves it on cannot affect the next one.
        walkthroughMode = false;
    }

    // The member pointer lets one helper read the left and the right percentage alike.
    float edge(int i, float Viewport::*field) { return viewport(i)->*field; }

    DisplayOptions savedDisplay_;
};

// Works from the dot product and returns degrees, so neither vector may have zero length. Applied
// to two eye positions it is the angle seen from the origin, which is the orbit angle only while
// the camera turns about the origin.
double angleBetween(const Point3D& a, const Point3D& b)
{
    return std::acos(double(dot(a, b)) / (length(a) * length(b))) * 180.0 / M_PI;
}

} // namespace

TEST_F(NavigationTest, BorderPressesGrabTheEdgesOnTheBorder)
{
    struct Case {
        int x, y;
        // These count entries, not distinct viewports: 5 and 20 both exceed the four views, so the
        // lists hold repeats.
        int vertical, horizontal; // pointers collected
        bool handled;
    };
    // four views: perspective top left, Left bottom left, Top bottom right, Right top right
    const Case cases[] = {
        {402, 200, 5, 0, true},   // lower right viewport, 2 px right of the 50 % border
        {400, 300, 20, 20, true}, // inside all four, on both borders
        {5, 300, 0, 0, false},    // within the view's outer margin
        {200, 450, 0, 0, false},  // inside the active viewport, far from borders
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        useLayout(1);
        activate(0);
        EXPECT_EQ(display_.mousePress(c.x, c.y, MouseButtonCode::Left, 0, -1, false), c.handled);
        EXPECT_EQ(display_.verticalBorderViewports.count, c.vertical);
        EXPECT_EQ(display_.horizontalBorderViewports.count, c.horizontal);
        EXPECT_EQ(display_.navigationState, c.handled ? NavigationState::BorderDrag : NavigationState::Idle);
        // Ends the drag so that the next row starts from the idle state.
        display_.mouseRelease(c.x, c.y);
    }
}

TEST_F(NavigationTest, BorderDragMovesSharedEdgesAndStopsAtTenPixels)
{
    useLayout(1);
    ASSERT_TRUE(display_.mousePress(402, 200, MouseButtonCode::Left, 0, -1, false));
    // The border goes to the pointer itself. The press was 2 px beside it at 402, and a move by
    // the difference of -102 would have ended at 298 instead of 300.
    EXPECT_TRUE(display_.mouseDrag(300, 200));
    // The view is 800 pixels wide, so 300 / 800 gives 37.5 %. Both left views and both right views
    // share this border and have to move together, or a gap or overlap would open between them.
    EXPECT_FLOAT_EQ(edge(0, &Viewport::rightPercent), 37.5f);
    EXPECT_FLOAT_EQ(edge(1, &Viewport::rightPercent), 37.5f);
    EXPECT_FLOAT_EQ(edge(2, &Viewport::leftPercent), 37.5f);
    EXPECT_FLOAT_EQ(edge(3, &Viewport::leftPercent), 37.5f);
    EXPECT_EQ(viewport(2)->x, 300);
    EXPECT_EQ(viewport(0)->width, 300);
    EXPECT_TRUE(display_.needsUpdateFlag);

    // past either side the border stops where a viewport keeps 10 pixels
    display_.mouseDrag(2, 200);
    EXPECT_EQ(viewport(0)->width, 10);
    display_.mouseDrag(900, 200);
    EXPECT_EQ(viewport(2)->width, 10);
    EXPECT_EQ(viewport(2)->x, 790);
    display_.mouseRelease(900, 200);

    // the crossing point moves both borders
    ASSERT_TRUE(display_.mousePress(790, 300, MouseButtonCode::Left, 0, -1, false));
    // The press at (790, 300) hits the crossing because the clamped drag left the vertical border
    // at 790. Here x = 100 gives 100 / 800 = 12.5 %, while y = 599 of 600 is held at 590 to leave
    // the upper views 10 pixels.
    display_.mouseDrag(100, 599);
    EXPECT_FLOAT_EQ(edge(2, &Viewport::leftPercent), 12.5f);
    EXPECT_EQ(viewport(0)->height, 10);
    EXPECT_EQ(viewport(1)->height, 590);
    display_.mouseRelease(100, 599);
}

TEST_F(NavigationTest, ZoomSteps)
{
    struct Case {
        const char* what;
        bool ortho;
        int dx, dy;    // a zoom drag from (300, 300)
        float command; // or zoom(command) when the drag is empty
        bool walkthrough;
        float expected; // perspective: eye z (from 10); ortho: half height (from 20)
    };
    // At distance 10 a perspective unit moves the eye by 0.007 * 10 = 0.07, so 10 pixels give 0.7
    // and 9 command units 0.63. An orthographic unit changes the half height by 0.005 * 20 = 0.1.
    // The larger of dx and dy decides: (3, -4) uses -4, which moves out by 0.28.
    const Case cases[] = {
        {"drag right dollies in 0.7", false, 10, 0, 0, false, 9.3f},
        {"tie takes the horizontal", false, 4, -4, 0, false, 9.72f},
        {"vertical wins", false, 3, -4, 0, false, 10.28f},
        {"ortho drag left", true, -10, 0, 0, false, 21.0f},
        {"zoom in command", false, 0, 0, -9, false, 9.37f},
        {"zoom out command", false, 0, 0, 9, false, 10.63f},
        {"ortho zoom in command", true, 0, 0, -9, false, 19.1f},
        {"ortho zoom out command", true, 0, 0, 9, false, 20.9f},
        {"walkthrough step", false, 0, 0, -1, true, 10.0f - 0.007f * 2.0f},
        {"a huge step stays positive", true, 0, 0, -1000, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useLayout(1);
        activate(c.ortho ? 2 : 0); // Top or perspective
        ViewCamera* camera = activeCamera();
        // Camera and half height are set again for each row, because the steps are proportional to
        // them and the previous row has changed them.
        look(camera, Point3D(0, 0, 10), Point3D(0, 0, 0));
        camera->orthoHalfHeight = 20.0;
        walkthroughMode = c.walkthrough;
        displayOptions.walkthroughSpeed = 2.0f;
        display_.beginNavigation(NavigationState::Zoom, 300, 300);
        // The centre is put 60 units from the eye, so a step scaled by distance would be 0.42. The
        // walkthrough row expects 0.007 * 2 = 0.014, which depends on the speed alone.
        if (c.walkthrough)
            display_.orbitCentre = Point3D(0, 0, -50);
        if (c.dx || c.dy)
            EXPECT_TRUE(display_.mouseDrag(300 + c.dx, 300 + c.dy));
        else
            display_.zoom(c.command);
        display_.mouseRelease(300 + c.dx, 300 + c.dy);
        if (c.ortho) {
            EXPECT_NEAR(camera->orthoHalfHeight, c.expected, 1e-4);
        } else {
            EXPECT_NEAR(camera->eye.z, c.expected, 1e-4);
            // The target travels with the eye, so the viewing distance stays 10: an eye at 9.3 has
            // its target at -0.7.
            EXPECT_NEAR(camera->target.z, c.expected - 10.0f, 1e-4);
        }
        walkthroughMode = false;
    }
}

TEST_F(NavigationTest, OrbitTiltsFiveDegreesAndTheReleaseRefitsAndDrawsFully)
{
    useLayout(1);
    activate(0);
    Box* box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    displayOptions.optimizedFaceDrawLimit = 5; // the box's six faces are heavy
    ViewCamera* camera = activeCamera();
    const Point3D before = camera->eye;
    // A marker value: any refit of the clip planes overwrites it, so the checks below can tell
    // whether one took place.
    camera->farPlane = 1234.0f;

    display_.beginNavigation(NavigationState::Orbit, 200, 400);
    // The coarse state is set as navigation begins, before the first drag.
    EXPECT_TRUE(box->coarseDraw);
    EXPECT_TRUE(display_.mouseDrag(200, 410)); // 10 pixels up
    // Ten pixels turn the eye by 5 degrees, half a degree per pixel, and the unchanged length
    // shows a pure rotation about the origin.
    EXPECT_NEAR(angleBetween(before, camera->eye), 5.0, 1e-3);
    EXPECT_NEAR(length(camera->eye), length(before), 1e-4);
    EXPECT_FLOAT_EQ(camera->farPlane, 1234.0f) << "no refit while orbiting";

    // Cleared so that the flags found afterwards can only come from the release.
    display_.needsRedrawFlag = display_.needsUpdateFlag = false;
    EXPECT_FALSE(display_.mouseRelease(200, 410));
    EXPECT_NE(camera->farPlane, 1234.0f);
    EXPECT_FALSE(box->coarseDraw);
    EXPECT_TRUE(display_.needsRedrawFlag);
    EXPECT_TRUE(display_.needsUpdateFlag);
    EXPECT_EQ(display_.navigationState, NavigationState::Idle);
    EXPECT_FALSE(display_.mouseDrag(220, 420)) << "idle drags go on down the chain";

    // a border drag is released without refitting
    camera->farPlane = 1234.0f;
    ASSERT_TRUE(display_.mousePress(402, 200, MouseButtonCode::Left, 0, -1, false));
    display_.mouseDrag(390, 200);
    EXPECT_FALSE(display_.mouseRelease(390, 200));
    EXPECT_FLOAT_EQ(camera->farPlane, 1234.0f);
}

TEST_F(NavigationTest, PanKeepsTheOrbitCentreUnderThePointer)
{
    useLayout(1);
    activate(0);
    Viewport* active = viewport(0);
    display_.beginNavigation(NavigationState::Pan, 200, 450);
    const Point3D before = active->project(display_.orbitCentre);
    EXPECT_TRUE(display_.mouseDrag(220, 440));
    const Point3D after = active->project(display_.orbitCentre);
    // The pointer went from (200, 450) to (220, 440), so the projected centre has to shift by 20
    // and -10 pixels, within a twentieth of a pixel.
    EXPECT_NEAR(after.x - before.x, 20.0f, 0.05f);
    EXPECT_NEAR(after.y - before.y, -10.0f, 0.05f);
    display_.mouseRelease(220, 440);
}

TEST_F(NavigationTest, APressActivatesTheViewportUnderThePointerAndFollowsItsSpace)
{
    useLayout(2); // perspective left, UV 2D right
    activate(0);
    display_.needsRedrawFlag = false;
    EXPECT_FALSE(display_.mousePress(200, 300, MouseButtonCode::Left, 0, -1, false));
    EXPECT_EQ(display_.currentLayout->activeViewport, viewport(0));
    EXPECT_EQ(scene_.objectManager->space, 0);

    // Activating a viewport does not consume the press, so it still returns false and can go on to
    // later handlers.
    EXPECT_FALSE(display_.mousePress(600, 300, MouseButtonCode::Left, 0, -1, false));
    EXPECT_EQ(display_.currentLayout->activeViewport, viewport(1));
    EXPECT_EQ(scene_.objectManager->space, 1);
    EXPECT_TRUE(display_.needsRedrawFlag);
}

TEST_F(NavigationTest, HoverStyle)
{
    useLayout(0);
    EXPECT_FALSE(display_.mouseHover(100, 100));
    display_.hoverNavigation = true;

    // The first hover only starts the orbit at this position. The next one, 10 pixels further, is
    // what moves the eye.
    EXPECT_TRUE(display_.mouseHover(100, 100));
    EXPECT_EQ(display_.navigationState, NavigationState::Orbit);
    const Point3D eye = activeCamera()->eye;
    EXPECT_TRUE(display_.mouseHover(110, 100));
    EXPECT_GT(length(Point3D(activeCamera()->eye) - eye), 0.1);

    struct Case {
        int button;
        int comID; // run through the window, -1 none
    };
    const Case cases[] = {{MouseButtonCode::Right, ComID::PanView}, {MouseButtonCode::Middle, ComID::ZoomView}};
    for (const Case& c : cases) {
        // Emptied for each row, so the size check below sees just this press.
        window_.commands.clear();
        EXPECT_TRUE(display_.mousePress(300, 200, c.button, 0, -1, false));
        ASSERT_EQ(window_.commands.size(), 1u);
        EXPECT_EQ(window_.commands[0].comID, c.comID);
        EXPECT_EQ(window_.commands[0].phase, CommandPhase::Press);
        EXPECT_EQ(window_.commands[0].x, 300);
        EXPECT_EQ(window_.commands[0].y, 200);
    }

    // any other button ends the style and is consumed
    window_.commands.clear();
    EXPECT_TRUE(display_.mousePress(300, 200, MouseButtonCode::Left, 0, -1, false));
    EXPECT_TRUE(window_.commands.empty());
    EXPECT_FALSE(display_.hoverNavigation);
    EXPECT_EQ(display_.navigationState, NavigationState::Idle);
    EXPECT_FALSE(display_.mouseHover(120, 100));
}

TEST_F(NavigationTest, ProxiesOfTheSelectedShapesShowWhileUVViewsAreOpen)
{
    CountedShape a, b;
    CountedProxy proxyA(&a);
    CountedProxy proxyB(&b);
    SceneObjectManager& objects = *scene_.objectManager;
    // The scene receives pointers to objects on the stack, which is why they are removed again
    // before the test ends.
    objects.addShapes(arrayOf<Shape*>({&a, &b, &proxyA, &proxyB}));
    const auto shown = [](const Shape& s) { return !(s.flags & ElementFlags::Hidden); };
    const auto selected = [](const Shape& s) { return (s.flags & ElementFlags::Selected) != 0; };

    // no UV view open: nothing changes
    useLayout(0);
    a.flags |= ElementFlags::Selected;
    display_.commandExecuted(ComID::Copy, 0);
    EXPECT_FALSE(selected(proxyA));

    useLayout(2);
    // The perspective view is the active one, so the proxies depend on a UV view being open, not
    // on it being active.
    activate(0);
    display_.commandExecuted(ComID::Copy, 0);
    EXPECT_TRUE(shown(proxyA));
    EXPECT_TRUE(selected(proxyA));
    EXPECT_FALSE(shown(proxyB));

    // no proxy qualifies: the last one shown stays, unselected
    a.flags &= uint16_t(~ElementFlags::Selected);
    // Cleared on the proxy as well as on its shape, so that neither counts as selected. The cast
    // narrows the int that ~ yields back to 16 bits.
    proxyA.flags &= uint16_t(~ElementFlags::Selected);
    display_.commandExecuted(ComID::Copy, 0);
    EXPECT_TRUE(shown(proxyA));
    EXPECT_FALSE(selected(proxyA));
    EXPECT_FALSE(shown(proxyB));

    objects.removeShapes(arrayOf<Shape*>({&a, &b, &proxyA, &proxyB}), false);
}

TEST_F(NavigationTest, FitClipPlanesTakesTheBoundsTheGridAndTheManipulatorOfEachSpace)
{
    // default bounds +-10 in both spaces; the pivot at the origin
    useLayout(4); // perspective, UV 2D, UV 3D
    display_.fitClipPlanes();
    struct Case {
        int viewport;
        float far;
    };
    const float root3 = std::sqrt(3.0f);
    // The far plane is twice the distance from the eye to the farthest corner of the bounds. From
    // (9, 9, 9) to (-10, -10, -10) that is 19 along each axis, so about 65.8. The UV 2D eye is
    // 10.5 away in x and y and 30 in z, since 30 * 30 = 900. The near plane is a thousandth of the
    // far one.
    const Case cases[] = {
        {0, 2.0f * root3 * 19.0f},                            // eye (9, 9, 9) to the far corner
        {1, 2.0f * std::sqrt(2.0f * 10.5f * 10.5f + 900.0f)}, // UV 2D eye moved to z = 20
        {2, 2.0f * root3 * 12.0f},                            // UV 3D eye (2, -2, 2)
    };
    for (const Case& c : cases) {
        const ViewCamera* camera = viewport(c.viewport)->camera;
        SCOPED_TRACE(camera->name.text());
        EXPECT_NEAR(camera->farPlane, c.far, 1e-3f);
        EXPECT_NEAR(camera->nearPlane, c.far * 0.001f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(viewport(1)->camera->eye.z, 20.0f);

    // a manipulator drawn far larger than the scene widens the range
    toolOptions.manipulatorSize = 3000;
    display_.fitClipPlanes();
    EXPECT_GT(viewport(0)->camera->farPlane, 200.0f);
    // The fixture's destructor shown here does not restore toolOptions, so the large size is
    // undone by hand. A failed EXPECT does not leave the test, so this line still runs.
    toolOptions.manipulatorSize = 80;
}
