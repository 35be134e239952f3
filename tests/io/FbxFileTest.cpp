// FBX and COLLADA import: the conversion of exchange scenes built by hand
// (node kinds, world positions, materials, UVs, hard edges, textures), files
// that assimp's exporters wrote and binary FBX files written here, real
// COLLADA files of another program, and hostile input. Export: the exchange scene handed to the layer, round trips
// through Zarn and the peer, and progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/ElementFlags.h"
#include "core/ImageLoaderSaver.h"
#include "io/FbxFile.h"
#include "io/FileFormats.h"
#include "io/Interchange.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "platform/SceneExchange.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/RecordingStatusReporter.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/peer/PeerModel.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

// The folder comes from the build as a macro and is joined without a trailing slash, so paths
// built from it start their own part with "/", as in kData + "/exchange/Solids.obj".
const std::string kData = ZARN_IO_TEST_DATA;
// An optional extra model. FilesOfAnotherWriter adds it to its sources when the file exists, so a
// machine without it still runs that test on Solids.obj.
const char* const kBoat = "/usr/share/games/minetest/games/minetest_game/mods/boats/models/boats_boat.obj";

// Reads in binary mode so that the bytes stay as they are on disk. A file that cannot be opened
// gives an empty string and no test failure, so a wrong path shows up later, in the code that uses
// the text.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the whole text is on disk
// when the function returns. An existing file is replaced.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A mesh node below parent with the points and polygons given.
ExchangeNode& addMeshNode(ExchangeNode& parent, const char* name, const std::vector<ExchangeVector3>& points,
                          const std::vector<std::vector<int32_t>>& polygons)
{
    // The children are held by unique_ptr, so the reference returned here stays good when more
    // children are added: the vector may move its pointers, but the nodes stay where they are. The
    // polygon indices are passed on unchecked, which BrokenIndicesAreSkipped relies on.
    parent.children.push_back(std::make_unique<ExchangeNode>());
    ExchangeNode& node = *parent.children.back();
    node.name = name;
    node.kind = ExchangeNodeKind::Mesh;
    node.mesh = std::make_unique<ExchangeMesh>();
    node.mesh->controlPoints = points;
    for (const std::vector<int32_t>& polygon : polygons)
        node.mesh->addPolygon(polygon);
    return node;
}

// Like addMeshNode but without a mesh. It stands for the groups and cameras that a mesh can hang
// below, and the returned reference serves as the parent for the next call.
ExchangeNode& addNode(ExchangeNode& parent, const char* name, ExchangeNodeKind kind)
{
    parent.children.push_back(std::make_unique<ExchangeNode>());
    parent.children.back()->name = name;
    parent.children.back()->kind = kind;
    return *parent.children.back();
}

// Two unit squares side by side in z = 0, sharing the edge 1-4.
//     3---4---5
//     | 0 | 1 |
//     0---1---2
const std::vector<ExchangeVector3> kStripPoints = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
// Both quads run counterclockwise seen from +z, so the shared edge is walked 1 to 4 by the first
// and 4 to 1 by the second. The strip has 4 + 4 - 1 = 7 edges, the number HardEdgesBecomeCreases
// expects.
const std::vector<std::vector<int32_t>> kStripQuads = {{0, 1, 4, 3}, {1, 2, 5, 4}};

// The edges of the shape that carry the crease flag, as "a-b" of the
// vertex indices, lower first.
std::vector<std::string> creases(const Shape& shape)
{
    // The result keeps the order of shape.edges. Callers compare it with a vector, so an expected
    // list has to name the edges in the order in which the import makes them.
    std::vector<std::string> out;
    for (int32_t e = 0; e < shape.edges.count; ++e) {
        const Edge& edge = *shape.edges[e];
        if (!(edge.flags & ElementFlags::Crease))
            continue;
        int32_t a = edge.start->index;
        // An edge may run either way, depending on the face that made it. Putting the lower index
        // first turns an edge from 5 to 4 into "4-5", so expected strings need not know the
        // direction.
        int32_t b = edge.end->index;
        if (a > b)
            std::swap(a, b);
        out.push_back(std::to_string(a) + "-" + std::to_string(b));
    }
    return out;
}

// Loads a 2 x 2 picture from every path that names a file.
class FileImageLoader : public ImageLoaderSaver
{
public:
    // Stands in for the program's image loader. The contents of the file are not looked at, so an
    // empty file is enough for a successful load; a path that names no regular file fails, which
    // makes the importer's search for a texture visible.
    bool loadImage(const String& path, unsigned char*& pixels, int& w, int& h, int& f, int& bytes) override
    {
        if (!std::filesystem::is_regular_file(path.text()))
            return false;
        Bitmap b(2, 2, 1);
        std::memset(b.pixels, 200, b.byteSize);
        // The pixels go into an array of their own because the Bitmap is local to this call. The
        // caller receives that array through the reference parameter, together with the size,
        // format and byte count.
        pixels = new unsigned char[b.byteSize];
        std::memcpy(pixels, b.pixels, b.byteSize);
        w = b.width;
        h = b.height;
        f = b.format;
        bytes = int(b.byteSize);
        return true;
    }
    bool saveImage(const String&, const unsigned char*, int, int, int, int) override { return false; }
};

// A COLLADA file of one triangle node; positions and index list as given.
std::string colladaTriangle(const std::string& positions, const std::string& indices,
                            const std::string& upAxis = "<up_axis>Y_UP</up_axis>")
{
    // The three arguments are pasted in unchecked, so a test can pass an index beyond the three
    // points or "NaN" as a coordinate. The counts are fixed at nine numbers and one triangle. An
    // empty upAxis leaves the declaration out altogether, which is a case of its own in
    // TheDeclaredUpAxisDecides.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/>)" +
           upAxis + R"(</asset>
  <library_geometries>
    <geometry id="tri-mesh" name="tri">
      <mesh>
        <source id="tri-pos">
          <float_array id="tri-pos-array" count="9">)" +
           positions + R"(</float_array>
          <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
        <polylist count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><vcount>3</vcount><p>)" +
           indices + R"(</p></polylist>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="tri" name="tri" type="NODE"><instance_geometry url="#tri-mesh"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";
}

// The fixture gives two ways into the importer: import starts from an exchange scene already in
// memory, readBytes from the raw bytes of a file. Both fill a SceneContents and leave it to the
// test to compare it, with expectSameAsPeer where a second reader's view of the same file is
// available.
class Fbx : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
        // the reader process lies beside the program
        app->executableFolder = String(ZARN_BUILD_DIR "/");
    }

    // The option is looked up by its label, so this string has to match the one in the
    // preferences. It is on by default; tests that expect a file's own coordinates switch it off
    // before they import.
    void setYUp(bool value) { app->prefGroup(ComID::FbxDaeOptions)->findItem("Convert To Y Up")->setBoolValue(value); }

    void import(ExchangeScene& file, SceneContents& contents, const char* name = "m.fbx")
    {
        // No file needs to exist under this name. The path tells the importer which folder the
        // scene came from, and that is where ATextureBesideTheFile puts its pictures. The topology
        // check runs for every shape, so all tests that import through here include it.
        importExchangeScene(file, String(path(name).c_str()), *scene, contents);
        for (int32_t s = 0; s < contents.shapes.count; ++s)
            EXPECT_TRUE(checkTopology(*contents.shapes[s])) << contents.shapes[s]->name.text();
    }

    bool readBytes(const std::string& bytes, SceneContents& contents, String& reason, const char* name = "m.dae")
    {
        // The name is a label for the bytes, not a file that gets opened. HostileInput passes FBX
        // bytes under the default ".dae" name as well.
        return readFbxBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                            String(path(name).c_str()), *scene, contents, reason);
    }

    // Zarn's faces of every shape in order, against what the peer saw.
    void expectSameAsPeer(const SceneContents& contents, const PeerModel& peer)
    {
        // The faces of all shapes are strung together into one list, because the peer reports one
        // list for the whole file. The counts by corner number are compared first: they tell at
        // once whether faces were split or lost, before single positions are looked at.
        std::map<int, int> sizes;
        std::vector<const Face*> faces;
        for (int32_t s = 0; s < contents.shapes.count; ++s)
            for (int32_t f = 0; f < contents.shapes[s]->faces.count; ++f) {
                faces.push_back(contents.shapes[s]->faces[f]);
                ++sizes[contents.shapes[s]->faces[f]->corners.count];
            }
        EXPECT_EQ(sizes, peer.facesBySize);
        // These assertions guard the indexing below, since peer.faces is read with Zarn's face and
        // corner numbers. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(faces.size(), peer.faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            ASSERT_EQ(size_t(faces[f]->corners.count), peer.faces[f].size()) << "face " << f;
            for (int32_t c = 0; c < faces[f]->corners.count; ++c) {
                const Vertex& v = *faces[f]->corners[c].vertex;
                // Corner c is compared with corner c, so a face that starts at another corner or
                // runs the other way round counts as different.
                const std::array<float, 3>& p = peer.faces[f][size_t(c)];
                // The tolerance grows with the size of the coordinates, as float error does. At
                // the origin it is 1e-5, and for the point (100, 0, 0) it is 1e-5 * 101, about
                // 0.001.
                const float tolerance = 1e-5f * (1.0f + std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]));
                EXPECT_NEAR(v.x, p[0], tolerance) << "face " << f;
                EXPECT_NEAR(v.y, p[1], tolerance) << "face " << f;
                EXPECT_NEAR(v.z, p[2], tolerance) << "face " << f;
            }
        }
    }
};

TEST_F(Fbx, NodesAndWorldPositions)
{
    // a mesh below a group (which prints its line) and below a camera (silent)
    ExchangeScene file;
    ExchangeNode& group = addNode(file.root, "group", ExchangeNodeKind::Group);
    addMeshNode(group, "tri", {{1, 2, 3}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
    ExchangeNode& camera = addNode(file.root, "camera", ExchangeNodeKind::Camera);
    ExchangeNode& moved = addMeshNode(camera, "moved", kStripPoints, kStripQuads);
    // Elements 3 and 11 of the matrix are the x and z translation. Point 5 of the strip, (2, 1,
    // 0), therefore lands at (12, 1, -4), which is checked below with the option off.
    moved.globalMatrix[3] = 10.0;
    moved.globalMatrix[11] = -4.0;

    SceneContents contents;
    testing::internal::CaptureStdout();
    import(file, contents);
    // The single line comes from the group. The mesh below the camera is imported all the same, so
    // a parent of a kind the importer does not use must not cut off its children.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nunknown/unsupported fbx attribute type\n");
    ASSERT_EQ(contents.shapes.count, 2);
    const Shape& tri = *contents.shapes[0];
    EXPECT_EQ(tri.name, String("tri"));
    ASSERT_EQ(tri.vertices.count, 3);
    ASSERT_EQ(tri.faces.count, 1);
    // "Convert To Y Up" (on by default): (1, 2, 3) becomes (1, 3, -2)
    EXPECT_FLOAT_EQ(tri.vertices[0]->x, 1.0f);
    EXPECT_FLOAT_EQ(tri.vertices[0]->y, 3.0f);
    EXPECT_FLOAT_EQ(tri.vertices[0]->z, -2.0f);

    // without it, positions are the world's; the axis sits at the box centre
    setYUp(false);
    // The same exchange scene is imported a second time into fresh contents, so the import must
    // leave the file's nodes and meshes intact.
    SceneContents plain;
    import(file, plain);
    const Shape& strip = *plain.shapes[1];
    ASSERT_EQ(strip.vertices.count, 6);
    ASSERT_EQ(strip.faces.count, 2);
    EXPECT_FLOAT_EQ(strip.vertices[5]->x, 12.0f);
    EXPECT_FLOAT_EQ(strip.vertices[5]->y, 1.0f);
    EXPECT_FLOAT_EQ(strip.vertices[5]->z, -4.0f);
    // The moved strip spans 10 to 12 in x and 0 to 1 in y and lies flat at z = -4, so the centre
    // of its box is (11, 0.5, -4).
    EXPECT_FLOAT_EQ(strip.axisOrigin.x, 11.0f);
    EXPECT_FLOAT_EQ(strip.axisOrigin.y, 0.5f);
    EXPECT_FLOAT_EQ(strip.axisOrigin.z, -4.0f);
    // The pointers are compared, not the positions: both quads must use the same vertex object,
    // otherwise the strip would fall apart along its shared edge.
    EXPECT_EQ(strip.faces[1]->corners[0].vertex, strip.vertices[1]);
}

TEST_F(Fbx, Materials)
{
    // This material is in the scene before the import, so the file's material of the same name has
    // something to match. The test owns it and takes it out of the manager again at the end.
    Material* existing = new Material(0.0f, 0.0f, 1.0f);
    existing->name = "Existing";
    Array<Material*> list;
    list.append(existing);
    scene->objectManager->appendMaterials(list);

    ExchangeScene file;
    ExchangeMaterial* shiny = file.addMaterial("Shiny", ExchangeMaterialKind::Phong);
    // Colour parts outside 0 to 1 are there to be clamped: 2.0 is expected back as 1 and -1.0 as
    // 0, with 0.5 unchanged and alpha set to 1.
    shiny->diffuse = {2.0, 0.5, -1.0};
    shiny->specular = {0.25, 0.25, 0.25};
    shiny->emissive = {0.0, 0.1, 0.0};
    shiny->shininess = 300.0;
    // A Lambert material has no highlight, so the specular colour and shininess set here are
    // ignored. The made material is expected with specular 0 and shininess 127 instead of 5, while
    // the Phong material above keeps its 300.
    ExchangeMaterial* dull = file.addMaterial("Dull", ExchangeMaterialKind::Lambert);
    dull->specular = {1.0, 1.0, 1.0};
    dull->shininess = 5.0;
    ExchangeMaterial* toon = file.addMaterial("Toon", ExchangeMaterialKind::Other);
    ExchangeMaterial* again = file.addMaterial("Existing", ExchangeMaterialKind::Phong);

    const std::vector<ExchangeVector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    ExchangeNode& first =
        addMeshNode(file.root, "first", points, {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}, {4, 5, 3}, {0, 4, 2}, {0, 3, 2}});
    first.materials = {shiny, dull, toon, again};
    first.mesh->materials.emplace();
    // One entry per triangle, indexing the node's own material list. Entry 2 names "Toon", which
    // is not made, -1 names nothing and 7 lies past the four materials, so these three faces get
    // the default material. Entry 3 leads by name to the material already in the scene.
    first.mesh->materials->index = {0, 1, 2, 3, -1, 7};
    ExchangeNode& second = addMeshNode(file.root, "second", points, {{0, 1, 2}});
    second.materials = {shiny};
    second.mesh->materials.emplace();
    second.mesh->materials->index = {0};

    SceneContents contents;
    import(file, contents);
    // one "Shiny" for both nodes, "Existing" not made again, "Toon" not made
    ASSERT_EQ(contents.materials.count, 2);
    const Material& madeShiny = *contents.materials[0];
    const Material& madeDull = *contents.materials[1];
    EXPECT_EQ(madeShiny.name, String("Shiny"));
    EXPECT_FLOAT_EQ(madeShiny.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(madeShiny.diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(madeShiny.diffuse[2], 0.0f);
    EXPECT_FLOAT_EQ(madeShiny.diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(madeShiny.specular[0], 0.25f);
    EXPECT_FLOAT_EQ(madeShiny.emission[1], 0.1f);
    EXPECT_FLOAT_EQ(madeShiny.shininess, 300.0f);
    EXPECT_EQ(madeDull.name, String("Dull"));
    EXPECT_FLOAT_EQ(madeDull.specular[0], 0.0f);
    EXPECT_FLOAT_EQ(madeDull.shininess, 127.0f);

    // The expected list follows the index list 0, 1, 2, 3, -1, 7 in order. The second node's face
    // must point to the very object made for the first node, not to a second "Shiny".
    const Array<Face*>& faces = contents.shapes[0]->faces;
    ASSERT_EQ(faces.count, 6);
    const Material* expected[] = {&madeShiny, &madeDull, defaultMaterial, existing, defaultMaterial, defaultMaterial};
    for (int32_t f = 0; f < 6; ++f)
        EXPECT_EQ(faces[f]->material, expected[f]) << "face " << f;
    EXPECT_EQ(contents.shapes[1]->faces[0]->material, &madeShiny);

    // The manager lets go of the pointer before the material is deleted, so that the scene's
    // tear-down does not meet a dangling one.
    scene->objectManager->materials.clear();
    delete existing;
}

TEST_F(Fbx, TextureCoordinates)
{
    struct Row {
        const char* name;
        ExchangeReference reference;
        std::vector<ExchangeVector2> direct;
        std::vector<int32_t> index;
        std::vector<std::array<float, 2>> expected; // the eight corners of the two quads
    };
    // Each row leaves one kind of gap that must read as (0, 0). The direct row has six entries for
    // eight corners, so corners 6 and 7 get nothing. The indexed row ends with 9, past its three
    // entries; its other corners follow the index, for example corner 0 takes entry 2, which is
    // (1, 1).
    const Row rows[] = {
        {"direct",
         ExchangeReference::Direct,
         {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}, {0.5, 0}, {1, 0}},
         {},
         {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}, {0.5f, 0}, {1, 0}, {0, 0}, {0, 0}}},
        {"index to direct",
         ExchangeReference::IndexToDirect,
         {{0, 0}, {1, 0}, {1, 1}},
         {2, 1, 0, 0, 1, 1, 2, 9},
         {{1, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ExchangeScene file;
        ExchangeNode& node = addMeshNode(file.root, "strip", kStripPoints, kStripQuads);
        node.mesh->uvSets.emplace_back();
        node.mesh->uvSets[0].reference = r.reference;
        node.mesh->uvSets[0].direct = r.direct;
        node.mesh->uvSets[0].index = r.index;
        SceneContents contents;
        import(file, contents);
        const Array<Face*>& faces = contents.shapes[0]->faces;
        for (size_t k = 0; k < r.expected.size(); ++k) {
            // The expected values are a flat list of corners: corner k belongs to face k / 4 at
            // place k % 4, so k = 6 is the third corner of the second quad.
            const FaceCorner& corner = faces[int32_t(k / 4)]->corners[int32_t(k % 4)];
            EXPECT_FLOAT_EQ(corner.u, r.expected[k][0]) << "corner " << k;
            EXPECT_FLOAT_EQ(corner.v, r.expected[k][1]) << "corner " << k;
        }
    }
}

TEST_F(Fbx, HardEdgesBecomeCreases)
{
    // The set-up is a plain function pointer, so the lambdas in the rows cannot capture anything.
    // Each changes the mesh after its polygons are in place, since edge smoothing refers to edges
    // numbered from those polygons.
    struct Row {
        const char* name;
        void (*setUp)(ExchangeMesh&);
        std::vector<std::string> creased;
    };
    const Row rows[] = {
        {"edge smoothing: the shared edge hard",
         [](ExchangeMesh& mesh) {
             mesh.buildEdgeArray(); // 0-1 1-4 4-3 3-0 1-2 2-5 5-4
             mesh.smoothing.emplace();
             mesh.smoothing->mapping = ExchangeMapping::ByEdge;
             // A value of 0 marks a hard edge and 1 a smooth one. The entries follow the edge
             // order noted above, so the 0 in second place makes 1-4 hard.
             mesh.smoothing->direct = {1, 0, 1, 1, 1, 1, 1};
         },
         {"1-4"}},
        {"edge smoothing through an index",
         [](ExchangeMesh& mesh) {
             mesh.smoothing.emplace();
             mesh.smoothing->mapping = ExchangeMapping::ByEdge;
             mesh.smoothing->reference = ExchangeReference::IndexToDirect;
             mesh.smoothing->direct = {1, 0};
             // The index points into direct = {1, 0}, so an index of 1 means hard. That holds for
             // the first and the last entry, which are the edges 0-1 and 5-4; the latter is
             // reported as "4-5". Here the row does not build the edge array itself, and the
             // import still has to use the same order.
             mesh.smoothing->index = {1, 0, 0, 0, 0, 0, 1};
         },
         {"0-1", "4-5"}},
        {"polygons in different groups",
         [](ExchangeMesh& mesh) {
             mesh.smoothing.emplace();
             mesh.smoothing->mapping = ExchangeMapping::ByPolygon;
             // Polygon smoothing values are sets of bits, and an edge is smooth when its two
             // polygons share a bit. Here 1 & 2 is 0, so the shared edge is hard. The outer edges
             // have one polygon each and are not creased.
             mesh.smoothing->direct = {1, 2};
         },
         {"1-4"}},
        {"polygons sharing a group",
         [](ExchangeMesh& mesh) {
             mesh.smoothing.emplace();
             mesh.smoothing->mapping = ExchangeMapping::ByPolygon;
             // The values differ but overlap: 3 & 2 is 2, so both polygons are in one group and
             // the shared edge stays smooth. A plain comparison of the values would get this row
             // wrong.
             mesh.smoothing->direct = {3, 2};
         },
         {}},
        {"corner normals that differ across the shared edge",
         [](ExchangeMesh& mesh) {
             mesh.normals.emplace();
             // Eight corner normals, four for each quad. At both ends of 1-4 the first quad has +z
             // and the second +x, so the edge is hard.
             mesh.normals->direct = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1},
                                     {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
         },
         {"1-4"}},
        {"corner normals alike",
         [](ExchangeMesh& mesh) {
             mesh.normals.emplace();
             mesh.normals->direct.assign(8, {0, 0, 1});
         },
         {}},
        {"normals per polygon give nothing",
         [](ExchangeMesh& mesh) {
             mesh.normals.emplace();
             mesh.normals->mapping = ExchangeMapping::ByPolygon;
             // The two normals differ, but they are given per polygon and so say nothing about
             // smoothing at the corners. Taking them into account would make the edge of any two
             // tilted polygons hard.
             mesh.normals->direct = {{0, 0, 1}, {1, 0, 0}};
         },
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ExchangeScene file;
        ExchangeNode& node = addMeshNode(file.root, "strip", kStripPoints, kStripQuads);
        r.setUp(*node.mesh);
        SceneContents contents;
        import(file, contents);
        const Shape& shape = *contents.shapes[0];
        // The edge count is checked first, because the crease list means little if the quads do
        // not share their edge: without sharing there would be eight edges.
        EXPECT_EQ(shape.edges.count, 7);
        EXPECT_EQ(creases(shape), r.creased);
    }
}

TEST_F(Fbx, BrokenIndicesAreSkipped)
{
    ExchangeScene file;
    // Against the six points, 99 is too large and -1 too small, so the second and third polygons
    // are dropped. In the fourth the doubled 2 collapses and leaves the quad 1, 2, 5, 4. In the
    // last, vertex 0 returns after another corner, and the polygon is dropped. Two faces remain.
    ExchangeNode& node = addMeshNode(file.root, "broken", kStripPoints,
                                     {{0, 1, 4, 3}, {1, 2, 99, 4}, {1, -1, 5}, {1, 2, 2, 5, 4}, {0, 1, 0, 4}});
    node.mesh->buildEdgeArray();
    // An edge to a point that does not exist must be passed over without harm to the others. The
    // smoothing list is too short on purpose as well: its single 0 makes the first edge, 0-1,
    // hard, and edges without an entry stay smooth.
    node.mesh->edges.push_back({0, 77});
    node.mesh->smoothing.emplace();
    node.mesh->smoothing->mapping = ExchangeMapping::ByEdge;
    node.mesh->smoothing->direct = {0};
    SceneContents contents;
    import(file, contents);
    const Shape& shape = *contents.shapes[0];
    // the repeated corner in a row counts once; the vertex twice elsewhere skips
    ASSERT_EQ(shape.faces.count, 2);
    EXPECT_EQ(shape.faces[1]->corners.count, 4);
    EXPECT_EQ(creases(shape), std::vector<std::string>{"0-1"});
}

TEST_F(Fbx, ATextureBesideTheFile)
{
    GLContext context;
    // A loaded texture has to get an OpenGL name, since the test looks for a textureId other than
    // 0. Without a context there is nothing to check.
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    FileImageLoader loader;
    // The loader is a global pointer, and here it is set to a local object. It is put back
    // straight after the import, ahead of the ASSERT below, which could leave the test and would
    // then leave the global pointing to a dead object.
    ImageLoaderSaver* saved = imageLoaderSaver;
    imageLoaderSaver = &loader;
    writeText(path("wood.png"), "");
    writeText(path("bump.png"), "");

    ExchangeScene file;
    ExchangeMaterial* material = file.addMaterial("Wood", ExchangeMaterialKind::Phong);
    // None of these folders is expected to exist; the pictures have to be found by their file
    // names beside m.fbx, for Windows paths with backslashes too. "Bump" is listed first, so the
    // test would fail if the importer simply took the channels in the file's order.
    material->channels = {{"Bump", {"/nowhere/bump.png"}}, {"DiffuseColor", {"C:\\maps\\wood.png", "/gone.png"}}};
    ExchangeNode& node = addMeshNode(file.root, "board", kStripPoints, kStripQuads);
    node.materials = {material};
    SceneContents contents;
    import(file, contents);
    imageLoaderSaver = saved;
    ASSERT_EQ(contents.materials.count, 1);
    // channels in their fixed order: the bump map loads last
    EXPECT_NE(contents.materials[0]->textureId, 0u);
    EXPECT_EQ(contents.materials[0]->texturePath, String(path("bump.png").c_str()));
}

// A binary FBX 7.4 file laid out as the format's public descriptions give
// it: the 23 bytes "Kaydara FBX Binary  \0\x1a\0" and the version, then node
// records (the offset where the record ends, the number of properties and
// their length in bytes, the name's length and the name, the typed
// properties, the nested records closed by a 13-byte null record), and a
// null record after the last top-level one. Numbers are little-endian.
struct FbxRecord {
    std::string name;
    std::string properties;
    // The number of properties, as the record's header needs it. An array counts as one property,
    // however many values it holds; typed keeps this number in step with the bytes in properties.
    uint32_t count = 0;
    std::vector<FbxRecord> children;

    explicit FbxRecord(std::string n) : name(std::move(n)) {}

    template <class T>
    static void put(std::string& out, T value)
    {
        // Bytes are taken by shifting, lowest first, so the result does not depend on the byte
        // order of the machine. For example uint32_t 7400, which is 0x1CE8, is written as E8 1C 00
        // 00.
        for (size_t i = 0; i < sizeof(T); ++i)
            out += char((uint64_t(value) >> (8 * i)) & 0xff);
    }
    FbxRecord& integer(int32_t v)
    {
        return typed('I', [&] { put(properties, uint32_t(v)); });
    }
    FbxRecord& id(int64_t v)
    {
        return typed('L', [&] { put(properties, uint64_t(v)); });
    }
    FbxRecord& text(const std::string& v)
    {
        // The length goes in front of the text and no terminator follows, so a string may hold
        // zero bytes. The object names in binaryFbxOf make use of that.
        return typed('S', [&] {
            put(properties, uint32_t(v.size()));
            properties += v;
        });
    }
    FbxRecord& doubles(const std::vector<double>& values)
    {
        // An array starts with its number of values, its encoding and its length in bytes; three
        // doubles give 3, 0 and 24, followed by the raw values.
        return typed('d', [&] {
            put(properties, uint32_t(values.size()));
            put(properties, uint32_t(0)); // not compressed
            put(properties, uint32_t(values.size() * 8));
            for (double d : values) {
                uint64_t bits;
                // The bit pattern is copied into an integer first. Handing the double to put
                // directly would convert its value, so 0.5 would become 0.
                std::memcpy(&bits, &d, 8);
                put(properties, bits);
            }
        });
    }
    FbxRecord& integers(const std::vector<int32_t>& values)
    {
        return typed('i', [&] {
            put(properties, uint32_t(values.size()));
            put(properties, uint32_t(0));
            put(properties, uint32_t(values.size() * 4));
            for (int32_t v : values)
                put(properties, uint32_t(v));
        });
    }
    FbxRecord& child(FbxRecord record)
    {
        // The record is taken by value and moved in. Calls such as integer return an lvalue
        // reference, even on a temporary, which is why callers wrap such chains in std::move;
        // without it the record would be copied, with the same output.
        children.push_back(std::move(record));
        return *this;
    }

    void write(std::string& out) const
    {
        // The end offset counts from the start of the file, not of the record. So out must already
        // hold everything that comes before this record, and records have to be written straight
        // into the final buffer.
        const size_t start = out.size();
        put(out, uint32_t(0)); // the end offset, set below
        put(out, count);
        put(out, uint32_t(properties.size()));
        // The name's length takes a single byte, so a name can be at most 255 characters long.
        out += char(name.size());
        out += name;
        out += properties;
        if (!children.empty()) {
            for (const FbxRecord& c : children)
                c.write(out);
            // The closing null record is an empty header: three 4-byte numbers and a name length
            // of one byte, all 0, which makes 13 bytes. It is written when there are nested
            // records and left out for a record with properties alone.
            out.append(13, '\0');
        }
        // The end is known once the nested records are out, so the four placeholder bytes at the
        // start are filled in now. The children have patched their own offsets by then, in the
        // same way.
        const uint32_t end = uint32_t(out.size());
        for (size_t i = 0; i < 4; ++i)
            out[start + i] = char((end >> (8 * i)) & 0xff);
    }

private:
    template <class Write>
    FbxRecord& typed(char type, Write write)
    {
        // The type letter comes before the data, and the count goes up once per call. Adding bytes
        // to properties without going through here would make the header disagree with the
        // content.
        properties += type;
        write();
        ++count;
        return *this;
    }
};

// The meshes of a model as a binary FBX 7.4 file: for each mesh a Geometry
// (its points and its faces, each face's last index complemented) and a
// Model at the origin that holds it, under the scene's root (a Model needs
// records of its own: a version).
std::string binaryFbxOf(const aiScene& model)
{
    // The length is given because the text contains zero bytes; without it the string would stop
    // at the first one. The 20 visible characters and the last three bytes make 23.
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    FbxRecord::put(out, uint32_t(7400));
    FbxRecord header("FBXHeaderExtension");
    header.child(std::move(FbxRecord("FBXHeaderVersion").integer(1003)));
    header.child(std::move(FbxRecord("FBXVersion").integer(7400)));
    header.write(out);
    FbxRecord objects("Objects");
    FbxRecord connections("Connections");
    for (unsigned m = 0; m < model.mNumMeshes; ++m) {
        const aiMesh& mesh = *model.mMeshes[m];
        std::vector<double> points;
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            points.insert(points.end(), {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z});
        std::vector<int32_t> corners;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            for (unsigned c = 0; c < mesh.mFaces[f].mNumIndices; ++c) {
                const int32_t index = int32_t(mesh.mFaces[f].mIndices[c]);
                // A polygon has no length field in this format, so its last index is complemented
                // to mark the end: the triangle 0, 1, 2 is stored as 0, 1, -3. The complement also
                // works for index 0, which becomes -1, where a mere minus sign would be lost.
                corners.push_back(c + 1 == mesh.mFaces[f].mNumIndices ? ~index : index);
            }
        // The ids must differ across all objects, because the connections refer to them: mesh 0
        // gets 1000 and 1001, mesh 1 gets 1002 and 1003. Starting at 1000 keeps them clear of 0,
        // which stands for the scene's root.
        const int64_t geometry = 1000 + 2 * int64_t(m), node = geometry + 1;
        const std::string name = "mesh" + std::to_string(m);
        FbxRecord shape("Geometry");
        // An object's name is followed by the bytes 0 and 1 and then its class. The count of 10
        // covers these two bytes and the eight letters of "Geometry", as a literal with a zero
        // byte in front would otherwise come out empty.
        shape.id(geometry).text(name + std::string("\0\x01Geometry", 10)).text("Mesh");
        shape.child(std::move(FbxRecord("Vertices").doubles(points)));
        shape.child(std::move(FbxRecord("PolygonVertexIndex").integers(corners)));
        objects.child(std::move(shape));
        FbxRecord holder("Model");
        holder.id(node).text(name + std::string("\0\x01Model", 7)).text("Mesh");
        holder.child(std::move(FbxRecord("Version").integer(232)));
        objects.child(std::move(holder));
        // A connection names the child first and the parent second: the geometry hangs on its
        // model, and the model on the root. Without the second one the model would not be part of
        // the scene.
        connections.child(std::move(FbxRecord("C").text("OO").id(geometry).id(node)));
        connections.child(std::move(FbxRecord("C").text("OO").id(node).id(0)));
    }
    objects.write(out);
    connections.write(out);
    out.append(13, '\0');
    return out;
}

// Files of other writers read with the faces and positions assimp's
// importer sees in them: what assimp's exporters wrote from OBJ models as
// ASCII FBX and COLLADA, and binary FBX files written here from the same
// models (assimp 5.2.5's binary writer leaves out the records that end
// nested lists, so that no reader takes its files).
TEST_F(Fbx, FilesOfAnotherWriter)
{
    // The binary files written here declare no up axis, so with the option on the import would
    // turn their points and they would no longer match the peer's.
    setYUp(false);
    std::vector<std::string> sources = {kData + "/exchange/Solids.obj"};
    if (std::filesystem::exists(kBoat))
        sources.push_back(kBoat);
    const std::pair<const char*, const char*> formats[] = {{"binary", "fbx"}, {"fbxa", "fbx"}, {"collada", "dae"}};
    for (const std::string& source : sources) {
        Assimp::Importer importer;
        // With no flags assimp does no post-processing, so polygons are not split into triangles
        // and the face count below is the one the model file gives.
        const aiScene* model = importer.ReadFile(source, 0);
        ASSERT_TRUE(model) << importer.GetErrorString();
        int faces = 0;
        for (unsigned m = 0; m < model->mNumMeshes; ++m)
            faces += int(model->mMeshes[m]->mNumFaces);
        // A model without faces would make all the comparisons below pass without testing
        // anything.
        ASSERT_GT(faces, 0);
        for (const auto& format : formats) {
            SCOPED_TRACE(source + " as " + format.first);
            const std::string target = path(std::string("written-") + format.first + "." + format.second);
            if (std::string(format.first) == "binary") {
                writeText(target, binaryFbxOf(*model));
            } else {
                Assimp::Exporter exporter;
                ASSERT_EQ(exporter.Export(model, format.first, target), aiReturn_SUCCESS) << exporter.GetErrorString();
            }
            // The peer reads the written file, not the model in memory. Whatever the writer
            // changed on the way is therefore the same for both readers, and a difference is due
            // to the reading.
            const PeerModel peer = readWithPeer(target);
            ASSERT_TRUE(peer.loaded) << peer.error;
            EXPECT_EQ(peer.faceCount(), faces);
            SceneContents contents;
            String reason;
            testing::internal::CaptureStdout();
            const bool read = readSceneFile(String(target.c_str()), *scene, contents, &reason);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(read) << reason.text();
            expectSameAsPeer(contents, peer);
            for (int32_t s = 0; s < contents.shapes.count; ++s)
                EXPECT_TRUE(checkTopology(*contents.shapes[s]));
        }
    }
}

// The up axis a file declares turns its points upright whatever "Convert
// To Y Up" says; the option decides for a file that declares none (Z up
// when on).
TEST_F(Fbx, TheDeclaredUpAxisDecides)
{
    struct Row {
        const char* declared;
        bool option;
        std::array<float, 3> point; // where the file's (1, 2, 3) lands
    };
    // Z up turns (x, y, z) into (x, z, -y), so (1, 2, 3) lands at (1, 3, -2). X up gives (-y, x,
    // z), which is (-2, 1, 3); its spaces must be trimmed before the name is recognised. Both Z_UP
    // rows agree although the option differs, and the two rows without a declaration follow the
    // option.
    const Row rows[] = {
        {"<up_axis>Z_UP</up_axis>", false, {1, 3, -2}},
        {"<up_axis>Z_UP</up_axis>", true, {1, 3, -2}},
        {"<up_axis>Y_UP</up_axis>", true, {1, 2, 3}},
        {"<up_axis> X_UP </up_axis>", false, {-2, 1, 3}},
        {"", true, {1, 3, -2}},
        {"", false, {1, 2, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.declared) + (r.option ? " with the option" : " without"));
        setYUp(r.option);
        SceneContents contents;
        String reason;
        ASSERT_TRUE(readBytes(colladaTriangle("1 2 3 0 0 0 1 0 0", "0 1 2", r.declared), contents, reason))
            << reason.text();
        ASSERT_EQ(contents.shapes.count, 1);
        const Vertex& v = *contents.shapes[0]->vertices[0];
        EXPECT_EQ((std::array<float, 3>{v.x, v.y, v.z}), r.point);
    }

    // an FBX file's global settings: Z up, and -Z up
    for (int sign : {1, -1}) {
        // With the option off, any turn seen below can come from the declared axis alone. The
        // scene goes through real FBX bytes, so the axis and its sign have to survive the writer
        // and the reader before the import gets them.
        setYUp(false);
        ExchangeScene file;
        file.upAxis = 2;
        file.upAxisSign = sign;
        addMeshNode(file.root, "tri", {{1, 2, 3}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
        std::vector<unsigned char> bytes;
        std::string why;
        ASSERT_TRUE(writeExchangeScene(file, "fbx", bytes, why)) << why;
        ExchangeScene back;
        ASSERT_TRUE(readExchangeScene(bytes.data(), bytes.size(), back, why)) << why;
        EXPECT_EQ(back.upAxis, 2);
        EXPECT_EQ(back.upAxisSign, sign);
        SceneContents contents;
        import(back, contents);
        ASSERT_EQ(contents.shapes.count, 1);
        const Vertex& v = *contents.shapes[0]->vertices[0];
        // With -Z up the turn is (x, -z, y), so (1, 2, 3) becomes (1, -3, 2) where +Z up gives (1,
        // 3, -2). The values are small whole numbers, so they can be compared exactly.
        EXPECT_EQ((std::array<float, 3>{v.x, v.y, v.z}),
                  (sign > 0 ? std::array<float, 3>{1, 3, -2} : std::array<float, 3>{1, -3, 2}));
    }
}

// ASCII FBX positions, normals and texture coordinates in the shortest form
// that reads back as the same float, tiny and large values too.
TEST(FbxLayer, AsciiNumbersReadBackAsTheSameFloats)
{
    // Some values are doubles without an exact float and some are floats already. In both cases
    // the float nearest to the value is what the file has to carry, which is why the checks below
    // cast to float first.
    const std::vector<ExchangeVector3> points = {
        {0.5, 0.0002, -1e-7}, {123456.7f, 0.00012345678f, 2.0 / 3.0}, {-0.0, 1, 3.0e-4}};
    ExchangeScene file;
    ExchangeNode& node = addMeshNode(file.root, "tri", points, {{0, 1, 2}});
    ExchangeElement<ExchangeVector2> uvs;
    uvs.direct = {{0.1, 1.0 / 3.0}, {1e-6, 0.5}, {0.25, 0.75}};
    node.mesh->uvSets.push_back(uvs);
    ExchangeElement<ExchangeVector3> normals;
    normals.direct = {{0, 0.6, 0.8}, {0, 0.6, 0.8}, {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0}};
    node.mesh->normals = normals;
    std::vector<unsigned char> bytes;
    std::string why;
    ASSERT_TRUE(writeExchangeScene(file, "fbx", bytes, why)) << why;
    const std::string text(bytes.begin(), bytes.end());
    // the positions' text holds the very floats
    const std::string head = "Vertices: *9 {\n\t\t\ta: ";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::string list = text.substr(at + head.size(), text.find('\n', at + head.size()) - at - head.size());
    // The shortest form picks the notation too: 0.0002 is written as 2e-04 because that is one
    // character less, while 0.00012345678 stays in fixed notation. The minus of -0 is kept.
    EXPECT_EQ(list, "0.5,2e-04,-1e-07,123456.7,0.00012345678,0.6666667,-0,1,3e-04");
    for (size_t start = 0, k = 0; start < list.size(); ++k) {
        // After the last number there is no comma; find then returns npos, and the minimum turns
        // that into the end of the list. The next start lies past the end and stops the loop.
        const size_t comma = std::min(list.find(',', start), list.size());
        float value = 0.0f;
        std::from_chars(list.data() + start, list.data() + comma, value);
        // The sign is compared separately, since -0 and 0 are equal to == and a lost minus would
        // go unnoticed.
        EXPECT_EQ(std::signbit(value), std::signbit(float(points[k / 3][k % 3])));
        EXPECT_EQ(value, float(points[k / 3][k % 3])) << k;
        start = comma + 1;
    }

    // assimp's reader takes them within an ulp or two
    ExchangeScene back;
    ASSERT_TRUE(readExchangeScene(bytes.data(), bytes.size(), back, why)) << why;
    ASSERT_EQ(back.root.children.size(), 1u);
    const ExchangeMesh& mesh = *back.root.children[0]->mesh;
    ASSERT_EQ(mesh.controlPoints.size(), 3u);
    for (size_t p = 0; p < 3; ++p)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(float(mesh.controlPoints[p][k]), float(points[p][k])) << p << " " << k;
    ASSERT_EQ(mesh.uvSets.size(), 1u);
    ASSERT_TRUE(mesh.normals);
    for (size_t c = 0; c < 3; ++c) {
        const ExchangeVector2* uv = mesh.uvSets[0].value(c);
        ASSERT_TRUE(uv);
        EXPECT_FLOAT_EQ(float((*uv)[1]), float(uvs.direct[c][1]));
        const ExchangeVector3* n = mesh.normals->value(c);
        ASSERT_TRUE(n);
        EXPECT_FLOAT_EQ(float((*n)[0]), float(normals.direct[c][0]));
    }
}

TEST_F(Fbx, RealColladaFiles)
{
    // a textured cube: 12 triangles with texture coordinates
    SceneContents cube;
    String reason;
    const std::string cubePath = kData + "/collada/textured-blender-default-cube.dae";
    ASSERT_TRUE(readSceneFile(String(cubePath.c_str()), *scene, cube, &reason)) << reason.text();
    ASSERT_EQ(cube.shapes.count, 1);
    EXPECT_EQ(cube.shapes[0]->faces.count, 12);
    EXPECT_EQ(cube.shapes[0]->vertices.count, 8);
    // A corner without coordinates reads as (0, 0), as TextureCoordinates shows, so one value
    // other than 0 is enough to show that the file's coordinates arrived.
    bool someUV = false;
    for (int32_t f = 0; f < cube.shapes[0]->faces.count; ++f) {
        const Face& face = *cube.shapes[0]->faces[f];
        EXPECT_EQ(face.corners.count, 3);
        for (int32_t c = 0; c < face.corners.count; ++c)
            someUV = someUV || face.corners[c].u != 0.0f || face.corners[c].v != 0.0f;
    }
    EXPECT_TRUE(someUV);

    // a letter F in a node hierarchy, in world space: the peer turns the
    // file's Z up to Y up as "Convert To Y Up" does
    const std::string letterPath = kData + "/collada/parent-child-child-letter-f.dae";
    SceneContents letter;
    ASSERT_TRUE(readSceneFile(String(letterPath.c_str()), *scene, letter, &reason)) << reason.text();
    const PeerModel peer = readWithPeer(letterPath);
    ASSERT_TRUE(peer.loaded) << peer.error;
    EXPECT_EQ(peer.facesBySize.at(3), 68);
    expectSameAsPeer(letter, peer);

    // a Git-LFS pointer with a ".dae" name
    const std::string pointer = kData + "/collada/multiple-meshes_blender_model.dae";
    // The number of shapes is kept to show that a failed import adds nothing to the scene. The
    // file has the right ending but holds a few lines of text, so it is the content that has to be
    // refused.
    const int32_t shapes = scene->objectManager->allShapes.count;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(importFile(String(pointer.c_str()), *scene, &reason));
    // The printed text and the message for the user both carry the same reason. The message names
    // the file without its folder.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nCall to FbxImporter::Initialize() failed.\n\nError returned: " + std::string(reason.text()) + "\n\n");
    EXPECT_EQ(loadFailureMessage(String(pointer.c_str()), reason),
              String("multiple-meshes_blender_model.dae could not be loaded: The file is neither FBX nor COLLADA."));
    EXPECT_EQ(scene->objectManager->allShapes.count, shapes);
}

// A binary FBX 7.4 file written from the format's public description
// (tests/io/data/exchange/make-binary-fbx.py), read through the reader
// process: a cube of six quads moved by (2, 0, 0), red, with UVs.
TEST_F(Fbx, ABinaryFbxFile)
{
    setYUp(false);
    SceneContents contents;
    String reason;
    testing::internal::CaptureStdout();
    const bool read = readSceneFile(String((kData + "/exchange/cube-binary.fbx").c_str()), *scene, contents, &reason);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(read) << reason.text();
    ASSERT_EQ(contents.shapes.count, 1);
    const Shape& cube = *contents.shapes[0];
    EXPECT_EQ(cube.name, String("Cube"));
    EXPECT_EQ(cube.vertices.count, 8);
    ASSERT_EQ(cube.faces.count, 6);
    EXPECT_TRUE(checkTopology(cube));
    // The cube's own x runs from -1 to 1 and the node moves it by 2, so 1 and 3 show that the
    // node's translation was applied. The start values lie far outside that range, so the first
    // vertex replaces both.
    float low = 1e9f, high = -1e9f;
    for (int32_t v = 0; v < cube.vertices.count; ++v) {
        low = std::min(low, cube.vertices[v]->x);
        high = std::max(high, cube.vertices[v]->x);
    }
    EXPECT_FLOAT_EQ(low, 1.0f);
    EXPECT_FLOAT_EQ(high, 3.0f);
    for (int32_t f = 0; f < cube.faces.count; ++f) {
        const Face& face = *cube.faces[f];
        EXPECT_EQ(face.corners.count, 4);
        ASSERT_TRUE(face.material);
        EXPECT_EQ(face.material->name, String("red"));
        EXPECT_EQ(face.corners[2].u, 1.0f);
        EXPECT_EQ(face.corners[2].v, 1.0f);
    }
    ASSERT_EQ(contents.materials.count, 1);
    EXPECT_EQ(contents.materials[0]->diffuse[0], 1.0f);
    EXPECT_EQ(contents.materials[0]->diffuse[1], 0.0f);
}

TEST_F(Fbx, HostileInput)
{
    setYUp(false);
    std::vector<std::string> files = {readText(kData + "/collada/textured-blender-default-cube.dae"),
                                      readText(kData + "/collada/parent-child-child-letter-f.dae"),
                                      readText(kData + "/exchange/Solids.fbx")};
    {
        // This file serves as damaged input: it comes from assimp's binary writer, which leaves
        // out the records that end nested lists. The braces limit the importer, which owns the
        // model, to the time of the export.
        Assimp::Importer importer;
        Assimp::Exporter exporter;
        const aiScene* model = importer.ReadFile(kData + "/exchange/Solids.obj", 0);
        ASSERT_TRUE(model);
        ASSERT_EQ(exporter.Export(model, "fbx", path("binary.fbx")), aiReturn_SUCCESS);
        files.push_back(readText(path("binary.fbx")));
    }
    std::vector<std::string> inputs;
    for (const std::string& whole : files) {
        // The cuts give an empty file, one that ends within the first 20 bytes, two that break off
        // in the middle and one that lacks just its last byte.
        for (size_t cut : {size_t(0), size_t(20), whole.size() / 3, whole.size() / 2, whole.size() - 1})
            inputs.push_back(whole.substr(0, cut));
        // The seed is fixed, so the inputs are the same on every run and the "input" number in a
        // failure message leads back to the same bytes.
        uint32_t seed = 12345;
        for (int copy = 0; copy < 12; ++copy) {
            std::string flipped = whole;
            for (int n = 0; n < 4; ++n) {
                // A simple generator whose unsigned overflow wraps by definition. The low three
                // bits choose which bit to flip, and the bits above the lowest eight choose the
                // byte. Four such flips leave most of the file whole, so the damage can get past
                // the first checks of a reader.
                seed = seed * 1664525u + 1013904223u;
                flipped[(seed >> 8) % flipped.size()] ^= char(1 << (seed % 8));
            }
            inputs.push_back(flipped);
        }
    }
    // The triangle names point 7 although there are three, in a file that is otherwise well
    // formed, so the fault lies in the mesh and not in the XML.
    inputs.push_back(colladaTriangle("0 0 0 1 0 0 0 1 0", "0 1 7"));
    // The same kind of file as little-endian UTF-16 with its byte order mark, while the text
    // inside still says utf-8. Putting a zero byte after each character is enough because the text
    // is plain ASCII.
    std::string utf16 = "\xFF\xFE";
    for (char c : colladaTriangle("0 0 0 1 0 0 0 1 0", "0 1 2")) {
        utf16 += c;
        utf16 += '\0';
    }
    inputs.push_back(utf16);

    const int32_t shapes = scene->objectManager->allShapes.count;
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < inputs.size(); ++i) {
        SceneContents contents;
        String reason;
        // Refusing an input is a valid outcome. What is accepted has to give shapes with sound
        // topology and finite x positions, and reading must not add anything to the scene, which
        // the count after the loop checks.
        if (!readBytes(inputs[i], contents, reason))
            continue;
        for (int32_t s = 0; s < contents.shapes.count; ++s) {
            EXPECT_TRUE(checkTopology(*contents.shapes[s])) << "input " << i;
            for (int32_t v = 0; v < contents.shapes[s]->vertices.count; ++v)
                EXPECT_TRUE(std::isfinite(contents.shapes[s]->vertices[v]->x)) << "input " << i;
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(scene->objectManager->allShapes.count, shapes);

    // NaN positions are read as 0
    SceneContents contents;
    String reason;
    ASSERT_TRUE(readBytes(colladaTriangle("NaN 0 0 1 0 0 0 1 0", "0 1 2"), contents, reason)) << reason.text();
    ASSERT_EQ(contents.shapes.count, 1);
    ASSERT_EQ(contents.shapes[0]->faces.count, 1);
    EXPECT_EQ(contents.shapes[0]->faces[0]->corners[0].vertex->x, 0.0f);
}

// The texture coordinates a test proxy gives a model vertex.
ExchangeVector2 uvOf(const Vertex& v) { return {v.x * 0.5 + 0.25, v.y + v.z * 0.5}; }

// The edges of shape that carry the crease flag, by their end positions.
std::set<std::string> creasedPositions(const Shape& shape)
{
    // Positions serve as keys because a shape read back from a file may number its vertices in
    // another way. An edge from (1, 0, 0) to the origin becomes "0,0,0 1000,0,0".
    std::set<std::string> out;
    for (int32_t e = 0; e < shape.edges.count; ++e) {
        const Edge& edge = *shape.edges[e];
        if (!(edge.flags & ElementFlags::Crease))
            continue;
        std::string a, b;
        for (const Vertex* v : {edge.start, edge.end}) {
            std::string& into = v == edge.start ? a : b;
            // Rounding to thousandths absorbs the small float differences of a round trip.
            // Vertices closer together than that can fall on the same key, so the shapes under
            // test must not be too fine.
            into = std::to_string(std::lround(v->x * 1000)) + "," + std::to_string(std::lround(v->y * 1000)) + "," +
                   std::to_string(std::lround(v->z * 1000));
        }
        out.insert(std::min(a, b) + " " + std::max(a, b));
    }
    return out;
}

// The polygon counts of <polylist> and <polygons>, and of <triangles>, in
// a COLLADA file.
std::pair<int, int> colladaPolygonCounts(const std::string& file)
{
    // The document is walked with a stack of nodes in place of recursion. The order of the visits
    // does not matter, as the counts are just added up. A file that cannot be parsed gives (-1,
    // -1), which no real count can equal.
    std::pair<int, int> counts{0, 0};
    xmlDocPtr document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    if (!document)
        return {-1, -1};
    std::vector<xmlNodePtr> pending{xmlDocGetRootElement(document)};
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
        if (!node || node->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        int* into = name == "polylist" || name == "polygons" ? &counts.first
                    : name == "triangles"                    ? &counts.second
                                                             : nullptr;
        if (!into)
            continue;
        // xmlGetProp returns a copy that has to be freed here, or null when the attribute is
        // missing, which adds 0. The count attribute is the file's own claim; the polygons
        // themselves are not counted.
        xmlChar* count = xmlGetProp(node, reinterpret_cast<const xmlChar*>("count"));
        *into += count ? std::atoi(reinterpret_cast<const char*>(count)) : 0;
        xmlFree(count);
    }
    xmlFreeDoc(document);
    return counts;
}

// Builds scenes for the exporter: shapes, materials and UV proxies go into the scene's object
// manager, from which the export takes them. A proxy has to be added after its shape is complete,
// because it copies the shape's vertices and faces as they are at that moment.
class FbxExport : public Fbx
{
protected:
    // Keeps the materials alive for the whole test, as the scene and the faces hold plain pointers
    // to them. Members go after TearDown has run, so the materials outlast the fixture's own
    // cleaning up.
    std::vector<std::unique_ptr<Material>> ownedMaterials;

    Material* addMaterial(const char* name, float r, float g, float b, const std::string& texture = "")
    {
        ownedMaterials.emplace_back(new Material(r, g, b));
        Material* material = ownedMaterials.back().get();
        material->name = name;
        material->texturePath = String(texture.c_str());
        material->shininess = 33.0f;
        scene->objectManager->addMaterial(material, false);
        return material;
    }

    Shape* add(shapetest::ShapePtr shape, const char* name)
    {
        shape->name = name;
        // The pointer is released to the scene's manager, and the returned one is for use, not for
        // deletion.
        Shape* added = shape.release();
        scene->objectManager->addShape(added);
        return added;
    }

    // A UV proxy of shape, every face linked except the one numbered
    // unlinked.
    TextureProxy* addProxy(Shape& shape, int32_t unlinked = -1)
    {
        TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
        for (int32_t i = 0; i < shape.vertices.count; ++i) {
            // One proxy vertex is made for each vertex of the shape, in the same order. So the
            // vertex indices of the shape's faces can be used for the proxy's faces below, and
            // face f of the proxy matches face f of the shape when the links are made.
            auto* v = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(shape.vertices[i]);
            const ExchangeVector2 uv = uvOf(*shape.vertices[i]);
            v->x = float(uv[0]);
            v->y = float(uv[1]);
            v->z = 0.0f;
            proxy->vertices.append(v);
        }
        for (int32_t f = 0; f < shape.faces.count; ++f) {
            Array<int> indices;
            for (int32_t k = 0; k < shape.faces[f]->corners.count; ++k)
                indices.append(shape.faces[f]->corners[k].vertex->index);
            proxy->addFace(indices);
        }
        proxy->rebuildTopology(false);
        // The links tell which proxy face carries the coordinates of which shape face. Leaving one
        // out gives a face without coordinates; the default of -1 matches no face, so all are
        // linked.
        for (int32_t f = 0; f < shape.faces.count; ++f)
            if (f != unlinked)
                proxy->addFaceLink(proxy->faces[f], shape.faces[f]);
        proxy->sourceShape = &shape;
        scene->objectManager->addShape(proxy);
        return proxy;
    }

    // The value of element entry i.
    template <typename T>
    static T at(const ExchangeElement<T>& element, size_t i)
    {
        // Reads the entry directly or through the index, as the element says. The at calls throw
        // when a number is out of range, so a -1 cannot be read through here; the test for the
        // default material looks at the index list itself.
        const size_t slot = element.reference == ExchangeReference::IndexToDirect ? size_t(element.index.at(i)) : i;
        return element.direct.at(slot);
    }
};

TEST_F(FbxExport, WhatTheLayerIsHanded)
{
    setYUp(false);
    Material* red = addMaterial("red", 1, 0, 0, "tex/red.png");
    Material* blue = addMaterial("blue", 0, 0, 1);
    Shape* quad = add(shapetest::makePolygon(4), "quad");
    addProxy(*quad);
    Shape* box = add(shapetest::makeCube(), "box");
    box->faces[0]->material = red;
    box->faces[1]->material = blue;
    box->edges[0]->flags |= ElementFlags::Crease;
    addProxy(*box, 5);
    add(shapetest::makeGrid(1, 1), "bare");
    scene->objectManager->addShape(new (ObjectPool<Light>::allocate()) Light());
    ShapeInstance* copy = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(box, false);
    copy->name = "copy";
    copy->setAxisFrame(Point3D(10, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 1));
    scene->objectManager->addShape(copy);

    ExchangeScene file;
    exportExchangeScene(*scene, false, String(path("x.fbx").c_str()), file);
    // Seven objects are in the scene, but the two proxies do not become nodes either: their
    // coordinates go into the meshes of their shapes. The four left are the quad, the box, the
    // bare grid and the instance.
    ASSERT_EQ(file.root.children.size(), 4u); // the light is left out
    const ExchangeNode& quadNode = *file.root.children[0];
    const ExchangeNode& boxNode = *file.root.children[1];
    const ExchangeNode& bareNode = *file.root.children[2];
    const ExchangeNode& copyNode = *file.root.children[3];
    EXPECT_EQ(quadNode.name, "quad");
    EXPECT_EQ(boxNode.name, "box");
    EXPECT_EQ(copyNode.name, "copy");

    // materials: every node lists them all; a texture only with a path
    ASSERT_EQ(file.materials.size(), 2u);
    EXPECT_EQ(file.materials[0]->name, "red");
    EXPECT_EQ(file.materials[1]->name, "blue");
    EXPECT_EQ(file.materials[0]->diffuse, (ExchangeVector3{1, 0, 0}));
    EXPECT_EQ(file.materials[0]->shininess, 33.0);
    ASSERT_TRUE(file.materials[0]->channel("DiffuseColor"));
    EXPECT_EQ(file.materials[0]->channel("DiffuseColor")->textures, std::vector<std::string>{"tex/red.png"});
    EXPECT_TRUE(file.materials[1]->channels.empty());
    for (const auto& node : file.root.children)
        EXPECT_EQ(node->materials, (std::vector<ExchangeMaterial*>{file.materials[0].get(), file.materials[1].get()}));
    const ExchangeElement<int32_t>& index = *boxNode.mesh->materials;
    EXPECT_EQ(at(index, 0), 0);
    EXPECT_EQ(at(index, 1), 1);
    EXPECT_EQ(index.index[2], -1); // the default material

    // one quad with its proxy's coordinates
    const ExchangeMesh& quadMesh = *quadNode.mesh;
    EXPECT_EQ(quadMesh.controlPoints.size(), 4u);
    ASSERT_EQ(quadMesh.polygonCount(), 1);
    ASSERT_EQ(quadMesh.uvSets.size(), 1u);
    for (int32_t c = 0; c < 4; ++c) {
        const ExchangeVector2 uv = at(quadMesh.uvSets[0], size_t(c));
        const ExchangeVector2 expected = uvOf(*quad->faces[0]->corners[c].vertex);
        EXPECT_NEAR(uv[0], expected[0], 1e-6);
        EXPECT_NEAR(uv[1], expected[1], 1e-6);
    }

    // a face no link covers: one shared (0, 0) entry; no proxy: no UV set
    const ExchangeElement<ExchangeVector2>& boxUVs = boxNode.mesh->uvSets.at(0);
    // The eight vertices of the box give one entry each and the face without a link adds one (0,
    // 0) for its four corners. So entries are shared through the index; written per corner there
    // would be 24.
    EXPECT_EQ(boxUVs.direct.size(), 9u);
    const size_t lastStart = size_t(boxNode.mesh->polygonStarts[5]);
    for (size_t c = lastStart; c < lastStart + 4; ++c)
        EXPECT_EQ(at(boxUVs, c), (ExchangeVector2{0, 0}));
    EXPECT_TRUE(bareNode.mesh->uvSets.empty());

    // the creased edge hard, normals split at it
    ASSERT_TRUE(boxNode.mesh->smoothing && boxNode.mesh->normals);
    // A 0 in the edge smoothing means hard, as on import, and one edge was marked. The 24 normals
    // are one for each corner of six quads, which lets the two sides of an edge differ.
    EXPECT_EQ(std::count(boxNode.mesh->smoothing->direct.begin(), boxNode.mesh->smoothing->direct.end(), 0), 1);
    EXPECT_EQ(boxNode.mesh->normals->direct.size(), 24u);

    // the instance: its master's mesh in the world
    ASSERT_EQ(copyNode.mesh->controlPoints.size(), boxNode.mesh->controlPoints.size());
    for (size_t k = 0; k < copyNode.mesh->controlPoints.size(); ++k) {
        // The instance has an axis frame of its own, moved by 10 and turned, so each point is
        // checked against its own idea of where the master's vertex lies. It has no proxy, yet its
        // nine UV entries show that the master's is used.
        const Point3D world = copy->worldPosition(*box->vertices[int32_t(k)]);
        EXPECT_NEAR(copyNode.mesh->controlPoints[k][0], world.x, 1e-5);
        EXPECT_NEAR(copyNode.mesh->controlPoints[k][1], world.y, 1e-5);
        EXPECT_NEAR(copyNode.mesh->controlPoints[k][2], world.z, 1e-5);
    }
    EXPECT_EQ(copyNode.mesh->uvSets.at(0).direct.size(), 9u);

    // Y up: (x, y, z) is written as (x, -z, y)
    setYUp(true);
    // Changing the vertex to three different numbers makes the turn readable: (1, 2, 3) is
    // expected as (1, -3, 2). This is the reverse of the import's (x, z, -y), which takes (1, -3,
    // 2) back to (1, 2, 3).
    box->vertices[0]->x = 1;
    box->vertices[0]->y = 2;
    box->vertices[0]->z = 3;
    ExchangeScene upright;
    exportExchangeScene(*scene, false, String(path("x.fbx").c_str()), upright);
    EXPECT_EQ(upright.root.children[1]->mesh->controlPoints[0], (ExchangeVector3{1, -3, 2}));

    // selected only: the selected shapes and their materials
    quad->flags |= ElementFlags::Selected;
    scene->selectionManager->shapeList.append(quad);
    ExchangeScene selected;
    exportExchangeScene(*scene, true, String(path("x.fbx").c_str()), selected);
    ASSERT_EQ(selected.root.children.size(), 1u);
    EXPECT_EQ(selected.root.children[0]->name, "quad");
    // The quad uses neither red nor blue, so neither is written. The box uses both and brings both
    // along in the next export.
    EXPECT_TRUE(selected.materials.empty());
    box->flags |= ElementFlags::Selected;
    quad->flags &= uint16_t(~ElementFlags::Selected);
    scene->selectionManager->shapeList.clear();
    scene->selectionManager->shapeList.append(box);
    ExchangeScene boxOnly;
    exportExchangeScene(*scene, true, String(path("x.fbx").c_str()), boxOnly);
    ASSERT_EQ(boxOnly.root.children.size(), 1u);
    EXPECT_EQ(boxOnly.materials.size(), 2u);
}

// Quads, an n-gon, UVs, two materials, a texture and creases out as FBX and
// COLLADA, back through Zarn, the layer and the peer.
TEST_F(FbxExport, RoundTripAndPeer)
{
    Material* red = addMaterial("red", 1, 0, 0, "red.png");
    Material* blue = addMaterial("blue", 0, 0, 1);
    Shape* box = add(shapetest::makeCube(2.0f), "box");
    // Three faces get a material and the other three stay without, so the round trip covers named
    // and default materials within one mesh.
    box->faces[0]->material = red;
    box->faces[1]->material = red;
    box->faces[2]->material = blue;
    // a crease loop around face 0
    for (int32_t e = 0; e < box->edges.count; ++e)
        for (int32_t c = 0; c < 4; ++c) {
            // The two ends are compared in both directions, since an edge may run either way along
            // face 0. The modulo closes the loop from the last corner to the first. Four edges
            // must be found, which is checked below before anything is written.
            const Vertex* a = box->faces[0]->corners[c].vertex;
            const Vertex* b = box->faces[0]->corners[(c + 1) % 4].vertex;
            const Edge& edge = *box->edges[e];
            if ((edge.start == a && edge.end == b) || (edge.start == b && edge.end == a))
                box->edges[e]->flags |= ElementFlags::Crease;
        }
    addProxy(*box);
    Shape* pentagon = add(shapetest::makePolygon(5), "pentagon");
    addProxy(*pentagon);
    const std::set<std::string> boxCreases = creasedPositions(*box);
    ASSERT_EQ(boxCreases.size(), 4u);
    const Shape* originals[] = {box, pentagon};

    // The upper-case ending has to be taken as the same format as "fbx". Each format runs with the
    // option off and on, and the expected positions are the same both times, because the turn on
    // export and the one on import cancel out.
    for (const char* extension : {"fbx", "dae", "FBX"})
        for (bool yUp : {false, true}) {
            SCOPED_TRACE(std::string(extension) + (yUp ? " y up" : ""));
            setYUp(yUp);
            const std::string target = path(std::string("round.") + extension);
            String reason;
            ASSERT_TRUE(exportFile(String(target.c_str()), *scene, false, &reason)) << reason.text();
            SceneContents back;
            testing::internal::CaptureStdout();
            const bool read = readSceneFile(String(target.c_str()), *scene, back, &reason);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(read) << reason.text();
            ASSERT_EQ(back.shapes.count, 2);
            for (int32_t s = 0; s < 2; ++s) {
                const Shape& a = *originals[s];
                const Shape& b = *back.shapes[s];
                EXPECT_TRUE(checkTopology(b));
                EXPECT_EQ(b.name, a.name);
                EXPECT_EQ(b.vertices.count, a.vertices.count);
                ASSERT_EQ(b.faces.count, a.faces.count);
                for (int32_t f = 0; f < a.faces.count; ++f) {
                    const Face& fa = *a.faces[f];
                    const Face& fb = *b.faces[f];
                    ASSERT_EQ(fb.corners.count, fa.corners.count) << "face " << f;
                    // A face may have no material or point to the default one; both mean the same
                    // and are made equal here before the comparison.
                    const Material* ma = fa.material ? fa.material : defaultMaterial;
                    const Material* mb = fb.material ? fb.material : defaultMaterial;
                    EXPECT_EQ(mb == defaultMaterial, ma == defaultMaterial) << "face " << f;
                    if (ma != defaultMaterial && mb != defaultMaterial) {
                        EXPECT_EQ(mb->name, ma->name) << "face " << f;
                    }
                    for (int32_t c = 0; c < fa.corners.count; ++c) {
                        const Vertex& va = *fa.corners[c].vertex;
                        const Vertex& vb = *fb.corners[c].vertex;
                        EXPECT_NEAR(vb.x, va.x, 1e-5f);
                        EXPECT_NEAR(vb.y, va.y, 1e-5f);
                        EXPECT_NEAR(vb.z, va.z, 1e-5f);
                        const ExchangeVector2 uv = uvOf(va);
                        // The coordinates left the scene in a proxy and come back on the corners.
                        // They are compared with what the proxy was filled from, so a mix-up of
                        // corners shows even where the positions are right.
                        EXPECT_NEAR(fb.corners[c].u, uv[0], 1e-5f);
                        EXPECT_NEAR(fb.corners[c].v, uv[1], 1e-5f);
                    }
                }
            }
            EXPECT_EQ(creasedPositions(*back.shapes[0]), boxCreases);
            EXPECT_TRUE(creasedPositions(*back.shapes[1]).empty());
            // These are the materials this read made. It has to come after the face checks above,
            // which look at the materials' names.
            for (int32_t m = 0; m < back.materials.count; ++m)
                delete back.materials[m];

            // the texture, through the layer
            std::vector<unsigned char> bytes;
            // The layer's reader shows the texture path as the file holds it, without the search
            // for a picture that the import adds. "red.png" is never created, so the path alone is
            // what can be checked.
            ASSERT_TRUE(readFileBytes(String(target.c_str()), bytes, reason));
            ExchangeScene layer;
            std::string why;
            ASSERT_TRUE(readExchangeScene(bytes.data(), bytes.size(), layer, why)) << why;
            bool textured = false;
            for (const auto& material : layer.materials)
                if (const ExchangeChannel* diffuse = material->channel("DiffuseColor"))
                    textured = textured ||
                               (material->name == "red" && diffuse->textures == std::vector<std::string>{"red.png"});
            EXPECT_TRUE(textured);

            if (!yUp) {
                const PeerModel peer = readWithPeer(target);
                ASSERT_TRUE(peer.loaded) << peer.error;
                EXPECT_EQ(peer.facesBySize, (std::map<int, int>{{4, 6}, {5, 1}}));
                // The peer may list further materials of its own or of the file, so the test asks
                // for the two names and not for an exact list. The sorting is needed by
                // binary_search.
                std::vector<std::string> names = peer.materials;
                std::sort(names.begin(), names.end());
                EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "red"));
                EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "blue"));
                SceneContents again;
                testing::internal::CaptureStdout();
                ASSERT_TRUE(readSceneFile(String(target.c_str()), *scene, again, &reason));
                testing::internal::GetCapturedStdout();
                expectSameAsPeer(again, peer);
                for (int32_t m = 0; m < again.materials.count; ++m)
                    delete again.materials[m];
            }
            if (std::string(extension) == "dae") {
                // Six quads and one pentagon make seven polygons, and the 0 shows that none of
                // them was written as triangles.
                EXPECT_EQ(colladaPolygonCounts(target), std::make_pair(7, 0));
            }
        }
}

TEST_F(FbxExport, AFileThatCannotBeCreatedFails)
{
    add(shapetest::makeCube(), "box");
    // The folder "missing" does not exist, so the file cannot be created. The export must report
    // that through its result and give a reason, in both formats.
    for (const char* name : {"missing/x.fbx", "missing/x.dae"}) {
        String reason;
        EXPECT_FALSE(exportFile(String(path(name).c_str()), *scene, false, &reason)) << name;
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST_F(FbxExport, ALargeShapeReportsRisingProgress)
{
    add(shapetest::makeGrid(320, 320), "big");
    // The recorder is not passed to the export; it has to exist while the export runs in order to
    // collect the reports.
    RecordingStatusReporter recorder;
    String reason;
    ASSERT_TRUE(exportFile(String(path("big.fbx").c_str()), *scene, false, &reason)) << reason.text();
    const std::vector<int> percents = recorder.percents();
    ASSERT_GE(percents.size(), 50u);
    // Strictly rising means that no percentage is reported twice, so the exporter may not report
    // at every step but has to wait until the number has changed. At least 50 reports and a final
    // 100 keep it from jumping straight to the end.
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(recorder.reports.front().first, "Exporting big.fbx");
    EXPECT_GT(std::filesystem::file_size(path("big.fbx")), 1000000u);
}

} // namespace
