#pragma once

#include "shapes/ShapeDrawing.h"

// The shape classes sent to OpenGL: ShapePainter.cpp (Shape),
// ShapeInstancePainter.cpp, LightPainter.cpp and TextureProxyPainter.cpp.
// Every operation runs with the view's OpenGL 2.1 compatibility context
// current.
class ShapePainter : public ShapeDrawing
{
public:
    void drawVertexMode(Shape& shape) override;
    void drawEdgeMode(Shape& shape) override;
    void drawFaceMode(Shape& shape) override;
    void drawFaceCentresMode(Shape& shape) override;
    void drawObjectMode(Shape& shape) override;
    void drawMultiMode(Shape& shape) override;
    void drawEdgeLines(Shape& shape) override;
    void drawCageOnLevel(Shape& shape) override;
    void drawWire(Shape& shape) override;
    bool drawHighlight(Shape& shape, Geometry* element, int index) override;
    void drawFaceInColor(Shape& shape, int index, const uint8_t rgb[3]) override;
    void drawEdgeInColor(Shape& shape, int index, const uint8_t rgb[3]) override;
    void drawVertexInColor(Shape& shape, int index, const uint8_t rgb[3]) override;
    void drawObjectInColor(Shape& shape, const uint8_t rgb[3]) override;
    void drawEdgesInColor(Shape& shape, const uint8_t rgb[3]) override;

    void drawInMode(ShapeInstance& instance) override;
    void drawFaceNormals(ShapeInstance& instance) override;
    void drawObjectInColor(ShapeInstance& instance, const uint8_t rgb[3]) override;
    void drawEdgesInColor(ShapeInstance& instance, const uint8_t rgb[3]) override;

    void applyToGL(Light& light) override;
    void drawConeGlyph(float radius, float height) override;
    void drawEdges(Light& light) override;
    void drawObjectInColor(Light& light, const uint8_t rgb[3]) override;
    void drawObjectMode(Light& light) override;
    void drawVertexMode(Light& light) override;

    void drawSeams(TextureProxy& proxy, bool skipSelected) override;
    void drawPins(TextureProxy& proxy, bool skipSelected) override;
};

// The fast shade path: one indexed call over the shape's fast arrays when
// they fit the displayed level mesh, else face by face.
void drawFast(Shape& shape);
// Unselected texture-seam edges, at level 0 only.
void drawTextureSeams(Shape& shape);
// Multiplies the instance's transform onto the current OpenGL matrix.
void applyTransform(ShapeInstance& instance);
// The light's wire glyph; nothing while "Show Lights" is off or the light is
// hidden.
void drawGlyph(Light& light);
