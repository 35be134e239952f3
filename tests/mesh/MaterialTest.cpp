/*
 * Checks how materials are numbered, coloured, previewed and given textures, and what becomes of
 * the global current material when its object is deleted. The name counter, the image loader and
 * the current material are shared between tests, so the numbering test counts from the value it
 * finds and replaced pointers are put back. The texture test uses a loader that fails on purpose,
 * which keeps it on the paths that need no drawing context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/ImageLoaderSaver.h"
#include "mesh/Material.h"

namespace {

void expectColour(const float c[4], float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c[0], r);
    EXPECT_FLOAT_EQ(c[1], g);
    EXPECT_FLOAT_EQ(c[2], b);
    EXPECT_FLOAT_EQ(c[3], a);
}

TEST(MaterialTest, StartUpMaterialsTakeTheFirstNames)
{
    ASSERT_NE(defaultMaterial, nullptr);
    ASSERT_NE(currentMaterial, nullptr);
    EXPECT_STREQ(defaultMaterial->name.text(), "Material0");
    EXPECT_STREQ(currentMaterial->name.text(), "Material1");
    expectColour(defaultMaterial->diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
    expectColour(currentMaterial->ambient, 0.0f, 0.0f, 0.0f, 1.0f);
    // Other tests may have made materials before this one, so only a lower limit holds for the
    // counter.
    EXPECT_GE(materialNameCounter, 2);
}

TEST(MaterialTest, EveryConstructionTakesTheNextNumber)
{
    const int first = materialNameCounter;
    {
        // The number is used up for good: after this object is gone, the next material still gets
        // first + 1.
        Material discarded;
        EXPECT_EQ(std::string(discarded.name.text()), "Material" + std::to_string(first));
    }
    const Material coloured(0.1f, 0.2f, 0.3f);
    const Material white;
    EXPECT_EQ(std::string(coloured.name.text()), "Material" + std::to_string(first + 1));
    EXPECT_EQ(std::string(white.name.text()), "Material" + std::to_string(first + 2));
    EXPECT_EQ(materialNameCounter, first + 3);
}

TEST(MaterialTest, ConstructorsSetColoursAndDefaults)
{
    struct Case {
        const char* name;
        bool coloured;
        float r, g, b;
    };
    const Case cases[] = {{"no arguments", false, 1, 1, 1}, {"colour", true, 0.25f, 0.5f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = c.coloured ? std::make_unique<Material>(c.r, c.g, c.b) : std::make_unique<Material>();
        const Material& m = *made;
        expectColour(m.diffuse, c.r, c.g, c.b, 1);
        expectColour(m.ambient, c.r, c.g, c.b, 1);
        expectColour(m.specular, 0, 0, 0, 0);
        expectColour(m.emission, 0, 0, 0, 0);
        EXPECT_FLOAT_EQ(m.shininess, 127.0f);
        EXPECT_EQ(m.textureEnvMode, 0x2100);
        EXPECT_EQ(m.textureId, 0u);
        EXPECT_EQ(m.index, 0);
        EXPECT_FLOAT_EQ(m.textureAspect, 1.0f);
        EXPECT_TRUE(m.texturePath.isEmpty());
        EXPECT_EQ(m.thumbnailBitmap.pixels, nullptr);
    }
}

TEST(MaterialTest, ThumbnailShowsTheDiffuseColour)
{
    struct Case {
        float r, g, b;
        int expect[3];
    };
    // The expected bytes are the channels limited to 0..1, multiplied by 255 and rounded down: 0.5
    // gives 127.5 and so 127, 0.999 gives 254.7 and so 254, while -0.5 and 2.0 end at 0 and 255.
    const Case cases[] = {
        {0.5f, 0.25f, 1.0f, {127, 63, 255}},
        {0.0f, 1.0f, 0.999f, {0, 255, 254}},
        {-0.5f, 2.0f, 0.1f, {0, 255, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        Material m(c.r, c.g, c.b);
        const Bitmap& t = m.thumbnail();
        ASSERT_EQ(t.width, 100);
        ASSERT_EQ(t.height, 100);
        ASSERT_EQ(t.format, 1);
        for (uint32_t i = 0; i < t.byteSize; i += 4) {
            ASSERT_EQ(t.pixels[i], c.expect[0]);
            ASSERT_EQ(t.pixels[i + 1], c.expect[1]);
            ASSERT_EQ(t.pixels[i + 2], c.expect[2]);
            ASSERT_EQ(t.pixels[i + 3], 255);
        }
        // the same bitmap comes back, refilled after a colour change
        m.diffuse[0] = 0.0f;
        // The call inside this check is what refills the bitmap, so it has to come before t.pixels
        // is read below.
        EXPECT_EQ(&m.thumbnail(), &t);
        EXPECT_EQ(t.pixels[0], 0);
    }
}

TEST(MaterialTest, TextureResolutionIndexPicksTheSize)
{
    // The out-of-range indices 7 and -1 fall back to 512, the size of index 1, which is also the
    // expected current setting.
    const std::pair<int, int> cases[] = {{0, 128}, {1, 512}, {2, 1024}, {3, 2048}, {7, 512}, {-1, 512}};
    for (const auto& [index, size] : cases)
        EXPECT_EQ(textureSizeForIndex(index), size) << "index " << index;
    EXPECT_EQ(textureResolutionIndex, 1);
}

// A loader that never finds a file.
class MissingFiles : public ImageLoaderSaver
{
public:
    bool loadImage(const String&, unsigned char*&, int&, int&, int&, int&) override { return false; }
    bool saveImage(const String&, const unsigned char*, int, int, int, int) override { return false; }
};

TEST(MaterialTest, TextureChangesWithoutAPictureNeedNoContext)
{
    MissingFiles loader;
    ImageLoaderSaver* old = imageLoaderSaver;
    // The loader lives on this test's stack, so the old pointer must be back before the function
    // returns. The checks in between are EXPECT, which carries on after a failure, so the
    // restoring line is still reached.
    imageLoaderSaver = &loader;

    Material m;
    m.texturePath = "stale.png";
    EXPECT_TRUE(m.setTexture(String("")));
    EXPECT_TRUE(m.texturePath.isEmpty());
    EXPECT_EQ(m.textureId, 0u);

    m.texturePath = "kept.png";
    // A failed change must keep the former path, so a new path may replace it only once the
    // picture has loaded.
    EXPECT_FALSE(m.setTexture(String("missing.png")));
    EXPECT_STREQ(m.texturePath.text(), "kept.png");
    EXPECT_FALSE(m.setTextureImage(Bitmap()));
    EXPECT_FALSE(m.setTextureImage(Bitmap(0, 0, 1)));
    EXPECT_STREQ(m.texturePath.text(), "kept.png");
    EXPECT_FLOAT_EQ(m.textureAspect, 1.0f);
    EXPECT_EQ(m.thumbnailBitmap.pixels, nullptr);

    imageLoaderSaver = old;
}

} // namespace

// The drawing cache of the last applied material never outlives it.
TEST(MaterialTest, DestroyingTheCurrentMaterialLeavesAValidOne)
{
    Material* kept = currentMaterial;
    auto* drawn = new Material(0.2f, 0.3f, 0.4f);
    currentMaterial = drawn;
    // Deleting the material that is current must move the pointer to initialCurrentMaterial;
    // otherwise it would be left dangling.
    delete drawn;
    EXPECT_EQ(currentMaterial, initialCurrentMaterial);
    currentMaterial = kept;
}
