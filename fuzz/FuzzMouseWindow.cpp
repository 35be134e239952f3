// The mouse editor's Load on arbitrary bytes: the file is read through the
// editor, which sets its boxes again. Every mouse entry ends as -1 or a
// bindable command (0-312, 9000-9014), and every box shows its entry's
// command or no entry.
#include <cstdint>
#include <cstdlib>

#include <QComboBox>

#include "InterfaceQt/QTZ_MouseWindow.h"
#include "fuzz/FuzzEditorFrame.h"
#include "fuzz/FuzzSupport.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEditorFrame<QTZ_MouseWindow> frame;
    const std::filesystem::path path = fuzzScratchFolder() / "mouse.zrp";
    writeFuzzInput(path, data, size);
    frame.answer(path.string());
    frame.editor->onLoadButton();

    const InputBindings* bindings = frame.scene->applicationManager->inputBindings;
    for (int32_t i = 0; i < InputBindings::mouseEntryCount; ++i) {
        const int32_t comID = bindings->mouseCommand[i];
        if (comID != -1 && !(comID >= 0 && comID <= lastMainComID) &&
            !(comID >= ComID::NoMouseBinding && comID <= lastMouseComID))
            std::abort();
    }
    for (int cell = 0; cell < QTZ_MouseWindow::cellCount; ++cell) {
        const QComboBox* box = frame.editor->combos[cell];
        const int32_t comID = bindings->mouseCommand[QTZ_MouseWindow::cellEntry[cell]];
        if (box->currentIndex() >= 0 && box->currentText() != QString::fromUtf8(commandName(comID)))
            std::abort();
    }
    return 0;
}
