/*
 * Runs one input through a reader into staged contents, joins what was accepted to a scene and
 * checks the scene's shapes, printing the faults and aborting when there are any. The scene is
 * made on the first call and kept for the process, so an accepted input has to be cleared out
 * before the next one.
 */
#include "fuzz/FuzzFormat.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh/Material.h"
#include "mesh/TopologyCheck.h"
#include "scene/Scene.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"

void abortOnUnsoundShapes(const Array<Shape*>& shapes, bool proxyBorders)
{
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* shape = shapes[i];
        if (shape->shapeKind() != ShapeKind::Shape && shape->shapeKind() != ShapeKind::TextureProxy)
            continue;
        // Only a UV proxy with proxyBorders false is excused the border check; a plain shape gets
        // them all.
        const unsigned checks = shape->shapeKind() == ShapeKind::TextureProxy && !proxyBorders
                                    ? TopologyCheck::All & ~TopologyCheck::BorderFlags
                                    : TopologyCheck::All;
        const std::vector<std::string> faults = topologyFaults(*shape, checks);
        if (!faults.empty()) {
            std::fprintf(stderr, "mesh topology broken:\n");
            for (const std::string& fault : faults)
                std::fprintf(stderr, "  %s\n", fault.c_str());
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
        // The block destroys the staging record before the checks, so the shapes are judged as the
        // scene alone holds them.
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
