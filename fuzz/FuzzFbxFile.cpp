// The FBX and COLLADA reader on arbitrary bytes, through the scene exchange
// layer and the conversion: every shape it accepts must be a sound mesh once
// it joined a scene.
#include <cstdint>

#include "fuzz/FuzzFormat.h"
#include "io/FbxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzFormatReader(data, size, "/nonexistent/in.fbx", readFbxBytes);
}
