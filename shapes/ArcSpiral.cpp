/*
 * Builds a straight sloped line of edges, then turns each vertex about the y axis by its share of
 * the angle, bending it into an arc or spiral.
 */
#include "shapes/ArcSpiral.h"

#include "shapes/PlanarUVs.h"

ArcSpiral::ArcSpiral(float radius, float innerRadius, float height, float degrees, int sections)
    : Primitive("Line Segment")
{
    const int n = sections < 1 ? 1 : sections;
    appendVertex(radius, 0.0f, 0.0f);
    const float dr = (innerRadius - radius) / float(n);
    const float dh = height / float(n);
    for (int k = 1; k <= n; ++k) {
        Vertex* last = vertices[k - 1];
        Vertex* v = appendVertexCopy(last);
        v->x += dr;
        v->y += dh;
        insertEdge(last, v);
    }
    const float alpha = degrees / float(n);
    // For 90 degrees and 3 sections, vertices turn by 30, 60 and 90.
    for (int k = 1; k <= n; ++k)
        vertices[k]->rotate(0.0f, 1.0f, 0.0f, float(k) * alpha);

    rebuildTopology(false);
    recompute(false, true, -1);
    resetAxis();
    assignPlanarTexCoords(&faces);
}
