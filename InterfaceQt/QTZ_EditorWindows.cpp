/*
 * Holds what the scene's editor windows share: saving and restoring whether a collapsible section
 * is open, and refilling a preset list from the folder that the window's title selects.
 */
#include "InterfaceQt/QTZ_EditorWindows.h"

#include "InterfaceQt/QTZ_SettingsFiles.h"
#include "InterfaceQt/QTZ_Widgets.h"

QTZ_EditorWindow::QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* owner)
    : QTZ_Window(mainWindow, title), scene(owner)
{
}

void QTZ_EditorWindow::getVisiblePortion(Array<bool>& states)
{
    if (sectionHeader)
        states.append(sectionHeader->sectionShown());
}

void QTZ_EditorWindow::setVisiblePortion(const Array<bool>& states)
{
    // An empty array expands the section.
    if (sectionHeader)
        sectionHeader->setExpanded(states.count == 0 || states[0]);
}

QString QTZ_PresetWindow::presetFolder() const { return presetFolderOf(scene, windowTitleText); }

void QTZ_PresetWindow::fillPresets() { presetPaths = fillPresetList(presetsBox, presetFolder()); }
