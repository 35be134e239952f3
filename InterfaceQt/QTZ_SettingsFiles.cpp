/*
 * Works out where a settings editor's presets live, asks for preference files and loads them. An
 * empty path stands for no choice: the asking functions return it and loadPreferenceFile then does
 * nothing, so callers can chain the two without a test.
 */
#include "InterfaceQt/QTZ_SettingsFiles.h"

#include <QComboBox>

#include "scene/application/FileTypes.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/ZarnWindow.h"

QString presetFolderOf(const Scene* scene, const String& title)
{
    if (!scene || !scene->applicationManager)
        return QString();
    return QString::fromUtf8((scene->applicationManager->presetsFolderPath() + title + "/").text());
}

String askPreferenceFile(SceneApplicationManager* application, const char* title, bool save)
{
    Array<String> types;
    preferenceFileTypes(types);
    if (save)
        return application->askSaveFileName(String(title), types, String(""), String(""));
    return application->askOpenFileName(String(title), types, String(""));
}

void loadPreferenceFile(SceneApplicationManager* application, const String& path,
                        bool (SceneApplicationManager::*load)(const String&))
{
    if (!path.isEmpty() && !(application->*load)(path))
        application->reportUnreadablePreferenceFile(path);
}

String confirmedPreset(Scene* scene, QComboBox* presets, const QStringList& presetPaths, int choice)
{
    presets->setCurrentIndex(0);
    scene->applicationManager->needsRedrawFlag = true;
    const int answer =
        scene->window->messageBox(String("Loading a preset will overwrite current settings.  Continue?"), false);
    // Entry 0 is the list's heading, so entry n belongs to path n - 1: with three paths, choice 3
    // reads index 2 and choice 4 gives "". The choice must be at least 1.
    if (answer == 1 && choice - 1 < presetPaths.size())
        return String(presetPaths[choice - 1].toUtf8().constData());
    return String("");
}
