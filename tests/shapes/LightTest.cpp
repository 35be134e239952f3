/*
 * Checks how a light's type decides its vertex list, the fourth component of its GL position and
 * where its target sits, and how its values survive copying and pooling. Construction fills a
 * light from the global lightOptions or from explicit arguments, the type switches then rework it
 * in place, and a copy must end up pointing at its own members. The tests share the global options
 * and the Light and Vertex pools, so the one that changes the options restores them before it
 * ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "shapes/Light.h"
#include "tests/support/EditChecks.h"

using zarn::test::pointNear;

namespace {

// Copies the floats into a vector so that one EXPECT_EQ compares and prints all four; v must point
// to at least four floats.
std::vector<float> four(const float* v) { return {v[0], v[1], v[2], v[3]}; }

} // namespace

// A light from the initial options, and one made with a type, position and colour.
TEST(Light, ConstructorDefaults)
{
    Light light;
    EXPECT_EQ(light.lightType, LightType::Directional);
    // In OpenGL a light position with w = 0 is a direction, and one with w = 1 is a point in
    // space.
    EXPECT_EQ(light.glPosition[3], 0.0f);
    EXPECT_EQ(four(light.diffuse), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(four(light.ambient), (std::vector<float>{0.7f, 0.7f, 0.7f, 1.0f}));
    EXPECT_EQ(four(light.specular), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(light.constantAttenuation, 0.0f);
    EXPECT_FLOAT_EQ(light.linearAttenuation, 0.05f);
    EXPECT_FLOAT_EQ(light.quadraticAttenuation, 0.01f);
    EXPECT_FLOAT_EQ(light.spotCutoff, 45.0f);
    EXPECT_FLOAT_EQ(light.spotExponent, 0.5f);
    EXPECT_TRUE(pointNear(light.axisOrigin, 0, 0, 0, 1e-6f));
    EXPECT_TRUE(pointNear(light.target, 0, -2, 0, 1e-6f));
    ASSERT_EQ(light.vertices.count, 2);
    // The list holds the addresses of the light's own members, not of separately allocated
    // vertices.
    EXPECT_EQ(light.vertices[0], &light.axisOrigin);
    EXPECT_EQ(light.vertices[1], &light.target);
    EXPECT_STREQ(light.name.text(), "Light");
    EXPECT_EQ(light.shapeKind(), 3);
    EXPECT_EQ(light.edges.count + light.faces.count, 0);

    const float red[3] = {1, 0, 0};
    Light point(LightType::Point, Point3D(1, 2, 3), red);
    ASSERT_EQ(point.vertices.count, 1);
    EXPECT_EQ(four(point.diffuse), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(four(point.ambient), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(four(point.specular), (std::vector<float>{1, 0, 0, 1}));
    // The target starts 2 below the position: y = 2 - 2 = 0, with x and z taken over.
    EXPECT_TRUE(pointNear(point.target, 1, 0, 3, 1e-6f));
    EXPECT_EQ(point.glPosition[3], 1.0f);

    Light spot(LightType::Spot, Point3D(0, 5, 0), nullptr);
    EXPECT_EQ(spot.vertices.count, 2);
    // A null colour leaves the diffuse colour from the options in place.
    EXPECT_EQ(four(spot.diffuse), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(spot.glPosition[3], 1.0f);

    // the options are read at construction
    lightOptions.spotCutoff = 30.0f;
    lightOptions.type = LightType::Point;
    Light fromOptions;
    EXPECT_FLOAT_EQ(fromOptions.spotCutoff, 30.0f);
    EXPECT_EQ(fromOptions.lightType, LightType::Point);
    // Made from the options, even a point light lists both vertices, while the constructor taking
    // a type listed one above.
    EXPECT_EQ(fromOptions.vertices.count, 2);
    // Without this reset, lights built later in the same process would start as point lights with
    // a cutoff of 30.
    lightOptions = LightOptions();
}

// Type switches rebuild the vertex list and put the target below the position;
// a spot cutoff above 89.999 is reset to 45.
TEST(Light, TypeSwitchesAndCutoffReset)
{
    struct Case {
        const char* label;
        void (Light::*change)();
        float cutoffBefore;
        int32_t type;
        int vertices;
        float w;
        float cutoffAfter;
    };
    // The rows with 120 show that only setSpot limits the cutoff; the other two switches leave it
    // alone.
    const Case cases[] = {
        {"point", &Light::setPoint, 120.0f, LightType::Point, 1, 1.0f, 120.0f},
        {"spot keeps 60", &Light::setSpot, 60.0f, LightType::Spot, 2, 1.0f, 60.0f},
        {"spot resets 90", &Light::setSpot, 90.0f, LightType::Spot, 2, 1.0f, 45.0f},
        {"spot keeps 89.999", &Light::setSpot, 89.999f, LightType::Spot, 2, 1.0f, 89.999f},
        {"directional", &Light::setDirectional, 120.0f, LightType::Directional, 2, 0.0f, 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Light light(LightType::Point, Point3D(1, 1, 1), nullptr);
        // Both moves precede the switch, so the target expected below is (1, 4 - 2, 1): recomputed
        // from the moved position, with the 7 discarded.
        light.target.x = 7; // moved by the user
        light.axisOrigin.y = 4;
        light.spotCutoff = c.cutoffBefore;
        (light.*c.change)();
        EXPECT_EQ(light.lightType, c.type);
        ASSERT_EQ(light.vertices.count, c.vertices);
        EXPECT_EQ(light.vertices[0], &light.axisOrigin);
        EXPECT_EQ(light.glPosition[3], c.w);
        EXPECT_FLOAT_EQ(light.spotCutoff, c.cutoffAfter);
        if (c.vertices == 2) {
            EXPECT_EQ(light.vertices[1], &light.target);
            EXPECT_TRUE(pointNear(light.target, 1, 2, 1, 1e-6f));
        }
    }
}

// The copy takes the values and the axis frame, not the mesh.
TEST(Light, CopyTakesValuesAndFrame)
{
    Light source(LightType::Spot, Point3D(1, 2, 3), nullptr);
    source.spotCutoff = 20.0f;
    source.target.z = 9.0f;
    source.linearAttenuation = 0.5f;
    Light copy(source);
    EXPECT_EQ(copy.lightType, LightType::Spot);
    EXPECT_FLOAT_EQ(copy.spotCutoff, 20.0f);
    EXPECT_FLOAT_EQ(copy.linearAttenuation, 0.5f);
    // z = 9 shows the target is copied; one recomputed from the position would have z = 3.
    EXPECT_TRUE(pointNear(copy.target, 1, 0, 9, 1e-6f));
    EXPECT_TRUE(pointNear(copy.axisOrigin, 1, 2, 3, 1e-6f));
    EXPECT_TRUE(pointNear(copy.axisX, 1, 0, 0, 1e-6f));
    EXPECT_TRUE(pointNear(copy.axisY, 0, 1, 0, 1e-6f));
    EXPECT_TRUE(pointNear(copy.axisZ, 0, 0, 1, 1e-6f));
    ASSERT_EQ(copy.vertices.count, 2);
    // An address taken over from the source would dangle once the source is gone.
    EXPECT_EQ(copy.vertices[1], &copy.target);
    EXPECT_STREQ(copy.name.text(), "Light");

    Light point(LightType::Point, Point3D(0, 0, 0), nullptr);
    EXPECT_EQ(Light(point).vertices.count, 1);
}

// Releasing puts the light back on its pool; its two vertices never reach the Vertex pool.
TEST(Light, ReleaseKeepsVerticesOutOfVertexPool)
{
    Light* light = new (ObjectPool<Light>::allocate()) Light();
    // The addresses are taken before the release and afterwards only looked up in the free lists.
    Vertex* position = &light->axisOrigin;
    Vertex* target = &light->target;
    EXPECT_FALSE(target->flags & 0x80);
    light->release();
    EXPECT_EQ(light->vertices.count, 0);
    EXPECT_FALSE(light->flags & 0x80);
    // A negative index means the pointer is not in the list.
    EXPECT_GE(ObjectPool<Light>::shared.freeList.indexOf(light), 0);
    EXPECT_LT(ObjectPool<Vertex>::shared.freeList.indexOf(position), 0);
    EXPECT_LT(ObjectPool<Vertex>::shared.freeList.indexOf(target), 0);
    // releasing again puts it back once
    const int before = ObjectPool<Light>::shared.freeList.count;
    // A second entry in the free list could hand the same light to two owners.
    light->release();
    EXPECT_EQ(ObjectPool<Light>::shared.freeList.count, before);
}
