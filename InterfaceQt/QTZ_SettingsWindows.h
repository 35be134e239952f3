/*
 * Derives a window from QTZ_EditorWindow, adding a constructor and its own meta-object.
 */
#pragma once

#include "InterfaceQt/QTZ_EditorWindows.h"

class Scene;

// The button-page editor.

class QTZ_ButtonsWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_ButtonsWindow(QMainWindow* mainWindow, Scene* scene);
};
