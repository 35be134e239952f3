// Mirror Geometry and Array chosen from the real window's menu bar by the
// mouse, each taken back from the Edit menu.

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"
#include "tests/support/scene/SceneSnapshot.h"

namespace {

using zarn::test::chooseFromMenuBar;
using zarn::test::chooseFromSubmenu;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::openBarMenu;
using zarn::test::ProgramWindow;
using zarn::test::SceneSnapshot;

// Modify ▸ Mirroring ▸ comID.
void chooseFromMirroring(QTZ_CustomMenuBar* bar, int comID)
{
    // The assertions return from this helper alone, so a menu that fails to open is reported while
    // the calling test runs on to its own checks.
    QTZ_CustomMenu* modify = openBarMenu(bar, "Modify");
    ASSERT_TRUE(modify);
    ASSERT_EQ(modify->menuId, ComID::Modify);
    chooseFromSubmenu(bar, "Modify", ComID::Mirroring, comID);
}

// Writes the coordinates in place, outside any command, so there is no undo step for the move. The
// recompute must come after the loop to work from the new positions.
void moveShape(Shape& shape, float dx)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        shape.vertices[i]->x += dx;
    shape.recompute(true, true, -1);
}

// A new cube primitive, selected alone.
Shape* addCube(Scene* scene)
{
    // The new cube is recognised by being the sole selected shape after the command. Any other
    // count gives null, which the tests assert on before using the pointer.
    scene->commandManager->runCommand(ComID::Cube, "", 0, 0, 0);
    return scene->selectionManager->holdingShapeList.count == 1 ? scene->selectionManager->holdingShapeList[0]
                                                                : nullptr;
}

} // namespace

TEST(MirrorAndArrayMenu, MirrorGeometryFromModifyMirroringThenUndo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();

    Shape* cube = addCube(scene);
    ASSERT_TRUE(cube);
    moveShape(*cube, 3.0f); // wholly on the +x side
    const int vertices = cube->vertices.count;
    // Taken after the move, since Undo has to lead back to the shifted cube and not to the one
    // first created.
    const SceneSnapshot before(*scene);

    chooseFromMirroring(program.window->menuBar, 67);
    // Exactly double, because a cube lying wholly beside the mirror plane has no vertex on it that
    // both halves could share.
    EXPECT_EQ(cube->vertices.count, 2 * vertices);
    EXPECT_TRUE(cube->display & DisplayFlags::Symmetry);

    chooseFromMenuBar(program.window->menuBar, "Edit", 68);
    EXPECT_TRUE(before.matches(*scene));
    EXPECT_FALSE(cube->display & DisplayFlags::Symmetry);
}

TEST(MirrorAndArrayMenu, ArrayFromCreateThenUndo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();

    Shape* master = addCube(scene);
    Shape* corners = addCube(scene);
    ASSERT_TRUE(master && corners);
    moveShape(*corners, 6.0f);
    // The second addCube left its own cube as the sole selection, so both are flagged by hand.
    // selectionChanged has to follow the flags, as shapeList is read right after it.
    master->flags |= ElementFlags::Selected;
    corners->flags |= ElementFlags::Selected;
    scene->selectionManager->selectionChanged(true);
    ASSERT_EQ(scene->selectionManager->shapeList.count, 2);
    Shape* second = scene->selectionManager->shapeList[1];
    const SceneSnapshot before(*scene);
    const int shapes = scene->objectManager->allShapes.count;

    chooseFromMenuBar(program.window->menuBar, "Create", 2);
    // One new shape for each vertex of the second selected shape: with 8 vertices the scene gains
    // 8 shapes.
    EXPECT_EQ(scene->objectManager->allShapes.count, shapes + second->vertices.count);

    chooseFromMenuBar(program.window->menuBar, "Edit", 68);
    EXPECT_TRUE(before.matches(*scene));
}
