#pragma once

#include <cstdint>

#include "core/Array.h"

class Bitmap;
class Face;
class Geometry;
class InnerShape;
class Point3D;
struct Float3;

// What the mesh layer's draw operations do, implemented by the drawing layer
// above. Each draw member of InnerShape, Face and Material forwards here with
// its object as first argument. Until installMeshDrawing runs, a do-nothing
// drawing is in place: a program without views draws nothing, operations
// returning bool return false and no texture can be made.
class MeshDrawing
{
public:
    virtual ~MeshDrawing() = default;

    // InnerShape's draw operations, one per virtual member of the same name.
    virtual void drawFlat(InnerShape& shape) = 0;
    virtual void drawInColor(InnerShape& shape, const uint8_t rgb[3]) = 0;
    virtual void drawInColorRGBA(InnerShape& shape, float r, float g, float b, float a) = 0;
    virtual void drawSmooth(InnerShape& shape) = 0;
    virtual void drawSmoothWithNormals(InnerShape& shape, const Array<Array<Float3>>* normals) = 0;
    virtual void drawImmediate(InnerShape& shape) = 0;
    virtual void drawEdges(InnerShape& shape) = 0;
    virtual void drawVertices(InnerShape& shape) = 0;
    virtual void drawFaceNormals(InnerShape& shape) = 0;
    virtual bool drawHighlight(InnerShape& shape, Geometry* element, int index) = 0;
    virtual void drawFaceInColor(InnerShape& shape, int index, const uint8_t rgb[3]) = 0;
    virtual void drawEdgeInColor(InnerShape& shape, int index, const uint8_t rgb[3]) = 0;
    virtual void drawVertexInColor(InnerShape& shape, int index, const uint8_t rgb[3]) = 0;
    virtual void drawObjectInColor(InnerShape& shape, const uint8_t rgb[3]) = 0;
    virtual void drawEdgesInColor(InnerShape& shape, const uint8_t rgb[3]) = 0;

    // Face::draw, Face::drawSmooth and Face::drawInColor.
    virtual void drawFace(Face& face) = 0;
    virtual void drawFaceSmooth(Face& face, const Array<Float3>* cornerNormals) = 0;
    virtual void drawFaceInColor(Face& face, const uint8_t rgb[3]) = 0;

    // Material's texture: uploads a square top-row-first image as a new
    // texture and returns its name (0: none made); deletes a texture by name.
    virtual uint32_t uploadTexture(const Bitmap& square) = 0;
    virtual void deleteTexture(uint32_t name) = 0;

    // The matrix set-ups of mesh/MatrixDraw.h.
    virtual void identityMatrices() = 0;
    virtual void pushIdentityMatrices() = 0;
    virtual void popMatrices() = 0;
    // Installs on the shared tessellator the callbacks that draw a tessellated
    // face flat (corner texture coordinates and positions), as the faces of
    // the mesh's flat drawing are drawn; Face::draw then fills other faces
    // than triangles and quads with them.
    virtual void installFlatTessellation() = 0;
};

// The installed drawing; the do-nothing one until installMeshDrawing runs.
MeshDrawing& meshDrawing();
// Installs drawing (kept, not owned); null puts the do-nothing one back.
void installMeshDrawing(MeshDrawing* drawing);
