// Copy, Paste, Undo, Redo and Repeat chosen from the Edit menu of the real
// window with the mouse, the scene read back after each.

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/ZarnWindow.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

QTZ_CustomMenuBarItem* barItem(QTZ_CustomMenuBar* bar, const char* title)
{
    for (int32_t i = 0; i < bar->items.count; ++i)
        if (bar->items[i]->menu->title == String(title))
            return bar->items[i];
    return nullptr;
}

int entryIndex(const QTZ_CustomMenu* menu, int comID)
{
    for (int32_t i = 0; i < menu->items.count; ++i)
        if (menu->items[i].kind == 0 && menu->items[i].action && menu->items[i].action->comID == comID)
            return i;
    return -1;
}

// Opens the bar's menu with a click on its title, hovers the entry and
// clicks it.
void chooseFromBar(QTZ_CustomMenuBar* bar, const char* title, int comID)
{
    QTZ_CustomMenuBarItem* item = barItem(bar, title);
    ASSERT_TRUE(item);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, item->geometry().center());
    QTZ_CustomMenu* menu = item->menu;
    ASSERT_TRUE(menu->isVisible());
    const int at = entryIndex(menu, comID);
    ASSERT_GE(at, 0);
    const QPoint centre = menu->items[at].rect.center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
}

TEST(EditMenu, CopyPasteUndoRedoAndRepeatWithTheMouse)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneObjectManager& objects = *scene->objectManager;
    SceneSelectionManager& selection = *scene->selectionManager;
    QTZ_CustomMenuBar* bar = program.window->menuBar;

    // a cube with one face selected
    program.application()->appWindow->executeCommand(108, "", 0, 0, 0);
    ASSERT_EQ(objects.modelShapes.count, 1);
    Shape* cube = objects.modelShapes[0];
    selection.setSelectionMode(SelectionMode::Face);
    cube->faces[0]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);

    chooseFromBar(bar, "Edit", 0);
    ASSERT_EQ(scene->commandManager->clipboardFaces.count, 1);
    chooseFromBar(bar, "Edit", 1);
    ASSERT_EQ(objects.modelShapes.count, 2);
    Shape* pasted = objects.modelShapes[1];
    EXPECT_EQ(pasted->faces.count, 1);
    EXPECT_EQ(pasted->vertices.count, 4);
    EXPECT_EQ(selection.shapeList.count, 1);

    chooseFromBar(bar, "Edit", 68);
    EXPECT_EQ(objects.modelShapes.count, 1);
    chooseFromBar(bar, "Edit", 69);
    ASSERT_EQ(objects.modelShapes.count, 2);
    EXPECT_EQ(objects.modelShapes[1], pasted);

    // Repeat pastes again (Undo and Redo are not repeated)
    chooseFromBar(bar, "Edit", 181);
    EXPECT_EQ(objects.modelShapes.count, 3);
}

} // namespace
