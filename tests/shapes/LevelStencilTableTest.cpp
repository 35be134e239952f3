#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "shapes/LevelMaps.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "tests/shapes/ShapeBuilders.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/shapes/NonManifoldShapes.h"

using namespace shapetest;

namespace {

// Every level vertex's position, level 1 first.
std::vector<Point3D> levelPositions(const Shape& shape)
{
    std::vector<Point3D> out;
    for (int L = 1; L < shape.subdivision.levelCount(); ++L) {
        const InnerShape* mesh = shape.subdivision.levelMesh(L);
        for (int i = 0; i < mesh->vertices.count; ++i)
            out.push_back(*mesh->vertices.data[i]);
    }
    return out;
}

// The same floats, vertex by vertex.
void expectSamePositions(const std::vector<Point3D>& a, const std::vector<Point3D>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].x, b[i].x) << "vertex " << i;
        ASSERT_EQ(a[i].y, b[i].y) << "vertex " << i;
        ASSERT_EQ(a[i].z, b[i].z) << "vertex " << i;
    }
}

void moveBase(Shape& shape, unsigned seed)
{
    for (int i = 0; i < shape.vertices.count; ++i) {
        seed = seed * 1103515245u + 12345u;
        Vertex* v = shape.vertices.data[i];
        v->x += float((seed >> 8) % 1000) / 5000.0f;
        v->y -= float((seed >> 12) % 1000) / 7000.0f;
        v->z += float((seed >> 4) % 1000) / 9000.0f;
    }
}

// Displaces every seventh vertex of levels 1 and 2, whose vertices are the
// sources of the levels above.
void displaceSome(Shape& shape)
{
    for (int L = 1; L <= 2; ++L) {
        InnerShape* mesh = shape.subdivision.levelMesh(L);
        for (int i = 0; i < mesh->vertices.count; i += 7)
            mesh->vertices.data[i]->setDisplacement(Point3D(0.01f * float(L), -0.02f, 0.005f * float(i % 5)));
    }
}

struct TableCase {
    const char* name;
    std::function<ShapePtr()> build;
};

const TableCase kCases[] = {
    {"creased cube sphere",
     [] {
         ShapePtr s = newShape();
         buildCubeSphere(*s, 3, 0.5f);
         for (int i = 0; i < s->edges.count; i += 5)
             s->edges.data[i]->flags |= ElementFlags::Crease;
         return s;
     }},
    {"open grid", [] { return makeGrid(4, 3); }},
    {"cube with a fin", [] { return makeCubeWithFin(); }},
    {"hexagon", [] { return makePolygon(6); }},
};

// Two vertices of a level below, a at the origin and b at (2, 4, 0), and
// the positions a table sweeps: theirs in the table's places for the level
// below, then room for the level's vertices.
struct TwoSources {
    Vertex a{0.0f, 0.0f, 0.0f};
    Vertex b{2.0f, 4.0f, 0.0f};
    Array<Vertex*> below;

    TwoSources()
    {
        below.append(&a);
        below.append(&b);
    }
    std::vector<float> positions(const LevelStencilTable& table) const
    {
        std::vector<float> out(3 * size_t(table.sourceCount + table.vertexCount), 0.0f);
        const float sources[] = {a.x, a.y, a.z, b.x, b.y, b.z};
        std::copy(std::begin(sources), std::end(sources), out.begin());
        return out;
    }
};

template <class T>
bool sameArray(const LargeVector<T>& a, const LargeVector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The table's entries, a face point k as -1 - k: the same whatever room the
// table keeps for the level below.
std::vector<int32_t> namedVertices(const LevelStencilTable& table)
{
    std::vector<int32_t> out;
    for (const int32_t s : table.sources) {
        EXPECT_TRUE(s < table.belowCount || s >= table.sourceCount) << s;
        out.push_back(s < table.sourceCount ? s : -1 - (s - table.sourceCount));
    }
    return out;
}

// Level L's table holds, row for row, what a build from the stencils gives.
void expectTableAsBuilt(const Shape& shape, int L)
{
    const SubdivisionLevel& record = *shape.subdivision.levels.data[L];
    const LevelStencilTable& table = record.stencilTable;
    const InnerShape* below = L == 1 ? &shape : shape.subdivision.levelMesh(L - 1);
    LevelStencilTable built;
    ASSERT_TRUE(built.build(record.mesh->vertices, below->vertices));
    EXPECT_FALSE(table.stale);
    EXPECT_EQ(table.belowCount, built.belowCount);
    EXPECT_GE(table.sourceCount, table.belowCount);
    EXPECT_EQ(table.vertexCount, built.vertexCount);
    EXPECT_EQ(table.emptyRows, built.emptyRows);
    EXPECT_TRUE(sameArray(table.offsets, built.offsets));
    EXPECT_EQ(namedVertices(table), namedVertices(built));
    EXPECT_TRUE(sameArray(table.weights, built.weights));
    EXPECT_EQ(table.lateRows, built.lateRows);
}

} // namespace

// The sweep over the flat tables places every level vertex exactly where its
// own stencil (plus displacement) puts it, and where a fresh build of the
// moved base does; without displacement it writes the vertices unread.
TEST(LevelStencilTable, SweepEqualsTheStencilsAndAFreshBuild)
{
    for (const TableCase& c : kCases)
        for (const bool displaced : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(displaced ? "displaced" : "undisplaced");
            ShapePtr shape = c.build();
            shape->setSubdivisionLevel(3);
            if (displaced)
                displaceSome(*shape);
            EXPECT_EQ(shape->knownUndisplaced(), !displaced);
            moveBase(*shape, 77);
            shape->recompute(true, true, -1);
            ASSERT_EQ(shape->subdivision.evaluateLevels(3), 3);
            const std::vector<Point3D> swept = levelPositions(*shape);

            for (int L = 1; L <= 3; ++L)
                shape->subdivision.levelMesh(L)->recompute(false, true, -1);
            expectSamePositions(swept, levelPositions(*shape));

            shape->subdivision.rebuildKeepingDisplacements();
            expectSamePositions(swept, levelPositions(*shape));
            EXPECT_TRUE(zarn::test::checkLevels(*shape));
        }
}

// The table a level build writes as it makes the stencils is the one built
// from those stencils afterwards, row for row: on smooth, creased, open,
// non-manifold and holed meshes, and with a wire edge and a lone vertex.
TEST(LevelStencilTable, TheBuildWritesTheTableItsStencilsGive)
{
    std::vector<TableCase> cases(std::begin(kCases), std::end(kCases));
    cases.push_back({"quad with a hole", [] { return makeQuadWithHole(); }});
    cases.push_back({"grid with a wire edge and a lone vertex", [] {
                         ShapePtr s = makeGrid(3, 2);
                         Array<Vertex*> wire;
                         wire.append(s->vertices.data[0]);
                         wire.append(s->addVertex(3.0f, 3.0f, 3.0f));
                         s->appendEdges(wire);
                         s->addVertex(-2.0f, 5.0f, 1.0f);
                         s->numberElements();
                         return s;
                     }});
    for (const zarn::test::IndexedMesh& mesh : zarn::test::nonManifoldShapes())
        cases.push_back({mesh.name, [mesh] { return zarn::test::buildShape(mesh); }});

    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        shape->setSubdivisionLevel(3);
        ASSERT_EQ(shape->subdivision.levelCount(), 4);
        for (int L = 1; L <= 3; ++L) {
            SCOPED_TRACE(L);
            const SubdivisionLevel& record = *shape->subdivision.levels.data[L];
            const LevelStencilTable& written = record.stencilTable;
            ASSERT_FALSE(written.stale);
            EXPECT_TRUE(written.lateRows.empty());
            expectTableAsBuilt(*shape, L);
        }
    }
}

// After edits that patch the levels, the table (kept valid or built again
// from the patched stencils) places the levels as a fresh build's table does.
TEST(LevelStencilTable, AfterAPartialRebuildTheSweepEqualsAFreshBuild)
{
    const bool was = SubdivisionLevels::partialRebuildEnabled;
    auto edit = [](Shape& s) {
        Array<Face*> gone;
        gone.append(s.faces.data[2]);
        gone.append(s.faces.data[9]);
        s.deleteFaces(gone);
        Array<Face*> raised;
        raised.append(s.faces.data[20]);
        s.extrudeFacesTogether(raised, nullptr);
    };
    std::vector<ShapePtr> shapes;
    for (bool partial : {true, false}) {
        SubdivisionLevels::partialRebuildEnabled = partial;
        ShapePtr s = newShape();
        buildCubeSphere(*s, 3, 0.5f);
        s->setSubdivisionLevel(3);
        shapes.push_back(std::move(s));
        edit(*shapes.back());
        moveBase(*shapes.back(), 5);
        shapes.back()->recompute(true, true, -1);
        EXPECT_EQ(shapes.back()->subdivision.evaluateLevels(3), 3);
    }
    SubdivisionLevels::partialRebuildEnabled = was;

    Shape& patched = *shapes[0];
    const std::vector<Point3D> swept = levelPositions(patched);
    for (int L = 1; L <= 3; ++L)
        patched.subdivision.levelMesh(L)->recompute(false, true, -1);
    expectSamePositions(swept, levelPositions(patched));
    EXPECT_TRUE(zarn::test::sameLevelSurface(patched, *shapes[1], 1e-5f));
}

// An edit's partial rebuild leaves a patch pending on every table; the patch
// gives what a build from the stencils gives, after one edit or several in a
// row, growing or shrinking the levels, and on levels above the one shown.
// The face points keep their numbers while the level below grows within the
// places the table keeps for it.
TEST(LevelStencilTable, APatchedTableEqualsABuiltOne)
{
    using Edit = std::function<void(Shape&)>;
    const Edit extrude = [](Shape& s) {
        Array<Face*> raised;
        raised.append(s.faces.data[20]);
        raised.append(s.faces.data[21]);
        s.extrudeFacesTogether(raised, nullptr);
    };
    const Edit remove = [](Shape& s) {
        Array<Face*> gone;
        gone.append(s.faces.data[2]);
        gone.append(s.faces.data[9]);
        gone.append(s.faces.data[s.faces.count - 1]);
        s.deleteFaces(gone);
    };
    const Edit extrudeEight = [](Shape& s) {
        Array<Face*> raised;
        for (int i = 0; i < 96; i += 12)
            raised.append(s.faces.data[i]);
        s.extrudeFacesTogether(raised, nullptr);
    };
    const Edit bevel = [](Shape& s) {
        Array<Edge*> edges;
        edges.append(s.edges.data[30]);
        ASSERT_TRUE(s.bevelEdges(edges, nullptr));
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits; // the tables are patched after the last only
        int shown;
        bool baseOutgrowsItsPlaces;
    };
    const Case cases[] = {
        {"delete", {remove}, 3, false},
        {"delete, extrude and bevel in a row", {remove, extrude, bevel}, 3, false},
        {"extrude with level 3 kept above the one shown", {extrude}, 2, false},
        {"eight faces extruded", {extrudeEight}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = newShape();
        buildCubeSphere(*shape, 4, 0.5f);
        for (int i = 0; i < shape->edges.count; i += 7)
            shape->edges.data[i]->flags |= ElementFlags::Crease;
        shape->setSubdivisionLevel(3);
        SubdivisionLevels& levels = shape->subdivision;
        levels.levels.data[3]->mesh->vertices.data[0]->setDisplacement(Point3D(0.0f, 0.01f, 0.0f));
        levels.currentLevel = c.shown;
        std::vector<int32_t> places;
        for (int L = 1; L <= 3; ++L)
            places.push_back(levels.levels.data[L]->stencilTable.sourceCount);
        for (const Edit& edit : c.edits)
            edit(*shape);
        ASSERT_FALSE(levels.levelsBehind);
        ASSERT_TRUE(levels.lastUpdatePatched);
        for (int L = 1; L <= 3; ++L) {
            SCOPED_TRACE(L);
            LevelStencilTable& table = levels.levels.data[L]->stencilTable;
            ASSERT_TRUE(table.patchPending);
            const InnerShape* below = L == 1 ? shape.get() : levels.levelMesh(L - 1);
            const int32_t vacated = L == 1 ? levels.baseVacatedFrom() : table.belowVacatedFrom;
            ASSERT_TRUE(table.patch(levels.levelMesh(L)->vertices, below->vertices, vacated));
            EXPECT_FALSE(table.patchPending);
            const bool renumbered = table.sourceCount != places[size_t(L - 1)];
            if (L == 1) {
                EXPECT_EQ(renumbered, c.baseOutgrowsItsPlaces);
            } else if (!c.baseOutgrowsItsPlaces) {
                EXPECT_FALSE(renumbered);
            }
            expectTableAsBuilt(*shape, L);
        }
    }
}

// A stencil naming a vertex outside the level and the level below leaves the
// table unbuilt, and the levels from there up are placed by their stencils.
TEST(LevelStencilTable, AStencilOutsideTheLevelsFallsBackToTheStencils)
{
    ShapePtr shape = makeCube();
    shape->setSubdivisionLevel(2);
    ShapePtr other = makeCube();
    Vertex* level2 = shape->subdivision.levelMesh(2)->vertices.data[0];
    level2->stencil.append(StencilEntry(other->vertices.data[0], 0.0f, StencilKind::Source));
    shape->subdivision.markStencilTablesStale();

    moveBase(*shape, 3);
    EXPECT_EQ(shape->subdivision.evaluateLevels(2), 1);
    shape->recompute(false, true, -1);
    const Point3D sum = level2->stencilSum();
    EXPECT_EQ(level2->x, sum.x);
    EXPECT_EQ(level2->y, sum.y);
    EXPECT_EQ(level2->z, sum.z);
}

// A row naming a face point later in the level is summed again after it, and
// the sweep places both; a face point whose own stencil names a face point
// (itself included) leaves the table unbuilt, since sums go one level deep.
TEST(LevelStencilTable, RowsNamingALaterFacePointAreSummedAgainAndGoOneLevelDeep)
{
    TwoSources two;
    Vertex& a = two.a;
    Vertex& b = two.b;
    const Array<Vertex*>& below = two.below;

    // named: the face point (a + b) / 2; naming: half of it plus half of a
    Vertex naming;
    Vertex named;
    addStencilEntry(&naming, &named, 0.5f, StencilKind::FacePoint);
    addStencilEntry(&naming, &a, 0.5f, StencilKind::Source);
    addStencilEntry(&named, &a, 0.5f, StencilKind::Source);
    addStencilEntry(&named, &b, 0.5f, StencilKind::Source);
    Array<Vertex*> level;
    level.append(&naming);
    level.append(&named);

    LevelStencilTable table;
    ASSERT_TRUE(table.build(level, below));
    EXPECT_EQ(table.lateRows, (std::vector<int32_t>{0}));
    std::vector<float> positions = two.positions(table);
    table.evaluate(positions.data(), level.data, false);
    for (const Vertex* v : {&naming, &named}) {
        const Point3D sum = v->stencilSum();
        EXPECT_EQ(v->x, sum.x);
        EXPECT_EQ(v->y, sum.y);
        EXPECT_EQ(v->z, sum.z);
    }
    EXPECT_EQ(naming.x, 0.5f);
    EXPECT_EQ(naming.y, 1.0f);

    // the face point names a face point: the naming vertex, or itself alone
    addStencilEntry(&named, &naming, 0.0f, StencilKind::FacePoint);
    EXPECT_FALSE(table.build(level, below));
    EXPECT_TRUE(table.stale);
    named.stencil.data[2].setSource(&named);
    Array<Vertex*> alone;
    alone.append(&named);
    EXPECT_FALSE(table.build(alone, below));
}

// A vertex without a stencil keeps its position and is the source the level
// above reads; a displacement is added.
TEST(LevelStencilTable, TheSweepKeepsUnstencilledVerticesAndAddsDisplacements)
{
    TwoSources two;
    Vertex mid;
    addStencilEntry(&mid, &two.a, 0.5f, StencilKind::Source);
    addStencilEntry(&mid, &two.b, 0.5f, StencilKind::Source);
    Vertex lone(7.0f, 8.0f, 9.0f);
    Array<Vertex*> level;
    level.append(&mid);
    level.append(&lone);

    LevelStencilTable table;
    ASSERT_TRUE(table.build(level, two.below));
    EXPECT_TRUE(table.emptyRows);
    for (const bool displaced : {false, true}) {
        SCOPED_TRACE(displaced ? "displaced" : "undisplaced");
        if (displaced)
            mid.setDisplacement(Point3D(0.0f, 0.0f, 1.0f));
        std::vector<float> positions = two.positions(table);
        table.evaluate(positions.data(), level.data, displaced);
        const float d = displaced ? 1.0f : 0.0f;
        EXPECT_EQ(std::vector<float>(positions.end() - 6, positions.end()), (std::vector<float>{1, 2, d, 7, 8, 9}));
        EXPECT_EQ((std::vector<float>{mid.x, mid.y, mid.z}), (std::vector<float>{1, 2, d}));
        EXPECT_EQ((std::vector<float>{lone.x, lone.y, lone.z}), (std::vector<float>{7, 8, 9}));
    }
}
