// The value manipulators on small meshes in a known view: the value drag and
// its life cycle, the labels, the option notifications, the undo steps of
// one use, and the directions of Slide, Inset Scale, Local Scale, Local Move
// and Local Rotate.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <FTGL/ftgl.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LengthUnit.h"
#include "core/ProcessGlobals.h"
#include "core/TextureFont.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/tools/Manipulators.h"
#include "tests/support/EditChecks.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// One mesh built by the test in the scene, seen by the known camera from
// (0, 0, 10); the default amounts are 0 unless a test sets them.
struct ValueScene : SceneFixture {
    // Members are built in this order after SceneFixture, so the base's scene already exists when
    // tools and set are bound. They are destroyed in reverse after the destructor body, so the
    // context is still there while the body ends the tools and takes the mesh out.
    GLContext gl{kWidth, kHeight};
    // The copy is taken in the member initialiser, before the constructor body zeroes the global
    // amounts. The destructor writes it back, so one test's amounts don't reach the next.
    ToolDefaults defaults = toolDefaults;
    CountedShape mesh;
    SceneToolManager& tools = *scene->toolManager;
    TransformSet& set = *scene->toolManager->transformSet;
    // Stays null when no context could be made. pivotX, pivotY and pixels dereference it without a
    // check, so a test that calls them must run NEEDS_GL first; tests that only call
    // moveAlongDirections or change the options can do without.
    Viewport* viewport = nullptr;

    explicit ValueScene(const std::function<void(Shape&)>& build)
    {
        build(mesh);
        for (int32_t i = 0; i < mesh.faces.count; ++i)
            mesh.faces[i]->computeNormal();
        mesh.resetAxis();
        // The scene is handed the address of a member of this fixture, so the mesh must be taken
        // out again before the fixture goes, which the destructor does.
        scene->objectManager->addShapes(arrayOf<Shape*>({&mesh}));
        toolDefaults.localMoveAmount = toolDefaults.insetAmount = toolDefaults.localScaleAmount = 0.0f;
        toolDefaults.slideAmount = 0.0f;
        if (gl.isValid())
            viewport = useKnownCamera(*scene->displayManager, kWidth, kHeight);
    }
    ~ValueScene()
    {
        // The tools end first, while the mesh they work on is still in the scene; then the mesh
        // leaves, and the default amounts come back last.
        tools.endTools();
        scene->objectManager->removeShapes(arrayOf<Shape*>({&mesh}), false);
        toolDefaults = defaults;
    }

    SceneSelectionManager& selection() { return *scene->selectionManager; }
    template <class T>
    void select(int32_t mode, std::initializer_list<T*> elements)
    {
        // The mode is set before the list, so that the elements arrive in the mode that fits their
        // type. Callers must pass a mode that matches T; nothing here checks it.
        selection().setSelectionMode(mode);
        Array<Geometry*> list;
        for (T* e : elements)
            list.append(e);
        selection().setSelection(list);
    }
    void run(int comID) { scene->commandManager->runCommand(comID, "", CommandPhase::Press, 0, 0); }
    // Gives null when no tool or more than one is active, or when the one tool is not a value
    // manipulator. A test that compares the result with an expected manipulator therefore also
    // proves that it is the sole active tool.
    ValueManipulator* active()
    {
        return tools.activeTools.count == 1 ? dynamic_cast<ValueManipulator*>(tools.activeTools[0]) : nullptr;
    }
    Vertex* v(int i) { return mesh.vertices[i]; }
    Point3D pivot() { return *set.pivot; }
    int pivotX() { return int(std::lround(viewport->project(pivot()).x)); }
    int pivotY() { return int(std::lround(viewport->project(pivot()).y)); }
    // World length of n pixels measured at the pivot's current depth. The drag tests use it to
    // turn pointer travel into the amount they expect, so they don't depend on the camera's field
    // of view.
    float pixels(int n) { return viewport->worldLengthOfPixels(n, pivot()); }
    std::vector<Point3D> positions()
    {
        std::vector<Point3D> out;
        for (int32_t i = 0; i < mesh.vertices.count; ++i)
            out.push_back(*mesh.vertices[i]);
        return out;
    }
    // Compares exactly, without a tolerance, so even a rounding-sized move counts as a change. The
    // snapshot must hold at least as many points as the mesh has vertices now.
    bool samePositions(const std::vector<Point3D>& before)
    {
        for (int32_t i = 0; i < mesh.vertices.count; ++i)
            if (mesh.vertices[i]->x != before[size_t(i)].x || mesh.vertices[i]->y != before[size_t(i)].y ||
                mesh.vertices[i]->z != before[size_t(i)].z)
                return false;
        return true;
    }
    const std::vector<std::string>& popups() { return window.popups; }
};

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body;
// inside a helper it would leave just the helper. The fixture is already built at that point and
// its destructor still cleans up.
#define NEEDS_GL(f)                                                                                                    \
    if (!(f).gl.isValid())                                                                                             \
    GTEST_SKIP() << "no OpenGL context"

// Gives 4 x 4 vertices, numbered row by row from (0, 0): vertex j * 4 + i lies at (i, j). So 5 is
// (1, 1), 10 is (2, 2) and 15 is (3, 3).
void grid3(Shape& s) { buildGrid(s, 3, 3); }

// The centre face of the 3 x 3 grid: (1, 1) to (2, 2).
Face* centreFace(ValueScene& f) { return faceThrough(f.mesh, {f.v(5), f.v(6), f.v(10), f.v(9)}); }

// Vertex s of a ring has index ring * segments + s. The modulo closes the loop: with 8 segments,
// ring 1 and s = 7 the edge joins vertices 15 and 8.
Edge* ringEdge(ValueScene& f, int segments, int ring, int s)
{
    return edgeJoining(f.mesh, f.v(ring * segments + s), f.v(ring * segments + (s + 1) % segments));
}

} // namespace

TEST(ValueDrag, HorizontalTravelAtThePivotsDepthDrivesTheAmount)
{
    ValueScene f(grid3);
    NEEDS_GL(f);
    f.select(SelectionMode::Face, {centreFace(f)});
    f.run(ComID::LocalMove);
    ValueManipulator* manipulator = f.active();
    ASSERT_EQ(manipulator, f.tools.normalMoveManipulator);
    EXPECT_TRUE(manipulator->followsPointer) << "the amount follows at once, without a press";
    const int x = f.pivotX(), y = f.pivotY();

    const std::vector<Point3D> start = f.positions();
    // The pointer starts 37 pixels off the pivot on purpose. If the amount came from the distance
    // to the pivot and not from the travel, the next step would give 47 pixels instead of 10.
    f.tools.mouseHover(x + 37, y);
    EXPECT_TRUE(f.samePositions(start)) << "the first step after the activation only records the pointer";
    f.tools.mouseHover(x + 47, y);
    EXPECT_NEAR(f.set.amount, f.pixels(10), 1e-4f);
    // The grid lies in z = 0 and its normals point to +z, so the vertex's height equals the amount
    // itself.
    EXPECT_NEAR(f.v(5)->z, f.pixels(10), 1e-4f);
    const float amount = f.set.amount;
    f.tools.mouseHover(x + 47, y + 60);
    EXPECT_EQ(f.set.amount, amount) << "vertical motion changes nothing";
    // Going back to the recorded start pixel must bring the amount back to 0, since it follows the
    // net travel of 10 - 10 pixels.
    f.tools.mouseHover(x + 37, y);
    EXPECT_NEAR(f.set.amount, 0.0f, 1e-5f);
    EXPECT_NEAR(f.v(5)->z, 0.0f, 1e-5f);

    // Constrain To Screen and a press start again without a jump
    f.tools.mouseHover(x + 80, y);
    // The places after a net travel of 43 pixels, from x + 37 to x + 80. The checks below compare
    // against them, because restarting the drag must keep what was already reached.
    const std::vector<Point3D> reached = f.positions();
    f.run(ComID::ConstrainToScreen);
    f.tools.mouseHover(x + 10, y);
    EXPECT_TRUE(f.samePositions(reached));
    // The release ends the following that the activation had switched on; from here a press on the
    // ball is needed before motion counts again.
    f.tools.mouseRelease(x + 10, y);
    EXPECT_FALSE(manipulator->followsPointer);
    f.tools.mouseHover(x + 40, y);
    EXPECT_TRUE(f.samePositions(reached)) << "not following: motion moves nothing";

    // the pick sphere: a press far away starts nothing, one on the ball does
    // (the sphere's radius is 4 "Manipulator Size" lengths)
    f.tools.mouseHover(5, 5);
    EXPECT_EQ(manipulator->highlightedHandle, ManipulatorHandle::None);
    EXPECT_FALSE(f.tools.mousePress(5, 5, MouseButtonCode::Left, 0, 0, false));
    EXPECT_FALSE(manipulator->followsPointer);
    f.tools.mouseHover(x, y);
    EXPECT_EQ(manipulator->highlightedHandle, 0);
    // the press makes the first step itself, at the press point
    EXPECT_TRUE(f.tools.mousePress(x + 3, y, MouseButtonCode::Left, 0, 0, false));
    EXPECT_TRUE(manipulator->followsPointer);
    EXPECT_TRUE(f.samePositions(reached)) << "the first step after a press moves nothing";
    f.tools.mouseDrag(x + 8, y);
    // The press was at x + 3 and the drag ends at x + 8, which is 5 pixels. The difference is
    // taken from the reached height, as a new drag adds to the earlier one and doesn't replace it.
    EXPECT_NEAR(f.v(5)->z - reached[5].z, f.pixels(5), 1e-4f);
    f.tools.mouseRelease(x + 8, y);
}

TEST(ValueDrag, RightButtonReturnAndDeleteEndTheTool)
{
    ValueScene f(grid3);
    NEEDS_GL(f);
    f.select(SelectionMode::Face, {centreFace(f)});
    // Three ways to end the tool. The right press is made at (1, 1), well away from the ball, so
    // it must end the tool without hitting a handle.
    const std::function<void()> enders[] = {
        [&] { EXPECT_TRUE(f.tools.mousePress(1, 1, MouseButtonCode::Right, 0, 0, false)); },
        [&] { f.tools.returnKey(); },
        [&] { f.tools.deleteKey(); },
    };
    // Each round starts the command again, so it also shows that the tool can be restarted after
    // the previous ending. After an ending the move manipulator must be back as the first active
    // tool.
    for (const auto& end : enders) {
        f.run(ComID::InsetScale);
        ASSERT_EQ(f.active(), f.tools.insetManipulator);
        end();
        EXPECT_EQ(f.tools.activeTools.indexOf(f.tools.insetManipulator), -1);
        EXPECT_EQ(f.tools.activeTools.indexOf(f.tools.moveManipulator), 0);
    }
}

TEST(ValueDrag, LabelsShowTheAmountAsALengthOrAPlainNumber)
{
    ValueScene f(grid3);
    struct Row {
        Tool* manipulator;
        float amount;
        std::string text;
    };
    // Scale is a factor and prints as a plain number with six decimals, except that zero prints as
    // a bare 0. The other rows are lengths, so their expected text comes from the current length
    // unit and holds whichever unit is set.
    const Row rows[] = {
        {f.tools.normalScaleManipulator, 0.0f, "Local Scale: 0"},
        {f.tools.normalScaleManipulator, 0.25f, "Local Scale: 0.250000"},
        {f.tools.normalMoveManipulator, 0.5f, std::string("Local Move: ") + lengthUnit->format(0.5).text()},
        {f.tools.insetManipulator, -0.125f, std::string("Inset Scale: ") + lengthUnit->format(-0.125).text()},
        {f.tools.slideManipulator, 0.0f, std::string("Slide: ") + lengthUnit->format(0.0).text()},
    };
    for (const Row& row : rows) {
        // The amount is written straight into the shared transform set and no command is run, so
        // the label has to be derived from the set when it is asked for.
        f.set.amount = row.amount;
        // The std::string copies the characters before the temporary label dies at the end of the
        // statement; keeping the bare pointer would leave it dangling.
        EXPECT_EQ(std::string(static_cast<ValueManipulator*>(row.manipulator)->labelText().text()), row.text);
    }
}

TEST(ValueDrag, OptionNotificationMovesOnlyWhileItsManipulatorIsActive)
{
    ValueScene f(grid3);
    f.select(SelectionMode::Face, {centreFace(f)});
    UndoStack& stack = f.scene->commandManager->modelUndoStack;
    const MeshSnapshot before(f.mesh);
    f.run(ComID::InsetScale);
    ASSERT_EQ(f.active(), f.tools.insetManipulator);
    // Counted after the command ran, so the start's own undo record is already included and the
    // loop below measures just what the edits add.
    const int32_t started = stack.undoList.count;
    // started at 0, so the first edited amount records the places first
    for (const float amount : {0.25f, 0.2f}) {
        // The option holds an absolute amount, measured from the start places. 0.25 puts vertex 5
        // at x = 0.75, then 0.2 puts it at 0.8; adding the two up would give 0.55. Both edits
        // share one undo record, so the count grows by one in total.
        toolDefaults.insetAmount = amount;
        f.run(ComID::InsetOptionsChanged);
        EXPECT_EQ(f.set.amount, amount);
        EXPECT_NEAR(f.v(5)->x, 1.0f - amount, 1e-5f);
        EXPECT_EQ(stack.undoList.count, started + 1);
    }
    // The inset stays at 0.2, so vertex 5 must stay at x = 0.8 although a notification ran while a
    // value manipulator was active.
    f.run(ComID::LocalScaleOptionsChanged);
    EXPECT_NEAR(f.v(5)->x, 0.8f, 1e-5f) << "another group's notification";
    stack.undo();
    EXPECT_TRUE(before.matches(f.mesh));
    EXPECT_EQ(f.active(), f.tools.insetManipulator);
    // Moves the mesh once more after the undo, so that the tool ends with a real inset in place
    // and the late notification below has something it could wrongly change.
    toolDefaults.insetAmount = 0.25f;
    f.run(ComID::InsetOptionsChanged);

    f.tools.endTools();
    const std::vector<Point3D> ended = f.positions();
    toolDefaults.insetAmount = 0.5f;
    f.run(ComID::InsetOptionsChanged);
    EXPECT_TRUE(f.samePositions(ended));
}

TEST(ValueDrag, OneUseUndoesInItsSteps)
{
    ValueScene f(grid3);
    NEEDS_GL(f);
    // Set after the fixture zeroed the defaults and before the command runs, because the command
    // applies the default when it starts.
    toolDefaults.insetAmount = 0.1f;
    f.select(SelectionMode::Face, {centreFace(f)});
    UndoStack& stack = f.scene->commandManager->modelUndoStack;
    const MeshSnapshot before(f.mesh);
    const int32_t steps = stack.undoList.count;
    f.run(ComID::InsetScale);
    EXPECT_NEAR(f.v(5)->x, 0.9f, 1e-5f) << "the default amount at once";
    const MeshSnapshot atDefault(f.mesh);
    const int x = f.pivotX(), y = f.pivotY();
    // This hover sets the amount to 0 while the mesh keeps the default inset. Later travel is
    // therefore counted from the places at 0.1, which is why the first undo returns to atDefault
    // and not to the original mesh.
    f.tools.mouseHover(x, y);
    EXPECT_EQ(f.set.amount, 0.0f) << "the first step starts counting from 0";
    for (int dx : {20, 40, 10})
        f.tools.mouseHover(x + dx, y);
    f.tools.mouseRelease(x + 10, y);
    // A second drag in the same use: pressed on the ball and drawn 30 pixels to the right. It adds
    // no fourth undo record, so the first undo below takes back both drags together.
    f.tools.mousePress(x, y, MouseButtonCode::Left, 0, 0, false);
    f.tools.mouseDrag(x + 30, y);
    f.tools.mouseRelease(x + 30, y);
    EXPECT_EQ(stack.undoList.count, steps + 3) << "start record, default amount, the first drag";
    EXPECT_FALSE(atDefault.matches(f.mesh));

    stack.undo();
    EXPECT_TRUE(atDefault.matches(f.mesh)) << "back to where the first drag started";
    EXPECT_EQ(f.active(), f.tools.insetManipulator);
    // The second step takes back the default amount. The mesh is then as it was before the
    // command, yet the tool stays active until its start record is undone as well.
    stack.undo();
    EXPECT_TRUE(before.matches(f.mesh));
    EXPECT_EQ(f.active(), f.tools.insetManipulator);
    stack.undo();
    EXPECT_EQ(f.tools.activeTools.indexOf(f.tools.insetManipulator), -1) << "undoing the start ends the tool";
}

TEST(ValueDrag, StepThatCannotBeUnprojectedChangesNothing)
{
    ValueScene f(grid3);
    NEEDS_GL(f);
    f.select(SelectionMode::Face, {centreFace(f)});
    f.run(ComID::LocalMove);
    // Two hovers are needed for a real amount: the first records the pointer, the second moves by
    // 20 pixels. The checks below then compare against a value other than 0.
    f.tools.mouseHover(400, 300);
    f.tools.mouseHover(420, 300);
    const std::vector<Point3D> reached = f.positions();
    const float amount = f.set.amount;
    // the pivot at and behind the eye
    for (float z : {10.0f, 12.0f}) {
        // The camera looks from z = 10, so these pivots have zero and negative depth, where a
        // pixel has no usable world length. Assigning through the Point3D base replaces the
        // coordinates alone.
        static_cast<Point3D&>(*f.set.pivot) = Point3D(0.0f, 0.0f, z);
        f.tools.mouseHover(460, 300);
        EXPECT_TRUE(f.samePositions(reached)) << z;
        EXPECT_EQ(f.set.amount, amount) << z;
    }
}

// ---- Slide ------------------------------------------------------------------------

TEST(Slide, MiddleLoopOfATubeSlidesToOppositeSidesByTheSameFraction)
{
    // Eight segments and two bands give rings at z = 0, 1 and 2 with vertices 0-7, 8-15 and 16-23.
    // The selected loop is ring 1, which has a neighbour on both sides.
    ValueScene f([](Shape& s) { buildTube(s, 8, 2); });
    std::vector<Edge*> loop;
    for (int s = 0; s < 8; ++s)
        loop.push_back(ringEdge(f, 8, 1, s));
    f.selection().setSelectionMode(SelectionMode::Edge);
    Array<Geometry*> list;
    for (Edge* e : loop)
        list.append(e);
    f.selection().setSelection(list);
    f.run(ComID::Slide);
    ASSERT_EQ(f.active(), f.tools.slideManipulator);
    EXPECT_TRUE(f.set.hasSecondDirections);

    // side 2 holds the first face of the first edge
    const Face* first = loop[0]->faces[0];
    // Read from the mesh, so the test doesn't depend on the order in which the tube's faces were
    // built. The centroid lies at 1.5 or 0.5, and positive amounts lead to the ring on that side.
    const float sideA = first->centroid().z > 1.0f ? 2.0f : 0.0f;
    for (float amount : {1.0f, -1.0f, 0.25f, -0.5f}) {
        f.set.moveAlongDirections(amount);
        // With sideA = 2, an amount of 0.25 gives 1 + 1 * 0.25 = 1.25, and -0.5 gives 1 - 1 * 0.5
        // = 0.5. The amounts apply to the start places, so their order in the loop doesn't matter.
        const float expected = 1.0f + (amount > 0.0f ? sideA - 1.0f : 1.0f - sideA) * std::fabs(amount);
        for (int s = 0; s < 8; ++s)
            EXPECT_NEAR(f.v(8 + s)->z, expected, 1e-5f) << amount << " vertex " << s;
    }
    // the other rings stay; the mode cannot change while sliding
    EXPECT_EQ(f.v(0)->z, 0.0f);
    EXPECT_EQ(f.v(16)->z, 2.0f);
    f.selection().setSelectionMode(SelectionMode::Face);
    EXPECT_EQ(f.selection().mode, SelectionMode::Edge);
}

TEST(Slide, BorderLoopSlidesOneWayOnly)
{
    ValueScene f([](Shape& s) { buildTube(s, 6, 2); });
    f.selection().setSelectionMode(SelectionMode::Edge);
    Array<Geometry*> list;
    for (int s = 0; s < 6; ++s)
        list.append(ringEdge(f, 6, 0, s));
    f.selection().setSelection(list);
    f.run(ComID::Slide);
    // Ring 0 is the open end of the tube, so its edges have a face on one side only. A negative
    // amount has no edge to slide along and must leave the ring exactly in place; a positive one
    // leads towards ring 1.
    f.set.moveAlongDirections(-0.5f);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(f.v(s)->z, 0.0f);
    f.set.moveAlongDirections(0.5f);
    for (int s = 0; s < 6; ++s)
        EXPECT_NEAR(f.v(s)->z, 0.5f, 1e-5f);
}

TEST(Slide, SecondLoopIsSeededFromItsFirstEdge)
{
    // Five bands leave rings 2 and 3 between the selected rings 1 and 4, so the two loops share no
    // vertex and no face and can't pass their sides on to each other.
    ValueScene f([](Shape& s) { buildTube(s, 6, 5); });
    f.selection().setSelectionMode(SelectionMode::Edge);
    Array<Geometry*> list;
    for (int ring : {1, 4})
        for (int s = 0; s < 6; ++s)
            list.append(ringEdge(f, 6, ring, s));
    f.selection().setSelection(list);
    f.run(ComID::Slide);
    f.set.moveAlongDirections(1.0f);
    for (int ring : {1, 4}) {
        // Each loop has its own positive side, given by the first face of the edge that entered
        // the list first. At amount 1 the loop lands on the next ring: ring 4 ends at z = 5 or z =
        // 3.
        const Face* first = ringEdge(f, 6, ring, 0)->faces[0];
        const float expected = first->centroid().z > float(ring) ? float(ring + 1) : float(ring - 1);
        for (int s = 0; s < 6; ++s)
            EXPECT_NEAR(f.v(ring * 6 + s)->z, expected, 1e-5f) << "ring " << ring;
    }
}

TEST(Slide, NoEdgeOrOnlyWireEdges)
{
    ValueScene f([](Shape& s) {
        buildGrid(s, 1, 1);
        s.appendEdges(arrayOf<Vertex*>({s.vertices[0], s.vertices[3]}));
    });
    f.selection().setSelectionMode(SelectionMode::Edge);
    // Edge mode is on but nothing is selected, so the command must show its message and leave the
    // slide manipulator inactive.
    f.run(ComID::Slide);
    ASSERT_FALSE(f.popups().empty());
    EXPECT_EQ(f.popups().back(), "You must select at least one edge to use the slide command");
    EXPECT_EQ(f.tools.activeTools.indexOf(f.tools.slideManipulator), -1);

    Edge* wire = edgeJoining(f.mesh, f.v(0), f.v(3));
    ASSERT_NE(wire, nullptr);
    // The diagonal from (0, 0) to (1, 1) was appended without a face. The rest of the test depends
    // on that, since a slide direction comes from the faces beside an edge.
    ASSERT_EQ(wire->faces.count, 0);
    f.select(SelectionMode::Edge, {wire});
    const std::vector<Point3D> before = f.positions();
    f.run(ComID::Slide);
    // A wire edge is enough to start the tool, but it yields no direction, so both signs of the
    // amount leave the mesh untouched.
    EXPECT_EQ(f.active(), f.tools.slideManipulator);
    for (float amount : {0.5f, -0.5f}) {
        f.set.moveAlongDirections(amount);
        EXPECT_TRUE(f.samePositions(before));
    }
}

// ---- Inset Scale --------------------------------------------------------------------

TEST(Inset, OneQuadGrowsAlongItsDiagonalsAndItsEdgesByTheAmount)
{
    ValueScene f(grid3);
    f.select(SelectionMode::Face, {centreFace(f)});
    f.run(ComID::InsetScale);
    ASSERT_EQ(f.active(), f.tools.insetManipulator);
    // The amount is the distance the sides move, not the corners. Each side goes out by 0.1, so
    // corner (1, 1) lands on (0.9, 0.9), about 0.141 away along the diagonal.
    f.set.moveAlongDirections(0.1f);
    expectPoint(*f.v(5), Point3D(0.9f, 0.9f, 0.0f), 1e-5);
    expectPoint(*f.v(6), Point3D(2.1f, 0.9f, 0.0f), 1e-5);
    expectPoint(*f.v(10), Point3D(2.1f, 2.1f, 0.0f), 1e-5);
    expectPoint(*f.v(9), Point3D(0.9f, 2.1f, 0.0f), 1e-5);
    expectPoint(*f.v(0), Point3D(), 0.0);
    // Applied to the start places again: 1 + 0.2 = 1.2. Counted from the previous 0.9 it would be
    // 1.1.
    f.set.moveAlongDirections(-0.2f);
    expectPoint(*f.v(5), Point3D(1.2f, 1.2f, 0.0f), 1e-5);

    f.selection().setSelectionMode(SelectionMode::Vertex);
    EXPECT_EQ(f.selection().mode, SelectionMode::Face) << "the mode cannot change";
}

TEST(Inset, BlockSlidesItsMiddleBorderVerticesAlongInteriorEdges)
{
    ValueScene f([](Shape& s) { buildGrid(s, 4, 4); });
    // A 4 x 4 grid has five vertices in a row, so the index is j * 5 + i and not the j * 4 + i of
    // grid3.
    auto at = [&](int i, int j) { return f.v(j * 5 + i); };
    std::vector<Face*> block;
    for (int j : {1, 2})
        for (int i : {1, 2})
            block.push_back(faceThrough(f.mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}));
    f.select(SelectionMode::Face, {block[0], block[1], block[2], block[3]});
    f.run(ComID::InsetScale);
    f.set.moveAlongDirections(0.25f);
    // The block covers (1, 1) to (3, 3). Its corners move along both axes, the vertices halfway
    // along its sides move straight out, and (2, 2), enclosed by the four selected faces, has to
    // stay.
    expectPoint(*at(1, 1), Point3D(0.75f, 0.75f, 0.0f), 1e-5);
    expectPoint(*at(3, 3), Point3D(3.25f, 3.25f, 0.0f), 1e-5);
    expectPoint(*at(2, 1), Point3D(2.0f, 0.75f, 0.0f), 1e-5);
    expectPoint(*at(3, 2), Point3D(3.25f, 2.0f, 0.0f), 1e-5);
    expectPoint(*at(2, 3), Point3D(2.0f, 3.25f, 0.0f), 1e-5);
    expectPoint(*at(1, 2), Point3D(0.75f, 2.0f, 0.0f), 1e-5);
    expectPoint(*at(2, 2), Point3D(2.0f, 2.0f, 0.0f), 1e-6);
}

TEST(Inset, StraightCornerMovesOutAndASpikeStaysFinite)
{
    {
        ValueScene f([](Shape& s) { buildFlatFace(s, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, {}); });
        f.select(SelectionMode::Face, {f.mesh.faces[0]});
        f.run(ComID::InsetScale);
        // At (1, 0) the two neighbouring sides are parallel, so their shifted lines don't meet in
        // a single point. The corner must instead go straight out by the amount, to (1, -0.1).
        f.set.moveAlongDirections(0.1f);
        // (1, 0) is the straight corner
        const Point3D expected[] = {
            {-0.1f, -0.1f, 0.0f}, {1.0f, -0.1f, 0.0f}, {2.1f, -0.1f, 0.0f}, {2.1f, 1.1f, 0.0f}, {-0.1f, 1.1f, 0.0f}};
        for (int i = 0; i < 5; ++i)
            expectPoint(*f.v(i), expected[i], 1e-5);
    }
    {
        // Makes a triangle about 1.75 high and 100 long, whose angle at the origin is one degree.
        const float tip = 100.0f * std::tan(float(M_PI) / 180.0f);
        ValueScene f([tip](Shape& s) { buildFlatFace(s, {{0, 0}, {100, 0}, {100, tip}}, {}); });
        f.select(SelectionMode::Face, {f.mesh.faces[0]});
        f.run(ComID::InsetScale);
        f.set.moveAlongDirections(0.1f);
        const Vertex* spike = f.v(0);
        ASSERT_TRUE(std::isfinite(spike->x) && std::isfinite(spike->y));
        EXPECT_LT(spike->x, 0.0f) << "the spike grows outwards";
        // The limit is 0.1 / sin 1°, about 5.73. Shifting both sides exactly would push the tip
        // out by 0.1 / sin 0.5°, about 11.46, so the test demands a shortened move at very sharp
        // corners.
        EXPECT_LE(std::hypot(spike->x, spike->y), 0.1 / std::sin(M_PI / 180.0) + 1e-3);
    }
}

TEST(Inset, NoFaceShowsTheMessage)
{
    ValueScene f(grid3);
    f.selection().setSelectionMode(SelectionMode::Face);
    f.run(ComID::InsetScale);
    ASSERT_FALSE(f.popups().empty());
    EXPECT_EQ(f.popups().back(), "You must select at least one face to use inset scale");
    EXPECT_EQ(f.tools.activeTools.indexOf(f.tools.insetManipulator), -1);
}

// ---- Local Scale, Local Move, Local Rotate ----------------------------------------------

TEST(LocalScale, EachClusterScalesAboutItsOwnCentre)
{
    ValueScene f(grid3);
    // The two faces sit in opposite corners of the grid and share no vertex, so they form two
    // clusters with centres (0.5, 0.5) and (2.5, 2.5).
    Face* low = faceThrough(f.mesh, {f.v(0), f.v(1), f.v(5), f.v(4)});
    Face* high = faceThrough(f.mesh, {f.v(10), f.v(11), f.v(15), f.v(14)});
    f.select(SelectionMode::Face, {low, high});
    f.run(ComID::LocalScale);
    ASSERT_EQ(f.active(), f.tools.normalScaleManipulator);
    // The factor is 1 + amount. At 0.5 vertex 0 lies 0.5 * 1.5 = 0.75 from its centre on each
    // axis, at -0.25; at -1 the factor is 0 and each cluster shrinks to its centre.
    f.set.moveAlongDirections(0.5f);
    expectPoint(*f.v(0), Point3D(-0.25f, -0.25f, 0.0f), 1e-5);
    expectPoint(*f.v(15), Point3D(3.25f, 3.25f, 0.0f), 1e-5);
    f.set.moveAlongDirections(-1.0f);
    for (int i : {0, 1, 5, 4})
        expectPoint(*f.v(i), Point3D(0.5f, 0.5f, 0.0f), 1e-5);
    for (int i : {10, 11, 15, 14})
        expectPoint(*f.v(i), Point3D(2.5f, 2.5f, 0.0f), 1e-5);
    // Vertex 6 belongs to neither selected face, so it must keep its place exactly.
    expectPoint(*f.v(6), Point3D(2.0f, 1.0f, 0.0f), 0.0);
}

TEST(LocalScale, MessageOnlyInObjectModeAndALoneVertexStays)
{
    ValueScene f(grid3);
    // Runs in the mode the fixture starts in. The second run has an empty selection too, but in
    // vertex mode, and the popup count must not grow.
    f.run(ComID::LocalScale);
    ASSERT_EQ(f.popups().size(), 1u);
    EXPECT_EQ(f.popups().back(), "You must select vertices, edges, or faces to perform a local scale operation");
    f.selection().setSelectionMode(SelectionMode::Vertex);
    f.run(ComID::LocalScale);
    EXPECT_EQ(f.popups().size(), 1u) << "silent in the component modes";

    f.select(SelectionMode::Vertex, {f.v(6)});
    f.run(ComID::LocalScale);
    ASSERT_EQ(f.active(), f.tools.normalScaleManipulator);
    // A single vertex is its own centre, so even a factor of 3 leaves it where it is.
    f.set.moveAlongDirections(2.0f);
    expectPoint(*f.v(6), Point3D(2.0f, 1.0f, 0.0f), 0.0);
}

TEST(LocalMove, CubeFaceRegionMovesParallelToItself)
{
    ValueScene f([](Shape& s) { buildCube(s); });
    Face* top = faceThrough(f.mesh, {f.v(2), f.v(3), f.v(7), f.v(6)});
    ASSERT_NE(top, nullptr);
    f.select(SelectionMode::Face, {top});
    f.run(ComID::LocalMove);
    ASSERT_EQ(f.active(), f.tools.normalMoveManipulator);
    // The top corners also belong to side faces, yet they must rise the full 0.5, from y = 1 to
    // 1.5. A direction blended with the side normals would raise them by less.
    f.set.moveAlongDirections(0.5f);
    for (int i : {2, 3, 6, 7})
        EXPECT_NEAR(f.v(i)->y, 1.5f, 1e-5f) << i;
    expectPoint(*f.v(0), Point3D(-1.0f, -1.0f, -1.0f), 0.0);
}

TEST(LocalRotate, LabelChangesAndNothingMoves)
{
    ValueScene f(grid3);
    NEEDS_GL(f);
    f.select(SelectionMode::Face, {centreFace(f)});
    const std::vector<Point3D> before = f.positions();
    f.run(ComID::LocalRotate);
    ValueManipulator* manipulator = f.active();
    ASSERT_EQ(manipulator, f.tools.localRotateManipulator);
    const std::string shown = manipulator->labelText().text();
    f.tools.mouseHover(400, 300);
    // The 40 pixels of travel change the amount and with it the label, while the vertices have to
    // stay exactly where they were.
    f.tools.mouseHover(440, 300);
    EXPECT_NE(std::string(manipulator->labelText().text()), shown);
    EXPECT_TRUE(f.samePositions(before));
}

// ---- Drawing ------------------------------------------------------------------------

TEST(ValueDrawing, BallAtThePivotAndTheLabelBesideIt)
{
    ValueScene f(grid3);
    NEEDS_GL(f);
    FTTextureFont font("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
    if (font.Error())
        GTEST_SKIP() << "no view font installed";
    font.FaceSize(14, 72);
    // The global list will point at two locals of this test, so the old list is put back before
    // they go out of scope.
    const Array<TextureFont*> kept = overlayFonts;
    TextureFont entry;
    entry.font = &font;
    entry.lineHeight = int32_t(font.LineHeight());
    overlayFonts.clear();
    overlayFonts.append(&entry);

    f.select(SelectionMode::Face, {centreFace(f)});
    f.run(ComID::InsetScale);
    // Pure green, so that the pixel count below can tell the label from the ball and from the
    // black background.
    const float text[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const ColorSettings colours = colorSettings;
    std::copy(text, text + 4, colorSettings.viewportText);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    f.viewport->camera->applyProjection(kWidth, kHeight);
    f.tools.draw3D();
    glFinish();
    // Both globals are restored before the checks, as soon as the drawing is done.
    colorSettings = colours;
    overlayFonts = kept;

    const int x = f.pivotX(), y = f.pivotY();
    EXPECT_NE(f.gl.pixel(x, y) & 0xffffff, 0u) << "the ball";
    const std::vector<uint8_t> pixels = f.gl.readPixels();
    int right = 0, left = 0;
    // Searches 150 pixels to either side of the pivot. Strongly green pixels from x + 10 on count
    // as label; a single one further left would mean that the text runs over the ball.
    for (int py = y - 30; py < y + 20; ++py)
        for (int px = x - 150; px < x + 150; ++px) {
            const uint8_t* p = &pixels[size_t(py * kWidth + px) * 4];
            if (p[1] > 100 && p[0] < 50 && p[2] < 50)
                (px >= x + 10 ? right : left) += 1;
        }
    EXPECT_GT(right, 30) << "the label right of the pivot";
    EXPECT_EQ(left, 0);
}
