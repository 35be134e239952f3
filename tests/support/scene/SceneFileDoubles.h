#pragma once

// Doubles for the tests of saving, opening and autosave: a main window that
// keeps the start texts of its file dialogs, and a writer and reader of a
// tiny stand-in format, registered for "zrb" while a FakeFormats lives.
//
// The stand-in file is the text "ZARNTEST <n>\n": a scene of n cubes. The
// reader gives n pooled cubes; for "ZARNTEST HALF\n" it makes one cube and
// then fails, as a reader that breaks half-way through does.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace zarn::test {

class DialogWindow : public FakeApplicationWindow
{
public:
    std::vector<std::string> saveStarts;
    std::vector<std::string> openStarts;
    std::vector<int> dialogTypeCounts; // entries of each dialog's type list

    String getOpenFileName(const String& title, const String& start, const Array<String>& types) override
    {
        openStarts.push_back(start.text());
        dialogTypeCounts.push_back(types.count);
        return FakeApplicationWindow::getOpenFileName(title, start, types);
    }
    String getSaveFileName(const String& title, const String& start, const Array<String>& types) override
    {
        saveStarts.push_back(start.text());
        dialogTypeCounts.push_back(types.count);
        return FakeApplicationWindow::getSaveFileName(title, start, types);
    }
};

struct FakeFormats {
    bool failWrites = false;
    bool selectedOnlySeen = false;
    int writes = 0;
    int reads = 0;

    FakeFormats()
    {
        registerSceneWriter(
            "zrb", [this](std::FILE* file, const String&, Scene& scene, bool selectedOnly, String& reason) {
                ++writes;
                selectedOnlySeen = selectedOnly;
                if (failWrites) {
                    std::fputs("partial", file);
                    reason = "The disk is full";
                    return false;
                }
                const int proxies = int(scene.objectManager->uvShapes.count);
                return std::fprintf(file, "ZARNTEST %d\n", int(scene.objectManager->allShapes.count) - proxies) > 0;
            });
        registerSceneReader("zrb", [this](const String& path, Scene&, SceneContents& contents, String& reason) {
            ++reads;
            char text[64] = {0};
            std::FILE* file = std::fopen(path.text(), "rb");
            if (!file) {
                reason = std::strerror(errno);
                return false;
            }
            const size_t got = std::fread(text, 1, sizeof text - 1, file);
            std::fclose(file);
            text[got] = 0;
            int count = 0;
            const bool half = std::strncmp(text, "ZARNTEST HALF", 13) == 0;
            if (!half && std::sscanf(text, "ZARNTEST %d", &count) != 1) {
                reason = "Not a test scene";
                return false;
            }
            for (int i = 0; i < (half ? 1 : count); ++i)
                contents.shapes.append(shapetest::makeCube(float(i + 1)).release());
            if (half)
                reason = "The file ends early";
            return !half;
        });
    }
    ~FakeFormats()
    {
        registerSceneWriter("zrb", SceneWriter());
        registerSceneReader("zrb", SceneReader());
    }
    FakeFormats(const FakeFormats&) = delete;
    FakeFormats& operator=(const FakeFormats&) = delete;
};

} // namespace zarn::test
