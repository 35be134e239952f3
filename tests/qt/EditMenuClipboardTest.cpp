// Copy, Paste, Undo, Redo and Repeat chosen from the Edit menu of the real
// window with the mouse, the scene read back after each.

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/ComID.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/ZarnWindow.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;
using zarn::test::chooseFromMenuBar;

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
    program.application()->appWindow->executeCommand(ComID::Cube, "", 0, 0, 0);
    ASSERT_EQ(objects.modelShapes.count, 1);
    Shape* cube = objects.modelShapes[0];
    selection.setSelectionMode(SelectionMode::Face);
    cube->faces[0]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);

    chooseFromMenuBar(bar, "Edit", 0);
    ASSERT_EQ(scene->commandManager->clipboardFaces.count, 1);
    chooseFromMenuBar(bar, "Edit", 1);
    ASSERT_EQ(objects.modelShapes.count, 2);
    Shape* pasted = objects.modelShapes[1];
    EXPECT_EQ(pasted->faces.count, 1);
    EXPECT_EQ(pasted->vertices.count, 4);
    EXPECT_EQ(selection.shapeList.count, 1);

    chooseFromMenuBar(bar, "Edit", 68);
    EXPECT_EQ(objects.modelShapes.count, 1);
    chooseFromMenuBar(bar, "Edit", 69);
    ASSERT_EQ(objects.modelShapes.count, 2);
    EXPECT_EQ(objects.modelShapes[1], pasted);

    // Repeat pastes again (Undo and Redo are not repeated)
    chooseFromMenuBar(bar, "Edit", 181);
    EXPECT_EQ(objects.modelShapes.count, 3);
}

} // namespace
