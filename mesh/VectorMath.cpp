/*
 * Builds rotation, axis-scale and inverse matrices, applies them to points and vertex lists, and
 * derives sort orders, directions and normals from vertices. Matrices are stored as doubles,
 * though much of the arithmetic that fills them runs in single precision. The axis scales are
 * composed from two rotationMatrix results around a plain scale, and rotateVerticesToDirection
 * takes its angle from rotationBetween and leaves the turning to rotateVertices. Nothing is
 * remembered between calls.
 */
#include "mesh/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mesh/Face.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Scale along (along true) or across the axis: the base scale S turned so
// that its special direction lies on the axis.
void axisScaleMatrix(double* m, float x, float y, float z, float k, bool along)
{
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        setIdentityMatrix(m);
        m[0] = m[5] = m[10] = k;
        return;
    }
    double s[16];
    setIdentityMatrix(s);
    // The special direction of the base scale is Y: along gives the diagonal (1, k, 1), across
    // gives (k, 1, k).
    if (along) {
        s[5] = k;
    } else {
        s[0] = k;
        s[10] = k;
    }
    const Point3D n = normalized(Point3D(x, y, z));
    // On the Y axis, either way up, the base scale already fits. The turning axis r below would be
    // zero there, and rotationMatrix would scale instead of turn.
    if (n.y == 1.0f || n.y == -1.0f) {
        copyMatrix(m, s);
        return;
    }
    const float angle = float(std::acos(double(n.y)) * kRadiansToDegrees);
    // r is perpendicular to both n and +Y, so a turn about it carries one onto the other. For n =
    // (1, 0, 0) the angle is 90 and r is (0, 0, 1).
    const Point3D r(-n.z, 0.0f, n.x);
    double toAxis[16];
    double fromAxis[16];
    rotationMatrix(toAxis, r.x, r.y, r.z, angle);
    rotationMatrix(fromAxis, r.x, r.y, r.z, -angle);
    // fromAxis turns n onto +Y, then the scale, then toAxis turns it back
    // (sums in single precision)
    double partial[16];
    multiplyMatrices<float>(partial, s, fromAxis);
    multiplyMatrices<float>(m, toAxis, partial);
}

float coordinate(const Vertex* v, int axis) { return axis == 0 ? v->x : (axis == 1 ? v->y : v->z); }

// Sorts each maximal run of entries equal in the coordinates before `axis`.
void sortRuns(Array<Vertex*>& list, int axis)
{
    int32_t start = 0;
    while (start < list.count) {
        int32_t end = start;
        while (end + 1 < list.count) {
            bool same = true;
            // Equality is exact, with no tolerance. For axis 2 both x and y must match those of
            // the run's first entry.
            for (int a = 0; a < axis; ++a)
                same = same && coordinate(list[end + 1], a) == coordinate(list[start], a);
            if (!same)
                break;
            ++end;
        }
        if (end > start)
            sortVerticesByAxis(list, start, end, axis);
        start = end + 1;
    }
}

} // namespace

void sortVerticesByAxis(Array<Vertex*>& list, int32_t first, int32_t last, int axis)
{
    sortRangeBy(list, first, last, [axis](const Vertex* v) { return coordinate(v, axis); });
}

void sortVerticesByPosition(Array<Vertex*>& list)
{
    // Each later pass reorders only the ties left by the one before: y within equal x, then z
    // within equal x and y. The result therefore does not depend on the sort being stable.
    sortVerticesByAxis(list, 0, list.count - 1, 0);
    sortRuns(list, 1);
    sortRuns(list, 2);
}

void rotationMatrix(double* m, float x, float y, float z, float angle)
{
    const Point3D n = normalized(Point3D(x, y, z));
    const double radians = angle * kDegreesToRadians;
    const float c = float(std::cos(radians));
    const float s = float(std::sin(radians));
    const float t = 1.0f - c;
    const float ax = n.x;
    const float ay = n.y;
    const float az = n.z;
    setIdentityMatrix(m);
    // The signs of the s terms set the clockwise sense: 90 degrees about +Z gives m[1] = -1 and
    // m[4] = 1, so (1, 0, 0) goes to (0, -1, 0).
    m[0] = c + t * ax * ax;
    m[1] = t * ax * ay - s * az;
    m[2] = t * ax * az + s * ay;
    m[4] = t * ax * ay + s * az;
    m[5] = c + t * ay * ay;
    m[6] = t * ay * az - s * ax;
    m[8] = t * ax * az - s * ay;
    m[9] = t * ay * az + s * ax;
    m[10] = c + t * az * az;
}

void scaleAlongAxisMatrix(double* m, float x, float y, float z, float factor)
{
    axisScaleMatrix(m, x, y, z, factor, true);
}

void scaleAcrossAxisMatrix(double* m, float x, float y, float z, float factor)
{
    axisScaleMatrix(m, x, y, z, factor, false);
}

void invertMatrix4x4(double* m)
{
    float a[16];
    for (int i = 0; i < 16; ++i)
        a[i] = float(m[i]);
    // adjugate: inv[4 c + r] is the cofactor of entry (r, c)
    float inv[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            int rows[3];
            int cols[3];
            for (int i = 0, k = 0; i < 4; ++i) {
                if (i != r)
                    rows[k++] = i;
            }
            for (int j = 0, k = 0; j < 4; ++j) {
                if (j != c)
                    cols[k++] = j;
            }
            // Entries are read row by row although matrices are stored by column. The result is
            // the same, since the inverse of a transpose is the transpose of the inverse.
            auto e = [&](int i, int j) { return a[4 * rows[i] + cols[j]]; };
            const float minor = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                                e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                                e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
            inv[4 * c + r] = ((r + c) % 2 == 0) ? minor : -minor;
        }
    }
    // Expands along row 0, whose cofactors sit at inv[0], inv[4], inv[8] and inv[12]. For the
    // diagonal (2, 2, 2, 1) det is 8 and inv[0] is 4, giving 0.5.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    for (int i = 0; i < 16; ++i)
        m[i] = inv[i];
    if (det != 0.0f) {
        const float reciprocal = 1.0f / det;
        for (int i = 0; i < 16; ++i)
            m[i] = float(m[i]) * reciprocal;
    }
}

void rotateVertices(const Array<Vertex*>& list, float x, float y, float z, float angle)
{
    if (list.count == 0)
        return;
    double m[16];
    rotationMatrix(m, x, y, z, angle);
    for (int32_t i = 0; i < list.count; ++i) {
        Vertex* v = list[i];
        *v = transformPoint(m, *v);
    }
}

void Point3D::rotate(float ax, float ay, float az, float angle)
{
    double m[16];
    rotationMatrix(m, ax, ay, az, angle);
    *this = transformPoint(m, *this);
}

void Point3D::scaleAlongAxis(float ax, float ay, float az, float factor)
{
    double m[16];
    scaleAlongAxisMatrix(m, ax, ay, az, factor);
    *this = transformPoint(m, *this);
}

void translateVertices(const Array<Vertex*>& list, const Point3D& offset)
{
    for (int32_t i = 0; i < list.count; ++i) {
        Vertex* v = list[i];
        v->x += offset.x;
        v->y += offset.y;
        v->z += offset.z;
        v->normal = Point3D();
    }
}

void rotationBetween(const Point3D& from, const Point3D& to, Point3D& axis, float& angle)
{
    const Point3D f = normalized(from);
    const Point3D u = normalized(to);
    // rounding can push the dot product of (anti)parallel unit vectors just
    // past 1 in size; clamp it so opposite directions give -180, not 0
    const float d = std::max(-1.0f, std::min(1.0f, dot(f, u)));
    // Negated because cross(f, u) is the axis of a counterclockwise turn, while rotationMatrix
    // turns clockwise for positive angles. From +X to +Y gives -90 about +Z.
    angle = float(-std::acos(double(d)) * kRadiansToDegrees);
    if (std::isnan(angle))
        angle = 0.0f;
    axis = normalized(cross(f, u));
}

void rotateVerticesToDirection(const Array<Vertex*>& list, const Point3D& from, const Point3D& to)
{
    if (list.count == 0)
        return;
    Point3D unusedAxis;
    float w = 0.0f;
    // Only the angle is used: the returned axis is zero for opposite directions, which need a real
    // one.
    rotationBetween(from, to, unusedAxis, w);
    const Point3D f = normalized(from);
    const Point3D u = normalized(to);
    Point3D axis;
    if (w == 0.0f) {
        axis = Point3D(1.0f, 0.0f, 0.0f);
    } else if (w == 180.0f || w == -180.0f) {
        const bool fromIsX = from.x == 1.0f && from.y == 0.0f && from.z == 0.0f;
        const bool toIsX = to.x == 1.0f && to.y == 0.0f && to.z == 0.0f;
        // Crossing from with a helper direction gives a perpendicular axis for the half turn. From
        // +Z to -Z the helper is +X and the axis (0, -1, 0).
        const Point3D q = (fromIsX || toIsX) ? Point3D(0.0f, 1.0f, 0.0f) : Point3D(1.0f, 0.0f, 0.0f);
        axis = cross(q, from);
    } else {
        axis = cross(f, u);
    }
    if (to.x == 0.0f && to.y == 0.0f && to.z == 0.0f)
        return;
    rotateVertices(list, axis.x, axis.y, axis.z, w);
}

Point3D centroidOfVertices(Vertex* const* vertices, int32_t count)
{
    Point3D sum;
    for (int32_t i = 0; i < count; ++i)
        sum = sum + *vertices[i];
    // count must be above zero, as the reciprocal is infinite otherwise.
    return sum * float(1.0 / double(count));
}

Point3D averageVertexNormal(const Array<Vertex*>& list)
{
    if (list.count == 0)
        return Point3D();
    if (list.count == 1)
        return list[0]->normal;
    Point3D n;
    if (list.count == 2) {
        const Point3D d = normalized(*list[1] - *list[0]);
        // Swapping two components and negating one gives a perpendicular. The choice avoids a zero
        // vector: d = (0, 0, 1) yields (0, 1, 0) by the second form but nothing by the first.
        if (std::fabs(d.x) > 0.3f)
            n = Point3D(d.y, -d.x, 0.0f);
        else
            n = Point3D(0.0f, d.z, -d.y);
        n = normalized(n);
    } else {
        Point3D sum;
        Point3D last;
        for (int32_t i = 0; i + 2 < list.count; ++i) {
            last = cross(*list[i] - *list[i + 1], *list[i + 2] - *list[i + 1]);
            sum = sum + last;
        }
        int tries = 0;
        // When the triples cancel out, the last cross product is added until the sum has a usable
        // length. If that product is zero too, as for vertices in a line, the sum stays short and
        // +Y is taken.
        while (length(sum) < 0.001 && tries < 100) {
            sum = sum + last;
            ++tries;
        }
        if (length(sum) < 0.001)
            sum = Point3D(0.0f, 1.0f, 0.0f);
        n = normalized(sum);
    }
    if (n.y < 0.0f)
        n = -n;
    return n;
}

int truncateToInt(double value)
{
    if (!(value == value))
        return 0;
    // The bound lies a little inside the int range, so 2147483600 also becomes 2147483520.
    if (value >= 2147483520.0)
        return 2147483520;
    if (value <= -2147483520.0)
        return -2147483520;
    return int(value);
}
