/*
 * Keeps the owned brush list and the two pointers into it, current and previousBrush, in step.
 * Removing the current brush only clears the pointer; the next currentBrush call then picks the
 * first listed brush or makes one.
 */
#include "scene/tools/BrushTool.h"

BrushTool* (*displacementToolFactory)() = nullptr;

BrushTool::~BrushTool() { deleteBrushes(); }

BrushSettings* BrushTool::currentBrush()
{
    if (!current) {
        if (brushes.count == 0) {
            auto* first = new BrushSettings();
            first->screenRadius = 100.0f;
            brushes.append(first);
        }
        current = brushes[0];
        current->isCurrent = true;
    }
    return current;
}

void BrushTool::addBrush(BrushSettings* brush) { brushes.appendUnique(brush); }

void BrushTool::setCurrentBrush(BrushSettings* brush)
{
    if (current)
        current->isCurrent = false;
    addBrush(brush);
    previousBrush = current;
    current = brush;
    if (brush)
        brush->isCurrent = true;
}

void BrushTool::removeBrush(BrushSettings* brush)
{
    if (!brush || brushes.indexOf(brush) < 0)
        return;
    // The list and both pointers let go of the brush before it is deleted, so none is left
    // pointing at freed memory.
    brushes.removeValue(brush);
    if (current == brush)
        current = nullptr;
    if (previousBrush == brush)
        previousBrush = nullptr;
    delete brush;
}

void BrushTool::deleteBrushes()
{
    for (int32_t i = 0; i < brushes.count; ++i)
        delete brushes[i];
    brushes.clear();
    current = nullptr;
    previousBrush = nullptr;
}
