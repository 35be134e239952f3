// The picking side of the SelectionBuffer: decoding identifiers and reading
// the memory copy. The drawing is in SelectionBufferRender.cpp.
#include "scene/selection/SelectionBuffer.h"

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

// Answers picks from the pixel copy and identifier ranges of the last render. A window position is
// scaled to a buffer pixel, its three colour bytes form an identifier, and the ranges turn that
// into a shape and an element; region picks do the same for each identifier collected. Before the
// first render stride and rows are 0, so picks find nothing. Elements are looked up by index in
// the meshes as they are now, so those must not change between render and pick.
SelectionBuffer::SelectionBuffer()
{
    std::puts("creating selection buffer");
    idPixels = new uint8_t[pixelBytes]();
    savedPixels = new uint8_t[pixelBytes]();
}

SelectionBuffer::~SelectionBuffer()
{
    delete[] idPixels;
    delete[] savedPixels;
}

void SelectionBuffer::growIdRanges() { idRanges.grow(); }

// Ranges have to arrive with rising endId, because decoding stops at the first end above the
// identifier.
void SelectionBuffer::appendRange(Shape* shape, int32_t endId, InnerShape* mesh)
{
    if (idRanges.count >= idRanges.capacity)
        growIdRanges();
    IdRange entry;
    entry.shape = shape;
    entry.endId = endId;
    entry.mesh = mesh;
    idRanges.append(entry);
}

void SelectionBuffer::decodeId(uint32_t id, Shape*& shape, Geometry*& element) const
{
    shape = nullptr;
    element = nullptr;
    if (id == 0)
        return;
    const int64_t n = int64_t(id);
    // With whole shapes the identifier is the entry's own index; entry 0 is the null one, so the
    // first shape has identifier 1.
    if (drawnCode == 4) {
        if (n < idRanges.count) {
            shape = idRanges[int32_t(n)].shape;
            element = shape;
        }
        return;
    }
    // Starts at 1 so that the entry before always exists. With ends 1, 9 and 21, identifier 12
    // stops at the third entry and has index 12 - 9 = 3; identifier 9 is index 0 of that same
    // entry.
    int32_t k = 1;
    while (k < idRanges.count && idRanges[k].endId <= n)
        ++k;
    if (k >= idRanges.count)
        return;
    Shape* owner = idRanges[k].shape;
    const int64_t index = n - idRanges[k - 1].endId;
    if (!owner || index < 0)
        return;
    int kind = drawnCode;
    // The bands tell the kind, while the index counts from the start of the entry, so one entry
    // can hold elements of one kind only.
    if (drawnCode == 3) {
        if (n >= firstVertexId && n <= lastVertexId)
            kind = 0;
        else if (n >= firstEdgeId && n <= lastEdgeId)
            kind = 1;
        else if (n >= firstFaceId && n <= lastFaceId)
            kind = 2;
        else
            return;
    }
    // Set before the element is known: an index past the array leaves a shape with a null element,
    // so callers test the element too.
    shape = owner;
    const InnerShape* drawn = idRanges[k].mesh ? idRanges[k].mesh : owner;
    if (kind == 0 && index < drawn->vertices.count)
        element = drawn->vertices[int32_t(index)];
    else if (kind == 1 && index < drawn->edges.count)
        element = drawn->edges[int32_t(index)];
    else if (kind == 2 && index < drawn->faces.count)
        element = drawn->faces[int32_t(index)];
}

void SelectionBuffer::toBuffer(int x, int y, int& bx, int& by) const
{
    bx = int(float(x - viewX0) * scaleX);
    by = int(float(y - viewY0) * scaleY);
}

uint32_t SelectionBuffer::idAtBuffer(int bx, int by) const
{
    if (bx < 0 || by < 0 || bx >= stride || by >= rows)
        return 0;
    // Computed in 64 bits so that the product cannot overflow before the limit test.
    const int64_t at = (int64_t(bx) + int64_t(by) * stride) * bytesPerPixel;
    if (at < 0 || at >= pixelLimit)
        return 0;
    const uint8_t* p = idPixels + at;
    // The fourth byte is ignored. Bytes 44, 1, 0 give 44 + 256 = 300.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void SelectionBuffer::pickAt(int x, int y, Geometry*& element, Shape*& shape) const
{
    int bx, by;
    toBuffer(x, y, bx, by);
    // the column and the row both count: an x past the width would
    // otherwise read a pixel of the next row
    if (bx < 0 || by < 0 || bx >= stride || by >= rows)
        return;
    // The bounds are tested here as well because idAtBuffer returns 0 outside, which decodeId
    // would turn into null outputs instead of leaving them untouched.
    const int64_t at = (int64_t(bx) + int64_t(by) * stride) * bytesPerPixel;
    if (at < 0 || at >= pixelLimit)
        return;
    decodeId(idAtBuffer(bx, by), shape, element);
}

void SelectionBuffer::collectIdsInRect(int x1, int y1, int x2, int y2, Array<uint32_t>& ids) const
{
    int bx1, by1, bx2, by2;
    toBuffer(x1, y1, bx1, by1);
    toBuffer(x2, y2, bx2, by2);
    // Accepts the corners in either order and gives a half-open span: 7 and 3 become 3 up to 7,
    // while 3 and 3 become 3 up to 4, so a single pixel is still read.
    auto span = [](int a, int b, int limit, int& from, int& to) {
        from = std::max(0, std::min(a, b));
        to = a == b ? std::max(a, b) + 1 : std::max(a, b);
        to = std::min(to, limit - 1);
    };
    int row0, row1, col0, col1;
    span(by1, by2, std::min(height, rows), row0, row1);
    span(bx1, bx2, std::min(width, stride), col0, col1);
    if (row0 >= row1 || col0 >= col1)
        return;
    for (int by = row0; by < row1; ++by) {
        const uint8_t* p = idPixels + (int64_t(col0) + int64_t(by) * stride) * bytesPerPixel;
        // Reset for each row, so runs do not join across rows and an identifier can occur many
        // times in the result, 0 included.
        const uint8_t* previous = nullptr;
        for (int bx = col0; bx < col1; ++bx, p += bytesPerPixel) {
            if (!previous || std::memcmp(previous, p, 3) != 0)
                ids.append(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            previous = p;
        }
    }
}

void SelectionBuffer::pickRegion(int x1, int y1, int x2, int y2, Array<Geometry*>& elements,
                                 Array<Shape*>& shapes) const
{
    Array<uint32_t> ids;
    collectIdsInRect(x1, y1, x2, y2, ids);
    // An element met in several runs is listed once per run.
    elements.clear();
    for (int32_t i = 0; i < ids.count; ++i) {
        Shape* shape = nullptr;
        Geometry* element = nullptr;
        decodeId(ids[i], shape, element);
        if (shape && element) {
            elements.append(element);
            shapes.append(shape);
        }
    }
}

void SelectionBuffer::pickNear(int x, int y, int radius, Geometry*& element, Shape*& shape, int preferWindow) const
{
    if (x < viewX0 || x >= viewX1 || y < viewY0 || y >= viewY1 || radius <= 0)
        return;
    auto drawn = [this](int px, int py) {
        // Tested in window pixels, because the scaling truncates towards zero and would move a
        // position just left of the viewport into column 0.
        if (px < viewX0 || px >= viewX1 || py < viewY0 || py >= viewY1)
            return false;
        int bx, by;
        toBuffer(px, py, bx, by);
        return idAtBuffer(bx, by) != 0;
    };

    // the square spiral: the pixel itself, then segments of 1, 1, 2, 2, ...
    // up to 2r - 1 twice, each pair a row then a column, turning
    // counter-clockwise
    bool found = drawn(x, y);
    int px = x, py = y;
    int dx = 1, dy = 0;
    // Radius 2 gives lengths 1, 2 and 3, each walked twice: 12 pixels besides the centre.
    for (int length = 1; !found && length <= 2 * radius - 1; ++length) {
        for (int side = 0; side < 2 && !found; ++side) {
            for (int step = 0; step < length; ++step) {
                px += dx;
                py += dy;
                if (drawn(px, py)) {
                    found = true;
                    break;
                }
            }
            // A quarter turn: (1, 0) becomes (0, 1), then (-1, 0).
            const int turned = -dy;
            dy = dx;
            dx = turned;
        }
    }
    if (!found)
        return;
    Geometry* foundElement = nullptr;
    Shape* foundShape = nullptr;
    // Picked into locals, so a drawn pixel that decodes to no element leaves the outputs alone.
    pickAt(px, py, foundElement, foundShape);
    if (!foundElement)
        return;
    element = foundElement;
    shape = foundShape;

    // a vertex, else an edge, close by wins over what the spiral found
    if (preferWindow < 1 || element->kind() == GeometryKind::VertexKind)
        return;
    Array<Geometry*> near;
    // Starts empty because pickRegion appends to it; otherwise index i would not pair with the
    // elements.
    Array<Shape*> nearShapes;
    pickRegion(x - preferWindow, y - preferWindow, x + preferWindow, y + preferWindow, near, nearShapes);
    // The whole square is searched for a vertex before any edge is considered.
    for (int wanted : {int(GeometryKind::VertexKind), int(GeometryKind::EdgeKind)}) {
        for (int32_t i = 0; i < near.count; ++i) {
            if (near[i]->kind() == wanted) {
                element = near[i];
                shape = nearShapes[i];
                return;
            }
        }
    }
}

InnerShape* SelectionBuffer::drawnMeshOf(const Shape* owner) const
{
    for (int32_t k = 1; k < idRanges.count; ++k)
        if (owner && idRanges[k].shape == owner)
            return idRanges[k].mesh ? idRanges[k].mesh : idRanges[k].shape;
    return nullptr;
}

bool SelectionBuffer::decodeFace(uint32_t id, Face*& face, InnerShape*& mesh) const
{
    Shape* owner = nullptr;
    Geometry* element = nullptr;
    decodeId(id, owner, element);
    if (!owner || !element || element->kind() != GeometryKind::FaceKind)
        return false;
    int32_t k = 1;
    // Repeats the scan of decodeId, which does not report the entry it found.
    while (k < idRanges.count && idRanges[k].endId <= int64_t(id))
        ++k;
    face = static_cast<Face*>(element);
    mesh = k < idRanges.count && idRanges[k].mesh ? idRanges[k].mesh : owner;
    return true;
}

void SelectionBuffer::pickFace(int x, int y, int margin, Face*& face, InnerShape*& mesh) const
{
    // the pixel itself
    int bx, by;
    toBuffer(x, y, bx, by);
    const uint32_t id = idAtBuffer(bx, by);
    if (id != 0) {
        if (decodeFace(id, face, mesh))
            return;
        Shape* owner = nullptr;
        Geometry* element = nullptr;
        decodeId(id, owner, element);
        // Another kind of element under the pixel ends the search without a face; only an empty or
        // undecodable pixel leads on to the square.
        if (element)
            return;
    }
    // the square around it
    Array<uint32_t> ids;
    collectIdsInRect(x - margin, y - margin, x + margin, y + margin, ids);
    for (int32_t i = 0; i < ids.count; ++i)
        if (ids[i] != 0 && decodeFace(ids[i], face, mesh))
            return;
}
