// The SelectionBuffer drawn in an offscreen context: every visible vertex,
// edge centre and face centre of a box decodes back to its element under
// each drawing code, and the drawing target comes back as it was.

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/selection/SelectionBuffer.h"
#include "shapes/Box.h"
#include "tests/support/scene/DisplayFixture.h"

using namespace zarn::test;

namespace {

// Shows one box to the active camera and turns points in space into picks. A test calls render
// with a drawing code first, then pick, which reads what that render left in the selection buffer.
class SelectionBufferRender : public DisplayFixture
{
protected:
    Box* box = nullptr;
    Point3D eye{5.0f, 4.0f, 6.0f};
    Point3D middle;
    // Starts above the coordinates of the box, so the first vertex replaces it in SetUp.
    Point3D low{1e9f, 1e9f, 1e9f};

    void SetUp() override
    {
        DisplayFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it touches the display.
        if (IsSkipped())
            return;
        useLayout(0);
        box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
        for (int32_t i = 0; i < box->vertices.count; ++i) {
            const Vertex* v = box->vertices[i];
            low.x = std::min(low.x, v->x), low.y = std::min(low.y, v->y), low.z = std::min(low.z, v->z);
            // Each of the eight corners adds an eighth of its position, so middle ends as the
            // centre of the box wherever the box is placed.
            middle = middle + *v * (1.0f / float(box->vertices.count));
        }
        // Until here eye is an offset from the centre; from now on it is the position that
        // facing() measures from.
        eye = middle + eye;
        look(activeCamera(), eye, middle);
    }

    // Tells whether the eye lies in front of the face's plane, by the sign of the dot product; the
    // small margin drops faces seen edge-on. It uses the stored eye, so it does not follow a test
    // that moves the camera with look().
    bool facing(const Face* f) const
    {
        Point3D c = centre(f);
        const Point3D toEye = eye - c;
        return f->normal.x * toEye.x + f->normal.y * toEye.y + f->normal.z * toEye.z > 0.01f;
    }
    static Point3D centre(const Face* f)
    {
        Point3D c;
        for (int32_t i = 0; i < f->corners.count; ++i)
            c = c + *f->corners[i].vertex * (1.0f / float(f->corners.count));
        return c;
    }
    // One facing neighbour is enough, because a box is convex and no other part of it can cover
    // that edge.
    bool edgeShown(const Edge* e) const
    {
        for (int32_t i = 0; i < e->faces.count; ++i)
            if (facing(e->faces[i]))
                return true;
        return false;
    }

    // The element at the pixel of p; with a preference square, the one the
    // multi-mode hover would find there.
    Geometry* pick(const Point3D& p, int prefer = 0, bool near = false)
    {
        const Point3D w = display_.currentLayout->activeViewport->project(p);
        Geometry* element = nullptr;
        Shape* shape = nullptr;
        // The projection gives fractional window coordinates, while the buffer is read at whole
        // pixels.
        const int x = int(std::lround(w.x)), y = int(std::lround(w.y));
        // Either argument leads to pickNear, which searches around the pixel; near with prefer
        // left at 0 searches without a preference. Otherwise the exact pixel must hold the
        // element.
        if (prefer > 0 || near)
            display_.selectionBuffer->pickNear(x, y, 2, element, shape, prefer);
        else
            display_.selectionBuffer->pickAt(x, y, element, shape);
        // A hit has to name the box as its shape. A miss is let through here, and the caller's
        // comparison reports it.
        EXPECT_TRUE(element == nullptr || shape == box);
        return element;
    }

    // The code decides what a pixel stands for, as the first test uses it: 0 vertices, 1 edges, 2
    // faces, 3 all three together, 4 the whole shape.
    void render(int code)
    {
        Array<Shape*> shapes;
        shapes.append(box);
        display_.selectionBuffer->render(shapes, Array<Shape*>(), code, display_.currentLayout->activeViewport);
    }
};

} // namespace

TEST_F(SelectionBufferRender, EveryVisibleElementDecodesBackUnderEachCode)
{
    // the corner of the largest coordinates faces the eye; the one opposite
    // is hidden. In a multi render the edges end on the vertices and are one
    // pixel wide: there the preference square of the hover finds them. The
    // outline of a whole shape ends on its corners: the spiral finds them.
    int seenVertices = 0, seenEdges = 0, seenFaces = 0;
    for (int code = 0; code <= 4; ++code) {
        SCOPED_TRACE(code);
        render(code);
        for (int32_t i = 0; i < box->vertices.count; ++i) {
            Vertex* v = box->vertices[i];
            // Exact comparison works here because low was copied from these same coordinates.
            const bool hidden = v->x == low.x && v->y == low.y && v->z == low.z;
            if (hidden || code == 1 || code == 2)
                continue;
            EXPECT_EQ(pick(*v, code == 3 ? 3 : 0, code == 4), code == 4 ? static_cast<Geometry*>(box) : v)
                << "vertex " << i;
            // Adds 1 under code 0 only, so that a vertex checked again under codes 3 and 4 is not
            // counted twice. The edge and face counters do the same with codes 1 and 2.
            seenVertices += code == 0;
        }
        for (int32_t i = 0; i < box->edges.count; ++i) {
            Edge* e = box->edges[i];
            if (!edgeShown(e) || code == 0 || code == 2)
                continue;
            const Point3D mid = (*e->start + *e->end) * 0.5f;
            EXPECT_EQ(pick(mid, code == 3 ? 3 : 0), code == 4 ? static_cast<Geometry*>(box) : e) << "edge " << i;
            seenEdges += code == 1;
        }
        for (int32_t i = 0; i < box->faces.count; ++i) {
            Face* f = box->faces[i];
            if (!facing(f) || code < 2)
                continue;
            // Face centres lie away from edges and vertices, so the exact pixel is enough even
            // under code 3.
            EXPECT_EQ(pick(centre(f)), code == 4 ? static_cast<Geometry*>(box) : f) << "face " << i;
            seenFaces += code == 2;
        }
    }
    // Keeps the loops from passing by skipping everything. Of 8 corners one is hidden, of 12 edges
    // the three meeting at that corner are, and of 6 faces three look towards the eye.
    EXPECT_EQ(seenVertices, 7);
    EXPECT_EQ(seenEdges, 9);
    EXPECT_EQ(seenFaces, 3);
    const int32_t format = display_.selectionBuffer->colourFormat;
    // Either colour format is accepted; the line printed below tells which one this run used.
    EXPECT_TRUE(format == GL_RGB10 || format == GL_RGBA8);
    std::printf("selection buffer colour format: %s\n", format == GL_RGB10 ? "GL_RGB10" : "GL_RGBA8");
}

TEST_F(SelectionBufferRender, TheTargetAndItsFrameBufferComeBackAfterARender)
{
    GLint before = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &before);
    // With 0 as the starting binding, a render that merely unbinds its own frame buffer would pass
    // unnoticed.
    ASSERT_NE(before, 0); // the test context draws into a frame buffer of its own
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The cleared colour is read back instead of computed, so rounding of 0.2, 0.4 and 0.6 does
    // not matter.
    const uint32_t cleared = gl_.pixel(10, 10);

    render(2);

    GLint after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &after);
    EXPECT_EQ(after, before);
    // Had the render cleared or drawn into this target, these pixels would no longer hold the
    // clear colour.
    EXPECT_EQ(gl_.pixel(10, 10), cleared);
    EXPECT_EQ(gl_.pixel(400, 300), cleared);
}

TEST_F(SelectionBufferRender, AThruClickSelectsTheFrontAndBackFacesAndAVisibleClickTheFrontOnly)
{
    // looking straight at the middle of the front face
    look(activeCamera(), middle + Point3D(0, 0, 8), middle);
    SceneSelectionManager& selection = *scene_.selectionManager;
    editIn(SelectionMode::Face, {box});
    box->flags = uint16_t(box->flags | ElementFlags::Selected); // the edited shape
    display_.update();
    const Point3D w = display_.currentLayout->activeViewport->project(middle);
    const int x = int(std::lround(w.x)), y = int(std::lround(w.y));
    Face* front = nullptr;
    Face* back = nullptr;
    for (int32_t i = 0; i < box->faces.count; ++i) {
        // The side faces have a normal.z of about 0, so the limits of 0.9 single out the front and
        // the back.
        if (box->faces[i]->normal.z > 0.9f)
            front = box->faces[i];
        if (box->faces[i]->normal.z < -0.9f)
            back = box->faces[i];
    }

    selection.clickSelect(x, y, 1, true);
    // Gathered in a set because the order in which the two faces are selected does not matter.
    std::set<Face*> thru(selection.faceList.data, selection.faceList.data + selection.faceList.count);
    EXPECT_EQ(thru, (std::set<Face*>{front, back}));
    EXPECT_TRUE(selection.selectThru);

    selection.clickSelect(x, y, 1, false);
    // The click replaces the earlier selection, so the back face must be gone. A fatal check,
    // since the next line reads element 0.
    ASSERT_EQ(selection.faceList.count, 1);
    EXPECT_EQ(selection.faceList[0], front);
    EXPECT_FALSE(selection.selectThru);
}

TEST_F(SelectionBufferRender, TheHoveredFaceFoundInTheBufferIsHighlighted)
{
    look(activeCamera(), middle + Point3D(0, 0, 8), middle);
    SceneSelectionManager& selection = *scene_.selectionManager;
    editIn(SelectionMode::Face, {box});
    box->flags = uint16_t(box->flags | ElementFlags::Selected);
    display_.update();
    Viewport* view = display_.currentLayout->activeViewport;
    const Point3D w = view->project(middle);
    const int x = int(std::lround(w.x)), y = int(std::lround(w.y));
    selection.mouseHover(x, y);
    // Fatal, because the next line dereferences the face.
    ASSERT_NE(selection.hoverFace, nullptr);
    EXPECT_GT(selection.hoverFace->normal.z, 0.9f);
    EXPECT_EQ(selection.hoverShape, box);

    // The hover found above stays the same for both passes; only the display option changes.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        displayOptions.showSelectionHighlighting = shown;
        glViewport(view->x, view->y, view->width, view->height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Both matrices start from identity in each pass, so nothing carries over from the pass
        // before.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        view->camera->applyProjection(view->width, view->height);
        // The test does not ask the box itself to draw, so colour at the hovered pixel comes from
        // the selection's own drawing.
        selection.draw3D();
        glFinish();
        // The clear sets alpha to 1, so without the mask an untouched pixel would count as drawn.
        const uint32_t pixel = gl_.pixel(x, y) & 0x00ffffffu; // colour without alpha
        EXPECT_EQ(pixel != 0, shown);
    }
    // The option is global and the last pass leaves it off, which would reach later tests.
    displayOptions.showSelectionHighlighting = true;
}
