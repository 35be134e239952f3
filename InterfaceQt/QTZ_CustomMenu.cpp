/*
 * Popup menus and a menu bar that lay out, draw and track the mouse themselves. Adding or removing
 * an entry changes entries, and relayout turns that list into the rectangles of items, which
 * painting, hovering, clicking and key presses read. A point outside a menu is handed up through
 * parentMenu to the bar, in the receiver's coordinates, so a chain of open popups can act on one
 * mouse event. parentMenu and menuBar are set when a menu is opened, not when it is added. The
 * bar's open state changes in setActiveItem, which shows and hides the menus of its titles.
 */
#include "InterfaceQt/QTZ_CustomMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "scene/commands/CommandNames.h"

namespace {

// The gap kept between the end of a shortcut text and the entry's right
// edge, as the toolkit's own menu items keep.
constexpr int32_t shortcutRightMargin = 14;

// Mouse positions come as fractions, while the item rectangles are whole pixels: y 23.6 becomes 24
// and so belongs to the second row, not the first.
QPoint rounded(const QPointF& point) { return QPoint(qRound(point.x()), qRound(point.y())); }

// The disabled look: the text brushes of every colour group in the
// interface's light colour.
void useDisabledColours(QPalette& palette)
{
    // Read at the time of painting, so a change of the colour settings shows at the next repaint.
    const ByteColour& light = interfaceColours.light;
    const QColor colour(light.r, light.g, light.b);
    // Set in all three groups, so the look does not depend on which group the style picks for the
    // window's state.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Text, colour);
        palette.setBrush(group, QPalette::HighlightedText, colour);
    }
}

} // namespace

// ---- QTZ_CustomMenu ---------------------------------------------------------------------

QTZ_CustomMenu::QTZ_CustomMenu(int id, QWidget* parent, const String& text)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), menuId(id)
{
    title = text.isEmpty() ? String(commandMenuLabel(id)) : text;
    // Without tracking, move events would arrive only while a button is held, and hoverAt could
    // not follow the pointer.
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    setLayout(new QGridLayout());
}

// The pointers are stored as given, and either may be null. A null optionAction gives the row an
// inert area in place of an option box.
void QTZ_CustomMenu::addAction(QTZ_MenuAction* action, QTZ_MenuAction* optionAction)
{
    MenuEntry entry;
    entry.action = action;
    entry.optionAction = optionAction;
    entry.kind = 0;
    entries.append(entry);
    if (action)
        actions.append(action);
    if (optionAction)
        actions.append(optionAction);
    // items must match entries again before the next paint or mouse event.
    relayout();
}

// The submenu's parentMenu is left alone here. hoverAt sets it when the submenu opens, so one menu
// object can be listed in several menus or also hang on the bar.
void QTZ_CustomMenu::addMenu(QTZ_CustomMenu* submenu, QTZ_MenuAction* optionAction)
{
    MenuEntry entry;
    entry.optionAction = optionAction;
    entry.submenu = submenu;
    entry.kind = 3;
    entries.append(entry);
    relayout();
    if (optionAction)
        actions.append(optionAction);
}

void QTZ_CustomMenu::addSeparator()
{
    MenuEntry entry;
    entry.kind = 2;
    entries.append(entry);
    relayout();
}

// The whole entry goes even when just its option box runs comID, so the command beside the box is
// lost with it. Entries inside submenus are not searched.
void QTZ_CustomMenu::removeCommand(int comID)
{
    Array<MenuEntry> kept;
    for (int32_t i = 0; i < entries.count; ++i) {
        const MenuEntry& entry = entries[i];
        const bool runs = (entry.action && entry.action->comID == comID) ||
                          (entry.optionAction && entry.optionAction->comID == comID);
        if (!runs)
            kept.append(entry);
    }
    entries = kept;
    relayout();
}

// Measured by the style that also draws the row, in a rectangle so large that it does not limit
// the text.
int32_t QTZ_CustomMenu::textWidth(const QString& text) const
{
    return style()->itemTextRect(fontMetrics(), QRect(0, 0, 9999, 9999), Qt::AlignLeft, true, text).width();
}

// Two passes: the first finds the common width, the second places the rectangles. With a widest
// label of 120 pixels and a widest shortcut of 40, the main area is 120 + 50 + 40 + 14 = 224 wide,
// and 284 with option boxes. Three commands and a separator make 3 x 24 + 1 = 73 pixels of height.
void QTZ_CustomMenu::relayout()
{
    items.clear();
    shortcutColumnWidth = 0;
    int32_t width = 100;
    int32_t shortcutMax = 0;
    bool hasOptionBox = false;
    for (int32_t i = 0; i < entries.count; ++i) {
        const MenuEntry& entry = entries[i];
        if (entry.kind == 0 && entry.action) {
            width = std::max(width, textWidth(entry.action->text()) + 50);
            if (!entry.action->shortcutText.isEmpty())
                shortcutMax = std::max(shortcutMax, textWidth(QString::fromLatin1(entry.action->shortcutText.text())));
        } else if (entry.kind == 3 && entry.submenu) {
            width = std::max(width, textWidth(QString::fromLatin1(entry.submenu->title.text())) + 50);
        }
        if (entry.optionAction)
            hasOptionBox = true;
    }
    // the style ends the column at the entry's edge: it gets a margin there
    shortcutColumnWidth = shortcutMax > 0 ? shortcutMax + shortcutRightMargin : 0;
    // Added after the widest label is known, since the column is shared: the widest label and the
    // widest shortcut may be in different rows.
    width += shortcutColumnWidth;

    // A separator gives one item and any other entry gives two, so positions in items and entries
    // differ. For a command, a separator and a command, the second command has items 3 and 4.
    // highlighted counts in items.
    int32_t y = 0;
    for (int32_t i = 0; i < entries.count; ++i) {
        const MenuEntry& entry = entries[i];
        if (entry.kind == 2) {
            // A QRect made from two points includes both, so equal y values give a line one pixel
            // high, and y to y + 23 below gives 24 pixels.
            items.append(MenuItem{nullptr, QRect(QPoint(0, y), QPoint(width + 59, y)), nullptr, 2});
            y += 1;
            continue;
        }
        const bool isSubmenu = entry.kind == 3;
        items.append(MenuItem{isSubmenu ? nullptr : entry.action, QRect(QPoint(0, y), QPoint(width - 1, y + 23)),
                              isSubmenu ? entry.submenu : nullptr, isSubmenu ? 3 : 0});
        // Made even when no entry has an option box. The widget is then just width pixels wide, so
        // these areas lie outside it, and their kind 4 keeps hoverAt from choosing them.
        items.append(MenuItem{entry.optionAction, QRect(QPoint(width, y), QPoint(width + 59, y + 23)), nullptr,
                              entry.optionAction ? 1 : 4});
        y += 24;
    }
    setFixedSize(hasOptionBox ? width + 60 : width, y);
}

// show() and hide() come through here, so the signals are sent for those calls too. menuClosed is
// sent before the window disappears, and also when an already hidden menu is hidden again.
void QTZ_CustomMenu::setVisible(bool visible)
{
    if (visible) {
        // Sent before relayout, so a receiver that changes the entries or their texts has the
        // result laid out in this same opening.
        emit aboutToShowSelf(this);
        // The old index belongs to the previous layout. With -1, clicks and keys find no entry
        // until the mouse has moved over one.
        highlighted = -1;
        relayout();
    } else {
        emit menuClosed();
    }
    // kept on its screen
    QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The far edges are computed from position plus size because QRect::right() is one less.
        // On a screen ending at 1920, a menu 284 wide at x 1700 would reach 1984 and is moved to
        // 1636. This is done before the window is shown, so it does not jump.
        const QRect area = screen->geometry();
        const int right = area.x() + area.width();
        const int bottom = area.y() + area.height();
        if (pos().x() + width() > right)
            move(right - width(), pos().y());
        if (pos().y() + height() > bottom)
            move(pos().x(), bottom - height());
    }
    QWidget::setVisible(visible);
}

// An open popup receives the mouse even outside its own area, so the last opened submenu has to
// pass such moves on for its parents and the bar to react.
void QTZ_CustomMenu::hoverAt(QPoint point)
{
    int32_t a = -1;
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i].rect.contains(point) && items[i].kind != 2 && items[i].kind != 4) {
            a = i;
            break;
        }
    if (!rect().contains(point)) {
        if (parentMenu) {
            parentMenu->hoverAt(parentMenu->mapFromGlobal(mapToGlobal(point)));
        } else if (menuBar) {
            // The bar keeps its open state here: reaching another title switches menus, while a
            // gap between titles closes the visible one but leaves the bar open.
            const QPoint inBar = menuBar->mapFromGlobal(mapToGlobal(point));
            if (QTZ_CustomMenuBarItem* item = menuBar->itemAt(inBar))
                menuBar->setActiveItem(item, menuBar->open);
            else if (menuBar->rect().contains(inBar))
                menuBar->setActiveItem(nullptr, menuBar->open);
        }
    }
    // Over a separator, an inert area or another window the old highlight stays, and so does its
    // submenu. Otherwise moving from a row into its submenu would close it.
    if (a == -1 || a == highlighted)
        return;
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i].submenu && items[i].submenu->isVisible())
            items[i].submenu->hide();
    highlighted = a;
    const MenuItem& item = items[a];
    if (item.submenu) {
        // The submenu starts at the right edge of the row's main area, one pixel above its top.
        item.submenu->move(mapToGlobal(QPoint(item.rect.right(), item.rect.top() - 1)));
        item.submenu->parentMenu = this;
        // clickAt and hoverAt look at parentMenu first, but clickAt's last test looks at menuBar
        // alone. A menu once opened from the bar must therefore lose that link when it serves as a
        // submenu.
        item.submenu->menuBar = nullptr;
        item.submenu->show();
    } else if (item.action) {
        emit hovered(item.action);
    }
    update();
}

// Uses the highlight left by the last move instead of searching again, so the point must still lie
// in that item. A press that hits no action here goes up to the parent or the bar.
void QTZ_CustomMenu::clickAt(QPoint point)
{
    if (highlighted >= 0 && highlighted < items.count && items[highlighted].rect.contains(point) &&
        items[highlighted].action) {
        // Taken out before closing, since the signals sent by closing may lead to changes in
        // items.
        QTZ_MenuAction* action = items[highlighted].action;
        // The popups are hidden before the command runs, so anything it opens does not meet a menu
        // still holding the mouse.
        closeChain(true);
        emit triggered(action);
        return;
    }
    if (parentMenu) {
        parentMenu->clickAt(parentMenu->mapFromGlobal(mapToGlobal(point)));
    } else if (menuBar) {
        QTZ_CustomMenuBar* bar = menuBar;
        const QPoint inBar = bar->mapFromGlobal(mapToGlobal(point));
        if (bar->rect().contains(inBar)) {
            hide();
            // the press goes on to the bar, as a click outside a popup does
            bar->setActiveItem(bar->itemAt(inBar), !bar->open);
        } else {
            closeChain(true);
        }
    }
    // Submenus and context menus close here. Menus of the bar were already closed in the branch
    // above.
    if (!menuBar)
        closeChain(true);
}

// Goes up to the topmost menu first, so parents disappear before their submenus. setActiveItem
// returns at once when the bar is already closed, so repeated calls up the chain do no harm there.
void QTZ_CustomMenu::closeChain(bool hideSelf)
{
    if (parentMenu)
        parentMenu->closeChain(true);
    if (menuBar)
        menuBar->setActiveItem(nullptr, false);
    if (hideSelf)
        hide();
}

// Goes down instead of up, deepest submenus first. The visibility test keeps menuClosed from being
// sent for menus that were not showing.
void QTZ_CustomMenu::hideAll()
{
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i].submenu)
            items[i].submenu->hideAll();
    if (isVisible())
        hide();
}

void QTZ_CustomMenu::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    clickAt(rounded(event->localPos()));
}

void QTZ_CustomMenu::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    hoverAt(rounded(event->localPos()));
}

// c is the key's distance from Escape in Qt's numbering. Letters and digits lie below it: A is
// 0x41, so c is negative and the key is bound. Shift, Control, Meta and Alt are 32 to 35 and are
// ignored, so holding Control before S binds nothing until S comes. F1 is 48 and is bound. Delete
// is 7, falls to the second branch and sends -1, -1 in place of a key.
void QTZ_CustomMenu::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (highlighted < 0 || highlighted >= items.count || !items[highlighted].action)
        return;
    const int comID = items[highlighted].action->comID;
    const int key = event->key();
    const int c = key - Qt::Key_Escape;
    if (c < 0 || c > 35 || c == 2 || c == 3 || c == 4 || c == 6 || (c >= 8 && c <= 31))
        emit assignShortcut(this, comID, key, int(event->modifiers()));
    else if (key == Qt::Key_Delete)
        emit assignShortcut(this, comID, -1, -1);
}

void QTZ_CustomMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionMenuItem option;
    for (int32_t i = 0; i < items.count; ++i) {
        const MenuItem& item = items[i];
        // Started afresh for each item, so a palette or check mark set for one row cannot carry
        // over to the next.
        option = QStyleOptionMenuItem();
        option.initFrom(this);
        option.rect = item.rect;
        option.state = QStyle::State_Enabled;
        option.palette = palette();
        option.tabWidth = shortcutColumnWidth;
        option.maxIconWidth = 0;
        option.text = QString();
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.checkType = QStyleOptionMenuItem::NotCheckable;
        option.checked = false;
        option.menuHasCheckableItems = false;
        if (item.action) {
            if (item.action->isCheckable())
                option.checkType = QStyleOptionMenuItem::NonExclusive;
            // The state stays enabled, so the disabled look comes from the replaced brushes alone.
            if (!item.action->isEnabled())
                useDisabledColours(option.palette);
            if (item.kind == 0) {
                // Set for commands and submenus whether or not they can be checked, so the style
                // reserves the check column in each row and the texts line up.
                option.menuHasCheckableItems = true;
                // The style splits the text at the tab and draws the second part in the column of
                // tabWidth pixels.
                option.text =
                    item.action->text() + QLatin1Char('\t') + QString::fromLatin1(item.action->shortcutText.text());
                // Asked just before drawing, so the mark follows the present state without anyone
                // telling the menu of a change.
                item.action->updateChecked();
                option.checked = item.action->isChecked();
            } else if (item.kind == 1) {
                option.text = QStringLiteral("Opt");
                option.menuItemType = QStyleOptionMenuItem::EmptyArea;
            }
        } else if (item.kind == 2) {
            option.state = QStyle::State_None;
            option.menuItemType = QStyleOptionMenuItem::Separator;
        } else if (item.kind == 3 && item.submenu) {
            option.menuHasCheckableItems = true;
            option.text = QString::fromLatin1(item.submenu->title.text());
            if (!item.submenu->isEnabled())
                useDisabledColours(option.palette);
            option.menuItemType = QStyleOptionMenuItem::SubMenu;
        }
        // Comes after the branches because the separator's branch assigns state anew.
        if (i == highlighted)
            option.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
    }
}

void QTZ_CustomMenu::closeEvent(QCloseEvent* event)
{
    // False because the close that sent this event hides the window itself once the event is
    // accepted.
    closeChain(false);
    event->accept();
}

// ---- QTZ_CustomFilesMenu --------------------------------------------------------------

QTZ_CustomFilesMenu::QTZ_CustomFilesMenu(int id, QWidget* parent, const String& path, const String& text)
    : QTZ_CustomMenu(id, parent, text), folder(path)
{
}

// Recursive: with depth 3 the subfolders are filled with depth 2 and theirs with depth 1, which
// lists files alone. Numbering runs on through the whole tree because the submenus share this
// object's filePaths.
void QTZ_CustomFilesMenu::fill(QTZ_CustomMenu* target, QDir* listed, int depth)
{
    if (!listed || !target)
        return;
    if (depth >= 2) {
        const QFileInfoList folders = listed->entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : folders) {
            if (!info.isDir() || info.isHidden())
                continue;
            QTZ_CustomMenu* submenu = new QTZ_CustomMenu(menuId, target, String(info.fileName().toUtf8().constData()));
            target->addMenu(submenu, nullptr);
            submenus.append(submenu);
            QDir inner(info.absoluteFilePath());
            fill(submenu, &inner, depth - 1);
        }
    }
    // QDir compares these without regard to case unless told otherwise, so a name ending in .OBJ
    // is listed too.
    static const QStringList patterns = {QStringLiteral("*.zrb"), QStringLiteral("*.zra"), QStringLiteral("*.obj"),
                                         QStringLiteral("*.fbx"), QStringLiteral("*.dxf"), QStringLiteral("*.3ds"),
                                         QStringLiteral("*.fac")};
    const QFileInfoList files = listed->entryInfoList(patterns, QDir::Files);
    for (const QFileInfo& info : files) {
        // The number is taken before the path is appended, so command firstComID + n belongs to
        // filePaths[n]: the third file gets 200002 and index 2. baseName() stops at the first dot,
        // so "a.b.obj" shows as "a".
        QTZ_MenuAction* action = new QTZ_MenuAction(firstComID + filePaths.count, info.baseName(), target);
        target->addAction(action, nullptr);
        filePaths.append(info.filePath());
    }
}

// ---- QTZ_CustomMenuBar ----------------------------------------------------------------

QTZ_CustomMenuBarItem::QTZ_CustomMenuBarItem(QTZ_CustomMenu* owner, QWidget* parent) : QWidget(parent), menu(owner)
{
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->addSpacing(3);
    // The title is copied as it stands now.
    label = new QLabel(QString::fromLatin1(owner->title.text()), this);
    row->addWidget(label);
    row->addSpacing(3);
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    label->setAttribute(Qt::WA_MouseTracking);
    label->setMouseTracking(true);
    // the bar sees the mouse over its titles
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QTZ_CustomMenuBarItem::paintEvent(QPaintEvent*)
{
    if (!active && !hovered)
        return;
    QPainter painter(this);
    // Two points down to width - 2 cover width - 1 pixels, and drawRect adds one for its pen. An
    // outline in an item 60 wide thus ends on pixel 59, the last one.
    const QRect area(QPoint(0, 0), QPoint(width() - 2, height() - 2));
    const QBrush light = palette().brush(QPalette::Light);
    if (active) {
        painter.fillRect(area, light);
    } else {
        painter.setPen(QPen(light.color(), 1, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area);
    }
}

QTZ_CustomMenuBar::QTZ_CustomMenuBar(QWidget* parent) : QWidget(parent)
{
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(5);
    row->addSpacing(2);
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
}

// The menu learns of this bar when it is opened, in setActiveItem, not here.
void QTZ_CustomMenuBar::addMenu(QTZ_CustomMenu* menu)
{
    if (!menu)
        return;
    QTZ_CustomMenuBarItem* item = new QTZ_CustomMenuBarItem(menu, this);
    // The cast holds because the constructor installs a QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->addWidget(item, 0);
    items.append(item);
    menu->hide();
}

QTZ_CustomMenuBarItem* QTZ_CustomMenuBar::itemAt(QPoint point) const
{
    QTZ_CustomMenuBarItem* found = nullptr;
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i]->geometry().contains(point))
            found = items[i];
    return found;
}

// Clears the marks and closes the menus, then marks item and opens its menu if opening is set. A
// null item leaves no title marked.
void QTZ_CustomMenuBar::setActiveItem(QTZ_CustomMenuBarItem* item, bool opening)
{
    // Mouse moves within one title end here. Without this the open menu would be hidden and shown
    // again at every move.
    if (item == activeItem && opening == open)
        return;
    for (int32_t i = 0; i < items.count; ++i) {
        items[i]->active = false;
        items[i]->hovered = false;
        if (item)
            items[i]->menu->hideAll();
    }
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i]->menu->isVisible())
            items[i]->menu->hide();
    if (item) {
        // a bar menu may have been opened as a submenu of a context menu
        item->menu->parentMenu = nullptr;
        item->menu->menuBar = this;
        if (opening)
            item->active = true;
        else
            item->hovered = true;
        if (item->active && !item->menu->isVisible()) {
            // Placed at the title's lower left corner. setVisible may still shift it to keep it on
            // the screen.
            item->menu->move(item->mapToGlobal(QPoint(0, item->height())));
            item->menu->show();
        }
    }
    // Stored after show(), so receivers of aboutToShowSelf still find the previous item and state.
    activeItem = item;
    open = opening;
    for (int32_t i = 0; i < items.count; ++i)
        items[i]->update();
    update();
}

void QTZ_CustomMenuBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A press on a title opens its menu when the bar is closed and closes it when the bar is open.
    setActiveItem(itemAt(rounded(event->localPos())), !open);
}

void QTZ_CustomMenuBar::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint point = rounded(event->localPos());
    // Passing the present state means a move outlines titles while the bar is closed and switches
    // menus while it is open.
    if (QTZ_CustomMenuBarItem* item = itemAt(point))
        setActiveItem(item, open);
    else if (rect().contains(point))
        setActiveItem(nullptr, open);
}

void QTZ_CustomMenuBar::focusOutEvent(QFocusEvent* event)
{
    event->accept();
    setActiveItem(nullptr, false);
}
