/*
 * Checks single mesh elements: which flags construction leaves from used storage, what release and
 * reuse through the object pool keep or clear, and what the copying calls carry over. Further
 * tests compare the helpers that sort faces by key, solve a 3x3 system, place a vertex from its
 * stencil and average edge normals with values worked out by hand. The pool is static and outlives
 * a test, so the free list is measured against an earlier reading and the pool tests give their
 * objects back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Geometry.h"
#include "mesh/Vertex.h"

namespace {

// Storage for one T whose bytes are all 0xFF, as a recycled or fresh pool
// object may be.
template <class T>
struct DirtyStorage {
    // Placement new needs storage aligned for T, which a plain byte array does not promise. The
    // struct owns bytes alone, so a test has to call the destructor itself.
    alignas(T) unsigned char bytes[sizeof(T)];
    DirtyStorage() { std::memset(bytes, 0xFF, sizeof bytes); }
    void* get() { return bytes; }
};

TEST(Element, ConstructionKeepsOnlyPoolBitsOfTheStorage)
{
    {
        DirtyStorage<Point3D> s;
        Point3D* p = new (s.get()) Point3D(1, 2, 3);
        // The flags start as 0xFFFF here; the constructor lets the bits in 0xC180 stand and clears
        // the others.
        EXPECT_EQ(p->flags, 0xC180);
        EXPECT_EQ(p->index, 0);
        p->~Point3D();
    }
    {
        DirtyStorage<Vertex> s;
        Vertex* v = new (s.get()) Vertex(1, 2, 3);
        EXPECT_EQ(v->flags, 0xC180);
        v->~Vertex();
    }
    {
        DirtyStorage<Face> s;
        Face* f = new (s.get()) Face();
        EXPECT_EQ(f->flags, 0xC180);
        f->~Face();
    }
    {
        // an edge never comes out of construction marked as made by triangulation
        DirtyStorage<Edge> s;
        Edge* e = new (s.get()) Edge(nullptr, nullptr);
        // This is 0xC180 without the bit 0x0100: the edge's constructor clears one bit more than
        // those of point, vertex and face.
        EXPECT_EQ(e->flags, 0xC080);
        e->~Edge();
    }
}

TEST(Element, KindOfEachClass)
{
    Vertex v(0, 0, 0);
    Vertex w(1, 0, 0);
    Vertex u(0, 1, 0);
    Face f(&v, &w, &u);
    Edge e(&v, &w);
    ProxyVertex proxy(&v);
    Point3D p;
    struct Row {
        const char* name;
        const Geometry* object;
        int kind;
    } rows[] = {
        {"point", &p, 1}, {"vertex", &v, 0}, {"proxy", &proxy, 0}, {"edge", &e, 2}, {"face", &f, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The call goes through the Geometry base, so the derived class has to answer. Vertex and
        // proxy share kind 0, and isProxy tells them apart.
        EXPECT_EQ(row.object->kind(), row.kind);
    }
    EXPECT_FALSE(v.isProxy());
    EXPECT_TRUE(proxy.isProxy());
    EXPECT_EQ(proxy.source, &v);
    EXPECT_EQ(proxy.x, 0.0f);
}

TEST(Element, ReleasingTwicePutsAnObjectBackOnce)
{
    Point3D* p = new (ObjectPool<Point3D>::allocate()) Point3D(4, 5, 6);
    EXPECT_TRUE(p->flags & ElementFlags::InUse);
    // Read after the allocation, so one release adds exactly one entry. A second entry for p would
    // let the pool hand the same object to two owners.
    const int32_t before = ObjectPool<Point3D>::shared.freeList.count;
    p->release();
    p->release();
    EXPECT_EQ(ObjectPool<Point3D>::shared.freeList.count, before + 1);
    // Release leaves the coordinates as they were.
    EXPECT_EQ(p->x, 4.0f);
    // the object released last is handed out next
    EXPECT_EQ(ObjectPool<Point3D>::allocate(), p);
    // The expectation above took p out of the pool again without constructing a new point in it,
    // so it goes back here.
    p->release();
}

TEST(Element, ProxyVertexCopiesItsModelAndKeepsItThroughRelease)
{
    Vertex model(1, 2, 3);
    model.normal = Point3D(0, 1, 0);
    model.weight = 0.5f;
    ProxyVertex* proxy = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(&model);
    EXPECT_EQ(proxy->source, &model);
    EXPECT_EQ(proxy->y, 2.0f);
    EXPECT_EQ(proxy->normal.y, 1.0f);
    // Position and normal come from the model but the weight does not: it is 1 although the model
    // has 0.5.
    EXPECT_EQ(proxy->weight, 1.0f);
    EXPECT_TRUE(proxy->flags & ElementFlags::InUse);
    // Gives release something to empty. The source pointer, in contrast, must still be readable
    // afterwards.
    proxy->stencil.append({&model, 1.0f, 0});
    proxy->release();
    EXPECT_EQ(proxy->source, &model);
    EXPECT_EQ(proxy->stencil.count, 0);
    EXPECT_FALSE(proxy->flags & ElementFlags::InUse);
}

TEST(Element, ReleasedEdgeLosesTriangulationFlagAndLinks)
{
    Vertex a(0, 0, 0);
    Vertex b(1, 0, 0);
    Edge* e = new (ObjectPool<Edge>::allocate()) Edge(&a, &b);
    e->flags |= ElementFlags::TriangulationEdge | ElementFlags::Seam;
    // A null face will do, as the test looks at the length of the list alone.
    e->addFace(nullptr);
    e->release();
    EXPECT_FALSE(e->flags & ElementFlags::TriangulationEdge);
    EXPECT_FALSE(e->flags & ElementFlags::InUse);
    // Release takes off the triangulation flag but leaves Seam set.
    EXPECT_TRUE(e->flags & ElementFlags::Seam);
    EXPECT_EQ(e->start, nullptr);
    EXPECT_EQ(e->faces.count, 0);
    // recycled: handed out again without the flag
    Edge* again = new (ObjectPool<Edge>::allocate()) Edge(&b, &a);
    // The pool hands out the last released object first, so the same edge comes back, now built
    // from b to a.
    EXPECT_EQ(again, e);
    EXPECT_FALSE(again->flags & ElementFlags::TriangulationEdge);
    again->release();
}

TEST(Element, SortFacesByKeyMatchesSortedKeys)
{
    std::srand(7);
    const std::vector<std::vector<int>> cases = {
        {}, {3}, {5, 1, 5, 3}, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {2, 2, 2, 2, 2},
    };
    std::vector<std::vector<int>> all = cases;
    std::vector<int> random;
    for (int i = 0; i < 500; ++i)
        random.push_back(std::rand() % 40);
    all.push_back(random);
    // Keys already in order, in runs of three: 0, 0, 0, 1, 1, 1 and so on. A quicksort that pivots
    // on an end element would recurse thousands of levels deep on such input.
    std::vector<int> sortedLong(20000);
    for (int i = 0; i < 20000; ++i)
        sortedLong[i] = i / 3;
    all.push_back(sortedLong);

    for (const std::vector<int>& keys : all) {
        SCOPED_TRACE(keys.size());
        // Sized once and not grown afterwards, since a reallocation would invalidate the pointers
        // in faces.
        std::vector<Face> storage(keys.size());
        Array<Face*> faces;
        for (size_t i = 0; i < keys.size(); ++i) {
            storage[i].key = keys[i];
            faces.append(&storage[i]);
        }
        // Both bounds are inclusive. The empty case passes 0 and -1, which must touch nothing.
        sortFacesByKey(0, faces.count - 1, faces);
        std::vector<int> got;
        std::vector<Face*> members;
        for (int32_t i = 0; i < faces.count; ++i) {
            got.push_back(faces[i]->key);
            members.push_back(faces[i]);
        }
        std::vector<int> expected = keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        // Equal keys may come out in any order, so identity is checked apart from the keys: once
        // the pointers are sorted, unique finds a repeated neighbour if one face was written twice
        // and another lost.
        std::sort(members.begin(), members.end());
        EXPECT_EQ(std::unique(members.begin(), members.end()), members.end());
    }
}

TEST(Element, SortFacesByKeyLeavesOutsideTheRangeAlone)
{
    std::vector<Face> storage(5);
    // A sort of the whole list would move 9 and 0, so they show whether the bounds hold. Between
    // them 4, 3, 2 becomes 2, 3, 4.
    const int keys[] = {9, 4, 3, 2, 0};
    Array<Face*> faces;
    for (int i = 0; i < 5; ++i) {
        storage[i].key = keys[i];
        faces.append(&storage[i]);
    }
    sortFacesByKey(1, 3, faces);
    EXPECT_EQ(faces[0]->key, 9);
    EXPECT_EQ(faces[1]->key, 2);
    EXPECT_EQ(faces[3]->key, 4);
    EXPECT_EQ(faces[4]->key, 0);
    // A range of one element, then an empty one.
    sortFacesByKey(3, 3, faces);
    sortFacesByKey(0, -1, faces);
    EXPECT_EQ(faces[0]->key, 9);
}

TEST(Element, SolveLinear3x3)
{
    struct Row {
        const char* name;
        // a, b and c are the columns of the system: r = x*a + y*b + z*c. For the skewed row, 1*(1,
        // 1, 0) + 2*(0, 2, 0) + 2*(1, 0, 1) = (3, 5, 2). In the singular row b is twice a, so
        // there is no unique solution and the zero vector is expected.
        float r[3], a[3], b[3], c[3];
        Point3D expected;
    } rows[] = {
        {"unit basis", {2, 3, 4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, Point3D(2, 3, 4)},
        {"singular", {2, 3, 4}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, Point3D(0, 0, 0)},
        {"skewed", {3, 5, 2}, {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, Point3D(1, 2, 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Point3D p = solveLinear3x3(row.r[0], row.r[1], row.r[2], row.a[0], row.a[1], row.a[2], row.b[0], row.b[1],
                                         row.b[2], row.c[0], row.c[1], row.c[2]);
        EXPECT_NEAR(p.x, row.expected.x, 1e-5);
        EXPECT_NEAR(p.y, row.expected.y, 1e-5);
        EXPECT_NEAR(p.z, row.expected.z, 1e-5);
    }
}

TEST(Element, VertexConstructionAndCopy)
{
    Vertex a(1, 2, 3);
    EXPECT_EQ(a.weight, 1.0f);
    EXPECT_EQ(a.displacement, nullptr);
    EXPECT_EQ(a.mirror, nullptr);
    EXPECT_EQ(a.normal.x, 0.0f);
    EXPECT_EQ(a.stencil.count, 0);

    Vertex partner(0, 0, 0);
    a.normal = Point3D(0, 0, 1);
    a.mirror = &partner;
    a.weight = 0.25f;
    a.setDisplacement(Point3D(1, 2, 3)); // no stencil: only moves
    Vertex copy(a);
    // The copy constructor takes the normal but drops the partner and puts the weight back to 1.
    EXPECT_EQ(copy.normal.z, 1.0f);
    EXPECT_EQ(copy.mirror, nullptr);
    EXPECT_EQ(copy.weight, 1.0f);

    // copyFrom takes position and partner only
    Vertex target(9, 9, 9);
    target.normal = Point3D(1, 0, 0);
    target.weight = 0.5f;
    target.flags |= ElementFlags::Selected;
    // Nearly the reverse of the copy constructor: the partner comes over, while normal, weight and
    // flags stay the target's own.
    target.copyFrom(a);
    EXPECT_EQ(target.x, 1.0f);
    EXPECT_EQ(target.z, 3.0f);
    EXPECT_EQ(target.mirror, &partner);
    EXPECT_EQ(target.normal.x, 1.0f);
    EXPECT_EQ(target.weight, 0.5f);
    EXPECT_TRUE(target.flags & ElementFlags::Selected);
}

TEST(Element, SetDisplacement)
{
    Vertex a(0, 0, 0);
    Vertex b(2, 0, 0);
    Vertex c(0, 0, 4);
    Vertex expanded(100, 100, 100); // its own position is never read
    expanded.stencil.append({&c, 1.0f, 0});

    {
        SCOPED_TRACE("ordinary vertex: the argument is a position");
        Vertex v(1, 1, 1);
        v.setDisplacement(Point3D(5, 6, 7));
        EXPECT_EQ(v.x, 5.0f);
        EXPECT_EQ(v.z, 7.0f);
        EXPECT_EQ(v.displacement, nullptr);
    }
    {
        SCOPED_TRACE("level vertex: stencil sum plus displacement");
        Vertex v;
        v.stencil.append({&a, 0.5f, 0});
        v.stencil.append({&b, 0.5f, 0});
        v.setDisplacement(Point3D(0, 1, 0));
        // 0.5 * (0, 0, 0) + 0.5 * (2, 0, 0) = (1, 0, 0), and the displacement (0, 1, 0) makes it
        // (1, 1, 0).
        EXPECT_FLOAT_EQ(v.x, 1.0f);
        EXPECT_FLOAT_EQ(v.y, 1.0f);
        ASSERT_NE(v.displacement, nullptr);
        EXPECT_EQ(v.displacement->y, 1.0f);
    }
    {
        SCOPED_TRACE("expanded entry: the source's stencil times the weight");
        Vertex v;
        v.stencil.append({&expanded, 0.25f, StencilKind::FacePoint});
        v.stencil.append({&b, 0.5f, 0});
        v.setDisplacement(Point3D(0, 0, 0));
        // The FacePoint entry stands for 0.25 * c = (0, 0, 1), and b adds (1, 0, 0). Using the
        // position of expanded instead would give x = 0.25 * 100 + 1 = 26.
        EXPECT_FLOAT_EQ(v.x, 1.0f);
        EXPECT_FLOAT_EQ(v.z, 1.0f);
    }
}

TEST(Element, EdgeCopyFromTakesOnlyTriangulationAndSubdividedFlags)
{
    Vertex a(0, 0, 0);
    Vertex b(1, 0, 0);
    Face f1, f2, f3;
    Edge source(&a, &b);
    source.addFace(&f1);
    source.addFace(&f2);
    source.addFace(&f3);
    source.mark = 17;
    // Leaves Seam, Selected and Subdivided off in the source. The cast is there because the bit
    // operators promote to int.
    source.flags = uint16_t((source.flags & ElementFlags::InUse) | ElementFlags::TriangulationEdge);

    Edge target(&b, &a);
    // All three flags are off in the source, yet just Subdivided may be lost: copyFrom overwrites
    // that one and leaves the target's Seam and Selected alone.
    target.flags |= ElementFlags::Seam | ElementFlags::Selected | ElementFlags::Subdivided;
    target.copyFrom(source);
    EXPECT_EQ(target.start, &a);
    EXPECT_EQ(target.mark, 17);
    // The target had no faces and ran from b to a; it takes over the source's direction and its
    // whole face list in order, here more than the usual two.
    ASSERT_EQ(target.faces.count, 3);
    EXPECT_EQ(target.faces[2], &f3);
    EXPECT_TRUE(target.flags & ElementFlags::Seam);
    EXPECT_TRUE(target.flags & ElementFlags::Selected);
    EXPECT_TRUE(target.flags & ElementFlags::TriangulationEdge);
    EXPECT_FALSE(target.flags & ElementFlags::Subdivided);
}

TEST(Element, AverageEdgeNormal)
{
    Vertex o(0, 0, 0);
    Vertex x(1, 0, 0);
    Vertex y(0, 1, 0);
    Face up, side;
    up.normal = Point3D(0, 0, 1);
    side.normal = Point3D(0, 1, 0);
    Edge shared(&o, &x);
    shared.addFace(&up);
    shared.addFace(&side);
    Edge alongX(&o, &x);
    Edge alongY(&o, &y);

    // Faces decide where there are any: (0, 0, 1) + (0, 1, 0), normalized, is (0, 0.7071, 0.7071).
    // Edges without faces give the normal of the plane they span, with the sign of (0, 1, 0) x (1,
    // 0, 0) = (0, 0, -1). One such edge spans no plane, so the result is zero, as for an empty
    // list.
    struct Row {
        const char* name;
        std::vector<Edge*> edges;
        Point3D expected;
    } rows[] = {
        {"two faces", {&shared}, Point3D(0, 0.70710677f, 0.70710677f)},
        {"two border edges", {&alongX, &alongY}, Point3D(0, 0, -1)},
        {"single border edge", {&alongX}, Point3D(0, 0, 0)},
        {"empty", {}, Point3D(0, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Array<Edge*> list;
        for (Edge* e : row.edges)
            list.append(e);
        const Point3D n = averageEdgeNormal(list);
        EXPECT_NEAR(n.x, row.expected.x, 1e-6);
        EXPECT_NEAR(n.y, row.expected.y, 1e-6);
        EXPECT_NEAR(n.z, row.expected.z, 1e-6);
    }
}

} // namespace
