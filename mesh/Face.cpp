// Face: pooling, copies, normal, centroid, area, point test, corner lists,
// reversal and the replacement of corner vertices and edges.

#include "mesh/Face.h"

#include <algorithm>
#include <cmath>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Material.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"

bool triangulateQuads = false;

namespace {

// An empty corner array with room for exactly `room` corners, in the slot
// arena: a large mesh holds millions of them.
void reserveCorners(Array<FaceCorner>& corners, int32_t room)
{
    corners.count = 0;
    corners.reserveInArena(room);
}

FaceCorner makeCorner(Vertex* v, float u, float tv)
{
    FaceCorner c;
    c.vertex = v;
    c.u = u;
    c.v = tv;
    return c;
}

// Position of the vertex at corner i.
const Vertex& cornerVertex(const Array<FaceCorner>& corners, int32_t i) { return *corners[i].vertex; }

// Reversed copy of a contour: corner k takes the vertex and texture
// coordinates of old corner n-1-k and the edge of old corner n-2-k (the last
// one the edge of old corner n-1).
void reverseContour(Array<FaceCorner>& corners)
{
    const int32_t n = corners.count;
    if (n == 0)
        return;
    // The result is built in a second array because each step still reads old edges. Corners A B C
    // D with edges AB BC CD DA become D C B A with edges CD BC AB DA, so each edge again leads to
    // the next corner.
    Array<FaceCorner> reversed;
    for (int32_t k = 0; k < n; ++k) {
        FaceCorner c = corners[n - 1 - k];
        c.edge = (k == n - 1) ? corners[n - 1].edge : corners[n - 2 - k].edge;
        reversed.append(c);
    }
    corners = reversed;
}

// Crossing-number test of (pa, pb) against one contour projected on the two
// axes other than the dominant axis of its normal.
bool contourContains(const Array<FaceCorner>& corners, const Point3D& normal, const Point3D& p)
{
    const float nx = std::fabs(normal.x);
    const float ny = std::fabs(normal.y);
    const float nz = std::fabs(normal.z);
    int axisA;
    int axisB;
    // Dropping the axis with the largest normal component keeps the projected contour from
    // collapsing to a line. A normal of (0, 0, 1) tests in x and y; ties prefer dropping x, then
    // y.
    if (nx >= ny && nx >= nz) {
        axisA = 1;
        axisB = 2;
    } else if (ny >= nx && ny >= nz) {
        axisA = 0;
        axisB = 2;
    } else {
        axisA = 0;
        axisB = 1;
    }
    auto coord = [](const Point3D& q, int axis) { return axis == 0 ? q.x : (axis == 1 ? q.y : q.z); };
    const float pa = coord(p, axisA);
    const float pb = coord(p, axisB);

    const int32_t n = corners.count;
    int crossings = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Vertex& l = cornerVertex(corners, i);
        const Vertex& m = cornerVertex(corners, (i + 1) % n);
        const float la = coord(l, axisA);
        const float lb = coord(l, axisB);
        const float ma = coord(m, axisA);
        const float mb = coord(m, axisB);
        // The test ray runs from the point towards larger axisB values. The range is open at the
        // lower end and closed at the upper, so a ray through a vertex shared by two edges running
        // on in the same direction counts once, and an edge with la equal to ma never counts. For
        // the square (0,0) (4,0) (4,4) (0,4) and the point (2,1) only the top edge counts: one
        // crossing, inside.
        if (!(std::min(la, ma) < pa && pa <= std::max(la, ma) && pb <= std::max(lb, mb)))
            continue;
        // A point no higher than either end lies under the whole edge, so no interpolation is
        // needed.
        if (pb <= lb && pb <= mb) {
            ++crossings;
            continue;
        }
        float denominator = ma - la;
        if (denominator == 0.0f)
            denominator = 0.001f;
        // Compares pb with the edge's height at pa. On the edge (0,0) to (4,4) with pa = 2 the
        // height is 2, so pb = 1 counts and pb = 3 does not.
        if (pb <= lb + (pa - la) * (mb - lb) / denominator)
            ++crossings;
    }
    return (crossings & 1) != 0;
}

} // namespace

Face::Face() : mark(0), material(defaultMaterial), mirror(nullptr) { reserveCorners(corners, 4); }

Face::Face(Vertex* a, Vertex* b, Vertex* c) : mark(0), material(defaultMaterial), mirror(nullptr)
{
    reserveCorners(corners, 3);
    corners.append(makeCorner(a, 0.0f, 0.0f));
    corners.append(makeCorner(b, 0.0f, 1.0f));
    corners.append(makeCorner(c, 1.0f, 1.0f));
}

Face::Face(Vertex* a, Vertex* b, Vertex* c, Vertex* d) : mark(0), material(defaultMaterial), mirror(nullptr)
{
    reserveCorners(corners, 4);
    corners.append(makeCorner(a, 0.0f, 0.0f));
    corners.append(makeCorner(b, 0.0f, 1.0f));
    corners.append(makeCorner(c, 1.0f, 1.0f));
    corners.append(makeCorner(d, 1.0f, 0.0f));
}

Face::Face(const Array<Vertex*>& list) : mark(0), material(defaultMaterial), mirror(nullptr)
{
    if (list.count > 0)
        reserveCorners(corners, list.count);
    for (int32_t i = 0; i < list.count; ++i)
        corners.append(makeCorner(list[i], 0.0f, 0.0f));
}

Face::Face(const Face& f)
    : Geometry(), mark(0), corners(f.corners), holes(f.holes), material(f.material), mirror(nullptr)
{
    flags = uint16_t(flags | (f.flags & ElementFlags::Subdivided));
}

Face& Face::operator=(const Face& f)
{
    if (&f == this)
        return *this;
    material = f.material;
    flags = uint16_t((flags & ~ElementFlags::Subdivided) | (f.flags & ElementFlags::Subdivided));
    // With equal counts the corners are overwritten in place, so the existing block is kept.
    if (corners.count == f.corners.count) {
        for (int32_t i = 0; i < f.corners.count; ++i)
            corners[i] = f.corners[i];
    } else {
        corners = f.corners;
    }
    if (holes.count == f.holes.count) {
        // Each hole goes through this same operator, so it keeps its own normal and mark, and its
        // own holes are assigned as well.
        for (int32_t i = 0; i < f.holes.count; ++i)
            holes[i] = f.holes[i];
    } else {
        holes = f.holes;
    }
    return *this;
}

Face::~Face()
{
    corners.clear();
    holes.clear();
    mirror = nullptr;
    material = nullptr;
}

void Face::release()
{
    corners.clear();
    holes.clear();
    mirror = nullptr;
    material = nullptr;
    ObjectPool<Face>::release(this);
}

void Face::copyFrom(const Geometry* other)
{
    if (other && other->kind() == GeometryKind::FaceKind)
        copyFrom(*static_cast<const Face*>(other));
}

void Face::copyFrom(const Face& other)
{
    if (&other == this)
        return;
    // the corner block is kept when it is large enough, else one is taken in
    // the arena
    corners.count = 0;
    if (other.corners.count > 0)
        corners.reserveInArena(other.corners.count);
    for (int32_t i = 0; i < other.corners.count; ++i)
        corners.append(other.corners[i]);
    holes.clear();
    for (int32_t h = 0; h < other.holes.count; ++h) {
        // An empty face is appended first and then filled in place. The recursion also copies the
        // hole's own holes, which carries a kept division along; the hole's normal is not copied.
        holes.append(Face());
        holes[holes.count - 1].copyFrom(other.holes[h]);
    }
    material = other.material;
}

void Face::computeNormal()
{
    const int32_t n = corners.count;
    Point3D sum;
    if (n == 3 || n == 4) {
        const Point3D& p0 = cornerVertex(corners, 0);
        const Point3D& p1 = cornerVertex(corners, 1);
        const Point3D& p2 = cornerVertex(corners, 2);
        // Only the corner at p1 decides, so the fourth vertex of a quad has no influence. For
        // (0,0,0), (1,0,0), (1,1,0) this is (0,1,0) x (-1,0,0) = (0,0,1): counter-clockwise
        // corners face the viewer.
        sum = cross(p2 - p1, p0 - p1);
    } else if (n > 4) {
        // weighted sum of the corner normals: sharp corners count most
        for (int32_t i = 0; i < n; ++i) {
            const Point3D& a = cornerVertex(corners, i);
            const Point3D& b = cornerVertex(corners, (i + 1) % n);
            const Point3D& c = cornerVertex(corners, (i + 2) % n);
            const Point3D cb = c - b;
            const Point3D ab = a - b;
            const Point3D cornerNormal = normalized(cross(cb, ab));
            // One plus the cosine of the angle between the two sides: near 2 for a very sharp
            // corner, 1 for a right angle, 0 for a straight one, so corners in the middle of a
            // straight side add nothing.
            const float weight = 1.0f + dot(normalized(cb), normalized(ab));
            sum = sum + cornerNormal * weight;
        }
    }
    normal = normalized(sum);
}

Point3D Face::centroid() const
{
    const int32_t n = corners.count;
    if (n == 0)
        return Point3D();
    Point3D sum;
    // The mean is taken over corners, not area: a vertex standing at two corners counts twice, and
    // closely spaced corners pull the result towards them.
    for (int32_t i = 0; i < n; ++i)
        sum = sum + cornerVertex(corners, i);
    return sum * (1.0f / float(n));
}

float Face::area()
{
    // number every corner, outer contour then holes, by its position
    Array<FaceCorner> all;
    collectCorners(all);
    // triangulate reports vertices by their marks, so each mark must be an index into the
    // collected corners. A vertex at several corners keeps the last index, which still leads back
    // to the same vertex.
    for (int32_t i = 0; i < all.count; ++i)
        all[i].vertex->mark = i;

    Array<int32_t> triangles;
    triangulate(triangles);

    float sum = 0.0f;
    for (int32_t t = 0; t + 2 < triangles.count; t += 3) {
        const int32_t i0 = triangles[t];
        const int32_t i1 = triangles[t + 1];
        const int32_t i2 = triangles[t + 2];
        // A mark outside the collected corners cannot be looked up, so its triangle is left out of
        // the sum.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= all.count || i1 >= all.count || i2 >= all.count)
            continue;
        const Point3D a = *all[i0].vertex - *all[i1].vertex;
        const Point3D b = *all[i2].vertex - *all[i1].vertex;
        // Rounding can push the cosine of nearly parallel sides just past 1 or -1, where acos
        // would return NaN and spoil the whole sum.
        const float cosine = std::max(-1.0f, std::min(1.0f, dot(normalized(a), normalized(b))));
        const float angle = std::acos(cosine);
        // Half the product of two sides and the sine of the angle between them: sides 3 and 4 at a
        // right angle give 6. The angle lies between 0 and pi, so the triangle's winding does not
        // change the sign.
        sum += float(length(a)) * float(length(b)) * 0.5f * std::sin(angle);
    }
    return sum;
}

bool Face::equals(const Face& other) const
{
    if (corners.count != other.corners.count || holes.count != other.holes.count)
        return false;
    // The comparison is positional: the same polygon listed from a different starting corner is
    // not equal.
    for (int32_t i = 0; i < corners.count; ++i) {
        if (corners[i].vertex != other.corners[i].vertex || corners[i].edge != other.corners[i].edge)
            return false;
    }
    for (int32_t h = 0; h < holes.count; ++h) {
        // The recursion also compares the holes' own holes, so faces whose kept divisions differ
        // are unequal even when their contours match.
        if (holes[h].holes.count != other.holes[h].holes.count || !holes[h].equals(other.holes[h]))
            return false;
    }
    return true;
}

bool Face::containsPoint(const Point3D& p)
{
    // The stored normal may be stale or still zero, and it chooses the projection axes, so it is
    // refreshed before the test. The same goes for each hole below.
    computeNormal();
    const bool inside = contourContains(corners, normal, p);
    for (int32_t h = 0; h < holes.count; ++h) {
        Face& hole = holes[h];
        hole.computeNormal();
        if (contourContains(hole.corners, hole.normal, p))
            return false;
    }
    return inside;
}

void Face::collectVertices(Array<Vertex*>& out) const
{
    for (int32_t i = 0; i < corners.count; ++i)
        out.appendUnique(corners[i].vertex);
    for (int32_t h = 0; h < holes.count; ++h)
        for (int32_t i = 0; i < holes[h].corners.count; ++i)
            out.appendUnique(holes[h].corners[i].vertex);
}

void Face::collectCorners(Array<FaceCorner>& out) const
{
    // Repeated vertices are kept here, unlike in collectVertices, because area uses positions in
    // this list as corner numbers.
    for (int32_t i = 0; i < corners.count; ++i)
        out.append(corners[i]);
    for (int32_t h = 0; h < holes.count; ++h)
        for (int32_t i = 0; i < holes[h].corners.count; ++i)
            out.append(holes[h].corners[i]);
}

void Face::reverse()
{
    // a division kept beside the holes numbers the old order: it goes; on a
    // hole reversed alone, its own holes are that division
    reverseContour(corners);
    // A first corner without a vertex marks these holes as a division, not contours. They must go
    // before the loop below, since computeNormal reads through the vertex pointers.
    if (holes.count > 0 && holes[0].corners.count > 0 && !holes[0].corners[0].vertex)
        holes.clear();
    for (int32_t h = 0; h < holes.count; ++h) {
        Face& hole = holes[h];
        hole.holes.clear();
        reverseContour(hole.corners);
        hole.computeNormal();
    }
    // Recomputed rather than negated: in a quad the deciding corner 1 is now old corner 2, so a
    // quad that is not flat may get a normal that is not the exact opposite.
    computeNormal();
}

void Face::replaceVertex(Vertex* oldVertex, Vertex* newVertex)
{
    // Only the corners change. The ends of the edges still name the old vertex, so the caller has
    // to update them; replaceVertexInFan does both.
    for (int32_t i = 0; i < corners.count; ++i) {
        if (corners[i].vertex == oldVertex) {
            corners[i].vertex = newVertex;
            break;
        }
    }
    for (int32_t h = 0; h < holes.count; ++h)
        for (int32_t i = 0; i < holes[h].corners.count; ++i)
            if (holes[h].corners[i].vertex == oldVertex) {
                holes[h].corners[i].vertex = newVertex;
                break;
            }
}

void Face::replaceEdge(Edge* oldEdge, Edge* newEdge)
{
    // The face lists of both edges are left alone; keeping them in step with the corners is up to
    // the caller.
    for (int32_t i = 0; i < corners.count; ++i) {
        if (corners[i].edge == oldEdge) {
            corners[i].edge = newEdge;
            break;
        }
    }
    for (int32_t h = 0; h < holes.count; ++h)
        for (int32_t i = 0; i < holes[h].corners.count; ++i)
            if (holes[h].corners[i].edge == oldEdge) {
                holes[h].corners[i].edge = newEdge;
                break;
            }
}

void Face::replaceVertexInFan(Vertex* oldVertex, Vertex* newVertex)
{
    // depth-first over the faces reached across the edges at the vertex, in
    // the order a recursive walk would take (children pushed in reverse)
    Array<Face*> stack;
    stack.append(this);
    Array<Face*> next;
    // There is no visited list: each visit replaces one matching corner, and a face with no match
    // left is skipped. The walk therefore ends only if newVertex differs from oldVertex. It
    // searches outer contours, not holes.
    while (stack.count > 0) {
        Face* face = stack[--stack.count];
        Array<FaceCorner>& cs = face->corners;
        const int32_t n = cs.count;
        int32_t i = 0;
        while (i < n && cs[i].vertex != oldVertex)
            ++i;
        if (i == n)
            continue;
        Edge* e1 = cs[i].edge;
        // The edge arriving at corner i belongs to the previous corner. Adding n before the modulo
        // keeps the index from going negative: i = 0 with n = 4 gives 3.
        Edge* e0 = cs[(n + i - 1) % n].edge;
        cs[i].vertex = newVertex;
        next.count = 0;
        Edge* sides[2] = {e1, e0};
        for (Edge* e : sides) {
            if (!e)
                continue;
            if (e->start == oldVertex)
                e->start = newVertex;
            if (e->end == oldVertex)
                e->end = newVertex;
        }
        for (Edge* e : sides) {
            if (!e)
                continue;
            // Neighbours are found through the face lists, not the edge ends, so the ends can
            // already be changed at this point. A face listed twice is pushed twice, and the later
            // visit skips it once no corner matches.
            for (int32_t k = 0; k < e->faces.count; ++k) {
                if (e->faces[k] != face)
                    next.append(e->faces[k]);
            }
        }
        for (int32_t k = next.count - 1; k >= 0; --k)
            stack.append(next[k]);
    }
}

void Face::rotateAboutCentroid(const Point3D& from, const Point3D& to)
{
    // each vertex once: a vertex at two corners must not turn twice
    Array<Vertex*> list;
    collectVertices(list);
    // Taken before any vertex moves, because the same point has to serve for moving to the origin
    // and back. Faces sharing these vertices are moved along, and the stored normal is not updated
    // here.
    const Point3D c = centroid();
    translateVertices(list, -c);
    rotateVerticesToDirection(list, from, to);
    translateVertices(list, c);
}

Point3D averageFaceNormal(Face** faces, int32_t count)
{
    Point3D sum;
    for (int32_t i = 0; i < count; ++i)
        sum = sum + faces[i]->normal;
    // Opposite normals can cancel out. With (0,1,0) and (0,-1,0) the sum is zero, and adding the
    // last one once gives (0,-1,0). If the last normal is itself zero, the repeats change nothing
    // and the fixed upward direction is used.
    if (count > 0 && length(sum) < 0.001) {
        int tries = 0;
        while (length(sum) < 0.001 && tries < 100) {
            sum = sum + faces[count - 1]->normal;
            ++tries;
        }
        if (length(sum) < 0.001)
            sum = Point3D(0.0f, 1.0f, 0.0f);
    }
    return normalized(sum);
}
