// Soft selection: the falloff set-up from the options, the straight and
// along-surface distances behind the weights, and what the pass adds to the
// selection lists and the TransformSet.

#include <cmath>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/SceneCommandManager.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;
using shapetest::makeGrid;
using shapetest::MeshBuilder;
using shapetest::newShape;
using shapetest::ShapePtr;

namespace {

// A vertex at distance 0 gets this value, about 0.9967, not 1. The tests below use the gap to tell
// a weight read from the falloff table from the plain 1 of an unsoftened selection.
constexpr float kNear = 299.0f / 300.0f; // the table's first entry, linear curve

// A started scene whose shapes leave it at the end; soft selection on with
// the linear falloff, vertex mode.
struct SoftScene : SceneFixture {
    // Owns the shapes; the scene gets raw pointers. Growth of the vector moves the owners and not
    // the shapes, so what add() returned earlier stays valid.
    std::vector<ShapePtr> shapes;

    // The option table is built before the entries are looked up and filled. Type 0 is the
    // straight distance, 1 the distance along the surface. The flag is set directly here, without
    // the option command that the last but one test runs.
    SoftScene(float radius, int type)
    {
        scene->applicationManager->buildOptionTable();
        option("Radius")->value.f = radius;
        option("Falloff")->value.f = 0.0f;
        option("Type")->value.i = type;
        selection().softSelectionOn = true;
    }
    // The destructor body runs before the members and the base are destroyed, so scene and shapes
    // are both still alive here. Without it `shapes` would be freed first and the scene would be
    // torn down holding dangling pointers.
    ~SoftScene()
    {
        for (ShapePtr& shape : shapes)
            scene->objectManager->removeShapes(arrayOf<Shape*>({shape.get()}), false);
    }

    PrefItem* option(const char* name) { return scene->applicationManager->softSelectionItem(name); }
    SceneSelectionManager& selection() { return *scene->selectionManager; }
    // The shape's vertices carry weights of an earlier pass, so that a vertex
    // the pass leaves out reads 0.
    Shape* add(ShapePtr shape)
    {
        for (int32_t i = 0; i < shape->vertices.count; ++i)
            shape->vertices[i]->weight = 0.5f;
        shapes.push_back(std::move(shape));
        scene->objectManager->addShapes(arrayOf<Shape*>({shapes.back().get()}));
        return shapes.back().get();
    }
    // The mode goes in before the list. The weights and vertexList can be read as soon as this
    // returns, so flags and positions that should count must be set before the call.
    void select(int32_t mode, std::initializer_list<Geometry*> elements)
    {
        selection().setSelectionMode(mode);
        Array<Geometry*> list;
        for (Geometry* g : elements)
            list.append(g);
        selection().setSelection(list);
    }
    // The distance a weight of the linear falloff stands for.
    float distanceOf(const Vertex* v) const
    {
        // Inverts weight = kNear * (1 - d / R). With R = 2 and a weight of kNear / 2 it gives 2 *
        // (1 - 0.5) = 1. A vertex with weight 0 reads as R however far away it is, so the result
        // is a distance only inside the radius.
        return scene->applicationManager->softSelectionItem("Radius")->value.f * (1.0f - v->weight / kNear);
    }
};

// The grid of makeGrid with quads of side `step`: vertex (i, j) at
// (i step, j step, 0).
ShapePtr scaledGrid(int columns, int rows, float step)
{
    // A row holds columns + 1 vertices, so vertex (i, j) has index j * (columns + 1) + i. In a 4
    // by 4 grid index 12 is (2, 2), which a step of 0.5 puts at (1, 1, 0).
    ShapePtr grid = makeGrid(columns, rows);
    for (int32_t i = 0; i < grid->vertices.count; ++i) {
        grid->vertices[i]->x *= step;
        grid->vertices[i]->y *= step;
    }
    return grid;
}

} // namespace

TEST(SoftSelection, FalloffFromTheOption)
{
    struct Case {
        float falloff;
        // The inner control points, the ones the option moves; the outer two stay at (0, 0) and
        // (1, 1).
        Point3D second, third;
    };
    // A negative falloff has to give the same straight line as 0. At 2 the second point lies at x
    // = 1.25, beyond the end point, which is where filling the table is hardest.
    const Case cases[] = {
        {0.0f, Point3D(0.5f, 0.5f, 0), Point3D(0.5f, 0.5f, 0)},
        {1.0f, Point3D(0.5f, 0.0f, 0), Point3D(0.5f, 1.0f, 0)},
        {2.0f, Point3D(1.25f, 0.0f, 0), Point3D(0.75f, 1.0f, 0)},
        {-0.1f, Point3D(0.5f, 0.5f, 0), Point3D(0.5f, 0.5f, 0)},
    };
    // One scene serves all the rows, so each update has to replace the control points of the row
    // before; appending would break the count of 4 from the second row on.
    SceneFixture f;
    f.scene->applicationManager->buildOptionTable();
    SceneSelectionManager& s = *f.scene->selectionManager;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.falloff);
        f.scene->applicationManager->softSelectionItem("Falloff")->value.f = row.falloff;
        s.updateFalloffCurve();
        const Array<Point3D>& p = s.falloffCurve.controlPoints;
        // An assertion, because the loop below indexes four points.
        ASSERT_EQ(p.count, 4);
        const Point3D expected[4] = {Point3D(0, 0, 0), row.second, row.third, Point3D(1, 1, 0)};
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(p[k].x, expected[k].x) << k;
            EXPECT_FLOAT_EQ(p[k].y, expected[k].y) << k;
        }
        for (int k = 0; k < FalloffCurve::tableSize; ++k)
            ASSERT_TRUE(std::isfinite(s.falloffCurve.table[k]));
        if (row.falloff <= 0.0f) {
            EXPECT_NEAR(s.falloffCurve.valueAt(0.5f), 0.5f * kNear, 1e-4f) << "straight";
        }
    }
}

TEST(SoftSelection, WeightsByStraightDistance)
{
    // The centre's neighbours along a grid line are as far away over the flat surface as through
    // space, so both types must give the same weights here.
    for (int type : {0, 1}) {
        SCOPED_TRACE(type == 0 ? "Spherical" : "Surface");
        SoftScene f(1.0f, type);
        Shape* grid = f.add(scaledGrid(4, 4, 0.5f));
        Vertex* centre = grid->vertices[12]; // (1, 1, 0)
        Vertex* half = grid->vertices[13];   // 0.5 away
        // Index 14 is (4, 2) in the grid, at (2, 1, 0): exactly the radius of 1 from the centre.
        Vertex* atRadius = grid->vertices[14];
        f.select(SelectionMode::Vertex, {centre});
        EXPECT_NEAR(centre->weight, kNear, 1e-6f);
        EXPECT_NEAR(half->weight, 0.5f * kNear, 1.0f / 300.0f);
        EXPECT_EQ(atRadius->weight, 0.0f) << "d = R is outside";
        EXPECT_EQ(f.selection().vertexList.indexOf(atRadius), -1);
        // The corners are 1.41 from the centre, where an unclamped linear falloff would give about
        // -0.41.
        for (int32_t i = 0; i < grid->vertices.count; ++i)
            EXPECT_GE(grid->vertices[i]->weight, 0.0f);
    }

    // radius 0: nothing soft, the selection keeps its full weight
    SoftScene f(0.0f, 0);
    Shape* grid = f.add(scaledGrid(4, 4, 0.5f));
    f.select(SelectionMode::Vertex, {grid->vertices[12]});
    // Exactly 1 and not kNear: with no radius the selected vertex does not take its weight from
    // the table. Its neighbour still has to lose the 0.5 that add() gave it.
    EXPECT_EQ(grid->vertices[12]->weight, 1.0f);
    EXPECT_EQ(f.selection().vertexList.count, 1);
    EXPECT_EQ(grid->vertices[13]->weight, 0.0f);
}

TEST(SoftSelection, WhichVerticesAreWeighed)
{
    // hidden and locked vertices never; the others by the mode's sources
    {
        // Vertex 1 is 1 away from the source, well within the radius of 2, so the Hidden flag
        // alone keeps it at 0. Vertex 5 is just as far and shows that the pass did run.
        SoftScene f(2.0f, 0);
        Shape* grid = f.add(makeGrid(4, 1));
        grid->vertices[1]->flags |= ElementFlags::Hidden;
        grid->vertices[2]->flags |= ElementFlags::Locked;
        f.select(SelectionMode::Vertex, {grid->vertices[0]});
        EXPECT_EQ(grid->vertices[1]->weight, 0.0f);
        EXPECT_EQ(grid->vertices[2]->weight, 0.0f);
        EXPECT_GT(grid->vertices[5]->weight, 0.0f) << "(0, 1, 0)";
        EXPECT_EQ(f.selection().vertexList.indexOf(grid->vertices[1]), -1);
        EXPECT_EQ(f.selection().vertexList.indexOf(grid->vertices[2]), -1);
    }
    // edge mode: the edge's two vertices are the sources
    {
        // The nearest source counts: vertex 2 is 1 from vertex 3 but 2 from vertex 4, which would
        // be outside the radius. Vertex 0 is 3 from the nearer end and stays at 0.
        SoftScene f(1.5f, 0);
        Shape* grid = f.add(makeGrid(4, 1));
        Edge* edge = shapetest::findEdge(*grid, 3, 4);
        f.select(SelectionMode::Edge, {edge});
        EXPECT_NEAR(grid->vertices[3]->weight, kNear, 1e-6f);
        EXPECT_NEAR(grid->vertices[4]->weight, kNear, 1e-6f);
        EXPECT_NEAR(f.distanceOf(grid->vertices[2]), 1.0f, 0.01f);
        EXPECT_NEAR(f.distanceOf(grid->vertices[9]), 1.0f, 0.01f) << "(4, 1, 0) under the edge's end";
        EXPECT_EQ(grid->vertices[0]->weight, 0.0f);
    }
    // object mode: soft selection never runs
    {
        // The radius covers the whole grid, so a pass that ran would leave the weights at kNear or
        // below.
        SoftScene f(10.0f, 0);
        Shape* grid = f.add(makeGrid(2, 2));
        f.select(SelectionMode::Object, {grid});
        EXPECT_EQ(f.selection().vertexList.count, grid->vertices.count);
        for (int32_t i = 0; i < grid->vertices.count; ++i)
            EXPECT_EQ(grid->vertices[i]->weight, 1.0f);
    }
    // two shapes: straight distances reach across, surface ones do not
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        SoftScene f(1.5f, type);
        Shape* left = f.add(makeGrid(1, 1));
        ShapePtr rightGrid = makeGrid(1, 1);
        // The grids now span x = 0..1 and x = 2..3, leaving a gap of 1 that is less than the
        // radius but has no surface across it.
        offsetShape(*rightGrid, Point3D(2.0f, 0.0f, 0.0f));
        Shape* right = f.add(std::move(rightGrid));
        left->flags |= ElementFlags::Selected;
        f.select(SelectionMode::Vertex, {left->vertices[1], right->vertices[0]});
        // right's vertex (2, 0, 0) is 1 from left's (1, 0, 0), and left's (1, 1, 0) 1 from both
        EXPECT_NEAR(f.distanceOf(right->vertices[2]), 1.0f, 0.01f);
        if (type == 0) {
            EXPECT_NEAR(f.distanceOf(left->vertices[3]), 1.0f, 0.01f);
        }
        EXPECT_EQ(left->vertices[0]->weight > 0.0f, true);
    }
}

TEST(SoftSelection, SurfaceDistances)
{
    // a flat grid: the straight distance within 1 %; never more than the
    // edge to a neighbouring source
    {
        // The radius exceeds the grid's diagonal of about 14.1, so no distance is cut off at R.
        SoftScene f(20.0f, 1);
        Shape* grid = f.add(makeGrid(10, 10));
        // jitter the inner vertices a little, in the plane
        for (int j = 1; j < 10; ++j)
            for (int i = 1; i < 10; ++i) {
                // The unequal triangles keep the result from resting on regular spacing. The
                // border stays in place, so the outline is still a square and a straight line
                // between two vertices never leaves the surface; that makes the straight distance
                // the right answer. Sine and cosine give the same jitter on every run.
                Vertex* v = grid->vertices[j * 11 + i];
                v->x += 0.2f * std::sin(float(i * 7 + j * 3));
                v->y += 0.2f * std::cos(float(i * 5 + j * 11));
            }
        Vertex* source = grid->vertices[5 * 11 + 5];
        f.select(SelectionMode::Vertex, {source});
        for (int32_t i = 0; i < grid->vertices.count; ++i) {
            const Vertex* v = grid->vertices[i];
            if (v == source)
                continue;
            const float straight = float(length(*v - *source));
            EXPECT_NEAR(f.distanceOf(v), straight, 0.01f * straight + 0.002f) << i;
        }
        for (int32_t e = 0; e < grid->edges.count; ++e) {
            const Edge* edge = grid->edges[e];
            if (edge->start == source || edge->end == source) {
                const Vertex* other = edge->start == source ? edge->end : edge->start;
                // The edge is itself a way along the surface, so its length is an upper bound.
                // This is tighter than the 1 % allowed above.
                EXPECT_LE(f.distanceOf(other), float(length(*other - *source)) + 1e-4f);
            }
        }
    }
    // a strip folded by 90 degrees: the way over the fold
    {
        SoftScene f(20.0f, 1);
        // makeGrid(8, 2) folded at x = 4: x = 0..4 flat in z = 0, then up the
        // wall x = 4 to z = 4
        ShapePtr strip = makeGrid(8, 2);
        for (int32_t i = 0; i < strip->vertices.count; ++i) {
            Vertex* v = strip->vertices[i];
            if (v->x > 4.0f) {
                // z is taken from x before x is overwritten.
                v->z = v->x - 4.0f;
                v->x = 4.0f;
            }
        }
        strip->recompute(true, false, -1);
        Shape* shape = f.add(std::move(strip));
        f.select(SelectionMode::Vertex, {shape->vertices[gridIndex(8, 1, 1)]}); // (1, 1, 0)
        // From (1, 1, 0) the way is 3 along the floor and 2 up the wall. The straight distance
        // would be sqrt(9 + 4), about 3.61.
        EXPECT_NEAR(f.distanceOf(shape->vertices[gridIndex(8, 6, 1)]), 5.0f, 0.05f) << "(4, 1, 2)";
        // With the strip unrolled the target is 5 along and 1 sideways, so about 5.10.
        const float across = std::sqrt(5.0f * 5.0f + 1.0f);
        EXPECT_NEAR(f.distanceOf(shape->vertices[gridIndex(8, 6, 0)]), across, 0.02f * across) << "(4, 0, 2)";
    }
    // a part that is not connected is never reached; degenerate triangles
    // give no NaN
    {
        // The loose triangle is about 3 from the source and the radius is 50, so nothing but the
        // missing connection can keep it at 0.
        SoftScene f(50.0f, 1);
        ShapePtr shape = makeGrid(3, 1);
        MeshBuilder b(*shape);
        const int first = shape->vertices.count;
        b.vertex(0, 3, 0), b.vertex(1, 3, 0), b.vertex(1, 4, 0);
        b.face({first, first + 2, first + 1});
        // a needle and a zero-length edge at the grid's far end
        const int needle = shape->vertices.count;
        b.vertex(3.0001f, 0.5f, 0.0f), b.vertex(3.0001f, 0.5f, 0.0f);
        // Vertices 3 and 7 are the grid's last column. This triangle is 1 long and 0.0001 high;
        // the next has two corners in the same place and no area.
        b.face({3, 7, needle});
        b.face({needle, 7, needle + 1});
        b.finish();
        Shape* s = f.add(std::move(shape));
        f.select(SelectionMode::Vertex, {s->vertices[0]});
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(s->vertices[first + k]->weight, 0.0f) << k;
        for (int32_t i = 0; i < s->vertices.count; ++i) {
            ASSERT_TRUE(std::isfinite(s->vertices[i]->weight)) << i;
            EXPECT_LE(s->vertices[i]->weight, 1.0f);
        }
        // The needle's tip hangs on vertices 3 and 7, so it must be reached: a degenerate triangle
        // may not simply be left out.
        EXPECT_GT(s->vertices[needle]->weight, 0.0f);
    }
}

TEST(SoftSelection, ListsAndMoves)
{
    SoftScene f(1.5f, 0);
    Shape* a = f.add(makeGrid(3, 1));
    ShapePtr far = makeGrid(1, 1);
    offsetShape(*far, Point3D(20.0f, 0.0f, 0.0f));
    Shape* b = f.add(std::move(far));
    SceneSelectionManager& s = f.selection();

    // vertexList: the selected vertices, then the soft ones in array order
    f.select(SelectionMode::Vertex, {a->vertices[2]});
    // Vertex 2 is at (2, 0). Vertices 1, 3 and 6 are 1 away and 5 and 7 are 1.41, while 0 and 4
    // are 2 or more, so the list should be 2, 1, 3, 5, 6, 7.
    std::vector<Vertex*> expected = {a->vertices[2]};
    for (int32_t i = 0; i < a->vertices.count; ++i)
        if (i != 2 && length(*a->vertices[i] - *a->vertices[2]) < 1.5)
            expected.push_back(a->vertices[i]);
    ASSERT_EQ(size_t(s.vertexList.count), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(s.vertexList[int32_t(i)], expected[i]) << i;
    EXPECT_FALSE(a->vertices[1]->flags & ElementFlags::Selected) << "soft vertices are not selected";

    // the TransformSet moves each vertex by its weight
    TransformSet& set = *f.scene->toolManager->transformSet;
    // Copies, because the translation changes the vertices in place.
    std::vector<Point3D> before;
    for (int32_t i = 0; i < a->vertices.count; ++i)
        before.push_back(*a->vertices[i]);
    set.storeStartState();
    // A move of length 1 makes the shift equal the weight: about 0.997 for the selected vertex,
    // 0.332 for one at distance 1, and 0 for those out of reach.
    set.translate(Point3D(1.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < a->vertices.count; ++i) {
        const Vertex* v = a->vertices[i];
        EXPECT_NEAR(v->x - before[size_t(i)].x, v->weight, 1e-5f) << i;
        EXPECT_EQ(v->y, before[size_t(i)].y);
    }
    set.translate(Point3D());

    // the next selection in another shape: the old soft vertices drop to 0
    const Vertex* wasSoft = a->vertices[1];
    ASSERT_GT(wasSoft->weight, 0.0f);
    // Shape a has no selected vertex any more, yet its weights must still be cleared.
    f.select(SelectionMode::Vertex, {b->vertices[0]});
    EXPECT_EQ(wasSoft->weight, 0.0f);
    EXPECT_EQ(s.vertexList.indexOf(const_cast<Vertex*>(wasSoft)), -1);
    EXPECT_GT(b->vertices[1]->weight, 0.0f);
}

TEST(SoftSelection, StartUpAndOptionNotification)
{
    {
        SceneFixture f;
        f.scene->applicationManager->buildOptionTable();
        *f.scene->applicationManager->softSelectionFlag("Enabled") = true;
        // Start-up switches the option off even if it was on before.
        f.scene->selectionManager->startUp();
        EXPECT_FALSE(f.scene->applicationManager->getBoolOption(ComID::SoftSelectionOptions, "Enabled"));
    }

    SoftScene f(1.5f, 0);
    f.selection().softSelectionOn = false;
    Shape* grid = f.add(makeGrid(3, 1));
    f.select(SelectionMode::Vertex, {grid->vertices[0]});
    EXPECT_EQ(f.selection().vertexList.count, 1);
    // A copy, so that the check below compares with the pivot from before the command.
    const Point3D pivot = *f.scene->toolManager->transformSet->pivot;

    *f.scene->applicationManager->softSelectionFlag("Enabled") = true;
    // Setting the option changes nothing until this command runs. It then weighs the existing
    // selection again, with no new call to select.
    f.scene->commandManager->executeCommand(ComID::SoftSelectionOptionsChanged, "", CommandPhase::Menu, 0, 0);
    EXPECT_TRUE(f.selection().softSelectionOn);
    EXPECT_GT(grid->vertices[1]->weight, 0.0f);
    EXPECT_GT(f.selection().vertexList.count, 1);
    EXPECT_EQ(f.scene->toolManager->transformSet->pivot->x, pivot.x) << "the pivot stays";

    *f.scene->applicationManager->softSelectionFlag("Enabled") = false;
    f.scene->commandManager->executeCommand(ComID::SoftSelectionOptionsChanged, "", CommandPhase::Menu, 0, 0);
    EXPECT_FALSE(f.selection().softSelectionOn);
    EXPECT_EQ(f.selection().vertexList.count, 1);
}

// The weights show as points between the far and the near colour.
TEST(SoftSelection, WeightsDrawnAsPoints)
{
    zarn::test::GLContext gl(120, 120);
    // Checked before the scene is built, so a machine without OpenGL skips the test instead of
    // failing it.
    if (!gl.isValid())
        GTEST_SKIP() << "no OpenGL context";
    SoftScene f(2.0f, 0);
    Shape* grid = f.add(makeGrid(4, 4));
    f.select(SelectionMode::Vertex, {grid->vertices[12]}); // (2, 2)

    // Six units over 120 pixels make 20 pixels a unit, the factor used in `red`: the point (2, 2)
    // is read at pixel (60, 60).
    gl.setOrtho(-1.0, 5.0, -1.0, 5.0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    f.selection().draw3D();
    auto red = [&gl](float x, float y) {
        return int(gl.pixel(int((x + 1.0f) * 20.0f), int((y + 1.0f) * 20.0f)) & 0xff);
    };
    EXPECT_NEAR(red(2, 2), 255 * kNear, 3);
    // Red runs from 0.2 at the far colour to 1 at the near one. A weight of 0.498 gives 0.498 +
    // 0.2 * 0.502, about 0.599 or 153 of 255.
    EXPECT_NEAR(red(3, 2), 255 * (0.5f * kNear + 0.2f * (1.0f - 0.5f * kNear)), 4) << "1 of 2 away";
    EXPECT_GT(red(3, 3), red(4, 2)) << "1.41 away is brighter than 2";
    EXPECT_LT(red(3, 3), red(3, 2));
    // A point drawn with weight 0 would still show the far colour's red of about 51, so 0 means
    // the background is untouched.
    EXPECT_EQ(red(4, 2), 0) << "at the radius: not listed, not drawn";

    // off: nothing drawn
    f.selection().softSelectionOn = false;
    // Without clearing, the points of the first drawing would still be there. The selection itself
    // is unchanged, so draw3D has to heed the flag.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    f.selection().draw3D();
    EXPECT_EQ(red(2, 2), 0);
}
