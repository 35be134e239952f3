#pragma once

#include <cstdint>

class Scene;

// The phase in which a command runs.
namespace CommandPhase {
enum : int32_t { Menu = 0, Press = 1, Repeat = 2, HoldRelease = 3, Release = 4 };
}

// The mouse "button" of a press, a wheel step or a double click.
namespace MouseButtonCode {
enum : int32_t {
    Left = 0,
    Middle = 1,
    Right = 2,
    X1 = 3,
    X2 = 4,
    WheelUp = 5,
    WheelDown = 6,
    DoubleLeft = 7,
    DoubleMiddle = 8,
    DoubleRight = 9,
    DoubleX1 = 10,
    DoubleX2 = 11
};
}

// The modifier keys held during an event: Ctrl 1 + Alt 2 + Shift 4, or Tab
// held alone.
namespace ModifierCode {
enum : int32_t {
    None = 0,
    Ctrl = 1,
    Alt = 2,
    CtrlAlt = 3,
    Shift = 4,
    CtrlShift = 5,
    ShiftAlt = 6,
    CtrlShiftAlt = 7,
    TabHeld = 8
};
}

// The base of the six managers of the Scene. Every operation has a body:
// the input operations answer not handled, the rest do nothing. The two
// flags are how a manager asks the refresh cycle for a repaint or for an
// update pass first; the refresh cycle reads and clears them.
class SceneManager
{
public:
    bool needsRedrawFlag = false;
    bool needsUpdateFlag = false;

    SceneManager() = default;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    virtual ~SceneManager();

    // Once, after the preference file has been read.
    virtual void startUp() {}
    // When the main window closes.
    virtual void shutDown() {}
    // Store the manager's state in its option groups.
    virtual void writeSettings() {}
    // Take the manager's state from its option groups.
    virtual void readSettings() {}
    virtual void clearRedraw() { needsRedrawFlag = false; }
    virtual void clearUpdate() { needsUpdateFlag = false; }
    virtual bool needsRedraw() { return needsRedrawFlag; }
    virtual bool needsUpdate() { return needsUpdateFlag; }
    // Rebuild cached display data before the next repaint.
    virtual void update() {}
    // Positions are device pixels from the bottom left of the view; comID is
    // the command bound to the button and modifiers (-1 none). True stops
    // the chain.
    virtual bool mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar);
    virtual bool mouseDrag(int x, int y);
    virtual bool mouseHover(int x, int y);
    virtual bool mouseRelease(int x, int y);
    virtual bool returnKey() { return false; }
    virtual bool escapeKey() { return false; }
    virtual bool deleteKey() { return false; }
    // Window-wide pass after every viewport.
    virtual void drawOverlay() {}
    // The active viewport's 3D pass.
    virtual void draw3D() {}
    virtual void afterDraw() {}
    // After every dispatched command.
    virtual void commandExecuted(int comID, int phase);
    // The active viewport, after camera and lights are set again.
    virtual void drawLate() {}
};
