// The Scene record: its managers, their notification order and the press
// chain.

#include <gtest/gtest.h>

#include "scene/ReferenceManipulator.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneDisplayManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "scene/SceneToolManager.h"
#include "tests/support/FakeApplicationWindow.h"

TEST(SceneRecord, BuildsSixManagersInNotificationOrder)
{
    FakeApplicationWindow window;
    Scene scene(&window);
    EXPECT_EQ(scene.window, &window);
    ASSERT_EQ(scene.managers.count, 6);
    EXPECT_EQ(scene.managers[0], scene.displayManager);
    EXPECT_EQ(scene.managers[1], scene.commandManager);
    EXPECT_EQ(scene.managers[2], scene.objectManager);
    EXPECT_EQ(scene.managers[3], scene.selectionManager);
    EXPECT_EQ(scene.managers[4], scene.toolManager);
    EXPECT_EQ(scene.managers[5], scene.applicationManager);
    EXPECT_EQ(scene.keyCommand, 150);
    EXPECT_EQ(scene.heldKeyCommand, 150);
    EXPECT_FALSE(scene.mousePressPending);
    EXPECT_EQ(scene.selectionManager->mode, SelectionMode::Object);
    EXPECT_EQ(currentScene, nullptr);
    scene.startUp();
    EXPECT_EQ(currentScene, &scene);
}

TEST(SceneRecord, CurrentSceneClearedWithTheRecord) { EXPECT_EQ(currentScene, nullptr); }
