// Importing an STL file of about a million triangles (a subdivided cube
// sphere written by Zarn), binary and ASCII, against assimp's ReadFile
// without post-processing on the same file.
//
// And a real binary file of 187,974 triangles (a support part of a slicer's
// printer model, from the Debian package cura: ZARN_BENCH_STL names it,
// scripts/stl_bench.sh fetches it), read once per process against assimp
// alone and with its aiProcess_JoinIdenticalVertices step, which joins the
// corners as Zarn does. ZARN_BENCH_MMAP_OFF=1 sets mallopt(M_MMAP_MAX, 0)
// and mallopt(M_TRIM_THRESHOLD, -1) before any allocation, for both sides.

#include <cstdlib>
#include <malloc.h>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "io/StlFile.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/FakeApplicationWindow.h"

// Runs before the static objects of the libraries are made.
__attribute__((constructor(101))) void allocatorSettings()
{
    const char* off = std::getenv("ZARN_BENCH_MMAP_OFF");
    if (off && off[0] == '1') {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, -1);
    }
}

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
    void setBool(const char* name, bool value)
    {
        scene.applicationManager->prefGroup(100004)->findItem(name)->setBoolValue(value);
    }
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

std::string realFile()
{
    const char* named = std::getenv("ZARN_BENCH_STL");
    return named ? named : "/usr/share/cura/resources/meshes/UltimakerRobot_support.stl";
}

// One read per process: the minimum over fresh processes is the figure.
void BM_ZarnImportRealStl(benchmark::State& state)
{
    StlScene fixture;
    const std::string path = realFile();
    int64_t faces = 0;
    for (auto _ : state) {
        SceneContents contents;
        String reason;
        if (!importStl(String(path.c_str()), fixture.scene, contents, reason))
            state.SkipWithError(reason.text());
        faces = contents.shapes.count ? contents.shapes[0]->faces.count : 0;
    }
    state.counters["triangles"] = double(faces);
}

void BM_AssimpReadRealStl(benchmark::State& state, unsigned steps)
{
    const std::string path = realFile();
    int64_t vertices = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, steps);
        if (!scene)
            state.SkipWithError(importer.GetErrorString());
        vertices = scene && scene->mNumMeshes ? scene->mMeshes[0]->mNumVertices : 0;
    }
    state.counters["vertices"] = double(vertices);
}

BENCHMARK(BM_ZarnImportRealStl)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpReadRealStl, plain, 0u)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpReadRealStl, joined, unsigned(aiProcess_JoinIdenticalVertices))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_ZarnImportStl, binary, &kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpReadStl, binary, &kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZarnImportStl, ascii, &kAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpReadStl, ascii, &kAscii)->Unit(benchmark::kMillisecond);

} // namespace
