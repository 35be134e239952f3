// The TGA reader of the image interface on arbitrary bytes; what it reads
// is then taken as a brush image and sampled across the brush.
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "InterfaceQt/QTZ_ImageLoaderSaver.h"
#include "core/ImageLoaderSaver.h"
#include "fuzz/FuzzSupport.h"
#include "scene/tools/BrushSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path path = fuzzScratchFolder() / "in.tga";
    writeFuzzInput(path, data, size);

    QTZ_ImageLoaderSaver loader;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int format = 0;
    int byteSize = 0;
    if (loader.loadImage(String(path.c_str()), pixels, width, height, format, byteSize)) {
        // the buffer is as large as claimed: every byte can be read
        if (format != 1 || int64_t(byteSize) != int64_t(width) * height * 4)
            __builtin_trap();
        volatile unsigned char sink = 0;
        for (int i = 0; i < byteSize; ++i)
            sink = sink ^ pixels[i];
        delete[] pixels;
    }

    // as a brush image: every sample is a finite weight in [0, strength]
    imageLoaderSaver = &loader;
    BrushSettings brush;
    brush.worldRadius = 3.0f;
    brush.loadImage(String(path.c_str()));
    imageLoaderSaver = nullptr;
    if (brush.hasImage != (brush.image.pixels != nullptr))
        __builtin_trap();
    for (int i = -8; i <= 8; ++i)
        for (int j = -8; j <= 8; ++j) {
            const float w = brush.sampleImage(float(i) * 0.3f, float(j) * 0.3f, 0.0f, 0.0f);
            if (!(w >= 0.0f && w <= brush.strength))
                __builtin_trap();
        }
    return 0;
}
