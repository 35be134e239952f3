#pragma once

// A started scene on a dispatching main window that also records the button
// page requests, holding three unit cubes (a, b, c, in that order) for the
// tests of the command families. Nothing is selected, object mode.

#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Geometry.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URchangeFaceNormals.h"
#include "scene/undo/URinitTool.h"
#include "scene/undo/URmovePoints.h"
#include "scene/undo/UndoCommand.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/CommandDoubles.h"
#include "tests/support/scene/SceneDoubles.h"
#include "tests/support/RandomPoint.h"

namespace zarn::test {

// The record kinds of the newest undo step: "group" and then the kind of
// each child for a group, else the kind of the record itself ("geometry",
// "points", "normals", "tool" or "other"); empty when there is none.
inline std::vector<std::string> newestStep(const SceneCommandManager& commands)
{
    const Array<UndoCommand*>& undo = commands.modelUndoStack.undoList;
    std::vector<std::string> kinds;
    if (undo.count == 0)
        return kinds;
    auto kindOf = [](const UndoCommand* record) -> std::string {
        if (dynamic_cast<const URChangeGeometry*>(record))
            return "geometry";
        if (dynamic_cast<const URmovePoints*>(record))
            return "points";
        if (dynamic_cast<const URchangeFaceNormals*>(record))
            return "normals";
        if (dynamic_cast<const URinitTool*>(record))
            return "tool";
        return "other";
    };
    const UndoCommand* top = undo[undo.count - 1];
    if (auto* group = dynamic_cast<const URcombinedCommands*>(top)) {
        kinds.push_back("group");
        for (int32_t i = 0; i < group->children.count; ++i)
            kinds.push_back(kindOf(group->children[i]));
    } else {
        kinds.push_back(kindOf(top));
    }
    return kinds;
}

// Subdivides the shape to level 2 and displaces every level vertex a little,
// by amounts drawn from the seeded generator.
inline void displaceAtLevel2(Shape& shape, unsigned seed)
{
    shape.setSubdivisionLevel(2);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-0.03f, 0.03f);
    for (int L = 1; L <= 2; ++L) {
        InnerShape* mesh = shape.subdivision.levelMesh(L);
        for (int32_t i = 0; i < mesh->vertices.count; ++i)
            mesh->vertices[i]->setDisplacement(zarn::test::randomPoint(random, d));
    }
    shape.recompute(true, true, -1);
}

class PageRecordingWindow : public DispatchingWindow
{
public:
    std::vector<int> pagesSet;  // every setButtonPage index
    std::vector<int> pageSteps; // every stepButtonPage direction

    void setButtonPage(int index) override { pagesSet.push_back(index); }
    void stepButtonPage(int direction) override { pageSteps.push_back(direction); }
};

struct CommandScene {
    PageRecordingWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneCommandManager& commands = *scene->commandManager;
    CountedShape a, b, c;

    // withOptionTable: the option groups of the program, built before the
    // start-up as the program does.
    explicit CommandScene(bool withOptionTable = false)
    {
        window.scene = scene.get();
        if (withOptionTable)
            scene->applicationManager->buildOptionTable();
        scene->startUp();
        for (CountedShape* shape : {&a, &b, &c})
            buildCube(*shape);
        scene->objectManager->addShapes(arrayOf<Shape*>({&a, &b, &c}));
        eventLog().clear();
    }
    ~CommandScene()
    {
        scene->toolManager->activeTools.clear();
        scene->objectManager->removeShapes(arrayOf<Shape*>({&a, &b, &c}), false);
        eventLog().clear();
    }

    // A menu run of the command, notified and refreshed like the window's.
    void run(int comID, int phase = CommandPhase::Menu) { commands.runCommand(comID, "", phase, 0, 0); }

    // Exactly the listed shapes end up selected (object mode).
    void select(std::initializer_list<Shape*> shapes)
    {
        for (Shape* shape : {&a, &b, &c})
            shape->flags = uint16_t(shape->flags & ~ElementFlags::Selected);
        for (Shape* shape : shapes)
            shape->flags |= ElementFlags::Selected;
        scene->selectionManager->selectionChanged(true);
    }

    // Switches to the selection mode and adds the elements to the selection.
    void selectIn(int mode, std::initializer_list<Geometry*> elements)
    {
        SceneSelectionManager& selection = *scene->selectionManager;
        selection.setSelectionMode(mode);
        for (Geometry* element : elements)
            element->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
    }
};

} // namespace zarn::test
