/*
 * Draws small flat faces into an off-screen target and reads single pixels back to see what was
 * filled. Each test builds its face in a fresh mesh, clears the target, picks the vertex callback
 * that suits the draw call, and samples points known to lie inside or outside the face. The
 * callbacks sit on one shared tessellator and stay until replaced, and triangulateQuads is global,
 * so the order of installing, drawing and restoring matters. The last test uses a tessellator of
 * its own to compare recorded output.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "draw/Drawing.h"
#include "draw/TessDrawing.h"
#include "mesh/Face.h"
#include "mesh/ShapeCore.h"
#include "mesh/Vertex.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/gl/GLContext.h"

using zarn::test::arrayOf;
using zarn::test::GLContext;

namespace {

// Pixels are compared as 32-bit values with alpha in the top byte and red in the lowest, so opaque
// black is not 0.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A 64 x 64 target showing [0, 4]^2, 16 pixels per unit.
class FaceDraw : public ::testing::Test
{
protected:
    // The context is a member and exists before this runs. Without a valid one the skip returns
    // before any OpenGL call here, and the test body is not run.
    void SetUp() override
    {
        installDrawing();
        if (!gl.isValid())
            GTEST_SKIP() << "no OpenGL context";
        gl.setOrtho(0, 4, 0, 4);
        clear();
        installCallbacks(reinterpret_cast<_GLUfuncptr>(&tessVertex));
    }
    // The flag outlives the fixture, so it is switched off again for whichever test comes next.
    void TearDown() override { triangulateQuads = false; }

    // Resets the current colour as well as the pixels, because the uncoloured draw calls are
    // expected to come out white whatever was drawn before.
    void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3ub(255, 255, 255);
    }
    // Replaces all three callbacks on the shared tessellator. The caller varies only the vertex
    // callback; passing tessVertex restores the fixture's default.
    static void installCallbacks(_GLUfuncptr vertex)
    {
        GLUtesselator* tess = createSharedTessellator();
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&tessBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX, vertex);
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&tessEnd));
    }
    // Pixel at the model point (x, y).
    uint32_t at(float x, float y) const { return gl.pixel(int(x * 16), int(y * 16)); }

    GLContext gl{64, 64};
};

// outer and hole are contours in model units, and an empty hole means there is none. filled and
// empty are sample points, not outlines.
struct Shape {
    const char* name;
    std::vector<std::pair<float, float>> outer;
    std::vector<std::pair<float, float>> hole;
    std::vector<std::pair<float, float>> filled;
    std::vector<std::pair<float, float>> empty;
};

// Tests pick shapes by index, so the order is fixed: 0 quad, 1 hexagon, 2 quad with a hole, 3
// triangle with a hole. Holes run clockwise against the counter-clockwise outer contour. The
// triangle's sample (0.8, 0.8) lies inside its hole and is still expected to be filled.
std::vector<Shape> shapes()
{
    return {
        {"quad", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}, {{0.2f, 0.2f}, {3.8f, 3.8f}, {2, 2}}, {}},
        {"concave hexagon",
         {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}},
         {},
         {{0.5f, 3.5f}, {3.5f, 0.5f}, {1, 1}},
         {{3, 3}, {2.5f, 2.5f}}},
        {"quad with a hole",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         {{1, 1}, {1, 3}, {3, 3}, {3, 1}},
         {{0.5f, 0.5f}, {3.5f, 2}},
         {{2, 2}, {1.5f, 2.5f}}},
        {"triangle with a hole is drawn whole",
         {{0, 0}, {4, 0}, {0, 4}},
         {{0.5f, 0.5f}, {0.5f, 1.5f}, {1.5f, 0.5f}},
         {{0.8f, 0.8f}, {2, 1}},
         {{3, 3}}},
    };
}

// The normal is computed last, once the face has its corners. The face is built in the caller's
// mesh, which has to stay alive while the face is used.
Face* buildShape(ShapeCore& mesh, const Shape& shape)
{
    std::vector<zarn::test::FlatOutline> holes;
    if (!shape.hole.empty())
        holes.push_back(shape.hole);
    Face* face = zarn::test::buildFlatFace(mesh, shape.outer, holes);
    face->computeNormal();
    return face;
}

TEST_F(FaceDraw, FillsTheFaceAndLeavesHolesAndNotchesEmpty)
{
    enum Mode { Draw, DrawTriangulatedQuads, Smooth, SmoothWithCornerNormals, InColor };
    for (Mode mode : {Draw, DrawTriangulatedQuads, Smooth, SmoothWithCornerNormals, InColor}) {
        for (const Shape& shape : shapes()) {
            SCOPED_TRACE(::testing::Message() << shape.name << ", mode " << int(mode));
            ShapeCore mesh;
            Face* face = buildShape(mesh, shape);
            clear();
            // Assigned on every pass, so the setting of one mode does not carry over to the next.
            triangulateQuads = mode == DrawTriangulatedQuads;
            const uint8_t white[3] = {255, 255, 255};
            Array<Float3> normals;
            // One normal for each corner of the outer contour; the corners of a hole get none.
            for (int32_t i = 0; i < face->corners.count; ++i)
                normals.append(Float3(0, 0, 1));
            // Each smooth variant is paired with its own vertex callback, installed just before
            // the call, since tessellated shapes reach OpenGL through it.
            switch (mode) {
            case Draw:
            case DrawTriangulatedQuads: face->draw(); break;
            case Smooth:
                installCallbacks(reinterpret_cast<_GLUfuncptr>(&tessVertexSmooth));
                face->drawSmooth(nullptr);
                break;
            case SmoothWithCornerNormals:
                installCallbacks(reinterpret_cast<_GLUfuncptr>(&tessVertexWithNormal));
                face->drawSmooth(&normals);
                break;
            case InColor: face->drawInColor(white); break;
            }
            // The next shape or mode may call draw() or drawInColor(), which run with the plain
            // callback here.
            installCallbacks(reinterpret_cast<_GLUfuncptr>(&tessVertex));
            for (const auto& p : shape.filled)
                EXPECT_EQ(at(p.first, p.second), kWhite) << p.first << ", " << p.second;
            // with corner normals only the outer contour is drawn
            if (mode != SmoothWithCornerNormals || shape.hole.empty()) {
                for (const auto& p : shape.empty)
                    EXPECT_EQ(at(p.first, p.second), kBlack) << p.first << ", " << p.second;
            }
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
}

TEST_F(FaceDraw, HiddenFaceDrawsNothing)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        ShapeCore mesh;
        Face* face = buildShape(mesh, shape);
        // Set after the face is complete, so the flag alone explains the missing pixels. The
        // samples are points each shape would otherwise fill, and they must keep the black of
        // clear().
        face->flags |= ElementFlags::Hidden;
        clear();
        const uint8_t red[3] = {255, 0, 0};
        Array<Float3> normals;
        face->draw();
        face->drawSmooth(nullptr);
        face->drawSmooth(&normals);
        face->drawInColor(red);
        for (const auto& p : shape.filled)
            EXPECT_EQ(at(p.first, p.second), kBlack);
    }
}

TEST_F(FaceDraw, DrawInColorUsesTheGivenColour)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        ShapeCore mesh;
        Face* face = buildShape(mesh, shape);
        clear();
        const uint8_t rgb[3] = {10, 200, 30};
        face->drawInColor(rgb);
        // Red 10 is 0x0A, green 200 is 0xC8 and blue 30 is 0x1E; with red lowest and full alpha on
        // top they read 0xFF1EC80A.
        EXPECT_EQ(at(shape.filled[0].first, shape.filled[0].second), 0xFF1EC80Au);
    }
}

// Counts the primitives the shared tessellator hands out.
int tessellatedPrimitives = 0;
// Still opens the primitive, because the fixture's vertex and end callbacks stay installed and
// need a glBegin before them.
void countingBegin(GLenum type)
{
    ++tessellatedPrimitives;
    glBegin(type);
}

TEST_F(FaceDraw, OnlyPolygonsQuadsWithHolesAndOptionalQuadsGoThroughTheTessellator)
{
    GLUtesselator* tess = createSharedTessellator();
    // Asking again must return the same object; otherwise the counting callback would be set on a
    // tessellator that the faces do not use.
    EXPECT_EQ(createSharedTessellator(), tess);
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&countingBegin));
    // shape is an index into shapes(). The quad appears twice, so that only the flag differs
    // between its two rows.
    struct Row {
        const char* name;
        int shape;
        bool triangulate;
        bool tessellated;
    } rows[] = {
        {"quad", 0, false, false},
        {"quad with triangulateQuads", 0, true, true},
        {"concave hexagon", 1, false, true},
        {"quad with a hole", 2, false, true},
        {"triangle with a hole", 3, false, false},
    };
    const std::vector<Shape> all = shapes();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapeCore mesh;
        Face* face = buildShape(mesh, all[size_t(row.shape)]);
        triangulateQuads = row.triangulate;
        tessellatedPrimitives = 0;
        face->draw();
        // Only zero or more than zero matters, since GLU is free to choose how many primitives it
        // splits a polygon into.
        EXPECT_EQ(tessellatedPrimitives > 0, row.tessellated);
        // Cleared between the calls, so drawSmooth cannot pass on the count left by draw().
        tessellatedPrimitives = 0;
        face->drawSmooth(nullptr);
        EXPECT_EQ(tessellatedPrimitives > 0, row.tessellated);
    }
}

TEST_F(FaceDraw, SmoothDrawingSendsCornerNormals)
{
    // a light along +z: a corner normal towards it is lit, away from it dark
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The last component of 0 makes this a direction instead of a position, so the light falls
    // equally on the whole face.
    const GLfloat direction[4] = {0, 0, 1, 0};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    // With the scene's and the material's ambient light at zero, a face turned away comes out
    // exactly black. The OpenGL defaults of 0.2 each would leave a dark grey.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
    installCallbacks(reinterpret_cast<_GLUfuncptr>(&tessVertexWithNormal));
    // The quad is drawn directly and the hexagon through the tessellator, so both routes have to
    // pass the normals on.
    for (int shapeIndex : {0, 1}) {
        for (float z : {1.0f, -1.0f}) {
            SCOPED_TRACE(::testing::Message() << shapes()[size_t(shapeIndex)].name << ", normal z " << z);
            ShapeCore mesh;
            Face* face = buildShape(mesh, shapes()[size_t(shapeIndex)]);
            Array<Float3> normals;
            for (int32_t i = 0; i < face->corners.count; ++i)
                normals.append(Float3(0, 0, z));
            clear();
            face->drawSmooth(&normals);
            // The face itself does not turn; only the normals sent with it do. At z = 1 the
            // diffuse term is 1 and gives white, at z = -1 it is clamped to 0.
            EXPECT_EQ(at(0.5f, 0.5f), z > 0 ? kWhite : kBlack);
        }
    }
    // a list shorter than the corners: the vertex normals stand in for the rest
    {
        SCOPED_TRACE("short corner-normal list");
        ShapeCore mesh;
        Face* face = buildShape(mesh, shapes()[1]);
        for (int32_t i = 0; i < mesh.vertices.count; ++i)
            mesh.vertices[i]->normal = Point3D(0, 0, 1);
        Array<Float3> normals;
        // One entry for six corners. The sample at (3.5, 0.5) lies near corner 1 at (4, 0), which
        // is already past the end of the list.
        normals.append(Float3(0, 0, 1));
        clear();
        face->drawSmooth(&normals);
        EXPECT_EQ(at(3.5f, 0.5f), kWhite);
    }
    // without corner normals the vertex normals count
    installCallbacks(reinterpret_cast<_GLUfuncptr>(&tessVertexSmooth));
    for (int shapeIndex : {0, 1}) {
        ShapeCore mesh;
        Face* face = buildShape(mesh, shapes()[size_t(shapeIndex)]);
        // The same face is drawn twice with only its vertex normals changed, so they must be read
        // at each draw and not kept from the first.
        for (int32_t i = 0; i < mesh.vertices.count; ++i)
            mesh.vertices[i]->normal = Point3D(0, 0, -1);
        clear();
        face->drawSmooth(nullptr);
        EXPECT_EQ(at(0.5f, 0.5f), kBlack);
        for (int32_t i = 0; i < mesh.vertices.count; ++i)
            mesh.vertices[i]->normal = Point3D(0, 0, 1);
        clear();
        face->drawSmooth(nullptr);
        EXPECT_EQ(at(0.5f, 0.5f), kWhite);
    }
    glDisable(GL_LIGHTING);
}

TEST_F(FaceDraw, RecordingCallbacksDrawAndRecordLikeTheRecordOnlyOnes)
{
    ShapeCore mesh;
    Face* face = zarn::test::buildFaceWithHole(mesh);
    // Done once before both recordings, so that they work from the same marks.
    mesh.numberVertexMarks();
    Array<int32_t> recordOnly;
    face->tessellate(recordOnly);

    // A separate tessellator leaves the callbacks of the shared one alone. The _DATA callbacks
    // also receive the pointer given to gluTessBeginPolygon, which is how the output reaches
    // drawn.
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&tessBeginRecord));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&tessVertexRecord));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&tessEndRecord));
    Array<int32_t> drawn;
    clear();
    gluTessBeginPolygon(tess, &drawn);
    // Pass -1 is the outer contour, and 0 onwards are the holes, all within one polygon so that
    // GLU cuts the holes out.
    for (int32_t h = -1; h < face->holes.count; ++h) {
        Array<FaceCorner>& corners = h < 0 ? face->corners : face->holes[h].corners;
        gluTessBeginContour(tess);
        for (int32_t i = 0; i < corners.count; ++i) {
            GLdouble location[3] = {corners[i].vertex->x, corners[i].vertex->y, corners[i].vertex->z};
            // GLU keeps the corner's address and may hand it to the callbacks as late as
            // gluTessEndPolygon. It must therefore point into the face's own array, which corners
            // refers to without copying.
            gluTessVertex(tess, location, &corners[i]);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // Stops the test on a mismatch, so the loop below cannot read past the shorter list.
    ASSERT_EQ(drawn.count, recordOnly.count);
    for (int32_t i = 0; i < drawn.count; ++i)
        EXPECT_EQ(drawn[i], recordOnly[i]);
    // The callbacks must draw as well as record: (0.5, 0.5) is on the face and (2, 2) is in its
    // hole.
    EXPECT_EQ(at(0.5f, 0.5f), kWhite);
    EXPECT_EQ(at(2, 2), kBlack);
}

} // namespace
