// The partial level rebuild after a topology edit of the base mesh.

#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

bool SubdivisionLevels::partialRebuildEnabled = false;

bool SubdivisionLevels::rebuildPartially() { return false; }
void SubdivisionLevels::buildPatchLevels(LevelPatchLists&) {}
void SubdivisionLevels::refreshLevelMaps(LevelPatchLists&) {}
void SubdivisionLevels::disposePatch(LevelPatchLists&) {}
