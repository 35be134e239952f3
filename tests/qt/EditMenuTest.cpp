// The mesh edit commands from the real window's menu bar: chosen by mouse,
// undone from the Edit menu, with the view showing the result.

#include <gtest/gtest.h>

#include <cstdlib>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "scene/commands/ComID.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"
#include "tests/support/scene/SceneSnapshot.h"

namespace {

using zarn::test::chooseFromMenuBar;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;
using zarn::test::SceneSnapshot;

// The share of pixels whose colour differs by more than tolerance in some
// channel.
double differingShare(const QImage& a, const QImage& b, int tolerance = 24)
{
    if (a.size() != b.size())
        return 1.0;
    int64_t differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

} // namespace

TEST(EditMenu, TriangulateAndRefineFromTheMenuBarThenUndoTwice)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;

    // a selected cube at level 1
    scene->commandManager->runCommand(ComID::Cube, "", 0, 0, 0);
    scene->commandManager->runCommand(ComID::Subdivide, "", 0, 0, 0);
    ASSERT_EQ(scene->selectionManager->holdingShapeList.count, 1);
    Shape* cube = scene->selectionManager->holdingShapeList[0];
    ASSERT_EQ(cube->subdivision.currentLevel, 1);
    const int cubeFaces = cube->faces.count;
    const SceneSnapshot before(*scene);
    const int steps = scene->commandManager->modelUndoStack.undoList.count;
    const QImage subdivided = program.viewImage();

    chooseFromMenuBar(bar, "Modify", 46);
    EXPECT_EQ(cube->faces.count, 2 * cubeFaces);
    chooseFromMenuBar(bar, "Subdivision", 48);
    EXPECT_EQ(cube->subdivision.currentLevel, 0);
    EXPECT_EQ(scene->commandManager->modelUndoStack.undoList.count, steps + 2);

    chooseFromMenuBar(bar, "Edit", 68);
    chooseFromMenuBar(bar, "Edit", 68);
    EXPECT_TRUE(before.matches(*scene));
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
    // the view's picture is the one of the subdivided cube before the edits
    EXPECT_LT(differingShare(subdivided, program.viewImage()), 0.005);
}
