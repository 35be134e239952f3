/*
 * Checks rules that mesh edits share: how the axis frame is derived, in which order vertices are
 * gathered from faces and edges, that the revision counter rises even for an edit without effect,
 * and that the visit stamp survives the end of its range. The stamp is a global shared by all
 * meshes, so the last test puts a usable value back when it is done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RandomPoint.h"

using namespace zarn::test;

TEST(EditContract, AxisFrame)
{
    struct Case {
        const char* name;
        Point3D y, hint;
        Point3D expectX, expectY, expectZ;
    };
    const float r = float(1.0 / std::sqrt(2.0));
    // Z is the hint with its part along Y removed, and X is Y cross Z. For Y = (0, 1, 0) and hint
    // (1, 0, 1), Z becomes (r, 0, r) and X (r, 0, -r). A zero hint, or one equal to the direction,
    // is replaced by a world axis; a hint that is parallel but of another length is not, and
    // leaves X and Z zero.
    const Case cases[] = {
        {"no hint: the least aligned world axis", {0, 0, 2}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"hint equal to the direction falls back", {0, 3, 0}, {0, 3, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"a hint is followed as far as orthogonality allows", {0, 1, 0}, {1, 0, 1}, {r, 0, -r}, {0, 1, 0}, {r, 0, r}},
        {"a parallel hint leaves X and Z zero", {0, 1, 0}, {0, 2, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
        {"a zero direction gives zero axes", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        mesh.setAxisFrame(Point3D(1, 2, 3), c.y, c.hint);
        expectPoint(mesh.axisOrigin, Point3D(1, 2, 3), 1e-6f);
        expectPoint(mesh.axisX, c.expectX, 1e-6f);
        expectPoint(mesh.axisY, c.expectY, 1e-6f);
        expectPoint(mesh.axisZ, c.expectZ, 1e-6f);
    }

    // any direction and hint that are not parallel give a right-handed
    // orthonormal frame with Y along the direction
    std::mt19937 random(7);
    // The generator has a fixed seed, so a failing direction comes up again on the next run.
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        const Point3D y = zarn::test::randomPoint(random, coordinate);
        const Point3D hint = zarn::test::randomPoint(random, coordinate);
        InnerShape mesh;
        mesh.setAxisFrame(Point3D(), y, hint);
        const Point3D x = mesh.axisX, ay = mesh.axisY, z = mesh.axisZ;
        // X cross Y must give Z; a left-handed frame would give the opposite sign.
        const Point3D xy = cross(x, ay);
        EXPECT_NEAR(xy.x, z.x, 1e-5f);
        EXPECT_NEAR(xy.y, z.y, 1e-5f);
        EXPECT_NEAR(xy.z, z.z, 1e-5f);
        // For a unit Y axis this holds only if it points the same way as the given direction, not
        // the opposite way.
        EXPECT_NEAR(dot(ay, y), length(y), 1e-5f);
        // Removing the part along Y cannot turn the hint round, so Z stays on the hint's side.
        EXPECT_GE(dot(z, hint), 0.0f);
    }
}

TEST(EditContract, VerticesOfFacesAndEdges)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1); // 0 1 2 / 3 4 5
    Vertex* const* v = mesh.vertices.data;

    Array<Vertex*> out;
    out.append(v[4]); // vertices already listed are not compared with
    verticesOfFaces(arrayOf<Face*>({mesh.faces[0], mesh.faces[1]}), out);
    // The first v[4] is the entry made above. Face 0 then adds 0, 1, 4, 3, and face 1 adds only 2
    // and 5, since 1 and 4 were already gathered in this call.
    const Vertex* expectFaces[] = {v[4], v[0], v[1], v[4], v[3], v[2], v[5]};
    ASSERT_EQ(out.count, 7);
    for (int i = 0; i < out.count; ++i)
        EXPECT_EQ(out[i], expectFaces[i]) << i;

    // Needed because the gathering functions append to the list they are given.
    out.clear();
    verticesOfEdges(
        arrayOf<Edge*>({edgeJoining(mesh, v[1], v[4]), edgeJoining(mesh, v[4], v[5]), edgeJoining(mesh, v[1], v[2])}),
        out);
    // Three edges have six ends but only four distinct vertices: 1, 4, 5 and 2.
    ASSERT_EQ(out.count, 4);
    // Either end of the first edge may come first, as the test does not fix the edge's direction.
    EXPECT_TRUE(out[0] == v[1] || out[0] == v[4]);
    EXPECT_EQ(out.indexOf(v[5]) >= 0 && out.indexOf(v[2]) >= 0, true);
}

TEST(EditContract, EditsRaiseTheRevisionEvenWhenTheyChangeNothing)
{
    InnerShape mesh;
    buildGrid(mesh, 1, 1);
    const MeshSnapshot before(mesh);
    // Four calls with nothing to work on follow, and each must still add exactly one.
    int revision = mesh.revision;
    mesh.appendPolygon(Array<Vertex*>());
    mesh.appendEdges(Array<Vertex*>());
    mesh.bridgeEdges(Array<Edge*>());
    mesh.fillHole(nullptr, 0);
    EXPECT_EQ(mesh.revision, revision + 4);
    EXPECT_TRUE(before.matches(mesh));
}

TEST(EditContract, EditsNearTheEndOfTheStampRange)
{
    // the stamp restarts instead of overflowing; marks left from before the
    // restart never read as visited
    const int32_t saved = visitStamp;
    InnerShape mesh;
    buildGrid(mesh, 3, 3);
    // Removes the centre of the 3 x 3 grid, leaving eight faces around a hole with four edges.
    mesh.deleteFaces(arrayOf<Face*>({mesh.faces[4]}));
    // These marks equal the first stamp handed out after a restart, so they would read as visited
    // if the restart left them in place.
    for (int i = 0; i < mesh.vertices.count; ++i)
        mesh.vertices[i]->mark = mesh.vertices[i]->key = kFirstVisitStamp;
    for (int i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        f->mark = kFirstVisitStamp;
        for (int c = 0; c < f->corners.count; ++c) {
            // The coordinates depend on position alone, so faces that meet at a vertex agree
            // there; at x = 1, u is 0.4.
            f->corners[c].u = 0.1f * f->corners[c].vertex->x + 0.3f;
            f->corners[c].v = 0.2f * f->corners[c].vertex->y + 0.1f;
        }
    }
    // The next increment would overflow a signed integer, so the fill has to restart the stamp.
    visitStamp = INT32_MAX;

    mesh.fillHole(edgeJoining(mesh, vertexAt(mesh, 1, 1, 0), vertexAt(mesh, 2, 1, 0)), 0);

    EXPECT_EQ(mesh.faces.count, 9);
    EXPECT_GE(visitStamp, kFirstVisitStamp);
    EXPECT_LT(visitStamp, kFirstVisitStamp + 10);
    // The plug is appended after the eight remaining faces.
    Face* plug = mesh.faces[8];
    for (int i = 0; i < 4; ++i) {
        // the plug copies its neighbours' coordinates at every corner
        EXPECT_FLOAT_EQ(plug->corners[i].u, 0.1f * plug->corners[i].vertex->x + 0.3f);
        EXPECT_FLOAT_EQ(plug->corners[i].v, 0.2f * plug->corners[i].vertex->y + 0.1f);
    }
    // Keeps the larger value, so later tests do not start with a lower stamp than before.
    visitStamp = saved > visitStamp ? saved : visitStamp;
}
