// Picking through the geometry: what a click or a rectangle returns in each
// selection mode, which shapes can be hit, subdivided shapes, and a select
// buffer that holds every hit.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/VectorMath.h"
#include "shapes/Box.h"
#include "shapes/Grid.h"
#include "tests/support/scene/DisplayFixture.h"

using namespace zarn::test;

namespace {

class PickingTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        useLayout(0);
        look(activeCamera(), Point3D(0, 1, 10), Point3D(0, 1, 0));
    }

    // The window pixel nearest to a world point in the active viewport.
    void pixelOf(const Point3D& p, int& x, int& y)
    {
        const Point3D w = display_.currentLayout->activeViewport->project(p);
        x = int(std::lround(w.x));
        y = int(std::lround(w.y));
    }

    Array<Geometry*> click(int x, int y)
    {
        Array<Geometry*> result;
        display_.pickRegion(x, y, x, y, result, true, false);
        return result;
    }

    // The faces of the box whose normals point along +z and -z.
    static void frontAndBack(Shape* box, Face*& front, Face*& back)
    {
        front = back = nullptr;
        for (int i = 0; i < box->faces.count; ++i) {
            Face* f = box->faces[i];
            if (f->normal.z > 0.9f)
                front = f;
            if (f->normal.z < -0.9f)
                back = f;
        }
    }
};

} // namespace

TEST_F(PickingTest, AClickThroughABoxReturnsFrontAndBackFacesInIndexOrder)
{
    Box* box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f); // x, z in [-1, 1], y in [0, 2]
    editIn(SelectionMode::Face, {box});
    Face *front, *back;
    frontAndBack(box, front, back);
    ASSERT_TRUE(front && back);

    const Array<Geometry*> hits = click(400, 300);
    ASSERT_EQ(hits.count, 2);
    const Face* first = front->index < back->index ? front : back;
    const Face* second = first == front ? back : front;
    EXPECT_EQ(hits[0], first);
    EXPECT_EQ(hits[1], second);

    // a rectangle of zero width is widened to one pixel
    Array<Geometry*> column;
    display_.pickRegion(400, 290, 400, 310, column, true, false);
    EXPECT_EQ(column.count, 2);

    // multi mode draws nothing to pick
    editIn(SelectionMode::Multi, {box});
    EXPECT_EQ(click(400, 300).count, 0);
}

TEST_F(PickingTest, ComponentModesPickOnlyTheSelectedShapes)
{
    Box* chosen = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    Box* other = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    translateVertices(other->vertices, Point3D(4, 0, 0));
    int x, y;
    pixelOf(Point3D(4, 1, 1), x, y);

    editIn(SelectionMode::Face, {chosen});
    EXPECT_EQ(click(x, y).count, 0);
    editIn(SelectionMode::Face, {other});
    EXPECT_EQ(click(x, y).count, 2);
}

TEST_F(PickingTest, ObjectModeHitsTheWireAndTheFacesOfShadedShapesOnly)
{
    Box* box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    editIn(SelectionMode::Object, {});
    int ex, ey;
    pixelOf(Point3D(0, 2, 1), ex, ey); // on the top front edge

    struct Case {
        int shadeMode;
        int x, y;
        int hits;
    };
    const Case cases[] = {
        {ShadeMode::Flat, 400, 300, 1},      // a shaded face
        {ShadeMode::Wireframe, 400, 300, 0}, // inside the outline, off the wire
        {ShadeMode::Wireframe, ex, ey, 1},   // on an edge: the shape once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadeMode << " at " << c.x << "," << c.y);
        box->setShadeMode(c.shadeMode);
        const Array<Geometry*> hits = click(c.x, c.y);
        ASSERT_EQ(hits.count, c.hits);
        if (c.hits) {
            EXPECT_EQ(hits[0], box);
        }
    }
}

TEST_F(PickingTest, AChildEdgeOfASubdividedShapeReportsItsBaseEdge)
{
    Box* box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    box->subdivide();
    box->subdivide();
    ASSERT_NE(box->currentLevelMesh(), box);
    editIn(SelectionMode::Edge, {box});

    // a base edge of the front face, picked at the middle of one of its
    // children, which lies on the subdivided surface away from the cage
    Face *front, *back;
    frontAndBack(box, front, back);
    Edge* base = front->corners[0].edge;
    int count = 0;
    Edge** children = box->subdivision.childEdges(base, box->subdivision.currentLevel, count);
    ASSERT_GT(count, 1);
    const Edge* child = children[1];
    const Point3D middle = (Point3D(*child->start) + Point3D(*child->end)) * 0.5f;
    int x, y;
    pixelOf(middle, x, y);

    const Array<Geometry*> hits = click(x, y);
    ASSERT_GT(hits.count, 0);
    EXPECT_GE(hits.indexOf(base), 0);
    for (int i = 0; i < hits.count; ++i)
        EXPECT_GE(box->edges.indexOf(static_cast<Edge*>(hits[i])), 0) << "only base edges";
}

TEST_F(PickingTest, ARectangleOverFiftyThousandEdgesReturnsThemAll)
{
    Grid* grid = add<Grid>(160, 0, 160, 10.0f, 0.0f, 10.0f);
    ASSERT_GT(grid->edges.count, 50000);
    editIn(SelectionMode::Edge, {grid});
    look(activeCamera(), Point3D(3, 10, 25), Point3D(0, 5, 0));

    Array<Geometry*> hits;
    display_.pickRegion(0, 0, kWidth - 1, kHeight - 1, hits, true, false);
    ASSERT_EQ(hits.count, grid->edges.count);
    std::set<Geometry*> distinct(hits.data, hits.data + hits.count);
    EXPECT_EQ(int(distinct.size()), grid->edges.count);
    EXPECT_GE(display_.selectBufferSize, 6 * grid->edges.count);
}

TEST_F(PickingTest, AVisibleOnlyRectangleStartsTheListAfreshAndAMissedClickKeepsIt)
{
    Box* box = add<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f);
    editIn(SelectionMode::Face, {box});
    Array<Geometry*> result;
    result.append(box);
    display_.pickRegion(600, 500, 600, 500, result, false, true); // nothing under it
    EXPECT_EQ(result.count, 1);
    display_.pickRegion(600, 500, 700, 550, result, false, false);
    EXPECT_EQ(result.count, 0);
}
