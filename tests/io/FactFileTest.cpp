// FACT files: the bytes the writer puts in each chunk, what the reader makes
// of hand-made files, round trips, and hostile files that must be refused or
// read safely.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/PrefItem.h"
#include "io/FactFile.h"
#include "io/FileFormats.h"
#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "shapes/ShapeInstance.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;
using shapetest::ShapePtr;

namespace {

using Bytes = std::string;

// Chunk sizes, counts and indices are big-endian. Each byte is masked out on its own, so
// u32(0x400001) gives 00 40 00 01. The braces build a string of exactly four chars, zero bytes
// included.
Bytes u32(uint32_t v) { return Bytes{char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)}; }
// Copies the bit pattern rather than converting the value, so a NaN reaches the file as a NaN,
// which the hostile cases need.
Bytes f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
// High word first, so the eight bytes are big-endian as a whole, matching readF64.
Bytes f64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return u32(uint32_t(bits >> 32)) + u32(uint32_t(bits));
}
// The tag must have at least four characters, as exactly four are copied. The size counts the data
// alone and no pad byte is added: chunk("XTRA", "hello") is 13 bytes with size 5, and a test that
// wants the pad after odd data appends it itself.
Bytes chunk(const char* tag, const Bytes& data) { return Bytes(tag, 4) + u32(uint32_t(data.size())) + data; }
// The four type bytes belong to the form's data, so its size is 4 plus the length of the contents.
Bytes form(const char* type, const Bytes& inside) { return chunk("FORM", Bytes(type, 4) + inside); }
// Twelve bytes per point, in the file's own axes. The values go out as given, so a test has to
// allow for the reader negating z.
Bytes points(const std::vector<std::array<float, 3>>& list)
{
    Bytes b;
    for (const auto& p : list)
        b += f32(p[0]) + f32(p[1]) + f32(p[2]);
    return b;
}
// A short element of one-byte indices.
Bytes shortElement(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // Ten bytes: two zero bytes, the word 0xFFFFFFFF, then four indices. Indices count from 1, and
    // a 0 in the last place marks a triangle, so (3, 2, 1, 0) names vertices 2, 1, 0 of the list.
    return Bytes{0, 0} + u32(0xFFFFFFFF) + Bytes{char(a), char(b), char(c), char(d)};
}
// 88 bytes in all: 12 for the form's tag, size and type, 16 for TVER and 60 for FINF. The summary
// stays zero whatever the test file holds, so the reader cases run with counts that don't match
// their contents.
Bytes header() { return form("FHDR", chunk("TVER", u32(0xFFFFFFFF) + u32(0)) + chunk("FINF", Bytes(52, '\0'))); }
// Wraps the contents in the outer form and puts the header first. With nothing inside, the result
// is 12 + 88 = 100 bytes.
Bytes file(const Bytes& inside) { return form("3DFL", header() + inside); }

// Does no bounds check; the caller must know that four bytes exist at the offset, which is why
// walk and the tests assert sizes before reading.
uint32_t readU32(const Bytes& b, size_t at)
{
    // The cast to uint8_t comes first because char may be signed: a byte 0xff would otherwise
    // widen to 0xffffffff and overwrite the higher bytes.
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}
float readF32(const Bytes& b, size_t at)
{
    const uint32_t bits = readU32(b, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
double readF64(const Bytes& b, size_t at)
{
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const uint64_t bits = uint64_t(readU32(b, at)) << 32 | readU32(b, at + 4);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// The chunks of a written file in order, forms as "FORM <type>" with their
// type and contents as data; every size must stay within its parent.
struct Chunk {
    // Four characters for a plain chunk, "FORM " plus the type for a form, so a search for a form
    // must use the longer name.
    std::string tag;
    // For a form this holds the raw bytes of the nested chunks too, and those chunks also follow
    // as entries of their own.
    Bytes data;
};
// Depth first: a form is listed before the chunks inside it, which gives the order the tag list in
// WrittenChunks expects. It returns void because the ASSERT macros leave by a plain return, and
// that return ends only the current level of the recursion.
void walk(const Bytes& bytes, size_t from, size_t to, std::vector<Chunk>& out)
{
    size_t at = from;
    while (at < to) {
        ASSERT_LE(at + 8, to);
        const std::string tag = bytes.substr(at, 4);
        const uint32_t size = readU32(bytes, at + 4);
        ASSERT_LE(at + 8 + size, to) << tag;
        if (tag == "FORM") {
            out.push_back({"FORM " + bytes.substr(at + 8, 4), bytes.substr(at + 12, size - 4)});
            // The children may use only the range of this form, so a child size that runs past its
            // parent fails the assertion even when the file itself is longer.
            walk(bytes, at + 12, at + 8 + size, out);
        } else {
            out.push_back({tag, bytes.substr(at + 8, size)});
        }
        // No pad byte is stepped over; this fits the written files because the data sizes checked
        // in these tests are all even.
        at += 8 + size;
    }
}
std::vector<Chunk> chunksOf(const Bytes& bytes)
{
    std::vector<Chunk> list;
    walk(bytes, 0, bytes.size(), list);
    return list;
}
// Copies the matches in file order, so with several shapes entry 0 belongs to the first one
// written.
std::vector<Chunk> withTag(const std::vector<Chunk>& list, const std::string& tag)
{
    std::vector<Chunk> found;
    for (const Chunk& c : list)
        if (c.tag == tag)
            found.push_back(c);
    return found;
}

// The cube with its own texture coordinates at every corner.
ShapePtr texturedCube()
{
    ShapePtr cube = shapetest::makeCube();
    for (int32_t f = 0; f < cube->faces.count; ++f)
        for (int32_t c = 0; c < cube->faces[f]->corners.count; ++c) {
            // u differs from face to face and v from corner to corner; face 2, corner 3 gets (0.2,
            // 0.6). A cube vertex therefore has a different u in each of its three faces and must
            // be split on export: 8 * 3 = 24 vertices.
            cube->faces[f]->corners[c].u = 0.1f * float(f);
            cube->faces[f]->corners[c].v = 0.2f * float(c);
        }
    return cube;
}

class Fact : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
    }

    // A value set through the returned item stays in force for later exports and reads in the same
    // test, so a test that goes on with other cases has to set it back.
    PrefItem* item(const char* name)
    {
        PrefItem* found = app->prefGroup(ComID::FactOptions)->findItem(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // release() gives up the ShapePtr's ownership and the raw pointer goes to the object manager.
    // The returned pointer is for use while the shape is in the scene. Shade mode 0 exports
    // without NVRT, mode 1 with it.
    Shape* add(ShapePtr shape, int shadeMode = 0)
    {
        Shape* raw = shape.release();
        raw->setShadeMode(shadeMode);
        scene->objectManager->addShape(raw);
        return raw;
    }
    // Writes the whole scene through the export dispatch and returns the file's bytes. The file
    // stays on disk under its name, which RoundTrip relies on, and a second export to the same
    // name replaces it. The check is an EXPECT because an ASSERT can't be used in a function that
    // returns a value.
    Bytes exported(const char* name = "out.fac")
    {
        String reason;
        const std::string target = path(name);
        EXPECT_TRUE(exportFile(String(target.c_str()), *scene, false, &reason)) << reason.text();
        // Binary mode keeps the platform from translating line-end bytes inside the data.
        std::ifstream in(target, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Hands the bytes straight to the reader without the import dispatch or a file on disk; the
    // path is passed only as a name.
    bool readBytes(const Bytes& bytes, SceneContents& contents, String& reason)
    {
        return readFactBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             String(path("in.fac").c_str()), *scene, contents, reason);
    }
    // The shapes read from bytes, which must read.
    void read(const Bytes& bytes, SceneContents& contents)
    {
        String reason;
        // A failure here leaves only this helper, so the callers assert the shape count before
        // they index into contents.
        ASSERT_TRUE(readBytes(bytes, contents, reason)) << reason.text();
        for (int32_t i = 0; i < contents.shapes.count; ++i)
            EXPECT_TRUE(checkTopology(*contents.shapes[i]));
    }
};

// Corner vertex indices of every face of a shape.
std::vector<std::vector<int32_t>> cornerIndices(const Shape& shape)
{
    std::vector<std::vector<int32_t>> list;
    for (int32_t f = 0; f < shape.faces.count; ++f) {
        std::vector<int32_t> face;
        for (int32_t c = 0; c < shape.faces[f]->corners.count; ++c) {
            const Vertex* v = shape.faces[f]->corners[c].vertex;
            int32_t i = 0;
            // Finds the index by comparing pointers. The search has no end test, so each corner's
            // vertex must be in the shape's own vertex list.
            while (shape.vertices[i] != v)
                ++i;
            face.push_back(i);
        }
        list.push_back(face);
    }
    return list;
}

TEST_F(Fact, WrittenChunks)
{
    // an empty scene: header only, all summary fields 0
    Bytes bytes = exported();
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 4), "FORM");
    // The outer size leaves out its own tag and size field: 100 - 8 = 92.
    EXPECT_EQ(readU32(bytes, 4), 92u);
    std::vector<Chunk> chunks = chunksOf(bytes);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].tag, "FORM 3DFL");
    EXPECT_EQ(chunks[1].tag, "FORM FHDR");
    EXPECT_EQ(chunks[2].data, u32(0xFFFFFFFF) + u32(0));
    EXPECT_EQ(chunks[3].data, Bytes(52, '\0'));

    // a flat cube with its own coordinates at every corner: 24 vertices
    add(texturedCube(), 0);
    bytes = exported();
    chunks = chunksOf(bytes);
    std::vector<std::string> tags;
    for (const Chunk& c : chunks)
        tags.push_back(c.tag);
    // There is no NVRT here because the cube was added with shade mode 0.
    EXPECT_EQ(tags, (std::vector<std::string>{"FORM 3DFL", "FORM FHDR", "TVER", "FINF", "FORM GRUP", "FORM GHDR",
                                              "MAMA", "GINF", "CORD", "TVRT", "TMAP", "ELEM"}));
    const Bytes finf = withTag(chunks, "FINF")[0].data;
    const Bytes ginf = withTag(chunks, "GINF")[0].data;
    const Bytes tmap = withTag(chunks, "TMAP")[0].data;
    const Bytes elem = withTag(chunks, "ELEM")[0].data;
    // The sizes are asserted first because the checks below read at fixed offsets.
    ASSERT_EQ(ginf.size(), 858u);
    ASSERT_EQ(tmap.size(), 844u);
    EXPECT_EQ(withTag(chunks, "MAMA")[0].data, u32(0));
    // Offset 0 holds the vertex count after splitting, offset 4 the element count and offset 36
    // the flags.
    EXPECT_EQ(readU32(ginf, 0), 24u);
    EXPECT_EQ(readU32(ginf, 4), 6u);
    EXPECT_EQ(readU32(ginf, 36), 1u);
    // A 32-byte name field: a length byte of 5, the five letters, then 26 zeros, ending at offset
    // 72.
    EXPECT_EQ(ginf.substr(40, 32), Bytes("\5Shape") + Bytes(26, '\0'));
    // The literal needs its explicit length of 2, since it starts with a zero byte and would
    // otherwise count as empty. The last check then covers 78 + 780 = 858 bytes, the rest of the
    // chunk.
    EXPECT_EQ(ginf.substr(72, 6), u32(0) + Bytes("\0\1", 2));
    EXPECT_EQ(ginf.substr(78), Bytes(780, '\0'));
    for (int k = 0; k < 6; ++k) {
        // Six bounds from offset 12: three minima, then three maxima, at the same place in both
        // chunks.
        EXPECT_EQ(readF32(ginf, 12 + 4 * size_t(k)), k < 3 ? -1.0f : 1.0f);
        EXPECT_EQ(readF32(finf, 12 + 4 * size_t(k)), k < 3 ? -1.0f : 1.0f);
    }
    EXPECT_EQ(finf.substr(0, 12), u32(24) + u32(6) + u32(1));
    EXPECT_EQ(finf.substr(36), Bytes(16, '\0'));
    for (size_t at = 0; at < tmap.size(); ++at) {
        if (at == 390 || at == 598) {
            // Steps over the double at 390 and the float at 598, the two fields that aren't zero.
            // The loop's own increment adds the last byte, so 7 skips eight bytes and 3 skips
            // four.
            at += at == 390 ? 7 : 3;
            continue;
        }
        ASSERT_EQ(tmap[at], 0) << at;
    }
    EXPECT_EQ(readF64(tmap, 390), 1.0);
    EXPECT_EQ(readF32(tmap, 598), 1.0f);
    EXPECT_EQ(withTag(chunks, "CORD")[0].data.size(), 24u * 12);
    ASSERT_EQ(elem.size(), 6u * 10);
    for (size_t e = 0; e < 6; ++e) {
        // Here Bytes(2, 0) is a count and a fill character, giving two zero bytes.
        EXPECT_EQ(elem.substr(e * 10, 6), Bytes(2, 0) + u32(0xFFFFFFFF));
        for (size_t k = 6; k < 10; ++k)
            EXPECT_GT(uint8_t(elem[e * 10 + k]), 0);
    }

    // smooth shading adds normals and the flags
    scene->objectManager->clearScene();
    add(texturedCube(), 1);
    chunks = chunksOf(exported());
    ASSERT_EQ(withTag(chunks, "NVRT").size(), 1u);
    EXPECT_EQ(withTag(chunks, "NVRT")[0].data.size(), 24u * 12);
    // Bit 0x400000 joins the value 1 that the flat cube had.
    EXPECT_EQ(readU32(withTag(chunks, "GINF")[0].data, 36), 0x400001u);
    const Bytes normals = withTag(chunks, "NVRT")[0].data;
    const Bytes textures = withTag(chunks, "TVRT")[0].data;

    // scale 2 doubles positions and bounds only
    item("Export Scale Factor")->setFloatValue(2);
    const std::vector<Chunk> scaled = chunksOf(exported());
    EXPECT_EQ(withTag(scaled, "NVRT")[0].data, normals);
    EXPECT_EQ(withTag(scaled, "TVRT")[0].data, textures);
    // Compares one float at a time. The earlier chunks are copies, so they remain valid although
    // the second export replaced the file.
    for (size_t at = 0; at < 24 * 12; at += 4)
        EXPECT_EQ(readF32(withTag(scaled, "CORD")[0].data, at), 2 * readF32(withTag(chunks, "CORD")[0].data, at));
    // Offset 24 is the fourth bound, 12 + 4 * 3, so it is the first maximum: 1 * 2 = 2. Offset 12
    // in GINF is the first minimum, hence -2.
    EXPECT_EQ(readF32(withTag(scaled, "FINF")[0].data, 24), 2.0f);
    EXPECT_EQ(readF32(withTag(scaled, "GINF")[0].data, 12), -2.0f);
}

// Which faces become which elements, and the index width.
TEST_F(Fact, Elements)
{
    struct Case {
        const char* name;
        // A function rather than a shape, so that each shape is built only after the scene has
        // been cleared for its case.
        std::function<ShapePtr()> build;
        int subdivisionLevel;
        bool subdivisionMesh;
        uint32_t elements;
        // Six bytes plus four indices: 10 with one-byte indices, 14 with two-byte ones.
        size_t elementSize;
        bool triangles;
    };
    // A pentagon gives 5 - 2 = 3 triangles. The 149 by 1 grid has 150 * 2 = 300 vertices, more
    // than one byte can index, so its elements take 6 + 4 * 2 = 14 bytes. At level 1 the 6 cube
    // faces become 24 quads and so 48 triangles, unless the option asks for the base mesh, which
    // stays at 6 quads.
    const Case cases[] = {
        {"pentagon", [] { return shapetest::makePolygon(5); }, 0, false, 3, 10, true},
        {"quad with a hole", [] { return shapetest::makeQuadWithHole(); }, 0, false, 8, 10, true},
        {"300 vertices", [] { return shapetest::makeGrid(149, 1); }, 0, false, 149, 14, false},
        {"level 0", [] { return shapetest::makeCube(); }, 0, true, 6, 10, false},
        {"level 1", [] { return shapetest::makeCube(); }, 1, true, 48, 10, true},
        {"level 1, base mesh", [] { return shapetest::makeCube(); }, 1, false, 6, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->objectManager->clearScene();
        Shape* shape = add(c.build());
        shape->setSubdivisionLevel(c.subdivisionLevel);
        item("Export Subdivision Mesh")->setBoolValue(c.subdivisionMesh);
        const std::vector<Chunk> chunks = chunksOf(exported());
        const Bytes elem = withTag(chunks, "ELEM")[0].data;
        EXPECT_EQ(readU32(withTag(chunks, "GINF")[0].data, 4), c.elements);
        EXPECT_EQ(readU32(withTag(chunks, "FINF")[0].data, 4), c.elements);
        EXPECT_EQ(elem.size(), c.elements * c.elementSize);
        // triangles end with index 0
        const size_t width = (c.elementSize - 6) / 4;
        // The comparison runs both ways: a triangle must end in a zero index and a quad must not,
        // which can be told apart because real indices start at 1.
        for (size_t e = 0; e < c.elements; ++e)
            EXPECT_EQ(elem.substr(e * c.elementSize + c.elementSize - width, width) == Bytes(width, '\0'), c.triangles);
    }

    // an instance: world positions, every face as triangles
    scene->objectManager->clearScene();
    item("Export Subdivision Mesh")->setBoolValue(false);
    Shape* cube = add(shapetest::makeCube(), 1);
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
    instance->setAxisFrame(Point3D(5, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 1));
    scene->objectManager->addShape(instance);
    const std::vector<Chunk> chunks = chunksOf(exported());
    ASSERT_EQ(withTag(chunks, "ELEM").size(), 2u);
    EXPECT_EQ(withTag(chunks, "ELEM")[0].data.size(), 6u * 10);
    const Bytes elem = withTag(chunks, "ELEM")[1].data;
    // Each of the 6 quads is cut in two, while the cube itself, entry 0, keeps its 6 quads.
    ASSERT_EQ(elem.size(), 12u * 10);
    for (size_t e = 0; e < 12; ++e)
        EXPECT_EQ(elem[e * 10 + 9], 0);
    const Bytes master = withTag(chunks, "CORD")[0].data;
    const Bytes world = withTag(chunks, "CORD")[1].data;
    // The file holds z negated, so it is turned back before worldPosition and the expected z is
    // negated again. The comparison needs both shapes to be written with their vertices in the
    // same order.
    for (size_t v = 0; v < master.size(); v += 12) {
        const Point3D expected =
            instance->worldPosition(Point3D(readF32(master, v), readF32(master, v + 4), -readF32(master, v + 8)));
        EXPECT_NEAR(readF32(world, v), expected.x, 1e-5);
        EXPECT_NEAR(readF32(world, v + 4), expected.y, 1e-5);
        EXPECT_NEAR(readF32(world, v + 8), -expected.z, 1e-5);
    }
}

// The reader on hand-made files.
TEST_F(Fact, ReadCases)
{
    const Bytes triangle = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    {
        // no "GRUP", positions as texture coordinates, corners reversed, odd
        // unknown chunks stepped over with their pad byte
        SceneContents contents;
        testing::internal::CaptureStdout();
        // TVRT holds one point for three vertices, so its 9s must not be used. The two odd chunks
        // carry a pad byte that their sizes of 3 and 5 don't count; missing it would put the
        // reader one byte off for the chunks behind.
        read(file(chunk("NVRT", "abc") + Bytes(1, '\0') + chunk("CORD", triangle) + chunk("TVRT", points({{9, 9, 9}})) +
                  chunk("XTRA", "hello") + Bytes(1, '\0') + chunk("ELEM", shortElement(3, 2, 1, 0))),
             contents);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(contents.shapes.count, 1);
        const Shape& shape = *contents.shapes[0];
        // Indices 3, 2, 1 become 2, 1, 0 and are then reversed to 0, 1, 2.
        EXPECT_EQ(cornerIndices(shape), (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
        // Vertex 1 is at x = 1 and vertex 2 at y = 1, so these values come from the positions.
        EXPECT_EQ(shape.faces[0]->corners[1].u, 1.0f);
        EXPECT_EQ(shape.faces[0]->corners[2].v, 1.0f);
        EXPECT_EQ(shape.edges.count, 3);
    }
    {
        // scale 2, doubles, a long element, a form-5 element
        item("Import Scale Factor")->setFloatValue(2);
        // Four vertices: (1, 2, 3), (0, 0, 0), (1, 0, 0) and (0, 1, 0). The first is used by no
        // face and serves the scale check.
        const Bytes doubles =
            f64(1) + f64(2) + f64(3) + f64(0) + f64(0) + f64(0) + f64(1) + f64(0) + f64(0) + f64(0) + f64(1) + f64(0);
        // The length 12 covers two words and four index bytes. The second word, 3, matches the
        // three bytes "xyz" that follow the indices. Indices 4, 3, 2 become 3, 2, 1 and read
        // reversed as 1, 2, 3.
        const Bytes longElement = Bytes{7, 1} + u32(8 + 4) + u32(0) + u32(3) + Bytes{4, 3, 2, 0} + "xyz";
        // Placed before the long element on purpose of order: its 2 + 4 + 3 = 9 bytes must be
        // stepped over exactly, or the face behind it is lost.
        const Bytes other = Bytes{0, 5} + u32(3) + "abc";
        SceneContents contents;
        read(file(form("GRUP", chunk("DCOR", doubles) + chunk("ELEM", other + longElement)) +
                  form("GRUP", chunk("CORD", points({{1, 2, 3}})))),
             contents);
        ASSERT_EQ(contents.shapes.count, 2);
        const Shape& shape = *contents.shapes[0];
        // Doubles and floats must give the same result: (1, 2, 3) times 2 with z negated is (2, 4,
        // -6). The second group has no ELEM and still yields a shape.
        for (const Vertex* v : {shape.vertices[0], contents.shapes[1]->vertices[0]})
            EXPECT_EQ(std::vector<double>({v->x, v->y, v->z}), std::vector<double>({2, 4, -6}));
        EXPECT_EQ(cornerIndices(shape), (std::vector<std::vector<int32_t>>{{1, 2, 3}}));
        item("Import Scale Factor")->setFloatValue(1);
    }
}

// The writer's file reads back with its faces, positions, corner order and
// texture coordinates; seam vertices stay split.
TEST_F(Fact, RoundTrip)
{
    Shape* cube = add(texturedCube(), 1);
    Shape* grid = add(shapetest::makeGrid(2, 1), 0);
    exported("cube.fact");
    SceneContents contents;
    String reason;
    ASSERT_TRUE(importFact(String(path("cube.fact").c_str()), *scene, contents, reason)) << reason.text();
    ASSERT_EQ(contents.shapes.count, 2);
    const Shape* sources[] = {cube, grid};
    for (int s = 0; s < 2; ++s) {
        const Shape& from = *sources[s];
        const Shape& back = *contents.shapes[s];
        EXPECT_TRUE(checkTopology(back));
        ASSERT_EQ(back.faces.count, from.faces.count);
        // Compared by face and corner, not by vertex index, because the split gives the cube's
        // vertices new numbers.
        for (int32_t f = 0; f < from.faces.count; ++f) {
            const Face& a = *from.faces[f];
            const Face& b = *back.faces[f];
            ASSERT_EQ(a.corners.count, b.corners.count);
            for (int32_t c = 0; c < a.corners.count; ++c) {
                const Vertex* p = a.corners[c].vertex;
                const Vertex* q = b.corners[c].vertex;
                // An exact comparison, although CORD stores 32-bit floats, so the source shapes
                // need coordinates that a float holds exactly.
                EXPECT_EQ(std::vector<double>({p->x, p->y, p->z}), std::vector<double>({q->x, q->y, q->z}));
                EXPECT_EQ(a.corners[c].u, b.corners[c].u);
                EXPECT_EQ(a.corners[c].v, b.corners[c].v);
            }
        }
    }
    // every corner of the cube had its own coordinates
    EXPECT_EQ(contents.shapes[0]->vertices.count, 24);
    // 3 * 2 = 6: the two faces still share the vertices of their common edge.
    EXPECT_EQ(contents.shapes[1]->vertices.count, 6);
}

// Hostile files are refused or read safely; a refused one adds nothing.
TEST_F(Fact, HostileFiles)
{
    const Bytes triangle = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Bytes bytes;
        int shapes;
        // Faces of the first shape only.
        int faces;
    };
    // These files must all be accepted; a bad element costs its face, not the shape. A length of 3
    // can't hold the two words of a long element, 99 reaches beyond the chunk, and a short element
    // with two index bytes has 8 of its 10 bytes. Index 9 exceeds the three vertices, and 3, 2, 2,
    // 1 names one vertex twice. The short GINF and the NaN values leave the face in place.
    const Case cases[] = {
        {"a long element with L = 3",
         file(form("GRUP", chunk("CORD", triangle) + chunk("ELEM", Bytes{0, 1} + u32(3) + "abc"))), 1, 0},
        {"a long element with R past the chunk",
         file(form("GRUP",
                   chunk("CORD", triangle) + chunk("ELEM", Bytes{0, 1} + u32(11) + u32(0) + u32(99) + Bytes{3, 2, 1}))),
         1, 0},
        {"an element passing the chunk",
         file(form("GRUP", chunk("CORD", triangle) + chunk("ELEM", Bytes{0, 0} + u32(0xFFFFFFFF) + Bytes{3, 2}))), 1,
         0},
        {"ELEM first", file(chunk("ELEM", shortElement(3, 2, 1, 0)) + form("GRUP", chunk("CORD", triangle))), 1, 0},
        {"indices past the vertices",
         file(form("GRUP", chunk("CORD", triangle) + chunk("ELEM", shortElement(3, 2, 9, 1)))), 1, 0},
        {"one vertex twice", file(form("GRUP", chunk("CORD", triangle) + chunk("ELEM", shortElement(3, 2, 2, 1)))), 1,
         0},
        {"a GINF of size 10",
         file(form("GRUP", form("GHDR", chunk("GINF", Bytes(10, '\1'))) + chunk("CORD", triangle) +
                               chunk("ELEM", shortElement(3, 2, 1, 0)))),
         1, 1},
        {"NaN floats",
         file(form("GRUP", chunk("CORD", points({{nan, 1, 1}, {1, 0, 0}, {0, 1, 0}})) +
                               chunk("TVRT", points({{nan, nan, nan}, {0, 0, 0}, {0, 0, 0}})) +
                               chunk("ELEM", shortElement(3, 2, 1, 0)))),
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneContents contents;
        read(c.bytes, contents);
        ASSERT_EQ(contents.shapes.count, c.shapes);
        if (c.shapes > 0) {
            EXPECT_EQ(contents.shapes[0]->faces.count, c.faces);
        }
        // The NaN position sits in an x, so x is the coordinate to check.
        for (int32_t s = 0; s < contents.shapes.count; ++s)
            for (int32_t v = 0; v < contents.shapes[s]->vertices.count; ++v)
                EXPECT_TRUE(std::isfinite(contents.shapes[s]->vertices[v]->x));
    }
    {
        // wide indices past the vertices end the corner list
        std::vector<std::array<float, 3>> many(65536, {0, 0, 0});
        // Vertex 65536 no longer fits two bytes, so this count calls for three-byte indices.
        for (size_t i = 0; i < many.size(); ++i)
            many[i] = {float(i), float(i % 7), 0};
        // Four three-byte indices: 3, 2, 0xffffff and 1. The list ends at the third, and two
        // corners make no face. The casts are there because a plain 0xff may not narrow to a
        // signed char inside braces.
        const Bytes element =
            Bytes{0, 0} + u32(0xFFFFFFFF) + Bytes{0, 0, 3, 0, 0, 2, char(0xff), char(0xff), char(0xff), 0, 0, 1};
        SceneContents contents;
        read(file(chunk("CORD", points(many)) + chunk("ELEM", element + element)), contents);
        ASSERT_EQ(contents.shapes.count, 1);
        EXPECT_EQ(contents.shapes[0]->faces.count, 0);
    }

    // refused through the dispatch: nothing joins the scene
    add(texturedCube(), 1);
    const Bytes whole = exported("cube.fac");
    // Emptied so that the count of 0 below shows that a refused file added nothing.
    scene->objectManager->clearScene();
    // The chunk's data starts at 108. In 32 bits 108 + 0xFFFFFFF0 would wrap to 92, which looks
    // like an end inside the 200-byte file, so this catches a bounds check done in too narrow a
    // type.
    std::vector<Bytes> files = {file(Bytes("CORD") + u32(0xFFFFFFF0) + Bytes(200 - 100 - 8, '\0'))};
    ASSERT_EQ(files[0].size(), 200u);
    // Cuts at 13, 26, 39 and so on, landing in tags, sizes and data alike. The strict bound keeps
    // the complete file out of the list, and entry i from 1 on is cut at 13 * i.
    for (size_t cut = 13; cut < whole.size(); cut += 13)
        files.push_back(whole.substr(0, cut));
    const std::string target = path("bad.fac");
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the import, and opening it anew drops the previous file's contents.
        std::ofstream(target, std::ios::binary) << files[i];
        String reason;
        EXPECT_FALSE(importFile(String(target.c_str()), *scene, &reason));
        EXPECT_NE(std::string(reason.text()).find("ends inside"), std::string::npos) << reason.text();
        EXPECT_EQ(scene->objectManager->allShapes.count, 0);
    }
}

} // namespace
