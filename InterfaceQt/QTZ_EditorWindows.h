#pragma once

#include "InterfaceQt/QTZ_Window.h"
#include "core/String.h"

class Scene;

// An editor window of the scene: it keeps the Scene record and shows an
// empty window with its title until its own widgets are built into it.
class QTZ_EditorWindow : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* scene);
};

// The editor windows the main window makes at start-up.
class QTZ_MaterialsWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_MaterialsWindow(QMainWindow* mainWindow, Scene* scene);
};

// The scene outliner.
class QTZ_SceneWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_SceneWindow(QMainWindow* mainWindow, Scene* scene);
};
