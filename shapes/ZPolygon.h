#pragma once

#include "core/Array.h"
#include "shapes/Primitive.h"

// The single polygon "Polygon" of the polygon and surface tools: one face
// through the given points in order, every side divided into `subsegments`
// segments (0 is taken as 1). Point j becomes vertex j * subsegments. The
// face makes its own edges, all on the border. The points are only read.
// Fewer than 3 points give an empty shape.
class ZPolygon : public Primitive
{
public:
    ZPolygon(const Array<Vertex*>& points, int subsegments);
    ~ZPolygon() override = default;
};
