#pragma once

#include <cstdint>

class Geometry;
class Light;
class Shape;
class ShapeInstance;
class TextureProxy;

// What the shapes layer's draw operations do, implemented by the drawing
// layer above. Each draw member of Shape, ShapeInstance, Light and
// TextureProxy whose body sends anything to OpenGL forwards here with its
// object as first argument; overloads take the subclass whose override
// forwards. Until installShapeDrawing runs, a do-nothing drawing is in place:
// a program without views draws nothing and drawHighlight returns false.
class ShapeDrawing
{
public:
    virtual ~ShapeDrawing() = default;

    // Shape's draw operations.
    virtual void drawVertexMode(Shape& shape) = 0;
    virtual void drawEdgeMode(Shape& shape) = 0;
    virtual void drawFaceMode(Shape& shape) = 0;
    virtual void drawFaceCentresMode(Shape& shape) = 0;
    virtual void drawObjectMode(Shape& shape) = 0;
    virtual void drawMultiMode(Shape& shape) = 0;
    virtual void drawEdgeLines(Shape& shape) = 0;
    virtual void drawCageOnLevel(Shape& shape) = 0;
    virtual void drawWire(Shape& shape) = 0;
    virtual bool drawHighlight(Shape& shape, Geometry* element, int index) = 0;
    virtual void drawFaceInColor(Shape& shape, int index, const uint8_t rgb[3]) = 0;
    virtual void drawEdgeInColor(Shape& shape, int index, const uint8_t rgb[3]) = 0;
    virtual void drawVertexInColor(Shape& shape, int index, const uint8_t rgb[3]) = 0;
    virtual void drawObjectInColor(Shape& shape, const uint8_t rgb[3]) = 0;
    virtual void drawEdgesInColor(Shape& shape, const uint8_t rgb[3]) = 0;

    // ShapeInstance's.
    virtual void drawInMode(ShapeInstance& instance) = 0;
    virtual void drawFaceNormals(ShapeInstance& instance) = 0;
    virtual void drawObjectInColor(ShapeInstance& instance, const uint8_t rgb[3]) = 0;
    virtual void drawEdgesInColor(ShapeInstance& instance, const uint8_t rgb[3]) = 0;

    // Light's.
    virtual void applyToGL(Light& light) = 0;
    virtual void drawConeGlyph(float radius, float height) = 0;
    virtual void drawEdges(Light& light) = 0;
    virtual void drawObjectInColor(Light& light, const uint8_t rgb[3]) = 0;
    virtual void drawObjectMode(Light& light) = 0;
    virtual void drawVertexMode(Light& light) = 0;

    // TextureProxy's.
    virtual void drawSeams(TextureProxy& proxy, bool skipSelected) = 0;
    virtual void drawPins(TextureProxy& proxy, bool skipSelected) = 0;
};

// The installed drawing; the do-nothing one until installShapeDrawing runs.
ShapeDrawing& shapeDrawing();
// Installs drawing (kept, not owned); null puts the do-nothing one back.
void installShapeDrawing(ShapeDrawing* drawing);
