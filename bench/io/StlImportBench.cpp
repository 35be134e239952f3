// Importing an STL file of about a million triangles (a subdivided cube
// sphere written by Zarn), binary and ASCII, against assimp's ReadFile
// without post-processing on the same file.

#include <string>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "io/StlFile.h"
#include "scene/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneFileFormats.h"
#include "scene/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

const std::string kBinary = "/tmp/zarn_bench_stl_binary.stl";
const std::string kAscii = "/tmp/zarn_bench_stl_ascii.stl";

struct StlScene {
    FakeApplicationWindow window;
    Scene scene{&window};

    StlScene()
    {
        scene.applicationManager->buildOptionTable();
        scene.startUp();
    }
    void setBool(const char* name, bool value) { scene.applicationManager->prefGroup(100004)->findItem(name)->setBoolValue(value); }
};

// Writes both files once: 6 x 145 x 145 quads at level 1, 1,009,200 triangles.
void writeFiles()
{
    static bool written = false;
    if (written)
        return;
    written = true;
    StlScene fixture;
    Shape* shape = shapetest::newShape().release();
    shapetest::buildCubeSphere(*shape, 145, 1.0f);
    shape->setSubdivisionLevel(1);
    fixture.scene.objectManager->addShape(shape);
    fixture.setBool("Export Subdivision Mesh", true);
    fixture.setBool("Export Binary", true);
    exportStl(String(kBinary.c_str()), fixture.scene, false);
    fixture.setBool("Export Binary", false);
    exportStl(String(kAscii.c_str()), fixture.scene, false);
}

void BM_ZarnImportStl(benchmark::State& state, const std::string* path)
{
    writeFiles();
    StlScene fixture;
    int64_t faces = 0;
    for (auto _ : state) {
        SceneContents contents;
        String reason;
        if (!importStl(String(path->c_str()), fixture.scene, contents, reason))
            state.SkipWithError(reason.text());
        faces = contents.shapes.count ? contents.shapes[0]->faces.count : 0;
    }
    state.counters["triangles"] = double(faces);
}

void BM_AssimpReadStl(benchmark::State& state, const std::string* path)
{
    writeFiles();
    int64_t faces = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(*path, 0);
        if (!scene)
            state.SkipWithError(importer.GetErrorString());
        faces = scene && scene->mNumMeshes ? scene->mMeshes[0]->mNumFaces : 0;
    }
    state.counters["triangles"] = double(faces);
}

BENCHMARK_CAPTURE(BM_ZarnImportStl, binary, &kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpReadStl, binary, &kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZarnImportStl, ascii, &kAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpReadStl, ascii, &kAscii)->Unit(benchmark::kMillisecond);

} // namespace
