// Extrude, Shell, Split Loop and Cut through the dispatcher: what each
// changes, the tool it leaves active, its undo step that puts mesh, levels
// and displacement back exactly, and its refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URinitTool.h"
#include "scene/undo/URmovePoints.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/FakeEditorWindow.h"
#include "tests/support/scene/SceneSnapshot.h"
#include "tests/support/scene/ToolDoubles.h"

using namespace zarn::test;

namespace {

using Kinds = std::vector<std::string>;

// A command scene with one more shape m, built by the test.
struct MeshScene : CommandScene {
    // Copied from the global toolDefaults before a test can change it. The destructor writes it
    // back, so a setting such as extrudeKeepFacesTogether does not carry over into the next scene.
    ToolDefaults defaults = toolDefaults;
    CountedShape m;
    // Refers into the scene of the base class, which is constructed before this member and
    // destroyed after it.
    SceneToolManager& tools = *scene->toolManager;

    // Without a build function m stays empty and out of the scene, and the test works on the
    // base's own shapes. With one, the mesh, its normals and its axis are finished before the
    // shape is added.
    explicit MeshScene(const std::function<void(Shape&)>& build = nullptr)
    {
        // The option table has to exist before setCutSections looks up its group and item below.
        scene->applicationManager->buildOptionTable();
        if (build) {
            build(m);
            for (int32_t i = 0; i < m.faces.count; ++i)
                m.faces[i]->computeNormal();
            m.resetAxis();
            scene->objectManager->addShapes(arrayOf<Shape*>({&m}));
        }
        setCutSections(0);
    }
    // The order matters. The tools end while m is still in the scene, then m is taken out, because
    // m is destroyed right after this body while the base's scene still lives.
    ~MeshScene()
    {
        tools.endTools();
        // m is absent when no build function was given, so it is looked up before it is removed.
        if (scene->objectManager->allShapes.indexOf(&m) >= 0)
            scene->objectManager->removeShapes(arrayOf<Shape*>({&m}), false);
        toolDefaults = defaults;
    }

    void setCutSections(int n)
    {
        scene->applicationManager->prefGroup(ComID::CutOptions)->findItem("Cut Sections")->setIntValue(n);
    }
    // True only if the tool is the single active one; a second tool beside it makes this false.
    bool onlyActive(const Tool* tool) const { return tools.activeTools.count == 1 && tools.activeTools[0] == tool; }
    // Counts whole undo steps on the model stack, so a group with several records inside counts
    // once. Selection steps are on another stack and are not included.
    int32_t steps() const { return commands.modelUndoStack.undoList.count; }
};

// The face across the first edge of face.
Face* neighbour(Face* face)
{
    // Needs an edge with two faces, as on a closed cube; on an open border there is no second face
    // to return.
    Edge* edge = face->corners[0].edge;
    return edge->faces[0] == face ? edge->faces[1] : edge->faces[0];
}

// The edges of m with two faces (the ring edges of a one-band tube).
Array<Edge*> innerEdges(const Shape& shape)
{
    Array<Edge*> edges;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        if (shape.edges[i]->faces.count == 2)
            edges.append(shape.edges[i]);
    return edges;
}

// The edges of the shape lying wholly at height z.
Array<Edge*> edgesAtHeight(const Shape& shape, float z)
{
    // Both ends must be at the height, so an edge that crosses it or touches it with one end is
    // left out.
    Array<Edge*> edges;
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        const Edge* e = shape.edges[i];
        if (std::fabs(e->start->z - z) < 1e-4f && std::fabs(e->end->z - z) < 1e-4f)
            edges.append(shape.edges[i]);
    }
    return edges;
}

// Signed distance of the face's plane from the origin, taken along the face's normal. A cube face
// with normal (0, 0, 1) and a corner at (1, 1, 1) gives 1.0, and 1.1 once it is lifted by 0.1. One
// corner is enough because the face is flat.
float planeOffset(Face* face)
{
    const Point3D n = contourNormal(face);
    const Vertex* v = face->corners[0].vertex;
    return n.x * v->x + n.y * v->y + n.z * v->z;
}

} // namespace

TEST(ExtrudeCommands, FacesRiseTogetherOrApartAndLocalMoveFollowsThePointer)
{
    for (const bool together : {true, false}) {
        SCOPED_TRACE(together ? "together" : "apart");
        MeshScene f;
        // Set after the scene is built, so the copy the destructor restores still has the earlier
        // value.
        toolDefaults.extrudeKeepFacesTogether = together;
        f.a.setSubdivisionLevel(2);
        Face* first = f.a.faces[0];
        Face* second = neighbour(first);
        f.selectIn(SelectionMode::Face, {first, second});

        f.run(ComID::Extrude, CommandPhase::Press);
        // The cube starts with 6 faces. Together, the pair has one outline of 6 edges and gets 6
        // walls, making 12. Apart, each face gets its own 4 walls, making 14.
        EXPECT_EQ(f.a.faces.count, together ? 12 : 14);
        // each lifted face keeps its direction and stands 0.1 further out
        EXPECT_NEAR(planeOffset(first), 1.1f, 1e-4f);
        // When the faces rise together, their shared edge must move 0.1 along both normals, about
        // 0.141 in all, for both planes to reach 1.1. Moving it 0.1 along an averaged direction
        // would fall short.
        EXPECT_NEAR(planeOffset(second), 1.1f, 1e-4f);
        // the drags recompute around the lifted faces: the marking left is
        // the one the set gives now
        const std::vector<Face*> marked(f.a.changedFaces.data, f.a.changedFaces.data + f.a.changedFaces.count);
        // Two empty lists would compare equal and prove nothing. The marking is copied first
        // because the next call writes to the same list.
        ASSERT_FALSE(marked.empty());
        f.tools.transformSet->markChangedFaces();
        EXPECT_EQ(marked, std::vector<Face*>(f.a.changedFaces.data, f.a.changedFaces.data + f.a.changedFaces.count));
        EXPECT_TRUE(f.onlyActive(f.tools.normalMoveManipulator));
        EXPECT_TRUE(static_cast<ValueManipulator*>(f.tools.normalMoveManipulator)->followsPointer);
        // The default tool is still Move although Local Move is the active one; the undo further
        // down ends with Move active again.
        EXPECT_EQ(f.tools.defaultTool, f.tools.moveManipulator);
        EXPECT_EQ(f.steps(), 1);
        EXPECT_EQ(newestStep(f.commands), (Kinds{"group", "tool", "points", "geometry", "points"}));

        // Repeat extrudes the lifted faces again
        f.run(ComID::Repeat);
        // The second extrusion adds the same number of walls as the first: 12 + 6 = 18 together,
        // 14 + 8 = 22 apart.
        EXPECT_EQ(f.a.faces.count, together ? 18 : 22);
        EXPECT_EQ(f.steps(), 2);

        // the undo step also ends Local Move
        f.run(ComID::Undo);
        // One undo for Repeat and one for the first Extrude, which takes the mesh back to its 6
        // faces.
        f.run(ComID::Undo);
        EXPECT_EQ(f.a.faces.count, 6);
        EXPECT_TRUE(f.onlyActive(f.tools.moveManipulator));
    }
}

// An edited Extrude amount moves the extrusion within its own step, and
// leaves a set another tool filled (no directions) where its drag put it.
TEST(ExtrudeCommands, AnEditedAmountMovesOnlyTheExtrusion)
{
    MeshScene f;
    Face* lifted = f.a.faces[0];
    f.selectIn(SelectionMode::Face, {lifted});
    f.run(ComID::Extrude, CommandPhase::Press);
    PrefItem* amount = f.scene->applicationManager->prefGroup(ComID::ExtrudeOptions)->findItem("Default Amount");
    amount->setFloatValue(0.3f);
    f.run(ComID::ExtrudeOptionsChanged);
    // The amount is measured from where the face stood before the extrude, not added to the lift
    // already made: 1.0 + 0.3 = 1.3, not 1.4.
    EXPECT_NEAR(planeOffset(lifted), 1.3f, 1e-5f);
    // Changing the amount adds no step, so the single undo below removes the extrusion together
    // with its edited height.
    EXPECT_EQ(f.steps(), 1);
    f.run(ComID::Undo);
    EXPECT_EQ(f.a.faces.count, 6);
    EXPECT_NEAR(planeOffset(lifted), 1.0f, 1e-6f);

    f.run(ComID::Extrude, CommandPhase::Press);
    f.run(ComID::MoveManipulatorTool);
    f.selectIn(SelectionMode::Face, {f.b.faces[0]});
    // The rest of the test depends on this: selecting a face of another shape under Move has
    // refilled the set, and it now has no directions to move along.
    ASSERT_EQ(f.tools.transformSet->directions.count, 0);
    // The undo record is opened before the points move, so it belongs to this drag and not to the
    // extrusion before it.
    f.tools.pushTransformUndo(true, false);
    f.tools.transformSet->translate(Point3D(0.5f, 0.0f, 0.0f));
    const MeshSnapshot dragged(f.b);
    // Differs from the 0.3 set earlier, so the option really changes and a wrongly applied amount
    // would show on the dragged shape.
    amount->setFloatValue(0.2f);
    f.run(ComID::ExtrudeOptionsChanged);
    EXPECT_TRUE(dragged.matches(f.b)) << "the drag stays";
}

TEST(ExtrudeCommands, EdgesMakeTheNewEdgesTheSelectionAndEndTheTools)
{
    MeshScene f([](Shape& s) { buildGrid(s, 2, 1); });
    Array<Edge*> border;
    // Takes the first two edges with a single face. The strip's two faces share one inner edge,
    // which the test on faces.count passes over.
    for (int32_t i = 0; i < f.m.edges.count && border.count < 2; ++i)
        if (f.m.edges[i]->faces.count == 1)
            border.append(f.m.edges[i]);
    f.selectIn(SelectionMode::Edge, {border[0], border[1]});

    f.run(ComID::Extrude);
    // Each border edge grows one new face: 2 + 2 = 4.
    EXPECT_EQ(f.m.faces.count, 4);
    const Array<Edge*>& selected = f.scene->selectionManager->edgeList;
    ASSERT_EQ(selected.count, 2);
    for (int32_t i = 0; i < selected.count; ++i) {
        EXPECT_NE(selected[i], border[0]);
        EXPECT_NE(selected[i], border[1]);
        // A new edge is the far side of its new face, so it borders that face alone.
        EXPECT_EQ(selected[i]->faces.count, 1);
    }
    EXPECT_TRUE(f.onlyActive(f.tools.moveManipulator));
    // Unlike the face extrude, the group has no tool or points records, because no manipulator is
    // started and nothing is moved by an amount afterwards.
    EXPECT_EQ(newestStep(f.commands), (Kinds{"group", "geometry"}));
}

TEST(ExtrudeCommands, ExtrudeWithoutFacesOrEdgesIsRefused)
{
    MeshScene f;
    f.scene->selectionManager->setSelectionMode(SelectionMode::Edge);
    const SceneSnapshot before(*f.scene);
    f.run(ComID::Extrude);
    EXPECT_EQ(f.window.popups, std::vector<std::string>{"You must select edges or faces to perform an extrude"});
    EXPECT_TRUE(before.matches(*f.scene));
    EXPECT_EQ(f.steps(), 0);
    EXPECT_TRUE(f.onlyActive(f.tools.moveManipulator));
}

TEST(ExtrudeCommands, ShellSwitchesToItsManipulatorOnlyWhenItStarts)
{
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "starts" : "refuses");
        MeshScene f;
        std::vector<std::string> log;
        RecordingTool shell(log, "shell");
        shell.starts = starts;
        // Declared after the scene and the recording tool, so it is destroyed before them, while
        // both still exist.
        StandIn standIn(f.tools, f.tools.shellManipulator, &shell);
        f.select({&f.a});
        // Zeroed so that the 0.2 written on a successful start can be told from a value left over,
        // and a refusal can be seen to leave the amount alone.
        f.tools.transformSet->amount = 0.0f;

        f.run(ComID::Shell);
        if (starts) {
            EXPECT_TRUE(f.onlyActive(&shell));
            EXPECT_FLOAT_EQ(f.tools.transformSet->amount, 0.2f);
            // Letting go after a hold ends the temporary switch and brings Move back.
            f.run(ComID::Shell, CommandPhase::HoldRelease);
            EXPECT_TRUE(f.onlyActive(f.tools.moveManipulator));
        } else {
            EXPECT_TRUE(f.onlyActive(f.tools.moveManipulator));
            EXPECT_FLOAT_EQ(f.tools.transformSet->amount, 0.0f);
        }
        EXPECT_EQ(f.steps(), 0);
    }
}

TEST(ExtrudeCommands, BevelAndShellMoveByTheirDefaultAmounts)
{
    // Bevel of every edge of a cube at 0.1: each corner becomes three
    // vertices, each on a face and 0.1 inside its two other planes
    {
        MeshScene f;
        f.select({&f.a});
        f.run(ComID::Bevel);
        EXPECT_TRUE(f.onlyActive(f.tools.bevelManipulator));
        // 6 shrunken faces, 12 strips in place of the edges and 8 triangles in place of the
        // corners make 26.
        EXPECT_EQ(f.a.faces.count, 26);
        ASSERT_EQ(f.a.vertices.count, 24);
        for (int32_t i = 0; i < f.a.vertices.count; ++i) {
            const Vertex* v = f.a.vertices[i];
            std::vector<float> extents{std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)};
            // Sorting the absolute values removes the question of which axis the vertex's face is
            // on: (0.9, -1, 0.9) becomes 0.9, 0.9, 1.0.
            std::sort(extents.begin(), extents.end());
            EXPECT_NEAR(extents[0], 0.9f, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(extents[1], 0.9f, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(extents[2], 1.0f, 1e-5f) << "vertex " << i;
        }
    }
    // Shell of a cube at 0.2: the outer skin stands 0.3 x 0.2 outside each face
    {
        MeshScene f;
        f.select({&f.a});
        f.run(ComID::Shell);
        EXPECT_TRUE(f.onlyActive(f.tools.shellManipulator));
        // The 8 original corners stay and the outer skin adds 8 more.
        ASSERT_EQ(f.a.vertices.count, 16);
        int outer = 0;
        for (int32_t i = 0; i < f.a.vertices.count; ++i) {
            const Vertex* v = f.a.vertices[i];
            // x alone tells the skins apart, since a cube corner has the same size on every axis:
            // 1 inside and 1 + 0.3 x 0.2 = 1.06 outside. The loop below then checks all three
            // coordinates against that choice.
            const bool out = std::fabs(v->x) > 1.0f;
            outer += out ? 1 : 0;
            for (const float c : {v->x, v->y, v->z})
                EXPECT_NEAR(std::fabs(c), out ? 1.06f : 1.0f, 1e-5f) << "vertex " << i;
        }
        EXPECT_EQ(outer, 8);
    }
    // an open edge of a grid among the selection: the message once, the rest bevelled
    {
        MeshScene f([](Shape& m) { buildGrid(m, 2, 1); });
        Edge* inner = innerEdges(f.m)[0];
        // The grid has a single inner edge, so whichever of the first two edges is not that one is
        // open.
        Edge* open = f.m.edges[0] == inner ? f.m.edges[1] : f.m.edges[0];
        f.selectIn(SelectionMode::Edge, {inner, open});
        // Cleared so that the count below covers only what Bevel reports.
        f.window.popups.clear();
        f.run(ComID::Bevel);
        EXPECT_EQ(std::count(f.window.popups.begin(), f.window.popups.end(),
                             "One or more edges doesn't have two adjacent faces to perform the bevel operation."),
                  1);
    }
    // nothing selected and no shape: the manipulator's own text, the tools as they were
    {
        MeshScene f;
        f.scene->objectManager->removeShapes(arrayOf<Shape*>({&f.a, &f.b, &f.c}), false);
        const Array<Tool*> before = f.tools.activeTools;
        f.run(ComID::Bevel);
        ASSERT_FALSE(f.window.popups.empty());
        EXPECT_EQ(f.window.popups.back(), "You must select vertices, edges, faces, or objects to bevel");
        EXPECT_EQ(f.tools.activeTools.count, before.count);
        // The shapes go back in so that the fixture is torn down with the scene it set up.
        f.scene->objectManager->addShapes(arrayOf<Shape*>({&f.a, &f.b, &f.c}));
    }
}

TEST(ExtrudeCommands, SplitLoopCutsARingOrHandsAnEdgeLoopToBevel)
{
    // one edge of a band: the whole ring cut through the middle, then Slide
    {
        MeshScene f([](Shape& s) { buildTube(s, 8, 1); });
        f.selectIn(SelectionMode::Edge, {innerEdges(f.m)[0]});
        f.run(ComID::SplitLoop);
        // The tube's 8 quads are each cut in two, though only one edge was selected; the cut runs
        // all the way round.
        EXPECT_EQ(f.m.faces.count, 16);
        const Array<Edge*>& selected = f.scene->selectionManager->edgeList;
        EXPECT_EQ(selected.count, 8);
        // Counts over the whole mesh, while the loop below looks at the selection, so together
        // they show that the new ring is what is selected.
        EXPECT_EQ(edgesAtHeight(f.m, 0.5f).count, 8);
        for (int32_t i = 0; i < selected.count; ++i)
            EXPECT_NEAR(selected[i]->start->z, 0.5f, 1e-4f);
        EXPECT_TRUE(f.onlyActive(f.tools.slideManipulator));
        EXPECT_EQ(f.steps(), 2); // the cut, then Slide's start
    }
    // an edge loop: Bevel starts and nothing is cut
    {
        MeshScene f([](Shape& s) { buildTube(s, 8, 2); });
        std::vector<std::string> log;
        RecordingTool bevel(log, "bevel");
        // With a double in Bevel's place, an unchanged scene and an empty undo list show that
        // Split Loop itself cut nothing before handing over.
        StandIn standIn(f.tools, f.tools.bevelManipulator, &bevel);
        const Array<Edge*> loop = edgesAtHeight(f.m, 1.0f);
        ASSERT_EQ(loop.count, 8);
        f.selectIn(SelectionMode::Edge, {loop[0], loop[1], loop[2]});
        const SceneSnapshot before(*f.scene);
        f.run(ComID::SplitLoop);
        EXPECT_TRUE(f.onlyActive(&bevel));
        EXPECT_TRUE(before.matches(*f.scene));
        EXPECT_EQ(f.steps(), 0);
    }
    // two adjacent faces of a strip: the loop across them, in edge mode
    {
        MeshScene f([](Shape& s) { buildGrid(s, 3, 1); });
        f.selectIn(SelectionMode::Face, {f.m.faces[0], f.m.faces[1]});
        f.run(ComID::SplitLoop);
        // Only the two selected faces are halved: 3 + 2 = 5. The cut does not run on into the
        // third face.
        EXPECT_EQ(f.m.faces.count, 5);
        EXPECT_EQ(f.scene->selectionManager->mode, SelectionMode::Edge);
        EXPECT_EQ(f.scene->selectionManager->edgeList.count, 2);
        EXPECT_TRUE(f.onlyActive(f.tools.slideManipulator));
    }
    // nothing selected
    {
        MeshScene f;
        f.scene->selectionManager->setSelectionMode(SelectionMode::Edge);
        f.run(ComID::SplitLoop);
        ASSERT_FALSE(f.window.popups.empty());
        EXPECT_EQ(f.window.popups[0], "You must select multiple edges or faces to use the split loop command");
        EXPECT_EQ(f.steps(), 0);
    }
}

TEST(ExtrudeCommands, CutSplitsBetweenVerticesAcrossEdgesOrStartsTheSplitTool)
{
    // vertex mode: two opposite corners of a face; the selection recorded first
    {
        MeshScene f;
        Face* face = f.a.faces[0];
        f.selectIn(SelectionMode::Vertex, {face->corners[0].vertex, face->corners[2].vertex});
        // Read after the selection is made, so the one extra step found below comes from Cut
        // itself.
        const int32_t selectionSteps = f.commands.selectionUndoStack.undoList.count;
        f.run(ComID::Cut);
        EXPECT_EQ(f.a.faces.count, 7);
        EXPECT_EQ(f.commands.selectionUndoStack.undoList.count, selectionSteps + 1);
        EXPECT_EQ(newestStep(f.commands), (Kinds{"group", "geometry"}));
    }
    // edge mode, two opposite edges of a face, "Cut Sections" 2: three
    // pieces each, the new edges selected and reported
    {
        MeshScene f;
        f.setCutSections(2);
        Face* face = f.a.faces[0];
        f.selectIn(SelectionMode::Edge, {face->corners[0].edge, face->corners[2].edge});
        // The report goes to standard output. The capture is closed before the checks, so their
        // failure messages are not swallowed by it.
        testing::internal::CaptureStdout();
        f.run(ComID::Cut);
        const std::string out = testing::internal::GetCapturedStdout();
        // Two sections put two points on each of the two edges: 8 + 4 = 12 vertices. Two new edges
        // join them across the face, leaving three pieces: 6 + 2 = 8 faces.
        EXPECT_EQ(f.a.vertices.count, 12);
        EXPECT_EQ(f.a.faces.count, 8);
        EXPECT_EQ(f.scene->selectionManager->edgeList.count, 2);
        EXPECT_NE(out.find("2 new edges"), std::string::npos) << out;
        EXPECT_EQ(newestStep(f.commands), (Kinds{"group", "geometry"}));
    }
    // a hovered edge, nothing selected: one record on the shape owning it
    {
        MeshScene f;
        SceneSelectionManager& selection = *f.scene->selectionManager;
        selection.setSelectionMode(SelectionMode::Edge);
        // Hover is set by hand, as no pointer moves in the test. The edge belongs to b, so a's
        // unchanged vertex count shows that the cut follows the hovered shape.
        selection.hoverEdge = f.b.edges[0];
        selection.hoverShape = &f.b;
        f.run(ComID::Cut);
        EXPECT_EQ(f.b.vertices.count, 9);
        EXPECT_EQ(f.a.vertices.count, 8);
        EXPECT_EQ(newestStep(f.commands), (Kinds{"geometry"}));
    }
    // face mode: the split loop, the new edges not selected
    {
        MeshScene f;
        Face* first = f.a.faces[0];
        f.selectIn(SelectionMode::Face, {first, neighbour(first)});
        f.run(ComID::Cut);
        EXPECT_GT(f.a.faces.count, 6);
        // Differs from Split Loop on faces, which switches to edge mode and selects the new edges.
        // The single step shows that Slide was not started either.
        EXPECT_EQ(f.scene->selectionManager->mode, SelectionMode::Face);
        EXPECT_EQ(f.scene->selectionManager->edgeList.count, 0);
        EXPECT_EQ(f.steps(), 1);
    }
    // object mode: the split tool
    {
        MeshScene f;
        f.select({&f.a});
        f.run(ComID::Cut);
        EXPECT_TRUE(f.onlyActive(f.tools.splitTool));
        // the tool's own start record, nothing cut
        EXPECT_EQ(f.steps(), 1);
        EXPECT_EQ(newestStep(f.commands), (Kinds{"tool"}));
        EXPECT_EQ(f.a.faces.count, 6);
    }
}

TEST(ExtrudeCommands, EachEditUndoesToTheSculptedShapeAndRedoesExactly)
{
    struct Row {
        const char* name;
        int comID;
        std::function<void(MeshScene&)> select;
    };
    // Corners 0 and 2 of a quad give opposite edges, which a cut can join across the face; corners
    // 0 and 1 give edges that meet at a vertex.
    const auto edgeOfFace = [](MeshScene& f, int corner) { return f.a.faces[0]->corners[corner].edge; };
    const Row rows[] = {
        {"extrude faces", ComID::Extrude,
         [](MeshScene& f) {
             f.selectIn(SelectionMode::Face, {f.a.faces[0], neighbour(f.a.faces[0])});
         }},
        {"extrude edges", ComID::Extrude,
         [&](MeshScene& f) {
             f.selectIn(SelectionMode::Edge, {edgeOfFace(f, 0), edgeOfFace(f, 2)});
         }},
        {"split loop", ComID::SplitLoop, [&](MeshScene& f) { f.selectIn(SelectionMode::Edge, {edgeOfFace(f, 0)}); }},
        {"cut vertices", ComID::Cut,
         [](MeshScene& f) {
             f.selectIn(SelectionMode::Vertex, {f.a.faces[0]->corners[0].vertex, f.a.faces[0]->corners[2].vertex});
         }},
        {"cut edges", ComID::Cut,
         [&](MeshScene& f) {
             f.selectIn(SelectionMode::Edge, {edgeOfFace(f, 0), edgeOfFace(f, 2)});
         }},
        {"cut hovered edge", ComID::Cut,
         [&](MeshScene& f) {
             f.scene->selectionManager->setSelectionMode(SelectionMode::Edge);
             f.scene->selectionManager->hoverEdge = edgeOfFace(f, 1);
             f.scene->selectionManager->hoverShape = &f.a;
         }},
        {"cut faces", ComID::Cut,
         [](MeshScene& f) {
             f.selectIn(SelectionMode::Face, {f.a.faces[0], neighbour(f.a.faces[0])});
         }},
        {"bevel", ComID::Bevel,
         [&](MeshScene& f) {
             f.selectIn(SelectionMode::Edge, {edgeOfFace(f, 0), edgeOfFace(f, 1)});
         }},
        {"shell", ComID::Shell, [](MeshScene& f) { f.select({&f.a}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MeshScene f;
        // Gives the cube levels and displacement before the first snapshot, so undo has to restore
        // those as well as the base mesh.
        displaceAtLevel2(f.a, 5);
        row.select(f);
        // the selection has its own undo stack
        const uint16_t ignored = ElementFlags::Changed | ElementFlags::Selected;
        const SceneSnapshot before(*f.scene, ignored);
        f.run(row.comID);
        // the tools that follow record nothing until they are used
        f.tools.endTools();
        const SceneSnapshot after(*f.scene, ignored);
        const int levels = f.a.subdivision.levelCount();
        // A command that did nothing would pass the undo and redo checks below, so a real change
        // is required first.
        EXPECT_FALSE(before.matches(*f.scene)) << "nothing changed";
        // Fixed before undoing begins. Some rows record more than one step, as Split Loop does
        // with its cut and Slide's start, and all of them must be undone to reach the first
        // snapshot.
        const int32_t steps = f.steps();
        ASSERT_GE(steps, 1);
        for (int32_t i = 0; i < steps; ++i)
            f.run(ComID::Undo);
        EXPECT_TRUE(before.matches(*f.scene));
        for (int32_t i = 0; i < steps; ++i)
            f.run(ComID::Redo);
        EXPECT_TRUE(after.matches(*f.scene));
        EXPECT_EQ(f.a.subdivision.levelCount(), levels);
    }
}

TEST(ExtrudeCommands, OptionsShowInTheToolDialogOnlyWhileItIsOpen)
{
    MeshScene f;
    GroupDialog dialog;
    EditorWindowSet windows;
    windows.toolProperties = &dialog;
    f.scene->applicationManager->registerWindows(&windows);
    const auto runAll = [&] {
        for (const int comID : {ComID::Extrude, 39, ComID::Shell}) {
            f.run(comID);
            f.tools.endTools();
        }
    };
    runAll();
    EXPECT_TRUE(dialog.groups.empty());
    // The same commands run again with only the dialog's state changed, so the groups that now
    // appear are due to its being open.
    dialog.open();
    runAll();
    // The list is compared whole, so a missing, repeated or reordered group fails.
    EXPECT_EQ(dialog.groups, (std::vector<int>{218, 140, 142}));
    // The dialog and window set are declared after the scene and are destroyed before it. The
    // pointer is cleared so that ending the tools in the scene's destructor cannot reach them.
    f.scene->applicationManager->editorWindows = nullptr;
}
