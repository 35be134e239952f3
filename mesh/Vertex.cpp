/*
 * Creates, copies, displaces and releases mesh vertices together with the data they own. The
 * destructor and both release methods share freeOwnedData, and the releases call it before the
 * object goes back to its pool.
 */
#include "mesh/Vertex.h"

#include "core/ObjectPool.h"
#include "mesh/Face.h"

Vertex::Vertex() : displacement(nullptr), mark(0), weight(1.0f), mirror(nullptr) {}

Vertex::Vertex(float px, float py, float pz)
    : Point3D(px, py, pz), displacement(nullptr), mark(0), weight(1.0f), mirror(nullptr)
{
}

// The displacement is owned, so sharing the pointer would have two vertices delete it.
Vertex::Vertex(const Vertex& other)
    : Point3D(other), displacement(nullptr), mark(0), weight(1.0f), normal(other.normal), mirror(nullptr)
{
}

Vertex::~Vertex() { freeOwnedData(); }

void Vertex::freeOwnedData()
{
    delete displacement;
    // Cleared so that a second call, such as the destructor after a release, deletes nothing
    // twice.
    displacement = nullptr;
    mirror = nullptr;
    stencil.clear();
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

uint64_t displacementWrites = 0;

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
    ++displacementWrites;
    displacement->x = d.x;
    displacement->y = d.y;
    displacement->z = d.z;

    // A new displacement replaces the old one: with a sum of 2 and d.x of 0.5, x is 2.5 however
    // often this is called.
    const Point3D sum = stencilSum();
    x = sum.x + d.x;
    y = sum.y + d.y;
    z = sum.z + d.z;
}

void ProxyVertex::release()
{
    // the owned lists go too: constructing a recycled proxy vertex in place
    // would otherwise lose them; source stays
    freeOwnedData();
    ObjectPool<ProxyVertex>::release(this);
}
