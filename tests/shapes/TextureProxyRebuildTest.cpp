// The UV proxy built from its source's corners: splitting along seams and
// differing coordinates, seams derived from the borders, pins kept, and
// Break in UV space cutting the layout instead of the mesh.

#include <functional>
#include <new>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/TextureProxy.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/shapes/EditSequences.h"

using namespace zarn::test;
using zarn::test::edgeJoining;

namespace {

bool has(const Geometry* g, uint16_t flag) { return (g->flags & flag) != 0; }

void setSeam(Edge* e) { e->flags = uint16_t(e->flags | ElementFlags::Seam); }

// A pooled shape whose corners carry (u, v, w) from a function of the corner's
// face and vertex; its proxy, made on demand, keeps those coordinates.
struct Fixture {
    // Made by the member initializer, so the shape already exists when the constructor hands it to
    // the build function.
    Shape* source = new (ObjectPool<Shape>::allocate()) Shape();
    TextureProxy* proxy = nullptr;

    explicit Fixture(const std::function<void(ShapeCore&)>& build) { build(*source); }
    ~Fixture()
    {
        // The proxy goes first, while the source it refers to is still alive. Only one proxy is
        // held, so a fixture calls just one of the two makers below, and once.
        if (proxy)
            proxy->release();
        source->release();
    }
    // Each corner at its vertex's position (equal coordinates at every vertex).
    void coordinatesFromPositions()
    {
        // Only the outer contours are set; hole corners keep what the build function gave them.
        // The values are copied unchanged, so later checks can compare floats exactly.
        for (int32_t f = 0; f < source->faces.count; ++f)
            for (int32_t k = 0; k < source->faces[f]->corners.count; ++k) {
                FaceCorner& c = source->faces[f]->corners[k];
                c.u = c.vertex->x;
                c.v = c.vertex->y;
                c.w = c.vertex->z;
            }
    }
    // A proxy with no mesh yet, for a first rebuild that sees the seams as set.
    TextureProxy* emptyProxy()
    {
        proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
        // Setting the source by hand skips the rebuild that the other constructor runs. That
        // rebuild would rewrite the seam marks before the test could choose its own split and weld
        // flags.
        proxy->sourceShape = source;
        return proxy;
    }
    TextureProxy* makeProxy(const Array<Face*>* faces = nullptr)
    {
        proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy(source, UVCreationMethod::KeepExisting, faces);
        return proxy;
    }
    int32_t sourceSeams() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < source->edges.count; ++i)
            n += has(source->edges[i], ElementFlags::Seam);
        return n;
    }
};

// Connected pieces of the proxy, joined through its edges.
int32_t pieces(const TextureProxy& proxy)
{
    // Union-find over vertex positions in the proxy's list, which requires that each vertex's
    // index equals its place there. Joining goes through edges only, so a hole's contour would
    // count as a piece of its own, and so would a vertex without edges.
    std::vector<int32_t> parent(size_t(proxy.vertices.count));
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = int32_t(i);
    std::function<int32_t(int32_t)> root = [&](int32_t i) {
        return parent[size_t(i)] == i ? i : root(parent[size_t(i)]);
    };
    // Hangs the root of one end below the root of the other. When both ends already share a root,
    // this assigns the root to itself and changes nothing.
    for (int32_t i = 0; i < proxy.edges.count; ++i)
        parent[size_t(root(proxy.edges[i]->start->index))] = root(proxy.edges[i]->end->index);
    int32_t n = 0;
    for (size_t i = 0; i < parent.size(); ++i)
        n += parent[i] == int32_t(i);
    return n;
}

// What every rebuilt proxy keeps: one link per face in face order, equal
// corner counts, each corner's vertex at the corner's coordinates and
// standing for the source corner's vertex, hole edges listing one live face.
void expectConsistent(const TextureProxy& proxy)
{
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_EQ(proxy.faceLinks.count, proxy.faces.count);
    for (int32_t l = 0; l < proxy.faceLinks.count; ++l) {
        const Face* p = proxy.faceLinks[l].proxyFace;
        const Face* s = proxy.faceLinks[l].sourceFace;
        // Links and faces run in step: link l must hold face l, not merely some face of the proxy.
        ASSERT_EQ(p, proxy.faces[l]);
        ASSERT_EQ(p->corners.count, s->corners.count);
        for (int32_t k = 0; k < p->corners.count; ++k) {
            // The cast relies on the proxy creating its vertices as ProxyVertex, which is where
            // the link back to the source vertex is kept.
            const auto* v = static_cast<const ProxyVertex*>(p->corners[k].vertex);
            EXPECT_EQ(v->source, s->corners[k].vertex);
            // Compared exactly, since the position is a copy of the corner's coordinates or the
            // other way round, with no arithmetic in between.
            EXPECT_EQ(v->x, s->corners[k].u);
            EXPECT_EQ(v->y, s->corners[k].v);
            EXPECT_EQ(v->z, s->corners[k].w);
        }
        for (int32_t h = 0; h < p->holes.count; ++h)
            for (int32_t k = 0; k < p->holes[h].corners.count; ++k) {
                const Edge* e = p->holes[h].corners[k].edge;
                // A hole is a face object itself, yet its edges must list the outer face that owns
                // it, the one found in the proxy's own list. A count of one also makes such an
                // edge a border.
                ASSERT_EQ(e->faces.count, 1);
                EXPECT_GE(proxy.faces.indexOf(e->faces[0]), 0);
            }
    }
}

} // namespace

TEST(TextureProxyRebuild, ContinuousCubeIsOnePieceWithoutSeams)
{
    Fixture cube([](ShapeCore& m) { buildCube(m); });
    cube.coordinatesFromPositions();
    // Since the coordinates agree here, nothing but the mark can cause a split.
    setSeam(cube.source->edges[0]); // equal coordinates on both sides
    const int32_t revision = cube.source->revision;
    TextureProxy* proxy = cube.makeProxy();
    EXPECT_EQ(cube.source->revision, revision + 1);
    EXPECT_STREQ(proxy->name.text(), "Generic UV Proxy");
    EXPECT_EQ(proxy->display & (DisplayFlags::Textured | DisplayFlags::Seams),
              DisplayFlags::Textured | DisplayFlags::Seams);

    // split at the marked edge, welded nowhere else
    EXPECT_EQ(proxy->vertices.count, 8);
    // The marked edge is doubled, 12 + 1. Its end vertices are not: three faces meet at each cube
    // corner, and after one cut they still hang together through the other two edges.
    EXPECT_EQ(proxy->edges.count, 13);
    EXPECT_EQ(cube.sourceSeams(), 1);
    expectConsistent(*proxy);

    // without splitting at seams, the equal coordinates join it again
    proxy->rebuildFromSource(nullptr, false, false);
    EXPECT_EQ(proxy->vertices.count, 8);
    EXPECT_EQ(proxy->edges.count, 12);
    EXPECT_EQ(cube.sourceSeams(), 0);
    // The flag on the shape itself tells whether any of its edges is a seam, so it goes out with
    // the last one.
    EXPECT_FALSE(has(cube.source, ElementFlags::Seam));
    expectConsistent(*proxy);
}

TEST(TextureProxyRebuild, SeamLoopCutsTwoPiecesAndPinsFollowTheirSourceVertex)
{
    Fixture cube([](ShapeCore& m) { buildCube(m); });
    cube.coordinatesFromPositions();
    TextureProxy* proxy = cube.makeProxy();
    ASSERT_EQ(pieces(*proxy), 1);
    // pin the proxy vertex at source vertex 7 (a top corner)
    Vertex* top = cube.source->vertices[7];
    // Looked up through the source link, as the order of proxy vertices need not be that of the
    // source.
    for (int32_t i = 0; i < proxy->vertices.count; ++i)
        if (static_cast<ProxyVertex*>(proxy->vertices[i])->source == top)
            proxy->vertices[i]->flags |= ElementFlags::Pinned;

    // the loop around the top face (z = +1: vertices 4, 5, 7, 6)
    for (auto [a, b] : {std::pair{4, 5}, {5, 7}, {7, 6}, {6, 4}})
        setSeam(edgeJoining(*cube.source, a, b));
    proxy->rebuildFromSource(nullptr, true, true);
    EXPECT_EQ(pieces(*proxy), 2);
    // The four corners of the top face are doubled, 8 + 4, and the two pieces share no vertex.
    EXPECT_EQ(proxy->vertices.count, 12);
    EXPECT_EQ(cube.sourceSeams(), 4);
    EXPECT_TRUE(has(cube.source, ElementFlags::Seam));
    expectConsistent(*proxy);
    int32_t pinned = 0, copies = 0;
    for (int32_t i = 0; i < proxy->vertices.count; ++i) {
        // Counts pins over the whole proxy, so a total of 2 also shows that no other vertex picked
        // one up. The pin is carried over by source vertex, and both copies stand for the same
        // one.
        pinned += has(proxy->vertices[i], ElementFlags::Pinned);
        copies += static_cast<ProxyVertex*>(proxy->vertices[i])->source == top;
    }
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(pinned, 2) << "both copies of the pinned vertex";
}

TEST(TextureProxyRebuild, OpenBordersAndRestrictedFaceSetsBecomeSeams)
{
    Fixture grid([](ShapeCore& m) { buildGrid(m, 2, 2); });
    grid.coordinatesFromPositions();
    TextureProxy* proxy = grid.makeProxy();
    // A 2 by 2 grid has 12 edges: 8 on the outside and 4 inside.
    EXPECT_EQ(grid.sourceSeams(), 8);
    EXPECT_TRUE(has(grid.source, ElementFlags::Seam));
    for (int32_t i = 0; i < grid.source->edges.count; ++i)
        EXPECT_EQ(has(grid.source->edges[i], ElementFlags::Seam), grid.source->edges[i]->faces.count == 1);
    EXPECT_EQ(pieces(*proxy), 1);

    // the lower row only: its upper border (vertices 3, 4, 5) is a seam too
    Array<Face*> lower;
    // The rows have their centres at y = 0.5 and 1.5, so this picks the two lower quads.
    for (int32_t f = 0; f < grid.source->faces.count; ++f)
        if (grid.source->faces[f]->centroid().y < 1.0f)
            lower.append(grid.source->faces[f]);
    proxy->rebuildFromSource(&lower, true, false);
    EXPECT_EQ(proxy->faces.count, 2);
    // The links follow the order of the given list.
    EXPECT_EQ(proxy->faceLinks[0].sourceFace, lower[0]);
    // This edge has two faces in the mesh but only one in the proxy, and the proxy's border
    // decides. The edge from 1 to 4 lies between the two listed quads and stays unmarked.
    EXPECT_TRUE(has(edgeJoining(*grid.source, 3, 4), ElementFlags::Seam));
    EXPECT_TRUE(has(edgeJoining(*grid.source, 4, 5), ElementFlags::Seam));
    EXPECT_FALSE(has(edgeJoining(*grid.source, 1, 4), ElementFlags::Seam));
    expectConsistent(*proxy);
}

TEST(TextureProxyRebuild, FlagModesOnCoordinatesThatDifferAcrossAnEdge)
{
    // three quads in a row: A | B | C; B's coordinates are shifted where it
    // meets A (vertices 1 and 5), and B | C (vertices 2 and 6) is a seam with
    // equal coordinates on both sides
    struct Case {
        // split cuts at marked edges; weld joins the two sides of an unmarked edge even where
        // their coordinates differ.
        bool split, weld;
        int32_t vertexCount;
        bool seamAB, seamBC;
        float uOfBAtVertex1;
    };
    // The row has 8 vertices. Differing coordinates double vertices 1 and 5, giving 10; splitting
    // at the seam doubles 2 and 6 too, giving 12. Welding joins A and B again, which takes two
    // away, but does not cross the marked seam, so 10 remain with the other edge as the only inner
    // seam.
    const Case cases[] = {
        {false, false, 10, true, false, 1.25f},
        {true, false, 12, true, true, 1.25f},
        {true, true, 10, false, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "split " << c.split << " weld " << c.weld);
        Fixture row([](ShapeCore& m) { buildGrid(m, 3, 1); });
        row.coordinatesFromPositions();
        Face* b = nullptr;
        for (int32_t f = 0; f < row.source->faces.count; ++f)
            if (row.source->faces[f]->centroid().x == 1.5f)
                b = row.source->faces[f];
        ASSERT_NE(b, nullptr);
        for (int32_t k = 0; k < b->corners.count; ++k)
            if (b->corners[k].vertex == row.source->vertices[1] || b->corners[k].vertex == row.source->vertices[5])
                b->corners[k].u += 0.25f;
        setSeam(edgeJoining(*row.source, 2, 6));
        // A proxy from makeProxy() would already have rebuilt once and replaced the marks set
        // above.
        TextureProxy* proxy = row.emptyProxy();
        proxy->rebuildFromSource(nullptr, c.split, c.weld);
        EXPECT_EQ(proxy->vertices.count, c.vertexCount);
        EXPECT_EQ(has(edgeJoining(*row.source, 1, 5), ElementFlags::Seam), c.seamAB);
        EXPECT_EQ(has(edgeJoining(*row.source, 2, 6), ElementFlags::Seam), c.seamBC);
        for (int32_t k = 0; k < b->corners.count; ++k)
            if (b->corners[k].vertex == row.source->vertices[1]) {
                // Read from the source corner, not the proxy: welding also writes the joined
                // position back, so B takes over A's 1.0.
                EXPECT_EQ(b->corners[k].u, c.uOfBAtVertex1);
            }
        expectConsistent(*proxy);
    }
}

TEST(TextureProxyRebuild, HolesAreWrittenOnlyWhenBothFacesHaveThem)
{
    Fixture holed([](ShapeCore& m) { buildFaceWithHole(m); });
    holed.coordinatesFromPositions();
    TextureProxy* proxy = holed.makeProxy();
    ASSERT_EQ(proxy->faces.count, 1);
    ASSERT_EQ(proxy->faces[0]->holes.count, 1);
    EXPECT_EQ(holed.sourceSeams(), 4) << "only outer source edges are marked";
    expectConsistent(*proxy);
    // The proxy marks its own hole edges while the source's stay unmarked, so the two sets of
    // flags differ on a holed face.
    for (int32_t e = 0; e < proxy->edges.count; ++e)
        EXPECT_TRUE(has(proxy->edges[e], ElementFlags::Seam)) << "a hole's edges are borders";

    Face* source = holed.source->faces[0];
    Vertex* holeVertex = proxy->faces[0]->holes[0].corners[0].vertex;
    holeVertex->x = 0.5f;
    // Moving a proxy vertex changes nothing in the source until this call copies the positions
    // over.
    proxy->writeTexCoords();
    EXPECT_EQ(source->holes[0].corners[0].u, 0.5f);

    // Holes are held by value, so a copy is kept while the list is emptied. It goes back at the
    // end, so that the proxy is released with the contents it was built with.
    Face kept = proxy->faces[0]->holes[0];
    proxy->faces[0]->holes.clear();
    holeVertex->x = 0.75f;
    proxy->writeTexCoords();
    // With no holes against one, there is no pairing to write through, so the source keeps 0.5
    // rather than taking the new 0.75.
    EXPECT_EQ(source->holes[0].corners[0].u, 0.5f) << "hole counts differ";
    proxy->faces[0]->holes.append(kept);
}

TEST(TextureProxyRebuild, LinksOfFacesThatLeftTheProxyAreNeverRead)
{
    Fixture grid([](ShapeCore& m) { buildGrid(m, 2, 1); });
    grid.coordinatesFromPositions();
    TextureProxy* proxy = grid.makeProxy();
    Face* gone = proxy->faces[1];
    Face* goneSource = proxy->faceLinks[1].sourceFace;
    // Only the face list changes; the link to this face stays behind in faceLinks. Code that walks
    // the links must therefore check that the face is still in the proxy.
    proxy->faces.removeValue(gone); // still alive, as an undo record holds it
    Vertex* moved = gone->corners[0].vertex;
    // A value no corner of this grid has, so finding it in the source would mean the old link was
    // read.
    moved->x = 9.0f;
    moved->flags |= ElementFlags::Pinned;
    goneSource->corners[0].edge->flags |= ElementFlags::Selected;
    proxy->writeTexCoords();
    EXPECT_NE(goneSource->corners[0].u, 9.0f);
    proxy->copyCornerSelectionFromSource();
    EXPECT_FALSE(has(gone->corners[0].edge, ElementFlags::Selected));
    // The source still has both quads, so a rebuild brings the second one back as a new proxy
    // face. The removed face stays alive until after it, and the test then gives up the reference
    // it took over from the list.
    proxy->rebuildFromSource(nullptr, true, false);
    gone->release();
    EXPECT_EQ(proxy->faces.count, 2);
    expectConsistent(*proxy);
}

TEST(TextureProxyRebuild, SelectionCopiesSkipHiddenAndLockedElements)
{
    Fixture grid([](ShapeCore& m) { buildGrid(m, 1, 1); });
    grid.coordinatesFromPositions();
    TextureProxy* proxy = grid.makeProxy();
    grid.source->flags |= ElementFlags::Selected;
    for (const uint16_t blocked : {ElementFlags::Hidden, ElementFlags::Locked}) {
        SCOPED_TRACE(blocked);
        // Selected is cleared with the block set, so finding it afterwards could only come from
        // the copy.
        proxy->flags = uint16_t((proxy->flags & ~ElementFlags::Selected) | blocked);
        for (int32_t i = 0; i < grid.source->vertices.count; ++i)
            grid.source->vertices[i]->flags |= ElementFlags::Selected;
        for (int32_t i = 0; i < grid.source->edges.count; ++i)
            grid.source->edges[i]->flags |= ElementFlags::Selected;
        // Only the first vertex and edge are blocked. The second ones must still be selected,
        // which shows that the copy ran and that blocking the proxy as a whole does not stop its
        // elements from being handled.
        proxy->vertices[0]->flags = uint16_t(proxy->vertices[0]->flags | blocked);
        proxy->edges[0]->flags = uint16_t(proxy->edges[0]->flags | blocked);
        proxy->copyVertexSelectionFromSource();
        proxy->copyCornerSelectionFromSource();
        EXPECT_FALSE(has(proxy, ElementFlags::Selected));
        EXPECT_FALSE(has(proxy->vertices[0], ElementFlags::Selected));
        EXPECT_FALSE(has(proxy->edges[0], ElementFlags::Selected));
        EXPECT_TRUE(has(proxy->vertices[1], ElementFlags::Selected));
        EXPECT_TRUE(has(proxy->edges[1], ElementFlags::Selected));
        // The blocks are lifted so that the second round tests Locked alone, without Hidden left
        // over from the first.
        proxy->vertices[0]->flags = uint16_t(proxy->vertices[0]->flags & ~blocked);
        proxy->edges[0]->flags = uint16_t(proxy->edges[0]->flags & ~blocked);
        proxy->flags = uint16_t(proxy->flags & ~blocked);
    }
}

TEST(TextureProxyRebuild, BreakCutsTheLayoutAlongNewSourceSeams)
{
    // a closed cube: breaking the four edges around the top face cuts it off
    Fixture cube([](ShapeCore& m) { buildCube(m); });
    cube.coordinatesFromPositions();
    TextureProxy* proxy = cube.makeProxy();
    const int32_t sourceVertices = cube.source->vertices.count;
    // Finds a proxy edge by the source vertices at its ends, in either direction. Once an edge is
    // cut it has two copies and this returns the first, so it is used here only before the break.
    auto proxyEdgeOver = [&](int a, int b) -> Edge* {
        for (int32_t i = 0; i < proxy->edges.count; ++i) {
            const Vertex* s = static_cast<ProxyVertex*>(proxy->edges[i]->start)->source;
            const Vertex* t = static_cast<ProxyVertex*>(proxy->edges[i]->end)->source;
            if ((s == cube.source->vertices[a] && t == cube.source->vertices[b]) ||
                (s == cube.source->vertices[b] && t == cube.source->vertices[a]))
                return proxy->edges[i];
        }
        return nullptr;
    };
    Array<Edge*> loop;
    for (auto [a, b] : {std::pair{4, 5}, {5, 7}, {7, 6}, {6, 4}})
        loop.append(proxyEdgeOver(a, b));
    // The returned 0 does not mean that nothing happened: the cut shows in the source's seams and
    // in the number of pieces.
    EXPECT_EQ(proxy->breakEdges(loop), 0);
    EXPECT_EQ(cube.sourceSeams(), 4);
    EXPECT_EQ(pieces(*proxy), 2);
    EXPECT_EQ(cube.source->vertices.count, sourceVertices) << "the model is not cut";

    // vertices: every edge at the bottom corner 0 becomes a seam
    Array<Vertex*> corner;
    // Collects whatever copies of the corner the proxy has at this point, since a source vertex on
    // a seam can have several.
    for (int32_t i = 0; i < proxy->vertices.count; ++i)
        if (static_cast<ProxyVertex*>(proxy->vertices[i])->source == cube.source->vertices[0])
            corner.append(proxy->vertices[i]);
    proxy->breakVertices(corner);
    // Vertices 1, 2 and 4 are the three neighbours of cube corner 0, so these are all the edges
    // that meet there.
    for (int b : {1, 2, 4})
        EXPECT_TRUE(has(edgeJoining(*cube.source, 0, b), ElementFlags::Seam));
    expectConsistent(*proxy);

    // faces: the border of the listed faces is marked, no shape is made
    const int32_t faceCount = proxy->faces.count;
    Array<Face*> one;
    one.append(proxy->faces[0]);
    // On a mesh this would hand back a new shape; in the layout the piece stays in the same proxy,
    // so the result is null and the face count is unchanged.
    EXPECT_EQ(proxy->separateFaces(one), nullptr);
    EXPECT_EQ(proxy->faces.count, faceCount);
    // Taken from the links after the call, because the rebuild may have replaced the proxy face
    // that was listed. The source face stays the same, and link 0 still leads to it.
    const Face* sourceFace = proxy->faceLinks[0].sourceFace;
    for (int32_t k = 0; k < sourceFace->corners.count; ++k)
        EXPECT_TRUE(has(sourceFace->corners[k].edge, ElementFlags::Seam));
    expectConsistent(*proxy);
}

TEST(TextureProxyRebuild, SmoothingWritesTheSourceCoordinates)
{
    Fixture grid([](ShapeCore& m) { buildGrid(m, 2, 2); });
    grid.coordinatesFromPositions();
    TextureProxy* proxy = grid.makeProxy();
    Vertex* centre = nullptr;
    for (int32_t i = 0; i < proxy->vertices.count; ++i)
        if (static_cast<ProxyVertex*>(proxy->vertices[i])->source == grid.source->vertices[4])
            centre = proxy->vertices[i];
    ASSERT_NE(centre, nullptr);
    // The source corners still hold the centre's old u of 1 at this point, as nothing has been
    // written back.
    centre->x = 1.5f;
    Array<Vertex*> list;
    list.append(centre);
    proxy->smoothVertices(list, 1, 0.0f);
    EXPECT_NE(centre->x, 1.5f);
    // Passes only if the smoothed position reached the source, in each of the four quads that meet
    // at the centre.
    expectConsistent(*proxy);
}

namespace {

// The proxy the command manager would keep for the shape, rebuilt after
// every edit, and what must hold of it then.
struct FollowingProxy {
    // Owned here and kept between calls, so one proxy goes through the whole run of edits and
    // errors can build up and show.
    TextureProxy* proxy = nullptr;

    ~FollowingProxy()
    {
        if (proxy)
            proxy->release();
    }
    ::testing::AssertionResult operator()(Shape& shape)
    {
        // The first call, or a call with a different shape, starts over: the old proxy is released
        // and the new shape gets its starting coordinates.
        if (!proxy || proxy->sourceShape != &shape) {
            if (proxy)
                proxy->release();
            for (int32_t f = 0; f < shape.faces.count; ++f)
                for (int32_t k = 0; k < shape.faces[f]->corners.count; ++k) {
                    FaceCorner& c = shape.faces[f]->corners[k];
                    // Coordinates follow the vertex positions, so faces agree wherever they meet
                    // and the layout starts with no cuts caused by differing values.
                    c.u = c.vertex->x * 0.1f;
                    c.v = c.vertex->y * 0.1f;
                    c.w = c.vertex->z * 0.1f;
                }
            // Method 0 keeps the coordinates just written, and a null list takes in the whole
            // shape.
            proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy(&shape, 0, nullptr);
            // a pin somewhere, to be carried through every rebuild
            if (proxy->vertices.count)
                proxy->vertices[0]->flags |= ElementFlags::Pinned;
        } else {
            // Splitting without welding respects the existing seams and does not pull differing
            // coordinates together, so whatever the edit did to the corners stays visible.
            proxy->rebuildFromSource(nullptr, true, false);
        }
        if (proxy->faceLinks.count != proxy->faces.count)
            return ::testing::AssertionFailure()
                   << proxy->faceLinks.count << " links for " << proxy->faces.count << " proxy faces";
        for (int32_t l = 0; l < proxy->faceLinks.count; ++l) {
            const Face* p = proxy->faceLinks[l].proxyFace;
            const Face* s = proxy->faceLinks[l].sourceFace;
            // Membership is tested by pointer before either face is read, since an edit may have
            // deleted the face a stale link points to. The cast is there only because indexOf()
            // takes a non-const pointer.
            if (p != proxy->faces[l] || shape.faces.indexOf(const_cast<Face*>(s)) < 0)
                return ::testing::AssertionFailure() << "link " << l << " is not a live pair";
            if (p->corners.count != s->corners.count)
                return ::testing::AssertionFailure() << "link " << l << ": corner counts differ";
            for (int32_t k = 0; k < p->corners.count; ++k) {
                const Vertex* v = p->corners[k].vertex;
                const FaceCorner& c = s->corners[k];
                // Compared exactly, as in expectConsistent(), but reported as a result so that the
                // sequence runner gets the first mismatch described.
                if (v->x != c.u || v->y != c.v || v->z != c.w)
                    return ::testing::AssertionFailure()
                           << "link " << l << " corner " << k << ": the proxy vertex is not at the coordinates";
                // an edge of three or more faces takes the mark of its last link
                const bool border = p->corners[k].edge->faces.count < 2;
                // Checked in both directions: a border without a mark fails, and so does a mark on
                // an edge whose two proxy faces are joined.
                if (c.edge->faces.count <= 2 && has(c.edge, ElementFlags::Seam) != border)
                    return ::testing::AssertionFailure()
                           << "link " << l << " corner " << k << ": the source seam is not the proxy border";
            }
        }
        // Edges left without a face would not turn up in the walk over corners above, so they are
        // looked for separately.
        for (int32_t i = 0; i < proxy->edges.count; ++i)
            if (proxy->edges[i]->faces.count == 0)
                return ::testing::AssertionFailure() << "proxy edge " << i << " has no face";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST(TextureProxyRebuild, FollowsRandomModelEditsAtLevelsZeroAndTwo)
{
    // The position is the level: two sequences each at levels 0 and 2, none at 1 and 3.
    const int perLevel[4] = {2, 0, 2, 0};
    for (const EditSequence& sequence : editSequences(6500, perLevel, 6)) {
        // One per sequence, so the proxy is released before the next sequence begins.
        FollowingProxy following;
        // Passed by reference because the object owns its proxy through a plain pointer: a copy
        // would leave the original without the proxy it made, and two copies holding the same one
        // would both release it.
        EXPECT_TRUE(runEditSequence(sequence, std::ref(following)));
    }
}
