// The ASCII scene reader: round trips through the writer, the record rules
// on hand-written files, and damaged or hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "io/ZraSceneReader.h"
#include "io/ZrbSceneReader.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewCamera.h"
#include "tests/io/ZraTestScenes.h"
#include "tests/io/ZrbTestSupport.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Equal within the six significant digits the text keeps.
::testing::AssertionResult near6(float a, float b)
{
    // The tolerance is absolute up to size 1 and relative above it. 1234567 kept as 1.23457e+06 is
    // off by 3, well inside the 12.3 allowed at that size. A NaN on either side makes the
    // comparison false, so it counts as a difference.
    if (std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b;
}

// The counts are asserted before the loops because both meshes are indexed with the same numbers.
// A failed ASSERT leaves only this helper, so the calling test goes on with its next check.
void expectSameMesh(const Shape* a, const Shape* b)
{
    ASSERT_EQ(a->vertices.count, b->vertices.count);
    ASSERT_EQ(a->edges.count, b->edges.count);
    ASSERT_EQ(a->faces.count, b->faces.count);
    EXPECT_STREQ(a->name.text(), b->name.text());
    for (int32_t i = 0; i < a->vertices.count; ++i) {
        EXPECT_TRUE(near6(a->vertices[i]->x, b->vertices[i]->x)) << "vertex " << i;
        EXPECT_TRUE(near6(a->vertices[i]->y, b->vertices[i]->y)) << "vertex " << i;
        EXPECT_TRUE(near6(a->vertices[i]->z, b->vertices[i]->z)) << "vertex " << i;
        // Only the presence of a vertex mirror is compared here, not which vertex it names.
        EXPECT_EQ(a->vertices[i]->mirror != nullptr, b->vertices[i]->mirror != nullptr) << "vertex " << i;
    }
    // Masking keeps just the two edge marks under test; other flag bits may differ between the two
    // meshes without failing.
    const uint16_t edgeBits = ElementFlags::Crease | ElementFlags::Seam;
    for (int32_t i = 0; i < a->edges.count; ++i) {
        EXPECT_EQ(a->edges[i]->start->index, b->edges[i]->start->index) << "edge " << i;
        EXPECT_EQ(a->edges[i]->flags & edgeBits, b->edges[i]->flags & edgeBits) << "edge " << i;
    }
    for (int32_t i = 0; i < a->faces.count; ++i) {
        const Face* fa = a->faces[i];
        const Face* fb = b->faces[i];
        ASSERT_EQ(fa->corners.count, fb->corners.count) << "face " << i;
        EXPECT_EQ(fa->holes.count, fb->holes.count) << "face " << i;
        // The meshes come from separate reads, so pointers can't be compared across them. Mirrors
        // are matched by index, with -1 standing for no mirror.
        EXPECT_EQ(fa->mirror ? fa->mirror->index : -1, fb->mirror ? fb->mirror->index : -1) << "face " << i;
        // defaultMaterial is one object shared by both reads, so comparing pointers is enough for
        // it. Other materials are separate objects per read and are matched by name below.
        EXPECT_EQ(fa->material == defaultMaterial, fb->material == defaultMaterial) << "face " << i;
        if (fa->material != defaultMaterial && fb->material != defaultMaterial) {
            EXPECT_STREQ(fa->material->name.text(), fb->material->name.text()) << "face " << i;
        }
        for (int32_t c = 0; c < fa->corners.count; ++c) {
            EXPECT_EQ(fa->corners[c].vertex->index, fb->corners[c].vertex->index) << "face " << i;
            EXPECT_TRUE(near6(fa->corners[c].u, fb->corners[c].u)) << "face " << i;
            EXPECT_TRUE(near6(fa->corners[c].v, fb->corners[c].v)) << "face " << i;
        }
    }
}

// Two reads of the same scene hold the same objects, materials and groups.
void expectSameContents(const SceneContents& a, const SceneContents& b)
{
    ASSERT_EQ(a.materials.count, b.materials.count);
    for (int32_t i = 0; i < a.materials.count; ++i) {
        EXPECT_STREQ(a.materials[i]->name.text(), b.materials[i]->name.text());
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(near6(a.materials[i]->diffuse[k], b.materials[i]->diffuse[k]));
    }
    // objects by kind, each kind in file order (the two formats order the
    // kinds differently)
    ASSERT_EQ(a.shapes.count, b.shapes.count);
    // Sorts by kind while keeping file order inside a kind: light, shape, instance becomes shape,
    // instance, light. The same place in two such lists then means the same object, even when the
    // files order the kinds differently.
    const auto byKind = [](const SceneContents& c) {
        std::vector<const Shape*> list;
        for (int kind : {ShapeKind::Shape, ShapeKind::TextureProxy, ShapeKind::Instance, ShapeKind::Light})
            for (int32_t i = 0; i < c.shapes.count; ++i)
                if (c.shapes[i]->shapeKind() == kind)
                    list.push_back(c.shapes[i]);
        return list;
    };
    const std::vector<const Shape*> listA = byKind(a);
    const std::vector<const Shape*> listB = byKind(b);
    // Turns a pointer into its place in the sorted list, so references can be compared between two
    // reads. A null or foreign pointer gives the list's size, which means two missing references
    // compare as equal.
    auto positionIn = [](const std::vector<const Shape*>& list, const Shape* s) {
        return std::find(list.begin(), list.end(), s) - list.begin();
    };
    for (size_t i = 0; i < listA.size(); ++i) {
        SCOPED_TRACE(i);
        const Shape* sa = listA[i];
        const Shape* sb = listB[i];
        // This must stay an ASSERT: the casts below take the kind from sa and apply it to sb as
        // well.
        ASSERT_EQ(sa->shapeKind(), sb->shapeKind());
        EXPECT_STREQ(sa->name.text(), sb->name.text());
        for (const auto& axes :
             {std::make_pair(&sa->axisOrigin, &sb->axisOrigin), std::make_pair(&sa->axisY, &sb->axisY)})
            EXPECT_TRUE(near6(axes.first->x, axes.second->x) && near6(axes.first->y, axes.second->y) &&
                        near6(axes.first->z, axes.second->z));
        const int kind = sa->shapeKind();
        if (kind == ShapeKind::Shape || kind == ShapeKind::TextureProxy) {
            expectSameMesh(sa, sb);
            // The objects are held as const here, so the const is cast away just to ask for the
            // displacements.
            EXPECT_EQ(const_cast<Shape*>(sa)->hasDisplacements(), const_cast<Shape*>(sb)->hasDisplacements());
            EXPECT_EQ(sa->subdivision.currentLevel, sb->subdivision.currentLevel);
        }
        if (kind == ShapeKind::Instance) {
            const auto* ia = static_cast<const ShapeInstance*>(sa);
            const auto* ib = static_cast<const ShapeInstance*>(sb);
            EXPECT_EQ(positionIn(listA, ia->master), positionIn(listB, ib->master));
            for (int k = 0; k < 16; ++k)
                EXPECT_TRUE(near6(ia->scaleMatrix[k], ib->scaleMatrix[k]));
        }
        if (kind == ShapeKind::Light) {
            const auto* la = static_cast<const Light*>(sa);
            const auto* lb = static_cast<const Light*>(sb);
            EXPECT_EQ(la->lightType, lb->lightType);
            EXPECT_TRUE(near6(la->spotCutoff, lb->spotCutoff));
            EXPECT_TRUE(near6(la->axisOrigin.y, lb->axisOrigin.y));
        }
        if (kind == ShapeKind::TextureProxy) {
            EXPECT_EQ(positionIn(listA, static_cast<const TextureProxy*>(sa)->sourceShape),
                      positionIn(listB, static_cast<const TextureProxy*>(sb)->sourceShape));
        }
    }
    ASSERT_EQ(a.selectionGroups.count, b.selectionGroups.count);
    for (int32_t i = 0; i < a.selectionGroups.count; ++i) {
        EXPECT_STREQ(a.selectionGroups[i]->name.text(), b.selectionGroups[i]->name.text());
        // Groups are matched by name and member count; which members they hold is left to the
        // tests with hand-written files.
        EXPECT_EQ(a.selectionGroups[i]->members.count, b.selectionGroups[i]->members.count);
    }
}

// Fixture for parsing text held in memory. Its helpers form a chain: read parses, readGood adds
// the checks for accepted text, and writeOther turns the parsed contents back into text for
// comparison.
class ZraReader : public ZraSceneTest
{
protected:
    // The path x.zra is not written by this helper. It tells the reader which folder the text
    // belongs to, against which a relative name such as "ref.png" is resolved.
    bool read(const std::string& text, SceneContents& contents, String& reason)
    {
        return readZraSceneBytes(text.data(), text.size(), String(path("x.zra").c_str()), *scene, contents, reason);
    }
    // Reads text that must be accepted; every mesh read must be sound.
    void readGood(const std::string& text, SceneContents& contents)
    {
        String reason;
        // A failure here returns from readGood alone. Tests therefore assert the counts they need
        // before indexing into contents.
        ASSERT_TRUE(read(text, contents, reason)) << reason.text();
        for (int32_t i = 0; i < contents.shapes.count; ++i) {
            Shape* s = contents.shapes[i];
            if (s->shapeKind() == ShapeKind::Shape || s->shapeKind() == ShapeKind::TextureProxy) {
                EXPECT_TRUE(checkTopology(*s)) << "shape " << i;
            }
        }
    }
    // Joins contents into a second started scene, writes that as zra and
    // returns the text.
    std::string writeOther(SceneContents& contents)
    {
        Scene other(&window);
        other.applicationManager->buildOptionTable();
        other.startUp();
        // Drops the materials the started scene already has, so that the text written below holds
        // those of contents and no others.
        other.objectManager->materials.clear();
        contents.joinInto(other);
        EXPECT_TRUE(writeZraScene(String(path("again.zra").c_str()), other, false));
        // The materials are noted in madeMaterials because other goes out of scope when this
        // function returns.
        for (int32_t i = 0; i < other.objectManager->materials.count; ++i)
            madeMaterials.push_back(other.objectManager->materials[i]);
        // The groups are deleted by hand and the list is cleared afterwards, so that other is not
        // left holding pointers to deleted groups when it is destroyed.
        Array<SelectionGroup*>& groups = other.objectManager->selectionGroups;
        for (int32_t i = 0; i < groups.count; ++i)
            delete groups[i];
        groups.clear();
        return readWholeFile(path("again.zra"));
    }
};

// A triangle shape block with extra records before its end.
std::string triangle(const std::string& extra = "")
{
    return "-Shape\n-vert 0 0 0\n-vert 1 0 0\n-vert 0 1 0\n-edge 0 1\n-edge 1 2\n-edge 2 0\n"
           "-face 3 0 0 0 0 1 1 0 0 2 2 0 0 \n" +
           extra + "-endShape\n";
}

TEST_F(ZraReader, RoundTripOfTheFixtureScene)
{
    // The same scene is saved in both formats and both files are read back, so the binary reader
    // serves as the reference for the text reader. The checks after the comparison use fixed
    // values, which would also catch a mistake shared by both formats.
    buildFixture();
    const std::string text = saveText();
    SceneContents fromText;
    readGood(text, fromText);

    // what was written equals what the binary reader reads of the same scene
    ASSERT_TRUE(writeZrbScene(String(path("s.zrb").c_str()), *scene, false));
    SceneContents fromBinary;
    String reason;
    ASSERT_TRUE(readZrbScene(String(path("s.zrb").c_str()), *scene, fromBinary, reason)) << reason.text();
    expectSameContents(fromText, fromBinary);

    Shape* cube = ZrbSceneTest::ofKind(fromText, ShapeKind::Shape);
    ASSERT_TRUE(cube);
    // The name ends in a byte outside ASCII, which must come through the text unchanged.
    EXPECT_STREQ(cube->name.text(), "Cube\xE9");
    EXPECT_FLOAT_EQ(fromText.materials[0]->shininess, 31.7f);
    EXPECT_EQ(cube->subdivision.currentLevel, 2);
    EXPECT_TRUE(cube->hasDisplacements());
    auto* proxy = static_cast<TextureProxy*>(ZrbSceneTest::ofKind(fromText, ShapeKind::TextureProxy));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->sourceShape, cube);
    EXPECT_EQ(proxy->faceLinks.count, 1);
    EXPECT_NEAR(proxy->vertices[1]->y, 1.0f, 1e-6);
}

TEST_F(ZraReader, WritingWhatWasReadGivesTheSameText)
{
    // Compares whole texts, so record order, spacing and number format must all survive a read
    // followed by a write. That works only if no value loses digits in the first save, hence the
    // chosen texture coordinates.
    Shape* cube = buildFixture();
    // texture coordinates in 1/64 steps, which six digits hold exactly
    // (face 2 shows the proxy's)
    for (int32_t i = 0; i < cube->faces.count; ++i)
        for (int32_t c = 0; c < cube->faces[i]->corners.count && i != 2; ++c) {
            // The largest value, on face 5 and corner 3, is 23 / 64 = 0.359375, which uses exactly
            // six digits.
            cube->faces[i]->corners[c].u = float(i * 4 + c) / 64.0f;
            cube->faces[i]->corners[c].v = float(c) / 64.0f;
        }
    const std::string text = saveText();
    SceneContents contents;
    readGood(text, contents);
    EXPECT_EQ(writeOther(contents), text);
}

TEST_F(ZraReader, SmallSceneRoundTrip)
{
    buildSmallScene();
    const std::string text = saveText();
    SceneContents contents;
    readGood(text, contents);
    // the last group has no kind: its "-endGrp" alone makes none
    ASSERT_EQ(contents.selectionGroups.count, 4);
    EXPECT_EQ(contents.selectionGroups[0]->members.count, 2);
    EXPECT_EQ(contents.selectionGroups[3]->members.count, 2);
    // The group without a kind is the last one and is written as a lone "-endGrp". Reading drops
    // it, so the second text is short by that one line, which is added back here.
    EXPECT_EQ(writeOther(contents) + "-endGrp\n", text);
}

TEST_F(ZraReader, VersionRecords)
{
    const char* warning = "This file was created in a newer version of Zarn and may not load properly.";
    struct Case {
        const char* text;
        size_t messages;
    };
    // Versions 1.0 and 2 pass silently. Version 3 brings the warning, and the repeated record
    // shows that it appears once per read rather than once per record.
    for (Case k : {Case{"-Version 1.0\n", 0}, Case{"-Version 2\n", 0}, Case{"-Version 3\n-Version 3\n", 1}}) {
        // The window is shared by the cases, so messages from the case before would be counted
        // again.
        window.messages.clear();
        SceneContents c;
        readGood(k.text, c);
        // Counts can't be negative, so a sum of 0 means that all three lists are empty.
        EXPECT_EQ(c.shapes.count + c.materials.count + c.selectionGroups.count, 0);
        ASSERT_EQ(window.messages.size(), k.messages) << k.text;
        if (k.messages) {
            EXPECT_EQ(window.messages[0], warning);
        }
    }
}

TEST_F(ZraReader, NamesAndMaterials)
{
    SceneContents c;
    readGood("-Version 1.0\n-Mat \n-name \"Material0\"\n-endMat\n-Mat \n-name \"Red\"\n-dif 1 0 0 1\n-endMat\n"
             "-Shape\n-snam \"say \"hi\" there\"\n-vert 0 0 0\n-vert 1 0 0\n-vert 0 1 0\n-edge 0 1\n-edge 1 2\n"
             "-edge 2 0\n-setmat 0\n-face 3 0 0 0 0 1 1 0 0 2 2 0 0 \n-setmat 1\n-face 3 0 0 0 0 2 1 0 0 1 2 0 0 \n"
             "-setmat 7\n-face 3 1 0 0 0 2 1 0 0 0 2 0 0 \n-endShape\n",
             c);
    // The "Material0" block adds nothing to the list but still uses up number 0. "-setmat 1"
    // therefore means Red, at place 0 of the list, while "-setmat 0" and the unused number 7 both
    // give the default material.
    ASSERT_EQ(c.materials.count, 1);
    EXPECT_STREQ(c.materials[0]->name.text(), "Red");
    ASSERT_EQ(c.shapes.count, 1);
    Shape* s = c.shapes[0];
    EXPECT_STREQ(s->name.text(), "say "); // the rest of the name is skipped as words
    ASSERT_EQ(s->faces.count, 3);
    EXPECT_EQ(s->faces[0]->material, defaultMaterial);
    EXPECT_EQ(s->faces[1]->material, c.materials[0]);
    EXPECT_EQ(s->faces[2]->material, defaultMaterial);
}

TEST_F(ZraReader, LongWordsAndStrings)
{
    // a word past 2047 characters is one unknown word; a quoted text past
    // 2047 characters, or one opening past 2048, reads as empty and reading
    // goes on where it stopped
    const std::string longWord(3000, 'x');
    // 2048 characters are one more than a quoted text may hold; the third material's 2047 are the
    // longest that is kept.
    const std::string longName = "\"" + std::string(2048, 'n') + "\"";
    const std::string lateQuote = std::string(2048, ' ') + "\"late\"";
    SceneContents c;
    readGood("-Version 1.0\n" + longWord + "\n-Mat \n-name " + longName + "\n-endMat\n-Mat \n-name " + lateQuote +
                 "\n-endMat\n-Mat \n-name \"" + std::string(2047, 'k') + "\"\n-endMat\n",
             c);
    // Three materials show that reading picked up again correctly after the long word and after
    // both oversized names.
    ASSERT_EQ(c.materials.count, 3);
    EXPECT_STREQ(c.materials[0]->name.text(), "");
    EXPECT_STREQ(c.materials[1]->name.text(), "");
    EXPECT_EQ(c.materials[2]->name.length(), 2047);
}

TEST_F(ZraReader, CornersThatNameNothingAreLeftOut)
{
    SceneContents c;
    // the first face loses its corner on edge 9 and keeps three; the second
    // keeps two and is dropped, so the third takes number 1
    readGood("-Version 1.0\n-Shape\n-vert 0 0 0\n-vert 1 0 0\n-vert 1 1 0\n-vert 0 1 0\n"
             "-edge 0 1\n-edge 1 2\n-edge 2 3\n-edge 3 0\n-edge 0 2\n-edge 9 0\n-edge 2 2\n"
             "-face 4 0 0 0 0 1 9 0 0 2 2 0 0 3 3 0 0 \n"
             "-face 3 0 4 0 0 2 -1 0 0 3 6 0 0 \n"
             "-face 3 0 4 0 0 2 1 0 0 1 0 0 0 \n-fhid\n-mfac 0 1\n-mfac 1 0\n-creas 3 -1 4 77\n-endShape\n",
             c);
    // Edge records 5 and 6 are dropped, as one names vertex 9 and the other joins vertex 2 to
    // itself. They come last, so edges 0 to 4 keep their numbers.
    ASSERT_EQ(c.shapes.count, 1);
    Shape* s = c.shapes[0];
    ASSERT_EQ(s->faces.count, 2);
    EXPECT_EQ(s->faces[0]->corners.count, 3);
    // "-fhid" marks the face read just before it, which is the third record but face 1 in the
    // list.
    EXPECT_TRUE(s->faces[1]->flags & ElementFlags::Hidden);
    EXPECT_EQ(s->faces[0]->mirror, s->faces[1]); // the numbers after the dropped face
    EXPECT_EQ(s->edges.count, 5);                // "-edge 9 0" and "-edge 2 2" are dropped
    // "-creas 3 -1 4 77" announces three edge numbers. -1 and 77 name no edge and are passed over,
    // while edge 4 between them is still marked.
    EXPECT_TRUE(s->edges[4]->flags & ElementFlags::Crease);
}

TEST_F(ZraReader, InstancesAndTheirReferences)
{
    SceneContents c;
    readGood("-Version 1.0\n" + triangle() +
                 "-Inst\n-snam \"A\"\n-snum 0\n -mtx 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n-endInst\n"
                 "-Inst\n-snum 1\n -mtx 2 0 nan 0 0 1 0 0 0 0 1 0 0 0 0 1\n-endInst\n"
                 "-Inst\n-snum 1\n -mtx -1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n-ihid\n-endInst\n"
                 "-Inst\n-snum 9\n-endInst\n-Inst\n-snum 4\n-endInst\n",
             c);
    // The triangle is object 0 and the first three instances are 1 to 3. The last two blocks name
    // 9 and 4, neither of them an object read earlier, so they make nothing.
    ASSERT_EQ(c.shapes.count, 4);
    for (int32_t i = 1; i < 4; ++i) {
        auto* instance = static_cast<ShapeInstance*>(c.shapes[i]);
        ASSERT_EQ(instance->shapeKind(), ShapeKind::Instance);
        EXPECT_EQ(instance->master, c.shapes[0]); // an instance of an instance shows its master
        // These blocks have no "-axis" record, so the upright axis is the one an instance starts
        // with.
        EXPECT_EQ(instance->axisY.y, 1.0f);
    }
    auto* zeros = static_cast<ShapeInstance*>(c.shapes[1]);
    auto* nan = static_cast<ShapeInstance*>(c.shapes[2]);
    auto* mirrored = static_cast<ShapeInstance*>(c.shapes[3]);
    EXPECT_STREQ(zeros->name.text(), "A");
    for (int k = 0; k < 16; ++k) {
        // k % 5 == 0 picks places 0, 5, 10 and 15, the diagonal. A matrix of zeros and one holding
        // a NaN are both replaced as a whole by the identity: in the second, the 2 at place 0 is
        // gone as well.
        EXPECT_EQ(zeros->scaleMatrix[k], k % 5 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(nan->scaleMatrix[k], k % 5 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_FALSE(nan->scaled);
    // A negative scale is a valid mirroring and must be kept, unlike the two matrices above.
    EXPECT_EQ(mirrored->scaleMatrix[0], -1.0f);
    EXPECT_TRUE(mirrored->scaled);
    EXPECT_TRUE(mirrored->flags & ElementFlags::Hidden);
}

TEST_F(ZraReader, ProxiesNeedAnEarlierPlainShape)
{
    const std::string proxy = "-Texshape\n-vert 0 0 0\n-vert 1 0 0\n-vert 0 1 0\n-edge 0 1\n-edge 1 2\n-edge 2 0\n"
                              "-face 3 0 0 0 0 1 1 0 0 2 2 0 0 \n-texp %\n-texf 0 0\n-texf 0 5\n-endShape\n";
    // Puts the source number where the '%' stands, in a copy, so the template can be used three
    // times.
    auto withSource = [&](const char* n) { return std::string(proxy).replace(proxy.find('%'), 1, n); };
    SceneContents c;
    // a proxy naming a later object and one naming a light make no object;
    // the third names the triangle, object 1
    readGood("-Version 1.0\n-Light\n-endLight\n" + withSource("1") + triangle() + withSource("0") + withSource("1") +
                 "-Sgrp\n-mem 2\n-mem 1\n-endGrp\n",
             c);
    ASSERT_EQ(c.shapes.count, 3);
    auto* texture = static_cast<TextureProxy*>(c.shapes[2]);
    ASSERT_EQ(texture->shapeKind(), ShapeKind::TextureProxy);
    // A refused proxy takes no object number. The light is 0, the first proxy makes nothing, the
    // triangle becomes 1 and the last proxy 2, which are also the numbers the group's "-mem"
    // records use.
    EXPECT_EQ(texture->sourceShape, c.shapes[1]);
    // "-texf 0 5" is ignored because neither the proxy nor the triangle has a face 5.
    EXPECT_EQ(texture->faceLinks.count, 1);
    // file values (X, Y, Z) map back to (X / 10 + 0.5, 0.5 - Z / 10, Y / 10)
    EXPECT_FLOAT_EQ(texture->vertices[1]->x, 0.6f);
    // The file has this vertex at (1, 0, 0), so x is 1 / 10 + 0.5 = 0.6 and y is 0.5 - 0 / 10 =
    // 0.5.
    EXPECT_FLOAT_EQ(texture->vertices[1]->y, 0.5f);
    ASSERT_EQ(c.selectionGroups.count, 1);
    EXPECT_EQ(c.selectionGroups[0]->members.count, 2);
}

TEST_F(ZraReader, SubdivisionLevelAndPartialMarks)
{
    struct Case {
        const char* extra;
        int level;
        bool marked;
    };
    // Partial marks win over "-subl", whichever comes first: with any of them present the level
    // stays 0. In the last case edge -5 is skipped and edge 0 alone is enough. Its marked field is
    // false because that field is about faces.
    for (Case k : {Case{"-subl 2\n", 2, false}, Case{"-subl 2\n-psubf 1 0\n", 0, true},
                   Case{"-psube 2 0 -5\n-subl 2\n", 0, false}}) {
        SCOPED_TRACE(k.extra);
        SceneContents c;
        readGood("-Version 1.0\n" + triangle(k.extra), c);
        ASSERT_EQ(c.shapes.count, 1);
        EXPECT_EQ(c.shapes[0]->subdivision.currentLevel, k.level);
        if (k.marked) {
            EXPECT_TRUE(c.shapes[0]->faces[0]->flags & ElementFlags::Subdivided);
        }
    }
}

TEST_F(ZraReader, SeamRecordsMarkQuietly)
{
    SceneContents c;
    ::testing::internal::CaptureStdout();
    // "-tseam 1 2" is a count of one followed by edge 2. The seam shows up on the edge and on the
    // shape as a whole.
    readGood("-Version 1.0\n" + triangle("-tseam 1 2\n"), c);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(c.shapes.count, 1);
    EXPECT_TRUE(c.shapes[0]->flags & ElementFlags::Seam);
    EXPECT_TRUE(c.shapes[0]->edges[2]->flags & ElementFlags::Seam);
}

TEST_F(ZraReader, DisplacementLevelsRiseFromOne)
{
    SceneContents c;
    // A "-disl" record is a level, a count, then vertex number and x, y, z per entry. Levels must
    // rise from 1, so level 0, the repeated level 1 and level 99 are passed over, and "-Disp 3"
    // names no object.
    readGood("-Version 1.0\n" + triangle() +
                 "-Disp 0\n-disl 0 1 0 5 5 5 \n-disl 1 1 0 0 0.5 0 \n-disl 1 1 0 9 9 9 \n-disl 99 0 \n-endDisp\n"
                 "-Disp 3\n-disl 1 1 0 7 7 7 \n-endDisp\n",
             c);
    ASSERT_EQ(c.shapes.count, 1);
    Shape* s = c.shapes[0];
    EXPECT_EQ(s->vertices[0]->x, 0.0f); // level 0 entries never move the base
    EXPECT_EQ(s->subdivision.currentLevel, 1);
    EXPECT_TRUE(s->hasDisplacements());
    int32_t displaced = 0;
    const Array<Vertex*>& level = s->subdivision.levels[1]->mesh->vertices;
    // Counting the displaced vertices shows that one entry alone took effect, and its value of 0.5
    // that it came from the first level 1 record and not from the repeat with 9.
    for (int32_t i = 0; i < level.count; ++i)
        if (const Vertex* v = level[i]; v->displacement && v->displacement->y != 0.0f) {
            ++displaced;
            EXPECT_EQ(v->displacement->y, 0.5f);
        }
    EXPECT_EQ(displaced, 1);
}

TEST_F(ZraReader, BlanksBetweenFieldsCarryNoMeaning)
{
    SceneContents tidy;
    SceneContents loose;
    readGood("-Version 1.0\n" + triangle("-axis 1 2 3 1 0 0 0 1 0 0 0 1\n"), tidy);
    // Tabs, carriage returns and line feeds stand between fields, several records share a line,
    // and the text ends right after "-endShape" with no line feed.
    readGood("\t-Version\n\n1.0 -Shape -vert 0\t0 0 -vert 1 0\r\n0\n-vert 0 1 0 -edge 0 1 -edge 1 2 -edge 2 0 -face\n3"
             "  0 0 0 0\t1 1 0 0 2 2 0 0 -axis 1 2\n3 1 0 0 0 1 0 0 0 1 -endShape",
             loose);
    ASSERT_EQ(loose.shapes.count, 1);
    expectSameContents(tidy, loose);
    // Comparing the two reads would also pass if both had missed the "-axis" record, so one of its
    // values is checked directly.
    EXPECT_EQ(loose.shapes[0]->axisOrigin.z, 3.0f);
}

TEST_F(ZraReader, ViewReferenceImagesWaitForTheHandOver)
{
    // The file has to exist for its record to be kept, but reading does not decode it, so any
    // bytes will do.
    writeWholeFile(path("ref.png"), "not really an image");
    SceneContents c;
    readGood("-Version 1.0\n-camimg per \"ref.png\" 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"
             "-camimg top \"gone.png\" 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"
             "-camimg xyz \"ref.png\" 1 2 \n",
             c);
    // Of the three records, the second names a file that doesn't exist and the third a view that
    // isn't known. Both are skipped without refusing the scene.
    ASSERT_EQ(c.referenceImages.size(), 1u);
    EXPECT_EQ(c.referenceImages[0].viewKind, ViewKind::Perspective);
    EXPECT_FALSE(c.referenceImages[0].withPlane);
    EXPECT_EQ(std::string(c.referenceImages[0].path.text()), path("ref.png"));
}

TEST_F(ZraReader, DamagedFilesAreRefused)
{
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // The lambda is called on the spot so that the bytes can be const. It uses EXPECT because an
    // ASSERT can't be used in a function that returns a value.
    const std::vector<unsigned char> binary = [&] {
        addCube();
        EXPECT_TRUE(writeZrbScene(String(path("b.zrb").c_str()), *scene, false));
        return readBytes(path("b.zrb"));
    }();
    const std::vector<Case> cases = {
        {"empty", "", "Not a Zarn file"},
        {"no version", "-Shape\n-endShape\n", "Not a Zarn file"},
        {"binary", std::string(binary.begin(), binary.end()), "Not a Zarn file"},
        {"bad number", "-Version 1.0\n-Shape\n-vert 0 x 0\n-endShape\n", "The file is damaged at line 3, in \"-vert\""},
        {"count past the words", "-Version 1.0\n" + triangle("-creas 5 0 1\n"),
         "The file is damaged at line 10, in \"-creas\""},
        {"ends in a block", "-Version 1.0\n-Light\n-snam \"L\"\n", "The file is damaged at line 2, in \"-Light\""},
        {"ends in a string", "-Version 1.0\n-Mat \n-name \"abc", "The file is damaged at line 3, in \"-name\""},
        {"ends in a keyword", "-Version 1.0\n-Lig", "The file is damaged at line 2, in \"-Lig\""},
        {"huge integer", "-Version 1.0\n-Disp 99999999999\n", "The file is damaged at line 2, in \"-Disp\""},
    };
    for (const Case& k : cases) {
        SceneContents c;
        String reason;
        EXPECT_FALSE(read(k.text, c, reason)) << k.what;
        EXPECT_STREQ(reason.text(), k.reason) << k.what;
    }
}

TEST_F(ZraReader, EveryCutInsideABlockIsRefusedAndBoundaryCutsRead)
{
    buildFixture();
    const std::string text = saveText();
    // the ends of the top-level records: after a closing keyword's line or
    // the version line, with or without its line feed
    std::vector<size_t> boundaries;
    size_t at = 0;
    while (at < text.size()) {
        // The loop relies on the saved text ending in a line feed. Without one, find would return
        // npos, and at would wrap round to 0 and never reach the end.
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.compare(0, 4, "-end") == 0 || line == "-Version 1.0") {
            // For the version line, the line feed is at 12, which makes 12 and 13 both valid
            // lengths to cut at.
            boundaries.push_back(end);
            boundaries.push_back(end + 1);
        }
        at = end + 1;
    }
    // Samples the lengths 1, 8, 15 and so on. A sampled cut must succeed exactly when it falls on
    // a boundary, so both wrong acceptance and wrong refusal fail here. The loop below then tries
    // the boundaries this step size misses.
    for (size_t cut = 1; cut < text.size(); cut += 7) {
        SceneContents c;
        String reason;
        const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(read(text.substr(0, cut), c, reason), atBoundary) << "cut at " << cut;
    }
    for (size_t cut : boundaries) {
        SceneContents c;
        String reason;
        EXPECT_TRUE(read(text.substr(0, cut), c, reason)) << "boundary " << cut << ": " << reason.text();
    }
}

TEST_F(ZraReader, HostileRecordsNeverLandOutsideTheLists)
{
    SceneContents c;
    // These records are well formed but carry values or numbers that make no sense. The text must
    // still be accepted, with the bad parts ignored or replaced, and readGood also checks that the
    // resulting mesh is sound.
    readGood("-Version 1.0\n-Shape\n-vert nan 0 0\n-vert inf -inf 0\n-vert 1 1 0\n-vert 0 1e38 0\n"
             "-mvrt 0 1\n-mvrt 2 2\n-mvrt 3 -7\n-edge 0 1\n-edge 1 2\n-edge 2 3\n-edge 3 0\n-edge 5 1\n"
             "-face 4 0 0 0 0 1 1 nan 0 2 2 0 0 3 3 0 0 \n-hole 3 0 0 0 0 1 1 0 0 2 2 0 0 \n"
             "-face 5 0 0 0 0 0 0 0 0 1 1 0 0 1 1 0 0 0 0 0 0 \n-face -4 \n"
             "-shad 99\n-simir 9\n-subl -3\n-axis 0 0 0 0 0 0 0 0 0 0 0 0\n-mirp nan 0 0 0 0 0 \n"
             "-tseam 2 -1 3\n-psubf 2 0 99\n-setmat -5\n-endShape\n"
             "-Disp 0\n-disl 1 2 -1 1 1 1 99999 1 1 1 \n-disl 1 0 \n-endDisp\n"
             "-Inst\n-snum -1\n-endInst\n-Light\n-ltyp 7\n-ldif nan 1 1 1\n-endLight\n"
             "-Vgrp\n-mem 0 99\n-mem 5 0\n-mem 0 -1\n-endGrp\n-Fgrp\n-mem 1 0\n-endGrp\n-endShape\n-endGrp\n",
             c);
    // The mesh and the light are kept. The instance naming object -1 makes nothing.
    ASSERT_EQ(c.shapes.count, 2);
    Shape* s = c.shapes[0];
    EXPECT_EQ(s->vertices[0]->x, 0.0f);
    EXPECT_EQ(s->vertices[1]->x, 0.0f);
    // "-mvrt 0 1" has no matching "-mvrt 1 0", and a mirror is kept only when both sides agree.
    // Vertex 2 names itself and so agrees with itself.
    EXPECT_EQ(s->vertices[0]->mirror, nullptr); // not mutual
    EXPECT_EQ(s->vertices[2]->mirror, s->vertices[2]);
    ASSERT_EQ(s->faces.count, 1);
    EXPECT_EQ(s->shadeMode(), 0);
    EXPECT_EQ(s->mirroredInstance, nullptr);
    // "-tseam 2 -1 3" lists two edges; -1 is skipped and edge 3 is still marked.
    EXPECT_TRUE(s->edges[3]->flags & ElementFlags::Seam);
    auto* light = static_cast<Light*>(c.shapes[1]);
    EXPECT_EQ(light->diffuse[0], 0.0f);
    ASSERT_EQ(c.selectionGroups.count, 2);
    // The three members name vertex 99, object 5 and vertex -1, none of which exist. In the second
    // group object 1 is the light, which has no faces. The groups themselves stay, only empty.
    EXPECT_EQ(c.selectionGroups[0]->members.count, 0);
    EXPECT_EQ(c.selectionGroups[1]->members.count, 0);
}

TEST_F(ZraReader, ImportAddsOnlyAfterSuccess)
{
    buildFixture();
    const std::string text = saveText(false, "whole.ZRA");
    writeWholeFile(path("cut.zra"), text.substr(0, text.size() / 2));
    const int32_t before = scene->objectManager->allShapes.count;
    // A value other than 0 shows both a reset and an increase by the failed import.
    undo->changeCount = 4;
    String reason;
    EXPECT_FALSE(importFile(String(path("cut.zra").c_str()), *scene, &reason));
    EXPECT_EQ(scene->objectManager->allShapes.count, before);
    EXPECT_EQ(undo->changeCount, 4);
    // The fixed part of the message is 28 characters long. The line number after it depends on
    // where the middle of the text falls, so it isn't compared.
    EXPECT_EQ(std::string(reason.text()).compare(0, 28, "The file is damaged at line "), 0) << reason.text();
    EXPECT_TRUE(importFile(String(path("whole.ZRA").c_str()), *scene, &reason)) << reason.text();
    // Importing adds to the open scene instead of replacing it, so the objects are there twice.
    EXPECT_EQ(scene->objectManager->allShapes.count, 2 * before);
}

TEST_F(ZraReader, OpeningADamagedFileKeepsTheOpenScene)
{
    const std::string current = path("current.zra");
    Shape* kept = addCube();
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    writeWholeFile(path("bad.zra"), "-Version 1.0\n-Shape\n-vert 1 2\n");
    // Stands for an unsaved change after the save above, which a failed open must not clear.
    undo->changeCount = 1;
    window.messageAnswers = {0};
    // Forgets any title set so far, so the check for an empty list below speaks about the failed
    // open alone.
    window.titles.clear();
    EXPECT_FALSE(app->openScene(String(path("bad.zra").c_str()), true));
    EXPECT_EQ(scene->objectManager->modelShapes.count, 1);
    // The same pointer means that the scene was left alone, not emptied and built again.
    EXPECT_EQ(scene->objectManager->allShapes[0], kept);
    EXPECT_EQ(app->currentPath.text(), current);
    EXPECT_TRUE(window.titles.empty());
    EXPECT_EQ(undo->changeCount, 1);
    EXPECT_EQ(lastPopup(), "bad.zra could not be loaded: The file is damaged at line 3, in \"-vert\".");

    // the saved file opens in its place
    undo->changeCount = 0;
    ASSERT_TRUE(app->openScene(String(current.c_str()), true));
    ASSERT_EQ(scene->objectManager->modelShapes.count, 1);
    // Only the address is compared. The shape behind kept belonged to the replaced scene and must
    // not be used any more.
    EXPECT_NE(scene->objectManager->allShapes[0], kept);
}

} // namespace
