/*
 * Checks that restoreSymmetry moves the listed vertices so that they mirror their partners again,
 * and leaves the rest alone. With false as the second argument it works on positions; with true it
 * mirrors the displacement of a level vertex, whose position then follows from its stencil.
 * Partner links are set by hand before the call, and no plane is given, so the one a new mesh
 * starts with is used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"

using zarn::test::arrayOf;
using zarn::test::pointNear;

namespace {

} // namespace

// Rows: listed vertices by index, and where every vertex ends. The mesh:
// 0 (1, 0, 0) and 1 (-3, 0, 0) partners; 2 (1, 2, 3) and 3 (-1.5, 2.5, 3)
// partners; 4 (0.01, 2, 3) its own partner; 5 (4, 4, 4) without partner;
// 6 (7, 0, 0) whose partner is a vertex of another mesh. Plane x = 0.
TEST(RestoreSymmetry, MovesListedVerticesOntoTheirPartnersImages)
{
    struct Case {
        const char* name;
        std::vector<int> listed;
        std::vector<Point3D> expected;
    };
    const Point3D start[] = {{1, 0, 0}, {-3, 0, 0}, {1, 2, 3}, {-1.5f, 2.5f, 3}, {0.01f, 2, 3}, {4, 4, 4}, {7, 0, 0}};
    // Starts from the initial positions and replaces the given ones, so a row names just the
    // vertices that move and the others are checked to have stayed.
    auto with = [&](std::initializer_list<std::pair<int, Point3D>> moved) {
        std::vector<Point3D> v(start, start + 7);
        for (const auto& m : moved)
            v[m.first] = m.second;
        return v;
    };
    // When both partners are listed they meet halfway: the image of -3 is 3, its mean with 1 is 2,
    // so they end at 2 and -2 in either list order. When one is listed it takes the image of the
    // other: (-1.5, 2.5, 3) gives (1.5, 2.5, 3).
    const Case cases[] = {
        {"listed pair", {0, 1}, with({{0, {2, 0, 0}}, {1, {-2, 0, 0}}})},
        {"listed pair in the other order", {1, 0}, with({{0, {2, 0, 0}}, {1, {-2, 0, 0}}})},
        {"unlisted partner is the reference", {2}, with({{2, {1.5f, 2.5f, 3}}})},
        {"on-plane vertex goes onto the plane", {4}, with({{4, {0, 2, 3}}})},
        {"no partner, foreign partner", {5, 6}, with({})},
    };
    for (const Case& c : cases) {
        // a foreign partner's mark holds whatever its own mesh left there
        for (int staleMark : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", foreign mark " + std::to_string(staleMark));
            InnerShape mesh;
            InnerShape elsewhere;
            for (const Point3D& p : start)
                mesh.addVertex(p.x, p.y, p.z);
            Vertex* foreign = elsewhere.addVertex(-7, 0, 0);
            Array<Vertex*>& v = mesh.vertices;
            v[0]->mirror = v[1];
            v[1]->mirror = v[0];
            v[2]->mirror = v[3];
            v[3]->mirror = v[2];
            v[4]->mirror = v[4];
            v[6]->mirror = foreign;
            foreign->mirror = v[6];
            foreign->mark = staleMark;

            Array<Vertex*> list;
            for (int i : c.listed)
                list.append(v[i]);
            mesh.restoreSymmetry(list, false);
            for (int i = 0; i < v.count; ++i) {
                SCOPED_TRACE(i);
                EXPECT_TRUE(pointNear(*v[i], c.expected[i].x, c.expected[i].y, c.expected[i].z, 1e-5f));
            }
            // The foreign vertex must not move either, since the call may change just its own
            // mesh.
            EXPECT_TRUE(pointNear(*foreign, -7, 0, 0, 1e-5f));
        }
    }
}

// On a level the displacement is mirrored and the position follows from the
// stencil.
TEST(RestoreSymmetry, MirrorsLevelDisplacements)
{
    InnerShape level;
    Vertex* source = level.addVertex(1, 1, 1);
    Vertex* sourceImage = level.addVertex(-1, 1, 1);
    Vertex* v = level.addVertex(0, 0, 0);
    Vertex* partner = level.addVertex(0, 0, 0);
    v->stencil.append(StencilEntry(source, 1.0f, StencilKind::Source));
    partner->stencil.append(StencilEntry(sourceImage, 1.0f, StencilKind::Source));
    // Only the partner gets a displacement; v has none until the call, which has to create it.
    partner->setDisplacement(Point3D(0.1f, 0.2f, 0.3f));
    v->mirror = partner;
    partner->mirror = v;

    level.restoreSymmetry(arrayOf<Vertex*>({v}), true);

    ASSERT_NE(v->displacement, nullptr);
    EXPECT_TRUE(
        pointNear(Point3D(v->displacement->x, v->displacement->y, v->displacement->z), -0.1f, 0.2f, 0.3f, 1e-5f));
    // Source plus mirrored displacement: 1 - 0.1 = 0.9, 1 + 0.2 = 1.2 and 1 + 0.3 = 1.3. The
    // partner sits at -1 + 0.1 = -0.9 in x, so the two are images of each other.
    EXPECT_TRUE(pointNear(*v, 0.9f, 1.2f, 1.3f, 1e-5f));
    EXPECT_TRUE(pointNear(*partner, -0.9f, 1.2f, 1.3f, 1e-5f));
    EXPECT_TRUE(pointNear(*source, 1, 1, 1, 1e-5f));
}
