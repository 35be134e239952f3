/*
 * Tests how a bitmap deals with the global image loader, without reading or writing real pictures.
 * A scripted loader is installed through a scope object, answers with preset values and records
 * what it is given. Loading is judged by the state of the bitmap afterwards, saving by the
 * recorded arguments, so both directions of the interface are covered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Bitmap.h"
#include "core/ImageLoaderSaver.h"

namespace {

// Hands out a scripted result and records what it was asked to save.
class ScriptedLoader : public ImageLoaderSaver
{
public:
    bool result = true;
    int width = 2;
    int height = 1;
    int format = 1;
    int byteSize = 8;
    bool storePixels = true;

    std::string savedPath;
    // Borrowed from the bitmap being saved and used only to compare addresses.
    const unsigned char* savedPixels = nullptr;
    int savedWidth = 0, savedHeight = 0, savedFormat = -1, savedByteSize = 0;

    bool loadImage(const String&, unsigned char*& pixels, int& w, int& h, int& f, int& bytes) override
    {
        if (storePixels) {
            // At least one byte is allocated, so even a size of 0 comes with a non-null buffer.
            // The loader keeps no pointer to it; the buffer passes to the caller, also when the
            // result is false.
            pixels = new unsigned char[byteSize > 0 ? byteSize : 1];
            std::memset(pixels, 7, byteSize > 0 ? byteSize : 1);
        }
        w = width;
        h = height;
        f = format;
        bytes = byteSize;
        return result;
    }

    bool saveImage(const String& path, const unsigned char* pixels, int w, int h, int f, int bytes) override
    {
        savedPath = path.text();
        savedPixels = pixels;
        savedWidth = w;
        savedHeight = h;
        savedFormat = f;
        savedByteSize = bytes;
        return result;
    }
};

// Installs a loader for one test and puts the old one back.
class LoaderScope
{
public:
    explicit LoaderScope(ImageLoaderSaver* loader) : old_(imageLoaderSaver) { imageLoaderSaver = loader; }
    // Runs on every way out of the test, so a failed assertion cannot leave the global pointing at
    // a dead loader.
    ~LoaderScope() { imageLoaderSaver = old_; }

private:
    ImageLoaderSaver* old_;
};

TEST(BitmapFileTest, LoadKeepsOnlyAConsistentSuccess)
{
    struct Case {
        const char* name;
        bool result;
        int width, height, format, byteSize;
        bool loaded;
        int expectBpp;
    };
    // The size must equal width * height * bytes per pixel: 2 * 2 * 3 = 12 is accepted, while 2 *
    // 2 * 4 = 16 disagrees with 8. Zero height agrees with its 0 bytes and is still refused.
    const Case cases[] = {
        {"rgba picture", true, 2, 1, 1, 8, true, 4}, {"rgb picture", true, 2, 2, 0, 12, true, 3},
        {"failure", false, 2, 1, 1, 8, false, 4},    {"size disagrees with the buffer", true, 2, 2, 1, 8, false, 4},
        {"zero height", true, 2, 0, 1, 0, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLoader loader;
        loader.result = c.result;
        loader.width = c.width;
        loader.height = c.height;
        loader.format = c.format;
        loader.byteSize = c.byteSize;
        // Declared after the loader and therefore destroyed before it, which restores the old
        // global while the loader still exists.
        LoaderScope scope(&loader);

        const Bitmap b(String("images/a.png"));
        EXPECT_EQ(b.pixels != nullptr, c.loaded);
        EXPECT_EQ(b.bytesPerPixel, c.expectBpp);
        if (c.loaded) {
            EXPECT_EQ(b.width, c.width);
            EXPECT_EQ(b.height, c.height);
            EXPECT_EQ(b.byteSize, uint32_t(c.byteSize));
            EXPECT_STREQ(b.path.text(), "images/a.png");
            // The last byte carries the loader's fill value, so the buffer arrived whole.
            EXPECT_EQ(b.pixels[c.byteSize - 1], 7);
        } else {
            // A refused load must leave no trace of the reported size or path, even though the
            // loader had filled in both size and pixels.
            EXPECT_EQ(b.width, 0);
            EXPECT_EQ(b.height, 0);
            EXPECT_EQ(b.byteSize, 0u);
            EXPECT_TRUE(b.path.isEmpty());
        }
    }
}

TEST(BitmapFileTest, WithoutLoaderNothingLoadsOrSaves)
{
    LoaderScope scope(nullptr);
    const Bitmap b(String("a.png"));
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_TRUE(b.path.isEmpty());
    // A picture with pixels, so the refusal comes from the absent loader and not from an empty
    // bitmap.
    const Bitmap picture(2, 2, 1);
    EXPECT_FALSE(picture.save(String("out.png")));
}

TEST(BitmapFileTest, SaveHandsOverThePictureUnchanged)
{
    for (const bool result : {true, false}) {
        SCOPED_TRACE(result ? "written" : "refused");
        ScriptedLoader loader;
        loader.result = result;
        LoaderScope scope(&loader);
        Bitmap b(3, 2, 0);
        b.path = "from.tga";
        EXPECT_EQ(b.save(String("out/shot.png")), result);
        EXPECT_EQ(loader.savedPath, "out/shot.png");
        // The same address means the pixels are handed over without a copy or conversion.
        EXPECT_EQ(loader.savedPixels, b.pixels);
        EXPECT_EQ(loader.savedWidth, 3);
        EXPECT_EQ(loader.savedHeight, 2);
        EXPECT_EQ(loader.savedFormat, 0);
        // 3 * 2 pixels of 3 bytes, with no padding at the row ends.
        EXPECT_EQ(loader.savedByteSize, 18);
        // Saving elsewhere does not change where the bitmap says it came from.
        EXPECT_STREQ(b.path.text(), "from.tga");
    }
}

} // namespace
