// The ASCII scene reader on arbitrary text, into a fresh record with
// "Max Subdivision Level" at 2. Every shape it accepts must be a sound mesh.
#include <cstdint>

#include "fuzz/FuzzFormat.h"
#include "io/ZraSceneReader.h"
#include "scene/Scene.h"
#include "scene/application/SceneFileFormats.h"
#include "shapes/Shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scene* scene = new Scene(nullptr);
    maxSubdivisionLevel = 2;
    SceneContents contents;
    String reason;
    if (readZraSceneBytes(reinterpret_cast<const char*>(data), size, String("/nonexistent/in.zra"), *scene, contents,
                          reason))
        abortOnUnsoundShapes(contents.shapes, true);
    return 0;
}
