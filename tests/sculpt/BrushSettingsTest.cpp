// Sculpt brushes: defaults, weights by curve and by image, image loading
// from outside files, the thumbnail and the pixel radius.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "core/ImageLoaderSaver.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/BrushSettings.h"
#include "sculpt/DisplacementTool.h"
#include "shapes/FalloffCurve.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/scene/DisplayFixture.h"

namespace {

// Weights, loaded pictures and pixel radii are compared with values worked out by hand or read
// from a separate FalloffCurve. Images reach a brush through the global imageLoaderSaver, which
// the BrushImage fixture points at its own TestImageLoader for the length of a test, so PNG files
// and made-up pictures take the same way in. A scripted picture is described in the loader first
// and built when its path is loaded. Expected weights carry the default strength as a factor 0.5.
// The pixel radius tests place a camera before they measure in the view.
constexpr float kTop = 0.99998f; // the default curve at the centre

// Reads image files through the toolkit as the program does (RGBA, top row
// first); a path ending in ".scripted" hands out the scripted picture.
class TestImageLoader : public ImageLoaderSaver
{
public:
    // Read when loadImage runs, so a later scripted() call replaces the earlier picture. byteSize
    // is kept apart from the size so that a test can report a count that disagrees with it.
    int width = 0, height = 0, format = 1, byteSize = 0;
    std::function<unsigned char(int x, int y)> grey; // the scripted pixels

    bool loadImage(const String& path, unsigned char*& pixels, int& w, int& h, int& f, int& bytes) override
    {
        const std::string name = path.text();
        if (name.size() > 9 && name.compare(name.size() - 9, 9, ".scripted") == 0) {
            const int bpp = bytesPerPixelOf(format);
            // At least one byte, so a picture of height 0 still yields a pointer. The writes below
            // stop at byteSize: a 2 x 2 RGBA picture declared with 12 bytes has its last pixel
            // skipped.
            pixels = new unsigned char[size_t(std::max(byteSize, 1))]();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int k = 0; k < bpp; ++k) {
                        const int at = (x + y * width) * bpp + k;
                        if (at < byteSize)
                            pixels[at] = k == 3 ? 255 : grey(x, y);
                    }
            w = width, h = height, f = format, bytes = byteSize;
            return true;
        }
        const QImage image = QImage(QString::fromStdString(name)).convertToFormat(QImage::Format_RGBA8888);
        // A file that cannot be read gives a null QImage, and converting that gives null again, so
        // one test after the conversion is enough.
        if (image.isNull())
            return false;
        w = image.width(), h = image.height(), f = 1, bytes = w * h * 4;
        pixels = new unsigned char[size_t(bytes)];
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels + size_t(y) * size_t(w) * 4, image.constScanLine(y), size_t(w) * 4);
        return true;
    }
    bool saveImage(const String&, const unsigned char*, int, int, int, int) override { return false; }
};

class BrushImage : public ::testing::Test
{
protected:
    TestImageLoader loader;
    // Taken when the fixture is constructed, before SetUp replaces the global, so that TearDown
    // can put it back. Otherwise the global would point to a destroyed member after the test.
    ImageLoaderSaver* saved = imageLoaderSaver;
    ScratchFolder folder;

    void SetUp() override { imageLoaderSaver = &loader; }
    void TearDown() override { imageLoaderSaver = saved; }

    // A scripted picture of the size and format with pixels from grey.
    String scripted(int w, int h, int format, std::function<unsigned char(int, int)> grey)
    {
        loader.width = w, loader.height = h, loader.format = format;
        loader.byteSize = w * h * bytesPerPixelOf(format);
        loader.grey = std::move(grey);
        return String("brush.scripted");
    }
    String png(const char* name, int w, int h, QRgb colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return String(path.c_str());
    }
};

} // namespace

TEST(BrushSettings, NewBrushHasTheDefaults)
{
    BrushSettings brush;
    EXPECT_STREQ(brush.name.text(), "New Brush");
    EXPECT_EQ(brush.strength, 0.5f);
    EXPECT_EQ(brush.worldRadius, 1.0f);
    EXPECT_EQ(brush.screenRadius, 50.0f);
    EXPECT_EQ(brush.focus, 0.0f);
    EXPECT_EQ(brush.operation, BrushOperation::PushPull);
    EXPECT_EQ(brush.radiusType, BrushRadiusType::Screen);
    EXPECT_FALSE(brush.hasImage);
    EXPECT_FALSE(brush.strengthFlag || brush.radiusFlag || brush.focusFlag || brush.isCurrent);
    EXPECT_EQ(brush.shortcutKey, 0);
    EXPECT_EQ(brush.imageScale, 0.0f);
    ASSERT_NE(brush.curve, nullptr);
    const FalloffCurve standard;
    EXPECT_EQ(std::memcmp(brush.curve->table, standard.table, sizeof standard.table), 0);
}

TEST(BrushSettings, CurveWeightsByDistanceAndFocus)
{
    const FalloffCurve standard;
    // Up to focus * radius the weight stays at the top, and the curve falls over the ring that is
    // left. With radius 2 and focus 0.5 the plateau ends at 1, so distance 1.5 is (1.5 - 1) / (2 -
    // 1) = 0.5 of the way across. With focus 1 the ring has no width and the weight drops straight
    // to 0 at the radius.
    const struct {
        const char* name;
        float radius, focus, d, expected;
    } rows[] = {
        {"centre", 1.0f, 0.0f, 0.0f, kTop},
        {"rim", 1.0f, 0.0f, 1.0f, 0.0f},
        {"beyond the rim", 1.0f, 0.0f, 3.0f, 0.0f},
        {"half way", 2.0f, 0.0f, 1.0f, standard.valueAt(0.5f)},
        {"focus 0.5, inside the plateau", 2.0f, 0.5f, 0.9f, kTop},
        {"focus 0.5, at its edge", 2.0f, 0.5f, 1.0f, kTop},
        {"focus 0.5, half way across the ring", 2.0f, 0.5f, 1.5f, standard.valueAt(0.5f)},
        {"focus 1, inside", 1.0f, 1.0f, 0.999f, kTop},
        {"focus 1, at the radius", 1.0f, 1.0f, 1.0f, 0.0f},
        {"radius 0 held small, centre", 0.0f, 0.0f, 0.0f, kTop},
        {"radius below 0 held small, away", -1.0f, 0.0f, 0.5f, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BrushSettings brush;
        brush.worldRadius = row.radius;
        brush.focus = row.focus;
        EXPECT_NEAR(brush.sampleImage(0.0f, 0.0f, 0.0f, row.d), row.expected * 0.5f, 1e-5f);
    }
}

TEST_F(BrushImage, ImageSpansTheInnerTwoThirdsImageUpAlongY)
{
    BrushSettings brush;
    brush.worldRadius = 3.0f;
    // white only in the top half: rows 0 ... 24 of a 100 x 50 image
    brush.loadImage(scripted(100, 50, 1, [](int, int y) { return y < 25 ? 255 : 0; }));
    ASSERT_TRUE(brush.hasImage);
    EXPECT_EQ(brush.imageScale, 50.0f);
    EXPECT_EQ(brush.imageCentre.x, 50.0f);
    EXPECT_EQ(brush.imageCentre.y, 25.0f);
    // Half the longer side, 50 pixels, spans 2 of the 3 world units, so one unit is 25 pixels and
    // y runs against the rows. (0, 0.5) falls on row 25 - 12.5 = 12.5, white; (0, -0.5) on row
    // 37.5, black. (2.5, 0.5) would be column 112.5 and (0, 1.5) row -12.5, both outside the
    // image, where the weight is 0.
    const struct {
        float x, y, expected;
    } rows[] = {{0.0f, 0.5f, 0.5f},  {-1.9f, 0.9f, 0.5f}, {1.9f, 0.1f, 0.5f},  {0.0f, -0.5f, 0.0f},
                {1.0f, -0.9f, 0.0f}, {2.5f, 0.5f, 0.0f},  {-2.5f, 0.5f, 0.0f}, {0.0f, 1.5f, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        // z and d play no part with an image
        EXPECT_FLOAT_EQ(brush.sampleImage(row.x, row.y, 7.0f, 100.0f), row.expected);
    }
}

TEST_F(BrushImage, LoadingTakesOnlyAWholeImage)
{
    const String white = png("white.png", 4, 2, qRgb(255, 255, 255));
    const std::string truncated = (folder / "truncated.png").string();
    {
        const std::string whole = readWholeFile(white.text());
        // The stream is a temporary, so the half file is flushed and closed at the end of this
        // statement, before a row reads it.
        std::ofstream(truncated, std::ios::binary).write(whole.data(), std::streamsize(whole.size() / 2));
    }
    struct Row {
        const char* name;
        // A function and not a String, because scripted() sets up the one shared loader: run in
        // advance, the last scripted row would decide the picture of the others.
        std::function<String()> path;
        bool loaded;
        float centreWeight; // at the brush centre, strength 0.5
    };
    // A loaded row expects the grey level over 255 times the strength: 102 gives 0.4, 204 gives
    // 0.8. In the colour (51, 102, 153) the mean and the middle channel are both 102, so that row
    // holds for either reading. A failed load falls back on the curve, hence kTop.
    const Row rows[] = {
        {"empty path", [] { return String(""); }, false, 0.5f * kTop},
        {"missing file", [this] { return String((folder / "none.png").string().c_str()); }, false, 0.5f * kTop},
        {"truncated PNG", [&] { return String(truncated.c_str()); }, false, 0.5f * kTop},
        {"whole PNG", [&] { return white; }, true, 0.5f},
        {"1 x 1 image", [this] { return png("one.png", 1, 1, qRgb(51, 102, 153)); }, true, 0.5f * 0.4f},
        {"grey image", [this] { return scripted(3, 3, 2, [](int, int) { return 204; }); }, true, 0.5f * 0.8f},
        {"RGB image", [this] { return scripted(2, 2, 0, [](int, int) { return 102; }); }, true, 0.5f * 0.4f},
        {"bytes disagree with the size",
         [this] {
             String p = scripted(2, 2, 1, [](int, int) { return 255; });
             loader.byteSize = 12;
             return p;
         },
         false, 0.5f * kTop},
        {"zero height", [this] { return scripted(4, 0, 1, [](int, int) { return 255; }); }, false, 0.5f * kTop},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BrushSettings brush;
        brush.loadImage(png("before.png", 2, 2, qRgb(255, 255, 255))); // an image to replace
        ASSERT_TRUE(brush.hasImage);
        brush.loadImage(row.path());
        EXPECT_EQ(brush.hasImage, row.loaded);
        EXPECT_EQ(brush.image.pixels != nullptr, row.loaded);
        EXPECT_NEAR(brush.sampleImage(0.0f, 0.0f, 0.0f, 0.0f), row.centreWeight, 1e-5f);
        // An image ignores the distance and would still give 0.5 here, so a weight of 0 at
        // distance 1, the default radius, shows that the earlier image is gone and the curve is
        // back in use.
        if (!row.loaded) {
            EXPECT_NEAR(brush.sampleImage(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, 1e-6f); // the curve's rim
        }
    }
    BrushSettings one;
    one.loadImage(png("one.png", 1, 1, qRgb(255, 255, 255)));
    EXPECT_EQ(one.imageScale, 0.5f);
    EXPECT_EQ(one.imageCentre.x, 0.5f);
}

TEST_F(BrushImage, ThumbnailShowsTheCurveOrTheImage)
{
    BrushSettings brush;
    Bitmap& picture = brush.thumbnail();
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 100);
    const unsigned char* pixels = picture.pixels;
    for (int x = 0; x < 100; ++x) {
        const float v = brush.curve->valueAt(1.0f - float(x) / 100.0f);
        // Row 0 is the top, so a higher value lies on a lower row: 0.99998 gives row 100 - 99 = 1.
        // A value under 0.01 gives row 100, just below the picture, and such a column has no white
        // pixel.
        const int expectedRow = 100 - int(std::floor(double(v) * 100.0));
        int whites = 0;
        for (int y = 0; y < 100; ++y) {
            const unsigned char* p = pixels + (x + y * 100) * 4;
            EXPECT_EQ(p[3], 255);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                ++whites;
                EXPECT_EQ(y, expectedRow) << "column " << x;
            } else {
                EXPECT_EQ(p[0] + p[1] + p[2], 0);
            }
        }
        EXPECT_EQ(whites, expectedRow < 100 ? 1 : 0) << "column " << x;
    }
    // rebuilt in place
    EXPECT_EQ(brush.thumbnail().pixels, pixels);

    // Twice as wide as it is high, the image can fill at most 50 of the 100 rows without being
    // stretched, so row 5 stays black while row 50 shows it.
    brush.loadImage(png("white.png", 4, 2, qRgb(255, 255, 255)));
    const Bitmap& fitted = brush.thumbnail();
    EXPECT_EQ(fitted.pixels[(50 + 50 * 100) * 4], 255); // the wide image across the middle
    EXPECT_EQ(fitted.pixels[(50 + 5 * 100) * 4], 0);    // black above it
}

namespace {

class BrushPixelRadius : public zarn::test::DisplayFixture
{
};

} // namespace

TEST_F(BrushPixelRadius, WorldRadiusIsMeasuredAndStored)
{
    useLayout(0);
    look(activeCamera(), Point3D(0.0f, 0.0f, 10.0f), Point3D());
    Viewport* view = display_.currentLayout->activeViewport;
    Point3D point(0.5f, 0.2f, 0.0f);

    BrushSettings brush;
    brush.screenRadius = 37.0f;
    EXPECT_EQ(brush.pixelRadius(view, &point), 37.0f); // screen radius: untouched
    brush.radiusType = BrushRadiusType::World;
    EXPECT_EQ(brush.pixelRadius(nullptr, &point), 37.0f);
    EXPECT_EQ(brush.pixelRadius(view, nullptr), 37.0f);

    brush.worldRadius = 0.5f;
    const float r = brush.pixelRadius(view, &point);
    EXPECT_EQ(brush.screenRadius, r);
    EXPECT_EQ(r, std::trunc(r));
    EXPECT_GT(r, 2.0f);
    // Cutting to whole pixels loses less than one pixel, which is about 0.5 / r world units here;
    // for r = 25 that allows 0.02. The check that r is above 2 keeps this tolerance from growing
    // too wide to prove anything.
    EXPECT_NEAR(view->worldLengthOfPixels(int(r), point), 0.5f, 0.5f / r + 1e-3f);
}

// The screen radius stays within what the sculpt tool counts in ints: a
// world radius measured huge in the view, and a hundred wheel notches and
// more, give the largest screen radius.
TEST_F(BrushPixelRadius, ScreenRadiusIsHeldToItsRange)
{
    useLayout(0);
    look(activeCamera(), Point3D(0.0f, 0.0f, 10.0f), Point3D());
    Viewport* view = display_.currentLayout->activeViewport;
    Point3D point(0.5f, 0.2f, 0.0f);

    BrushSettings brush;
    brush.radiusType = BrushRadiusType::World;
    // Converting a float beyond the range of int is undefined in C++, so the limit has to act on
    // the measured radius before such a conversion.
    brush.worldRadius = 1e30f;
    EXPECT_EQ(brush.pixelRadius(view, &point), BrushSettings::maxScreenRadius);
    EXPECT_EQ(brush.screenRadius, BrushSettings::maxScreenRadius);

    DisplacementTool tool;
    auto* wheeled = new BrushSettings();
    tool.addBrush(wheeled);
    tool.setCurrentBrush(wheeled);
    // Notches turned at the limit must still be reported as handled and leave the radius where it
    // is.
    for (int notch = 0; notch < 1000; ++notch)
        ASSERT_TRUE(tool.mouseWheel(1));
    EXPECT_EQ(wheeled->screenRadius, BrushSettings::maxScreenRadius);
}
