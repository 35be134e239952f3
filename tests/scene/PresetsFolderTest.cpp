// The option presets live under the user data folder's preferences.

#include <gtest/gtest.h>

#include <memory>

#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/FakeApplicationWindow.h"

// Compares the presets path built from a fake window's user data folder with the expected text,
// then asks again for a scene that has no window.
TEST(PresetsFolder, UnderThePreferencesOfTheUserDataFolder)
{
    FakeApplicationWindow window;
    window.userData = "/home/user/.local/share/Zarn/2.5/";
    std::unique_ptr<Scene> scene(new Scene(&window));
    EXPECT_EQ(scene->applicationManager->presetsFolderPath(),
              String("/home/user/.local/share/Zarn/2.5/Preferences/Presets/"));

    // With a null window there is no folder to build on, so this call must be answered without
    // reading through the pointer.
    std::unique_ptr<Scene> windowless(new Scene(nullptr));
    EXPECT_EQ(windowless->applicationManager->presetsFolderPath(), String(""));
}
