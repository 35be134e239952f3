#pragma once

#include "InterfaceQt/QTZ_EditorWindows.h"

class Scene;

// The keyboard-shortcut, mouse-binding and button-page editors.

class QTZ_ShortcutWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_ShortcutWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_MouseWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_MouseWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_ButtonsWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_ButtonsWindow(QMainWindow* mainWindow, Scene* scene);
};
