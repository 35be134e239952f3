#pragma once

#include "core/Array.h"

class Shape;
class Vertex;

// The vertices of every level of the shape in the order a fresh build from
// the base would list them (entry 0 is the base), found from the live levels
// and their maps without rebuilding them: after a partial rebuild the live
// order differs, the fresh one does not. The shape's elements must be
// numbered (numberElements). When the live levels do not have the layout of
// a build (they always should), an entry keeps the live order.
void levelVerticesInBuildOrder(Shape* shape, Array<Array<Vertex*>>& order);
