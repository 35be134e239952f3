// The render operations of the SelectionBuffer: which shapes and meshes a
// render draws; the picture itself comes from the installed drawing.
#include "scene/selection/SelectionBuffer.h"

#include "scene/display/SceneDrawing.h"

// Each shape becomes an entry without a mesh, in list order. The mode code and the occluders pass
// through unchanged, unlike in renderMeshes.
void SelectionBuffer::render(const Array<Shape*>& shapes, const Array<Shape*>& occluders, int modeCode,
                             Viewport* viewport)
{
    Array<PickEntry> entries;
    for (int32_t i = 0; i < shapes.count; ++i)
        entries.append(PickEntry{shapes[i], nullptr});
    renderEntries(entries, occluders, modeCode, viewport);
}

void SelectionBuffer::renderMeshes(const Array<Shape*>& owners, const Array<InnerShape*>& meshes, int modeCode,
                                   Viewport* viewport)
{
    Array<PickEntry> entries;
    // An owner and its mesh share an index, so the loop stops at the shorter list: with 3 owners
    // and 2 meshes, the third owner is not drawn.
    for (int32_t i = 0; i < owners.count && i < meshes.count; ++i)
        entries.append(PickEntry{owners[i], meshes[i]});
    // Mode 3 is kept and every other code becomes 2, so a caller passing 0 gets the same render as
    // renderMeshFaces. No occluders take part.
    renderEntries(entries, Array<Shape*>(), modeCode == 3 ? 3 : 2, viewport);
}

void SelectionBuffer::renderMeshFaces(const Array<Shape*>& owners, const Array<InnerShape*>& meshes, Viewport* viewport)
{
    renderMeshes(owners, meshes, 2, viewport);
}

void SelectionBuffer::renderEntries(const Array<PickEntry>& entries, const Array<Shape*>& occluders, int modeCode,
                                    Viewport* viewport)
{
    sceneDrawing().renderSelectionBuffer(*this, entries, occluders, modeCode, viewport);
}
