/*
 * Checks how a Material takes, replaces and releases its OpenGL texture, reading the results back
 * from a live context. The pictures are built in memory: one test hands a bitmap straight to
 * setTextureImage, while setTexture goes through the global imageLoaderSaver, which the fixture
 * points at a stub. Because the picture is red above blue, one texel or thumbnail pixel from each
 * half shows whether it arrived upright. The resolution index and the loader are globals shared
 * with the code under test, so they must be set before a material is given its image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "core/ImageLoaderSaver.h"
#include "draw/Drawing.h"
#include "mesh/Material.h"
#include "tests/support/gl/GLContext.h"

#ifndef GL_RGB12
#define GL_RGB12 0x8053
#endif

namespace {

// An RGBA picture whose top half is red and bottom half blue.
Bitmap redOverBlue(int width, int height)
{
    // Only red, blue and alpha are written below; the pure colours the tests expect rely on the
    // green byte starting at 0.
    Bitmap b(width, height, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = b.pixels + (size_t(y) * width + x) * 4;
            // Row 0 is the top. With height 100, rows 0 to 49 are red and 50 to 99 blue; with
            // height 2 there is one row of each.
            p[0] = y < height / 2 ? 255 : 0;
            p[2] = y < height / 2 ? 0 : 255;
            p[3] = 255;
        }
    }
    return b;
}

// Serves redOverBlue(4, 2) for every path but "missing.png".
class PictureLoader : public ImageLoaderSaver
{
public:
    bool loadImage(const String& path, unsigned char*& pixels, int& w, int& h, int& f, int& bytes) override
    {
        if (std::strcmp(path.text(), "missing.png") == 0)
            return false;
        const Bitmap b = redOverBlue(4, 2);
        // The caller receives a fresh array that does not depend on b, which ends with this
        // function. On the failure path above, the output arguments stay untouched.
        pixels = new unsigned char[b.byteSize];
        std::memcpy(pixels, b.pixels, b.byteSize);
        w = b.width;
        h = b.height;
        f = b.format;
        bytes = int(b.byteSize);
        return true;
    }
    bool saveImage(const String&, const unsigned char*, int, int, int, int) override { return false; }
};

class MaterialTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installDrawing();
        if (!context_.isValid())
            GTEST_SKIP() << "no OpenGL context";
        oldLoader_ = imageLoaderSaver;
        imageLoaderSaver = &loader_;
    }
    void TearDown() override
    {
        imageLoaderSaver = oldLoader_;
        // The size test ends with the index at -1, so it is put back to 1, the 512 texel setting,
        // for the tests that follow.
        textureResolutionIndex = 1;
    }

    // Reads a property of mipmap level 0. The texture stays bound afterwards.
    static GLint textureLevelValue(GLuint id, GLenum name)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
        return value;
    }

    static GLint textureParameter(GLuint id, GLenum name)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    // RGBA texel (x, y) of the texture, y counted from t = 0.
    static std::vector<unsigned char> texel(GLuint id, int size, int x, int y)
    {
        // glGetTexImage writes the whole level, so size must be the texture's real edge length; a
        // smaller value would let it write past the end of this buffer.
        std::vector<unsigned char> all(size_t(size) * size * 4);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
        const unsigned char* p = all.data() + (size_t(y) * size + x) * 4;
        // Alpha is left out because an RGB texture reads back as opaque whatever the picture held.
        return {p[0], p[1], p[2]};
    }

    // As a fixture member the context outlives the materials local to a test body, so their
    // destructors still have a context to free textures in.
    zarn::test::GLContext context_;
    PictureLoader loader_;
    ImageLoaderSaver* oldLoader_ = nullptr;
};

TEST_F(MaterialTextureTest, TextureSizeFollowsTheResolutionIndex)
{
    // Indices 0 to 3 each have their own size; 7 and -1 lie outside that range and must fall back
    // to 512, the size of index 1.
    const std::pair<int, int> cases[] = {{0, 128}, {1, 512}, {2, 1024}, {3, 2048}, {7, 512}, {-1, 512}};
    for (const auto& [index, size] : cases) {
        SCOPED_TRACE("index " + std::to_string(index));
        textureResolutionIndex = index;
        Material m;
        // Neither square nor a power of two, so the picture has to be stretched to size x size.
        Bitmap image = redOverBlue(300, 100);
        image.path = "wide.png";
        ASSERT_TRUE(m.setTextureImage(image));
        ASSERT_NE(m.textureId, 0u);
        EXPECT_EQ(glIsTexture(m.textureId), GL_TRUE);
        EXPECT_EQ(textureLevelValue(m.textureId, GL_TEXTURE_WIDTH), size);
        EXPECT_EQ(textureLevelValue(m.textureId, GL_TEXTURE_HEIGHT), size);
        EXPECT_EQ(textureLevelValue(m.textureId, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB12);
        EXPECT_EQ(textureParameter(m.textureId, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(m.textureId, GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(textureParameter(m.textureId, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(m.textureId, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        // The aspect is that of the source picture, 300 / 100, although the stored texture is
        // square.
        EXPECT_FLOAT_EQ(m.textureAspect, 3.0f);
        EXPECT_STREQ(m.texturePath.text(), "wide.png");

        // upright: the picture's bottom (blue) lies at t = 0
        const std::vector<unsigned char> blue{0, 0, 255};
        const std::vector<unsigned char> red{255, 0, 0};
        // Both samples keep clear of the middle, where stretching may blend the colours. At size
        // 512 they are (128, 64) in the lower half and (128, 511) in the top row.
        EXPECT_EQ(texel(m.textureId, size, size / 4, size / 8), blue);
        EXPECT_EQ(texel(m.textureId, size, size / 4, size - 1), red);

        // the thumbnail shows the stretched square, top row first
        const Bitmap& t = m.thumbnailBitmap;
        ASSERT_EQ(t.width, 100);
        ASSERT_EQ(t.height, 100);
        // Column 50 of row 10, in the red half (rows 0 to 49); the next line takes the same column
        // of row 80, in the blue half.
        const unsigned char* top = t.pixels + (10 * 100 + 50) * 4;
        const unsigned char* bottom = t.pixels + (80 * 100 + 50) * 4;
        EXPECT_EQ(std::vector<unsigned char>(top, top + 4), (std::vector<unsigned char>{255, 0, 0, 255}));
        EXPECT_EQ(std::vector<unsigned char>(bottom, bottom + 4), (std::vector<unsigned char>{0, 0, 255, 255}));
        EXPECT_EQ(&m.thumbnail(), &t);
        // t refers to the material's own bitmap, so this shows that the thumbnail() call above did
        // not paint over the picture.
        EXPECT_EQ(t.pixels[(10 * 100 + 50) * 4], 255);
    }
}

TEST_F(MaterialTextureTest, SetTextureReplacesKeepsOrRemoves)
{
    Material m(0.5f, 0.25f, 1.0f);
    ASSERT_TRUE(m.setTexture(String("tex/first.tga")));
    const GLuint first = m.textureId;
    ASSERT_NE(first, 0u);
    EXPECT_STREQ(m.texturePath.text(), "tex/first.tga");
    // The stub's picture is 4 x 2, hence 2.
    EXPECT_FLOAT_EQ(m.textureAspect, 2.0f);

    // a file that cannot be loaded changes nothing
    EXPECT_FALSE(m.setTexture(String("missing.png")));
    EXPECT_EQ(m.textureId, first);
    EXPECT_STREQ(m.texturePath.text(), "tex/first.tga");
    EXPECT_EQ(glIsTexture(first), GL_TRUE);

    // a new file replaces the texture and frees the old one
    ASSERT_TRUE(m.setTexture(String("tex/second.tga")));
    EXPECT_NE(m.textureId, 0u);
    EXPECT_STREQ(m.texturePath.text(), "tex/second.tga");
    // This also requires the new texture to have another name: had first been freed and reused,
    // glIsTexture would report true.
    EXPECT_EQ(glIsTexture(first), GL_FALSE);

    // an empty path removes it; the thumbnail shows the colour again
    const GLuint second = m.textureId;
    EXPECT_TRUE(m.setTexture(String("")));
    EXPECT_EQ(m.textureId, 0u);
    EXPECT_TRUE(m.texturePath.isEmpty());
    EXPECT_EQ(glIsTexture(second), GL_FALSE);
    const Bitmap& t = m.thumbnail();
    // The colour components are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so
    // 127, 0.25 gives 63.75 and so 63.
    EXPECT_EQ(t.pixels[0], 127);
    EXPECT_EQ(t.pixels[1], 63);
    EXPECT_EQ(t.pixels[2], 255);
}

TEST_F(MaterialTextureTest, DestroyingAMaterialFreesItsTexture)
{
    // Declared outside the block so that the name can still be queried once the material is gone.
    GLuint id = 0;
    {
        Material m;
        ASSERT_TRUE(m.setTextureImage(redOverBlue(8, 8)));
        id = m.textureId;
        // Needed for the last check to mean something, since glIsTexture is also false for a name
        // that never became a texture.
        EXPECT_EQ(glIsTexture(id), GL_TRUE);
    }
    EXPECT_EQ(glIsTexture(id), GL_FALSE);
}

} // namespace
