#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"

class Edge;
class Face;
class ShapeCore;

// An octree over mesh elements for ray and segment tests against many faces.
// Built once per query batch and thrown away: the caller makes a root of
// depth 10, fills it with build, queries it and deletes it. The tree holds
// pointers to elements it does not own and never changes the mesh.
//
// Every inserted element sits in exactly one node, and elements live in
// leaves; a leaf above depth 0 holds at most ten. Vertices (kind 0) are their
// position, edges their two ends, faces their outer-contour vertices; other
// kinds can be stored but have no bounds and touch no box.
class PickTree
{
public:
    int32_t depth = 0;         // levels still allowed below this node
    Array<Geometry*> items;    // elements of this node, not owned
    Array<PickTree*> children; // owned; none, eight after a split, fewer after pruning
    Point3D min;
    Point3D max;

    PickTree() {}
    explicit PickTree(int32_t levels) : depth(levels) {}
    PickTree(const PickTree&) = delete;
    PickTree& operator=(const PickTree&) = delete;
    // Deletes the subtree; the elements are untouched.
    ~PickTree();

    // Box of the shape's vertices, every face inserted in array order, then
    // prune and fitBounds. Without vertices the box stays as it was.
    void build(ShapeCore* shape);
    // The same over several shapes, in list order.
    void build(const Array<ShapeCore*>& shapes);
    template <class S>
    void build(const Array<S*>& shapes)
    {
        Array<ShapeCore*> cores;
        for (int32_t i = 0; i < shapes.count; ++i)
            cores.append(shapes[i]);
        build(cores);
    }

    // Stores one element in the child that best holds it, splitting a node
    // above depth 0 into octants once it holds more than ten.
    void insert(Geometry* element);
    // Removes the subtrees that hold no items.
    void prune();
    // Recomputes every box bottom-up to enclose its items and children.
    void fitBounds();
    // Items of this node and all its descendants.
    unsigned int itemCount() const;

    // Whether the ray from the edge's first vertex through its second meets
    // this node's box (always true from inside the box). Not clipped at the
    // second vertex.
    bool rayHitsBox(const Edge* edge) const;
    // Appends every node of the subtree that holds items and whose box the
    // edge's ray meets.
    void collectNodesOnRay(const Edge* edge, Array<PickTree*>& nodes);
    // Appends this node's items of kind Face, in item order.
    void appendFaces(Array<Face*>& faces) const;
    // Nearest face crossed along dir from the edge's first vertex closer than
    // |maxDistance| (-1: the edge's length). On a hit sets face, the hit
    // point, the interpolated vertex normal (not normalised) and maxDistance
    // to the hit distance, and returns true.
    bool intersectSegment(const Edge* edge, const Point3D& dir, Face*& face, Point3D& hitPoint, Point3D& normal,
                          float& maxDistance);

private:
    void split();
    void finishBuild();
};

// Bounds of a vertex, edge or face into min and max; a face without corners
// and any other kind leave them unchanged.
void elementBounds(const Geometry* element, Point3D& min, Point3D& max);
