#pragma once

#include <cstdint>

#include "core/Array.h"

class Face;
class Geometry;
class InnerShape;
class Shape;
class Viewport;

// One entry of a SelectionBuffer's identifier ranges: the identifiers of
// the shape run from the endId of the entry before up to, not including,
// its own endId.
struct IdRange {
    Shape* shape = nullptr;
    int32_t endId = 0;
    InnerShape* mesh = nullptr; // the drawn mesh when it is not the shape itself
};

// One shape of a render: drawn through its own element draws (mesh null), or
// through the elements of one of its meshes.
struct PickEntry {
    Shape* shape = nullptr;
    InnerShape* mesh = nullptr;
};

// The off-screen picking buffer: draws the elements of a set of shapes, each
// in the colour of its identifier (n-th drawn element: n; 0 is nothing),
// reads the picture back and answers picks from that copy without drawing
// again. An identifier n is drawn as red n & 0xff, green (n >> 8) & 0xff,
// blue (n >> 16) & 0xff. Window positions are device pixels from the bottom
// left; the viewport of the last render is stretched over the buffer.
//
// Drawing codes (the SelectionMode values): 0 vertices, 1 edges, 2 faces,
// 3 all three kinds (vertices, then faces, then edges), 4 whole shapes.
class SelectionBuffer
{
public:
    static constexpr int32_t pixelBytes = 2171456; // size of each pixel copy

    int32_t framebuffer = 0; // created by the first render
    int32_t colourRenderbuffer = 0;
    int32_t depthRenderbuffer = 0;
    uint8_t* idPixels;       // RGBA, rows bottom to top
    uint8_t* savedPixels;    // the drawing target before a render
    Array<IdRange> idRanges; // of the last render; first {null, 1}
    int32_t width = 1024;
    int32_t height = 512;
    int32_t bytesPerPixel = 4;
    int32_t pixelLimit = 1024 * 512 * 4; // valid byte offsets lie below
    int32_t readX = 0, readY = 0, readWidth = 0, readHeight = 0;
    int32_t viewX0 = 0, viewY0 = 0, viewX1 = 0, viewY1 = 0; // viewport of the last render
    int32_t stride = 0, rows = 0;                           // size of idPixels in pixels
    float scaleX = 1.0f, scaleY = 1.0f;                     // buffer pixels per window pixel
    int32_t drawnCode = 0;
    // identifier bands of a code 3 render
    int32_t firstVertexId = 0, lastVertexId = -1;
    int32_t firstEdgeId = 0, lastEdgeId = -1;
    int32_t firstFaceId = 0, lastFaceId = -1;
    // The colour buffer format in use: GL_RGB10 when it is colour-renderable
    // here and reads back the written bytes unchanged, else GL_RGBA8; 0
    // before the first render.
    int32_t colourFormat = 0;

    // Prints "creating selection buffer" and allocates the two copies.
    SelectionBuffer();
    // Frees the copies; the GL objects go with their context.
    ~SelectionBuffer();
    SelectionBuffer(const SelectionBuffer&) = delete;
    SelectionBuffer& operator=(const SelectionBuffer&) = delete;

    // Draws the elements of the code of shapes, the occluders in
    // identifier 0, into the frame-buffer object and reads the picture back;
    // the former contents of the target and the frame buffer bound before
    // come back afterwards. Replaces idRanges and, for code 3, the bands.
    // Needs a current OpenGL context.
    void render(const Array<Shape*>& shapes, const Array<Shape*>& occluders, int modeCode, Viewport* viewport);
    // Draws the elements of each listed mesh (meshes[i] belongs to owners[i]:
    // the shape itself or one of its level meshes) as a code 2 (faces) or,
    // for code 3, a code 3 render, no occluders; picks then answer the mesh's
    // own elements with the owner. Hidden owners and elements are left out,
    // and under code 3 the faces of ghosted and wireframe owners. Needs a
    // current OpenGL context.
    void renderMeshes(const Array<Shape*>& owners, const Array<InnerShape*>& meshes, int modeCode, Viewport* viewport);
    // renderMeshes with code 2.
    void renderMeshFaces(const Array<Shape*>& owners, const Array<InnerShape*>& meshes, Viewport* viewport);
    // The mesh whose elements the last render drew for the owner: the mesh
    // of its entry, else the owner itself; null when it was not drawn.
    InnerShape* drawnMeshOf(const Shape* owner) const;
    // The face under (x, y) with the mesh that holds it; when the pixel
    // shows nothing, the first face met in the square of half side margin
    // around it. Outputs untouched when no face is found.
    void pickFace(int x, int y, int margin, Face*& face, InnerShape*& mesh) const;
    // The element and its shape under one window pixel (both null when its
    // identifier decodes to nothing); outputs untouched when the pixel lies
    // outside the copy.
    void pickAt(int x, int y, Geometry*& element, Shape*& shape) const;
    // The first drawn pixel of a square spiral of the radius around (x, y)
    // inside the viewport of the last render. With preferWindow >= 1 a
    // vertex, else an edge, of the square of that half size replaces a
    // found edge or face. Outputs untouched when nothing is found or (x, y)
    // lies outside the viewport.
    void pickNear(int x, int y, int radius, Geometry*& element, Shape*& shape, int preferWindow) const;
    // Every element whose identifier occurs in the rectangle: elements is
    // emptied and filled, shapes is appended to, pair by pair.
    void pickRegion(int x1, int y1, int x2, int y2, Array<Geometry*>& elements, Array<Shape*>& shapes) const;
    // Appends the ids read inside the rectangle row by row, a run of equal
    // pixels once; the last buffer row and column are never read.
    void collectIdsInRect(int x1, int y1, int x2, int y2, Array<uint32_t>& ids) const;
    // The shape and element of an id under the code of the last render;
    // both null for an id of no element.
    void decodeId(uint32_t id, Shape*& shape, Geometry*& element) const;
    // Grows idRanges: room for 2 entries first, then double.
    void growIdRanges();
    // Appends the range of the shape (drawn through mesh when not null) up
    // to endId; a render calls it after each shape's identifiers.
    void appendRange(Shape* shape, int32_t endId, InnerShape* mesh = nullptr);

private:
    // render and renderMeshes, through the installed drawing.
    void renderEntries(const Array<PickEntry>& entries, const Array<Shape*>& occluders, int modeCode,
                       Viewport* viewport);
    // The face and its mesh of an id; false when the id names no face.
    bool decodeFace(uint32_t id, Face*& face, InnerShape*& mesh) const;
    // The buffer pixel of a window pixel.
    void toBuffer(int x, int y, int& bx, int& by) const;
    // The identifier at a buffer pixel; 0 outside the copy.
    uint32_t idAtBuffer(int bx, int by) const;
};
