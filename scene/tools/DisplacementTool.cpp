/*
 * Owns a list of brushes and one current pointer into it, settled on demand: currentBrush takes
 * the first brush, making one if needed.
 */
#include "scene/tools/DisplacementTool.h"

DisplacementTool::~DisplacementTool()
{
    deleteBrushes();
}

BrushSettings* DisplacementTool::currentBrush()
{
    if (!current) {
        if (brushes.count == 0)
            brushes.append(new BrushSettings());
        current = brushes[0];
        current->isCurrent = true;
    }
    return current;
}

void DisplacementTool::addBrush(BrushSettings* brush) { brushes.appendUnique(brush); }

void DisplacementTool::setCurrentBrush(BrushSettings* brush)
{
    if (current)
        current->isCurrent = false;
    addBrush(brush);
    current = brush;
    if (brush)
        brush->isCurrent = true;
}

void DisplacementTool::deleteBrushes()
{
    // The list and current are both cleared after the deletes, so the tool can be filled again.
    for (int32_t i = 0; i < brushes.count; ++i)
        delete brushes[i];
    brushes.clear();
    current = nullptr;
}
