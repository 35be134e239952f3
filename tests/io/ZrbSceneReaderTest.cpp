// The binary scene reader: writer round trips, hand-built files and damaged
// or hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "scene/SceneFileFormats.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/io/ZrbTestSupport.h"
#include "tests/support/TopologyCheck.h"
#include "tests/io/ZrbSceneFixture.h"

using namespace zarn::test;

namespace {

// Little-endian byte building for hand-made files.
struct Bytes {
    std::vector<unsigned char> b;
    Bytes& i32(int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<unsigned char>(uint32_t(v) >> (8 * k)));
        return *this;
    }
    Bytes& f32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return i32(int32_t(bits));
    }
    Bytes& chunk(const char* tag, const Bytes& payload)
    {
        b.insert(b.end(), tag, tag + 4);
        i32(int32_t(payload.b.size()));
        b.insert(b.end(), payload.b.begin(), payload.b.end());
        return *this;
    }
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
    bool read(const std::vector<unsigned char>& bytes, SceneContents& contents, String& reason)
    {
        return readZrbSceneBytes(bytes.data(), bytes.size(), String(path("x.zrb").c_str()), *scene, contents, reason);
    }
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
    EXPECT_EQ(inst->master, rc);
    EXPECT_STREQ(inst->name.text(), "Inst");
    EXPECT_FLOAT_EQ(inst->scaleMatrix[5], 2.0f);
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
    EXPECT_NEAR(proxy->vertices[1]->x, 1.0f, 1e-6);
    EXPECT_NEAR(proxy->vertices[1]->y, 1.0f, 1e-6);
    EXPECT_TRUE(proxy->vertices[1]->flags & ElementFlags::Pinned);

    ASSERT_EQ(c.selectionGroups.count, 3);
    EXPECT_EQ(c.selectionGroups[0]->members[0], rc->edges[1]);
    EXPECT_EQ(c.selectionGroups[1]->members[0], rh->faces[0]);
    EXPECT_EQ(c.selectionGroups[2]->members[0], rh);
    EXPECT_STREQ(c.selectionGroups[2]->name.text(), "objects");
}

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
    std::vector<size_t> boundaries;
    std::vector<Chunk> top;
    ASSERT_TRUE(walkChunks(bytes, 0, bytes.size(), top));
    for (const Chunk& ch : top)
        boundaries.push_back(ch.payload + ch.length);
    for (size_t cut = 1; cut < bytes.size(); cut += 7) {
        const std::vector<unsigned char> part(bytes.begin(), bytes.begin() + long(cut));
        SceneContents c;
        String reason;
        const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(read(part, c, reason), atBoundary) << "cut at " << cut;
        if (!atBoundary)
            EXPECT_STREQ(reason.text(), "The file is damaged");
    }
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
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    Bytes flipped = head();
    flipped.chunk("MATR", Bytes().i32(1));
    flipped.b[flipped.b.size() - 5] = 0xFF; // length high byte
    Bytes longSub = head();
    longSub.chunk("SHAP", Bytes().chunk("VRTS", Bytes().f32(1).f32(2).f32(3)));
    longSub.b[12 + 8 + 4] = 200; // VRTS length past its SHAP
    Bytes longString = head();
    longString.chunk("LGHT", Bytes().chunk("SNAM", Bytes()));
    longString.chunk("MATR", Bytes().i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0)
                                 .i32(0).i32(0).i32(0).i32(0).i32(1).i32(1000));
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
    for (Case k : {Case{2, 0}, Case{3, 1}, Case{-1, 1}}) {
        window.messages.clear();
        Bytes file = head(k.version);
        file.chunk("HEAD", Bytes().i32(k.version));
        SceneContents c;
        String reason;
        EXPECT_TRUE(read(file.b, c, reason));
        ASSERT_EQ(window.messages.size(), k.messages) << k.version;
        if (k.messages)
            EXPECT_EQ(window.messages[0], warning);
    }
}

TEST_F(ZrbReader, HostileNumbersNeverLandOutsideTheLists)
{
    // bad vertex numbers, self edges, repeated corners, one-sided mirrors,
    // out-of-range materials and NaN positions
    Bytes verts;
    verts.f32(std::nanf("")).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(1).f32(1).f32(0);
    Bytes payload;
    payload.chunk("VRTS", verts)
        .chunk("VMIR", Bytes().i32(0).i32(1).i32(2).i32(-7))
        .chunk("EDGS", Bytes().i32(0).i32(0).i32(0).i32(1).i32(9).i32(1))
        .chunk("FACS", Bytes().i32(3).i32(0).i32(1).i32(4).i32(4).i32(0).i32(1).i32(1).i32(2).i32(-3).i32(3).i32(1)
                           .i32(3).i32(2).i32(3).i32(5).i32(0).i32(1))
        .chunk("FMIR", Bytes().i32(0).i32(1).i32(-1).i32(0))
        .chunk("ECRS", Bytes().i32(1).i32(99).i32(-1))
        .chunk("FAMA", Bytes().i32(0).i32(9).i32(7).i32(0))
        .chunk("FTVS", Bytes().i32(55).i32(1).f32(0.5f).f32(0.5f))
        .chunk("DISP", Bytes().chunk("DISL", Bytes().i32(7)).chunk("DISL", Bytes().i32(1).i32(100000).f32(1).f32(1).f32(1)))
        .chunk("DINF", Bytes().i32(99).i32(0));
    Bytes file = head();
    file.chunk("SHAP", payload);
    file.chunk("INST", Bytes().chunk("INSI", Bytes().i32(5)));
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
        EXPECT_EQ(s->faces[i]->material, defaultMaterial);
        EXPECT_EQ(s->faces[i]->mirror, nullptr);
    }
    EXPECT_EQ(s->faces.count, 2);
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
    file.chunk("MATR", Bytes().f32(0.5f)); // shorter than its fields
    const Bytes shape = triangleShape(Bytes().chunk("DINF", Bytes().i32(4).i32(0)));
    file.b.insert(file.b.end(), shape.b.begin(), shape.b.end());
    file.chunk("TEXP", Bytes().chunk("VRTS", Bytes()));
    file.chunk("GRPS", Bytes()
                           .chunk("SGRP", Bytes().i32(0)).counted("empty")
                           .chunk("SGRP", Bytes().i32(1).i32(2)).counted("shape")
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
    EXPECT_TRUE(s->display & DisplayFlags::Textured);
    EXPECT_FALSE(s->flags & ElementFlags::Hidden);
    ASSERT_EQ(c.selectionGroups.count, 1);
    EXPECT_STREQ(c.selectionGroups[0]->name.text(), "shape");
    EXPECT_EQ(c.selectionGroups[0]->members.count, 1);
    EXPECT_EQ(c.selectionGroups[0]->members[0], s);
}

TEST_F(ZrbReader, ImportThroughTheRegistryAddsOnlyAfterSuccess)
{
    buildFixture();
    const std::vector<unsigned char> bytes = save();
    const int32_t before = scene->objectManager->allShapes.count;
    {
        std::ofstream out(path("cut.zrb"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size() / 2));
    }
    String reason;
    EXPECT_FALSE(importFile(String(path("cut.zrb").c_str()), *scene, &reason));
    EXPECT_EQ(scene->objectManager->allShapes.count, before);
    EXPECT_TRUE(importFile(String(path("s.zrb").c_str()), *scene, &reason)) << reason.text();
    EXPECT_GT(scene->objectManager->allShapes.count, before);
}

} // namespace

namespace {

TEST_F(ZrbReader, WritingWhatWasReadGivesTheSameBytes)
{
    buildFixture();
    const std::vector<unsigned char> bytes = save();
    SceneContents c;
    String reason;
    ASSERT_TRUE(read(bytes, c, reason)) << reason.text();

    Scene other(&window);
    other.applicationManager->buildOptionTable();
    other.startUp();
    other.objectManager->materials.clear();
    c.joinInto(other);
    EXPECT_TRUE(writeZrbScene(String(path("again.zrb").c_str()), other, false));
    const std::vector<unsigned char> again = readBytes(path("again.zrb"));
    EXPECT_EQ(again.size(), bytes.size());
    size_t first = 0;
    while (first < again.size() && first < bytes.size() && again[first] == bytes[first])
        ++first;
    EXPECT_EQ(first, bytes.size()) << "first difference at byte " << first;
    for (int32_t i = 0; i < other.objectManager->materials.count; ++i)
        madeMaterials.push_back(other.objectManager->materials[i]);
    Array<SelectionGroup*>& groups = other.objectManager->selectionGroups;
    for (int32_t i = 0; i < groups.count; ++i)
        delete groups[i];
    groups.clear();
}

} // namespace
