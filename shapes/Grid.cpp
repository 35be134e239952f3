#include "shapes/Grid.h"

#include "mesh/VectorMath.h"

Grid::Grid(int widthSections, int depthSections, int heightSections, float width, float depth, float height)
    : Primitive("Grid")
{
    const int W = widthSections < 0 ? 0 : widthSections;
    const int D = depthSections < 0 ? 0 : depthSections;
    const int H = heightSections < 0 ? 0 : heightSections;

    // first row along X, positions accumulated
    Vertex* last = appendVertex(-width / 2.0f, 0.0f, -depth / 2.0f);
    if (W > 0) {
        const float step = width / float(W);
        for (int c = 0; c < W; ++c)
            last = appendVertex(last->x + step, last->y, last->z);
    }
    // further rows along Z
    const int rowSize = W + 1;
    if (D > 0) {
        const float step = depth / float(D);
        for (int r = 0; r < D; ++r) {
            const int from = vertices.count - rowSize;
            for (int c = 0; c < rowSize; ++c) {
                const Vertex* v = vertices[from + c];
                appendVertex(v->x, v->y, v->z + step);
            }
        }
    }
    // further layers along Y
    const int layerSize = rowSize * (D + 1);
    if (H > 0) {
        const float step = height / float(H);
        for (int l = 0; l < H; ++l) {
            const int from = vertices.count - layerSize;
            for (int i = 0; i < layerSize; ++i) {
                const Vertex* v = vertices[from + i];
                appendVertex(v->x, v->y + step, v->z);
            }
        }
    }
    auto at = [&](int c, int r, int l) { return vertices[c + rowSize * r + layerSize * l]; };

    // horizontal faces: even layers face +Y, odd layers -Y
    for (int c = 0; c < W; ++c) {
        for (int r = 0; r < D; ++r) {
            for (int l = 0; l <= H; ++l) {
                if (l % 2 == 0)
                    appendFace({at(c, r + 1, l), at(c + 1, r + 1, l), at(c + 1, r, l), at(c, r, l)});
                else
                    appendFace({at(c, r, l), at(c + 1, r, l), at(c + 1, r + 1, l), at(c, r + 1, l)});
            }
        }
    }
    // walls joining the layers, alternately at the back and the front edge
    for (int l = 0; l < H; ++l) {
        const int R = l % 2 == 0 ? 0 : D;
        for (int c = 0; c < W; ++c)
            appendFace({at(c, R, l), at(c + 1, R, l), at(c + 1, R, l + 1), at(c, R, l + 1)});
    }
    // a single column stands in the YZ plane at x = 0
    if (W == 0) {
        if (D > 0 && H > 0) {
            for (int l = 0; l < H; ++l)
                for (int r = 0; r < D; ++r)
                    appendFace({at(0, r + 1, l), at(0, r, l), at(0, r, l + 1), at(0, r + 1, l + 1)});
        }
        translateVertices(vertices, Point3D(width / 2.0f, 0.0f, 0.0f));
    }
    // a single row lies at z = 0
    if (D == 0)
        translateVertices(vertices, Point3D(0.0f, 0.0f, depth / 2.0f));

    // edges and normals in either order give the same new shape
    finishPrimitive();
}
