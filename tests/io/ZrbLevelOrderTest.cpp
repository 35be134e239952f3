// The level vertices in a fresh build's order, found from live levels that a
// partial rebuild left in another order.

#include <gtest/gtest.h>

#include "io/ZrbLevelOrder.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"

namespace {

// The flag is static and would leak into other tests. saved is initialised before the constructor
// body changes the flag, and the destructor puts it back even when an ASSERT leaves the test
// early.
struct PartialRebuildOn {
    bool saved = SubdivisionLevels::partialRebuildEnabled;
    PartialRebuildOn() { SubdivisionLevels::partialRebuildEnabled = true; }
    ~PartialRebuildOn() { SubdivisionLevels::partialRebuildEnabled = saved; }
};

// Copies the coordinates, so the result does not depend on the vertices surviving a later rebuild.
std::vector<Point3D> positions(const Array<Vertex*>& list)
{
    std::vector<Point3D> out;
    for (int32_t i = 0; i < list.count; ++i)
        out.push_back(*list[i]);
    return out;
}

TEST(ZrbLevelOrder, MatchesAFreshBuildAfterAPartialRebuild)
{
    PartialRebuildOn on;
    shapetest::ShapePtr s = shapetest::newShape();
    shapetest::buildCubeSphere(*s, 3, 0.5f);
    s->setSubdivisionLevel(3);
    s->numberElements();
    Array<Array<Vertex*>> order;
    levelVerticesInBuildOrder(s.get(), order);
    // One list for each level from 0, the base, to 3.
    ASSERT_EQ(order.count, 4);
    for (int L = 0; L < 4; ++L) // a fresh build is its own order
        for (int32_t i = 0; i < order[L].count; ++i)
            ASSERT_EQ(order[L][i], s->subdivision.levelMesh(L)->vertices[i]) << L;

    Array<Face*> faces;
    faces.append(s->faces[7]);
    s->extrudeFacesTogether(faces, nullptr);
    s->recompute(true, true, -1);
    s->numberElements();
    levelVerticesInBuildOrder(s.get(), order);
    ASSERT_EQ(order.count, 4);
    // Guards the test itself: had the partial rebuild kept the order, a function that merely
    // copied each level's list would pass the comparison below.
    bool reordered = false;
    for (int32_t i = 0; i < order[3].count; ++i)
        reordered = reordered || order[3][i] != s->subdivision.levelMesh(3)->vertices[i];
    EXPECT_TRUE(reordered);
    std::vector<std::vector<Point3D>> found;
    // Has to happen before rebuildFull(), which sets up the levels anew.
    for (int L = 0; L < 4; ++L)
        found.push_back(positions(order[L]));

    s->subdivision.rebuildFull();
    s->recompute(true, true, -1);
    // Equal positions at equal indices mean equal order. The tolerance allows for rounding between
    // the partial and the full computation.
    for (int L = 1; L < 4; ++L) {
        const std::vector<Point3D> fresh = positions(s->subdivision.levelMesh(L)->vertices);
        ASSERT_EQ(found[size_t(L)].size(), fresh.size()) << L;
        for (size_t i = 0; i < fresh.size(); ++i) {
            ASSERT_NEAR(found[size_t(L)][i].x, fresh[i].x, 1e-5f) << L << " " << i;
            ASSERT_NEAR(found[size_t(L)][i].y, fresh[i].y, 1e-5f) << L << " " << i;
            ASSERT_NEAR(found[size_t(L)][i].z, fresh[i].z, 1e-5f) << L << " " << i;
        }
    }
}

} // namespace
