#include "InterfaceQt/QTZ_EditorWindows.h"

#include <QPalette>

#include "InterfaceQt/QTZ_ColorStyle.h"

QTZ_BrushWindow::QTZ_BrushWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Brush Editor")), scene(owner)
{
}

QTZ_MaterialsWindow::QTZ_MaterialsWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Material Editor")), scene(owner)
{
}

QTZ_SceneWindow::QTZ_SceneWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Scene Editor")), scene(owner)
{
}

QTZ_ObjectPropertiesWindow::QTZ_ObjectPropertiesWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Object Properties")), scene(owner)
{
}

QTZ_SceneInfoWindow::QTZ_SceneInfoWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Scene Info")), scene(owner)
{
}

QTZ_NumericalWindow::QTZ_NumericalWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Numerical Editor")), scene(owner)
{
}

QTZ_HelpWindow::QTZ_HelpWindow(QMainWindow* mainWindow, const String& title, Scene* owner, int helpMode,
                               const String& page)
    : QTZ_Window(mainWindow, title), scene(owner), mode(helpMode), startPage(page)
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
