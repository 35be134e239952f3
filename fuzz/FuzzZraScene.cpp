// The ASCII scene reader on arbitrary text, into a fresh record with
// "Max Subdivision Level" at 2. Every shape it accepts must be a sound mesh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "io/ZraSceneReader.h"
#include "scene/Scene.h"
#include "scene/SceneFileFormats.h"
#include "shapes/Shape.h"
#include "tests/support/TopologyCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scene* scene = new Scene(nullptr);
    maxSubdivisionLevel = 2;
    SceneContents contents;
    String reason;
    if (readZraSceneBytes(reinterpret_cast<const char*>(data), size, String("/nonexistent/in.zra"), *scene, contents,
                          reason)) {
        for (int32_t i = 0; i < contents.shapes.count; ++i) {
            Shape* shape = contents.shapes.data[i];
            if (shape->shapeKind() != ShapeKind::Shape && shape->shapeKind() != ShapeKind::TextureProxy)
                continue;
            const ::testing::AssertionResult sound = zarn::test::checkTopology(*shape);
            if (!sound) {
                std::fprintf(stderr, "%s\n", sound.message());
                std::abort();
            }
        }
    }
    return 0;
}
