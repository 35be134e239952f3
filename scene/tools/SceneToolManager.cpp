/*
 * Owns the scene's tools and passes mouse, key, drawing and command events to those in
 * activeTools, in list order. The manipulators and several of the modeling tools share one
 * TransformSet, which holds the selected elements, the frame and the start state of a move.
 * Persistent tools stay when endTools removes the others, and the first one found is remembered as
 * defaultTool before the list is replaced. manipulatorKind is derived from the list by
 * updateManipulatorKind. Brush settings are read in startUp, which also sets currentScene, and
 * written in shutDown.
 */
#include "scene/tools/SceneToolManager.h"

#include <cmath>
#include <utility>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandSteps.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/tools/ReferenceManipulator.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/tools/Tool.h"
#include "scene/tools/ToolDrawing.h"
#include "scene/undo/URchangeTextures.h"
#include "scene/undo/URinitTool.h"
#include "scene/undo/URmovePoints.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "scene/tools/BrushStorage.h"
#include "scene/tools/BrushTool.h"
#include "scene/tools/EditTools.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

int32_t snappingMode = SnappingMode::None;
// Set by SceneToolManager::startUp and not by the constructor, so tools cannot count on it while
// they are being built.
Scene* currentScene = nullptr;

SceneToolManager::SceneToolManager(Scene* scene) : sceneRecord(scene)
{
    snapBuffer = new SelectionBuffer();
    // The set must exist before the tools below, since they are given its pointer, and it is
    // deleted after them.
    transformSet =
        new TransformSet(Point3D(1.0f, 0.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f), Point3D());
    TransformSet* set = transformSet;
    testTool = new TestTool();
    // A factory, when one is registered, replaces the plain BrushTool; either way the manager
    // deletes the result.
    displacementTool = displacementToolFactory ? displacementToolFactory() : new BrushTool();
    appendPolygonTool = new AppendPolygonTool(set);
    appendEdgesTool = new AppendEdgesTool(set);
    surfaceTool = new SurfaceTool(set);
    splitTool = new SplitTool();
    mergeTool = new MergeTool();
    topologyBrush = new TopologyBrush();
    // the brush's own defaults; the preference file read later may change them
    toolOptions.topologyMaxFaceSize = 3;
    toolOptions.topologyMergeTolerance = 0.01f;
    toolOptions.topologyAutoTolerance = false;
    penPressure = 0.0f;

    moveManipulator = new TranslateManipulator(set);
    noneManipulator = new TranslateManipulator(set, true);
    scaleManipulator = new ScaleManipulator(set);
    rotateManipulator = new RotateManipulator(set);
    snapManipulator = new SnappingManipulator(set);
    universalManipulator = new UniversalManipulator(set);
    // This list is what setManipulatorKind takes out of activeTools when other tools are running
    // beside a manipulator.
    for (Tool* standard :
         {moveManipulator, noneManipulator, scaleManipulator, rotateManipulator, snapManipulator, universalManipulator})
        standardManipulators.append(standard);

    auto* bevel = new BevelManipulator(set);
    auto* slide = new SlideManipulator(set);
    auto* inset = new InsetManipulator(set);
    auto* orient = new OrientManipulator(set);
    auto* normalScale = new NormalScaleManipulator(set);
    auto* shell = new ShellManipulator(set);
    auto* normalMove = new NormalMoveManipulator(set);
    auto* localRotate = new LocalRotateManipulator(set);
    auto* multi = new MultiManipulator(set);
    // The parts are also members of the manager, whose destructor deletes each of them, so the
    // multi manipulator must not own them.
    for (Manipulator* part : {static_cast<Manipulator*>(normalMove), static_cast<Manipulator*>(normalScale),
                              static_cast<Manipulator*>(localRotate), static_cast<Manipulator*>(inset),
                              static_cast<Manipulator*>(slide), static_cast<Manipulator*>(orient)})
        multi->addManipulator(part);
    bevelManipulator = bevel;
    slideManipulator = slide;
    insetManipulator = inset;
    orientingManipulator = orient;
    normalScaleManipulator = normalScale;
    shellManipulator = shell;
    normalMoveManipulator = normalMove;
    localRotateManipulator = localRotate;
    multiManipulator = multi;

    // The list starts with the move manipulator, which is also the tool endTools falls back on
    // when no persistent tool is left.
    activeTools.append(moveManipulator);
    defaultTool = moveManipulator;
    updateManipulatorKind();
}

SceneToolManager::~SceneToolManager()
{
    // A tool added to the constructor must be added here too. The multi manipulator comes last, so
    // its parts are already gone when its destructor runs.
    Tool* owned[] = {testTool,
                     displacementTool,
                     appendPolygonTool,
                     appendEdgesTool,
                     surfaceTool,
                     splitTool,
                     mergeTool,
                     topologyBrush,
                     moveManipulator,
                     noneManipulator,
                     scaleManipulator,
                     rotateManipulator,
                     snapManipulator,
                     universalManipulator,
                     bevelManipulator,
                     slideManipulator,
                     insetManipulator,
                     orientingManipulator,
                     normalScaleManipulator,
                     shellManipulator,
                     normalMoveManipulator,
                     localRotateManipulator,
                     multiManipulator};
    for (Tool* tool : owned)
        delete tool;
    delete transformSet;
    delete snapBuffer;
}

// ---- Settings ------------------------------------------------------------------

void SceneToolManager::startUp()
{
    currentScene = sceneRecord;
    readSettings();
}

void SceneToolManager::shutDown() { writeSettings(); }

void SceneToolManager::writeSettings() { writeBrushSettings(); }

void SceneToolManager::readSettings() { readBrushSettings(true); }

void SceneToolManager::writeBrushSettings()
{
    writeBrushGroup(*displacementTool, *sceneRecord->applicationManager->prefGroup(ComID::BrushEditor));
}

void SceneToolManager::readBrushSettings(bool replace)
{
    readBrushGroup(*sceneRecord->applicationManager->prefGroup(ComID::BrushEditor), *displacementTool, replace);
}

// Returns true only when the chosen file was read and holds at least one brush item. A cancelled
// file choice or a rejected file leaves the group's items and the brush tool as they were.
bool SceneToolManager::loadBrushFile(bool replace)
{
    SceneApplicationManager& application = *sceneRecord->applicationManager;
    const String path = application.askPrefGroupFile(ComID::BrushEditor);
    if (path.isEmpty())
        return false;
    // read into an empty group, so that no earlier item passes for the file's
    PrefGroup& group = *application.prefGroup(ComID::BrushEditor);
    // Only the list of pointers is copied; the items stay alive so that they can be put back if
    // the file is rejected.
    const Array<PrefItem*> earlier = group.items;
    group.items.clear();
    Array<PrefGroup*> only;
    only.append(&group);
    bool read = application.readPreferenceFileReporting(path, only);
    bool listsBrush = false;
    // An item counts as a brush when the first word of its name is Brush; one is enough.
    for (int32_t i = 0; i < group.items.count && !listsBrush; ++i)
        listsBrush = group.items[i]->name.firstToken() == String("Brush");
    if (read && !listsBrush && application.appWindow)
        application.appWindow->messageBox(
            String("Could not read ") + path + ": it holds no " + group.name + " brushes.", true);
    if (!read || !listsBrush) {
        // Whatever the file brought in is deleted before the earlier pointers return, so neither
        // set of items leaks.
        group.deleteItems();
        group.items = earlier;
        return false;
    }
    // The earlier items are freed only now that the file is accepted; the group keeps the new
    // ones.
    for (int32_t i = 0; i < earlier.count; ++i)
        delete earlier[i];
    readBrushSettings(replace);
    return true;
}

// ---- Refresh flags -----------------------------------------------------------------

void SceneToolManager::clearRedraw()
{
    // Both levels are cleared: with a tool's flag left set, the next needsRedraw would raise the
    // manager's flag again.
    needsRedrawFlag = false;
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->clearRedraw();
}

void SceneToolManager::clearUpdate()
{
    needsUpdateFlag = false;
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->clearUpdate();
}

bool SceneToolManager::needsRedraw()
{
    // The answer is kept in the manager's own flag, so it stays true until clearRedraw, even if
    // the tool that asked leaves the list.
    for (int32_t i = 0; i < activeTools.count && !needsRedrawFlag; ++i)
        needsRedrawFlag = activeTools[i]->needsRedrawFlag;
    return needsRedrawFlag;
}

bool SceneToolManager::needsUpdate()
{
    for (int32_t i = 0; i < activeTools.count && !needsUpdateFlag; ++i)
        needsUpdateFlag = activeTools[i]->needsUpdateFlag;
    return needsUpdateFlag;
}

// ---- Events ------------------------------------------------------------------------

Viewport* SceneToolManager::activeViewport() const
{
    const ViewportLayout* layout = sceneRecord->displayManager->currentLayout;
    // The result is null without a layout, and it is handed on unchecked, so tools must cope with
    // a null viewport.
    return layout ? layout->activeViewport : nullptr;
}

namespace {

// The lists of a TransformSet that a manipulator edit-mode click sets aside.
struct FrameLists {
    Array<Vertex*> vertices;
    Array<Vertex*> auxiliaryVertices;
    Array<Edge*> selectedEdges;
    Array<Face*> selectedFaces;
    Array<Shape*> selectedObjects;

    // Called in pairs: the first call on a fresh FrameLists empties the set's lists and keeps
    // their contents, the second puts them back.
    void swapWith(TransformSet& set)
    {
        std::swap(vertices, set.vertices);
        std::swap(auxiliaryVertices, set.auxiliaryVertices);
        std::swap(selectedEdges, set.selectedEdges);
        std::swap(selectedFaces, set.selectedFaces);
        std::swap(selectedObjects, set.selectedObjects);
    }
};

} // namespace

// Returns whether the press was used. A press already handled elsewhere is reported as handled
// without reaching the tools.
bool SceneToolManager::mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar)
{
    if (handledSoFar)
        return true;

    const SceneSelectionManager& selection = *sceneRecord->selectionManager;
    if (manipulatorEditMode && (selection.hoverVertex || selection.hoverEdge || selection.hoverFace)) {
        // the frame moves onto the hovered element; the set's lists stay
        TransformSet& set = *transformSet;
        FrameLists kept;
        kept.swapWith(set);
        // A hovered vertex wins over an edge, and an edge over a face. Edges and faces also add
        // their vertices.
        if (Vertex* vertex = selection.hoverVertex) {
            set.vertices.append(vertex);
        } else if (Edge* edge = selection.hoverEdge) {
            set.selectedEdges.append(edge);
            set.vertices.append(edge->start);
            set.vertices.append(edge->end);
        } else {
            Face* face = selection.hoverFace;
            set.selectedFaces.append(face);
            for (int32_t i = 0; i < face->corners.count; ++i)
                set.vertices.append(face->corners[i].vertex);
        }
        // The pivot and axes are computed while the set holds just the hovered element; the swap
        // then restores the selection, and the new frame remains.
        set.computePivot();
        set.computeAxes();
        kept.swapWith(set);
        needsRedrawFlag = true;
        return true;
    }
    // This is an equality test, so a value that combines Tab with another modifier still goes to
    // the tools.
    if (modifiers == ModifierCode::TabHeld)
        return false;

    Viewport* viewport = activeViewport();
    for (int32_t i = 0; i < activeTools.count; ++i) {
        Tool* tool = activeTools[i];
        // These tools are passed over for the press only; mouseDrag below still offers them the
        // drags.
        if (tool->takesPressFirst())
            continue;
        if (tool->mousePress(x, y, button, modifiers, comID, viewport)) {
            // A drag at the press point follows at once, so a manipulator with a pending drag
            // takes its start hit from where the button went down and not from the first movement.
            mouseDrag(x, y);
            snapToTarget(tool, x, y);
            return true;
        }
    }
    return false;
}

// The first tool that accepts the drag ends the walk, so list order decides between tools that
// could both use it.
bool SceneToolManager::mouseDrag(int x, int y)
{
    Viewport* viewport = activeViewport();
    for (int32_t i = 0; i < activeTools.count; ++i) {
        Tool* tool = activeTools[i];
        if (tool->mouseDrag(x, y, viewport)) {
            snapToTarget(tool, x, y);
            return true;
        }
    }
    return false;
}

bool SceneToolManager::mouseHover(int x, int y)
{
    Viewport* viewport = activeViewport();
    return anyTool(activeTools, [&](Tool* tool) { return tool->mouseHover(x, y, viewport); });
}

bool SceneToolManager::mouseRelease(int x, int y)
{
    // The snap target is dropped on every release, whether or not a tool handles it.
    clearSnapTarget();
    Viewport* viewport = activeViewport();
    return anyTool(activeTools, [&](Tool* tool) { return tool->mouseRelease(x, y, viewport); });
}

bool SceneToolManager::returnKey()
{
    // a tool without Return handling ends the tools: the walk goes on over
    // the shortened list
    return anyTool(activeTools, [](Tool* tool) { return tool->returnKey(); });
}

bool SceneToolManager::escapeKey()
{
    // a handle drag is dropped before the set is rebuilt from the selection
    for (int32_t i = 0; i < activeTools.count; ++i)
        if (auto* manipulator = dynamic_cast<Manipulator*>(activeTools[i]))
            manipulator->cancelDrag();
    // Dropping a drag does not take a tool off the list; endTools does that and then has the
    // selection evaluated again.
    endTools();
    return false;
}

bool SceneToolManager::deleteKey()
{
    return anyTool(activeTools, [](Tool* tool) { return tool->deleteKey(); });
}

// ---- Drawing -------------------------------------------------------------------------

void SceneToolManager::drawOverlay()
{
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->drawOverlay();
}

void SceneToolManager::draw3D()
{
    // Both pointers are needed, since the target element is drawn with its mesh.
    if (snapTargetElement && snapTargetMesh)
        toolDrawing().drawSnapTarget(*this);
    for (int32_t i = 0; i < activeTools.count; ++i)
        if (!activeTools[i]->isPersistent())
            activeTools[i]->draw3D();
}

void SceneToolManager::afterDraw()
{
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->afterDraw();
}

void SceneToolManager::drawLate()
{
    // Hiding the manipulators affects persistent tools only; the others are drawn by draw3D
    // regardless.
    if (!viewToggles.showManipulators || hideManipulators)
        return;
    for (int32_t i = 0; i < activeTools.count; ++i)
        if (activeTools[i]->isPersistent())
            activeTools[i]->draw3D();
}

void SceneToolManager::commandExecuted(int comID, int phase)
{
    // A menu command ends a drag in progress before the tools hear of the command. The position
    // -1, -1 is no real point; the move, scale and rotate tools' drag state does not depend on it
    // being one.
    if (phase == CommandPhase::Menu)
        mouseRelease(-1, -1);
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->commandExecuted(comID, phase);
}

// ---- Ending and switching tools --------------------------------------------------------

void SceneToolManager::clearSnapTarget()
{
    snapTargetElement = nullptr;
    snapTargetMesh = nullptr;
}

// Leaves activeTools with persistent tools, or with defaultTool alone when there were none. The
// selection is refreshed last, once the list is settled.
void SceneToolManager::endTools()
{
    // in place, so that a walk over the list that ended the tools goes on
    for (int32_t i = 0; i < activeTools.count;) {
        Tool* tool = activeTools[i];
        if (tool->isPersistent()) {
            ++i;
            continue;
        }
        tool->deactivate();
        // The index is not advanced after a removal, because the next tool has moved into this
        // slot.
        activeTools.removeValue(tool);
    }
    if (activeTools.count == 0)
        activeTools.append(defaultTool);
    needsRedrawFlag = true;
    needsUpdateFlag = true;
    clearSnapTarget();
    sceneRecord->selectionManager->selectionChanged(true);
}

// Takes the first persistent tool in the list and keeps the earlier default when there is none. It
// must run before the list is cleared, or the user's manipulator would be forgotten.
void SceneToolManager::rememberDefaultTool()
{
    for (int32_t i = 0; i < activeTools.count; ++i) {
        if (activeTools[i]->isPersistent()) {
            defaultTool = activeTools[i];
            return;
        }
    }
}

void SceneToolManager::replaceActiveTools(Tool* tool)
{
    rememberDefaultTool();
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->deactivate();
    activeTools.clear();
    activeTools.append(tool);
}

// An unknown kind gives null, which setManipulatorKind takes as a request to change nothing.
Tool* SceneToolManager::manipulatorOfKind(int32_t kind) const
{
    switch (kind) {
    case ManipulatorKind::Move: return moveManipulator;
    case ManipulatorKind::Scale: return scaleManipulator;
    case ManipulatorKind::Rotate: return rotateManipulator;
    case ManipulatorKind::Universal: return universalManipulator;
    case ManipulatorKind::Snap: return snapManipulator;
    case ManipulatorKind::None: return noneManipulator;
    default: return nullptr;
    }
}

void SceneToolManager::setManipulatorKind(int32_t kind)
{
    Tool* manipulator = manipulatorOfKind(kind);
    if (!manipulator)
        return;
    // Read before the list changes. Going from one lone persistent tool to another needs no
    // selection refresh; any other starting list gets one below.
    const bool onlyPersistent = activeTools.count == 1 && activeTools[0]->isPersistent();
    rememberDefaultTool();
    // A lone tool is ended and replaced whatever it is. With several, only the standard
    // manipulators are taken out, so the other tools go on beside the new one.
    if (activeTools.count == 1) {
        activeTools[0]->deactivate();
        activeTools.clear();
    } else {
        for (int32_t i = 0; i < standardManipulators.count; ++i)
            activeTools.removeValue(standardManipulators[i]);
    }
    activeTools.append(manipulator);
    updateManipulatorKind();
    if (!onlyPersistent)
        sceneRecord->selectionManager->selectionChanged(false);
    needsRedrawFlag = true;
}

void SceneToolManager::updateManipulatorKind()
{
    const struct {
        Tool* manipulator;
        int32_t kind;
    } order[] = {{moveManipulator, ManipulatorKind::Move},     {noneManipulator, ManipulatorKind::None},
                 {rotateManipulator, ManipulatorKind::Rotate}, {snapManipulator, ManipulatorKind::Snap},
                 {scaleManipulator, ManipulatorKind::Scale},   {universalManipulator, ManipulatorKind::Universal}};
    // The order of the table decides when several manipulators are active: with move and rotate
    // both in the list, the kind is Move.
    for (const auto& entry : order) {
        if (activeTools.indexOf(entry.manipulator) >= 0) {
            manipulatorKind = entry.kind;
            return;
        }
    }
    manipulatorKind = ManipulatorKind::None;
}

// Activates before replacing, so a tool that refuses to start leaves the active tools untouched.
// The result tells the caller whether the tool is running.
bool SceneToolManager::startAlone(Tool* tool)
{
    const bool started = tool->activate();
    if (started)
        replaceActiveTools(tool);
    needsRedrawFlag = true;
    return started;
}

void SceneToolManager::startBevel()
{
    // The default amount is applied only if the tool started; otherwise the set is not moved.
    if (startAlone(bevelManipulator))
        transformSet->moveAlongDirections(toolDefaults.bevelAmount);
}

void SceneToolManager::startSlide(bool withMove)
{
    if (!startAlone(slideManipulator))
        return;
    SceneCommandManager& commands = *sceneRecord->commandManager;
    // The tool's start is recorded before the move, so undoing in reverse order takes back the
    // move first.
    commands.pushModelRecord(new URinitTool(this));
    const float amount = toolDefaults.slideAmount;
    // With a zero amount or withMove false, the tool starts with no move and no points record.
    if (amount != 0.0f && withMove) {
        TransformSet& set = *transformSet;
        commands.pushModelRecord(new URmovePoints(set.vertices, set.affectedShapes, true, false));
        set.moveAlongDirections(amount);
    }
}

void SceneToolManager::startAppendPolygonTool()
{
    // The list is replaced before activation, the reverse of startAlone, so if this tool was
    // already active its old run is deactivated before the new one begins.
    replaceActiveTools(appendPolygonTool);
    appendPolygonTool->activate();
}

void SceneToolManager::startAppendEdgesTool()
{
    replaceActiveTools(appendEdgesTool);
    appendEdgesTool->activate();
}

// ---- The manipulator frame ---------------------------------------------------------------

void SceneToolManager::pushTransformUndo(bool withLinked, bool withLevels)
{
    TransformSet& set = *transformSet;
    bool levelsWanted = false;
    // Displacement levels are looked for only on request, and the search stops at the first object
    // that has them.
    if (withLevels)
        for (int32_t i = 0; i < set.selectedObjects.count && !levelsWanted; ++i)
            levelsWanted = set.selectedObjects[i]->hasDisplacements();

    SceneCommandManager& commands = *sceneRecord->commandManager;
    commands.openModelGroup();
    // the new faces' texture coordinates follow every step of the move
    for (int32_t i = 0; i < set.affectedShapes.count && set.newFaces.count > 0; ++i) {
        Shape* shape = set.affectedShapes[i];
        // A shape without its own face list falls back on all new faces; ownedBy then keeps those
        // belonging to the shape, and an empty result adds no record.
        const Array<Face*>* own = set.texCoordFacesOf(shape);
        const Array<Face*> faces = ownedBy(own ? *own : set.newFaces, shape->faces);
        if (faces.count > 0)
            commands.pushModelRecord(new URchangeTextures(shape, faces));
    }
    commands.pushModelRecord(new URmovePoints(set.directionVertices, set.affectedShapes, false, false));
    commands.pushModelRecord(new URmovePoints(set.vertices, set.affectedShapes, withLinked, levelsWanted));
    commands.closeModelGroup();
    // The start state is stored again after recording, so the next move is measured from the
    // positions just saved.
    set.storeStartState();
}

void SceneToolManager::orientManipulator(int32_t mode)
{
    // the axis modes 0 to 3 are the orientations; the set keeps its own mode
    if (mode < AxisMode::Standard || mode > AxisMode::Normal)
        return;
    TransformSet& set = *transformSet;
    const int32_t kept = set.axisMode;
    // The requested mode is lent to the set for this one computeAxes call and then put back.
    set.axisMode = mode;
    set.computeAxes();
    set.axisMode = kept;
    needsRedrawFlag = true;
    sceneRecord->applicationManager->numericWindowsDirty = true;
}

// The brush centre takes precedence while the displacement tool is active; a set without a pivot
// gives the origin.
Point3D SceneToolManager::pivotPoint() const
{
    if (activeTools.indexOf(displacementTool) >= 0)
        return displacementTool->brushCentrePoint();
    const Vertex* pivot = transformSet->pivot;
    return pivot ? Point3D(pivot->x, pivot->y, pivot->z) : Point3D();
}

// Scales the set so that its extent along the axis becomes size, and returns the extent measured
// afterwards. In manipulator edit mode nothing is scaled and the present extent is returned; 0
// means no factor could be found.
float SceneToolManager::setExtentAlongAxis(const Point3D& centre, const Point3D& axis, float size)
{
    TransformSet& set = *transformSet;
    needsRedrawFlag = true;
    if (manipulatorEditMode)
        return set.extentAlong(axis);

    // Start positions are matched to vertices by index, so a differing count calls for a fresh
    // start state.
    if (set.startPositions.count != set.vertices.count)
        set.storeStartState();
    Array<Point3D> before;
    for (int32_t i = 0; i < set.vertices.count; ++i) {
        Vertex& v = *set.vertices[i];
        before.append(Point3D(v.x, v.y, v.z));
        // Vertices go back to their start so that repeated calls do not compound: from a start
        // extent of 4, size 6 gives factor 1.5, and a later size 8 gives 2.
        v.x = set.startPositions[i].x;
        v.y = set.startPositions[i].y;
        v.z = set.startPositions[i].z;
    }
    const float extent = set.extentAlong(axis);
    // The negated test also catches a NaN extent, and the second one a quotient that overflows, as
    // a nearly flat set can produce.
    if (!(extent > 0.0f) || !std::isfinite(size / extent)) {
        // no factor gives the size: the set stays as it was
        for (int32_t i = 0; i < set.vertices.count; ++i) {
            Vertex& v = *set.vertices[i];
            v.x = before[i].x;
            v.y = before[i].y;
            v.z = before[i].z;
        }
        return 0.0f;
    }
    set.scale(centre, axis, false, size / extent);
    return set.extentAlong(axis);
}
