#pragma once

#include <QStringList>

#include "core/String.h"

class QComboBox;
class Scene;
class SceneApplicationManager;

// The preference-file steps of the settings editors that keep one group in
// a "zrp" file and list the presets of their own folder.

// The application's presets folder + title + "/"; "" without an application.
QString presetFolderOf(const Scene* scene, const String& title);

// The file chosen in the open dialog (save false) or the save dialog titled
// title, for a preference file; "" when none was chosen.
String askPreferenceFile(SceneApplicationManager* application, const char* title, bool save);

// Reads path with load; a file it cannot read is reported by name. An empty
// path reads nothing.
void loadPreferenceFile(SceneApplicationManager* application, const String& path,
                        bool (SceneApplicationManager::*load)(const String&));

// After entry choice of a presets list: the list shows "Presets" again, the
// views are marked for a redraw and the user is asked whether to overwrite
// the current settings. The chosen preset's file when the answer is Yes and
// the entry has one, else "".
String confirmedPreset(Scene* scene, QComboBox* presets, const QStringList& presetPaths, int choice);
