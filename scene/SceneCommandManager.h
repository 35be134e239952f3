#pragma once

#include <cstdint>

#include "scene/SceneManager.h"
#include "scene/UndoStack.h"

// The command dispatcher and the two undo stacks: the model stack for every
// change of the scene, the selection stack for selection records only. So
// far the stacks and the base behaviour.
class SceneCommandManager : public SceneManager
{
public:
    Scene* sceneRecord;
    UndoStack modelUndoStack;
    UndoStack selectionUndoStack;
    // The last command from 0 to 310 that ran (not undo, redo, 150, 181).
    int32_t lastComID = -1;

    explicit SceneCommandManager(Scene* scene);
    ~SceneCommandManager() override;

    // The dispatcher: runs comID in phase at (x, y). The caller notifies
    // every manager and refreshes afterwards (the window's executeCommand
    // does both). True on every path.
    bool executeCommand(int comID, const char* text, int phase, int x, int y);

    // Empties the copy clipboard.
    void clearClipboard();
    // Keeps one UV proxy per shape in step with its source; unless forced,
    // only while a UV view is shown.
    void syncUVProxies(bool force);
};
