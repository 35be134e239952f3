/*
 * Finds where lines meet planes and triangles, and how near edges come to points and to one
 * another. intersectLineWithTriangle and Edge::intersectPlane share linePlane, which treats the
 * line as infinite, so a hit may lie beyond the given ends. Face::intersectEdge does its own
 * division and also tells whether the hit is inside the triangle. The distance methods do respect
 * the ends: distanceToEdge first tries the two infinite lines, then falls back on distanceToPoint
 * for the four end points.
 */
#include "mesh/Intersections.h"

#include <cmath>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

namespace {

// Unit normal of a plane: multiplied by the float value of 1 / sqrt(|n|^2);
// zero when |n|^2 is not positive.
Point3D planeNormal(const Point3D& n)
{
    const float squared = dot(n, n);
    if (!(squared > 0.0f))
        return Point3D();
    const float scale = float(1.0 / std::sqrt(double(squared)));
    return n * scale;
}

// Where the line through a with direction d meets the plane (n, through p);
// false when they are parallel.
bool linePlane(const Point3D& a, const Point3D& d, const Point3D& n, const Point3D& p, Point3D& out)
{
    // s solves dot(n, a + d * s) = dot(n, p). With n = (0, 0, 1), p the origin, a = (0, 0, 2) and
    // d = (0, 0, -1), den is -1 and s is 2, so the hit is the origin. A zero n, which planeNormal
    // gives for a degenerate triangle, makes den 0 and counts as parallel.
    const float den = dot(n, d);
    if (std::fabs(double(den)) < 1e-9)
        return false;
    const float s = -(dot(n, a) - dot(n, p)) / den;
    out = a + d * s;
    return true;
}

float cross2(float a0, float a1, float b0, float b1) { return a0 * b1 - a1 * b0; }

} // namespace

void intersectFacePlanes(float out[3], Face* f1, Face* f2, Face* f3)
{
    f1->computeNormal();
    f2->computeNormal();
    f3->computeNormal();
    const Point3D& n1 = f1->normal;
    const Point3D& n2 = f2->normal;
    const Point3D& n3 = f3->normal;
    const Point3D c23 = cross(n2, n3);
    const Point3D c31 = cross(n3, n1);
    const Point3D c12 = cross(n1, n2);
    const float t = dot(n1, c23);
    if (t == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    // each plane moved one unit along its normal
    const float d1 = dot(n1, *f1->corners[0].vertex + n1);
    const float d2 = dot(n2, *f2->corners[0].vertex + n2);
    const float d3 = dot(n3, *f3->corners[0].vertex + n3);
    // Cramer's rule with t as the determinant. For the planes x = 0, y = 0 and z = 0 with normals
    // along the positive axes, t and all three distances are 1, giving (1, 1, 1).
    const Point3D p = (c23 * d1 + c31 * d2 + c12 * d3) * (1.0f / t);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

bool intersectLineWithTriangle(float out[3], float ax, float ay, float az, float bx, float by, float bz, float t0x,
                               float t0y, float t0z, float t1x, float t1y, float t1z, float t2x, float t2y, float t2z)
{
    const Point3D t0(t0x, t0y, t0z);
    const Point3D n = planeNormal(cross(Point3D(t1x, t1y, t1z) - t0, Point3D(t2x, t2y, t2z) - t0));
    const Point3D a(ax, ay, az);
    Point3D hit;
    if (!linePlane(a, Point3D(bx, by, bz) - a, n, t0, hit))
        return false;
    out[0] = hit.x;
    out[1] = hit.y;
    out[2] = hit.z;
    return true;
}

bool Edge::intersectPlane(Vertex* out, float nx, float ny, float nz, float px, float py, float pz) const
{
    const Point3D n = planeNormal(Point3D(nx, ny, nz));
    Point3D hit;
    if (!linePlane(*start, *end - *start, n, Point3D(px, py, pz), hit))
        return false;
    *out = hit;
    return true;
}

// Tests only the first three corners and uses the stored normal without recomputing it, so it must
// be current. out receives the hit even when the result is false, and a hit beyond the ends of the
// edge can still return true.
bool Face::intersectEdge(const Edge* e, Vertex* out) const
{
    if (corners.count < 3)
        return false;
    const Point3D& n = normal;
    const Point3D& p0 = *corners[0].vertex;
    const Point3D& a = *e->start;
    const Point3D d = *e->end - a;
    float den = dot(n, d);
    if (den == 0.0f)
        den = 1e-9f;
    const Point3D x = a + d * (-(dot(n, a) - dot(n, p0)) / den);
    *out = x;

    // project on the plane of the two axes other than the dominant one
    int axisA = 0;
    int axisB = 1;
    // A unit normal has a component of at least 0.577, so if x and y are both within 0.55, z is
    // the large one. The axis dropped is therefore never near zero in the normal, and the
    // projected triangle keeps its area.
    if (std::fabs(double(n.x)) > 0.55) {
        axisA = 1;
        axisB = 2;
    } else if (std::fabs(double(n.y)) > 0.55) {
        axisA = 0;
        axisB = 2;
    }
    auto c = [](const Point3D& q, int axis) { return axis == 0 ? q.x : (axis == 1 ? q.y : q.z); };
    const Point3D& p1 = *corners[1].vertex;
    const Point3D& p2 = *corners[2].vertex;
    auto side = [&](const Point3D& from, const Point3D& to) {
        return cross2(c(to, axisA) - c(from, axisA), c(to, axisB) - c(from, axisB), c(x, axisA) - c(from, axisA),
                      c(x, axisB) - c(from, axisB));
    };
    const float f = side(p0, p1);
    const float k = side(p1, p2);
    const float j = side(p2, p0);

    // A side value near zero with the other two of equal sign puts the hit on that side, between
    // its ends; mark names the side. At a corner two values vanish, so mark is -1.
    if (std::fabs(f) < 1e-9f && k * j > 0.0f)
        out->mark = 0;
    else if (f * j > 0.0f && std::fabs(k) < 1e-9f)
        out->mark = 1;
    else if (f * k > 0.0f && std::fabs(j) < 1e-9f)
        out->mark = 2;
    else
        out->mark = -1;
    return (f > 0.0f && k > 0.0f && j > 0.0f) || (f < 0.0f && k < 0.0f && j < 0.0f);
}

float Edge::distanceToPoint(Point3D* closest, float px, float py, float pz) const
{
    const Point3D& a = *start;
    const Point3D& b = *end;
    const Point3D p(px, py, pz);
    const Point3D d = b - a;
    const float lengthSquared = dot(d, d);
    const Point3D w = p - a;
    const float len = float(std::sqrt(double(lengthSquared)));
    const Point3D u = (lengthSquared == 0.0f) ? Point3D() : d * float(1.0 / double(len));
    // s is the distance along the edge to the foot of the perpendicular. For an edge from (0, 0,
    // 0) to (4, 0, 0) and the point (1, 3, 0), s is 1 and the distance is 12 / 4 = 3.
    const float s = dot(u, w);
    // a zero-length edge is a point: its distance is the one to its start
    if (s >= 0.0f && s <= len && len > 0.0f) {
        if (closest)
            *closest = a + u * s;
        return float(length(cross(d, w)) / len);
    }
    const float toA = float(length(p - a));
    const float toB = float(length(p - b));
    if (toB < toA) {
        if (closest)
            *closest = b;
        return toB;
    }
    if (closest)
        *closest = a;
    return toA;
}

float Edge::distanceToEdge(const Edge* other, Point3D* direction, Point3D* closestHere, Point3D* closestThere) const
{
    const Point3D u = *end - *start;
    const Point3D v = *other->end - *other->start;
    const Point3D w0 = *start - *other->start;
    if (float(length(u)) == 0.0f || float(length(v)) == 0.0f)
        return -1.0f;

    const double a = dot(u, u);
    const double b = dot(u, v);
    double c = dot(v, v);
    const double dd = dot(u, w0);
    const double e = dot(v, w0);
    const double denominator = a * c - b * b;
    // Parallel lines have no single closest pair, so the end of this edge (sc = 1) is tried; if
    // its partner falls outside the other edge, the end point search below decides.
    const double sc = (denominator == 0.0) ? 1.0 : (b * e - c * dd) / denominator;
    if (c == 0.0)
        c = 1e-9;
    const double tc = (e + b * sc) / c;

    if (sc >= 0.0 && sc <= 1.0 && tc >= 0.0 && tc <= 1.0) {
        const Point3D here = *start + u * float(sc);
        const Point3D there = *other->start + v * float(tc);
        if (direction)
            *direction = normalized(there - here);
        if (closestHere)
            *closestHere = here;
        if (closestThere)
            *closestThere = there;
        return float(length(there - here));
    }

    // the closest points lie at an end of one of the segments
    float best = -1.0f;
    auto consider = [&](const Edge* segment, const Point3D& endPoint, bool endIsHere) {
        Point3D nearest;
        const float dist = segment->distanceToPoint(&nearest, endPoint.x, endPoint.y, endPoint.z);
        // Only a strictly smaller distance replaces the best, so on a tie the earlier candidate
        // stays.
        if (best >= 0.0f && !(dist < best))
            return;
        best = dist;
        if (closestHere)
            *closestHere = endIsHere ? endPoint : nearest;
        if (closestThere)
            *closestThere = endIsHere ? nearest : endPoint;
    };
    consider(other, *start, true);
    consider(other, *end, true);
    consider(this, *other->start, false);
    consider(this, *other->end, false);
    return best;
}
