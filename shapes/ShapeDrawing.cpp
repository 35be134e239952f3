// The draw operations of the shape classes: forwards to the installed
// ShapeDrawing, the do-nothing drawing in place until one is installed, and
// the draw members that only combine other draw operations.

#include "shapes/ShapeDrawing.h"

#include "core/ElementFlags.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"

// Routes draw calls on shapes, instances, lights and texture proxies through one file-local
// pointer that is read again on every call, so a newly installed drawing takes effect at the next
// draw. The pointer is never null, which lets the forwards call through it unchecked. Instances
// and lights fold several modes into one operation, while texture proxies draw their Shape part
// first and then seams and pins. The fast-array checks decide nothing about drawing themselves:
// they tell a caller whether the arrays filled by rebuildFastDrawArrays fit the mesh of the
// current level.
ShapeDrawOptions shapeDrawOptions;

namespace {

// Has to override every pure virtual of ShapeDrawing, overloads included: an operation added there
// needs an empty body here too, or noShapeDrawing no longer compiles.
class NoShapeDrawing : public ShapeDrawing
{
public:
    void drawVertexMode(Shape&) override {}
    void drawEdgeMode(Shape&) override {}
    void drawFaceMode(Shape&) override {}
    void drawFaceCentresMode(Shape&) override {}
    void drawObjectMode(Shape&) override {}
    void drawMultiMode(Shape&) override {}
    void drawEdgeLines(Shape&) override {}
    void drawCageOnLevel(Shape&) override {}
    void drawWire(Shape&) override {}
    bool drawHighlight(Shape&, Geometry*, int) override { return false; }
    void drawFaceInColor(Shape&, int, const uint8_t[3]) override {}
    void drawEdgeInColor(Shape&, int, const uint8_t[3]) override {}
    void drawVertexInColor(Shape&, int, const uint8_t[3]) override {}
    void drawObjectInColor(Shape&, const uint8_t[3]) override {}
    void drawEdgesInColor(Shape&, const uint8_t[3]) override {}
    void drawInMode(ShapeInstance&) override {}
    void drawFaceNormals(ShapeInstance&) override {}
    void drawObjectInColor(ShapeInstance&, const uint8_t[3]) override {}
    void drawEdgesInColor(ShapeInstance&, const uint8_t[3]) override {}
    void applyToGL(Light&) override {}
    void drawConeGlyph(float, float) override {}
    void drawEdges(Light&) override {}
    void drawObjectInColor(Light&, const uint8_t[3]) override {}
    void drawObjectMode(Light&) override {}
    void drawVertexMode(Light&) override {}
    void drawSeams(TextureProxy&, bool) override {}
    void drawPins(TextureProxy&, bool) override {}
};

NoShapeDrawing noShapeDrawing;
// Initialised with the address of a static object, so it is set before any constructor of a global
// runs and a draw call made that early still finds a target.
ShapeDrawing* installedShapeDrawing = &noShapeDrawing;

bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

} // namespace

ShapeDrawing& shapeDrawing() { return *installedShapeDrawing; }

// The pointer stays in use until the next install, so a drawing must be replaced, or null passed,
// before it is destroyed.
void installShapeDrawing(ShapeDrawing* drawing) { installedShapeDrawing = drawing ? drawing : &noShapeDrawing; }

// ---------------------------------------------------------------- Shape

void Shape::drawVertexMode() { shapeDrawing().drawVertexMode(*this); }
void Shape::drawEdgeMode() { shapeDrawing().drawEdgeMode(*this); }
void Shape::drawFaceMode() { shapeDrawing().drawFaceMode(*this); }
void Shape::drawFaceCentresMode() { shapeDrawing().drawFaceCentresMode(*this); }
void Shape::drawObjectMode() { shapeDrawing().drawObjectMode(*this); }
void Shape::drawMultiMode() { shapeDrawing().drawMultiMode(*this); }
void Shape::drawEdgeLines() { shapeDrawing().drawEdgeLines(*this); }
void Shape::drawCageOnLevel() { shapeDrawing().drawCageOnLevel(*this); }
void Shape::drawWire() { shapeDrawing().drawWire(*this); }
// An empty cornerNormals is passed as null, not as an array without entries. The call goes to
// InnerShape and bypasses the installed drawing.
void Shape::drawSmooth() { InnerShape::drawSmoothWithNormals(cornerNormals.count > 0 ? &cornerNormals : nullptr); }
bool Shape::drawHighlight(Geometry* element, int index) { return shapeDrawing().drawHighlight(*this, element, index); }
void Shape::drawFaceInColor(int index, const uint8_t rgb[3]) { shapeDrawing().drawFaceInColor(*this, index, rgb); }
void Shape::drawEdgeInColor(int index, const uint8_t rgb[3]) { shapeDrawing().drawEdgeInColor(*this, index, rgb); }
void Shape::drawVertexInColor(int index, const uint8_t rgb[3]) { shapeDrawing().drawVertexInColor(*this, index, rgb); }
void Shape::drawObjectInColor(const uint8_t rgb[3]) { shapeDrawing().drawObjectInColor(*this, rgb); }
void Shape::drawEdgesInColor(const uint8_t rgb[3]) { shapeDrawing().drawEdgesInColor(*this, rgb); }

// Accepts the arrays under the conditions in which rebuildFastDrawArrays fills them: fast shading
// and a quad level other than the base mesh. It compares sizes and index range, not values, so
// after a move that keeps the counts the arrays must still be refilled.
bool Shape::fastArraysCurrent()
{
    InnerShape* mesh = currentLevelMesh();
    return shadeMode() == ShadeMode::Fast && mesh != this && (mesh->display & DisplayFlags::QuadLevel) &&
           fastArraysFit(mesh);
}

// Positions and normals take three floats per vertex and the quads four indices per face: a level
// with 8 vertices and 6 faces needs 24, 24 and 24 entries. A mesh without faces is refused, as
// there is nothing to draw.
bool Shape::fastArraysFit(const InnerShape* mesh) const
{
    const int vertexCount = mesh->vertices.count;
    if (fastPositions.count != 3 * vertexCount || fastNormals.count != 3 * vertexCount ||
        fastQuadIndices.count != 4 * mesh->faces.count || fastQuadIndices.count == 0)
        return false;
    // Matching counts don't prove that the indices belong to this mesh. With 8 vertices, 0 to 7
    // pass and 8 is refused, since it would read past the end of both vertex arrays.
    for (int i = 0; i < fastQuadIndices.count; ++i) {
        const int32_t at = fastQuadIndices.data[i];
        if (at < 0 || at >= vertexCount)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- ShapeInstance

void ShapeInstance::drawInMode() { shapeDrawing().drawInMode(*this); }
// Every element mode of an instance ends in the same call, which carries no mode: the installed
// drawing has to find it from the instance or elsewhere.
void ShapeInstance::drawVertexMode() { drawInMode(); }
void ShapeInstance::drawEdgeMode() { drawInMode(); }
void ShapeInstance::drawFaceMode() { drawInMode(); }
void ShapeInstance::drawFaceCentresMode() { drawInMode(); }
void ShapeInstance::drawObjectMode() { drawInMode(); }
void ShapeInstance::drawMultiMode() { drawInMode(); }

void ShapeInstance::drawFaceNormals() { shapeDrawing().drawFaceNormals(*this); }
void ShapeInstance::drawObjectInColor(const uint8_t rgb[3]) { shapeDrawing().drawObjectInColor(*this, rgb); }
void ShapeInstance::drawEdgesInColor(const uint8_t rgb[3]) { shapeDrawing().drawEdgesInColor(*this, rgb); }

// ---------------------------------------------------------------- Light

void Light::applyToGL() { shapeDrawing().applyToGL(*this); }
void Light::drawConeGlyph(float radius, float height) { shapeDrawing().drawConeGlyph(radius, height); }
void Light::drawEdges() { shapeDrawing().drawEdges(*this); }
// Draws nothing whichever drawing is installed.
void Light::drawFaceNormals() {}
void Light::drawObjectInColor(const uint8_t rgb[3]) { shapeDrawing().drawObjectInColor(*this, rgb); }
void Light::drawObjectMode() { shapeDrawing().drawObjectMode(*this); }
void Light::drawVertexMode() { shapeDrawing().drawVertexMode(*this); }
// Lights have their own drawing for object and vertex mode; the edge, face, face-centre and multi
// modes reuse the object one.
void Light::drawEdgeMode() { drawObjectMode(); }
void Light::drawFaceMode() { drawObjectMode(); }
void Light::drawFaceCentresMode() { drawObjectMode(); }
void Light::drawMultiMode() { drawObjectMode(); }

// ---------------------------------------------------------------- TextureProxy

void TextureProxy::drawVertexMode()
{
    // The Shape:: qualifier is needed here and in the modes below: an unqualified call would come
    // back to this override and recurse without end.
    Shape::drawVertexMode();
    drawSeams(false);
    // Pins pass skipSelected in vertex mode, seams in edge mode; the other modes pass false for
    // both.
    drawPins(true);
}

void TextureProxy::drawEdgeMode()
{
    Shape::drawEdgeMode();
    drawSeams(true);
    drawPins(false);
}

void TextureProxy::drawFaceMode()
{
    Shape::drawFaceMode();
    drawSeams(false);
    drawPins(false);
}

void TextureProxy::drawFaceCentresMode()
{
    Shape::drawFaceCentresMode();
    drawSeams(false);
    drawPins(false);
}

void TextureProxy::drawObjectMode()
{
    Shape::drawObjectMode();
    // Tests the proxy's own flag, not that of its elements: a selected proxy gets its Shape
    // drawing but neither seams nor pins.
    if (selected(this))
        return;
    drawSeams(false);
    drawPins(false);
}

void TextureProxy::drawMultiMode()
{
    Shape::drawMultiMode();
    drawSeams(false);
    drawPins(false);
}

void TextureProxy::drawSeams(bool skipSelected) { shapeDrawing().drawSeams(*this, skipSelected); }
void TextureProxy::drawPins(bool skipSelected) { shapeDrawing().drawPins(*this, skipSelected); }
