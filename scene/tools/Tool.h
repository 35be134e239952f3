#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"

class TransformSet;
class Vertex;
class Viewport;

// The base of every interactive tool and on-screen manipulator. The tool
// manager owns the tools, keeps the active ones in a list and offers them
// events through these operations. Mouse positions are device pixels from
// the bottom left of the 3D view. "Handled" results stop the walk over the
// active tools. Operations without a default of their own answer as a tool
// that does nothing.
class Tool
{
public:
    TransformSet* transformSet; // not owned; null for tools without one
    bool needsRedrawFlag = false;
    bool needsUpdateFlag = false;

    explicit Tool(TransformSet* set = nullptr) : transformSet(set) {}
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    virtual ~Tool();

    virtual bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport);
    virtual bool mouseDrag(int x, int y, Viewport* viewport);
    virtual bool mouseHover(int x, int y, Viewport* viewport);
    virtual bool mouseRelease(int x, int y, Viewport* viewport);
    virtual bool keyPress(int key, int modifiers, int phase, int comID);
    virtual bool deleteKey() { return false; }
    // Ends the tools (SceneToolManager::endTools) and reports not handled.
    virtual bool returnKey();
    // True consumes the Undo or Redo command before the stack sees it.
    virtual bool undo() { return false; }
    virtual bool redo() { return false; }
    // True consumes the command before the dispatcher runs it.
    virtual bool interceptCommand(int comID, int phase);
    virtual void commandExecuted(int comID, int phase);
    // True while the tool fills the view's picking buffer itself.
    virtual bool ownsViewPickBuffer() { return false; }
    virtual bool takesPressFirst() { return false; }
    virtual bool allowsSelectionModeChange() { return true; }
    virtual bool allowsSelectionChange() { return true; }
    virtual bool snapsAnchorPoint() { return false; }
    virtual bool snapsEachPoint() { return false; }
    virtual bool needsSurfacePickBuffer() { return false; }
    virtual bool needsComponentPickBuffer() { return false; }
    virtual void drawOverlay() {}
    virtual void draw3D() {}
    virtual void afterDraw() {}
    virtual void constrainToScreen() {}
    // X 0, Y 1, Z 2, free 3, XY 4, YZ 5, XZ 6.
    virtual void setConstraint(int handle);
    virtual void selectionChanged() {}
    virtual bool hasHighlightedHandle() { return false; }
    virtual void clearRedraw() { needsRedrawFlag = false; }
    virtual void clearUpdate() { needsUpdateFlag = false; }
    // Persistent tools stay active when the tools end.
    virtual bool isPersistent() { return false; }
    virtual bool mouseWheel(int steps);
    // The direction grid and component snapping keep to; zero: any.
    virtual Point3D snapAxis() { return Point3D(); }
    // Appends the tool's points for surface snapping; false when it has none.
    virtual bool collectPoints(Array<Vertex*>& points);
    virtual void commandKeyReleased() {}
    // Starts the tool; false when it cannot start.
    virtual bool activate() { return true; }
    virtual void deactivate() {}
};

// Asks the tools in list order; true at the first that answers true. Serves
// the first-wins walks (events) and the any-tool questions alike.
template <class Ask>
bool anyTool(const Array<Tool*>& tools, Ask ask)
{
    for (int32_t i = 0; i < tools.count; ++i)
        if (ask(tools[i]))
            return true;
    return false;
}

// A tool that does nothing: it handles no event, draws nothing and always
// starts.
class TestTool : public Tool
{
public:
    TestTool() : Tool(nullptr) {}

    bool mousePress(int, int, int, int, int, Viewport*) override { return false; }
    bool mouseDrag(int, int, Viewport*) override { return false; }
    bool mouseHover(int, int, Viewport*) override { return false; }
    bool mouseRelease(int, int, Viewport*) override { return false; }
    void drawOverlay() override {}
    void draw3D() override {}
    bool activate() override { return true; }
    void deactivate() override {}
};
