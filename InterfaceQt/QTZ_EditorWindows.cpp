#include "InterfaceQt/QTZ_EditorWindows.h"

QTZ_EditorWindow::QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* owner)
    : QTZ_Window(mainWindow, title), scene(owner)
{
}
