// STL files: which form a file is read as, the joining of corners, the
// binary records and their damage, ASCII facets that cannot be read, the
// export's checks, shift and forms, round trips through Zarn and through a
// second reader, and the sample files of another modeler's test suite.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "io/FileFormats.h"
#include "io/StlFile.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/RecordingStatusReporter.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/peer/PeerModel.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

using Triangle = std::array<std::array<float, 3>, 3>;
using Bytes = std::string;

const char* const kSamples = "/usr/share/openscad/testdata/";

// Writes the float's bit pattern low byte first by shifting, so the result does not depend on the
// byte order of the machine: 1.0f is 0x3f800000 and becomes 00 00 80 3f.
void putFloat(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int k = 0; k < 4; ++k)
        out += char(bits >> (8 * k));
}

void putUint32(Bytes& out, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out += char(value >> (8 * k));
}

// A binary file: the header text padded to 80 bytes, the count, and one
// record per triangle (normal 0 0 1) with the given attribute word.
Bytes binaryStl(const std::vector<Triangle>& triangles, const std::string& header = "binary", int64_t count = -1,
                uint16_t attribute = 0)
{
    // A record is 12 floats and a 2-byte word, 50 bytes, so n triangles make 84 + 50n bytes. A
    // count of -1 stands for the real number of triangles; a count of 0 or more is written as
    // given, which lets a test declare records that are not there. The 64-bit parameter holds
    // 0xFFFFFFFF beside the negative default.
    Bytes out = header;
    out.resize(80, ' ');
    putUint32(out, count < 0 ? uint32_t(triangles.size()) : uint32_t(count));
    for (const Triangle& t : triangles) {
        putFloat(out, 0);
        putFloat(out, 0);
        putFloat(out, 1);
        for (const auto& c : t)
            for (float v : c)
                putFloat(out, v);
        out += char(attribute & 0xff);
        out += char(attribute >> 8);
    }
    return out;
}

std::string facet(const Triangle& t)
{
    std::string text = "facet normal 0 0 1\n outer loop\n";
    for (const auto& c : t)
        text += "  vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
    return text + " endloop\nendfacet\n";
}

// Two halves of the unit square with the same winding. They share the corners (1, 0, 0) and (0, 1,
// 0), so a joined read has four vertices where separate corners would make six.
const Triangle kA = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
const Triangle kB = {{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};

// The shape's triangles as position triples, sorted, each starting at its
// smallest corner (turning keeps the winding).
std::vector<Triangle> trianglesOf(const Shape& shape)
{
    // Takes corners 0 to 2 of a face, so the shape has to consist of triangles. Rotation and
    // sorting remove the differences in starting corner and face order, which leaves lists that
    // can be compared index by index.
    std::vector<Triangle> list;
    for (int32_t f = 0; f < shape.faces.count; ++f) {
        const Face& face = *shape.faces[f];
        Triangle t;
        for (int c = 0; c < 3; ++c) {
            const Vertex& v = *face.corners[c].vertex;
            t[size_t(c)] = {v.x, v.y, v.z};
        }
        list.push_back(t);
    }
    for (Triangle& t : list)
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Same normal form as the overload above, so both lists fit expectSameTriangles(). A face with
// fewer than three corners keeps zeros in the missing ones, and one with more is cut to three;
// RoundTripsAndThePeer checks the face sizes separately.
std::vector<Triangle> trianglesOf(const PeerModel& model)
{
    std::vector<Triangle> list;
    for (const auto& face : model.faces) {
        Triangle t{};
        for (size_t c = 0; c < 3 && c < face.size(); ++c)
            t[c] = face[c];
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        list.push_back(t);
    }
    std::sort(list.begin(), list.end());
    return list;
}

// Both lists have to be in the sorted form of trianglesOf(), since triangle i is compared with
// triangle i. A failed ASSERT returns from this helper, not from the calling test.
void expectSameTriangles(const std::vector<Triangle>& a, const std::vector<Triangle>& b, float tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(a[i][size_t(c)][size_t(k)], b[i][size_t(c)][size_t(k)], tolerance) << "triangle " << i;
}

// Two ways into the STL code: read() parses bytes held in memory, and exported() writes the scene
// to a file and returns its bytes. Options are changed by name in the StlOptions group, and a
// failed lookup leaves the setter before the item is used.
class Stl : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
    }

    void setOption(const char* name, float value)
    {
        PrefItem* item = app->prefGroup(ComID::StlOptions)->findItem(name);
        ASSERT_TRUE(item) << name;
        item->setFloatValue(value);
    }
    void setBool(const char* name, bool value)
    {
        PrefItem* item = app->prefGroup(ComID::StlOptions)->findItem(name);
        ASSERT_TRUE(item) << name;
        item->setBoolValue(value);
    }

    // Reads the bytes; on success the one shape read stays in contents.
    bool read(const Bytes& bytes, SceneContents& contents, String& reason, const char* name = "m.stl")
    {
        // Nothing is written to disk here; the path supplies the name that appears in texts such
        // as "m.stl: 1 record skipped" or "Importing big.stl".
        return readStlBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                            String(path(name).c_str()), *scene, contents, reason);
    }

    std::string exported(const char* name, bool selectedOnly = false)
    {
        String reason;
        const std::string target = path(name);
        EXPECT_TRUE(exportFile(String(target.c_str()), *scene, selectedOnly, &reason)) << reason.text();
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(Stl, WhichFormAFileIsReadAs)
{
    const std::string one = facet(kA);
    struct Row {
        const char* name;
        Bytes bytes;
        bool reads;
        const char* shapeName; // "" for the default name
        int faces;
    };
    // The several-words row is text that goes down the binary path. There bytes 80 to 83 are a
    // line feed, two spaces and a v, which make the count 0x7620200a, almost two billion records,
    // so the read ends with the end-of-file message. The last two rows are the reverse: real
    // binary data whose header begins like text and must not be parsed as such.
    const Row rows[] = {
        {"named", "solid cube\n" + one + "endsolid cube\n", true, "cube", 1},
        {"no name", "solid\n" + one + "endsolid\n", true, "", 1},
        {"several words: binary, too short", "solid my part\n" + one + "endsolid\n", false, "", 0},
        {"solid then endsolid", "solid\nendsolid\n", true, "", 0},
        {"binary header starting with solid", binaryStl({kA, kB}, "solid made by a tool"), true, "", 2},
        {"binary header: solid then facet-like", binaryStl({kA}, "solid x y facet"), true, "", 1},
    };
    const String defaultName = Shape().name;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneContents contents;
        String reason;
        ASSERT_EQ(read(r.bytes, contents, reason), r.reads) << reason.text();
        if (!r.reads) {
            EXPECT_EQ(reason, String(stlEndOfFileMessage));
            EXPECT_EQ(contents.shapes.count, 0);
            continue;
        }
        ASSERT_EQ(contents.shapes.count, 1);
        const Shape& shape = *contents.shapes[0];
        EXPECT_EQ(shape.name, *r.shapeName ? String(r.shapeName) : defaultName);
        EXPECT_EQ(shape.faces.count, r.faces);
        EXPECT_TRUE(checkTopology(shape));
    }
}

TEST_F(Stl, CornersJoinWithinTheToleranceOfTheFileValues)
{
    struct Row {
        float tolerance;
        float scale;
        float offset; // of the second triangle's shared corner
        int vertices;
    };
    // The tolerance applies to the file's values before scaling. In the third row the corners lie
    // 0.00005 apart in the file and 0.0005 after the factor 10, more than the tolerance, and still
    // join. Tolerance 0 joins equal corners. Scale factors 0 and -2 act as 1.
    const Row rows[] = {
        {0.0001f, 1, 0.00005f, 4},
        {0.0001f, 1, 0.0002f, 5},
        {0.0001f, 10, 0.00005f, 4},
        {0.0001f, 10, 0.0002f, 5},
        {0, 1, 0, 4},
        {0, 1, 0.001f, 5},
        {0.0001f, 0, 0.00005f, 4},
        {0.0001f, -2, 0.00005f, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.tolerance << " x" << r.scale << " +" << r.offset);
        setOption("Import Vertex Merge Tolerance", r.tolerance);
        setOption("Import Scale Factor", r.scale);
        Triangle b = kB;
        // Moves kB's copy of (1, 0, 0) along x. When it no longer joins, the other shared corner
        // still does, hence five vertices and not six.
        b[0][0] += r.offset;
        for (bool ascii : {false, true}) {
            const Bytes bytes = ascii ? "solid\n" + facet(kA) + facet(b) + "endsolid\n" : binaryStl({kA, b});
            SceneContents contents;
            String reason;
            ASSERT_TRUE(read(bytes, contents, reason)) << reason.text();
            const Shape& shape = *contents.shapes[0];
            EXPECT_EQ(shape.vertices.count, r.vertices);
            // kA and kB reach y = 1, so the largest y equals the factor really applied: 10 for the
            // rows with scale 10, 1 for scale 0 or -2.
            const float scale = r.scale > 0 ? r.scale : 1.0f;
            float largest = 0;
            for (int32_t v = 0; v < shape.vertices.count; ++v)
                largest = std::max(largest, shape.vertices[v]->y);
            EXPECT_FLOAT_EQ(largest, scale);
        }
    }
    setOption("Import Vertex Merge Tolerance", 0.0001f);
    setOption("Import Scale Factor", 1);
}

TEST_F(Stl, BinaryRecordsAndTheirDamage)
{
    struct Row {
        const char* name;
        Bytes bytes;
        bool reads;
        int faces;
    };
    Bytes extra = binaryStl({kA});
    extra += "trailing bytes after the counted records";
    Bytes cut = binaryStl({kA, kB});
    cut.resize(cut.size() - 1);
    // 0xFFFFFFFF records of 50 bytes plus the 84 before them come to 34 in 32-bit arithmetic,
    // which would seem to fit into 100 bytes. The refusal expected below needs a size check that
    // does not wrap.
    Bytes huge = binaryStl({}, "huge", 0xFFFFFFFFu);
    huge.resize(100, '\0');
    // Header and count, 84 bytes, are the least a binary file can have: 83 are refused, while 84
    // with count 0 give one shape without faces. Count 2 over one record asks for 184 bytes where
    // 134 exist. Surplus bytes after the counted records are no error.
    const Row rows[] = {
        {"colours in the attribute words", binaryStl({kA, kB}, "COLOR=", -1, 0x7c1f), true, 2},
        {"count 0", binaryStl({}), true, 0},
        {"too short to hold the count", Bytes(83, 'x'), false, 0},
        {"empty file", Bytes(), false, 0},
        {"count past the end", binaryStl({kA}, "more", 2), false, 0},
        {"count 0xFFFFFFFF in 100 bytes", huge, false, 0},
        {"last record cut short", cut, false, 0},
        {"bytes after the records", extra, true, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneContents contents;
        String reason;
        ASSERT_EQ(read(r.bytes, contents, reason), r.reads) << reason.text();
        if (r.reads) {
            ASSERT_EQ(contents.shapes.count, 1);
            EXPECT_EQ(trianglesOf(*contents.shapes[0]).size(), size_t(r.faces));
            if (r.faces == 2) {
                EXPECT_EQ(contents.shapes[0]->vertices.count, 4);
            }
        } else {
            EXPECT_EQ(reason, String(stlEndOfFileMessage));
            EXPECT_EQ(contents.shapes.count, 0);
        }
    }
}

// Facets that cannot be read are skipped and told with their line; the file
// needs no "endsolid"; what does not crash the reader.
TEST_F(Stl, AsciiFacetsThatCannotBeRead)
{
    const std::string good = facet(kA);
    std::string bad = facet(kB);
    // The first match is the x of kB's first corner; the 15 characters are "vertex " and
    // "1.000000". Two points in one number make it unreadable, while the rest of the record stays
    // well formed.
    bad.replace(bad.find("vertex 1.000000"), 15, "vertex 1.0.0");
    struct Row {
        const char* name;
        Bytes bytes;
        bool reads;
        int faces;
        const char* notice;
    };
    const Row rows[] = {
        {"endfacet at the end", "solid\n" + good.substr(0, good.size() - 1), true, 1, ""},
        {"endfacet and a line feed at the end", "solid\n" + good, true, 1, ""},
        {"CRLF",
         "solid x\r\n" + std::string("facet normal 0 0 1\r\nouter loop\r\nvertex 0 0 0\r\nvertex 1 0 0\r\n"
                                     "vertex 0 1 0\r\nendloop\r\nendfacet\r\nendsolid x\r\n"),
         true, 1, ""},
        {"a bad number among good facets", "solid s\n" + good + bad + good + "endsolid\n", true, 2,
         "m.stl: 1 record skipped, the first at line 9: unreadable number during import from stl."},
        {"four vertices",
         "solid s\n" + good +
             "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
             "vertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n" +
             facet(kB) + "endsolid s\n",
         true, 2, "m.stl: 1 record skipped, the first at line 9: missing endloop keyword during import from stl."},
        {"a stray word", "solid s\n" + good + "junk\n" + facet(kB) + "endsolid\n", true, 2,
         "m.stl: 1 record skipped, the first at line 9: missing facet keyword during import from stl."},
        {"nothing readable", "solid s\nfacet normal 0 0 x\nendfacet\nendsolid\n", false, 0, ""},
        {"NaN and infinities read as 0",
         "solid s\nfacet normal nan 0 1\nouter loop\nvertex nan 0 0\n"
         "vertex 1 inf 0\nvertex 0 1 -inf\nendloop\nendfacet\nendsolid\n",
         true, 1, ""},
        {"a 3000-character word",
         "solid s\n" + good + "facet normal " + std::string(3000, '7') +
             "x 0 1\n"
             "outer loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n",
         true, 1, "m.stl: 1 record skipped, the first at line 9: unreadable number during import from stl."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneContents contents;
        String reason;
        ASSERT_EQ(read(r.bytes, contents, reason), r.reads) << reason.text();
        if (!r.reads) {
            EXPECT_EQ(contents.shapes.count, 0);
            EXPECT_FALSE(reason.isEmpty());
            continue;
        }
        ASSERT_EQ(contents.shapes.count, 1);
        EXPECT_EQ(contents.shapes[0]->faces.count, r.faces);
        EXPECT_EQ(contents.notice, String(r.notice));
        EXPECT_TRUE(checkTopology(*contents.shapes[0]));
        // In the NaN row the replaced values leave the corners (0, 0, 0), (1, 0, 0) and (0, 1, 0),
        // a triangle with area, which is why its face survives.
        for (int32_t v = 0; v < contents.shapes[0]->vertices.count; ++v) {
            const Vertex& p = *contents.shapes[0]->vertices[v];
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }

    // a UTF-16 file is no STL file
    std::string utf16;
    // A zero after every byte, with ff fe in front, is little-endian UTF-16. The text does not
    // begin with the bytes of "solid", and taken as binary its bytes 80 to 83 would be two wide
    // spaces, a count of 0x00200020 that a few hundred bytes cannot hold.
    for (char c : std::string("solid s\n") + good + "endsolid\n") {
        utf16 += c;
        utf16 += '\0';
    }
    SceneContents contents;
    String reason;
    EXPECT_FALSE(read("\xff\xfe" + utf16, contents, reason));
}

// Refused files change nothing in the scene and say why; a partly readable
// file joins and tells what it skipped.
TEST_F(Stl, RefusalsThroughLoadIntoScene)
{
    Shape* live = addCube();
    // Cleared after the cube is added, so any count seen later comes from the load itself.
    undo->changeCount = 0;
    struct Row {
        const char* file;
        Bytes bytes;
        const char* popup;
    };
    const Row rows[] = {
        {"short.stl", Bytes(40, 'x'),
         "short.stl could not be loaded: encountered unexpected end-of-file during import from stl."},
        {"nothing.stl", "solid s\nfacet junk\nendsolid\n",
         "nothing.stl could not be loaded: missing normal keyword during import from stl (line 2)."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        writeWholeFile(path(r.file), r.bytes);
        EXPECT_FALSE(app->loadIntoScene(String(path(r.file).c_str())));
        ASSERT_EQ(scene->objectManager->allShapes.count, 1);
        EXPECT_EQ(scene->objectManager->allShapes[0], live);
        EXPECT_EQ(undo->changeCount, 0);
        EXPECT_EQ(lastPopup(), r.popup);
    }
    writeWholeFile(path("partly.stl"), "solid s\n" + facet(kA) + "facet normal x\nendfacet\n" + facet(kB));
    EXPECT_TRUE(app->loadIntoScene(String(path("partly.stl").c_str())));
    EXPECT_EQ(scene->objectManager->modelShapes.count, 2) << "UV proxies aside";
    EXPECT_EQ(lastPopup(),
              "partly.stl: 1 record skipped, the first at line 9: unreadable number during import from stl.");
}

TEST_F(Stl, ExportChecksShiftAndForms)
{
    Shape* first = addCube(1.0f); // [-1, 1]^3
    Shape* second = addCube(0.5f);
    // The second cube now spans 9.5 to 10.5 in x. The lowest corner of the scene stays (-1, -1,
    // -1), and shifting by it turns 10.5 into the 11.5 expected below.
    for (int32_t v = 0; v < second->vertices.count; ++v)
        second->vertices[v]->x += 10.0f;
    // Keeps a cube at 12 triangles, so that two of them make the 24 records counted below.
    setBool("Export Subdivision Mesh", false);

    // binary: the golden header, the count, every corner shifted by the one
    // minimum corner (-1, -1, -1)
    setBool("Export Binary", true);
    const std::string binary = exported("two.stl");
    const std::string header = "Zarn 2 exported STL" + std::string(58, ' ') + "end";
    ASSERT_GE(binary.size(), 84u);
    EXPECT_EQ(binary.substr(0, 80), header);
    EXPECT_EQ(binary.size(), 84u + 24u * 50u);
    SceneContents contents;
    String reason;
    setOption("Import Vertex Merge Tolerance", 0.0001f);
    ASSERT_TRUE(read(binary, contents, reason));
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (int32_t v = 0; v < contents.shapes[0]->vertices.count; ++v) {
        const Vertex& p = *contents.shapes[0]->vertices[v];
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], c[k]);
            high[k] = std::max(high[k], c[k]);
        }
    }
    // Eight corners per cube, joined again from the 72 in the file. Shifting each cube by its own
    // minimum would put both at the origin, where they would share one corner and give 15.
    EXPECT_EQ(contents.shapes[0]->vertices.count, 16);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(low[k], 0.0f);
    EXPECT_EQ(high[0], 11.5f);
    EXPECT_EQ(high[1], 2.0f);

    // an empty selection: a valid empty solid in either form
    EXPECT_EQ(exported("none.stl", true), header + std::string(4, '\0'));
    // The same empty selection as text: two lines and no line feed after endsolid, where the
    // binary form was 84 bytes.
    setBool("Export Binary", false);
    EXPECT_EQ(exported("none.stl", true), "solid zarnshape\nendsolid");

    // ASCII lines, and the scale factor on the written positions
    setOption("Export Scale Factor", 2);
    first->flags |= ElementFlags::Selected;
    scene->selectionManager->shapeList.append(first);
    const std::string ascii = exported("first.stl", true);
    const std::string start =
        "solid zarnshape\n\tfacet normal 0 0 -1\n\t\touter loop\n\t\t\tvertex 0 0 0\n\t\t\tvertex ";
    EXPECT_EQ(ascii.substr(0, start.size()), start);
    // Corner (1, 1, 1) shifted by 1 is (2, 2, 2), and the factor 2 makes it (4, 4, 4).
    EXPECT_NE(ascii.find("\t\t\tvertex 4 4 4\n"), std::string::npos);
    const std::string end = "\n\t\tendloop\n\tendfacet\nendsolid";
    EXPECT_EQ(ascii.substr(ascii.size() - end.size()), end);
    setOption("Export Scale Factor", 1);
}

TEST_F(Stl, OpenBordersPassAndCrowdedEdgesRefuse)
{
    Shape* open = addCube();
    Array<Face*> gone;
    // Removing one face leaves edges with a single face around the opening; such borders do not
    // stop the export.
    gone.append(open->faces[5]);
    open->deleteFaces(gone);
    String reason;
    EXPECT_TRUE(exportFile(String(path("open.stl").c_str()), *scene, false, &reason)) << reason.text();

    // a fin on a second shape, then an instance of it alone
    Shape* fin = shapetest::makeCubeWithFin().release();
    scene->objectManager->addShape(fin);
    // The first pass exports the whole scene with the fin in it, the second the selected instance
    // alone, so the check has to look at the shape the instance refers to.
    for (bool instanceOnly : {false, true}) {
        SCOPED_TRACE(instanceOnly ? "instance" : "shape");
        if (instanceOnly) {
            ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(fin, false);
            scene->objectManager->addShape(instance);
            // If the export missed this instance, the selection would be empty and a valid empty
            // file would be written, so the refusal below also proves that it was found.
            instance->flags |= ElementFlags::Selected;
        }
        window.statusTexts.clear();
        const std::string target = path("fin.stl");
        EXPECT_FALSE(exportFile(String(target.c_str()), *scene, instanceOnly, &reason));
        EXPECT_EQ(reason, String(stlManifoldMessage));
        EXPECT_FALSE(std::filesystem::exists(target));
        ASSERT_FALSE(window.statusTexts.empty());
        EXPECT_EQ(window.statusTexts.back(), stlManifoldMessage);
    }
}

// Quads, an n-gon and a hole go out as triangles and come back the same,
// in Zarn and in the peer reader, under a comma locale too.
TEST_F(Stl, RoundTripsAndThePeer)
{
    Shape* cube = addCube();
    Shape* polygon = shapetest::makePolygon(7).release();
    Shape* holed = shapetest::makeQuadWithHole().release();
    scene->objectManager->addShape(polygon);
    scene->objectManager->addShape(holed);
    for (int32_t v = 0; v < holed->vertices.count; ++v)
        holed->vertices[v]->z += 5.0f;
    (void)cube;
    setBool("Export Subdivision Mesh", false);

    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied, because the string from setlocale() may be overwritten by the calls in the loop.
    const std::string saved = previous ? previous : "C";
    for (bool binary : {true, false}) {
        // de_DE.UTF-8 uses a comma as the decimal sign, so number formatting or parsing that
        // follows the C locale would break the ASCII form. The locale has to be installed, or the
        // ASSERT below ends the test.
        for (const char* locale : {"C", "de_DE.UTF-8"}) {
            SCOPED_TRACE(std::string(binary ? "binary " : "ASCII ") + locale);
            ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
            setBool("Export Binary", binary);
            const std::string target = path(binary ? "trip_b.stl" : "trip_a.stl");
            String reason;
            ASSERT_TRUE(exportFile(String(target.c_str()), *scene, false, &reason)) << reason.text();
            SceneContents contents;
            ASSERT_TRUE(importStl(String(target.c_str()), *scene, contents, reason)) << reason.text();
            // Cutting a polygon of n corners takes n - 2 triangles, so the six quads give 12 and
            // the heptagon 5. The three shapes come back as one.
            const std::vector<Triangle> back = trianglesOf(*contents.shapes[0]);
            // 12 of the cube, 5 of the heptagon, 8 around the hole
            EXPECT_EQ(back.size(), 25u);

            const PeerModel peer = readWithPeer(target);
            ASSERT_TRUE(peer.loaded) << peer.error;
            EXPECT_EQ(peer.faceCount(), 25);
            EXPECT_EQ(peer.facesBySize.count(3) ? peer.facesBySize.at(3) : 0, 25);
            // Binary records carry the floats unchanged, so both readers must agree exactly;
            // decimal text may be rounded differently in its last digits.
            expectSameTriangles(trianglesOf(peer), back, binary ? 0.0f : 1e-5f);
        }
    }
    // The locale belongs to the whole process, so later tests would otherwise run under the last
    // one set.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(Stl, SampleFilesOfAnotherModeler)
{
    const std::string base = kSamples;
    struct Row {
        const char* file;
        bool reads;
        int triangles;      // -1: all facets but one
        const char* notice; // its text after "<file name>: "
    };
    const Row rows[] = {
        {"scad/3D/features/import.stl", true, 46, ""},
        {"scad/3D/features/import_bin.stl", true, 46, ""},
        {"scad/3D/features/import_bin_solid.stl", true, 46, ""},
        {"scad/misc/bad-stl-tardis.stl", true, 3636, ""},
        {"scad/misc/bad-stl-wing.stl", true, 842, ""},
        {"stl/empty2.stl", true, 0, ""},
        {"stl/empty.stl", false, 0, ""},
        {"stl/unparseable.stl", false, 0, ""},
        {"stl/invalidvertex.stl", true, -1,
         "1 record skipped, the first at line 86: unreadable number during import from stl."},
        {"stl/toomanyvertices.stl", true, -1,
         "1 record skipped, the first at line 86: missing endloop keyword during import from stl."},
    };
    setOption("Import Vertex Merge Tolerance", 0.0001f);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string file = base + r.file;
        ASSERT_TRUE(std::filesystem::exists(file)) << "scripts/deps.sh installs openscad-testing-data";
        SceneContents contents;
        String reason;
        ASSERT_EQ(importStl(String(file.c_str()), *scene, contents, reason), r.reads) << reason.text();
        if (!r.reads) {
            EXPECT_FALSE(reason.isEmpty());
            continue;
        }
        // every facet of the damaged files but the one that cannot be read
        int expected = r.triangles;
        // Counts "endfacet" and not "facet", which would match twice per record. With n facets in
        // the file and one skipped, n - 1 faces are expected.
        if (expected < 0) {
            expected = 0;
            std::ifstream in(file);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (size_t at = text.find("endfacet"); at != std::string::npos; at = text.find("endfacet", at + 1))
                ++expected;
            --expected;
        }
        EXPECT_EQ(contents.shapes[0]->faces.count, expected);
        if (*r.notice)
            EXPECT_EQ(std::string(contents.notice.text()),
                      std::filesystem::path(file).filename().string() + ": " + r.notice);
        else
            EXPECT_TRUE(contents.notice.isEmpty()) << contents.notice.text();
        EXPECT_TRUE(checkTopology(*contents.shapes[0]));
    }
}

// A colour file of a slicer (a colour in every record's attribute word) and
// an ASCII file of a CAD program read with the triangles the peer sees.
TEST_F(Stl, RealColourAndTextFiles)
{
    // At 0 corners join when equal, so no position moves to a neighbour's and the comparison at
    // the end can be exact.
    setOption("Import Vertex Merge Tolerance", 0.0f);
    for (const char* name : {"inat_proton_x_buildplate.stl", "openscad-import.stl"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(ZARN_IO_TEST_DATA) + "/stl/" + name;
        SceneContents contents;
        String reason;
        ASSERT_TRUE(importStl(String(file.c_str()), *scene, contents, reason)) << reason.text();
        ASSERT_EQ(contents.shapes.count, 1);
        EXPECT_TRUE(checkTopology(*contents.shapes[0]));
        const PeerModel peer = readWithPeer(file);
        ASSERT_TRUE(peer.loaded) << peer.error;
        // the peer keeps triangles with two corners alike, Zarn leaves them out
        std::vector<Triangle> seen;
        for (const Triangle& t : trianglesOf(peer))
            if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0])
                seen.push_back(t);
        // Guards against two nearly empty lists agreeing with each other.
        ASSERT_GT(seen.size(), 40u);
        expectSameTriangles(trianglesOf(*contents.shapes[0]), seen, 0.0f);
    }
    setOption("Import Vertex Merge Tolerance", 0.0001f);
}

TEST_F(Stl, ALargeImportReportsRisingProgress)
{
    // a grid of 200,000 triangles, built in memory
    const int columns = 400, rows = 250;
    std::vector<Triangle> triangles;
    triangles.reserve(size_t(columns * rows * 2));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Whole numbers up to 400 are exact in a float, so neighbouring triangles have equal
            // corners and the join must find 401 x 251 = 100,651 vertices among 600,000 corners.
            const float x = float(i), y = float(j);
            triangles.push_back({{{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}}});
            triangles.push_back({{{x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}});
        }
    const Bytes bytes = binaryStl(triangles);
    // Made before the read and not passed to it; the progress reports reach it because it exists
    // by then.
    RecordingStatusReporter recorder;
    SceneContents contents;
    String reason;
    ASSERT_TRUE(read(bytes, contents, reason, "big.stl"));
    EXPECT_EQ(contents.shapes[0]->faces.count, columns * rows * 2);
    EXPECT_EQ(contents.shapes[0]->vertices.count, (columns + 1) * (rows + 1));
    // The reports must rise strictly, so no percentage may come twice or fall back, and the last
    // one is 100.
    const std::vector<int> percents = recorder.percents();
    ASSERT_GE(percents.size(), 50u);
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(recorder.reports.front().first, "Importing big.stl");
}

} // namespace
