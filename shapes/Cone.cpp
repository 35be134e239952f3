/*
 * Builds a straight profile from bottom to top, leaves out ends that lie on the axis, and sweeps
 * it about Y with a fan or cap at each end.
 */
#include "shapes/Cone.h"

Cone::Cone(int sections, int heightSections, bool spokes, float topRadius, float bottomRadius, float height)
    : Primitive("Cone")
{
    const int S = sections < 3 ? 3 : sections;
    const int H = heightSections < 1 ? 1 : heightSections;
    const float t = topRadius;
    const float b = bottomRadius;
    const float dr = (t - b) / float(H);
    const float dy = height / float(H);

    // the profile column; a zero radius drops its end point, the centre vertex takes its place
    const int i0 = b == 0.0f ? 1 : 0;
    // For b = 2, t = 0 and H = 4, i1 is 3 and the column holds radii 2, 1.5, 1 and 0.5.
    const int i1 = t == 0.0f ? H - 1 : H;
    Array<Vertex*> column;
    if (i1 >= i0) {
        Vertex* last = b == 0.0f ? appendVertex(dr, dy, 0.0f) : appendVertex(b, 0.0f, 0.0f);
        column.append(last);
        for (int i = i0 + 1; i <= i1; ++i) {
            last = appendVertex(last->x + dr, last->y + dy, last->z);
            column.append(last);
        }
    }
    if (column.count == 0) {
        finishPrimitive();
        return;
    }

    // A dropped end needs its fan even without spokes, since the column stops one step short of
    // the axis.
    const bool topFan = spokes || t == 0.0f;
    const bool bottomFan = spokes || b == 0.0f;
    Vertex* top = newLooseVertex(0.0f, height, 0.0f);
    Vertex* bottom = newLooseVertex(0.0f, 0.0f, 0.0f);
    sweepColumnAboutY(column, S, topFan, bottomFan, top, bottom);
    finishPrimitive();
}
