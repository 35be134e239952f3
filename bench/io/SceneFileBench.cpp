// Saving a large sculpted shape (about 100k base quads at level 3, every
// level-3 vertex displaced) as a binary and as an ASCII scene, against a
// plain buffered OBJ writer of the level-3 mesh; and the save after one local
// edit, whose partial rebuild leaves the live levels out of a fresh build's
// order. Opening the ASCII and the binary file against a plain OBJ reader of
// the level-3 mesh that builds it with the mesh layer.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "io/ZraSceneReader.h"
#include "io/ZraSceneWriter.h"
#include "io/ZrbSceneReader.h"
#include "io/ZrbSceneWriter.h"
#include "scene/Scene.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

const int kSide = std::getenv("ZARN_BENCH_SIDE") ? std::atoi(std::getenv("ZARN_BENCH_SIDE")) : 129; // 99846 quads
const std::string kTarget = "/tmp/zarn_bench_scene.zrb";
const std::string kTextTarget = "/tmp/zarn_bench_scene.zra";
const std::string kPeerTarget = "/tmp/zarn_bench_peer.obj";

struct Fixture {
    FakeApplicationWindow window;
    Scene scene{&window};
    Shape* shape = nullptr;

    explicit Fixture(bool edited)
    {
        SubdivisionLevels::partialRebuildEnabled = true;
        shape = shapetest::newShape().release();
        shapetest::buildCubeSphere(*shape, kSide, 1.0f);
        shape->setSubdivisionLevel(3);
        InnerShape* top = shape->subdivision.levelMesh(3);
        for (int32_t i = 0; i < top->vertices.count; ++i)
            top->vertices.data[i]->setDisplacement(Point3D(0.001f * float(i % 7), 0.0f, 0.0f));
        if (edited) {
            Array<Face*> faces;
            faces.append(shape->faces.data[shape->faces.count / 2]);
            shape->extrudeFacesTogether(faces, nullptr);
        }
        scene.objectManager->addShape(shape);
    }
    // The shape goes back to its pools, so the next fixture reuses them.
    ~Fixture()
    {
        Array<Shape*> shapes;
        shapes.append(shape);
        scene.objectManager->removeShapes(shapes, true);
    }
};

void BM_ZrbSave(benchmark::State& state, bool edited)
{
    Fixture fixture(edited);
    for (auto _ : state) {
        const bool ok = writeZrbScene(String(kTarget.c_str()), fixture.scene, false);
        benchmark::DoNotOptimize(ok);
    }
    std::remove(kTarget.c_str());
}

// The writer's own work: the same file onto a plain stream, without the
// flush to the disk and the rename of the atomic save.
void BM_ZrbWriteWithoutSync(benchmark::State& state)
{
    Fixture fixture(false);
    for (auto _ : state) {
        std::FILE* file = std::fopen(kTarget.c_str(), "wb");
        const bool ok = writeZrbSceneToFile(file, String(kTarget.c_str()), fixture.scene, false);
        std::fclose(file);
        benchmark::DoNotOptimize(ok);
    }
    std::remove(kTarget.c_str());
}

void BM_ZraSave(benchmark::State& state)
{
    Fixture fixture(false);
    for (auto _ : state) {
        const bool ok = writeZraScene(String(kTextTarget.c_str()), fixture.scene, false);
        benchmark::DoNotOptimize(ok);
    }
    std::remove(kTextTarget.c_str());
}

void BM_ZraWriteWithoutSync(benchmark::State& state)
{
    Fixture fixture(false);
    for (auto _ : state) {
        std::FILE* file = std::fopen(kTextTarget.c_str(), "wb");
        const bool ok = writeZraSceneToFile(file, String(kTextTarget.c_str()), fixture.scene, false);
        std::fclose(file);
        benchmark::DoNotOptimize(ok);
    }
    std::remove(kTextTarget.c_str());
}

void BM_ZrbSaveFreshShape(benchmark::State& state) { BM_ZrbSave(state, false); }
void BM_ZrbSaveAfterOneEdit(benchmark::State& state) { BM_ZrbSave(state, true); }

// The peer: "v" and "f" lines of the level-3 mesh, formatted with
// std::to_chars into one large buffer and written at once.
void BM_PeerObjWriterLevel3(benchmark::State& state)
{
    Fixture fixture(false);
    InnerShape* mesh = fixture.shape->subdivision.levelMesh(3);
    std::vector<char> buffer(size_t(mesh->vertices.count) * 48 + size_t(mesh->faces.count) * 48 + 64);
    for (auto _ : state) {
        mesh->numberElements();
        char* p = buffer.data();
        char* end = buffer.data() + buffer.size();
        for (int32_t i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            *p++ = 'v';
            for (float c : {v->x, v->y, v->z}) {
                *p++ = ' ';
                p = std::to_chars(p, end, c).ptr;
            }
            *p++ = '\n';
        }
        for (int32_t i = 0; i < mesh->faces.count; ++i) {
            const Face* f = mesh->faces.data[i];
            *p++ = 'f';
            for (int32_t c = 0; c < f->corners.count; ++c) {
                *p++ = ' ';
                p = std::to_chars(p, end, f->corners.data[c].vertex->index + 1).ptr;
            }
            *p++ = '\n';
        }
        std::FILE* file = std::fopen(kPeerTarget.c_str(), "wb");
        std::fwrite(buffer.data(), 1, size_t(p - buffer.data()), file);
        std::fclose(file);
    }
    std::remove(kPeerTarget.c_str());
}

// The same OBJ text of the level-3 mesh as the writer's peer.
void writePeerObj(InnerShape* mesh)
{
    mesh->numberElements();
    std::string text;
    char digits[32];
    for (int32_t i = 0; i < mesh->vertices.count; ++i) {
        const Vertex* v = mesh->vertices.data[i];
        text += 'v';
        for (float c : {v->x, v->y, v->z}) {
            text += ' ';
            text.append(digits, std::to_chars(digits, digits + sizeof digits, c).ptr);
        }
        text += '\n';
    }
    for (int32_t i = 0; i < mesh->faces.count; ++i) {
        const Face* f = mesh->faces.data[i];
        text += 'f';
        for (int32_t c = 0; c < f->corners.count; ++c) {
            text += ' ';
            text.append(digits,
                        std::to_chars(digits, digits + sizeof digits, f->corners.data[c].vertex->index + 1).ptr);
        }
        text += '\n';
    }
    std::FILE* file = std::fopen(kPeerTarget.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void BM_ZraOpen(benchmark::State& state)
{
    Fixture fixture(false);
    writeZraScene(String(kTextTarget.c_str()), fixture.scene, false);
    for (auto _ : state) {
        SceneContents contents;
        String reason;
        const bool ok = readZraScene(String(kTextTarget.c_str()), fixture.scene, contents, reason);
        benchmark::DoNotOptimize(ok);
    }
    std::remove(kTextTarget.c_str());
}

void BM_ZrbOpen(benchmark::State& state)
{
    Fixture fixture(false);
    writeZrbScene(String(kTarget.c_str()), fixture.scene, false);
    for (auto _ : state) {
        SceneContents contents;
        String reason;
        const bool ok = readZrbScene(String(kTarget.c_str()), fixture.scene, contents, reason);
        benchmark::DoNotOptimize(ok);
    }
    std::remove(kTarget.c_str());
}

// The peer: the whole file read at once, "v" and "f" lines parsed with
// std::from_chars, the shape built with addVertex and addFace.
void BM_PeerObjReadLevel3(benchmark::State& state)
{
    Fixture fixture(false);
    writePeerObj(fixture.shape->subdivision.levelMesh(3));
    for (auto _ : state) {
        std::FILE* file = std::fopen(kPeerTarget.c_str(), "rb");
        std::string text;
        char chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            text.append(chunk, got);
        std::fclose(file);
        Shape* shape = shapetest::newShape().release();
        const char* p = text.data();
        const char* end = p + text.size();
        Array<int> corners;
        while (p < end) {
            const char kind = *p++;
            if (kind == 'v') {
                float c[3];
                for (float& value : c) {
                    ++p;
                    p = std::from_chars(p, end, value).ptr;
                }
                shape->addVertex(c[0], c[1], c[2]);
            } else if (kind == 'f') {
                corners.clear();
                while (p < end && *p == ' ') {
                    int index = 0;
                    p = std::from_chars(p + 1, end, index).ptr;
                    corners.append(index - 1);
                }
                shape->addFace(corners);
            }
            while (p < end && *p++ != '\n') {
            }
        }
        benchmark::DoNotOptimize(shape->faces.count);
        shape->release();
    }
    std::remove(kPeerTarget.c_str());
}

} // namespace

BENCHMARK(BM_PeerObjReadLevel3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZraOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZrbOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PeerObjWriterLevel3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZrbSaveFreshShape)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZrbWriteWithoutSync)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZrbSaveAfterOneEdit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZraSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZraWriteWithoutSync)->Unit(benchmark::kMillisecond)->MinTime(2.0);
