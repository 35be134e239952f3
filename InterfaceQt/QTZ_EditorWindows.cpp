#include "InterfaceQt/QTZ_EditorWindows.h"

#include <QPalette>

#include "InterfaceQt/QTZ_ColorStyle.h"

QTZ_EditorWindow::QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* owner)
    : QTZ_Window(mainWindow, title), scene(owner)
{
}

QTZ_BrushWindow::QTZ_BrushWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Brush Editor"), s) { }

QTZ_MaterialsWindow::QTZ_MaterialsWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Material Editor"), s) { }

QTZ_ObjectPropertiesWindow::QTZ_ObjectPropertiesWindow(QMainWindow* m, Scene* s)
    : QTZ_EditorWindow(m, String("Object Properties"), s)
{
}

QTZ_SceneInfoWindow::QTZ_SceneInfoWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Scene Info"), s) { }

QTZ_NumericalWindow::QTZ_NumericalWindow(QMainWindow* m, Scene* s) : QTZ_EditorWindow(m, String("Numerical Editor"), s) { }

QTZ_HelpWindow::QTZ_HelpWindow(QMainWindow* mainWindow, const String& title, Scene* owner, int helpMode,
                               const String& page)
    : QTZ_EditorWindow(mainWindow, title, owner), mode(helpMode), startPage(page)
{
}

void QTZ_HelpWindow::refresh()
{
    QTZ_Window::refresh();
    const ByteColour& text = interfaceColours.text;
    QPalette links = palette();
    links.setColor(QPalette::Link, QColor(text.r, text.g, text.b));
    setPalette(links);
}

void QTZ_HelpWindow::showContextHelp(int comID)
{
    if (mode == 0 && isOpenFlag && comID != shownComID)
        shownComID = comID;
}
