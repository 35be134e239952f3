/*
 * Builds the option table by running the family builders in a fixed order, which becomes the order
 * of the groups in the array.
 */
#include "scene/options/OptionTable.h"

// The group is already in the array when it is returned, still empty; the caller fills it through
// the pointer.
PrefGroup* appendGroup(Array<PrefGroup*>& groups, const char* title, int32_t comID, int32_t notification)
{
    PrefGroup* group = new PrefGroup(String(title), comID);
    group->valueChangedComID = notification;
    groups.append(group);
    return group;
}

Array<String> choiceList(std::initializer_list<const char*> texts)
{
    Array<String> list;
    for (const char* text : texts)
        list.append(String(text));
    return list;
}

void buildOptionGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners)
{
    addModelingToolGroups(groups);
    addPrimitiveGroups(groups);
    addGeneralGroups(groups, owners);
    addDisplayGroups(groups);
    addInputAndMapGroups(groups, owners);
    addFileFormatGroups(groups);
    addSelectionAndUVGroups(groups, owners);
}
