#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/PrefItem.h"
#include "core/String.h"

// A named list of option items, keyed by the comID of the command that
// edits it. The group owns its items.
class PrefGroup
{
public:
    // the items in the order they were added
    Array<PrefItem*> items;
    // the title of the option window that edits the group
    String name;
    // comID run after every edit in a window built from the group; -1 none
    int32_t valueChangedComID;
    // the key
    int32_t comID;
    // the preference file reader may add items the group does not have
    bool createItemsOnRead;

    // An empty group: no notification, no items created on reading.
    PrefGroup(const String& name, int32_t comID);
    // Destroys the items.
    ~PrefGroup();

    PrefGroup(const PrefGroup&) = delete;
    PrefGroup& operator=(const PrefGroup&) = delete;

    // Appends item; the group owns it from then on. Names are not checked
    // for duplicates.
    void addItem(PrefItem* item);
    // Destroys every item with everything it owns and empties the list,
    // freeing its storage.
    void deleteItems();
    // The first item whose name equals name exactly (same length, same
    // bytes, case-sensitive; "" finds an unnamed item); null when none does
    // or name is null.
    PrefItem* findItem(const char* name) const;
};
