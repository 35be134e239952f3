#pragma once

#include "scene/undo/UndoCommand.h"

class SceneToolManager;

// The start of an interactive tool or value manipulator on the model stack:
// undoing it ends the tools, so the default tool comes back; redoing it
// changes nothing.
class URinitTool : public UndoCommand
{
public:
    explicit URinitTool(SceneToolManager* toolManager) : tools(toolManager) {}

    bool commit() override { return true; }
    bool undo() override;
    bool redo() override { return true; }
    // Starting a tool leaves the scene as it was.
    bool changesScene() const override { return false; }

private:
    SceneToolManager* tools; // not owned
};
