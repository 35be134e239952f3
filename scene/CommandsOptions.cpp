#include "scene/CommandDispatcher.h"
#include "scene/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/ZarnWindow.h"

namespace {

// Window slots of the two shared option dialogs.
constexpr int toolPropertiesSlot = 0;
constexpr int createPropertiesSlot = 1;
constexpr int32_t subdivisionSettingsComID = 214;

// Option commands whose group shows in "Tool Properties".
constexpr int32_t kToolOptionCommands[] = {49,  74,  119, 124, 125, 138, 139, 140, 141, 142, 147,
                                           161, 177, 189, 191, 194, 197, 204, 214, 218, 230, 244,
                                           263, 264, 271, 273, 283, 284, 293, 296, 305};
// Option commands whose group shows in "Create Properties".
constexpr int32_t kCreateOptionCommands[] = {164, 165, 166, 167, 168, 169, 170, 171,
                                             172, 173, 174, 175, 176, 240, 300};

// Editor commands and the window slot each opens.
struct EditorCommand {
    int32_t comID;
    int slot;
};
constexpr EditorCommand kEditorCommands[] = {{251, 2},  {87, 3},   {252, 4},  {86, 5},  {118, 6}, {116, 7},
                                             {115, 8},  {217, 9},  {114, 10}, {117, 11}, {113, 12}, {193, 13},
                                             {126, 14}, {129, 15}};

ZarnWindow* windowInSlot(SceneCommandManager& commands, int slot)
{
    const EditorWindowSet* windows = commands.sceneRecord->applicationManager->editorWindows;
    return windows ? windows->slot(slot) : nullptr;
}

// Rebuilds the dialog of slot from the command's own group, opening it only
// when it is closed, so an open dialog keeps its place.
void showOptions(SceneCommandManager& commands, int32_t comID, int slot)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    PrefGroup* group = application.prefGroup(comID);
    if (auto* dialog = dynamic_cast<ZarnDialog*>(windowInSlot(commands, slot))) {
        dialog->buildFromGroup(group);
        if (!dialog->isOpen())
            dialog->open();
    }
    application.needsRedrawFlag = true;
    if (comID == subdivisionSettingsComID)
        commands.needsRedrawFlag = true;
}

void toolOptionsCase(SceneCommandManager& commands, const CommandCall& call)
{
    showOptions(commands, call.comID, toolPropertiesSlot);
}

void createOptionsCase(SceneCommandManager& commands, const CommandCall& call)
{
    showOptions(commands, call.comID, createPropertiesSlot);
}

void openSlot(SceneCommandManager& commands, int slot)
{
    if (ZarnWindow* window = windowInSlot(commands, slot))
        window->open();
    commands.needsRedrawFlag = true;
}

void editorCase(SceneCommandManager& commands, const CommandCall& call)
{
    for (const EditorCommand& editor : kEditorCommands)
        if (editor.comID == call.comID)
            openSlot(commands, editor.slot);
}

// "Tool Properties" and "Create Properties": the dialog opens as it is and
// the group kept under the command's own comID is emptied.
void dialogCase(SceneCommandManager& commands, const CommandCall& call)
{
    commands.sceneRecord->applicationManager->prefGroup(call.comID)->deleteItems();
    openSlot(commands, call.comID == 253 ? toolPropertiesSlot : createPropertiesSlot);
}

} // namespace

void installOptionCommands(CommandCaseTable& table)
{
    for (int32_t comID : kToolOptionCommands)
        table.install(comID, toolOptionsCase);
    for (int32_t comID : kCreateOptionCommands)
        table.install(comID, createOptionsCase);
    for (const EditorCommand& editor : kEditorCommands)
        table.install(editor.comID, editorCase);
    table.install(253, dialogCase);
    table.install(254, dialogCase);
}
