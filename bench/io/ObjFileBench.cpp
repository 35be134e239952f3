// OBJ files: importing about a million triangles with "v", "vt", "vn" and
// "f a/b/c" lines against assimp's ReadFile without post-processing, and
// exporting a level-3 mesh of about 100k quads against assimp's "obj"
// exporter, whose aiScene is built before timing.

#include <cstdio>
#include <sys/resource.h>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "io/ObjFile.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// Both import benchmarks read this one path, so they parse identical bytes; the file stays on disk
// after the run.
const std::string kImportFile = "/tmp/zarn_bench_obj_import.obj";

// The scene is given the window's address, so the window is declared first: it is constructed
// before the scene and destroyed after it.
struct ObjScene {
    FakeApplicationWindow window;
    Scene scene{&window};

    ObjScene()
    {
        scene.applicationManager->buildOptionTable();
        scene.startUp();
        // The result of findItem is used at once, so the name has to match an item of this group
        // exactly.
        scene.applicationManager->prefGroup(100000)->findItem("Export Subdivision Mesh")->setBoolValue(true);
    }
};

// Minor page faults of the process so far: first touches of fresh memory.
double pageFaults()
{
    // ru_minflt only grows over the life of the process, so callers take a reading before and
    // after and use the difference.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// Writes the import file once: the level-1 mesh of a 6 x 145 x 145 cube
// sphere, each quad as two triangles, 1,009,200 in all.
void writeImportFile()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, and both importers call this one; the flag keeps the costly build to one per process.
    static bool written = false;
    if (written)
        return;
    written = true;
    ObjScene fixture;
    Shape* shape = shapetest::newShape().release();
    // 6 x 145 x 145 is 126,150 base quads; level 1 splits each into four, 504,600, and the two
    // triangles of each make 1,009,200.
    shapetest::buildCubeSphere(*shape, 145, 1.0f);
    shape->setSubdivisionLevel(1);
    fixture.scene.objectManager->addShape(shape);
    InnerShape& mesh = *shape->currentLevelMesh();
    mesh.recompute(true, true, 1);
    std::FILE* file = std::fopen(kImportFile.c_str(), "wb");
    for (int32_t v = 0; v < mesh.vertices.count; ++v) {
        const Vertex& p = *mesh.vertices[v];
        // The mark holds the vertex's OBJ index, which counts from 1, until the face loop reads it
        // back. As every vertex writes one v, one vt and one vn, the same number serves all three.
        mesh.vertices[v]->mark = v + 1;
        // The texture coordinates map x and y from -1..1 to 0..1: -1 gives 0, 0 gives 0.5 and 1
        // gives 1.
        std::fprintf(file, "v %f %f %f\nvt %f %f\nvn %f %f %f\n", p.x, p.y, p.z, p.x * 0.5 + 0.5, p.y * 0.5 + 0.5,
                     p.normal.x, p.normal.y, p.normal.z);
    }
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        const Face& face = *mesh.faces[f];
        // A fan around corner 0: a quad gives (0, 1, 2) and (0, 2, 3), and a face of fewer than
        // three corners gives nothing.
        for (int32_t c = 1; c + 1 < face.corners.count; ++c) {
            const int32_t n[3] = {face.corners[0].vertex->mark, face.corners[c].vertex->mark,
                                  face.corners[c + 1].vertex->mark};
            std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", n[0], n[0], n[0], n[1], n[1], n[1], n[2], n[2], n[2]);
        }
    }
    std::fclose(file);
}

void BM_ZarnImportObj(benchmark::State& state)
{
    writeImportFile();
    ObjScene fixture;
    int64_t faces = 0;
    // Read after the file and the scene are made, so that their page faults are not counted as the
    // importer's.
    const double faultsBefore = pageFaults();
    for (auto _ : state) {
        // Made anew for each import, so its construction and destruction fall within the timed
        // iteration.
        SceneContents contents;
        String reason;
        if (!importObj(String(kImportFile.c_str()), fixture.scene, contents, reason))
            state.SkipWithError(reason.text());
        faces = contents.shapes.count ? contents.shapes[0]->faces.count : 0;
    }
    state.counters["triangles"] = double(faces);
    // kAvgIterations divides the difference by the iteration count, giving faults per import.
    state.counters["faults"] = benchmark::Counter(pageFaults() - faultsBefore, benchmark::Counter::kAvgIterations);
}

void BM_AssimpReadObj(benchmark::State& state)
{
    writeImportFile();
    int64_t faces = 0;
    const double faultsBefore = pageFaults();
    for (auto _ : state) {
        // The importer owns the scene it returns and frees it at the end of the iteration, so that
        // cost is timed too, and the face count must be taken before then.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kImportFile, 0);
        if (!scene)
            state.SkipWithError(importer.GetErrorString());
        faces = scene && scene->mNumMeshes ? scene->mMeshes[0]->mNumFaces : 0;
    }
    state.counters["triangles"] = double(faces);
    state.counters["faults"] = benchmark::Counter(pageFaults() - faultsBefore, benchmark::Counter::kAvgIterations);
}

// A cube sphere of 6 x 16 x 16 base quads shown at level 3: 98,304 quads.
struct ExportScene : ObjScene {
    // Kept so that the benchmarks can reach the mesh. The base constructor has already set the
    // export option and started the scene when the shape is built: 1,536 base quads, times 64 at
    // level 3.
    Shape* shape;
    ExportScene()
    {
        shape = shapetest::newShape().release();
        shapetest::buildCubeSphere(*shape, 16, 1.0f);
        shape->setSubdivisionLevel(3);
        scene.objectManager->addShape(shape);
    }
};

void BM_ZarnExportObj(benchmark::State& state)
{
    ExportScene fixture;
    for (auto _ : state)
        if (!exportObj(String("/tmp/zarn_bench_obj_export.obj"), fixture.scene, false))
            state.SkipWithError("export failed");
    state.counters["quads"] = double(fixture.shape->currentLevelMesh()->faces.count);
}

void BM_AssimpExportObj(benchmark::State& state)
{
    ExportScene fixture;
    InnerShape& mesh = *fixture.shape->currentLevelMesh();
    mesh.recompute(true, true, 1);
    aiScene scene;
    // aiScene's destructor deletes the node, material and mesh with their arrays, so each must
    // come from new or new[] and not be freed here.
    scene.mRootNode = new aiNode();
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    // The mesh's material index stays at its default of 0, so one material has to exist at that
    // place.
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { new aiMesh() };
    aiMesh& out = *scene.mMeshes[0];
    out.mPrimitiveTypes = aiPrimitiveType_POLYGON;
    out.mNumVertices = unsigned(mesh.vertices.count);
    out.mVertices = new aiVector3D[out.mNumVertices];
    out.mNormals = new aiVector3D[out.mNumVertices];
    for (int32_t v = 0; v < mesh.vertices.count; ++v) {
        const Vertex& p = *mesh.vertices[v];
        // Counted from 0 here, as assimp's face indices are, unlike the marks of the import file,
        // which start at 1.
        mesh.vertices[v]->mark = v;
        out.mVertices[v] = aiVector3D(p.x, p.y, p.z);
        out.mNormals[v] = aiVector3D(p.normal.x, p.normal.y, p.normal.z);
    }
    out.mNumFaces = unsigned(mesh.faces.count);
    out.mFaces = new aiFace[out.mNumFaces];
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        const Face& face = *mesh.faces[f];
        aiFace& target = out.mFaces[f];
        target.mNumIndices = unsigned(face.corners.count);
        target.mIndices = new unsigned[target.mNumIndices];
        for (int32_t c = 0; c < face.corners.count; ++c)
            target.mIndices[c] = unsigned(face.corners[c].vertex->mark);
    }
    Assimp::Exporter exporter;
    for (auto _ : state)
        if (exporter.Export(&scene, "obj", "/tmp/zarn_bench_obj_assimp.obj") != aiReturn_SUCCESS)
            state.SkipWithError(exporter.GetErrorString());
    state.counters["quads"] = double(out.mNumFaces);
}

BENCHMARK(BM_ZarnImportObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpReadObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZarnExportObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpExportObj)->Unit(benchmark::kMillisecond);

} // namespace
