// Octree over mesh elements: building, pruning, fitting and ray queries. The
// recursion follows the tree, whose depth is bounded by the root's depth.

#include "mesh/PickTree.h"

#include <cmath>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/ShapeCore.h"
#include "mesh/Vertex.h"

namespace {

// The eleventh item splits a leaf. At depth 0 there is no limit, so coincident elements cannot
// split forever.
constexpr int32_t kMaxLeafItems = 10;

bool pointInside(const Point3D& p, const Point3D& lo, const Point3D& hi)
{
    // Both ends are inclusive, so a point on the plane shared by two octants is inside both;
    // insert then takes the earlier child.
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void widen(Point3D& lo, Point3D& hi, const Point3D& p)
{
    // std::fmin and std::fmax return the other operand when one is NaN, so a NaN coordinate in p
    // leaves that bound as it was.
    lo.x = std::fmin(lo.x, p.x);
    lo.y = std::fmin(lo.y, p.y);
    lo.z = std::fmin(lo.z, p.z);
    hi.x = std::fmax(hi.x, p.x);
    hi.y = std::fmax(hi.y, p.y);
    hi.z = std::fmax(hi.z, p.z);
}

// Whether the element lies wholly inside the closed box.
bool containedIn(const Geometry* g, const Point3D& lo, const Point3D& hi)
{
    switch (g->kind()) {
    case GeometryKind::VertexKind: return pointInside(*static_cast<const Vertex*>(g), lo, hi);
    case GeometryKind::EdgeKind: {
        const Edge* e = static_cast<const Edge*>(g);
        // An edge lacking an end is never contained, nor is an element of an unhandled kind. A
        // face without corners passes the loop below and counts as contained.
        return e->start && e->end && pointInside(*e->start, lo, hi) && pointInside(*e->end, lo, hi);
    }
    case GeometryKind::FaceKind: {
        const Face* f = static_cast<const Face*>(g);
        for (int32_t i = 0; i < f->corners.count; ++i) {
            if (!pointInside(*f->corners[i].vertex, lo, hi))
                return false;
        }
        return true;
    }
    default: return false;
    }
}

// Whether some point of the element lies inside the closed box.
bool touches(const Geometry* g, const Point3D& lo, const Point3D& hi)
{
    switch (g->kind()) {
    case GeometryKind::VertexKind: return pointInside(*static_cast<const Vertex*>(g), lo, hi);
    case GeometryKind::EdgeKind: {
        const Edge* e = static_cast<const Edge*>(g);
        return (e->start && pointInside(*e->start, lo, hi)) || (e->end && pointInside(*e->end, lo, hi));
    }
    case GeometryKind::FaceKind: {
        const Face* f = static_cast<const Face*>(g);
        // Only corners are tested. A face that cuts through the box with every corner outside does
        // not touch it.
        for (int32_t i = 0; i < f->corners.count; ++i) {
            if (pointInside(*f->corners[i].vertex, lo, hi))
                return true;
        }
        return false;
    }
    default: return false;
    }
}

float boxVolume(const PickTree* node)
{
    // The product is formed in double and narrowed to float only at the end.
    const double dx = std::fabs(double(node->max.x) - double(node->min.x));
    const double dy = std::fabs(double(node->max.y) - double(node->min.y));
    const double dz = std::fabs(double(node->max.z) - double(node->min.z));
    return float(dx * dy * dz);
}

// Unit vector from the edge's first vertex to its second; zero for a point.
Point3D rayDirection(const Edge* edge)
{
    const Point3D d = *edge->end - *edge->start;
    return normalized(d);
}

// Widens lo/hi by the vertex positions of a shape; first tells whether the
// box has been started yet.
void widenByVertices(const ShapeCore* shape, Point3D& lo, Point3D& hi, bool& first)
{
    for (int32_t i = 0; i < shape->vertices.count; ++i) {
        const Vertex* v = shape->vertices[i];
        // The first vertex seeds the box instead of widening it, so the box's earlier contents do
        // not leak in. Because the caller keeps the flag, several shapes can share one box.
        if (first) {
            lo = *v;
            hi = *v;
            first = false;
        } else {
            widen(lo, hi, *v);
        }
    }
}

} // namespace

// Writes min and max only when the element has bounds; an edge lacking an end also leaves them
// alone. Callers therefore fill both with a usable value first if they read them afterwards.
void elementBounds(const Geometry* element, Point3D& min, Point3D& max)
{
    switch (element->kind()) {
    case GeometryKind::VertexKind: {
        const Vertex* v = static_cast<const Vertex*>(element);
        min = *v;
        max = *v;
        return;
    }
    case GeometryKind::EdgeKind: {
        const Edge* e = static_cast<const Edge*>(element);
        if (!e->start || !e->end)
            return;
        min = *e->start;
        max = *e->start;
        widen(min, max, *e->end);
        return;
    }
    case GeometryKind::FaceKind: {
        const Face* f = static_cast<const Face*>(element);
        if (f->corners.count == 0)
            return;
        min = *f->corners[0].vertex;
        max = *f->corners[0].vertex;
        for (int32_t i = 1; i < f->corners.count; ++i)
            widen(min, max, *f->corners[i].vertex);
        return;
    }
    default: return;
    }
}

PickTree::~PickTree()
{
    // Deleting a child runs this destructor on it in turn, which frees the whole subtree.
    for (int32_t i = 0; i < children.count; ++i)
        delete children[i];
}

void PickTree::build(ShapeCore* shape)
{
    Array<ShapeCore*> one;
    one.append(shape);
    build(one);
}

// The box must be complete before the first insert, because split cuts its octants from min and
// max. The elements inserted are faces only; vertices serve just to size the box.
void PickTree::build(const Array<ShapeCore*>& shapes)
{
    // box of all vertices
    bool first = true;
    Point3D lo = min;
    Point3D hi = max;
    for (int32_t s = 0; s < shapes.count; ++s)
        widenByVertices(shapes[s], lo, hi, first);
    if (!first) {
        min = lo;
        max = hi;
    }
    // every face, shape by shape
    for (int32_t s = 0; s < shapes.count; ++s) {
        const ShapeCore* shape = shapes[s];
        for (int32_t i = 0; i < shape->faces.count; ++i)
            insert(shape->faces[i]);
    }
    finishBuild();
}

void PickTree::finishBuild()
{
    // Pruning has to come first: an empty node keeps its octant box in fitBounds, and its parent
    // would be widened to enclose that unused space.
    prune();
    fitBounds();
}

// Walks down from this node, choosing one child per level in three tries: the first child that
// contains the element, else the smallest one holding one of its vertices, else the one with the
// nearest centre. The last try always yields a child, so the walk ends at a node without children
// or at depth 0.
void PickTree::insert(Geometry* element)
{
    // go down the tree to the leaf that takes the element
    PickTree* node = this;
    while (node->depth > 0 && node->children.count > 0) {
        PickTree* chosen = nullptr;
        for (int32_t i = 0; i < node->children.count && !chosen; ++i) {
            PickTree* c = node->children[i];
            if (containedIn(element, c->min, c->max))
                chosen = c;
        }
        if (!chosen) {
            // An element straddling octants goes to a single child, not to each one it touches.
            // With corners in octants 0 and 3, it goes to the one of less volume, and to 0 when
            // they are equal, since the comparison is strict.
            float best = 0.0f;
            for (int32_t i = 0; i < node->children.count; ++i) {
                PickTree* c = node->children[i];
                if (!touches(element, c->min, c->max))
                    continue;
                const float volume = boxVolume(c);
                if (!chosen || volume < best) {
                    chosen = c;
                    best = volume;
                }
            }
        }
        // Reached when no child box holds any vertex of the element, for instance when it lies
        // outside the root's box or its kind has no bounds.
        if (!chosen) {
            Point3D lo;
            Point3D hi;
            elementBounds(element, lo, hi);
            const Point3D centre = (lo + hi) * 0.5f;
            double best = 0.0;
            for (int32_t i = 0; i < node->children.count; ++i) {
                PickTree* c = node->children[i];
                const Point3D childCentre = (c->min + c->max) * 0.5f;
                const double distance = length(childCentre - centre);
                if (!chosen || distance < best) {
                    chosen = c;
                    best = distance;
                }
            }
        }
        node = chosen;
    }

    node->items.append(element);
    // The element is stored first, so split hands it down together with the ten already here.
    if (node->items.count > kMaxLeafItems && node->depth > 0)
        node->split();
}

// Turns a full leaf into an inner node. Each child has one level fewer, so even if all items fall
// into the same octant and split it again, the recursion stops at depth 0.
void PickTree::split()
{
    if (children.count == 0) {
        const Point3D c = (min + max) * 0.5f;
        for (int32_t k = 0; k < 8; ++k) {
            PickTree* child = new PickTree(depth - 1);
            // The bits of k pick the upper half: bit 0 for z, bit 1 for x, bit 2 for y. In a box
            // from 0 to 8 on each axis, k = 5 is upper z, lower x, upper y: min (0, 4, 4), max (4,
            // 8, 8).
            const bool upperZ = (k & 1) != 0;
            const bool upperX = (k & 2) != 0;
            const bool upperY = (k & 4) != 0;
            child->min = Point3D(upperX ? c.x : min.x, upperY ? c.y : min.y, upperZ ? c.z : min.z);
            child->max = Point3D(upperX ? max.x : c.x, upperY ? max.y : c.y, upperZ ? max.z : c.z);
            children.append(child);
        }
    }
    // hand every item down again, in its old order
    Array<Geometry*> old(items);
    // The list is emptied before the items go down, or each would sit in two nodes. The children
    // must exist by now, since insert would otherwise store the items here again.
    items.clear();
    for (int32_t i = 0; i < old.count; ++i)
        insert(old[i]);
}

unsigned int PickTree::itemCount() const
{
    // Walks the whole subtree on each call; nothing is cached.
    unsigned int total = unsigned(items.count);
    for (int32_t i = 0; i < children.count; ++i)
        total += children[i]->itemCount();
    return total;
}

void PickTree::prune()
{
    Array<PickTree*> kept;
    for (int32_t i = 0; i < children.count; ++i) {
        PickTree* child = children[i];
        // The child is pruned before it is counted, so one that turns out empty has no children of
        // its own left. The kept children stay in their old order.
        child->prune();
        if (child->itemCount() == 0)
            delete child;
        else
            kept.append(child);
    }
    children = kept;
}

// Children are fitted first because their boxes feed this one. Afterwards the boxes are no longer
// exact octants: they shrink to their contents, or grow where an element reaches past its octant,
// so siblings may overlap.
void PickTree::fitBounds()
{
    for (int32_t i = 0; i < children.count; ++i)
        children[i]->fitBounds();

    Point3D lo = min;
    Point3D hi = max;
    // Starting from an actual item or child, not from the old box, is what lets the box shrink. A
    // node with neither keeps its box.
    if (items.count > 0) {
        elementBounds(items[0], lo, hi);
    } else if (children.count > 0) {
        lo = children[0]->min;
        hi = children[0]->max;
    }
    for (int32_t i = 0; i < children.count; ++i) {
        const PickTree* c = children[i];
        if (c->min.x == c->max.x && c->min.y == c->max.y && c->min.z == c->max.z)
            continue;
        widen(lo, hi, c->min);
        widen(lo, hi, c->max);
    }
    for (int32_t i = 0; i < items.count; ++i) {
        // Filled with the current box because elementBounds may write nothing; widening by these
        // values then changes nothing.
        Point3D itemLo = lo;
        Point3D itemHi = hi;
        elementBounds(items[i], itemLo, itemHi);
        widen(lo, hi, itemLo);
        widen(lo, hi, itemHi);
    }
    min = lo;
    max = hi;
}

// Finds, per axis, the box plane facing the origin, takes the farthest of them as the entry plane
// and checks that the ray is within the box there. For a box from 0 to 1, origin (-2, 0.5, 0.5)
// and direction (1, 0, 0), the x plane is 2 away and y and z stay 0.5: a hit. Both ends of the
// edge must be set.
bool PickTree::rayHitsBox(const Edge* edge) const
{
    const Point3D& o = *edge->start;
    const Point3D d = rayDirection(edge);
    const float origin[3] = {o.x, o.y, o.z};
    const float dir[3] = {d.x, d.y, d.z};
    const float lo[3] = {min.x, min.y, min.z};
    const float hi[3] = {max.x, max.y, max.z};

    // candidate planes and distances, per axis
    bool inside = true;
    float candidate[3];
    for (int a = 0; a < 3; ++a) {
        // Stays -1 when the origin is within the box's range on this axis, or when the ray runs
        // parallel to the plane it would have to reach.
        candidate[a] = -1.0f;
        float plane;
        if (origin[a] < lo[a])
            plane = lo[a];
        else if (origin[a] > hi[a])
            plane = hi[a];
        else
            continue;
        inside = false;
        if (dir[a] != 0.0f)
            candidate[a] = (plane - origin[a]) / dir[a];
    }
    if (inside)
        return true;

    int planeAxis = 0;
    for (int a = 1; a < 3; ++a) {
        if (candidate[a] > candidate[planeAxis])
            planeAxis = a;
    }
    const float distance = candidate[planeAxis];
    // Negative means that the planes lie behind the origin or cannot be reached, so the box is
    // missed.
    if (distance < 0.0f)
        return false;
    for (int a = 0; a < 3; ++a) {
        // The entry axis is skipped: the point is on that plane by construction, and rounding
        // could put it just outside.
        if (a == planeAxis)
            continue;
        const float at = origin[a] + dir[a] * distance;
        if (at < lo[a] || at > hi[a])
            return false;
    }
    return true;
}

void PickTree::collectNodesOnRay(const Edge* edge, Array<PickTree*>& nodes)
{
    // A miss stops only this node from being listed; the children are still visited and tested
    // against their own boxes.
    if (items.count > 0 && rayHitsBox(edge))
        nodes.append(this);
    for (int32_t i = 0; i < children.count; ++i)
        children[i]->collectNodesOnRay(edge, nodes);
}

void PickTree::appendFaces(Array<Face*>& faces) const
{
    // Does not descend into children, so it suits the nodes listed by collectNodesOnRay, each of
    // which contributes its own items.
    for (int32_t i = 0; i < items.count; ++i) {
        if (items[i]->kind() == GeometryKind::FaceKind)
            faces.append(static_cast<Face*>(items[i]));
    }
}

// The box test follows the edge while the triangle test follows dir, so the two must agree in
// direction. Distances are multiples of dir's length, which must be 1 for maxDistance to be a
// length.
bool PickTree::intersectSegment(const Edge* edge, const Point3D& dir, Face*& face, Point3D& hitPoint, Point3D& normal,
                                float& maxDistance)
{
    if (!rayHitsBox(edge))
        return false;
    // Resolved at the first node whose box is hit, then passed down by reference, so all later
    // nodes share one shrinking limit.
    if (maxDistance == -1.0f)
        maxDistance = float(length(*edge->end - *edge->start));

    const Point3D o = *edge->start;
    bool hit = false;
    for (int32_t i = 0; i < items.count; ++i) {
        if (items[i]->kind() != GeometryKind::FaceKind)
            continue;
        Face* f = static_cast<Face*>(items[i]);
        const int32_t n = f->corners.count;
        if (n < 3)
            continue;
        const Vertex* c0 = f->corners[0].vertex;
        // Splits the face into a fan around corner 0: a quad gives the triangles 0, 1, 2 and 0, 2,
        // 3.
        for (int32_t j = 1; j + 1 < n; ++j) {
            const Vertex* cj = f->corners[j].vertex;
            const Vertex* ck = f->corners[j + 1].vertex;
            // Moller-Trumbore
            const Point3D e1 = *cj - *c0;
            const Point3D e2 = *ck - *c0;
            const Point3D p = cross(dir, e2);
            const float det = dot(e1, p);
            // A determinant near zero means the ray is parallel to the triangle's plane, and the
            // divisions below would blow up. Either sign passes, so faces are hit from both sides.
            if (double(det) > -1e-9 && double(det) < 1e-9)
                continue;
            const Point3D s = o - *c0;
            const float u = dot(s, p) / det;
            if (u < 0.0f || u > 1.0f)
                continue;
            const Point3D q = cross(s, e1);
            const float v = dot(dir, q) / det;
            if (v < 0.0f || u + v > 1.0f)
                continue;
            const float t = dot(e2, q) / det;
            // Only a strictly nearer hit counts. After one at 4, a triangle at 6 or at 4 is passed
            // over and one at 3 replaces it. The negated comparison also rejects a NaN distance.
            if (t < 0.0f || !(t < std::fabs(maxDistance)))
                continue;

            face = f;
            hitPoint = o + dir * t;
            // u and v weight corners j and j + 1, and corner 0 gets the remaining 1 - u - v.
            normal = c0->normal + (cj->normal - c0->normal) * u + (ck->normal - c0->normal) * v;
            maxDistance = std::fabs(t);
            hit = true;
        }
    }

    for (int32_t i = 0; i < children.count; ++i) {
        // Every child is asked even after a hit, because a later one may hold a nearer face.
        if (children[i]->intersectSegment(edge, dir, face, hitPoint, normal, maxDistance))
            hit = true;
    }
    return hit;
}
