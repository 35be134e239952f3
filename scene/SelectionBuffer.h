#pragma once

#include <cstdint>

#include "core/Array.h"

class Geometry;
class Shape;
class Viewport;

// The off-screen buffer that draws elements in identifying colours for
// picking in the active viewport. So far its least form: it has its size
// and renders and picks nothing; the selection subsystem fills it in.
class SelectionBuffer
{
public:
    int32_t width = 1024;
    int32_t height = 512;

    SelectionBuffer() = default;
    SelectionBuffer(const SelectionBuffer&) = delete;
    SelectionBuffer& operator=(const SelectionBuffer&) = delete;

    // Renders the elements of the mode code (0 vertices, 1 edges, 2 faces,
    // 3 all components, 4 objects) of shapes with the occluders in id 0.
    void render(const Array<Shape*>& shapes, const Array<Shape*>& occluders, int modeCode, Viewport* viewport);
    // The element and its shape under one pixel; both null when none.
    void pickAt(int x, int y, Geometry*& element, Shape*& shape) const;
    // Appends the ids read inside the rectangle, a run of equal pixels once.
    void collectIdsInRect(int x1, int y1, int x2, int y2, Array<uint32_t>& ids) const;
    // The shape and element of an id; both null for an id of no element.
    void decodeId(uint32_t id, Shape*& shape, Geometry*& element) const;
};
