// The button editor's Load on arbitrary bytes: the file is read through the
// editor, which fills its tree and lays the buttons out. Every button ends
// with a comID that loading keeps, and the tree shows every page with its
// buttons.
#include <cstdint>
#include <cstdlib>

#include <QTreeWidget>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_ButtonsWindow.h"
#include "InterfaceQt/QTZ_FloatingButton.h"
#include "fuzz/FuzzEditorFrame.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The core-side window: the pages go to the real main window.
class PagesWindow : public FakeApplicationWindow
{
public:
    QTZ_ApplicationWindow* main = nullptr;
    PagesWindow() { userData = (fuzzScratchFolder() / "data").string() + "/"; }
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

// The real main window of the scene, which holds the pages.
QMainWindow* makeMain(Scene* scene, PagesWindow& fake)
{
    fake.main = new QTZ_ApplicationWindow(scene);
    fake.main->resize(800, 600);
    return fake.main;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEditorFrame<QTZ_ButtonsWindow, PagesWindow> frame(makeMain);
    const std::filesystem::path path = fuzzScratchFolder() / "buttons.zrp";
    writeFuzzInput(path, data, size);
    frame.answer(path.string());
    frame.editor->loadButtonPressed();

    QTZ_ApplicationWindow* main = frame.fake.main;
    const Array<ButtonPage*>& pages = main->buttonPages;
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
    if (pages.count > 0 && pages.indexOf(main->currentButtonPage) < 0)
        std::abort();
    return 0;
}
