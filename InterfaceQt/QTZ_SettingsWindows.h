#pragma once

#include "InterfaceQt/QTZ_Window.h"

class Scene;

// The keyboard-shortcut, mouse-binding and button-page editors. Each is an
// empty QTZ_Window with its title until its own widgets are built into it.

class QTZ_ShortcutWindow : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    QTZ_ShortcutWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_MouseWindow : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    QTZ_MouseWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_ButtonsWindow : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    QTZ_ButtonsWindow(QMainWindow* mainWindow, Scene* scene);
};
