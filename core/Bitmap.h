#pragma once

#include <cstdint>

#include "core/String.h"

// Zarn's in-memory image: 8-bit channels, rows stored one after another
// without gaps; the pixel at column x of row y starts at byte
// (x + y * width) * bytesPerPixel.
//
// Row order: row 0 is the TOP row of the picture and rows run downwards.
// Every path keeps this order: ImageLoaderSaver::loadImage delivers the top
// row first (a TGA file is turned upright by its origin bit),
// ImageLoaderSaver::saveImage writes row 0 at the top of the file, and a
// texture upload hands the rows to OpenGL bottom row first. Code that bakes
// or grabs an image fills row 0 with the top of the picture.
//
// Formats: 0 RGB (3 bytes), 1 RGBA (4 bytes), anything else grey (1 byte;
// 2 is the code the image files know). The raster operations read and write
// R, G, B; in RGBA every pixel they write gets alpha 255. A grey bitmap reads
// its one byte as R = G = B and stores the mean of what is written.
//
// A bitmap owns its pixels and path; copies are deep. Files are read and
// written only through the global imageLoaderSaver.
class Bitmap
{
public:
    enum FormatCode { RGB = 0, RGBA = 1, Grey = 2 };

    unsigned char* pixels = nullptr; // null for an empty bitmap
    uint32_t byteSize = 0;           // width * height * bytesPerPixel
    String path;                     // file the image came from; empty otherwise
    int32_t format = RGBA;
    int32_t bytesPerPixel = 4; // always derived from format
    int32_t width = 0;
    int32_t height = 0;

    // An empty RGBA bitmap: no pixels, 0 x 0.
    Bitmap();
    // A zeroed image; a negative width or height becomes 10. A size whose
    // byte count does not fit in a signed 32-bit integer is refused: the
    // bitmap stays empty (no pixels, 0 x 0).
    Bitmap(int width, int height, int format);
    // Loads a file through imageLoaderSaver; on failure (or without a loader)
    // the bitmap stays empty with an empty path. Test pixels for success.
    explicit Bitmap(const String& path);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap();

    // Frees the pixels; width, height and byte size 0, path empty.
    void clear();
    // Sets format and the matching bytesPerPixel; the pixels are not touched.
    void setFormat(int newFormat);

    // Writes the image through imageLoaderSaver; false without a loader or
    // when writing fails. The bitmap (and its path) is not changed.
    bool save(const String& filePath) const;

    // Blackens this bitmap (alpha 255) and draws the source into it by
    // nearest sampling, centred, keeping the source's aspect (thumbnails).
    void fitFrom(const Bitmap& source);
    // Replaces the image by a bilinear resampling of newWidth x newHeight in
    // the same format; samples past the right and bottom edge read black.
    // With ignoreBlack, black samples do not blend into coloured ones. An
    // empty bitmap first becomes a black 10 x 10 RGBA image. Clears path.
    void resize(int newWidth, int newHeight, bool ignoreBlack);
    // Grows non-black regions by one pixel per pass in the four axis
    // directions, each new pixel the mean of its coloured neighbours. Does
    // nothing to grey bitmaps or for passes <= 0.
    void dilate(int passes);
    // Fills the triangle (x0,y0), (x1,y1), (x2,y2) row by row with colours
    // interpolated from the three corner colours; positions outside the
    // bitmap are skipped.
    void fillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, unsigned char r0, unsigned char g0,
                      unsigned char b0, unsigned char r1, unsigned char g1, unsigned char b1, unsigned char r2,
                      unsigned char g2, unsigned char b2);

    void swap(Bitmap& other) noexcept;
};

// Bytes per pixel of a format code: 0 gives 3, 1 gives 4, anything else 1.
int bytesPerPixelOf(int format);
