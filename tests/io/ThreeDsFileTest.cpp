// 3DS files: what the writer puts in each field, what the reader makes of
// each field, the chunk walk that refuses damaged files before the library
// sees them, round trips through Zarn and through a second reader, meshes
// too large for one 3DS mesh, and the files of other programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include "core/ElementFlags.h"
#include "core/ImageLoaderSaver.h"
#include "core/PrefItem.h"
#include "io/FileFormats.h"
#include "io/ThreeDsFile.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/TextureProxy.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/peer/PeerModel.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;
using shapetest::ShapePtr;

namespace {

using Bytes = std::string;

// --- Raw chunks ------------------------------------------------------------------

Bytes u16(uint16_t v) { return Bytes{char(v & 0xff), char(v >> 8)}; }
// Braces pick the string's initializer-list constructor, so zero bytes stay in the result. The low
// byte comes first: 0x4110 gives 10 41 00 00. The shift binds tighter than the mask, so each
// middle byte is shifted down and then cut to eight bits.
Bytes u32(uint32_t v) { return Bytes{char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24)}; }
// Copies the bit pattern of the float into an integer, so that u32 can put its bytes in the same
// low-first order as the counts and lengths.
Bytes f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
// The length counts the six bytes of id and length as well as the payload, so an empty chunk has
// length 6. Files are built from the inside out, as a parent's length needs its finished children.
Bytes chunk(uint16_t id, const Bytes& payload) { return u16(id) + u32(uint32_t(6 + payload.size())) + payload; }
// The terminator is part of the payload. The unterminated-name case passes a plain string instead,
// to leave it out.
Bytes cstr(const std::string& s) { return s + '\0'; }

// A triangle of three points in an object named "tri" with the given
// point, face and material-group chunks.
Bytes triangleFile(const Bytes& points, const Bytes& faces, const Bytes& objectName = cstr("tri"))
{
    // The nesting fixes the offsets that the refusal messages name: main at 0, editor at 6, object
    // at 12, the four bytes of "tri" at 18, mesh at 22 and points at 28. With three points stored,
    // their chunk is 6 + 2 + 36 = 44 bytes, so the faces start at 72. A longer object name moves
    // everything after it.
    return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, objectName + chunk(0x4100, points + faces))));
}
// Writes count into the chunk but stores only the given number of points, so the two can disagree
// while the chunk length stays true to the stored bytes. The first three points are (0,0,0),
// (1,0,0) and (0,1,0); further ones fall on the origin again.
Bytes pointList(int count, int stored)
{
    Bytes b = u16(uint16_t(count));
    for (int i = 0; i < stored; ++i)
        b += f32(float(i == 1)) + f32(float(i == 2)) + f32(0);
    return chunk(0x4110, b);
}
// Each face is eight bytes: three point indices and the flags 7, which show all three edges.
// Indices are not checked, so a test can name points that do not exist. The groups go inside the
// face chunk, behind the faces: with one face they begin 16 bytes into it.
Bytes faceList(const std::vector<std::array<uint16_t, 3>>& faces, const Bytes& groups = Bytes())
{
    Bytes b = u16(uint16_t(faces.size()));
    for (const auto& f : faces)
        b += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(7);
    return chunk(0x4120, b + groups);
}

// --- Documents written through the library ----------------------------------------

struct TestFace {
    std::array<uint16_t, 3> points;
    // The low three bits each make one edge visible, so by default no edge is hidden and no two
    // faces get joined on import.
    uint16_t flags = 7;
    // Linked to a material by name alone, so it may name one the document does not have.
    std::string material;
};
struct TestMesh {
    std::vector<std::array<float, 3>> points;
    // Left empty, the mesh is written without a texel list.
    std::vector<std::array<float, 2>> texels;
    std::vector<TestFace> faces;
};
struct TestMaterial {
    std::string name;
    float red = 1.0f;
    std::string texture;
};

// Builds the document in the library's own structures and saves it, so the reader is tested on
// files the writer under test had no part in. Names are copied into fixed fields and must fit them
// with their terminator. The function returns void because ASSERT_TRUE needs that.
void writeDocument(const std::string& path, const std::vector<TestMaterial>& materials,
                   const std::vector<TestMesh>& meshes)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (const TestMaterial& m : materials) {
        Lib3dsMaterial* material = lib3ds_material_new();
        std::strcpy(material->name, m.name.c_str());
        material->diffuse[0] = m.red;
        std::strcpy(material->texture1_map.name, m.texture.c_str());
        // The file takes over what is inserted, so the one lib3ds_file_free at the end releases
        // materials and meshes too.
        lib3ds_file_insert_material(file, material);
    }
    int n = 0;
    for (const TestMesh& m : meshes) {
        // Meshes are named m0, m1 and so on. The library sorts by name, so up to ten meshes keep
        // the order given here; m10 would come before m2.
        Lib3dsMesh* mesh = lib3ds_mesh_new(("m" + std::to_string(n++)).c_str());
        lib3ds_mesh_new_point_list(mesh, uint32_t(m.points.size()));
        for (size_t i = 0; i < m.points.size(); ++i)
            std::memcpy(mesh->pointL[i].pos, m.points[i].data(), 12);
        if (!m.texels.empty()) {
            lib3ds_mesh_new_texel_list(mesh, uint32_t(m.texels.size()));
            for (size_t i = 0; i < m.texels.size(); ++i)
                std::memcpy(mesh->texelL[i], m.texels[i].data(), 8);
        }
        lib3ds_mesh_new_face_list(mesh, uint32_t(m.faces.size()));
        for (size_t i = 0; i < m.faces.size(); ++i) {
            std::memcpy(mesh->faceL[i].points, m.faces[i].points.data(), 6);
            mesh->faceL[i].flags = m.faces[i].flags;
            std::strcpy(mesh->faceL[i].material, m.faces[i].material.c_str());
        }
        lib3ds_file_insert_mesh(file, mesh);
    }
    ASSERT_TRUE(lib3ds_file_save(file, path.c_str()));
    lib3ds_file_free(file);
}

// What the library reads back from a file Zarn wrote.
struct Loaded {
    // Null when the library could not load the file. Tests check this first, while the walks below
    // treat it as an empty document.
    Lib3dsFile* file;
    explicit Loaded(const std::string& path) : file(lib3ds_file_load(path.c_str())) {}
    ~Loaded()
    {
        if (file)
            lib3ds_file_free(file);
    }
    // The pointers lead into the loaded file and are valid only as long as this object lives.
    std::vector<Lib3dsMesh*> meshes() const
    {
        std::vector<Lib3dsMesh*> list;
        for (Lib3dsMesh* m = file ? file->meshes : nullptr; m; m = m->next)
            list.push_back(m);
        return list;
    }
    // The library keeps its meshes sorted by name.
    const Lib3dsMesh* mesh(const char* name) const
    {
        for (Lib3dsMesh* m = file ? file->meshes : nullptr; m; m = m->next)
            if (std::strcmp(m->name, name) == 0)
                return m;
        return nullptr;
    }
    // Copies the names in the order of the library's list, duplicates included.
    std::vector<std::string> materials() const
    {
        std::vector<std::string> list;
        for (Lib3dsMaterial* m = file ? file->materials : nullptr; m; m = m->next)
            list.push_back(m->name);
        return list;
    }
};

// Maps a corner count to the number of faces that have it: a cube of quads gives {4: 6}, the same
// cube in triangles {3: 12}.
std::map<int, int> faceSizes(const Shape& shape)
{
    std::map<int, int> sizes;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        ++sizes[shape.faces[f]->corners.count];
    return sizes;
}

// Every corner: position, texture coordinates and material name, sorted.
using CornerRecord = std::tuple<float, float, float, float, float, std::string>;
// Sorting makes two models comparable whatever order their shapes, faces and corners are in. A
// vertex appears once for each corner that uses it, so the same surface cut into triangles gives a
// longer list than its polygons.
std::vector<CornerRecord> cornerRecords(const Array<Shape*>& shapes)
{
    std::vector<CornerRecord> list;
    for (int32_t s = 0; s < shapes.count; ++s) {
        // An import also holds texture proxies, which repeat the model's faces in texture space
        // and would add corners the scene's model list does not have.
        if (shapes[s]->shapeKind() != ShapeKind::Shape)
            continue;
        for (int32_t f = 0; f < shapes[s]->faces.count; ++f) {
            const Face* face = shapes[s]->faces[f];
            for (int32_t c = 0; c < face->corners.count; ++c) {
                const FaceCorner& k = face->corners[c];
                // Rounds to four decimals, so 0.12346 becomes 0.1235 and small float differences
                // vanish. Adding 0.0f turns a negative zero into a plain one.
                auto round = [](double v) { return float(std::round(v * 1e4) / 1e4) + 0.0f; };
                list.emplace_back(round(k.vertex->x), round(k.vertex->y), round(k.vertex->z), round(k.u), round(k.v),
                                  face->material ? face->material->name.text() : "");
            }
        }
    }
    std::sort(list.begin(), list.end());
    return list;
}

class ThreeDs : public SceneFileTest
{
protected:
    std::vector<std::unique_ptr<Material>> owned; // the scene's list does not own them

    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
    }

    // Import and export take their options from this same group, so "Convert To Y Up" governs both
    // directions. A value stays set until the test changes it again.
    PrefItem* item(const char* name)
    {
        PrefItem* found = app->prefGroup(ComID::ThreeDsOptions)->findItem(name);
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Reads from memory. The path is not written; its file name is what the notices begin with, as
    // in "m.3ds: 1 triangle left out". Success is not checked here, because some callers want the
    // refusal and its reason.
    bool readBytes(const Bytes& bytes, SceneContents& contents, String& reason)
    {
        return read3dsBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                            String(path("m.3ds").c_str()), *scene, contents, reason);
    }
    // For files that must be readable: a failure is reported with the importer's reason, and the
    // result lets the caller stop before it looks at empty contents.
    bool readFile(const std::string& file, SceneContents& contents)
    {
        String reason;
        const bool ok = import3ds(String(file.c_str()), *scene, contents, reason);
        EXPECT_TRUE(ok) << reason.text();
        return ok;
    }
    // Writes the scene with the options as they stand at the moment of the call, so a test sets
    // them first. Returns the full path for the readers.
    std::string exported(const char* name, bool selectedOnly = false)
    {
        String reason;
        const std::string target = path(name);
        EXPECT_TRUE(exportFile(String(target.c_str()), *scene, selectedOnly, &reason)) << reason.text();
        return target;
    }
    // Ownership leaves the smart pointer with release(); the raw pointer handed back is only for
    // further changes by the test.
    Shape* add(ShapePtr shape, const char* name)
    {
        shape->name = name;
        Shape* raw = shape.release();
        scene->objectManager->addShape(raw);
        return raw;
    }
    Material* addMaterial(const char* name, float red)
    {
        // Each material is its own allocation, so pointers given out earlier stay valid when the
        // vector grows.
        owned.emplace_back(new Material(red, 0.5f, 0.25f));
        Material* material = owned.back().get();
        material->name = name;
        scene->objectManager->addMaterial(material, false);
        return material;
    }
    // Keeps the order of the contents and drops the texture proxies. Tests index the result by
    // mesh order, which follows the library's sorting by name.
    static Array<Shape*> modelOf(const SceneContents& contents)
    {
        Array<Shape*> list;
        for (int32_t i = 0; i < contents.shapes.count; ++i)
            if (contents.shapes[i]->shapeKind() == ShapeKind::Shape)
                list.append(contents.shapes[i]);
        return list;
    }
};

// A cube of quads, a pentagon, texture coordinates and two materials go out
// and come back whole; without de-triangulation as triangles.
TEST_F(ThreeDs, RoundTripThroughZarnAndThePeer)
{
    Shape* cube = add(shapetest::makeCube(1.0f), "cube");
    Shape* pentagon = add(shapetest::makePolygon(5), "pentagon");
    Material* red = addMaterial("red", 1.0f);
    Material* blue = addMaterial("blue", 0.0f);
    for (int32_t f = 0; f < cube->faces.count; ++f) {
        Face* face = cube->faces[f];
        // Splits the cube between two materials, three faces each, so a reader that gave one
        // material to a whole mesh would be noticed.
        face->material = f < 3 ? red : blue;
        for (int32_t c = 0; c < face->corners.count; ++c) {
            // one texel per vertex: the texel list is per point
            const Vertex* v = face->corners[c].vertex;
            // The x and z sides give u the four values 0, 0.25, 0.5 and 0.75, and the y side gives
            // v 0 or 1. The eight vertices thus get eight different pairs, and a pair that lands
            // on the wrong point shows up.
            face->corners[c].u = float(v->x > 0) * 0.5f + float(v->z > 0) * 0.25f;
            face->corners[c].v = float(v->y > 0);
        }
    }
    pentagon->faces[0]->material = red;
    // Taken from the scene before the export, as the reference for both the import and the peer.
    const std::vector<CornerRecord> original = cornerRecords(scene->objectManager->modelShapes);
    const std::string file = exported("scene.3ds");

    struct Case {
        bool detriangulate;
        std::map<int, int> cubeSizes, pentagonSizes;
    };
    // Joined, the six quads and the pentagon must return. Unjoined, a quad gives two triangles and
    // a polygon of n corners gives n - 2: 6 * 2 = 12 for the cube and 5 - 2 = 3 for the pentagon.
    for (const Case& c : {Case{true, {{4, 6}}, {{5, 1}}}, Case{false, {{3, 12}}, {{3, 3}}}}) {
        SCOPED_TRACE(c.detriangulate);
        item("De-Triangulate On Import")->setBoolValue(c.detriangulate);
        SceneContents back;
        ASSERT_TRUE(readFile(file, back));
        const Array<Shape*> model = modelOf(back);
        ASSERT_EQ(model.count, 2);
        // "cube" sorts before "pentagon", so the cube is the first model shape.
        EXPECT_EQ(faceSizes(*model[0]), c.cubeSizes);
        EXPECT_EQ(faceSizes(*model[1]), c.pentagonSizes);
        for (int32_t s = 0; s < model.count; ++s)
            EXPECT_TRUE(checkTopology(*model[s]));
        // Only the joined result has the corners of the original: 6 * 4 + 5 = 29 records, against
        // 15 * 3 = 45 in triangles.
        if (c.detriangulate) {
            EXPECT_EQ(cornerRecords(back.shapes), original);
        }
        ASSERT_EQ(back.materials.count, 2);
        std::set<std::string> names{back.materials[0]->name.text(), back.materials[1]->name.text()};
        EXPECT_EQ(names, (std::set<std::string>{"red", "blue"}));
    }

    // the peer: the triangles at the scene's positions (it turns the file's
    // Z up back to Y up)
    const PeerModel peer = readWithPeer(file);
    ASSERT_TRUE(peer.loaded) << peer.error;
    // The file itself holds triangles whatever the import option says: 12 from the cube and 3 from
    // the pentagon.
    EXPECT_EQ(peer.facesBySize, (std::map<int, int>{{3, 15}}));
    // Sets, because the peer may repeat a point for each face that uses it. Only the distinct
    // positions have to agree.
    std::set<std::array<float, 3>> seen, expected;
    for (const auto& face : peer.faces)
        for (const auto& p : face)
            seen.insert({std::round(p[0] * 1e4f) / 1e4f + 0.0f, std::round(p[1] * 1e4f) / 1e4f + 0.0f,
                         std::round(p[2] * 1e4f) / 1e4f + 0.0f});
    for (const CornerRecord& r : original)
        expected.insert({std::get<0>(r), std::get<1>(r), std::get<2>(r)});
    EXPECT_EQ(seen, expected);
    // the cube's texture coordinates at its corners, and both materials
    std::set<std::array<float, 5>> texelled;
    for (const CornerRecord& r : original)
        texelled.insert({std::get<0>(r), std::get<1>(r), std::get<2>(r), std::get<3>(r), std::get<4>(r)});
    // Only the cube's 12 triangles carry coordinates. The pentagon has the same pair on all its
    // corners, so it is written without a texel list.
    EXPECT_EQ(peer.texcoords.size(), 12u);
    for (const auto& [f, corners] : peer.texcoords) {
        ASSERT_EQ(corners.size(), peer.faces[f].size());
        for (size_t c = 0; c < corners.size(); ++c) {
            auto round = [](float v) { return std::round(v * 1e4f) / 1e4f + 0.0f; };
            const auto& p = peer.faces[f][c];
            // Position and coordinates are looked up together: a pair that belongs to another
            // corner of the cube fails, even though the value itself occurs.
            EXPECT_TRUE(
                texelled.count({round(p[0]), round(p[1]), round(p[2]), round(corners[c][0]), round(corners[c][1])}))
                << p[0] << " " << p[1] << " " << p[2] << ": " << corners[c][0] << " " << corners[c][1];
        }
    }
    // Counts the two names instead of comparing the whole list, which leaves the peer free to hold
    // further materials of its own.
    EXPECT_EQ(std::count(peer.materials.begin(), peer.materials.end(), "red"), 1);
    EXPECT_EQ(std::count(peer.materials.begin(), peer.materials.end(), "blue"), 1);

    // a scale of 0 puts every point in one place; the UV proxies stay whole
    item("Import Scale Factor")->setFloatValue(0.0f);
    item("De-Triangulate On Import")->setBoolValue(false);
    SceneContents collapsed;
    ASSERT_TRUE(readFile(file, collapsed));
    // Two model shapes and one texture proxy for each.
    ASSERT_EQ(collapsed.shapes.count, 4);
    // The proxies are cut open along their seams, so their border flags are not checked;
    // everything else is, also with all points in one place.
    for (int32_t s = 0; s < collapsed.shapes.count; ++s)
        EXPECT_TRUE(checkTopology(*collapsed.shapes[s], collapsed.shapes[s]->shapeKind() == ShapeKind::TextureProxy
                                                            ? TopologyCheck::All & ~TopologyCheck::BorderFlags
                                                            : TopologyCheck::All));
}

// The fields of the written file, read back through the library.
TEST_F(ThreeDs, WrittenFields)
{
    // a triangle at (1, 2, 3), (2, 2, 3), (1, 3, 3) and a quad, both with
    // one texture coordinate pair on every corner
    Shape* triangle = add(shapetest::makePolygon(3), "triangle");
    // Only vertex 0 is moved. The position checks below look at point 0 alone and rely on the
    // writer keeping the vertex order.
    triangle->vertices[0]->x = 1, triangle->vertices[0]->y = 2, triangle->vertices[0]->z = 3;
    Shape* quad = add(shapetest::makeGrid(1, 1), "quad");
    Material* red = addMaterial("red", 1.0f);
    // On no face, to show the difference between the exports: a full one writes it, a
    // selected-only one does not.
    addMaterial("unused", 0.0f);
    quad->faces[0]->material = red;
    for (Shape* s : {triangle, quad})
        for (int32_t c = 0; c < s->faces[0]->corners.count; ++c)
            s->faces[0]->corners[c].u = 0.5f, s->faces[0]->corners[c].v = 0.5f;

    {
        Loaded written(exported("all.3ds"));
        ASSERT_TRUE(written.file);
        const std::vector<Lib3dsMesh*> meshes = written.meshes();
        ASSERT_EQ(meshes.size(), 2u);
        // Both lookups must succeed before they are dereferenced below.
        ASSERT_TRUE(written.mesh("triangle") && written.mesh("quad"));
        const Lib3dsMesh& tri = *written.mesh("triangle");
        ASSERT_EQ(tri.faces, 1u);
        EXPECT_EQ(tri.faceL[0].flags, 7);
        // the triangle carries the default material's name, which no
        // material of the file has
        EXPECT_STREQ(tri.faceL[0].material, defaultMaterial->name.text());
        EXPECT_EQ(written.materials(), (std::vector<std::string>{"red", "unused"}));
        // Y up: (1, 2, 3) is written as (1, -3, 2)
        EXPECT_EQ(tri.pointL[0].pos[0], 1.0f);
        EXPECT_EQ(tri.pointL[0].pos[1], -3.0f);
        EXPECT_EQ(tri.pointL[0].pos[2], 2.0f);
        // one coordinate pair on all corners: no texel list
        EXPECT_EQ(tri.texels, 0u);
        const Lib3dsMesh& q = *written.mesh("quad");
        ASSERT_EQ(q.faces, 2u);
        EXPECT_STREQ(q.faceL[0].material, "red");
        // the diagonal is invisible in both triangles: two edges each visible
        for (int f = 0; f < 2; ++f) {
            // Counts the visible edges from the low three bits: 6 is binary 110, two visible edges
            // and one hidden. Which bit is clear depends on where the diagonal lies in the
            // triangle, so only the count is checked.
            const int visible = __builtin_popcount(q.faceL[f].flags & 7);
            EXPECT_EQ(visible, 2) << f;
        }
    }

    // scale 0 collapses, a negative scale mirrors; Y up off writes as is
    item("Convert To Y Up")->setBoolValue(false);
    // With -2 the point (1, 2, 3) must be written as (-2, -4, -6), and with 0 as the origin. The
    // values are exact in binary, so plain equality will do.
    for (float scale : {0.0f, -2.0f}) {
        SCOPED_TRACE(scale);
        item("Export Scale Factor")->setFloatValue(scale);
        Loaded written(exported("scaled.3ds"));
        ASSERT_TRUE(written.file);
        ASSERT_TRUE(written.mesh("triangle"));
        const Lib3dsMesh& tri = *written.mesh("triangle");
        EXPECT_EQ(tri.pointL[0].pos[0], 1.0f * scale);
        EXPECT_EQ(tri.pointL[0].pos[1], 2.0f * scale);
        EXPECT_EQ(tri.pointL[0].pos[2], 3.0f * scale);
    }
    // The options keep their values for the rest of the test, so the scale is put back before the
    // next exports.
    item("Export Scale Factor")->setFloatValue(1.0f);

    // a shared vertex takes the coordinates of the last face, whichever
    // corner it is there
    ShapePtr strip = shapetest::makeGrid(2, 1); // vertices 1 and 4 shared
    // Face 0 gets u from 0 to 3 and face 1 from 10 to 13, so a written value tells which face and
    // which corner it came from.
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t c = 0; c < 4; ++c)
            strip->faces[f]->corners[c].u = float(f * 10 + c), strip->faces[f]->corners[c].v = 1.0f;
    Shape* shared = add(std::move(strip), "strip");
    // Filled in face order, so a later face overwrites an earlier one. The two shared vertices end
    // up with values of 10 or more, the ones the writer has to choose.
    std::map<int, float> lastU;
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t c = 0; c < 4; ++c)
            lastU[shared->faces[f]->corners[c].vertex->index] = shared->faces[f]->corners[c].u;

    // selected only: the strip and the quad, with red alone
    for (Shape* s : {quad, shared}) {
        // The selection is held in two places, the flag on the shape and the manager's list, and
        // the two are set together.
        s->flags |= ElementFlags::Selected;
        scene->selectionManager->shapeList.append(s);
    }
    Loaded selected(exported("selected.3ds", true));
    ASSERT_TRUE(selected.file);
    const std::vector<Lib3dsMesh*> meshes = selected.meshes();
    ASSERT_EQ(meshes.size(), 2u);
    // Sorted by name, "quad" comes before "strip", which makes the strip the second mesh.
    EXPECT_STREQ(meshes[0]->name, "quad");
    EXPECT_EQ(selected.materials(), std::vector<std::string>{"red"});
    const Lib3dsMesh& s = *meshes[1];
    // A grid of 2 by 1 quads has 3 * 2 = 6 vertices. There is one texel for each point, not one
    // for each of the eight corners.
    ASSERT_EQ(s.texels, 6u);
    // The vertex index is used as the texel index, which holds because points are written in
    // vertex order.
    for (const auto& [index, u] : lastU) {
        EXPECT_EQ(s.texelL[index][0], u) << index;
        EXPECT_EQ(s.texelL[index][1], 1.0f) << index;
    }
}

// What the reader makes of each field.
TEST_F(ThreeDs, ReadFields)
{
    const std::string file = path("fields.3ds");
    TestMesh mesh;
    mesh.points = {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}, {5, 5, 5}};
    // Three faces around point 0, one for each way a name can resolve: to two materials, to none
    // and to exactly one. All edges are visible, so the faces stay separate.
    mesh.faces = {{{0, 1, 2}, 7, "twin"}, {{0, 2, 3}, 7, "nobody"}, {{0, 3, 1}, 7, "other"}};
    // A mesh of one point and no faces still becomes a model shape, as the count of two below
    // shows.
    TestMesh pointsOnly;
    pointsOnly.points = {{0, 0, 0}};
    // The two materials of the same name differ in their red value.
    writeDocument(file, {{"twin", 0.25f, ""}, {"twin", 0.75f, ""}, {"other", 0.5f, ""}}, {mesh, pointsOnly});

    // the scale as read, both ways of Y
    struct Case {
        float scale;
        bool yUp;
        std::array<float, 3> first;
    };
    // Turning Y up reads (x, y, z) as (x, z, -y), so (1, 2, 3) becomes (1, 3, -2). This undoes the
    // writer, which turns (1, 2, 3) into (1, -3, 2).
    for (const Case& c : {Case{1, true, {1, 3, -2}}, Case{1, false, {1, 2, 3}}, Case{0, false, {0, 0, 0}},
                          Case{-2, false, {-2, -4, -6}}}) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.yUp ? " y up" : ""));
        item("Import Scale Factor")->setFloatValue(c.scale);
        item("Convert To Y Up")->setBoolValue(c.yUp);
        SceneContents contents;
        ASSERT_TRUE(readFile(file, contents));
        const Array<Shape*> model = modelOf(contents);
        ASSERT_EQ(model.count, 2);
        const Vertex& v = *model[0]->vertices[0];
        EXPECT_EQ((std::array<float, 3>{float(v.x), float(v.y), float(v.z)}), c.first);
    }

    // This import runs with the options of the last case, scale -2 and Y up off. The checks below
    // look at materials, texture coordinates and proxies, not at positions.
    SceneContents contents;
    ASSERT_TRUE(readFile(file, contents));
    // Both materials named "twin" are kept; the import does not merge them by name.
    ASSERT_EQ(contents.materials.count, 3);
    const Array<Shape*> model = modelOf(contents);
    const Shape& shape = *model[0];
    ASSERT_EQ(shape.faces.count, 3);
    std::map<std::string, std::string> byColour; // material of each face by diffuse red
    for (int32_t f = 0; f < shape.faces.count; ++f) {
        const Material* m = shape.faces[f]->material;
        ASSERT_TRUE(m);
        // without texels every corner holds (0, 0)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(shape.faces[f]->corners[c].u + shape.faces[f]->corners[c].v, 0.0f);
        if (m == defaultMaterial)
            continue;
        // the first of the two "twin" materials in the library's order
        const Material* firstTwin = nullptr;
        // The contents keep the library's order, so the first match here is the one a lookup by
        // name should have found.
        for (int32_t i = 0; i < contents.materials.count && !firstTwin; ++i)
            if (contents.materials[i]->name == String("twin"))
                firstTwin = contents.materials[i];
        if (m->name == String("twin")) {
            EXPECT_EQ(m, firstTwin);
        }
    }
    // Face 1 is the one with the unknown name, so the faces must keep the order of the file.
    EXPECT_EQ(shape.faces[1]->material, defaultMaterial); // "nobody"
    // a proxy for the shape with faces; none for the one of a single point
    int proxies = 0;
    for (int32_t i = 0; i < contents.shapes.count; ++i)
        if (contents.shapes[i]->shapeKind() == ShapeKind::TextureProxy) {
            ++proxies;
            // The cast is valid because the kind was checked just before.
            EXPECT_EQ(static_cast<TextureProxy*>(contents.shapes[i])->sourceShape, model[0]);
        }
    EXPECT_EQ(proxies, 1);
}

// Texture names: as written, then in the file's folder, then in another case.
class RecordingLoader : public ImageLoaderSaver
{
public:
    std::vector<std::string> tried;
    // The one path that loads; any other is refused, but still recorded.
    std::string loads;
    bool loadImage(const String& path, unsigned char*& pixels, int& w, int& h, int& f, int& bytes) override
    {
        tried.push_back(path.text());
        if (tried.back() != loads)
            return false;
        // The sizes must agree with the buffer: 2 * 2 pixels in 16 bytes. The array is passed out
        // through the reference and not kept here.
        w = h = 2;
        f = 1;
        bytes = 16;
        pixels = new unsigned char[16]();
        return true;
    }
    bool saveImage(const String&, const unsigned char*, int, int, int, int) override { return false; }
};

TEST_F(ThreeDs, TextureNamesAreLookedForInTheFilesFolder)
{
    GLContext gl(8, 8);
    // Importing a texture makes an OpenGL texture, so there must be a context. The skip comes
    // before the global loader is replaced.
    if (!gl.isValid())
        GTEST_SKIP() << "no OpenGL context";
    RecordingLoader loader;
    ImageLoaderSaver* old = imageLoaderSaver;
    imageLoaderSaver = &loader;
    // Gives the folder a lower-case file for the upper-case name of the second case. Its content
    // is of no account, as the recording loader never opens a file. The temporary stream closes at
    // the end of the statement.
    std::ofstream(path("gl-14_c2.tga")) << "x";
    const std::string file = path("textured.3ds");
    TestMesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {{{0, 1, 2}, 7, "skin"}};
    struct Case {
        const char* name;
        std::string loads;
        bool found;
    };
    const std::string folderName = folder.path().string() + "/";
    // The first case is found in the file's folder, by the path alone, as the loader does not look
    // at the disk. The second needs the search in another case, from GL-14_C2.TGA to the file made
    // above.
    for (const Case& c : {Case{"tex.tga", folderName + "tex.tga", true},
                          Case{"GL-14_C2.TGA", folderName + "gl-14_c2.tga", true}, Case{"none.tga", "", false}}) {
        SCOPED_TRACE(c.name);
        writeDocument(file, {{"skin", 1.0f, c.name}}, {mesh});
        loader.tried.clear();
        loader.loads = c.loads;
        SceneContents contents;
        ASSERT_TRUE(readFile(file, contents));
        ASSERT_EQ(contents.materials.count, 1);
        // At least two, as the name as written and the one in the folder are tried in each case. A
        // third try depends on whether the second one loaded.
        ASSERT_GE(loader.tried.size(), 2u);
        EXPECT_EQ(loader.tried[0], c.name);
        EXPECT_EQ(loader.tried[1], folderName + c.name);
        EXPECT_EQ(contents.materials[0]->textureId != 0, c.found);
    }
    imageLoaderSaver = old;
}

// Damaged and hostile files are refused, naming the chunk and its offset,
// and the scene stays as it was.
TEST_F(ThreeDs, HostileFilesAreRefused)
{
    // Read once undamaged, so that the refusals below can be put down to the damage and not to how
    // the test builds its files.
    const Bytes good = triangleFile(pointList(3, 3), faceList({{0, 1, 2}}));
    {
        SceneContents contents;
        String reason;
        ASSERT_TRUE(readBytes(good, contents, reason)) << reason.text();
        EXPECT_EQ(modelOf(contents)[0]->faces.count, 1);
    }

    Bytes longChild = good;
    // The editor chunk starts at 6 and its length follows the two bytes of its id, so its low byte
    // is at 8. The true length is 82; 0x7f makes it 127, which ends at 133 in a file of 88 bytes.
    longChild[6 + 2] = char(0x7f); // the editor chunk's length, inside main
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // The offsets in the reasons follow from how triangleFile nests its chunks. The points chunk
    // at 28 claims 65,535 * 12 bytes but stores 36. The material group lies at 72 + 6 + 2 + 8 =
    // 88, behind the single face, and names face 9 where only face 0 exists.
    const Case cases[] = {
        {"not a 3DS file", "invalid 3ds file\r\n", "Not a 3DS file"},
        {"a chunk longer than its parent", longChild,
         "The 3DS chunk 0x3D3D at offset 6 runs past the end of its parent"},
        {"65,535 points in a short chunk", triangleFile(pointList(65535, 3), faceList({{0, 1, 2}})),
         "The 3DS chunk 0x4110 at offset 28 counts 65535 entries that do not fit in it"},
        {"an unterminated name", chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, "tri"))),
         "The 3DS chunk 0x4000 at offset 12 holds a name that does not end inside the chunk"},
        {"a material group naming a missing face",
         triangleFile(pointList(3, 3), faceList({{0, 1, 2}}, chunk(0x4130, cstr("m") + u16(1) + u16(9)))),
         "The 3DS chunk 0x4130 at offset 88 names face 9 of 1"},
        {"a chunk shorter than its header", chunk(0x4D4D, u16(0x3D3D) + u32(2)),
         "The 3DS chunk 0x3D3D at offset 6 is shorter than its own header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneContents contents;
        String reason;
        EXPECT_FALSE(readBytes(c.bytes, contents, reason));
        EXPECT_STREQ(reason.text(), c.reason);
    }

    // through the dispatch: nothing joins the scene
    const std::string file = path("bad.3ds");
    std::vector<Bytes> files;
    for (const Case& c : cases)
        files.push_back(c.bytes);
    // a file Zarn wrote, cut at every 97th byte
    Shape* cube = add(shapetest::makeCube(), "cube");
    exported("cube.3ds");
    Array<Shape*> added;
    added.append(cube);
    // The cube was needed only for writing the file. It goes before the counts are taken, so they
    // describe the scene the imports start from.
    scene->objectManager->removeShapes(added, true);
    // Read in binary mode, so that no byte is changed on the way and the cuts fall where they are
    // meant to.
    const Bytes whole = [&] {
        std::ifstream in(path("cube.3ds"), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    // Each cut keeps the first six bytes, so the main chunk still gives the length of the whole
    // file and runs past the end of what is left.
    for (size_t cut = 97; cut < whole.size(); cut += 97)
        files.push_back(whole.substr(0, cut));
    // Six come from the cases above, so at least four cuts are needed: a cube file of more than
    // 388 bytes. It guards against a loop that tests next to nothing.
    EXPECT_GE(files.size(), 10u);
    const int32_t shapes = scene->objectManager->allShapes.count;
    const int32_t materials = scene->objectManager->materials.count;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        // The same path is used again for each file. The temporary stream is closed, and the bytes
        // are on disk, before the import on the next lines.
        std::ofstream(file, std::ios::binary) << files[i];
        String reason;
        EXPECT_FALSE(importFile(String(file.c_str()), *scene, &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(scene->objectManager->allShapes.count, shapes);
        EXPECT_EQ(scene->objectManager->materials.count, materials);
    }

    // a face naming point 60,000 of 3 is left out; the rest is read
    SceneContents contents;
    String reason;
    // Such a face is not a reason to refuse the file. Of the three, the second names a missing
    // point and the third names point 1 twice, so one remains.
    ASSERT_TRUE(
        readBytes(triangleFile(pointList(3, 3), faceList({{0, 1, 2}, {0, 60000, 2}, {1, 1, 2}})), contents, reason))
        << reason.text();
    const Array<Shape*> model = modelOf(contents);
    ASSERT_EQ(model.count, 1);
    EXPECT_EQ(model[0]->faces.count, 1);
    EXPECT_TRUE(checkTopology(*model[0]));
}

// Names longer than a 3DS field are cut on a character boundary.
TEST_F(ThreeDs, LongNamesAreCutOnACharacterBoundary)
{
    const std::string sixtyTwo(62, 'a');
    // A field holds 63 bytes and a terminator. 62 + 1 = 63 just fits. The two bytes of the
    // accented letter would be the 63rd and 64th, and as half a character may not stay, the name
    // ends at 62. Seventy plain letters are cut at 63.
    EXPECT_EQ(cut3dsName(sixtyTwo + "b"), sixtyTwo + "b");
    EXPECT_EQ(cut3dsName(sixtyTwo + "\xc3\xa9"), sixtyTwo); // é would end at byte 64
    EXPECT_EQ(cut3dsName(std::string(70, 'x')), std::string(63, 'x'));

    Shape* shape = add(shapetest::makeCube(), "");
    // Set after the shape was added, since add() takes only a plain name.
    shape->name = String((sixtyTwo + "\xc3\xa9").c_str());
    Material* m = addMaterial((sixtyTwo + "zz").c_str(), 1.0f);
    shape->faces[0]->material = m;
    Loaded written(exported("long.3ds"));
    ASSERT_TRUE(written.file);
    EXPECT_EQ(std::string(written.meshes()[0]->name), sixtyTwo);
    EXPECT_EQ(written.materials(), std::vector<std::string>{sixtyTwo + "z"});
    // Faces refer to materials by name, so both places must cut the name in the same way, or the
    // link would be lost.
    EXPECT_EQ(std::string(written.meshes()[0]->faceL[0].material), sixtyTwo + "z");
}

// 70,000 quads: more points and triangles than one 3DS mesh holds.
TEST_F(ThreeDs, LargeMeshesAreSplit)
{
    // 280 * 250 = 70,000 quads on 281 * 251 = 70,531 points, which makes 140,000 triangles. Points
    // and triangles both pass the 65,535 that a 16-bit count can hold.
    add(shapetest::makeGrid(280, 250), "grid");
    const std::string file = exported("grid.3ds");
    {
        Loaded written(file);
        ASSERT_TRUE(written.file);
        const std::vector<Lib3dsMesh*> meshes = written.meshes();
        // 140,000 triangles at no more than 65,535 to a mesh need at least three.
        ASSERT_EQ(meshes.size(), 3u);
        uint32_t triangles = 0;
        for (size_t i = 0; i < meshes.size(); ++i) {
            // The parts are numbered from 1. With single digits the library's sorting by name
            // keeps them in number order.
            EXPECT_EQ(std::string(meshes[i]->name), "grid_" + std::to_string(i + 1));
            EXPECT_LE(meshes[i]->points, 65535u);
            EXPECT_LE(meshes[i]->faces, 65535u);
            triangles += meshes[i]->faces;
            // Each part has its own points, so the indices must be counted anew within it. An
            // index left over from the whole grid would reach past the part's list.
            for (uint32_t f = 0; f < meshes[i]->faces; ++f)
                for (int c = 0; c < 3; ++c)
                    ASSERT_LT(meshes[i]->faceL[f].points[c], meshes[i]->points);
        }
        EXPECT_EQ(triangles, 140000u);
    }
    const PeerModel peer = readWithPeer(file);
    ASSERT_TRUE(peer.loaded) << peer.error;
    EXPECT_EQ(peer.faceCount(), 140000);

    // With joining off the import gives one face for each triangle, so the totals can be compared
    // directly. The parts may come back as several shapes, so their faces are added up.
    item("De-Triangulate On Import")->setBoolValue(false);
    SceneContents back;
    ASSERT_TRUE(readFile(file, back));
    int triangles = 0;
    const Array<Shape*> model = modelOf(back);
    for (int32_t s = 0; s < model.count; ++s)
        triangles += model[s]->faces.count;
    EXPECT_EQ(triangles, 140000);
}

// Files of other programs: the triangle totals assimp reports, and every
// file of two game packages read soundly both ways.
// A game's model whose meshes hold points no face uses, some near 1e35: they
// are left out and told, and the shapes span what the peer draws.
TEST_F(ThreeDs, PointsNoFaceUsesAreLeftOut)
{
    const std::string file = ZARN_IO_TEST_DATA "/3ds/pickup2.3ds";
    item("De-Triangulate On Import")->setBoolValue(false);
    SceneContents contents;
    ASSERT_TRUE(readFile(file, contents));
    EXPECT_EQ(std::string(contents.notice.text()), "pickup2.3ds: 24 points that no face uses were left out.");
    const PeerModel peer = readWithPeer(file);
    ASSERT_TRUE(peer.loaded) << peer.error;
    // Starts inside out, so the first point sets both ends on each axis.
    std::array<float, 3> low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const auto& face : peer.faces)
        for (const auto& p : face)
            for (size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
    int triangles = 0, points = 0;
    for (int32_t s = 0; s < modelOf(contents).count; ++s) {
        const Shape& shape = *modelOf(contents)[s];
        EXPECT_TRUE(checkTopology(shape));
        triangles += shape.faces.count;
        points += shape.vertices.count;
        // Checks the stored vertices and not just the corners, because a point that no face uses
        // would only be seen here.
        for (int32_t v = 0; v < shape.vertices.count; ++v) {
            const Vertex& at = *shape.vertices[v];
            const float p[3] = {at.x, at.y, at.z};
            // the peer places meshes by their node matrices too: one percent
            for (size_t k = 0; k < 3; ++k) {
                // One percent of the model's extent on this axis, far too little to let a
                // coordinate near 1e35 through.
                const float slack = 0.01f * (high[k] - low[k]);
                EXPECT_GE(p[k], low[k] - slack);
                EXPECT_LE(p[k], high[k] + slack);
            }
        }
    }
    EXPECT_EQ(triangles, peer.faceCount());
    // What remains of the file's 722 points once the 24 named in the notice are gone: 698.
    EXPECT_EQ(points, 722 - 24);
}

TEST_F(ThreeDs, FilesOfOtherPrograms)
{
    const std::string data = ZARN_IO_TEST_DATA "/3ds/";
    {
        item("De-Triangulate On Import")->setBoolValue(false);
        SceneContents contents;
        ASSERT_TRUE(readFile(data + "cube_with_materials.3ds", contents));
        int triangles = 0;
        for (int32_t s = 0; s < modelOf(contents).count; ++s)
            triangles += modelOf(contents)[s]->faces.count;
        EXPECT_EQ(triangles, 12);
        EXPECT_EQ(contents.materials.count, 5);
        String reason;
        SceneContents none;
        // Called directly, because readFile would report the refusal as a failure.
        EXPECT_FALSE(import3ds(String((data + "wrong.3ds").c_str()), *scene, none, reason));
        EXPECT_STREQ(reason.text(), "Not a 3DS file");
    }

    const std::string gl117 = "/usr/share/games/gl-117/models/";
    const std::string stormbaan = "/usr/share/games/stormbaancoureur/models/";
    // The models come from installed packages; without them the test fails with the name of the
    // script to run, and does not skip.
    ASSERT_TRUE(std::filesystem::exists(gl117) && std::filesystem::exists(stormbaan))
        << "scripts/deps.sh installs gl-117-data stormbaancoureur-data";
    // Totals in triangles, so they hold only with joining switched off, as on the next line.
    const std::pair<std::string, int> totals[] = {{gl117 + "cannon1.3ds", 2},
                                                  {gl117 + "tank1.3ds", 322},
                                                  {stormbaan + "frame.3ds", 660},
                                                  {stormbaan + "terrain3.3ds", 7942}};
    item("De-Triangulate On Import")->setBoolValue(false);
    for (const auto& [file, total] : totals) {
        SCOPED_TRACE(file);
        SceneContents contents;
        ASSERT_TRUE(readFile(file, contents));
        int triangles = 0;
        for (int32_t s = 0; s < modelOf(contents).count; ++s)
            triangles += modelOf(contents)[s]->faces.count;
        EXPECT_EQ(triangles, total);
        if (file.find("tank1") != std::string::npos) {
            EXPECT_GT(contents.materials.count, 0);
        }
    }

    int files = 0;
    for (const std::string& folderName : {gl117, stormbaan})
        for (const auto& entry : std::filesystem::directory_iterator(folderName)) {
            // The comparison is case-sensitive: files ending in .3DS are passed over.
            if (entry.path().extension() != ".3ds")
                continue;
            ++files;
            // Joining takes a different path through the faces, so each file must give sound
            // shapes with it and without it.
            for (bool detriangulate : {true, false}) {
                SCOPED_TRACE(entry.path().string() + (detriangulate ? " joined" : " triangles"));
                item("De-Triangulate On Import")->setBoolValue(detriangulate);
                SceneContents contents;
                ASSERT_TRUE(readFile(entry.path().string(), contents));
                for (int32_t s = 0; s < contents.shapes.count; ++s)
                    EXPECT_TRUE(checkTopology(*contents.shapes[s],
                                              contents.shapes[s]->shapeKind() == ShapeKind::TextureProxy
                                                  ? TopologyCheck::All & ~TopologyCheck::BorderFlags // seams instead
                                                  : TopologyCheck::All));
            }
        }
    // Fails if the folders exist but hold few models, as the loop above would then have proved
    // little.
    EXPECT_GT(files, 50);
}

} // namespace

namespace {

// Hidden edges whose dissolving would fold a face onto itself stay, and
// triangles that name a missing point are left out; the import says so. The
// two files fuzzing found gave a UV proxy with such folded faces.
TEST_F(ThreeDs, WhatCannotBeMadeSoundIsKeptOrLeftOutAndReported)
{
    const std::string corpus = ZARN_FUZZ_CORPUS "/fuzz_3ds_file/";
    const auto fileBytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // n points apart from each other, with texture coordinates apart too
    const auto points = [](int n) {
        Bytes b = u16(uint16_t(n));
        Bytes t = u16(uint16_t(n));
        for (int i = 0; i < n; ++i) {
            // Point 4 is (4, 0, 1), as i / 3 is an integer division. Since x and u both grow with
            // i, no two points or texels coincide, and nothing is rejected for lying in the same
            // place.
            b += f32(float(i)) + f32(float(i % 2)) + f32(float(i / 3));
            t += f32(float(i) * 0.1f) + f32(float(i % 2) * 0.5f);
        }
        return chunk(0x4110, b) + chunk(0x4140, t);
    };
    // triangles a, b, c with their visibility flags (0x4 AB, 0x2 BC, 0x1 CA)
    const auto triangles = [](const std::vector<std::array<uint16_t, 4>>& list) {
        Bytes b = u16(uint16_t(list.size()));
        for (const auto& t : list)
            b += u16(t[0]) + u16(t[1]) + u16(t[2]) + u16(t[3]);
        return chunk(0x4120, b);
    };
    struct Case {
        const char* name;
        Bytes bytes;
        int faces;          // model faces, -1 for any
        const char* notice; // what the notice holds ("" for no notice)
    };
    // In the quad, 0x6 hides CA of the first triangle and 0x3 hides AB of the second: both are the
    // edge 0-2, so one face remains. In the fan 0x2 shows only BC, which hides the three edges at
    // point 0. The strip hides 1-2, 2-3, 3-4 and 4-5; joined, its outline would pass through point
    // 0 twice.
    const Case cases[] = {
        {"a quad's hidden diagonal goes", triangleFile(points(4), triangles({{0, 1, 2, 0x6}, {0, 2, 3, 0x3}})), 1, ""},
        {"a fan closed around a point keeps its hidden edges",
         triangleFile(points(4), triangles({{0, 1, 2, 0x2}, {0, 2, 3, 0x2}, {0, 3, 1, 0x2}})), 3,
         "m.3ds: 3 hidden edges kept, as the faces on them do not join into one sound face."},
        {"a strip coming back to its first point keeps its hidden edges",
         triangleFile(points(6),
                      triangles({{0, 1, 2, 0x5}, {1, 3, 2, 0x4}, {2, 3, 4, 0x1}, {3, 5, 4, 0x4}, {4, 5, 0, 0x3}})),
         5, "4 hidden edges kept"},
        {"a triangle naming a missing point is left out",
         triangleFile(points(3), triangles({{0, 1, 2, 0x7}, {0, 1, 9, 0x7}})), 1,
         "m.3ds: 1 triangle left out, naming a point the mesh does not have or one point twice."},
        {"fuzzing's first", fileBytes(corpus + "unsound-crash-5417df18.3ds"), -1, "hidden edges kept"},
        {"fuzzing's second", fileBytes(corpus + "unsound-crash-e08d9b13.3ds"), -1, "hidden edges kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A corpus file that cannot be opened reads as no bytes, and is told here rather than as a
        // refused import.
        ASSERT_FALSE(c.bytes.empty());
        SceneContents contents;
        String reason;
        ASSERT_TRUE(readBytes(c.bytes, contents, reason)) << reason.text();
        for (int32_t s = 0; s < contents.shapes.count; ++s) {
            const Shape& shape = *contents.shapes[s];
            const bool proxy = shape.shapeKind() == ShapeKind::TextureProxy;
            EXPECT_TRUE(
                checkTopology(shape, proxy ? TopologyCheck::All & ~TopologyCheck::BorderFlags : TopologyCheck::All))
                << (proxy ? "proxy " : "shape ") << s;
        }
        const Array<Shape*> model = modelOf(contents);
        ASSERT_EQ(model.count, 1);
        if (c.faces >= 0)
            EXPECT_EQ(model[0]->faces.count, c.faces);
        const std::string notice = contents.notice.text();
        // An expected text may be just a part of the notice, as some cases leave out the file name
        // or the count. A case without one demands that nothing at all is reported.
        if (*c.notice)
            EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
        else
            EXPECT_EQ(notice, "");
    }
}

} // namespace
