#pragma once

// Stand-ins for tests of the dispatcher: a main window whose executeCommand
// runs the whole dispatch like the real adapter, a tool and a manager that
// write what they are asked into one shared event log, and fake command
// cases that log their runs.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene/commands/CommandDispatcher.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/SceneManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/ZarnWindow.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace zarn::test {

// What the doubles were asked, in order, as short texts ("case 47",
// "notify 2 47/0", "tool release 5,7", ...).
inline std::vector<std::string>& eventLog()
{
    static std::vector<std::string> log;
    return log;
}

inline void logEvent(const std::string& text) { eventLog().push_back(text); }

// A case that only logs "case <comID>/<phase>".
inline void loggingCase(SceneCommandManager&, const CommandCall& call)
{
    logEvent("case " + std::to_string(call.comID) + "/" + std::to_string(call.phase));
}

// The main window of the running program as far as commands go: recorded
// like FakeApplicationWindow, then dispatched, notified and refreshed.
class DispatchingWindow : public FakeApplicationWindow
{
public:
    Scene* scene = nullptr;
    int contextMenus = 0;

    bool executeCommand(int comID, const char* text, int phase, int x, int y) override
    {
        FakeApplicationWindow::executeCommand(comID, text, phase, x, y);
        logEvent("window " + std::to_string(comID) + "/" + std::to_string(phase));
        return scene->commandManager->runCommand(comID, text, phase, x, y);
    }
    void showContextMenu() override { ++contextMenus; }
};

// A tool that logs what the tool manager and the dispatcher ask of it.
class LoggingTool : public Tool
{
public:
    std::string name;
    bool persistent = false;
    bool starts = true;        // activate's answer
    int interceptComID = -1;   // the command it takes; -1 none
    bool consumesUndo = false; // undo and redo
    bool active = false;

    explicit LoggingTool(std::string toolName, bool isPersistentTool = false)
        : name(std::move(toolName)), persistent(isPersistentTool)
    {
    }

    bool interceptCommand(int comID, int) override { return comID == interceptComID; }
    bool isPersistent() override { return persistent; }
    bool activate() override
    {
        logEvent(name + " activate");
        active = starts;
        return starts;
    }
    void deactivate() override
    {
        logEvent(name + " deactivate");
        active = false;
    }
    void commandKeyReleased() override { logEvent(name + " key released"); }
    bool returnKey() override
    {
        logEvent(name + " return");
        return true;
    }
    bool mouseRelease(int x, int y, Viewport*) override
    {
        logEvent(name + " release " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    bool undo() override
    {
        logEvent(name + " undo");
        return consumesUndo;
    }
    bool redo() override
    {
        logEvent(name + " redo");
        return consumesUndo;
    }
};

// A manager that logs "notify <place> <comID>/<phase>" and asks for a
// redraw, so every notification is followed by a repaint only when a
// refresh runs.
class LoggingManager : public SceneManager
{
public:
    int place = 0;

    void commandExecuted(int comID, int phase) override
    {
        logEvent("notify " + std::to_string(place) + " " + std::to_string(comID) + "/" + std::to_string(phase));
        needsRedrawFlag = true;
    }
};

// glReady set for the refresh cycle; restored at the end.
struct GlReadyScope {
    bool saved = glReady;
    GlReadyScope() { glReady = true; }
    ~GlReadyScope() { glReady = saved; }
};

// A started-up Scene on a DispatchingWindow with an empty event log.
struct DispatchFixture {
    DispatchingWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneCommandManager& commands = *scene->commandManager;
    SceneToolManager& tools = *scene->toolManager;

    DispatchFixture()
    {
        window.scene = scene.get();
        scene->startUp();
        eventLog().clear();
    }
    ~DispatchFixture()
    {
        tools.activeTools.clear();
        eventLog().clear();
    }

    // The tools become the active list, in order.
    void activate(std::initializer_list<Tool*> list)
    {
        tools.activeTools.clear();
        for (Tool* tool : list)
            tools.activeTools.append(tool);
    }
};

// A tool-options dialog that notes whether it is open and the comIDs of the
// option groups it is built from, in order.
class GroupDialog : public ZarnDialog
{
public:
    bool shown = false;
    std::vector<int> groups;

    void open() override { shown = true; }
    void close() override { shown = false; }
    bool isOpen() override { return shown; }
    void addIntField(int*, const String&) override {}
    void addFloatField(float*, const String&) override {}
    void addCommandButton(int, const String&) override {}
    void addBoolField(bool*, const String&) override {}
    void addChoiceField(int*, const Array<String>&, const String&) override {}
    void buildFromGroup(PrefGroup* group) override { groups.push_back(group->comID); }
    void clear() override {}
    void setPrefGroup(PrefGroup*) override {}
};

} // namespace zarn::test
