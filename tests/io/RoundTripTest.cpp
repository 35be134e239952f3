// Every kind of shape through every export format that has a reader here,
// read back by the independent readers (assimp through the peer reader,
// ezdxf for DXF) and by Zarn's own importer: triangles (each face and piece
// counted triangulated), bounds, the area of each material, texture
// coordinates and the up axis.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "io/FileFormats.h"
#include "io/Interchange.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TextureProxy.h"
#include "shapes/Torus.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/peer/PeerModel.h"
#include "tests/support/scene/SceneFileFixture.h"
#include "tests/support/shapes/ShapeBuilders.h"

using namespace zarn::test;

namespace {

using Point = std::array<double, 3>;

// The path starts from the test data folder and climbs two levels, so moving either folder breaks
// the DXF comparison.
const std::string kEzdxfPeer = std::string(ZARN_IO_TEST_DATA) + "/../../support/peer/ezdxf_peer.py";

// The texture coordinates every corner gets: a projection from above.
std::array<double, 2> planarUV(const Point& p) { return {0.25 * p[0] + 0.5, 0.25 * p[2] + 0.5}; }

struct Bounds {
    // An empty box is inside out, low above high, so the first point added sets both ends without
    // a special case. Until then size() is negative, which no caller should use as a scale.
    Point low{1e30, 1e30, 1e30};
    Point high{-1e30, -1e30, -1e30};
    void add(const Point& p)
    {
        for (size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    // The longest side, the measure for errors that grow with the size of the model.
    double size() const { return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}); }
    // The largest distance of a coordinate from zero. Rounding to a number of significant digits
    // depends on this and not on the size: a small model far from the origin loses more than the
    // same model near it.
    double reach() const
    {
        double most = 0.0;
        for (size_t k = 0; k < 3; ++k)
            most = std::max({most, std::fabs(low[k]), std::fabs(high[k])});
        return most;
    }
};

// What a reader saw, in the scene's axes.
struct Seen {
    // Counted as if polygons were cut into triangles, so a reader that returns quads and one that
    // returns triangles give the same number.
    int triangles = 0;
    Bounds bounds;
    std::map<std::string, double> areas; // by material name
    int cornersWithUV = 0;
    double worstUV = 0.0; // farthest texture coordinate from planarUV
};

struct Format {
    const char* extension;
    // Also used to tell the DXF rows from the others in the test below.
    int group;          // its option page
    bool faceForm;      // DXF: 3DFACE entities
    bool withMaterials; // the format names materials
    bool withUVs;       // and carries texture coordinates
    // The position is lost in such a file, so expectSame compares the lengths of the sides instead
    // of the ends of the box.
    bool shifted;       // STL: the model touches the origin
    bool sixDigits;     // DXF: six significant digits by its definition
    // Turns a point from the other reader into the scene's axes. Left empty, it means no other
    // reader takes the format, and the test goes straight to Zarn's own importer.
    std::function<Point(const Point&, const PeerModel&)> peerToScene;
};

Point identity(const Point& p, const PeerModel&) { return p; }

// A file's point turned upright by the up axis it states.
Point upright(const Point& p, const PeerModel& peer)
{
    // With Z up the file's (0, 0, 1) becomes (0, 1, 0); with Z pointing down it is (0, 0, -1) that
    // becomes (0, 1, 0). Both are rotations without a mirror, so the shape isn't turned inside
    // out. Points under another up axis pass unchanged.
    if (peer.upAxis == 2)
        return peer.upSign > 0 ? Point{p[0], p[2], -p[1]} : Point{p[0], -p[2], p[1]};
    return p;
}

class RoundTrip : public SceneFileTest
{
protected:
    // Owns the materials whose plain pointers the scene is given, so the scene must be cleared
    // before this list is.
    std::vector<std::unique_ptr<Material>> owned;

    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
        // the reader process of FBX and COLLADA lies beside the program
        app->executableFolder = String(ZARN_BUILD_DIR "/");
    }

    Shape* add(Shape* shape, const char* name)
    {
        shape->name = name;
        scene->objectManager->addShape(shape);
        return shape;
    }
    // Only the red part varies between materials; the comparison of areas goes by the name.
    Material* material(const char* name, float red)
    {
        owned.emplace_back(new Material(red, 0.5f, 0.25f));
        owned.back()->name = name;
        scene->objectManager->addMaterial(owned.back().get(), false);
        return owned.back().get();
    }

    // The texture coordinates of every corner from planarUV, and a UV proxy
    // of each shape that keeps them.
    void giveTextureCoordinates()
    {
        // The loop runs over an Array of its own and not over a reference to the manager's list,
        // because the body adds a proxy to the manager for each shape.
        Array<Shape*> shapes = scene->objectManager->modelShapes;
        for (int32_t s = 0; s < shapes.count; ++s) {
            Shape& shape = *shapes[s];
            for (int32_t f = 0; f < shape.faces.count; ++f)
                forEachCorner(*shape.faces[f], [](FaceCorner& c) {
                    // Taken from the position of the vertex, so a reader's result can be checked
                    // from the point it returns without knowing which corner it was.
                    const std::array<double, 2> uv = planarUV({c.vertex->x, c.vertex->y, c.vertex->z});
                    c.u = float(uv[0]);
                    c.v = float(uv[1]);
                });
            scene->objectManager->addShape(new (ObjectPool<TextureProxy>::allocate())
                                               TextureProxy(&shape, UVCreationMethod::KeepExisting, nullptr));
        }
    }

    // What the format writes of the scene.
    Seen expected(const Format& format)
    {
        // A format's page may lack this option, and findItem is tested before its value is read;
        // without the option the plain mesh is expected.
        const bool subdivision = app->prefGroup(format.group)->findItem("Export Subdivision Mesh") &&
                                 app->prefGroup(format.group)->findItem("Export Subdivision Mesh")->boolValue();
        Seen seen;
        // Goes through chooseExportShapes with the format's subdivision setting, so a subdivided
        // shape is measured on the mesh chosen for export and not simply on its cage.
        const Array<ExportShape> shapes = chooseExportShapes(*scene, false, subdivision);
        for (int32_t s = 0; s < shapes.count; ++s)
            for (int32_t f = 0; f < shapes[s].mesh->faces.count; ++f)
                add(seen, *shapes[s].mesh->faces[f], true);
        return seen;
    }

    // A face as Zarn holds it: its triangles, its corners, its area with the
    // holes cut out, under its material's name.
    static void add(Seen& seen, Face& face, bool withUVs)
    {
        int corners = 0;
        forEachCorner(face, [&](const FaceCorner& c) {
            ++corners;
            const Point p{c.vertex->x, c.vertex->y, c.vertex->z};
            seen.bounds.add(p);
            // Leaves the callback for this corner, not add(): the bounds and the count above apply
            // with or without texture coordinates.
            if (!withUVs)
                return;
            const std::array<double, 2> uv = planarUV(p);
            ++seen.cornersWithUV;
            seen.worstUV = std::max({seen.worstUV, std::fabs(c.u - uv[0]), std::fabs(c.v - uv[1])});
        });
        // A polygon of n corners gives n - 2 triangles, and a hole adds two more because it must
        // be joined to the outline. A quad with a four-cornered hole gives 8 + 2 - 2 = 8, a plain
        // quad 4 - 2 = 2.
        seen.triangles += corners + 2 * face.holes.count - 2;
        const Material* m = face.material ? face.material : defaultMaterial;
        // The default material stays out of the areas, and a face without a material counts as
        // having it. Formats may thus treat unpainted faces in their own way.
        if (m != defaultMaterial)
            seen.areas[m->name.text()] += double(face.area());
    }

    static Seen fromPeer(const PeerModel& peer, const Format& format)
    {
        Seen seen;
        for (size_t f = 0; f < peer.faces.size(); ++f) {
            std::vector<Point> corners;
            for (const auto& p : peer.faces[f]) {
                // The point is turned first, since the bounds and the texture projection below are
                // both meant in the scene's axes.
                corners.push_back(format.peerToScene({p[0], p[1], p[2]}, peer));
                seen.bounds.add(corners.back());
            }
            // Faces from the other reader carry no holes here, so the plain n - 2 holds for each
            // piece and the pieces add up.
            seen.triangles += int(corners.size()) - 2;
            // A face with no entry counts as having no material, and its area is left out rather
            // than booked under a wrong name.
            const int m = f < peer.faceMaterials.size() ? peer.faceMaterials[f] : -1;
            if (m >= 0 && size_t(m) < peer.materials.size())
                seen.areas[peer.materials[size_t(m)]] += polygonArea(corners);
            const auto uvs = peer.texcoords.find(f);
            if (uvs == peer.texcoords.end())
                continue;
            // Bound by both lengths, so a list of texture coordinates shorter than the face is not
            // read past its end.
            for (size_t c = 0; c < corners.size() && c < uvs->second.size(); ++c) {
                const std::array<double, 2> uv = planarUV(corners[c]);
                ++seen.cornersWithUV;
                seen.worstUV = std::max(
                    {seen.worstUV, std::fabs(uvs->second[c][0] - uv[0]), std::fabs(uvs->second[c][1] - uv[1])});
            }
        }
        return seen;
    }

    static void expectSame(const Seen& got, const Seen& want, const Format& format, const char* reader)
    {
        SCOPED_TRACE(reader);
        EXPECT_EQ(got.triangles, want.triangles);
        // Relative to the longest side, so a box of 0.0002 has to agree within 2e-10 and a rough
        // fixed tolerance can't hide an error in a tiny model.
        double tolerance = 1e-6 * want.bounds.size();
        if (format.sixDigits)
            tolerance += 5e-6 * want.bounds.reach();
        for (size_t k = 0; k < 3; ++k) {
            if (format.shifted) {
                EXPECT_NEAR(got.bounds.high[k] - got.bounds.low[k], want.bounds.high[k] - want.bounds.low[k], tolerance)
                    << "axis " << k;
                continue;
            }
            EXPECT_NEAR(got.bounds.low[k], want.bounds.low[k], tolerance) << "axis " << k;
            EXPECT_NEAR(got.bounds.high[k], want.bounds.high[k], tolerance) << "axis " << k;
        }
        if (format.withMaterials) {
            // The reader may report more materials, such as one for unpainted faces, but not
            // fewer. A failed ASSERT leaves this function only, and the caller goes on.
            ASSERT_EQ(got.areas.size() >= want.areas.size(), true);
            for (const auto& [name, area] : want.areas) {
                const auto found = got.areas.find(name);
                ASSERT_NE(found, got.areas.end()) << name;
                EXPECT_NEAR(found->second, area, 1e-4 * area) << name;
            }
        }
        if (format.withUVs) {
            // Asks whether both sides have texture coordinates, not for equal counts, since
            // readers that cut faces into triangles see more corners. The values are held to
            // planarUV by the next check.
            EXPECT_EQ(got.cornersWithUV > 0, want.cornersWithUV > 0);
            EXPECT_LT(got.worstUV, 1e-5);
        }
    }
};

TEST_F(RoundTrip, EveryShapeThroughEveryFormat)
{
    // DXF stands here twice, once for each value of its "Face Export" option. Its functions turn Z
    // up into Y up with (x, z, -y), a fixed turn, while FBX goes by the axis the file states.
    const Format formats[] = {
        {"obj", 100000, false, true, true, false, false, identity},
        {"3ds", 100001, false, true, true, false, false, identity}, // the peer turns Z up to Y up
        {"stl", 100004, false, false, false, true, false, identity},
        {"fbx", 100147, false, true, true, false, false, upright},
        {"dae", 100147, false, true, true, false, false, identity}, // the peer turns by <up_axis>
        {"dxf", 100002, false, false, false, false, true,
         [](const Point& p, const PeerModel&) {
             return Point{p[0], p[2], -p[1]};
         }},
        {"dxf", 100002, true, false, false, false, true,
         [](const Point& p, const PeerModel&) {
             return Point{p[0], p[2], -p[1]};
         }},
        {"fac", 100003, false, false, true, false, false, nullptr},
    };
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    // The functions run later, once for each format, so every export starts from a freshly built
    // scene.
    const Case cases[] = {
        {"cube", [&] { add(makeCube().release(), "cube"); }},
        {"subdivided torus",
         [&] {
             Shape* torus = add(new (ObjectPool<Shape>::allocate()) Torus(0.5f, 1.5f, 12, 8), "torus");
             torus->setSubdivisionLevel(1);
         }},
        {"face with a hole", [&] { add(makeQuadWithHole().release(), "holed"); }},
        {"three materials",
         [&] {
             // small enough that six decimals would move it: every mesh of
             // the file is written exactly
             Shape* cube = add(makeCube(0.0012345f).release(), "painted");
             Material* paints[3] = {material("red", 1.0f), material("green", 0.5f), material("blue", 0.0f)};
             for (int32_t f = 0; f < cube->faces.count; ++f)
                 cube->faces[f]->material = paints[f / 2];
         }},
        {"two shapes",
         [&] {
             add(makeCube().release(), "first");
             Shape* second = add(makePolygon(7).release(), "second");
             for (int32_t v = 0; v < second->vertices.count; ++v)
                 second->vertices[v]->x += 3.0f;
         }},
        {"0.2 mm box",
         [&] {
             Shape* box = add(makeCube(0.0001f).release(), "tiny");
             // The offsets need many digits: the high x end lies near 0.000223457, which six
             // decimals would write as 0.000223, off by about 4.6e-7 and far beyond the tolerance.
             for (int32_t v = 0; v < box->vertices.count; ++v) {
                 box->vertices[v]->x += 0.00012345678f;
                 box->vertices[v]->y -= 0.00004321098f;
                 box->vertices[v]->z += 0.000031415926f;
             }
             // The vertices were moved directly, so the values the shape derives from them are
             // computed again.
             box->recompute(true, true, -1);
         }},
    };

    for (const Case& c : cases) {
        for (const Format& format : formats) {
            SCOPED_TRACE(std::string(c.name) + " as " + format.extension + (format.faceForm ? " (3DFACE)" : ""));
            // Clears the scene first and then frees the materials, as the shapes still point to
            // them until then.
            scene->objectManager->clearScene();
            owned.clear();
            c.build();
            // Has to follow build(), as it walks the shapes that are in the scene by now.
            giveTextureCoordinates();
            // Set in both directions, because the option keeps its value from the previous row.
            if (format.group == 100002)
                app->prefGroup(ComID::DxfOptions)->findItem("Face Export")->setIntValue(format.faceForm ? 1 : 0);
            const Seen want = expected(format);
            const std::string target = path(std::string("trip.") + format.extension);
            String reason;
            testing::internal::CaptureStdout();
            const bool written = exportFile(String(target.c_str()), *scene, false, &reason);
            // Ends the capture before the ASSERT can leave the test; googletest allows one capture
            // of the output at a time, and the import below starts another.
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(written) << reason.text();

            // the other readers
            if (format.peerToScene) {
                const bool dxf = format.group == 100002;
                const PeerModel peer =
                    dxf ? runPeer({"/usr/bin/python3", kEzdxfPeer, "faces", target}) : readWithPeer(target);
                ASSERT_TRUE(peer.loaded) << peer.error;
                expectSame(fromPeer(peer, format), want, format, dxf ? "ezdxf" : "assimp");
                // upright() follows whatever axis the file states, so the comparison alone would
                // pass for another axis too. These checks pin the axis to plus Z.
                if (std::string(format.extension) == "fbx") {
                    EXPECT_EQ(peer.upAxis, 2);
                    EXPECT_EQ(peer.upSign, 1);
                }
            }
            // The other reader applies the axis itself and returns turned points, so what the file
            // states is looked up in its text.
            if (std::string(format.extension) == "dae") {
                EXPECT_NE(readWholeFile(target).find("<up_axis>Z_UP</up_axis>"), std::string::npos);
            }

            // Zarn's own importer
            SceneContents back;
            testing::internal::CaptureStdout();
            const bool read = readSceneFile(String(target.c_str()), *scene, back, &reason);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(read) << reason.text();
            Seen zarn;
            for (int32_t s = 0; s < back.shapes.count; ++s)
                if (back.shapes[s]->shapeKind() == ShapeKind::Shape)
                    for (int32_t f = 0; f < back.shapes[s]->faces.count; ++f)
                        add(zarn, *back.shapes[s]->faces[f], format.withUVs);
            expectSame(zarn, want, format, "Zarn");
            // The test frees the materials that were read. By now zarn holds their names as
            // copies, and the faces have been measured.
            for (int32_t m = 0; m < back.materials.count; ++m)
                delete back.materials[m];
            back.materials.clear();
        }
    }
}

} // namespace
