#pragma once

#include <cstdint>

// Every command is known by its comID: 0 to 312 the main command table
// (310 has no command; 311 and 312 are test entries), 9000 the empty mouse
// binding, 9001 to 9014 the mouse-binding commands, 100000 to 100149 option
// pages, dialogs, menu titles and option-change notifications, 200000 to
// 299999 the entries of the custom-primitives menu. The phase that goes
// with a command is CommandPhase (scene/SceneManager.h).
constexpr int32_t lastMainComID = 312;
constexpr int32_t firstMouseComID = 9001;
constexpr int32_t lastMouseComID = 9014;

// The display name of a comID; "" for every comID without one (negative
// ones included). The text lives for the whole run. Pure, usable before
// anything else is set up, like the two below.
const char* commandName(int32_t comID);
// The menu entry text: a shorter override where a menu needs one, else the
// display name. Labels are not unique ("To World" is 77 and 198).
const char* commandMenuLabel(int32_t comID);
// The comID whose display name equals name exactly (case-sensitive): a
// command 0 to 309 first, then 9000 for the empty name, then the mouse-
// binding commands 9001 to 9014; -1 for any other name or a null pointer.
int32_t comIDFromName(const char* name);
