// The orient manipulator's ring, its first step and its label, and the multi
// manipulator's balls and how a press on one drives that part.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <FTGL/ftgl.h>

#include <cmath>
#include <vector>

#include "core/ProcessGlobals.h"
#include "core/TextureFont.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/tools/Manipulators.h"
#include "tests/support/EditChecks.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// The context, the camera, the viewport and the pixel lookups all use this one size, so a
// projected point can serve directly as a pixel position.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// One mesh built by the test, seen by the known camera from (0, 0, 10).
struct ToolScene : SceneFixture {
    // The base class is built before these members, so scene already exists when the references
    // below are bound to its tool manager and transform set.
    GLContext gl{kWidth, kHeight};
    CountedShape mesh;
    SceneToolManager& tools = *scene->toolManager;
    TransformSet& set = *scene->toolManager->transformSet;
    // Stays null when there is no OpenGL context. draw() and onScreen() dereference it, so a test
    // must pass NEEDS_GL before it calls either.
    Viewport* viewport = nullptr;

    template <class Build>
    explicit ToolScene(Build build)
    {
        build(mesh);
        // Normals come after build() because a builder may still move vertices or add faces after
        // laying out its grid, as quadAmongTriangles does.
        for (int32_t i = 0; i < mesh.faces.count; ++i)
            mesh.faces[i]->computeNormal();
        mesh.resetAxis();
        scene->objectManager->addShapes(arrayOf<Shape*>({&mesh}));
        if (gl.isValid())
            viewport = useKnownCamera(*scene->displayManager, kWidth, kHeight);
    }
    ~ToolScene()
    {
        // The mesh is a member of this fixture, so the tools are ended and the scene gives the
        // shape up here, before the mesh is destroyed.
        tools.endTools();
        scene->objectManager->removeShapes(arrayOf<Shape*>({&mesh}), false);
    }

    void selectFaces(std::initializer_list<Face*> faces)
    {
        scene->selectionManager->setSelectionMode(SelectionMode::Face);
        Array<Geometry*> list;
        for (Face* f : faces)
            list.append(f);
        scene->selectionManager->setSelection(list);
    }
    void run(int comID) { scene->commandManager->runCommand(comID, "", CommandPhase::Press, 0, 0); }
    // The paint pass's matrices, then the active tools.
    void draw()
    {
        // Only the tools are drawn after this clear to black, not the mesh, so the tests can take
        // a coloured pixel as the tools' work.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        viewport->camera->applyProjection(kWidth, kHeight);
        tools.draw3D();
        // Waits until the drawing is complete, since the tests read pixels back straight
        // afterwards.
        glFinish();
    }
    // Returns a copy, so a position taken before a drag keeps its value when the tool moves the
    // pivot.
    Point3D pivot() { return *set.pivot; }
    Point3D onScreen(const Point3D& p) { return viewport->project(p); }
};

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body;
// inside a helper the test would carry on.
#define NEEDS_GL(f)                                                                                                    \
    if (!(f).gl.isValid())                                                                                             \
    GTEST_SKIP() << "no OpenGL context"

// A unit quad in z = 0 around the origin's (2, 2) with a fan of triangles
// round it.
void quadAmongTriangles(Shape& s)
{
    buildGrid(s, 1, 1);
    // Moving the quad off the origin keeps its centre apart from (0, 0, 0), so a reference point
    // at the origin cannot be mistaken for the pivot.
    for (int32_t i = 0; i < s.vertices.count; ++i) {
        s.vertices[i]->x += 2.0f;
        s.vertices[i]->y += 2.0f;
    }
    Vertex* apex = s.addVertex(2.5f, 0.0f, 0.0f);
    // Each triangle shares one edge with the quad, 0-1 here and 1-3 below, so no neighbour of the
    // quad is itself a quad.
    s.addFace(arrayOf<Vertex*>({s.vertices[0], apex, s.vertices[1]}));
    Vertex* side = s.addVertex(4.0f, 2.5f, 0.0f);
    s.addFace(arrayOf<Vertex*>({s.vertices[1], side, s.vertices[3]}));
}

// Sixteen vertices, four to a row: the centre quad has corners 5, 6, 10 and 9.
void grid3(Shape& s) { buildGrid(s, 3, 3); }

// Counts the text-coloured (green) pixels right of and left of window point (x, y).
void countText(const GLContext& gl, int x, int y, int& right, int& left)
{
    // The search covers columns x - 150 to x + 149 and rows y - 30 to y + 19, clipped to the
    // window. Pixels from x + 10 on count as right and the rest as left. With x = 400, column 409
    // is left and 410 is right, so a left count of zero also means no text over the middle of the
    // ball.
    const std::vector<uint8_t> pixels = gl.readPixels();
    right = left = 0;
    for (int py = std::max(0, y - 30); py < std::min(kHeight, y + 20); ++py)
        for (int px = std::max(0, x - 150); px < std::min(kWidth, x + 150); ++px) {
            // Four bytes per pixel, row by row: pixel (2, 1) starts at byte (800 + 2) * 4 = 3208.
            const uint8_t* p = &pixels[size_t(py * kWidth + px) * 4];
            if (p[1] > 100 && p[0] < 50 && p[2] < 50)
                (px >= x + 10 ? right : left) += 1;
        }
}

} // namespace

TEST(OrientManipulator, RingReferenceFirstStepAndRefusals)
{
    ToolScene f(quadAmongTriangles);
    NEEDS_GL(f);
    auto& orient = *static_cast<OrientManipulator*>(f.tools.orientingManipulator);
    f.scene->selectionManager->setSelectionMode(SelectionMode::Face);
    f.run(ComID::Orient);
    // With no face selected, the command must leave the tool inactive and tell the user why.
    EXPECT_FALSE(f.tools.activeTools.indexOf(&orient) >= 0);
    EXPECT_EQ(f.window.popups.back(), "You must select at least one face to use the orient tool");

    f.selectFaces({f.mesh.faces[0]});
    f.run(ComID::Orient);
    ASSERT_EQ(f.tools.activeTools.count, 1);
    ASSERT_EQ(f.tools.activeTools[0], &orient);
    EXPECT_EQ(orient.ringFace.corners.count, 0) << "no quad beyond the face";
    EXPECT_EQ(length(orient.referencePoint), 0.0f) << "the origin";
    // The command alone starts the drag, with no button pressed, so the test moves the tool with
    // mouseHover rather than mouseDrag.
    EXPECT_TRUE(orient.dragActive);

    // Copies of the positions, not pointers, so they still hold the starting values after the
    // vertices move.
    const std::vector<Point3D> before = {*f.mesh.vertices[0], *f.mesh.vertices[3]};
    const Point3D at = f.onScreen(f.pivot());
    f.tools.mouseHover(int(at.x) + 25, int(at.y) + 7);
    EXPECT_EQ(length(*f.mesh.vertices[0] - before[0]), 0.0f) << "the first step neither moves nor turns";
    EXPECT_EQ(length(*f.mesh.vertices[3] - before[1]), 0.0f);
    // Only the 20 pixels from the previous hover, 25 to 45, count as movement; y stays the same,
    // so the check is on x.
    f.tools.mouseHover(int(at.x) + 45, int(at.y) + 7);
    EXPECT_GT(f.mesh.vertices[0]->x, before[0].x);

    f.scene->selectionManager->setSelectionMode(SelectionMode::Edge);
    EXPECT_EQ(f.scene->selectionManager->mode, SelectionMode::Face) << "mode changes are refused";
    EXPECT_FALSE(f.scene->selectionManager->selectionRefused());
}

TEST(OrientManipulator, OrientIsDrawnOnlyWhileTheBallIsHighlighted)
{
    ToolScene f(grid3);
    NEEDS_GL(f);
    FTTextureFont font("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
    if (font.Error())
        GTEST_SKIP() << "no view font installed";
    // The size must be set before LineHeight() is read below, because the line height depends on
    // it.
    font.FaceSize(14, 72);
    // The overlay fonts and colours are globals shared with other tests. They are saved here and
    // put back at the end.
    const Array<TextureFont*> kept = overlayFonts;
    TextureFont entry;
    entry.font = &font;
    entry.lineHeight = int32_t(font.LineHeight());
    overlayFonts.clear();
    overlayFonts.append(&entry);
    const ColorSettings colours = colorSettings;
    // Pure green, the colour countText looks for.
    const float text[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(text, text + 4, colorSettings.viewportText);

    f.selectFaces({f.mesh.faces[4]});
    f.run(ComID::Orient);
    auto& orient = *static_cast<OrientManipulator*>(f.tools.orientingManipulator);
    const Point3D at = f.onScreen(f.pivot());
    const int x = int(std::lround(at.x)), y = int(std::lround(at.y));
    int right = 0, left = 0;
    f.draw();
    countText(f.gl, x, y, right, left);
    EXPECT_GT(right, 20) << "highlighted after the start";
    EXPECT_EQ(left, 0);
    EXPECT_NEAR(orient.ballWindowPosition.x, at.x, 1.0f);

    orient.mouseRelease(x, y, f.viewport);
    // The highlight is cleared by hand after the release, so the second draw differs by the
    // missing highlight and the label must vanish with it.
    orient.highlightedHandle = ManipulatorHandle::None;
    f.draw();
    countText(f.gl, x, y, right, left);
    EXPECT_EQ(right, 0);
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this restore. Otherwise
    // overlayFonts would keep a pointer to entry, which dies with this test.
    colorSettings = colours;
    overlayFonts = kept;
}

TEST(MultiManipulator, BallsOnALineAndAPressDrivesThePickedPart)
{
    ToolScene f(grid3);
    NEEDS_GL(f);
    auto& multi = *static_cast<MultiManipulator*>(f.tools.multiManipulator);
    ASSERT_EQ(multi.subManipulators.count, 6);
    // The index matters: the press further down picks handle 3 and expects the inset to respond.
    EXPECT_EQ(multi.subManipulators[3], f.tools.insetManipulator);
    Face* centre =
        faceThrough(f.mesh, {f.mesh.vertices[5], f.mesh.vertices[6], f.mesh.vertices[10], f.mesh.vertices[9]});
    f.selectFaces({centre});
    ASSERT_GT(f.set.vertices.count, 0);
    // The manipulator is made the only active tool directly, without running a command.
    f.tools.activeTools.clear();
    f.tools.activeTools.append(&multi);
    f.draw();

    ASSERT_EQ(multi.subPositions.count, 6);
    // The distances start at 0.3 and grow by 0.17 per ball: the fourth is 0.3 + 3 * 0.17 = 0.81.
    const float expected[6] = {0.3f, 0.47f, 0.64f, 0.81f, 0.98f, 1.15f};
    const Point3D anchor = f.onScreen(f.pivot());
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(length(multi.subPositions[k]), expected[k], 1e-5f);
        const Point3D ball = f.onScreen(multi.worldPosition(multi.subPositions[k]));
        EXPECT_GT(ball.x, anchor.x) << k;
        EXPECT_GT(ball.y, anchor.y) << k << ": up on screen";
        // The mask drops the top eight bits, leaving the colour to decide; on the black
        // background, non-zero means something was drawn at the ball's centre.
        EXPECT_NE(f.gl.pixel(int(std::lround(ball.x)), int(std::lround(ball.y))) & 0xffffff, 0u) << "ball " << k;
    }

    // a press on the fourth ball: the inset on the face, dragged
    const Point3D fourth = f.onScreen(multi.worldPosition(multi.subPositions[3]));
    const int x = int(std::lround(fourth.x)), y = int(std::lround(fourth.y));
    // The hover sets the highlighted handle, and the press below relies on it to choose the part.
    f.tools.mouseHover(x, y);
    ASSERT_EQ(multi.highlightedHandle, 3) << "the ball under the pointer wins";
    const Point3D corner = *f.mesh.vertices[5];
    EXPECT_TRUE(f.tools.mousePress(x, y, MouseButtonCode::Left, 0, 0, false));
    // This drag repeats the press point, so the whole travel of 40 pixels to the right falls in
    // the next one.
    f.tools.mouseDrag(x, y);
    f.tools.mouseDrag(x + 40, y);
    EXPECT_GT(f.set.amount, 0.0f);
    // Vertex 5 is the lower left corner of the centre face, so growing outwards lowers both its x
    // and its y.
    EXPECT_LT(f.mesh.vertices[5]->x, corner.x) << "the border grows out";
    EXPECT_LT(f.mesh.vertices[5]->y, corner.y);
    f.tools.mouseRelease(x + 40, y);
    auto* inset = static_cast<ValueManipulator*>(f.tools.insetManipulator);
    EXPECT_FALSE(inset->followsPointer) << "deactivated";
    EXPECT_TRUE(inset->undoPending);
    // A quarter of each corner adds up to the centre of the moved face, which the pivot must match
    // after the release.
    Point3D mean;
    for (Vertex* v : {f.mesh.vertices[5], f.mesh.vertices[6], f.mesh.vertices[10], f.mesh.vertices[9]})
        mean = mean + *v * 0.25f;
    EXPECT_NEAR(length(f.pivot() - mean), 0.0f, 1e-4f) << "the pivot computed again";
    // Replaces the hand-placed tool with the move manipulator before the fixture's destructor ends
    // the tools.
    f.tools.activeTools.clear();
    f.tools.activeTools.append(f.tools.moveManipulator);
}
