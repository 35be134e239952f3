/*
 * Checks how a viewport turns its percentages into a pixel rectangle, draws its grids and converts
 * between world points and pixels. Grid lines go to a sink that records them in drawing order, and
 * the tests then find lines by their index. For projection, layout has to run first, because the
 * pixel rectangle it computes is what the camera's image is mapped to. The tests change shared
 * globals, namely displayOptions, devicePixelRatio and the installed drawing, and put them back
 * before they end.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "scene/display/SceneDrawing.h"
#include "scene/display/ViewCamera.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "tests/support/gl/GLContext.h"

using zarn::test::GLContext;

namespace {

// Unit axes that span the construction planes: X with Z gives the ground, X with Y the upright
// plane. The work grid draws along the first axis before the second, so their order decides the
// expected line order.
const Point3D X(1.0f, 0.0f, 0.0f);
const Point3D Y(0.0f, 1.0f, 0.0f);
const Point3D Z(0.0f, 0.0f, 1.0f);

ViewCamera namedCamera(const char* name, ConstructionPlane* plane)
{
    // Whatever the name, the camera looks straight down from y = 200. Its up vector is -z because
    // y is the line of sight and cannot serve.
    return ViewCamera(Vertex(0, 200, 0), Vertex(0, 0, 0), Vertex(0, 0, -1), ProjectionKind::Orthographic, true, 20.0,
                      20.0, plane, String(name), ViewKind::Top);
}

struct Line {
    Point3D from;
    Point3D to;
    // Kept as a pointer, so the tests compare which colour setting was passed and not its values.
    // Two settings of equal colour are still told apart.
    const float* rgb;
    float alpha;
    float width;
};

class LineRecorder : public GridLineSink
{
public:
    std::vector<Line> lines;
    void line(const Point3D& from, const Point3D& to, const float* rgb, float alpha, float width) override
    {
        lines.push_back(Line{from, to, rgb, alpha, width});
    }
};

// Restores the grid options a test changes.
class GridOptionsGuard
{
public:
    // The whole option set is copied, so a test may change any of its fields. The destructor also
    // runs when an ASSERT leaves the test early.
    GridOptionsGuard() : display_(displayOptions) {}
    ~GridOptionsGuard() { displayOptions = display_; }

private:
    DisplayOptions display_;
};

// The front camera, orthographic half height 10.
ViewCamera frontCamera(ConstructionPlane* plane)
{
    // Looks along -z with x to the right and y up. In a viewport 100 pixels high the 20 units of
    // height make 5 pixels per unit, the scale behind the numbers in the projection tests.
    return ViewCamera(Vertex(0, 0, 200), Vertex(0, 0, 0), Vertex(0, 1, 0), ProjectionKind::Orthographic, true, 20.0,
                      10.0, plane, String("Front"), ViewKind::Front);
}

bool near(float a, float b) { return std::fabs(a - b) < 1e-5f; }

} // namespace

TEST(ViewportTest, LayoutTruncatesClampsAndPlacesTheLabel)
{
    ConstructionPlane plane(X, Z, false);
    ViewCamera top(Vertex(0, 200, 0), Vertex(0, 0, 0), Vertex(0, 0, -1), ProjectionKind::Orthographic, true, 20.0, 20.0,
                   &plane, String("Top"), ViewKind::Top);

    struct Case {
        const char* name;
        float left, right, bottom, top;
        int viewWidth, viewHeight;
        float ratio;
        int x, y, width, height, labelX, labelY;
    };
    // Edges are truncated to pixels and sizes are their differences, so neighbours meet without a
    // gap. At 601 high, 50 percent is 300.5, giving y = 300 and height 601 - 300 = 301. The label
    // is centred and sits 15 pixels times the ratio below the top. Half its width is 7 at ratio 1
    // and 15 at ratio 2, as a width of 15 halves to 7 in whole numbers and 30 to 15.
    const Case cases[] = {
        {"upper left of 801 x 601", 0, 50, 50, 100, 801, 601, 1, 0, 300, 400, 301, 200 - 7, 601 - 15},
        {"right part of 1001 wide", 40, 100, 0, 100, 1001, 100, 1, 400, 0, 601, 100, 400 + 300 - 7, 85},
        {"label at ratio 1", 0, 50, 0, 50, 800, 600, 1, 0, 0, 400, 300, 193, 285},
        {"label at ratio 2", 0, 50, 0, 50, 800, 600, 2, 0, 0, 400, 300, 185, 270},
        {"reaching outside is clamped", -10, 120, 90, 130, 200, 100, 1, 0, 90, 200, 10, 100 - 7, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devicePixelRatio = c.ratio;
        Viewport viewport(c.left, c.right, c.bottom, c.top, &top);
        viewport.layout(c.viewWidth, c.viewHeight);
        EXPECT_EQ(viewport.x, c.x);
        EXPECT_EQ(viewport.y, c.y);
        EXPECT_EQ(viewport.width, c.width);
        EXPECT_EQ(viewport.height, c.height);
        EXPECT_EQ(viewport.labelX, c.labelX);
        EXPECT_EQ(viewport.labelY, c.labelY);
    }
    devicePixelRatio = 1.0f;

    // without a camera the label is taken as 50 pixels wide
    Viewport empty(0, 100, 0, 100, nullptr);
    empty.layout(100, 100);
    EXPECT_EQ(empty.labelX, 25);
}

TEST(ViewportLayoutTest, AddingMakesActiveAndLayoutReachesEveryViewport)
{
    ViewportLayout layout;
    Viewport* first = new Viewport(0, 50, 0, 100, nullptr);
    Viewport* second = new Viewport(50, 100, 0, 100, nullptr);
    layout.addViewport(first);
    EXPECT_EQ(layout.activeViewport, first);
    layout.addViewport(second);
    EXPECT_EQ(layout.activeViewport, second);
    ASSERT_EQ(layout.viewports.count, 2);

    // The edge at 50 percent of 200 falls on pixel 100, where the first viewport ends and the
    // second begins. Both are laid out, though only the second is active.
    layout.layout(200, 80);
    EXPECT_EQ(first->width, 100);
    EXPECT_EQ(second->x, 100);
    EXPECT_EQ(second->height, 80);
}

TEST(ViewportGridTest, WorkGridLinesWidthsAndColours)
{
    GridOptionsGuard guard;
    ConstructionPlane plane(X, Z, false);
    ViewCamera camera = namedCamera("Top", &plane);
    Viewport viewport(0, 100, 0, 100, &camera);

    struct Case {
        const char* name;
        float spacing;
        int perSide; // N: lines on each side of an axis
    };
    // The count per side is half the width over the spacing, rounded down: 5 / 1 = 5 and 5 / 3 =
    // 1. Spacing 0 must not divide and leaves the axes alone.
    const Case cases[] = {{"spacing 1", 1.0f, 5}, {"spacing 0", 0.0f, 0}, {"spacing 3", 3.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        displayOptions.workGridWidth = 10.0f;
        displayOptions.workGridSpacing = c.spacing;
        displayOptions.workGridHeavyStep = 5;
        LineRecorder recorder;
        viewport.drawGrid(true, recorder);
        // Two axes in two halves make 4 lines; each other line appears on both sides in both
        // directions, hence 4 per step. The cases give 24, 4 and 8.
        ASSERT_EQ(recorder.lines.size(), size_t(4 + 4 * c.perSide));

        // lines parallel to X at z = 0, ±spacing ..., and parallel to Z likewise
        std::vector<float> zOffsets;
        std::vector<float> xOffsets;
        for (const Line& line : recorder.lines) {
            EXPECT_NEAR(line.alpha, 0.1f, 1e-6f);
            EXPECT_FLOAT_EQ(line.from.y, 0.0f);
            const bool alongX = near(line.from.z, line.to.z);
            const float offset = alongX ? line.from.z : line.from.x;
            const float extent = alongX ? std::fabs(line.from.x - line.to.x) : std::fabs(line.from.z - line.to.z);
            const bool axis = offset == 0.0f;
            // the axes come in two halves, the other lines run the full width
            EXPECT_FLOAT_EQ(extent, axis ? 5.0f : 10.0f);
            // Steps from the axis, for the heavy line test. With spacing 0 only axes exist, so
            // dividing by 1 instead avoids 0 / 0 and yields k = 0. At spacing 1 the line at offset
            // 5 is heavy; at spacing 3 the line at offset 3 is k = 1 and thin.
            const int k = int(std::lround(std::fabs(offset) / (c.spacing == 0 ? 1 : c.spacing)));
            EXPECT_FLOAT_EQ(line.width, axis || k % 5 == 0 ? 2.0f : 1.0f);
            if (!axis) {
                EXPECT_EQ(line.rgb, colorSettings.grid);
            }
            (alongX ? zOffsets : xOffsets).push_back(offset);
        }
        EXPECT_EQ(zOffsets.size(), xOffsets.size());

        // the positive half of each axis shows the axis colour
        EXPECT_EQ(recorder.lines[0].rgb, colorSettings.grid);
        EXPECT_EQ(recorder.lines[1].rgb, colorSettings.manipulatorX);
        EXPECT_FLOAT_EQ(recorder.lines[1].from.x, 5.0f);
        // Before it come the two halves of the first axis and N lines on each side: index 12 for N
        // = 5, index 4 for N = 1. Here the positive half comes first, whereas on the first axis it
        // comes second.
        const Line& secondAxis = recorder.lines[2 + 2 * size_t(c.perSide)];
        EXPECT_EQ(secondAxis.rgb, colorSettings.manipulatorZ);
        EXPECT_FLOAT_EQ(secondAxis.from.z, 5.0f);
        // The positive side is drawn whole before the negative one. For N = 5, indices 2 to 6 hold
        // z = 1 to 5 and indices 7 to 11 hold z = -1 to -5.
        for (int k = 1; k <= c.perSide; ++k) {
            EXPECT_FLOAT_EQ(recorder.lines[1 + size_t(k)].from.z, float(k) * c.spacing);
            EXPECT_FLOAT_EQ(recorder.lines[1 + size_t(c.perSide + k)].from.z, -float(k) * c.spacing);
        }
    }

    // nothing when not shown or without a plane; a heavy step of 0 still draws
    LineRecorder hidden;
    viewport.drawGrid(false, hidden);
    EXPECT_TRUE(hidden.lines.empty());
    camera.constructionPlane = nullptr;
    viewport.drawGrid(true, hidden);
    EXPECT_TRUE(hidden.lines.empty());
    camera.constructionPlane = &plane;
    displayOptions.workGridSpacing = 1.0f;
    // A step of 0 must not reach a remainder by zero. All lines then come out heavy, as a step of
    // 1 would make them. The recorder is still empty here, so the count covers this drawing alone.
    displayOptions.workGridHeavyStep = 0;
    viewport.drawGrid(true, hidden);
    ASSERT_EQ(hidden.lines.size(), 4u + 4u * 5u);
    for (const Line& line : hidden.lines)
        EXPECT_FLOAT_EQ(line.width, 2.0f);
}

TEST(ViewportGridTest, UVGridCoversTheUnitSquare)
{
    GridOptionsGuard guard;
    ConstructionPlane plane(X, Y, true);
    ViewCamera camera(Vertex(0.5f, 0.5f, 200), Vertex(0.5f, 0.5f, 0), Vertex(0, 1, 0), ProjectionKind::Orthographic,
                      true, 1.0, 1.0, &plane, String("UV 2D"), ViewKind::UV2D);
    Viewport viewport(0, 100, 0, 100, &camera);
    displayOptions.uvGridWidth = 1.0f;
    displayOptions.uvGridSpacing = 0.25f;
    displayOptions.workGridHeavyStep = 5;

    LineRecorder recorder;
    viewport.drawGrid(true, recorder);
    // five lines each way, then the two axes
    ASSERT_EQ(recorder.lines.size(), 12u);
    for (int way = 0; way < 2; ++way) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(way * 10 + i);
            const Line& line = recorder.lines[size_t(way * 5 + i)];
            const float at = 0.25f * float(i);
            EXPECT_EQ(line.rgb, colorSettings.grid);
            EXPECT_NEAR(line.alpha, 0.1f, 1e-6f);
            EXPECT_FLOAT_EQ(line.width, i == 0 ? 2.0f : 1.0f);
            // line 0 runs from the origin to the square's near edge
            const Point3D expectedFrom = i == 0 ? Point3D() : (way == 0 ? Point3D(1, at, 0) : Point3D(at, 1, 0));
            const Point3D expectedTo = way == 0 ? Point3D(0, at, 0) : Point3D(at, 0, 0);
            EXPECT_NEAR(line.from.x, expectedFrom.x, 1e-6f);
            EXPECT_NEAR(line.from.y, expectedFrom.y, 1e-6f);
            EXPECT_NEAR(line.to.x, expectedTo.x, 1e-6f);
            EXPECT_NEAR(line.to.y, expectedTo.y, 1e-6f);
        }
    }
    // Unlike in the work grid, the axes come last and in one piece each, v before u, and at width
    // 3 they exceed even a heavy line.
    const Line& vAxis = recorder.lines[10];
    const Line& uAxis = recorder.lines[11];
    EXPECT_EQ(vAxis.rgb, colorSettings.manipulatorY);
    EXPECT_FLOAT_EQ(vAxis.width, 3.0f);
    EXPECT_FLOAT_EQ(vAxis.to.y, 1.0f);
    EXPECT_EQ(uAxis.rgb, colorSettings.manipulatorX);
    EXPECT_FLOAT_EQ(uAxis.width, 3.0f);
    EXPECT_FLOAT_EQ(uAxis.to.x, 1.0f);

    // a spacing of 0 from a hand-edited file still ends
    displayOptions.uvGridSpacing = 0.0f;
    LineRecorder tiny;
    viewport.drawGrid(true, tiny);
    // Less the two axes this leaves about 1000 lines each way, so a spacing of 0 is taken as
    // roughly a thousandth of the square. The bounds leave room for rounding at the far edge.
    EXPECT_GT(tiny.lines.size(), 2000u);
    EXPECT_LT(tiny.lines.size(), 2010u);
}

TEST(ViewportProjectionTest, ProjectAndUnprojectThroughTheCamera)
{
    GLContext context(200, 100);
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    ConstructionPlane plane(X, Y, false);
    // front camera, orthographic half height 10, in the right half of the view
    ViewCamera front = frontCamera(&plane);
    Viewport viewport(50, 100, 0, 100, &front);
    viewport.layout(200, 100);

    // The right half spans pixels 100 to 200, so its centre is at 150, 50. Pixel 100, 0 lies 50
    // pixels left of and below that, which at 5 pixels per unit is -10, -10.
    const Point3D centre = viewport.project(Point3D(0, 0, 0));
    EXPECT_NEAR(centre.x, 150.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
    // ten world units per 50 pixels
    const Point3D corner = viewport.unprojectAtPointDepth(Point3D(0, 0, 0), 100, 0);
    EXPECT_NEAR(corner.x, -10.0f, 1e-3f);
    EXPECT_NEAR(corner.y, -10.0f, 1e-3f);
    EXPECT_NEAR(corner.z, 0.0f, 1e-3f);
    EXPECT_NEAR(viewport.worldLengthOfPixels(5, Point3D(1, 1, 0)), 1.0f, 1e-3f);
    // the ray through the centre meets the plane z = 3 at (0, 0, 3)
    const Point3D hit = viewport.intersectPickRay(150, 50, Point3D(0, 0, 3), Point3D(1, 0, 3), Point3D(0, 1, 3));
    EXPECT_NEAR(hit.z, 3.0f, 1e-3f);
    EXPECT_NEAR(hit.x, 0.0f, 1e-3f);
    // parallel to the ray: the origin
    const Point3D parallel = viewport.intersectPickRay(150, 50, Point3D(0, 0, 0), Point3D(0, 0, 1), Point3D(0, 1, 0));
    // These three points span the plane x = 0, which contains the line of sight, so there is no
    // single meeting point. Callers get the origin and cannot tell it from a real hit there.
    EXPECT_FLOAT_EQ(parallel.x, 0.0f);
    EXPECT_FLOAT_EQ(parallel.z, 0.0f);

    // The calls above leave OpenGL's own viewport on this rectangle, x 100 and width 100, and not
    // on the whole 200 pixel view. Code that draws afterwards has to set its own.
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    EXPECT_EQ(view[0], 100);
    EXPECT_EQ(view[2], 100);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A process without views (the reader, the fuzz targets) projects all the
// same: no OpenGL context and no drawing installed.
TEST(ViewportProjectionTest, ProjectsWithoutOpenGLOrAnInstalledDrawing)
{
    // Taken before the null is installed, since this reference is the only way back to the drawing
    // in use. The results are computed in between and checked after it is restored; they match the
    // numbers obtained with a context.
    SceneDrawing& installed = sceneDrawing();
    installSceneDrawing(nullptr);
    ConstructionPlane plane(X, Y, false);
    ViewCamera front = frontCamera(&plane);
    Viewport viewport(50, 100, 0, 100, &front);
    viewport.layout(200, 100);

    const Point3D centre = viewport.project(Point3D(0, 0, 0));
    const Point3D corner = viewport.unprojectAtPointDepth(Point3D(0, 0, 0), 100, 0);
    const float fivePixels = viewport.worldLengthOfPixels(5, Point3D(1, 1, 0));
    installSceneDrawing(&installed);
    EXPECT_NEAR(centre.x, 150.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
    EXPECT_NEAR(corner.x, -10.0f, 1e-3f);
    EXPECT_NEAR(corner.y, -10.0f, 1e-3f);
    EXPECT_NEAR(fivePixels, 1.0f, 1e-3f);
}
