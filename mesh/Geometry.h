#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/Array.h"
#include "core/ElementFlags.h"

class Edge;
class Face;

// What Geometry::kind answers.
namespace GeometryKind {
enum : int {
    VertexKind = 0, // Vertex and ProxyVertex (told apart by Vertex::isProxy)
    PointKind = 1,  // Point3D
    EdgeKind = 2,
    FaceKind = 3,
    ShapeKind = 4, // ShapeCore and every class derived from it
    GeometryBase = 5,
};
}

// Base of every mesh element and mesh container. key and index are free
// integers for sorting and numbering (index is the array position after
// ShapeCore::numberElements); flags holds ElementFlags.
//
// Pooled objects are constructed in place on storage whose flag word the pool
// has already marked InUse, so construction keeps the bits 0xC180 of the
// storage and clears the others. The key is never set by a constructor.
class Geometry
{
public:
    int32_t key;
    int32_t index;
    uint16_t flags;

    // The flag word holds whatever the storage held (on pool storage, InUse);
    // the empty asm tells the optimiser so instead of treating it as unset.
    Geometry() : index(0)
    {
#if defined(__GNUC__)
        asm("" : "+m"(flags));
#endif
        flags = uint16_t(flags & ElementFlags::KeptByConstructor);
    }
    // A copy is a new object: it takes nothing of the source's Geometry part.
    Geometry(const Geometry&) : Geometry() {}
    // Assignment never carries key, index or flags.
    Geometry& operator=(const Geometry&) { return *this; }
    virtual ~Geometry() {}

    // Returns the object to its class's pool (after freeing what it owns).
    virtual void release() = 0;
    // Copies the contents of another object of the same class; nothing here.
    virtual void copyFrom(const Geometry* other);
    virtual int kind() const { return GeometryKind::GeometryBase; }
};

// Point and vector of three floats; the base of Vertex. As a value it is the
// result type of every geometric computation; as a pooled object it holds
// points that must live on the heap.
class Point3D : public Geometry
{
public:
    float x;
    float y;
    float z;

    Point3D() : x(0.0f), y(0.0f), z(0.0f) {}
    Point3D(float px, float py, float pz) : x(px), y(py), z(pz) {}
    Point3D(const Point3D& o) : Geometry(), x(o.x), y(o.y), z(o.z) {}
    // Carries the coordinates only.
    Point3D& operator=(const Point3D& o)
    {
        x = o.x;
        y = o.y;
        z = o.z;
        return *this;
    }

    // Returns a pooled point to ObjectPool<Point3D>; coordinates stay.
    void release() override;
    int kind() const override { return GeometryKind::PointKind; }

    // Turns the point about the axis (ax, ay, az) through the origin by angle
    // degrees (clockwise seen from the axis tip), as rotationMatrix does.
    void rotate(float ax, float ay, float az, float angle);
    // Scales the point by factor along the axis through the origin.
    void scaleAlongAxis(float ax, float ay, float az, float factor);
};

// Three floats and nothing else: the stored normal of every vertex and face,
// which a Point3D (with its Geometry part) would make 20 bytes larger. It
// converts to and from Point3D, so the vector arithmetic takes it as it is.
struct Float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Float3() = default;
    Float3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    Float3(const Point3D& p) : x(p.x), y(p.y), z(p.z) {}
    Float3& operator=(const Point3D& p)
    {
        x = p.x;
        y = p.y;
        z = p.z;
        return *this;
    }
    operator Point3D() const { return Point3D(x, y, z); }
};

// Vector arithmetic in single precision.
inline Point3D operator+(const Point3D& a, const Point3D& b) { return Point3D(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Point3D operator-(const Point3D& a, const Point3D& b) { return Point3D(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Point3D operator-(const Point3D& a) { return Point3D(-a.x, -a.y, -a.z); }
inline Point3D operator*(const Point3D& a, float s) { return Point3D(a.x * s, a.y * s, a.z * s); }
inline Point3D operator*(float s, const Point3D& a) { return Point3D(a.x * s, a.y * s, a.z * s); }
inline float dot(const Point3D& a, const Point3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3D cross(const Point3D& a, const Point3D& b)
{
    return Point3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// The double-precision root of the single-precision sum of squares.
inline double length(const Point3D& a) { return std::sqrt(double(a.x * a.x + a.y * a.y + a.z * a.z)); }
// Each component divided in double precision by the length; zero stays zero.
inline Point3D normalized(const Point3D& a)
{
    const double len = length(a);
    if (len == 0.0)
        return Point3D();
    return Point3D(float(a.x / len), float(a.y / len), float(a.z / len));
}

// Sorts items[first..last] (inclusive) in place by ascending keyOf(item):
// a randomised Lomuto quicksort (pivots from std::rand) that recurses on the
// smaller part and loops on the larger, so the stack stays logarithmic even
// on sorted input. Equal keys come out in no particular order.
template <class T, class KeyOf>
void sortRangeBy(Array<T*>& items, int32_t first, int32_t last, KeyOf keyOf)
{
    while (first < last) {
        // pivot drawn from first .. last - 1, then parked at last
        const int32_t pivot = first + std::rand() % (last - first);
        const auto pivotKey = keyOf(items[pivot]);
        std::swap(items[pivot], items[last]);
        int32_t store = first;
        for (int32_t j = first; j < last; ++j) {
            if (keyOf(items[j]) < pivotKey) {
                std::swap(items[j], items[store]);
                ++store;
            }
        }
        std::swap(items[last], items[store]);
        if (store - first < last - store) {
            sortRangeBy(items, first, store - 1, keyOf);
            first = store + 1;
        } else {
            sortRangeBy(items, store + 1, last, keyOf);
            last = store - 1;
        }
    }
}

// Sorts faces[first..last] (inclusive) by ascending key in place (sortRangeBy).
void sortFacesByKey(int32_t first, int32_t last, Array<Face*>& faces);
// The same sort over a list of edges.
void sortFacesByKey(int32_t first, int32_t last, Array<Edge*>& edges);

// Solves p.x * a + p.y * b + p.z * c = r by Cramer's rule in single
// precision; (0, 0, 0) when the determinant of (a, b, c) is exactly 0.
Point3D solveLinear3x3(float rx, float ry, float rz, float ax, float ay, float az, float bx, float by, float bz,
                       float cx, float cy, float cz);
