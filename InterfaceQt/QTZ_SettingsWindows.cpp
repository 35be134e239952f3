#include "InterfaceQt/QTZ_SettingsWindows.h"

QTZ_ShortcutWindow::QTZ_ShortcutWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Keyboard Settings")), scene(owner)
{
}

QTZ_MouseWindow::QTZ_MouseWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Mouse Settings")), scene(owner)
{
}

QTZ_ButtonsWindow::QTZ_ButtonsWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Button Settings")), scene(owner)
{
}
