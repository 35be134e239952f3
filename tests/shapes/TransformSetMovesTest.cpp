#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"
#include "shapes/TextureProxyLink.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"

using namespace shapetest;
using zarn::test::expectPoint;

namespace {

Array<Vertex*> listOf(const Shape& shape, std::initializer_list<int> indices)
{
    Array<Vertex*> list;
    for (int i : indices)
        list.append(shape.vertices.data[i]);
    return list;
}

Array<Shape*> shapesOf(Shape* shape)
{
    Array<Shape*> list;
    list.append(shape);
    return list;
}

// Restores the process-wide move options after a test.
struct OptionsGuard {
    bool editMode = manipulatorEditMode;
    bool live = liveUVUnwrapping;
    float tolerance = instanceMirrorTolerance;
    TextureProxyLink link = textureProxyLink;
    ~OptionsGuard()
    {
        manipulatorEditMode = editMode;
        liveUVUnwrapping = live;
        instanceMirrorTolerance = tolerance;
        textureProxyLink = link;
    }
};

// The bar [-1, 1] x [-0.5, 0.5]^2 cut at x = 0 with symmetry on: vertex
// 4 xi + 2 yi + zi at x = -1, 0, 1; vertex 8 + k partners vertex k.
ShapePtr makeSymmetricBar()
{
    ShapePtr shape = newShape();
    zarn::test::buildCutBar(*shape);
    shape->display |= DisplayFlags::Symmetry;
    shape->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

} // namespace

// Every move is absolute from the start state: calling it again with the
// same amount gives the same positions, and each vertex follows by its
// weight (w x offset, w x angle, 1 + w x (factor - 1)).
TEST(TransformSetMoves, RepeatedMovesAreIdempotentAndWeighted)
{
    struct Case {
        const char* name;
        std::function<void(TransformSet&)> move;
        Point3D full;    // where the vertex of weight 1 at (2, 0, 0) ends
        Point3D half;    // the vertex of weight 0.5 at (1, 1, 1)
        Point3D quarter; // the vertex of weight 0.25 at (0, 0, 2)
    };
    const float c45 = float(std::sqrt(0.5));
    const Case cases[] = {
        {"translate", [](TransformSet& s) { s.translate(Point3D(1, 0, 0)); }, {3, 0, 0}, {1.5f, 1, 1}, {0.25f, 0, 2}},
        {"move to", [](TransformSet& s) { s.moveTo(Point3D(0, 2, 0)); }, {2, 2, 0}, {1, 2, 1}, {0, 0.5f, 2}},
        {"rotate about Y through (1, 0, 0)",
         [](TransformSet& s) { s.rotate(Point3D(1, 0, 0), Point3D(0, 1, 0), false, 90.0f); },
         {1, 0, 1},
         // (0, 1, 1) from the centre turned by 45: x' = x cos - z sin, z' = x sin + z cos
         {1.0f - c45, 1, c45},
         // (-1, 0, 2) from the centre turned by 22.5
         {1.0f - float(std::cos(M_PI / 8)) - 2.0f * float(std::sin(M_PI / 8)), 0,
          -float(std::sin(M_PI / 8)) + 2.0f * float(std::cos(M_PI / 8))}},
        {"scale along X",
         [](TransformSet& s) { s.scale(Point3D(), Point3D(1, 0, 0), false, 2.0f); },
         {4, 0, 0},
         {1.5f, 1, 1},
         {0, 0, 2}},
        {"scale across X",
         [](TransformSet& s) { s.scale(Point3D(), Point3D(1, 0, 0), true, 2.0f); },
         {2, 0, 0},
         {1, 1.5f, 1.5f},
         {0, 0, 2.5f}},
        {"along directions", [](TransformSet& s) { s.moveAlongDirections(2.0f); }, {2, 2, 0}, {2, 1, 1}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = newShape();
        shape->addVertex(2, 0, 0);
        shape->addVertex(1, 1, 1);
        shape->addVertex(0, 0, 2);
        shape->vertices.data[1]->weight = 0.5f;
        shape->vertices.data[2]->weight = 0.25f;
        TransformSet set;
        set.buildFromVertices(listOf(*shape, {0, 1, 2}), shapesOf(shape.get()), false);
        set.directions.append(Point3D(0, 1, 0));
        set.directions.append(Point3D(1, 0, 0));
        Point3D pivot, axisX;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            c.move(set);
            expectPoint(*shape->vertices.data[0], c.full, 1e-5f);
            expectPoint(*shape->vertices.data[1], c.half, 1e-5f);
            expectPoint(*shape->vertices.data[2], c.quarter, 1e-5f);
            // the manipulator frame is as absolute as the vertices
            if (round > 0) {
                expectPoint(*set.pivot, pivot, 1e-5f);
                expectPoint(*set.axisX, axisX, 1e-5f);
            }
            pivot = *set.pivot;
            axisX = *set.axisX;
        }
        EXPECT_EQ(set.startPositions.count, 3);
    }
}

// Rotation turns the frame by the whole angle whatever the weights; the
// moves take the pivot along; the padded directions leave vertices at their
// start; negative amounts use the second directions when they are in use.
TEST(TransformSetMoves, FramePivotAndDirections)
{
    ShapePtr shape = newShape();
    for (int i = 0; i < 3; ++i)
        shape->addVertex(float(i), 0, 0);
    TransformSet set;
    set.buildFromVertices(listOf(*shape, {0, 1, 2}), shapesOf(shape.get()), false);
    shape->vertices.data[0]->weight = 0.0f;
    set.rotate(Point3D(), Point3D(0, 1, 0), true, 90.0f);
    expectPoint(*set.axisX, Point3D(0, 0, 1), 1e-5f);
    expectPoint(*set.axisZ, Point3D(-1, 0, 0), 1e-5f);
    expectPoint(*shape->vertices.data[0], Point3D(0, 0, 0), 1e-5f);
    // an angle of 0 from the same start puts everything back
    set.rotate(Point3D(), Point3D(0, 1, 0), false, 0.0f);
    expectPoint(*shape->vertices.data[2], Point3D(2, 0, 0), 1e-5f);
    expectPoint(*set.axisX, Point3D(1, 0, 0), 1e-5f);

    set.translate(Point3D(0, 0, 3));
    expectPoint(*set.pivot, Point3D(0, 0, 3), 1e-5f);
    set.moveTo(Point3D(1, 1, 1));
    expectPoint(*set.pivot, Point3D(1, 1, 1), 1e-5f);
    expectPoint(*shape->vertices.data[1], Point3D(2, 1, 1), 1e-5f);

    // three vertices, one direction: the others stay where they started
    set.storeStartState();
    set.directions.clear();
    set.directions.append(Point3D(0, 1, 0));
    set.moveAlongDirections(1.0f);
    EXPECT_EQ(set.directions.count, 3);
    expectPoint(*shape->vertices.data[1], Point3D(2, 1, 1), 1e-5f);
    expectPoint(*shape->vertices.data[2], Point3D(3, 1, 1), 1e-5f);
    EXPECT_EQ(set.amount, 1.0f);

    struct Case {
        bool second;
        Point3D expected;
    };
    // second directions: -2 along (0, 0, 1); first: -2 along (0, 0, 0.5)
    for (const Case& c : {Case{true, Point3D(2, 1, -1)}, Case{false, Point3D(2, 1, 0)}}) {
        SCOPED_TRACE(c.second);
        set.directions.data[1] = Point3D(0, 0, 0.5f);
        set.secondDirections.clear();
        for (int i = 0; i < 3; ++i)
            set.secondDirections.append(Point3D(0, 0, 1));
        set.hasSecondDirections = c.second;
        set.moveAlongDirections(-2.0f);
        expectPoint(*shape->vertices.data[1], c.expected, 1e-5f);
    }
}

// In the manipulator edit mode only the manipulator moves: the pivot for
// moveTo and translate, the axes for rotate; scale does nothing.
TEST(TransformSetMoves, EditModeMovesOnlyTheManipulator)
{
    OptionsGuard guard;
    manipulatorEditMode = true;
    ShapePtr shape = newShape();
    shape->addVertex(1, 0, 0);
    TransformSet set;
    set.buildFromVertices(listOf(*shape, {0}), shapesOf(shape.get()), false);
    set.moveTo(Point3D(5, 0, 0));
    expectPoint(*set.pivot, Point3D(5, 0, 0), 1e-5f);
    set.translate(Point3D(0, 2, 0));
    expectPoint(*set.pivot, Point3D(0, 2, 0), 1e-5f);
    set.rotate(Point3D(), Point3D(0, 0, 1), true, 90.0f);
    expectPoint(*set.axisX, Point3D(0, -1, 0), 1e-5f);
    set.scale(Point3D(), Point3D(1, 0, 0), false, 3.0f);
    expectPoint(*shape->vertices.data[0], Point3D(1, 0, 0), 1e-5f);
}

// With symmetry on the more strongly weighted side of a pair wins, at equal
// weights the one listed first; a partner outside the set follows and gets
// weight 0; vertices on the plane are put back onto it.
TEST(TransformSetMoves, SymmetryWinnerRules)
{
    struct Case {
        const char* name;
        std::vector<int> moved;
        std::vector<float> weights;
        Point3D offset;
        std::vector<std::pair<int, Point3D>> expected;
    };
    const Case cases[] = {
        {"partner outside the set follows",
         {8},
         {1.0f},
         {0.2f, 0.1f, 0},
         {{8, {1.2f, -0.4f, -0.5f}}, {0, {-1.2f, -0.4f, -0.5f}}}},
        {"heavier side wins though listed last",
         {8, 0},
         {0.5f, 1.0f},
         {0, 0.2f, 0},
         {{0, {-1, -0.3f, -0.5f}}, {8, {1, -0.3f, -0.5f}}}},
        {"equal weights: first listed wins",
         {8, 0},
         {1.0f, 1.0f},
         {0.1f, 0, 0},
         {{8, {1.1f, -0.5f, -0.5f}}, {0, {-1.1f, -0.5f, -0.5f}}}},
        {"a partner of weight 0 always loses",
         {0, 8},
         {0.0f, 0.3f},
         {0, 0, 1},
         {{0, {-1, -0.5f, -0.2f}}, {8, {1, -0.5f, -0.2f}}}},
        {"on-plane vertex stays on the plane", {4}, {1.0f}, {0.3f, 0.1f, 0}, {{4, {0, -0.4f, -0.5f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr bar = makeSymmetricBar();
        ASSERT_EQ(bar->vertices.data[8]->mirror, bar->vertices.data[0]);
        ASSERT_TRUE(bar->vertices.data[4]->flags & ElementFlags::OnMirrorPlane);
        Array<Vertex*> list;
        for (size_t k = 0; k < c.moved.size(); ++k) {
            Vertex* v = bar->vertices.data[c.moved[k]];
            v->weight = c.weights[k];
            list.append(v);
        }
        TransformSet set;
        set.buildFromVertices(list, shapesOf(bar.get()), false);
        for (int round = 0; round < 2; ++round) {
            set.translate(c.offset);
            for (const auto& e : c.expected)
                expectPoint(*bar->vertices.data[e.first], e.second, 1e-5f);
        }
        if (c.moved.size() == 1 && c.moved[0] == 8) {
            EXPECT_EQ(bar->vertices.data[0]->weight, 0.0f);
        }
        EXPECT_EQ(set.reflectionPlane, &bar->mirrorPlane);
    }
}

// Border vertices of a shape with a mirrored instance stay on the instance
// plane when they started within "Tolerance" of it; others move freely.
// A nudge moves vertices itself and calls the upkeep without a start state.
TEST(TransformSetMoves, MirroredInstanceSeam)
{
    OptionsGuard guard;
    struct Case {
        const char* name;
        float planeZ; // the plane z = planeZ through the axis origin; the rim lies at z = 1
        float tolerance;
        bool nudge;
        float rimZ; // where the moved rim vertex ends
    };
    const Case cases[] = {
        {"rim on the plane stays", 1.0f, 0.0f, false, 1.0f},
        {"rim off the plane moves freely", 1.05f, 0.0f, false, 1.3f},
        {"rim within the tolerance snaps", 1.05f, 0.1f, false, 1.05f},
        {"nudge of a rim vertex counts from where it is", 1.0f, 0.0f, true, 1.3f},
        {"nudge within the tolerance snaps", 1.0f, 0.5f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr box = newShape();
        zarn::test::buildOpenBox(*box);
        box->numberElements();
        box->recompute(true, false, -1);
        box->setAxisFrame(Point3D(0, 0, c.planeZ), Point3D(0, 1, 0), Point3D(0, 0, 1));
        box->setMirroredInstance(true, 2);
        ASSERT_NE(box->mirroredInstance, nullptr);
        instanceMirrorTolerance = c.tolerance;

        // vertex 4 + 1 = (1, -1, 1) is on the rim, vertex 0 = (-1, -1, -1) is not
        TransformSet set;
        set.buildFromVertices(listOf(*box, {5, 0}), shapesOf(box.get()), false);
        if (c.nudge) {
            for (int i = 0; i < set.vertices.count; ++i)
                *set.vertices.data[i] = *set.vertices.data[i] + Point3D(0.2f, 0, 0.3f);
            set.updateDependents();
            EXPECT_EQ(set.startPositions.count, 0);
        } else {
            set.translate(Point3D(0.2f, 0, 0.3f));
        }
        expectPoint(*box->vertices.data[5], Point3D(1.2f, -1, c.rimZ), 1e-5f);
        expectPoint(*box->vertices.data[0], Point3D(-0.8f, -1, -0.7f), 1e-5f);
    }
}

namespace {

// What the unwrap hook saw.
struct Seen {
    std::vector<int> islandFirstFaces; // index of the first face of every island unwrapped
    std::vector<bool> pinnedDuringSolve;
    Vertex* watched = nullptr;
};
Seen seen;

void recordUnwrap(Shape*, const Array<Face*>& island, int iterations)
{
    EXPECT_EQ(iterations, 100);
    seen.islandFirstFaces.push_back(island.data[0]->index);
    seen.pinnedDuringSolve.push_back(seen.watched && (seen.watched->flags & ElementFlags::Pinned));
}

} // namespace

// Live unwrapping solves only the islands that hold a moved vertex, with the
// fully weighted moved vertices pinned during the solve and unpinned after;
// either way the proxy writes its positions into its texture coordinates.
TEST(TransformSetMoves, ProxyUpkeep)
{
    OptionsGuard guard;
    textureProxyLink.unwrapLSCM = &recordUnwrap;
    for (bool live : {true, false}) {
        SCOPED_TRACE(live);
        liveUVUnwrapping = live;
        seen = Seen();
        // two islands of one quad each: vertices 0-3 and 4-7, in the proxy
        // and in its source
        Shape source;
        TextureProxy proxy;
        for (Shape* shape : {&source, static_cast<Shape*>(&proxy)}) {
            for (int i = 0; i < 8; ++i)
                shape->addVertex(float(i % 4 == 1 || i % 4 == 2) + (i >= 4 ? 5.0f : 0.0f), float(i % 4 >= 2), 0);
            shape->addFace(zarn::test::arrayOf<int>({0, 1, 2, 3}));
            shape->addFace(zarn::test::arrayOf<int>({4, 5, 6, 7}));
            shape->rebuildTopology(false);
            shape->numberElements();
        }
        proxy.sourceShape = &source;
        for (int f = 0; f < 2; ++f)
            proxy.addFaceLink(proxy.faces.data[f], source.faces.data[f]);
        proxy.vertices.data[7]->flags |= ElementFlags::Pinned;
        seen.watched = proxy.vertices.data[6];

        TransformSet set;
        Array<Shape*> shapes;
        shapes.append(&proxy);
        Array<Vertex*> moved;
        moved.append(proxy.vertices.data[6]);
        moved.append(proxy.vertices.data[7]);
        set.buildFromVertices(moved, shapes, false);
        set.translate(Point3D(0.1f, 0, 0));

        for (int f = 0; f < 2; ++f)
            for (int c = 0; c < 4; ++c) {
                const Vertex* at = proxy.faces.data[f]->corners.data[c].vertex;
                EXPECT_EQ(source.faces.data[f]->corners.data[c].u, at->x);
                EXPECT_EQ(source.faces.data[f]->corners.data[c].v, at->y);
            }
        if (live) {
            ASSERT_EQ(seen.islandFirstFaces.size(), 1u);
            EXPECT_EQ(seen.islandFirstFaces[0], 1);
            EXPECT_TRUE(seen.pinnedDuringSolve[0]);
        } else {
            EXPECT_TRUE(seen.islandFirstFaces.empty());
        }
        EXPECT_FALSE(proxy.vertices.data[6]->flags & ElementFlags::Pinned);
        EXPECT_TRUE(proxy.vertices.data[7]->flags & ElementFlags::Pinned);
    }
}

// Moves recompute the shapes: the face normals follow a rotated face, and a
// subdivided level follows its moved base.
TEST(TransformSetMoves, ShapesFollowTheMove)
{
    ShapePtr grid = makeGrid(1, 1);
    grid->setSubdivisionLevel(1);
    TransformSet set;
    set.buildFromVertices(listOf(*grid, {0, 1, 2, 3}), shapesOf(grid.get()), false);
    set.rotate(Point3D(), Point3D(1, 0, 0), true, 90.0f);
    const Point3D n = grid->faces.data[0]->normal;
    EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-5f);
    const InnerShape* level = grid->currentLevelMesh();
    for (int i = 0; i < level->vertices.count; ++i)
        EXPECT_NEAR(level->vertices.data[i]->y, 0.0f, 1e-5f) << "level vertex " << i << " off the turned plane";
}

// Rotation and scaling carry displacement vectors (and the positions of
// vertices without a stencil) by the whole angle or factor from their start;
// direction vertices turn by the whole angle from their start copies.
TEST(TransformSetMoves, DisplacementsAndDirectionsFollowTheWholeTransform)
{
    ShapePtr cube = makeCube();
    cube->setSubdivisionLevel(1);
    Vertex* levelVertex = cube->currentLevelMesh()->vertices.data[0];
    ASSERT_GT(levelVertex->stencil.count, 0);
    levelVertex->setDisplacement(Point3D(0.5f, 0, 0));
    const Point3D surface = *levelVertex - Point3D(0.5f, 0, 0);
    Vertex loose(1, 0, 0);
    Vertex direction(1, 0, 0);
    direction.normal = Point3D(0, 1, 0);

    struct Case {
        const char* name;
        std::function<void(TransformSet&)> move;
        Point3D displacement; // of the level vertex
        Point3D loosePosition;
        Point3D directionPosition;
    };
    const Case cases[] = {
        {"rotate",
         [](TransformSet& s) { s.rotate(Point3D(), Point3D(0, 1, 0), false, 90.0f); },
         {0, 0, 0.5f},
         {0, 0, 1},
         {0, 0, 1}},
        {"scale along X",
         [](TransformSet& s) { s.scale(Point3D(), Point3D(1, 0, 0), false, 3.0f); },
         {1.5f, 0, 0},
         {3, 0, 0},
         {1, 0, 0}},
        {"scale across X",
         [](TransformSet& s) { s.scale(Point3D(), Point3D(1, 0, 0), true, 3.0f); },
         {0.5f, 0, 0},
         {1, 0, 0},
         {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformSet set;
        set.addShape(cube.get());
        set.selectedObjects.append(cube.get());
        set.displacedVertices.append(levelVertex);
        set.displacedVertices.append(&loose);
        set.directionVertices.append(&direction);
        set.storeStartState();
        for (int round = 0; round < 2; ++round) {
            c.move(set);
            ASSERT_NE(levelVertex->displacement, nullptr);
            expectPoint(
                Point3D(levelVertex->displacement->x, levelVertex->displacement->y, levelVertex->displacement->z),
                c.displacement, 1e-5f);
            expectPoint(*levelVertex, surface + c.displacement, 1e-5f);
            expectPoint(loose, c.loosePosition, 1e-5f);
            expectPoint(direction, c.directionPosition, 1e-5f);
            expectPoint(direction.normal, Point3D(0, 1, 0), 1e-5f);
        }
        // back to the start for the next case
        levelVertex->setDisplacement(Point3D(0.5f, 0, 0));
        loose = Point3D(1, 0, 0);
        direction = Point3D(1, 0, 0);
    }
}
