// The option and editor commands through the dispatcher: each option
// command builds its own group into the Tool Properties or Create Properties
// dialog and opens it only when closed; the editor commands open their
// window; the two dialog commands open theirs unchanged and empty their
// own group.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/CommandSceneFixture.h"
#include "tests/support/scene/FakeEditorWindow.h"

using namespace zarn::test;

namespace {

// An option dialog that counts its opens and keeps the groups it was built
// from.
class RecordingDialog : public FakeEditorWindow, public ZarnDialog
{
public:
    std::vector<int> builtFrom;

    void open() override { FakeEditorWindow::open(); }
    void close() override { FakeEditorWindow::close(); }
    bool isOpen() override { return FakeEditorWindow::isOpen(); }
    void addIntField(int*, const String&) override {}
    void addFloatField(float*, const String&) override {}
    void addCommandButton(int, const String&) override {}
    void addBoolField(bool*, const String&) override {}
    void addChoiceField(int*, const Array<String>&, const String&) override {}
    void buildFromGroup(PrefGroup* group) override { builtFrom.push_back(group->comID); }
    void clear() override {}
    void setPrefGroup(PrefGroup*) override {}
};

struct OptionScene : CommandScene {
    RecordingDialog toolDialog, createDialog;
    FakeEditorWindow editors[12];
    EditorWindowSet windows;

    OptionScene()
    {
        windows.toolProperties = static_cast<ZarnDialog*>(&toolDialog);
        windows.createProperties = static_cast<ZarnDialog*>(&createDialog);
        ZarnWindow** slots[] = {&windows.brushEditor,     &windows.materialEditor,  &windows.sceneEditor,
                                &windows.numericalEditor, &windows.sceneInfo,       &windows.keyboardSettings,
                                &windows.buttonSettings,  &windows.mouseSettings,   &windows.colorSettings,
                                &windows.displaySettings, &windows.generalSettings, &windows.objectProperties};
        for (int i = 0; i < 12; ++i)
            *slots[i] = &editors[i];
        scene->applicationManager->registerWindows(&windows);
    }
    ~OptionScene() { scene->applicationManager->editorWindows = nullptr; }
};

} // namespace

TEST(OptionCommands, EachDialogShowsTheLastGroupAndOpensOnlyWhenClosed)
{
    OptionScene f;
    f.run(ComID::CubeOptions);  // Cube Options
    f.run(ComID::BevelOptions); // Bevel Options
    EXPECT_TRUE(f.createDialog.isOpen());
    EXPECT_TRUE(f.toolDialog.isOpen());
    EXPECT_EQ(f.createDialog.builtFrom, (std::vector<int>{164}));
    EXPECT_EQ(f.toolDialog.builtFrom, (std::vector<int>{140}));

    // again while open: rebuilt in place, not opened again
    f.run(ComID::SphereOptions);
    f.run(ComID::SphereOptions);
    EXPECT_EQ(f.createDialog.builtFrom, (std::vector<int>{164, 166, 166}));
    EXPECT_EQ(f.createDialog.opens, 1);

    // every option command reaches its own dialog with its own group
    const int toolOptions[] = {49,  74,  119, 124, 125, 138, 139, 140, 141, 142, 147, 161, 177, 189, 191, 194,
                               197, 204, 214, 218, 230, 244, 263, 264, 271, 273, 283, 284, 293, 296, 305};
    const int createOptions[] = {164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 240, 300};
    f.toolDialog.builtFrom.clear();
    f.createDialog.builtFrom.clear();
    for (int id : toolOptions)
        f.run(id);
    for (int id : createOptions)
        f.run(id);
    EXPECT_EQ(f.toolDialog.builtFrom, std::vector<int>(std::begin(toolOptions), std::end(toolOptions)));
    EXPECT_EQ(f.createDialog.builtFrom, std::vector<int>(std::begin(createOptions), std::end(createOptions)));

    // pages without a case do nothing
    f.toolDialog.builtFrom.clear();
    for (int id : {100000, 100006, 100119, 100147})
        f.run(id);
    EXPECT_TRUE(f.toolDialog.builtFrom.empty());
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
}

TEST(OptionCommands, DialogCommandsOpenUnchangedAndEmptyTheirOwnGroup)
{
    OptionScene f;
    f.run(ComID::BevelOptions);
    f.toolDialog.close();
    SceneApplicationManager& application = *f.scene->applicationManager;
    for (int id : {253, 254})
        application.prefGroup(id)->addItem(new PrefItem(int32_t(3), String("stale")));
    f.run(ComID::ToolProperties);
    f.run(ComID::CreateProperties);
    EXPECT_TRUE(f.toolDialog.isOpen());
    EXPECT_TRUE(f.createDialog.isOpen());
    EXPECT_EQ(f.toolDialog.builtFrom, (std::vector<int>{140}));
    EXPECT_TRUE(f.createDialog.builtFrom.empty());
    EXPECT_EQ(application.prefGroup(ComID::ToolProperties)->items.count, 0);
    EXPECT_EQ(application.prefGroup(ComID::CreateProperties)->items.count, 0);
}

TEST(OptionCommands, EditorCommandsOpenTheirSlotAndNeverToggle)
{
    OptionScene f;
    const int editorCommands[] = {251, 87, 252, 86, 118, 116, 115, 217, 114, 117, 113, 193};
    for (int i = 0; i < 12; ++i) {
        f.run(editorCommands[i]);
        f.run(editorCommands[i]);
        EXPECT_TRUE(f.editors[i].isOpen()) << editorCommands[i];
        EXPECT_EQ(f.editors[i].opens, 2) << editorCommands[i];
        for (int j = i + 1; j < 12; ++j)
            EXPECT_FALSE(f.editors[j].isOpen()) << editorCommands[i] << " opened slot " << j + 2;
    }

    // without windows (or with empty slots) the commands still run
    f.scene->applicationManager->editorWindows = nullptr;
    f.run(ComID::DisplaySettings);
    f.run(ComID::CubeOptions);
    f.run(ComID::ToolProperties);
}
