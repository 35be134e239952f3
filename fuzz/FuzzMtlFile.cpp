// The MTL reader on arbitrary bytes: the materials it makes join a scene.
#include <cstdint>

#include "fuzz/FuzzFormat.h"
#include "io/ObjFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzFormatReader(data, size, "/nonexistent/in.mtl", readMtlBytes);
}
