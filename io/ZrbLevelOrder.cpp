#include "io/ZrbLevelOrder.h"

#include "mesh/InnerShape.h"
#include "shapes/Shape.h"


void levelVerticesInBuildOrder(Shape* shape, Array<Array<Vertex*>>& order)
{
    Array<InnerShape*> meshes;
    shape->collectLevelMeshes(meshes);
    order.clear();
    for (int32_t level = 0; level < meshes.count; ++level) {
        order.append(meshes.data[level]->vertices);
    }
}
