/*
 * Builds box meshes that are symmetric about x = 0 and checks the partner links of a mirrored
 * mesh. The builders go through addBox, which appends a grid of vertices and hands each side quad
 * to addFaceFacingAway to settle its winding; topology is rebuilt once the last box is in.
 * checkMirrorPartners changes nothing in the mesh and gathers all the problems it finds into one
 * failure message.
 */
#include "tests/support/SymmetryFixtures.h"

#include <cmath>
#include <initializer_list>
#include <sstream>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "tests/support/EditChecks.h"

namespace zarn::test {

namespace {

// An axis-aligned box: vertex 4 xi + 2 yi + zi at (xs[xi], ys[yi], zs[zi])
// appended from `first` on; quads on its six sides, with the x sides split
// at every inner x value.
void addBox(ShapeCore& mesh, std::initializer_list<float> xs, float y0, float y1, float z0, float z1)
{
    // Vertex numbers are offset by what the mesh already holds, so several boxes can share one
    // mesh: the second box of buildSeparateHalves starts at 8.
    const int first = mesh.vertices.count;
    const int cells = int(xs.size()) - 1;
    for (float x : xs) {
        for (float y : {y0, y1}) {
            for (float z : {z0, z1})
                mesh.addVertex(x, y, z);
        }
    }
    // The middle of the whole box, not of one cell, is the inside point. A box is convex, so each
    // side faces away from it.
    const float* xv = xs.begin();
    const Point3D centre((xv[0] + xv[cells]) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f);
    auto at = [first](int xi, int yi, int zi) { return first + 4 * xi + 2 * yi + zi; };
    // Corners are listed round the quad, in either direction, since the winding is corrected
    // later. Only the two end values of xs get a face across the bar; three values give 2 + 2 * 4
    // = 10 quads.
    addFaceFacingAway(mesh, {at(0, 0, 0), at(0, 1, 0), at(0, 1, 1), at(0, 0, 1)}, centre);
    addFaceFacingAway(mesh, {at(cells, 0, 0), at(cells, 1, 0), at(cells, 1, 1), at(cells, 0, 1)}, centre);
    for (int c = 0; c < cells; ++c) {
        addFaceFacingAway(mesh, {at(c, 0, 0), at(c + 1, 0, 0), at(c + 1, 0, 1), at(c, 0, 1)}, centre);
        addFaceFacingAway(mesh, {at(c, 1, 0), at(c + 1, 1, 0), at(c + 1, 1, 1), at(c, 1, 1)}, centre);
        addFaceFacingAway(mesh, {at(c, 0, 0), at(c + 1, 0, 0), at(c + 1, 1, 0), at(c, 1, 0)}, centre);
        addFaceFacingAway(mesh, {at(c, 0, 1), at(c + 1, 0, 1), at(c + 1, 1, 1), at(c, 1, 1)}, centre);
    }
}

} // namespace

Face* addFaceFacingAway(ShapeCore& mesh, std::initializer_list<int> corners, const Point3D& inside)
{
    Array<Vertex*> list;
    for (int i : corners)
        list.append(mesh.vertices[i]);
    // A temporary face outside the mesh gives the normal of the listed order before anything is
    // added.
    Face probe(list);
    probe.computeNormal();
    // A negative dot product means the normal points towards inside. With inside at the origin, a
    // face at x = 1 and normal (-1, 0, 0) gives -1, so its corners are reversed; zero keeps the
    // order given.
    if (dot(probe.normal, probe.centroid() - inside) < 0.0f) {
        Array<Vertex*> reversed;
        for (int i = list.count - 1; i >= 0; --i)
            reversed.append(list[i]);
        list = reversed;
    }
    Face* f = mesh.addFace(list);
    if (f)
        f->computeNormal();
    return f;
}

void buildCutBar(ShapeCore& mesh)
{
    addBox(mesh, {-1.0f, 0.0f, 1.0f}, -0.5f, 0.5f, -0.5f, 0.5f);
    mesh.rebuildTopology(false);
}

void buildSeparateHalves(ShapeCore& mesh)
{
    addBox(mesh, {1.0f, 2.0f}, -0.5f, 0.5f, -0.5f, 0.5f);
    addBox(mesh, {-2.0f, -1.0f}, -0.5f, 0.5f, -0.5f, 0.5f);
    mesh.rebuildTopology(false);
}

::testing::AssertionResult checkMirrorPartners(const InnerShape& mesh, float tolerance)
{
    std::ostringstream problems;
    auto reflect = [&mesh](const Point3D& p) { return mesh.mirrorPlane.reflectPoint(p.x, p.y, p.z); };
    for (int i = 0; i < mesh.vertices.count; ++i) {
        const Vertex* v = mesh.vertices[i];
        const bool flagged = (v->flags & ElementFlags::OnMirrorPlane) != 0;
        // The checks below follow the partner pointer, so a vertex without one is reported and
        // skipped.
        if (!v->mirror) {
            problems << "vertex " << i << " has no partner; ";
            continue;
        }
        if (v->mirror->mirror != v)
            problems << "vertex " << i << " is not its partner's partner; ";
        if (!pointNear(reflect(*v), *v->mirror, tolerance))
            problems << "vertex " << i << " partner is not at its reflection; ";
        // Catches both cases: a flagged vertex paired with another one, and an unflagged vertex
        // paired with itself.
        if (flagged != (v->mirror == v))
            problems << "vertex " << i << " OnMirrorPlane disagrees with being its own partner; ";
    }
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        if (!f->mirror) {
            problems << "face " << i << " has no partner; ";
            continue;
        }
        if (f->mirror->mirror != f)
            problems << "face " << i << " is not its partner's partner; ";
        if (!pointNear(reflect(f->centroid()), f->mirror->centroid(), tolerance))
            problems << "face " << i << " partner's centroid is not at its reflected centroid; ";
    }
    const std::string text = problems.str();
    if (text.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text;
}

} // namespace zarn::test
