#pragma once

#include <cstdint>

#include "core/String.h"

// The core's one channel to image files. The interface layer supplies the
// implementation and stores it in imageLoaderSaver at start-up; until then
// loading and saving fail.
//
// Pixel buffers hold rows top row first (see core/Bitmap.h), 8 bits per
// channel: format 0 RGB, 1 RGBA, anything else grey (one byte).
class ImageLoaderSaver
{
public:
    virtual ~ImageLoaderSaver();

    // Reads an image file into a new RGBA buffer (array new; the caller owns
    // and frees it), top row first: format 1, byteSize = width * height * 4.
    // Returns false and stores nothing when the file cannot be read, and
    // reads nothing unless path names a regular file of at most
    // imageFileLimit bytes.
    virtual bool loadImage(const String& path, unsigned char*& pixels, int& width, int& height, int& format,
                           int& byteSize) = 0;
    // Writes the buffer to a file whose type follows the path's extension,
    // row 0 at the top. Returns whether the file was written.
    virtual bool saveImage(const String& path, const unsigned char* pixels, int width, int height, int format,
                           int byteSize) = 0;
};

// Largest image file that is read (a picture of 16384 x 16384 pixels in 16
// bits per channel fits); larger files are refused unread.
constexpr uint64_t imageFileLimit = uint64_t(2) << 30;

// The implementation in use; null until the interface layer sets it.
extern ImageLoaderSaver* imageLoaderSaver;
