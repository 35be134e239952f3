#pragma once

#include "core/Array.h"
#include "scene/PrefGroup.h"

// comID of the "Display Settings" group and the notification it sends after
// each edit in its window.
constexpr int displaySettingsComID = 117;
constexpr int displaySettingsChangedComID = 100071;

// Builds the option groups and appends them to groups, which owns them from
// then on. So far the table holds the "Display Settings" items that the mesh
// layer reads: "Texture Resolution" (bound to textureResolutionIndex) and
// "Triangulate Quads" (bound to triangulateQuads).
void buildOptionTable(Array<PrefGroup*>& groups);
