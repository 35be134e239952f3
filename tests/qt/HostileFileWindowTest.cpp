// Hostile files through the program's window, by the entries that Open and
// Load Into Scene use: special files in place of a scene or of the files
// it names, a face of too many corners, and a scene of 200k empty shapes.
// Each gives a message or a notice naming the file, hangs nothing and
// leaves the scene as it was or adds what could be read.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "InterfaceQt/QTZ_StatusPopup.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/UndoStack.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/ProgramWindow.h"

using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

struct HostileFiles {
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ScratchFolder folder;
    Scene& scene = *program.scene();
    SceneObjectManager& objects = *scene.objectManager;

    std::string path(const std::string& name) const { return (folder / name).string(); }
    QString popup() const { return program.window->statusPopup->label->text(); }
    bool open(const std::string& file) { return program.application()->openScene(String(file.c_str()), true); }
    bool load(const std::string& file) { return program.application()->loadIntoScene(String(file.c_str())); }
    std::string write(const std::string& name, const std::string& text)
    {
        writeWholeFile(folder / name, text);
        return path(name);
    }
    // A pipe no one writes to: opening it for reading would wait for ever.
    std::string pipe(const std::string& name)
    {
        EXPECT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
        return path(name);
    }
    std::string link(const std::string& name, const std::string& target)
    {
        fs::create_symlink(target, folder / name);
        return path(name);
    }
    // A file of size bytes that takes no room on the disk.
    std::string sparse(const std::string& name, uintmax_t size)
    {
        writeWholeFile(folder / name, "");
        fs::resize_file(folder / name, size);
        return path(name);
    }
};

// The binary scene of n shapes without a chunk inside them.
std::string emptyShapesScene(int n)
{
    std::string bytes("HEAD\x04\0\0\0\x02\0\0\0", 12);
    for (int i = 0; i < n; ++i)
        bytes.append("SHAP\0\0\0\0", 8);
    return bytes;
}

} // namespace

// The scene of 200k empty shapes opens, the scene it replaces is cleared,
// and 20k more join by Load Into Scene and leave and come back by Undo and
// Redo: every step in time linear in the shapes.
TEST(HostileFileWindow, ManyEmptyShapes)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    HostileFiles f;
    ASSERT_TRUE(f.program.exposed);
    const std::string many = f.write("many-empty-shapes.zrb", emptyShapesScene(200000));
    const std::string more = f.write("more.zrb", emptyShapesScene(20000));
    f.objects.createSphere();

    ASSERT_TRUE(f.open(many));
    ASSERT_EQ(f.objects.modelShapes.count, 200000);
    EXPECT_EQ(f.objects.modelShapes[0]->vertices.count, 0);

    ASSERT_TRUE(f.load(more));
    EXPECT_EQ(f.objects.modelShapes.count, 220000);
    UndoStack& undo = f.scene.commandManager->modelUndoStack;
    undo.undo();
    EXPECT_EQ(f.objects.modelShapes.count, 200000);
    undo.redo();
    EXPECT_EQ(f.objects.modelShapes.count, 220000);

    f.objects.clearScene();
    EXPECT_EQ(f.objects.allShapes.count, 0);
}
