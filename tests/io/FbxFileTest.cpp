// FBX and COLLADA import: the conversion of exchange scenes built by hand
// (node kinds, world positions, materials, UVs, hard edges, textures), files
// that assimp's exporters wrote, real COLLADA files of another program, and
// hostile input.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "core/ElementFlags.h"
#include "core/ImageLoaderSaver.h"
#include "io/FbxFile.h"
#include "io/FileFormats.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "platform/SceneExchange.h"
#include "scene/PrefGroup.h"
#include "scene/SceneFileFormats.h"
#include "scene/SceneObjectManager.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/peer/PeerModel.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

const std::string kData = ZARN_IO_TEST_DATA;
const char* const kBoat = "/usr/share/games/minetest/games/minetest_game/mods/boats/models/boats_boat.obj";

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A mesh node below parent with the points and polygons given.
ExchangeNode& addMeshNode(ExchangeNode& parent, const char* name, const std::vector<ExchangeVector3>& points,
                          const std::vector<std::vector<int32_t>>& polygons)
{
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
const std::vector<std::vector<int32_t>> kStripQuads = {{0, 1, 4, 3}, {1, 2, 5, 4}};

// The edges of the shape that carry the crease flag, as "a-b" of the
// vertex indices, lower first.
std::vector<std::string> creases(const Shape& shape)
{
    std::vector<std::string> out;
    for (int32_t e = 0; e < shape.edges.count; ++e) {
        const Edge& edge = *shape.edges[e];
        if (!(edge.flags & ElementFlags::Crease))
            continue;
        int32_t a = edge.start->index;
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
    bool loadImage(const String& path, unsigned char*& pixels, int& w, int& h, int& f, int& bytes) override
    {
        if (!std::filesystem::is_regular_file(path.text()))
            return false;
        Bitmap b(2, 2, 1);
        std::memset(b.pixels, 200, b.byteSize);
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
std::string colladaTriangle(const std::string& positions, const std::string& indices)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri-mesh" name="tri">
      <mesh>
        <source id="tri-pos">
          <float_array id="tri-pos-array" count="9">)" + positions + R"(</float_array>
          <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common>
        </source>
        <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
        <polylist count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><vcount>3</vcount><p>)"
           + indices + R"(</p></polylist>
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

class Fbx : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
    }

    void setYUp(bool value) { app->prefGroup(100147)->findItem("Convert To Y Up")->setBoolValue(value); }

    void import(ExchangeScene& file, SceneContents& contents, const char* name = "m.fbx")
    {
        importExchangeScene(file, String(path(name).c_str()), *scene, contents);
        for (int32_t s = 0; s < contents.shapes.count; ++s)
            EXPECT_TRUE(checkTopology(*contents.shapes[s])) << contents.shapes[s]->name.text();
    }

    bool readBytes(const std::string& bytes, SceneContents& contents, String& reason, const char* name = "m.dae")
    {
        return readFbxBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                            String(path(name).c_str()), *scene, contents, reason);
    }

    // Zarn's faces of every shape in order, against what the peer saw.
    void expectSameAsPeer(const SceneContents& contents, const PeerModel& peer)
    {
        std::map<int, int> sizes;
        std::vector<const Face*> faces;
        for (int32_t s = 0; s < contents.shapes.count; ++s)
            for (int32_t f = 0; f < contents.shapes[s]->faces.count; ++f) {
                faces.push_back(contents.shapes[s]->faces[f]);
                ++sizes[contents.shapes[s]->faces[f]->corners.count];
            }
        EXPECT_EQ(sizes, peer.facesBySize);
        ASSERT_EQ(faces.size(), peer.faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            ASSERT_EQ(size_t(faces[f]->corners.count), peer.faces[f].size()) << "face " << f;
            for (int32_t c = 0; c < faces[f]->corners.count; ++c) {
                const Vertex& v = *faces[f]->corners[c].vertex;
                const std::array<float, 3>& p = peer.faces[f][size_t(c)];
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
    moved.globalMatrix[3] = 10.0;
    moved.globalMatrix[11] = -4.0;

    SceneContents contents;
    testing::internal::CaptureStdout();
    import(file, contents);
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
    SceneContents plain;
    import(file, plain);
    const Shape& strip = *plain.shapes[1];
    ASSERT_EQ(strip.vertices.count, 6);
    ASSERT_EQ(strip.faces.count, 2);
    EXPECT_FLOAT_EQ(strip.vertices[5]->x, 12.0f);
    EXPECT_FLOAT_EQ(strip.vertices[5]->y, 1.0f);
    EXPECT_FLOAT_EQ(strip.vertices[5]->z, -4.0f);
    EXPECT_FLOAT_EQ(strip.axisOrigin.x, 11.0f);
    EXPECT_FLOAT_EQ(strip.axisOrigin.y, 0.5f);
    EXPECT_FLOAT_EQ(strip.axisOrigin.z, -4.0f);
    EXPECT_EQ(strip.faces[1]->corners[0].vertex, strip.vertices[1]);
}

TEST_F(Fbx, Materials)
{
    Material* existing = new Material(0.0f, 0.0f, 1.0f);
    existing->name = "Existing";
    Array<Material*> list;
    list.append(existing);
    scene->objectManager->appendMaterials(list);

    ExchangeScene file;
    ExchangeMaterial* shiny = file.addMaterial("Shiny", ExchangeMaterialKind::Phong);
    shiny->diffuse = {2.0, 0.5, -1.0};
    shiny->specular = {0.25, 0.25, 0.25};
    shiny->emissive = {0.0, 0.1, 0.0};
    shiny->shininess = 300.0;
    ExchangeMaterial* dull = file.addMaterial("Dull", ExchangeMaterialKind::Lambert);
    dull->specular = {1.0, 1.0, 1.0};
    dull->shininess = 5.0;
    ExchangeMaterial* toon = file.addMaterial("Toon", ExchangeMaterialKind::Other);
    ExchangeMaterial* again = file.addMaterial("Existing", ExchangeMaterialKind::Phong);

    const std::vector<ExchangeVector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    ExchangeNode& first = addMeshNode(file.root, "first", points,
                                      {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}, {4, 5, 3}, {0, 4, 2}, {0, 3, 2}});
    first.materials = {shiny, dull, toon, again};
    first.mesh->materials.emplace();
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

    const Array<Face*>& faces = contents.shapes[0]->faces;
    ASSERT_EQ(faces.count, 6);
    const Material* expected[] = {&madeShiny, &madeDull, defaultMaterial, existing, defaultMaterial, defaultMaterial};
    for (int32_t f = 0; f < 6; ++f)
        EXPECT_EQ(faces[f]->material, expected[f]) << "face " << f;
    EXPECT_EQ(contents.shapes[1]->faces[0]->material, &madeShiny);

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
    const Row rows[] = {
        {"direct", ExchangeReference::Direct, {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}, {0.5, 0}, {1, 0}}, {},
         {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}, {0.5f, 0}, {1, 0}, {0, 0}, {0, 0}}},
        {"index to direct", ExchangeReference::IndexToDirect, {{0, 0}, {1, 0}, {1, 1}},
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
            const FaceCorner& corner = faces[int32_t(k / 4)]->corners[int32_t(k % 4)];
            EXPECT_FLOAT_EQ(corner.u, r.expected[k][0]) << "corner " << k;
            EXPECT_FLOAT_EQ(corner.v, r.expected[k][1]) << "corner " << k;
        }
    }
}

TEST_F(Fbx, HardEdgesBecomeCreases)
{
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
             mesh.smoothing->direct = {1, 0, 1, 1, 1, 1, 1};
         },
         {"1-4"}},
        {"edge smoothing through an index",
         [](ExchangeMesh& mesh) {
             mesh.smoothing.emplace();
             mesh.smoothing->mapping = ExchangeMapping::ByEdge;
             mesh.smoothing->reference = ExchangeReference::IndexToDirect;
             mesh.smoothing->direct = {1, 0};
             mesh.smoothing->index = {1, 0, 0, 0, 0, 0, 1};
         },
         {"0-1", "4-5"}},
        {"polygons in different groups",
         [](ExchangeMesh& mesh) {
             mesh.smoothing.emplace();
             mesh.smoothing->mapping = ExchangeMapping::ByPolygon;
             mesh.smoothing->direct = {1, 2};
         },
         {"1-4"}},
        {"polygons sharing a group", [](ExchangeMesh& mesh) {
             mesh.smoothing.emplace();
             mesh.smoothing->mapping = ExchangeMapping::ByPolygon;
             mesh.smoothing->direct = {3, 2};
         },
         {}},
        {"corner normals that differ across the shared edge",
         [](ExchangeMesh& mesh) {
             mesh.normals.emplace();
             mesh.normals->direct = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
         },
         {"1-4"}},
        {"corner normals alike", [](ExchangeMesh& mesh) {
             mesh.normals.emplace();
             mesh.normals->direct.assign(8, {0, 0, 1});
         },
         {}},
        {"normals per polygon give nothing", [](ExchangeMesh& mesh) {
             mesh.normals.emplace();
             mesh.normals->mapping = ExchangeMapping::ByPolygon;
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
        EXPECT_EQ(shape.edges.count, 7);
        EXPECT_EQ(creases(shape), r.creased);
    }
}

TEST_F(Fbx, BrokenIndicesAreSkipped)
{
    ExchangeScene file;
    ExchangeNode& node = addMeshNode(file.root, "broken", kStripPoints,
                                     {{0, 1, 4, 3}, {1, 2, 99, 4}, {1, -1, 5}, {1, 2, 2, 5, 4}, {0, 1, 0, 4}});
    node.mesh->buildEdgeArray();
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
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    FileImageLoader loader;
    ImageLoaderSaver* saved = imageLoaderSaver;
    imageLoaderSaver = &loader;
    writeText(path("wood.png"), "");
    writeText(path("bump.png"), "");

    ExchangeScene file;
    ExchangeMaterial* material = file.addMaterial("Wood", ExchangeMaterialKind::Phong);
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

// Files that assimp's exporters wrote from OBJ models read with the faces and
// positions assimp's importer sees in them.
TEST_F(Fbx, FilesOfAnotherWriter)
{
    setYUp(false);
    std::vector<std::string> sources = {kData + "/exchange/Solids.obj"};
    if (std::filesystem::exists(kBoat))
        sources.push_back(kBoat);
    const std::pair<const char*, const char*> formats[] = {{"fbx", "fbx"}, {"fbxa", "fbx"}, {"collada", "dae"}};
    for (const std::string& source : sources) {
        Assimp::Importer importer;
        const aiScene* model = importer.ReadFile(source, 0);
        ASSERT_TRUE(model) << importer.GetErrorString();
        for (const auto& format : formats) {
            SCOPED_TRACE(source + " as " + format.first);
            const std::string target = path(std::string("written-") + format.first + "." + format.second);
            Assimp::Exporter exporter;
            ASSERT_EQ(exporter.Export(model, format.first, target), aiReturn_SUCCESS) << exporter.GetErrorString();
            const PeerModel peer = readWithPeer(target);
            SceneContents contents;
            String reason;
            testing::internal::CaptureStdout();
            const bool read = readSceneFile(String(target.c_str()), *scene, contents, &reason);
            testing::internal::GetCapturedStdout();
            // assimp 5.2.5's binary writer leaves out the records that end
            // nested lists, so that no reader takes its files: refused alike
            if (!peer.loaded) {
                EXPECT_STREQ(format.first, "fbx");
                EXPECT_FALSE(read);
                EXPECT_FALSE(reason.isEmpty());
                continue;
            }
            ASSERT_TRUE(read) << reason.text();
            expectSameAsPeer(contents, peer);
            for (int32_t s = 0; s < contents.shapes.count; ++s)
                EXPECT_TRUE(checkTopology(*contents.shapes[s]));
        }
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
    const int32_t shapes = scene->objectManager->allShapes.count;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(importFile(String(pointer.c_str()), *scene, &reason));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nCall to FbxImporter::Initialize() failed.\n\nError returned: " + std::string(reason.text()) + "\n\n");
    EXPECT_EQ(loadFailureMessage(String(pointer.c_str()), reason),
              String("multiple-meshes_blender_model.dae could not be loaded: The file is neither FBX nor COLLADA."));
    EXPECT_EQ(scene->objectManager->allShapes.count, shapes);
}

TEST_F(Fbx, HostileInput)
{
    setYUp(false);
    std::vector<std::string> files = {readText(kData + "/collada/textured-blender-default-cube.dae"),
                                      readText(kData + "/collada/parent-child-child-letter-f.dae"),
                                      readText(kData + "/exchange/Solids.fbx")};
    {
        Assimp::Importer importer;
        Assimp::Exporter exporter;
        const aiScene* model = importer.ReadFile(kData + "/exchange/Solids.obj", 0);
        ASSERT_TRUE(model);
        ASSERT_EQ(exporter.Export(model, "fbx", path("binary.fbx")), aiReturn_SUCCESS);
        files.push_back(readText(path("binary.fbx")));
    }
    std::vector<std::string> inputs;
    for (const std::string& whole : files) {
        for (size_t cut : {size_t(0), size_t(20), whole.size() / 3, whole.size() / 2, whole.size() - 1})
            inputs.push_back(whole.substr(0, cut));
        uint32_t seed = 12345;
        for (int copy = 0; copy < 12; ++copy) {
            std::string flipped = whole;
            for (int n = 0; n < 4; ++n) {
                seed = seed * 1664525u + 1013904223u;
                flipped[(seed >> 8) % flipped.size()] ^= char(1 << (seed % 8));
            }
            inputs.push_back(flipped);
        }
    }
    inputs.push_back(colladaTriangle("0 0 0 1 0 0 0 1 0", "0 1 7"));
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

} // namespace
