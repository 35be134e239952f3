#include "scene/tools/DisplacementTool.h"

BrushSettings::BrushSettings() : name("New Brush") { }

void BrushSettings::loadImage(const String& path)
{
    if (hasImage && image.path == path)
        return;
    Bitmap loaded(path);
    hasImage = loaded.pixels != nullptr;
    image.swap(loaded);
}

DisplacementTool::DisplacementTool()
{
    operations.append(new DisplacementPush());
    operations.append(new DisplacementSmooth());
    operations.append(new DisplacementFlatten());
    operations.append(new DisplacementSmudge());
    operations.append(new DisplacementMove());
    operations.append(new DisplacementPinch());
}

DisplacementTool::~DisplacementTool()
{
    deleteBrushes();
    for (int32_t i = 0; i < operations.count; ++i)
        delete operations[i];
}

BrushSettings* DisplacementTool::currentBrush()
{
    if (!current) {
        if (brushes.count == 0)
            brushes.append(new BrushSettings());
        current = brushes[0];
    }
    return current;
}

void DisplacementTool::addBrush(BrushSettings* brush) { brushes.appendUnique(brush); }

void DisplacementTool::setCurrentBrush(BrushSettings* brush)
{
    addBrush(brush);
    current = brush;
}

void DisplacementTool::deleteBrushes()
{
    for (int32_t i = 0; i < brushes.count; ++i)
        delete brushes[i];
    brushes.clear();
    current = nullptr;
}
