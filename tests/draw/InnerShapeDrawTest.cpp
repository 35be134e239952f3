#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "draw/Drawing.h"
#include "draw/MeshPainter.h"
#include "draw/TessDrawing.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/gl/GLContext.h"

using zarn::test::arrayOf;
using zarn::test::GLContext;
using zarn::test::MeshPtr;
using zarn::test::newMesh;

namespace {

uint32_t rgba(const uint8_t rgb[3])
{
    return uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16 | 0xFF000000u;
}

// Pixel under a point of the [0, 2]^2 view drawn into a 64 x 64 target.
uint32_t pixelAt(const GLContext& gl, const Point3D& p) { return gl.pixel(int(p.x * 32.0f), int(p.y * 32.0f)); }

// The triangles that reach the rasteriser, as window-space corner triples.
struct SentTriangle {
    float x[3];
    float y[3];
    float area() const { return 0.5f * std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])); }
};

std::vector<SentTriangle> trianglesSent(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<SentTriangle> triangles;
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = int(buffer[size_t(i++)]);
            // a polygon of n corners counts as the fan of its n - 2 triangles
            for (int k = 1; k + 1 < n; ++k) {
                SentTriangle t;
                const int corners[3] = {0, k, k + 1};
                for (int c = 0; c < 3; ++c) {
                    t.x[c] = buffer[size_t(i + 3 * corners[c])];
                    t.y[c] = buffer[size_t(i + 3 * corners[c] + 1)];
                }
                triangles.push_back(t);
            }
            i += 3 * n;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else {
            i += 1;
        }
    }
    return triangles;
}

float totalArea(const std::vector<SentTriangle>& triangles)
{
    float sum = 0.0f;
    for (const SentTriangle& t : triangles)
        sum += t.area();
    return sum;
}

// A quad, two triangles and a pentagon covering [0, 2]^2.
void buildMixedFaces(InnerShape& s)
{
    const float points[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {2, 2}};
    for (const auto& p : points)
        s.addVertex(p[0], p[1], 0);
    s.addFace(arrayOf<int>({0, 1, 4, 3}));
    s.addFace(arrayOf<int>({1, 2, 4}));
    s.addFace(arrayOf<int>({2, 5, 4}));
    s.addFace(arrayOf<int>({3, 4, 5, 7, 6}));
    s.rebuildTopology(false);
    s.recompute(true, false, 0);
}

struct DrawTest : ::testing::Test {
    GLContext gl{64, 64};

    void SetUp() override
    {
        installDrawing();
        if (!gl.isValid())
            GTEST_SKIP() << "no OpenGL context";
        gl.setOrtho(0, 2, 0, 2);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
    }

    // Drawing moves currentMaterial to the faces' materials; the process-wide
    // black material it starts with is put back after each test.
    Material* startMaterial = currentMaterial;

    void TearDown() override
    {
        triangulateQuads = false;
        currentMaterial = startMaterial;
    }
};

} // namespace

// Face picking: each face drawn in its own colour is read back at its centroid.
TEST_F(DrawTest, PickingColourAtEachCentroidNamesTheFace)
{
    MeshPtr s = newMesh();
    buildMixedFaces(*s);
    for (bool triangulate : {false, true}) {
        SCOPED_TRACE(triangulate);
        triangulateQuads = triangulate;
        glClear(GL_COLOR_BUFFER_BIT);
        // the picking pass installs the flat callbacks before drawing faces
        GLUtesselator* tess = createSharedTessellator();
        ASSERT_NE(tess, nullptr);
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertex));
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
        std::vector<std::array<uint8_t, 3>> colours;
        for (int i = 0; i < s->faces.count; ++i) {
            colours.push_back({uint8_t(40 * (i + 1)), uint8_t(200 - 30 * i), uint8_t(7 + i)});
            s->drawFaceInColor(i, colours.back().data());
        }
        for (int i = 0; i < s->faces.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pixelAt(gl, s->faces[i]->centroid()), rgba(colours[size_t(i)].data()));
        }
    }
}

// Hidden faces, and every face of a hidden shape, leave the background.
TEST_F(DrawTest, HiddenFacesLeaveTheBackground)
{
    MeshPtr s = newMesh();
    buildMixedFaces(*s);
    const uint8_t white[3] = {255, 255, 255};
    s->faces[1]->flags |= ElementFlags::Hidden;

    struct Pass {
        const char* name;
        std::function<void()> draw;
    };
    const Pass passes[] = {
        {"object colour", [&] { s->drawInColor(white); }},
        {"face colours",
         [&] {
             for (int i = 0; i < s->faces.count; ++i)
                 s->drawFaceInColor(i, white);
         }},
        {"flat",
         [&] {
             glColor3ubv(white);
             s->drawFlat();
         }},
        {"smooth",
         [&] {
             glColor3ubv(white);
             s->drawSmooth();
         }},
        {"immediate",
         [&] {
             glColor3ubv(white);
             s->drawImmediate();
         }},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        glClear(GL_COLOR_BUFFER_BIT);
        pass.draw();
        for (int i = 0; i < s->faces.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pixelAt(gl, s->faces[i]->centroid()), i == 1 ? 0u : 0xFFFFFFFFu);
        }
    }

    s->flags |= ElementFlags::Hidden;
    glClear(GL_COLOR_BUFFER_BIT);
    const GLfloat before[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    glColor4fv(before);
    s->drawInColor(white);
    s->drawFlat();
    s->drawEdgesInColor(white);
    for (int i = 0; i < s->faces.count; ++i)
        EXPECT_EQ(pixelAt(gl, s->faces[i]->centroid()), 0u);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
}

// "Triangulate Quads" sends quads through the tessellator: a dart-shaped quad
// then arrives as triangles that cover exactly its area, where a GL quad is
// split along a fixed diagonal that crosses the dent.
TEST_F(DrawTest, TriangulateQuadsChangesWhatIsSent)
{
    MeshPtr s = newMesh();
    // corner 0 is the reflex corner of the dart
    const float points[][2] = {{1.0f, 0.7f}, {1.8f, 0.2f}, {1.0f, 1.8f}, {0.2f, 0.2f}};
    for (const auto& p : points)
        s->addVertex(p[0], p[1], 0);
    s->addFace(arrayOf<int>({0, 1, 2, 3}));
    s->rebuildTopology(false);
    s->recompute(true, false, 0);
    const float dartArea = 0.88f * 32.0f * 32.0f; // window units

    triangulateQuads = false;
    const std::vector<SentTriangle> asQuad = trianglesSent([&] { s->drawFlat(); });
    triangulateQuads = true;
    const std::vector<SentTriangle> tessellated = trianglesSent([&] { s->drawFlat(); });

    EXPECT_EQ(asQuad.size(), 2u);
    EXPECT_EQ(tessellated.size(), 2u);
    EXPECT_NEAR(totalArea(tessellated), dartArea, 1.0f);
    EXPECT_GT(std::fabs(totalArea(asQuad) - dartArea), 100.0f);
}

// The fast quad drawing of a level mesh: one quad per face, or one per group
// of four faces when coarse; fewer than four faces draw nothing coarse.
TEST_F(DrawTest, QuadDrawingOfLevelMeshes)
{
    struct QuadCase {
        int columns;
        bool coarse;
        size_t triangles;
    };
    const QuadCase cases[] = {{4, false, 16}, {4, true, 4}, {3, false, 6}, {3, true, 0}};
    gl.setOrtho(-1, 5, -1, 5);
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(c.columns * 10 + c.coarse);
        MeshPtr s = newMesh();
        zarn::test::buildGrid(*s, c.columns, c.columns == 4 ? 2 : 1);
        s->recompute(true, false, 0);
        EXPECT_EQ(trianglesSent([&] { drawQuadsFlat(*s, c.coarse); }).size(), c.triangles);
        EXPECT_EQ(trianglesSent([&] { drawQuadsSmooth(*s, c.coarse); }).size(), c.triangles);
    }
}

TEST_F(DrawTest, HighlightFindsOnlyThisMeshsElements)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, 2, 1);
    MeshPtr other = newMesh();
    zarn::test::buildGrid(*other, 1, 1);
    Point3D point(1, 1, 1);

    struct HighlightCase {
        const char* name;
        Geometry* element;
        int index;
        bool drawn;
    };
    const HighlightCase cases[] = {
        {"vertex looked up", s->vertices[2], -1, true},
        {"vertex at its index", s->vertices[2], 2, true},
        {"vertex at another index", s->vertices[2], 3, false},
        {"index past the end", s->vertices[2], 99, false},
        {"edge looked up", s->edges[1], -1, true},
        {"face at its index", s->faces[1], 1, true},
        {"face of another mesh", other->faces[0], -1, false},
        {"a point", &point, -1, false},
        {"a mesh", other.get(), -1, false},
    };
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(s->drawHighlight(c.element, c.index), c.drawn);
        bool anything = false;
        for (uint8_t byte : gl.readPixels())
            anything = anything || byte != 0;
        EXPECT_EQ(anything, c.drawn);
    }
}

TEST_F(DrawTest, FaceWithoutMaterialGetsTheDefault)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, 1, 1);
    s->faces[0]->material = nullptr;
    s->drawFlat();
    EXPECT_EQ(s->faces[0]->material, defaultMaterial);
    EXPECT_EQ(currentMaterial, defaultMaterial);
}

// Corner normals from an earlier state of the mesh are not read past their
// end: a face whose entry does not match its corners uses vertex normals.
TEST_F(DrawTest, StaleCornerNormalsFallBackToVertexNormals)
{
    MeshPtr s = newMesh();
    buildMixedFaces(*s);
    s->recompute(true, false, 1);
    Array<Array<Float3>> normals;
    for (int i = 0; i < s->faces.count; ++i) {
        Array<Float3> entry;
        entry.append(Float3(0, 0, 1)); // fewer normals than corners
        normals.append(entry);
    }
    const uint8_t white[3] = {255, 255, 255};
    glColor3ubv(white);
    s->drawSmoothWithNormals(&normals);
    s->cornerNormals = normals;
    s->drawSmooth();
    drawQuadsSmooth(*s, false);
    for (int i = 0; i < s->faces.count; ++i)
        EXPECT_EQ(pixelAt(gl, s->faces[i]->centroid()), 0xFFFFFFFFu);
}

// Blended corner normals: a quad whose neighbours lie in its plane (or that
// has none) is lit like its flat face; beside a fold its corners lean towards
// the neighbour and it comes out darker under a light straight above.
TEST_F(DrawTest, ImmediateDrawingBlendsNeighbourNormals)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat above[4] = {0, 0, 1, 0};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, above);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);

    struct FoldCase {
        const char* name;
        float rightEdgeHeight; // z of the grid's right column
        bool darker;
    };
    const FoldCase cases[] = {{"flat neighbour", 0.0f, false}, {"fold", 1.0f, true}};
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr s = newMesh();
        zarn::test::buildGrid(*s, 2, 1);
        s->vertices[2]->z = c.rightEdgeHeight;
        s->vertices[5]->z = c.rightEdgeHeight;
        s->recompute(true, false, 0);
        const Point3D centre = s->faces[0]->centroid();

        glClear(GL_COLOR_BUFFER_BIT);
        s->drawFlat();
        const uint32_t flat = pixelAt(gl, centre);
        glClear(GL_COLOR_BUFFER_BIT);
        s->drawImmediate();
        const uint32_t blended = pixelAt(gl, centre);

        const int flatRed = int(flat & 0xFF);
        const int blendedRed = int(blended & 0xFF);
        EXPECT_GT(flatRed, 150);
        if (c.darker)
            EXPECT_GT(flatRed - blendedRed, 5);
        else
            EXPECT_NEAR(blendedRed, flatRed, 1);
    }
    glDisable(GL_LIGHTING);
}
