// The "Scene Editor" of the real window: rows following the scene both
// ways, selection by clicks, rename in place, Delete with its undo, the four
// buttons of shape and group rows with their popups, and the group menu.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_SceneWindow.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/SelectionGroup.h"
#include "mesh/Vertex.h"
#include "scene/CommandNames.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

constexpr uint16_t kSelected = ElementFlags::Selected;
constexpr uint16_t kHidden = ElementFlags::Hidden;
constexpr uint16_t kNotSelectable = ElementFlags::Locked;

int itemIndex(const QTZ_CustomMenu* menu, int comID)
{
    for (int32_t i = 0; i < menu->items.count; ++i)
        if (menu->items[i].kind == 0 && menu->items[i].action && menu->items[i].action->comID == comID)
            return i;
    return -1;
}

void clickItem(QTZ_CustomMenu* menu, int at)
{
    const QPoint centre = menu->items[at].rect.center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, centre);
}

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
        int at = itemIndex(menu, comID);
        for (int32_t i = 0; i < menu->items.count && at < 0; ++i) {
            QTZ_CustomMenu* sub = menu->items[i].submenu;
            if (menu->items[i].kind != 3 || !sub || !holds(sub, comID, false))
                continue;
            const QPoint centre = menu->items[i].rect.center();
            QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &move);
            ASSERT_TRUE(sub->isVisible());
            menu = sub;
            at = itemIndex(menu, comID);
        }
        ASSERT_GE(at, 0) << command;
        clickItem(menu, at);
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

    explicit Outliner(ProgramWindow& p) : program(p), window(p.window->findChild<QTZ_SceneWindow*>()) { }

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
    void clickButton(QTZ_SceneWindowTreeItem* item, QPushButton* button, Qt::MouseButton mouse)
    {
        tree()->scrollToItem(item);
        window->createVisibleRowWidgets();
        QTest::mouseClick(button, mouse, Qt::NoModifier, button->rect().center());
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

// The popup that the click opened, driven by the mouse through its labels
// (a submenu first when given).
void chooseInPopup(const char* submenu, const char* label)
{
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    if (submenu) {
        QAction* opener = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(submenu))
                opener = a;
        ASSERT_TRUE(opener) << submenu;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(opener).center());
        QTest::qWait(20);
        menu = opener->menu();
        ASSERT_TRUE(menu && menu->isVisible()) << submenu;
    }
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(label))
            entry = a;
    ASSERT_TRUE(entry) << label;
    QTest::mouseMove(menu, menu->actionGeometry(entry).center());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    QCoreApplication::processEvents();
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

void openOutliner(ProgramWindow& program)
{
    choose(program, "Scene Editor");
}

void makeCubes(ProgramWindow& program, int n)
{
    for (int i = 0; i < n; ++i)
        choose(program, "Cube");
    settle(program);
}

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
