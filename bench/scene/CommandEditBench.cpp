// Edit commands and their Undo through the dispatcher on a large subdivided
// shape (about 100k quads shown at level 3) in a Scene with its managers and
// no window: the case, its undo records, the level refresh and the managers'
// notifications, against the full rebuild of the same shape's levels. Each
// runs on the plain shape, on a sculpted copy (every level-3 vertex
// displaced) and on a creased copy (one base edge in a hundred creased, so
// that every level keeps corner normals). The move is "Move Selection Up" on a 10 x 10 block of faces:
// its undo record, the move and the recompute of the levels around it.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "bench/shapes/CubeSphere.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/TransformSet.h"
#include "scene/undo/UndoStack.h"
#include "shapes/Shape.h"
#include "tests/support/scene/FakeApplicationWindow.h"
#include "tests/support/RandomPoint.h"

namespace {

const int kSide = std::getenv("ZARN_BENCH_SIDE") ? std::atoi(std::getenv("ZARN_BENCH_SIDE")) : 129; // 99846 quads
constexpr int kLevel = 3;

enum class Model { Plain, Sculpted, Creased };

// A started scene with the option table holding the cube-sphere at level 3,
// as the model asks.
struct EditScene {
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};
    Shape* shape = nullptr;
    const Model model;

    explicit EditScene(Model model) : model(model)
    {
        scene->applicationManager->buildOptionTable();
        scene->startUp();
        shape = zarn::bench::buildCubeSphere(kSide);
        if (model == Model::Creased)
            for (int32_t i = 0; i < shape->edges.count; i += 100)
                shape->edges[i]->flags |= ElementFlags::Crease;
        shape->setSubdivisionLevel(kLevel);
        if (model == Model::Sculpted) {
            std::mt19937 random(5);
            std::uniform_real_distribution<float> d(-0.002f, 0.002f);
            InnerShape* top = shape->subdivision.levelMesh(kLevel);
            for (int32_t i = 0; i < top->vertices.count; ++i)
                top->vertices[i]->setDisplacement(zarn::test::randomPoint(random, d));
            shape->recompute(true, true, -1);
        }
        scene->objectManager->addShape(shape);
    }
    ~EditScene()
    {
        scene->toolManager->endTools();
        scene->commandManager->modelUndoStack.clear();
        scene->commandManager->selectionUndoStack.clear();
        scene->objectManager->removeShapes(Array<Shape*>(scene->objectManager->allShapes), true);
    }

    void run(int comID) { scene->commandManager->runCommand(comID, "", CommandPhase::Menu, 0, 0); }

    // Exactly the elements selected, in the mode.
    void select(int mode, const Array<Geometry*>& elements)
    {
        SceneSelectionManager& selection = *scene->selectionManager;
        selection.setSelectionMode(mode);
        selection.setSelection(elements);
    }
};

// One scene at a time: two of the shapes do not fit side by side on every
// machine.
EditScene& editScene(Model model)
{
    static std::unique_ptr<EditScene> current;
    if (!current || current->model != model) {
        current.reset();
        current.reset(new EditScene(model));
    }
    return *current;
}

enum class Edit { Extrude, Bevel, Delete, Move };

// The selection of the edit, somewhere on the shape: one face, one edge or
// a 10 x 10 block of faces of one side's grid.
void selectFor(EditScene& f, Edit edit, unsigned& next)
{
    next = next * 1103515245u + 12345u;
    const Shape& shape = *f.shape;
    const int cells = kSide * kSide;
    const int at = int((next >> 8) % unsigned(6 * cells));
    Array<Geometry*> list;
    switch (edit) {
    case Edit::Extrude:
        list.append(shape.faces[at]);
        f.select(SelectionMode::Face, list);
        break;
    case Edit::Bevel:
        list.append(shape.faces[at]->corners[0].edge);
        f.select(SelectionMode::Edge, list);
        break;
    case Edit::Delete:
    case Edit::Move: {
        const int side = at / cells;
        const int row = (at % cells) / kSide % (kSide - 10);
        const int column = at % kSide % (kSide - 10);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                list.append(shape.faces[side * cells + (row + r) * kSide + column + c]);
        f.select(SelectionMode::Face, list);
        break;
    }
    }
}

// The command with its tools ended (the value manipulators keep their
// default amount); false when a move left the selection where it was.
bool runEdit(EditScene& f, Edit edit)
{
    const Array<Vertex*>& moved = f.scene->toolManager->transformSet->vertices;
    const Point3D before = moved.count > 0 ? Point3D(*moved[0]) : Point3D();
    const int comID[] = {ComID::Extrude, ComID::Bevel, ComID::Delete, ComID::MoveSelectionUp};
    f.run(comID[int(edit)]);
    f.scene->toolManager->endTools();
    return edit != Edit::Move || (moved.count > 0 && moved[0]->y != before.y);
}

// Times the edit (undone outside the timing) or its Undo (the edit made
// outside the timing). One edit and its undo run untimed first: the first of
// a kind in a process makes the memory of its arrays, which later ones reuse,
// and the rebuild they are compared with is measured warm too (fullRebuild).
void editOrUndo(benchmark::State& state, Edit edit, Model model, bool timeUndo)
{
    EditScene& f = editScene(model);
    unsigned next = 12345;
    unsigned warmUp = next;
    selectFor(f, edit, warmUp);
    runEdit(f, edit);
    f.run(ComID::Undo);
    for (auto _ : state) {
        state.PauseTiming();
        selectFor(f, edit, next);
        bool done = false;
        if (timeUndo) {
            done = runEdit(f, edit);
            state.ResumeTiming();
            f.run(ComID::Undo);
        } else {
            state.ResumeTiming();
            done = runEdit(f, edit);
            state.PauseTiming();
            f.run(ComID::Undo);
            state.ResumeTiming();
        }
        if (!done) {
            state.SkipWithError("the move moved nothing");
            return;
        }
    }
    state.counters["base faces"] = f.shape->faces.count;
    state.counters["level faces"] = f.shape->subdivision.levelMesh(kLevel)->faces.count;
}

// The rebuild after one untimed rebuild: the first after the scene's own
// build also grows the pools' free lists as it tears the old levels down,
// which no later rebuild does (seconds at this size where first touches of
// memory are dear, as in a virtual machine). Its time is the counter
// "first rebuild ms".
void fullRebuild(benchmark::State& state, Model model)
{
    EditScene& f = editScene(model);
    const auto start = std::chrono::steady_clock::now();
    f.shape->subdivision.rebuildFull();
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
    f.shape->refreshLevels();
    for (auto _ : state) {
        f.shape->subdivision.rebuildFull();
        // what the shape does after any level build (texture coordinates and
        // hidden flags for the new levels), untimed as in the setup, so that
        // the next run's first edit does not do it for every level face
        state.PauseTiming();
        f.shape->refreshLevels();
        state.ResumeTiming();
    }
    state.counters["level faces"] = f.shape->subdivision.levelMesh(kLevel)->faces.count;
    state.counters["first rebuild ms"] = first.count();
}

void BM_ExtrudeOneFace(benchmark::State& s) { editOrUndo(s, Edit::Extrude, Model::Plain, false); }
void BM_UndoExtrudeOneFace(benchmark::State& s) { editOrUndo(s, Edit::Extrude, Model::Plain, true); }
void BM_BevelOneEdge(benchmark::State& s) { editOrUndo(s, Edit::Bevel, Model::Plain, false); }
void BM_UndoBevelOneEdge(benchmark::State& s) { editOrUndo(s, Edit::Bevel, Model::Plain, true); }
void BM_DeleteHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Delete, Model::Plain, false); }
void BM_UndoDeleteHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Delete, Model::Plain, true); }
void BM_MoveHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Move, Model::Plain, false); }
void BM_UndoMoveHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Move, Model::Plain, true); }
void BM_FullLevelRebuild(benchmark::State& s) { fullRebuild(s, Model::Plain); }

void BM_SculptedExtrudeOneFace(benchmark::State& s) { editOrUndo(s, Edit::Extrude, Model::Sculpted, false); }
void BM_SculptedUndoExtrudeOneFace(benchmark::State& s) { editOrUndo(s, Edit::Extrude, Model::Sculpted, true); }
void BM_SculptedBevelOneEdge(benchmark::State& s) { editOrUndo(s, Edit::Bevel, Model::Sculpted, false); }
void BM_SculptedUndoBevelOneEdge(benchmark::State& s) { editOrUndo(s, Edit::Bevel, Model::Sculpted, true); }
void BM_SculptedDeleteHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Delete, Model::Sculpted, false); }
void BM_SculptedUndoDeleteHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Delete, Model::Sculpted, true); }
void BM_SculptedMoveHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Move, Model::Sculpted, false); }
void BM_SculptedUndoMoveHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Move, Model::Sculpted, true); }
void BM_SculptedFullLevelRebuild(benchmark::State& s) { fullRebuild(s, Model::Sculpted); }

void BM_CreasedExtrudeOneFace(benchmark::State& s) { editOrUndo(s, Edit::Extrude, Model::Creased, false); }
void BM_CreasedUndoExtrudeOneFace(benchmark::State& s) { editOrUndo(s, Edit::Extrude, Model::Creased, true); }
void BM_CreasedBevelOneEdge(benchmark::State& s) { editOrUndo(s, Edit::Bevel, Model::Creased, false); }
void BM_CreasedUndoBevelOneEdge(benchmark::State& s) { editOrUndo(s, Edit::Bevel, Model::Creased, true); }
void BM_CreasedDeleteHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Delete, Model::Creased, false); }
void BM_CreasedUndoDeleteHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Delete, Model::Creased, true); }
void BM_CreasedMoveHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Move, Model::Creased, false); }
void BM_CreasedUndoMoveHundredFaces(benchmark::State& s) { editOrUndo(s, Edit::Move, Model::Creased, true); }
void BM_CreasedFullLevelRebuild(benchmark::State& s) { fullRebuild(s, Model::Creased); }

} // namespace

// The full rebuild leaves the levels as a fresh build; each model's rebuild
// comes after its edits, as the sculpted one drops the displacement the
// sculpted runs need.
BENCHMARK(BM_FullLevelRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtrudeOneFace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoExtrudeOneFace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BevelOneEdge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoBevelOneEdge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoDeleteHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoMoveHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedExtrudeOneFace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedUndoExtrudeOneFace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedBevelOneEdge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedUndoBevelOneEdge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedDeleteHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedUndoDeleteHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedMoveHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedUndoMoveHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptedFullLevelRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CreasedExtrudeOneFace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedUndoExtrudeOneFace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedBevelOneEdge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedUndoBevelOneEdge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedDeleteHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedUndoDeleteHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedMoveHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedUndoMoveHundredFaces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreasedFullLevelRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);
