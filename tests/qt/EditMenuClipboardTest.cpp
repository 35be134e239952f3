// Copy, Paste, Undo, Redo and Repeat chosen from the Edit menu of the real
// window with the mouse, the scene read back after each.

#include <gtest/gtest.h>

#include <set>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/commands/ComID.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/ZarnWindow.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::chooseFromMenuBar;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// Each step starts from the state the one before it left, so the order of the menu choices is part
// of the test: Copy fills the clipboard, Paste makes shape 2, Undo takes it away, Redo brings it
// back and Repeat makes shape 3. The numbers given to chooseFromMenuBar are command numbers: 0
// Copy, 1 Paste, 68 Undo, 69 Redo and 181 Repeat.
TEST(EditMenu, CopyPasteUndoRedoAndRepeatWithTheMouse)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Sandbox and script are declared before the window, so they are in place when it starts and
    // are destroyed after it.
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
    // The flag is written straight into the face, so selectionChanged has to follow for the
    // selection manager to take notice of it.
    cube->faces[0]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);

    chooseFromMenuBar(bar, "Edit", 0);
    // In face mode the clipboard takes the single face, not the whole cube.
    ASSERT_EQ(scene->commandManager->clipboardFaces.count, 1);
    chooseFromMenuBar(bar, "Edit", 1);
    ASSERT_EQ(objects.modelShapes.count, 2);
    Shape* pasted = objects.modelShapes[1];
    EXPECT_EQ(pasted->faces.count, 1);
    // One quad brings its own four corners along; the cube's other four vertices stay behind.
    EXPECT_EQ(pasted->vertices.count, 4);
    EXPECT_EQ(selection.shapeList.count, 1);

    chooseFromMenuBar(bar, "Edit", 68);
    EXPECT_EQ(objects.modelShapes.count, 1);
    chooseFromMenuBar(bar, "Edit", 69);
    ASSERT_EQ(objects.modelShapes.count, 2);
    // The same pointer as before the undo: Redo puts the old shape back instead of building
    // another one.
    EXPECT_EQ(objects.modelShapes[1], pasted);

    // Repeat pastes again (Undo and Redo are not repeated)
    chooseFromMenuBar(bar, "Edit", 181);
    EXPECT_EQ(objects.modelShapes.count, 3);
}

// A new scene keeps what was copied: Paste then makes it again from copies
// the clipboard held when the scene's shapes went, a subdivided shape with
// its level and a light included.
TEST(EditMenu, NewSceneKeepsTheClipboard)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    const int copyID = 0, pasteID = 1;
    // Both passes build their own window and scene, so the second can't paste what the first one
    // copied.
    for (int mode : {SelectionMode::Face, SelectionMode::Object}) {
        SCOPED_TRACE(mode == SelectionMode::Face ? "faces" : "objects");
        DataFolderSandbox sandbox;
        ModalScript script;
        ProgramWindow program;
        Scene* scene = program.scene();
        SceneObjectManager& objects = *scene->objectManager;
        SceneSelectionManager& selection = *scene->selectionManager;

        program.fromMenu("Cube");
        ASSERT_EQ(objects.modelShapes.count, 1);
        Shape* cube = objects.modelShapes[0];
        program.fromMenu("Add Light");
        cube->setSubdivisionLevel(2);
        cube->recompute(true, true, -1);
        if (mode == SelectionMode::Face) {
            // The cube is selected as an object first, after the old selection is cleared, so the
            // faces flagged next belong to a selected shape and the light stays out of the copy.
            selection.setSelectionMode(SelectionMode::Object);
            selection.clearSelection();
            cube->flags |= ElementFlags::Selected;
            selection.selectionChanged(true);
            selection.setSelectionMode(SelectionMode::Face);
            cube->faces[0]->flags |= ElementFlags::Selected;
            cube->faces[1]->flags |= ElementFlags::Selected;
        } else {
            selection.setSelectionMode(SelectionMode::Object);
            selection.selectAll();
        }
        selection.selectionChanged(true);
        // Counted now, because New Scene takes these shapes away before the number is checked.
        const int32_t selectedShapes = selection.shapeList.count;
        // A set counts a shared vertex once: two quads have 8 corners, but only 6 different
        // vertices if they meet at an edge.
        std::set<const Vertex*> corners; // of the two faces
        for (const Face* face : {cube->faces[0], cube->faces[1]})
            for (int32_t k = 0; k < face->corners.count; ++k)
                corners.insert(face->corners[k].vertex);
        program.fromMenu(copyID);

        // The answer has to be ready before the command runs, since the question comes up while
        // fromMenu is still at work.
        script.answers = {QStringLiteral("No")};
        program.fromMenu("New Scene");
        // With the scene empty, whatever Paste makes can come from the clipboard alone.
        ASSERT_EQ(objects.modelShapes.count, 0);
        program.fromMenu(pasteID);
        if (mode == SelectionMode::Face) {
            ASSERT_EQ(objects.modelShapes.count, 1);
            EXPECT_EQ(objects.modelShapes[0]->faces.count, 2);
            EXPECT_EQ(size_t(objects.modelShapes[0]->vertices.count), corners.size());
        } else {
            ASSERT_EQ(selectedShapes, 2);
            ASSERT_EQ(objects.modelShapes.count, 2);
            EXPECT_EQ(objects.lights.count, 1);
            // The light is listed among the model shapes too, so the cube is found by its kind and
            // not by its place.
            Shape* pasted = objects.modelShapes[0]->shapeKind() == ShapeKind::Shape ? objects.modelShapes[0]
                                                                                    : objects.modelShapes[1];
            // Still six at level 2: faces holds the cube's own mesh, not the subdivided one.
            EXPECT_EQ(pasted->faces.count, 6);
            EXPECT_EQ(pasted->subdivision.currentLevel, 2);
        }
        // and once more, after an undo of the paste
        program.fromMenu("Undo");
        EXPECT_EQ(objects.modelShapes.count, 0);
        program.fromMenu(pasteID);
        EXPECT_GT(objects.modelShapes.count, 0);
    }
}

} // namespace
