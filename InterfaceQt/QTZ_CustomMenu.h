#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>

#include "InterfaceQt/QTZ_Widgets.h"
#include "core/Array.h"
#include "core/String.h"

class QDir;
class QLabel;
class QTZ_CustomMenu;
class QTZ_CustomMenuBar;

// One entry as added to a menu: kind 0 a command (with optionAction when it
// has an option box), 2 a separator, 3 a submenu (optionAction its box).
struct MenuEntry {
    QTZ_MenuAction* action = nullptr;
    QTZ_MenuAction* optionAction = nullptr;
    QTZ_CustomMenu* submenu = nullptr;
    int32_t kind = 0;
};

// One laid-out area: 0 a command's main area, 3 a submenu's, 1 an option
// box with an action, 4 an inert option box, 2 a separator. rect includes
// its right and bottom edges.
struct MenuItem {
    QTZ_MenuAction* action = nullptr;
    QRect rect;
    QTZ_CustomMenu* submenu = nullptr;
    int32_t kind = 0;
};

// A self-drawn popup menu: rows of 24 pixels, separators of 1, an option box
// 60 pixels wide at the right of every row once any entry has one. A key
// pressed over an entry asks to bind it as that entry's shortcut.
class QTZ_CustomMenu : public QWidget
{
    Q_OBJECT
public:
    Array<MenuEntry> entries;
    Array<MenuItem> items;
    int32_t highlighted = -1;
    int32_t shortcutColumnWidth = 0; // the widest shortcut text and its right margin; 0 without one
    Array<QTZ_MenuAction*> actions;  // every action and option action added
    QTZ_CustomMenu* parentMenu = nullptr;
    QTZ_CustomMenuBar* menuBar = nullptr;
    String title;
    int32_t menuId;

    // The title is title when not empty, else the menu label of menuId.
    QTZ_CustomMenu(int menuId, QWidget* parent, const String& title = String(""));

    void addAction(QTZ_MenuAction* action, QTZ_MenuAction* optionAction = nullptr);
    void addMenu(QTZ_CustomMenu* submenu, QTZ_MenuAction* optionAction = nullptr);
    void addSeparator();
    // Drops every entry whose action or option action runs comID.
    void removeCommand(int comID);
    void relayout();
    void setVisible(bool visible) override;
    void hoverAt(QPoint point);
    void clickAt(QPoint point);
    void closeChain(bool hideSelf);
    void hideAll();

signals:
    void triggered(QAction* action);
    void hovered(QAction* action);
    void aboutToShowSelf(QTZ_CustomMenu* menu);
    void assignShortcut(QTZ_CustomMenu* menuFrom, int comID, int key, int mod);
    void menuClosed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int32_t textWidth(const QString& text) const;
};

// A menu of the scene and model files of a folder tree, subfolders first;
// file entry n runs firstComID + n.
class QTZ_CustomFilesMenu : public QTZ_CustomMenu
{
    Q_OBJECT
public:
    String folder;
    Array<QString> filePaths;
    Array<QTZ_CustomMenu*> submenus;
    int32_t firstComID = 200000;

    QTZ_CustomFilesMenu(int menuId, QWidget* parent, const String& folder, const String& title = String(""));

    // Lists folder into target: with depth 2 or more a submenu per visible
    // subfolder (filled with depth - 1), then the files.
    void fill(QTZ_CustomMenu* target, QDir* folder, int depth);
};

class QTZ_CustomMenuBarItem : public QWidget
{
    Q_OBJECT
public:
    QTZ_CustomMenu* menu;
    QLabel* label;
    bool active = false;
    bool hovered = false;

    QTZ_CustomMenuBarItem(QTZ_CustomMenu* menu, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The row of menu titles; a click opens a title's menu, moving across the
// titles while one is open switches menus.
class QTZ_CustomMenuBar : public QWidget
{
    Q_OBJECT
public:
    Array<QTZ_CustomMenuBarItem*> items;
    QTZ_CustomMenuBarItem* activeItem = nullptr;
    bool open = false;

    explicit QTZ_CustomMenuBar(QWidget* parent);

    void addMenu(QTZ_CustomMenu* menu);
    void setActiveItem(QTZ_CustomMenuBarItem* item, bool open);
    // The last item whose geometry holds point (bar coordinates), or null.
    QTZ_CustomMenuBarItem* itemAt(QPoint point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
