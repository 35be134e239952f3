#include "mesh/Vertex.h"

#include "core/ObjectPool.h"
#include "mesh/Face.h"

Vertex::Vertex()
    : mark(0), displacement(nullptr), weight(1.0f), mirror(nullptr)
{
}

Vertex::Vertex(float px, float py, float pz)
    : Point3D(px, py, pz), mark(0), displacement(nullptr), weight(1.0f), mirror(nullptr)
{
}

Vertex::Vertex(const Vertex& other)
    : Point3D(other), mark(0), normal(other.normal), displacement(nullptr), weight(1.0f), mirror(nullptr)
{
}

Vertex::~Vertex()
{
    freeOwnedData();
}

void Vertex::freeOwnedData()
{
    delete displacement;
    displacement = nullptr;
    mirror = nullptr;
    stencil.clear();
    faces.clear();
}

void Vertex::release()
{
    freeOwnedData();
    ObjectPool<Vertex>::release(this);
}

void Vertex::copyFrom(const Geometry* other)
{
    if (other && other->kind() == GeometryKind::VertexKind)
        copyFrom(*static_cast<const Vertex*>(other));
}

void Vertex::copyFrom(const Vertex& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    mirror = other.mirror;
}

void Vertex::setDisplacement(const Point3D& d)
{
    // an ordinary vertex: the argument is its new position
    if (stencil.count == 0) {
        x = d.x;
        y = d.y;
        z = d.z;
        return;
    }
    if (!displacement)
        displacement = new Displacement();
    displacement->x = d.x;
    displacement->y = d.y;
    displacement->z = d.z;

    // stencil sum, expanding flagged sources one level deep
    float sx = 0.0f;
    float sy = 0.0f;
    float sz = 0.0f;
    for (int32_t i = 0; i < stencil.count; ++i) {
        const StencilEntry& entry = stencil[i];
        if (!(entry.flags & StencilEntry::Expand)) {
            sx += entry.source->x * entry.weight;
            sy += entry.source->y * entry.weight;
            sz += entry.source->z * entry.weight;
            continue;
        }
        const Array<StencilEntry>& inner = entry.source->stencil;
        for (int32_t k = 0; k < inner.count; ++k) {
            const StencilEntry& e2 = inner[k];
            sx += e2.source->x * e2.weight * entry.weight;
            sy += e2.source->y * e2.weight * entry.weight;
            sz += e2.source->z * e2.weight * entry.weight;
        }
    }
    x = sx + d.x;
    y = sy + d.y;
    z = sz + d.z;
}

void ProxyVertex::release()
{
    // the owned lists go too: constructing a recycled proxy vertex in place
    // would otherwise lose them; source stays
    freeOwnedData();
    ObjectPool<ProxyVertex>::release(this);
}
