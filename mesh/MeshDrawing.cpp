// The draw operations of the mesh classes, each a forward to the installed
// MeshDrawing, and the do-nothing drawing in place until one is installed.

#include "mesh/MeshDrawing.h"

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "mesh/MatrixDraw.h"

// These settings are not passed along by the forwards below; code that needs them reads the
// globals directly.
float normalsLength = 0.3f;
// Floats from 0 to 1, unlike the uint8_t colours the draw operations take.
float selectionHighlightColor[3] = {1.0f, 0.0f, 0.0f};
float selectedVertexSize = 4.0f;
float selectedEdgeWidth = 2.0f;
float faceAlpha = 0.4f;

namespace {

// Overrides each pure virtual of MeshDrawing, so it can be instantiated; a new pure virtual there
// needs an empty body here too.
class NoMeshDrawing : public MeshDrawing
{
public:
    void drawFlat(InnerShape&) override {}
    void drawInColor(InnerShape&, const uint8_t[3]) override {}
    void drawInColorRGBA(InnerShape&, float, float, float, float) override {}
    void drawSmooth(InnerShape&) override {}
    void drawSmoothWithNormals(InnerShape&, const Array<Array<Float3>>*) override {}
    void drawImmediate(InnerShape&) override {}
    void drawEdges(InnerShape&) override {}
    void drawVertices(InnerShape&) override {}
    void drawFaceNormals(InnerShape&) override {}
    bool drawHighlight(InnerShape&, Geometry*, int) override { return false; }
    void drawFaceInColor(InnerShape&, int, const uint8_t[3]) override {}
    void drawEdgeInColor(InnerShape&, int, const uint8_t[3]) override {}
    void drawVertexInColor(InnerShape&, int, const uint8_t[3]) override {}
    void drawObjectInColor(InnerShape&, const uint8_t[3]) override {}
    void drawEdgesInColor(InnerShape&, const uint8_t[3]) override {}
    void drawFace(Face&) override {}
    void drawFaceSmooth(Face&, const Array<Float3>*) override {}
    void drawFaceInColor(Face&, const uint8_t[3]) override {}
    // 0 is also what Material::deleteTexture takes as no texture, so a material that stores this
    // result has nothing to delete later.
    uint32_t uploadTexture(const Bitmap&) override { return 0; }
    void deleteTexture(uint32_t) override {}
    void identityMatrices() override {}
    void pushIdentityMatrices() override {}
    void popMatrices() override {}
    void installFlatTessellation() override {}
};

NoMeshDrawing noMeshDrawing;
// Starts with a constant address, so constructors of static objects elsewhere already find a
// drawing here.
MeshDrawing* installedMeshDrawing = &noMeshDrawing;

} // namespace

// Never a null reference, because installMeshDrawing swaps null for the do-nothing drawing. The
// forwards ask again on each call, so a newly installed drawing takes effect with the next
// operation.
MeshDrawing& meshDrawing() { return *installedMeshDrawing; }

// The caller must keep the drawing alive while it is installed, and install null or another one
// before destroying it.
void installMeshDrawing(MeshDrawing* drawing) { installedMeshDrawing = drawing ? drawing : &noMeshDrawing; }

// ---------------------------------------------------------------- InnerShape

void InnerShape::drawFlat() { meshDrawing().drawFlat(*this); }
// The array parameter is really a pointer, so the [3] is not enforced: the caller has to supply
// three readable bytes.
void InnerShape::drawInColor(const uint8_t rgb[3]) { meshDrawing().drawInColor(*this, rgb); }
void InnerShape::drawInColorRGBA(float r, float g, float b, float a)
{
    meshDrawing().drawInColorRGBA(*this, r, g, b, a);
}
void InnerShape::drawSmooth() { meshDrawing().drawSmooth(*this); }
void InnerShape::drawSmoothWithNormals(const Array<Array<Float3>>* normals)
{
    meshDrawing().drawSmoothWithNormals(*this, normals);
}
void InnerShape::drawImmediate() { meshDrawing().drawImmediate(*this); }
void InnerShape::drawEdges() { meshDrawing().drawEdges(*this); }
void InnerShape::drawVertices() { meshDrawing().drawVertices(*this); }
void InnerShape::drawFaceNormals() { meshDrawing().drawFaceNormals(*this); }
bool InnerShape::drawHighlight(Geometry* element, int index)
{
    return meshDrawing().drawHighlight(*this, element, index);
}
void InnerShape::drawFaceInColor(int index, const uint8_t rgb[3]) { meshDrawing().drawFaceInColor(*this, index, rgb); }
void InnerShape::drawEdgeInColor(int index, const uint8_t rgb[3]) { meshDrawing().drawEdgeInColor(*this, index, rgb); }
void InnerShape::drawVertexInColor(int index, const uint8_t rgb[3])
{
    meshDrawing().drawVertexInColor(*this, index, rgb);
}
void InnerShape::drawObjectInColor(const uint8_t rgb[3]) { meshDrawing().drawObjectInColor(*this, rgb); }
void InnerShape::drawEdgesInColor(const uint8_t rgb[3]) { meshDrawing().drawEdgesInColor(*this, rgb); }

// ---------------------------------------------------------------- Face, Material, matrices

void Face::draw() { meshDrawing().drawFace(*this); }
void Face::drawSmooth(const Array<Float3>* cornerNormals) { meshDrawing().drawFaceSmooth(*this, cornerNormals); }
// Shares its target's name with the indexed InnerShape operation; passing a Face and no index
// selects the other overload.
void Face::drawInColor(const uint8_t rgb[3]) { meshDrawing().drawFaceInColor(*this, rgb); }

// Can be called repeatedly: with textureId 7 the first call deletes 7 and stores 0, and the second
// skips the delete. The id is cleared even when the do-nothing drawing is in place, so textures
// have to be deleted while the drawing that made them is still installed.
void Material::deleteTexture()
{
    if (textureId != 0)
        meshDrawing().deleteTexture(textureId);
    // Cleared only after the forward, which needs the old name.
    textureId = 0;
}

// Only returns the new name; storing it in textureId is left to the caller.
uint32_t Material::uploadTexture(const Bitmap& square) { return meshDrawing().uploadTexture(square); }

// Going through meshDrawing() reaches the member of the same name; an unqualified call would
// recurse into this function.
void identityMatrices() { meshDrawing().identityMatrices(); }
void pushIdentityMatrices() { meshDrawing().pushIdentityMatrices(); }
void popMatrices() { meshDrawing().popMatrices(); }
