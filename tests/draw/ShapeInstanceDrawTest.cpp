/*
 * Draws shape instances into a small GL context and checks what reaches the pipeline. Geometry is
 * caught in GL feedback mode, which returns transformed and clipped primitives as numbers in place
 * of pixels, so culling, hiding and stale vertex data show up as counts or window positions. The
 * transform test compares the modelview matrix with the instance's own arithmetic instead. The
 * tests share one fixture, which installs the drawing and a view of -4 to 4 before a test body
 * runs; geometry has to stay inside that view, since clipped primitives are missing from the
 * feedback.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "draw/Drawing.h"
#include "draw/ShapePainter.h"
#include "mesh/Material.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/shapes/InstanceBuilders.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/gl/GLContext.h"

using namespace shapetest;
using zarn::test::arrayOf;
using zarn::test::GLContext;

namespace {

using zarn::test::expectPoint;

// The members stand in the order setAxisFrame takes them, so a case can list a frame as three
// braced points.
struct Frame {
    Point3D origin;
    Point3D y;
    Point3D zHint;
};

// A unit quad in z = 0 facing +z.
ShapePtr makeQuad()
{
    ShapePtr shape = newShape();
    for (const auto& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)})
        shape->addVertex(p.x, p.y, p.z);
    shape->addFace(arrayOf<int>({0, 1, 2, 3}));
    shape->rebuildTopology(false);
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

// Runs draw in feedback mode and adds up n - 2 for each polygon of n corners, so a quad counts 2
// whether it is sent whole or as two triangles. Lines and points are stepped over, and culled
// polygons leave nothing in the buffer. Needs a current GL context.
int trianglesSent(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(1 << 16);
    // The buffer must be named before feedback mode is entered. GL_3D stores x, y, z per vertex
    // and no colour; the steps of 3 and 6 in the walk below depend on that.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns how many floats were written, or a negative number if the
    // buffer was too small; the loop then does not run and the result is 0.
    const GLint used = glRenderMode(GL_RENDER);
    int triangles = 0;
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            // The count is read without moving i, so the step below covers it too: a quad has n =
            // 4, adds 2 and moves on by 13.
            const GLint n = GLint(buffer[size_t(i)]);
            triangles += n - 2;
            i += 3 * n + 1;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // Two vertices of three floats.
            i += 6;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else {
            // The token left over is the pass-through one, which is followed by a single value.
            i += 1;
        }
    }
    return triangles;
}

struct InstanceDraw : ::testing::Test {
    GLContext gl{64, 64};
    // Read while the fixture is constructed, before SetUp, so TearDown can put back the global
    // that drawing may change.
    Material* startMaterial = currentMaterial;

    void SetUp() override
    {
        installDrawing();
        if (!gl.isValid())
            GTEST_SKIP() << "no OpenGL context";
        gl.setOrtho(-4, 4, -4, 4);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override
    {
        currentMaterial = startMaterial;
        // FrontFacesUnderAMirror leaves culling switched on.
        glDisable(GL_CULL_FACE);
    }
};

} // namespace

// worldPosition is the point the GL transform of applyTransform gives, for
// rotated frames of master and instance, scales and mirrors.
TEST_F(InstanceDraw, WorldPositionEqualsTheGLTransform)
{
    struct Case {
        const char* name;
        Frame master;
        Frame instance;
        std::vector<InstanceStep> steps;
    };
    const Case cases[] = {
        {"same frames", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}},
        {"moved and turned", {{1, 2, 3}, {0, 1, 0}, {0, 0, 1}}, {{-2, 1, 0}, {1, 1, 0}, {0, 0, 1}}, {}},
        {"both turned", {{0.5f, 0, -1}, {0, 0.6f, 0.8f}, {1, 0, 0}}, {{3, -1, 2}, {0.3f, 0.9f, -0.2f}, {1, 2, 3}}, {}},
        {"scaled along world axes",
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         {{0, 2, 0}, {1, 1, 1}, {0, 0, 1}},
         {{false, {1, 0, 0}, 2}, {false, {0, 1, 0}, 0.5f}}},
        {"scaled along a slanted axis, then mirrored",
         {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
         {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}},
         {{false, {1, 2, 3}, 1.5f}, {true, {0, 1, 1}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr master = makeCube();
        master->setAxisFrame(c.master.origin, c.master.y, c.master.zHint);
        InstancePtr instance = newInstance(master.get());
        instance->setAxisFrame(c.instance.origin, c.instance.y, c.instance.zHint);
        applySteps(*instance, c.steps);
        instance->updateMatrix(false);

        // Starting from the identity makes the matrix read back the instance's transform alone,
        // without the one of the case before.
        glLoadIdentity();
        applyTransform(*instance);
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < master->vertices.count; ++i) {
            // GL matrices are stored by columns: m[12], m[13] and m[14] hold the translation, and
            // x is m[0] * x + m[4] * y + m[8] * z + m[12].
            const Vertex& p = *master->vertices.data[i];
            const Point3D gl(float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                             float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                             float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]));
            expectPoint(instance->worldPosition(p), gl, 1e-4f);
        }
    }
    glLoadIdentity();
}

// The fill of an instance is front-facing exactly when its transform keeps
// the quad facing the viewer: reflections, along local or slanted axes,
// switch the front face, two of them cancel. The GL state is back after.
TEST_F(InstanceDraw, FrontFacesUnderAMirror)
{
    struct Case {
        const char* name;
        std::vector<Point3D> mirrors;
        // 2 when the quad passes back-face culling, 0 when it is culled. A mirror along X turns
        // the projected corners clockwise, so the front face has to switch for the quad to stay. A
        // mirror along Z leaves the projected corners as they were, and the same switch makes the
        // quad a back face.
        int triangles;
    };
    const Case cases[] = {
        {"no mirror", {}, 2},
        {"mirror along X", {{1, 0, 0}}, 2},
        {"mirror along a slanted axis", {{1, 1, 0}}, 2},
        {"mirrors along X and Y", {{1, 0, 0}, {0, 1, 0}}, 2},
        {"mirror along Z faces away", {{0, 0, 1}}, 0},
        {"mirror along a slanted axis through Z faces away", {{0, 1, 1}}, 0},
    };
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr master = makeQuad();
        InstancePtr instance = newInstance(master.get());
        // The bit arithmetic is done in int, hence the cast back to uint16_t.
        instance->display = uint16_t(instance->display & ~DisplayFlags::Wireframe);
        for (const Point3D& m : c.mirrors)
            instance->mirrorAlongAxis(m);
        EXPECT_EQ(trianglesSent([&] { instance->drawObjectMode(); }), c.triangles);
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, GL_CCW);
        EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A hidden master still shows through a user instance (and keeps its hidden
// bit); a hidden instance draws nothing; a following instance takes the
// master's frame and shade mode at its next draw.
TEST_F(InstanceDraw, HiddenMastersAndFollowing)
{
    ShapePtr master = makeQuad();
    InstancePtr instance = newInstance(master.get());
    master->flags |= ElementFlags::Hidden;
    EXPECT_EQ(trianglesSent([&] { instance->drawFaceMode(); }), 2);
    EXPECT_TRUE(master->flags & ElementFlags::Hidden);
    instance->flags |= ElementFlags::Hidden;
    EXPECT_EQ(trianglesSent([&] { instance->drawFaceMode(); }), 0);

    master->flags &= uint16_t(~ElementFlags::Hidden);
    // The second argument makes this instance follow its master. The master changes after this
    // line, so the values checked below can only arrive through the draw.
    InstancePtr follower = newInstance(master.get(), true);
    master->setAxisFrame(Point3D(2, 0, 0), Point3D(0, 0, 1), Point3D(0, 1, 0));
    master->setShadeMode(ShadeMode::Wireframe);
    follower->drawVertexMode();
    expectPoint(follower->axisOrigin, Point3D(2, 0, 0), 1e-4f);
    expectPoint(follower->axisY, Point3D(0, 0, 1), 1e-4f);
    EXPECT_EQ(follower->shadeMode(), ShadeMode::Wireframe);
}

// An instance drawn in fast mode while its master is not shows the master's
// level from the mesh, not from fast arrays left over from earlier.
TEST_F(InstanceDraw, FastInstanceOfAMasterOutOfFastMode)
{
    ShapePtr master = makeQuad();
    master->setShadeMode(ShadeMode::Fast);
    master->setSubdivisionLevel(1);
    ASSERT_TRUE(master->fastArraysCurrent());
    // the master leaves fast mode and moves on; its arrays stay as they were
    master->setShadeMode(ShadeMode::Smooth);
    // Moves the corner (1, 1, 0) to x = 3, while the arrays built in fast mode still describe a
    // quad that ends at x = 1.
    master->vertices.data[2]->x = 3.0f;
    master->recompute(true, true, -1);
    EXPECT_FALSE(master->fastArraysCurrent());

    InstancePtr instance = newInstance(master.get());
    instance->setShadeMode(ShadeMode::Fast);
    // The positions are needed here, not a count, so the feedback is read directly instead of
    // through trianglesSent.
    std::vector<GLfloat> buffer(1 << 14);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    instance->drawObjectMode();
    const GLint used = glRenderMode(GL_RENDER);
    // window x of the moved corner: ortho [-4, 4] over 64 pixels
    float largestX = 0.0f;
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token != GL_POLYGON_TOKEN) {
            i += token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN ? 6 : token == GL_POINT_TOKEN ? 3 : 0;
            continue;
        }
        // Here the count is consumed at once, so corner k starts at i + 3 * k.
        const GLint n = GLint(buffer[size_t(i++)]);
        for (GLint k = 0; k < n; ++k)
            largestX = std::max(largestX, buffer[size_t(i + 3 * k)]);
        i += 3 * n;
    }
    // World x = 2 is pixel 48. The old quad reaches pixel 40 at most and the moved corner at x = 3
    // is pixel 56, so the bound tells them apart and leaves room for a subdivided corner that
    // falls short of 3.
    EXPECT_GT(largestX, (2.0f + 4.0f) / 8.0f * 64.0f);
}
