// The 3DS reader on arbitrary bytes: the chunk walk, then the library's read
// of the clean copy; every shape it makes (de-triangulated, with its UV
// proxy) must be a sound mesh once it joined a scene.
#include <cstdint>

#include "fuzz/FuzzFormat.h"
#include "io/ThreeDsFile.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"

namespace {

// The reader with the option table's defaults (scale 1, Y up, joined
// triangles) rather than the zeros of a scene without one.
bool readWithDefaults(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                      String& reason)
{
    static bool built = false;
    if (!built) {
        scene.applicationManager->buildOptionTable();
        built = true;
    }
    return read3dsBytes(data, size, path, scene, contents, reason);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzFormatReader(data, size, "/nonexistent/in.3ds", readWithDefaults);
}
