// The button editor's Load on arbitrary bytes: the file is read through the
// editor, which fills its tree and lays the buttons out. Every button ends
// with a comID that loading keeps, and the tree shows every page with its
// buttons.
#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QTreeWidget>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_ButtonsWindow.h"
#include "InterfaceQt/QTZ_FloatingButton.h"
#include "fuzz/FuzzSupport.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// The core-side window: the pages go to the real main window.
class PagesWindow : public FakeApplicationWindow
{
public:
    QTZ_ApplicationWindow* main = nullptr;
    void loadButtonPages(PrefGroup* group, const String& folder) override
    {
        if (main)
            main->loadButtonPages(group, folder);
    }
    void saveButtonPages(PrefGroup* group) override
    {
        if (main)
            main->saveButtonPages(group);
    }
};

// The editor on a bare main window without a display, made once.
struct Frame {
    PagesWindow fake;
    Scene* scene = nullptr;
    QTZ_ApplicationWindow* main = nullptr;
    QTZ_ButtonsWindow* editor = nullptr;

    Frame()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        fake.defaultAnswer = 1;
        fake.userData = (fuzzScratchFolder() / "data").string() + "/";
        scene = new Scene(&fake);
        scene->applicationManager->buildOptionTable();
        main = new QTZ_ApplicationWindow(scene);
        main->resize(800, 600);
        fake.main = main;
        editor = new QTZ_ButtonsWindow(main, scene);
        editor->onOpen();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Frame frame;
    const std::filesystem::path path = fuzzScratchFolder() / "buttons.zrp";
    writeFuzzInput(path, data, size);
    frame.fake.openFileAnswer = path.string();
    frame.fake.messages.clear();
    frame.editor->loadButtonPressed();

    const Array<ButtonPage*>& pages = frame.main->buttonPages;
    QTreeWidget* tree = frame.editor->tree;
    if (tree->topLevelItemCount() != pages.count)
        std::abort();
    for (int32_t p = 0; p < pages.count; ++p) {
        if (tree->topLevelItem(p)->childCount() != pages[p]->buttons.count)
            std::abort();
        for (int32_t b = 0; b < pages[p]->buttons.count; ++b) {
            const int32_t comID = pages[p]->buttons[b]->comID;
            if (loadedButtonComID(comID) != comID)
                std::abort();
        }
    }
    if (pages.count > 0 && pages.indexOf(frame.main->currentButtonPage) < 0)
        std::abort();
    return 0;
}
