#pragma once

#include <cstdint>
#include <functional>

#include "core/Array.h"
#include "core/String.h"

class PrefGroup;

// One keyboard shortcut: the toolkit's key code, the modifiers as a
// ModifierCode (Ctrl 1 + Alt 2 + Shift 4, so 0 to 7) and the command it runs.
struct KeyShortcut {
    int32_t key = 0;
    int32_t modifiers = 0;
    int32_t comID = -1;
};

// What the user has bound to the mouse and the keyboard. mouseCommand holds
// the comID of each mouse entry (-1 binds nothing): blocks by button, inside
// a block the offsets none 0, Alt 1, Shift 2, Ctrl 3, Shift+Alt 4, Ctrl+Alt 5,
// Ctrl+Shift 6, double-click 7:
//   left 0-7, middle 8-15, right 16-23, the left+middle entries 24-27
//   (offsets 0-3, stored but never looked up), wheel up 28-34 and wheel
//   down 35-41 (offsets 0-6), X1 42-49, X2 50-57.
// The 58 "Mouse Settings" items are bound to the entries in this order. A
// new record is all zero: start-up sets the entries to -1 before the
// preference file is read. The shortcuts, most recently assigned first,
// never hold two entries with the same key and modifiers, nor two for one
// command.
struct InputBindings {
    static constexpr int32_t mouseEntryCount = 58;

    int32_t mouseCommand[mouseEntryCount] = {};
    Array<KeyShortcut> shortcuts;

    // The comID bound to a MouseButtonCode and ModifierCode: buttons 0-6 by
    // their modifiers (Ctrl+Shift+Alt, Tab held and any other code as no
    // modifier), the double-clicks 7-11 whatever the modifiers; -1 when
    // nothing valid is bound or the button code is not 0 to 11.
    int32_t mouseBindingCommand(int32_t button, int32_t modifiers) const;
    // Every mouse entry to -1.
    void clearMouseCommands();
    // Mouse entries that hold no bindable command (0-312, 9000-9014) to -1.
    void dropInvalidMouseCommands();

    // Walks the shortcuts from the front and removes every later entry with
    // the same key and modifiers or the same comID.
    void removeDuplicateShortcuts();
    // Removes every entry with key and modifiers, or with comID.
    void removeShortcuts(int32_t key, int32_t modifiers, int32_t comID);
    // Gives comID the shortcut key + modifiers; key -1 removes the command's
    // shortcut. A removal, or taking a key another command holds, asks
    // first: ask gets the question and only the answer 1 (Yes) acts.
    // commandName gives the names the questions show.
    void assignShortcut(int32_t comID, int32_t key, int32_t modifiers, const std::function<int(const String&)>& ask,
                        const char* (*commandName)(int32_t));

    // Rebuilds the shortcuts from the text items "KeyCommand <comID>" =
    // "<key> <modifiers>" of the Keyboard Settings group; items with other
    // names, or with modifiers outside 0 to 7, are passed over.
    void readShortcuts(const PrefGroup& group);
    // Replaces the items of the Keyboard Settings group by the shortcuts.
    void writeShortcuts(PrefGroup& group);
};

// The question before a removal and before an overwrite.
String removeShortcutQuestion(const String& commandName);
String overwriteShortcutQuestion(const String& commandName);
