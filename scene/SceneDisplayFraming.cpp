// Stand-in until the framing commands come: asks for a redraw only.
#include "scene/SceneDisplayManager.h"

void SceneDisplayManager::frameSelection() { needsRedrawFlag = true; }
