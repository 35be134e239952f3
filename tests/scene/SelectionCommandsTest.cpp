// The whole-selection commands, loops and rings, and select special
// geometry, called directly on small meshes.

#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;
using shapetest::findEdge;
using shapetest::makeGrid;
using shapetest::MeshBuilder;
using shapetest::newShape;
using shapetest::ShapePtr;

namespace {

bool flagged(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

template <class T>
std::set<T*> asSet(const Array<T*>& list)
{
    return std::set<T*>(list.data, list.data + list.count);
}

// A started scene with its option table; its shapes leave it at the end.
struct CommandScene : SceneFixture {
    std::vector<ShapePtr> shapes;

    CommandScene() { scene->applicationManager->buildOptionTable(); }
    ~CommandScene()
    {
        for (ShapePtr& shape : shapes)
            scene->objectManager->removeShapes(arrayOf<Shape*>({shape.get()}), false);
    }
    SceneSelectionManager& selection() { return *scene->selectionManager; }
    Shape* add(ShapePtr shape)
    {
        shapes.push_back(std::move(shape));
        scene->objectManager->addShapes(arrayOf<Shape*>({shapes.back().get()}));
        return shapes.back().get();
    }
    void select(int32_t mode, const std::vector<Geometry*>& elements)
    {
        selection().setSelectionMode(mode);
        Array<Geometry*> list;
        for (Geometry* g : elements)
            list.append(g);
        selection().setSelection(list);
    }
    std::vector<std::string>& popups() { return window.popups; }
};

// A torus of n x m quads: ring i, segment j at index i m + j.
ShapePtr makeTorus(int n, int m)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const double u = 6.283185307179586 * i / n, v = 6.283185307179586 * j / m;
            const double r = 3.0 + std::cos(v);
            b.vertex(float(r * std::cos(u)), float(std::sin(v)), float(r * std::sin(u)));
        }
    auto at = [n, m](int i, int j) { return (i % n) * m + (j % m); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            b.face({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    b.finish();
    return shape;
}

// The grid's edge between vertices (i0, j0) and (i1, j1) of an nx-wide grid.
Edge* gridEdge(Shape& grid, int nx, int i0, int j0, int i1, int j1)
{
    return edgeJoining(grid, gridIndex(nx, i0, j0), gridIndex(nx, i1, j1));
}

} // namespace

TEST(SelectionCommands, ConvertSelection)
{
    struct Case {
        const char* name;
        int32_t from, to;
        std::vector<int> picked; // vertex, edge (as vertex pairs) or face indices
        size_t faces, edges, vertices;
    };
    // a 2 x 2 grid: 9 vertices, 12 edges, 4 faces; face 0 has corners 0, 1, 4, 3
    const Case cases[] = {
        {"one vertex gives no face", SelectionMode::Vertex, SelectionMode::Face, {4}, 0, 0, 0},
        {"a face's corners give it", SelectionMode::Vertex, SelectionMode::Face, {0, 1, 3, 4}, 1, 0, 0},
        {"vertices give the edges between them", SelectionMode::Vertex, SelectionMode::Edge, {0, 1, 4}, 0, 2, 0},
        {"four sides give the quad", SelectionMode::Edge, SelectionMode::Face, {0, 1, 1, 4, 4, 3, 3, 0}, 1, 0, 0},
        {"three sides give nothing", SelectionMode::Edge, SelectionMode::Face, {0, 1, 1, 4, 4, 3}, 0, 0, 0},
        {"edges give their ends", SelectionMode::Edge, SelectionMode::Vertex, {0, 1, 1, 4}, 0, 0, 3},
        {"faces give their sides", SelectionMode::Face, SelectionMode::Edge, {0, 1}, 0, 7, 0},
        {"object mode takes every face", SelectionMode::Object, SelectionMode::Face, {}, 4, 0, 0},
        {"object mode takes every edge", SelectionMode::Object, SelectionMode::Edge, {}, 0, 12, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CommandScene f;
        Shape* grid = f.add(makeGrid(2, 2));
        std::vector<Geometry*> picked;
        if (row.from == SelectionMode::Vertex)
            for (int i : row.picked)
                picked.push_back(grid->vertices[i]);
        else if (row.from == SelectionMode::Edge)
            for (size_t i = 0; i + 1 < row.picked.size(); i += 2)
                picked.push_back(findEdge(*grid, row.picked[i], row.picked[i + 1]));
        else if (row.from == SelectionMode::Face)
            for (int i : row.picked)
                picked.push_back(grid->faces[i]);
        else
            picked.push_back(grid);
        f.select(row.from, picked);
        ASSERT_TRUE(f.selection().convertSelection(row.to));
        EXPECT_EQ(f.selection().mode, row.to);
        if (row.to == SelectionMode::Face) {
            EXPECT_EQ(size_t(f.selection().faceList.count), row.faces);
        }
        if (row.to == SelectionMode::Edge) {
            EXPECT_EQ(size_t(f.selection().edgeList.count), row.edges);
        }
        if (row.to == SelectionMode::Vertex) {
            EXPECT_EQ(size_t(f.selection().vertexList.count), row.vertices);
        }
        for (int32_t i = 0; i < grid->edges.count; ++i)
            if (row.to != SelectionMode::Edge) {
                EXPECT_FALSE(flagged(grid->edges[i])) << "the old kind is deselected";
            }
    }

    // faces to edges takes the holes' sides; the same mode changes nothing;
    // a refusal changes nothing, the mode included
    CommandScene f;
    Shape* holed = f.add(shapetest::makeQuadWithHole());
    f.select(SelectionMode::Face, {holed->faces[0]});
    f.selection().needsRedrawFlag = false;
    EXPECT_TRUE(f.selection().convertSelection(SelectionMode::Face));
    EXPECT_FALSE(f.selection().needsRedrawFlag);
    EXPECT_EQ(f.selection().faceList.count, 1);
    manipulatorEditMode = true;
    EXPECT_FALSE(f.selection().convertSelection(SelectionMode::Edge));
    EXPECT_EQ(f.selection().mode, SelectionMode::Face);
    EXPECT_TRUE(flagged(holed->faces[0]));
    manipulatorEditMode = false;
    ASSERT_TRUE(f.selection().convertSelection(SelectionMode::Edge));
    EXPECT_EQ(f.selection().edgeList.count, 8);
}

TEST(SelectionCommands, SelectAllExpandAndGhost)
{
    // select all: nothing in multi mode; object mode skips hidden and locked
    {
        CommandScene f;
        Shape* a = f.add(makeGrid(1, 1));
        Shape* hidden = f.add(makeGrid(1, 1));
        Shape* locked = f.add(makeGrid(1, 1));
        hidden->flags |= ElementFlags::Hidden;
        locked->display |= DisplayFlags::Locked;
        f.selection().selectAll();
        EXPECT_EQ(asSet(f.selection().shapeList), std::set<Shape*>({a}));
        f.selection().setSelectionMode(SelectionMode::Multi);
        f.selection().selectAll();
        EXPECT_EQ(f.selection().vertexList.count + f.selection().edgeList.count + f.selection().faceList.count, 0);
    }
    // expand: one of two separate cubes in one shape; with nothing selected a message
    {
        CommandScene f;
        ShapePtr two = shapetest::makeCube();
        MeshBuilder b(*two);
        for (int i = 0; i < 8; ++i)
            b.vertex(i & 1 ? 5.0f : 3.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        for (const std::vector<int>& face :
             {std::vector<int>{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}}) {
            std::vector<int> shifted;
            for (int v : face)
                shifted.push_back(v + 8);
            b.face(shifted);
        }
        b.finish();
        Shape* shape = f.add(std::move(two));
        f.selection().setSelectionMode(SelectionMode::Vertex);
        EXPECT_FALSE(f.selection().expandSelection());
        EXPECT_EQ(f.popups(), std::vector<std::string>({"Nothing is selected"}));
        f.select(SelectionMode::Vertex, {shape->vertices[9]});
        ASSERT_TRUE(f.selection().expandSelection());
        std::set<Vertex*> second(shape->vertices.data + 8, shape->vertices.data + 16);
        EXPECT_EQ(asSet(f.selection().vertexList), second);
        f.select(SelectionMode::Face, {shape->faces[0]});
        ASSERT_TRUE(f.selection().expandSelection());
        EXPECT_EQ(f.selection().faceList.count, 6);
    }
    // ghost: only the visible, unlocked, unselected shapes
    {
        CommandScene f;
        Shape* selected = f.add(makeGrid(1, 1));
        Shape* other = f.add(makeGrid(1, 1));
        Shape* hidden = f.add(makeGrid(1, 1));
        Shape* locked = f.add(makeGrid(1, 1));
        hidden->flags |= ElementFlags::Hidden;
        locked->display |= DisplayFlags::Locked;
        f.select(SelectionMode::Object, {selected});
        const int before = selected->shadeMode();
        f.selection().ghostUnselectedShapes();
        EXPECT_EQ(other->shadeMode(), ShadeMode::Ghosted);
        EXPECT_EQ(selected->shadeMode(), before);
        EXPECT_EQ(hidden->shadeMode(), before);
        EXPECT_EQ(locked->shadeMode(), before);
    }
}

TEST(SelectionCommands, CalculateSymmetry)
{
    // a box longer in y: "Local Y" pairs the vertices across y = 0
    CommandScene f;
    ShapePtr box = shapetest::makeCube();
    for (int32_t i = 0; i < box->vertices.count; ++i)
        box->vertices[i]->x *= 1.5f;
    Shape* shape = f.add(std::move(box));
    shape->resetAxis();
    f.scene->applicationManager->prefGroup(ComID::SymmetryOptions)->findItem("Symmetry Axis")->value.i = 1;
    f.selection().calculateSymmetry(shape, nullptr);
    EXPECT_TRUE(shape->display & DisplayFlags::Symmetry);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shape->vertices[i]->mirror, shape->vertices[i ^ 2]) << i;

    // a seam edge gives the plane instead: here one normal to x
    ShapePtr grid = makeGrid(2, 1);
    Shape* g = f.add(std::move(grid));
    g->resetAxis();
    f.selection().calculateSymmetry(g, findEdge(*g, 1, 4));
    EXPECT_EQ(g->vertices[0]->mirror, g->vertices[2]);
    EXPECT_EQ(g->vertices[3]->mirror, g->vertices[5]);
}

TEST(SelectionCommands, ShortestPathFront)
{
    // a 4 x 3 grid: face (i, j) at index j 4 + i
    ShapePtr grid = makeGrid(4, 3);
    auto face = [&](int i, int j) { return grid->faces[j * 4 + i]; };
    auto reset = [&]() {
        for (int32_t i = 0; i < grid->faces.count; ++i)
            grid->faces[i]->mark = -1;
    };
    // the target three quads away along the strip: back along it
    reset();
    face(0, 1)->mark = 1;
    face(3, 1)->mark = -2;
    expandShortestPathFront(arrayOf<Face*>({face(0, 1)}));
    ASSERT_GE(face(3, 1)->mark, 0);
    std::vector<Face*> path;
    for (Face* at = face(3, 1); at != face(0, 1) && path.size() < 10;) {
        path.push_back(at);
        Edge* back = at->corners[at->mark].edge;
        at = back->faces[0] == at ? back->faces[1] : back->faces[0];
    }
    EXPECT_EQ(path, std::vector<Face*>({face(3, 1), face(2, 1), face(1, 1)}));

    // a face marked -5 is gone round
    reset();
    face(0, 1)->mark = 1;
    face(1, 1)->mark = -5;
    face(2, 1)->mark = -2;
    expandShortestPathFront(arrayOf<Face*>({face(0, 1)}));
    EXPECT_GE(face(2, 1)->mark, 0);
    EXPECT_EQ(face(1, 1)->mark, -5);

    // walled off: everything reachable is visited, the target keeps -2
    reset();
    face(0, 0)->mark = 1;
    face(1, 0)->mark = face(0, 1)->mark = -5;
    face(3, 2)->mark = -2;
    expandShortestPathFront(arrayOf<Face*>({face(0, 0)}));
    EXPECT_EQ(face(3, 2)->mark, -2);
    EXPECT_EQ(face(2, 2)->mark, -1);
}

TEST(SelectionLoops, EdgeLoopsAndStretches)
{
    // a 4 x 4 grid: vertex (i, j) at j 5 + i
    {
        CommandScene f;
        Shape* grid = f.add(makeGrid(4, 4));
        auto edge = [&](int i0, int j0, int i1, int j1) { return gridEdge(*grid, 4, i0, j0, i1, j1); };
        // one inner edge: the whole loop across, stopping at the border;
        // the edge under the pointer answers for an empty selection
        std::set<Edge*> row;
        for (int i = 0; i < 4; ++i)
            row.insert(edge(i, 2, i + 1, 2));
        f.selection().setSelectionMode(SelectionMode::Edge);
        f.selection().hoverShape = grid;
        f.selection().hoverEdge = edge(1, 2, 2, 2);
        f.selection().selectLoop();
        EXPECT_EQ(asSet(f.selection().edgeList), row);
        f.selection().hoverShape = nullptr;
        f.selection().hoverEdge = nullptr;
        f.select(SelectionMode::Edge, {edge(1, 2, 2, 2)});
        f.selection().selectLoop();
        EXPECT_EQ(asSet(f.selection().edgeList), row);
        // a border edge with ends of three edges: the border
        f.select(SelectionMode::Edge, {edge(1, 0, 2, 0)});
        f.selection().selectLoop();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(flagged(edge(i, 0, i + 1, 0))) << i;
        // two border edges of one border: the stretch between them
        f.select(SelectionMode::Edge, {edge(1, 0, 2, 0), edge(4, 1, 4, 2)});
        f.selection().selectLoop();
        std::set<Edge*> stretch = {edge(1, 0, 2, 0), edge(2, 0, 3, 0), edge(3, 0, 4, 0), edge(4, 0, 4, 1),
                                   edge(4, 1, 4, 2)};
        EXPECT_EQ(asSet(f.selection().edgeList), stretch);
        // edges that share a vertex: the whole loops
        f.select(SelectionMode::Edge, {edge(1, 2, 2, 2), edge(2, 2, 2, 3)});
        f.selection().selectLoop();
        EXPECT_EQ(f.selection().edgeList.count, 8);
        // edges on different loops: the whole loops
        f.select(SelectionMode::Edge, {edge(0, 1, 1, 1), edge(2, 3, 2, 4)});
        f.selection().selectLoop();
        EXPECT_EQ(f.selection().edgeList.count, 8);
    }
    // a torus: two edges of one loop far apart give the shorter stretch
    {
        CommandScene f;
        Shape* torus = f.add(makeTorus(12, 4));
        auto around = [&](int i) { return findEdge(*torus, (i % 12) * 4, ((i + 1) % 12) * 4); };
        f.select(SelectionMode::Edge, {around(0), around(4)});
        f.selection().selectLoop();
        EXPECT_EQ(asSet(f.selection().edgeList),
                  std::set<Edge*>({around(0), around(1), around(2), around(3), around(4)}));
    }
    // a hole's border with the outer border: the whole loops
    {
        CommandScene f;
        ShapePtr holed = makeGrid(3, 3);
        holed->deleteFaces(arrayOf<Face*>({holed->faces[4]}));
        holed->numberElements();
        Shape* grid = f.add(std::move(holed));
        auto edge = [&](int i0, int j0, int i1, int j1) { return gridEdge(*grid, 3, i0, j0, i1, j1); };
        f.select(SelectionMode::Edge, {edge(1, 1, 2, 1), edge(1, 0, 2, 0)});
        f.selection().selectLoop();
        EXPECT_TRUE(flagged(edge(2, 1, 3, 1))) << "the loop through the hole's border edge";
        EXPECT_TRUE(flagged(edge(0, 0, 1, 0))) << "the outer border";
        EXPECT_FALSE(flagged(edge(1, 2, 2, 2)));
    }
    // two shapes, each on its own
    {
        CommandScene f;
        Shape* a = f.add(makeGrid(3, 2));
        ShapePtr other = makeGrid(3, 2);
        offsetShape(*other, Point3D(0.0f, 5.0f, 0.0f));
        Shape* b = f.add(std::move(other));
        f.select(SelectionMode::Edge, {gridEdge(*a, 3, 1, 1, 2, 1), gridEdge(*b, 3, 1, 1, 2, 1)});
        f.selection().selectLoop();
        EXPECT_EQ(f.selection().edgeList.count, 6);
        EXPECT_TRUE(flagged(gridEdge(*a, 3, 0, 1, 1, 1)));
        EXPECT_TRUE(flagged(gridEdge(*b, 3, 2, 1, 3, 1)));
    }
    // messages
    {
        CommandScene f;
        f.add(makeGrid(1, 1));
        f.selection().setSelectionMode(SelectionMode::Edge);
        f.selection().selectLoop();
        f.selection().selectRing();
        EXPECT_EQ(f.popups(),
                  std::vector<std::string>({"You must select at least one edge or two faces to select a loop",
                                            "You must select at least one edge or two faces to select a ring"}));
    }
}

TEST(SelectionLoops, FaceStripsAndRings)
{
    // a 5 x 3 grid: face (i, j) at j 5 + i
    {
        CommandScene f;
        Shape* grid = f.add(makeGrid(5, 3));
        auto face = [&](int i, int j) { return grid->faces[j * 5 + i]; };
        f.select(SelectionMode::Face, {face(0, 1), face(3, 1)});
        f.selection().selectLoop();
        EXPECT_EQ(asSet(f.selection().faceList), std::set<Face*>({face(0, 1), face(1, 1), face(2, 1), face(3, 1)}));
        f.select(SelectionMode::Face, {face(1, 1), face(2, 1)});
        f.selection().selectLoop();
        EXPECT_EQ(f.selection().faceList.count, 5) << "the row through both";
        // with faces, a ring is the loop
        f.select(SelectionMode::Face, {face(0, 1), face(3, 1)});
        f.selection().selectRing();
        EXPECT_EQ(f.selection().faceList.count, 4);
    }
    // a triangle on every route: the face loops
    {
        CommandScene f;
        ShapePtr strip = makeGrid(3, 1);
        Face* middle = strip->faces[1];
        strip->triangulateFaces(arrayOf<Face*>({middle}));
        strip->numberElements();
        Shape* shape = f.add(std::move(strip));
        Face* first = shape->faces[0];
        Face* last = nullptr;
        for (int32_t i = 0; i < shape->faces.count; ++i)
            if (shape->faces[i]->corners.count == 4 && shape->faces[i] != first)
                last = shape->faces[i];
        f.select(SelectionMode::Face, {first, last});
        f.selection().selectLoop();
        EXPECT_EQ(asSet(f.selection().faceList), std::set<Face*>({first, last}));
    }
    // rings on a tube of 8 segments: whole, and the shorter half
    {
        CommandScene f;
        ShapePtr tube = newShape();
        buildTube(*tube, 8, 2);
        tube->numberElements();
        Shape* shape = f.add(std::move(tube));
        auto rung = [&](int s) { return findEdge(*shape, s % 8, 8 + s % 8); };
        f.select(SelectionMode::Edge, {rung(0)});
        f.selection().selectRing();
        EXPECT_EQ(f.selection().edgeList.count, 8);
        f.select(SelectionMode::Edge, {rung(1), rung(4)});
        f.selection().selectRing();
        EXPECT_EQ(asSet(f.selection().edgeList), std::set<Edge*>({rung(1), rung(2), rung(3), rung(4)}));
    }
}

TEST(SelectSpecial, CriteriaOnAMixedMesh)
{
    // a cube with a fin (one edge of three faces, a border), a triangle, a
    // pentagon and a face with a hole, all in one shape
    struct Case {
        int32_t type, n;
        int32_t mode, count;
    };
    // 10 faces (8 of four sides), 26 vertices (6 of three edges, 2 of four),
    // 31 edges (11 of two faces, 1 of three)
    const Case cases[] = {
        {0, 4, SelectionMode::Face, 8},    {1, 4, SelectionMode::Face, 2},   {2, 4, SelectionMode::Face, 1},
        {3, 4, SelectionMode::Face, 1},    {4, 3, SelectionMode::Vertex, 6}, {5, 3, SelectionMode::Vertex, 20},
        {6, 3, SelectionMode::Vertex, 18}, {7, 3, SelectionMode::Vertex, 2}, {8, 2, SelectionMode::Edge, 11},
        {9, 2, SelectionMode::Edge, 20},   {10, 2, SelectionMode::Edge, 19}, {11, 2, SelectionMode::Edge, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.type);
        CommandScene f;
        f.add(shapetest::makeMixedMesh());
        selectionOptions.selectSpecialType = row.type;
        selectionOptions.selectSpecialCount = row.n;
        ASSERT_TRUE(f.selection().selectSpecialGeometry());
        EXPECT_EQ(f.selection().mode, row.mode);
        const int32_t count = row.mode == SelectionMode::Face   ? f.selection().faceList.count
                              : row.mode == SelectionMode::Edge ? f.selection().edgeList.count
                                                                : f.selection().vertexList.count;
        EXPECT_EQ(count, row.count);
    }

    // no match: the selection and mode stay; hidden matches switch the mode only
    CommandScene f;
    Shape* shape = f.add(shapetest::makeMixedMesh());
    f.select(SelectionMode::Vertex, {shape->vertices[0]});
    selectionOptions.selectSpecialType = 3;
    selectionOptions.selectSpecialCount = 5;
    EXPECT_FALSE(f.selection().selectSpecialGeometry());
    EXPECT_EQ(f.selection().mode, SelectionMode::Vertex);
    EXPECT_EQ(f.selection().vertexList.count, 1);
    selectionOptions.selectSpecialType = 2;
    selectionOptions.selectSpecialCount = 4;
    shape->faces[7]->flags |= ElementFlags::Hidden; // the triangle
    EXPECT_TRUE(f.selection().selectSpecialGeometry());
    EXPECT_EQ(f.selection().mode, SelectionMode::Face);
    EXPECT_EQ(f.selection().faceList.count, 0);
    selectionOptions.selectSpecialType = 0;
    selectionOptions.selectSpecialCount = 0;
}
