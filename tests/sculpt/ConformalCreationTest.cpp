// Texture coordinates made by the conformal creation method of the UV proxy:
// each island unwrapped, then the islands laid out in the unit square.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "sculpt/ConformalUnwrap.h"
#include "shapes/TextureProxy.h"
#include "tests/support/MeshFixtures.h"

using namespace zarn::test;

namespace {

struct Box2 {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
};

// A pooled source, unwrapped into a pooled proxy that is released at the end.
struct Unwrapped {
    Shape* source = new (ObjectPool<Shape>::allocate()) Shape();
    TextureProxy* proxy = nullptr;
    int32_t revision = 0;

    template <class Build>
    explicit Unwrapped(Build build)
    {
        installConformalUnwrap();
        build(*source);
        revision = source->revision;
        testing::internal::CaptureStdout(); // the solver reports its temporary pins
        proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy(source, UVCreationMethod::LSCM, nullptr);
        testing::internal::GetCapturedStdout();
    }
    ~Unwrapped()
    {
        proxy->release();
        source->release();
    }
    // Every source corner finite and inside the unit square.
    void expectFittedAndFinite() const
    {
        for (int32_t f = 0; f < source->faces.count; ++f)
            for (int32_t k = 0; k < source->faces[f]->corners.count; ++k) {
                const FaceCorner& c = source->faces[f]->corners[k];
                ASSERT_TRUE(std::isfinite(c.u) && std::isfinite(c.v) && std::isfinite(c.w));
                EXPECT_GE(c.u, -1e-5f);
                EXPECT_LE(c.u, 1.0f + 1e-5f);
                EXPECT_GE(c.v, -1e-5f);
                EXPECT_LE(c.v, 1.0f + 1e-5f);
            }
    }
    // The bounding box of each connected piece of the proxy.
    std::vector<Box2> pieces() const
    {
        Array<Array<Face*>> islands;
        groupFacesIntoIslands(proxy->faces, islands);
        std::vector<Box2> out;
        for (int32_t i = 0; i < islands.count; ++i) {
            Box2 b;
            for (int32_t f = 0; f < islands[i].count; ++f)
                for (int32_t k = 0; k < islands[i][f]->corners.count; ++k) {
                    const Vertex* v = islands[i][f]->corners[k].vertex;
                    b.x0 = std::min(b.x0, v->x);
                    b.y0 = std::min(b.y0, v->y);
                    b.x1 = std::max(b.x1, v->x);
                    b.y1 = std::max(b.y1, v->y);
                }
            out.push_back(b);
        }
        return out;
    }
};

} // namespace

TEST(ConformalCreation, OpenGridUnwrapsToASimilarFittedCopy)
{
    Unwrapped grid([](ShapeCore& m) { buildGrid(m, 4, 3); });
    EXPECT_EQ(grid.source->revision, grid.revision + 1);
    grid.expectFittedAndFinite();
    EXPECT_EQ(grid.pieces().size(), 1u);

    // flat in, similar out: one scale for every distance between vertices
    const Array<Face*>& faces = grid.source->faces;
    double scale = 0.0;
    for (int32_t f = 0; f < faces.count; ++f)
        for (int32_t a = 0; a < faces[f]->corners.count; ++a) {
            const FaceCorner& p = faces[f]->corners[a];
            const FaceCorner& q = faces[(f + 5) % faces.count]->corners[(a + 1) % 4];
            const double d3 = std::hypot(double(p.vertex->x) - q.vertex->x, double(p.vertex->y) - q.vertex->y);
            const double d2 = std::hypot(double(p.u) - q.u, double(p.v) - q.v);
            if (d3 == 0.0)
                continue;
            if (scale == 0.0)
                scale = d2 / d3;
            EXPECT_NEAR(d2, d3 * scale, 1e-3);
        }
    EXPECT_GT(scale, 0.0);
}

TEST(ConformalCreation, CubeCutAroundOneFaceGivesTwoPiecesApart)
{
    // seams on the four edges around the top (+z) face
    Unwrapped cut([](ShapeCore& m) {
        buildCube(m);
        for (int32_t i = 0; i < m.edges.count; ++i)
            if (m.edges[i]->start->z > 0.0f && m.edges[i]->end->z > 0.0f)
                m.edges[i]->flags |= ElementFlags::Seam;
    });
    cut.expectFittedAndFinite();
    const std::vector<Box2> pieces = cut.pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[0].x1 <= pieces[1].x0 || pieces[1].x1 <= pieces[0].x0 || pieces[0].y1 <= pieces[1].y0 ||
                pieces[1].y1 <= pieces[0].y0);
    int32_t seams = 0;
    for (int32_t i = 0; i < cut.source->edges.count; ++i)
        seams += (cut.source->edges[i]->flags & ElementFlags::Seam) != 0;
    EXPECT_EQ(seams, 4);
}
