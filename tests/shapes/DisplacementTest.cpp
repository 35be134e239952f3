// Displacement across levels: snapshots, the full rebuild keeping them,
// baking down when a level is left, ensureLevels and copying between faces.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/RandomPoint.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::expectPoint;

namespace {

// Restores the subdivision options at the end of a test.
struct OptionGuard {
    // The members copy the options at the moment the guard is constructed, so a test has to
    // declare it before it writes any of them. The destructor also runs when an ASSERT leaves the
    // test early.
    bool lower = propagateDisplacementToLower;
    bool toBase = propagateDisplacementToBase;
    int32_t maxLevel = maxSubdivisionLevel;
    ~OptionGuard()
    {
        propagateDisplacementToLower = lower;
        propagateDisplacementToBase = toBase;
        maxSubdivisionLevel = maxLevel;
    }
};

// Gives every vertex of levels 1..top a random displacement.
void displaceRandomly(Shape& shape, int top, unsigned seed)
{
    // A fixed seed makes a run repeatable: two shapes with the same levels and vertex counts get
    // the same displacements from the same seed, which lets a test compare two separately built
    // shapes.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.05f, 0.05f);
    // Level 0 is the base mesh and gets no displacement, so the loop starts at 1. Levels up to top
    // must already exist, because each mesh is used without a null check.
    for (int L = 1; L <= top; ++L) {
        InnerShape* mesh = shape.subdivision.levelMesh(L);
        for (int i = 0; i < mesh->vertices.count; ++i)
            mesh->vertices.data[i]->setDisplacement(zarn::test::randomPoint(rng, d));
    }
    shape.recompute(true, true, -1);
}

// Values copied out of one level. The two lists run in parallel, entry i belonging to the vertex
// at index i of the level's mesh. Being plain points, they stay comparable after a rebuild has
// replaced the vertices.
struct LevelState {
    std::vector<Point3D> positions;
    std::vector<Point3D> displacements;
};

// Entry L of the result describes level L, with the base at 0. This is more than a read: every
// level's mesh is recomputed on the way, from the base upwards.
std::vector<LevelState> levelStates(Shape& shape)
{
    std::vector<LevelState> out;
    for (int L = 0; L < shape.subdivision.levelCount(); ++L) {
        InnerShape* mesh = shape.subdivision.levelMesh(L);
        mesh->recompute(false, L > 0, -1);
        LevelState s;
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            s.positions.push_back(Point3D(v->x, v->y, v->z));
            const Displacement* d = v->displacement;
            // A vertex without a displacement object is recorded as the zero vector, so a
            // comparison of two states does not tell a missing displacement from a zero one.
            s.displacements.push_back(d ? Point3D(d->x, d->y, d->z) : Point3D(0, 0, 0));
        }
        out.push_back(s);
    }
    return out;
}

// Null and the zero vector both count as not displaced, the same rule the tests expect of
// hasDisplacements. The comparison is exact, so even a tiny component counts.
bool isDisplaced(const Vertex* v)
{
    const Displacement* d = v->displacement;
    return d && (d->x != 0.0f || d->y != 0.0f || d->z != 0.0f);
}

} // namespace

TEST(Displacement, QueriesOnAShapeWithAndWithoutLevels)
{
    ShapePtr cube = makeCube();
    EXPECT_FALSE(cube->hasDisplacements());
    DisplacementSnapshot empty;
    // A shape with only its base gives the snapshot nothing to hold: it keeps a null shape and no
    // levels, and restoring it must then be harmless.
    empty.capture(cube.get());
    EXPECT_EQ(empty.shape, nullptr);
    EXPECT_EQ(empty.levelCount, 0);
    empty.restore(); // nothing to do

    cube->setSubdivisionLevel(2);
    // A quad split L times carries (2^L + 1) squared vertices: 3 x 3 = 9 at level 1 and 5 x 5 = 25
    // at level 2. The base level, a level above the top one and a negative level all give an empty
    // list.
    const struct {
        int level;
        int count;
    } cases[] = {{0, 0}, {1, 9}, {2, 25}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Array<Vertex*> out;
        cube->collectLevelVerticesOfFace(cube->faces.data[0], c.level, out);
        EXPECT_EQ(out.count, c.count);
        // Neighbouring child faces share vertices, and each must be listed once: at level 1 the
        // four children have 16 corners but only 9 different vertices.
        for (int i = 0; i < out.count; ++i)
            for (int j = 0; j < i; ++j)
                EXPECT_NE(out.data[i], out.data[j]);
    }
    EXPECT_FALSE(cube->hasDisplacements());
    cube->subdivision.levelMesh(2)->vertices.data[3]->setDisplacement(Point3D(0, 0, 0));
    EXPECT_FALSE(cube->hasDisplacements()) << "a zero vector is no displacement";
    cube->subdivision.levelMesh(2)->vertices.data[3]->setDisplacement(Point3D(0, 0.1f, 0));
    EXPECT_TRUE(cube->hasDisplacements());
}

TEST(Displacement, RandomDisplacementSurvivesTheFullRebuild)
{
    struct Case {
        const char* name;
        bool grid;
        int levels;
        int displayed;
    };
    const Case cases[] = {
        {"closed, level 2 of 3 shown", false, 3, 2},
        {"open grid, top level shown", true, 2, 2},
        {"closed, level 1 of 1", false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.grid ? makeGrid(3, 2) : newShape();
        if (!c.grid)
            buildCubeSphere(*shape, 2, 0.5f);
        shape->setSubdivisionLevel(c.levels);
        displaceRandomly(*shape, c.levels, 7);
        // The shown level is assigned directly. Going through setSubdivisionLevel would count as
        // leaving a sculpted level and could bake the displacement down before the state is
        // recorded.
        shape->subdivision.currentLevel = c.displayed;
        const std::vector<LevelState> before = levelStates(*shape);

        shape->subdivision.rebuildKeepingDisplacements();
        EXPECT_EQ(shape->subdivision.currentLevel, c.displayed);
        // levelCount includes the base, hence the + 1. This has to be an ASSERT, since the loop
        // below indexes the recorded states by level.
        ASSERT_EQ(shape->subdivision.levelCount(), c.levels + 1);
        EXPECT_TRUE(checkLevels(*shape));
        const std::vector<LevelState> after = levelStates(*shape);
        // Vertices are matched by index, so this also requires the rebuild to number each level's
        // vertices in the same order as before.
        for (int L = 1; L <= c.levels; ++L) {
            ASSERT_EQ(after[L].positions.size(), before[L].positions.size());
            for (size_t i = 0; i < before[L].positions.size(); ++i) {
                // the values come back bit for bit; positions follow exactly
                EXPECT_EQ(after[L].displacements[i].x, before[L].displacements[i].x);
                EXPECT_EQ(after[L].displacements[i].y, before[L].displacements[i].y);
                EXPECT_EQ(after[L].displacements[i].z, before[L].displacements[i].z);
                expectPoint(after[L].positions[i], before[L].positions[i], 0.0f);
            }
        }
    }
}

TEST(Displacement, RestoreSkipsFacesWithOtherCornersOrReusedStorage)
{
    // a 2 x 1 grid at level 2, every level vertex displaced
    ShapePtr grid = makeGrid(2, 1);
    grid->setSubdivisionLevel(2);
    displaceRandomly(*grid, 2, 11);
    // Both face pointers are kept across the edit and the rebuild: the edit changes the corners of
    // one face and leaves the other as it was captured.
    Face* kept = grid->faces.data[0];
    Face* edited = grid->faces.data[1];
    DisplacementSnapshot snapshot;
    snapshot.capture(grid.get());
    ASSERT_EQ(snapshot.shape, grid.get());
    ASSERT_EQ(snapshot.levelCount, 2);

    // the far border edge of face 1 gets a point: 5 corners
    Edge* farEdge = nullptr;
    for (int c = 0; c < edited->corners.count; ++c) {
        Edge* e = edited->corners.data[c].edge;
        // A border edge has one face. Requiring both ends at x = 2 leaves out the other border
        // edges of this face, which run from x = 1 to x = 2.
        if (e->faces.count == 1 && e->start->x == 2.0f && e->end->x == 2.0f)
            farEdge = e;
    }
    ASSERT_NE(farEdge, nullptr);
    Array<Vertex*> points;
    points.append(new (ObjectPool<Vertex>::allocate()) Vertex(2.0f, 0.5f, 0.0f));
    // The qualified call picks InnerShape's own version of the edit. The levels are then rebuilt
    // explicitly and checked to hold no displacement, so whatever is found afterwards was put
    // there by the restore.
    grid->InnerShape::addPointsOnEdge(farEdge, points);
    ASSERT_EQ(edited->corners.count, 5);
    grid->subdivision.rebuildFull();
    ASSERT_FALSE(grid->hasDisplacements());
    snapshot.restore();

    Array<Vertex*> keptVertices, editedVertices;
    grid->collectLevelVerticesOfFace(kept, 2, keptVertices);
    grid->collectLevelVerticesOfFace(edited, 2, editedVertices);
    for (int i = 0; i < keptVertices.count; ++i)
        EXPECT_TRUE(isDisplaced(keptVertices.data[i])) << i;
    int untouched = 0;
    // The two faces share an edge, and the level vertices along it get their displacement back
    // through the kept face. Only vertices belonging to the edited face alone must stay flat, and
    // the count makes sure there were some.
    for (int i = 0; i < editedVertices.count; ++i)
        if (keptVertices.indexOf(editedVertices.data[i]) < 0) {
            EXPECT_FALSE(isDisplaced(editedVertices.data[i])) << i;
            untouched += 1;
        }
    EXPECT_GT(untouched, 0);

    // a face that took over the storage of a deleted one gets nothing back
    ShapePtr other = makeGrid(2, 1);
    other->setSubdivisionLevel(1);
    displaceRandomly(*other, 1, 5);
    DisplacementSnapshot before;
    before.capture(other.get());
    Face* gone = other->faces.data[1];
    Array<Face*> doomed;
    doomed.append(gone);
    other->InnerShape::deleteFaces(doomed);
    if (gone->flags & 0x80)
        gone->release(); // as an undo record dropping it would
    Array<Vertex*> quad;
    // The loop gives (5,0), (5,1), (6,0), (6,1), which would cross over itself as a polygon.
    // Swapping the last two puts the corners in order around the square.
    for (int i = 0; i < 4; ++i)
        quad.append(other->addVertex(float(i / 2) + 5.0f, float(i % 2), 0.0f));
    std::swap(quad.data[2], quad.data[3]);
    other->InnerShape::appendPolygon(quad);
    // The new face may sit at the address of the deleted one and has four corners as well, so
    // neither the pointer nor the corner count is enough for the restore to tell them apart.
    Face* fresh = other->faces.data[other->faces.count - 1];
    if (fresh != gone)
        GTEST_SKIP() << "the pool did not hand the released face out again";
    other->subdivision.rebuildFull();
    before.restore();
    Array<Vertex*> freshVertices;
    other->collectLevelVerticesOfFace(fresh, 1, freshVertices);
    // Nine is the full 3 x 3 set of a quad at level 1; without this check an empty list would let
    // the loop below pass.
    ASSERT_EQ(freshVertices.count, 9);
    for (int i = 0; i < freshVertices.count; ++i)
        EXPECT_FALSE(isDisplaced(freshVertices.data[i])) << i;
}

TEST(Displacement, EnsureLevelsStopsAtTheMaximumAndDoesNotBake)
{
    OptionGuard guard;
    // Both bake options are on, so that a bake set off by adding levels would show up as moved
    // vertices in levels 0 and 1.
    propagateDisplacementToLower = true;
    propagateDisplacementToBase = true;
    maxSubdivisionLevel = 2;

    ShapePtr cube = makeCube();
    cube->setSubdivisionLevel(1);
    displaceRandomly(*cube, 1, 3);
    const std::vector<LevelState> before = levelStates(*cube);

    cube->ensureLevels(4);
    EXPECT_EQ(cube->subdivision.levelCount(), 3) << "levels 1 and 2 only";
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
    EXPECT_TRUE(checkLevels(*cube));
    const std::vector<LevelState> after = levelStates(*cube);
    // Only levels 0 and 1 existed when the first state was taken, so level 2 has nothing to be
    // compared with.
    for (int L = 0; L <= 1; ++L)
        for (size_t i = 0; i < before[L].positions.size(); ++i) {
            expectPoint(after[L].positions[i], before[L].positions[i], 0.0f);
            expectPoint(after[L].displacements[i], before[L].displacements[i], 0.0f);
        }

    // levels that exist already: nothing happens
    cube->ensureLevels(1);
    EXPECT_EQ(cube->subdivision.levelCount(), 3);
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
}

// A bake from a level above the shown one reads that level's places as they
// are now: a base move at the shown level leaves the cached levels behind.
TEST(Displacement, ABakeFromACachedLevelReadsItsCurrentPlaces)
{
    OptionGuard guard;
    // the same sculpted cube moved at level 0, its cache stale or brought up
    // to date by showing it, then baked down to the base
    auto bakedAfterAMove = [](bool shownAgain) {
        ShapePtr cube = makeCube();
        cube->setSubdivisionLevel(2);
        displaceRandomly(*cube, 2, 9);
        // Propagation has to be off before the step down to level 0, or that step would already
        // bake. It is set in every run because the previous run leaves it on.
        propagateDisplacementToLower = false;
        cube->setSubdivisionLevel(0);
        cube->vertices[0]->x += 0.3f;
        cube->recompute(true, true, -1);
        if (shownAgain) {
            // Going up and down again brings the cached levels up to date with the moved base.
            // Propagation is still off, so the round trip itself bakes nothing.
            cube->setSubdivisionLevel(2);
            cube->setSubdivisionLevel(0);
        }
        // The options go on only now, which leaves the explicit call below as the one bake in the
        // run.
        propagateDisplacementToLower = true;
        propagateDisplacementToBase = true;
        cube->propagateDisplacementToBase();
        std::vector<Point3D> base;
        for (int i = 0; i < cube->vertices.count; ++i)
            base.push_back(Point3D(cube->vertices[i]->x, cube->vertices[i]->y, cube->vertices[i]->z));
        return base;
    };
    // Both runs build the same cube with the same random displacements and differ only in the
    // round trip, so the baked bases must agree within the tolerance.
    const std::vector<Point3D> stale = bakedAfterAMove(false), shown = bakedAfterAMove(true);
    ASSERT_EQ(stale.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        expectPoint(stale[i], shown[i], 1e-6f);
}

// A sculpted shape shown below its displaced levels keeps them as a cache;
// once an edit leaves the base without faces nothing displaced is left, and
// the cache goes whether the levels are refreshed or rebuilt keeping
// displacement, so that an undo's refresh finds the levels as the edit left
// them.
TEST(Displacement, ABaseLeftWithoutFacesKeepsNoCacheAboveTheShownLevel)
{
    OptionGuard guard;
    for (const bool refreshed : {true, false}) {
        SCOPED_TRACE(refreshed ? "refreshed" : "rebuilt keeping displacement");
        ShapePtr cube = makeCube();
        cube->setSubdivisionLevel(2);
        displaceRandomly(*cube, 2, 5);
        propagateDisplacementToLower = false;
        cube->setSubdivisionLevel(0);
        // The displaced levels must still be there at this point, otherwise the drop to a single
        // level below would prove nothing.
        ASSERT_EQ(cube->subdivision.levelCount(), 3);
        // A separate list is passed to the deletion, since cube->faces is itself emptied by it.
        const Array<Face*> all = cube->faces;
        if (refreshed) {
            cube->deleteFaces(all);
        } else {
            // Here the faces go through InnerShape's version, and the rebuild that keeps
            // displacement is called by hand, so both ways of updating the levels are covered.
            cube->InnerShape::deleteFaces(all);
            cube->subdivision.rebuildKeepingDisplacements();
        }
        EXPECT_EQ(cube->faces.count, 0);
        EXPECT_EQ(cube->subdivision.levelCount(), 1);
        EXPECT_EQ(cube->subdivision.currentLevel, 0);
        propagateDisplacementToLower = true;
    }
}

TEST(Displacement, LeavingASculptedLevelBakesAsTheOptionsSay)
{
    OptionGuard guard;
    struct Case {
        const char* name;
        bool lower;
        bool toBase;
        bool displaced;
        bool levelOneMoves;
        bool baseMoves;
    };
    const Case cases[] = {
        {"propagation off", false, true, true, false, false},
        {"lower levels only", true, false, true, true, false},
        {"down to the base", true, true, true, true, true},
        {"nothing displaced", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        propagateDisplacementToLower = c.lower;
        propagateDisplacementToBase = c.toBase;
        ShapePtr grid = makeGrid(2, 2);
        grid->setSubdivisionLevel(2);
        // A 2 x 2 grid has 3 x 3 vertices, so index 4 is the one in the middle, away from the
        // border.
        Vertex* centre = grid->vertices.data[4];
        if (c.displaced)
            grid->subdivision.levelVertex(centre, 2)->setDisplacement(Point3D(0.0f, 0.0f, 1.0f));
        grid->recompute(true, true, -1);
        const std::vector<LevelState> before = levelStates(*grid);

        // Steps from level 2 to level 1, leaving the sculpted level; this is where the options
        // decide what is baked.
        grid->unsubdivide();
        EXPECT_EQ(grid->subdivision.currentLevel, 1);
        const std::vector<LevelState> after = levelStates(*grid);

        // the top level keeps its surface whatever happened below
        for (size_t i = 0; i < before[2].positions.size(); ++i)
            expectPoint(after[2].positions[i], before[2].positions[i], 1e-5f);
        for (int i = 0; i < grid->vertices.count; ++i) {
            Vertex* v = grid->vertices.data[i];
            // The index is looked up after the step down but used on the state taken before it, so
            // the top level must have kept its vertex numbering.
            const Point3D top = before[2].positions[grid->subdivision.levelVertex(v, 2)->index];
            const int one = grid->subdivision.levelVertex(v, 1)->index;
            // Where a level is expected to move, its vertex lands on the top level's place for the
            // same base vertex. With lower levels only, level 1 follows the top while the base
            // stays put.
            expectPoint(after[1].positions[one], c.levelOneMoves ? top : before[1].positions[one], 1e-5f);
            expectPoint(after[0].positions[i], c.baseMoves ? top : before[0].positions[i], 1e-5f);
        }
    }
}

TEST(Displacement, CopyingFaceDisplacementLeavesTheSourceAlone)
{
    OptionGuard guard;
    propagateDisplacementToLower = true;
    propagateDisplacementToBase = true;

    ShapePtr source = makeGrid(2, 1);
    source->setSubdivisionLevel(2);
    displaceRandomly(*source, 2, 21);
    const std::vector<LevelState> sourceBefore = levelStates(*source);

    ShapePtr target = newShape();
    MeshBuilder b(*target);
    for (int i = 0; i < source->vertices.count; ++i)
        b.vertex(source->vertices.data[i]->x, source->vertices.data[i]->y, source->vertices.data[i]->z);
    b.face({0, 1, 4, 3});
    b.face({1, 2, 5, 4});
    b.face({0, 2, 1}); // a triangle: another child structure
    b.finish();

    Array<Face*> from, to;
    Array<Shape*> shapes;
    // Target faces 0, 1 and 2 are paired with source faces 0, 1 and 0, so the triangle is offered
    // the displacement of a quad.
    for (int i = 0; i < 3; ++i) {
        from.append(source->faces.data[i % 2]);
        shapes.append(source.get());
        to.append(target->faces.data[i]);
    }
    Array<Face*> shortList(to);
    shortList.count = 2;
    target->copyFaceDisplacements(from, shapes, shortList); // unequal lengths: nothing
    EXPECT_EQ(target->subdivision.levelCount(), 1);

    target->copyFaceDisplacements(from, shapes, to);
    // The target had only its base; the copy adds levels 1 and 2 to match the source but leaves
    // level 0 shown.
    EXPECT_EQ(target->subdivision.levelCount(), 3);
    EXPECT_EQ(target->subdivision.currentLevel, 0);

    const std::vector<LevelState> sourceAfter = levelStates(*source);
    for (size_t L = 0; L < sourceBefore.size(); ++L)
        for (size_t i = 0; i < sourceBefore[L].positions.size(); ++i) {
            expectPoint(sourceAfter[L].positions[i], sourceBefore[L].positions[i], 0.0f);
            expectPoint(sourceAfter[L].displacements[i], sourceBefore[L].displacements[i], 0.0f);
        }

    target->subdivision.currentLevel = 2;
    target->recompute(true, true, -1);
    for (int f = 0; f < 2; ++f) {
        Array<Vertex*> a, t;
        source->collectLevelVerticesOfFace(source->faces.data[f], 2, a);
        target->collectLevelVerticesOfFace(target->faces.data[f], 2, t);
        ASSERT_EQ(a.count, t.count);
        // interior vertices of the faces see the same surface; the shared
        // border differs where the triangle bends the target's limit surface
        for (int k = 0; k < a.count; ++k) {
            // A source vertex may lack a displacement object, which counts as zero, whereas every
            // target vertex of the two quads must have one. The comparison by k relies on both
            // lists coming in the same order.
            const Displacement* da = a.data[k]->displacement;
            const Displacement* dt = t.data[k]->displacement;
            ASSERT_NE(dt, nullptr);
            EXPECT_EQ(dt->x, da ? da->x : 0.0f);
            EXPECT_EQ(dt->y, da ? da->y : 0.0f);
            EXPECT_EQ(dt->z, da ? da->z : 0.0f);
        }
    }
    Array<Vertex*> triangle;
    target->collectLevelVerticesOfFace(target->faces.data[2], 2, triangle);
    // The triangle shares two edges with the quads, so some of its level vertices are displaced
    // through them. That is why the check asks for fewer than all rather than none.
    int displaced = 0;
    for (int k = 0; k < triangle.count; ++k)
        displaced += isDisplaced(triangle.data[k]) ? 1 : 0;
    EXPECT_LT(displaced, triangle.count) << "the triangle's own children got nothing";
}
