/*
 * Hands the parent, a fixed title and the scene to QTZ_EditorWindow.
 */
#include "InterfaceQt/QTZ_SettingsWindows.h"

QTZ_ButtonsWindow::QTZ_ButtonsWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Button Settings"), s) { }
