// Extrude in the program's window: from the Modify menu with a drag of the
// Local Move ball, undone from the Edit menu; and from a key, where a short
// press leaves Local Move in place and a held key ends it at the release.

#include <gtest/gtest.h>

#include <cmath>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"
#include "tests/support/scene/SceneSnapshot.h"

namespace {

using zarn::test::chooseMenuRow;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// The program with a level-2 cube whose top face is selected.
struct CubeInWindow {
    // Members are built in the order declared and destroyed in reverse: the sandbox and the script
    // are in place before the window exists and outlive it. The scene and tools references read
    // through program, so they must stay below it.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene& scene = *program.scene();
    SceneToolManager& tools = *scene.toolManager;
    // Stays null when the Cube command did not leave exactly one model shape; the tests check it
    // before they use top.
    Shape* shape = nullptr;
    Face* top = nullptr;

    CubeInWindow()
    {
        program.window->resize(1000, 800);
        QCoreApplication::processEvents();
        run(ComID::Cube);
        // A constructor cannot hold a fatal gtest assertion, so a failure here is passed on
        // through the null shape.
        if (scene.objectManager->modelShapes.count != 1)
            return;
        shape = scene.objectManager->modelShapes[0];
        shape->setSubdivisionLevel(2);
        // The first face is only the starting value; the loop moves on to the face whose normal
        // points most upwards, and a tie keeps the earlier one.
        top = shape->faces[0];
        for (int32_t i = 0; i < shape->faces.count; ++i)
            if (shape->faces[i]->normal.y > top->normal.y)
                top = shape->faces[i];
        scene.selectionManager->setSelectionMode(SelectionMode::Face);
        scene.selectionManager->setSelection(zarn::test::arrayOf<Geometry*>({top}));
        QCoreApplication::processEvents();
    }

    void run(int comID, int phase = CommandPhase::Menu)
    {
        program.window->zarnWindow->executeCommand(comID, "", phase, 0, 0);
        QCoreApplication::processEvents();
    }
    Viewport* viewport() { return scene.displayManager->currentLayout->activeViewport; }
    // The pivot in device pixels, y from the top.
    QPoint pivotOnScreen()
    {
        // The projected y counts from the bottom of the view and mouse events count from the top.
        // With a view height of 600, a projected y of 150.4 rounds to 150 and gives 450.
        const Point3D at = viewport()->project(*tools.transformSet->pivot);
        return QPoint(int(std::lround(at.x)), scene.displayManager->viewHeight - int(std::lround(at.y)));
    }
    // The count is tested first, so an empty tool list gives false without reading entry 0.
    bool onlyActive(Tool* tool) { return tools.activeTools.count == 1 && tools.activeTools[0] == tool; }
    bool following() { return static_cast<ValueManipulator*>(tools.normalMoveManipulator)->followsPointer; }
    // One corner stands for the whole face, since the top is level. The same Face must remain the
    // raised cap after an extrude for this to measure the lift.
    float topHeight() { return top->corners[0].vertex->y; }
    void keyEvent(QEvent::Type type, int key, bool repeat)
    {
        // sendEvent delivers before it returns and takes no ownership, so the event can live on
        // the stack.
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(program.view(), &event);
        QCoreApplication::processEvents();
    }
};

TEST(ExtrudeWindow, MenuExtrudeAndADragRaiseTheFaceAndTwoUndosGiveTheCubeBack)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInWindow f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.shape, nullptr);
    const float height = f.topHeight();
    // Taken once the cube is built and selected, so the match at the end covers just the extrude
    // and the drag.
    const zarn::test::SceneSnapshot before(f.scene);
    const QImage startPicture = f.program.viewImage();

    chooseMenuRow(f.program.window->menuBar, ComID::Extrude);
    ASSERT_TRUE(f.onlyActive(f.tools.normalMoveManipulator));
    // The cube's 6 faces plus one side wall for each of the top's 4 edges.
    EXPECT_EQ(f.shape->faces.count, 10);
    EXPECT_NEAR(f.topHeight(), height + 0.1f, 1e-4f);
    // a menu run leaves the ball to be dragged
    EXPECT_FALSE(f.following());

    // Read after the extrude, because the drag has to start where the ball is now.
    const QPoint ball = f.pivotOnScreen();
    f.program.mouseEvent(QEvent::MouseMove, ball.x(), ball.y(), Qt::NoButton, Qt::NoButton);
    f.program.viewImage();
    f.program.mouseEvent(QEvent::MouseMove, ball.x(), ball.y(), Qt::NoButton, Qt::NoButton);
    f.program.drag(ball.x(), ball.y(), ball.x() + 60, ball.y(), {Qt::LeftButton});
    // The lift alone gives 0.1, so passing 0.15 needs more than 0.05 from the drag.
    EXPECT_GT(f.topHeight(), height + 0.15f);
    // the drag adds its travel to the default lift
    EXPECT_NEAR(f.topHeight() - height, 0.1f + f.tools.transformSet->amount, 1e-4f);
    const QImage raisedPicture = f.program.viewImage();
    EXPECT_NE(raisedPicture, startPicture);

    // Two steps lead back: the drag, then the extrude itself.
    chooseMenuRow(f.program.window->menuBar, ComID::Undo);
    chooseMenuRow(f.program.window->menuBar, ComID::Undo);
    EXPECT_TRUE(before.matches(f.scene));
    EXPECT_TRUE(f.onlyActive(f.tools.moveManipulator));
}

TEST(ExtrudeWindow, AShortPressLeavesLocalMoveAndAHeldKeyEndsItAtTheRelease)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInWindow f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.shape, nullptr);
    f.scene.applicationManager->assignShortcut(ComID::Extrude, Qt::Key_K, 0);

    // a short press: phases 1 and 4
    f.keyEvent(QEvent::KeyPress, Qt::Key_K, false);
    EXPECT_TRUE(f.following());
    f.keyEvent(QEvent::KeyRelease, Qt::Key_K, false);
    EXPECT_TRUE(f.onlyActive(f.tools.normalMoveManipulator));
    EXPECT_FALSE(f.following());
    EXPECT_EQ(f.shape->faces.count, 10);

    // held: the press, an auto-repeat, a drag and the release (phase 3)
    f.keyEvent(QEvent::KeyPress, Qt::Key_K, false);
    // Qt reports a held key as release and press pairs flagged as auto-repeat. Neither may end the
    // hold or extrude again: the count goes from 10 to 14, not 18.
    f.keyEvent(QEvent::KeyRelease, Qt::Key_K, true);
    f.keyEvent(QEvent::KeyPress, Qt::Key_K, true);
    EXPECT_EQ(f.shape->faces.count, 14);
    ASSERT_TRUE(f.onlyActive(f.tools.normalMoveManipulator));
    const QPoint ball = f.pivotOnScreen();
    const float amount = f.tools.transformSet->amount;
    // No button is down; the tool follows the bare pointer while the key is held, here to 40
    // pixels right of the ball.
    for (int step = 1; step <= 4; ++step)
        f.program.mouseEvent(QEvent::MouseMove, ball.x() + 10 * step, ball.y(), Qt::NoButton, Qt::NoButton);
    EXPECT_GT(f.tools.transformSet->amount, amount);
    f.keyEvent(QEvent::KeyRelease, Qt::Key_K, false);
    EXPECT_TRUE(f.onlyActive(f.tools.moveManipulator));
    // The release ends the tool but keeps the extruded faces.
    EXPECT_EQ(f.shape->faces.count, 14);
}

} // namespace
