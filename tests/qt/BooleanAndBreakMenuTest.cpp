// Boolean Subtract and Break chosen from the real window's Modify menu by the
// mouse, each taken back from the Edit menu.

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Face.h"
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

constexpr int modifyMenuId = 100127, booleanMenuId = 100019;
constexpr int kSubtract = 59, kBreak = 223, kUndo = 68;

QTZ_CustomMenu* openBarMenu(QTZ_CustomMenuBar* bar, const char* title)
{
    for (int32_t i = 0; i < bar->items.count; ++i) {
        if (bar->items[i]->menu->title != String(title))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->items[i]->geometry().center());
        return bar->items[i]->menu->isVisible() ? bar->items[i]->menu : nullptr;
    }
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

// Modify ▸ Boolean ▸ comID.
void chooseFromBoolean(QTZ_CustomMenuBar* bar, int comID)
{
    QTZ_CustomMenu* modify = openBarMenu(bar, "Modify");
    ASSERT_TRUE(modify);
    ASSERT_EQ(modify->menuId, modifyMenuId);
    const int row = itemIndex(modify, booleanMenuId, 3);
    ASSERT_GE(row, 0);
    moveOver(modify, row);
    QTZ_CustomMenu* submenu = modify->items[row].submenu;
    ASSERT_TRUE(submenu->isVisible());
    click(submenu, comID);
}

// A new cube primitive, selected alone, moved by d along x, 0.75 d along y
// and 0.5 d along z (no face of two such cubes lies in one plane).
Shape* addCube(Scene* scene, float d)
{
    scene->commandManager->runCommand(108, "", 0, 0, 0);
    if (scene->selectionManager->holdingShapeList.count != 1)
        return nullptr;
    Shape* cube = scene->selectionManager->holdingShapeList[0];
    for (int32_t i = 0; i < cube->vertices.count; ++i) {
        cube->vertices[i]->x += d;
        cube->vertices[i]->y += 0.75f * d;
        cube->vertices[i]->z += 0.5f * d;
    }
    cube->resetAxis();
    cube->recompute(true, true, -1);
    return cube;
}

bool inScene(Scene* scene, Shape* shape) { return scene->objectManager->allShapes.indexOf(shape) >= 0; }

} // namespace

TEST(BooleanAndBreakMenu, BooleanSubtractFromModifyBooleanThenUndo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;

    Shape* first = addCube(scene, 0.0f);
    Shape* second = addCube(scene, 0.4f);
    ASSERT_TRUE(first && second);
    first->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.shapeList.count, 2);
    const SceneSnapshot before(*scene, ElementFlags::Changed | ElementFlags::Selected);

    chooseFromBoolean(program.window->menuBar, kSubtract);
    ASSERT_EQ(selection.shapeList.count, 1);
    Shape* result = selection.shapeList[0];
    EXPECT_NE(result, first);
    EXPECT_NE(result, second);
    EXPECT_GT(result->faces.count, 0);
    EXPECT_FALSE(inScene(scene, first));
    EXPECT_FALSE(inScene(scene, second));

    chooseFromBar(program.window->menuBar, "Edit", kUndo);
    EXPECT_TRUE(before.matches(*scene));
    EXPECT_FALSE(inScene(scene, result));
}

TEST(BooleanAndBreakMenu, BreakOfAFaceGroupFromModifyThenUndo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;

    Shape* cube = addCube(scene, 0.0f);
    ASSERT_TRUE(cube);
    const int32_t faces = cube->faces.count;
    selection.setSelectionMode(SelectionMode::Face);
    cube->faces[0]->flags |= ElementFlags::Selected;
    cube->faces[1]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.faceList.count, 2);
    const int32_t shapes = scene->objectManager->allShapes.count;
    const SceneSnapshot before(*scene, ElementFlags::Changed | ElementFlags::Selected);

    chooseFromBar(program.window->menuBar, "Modify", kBreak);
    EXPECT_EQ(selection.mode, SelectionMode::Object);
    ASSERT_EQ(selection.shapeList.count, 1);
    Shape* part = selection.shapeList[0];
    EXPECT_NE(part, cube);
    EXPECT_EQ(part->faces.count, 2);
    EXPECT_EQ(cube->faces.count, faces - 2);
    EXPECT_EQ(scene->objectManager->allShapes.count, shapes + 1);

    chooseFromBar(program.window->menuBar, "Edit", kUndo);
    EXPECT_TRUE(before.matches(*scene));
    EXPECT_EQ(cube->faces.count, faces);
}
