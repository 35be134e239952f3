// The tool, manipulator, snapping, orientation and constraint commands
// through the dispatcher: snapping toggles and holds, the manipulator kind
// and the held manipulator key, value manipulators and their records,
// constraints offered to the active tools, the frame orientation, the edit
// mode toggle, Append Polygon's direct path and the sculpting toggle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/BrushTool.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/CommandSceneFixture.h"

using namespace zarn::test;

namespace {

// A tool that also logs the constraints it is given.
class ConstrainedTool : public LoggingTool
{
public:
    using LoggingTool::LoggingTool;
    // Logs the handle number in place of constraining anything, so a test can see which tools a
    // command reached and with what value.
    void setConstraint(int handle) override { logEvent(name + " constraint " + std::to_string(handle)); }
    void constrainToScreen() override { logEvent(name + " screen"); }
};

} // namespace

TEST(ToolCommands, SnappingTogglesSwitchesAndEndsWithTheHeldKey)
{
    CommandScene f;
    struct Step {
        int comID;
        int phase;
        int mode;
    };
    // The rows run in order on one scene, and each starts from the mode the row before left.
    // Choosing the active mode again switches it off, while another mode replaces it. A short
    // Release keeps the mode and HoldRelease ends it. The Repeat row guards against a held key
    // toggling the mode off.
    const Step steps[] = {
        {ComID::GridSnapping, CommandPhase::Menu, SnappingMode::Grid},
        {ComID::GridSnapping, CommandPhase::Menu, SnappingMode::None},
        {ComID::ComponentSnapping, CommandPhase::Menu, SnappingMode::Component},
        {ComID::GridSnapping, CommandPhase::Menu, SnappingMode::Grid},
        {ComID::SurfaceSnapping, CommandPhase::Press, SnappingMode::Surface},
        {ComID::SurfaceSnapping, CommandPhase::Release, SnappingMode::Surface},
        {ComID::NoSnapping, CommandPhase::Menu, SnappingMode::None},
        {ComID::GridSnapping, CommandPhase::Press, SnappingMode::Grid},
        {ComID::GridSnapping, CommandPhase::Repeat, SnappingMode::Grid},
        {ComID::GridSnapping, CommandPhase::HoldRelease, SnappingMode::None},
    };
    for (const Step& step : steps) {
        f.run(step.comID, step.phase);
        EXPECT_EQ(snappingMode, step.mode) << step.comID << "/" << step.phase;
    }
}

TEST(ToolCommands, ManipulatorKindFollowsAndTheHeldKeyBringsTheOldToolBack)
{
    CommandScene f;
    SceneToolManager& tools = *f.scene->toolManager;
    // Each row is a command number and the kind it must set. The active tool is then looked up by
    // that kind, so the kind and the tool cannot drift apart.
    const int kinds[][2] = {{53, 0}, {55, 1}, {54, 2}, {52, 3}, {304, 4}, {265, 5}};
    for (const auto& row : kinds) {
        f.run(row[0]);
        EXPECT_EQ(tools.manipulatorKind, row[1]) << row[0];
        ASSERT_EQ(tools.activeTools.count, 1);
        EXPECT_EQ(tools.activeTools[0], tools.manipulatorOfKind(row[1]));
    }

    // the first persistent tool is remembered and comes back after a hold
    LoggingTool held{"held", true};
    // The double becomes the lone active tool, and it is persistent. The press must therefore
    // remember it in place of Move, and the hold release must bring this very tool back.
    tools.activeTools.clear();
    tools.activeTools.append(&held);
    f.run(ComID::RotateManipulatorTool, CommandPhase::Press);
    EXPECT_EQ(tools.manipulatorKind, ManipulatorKind::Rotate);
    EXPECT_EQ(tools.defaultTool, &held);
    f.run(ComID::RotateManipulatorTool, CommandPhase::HoldRelease);
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], &held);
    tools.defaultTool = tools.moveManipulator;
}

TEST(ToolCommands, ConstraintsReachEveryActiveTool)
{
    CommandScene f;
    ConstrainedTool first{"a"}, second{"b"};
    f.scene->toolManager->activeTools.append(&first);
    f.scene->toolManager->activeTools.append(&second);
    // Move is taken out so that the two doubles are the only active tools, with the first of them
    // at the front of the list.
    f.scene->toolManager->activeTools.removeValue(f.scene->toolManager->moveManipulator);
    // Each row is a command number and the handle number that the tools must receive; the handles
    // do not follow the order of the commands.
    const int handles[][2] = {{206, 0}, {207, 1}, {208, 2}, {209, 4}, {210, 5}, {211, 6}, {212, 3}};
    for (const auto& row : handles) {
        eventLog().clear();
        f.run(row[0]);
        const std::string h = std::to_string(row[1]);
        // Both tools get the constraint, but the release goes to the first one alone. Its position
        // is -1,-1 when the command is run without one.
        EXPECT_EQ(eventLog(), (std::vector<std::string>{"a constraint " + h, "b constraint " + h, "a release -1,-1"}))
            << row[0];
    }
    eventLog().clear();
    f.run(ComID::ConstrainToScreen);
    // The end of a hold sets no new constraint. It just releases the first tool, at the position
    // passed with the command, here 5,7.
    f.commands.runCommand(ComID::ConstrainToXAxis, "", CommandPhase::HoldRelease, 5, 7);
    EXPECT_EQ(eventLog(), (std::vector<std::string>{"a screen", "b screen", "a release -1,-1", "a release 5,7"}));
}

TEST(ToolCommands, ValueManipulatorsRecordTheStartAndAnAmountOtherThanZero)
{
    CommandScene f;
    SceneToolManager& tools = *f.scene->toolManager;
    // The defaults are global, so the whole struct is copied here and put back at the end.
    const ToolDefaults saved = toolDefaults;

    // a manipulator that refuses: no record, the tools stay
    LoggingTool refusing{"refusing"};
    refusing.starts = false;
    Tool* const own = tools.normalMoveManipulator;
    // The command starts whatever tool the manager holds in this slot, so the double takes the
    // place of the real manipulator. The original is kept in own and returned at the end.
    tools.normalMoveManipulator = &refusing;
    f.run(ComID::LocalMove);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
    EXPECT_EQ(tools.activeTools.indexOf(&refusing), -1);

    LoggingTool localMove{"local move"};
    tools.normalMoveManipulator = &localMove;
    toolDefaults.localMoveAmount = 0.0f;
    f.run(ComID::LocalMove);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    ASSERT_EQ(tools.activeTools.count, 1);
    EXPECT_EQ(tools.activeTools[0], &localMove);
    EXPECT_EQ(f.window.titles.size(), 1u);

    // undoing the start ends the tool
    f.run(ComID::Undo);
    EXPECT_EQ(tools.activeTools.indexOf(&localMove), -1);

    // The stack is empty again after the Undo. An amount of 0.5 adds the start record and a
    // recorded move, giving 2, where the amount of 0 gave 1.
    toolDefaults.localMoveAmount = 0.5f;
    f.run(ComID::LocalMove);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 2);
    // Ends the double while it is still in the slot, so that it is no longer active once the real
    // manipulator returns.
    tools.endTools();
    tools.normalMoveManipulator = own;
    toolDefaults = saved;
}

TEST(ToolCommands, OrientationCommandsAndAutoOrientPressedTwice)
{
    CommandScene f;
    TransformSet& set = *f.scene->toolManager->transformSet;
    set.axisMode = AxisMode::Normal;
    // Turns the X axis away from world X, so that the checks can pass only if the command really
    // sets the axes. The set's own axis mode must survive this one-time orientation.
    set.axisX->x = 0.0f;
    set.axisX->y = 1.0f;
    f.run(ComID::OrientManipulatorToWorld);
    EXPECT_FLOAT_EQ(set.axisX->x, 1.0f);
    EXPECT_FLOAT_EQ(set.axisX->y, 0.0f);
    EXPECT_FLOAT_EQ(set.axisY->y, 1.0f);
    EXPECT_EQ(set.axisMode, AxisMode::Normal);

    // The expected mode after the first and after the second press. World and Normal switch to
    // each other when pressed again; the other three stay as they are.
    const struct {
        int comID;
        int first;
        int second;
    } rows[] = {{ComID::AutoOrientManipToWorld, AxisMode::World, AxisMode::Normal},
                {ComID::AutoOrientManipToNormal, AxisMode::Normal, AxisMode::World},
                {ComID::AutoOrientManipToObject, AxisMode::Object, AxisMode::Object},
                {ComID::AutoOrientManipOff, AxisMode::Off, AxisMode::Off},
                {ComID::AutoOrientManipStandard, AxisMode::Standard, AxisMode::Standard}};
    for (const auto& row : rows) {
        // Every row starts from Standard, so the mode left by the row before cannot count as a
        // first press.
        set.axisMode = AxisMode::Standard;
        f.run(row.comID);
        EXPECT_EQ(set.axisMode, row.first) << row.comID;
        f.run(row.comID);
        EXPECT_EQ(set.axisMode, row.second) << row.comID;
    }
}

TEST(ToolCommands, EditModeNeedsSomethingToMoveAndLeavesTheFrameOnTheObject)
{
    CommandScene f;
    ASSERT_FALSE(manipulatorEditMode);
    // With nothing selected there is nothing to move, so the toggle leaves the mode off.
    f.run(ComID::ManipulatorEditModeToggle);
    EXPECT_FALSE(manipulatorEditMode);

    f.select({&f.a});
    f.run(ComID::ManipulatorEditModeToggle);
    EXPECT_TRUE(manipulatorEditMode);
    TransformSet& set = *f.scene->toolManager->transformSet;
    // In edit mode the frame is moved and not the object. Leaving the mode must hand the new pivot
    // over, so the object's origin ends at x = 5.
    set.pivot->x = 5.0f;
    f.run(ComID::ManipulatorEditModeToggle);
    EXPECT_FALSE(manipulatorEditMode);
    EXPECT_FLOAT_EQ(f.a.axisOrigin.x, 5.0f);

    // the two flags
    const bool repositioning = manipRepositioningEnabled;
    const bool show = viewToggles.showManipulators;
    f.run(ComID::EnableManipRepositioningToggle);
    f.run(ComID::ShowManipulatorToggle);
    EXPECT_NE(manipRepositioningEnabled, repositioning);
    EXPECT_NE(viewToggles.showManipulators, show);
    manipRepositioningEnabled = repositioning;
    viewToggles.showManipulators = show;
}

TEST(ToolCommands, AppendPolygonBuildsDirectlyOnlyFromThreeVerticesInVertexMode)
{
    CommandScene f;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    // an open cube: its rim can take a face
    f.a.deleteFaces(arrayOf<Face*>({f.a.faces[0]}));
    // Counted after the deletion, so every later comparison is with the open cube.
    const int faces = f.a.faces.count;

    selection.mode = SelectionMode::Face;
    f.run(ComID::AppendPolygon);
    EXPECT_EQ(f.a.faces.count, faces);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);

    selection.mode = SelectionMode::Vertex;
    f.a.flags |= ElementFlags::Selected;
    // Two vertices cannot make a face, so this run adds none. The third vertex below is what opens
    // the direct path.
    for (int i = 0; i < 2; ++i)
        f.a.vertices[i]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    f.run(ComID::AppendPolygon);
    EXPECT_EQ(f.a.faces.count, faces);
    f.a.vertices[2]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.vertexList.count, 3);
    f.run(ComID::AppendPolygon);
    EXPECT_EQ(f.a.faces.count, faces + 1);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    // the polygon tool the second run started takes Undo for its points
    f.run(ComID::Undo);
    EXPECT_EQ(f.a.faces.count, faces + 1);
    // While the polygon tool is active it takes the Undo for itself. Once it has ended, the same
    // command reaches the model's stack and removes the new face.
    f.scene->toolManager->endTools();
    f.run(ComID::Undo);
    EXPECT_EQ(f.a.faces.count, faces);
}

TEST(ToolCommands, PaintDisplacementPressedAgainEndsSculpting)
{
    CommandScene f;
    SceneToolManager& tools = *f.scene->toolManager;
    f.run(ComID::PaintDisplacement);
    EXPECT_GE(tools.activeTools.indexOf(tools.displacementTool), 0);
    f.run(ComID::PaintDisplacement);
    EXPECT_EQ(tools.activeTools.indexOf(tools.displacementTool), -1);
    ASSERT_EQ(tools.activeTools.count, 1);
    // The second press leaves no empty list: the default tool comes back as the single active one.
    EXPECT_EQ(tools.activeTools[0], tools.defaultTool);
}

TEST(ToolCommands, LocalRotateTakesTheHoveredFaceOnlyWithoutASelection)
{
    CommandScene f;
    SceneSelectionManager& selection = *f.scene->selectionManager;
    TransformSet& set = *f.scene->toolManager->transformSet;
    selection.mode = SelectionMode::Face;
    f.a.flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    selection.hoverShape = &f.a;
    // Hovering is set by hand, with a shape selected but no face. In that state the face under the
    // pointer stands in for the selection.
    selection.hoverFace = f.a.faces[2];
    f.run(ComID::LocalRotate);
    ASSERT_EQ(set.selectedFaces.count, 1);
    EXPECT_EQ(set.selectedFaces[0], f.a.faces[2]);
    EXPECT_EQ(set.vertices.count, 0) << "the manipulator's activation empties the vertices to move";
    EXPECT_EQ(f.scene->toolManager->activeTools.indexOf(f.scene->toolManager->localRotateManipulator), 0);

    // with a face selected the set keeps the selection
    f.a.faces[4]->flags |= ElementFlags::Selected;
    // The hovered face is still faces[2], so finding faces[4] in the set shows that a real
    // selection takes precedence over hovering.
    selection.selectionChanged(true);
    f.run(ComID::LocalRotate);
    ASSERT_EQ(set.selectedFaces.count, 1);
    EXPECT_EQ(set.selectedFaces[0], f.a.faces[4]);
    f.scene->toolManager->endTools();
}
