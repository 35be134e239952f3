#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/PrefItem.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"

// An option table for reader tests: owns its groups, makes a missing group
// at the end of the list with createItemsOnRead set, and counts how often
// reading entered the Keyboard Settings group.
class PrefTable : public PrefGroupSource
{
public:
    Array<PrefGroup*> groups;
    int keyboardEntries = 0;

    PrefTable() = default;
    PrefTable(const PrefTable&) = delete;
    PrefTable& operator=(const PrefTable&) = delete;
    ~PrefTable() override
    {
        for (int32_t i = 0; i < groups.count; ++i)
            delete groups[i];
    }

    PrefGroup* add(const char* name, int32_t comID)
    {
        PrefGroup* group = new PrefGroup(String(name), comID);
        groups.append(group);
        return group;
    }

    PrefGroup* find(int32_t comID) const
    {
        for (int32_t i = 0; i < groups.count; ++i) {
            if (groups[i]->comID == comID)
                return groups[i];
        }
        return nullptr;
    }

    PrefGroup* prefGroup(int32_t comID) override
    {
        if (PrefGroup* group = find(comID))
            return group;
        PrefGroup* group = add("", comID);
        group->createItemsOnRead = true;
        return group;
    }

    void keyboardGroupEntered(PrefGroup*) override { ++keyboardEntries; }
};

// The first item of group named name, or null.
inline PrefItem* itemNamed(const PrefGroup* group, const char* name)
{
    for (int32_t i = 0; group && i < group->items.count; ++i) {
        if (group->items[i]->name == String(name))
            return group->items[i];
    }
    return nullptr;
}
