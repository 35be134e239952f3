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
class QTZ_BrushWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_BrushWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_MaterialsWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_MaterialsWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_ObjectPropertiesWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_ObjectPropertiesWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_SceneInfoWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_SceneInfoWindow(QMainWindow* mainWindow, Scene* scene);
};

class QTZ_NumericalWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_NumericalWindow(QMainWindow* mainWindow, Scene* scene);
};

// Help: mode 0 shows the help of the command under the pointer, mode 1 the
// tutorials beginning at the start page.
class QTZ_HelpWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    int mode;
    String startPage;
    int shownComID = -1; // the command whose help shows last

    QTZ_HelpWindow(QMainWindow* mainWindow, const String& title, Scene* scene, int mode, const String& startPage);

    // Links take the shared text colour of the interface.
    void refresh() override;
    // In context-help mode, while open, takes comID when it differs from
    // the one shown.
    void showContextHelp(int comID);
};
