// The Scene record: its managers, their notification order and the press
// chain.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/commands/ComID.h"
#include "scene/tools/ReferenceManipulator.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "tests/support/scene/FakeApplicationWindow.h"

// A fresh record is checked before and after startUp. The broadcasts walk the managers by index,
// so moving one in the list changes who is told first, and the named pointers must agree with
// their slots.
TEST(SceneRecord, BuildsSixManagersInNotificationOrder)
{
    FakeApplicationWindow window;
    Scene scene(&window);
    EXPECT_EQ(scene.window, &window);
    ASSERT_EQ(scene.managers.count, 6);
    EXPECT_EQ(scene.managers[0], scene.displayManager);
    EXPECT_EQ(scene.managers[1], scene.commandManager);
    EXPECT_EQ(scene.managers[2], scene.objectManager);
    EXPECT_EQ(scene.managers[3], scene.selectionManager);
    EXPECT_EQ(scene.managers[4], scene.toolManager);
    EXPECT_EQ(scene.managers[5], scene.applicationManager);
    EXPECT_EQ(scene.keyCommand, 150);
    EXPECT_EQ(scene.heldKeyCommand, 150);
    EXPECT_FALSE(scene.mousePressPending);
    EXPECT_EQ(scene.selectionManager->mode, SelectionMode::Object);
    // Construction leaves the global pointer null; it is startUp that makes this scene the current
    // one.
    EXPECT_EQ(currentScene, nullptr);
    scene.startUp();
    EXPECT_EQ(currentScene, &scene);
}

// No scene is built here. The null pointer therefore shows that the scene started in the test
// above took itself out of the global when it was destroyed, which relies on the tests running in
// the order they are written.
TEST(SceneRecord, CurrentSceneClearedWithTheRecord) { EXPECT_EQ(currentScene, nullptr); }

namespace {

// A manager that writes its name and the operation into a shared log.
class RecordingManager : public SceneManager
{
public:
    // The log is kept by reference and must outlive the manager, while the name is copied into a
    // string.
    RecordingManager(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    void startUp() override { log.push_back(name + " startUp"); }
    void shutDown() override { log.push_back(name + " shutDown"); }
    void writeSettings() override { log.push_back(name + " writeSettings"); }
    void commandExecuted(int comID, int phase) override
    {
        // The command number and the phase are joined by a slash, so an Undo from the menu reaches
        // the first recorder as "display command 68/0".
        log.push_back(name + " command " + std::to_string(comID) + "/" + std::to_string(phase));
    }

    std::vector<std::string>& log;
    std::string name;
};

// A tool that logs the events it is offered and handles presses as told.
class RecordingTool : public Tool
{
public:
    // Both answers are fixed at construction, so one class can play a tool that takes presses
    // early as well as an ordinary one.
    RecordingTool(std::vector<std::string>& log, const char* name, bool first, bool handles)
        : log(log), name(name), first(first), handles(handles)
    {
    }
    bool takesPressFirst() override { return first; }
    // The press is logged before the answer is given, so a refused press still shows in the log.
    bool mousePress(int x, int y, int, int, int, Viewport*) override
    {
        log.push_back(name + " press " + std::to_string(x) + "," + std::to_string(y));
        return handles;
    }
    // A drag is refused whatever the handles flag says, so one tool's drag never keeps the next
    // tool from getting its own.
    bool mouseDrag(int x, int y, Viewport*) override
    {
        log.push_back(name + " drag " + std::to_string(x) + "," + std::to_string(y));
        return false;
    }

    std::vector<std::string>& log;
    std::string name;
    bool first, handles;
};

} // namespace

TEST(SceneRecord, BroadcastsReachEveryManagerInListOrder)
{
    FakeApplicationWindow window;
    Scene scene(&window);
    std::vector<std::string> log;
    const char* names[] = {"display", "command", "object", "selection", "tool", "application"};
    // The original pointers are kept because the loop below overwrites the list entries. The named
    // pointers, such as scene.displayManager, are left alone.
    Array<SceneManager*> real = scene.managers;
    std::vector<std::unique_ptr<RecordingManager>> recorders;
    for (int i = 0; i < 6; ++i) {
        recorders.emplace_back(new RecordingManager(log, names[i]));
        scene.managers[i] = recorders.back().get();
    }
    scene.startUp();
    scene.writeSettings();
    scene.commandExecuted(ComID::Undo, CommandPhase::Menu);
    scene.shutDown();
    // The recorders are destroyed before the scene, since locals go in reverse order. Without this
    // line the scene's destructor would find a list of dangling pointers.
    scene.managers = real;

    std::vector<std::string> expected;
    // The operation is the outer loop: all six managers finish startUp before the first hears
    // writeSettings, which gives 24 entries.
    for (const char* op : {"startUp", "writeSettings", "command 68/0", "shutDown"})
        for (const char* name : names)
            expected.push_back(std::string(name) + " " + op);
    EXPECT_EQ(log, expected);
}

TEST(SceneRecord, PressChainStopsAtTheFirstHandler)
{
    // The first two flags are the answers of tool A. Tool B never asks for presses first, so it
    // needs just the one flag.
    struct Case {
        const char* name;
        bool firstTakes, firstHandles, secondHandles;
        int modifiers;
        std::vector<std::string> log;
        bool handled;
    };
    const Case cases[] = {
        {"a tool taking presses first ends the chain", true, true, true, ModifierCode::None, {"A press 3,4"}, true},
        {"then the tool manager offers the others, with a drag at the press point",
         true,
         false,
         true,
         ModifierCode::None,
         {"A press 3,4", "B press 3,4", "A drag 3,4", "B drag 3,4"},
         true},
        {"an ordinary tool that handles stops the walk",
         false,
         true,
         true,
         ModifierCode::None,
         {"A press 3,4", "A drag 3,4", "B drag 3,4"},
         true},
        {"nobody handles: the press waits for its command",
         false,
         false,
         false,
         ModifierCode::None,
         {"A press 3,4", "B press 3,4"},
         false},
        {"Tab held keeps the press from the tools", true, true, true, ModifierCode::TabHeld, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeApplicationWindow window;
        Scene scene(&window);
        // With no mouse command bound, an unhandled press has nothing to look up, and
        // pendingMouseCommand comes out as -1.
        scene.applicationManager->inputBindings->clearMouseCommands();
        std::vector<std::string> log;
        RecordingTool first(log, "A", c.firstTakes, c.firstHandles);
        RecordingTool second(log, "B", false, c.secondHandles);
        // The scene's own tools are taken out so that the log holds entries from A and B alone.
        scene.toolManager->activeTools.clear();
        scene.toolManager->activeTools.append(&first);
        scene.toolManager->activeTools.append(&second);
        const bool handled = scene.mousePress(3, 4, MouseButtonCode::Left, c.modifiers);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(log, c.log);
        // A press is either handled or left pending, never both. In the Tab case no tool sees it,
        // and it is left pending too.
        EXPECT_EQ(scene.mousePressPending, !c.handled);
        if (!c.handled) {
            EXPECT_EQ(scene.pendingMouseCommand, -1) << "nothing bound";
        }
        // The tools are locals that die before the scene, so their pointers must leave the list
        // first.
        scene.toolManager->activeTools.clear();
    }
}

TEST(SceneRecord, EveryManagerAnswersInputWithNotHandledByDefault)
{
    FakeApplicationWindow window;
    Scene scene(&window);
    // With no active tool, the tool manager's answers below are its own and not those of a tool it
    // asked.
    scene.toolManager->activeTools.clear();
    for (int32_t i = 0; i < scene.managers.count; ++i) {
        SceneManager* manager = scene.managers[i];
        SCOPED_TRACE(i);
        // the command manager takes every press and Delete to run a command
        const bool runsCommands = manager == scene.commandManager;
        EXPECT_EQ(manager->mousePress(1, 1, 0, 0, -1, false), runsCommands);
        EXPECT_FALSE(manager->mouseDrag(1, 1));
        EXPECT_FALSE(manager->mouseHover(1, 1));
        EXPECT_FALSE(manager->mouseRelease(1, 1));
        EXPECT_EQ(manager->deleteKey(), runsCommands);
        EXPECT_FALSE(manager->needsRedraw());
        // The flag is raised by hand and taken back by clearRedraw, as a plain query does not
        // reset it.
        manager->needsRedrawFlag = true;
        EXPECT_TRUE(manager->needsRedraw());
        manager->clearRedraw();
        EXPECT_FALSE(manager->needsRedraw());
    }
}
