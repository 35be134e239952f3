/*
 * Gives each test a scene of its own. SetUp puts the fake bookmark hooks and the scratch folder in
 * place before it builds the scene, fills the option table and starts up, so code run on the way
 * already meets the fakes. The hooks are a global shared with other tests, which is why they are
 * saved and put back.
 */
#pragma once

// A started scene with its option table on a DialogWindow whose user data
// folder is a fresh temporary folder, and fake bookmarks: each new bookmark
// is "bookmark <n>", n counting the bookmarks made.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene/application/BookmarkHooks.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/scene/SceneFileDoubles.h"

namespace zarn::test {

inline int bookmarksMade = 0;

inline Array<unsigned char> fakeBookmark(const String&)
{
    // The counter goes up before it is used, so the first bookmark is "bookmark 1": 10 bytes, with
    // no closing zero.
    const std::string text = "bookmark " + std::to_string(++bookmarksMade);
    Array<unsigned char> bytes;
    for (char c : text)
        bytes.append(static_cast<unsigned char>(c));
    return bytes;
}

inline std::string bookmarkString(const Array<unsigned char>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data), size_t(bytes.count));
}

class SceneFileTest : public ::testing::Test
{
protected:
    ScratchFolder folder;
    DialogWindow window;
    BookmarkHooks savedHooks = bookmarkHooks;
    std::unique_ptr<Scene> scene;
    SceneApplicationManager* app = nullptr;
    UndoStack* undo = nullptr;

    void SetUp() override
    {
        bookmarksMade = 0;
        bookmarkHooks = BookmarkHooks();
        bookmarkHooks.make = fakeBookmark;
        window.userData = folder.path().string() + "/";
        scene.reset(new Scene(&window));
        app = scene->applicationManager;
        undo = &scene->commandManager->modelUndoStack;
        app->buildOptionTable();
        scene->startUp();
        // Drops what building and start-up recorded here, so a test finds its own texts first;
        // popups are not cleared.
        window.statusTexts.clear();
        window.titles.clear();
    }
    void TearDown() override
    {
        // The scene goes while its window and the fake hooks still stand; app and undo dangle from
        // here on.
        scene.reset();
        bookmarkHooks = savedHooks;
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    Shape* addCube(float size = 1.0f)
    {
        Shape* shape = shapetest::makeCube(size).release();
        scene->objectManager->addShape(shape);
        return shape;
    }
    std::vector<std::string> recentFiles() const
    {
        std::vector<std::string> list;
        for (int32_t i = 0; i < app->recentFiles.count; ++i)
            list.push_back(app->recentFiles[i].text());
        return list;
    }
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
};

} // namespace zarn::test
