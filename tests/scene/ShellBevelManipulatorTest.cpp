// The shell and bevel manipulators: what each activation changes and
// records, their refusals and messages, the press anywhere, and the undo
// steps of one use.

#include <gtest/gtest.h>

#include <string>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/tools/Manipulators.h"
#include "tests/support/EditChecks.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// Two cubes (cubeA around the origin, cubeB around (3, 0, 0)) seen by the
// known camera; the default amounts are 0.
struct EditScene : SelectionScene {
    GLContext gl{800, 600};
    // Copied during member initialization, before the constructor body sets the amounts to 0, so
    // the destructor restores the real values.
    ToolDefaults defaults = toolDefaults;
    SceneToolManager& tools = *scene->toolManager;
    TransformSet& set = *scene->toolManager->transformSet;
    UndoStack& stack = scene->commandManager->modelUndoStack;
    // Stays null without a GL context. pivotX and pivotY dereference it, so a test that calls them
    // needs NEEDS_GL first.
    Viewport* viewport = nullptr;

    EditScene()
    {
        toolDefaults.shellAmount = toolDefaults.bevelAmount = 0.0f;
        if (gl.isValid())
            viewport = useKnownCamera(*scene->displayManager, 800, 600);
    }
    ~EditScene()
    {
        // Runs before the base class is destroyed, so the tools end while the scene still exists.
        tools.endTools();
        toolDefaults = defaults;
    }

    // T is deduced once for the whole list, so its pointers must share one static type; callers
    // cast shapes to Shape* for this.
    template <class T>
    void select(int32_t mode, std::initializer_list<T*> elements)
    {
        selection().setSelectionMode(mode);
        Array<Geometry*> list;
        for (T* e : elements)
            list.append(e);
        selection().setSelection(list);
    }
    // As the starting commands do: the manipulator alone, then the amount.
    bool start(Tool* manipulator, float amount)
    {
        // A refused switch returns before any amount is applied, so the refusal tests see the mesh
        // as the manipulator left it.
        if (!scene->commandManager->switchToTool(manipulator, nullptr))
            return false;
        set.moveAlongDirections(amount);
        return true;
    }
    // True only when the tool is the sole active one, not merely one among several.
    bool active(Tool* tool) { return tools.activeTools.count == 1 && tools.activeTools[0] == tool; }
    std::string lastPopup() { return window.popups.empty() ? "" : window.popups.back(); }
    // The pivot's position in whole viewport pixels, the unit the mouse calls take.
    int pivotX() { return int(std::lround(viewport->project(*set.pivot).x)); }
    int pivotY() { return int(std::lround(viewport->project(*set.pivot).y)); }
};

// A macro because GTEST_SKIP returns from the function it stands in. Used inside a loop, it leaves
// the whole test and not just that pass.
#define NEEDS_GL(f)                                                                                                    \
    if (!(f).gl.isValid())                                                                                             \
    GTEST_SKIP() << "no OpenGL context"

// The two texts differ in their rule: a shell accepts border edges with one face, while a bevel
// needs exactly two faces at each edge.
constexpr const char* kShellRefusal = "One or more edges doesn't have one or two adjacent faces to perform the shell "
                                      "operation.";
constexpr const char* kBevelRefusal = "One or more edges doesn't have two adjacent faces to perform the bevel "
                                      "operation.";

// The edge of cubeA from vertex a to vertex b.
Edge* cubeEdge(EditScene& f, int a, int b) { return edgeJoining(f.cubeA, f.cubeA.vertices[a], f.cubeA.vertices[b]); }
// cubeA's -z face and its +x face.
Face* bottomFace(EditScene& f)
{
    // In the corner numbering, adding 1 steps to +x, 2 to +y and 4 to +z. The four lowest indices
    // are therefore the -z face, listed as 0, 1, 3, 2 because going from 1 to 2 would cut across
    // the diagonal.
    Shape& c = f.cubeA;
    return faceThrough(c, {c.vertices[0], c.vertices[1], c.vertices[3], c.vertices[2]});
}
Face* sideFace(EditScene& f)
{
    // The odd indices are the corners at +x, again listed around the face.
    Shape& c = f.cubeA;
    return faceThrough(c, {c.vertices[1], c.vertices[3], c.vertices[7], c.vertices[5]});
}

} // namespace

TEST(ShellManipulator, ShellsTheSelectedShapesOrEveryVisibleUnlockedOne)
{
    {
        EditScene f;
        f.cubeB.flags |= ElementFlags::Hidden;
        const int32_t steps = f.stack.undoList.count;
        ASSERT_TRUE(f.start(f.tools.shellManipulator, 0.2f)) << "nothing selected: the visible shapes";
        // The shell doubles the closed cube, 8 vertices to 16 and 6 faces to 12. It has no border,
        // so no faces are needed to join the layers.
        EXPECT_EQ(f.cubeA.vertices.count, 16);
        EXPECT_EQ(f.cubeA.faces.count, 12);
        EXPECT_EQ(f.cubeB.vertices.count, 8) << "a hidden shape is left alone";
        // Only 8 of the 16 vertices are in the set that the amount moves.
        EXPECT_EQ(f.set.vertices.count, 8);
        EXPECT_EQ(f.stack.undoList.count, steps + 1) << "one compound group";
        // The manipulator follows the pointer straight from its start, without a press.
        EXPECT_TRUE(static_cast<ValueManipulator*>(f.tools.shellManipulator)->followsPointer);
        EXPECT_FALSE(f.tools.shellManipulator->allowsSelectionChange());
    }
    {
        EditScene f;
        // One selected face stands for its shape: all 6 faces are doubled. cubeB is visible but
        // stays at 6, because the fallback to visible shapes applies only when nothing is
        // selected.
        f.select(SelectionMode::Face, {sideFace(f)});
        ASSERT_TRUE(f.start(f.tools.shellManipulator, 0.2f));
        EXPECT_EQ(f.cubeA.faces.count, 12) << "the face's whole shape";
        EXPECT_EQ(f.cubeB.faces.count, 6);
    }
}

// The shell drops the level cache of a shape shown at its base; one it
// cannot shell keeps its cache, since no record would give it back. Undo
// builds the levels again for the state before alone, not for the shell
// turned back: redo then gives the shell's faces back unrefined, as it left
// them.
TEST(ShellManipulator, UndoAndRedoGiveBackTheLevelCacheAndTheShellAsItWas)
{
    EditScene f;
    // a fin on cubeB's edge 0-1 gives that edge three faces: no shell there
    Shape& b = f.cubeB;
    b.addFace(arrayOf<Vertex*>(
        {b.vertices[0], b.vertices[1], b.addVertex(4.0f, -2.0f, -2.0f), b.addVertex(2.0f, -2.0f, -2.0f)}));
    for (Shape* shape : {&f.cubeA, &f.cubeB}) {
        // Going up to level 1 and back leaves the shape shown at its base with two cached levels,
        // the state in which a shell has a cache to drop.
        shape->setSubdivisionLevel(1);
        shape->unsubdivide();
        ASSERT_EQ(shape->subdivision.levelCount(), 2);
    }
    f.select(SelectionMode::Object, {static_cast<Shape*>(&f.cubeA), static_cast<Shape*>(&f.cubeB)});
    const MeshSnapshot before(f.cubeA, ElementFlags::Selected | ElementFlags::Changed);
    // The start succeeds because cubeA can be shelled; cubeB is skipped and reported.
    ASSERT_TRUE(f.start(f.tools.shellManipulator, 0.1f));
    EXPECT_EQ(f.lastPopup(), kShellRefusal);
    EXPECT_EQ(f.cubeB.subdivision.levelCount(), 2);
    // The tool ends before the second snapshot, so that snapshot holds the finished shell which
    // redo must reproduce.
    f.tools.endTools();
    const MeshSnapshot after(f.cubeA, ElementFlags::Selected | ElementFlags::Changed);
    f.stack.undo();
    EXPECT_TRUE(before.matches(f.cubeA));
    EXPECT_EQ(f.cubeA.subdivision.levelCount(), 2);
    EXPECT_EQ(f.cubeB.subdivision.levelCount(), 2);
    f.stack.redo();
    EXPECT_TRUE(after.matches(f.cubeA));
}

TEST(ShellManipulator, RefusesWithoutShapesAndOnEdgesWithThreeFaces)
{
    {
        EditScene f;
        // With the scene empty, neither a selection nor the visible shapes can supply anything to
        // shell. The cubes belong to the fixture and are put back afterwards.
        f.scene->objectManager->removeShapes(arrayOf<Shape*>({&f.cubeA, &f.cubeB}), false);
        EXPECT_FALSE(f.start(f.tools.shellManipulator, 0.2f));
        EXPECT_EQ(f.lastPopup(), "You must select at least one object to perform a shell operation");
        f.scene->objectManager->addShapes(arrayOf<Shape*>({&f.cubeA, &f.cubeB}));
    }
    EditScene f;
    // a fin on cubeA's edge 0-1: that edge has three faces
    Shape& c = f.cubeA;
    Vertex* p = c.addVertex(-1.0f, -2.0f, -2.0f);
    Vertex* q = c.addVertex(1.0f, -2.0f, -2.0f);
    c.addFace(arrayOf<Vertex*>({c.vertices[0], c.vertices[1], q, p}));
    ASSERT_EQ(cubeEdge(f, 0, 1)->faces.count, 3);
    f.select(SelectionMode::Object, {static_cast<Shape*>(&c)});
    // Taken after the selection is made and without the mask of ignored flags that the undo tests
    // pass.
    const MeshSnapshot before(c);
    const int32_t steps = f.stack.undoList.count;
    EXPECT_FALSE(f.start(f.tools.shellManipulator, 0.2f));
    EXPECT_EQ(f.lastPopup(), kShellRefusal);
    EXPECT_EQ(f.stack.undoList.count, steps) << "no undo step";
    EXPECT_TRUE(before.matches(c));

    // with another shape that can be shelled, the message follows the start
    f.select(SelectionMode::Object, {static_cast<Shape*>(&c), static_cast<Shape*>(&f.cubeB)});
    // Emptied so that the message read below can only come from the second start.
    f.window.popups.clear();
    EXPECT_TRUE(f.start(f.tools.shellManipulator, 0.2f));
    EXPECT_EQ(f.lastPopup(), kShellRefusal);
    EXPECT_EQ(f.cubeB.vertices.count, 16);
    EXPECT_TRUE(before.matches(c));
}

TEST(BevelManipulator, ChoosesItsEdgesFromTheSelection)
{
    // object mode: every edge; two faces sharing an edge: their 7 edges once
    EditScene f;
    f.select(SelectionMode::Object, {static_cast<Shape*>(&f.cubeA)});
    // The manipulator prints its counts while it starts, so the capture has to surround the start
    // call.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(f.start(f.tools.bevelManipulator, 0.1f));
    // Object mode bevels all 12 edges, yet both counts are 0: they tell what is selected, not what
    // is bevelled.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 selected edges, 0 selected faces");
    // The 6 original faces remain, each of the 12 edges adds one and each of the 8 corners adds
    // one, 26 in all.
    EXPECT_EQ(f.cubeA.faces.count, 6 + 12 + 8);
    EXPECT_EQ(f.cubeB.faces.count, 6);
    f.tools.endTools();

    // Built while f is alive, so g saves the zeroed defaults as its own. It is destroyed first,
    // and f then restores the real ones.
    EditScene g;
    // A separate cube bevelled directly through the mesh call gives the expected counts, so none
    // are written out here.
    CountedShape reference;
    buildCube(reference);
    Array<Edge*> seven;
    // Two faces with four edges each give 8, but edge 1-3 belongs to both, so the duplicate check
    // leaves 7.
    for (Face* face : {bottomFace(g), sideFace(g)})
        for (int32_t c = 0; c < 4; ++c)
            if (seven.indexOf(face->corners[c].edge) < 0)
                seven.append(face->corners[c].edge);
    ASSERT_EQ(seven.count, 7);
    Array<Edge*> referenceEdges;
    // Edges are carried over by the indices of their end vertices, which relies on both cubes
    // numbering their corners alike. All seven are looked up before the bevel changes the
    // reference mesh.
    for (int32_t i = 0; i < seven.count; ++i)
        referenceEdges.append(edgeJoining(reference, reference.vertices[g.cubeA.vertices.indexOf(seven[i]->start)],
                                          reference.vertices[g.cubeA.vertices.indexOf(seven[i]->end)]));
    ASSERT_TRUE(reference.bevelEdges(referenceEdges, nullptr));
    g.select(SelectionMode::Face, {bottomFace(g), sideFace(g)});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(g.start(g.tools.bevelManipulator, 0.1f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 selected edges, 2 selected faces");
    // Only the counts are compared, so the amount of 0.1 given to one cube and not to the other
    // does not matter.
    EXPECT_EQ(g.cubeA.faces.count, reference.faces.count);
    EXPECT_EQ(g.cubeA.vertices.count, reference.vertices.count);
}

TEST(BevelManipulator, BevelsVerticesAndReportsBorderEdges)
{
    {
        EditScene f;
        f.select(SelectionMode::Vertex, {f.cubeA.vertices[7]});
        ASSERT_TRUE(f.start(f.tools.bevelManipulator, 0.2f));
        // The cut adds one face to the 6. Corner 7 gives way to three vertices, one on each of its
        // edges: 8 - 1 + 3 = 10.
        EXPECT_EQ(f.cubeA.faces.count, 7) << "the corner cut off";
        EXPECT_EQ(f.cubeA.vertices.count, 10);
    }
    {
        EditScene f;
        f.scene->objectManager->removeShapes(arrayOf<Shape*>({&f.cubeA, &f.cubeB}), false);
        EXPECT_FALSE(f.start(f.tools.bevelManipulator, 0.1f));
        EXPECT_EQ(f.lastPopup(), "You must select vertices, edges, faces, or objects to bevel");
        f.scene->objectManager->addShapes(arrayOf<Shape*>({&f.cubeA, &f.cubeB}));
    }
    EditScene f;
    CountedShape box;
    buildOpenBox(box);
    box.resetAxis();
    f.scene->objectManager->addShapes(arrayOf<Shape*>({&box}));
    // Edge 4-5 lies on the rim of the open box and has one face. It is paired with a cube edge
    // that has two, so one selection holds both a refused and an accepted edge.
    Edge* border = edgeJoining(box, box.vertices[4], box.vertices[5]);
    Edge* inner = cubeEdge(f, 0, 1);
    ASSERT_EQ(border->faces.count, 1);
    f.select(SelectionMode::Edge, {border, inner});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(f.start(f.tools.bevelManipulator, 0.1f));
    // The count includes the border edge, although that edge is refused.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2 selected edges, 0 selected faces");
    EXPECT_EQ(f.lastPopup(), kBevelRefusal);
    EXPECT_TRUE(f.active(f.tools.bevelManipulator)) << "active for the rest";
    // box is declared after f and so is destroyed before it. The tool has to end and the box has
    // to leave the scene while the box still exists.
    f.tools.endTools();
    f.scene->objectManager->removeShapes(arrayOf<Shape*>({&box}), false);
}

TEST(ShellBevelManipulators, PressAnywhereDragsAndUndoesInTheirSteps)
{
    for (bool shell : {true, false}) {
        EditScene f;
        NEEDS_GL(f);
        Tool* tool = shell ? f.tools.shellManipulator : f.tools.bevelManipulator;
        if (shell)
            f.select(SelectionMode::Object, {static_cast<Shape*>(&f.cubeA)});
        else
            f.select(SelectionMode::Edge, {cubeEdge(f, 3, 7)});
        // the selection and change marks are not part of the edit's undo
        const MeshSnapshot before(f.cubeA, ElementFlags::Selected | ElementFlags::Changed);
        // Counted after the selection is made, so any step that selecting adds is left out.
        const int32_t steps = f.stack.undoList.count;
        ASSERT_TRUE(f.start(tool, 0.1f));
        auto& manipulator = *static_cast<ValueManipulator*>(tool);
        // Fixed once, so every later mouse position is an offset from the same point even if the
        // pivot moves.
        const int x = f.pivotX(), y = f.pivotY();
        // release ends the following; a press far off the ball starts it again
        f.tools.mouseRelease(x, y);
        f.tools.mouseHover(x - 300, y - 200);
        // No handle is highlighted here, so the press that follows is accepted for its own sake
        // and not because it hit one.
        EXPECT_EQ(manipulator.highlightedHandle, 0);
        EXPECT_TRUE(f.tools.mousePress(x - 300, y - 200, MouseButtonCode::Left, 0, 0, false));
        EXPECT_TRUE(manipulator.followsPointer);
        // A drag event at the press position moves nothing, so the snapshot after it shows the
        // width set by the start amount.
        f.tools.mouseDrag(x - 300, y - 200);
        const MeshSnapshot atStart(f.cubeA);
        // Moving 40 pixels to the right raises the amount above the starting 0.1.
        f.tools.mouseDrag(x - 260, y - 200);
        f.tools.mouseRelease(x - 260, y - 200);
        EXPECT_GT(f.set.amount, 0.1f);
        EXPECT_EQ(f.stack.undoList.count, steps + 2) << "the operation, then the first drag";
        const MeshSnapshot dragged(f.cubeA);

        EXPECT_TRUE(f.selection().selectionRefused()) << "selection clicks are refused";

        // The steps come off in reverse: the first undo takes back only the drag and keeps the
        // tool active, and the second removes the operation along with the tool.
        f.stack.undo();
        EXPECT_TRUE(atStart.matches(f.cubeA)) << "back to the width before the drag";
        EXPECT_TRUE(f.active(tool));
        f.stack.undo();
        EXPECT_TRUE(before.matches(f.cubeA)) << "the whole operation";
        EXPECT_FALSE(f.active(tool)) << "the tool ends";
        // Redoing the operation restores it at the starting amount of 0.1, not at zero width. The
        // drag is a separate step and needs the second redo.
        f.stack.redo();
        EXPECT_TRUE(atStart.matches(f.cubeA));
        f.stack.redo();
        EXPECT_TRUE(dragged.matches(f.cubeA));
    }
}
