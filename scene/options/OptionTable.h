#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/Array.h"
#include "core/String.h"
#include "scene/options/PrefGroup.h"

struct InputBindings;

// The option table: the 61 option groups that exist from start-up, with
// their items, defaults, limits and notification comIDs, in the order the
// preference file lists them. Bound items point at the option variables
// (scene/options/OptionVariables.h and the lower layers' live values) and at the
// managers' fields below, which must outlive the groups.

// What the table binds that belongs to the managers.
struct OptionTableOwners {
    // the main window's placement ("Window Options")
    int32_t* windowX = nullptr;
    int32_t* windowY = nullptr;
    int32_t* windowWidth = nullptr;
    int32_t* windowHeight = nullptr;
    bool* windowMaximized = nullptr;
    // the mouse entries that "Mouse Settings" binds
    InputBindings* inputBindings = nullptr;
    // the selection manager's style ("Selection Style Options")
    int32_t* selectionStyle = nullptr;
};

// Appends the 61 groups to groups, which owns them from then on.
void buildOptionGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners);

// The families of the table, in the order buildOptionGroups appends them.
// Soft selection, the value manipulators' default amounts, smoothing.
void addModelingToolGroups(Array<PrefGroup*>& groups);
// Cube to Cylinder: the parameters of the primitives.
void addPrimitiveGroups(Array<PrefGroup*>& groups);
// Geometry commands, general and subdivision settings, the drawing tools,
// the main window's placement.
void addGeneralGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners);
// "Light Options", "Color Settings", "Display Settings".
void addDisplayGroups(Array<PrefGroup*>& groups);
// Mouse bindings, topology tool, manipulators, select special, the Display
// menu, cut, displacement and normal maps.
void addInputAndMapGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners);
// One page per interchange format, "File Format Settings", "Render
// External Options".
void addFileFormatGroups(Array<PrefGroup*>& groups);
// Selection style, area selection and the UV commands.
void addSelectionAndUVGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners);

// Helpers of the family builders. appendGroup makes an empty group with its
// notification comID (-1 none) and appends it; choiceList copies the texts.
PrefGroup* appendGroup(Array<PrefGroup*>& groups, const char* title, int32_t comID, int32_t notification = -1);
Array<String> choiceList(std::initializer_list<const char*> texts);
