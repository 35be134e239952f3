#pragma once

#include <cstdint>

#include "core/Array.h"

class Viewport;

// One to four viewports with one of them active. The layout owns its
// viewports: they are made for it and deleted with it.
class ViewportLayout
{
public:
    Viewport* activeViewport = nullptr; // receives commands, navigation, tool drawing
    Array<Viewport*> viewports;         // in creation order
    int32_t layoutIndex = 0;            // 0 to 5

    ViewportLayout() = default;
    virtual ~ViewportLayout();

    ViewportLayout(const ViewportLayout&) = delete;
    ViewportLayout& operator=(const ViewportLayout&) = delete;

    // Lays every viewport out for a width x height view, in order.
    virtual void layout(int width, int height);
    // Appends the viewport, which becomes the active one; the layout owns it.
    void addViewport(Viewport* viewport);
};
