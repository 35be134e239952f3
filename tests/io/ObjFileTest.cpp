// OBJ and MTL files: the statements and their forms, objects and groups,
// material libraries, statements that cannot be read, hostile input, the
// export's layout, round trips through Zarn and through a second reader,
// real files of other programs, and progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "io/FileFormats.h"
#include "io/ObjFile.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/support/RecordingStatusReporter.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/peer/PeerModel.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

const char* const kSquares = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n";

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// caller goes on to read or import it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Corner vertex positions of a face, as "x,y,z" words.
std::string cornersOf(const Face& face)
{
    // Coordinates are cut to whole numbers, so 1.9 would read as 1; the texts checked through this
    // use whole coordinates. A space follows every corner, the last one too, which is why the
    // expected strings end in one.
    std::string out;
    for (int32_t c = 0; c < face.corners.count; ++c) {
        const Vertex& v = *face.corners[c].vertex;
        out += std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + "," + std::to_string(int(v.z)) + " ";
    }
    return out;
}

class Obj : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
    }

    void setBool(const char* name, bool value)
    {
        PrefItem* item = app->prefGroup(ComID::ObjOptions)->findItem(name);
        // An ASSERT in a helper leaves only the helper. With an unknown option name the failure is
        // recorded and the calling test goes on with the option unchanged.
        ASSERT_TRUE(item) << name;
        item->setBoolValue(value);
    }

    bool read(const std::string& text, SceneContents& contents, String& reason, const char* name = "m.obj")
    {
        // The bytes come from memory, and m.obj need not exist. Its path still matters, because
        // material libraries are looked for in its folder and notices carry its name. The size is
        // passed along so that NUL bytes in the text reach the reader.
        return readObjBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                            String(path(name).c_str()), *scene, contents, reason);
    }

    void appendMaterial(Material* material)
    {
        Array<Material*> list;
        list.append(material);
        scene->objectManager->appendMaterials(list);
    }

    // Exports to name and compares the file with the golden of that name; no
    // material, so no library. The peer reads faceCount faces.
    void expectGolden(const char* name, int faceCount)
    {
        const std::string text = exported(name);
        const std::string golden = readText((std::filesystem::path(ZARN_IO_TEST_DATA) / "obj" / name).string());
        // A missing golden reads as an empty string. Without this check, an export that also came
        // out empty would pass.
        EXPECT_FALSE(golden.empty());
        EXPECT_EQ(text, golden);
        EXPECT_EQ(text.find("mtllib"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path(name)).replace_extension(".mtl")));
        const PeerModel peer = readWithPeer(path(name));
        ASSERT_TRUE(peer.loaded) << peer.error;
        EXPECT_EQ(peer.faceCount(), faceCount);
    }

    // Reads a whole file: sound shapes with the given numbers of triangles
    // and quads, and of materials unless that is negative.
    void expectFileFaces(const std::string& file, int triangles, int quads, int materials = -1)
    {
        SceneContents contents;
        String reason;
        ASSERT_TRUE(readSceneFile(String(file.c_str()), *scene, contents, &reason)) << reason.text();
        int threes = 0, fours = 0;
        for (int32_t s = 0; s < contents.shapes.count; ++s) {
            EXPECT_TRUE(checkTopology(*contents.shapes[s]));
            for (int32_t f = 0; f < contents.shapes[s]->faces.count; ++f) {
                // Each comparison adds 0 or 1. A face with five or more corners counts in neither
                // sum, so the sums speak for triangles and quads only.
                threes += contents.shapes[s]->faces[f]->corners.count == 3;
                fours += contents.shapes[s]->faces[f]->corners.count == 4;
            }
        }
        EXPECT_EQ(threes, triangles);
        EXPECT_EQ(fours, quads);
        if (materials >= 0) {
            EXPECT_EQ(contents.materials.count, materials);
        }
    }

    std::string exported(const char* name, bool selectedOnly = false)
    {
        String reason;
        const std::string target = path(name);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. If the
        // export fails and leaves no file, the caller gets an empty string and its own checks fail
        // as well.
        EXPECT_TRUE(exportFile(String(target.c_str()), *scene, selectedOnly, &reason)) << reason.text();
        return readText(target);
    }
};

TEST_F(Obj, StatementsAndTheirForms)
{
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> faces; // corner positions per face, all shapes
        // Rows that leave these at 0 also state that a corner without a texture coordinate reads
        // as (0, 0).
        float u1 = 0, v1 = 0;           // second corner of the first face
    };
    // The second coordinate is (0.5, 0.25), two different numbers, so swapped or shifted u and v
    // would show in the second corner.
    const std::string uvs = "vt 0 0\nvt 0.5 0.25\nvt 1 1\n";
    // A negative index counts back from the latest vertex: with six vertices, -6 -5 -4 mean 1 2 3.
    // The row with "f" alone on its line expects its numbers to be taken from the next line, so a
    // line end there acts like any other white space.
    const Row rows[] = {
        {"plain", std::string(kSquares) + "f 1 2 3 4\n", {"0,0,0 1,0,0 1,1,0 0,1,0 "}},
        {"negative", std::string(kSquares) + "f -6 -5 -4\n", {"0,0,0 1,0,0 1,1,0 "}},
        {"v/vt/vn",
         std::string(kSquares) + uvs + "vn 0 0 1\nf 1/1/1 2/2/1 3/3/1\n",
         {"0,0,0 1,0,0 1,1,0 "},
         0.5f,
         0.25f},
        {"v//vn", std::string(kSquares) + "vn 0 0 1\nf 1//1 2//1 3//1\n", {"0,0,0 1,0,0 1,1,0 "}},
        {"v/vt", std::string(kSquares) + uvs + "f 1/1 2/2 3/3\n", {"0,0,0 1,0,0 1,1,0 "}, 0.5f, 0.25f},
        {"tabs only", std::string(kSquares) + "f\t1\t2\t3\n", {"0,0,0 1,0,0 1,1,0 "}},
        {"CRLF", "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nf 1 2 3\r\n", {"0,0,0 1,0,0 1,1,0 "}},
        {"no line feed at the end", std::string(kSquares) + "f 1 2 3", {"0,0,0 1,0,0 1,1,0 "}},
        {"f alone at a line end", std::string(kSquares) + "f\n1 2 3\n", {"0,0,0 1,0,0 1,1,0 "}},
        {"UTF-8 mark", "\xEF\xBB\xBFv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n", {"0,0,0 1,0,0 1,1,0 "}},
        {"comments and unknown statements",
         std::string(kSquares) + "# f 1 2 3\ns 1\nl 1 2\nf 1 2 3\n",
         {"0,0,0 1,0,0 1,1,0 "}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneContents contents;
        String reason;
        ASSERT_TRUE(read(r.text, contents, reason)) << reason.text();
        // Comments and statements the reader has no use for, such as "s" and "l", are passed over
        // without a notice. The notice is kept for statements that should have been read.
        EXPECT_TRUE(contents.notice.isEmpty()) << contents.notice.text();
        std::vector<std::string> faces;
        for (int32_t s = 0; s < contents.shapes.count; ++s)
            for (int32_t f = 0; f < contents.shapes[s]->faces.count; ++f)
                faces.push_back(cornersOf(*contents.shapes[s]->faces[f]));
        EXPECT_EQ(faces, r.faces);
        ASSERT_GE(contents.shapes.count, 1);
        const Shape& shape = *contents.shapes[0];
        EXPECT_TRUE(checkTopology(shape));
        if (shape.faces.count > 0) {
            EXPECT_FLOAT_EQ(shape.faces[0]->corners[1].u, r.u1);
            EXPECT_FLOAT_EQ(shape.faces[0]->corners[1].v, r.v1);
        }
    }
}

TEST_F(Obj, ObjectsAndGroups)
{
    // "o first" gets no face before the next "o", so no shape of that name may appear. The bare
    // "o" near the end starts nothing either: the face after it still belongs to the shape before
    // it, in both modes.
    const std::string text =
        std::string(kSquares) + "o first\no renamed one\ng part a\nf 1 2 3 4\ng part b\nf 2 5 6 3\no\nf 1 3 4\n";
    for (bool groups : {true, false}) {
        SCOPED_TRACE(groups);
        // With the option on, the "g" lines divide the faces and the "o" name is not used. With it
        // off, the groups are ignored and all three faces land in "renamed one".
        setBool("Import Groups As Objects", groups);
        SceneContents contents;
        String reason;
        ASSERT_TRUE(read(text, contents, reason));
        std::vector<std::string> names;
        std::vector<int> faces;
        for (int32_t s = 0; s < contents.shapes.count; ++s) {
            names.push_back(contents.shapes[s]->name.text());
            faces.push_back(contents.shapes[s]->faces.count);
            EXPECT_TRUE(checkTopology(*contents.shapes[s]));
        }
        if (groups) {
            EXPECT_EQ(names, (std::vector<std::string>{"part a", "part b"}));
            EXPECT_EQ(faces, (std::vector<int>{1, 2}));
            // vertices 2 and 3 are shared: the second shape has its own copies
            EXPECT_EQ(contents.shapes[0]->vertices.count, 4);
            // The second shape uses vertices 2 5 6 3 and 1 3 4, which are all six of the file,
            // while the first uses four.
            EXPECT_EQ(contents.shapes[1]->vertices.count, 6);
            // Both corners are vertex 2 of the file. Equal pointers here would mean that two
            // shapes share a vertex, so that moving one would deform the other.
            EXPECT_NE(contents.shapes[0]->faces[0]->corners[1].vertex, contents.shapes[1]->faces[0]->corners[0].vertex);
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"renamed one"}));
            EXPECT_EQ(faces, (std::vector<int>{3}));
        }
    }
}

TEST_F(Obj, MaterialLibraries)
{
    writeText(path("red.png"), "");
    writeText(path("m.mtl"), "Ka 0.1 0.1 0.1\n"
                             "newmtl Default\nKd 1 0 0\n"
                             "newmtl shiny\nKd 0 0.5 0\nKs 1 1 1\nNs 300\nillum 2\nd 1\n"
                             "newmtl dull two words\nNs -4\n"
                             "newmtl textured\nmap_Kd -s 1 1 1 -o 0 0 0 tex.tga\n");
    writeText(path("abs.mtl"), "newmtl other\n");
    // The first usemtl stands before any mtllib, so "shiny" is not known yet when its face is
    // read. The second names a material that no library has, and the third uses "shiny" once it is
    // loaded.
    const std::string text = std::string(kSquares) + "usemtl shiny\nf 1 2 3\nmtllib m.mtl\nmtllib " + path("abs.mtl") +
                             "\nusemtl nothing\nf 1 2 3\nusemtl shiny\nf 1 2 3\nusemtl dull two words\nf 1 2 3\n";
    SceneContents contents;
    String reason;
    ASSERT_TRUE(read(text, contents, reason));
    // These are shiny, dull and textured. "Default" is not a new material but goes to
    // defaultMaterialValues, and "other" is missing because its library is not read.
    ASSERT_EQ(contents.materials.count, 3);
    const Material& shiny = *contents.materials[0];
    EXPECT_EQ(shiny.name, String("shiny"));
    EXPECT_FLOAT_EQ(shiny.diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(shiny.specular[0], 1.0f);
    // The shininess is held between 0 and 128: the 300 in the library becomes 128, and the -4 of
    // the next material becomes 0.
    EXPECT_FLOAT_EQ(shiny.shininess, 128.0f);
    // The library keeps only the first word of a material's name. A usemtl with all three words
    // therefore finds nothing, and faces[3] below falls back to the default.
    EXPECT_EQ(contents.materials[1]->name, String("dull"));
    EXPECT_FLOAT_EQ(contents.materials[1]->shininess, 0.0f);
    const Array<Face*>& faces = contents.shapes[0]->faces;
    ASSERT_EQ(faces.count, 4);
    // "usemtl" before the library, of an unknown name, and of two words
    EXPECT_EQ(faces[0]->material, defaultMaterial);
    // An unknown name brings back the default material and does not carry on with the one used
    // before.
    EXPECT_EQ(faces[1]->material, defaultMaterial);
    EXPECT_EQ(faces[2]->material, &shiny);
    EXPECT_EQ(faces[3]->material, defaultMaterial);
    // the absolute library is looked for inside the folder: reported, not read
    EXPECT_NE(std::string(contents.notice.text()).find("material library"), std::string::npos);

    // "Default" recolours the default material only at the hand-over
    ASSERT_TRUE(contents.defaultMaterialValues);
    EXPECT_FLOAT_EQ(contents.defaultMaterialValues->diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(contents.defaultMaterialValues->diffuse[1], 0.0f);
    EXPECT_FLOAT_EQ(contents.defaultMaterialValues->ambient[0], 0.1f);
    // The live default material still has its own green at this point, although the library's Kd
    // of 1 0 0 has been read.
    EXPECT_NE(defaultMaterial->diffuse[1], 0.0f);
    const std::string target = path("m.obj");
    // importFile works on a file, so the same text is written next to its library before the
    // second read.
    writeText(target, text);
    ASSERT_TRUE(importFile(String(target.c_str()), *scene, &reason)) << reason.text();
    EXPECT_FLOAT_EQ(defaultMaterial->diffuse[1], 0.0f);
    // the scene's list does not own its materials
    Array<Material*>& list = scene->objectManager->materials;
    // The imported materials belong to nobody else, so the test deletes them and then empties the
    // list, which would otherwise keep dangling pointers.
    for (int32_t i = 0; i < list.count; ++i)
        delete list[i];
    list.clear();
}

TEST_F(Obj, StatementsThatCannotBeReadAreSkipped)
{
    struct Row {
        const char* name;
        std::string text;
        int faces;
        // The notice names the line of the first skipped statement. For rows that begin with the
        // six lines of good, the first appended line is 7.
        int firstLine;
    };
    const std::string good = std::string(kSquares);
    // A vertex that does not parse still takes up its number, and the faces that use it are
    // dropped. In the first row "v 1 x 0" is vertex 2, so "f 1 3 4" stays and "f 1 2 3" goes.
    // Texture coordinates follow the same rule. The indices of 2^40 do not fit in 32 bits and must
    // be refused, not wrapped into the valid range.
    const Row rows[] = {
        {"bad v keeps its index", "v 0 0 0\nv 1 x 0\nv 1 1 0\nv 0 1 0\nf 1 3 4\nf 1 2 3\n", 1, 2},
        {"index out of range", good + "f 1 2 3\nf 1 2 99\nf 4 5 6\n", 2, 8},
        {"index 0", good + "f 0 1 2\nf 1 2 3\n", 1, 7},
        {"index 2^40", good + "f 1099511627776 1 2\nf -1099511627776 1 2\nf 1 2 3\n", 1, 7},
        {"NaN coordinate", "v nan 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 2 3 4\n", 1, 1},
        {"truncated v", good + "f 1 2 3\nv 1", 1, 8},
        {"bad vt", good + "vt 0 0\nvt q 1\nf 1/1 2/1 3/1\nf 1/2 2/2 3/2\n", 1, 8},
        {"vertex twice", good + "f 1 2 1 3\nf 1 2 3\n", 1, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneContents contents;
        String reason;
        ASSERT_TRUE(read(r.text, contents, reason)) << reason.text();
        int faces = 0;
        for (int32_t s = 0; s < contents.shapes.count; ++s) {
            faces += contents.shapes[s]->faces.count;
            EXPECT_TRUE(checkTopology(*contents.shapes[s]));
        }
        EXPECT_EQ(faces, r.faces);
        const std::string notice = contents.notice.text();
        EXPECT_NE(notice.find("at line " + std::to_string(r.firstLine)), std::string::npos) << notice;
    }
    // the faces after a skipped vertex keep their indices
    SceneContents contents;
    String reason;
    // Vertices 3 and 4 are (1,1,0) and (0,1,0). Had the skipped vertex 2 not kept its place, index
    // 3 would mean (0,1,0) and index 4 nothing.
    ASSERT_TRUE(read(rows[0].text, contents, reason));
    EXPECT_EQ(cornersOf(*contents.shapes[0]->faces[0]), "0,0,0 1,1,0 0,1,0 ");
}

TEST_F(Obj, HostileInput)
{
    SceneContents contents;
    String reason;
    // The length is given because the text holds NUL bytes, where a string built from the bare
    // literal would end. The escape \000 takes all three octal digits, so the 1 after it remains a
    // character of its own.
    const std::string utf16("\xFF\xFEv\0 \0001\0", 9);
    EXPECT_FALSE(read(utf16, contents, reason));
    EXPECT_EQ(reason, String(objNotTextMessage));
    // A single NUL refuses the text even when everything before it is well formed. The 9 counts
    // the eight characters of the line and the NUL.
    EXPECT_FALSE(read(std::string("v 0 0 0\n\0", 9), contents, reason));

    // a long word, and a library naming the file itself
    const std::string text = std::string(5000, 'w') + "\nmtllib m.obj\nmtllib gone.mtl\n" + kSquares + "f 1 2 3\n";
    // The file is written so that "mtllib m.obj" finds something to open. Read as a library, it
    // holds no material, and the missing gone.mtl does not fail the read either.
    writeText(path("m.obj"), text);
    SceneContents more;
    ASSERT_TRUE(read(text, more, reason));
    EXPECT_EQ(more.shapes[0]->faces.count, 1);
    EXPECT_EQ(more.materials.count, 0);
}

// importObj reads the file in blocks of about a megabyte: statements that
// straddle a block's end read as they do from the whole text, and the marks
// and NUL bytes that refuse a text refuse a file too.
TEST_F(Obj, AFileReadInBlocksReadsAsTheWholeText)
{
    std::string text = "\xEF\xBB\xBF";
    // The grid has 301 by 301 points and 90000 faces, enough text for several blocks.
    const int side = 300;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string((i * j) % 7) + "\n";
            text += "vt " + std::to_string(i) + ".25 " + std::to_string(j) + ".5\n";
            // The unreadable vertex comes right after grid point (100, 150). It takes a vertex
            // number but no texture coordinate number, so from there on the two numberings are one
            // apart.
            if (i == 100 && j == side / 2)
                text += "v 1 nan-ish 0\n# a skipped vertex, far into the file\n";
        }
    // vertex and texture coordinate numbers of grid point (i, j)
    const auto vertex = [&](int i, int j) {
        // The comparison adds 1 for the points written after the bad vertex. Point (101, 150) has
        // texture coordinate 150 * 301 + 101 + 1 = 45252 and vertex 45253.
        return std::to_string(j * (side + 1) + i + 1 + (j > side / 2 || (j == side / 2 && i > 100))) + "/" +
               std::to_string(j * (side + 1) + i + 1);
    };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            text += std::string(i % 3 ? "f\t" : "f\n") + vertex(i, j) + " " + vertex(i + 1, j) + " " +
                    vertex(i + 1, j + 1) + " " + vertex(i, j + 1) + "\r\n";
    // Above three megabytes the text spans several blocks of about one megabyte, so statements
    // meet more than one block end.
    ASSERT_GT(text.size(), 3u << 20);
    const std::string target = path("blocks.obj");
    writeText(target, text);

    SceneContents whole;
    String reason;
    // The read from memory uses the same file name as the file below, because the notice contains
    // the name and the two notices are compared.
    ASSERT_TRUE(read(text, whole, reason, "blocks.obj")) << reason.text();
    // The recorder starts after the first read, so the percentages checked below come from
    // importObj alone.
    RecordingStatusReporter recorder;
    SceneContents file;
    ASSERT_TRUE(importObj(String(target.c_str()), *scene, file, reason)) << reason.text();
    // Equal notices mean that the line count runs on across blocks: the skipped vertex is reported
    // at its line in the file, not within its block.
    EXPECT_EQ(file.notice, whole.notice);
    EXPECT_NE(std::string(file.notice.text()).find("at line "), std::string::npos);
    ASSERT_EQ(file.shapes.count, 1);
    ASSERT_EQ(whole.shapes.count, 1);
    const Shape& a = *whole.shapes[0];
    const Shape& b = *file.shapes[0];
    ASSERT_EQ(a.faces.count, side * side);
    ASSERT_EQ(b.faces.count, a.faces.count);
    ASSERT_EQ(b.vertices.count, a.vertices.count);
    for (int32_t f = 0; f < a.faces.count; ++f) {
        // An ASSERT, so that the first wrong face ends the test and a shift does not print up to
        // 90000 failures.
        ASSERT_EQ(cornersOf(*b.faces[f]), cornersOf(*a.faces[f])) << f;
        for (int32_t c = 0; c < a.faces[f]->corners.count; ++c) {
            EXPECT_EQ(b.faces[f]->corners[c].u, a.faces[f]->corners[c].u);
            EXPECT_EQ(b.faces[f]->corners[c].v, a.faces[f]->corners[c].v);
        }
    }
    const std::vector<int> percents = recorder.percents();
    ASSERT_GE(percents.size(), 20u);
    // Sorted allows a percentage to repeat, while the test of a large import at the end demands
    // strictly rising values.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"NUL far into the file", text.substr(0, 2u << 20) + std::string(1, '\0') + "\nv 0 0 0\n"},
        {"UTF-16 mark", std::string("\xFE\xFF\0v\0 \0"
                                    "1",
                                    7)},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        writeText(target, r.text);
        SceneContents contents;
        String why;
        EXPECT_FALSE(importObj(String(target.c_str()), *scene, contents, why));
        EXPECT_EQ(why, String(objNotTextMessage));
        EXPECT_EQ(contents.shapes.count, 0);
    }
}

TEST_F(Obj, ExportLayout)
{
    setBool("Export Objects As Groups", false);
    Shape* cube = addCube();
    cube->name = "my cube";
    const std::string one = exported("cube.obj");
    // No face has a material of its own, so no library is written, and the text must not refer to
    // one.
    EXPECT_FALSE(std::filesystem::exists(path("cube.mtl")));
    EXPECT_EQ(one.find("mtllib"), std::string::npos);
    EXPECT_EQ(one.find("usemtl"), std::string::npos);
    // rfind with position 0 looks at the start of the text only, so this means "begins with".
    EXPECT_EQ(one.rfind("o my cube\nv ", 0), 0u) << one;
    // Without a UV proxy, a corner is written as vertex//normal with the texture number left
    // empty.
    EXPECT_NE(one.find("\ng my cube\nf 1//1 "), std::string::npos) << one;

    // two shapes: the second's numbers follow the first's; materials with "_"
    Material* material = new Material(0.8f, 0.5f, 0.25f);
    material->name = "my red";
    appendMaterial(material);
    Shape* second = addCube(2.0f);
    for (int32_t f = 0; f < second->faces.count; ++f)
        second->faces[f]->material = material;
    // Spaces become "_" in the library's file name as well as in the material's name, because OBJ
    // statements separate their words by spaces. The .obj file itself keeps its name.
    const std::string two = exported("two shapes.obj");
    EXPECT_EQ(two.rfind("mtllib two_shapes.mtl\n", 0), 0u) << two;
    // The first cube used up eight vertices and eight normals, and the numbers run through the
    // whole file, so the second cube starts at 9//9.
    EXPECT_NE(two.find("usemtl my_red\nf 9//9 "), std::string::npos) << two;
    // Once the file has materials, faces without one are written under the default material's
    // name. The library below still describes my_red alone.
    EXPECT_NE(two.find("usemtl " + std::string(defaultMaterial->name.text()) + "\n"), std::string::npos);
    EXPECT_EQ(readText(path("two_shapes.mtl")), "newmtl my_red\nKa 0.8 0.5 0.25\nKd 0.8 0.5 0.25\nKs 0 0 0\nNs 127\n");
}

// Whole files against their goldens: an instance written through its
// transform (positions and normals), and a shape at level 2 written as its
// level mesh. The peer reads each with faceCount faces.
TEST_F(Obj, ExportGoldenOfAnInstance)
{
    setBool("Export Objects As Groups", false);
    Shape* cube = addCube();
    cube->name = "box";
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
    instance->name = "copy";
    // Besides moving the instance by 5 in x, this frame also turns it, so normals written without
    // the transform would not match the golden.
    instance->setAxisFrame(Point3D(5, 0, 0), Point3D(1, 0, 0), Point3D(0, 0, 1));
    scene->objectManager->addShape(instance);
    // Six faces of the cube and six of its instance.
    expectGolden("instance.obj", 12);
}

TEST_F(Obj, ExportGoldenAtLevel2)
{
    setBool("Export Objects As Groups", false);
    setBool("Export Subdivision Mesh", true);
    Shape* cube = addCube();
    cube->name = "smooth box";
    cube->setSubdivisionLevel(2);
    // Each level splits a quad into four, so level 2 turns the 6 faces into 6 * 4 * 4 = 96.
    expectGolden("level-2.obj", 96);
}

TEST_F(Obj, RoundTripAndPeer)
{
    Shape* cube = addCube();
    cube->name = "box one";
    Material* material = new Material(0.2f, 0.4f, 0.6f);
    material->name = "blue";
    material->shininess = 40.0f;
    appendMaterial(material);
    // Only one face gets the material. The rest stay on the default, which must not come back as a
    // second material.
    cube->faces[0]->material = material;
    addCube(3.0f)->name = "box two";
    const std::string target = path("round.obj");
    exported("round.obj");

    SceneContents back;
    String reason;
    ASSERT_TRUE(readSceneFile(String(target.c_str()), *scene, back, &reason)) << reason.text();
    ASSERT_EQ(back.shapes.count, 2);
    const Array<Shape*>& model = scene->objectManager->modelShapes;
    for (int32_t s = 0; s < 2; ++s) {
        const Shape& a = *model[s];
        const Shape& b = *back.shapes[s];
        EXPECT_EQ(b.name, a.name);
        ASSERT_EQ(b.vertices.count, a.vertices.count);
        ASSERT_EQ(b.faces.count, a.faces.count);
        for (int32_t v = 0; v < a.vertices.count; ++v) {
            EXPECT_NEAR(b.vertices[v]->x, a.vertices[v]->x, 1e-6);
            EXPECT_NEAR(b.vertices[v]->y, a.vertices[v]->y, 1e-6);
            EXPECT_NEAR(b.vertices[v]->z, a.vertices[v]->z, 1e-6);
        }
    }
    ASSERT_EQ(back.materials.count, 1);
    EXPECT_EQ(back.materials[0]->name, String("blue"));
    EXPECT_FLOAT_EQ(back.materials[0]->diffuse[2], 0.6f);
    EXPECT_FLOAT_EQ(back.materials[0]->shininess, 40.0f);
    // The face has to point to the material that was read along with it, not to the scene's
    // material of the same name.
    EXPECT_EQ(back.shapes[0]->faces[0]->material, back.materials[0]);

    const PeerModel peer = readWithPeer(target);
    ASSERT_TRUE(peer.loaded) << peer.error;
    EXPECT_EQ(peer.faceCount(), 12);
    // Looked up only when present, since at() throws for a size the peer did not meet. Twelve of
    // twelve faces being quads shows that the export splits none into triangles.
    EXPECT_EQ(peer.facesBySize.count(4) ? peer.facesBySize.at(4) : 0, 12);
}

// Texture coordinates come from the UV proxy: a face whose proxy face has
// fewer corners falls back to two numbers, and the coordinates read back.
TEST_F(Obj, TextureCoordinatesFromTheProxy)
{
    Shape* cube = addCube();
    TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
    for (int32_t i = 0; i < cube->vertices.count; ++i) {
        Vertex* model = cube->vertices[i];
        auto* v = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(model);
        // The coordinates are a simple formula of the model's x and y, so after the round trip
        // they can be worked out again from the positions read back.
        v->x = model->x * 0.5f + 0.25f;
        v->y = model->y + 0.5f;
        v->z = 0.0f;
        proxy->vertices.append(v);
    }
    for (int32_t f = 0; f < cube->faces.count; ++f) {
        Array<int> indices;
        // The last face gets three proxy corners against the cube's four, so its corners cannot be
        // paired off and it is written without texture numbers.
        const int32_t corners = f == 5 ? 3 : cube->faces[f]->corners.count;
        for (int32_t k = 0; k < corners; ++k)
            indices.append(cube->faces[f]->corners[k].vertex->index);
        proxy->addFace(indices);
    }
    proxy->rebuildTopology(false);
    // The links pair proxy and model faces of the same number, and the export finds a face's
    // coordinates through them. They are set after the proxy has its faces and topology.
    for (int32_t f = 0; f < cube->faces.count; ++f)
        proxy->addFaceLink(proxy->faces[f], cube->faces[f]);
    scene->objectManager->addShape(proxy);
    ASSERT_EQ(scene->objectManager->uvShapes.count, 1);

    const std::string text = exported("uv.obj");
    // One "vt" line per proxy vertex: vertices that differ only in z have the same coordinates,
    // yet they are not merged into fewer lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), 't'), 8) << text; // "vt" lines only
    const std::string lastFace = text.substr(text.rfind("\nf ") + 1);
    // The first slash of the line is also the start of the first double slash, so the first corner
    // of the last face carries no texture number.
    EXPECT_EQ(lastFace.find("/"), lastFace.find("//")) << lastFace;

    SceneContents back;
    String reason;
    ASSERT_TRUE(readSceneFile(String(path("uv.obj").c_str()), *scene, back, &reason)) << reason.text();
    const Shape& read = *back.shapes[0];
    ASSERT_EQ(read.faces.count, 6);
    // The sixth face went out without coordinates, so the comparison stops at five.
    for (int32_t f = 0; f < 5; ++f)
        for (int32_t c = 0; c < read.faces[f]->corners.count; ++c) {
            const FaceCorner& corner = read.faces[f]->corners[c];
            EXPECT_NEAR(corner.u, corner.vertex->x * 0.5f + 0.25f, 1e-5f);
            EXPECT_NEAR(corner.v, corner.vertex->y + 0.5f, 1e-5f);
        }
}

TEST_F(Obj, RealFiles)
{
    struct Row {
        const char* path;
        int triangles, quads, shapes;
    };
    const std::string games = "/usr/share/games/minetest/games/";
    const Row rows[] = {
        {"devtest/mods/testnodes/models/testnodes_pyramid.obj", 4, 1, -1},
        {"minetest_game/mods/boats/models/boats_boat.obj", 156, 0, -1},
        {"minetest_game/mods/default/models/chest_open.obj", 0, 12, -1},
        {"minetest_game/mods/doors/models/doors_fencegate_closed.obj", 0, 20, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        const std::string file = games + r.path;
        // The skip ends the whole test at the first file that is absent, so the remaining rows do
        // not run either.
        if (!std::filesystem::exists(file))
            GTEST_SKIP() << "minetest-data is not installed";
        expectFileFaces(file, r.triangles, r.quads);
    }
}

// Files from published packages, committed with their licences; counts as
// the peer reports them. The texture is checked in the real window, which
// has an image loader and a GL context.
TEST_F(Obj, PackagedFiles)
{
    struct Row {
        const char* name;
        int triangles, quads, materials;
    };
    const Row rows[] = {
        {"Teapot.obj", 40, 1589, 0},
        {"cube_with_materials.obj", 0, 6, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = (std::filesystem::path(ZARN_IO_TEST_DATA) / "obj" / r.name).string();
        expectFileFaces(file, r.triangles, r.quads, r.materials);

        // The peer reads the same file on its own, so a mistake in the expected counts cannot hide
        // behind a matching mistake in the reader.
        const PeerModel peer = readWithPeer(file);
        ASSERT_TRUE(peer.loaded) << peer.error;
        EXPECT_EQ(peer.facesBySize.count(3) ? peer.facesBySize.at(3) : 0, r.triangles);
        EXPECT_EQ(peer.facesBySize.count(4) ? peer.facesBySize.at(4) : 0, r.quads);
    }
}

TEST_F(Obj, ALargeImportReportsRisingProgress)
{
    // The text holds 251001 vertices and 250000 quads, enough work for progress to pass through
    // many percentages.
    std::string text;
    const int side = 500;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i)
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // The number of grid point (i, j), counted from 1 in rows of 501. The face goes round
            // its cell: for the first one that is 1 2 503 502.
            const int a = j * (side + 1) + i + 1;
            text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + side + 2) + " " +
                    std::to_string(a + side + 1) + "\n";
        }
    RecordingStatusReporter recorder;
    SceneContents contents;
    String reason;
    ASSERT_TRUE(read(text, contents, reason, "big.obj"));
    EXPECT_EQ(contents.shapes[0]->faces.count, side * side);
    const std::vector<int> percents = recorder.percents();
    ASSERT_GE(percents.size(), 50u);
    // Each percentage may be reported once only, so the display is not redrawn for steps that
    // change nothing.
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(recorder.reports.front().first, "Importing big.obj");
}

} // namespace
