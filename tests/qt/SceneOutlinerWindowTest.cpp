// The "Scene Editor" of the real window: rows following the scene both
// ways, selection by clicks, rename in place, Delete with its undo, the four
// buttons of shape and group rows with their popups, the group menu, and the
// layer button's default after the program starts again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_SceneWindow.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/SelectionGroup.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/options/OptionVariables.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::clickMenuRow;
using zarn::test::DataFolderSandbox;
using zarn::test::hoverMenuRow;
using zarn::test::menuRowIndex;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

constexpr uint16_t kSelected = ElementFlags::Selected;
constexpr uint16_t kHidden = ElementFlags::Hidden;
constexpr uint16_t kNotSelectable = ElementFlags::Locked;

bool holds(const QTZ_CustomMenu* menu, int comID, bool deep)
{
    for (int32_t i = 0; i < menu->entries.count; ++i) {
        const MenuEntry& entry = menu->entries[i];
        if (entry.kind == 0 && entry.action && entry.action->comID == comID)
            return true;
        if (deep && entry.kind == 3 && entry.submenu && holds(entry.submenu, comID, false))
            return true;
    }
    return false;
}

// Runs the command from the menu bar (its title menu or one of its
// submenus) by the mouse.
void choose(ProgramWindow& program, const char* command)
{
    const int comID = comIDFromName(command);
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    for (int32_t b = 0; b < bar->items.count; ++b) {
        QTZ_CustomMenuBarItem* item = bar->items[b];
        if (!holds(item->menu, comID, true))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, item->geometry().center());
        ASSERT_TRUE(item->menu->isVisible()) << command;
        QTZ_CustomMenu* menu = item->menu;
        int at = menuRowIndex(menu, comID);
        for (int32_t i = 0; i < menu->items.count && at < 0; ++i) {
            QTZ_CustomMenu* sub = menu->items[i].submenu;
            if (menu->items[i].kind != 3 || !sub || !holds(sub, comID, false))
                continue;
            hoverMenuRow(menu, i);
            ASSERT_TRUE(sub->isVisible());
            menu = sub;
            at = menuRowIndex(menu, comID);
        }
        ASSERT_GE(at, 0) << command;
        clickMenuRow(menu, at);
        QCoreApplication::processEvents();
        return;
    }
    FAIL() << command;
}

// The open outliner's refresh at the next drawing of the views.
void settle(ProgramWindow& program)
{
    program.scene()->applicationManager->refreshViews();
    program.scene()->applicationManager->draw3D();
    QCoreApplication::processEvents();
}

struct Outliner {
    ProgramWindow& program;
    QTZ_SceneWindow* window;

    explicit Outliner(ProgramWindow& p) : program(p), window(p.window->findChild<QTZ_SceneWindow*>()) {}

    QTreeWidget* tree() const { return window->tree; }
    QTZ_SceneWindowTreeItem* row(QTZ_SceneWindowTreeItem* branch, int i) const
    {
        return static_cast<QTZ_SceneWindowTreeItem*>(branch->child(i));
    }
    QTZ_SceneWindowTreeItem* shapeRow(int i) const { return row(window->sceneBranch, i); }
    QTZ_SceneWindowTreeItem* groupRow(int i) const { return row(window->groupsBranch, i); }

    void clickRow(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        tree()->scrollToItem(item);
        const QPoint at = tree()->visualItemRect(item).center() - QPoint(tree()->columnWidth(1) / 2, 0);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, QPoint(20, at.y()));
        QCoreApplication::processEvents();
    }
    // The click, then the events it left; a click that opens a popup takes
    // none (see chooseInPopup).
    void clickButton(QTZ_SceneWindowTreeItem* item, QPushButton* button, Qt::MouseButton mouse, bool settle = true)
    {
        tree()->scrollToItem(item);
        window->createVisibleRowWidgets();
        button->window()->activateWindow();
        QTest::mouseClick(button, mouse, Qt::NoModifier, button->rect().center());
        if (settle)
            QCoreApplication::processEvents();
    }
    QTZ_SceneWindowWidgetShape* shapeWidget(int i)
    {
        tree()->scrollToItem(shapeRow(i));
        window->createVisibleRowWidgets();
        return static_cast<QTZ_SceneWindowWidgetShape*>(shapeRow(i)->rowWidget);
    }
    QTZ_SceneWindowWidgetGroup* groupWidget(int i)
    {
        tree()->scrollToItem(groupRow(i));
        window->createVisibleRowWidgets();
        return static_cast<QTZ_SceneWindowWidgetGroup*>(groupRow(i)->rowWidget);
    }
};

// The pointer over a spot of a popup, given to the popup alone: a real
// pointer warp reaches the display late on a loaded machine.
void hoverIn(QMenu* menu, QAction* action)
{
    const QPoint centre = menu->actionGeometry(action).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    menu->setActiveAction(action);
}

// The popup that the click opened, driven by the mouse through its labels
// (a submenu first when given). A focus change closes every popup: the
// focus that a closed popup hands back late, or another window on the
// shared display. So the click waits until no popup is left and the window
// is active, and the popup is driven with no event taken in between.
void chooseInPopup(QWidget* window, const std::function<void()>& open, const char* submenu, const char* label)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
    ASSERT_TRUE(zarn::test::activateAndWait(window));
    open();
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    if (submenu) {
        QAction* opener = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(submenu))
                opener = a;
        ASSERT_TRUE(opener) << submenu;
        hoverIn(menu, opener);
        QTest::keyClick(menu, Qt::Key_Right);
        menu = opener->menu();
        ASSERT_TRUE(menu && menu->isVisible()) << submenu;
    }
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(label))
            entry = a;
    ASSERT_TRUE(entry) << label;
    hoverIn(menu, entry);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(QApplication::activePopupWidget()) << label;
}

// The row's buttons as the user sees them: the shown push buttons whose
// middle lies in the row's band, from left to right (layer, shading, hiding,
// locking); null while the row shows fewer than position + 1.
QPushButton* buttonInRow(QTreeWidget* tree, QTreeWidgetItem* row, int position)
{
    tree->scrollToItem(row);
    const QRect band = tree->visualItemRect(row);
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : tree->viewport()->findChildren<QPushButton*>()) {
        const QPoint middle = button->mapTo(tree->viewport(), button->rect().center());
        if (button->isVisible() && middle.y() >= band.top() && middle.y() <= band.bottom())
            buttons.push_back(button);
    }
    std::sort(buttons.begin(), buttons.end(), [tree](QPushButton* a, QPushButton* b) {
        return a->mapTo(tree->viewport(), QPoint()).x() < b->mapTo(tree->viewport(), QPoint()).x();
    });
    return position < int(buttons.size()) ? buttons[size_t(position)] : nullptr;
}

// The button waited for until its row shows it, then clicked; a click that
// opens a popup takes no event after it (see chooseInPopup).
void clickInRow(QTreeWidget* tree, QTreeWidgetItem* row, int position, Qt::MouseButton mouse, bool settle = true)
{
    QPushButton* button = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (button = buttonInRow(tree, row, position)) != nullptr; }));
    QTest::mouseClick(button, mouse, Qt::NoModifier, button->rect().center());
    if (settle)
        QCoreApplication::processEvents();
}

Array<Geometry*> arrayOfGeometry(std::initializer_list<Geometry*> items)
{
    Array<Geometry*> a;
    for (Geometry* g : items)
        a.append(g);
    return a;
}

Array<Shape*> arrayOfShapes(std::initializer_list<Shape*> items)
{
    Array<Shape*> a;
    for (Shape* s : items)
        a.append(s);
    return a;
}

class SceneOutliner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!zarn::test::haveWidgetApplication())
            GTEST_SKIP() << "no widget application";
    }
};

void openOutliner(ProgramWindow& program) { choose(program, "Scene Editor"); }

void makeCubes(ProgramWindow& program, int n)
{
    for (int i = 0; i < n; ++i)
        choose(program, "Cube");
    settle(program);
}

// Many named shapes without a mesh (the outliner reads names and flags
// only), taken out of the scene before they are freed.
struct ManyShapes {
    Scene* scene;
    std::vector<std::unique_ptr<Shape>> shapes;
    ManyShapes(Scene* s, int n) : scene(s)
    {
        Array<Shape*> list;
        for (int i = 0; i < n; ++i) {
            shapes.emplace_back(new Shape());
            shapes.back()->name = String(("Part" + std::to_string(i)).c_str());
            list.append(shapes.back().get());
        }
        scene->objectManager->addShapes(list);
    }
    ~ManyShapes()
    {
        Array<Shape*> list;
        for (auto& shape : shapes)
            list.append(shape.get());
        scene->objectManager->removeShapes(list, false);
    }
};

} // namespace

TEST_F(SceneOutliner, RowsFollowTheSceneAndClicksSelectShapes)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    openOutliner(program);
    Outliner outliner(program);
    ASSERT_TRUE(outliner.window && outliner.window->isOpenFlag);
    EXPECT_TRUE(outliner.window->sceneBranch->isExpanded());
    EXPECT_TRUE(outliner.window->groupsBranch->isExpanded());
    EXPECT_EQ(outliner.window->sceneBranch->childCount(), 0);
    EXPECT_EQ(outliner.window->groupsBranch->childCount(), 0);

    makeCubes(program, 3);
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    ASSERT_EQ(shapes.count, 3);
    ASSERT_EQ(outliner.window->sceneBranch->childCount(), 3);
    QTZ_SceneWindowTreeItem* rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = outliner.shapeRow(i);
        EXPECT_EQ(rows[i]->shape, shapes[i]);
        EXPECT_EQ(rows[i]->text(0), QString::fromUtf8(shapes[i]->name.text()));
    }

    // click, Ctrl-click, Shift-click
    outliner.clickRow(rows[0]);
    EXPECT_TRUE(shapes[0]->flags & kSelected);
    EXPECT_FALSE(shapes[1]->flags & kSelected);
    outliner.clickRow(rows[2], Qt::ControlModifier);
    EXPECT_TRUE(shapes[0]->flags & kSelected);
    EXPECT_TRUE(shapes[2]->flags & kSelected);
    outliner.clickRow(rows[0]);
    outliner.clickRow(rows[2], Qt::ShiftModifier);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(shapes[i]->flags & kSelected) << i;
    EXPECT_EQ(outliner.tree()->selectedItems().size(), 3);

    // the scene's selection comes back to the tree
    scene->selectionManager->clearSelection();
    shapes[1]->flags = uint16_t(shapes[1]->flags | kSelected);
    scene->applicationManager->shapeWindowsDirty = true;
    settle(program);
    EXPECT_FALSE(rows[0]->isSelected());
    EXPECT_TRUE(rows[1]->isSelected());

    // a hidden shape's row does not select it, and the row is deselected again
    shapes[1]->flags = uint16_t(shapes[1]->flags & ~kSelected);
    shapes[0]->flags = uint16_t(shapes[0]->flags | kHidden);
    outliner.clickRow(rows[0]);
    EXPECT_FALSE(shapes[0]->flags & kSelected);
    EXPECT_FALSE(rows[0]->isSelected());
    shapes[0]->flags = uint16_t(shapes[0]->flags & ~kHidden);

    // Delete in the outliner takes the selected shape; the others keep their
    // rows; a second refresh changes nothing; Undo brings it back
    outliner.clickRow(rows[1]);
    ASSERT_TRUE(shapes[1]->flags & kSelected);
    Shape* deleted = shapes[1];
    QTest::keyClick(outliner.window, Qt::Key_Delete);
    settle(program);
    ASSERT_EQ(shapes.count, 2);
    ASSERT_EQ(outliner.window->sceneBranch->childCount(), 2);
    EXPECT_EQ(outliner.shapeRow(0), rows[0]);
    EXPECT_EQ(outliner.shapeRow(1), rows[2]);
    outliner.window->refresh();
    EXPECT_EQ(outliner.shapeRow(0), rows[0]);
    EXPECT_EQ(outliner.shapeRow(1), rows[2]);
    choose(program, "Undo");
    settle(program);
    ASSERT_EQ(shapes.count, 3);
    EXPECT_NE(shapes.indexOf(deleted), -1);
    ASSERT_EQ(outliner.window->sceneBranch->childCount(), 3);
    EXPECT_EQ(outliner.shapeRow(2)->shape, deleted);

    // Backspace too
    outliner.clickRow(outliner.shapeRow(0));
    QTest::keyClick(outliner.window, Qt::Key_Backspace);
    settle(program);
    EXPECT_EQ(shapes.count, 2);
    EXPECT_EQ(outliner.window->sceneBranch->childCount(), 2);
}

TEST_F(SceneOutliner, RenameInPlaceKeepsTheUndoStack)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    openOutliner(program);
    Outliner outliner(program);
    makeCubes(program, 1);
    Shape* shape = scene->objectManager->modelShapes[0];
    const String before = shape->name;
    const int32_t undoDepth = scene->commandManager->modelUndoStack.undoList.count;

    struct Case {
        const char* typed;
        Qt::Key end;
        const char* expected; // null: the name before
    };
    for (const Case& c : {Case{"Wheel", Qt::Key_Escape, nullptr}, Case{"Wheel", Qt::Key_Return, "Wheel"},
                          Case{"Wheel", Qt::Key_Return, "Wheel"}}) {
        QTZ_SceneWindowTreeItem* row = outliner.shapeRow(0);
        const QPoint at(20, outliner.tree()->visualItemRect(row).center().y());
        QTest::mouseClick(outliner.tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        QTest::mouseDClick(outliner.tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : outliner.tree()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_TRUE(editor) << c.typed;
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, c.end);
        QCoreApplication::processEvents();
        EXPECT_STREQ(shape->name.text(), c.expected ? c.expected : before.text());
    }
    EXPECT_EQ(scene->commandManager->modelUndoStack.undoList.count, undoDepth);
}

TEST_F(SceneOutliner, ShapeRowButtonsAndTheirMenus)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    openOutliner(program);
    Outliner outliner(program);
    makeCubes(program, 3);
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    ASSERT_EQ(shapes.count, 3);
    QTZ_SceneWindowWidgetShape* row = outliner.shapeWidget(0);
    ASSERT_TRUE(row);
    Shape* own = shapes[0];
    const auto locked = [](const Shape* s) { return (s->display & DisplayFlags::Locked) != 0; };

    // the left-click shade cycle
    own->setShadeMode(ShadeMode::Flat);
    for (int expected : {ShadeMode::Smooth, ShadeMode::Ghosted, ShadeMode::Wireframe, ShadeMode::Flat}) {
        outliner.clickButton(outliner.shapeRow(0), row->shadingButton, Qt::LeftButton);
        EXPECT_EQ(own->shadeMode(), expected);
    }
    own->setShadeMode(ShadeMode::Fast);
    outliner.clickButton(outliner.shapeRow(0), row->shadingButton, Qt::LeftButton);
    EXPECT_EQ(own->shadeMode(), ShadeMode::Flat);

    // hide and lock toggles
    outliner.clickButton(outliner.shapeRow(0), row->hidingButton, Qt::LeftButton);
    EXPECT_TRUE(own->flags & kHidden);
    outliner.clickButton(outliner.shapeRow(0), row->hidingButton, Qt::LeftButton);
    EXPECT_FALSE(own->flags & kHidden);
    outliner.clickButton(outliner.shapeRow(0), row->lockingButton, Qt::LeftButton);
    EXPECT_TRUE(locked(own));
    outliner.clickButton(outliner.shapeRow(0), row->lockingButton, Qt::LeftButton);
    EXPECT_FALSE(locked(own));

    // middle clicks: solo hide and lock, a second click restores
    for (int pass = 0; pass < 2; ++pass) {
        outliner.clickButton(outliner.shapeRow(0), row->hidingButton, Qt::MiddleButton);
        outliner.clickButton(outliner.shapeRow(0), row->lockingButton, Qt::MiddleButton);
        EXPECT_FALSE(own->flags & kHidden);
        EXPECT_FALSE(locked(own));
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ((shapes[i]->flags & kHidden) != 0, pass == 0) << pass;
            EXPECT_EQ(locked(shapes[i]), pass == 0) << pass;
        }
    }

    // the layer button's default "Wireframe and Lock" and its undo
    own->setShadeMode(ShadeMode::Smooth);
    outliner.clickButton(outliner.shapeRow(0), row->layerButton, Qt::LeftButton);
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(locked(shapes[i]));
        EXPECT_EQ(shapes[i]->shadeMode(), ShadeMode::Wireframe);
    }
    outliner.clickButton(outliner.shapeRow(0), row->layerButton, Qt::LeftButton);
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(locked(shapes[i]));
        EXPECT_EQ(shapes[i]->shadeMode(), ShadeMode::Smooth);
    }

    // "All Others To" ▸ "Ghosted Shade" through the real popup
    own->setShadeMode(ShadeMode::Flat);
    chooseInPopup(
        outliner.tree()->window(),
        [&] { outliner.clickButton(outliner.shapeRow(0), row->shadingButton, Qt::RightButton, false); },
        "All Others To", "Ghosted Shade");
    EXPECT_EQ(shapes[1]->shadeMode(), ShadeMode::Ghosted);
    EXPECT_EQ(own->shadeMode(), ShadeMode::Flat);

    // "Set Default" ▸ "Hide" changes the next layer clicks of every row
    chooseInPopup(
        outliner.tree()->window(),
        [&] { outliner.clickButton(outliner.shapeRow(0), row->layerButton, Qt::RightButton, false); }, "Set Default",
        "Hide");
    EXPECT_EQ(QTZ_SceneWindowWidgetShape::defaultLayerAction, 100081);
    outliner.clickButton(outliner.shapeRow(0), row->layerButton, Qt::LeftButton);
    EXPECT_TRUE(shapes[1]->flags & kHidden);
    EXPECT_TRUE(shapes[2]->flags & kHidden);
    outliner.clickButton(outliner.shapeRow(0), row->layerButton, Qt::MiddleButton);
    EXPECT_TRUE(own->flags & kHidden);
    QTZ_SceneWindowWidgetShape::defaultLayerAction = 100087;
}

TEST_F(SceneOutliner, GroupRowsSelectAndActOnTheirMembers)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;
    openOutliner(program);
    Outliner outliner(program);
    makeCubes(program, 3);
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    ASSERT_EQ(shapes.count, 3);

    // an object group of the first two cubes, made from the menu
    outliner.clickRow(outliner.shapeRow(0));
    outliner.clickRow(outliner.shapeRow(1), Qt::ControlModifier);
    choose(program, "Group Selection");
    settle(program);
    ASSERT_EQ(scene->objectManager->selectionGroups.count, 1);
    SelectionGroup* objects = scene->objectManager->selectionGroups[0];
    ASSERT_EQ(objects->kind, SelectionGroup::ObjectGroup);
    // a face group of two faces of the third cube
    Shape* third = shapes[2];
    scene->objectManager->addSelectionGroup(new SelectionGroup(
        SelectionGroup::FaceGroup, arrayOfGeometry({third->faces[0], third->faces[1]}), arrayOfShapes({third})));
    scene->applicationManager->shapeWindowsDirty = true;
    settle(program);
    ASSERT_EQ(outliner.window->groupsBranch->childCount(), 2);

    // the face group's row switches to face mode and selects its members
    outliner.clickRow(outliner.groupRow(1));
    EXPECT_EQ(selection.mode, SelectionMode::Face);
    EXPECT_TRUE(third->faces[0]->flags & kSelected);
    EXPECT_TRUE(third->faces[1]->flags & kSelected);
    EXPECT_FALSE(third->faces[2]->flags & kSelected);
    // two rows of different kinds: the lower one's mode
    outliner.clickRow(outliner.groupRow(0), Qt::ControlModifier);
    EXPECT_EQ(selection.mode, SelectionMode::Face);

    // the face group's middle-click hide takes the other faces' corners along
    QTZ_SceneWindowWidgetGroup* faces = outliner.groupWidget(1);
    EXPECT_FALSE(faces->lockingButton->isEnabled());
    outliner.clickButton(outliner.groupRow(1), faces->hidingButton, Qt::MiddleButton);
    for (int32_t f = 2; f < third->faces.count; ++f)
        EXPECT_TRUE(third->faces[f]->flags & kHidden) << f;
    EXPECT_FALSE(third->faces[0]->flags & kHidden);
    int hiddenEdges = 0;
    for (int32_t e = 0; e < third->edges.count; ++e)
        hiddenEdges += (third->edges[e]->flags & kHidden) != 0;
    EXPECT_GT(hiddenEdges, 0);
    outliner.clickButton(outliner.groupRow(1), faces->hidingButton, Qt::MiddleButton);
    for (int32_t f = 0; f < third->faces.count; ++f)
        EXPECT_FALSE(third->faces[f]->flags & kHidden) << f;

    // object group: solo lock, "Locked", "Smooth Flat Shade"
    QTZ_SceneWindowWidgetGroup* group = outliner.groupWidget(0);
    ASSERT_TRUE(group->lockingButton->isEnabled());
    shapes[0]->flags = uint16_t(shapes[0]->flags | kNotSelectable);
    outliner.clickButton(outliner.groupRow(0), group->lockingButton, Qt::MiddleButton);
    EXPECT_TRUE(third->display & DisplayFlags::Locked);
    EXPECT_FALSE(shapes[0]->flags & kNotSelectable);
    outliner.clickButton(outliner.groupRow(0), group->lockingButton, Qt::MiddleButton);
    EXPECT_FALSE(third->display & DisplayFlags::Locked);
    chooseInPopup(
        outliner.tree()->window(),
        [&] { outliner.clickButton(outliner.groupRow(0), group->lockingButton, Qt::LeftButton, false); }, nullptr,
        "Locked");
    EXPECT_TRUE(shapes[0]->flags & kNotSelectable);
    EXPECT_FALSE(shapes[0]->display & DisplayFlags::Locked);
    chooseInPopup(
        outliner.tree()->window(),
        [&] { outliner.clickButton(outliner.groupRow(0), group->shadingButton, Qt::LeftButton, false); }, nullptr,
        "Smooth Flat Shade");
    EXPECT_EQ(shapes[0]->shadeMode(), ShadeMode::Smooth);
    EXPECT_EQ(shapes[1]->shadeMode(), ShadeMode::Smooth);

    // "Set Members" in face mode with faces selected makes a face group;
    // "Remove Group" takes the row away at the next refresh
    scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::VertexGroup, arrayOfGeometry({third->vertices[0]}), arrayOfShapes({third})));
    scene->applicationManager->shapeWindowsDirty = true;
    settle(program);
    QTZ_SceneWindowTreeItem* vertexRow = outliner.groupRow(2);
    outliner.clickRow(outliner.groupRow(1));
    ASSERT_EQ(selection.mode, SelectionMode::Face);
    outliner.tree()->setCurrentItem(vertexRow, 0, QItemSelectionModel::NoUpdate);
    const QPoint at(20, outliner.tree()->visualItemRect(vertexRow).center().y());
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, outliner.tree()->viewport()->mapToGlobal(at));
    chooseInPopup(
        outliner.tree()->window(), [&] { QApplication::sendEvent(outliner.tree()->viewport(), &menuEvent); }, nullptr,
        "Set Members");
    EXPECT_EQ(vertexRow->group->kind, SelectionGroup::FaceGroup);
    EXPECT_EQ(vertexRow->group->members.count, 2);
    chooseInPopup(
        outliner.tree()->window(), [&] { QApplication::sendEvent(outliner.tree()->viewport(), &menuEvent); }, nullptr,
        "Remove Group");
    EXPECT_EQ(scene->objectManager->selectionGroups.count, 2);
    settle(program);
    EXPECT_EQ(outliner.window->groupsBranch->childCount(), 2);
}

TEST_F(SceneOutliner, PickInTheViewSelectsTheRowAndRowsShowInTheView)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    const bool manipulatorsShown = viewToggles.showManipulators;
    viewToggles.showManipulators = false;
    program.application()->inputBindings->mouseCommand[0] = ComID::SelectVisibleNew; // New click
    openOutliner(program);
    Outliner outliner(program);
    makeCubes(program, 1);
    Shape* cube = scene->objectManager->modelShapes[0];
    scene->selectionManager->clearSelection();
    settle(program);
    ASSERT_FALSE(outliner.shapeRow(0)->isSelected());

    // where the cube's centre shows, in device pixels from the top
    program.view()->makeCurrent();
    Point3D centre;
    for (int32_t i = 0; i < cube->vertices.count; ++i)
        centre = centre + Point3D(*cube->vertices[i]) * (1.0f / float(cube->vertices.count));
    const Point3D seen = scene->displayManager->currentLayout->activeViewport->project(centre);
    program.view()->doneCurrent();
    const QPoint at(int(std::lround(seen.x)), scene->displayManager->viewHeight - int(std::lround(seen.y)));
    const QImage plain = program.viewImage();

    program.mouseEvent(QEvent::MouseMove, at.x(), at.y(), Qt::NoButton, Qt::NoButton);
    program.mouseEvent(QEvent::MouseButtonPress, at.x(), at.y(), Qt::LeftButton, Qt::LeftButton);
    program.mouseEvent(QEvent::MouseButtonRelease, at.x(), at.y(), Qt::LeftButton, Qt::NoButton);
    settle(program);
    ASSERT_TRUE(cube->flags & kSelected);
    EXPECT_TRUE(outliner.shapeRow(0)->isSelected());
    const QImage picked = program.viewImage();

    // deselected from the tree, the view shows it plain again; selected
    // from the tree, as picked
    outliner.clickRow(outliner.shapeRow(0), Qt::ControlModifier);
    EXPECT_FALSE(cube->flags & kSelected);
    const QImage deselected = program.viewImage();
    outliner.clickRow(outliner.shapeRow(0));
    EXPECT_TRUE(cube->flags & kSelected);
    const QImage selected = program.viewImage();
    int changed = 0, differs = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            changed += plain.pixel(x, y) != picked.pixel(x, y);
            differs += deselected.pixel(x, y) != selected.pixel(x, y);
        }
    EXPECT_GT(changed, 50);
    EXPECT_GT(differs, 50);
    viewToggles.showManipulators = manipulatorsShown;
}

TEST_F(SceneOutliner, DockedAtCloseReopensDocked)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    {
        ProgramWindow program;
        openOutliner(program);
        Outliner outliner(program);
        ASSERT_TRUE(outliner.window && outliner.window->dock);
        EXPECT_FALSE(outliner.window->dock->isFloating());
        ASSERT_TRUE(program.close());
    }
    ProgramWindow again;
    QCoreApplication::processEvents();
    Outliner outliner(again);
    ASSERT_TRUE(outliner.window);
    EXPECT_TRUE(outliner.window->isOpenFlag);
    ASSERT_TRUE(outliner.window->dock);
    EXPECT_FALSE(outliner.window->dock->isFloating());
    // the reopened outliner follows the new session's scene
    makeCubes(again, 2);
    EXPECT_EQ(outliner.window->sceneBranch->childCount(), 2);
    EXPECT_TRUE(outliner.window->sceneBranch->isExpanded());
}

// Three shapes and a group: a row each with its text, alternating row
// colours, the row icons in the style's text colour.
TEST_F(SceneOutliner, Look)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    openOutliner(program);
    Outliner outliner(program);
    makeCubes(program, 3);
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::ObjectGroup, arrayOfGeometry({shapes[0]}), arrayOfShapes({shapes[0]})));
    scene->selectionManager->clearSelection();
    scene->applicationManager->shapeWindowsDirty = true;
    settle(program);
    outliner.window->dock->resize(260, 400);
    QCoreApplication::processEvents();
    outliner.window->createVisibleRowWidgets();
    ASSERT_EQ(outliner.tree()->selectedItems().size(), 0);

    const QImage picture = outliner.tree()->viewport()->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QPalette palette = outliner.tree()->palette();
    const QColor text = palette.color(QPalette::Current, QPalette::Text);
    const auto scaled = [&](QRect r) {
        return QRect(int(r.left() * ratio), int(r.top() * ratio), int(r.width() * ratio), int(r.height() * ratio));
    };
    QTZ_SceneWindowTreeItem* rows[] = {outliner.shapeRow(0), outliner.shapeRow(1), outliner.shapeRow(2),
                                       outliner.groupRow(0)};
    QColor backgrounds[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect band = outliner.tree()->visualItemRect(rows[i]);
        ASSERT_TRUE(band.isValid());
        QRect textRect = band;
        textRect.setRight(outliner.tree()->columnWidth(0) - 1);
        EXPECT_GT(zarn::test::countPixelsNear(picture, scaled(textRect), text, 40), 5) << "the row's name";
        backgrounds[i] = picture.pixelColor(scaled(textRect).right() - 2, scaled(textRect).center().y());
        ASSERT_TRUE(rows[i]->rowWidget);
        QPushButton* button = rows[i]->rowWidget->shadingButton;
        const QRect icon(button->mapTo(outliner.tree()->viewport(), QPoint(0, 0)), button->size());
        EXPECT_GT(zarn::test::countPixelsNear(picture, scaled(icon), text, 40), 10) << "the shading icon";
    }
    EXPECT_NE(backgrounds[0], backgrounds[1]);
    EXPECT_EQ(backgrounds[0], backgrounds[2]);
}

// Scrolling a long list hands the window's row widgets on to the rows that
// come into view, none made or destroyed on the way: each row in view shows
// its own shape's state and its buttons act on that shape.
TEST_F(SceneOutliner, ScrollingHandsTheRowWidgetsOn)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    openOutliner(program);
    Outliner outliner(program);
    ManyShapes many(scene, 90);
    for (int i = 0; i < 90; ++i) {
        Shape* shape = many.shapes[size_t(i)].get();
        if (i % 5 == 0)
            shape->flags = uint16_t(shape->flags | kHidden);
        if (i % 3 == 0)
            shape->display = uint16_t(shape->display | DisplayFlags::Locked);
    }
    scene->applicationManager->shapeWindowsDirty = true;
    settle(program);
    outliner.window->dock->resize(260, 320);
    QCoreApplication::processEvents();
    QTreeWidget* tree = outliner.tree();
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    QCoreApplication::processEvents();

    // the icons of hidden and shown, locked and unlocked rows on the first page
    auto rowOf = [&](int i) { return outliner.shapeRow(i); };
    auto widgetOf = [&](int i) { return static_cast<QTZ_SceneWindowWidgetShape*>(rowOf(i)->rowWidget); };
    ASSERT_TRUE(widgetOf(0) && widgetOf(1));
    const qint64 hiddenIcon = widgetOf(0)->hidingButton->icon().cacheKey();
    const qint64 shownIcon = widgetOf(1)->hidingButton->icon().cacheKey();
    const qint64 lockedIcon = widgetOf(0)->lockingButton->icon().cacheKey();
    const qint64 unlockedIcon = widgetOf(1)->lockingButton->icon().cacheKey();
    ASSERT_NE(hiddenIcon, shownIcon);
    ASSERT_NE(lockedIcon, unlockedIcon);

    std::set<QObject*> seen;
    // shared with the slots, which outlive this scope until the window goes
    const auto destroyed = std::make_shared<int>(0);
    int mostInView = 0;
    for (int page = 0;; ++page) {
        SCOPED_TRACE(page);
        int inView = 0;
        for (int i = 0; i < 90; ++i) {
            const QRect band = tree->visualItemRect(rowOf(i));
            if (band.bottom() < 0 || band.top() >= tree->viewport()->height())
                continue;
            ++inView;
            SCOPED_TRACE(i);
            QTZ_SceneWindowWidgetShape* widget = widgetOf(i);
            ASSERT_TRUE(widget);
            EXPECT_EQ(widget->shape(), many.shapes[size_t(i)].get());
            EXPECT_TRUE(widget->isVisible());
            EXPECT_EQ(widget->geometry().top(), band.top());
            EXPECT_EQ(widget->hidingButton->icon().cacheKey(), i % 5 == 0 ? hiddenIcon : shownIcon);
            EXPECT_EQ(widget->lockingButton->icon().cacheKey(), i % 3 == 0 ? lockedIcon : unlockedIcon);
            if (seen.insert(widget).second)
                QObject::connect(widget, &QObject::destroyed, [destroyed]() { ++*destroyed; });
        }
        mostInView = std::max(mostInView, inView);
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(*destroyed, 0);
    EXPECT_LE(int(seen.size()), mostInView + 1);

    // a button of a row on the last page acts on that row's shape alone
    const int last = 89;
    ASSERT_TRUE(widgetOf(last));
    outliner.clickButton(rowOf(last), widgetOf(last)->hidingButton, Qt::LeftButton);
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ((many.shapes[size_t(i)]->flags & kHidden) != 0, (i % 5 == 0) != (i == last)) << i;
}

// A refresh changes only what differs from what the rows show: nothing when
// nothing changed, the one row of a renamed shape, the selection of a
// selected one, the buttons of one hidden in view.
TEST_F(SceneOutliner, RefreshChangesOnlyTheRowsThatDiffer)
{
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    openOutliner(program);
    Outliner outliner(program);
    ManyShapes many(scene, 40);
    scene->selectionManager->clearSelection();
    settle(program);
    ASSERT_EQ(outliner.window->sceneBranch->childCount(), 40);
    QAbstractItemModel* model = outliner.tree()->model();
    const QModelIndex sceneIndex = model->index(0, 0);
    std::vector<std::pair<QModelIndex, QModelIndex>> changed;
    int selectionChanges = 0;
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { changed.emplace_back(from, to); });
    QObject::connect(outliner.tree()->selectionModel(), &QItemSelectionModel::selectionChanged,
                     [&]() { ++selectionChanges; });

    outliner.window->refresh();
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(selectionChanges, 0);

    many.shapes[7]->name = String("Renamed");
    outliner.window->refresh();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first.parent(), sceneIndex);
    EXPECT_EQ(changed[0].first.row(), 7);
    EXPECT_EQ(changed[0].second.row(), 7);
    EXPECT_EQ(outliner.shapeRow(7)->text(0), QStringLiteral("Renamed"));
    changed.clear();

    many.shapes[9]->flags = uint16_t(many.shapes[9]->flags | kSelected);
    outliner.window->refresh();
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_TRUE(outliner.shapeRow(9)->isSelected());
    EXPECT_EQ(outliner.tree()->selectedItems().size(), 1);

    QTZ_SceneWindowWidgetShape* first = outliner.shapeWidget(0);
    ASSERT_TRUE(first);
    const qint64 shownIcon = first->hidingButton->icon().cacheKey();
    many.shapes[0]->flags = uint16_t(many.shapes[0]->flags | kHidden);
    outliner.window->refresh();
    EXPECT_NE(first->hidingButton->icon().cacheKey(), shownIcon);
    EXPECT_TRUE(changed.empty());
}

// The layer button's default is not kept: set to "Hide" in one session, it
// is "Wireframe and Lock" again when the program starts anew (a new process
// on the same data folder).
TEST_F(SceneOutliner, LayerDefaultIsWireframeAndLockAgainAfterARestart)
{
    const Qt::MouseButton left = Qt::LeftButton, right = Qt::RightButton;
    constexpr int layer = 0;
    // the program with the outliner open over two cubes
    struct TwoCubeRows {
        ProgramWindow program;
        Outliner outliner{program};
        const Array<Shape*>& shapes = program.scene()->objectManager->modelShapes;
        TwoCubeRows()
        {
            openOutliner(program);
            makeCubes(program, 2);
        }
    };
    if (qEnvironmentVariableIsSet("ZARN_OUTLINER_RESTARTED")) {
        // the new process: its data folder is the one the first left
        ModalScript script;
        TwoCubeRows f;
        ASSERT_EQ(f.shapes.count, 2);
        clickInRow(f.outliner.tree(), f.outliner.shapeRow(0), layer, left);
        EXPECT_FALSE(f.shapes[1]->flags & kHidden);
        EXPECT_TRUE(f.shapes[1]->display & DisplayFlags::Locked);
        EXPECT_EQ(f.shapes[1]->shadeMode(), ShadeMode::Wireframe);
        return;
    }

    DataFolderSandbox sandbox;
    ModalScript script;
    {
        TwoCubeRows f;
        ProgramWindow& program = f.program;
        Outliner& outliner = f.outliner;
        const Array<Shape*>& shapes = f.shapes;
        ASSERT_EQ(shapes.count, 2);
        QTreeWidget* tree = outliner.tree();
        chooseInPopup(
            tree->window(), [&] { clickInRow(tree, outliner.shapeRow(0), layer, right, false); }, "Set Default",
            "Hide");
        clickInRow(tree, outliner.shapeRow(0), layer, left);
        EXPECT_TRUE(shapes[1]->flags & kHidden) << "the default holds in this session";
        clickInRow(tree, outliner.shapeRow(0), layer, left);
        EXPECT_FALSE(shapes[1]->flags & kHidden);
        script.answers = {QStringLiteral("No")}; // the cubes are not kept
        ASSERT_TRUE(program.close());
    }

    QProcess again;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZARN_OUTLINER_RESTARTED"), QStringLiteral("1"));
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    again.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
    ASSERT_TRUE(again.waitForStarted());
    ASSERT_TRUE(again.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(again.readAll());
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    // this process keeps its choice: back to the default for the tests after
    ProgramWindow program;
    openOutliner(program);
    Outliner outliner(program);
    makeCubes(program, 1);
    chooseInPopup(
        outliner.tree()->window(), [&] { clickInRow(outliner.tree(), outliner.shapeRow(0), layer, right, false); },
        "Set Default", "Wireframe and Lock");
}
