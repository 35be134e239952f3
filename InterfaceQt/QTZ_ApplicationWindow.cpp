#include "InterfaceQt/QTZ_ApplicationWindow.h"

#include <QResizeEvent>
#include <QStringList>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "InterfaceQt/QTZ_MessageDialog.h"
#include "InterfaceQt/QTZ_StatusPopup.h"
#include "scene/CommandNames.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/ZarnWindow.h"

QTZ_ApplicationWindow::QTZ_ApplicationWindow(Scene* owner) : QMainWindow(nullptr), scene(owner)
{
    statusPopup = new QTZ_StatusPopup(this);
}

ZarnDialog* QTZ_ApplicationWindow::createPrefDialog(int comID, bool withFileButtons)
{
    QTZ_DynamicDialog* dialog = new QTZ_DynamicDialog(this, String(commandName(comID)), scene, withFileButtons);
    QTZ_DynamicDialogZarnDialog* adapter = new QTZ_DynamicDialogZarnDialog(dialog);
    if (scene && scene->applicationManager)
        adapter->setPrefGroup(scene->applicationManager->prefGroup(comID));
    return adapter;
}

int QTZ_ApplicationWindow::messageBox(const String& text, bool okOnly)
{
    const QStringList labels = okOnly ? QStringList{QStringLiteral("OK")}
                                      : QStringList{QStringLiteral("Yes"), QStringLiteral("No"),
                                                    QStringLiteral("Cancel")};
    QTZ_MessageDialog dialog(this, QStringLiteral("Zarn"), QString::fromLatin1(text.text()), labels);
    dialog.adjustSize();
    return messageBoxAnswer(dialog.exec(), okOnly);
}

void QTZ_ApplicationWindow::showStatusPopup(const String& text)
{
    if (statusPopup)
        statusPopup->showText(text);
}

void QTZ_ApplicationWindow::applyColorSettings(const float colours[8][3])
{
    const String folder = scene && scene->window ? scene->window->userDataFolder() : String("");
    applyColourStyle(this, folder, colours);
}

void QTZ_ApplicationWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (statusPopup && statusPopup->isVisible())
        statusPopup->resizeEvent(event);
}
