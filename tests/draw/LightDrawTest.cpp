#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "draw/Drawing.h"
#include "draw/ShapePainter.h"
#include "shapes/Light.h"
#include "tests/support/EditChecks.h"
#include "tests/support/gl/GLContext.h"

using zarn::test::pointNear;

namespace {

std::vector<float> four(const float* v) { return {v[0], v[1], v[2], v[3]}; }

// Pixels of the target that differ from the cleared background.
int drawnPixels(const zarn::test::GLContext& gl)
{
    const std::vector<uint8_t> pixels = gl.readPixels();
    int drawn = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        drawn += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
    return drawn;
}

void clearTarget()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The vertices a draw call sends, through GL_FEEDBACK, mapped back to world
// coordinates (the context's ortho box [-half, half]^2 with depth [-100, 100]).
std::vector<Point3D> feedbackVertices(const zarn::test::GLContext& gl, const std::function<void()>& draw,
                                      float half = 3.0f)
{
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<Point3D> out;
    auto take = [&](GLint at) {
        const float x = buffer[size_t(at)] / float(gl.width()) * 2.0f * half - half;
        const float y = buffer[size_t(at + 1)] / float(gl.height()) * 2.0f * half - half;
        const float z = (0.5f - buffer[size_t(at + 2)]) * 200.0f;
        out.push_back(Point3D(x, y, z));
    };
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token == GL_POINT_TOKEN) {
            take(i);
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            take(i);
            take(i + 3);
            i += 6;
        } else if (token == GL_POLYGON_TOKEN) {
            const GLint count = GLint(buffer[size_t(i++)]);
            for (GLint k = 0; k < count; ++k)
                take(i + 3 * k);
            i += 3 * count;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            ++i; // bitmap and pixel tokens carry one vertex; never sent here
        }
    }
    return out;
}

// A light type and a target for the light at the origin.
struct AimCase {
    const char* label;
    void (Light::*type)();
    Point3D target;
};

void aim(Light& light, const AimCase& c)
{
    (light.*c.type)();
    light.target.x = c.target.x;
    light.target.y = c.target.y;
    light.target.z = c.target.z;
}

} // namespace

// Spot direction and GL position from the position and the target.
TEST(Light, UpdateDirectionSetsDirectionAndPosition)
{
    zarn::test::GLContext gl(16, 16);
    ASSERT_TRUE(gl.isValid());
    installDrawing();

    struct Case {
        const char* label;
        void (Light::*type)();
        Point3D position;
        Point3D target;
        Point3D spotDirection;
        float glPosition[4];
    };
    const Case cases[] = {
        {"spot", &Light::setSpot, {0, 0, 0}, {0, -2, 0}, {0, -1, 0}, {0, 0, 0, 1}},
        {"directional", &Light::setDirectional, {0, 0, 0}, {0, -2, 0}, {0, 1, 0}, {0, 1, 0, 0}},
        {"point", &Light::setPoint, {1, 2, 3}, {1, 0, 3}, {0, 1, 0}, {1, 2, 3, 1}},
        {"slanted spot", &Light::setSpot, {3, 4, 0}, {0, 0, 0}, {-0.6f, -0.8f, 0}, {3, 4, 0, 1}},
        {"target on the position", &Light::setDirectional, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Light light(LightType::Point, Point3D(0, 0, 0), nullptr);
        light.glLight = GL_LIGHT0;
        (light.*c.type)();
        light.axisOrigin.x = c.position.x;
        light.axisOrigin.y = c.position.y;
        light.axisOrigin.z = c.position.z;
        light.target.x = c.target.x;
        light.target.y = c.target.y;
        light.target.z = c.target.z;
        light.updateDirection();
        EXPECT_TRUE(pointNear(light.spotDirection, c.spotDirection.x, c.spotDirection.y, c.spotDirection.z, 1e-6f));
        EXPECT_EQ(four(light.glPosition), four(c.glPosition));
    }

    // a NaN cutoff of a spot light becomes 0
    Light spot(LightType::Spot, Point3D(0, 0, 0), nullptr);
    spot.glLight = GL_LIGHT0;
    spot.spotCutoff = std::numeric_limits<float>::quiet_NaN();
    spot.updateDirection();
    EXPECT_EQ(spot.spotCutoff, 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What OpenGL receives: a spot cutoff above 89.999 is stored back as 89.999;
// other types get cutoff 180 and exponent 0 whatever they store.
TEST(Light, ApplyToGLClampsTheSpotCutoff)
{
    zarn::test::GLContext gl(16, 16);
    ASSERT_TRUE(gl.isValid());
    installDrawing();

    struct Case {
        const char* label;
        int32_t type;
        float cutoff;
        float storedAfter;
        float glCutoff;
        float glExponent;
    };
    const Case cases[] = {
        {"spot above the limit", LightType::Spot, 120.0f, 89.999f, 89.999f, 0.5f},
        {"spot within", LightType::Spot, 30.0f, 30.0f, 30.0f, 0.5f},
        {"point", LightType::Point, 30.0f, 30.0f, 180.0f, 0.0f},
        {"directional", LightType::Directional, 120.0f, 120.0f, 180.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Light light(c.type, Point3D(0, 0, 0), nullptr);
        light.glLight = GL_LIGHT1;
        light.spotCutoff = c.cutoff;
        light.applyToGL();
        EXPECT_FLOAT_EQ(light.spotCutoff, c.storedAfter);
        GLfloat value = -1;
        glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &value);
        EXPECT_NEAR(value, c.glCutoff, 1e-4);
        glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, &value);
        EXPECT_NEAR(value, c.glExponent, 1e-6);
        GLfloat diffuse[4];
        glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
        EXPECT_EQ(four(diffuse), four(light.diffuse));
        glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, &value);
        EXPECT_FLOAT_EQ(value, 0.05f);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Every glyph reaches the screen, also when its rotation axis would vanish
// (directional along +-Y, spot along +-Z); with "Show Lights" off or a hidden
// light nothing is drawn, also not into the pick colours.
TEST(Light, GlyphsDrawForEveryTypeAndAim)
{
    zarn::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.isValid());
    installDrawing();
    gl.setOrtho(-3, 3, -3, 3);

    const AimCase cases[] = {
        {"point", &Light::setPoint, {0, -2, 0}},
        {"directional, target below", &Light::setDirectional, {0, -2, 0}},
        {"directional, target above", &Light::setDirectional, {0, 2, 0}},
        {"directional, slanted", &Light::setDirectional, {1, -2, 0.5f}},
        {"spot along -Z", &Light::setSpot, {0, 0, -2}},
        {"spot along +Z", &Light::setSpot, {0, 0, 2}},
        {"spot downwards", &Light::setSpot, {0, -2, 0}},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.label);
        Light light(LightType::Point, Point3D(0, 0, 0), nullptr);
        aim(light, c);

        clearTarget();
        light.drawObjectMode();
        const int drawn = drawnPixels(gl);
        EXPECT_GT(drawn, 20);
        // the glyph alone, without the points, still draws lines
        clearTarget();
        glColor3ub(255, 255, 255);
        Light::drawConeGlyph(0.5f, 1.0f);
        EXPECT_GT(drawnPixels(gl), 0);

        lightOptions.showLights = false;
        clearTarget();
        light.drawObjectMode();
        light.drawVertexMode();
        const uint8_t pick[3] = {1, 2, 3};
        light.drawObjectInColor(pick);
        EXPECT_EQ(drawnPixels(gl), 0);
        lightOptions.showLights = true;

        light.flags |= 0x2;
        clearTarget();
        light.drawObjectMode();
        light.drawEdges();
        EXPECT_EQ(drawnPixels(gl), 0);
        light.flags &= ~0x2;

        // the pick colour reaches the target (pick passes draw unlit)
        clearTarget();
        glDisable(GL_LIGHTING);
        light.drawObjectInColor(pick);
        const std::vector<uint8_t> pixels = gl.readPixels();
        bool picked = false;
        for (size_t i = 0; i < pixels.size(); i += 4)
            picked = picked || (pixels[i] == 1 && pixels[i + 1] == 2 && pixels[i + 2] == 3);
        EXPECT_TRUE(picked);
    }
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The directional prism stands on the position, pointing away from the
// target; the spot cone opens from the position towards the target. This
// holds also where the turn onto the direction has no axis of its own
// (directional along +-Y, spot along +-Z).
TEST(Light, GlyphsPointAlongTheirDirection)
{
    zarn::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.isValid());
    installDrawing();
    gl.setOrtho(-3, 3, -3, 3);

    const AimCase cases[] = {
        {"directional, target below", &Light::setDirectional, {0, -2, 0}},
        {"directional, target above", &Light::setDirectional, {0, 2, 0}},
        {"directional, slanted", &Light::setDirectional, {1, -2, 0.5f}},
        {"spot along -Z", &Light::setSpot, {0, 0, -2}},
        {"spot along +Z", &Light::setSpot, {0, 0, 2}},
        {"spot downwards", &Light::setSpot, {0, -2, 0}},
        {"spot upwards", &Light::setSpot, {0, 2, 0}},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.label);
        Light light(LightType::Point, Point3D(0, 0, 0), nullptr);
        aim(light, c);
        const std::vector<Point3D> points = feedbackVertices(gl, [&] { drawGlyph(light); });
        ASSERT_GT(points.size(), 10u);
        const Point3D towardsTarget = normalized(c.target);
        const bool spot = light.lightType == LightType::Spot;
        const Point3D along = spot ? towardsTarget : -towardsTarget;
        float reach = 0.0f;
        for (const Point3D& p : points) {
            const bool isTarget = length(p - c.target) < 0.05;
            if (isTarget)
                continue;
            const float t = dot(p, along);
            EXPECT_GE(t, -0.05f) << "(" << p.x << ", " << p.y << ", " << p.z << ")";
            reach = std::max(reach, t);
        }
        EXPECT_GT(reach, 0.3f);
    }
}

// Cone sizes: the unit cone scaled to the radius and height; the spot cone
// reaches 0.8 of the way to the target at cos(cutoff), as wide as the
// cutoff opens it, and a cutoff of 90 or more stays just below a right angle.
TEST(Light, ConeSizesFollowRadiusHeightAndCutoff)
{
    zarn::test::GLContext gl(256, 256);
    ASSERT_TRUE(gl.isValid());
    installDrawing();
    gl.setOrtho(-12, 12, -12, 12);

    const std::vector<Point3D> unit = feedbackVertices(
        gl, [] { Light::drawConeGlyph(6.0f, 2.0f); }, 12.0f);
    ASSERT_FALSE(unit.empty());
    float widest = 0, lowest = 100, highest = -100;
    for (const Point3D& p : unit) {
        widest = std::max(widest, std::sqrt(p.x * p.x + p.y * p.y));
        lowest = std::min(lowest, p.z);
        highest = std::max(highest, p.z);
    }
    EXPECT_NEAR(widest, 6.0f, 0.1f);
    EXPECT_NEAR(lowest, 0.0f, 0.05f);
    EXPECT_NEAR(highest, 2.0f, 0.05f);

    struct Case {
        const char* label;
        float cutoff;
        float height; // distance of the base circle from the light
        float radius;
    };
    const Case cases[] = {
        {"cutoff 45", 45.0f, 5.657f, 5.657f},
        {"cutoff 30", 30.0f, 6.928f, 4.0f},
        {"cutoff 90 stays below a right angle", 90.0f, 0.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Light light(LightType::Spot, Point3D(0, 0, 0), nullptr);
        light.target.y = 0.0f;
        light.target.z = -10.0f;
        light.spotCutoff = c.cutoff;
        const std::vector<Point3D> points = feedbackVertices(
            gl, [&] { drawGlyph(light); }, 12.0f);
        float reach = 0.0f;
        float wide = 0.0f;
        for (const Point3D& p : points) {
            if (p.z < -9.9f)
                continue; // the target
            reach = std::max(reach, -p.z);
            wide = std::max(wide, std::sqrt(p.x * p.x + p.y * p.y));
        }
        EXPECT_NEAR(reach, c.height, 0.05f);
        EXPECT_NEAR(wide, c.radius, 0.1f);
    }
}
