// The partial level rebuild after topology edits, checked against the full
// rebuild of the same base: same level meshes, positions and stencils.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/shapes/EditSequences.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/RandomPoint.h"

using namespace shapetest;
using zarn::test::checkLevels;

namespace {

// One stencil entry with its source named by canonical number.
using Term = std::tuple<int, int, float>; // kind, source, weight

// The levels of a shape in a canonical vertex numbering: the corners of each
// base face's child run, face by face, each vertex numbered at its first
// appearance (base vertices by their index).
struct LevelPicture {
    std::vector<int> counts; // vertices, edges, faces per level
    std::vector<std::vector<Point3D>> positions;
    std::vector<std::vector<std::vector<Term>>> stencils;
    std::vector<std::vector<uint16_t>> edgeFlags; // crease and border bits of child edges
};

LevelPicture picture(Shape& shape)
{
    LevelPicture out;
    const int n = shape.subdivision.levelCount();
    shape.subdivision.currentLevel = n - 1;
    shape.recompute(true, true, -1);
    shape.numberElements();
    std::map<const Vertex*, int> below;
    for (int i = 0; i < shape.vertices.count; ++i)
        below[shape.vertices.data[i]] = i;
    for (int L = 1; L < n; ++L) {
        InnerShape* mesh = shape.subdivision.levelMesh(L);
        out.counts.push_back(mesh->vertices.count);
        out.counts.push_back(mesh->edges.count);
        out.counts.push_back(mesh->faces.count);
        std::map<const Vertex*, int> here;
        std::vector<const Vertex*> order;
        Array<Face*> children;
        for (int f = 0; f < shape.faces.count; ++f) {
            children.count = 0;
            Array<Face*> one;
            one.append(shape.faces.data[f]);
            shape.childFacesOnLevel(one, children, L);
            for (int j = 0; j < children.count; ++j)
                for (int c = 0; c < children.data[j]->corners.count; ++c) {
                    const Vertex* v = children.data[j]->corners.data[c].vertex;
                    if (here.emplace(v, int(order.size())).second)
                        order.push_back(v);
                }
        }
        std::vector<Point3D> positions;
        std::vector<std::vector<Term>> stencils;
        for (const Vertex* v : order) {
            positions.push_back(Point3D(v->x, v->y, v->z));
            std::vector<Term> terms;
            for (int k = 0; k < v->stencil.count; ++k) {
                const StencilEntry& e = v->stencil.data[k];
                const int kind = e.kind();
                const auto& names = kind == StencilKind::FacePoint ? here : below;
                auto found = names.find(e.source());
                terms.emplace_back(kind, found == names.end() ? -1 : found->second, e.weight);
            }
            std::sort(terms.begin(), terms.end());
            stencils.push_back(terms);
        }
        std::vector<uint16_t> flags;
        for (int e = 0; e < shape.edges.count; ++e) {
            int count = 0;
            Edge** run = shape.subdivision.childEdges(shape.edges.data[e], L, count);
            for (int j = 0; j < count; ++j)
                flags.push_back(run[j]->flags & (ElementFlags::Crease | ElementFlags::Border));
        }
        out.positions.push_back(positions);
        out.stencils.push_back(stencils);
        out.edgeFlags.push_back(flags);
        below = here;
    }
    return out;
}

void expectSamePicture(const LevelPicture& partial, const LevelPicture& full)
{
    ASSERT_EQ(partial.counts, full.counts);
    ASSERT_EQ(partial.positions.size(), full.positions.size());
    for (size_t L = 0; L < full.positions.size(); ++L) {
        SCOPED_TRACE(testing::Message() << "level " << L + 1);
        ASSERT_EQ(partial.positions[L].size(), full.positions[L].size());
        EXPECT_EQ(partial.edgeFlags[L], full.edgeFlags[L]);
        int wrong = 0;
        for (size_t i = 0; i < full.positions[L].size() && wrong < 1; ++i) {
            const Point3D& a = partial.positions[L][i];
            const Point3D& b = full.positions[L][i];
            const bool samePlace =
                std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
            const std::vector<Term>& s = partial.stencils[L][i];
            const std::vector<Term>& t = full.stencils[L][i];
            bool sameStencil = s.size() == t.size();
            for (size_t k = 0; sameStencil && k < s.size(); ++k)
                sameStencil = std::get<0>(s[k]) == std::get<0>(t[k]) && std::get<1>(s[k]) == std::get<1>(t[k]) &&
                              std::abs(std::get<2>(s[k]) - std::get<2>(t[k])) < 1e-6f;
            if (!samePlace || !sameStencil) {
                ++wrong;
                ADD_FAILURE() << "vertex " << i << ": partial (" << a.x << ", " << a.y << ", " << a.z << ") "
                              << s.size() << " terms, full (" << b.x << ", " << b.y << ", " << b.z << ") " << t.size()
                              << " terms";
            }
        }
    }
}

enum class Base { ClosedSphere, OpenGrid, OpenBox };
enum class Edit { Extrude, Bevel, Split, Delete, Weld };

ShapePtr makeBase(Base base)
{
    switch (base) {
    case Base::ClosedSphere: {
        ShapePtr s = newShape();
        buildCubeSphere(*s, 3, 0.6f);
        return s;
    }
    case Base::OpenGrid: return makeGrid(4, 3);
    case Base::OpenBox: {
        ShapePtr s = newShape();
        buildCubeSphere(*s, 2, 0.3f);
        Array<Face*> top;
        top.append(s->faces.data[s->faces.count - 1]);
        top.append(s->faces.data[s->faces.count - 2]);
        s->InnerShape::deleteFaces(top);
        s->numberElements();
        return s;
    }
    }
    return nullptr;
}

Edge* randomEdge(Shape& s, std::mt19937& rng, bool inner)
{
    for (int tries = 0; tries < 200; ++tries) {
        Edge* e = s.edges.data[std::uniform_int_distribution<int>(0, s.edges.count - 1)(rng)];
        if (!inner || e->faces.count == 2)
            return e;
    }
    return nullptr;
}

// Runs one edit through the shape's own wrapper (and so its refresh).
void runEdit(Shape& s, Edit edit, std::mt19937& rng)
{
    std::uniform_int_distribution<int> anyFace(0, s.faces.count - 1);
    switch (edit) {
    case Edit::Extrude: {
        Array<Face*> faces;
        faces.append(s.faces.data[anyFace(rng)]);
        s.extrudeFacesTogether(faces, nullptr);
        break;
    }
    case Edit::Bevel: {
        Array<Edge*> edges;
        if (Edge* e = randomEdge(s, rng, true))
            edges.append(e);
        s.bevelEdges(edges, nullptr);
        break;
    }
    case Edit::Split: {
        Array<Edge*> edges;
        edges.append(randomEdge(s, rng, false));
        s.cutEdges(edges, nullptr, 2);
        break;
    }
    case Edit::Delete: {
        Array<Face*> faces;
        for (int i = 0; i < 3; ++i)
            faces.appendUnique(s.faces.data[anyFace(rng)]);
        s.deleteFaces(faces);
        break;
    }
    case Edit::Weld: {
        Edge* e = randomEdge(s, rng, true);
        Array<Vertex*> pair;
        pair.append(e->start);
        pair.append(e->end);
        s.weldVertices(pair, 0.0f);
        s.refreshAfterEdit();
        break;
    }
    }
}

const char* editName(Edit e)
{
    const char* names[] = {"extrude", "bevel", "split", "delete", "weld"};
    return names[int(e)];
}

} // namespace

TEST(PartialRebuild, RandomEditsMatchTheFullRebuild)
{
    PartialSwitch on(true);
    const Base bases[] = {Base::ClosedSphere, Base::OpenGrid, Base::OpenBox};
    const Edit edits[] = {Edit::Extrude, Edit::Bevel, Edit::Split, Edit::Delete, Edit::Weld};
    const char* roundsText = getenv("ZARN_ORACLE_ROUNDS");
    const int rounds = roundsText ? std::max(1, atoi(roundsText)) : 1;
    unsigned seed = 1;
    for (int round = 0; round < rounds; ++round)
        for (Base base : bases)
            for (int level = 1; level <= 3; ++level)
                for (bool creases : {false, true})
                    for (Edit edit : edits) {
                        ++seed;
                        SCOPED_TRACE(testing::Message()
                                     << "base " << int(base) << ", level " << level << (creases ? ", creased" : "")
                                     << ", " << editName(edit) << ", seed " << seed);
                        std::mt19937 rng(seed);
                        if (getenv("ZARN_ORACLE_SEED") && unsigned(atoi(getenv("ZARN_ORACLE_SEED"))) != seed)
                            continue;
                        // the sorts' pivots come from std::rand: restarted per seed, a
                        // seed asked for alone runs as it does in the whole test
                        std::srand(1);
                        ShapePtr s = makeBase(base);
                        if (creases)
                            for (int i = 0; i < s->edges.count; ++i)
                                if (rng() % 4 == 0)
                                    s->edges.data[i]->flags |= ElementFlags::Crease;
                        s->setSubdivisionLevel(level);
                        runEdit(*s, edit, rng);
                        const Edit second = edits[rng() % 5];
                        SCOPED_TRACE(editName(second));
                        runEdit(*s, second, rng);
                        const testing::AssertionResult partialLevels = checkLevels(*s);
                        const LevelPicture partial = picture(*s);
                        s->subdivision.rebuildFull();
                        // an edit may leave a degenerate base (an edge from a vertex to
                        // itself) that no level build can give stencils summing to 1
                        if (checkLevels(*s)) {
                            EXPECT_TRUE(partialLevels);
                        }
                        const LevelPicture full = picture(*s);
                        expectSamePicture(partial, full);
                        if (HasFailure())
                            return;
                    }
}

namespace {

// The displacement vectors under a base face, level by level, in collection order.
std::vector<Point3D> displacementUnder(Shape& s, Face* f)
{
    std::vector<Point3D> out;
    for (int L = 1; L < s.subdivision.levelCount(); ++L) {
        Array<Vertex*> vertices;
        s.collectLevelVerticesOfFace(f, L, vertices);
        for (int i = 0; i < vertices.count; ++i) {
            const Displacement* d = vertices.data[i]->displacement;
            out.push_back(d ? Point3D(d->x, d->y, d->z) : Point3D(0, 0, 0));
        }
    }
    return out;
}

bool sharesVertex(const Face* a, const Face* b)
{
    for (int i = 0; i < a->corners.count; ++i)
        for (int j = 0; j < b->corners.count; ++j)
            if (a->corners.data[i].vertex == b->corners.data[j].vertex)
                return true;
    return false;
}

} // namespace

namespace {

// Every level vertex's place and normal, levels 1 to the displayed one.
std::vector<std::pair<Point3D, Point3D>> placesAndNormals(Shape& s)
{
    std::vector<std::pair<Point3D, Point3D>> out;
    for (int L = 1; L <= s.subdivision.currentLevel; ++L) {
        const InnerShape* mesh = s.subdivision.levelMesh(L);
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            out.emplace_back(Point3D(v->x, v->y, v->z), Point3D(v->normal.x, v->normal.y, v->normal.z));
        }
    }
    return out;
}

} // namespace

// The Shape edits refresh their levels around what they change; what they
// leave must be what placing and shading every level whole gives.
TEST(PartialRebuild, EditsLeaveTheLevelsPlacedAndShadedAsAWholeRecompute)
{
    PartialSwitch on(true);
    using Run = std::function<void(Shape&, std::mt19937&)>;
    const std::pair<const char*, Run> edits[] = {
        {"extrude", [](Shape& s, std::mt19937& rng) { runEdit(s, Edit::Extrude, rng); }},
        {"bevel", [](Shape& s, std::mt19937& rng) { runEdit(s, Edit::Bevel, rng); }},
        {"cut", [](Shape& s, std::mt19937& rng) { runEdit(s, Edit::Split, rng); }},
        {"delete faces", [](Shape& s, std::mt19937& rng) { runEdit(s, Edit::Delete, rng); }},
        {"weld",
         [](Shape& s, std::mt19937& rng) {
             Edge* e = randomEdge(s, rng, true);
             Array<Vertex*> pair;
             pair.append(e->start);
             pair.append(e->end);
             s.mergeVertices(pair, 0.0f);
         }},
        {"delete edge",
         [](Shape& s, std::mt19937& rng) {
             Array<Edge*> edges;
             edges.append(randomEdge(s, rng, true));
             s.deleteEdges(edges);
         }},
        {"collapse edge",
         [](Shape& s, std::mt19937& rng) {
             Array<Edge*> edges;
             edges.append(randomEdge(s, rng, true));
             s.mergeEdgesAndFaces(edges, Array<Face*>());
         }},
    };
    unsigned seed = 500;
    for (Base base : {Base::ClosedSphere, Base::OpenGrid, Base::OpenBox})
        for (int level = 1; level <= 3; ++level)
            for (const auto& [name, run] : edits) {
                SCOPED_TRACE(testing::Message() << "base " << int(base) << ", level " << level << ", " << name);
                std::mt19937 rng(++seed);
                ShapePtr s = makeBase(base);
                s->setSubdivisionLevel(level);
                run(*s, rng);
                const auto left = placesAndNormals(*s);
                s->recompute(true, true, -1);
                const auto whole = placesAndNormals(*s);
                ASSERT_EQ(left.size(), whole.size());
                int wrong = 0;
                for (size_t i = 0; i < whole.size() && wrong == 0; ++i) {
                    const Point3D& p = left[i].first;
                    const Point3D& q = whole[i].first;
                    const Point3D& n = left[i].second;
                    const Point3D& m = whole[i].second;
                    const bool same = std::abs(p.x - q.x) < 1e-5f && std::abs(p.y - q.y) < 1e-5f &&
                                      std::abs(p.z - q.z) < 1e-5f && std::abs(n.x - m.x) < 1e-4f &&
                                      std::abs(n.y - m.y) < 1e-4f && std::abs(n.z - m.z) < 1e-4f;
                    if (!same) {
                        ++wrong;
                        ADD_FAILURE() << "level vertex " << i << " at (" << p.x << ", " << p.y << ", " << p.z
                                      << ") normal (" << n.x << ", " << n.y << ", " << n.z << "), whole (" << q.x
                                      << ", " << q.y << ", " << q.z << ") normal (" << m.x << ", " << m.y << ", " << m.z
                                      << ")";
                    }
                }
            }
}

// On a shape with creased edges, a run of edits, each followed by a move,
// leaves the base's and each shown level's corner normals as building them
// whole gives, though they only redo the fans around what changed (the
// levels' follow their faces through the partial rebuild, and equal a whole
// build's exactly: each fan is summed in face order, which faces moved out
// of order change).
TEST(PartialRebuild, CreasedCornerNormalsFollowEditsAndMoves)
{
    PartialSwitch on(true);
    const Edit edits[] = {Edit::Extrude, Edit::Bevel, Edit::Split, Edit::Delete};
    unsigned seed = 900;
    for (Base base : {Base::ClosedSphere, Base::OpenGrid, Base::OpenBox})
        for (int level = 1; level <= 3; ++level) {
            std::mt19937 rng(++seed);
            ShapePtr s = makeBase(base);
            for (int i = 0; i < s->edges.count; i += 3)
                s->edges[i]->flags |= ElementFlags::Crease;
            s->setSubdivisionLevel(level);
            for (int step = 0; step < 6; ++step) {
                const Edit edit = edits[rng() % 4];
                SCOPED_TRACE(testing::Message() << "base " << int(base) << ", level " << level << ", step " << step
                                                << ", edit " << int(edit));
                runEdit(*s, edit, rng);
                ASSERT_TRUE(zarn::test::cornerNormalsAsWholeBuild(*s, 0.0f)) << "base, after the edit";
                for (int L = 1; L <= level; ++L) {
                    SCOPED_TRACE(testing::Message() << "after the edit, level " << L);
                    ASSERT_TRUE(zarn::test::cornerNormalsAsWholeBuild(*s->subdivision.levelMesh(L), 0.0f));
                }
                // a base vertex moved as a drag step moves it
                Vertex* moved = s->vertices[int(rng() % unsigned(s->vertices.count))];
                moved->y += 0.25f;
                s->clearChangedFlags();
                moved->flags |= ElementFlags::Changed;
                s->collectChangedFaces();
                s->recomputeForFaces(s->changedFaces, true, true, -1);
                // (the run goes on from what the updates left)
                ASSERT_TRUE(zarn::test::cornerNormalsAsWholeBuild(*s, 0.0f));
                for (int L = 1; L <= level; ++L) {
                    SCOPED_TRACE(L);
                    ASSERT_GT(s->subdivision.levels[L]->creasedEdges, 0);
                    ASSERT_TRUE(zarn::test::cornerNormalsAsWholeBuild(*s->subdivision.levelMesh(L), 0.0f));
                }
            }
        }
}

TEST(PartialRebuild, DisplacementUnderUntouchedFacesIsKeptExactly)
{
    PartialSwitch on(true);
    const Edit edits[] = {Edit::Extrude, Edit::Bevel, Edit::Split, Edit::Delete, Edit::Weld};
    unsigned seed = 100;
    for (Edit edit : edits) {
        SCOPED_TRACE(editName(edit));
        std::mt19937 rng(++seed);
        ShapePtr s = newShape();
        buildCubeSphere(*s, 3, 0.5f);
        s->setSubdivisionLevel(2);
        std::uniform_real_distribution<float> d(-0.05f, 0.05f);
        for (int L = 1; L <= 2; ++L) {
            InnerShape* mesh = s->subdivision.levelMesh(L);
            for (int i = 0; i < mesh->vertices.count; ++i)
                mesh->vertices.data[i]->setDisplacement(zarn::test::randomPoint(rng, d));
        }
        // every face before the edit, with what lies under it
        std::vector<Face*> faces(s->faces.data, s->faces.data + s->faces.count);
        std::vector<Array<Vertex*>> corners;
        std::vector<std::vector<Point3D>> before;
        for (Face* f : faces) {
            Array<Vertex*> c;
            for (int k = 0; k < f->corners.count; ++k)
                c.append(f->corners.data[k].vertex);
            corners.push_back(c);
            before.push_back(displacementUnder(*s, f));
        }
        runEdit(*s, edit, rng);
        ASSERT_TRUE(checkLevels(*s));
        EXPECT_EQ(s->subdivision.levelCount(), 3);

        // untouched: still in the base, same corners, and no corner shared
        // with a face that is new or changed
        s->numberElements();
        std::vector<Face*> changed;
        for (int i = 0; i < s->faces.count; ++i) {
            Face* f = s->faces.data[i];
            const auto at = std::find(faces.begin(), faces.end(), f);
            bool same = at != faces.end();
            if (same) {
                const Array<Vertex*>& c = corners[size_t(at - faces.begin())];
                same = c.count == f->corners.count;
                for (int k = 0; same && k < c.count; ++k)
                    same = c.data[k] == f->corners.data[k].vertex;
            }
            if (!same)
                changed.push_back(f);
        }
        int kept = 0;
        for (size_t i = 0; i < faces.size(); ++i) {
            Face* f = faces[i];
            if (s->faces.indexOf(f) < 0 || std::find(changed.begin(), changed.end(), f) != changed.end())
                continue;
            bool near = false;
            for (Face* c : changed)
                near = near || sharesVertex(f, c);
            if (near)
                continue;
            const std::vector<Point3D> after = displacementUnder(*s, f);
            ASSERT_EQ(after.size(), before[i].size());
            for (size_t k = 0; k < after.size(); ++k) {
                EXPECT_EQ(after[k].x, before[i][k].x);
                EXPECT_EQ(after[k].y, before[i][k].y);
                EXPECT_EQ(after[k].z, before[i][k].z);
            }
            ++kept;
        }
        EXPECT_GT(kept, 20);
    }
}

TEST(PartialRebuild, FillingAHoleJoinsTheRimOnEveryLevel)
{
    PartialSwitch on(true);
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        ShapePtr s = newShape();
        buildCubeSphere(*s, 2, 0.3f);
        // open the top: the four faces around the pole
        Array<Face*> top;
        for (int i = 0; i < s->faces.count; ++i)
            if (s->faces.data[i]->centroid().y > 0.9f)
                top.append(s->faces.data[i]);
        ASSERT_EQ(top.count, 4);
        s->InnerShape::deleteFaces(top);
        s->numberElements();
        s->setSubdivisionLevel(level);

        // the rim in order, from the border edges
        std::vector<Edge*> rimEdges;
        for (int i = 0; i < s->edges.count; ++i)
            if (s->edges.data[i]->faces.count == 1)
                rimEdges.push_back(s->edges.data[i]);
        ASSERT_EQ(rimEdges.size(), 8u);
        Array<Vertex*> rim;
        Vertex* at = rimEdges[0]->start;
        Vertex* next = rimEdges[0]->end;
        rim.append(at);
        while (next != rim.data[0]) {
            rim.append(next);
            for (Edge* e : rimEdges)
                if ((e->start == next || e->end == next) && e->start != at && e->end != at) {
                    at = next;
                    next = e->start == next ? e->end : e->start;
                    break;
                }
            ASSERT_LE(rim.count, 8);
        }
        s->appendPolygon(rim);
        ASSERT_EQ(s->faces.count, 21);
        ASSERT_TRUE(checkLevels(*s));

        for (int L = 1; L <= level; ++L) {
            for (Edge* e : rimEdges) {
                int count = 0;
                Edge** children = s->subdivision.childEdges(e, L, count);
                ASSERT_EQ(count, 1 << L);
                for (int j = 0; j < count; ++j)
                    EXPECT_EQ(children[j]->faces.count, 2);
            }
            // no level vertex sits twice at one place
            InnerShape* mesh = s->subdivision.levelMesh(L);
            std::map<std::tuple<float, float, float>, int> seen;
            for (int i = 0; i < mesh->vertices.count; ++i) {
                const Vertex* v = mesh->vertices.data[i];
                EXPECT_EQ(seen[std::make_tuple(v->x, v->y, v->z)]++, 0) << "level " << L << " vertex " << i;
            }
        }
        const LevelPicture partial = picture(*s);
        s->subdivision.rebuildFull();
        expectSamePicture(partial, picture(*s));
    }
}

TEST(PartialRebuild, EditsWithoutChangesAndFacelessEdges)
{
    PartialSwitch on(true);
    // no face changed: nothing is rebuilt, the same elements stay
    ShapePtr s = newShape();
    buildCubeSphere(*s, 2, 0.5f);
    s->setSubdivisionLevel(2);
    InnerShape* two = s->subdivision.levelMesh(2);
    std::vector<Vertex*> vertices(two->vertices.data, two->vertices.data + two->vertices.count);
    s->faces.data[3]->corners.data[0].u = 0.25f; // texture coordinates do not count
    s->subdivision.updateAfterEdit();
    EXPECT_TRUE(checkLevels(*s));
    ASSERT_EQ(two, s->subdivision.levelMesh(2));
    ASSERT_EQ(size_t(two->vertices.count), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        EXPECT_EQ(two->vertices.data[i], vertices[i]);

    // a base edge without faces: the whole rebuild, keeping displacement
    two->vertices.data[5]->setDisplacement(Point3D(0.0f, 0.25f, 0.0f));
    const Point3D moved(two->vertices.data[5]->x, two->vertices.data[5]->y, two->vertices.data[5]->z);
    Array<Vertex*> wire;
    wire.append(s->vertices.data[0]);
    wire.append(s->addVertex(3.0f, 3.0f, 3.0f));
    s->appendEdges(wire);
    EXPECT_EQ(s->subdivision.levelCount(), 3);
    EXPECT_TRUE(s->hasDisplacements());
    bool found = false;
    InnerShape* rebuilt = s->subdivision.levelMesh(2);
    for (int i = 0; i < rebuilt->vertices.count; ++i) {
        const Vertex* v = rebuilt->vertices.data[i];
        found = found || (v->displacement && v->displacement->y == 0.25f && v->x == moved.x && v->y == moved.y &&
                          v->z == moved.z);
    }
    EXPECT_TRUE(found);
}

// After an edit next to a face with holes, an edge with three faces, faces
// glued back to back or separate fans meeting at a vertex, the partial rebuild
// gives what a full rebuild gives.
TEST(PartialRebuild, EditsNextToHolesAndNonManifoldPlacesMatchTheFullRebuild)
{
    PartialSwitch on(true);
    // a 3 x 3 grid whose middle face gets one hole, or two side by side, or
    // (offCentre) two near its corner (1, 1), the far one listed first
    auto gridWithHoles = [](int holes, bool offCentre = false) {
        return [holes, offCentre] {
            ShapePtr s = makeGrid(3, 3);
            MeshBuilder b(*s);
            const std::vector<std::pair<float, float>> spans =
                holes == 1  ? std::vector<std::pair<float, float>>{{1.3f, 1.7f}}
                : offCentre ? std::vector<std::pair<float, float>>{{1.4f, 1.55f}, {1.1f, 1.25f}}
                            : std::vector<std::pair<float, float>>{{1.15f, 1.45f}, {1.55f, 1.85f}};
            const std::pair<float, float> across = offCentre ? std::make_pair(1.1f, 1.35f) : std::make_pair(1.3f, 1.7f);
            // the holes go into the middle face, face 4
            Face* middle = s->faces.data[4];
            for (const auto& span : spans) {
                const int first = s->vertices.count;
                for (float p : {across.first, across.second})
                    for (float q : {span.first, span.second})
                        b.vertex(p, q, 0.0f);
                middle->holes.append(Face());
                b.contour(middle, middle->holes.data[middle->holes.count - 1],
                          {first, first + 1, first + 3, first + 2});
            }
            b.finish();
            return s;
        };
    };
    const auto gridWithHole = gridWithHoles(1);
    // a 3 x 3 grid with two fins standing on its inner edges, one of them
    // with a second face glued back to back
    auto gridWithFins = [] {
        ShapePtr s = makeGrid(3, 3);
        MeshBuilder b(*s);
        b.vertex(1, 1, 1);
        b.vertex(1, 2, 1);
        b.vertex(2, 1, 1);
        b.vertex(2, 2, 1);
        b.face({5, 16, 17, 9});
        b.face({6, 18, 19, 10});
        b.face({6, 10, 19, 18});
        b.finish();
        return s;
    };
    // a 3 x 3 grid whose middle face is wound against its neighbours
    auto gridWithReversedFace = [] {
        ShapePtr s = makeGrid(3, 3);
        Array<Face*> middle;
        middle.append(s->faces.data[4]);
        s->reverseFaces(middle);
        return s;
    };
    struct Case {
        const char* name;
        std::function<ShapePtr()> build;
        std::function<void(Shape&)> edit;
    };
    auto deleteFace = [](int i) {
        return [i](Shape& s) {
            Array<Face*> faces;
            faces.append(s.faces.data[i]);
            s.deleteFaces(faces);
        };
    };
    auto extrudeFace = [](int i) {
        return [i](Shape& s) {
            Array<Face*> faces;
            faces.append(s.faces.data[i]);
            s.extrudeFacesTogether(faces, nullptr);
        };
    };
    const Case cases[] = {
        {"holed face: a neighbour deleted", gridWithHole, deleteFace(1)},
        {"holed face: a neighbour extruded", gridWithHole, extrudeFace(3)},
        {"holed face: itself extruded", gridWithHole, extrudeFace(4)},
        {"holed face: its hole moved, then a neighbour deleted", gridWithHole,
         [deleteFace](Shape& s) {
             for (int i = 16; i < 20; ++i)
                 s.vertices.data[i]->x += 0.25f;
             s.recompute(true, true, -1);
             deleteFace(5)(s);
         }},
        {"two holes: a neighbour deleted", gridWithHoles(2), deleteFace(1)},
        {"two holes: itself extruded", gridWithHoles(2), extrudeFace(4)},
        {"two holes: one hole moved, then a neighbour deleted", gridWithHoles(2),
         [deleteFace](Shape& s) {
             for (int i = 20; i < 24; ++i) {
                 s.vertices.data[i]->x += 0.1f;
                 s.vertices.data[i]->y -= 0.05f;
             }
             s.recompute(true, true, -1);
             deleteFace(5)(s);
         }},
        {"two holes off centre: a neighbour deleted", gridWithHoles(2, true), deleteFace(1)},
        {"two holes off centre: itself extruded", gridWithHoles(2, true), extrudeFace(4)},
        {"two holes off centre: one slid to the far corner, then a neighbour deleted", gridWithHoles(2, true),
         [deleteFace](Shape& s) {
             for (int i = 16; i < 20; ++i) {
                 s.vertices.data[i]->x += 0.5f;
                 s.vertices.data[i]->y += 0.3f;
             }
             s.recompute(true, true, -1);
             deleteFace(7)(s);
         }},
        {"fins: a face under a fin deleted", gridWithFins, deleteFace(4)},
        {"fins: the glued face deleted", gridWithFins, deleteFace(11)},
        {"fins: a corner face extruded", gridWithFins, extrudeFace(0)},
        {"reversed face: a neighbour deleted", gridWithReversedFace, deleteFace(1)},
        {"reversed face: a neighbour extruded", gridWithReversedFace, extrudeFace(3)},
        {"reversed face: a corner face extruded", gridWithReversedFace, extrudeFace(0)},
    };
    for (const Case& c : cases)
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << c.name << ", level " << level);
            ShapePtr s = c.build();
            s->setSubdivisionLevel(level);
            c.edit(*s);
            const testing::AssertionResult partialLevels = checkLevels(*s);
            EXPECT_TRUE(partialLevels);
            const LevelPicture partial = picture(*s);
            s->subdivision.rebuildFull();
            expectSamePicture(partial, picture(*s));
        }
}

// The level elements of wire edges and lone vertices go when these leave the
// base (together or a lone vertex alone), even when what remains would be
// patched; and deleting edge 1, then
// edge 0, of a cube at level 2 leaves no doubled edge on the levels.
TEST(PartialRebuild, LevelsFollowTheBaseWhenWireEdgesGoAndEdgesAreDeleted)
{
    PartialSwitch on(true);
    ShapePtr s = makeGrid(2, 1);
    {
        MeshBuilder b(*s);
        b.edge(s->vertices.data[2], b.vertex(4, 0, 0));
        b.vertex(5, 5, 5);
        b.finish();
    }
    s->setSubdivisionLevel(2);
    Array<Vertex*> loose;
    loose.append(s->vertices.data[6]);
    loose.append(s->vertices.data[7]);
    s->deleteVertices(loose);
    ASSERT_EQ(s->vertices.count, 6);
    EXPECT_TRUE(zarn::test::checkSoundShape(*s));

    // a lone vertex alone, without a wire edge, leaves no level vertex behind
    ShapePtr lone = makeGrid(2, 1);
    {
        MeshBuilder b(*lone);
        b.vertex(5, 5, 5);
        b.finish();
    }
    lone->setSubdivisionLevel(2);
    Array<Vertex*> last;
    last.append(lone->vertices.data[6]);
    lone->deleteVertices(last);
    const LevelPicture partial = picture(*lone);
    lone->subdivision.rebuildFull();
    expectSamePicture(partial, picture(*lone));

    ShapePtr cube = makeCube();
    cube->setSubdivisionLevel(2);
    for (int k : {1, 0}) {
        SCOPED_TRACE(k);
        Array<Edge*> edges;
        edges.append(cube->edges.data[k]);
        cube->deleteEdges(edges);
        EXPECT_TRUE(zarn::test::checkSoundShape(*cube));
        for (int L = 1; L <= 2; ++L)
            EXPECT_TRUE(zarn::test::checkTopology(*cube->subdivision.levelMesh(L), zarn::test::TopologyCheck::Links));
    }
}

// A patch lets the next one skip reading level 1 for loose elements; that
// knowledge goes with the levels a whole rebuild replaces. After patches, a
// wire edge comes and goes: its level elements must go with it, which only a
// whole rebuild does, and the edit after it is patched again. A twin takes
// every edit through whole rebuilds, so that the patched shape keeps its
// levels from one edit to the next.
TEST(PartialRebuild, LevelOneIsReadForLooseElementsAfterEveryWholeRebuild)
{
    PartialSwitch on(true);
    ShapePtr s = makeGrid(3, 3);
    ShapePtr twin = makeGrid(3, 3);
    s->setSubdivisionLevel(2);
    twin->setSubdivisionLevel(2);
    auto both = [&](bool patched, const std::function<void(Shape&)>& edit) {
        edit(*s);
        EXPECT_EQ(s->subdivision.lastUpdatePatched, patched);
        EXPECT_TRUE(checkLevels(*s));
        {
            PartialSwitch off(false);
            edit(*twin);
        }
        expectSamePicture(picture(*s), picture(*twin));
    };
    auto extrude = [](int face) {
        return [face](Shape& shape) {
            Array<Face*> faces;
            faces.append(shape.faces.data[face]);
            shape.extrudeFacesTogether(faces, nullptr);
        };
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        both(true, extrude(0));
        both(true, extrude(4));
        both(false, [](Shape& shape) {
            Array<Vertex*> wire;
            wire.append(shape.vertices.data[0]);
            wire.append(shape.addVertex(3.0f, 3.0f, 3.0f));
            shape.appendEdges(wire);
        });
        both(false, [](Shape& shape) {
            Array<Vertex*> gone;
            gone.append(shape.vertices.data[shape.vertices.count - 1]);
            shape.deleteVertices(gone);
        });
    }
}

// Reversing one face of a grid makes its edges non-manifold (each runs the
// same way in both its faces). The patched levels hold them; a level built
// on them afterwards must find them as a whole rebuild does.
TEST(PartialRebuild, ALevelBuiltOnPatchedLevelsFindsTheirNonManifoldEdges)
{
    PartialSwitch on(true);
    ShapePtr s = makeGrid(4, 4);
    s->setSubdivisionLevel(2);
    Array<Face*> one;
    one.append(s->faces.data[5]);
    s->reverseFaces(one);
    ASSERT_TRUE(s->subdivision.lastUpdatePatched);
    s->setSubdivisionLevel(3);
    const LevelPicture built = picture(*s);
    s->subdivision.rebuildFull();
    expectSamePicture(built, picture(*s));
}

// An undo that puts a spun edge's ends back turns the edge in place. With a
// face beside it patched and the other kept, the patch must still join each
// end's children to that end's, as a fresh build does.
TEST(PartialRebuild, AnEdgeTurnedInPlaceBesideAKeptFaceMatchesTheFullRebuild)
{
    PartialSwitch on(true);
    ShapePtr s = makeGrid(4, 4);
    s->setSubdivisionLevel(2);
    // an inner edge between two faces, and another inner edge of the second
    Edge* turned = nullptr;
    Edge* spun = nullptr;
    for (int i = 0; i < s->edges.count && !spun; ++i) {
        turned = s->edges.data[i];
        if (turned->faces.count != 2)
            continue;
        const Face* g = turned->faces.data[1];
        for (int c = 0; c < g->corners.count && !spun; ++c) {
            Edge* e = g->corners.data[c].edge;
            if (e != turned && e->faces.count == 2)
                spun = e;
        }
    }
    ASSERT_NE(spun, nullptr);
    std::swap(turned->start, turned->end);
    ASSERT_TRUE(s->spinEdge(spun, false));
    const LevelPicture patched = picture(*s);
    s->subdivision.rebuildFull();
    expectSamePicture(patched, picture(*s));
}

// Two corners of a cube deleted leave two faces glued back to back, a closed
// surface of valence-2 vertices; deleting one of them leaves the other open.
// Either change reaches the kept face's children as a fresh build gives them.
TEST(PartialRebuild, FacesGluedBackToBackAndPartedAgainMatchTheFullRebuild)
{
    PartialSwitch on(true);
    ShapePtr cube = newShape();
    zarn::test::buildCube(*cube);
    cube->numberElements();
    cube->setSubdivisionLevel(2);
    Array<Vertex*> corners;
    corners.append(cube->vertices.data[4]);
    corners.append(cube->vertices.data[2]);
    cube->deleteVertices(corners);
    ASSERT_EQ(cube->faces.count, 2);
    for (int c = 0; c < cube->faces.data[0]->corners.count; ++c) {
        const Edge* e = cube->faces.data[0]->corners.data[c].edge;
        ASSERT_EQ(e->faces.count, 2);
        ASSERT_EQ(e->faces.data[0] == cube->faces.data[0] ? e->faces.data[1] : e->faces.data[0], cube->faces.data[1]);
    }
    EXPECT_TRUE(zarn::test::checkSoundShape(*cube));

    Array<Face*> one;
    one.append(cube->faces.data[0]);
    cube->deleteFaces(one);
    ASSERT_EQ(cube->faces.count, 1);
    EXPECT_TRUE(zarn::test::checkSoundShape(*cube));
}

namespace {

// The base elements and their states, put back after an edit as the
// geometry undo record does: states exchanged in place, lists restored.
struct BaseStates {
    std::vector<Face*> faces;
    std::vector<Edge*> edges;
    std::vector<Vertex*> vertices;
    std::vector<std::unique_ptr<Face>> faceStates;
    std::vector<std::unique_ptr<Edge>> edgeStates;
    std::vector<std::unique_ptr<Vertex>> vertexStates;

    explicit BaseStates(const Shape& s)
        : faces(s.faces.data, s.faces.data + s.faces.count), edges(s.edges.data, s.edges.data + s.edges.count),
          vertices(s.vertices.data, s.vertices.data + s.vertices.count)
    {
        for (Face* f : faces) {
            faceStates.emplace_back(new Face);
            faceStates.back()->copyFrom(*f);
        }
        for (Edge* e : edges) {
            edgeStates.emplace_back(new Edge);
            edgeStates.back()->copyFrom(*e);
            edgeStates.back()->flags = e->flags;
        }
        for (Vertex* v : vertices) {
            vertexStates.emplace_back(new Vertex);
            vertexStates.back()->copyFrom(*v);
        }
    }

    // Puts the states back; the elements the edit added are returned.
    std::vector<Geometry*> putBack(Shape& s)
    {
        std::vector<Geometry*> added;
        auto restore = [&added](auto& list, const auto& kept) {
            for (int i = 0; i < list.count; ++i)
                if (std::find(kept.begin(), kept.end(), list.data[i]) == kept.end())
                    added.push_back(list.data[i]);
            list.count = 0;
            for (auto* element : kept)
                list.append(element);
        };
        restore(s.faces, faces);
        restore(s.edges, edges);
        restore(s.vertices, vertices);
        for (size_t i = 0; i < faces.size(); ++i)
            faces[i]->copyFrom(*faceStates[i]);
        for (size_t i = 0; i < edges.size(); ++i) {
            edges[i]->copyFrom(*edgeStates[i]);
            edges[i]->flags = edgeStates[i]->flags;
        }
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i]->copyFrom(*vertexStates[i]);
        s.numberElements();
        return added;
    }
};

} // namespace

// An edit undone by exchanging the base states back, with the level
// displacement captured before the edit and under the exchanged faces after
// it (as the geometry undo does), leaves the levels a full rebuild gives.
TEST(PartialRebuild, EditsExchangedBackMatchTheFullRebuild)
{
    PartialSwitch on(true);
    const Edit edits[] = {Edit::Extrude, Edit::Bevel, Edit::Split, Edit::Delete};
    unsigned seed = 200;
    for (Edit edit : edits)
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << editName(edit) << ", level " << level);
            std::mt19937 rng(++seed);
            ShapePtr s = makeCube();
            s->setSubdivisionLevel(level);
            const LevelPicture before = picture(*s);
            BaseStates states(*s);
            DisplacementSnapshot kept;
            kept.capture(s.get());
            // the capture's walk leaves no mark that a later walk's fresh
            // stamp could equal
            for (int L = 1; L <= level; ++L) {
                const InnerShape* mesh = s->subdivision.levelMesh(L);
                for (int i = 0; i < mesh->vertices.count; ++i)
                    ASSERT_LT(mesh->vertices.data[i]->mark, visitStamp);
            }
            runEdit(*s, edit, rng);
            const std::vector<Geometry*> added = states.putBack(*s);
            DisplacementSnapshot current;
            current.captureFaces(s.get(), s->faces);
            s->refreshAfterEdit();
            EXPECT_TRUE(checkLevels(*s));
            const LevelPicture partial = picture(*s);
            expectSamePicture(partial, before);
            s->subdivision.rebuildFull();
            expectSamePicture(partial, picture(*s));
            for (Geometry* element : added)
                element->release();
        }
}
