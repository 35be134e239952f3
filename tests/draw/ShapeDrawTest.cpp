#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "draw/Drawing.h"
#include "draw/ShapePainter.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/gl/GLContext.h"

using namespace shapetest;
using zarn::test::arrayOf;
using zarn::test::GLContext;

namespace {

// What reached the rasteriser, from GL_FEEDBACK.
struct Sent {
    int triangles = 0; // polygons counted as the triangles of their fans
    int lines = 0;
    int points = 0;
    int tokens = 0;
};

Sent sentBy(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    Sent sent;
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        ++sent.tokens;
        if (token == GL_POLYGON_TOKEN) {
            const GLint n = GLint(buffer[size_t(i)]);
            sent.triangles += n - 2;
            i += 3 * n + 1;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++sent.lines;
            i += 6;
        } else if (token == GL_POINT_TOKEN) {
            ++sent.points;
            i += 3;
        } else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else {
            i += 1;
        }
    }
    return sent;
}

// A unit quad and a triangle beside it, in z = 0 facing +z.
ShapePtr makeQuadAndTriangle()
{
    ShapePtr shape = newShape();
    const float points[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0.5f}};
    for (const auto& p : points)
        shape->addVertex(p[0], p[1], 0.0f);
    shape->addFace(arrayOf<int>({0, 1, 2, 3}));
    shape->addFace(arrayOf<int>({1, 4, 2}));
    shape->rebuildTopology(false);
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

uint32_t code(int channel, int i) { return uint32_t(i + 1) << (8 * channel) | 0xFF000000u; }

// The tests draw the grid [0, 2]^2 of makeGrid(2, 2) seen through
// [-0.5, 2.5]^2 in a 96 x 96 target.
struct ShapeDraw : ::testing::Test {
    GLContext gl{96, 96};
    Material* startMaterial = currentMaterial;
    ShapeDrawOptions startOptions = shapeDrawOptions;

    void SetUp() override
    {
        installDrawing();
        if (!gl.isValid())
            GTEST_SKIP() << "no OpenGL context";
        gl.setOrtho(-0.5, 2.5, -0.5, 2.5);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override
    {
        currentMaterial = startMaterial;
        shapeDrawOptions = startOptions;
    }

    uint32_t pixelAt(const Point3D& p) const
    {
        return gl.pixel(int((p.x + 0.5f) / 3.0f * 96.0f), int((p.y + 0.5f) / 3.0f * 96.0f));
    }

    // The children of base face i on the displayed level (the face at level 0).
    static std::vector<Face*> childFaces(Shape& s, int i)
    {
        Array<Face*> one;
        one.append(s.faces.data[i]);
        Array<Face*> out;
        s.childFacesOnLevel(one, out, s.subdivision.currentLevel);
        return std::vector<Face*>(out.data, out.data + out.count);
    }

    static std::vector<Edge*> childEdges(Shape& s, int i)
    {
        int count = 0;
        Edge** first = s.subdivision.childEdges(s.edges.data[i], s.subdivision.currentLevel, count);
        if (count == 0)
            return {s.edges.data[i]};
        return std::vector<Edge*>(first, first + count);
    }
};

Point3D midpoint(const Edge* e) { return (*e->start + *e->end) * 0.5f; }

} // namespace

// Every element drawn in its own pick colour is named by the pixel under it:
// faces at every child face's centre, edges at every child edge's middle,
// vertices at their level position.
TEST_F(ShapeDraw, PickColoursNameTheElementOnEachLevel)
{
    ShapePtr s = makeGrid(2, 2);
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        s->setSubdivisionLevel(level);
        ASSERT_EQ(s->subdivision.currentLevel, level);

        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < s->faces.count; ++i) {
            const uint32_t c = code(0, i);
            const uint8_t rgb[3] = {uint8_t(c), 0, 0};
            const Sent sent = sentBy([&] { s->drawFaceInColor(i, rgb); });
            EXPECT_EQ(sent.triangles, level == 0 ? 2 : 32);
            s->drawFaceInColor(i, rgb);
        }
        for (int i = 0; i < s->faces.count; ++i) {
            const std::vector<Face*> children = childFaces(*s, i);
            ASSERT_EQ(children.size(), level == 0 ? 1u : 16u);
            for (const Face* child : children)
                EXPECT_EQ(pixelAt(child->centroid()), code(0, i)) << "face " << i;
        }

        glClear(GL_COLOR_BUFFER_BIT);
        glLineWidth(3.0f);
        for (int i = 0; i < s->edges.count; ++i) {
            const uint8_t rgb[3] = {0, uint8_t(i + 1), 0};
            s->drawEdgeInColor(i, rgb);
        }
        for (int i = 0; i < s->edges.count; ++i)
            for (const Edge* child : childEdges(*s, i))
                EXPECT_EQ(pixelAt(midpoint(child)), code(1, i)) << "edge " << i;

        glClear(GL_COLOR_BUFFER_BIT);
        glPointSize(5.0f);
        for (int i = 0; i < s->vertices.count; ++i) {
            const uint8_t rgb[3] = {0, 0, uint8_t(i + 1)};
            s->drawVertexInColor(i, rgb);
        }
        for (int i = 0; i < s->vertices.count; ++i) {
            const Vertex* shown = s->subdivision.levelVertex(s->vertices.data[i], level);
            EXPECT_EQ(pixelAt(*shown), code(2, i)) << "vertex " << i;
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A hidden element, or any element of a hidden shape, sends nothing to the
// rasteriser; the object and edge picks of a hidden shape neither.
TEST_F(ShapeDraw, HiddenElementsDrawNothing)
{
    const uint8_t white[3] = {255, 255, 255};
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        ShapePtr s = makeGrid(2, 2);
        s->setSubdivisionLevel(level);
        s->faces.data[1]->flags |= ElementFlags::Hidden;
        s->edges.data[2]->flags |= ElementFlags::Hidden;
        s->vertices.data[4]->flags |= ElementFlags::Hidden;
        EXPECT_EQ(sentBy([&] { s->drawFaceInColor(1, white); }).tokens, 0);
        EXPECT_EQ(sentBy([&] { s->drawEdgeInColor(2, white); }).tokens, 0);
        EXPECT_EQ(sentBy([&] { s->drawVertexInColor(4, white); }).tokens, 0);
        EXPECT_GT(sentBy([&] { s->drawFaceInColor(0, white); }).triangles, 0);
        // indices outside the arrays draw nothing either
        EXPECT_EQ(sentBy([&] { s->drawFaceInColor(s->faces.count, white); }).tokens, 0);

        s->flags |= ElementFlags::Hidden;
        const std::function<void()> draws[] = {
            [&] { s->drawFaceInColor(0, white); },
            [&] { s->drawEdgeInColor(0, white); },
            [&] { s->drawVertexInColor(0, white); },
            [&] { s->drawObjectInColor(white); },
            [&] { s->drawEdgesInColor(white); },
            [&] { s->drawWire(); },
            [&] { s->drawVertexMode(); },
            [&] { s->drawEdgeMode(); },
            [&] { s->drawFaceMode(); },
            [&] { s->drawObjectMode(); },
            [&] { s->drawMultiMode(); },
            [&] { s->drawFaceCentresMode(); },
        };
        for (size_t k = 0; k < std::size(draws); ++k)
            EXPECT_EQ(sentBy(draws[k]).tokens, 0) << "draw " << k;
    }
}

// Every mode draw, in every shade mode, selected or not, at level 0 and 2,
// with and without the wire over the surface and the cage options, and with
// a mirrored instance: the listed GL state on return and no GL error.
TEST_F(ShapeDraw, ModeDrawsLeaveTheListedGLState)
{
    ShapePtr s = makeGrid(2, 2);
    s->faces.data[0]->flags |= ElementFlags::Selected;
    s->edges.data[0]->flags |= ElementFlags::Selected | ElementFlags::Crease;
    s->vertices.data[0]->flags |= ElementFlags::Selected;
    ShapeInstance* mirror = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(s.get(), true);
    mirror->mirrorAlongAxis(Point3D(1, 0, 0));
    s->mirroredInstance = mirror;

    const std::function<void(Shape&)> draws[] = {
        [](Shape& t) { t.drawVertexMode(); }, [](Shape& t) { t.drawEdgeMode(); },
        [](Shape& t) { t.drawFaceMode(); },   [](Shape& t) { t.drawObjectMode(); },
        [](Shape& t) { t.drawMultiMode(); },  [](Shape& t) { t.drawFaceCentresMode(); },
    };
    for (int level : {0, 2}) {
        s->setSubdivisionLevel(level);
        for (int shade = 0; shade <= 4; ++shade) {
            s->setShadeMode(shade);
            for (int variant = 0; variant < 8; ++variant) {
                s->flags = uint16_t((s->flags & ~ElementFlags::Selected) | (variant & 1 ? ElementFlags::Selected : 0));
                s->display =
                    uint16_t((s->display & ~DisplayFlags::Wireframe) | (variant & 2 ? DisplayFlags::Wireframe : 0));
                shapeDrawOptions.showSubdivisionCages = variant & 4;
                shapeDrawOptions.showSelectionSubdivisionCages = !(variant & 4);
                for (size_t d = 0; d < std::size(draws); ++d) {
                    SCOPED_TRACE(::testing::Message()
                                 << "level " << level << " shade " << shade << " variant " << variant << " draw " << d);
                    // the draws switch stipple on only for their own ghosted fills
                    glEnable(GL_BLEND);
                    glEnable(GL_POLYGON_OFFSET_FILL);
                    glDisable(GL_LIGHTING);
                    glDepthFunc(GL_ALWAYS);
                    draws[d](*s);
                    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
                    EXPECT_FALSE(glIsEnabled(GL_BLEND));
                    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
                    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
                    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
                    GLint depthFunc = 0;
                    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
                    EXPECT_EQ(depthFunc, GL_LEQUAL);
                    GLint frontFace = 0;
                    glGetIntegerv(GL_FRONT_FACE, &frontFace);
                    EXPECT_EQ(frontFace, GL_CCW);
                    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                }
            }
        }
    }
}

// Face mode of a selected shape drawn as wireframe: exactly the children of
// the selected base faces are filled: 16 for a quad at level 2, 12 for a
// triangle, none for a selected face that is hidden.
TEST_F(ShapeDraw, SelectedFacesLightUpTheirChildren)
{
    struct Case {
        const char* name;
        int face;
        bool hide;
        int level;
        int quads; // the triangle itself at level 0
    };
    const Case cases[] = {
        {"quad at level 2", 0, false, 2, 16}, {"triangle at level 2", 1, false, 2, 12},
        {"quad at level 1", 0, false, 1, 4},  {"hidden quad at level 2", 0, true, 2, 0},
        {"quad at level 0", 0, false, 0, 1},  {"triangle at level 0", 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr s = makeQuadAndTriangle();
        s->setSubdivisionLevel(c.level);
        s->setShadeMode(ShadeMode::Wireframe);
        s->display = uint16_t(s->display & ~DisplayFlags::Wireframe);
        s->flags |= ElementFlags::Selected;
        Face* f = s->faces.data[c.face];
        f->flags |= ElementFlags::Selected;
        if (c.hide)
            f->flags |= ElementFlags::Hidden;
        const int triangles = c.level == 0 && c.face == 1 ? 1 : 2 * c.quads;
        EXPECT_EQ(sentBy([&] { s->drawFaceMode(); }).triangles, triangles);
    }
}

// The highlight answers for the shape's own elements only, found by search
// or at the given index; at level 2 without cages a vertex shows at its
// level position only.
TEST_F(ShapeDraw, HighlightFindsOnlyItsOwnElements)
{
    ShapePtr s = makeGrid(2, 2);
    ShapePtr other = makeGrid(2, 2);
    EXPECT_TRUE(s->drawHighlight(s->vertices.data[3], -1));
    EXPECT_TRUE(s->drawHighlight(s->vertices.data[3], 3));
    EXPECT_FALSE(s->drawHighlight(s->vertices.data[3], 2));
    EXPECT_FALSE(s->drawHighlight(other->vertices.data[3], -1));
    EXPECT_TRUE(s->drawHighlight(s->edges.data[1], -1));
    EXPECT_FALSE(s->drawHighlight(other->edges.data[1], 1));
    EXPECT_TRUE(s->drawHighlight(s->faces.data[2], 2));
    EXPECT_FALSE(s->drawHighlight(s->faces.data[2], 99));
    EXPECT_FALSE(s->drawHighlight(s.get(), -1));
    EXPECT_FALSE(s->drawHighlight(nullptr, -1));

    s->setSubdivisionLevel(2);
    const Sent vertex = sentBy([&] { s->drawHighlight(s->vertices.data[4], -1); });
    EXPECT_EQ(vertex.points, 1);
    EXPECT_EQ(sentBy([&] { s->drawHighlight(s->edges.data[0], -1); }).lines, 4);
    EXPECT_EQ(sentBy([&] { s->drawHighlight(s->faces.data[0], -1); }).triangles, 32);
    shapeDrawOptions.showSubdivisionCages = true;
    EXPECT_EQ(sentBy([&] { s->drawHighlight(s->vertices.data[4], -1); }).points, 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The fast path draws its index array only when it fits the displayed level
// mesh; arrays that do not fit (refilled by someone else, or stale) are
// passed over for face-by-face drawing, so the same faces reach the screen.
TEST_F(ShapeDraw, FastArraysAreDrawnOnlyWhenTheyFit)
{
    ShapePtr s = makeGrid(2, 2);
    s->setSubdivisionLevel(2);
    s->setShadeMode(ShadeMode::Fast);
    const int levelFaces = s->currentLevelMesh()->faces.count;
    ASSERT_TRUE(s->fastArraysCurrent());
    EXPECT_EQ(sentBy([&] { drawFast(*s); }).triangles, 2 * levelFaces);

    struct Spoil {
        const char* name;
        std::function<void(Shape&)> apply;
    };
    const Spoil spoils[] = {
        {"index past the vertices", [](Shape& t) { t.fastQuadIndices.data[5] = 1 << 20; }},
        {"negative index", [](Shape& t) { t.fastQuadIndices.data[0] = -1; }},
        {"positions of another mesh", [](Shape& t) { t.fastPositions.count -= 3; }},
        {"indices of another mesh", [](Shape& t) { t.fastQuadIndices.count -= 4; }},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        s->rebuildFastDrawArrays();
        ASSERT_TRUE(s->fastArraysCurrent());
        spoil.apply(*s);
        EXPECT_FALSE(s->fastArraysCurrent());
        EXPECT_EQ(sentBy([&] { drawFast(*s); }).triangles, 2 * levelFaces);
    }
    // out of fast mode the arrays are not current, whatever they hold
    s->rebuildFastDrawArrays();
    s->setShadeMode(ShadeMode::Smooth);
    EXPECT_FALSE(s->fastArraysCurrent());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The seam overlay: unselected seam edges at level 0 only, and only on a
// shape flagged as having seams.
TEST_F(ShapeDraw, TextureSeamsAtTheBaseOnly)
{
    ShapePtr s = makeGrid(2, 2);
    s->edges.data[0]->flags |= ElementFlags::Seam;
    s->edges.data[1]->flags |= ElementFlags::Seam | ElementFlags::Selected;
    s->edges.data[2]->flags |= ElementFlags::Seam;
    EXPECT_EQ(sentBy([&] { drawTextureSeams(*s); }).lines, 0);
    s->flags |= ElementFlags::Seam;
    EXPECT_EQ(sentBy([&] { drawTextureSeams(*s); }).lines, 2);
    s->setSubdivisionLevel(1);
    EXPECT_EQ(sentBy([&] { drawTextureSeams(*s); }).lines, 0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// Object picking draws the surface lines and level points of a subdivided
// shape, then the surface in white; a hidden shape's mirrored instance is
// not drawn by the shape's mode draws.
TEST_F(ShapeDraw, WireOfASubdividedShape)
{
    ShapePtr s = makeGrid(2, 2);
    s->setSubdivisionLevel(1);
    const Sent wire = sentBy([&] { s->drawWire(); });
    EXPECT_EQ(wire.lines, s->edges.count * 2);
    EXPECT_EQ(wire.points, s->vertices.count);
    EXPECT_EQ(wire.triangles, 2 * s->currentLevelMesh()->faces.count);
    s->setShadeMode(ShadeMode::Wireframe);
    EXPECT_EQ(sentBy([&] { s->drawWire(); }).triangles, 0);
}
