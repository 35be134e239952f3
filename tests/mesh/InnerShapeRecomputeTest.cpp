#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <random>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RandomPoint.h"

using zarn::test::arrayOf;
using zarn::test::edgeJoining;
using zarn::test::MeshPtr;
using zarn::test::newMesh;
using zarn::test::pointNear;

namespace {

Point3D sign(const Vertex& v)
{
    return Point3D(v.x > 0 ? 1.0f : -1.0f, v.y > 0 ? 1.0f : -1.0f, v.z > 0 ? 1.0f : -1.0f);
}

} // namespace

// Face normals always; vertex normals only for the smooth, fast and ghosted
// modes, pointing away from the cube's centre.
TEST(InnerShapeRecompute, CubeInEachShadeMode)
{
    const float d = 1.0f / std::sqrt(3.0f);
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        MeshPtr s = newMesh();
        zarn::test::buildCube(*s);
        for (int i = 0; i < 8; ++i)
            s->vertices[i]->normal = Point3D(5, 5, 5);
        s->recompute(true, false, mode);
        const bool smooth = mode >= 1 && mode <= 3;
        for (int i = 0; i < 6; ++i) {
            const Face& f = *s->faces[i];
            const Point3D c = f.centroid();
            EXPECT_TRUE(pointNear(f.normal, c.x, c.y, c.z, 1e-5f));
        }
        for (int i = 0; i < 8; ++i) {
            const Vertex& v = *s->vertices[i];
            const Point3D want = smooth ? sign(v) * d : Point3D();
            EXPECT_TRUE(pointNear(v.normal, want, 1e-5f));
        }
        EXPECT_EQ(s->cornerNormals.count, 0);
    }
}

// Mode -1 reads the shape's own mode; the current mode decides.
TEST(InnerShapeRecompute, MinusOneUsesTheShapesMode)
{
    MeshPtr s = newMesh();
    zarn::test::buildCube(*s);
    s->setShadeMode(2);
    s->recompute(true, false, -1);
    EXPECT_NE(s->vertices[0]->normal.x, 0.0f);
    s->setShadeMode(4);
    s->recompute(true, false, -1);
    EXPECT_EQ(s->vertices[0]->normal.x, 0.0f);
}

// Creased corner normals of a cube in smooth mode: one smoothing fan per
// group of faces around a vertex that no two creased edges separate.
TEST(InnerShapeRecompute, CreasesSplitCornerNormals)
{
    const float d = 1.0f / std::sqrt(3.0f);
    const float h = 1.0f / std::sqrt(2.0f);
    struct CreaseCase {
        const char* name;
        std::vector<std::pair<int, int>> creased; // vertex index pairs
        bool built;
        // expected normal of face f's corner at vertex v
        std::function<Point3D(const Face& f, const Vertex& v)> expected;
    };
    const CreaseCase cases[] = {
        {"none", {}, false, nullptr},
        {"one edge", {{0, 1}}, true, [d](const Face&, const Vertex& v) { return sign(v) * d; }},
        {"two at a corner",
         {{0, 1}, {0, 2}},
         true,
         [d, h](const Face& f, const Vertex& v) {
             if (v.x < 0 && v.y < 0 && v.z < 0) {
                 if (f.normal.z < -0.5f)
                     return Point3D(f.normal);
                 return Point3D(-h, -h, 0);
             }
             return sign(v) * d;
         }},
        {"all",
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}},
         true,
         [](const Face& f, const Vertex&) { return f.normal; }},
    };
    for (const CreaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr s = newMesh();
        zarn::test::buildCube(*s);
        for (const auto& pair : c.creased) {
            Edge* e = edgeJoining(*s, s->vertices[pair.first], s->vertices[pair.second]);
            ASSERT_NE(e, nullptr);
            e->flags |= ElementFlags::Crease;
        }
        s->recompute(true, false, 1);
        if (!c.built) {
            EXPECT_EQ(s->cornerNormals.count, 0);
            continue;
        }
        ASSERT_EQ(s->cornerNormals.count, 6);
        for (int i = 0; i < 6; ++i) {
            const Face& f = *s->faces[i];
            ASSERT_EQ(s->cornerNormals[i].count, 4);
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(i * 10 + k);
                EXPECT_TRUE(pointNear(s->cornerNormals[i][k], c.expected(f, *f.corners[k].vertex), 1e-5f));
            }
        }
    }
}

// Over a block of a bumpy grid, recomputeForFaces gives the listed faces and
// the vertices inside the block what a full recompute gives them; the
// vertices on the block's border keep their normals. The visit stamp
// advances by 3 (normals in a smooth mode) or 1.
TEST(InnerShapeRecompute, ForFacesMatchesAFullRecomputeOnTheFacesItCovers)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, 4, 4);
    for (int i = 0; i < s->vertices.count; ++i)
        s->vertices[i]->z = 0.1f * float((i * 7) % 5);
    s->recompute(true, false, 1);
    std::vector<Point3D> faceNormals, vertexNormals;
    for (int i = 0; i < s->faces.count; ++i)
        faceNormals.push_back(s->faces[i]->normal);
    for (int i = 0; i < s->vertices.count; ++i)
        vertexNormals.push_back(s->vertices[i]->normal);

    const Point3D sentinel(7, 7, 7);
    for (int i = 0; i < s->vertices.count; ++i)
        s->vertices[i]->normal = sentinel;
    for (int i = 0; i < s->faces.count; ++i)
        s->faces[i]->normal = Point3D();
    const int block[] = {5, 6, 9, 10}; // cells (1,1) (2,1) (1,2) (2,2)
    Array<Face*> list;
    for (int i : block)
        list.append(s->faces[i]);

    const int32_t before = visitStamp;
    s->recomputeForFaces(list, true, false, 1);
    EXPECT_EQ(visitStamp, before + 3);

    for (int i : block)
        EXPECT_TRUE(pointNear(s->faces[i]->normal, faceNormals[size_t(i)], 1e-5f));
    EXPECT_EQ(s->faces[0]->normal.z, 0.0f);
    for (int j = 0; j <= 4; ++j) {
        for (int i = 0; i <= 4; ++i) {
            SCOPED_TRACE(j * 5 + i);
            const Vertex& v = *s->vertices[j * 5 + i];
            if (i == 2 && j == 2)
                EXPECT_TRUE(pointNear(v.normal, vertexNormals[12], 1e-5f));
            else
                EXPECT_TRUE(pointNear(v.normal, sentinel, 1e-5f));
        }
    }

    const int32_t flat = visitStamp;
    s->recomputeForFaces(list, true, false, 0);
    EXPECT_EQ(visitStamp, flat + 1);
    s->recomputeForFaces(Array<Face*>(), true, false, 1);
    EXPECT_EQ(visitStamp, flat + 4);
}

// Level vertices move to their stencil sum plus displacement; vertices
// without a stencil keep their positions.
TEST(InnerShapeRecompute, StencilPositions)
{
    MeshPtr s = newMesh();
    Vertex* a = s->addVertex(0, 0, 0);
    Vertex* b = s->addVertex(2, 0, 0);
    Vertex* c = s->addVertex(0, 0, 4);
    Vertex* level = s->addVertex(9, 9, 9);
    Vertex* expanded = s->addVertex(9, 9, 9);
    Vertex* source = s->addVertex(0, 0, 0);

    level->stencil.append(StencilEntry(a, 0.5f, StencilKind::Source));
    level->stencil.append(StencilEntry(b, 0.5f, StencilKind::Source));
    level->setDisplacement(Point3D(0, 1, 0));

    source->stencil.append(StencilEntry(c, 1.0f, StencilKind::Source));
    expanded->stencil.append(StencilEntry(source, 0.25f, StencilKind::FacePoint));

    Face* f = s->addFace(arrayOf<Vertex*>({a, b, level}));
    ASSERT_NE(f, nullptr);

    struct Run {
        const char* name;
        std::function<void()> recompute;
    };
    const Run runs[] = {
        {"whole mesh", [&] { s->recompute(false, true, 0); }},
        {"faces", [&] { s->recomputeForFaces(arrayOf<Face*>({f}), false, true, 0); }},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        level->x = level->y = level->z = 9;
        run.recompute();
        EXPECT_TRUE(pointNear(*level, 1, 1, 0, 1e-5f));
        EXPECT_TRUE(pointNear(*a, 0, 0, 0, 1e-5f));
        EXPECT_TRUE(pointNear(*b, 2, 0, 0, 1e-5f));
    }
    s->recompute(false, true, 0);
    EXPECT_TRUE(pointNear(*expanded, 0, 0, 1, 1e-5f));
    EXPECT_TRUE(pointNear(*c, 0, 0, 4, 1e-5f));
    EXPECT_TRUE(pointNear(*source, 0, 0, 4, 1e-5f));
}

// Positions with normals in a flat mode leave the vertex normals alone.
TEST(InnerShapeRecompute, FlatModeWithPositionsKeepsVertexNormals)
{
    MeshPtr s = newMesh();
    zarn::test::buildCube(*s);
    s->vertices[3]->normal = Point3D(0, 0, 1);
    s->recompute(true, true, 0);
    EXPECT_TRUE(pointNear(s->vertices[3]->normal, 0, 0, 1, 1e-5f));
    EXPECT_TRUE(pointNear(*s->vertices[7], 1, 1, 1, 1e-5f));
}

// Around the centre of a fan, creased spokes split the faces into fans; a
// single creased spoke does not.
TEST(InnerShapeRecompute, SmoothingFansAroundAVertex)
{
    struct FanCase {
        std::vector<int> creasedSpokes; // rim indices
        int fanOfFirstFace;
    };
    const FanCase cases[] = {{{}, 6}, {{1}, 6}, {{1, 4}, 3}, {{1, 2}, 1}};
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.fanOfFirstFace);
        MeshPtr s = newMesh();
        zarn::test::buildFan(*s, 6);
        Vertex* centre = s->vertices[0];
        for (int rim : c.creasedSpokes)
            edgeJoining(*s, centre, s->vertices[rim])->flags |= ElementFlags::Crease;
        Face* first = nullptr;
        for (int i = 0; i < s->faces.count && !first; ++i) {
            const Face* f = s->faces[i];
            bool hasRim1 = false, hasRim2 = false;
            for (int k = 0; k < 3; ++k) {
                hasRim1 = hasRim1 || f->corners[k].vertex == s->vertices[1];
                hasRim2 = hasRim2 || f->corners[k].vertex == s->vertices[2];
            }
            if (hasRim1 && hasRim2)
                first = s->faces[i];
        }
        ASSERT_NE(first, nullptr);
        Array<Face*> fan;
        collectSmoothingFan(centre, first, fan);
        EXPECT_EQ(fan.count, c.fanOfFirstFace);
        EXPECT_EQ(fan[0], first);
    }
}

// On creased meshes every corner's normal is its smoothing fan's: the lone
// face's own, else the normalised sum, whichever way the build finds the fan
// (vertices away from creases join faces by their shared edges, the rest walk)
// and whichever face an update walks it from.
TEST(InnerShapeRecompute, CornerNormalsAreTheirFansNormals)
{
    struct FanMeshCase {
        const char* name;
        std::function<void(InnerShape&)> build;
        std::pair<int, int> creased; // vertex indices
    };
    auto bumpy = [](InnerShape& s) {
        for (int i = 0; i < s.vertices.count; ++i)
            s.vertices[i]->z += 0.1f * float((i * 7) % 5);
    };
    const FanMeshCase cases[] = {
        {"bumpy grid",
         [&](InnerShape& s) {
             zarn::test::buildGrid(s, 4, 4);
             bumpy(s);
         },
         {6, 7}},
        {"torus", [](InnerShape& s) { zarn::test::buildTorus(s, 6, 4); }, {0, 1}},
        {"two fans meeting at a vertex",
         [&](InnerShape& s) {
             const float at[][3] = {{0, 0, 0},     {1, 0, 0},   {1, 1, 0.3f}, {0, 1, 0},
                                    {-1, 0, 0.5f}, {-1, -1, 0}, {0, -1, 0.2f}};
             for (const auto& p : at)
                 s.addVertex(p[0], p[1], p[2]);
             for (const auto& f : {std::vector<int>{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 6}})
                 s.addFace(arrayOf<int>({f[0], f[1], f[2]}));
         },
         {1, 2}},
        {"pole of twenty faces",
         [&](InnerShape& s) {
             zarn::test::buildFan(s, 20);
             bumpy(s);
         },
         {1, 2}},
        {"vertex twice on a face", [](InnerShape& s) { zarn::test::buildKeyholeFace(s); }, {0, 1}},
        {"face with a hole", [](InnerShape& s) { zarn::test::buildFaceWithHole(s); }, {0, 1}},
    };
    for (const FanMeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr s = newMesh();
        c.build(*s);
        Edge* creased = edgeJoining(*s, c.creased.first, c.creased.second);
        ASSERT_NE(creased, nullptr);
        creased->flags |= ElementFlags::Crease;
        s->recompute(true, false, 1);
        ASSERT_EQ(s->cornerNormals.count, s->faces.count);
        for (int i = 0; i < s->faces.count; ++i) {
            Face* f = s->faces[i];
            for (int k = 0; k < f->corners.count; ++k) {
                Vertex* v = f->corners[k].vertex;
                bool again = false;
                for (int j = 0; j < k; ++j)
                    again = again || f->corners[j].vertex == v;
                if (again)
                    continue;
                Array<Face*> fan;
                collectSmoothingFan(v, f, fan);
                Point3D want = f->normal;
                if (fan.count > 1) {
                    want = Point3D();
                    for (int j = 0; j < fan.count; ++j)
                        want = want + fan[j]->normal;
                    want = normalized(want);
                }
                SCOPED_TRACE(i * 100 + k);
                EXPECT_TRUE(pointNear(s->cornerNormals[i][k], want, 1e-5f));
            }
        }
        // an update listing every face, in any order and some twice, redoes
        // every corner as the build does
        std::mt19937 random(3);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            Array<Face*> list;
            for (int i = 0; i < s->faces.count; ++i)
                list.append(s->faces[i]);
            std::shuffle(list.data, list.data + list.count, random);
            for (int twice = 0; twice < round; ++twice)
                list.append(list[int(random() % unsigned(list.count))]);
            for (int i = 0; i < s->cornerNormals.count; ++i)
                for (int k = 0; k < s->cornerNormals[i].count; ++k)
                    s->cornerNormals[i][k] = Float3{9.0f, 9.0f, 9.0f};
            s->updateCornerNormals(list);
            EXPECT_TRUE(zarn::test::cornerNormalsAsWholeBuild(*s, 0.0f));
        }
    }
}

// A mesh that keeps the basis finds by itself what changed since it, with
// none of it listed: a crease set or cleared, a face moved out of order, a
// face replaced by a new one with only a neighbour listed. Each time the
// corner normals equal a whole build's exactly.
TEST(InnerShapeRecompute, RefreshFindsWhatChangedSinceTheBasis)
{
    auto firstEdge = [](InnerShape& s, bool creased) {
        for (int i = 0; i < s.edges.count; ++i)
            if (((s.edges[i]->flags & ElementFlags::Crease) != 0) == creased)
                return s.edges[i];
        return static_cast<Edge*>(nullptr);
    };
    struct Change {
        const char* name;
        std::function<void(InnerShape&, Array<Face*>&)> apply;
    };
    const Change changes[] = {
        {"crease set", [&](InnerShape& s, Array<Face*>&) { firstEdge(s, false)->flags |= ElementFlags::Crease; }},
        {"crease cleared",
         [&](InnerShape& s, Array<Face*>&) {
             Edge* e = firstEdge(s, true);
             e->flags = uint16_t(e->flags & ~ElementFlags::Crease);
         }},
        {"face moved behind the others",
         [](InnerShape& s, Array<Face*>&) {
             Face* first = s.faces[0];
             for (int i = 1; i < s.faces.count; ++i)
                 s.faces[i - 1] = s.faces[i];
             s.faces[s.faces.count - 1] = first;
             s.numberElements();
         }},
        {"face replaced",
         [](InnerShape& s, Array<Face*>& listed) {
             Face* old = s.faces[12];
             Array<Vertex*> corners;
             for (int k = 0; k < old->corners.count; ++k)
                 corners.append(old->corners[k].vertex);
             s.faces.removeValue(old);
             old->release();
             ASSERT_NE(s.addFace(corners), nullptr);
             s.rebuildTopology(true);
             // a neighbour across its first edge
             const Face* added = s.faces[s.faces.count - 1];
             const Array<Face*>& across = added->corners[0].edge->faces;
             for (int i = 0; i < across.count; ++i)
                 if (across[i] != added)
                     listed.append(across[i]);
             ASSERT_EQ(listed.count, 1);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        MeshPtr s = newMesh();
        zarn::test::buildTorus(*s, 8, 6);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> d(-0.1f, 0.1f);
        for (int i = 0; i < s->vertices.count; ++i) {
            const Point3D p = zarn::test::randomPoint(random, d);
            s->vertices[i]->x += p.x;
            s->vertices[i]->y += p.y;
            s->vertices[i]->z += p.z;
        }
        for (int i = 0; i < s->edges.count; i += 3)
            s->edges[i]->flags |= ElementFlags::Crease;
        s->keepsCornerNormalsBasis = true;
        s->recompute(true, false, 1);
        Array<Face*> listed;
        change.apply(*s, listed);
        s->refreshCornerNormals(listed);
        EXPECT_TRUE(zarn::test::cornerNormalsAsWholeBuild(*s, 0.0f));
    }
}
