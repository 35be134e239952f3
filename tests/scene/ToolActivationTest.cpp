// The choice of the standard manipulator, the start and end of single tools
// with their undo record, and the placement and numerical sizing of the
// manipulator frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/tools/BrushTool.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/SelectionFixtures.h"
#include "tests/support/scene/ToolDoubles.h"

using namespace zarn::test;

namespace {

// Checks how the tool manager picks the active manipulator, starts and ends single tools, and
// places and resizes the manipulator frame. Most tests fill the active list directly with real
// tools and recording doubles, call the manager, and read the outcome from the active list, the
// remembered default tool and a log shared by the doubles. Tests of undo and held keys use the
// command scene instead, where the dispatcher and undo stack take part. Selection flags are set by
// hand, so the selection must be notified before the transform set is used. Globals and manager
// slots that a test replaces have to be put back before it ends.
struct ToolScene : SelectionScene {
    SceneToolManager& tools = *scene->toolManager;
    // One log for every double of a test, so the order of calls across different tools can be
    // compared and not just the calls of one tool.
    std::vector<std::string> log;

    // Swaps the list without activating or deactivating a tool and without touching the default
    // tool or the kind. The log therefore holds just what the manager does afterwards.
    void use(std::initializer_list<Tool*> list)
    {
        tools.activeTools.clear();
        for (Tool* tool : list)
            tools.activeTools.append(tool);
    }
    // The doubles are locals declared after the fixture, so they are already destroyed when this
    // runs. Emptying the list calls none of them and leaves the manager with a tool of its own.
    ~ToolScene() { use({tools.moveManipulator}); }

    // Exactly these vertices of the cube are selected, in vertex mode.
    void selectVertices(Shape& shape, std::initializer_list<int> indices)
    {
        selection().setSelectionMode(SelectionMode::Vertex);
        for (int i : indices)
            shape.vertices[i]->flags |= ElementFlags::Selected;
        // Setting the flags does not refresh the selection's lists. This call must come after the
        // loop, or the vertices to move would be those of the earlier selection.
        selection().selectionChanged(true);
    }
    // Copies the coordinates, so a position kept before an operation does not follow the vertex
    // when it moves.
    Point3D at(const Vertex* v) const { return Point3D(v->x, v->y, v->z); }
};

} // namespace

TEST(ToolActivation, ConstructionStartsWithMoveAsTheOnlyTool)
{
    ToolScene f;
    ASSERT_EQ(f.tools.activeTools.count, 1);
    EXPECT_EQ(f.tools.activeTools[0], f.tools.moveManipulator);
    EXPECT_EQ(f.tools.defaultTool, f.tools.moveManipulator);
    EXPECT_EQ(f.tools.manipulatorKind, ManipulatorKind::Move);
    const Tool* order[] = {f.tools.moveManipulator,   f.tools.noneManipulator, f.tools.scaleManipulator,
                           f.tools.rotateManipulator, f.tools.snapManipulator, f.tools.universalManipulator};
    ASSERT_EQ(f.tools.standardManipulators.count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.tools.standardManipulators[i], order[i]);
        EXPECT_TRUE(f.tools.standardManipulators[i]->isPersistent());
        // All six work on one transform set, so changing the manipulator keeps the same frame and
        // the same vertices to move.
        EXPECT_EQ(f.tools.standardManipulators[i]->transformSet, f.tools.transformSet);
    }
    // The manipulator for None is of the translate type with its hidden flag set. The active list
    // can thus keep a real tool while nothing is drawn.
    EXPECT_TRUE(static_cast<TranslateManipulator*>(f.tools.noneManipulator)->hidden);
    EXPECT_FALSE(static_cast<TranslateManipulator*>(f.tools.moveManipulator)->hidden);
    EXPECT_FALSE(f.tools.bevelManipulator->isPersistent());
    EXPECT_EQ(f.tools.displacementTool->transformSet, nullptr);
}

TEST(ToolActivation, ManipulatorKindReplacesTheLoneToolOrTheStandardOnes)
{
    ToolScene f;
    RecordingTool scale{f.log, "scale", true}, valueTool{f.log, "value"}, other{f.log, "other"};
    // Puts the double in the manager's scale slot, so that choosing Scale brings in a tool whose
    // calls are logged. The slot must be filled before the kind is set.
    StandIn standIn(f.tools, f.tools.scaleManipulator, &scale);

    // from the lone Move manipulator: deactivated, no selection notice
    f.tools.needsRedrawFlag = false;
    f.tools.setManipulatorKind(ManipulatorKind::Scale);
    EXPECT_EQ(f.log, std::vector<std::string>{});
    ASSERT_EQ(f.tools.activeTools.count, 1);
    EXPECT_EQ(f.tools.activeTools[0], &scale);
    EXPECT_EQ(f.tools.defaultTool, f.tools.moveManipulator);
    EXPECT_EQ(f.tools.manipulatorKind, ManipulatorKind::Scale);
    EXPECT_TRUE(f.tools.needsRedrawFlag);

    // from a lone value manipulator: deactivated, the selection notified
    f.use({&valueTool});
    f.tools.setManipulatorKind(ManipulatorKind::Scale);
    EXPECT_EQ(f.log, (std::vector<std::string>{"value deactivate", "scale selection"}));
    EXPECT_EQ(f.tools.defaultTool, f.tools.moveManipulator) << "no persistent tool to remember";

    // from several: only standard manipulators leave, undeactivated; the
    // new one comes last
    f.log.clear();
    f.use({f.tools.rotateManipulator, &other, f.tools.moveManipulator, &valueTool});
    f.tools.setManipulatorKind(ManipulatorKind::Scale);
    // The two tools that stay are notified in their list order, then the new one. The leaving
    // Rotate and Move are real tools and write no log; their absence from the active list is
    // checked below.
    EXPECT_EQ(f.log, (std::vector<std::string>{"other selection", "value selection", "scale selection"}));
    ASSERT_EQ(f.tools.activeTools.count, 3);
    EXPECT_EQ(f.tools.activeTools[0], &other);
    EXPECT_EQ(f.tools.activeTools[1], &valueTool);
    EXPECT_EQ(f.tools.activeTools[2], &scale);
    // Rotate and Move were both active and persistent. The one standing first in the list is
    // remembered.
    EXPECT_EQ(f.tools.defaultTool, f.tools.rotateManipulator);

    // None leaves a manipulator that draws nothing
    f.tools.setManipulatorKind(ManipulatorKind::None);
    EXPECT_EQ(f.tools.manipulatorKind, ManipulatorKind::None);
    EXPECT_EQ(f.tools.activeTools[f.tools.activeTools.count - 1], f.tools.noneManipulator);
}

TEST(ToolActivation, KindIsThatOfTheFirstManipulatorInPriorityOrder)
{
    ToolScene f;
    RecordingTool other{f.log, "other"};
    SceneToolManager& t = f.tools;
    struct Case {
        std::vector<Tool*> active;
        int kind;
    };
    // The winner stands behind the other manipulators, so taking the kind of the first active tool
    // would fail: Universal, Scale, Snap must give Snap. A list without any manipulator gives
    // None, the same kind as the hidden manipulator.
    const Case cases[] = {
        {{t.universalManipulator, t.moveManipulator}, ManipulatorKind::Move},
        {{t.scaleManipulator, t.noneManipulator}, ManipulatorKind::None},
        {{t.universalManipulator, t.scaleManipulator, t.snapManipulator}, ManipulatorKind::Snap},
        {{t.scaleManipulator, t.rotateManipulator}, ManipulatorKind::Rotate},
        {{t.universalManipulator, t.scaleManipulator}, ManipulatorKind::Scale},
        {{&other, t.universalManipulator}, ManipulatorKind::Universal},
        {{&other}, ManipulatorKind::None},
    };
    for (const Case& c : cases) {
        t.activeTools.clear();
        for (Tool* tool : c.active)
            t.activeTools.append(tool);
        t.updateManipulatorKind();
        EXPECT_EQ(t.manipulatorKind, c.kind) << c.kind;
    }
}

TEST(ToolActivation, SingleToolsStartAloneAndEndToTheDefault)
{
    ToolScene f;
    RecordingTool bevel{f.log, "bevel"}, other{f.log, "other"};
    StandIn standIn(f.tools, f.tools.bevelManipulator, &bevel);

    // a refused start keeps the tools and still asks for a redraw
    bevel.starts = false;
    f.use({&other, f.tools.rotateManipulator});
    f.tools.needsRedrawFlag = false;
    f.tools.startBevel();
    EXPECT_EQ(f.log, (std::vector<std::string>{"bevel activate"}));
    EXPECT_EQ(f.tools.activeTools.count, 2);
    EXPECT_EQ(f.tools.defaultTool, f.tools.moveManipulator);
    EXPECT_TRUE(f.tools.needsRedrawFlag);

    bevel.starts = true;
    f.log.clear();
    f.tools.startBevel();
    // The new tool is activated before the old ones are deactivated. This order is what lets a
    // refused start leave the running tools untouched.
    EXPECT_EQ(f.log, (std::vector<std::string>{"bevel activate", "other deactivate"}));
    ASSERT_EQ(f.tools.activeTools.count, 1);
    EXPECT_EQ(f.tools.activeTools[0], &bevel);
    EXPECT_EQ(f.tools.defaultTool, f.tools.rotateManipulator);

    // the polygon tool enters first, then is activated; Escape or the end of
    // the tools brings the remembered manipulator back
    f.use({f.tools.scaleManipulator});
    f.tools.startAppendPolygonTool();
    ASSERT_EQ(f.tools.activeTools.count, 1);
    EXPECT_EQ(f.tools.activeTools[0], f.tools.appendPolygonTool);
    f.tools.endTools();
    ASSERT_EQ(f.tools.activeTools.count, 1);
    EXPECT_EQ(f.tools.activeTools[0], f.tools.scaleManipulator);
}

TEST(ToolActivation, UndoingTheStartRecordEndsTheToolAndRedoDoesNotRestartIt)
{
    CommandScene f;
    SceneToolManager& tools = *f.scene->toolManager;
    const float savedAmount = toolDefaults.slideAmount;
    f.scene->selectionManager->setSelectionMode(SelectionMode::Edge);
    f.scene->selectionManager->setSelection(arrayOf<Geometry*>({f.a.edges[0]}));

    // With an amount of zero the start is the sole record, even though a move was asked for.
    toolDefaults.slideAmount = 0.0f;
    tools.startSlide(true);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    EXPECT_EQ(tools.activeTools[0], tools.slideManipulator);
    EXPECT_EQ(f.window.titles.size(), 1u) << "the first change marks the title";
    f.run(ComID::Undo);
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], tools.moveManipulator);
    // Redo applies the start record again but must not bring the tool back, so Move stays active.
    f.run(ComID::Redo);
    EXPECT_EQ(tools.activeTools[0], tools.moveManipulator);

    // an amount, and with it a recorded move, only with withMove
    toolDefaults.slideAmount = 0.3f;
    tools.startSlide(false);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 2);
    tools.startSlide(true);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 4);
    tools.endTools();
    toolDefaults.slideAmount = savedAmount;
}

TEST(ToolActivation, HeldManipulatorKeyRunsTheOldOneBackThroughTheCommands)
{
    CommandScene f;
    SceneToolManager& tools = *f.scene->toolManager;
    f.run(ComID::RotateManipulatorTool, CommandPhase::Press);
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], tools.rotateManipulator);
    // A repeat while the key is held must change nothing. If it counted as a new press, Rotate
    // would be remembered as the old tool and the release could not bring Move back.
    f.run(ComID::RotateManipulatorTool, CommandPhase::Repeat);
    f.run(ComID::RotateManipulatorTool, CommandPhase::HoldRelease);
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], tools.moveManipulator);
}

TEST(ToolActivation, OrientManipulatorSetsTheAxesOnce)
{
    ToolScene f;
    TransformSet& set = f.transformSet();
    // the +X face of cube A selected
    f.selection().setSelectionMode(SelectionMode::Face);
    Face* side = nullptr;
    // Stops at the first face whose corners all have positive x. On the cube that is the +X side,
    // as any other face has corners at negative x too.
    for (int32_t i = 0; i < f.cubeA.faces.count && !side; ++i) {
        Face* face = f.cubeA.faces[i];
        bool plusX = true;
        for (int32_t c = 0; c < face->corners.count; ++c)
            plusX = plusX && face->corners[c].vertex->x > 0.0f;
        if (plusX)
            side = face;
    }
    ASSERT_NE(side, nullptr);
    // Given by hand, so the expected axis does not depend on a recompute of the cube.
    side->normal = Point3D(1, 0, 0);
    side->flags |= ElementFlags::Selected;
    f.selection().selectionChanged(true);
    set.axisMode = AxisMode::Off;

    // from a frame turned about Z, each mode gives its Y axis
    struct Case {
        int mode;
        Point3D y;
    };
    const Case cases[] = {{0, Point3D(0, 1, 0)}, {1, Point3D(0, 1, 0)}, {2, Point3D(0, 1, 0)}, {3, Point3D(1, 0, 0)}};
    for (const Case& c : cases) {
        // Turns the frame away again before each case, so no mode can pass on the axes left by the
        // one before. The expected Y is world up for the first three modes and the face's normal
        // for the last. The dirty flag is cleared for the same reason.
        set.axesFromNormal(Point3D(0, 0, 1));
        f.scene->applicationManager->numericWindowsDirty = false;
        f.tools.orientManipulator(c.mode);
        EXPECT_NEAR(set.axisY->x, c.y.x, 1e-5) << c.mode;
        EXPECT_NEAR(set.axisY->y, c.y.y, 1e-5) << c.mode;
        EXPECT_NEAR(set.axisY->z, c.y.z, 1e-5) << c.mode;
        EXPECT_EQ(set.axisMode, AxisMode::Off) << "the set keeps its own mode";
        EXPECT_TRUE(f.scene->applicationManager->numericWindowsDirty);
    }
}

TEST(ToolActivation, PivotPointFollowsTheSculptingTool)
{
    ToolScene f;
    f.selectVertices(f.cubeB, {0});
    const Point3D corner = f.at(f.cubeB.vertices[0]);
    EXPECT_EQ(f.tools.pivotPoint().x, corner.x);
    struct CentredBrushTool : BrushTool {
        Point3D brushCentrePoint() const override { return Point3D(4, 5, 6); }
    } sculpting;
    BrushTool* kept = f.tools.displacementTool;
    // The double has to be both the manager's sculpting tool and the active one for its centre to
    // be used. It is destroyed before the fixture, so it leaves the active list and the slot at
    // the end of the test.
    f.tools.displacementTool = &sculpting;
    f.use({&sculpting});
    EXPECT_EQ(f.tools.pivotPoint().y, 5.0f);
    f.use({f.tools.moveManipulator});
    f.tools.displacementTool = kept;
}

TEST(ToolActivation, ExtentAlongAnAxisScalesFromTheStartState)
{
    struct Case {
        const char* name;
        float size;
        float weight; // of the vertices on the +X side
        bool editMode;
        float result;
        float plusX, minusX; // the x of a vertex on each side afterwards
    };
    // The cube spans x from -1 to 1, so its extent is 2 and a size of 4 scales by 2. With weight
    // 0.5 the +X side goes half the way from 1 to 2 and stops at 1.5, while the other side reaches
    // -2. The returned extent is the one achieved, 3.5, not the 4 asked for.
    const Case cases[] = {
        {"the same size leaves every vertex", 2.0f, 1.0f, false, 2.0f, 1.0f, -1.0f},
        {"double size", 4.0f, 1.0f, false, 4.0f, 2.0f, -2.0f},
        {"double size under soft weights", 4.0f, 0.5f, false, 3.5f, 1.5f, -2.0f},
        {"edit mode only measures", 4.0f, 1.0f, true, 2.0f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolScene f;
        f.selectVertices(f.cubeA, {0, 1, 2, 3, 4, 5, 6, 7});
        Vertex* plus = nullptr;
        Vertex* minus = nullptr;
        for (int32_t i = 0; i < f.cubeA.vertices.count; ++i) {
            Vertex* v = f.cubeA.vertices[i];
            if (v->x > 0.0f) {
                v->weight = c.weight;
                plus = v;
            } else {
                minus = v;
            }
        }
        manipulatorEditMode = c.editMode;
        const float extent = f.tools.setExtentAlongAxis(Point3D(), Point3D(1, 0, 0), c.size);
        // The edit mode is a global and is cleared straight after the call, so it cannot affect
        // the next case.
        manipulatorEditMode = false;
        EXPECT_NEAR(extent, c.result, 1e-5);
        EXPECT_NEAR(plus->x, c.plusX, 1e-5);
        EXPECT_NEAR(minus->x, c.minusX, 1e-5);
        // The square accepts corners at y = 1 and y = -1 alike, since the loop keeps whichever
        // vertex came last.
        EXPECT_NEAR(plus->y * plus->y, 1.0f, 1e-5) << "other axes keep their size";
        for (int32_t i = 0; i < f.cubeA.vertices.count; ++i)
            f.cubeA.vertices[i]->weight = 1.0f;
    }
}

TEST(ToolActivation, ZeroExtentLeavesTheSetAsItIs)
{
    ToolScene f;
    // the four vertices of one side share their x
    f.selectVertices(f.cubeA, {0});
    for (int32_t i = 0; i < f.cubeA.vertices.count; ++i)
        if (f.cubeA.vertices[i]->x == f.cubeA.vertices[0]->x)
            f.cubeA.vertices[i]->flags |= ElementFlags::Selected;
    f.selection().selectionChanged(true);
    TransformSet& set = f.transformSet();
    set.storeStartState();
    // Resizing works from the start positions, so this later move shows whether they were written
    // back. With an extent of 0 there is no scale factor for a size of 3; the call must return 0
    // before it touches a vertex, or the 0.25 would be lost.
    set.vertices[0]->y += 0.25f; // moved since the start state
    const Point3D before = f.at(set.vertices[0]);
    EXPECT_EQ(f.tools.setExtentAlongAxis(Point3D(), Point3D(1, 0, 0), 3.0f), 0.0f);
    EXPECT_EQ(f.at(set.vertices[0]).y, before.y);
    EXPECT_EQ(f.at(set.vertices[0]).x, before.x);
}

TEST(ToolActivation, TransformUndoRecordsFrameAndVerticesInOneStep)
{
    CommandScene f;
    SceneToolManager& tools = *f.scene->toolManager;
    f.select({&f.b});
    TransformSet& set = *tools.transformSet;
    // Must come before the change, as it records the state that Undo returns to. It also stores
    // the start positions, one for each vertex in the set.
    tools.pushTransformUndo(true, true);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    EXPECT_EQ(set.startPositions.count, set.vertices.count);

    // a move of the object and its frame comes back in one undo
    const Point3D axisBefore(f.b.axisY.x, f.b.axisY.y, f.b.axisY.z);
    set.rotate(Point3D(), Point3D(0, 0, 1), false, 90.0f);
    f.run(ComID::Undo);
    EXPECT_NEAR(f.b.axisY.x, axisBefore.x, 1e-5);
    EXPECT_NEAR(f.b.axisY.y, axisBefore.y, 1e-5);
}
