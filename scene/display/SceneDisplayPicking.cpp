// Geometry picking of the display manager: the visible-only answer from the
// SelectionBuffer and the decoding of GL_SELECT hit records; the GL_SELECT
// pass itself goes to the installed drawing.
#include "scene/display/SceneDisplayManager.h"

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/display/SceneDisplayHelpers.h"
#include "scene/display/SceneDrawing.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"

namespace {

// A hit record with three names: name count, minimum and maximum depth,
// then the names.
constexpr int32_t pickNameLevels = 3;

} // namespace

// Has to be paired with restorePreviousShadeModes on the same shapes, as update does around its
// rendering.
void switchToWireframe(const Array<Shape*>& shapes)
{
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->setShadeMode(ShadeMode::Wireframe);
}

void restorePreviousShadeModes(const Array<Shape*>& shapes)
{
    // The earlier mode sits in the display bits selected by the mask; the shift brings it down to
    // a plain mode number, so masked bits of 4096 give mode 2.
    for (int32_t i = 0; i < shapes.count; ++i)
        shapes[i]->setShadeMode((shapes[i]->display & DisplayFlags::PreviousShadeModeMask) >> 11);
}

// Turns GL_SELECT records into elements. The buffer must hold count complete records; a negative
// count, which OpenGL reports on overflow, adds nothing.
void decodePickHits(int count, const int32_t* buffer, const Array<Shape*>& shapes, Array<Geometry*>& result)
{
    const int32_t* record = buffer;
    for (int hit = 0; hit < count; ++hit) {
        const int32_t names = record[0];
        if (names == pickNameLevels) {
            // The three names follow the count and the two depths: the selection mode, the index
            // into shapes and the index of the element in that shape. Both indices are checked
            // against the current arrays, and a record that does not fit is dropped. Object mode
            // ignores the last name.
            const int32_t mode = record[3];
            const int32_t s = record[4];
            const int32_t j = record[5];
            Shape* shape = s >= 0 && s < shapes.count ? shapes[s] : nullptr;
            if (shape) {
                if (mode == SelectionMode::Vertex && j >= 0 && j < shape->vertices.count)
                    result.append(shape->vertices[j]);
                else if (mode == SelectionMode::Edge && j >= 0 && j < shape->edges.count)
                    result.append(shape->edges[j]);
                else if (mode == SelectionMode::Face && j >= 0 && j < shape->faces.count)
                    result.append(shape->faces[j]);
                else if (mode == SelectionMode::Object)
                    result.append(shape);
            }
        }
        // Records vary in length, so even a skipped one has to be stepped over by its own count:
        // three names take 6 entries, none take 3.
        record += 3 + (names > 0 ? names : 0);
    }
}

void SceneDisplayManager::pickRegion(int x1, int y1, int x2, int y2, Array<Geometry*>& result, bool through,
                                     bool refresh)
{
    if (through) {
        pickThrough(x1, y1, x2, y2, result);
        return;
    }
    // Without a refresh the answer comes from whatever the last update rendered.
    if (refresh)
        update();
    // A region without extent is a click. It adds to result without emptying it, the element first
    // and then its shape.
    if (x1 == x2 && y1 == y2) {
        Geometry* element = nullptr;
        Shape* shape = nullptr;
        selectionBuffer->pickAt(x2, y2, element, shape);
        if (element && shape) {
            result.append(element);
            result.append(shape);
        }
        return;
    }
    Array<uint32_t> ids;
    selectionBuffer->collectIdsInRect(x1, y1, x2, y2, ids);
    // A real rectangle replaces the content of result, and here each pair starts with the shape.
    // Identifiers that do not decode to both parts are left out.
    result.clear();
    for (int32_t i = 0; i < ids.count; ++i) {
        Shape* shape = nullptr;
        Geometry* element = nullptr;
        selectionBuffer->decodeId(ids[i], shape, element);
        if (shape && element) {
            result.append(shape);
            result.append(element);
        }
    }
}

void disableFaceCulling() { sceneDrawing().disableFaceCulling(); }

void SceneDisplayManager::pickThrough(int x1, int y1, int x2, int y2, Array<Geometry*>& result)
{
    sceneDrawing().pickThrough(*this, x1, y1, x2, y2, result);
}
