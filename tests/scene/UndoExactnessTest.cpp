// Random mixes of selection and edit commands through the dispatcher on two
// subdivided, displaced cubes: every step leaves sound meshes and levels, and
// undoing everything (both stacks, newest step first) and redoing everything
// goes through exactly the states the steps went through.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/TopologyCheck.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/OptionVariables.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/UndoStack.h"
#include "scene/display/Viewport.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/scene/CommandDoubles.h"
#include "tests/support/scene/SceneModelSnapshot.h"
#include "tests/support/scene/SelectionFixtures.h"
#include "tests/support/shapes/EditSequences.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/RandomPoint.h"

using namespace zarn::test;

namespace {

constexpr int kViewWidth = 800, kViewHeight = 600;

// Two cubes of 3 x 3 x 3 sections side by side, each shown at level 2 with
// every level vertex displaced, in a started scene with the option table
// and the known camera; object mode, both selected.
struct UndoScene {
    DispatchingWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneCommandManager& commands = *scene->commandManager;
    SceneSelectionManager& selection = *scene->selectionManager;
    SceneObjectManager& objects = *scene->objectManager;
    SceneToolManager& tools = *scene->toolManager;
    CountedShape first, second;
    int32_t savedUndoLevels = maxUndoLevels;
    EditOptions savedEditOptions = editOptions;
    ToolDefaults savedToolDefaults = toolDefaults;
    Viewport* viewport = nullptr;

    UndoScene(unsigned seed, int undoLevels)
    {
        window.scene = scene.get();
        scene->applicationManager->buildOptionTable();
        scene->startUp();
        maxUndoLevels = undoLevels;
        viewport = useKnownCamera(*scene->displayManager, kViewWidth, kViewHeight);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> d(-0.04f, 0.04f);
        float offset = -1.5f;
        for (CountedShape* shape : {&first, &second}) {
            shapetest::buildCubeSphere(*shape, 3);
            offsetShape(*shape, Point3D(offset, 0.0f, 0.0f));
            offset += 3.0f;
            shape->setSubdivisionLevel(2);
            for (int L = 1; L <= 2; ++L) {
                InnerShape* mesh = shape->subdivision.levelMesh(L);
                for (int32_t i = 0; i < mesh->vertices.count; ++i)
                    mesh->vertices[i]->setDisplacement(zarn::test::randomPoint(random, d));
            }
            shape->recompute(true, true, -1);
        }
        objects.addShapes(arrayOf<Shape*>({&first, &second}));
        selection.setSelectionMode(SelectionMode::Object);
        for (Shape* shape : {&first, &second})
            shape->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
    }
    ~UndoScene()
    {
        tools.endTools();
        // the records hand back what they hold while the shapes still live
        commands.modelUndoStack.clear();
        commands.selectionUndoStack.clear();
        const Array<Shape*> left = objects.allShapes;
        objects.removeShapes(left, false);
        maxUndoLevels = savedUndoLevels;
        editOptions = savedEditOptions;
        toolDefaults = savedToolDefaults;
    }

    void run(int comID) { commands.runCommand(comID, "", CommandPhase::Menu, 0, 0); }
};

// ---- What a step does ----------------------------------------------------------

using Random = std::mt19937;

unsigned below(Random& random, int n) { return n > 0 ? unsigned(random() % unsigned(n)) : 0u; }

// The plain shapes a click could reach: the model shapes in object mode,
// the selected ones in the component modes.
Array<Shape*> pickableShapes(UndoScene& f)
{
    const Array<Shape*>& from =
        f.selection.mode == SelectionMode::Object ? f.objects.modelShapes : f.selection.shapeList;
    Array<Shape*> out;
    for (int32_t i = 0; i < from.count; ++i)
        if (from[i]->shapeKind() == ShapeKind::Shape)
            out.append(from[i]);
    return out;
}

// A click on one element, recorded as the click-select commands record it:
// the selection record first, then the element's selected bit toggled.
std::string pick(UndoScene& f, Random& random)
{
    f.commands.recordSelection();
    const Array<Shape*> shapes = pickableShapes(f);
    if (shapes.count == 0)
        return "pick nothing";
    const int32_t s = int32_t(below(random, shapes.count));
    Shape& shape = *shapes[s];
    Geometry* element = &shape;
    std::string what = "shape";
    int32_t index = f.objects.modelShapes.indexOf(&shape);
    switch (f.selection.mode) {
    case SelectionMode::Vertex:
        index = int32_t(below(random, shape.vertices.count));
        element = shape.vertices.count ? static_cast<Geometry*>(shape.vertices[index]) : nullptr;
        what = "vertex";
        break;
    case SelectionMode::Edge:
        index = int32_t(below(random, shape.edges.count));
        element = shape.edges.count ? static_cast<Geometry*>(shape.edges[index]) : nullptr;
        what = "edge";
        break;
    case SelectionMode::Face:
    case SelectionMode::Multi:
        index = int32_t(below(random, shape.faces.count));
        element = shape.faces.count ? static_cast<Geometry*>(shape.faces[index]) : nullptr;
        what = "face";
        break;
    default: break;
    }
    if (element) {
        element->flags ^= ElementFlags::Selected;
        f.selection.selectionChanged(true);
    }
    return "pick " + what + " " + std::to_string(index) + " of shape " + std::to_string(s);
}

// A drag of the active value manipulator, when there is one: press at the
// pivot, move right by dx pixels, release.
std::string dragValue(UndoScene& f, Random& random)
{
    if (f.tools.activeTools.count != 1 || !dynamic_cast<ValueManipulator*>(f.tools.activeTools[0]) ||
        !f.tools.transformSet->pivot)
        return "";
    const Point3D at = f.viewport->project(*f.tools.transformSet->pivot);
    const int x = int(at.x), y = int(at.y), dx = int(below(random, 40)) - 15;
    f.tools.mousePress(x, y, MouseButtonCode::Left, 0, 0, false);
    f.tools.mouseDrag(x + dx, y);
    f.tools.mouseRelease(x + dx, y);
    return ", drag " + std::to_string(dx);
}

struct StepKind {
    const char* name;
    int weight;
    std::vector<int> comIDs; // run in order through the dispatcher
    bool picks = false;      // a recorded click instead
    bool valueTool = false;  // may leave a value manipulator to drag
    bool grows = false;      // adds geometry or shapes
};

// The recording selection commands, then the recorded edits. Left out: the
// commands that record nothing, and Restore Symmetry, whose pair computation
// and level moves lie outside its record by design. ZARN_UNDO_VALUE_TOOLS
// adds the value tools (a soak of its own: the seeds draw other steps).
std::vector<StepKind> makeStepKinds()
{
    std::vector<StepKind> kinds = {
        {"Vertex Selection Mode", 3, {32}},
        {"Edge Selection Mode", 3, {33}},
        {"Face Selection Mode", 3, {34}},
        {"Object Selection Mode", 2, {35}},
        {"Multi Selection Mode", 1, {246}},
        {"Select All", 1, {14}},
        {"Deselect", 1, {188}},
        {"Invert Selection", 1, {16}},
        {"Grow Selection", 2, {235}},
        {"Shrink Selection", 1, {236}},
        {"Convert To Faces", 1, {17}},
        {"Convert To Edges", 1, {18}},
        {"Convert To Vertices", 1, {19}},
        {"Select Loop", 2, {56}},
        {"Select Ring", 1, {179}},
        {"Select Path", 1, {241}},
        {"pick", 12, {}, true},
        {"Triangulate", 1, {46}},
        {"Spin Edge", 1, {143}},
        {"Smooth", 1, {243}},
        {"Fill Hole", 1, {245}},
        {"Flatten", 1, {187}},
        {"Unify Normals", 1, {75}},
        {"Reverse Normals", 1, {76}},
        {"Bridge", 1, {231}, false, false, true},
        {"Mirror Geometry", 1, {67}, false, false, true},
        {"Combine Objects", 1, {70}},
        {"Merge", 1, {73}},
        {"Break", 1, {223}, false, false, true},
        {"Boolean Subtract", 1, {59}, false, false, true},
        {"Boolean Combine", 1, {60}, false, false, true},
        {"Boolean Intersect", 1, {61}, false, false, true},
        {"Extrude", 3, {37}, false, true, true},
        {"Bevel", 2, {39}, false, true, true},
        {"Shell", 1, {66}, false, true, true},
        {"Orient Selection To World", 1, {78}},
        {"Split Loop", 2, {45}, false, true, true},
        {"Cut", 2, {178}, false, false, true},
        {"Delete", 2, {10}},
        {"Copy, Paste", 1, {0, 1}, false, false, true},
        {"Move Selection Up", 1, {5}},
        {"Move Selection Right", 1, {8}},
    };
    if (std::getenv("ZARN_UNDO_VALUE_TOOLS"))
        kinds.insert(kinds.end(), {{"Local Move", 2, {205}, false, true},
                                   {"Inset Scale", 2, {215}, false, true},
                                   {"Local Scale", 1, {216}, false, true}});
    return kinds;
}

const std::vector<StepKind>& stepKinds()
{
    static const std::vector<StepKind> kinds = makeStepKinds();
    return kinds;
}

// ---- Checks ------------------------------------------------------------------

// checkTopology, except that two border edges of one face each may join the
// same vertices: Break leaves them where it cuts along an edge neither of
// whose ends splits, of one face where it cuts along a spike (a face out
// along edges to a tip and back). twinned tells whether there are such.
::testing::AssertionResult soundTopology(const Shape& shape, bool& twinned)
{
    std::string faults;
    twinned = false;
    for (const std::string& fault : topologyFaults(shape)) {
        int a = -1, b = -1;
        const bool twins = std::sscanf(fault.c_str(), "edges %d and %d join the same vertices", &a, &b) == 2 &&
                           a >= 0 && b >= 0 && a < shape.edges.count && b < shape.edges.count &&
                           shape.edges[a]->faces.count == 1 && shape.edges[b]->faces.count == 1;
        twinned = twinned || twins;
        if (!twins)
            faults += "\n  " + fault;
    }
    if (faults.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mesh topology broken:" << faults;
}

// Every model shape's base and levels are sound, and its shown level equals
// that of a fresh copy (base, levels built afresh, displacement face by face);
// not for a shape cut open by Break, whose copy joins the twin edges again.
::testing::AssertionResult soundShapes(UndoScene& f)
{
    const Array<Shape*>& shapes = f.objects.modelShapes;
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape& shape = *shapes[i];
        if (shape.shapeKind() != ShapeKind::Shape)
            continue;
        bool twinned = false;
        const ::testing::AssertionResult topology = soundTopology(shape, twinned);
        // every level up to the shown one, each compared as the shown one, on
        // a copy built afresh with the shape's mirror partners (a copy takes
        // none, and mirrored faces with holes share their division)
        Shape* fresh = copyOfShape(&shape);
        if (shape.display & DisplayFlags::Symmetry) {
            zarn::test::copySymmetry(shape, *fresh);
            fresh->subdivision.rebuildKeepingDisplacements();
        }
        const int shown = shape.subdivision.currentLevel;
        ::testing::AssertionResult asFresh = ::testing::AssertionSuccess();
        for (int L = 1; L <= shown && asFresh && !twinned; ++L) {
            shape.subdivision.currentLevel = fresh->subdivision.currentLevel = L;
            asFresh = sameLevelSurface(shape, *fresh, 1e-4f);
            if (!asFresh)
                asFresh << " (level " << L << ")";
        }
        shape.subdivision.currentLevel = shown;
        fresh->release();
        for (const ::testing::AssertionResult& check : {topology, checkLevels(shape), asFresh})
            if (!check)
                return ::testing::AssertionFailure() << "model shape " << i << ": " << check.message();
    }
    return ::testing::AssertionSuccess();
}

// Levels 1 to the shown one as the children of each base face: per child
// corner the position, the displacement, the stencil size and its sum.
std::vector<float> levelValues(Shape& shape)
{
    std::vector<float> out;
    Array<Face*> children;
    for (int L = 1; L <= shape.subdivision.currentLevel; ++L) {
        out.push_back(float(shape.subdivision.levelMesh(L)->faces.count));
        for (int32_t f = 0; f < shape.faces.count; ++f) {
            children.clear();
            shape.childFacesOnLevel(arrayOf<Face*>({shape.faces[f]}), children, L);
            for (int32_t c = 0; c < children.count; ++c)
                for (int32_t k = 0; k < children[c]->corners.count; ++k) {
                    const Vertex& v = *children[c]->corners[k].vertex;
                    const Displacement d = v.displacement ? *v.displacement : Displacement();
                    const Point3D sum = v.stencilSum();
                    out.insert(out.end(), {v.x, v.y, v.z, d.x, d.y, d.z, float(v.stencil.count), sum.x, sum.y, sum.z});
                }
        }
    }
    return out;
}

// The levels after an undo or redo against rebuildKeepingDisplacements of
// the same base, run on a copy (base and displacement) so that the shape
// keeps its own level elements.
::testing::AssertionResult levelsAsRebuilt(UndoScene& f)
{
    const Array<Shape*>& shapes = f.objects.modelShapes;
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape& shape = *shapes[i];
        if (shape.shapeKind() != ShapeKind::Shape || shape.subdivision.currentLevel < 1)
            continue;
        bool twinned = false;
        soundTopology(shape, twinned);
        if (twinned)
            continue; // its copy would join the twin edges
        Shape* copy = copyOfShape(&shape);
        zarn::test::copySymmetry(shape, *copy);
        copy->subdivision.rebuildKeepingDisplacements();
        copy->recompute(true, true, -1);
        const std::vector<float> now = levelValues(shape);
        const std::vector<float> rebuilt = levelValues(*copy);
        copy->release();
        if (now.size() != rebuilt.size())
            return ::testing::AssertionFailure()
                   << "model shape " << i << ": level size " << now.size() << ", rebuilt " << rebuilt.size();
        for (size_t k = 0; k < now.size(); ++k)
            if (std::abs(now[k] - rebuilt[k]) > 1e-4f * (1.0f + std::abs(rebuilt[k])))
                return ::testing::AssertionFailure() << "model shape " << i << ": level value " << k << " is " << now[k]
                                                     << ", rebuilt " << rebuilt[k];
    }
    return ::testing::AssertionSuccess();
}

// ---- The run ----------------------------------------------------------------

struct LoggedStep {
    std::string text;
    int32_t modelPushes = 0;
    int32_t selectionPushes = 0;
};

std::string listSteps(unsigned seed, const std::vector<LoggedStep>& log)
{
    std::ostringstream out;
    out << "seed " << seed << ", steps:\n";
    for (size_t i = 0; i < log.size(); ++i)
        out << "  " << i << ": " << log[i].text << " (model +" << log[i].modelPushes << ", selection +"
            << log[i].selectionPushes << ")\n";
    return out.str();
}

// Total base faces of the model shapes: growing steps stop being drawn
// above a bound, so that a run stays small.
int32_t baseFaces(UndoScene& f)
{
    int32_t n = 0;
    for (int32_t i = 0; i < f.objects.modelShapes.count; ++i)
        n += f.objects.modelShapes[i]->faces.count;
    return n;
}

const StepKind& drawStep(UndoScene& f, Random& random)
{
    const std::vector<StepKind>& kinds = stepKinds();
    const bool crowded = baseFaces(f) > 600 || f.objects.modelShapes.count > 6;
    int total = 0;
    for (const StepKind& kind : kinds)
        total += crowded && kind.grows ? 0 : kind.weight;
    int at = int(below(random, total));
    for (const StepKind& kind : kinds) {
        const int weight = crowded && kind.grows ? 0 : kind.weight;
        if (at < weight)
            return kind;
        at -= weight;
    }
    return kinds.front();
}

LoggedStep runStep(UndoScene& f, Random& random, const StepKind& kind)
{
    const int32_t model = f.commands.modelUndoStack.undoList.count;
    const int32_t selected = f.commands.selectionUndoStack.undoList.count;
    LoggedStep step;
    if (kind.picks) {
        step.text = pick(f, random);
    } else {
        step.text = kind.name;
        for (int comID : kind.comIDs)
            f.run(comID);
        if (kind.valueTool && below(random, 3) == 0)
            step.text += dragValue(f, random);
    }
    f.tools.endTools();
    step.modelPushes = f.commands.modelUndoStack.undoList.count - model;
    step.selectionPushes = f.commands.selectionUndoStack.undoList.count - selected;
    return step;
}

// Runs Select All, `drawn` steps drawn by the seed, Object Selection Mode
// and Select All; then undoes it all and redoes it all. The failure lists
// the steps.
::testing::AssertionResult undoRoundTrip(unsigned seed, int drawn)
{
    Random random(seed);
    // Zarn's sorts draw their pivots from std::rand: each run restarts it, so
    // that a seed runs alike alone and after other seeds in one process
    std::srand(1);
    // ZARN_UNDO_TRACE: each step and undo named as it runs, for a run that
    // stops the process
    const bool trace = std::getenv("ZARN_UNDO_TRACE") != nullptr;
    const int planned = drawn + 3;
    UndoScene f(seed, 4 * planned);
    const SceneModelSnapshot start(*f.scene);
    std::vector<LoggedStep> log;
    std::vector<std::unique_ptr<SceneModelSnapshot>> kept; // kept[i]: after step i
    auto failure = [&](const std::string& what, const ::testing::AssertionResult& why) {
        return ::testing::AssertionFailure() << what << ": " << why.message() << "\n" << listSteps(seed, log);
    };
    auto named = [](const std::string& name) -> const StepKind& {
        for (const StepKind& kind : stepKinds())
            if (name == kind.name)
                return kind;
        return stepKinds().front();
    };

    for (int k = 0; k < planned; ++k) {
        const StepKind& kind = k == 0             ? named("Select All")
                               : k == planned - 2 ? named("Object Selection Mode")
                               : k == planned - 1 ? named("Select All")
                                                  : drawStep(f, random);
        log.push_back(runStep(f, random, kind));
        if (trace)
            std::fprintf(stderr, "seed %u step %d: %s\n", seed, k, log.back().text.c_str());
        if (log.back().modelPushes < 0 || log.back().selectionPushes < 0)
            return failure("step " + std::to_string(k), ::testing::AssertionFailure() << "a stack lost records");
        ::testing::AssertionResult sound = soundShapes(f);
        if (!sound)
            return failure("after step " + std::to_string(k), sound);
        kept.push_back(std::make_unique<SceneModelSnapshot>(*f.scene));
    }
    const SceneModelSnapshot end(*f.scene);

    // undo all: per step its model records, then its selection records
    for (int k = int(log.size()) - 1; k >= 0; --k) {
        for (int32_t i = 0; i < log[size_t(k)].modelPushes; ++i) {
            if (trace)
                std::fprintf(stderr, "seed %u undoing step %d\n", seed, k);
            f.run(ComID::Undo);
            ::testing::AssertionResult rebuilt = levelsAsRebuilt(f);
            if (!rebuilt)
                return failure("undoing step " + std::to_string(k), rebuilt);
        }
        for (int32_t i = 0; i < log[size_t(k)].selectionPushes; ++i)
            f.run(ComID::UndoSelection);
        const SceneModelSnapshot& before = k > 0 ? *kept[size_t(k - 1)] : start;
        ::testing::AssertionResult same = before.sameModel(*f.scene);
        if (!same)
            return failure("model after undoing step " + std::to_string(k), same);
    }
    for (::testing::AssertionResult same : {start.sameModel(*f.scene), start.sameSelection(*f.scene)})
        if (!same)
            return failure("all undone", same);

    // redo all: per step its selection records, then its model records
    for (size_t k = 0; k < log.size(); ++k) {
        for (int32_t i = 0; i < log[k].selectionPushes; ++i)
            f.run(ComID::RedoSelection);
        for (int32_t i = 0; i < log[k].modelPushes; ++i) {
            if (trace)
                std::fprintf(stderr, "seed %u redoing step %zu\n", seed, k);
            f.run(ComID::Redo);
            ::testing::AssertionResult rebuilt = levelsAsRebuilt(f);
            if (!rebuilt)
                return failure("redoing step " + std::to_string(k), rebuilt);
        }
        ::testing::AssertionResult same = kept[k]->sameModel(*f.scene);
        if (!same)
            return failure("model after redoing step " + std::to_string(k), same);
    }
    for (::testing::AssertionResult same : {end.sameModel(*f.scene), end.sameSelection(*f.scene)})
        if (!same)
            return failure("all redone", same);
    return ::testing::AssertionSuccess();
}

struct UndoRun {
    unsigned seed;
    int drawn; // 0: ZARN_UNDO_STEPS drawn steps, 200 unless set
    const char* covers;
};

// Drawn runs by seed, and short runs that once went wrong: their first steps
// are those of the longer runs of the same seed.
const UndoRun kRuns[] = {
    {1, 60, "drawn"},
    {2, 60, "drawn"},
    {3, 60, "drawn"},
    {2, 7, "a shell after a split loop, dragged on stale changed faces"},
    {1, 11, "a combine of displaced shapes, redone"},
    {8, 14, "a break along an edge whose ends stay whole: twin border edges"},
    {22, 66, "a mirror undone over levels cached above a shown base that a smooth moved"},
    {89, 100, "a merge of two subdivided shapes, whose emptied one still lists the faces it gave"},
    {190, 27, "a shell, whose orientation record changes faces its geometry record changes too"},
    {95, 169, "a mirror whose topology rebuild dropped an old edge, undone"},
    {475, 40, "a face path whose walk back meets a face again"},
    {3109, 23, "a bevel whose default amount moves an old vertex, a new one's mirror partner"},
    {3629, 23, "an extrude whose default amount moves a mirror partner that is no corner of its faces"},
    {5825, 40, "a delete of vertices whose edge deletion drops a face that an edge listed twice"},
    {8899, 56, "a break along edges at a vertex that a neighbour's hole runs through"},
    {15731, 46, "a shell whose default amount moves an old vertex, a new one's mirror partner"},
};

// The long forms (label "long"): the same seeds drawn further.
const UndoRun kLongRuns[] = {
    {1, 120, "drawn"},
    {2, 0, "drawn"},
    {3, 0, "drawn"},
};

class UndoExactness : public ::testing::TestWithParam<UndoRun>
{
};
class UndoExactnessLong : public UndoExactness
{
};

void expectRoundTrip(const UndoRun& run)
{
    const char* steps = std::getenv("ZARN_UNDO_STEPS");
    const int longRun = steps ? std::atoi(steps) : 200;
    SCOPED_TRACE(run.covers);
    EXPECT_TRUE(undoRoundTrip(run.seed, run.drawn ? run.drawn : longRun));
}

std::string runName(const ::testing::TestParamInfo<UndoRun>& info)
{
    return "seed" + std::to_string(info.param.seed) + "_" +
           (info.param.drawn ? std::to_string(info.param.drawn) + "steps" : "long");
}

} // namespace

// The long form, skipped unless asked for: ZARN_UNDO_SEEDS=a-b runs the long
// run (ZARN_UNDO_STEPS steps, 200 unless set) of every seed from a to b.
TEST(UndoExactnessSoak, LongRunsOfTheAskedSeeds)
{
    const char* seeds = std::getenv("ZARN_UNDO_SEEDS");
    if (!seeds)
        GTEST_SKIP() << "ZARN_UNDO_SEEDS=a-b asks for the runs";
    const char* steps = std::getenv("ZARN_UNDO_STEPS");
    const int longRun = steps ? std::atoi(steps) : 200;
    char* rest = nullptr;
    const unsigned long first = std::strtoul(seeds, &rest, 10);
    const unsigned long last = rest && *rest == '-' ? std::strtoul(rest + 1, nullptr, 10) : first;
    for (unsigned long seed = first; seed <= last; ++seed)
        EXPECT_TRUE(undoRoundTrip(unsigned(seed), longRun)) << "seed " << seed;
}

TEST_P(UndoExactness, RandomCommandMixUndoesAllAndRedoesAllExactly) { expectRoundTrip(GetParam()); }

TEST_P(UndoExactnessLong, RandomCommandMixUndoesAllAndRedoesAllExactly) { expectRoundTrip(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Runs, UndoExactness, ::testing::ValuesIn(kRuns), runName);
INSTANTIATE_TEST_SUITE_P(Runs, UndoExactnessLong, ::testing::ValuesIn(kLongRuns), runName);
