#include "InterfaceQt/QTZ_EditorWindows.h"

QTZ_EditorWindow::QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* owner)
    : QTZ_Window(mainWindow, title), scene(owner)
{
}

QTZ_BrushWindow::QTZ_BrushWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Brush Editor"), s) { }


