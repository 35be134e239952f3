// Mirror Geometry and Array chosen from the real window's menu bar by the
// mouse, each taken back from the Edit menu.

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Vertex.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/ProgramWindow.h"
#include "tests/support/scene/SceneSnapshot.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;
using zarn::test::SceneSnapshot;

constexpr int modifyMenuId = 100127, mirroringMenuId = 100030;

QTZ_CustomMenuBarItem* barItem(QTZ_CustomMenuBar* bar, const char* title)
{
    for (int32_t i = 0; i < bar->items.count; ++i)
        if (bar->items[i]->menu->title == String(title))
            return bar->items[i];
    return nullptr;
}

// The laid-out item of kind (0 entry, 3 submenu) running comID or showing
// submenu id; -1 when there is none.
int itemIndex(const QTZ_CustomMenu* menu, int id, int kind)
{
    for (int32_t i = 0; i < menu->items.count; ++i) {
        const MenuItem& item = menu->items[i];
        if (item.kind == kind &&
            ((item.action && item.action->comID == id) || (item.submenu && item.submenu->menuId == id)))
            return i;
    }
    return -1;
}

void moveOver(QTZ_CustomMenu* menu, int index)
{
    const QPoint centre = menu->items[index].rect.center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
}

QTZ_CustomMenu* openBarMenu(QTZ_CustomMenuBar* bar, const char* title)
{
    QTZ_CustomMenuBarItem* item = barItem(bar, title);
    if (!item)
        return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, item->geometry().center());
    return item->menu->isVisible() ? item->menu : nullptr;
}

void click(QTZ_CustomMenu* menu, int comID)
{
    const int at = itemIndex(menu, comID, 0);
    ASSERT_GE(at, 0) << comID;
    moveOver(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->items[at].rect.center());
    EXPECT_FALSE(menu->isVisible());
}

void chooseFromBar(QTZ_CustomMenuBar* bar, const char* title, int comID)
{
    QTZ_CustomMenu* menu = openBarMenu(bar, title);
    ASSERT_TRUE(menu) << title;
    click(menu, comID);
}

// Modify ▸ Mirroring ▸ comID.
void chooseFromMirroring(QTZ_CustomMenuBar* bar, int comID)
{
    QTZ_CustomMenu* modify = openBarMenu(bar, "Modify");
    ASSERT_TRUE(modify);
    ASSERT_EQ(modify->menuId, modifyMenuId);
    const int row = itemIndex(modify, mirroringMenuId, 3);
    ASSERT_GE(row, 0);
    moveOver(modify, row);
    QTZ_CustomMenu* submenu = modify->items[row].submenu;
    ASSERT_TRUE(submenu->isVisible());
    click(submenu, comID);
}

void moveShape(Shape& shape, float dx)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        shape.vertices[i]->x += dx;
    shape.recompute(true, true, -1);
}

// A new cube primitive, selected alone.
Shape* addCube(Scene* scene)
{
    scene->commandManager->runCommand(108, "", 0, 0, 0);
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
    const SceneSnapshot before(*scene);

    chooseFromMirroring(program.window->menuBar, 67);
    EXPECT_EQ(cube->vertices.count, 2 * vertices);
    EXPECT_TRUE(cube->display & DisplayFlags::Symmetry);

    chooseFromBar(program.window->menuBar, "Edit", 68);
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
    master->flags |= ElementFlags::Selected;
    corners->flags |= ElementFlags::Selected;
    scene->selectionManager->selectionChanged(true);
    ASSERT_EQ(scene->selectionManager->shapeList.count, 2);
    Shape* second = scene->selectionManager->shapeList[1];
    const SceneSnapshot before(*scene);
    const int shapes = scene->objectManager->allShapes.count;

    chooseFromBar(program.window->menuBar, "Create", 2);
    EXPECT_EQ(scene->objectManager->allShapes.count, shapes + second->vertices.count);

    chooseFromBar(program.window->menuBar, "Edit", 68);
    EXPECT_TRUE(before.matches(*scene));
}
