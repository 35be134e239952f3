// Area and lasso selection at the release of a drag, on a flat grid facing
// the known camera: what the rectangle or lasso covers, with and without
// "Only Select Fully Enclosed", in each mode and for each operation.

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

bool flagged(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// An 8 x 8 grid of unit quads in z = 0 centred on the origin, seen by the
// known camera in a 1024 x 512 view; the selection buffer is rendered.
class AreaSelection : public ::testing::Test
{
protected:
    GLContext gl{1024, 512};
    SceneFixture f;
    CountedShape grid;
    Viewport* viewport;

    AreaSelection()
    {
        buildGrid(grid, 8, 8);
        offsetShape(grid, Point3D(-4.0f, -4.0f, 0.0f));
        f.scene->objectManager->addShapes(arrayOf<Shape*>({&grid}));
        viewport = useKnownCamera(*f.scene->displayManager, 1024, 512);
        selectionOptions.onlySelectFullyEnclosed = false;
    }
    ~AreaSelection() override
    {
        selectionOptions.onlySelectFullyEnclosed = false;
        f.scene->objectManager->removeShapes(arrayOf<Shape*>({&grid}), false);
    }

    SceneSelectionManager& sel() { return *f.scene->selectionManager; }

    Point3D at(float x, float y) { return viewport->project(Point3D(x, y, 0.0f)); }

    // A rectangle drag between two world points of the grid's plane.
    void dragRectangle(float x0, float y0, float x1, float y1, int operation)
    {
        f.scene->displayManager->update();
        const Point3D a = at(x0, y0), b = at(x1, y1);
        sel().pressX = int(a.x), sel().pressY = int(a.y);
        sel().releaseX = int(b.x), sel().releaseY = int(b.y);
        sel().selectInArea(operation, false);
    }

    void dragLasso(const std::vector<Point3D>& window, int operation)
    {
        sel().lassoPoints.clear();
        for (const Point3D& p : window) {
            sel().lassoPoints.append(int(p.x));
            sel().lassoPoints.append(int(p.y));
        }
        sel().selectInArea(operation, true);
    }

    // Vertex (i, j) of the grid, i and j from 0 to 8.
    Vertex* vertex(int i, int j) { return grid.vertices[j * 9 + i]; }
};

// Even-odd point in polygon on real numbers.
bool insidePolygon(const std::vector<Point3D>& poly, float x, float y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const float xi = float(int(poly[i].x)), yi = float(int(poly[i].y));
        const float xj = float(int(poly[j].x)), yj = float(int(poly[j].y));
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

} // namespace

TEST_F(AreaSelection, RectangleTableByModeAndEnclosure)
{
    // world corners -2.5 .. 2.5: the vertices -2 .. 2 lie inside, the faces
    // -3 .. 3 are drawn inside
    struct Case {
        int32_t mode;
        bool enclosed;
        int faces, edges, vertices;
    };
    const Case cases[] = {
        {SelectionMode::Face, false, 36, 0, 0}, {SelectionMode::Face, true, 16, 0, 0},
        {SelectionMode::Edge, true, 0, 40, 0},  {SelectionMode::Vertex, true, 0, 0, 25},
        {SelectionMode::Multi, true, 0, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " enclosed " << c.enclosed);
        sel().setSelectionMode(SelectionMode::Object);
        sel().clearSelection();
        sel().setSelectionMode(c.mode);
        selectionOptions.onlySelectFullyEnclosed = c.enclosed;
        dragRectangle(-2.5f, -2.5f, 2.5f, 2.5f, 2);
        EXPECT_EQ(sel().faceList.count, c.faces);
        EXPECT_EQ(sel().edgeList.count, c.edges);
        if (c.vertices > 0) {
            EXPECT_EQ(sel().vertexList.count, c.vertices);
            EXPECT_TRUE(flagged(vertex(2, 2)) && flagged(vertex(6, 6)));
            EXPECT_FALSE(flagged(vertex(1, 2)) || flagged(vertex(7, 6)));
        }
        EXPECT_TRUE(sel().needsUpdateFlag);
    }
}

TEST_F(AreaSelection, RemoveKeepsShapesAndToggleFlipsEach)
{
    sel().setSelectionMode(SelectionMode::Face);
    sel().selectAll();
    ASSERT_EQ(sel().faceList.count, 64);
    selectionOptions.onlySelectFullyEnclosed = true;
    dragRectangle(-2.5f, -2.5f, 2.5f, 2.5f, 3);
    EXPECT_EQ(sel().faceList.count, 64 - 16);
    EXPECT_TRUE(flagged(&grid));
    EXPECT_EQ(sel().shapeList.count, 1);

    // toggle over -1.5 .. 3.5: 4 x 4 faces (-1 .. 3), of which 3 x 3 were
    // removed above and come back, 7 were selected and go
    dragRectangle(-1.5f, -1.5f, 3.5f, 3.5f, 4);
    EXPECT_EQ(sel().faceList.count, 64 - 16 + 9 - 7);
    Face* backInside = nullptr;
    Face* goneOutside = nullptr;
    for (int32_t i = 0; i < grid.faces.count; ++i) {
        Face* face = grid.faces[i];
        float cx = 0.0f, cy = 0.0f;
        for (int32_t c = 0; c < 4; ++c)
            cx += face->corners[c].vertex->x / 4, cy += face->corners[c].vertex->y / 4;
        if (cx == 0.5f && cy == 0.5f)
            backInside = face;
        if (cx == 2.5f && cy == 2.5f)
            goneOutside = face;
    }
    ASSERT_TRUE(backInside && goneOutside);
    EXPECT_TRUE(flagged(backInside));
    EXPECT_FALSE(flagged(goneOutside));
}

TEST_F(AreaSelection, DiamondLassoMatchesAPointInPolygonReference)
{
    sel().setSelectionMode(SelectionMode::Vertex);
    const std::vector<Point3D> diamond = {at(0.0f, -3.5f), at(3.5f, 0.0f), at(0.0f, 3.5f), at(-3.5f, 0.0f)};
    dragLasso(diamond, 2);
    std::set<Vertex*> expected;
    for (int32_t i = 0; i < grid.vertices.count; ++i) {
        const Point3D p = viewport->project(*grid.vertices[i]);
        if (insidePolygon(diamond, p.x, p.y))
            expected.insert(grid.vertices[i]);
    }
    EXPECT_EQ(expected.size(), 25u); // |x| + |y| <= 3
    std::set<Vertex*> selected(sel().vertexList.data, sel().vertexList.data + sel().vertexList.count);
    EXPECT_EQ(selected, expected);
}

TEST_F(AreaSelection, FlatLassoSelectsNothing)
{
    sel().setSelectionMode(SelectionMode::Vertex);
    dragLasso({at(-3.0f, 0.2f), at(0.0f, 0.2f), at(3.0f, 0.2f)}, 2);
    EXPECT_EQ(sel().vertexList.count, 0);
    EXPECT_EQ(sel().lassoPoints.count, 0);
}

TEST_F(AreaSelection, AVertexOnACrossingCountsItAsLeftOfIt)
{
    sel().setSelectionMode(SelectionMode::Vertex);
    const Point3D centre = at(0.0f, 0.0f);
    ASSERT_EQ(centre.x, float(int(centre.x))) << "the centre column projects onto a whole pixel";
    const Point3D low = at(0.0f, -2.5f), high = at(0.0f, 2.5f), right = at(2.5f, 0.0f), left = at(-2.5f, 0.0f);
    // a triangle whose left edge runs through the column x = 0: inside
    dragLasso({Point3D(centre.x, low.y, 0), right, Point3D(centre.x, high.y, 0)}, 2);
    EXPECT_TRUE(flagged(vertex(4, 4)));
    EXPECT_TRUE(flagged(vertex(4, 2)));
    EXPECT_TRUE(flagged(vertex(5, 4)));
    sel().clearSelection();
    // one whose right edge does: outside
    dragLasso({Point3D(centre.x, low.y, 0), Point3D(centre.x, high.y, 0), left}, 2);
    EXPECT_FALSE(flagged(vertex(4, 4)));
    EXPECT_FALSE(flagged(vertex(4, 2)));
    EXPECT_TRUE(flagged(vertex(3, 4)));
}

TEST(AreaSelectionSubdivided, TheLassoTestsTheDisplayedLevel)
{
    // cubeA at level 1 shows its front corner (1, 1, 1) further in; a small
    // lasso around the shown point takes the corner, one around the base
    // position does not
    GLContext gl(1024, 512);
    SelectionScene s;
    Viewport* viewport = useKnownCamera(*s.scene->displayManager, 1024, 512);
    s.cubeA.subdivide();
    ASSERT_EQ(s.cubeA.subdivision.currentLevel, 1);
    SceneSelectionManager& sel = s.selection();
    sel.setSelection(arrayOf<Geometry*>({&s.cubeA}));
    sel.setSelectionMode(SelectionMode::Vertex);
    Vertex* corner = s.cubeA.vertices[7];
    ASSERT_EQ(corner->x, 1.0f);
    ASSERT_EQ(corner->z, 1.0f);

    auto lassoAround = [&](const Point3D& world) {
        const Point3D c = viewport->project(world);
        sel.lassoPoints.clear();
        const int x = int(c.x), y = int(c.y);
        for (const int p : {x, y - 6, x + 6, y, x, y + 6, x - 6, y})
            sel.lassoPoints.append(p);
        sel.selectInArea(2, true);
    };
    const Vertex* shown = s.cubeA.subdivision.levelVertex(corner, 1);
    ASSERT_LT(shown->x, 0.9f);
    lassoAround(Point3D(1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(flagged(corner));
    lassoAround(Point3D(shown->x, shown->y, shown->z));
    EXPECT_TRUE(flagged(corner));
    EXPECT_EQ(sel.vertexList.count, 1);
}

TEST_F(AreaSelection, ObjectModeLassoTakesTheShapesInItsBoundingBox)
{
    // a sliver between the grid's vertex columns 1 and 2 encloses no vertex,
    // but its bounding box covers drawn pixels of the grid
    ASSERT_EQ(sel().mode, SelectionMode::Object);
    dragLasso({at(-2.6f, -2.0f), at(-2.4f, 0.5f), at(-2.5f, 2.0f)}, 2);
    EXPECT_EQ(sel().shapeList.count, 1);
    EXPECT_TRUE(flagged(&grid));
}
