// Normal maps: raycasting target surfaces into the source's texture layout,
// world and tangent encodings, the command's channel options and save.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Bitmap.h"
#include "core/ImageLoaderSaver.h"
#include "core/StatusReporter.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/NormalMapGenerator.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"

using namespace shapetest;

namespace {

// Checks normal map generation end to end on tiny planar meshes. makeQuads turns Quad descriptions
// into shapes, raycast renders a source against one target into a square bitmap, and
// expectEveryTexel compares the result with a single expected colour, which works because the
// quads are flat. Later tests cover the size reduction, progress reports, channel options,
// selection messages and saving. Two recording classes take the place of the global status
// reporter and image saver, so a test that installs one must reset the global before its local
// object dies.
struct Quad {
    float x0, y0, x1, y1, z;
    bool facingDown;  // -z instead of +z
    float u[4], v[4]; // texture coordinates of corners (x0,y0), (x1,y0), (x1,y1), (x0,y1)
};

// Axis-aligned quads in planes z = const, each with its own four vertices
// unless it shares positions with an earlier one.
ShapePtr makeQuads(const std::vector<Quad>& quads)
{
    // Faces are added in list order, which TheFirstHitStays relies on to decide which face casts
    // its rays first.
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    // Reuses a vertex whose position matches exactly, so quads that touch become connected: two
    // unit quads side by side get 6 vertices instead of 8. The exact float comparison works
    // because the tests write shared coordinates as the same literals.
    auto vertexAt = [&](float x, float y, float z) {
        for (int i = 0; i < shape->vertices.count; ++i) {
            const Vertex* v = shape->vertices.data[i];
            if (v->x == x && v->y == y && v->z == z)
                return i;
        }
        b.vertex(x, y, z);
        return shape->vertices.count - 1;
    };
    for (const Quad& q : quads) {
        // A braced list is evaluated left to right, so new vertices are created in the corner
        // order of Quad.
        const int c[4] = {vertexAt(q.x0, q.y0, q.z), vertexAt(q.x1, q.y0, q.z), vertexAt(q.x1, q.y1, q.z),
                          vertexAt(q.x0, q.y1, q.z)};
        const int order[4] = {0, 1, 2, 3};
        // Keeps the first corner and walks the others backwards, which flips the face normal to
        // -z.
        const int reversed[4] = {0, 3, 2, 1};
        const int* o = q.facingDown ? reversed : order;
        Face* f = b.face({c[o[0]], c[o[1]], c[o[2]], c[o[3]]});
        // Texture coordinates go through the same order as the vertices, so each position keeps
        // its place in the layout whichever way the face is wound. For a reversed quad, k = 1 is
        // corner 3, (x0, y1), and takes u[3], v[3].
        for (int k = 0; k < 4; ++k) {
            f->corners.data[k].u = q.u[o[k]];
            f->corners.data[k].v = q.v[o[k]];
        }
    }
    b.finish();
    return shape;
}

// Here u equals x and v equals y, so the quad fills the whole layout and each texel of the map is
// expected to get a hit.
const Quad kUnitUp = {0, 0, 1, 1, 0, false, {0, 1, 1, 0}, {0, 0, 1, 1}};
// The same square and layout as kUnitUp; the winding alone differs, so a changed colour can come
// only from the normal.
const Quad kUnitDown = {0, 0, 1, 1, 0, true, {0, 1, 1, 0}, {0, 0, 1, 1}};

struct Rgb {
    int r, g, b;
};

// Every texel of the image, in RGB.
std::vector<Rgb> texels(const Bitmap& image)
{
    // Any alpha byte is dropped. Stepping by bytesPerPixel handles both 3 and 4 byte texels, but
    // fewer than 3 would read past the texel.
    std::vector<Rgb> out;
    for (int i = 0; i < image.width * image.height; ++i) {
        const unsigned char* p = image.pixels + size_t(i) * size_t(image.bytesPerPixel);
        out.push_back({p[0], p[1], p[2]});
    }
    return out;
}

// Counts mismatches and reports them as one failure with a sample, rather than one failure per
// texel. The fatal assertion on the pixels leaves this helper only; the calling test goes on.
void expectEveryTexel(const Bitmap& image, Rgb expected)
{
    ASSERT_NE(image.pixels, nullptr);
    int wrong = 0;
    Rgb first{0, 0, 0};
    for (const Rgb& t : texels(image))
        if (t.r != expected.r || t.g != expected.g || t.b != expected.b) {
            // The old count is tested before it is incremented, so the sample stays the first
            // mismatch.
            if (wrong++ == 0)
                first = t;
        }
    EXPECT_EQ(wrong, 0) << "first wrong texel (" << first.r << ", " << first.g << ", " << first.b << ")";
    // Alpha is checked on the first texel alone.
    if (image.bytesPerPixel == 4) {
        EXPECT_EQ(image.pixels[3], 255);
    }
}

// The map of a source raycast against one copy of target.
Bitmap raycast(Shape& source, Shape& target, bool tangentSpace, int size = 32)
{
    Bitmap image(size, size, Bitmap::RGBA);
    Array<InnerShape*> targets;
    targets.append(&target);
    // With the default size the map has 32 * 32 = 1024 texels, far below the 1000000 samples
    // allowed, so these tests run at full resolution.
    source.generateNormalMap(image, targets, tangentSpace, 1000000, 1.0f);
    return image;
}

// Keeps texts and percents in parallel, one entry in each per report. Texts are copied into
// std::string, so they do not depend on the String passed in.
class RecordingReporter : public StatusReporter
{
public:
    std::vector<std::string> texts;
    std::vector<int> percents;
    void report(const String& text, int percent) override
    {
        texts.push_back(text.text());
        percents.push_back(percent);
    }
};

// Writes no file: it notes the arguments of the last save and copies the first texel during the
// call, so no pointer to the caller's pixels is kept. The result field decides what the command is
// told, letting one saver play both success and failure. An image needs at least one texel of
// three bytes.
class RecordingSaver : public ImageLoaderSaver
{
public:
    bool result = true;
    std::string path;
    int width = 0, height = 0, format = -1;
    Rgb firstTexel{0, 0, 0};
    bool loadImage(const String&, unsigned char*&, int&, int&, int&, int&) override { return false; }
    bool saveImage(const String& p, const unsigned char* pixels, int w, int h, int f, int) override
    {
        path = p.text();
        width = w;
        height = h;
        format = f;
        firstTexel = {pixels[0], pixels[1], pixels[2]};
        return result;
    }
};

} // namespace

TEST(NormalMap, IdenticalTargetGivesTheFlatTangentNormal)
{
    // two quads side by side in one layout; the copy is flat-shaded, so hits
    // take face normals
    ShapePtr source = makeQuads({{0, 0, 1, 1, 0, false, {0, 0.5f, 0.5f, 0}, {0, 0, 1, 1}},
                                 {1, 0, 2, 1, 0, false, {0.5f, 1, 1, 0.5f}, {0, 0, 1, 1}}});
    // The cast selects construction from the InnerShape part of the source. The object is built in
    // place in pool storage, and the ShapePtr takes ownership.
    ShapePtr target(new (ObjectPool<Shape>::allocate()) Shape(static_cast<const InnerShape&>(*source)));
    const Bitmap image = raycast(*source, *target, true);
    expectEveryTexel(image, {128, 128, 255});
}

TEST(NormalMap, WorldSpaceEncodesTheHitNormal)
{
    struct WorldCase {
        const char* name;
        Quad target;
        Rgb expected;
    };
    // The expected colours fit 128 + 127 * n per component: 0 gives 128, 1 gives 255 and -1 gives
    // 1.
    const WorldCase cases[] = {
        {"normal (0, 0, 1)", kUnitUp, {128, 128, 255}},
        {"normal (0, 0, -1)", kUnitDown, {128, 128, 1}},
    };
    for (const WorldCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr source = makeQuads({kUnitUp});
        ShapePtr target = makeQuads({c.target});
        const Bitmap image = raycast(*source, *target, false);
        expectEveryTexel(image, c.expected);
    }
}

// Two source faces share one layout square; the texels keep the normal of
// whichever face cast its rays first.
TEST(NormalMap, TheFirstHitStays)
{
    const Quad low = kUnitUp;                                            // hits a +z face
    // Uses the same layout square as low but lies at z = 5 and faces down, so blue tells which
    // face wrote a texel: 255 for low, 1 for high.
    const Quad high = {0, 0, 1, 1, 5, true, {0, 1, 1, 0}, {0, 0, 1, 1}}; // hits a -z face
    struct OrderCase {
        const char* name;
        std::vector<Quad> quads;
        Rgb expected;
    };
    const OrderCase cases[] = {
        {"upward face first", {low, high}, {128, 128, 255}},
        {"downward face first", {high, low}, {128, 128, 1}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr source = makeQuads(c.quads);
        ShapePtr target(new (ObjectPool<Shape>::allocate()) Shape(static_cast<const InnerShape&>(*source)));
        const Bitmap image = raycast(*source, *target, false);
        expectEveryTexel(image, c.expected);
    }
}

// Faces whose texture coordinates span no area (on the lines u = 0 and
// u = 1) share every corner vertex and its coordinates with the mapped face
// between them; their tangent terms would divide by zero and must add nothing.
TEST(NormalMap, ZeroAreaLayoutFacesAddNoTangent)
{
    // The outer quads reuse the middle quad's vertices at x = 0 and x = 1, so a bad tangent term
    // from them would reach the corners of the face that fills the map.
    ShapePtr source = makeQuads({{-1, 0, 0, 1, 0, false, {0, 0, 0, 0}, {0, 0, 1, 1}},
                                 kUnitUp,
                                 {1, 0, 2, 1, 0, false, {1, 1, 1, 1}, {0, 0, 1, 1}}});
    ShapePtr target(new (ObjectPool<Shape>::allocate()) Shape(static_cast<const InnerShape&>(*source)));
    const Bitmap image = raycast(*source, *target, true);
    expectEveryTexel(image, {128, 128, 255});
}

TEST(NormalMap, WorkingSizeKeepsTheAspectWithinTheSamples)
{
    struct SizeCase {
        int width, height, samples, workWidth, workHeight;
    };
    // Both sides shrink by sqrt(samples / (width * height)) when the image has too many texels.
    // For 2048 x 1024 that is about 0.6905, giving 1414 x 707. Images at or below the limit keep
    // their size, and the minimum side of 1 wins over the limit: 4096 x 1 with 16 samples becomes
    // 256 x 1.
    const SizeCase cases[] = {
        {1024, 1024, 1000000, 1000, 1000},
        {2048, 1024, 1000000, 1414, 707},
        {512, 512, 1000000, 512, 512},
        {1000, 1000, 1000000, 1000, 1000},
        {4096, 1, 16, 256, 1}, // the height rounds to 0 and is kept at 1
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        int w = 0, h = 0;
        normalMapWorkingSize(c.width, c.height, c.samples, w, h);
        EXPECT_EQ(w, c.workWidth);
        EXPECT_EQ(h, c.workHeight);
    }
}

TEST(NormalMap, ReducedRaycastIsScaledBack)
{
    ShapePtr source = makeQuads({kUnitUp});
    ShapePtr target = makeQuads({kUnitUp});
    Bitmap image(64, 32, Bitmap::RGBA);
    Array<InnerShape*> targets;
    targets.append(target.get());
    // 64 * 32 = 2048 texels against 200 samples gives a scale of 0.3125, so the rays are cast for
    // a 20 x 10 map. The bitmap must still come back at 64 x 32.
    source->generateNormalMap(image, targets, false, 200, 1.0f);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    expectEveryTexel(image, {128, 128, 255});
}

// Without targets the map shows the highest existing level and the shape
// is shown at its level again afterwards, nothing baked.
TEST(NormalMap, WithoutTargetsUsesTheHighestLevel)
{
    ShapePtr source = makeQuads({kUnitUp});
    // Going up twice and down twice leaves two finer levels in existence while the base is shown,
    // the state in which the highest and the current level differ.
    source->subdivide();
    source->subdivide();
    source->unsubdivide();
    source->unsubdivide();
    ASSERT_EQ(source->subdivision.levels.count, 3);
    ASSERT_EQ(source->subdivision.currentLevel, 0);
    Bitmap image(16, 16, Bitmap::RGBA);
    Array<InnerShape*> none;
    source->generateNormalMap(image, none, false, 1000000, 1.0f);
    EXPECT_EQ(source->subdivision.currentLevel, 0);
    EXPECT_EQ(source->subdivision.levels.count, 3);
    expectEveryTexel(image, {128, 128, 255});
}

TEST(NormalMap, ReportsProgressWhileRaycasting)
{
    RecordingReporter reporter;
    statusReporter = &reporter;
    ShapePtr source = makeQuads({kUnitUp, {1, 0, 2, 1, 0, false, {0, 1, 1, 0}, {0, 0, 1, 1}}});
    ShapePtr target = makeQuads({kUnitUp});
    raycast(*source, *target, false, 8);
    // Cleared before the fatal assertion below, which could otherwise leave the test with the
    // global still pointing at the destroyed local reporter.
    statusReporter = nullptr;
    ASSERT_EQ(reporter.percents, (std::vector<int>{0, 49, 100}));
    for (const std::string& text : reporter.texts)
        EXPECT_EQ(text, "Raycasting Normal Map");
}

TEST(NormalMapCommand, ChannelOptions)
{
    struct ChannelCase {
        const char* name;
        bool invertRed, invertGreen, invertBlue;
        int order;
        Rgb expected;
    };
    // An order name lists which source channel lands in red, green and blue: BRG turns (10, 20,
    // 30) into (30, 10, 20). Inversion is 255 - value, so 128 becomes 127 and 255 becomes 0.
    const ChannelCase cases[] = {
        {"invert green", false, true, false, 0, {128, 127, 255}},
        {"invert all", true, true, true, 0, {127, 127, 0}},
        {"RBG", false, false, false, 1, {10, 30, 20}},
        {"GRB", false, false, false, 2, {20, 10, 30}},
        {"GBR", false, false, false, 3, {20, 30, 10}},
        {"BRG", false, false, false, 4, {30, 10, 20}},
        {"BGR", false, false, false, 5, {30, 20, 10}},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap image(2, 1, Bitmap::RGBA);
        // Inversion rows start from the flat normal colour; order rows use three different values,
        // so that each permutation gives a distinct result.
        const bool inverting = c.invertRed || c.invertGreen || c.invertBlue;
        const unsigned char value[3] = {static_cast<unsigned char>(inverting ? 128 : 10),
                                        static_cast<unsigned char>(inverting ? 128 : 20),
                                        static_cast<unsigned char>(inverting ? 255 : 30)};
        for (int k = 0; k < 3; ++k)
            image.pixels[k] = value[k]; // texel 0 filled, texel 1 empty
        NormalMapOptions options;
        options.invertRed = c.invertRed;
        options.invertGreen = c.invertGreen;
        options.invertBlue = c.invertBlue;
        options.rgbOrder = c.order;
        applyNormalMapChannelOptions(image, options);
        const std::vector<Rgb> t = texels(image);
        EXPECT_EQ(t[0].r, c.expected.r);
        EXPECT_EQ(t[0].g, c.expected.g);
        EXPECT_EQ(t[0].b, c.expected.b);
        // If the empty texel were inverted like the others, "invert all" would give it a sum of
        // 765.
        EXPECT_EQ(t[1].r + t[1].g + t[1].b, 0); // empty texels stay black
    }
}

TEST(NormalMapCommand, SelectionMessages)
{
    Array<Shape*> none;
    String message;
    // The null callback is acceptable here because an empty selection has no shape to ask about.
    EXPECT_FALSE(checkNormalMapSelection(none, nullptr, message));
    EXPECT_STREQ(message.text(), "At least one object must be selected to generate a normal map");

    ShapePtr shape = makeQuads({kUnitUp});
    Array<Shape*> selected;
    selected.append(shape.get());
    EXPECT_FALSE(checkNormalMapSelection(
        selected, [](const Shape*) { return false; }, message));
    EXPECT_STREQ(message.text(), "None of the selected shapes have UV mapping to generate the normal map.  "
                                 "First use Create UV Proxy from the Materials menu.");
    EXPECT_TRUE(checkNormalMapSelection(
        selected, [](const Shape*) { return true; }, message));
}

TEST(NormalMapCommand, SavesTheMapAndReportsAFailedSave)
{
    // The target faces down, so the raw blue is 1. With source and target swapped the hit normal
    // would be +z, and the inverted blue would be 0 instead of 254.
    ShapePtr target = makeQuads({kUnitDown});
    ShapePtr source = makeQuads({kUnitUp});
    Array<Shape*> selected;
    selected.append(target.get());
    selected.append(source.get()); // the last selected is the source
    NormalMapOptions options;
    // Unequal sides make swapped width and height show up in the saver's record.
    options.width = 8;
    options.height = 4;
    options.invertBlue = true;

    RecordingSaver saver;
    // The global is put back at the end of the test. The checks in between are non-fatal, so a
    // failed one still reaches that line.
    ImageLoaderSaver* previous = imageLoaderSaver;
    imageLoaderSaver = &saver;
    String message;
    EXPECT_TRUE(runNormalMapCommand(selected, String("/tmp/map.png"), options, message));
    EXPECT_EQ(saver.path, "/tmp/map.png");
    EXPECT_EQ(saver.width, 8);
    EXPECT_EQ(saver.height, 4);
    EXPECT_EQ(saver.firstTexel.b, 254); // (128, 128, 1) with blue inverted

    // The same command is run again with a saver that refuses, so the save is the one thing that
    // changes; the message must then name the path.
    saver.result = false;
    EXPECT_FALSE(runNormalMapCommand(selected, String("/tmp/map.png"), options, message));
    EXPECT_STREQ(message.text(), "The normal map could not be saved to /tmp/map.png");
    imageLoaderSaver = previous;
}
