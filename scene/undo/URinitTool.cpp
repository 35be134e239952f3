/*
 * Undo hands over to the tool manager and always reports success.
 */
#include "scene/undo/URinitTool.h"

#include "scene/tools/SceneToolManager.h"

bool URinitTool::undo()
{
    tools->endTools();
    return true;
}
