#pragma once

#include "InterfaceQt/QTZ_Window.h"
#include "core/String.h"

class Scene;

// An editor window of the scene: a titled window that keeps the Scene
// record; each editor builds its own widgets into it.
class QTZ_EditorWindow : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* scene);
};
