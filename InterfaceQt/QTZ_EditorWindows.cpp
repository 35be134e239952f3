#include "InterfaceQt/QTZ_EditorWindows.h"

QTZ_EditorWindow::QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* owner)
    : QTZ_Window(mainWindow, title), scene(owner)
{
}

QTZ_MaterialsWindow::QTZ_MaterialsWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Material Editor"), s) { }

QTZ_SceneWindow::QTZ_SceneWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Scene Editor"), s) { }

