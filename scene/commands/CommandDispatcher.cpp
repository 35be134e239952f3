/*
 * Turns a command id and a phase into action on the scene. runCommand wraps executeCommand, which
 * announces the command, offers it to the active tools, refuses some commands in UV space, and
 * then runs either a phase table or the case installed for the id. Cases are plain function
 * pointers in CommandCaseTable, filled through installCommandCases; an empty slot reads as null
 * and its command does nothing. The remaining SceneCommandManager methods keep the undo stack and
 * the window title in step and swap the active tools, a list the hold-release table rewrites too.
 */
#include "scene/commands/CommandDispatcher.h"

#include "core/String.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/undo/UndoCommand.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

// Upper bound used by showsStatus: for ids above it, such as the mouse bindings from 9001,
// executeCommand shows no status text and leaves lastComID alone.
constexpr int32_t lastStatusComID = 310;
// Index handed to setViewportLayout by showUVViews, which fills in the cameras only if the layout
// it gets has exactly three viewports.
constexpr int32_t threeViewRightLayoutIndex = 4;

template <size_t N>
bool listed(const int32_t (&ids)[N], int32_t comID)
{
    for (int32_t id : ids)
        if (id == comID)
            return true;
    return false;
}

// Recreate-UV commands that bring up the UV views first.
constexpr int32_t kRecreateUVCommands[] = {ComID::RecreateUVsUsingXYZCoords, ComID::RecreateUVsPerFace,
                                           ComID::RecreateUVsUsingPlanarRegions, ComID::RecreateUVsUsingLSCMUnwrapping};

// Commands that build or change model topology: refused in UV space.
constexpr int32_t kRefusedInUVSpace[] = {ComID::Array,
                                         ComID::Instance,
                                         ComID::Extrude,
                                         ComID::Bevel,
                                         ComID::AppendPolygon,
                                         ComID::AppendEdges,
                                         ComID::SplitLoop,
                                         ComID::Triangulate,
                                         ComID::Subdivide,
                                         ComID::RefineControlMesh,
                                         ComID::Unsubdivide,
                                         ComID::BooleanSubtract,
                                         ComID::BooleanCombine,
                                         ComID::BooleanIntersect,
                                         ComID::Duplicate,
                                         ComID::Shell,
                                         ComID::MirrorGeometry,
                                         ComID::EdgeTool,
                                         ComID::PolygonTool,
                                         ComID::ClearHigherSubdivision,
                                         ComID::Circle,
                                         ComID::Cone,
                                         ComID::Torus,
                                         ComID::Sphere,
                                         ComID::Arc,
                                         ComID::Grid,
                                         ComID::Cube,
                                         ComID::Cylinder,
                                         ComID::LatheObject,
                                         ComID::ExtrusionObject,
                                         ComID::PathExtrusionObject,
                                         ComID::SpinEdge,
                                         ComID::Cut,
                                         ComID::AddLight,
                                         ComID::Bridge,
                                         ComID::TopologyTool,
                                         ComID::FillHole,
                                         ComID::SurfaceTool,
                                         ComID::Divide};
const char* const kUVSpaceRefusal = "You cannot perform that operation in UV space";

// Release (phase 4): the active tools hear of the key release.
constexpr int32_t kKeyReleaseToTools[] = {ComID::Extrude,   ComID::Bevel,      ComID::Shell,      ComID::Orient,
                                          ComID::LocalMove, ComID::InsetScale, ComID::LocalScale, ComID::Slide};

// HoldRelease (phase 3).
constexpr int32_t kHoldEndsTools[] = {ComID::Extrude,    ComID::Bevel,      ComID::SplitLoop, ComID::Shell,
                                      ComID::Merge,      ComID::Orient,     ComID::Cut,       ComID::LocalMove,
                                      ComID::InsetScale, ComID::LocalScale, ComID::Slide,     ComID::PaintDisplacement};
// These tools get returnKey before endTools, so the pending work is handed over while the tools
// are still active.
constexpr int32_t kHoldBuildsThenEnds[] = {ComID::AppendPolygon, ComID::AppendEdges, ComID::EdgeTool,
                                           ComID::PolygonTool, ComID::SurfaceTool};
// Releasing one of these held keys drops the whole active tool list and puts back defaultTool, the
// tool replaceActiveTools remembered.
constexpr int32_t kHoldRestoresDefaultTool[] = {ComID::UniversalManipulatorTool, ComID::MoveManipulatorTool,
                                                ComID::RotateManipulatorTool,    ComID::ScaleManipulatorTool,
                                                ComID::NoManipulatorTool,        ComID::SnapManipulatorTool};
constexpr int32_t kHoldReleasesConstraint[] = {
    ComID::ConstrainToXAxis,   ComID::ConstrainToYAxis,   ComID::ConstrainToZAxis, ComID::ConstrainToXYPlane,
    ComID::ConstrainToYZPlane, ComID::ConstrainToXZPlane, ComID::ConstrainFree,    ComID::ConstrainToScreen};
constexpr int32_t kHoldEndsSnapping[] = {ComID::SurfaceSnapping, ComID::ComponentSnapping, ComID::GridSnapping};
// These commands are run a second time, in phase Menu, when the held key is let go.
constexpr int32_t kHoldTogglesBack[] = {ComID::SingleViewLayout, ComID::ShowButtonsToggle,
                                        ComID::ShowViewportImagesToggle};
// The hold release of Subdivide, Unsubdivide and Toggle Current Subdivision
// runs the case of the opposite step (the toggle is its own opposite).
struct OppositeStep {
    int32_t comID;
    int32_t opposite;
};
// Each comID stands here once, so the loop in runHoldReleaseTable runs at most one case per
// release.
constexpr OppositeStep kHoldRunsOpposite[] = {{ComID::Subdivide, ComID::Unsubdivide},
                                              {ComID::Unsubdivide, ComID::Subdivide},
                                              {ComID::ToggleCurrentSubdivision, ComID::ToggleCurrentSubdivision}};

// Decides both the status text and what lastComID remembers. Repeat is left out so that it cannot
// overwrite the command it is meant to run again; Undo, Redo and No Function leave the remembered
// command alone too.
bool showsStatus(int32_t comID)
{
    return comID >= 0 && comID <= lastStatusComID && comID != ComID::Undo && comID != ComID::Redo &&
           comID != ComID::NoFunction && comID != ComID::Repeat;
}

} // namespace

// ---- The case table ----------------------------------------------------------

template <class Table>
auto CommandCaseTable::slot(Table& table, int32_t comID) -> decltype(&table.main_[0])
{
    // The main table is indexed by the id itself; the two ranges below subtract their first id, so
    // 9003 lands in mouse_[2] and 100010 in dialog_[2].
    if (comID >= 0 && comID < mainCount)
        return &table.main_[comID];
    if (comID >= firstMouseComID && comID <= lastMouseComID)
        return &table.mouse_[comID - firstMouseComID];
    if (comID >= firstDialogComID && comID <= lastDialogComID)
        return &table.dialog_[comID - firstDialogComID];
    // All ids of this range share one slot, so the case has to tell the primitives apart by
    // call.comID.
    if (comID >= firstCustomPrimitiveComID && comID <= lastCustomPrimitiveComID)
        return &table.customPrimitive_;
    // Ids in the gaps between the ranges, such as 5000, have no slot; install ignores them and
    // find reports null for them.
    return nullptr;
}

// Overwrites whatever the slot held, so the last install for an id wins.
void CommandCaseTable::install(int32_t comID, CommandCase run)
{
    if (CommandCase* at = slot(*this, comID))
        *at = run;
}

CommandCase CommandCaseTable::find(int32_t comID) const
{
    // Table is deduced as const here, so slot returns a pointer to a const entry and the same
    // lookup serves both reading and writing.
    const CommandCase* at = slot(*this, comID);
    return at ? *at : nullptr;
}

// Builds a new list in the order of the input; the shapes themselves are shared, not copied. An
// empty input, or one without plain shapes, gives an empty list.
Array<Shape*> plainShapes(const Array<Shape*>& shapes)
{
    Array<Shape*> plain;
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes[i]->shapeKind() == ShapeKind::Shape)
            plain.append(shapes[i]);
    return plain;
}

// Fills the table family by family. Because install replaces an earlier entry, the order of these
// calls would matter if two families set the same id.
void installCommandCases(CommandCaseTable& table)
{
    installUndoCommands(table);
    installMouseBindingCommands(table);
    installOptionCommands(table);
    installToolCommands(table);
    installSubdivisionCommands(table);
    installViewCommands(table);
    installSelectMouseCommands(table);
    installCreateCommands(table);
    installFileCommands(table);
    installSoftSelectionCommands(table);
    installEditCommands(table);
    installExtrudeCommands(table);
    installClipboardCommands(table);
    installSelectionCommands(table);
    installSelectPathCommands(table);
    installSelectionGroupCommands(table);
    installSymmetryCommands(table);
    installObjectCommands(table);
    installMergeCommands(table);
    installResourceCommands(table);
    installMapCommands(table);
    installUVCommands(table);
}

// ---- The frame ---------------------------------------------------------------

bool SceneCommandManager::executeCommand(int comID, const char* text, int phase, int x, int y)
{
    // A null text becomes an empty string here, which keeps the promise in CommandCall that text
    // is never null.
    const CommandCall call{comID, text ? text : "", phase, x, y};
    ZarnApplicationWindow* window = sceneRecord->applicationManager->appWindow;

    // status text and the command Repeat runs, also for a refused command
    if (showsStatus(comID)) {
        lastComID = comID;
        window->showStatusMessage(String(commandName(comID)));
        window->showContextHelp(comID);
    }

    // The UV views are brought up before the tools or the case see the command, so the recreated
    // UVs have a view to appear in.
    if (listed(kRecreateUVCommands, comID))
        showUVViews();

    // Active tools come before the refusal, the phase tables and the cases: once a tool intercepts
    // the command, none of those run.
    if (anyTool(sceneRecord->toolManager->activeTools,
                [&](Tool* tool) { return tool->interceptCommand(comID, phase); }))
        return true;

    // Checked ahead of the phase switch, so in UV space a listed command is refused in its repeat
    // and release phases as well.
    if (sceneRecord->objectManager->space == 1 && listed(kRefusedInUVSpace, comID)) {
        window->showStatusPopup(String(kUVSpaceRefusal));
        return true;
    }

    // Repeat, Release and HoldRelease are settled by their own tables and return; other phases,
    // Menu and Press among them, go on to the installed case.
    switch (phase) {
    case CommandPhase::Repeat: runRepeatTable(comID); return true;
    case CommandPhase::Release: runReleaseTable(comID); return true;
    case CommandPhase::HoldRelease: runHoldReleaseTable(call); return true;
    default: break;
    }

    // An id without a case is no error: nothing runs and the result is still true.
    if (CommandCase run = cases.find(comID))
        run(*this, call);
    return true;
}

// Adds the follow-up work to executeCommand. The scene is notified and the views are refreshed
// after the command has run, and this also happens when it was refused or taken by a tool.
bool SceneCommandManager::runCommand(int comID, const char* text, int phase, int x, int y)
{
    const bool result = executeCommand(comID, text, phase, x, y);
    sceneRecord->commandExecuted(comID, phase);
    sceneRecord->applicationManager->refreshViews();
    return result;
}

// Leaves the layout alone if one of its viewports already shows a UV camera. Otherwise it switches
// to the three-view layout and places the previous active camera beside the two UV cameras. In
// both cases the current layout is laid out again.
void SceneCommandManager::showUVViews()
{
    SceneDisplayManager& display = *sceneRecord->displayManager;
    const ViewportLayout* shown = display.currentLayout;
    bool uvShown = false;
    for (int32_t i = 0; i < shown->viewports.count && !uvShown; ++i) {
        const ViewCamera* camera = shown->viewports[i]->camera;
        uvShown = camera == display.uv2DCamera || camera == display.uv3DCamera;
    }
    if (!uvShown) {
        // the old camera large on the left, the UV views on the right
        ViewCamera* oldCamera = shown->activeViewport->camera;
        // The old camera is read before this call because the active viewport belongs to the
        // layout being replaced; currentLayout is then read afresh.
        display.setViewportLayout(threeViewRightLayoutIndex, false);
        ViewportLayout* layout = display.currentLayout;
        // Guards the three indexes below: with another number of viewports, the layout keeps its
        // own cameras.
        if (layout->viewports.count == 3) {
            layout->viewports[0]->camera = oldCamera;
            layout->viewports[1]->camera = display.uv2DCamera;
            layout->viewports[2]->camera = display.uv3DCamera;
            display.needsRedrawFlag = true;
        }
    }
    // Uses display.currentLayout instead of shown, which may still point to the layout from before
    // the switch.
    display.currentLayout->layout(display.viewWidth, display.viewHeight);
    display.needsUpdateFlag = true;
}

// ---- Phase tables --------------------------------------------------------------

void SceneCommandManager::runRepeatTable(int comID)
{
    // a held Sphere or Cube key opens the primitive's options
    ZarnApplicationWindow* window = sceneRecord->applicationManager->appWindow;
    if (comID == ComID::Sphere)
        window->executeCommand(ComID::SphereOptions, "", CommandPhase::Menu, 0, 0);
    else if (comID == ComID::Cube)
        window->executeCommand(ComID::CubeOptions, "", CommandPhase::Menu, 0, 0);
}

// Lets go of a pressed key. Tools on the list are told and decide for themselves what to do,
// whereas Split Loop ends the tools outright; other commands ignore the release.
void SceneCommandManager::runReleaseTable(int comID)
{
    SceneToolManager& tools = *sceneRecord->toolManager;
    if (listed(kKeyReleaseToTools, comID)) {
        for (int32_t i = 0; i < tools.activeTools.count; ++i)
            tools.activeTools[i]->commandKeyReleased();
        needsRedrawFlag = true;
    } else if (comID == ComID::SplitLoop) {
        tools.endTools();
    }
}

// Undoes or finishes what a held key started. The lists are tested in turn and the first match
// decides; a command in none of them does nothing here.
void SceneCommandManager::runHoldReleaseTable(const CommandCall& call)
{
    SceneToolManager& tools = *sceneRecord->toolManager;
    const int32_t comID = call.comID;
    if (listed(kHoldEndsTools, comID)) {
        tools.endTools();
    } else if (listed(kHoldBuildsThenEnds, comID)) {
        tools.returnKey();
        tools.endTools();
    } else if (listed(kHoldRestoresDefaultTool, comID)) {
        // Tools are deactivated before the list is cleared, since afterwards they could no longer
        // be reached through it. Without a defaultTool the list stays empty.
        for (int32_t i = 0; i < tools.activeTools.count; ++i)
            tools.activeTools[i]->deactivate();
        tools.activeTools.clear();
        if (tools.defaultTool)
            tools.activeTools.append(tools.defaultTool);
        tools.needsRedrawFlag = true;
    } else if (listed(kHoldReleasesConstraint, comID)) {
        // Ends the constraint as a mouse release at the pointer position carried by the call.
        tools.mouseRelease(call.x, call.y);
    } else if (listed(kHoldEndsSnapping, comID)) {
        snappingMode = SnappingMode::None;
        needsUpdateFlag = true;
    } else if (listed(kHoldTogglesBack, comID)) {
        sceneRecord->applicationManager->appWindow->executeCommand(comID, call.text, CommandPhase::Menu, call.x,
                                                                   call.y);
    } else {
        // The opposite case is called directly, because executeCommand with this phase would lead
        // straight back into this table. Letting go of a held Subdivide, for example, runs the
        // Unsubdivide case with comID set to Unsubdivide and the phase still HoldRelease.
        for (const OppositeStep& step : kHoldRunsOpposite) {
            if (step.comID != comID)
                continue;
            if (CommandCase run = cases.find(step.opposite))
                run(*this, CommandCall{step.opposite, call.text, call.phase, call.x, call.y});
        }
    }
}

// ---- Conventions of the cases ----------------------------------------------------

void SceneCommandManager::openModelGroup() { modelUndoStack.openGroup(); }

// Counterpart of openModelGroup. Only the close of the outermost group can update the window
// title: at depth 2 the inner close leaves it alone, and the close at depth 1 updates it if
// changeCount was 0.
void SceneCommandManager::closeModelGroup()
{
    // the group is counted when it reaches the undo list, so the title rule
    // applies here rather than at the pushes inside it
    const int32_t countBefore = modelUndoStack.changeCount;
    // Both values must be read before closeGroup, which changes the state they describe.
    const bool outermost = modelUndoStack.groupDepth == 1 && modelUndoStack.activeGroup;
    modelUndoStack.closeGroup();
    if (outermost && countBefore == 0)
        sceneRecord->applicationManager->updateWindowTitle();
}

// Pushes one undo record and updates the title when it is the first change, with changeCount at 0
// beforehand. Inside an open group the title is left to closeModelGroup.
void SceneCommandManager::pushModelRecord(UndoCommand* record)
{
    const bool inGroup = modelUndoStack.groupDepth > 0 && modelUndoStack.activeGroup;
    const int32_t countBefore = modelUndoStack.changeCount;
    modelUndoStack.push(record);
    if (!inGroup && countBefore == 0)
        sceneRecord->applicationManager->updateWindowTitle();
}

namespace {

// The first persistent active tool becomes the default tool; every active
// tool is deactivated and the list holds only tool.
void replaceActiveTools(SceneToolManager& tools, Tool* tool)
{
    // Done before the list is cleared. If no active tool is persistent, the earlier defaultTool
    // stays in place.
    for (int32_t i = 0; i < tools.activeTools.count; ++i) {
        if (tools.activeTools[i]->isPersistent()) {
            tools.defaultTool = tools.activeTools[i];
            break;
        }
    }
    // The incoming tool may already be on the list; it is skipped so that a tool just activated by
    // switchToTool is not turned off again.
    for (int32_t i = 0; i < tools.activeTools.count; ++i)
        if (tools.activeTools[i] != tool)
            tools.activeTools[i]->deactivate();
    tools.activeTools.clear();
    tools.activeTools.append(tool);
}

} // namespace

// Activates first and replaces the old tools only on success, so a tool that refuses leaves the
// active list as it was. Takes over startRecord in either case: it is pushed on success and
// deleted on failure. A null startRecord means there is nothing to record.
bool SceneCommandManager::switchToTool(Tool* tool, UndoCommand* startRecord)
{
    SceneToolManager& tools = *sceneRecord->toolManager;
    if (!tool->activate()) {
        delete startRecord;
        tools.needsRedrawFlag = true;
        return false;
    }
    if (startRecord)
        pushModelRecord(startRecord);
    replaceActiveTools(tools, tool);
    tools.needsRedrawFlag = true;
    return true;
}

// Reverse order of switchToTool: the old tools are deactivated before the new one activates. The
// result of activate is not consulted, so the tool stays on the list either way.
void SceneCommandManager::switchToToolActivatingLast(Tool* tool)
{
    replaceActiveTools(*sceneRecord->toolManager, tool);
    tool->activate();
}

// For a tool whose activation is not wanted here; the tool list and defaultTool change as in the
// other two switches.
void SceneCommandManager::switchToToolWithoutActivating(Tool* tool)
{
    replaceActiveTools(*sceneRecord->toolManager, tool);
}

// Rebuilds the tool properties dialog from the option group of optionComID. Does nothing without
// editor windows, when the window is not a ZarnDialog, or when the dialog is closed.
void SceneCommandManager::showOptionsInToolDialog(int optionComID)
{
    SceneApplicationManager& application = *sceneRecord->applicationManager;
    if (!application.editorWindows)
        return;
    auto* dialog = dynamic_cast<ZarnDialog*>(application.editorWindows->toolProperties);
    if (dialog && dialog->isOpen())
        dialog->buildFromGroup(application.prefGroup(optionComID));
}
