// What the views draw through the drawing layer: the grid and the frame, a
// camera's matrices, the scene's lights, the window-pixel projection, the
// pixel-height unprojection and text.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <FTGL/ftgl.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/ProcessGlobals.h"
#include "core/TextureFont.h"
#include "scene/display/OverlayText.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/options/OptionVariables.h"
#include "shapes/Light.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/DisplayFixture.h"

using namespace zarn::test;

namespace {

// The two axes that span the ground plane handed to the cameras below.
const Point3D X(1.0f, 0.0f, 0.0f);
const Point3D Z(0.0f, 0.0f, 1.0f);

// Gives the tests that need the full display their own suite name; it adds nothing to the fixture.
class ProjectionTest : public DisplayFixture
{
};

} // namespace

TEST(ViewportGridTest, DrawingLeavesLightingOnAndBlendingOff)
{
    GLContext context;
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    ConstructionPlane plane(X, Z, false);
    ViewCamera camera(Vertex(0, 200, 0), Vertex(0, 0, 0), Vertex(0, 0, -1), ProjectionKind::Orthographic, true, 20.0,
                      20.0, &plane, String("Top"), ViewKind::Top);
    Viewport viewport(0, 100, 0, 100, &camera);
    // Both states start as the opposite of what is expected, so the first check cannot pass merely
    // because drawGrid left them alone.
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    viewport.drawGrid(false);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    viewport.drawGrid(true);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDisable(GL_LIGHTING);
}

TEST(ViewportBorderTest, FrameRunsOnePixelInsideWithSoftenedCorners)
{
    GLContext context(100, 100);
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // One unit per pixel, with the context the same size as the viewport, so viewport coordinates
    // and pixel coordinates agree.
    context.setOrtho(0, 100, 0, 100);

    // The border is drawn without a camera.
    Viewport viewport(0, 100, 0, 100, nullptr);
    viewport.layout(100, 100);
    const unsigned char red[3] = {255, 0, 0};
    viewport.drawBorder(red);

    // RGBA bytes in memory order: red is 0xff, the window colour white
    const uint32_t black = context.pixel(50, 50);
    // Pixels run from 0 to 99, so one pixel inside means 1 on the left and bottom and 98 on the
    // right and top. Pixels 0, 99 and 2 have to stay black, which fixes the frame's width at one
    // pixel.
    const uint32_t frame = context.pixel(1, 50);
    EXPECT_NE(frame, black);
    EXPECT_EQ(context.pixel(98, 50), frame);
    EXPECT_EQ(context.pixel(50, 1), frame);
    EXPECT_EQ(context.pixel(50, 98), frame);
    EXPECT_EQ(context.pixel(0, 50), black);
    EXPECT_EQ(context.pixel(99, 50), black);
    EXPECT_EQ(context.pixel(2, 50), black);
    // corners in the window colour, the pixel inside them in the frame's
    const uint32_t corner = context.pixel(1, 1);
    EXPECT_NE(corner, frame);
    EXPECT_NE(corner, black);
    EXPECT_EQ(context.pixel(98, 98), corner);
    EXPECT_EQ(context.pixel(1, 98), corner);
    EXPECT_EQ(context.pixel(98, 1), corner);
    EXPECT_EQ(context.pixel(2, 2), frame);
    EXPECT_EQ(context.pixel(97, 97), frame);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ViewCameraTest, PerspectiveFrustumAndItsFieldOfViewLimit)
{
    GLContext context;
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";

    struct Case {
        const char* name;
        // The angle counts from the view axis to the upper edge, not across the whole picture: 20
        // degrees give tan(20) * 0.1 = 0.036397 as half the height at a near distance of 0.1.
        double fieldOfView;
        double halfHeight; // at the near plane
    };
    const Case cases[] = {
        {"twenty degrees", 20.0, 0.0363970},
        {"stored 95 uses 89", 95.0, std::tan(89.0 * M_PI / 180.0) * 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstructionPlane plane(X, Z, false);
        ViewCamera camera(Vertex(9, 9, 9), Vertex(0, 0, 0), Vertex(0, 1, 0), ProjectionKind::Perspective, false, 20.0,
                          20.0, &plane, String("Cam"), ViewKind::FreeOrtho);
        camera.fieldOfView = c.fieldOfView;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The size is twice as wide as high, which is why the half width is checked against twice
        // the half height.
        camera.applyProjection(200, 100);

        GLdouble m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        // glFrustum(l, r, b, t, n, f) with l = -r, b = -t: m0 = n / r, m5 = n / t
        const double n = 0.1;
        EXPECT_NEAR(n / m[5], c.halfHeight, 1e-6);
        EXPECT_NEAR(n / m[0], 2.0 * c.halfHeight, 1e-6);
        // With n = 0.1 and f = 400, m[10] is -400.1 / 399.9, about -1.0005.
        const double f = 400.0;
        EXPECT_NEAR(m[10], -(f + n) / (f - n), 1e-6);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // a zero size changes no matrix
    ConstructionPlane plane(X, Z, false);
    ViewCamera camera(Vertex(9, 9, 9), Vertex(0, 0, 0), Vertex(0, 1, 0), ProjectionKind::Perspective, false, 20.0, 20.0,
                      &plane, String("Cam"), ViewKind::FreeOrtho);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The width is the zero one. Both matrices were set to the identity just before, so a change
    // would show.
    camera.applyProjection(0, 100);
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0.0);
    // A view from (9, 9, 9) to the origin with Y up would have about 0.707 here.
    EXPECT_EQ(m[0], 1.0);
}

TEST_F(ProjectionTest, TenLightsLightTheFirstEight)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 10; ++i) {
        // The red part carries the light's number, 0.15 for light 3, so reading a GL light back
        // tells which light filled it.
        const float colour[3] = {0.05f * float(i), 0.5f, 0.25f};
        Light* light = add<Light>(int32_t(LightType::Point), Point3D(float(i), 5, 0), colour);
        // -1 stands for no GL light; the ninth and tenth light have to keep it.
        light->glLight = -1;
        lights.push_back(light);
    }
    // A hidden light still takes its place in the order: the loop below expects light 2 in
    // GL_LIGHT2, switched on.
    lights[2]->flags |= ElementFlags::Hidden;
    // Switched off first, so a light found on was switched on by applySceneLights.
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
    // The centre of pixel (450, 20), so a point of size 1 covers that pixel alone. The position
    // counts from the window's corner, not from that of the active viewport, which starts at x =
    // 400.
    glVertex2f(450.5f, 20.5f);
    glEnd();
    glFinish();

    // The mask drops the alpha byte. The neighbours to the left and above show that the point is
    // not off by one.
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
    // Of the point only the depth counts: it stands at x = 100, y = 100, yet the result lies at
    // the window's left edge, x = 0, at the height 50 asked for, with z = 7 kept.
    const Point3D p = unprojectAtPixelHeight(Point3D(100, 100, 7), 50);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 50.0f, 1e-3f);
    EXPECT_NEAR(p.z, 7.0f, 1e-3f);
}

TEST(ViewText, WritesWithTheFirstViewFontAndNothingWithoutOne)
{
    GLContext gl(200, 100);
    if (!gl.isValid())
        GTEST_SKIP() << "no OpenGL context";
    const char* path = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
    // Declared after the context and so destroyed before it, while the glyph textures can still be
    // freed.
    FTTextureFont font(path);
    if (font.Error())
        GTEST_SKIP() << "no view font installed";
    font.FaceSize(12, 72);
    gl.setOrtho(0, 200, 0, 100);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const float green[3] = {0.0f, 1.0f, 0.0f};
    // Counts pixels whose green is above 100 of 255, which takes in the solid parts of letters and
    // leaves out their faint edges. Four bytes make a pixel, green the second of them.
    auto lit = [&] {
        const std::vector<uint8_t> pixels = gl.readPixels();
        int count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i + 1] > 100 ? 1 : 0;
        return count;
    };

    // The font list is global, so it is kept here and put back at the end for other tests.
    const Array<TextureFont*> kept = overlayFonts;
    TextureFont entry;
    overlayFonts.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    drawText2D("Move", green, 20.0f, 50.0f);
    EXPECT_EQ(lit(), 0) << "no font entry";
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 1.0f) << "the colour is set all the same";

    overlayFonts.append(&entry);
    drawText2D("Move", nullptr, 20.0f, 50.0f);
    EXPECT_EQ(lit(), 0) << "an entry without a font";

    entry.font = &font;
    entry.lineHeight = int32_t(font.LineHeight());
    drawText2D("Move", nullptr, 20.5f, 50.7f);
    glFinish();
    // A loose lower bound: it shows that letters were drawn without depending on how the glyphs
    // are rasterised.
    EXPECT_GT(lit(), 20);
    GLint depth = 0;
    // Depth 1 is the base matrix alone; a push without its pop would leave 2.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "the matrix is given back";
    // Both font and entry are locals, so the entry lets go of the font and the global list of the
    // entry before they are destroyed.
    entry.font = nullptr;
    overlayFonts = kept;
}
