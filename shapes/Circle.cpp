/*
 * Builds a ring by turning a copy of the last vertex again and again, then closes it as a line,
 * one polygon or a triangle fan.
 */
#include "shapes/Circle.h"

Circle::Circle(float radius, int sections, bool fill, bool spokes) : Primitive(fill ? "Polygon" : "Line Segment")
{
    const int n = sections < 3 ? 3 : sections;
    appendVertex(radius, 0.0f, 0.0f);
    const float theta = 360.0f / float(n);
    for (int i = 0; i < n - 1; ++i) {
        // each vertex is the previous one turned on, so rounding follows the ring
        Vertex* last = vertices[vertices.count - 1];
        Vertex* next = appendVertexCopy(last);
        next->rotate(0.0f, -1.0f, 0.0f, theta);
        if (!fill)
            insertEdge(last, next);
    }
    if (!fill)
        insertEdge(vertices[n - 1], vertices[0]);

    if (fill && spokes) {
        // The centre joins the list only after the loop, so indices 0 to n - 1 stay the ring; with
        // n = 3 the modulo makes the last triangle centre, 2, 0.
        Vertex* centre = newLooseVertex(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < n; ++i)
            appendFace({centre, vertices[i], vertices[(i + 1) % n]});
        vertices.append(centre);
    } else if (fill) {
        const Array<Vertex*> ring = vertices;
        appendFace(ring);
    }

    if (fill)
        buildEdgesFromFaces();
    else
        rebuildTopology(false);
    finishWithoutEdges();
}
