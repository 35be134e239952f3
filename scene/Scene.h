#pragma once

#include <cstdint>

#include "core/Array.h"

class SceneApplicationManager;
class SceneCommandManager;
class SceneDisplayManager;
class SceneManager;
class SceneObjectManager;
class SceneSelectionManager;
class SceneToolManager;
class ZarnApplicationWindow;

// The root of the running program: the six managers, the list through which
// they are told of events, and the input-routing state of the 3D view. One
// record per process, built by the main window and kept until the end. The
// record owns the managers; managers never changes after construction.
class Scene
{
public:
    ZarnApplicationWindow* window; // not owned
    SceneObjectManager* objectManager;
    SceneToolManager* toolManager;
    SceneSelectionManager* selectionManager;
    SceneDisplayManager* displayManager;
    SceneApplicationManager* applicationManager;
    SceneCommandManager* commandManager;
    // Notification order: display, command, object, selection, tool,
    // application.
    Array<SceneManager*> managers;
    int32_t keyCommand;          // comID of the last key press; No Function for none
    int32_t heldKeyCommand;      // comID of the held key's auto-repeat; No Function for none
    int32_t pendingMouseCommand; // comID of the last press no manager handled
    bool mousePressPending;      // that press was left to its bound command
    bool mouseDragged;           // the pointer moved with a button held

    // Builds the managers (object, selection, display, command, tool,
    // application) and lists them in notification order.
    explicit Scene(ZarnApplicationWindow* window);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Destroys the managers; currentScene no longer points here.
    ~Scene();

    // Broadcasts, every manager in notification order.
    void startUp();
    void shutDown();
    void writeSettings();
    void commandExecuted(int comID, int phase);

    // The press chain of the 3D view: the display manager, the active tools
    // that take presses first, the command manager for the navigation
    // bindings, the tool manager and the selection manager see the press in
    // that order until one handles it; an unhandled press is kept as the
    // pending mouse command and offered to the command manager, which runs
    // it. Ends with the refresh cycle. Returns whether a manager handled it.
    bool mousePress(int x, int y, int button, int modifiers);
};
