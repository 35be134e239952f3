/*
 * Keeps the items a group owns, from addItem until deletion, and finds them by a linear name
 * search.
 */
#include "scene/options/PrefGroup.h"

#include <cstring>

PrefGroup::PrefGroup(const String& groupName, int32_t key)
    : name(groupName), valueChangedComID(-1), comID(key), createItemsOnRead(false)
{
}

PrefGroup::~PrefGroup() { deleteItems(); }

void PrefGroup::addItem(PrefItem* item) { items.append(item); }

void PrefGroup::deleteItems()
{
    for (int32_t i = 0; i < items.count; ++i)
        delete items[i];
    // Clearing drops the dangling pointers, so the destructor can follow an earlier call without
    // deleting twice.
    items.clear();
}

PrefItem* PrefGroup::findItem(const char* itemName) const
{
    if (!itemName)
        return nullptr;
    const size_t length = std::strlen(itemName);
    for (int32_t i = 0; i < items.count; ++i) {
        const String& candidate = items[i]->name;
        // Equal lengths are checked first, so memcmp stays inside both names.
        if (size_t(candidate.length()) == length && std::memcmp(candidate.text(), itemName, length) == 0)
            return items[i];
    }
    return nullptr;
}
