/*
 * Handles the commands that start tools and manipulators, limit or orient them, and switch
 * snapping and manipulator display. Handlers reach the scene's tool manager through toolsOf() and
 * either switch the active tool or change the TransformSet that the manipulators move. Changes to
 * geometry made here are paired with an undo record created before the change. Several handlers
 * serve more than one command and tell them apart by call.comID, some through constant tables that
 * also drive the installation. Snapping, edit mode and the display toggles are shared variables
 * rather than members of a scene.
 */
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URinitTool.h"
#include "scene/undo/URmovePoints.h"
#include "scene/tools/BrushTool.h"
#include "scene/tools/TopologyBrush.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

SceneToolManager& toolsOf(SceneCommandManager& commands) { return *commands.sceneRecord->toolManager; }

// ---- Manipulators and tools ----------------------------------------------------

struct KindCommand {
    int32_t comID;
    int32_t kind;
};
// Used twice: installToolCommands() registers each row and manipulatorKindCase() looks the kind up
// again. A new row therefore needs no other change here.
constexpr KindCommand kManipulatorCommands[] = {
    {ComID::MoveManipulatorTool, ManipulatorKind::Move},
    {ComID::ScaleManipulatorTool, ManipulatorKind::Scale},
    {ComID::RotateManipulatorTool, ManipulatorKind::Rotate},
    {ComID::UniversalManipulatorTool, ManipulatorKind::Universal},
    {ComID::SnapManipulatorTool, ManipulatorKind::Snap},
    {ComID::NoManipulatorTool, ManipulatorKind::None},
};

void manipulatorKindCase(SceneCommandManager& commands, const CommandCall& call)
{
    // The call carries only the command ID, so the kind is found by searching the table; an ID
    // without a row does nothing.
    for (const KindCommand& command : kManipulatorCommands)
        if (command.comID == call.comID)
            toolsOf(commands).setManipulatorKind(command.kind);
}

void edgeToolCase(SceneCommandManager& commands, const CommandCall&) { toolsOf(commands).startAppendEdgesTool(); }

void polygonToolCase(SceneCommandManager& commands, const CommandCall&) { toolsOf(commands).startAppendPolygonTool(); }

// Append Polygon (41) and Append Edges (44): with enough selected vertices
// in vertex mode every shape holding the selection gets the new face or
// edges in one undo step; otherwise the interactive tool starts.
void appendCase(SceneCommandManager& commands, const CommandCall& call)
{
    // Both commands share this handler, and any ID other than AppendPolygon is treated as Append
    // Edges.
    const bool polygon = call.comID == ComID::AppendPolygon;
    const SceneSelectionManager& selection = *commands.sceneRecord->selectionManager;
    SceneToolManager& tools = toolsOf(commands);
    const Array<Vertex*>& vertices = selection.vertexList;
    // A polygon needs three vertices and an edge two. With two vertices selected, Append Edges
    // builds at once while Append Polygon starts its interactive tool.
    if (selection.mode != SelectionMode::Vertex || vertices.count < (polygon ? 3 : 2)) {
        if (polygon)
            tools.startAppendPolygonTool();
        else
            tools.startAppendEdgesTool();
        return;
    }
    commands.openModelGroup();
    for (int32_t i = 0; i < selection.holdingShapeList.count; ++i) {
        Shape* shape = selection.holdingShapeList[i];
        // Created before the mesh changes and pushed after, so that it can hold the old geometry.
        // The group around the loop joins the records of all shapes into one step.
        auto* record = new URChangeGeometry(shape, true);
        if (polygon)
            shape->appendPolygon(vertices);
        else
            shape->appendEdges(vertices);
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
    tools.needsRedrawFlag = true;
}

void surfaceToolCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.switchToToolActivatingLast(toolsOf(commands).surfaceTool);
}

void topologyToolCase(SceneCommandManager& commands, const CommandCall&)
{
    // Passes null where Orient and the value manipulators pass a URinitTool, so no tool start
    // record is supplied.
    commands.switchToTool(toolsOf(commands).topologyBrush, nullptr);
}

void deleteAllStrokesCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneToolManager& tools = toolsOf(commands);
    // The cast is unchecked: topologyBrush has to point at a TopologyBrush whenever this command
    // runs.
    static_cast<TopologyBrush*>(tools.topologyBrush)->deleteAllStrokes();
    tools.needsRedrawFlag = true;
}

void testToolCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.switchToToolActivatingLast(toolsOf(commands).testTool);
}

// A second press while sculpting ends it.
void paintDisplacementCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneToolManager& tools = toolsOf(commands);
    // The presence of the tool in activeTools decides between start and stop, so no separate flag
    // has to be kept in step. Stopping goes through endTools(), which is not limited to this one
    // tool.
    if (tools.activeTools.indexOf(tools.displacementTool) >= 0)
        tools.endTools();
    else
        commands.switchToToolActivatingLast(tools.displacementTool);
}

void orientCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneToolManager& tools = toolsOf(commands);
    // The new record is handed over to switchToTool(); nothing here keeps or frees it.
    commands.switchToTool(tools.orientingManipulator, new URinitTool(&tools));
}

// A value manipulator starts with its options in the open tool dialog and a
// tool start record; a non-zero default amount is applied at once, recorded.
void startValueTool(SceneCommandManager& commands, Tool* manipulator, int32_t optionComID, float amount)
{
    SceneToolManager& tools = toolsOf(commands);
    commands.showOptionsInToolDialog(optionComID);
    // When the switch fails, the default amount is not applied either, as there is no active
    // manipulator for it to belong to.
    if (!commands.switchToTool(manipulator, new URinitTool(&tools)))
        return;
    // With a default of 0 the manipulator just starts and no move record is pushed. With 0.5 the
    // set moves by 0.5 straight away, and that move has a record apart from the tool start.
    if (amount != 0.0f) {
        TransformSet& set = *tools.transformSet;
        // Has to be built before moveAlongDirections(), while the vertices are still in their old
        // places.
        commands.pushModelRecord(new URmovePoints(set.vertices, set.affectedShapes, true, false));
        set.moveAlongDirections(amount);
    }
    tools.needsRedrawFlag = true;
}

void localMoveCase(SceneCommandManager& commands, const CommandCall&)
{
    // The default is read when the command runs, so an amount edited in the options applies to the
    // next start. Inset and Local Scale work the same way with their own defaults.
    startValueTool(commands, toolsOf(commands).normalMoveManipulator, ComID::LocalMoveOptions,
                   toolDefaults.localMoveAmount);
}

void insetScaleCase(SceneCommandManager& commands, const CommandCall&)
{
    startValueTool(commands, toolsOf(commands).insetManipulator, ComID::InsetOptions, toolDefaults.insetAmount);
}

void localScaleCase(SceneCommandManager& commands, const CommandCall&)
{
    startValueTool(commands, toolsOf(commands).normalScaleManipulator, ComID::LocalScaleOptions,
                   toolDefaults.localScaleAmount);
}

void slideCase(SceneCommandManager& commands, const CommandCall&)
{
    // Slide and Bevel don't go through startValueTool(): their options are shown here, and the
    // tool manager does the rest of the start.
    commands.showOptionsInToolDialog(ComID::SlideOptions);
    toolsOf(commands).startSlide(true);
}

void bevelCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.showOptionsInToolDialog(ComID::BevelOptions);
    toolsOf(commands).startBevel();
}

// An edited "Default Amount" moves the set at once while its manipulator is
// active.
struct AmountNotification {
    // Ties a notification to the manipulator and the default it concerns. The manipulator is a
    // pointer to member because the table is shared while the tool manager belongs to a scene, and
    // the amount is a pointer so that the value is read when the notification arrives, not when
    // the table is built.
    int32_t comID;
    Tool* SceneToolManager::*manipulator;
    const float* amount;
};
const AmountNotification kAmountNotifications[] = {
    {ComID::BevelOptionsChanged, &SceneToolManager::bevelManipulator, &toolDefaults.bevelAmount},
    {ComID::LocalMoveOptionsChanged, &SceneToolManager::normalMoveManipulator, &toolDefaults.localMoveAmount},
    {ComID::InsetOptionsChanged, &SceneToolManager::insetManipulator, &toolDefaults.insetAmount},
    {ComID::LocalScaleOptionsChanged, &SceneToolManager::normalScaleManipulator, &toolDefaults.localScaleAmount},
    {ComID::ShellOptionsChanged, &SceneToolManager::shellManipulator, &toolDefaults.shellAmount},
    {ComID::SlideOptionsChanged, &SceneToolManager::slideManipulator, &toolDefaults.slideAmount},
};

void amountNotificationCase(SceneCommandManager& commands, const CommandCall& call)
{
    SceneToolManager& tools = toolsOf(commands);
    // Both conditions must hold. If the inset options change while the inset manipulator is not
    // active, nothing moves, and the edited default waits for the next start.
    for (const AmountNotification& notification : kAmountNotifications)
        if (notification.comID == call.comID && tools.activeTools.indexOf(tools.*notification.manipulator) >= 0) {
            moveSetByEditedAmount(commands, *notification.amount);
            tools.needsRedrawFlag = true;
        }
}

// Local Rotate: an unselected element under the pointer is rotated alone;
// otherwise the set keeps what the selection put there.
void localRotateCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    const SceneSelectionManager& selection = *scene.selectionManager;
    SceneToolManager& tools = toolsOf(commands);
    const int32_t mode = selection.mode;
    const bool multi = mode == SelectionMode::Multi;
    Vertex* vertex = nullptr;
    Edge* edge = nullptr;
    Face* face = nullptr;
    // The order decides when several elements are under the pointer: in Multi mode with nothing
    // selected, a hovered vertex wins over an edge, and an edge over a face. A hovered element is
    // considered only while the selected list of its own kind is empty.
    if ((mode == SelectionMode::Vertex || multi) && selection.vertexList.count == 0 && selection.hoverVertex)
        vertex = selection.hoverVertex;
    else if ((mode == SelectionMode::Edge || multi) && selection.edgeList.count == 0 && selection.hoverEdge)
        edge = selection.hoverEdge;
    else if ((mode == SelectionMode::Face || multi) && selection.faceList.count == 0 && selection.hoverFace)
        face = selection.hoverFace;

    // Only the TransformSet is refilled; the selection itself stays unchanged, so the hovered
    // element does not become selected.
    if (vertex || edge || face) {
        TransformSet& set = *tools.transformSet;
        // Without this the vertices of an earlier set would turn along with the hovered element.
        set.clear();
        if (vertex) {
            // Each branch enters the element in the list of its kind and its vertices as the ones
            // to move: one for a vertex, two for an edge, one per corner for a face, so four for a
            // quad.
            set.selectedVertices.append(vertex);
            set.addVertex(vertex);
        } else if (edge) {
            set.selectedEdges.append(edge);
            set.addVertex(edge->start);
            set.addVertex(edge->end);
        } else {
            set.selectedFaces.append(face);
            for (int32_t i = 0; i < face->corners.count; ++i)
                set.addVertex(face->corners[i].vertex);
        }
        // The remaining steps depend on the vertices added above, so they follow in this order:
        // shapes first, then pivot and axes, then the changed faces.
        set.addShapes(scene.objectManager->shapesInSpace(false, false));
        set.computePivot();
        set.computeAxes();
        set.markChangedFaces();
    }
    // Runs in both cases; when no hovered element was taken, the tool starts on the set as it
    // already stands.
    commands.switchToToolActivatingLast(tools.localRotateManipulator);
    tools.needsRedrawFlag = true;
}

// ---- Constraints and snapping ------------------------------------------------------

struct ConstraintCommand {
    int32_t comID;
    int32_t handle;
};
// Handles 0 to 2 are the axes, 3 is free movement and 4 to 6 are the planes, in the order XY, YZ,
// XZ. The order of the rows is of no account, since they are searched by command ID.
constexpr ConstraintCommand kConstraintCommands[] = {{ComID::ConstrainToXAxis, 0},   {ComID::ConstrainToYAxis, 1},
                                                     {ComID::ConstrainToZAxis, 2},   {ComID::ConstrainToXYPlane, 4},
                                                     {ComID::ConstrainToYZPlane, 5}, {ComID::ConstrainToXZPlane, 6},
                                                     {ComID::ConstrainFree, 3}};

void constraintCase(SceneCommandManager& commands, const CommandCall& call)
{
    SceneToolManager& tools = toolsOf(commands);
    for (const ConstraintCommand& command : kConstraintCommands)
        if (command.comID == call.comID)
            for (int32_t i = 0; i < tools.activeTools.count; ++i)
                tools.activeTools[i]->setConstraint(command.handle);
    tools.needsRedrawFlag = true;
}

void constrainToScreenCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneToolManager& tools = toolsOf(commands);
    for (int32_t i = 0; i < tools.activeTools.count; ++i)
        tools.activeTools[i]->constrainToScreen();
    tools.needsRedrawFlag = true;
}

void noSnappingCase(SceneCommandManager& commands, const CommandCall&)
{
    // Sets the mode outright, so repeating the command changes nothing, unlike the three toggles
    // below.
    snappingMode = SnappingMode::None;
    commands.needsRedrawFlag = true;
}

// Grid (247), Component (184) and Surface (148) Snapping toggle their mode.
void snappingCase(SceneCommandManager& commands, const CommandCall& call)
{
    // Surface is what remains after the other two tests, so installing this handler for a further
    // ID would make that one toggle Surface snapping.
    const int32_t mode = call.comID == ComID::GridSnapping        ? SnappingMode::Grid
                         : call.comID == ComID::ComponentSnapping ? SnappingMode::Component
                                                                  : SnappingMode::Surface;
    // Only one mode is on at a time. With Grid on, Grid Snapping gives None, while Component
    // Snapping replaces Grid with Component without passing through None.
    snappingMode = snappingMode == mode ? SnappingMode::None : mode;
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

// ---- Manipulator state and orientation ----------------------------------------------

// Leaving edit mode with one object selected gives it the manipulator's
// frame; the mode comes on only with something to move.
void manipulatorEditModeCase(SceneCommandManager& commands, const CommandCall&)
{
    TransformSet& set = *toolsOf(commands).transformSet;
    // Tests the mode before it is flipped below, so true here means that edit mode is being left.
    // With several objects selected, or none, no frame is written.
    if (manipulatorEditMode && set.selectedObjects.count == 1) {
        const Vertex& pivot = *set.pivot;
        const Vertex& y = *set.axisY;
        const Vertex& z = *set.axisZ;
        set.selectedObjects[0]->setAxisFrame(Point3D(pivot.x, pivot.y, pivot.z), Point3D(y.x, y.y, y.z),
                                             Point3D(z.x, z.y, z.z));
    }
    // If the mode was on, the first operand is false and it always goes off. If it was off, it
    // comes on only when the set affects at least one shape.
    manipulatorEditMode = !manipulatorEditMode && set.affectedShapes.count > 0;
    commands.needsRedrawFlag = true;
}

void manipulatorRepositioningCase(SceneCommandManager&, const CommandCall&)
{
    manipRepositioningEnabled = !manipRepositioningEnabled;
}

void showManipulatorsCase(SceneCommandManager& commands, const CommandCall&)
{
    viewToggles.showManipulators = !viewToggles.showManipulators;
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

void orientToWorldCase(SceneCommandManager& commands, const CommandCall&)
{
    toolsOf(commands).orientManipulator(AxisMode::World);
}

void orientToNormalCase(SceneCommandManager& commands, const CommandCall&)
{
    toolsOf(commands).orientManipulator(AxisMode::Normal);
}

void orientToObjectCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneToolManager& tools = toolsOf(commands);
    // Goes to the TransformSet directly instead of through orientManipulator(), and so sets the
    // redraw and numeric window flags itself.
    tools.transformSet->useObjectAxes();
    tools.needsRedrawFlag = true;
    commands.sceneRecord->applicationManager->numericWindowsDirty = true;
}

// Auto Orient To World (198) and To Normal (200) switch between the two.
void autoOrientToggleCase(SceneCommandManager& commands, const CommandCall& call)
{
    SceneToolManager& tools = toolsOf(commands);
    const int32_t chosen = call.comID == ComID::AutoOrientManipToWorld ? AxisMode::World : AxisMode::Normal;
    const int32_t other = chosen == AxisMode::World ? AxisMode::Normal : AxisMode::World;
    // Repeating a command flips to the other orientation, and from any other mode it takes its
    // own. To World gives Normal if the mode is World already, but World if it is Object or Off.
    const int32_t mode = tools.transformSet->axisMode == chosen ? other : chosen;
    tools.transformSet->axisMode = mode;
    // The stored mode is also applied at once, so the manipulator turns now and not only at a
    // later change.
    tools.orientManipulator(mode);
}

void autoOrientModeCase(SceneCommandManager& commands, const CommandCall& call)
{
    // Standard is what remains after the two tests. This handler only stores the mode and, unlike
    // the World and Normal toggle, doesn't orient the manipulator.
    const int32_t mode = call.comID == ComID::AutoOrientManipToObject ? AxisMode::Object
                         : call.comID == ComID::AutoOrientManipOff    ? AxisMode::Off
                                                                      : AxisMode::Standard;
    toolsOf(commands).transformSet->axisMode = mode;
}

} // namespace

void installToolCommands(CommandCaseTable& table)
{
    // The table-driven commands are installed by loops here and below, so their rows and
    // registrations can't drift apart. The others need a line of their own, and where one handler
    // serves several IDs, the tests on call.comID inside it must cover each ID installed.
    for (const KindCommand& command : kManipulatorCommands)
        table.install(command.comID, manipulatorKindCase);
    table.install(ComID::EdgeTool, edgeToolCase);
    table.install(ComID::PolygonTool, polygonToolCase);
    table.install(ComID::AppendPolygon, appendCase);
    table.install(ComID::AppendEdges, appendCase);
    table.install(ComID::SurfaceTool, surfaceToolCase);
    table.install(ComID::TopologyTool, topologyToolCase);
    table.install(ComID::DeleteAllStrokes, deleteAllStrokesCase);
    table.install(ComID::TestTool, testToolCase);
    table.install(ComID::PaintDisplacement, paintDisplacementCase);
    table.install(ComID::Orient, orientCase);
    table.install(ComID::LocalMove, localMoveCase);
    table.install(ComID::InsetScale, insetScaleCase);
    table.install(ComID::LocalScale, localScaleCase);
    table.install(ComID::Slide, slideCase);
    table.install(ComID::Bevel, bevelCase);
    table.install(ComID::LocalRotate, localRotateCase);
    for (const AmountNotification& notification : kAmountNotifications)
        table.install(notification.comID, amountNotificationCase);
    for (const ConstraintCommand& command : kConstraintCommands)
        table.install(command.comID, constraintCase);
    table.install(ComID::ConstrainToScreen, constrainToScreenCase);
    table.install(ComID::NoSnapping, noSnappingCase);
    table.install(ComID::GridSnapping, snappingCase);
    table.install(ComID::ComponentSnapping, snappingCase);
    table.install(ComID::SurfaceSnapping, snappingCase);
    table.install(ComID::ManipulatorEditModeToggle, manipulatorEditModeCase);
    table.install(ComID::EnableManipRepositioningToggle, manipulatorRepositioningCase);
    table.install(ComID::ShowManipulatorToggle, showManipulatorsCase);
    table.install(ComID::OrientManipulatorToWorld, orientToWorldCase);
    table.install(ComID::OrientManipulatorToNormal, orientToNormalCase);
    table.install(ComID::OrientManipulatorToObject, orientToObjectCase);
    table.install(ComID::AutoOrientManipToWorld, autoOrientToggleCase);
    table.install(ComID::AutoOrientManipToNormal, autoOrientToggleCase);
    table.install(ComID::AutoOrientManipToObject, autoOrientModeCase);
    table.install(ComID::AutoOrientManipOff, autoOrientModeCase);
    table.install(ComID::AutoOrientManipStandard, autoOrientModeCase);
}
