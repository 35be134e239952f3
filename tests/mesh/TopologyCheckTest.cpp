#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/ShapeCore.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::checkTopology;
namespace TopologyCheck = zarn::test::TopologyCheck;

// The shared checker must catch each kind of damage it claims to check.

namespace {

TEST(TopologyCheck, CatchesEachKindOfDamage)
{
    struct Row {
        const char* name;
        std::function<void(ShapeCore&)> damage;
        unsigned checks;
    };
    const Row rows[] = {
        { "corner edge joins other vertices",
          [](ShapeCore& m) { m.faces[0]->corners[0].edge = m.faces[0]->corners[1].edge; }, TopologyCheck::Links },
        { "corner without edge", [](ShapeCore& m) { m.faces[2]->corners[3].edge = nullptr; }, TopologyCheck::Links },
        { "face missing from an edge's list", [](ShapeCore& m) { m.edges[4]->faces.count = 1; },
          TopologyCheck::Links },
        { "face listed once too often", [](ShapeCore& m) { m.edges[4]->addFace(m.edges[4]->faces[0]); },
          TopologyCheck::Links },
        { "two edges for one pair",
          [](ShapeCore& m) {
              m.edges.append(new (ObjectPool<Edge>::allocate()) Edge(m.edges[0]->end, m.edges[0]->start));
          },
          TopologyCheck::Links },
        { "edge end outside the mesh",
          [](ShapeCore& m) {
              static Vertex stranger;
              m.edges[3]->end = &stranger;
          },
          TopologyCheck::Links },
        { "element twice in its array", [](ShapeCore& m) { m.faces.append(m.faces[1]); }, TopologyCheck::Links },
        { "stale index", [](ShapeCore& m) { m.vertices[5]->index = 2; }, TopologyCheck::Indices },
        { "border edge without Border",
          [](ShapeCore& m) {
              m.edges[7]->faces.count = 1;
              m.edges[7]->flags &= uint16_t(~ElementFlags::Border);
          },
          TopologyCheck::BorderFlags },
        { "element not from its pool", [](ShapeCore& m) { m.edges[2]->flags &= uint16_t(~ElementFlags::InUse); },
          TopologyCheck::PoolFlags },
        { "one-sided mirror partner", [](ShapeCore& m) { m.vertices[0]->mirror = m.vertices[1]; },
          TopologyCheck::Mirrors },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapeCore mesh;
        zarn::test::buildCube(mesh);
        ASSERT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
        row.damage(mesh);
        EXPECT_FALSE(checkTopology(mesh, row.checks));
        // leave the arrays releasable: drop duplicates and foreign links
        mesh.rebuildTopology(true);
        mesh.faces.count = 6;
        mesh.vertices[0]->mirror = nullptr;
        for (int32_t i = 0; i < mesh.edges.count; ++i)
            mesh.edges[i]->flags |= ElementFlags::InUse;
    }
}

} // namespace
