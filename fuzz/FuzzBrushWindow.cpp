// The brush editor's Load and Import on arbitrary bytes: the file is read
// through the editor, which rebuilds its grid with the brushes' pictures.
// Every button shows the tool's brush of its place, the curve editor holds
// the current brush's curve, and a drag on it edits that curve alone.
#include <cstdint>
#include <cstdlib>

#include "InterfaceQt/QTZ_BrushWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "draw/Drawing.h"
#include "fuzz/FuzzEditorFrame.h"
#include "fuzz/FuzzSupport.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/BrushTool.h"
#include "sculpt/DisplacementTool.h"

namespace {

void checkGrid(QTZ_BrushWindow* editor, BrushTool* tool)
{
    const Array<BrushSettings*>& brushes = tool->brushes;
    if (editor->brushButtons.count != brushes.count || !editor->brush || editor->brush != tool->current)
        std::abort();
    for (int32_t i = 0; i < brushes.count; ++i)
        if (editor->brushButtons[i]->brush != brushes[i])
            std::abort();
    if (editor->curveEditor->curve != editor->brush->curve)
        std::abort();
    // a drag over the editor reads and writes only the points the curve has
    editor->curveEditor->onCurveEdit(80, 10, true);
    editor->curveEditor->onCurveEdit(20, 70);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    installDisplacementTool();
    installDrawing();
    static FuzzEditorFrame<QTZ_BrushWindow> frame;
    BrushTool* tool = frame.scene->toolManager->displacementTool;
    const std::filesystem::path path = fuzzScratchFolder() / "brushes.zrp";
    writeFuzzInput(path, data, size);

    frame.answer(path.string());
    frame.editor->onLoadButton();
    checkGrid(frame.editor, tool);
    frame.answer(path.string());
    frame.editor->onImportButton();
    checkGrid(frame.editor, tool);
    frame.editor->updateFields();
    return 0;
}
