/*
 * Checks how pictures are read from and written to disk, using small files built byte by byte in a
 * temporary folder. Loads go through a fixture helper that records each returned pixel buffer, and
 * the teardown frees them after the test body. Results are compared as raw bytes, top row first,
 * so swapped channels, flipped rows and lost alpha all show up. Saved files are also read back
 * with Qt or libtiff directly, so that matching mistakes in saving and loading cannot cancel out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <tiffio.h>

#include "InterfaceQt/QTZ_ImageLoaderSaver.h"
#include "core/Bitmap.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An 18-byte TGA header followed by the given body.
Bytes tga(int imageType, int depth, int width, int height, int descriptor, const Bytes& body, int colourMapType = 0,
          int idLength = 0, int colourMapLength = 0, int colourMapBits = 0)
{
    // Two-byte fields are split low byte first: a colour map length of 1000 becomes 232, 3. The
    // sizes are written as given and never checked against body, which lets a case announce more
    // pixels than it holds.
    Bytes file = {static_cast<unsigned char>(idLength),
                  static_cast<unsigned char>(colourMapType),
                  static_cast<unsigned char>(imageType),
                  0,
                  0,
                  static_cast<unsigned char>(colourMapLength & 255),
                  static_cast<unsigned char>(colourMapLength >> 8),
                  static_cast<unsigned char>(colourMapBits),
                  0,
                  0,
                  0,
                  0,
                  static_cast<unsigned char>(width & 255),
                  static_cast<unsigned char>(width >> 8),
                  static_cast<unsigned char>(height & 255),
                  static_cast<unsigned char>(height >> 8),
                  static_cast<unsigned char>(depth),
                  static_cast<unsigned char>(descriptor)};
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The left operand is taken by value, so appending changes only the copy and the caller's bytes
// stay as they were.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes repeat(const Bytes& b, int n)
{
    Bytes out;
    for (int i = 0; i < n; ++i)
        out = out + b;
    return out;
}

// Size may be at most 4, since a larger one would shift a 32-bit value by 32 bits or more, which
// is undefined.
void putLittle(Bytes& b, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        b.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A 24-bit BMP header for a width x height picture, followed by body.
Bytes bmp(uint32_t width, uint32_t height, const Bytes& body)
{
    // The pixels start at byte 54: 14 bytes of file header and 40 of picture header. The file size
    // comes from body and not from width and height, so a header can claim a huge picture over
    // four bytes. Rows of a 24-bit BMP are padded to a multiple of four, so a one-pixel row needs
    // a fourth byte in body.
    Bytes b{'B', 'M'};
    putLittle(b, 54 + uint32_t(body.size()), 4);
    putLittle(b, 0, 4);
    putLittle(b, 54, 4);
    putLittle(b, 40, 4);
    putLittle(b, width, 4);
    putLittle(b, height, 4);
    putLittle(b, 1, 2);
    putLittle(b, 24, 2);
    for (int i = 0; i < 6; ++i)
        putLittle(b, 0, 4);
    return b + body;
}

// GoogleTest builds a new fixture for each test, so files and recorded buffers are not shared
// between tests, only between the cases of one test.
class ImageLoaderSaverTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder to write to.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    String pathOf(const char* name) const { return String(QFile::encodeName(dir_.filePath(name)).constData()); }

    // An existing file of that name is truncated, so the cases of a loop can reuse one name. The
    // file is closed when the function returns, so the caller finds all its bytes on disk.
    String write(const char* name, const Bytes& bytes) const
    {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return pathOf(name);
    }

    // Loads a file; the out values keep their sentinels unless it succeeds.
    struct Loaded {
        bool ok = false;
        unsigned char* pixels = nullptr;
        int width = -7, height = -7, format = -7, byteSize = -7;
        // The null check matters after a failed load, where byteSize is still -7 and would make an
        // invalid range.
        Bytes bytes() const { return pixels ? Bytes(pixels, pixels + byteSize) : Bytes(); }
    };
    Loaded load(const String& path)
    {
        Loaded l;
        l.ok = loader_.loadImage(path, l.pixels, l.width, l.height, l.format, l.byteSize);
        // Recorded whether or not the load succeeded, because delete[] on a null pointer does
        // nothing. Loaded itself owns nothing, so it can be copied freely and its pixels stay
        // valid until TearDown.
        loaded_.push_back(l.pixels);
        return l;
    }

    // The buffers are released with delete[], so the loader must allocate them with new[].
    void TearDown() override
    {
        for (unsigned char* p : loaded_)
            delete[] p;
    }

    QTemporaryDir dir_;
    QTZ_ImageLoaderSaver loader_;
    std::vector<unsigned char*> loaded_;
};

TEST_F(ImageLoaderSaverTest, TgaPicturesLoadUpright)
{
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
        Bytes expect; // RGBA, top row first
    };
    // File pixels are stored blue first, so 10, 20, 30 is expected as 30, 20, 10. With descriptor
    // 0 the first file row is the bottom one; bit 0x20 puts it at the top. In 16-bit pixels each
    // five-bit channel is shifted up by three, so 31 gives 248, and the top bit gives alpha 255 or
    // 0. Packet byte 0x81 repeats one pixel twice, while 0x01 is followed by two separate pixels.
    // 0x85 asks for six pixels where four fit, and the surplus is dropped.
    const Case cases[] = {
        {"24-bit raw, bottom-left origin",
         tga(2, 24, 2, 2, 0, {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         2,
         2,
         {6, 5, 4, 255, 9, 8, 7, 255, 30, 20, 10, 255, 3, 2, 1, 255}},
        {"32-bit raw, top-left origin",
         tga(2, 32, 2, 1, 0x28, {1, 2, 3, 4, 5, 6, 7, 8}),
         2,
         1,
         {3, 2, 1, 4, 7, 6, 5, 8}},
        {"16-bit raw",
         tga(2, 16, 3, 1, 0x20, {0xFF, 0xFF, 0x00, 0x7C, 0x1F, 0x00}),
         3,
         1,
         {248, 248, 248, 255, 248, 0, 0, 0, 0, 0, 248, 0}},
        {"24-bit run and raw packets",
         tga(10, 24, 4, 1, 0x20, {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
         4,
         1,
         {3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}},
        {"32-bit run cut at the picture's end", tga(10, 32, 2, 2, 0x20, {0x85, 1, 2, 3, 4, 0xFF, 9, 9, 9, 9}), 2, 2,
         repeat({3, 2, 1, 4}, 4)},
        {"raw packet cut at the picture's end",
         tga(10, 24, 2, 1, 0x20, {0x05, 1, 2, 3, 4, 5, 6}),
         2,
         1,
         {3, 2, 1, 255, 6, 5, 4, 255}},
        {"16-bit runs, bottom-left origin",
         tga(10, 16, 2, 2, 0, {0x81, 0x00, 0x80, 0x81, 0x1F, 0x00}),
         2,
         2,
         {0, 0, 248, 0, 0, 0, 248, 0, 0, 0, 0, 255, 0, 0, 0, 255}},
        {"ID field and colour map skipped",
         tga(2, 24, 1, 1, 0, Bytes{'i', 'd'} + Bytes(6, 0xEE) + Bytes{1, 2, 3}, 1, 2, 2, 24),
         1,
         1,
         {3, 2, 1, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = load(write("in.tga", c.file));
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        // Format 1 is four bytes a pixel in RGBA order, and is expected whatever the depth of the
        // file.
        EXPECT_EQ(l.format, 1);
        EXPECT_EQ(l.byteSize, c.width * c.height * 4);
        EXPECT_EQ(l.bytes(), c.expect);
    }
}

TEST_F(ImageLoaderSaverTest, BadTgaFilesFailAndStoreNothing)
{
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    const Bytes pixel24{1, 2, 3};
    // The type 11 case is also wrong in depth and colour map type, yet must give only the type
    // message, which fixes the order of the checks. In the 300-pixel case two 0xFF packets yield
    // 128 pixels each, 256 in all, and the data ends 44 short. A 65535 x 65535 picture needs
    // 17,179,344,900 bytes at four a pixel, more than 32 bits can count.
    const Case cases[] = {
        {"colour-mapped image", tga(1, 24, 1, 1, 0, pixel24), "Can only handle image type 2 and 10"},
        {"grey image", tga(3, 24, 1, 1, 0, pixel24), "Can only handle image type 2 and 10"},
        {"8-bit pixels", tga(2, 8, 1, 1, 0, {1}), "Can only handle pixel depths of 16, 24, and 32"},
        {"colour map type 2", tga(2, 24, 1, 1, 0, pixel24, 2), "Can only handle colour map types of 0 and 1"},
        {"type checked before depth", tga(11, 8, 1, 1, 0, pixel24, 5), "Can only handle image type 2 and 10"},
        {"short header", Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"raw data one byte short", tga(2, 24, 2, 1, 0, {1, 2, 3, 4, 5}), ""},
        {"run-length data ends inside a raw packet", tga(10, 24, 3, 1, 0, {0x02, 1, 2, 3, 4, 5, 6}), ""},
        {"run-length data ends before the last packet", tga(10, 32, 300, 1, 0, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4}),
         ""},
        {"colour map longer than the file", tga(2, 24, 1, 1, 0, pixel24, 1, 0, 1000, 24), ""},
        {"huge picture in a tiny file", tga(2, 32, 65535, 65535, 0, {1, 2, 3, 4}), ""},
        {"run-length picture too large", tga(10, 32, 65535, 65535, 0, repeat({0xFF, 1, 2, 3, 4}, 64)), ""},
        {"no pixels", tga(2, 24, 0, 5, 0, {}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String path = write("bad.tga", c.file);
        testing::internal::CaptureStdout();
        const Loaded l = load(path);
        // The whole output is compared, so an empty message means that the load must fail without
        // printing anything.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.pixels, nullptr);
        EXPECT_EQ(l.width, -7);
        EXPECT_EQ(l.height, -7);
        EXPECT_EQ(l.format, -7);
        EXPECT_EQ(l.byteSize, -7);
    }
}

TEST_F(ImageLoaderSaverTest, ReaderIsChosenByTheLastExtension)
{
    const Bytes tgaFile = tga(2, 24, 1, 1, 0, {1, 2, 3});
    QImage png(1, 1, QImage::Format_ARGB32);
    png.setPixel(0, 0, qRgba(9, 8, 7, 200));
    // This file holds real PNG data, so it loads only if the reader goes by the final .png and not
    // by the .tga before it.
    ASSERT_TRUE(png.save(dir_.filePath("picture.tga.png")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.tga"));

    struct Case {
        const char* name;
        String path;
        bool ok;
        Bytes expect;
    };
    // The huge BMP would take 1,600,000,000 bytes at four a pixel, a number that still fits a
    // 32-bit int, so the refusal cannot rest on an overflow check at that size. The failing rows
    // expect no bytes because a null buffer reads back as empty.
    const Case cases[] = {
        {"capital TGA", write("X.TGA", tgaFile), true, {3, 2, 1, 255}},
        {"mixed case", write("y.TgA", tgaFile), true, {3, 2, 1, 255}},
        {"tga before png", pathOf("picture.tga.png"), true, {9, 8, 7, 200}},
        {"not a picture", write("z.png", {'n', 'o'}), false, {}},
        {"small bmp", write("small.bmp", bmp(1, 1, {7, 8, 9, 0})), true, {9, 8, 7, 255}},
        {"bmp too large to hold", write("huge.bmp", bmp(20000, 20000, {7, 8, 9, 0})), false, {}},
        {"missing file", pathOf("nothing.png"), false, {}},
        {"folder", pathOf("folder.tga"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = load(c.path);
        EXPECT_EQ(l.ok, c.ok);
        EXPECT_EQ(l.bytes(), c.expect);
    }
}

// A 3 x 2 RGBA picture whose rows differ, row 0 at the top.
Bitmap sample()
{
    Bitmap b(3, 2, 1);
    // The third pixel is blue with alpha 0, so a step that premultiplies colour by alpha would
    // turn it black and be noticed.
    const unsigned char bytes[24] = {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,
                                     10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 255};
    std::memcpy(b.pixels, bytes, sizeof bytes);
    return b;
}

TEST_F(ImageLoaderSaverTest, PngRoundTripKeepsRowsAndAlpha)
{
    const Bitmap picture = sample();
    const String path = pathOf("shot.png");
    ASSERT_TRUE(loader_.saveImage(path, picture.pixels, 3, 2, 1, int(picture.byteSize)));

    // row 0 is the top of the file
    const QImage written(dir_.filePath("shot.png"));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(written.pixel(2, 1), qRgba(90, 100, 110, 255));

    const Loaded l = load(path);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.bytes(), Bytes(picture.pixels, picture.pixels + picture.byteSize));

    // RGB pixels are written opaque
    const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    // Each row here is three bytes long and the second starts at byte 3, whereas QImage pads its
    // own rows to four bytes by default. A saver that assumed padded rows would misread the second
    // pixel.
    ASSERT_TRUE(loader_.saveImage(pathOf("rgb.png"), rgb, 1, 2, 0, 6));
    EXPECT_EQ(load(pathOf("rgb.png")).bytes(), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST_F(ImageLoaderSaverTest, TgaSavedAsPngStaysUpright)
{
    // bottom-left origin: the file's first row is the bottom of the picture
    const String in = write("in.tga", tga(2, 24, 1, 2, 0, {0, 0, 255, 255, 0, 0}));
    const Loaded l = load(in);
    ASSERT_TRUE(l.ok);
    ASSERT_TRUE(loader_.saveImage(pathOf("out.png"), l.pixels, l.width, l.height, l.format, l.byteSize));
    const QImage out(dir_.filePath("out.png"));
    // The file's second pixel, 255, 0, 0 in blue-first order, is blue and belongs on top; the red
    // one stored first ends up below.
    EXPECT_EQ(out.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(out.pixel(0, 1), qRgba(255, 0, 0, 255));
}

TEST_F(ImageLoaderSaverTest, TiffIsOneDeflateStripReadableByLibtiff)
{
    struct Case {
        const char* name;
        const char* file;
        int format;
        int samples;
        int photometric;
        int extraSamples;
    };
    const Case cases[] = {
        {"rgba", "a.tif", 1, 4, PHOTOMETRIC_RGB, 1},
        {"rgb", "b.TIFF", 0, 3, PHOTOMETRIC_RGB, 0},
        {"grey", "c.tiff", 2, 1, PHOTOMETRIC_MINISBLACK, 0},
    };
    const Bitmap picture = sample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same sample bytes are reread at each pixel size, so the three cases use the first
        // 24, 18 and 6 of them.
        const int bytes = 3 * 2 * c.samples;
        ASSERT_TRUE(loader_.saveImage(pathOf(c.file), picture.pixels, 3, 2, c.format, bytes));

        TIFF* tif = TIFFOpen(QFile::encodeName(dir_.filePath(c.file)).constData(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t width = 0, height = 0, rowsPerStrip = 0;
        // TIFFGetField takes untyped pointers through variable arguments, so the compiler cannot
        // check these widths. Each variable must have exactly the size libtiff writes for its tag.
        uint16_t bits = 0, samples = 0, compression = 0, photometric = 0, planar = 0;
        uint16_t extraCount = 0;
        uint16_t* extra = nullptr;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // The defaulted call gives a count of 0 when the tag is absent, as expected for RGB and
        // grey.
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        EXPECT_EQ(width, 3u);
        EXPECT_EQ(height, 2u);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(samples, c.samples);
        EXPECT_EQ(compression, 32946);
        EXPECT_EQ(photometric, c.photometric);
        EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(TIFFNumberOfStrips(tif), 1u);
        EXPECT_EQ(extraCount, c.extraSamples);
        // The array is read only when an entry is expected, since extra may be null otherwise.
        if (c.extraSamples == 1) {
            EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
        }

        // the strip holds the buffer as it was, row 0 first (top)
        Bytes strip(bytes);
        EXPECT_EQ(TIFFReadEncodedStrip(tif, 0, strip.data(), bytes), bytes);
        EXPECT_EQ(strip, Bytes(picture.pixels, picture.pixels + bytes));
        // The array behind extra belongs to the handle, so closing has to come after the checks
        // that read it.
        TIFFClose(tif);
    }
}

TEST_F(ImageLoaderSaverTest, TiffLoadsUprightWhenTheToolkitReadsIt)
{
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "the toolkit has no TIFF reader here";
    // opaque: the toolkit's TIFF reader premultiplies translucent pixels
    Bitmap picture = sample();
    // Alpha is the fourth byte of each pixel, so the loop sets bytes 3, 7, 11 and on to 23.
    for (uint32_t i = 3; i < picture.byteSize; i += 4)
        picture.pixels[i] = 255;
    ASSERT_TRUE(loader_.saveImage(pathOf("r.tif"), picture.pixels, 3, 2, 1, int(picture.byteSize)));
    const Loaded l = load(pathOf("r.tif"));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.bytes(), Bytes(picture.pixels, picture.pixels + picture.byteSize));
}

TEST_F(ImageLoaderSaverTest, RefusedSavesLeaveExistingFilesAlone)
{
    const Bitmap picture = sample();
    struct Case {
        const char* name;
        const char* file;
        const unsigned char* pixels;
        int width, height, format, byteSize;
    };
    // Each row breaks one requirement: for example, 3 x 2 pixels in format 1 need 24 bytes and the
    // short buffer claims 20. Grey is refused for PNG although the TIFF writer accepts it.
    const Case cases[] = {
        {"grey through the toolkit", "keep.png", picture.pixels, 3, 2, 2, 6},
        {"unknown format code for TIFF", "keep.tif", picture.pixels, 3, 2, 7, 24},
        {"unknown file type", "keep.qqq", picture.pixels, 3, 2, 1, 24},
        {"buffer smaller than the picture", "keep.png", picture.pixels, 3, 2, 1, 20},
        {"no pixels", "keep.tif", nullptr, 3, 2, 1, 24},
        {"no size", "keep.png", picture.pixels, 0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content is put back before each case. A save that opened its target before
        // checking its arguments would truncate it, and the comparison below would fail.
        write(c.file, {'o', 'l', 'd'});
        EXPECT_FALSE(loader_.saveImage(pathOf(c.file), c.pixels, c.width, c.height, c.format, c.byteSize));
        QFile file(dir_.filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old"));
    }
    // Both the PNG and the TIFF route must report a missing folder as a failure.
    EXPECT_FALSE(loader_.saveImage(pathOf("no/such/folder/x.png"), picture.pixels, 3, 2, 1, 24));
    EXPECT_FALSE(loader_.saveImage(pathOf("no/such/folder/x.tif"), picture.pixels, 3, 2, 1, 24));
}

} // namespace
