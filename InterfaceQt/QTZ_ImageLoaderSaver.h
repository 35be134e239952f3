#pragma once

#include "core/ImageLoaderSaver.h"

// Image files for the core. Reading: TGA files (extension "tga" in any case)
// by an own reader of true-colour types 2 and 10 with 16, 24 or 32 bits,
// every other type through the toolkit's image reader. Writing: TIFF
// ("tif", "tiff") with libtiff as one Deflate strip, every other type through
// the toolkit's image writer chosen by the extension. Buffers are top row
// first (see core/Bitmap.h). Only regular files are read. No state.
class QTZ_ImageLoaderSaver : public ImageLoaderSaver
{
public:
    bool loadImage(const String& path, unsigned char*& pixels, int& width, int& height, int& format,
                   int& byteSize) override;
    bool saveImage(const String& path, const unsigned char* pixels, int width, int height, int format,
                   int byteSize) override;
};
