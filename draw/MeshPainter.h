#pragma once

#include "mesh/MeshDrawing.h"

// The mesh classes sent to OpenGL: InnerShapePainter.cpp (whole meshes),
// FacePainter.cpp (single faces), TexturePainter.cpp (material textures) and
// MatrixPainter.cpp. Every operation runs with the view's OpenGL 2.1
// compatibility context current.
class Material;

class MeshPainter : public MeshDrawing
{
public:
    void drawFlat(InnerShape& shape) override;
    void drawInColor(InnerShape& shape, const uint8_t rgb[3]) override;
    void drawInColorRGBA(InnerShape& shape, float r, float g, float b, float a) override;
    void drawSmooth(InnerShape& shape) override;
    void drawSmoothWithNormals(InnerShape& shape, const Array<Array<Float3>>* normals) override;
    void drawImmediate(InnerShape& shape) override;
    void drawEdges(InnerShape& shape) override;
    void drawVertices(InnerShape& shape) override;
    void drawFaceNormals(InnerShape& shape) override;
    bool drawHighlight(InnerShape& shape, Geometry* element, int index) override;
    void drawFaceInColor(InnerShape& shape, int index, const uint8_t rgb[3]) override;
    void drawEdgeInColor(InnerShape& shape, int index, const uint8_t rgb[3]) override;
    void drawVertexInColor(InnerShape& shape, int index, const uint8_t rgb[3]) override;
    void drawObjectInColor(InnerShape& shape, const uint8_t rgb[3]) override;
    void drawEdgesInColor(InnerShape& shape, const uint8_t rgb[3]) override;

    void drawFace(Face& face) override;
    void drawFaceSmooth(Face& face, const Array<Float3>* cornerNormals) override;
    void drawFaceInColor(Face& face, const uint8_t rgb[3]) override;

    uint32_t uploadTexture(const Bitmap& square) override;
    void deleteTexture(uint32_t name) override;

    void identityMatrices() override;
    void pushIdentityMatrices() override;
    void popMatrices() override;
    void installFlatTessellation() override;
};

// Sets the material's colours, texture and texture mode in OpenGL; nothing
// for null.
void applyMaterial(const Material* material);

// Fast drawing of a level mesh whose faces are all quads. These read the
// first four corners of each face (corner 2 in the coarse form, where each
// run of four faces makes one quad); a face with fewer corners is passed
// over.
void drawQuadsInColor(InnerShape& shape, const uint8_t rgb[3]);
void drawQuadsFlat(InnerShape& shape, bool coarse);
// Smooth quads; a fine level mesh with corner normals is drawn through
// InnerShape::drawSmoothWithNormals instead.
void drawQuadsSmooth(InnerShape& shape, bool coarse);
