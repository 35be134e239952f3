// Displacement maps: grey values of detail found along the target's normals,
// the first write per texel, the reduced raycast, the island growth, holed
// faces, the target's own levels and the progress texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Bitmap.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/NormalMapGenerator.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/RecordingStatusReporter.h"

using namespace shapetest;

namespace {

struct Quad {
    float x0, y0, x1, y1, z; // facing +z
    float u0, v0, u1, v1;    // layout of (x0, y0) and (x1, y1)
};

// Quads of their own four vertices each, in list order.
ShapePtr makeQuads(const std::vector<Quad>& quads)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    for (const Quad& q : quads) {
        const int first = shape->vertices.count;
        b.vertex(q.x0, q.y0, q.z);
        b.vertex(q.x1, q.y0, q.z);
        b.vertex(q.x1, q.y1, q.z);
        b.vertex(q.x0, q.y1, q.z);
        Face* f = b.face({first, first + 1, first + 2, first + 3});
        const float u[4] = {q.u0, q.u1, q.u1, q.u0};
        const float v[4] = {q.v0, q.v0, q.v1, q.v1};
        for (int k = 0; k < 4; ++k) {
            f->corners.data[k].u = u[k];
            f->corners.data[k].v = v[k];
        }
    }
    b.finish();
    return shape;
}

// The unit square at height z laid out over the whole image.
Quad unitAt(float z) { return {0, 0, 1, 1, z, 0, 0, 1, 1}; }
// A plane at height z well beyond the unit square.
Quad wideAt(float z) { return {-1, -1, 2, 2, z, 0, 0, 1, 1}; }

int grey(const Bitmap& image, int column, int row)
{
    return image.pixels[(size_t(column) + size_t(row) * size_t(image.width)) * size_t(image.bytesPerPixel)];
}

// The number of texels whose three colour bytes are not (g, g, g).
int texelsOtherThan(const Bitmap& image, int g)
{
    int wrong = 0;
    for (int i = 0; i < image.width * image.height; ++i) {
        const unsigned char* p = image.pixels + size_t(i) * 4;
        wrong += p[0] != g || p[1] != g || p[2] != g;
    }
    return wrong;
}

Bitmap bake(Shape& target, Shape* detail, int width, int height, int samples = 1000000, float distance = 1.0f)
{
    Bitmap image(width, height, Bitmap::RGBA);
    Array<InnerShape*> sources;
    if (detail)
        sources.append(detail);
    generateDisplacementImage(target, image, sources, samples, distance);
    return image;
}

} // namespace

TEST(DisplacementMap, GreyFollowsTheSignedDistance)
{
    const struct {
        const char* name;
        float height;
        float distance;
        int expected; // every texel
    } cases[] = {
        {"on the surface", 0.0f, 1.0f, 128}, {"a quarter out", 0.25f, 1.0f, 191},
        {"a quarter in", -0.25f, 1.0f, 64},  {"beyond half out", 0.75f, 1.0f, 255},
        {"beyond half in", -0.75f, 1.0f, 1}, {"a quarter of a longer reach", 0.5f, 2.0f, 191},
        {"no reach", 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr target = makeQuads({unitAt(0.0f)});
        ShapePtr detail = makeQuads({wideAt(c.height)});
        const Bitmap image = bake(*target, detail.get(), 16, 8, 1000000, c.distance);
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 8);
        EXPECT_EQ(texelsOtherThan(image, c.expected), 0);
        EXPECT_EQ(image.pixels[3], c.expected ? 255 : 0);
    }
}

// Two target faces share the whole layout; the texels keep the value of the
// face that was sampled first.
TEST(DisplacementMap, TheFirstWriteStays)
{
    const struct {
        const char* name;
        std::vector<Quad> quads;
        int expected;
    } cases[] = {
        {"lower face first", {unitAt(0.0f), unitAt(0.5f)}, 191},
        {"upper face first", {unitAt(0.5f), unitAt(0.0f)}, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr target = makeQuads(c.quads);
        ShapePtr detail = makeQuads({wideAt(0.25f)});
        EXPECT_EQ(texelsOtherThan(bake(*target, detail.get(), 8, 8), c.expected), 0);
    }
}

TEST(DisplacementMap, FewSamplesAreCastSmallAndScaledBack)
{
    ShapePtr target = makeQuads({unitAt(0.0f)});
    ShapePtr detail = makeQuads({wideAt(0.25f)});
    const Bitmap image = bake(*target, detail.get(), 64, 32, 200);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(texelsOtherThan(image, 191), 0);
}

// An island over layout columns and rows 10 to 22 of 32 grows to 8 ... 24
// along the axes and no further.
TEST(DisplacementMap, IslandsGrowByTwoTexels)
{
    ShapePtr target = makeQuads({{0, 0, 1, 1, 0, 0.3f, 0.3f, 0.7f, 0.7f}});
    ShapePtr detail = makeQuads({wideAt(0.25f)});
    const Bitmap image = bake(*target, detail.get(), 32, 32);
    for (int k = 0; k < 32; ++k) {
        const int expected = k >= 8 && k <= 24 ? 191 : 0;
        EXPECT_EQ(grey(image, k, 16), expected) << "column " << k;
        EXPECT_EQ(grey(image, 16, k), expected) << "row " << k;
    }
    EXPECT_EQ(grey(image, 8, 8), 0); // two steps only along the axes
}

// The holed square [0, 4]^2 laid out over the image: the ring is sampled
// through the hole's corners, the hole stays empty.
TEST(DisplacementMap, HoledFacesSampleTheirRing)
{
    ShapePtr target = makeQuadWithHole();
    Face* face = target->faces.data[0];
    Array<FaceCorner*> corners;
    for (int k = 0; k < face->corners.count; ++k)
        corners.append(&face->corners.data[k]);
    for (int k = 0; k < face->holes.data[0].corners.count; ++k)
        corners.append(&face->holes.data[0].corners.data[k]);
    for (int i = 0; i < corners.count; ++i) {
        corners.data[i]->u = corners.data[i]->vertex->x / 4.0f;
        corners.data[i]->v = corners.data[i]->vertex->y / 4.0f;
    }
    ShapePtr detail = makeQuads({{-1, -1, 5, 5, 0.25f, 0, 0, 1, 1}});
    const Bitmap image = bake(*target, detail.get(), 32, 32);
    EXPECT_EQ(grey(image, 2, 2), 191);
    EXPECT_EQ(grey(image, 29, 16), 191);
    EXPECT_EQ(grey(image, 16, 16), 0);
}

// Without detail the target's highest level is the surface (its base when
// it has none); it is shown at its own level again afterwards.
TEST(DisplacementMap, WithoutDetailTheTargetsLevelsAreTheSurface)
{
    ShapePtr flat = makeQuads({unitAt(0.0f)});
    EXPECT_EQ(texelsOtherThan(bake(*flat, nullptr, 8, 8), 128), 0);

    ShapePtr grid = makeGrid(2, 2); // z = 0, facing +z
    for (int i = 0; i < grid->faces.count; ++i) {
        Face* f = grid->faces.data[i];
        for (int k = 0; k < f->corners.count; ++k) {
            f->corners.data[k].u = f->corners.data[k].vertex->x / 2.0f;
            f->corners.data[k].v = f->corners.data[k].vertex->y / 2.0f;
        }
    }
    grid->setSubdivisionLevel(2);
    grid->subdivision.levelVertex(grid->vertices.data[4], 2)->setDisplacement(Point3D(0.0f, 0.0f, 0.2f));
    grid->recompute(true, true, -1);
    grid->subdivision.currentLevel = 0;
    grid->refreshLevels();
    const Bitmap image = bake(*grid, nullptr, 16, 16);
    EXPECT_EQ(grid->subdivision.currentLevel, 0);
    EXPECT_EQ(grid->subdivision.levels.count, 3);
    EXPECT_GT(grey(image, 8, 8), 150); // the raised centre
    EXPECT_EQ(grey(image, 1, 1), 128);
}

TEST(DisplacementMap, ReportsProgressWhileRaycasting)
{
    zarn::test::RecordingStatusReporter reporter;
    ShapePtr target = makeQuads({{0, 0, 1, 1, 0, 0, 0, 0.5f, 1}, {1, 0, 2, 1, 0, 0.5f, 0, 1, 1}});
    ShapePtr detail = makeQuads({wideAt(0.25f)});
    bake(*target, detail.get(), 8, 8);
    EXPECT_EQ(reporter.percents(), (std::vector<int>{0, 49, 100}));
    for (const auto& entry : reporter.reports)
        EXPECT_EQ(entry.first, "Raycasting Displacement Map");
}

TEST(DisplacementMapCommand, SelectionMessages)
{
    Array<Shape*> none;
    String message;
    EXPECT_FALSE(checkDisplacementMapSelection(none, nullptr, message));
    EXPECT_STREQ(message.text(), "At least one object must be selected to generate a displacement map");

    ShapePtr shape = makeQuads({unitAt(0.0f)});
    Array<Shape*> selected;
    selected.append(shape.get());
    EXPECT_FALSE(checkDisplacementMapSelection(
        selected, [](const Shape*) { return false; }, message));
    EXPECT_STREQ(message.text(), "None of the selected shapes have UV mapping to generate the displacement map.  "
                                 "First use Create UV Proxy from the Materials menu.");
    EXPECT_TRUE(checkDisplacementMapSelection(
        selected, [](const Shape*) { return true; }, message));
}
