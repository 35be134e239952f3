#pragma once

// Tools for the tool manager's tests: a tool that writes every event it is
// offered into a log and answers as told, and a scope that puts such a tool
// in the place of one of the tool manager's own tools.

#include <string>
#include <utility>
#include <vector>

#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"

namespace zarn::test {

class RecordingTool : public Tool
{
public:
    std::vector<std::string>* log;
    std::string name;
    bool persistent = false;
    bool takesFirst = false;
    bool handles = false; // press, drag, hover, release
    bool starts = true;   // activate's answer
    bool keepsSelectionMode = false;

    RecordingTool(std::vector<std::string>& events, std::string toolName, bool isPersistentTool = false)
        : log(&events), name(std::move(toolName)), persistent(isPersistentTool)
    {
    }

    void note(const std::string& what) { log->push_back(name + " " + what); }
    static std::string at(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    bool mousePress(int x, int y, int, int, int, Viewport*) override
    {
        note("press " + at(x, y));
        return handles;
    }
    bool mouseDrag(int x, int y, Viewport*) override
    {
        note("drag " + at(x, y));
        return handles;
    }
    bool mouseHover(int x, int y, Viewport*) override
    {
        note("hover " + at(x, y));
        return handles;
    }
    bool mouseRelease(int x, int y, Viewport*) override
    {
        note("release " + at(x, y));
        return handles;
    }
    bool returnKey() override
    {
        note("return");
        return handles;
    }
    void commandExecuted(int comID, int phase) override
    {
        note("command " + std::to_string(comID) + "/" + std::to_string(phase));
    }
    bool takesPressFirst() override { return takesFirst; }
    bool allowsSelectionModeChange() override { return !keepsSelectionMode; }
    void drawOverlay() override { note("overlay"); }
    void draw3D() override { note("draw"); }
    void selectionChanged() override { note("selection"); }
    bool isPersistent() override { return persistent; }
    bool activate() override
    {
        note("activate");
        return starts;
    }
    void deactivate() override { note("deactivate"); }
};

// While alive, the tool stands in the place of slot (one of the tool
// manager's tool pointers), also in the standard manipulators and in the
// default tool.
class StandIn
{
public:
    StandIn(SceneToolManager& manager, Tool*& slot, Tool* tool) : tools(manager), place(slot), own(slot)
    {
        swapIn(own, tool);
    }
    ~StandIn() { swapIn(place, own); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    void swapIn(Tool* from, Tool* to)
    {
        const int32_t standard = tools.standardManipulators.indexOf(from);
        if (standard >= 0)
            tools.standardManipulators[standard] = to;
        for (int32_t i = 0; i < tools.activeTools.count; ++i)
            if (tools.activeTools[i] == from)
                tools.activeTools[i] = to;
        if (tools.defaultTool == from)
            tools.defaultTool = to;
        place = to;
    }

    SceneToolManager& tools;
    Tool*& place;
    Tool* own;
};

} // namespace zarn::test
