/*
 * Keeps the items of one option group and owns them: an added item is freed by deleteItems or the
 * destructor.
 */
#include "scene/PrefGroup.h"

PrefGroup::PrefGroup(const String& groupName, int32_t key)
    : name(groupName), valueChangedComID(-1), comID(key), createItemsOnRead(false)
{
}

PrefGroup::~PrefGroup()
{
    deleteItems();
}

void PrefGroup::addItem(PrefItem* item)
{
    items.append(item);
}

void PrefGroup::deleteItems()
{
    for (int32_t i = 0; i < items.count; ++i)
        delete items[i];
    items.clear();
}
