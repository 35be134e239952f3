// The Selection menu of the real window driven by the mouse: the selection
// mode and style submenus with their check marks, Grow Selection, the
// selection steps taken back from the Edit menu, Select Loop, the Soft
// Selection switch and Select By.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::buildGrid;
using zarn::test::chooseFromMenuBar;
using zarn::test::chooseFromSubmenu;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// The comIDs of the submenu whose entries show a check mark.
std::vector<int> checked(QTZ_ApplicationWindow* window, int submenuId)
{
    std::vector<int> ids;
    // A submenu id that matches no menu leaves the list empty, so a comparison with a one-entry
    // vector fails instead of passing by accident.
    for (int32_t m = 0; m < window->allMenus.count; ++m) {
        QTZ_CustomMenu* menu = window->allMenus[m];
        if (menu->menuId != submenuId)
            continue;
        // The menu is never opened on screen here, so its about-to-show step is run by hand before
        // the check marks are read.
        window->menuAboutToShow(menu);
        for (int32_t i = 0; i < menu->items.count; ++i)
            if (menu->items[i].kind == 0 && menu->items[i].action && menu->items[i].action->isChecked())
                ids.push_back(menu->items[i].action->comID);
        break;
    }
    return ids;
}

} // namespace

TEST(SelectionMenu, ModeGrowUndoSelectionAndRepeatFromTheMenus)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Locals are destroyed in reverse order, so the window goes first and the sandbox last.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;
    QTZ_CustomMenuBar* bar = program.window->menuBar;

    // a 5 x 5 grid that leaves the scene before it is freed
    struct SceneGrid {
        Scene* scene;
        Shape shape;
        explicit SceneGrid(Scene* s) : scene(s)
        {
            buildGrid(shape, 5, 5);
            scene->objectManager->addShapes(arrayOf<Shape*>({&shape}));
        }
        // The body runs before the shape member is destroyed, and sceneGrid, declared after
        // program, goes before the window. The scene therefore drops its pointer while both the
        // scene and the shape still exist, even when an ASSERT leaves the test early.
        ~SceneGrid() { scene->objectManager->removeShapes(arrayOf<Shape*>({&shape}), false); }
    } sceneGrid(scene);
    Shape* grid = &sceneGrid.shape;
    scene->commandManager->runCommand(ComID::SelectAll, "", 0, 0, 0); // Select All in object mode

    chooseFromSubmenu(bar, "Selection", 100020, 34);
    ASSERT_EQ(selection.mode, SelectionMode::Face);
    // Comparing the whole list also proves that no other mode kept its mark.
    EXPECT_EQ(checked(program.window.get(), 100020), std::vector<int>{34});

    // With five faces to a row, index 12 is 2 * 5 + 2, the third face of the third row, so the
    // selection can grow twice before it is cut off by the border.
    Face* centre = grid->faces[12];
    centre->flags |= ElementFlags::Selected;
    // The flag is set directly on the face, and this call brings faceList into line with it.
    selection.selectionChanged(true);
    ASSERT_EQ(selection.faceList.count, 1);

    chooseFromMenuBar(bar, "Selection", 235);
    // Growth crosses edges, not corners: 1 + 4 = 5 faces, then a diamond of 1 + 3 + 5 + 3 + 1 =
    // 13. Growth across corners would give 9 and 25.
    EXPECT_EQ(selection.faceList.count, 5);
    chooseFromMenuBar(bar, "Selection", 235);
    EXPECT_EQ(selection.faceList.count, 13);
    chooseFromMenuBar(bar, "Edit", 233);
    EXPECT_EQ(selection.faceList.count, 5);
    // This depends on Undo Selection being the command just before it, so put no other command
    // between the two.
    chooseFromMenuBar(bar, "Edit", 181); // repeats Undo Selection
    EXPECT_EQ(selection.faceList.count, 1);

    for (int comID : {186, 185, 42}) {
        chooseFromSubmenu(bar, "Selection", 100023, comID);
        // Each style must be the only one marked, so choosing it has to clear the mark of the
        // style before.
        EXPECT_EQ(checked(program.window.get(), 100023), std::vector<int>{comID});
    }
}

TEST(SelectionMenu, LoopSoftSelectionAndCreasedEdgesFromTheMenus)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;
    QTZ_CustomMenuBar* bar = program.window->menuBar;

    scene->commandManager->runCommand(ComID::Cylinder, "", 0, 0, 0); // a cylinder: 12 sections, 4 high
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    ASSERT_GT(shapes.count, 0);
    // The new cylinder is taken from the end of the list.
    Shape* cylinder = shapes[shapes.count - 1];
    float low = cylinder->vertices[0]->y, high = low;
    for (int32_t i = 0; i < cylinder->vertices.count; ++i) {
        low = std::min(low, cylinder->vertices[i]->y);
        high = std::max(high, cylinder->vertices[i]->y);
    }
    // the edges of one inner ring around the side
    std::set<Edge*> ring;
    Edge* one = nullptr;
    for (int32_t i = 0; i < cylinder->edges.count && !one; ++i) {
        Edge* e = cylinder->edges[i];
        // A level edge has both ends at one height. The margins from low and high leave out the
        // rims and flat caps, where the loop would be a different one.
        if (std::fabs(e->start->y - e->end->y) < 1e-4f && e->start->y > low + 1e-3f && e->start->y < high - 1e-3f)
            one = e;
    }
    ASSERT_NE(one, nullptr);
    for (int32_t i = 0; i < cylinder->edges.count; ++i) {
        Edge* e = cylinder->edges[i];
        // Both ends are measured against the same height, so an upright edge that only touches the
        // ring with one end stays out.
        if (std::fabs(e->start->y - one->start->y) < 1e-4f && std::fabs(e->end->y - one->start->y) < 1e-4f)
            ring.insert(e);
    }
    ASSERT_EQ(ring.size(), 12u);

    chooseFromSubmenu(bar, "Selection", 100020, 33);
    ASSERT_EQ(selection.mode, SelectionMode::Edge);
    // Starts from nothing, so that the loop can only come from the one edge flagged next.
    selection.clearSelection();
    one->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    chooseFromMenuBar(bar, "Selection", 56);
    // A reference, not a copy: the check at the end of the test reads the same list after the
    // later commands have changed it.
    const Array<Edge*>& edges = selection.edgeList;
    EXPECT_EQ(std::set<Edge*>(edges.data, edges.data + edges.count), ring);

    chooseFromMenuBar(bar, "Selection", 160);
    EXPECT_TRUE(selection.softSelectionOn);
    const std::vector<int> marks = checked(program.window.get(), 100129);
    // Looks for the one entry rather than comparing the whole list, so other marks in this submenu
    // do not matter.
    EXPECT_NE(std::find(marks.begin(), marks.end(), 160), marks.end());
    chooseFromMenuBar(bar, "Selection", 160);
    EXPECT_FALSE(selection.softSelectionOn);

    // Select By > Creased Edges from object mode with nothing selected
    Edge* creased[] = {cylinder->edges[0], cylinder->edges[7]};
    for (Edge* e : creased)
        e->flags |= ElementFlags::Crease;
    chooseFromSubmenu(bar, "Selection", 100020, 35);
    // Empties the loop selected earlier, so the edges found below must come from their crease
    // flags.
    selection.clearSelection();
    ASSERT_EQ(selection.mode, SelectionMode::Object);
    chooseFromSubmenu(bar, "Selection", 100123, 298);
    // The command has to switch from object to edge mode by itself, as nothing here does it.
    EXPECT_EQ(selection.mode, SelectionMode::Edge);
    EXPECT_EQ(std::set<Edge*>(edges.data, edges.data + edges.count), std::set<Edge*>(creased, creased + 2));
}
