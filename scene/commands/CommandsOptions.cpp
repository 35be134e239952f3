/*
 * Opens option dialogs and editor windows in response to commands. Most option commands share two
 * dialogs, which are refilled from the preference group of the command that was called, while
 * editor commands look up a window slot in a table and open it. The arrays of command IDs drive
 * both the behaviour and the registration in installOptionCommands. All paths fetch their window
 * through windowInSlot, which can return null, so each caller tests the result.
 */
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/ZarnWindow.h"

namespace {

// Window slots of the two shared option dialogs.
constexpr int toolPropertiesSlot = 0;
// Slots 0 and 1 belong to the shared dialogs, which is why the editor table below starts at 2.
constexpr int createPropertiesSlot = 1;

// Option commands whose group shows in "Tool Properties".
constexpr int32_t kToolOptionCommands[] = {ComID::CutOptions,
                                           ComID::MergeOptions,
                                           ComID::SelectSpecialOptions,
                                           ComID::InstanceMirrorOptions,
                                           ComID::AreaSelectionOptions,
                                           ComID::BooleanOptions,
                                           ComID::SlideOptions,
                                           ComID::BevelOptions,
                                           ComID::InsetOptions,
                                           ComID::ShellOptions,
                                           ComID::ManipulatorOptions,
                                           ComID::SoftSelectionOptions,
                                           ComID::MirrorGeometryOptions,
                                           ComID::FlattenOptions,
                                           ComID::RenderExternalOptions,
                                           ComID::LightOptions,
                                           ComID::FileFormatSettings,
                                           ComID::NormalMapOptions,
                                           ComID::SubdivisionSettings,
                                           ComID::ExtrudeOptions,
                                           ComID::SymmetryOptions,
                                           ComID::SmoothOptions,
                                           ComID::LocalMoveOptions,
                                           ComID::LocalScaleOptions,
                                           ComID::DisplacementMapOptions,
                                           ComID::SaveIncrementalOptions,
                                           ComID::RecreateUVsPlanarRegionsOptions,
                                           ComID::RecreateUVsOptions,
                                           ComID::NudgeUVsOptions,
                                           ComID::ExportUVsToImageOptions,
                                           ComID::SnapManipulatorToolOptions};
// Option commands whose group shows in "Create Properties".
constexpr int32_t kCreateOptionCommands[] = {
    ComID::CubeOptions,     ComID::CylinderOptions,     ComID::SphereOptions,          ComID::ConeOptions,
    ComID::TorusOptions,    ComID::LatheOptions,        ComID::ExtrusionObjectOptions, ComID::PathExtrusionOptions,
    ComID::EdgeToolOptions, ComID::PolygonToolOptions,  ComID::CircleOptions,          ComID::ArcOptions,
    ComID::GridOptions,     ComID::TopologyToolOptions, ComID::SurfaceToolOptions};

// Editor commands and the window slot each opens.
struct EditorCommand {
    int32_t comID;
    int slot;
};
// Each command ID appears once, as does each slot from 2 to 15. Slots 14 and 15 are also written
// as constants in CommandsResources.cpp for the same two commands, so a renumbering has to change
// both places.
constexpr EditorCommand kEditorCommands[] = {
    {ComID::BrushEditor, 2},      {ComID::MaterialEditor, 3},   {ComID::SceneEditor, 4},
    {ComID::NumericalEditor, 5},  {ComID::SceneInfo, 6},        {ComID::KeyboardSettings, 7},
    {ComID::ButtonSettings, 8},   {ComID::MouseSettings, 9},    {ComID::ColorSettings, 10},
    {ComID::DisplaySettings, 11}, {ComID::GeneralSettings, 12}, {ComID::ObjectProperties, 13},
    {ComID::ContextHelp, 14},     {ComID::Tutorials, 15}};

// Gives null when the application has no editor window set.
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
    // The cast gives null both for a missing window and for one that is not a ZarnDialog. In
    // either case nothing is built or opened, but the redraw flags below are still set.
    if (auto* dialog = dynamic_cast<ZarnDialog*>(windowInSlot(commands, slot))) {
        // The dialog is filled before it is opened, so it appears with the new group and not with
        // that of the previous command.
        dialog->buildFromGroup(group);
        if (!dialog->isOpen())
            dialog->open();
    }
    application.needsRedrawFlag = true;
    // Subdivision settings mark the command manager for redraw as well as the application; the
    // other option commands mark only the application here.
    if (comID == ComID::SubdivisionSettings)
        commands.needsRedrawFlag = true;
}

// The call's own ID selects the group and the constant selects the dialog: CutOptions, for
// instance, shows the CutOptions group in slot 0.
void toolOptionsCase(SceneCommandManager& commands, const CommandCall& call)
{
    showOptions(commands, call.comID, toolPropertiesSlot);
}

void createOptionsCase(SceneCommandManager& commands, const CommandCall& call)
{
    showOptions(commands, call.comID, createPropertiesSlot);
}

// The redraw flag is set even if the slot holds no window.
void openSlot(SceneCommandManager& commands, int slot)
{
    if (ZarnWindow* window = windowInSlot(commands, slot))
        window->open();
    commands.needsRedrawFlag = true;
}

// One handler serves the whole table by searching for the ID it was called with. An ID that is not
// in the table opens nothing.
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
    // The group is used without a null test, so prefGroup has to return one for both dialog
    // commands.
    commands.sceneRecord->applicationManager->prefGroup(call.comID)->deleteItems();
    // Anything other than ToolProperties falls to slot 1, which is right only while this case is
    // installed for just the two dialog IDs.
    openSlot(commands, call.comID == ComID::ToolProperties ? toolPropertiesSlot : createPropertiesSlot);
}

} // namespace

// An ID added to one of the arrays is registered here without further change. The two dialog
// commands are installed by hand because they empty their group instead of showing it.
void installOptionCommands(CommandCaseTable& table)
{
    for (int32_t comID : kToolOptionCommands)
        table.install(comID, toolOptionsCase);
    for (int32_t comID : kCreateOptionCommands)
        table.install(comID, createOptionsCase);
    for (const EditorCommand& editor : kEditorCommands)
        table.install(editor.comID, editorCase);
    table.install(ComID::ToolProperties, dialogCase);
    table.install(ComID::CreateProperties, dialogCase);
}
