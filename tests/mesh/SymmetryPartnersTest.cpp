/*
 * Checks how partner links are used to extend a list of vertices, faces or edges by its mirror
 * elements, how the partner of a single edge is found, and how the faces around listed vertices
 * are gathered. Partners come either from calculateSymmetry on x = 0 or from links set by hand,
 * and must be in place before the calls that read them. The list calls change the caller's array
 * in place, so order, duplicates and capacity are compared as well as content.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorPartners.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

template <class T>
std::vector<T*> asVector(const Array<T*>& a)
{
    // An empty array has count 0 and gives an empty vector, even where data is null.
    return std::vector<T*>(a.data, a.data + a.count);
}

// The cut bar with its partners calculated on the plane x = 0.
void buildSymmetricBar(InnerShape& mesh)
{
    buildCutBar(mesh);
    const Point3D origin;
    const Point3D normal(1.0f, 0.0f, 0.0f);
    mesh.calculateSymmetry(&origin, &normal, nullptr, 0.002f);
}

bool joins(const Edge* e, const Vertex* a, const Vertex* b)
{
    return (e->start == a && e->end == b) || (e->start == b && e->end == a);
}

} // namespace

TEST(AddMirrorVertices, AppendsUnlistedPartnersOnce)
{
    InnerShape mesh;
    Vertex* a = mesh.addVertex(1, 0, 0);
    Vertex* b = mesh.addVertex(-1, 0, 0);
    Vertex* c = mesh.addVertex(2, 0, 0);
    Vertex* d = mesh.addVertex(-2, 0, 0);
    Vertex* p = mesh.addVertex(0, 1, 0);
    Vertex* lone = mesh.addVertex(5, 5, 5);
    a->mirror = b;
    b->mirror = a;
    c->mirror = d;
    d->mirror = c;
    p->mirror = p;

    struct Case {
        const char* name;
        std::vector<Vertex*> list;
        std::vector<Vertex*> expected;
    };
    // Repeats are dropped at their first place, and partners not yet listed follow in the order of
    // the list: c, lone, a is followed by d for c and b for a, while lone has no partner and adds
    // nothing. The on-plane vertex is its own partner and is therefore already listed.
    const Case cases[] = {
        {"vertex twice and its partner", {a, a, b}, {a, b}},
        {"partners follow the list", {c, lone, a}, {c, lone, a, d, b}},
        {"on-plane vertex", {p}, {p}},
        {"empty list", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Array<Vertex*> list;
        for (Vertex* v : k.list)
            list.append(v);
        addMirrorVertices(list);
        EXPECT_EQ(asVector(list), k.expected);
        // The array is left with no spare room, and an empty result holds no storage at all.
        EXPECT_EQ(list.capacity, list.count);
        if (list.count == 0) {
            EXPECT_EQ(list.data, nullptr);
        }
    }
}

TEST(AddMirrorFaces, AppendsUnlistedPartnersOnce)
{
    InnerShape mesh;
    buildSymmetricBar(mesh);
    Face* f = mesh.faces[2];
    ASSERT_NE(f->mirror, nullptr);
    ASSERT_NE(f->mirror, f);
    // The third entry repeats the first and the partner is already listed, so nothing is added and
    // two entries remain.
    Array<Face*> list = arrayOf<Face*>({f, f->mirror, f});
    mesh.addMirrorFaces(list);
    EXPECT_EQ(asVector(list), (std::vector<Face*>{f, f->mirror}));
    EXPECT_EQ(list.capacity, 2);
}

// Each edge's partner, found by pair numbers (addMirrorEdges) and through the
// partner faces (mirrorEdge), joins the partners of its ends; an edge in the
// plane is its own partner.
TEST(MirrorEdge, JoinsThePartnersOfTheEnds)
{
    struct Case {
        const char* name;
        // A plain function pointer, because the on-plane count below compares it with buildCutBar,
        // which std::function would not allow.
        void (*build)(ShapeCore&);
    };
    const Case cases[] = {{"vertices on the plane", buildCutBar}, {"two disconnected halves", buildSeparateHalves}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        c.build(mesh);
        const Point3D origin;
        const Point3D normal(1.0f, 0.0f, 0.0f);
        testing::internal::CaptureStdout();
        mesh.calculateSymmetry(&origin, &normal, nullptr, 0.002f);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(checkMirrorPartners(mesh));

        int onPlane = 0;
        for (int i = 0; i < mesh.edges.count; ++i) {
            SCOPED_TRACE(i);
            Edge* e = mesh.edges[i];
            Edge* m = mesh.mirrorEdge(e);
            ASSERT_NE(m, nullptr);
            // The partner may run the other way, so joins accepts its ends in either order.
            EXPECT_TRUE(joins(m, e->start->mirror, e->end->mirror));
            EXPECT_EQ(mesh.mirrorEdge(m), e);
            if (e->start->x == 0.0f && e->end->x == 0.0f) {
                EXPECT_EQ(m, e);
                ++onPlane;
            }

            // Unlike the vertex and face lists, an edge list gets its partners without a look at
            // what it holds: an edge in the plane is its own partner and ends up listed twice, so
            // the count is 2 for it too.
            Array<Edge*> list = arrayOf<Edge*>({e});
            mesh.addMirrorEdges(list);
            ASSERT_EQ(list.count, 2);
            EXPECT_EQ(list[0], e);
            EXPECT_EQ(list[1], m);
        }
        // The bar is cut at x = 0 by a ring of 4 edges; the separate halves have no edge there.
        EXPECT_EQ(onPlane, c.build == buildCutBar ? 4 : 0);
        EXPECT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
    }
}

TEST(AddMirrorEdges, ListedWithItsPartnerBothAppearTwice)
{
    InnerShape mesh;
    buildSymmetricBar(mesh);
    Edge* e = nullptr;
    // Takes the first edge with both ends at x = 1. Its partner lies at x = -1, so the two are
    // different edges.
    for (int i = 0; i < mesh.edges.count && !e; ++i) {
        if (mesh.edges[i]->start->x > 0.5f && mesh.edges[i]->end->x > 0.5f)
            e = mesh.edges[i];
    }
    ASSERT_NE(e, nullptr);
    Edge* m = mesh.mirrorEdge(e);
    ASSERT_NE(m, e);
    Array<Edge*> list = arrayOf<Edge*>({e, m});
    mesh.addMirrorEdges(list);
    // the appended pair comes in the sort order of two equal keys
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list[0], e);
    EXPECT_EQ(list[1], m);
    EXPECT_TRUE((list[2] == m && list[3] == e) || (list[2] == e && list[3] == m));
}

// Wire edges have no faces to look through: the pair numbers find them.
TEST(MirrorEdge, FindsWirePartnersAndNothingWithoutVertexPartners)
{
    InnerShape mesh;
    Vertex* a = mesh.addVertex(1, 0, 0);
    Vertex* b = mesh.addVertex(2, 1, 0);
    Vertex* a2 = mesh.addVertex(-1, 0, 0);
    Vertex* b2 = mesh.addVertex(-2, 1, 0);
    Vertex* c = mesh.addVertex(3, 3, 3);
    Edge* e = mesh.addEdge(a, b);
    // Runs from b2 to a2, against the direction of its partner a to b, so the search has to ignore
    // direction.
    Edge* e2 = mesh.addEdge(b2, a2);
    // Since c has no partner, no edge can match this one: mirrorEdge gives null and addMirrorEdges
    // leaves the list as it was.
    Edge* loose = mesh.addEdge(b, c);
    mesh.rebuildTopology(false);
    a->mirror = a2;
    a2->mirror = a;
    b->mirror = b2;
    b2->mirror = b;

    EXPECT_EQ(mesh.mirrorEdge(e), e2);
    EXPECT_EQ(mesh.mirrorEdge(e2), e);
    EXPECT_EQ(mesh.mirrorEdge(loose), nullptr);
    Array<Edge*> list = arrayOf<Edge*>({loose});
    mesh.addMirrorEdges(list);
    EXPECT_EQ(asVector(list), std::vector<Edge*>{loose});
}

TEST(CollectFacesOfVertices, UsesOuterCornersAndAppendsEachFaceOnce)
{
    InnerShape mesh;
    Face* holed = buildFaceWithHole(mesh); // vertices 0-3 outer, 4-7 hole
    Vertex* far = mesh.addVertex(8, 2, 0);
    // The triangle shares the outer corners 1 and 2 with the holed face, so vertex 1 leads to both
    // faces.
    Face* other = mesh.addFace(arrayOf<Vertex*>({mesh.vertices[1], mesh.vertices[2], far}));
    ASSERT_NE(other, nullptr);
    mesh.rebuildTopology(false);

    struct Case {
        const char* name;
        std::vector<int> vertices;
        std::vector<Face*> expected;
    };
    const Case cases[] = {
        {"hole vertices only", {4, 5, 6, 7}, {}},
        {"two corners of one face", {0, 3}, {holed}},
        {"shared corner", {1}, {holed, other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<Vertex*> list;
        for (int i : c.vertices)
            list.append(mesh.vertices[i]);
        // The output starts with an entry to show that the call appends and does not clear. That
        // entry is not taken into account when repeats are dropped: for the shared corner the
        // result is other, holed, other.
        Array<Face*> out = arrayOf<Face*>({other});
        mesh.collectFacesOfVertices(list, out);
        std::vector<Face*> expected{other};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(asVector(out), expected);
    }
}
