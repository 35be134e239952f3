/*
 * Hands one view size to each viewport in creation order, makes the newest viewport the active one
 * and deletes them all at the end.
 */
#include "scene/display/ViewportLayout.h"

#include "scene/display/Viewport.h"

ViewportLayout::~ViewportLayout()
{
    for (int32_t i = 0; i < viewports.count; ++i)
        delete viewports[i];
}

void ViewportLayout::layout(int width, int height)
{
    for (int32_t i = 0; i < viewports.count; ++i)
        viewports[i]->layout(width, height);
}

void ViewportLayout::addViewport(Viewport* viewport)
{
    viewports.append(viewport);
    activeViewport = viewport;
}
