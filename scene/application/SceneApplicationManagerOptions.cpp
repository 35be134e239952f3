// The application manager's option groups: building the table and looking
// options up.
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/OptionTable.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/selection/SceneSelectionManager.h"

namespace {

// The flag handed out for a soft-selection item that is missing or no bool.
bool scratchFlag = false;

} // namespace

// Hands the manager's window fields and bindings to the option table builder, then answers typed
// lookups by command ID and item name. The getters go through prefGroup, which adds a group for an
// unknown ID, so even a lookup can lengthen prefGroups. The soft-selection pair scans the list
// itself and adds nothing.
SceneApplicationManager::~SceneApplicationManager()
{
    // The manager owns its groups, including those prefGroup added on demand.
    for (int32_t i = 0; i < prefGroups.count; ++i)
        delete prefGroups[i];
    delete inputBindings;
}

void SceneApplicationManager::buildOptionTable()
{
    OptionTableOwners owners;
    owners.windowX = &windowX;
    owners.windowY = &windowY;
    owners.windowWidth = &windowWidth;
    owners.windowHeight = &windowHeight;
    owners.windowMaximized = &windowMaximized;
    // The pointer is copied as it stands, so the bindings have to be in place before this call.
    owners.inputBindings = inputBindings;
    if (sceneRecord && sceneRecord->selectionManager)
        owners.selectionStyle = &sceneRecord->selectionManager->selectionStyle;
    buildOptionGroups(prefGroups, owners);
}

// Never returns null: the first group with the ID wins, and a missing one is created, flagged to
// create items on read, and kept.
PrefGroup* SceneApplicationManager::prefGroup(int32_t comID)
{
    for (int32_t i = 0; i < prefGroups.count; ++i)
        if (prefGroups[i]->comID == comID)
            return prefGroups[i];
    PrefGroup* group = new PrefGroup(String(commandName(comID)), comID);
    group->createItemsOnRead = true;
    prefGroups.append(group);
    return group;
}

float SceneApplicationManager::getFloatOption(int32_t comID, const char* name)
{
    const PrefItem* item = prefGroup(comID)->findItem(name);
    return item ? item->floatValue() : 0.0f;
}

int32_t SceneApplicationManager::getIntOption(int32_t comID, const char* name)
{
    const PrefItem* item = prefGroup(comID)->findItem(name);
    if (!item)
        return 0;
    const uint8_t kind = item->heldType();
    // An item holding another kind, such as a float, yields 0 rather than a converted value.
    return kind == PrefType::Int || kind == PrefType::Choice ? item->intValue() : 0;
}

bool SceneApplicationManager::getBoolOption(int32_t comID, const char* name)
{
    const PrefItem* item = prefGroup(comID)->findItem(name);
    return item ? item->boolValue() : false;
}

String SceneApplicationManager::getStringOption(int32_t comID, const char* name)
{
    const PrefItem* item = prefGroup(comID)->findItem(name);
    const String* text = item ? item->text() : nullptr;
    return text ? String(*text) : String();
}

String SceneApplicationManager::getChoiceText(int32_t comID, const char* name)
{
    const PrefItem* item = prefGroup(comID)->findItem(name);
    return item ? item->choiceText() : String();
}

PrefItem* SceneApplicationManager::softSelectionItem(const char* name)
{
    // Scans directly because prefGroup would create the missing group.
    for (int32_t i = 0; i < prefGroups.count; ++i) {
        if (prefGroups[i]->comID != ComID::SoftSelectionOptions)
            continue;
        PrefItem* item = prefGroups[i]->findItem(name);
        return item ? item : nullPrefItem;
    }
    return nullPrefItem;
}

// The pointer leads to the bound variable or into the item itself, so in the second case it is
// valid only while the item lives.
bool* SceneApplicationManager::softSelectionFlag(const char* name)
{
    PrefItem* item = softSelectionItem(name);
    if (item->type == PrefType::BoolRef && item->value.boolVariable)
        return item->value.boolVariable;
    if (item->type == PrefType::Bool)
        return &item->value.b;
    // Reset on each fallback, so a value written through an earlier pointer is not read back as a
    // setting.
    scratchFlag = false;
    return &scratchFlag;
}
