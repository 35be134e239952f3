/*
 * Defines the shared settings objects; constant initializers put their defaults in place before
 * any dynamic initialization.
 */
#include "scene/options/OptionVariables.h"

ToolDefaults toolDefaults;
EditOptions editOptions;
GeneralOptions generalOptions;
ToolOptions toolOptions;
ColorSettings colorSettings;
DisplayOptions displayOptions;
ViewToggles viewToggles;
SelectionOptions selectionOptions;
DisplacementMapOptions displacementMapOptions;
UVOptions uvOptions;
