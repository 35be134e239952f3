#include "fuzz/FuzzFormat.h"

#include <cstdio>
#include <cstdlib>

#include "mesh/Material.h"
#include "scene/Scene.h"
#include "scene/SceneFileFormats.h"
#include "scene/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/TopologyCheck.h"

void abortOnUnsoundShapes(const Array<Shape*>& shapes, bool proxyBorders)
{
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* shape = shapes[i];
        if (shape->shapeKind() != ShapeKind::Shape && shape->shapeKind() != ShapeKind::TextureProxy)
            continue;
        const unsigned checks = shape->shapeKind() == ShapeKind::TextureProxy && !proxyBorders
            ? zarn::test::TopologyCheck::All & ~zarn::test::TopologyCheck::BorderFlags
            : zarn::test::TopologyCheck::All;
        const ::testing::AssertionResult sound = zarn::test::checkTopology(*shape, checks);
        if (!sound) {
            std::fprintf(stderr, "%s\n", sound.message());
            std::abort();
        }
    }
}

int fuzzFormatReader(const uint8_t* data, size_t size, const char* fileName, FormatBytesReader read)
{
    static Scene* scene = new Scene(nullptr);
    maxSubdivisionLevel = 2;
    SceneObjectManager& objects = *scene->objectManager;
    {
        SceneContents contents;
        String reason;
        if (!read(data, size, String(fileName), *scene, contents, reason))
            return 0;
        contents.joinInto(*scene);
    }
    // a UV proxy marks its open edges as seams, not borders
    abortOnUnsoundShapes(objects.allShapes, false);
    for (int32_t i = 0; i < objects.materials.count; ++i)
        delete objects.materials[i];
    objects.clearScene();
    return 0;
}
