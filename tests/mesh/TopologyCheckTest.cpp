/*
 * Checks the topology checker itself by damaging a cube that passes and asking for the fault to be
 * found. One test applies a table of damages, each tested with only the kind of check that should
 * notice it; the other compares the exact fault lines and the shortened message of the test
 * wrapper. Both put the mesh back in order at the end, because its destructor still has to release
 * the elements.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/ShapeCore.h"
#include "mesh/TopologyCheck.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::checkTopology;

// The shared checker must catch each kind of damage it claims to check.

namespace {

TEST(TopologyCheck, CatchesEachKindOfDamage)
{
    struct Row {
        // The trace name, the change made to a good cube, and the checks that must then fail.
        const char* name;
        std::function<void(ShapeCore&)> damage;
        unsigned checks;
    };
    const Row rows[] = {
        {"corner edge joins other vertices",
         [](ShapeCore& m) { m.faces[0]->corners[0].edge = m.faces[0]->corners[1].edge; }, TopologyCheck::Links},
        {"corner without edge", [](ShapeCore& m) { m.faces[2]->corners[3].edge = nullptr; }, TopologyCheck::Links},
        {"face missing from an edge's list", [](ShapeCore& m) { m.edges[4]->faces.count = 1; }, TopologyCheck::Links},
        {"face listed once too often", [](ShapeCore& m) { m.edges[4]->addFace(m.edges[4]->faces[0]); },
         TopologyCheck::Links},
        {"two edges for one pair",
         [](ShapeCore& m) {
             // Joins the same two vertices in the opposite direction, so the checker has to treat
             // a pair as unordered.
             m.edges.append(new (ObjectPool<Edge>::allocate()) Edge(m.edges[0]->end, m.edges[0]->start));
         },
         TopologyCheck::Links},
        {"edge end outside the mesh",
         [](ShapeCore& m) {
             // Static, because the edge keeps pointing at it after the lambda has returned, while
             // the check and the rebuild run.
             static Vertex stranger;
             m.edges[3]->end = &stranger;
         },
         TopologyCheck::Links},
        {"element twice in its array", [](ShapeCore& m) { m.faces.append(m.faces[1]); }, TopologyCheck::Links},
        {"stale index", [](ShapeCore& m) { m.vertices[5]->index = 2; }, TopologyCheck::Indices},
        {"border edge without Border",
         [](ShapeCore& m) {
             // Cutting the list to one face makes this a border edge of an otherwise closed cube;
             // the bit is then cleared so that it surely contradicts the list.
             m.edges[7]->faces.count = 1;
             m.edges[7]->flags &= uint16_t(~ElementFlags::Border);
         },
         TopologyCheck::BorderFlags},
        {"element not from its pool", [](ShapeCore& m) { m.edges[2]->flags &= uint16_t(~ElementFlags::InUse); },
         TopologyCheck::PoolFlags},
        {"one-sided mirror partner", [](ShapeCore& m) { m.vertices[0]->mirror = m.vertices[1]; },
         TopologyCheck::Mirrors},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapeCore mesh;
        zarn::test::buildCube(mesh);
        // Shows that the cube has no fault beforehand, so a failure below comes from the damage.
        ASSERT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
        row.damage(mesh);
        EXPECT_FALSE(checkTopology(mesh, row.checks));
        // leave the arrays releasable: drop duplicates and foreign links
        mesh.rebuildTopology(true);
        // A cube has 6 faces; the row that lists faces[1] twice added a seventh entry, which would
        // otherwise be released a second time.
        mesh.faces.count = 6;
        mesh.vertices[0]->mirror = nullptr;
        for (int32_t i = 0; i < mesh.edges.count; ++i)
            mesh.edges[i]->flags |= ElementFlags::InUse;
    }
}

// The checker itself returns every fault, one line each; the test wrapper
// lists the first twelve and counts the rest.
TEST(TopologyCheck, ReturnsEachFaultAndTheWrapperShortensTheList)
{
    ShapeCore mesh;
    zarn::test::buildCube(mesh);
    EXPECT_TRUE(topologyFaults(mesh, TopologyCheck::All | TopologyCheck::Mirrors).empty());

    mesh.vertices[5]->index = 2;
    mesh.edges[2]->flags &= uint16_t(~ElementFlags::InUse);
    // Without an argument both index and pool faults are reported, vertices before edges; with
    // Links alone neither shows.
    EXPECT_EQ(topologyFaults(mesh), (std::vector<std::string>{"vertex 5 has index 2", "edge 2 lacks InUse"}));
    EXPECT_TRUE(topologyFaults(mesh, TopologyCheck::Links).empty());

    for (int32_t i = 0; i < mesh.edges.count; ++i)
        mesh.edges[i]->index = i + 1;
    const std::vector<std::string> faults = topologyFaults(mesh, TopologyCheck::Indices);
    // All 12 edges now have a wrong index and vertex 5 still has one, giving 13 faults. The
    // message therefore ends with the twelfth, faults[11], and the line for 13 - 12 = 1 more.
    EXPECT_EQ(faults.size(), size_t(1 + mesh.edges.count));
    const std::string message = checkTopology(mesh, TopologyCheck::Indices).message();
    EXPECT_NE(message.find("\n  " + faults[11] + "\n  ... " + std::to_string(faults.size() - 12) + " more"),
              std::string::npos)
        << message;

    mesh.vertices[5]->index = 5;
    mesh.edges[2]->flags |= ElementFlags::InUse;
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        mesh.edges[i]->index = i;
}

} // namespace
