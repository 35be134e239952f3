/*
 * Checks the bitmap's pixel operations against values worked out by hand: size rules, copying,
 * resizing, dilation, fitting into a thumbnail and triangle filling. Small helpers read and write
 * single pixels in one RGBA form whatever the bytes per pixel. Most expectations are exact and fix
 * the truncation of fractions as well as the general result. Fresh bitmaps are all zero, so a
 * pixel with alpha 0 tells that an operation did not reach it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/Bitmap.h"

namespace {

using Rgba = std::array<int, 4>;

// Rows are packed without padding, so the offset is (x + y * width) * bytesPerPixel. Coordinates
// are not checked. Channels the bitmap lacks keep their preset values: a grey pixel shows up in
// the first channel only, with alpha 255.
Rgba at(const Bitmap& b, int x, int y)
{
    const unsigned char* p = b.pixels + (size_t(x) + size_t(y) * b.width) * b.bytesPerPixel;
    Rgba c{0, 0, 0, 255};
    for (int k = 0; k < b.bytesPerPixel && k < 4; ++k)
        c[k] = p[k];
    return c;
}

// Writes only the channels the bitmap has, so an alpha given for an RGB bitmap is dropped.
void put(Bitmap& b, int x, int y, Rgba c)
{
    unsigned char* p = b.pixels + (size_t(x) + size_t(y) * b.width) * b.bytesPerPixel;
    for (int k = 0; k < b.bytesPerPixel && k < 4; ++k)
        p[k] = static_cast<unsigned char>(c[k]);
}

void fill(Bitmap& b, Rgba c)
{
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            put(b, x, y, c);
}

// With a byteSize of 0 the loop never reads pixels, so a bitmap without a buffer passes.
bool allBytesZero(const Bitmap& b)
{
    for (uint32_t i = 0; i < b.byteSize; ++i)
        if (b.pixels[i] != 0)
            return false;
    return true;
}

const Rgba black{0, 0, 0, 255};
const Rgba white{255, 255, 255, 255};
const Rgba red{255, 0, 0, 255};
const Rgba blue{0, 0, 255, 255};
// Differs from black only in alpha, which separates pixels never written from pixels painted
// black.
const Rgba untouched{0, 0, 0, 0};

TEST(BitmapTest, SizeConstructorAppliesSizeRulesAndZeroes)
{
    struct Case {
        const char* name;
        int width, height, format;
        int expectWidth, expectHeight, expectBpp;
        uint32_t expectBytes;
    };
    // The bytes follow from the corrected size: -5 x 3 in format 1 becomes 10 x 3 x 4 = 120. Only
    // negative sizes are replaced; 0 stays 0 and leaves no buffer.
    const Case cases[] = {
        {"negative width becomes 10", -5, 3, 1, 10, 3, 4, 120},
        {"zero by zero", 0, 0, 1, 0, 0, 4, 0},
        {"grey", 7, 3, 2, 7, 3, 1, 21},
        {"other code is grey", 4, 2, 9, 4, 2, 1, 8},
        {"rgb", 2, 5, 0, 2, 5, 3, 30},
        {"negative height becomes 10", 1, -1, 0, 1, 10, 3, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap b(c.width, c.height, c.format);
        EXPECT_EQ(b.width, c.expectWidth);
        EXPECT_EQ(b.height, c.expectHeight);
        EXPECT_EQ(b.format, c.format);
        EXPECT_EQ(b.bytesPerPixel, c.expectBpp);
        EXPECT_EQ(b.byteSize, c.expectBytes);
        EXPECT_EQ(b.pixels != nullptr, c.expectBytes > 0);
        EXPECT_TRUE(allBytesZero(b));
        EXPECT_TRUE(b.path.isEmpty());
    }
}

TEST(BitmapTest, SizesBeyondThirtyTwoBitsAreRefused)
{
    struct Case {
        int width, height, format;
    };
    // 50000 x 50000 grey needs 2500000000 bytes, which fits an unsigned 32-bit count but not a
    // signed one, and is refused too. 46341 x 46341 x 4 is 8589953124; cut to 32 bits it would
    // wrap to a harmless looking 18532.
    const Case cases[] = {{65536, 65536, 1}, {50000, 50000, 2}, {2147483647, 2, 0}, {46341, 46341, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bitmap b(c.width, c.height, c.format);
        EXPECT_EQ(b.pixels, nullptr);
        EXPECT_EQ(b.width, 0);
        EXPECT_EQ(b.height, 0);
        EXPECT_EQ(b.byteSize, 0u);
    }
}

TEST(BitmapTest, CopiesAreDeepAndSelfAssignmentIsSafe)
{
    Bitmap a(3, 2, 1);
    put(a, 1, 1, red);
    a.path = "tex/wood.png";

    Bitmap b(a);
    put(b, 1, 1, blue);
    EXPECT_EQ(at(a, 1, 1), red);
    EXPECT_EQ(at(b, 1, 1), blue);
    EXPECT_TRUE(b.path == String("tex/wood.png"));

    // Starts with another size and format, so the assignment has to replace the buffer and every
    // field describing it.
    Bitmap c(1, 1, 0);
    c = a;
    EXPECT_NE(c.pixels, a.pixels);
    EXPECT_EQ(c.width, 3);
    EXPECT_EQ(c.bytesPerPixel, 4);
    EXPECT_EQ(std::memcmp(c.pixels, a.pixels, a.byteSize), 0);

    Bitmap& alias = a;
    a = alias;
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(at(a, 1, 1), red);
    EXPECT_TRUE(a.path == String("tex/wood.png"));

    a.clear();
    EXPECT_EQ(a.pixels, nullptr);
    EXPECT_EQ(a.width, 0);
    EXPECT_EQ(a.byteSize, 0u);
    EXPECT_TRUE(a.path.isEmpty());
}

TEST(BitmapTest, ResizeTwoByOneToFourByOne)
{
    struct Case {
        bool ignoreBlack;
        std::array<int, 4> expect;
    };
    // Column x samples the source at x * 2 / 4, so column 1 falls halfway between white and black:
    // 127 when blended, 255 when black is left out. Columns 2 and 3 find nothing but black either
    // way.
    const Case cases[] = {{false, {255, 127, 0, 0}}, {true, {255, 255, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignoreBlack ? "black-aware" : "plain");
        Bitmap b(2, 1, 1);
        put(b, 0, 0, white);
        put(b, 1, 0, black);
        b.resize(4, 1, c.ignoreBlack);
        ASSERT_EQ(b.width, 4);
        ASSERT_EQ(b.height, 1);
        for (int x = 0; x < 4; ++x) {
            const int v = c.expect[x];
            EXPECT_EQ(at(b, x, 0), (Rgba{v, v, v, 255})) << "column " << x;
        }
    }
}

TEST(BitmapTest, ResizeWhiteTwoByTwoUp)
{
    // plain: samples past the right and bottom edge read black
    Bitmap plain(2, 2, 1);
    fill(plain, white);
    plain.path = "loaded.png";
    plain.resize(4, 4, false);
    EXPECT_TRUE(plain.path.isEmpty());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
            // Index 3 samples at 1.5, half inside the picture, giving 255 / 2 = 127. In the corner
            // only a quarter is inside, giving 255 / 4 = 63 after truncation.
            int v = 255;
            if (x == 3 && y == 3)
                v = 63;
            else if (x == 3 || y == 3)
                v = 127;
            EXPECT_EQ(at(plain, x, y), (Rgba{v, v, v, 255}));
        }
    }

    Bitmap aware(2, 2, 1);
    fill(aware, white);
    // Leaving out black samples also leaves out those past the edge, so the border keeps its full
    // brightness.
    aware.resize(4, 4, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(aware, x, y), white) << x << "," << y;
}

TEST(BitmapTest, ResizeOfEmptyBitmapMakesOpaqueBlackRgba)
{
    // There is no source format to keep here, so the result has to settle on format 1.
    Bitmap b;
    b.resize(64, 32, false);
    ASSERT_EQ(b.width, 64);
    ASSERT_EQ(b.height, 32);
    EXPECT_EQ(b.format, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(at(b, x, y), black);

    Bitmap zero(4, 4, 1);
    // A single zero dimension is enough to empty the bitmap.
    zero.resize(0, 5, false);
    EXPECT_EQ(zero.pixels, nullptr);
    EXPECT_EQ(zero.width, 0);
}

TEST(BitmapTest, DilateGrowsOnePixelPerPass)
{
    for (int passes = 1; passes <= 2; ++passes) {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        Bitmap b(7, 7, 1);
        put(b, 3, 3, red);
        b.dilate(passes);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Each pass spreads to the four direct neighbours, so the reach is counted in
                // steps along rows and columns. The diagonal pixel (4, 4) is 2 steps away and is
                // filled only by the second pass. A pass that read its own fresh pixels would
                // spread too far.
                const int distance = std::abs(x - 3) + std::abs(y - 3);
                const Rgba expect = distance <= passes ? red : untouched;
                EXPECT_EQ(at(b, x, y), expect) << x << "," << y;
            }
        }
    }
}

TEST(BitmapTest, DilateTakesTruncatedMeanOfColouredNeighbours)
{
    Bitmap b(3, 1, 1);
    put(b, 0, 0, {255, 0, 0, 255});
    put(b, 2, 0, {0, 255, 9, 255});
    b.dilate(1);
    // Only the two coloured neighbours enter the mean: 255 / 2 = 127 for red and green, 9 / 2 = 4
    // for blue. Counting empty or outside neighbours would darken it.
    EXPECT_EQ(at(b, 1, 0), (Rgba{127, 127, 4, 255}));

    // grey bitmaps and no passes leave the picture alone
    Bitmap grey(3, 1, 2);
    grey.pixels[0] = 200;
    grey.dilate(3);
    EXPECT_EQ(grey.pixels[1], 0);
    Bitmap none(3, 1, 1);
    put(none, 0, 0, red);
    none.dilate(0);
    EXPECT_EQ(at(none, 1, 0), untouched);
}

TEST(BitmapTest, FitFromCentresAndKeepsAspect)
{
    // a wide source: left half red, right half blue, its top row green
    Bitmap wide(200, 100, 1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            put(wide, x, y, x < 100 ? red : blue);
    // A green line one row high reveals both where the picture starts and whether neighbouring
    // rows are mixed into it.
    for (int x = 0; x < 200; ++x)
        put(wide, x, 0, {0, 255, 0, 255});

    Bitmap thumb(100, 100, 1);
    fill(thumb, white);
    // 200 x 100 is halved to 100 x 50, leaving (100 - 50) / 2 = 25 rows above and below, so the
    // picture covers rows 25 to 74.
    thumb.fitFrom(wide);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            Rgba expect = black;
            if (y == 25)
                expect = {0, 255, 0, 255};
            else if (y > 25 && y < 75)
                expect = x < 50 ? red : blue;
            ASSERT_EQ(at(thumb, x, y), expect) << x << "," << y;
        }
    }

    // a tall source fills the middle columns
    Bitmap tall(50, 100, 1);
    fill(tall, red);
    // The thumbnail still holds the wide picture, so the side columns are black only if the old
    // contents are cleared first. At 50 x 100 the source fits unscaled into columns 25 to 74.
    thumb.fitFrom(tall);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(at(thumb, x, 60), (x >= 25 && x < 75) ? red : black) << x;

    // an empty source only blackens
    thumb.fitFrom(Bitmap());
    for (int y = 0; y < 100; y += 11)
        for (int x = 0; x < 100; x += 7)
            EXPECT_EQ(at(thumb, x, y), black);
}

TEST(BitmapTest, FillTriangleInterpolatesCornerColours)
{
    Bitmap b(16, 16, 1);
    b.fillTriangle(0, 0, 10, 0, 0, 10, 255, 0, 0, 0, 255, 0, 0, 0, 255);
    struct Case {
        int x, y;
        Rgba expect;
    };
    // Colours are weighted by closeness to the corners. At (2, 4) the weights are 0.4, 0.2 and
    // 0.4, giving 102, 51 and 102. Points on the slanted edge, such as (6, 4), belong to the
    // triangle; (7, 4) lies just outside.
    const Case cases[] = {
        {0, 0, {255, 0, 0, 255}},   {10, 0, {0, 255, 0, 255}},   {0, 10, {0, 0, 255, 255}},
        {5, 0, {127, 127, 0, 255}}, {2, 4, {102, 51, 102, 255}}, {6, 4, {0, 153, 102, 255}},
        {7, 4, untouched},          {11, 0, untouched},          {0, 11, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        Rgba got = at(b, c.x, c.y);
        // tolerate one step of float rounding in the interpolated channels
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.expect[k], 1);
    }
    // each row y spans columns 0 .. 10 - y
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(at(b, x, y)[3], (y <= 10 && x <= 10 - y) ? 255 : 0) << x << "," << y;
}

TEST(BitmapTest, FillTriangleAlongARow)
{
    Bitmap b(12, 8, 1);
    // All corners lie on row 5, leaving a line from column 0 to 10. The colour runs between these
    // two ends, and the corner at column 4 does not show: there s = 0.4 gives 80, 60, 160 rather
    // than 9, 9, 9.
    b.fillTriangle(0, 5, 10, 5, 4, 5, 0, 100, 200, 200, 0, 100, 9, 9, 9);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (y != 5 || x > 10) {
                EXPECT_EQ(at(b, x, y), untouched) << x << "," << y;
                continue;
            }
            const float s = x / 10.0f;
            const Rgba expect{int(0 + s * 200), int(100 + s * -100), int(200 + s * -100), 255};
            EXPECT_EQ(at(b, x, y), expect) << x;
        }
    }
}

TEST(BitmapTest, FillTriangleClipsToTheBitmap)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1, x2, y2;
        // whether (x, y) of an 8 x 8 bitmap ends filled
        bool (*filled)(int x, int y);
    };
    // Edges count as filled. In the second case the right edge moves 7 columns over 8 rows, or
    // 0.875 a row: at y = 0 it stands at 7 - 4.375 = 2.625, so columns 0 to 2 are filled.
    const Case cases[] = {
        {"left of the image", -4, 0, 4, 0, -4, 8, [](int x, int y) { return x <= 4 - y; }},
        {"above the image", 0, -5, 7, -5, 0, 3,
         [](int x, int y) { return y <= 3 && x <= int(7.0f - 0.875f * float(y + 5)); }},
        {"right of the image", 20, 1, 30, 1, 25, 5, [](int, int) { return false; }},
        {"covers everything", -20, -20, 60, -20, -20, 60, [](int, int) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b(8, 8, 1);
        // All corners share one colour, so only the outline can make a pixel differ.
        b.fillTriangle(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 10, 20, 30, 10, 20, 30, 10, 20, 30);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(at(b, x, y), c.filled(x, y) ? (Rgba{10, 20, 30, 255}) : untouched) << x << "," << y;
    }

    // a corner far below the image: rows past the end are neither filled
    // nor walked
    Bitmap far(8, 8, 1);
    // Visiting every row down to 2000000000 would stall the test. Within the 8 visible rows the
    // sides barely close in, so column 4 is still filled in row 7.
    far.fillTriangle(2, 2, 6, 2, 4, 2000000000, 1, 2, 3, 1, 2, 3, 1, 2, 3);
    EXPECT_EQ(at(far, 4, 7), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(at(far, 4, 1), untouched);
}

} // namespace
