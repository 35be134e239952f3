/*
 * Nulls both outputs of a pick or an id lookup, so a caller's old pointers never pass for a hit;
 * rendering draws nothing and collecting appends no ids.
 */
#include "scene/SelectionBuffer.h"

void SelectionBuffer::render(const Array<Shape*>&, const Array<Shape*>&, int, Viewport*) {}

void SelectionBuffer::pickAt(int, int, Geometry*& element, Shape*& shape) const
{
    element = nullptr;
    shape = nullptr;
}

void SelectionBuffer::collectIdsInRect(int, int, int, int, Array<uint32_t>&) const {}

void SelectionBuffer::decodeId(uint32_t, Shape*& shape, Geometry*& element) const
{
    shape = nullptr;
    element = nullptr;
}
