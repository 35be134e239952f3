#pragma once

// The main window's menu bar driven by mouse as a user drives it: a title
// clicked open, the pointer moved over an entry, the entry clicked.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_CustomMenu.h"

namespace zarn::test {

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
    QTest::mouseClick(
        menu, Qt::LeftButton, Qt::NoModifier, menu->mapFromGlobal(bar->mapToGlobal(item->geometry().center())));
}

// The index of the command entry (not its option box) running comID; -1.
inline int menuEntryIndex(const QTZ_CustomMenu* menu, int comID)
{
    for (int32_t i = 0; i < menu->items.count; ++i)
        if (menu->items[i].kind == 0 && menu->items[i].action && menu->items[i].action->comID == comID)
            return i;
    return -1;
}

// Moves the pointer over the entry running comID; false when it is missing.
inline bool hoverMenuEntry(QTZ_CustomMenu* menu, int comID)
{
    const int at = menuEntryIndex(menu, comID);
    if (at < 0)
        return false;
    const QPoint centre = menu->items[at].rect.center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    return true;
}

// Opens the bar menu and clicks the entry running comID.
inline void chooseFromMenuBar(QTZ_CustomMenuBar* bar, const char* title, int comID)
{
    QTZ_CustomMenu* menu = openBarMenu(bar, title);
    ASSERT_TRUE(menu) << title;
    ASSERT_TRUE(hoverMenuEntry(menu, comID)) << comID;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->items[menuEntryIndex(menu, comID)].rect.center());
    EXPECT_FALSE(menu->isVisible());
}

} // namespace zarn::test
