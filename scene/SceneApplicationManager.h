#pragma once

#include <cstdint>

#include "scene/SceneManager.h"

class ZarnApplicationWindow;

// Settings, files, windows and the refresh cycle. So far the base behaviour
// and the flags and calls the scene model uses.
class SceneApplicationManager : public SceneManager
{
public:
    Scene* sceneRecord;
    ZarnApplicationWindow* window; // not owned
    // The refresh lists of the editor windows redraw at the next paint when
    // their flag is set.
    bool shapeWindowsDirty = false;   // the shapes of the scene changed
    bool numericWindowsDirty = false; // the selection or its values changed
    bool infoWindowsDirty = false;    // counts and levels changed

    SceneApplicationManager(Scene* scene, ZarnApplicationWindow* mainWindow);
    ~SceneApplicationManager() override;

    // The command bound to a mouse button and modifiers; -1 none.
    int mouseBindingCommand(int button, int modifiers) const;
    // The protocol after every event: update pass, repaint, flags cleared.
    void refreshViews();
    // The window title from the scene file, with "*" while unsaved.
    void updateWindowTitle();

    // ---- Option table: the option groups and their lookups ------------------

    // ---- end of option table -------------------------------------------------
};
