#pragma once

#include <cstdint>

#include <QStringList>

#include "InterfaceQt/QTZ_Window.h"
#include "core/Array.h"
#include "core/String.h"

class QTZ_ComboBox;
class QTZ_HideButton;
class Scene;

// An editor window of the scene: a titled window that keeps the Scene
// record; each editor builds its own widgets into it.
class QTZ_EditorWindow : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    bool built = false; // the widgets are made
    // The header of the editor's collapsible section, where it has one.
    QTZ_HideButton* sectionHeader = nullptr;

    QTZ_EditorWindow(QMainWindow* mainWindow, const String& title, Scene* scene);

    // One value, whether the section is shown; nothing without a section.
    void getVisiblePortion(Array<bool>& states) override;
    void setVisiblePortion(const Array<bool>& states) override;
};

// A settings editor with Load, Save and a list of the presets in its folder.
class QTZ_PresetWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTZ_ComboBox* presetsBox = nullptr;
    int32_t presetIndex = 0; // written by presetsBox
    QStringList presetPaths; // the file of each listed preset, from entry 1

    using QTZ_EditorWindow::QTZ_EditorWindow;

    // The presets folder + the window title + "/".
    QString presetFolder() const;

protected:
    // The presets box lists the presets of the folder again.
    void fillPresets();
};
