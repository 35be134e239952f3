// The TGA reader of the image interface on arbitrary bytes.
#include <cstdint>
#include <filesystem>

#include "InterfaceQt/QTZ_ImageLoaderSaver.h"
#include "fuzz/FuzzSupport.h"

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
    return 0;
}
