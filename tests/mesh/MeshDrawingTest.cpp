/*
 * Checks that the mesh classes draw through whatever MeshDrawing is installed, by installing a
 * recorder as that drawing. The recorder turns each call into a name and an object address, so a
 * test calls a mesh, face or material method and then reads the list to see what arrived. The
 * installed drawing is global state shared by the tests: Installed sets it for one scope and puts
 * null back on leaving, and the checks made without a drawing rely on that reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "mesh/MatrixDraw.h"
#include "mesh/MeshDrawing.h"
#include "tests/support/MeshFixtures.h"

namespace {

// Records each operation it receives with the object it was for.
class RecordingDrawing : public MeshDrawing
{
public:
    struct Call {
        std::string name;
        // Used only to compare addresses, never dereferenced, so one void pointer serves shapes
        // and faces alike; null marks an operation that is given neither.
        const void* object;
    };
    std::vector<Call> calls;

    void drawFlat(InnerShape& s) override { add("drawFlat", &s); }
    void drawInColor(InnerShape& s, const uint8_t[3]) override { add("drawInColor", &s); }
    void drawInColorRGBA(InnerShape& s, float, float, float, float) override { add("drawInColorRGBA", &s); }
    void drawSmooth(InnerShape& s) override { add("drawSmooth", &s); }
    void drawSmoothWithNormals(InnerShape& s, const Array<Array<Float3>>*) override
    {
        add("drawSmoothWithNormals", &s);
    }
    void drawImmediate(InnerShape& s) override { add("drawImmediate", &s); }
    void drawEdges(InnerShape& s) override { add("drawEdges", &s); }
    void drawVertices(InnerShape& s) override { add("drawVertices", &s); }
    void drawFaceNormals(InnerShape& s) override { add("drawFaceNormals", &s); }
    bool drawHighlight(InnerShape& s, Geometry*, int) override
    {
        add("drawHighlight", &s);
        // The result has to travel back through InnerShape::drawHighlight, where the first test
        // expects true; with no drawing installed the same method gives false.
        return true;
    }
    void drawFaceInColor(InnerShape& s, int, const uint8_t[3]) override { add("drawFaceInColor", &s); }
    void drawEdgeInColor(InnerShape& s, int, const uint8_t[3]) override { add("drawEdgeInColor", &s); }
    void drawVertexInColor(InnerShape& s, int, const uint8_t[3]) override { add("drawVertexInColor", &s); }
    void drawObjectInColor(InnerShape& s, const uint8_t[3]) override { add("drawObjectInColor", &s); }
    void drawEdgesInColor(InnerShape& s, const uint8_t[3]) override { add("drawEdgesInColor", &s); }
    void drawFace(Face& f) override { add("drawFace", &f); }
    void drawFaceSmooth(Face& f, const Array<Float3>*) override { add("drawFaceSmooth", &f); }
    // The suffix keeps this overload apart from the InnerShape one, so a call that lands in the
    // wrong overload fails on the name as well as the object.
    void drawFaceInColor(Face& f, const uint8_t[3]) override { add("drawFaceInColor(Face)", &f); }
    uint32_t uploadTexture(const Bitmap&) override
    {
        add("uploadTexture", nullptr);
        // A fixed nonzero name: it differs from the 0 of a material without a texture and can be
        // recognised again in deleteTexture.
        return 7;
    }
    void deleteTexture(uint32_t name) override { add("deleteTexture " + std::to_string(name), nullptr); }
    void identityMatrices() override { add("identityMatrices", nullptr); }
    void pushIdentityMatrices() override { add("pushIdentityMatrices", nullptr); }
    void popMatrices() override { add("popMatrices", nullptr); }
    void installFlatTessellation() override { add("installFlatTessellation", nullptr); }

private:
    void add(const std::string& name, const void* object) { calls.push_back({name, object}); }
};

// The member is built before the constructor body installs it and destroyed after the destructor
// body has installed null, so the installed pointer never outlives the recorder. Anything whose
// destructor should still be recorded must leave scope before this object does.
struct Installed {
    RecordingDrawing drawing;
    Installed() { installMeshDrawing(&drawing); }
    ~Installed() { installMeshDrawing(nullptr); }
};

} // namespace

// Each draw operation of the mesh classes reaches the installed drawing's
// operation of the same name once, with its own object, also when called
// through the virtual table.
TEST(MeshDrawing, EachOperationReachesItsOwnMethod)
{
    zarn::test::MeshPtr mesh = zarn::test::newMesh();
    zarn::test::buildGrid(*mesh, 2, 1);
    InnerShape* s = mesh.get();
    Face* f = mesh->faces[0];
    const uint8_t rgb[3] = {1, 2, 3};
    struct Case {
        const char* name;
        const void* object;
        std::function<void()> call;
    };
    // The lambdas only hold references, so building the table draws nothing and can come before
    // the drawing is installed.
    const Case cases[] = {
        {"drawFlat", s, [&] { s->drawFlat(); }},
        {"drawInColor", s, [&] { s->drawInColor(rgb); }},
        {"drawInColorRGBA", s, [&] { s->drawInColorRGBA(1, 1, 1, 1); }},
        {"drawSmooth", s, [&] { s->drawSmooth(); }},
        {"drawSmoothWithNormals", s, [&] { s->drawSmoothWithNormals(nullptr); }},
        {"drawImmediate", s, [&] { s->drawImmediate(); }},
        {"drawEdges", s, [&] { s->drawEdges(); }},
        {"drawVertices", s, [&] { s->drawVertices(); }},
        {"drawFaceNormals", s, [&] { s->drawFaceNormals(); }},
        {"drawHighlight", s, [&] { EXPECT_TRUE(s->drawHighlight(f, 0)); }},
        {"drawFaceInColor", s, [&] { s->drawFaceInColor(0, rgb); }},
        {"drawEdgeInColor", s, [&] { s->drawEdgeInColor(0, rgb); }},
        {"drawVertexInColor", s, [&] { s->drawVertexInColor(0, rgb); }},
        {"drawObjectInColor", s, [&] { s->drawObjectInColor(rgb); }},
        {"drawEdgesInColor", s, [&] { s->drawEdgesInColor(rgb); }},
        {"drawFace", f, [&] { f->draw(); }},
        {"drawFaceSmooth", f, [&] { f->drawSmooth(nullptr); }},
        {"drawFaceInColor(Face)", f, [&] { f->drawInColor(rgb); }},
        {"identityMatrices", nullptr, [] { identityMatrices(); }},
        {"pushIdentityMatrices", nullptr, [] { pushIdentityMatrices(); }},
        {"popMatrices", nullptr, [] { popMatrices(); }},
    };
    // Declared after the mesh and therefore destroyed before it: no drawing is installed any more
    // when the mesh goes.
    Installed installed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the size check below would see the total of all cases so far instead of the
        // one call.
        installed.drawing.calls.clear();
        c.call();
        // Ends the test on a wrong count, because the next two checks read entry 0.
        ASSERT_EQ(installed.drawing.calls.size(), 1u);
        EXPECT_EQ(installed.drawing.calls[0].name, c.name);
        EXPECT_EQ(installed.drawing.calls[0].object, c.object);
    }
}

// A material makes its texture through the drawing and hands the name back
// to it when the texture goes; without a drawing no texture can be made.
TEST(MeshDrawing, MaterialTexturesGoThroughTheDrawing)
{
    Bitmap image(4, 4, 1);
    {
        Material material;
        EXPECT_FALSE(material.setTextureImage(image));
        EXPECT_EQ(material.textureId, 0u);
    }
    Installed installed;
    {
        Material material;
        ASSERT_TRUE(material.setTextureImage(image));
        EXPECT_EQ(material.textureId, 7u);
        ASSERT_TRUE(material.setTexture(String()));
        EXPECT_EQ(material.textureId, 0u);
    }
    // Counted after the material is destroyed, so a second delete from its destructor would make
    // this 3.
    ASSERT_EQ(installed.drawing.calls.size(), 2u);
    EXPECT_EQ(installed.drawing.calls[0].name, "uploadTexture");
    EXPECT_EQ(installed.drawing.calls[1].name, "deleteTexture 7");
}

// Without an installed drawing the model draws nothing: a highlight reports
// that nothing was drawn.
TEST(MeshDrawing, WithoutDrawingNothingIsDrawn)
{
    zarn::test::MeshPtr mesh = zarn::test::newMesh();
    zarn::test::buildGrid(*mesh, 2, 1);
    // A vertex and a face are both tried, and the result must be false for either kind of element.
    EXPECT_FALSE(mesh->drawHighlight(mesh->vertices[0], 0));
    EXPECT_FALSE(mesh->drawHighlight(mesh->faces[0], 0));
}
