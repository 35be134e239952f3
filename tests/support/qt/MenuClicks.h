#pragma once

// Choosing from the real window's menu bar with the mouse, as the user does:
// a title clicked open, the pointer moved over an entry of a bar menu or of
// one of its submenus (or the option box beside it), the row clicked.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"

namespace zarn::test {

// The index of the row of kind (0 entry, 1 option box) running comID; -1
// when absent.
inline int menuRowIndex(const QTZ_CustomMenu* menu, int comID, int kind = 0)
{
    for (int32_t i = 0; i < menu->items.count; ++i)
        if (menu->items[i].kind == kind && menu->items[i].action && menu->items[i].action->comID == comID)
            return i;
    return -1;
}

// The index of the row (kind 3) that shows the submenu submenuId; -1 when
// absent.
inline int submenuRowIndex(const QTZ_CustomMenu* menu, int submenuId)
{
    for (int32_t i = 0; i < menu->items.count; ++i)
        if (menu->items[i].kind == 3 && menu->items[i].submenu && menu->items[i].submenu->menuId == submenuId)
            return i;
    return -1;
}

inline void hoverMenuRow(QTZ_CustomMenu* menu, int index)
{
    const QPoint centre = menu->items[index].rect.center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
}

// Moves the pointer over the row and clicks it; what the click queued runs.
inline void clickMenuRow(QTZ_CustomMenu* menu, int index)
{
    hoverMenuRow(menu, index);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->items[index].rect.center());
    QCoreApplication::processEvents();
}

// Clicks the entry running comID of the open menu; the menu closes.
inline void clickMenuEntry(QTZ_CustomMenu* menu, int comID)
{
    const int at = menuRowIndex(menu, comID);
    ASSERT_GE(at, 0) << comID;
    clickMenuRow(menu, at);
    EXPECT_FALSE(menu->isVisible());
}

inline QTZ_CustomMenuBarItem* menuBarItem(QTZ_CustomMenuBar* bar, const char* title)
{
    for (int32_t i = 0; i < bar->items.count; ++i)
        if (bar->items[i]->menu->title == String(title))
            return bar->items[i];
    return nullptr;
}

// Clicks the bar title open; null when there is no such title or it stayed
// shut.
inline QTZ_CustomMenu* openBarMenu(QTZ_CustomMenuBar* bar, const char* title)
{
    QTZ_CustomMenuBarItem* item = menuBarItem(bar, title);
    if (!item)
        return nullptr;
    if (!item->menu->isVisible())
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, item->geometry().center());
    return item->menu->isVisible() ? item->menu : nullptr;
}

// Closes the open bar menu by clicking its title again.
inline void closeBarMenu(QTZ_CustomMenuBar* bar, const char* title)
{
    QTZ_CustomMenuBarItem* item = menuBarItem(bar, title);
    if (!item || !item->menu->isVisible())
        return;
    QTZ_CustomMenu* menu = item->menu;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                      menu->mapFromGlobal(bar->mapToGlobal(item->geometry().center())));
}

// Moves the pointer over the entry running comID; false when it is missing.
inline bool hoverMenuEntry(QTZ_CustomMenu* menu, int comID)
{
    const int at = menuRowIndex(menu, comID);
    if (at < 0)
        return false;
    hoverMenuRow(menu, at);
    return true;
}

// Opens the bar menu titled title and clicks its entry running comID.
inline void chooseFromMenuBar(QTZ_CustomMenuBar* bar, const char* title, int comID)
{
    QTZ_CustomMenu* menu = openBarMenu(bar, title);
    ASSERT_TRUE(menu) << title;
    clickMenuEntry(menu, comID);
}

// title > the submenu submenuId > the entry running comID.
inline void chooseFromSubmenu(QTZ_CustomMenuBar* bar, const char* title, int submenuId, int comID)
{
    QTZ_CustomMenu* menu = openBarMenu(bar, title);
    ASSERT_TRUE(menu) << title;
    const int row = submenuRowIndex(menu, submenuId);
    ASSERT_GE(row, 0) << submenuId;
    hoverMenuRow(menu, row);
    QTZ_CustomMenu* submenu = menu->items[row].submenu;
    ASSERT_TRUE(submenu->isVisible()) << submenuId;
    clickMenuEntry(submenu, comID);
}

// Opens the bar menu that holds the row of kind running comID (directly or
// in a submenu) and clicks it; the menus close.
inline void chooseMenuRow(QTZ_CustomMenuBar* bar, int comID, int kind = 0)
{
    for (int32_t b = 0; b < bar->items.count; ++b) {
        QTZ_CustomMenu* menu = bar->items[b]->menu;
        const QPoint title = bar->items[b]->geometry().center();
        if (const int at = menuRowIndex(menu, comID, kind); at >= 0) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
            ASSERT_TRUE(menu->isVisible());
            clickMenuRow(menu, at);
            EXPECT_FALSE(menu->isVisible());
            return;
        }
        for (int32_t s = 0; s < menu->items.count; ++s) {
            QTZ_CustomMenu* sub = menu->items[s].submenu;
            if (menu->items[s].kind != 3 || !sub)
                continue;
            if (const int at = menuRowIndex(sub, comID, kind); at >= 0) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
                ASSERT_TRUE(menu->isVisible());
                hoverMenuRow(menu, s);
                ASSERT_TRUE(sub->isVisible()) << comID;
                clickMenuRow(sub, at);
                EXPECT_FALSE(sub->isVisible());
                EXPECT_FALSE(menu->isVisible());
                return;
            }
        }
    }
    FAIL() << "no menu row of kind " << kind << " runs " << comID;
}

} // namespace zarn::test
