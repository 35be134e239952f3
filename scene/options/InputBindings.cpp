/*
 * Keeps the mouse table and the shortcut list consistent. Lookups turn a button and its modifiers
 * into a table index, while assigning, reading and writing shortcuts all run
 * removeDuplicateShortcuts, so that keys and commands stay unique. New shortcuts go in at the
 * front and the clean-up keeps the first of two that clash, so the latest assignment wins. Reading
 * and writing walk the list in the same direction, which carries that order through the preference
 * file.
 */
#include "scene/options/InputBindings.h"

#include <cstdio>

#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"

namespace {

// Offset inside a block of each ModifierCode 0 to 6.
constexpr int modifierOffset[7] = {0, 3, 1, 5, 2, 6, 4};
// First entry of the blocks of the buttons 0 to 6.
constexpr int blockStart[7] = {0, 8, 16, 42, 50, 28, 35};
// Entry of the double-clicks 7 to 11.
constexpr int doubleClickEntry[5] = {7, 15, 23, 49, 57};

// Two separate ranges: -1 and the numbers between them fail. 0 passes, so a zeroed mouse entry
// counts as bound to command 0 until clearMouseCommands has run.
bool isBindableCommand(int32_t comID)
{
    return (comID >= 0 && comID <= lastMainComID) || (comID >= ComID::NoMouseBinding && comID <= lastMouseComID);
}

bool sameKey(const KeyShortcut& s, int32_t key, int32_t modifiers) { return s.key == key && s.modifiers == modifiers; }

} // namespace

int32_t InputBindings::mouseBindingCommand(int32_t button, int32_t modifiers) const
{
    int entry;
    // Ctrl+Shift (5) with the middle button (1) gives 8 + 6 = entry 14. Modifier 7 has no offset
    // and reads the unmodified entry of the block.
    if (button >= 0 && button <= 6)
        entry = blockStart[button] + (modifiers >= 0 && modifiers <= 6 ? modifierOffset[modifiers] : 0);
    else if (button >= 7 && button <= 11)
        entry = doubleClickEntry[button - 7];
    else
        return -1;
    const int32_t comID = mouseCommand[entry];
    return isBindableCommand(comID) ? comID : -1;
}

void InputBindings::clearMouseCommands()
{
    for (int32_t& comID : mouseCommand)
        comID = -1;
}

// Lookups reject these values anyway; this also takes them out of the stored table, which the
// "Mouse Settings" items point at.
void InputBindings::dropInvalidMouseCommands()
{
    for (int32_t& comID : mouseCommand) {
        if (!isBindableCommand(comID))
            comID = -1;
    }
}

void InputBindings::removeDuplicateShortcuts()
{
    Array<KeyShortcut> kept;
    for (int32_t i = 0; i < shortcuts.count; ++i) {
        const KeyShortcut& s = shortcuts[i];
        bool duplicate = false;
        // Compared with the kept entries only: of {65, 1, 10}, {65, 1, 20}, {66, 0, 20} the second
        // goes for its key, and the third then stays because command 20 has no kept entry.
        for (int32_t k = 0; k < kept.count && !duplicate; ++k)
            duplicate = sameKey(kept[k], s.key, s.modifiers) || kept[k].comID == s.comID;
        if (!duplicate)
            kept.append(s);
    }
    shortcuts = kept;
}

void InputBindings::removeShortcuts(int32_t key, int32_t modifiers, int32_t comID)
{
    Array<KeyShortcut> kept;
    for (int32_t i = 0; i < shortcuts.count; ++i) {
        if (!sameKey(shortcuts[i], key, modifiers) && shortcuts[i].comID != comID)
            kept.append(shortcuts[i]);
    }
    shortcuts = kept;
}

void InputBindings::assignShortcut(int32_t comID, int32_t key, int32_t modifiers,
                                   const std::function<int(const String&)>& ask, const char* (*commandName)(int32_t))
{
    const KeyShortcut added = {key, modifiers, comID};
    int32_t found = -1;
    for (int32_t i = 0; i < shortcuts.count && found < 0; ++i) {
        if (sameKey(shortcuts[i], key, modifiers))
            found = i;
    }

    // the same key again asks to remove it
    const bool removal = key == -1 || (found >= 0 && shortcuts[found].comID == comID);
    if (removal) {
        // With -1 as the key, the command's entries are found by comID, whatever key they have.
        if (ask(removeShortcutQuestion(String(commandName(comID)))) == 1)
            removeShortcuts(-1, modifiers, comID);
    } else if (found < 0 || shortcuts[found].comID == -1 ||
               ask(overwriteShortcutQuestion(String(commandName(shortcuts[found].comID)))) == 1) {
        // Clears both the former holder of the key and the command's old key, so the new entry in
        // front meets no clash.
        removeShortcuts(key, modifiers, comID);
        shortcuts.insertAt(0, added);
    }
    removeDuplicateShortcuts();
}

void InputBindings::readShortcuts(const PrefGroup& group)
{
    shortcuts.clear();
    for (int32_t i = 0; i < group.items.count; ++i) {
        const PrefItem* item = group.items[i];
        if (item->type != PrefType::Text || !item->text())
            continue;
        String name(item->name);
        if (name.takeToken() != String("KeyCommand"))
            continue;
        const int32_t comID = readPreferenceInt(name.takeToken());
        String keys(*item->text());
        const int32_t key = readPreferenceInt(keys.takeToken());
        const int32_t modifiers = readPreferenceInt(keys.takeToken());
        // Here 7 is a combination of its own, unlike in the mouse lookup.
        if (modifiers < 0 || modifiers > 7)
            continue;
        shortcuts.append(KeyShortcut{key, modifiers, comID});
    }
    removeDuplicateShortcuts();
}

void InputBindings::writeShortcuts(PrefGroup& group)
{
    removeDuplicateShortcuts();
    // The old items go first, or removed shortcuts would come back at the next read.
    group.deleteItems();
    for (int32_t i = 0; i < shortcuts.count; ++i) {
        char name[32];
        char keys[32];
        std::snprintf(name, sizeof name, "KeyCommand %i", shortcuts[i].comID);
        std::snprintf(keys, sizeof keys, "%i %i", shortcuts[i].key, shortcuts[i].modifiers);
        group.addItem(new PrefItem(String(keys), String(name), int32_t(PrefType::Text)));
    }
}

String removeShortcutQuestion(const String& commandName)
{
    return String("Remove keyboard shortcut assigned to ") + commandName + "?";
}

String overwriteShortcutQuestion(const String& commandName)
{
    return String("That shortcut is already assigned to ") + commandName + ".  Overwrite?";
}
