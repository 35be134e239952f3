#pragma once

// A started scene on a dispatching main window that also records the button
// page requests, holding three unit cubes (a, b, c, in that order) for the
// tests of the command families. Nothing is selected, object mode.

#include <memory>
#include <vector>

#include "core/ElementFlags.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/CommandDoubles.h"
#include "tests/support/scene/SceneDoubles.h"

namespace zarn::test {

class PageRecordingWindow : public DispatchingWindow
{
public:
    std::vector<int> pagesSet;   // every setButtonPage index
    std::vector<int> pageSteps;  // every stepButtonPage direction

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
};

} // namespace zarn::test
