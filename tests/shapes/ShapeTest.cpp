#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/shapes/LevelChecks.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::expectHiddenFlagsFollowTheBase;

namespace {

// Restores a live option value at the end of a test.
template <class T>
struct OptionGuard {
    T& option;
    T saved;
    explicit OptionGuard(T& o) : option(o), saved(o) {}
    ~OptionGuard() { option = saved; }
};

void expectSameNormals(const InnerShape& a, const InnerShape& b, float tolerance = 1e-5f)
{
    ASSERT_EQ(a.vertices.count, b.vertices.count);
    for (int i = 0; i < a.vertices.count; ++i) {
        const Point3D& p = a.vertices.data[i]->normal;
        const Point3D& q = b.vertices.data[i]->normal;
        ASSERT_NEAR(p.x, q.x, tolerance) << "vertex " << i;
        ASSERT_NEAR(p.y, q.y, tolerance) << "vertex " << i;
        ASSERT_NEAR(p.z, q.z, tolerance) << "vertex " << i;
    }
    for (int i = 0; i < a.faces.count; ++i) {
        const Point3D& p = a.faces.data[i]->normal;
        const Point3D& q = b.faces.data[i]->normal;
        ASSERT_NEAR(p.x, q.x, tolerance) << "face " << i;
        ASSERT_NEAR(p.y, q.y, tolerance) << "face " << i;
        ASSERT_NEAR(p.z, q.z, tolerance) << "face " << i;
    }
}

template <class T>
bool inFreeList(T* object)
{
    return ObjectPool<T>::shared.freeList.indexOf(object) >= 0;
}

} // namespace

TEST(Shape, NewShape)
{
    ShapePtr shape = newShape();
    EXPECT_EQ(shape->subdivision.currentLevel, 0);
    EXPECT_EQ(shape->subdivision.levelCount(), 1);
    EXPECT_EQ(shape->subdivision.owner, shape.get());
    EXPECT_EQ(shape->subdivision.base->mesh, shape.get());
    EXPECT_EQ(shape->currentLevelMesh(), shape.get());
    Array<InnerShape*> meshes;
    shape->collectLevelMeshes(meshes);
    ASSERT_EQ(meshes.count, 1);
    EXPECT_EQ(meshes.data[0], shape.get());
    EXPECT_EQ(shape->toggleLevel, 1);
    EXPECT_EQ(shape->mirrorType, 0);
    EXPECT_EQ(shape->mirroredInstance, nullptr);
    EXPECT_FALSE(shape->coarseDraw);
    EXPECT_EQ(shape->shapeKind(), 1);
    EXPECT_FALSE(shape->isInnerShape());
    EXPECT_FALSE(shape->display & DisplayFlags::QuadLevel);
}

TEST(Shape, ClearTearsDownTheLevels)
{
    ShapePtr cube = makeCube();
    cube->setSubdivisionLevel(2);
    cube->toggleLevel = 3;
    cube->display |= DisplayFlags::Symmetry;
    InnerShape* level1 = cube->subdivision.levelMesh(1);
    InnerShape* level2 = cube->subdivision.levelMesh(2);
    Vertex* baseVertex = cube->vertices.data[0];
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube.get(), false);
    cube->mirroredInstance = instance;
    const int revision = cube->revision;

    cube->clear();

    EXPECT_EQ(cube->revision, revision + 2);
    EXPECT_EQ(cube->vertices.count, 0);
    EXPECT_EQ(cube->faces.count, 0);
    EXPECT_EQ(cube->subdivision.levelCount(), 0);
    EXPECT_EQ(cube->subdivision.base, nullptr);
    EXPECT_EQ(cube->subdivision.currentLevel, 0);
    EXPECT_EQ(cube->subdivision.faceCopies.count, 0);
    EXPECT_EQ(cube->currentLevelMesh(), cube.get());
    Array<InnerShape*> meshes;
    cube->collectLevelMeshes(meshes);
    ASSERT_EQ(meshes.count, 1);
    EXPECT_EQ(meshes.data[0], cube.get());
    EXPECT_TRUE(inFreeList(level1));
    EXPECT_TRUE(inFreeList(level2));
    EXPECT_FALSE(level2->flags & ElementFlags::InUse);
    EXPECT_TRUE(inFreeList(baseVertex));
    EXPECT_EQ(cube->mirroredInstance, nullptr);
    EXPECT_TRUE(inFreeList(instance));
    EXPECT_EQ(cube->toggleLevel, 3);
    EXPECT_TRUE(cube->display & DisplayFlags::Symmetry);

    // level operations on the cleared shape touch nothing
    cube->subdivide();
    cube->unsubdivide();
    cube->setSubdivisionLevel(2);
    cube->recompute(true, true, -1);
    cube->refreshAfterEdit();
    EXPECT_EQ(cube->subdivision.levelCount(), 0);
    EXPECT_EQ(cube->subdivision.currentLevel, 0);
}

TEST(Shape, Release)
{
    // from the pool: back on its free list with its level meshes
    Shape* pooled = makeCube().release();
    pooled->subdivide();
    InnerShape* level = pooled->subdivision.levelMesh(1);
    pooled->release();
    EXPECT_TRUE(inFreeList(pooled));
    EXPECT_TRUE(inFreeList(level));
    EXPECT_FALSE(pooled->flags & ElementFlags::InUse);

    // not from the pool: only cleared
    alignas(Shape) unsigned char storage[sizeof(Shape)];
    std::memset(storage, 0, sizeof storage);
    Shape* local = new (storage) Shape();
    {
        MeshBuilder b(*local);
        b.vertex(0, 0, 0);
        b.vertex(1, 0, 0);
        b.vertex(0, 1, 0);
        b.face({0, 1, 2});
        b.finish();
    }
    local->subdivide();
    const int freeShapes = ObjectPool<Shape>::shared.freeList.count;
    local->release();
    EXPECT_EQ(ObjectPool<Shape>::shared.freeList.count, freeShapes);
    EXPECT_FALSE(inFreeList(local));
    EXPECT_EQ(local->vertices.count, 0);
    EXPECT_EQ(local->subdivision.levelCount(), 0);
    local->~Shape();
}

// Mode x displayed level x "Smooth Shade At SubD Level": the shape keeps the
// mode it was given, its level meshes get the effective mode.
TEST(Shape, SetShadeMode)
{
    OptionGuard<int32_t> guard(smoothShadeAtSubdivisionLevel);
    struct Case {
        int mode;
        int displayed;
        int smoothAt;
        int levelMode;
    };
    const Case cases[] = {
        {2, 2, 1, 2}, {0, 1, 1, 1}, {0, 1, 0, 0}, {0, 1, 2, 0}, {0, 2, 2, 1}, {0, 0, 1, 0}, {1, 0, 0, 1}, {4, 2, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", level " << c.displayed << ", option " << c.smoothAt);
        smoothShadeAtSubdivisionLevel = c.smoothAt;
        ShapePtr cube = makeCube();
        cube->setSubdivisionLevel(2);
        cube->setSubdivisionLevel(c.displayed);
        cube->setShadeMode(3);
        cube->setShadeMode(c.mode);

        EXPECT_EQ(cube->shadeMode(), c.mode);
        EXPECT_EQ((cube->display & DisplayFlags::PreviousShadeModeMask) >> 11, 3);
        for (int L = 1; L <= 2; ++L)
            EXPECT_EQ(cube->subdivision.levelMesh(L)->shadeMode(), c.levelMode) << "level " << L;
        EXPECT_EQ(cube->effectiveShadeMode(), c.displayed > 0 ? c.levelMode : c.mode);

        // the recompute ran in the effective mode: vertex normals only when shaded smooth
        if (c.displayed > 0) {
            const bool smooth = c.levelMode >= 1 && c.levelMode <= 3;
            const Point3D& n = cube->currentLevelMesh()->vertices.data[0]->normal;
            EXPECT_EQ(length(n) > 0.5, smooth);
        }
    }
}

TEST(Shape, LevelStepping)
{
    OptionGuard<int32_t> guard(maxSubdivisionLevel);
    maxSubdivisionLevel = 3;
    ShapePtr cube = makeCube();

    cube->setSubdivisionLevel(5);
    EXPECT_EQ(cube->subdivision.currentLevel, 3);
    EXPECT_EQ(cube->subdivision.levelCount(), 4);
    cube->subdivide();
    EXPECT_EQ(cube->subdivision.currentLevel, 3);
    EXPECT_EQ(cube->subdivision.levelCount(), 4);

    cube->setSubdivisionLevel(1);
    EXPECT_EQ(cube->subdivision.currentLevel, 1);
    EXPECT_EQ(cube->subdivision.levelCount(), 4);
    cube->unsubdivide();
    cube->unsubdivide();
    EXPECT_EQ(cube->subdivision.currentLevel, 0);
    EXPECT_EQ(cube->currentLevelMesh(), cube.get());

    // lowering the maximum below the displayed level stops further steps up
    cube->setSubdivisionLevel(3);
    maxSubdivisionLevel = 2;
    cube->subdivide();
    EXPECT_EQ(cube->subdivision.currentLevel, 3);
    EXPECT_TRUE(checkLevels(*cube));
}

// Each edit at level 2 leaves the levels equal to a fresh build of the
// edited base, with hidden flags following the base.
TEST(Shape, EditsRefreshTheLevels)
{
    struct Case {
        const char* name;
        std::function<void(Shape&)> edit;
    };
    const Case cases[] = {
        {"delete a face",
         [](Shape& s) {
             Array<Face*> list;
             list.append(s.faces.data[0]);
             s.deleteFaces(list);
         }},
        {"delete a vertex",
         [](Shape& s) {
             Array<Vertex*> list;
             list.append(s.vertices.data[7]);
             s.deleteVertices(list);
         }},
        {"delete an edge",
         [](Shape& s) {
             Array<Edge*> list;
             list.append(findEdge(s, 0, 1));
             s.deleteEdges(list);
         }},
        {"append a polygon",
         [](Shape& s) {
             Array<Face*> list;
             list.append(s.faces.data[0]);
             s.deleteFaces(list);
             Array<Vertex*> cycle;
             for (int i : {0, 2, 3, 1})
                 cycle.append(s.vertices.data[i]);
             s.appendPolygon(cycle);
         }},
        {"bridge two faces", [](Shape& s) { s.bridgeFaces(s.faces.data[0], s.faces.data[1]); }},
        {"triangulate", [](Shape& s) { s.triangulate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr cube = makeCube();
        cube->faces.data[3]->flags |= ElementFlags::Hidden;
        cube->setSubdivisionLevel(2);
        const int revision = cube->revision;
        c.edit(*cube);
        ASSERT_GT(cube->revision, revision);
        EXPECT_EQ(cube->subdivision.currentLevel, 2);
        EXPECT_TRUE(checkLevels(*cube));
        expectHiddenFlagsFollowTheBase(*cube);

        ShapePtr fresh = makeCube();
        fresh->faces.data[3]->flags |= ElementFlags::Hidden;
        c.edit(*fresh);
        fresh->setSubdivisionLevel(2);
        EXPECT_TRUE(zarn::test::sameLevelSurface(*cube, *fresh, 1e-5f, true));
        expectSameNormals(*cube, *fresh);
    }
}

TEST(Shape, PropagateHiddenFlags)
{
    const uint16_t H = ElementFlags::Hidden;
    ShapePtr grid = makeGrid(3, 3); // vertex (i, j) = 4 j + i
    grid->setSubdivisionLevel(2);
    grid->vertices.data[5]->flags |= H; // (1, 1): hides the four faces around it
    grid->faces.data[8]->flags |= H;    // stays hidden although none of its corners is
    grid->propagateHiddenFlags();

    int hiddenFaces = 0;
    for (int i = 0; i < grid->faces.count; ++i)
        hiddenFaces += (grid->faces.data[i]->flags & H) != 0;
    EXPECT_EQ(hiddenFaces, 5);
    EXPECT_TRUE(grid->faces.data[8]->flags & H);
    for (int k = 0; k < grid->edges.count; ++k) {
        const Edge* e = grid->edges.data[k];
        bool all = true;
        for (int j = 0; j < e->faces.count; ++j)
            all = all && (e->faces.data[j]->flags & H);
        EXPECT_EQ((e->flags & H) != 0, all) << "edge " << k;
    }
    for (int i = 0; i < grid->vertices.count; ++i) {
        bool allEdgesHidden = true;
        for (int k = 0; k < grid->edges.count; ++k) {
            const Edge* e = grid->edges.data[k];
            if (e->start == grid->vertices.data[i] || e->end == grid->vertices.data[i])
                allEdgesHidden = allEdgesHidden && (e->flags & H);
        }
        EXPECT_EQ((grid->vertices.data[i]->flags & H) != 0, allEdgesHidden) << "vertex " << i;
    }
    expectHiddenFlagsFollowTheBase(*grid);

    // the levels follow when the base shows again, and a cached level
    // follows when it is shown again (the refresh gives each level the bits
    // that changed since it last gave them)
    for (int i = 0; i < grid->faces.count; ++i)
        grid->faces.data[i]->flags &= uint16_t(~H);
    for (int k = 0; k < grid->edges.count; ++k)
        grid->edges.data[k]->flags &= uint16_t(~H);
    grid->vertices.data[5]->flags &= uint16_t(~H);
    grid->unsubdivide();
    grid->propagateHiddenFlags();
    expectHiddenFlagsFollowTheBase(*grid);
    grid->faces.data[0]->flags |= H;
    grid->propagateHiddenFlags();
    grid->subdivide();
    ASSERT_EQ(grid->subdivision.currentLevel, 2);
    expectHiddenFlagsFollowTheBase(*grid);
    EXPECT_TRUE(grid->vertices.data[0]->flags & H);
    EXPECT_FALSE(grid->vertices.data[5]->flags & H);

    // a shape without faces is left alone
    ShapePtr chain = newShape();
    MeshBuilder b(*chain);
    b.vertex(0, 0, 0);
    b.vertex(1, 0, 0);
    b.edge(chain->vertices.data[0], chain->vertices.data[1]);
    b.finish();
    chain->vertices.data[0]->flags |= H;
    chain->propagateHiddenFlags();
    EXPECT_FALSE(chain->edges.data[0]->flags & H);
    EXPECT_TRUE(chain->vertices.data[0]->flags & H);
    EXPECT_FALSE(chain->vertices.data[1]->flags & H);
}

TEST(Shape, PropagateTexCoords)
{
    Material material;
    ShapePtr quad = makeGrid(1, 1);
    Face* face = quad->faces.data[0];
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
        face->corners.data[c].u = uv[c][0];
        face->corners.data[c].v = uv[c][1];
    }
    face->material = &material;
    quad->setSubdivisionLevel(2);

    // child 0 on level 1, and child 0 of that child on level 2
    const Face* child = quad->subdivision.levelMesh(1)->faces.data[0];
    const Face* grandchild = quad->subdivision.levelMesh(2)->faces.data[0];
    const float expected1[4][2] = {{0.5f, 0.5f}, {0.5f, 0}, {1, 0}, {1, 0.5f}};
    const float expected2[4][2] = {{0.75f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0}, {0.75f, 0}};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FLOAT_EQ(child->corners.data[c].u, expected1[c][0]);
        EXPECT_FLOAT_EQ(child->corners.data[c].v, expected1[c][1]);
        EXPECT_FLOAT_EQ(child->corners.data[c].w, 0.0f);
        EXPECT_FLOAT_EQ(grandchild->corners.data[c].u, expected2[c][0]);
        EXPECT_FLOAT_EQ(grandchild->corners.data[c].v, expected2[c][1]);
    }
    for (int L = 1; L <= 2; ++L)
        for (int i = 0; i < quad->subdivision.levelMesh(L)->faces.count; ++i)
            EXPECT_EQ(quad->subdivision.levelMesh(L)->faces.data[i]->material, &material);

    // texturing off leaves the coordinates alone
    quad->setTextureDisplay(false);
    EXPECT_FALSE(quad->display & DisplayFlags::Textured);
    EXPECT_FALSE(quad->subdivision.levelMesh(2)->display & DisplayFlags::Textured);
    EXPECT_FLOAT_EQ(child->corners.data[1].u, 0.5f);
    quad->setTextureDisplay(true);
    EXPECT_TRUE(quad->subdivision.levelMesh(1)->display & DisplayFlags::Textured);
}

// Three quads in a row along x, symmetric about x = 0: x from -3 to 3, z
// from 0 to 2; the outer two each with a square hole.
static ShapePtr rowWithHoles()
{
    ShapePtr row = newShape();
    MeshBuilder b(*row);
    for (float z : {0.0f, 2.0f})
        for (float x : {-3.0f, -1.0f, 1.0f, 3.0f})
            b.vertex(x, 0.0f, z);
    for (float a : {-2.5f, 1.5f}) {
        b.vertex(a, 0.0f, 0.5f);
        b.vertex(a + 1.0f, 0.0f, 0.5f);
        b.vertex(a + 1.0f, 0.0f, 1.5f);
        b.vertex(a, 0.0f, 1.5f);
    }
    b.face({0, 4, 5, 1}, {{8, 9, 10, 11}});
    b.face({1, 5, 6, 2});
    b.face({2, 6, 7, 3}, {{12, 13, 14, 15}});
    b.finish();
    return row;
}

// Faces with holes: texture coordinates planar in x and z reach the level
// faces from the triangles between the contours, so every level corner maps
// into the face and none into a hole, and a corner on a contour vertex keeps
// that vertex's coordinates.
TEST(Shape, PropagateTexCoordsAroundHoles)
{
    ShapePtr row = rowWithHoles();
    for (int i = 0; i < row->faces.count; ++i)
        forEachCorner(*row->faces.data[i], [](const FaceCorner& c) {
            const_cast<FaceCorner&>(c).u = c.vertex->x;
            const_cast<FaceCorner&>(c).v = c.vertex->z;
        });
    row->setSubdivisionLevel(2);
    row->setTextureDisplay(true);

    for (int L = 1; L <= 2; ++L) {
        const InnerShape* mesh = row->subdivision.levelMesh(L);
        for (int i = 0; i < mesh->faces.count; ++i)
            for (int c = 0; c < 4; ++c) {
                const FaceCorner& k = mesh->faces.data[i]->corners.data[c];
                const bool inHole =
                    std::fabs(std::fabs(k.u) - 2.0f) < 0.5f - 1e-5f && std::fabs(k.v - 1.0f) < 0.5f - 1e-5f;
                ASSERT_TRUE(std::fabs(k.u) <= 3.0f && k.v >= 0.0f && k.v <= 2.0f && !inHole)
                    << "level " << L << " face " << i << " corner " << c << " at (" << k.u << ", " << k.v << ")";
            }
    }
    const InnerShape* one = row->subdivision.levelMesh(1);
    for (int i = 0; i < row->vertices.count; ++i) {
        const Vertex* base = row->vertices.data[i];
        const Vertex* level = row->subdivision.levelVertex(row->vertices.data[i], 1);
        for (int f = 0; f < one->faces.count; ++f)
            for (int c = 0; c < 4; ++c)
                if (one->faces.data[f]->corners.data[c].vertex == level) {
                    EXPECT_FLOAT_EQ(one->faces.data[f]->corners.data[c].u, base->x) << "vertex " << i;
                    EXPECT_FLOAT_EQ(one->faces.data[f]->corners.data[c].v, base->z) << "vertex " << i;
                }
    }
}

// Faces with holes paired across x = 0 are divided each from its own corner
// order, so their level children need not mirror each other; the level
// vertices that do get partners get the right ones: the vertex point of a
// base vertex pairs with that of the base vertex's partner, on every level.
TEST(Shape, SymmetryReachesTheLevelsOfFacesWithHoles)
{
    ShapePtr row = rowWithHoles();
    row->display |= DisplayFlags::Symmetry;
    row->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    ASSERT_EQ(row->faces.data[0]->mirror, row->faces.data[2]);
    row->setSubdivisionLevel(2);

    for (int L = 1; L <= 2; ++L)
        for (int i = 0; i < row->vertices.count; ++i) {
            Vertex* base = row->vertices.data[i];
            ASSERT_NE(base->mirror, nullptr) << "base vertex " << i;
            const Vertex* partner = row->subdivision.levelVertex(base, L)->mirror;
            if (partner) {
                EXPECT_EQ(partner, row->subdivision.levelVertex(base->mirror, L))
                    << "level " << L << " base vertex " << i;
            }
        }
}

// A grid symmetric about x = 0 whose faces and vertices are paired by hand;
// after the level refresh every level vertex and face has its mirror image as
// partner, on every level.
TEST(Shape, SymmetryReachesTheLevels)
{
    ShapePtr grid = makeGrid(4, 2); // x from 0 to 4, shifted to -2 .. 2 below
    for (int i = 0; i < grid->vertices.count; ++i) {
        grid->vertices.data[i]->x -= 2.0f;
        grid->vertices.data[i]->z = 0.1f * float(i % 3); // not flat, still symmetric per column pair
    }
    // vertex (i, j) mirrors (4 - i, j); face (i, j) mirrors (3 - i, j)
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 4; ++i) {
            Vertex* v = grid->vertices.data[j * 5 + i];
            Vertex* m = grid->vertices.data[j * 5 + 4 - i];
            m->z = v->z;
            v->mirror = m;
        }
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i)
            grid->faces.data[j * 4 + i]->mirror = grid->faces.data[j * 4 + 3 - i];
    grid->display |= DisplayFlags::Symmetry;
    grid->setSubdivisionLevel(3);

    for (int L = 1; L <= 3; ++L) {
        SCOPED_TRACE(L);
        const InnerShape* mesh = grid->subdivision.levelMesh(L);
        EXPECT_TRUE(mesh->display & DisplayFlags::Symmetry);
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            ASSERT_NE(v->mirror, nullptr) << "vertex " << i;
            ASSERT_NEAR(v->mirror->x, -v->x, 1e-5f) << "vertex " << i;
            ASSERT_NEAR(v->mirror->y, v->y, 1e-5f) << "vertex " << i;
            ASSERT_NEAR(v->mirror->z, v->z, 1e-5f) << "vertex " << i;
            ASSERT_EQ(v->mirror->mirror, v);
        }
        for (int i = 0; i < mesh->faces.count; ++i) {
            const Face* f = mesh->faces.data[i];
            ASSERT_NE(f->mirror, nullptr) << "face " << i;
            const Point3D a = f->centroid();
            const Point3D b = f->mirror->centroid();
            ASSERT_NEAR(b.x, -a.x, 1e-5f) << "face " << i;
            ASSERT_NEAR(b.y, a.y, 1e-5f) << "face " << i;
        }
    }

    // switching symmetry off clears the bit on the levels
    grid->display &= uint16_t(~DisplayFlags::Symmetry);
    grid->syncSymmetryToLevels();
    EXPECT_FALSE(grid->subdivision.levelMesh(2)->display & DisplayFlags::Symmetry);
}

// Moving one base vertex: the changed faces and their ring recompute the
// level positions exactly as a whole recompute does; an empty list
// recomputes everything. Level vertices on no face, of a lone vertex and of
// a wire edge, are recomputed with any list; so are the faces around the
// far end of a wire edge from the moved vertex, whose vertex point follows
// it where a second wire edge makes a crease of the two.
TEST(Shape, PartialRecomputeMatchesTheFullOne)
{
    struct Case {
        const char* name;
        bool collect;
        bool loose;  // a lone vertex and a wire edge beside the surface, moved too
        bool wired;  // a wire edge from the moved vertex across the surface
        bool around; // the faces around the moved vertex instead (as an undo finds them)
    };
    const Case cases[] = {{"changed faces of one vertex", true, false, false, false},
                          {"empty list", false, false, false, false},
                          {"changed faces, loose vertices moved too", true, true, false, false},
                          {"changed faces, a wire edge to a far corner", true, false, true, false},
                          {"faces around, a wire edge to a far corner", false, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr partial = newShape();
        buildCubeSphere(*partial, 4, 0.3f);
        ShapePtr full = newShape();
        buildCubeSphere(*full, 4, 0.3f);
        for (Shape* s : {partial.get(), full.get()}) {
            if (c.loose) {
                s->addVertex(2.0f, 0.0f, 0.0f);
                Array<Vertex*> wire;
                wire.append(s->addVertex(0.0f, 2.0f, 0.0f));
                wire.append(s->addVertex(0.0f, 3.0f, 0.0f));
                s->appendEdges(wire);
            }
            // two wire edges at the far corner make its vertex point follow both ends
            if (c.wired)
                s->appendEdges(arrayOf<Vertex*>({s->vertices.data[17], s->vertices.data[0], s->vertices.data[5]}));
            s->setSubdivisionLevel(2);
        }

        for (Shape* s : {partial.get(), full.get()}) {
            Vertex* v = s->vertices.data[17];
            v->x += 0.25f;
            v->y -= 0.125f;
            for (int i = 1; c.loose && i <= 3; ++i)
                s->vertices.data[s->vertices.count - i]->z += 0.5f;
        }
        partial->clearChangedFlags();
        if (c.collect) {
            partial->vertices.data[17]->flags |= ElementFlags::Changed;
            partial->collectChangedFaces();
            ASSERT_GT(partial->changedFaces.count, 0);
            ASSERT_LT(partial->changedFaces.count, partial->faces.count);
        } else {
            partial->changedFaces.clear();
        }
        if (c.around)
            partial->recomputeAroundFaces(Array<Face*>(), true, arrayOf<Vertex*>({partial->vertices.data[17]}));
        else
            partial->recomputeChanged(true, true, -1);
        full->recompute(true, true, -1);
        for (int L = 1; L <= 2; ++L)
            expectSamePositions(*partial->subdivision.levelMesh(L), *full->subdivision.levelMesh(L), 1e-6f);
    }
}

TEST(Shape, CollectChangedFacesAddsOneRing)
{
    ShapePtr grid = makeGrid(4, 4); // vertex (i, j) = 5 j + i, face (i, j) = 4 j + i
    grid->clearChangedFlags();
    grid->vertices.data[6]->flags |= ElementFlags::Changed; // (1, 1)
    grid->collectChangedFaces();
    ASSERT_EQ(grid->changedFaces.count, 9);
    const int firstRing[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grid->changedFaces.data[i], grid->faces.data[firstRing[i]]);
    for (int i = 4; i < 9; ++i) {
        const int index = grid->changedFaces.data[i]->index;
        EXPECT_TRUE(index % 4 <= 2 && index / 4 <= 2) << index;
    }

    // with symmetry on the partner's faces join
    grid->vertices.data[6]->mirror = grid->vertices.data[8]; // (3, 1)
    grid->display |= DisplayFlags::Symmetry;
    grid->clearChangedFlags();
    grid->vertices.data[6]->flags |= ElementFlags::Changed;
    grid->collectChangedFaces();
    EXPECT_EQ(grid->changedFaces.count, 12);

    // a moved hole corner changes its face
    ShapePtr holed = newShape();
    Face* face = zarn::test::buildFaceWithHole(*holed);
    holed->clearChangedFlags();
    holed->vertices.data[4]->flags |= ElementFlags::Changed;
    holed->collectChangedFaces();
    ASSERT_EQ(holed->changedFaces.count, 1);
    EXPECT_EQ(holed->changedFaces.data[0], face);
}

// More than half of the faces reversed rebuilds every level (cached levels
// included) keeping the displacement; exactly half takes the ordinary
// refresh, which trims the cache.
TEST(Shape, ReverseFacesThreshold)
{
    struct Case {
        int reversed;
        int levelCount;
    };
    const Case cases[] = {{4, 3}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reversed);
        ShapePtr cube = makeCube();
        cube->setSubdivisionLevel(2);
        cube->unsubdivide();
        // the face point of face 5, which is not reversed, carries displacement
        const Point3D lift(0, 0.3f, 0);
        cube->subdivision.levelMesh(1)->vertices.data[5]->setDisplacement(lift);
        Array<Face*> list;
        for (int i = 0; i < c.reversed; ++i)
            list.append(cube->faces.data[i]);
        cube->reverseFaces(list);
        EXPECT_EQ(cube->subdivision.levelCount(), c.levelCount);
        // found through the maps: a partial rebuild keeps the element but not its place
        Array<Face*> five;
        five.append(cube->faces.data[5]);
        Array<Face*> fiveChildren;
        cube->childFacesOnLevel(five, fiveChildren, 1);
        ASSERT_EQ(fiveChildren.count, 4);
        const Vertex* facePoint = fiveChildren.data[0]->corners.data[0].vertex;
        ASSERT_NE(facePoint->displacement, nullptr);
        EXPECT_FLOAT_EQ(facePoint->displacement->y, 0.3f);
        EXPECT_EQ(cube->subdivision.currentLevel, 1);
        EXPECT_TRUE(checkLevels(*cube));
        // the children follow their parent's new orientation
        for (int i = 0; i < cube->faces.count; ++i) {
            cube->faces.data[i]->computeNormal();
            const Point3D n = cube->faces.data[i]->normal;
            Array<Face*> one;
            one.append(cube->faces.data[i]);
            Array<Face*> children;
            cube->childFacesOnLevel(one, children, 1);
            ASSERT_EQ(children.count, 4);
            const Point3D m = children.data[0]->normal;
            EXPECT_GT(dot(n, m), 0.5f) << "face " << i;
        }
    }
}

TEST(Shape, FastDrawArrays)
{
    ShapePtr cube = makeCube();
    cube->setShadeMode(ShadeMode::Fast);
    EXPECT_EQ(cube->fastPositions.count, 0);
    cube->subdivide();
    const InnerShape* level = cube->currentLevelMesh();
    ASSERT_EQ(cube->fastPositions.count, 3 * level->vertices.count);
    ASSERT_EQ(cube->fastNormals.count, 3 * level->vertices.count);
    ASSERT_EQ(cube->fastQuadIndices.count, 4 * level->faces.count);
    for (int i = 0; i < level->faces.count; ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(cube->fastQuadIndices.data[4 * i + c], level->faces.data[i]->corners.data[c].vertex->index);
    for (int i = 0; i < level->vertices.count; ++i) {
        ASSERT_EQ(cube->fastPositions.data[3 * i + 1], level->vertices.data[i]->y);
        ASSERT_EQ(cube->fastNormals.data[3 * i + 2], level->vertices.data[i]->normal.z);
    }
    // a move followed by a recompute refreshes them
    cube->vertices.data[7]->x = 3.0f;
    cube->recompute(true, true, -1);
    const Vertex* corner = cube->subdivision.levelVertex(cube->vertices.data[7], 1);
    EXPECT_EQ(cube->fastPositions.data[3 * corner->index], corner->x);
}

TEST(Shape, VertexFaceListsReachEveryLevel)
{
    ShapePtr cube = makeCube();
    cube->setSubdivisionLevel(2);
    cube->unsubdivide();
    cube->buildVertexFaceLists();
    for (int L = 0; L <= 2; ++L) {
        SCOPED_TRACE(L);
        const InnerShape* mesh = cube->subdivision.levelMesh(L);
        int listed = 0;
        for (int i = 0; i < mesh->vertices.count; ++i)
            listed += mesh->facesAround(mesh->vertices.data[i]).count;
        EXPECT_EQ(listed, 4 * mesh->faces.count);
    }
    cube->freeVertexFaceLists();
    for (int L = 0; L <= 2; ++L) {
        const InnerShape* mesh = cube->subdivision.levelMesh(L);
        EXPECT_EQ(mesh->vertexFaces.capacity(), 0u);
        EXPECT_EQ(mesh->vertexFaceStart.capacity(), 0u);
    }
}
