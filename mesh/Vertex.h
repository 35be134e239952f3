#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"

class Vertex;

// Sculpted offset of a subdivision-level vertex, owned by its vertex.
struct Displacement {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Rises with every write of a displacement (setDisplacement and the brushes,
// which write through the pointer and count here themselves): a shape that
// found no displacement on its levels knows there is still none while the
// count stays.
extern uint64_t displacementWrites;

// Kinds of a stencil entry.
namespace StencilKind {
enum : int32_t {
    Source = 0,    // a vertex of the level below: weight x position
    FacePoint = 1, // a face point of the same level: weight x its stencil sum
    Parent = 2,    // the vertex of the level below that a vertex point continues
    Mask = 0x3,
};
}

// One weighted source of a level vertex's position, in 12 bytes: the kind
// sits in the two low bits of the source's address (a vertex is aligned to
// 8). Packed to 4, so every other entry of an array holds the address
// unaligned, which the processors Zarn runs on load at full speed.
#pragma pack(push, 4)
struct StencilEntry {
    uintptr_t sourceAndKind = 0;
    float weight = 0.0f;

    StencilEntry() = default;
    StencilEntry(Vertex* source, float weight, int32_t kind)
        : sourceAndKind(reinterpret_cast<uintptr_t>(source) | uintptr_t(kind & StencilKind::Mask)), weight(weight)
    {
    }
    Vertex* source() const { return reinterpret_cast<Vertex*>(sourceAndKind & ~uintptr_t(StencilKind::Mask)); }
    int32_t kind() const { return int32_t(sourceAndKind & StencilKind::Mask); }
    bool isFacePoint() const { return kind() == StencilKind::FacePoint; }
    // Names another source, keeping the kind.
    void setSource(Vertex* source)
    {
        sourceAndKind = reinterpret_cast<uintptr_t>(source) | (sourceAndKind & StencilKind::Mask);
    }
};
#pragma pack(pop)
static_assert(sizeof(StencilEntry) == 12, "a stencil entry packs its kind into the address");

// A mesh point: position plus shading normal, sculpted displacement,
// soft-selection weight, mirror partner and subdivision stencil (the faces
// around it, while sculpting, are its mesh's: InnerShape::facesAround).
// Vertices come from ObjectPool<Vertex>.
class Vertex : public Point3D
{
public:
    // beside the position: the stencil sweep reads it with x, y and z
    Displacement* displacement;
    int32_t mark;
    float weight;
    Float3 normal;
    Vertex* mirror;
    Array<StencilEntry> stencil;

    // A vertex at the origin.
    Vertex();
    Vertex(float px, float py, float pz);
    // A new vertex at the other's position with its normal; nothing else taken.
    Vertex(const Vertex& other);
    // Assignment of a whole vertex is not offered; assigning a point moves it.
    Vertex& operator=(const Vertex&) = delete;
    Vertex& operator=(const Point3D& p)
    {
        Point3D::operator=(p);
        return *this;
    }
    ~Vertex() override;

    // Frees the displacement and stencil, clears the partner, then returns
    // the vertex to its pool when it is in use.
    void release() override;
    // Copies the position and mirror partner of another vertex.
    void copyFrom(const Geometry* other) override;
    void copyFrom(const Vertex& other);
    int kind() const override { return GeometryKind::VertexKind; }
    virtual bool isProxy() const { return false; }

    // Without a stencil the vertex moves to d. With one, d becomes its
    // displacement and its position the stencil sum plus d.
    void setDisplacement(const Point3D& d);
    // Weighted sum of the stencil sources; a face-point entry weighs its
    // source's own stencil sum (undisplaced), taken one level deep. Zero for a
    // vertex without a stencil. Every evaluation of a stencil (the flat tables
    // of the levels included) adds in this order, so all give the same floats.
    Point3D stencilSum() const;

protected:
    void freeOwnedData();
};

inline Point3D Vertex::stencilSum() const
{
    float sx = 0.0f;
    float sy = 0.0f;
    float sz = 0.0f;
    for (int32_t i = 0; i < stencil.count; ++i) {
        const StencilEntry& e = stencil.data[i];
        const Vertex* source = e.source();
        if (!e.isFacePoint()) {
            sx += source->x * e.weight;
            sy += source->y * e.weight;
            sz += source->z * e.weight;
            continue;
        }
        float ix = 0.0f;
        float iy = 0.0f;
        float iz = 0.0f;
        const Array<StencilEntry>& inner = source->stencil;
        for (int32_t k = 0; k < inner.count; ++k) {
            const StencilEntry& e2 = inner.data[k];
            const Vertex* innerSource = e2.source();
            ix += innerSource->x * e2.weight;
            iy += innerSource->y * e2.weight;
            iz += innerSource->z * e2.weight;
        }
        sx += ix * e.weight;
        sy += iy * e.weight;
        sz += iz * e.weight;
    }
    return Point3D(sx, sy, sz);
}

static_assert(alignof(Vertex) > StencilKind::Mask, "a stencil entry keeps its kind in a vertex address's low bits");

// A vertex of a UV proxy shape, standing for the model vertex `source`.
class ProxyVertex : public Vertex
{
public:
    Vertex* source;

    ProxyVertex() : source(nullptr) {}
    // A copy of the model vertex (position and normal) that points back to it.
    explicit ProxyVertex(Vertex* model) : Vertex(*model), source(model) {}

    // Frees the owned data as Vertex::release does, keeps source, and returns
    // the object to ObjectPool<ProxyVertex>.
    void release() override;
    bool isProxy() const override { return true; }
};
