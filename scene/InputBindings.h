#pragma once

#include <cstdint>

#include "core/Array.h"

// One keyboard shortcut: a toolkit key code with its modifiers (Ctrl 1 +
// Alt 2 + Shift 4) and the command it runs.
struct KeyShortcut {
    int32_t key = 0;
    int32_t modifiers = 0;
    int32_t comID = -1;
};

// What the user has bound to the mouse and the keyboard. The mouse table
// has one entry per button block and modifier offset, in the order of the
// 58 "Mouse Settings" items, which are bound to the entries; -1 binds
// nothing. A new record is all zero: start-up sets the entries to -1 before
// the preference file is read.
struct InputBindings {
    static constexpr int32_t mouseEntryCount = 58;

    int32_t mouseCommand[mouseEntryCount] = {};
    // most recently assigned first
    Array<KeyShortcut> shortcuts;
};
