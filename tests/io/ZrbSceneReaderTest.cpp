// The binary scene reader: writer round trips, hand-built files and damaged
// or hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/ZrbSceneReader.h"
#include "io/ZrbSceneWriter.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/display/ViewCamera.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/io/ZrbTestSupport.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/TopologyCheck.h"
#include "tests/io/ZrbSceneFixture.h"

using namespace zarn::test;

namespace {

// Little-endian byte building for hand-made files.
struct Bytes {
    std::vector<unsigned char> b;
    // Shifting the unsigned value keeps negative numbers well defined: -2 becomes FE FF FF FF.
    Bytes& i32(int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<unsigned char>(uint32_t(v) >> (8 * k)));
        return *this;
    }
    // Copies the bit pattern instead of converting the value, so a NaN passes through as it is and
    // 1.0f becomes 00 00 80 3F.
    Bytes& f32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return i32(int32_t(bits));
    }
    // The tag must have four characters. The length is that of the payload without the 8-byte
    // header, and it is known at once because the payload is already complete. The payload must be
    // another object, as the tag and the length are appended to b before it is copied.
    Bytes& chunk(const char* tag, const Bytes& payload)
    {
        b.insert(b.end(), tag, tag + 4);
        i32(int32_t(payload.b.size()));
        b.insert(b.end(), payload.b.begin(), payload.b.end());
        return *this;
    }
    // The count is in bytes, two for each character: "ab" gives 4, then 'a' 0 'b' 0. The high byte
    // is fixed at 0, so this suits characters below 0x80; the writer stores FF there for higher
    // ones.
    Bytes& counted(const std::string& s)
    {
        i32(int32_t(2 * s.size()));
        for (char c : s) {
            b.push_back(static_cast<unsigned char>(c));
            b.push_back(0);
        }
        return *this;
    }
};

// Twelve bytes: tag, length and version. Version 2 is the one that raises no warning, and the
// offsets patched in the damaged files count on this size.
Bytes head(int32_t version = 2) { return Bytes().chunk("HEAD", Bytes().i32(version)); }

std::vector<unsigned char> withHead(const Bytes& rest)
{
    std::vector<unsigned char> b = head().b;
    b.insert(b.end(), rest.b.begin(), rest.b.end());
    return b;
}

// A triangle shape chunk: vertices 0-2, one face, with extra sub-chunks.
Bytes triangleShape(const Bytes& extra = Bytes())
{
    // The corners (0, 0, 0), (1, 0, 0) and (0, 1, 0). A face is stored as its corner count
    // followed by the vertex numbers. The extra sub-chunks come last, so the vertices and the face
    // stand before anything that refers to them.
    Bytes verts;
    verts.f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0);
    Bytes payload;
    payload.chunk("VRTS", verts).chunk("FACS", Bytes().i32(3).i32(0).i32(1).i32(2));
    payload.b.insert(payload.b.end(), extra.b.begin(), extra.b.end());
    return Bytes().chunk("SHAP", payload);
}

class ZrbReader : public ZrbSceneTest
{
protected:
    // Parses from memory. The path need not exist; its folder is where relative image names in the
    // data are looked up.
    bool read(const std::vector<unsigned char>& bytes, SceneContents& contents, String& reason)
    {
        return readZrbSceneBytes(bytes.data(), bytes.size(), String(path("x.zrb").c_str()), *scene, contents, reason);
    }
    // Saves the whole scene rather than the selection. The file stays in the scratch folder under
    // its name, so a test can also open or import it by path.
    std::vector<unsigned char> save(const std::string& name = "s.zrb")
    {
        EXPECT_TRUE(writeZrbScene(String(path(name).c_str()), *scene, false));
        return readBytes(path(name));
    }
};

TEST_F(ZrbReader, RoundTripOfTheFixtureScene)
{
    Shape* holed = nullptr;
    Shape* cube = buildFixture(&holed);
    const std::vector<unsigned char> bytes = save();
    SceneContents c;
    String reason;
    ASSERT_TRUE(read(bytes, c, reason)) << reason.text();

    // Material B is on no face, yet it is written and read too.
    ASSERT_EQ(c.materials.count, 2);
    EXPECT_STREQ(c.materials[0]->name.text(), "A");
    EXPECT_FLOAT_EQ(c.materials[0]->diffuse[1], 0.4f);
    EXPECT_FLOAT_EQ(c.materials[0]->shininess, 31.0f); // truncated

    Shape* rc = ofKind(c, ShapeKind::Shape, 0);
    Shape* rh = ofKind(c, ShapeKind::Shape, 1);
    ASSERT_TRUE(rc && rh);
    EXPECT_STREQ(rc->name.text(), "Cube\xE9");
    ASSERT_EQ(rc->vertices.count, cube->vertices.count);
    ASSERT_EQ(rc->faces.count, cube->faces.count);
    ASSERT_EQ(rc->edges.count, cube->edges.count);
    for (int32_t i = 0; i < rc->vertices.count; ++i) {
        EXPECT_FLOAT_EQ(rc->vertices[i]->x, cube->vertices[i]->x);
        EXPECT_FLOAT_EQ(rc->vertices[i]->y, cube->vertices[i]->y);
        EXPECT_FLOAT_EQ(rc->vertices[i]->z, cube->vertices[i]->z);
    }
    EXPECT_TRUE(rc->edges[0]->flags & ElementFlags::Crease);
    EXPECT_TRUE(rc->edges[2]->flags & ElementFlags::Seam);
    EXPECT_FALSE(rc->edges[1]->flags & (ElementFlags::Crease | ElementFlags::Seam));
    EXPECT_EQ(rc->vertices[0]->mirror, rc->vertices[1]);
    EXPECT_EQ(rc->faces[2]->mirror, rc->faces[3]);
    EXPECT_EQ(rc->faces[0]->material, c.materials[0]);
    // The fixture gave this face no material of its own, and it returns with the shared default,
    // not with a null pointer.
    EXPECT_EQ(rc->faces[1]->material, defaultMaterial);
    EXPECT_FLOAT_EQ(rc->faces[1]->corners[2].u, 0.25f);
    // displaced: back at its highest level with the displacement
    EXPECT_EQ(rc->subdivision.currentLevel, 2);
    EXPECT_TRUE(rc->hasDisplacements());
    EXPECT_TRUE(checkTopology(*rc));

    ASSERT_EQ(rh->faces.count, holed->faces.count);
    EXPECT_EQ(rh->faces[0]->holes.count, holed->faces[0]->holes.count);
    EXPECT_TRUE(checkTopology(*rh));

    auto* inst = static_cast<ShapeInstance*>(ofKind(c, ShapeKind::Instance));
    ASSERT_TRUE(inst);
    // References must lead to the objects just read, never to the originals that are still in the
    // scene. The same holds for the proxy's source and the group members below.
    EXPECT_EQ(inst->master, rc);
    EXPECT_STREQ(inst->name.text(), "Inst");
    EXPECT_FLOAT_EQ(inst->scaleMatrix[5], 2.0f);
    // The fixture changed the matrix and did not set this flag itself.
    EXPECT_TRUE(inst->scaled);

    auto* light = static_cast<Light*>(ofKind(c, ShapeKind::Light));
    ASSERT_TRUE(light);
    EXPECT_STREQ(light->name.text(), "L");
    EXPECT_EQ(light->lightType, LightType::Spot);
    EXPECT_FLOAT_EQ(light->spotCutoff, 33.0f);
    EXPECT_FLOAT_EQ(light->axisOrigin.y, 3.0f);

    auto* proxy = static_cast<TextureProxy*>(ofKind(c, ShapeKind::TextureProxy));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->sourceShape, rc);
    ASSERT_EQ(proxy->vertices.count, 4);
    // A tolerance is used because the proxy's vertices are stored in modelling space and converted
    // to UVs on reading, which may round.
    EXPECT_NEAR(proxy->vertices[1]->x, 1.0f, 1e-6);
    EXPECT_NEAR(proxy->vertices[1]->y, 1.0f, 1e-6);
    EXPECT_TRUE(proxy->vertices[1]->flags & ElementFlags::Pinned);

    ASSERT_EQ(c.selectionGroups.count, 3);
    EXPECT_EQ(c.selectionGroups[0]->members[0], rc->edges[1]);
    EXPECT_EQ(c.selectionGroups[1]->members[0], rh->faces[0]);
    EXPECT_EQ(c.selectionGroups[2]->members[0], rh);
    EXPECT_STREQ(c.selectionGroups[2]->name.text(), "objects");
}

// Levels without displacements follow from the base mesh alone, so the reader does not rebuild
// them and the shape starts at level 0.
TEST_F(ZrbReader, AShapeSubdividedWithoutDisplacementComesBackAtItsBase)
{
    Shape* cube = addCube();
    cube->setSubdivisionLevel(2);
    SceneContents c;
    String reason;
    ASSERT_TRUE(read(save(), c, reason));
    ASSERT_EQ(c.shapes.count, 1);
    EXPECT_EQ(c.shapes[0]->subdivision.currentLevel, 0);
}

TEST_F(ZrbReader, EveryCutInsideAChunkIsRefusedAndBoundaryCutsRead)
{
    buildFixture();
    const std::vector<unsigned char> bytes = save();
    // The end of each top-level chunk. A file cut there holds nothing but whole chunks and cannot
    // be told from a shorter scene, so it has to read.
    std::vector<size_t> boundaries;
    std::vector<Chunk> top;
    ASSERT_TRUE(walkChunks(bytes, 0, bytes.size(), top));
    for (const Chunk& ch : top)
        boundaries.push_back(ch.payload + ch.length);
    // Steps of 7 try 1, 8, 15 and so on, which mostly fall inside headers and payloads. A step may
    // still hit a boundary, hence the lookup. Even a single byte counts as damaged here, whereas
    // empty input is not a Zarn file.
    for (size_t cut = 1; cut < bytes.size(); cut += 7) {
        const std::vector<unsigned char> part(bytes.begin(), bytes.begin() + long(cut));
        SceneContents c;
        String reason;
        const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(read(part, c, reason), atBoundary) << "cut at " << cut;
        if (!atBoundary) {
            EXPECT_STREQ(reason.text(), "The file is damaged");
        }
    }
    // The steps above skip most boundaries, so each is tried here, the full file included.
    for (size_t cut : boundaries) {
        const std::vector<unsigned char> part(bytes.begin(), bytes.begin() + long(cut));
        SceneContents c;
        String reason;
        EXPECT_TRUE(read(part, c, reason)) << "boundary " << cut;
    }
}

TEST_F(ZrbReader, ForeignAndDamagedFilesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                            0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // HEAD takes bytes 0 to 11, the MATR tag 12 to 15 and its length 16 to 19. With a 4-byte
    // payload the size is 24, so size - 5 is byte 19, and the length turns from 4 into 0xFF000004.
    Bytes flipped = head();
    flipped.chunk("MATR", Bytes().i32(1));
    flipped.b[flipped.b.size() - 5] = 0xFF; // length high byte
    Bytes longSub = head();
    longSub.chunk("SHAP", Bytes().chunk("VRTS", Bytes().f32(1).f32(2).f32(3)));
    // 12 bytes of HEAD, 8 of SHAP header and 4 of VRTS tag lead to the low byte of the VRTS
    // length. It changes from 12 to 200, while the enclosing SHAP keeps its length and ends long
    // before that.
    longSub.b[12 + 8 + 4] = 200; // VRTS length past its SHAP
    Bytes longString = head();
    longString.chunk("LGHT", Bytes().chunk("SNAM", Bytes()));
    // Laid out as in material() below: sixteen four-byte values, a whole number, then the byte
    // count of the name. The count says 1000 and the chunk ends right there.
    longString.chunk("MATR", Bytes()
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(1)
                                 .i32(1000));
    // The last two cases carry counts that their sub-chunks cannot hold, 0x7FFFFFFF and -1. They
    // must end in a refusal and not in an attempt to read or reserve that much.
    const std::vector<Case> cases = {
        {"png", png, "Not a Zarn file"},
        {"empty", {}, "Not a Zarn file"},
        {"flipped length", flipped.b, "The file is damaged"},
        {"sub-chunk past its chunk", longSub.b, "The file is damaged"},
        {"string past its chunk", longString.b, "The file is damaged"},
        {"huge face count", head().chunk("SHAP", Bytes().chunk("FACS", Bytes().i32(0x7FFFFFFF).i32(0))).b,
         "The file is damaged"},
        {"huge uv count", withHead(triangleShape(Bytes().chunk("FTVS", Bytes().i32(0).i32(-1).f32(0).f32(0)))),
         "The file is damaged"},
    };
    for (const Case& k : cases) {
        SceneContents c;
        String reason;
        EXPECT_FALSE(read(k.bytes, c, reason)) << k.what;
        EXPECT_STREQ(reason.text(), k.reason) << k.what;
    }
}

TEST_F(ZrbReader, NewerVersionWarnsOnce)
{
    const char* warning = "This file was created in a newer version of Zarn and may not load properly.";
    struct Case {
        int32_t version;
        size_t messages;
    };
    // Version -1 warns as well, so a plain signed comparison with 2 would not be enough. The
    // warning does not stop the reading.
    for (Case k : {Case{2, 0}, Case{3, 1}, Case{-1, 1}}) {
        window.messages.clear();
        Bytes file = head(k.version);
        // A second HEAD with the same version: it would warn again if the reader did not remember
        // that it already had.
        file.chunk("HEAD", Bytes().i32(k.version));
        SceneContents c;
        String reason;
        EXPECT_TRUE(read(file.b, c, reason));
        ASSERT_EQ(window.messages.size(), k.messages) << k.version;
        if (k.messages) {
            EXPECT_EQ(window.messages[0], warning);
        }
    }
}

// The chunks here are well formed and just the numbers in them are bad. The file is therefore
// read, unlike one with broken lengths, and each bad reference is dropped or replaced by a
// default.
TEST_F(ZrbReader, HostileNumbersNeverLandOutsideTheLists)
{
    // bad vertex numbers, self edges, repeated corners, one-sided mirrors,
    // out-of-range materials and NaN positions
    Bytes verts;
    // Four vertices, numbered 0 to 3; the first has NaN as its x, which must arrive as 0.
    verts.f32(std::nanf("")).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(1).f32(1).f32(0);
    Bytes payload;
    // The first face names vertex 4, one past the last. The second lists 0, 1, 1, 2, which leaves
    // the triangle 0, 1, 2 without the repeat. Edge 0-0 joins a vertex to itself, and 9-1 has an
    // end that does not exist. Displaced vertex 100000 lies far past the vertices of so small a
    // level.
    payload.chunk("VRTS", verts)
        .chunk("VMIR", Bytes().i32(0).i32(1).i32(2).i32(-7))
        .chunk("EDGS", Bytes().i32(0).i32(0).i32(0).i32(1).i32(9).i32(1))
        .chunk("FACS", Bytes()
                           .i32(3)
                           .i32(0)
                           .i32(1)
                           .i32(4)
                           .i32(4)
                           .i32(0)
                           .i32(1)
                           .i32(1)
                           .i32(2)
                           .i32(-3)
                           .i32(3)
                           .i32(1)
                           .i32(3)
                           .i32(2)
                           .i32(3)
                           .i32(5)
                           .i32(0)
                           .i32(1))
        .chunk("FMIR", Bytes().i32(0).i32(1).i32(-1).i32(0))
        .chunk("ECRS", Bytes().i32(1).i32(99).i32(-1))
        .chunk("FAMA", Bytes().i32(0).i32(9).i32(7).i32(0))
        .chunk("FTVS", Bytes().i32(55).i32(1).f32(0.5f).f32(0.5f))
        .chunk("DISP",
               Bytes().chunk("DISL", Bytes().i32(7)).chunk("DISL", Bytes().i32(1).i32(100000).f32(1).f32(1).f32(1)))
        .chunk("DINF", Bytes().i32(99).i32(0));
    Bytes file = head();
    file.chunk("SHAP", payload);
    file.chunk("INST", Bytes().chunk("INSI", Bytes().i32(5)));
    // Neither pair finds its target: shape 0 has no vertex 99 and there is no object 7. A group
    // left without members is not kept.
    file.chunk("GRPS", Bytes().chunk("VGRP", Bytes().i32(0).i32(99).i32(7).i32(0)).counted("g"));
    SceneContents c;
    String reason;
    ASSERT_TRUE(read(file.b, c, reason)) << reason.text();
    ASSERT_EQ(c.shapes.count, 2);
    Shape* s = c.shapes[0];
    EXPECT_EQ(s->vertices[0]->x, 0.0f);
    EXPECT_EQ(s->vertices[0]->mirror, nullptr); // not mutual
    for (int32_t i = 0; i < s->faces.count; ++i) {
        EXPECT_GE(s->faces[i]->corners.count, 3);
        // The file has no MATR chunk, so material 9 cannot be found and the face gets the default.
        EXPECT_EQ(s->faces[i]->material, defaultMaterial);
        EXPECT_EQ(s->faces[i]->mirror, nullptr);
    }
    EXPECT_EQ(s->faces.count, 2);
    // The record that names 7 carries no vertices and must not raise the shape to that level.
    EXPECT_EQ(s->subdivision.currentLevel, 1);
    EXPECT_TRUE(checkTopology(*s));
    EXPECT_EQ(static_cast<ShapeInstance*>(c.shapes[1])->master, s); // INSI 5 keeps the first shape
    EXPECT_EQ(c.selectionGroups.count, 0);
}

TEST_F(ZrbReader, EmptySlotsKeepLaterNumbersAndShortChunksTakeDefaults)
{
    // an INST before any shape and a proxy without a source keep their slots
    Bytes file = head();
    file.chunk("INST", Bytes());
    // Four bytes fill diffuse[0] alone. A chunk that ends between fields is not damage; the rest
    // keeps its defaults.
    file.chunk("MATR", Bytes().f32(0.5f)); // shorter than its fields
    const Bytes shape = triangleShape(Bytes().chunk("DINF", Bytes().i32(4).i32(0)));
    file.b.insert(file.b.end(), shape.b.begin(), shape.b.end());
    file.chunk("TEXP", Bytes().chunk("VRTS", Bytes()));
    // The first group names slot 0, which stayed empty, and vanishes. The second names 1 and 2, of
    // which 1 exists, so it survives with one member. The unknown ZZZZ chunk is passed over.
    file.chunk("GRPS", Bytes()
                           .chunk("SGRP", Bytes().i32(0))
                           .counted("empty")
                           .chunk("SGRP", Bytes().i32(1).i32(2))
                           .counted("shape")
                           .chunk("ZZZZ", Bytes().i32(1)));
    SceneContents c;
    String reason;
    ASSERT_TRUE(read(file.b, c, reason)) << reason.text();
    ASSERT_EQ(c.materials.count, 1);
    EXPECT_FLOAT_EQ(c.materials[0]->diffuse[0], 0.5f);
    ASSERT_EQ(c.shapes.count, 1);
    Shape* s = c.shapes[0];
    EXPECT_EQ(s->shadeMode(), 4);
    EXPECT_FALSE(s->display & DisplayFlags::Wireframe);
    // The DINF chunk stores just 4 and 0. Textured still has to be on, and the flags below off.
    EXPECT_TRUE(s->display & DisplayFlags::Textured);
    EXPECT_FALSE(s->display & DisplayFlags::FaceNormals);
    EXPECT_FALSE(s->flags & ElementFlags::Hidden);
    ASSERT_EQ(c.selectionGroups.count, 1);
    EXPECT_STREQ(c.selectionGroups[0]->name.text(), "shape");
    EXPECT_EQ(c.selectionGroups[0]->members.count, 1);
    EXPECT_EQ(c.selectionGroups[0]->members[0], s);
}

// A fan of n triangles around vertex 0, with extra sub-chunks.
Bytes fanShape(int32_t n, const Bytes& extra)
{
    // The centre and n + 1 rim points make n + 2 vertices. Face i joins 0, i + 1 and i + 2, so for
    // n = 3 there are five vertices and the last face is 0, 3, 4.
    Bytes verts;
    verts.f32(0).f32(0).f32(0);
    for (int32_t i = 0; i <= n; ++i)
        verts.f32(float(i)).f32(1).f32(0);
    Bytes faces;
    for (int32_t i = 0; i < n; ++i)
        faces.i32(3).i32(0).i32(i + 1).i32(i + 2);
    Bytes payload;
    payload.chunk("VRTS", verts).chunk("FACS", faces);
    payload.b.insert(payload.b.end(), extra.b.begin(), extra.b.end());
    return Bytes().chunk("SHAP", payload);
}

// Sixteen floats, a whole number and two counted strings. An empty texture name is written as a
// count of 0.
Bytes material(const std::string& name, const std::string& texture)
{
    Bytes m;
    for (int i = 0; i < 16; ++i)
        m.f32(0.25f);
    m.i32(10).counted(name).counted(texture);
    return Bytes().chunk("MATR", m);
}

TEST_F(ZrbReader, MaterialRunsGiveEveryFaceItsMaterial)
{
    struct Case {
        const char* what;
        int32_t faces;
        std::vector<int32_t> pairs;    // face, material
        std::vector<int32_t> expected; // material per face, -1 the default
    };
    // A pair starts a run that lasts until the next valid pair. With 0, 1, 3, -1 on five faces,
    // faces 0 to 2 get material 1 and faces 3 and 4 the default. Faces before the first pair have
    // the default too. A pair whose face is past the end neither starts a run nor stops the
    // current one, but an unknown material starts a run of the default.
    const std::vector<Case> cases = {
        {"two runs", 5, {0, 1, 3, -1}, {1, 1, 1, -1, -1}},
        {"default before the first pair", 4, {2, 0}, {-1, -1, 0, 0}},
        {"face out of range passed over", 4, {9, 0}, {-1, -1, -1, -1}},
        {"out of range keeps the current", 4, {0, 1, 9, 0}, {1, 1, 1, 1}},
        {"material out of range is the default", 3, {0, 7}, {-1, -1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes runs;
        for (int32_t v : k.pairs)
            runs.i32(v);
        Bytes file = head();
        // The materials stand ahead of the shape, A as number 0 and B as 1, so material 7 in the
        // last case does not exist.
        for (const Bytes& part : {material("A", ""), material("B", ""), fanShape(k.faces, Bytes().chunk("FAMA", runs))})
            file.b.insert(file.b.end(), part.b.begin(), part.b.end());
        SceneContents c;
        String reason;
        ASSERT_TRUE(read(file.b, c, reason)) << reason.text();
        ASSERT_EQ(c.shapes.count, 1);
        const Shape* s = c.shapes[0];
        ASSERT_EQ(s->faces.count, k.faces);
        for (int32_t f = 0; f < k.faces; ++f) {
            const int32_t m = k.expected[size_t(f)];
            EXPECT_EQ(s->faces[f]->material, m < 0 ? defaultMaterial : c.materials[m]) << "face " << f;
        }
    }
}

TEST_F(ZrbReader, HandBuiltObjectsAndRecords)
{
    // three shapes, instances naming masters in and out of range, a proxy
    // on shape 0, a material with a missing texture and displacement records
    writeWholeFile(path("ref.png"), "not really an image");
    Bytes file = head();
    const Bytes m = material("M", "gone.png");
    file.b.insert(file.b.end(), m.b.begin(), m.b.end());
    // Shape 0 has no displacement chunk. Shape 1 has a record with no vertices in it, which must
    // have no effect. Shape 2 has such a record followed by one that moves vertex 0 by 0.5 in y.
    for (int i = 0; i < 3; ++i) {
        Bytes disp;
        if (i == 1)
            disp.chunk("DISP", Bytes().chunk("DISL", Bytes().i32(1))); // length 4: nothing
        if (i == 2)
            disp.chunk(
                "DISP",
                Bytes().chunk("DISL", Bytes().i32(1)).chunk("DISL", Bytes().i32(2).i32(0).f32(0).f32(0.5f).f32(0)));
        const Bytes shape = triangleShape(disp);
        file.b.insert(file.b.end(), shape.b.begin(), shape.b.end());
    }
    // Three shapes precede the instances, so 2 is the last of them. 5 and -1 name none and fall
    // back to the first shape.
    for (int32_t master : {5, 2, -1})
        file.chunk("INST", Bytes().chunk("INSI", Bytes().i32(master)));
    // The plane spans -5 to 5, with u = x / 10 + 0.5 and v = 0.5 - z / 10. Thus (-5, 0, 5) becomes
    // (0, 0) and (-5, 0, -5) becomes (0, 1); z is turned round so that v grows upwards.
    Bytes proxyVerts; // (0, 0), (1, 0), (0, 1) in modelling space
    proxyVerts.f32(-5).f32(0).f32(5).f32(5).f32(0).f32(5).f32(-5).f32(0).f32(-5);
    file.chunk("TEXP", Bytes()
                           .chunk("VRTS", proxyVerts)
                           .chunk("FACS", Bytes().i32(3).i32(0).i32(1).i32(2))
                           .chunk("TEXF", Bytes().i32(0).i32(0).i32(0)));
    SceneContents c;
    String reason;
    ASSERT_TRUE(read(file.b, c, reason)) << reason.text();

    ASSERT_EQ(c.materials.count, 1);
    EXPECT_STREQ(c.materials[0]->name.text(), "M");
    // The texture file does not exist, so the material is kept but its path is emptied and no
    // texture is loaded.
    EXPECT_TRUE(c.materials[0]->texturePath.isEmpty());
    EXPECT_EQ(c.materials[0]->textureId, 0u);

    Shape* shapes[3] = {ofKind(c, ShapeKind::Shape, 0), ofKind(c, ShapeKind::Shape, 1), ofKind(c, ShapeKind::Shape, 2)};
    ASSERT_TRUE(shapes[0] && shapes[1] && shapes[2]);
    EXPECT_EQ(shapes[1]->subdivision.currentLevel, 0);
    EXPECT_FALSE(shapes[1]->hasDisplacements());
    EXPECT_EQ(shapes[2]->subdivision.currentLevel, 2); // named by the empty record before
    EXPECT_TRUE(shapes[2]->hasDisplacements());

    const Shape* expectedMasters[3] = {shapes[0], shapes[2], shapes[0]};
    for (int32_t i = 0; i < 3; ++i) {
        auto* inst = static_cast<ShapeInstance*>(ofKind(c, ShapeKind::Instance, i));
        ASSERT_TRUE(inst);
        EXPECT_EQ(inst->master, expectedMasters[i]) << "instance " << i;
    }

    auto* proxy = static_cast<TextureProxy*>(ofKind(c, ShapeKind::TextureProxy));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->sourceShape, shapes[0]);
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(proxy->vertices[k]->x, uv[k][0], 1e-6);
        EXPECT_NEAR(proxy->vertices[k]->y, uv[k][1], 1e-6);
        EXPECT_NEAR(proxy->vertices[k]->z, 0.0f, 1e-6);
        // The file gives shape 0 no UVs of its own. They come from the proxy, whose positions the
        // reader copies into the linked source face.
        EXPECT_NEAR(shapes[0]->faces[0]->corners[k].u, uv[k][0], 1e-6);
        EXPECT_NEAR(shapes[0]->faces[0]->corners[k].v, uv[k][1], 1e-6);
    }
}

// Reference images wait in the contents for the hand-over, as the writer
// wrote them; a perspective view takes its image without the plane.
TEST_F(ZrbReader, ReferenceImagesWaitForTheHandOver)
{
    std::filesystem::create_directories(path("img"));
    writeWholeFile(path("img/ref.png"), "not really an image");
    addCube();
    ViewCamera* front = scene->displayManager->frontCamera;
    front->imageMaterial = new Material();
    front->imageMaterial->texturePath = String(path("img/ref.png").c_str());
    Shape* plane = shapetest::makePolygon(4).release();
    front->imagePlane = plane;
    // Each corner gets its own pair, from (0, 1) to (0.375, 0.625), so swapped corners would show.
    // Multiples of 1/8 are exact in a float, which allows the plain equality checks below.
    for (int k = 0; k < 4; ++k) {
        plane->faces[0]->corners[k].u = 0.125f * float(k);
        plane->faces[0]->corners[k].v = 1.0f - 0.125f * float(k);
    }
    std::vector<unsigned char> bytes = save();

    Bytes more;
    Bytes zeros;
    // A CIMG chunk ends with four corners of three coordinates and four UV pairs: 12 + 8 = 20
    // floats.
    for (int i = 0; i < 20; ++i)
        zeros.f32(0);
    Bytes perspective = Bytes().i32(ViewKind::Perspective).counted("img/ref.png");
    perspective.b.insert(perspective.b.end(), zeros.b.begin(), zeros.b.end());
    more.chunk("CIMG", perspective);
    Bytes gone = Bytes().i32(ViewKind::Top).counted("gone.png");
    gone.b.insert(gone.b.end(), zeros.b.begin(), zeros.b.end());
    more.chunk("CIMG", gone);
    more.chunk("CIMG", Bytes().i32(ViewKind::Back).counted("img/ref.png").f32(4)); // short: the rest 0
    bytes.insert(bytes.end(), more.b.begin(), more.b.end());

    SceneContents c;
    String reason;
    ASSERT_TRUE(read(bytes, c, reason)) << reason.text();
    // Four chunks were given, one from the writer and three made by hand. The one whose image file
    // is missing leaves no request, so the indices below skip it.
    ASSERT_EQ(c.referenceImages.size(), 3u);
    const std::string image = path("img/ref.png");

    const ReferenceImageRequest& written = c.referenceImages[0];
    EXPECT_EQ(written.viewKind, front->viewKind);
    EXPECT_TRUE(written.withPlane);
    EXPECT_EQ(std::string(written.path.text()), image);
    const Face* face = plane->faces[0];
    for (int k = 0; k < 4; ++k) {
        const Vertex* v = face->corners[k].vertex;
        EXPECT_EQ(written.corners[3 * k], v->x);
        EXPECT_EQ(written.corners[3 * k + 1], v->y);
        EXPECT_EQ(written.corners[3 * k + 2], v->z);
        EXPECT_EQ(written.textureCoordinates[2 * k], face->corners[k].u);
        EXPECT_EQ(written.textureCoordinates[2 * k + 1], face->corners[k].v);
    }

    EXPECT_EQ(c.referenceImages[1].viewKind, ViewKind::Perspective);
    EXPECT_FALSE(c.referenceImages[1].withPlane);
    // The chunk holds the relative name img/ref.png, which is resolved against the folder of the
    // scene path given to read().
    EXPECT_EQ(std::string(c.referenceImages[1].path.text()), image);

    const ReferenceImageRequest& shortOne = c.referenceImages[2];
    EXPECT_EQ(shortOne.viewKind, ViewKind::Back);
    EXPECT_TRUE(shortOne.withPlane);
    EXPECT_EQ(shortOne.corners[0], 4.0f);
    EXPECT_EQ(shortOne.corners[1], 0.0f);
    // Index 7 is the last of the eight texture values, so the zeros have to reach the end of the
    // request.
    EXPECT_EQ(shortOne.textureCoordinates[7], 0.0f);
}

TEST_F(ZrbReader, OpeningADamagedFileKeepsTheOpenScene)
{
    buildFixture();
    const std::vector<unsigned char> bytes = save("whole.zrb");
    const std::string current = path("current.zrb");
    // Saving gives the application a current path, so the loop can check that a failed opening
    // leaves it alone.
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    // Keeps the pointers, not a count: the very same objects must still be there in the same
    // order, so clearing the scene and loading it again would fail.
    const std::vector<Shape*> kept(scene->objectManager->allShapes.data,
                                   scene->objectManager->allShapes.data + scene->objectManager->allShapes.count);
    {
        std::ofstream out(path("cut.zrb"), std::ios::binary);
        // Three bytes short, the file breaks inside its last chunk. By then nearly everything has
        // been parsed, which shows that the open scene is not touched before the end of the data.
        out.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size() - 3));
    }
    // The length of 16 is given explicitly because the header contains zero bytes; without it the
    // string would end at the first of them.
    writeWholeFile(path("picture.zrb"), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    const std::pair<const char*, const char*> cases[] = {{"cut.zrb", "The file is damaged"},
                                                         {"picture.zrb", "Not a Zarn file"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.first);
        // Set for each case, so that the scene counts as changed when the opening starts. The same
        // value is expected afterwards, as a failed opening must neither clear nor raise it. The
        // queued answer serves a message the application may show.
        undo->changeCount = 1;
        window.messageAnswers = {0};
        window.titles.clear();
        EXPECT_FALSE(app->openScene(String(path(k.first).c_str()), true));
        const Array<Shape*>& now = scene->objectManager->allShapes;
        EXPECT_EQ(std::vector<Shape*>(now.data, now.data + now.count), kept);
        EXPECT_EQ(app->currentPath.text(), current);
        EXPECT_TRUE(window.titles.empty());
        EXPECT_EQ(undo->changeCount, 1);
        EXPECT_EQ(lastPopup(), std::string(k.first) + " could not be loaded: " + k.second + ".");
    }
}

TEST_F(ZrbReader, ImportThroughTheRegistryAddsOnlyAfterSuccess)
{
    buildFixture();
    // Besides returning the bytes, this leaves s.zrb in the scratch folder for the second import.
    const std::vector<unsigned char> bytes = save();
    const int32_t before = scene->objectManager->allShapes.count;
    undo->changeCount = 4;
    {
        std::ofstream out(path("cut.zrb"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size() / 2));
    }
    String reason;
    EXPECT_FALSE(importFile(String(path("cut.zrb").c_str()), *scene, &reason));
    // The file is parsed into separate contents before anything joins the scene, so half a file
    // adds no shapes and does not count as a change.
    EXPECT_EQ(scene->objectManager->allShapes.count, before);
    EXPECT_EQ(undo->changeCount, 4);
    EXPECT_TRUE(importFile(String(path("s.zrb").c_str()), *scene, &reason)) << reason.text();
    EXPECT_GT(scene->objectManager->allShapes.count, before);
}

} // namespace

namespace {

// Compares two files rather than file and scene, so values that the format shortens do not disturb
// it: the shininess of 31.7 is 31 in the first file and stays 31 in the second. What the reader
// loses, reorders or adds shows as a difference, provided the writer stores it.
TEST_F(ZrbReader, WritingWhatWasReadGivesTheSameBytes)
{
    buildFixture();
    const std::vector<unsigned char> bytes = save();
    SceneContents c;
    String reason;
    ASSERT_TRUE(read(bytes, c, reason)) << reason.text();

    // A second scene, started by hand as the fixture's own is. Its material list is emptied before
    // the join, or the materials would get other numbers than in the first file.
    Scene other(&window);
    other.applicationManager->buildOptionTable();
    other.startUp();
    other.objectManager->materials.clear();
    c.joinInto(other);
    EXPECT_TRUE(writeZrbScene(String(path("again.zrb").c_str()), other, false));
    const std::vector<unsigned char> again = readBytes(path("again.zrb"));
    EXPECT_EQ(again.size(), bytes.size());
    // Looks for the first differing byte instead of comparing the vectors, so a failure names an
    // offset and does not print both files.
    size_t first = 0;
    while (first < again.size() && first < bytes.size() && again[first] == bytes[first])
        ++first;
    EXPECT_EQ(first, bytes.size()) << "first difference at byte " << first;
    // TearDown knows just the fixture's own scene. These materials are handed to it through
    // madeMaterials and deleted after other is gone, whereas the groups have to be deleted here
    // while other still exists.
    for (int32_t i = 0; i < other.objectManager->materials.count; ++i)
        madeMaterials.push_back(other.objectManager->materials[i]);
    Array<SelectionGroup*>& groups = other.objectManager->selectionGroups;
    for (int32_t i = 0; i < groups.count; ++i)
        delete groups[i];
    groups.clear();
}

} // namespace
