/*
 * Exercises the mesh class InnerShape: its defaults, both ways of duplicating it, revision and
 * visit stamps, face reversal and vertex-to-face lists. The copy constructor makes new vertices,
 * edges and faces, while copyFrom puts the same pointers into a second mesh, so the tests compare
 * addresses as well as values. Shapes taken straight from the pool are handed back with an
 * explicit release. The pools' free lists and the visit stamp counter are shared between tests, so
 * the tests that look at them work from values read beforehand or restore them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <set>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/ScanMesh.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::arrayOf;
using zarn::test::checkTopology;
using zarn::test::MeshPtr;
using zarn::test::newMesh;

namespace {

// The memory comes from the pool, so the caller gives the shape back with release() and not with
// delete.
InnerShape* newShape() { return new (ObjectPool<InnerShape>::allocate()) InnerShape(); }

} // namespace

TEST(InnerShape, StartsWithDefaults)
{
    MeshPtr s = newMesh();
    EXPECT_TRUE(s->name == String("Generic"));
    EXPECT_EQ(s->display, 0xa);
    EXPECT_EQ(s->shadeMode(), 0);
    EXPECT_EQ(s->revision, 0);
    EXPECT_EQ(s->stamps.count, 0);
    EXPECT_EQ(s->shapeKind(), 0);
    EXPECT_TRUE(s->isInnerShape());
    EXPECT_TRUE(s->flags & ElementFlags::InUse);
    const Vertex* axes[] = {&s->axisOrigin, &s->axisX, &s->axisY, &s->axisZ};
    const float expected[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(axes[i]->x, expected[i][0]);
        EXPECT_EQ(axes[i]->y, expected[i][1]);
        EXPECT_EQ(axes[i]->z, expected[i][2]);
    }
}

// The current shade mode lives in bits 7-10, the previous one in bits 11-14,
// both read as signed 4-bit values.
TEST(InnerShape, ShadeModePacking)
{
    struct Step {
        int mode;
        uint16_t display;
        int current;
    };
    // Each step starts from the word the step before left, so the order of the rows matters. Mode
    // 1 gives 0x8a, which is 1 << 7 over the default 0xa. Mode 4 then gives 0xa0a: 4 << 7 is
    // 0x200, and the old mode 1 << 11 is 0x800. Mode 15 fills all four bits and reads back as -1,
    // and the final mode 0 leaves it as the previous mode, 0x7800.
    const Step steps[] = {
        {1, 0x8a, 1}, {4, 0xa0a, 4}, {2, 0x210a, 2}, {15, 0x178a, -1}, {0, 0x780a, 0},
    };
    MeshPtr s = newMesh();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        s->setShadeMode(step.mode);
        EXPECT_EQ(s->display, step.display);
        EXPECT_EQ(s->shadeMode(), step.current);
    }
    // resetDefaults keeps bits 11-15 and resets the rest to 0xa
    s->setShadeMode(2);
    // This second call moves mode 2 into the previous-mode bits, which is the 0x1000 expected
    // after the reset; mode 1 itself and the symmetry flag are cleared.
    s->setShadeMode(1);
    s->display |= DisplayFlags::Symmetry | 0x8000;
    s->resetDefaults();
    EXPECT_EQ(s->display, 0x8000 | 0x1000 | 0xa);
    EXPECT_EQ(s->shadeMode(), 0);
}

TEST(InnerShape, StampRevisionOverwritesTheOpenStamp)
{
    MeshPtr s = newMesh();
    s->revision = 3;
    s->stampRevision();
    ASSERT_EQ(s->stamps.count, 1);
    EXPECT_EQ(s->stamps[0].revision, 3);
    EXPECT_EQ(s->stamps[0].flag, 0);
    // With the entry's flag still 0, the second call puts 7 in place of 3 instead of appending, so
    // the count stays 1.
    s->revision = 7;
    s->stampRevision();
    ASSERT_EQ(s->stamps.count, 1);
    EXPECT_EQ(s->stamps[0].revision, 7);
}

TEST(InnerShape, ResetAxisCentresTheOriginOnTheBoundingBox)
{
    MeshPtr s = newMesh();
    s->resetAxis();
    EXPECT_EQ(s->axisOrigin.x, 0.0f);
    s->addVertex(-1, 2, 0);
    // The box now runs from (-1, 2, -2) to (3, 4, 0), so its centre is (1, 3, -1).
    s->addVertex(3, 4, -2);
    s->axisX.x = 5;
    s->resetAxis();
    EXPECT_EQ(s->axisOrigin.x, 1.0f);
    EXPECT_EQ(s->axisOrigin.y, 3.0f);
    EXPECT_EQ(s->axisOrigin.z, -1.0f);
    EXPECT_EQ(s->axisX.x, 1.0f);
}

// A copy owns new elements: no pointer of the source survives in it, creases
// are kept, selection, seams and weights are not, and the revision is 1.
TEST(InnerShape, CopyIsDeepAndKeepsOnlyCreases)
{
    MeshPtr source = newMesh();
    zarn::test::buildCube(*source);
    Edge* creased = source->edges[3];
    creased->flags |= ElementFlags::Crease;
    source->edges[5]->flags |= ElementFlags::Seam | ElementFlags::Selected;
    source->faces[2]->flags |= ElementFlags::Selected;
    source->faces[2]->corners[1].u = 0.25f;
    source->faces[2]->corners[1].v = 0.75f;
    Material marked(0.1f, 0.2f, 0.3f);
    source->faces[4]->material = &marked;
    source->vertices[6]->weight = 0.5f;
    source->name = String("Box");
    source->setShadeMode(1);
    source->display |= DisplayFlags::Symmetry;

    InnerShape* copy = new (ObjectPool<InnerShape>::allocate()) InnerShape(*source);

    EXPECT_EQ(copy->revision, 1);
    EXPECT_TRUE(copy->name == String("Box"));
    EXPECT_EQ(copy->shadeMode(), 1);
    EXPECT_FALSE(copy->display & DisplayFlags::Symmetry);
    EXPECT_TRUE(copy->display & DisplayFlags::Textured);
    ASSERT_EQ(copy->vertices.count, 8);
    ASSERT_EQ(copy->edges.count, 12);
    ASSERT_EQ(copy->faces.count, 6);
    EXPECT_TRUE(checkTopology(*copy));

    // Collects the addresses of the source's elements, so that one lookup exposes a pointer in the
    // copy that still leads back to it.
    std::set<const void*> sourcePointers;
    for (int i = 0; i < 8; ++i)
        sourcePointers.insert(source->vertices[i]);
    for (int i = 0; i < 12; ++i)
        sourcePointers.insert(source->edges[i]);
    for (int i = 0; i < 6; ++i)
        sourcePointers.insert(source->faces[i]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sourcePointers.count(copy->vertices[i]), 0u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(sourcePointers.count(copy->edges[i]), 0u);
        EXPECT_EQ(sourcePointers.count(copy->edges[i]->start), 0u);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sourcePointers.count(copy->faces[i]), 0u);
        for (int k = 0; k < copy->faces[i]->corners.count; ++k) {
            EXPECT_EQ(sourcePointers.count(copy->faces[i]->corners[k].vertex), 0u);
            EXPECT_EQ(sourcePointers.count(copy->faces[i]->corners[k].edge), 0u);
        }
    }

    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Index 3 is the source's creased edge, so this also requires the copy to keep the edge
        // order.
        EXPECT_EQ(bool(copy->edges[i]->flags & ElementFlags::Crease), i == 3);
        EXPECT_FALSE(copy->edges[i]->flags & (ElementFlags::Seam | ElementFlags::Selected));
    }
    EXPECT_FALSE(copy->faces[2]->flags & ElementFlags::Selected);
    EXPECT_EQ(copy->faces[2]->corners[1].u, 0.25f);
    EXPECT_EQ(copy->faces[2]->corners[1].v, 0.75f);
    EXPECT_EQ(copy->faces[4]->material, &marked);
    EXPECT_EQ(copy->vertices[6]->weight, 1.0f);
    EXPECT_EQ(copy->vertices[6]->x, source->vertices[6]->x);
    // normals recomputed in the copied smooth mode; creased, so corner normals exist
    EXPECT_EQ(copy->cornerNormals.count, 6);

    copy->release();
    // Locals are destroyed in reverse order, so marked goes before source; without this line the
    // source's face would hold a dangling pointer while the mesh is torn down.
    source->faces[4]->material = defaultMaterial;
}

// A copy's topology is the source's brought into agreement with its corners,
// as a rebuild makes it: a copy whose topology is rebuilt once more does not
// change, also where the source has a second edge between two vertices or a
// corner on the wrong edge.
TEST(InnerShape, CopyHasTheTopologyARebuildGives)
{
    struct Row {
        const char* name;
        // Damages the freshly built cube before it is copied; a null pointer selects the open box,
        // which is left as built.
        void (*spoil)(InnerShape& mesh);
    };
    const Row rows[] = {
        {"a closed box", [](InnerShape&) {}},
        {"an open box", nullptr},
        {"a second edge between two corners, last",
         [](InnerShape& m) {
             // The ends are swapped, so the extra edge joins the same pair as edge 4 and is
             // recognised as a duplicate only if direction is ignored.
             m.edges.append(new (ObjectPool<Edge>::allocate()) Edge(m.edges[4]->end, m.edges[4]->start));
         }},
        {"a second edge between two corners, first",
         [](InnerShape& m) {
             // At the front of the array the duplicate comes before the original, and the existing
             // edges move up by one index.
             m.edges.insertAt(0, new (ObjectPool<Edge>::allocate()) Edge(m.edges[4]->start, m.edges[4]->end));
         }},
        {"a corner on another pair's edge", [](InnerShape& m) { m.faces[2]->corners[1].edge = m.edges[0]; }},
        {"a corner without an edge", [](InnerShape& m) { m.faces[3]->corners[0].edge = nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MeshPtr source = newMesh();
        if (row.spoil) {
            zarn::test::buildCube(*source);
            row.spoil(*source);
        } else {
            zarn::test::buildOpenBox(*source);
        }
        // Both are made from the same source and only the second is rebuilt, so a difference
        // between them is work the copy constructor left undone.
        InnerShape copy(*source);
        InnerShape again(*source);
        again.rebuildTopology(false);
        EXPECT_EQ(copy.revision, 1);
        ASSERT_TRUE(zarn::test::sameArrays(copy, again));
        for (int i = 0; i < copy.vertices.count; ++i)
            EXPECT_EQ(copy.vertices[i]->mark, i);
        for (int i = 0; i < copy.edges.count; ++i) {
            EXPECT_EQ(copy.edges[i]->flags, again.edges[i]->flags) << i;
            EXPECT_EQ(copy.edges[i]->index, i);
        }
    }
}

TEST(InnerShape, CopyFromSharesElementsAndTakesNameDisplayAndAxes)
{
    MeshPtr source = newMesh();
    zarn::test::buildCube(*source);
    source->name = String("Source");
    source->display = uint16_t(source->display | DisplayFlags::Seams | DisplayFlags::FaceNormals);
    source->display = uint16_t(source->display & ~DisplayFlags::Textured);
    source->setShadeMode(3);
    source->axisOrigin.x = 4;
    source->axisOrigin.normal.y = 1;

    InnerShape* holder = newShape();
    // Set on the holder only, to show that this bit stays the holder's own and is not replaced by
    // the source's.
    holder->display = uint16_t(holder->display | DisplayFlags::Symmetry);
    const int revision = holder->revision;
    holder->copyFrom(source.get());
    EXPECT_EQ(holder->revision, revision + 1);
    ASSERT_EQ(holder->vertices.count, 8);
    ASSERT_EQ(holder->faces.count, 6);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(holder->vertices[i], source->vertices[i]);
    EXPECT_EQ(holder->vertices.capacity, 8);
    EXPECT_TRUE(holder->name == String("Source"));
    EXPECT_EQ(holder->shadeMode(), 3);
    EXPECT_TRUE(holder->display & DisplayFlags::Seams);
    EXPECT_FALSE(holder->display & DisplayFlags::Textured);
    EXPECT_FALSE(holder->display & DisplayFlags::FaceNormals);
    EXPECT_TRUE(holder->display & DisplayFlags::Symmetry);
    EXPECT_EQ(holder->axisOrigin.x, 4.0f);
    EXPECT_EQ(holder->axisOrigin.normal.y, 1.0f);

    // something that is not a mesh only raises the revision
    Vertex lone(1, 2, 3);
    holder->copyFrom(&lone);
    EXPECT_EQ(holder->revision, revision + 2);
    EXPECT_EQ(holder->vertices.count, 8);

    // a holder lets go of the shared elements before it is released
    holder->clearElementArrays();
    holder->release();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(source->vertices[i]->flags & ElementFlags::InUse);
    EXPECT_TRUE(checkTopology(*source));
}

// Two meshes that share elements through copyFrom never put an element back
// on its pool twice, whichever of them is released first.
TEST(InnerShape, SharedElementsAreReleasedOnce)
{
    InnerShape* owner = newShape();
    zarn::test::buildGrid(*owner, 1, 1);
    InnerShape* holder = newShape();
    holder->copyFrom(owner);

    // Read while both meshes still hold their elements, so the entries added after this position
    // come from the two releases. A 1 by 1 grid has four vertices, hence four new entries.
    const int freeBefore = ObjectPool<Vertex>::shared.freeList.count;
    holder->release();
    owner->release();
    EXPECT_EQ(ObjectPool<Vertex>::shared.freeList.count, freeBefore + 4);
    // The count alone could be right with one vertex listed twice and another lost, so the new
    // entries must also differ from each other.
    std::set<Vertex*> distinct;
    for (int i = freeBefore; i < ObjectPool<Vertex>::shared.freeList.count; ++i)
        distinct.insert(ObjectPool<Vertex>::shared.freeList[i]);
    EXPECT_EQ(distinct.size(), 4u);
}

TEST(InnerShape, VisitStampsRestartBeforeTheyOverflow)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, 1, 1);
    // A call reserves a run of consecutive stamps and returns the first: two are taken here, so
    // the next call starts at a + 2.
    const int32_t a = s->takeVisitStamps(2);
    EXPECT_GE(a, kFirstVisitStamp);
    EXPECT_EQ(s->takeVisitStamps(1), a + 2);

    const int32_t saved = visitStamp;
    // Three stamps from INT32_MAX - 2 would push the counter one past INT32_MAX, so the call has
    // to start again at kFirstVisitStamp. Large old marks could then pass for fresh ones once the
    // counter climbs back to them, which is why the vertex mark and the edge key must be zeroed.
    visitStamp = INT32_MAX - 2;
    s->vertices[0]->mark = INT32_MAX - 3;
    s->edges[1]->key = INT32_MAX - 4;
    s->faces[0]->mark = 5;
    EXPECT_EQ(s->takeVisitStamps(3), kFirstVisitStamp);
    EXPECT_EQ(visitStamp, kFirstVisitStamp + 3);
    EXPECT_EQ(s->vertices[0]->mark, 0);
    EXPECT_EQ(s->edges[1]->key, 0);
    EXPECT_EQ(s->faces[0]->mark, 5);
    // The larger value wins, so that stamps handed out earlier in the run are not given out again
    // in later tests.
    visitStamp = saved > visitStamp ? saved : visitStamp;
}

TEST(InnerShape, ReverseFacesReversesEachListedFaceOnce)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, 2, 1);
    Face* f = s->faces[0];
    Vertex* first = f->corners[0].vertex;
    Vertex* second = f->corners[1].vertex;
    const int revision = s->revision;
    // The face is listed twice, and two reversals would cancel out. One reversal takes corner i of
    // the four to 3 - i, so corner 0 ends at 3 and corner 1 at 2; the revision rises by one for
    // the whole call.
    s->reverseFaces(arrayOf<Face*>({f, f}));
    EXPECT_EQ(s->revision, revision + 1);
    EXPECT_EQ(f->corners[3].vertex, first);
    EXPECT_EQ(f->corners[2].vertex, second);
    EXPECT_FLOAT_EQ(f->normal.z, -1.0f);
    EXPECT_TRUE(checkTopology(*s));
}

TEST(InnerShape, UnifyNormalsOnOneFaceChangesOnlyTheRevision)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, 1, 1);
    Vertex* first = s->faces[0]->corners[0].vertex;
    const int revision = s->revision;
    // A single face has no neighbour to agree with, so its winding must stay, although the
    // revision still rises.
    s->unifyNormals();
    EXPECT_GT(s->revision, revision);
    EXPECT_EQ(s->faces[0]->corners[0].vertex, first);
}

TEST(InnerShape, VertexFaceListsFollowTheFaceArray)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, 2, 2);
    s->buildVertexFaceLists();
    // A 2 by 2 grid has nine vertices in rows of three, so index 4 is the middle one and touches
    // all four faces, while index 0 is a corner with one face.
    Vertex* centre = s->vertices[4];
    ASSERT_EQ(s->facesAround(centre).count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->facesAround(centre)[i], s->faces[i]);
    EXPECT_EQ(s->facesAround(s->vertices[0]).count, 1);
    // a vertex of another mesh has none here
    Vertex stranger;
    // The index equals that of the centre vertex, so a lookup by index alone would return the
    // centre's four faces.
    stranger.index = 4;
    EXPECT_EQ(s->facesAround(&stranger).count, 0);
    s->freeVertexFaceLists();
    EXPECT_EQ(s->facesAround(centre).count, 0);
    EXPECT_TRUE(s->vertexFaces.empty());
}
