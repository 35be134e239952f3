// Autosave: after a command, once the interval has run out, the whole scene
// goes into "Autosaves/save0.zrb" of the user data folder, the older ones
// moving up to save9.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "scene/commands/ComID.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/ZarnWindow.h"

namespace {

constexpr int32_t autosaveFileCount = 10;

String autosaveName(const String& folder, int32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "save%i.zrb", number);
    return folder + name;
}

} // namespace

int64_t SceneApplicationManager::calendarSeconds() const
{
    return calendarClock ? calendarClock() : int64_t(std::time(nullptr));
}

void SceneApplicationManager::commandExecuted(int, int)
{
    const int32_t minutes = getIntOption(ComID::GeneralSettings, "Minutes To Autosave");
    if (minutes == 0 || !appWindow)
        return;
    const int64_t now = calendarSeconds();
    const float elapsed = float(double(now - lastAutosaveTime) / 60.0);
    if (!(elapsed > float(minutes)))
        return;
    lastAutosaveTime = now;

    // write beside the autosaves first, so that a failure keeps every one
    const String folder = appWindow->userDataFolder() + "Autosaves/";
    const String staging = folder + "saving.zrb";
    appWindow->showStatusMessage(String("Autosaving..."));
    String reason;
    if (!writeSceneFile(staging, false, reason)) {
        const String text = String("Autosave failed: ") + reason;
        appWindow->showStatusMessage(text);
        appWindow->showStatusPopup(text);
        return;
    }

    // then the older ones move up, the oldest going
    std::remove(autosaveName(folder, autosaveFileCount - 1).text());
    for (int32_t i = autosaveFileCount - 2; i >= 0; --i)
        std::rename(autosaveName(folder, i).text(), autosaveName(folder, i + 1).text());
    if (std::rename(staging.text(), autosaveName(folder, 0).text()) != 0) {
        const String text = String("Autosave failed: ") + std::strerror(errno);
        appWindow->showStatusMessage(text);
        appWindow->showStatusPopup(text);
        return;
    }
    appWindow->showStatusMessage(String("Autosaved"));
}
