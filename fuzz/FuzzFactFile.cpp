// The FACT reader on arbitrary bytes: every shape it makes must be a sound
// mesh once it joined a scene.
#include <cstdint>

#include "fuzz/FuzzFormat.h"
#include "io/FactFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzFormatReader(data, size, "/nonexistent/in.fac", readFactBytes);
}
