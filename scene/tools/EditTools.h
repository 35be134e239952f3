#pragma once

#include "scene/tools/Tool.h"
#include "scene/tools/AddPointsTool.h"
#include "scene/tools/MergeTool.h"
#include "scene/tools/SplitTool.h"
#include "scene/tools/SurfaceTool.h"
#include "scene/tools/TopologyBrush.h"

// The interactive editing tools as far as the tool manager needs them: each
// answers as TestTool does unless it has its own header. The point-adding and
// surface tools work on the tool manager's TransformSet, the others on none.
