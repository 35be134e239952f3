#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// The affine texture map of the grid tests.
float mapU(const Point3D& p) { return 0.5f * p.x + 0.25f * p.y + 0.1f; }
float mapV(const Point3D& p) { return -0.25f * p.x + 0.5f * p.y + 0.3f; }

void applyAffineMap(InnerShape& mesh)
{
    for (int f = 0; f < mesh.faces.count; ++f) {
        for (int i = 0; i < mesh.faces[f]->corners.count; ++i) {
            FaceCorner& c = mesh.faces[f]->corners[i];
            c.u = mapU(*c.vertex);
            c.v = mapV(*c.vertex);
            c.w = 0.0f;
        }
    }
}

Face* addNewFace(InnerShape& mesh, std::initializer_list<Vertex*> corners)
{
    Face* f = mesh.addFace(arrayOf<Vertex*>(corners));
    mesh.rebuildTopology(false);
    return f;
}

// Every contour corner of the faces carries the affine map of its position
// (and w as given per corner).
void expectAffine(const Array<Face*>& faces, const std::function<float(const Point3D&)>& w)
{
    for (int f = 0; f < faces.count; ++f) {
        for (int i = 0; i < faces[f]->corners.count; ++i) {
            const FaceCorner& c = faces[f]->corners[i];
            SCOPED_TRACE(::testing::Message() << "face " << f << " corner " << i);
            EXPECT_NEAR(c.u, mapU(*c.vertex), 1e-5f);
            EXPECT_NEAR(c.v, mapV(*c.vertex), 1e-5f);
            EXPECT_NEAR(c.w, w(*c.vertex), 1e-5f);
        }
    }
}

} // namespace

TEST(EditTexCoords, NewFacesContinueAnAffineMap)
{
    // Grid 3x3 on [0, 3]^2 with u, v an affine map of x, y; new faces are
    // made on its top right after removing the faces there.
    struct Case {
        const char* name;
        // builds the new faces on the prepared grid and returns them in the
        // order to hand over
        std::function<Array<Face*>(InnerShape&)> build;
        std::function<float(const Point3D&)> w;
    };
    auto flat = [](const Point3D&) { return 0.0f; };
    const Case cases[] = {
        {"three shared corners carry the fourth through their frame",
         [](InnerShape& m) {
             Vertex* n1 = m.addVertex(2.2f, 3.1f, 0.0f);
             return arrayOf<Face*>(
                 {addNewFace(m, {vertexAt(m, 1, 2, 0), vertexAt(m, 2, 2, 0), n1, vertexAt(m, 1, 3, 0)})});
         },
         flat},
        {"a face listed first waits for the pass that maps its neighbour",
         [](InnerShape& m) {
             Vertex* n1 = m.addVertex(2.0f, 3.0f, 0.0f);
             Vertex* n2 = m.addVertex(3.3f, 3.2f, 0.0f);
             Face* a = addNewFace(m, {vertexAt(m, 1, 2, 0), vertexAt(m, 2, 2, 0), n1, vertexAt(m, 1, 3, 0)});
             Face* b = addNewFace(m, {vertexAt(m, 2, 2, 0), vertexAt(m, 3, 2, 0), n2, n1});
             return arrayOf<Face*>({b, a});
         },
         flat},
        {"a quad on one border edge takes the frame of the first face",
         [](InnerShape& m) {
             Vertex* n1 = m.addVertex(4.0f, 0.0f, 0.0f);
             Vertex* n2 = m.addVertex(4.0f, 1.0f, 0.0f);
             return arrayOf<Face*>({addNewFace(m, {vertexAt(m, 3, 0, 0), n1, n2, vertexAt(m, 3, 1, 0)})});
         },
         flat},
        {"off the plane the fallback frame scales its normal by |n| / |e2| times |t2|",
         [](InnerShape& m) {
             Vertex* n1 = m.addVertex(4.0f, 0.0f, 1.0f);
             Vertex* n2 = m.addVertex(4.0f, 1.0f, 2.0f);
             return arrayOf<Face*>({addNewFace(m, {vertexAt(m, 3, 0, 0), n1, n2, vertexAt(m, 3, 1, 0)})});
         },
         // first face: e2 = (0, 1, 0), n = (0, 0, -1), t2 = (0.25, 0.5, 0),
         // t1 x t2 along -w: w = |t2| z
         [](const Point3D& p) { return std::sqrt(0.3125f) * p.z; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 3, 3);
        mesh.deleteFaces(arrayOf<Face*>({mesh.faces[7], mesh.faces[8]}));
        applyAffineMap(mesh);
        const Array<Face*> made = c.build(mesh);
        const int revision = mesh.revision;
        mesh.mapTexCoordsOfNewFaces(made);
        EXPECT_EQ(mesh.revision, revision + 1);
        expectAffine(made, c.w);
        // old faces keep theirs
        Array<Face*> old;
        for (int i = 0; i < mesh.faces.count; ++i) {
            if (made.indexOf(mesh.faces[i]) < 0)
                old.append(mesh.faces[i]);
        }
        expectAffine(old, [](const Point3D&) { return 0.0f; });
    }
}

TEST(EditTexCoords, SpecialFrames)
{
    // a mesh of new faces only gets zeros
    {
        InnerShape mesh;
        buildGrid(mesh, 2, 1);
        for (int f = 0; f < mesh.faces.count; ++f) {
            for (int i = 0; i < mesh.faces[f]->corners.count; ++i)
                mesh.faces[f]->corners[i].u = mesh.faces[f]->corners[i].v = mesh.faces[f]->corners[i].w = 7.0f;
        }
        mesh.mapTexCoordsOfNewFaces(mesh.faces);
        for (int f = 0; f < mesh.faces.count; ++f) {
            for (int i = 0; i < mesh.faces[f]->corners.count; ++i) {
                const FaceCorner& c = mesh.faces[f]->corners[i];
                EXPECT_EQ(c.u, 0.0f);
                EXPECT_EQ(c.v, 0.0f);
                EXPECT_EQ(c.w, 0.0f);
            }
        }
    }
    // three assigned corners on one line: the other corners take the
    // coordinates of the frame's origin corner
    {
        InnerShape mesh;
        buildGrid(mesh, 2, 1);
        applyAffineMap(mesh);
        Vertex* far = mesh.addVertex(1.0f, -1.0f, 0.0f);
        Face* fan = addNewFace(mesh, {vertexAt(mesh, 0, 0, 0), far, vertexAt(mesh, 2, 0, 0), vertexAt(mesh, 1, 0, 0)});
        mesh.mapTexCoordsOfNewFaces(arrayOf<Face*>({fan}));
        const FaceCorner& c = fan->corners[1];
        // assigned corners in order: (0,0), (2,0), (1,0); the origin is (2,0)
        EXPECT_FLOAT_EQ(c.u, mapU(Point3D(2, 0, 0)));
        EXPECT_FLOAT_EQ(c.v, mapV(Point3D(2, 0, 0)));
    }
    // coordinates so large that the frame's texture normal overflows: u and
    // v still follow the map, w (NaN through the normal) is the origin's
    {
        InnerShape mesh;
        buildGrid(mesh, 3, 3);
        mesh.deleteFaces(arrayOf<Face*>({mesh.faces[7], mesh.faces[8]}));
        applyAffineMap(mesh);
        for (int f = 0; f < mesh.faces.count; ++f)
            for (int i = 0; i < mesh.faces[f]->corners.count; ++i) {
                mesh.faces[f]->corners[i].u *= 1e30f;
                mesh.faces[f]->corners[i].v *= 1e30f;
            }
        Vertex* n1 = mesh.addVertex(2.2f, 3.1f, 0.0f);
        Face* quad = addNewFace(mesh, {vertexAt(mesh, 1, 2, 0), vertexAt(mesh, 2, 2, 0), n1, vertexAt(mesh, 1, 3, 0)});
        mesh.mapTexCoordsOfNewFaces(arrayOf<Face*>({quad}));
        const FaceCorner& c = quad->corners[2];
        EXPECT_FLOAT_EQ(c.u, 1e30f * mapU(*n1));
        EXPECT_FLOAT_EQ(c.v, 1e30f * mapV(*n1));
        EXPECT_EQ(c.w, 0.0f);
    }
}
