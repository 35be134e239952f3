/*
 * Helpers for tests that edit meshes: checks of topology and orientation, lookups by position,
 * index or corners, tolerant comparisons of points, and a snapshot that shows whether an edit left
 * a mesh alone. The checks return an AssertionResult whose message names the element at fault, so
 * a test can wrap them in EXPECT_TRUE. Most helpers only read the mesh; contourNormal stores a new
 * normal in the face, and cornerNormalsAsWholeBuild rebuilds the mesh's corner normals and then
 * puts the old ones back. A MeshSnapshot is taken before an edit, and matches() takes a second one
 * afterwards and compares the two.
 */
#include "tests/support/EditChecks.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace zarn::test {

namespace {

// +1 when the loop runs e from its start to its end, -1 when the other
// way, 0 when no loop of the face holds e.
int directionIn(const Face* face, const Edge* e)
{
    // Loop 0 is the outline, which is the face itself; loop l above 0 is hole l - 1. Hence the
    // count runs up to and including holes.count.
    for (int l = 0; l <= face->holes.count; ++l) {
        const Face* loop = l == 0 ? face : &face->holes[l - 1];
        for (int i = 0; i < loop->corners.count; ++i) {
            // A corner's edge leads from that corner's vertex to the next one. If the corner
            // stands on the edge's start, the loop follows the edge forwards.
            if (loop->corners[i].edge == e)
                return loop->corners[i].vertex == e->start ? 1 : -1;
        }
    }
    return 0;
}

} // namespace

// The Euler characteristic V - E + F: a cube gives 8 - 12 + 6 = 2, a closed surface with one
// handle 0. A face with holes still counts as one face.
int eulerCharacteristic(const ShapeCore& mesh) { return mesh.vertices.count - mesh.edges.count + mesh.faces.count; }

::testing::AssertionResult checkOrientation(const ShapeCore& mesh)
{
    std::ostringstream out;
    int faults = 0;
    for (int i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges[i];
        // Orientation can be compared only across an edge with two different faces. Border edges,
        // edges with three or more faces and edges listing one face twice are passed over.
        if (e->faces.count != 2 || e->faces[0] == e->faces[1])
            continue;
        const int a = directionIn(e->faces[0], e);
        const int b = directionIn(e->faces[1], e);
        // Neighbours that agree run their common edge in opposite ways, giving +1 and -1. Equal
        // signs are a fault, and so is a 0, where the edge lists a face whose loops do not hold
        // it.
        if (a == 0 || b == 0 || a == b) {
            // Only the first eight faults are written out, to keep the message short, but the
            // counter goes on and the total is complete.
            if (faults++ < 8)
                out << " edge " << i << " runs the same way in faces " << e->faces[0]->index << " and "
                    << e->faces[1]->index << ";";
        }
    }
    if (faults == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults << " inconsistently oriented edge(s):" << out.str();
}

::testing::AssertionResult checkClosed(const ShapeCore& mesh)
{
    // A border edge lists one face, a loose edge none, and an edge where sheets meet three or
    // more; the first of these ends the check. A mesh without edges passes.
    for (int i = 0; i < mesh.edges.count; ++i) {
        if (mesh.edges[i]->faces.count != 2)
            return ::testing::AssertionFailure()
                   << "edge " << i << " lists " << mesh.edges[i]->faces.count << " face(s)";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult checkLoops(const ShapeCore& mesh)
{
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        // Gathers the edges of the outline and of the holes together, so an edge used once by each
        // also counts as used twice.
        std::vector<const Edge*> edges;
        for (int l = -1; l < f->holes.count; ++l) {
            const Face& loop = l < 0 ? *f : f->holes[l];
            if (loop.corners.count < 3)
                return ::testing::AssertionFailure() << "face " << i << " has a loop of fewer than three corners";
            for (int c = 0; c < loop.corners.count; ++c)
                edges.push_back(loop.corners[c].edge);
        }
        // Sorting the pointers puts equal ones side by side, which is what adjacent_find needs;
        // the order itself has no meaning.
        std::sort(edges.begin(), edges.end());
        if (std::adjacent_find(edges.begin(), edges.end()) != edges.end())
            return ::testing::AssertionFailure() << "face " << i << " runs along an edge twice";
    }
    return ::testing::AssertionSuccess();
}

double signedVolume(const ShapeCore& mesh)
{
    // Each outline is split into a fan of triangles from its first corner, and each triangle spans
    // a tetrahedron with the origin. The triple product is six times its signed volume, hence the
    // division at the end. For a unit cube with a corner at the origin, the three faces through
    // the origin add 0 and the other three add 2 each: 6 / 6 = 1. The sum is positive when the
    // faces run counter-clockwise seen from outside, and it is independent of the origin only for
    // a closed mesh.
    double sum = 0.0;
    for (int f = 0; f < mesh.faces.count; ++f) {
        const Face* face = mesh.faces[f];
        const int n = face->corners.count;
        if (n < 3)
            continue;
        const Point3D p0 = *face->corners[0].vertex;
        for (int i = 1; i + 1 < n; ++i) {
            const Point3D p1 = *face->corners[i].vertex;
            const Point3D p2 = *face->corners[i + 1].vertex;
            sum += double(dot(p0, cross(p1, p2)));
        }
    }
    return sum / 6.0;
}

Point3D contourNormal(Face* face)
{
    // Recomputes before reading, so the result follows the present corners and not a normal stored
    // before an edit. The new normal stays in the face.
    face->computeNormal();
    return face->normal;
}

Vertex* vertexAt(const ShapeCore& mesh, float x, float y, float z)
{
    for (int i = 0; i < mesh.vertices.count; ++i) {
        Vertex* v = mesh.vertices[i];
        // Compares exactly, without a tolerance, so it suits coordinates that were set to these
        // very values. Where vertices coincide, the first in array order is returned.
        if (v->x == x && v->y == y && v->z == z)
            return v;
    }
    return nullptr;
}

// Lists the outline's vertices in loop order; holes are not included.
std::vector<Vertex*> contour(const Face* face)
{
    std::vector<Vertex*> out;
    for (int i = 0; i < face->corners.count; ++i)
        out.push_back(face->corners[i].vertex);
    return out;
}

bool sameCycle(const std::vector<Vertex*>& loop, const std::vector<Vertex*>& expected)
{
    if (loop.size() != expected.size())
        return false;
    // Tries each vertex of the loop as the starting point: b, c, a matches a, b, c from start 2,
    // where the index wraps round to 0. A loop running the other way does not match, so the
    // orientation is checked as well. Two empty lists give false, since there is no start to try.
    for (size_t start = 0; start < loop.size(); ++start) {
        bool all = true;
        for (size_t k = 0; k < loop.size() && all; ++k)
            all = loop[(start + k) % loop.size()] == expected[k];
        if (all)
            return true;
    }
    return false;
}

void expectPoint(const Point3D& p, const Point3D& q, double tolerance)
{
    EXPECT_NEAR(p.x, q.x, tolerance);
    EXPECT_NEAR(p.y, q.y, tolerance);
    EXPECT_NEAR(p.z, q.z, tolerance);
}

::testing::AssertionResult pointNear(const Point3D& p, float x, float y, float z, float eps)
{
    // The limits are inclusive, so an eps of 0 asks for equal values. A NaN coordinate fails,
    // because comparisons with NaN are false.
    if (std::fabs(p.x - x) <= eps && std::fabs(p.y - y) <= eps && std::fabs(p.z - z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ", " << p.z << ") is not (" << x << ", " << y
                                         << ", " << z << ")";
}

::testing::AssertionResult pointNear(const Point3D& p, const Point3D& q, float eps)
{
    return pointNear(p, q.x, q.y, q.z, eps);
}

::testing::AssertionResult pointNear(const Vertex* v, float x, float y, float z, float eps)
{
    // A null vertex becomes a failure with a message, so the result of a lookup such as vertexAt
    // can be passed in directly.
    if (!v)
        return ::testing::AssertionFailure() << "no vertex where (" << x << ", " << y << ", " << z << ") is expected";
    return pointNear(*v, x, y, z, eps);
}

::testing::AssertionResult cornerNormalsAsWholeBuild(InnerShape& mesh, float eps)
{
    // the basis and the faces' places in it are left as they were, so that
    // the next refresh carries from what the code under test noted
    const Array<Array<Float3>> kept = mesh.cornerNormals;
    // A copy, because the rebuild below writes a new basis into the mesh.
    const CornerNormalsBasis basis = mesh.cornerNormalsBasis;
    std::vector<int32_t> places(size_t(mesh.faces.count));
    for (int i = 0; i < mesh.faces.count; ++i)
        places[size_t(i)] = mesh.faces[i]->cornerNormalsPlace;
    // A full build serves as the reference for the normals that the code under test has kept up to
    // date.
    mesh.buildCornerNormals();
    const Array<Array<Float3>> whole = mesh.cornerNormals;
    // This is a reference into the mesh, so the comparison has to come before the old basis is put
    // back; afterwards it would compare the old basis with itself. A mesh whose basis holds no
    // faces passes this part.
    const CornerNormalsBasis& fresh = mesh.cornerNormalsBasis;
    // a basis kept up to date notes the faces as a build does
    const bool basisAsBuilt =
        basis.faces.empty() || (basis.faces == fresh.faces && basis.cornerStart == fresh.cornerStart &&
                                basis.corners == fresh.corners && basis.creased == fresh.creased && [&] {
                                    // A full build places each face at its own index in the face
                                    // array, so the places noted earlier must be 0, 1, 2 and so
                                    // on.
                                    for (int i = 0; i < mesh.faces.count; ++i)
                                        if (places[size_t(i)] != i)
                                            return false;
                                    return true;
                                }());
    // Everything is put back before the first return, so the mesh is left as it was found whether
    // the check passes or fails.
    mesh.cornerNormals = kept;
    mesh.cornerNormalsBasis = basis;
    for (int i = 0; i < mesh.faces.count; ++i)
        mesh.faces[i]->cornerNormalsPlace = places[size_t(i)];
    if (!basisAsBuilt)
        return ::testing::AssertionFailure() << "the basis kept is not the one a build notes";
    // The counts are compared before the values, because the loops below index both arrays by the
    // kept counts.
    if (kept.count != whole.count)
        return ::testing::AssertionFailure() << kept.count << " faces with corner normals, not " << whole.count;
    for (int i = 0; i < kept.count; ++i) {
        if (kept[i].count != whole[i].count)
            return ::testing::AssertionFailure()
                   << "face " << i << ": " << kept[i].count << " corner normals, not " << whole[i].count;
        for (int k = 0; k < kept[i].count; ++k)
            if (const ::testing::AssertionResult near = pointNear(kept[i][k], whole[i][k], eps); !near)
                return ::testing::AssertionFailure() << "face " << i << ", corner " << k << ": " << near.message();
    }
    return ::testing::AssertionSuccess();
}

void expectSamePositions(const ShapeCore& a, const ShapeCore& b, double tolerance)
{
    // ASSERT_EQ returns from this function only: it keeps the loop from reading past the shorter
    // array, but the calling test goes on.
    ASSERT_EQ(a.vertices.count, b.vertices.count);
    for (int i = 0; i < a.vertices.count; ++i) {
        EXPECT_NEAR(a.vertices.data[i]->x, b.vertices.data[i]->x, tolerance) << "vertex " << i;
        EXPECT_NEAR(a.vertices.data[i]->y, b.vertices.data[i]->y, tolerance) << "vertex " << i;
        EXPECT_NEAR(a.vertices.data[i]->z, b.vertices.data[i]->z, tolerance) << "vertex " << i;
    }
}

// The list follows the order of the indices and keeps repeated ones. Each index must lie within
// the mesh's vertices.
Array<Vertex*> verticesAt(const ShapeCore& mesh, std::initializer_list<int> indices)
{
    Array<Vertex*> list;
    for (int i : indices)
        list.append(mesh.vertices[i]);
    return list;
}

Array<Face*> facesAt(const ShapeCore& mesh, std::initializer_list<int> indices)
{
    Array<Face*> list;
    for (int i : indices)
        list.append(mesh.faces[i]);
    return list;
}

Face* faceThrough(const ShapeCore& mesh, std::initializer_list<const Vertex*> corners)
{
    for (int f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        // Without this test, three corners of a quad would be taken for a triangle.
        if (face->corners.count != int(corners.size()))
            continue;
        bool all = true;
        // The corners may be given in any order, so neither the starting point nor the direction
        // of the loop counts. If two faces share the same corners, the first in array order is
        // returned.
        for (const Vertex* v : corners) {
            bool found = false;
            for (int i = 0; i < face->corners.count && !found; ++i)
                found = face->corners[i].vertex == v;
            all = all && found;
        }
        if (all)
            return face;
    }
    return nullptr;
}

MeshSnapshot::MeshSnapshot(const ShapeCore& mesh, int ignored) : ignoredFlags(ignored)
{
    // The ignored bits are cleared before flags are stored, so a change in them cannot show up in
    // a comparison.
    const int kept = ~ignoredFlags;
    for (int i = 0; i < mesh.vertices.count; ++i) {
        const Vertex* v = mesh.vertices[i];
        vertices.append(v);
        positions.append(v->x);
        positions.append(v->y);
        positions.append(v->z);
        // Flags go into one array for all elements: first the vertices', then the edges', then the
        // faces'.
        flags.append(v->flags & kept);
    }
    for (int i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges[i];
        edges.append(e);
        // Both ends come first, then the faces in the order the edge lists them, so a mere
        // reordering of that list also counts as a change.
        edgeLinks.append(e->start);
        edgeLinks.append(e->end);
        for (int k = 0; k < e->faces.count; ++k)
            edgeLinks.append(e->faces[k]);
        edgeFaceCounts.append(e->faces.count);
        flags.append(e->flags & kept);
    }
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        faces.append(f);
        flags.append(f->flags & kept);
        for (int l = 0; l <= f->holes.count; ++l) {
            const Face* loop = l == 0 ? f : &f->holes[l - 1];
            // The corners of all loops lie in one flat array, and the sizes tell where each loop
            // ends: loops of 3 and 5 corners hold as many as two loops of 4.
            loopSizes.append(loop->corners.count);
            for (int c = 0; c < loop->corners.count; ++c) {
                const FaceCorner& fc = loop->corners[c];
                corners.append(CornerRecord{fc.vertex, fc.edge, fc.u, fc.v, fc.w});
            }
        }
    }
}

::testing::AssertionResult MeshSnapshot::matches(const ShapeCore& mesh) const
{
    // The second snapshot uses the same ignored flags, so both sides are masked alike. Elements
    // are compared by address without following the old pointers, so those recorded earlier need
    // not exist any more.
    const MeshSnapshot now(mesh, ignoredFlags);
    auto sameList = [](const Array<const void*>& a, const Array<const void*>& b) {
        if (a.count != b.count)
            return false;
        for (int i = 0; i < a.count; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    };
    // The three element lists are compared first. Once they agree, the position and flag arrays of
    // both snapshots have equal lengths, and the loops below can use one index for both.
    if (!sameList(vertices, now.vertices))
        return ::testing::AssertionFailure()
               << "vertex array changed (" << vertices.count << " -> " << now.vertices.count << ")";
    if (!sameList(edges, now.edges))
        return ::testing::AssertionFailure()
               << "edge array changed (" << edges.count << " -> " << now.edges.count << ")";
    if (!sameList(faces, now.faces))
        return ::testing::AssertionFailure()
               << "face array changed (" << faces.count << " -> " << now.faces.count << ")";
    for (int i = 0; i < positions.count; ++i) {
        if (positions[i] != now.positions[i]) {
            // Rounds down to the first coordinate of the vertex: index 7 belongs to vertex 2,
            // whose coordinates are at 6, 7 and 8, and all three are printed.
            const int v = i / 3 * 3;
            return ::testing::AssertionFailure()
                   << "vertex " << i / 3 << " moved (" << positions[v] << ", " << positions[v + 1] << ", "
                   << positions[v + 2] << " -> " << now.positions[v] << ", " << now.positions[v + 1] << ", "
                   << now.positions[v + 2] << ")";
        }
    }
    if (!sameList(edgeLinks, now.edgeLinks))
        return ::testing::AssertionFailure() << "edge ends or face lists changed";
    if (loopSizes.count != now.loopSizes.count || corners.count != now.corners.count)
        return ::testing::AssertionFailure() << "face loops changed";
    for (int i = 0; i < loopSizes.count; ++i) {
        if (loopSizes[i] != now.loopSizes[i])
            return ::testing::AssertionFailure() << "face loop " << i << " changed size";
    }
    for (int i = 0; i < corners.count; ++i) {
        const CornerRecord& a = corners[i];
        const CornerRecord& b = now.corners[i];
        // Texture coordinates are compared exactly too, so an edit that moves only these is still
        // reported.
        if (a.vertex != b.vertex || a.edge != b.edge || a.u != b.u || a.v != b.v || a.w != b.w)
            return ::testing::AssertionFailure() << "face corner " << i << " changed";
    }
    // the message's stream formats each value afresh: hex is written out here
    auto hex = [](int value) {
        std::ostringstream text;
        text << "0x" << std::hex << value;
        return text.str();
    };
    for (int i = 0; i < flags.count; ++i) {
        // The reported number counts through vertices, edges and faces in turn: in a mesh of 8
        // vertices and 12 edges, element 20 is face 0.
        if (flags[i] != now.flags[i])
            return ::testing::AssertionFailure()
                   << "element flags changed (element " << i << " in array order: " << hex(flags[i]) << " -> "
                   << hex(now.flags[i]) << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zarn::test
