// Painting a mesh's vertex normals into an image laid out by its texture
// coordinates (an object-space normal map in texture space).

#include <cmath>

#include "core/Bitmap.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"

namespace {

// One channel of the colour of a normal component: c * 127 + 128, truncated,
// low 8 bits.
unsigned char channel(float c) { return static_cast<unsigned char>(truncateToInt(c * 127.0f + 128.0f) & 0xFF); }

} // namespace

void InnerShape::renderNormalsToImage(Bitmap* image)
{
    if (!image || !image->pixels)
        return;
    const float w = float(image->width);
    const float h = float(image->height);

    for (int32_t fi = 0; fi < faces.count; ++fi) {
        Face* f = faces[fi];
        f->computeNormal();

        // number the corners: outer contour first, then each hole
        Array<const FaceCorner*> corners;
        for (int32_t i = 0; i < f->corners.count; ++i) {
            f->corners[i].vertex->mark = corners.count;
            corners.append(&f->corners[i]);
        }
        for (int32_t k = 0; k < f->holes.count; ++k) {
            const Face& hole = f->holes[k];
            for (int32_t i = 0; i < hole.corners.count; ++i) {
                hole.corners[i].vertex->mark = corners.count;
                corners.append(&hole.corners[i]);
            }
        }

        Array<int32_t> triangles;
        f->triangulate(triangles);
        for (int32_t t = 0; t + 2 < triangles.count; t += 3) {
            int x[3];
            int y[3];
            unsigned char rgb[3][3];
            bool valid = true;
            for (int k = 0; k < 3 && valid; ++k) {
                const int32_t at = triangles[t + k];
                if (at < 0 || at >= corners.count) {
                    valid = false;
                    break;
                }
                const FaceCorner* c = corners[at];
                x[k] = truncateToInt(c->u * w);
                y[k] = truncateToInt(h - c->v * h);
                const Point3D& n = c->vertex->normal;
                rgb[k][0] = channel(n.x);
                rgb[k][1] = channel(n.y);
                rgb[k][2] = channel(n.z);
            }
            if (!valid)
                continue;
            image->fillTriangle(x[0], y[0], x[1], y[1], x[2], y[2], rgb[0][0], rgb[0][1], rgb[0][2], rgb[1][0],
                                rgb[1][1], rgb[1][2], rgb[2][0], rgb[2][1], rgb[2][2]);
        }
    }
}
