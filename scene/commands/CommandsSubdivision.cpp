#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/URbakeLevels.h"
#include "shapes/Shape.h"

namespace {

// The shapes holding the selection; without a selection every visible,
// unlocked shape of the current space.
Array<Shape*> subdivisionTargets(const Scene& scene)
{
    const Array<Shape*>& holding = scene.selectionManager->holdingShapeList;
    if (holding.count > 0)
        return holding;
    return scene.objectManager->shapesInSpace(false, false);
}

// The shown level changed: views, and the windows that show levels and counts.
void levelsShown(SceneCommandManager& commands)
{
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
    commands.sceneRecord->applicationManager->infoWindowsDirty = true;
}

void subdivideCase(SceneCommandManager& commands, const CommandCall&) { commands.subdivideShapes(); }

void unsubdivideCase(SceneCommandManager& commands, const CommandCall&) { commands.unsubdivideShapes(); }

void toggleSubdivisionCase(SceneCommandManager& commands, const CommandCall&) { commands.toggleSubdivisionLevel(); }

// The levels above the shown one are dropped; a later Subdivide builds them
// again.
void clearHigherCase(SceneCommandManager& commands, const CommandCall&)
{
    const Array<Shape*> shapes = subdivisionTargets(*commands.sceneRecord);
    for (int32_t i = 0; i < shapes.count; ++i) {
        SubdivisionLevels& levels = shapes[i]->subdivision;
        levels.destroyLevelsAbove(levels.currentLevel);
    }
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

// Steps each shape down or up through `step`; the steps down that carry
// displacement down to the lower levels change them, and are recorded as one
// undo step.
template <class Step>
void stepShapes(SceneCommandManager& commands, const Array<Shape*>& shapes, Step step)
{
    Array<Shape*> baking;
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes[i]->stepDownBakes())
            baking.append(shapes[i]);
    if (baking.count == 0) {
        for (int32_t i = 0; i < shapes.count; ++i)
            step(*shapes[i]);
        return;
    }
    commands.openModelGroup();
    for (int32_t i = 0; i < shapes.count; ++i) {
        URbakeLevels* record = baking.indexOf(shapes[i]) >= 0 ? new URbakeLevels(shapes[i]) : nullptr;
        step(*shapes[i]);
        if (record)
            commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
}

} // namespace

void SceneCommandManager::subdivideShapes()
{
    const Array<Shape*> shapes = subdivisionTargets(*sceneRecord);
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->subdivide();
    levelsShown(*this);
}

void SceneCommandManager::unsubdivideShapes()
{
    const Array<Shape*> shapes = subdivisionTargets(*sceneRecord);
    stepShapes(*this, shapes, [](Shape& shape) { shape.unsubdivide(); });
    levelsShown(*this);
}

void SceneCommandManager::toggleSubdivisionLevel()
{
    const Array<Shape*> shapes = subdivisionTargets(*sceneRecord);
    stepShapes(*this, shapes, [](Shape& shape) {
        const int32_t shown = shape.subdivision.currentLevel;
        if (shown != 0) {
            shape.toggleLevel = shown;
            shape.setSubdivisionLevel(0);
        } else {
            shape.setSubdivisionLevel(shape.toggleLevel);
        }
    });
    levelsShown(*this);
}

void installSubdivisionCommands(CommandCaseTable& table)
{
    table.install(ComID::Subdivide, subdivideCase);
    table.install(ComID::Unsubdivide, unsubdivideCase);
    table.install(ComID::ToggleCurrentSubdivision, toggleSubdivisionCase);
    table.install(ComID::ClearHigherSubdivision, clearHigherCase);
}
