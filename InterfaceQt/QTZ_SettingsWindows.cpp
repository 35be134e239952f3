#include "InterfaceQt/QTZ_SettingsWindows.h"

QTZ_ShortcutWindow::QTZ_ShortcutWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Keyboard Settings"), s) { }

QTZ_MouseWindow::QTZ_MouseWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Mouse Settings"), s) { }

QTZ_ButtonsWindow::QTZ_ButtonsWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Button Settings"), s) { }
