// The keyboard editor's Load on arbitrary bytes: the file is read through
// the editor, which fills its list again. Every shortcut keeps a
// ModifierCode of 0 to 7, and every listed command shows its first one.
#include <cstdint>
#include <cstdlib>

#include "InterfaceQt/QTZ_ShortcutWindow.h"
#include "fuzz/FuzzEditorFrame.h"
#include "fuzz/FuzzSupport.h"
#include "scene/options/InputBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEditorFrame<QTZ_ShortcutWindow> frame;
    const std::filesystem::path path = fuzzScratchFolder() / "keys.zrp";
    writeFuzzInput(path, data, size);
    frame.answer(path.string());
    frame.editor->onLoadButton();

    const InputBindings* bindings = frame.scene->applicationManager->inputBindings;
    for (int32_t i = 0; i < bindings->shortcuts.count; ++i)
        if (bindings->shortcuts[i].modifiers < 0 || bindings->shortcuts[i].modifiers > 7)
            std::abort();
    QTZ_ShortcutList* list = frame.editor->commandList;
    for (int i = 0; i < list->count(); ++i) {
        const QTZ_ShortcutItem* item = static_cast<const QTZ_ShortcutItem*>(list->item(i));
        int32_t key = -1;
        for (int32_t s = 0; s < bindings->shortcuts.count; ++s)
            if (bindings->shortcuts[s].comID == item->comID) {
                key = bindings->shortcuts[s].key;
                break;
            }
        if (item->key != key || (key == -1 && item->text() != item->label))
            std::abort();
    }
    return 0;
}
