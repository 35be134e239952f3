#pragma once

// Choosing from the real window's menu bar with the mouse, as the user does:
// an entry of a bar menu or of one of its submenus, or the option box beside
// an entry.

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

inline void hoverMenuRow(QTZ_CustomMenu* menu, int index)
{
    const QPoint centre = menu->items[index].rect.center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
}

// Opens the bar menu that holds the row of kind running comID (directly or
// in a submenu) and clicks it.
inline void chooseMenuRow(QTZ_CustomMenuBar* bar, int comID, int kind = 0)
{
    for (int32_t b = 0; b < bar->items.count; ++b) {
        QTZ_CustomMenu* menu = bar->items[b]->menu;
        const QPoint title = bar->items[b]->geometry().center();
        if (const int at = menuRowIndex(menu, comID, kind); at >= 0) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
            ASSERT_TRUE(menu->isVisible());
            hoverMenuRow(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->items[at].rect.center());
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
                hoverMenuRow(sub, at);
                QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, sub->items[at].rect.center());
                return;
            }
        }
    }
    FAIL() << "no menu row of kind " << kind << " runs " << comID;
}

} // namespace zarn::test
