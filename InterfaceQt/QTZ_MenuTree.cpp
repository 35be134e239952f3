// The main window's menus: the menu tree with its check-mark bindings, the
// menu bar, the context menus and the slots the menus report to.

#include <QCursor>
#include <QDir>
#include <QKeySequence>
#include <QLayout>
#include <QTimer>
#include <QToolBar>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_EditorWindows.h"
#include "InterfaceQt/QTZ_HelpWindow.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "InterfaceQt/QTZ_ZarnApplicationWindow.h"
#include "core/PrefItem.h"
#include "scene/CommandNames.h"
#include "scene/InputBindings.h"
#include "scene/OptionVariables.h"
#include "scene/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneDisplayManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "scene/SceneToolManager.h"
#include "shapes/TransformSet.h"

namespace {

// What a check mark shows.
enum Bind {
    NoMark,
    // bools
    EditMode, LiveUV, Walkthrough, Repositioning, SoftSelection, CustomLights, LockLights, ShowLights, ShowGrids,
    ShowManipulators, ShowImages, ShowButtons,
    // ints, with the row's value
    SelectionModeIs, SelectionStyleIs, ManipulatorIs, SnappingIs, AxisModeIs, LayoutIs,
};

enum Kind { Command, Submenu, Separator };

struct Row {
    Kind kind;
    int id = 0;     // comID, or the submenu's id
    int option = 0; // the option box's comID, 0 for none
    Bind bind = NoMark;
    int value = 0;
};

Row cmd(int comID, int option = 0)
{
    return Row{Command, comID, option};
}
Row mark(int comID, Bind bind, int value = 0)
{
    return Row{Command, comID, 0, bind, value};
}
Row sub(int id, int option = 0)
{
    return Row{Submenu, id, option};
}
const Row sep{Separator};

struct MenuTable {
    int id;
    std::vector<Row> rows;
};

const std::vector<MenuTable>& menuTables()
{
    static const std::vector<MenuTable> tables = {
        {100124, {cmd(95), cmd(96, 197), cmd(99), cmd(122), sep, cmd(97, 197), cmd(98), cmd(303), cmd(101),
                  cmd(272, 273), cmd(128), cmd(197), cmd(306), sep, cmd(9), sep}},
        {100125, {cmd(68), cmd(69), cmd(181), cmd(233), cmd(234), sep, cmd(0), cmd(1), cmd(10)}},
        {100126, {sub(100145), cmd(108, 164), cmd(109, 165), cmd(105, 166), cmd(103, 167), cmd(104, 168),
                  cmd(107, 176), cmd(102, 174), cmd(106, 175), sep, cmd(110, 169), cmd(111, 170), cmd(112, 171),
                  sep, cmd(71, 172), cmd(72, 173), cmd(275, 300), cmd(239, 240), sep, cmd(2), cmd(62), cmd(70),
                  cmd(3), cmd(85)}},
        {100127, {sub(100029), cmd(39, 140), sub(100019, 138), cmd(223), cmd(231), cmd(178, 49), cmd(37, 218),
                  cmd(245), cmd(187, 189), cmd(215, 141), cmd(205, 263), cmd(216, 264), cmd(73, 74), sub(100030),
                  cmd(130), cmd(250, 251), cmd(66, 142), cmd(242, 139), cmd(243, 244), cmd(143), cmd(45), cmd(46),
                  sep, cmd(75), cmd(76)}},
        {100128, {cmd(47), cmd(50), cmd(100), cmd(88), cmd(48), sep, cmd(63), cmd(64), cmd(309)}},
        {100129, {cmd(4), cmd(135), cmd(162), sep, sub(100020), sub(100021), sub(100022, 147), sub(100023),
                  sub(100024), Row{Command, 160, 161, SoftSelection}, sep, cmd(14), cmd(188), cmd(15), cmd(16),
                  cmd(20), cmd(235), cmd(236), sep, cmd(241), cmd(56), cmd(179), cmd(43, 119), sub(100123), sep,
                  mark(22, EditMode), cmd(232), cmd(65), cmd(78), sub(100026), sub(100027)}},
        {100130, {cmd(87), sep, sub(100121, 284), cmd(249), mark(262, LiveUV), sep, cmd(268), cmd(269), cmd(258),
                  sep, cmd(257), cmd(267), cmd(266), sep, cmd(285), cmd(286), sub(100146), cmd(294), sep, cmd(280),
                  cmd(281), cmd(282), sep, cmd(295, 296), cmd(58, 204), cmd(270, 271)}},
        {100131, {cmd(192, 194), mark(195, CustomLights), mark(36, LockLights), cmd(51), sep, sub(100028), sep,
                  cmd(180), cmd(127), cmd(11), cmd(13), cmd(12), cmd(84), cmd(301), sep, sub(100017), sub(100018),
                  mark(21, Walkthrough), sep, mark(131, ShowGrids), mark(123, ShowManipulators),
                  mark(149, ShowImages), mark(196, ShowLights), mark(132, ShowButtons), cmd(134), sep, cmd(144),
                  cmd(145), cmd(146), sep, cmd(190, 191)}},
        {100132, {cmd(252), cmd(118), cmd(193), sep, cmd(86), cmd(87), cmd(251), sep, cmd(113), cmd(214), cmd(117),
                  cmd(114), cmd(115), cmd(116), cmd(217), cmd(197), sep, cmd(237), cmd(238)}},
        {100133, {cmd(126), cmd(129), cmd(120), cmd(100008)}},
        {100145, {cmd(307)}},
        {100029, {cmd(41), cmd(44)}},
        {100026, {cmd(79), cmd(203), cmd(77)}},
        {100028, {cmd(63), cmd(64), cmd(309), sep, cmd(80), cmd(81), cmd(219), cmd(220), cmd(183), sep, cmd(82),
                  cmd(83), sep, cmd(136), cmd(137), sep, cmd(302), cmd(308), sep, cmd(89), cmd(90)}},
        {100019, {cmd(59), cmd(60), cmd(61)}},
        {100018, {cmd(30), cmd(31), cmd(28), cmd(26), cmd(24), cmd(25), cmd(27), cmd(29), cmd(260), cmd(261)}},
        {100030, {cmd(67, 177), cmd(182, 124), sep, cmd(40, 230), cmd(259), cmd(163)}},
        {100020, {mark(32, SelectionModeIs, 0), mark(33, SelectionModeIs, 1), mark(34, SelectionModeIs, 2),
                  mark(35, SelectionModeIs, 4), mark(246, SelectionModeIs, 3)}},
        {100021, {cmd(19), cmd(18), cmd(17)}},
        {100022, {mark(53, ManipulatorIs, 0), mark(55, ManipulatorIs, 1), mark(54, ManipulatorIs, 2),
                  mark(52, ManipulatorIs, 3), Row{Command, 304, 305, ManipulatorIs, 4}, mark(265, ManipulatorIs, 5)}},
        {100023, {mark(185, SelectionStyleIs, 1), Row{Command, 186, 125, SelectionStyleIs, 0},
                  mark(42, SelectionStyleIs, 2)}},
        {100024, {mark(184, SnappingIs, 2), mark(148, SnappingIs, 3), mark(247, SnappingIs, 1),
                  mark(38, SnappingIs, 0)}},
        {100123, {cmd(297), cmd(298), cmd(299)}},
        {100027, {mark(202, AxisModeIs, 0), mark(200, AxisModeIs, 3), mark(199, AxisModeIs, 2),
                  mark(198, AxisModeIs, 1), mark(201, AxisModeIs, 4), sep, mark(121, Repositioning)}},
        {100017, {mark(92, LayoutIs, 0), mark(93, LayoutIs, 3), mark(94, LayoutIs, 2), mark(255, LayoutIs, 4),
                  mark(256, LayoutIs, 5), mark(91, LayoutIs, 1)}},
        {100121, {cmd(248), cmd(276), cmd(277, 283), cmd(278), cmd(279)}},
        {100146, {cmd(287, 293), cmd(289, 293), cmd(288, 293), cmd(290, 293), cmd(291, 293), cmd(292, 293)}},
    };
    return tables;
}

const MenuTable* menuTable(int id)
{
    for (const MenuTable& table : menuTables())
        if (table.id == id)
            return &table;
    return nullptr;
}

// Context-menu entries: a command, a submenu (with its option box) or a
// separator; markLive asks for the Live UV Unwrapping check mark.
struct Own {
    Kind kind;
    int id = 0;
    int option = 0;
};

struct Builder {
    QTZ_ApplicationWindow* window;
    Scene* scene;
    // the first action of each comID in the menu-bar menus
    std::vector<std::pair<int, QTZ_MenuAction*>> barActions;
    // menus by id; the duplicated submenus map to their menu-bar copies
    std::vector<std::pair<int, QTZ_CustomMenu*>> menus;

    QTZ_CustomMenu* menu(int id) const
    {
        for (const auto& entry : menus)
            if (entry.first == id)
                return entry.second;
        return nullptr;
    }
    QTZ_MenuAction* barAction(int comID) const
    {
        for (const auto& entry : barActions)
            if (entry.first == comID)
                return entry.second;
        return nullptr;
    }

    QTZ_MenuAction* makeAction(int comID, Bind bind, int value, QObject* parent)
    {
        SceneApplicationManager* application = scene->applicationManager;
        bool* flag = nullptr;
        int32_t* number = nullptr;
        switch (bind) {
        case NoMark: break;
        case EditMode: flag = &manipulatorEditMode; break;
        case LiveUV: flag = &liveUVUnwrapping; break;
        case Walkthrough: flag = &walkthroughMode; break;
        case Repositioning: flag = &manipRepositioningEnabled; break;
        case SoftSelection: flag = application->softSelectionFlag("Enabled"); break;
        case CustomLights: flag = optionBool(application, 194, "Use Custom Lights"); break;
        case LockLights: flag = optionBool(application, 194, "Lock Lights To Camera"); break;
        case ShowLights: flag = optionBool(application, 194, "Show Lights"); break;
        case ShowGrids: flag = optionBool(application, 100131, "Show Grids"); break;
        case ShowManipulators: flag = optionBool(application, 100131, "Show Manipulators"); break;
        case ShowImages: flag = optionBool(application, 100131, "Show Viewport Images"); break;
        case ShowButtons: flag = optionBool(application, 100131, "Show Buttons"); break;
        case SelectionModeIs: number = &scene->selectionManager->mode; break;
        case SelectionStyleIs: number = &scene->selectionManager->selectionStyle; break;
        case ManipulatorIs: number = &scene->toolManager->manipulatorKind; break;
        case SnappingIs: number = &snappingMode; break;
        case AxisModeIs: number = &scene->toolManager->transformSet->axisMode; break;
        case LayoutIs: number = &scene->displayManager->currentLayoutIndex; break;
        }
        if (flag)
            return new QTZ_MenuAction(comID, parent, flag);
        if (number)
            return new QTZ_MenuAction(comID, parent, number, value);
        return new QTZ_MenuAction(comID, parent);
    }

    // Fills target from its table; bar marks the menu-bar side, whose
    // actions the context menus share.
    void fill(QTZ_CustomMenu* target, bool bar)
    {
        const MenuTable* table = menuTable(target->menuId);
        if (!table)
            return;
        for (const Row& row : table->rows) {
            if (row.kind == Separator) {
                target->addSeparator();
                continue;
            }
            QTZ_MenuAction* option = row.option ? new QTZ_MenuAction(row.option, target) : nullptr;
            if (row.kind == Submenu) {
                target->addMenu(menu(row.id), option);
                continue;
            }
            QTZ_MenuAction* action = makeAction(row.id, row.bind, row.value, target);
            if (bar && !barAction(row.id))
                barActions.emplace_back(row.id, action);
            target->addAction(action, option);
        }
    }

    QTZ_CustomMenu* create(int id)
    {
        QTZ_CustomMenu* made = new QTZ_CustomMenu(id, window);
        window->allMenus.append(made);
        menus.emplace_back(id, made);
        return made;
    }
};

const int duplicatedMenus[5] = {100029, 100026, 100028, 100019, 100018};

} // namespace

void QTZ_ApplicationWindow::createMenus()
{
    Builder builder{this, scene, {}, {}};

    // 1. the menus in their order
    for (int id = 100124; id <= 100133; ++id)
        builder.create(id);
    QTZ_CustomMenu* contextCopies[5];
    for (int i = 0; i < 5; ++i) {
        contextCopies[i] = new QTZ_CustomMenu(duplicatedMenus[i], this);
        allMenus.append(contextCopies[i]);
    }
    // 2. the custom primitives
    const String dataFolder = zarnWindow ? zarnWindow->userDataFolder() : String("");
    primitivesMenu = new QTZ_CustomFilesMenu(100145, this, dataFolder + "Primitives/");
    allMenus.append(primitivesMenu);
    builder.menus.emplace_back(100145, primitivesMenu);
    for (int id : duplicatedMenus)
        builder.create(id);
    for (int id : {100030, 100020, 100021, 100022, 100023, 100024, 100123, 100027, 100017, 100121, 100146})
        builder.create(id);
    for (int i = 0; i < 9; ++i) {
        contextMenus[i] = new QTZ_CustomMenu(100135 + i, this);
        allMenus.append(contextMenus[i]);
    }
    for (int i = 0; i < 5; ++i)
        contextMenuList.append(contextMenus[i]);
    fileMenu = builder.menu(100124);

    // 3. every menu reports to this window
    for (int32_t i = 0; i < allMenus.count; ++i)
        connectMenu(allMenus[i]);

    // 4. the menu bar
    QToolBar* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar->setWindowFlags(toolBar->windowFlags() | Qt::FramelessWindowHint);
    addToolBar(toolBar);
    menuBar = new QTZ_CustomMenuBar(this);
    toolBar->addWidget(menuBar);
    toolBar->setMovable(false);
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);

    // 5. the entries: the menu-bar side first, so that its actions exist for
    // the context menus
    for (int32_t i = 0; i < allMenus.count; ++i) {
        QTZ_CustomMenu* menu = allMenus[i];
        const bool contextCopy = std::find(contextCopies, contextCopies + 5, menu) != contextCopies + 5;
        if (!contextCopy && (menu->menuId < 100135 || menu->menuId > 100143))
            builder.fill(menu, true);
    }
    for (QTZ_CustomMenu* copy : contextCopies)
        builder.fill(copy, false);
    for (int id = 100124; id <= 100133; ++id)
        menuBar->addMenu(builder.menu(id));
    for (QTZ_MenuAction* action : {builder.barAction(9)})
        if (action)
            connect(action, &QAction::triggered, this, &QWidget::close);

    // 6. the context menus: heads, own entries, tail
    auto copy = [&](int id) { return contextCopies[std::find(duplicatedMenus, duplicatedMenus + 5, id) - duplicatedMenus]; };
    auto shared = [&](QTZ_CustomMenu* target, int comID) {
        QTZ_MenuAction* action = builder.barAction(comID);
        if (action)
            target->addAction(action, nullptr);
    };
    for (int32_t i = 0; i < contextMenuList.count; ++i) {
        QTZ_CustomMenu* menu = contextMenuList[i];
        menu->addMenu(builder.menu(100126), nullptr);
        menu->addMenu(builder.menu(100020), nullptr);
        shared(menu, 47);
        shared(menu, 50);
        menu->addSeparator();
    }
    for (int i = 5; i < 9; ++i) {
        contextMenus[i]->addMenu(builder.menu(100020), nullptr);
        contextMenus[i]->addSeparator();
        contextMenuList.append(contextMenus[i]);
    }
    const std::vector<Own> own[9] = {
        // 100135 object
        {{Submenu, 100029}, {Command, 39}, {Command, 223}, {Submenu, 100019}, {Command, 231}, {Command, 178},
         {Command, 70}, {Command, 66}, {Command, 243}},
        // 100136 multi
        {},
        // 100137 face
        {{Command, 39}, {Command, 223}, {Command, 231}, {Command, 178}, {Command, 37}, {Command, 187},
         {Command, 215}, {Command, 205}, {Command, 216}, {Command, 73}, {Command, 130}, {Command, 56},
         {Command, 241}, {Command, 243}, {Command, 45}},
        // 100138 edge
        {{Command, 39}, {Command, 223}, {Command, 178}, {Command, 37}, {Command, 245}, {Command, 187},
         {Command, 205}, {Command, 73}, {Command, 56}, {Command, 179}, {Command, 241}, {Command, 242},
         {Command, 243}, {Command, 143}, {Command, 45}},
        // 100139 vertex
        {{Submenu, 100029}, {Command, 39}, {Command, 223}, {Command, 178}, {Command, 187}, {Command, 205},
         {Command, 73}, {Command, 241}, {Command, 243}},
        // 100140 UV object
        {{Submenu, 100121, 284}, {Command, 249}, {Command, 262}, {Separator}, {Submenu, 100146}, {Command, 280},
         {Command, 281}, {Command, 282}},
        // 100141 UV face
        {{Submenu, 100121, 284}, {Command, 249}, {Command, 262}, {Separator}, {Submenu, 100146}, {Command, 223},
         {Command, 243}, {Separator}, {Command, 280}, {Command, 281}, {Command, 282}},
        // 100142 UV edge
        {{Command, 249}, {Command, 262}, {Separator}, {Submenu, 100146}, {Command, 223}, {Command, 285},
         {Command, 243}, {Separator}, {Command, 258}},
        // 100143 UV vertex
        {{Command, 249}, {Command, 262}, {Separator}, {Submenu, 100146}, {Command, 223}, {Command, 73},
         {Command, 243}, {Separator}, {Command, 280}, {Command, 281}, {Command, 282}, {Separator}, {Command, 266}},
    };
    for (int i = 0; i < 9; ++i) {
        QTZ_CustomMenu* menu = contextMenus[i];
        for (const Own& entry : own[i]) {
            if (entry.kind == Separator) {
                menu->addSeparator();
            } else if (entry.kind == Command) {
                shared(menu, entry.id);
            } else {
                const bool duplicated =
                    std::find(duplicatedMenus, duplicatedMenus + 5, entry.id) != duplicatedMenus + 5;
                QTZ_MenuAction* option = entry.option ? new QTZ_MenuAction(entry.option, menu) : nullptr;
                menu->addMenu(duplicated ? copy(entry.id) : builder.menu(entry.id), option);
            }
        }
        menu->addSeparator();
        menu->addMenu(copy(100026), nullptr);
        menu->addMenu(copy(100028), nullptr);
        menu->addMenu(copy(100018), nullptr);
    }
}

void QTZ_ApplicationWindow::connectMenu(QTZ_CustomMenu* menu)
{
    connect(menu, &QTZ_CustomMenu::triggered, this, &QTZ_ApplicationWindow::menuTriggered);
    connect(menu, &QTZ_CustomMenu::hovered, this, &QTZ_ApplicationWindow::menuHovered);
    connect(menu, &QTZ_CustomMenu::aboutToShowSelf, this, &QTZ_ApplicationWindow::menuAboutToShow);
    connect(menu, &QTZ_CustomMenu::assignShortcut, this, &QTZ_ApplicationWindow::assignShortcut);
    connect(menu, &QTZ_CustomMenu::menuClosed, this, &QTZ_ApplicationWindow::menuClosed);
}

void QTZ_ApplicationWindow::showContextMenu()
{
    if (!scene)
        return;
    const int id = contextMenuComID(scene->objectManager->space, scene->selectionManager->mode);
    QTZ_CustomMenu* menu = contextMenus[id - 100135];
    if (!menu)
        return;
    menu->parentMenu = nullptr;
    menu->menuBar = nullptr;
    menu->move(QCursor::pos());
    menu->show();
}

// ---- the slots ---------------------------------------------------------------------------

void QTZ_ApplicationWindow::menuTriggered(QAction* action)
{
    QTZ_MenuAction* entry = qobject_cast<QTZ_MenuAction*>(action);
    if (!entry || !scene)
        return;
    scene->commandManager->runCommand(entry->comID, "", 0, 0, 0);
}

void QTZ_ApplicationWindow::menuHovered(QAction* action)
{
    QTZ_MenuAction* entry = qobject_cast<QTZ_MenuAction*>(action);
    if (entry && contextHelpWindow)
        contextHelpWindow->showContextHelp(entry->comID);
}

Qt::KeyboardModifiers toolkitModifiers(int code)
{
    switch (code) {
    case 1: return Qt::ControlModifier;
    case 2: return Qt::AltModifier;
    case 3: return Qt::ControlModifier | Qt::AltModifier;
    case 4: return Qt::ShiftModifier;
    case 5: return Qt::ControlModifier | Qt::ShiftModifier;
    case 6: return Qt::ShiftModifier | Qt::AltModifier;
    case 7: return Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

bool* optionBool(SceneApplicationManager* application, int32_t group, const char* name)
{
    PrefItem* item = application->prefGroup(group)->findItem(name);
    if (!item)
        return nullptr;
    if (item->type == PrefType::BoolRef)
        return item->value.boolVariable;
    if (item->type == PrefType::Bool)
        return &item->value.b;
    return nullptr;
}

void QTZ_ApplicationWindow::menuAboutToShow(QTZ_CustomMenu* which)
{
    if (!which || !scene)
        return;
    SceneApplicationManager* application = scene->applicationManager;
    const Array<KeyShortcut>& shortcuts = application->inputBindings->shortcuts;
    for (int32_t i = 0; i < which->actions.count; ++i) {
        QTZ_MenuAction* action = which->actions[i];
        action->updateChecked();
        action->shortcutText = String("");
        for (int32_t k = 0; k < shortcuts.count; ++k)
            if (shortcuts[k].comID == action->comID) {
                const QKeySequence sequence(int(shortcuts[k].key) | int(toolkitModifiers(shortcuts[k].modifiers)));
                action->shortcutText = String("[ ") + sequence.toString(QKeySequence::NativeText).toLatin1().constData()
                                       + " ]";
                break;
            }
    }

    if (which == fileMenu) {
        for (int comID = 100010; comID <= 100014; ++comID)
            which->removeCommand(comID);
        which->removeCommand(100116);
        // the entries just removed go with their actions
        Array<QTZ_MenuAction*> kept;
        for (int32_t i = 0; i < which->actions.count; ++i) {
            QTZ_MenuAction* action = which->actions[i];
            if ((action->comID >= 100010 && action->comID <= 100014) || action->comID == 100116)
                action->deleteLater();
            else
                kept.append(action);
        }
        which->actions = kept;
        const Array<String>& recent = application->recentFiles;
        int added = 0;
        for (int32_t i = 0; i < recent.count && i < 5; ++i, ++added) {
            const String label = recentFileLabel(recent[i]);
            which->addAction(new QTZ_MenuAction(100010 + i, QString::fromLatin1(label.text()), which), nullptr);
        }
        if (added > 0)
            which->addAction(new QTZ_MenuAction(100116, which), nullptr);
    }

    if (which == primitivesMenu) {
        QTZ_CustomFilesMenu* files = primitivesMenu;
        for (int32_t i = 0; i < files->submenus.count; ++i) {
            disconnect(files->submenus[i], nullptr, this, nullptr);
            files->submenus[i]->deleteLater();
        }
        files->submenus.clear();
        for (int32_t i = 0; i < files->actions.count; ++i)
            files->actions[i]->deleteLater();
        files->actions.clear();
        files->entries.clear();
        files->filePaths.clear();
        QDir folder(QString::fromUtf8(files->folder.text()));
        if (folder.exists())
            files->fill(files, &folder, 5);
        files->addSeparator();
        files->addAction(new QTZ_MenuAction(307, files), nullptr);
        for (int32_t i = 0; i < files->submenus.count; ++i)
            connectMenu(files->submenus[i]);
    }

    if (glView)
        glView->update();
}

void QTZ_ApplicationWindow::assignShortcut(QTZ_CustomMenu* menuFrom, int comID, int key, int mod)
{
    if (!scene)
        return;
    scene->applicationManager->assignShortcut(comID, key, modifierCodeFromFlags(mod));
    if (menuFrom) {
        menuAboutToShow(menuFrom);
        menuFrom->relayout();
        menuFrom->show();
        menuFrom->update();
    }
}
