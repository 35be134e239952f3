#include "shapes/PlanarUVs.h"

#include <algorithm>

#include "mesh/Vertex.h"

float layoutSpacing = 0.01f;

namespace {

void mapContour(Array<FaceCorner>& corners, float cx, float cy, float cz, float s)
{
    for (int32_t i = 0; i < corners.count; ++i) {
        FaceCorner& corner = corners[i];
        const Vertex* v = corner.vertex;
        if (!v)
            continue;
        corner.u = (v->x - cx) * s + 0.5f;
        corner.v = 0.5f - (v->z - cz) * s;
        corner.w = (v->y - cy) * s;
    }
}

} // namespace

void assignPlanarTexCoords(const Array<Face*>* faces)
{
    if (!faces || faces->count == 0)
        return;

    // bounding box of the outer contours
    bool any = false;
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t f = 0; f < faces->count; ++f) {
        const Face* face = (*faces)[f];
        for (int32_t i = 0; i < face->corners.count; ++i) {
            const Vertex* v = face->corners[i].vertex;
            if (!v)
                continue;
            const float p[3] = {v->x, v->y, v->z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = any ? std::min(lo[k], p[k]) : p[k];
                hi[k] = any ? std::max(hi[k], p[k]) : p[k];
            }
            any = true;
        }
    }
    if (!any)
        return;

    const float cx = (lo[0] + hi[0]) * 0.5f;
    const float cy = (lo[1] + hi[1]) * 0.5f;
    const float cz = (lo[2] + hi[2]) * 0.5f;
    float extent = std::max(hi[0] - lo[0], hi[2] - lo[2]);
    if (!(extent > 0.0f))
        extent = 1.0f; // seen edge-on from above: keep the coordinates finite
    const float s = 1.0f / (layoutSpacing * extent + extent);

    // project every corner, holes included
    for (int32_t f = 0; f < faces->count; ++f) {
        Face* face = (*faces)[f];
        mapContour(face->corners, cx, cy, cz, s);
        for (int32_t h = 0; h < face->holes.count; ++h)
            mapContour(face->holes[h].corners, cx, cy, cz, s);
    }
}

