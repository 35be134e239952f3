/*
 * Undo restores no data here: it ends the tools through endTools and always returns true.
 */
#include "scene/URinitTool.h"

#include "scene/SceneToolManager.h"

bool URinitTool::undo()
{
    tools->endTools();
    return true;
}
