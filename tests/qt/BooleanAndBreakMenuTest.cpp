// Boolean Subtract and Break chosen from the real window's Modify menu by the
// mouse, each taken back from the Edit menu.

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Face.h"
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

// Modify ▸ Boolean ▸ comID.
void chooseFromBoolean(QTZ_CustomMenuBar* bar, int comID)
{
    QTZ_CustomMenu* modify = openBarMenu(bar, "Modify");
    // A failed assertion returns only from this helper, so the submenu is then left alone while
    // the calling test goes on to its own checks.
    ASSERT_TRUE(modify);
    ASSERT_EQ(modify->menuId, ComID::Modify);
    chooseFromSubmenu(bar, "Modify", ComID::Boolean, comID);
}

// A new cube primitive, selected alone, moved by d along x, 0.75 d along y
// and 0.5 d along z (no face of two such cubes lies in one plane).
Shape* addCube(Scene* scene, float d)
{
    scene->commandManager->runCommand(ComID::Cube, "", 0, 0, 0);
    // A null return hands the failure to the caller, because the ASSERT macros cannot be used in a
    // function that returns a value.
    if (scene->selectionManager->holdingShapeList.count != 1)
        return nullptr;
    Shape* cube = scene->selectionManager->holdingShapeList[0];
    // The move is written straight into the vertices, so the axis is reset and the shape
    // recomputed afterwards. With d = 0.4 the cube moves by (0.4, 0.3, 0.2).
    for (int32_t i = 0; i < cube->vertices.count; ++i) {
        cube->vertices[i]->x += d;
        cube->vertices[i]->y += 0.75f * d;
        cube->vertices[i]->z += 0.5f * d;
    }
    cube->resetAxis();
    cube->recompute(true, true, -1);
    return cube;
}

// Only the pointer is looked up, so this can also be asked of a shape that has left the scene.
bool inScene(Scene* scene, Shape* shape) { return scene->objectManager->allShapes.indexOf(shape) >= 0; }

} // namespace

TEST(BooleanAndBreakMenu, BooleanSubtractFromModifyBooleanThenUndo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // The sandbox and the script are declared before the program, so they are destroyed after it
    // and still stand while the window goes down.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;

    Shape* first = addCube(scene, 0.0f);
    Shape* second = addCube(scene, 0.4f);
    ASSERT_TRUE(first && second);
    // The second addCube left its own cube selected alone. The first is flagged by hand, and
    // selectionChanged then gathers both into shapeList.
    first->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.shapeList.count, 2);
    const SceneSnapshot before(*scene, ElementFlags::Changed | ElementFlags::Selected);

    chooseFromBoolean(program.window->menuBar, ComID::BooleanSubtract);
    ASSERT_EQ(selection.shapeList.count, 1);
    Shape* result = selection.shapeList[0];
    // The result is a third shape and both operands leave the scene, so Undo has to bring back two
    // shapes and take out one.
    EXPECT_NE(result, first);
    EXPECT_NE(result, second);
    EXPECT_GT(result->faces.count, 0);
    EXPECT_FALSE(inScene(scene, first));
    EXPECT_FALSE(inScene(scene, second));

    chooseFromMenuBar(program.window->menuBar, "Edit", ComID::Undo);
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
    // Face mode is set before the flags, so that selectionChanged gathers the two flagged faces
    // into faceList.
    selection.setSelectionMode(SelectionMode::Face);
    cube->faces[0]->flags |= ElementFlags::Selected;
    cube->faces[1]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    ASSERT_EQ(selection.faceList.count, 2);
    const int32_t shapes = scene->objectManager->allShapes.count;
    const SceneSnapshot before(*scene, ElementFlags::Changed | ElementFlags::Selected);

    chooseFromMenuBar(program.window->menuBar, "Modify", ComID::Break);
    // Break leaves face mode and selects the new part alone. The cube stays as the same object and
    // loses the faces that moved: out of six, two go and four remain.
    EXPECT_EQ(selection.mode, SelectionMode::Object);
    ASSERT_EQ(selection.shapeList.count, 1);
    Shape* part = selection.shapeList[0];
    EXPECT_NE(part, cube);
    EXPECT_EQ(part->faces.count, 2);
    EXPECT_EQ(cube->faces.count, faces - 2);
    EXPECT_EQ(scene->objectManager->allShapes.count, shapes + 1);

    chooseFromMenuBar(program.window->menuBar, "Edit", ComID::Undo);
    EXPECT_TRUE(before.matches(*scene));
    // The count is read through the old pointer, so Undo must give the faces back to this very
    // cube.
    EXPECT_EQ(cube->faces.count, faces);
}
