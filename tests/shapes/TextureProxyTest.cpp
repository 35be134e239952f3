// The UV proxy shape: texture coordinates written back through its face
// links, the selection copied from its source, and its pool.

#include <new>

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/TextureProxy.h"
#include "tests/support/MeshFixtures.h"

using namespace zarn::test;

namespace {

bool isSelected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// A pooled grid of two quads and a pooled proxy over it: one proxy vertex per
// grid vertex at (u, v) = (x / 2, y), faces linked in order.
struct GridProxy {
    Shape* source = new (ObjectPool<Shape>::allocate()) Shape();
    TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();

    GridProxy()
    {
        buildGrid(*source, 2, 1);
        for (int32_t i = 0; i < source->vertices.count; ++i) {
            Vertex* model = source->vertices[i];
            auto* v = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(model);
            v->x = model->x * 0.5f;
            v->y = model->y;
            v->z = 0.0f;
            proxy->vertices.append(v);
        }
        for (int32_t f = 0; f < source->faces.count; ++f) {
            Array<int> indices;
            for (int32_t k = 0; k < source->faces[f]->corners.count; ++k)
                indices.append(source->faces[f]->corners[k].vertex->index);
            proxy->addFace(indices);
        }
        proxy->rebuildTopology(false);
        for (int32_t f = 0; f < source->faces.count; ++f)
            proxy->addFaceLink(proxy->faces[f], source->faces[f]);
        proxy->sourceShape = source;
    }
    ~GridProxy()
    {
        proxy->release();
        source->release();
    }
};

} // namespace

TEST(TextureProxy, EmptyProxyIsKindFourAndGoesBackToItsPool)
{
    auto* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
    EXPECT_EQ(proxy->shapeKind(), ShapeKind::TextureProxy);
    EXPECT_EQ(proxy->sourceShape, nullptr);
    EXPECT_EQ(proxy->faceLinks.count, 0);
    proxy->addFaceLink(nullptr, nullptr);
    proxy->release();
    EXPECT_EQ(proxy->faceLinks.count, 0);
    EXPECT_GE(ObjectPool<TextureProxy>::shared.freeList.indexOf(proxy), 0);
    proxy->release(); // a second release puts nothing back
    int32_t copies = 0;
    for (int32_t i = 0; i < ObjectPool<TextureProxy>::shared.freeList.count; ++i)
        copies += ObjectPool<TextureProxy>::shared.freeList[i] == proxy;
    EXPECT_EQ(copies, 1);
}

TEST(TextureProxy, WritesPositionsIntoProxyAndSourceCornersOfMatchingContours)
{
    GridProxy g;
    // a link whose contours differ in corner count is skipped
    Face* odd = g.source->faces[1];
    const float before = odd->corners[0].u;
    odd->corners.append(odd->corners[0]);
    g.proxy->writeTexCoords();
    for (int32_t k = 0; k < 4; ++k) {
        const Vertex* v = g.proxy->faces[0]->corners[k].vertex;
        const FaceCorner& proxyCorner = g.proxy->faces[0]->corners[k];
        const FaceCorner& sourceCorner = g.source->faces[0]->corners[k];
        EXPECT_EQ(proxyCorner.u, v->x);
        EXPECT_EQ(proxyCorner.v, v->y);
        EXPECT_EQ(sourceCorner.u, v->x);
        EXPECT_EQ(sourceCorner.v, v->y);
        EXPECT_EQ(sourceCorner.w, 0.0f);
    }
    EXPECT_EQ(odd->corners[0].u, before);
    --odd->corners.count;
}

TEST(TextureProxy, SelectionCopiedFromTheSource)
{
    GridProxy g;
    // vertices: each proxy vertex copies its source vertex; hidden ones stay
    g.source->flags |= ElementFlags::Selected;
    g.source->vertices[1]->flags |= ElementFlags::Selected;
    g.source->vertices[2]->flags |= ElementFlags::Selected;
    g.proxy->vertices[0]->flags |= ElementFlags::Selected;
    g.proxy->vertices[2]->flags |= ElementFlags::Hidden;
    g.proxy->copyVertexSelectionFromSource();
    EXPECT_TRUE(isSelected(g.proxy));
    EXPECT_FALSE(isSelected(g.proxy->vertices[0])) << "cleared like its source";
    EXPECT_TRUE(isSelected(g.proxy->vertices[1]));
    EXPECT_FALSE(isSelected(g.proxy->vertices[2])) << "a hidden vertex is never selected";

    // edges: the proxy edge at the corner of a selected source edge
    Edge* sourceEdge = g.source->faces[1]->corners[2].edge;
    sourceEdge->flags |= ElementFlags::Selected;
    Edge* kept = g.proxy->faces[0]->corners[0].edge;
    kept->flags |= ElementFlags::Selected;
    g.proxy->copyCornerSelectionFromSource();
    EXPECT_TRUE(isSelected(g.proxy->faces[1]->corners[2].edge));
    EXPECT_TRUE(isSelected(kept)) << "nothing is deselected";
    int32_t selectedEdges = 0;
    for (int32_t i = 0; i < g.proxy->edges.count; ++i)
        selectedEdges += isSelected(g.proxy->edges[i]);
    EXPECT_EQ(selectedEdges, 2);

    // without a source nothing changes
    g.proxy->sourceShape = nullptr;
    g.proxy->flags = uint16_t(g.proxy->flags & ~ElementFlags::Selected);
    g.proxy->copyVertexSelectionFromSource();
    g.proxy->copyCornerSelectionFromSource();
    EXPECT_FALSE(isSelected(g.proxy));
    g.proxy->sourceShape = g.source;
}

TEST(TextureProxy, SourceQueriesAnswerForProxiesOnly)
{
    GridProxy g;
    EXPECT_EQ(proxySource(g.proxy), g.source);
    EXPECT_EQ(proxySource(g.source), nullptr);
    EXPECT_EQ(proxySourceFace(g.proxy, g.proxy->faces[1]), g.source->faces[1]);
    EXPECT_EQ(proxySourceFace(g.source, g.source->faces[1]), nullptr);
    // a face beyond the link list has no source face
    g.proxy->faceLinks.count = 1;
    EXPECT_EQ(proxySourceFace(g.proxy, g.proxy->faces[1]), nullptr);
}
