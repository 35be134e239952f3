#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"

class Face;
class Vertex;

// Sculpted offset of a subdivision-level vertex, owned by its vertex.
struct Displacement {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One weighted source of a level vertex's position.
struct StencilEntry {
    enum : int32_t { Expand = 0x1 }; // source is a level vertex: use its own stencil
    Vertex* source = nullptr;
    float weight = 0.0f;
    int32_t flags = 0;
};

// A mesh point: position plus shading normal, sculpted displacement,
// soft-selection weight, mirror partner, subdivision stencil and (while
// sculpting) the faces around it. Vertices come from ObjectPool<Vertex>.
class Vertex : public Point3D {
public:
    int32_t mark;
    Point3D normal;
    Displacement* displacement;
    float weight;
    Vertex* mirror;
    Array<StencilEntry> stencil;
    Array<Face*> faces;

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

    // Frees the displacement, stencil and face list, clears the partner, then
    // returns the vertex to its pool when it is in use.
    void release() override;
    // Copies the position and mirror partner of another vertex.
    void copyFrom(const Geometry* other) override;
    void copyFrom(const Vertex& other);
    int kind() const override { return GeometryKind::VertexKind; }
    virtual bool isProxy() const { return false; }

    // Without a stencil the vertex moves to d. With one, d becomes its
    // displacement and its position the stencil sum plus d.
    void setDisplacement(const Point3D& d);
    // normal := normalised sum of the stored normals of the faces in `faces`;
    // (0, 0, 0) when there are none or they cancel.
    void setNormalFromFaces();

protected:
    void freeOwnedData();
};

// A vertex of a UV proxy shape, standing for the model vertex `source`.
class ProxyVertex : public Vertex {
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

