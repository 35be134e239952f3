#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Material.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/gl/GLContext.h"

using namespace shapetest;
using zarn::test::arrayOf;
using zarn::test::GLContext;

namespace {

struct ReleaseInstance {
    void operator()(ShapeInstance* s) const { s->release(); }
};
using InstancePtr = std::unique_ptr<ShapeInstance, ReleaseInstance>;
using zarn::test::expectPoint;

InstancePtr newInstance(Shape* source, bool follow = false)
{
    return InstancePtr(new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(source, follow));
}

struct Frame {
    Point3D origin;
    Point3D y;
    Point3D zHint;
};

// An instance step: a scale along an axis or a mirror along a direction.
struct Step {
    bool mirror;
    Point3D axis;
    float factor;
};

void apply(ShapeInstance& instance, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        if (s.mirror)
            instance.mirrorAlongAxis(s.axis);
        else
            instance.scaleAlongAxis(s.axis, s.factor);
    }
}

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

int trianglesSent(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    int triangles = 0;
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            const GLint n = GLint(buffer[size_t(i)]);
            triangles += n - 2;
            i += 3 * n + 1;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else {
            i += 1;
        }
    }
    return triangles;
}

struct InstanceDraw : ::testing::Test {
    GLContext gl{64, 64};
    Material* startMaterial = currentMaterial;

    void SetUp() override
    {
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
        glDisable(GL_CULL_FACE);
    }
};

} // namespace

// The instance shows master-local coordinates in its own frame: a point one
// unit along the master's X appears one unit along the instance's X.
TEST(ShapeInstance, PlacesTheMasterInTheInstanceFrame)
{
    ShapePtr master = makeCube();
    master->setAxisFrame(Point3D(1, 2, 3), Point3D(0, 1, 0), Point3D(0, 0, 1));
    InstancePtr instance = newInstance(master.get());
    EXPECT_EQ(instance->master, master.get());
    EXPECT_EQ(instance->shapeKind(), ShapeKind::Instance);
    expectPoint(instance->worldPosition(Point3D(2, 2, 3)), Point3D(2, 2, 3), 1e-4f);

    // X of the instance = Y x Z-hint = (0, 1, 0) x (1, 0, 0) = (0, 0, -1)
    instance->setAxisFrame(Point3D(5, 0, 0), Point3D(0, 1, 0), Point3D(1, 0, 0));
    expectPoint(instance->worldPosition(Point3D(2, 2, 3)), Point3D(5, 0, -1), 1e-4f);
    expectPoint(instance->worldPosition(Point3D(1, 3, 3)), Point3D(5, 1, 0), 1e-4f);
    expectPoint(instance->worldPosition(Point3D(1, 2, 4)), Point3D(6, 0, 0), 1e-4f);

    ShapeInstance orphan(nullptr, false);
    expectPoint(orphan.worldPosition(Point3D(3, 4, 5)), Point3D(), 1e-4f);
    expectPoint(orphan.worldDirection(Point3D(3, 4, 5)), Point3D(), 1e-4f);
}

// worldPosition is the point the GL transform of applyTransform gives, for
// rotated frames of master and instance, scales and mirrors.
TEST_F(InstanceDraw, WorldPositionEqualsTheGLTransform)
{
    struct Case {
        const char* name;
        Frame master;
        Frame instance;
        std::vector<Step> steps;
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
        apply(*instance, c.steps);
        instance->updateMatrix(false);

        glLoadIdentity();
        instance->applyTransform();
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < master->vertices.count; ++i) {
            const Vertex& p = *master->vertices.data[i];
            const Point3D gl(float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                             float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                             float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]));
            expectPoint(instance->worldPosition(p), gl, 1e-4f);
        }
    }
    glLoadIdentity();
}

// Scaling along one axis again replaces the scale along it; a new axis keeps
// what the earlier axes did and starts from it; a zero axis scales evenly.
// The axes are world axes, also for an instance whose frame is turned.
TEST(ShapeInstance, ScaleAxisSemantics)
{
    struct Case {
        const char* name;
        bool turned; // instance X = (0, 0, -1), Y = (0, 1, 0), Z = (1, 0, 0)
        std::vector<Step> steps;
        Point3D unitX, unitY, unitZ; // where the master's unit axes are shown, from the origin
    };
    const Point3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1), zero;
    const Case cases[] = {
        {"once along X", false, {{false, X, 2}}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"X again replaces", false, {{false, X, 2}, {false, X, 3}}, {3, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"then Y adds", false, {{false, X, 2}, {false, X, 3}, {false, Y, 2}}, {3, 0, 0}, {0, 2, 0}, {0, 0, 1}},
        {"back to X starts anew",
         false,
         {{false, X, 2}, {false, Y, 2}, {false, X, 3}},
         {6, 0, 0},
         {0, 2, 0},
         {0, 0, 1}},
        {"zero axis is even", false, {{false, zero, 2}}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
        {"world Z on a turned frame", true, {{false, Z, 2}}, {0, 0, -2}, {0, 1, 0}, {1, 0, 0}},
        {"mirror along X", false, {{true, X, 0}}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"a scale after a mirror keeps it",
         false,
         {{true, Y, 0}, {false, X, 2}, {false, X, 3}},
         {3, 0, 0},
         {0, -1, 0},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr master = makeCube();
        InstancePtr instance = newInstance(master.get());
        if (c.turned)
            instance->setAxisFrame(Point3D(), Y, X);
        apply(*instance, c.steps);
        EXPECT_TRUE(instance->scaled);
        expectPoint(instance->worldPosition(X), c.unitX, 1e-4f);
        expectPoint(instance->worldPosition(Y), c.unitY, 1e-4f);
        expectPoint(instance->worldPosition(Z), c.unitZ, 1e-4f);
    }
}

// An instance of an instance shows the same master, placed and scaled
// exactly as its source.
TEST(ShapeInstance, InstanceOfAnInstance)
{
    ShapePtr master = makeCube();
    master->setAxisFrame(Point3D(0, 1, 0), Point3D(0, 1, 0), Point3D(1, 0, 1));
    InstancePtr first = newInstance(master.get());
    first->setAxisFrame(Point3D(4, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0));
    first->scaleAlongAxis(Point3D(0, 0, 1), 2.5f);
    first->mirrorAlongAxis(Point3D(1, 0, 0));

    InstancePtr second = newInstance(first.get());
    EXPECT_EQ(second->master, master.get());
    EXPECT_TRUE(second->scaled);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(second->scaleStart[i], first->scaleMatrix[i]);
    for (int i = 0; i < master->vertices.count; ++i)
        expectPoint(second->worldPosition(*master->vertices.data[i]), first->worldPosition(*master->vertices.data[i]),
                    1e-4f);

    InstancePtr plain = newInstance(master.get());
    InstancePtr ofPlain = newInstance(plain.get());
    EXPECT_FALSE(ofPlain->scaled);
}

// Normals go through the inverse transpose: under a non-uniform scale a
// face normal stays perpendicular to the face as shown.
TEST(ShapeInstance, WorldDirectionKeepsNormalsPerpendicular)
{
    ShapePtr master = makeCube();
    InstancePtr instance = newInstance(master.get());
    instance->scaleAlongAxis(Point3D(1, 0, 0), 2.0f);
    // the plane x + y = 1 becomes x / 2 + y = 1
    expectPoint(instance->worldDirection(Point3D(1, 1, 0)), normalized(Point3D(0.5f, 1, 0)), 1e-4f);
    const Point3D a = instance->worldPosition(Point3D(1, 0, 0));
    const Point3D b = instance->worldPosition(Point3D(0, 1, 0));
    EXPECT_NEAR(dot(instance->worldDirection(Point3D(1, 1, 0)), b - a), 0.0f, 1e-5f);
    expectPoint(instance->worldDirection(Point3D()), Point3D(), 1e-4f);

    instance->mirrorAlongAxis(Point3D(0, 0, 1));
    expectPoint(instance->worldDirection(Point3D(0, 0, 3)), Point3D(0, 0, -1), 1e-4f);
    expectPoint(instance->worldDirection(Point3D(0, 3, 0)), Point3D(0, 1, 0), 1e-4f);
}

// The fill of an instance is front-facing exactly when its transform keeps
// the quad facing the viewer: reflections, along local or slanted axes,
// switch the front face, two of them cancel. The GL state is back after.
TEST_F(InstanceDraw, FrontFacesUnderAMirror)
{
    struct Case {
        const char* name;
        std::vector<Point3D> mirrors;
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
    master->vertices.data[2]->x = 3.0f;
    master->recompute(true, true, -1);
    EXPECT_FALSE(master->fastArraysCurrent());

    InstancePtr instance = newInstance(master.get());
    instance->setShadeMode(ShadeMode::Fast);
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
        const GLint n = GLint(buffer[size_t(i++)]);
        for (GLint k = 0; k < n; ++k)
            largestX = std::max(largestX, buffer[size_t(i + 3 * k)]);
        i += 3 * n;
    }
    EXPECT_GT(largestX, (2.0f + 4.0f) / 8.0f * 64.0f);
}

// Release puts the instance back on its pool; the master stays as it was.
TEST(ShapeInstance, ReleaseLeavesTheMaster)
{
    ShapePtr master = makeCube();
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(master.get(), false);
    EXPECT_TRUE(instance->flags & ElementFlags::InUse);
    instance->release();
    EXPECT_FALSE(instance->flags & ElementFlags::InUse);
    instance->release(); // a second release puts nothing back
    EXPECT_EQ(master->vertices.count, 8);
    ShapeInstance* again = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(master.get(), false);
    EXPECT_EQ(again, instance);
    again->release();
}
