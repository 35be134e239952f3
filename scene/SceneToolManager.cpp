/*
 * Routes the view's events to the tools in activeTools, in list order, and decides which tools are
 * in that list. The tools are created once in the constructor and freed in the destructor, so
 * starting or ending one only moves pointers between lists. Persistent tools survive endTools and
 * are drawn by drawLate; the others are drawn by draw3D and dropped by endTools. The scene's
 * selection manager must exist before endTools runs, and its application manager before
 * orientManipulatorFrame.
 */
#include "scene/SceneToolManager.h"

#include "mesh/Vertex.h"
#include "scene/ReferenceManipulator.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneSelectionManager.h"
#include "scene/Tool.h"
#include "shapes/TransformSet.h"

int32_t snappingMode = SnappingMode::None;

SceneToolManager::SceneToolManager(Scene* scene) : sceneRecord(scene)
{
    // Created before the tools because most of them are handed this pointer; it starts with the
    // unit axes.
    transformSet = new TransformSet(Point3D(1.0f, 0.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f),
                                    Point3D());
    TransformSet* set = transformSet;
    testTool = new TestTool();
    displacementTool = new PendingTool("Sculpt", nullptr, false);
    appendPolygonTool = new PendingTool("Append Polygon", set, false);
    appendEdgesTool = new PendingTool("Append Edges", set, false);
    surfaceTool = new PendingTool("Surface", set, false);
    splitTool = new PendingTool("Split", nullptr, false);
    mergeTool = new PendingTool("Merge", nullptr, false);
    topologyBrush = new PendingTool("Topology Brush", nullptr, false);

    moveManipulator = new PendingTool("Move", set, true);
    noneManipulator = new PendingTool("None", set, true);
    scaleManipulator = new PendingTool("Scale", set, true);
    rotateManipulator = new PendingTool("Rotate", set, true);
    snapManipulator = new PendingTool("Snap", set, true);
    universalManipulator = new PendingTool("Universal", set, true);
    standardManipulators.append(moveManipulator);
    standardManipulators.append(noneManipulator);
    standardManipulators.append(scaleManipulator);
    standardManipulators.append(rotateManipulator);
    standardManipulators.append(snapManipulator);
    standardManipulators.append(universalManipulator);

    bevelManipulator = new PendingTool("Bevel", set, false);
    slideManipulator = new PendingTool("Slide", set, false);
    insetManipulator = new PendingTool("Inset Scale", set, false);
    orientManipulator = new PendingTool("Orient", set, false);
    normalScaleManipulator = new PendingTool("Local Scale", set, false);
    shellManipulator = new PendingTool("Shell", set, false);
    normalMoveManipulator = new PendingTool("Local Move", set, false);
    localRotateManipulator = new PendingTool("Local Rotate", set, false);
    multiManipulator = new PendingTool("Multi", set, false);

    activeTools.append(testTool);
    // Set from the start, so endTools has a tool to fall back on before any manipulator was
    // chosen.
    defaultTool = testTool;
}

SceneToolManager::~SceneToolManager()
{
    // Each tool made in the constructor has to appear here exactly once. The active list,
    // standardManipulators and defaultTool only repeat these pointers and must not be deleted
    // through.
    Tool* owned[] = {testTool,         displacementTool,       appendPolygonTool,    appendEdgesTool,
                     surfaceTool,      splitTool,              mergeTool,            topologyBrush,
                     moveManipulator,  noneManipulator,        scaleManipulator,     rotateManipulator,
                     snapManipulator,  universalManipulator,   bevelManipulator,     slideManipulator,
                     insetManipulator, orientManipulator,      normalScaleManipulator, shellManipulator,
                     normalMoveManipulator, localRotateManipulator, multiManipulator};
    for (Tool* tool : owned)
        delete tool;
    // Goes last, since the tools hold pointers to it.
    delete transformSet;
}

void SceneToolManager::startUp()
{
    currentScene = sceneRecord;
    readSettings();
}

void SceneToolManager::clearRedraw()
{
    needsRedrawFlag = false;
    // needsRedraw also looks at the flags of the active tools, so a request has to be cleared
    // there as well as here.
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
    return needsRedrawFlag || anyTool(activeTools, [](Tool* tool) { return tool->needsRedrawFlag; });
}

bool SceneToolManager::needsUpdate()
{
    return needsUpdateFlag || anyTool(activeTools, [](Tool* tool) { return tool->needsUpdateFlag; });
}

bool SceneToolManager::mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar)
{
    // A press that an earlier manager took stays handled and reaches no tool.
    if (handledSoFar)
        return true;
    // With Tab held the press is left unhandled for whoever comes next in the chain.
    if (modifiers == ModifierCode::TabHeld)
        return false;
    for (int32_t i = 0; i < activeTools.count; ++i) {
        Tool* tool = activeTools[i];
        // Tools that take presses first are passed over, so this loop never offers them the press.
        if (tool->takesPressFirst())
            continue;
        if (tool->mousePress(x, y, button, modifiers, comID, nullptr)) {
            // A drag at the press position follows at once, so the action starts without waiting
            // for the pointer to move. It goes through the active list, not just to the tool that
            // took the press, and its result is ignored.
            mouseDrag(x, y);
            return true;
        }
    }
    return false;
}

bool SceneToolManager::mouseDrag(int x, int y)
{
    return anyTool(activeTools, [&](Tool* tool) { return tool->mouseDrag(x, y, nullptr); });
}

bool SceneToolManager::mouseHover(int x, int y)
{
    return anyTool(activeTools, [&](Tool* tool) { return tool->mouseHover(x, y, nullptr); });
}

bool SceneToolManager::mouseRelease(int x, int y)
{
    return anyTool(activeTools, [&](Tool* tool) { return tool->mouseRelease(x, y, nullptr); });
}

bool SceneToolManager::returnKey()
{
    // a tool without Return handling ends the tools, shortening the list
    return anyTool(activeTools, [](Tool* tool) { return tool->returnKey(); });
}

bool SceneToolManager::escapeKey()
{
    endTools();
    // Escape is reported as not handled even though the tools were ended, so the chain goes on.
    return false;
}

bool SceneToolManager::deleteKey()
{
    return anyTool(activeTools, [](Tool* tool) { return tool->deleteKey(); });
}

void SceneToolManager::drawOverlay()
{
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->drawOverlay();
}

void SceneToolManager::draw3D()
{
    for (int32_t i = 0; i < activeTools.count; ++i)
        if (!activeTools[i]->isPersistent())
            activeTools[i]->draw3D();
}

void SceneToolManager::afterDraw()
{
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->afterDraw();
}

void SceneToolManager::commandExecuted(int comID, int phase)
{
    for (int32_t i = 0; i < activeTools.count; ++i)
        activeTools[i]->commandExecuted(comID, phase);
}

void SceneToolManager::drawLate()
{
    // Hides persistent tools only from this pass; they stay active and still receive events.
    if (hideManipulators)
        return;
    for (int32_t i = 0; i < activeTools.count; ++i)
        if (activeTools[i]->isPersistent())
            activeTools[i]->draw3D();
}

void SceneToolManager::endTools()
{
    // The survivors are gathered in a second list, so activeTools keeps its indexes while the loop
    // runs. With a persistent A and a non-persistent B active, B is deactivated and A alone
    // remains.
    Array<Tool*> kept;
    for (int32_t i = 0; i < activeTools.count; ++i) {
        Tool* tool = activeTools[i];
        if (tool->isPersistent()) {
            kept.append(tool);
        } else {
            tool->deactivate();
        }
    }
    // The default tool is only put back in the list; activate is not called on it.
    if (kept.count == 0)
        kept.append(defaultTool);
    activeTools = kept;
    needsRedrawFlag = true;
    needsUpdateFlag = true;
    // Comes after the list is replaced, so the rebuild runs with the remaining tools; true has the
    // pivot and axes recomputed too.
    sceneRecord->selectionManager->selectionChanged(true);
}

Tool* SceneToolManager::manipulatorOfKind(int32_t kind) const
{
    switch (kind) {
    case ManipulatorKind::Move:
        return moveManipulator;
    case ManipulatorKind::Scale:
        return scaleManipulator;
    case ManipulatorKind::Rotate:
        return rotateManipulator;
    case ManipulatorKind::Universal:
        return universalManipulator;
    case ManipulatorKind::Snap:
        return snapManipulator;
    case ManipulatorKind::None:
        return noneManipulator;
    default:
        // Lets setManipulatorKind leave everything unchanged for a kind outside 0 to 5.
        return nullptr;
    }
}

void SceneToolManager::setManipulatorKind(int32_t kind)
{
    Tool* manipulator = manipulatorOfKind(kind);
    if (!manipulator)
        return;
    // Done before the list changes, so the persistent tool in use now is the one endTools can
    // return to.
    for (int32_t i = 0; i < activeTools.count; ++i) {
        if (activeTools[i]->isPersistent()) {
            defaultTool = activeTools[i];
            break;
        }
    }
    manipulatorKind = kind;
    needsRedrawFlag = true;
    // When the manipulator refuses to start, the active list stays as it was, but manipulatorKind
    // and possibly defaultTool have already changed.
    if (!manipulator->activate())
        return;
    // the new manipulator takes the place of the first standard one
    Array<Tool*> kept;
    // Ensures the manipulator is added once however many standard ones are active. With a
    // non-standard T, then Move and Scale active, choosing Rotate gives T, Rotate: Move's place is
    // taken and Scale just drops out.
    bool placed = false;
    for (int32_t i = 0; i < activeTools.count; ++i) {
        Tool* tool = activeTools[i];
        if (standardManipulators.indexOf(tool) < 0) {
            kept.append(tool);
            continue;
        }
        // If the chosen manipulator was already active, it must not be deactivated right after
        // being started above.
        if (tool != manipulator)
            tool->deactivate();
        if (!placed)
            kept.append(manipulator);
        placed = true;
    }
    // No standard manipulator was active, so the new one goes to the end and is offered events
    // last.
    if (!placed)
        kept.append(manipulator);
    activeTools = kept;
}

void SceneToolManager::orientManipulatorFrame(int32_t mode)
{
    // computeAxes works from the set's axisMode, so the requested mode is lent to it for one call
    // and the old value put back.
    const int32_t kept = transformSet->axisMode;
    transformSet->axisMode = mode;
    transformSet->computeAxes();
    transformSet->axisMode = kept;
    needsRedrawFlag = true;
    sceneRecord->applicationManager->numericWindowsDirty = true;
}

Point3D SceneToolManager::pivotPoint() const
{
    const Vertex* pivot = transformSet->pivot;
    // Returns a copy, so an orbit centre taken from it stays put when the vertex moves later.
    return pivot ? Point3D(pivot->x, pivot->y, pivot->z) : Point3D();
}
