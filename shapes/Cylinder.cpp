/*
 * Stacks one vertical column of vertices at the radius and sweeps it about Y, closing both ends
 * the same way.
 */
#include "shapes/Cylinder.h"

Cylinder::Cylinder(int sections, int heightSections, bool spokes, float radius, float height) : Primitive("Cylinder")
{
    const int S = sections < 3 ? 3 : sections;
    const int H = heightSections < 1 ? 1 : heightSections;
    Vertex* top = newLooseVertex(0.0f, height, 0.0f);
    Vertex* bottom = newLooseVertex(0.0f, 0.0f, 0.0f);

    // column 0 in the XY plane, accumulated upwards
    Array<Vertex*> column;
    Vertex* last = appendVertex(radius, 0.0f, 0.0f);
    column.append(last);
    // H steps above the first vertex give H + 1 rows: height 3 with H = 2 puts them at 0, 1.5 and
    // 3.
    const float step = height / float(H);
    for (int i = 0; i < H; ++i) {
        last = appendVertex(last->x, last->y + step, last->z);
        column.append(last);
    }

    sweepColumnAboutY(column, S, spokes, spokes, top, bottom);
    finishPrimitive();
}
