// The self-drawn menus: their layout, the menu tree, the files menu, check
// marks, and the real window's menu bar driven by the mouse and keys.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "scene/commands/ComID.h"
#include "scene/options/InputBindings.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/SceneManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::menuBarItem;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// Every command notification, in order.
class NotifySpy : public SceneManager
{
public:
    // Pairs of comID and phase in the order they arrive, so a test can compare the whole vector
    // and also catch a command that ran twice.
    std::vector<std::pair<int, int>> seen;
    void commandExecuted(int comID, int phase) override { seen.emplace_back(comID, phase); }
};

// Registers the spy with the scene for the life of this object. Declare it after the
// ProgramWindow: locals are destroyed in reverse order, so the spy then leaves the manager list
// while the scene still exists.
struct SpyScope {
    Scene* scene;
    NotifySpy spy;
    // The list receives the address of the member spy, so a SpyScope must stay where it was built.
    // A copy would carry a spy that the scene doesn't know, and its destructor would remove the
    // wrong pointer.
    explicit SpyScope(Scene* s) : scene(s) { scene->managers.append(&spy); }
    ~SpyScope() { scene->managers.removeValue(&spy); }
};

QTZ_CustomMenu* menuWithId(QTZ_ApplicationWindow* window, int id)
{
    // The first match wins. Some ids, such as 100019 and 100018, occur twice in allMenus, and for
    // those this finds only the earlier copy.
    for (int32_t i = 0; i < window->allMenus.count; ++i)
        if (window->allMenus[i]->menuId == id)
            return window->allMenus[i];
    return nullptr;
}

// The index of the laid-out item of kind (0 main, 1 option box, 3 submenu)
// running comID, or showing submenu id.
int itemIndex(const QTZ_CustomMenu* menu, int id, int kind)
{
    for (int32_t i = 0; i < menu->items.count; ++i) {
        const MenuItem& item = menu->items[i];
        if (item.kind != kind)
            continue;
        // An item can match through its action or through its submenu, so the kind test above must
        // come first. It keeps a row and its option box apart.
        if ((item.action && item.action->comID == id) || (item.submenu && item.submenu->menuId == id))
            return i;
    }
    return -1;
}

QTZ_MenuAction* entryAction(const QTZ_CustomMenu* menu, int comID)
{
    // Only kind 0 is searched, so the command of an option box gives nullptr here even when the
    // menu has that box.
    const int at = itemIndex(menu, comID, 0);
    return at < 0 ? nullptr : menu->items[at].action;
}

// A mouse move as the toolkit hands it to the menu that holds the pointer
// grab, at a global position.
void moveOver(QWidget* receiver, QPoint global)
{
    // The global point is mapped into the receiver and may fall outside it. The menu bar test
    // relies on this when it hands an open menu a point that lies over the bar.
    QMouseEvent move(QEvent::MouseMove, QPointF(receiver->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &move);
}

// The index must be valid. A -1 from itemIndex has to be caught before this is called.
QPoint centreOf(const QTZ_CustomMenu* menu, int index) { return menu->mapToGlobal(menu->items[index].rect.center()); }

// Hovers and clicks the item, as the user chooses it.
void choose(QTZ_CustomMenu* menu, int index)
{
    // A failed ASSERT returns from this helper only. The calling test goes on, so it still needs
    // its own checks on what the choice did.
    ASSERT_GE(index, 0);
    moveOver(menu, centreOf(menu, index));
    // The click takes a position in the menu's own coordinates, while the move before it takes a
    // global one.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->items[index].rect.center());
}

TEST(CustomMenu, RelayoutSizes)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // The title is not passed in; the menu finds it from its id.
    QTZ_CustomMenu menu(100131, nullptr);
    EXPECT_EQ(menu.title, String("Display"));
    menu.addAction(new QTZ_MenuAction(12, &menu));
    menu.addSeparator();
    menu.addSeparator();
    QTZ_CustomMenu submenu(100017, nullptr);
    menu.addMenu(&submenu);
    EXPECT_GE(menu.width(), 100);
    EXPECT_EQ(menu.height(), 24 + 1 + 1 + 24); // two separators in a row add two pixels
    // Kept as the reference width for the option box, the long text and the removal further down.
    const int plain = menu.width();
    const int mainWidth = menu.items[0].rect.width();
    EXPECT_EQ(plain, mainWidth);
    // An entry fills two slots in items, the row and its option box, while a separator fills one.
    // An entry without an option box still gets the second slot, with kind 4, so the row indexes
    // don't depend on which entries have boxes.
    EXPECT_EQ(menu.items[1].kind, 4); // an inert box outside the widget
    // The menu covers columns 0 to plain - 1, so a box starting at column plain can't be hit by
    // the mouse.
    EXPECT_EQ(menu.items[1].rect.left(), plain);

    // one option box, on a submenu row, widens the whole menu by 60
    QTZ_CustomMenu other(100128, nullptr);
    // The same entries as in the first menu, apart from the option box, so the difference in width
    // comes from the box alone.
    other.addAction(new QTZ_MenuAction(12, &other));
    other.addSeparator();
    other.addSeparator();
    other.addMenu(&submenu, new QTZ_MenuAction(147, &other));
    EXPECT_EQ(other.width(), plain + 60);
    EXPECT_EQ(other.items[1].kind, 4);
    // Counting slots: the entry takes 0 and 1, the separators 2 and 3, the submenu row 4, and its
    // option box 5.
    EXPECT_EQ(other.items[5].kind, 1);
    EXPECT_EQ(other.items[5].rect.width(), 60);
    EXPECT_EQ(other.items[5].rect.height(), 24);

    // a long text widens the menu to its width + 50; a shortcut adds its column
    QTZ_MenuAction* longEntry = new QTZ_MenuAction(99, QString(60, QLatin1Char('W')), &menu);
    menu.addAction(longEntry);
    const int withLong = menu.width();
    EXPECT_GT(withLong, plain);
    longEntry->shortcutText = String("[ Ctrl+K ]");
    // Writing shortcutText only changes the field. The column width and the menu width follow when
    // the layout is run again.
    menu.relayout();
    EXPECT_EQ(menu.shortcutColumnWidth, menu.width() - withLong);
    EXPECT_GT(menu.shortcutColumnWidth, 0);
    menu.removeCommand(ComID::LoadIntoScene);
    EXPECT_EQ(menu.width(), plain);
    // The two are the entry for command 12 and the long one, which is no longer shown. Separators
    // and the submenu row add nothing to this list.
    EXPECT_EQ(menu.actions.count, 2); // removing keeps the action list

    // opened near the screen's bottom-right corner it ends at its edges
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Placed 10 pixels short of the corner, where the menu can't fit; show() has to pull it back.
    // On a screen 1920 wide starting at 0, a menu 150 wide is moved to x = 1909 and must end up at
    // 1770.
    menu.move(screen.right() - 10, screen.bottom() - 10);
    menu.show();
    EXPECT_EQ(menu.pos(),
              QPoint(screen.x() + screen.width() - menu.width(), screen.y() + screen.height() - menu.height()));
    menu.hide();
}

TEST(CustomMenu, CheckMarksFollowTheirVariables)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Declared before the actions that are given it, so it outlives them.
    QObject owner;
    bool flag = false;
    int32_t number = 2;
    // The action keeps a pointer to the variable, not its value, so the variable has to outlive
    // the action.
    QTZ_MenuAction onWhenTrue(22, &owner, &flag);
    QTZ_MenuAction onWhenFalse(22, &owner, &flag);
    // With radioValue 0 the mark is on while the flag is false, so this action and the one above
    // always show opposite marks on the same flag.
    onWhenFalse.radioValue = 0;
    QTZ_MenuAction radio(94, &owner, &number, 2);
    QTZ_MenuAction plain(12, &owner);
    struct Row {
        bool flag;
        int32_t number;
        bool whenTrue, whenFalse, radio;
    } rows[] = {{false, 2, false, true, true}, {true, 3, true, false, false}};
    // The second row reverses all three marks of the first, so a mark that is stuck on or off
    // fails in one of them.
    for (const Row& row : rows) {
        flag = row.flag;
        number = row.number;
        // Changing a variable doesn't move the mark by itself; updateChecked() reads the variable
        // and sets it.
        for (QTZ_MenuAction* action : {&onWhenTrue, &onWhenFalse, &radio, &plain})
            action->updateChecked();
        EXPECT_EQ(onWhenTrue.isChecked(), row.whenTrue);
        EXPECT_EQ(onWhenFalse.isChecked(), row.whenFalse);
        EXPECT_EQ(radio.isChecked(), row.radio);
        EXPECT_FALSE(plain.isCheckable());
    }
    EXPECT_EQ(onWhenTrue.text(), QStringLiteral("Manipulator Edit Mode"));
}

TEST(CustomMenu, KeysOverAnEntry)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    QTZ_CustomMenu menu(100125, nullptr);
    QTZ_CustomMenu submenu(100017, nullptr);
    // The second action becomes the option box of the first, which gives the slots 0 for the row,
    // 1 for its box and 2 for the submenu row below.
    menu.addAction(new QTZ_MenuAction(68, &menu), new QTZ_MenuAction(273, &menu));
    menu.addMenu(&submenu);
    std::vector<std::vector<int>> assigned;
    QObject::connect(&menu, &QTZ_CustomMenu::assignShortcut, [&](QTZ_CustomMenu*, int comID, int key, int mod) {
        assigned.push_back({comID, key, mod});
    });
    struct Row {
        int item;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Otherwise comID, key and modifiers as the signal sends them. Delete sends -1 for both
        // key and modifiers, meaning that the shortcut is to be removed.
        std::vector<int> expected; // empty: nothing
    } rows[] = {
        {0, Qt::Key_K, Qt::ControlModifier, {68, Qt::Key_K, int(Qt::ControlModifier)}},
        {0, Qt::Key_F5, Qt::NoModifier, {68, Qt::Key_F5, 0}},
        {0, Qt::Key_Return, Qt::NoModifier, {68, Qt::Key_Return, 0}},
        {0, Qt::Key_Delete, Qt::NoModifier, {68, -1, -1}},
        {0, Qt::Key_Escape, Qt::NoModifier, {}},
        {0, Qt::Key_Tab, Qt::NoModifier, {}},
        {0, Qt::Key_Shift, Qt::ShiftModifier, {}},
        {1, Qt::Key_K, Qt::NoModifier, {273, Qt::Key_K, 0}}, // the option box's command
        {2, Qt::Key_K, Qt::NoModifier, {}},                  // a submenu row has no action
    };
    for (const Row& row : rows) {
        assigned.clear();
        // Set directly instead of by hovering: the key applies to whatever item this index names,
        // so no pointer position is needed.
        menu.highlighted = row.item;
        // This sends a press and a release. The single expected entry also shows that the release
        // sends no second signal.
        QTest::keyClick(&menu, row.key, row.modifiers);
        if (row.expected.empty())
            EXPECT_TRUE(assigned.empty()) << row.key;
        else
            EXPECT_EQ(assigned, std::vector<std::vector<int>>{row.expected}) << row.key;
    }
}

TEST(CustomMenu, FilesMenuListsFoldersFirstFourLevelsDeep)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    QTemporaryDir root;
    const QString top = root.path() + QStringLiteral("/Primitives");
    QString deep = top;
    // Builds Primitives/a/b/c/d/e, one folder deeper than the menu goes, so the depth limit has
    // something to cut off.
    for (const char* level : {"/a", "/b", "/c", "/d", "/e"})
        deep += QLatin1String(level);
    QDir().mkpath(deep);
    // A folder that must not be listed; it would make the count of top entries 4 instead of 3.
    QDir().mkpath(top + QStringLiteral("/.hidden"));
    auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    for (const char* name : {"/box.zrb", "/mesh.obj", "/notes.txt"})
        touch(top + QLatin1String(name));
    touch(top + QStringLiteral("/a/b/c/d/deep.zra"));
    touch(top + QStringLiteral("/a/b/c/d/e/hidden_level.zrb"));

    QTZ_CustomFilesMenu menu(100145, nullptr, String((top + "/").toUtf8().constData()));
    QDir folder(top);
    // The depth of 5 counts the top folder itself, which leaves four levels of submenus: a, b, c
    // and d.
    menu.fill(&menu, &folder, 5);
    // the folder a first, then the two model files; text files are not listed
    ASSERT_EQ(menu.entries.count, 3);
    EXPECT_EQ(menu.entries[0].kind, 3);
    EXPECT_EQ(menu.entries[0].submenu->title, String("a"));
    // a/b/c/d: four levels of submenus, d lists its file but not its folder e
    QTZ_CustomMenu* level = menu.entries[0].submenu;
    for (const char* name : {"b", "c", "d"}) {
        ASSERT_EQ(level->entries.count, 1) << name;
        level = level->entries[0].submenu;
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->title, String(name));
    }
    ASSERT_EQ(level->entries.count, 1);
    EXPECT_EQ(level->entries[0].kind, 0);
    EXPECT_EQ(level->entries[0].action->text(), QStringLiteral("deep"));
    // The nested submenus are all held by the top menu, not each by its parent, so one list covers
    // the whole tree.
    EXPECT_EQ(menu.submenus.count, 4);

    // comIDs run on in listing order from 200000, each with its path
    ASSERT_EQ(menu.filePaths.count, 3);
    // Folders are filled before the files beside them, so the deepest file gets the first number.
    // The comID less 200000 is the index in filePaths: 200000 is deep.zra at 0, 200002 is mesh.obj
    // at 2.
    EXPECT_EQ(level->entries[0].action->comID, 200000);
    EXPECT_TRUE(menu.filePaths[0].endsWith(QStringLiteral("deep.zra")));
    EXPECT_EQ(menu.entries[1].action->comID, 200001);
    EXPECT_EQ(menu.entries[1].action->text(), QStringLiteral("box"));
    EXPECT_EQ(menu.entries[2].action->comID, 200002);
    EXPECT_TRUE(menu.filePaths[2].endsWith(QStringLiteral("mesh.obj")));
}

// ---- the tree on the program's window ----------------------------------------------------

TEST(MenuTree, MenusAndSharedActions)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Declared before the window, so it is in place when the program starts and goes only after
    // the program has gone.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_ApplicationWindow* window = program.window.get();
    ASSERT_EQ(window->allMenus.count, 41);
    // The order matters because other checks use positions in it. Five ids, 100029, 100026,
    // 100028, 100019 and 100018, stand here twice, once for each copy of a duplicated submenu.
    const int order[] = {100124, 100125, 100126, 100127, 100128, 100129, 100130, 100131, 100132, 100133, 100029,
                         100026, 100028, 100019, 100018, 100145, 100029, 100026, 100028, 100019, 100018, 100030,
                         100020, 100021, 100022, 100023, 100024, 100123, 100027, 100017, 100121, 100146, 100135,
                         100136, 100137, 100138, 100139, 100140, 100141, 100142, 100143};
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(window->allMenus[i]->menuId, order[i]) << i;
    EXPECT_EQ(window->fileMenu, window->allMenus[0]);
    EXPECT_EQ(window->contextMenuList.count, 9);
    ASSERT_EQ(window->menuBar->items.count, 10);
    EXPECT_EQ(window->menuBar->items[7]->menu->title, String("Display"));

    // a context menu's command is the menu bar's action; duplicated submenus
    // are two objects with the same entries
    QTZ_CustomMenu* modify = menuWithId(window, 100127);
    // Context menus are indexed by their id less 100135, so this is index 2.
    QTZ_CustomMenu* faces = window->contextMenus[100137 - 100135];
    ASSERT_NE(entryAction(modify, 39), nullptr);
    EXPECT_EQ(entryAction(faces, 39), entryAction(modify, 39));
    EXPECT_EQ(entryAction(modify, 39)->text(), QStringLiteral("Bevel"));
    EXPECT_GE(itemIndex(modify, 140, 1), 0); // the bar's entry keeps its option box (Bevel Options)
    EXPECT_LT(itemIndex(faces, 140, 1), 0);  // the context menu's does not
    // Kind 3 is needed here: only a submenu row has a submenu to compare.
    QTZ_CustomMenu* barBoolean = modify->items[itemIndex(modify, 100019, 3)].submenu;
    QTZ_CustomMenu* contextBoolean =
        window->contextMenus[0]->items[itemIndex(window->contextMenus[0], 100019, 3)].submenu;
    EXPECT_NE(barBoolean, contextBoolean);
    EXPECT_EQ(barBoolean->entries.count, contextBoolean->entries.count);
    // Selection Mode is one object for the bar and the context menus
    QTZ_CustomMenu* selection = menuWithId(window, 100129);
    EXPECT_EQ(selection->items[itemIndex(selection, 100020, 3)].submenu,
              faces->items[itemIndex(faces, 100020, 3)].submenu);
    // every context menu ends with the Orient Manipulator, Object Display and
    // Viewport Camera copies
    for (QTZ_CustomMenu* menu : window->contextMenus) {
        ASSERT_GE(menu->entries.count, 3);
        // Position 14 in the order above is the first of the two 100018 menus. The context menus
        // therefore share one object, which is not the second copy at position 20.
        EXPECT_EQ(menu->entries[menu->entries.count - 1].submenu, window->allMenus[14]);
    }
}

TEST(MenuTree, MenuBarEntriesAndShortcutsWithTheMouseAndKeys)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_ApplicationWindow* window = program.window.get();
    SpyScope spy(program.scene());
    QTZ_CustomMenuBar* bar = window->menuBar;

    // a click on "Display" opens it; moving across the bar switches menus
    QTZ_CustomMenuBarItem* display = menuBarItem(bar, "Display");
    QTZ_CustomMenuBarItem* edit = menuBarItem(bar, "Edit");
    ASSERT_TRUE(display && edit);
    // The title's geometry is relative to the bar, so its centre can be used as a click position
    // on the bar as it stands.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, display->geometry().center());
    EXPECT_TRUE(display->menu->isVisible());
    EXPECT_TRUE(display->active);
    EXPECT_EQ(display->menu->pos(), display->mapToGlobal(QPoint(0, display->height())));
    // The move goes to the open menu, not to the bar, because the open menu holds the pointer
    // grab. The menu has to notice that the point lies over another title.
    moveOver(display->menu, bar->mapToGlobal(edit->geometry().center()));
    EXPECT_FALSE(display->menu->isVisible());
    EXPECT_TRUE(edit->menu->isVisible());
    EXPECT_EQ(bar->activeItem, edit);
    // clicking the open title closes it and leaves the title outlined
    QTest::mouseClick(edit->menu, Qt::LeftButton, Qt::NoModifier,
                      edit->menu->mapFromGlobal(bar->mapToGlobal(edit->geometry().center())));
    EXPECT_FALSE(edit->menu->isVisible());
    // hovered and active are separate states: closing the menu clears active, but the pointer is
    // still over the title.
    EXPECT_TRUE(edit->hovered);
    EXPECT_FALSE(edit->active);

    // hovering a submenu row opens it beside the row
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, display->geometry().center());
    QTZ_CustomMenu* displayMenu = display->menu;
    const int layoutRow = itemIndex(displayMenu, 100017, 3);
    ASSERT_GE(layoutRow, 0);
    QTZ_CustomMenu* layouts = displayMenu->items[layoutRow].submenu;
    moveOver(displayMenu, centreOf(displayMenu, layoutRow));
    ASSERT_TRUE(layouts->isVisible());
    const QRect row = displayMenu->items[layoutRow].rect;
    // The submenu starts on the last column of the row and one pixel above it.
    EXPECT_EQ(layouts->pos(), displayMenu->mapToGlobal(QPoint(row.right(), row.top() - 1)));
    EXPECT_EQ(layouts->parentMenu, displayMenu);

    // choosing "4 View Layout" runs it once in phase 0; the check marks follow
    spy.spy.seen.clear();
    choose(layouts, itemIndex(layouts, 91, 0));
    EXPECT_FALSE(layouts->isVisible());
    EXPECT_FALSE(displayMenu->isVisible());
    EXPECT_EQ(spy.spy.seen, (std::vector<std::pair<int, int>>{{91, 0}}));
    EXPECT_EQ(program.scene()->commandManager->lastComID, 91);
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("4 View Layout"));
    EXPECT_EQ(program.scene()->displayManager->currentLayoutIndex, 1);
    // Called by hand because the menu has just closed, and the marks are brought up to date when a
    // menu is about to open.
    window->menuAboutToShow(layouts);
    // These layouts form one group over the same value, so exactly one of them may be checked.
    for (int comID : {92, 93, 94, 255, 256, 91})
        EXPECT_EQ(entryAction(layouts, comID)->isChecked(), comID == 91) << comID;

    // an option box runs its own comID
    QTZ_CustomMenu* create = menuBarItem(bar, "Create")->menu;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, menuBarItem(bar, "Create")->geometry().center());
    ASSERT_TRUE(create->isVisible());
    spy.spy.seen.clear();
    choose(create, itemIndex(create, 164, 1));
    EXPECT_EQ(spy.spy.seen, (std::vector<std::pair<int, int>>{{164, 0}}));
    EXPECT_EQ(program.scene()->commandManager->lastComID, 164);

    // a key over an entry takes another command's shortcut after the
    // Overwrite question; the entry then shows it; Delete asks to remove it
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, display->geometry().center());
    const int showAll = itemIndex(displayMenu, 12, 0);
    moveOver(displayMenu, centreOf(displayMenu, showAll));
    // The answer must be ready before the key is sent, since the question comes up and is answered
    // inside the keyClick call.
    script.answers = {QStringLiteral("Yes")};
    QTest::keyClick(displayMenu, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_TRUE(script.asked[0].contains(QStringLiteral("Overwrite")));
    // A reference to the live table, so the loop after the Delete key sees the changed bindings as
    // well.
    const Array<KeyShortcut>& shortcuts = program.application()->inputBindings->shortcuts;
    bool bound = false;
    for (int32_t i = 0; i < shortcuts.count; ++i) {
        // The table stores its own modifier bits, in which Ctrl is 1. It doesn't hold the
        // Qt::ControlModifier value.
        if (shortcuts[i].comID == 12)
            bound = shortcuts[i].key == Qt::Key_Z && shortcuts[i].modifiers == 1;
        EXPECT_NE(shortcuts[i].comID, 68) << "Undo lost its shortcut";
    }
    EXPECT_TRUE(bound);
    EXPECT_EQ(entryAction(displayMenu, 12)->shortcutText, String("[ Ctrl+Z ]"));
    EXPECT_TRUE(displayMenu->isVisible());

    // Highlighted again by hand, so that Delete applies to this row whatever the question did to
    // the highlight.
    displayMenu->highlighted = showAll;
    script.answers = {QStringLiteral("Yes")};
    QTest::keyClick(displayMenu, Qt::Key_Delete);
    // The list of questions keeps growing through the test, so the second one is at index 1.
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_TRUE(script.asked[1].contains(QStringLiteral("Remove keyboard shortcut")));
    for (int32_t i = 0; i < shortcuts.count; ++i)
        EXPECT_NE(shortcuts[i].comID, 12);
    EXPECT_TRUE(entryAction(displayMenu, 12)->shortcutText.isEmpty());
    displayMenu->hide();

    // Exit closes the window
    QTZ_CustomMenu* file = window->fileMenu;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, menuBarItem(bar, "File")->geometry().center());
    ASSERT_TRUE(file->isVisible());
    spy.spy.seen.clear();
    choose(file, itemIndex(file, 9, 0));
    EXPECT_EQ(spy.spy.seen, (std::vector<std::pair<int, int>>{{9, 0}}));
    // Closing hides the window but doesn't delete it, so it can still be asked here.
    EXPECT_FALSE(window->isVisible());
}

// The columns of image in rows top..bottom, from left to right, with a
// pixel that stands out from background: {first, last}, {-1, -1} for none.
std::pair<int, int> inkColumns(const QImage& image, int left, int right, int top, int bottom, QColor background)
{
    std::pair<int, int> ink{-1, -1};
    // Columns are the outer loop, so the first hit is the leftmost ink and the last hit the
    // rightmost. The break leaves only the rows of the current column.
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up and must exceed 60, which ignores faint
            // smoothing at the edges of letters. Against white, (235, 235, 235) gives 60 and
            // doesn't count; (234, 235, 235) gives 61 and does.
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue()) >
                60) {
                if (ink.first < 0)
                    ink.first = x;
                ink.second = x;
                break;
            }
        }
    return ink;
}

// In every menu of the bar, the widest shortcut text is drawn whole, ending
// clear of the entry's right edge.
TEST(MenuTree, WidestShortcutDrawnWhole)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    // Counts the menus that were really measured, since a menu without shortcuts is passed over.
    int checked = 0;
    for (int32_t m = 0; m < bar->items.count; ++m) {
        const String title = bar->items[m]->menu->title;
        SCOPED_TRACE(title.text());
        QTZ_CustomMenu* menu = zarn::test::openBarMenu(bar, title.text());
        ASSERT_NE(menu, nullptr);
        int widest = -1, widestWidth = 0;
        for (int32_t i = 0; i < menu->items.count; ++i) {
            const MenuItem& item = menu->items[i];
            if (item.kind != 0 || !item.action || item.action->shortcutText.isEmpty())
                continue;
            const int width = menu->fontMetrics().horizontalAdvance(QLatin1String(item.action->shortcutText.text()));
            if (width > widestWidth) {
                widest = i;
                widestWidth = width;
            }
        }
        if (widest >= 0) {
            const MenuItem& row = menu->items[widest];
            const QString shortcut = QLatin1String(row.action->shortcutText.text());
            // the text alone, drawn in the menu's font
            QImage alone(widestWidth + 40, row.rect.height(), QImage::Format_RGB32);
            alone.fill(Qt::white);
            {
                // The inner block ends the painter before the image is read.
                QPainter painter(&alone);
                painter.setFont(menu->font());
                painter.setPen(Qt::black);
                painter.drawText(alone.rect().adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shortcut);
            }
            const std::pair<int, int> whole = inkColumns(alone, 0, alone.width() - 1, 0, alone.height() - 1, Qt::white);

            const QImage image = menu->grab().toImage();
            // One pixel is left off at the top and bottom, so that lines along the row's edges are
            // not taken for text.
            const int top = row.rect.top() + 1, bottom = row.rect.bottom() - 1;
            const QColor background = image.pixelColor(row.rect.left() + 1, top);
            const int right = row.rect.right();
            // The search starts 8 pixels left of the shortcut column, so text that spills out of
            // it is still seen. With right at 199 and a column of 70, it covers 121 to 199.
            const std::pair<int, int> drawn =
                inkColumns(image, right - menu->shortcutColumnWidth - 8, right, top, bottom, background);
            // One pixel of difference is allowed for smoothing. If the text alone covers columns
            // 10 to 69, a span of 59, the drawn one must span at least 58; a cut-off text falls
            // short.
            EXPECT_GE(drawn.second - drawn.first, whole.second - whole.first - 1) << shortcut.toStdString();
            EXPECT_LE(drawn.second, right - 6) << shortcut.toStdString();
            ++checked;
        }
        // Closes this menu before the next round opens another.
        bar->setActiveItem(nullptr, false);
    }
    // Without this the test would pass even if no menu had a shortcut to measure.
    EXPECT_GE(checked, 3);
}

TEST(MenuTree, ContextMenuFitsSpaceAndMode)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_ApplicationWindow* window = program.window.get();
    // Selection mode 2 has to bring up the context menu at index 2, with id 100137.
    program.scene()->selectionManager->mode = 2;
    program.window->zarnWindow->showContextMenu();
    QTZ_CustomMenu* faces = window->contextMenus[100137 - 100135];
    EXPECT_TRUE(faces->isVisible());
    // choosing Subdivide from its head runs it in phase 0
    SpyScope spy(program.scene());
    choose(faces, itemIndex(faces, 47, 0));
    EXPECT_FALSE(faces->isVisible());
    ASSERT_FALSE(spy.spy.seen.empty());
    // Only the first notification is compared, as the command may be followed by others.
    EXPECT_EQ(spy.spy.seen[0], std::make_pair(47, 0));
}

// What the File and custom primitives menus show is rebuilt as they open.
TEST(MenuTree, RecentFilesAndCustomPrimitivesWhenOpening)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_ApplicationWindow* window = program.window.get();

    Array<String>& recent = program.application()->recentFiles;
    recent.clear();
    // One more than the menu shows: of the six paths only five get an entry, 100010 to 100014.
    for (int i = 0; i < 6; ++i)
        recent.append(String(("/m/" + std::to_string(i) + ".zrb").c_str()));
    // The second round shows that opening again replaces the old entries instead of adding to
    // them.
    for (int round = 0; round < 2; ++round) {
        window->menuAboutToShow(window->fileMenu);
        std::vector<int> tail;
        for (int32_t i = 0; i < window->fileMenu->entries.count; ++i)
            if (const QTZ_MenuAction* action = window->fileMenu->entries[i].action)
                if (action->comID >= 100010)
                    tail.push_back(action->comID);
        EXPECT_EQ(tail, (std::vector<int>{100010, 100011, 100012, 100013, 100014, 100116})) << round;
    }
    EXPECT_EQ(entryAction(window->fileMenu, 100010)->text(), QStringLiteral("/m/0.zrb"));

    QDir().mkpath(sandbox.file("Primitives/Shelf"));
    for (const char* name : {"Primitives/box.zrb", "Primitives/Shelf/cup.zra"}) {
        QFile file(sandbox.file(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTZ_CustomFilesMenu* primitives = window->primitivesMenu;
    // box must be 200001 in both rounds, so the numbering has to start again at 200000 each time
    // the menu is rebuilt.
    for (int round = 0; round < 2; ++round) {
        window->menuAboutToShow(primitives);
        ASSERT_EQ(primitives->entries.count, 4) << round; // Shelf, box, separator, Reveal
        EXPECT_EQ(primitives->entries[0].submenu->title, String("Shelf"));
        EXPECT_EQ(primitives->entries[1].action->comID, 200001);
        EXPECT_EQ(primitives->entries[2].kind, 2);
        EXPECT_EQ(primitives->entries[3].action->comID, 307);
    }
    // 200000 is cup.zra, because the Shelf folder is listed before box. The lookup gives the full
    // path, not the shortened text of the entry.
    const String cup = program.window->zarnWindow->filesMenuEntryName(200000);
    EXPECT_EQ(cup, String((sandbox.file("Primitives/Shelf/cup.zra")).toUtf8().constData()));
    // Only two files are listed, so 200002 is one past the end and must give an empty name.
    EXPECT_TRUE(program.window->zarnWindow->filesMenuEntryName(200002).isEmpty());
}

} // namespace
