// The binary scene writer: golden chunk sizes, the order of a whole scene's
// chunks, selected-only files that name nothing unwritten, failed writes that
// keep the previous file, and saving through the application.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/ZrbSceneWriter.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/commands/ComID.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/undo/URmovePoints.h"
#include "scene/display/ViewCamera.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/io/ZrbTestSupport.h"
#include "tests/io/ZrbSceneFixture.h"

using namespace zarn::test;

namespace {

// Every test here builds a scene through these helpers, writes it to disk and walks the resulting
// bytes chunk by chunk. The expected offsets and lengths are therefore tied to what the helpers
// create: changing a name's length, the proxy's corners or its link changes numbers asserted
// further down. The scene, the application and the temporary folder come from the base fixture.
class ZrbWriter : public ZrbSceneTest
{
protected:
    Light* addLight(const char* name)
    {
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        // Shapes are constructed in place in pool memory and then handed to the object manager, so
        // a test keeps using the returned pointer but never deletes it.
        Light* light = new (ObjectPool<Light>::allocate()) Light(LightType::Spot, Point3D(0, 3, 0), colour);
        light->name = name;
        scene->objectManager->addShape(light);
        return light;
    }
    ShapeInstance* addInstance(Shape* master)
    {
        // The master should already be in the scene: the file refers to it by its object number,
        // which the tests read back from "INSI".
        ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(master, false);
        instance->name = "Inst";
        scene->objectManager->addShape(instance);
        return instance;
    }
    // A one-quad proxy of source linked to its face 2, vertex 1 pinned.
    TextureProxy* addProxy(Shape* source)
    {
        TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
        proxy->sourceShape = source;
        // The first vertex alone has a third coordinate other than 0, so the model-space "VRTS"
        // check on vertex 0 also covers the offset from the source's surface.
        proxy->addVertex(1.0f, 0.0f, 0.2f);
        proxy->addVertex(1.0f, 1.0f, 0.0f);
        proxy->addVertex(0.0f, 1.0f, 0.0f);
        proxy->addVertex(0.0f, 0.0f, 0.0f);
        proxy->addFace(listOf<int>({0, 1, 2, 3}));
        proxy->vertices[1]->flags |= ElementFlags::Pinned;
        // Needs a source with at least three faces. The index 2 comes back as the last value of
        // the "TEXF" record, and the pinned index 1 as the single value of "PINV".
        proxy->addFaceLink(proxy->faces[0], source->faces[2]);
        scene->objectManager->addShape(proxy);
        return proxy;
    }
    std::vector<unsigned char> save(bool selectedOnly = false, const std::string& name = "s.zrb")
    {
        // A failed write is recorded without stopping the test, and the bytes are read back either
        // way. The default name is reused, so a second save in one test replaces the first file.
        EXPECT_TRUE(writeZrbScene(String(path(name).c_str()), *scene, selectedOnly));
        return readBytes(path(name));
    }
    // The group records of a "GRPS" chunk: each sub-chunk is followed by
    // the group's name as a counted string.
    static std::vector<Chunk> groupRecords(const std::vector<unsigned char>& b, const Chunk& grps)
    {
        std::vector<Chunk> records;
        size_t at = grps.payload;
        const size_t end = grps.payload + grps.length;
        // Eight bytes are a tag and a length, the least that can start another record.
        while (at + 8 <= end) {
            std::vector<Chunk> one;
            // The walk is cut to exactly one chunk, because the counted name behind it has no tag
            // and would be misread as the next chunk.
            walkChunks(b, at, at + 8 + u32At(b, at + 4), one);
            records.push_back(one.front());
            at = one.front().payload + one.front().length;
            // Steps over the name: four bytes of count, then that many bytes. For "grp" the count
            // is 6, two bytes a character, so the step is 10; an empty name would still take the
            // four bytes.
            at += 4 + u32At(b, at);
        }
        // Landing exactly on the end proves that no record was cut short and no stray bytes follow
        // the last name.
        EXPECT_EQ(at, end);
        return records;
    }
    static std::vector<Chunk> top(const std::vector<unsigned char>& b)
    {
        std::vector<Chunk> list;
        EXPECT_TRUE(walkChunks(b, 0, b.size(), list));
        return list;
    }
};

TEST_F(ZrbWriter, EmptySceneIsOneHeadChunk)
{
    const auto b = save();
    // Four bytes of tag, the payload length 4 with its low byte first, then a four-byte payload:
    // 12 bytes in all, and not even an empty "GRPS" chunk when there are no groups.
    const std::vector<unsigned char> expected = {'H', 'E', 'A', 'D', 4, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(b, expected);
}

TEST_F(ZrbWriter, GoldenSizes)
{
    addMaterial("Red"); // "MATR": 76 + 2 x 3
    Shape* grid = addCube();
    grid->name = "abc";
    Light* light = addLight("Sun");
    (void)light;
    SelectionGroup* group = new SelectionGroup(SelectionGroup::VertexGroup, Array<Geometry*>(), Array<Shape*>());
    group->name = "grp";
    // Each member becomes a pair of four-byte numbers, the object's number and the vertex's index.
    // Two members give the 16 bytes checked below, with the indices 0 and 5 at payload offsets 4
    // and 12.
    group->addMember(grid->vertices[0]);
    group->addMember(grid->vertices[5]);
    scene->objectManager->addSelectionGroup(group);
    scene->objectManager->addSelectionGroup(new SelectionGroup()); // kind 4: nothing

    const auto b = save();
    const auto list = top(b);
    EXPECT_EQ(tagsOf(list), (std::vector<std::string>{"HEAD", "MATR", "SHAP", "LGHT", "GRPS"}));
    EXPECT_EQ(list[1].length, 76u + 6u);
    EXPECT_EQ(list[3].length, 118u);
    EXPECT_EQ(tagsOf(subChunks(b, list[3])), (std::vector<std::string>{"LNFO", "SNAM"}));
    // the group record: "VGRP" of 16 bytes and the name's 10; nothing for kind 4
    EXPECT_EQ(list[4].length, 34u);
    const auto records = groupRecords(b, list[4]);
    const Chunk& vgrp = records.front();
    EXPECT_EQ(vgrp.tag, "VGRP");
    EXPECT_EQ(vgrp.length, 16u);
    EXPECT_EQ(i32At(b, vgrp.payload + 4), 0);
    EXPECT_EQ(i32At(b, vgrp.payload + 12), 5);

    const auto shape = subChunks(b, list[2]);
    EXPECT_EQ(tagsOf(shape),
              (std::vector<std::string>{"DINF", "PINF", "AXIS", "SNAM", "MIRP", "IMRP", "VRTS", "VMIR", "EDGS", "ECRS",
                                        "TXSM", "FACS", "FAHS", "FTVS", "FMIR", "FAMA"}));
    // In the order of the tags above. The cube's 8 vertices take 12 bytes each and its 12 edges 8
    // each, 96 both times. A "FACS" face is a count and four indices, 20 bytes; an "FTVS" face is
    // 8 bytes and four (u, v) pairs, 40. The zeros matter too: those chunks are written even when
    // they have nothing to hold.
    const std::vector<uint32_t> sizes = {20, 32, 48, 6, 28, 8, 96, 0, 96, 0, 0, 6 * 20, 0, 6 * 40, 0, 8};
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(shape[i].length, sizes[i]) << shape[i].tag;
}

TEST_F(ZrbWriter, MaterialRunsHolesAndDegenerateFaces)
{
    // With an empty name the chunk is exactly its fixed 76 bytes, and as the scene's first
    // material it gets number 0.
    Material* red = addMaterial("");
    Shape* grid = shapetest::makeGrid(5, 1).release();
    scene->objectManager->addShape(grid);
    // Faces 0 to 2 share one material and 3 to 4 the default one, so "FAMA" needs two runs of
    // (first face, material): (0, 0) and (3, -1). The default material has no chunk of its own and
    // is written as -1.
    for (int i = 0; i < 3; ++i)
        grid->faces[i]->material = red;
    for (int i = 3; i < 5; ++i)
        grid->faces[i]->material = defaultMaterial;
    Shape* holed = shapetest::makeQuadWithHole().release();
    scene->objectManager->addShape(holed);
    // a second hole of two corners counts in "FTVS" only
    Face twoCorners;
    twoCorners.corners.append(holed->faces[0]->holes[0].corners[0]);
    twoCorners.corners.append(holed->faces[0]->holes[0].corners[1]);
    holed->faces[0]->holes.append(twoCorners);
    // a face of two corners is left out and takes no number
    Face* thin = new (ObjectPool<Face>::allocate()) Face();
    thin->corners.append(holed->faces[0]->corners[0]);
    thin->corners.append(holed->faces[0]->corners[1]);
    // Put in front on purpose: the holed face now sits at index 1 in memory but must still be
    // numbered 0 in the file, which the first values of "FTVS" and "FAMA" confirm.
    holed->faces.insertAt(0, thin);

    const auto b = save();
    const auto list = top(b);
    ASSERT_EQ(tagsOf(list), (std::vector<std::string>{"HEAD", "MATR", "SHAP", "SHAP"}));
    EXPECT_EQ(list[1].length, 76u);
    const auto first = subChunks(b, list[2]);
    const Chunk* fama = findChunk(first, "FAMA");
    ASSERT_NE(fama, nullptr);
    ASSERT_EQ(fama->length, 16u);
    EXPECT_EQ((std::vector<int32_t>{i32At(b, fama->payload), i32At(b, fama->payload + 4), i32At(b, fama->payload + 8),
                                    i32At(b, fama->payload + 12)}),
              (std::vector<int32_t>{0, 0, 3, -1}));

    const auto second = subChunks(b, list[3]);
    EXPECT_EQ(findChunk(second, "FACS")->length, 20u);
    // Two leading numbers and the four corners of the first hole. The two-corner hole would have
    // made this longer.
    EXPECT_EQ(findChunk(second, "FAHS")->length, 4u * (2 + 4));
    const Chunk* ftvs = findChunk(second, "FTVS");
    // The face's number and corner count take 8 bytes, then each corner takes a (u, v) pair. The
    // count of 10 is 4 outer corners, 4 of the first hole and 2 of the second.
    EXPECT_EQ(ftvs->length, 8u + 10u * 8u);
    EXPECT_EQ(i32At(b, ftvs->payload), 0);
    EXPECT_EQ(i32At(b, ftvs->payload + 4), 10);
    const Chunk* fama2 = findChunk(second, "FAMA");
    EXPECT_EQ(fama2->length, 8u);
    EXPECT_EQ(i32At(b, fama2->payload), 0);
    EXPECT_EQ(holed->faces.count, 2); // skipped, not deleted

    // Taken out of the list before its release, so the shape is not left holding a pointer to a
    // released face.
    holed->faces.removeValue(thin);
    thin->release();
}

// A fixture scene with one of everything: every chunk in its place, and the
// scene as it was apart from the scratch numbers.
TEST_F(ZrbWriter, WholeSceneChunkOrderAndNothingChanged)
{
    Material* a = addMaterial("A");
    addMaterial("B");
    Shape* cube = addCube();
    cube->faces[0]->material = a;
    // One crease and one seam, on different edges, so "ECRS" and "TXSM" each hold a single
    // four-byte entry.
    cube->edges[0]->flags |= ElementFlags::Crease;
    cube->edges[2]->flags |= ElementFlags::Seam;
    // The vertices mirror each other and give two pairs, 16 bytes in "VMIR". The face below is
    // linked one way only and gives one pair, 8 bytes in "FMIR".
    cube->vertices[0]->mirror = cube->vertices[1];
    cube->vertices[1]->mirror = cube->vertices[0];
    cube->faces[2]->mirror = cube->faces[3];
    cube->faces[0]->corners[1].u = std::nanf("");
    Shape* holed = shapetest::makeQuadWithHole().release();
    scene->objectManager->addShape(holed);
    // The level has to be set before levels[2] is used. The displaced vertex on it is what the
    // "DISP" chunk has to carry.
    cube->setSubdivisionLevel(2);
    Vertex* moved = cube->subdivision.levels[2]->mesh->vertices[7];
    moved->setDisplacement(Point3D(moved->x, moved->y + 0.5f, moved->z));
    addInstance(cube);
    addLight("L");
    addProxy(cube);
    scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::EdgeGroup, listOf<Geometry*>({cube->edges[1]}), listOf<Shape*>({cube})));
    scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::FaceGroup, listOf<Geometry*>({holed->faces[0]}), listOf<Shape*>({holed})));
    // An object group lists the shapes themselves as members and leaves the second list empty,
    // while the edge and face groups name the owning shapes there.
    scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::ObjectGroup, listOf<Geometry*>({holed}), Array<Shape*>()));
    ViewCamera* front = scene->displayManager->frontCamera;
    front->imageMaterial = new Material();
    // The path starts at the test folder, but the file is expected to hold only the part below the
    // scene's own folder.
    front->imageMaterial->texturePath = String((path("img") + "/ref.png").c_str());
    front->imagePlane = shapetest::makePolygon(4).release();

    // Taken just before the save and compared at the end, so any rebuild or edit of the live cube
    // by the writer shows up.
    const int revision = cube->revision;
    const int levelVertices = cube->subdivision.levels[2]->mesh->vertices.count;
    const float before = moved->y;
    const auto b = save();
    const auto list = top(b);
    EXPECT_EQ(tagsOf(list), (std::vector<std::string>{"HEAD", "MATR", "MATR", "SHAP", "SHAP", "INST", "LGHT", "TEXP",
                                                      "GRPS", "CIMG"}));
    const auto proxy = subChunks(b, list[7]);
    // A proxy has the chunks of a plain shape except "FTVS", and adds "TEXF" for its face links
    // and "PINV" for its pinned vertices.
    EXPECT_EQ(tagsOf(proxy),
              (std::vector<std::string>{"DINF", "PINF", "AXIS", "SNAM", "MIRP", "IMRP", "VRTS", "VMIR", "EDGS", "ECRS",
                                        "TXSM", "FACS", "FAHS", "FMIR", "FAMA", "TEXF", "PINV"}));
    const Chunk* vrts = findChunk(proxy, "VRTS"); // (u, v, w) mapped into model space
    EXPECT_EQ((std::vector<float>{f32At(b, vrts->payload), f32At(b, vrts->payload + 4), f32At(b, vrts->payload + 8)}),
              (std::vector<float>{5.0f, 2.0f, 5.0f}));
    const Chunk* texf = findChunk(proxy, "TEXF");
    ASSERT_EQ(texf->length, 12u);
    EXPECT_EQ((std::vector<int32_t>{i32At(b, texf->payload), i32At(b, texf->payload + 4), i32At(b, texf->payload + 8)}),
              (std::vector<int32_t>{0, 0, 2}));
    const Chunk* pinv = findChunk(proxy, "PINV");
    ASSERT_EQ(pinv->length, 4u);
    EXPECT_EQ(i32At(b, pinv->payload), 1);
    const auto shape = subChunks(b, list[3]);
    EXPECT_EQ(findChunk(shape, "ECRS")->length, 4u);
    EXPECT_EQ(findChunk(shape, "TXSM")->length, 4u);
    EXPECT_EQ(findChunk(shape, "VMIR")->length, 16u);
    EXPECT_EQ(findChunk(shape, "FMIR")->length, 8u);
    // NaN texture coordinate written as 0
    EXPECT_EQ(f32At(b, findChunk(shape, "FTVS")->payload + 8 + 8), 0.0f);
    const Chunk* disp = findChunk(shape, "DISP");
    ASSERT_NE(disp, nullptr);
    const auto levels = subChunks(b, *disp);
    ASSERT_EQ(tagsOf(levels), (std::vector<std::string>{"DISL", "DISL"}));
    EXPECT_EQ(i32At(b, levels[1].payload), 2);
    // Four bytes of level number and room for at least one 16-byte entry. It is a lower bound
    // because the test fixes only that one vertex was moved, not how many entries the level needs.
    EXPECT_GE(levels[1].length, 4u + 16u);

    const auto instance = subChunks(b, list[5]);
    EXPECT_EQ(tagsOf(instance), (std::vector<std::string>{"SNAM", "INSI", "DINF", "PINF", "AXIS", "SMTX"}));
    // The master is named by its object number, and the cube was the first object added.
    EXPECT_EQ(i32At(b, instance[1].payload), 0);
    EXPECT_EQ(instance[5].length, 64u);

    const auto groups = groupRecords(b, list[8]);
    EXPECT_EQ(tagsOf(groups), (std::vector<std::string>{"EGRP", "FGRP", "SGRP"}));
    EXPECT_EQ(tagsOf(groups).front(), "EGRP");
    const Chunk& cimg = list[9];
    EXPECT_EQ(i32At(b, cimg.payload), int32_t(ViewKind::Front));
    EXPECT_EQ(cimg.length, 88u + 2u * 11u); // "img/ref.png", relative to the scene's folder
    // The path is a counted string: 11 characters at two bytes each are 22, and the chunk's other
    // 88 bytes do not depend on the path.
    EXPECT_EQ(u32At(b, cimg.payload + 4), 22u);

    EXPECT_EQ(cube->revision, revision);
    EXPECT_EQ(cube->subdivision.currentLevel, 2);
    EXPECT_EQ(cube->subdivision.levels[2]->mesh->vertices.count, levelVertices);
    // The same pointer, not just an equal vertex: the level's mesh must not be rebuilt by a save.
    EXPECT_EQ(cube->subdivision.levels[2]->mesh->vertices[7], moved);
    EXPECT_EQ(moved->y, before);
    // The 0 goes into the file only; the live coordinate stays NaN.
    EXPECT_TRUE(std::isnan(cube->faces[0]->corners[1].u));
}

// Only selected objects; the materials of the selected shapes; groups whole
// but without members on unwritten objects; nothing names an unwritten object.
TEST_F(ZrbWriter, SelectedOnly)
{
    Material* used = addMaterial("Used");
    addMaterial("Unused");
    Shape* a = addCube();
    Shape* b = addCube(2.0f);
    // Only b uses this material, so a "MATR" chunk is expected in just those rows that select b.
    b->faces[1]->material = used;
    ShapeInstance* ofA = addInstance(a);
    ShapeInstance* ofB = addInstance(b);
    Light* light = addLight("L");
    TextureProxy* proxyOfB = addProxy(b);
    scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::ObjectGroup, listOf<Geometry*>({a, b}), Array<Shape*>()));
    scene->objectManager->addSelectionGroup(new SelectionGroup(
        SelectionGroup::VertexGroup, listOf<Geometry*>({a->vertices[0], b->vertices[3]}), listOf<Shape*>({a, b})));

    // One selection and what its file must hold: the top-level tags in order, the number of "MATR"
    // chunks, and the object numbers left in the group of a and b.
    struct Row {
        const char* name;
        std::vector<Shape*> selected;
        std::vector<std::string> tags;
        int32_t materials;
        std::vector<int32_t> objectGroup;
    };
    // Objects are numbered among those written, not by their place in the scene: b is the second
    // shape, yet alone in the file it is number 0. An instance or proxy that is selected without
    // its master or source is dropped, so {b, ofA} writes the same chunks as {b}.
    const Row rows[] = {
        {"shape b only", {b}, {"HEAD", "MATR", "SHAP", "GRPS"}, 1, {0}},
        {"instance of an unwritten master", {b, ofA}, {"HEAD", "MATR", "SHAP", "GRPS"}, 1, {0}},
        {"a with its instance and a light", {a, ofA, light}, {"HEAD", "SHAP", "INST", "LGHT", "GRPS"}, 0, {0}},
        {"proxy of an unwritten source", {a, proxyOfB}, {"HEAD", "SHAP", "GRPS"}, 0, {0}},
        {"proxy with its source", {b, proxyOfB}, {"HEAD", "MATR", "SHAP", "TEXP", "GRPS"}, 1, {0}},
        {"both instances", {a, b, ofA, ofB}, {"HEAD", "MATR", "SHAP", "SHAP", "INST", "INST", "GRPS"}, 1, {0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Flags stay set from the row before, so every shape is cleared first.
        for (int32_t i = 0; i < scene->objectManager->allShapes.count; ++i)
            scene->objectManager->allShapes[i]->flags &= uint16_t(~ElementFlags::Selected);
        for (Shape* s : r.selected)
            s->flags |= ElementFlags::Selected;
        const auto bytes = save(true);
        const auto list = top(bytes);
        EXPECT_EQ(tagsOf(list), r.tags);
        // The number of object chunks is the upper limit for any object number in the file; each
        // comparison adds 0 or 1.
        int32_t objects = 0;
        for (const Chunk& c : list)
            objects += c.tag == "SHAP" || c.tag == "INST" || c.tag == "LGHT" || c.tag == "TEXP";
        for (const Chunk& c : list)
            if (c.tag == "INST") {
                const int32_t master = i32At(bytes, subChunks(bytes, c)[1].payload);
                EXPECT_GE(master, 0);
                EXPECT_LT(master, objects);
            }
        // The groups come last here because no camera in this test is given an image; with one,
        // "CIMG" would follow them.
        const auto groups = groupRecords(bytes, list.back());
        ASSERT_EQ(tagsOf(groups), (std::vector<std::string>{"SGRP", "VGRP"}));
        std::vector<int32_t> members;
        for (uint32_t at = 0; at < groups[0].length; at += 4)
            members.push_back(i32At(bytes, groups[0].payload + at));
        EXPECT_EQ(members, r.objectGroup);
        // the vertex group keeps only members on written shapes, by number
        const Chunk& vgrp = groups[1];
        // Steps by whole pairs and checks the first number of each, the object's; the second is
        // the vertex's index.
        for (uint32_t at = 0; at < vgrp.length; at += 8) {
            EXPECT_GE(i32At(bytes, vgrp.payload + at), 0);
            EXPECT_LT(i32At(bytes, vgrp.payload + at), objects);
        }
        int32_t materialChunks = 0;
        for (const Chunk& c : list)
            materialChunks += c.tag == "MATR";
        EXPECT_EQ(materialChunks, r.materials);
    }
}

TEST_F(ZrbWriter, FailedWritesKeepThePreviousFile)
{
    addCube();
    // The folder does not exist, and the writer must report that by its result and not create it;
    // the listing at the end of the test would show a new folder.
    EXPECT_FALSE(writeZrbScene(String(path("missing/s.zrb").c_str()), *scene, false));

    const std::string target = path("keep.zrb");
    writeWholeFile(target, "previous contents");
    // The limits break the write at different depths: before the first byte, inside the 12-byte
    // "HEAD" chunk, and twice within the cube's "SHAP" chunk.
    for (int64_t limit : {0, 5, 100, 400}) {
        SCOPED_TRACE(limit);
        ZrbOutput::failAfterBytes = limit;
        String reason;
        EXPECT_FALSE(exportFile(String(target.c_str()), *scene, false, &reason));
        // The limit is static and outlives the call, so it is switched off before anything else
        // can write.
        ZrbOutput::failAfterBytes = -1;
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(readWholeFile(target), "previous contents");
        EXPECT_EQ(std::filesystem::directory_iterator(folder.path()) != std::filesystem::directory_iterator(), true);
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names.count("keep.zrb"), 1u);
    // One entry in total means that the failed attempts left no partial or temporary file beside
    // the kept one.
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(ZrbWriter, SaveThroughTheApplicationWritesZrb)
{
    addCube();
    // A count other than 0, so that the reset by a successful save can be seen.
    undo->changeCount = 3;
    const std::string target = path("scene.zrb");
    ASSERT_TRUE(app->saveScene(String(target.c_str()), true, true, false, false, String("Scene")));
    const auto b = readBytes(target);
    // The test adds only a cube, yet a "TEXP" chunk is expected as well; writing a cube directly
    // through writeZrbScene, as in GoldenSizes, gives none.
    EXPECT_EQ(tagsOf(top(b)), (std::vector<std::string>{"HEAD", "SHAP", "TEXP"}));
    EXPECT_EQ(undo->changeCount, 0);
    EXPECT_EQ(window.titles, std::vector<std::string>{"Zarn - scene.zrb"});

    // an autosave writes the same format; title and change count stay
    std::filesystem::create_directories(folder / "Autosaves");
    // A fixed clock makes the time since the last autosave 999000 whatever the real time is, so
    // the next executed command triggers one.
    app->calendarClock = [] { return int64_t(1000000); };
    app->lastAutosaveTime = 1000;
    undo->changeCount = 2;
    scene->commandExecuted(ComID::Instance, 0);
    EXPECT_EQ(tagsOf(top(readBytes(path("Autosaves/save0.zrb")))), (std::vector<std::string>{"HEAD", "SHAP", "TEXP"}));
    EXPECT_EQ(undo->changeCount, 2);
    // Still a single entry: the list would have grown if the autosave had set the title again.
    EXPECT_EQ(window.titles, std::vector<std::string>{"Zarn - scene.zrb"});
}

} // namespace

namespace {

// The save leaves the live levels alone, so a recorded move of level
// vertices still undoes exactly after it.
TEST_F(ZrbWriter, UndoOfALevelMoveAfterTheSave)
{
    Shape* cube = addCube();
    cube->setSubdivisionLevel(2);
    InnerShape* level = cube->subdivision.levels[2]->mesh;
    Vertex* v = level->vertices[11];
    // A first displacement before the record is made gives the undo a state other than zero to
    // return to.
    v->setDisplacement(Point3D(0.1f, 0.0f, 0.0f));
    // Both are copies by value, so the later move cannot change what the result is compared with.
    const Point3D positionBefore = *v;
    const Displacement displacementBefore = *v->displacement;

    // Made before the second move, because the record has to hold the state that undo brings back.
    URmovePoints* record = new URmovePoints(listOf<Vertex*>({v}), listOf<Shape*>({cube}), false, false);
    v->setDisplacement(Point3D(0.3f, 0.2f, 0.0f));
    cube->recompute(true, true, -1);
    save();
    // The record was given this very vertex, so undo is only meaningful if the save kept the
    // level's mesh and its vertices in place. The test stops here if it did not.
    ASSERT_EQ(cube->subdivision.levels[2]->mesh, level);
    ASSERT_EQ(level->vertices[11], v);
    EXPECT_TRUE(record->undo());
    // Compared exactly, without a tolerance: undo has to bring back the stored values, not
    // recompute something close to them.
    EXPECT_EQ(v->displacement->x, displacementBefore.x);
    EXPECT_EQ(v->displacement->y, displacementBefore.y);
    EXPECT_EQ(v->displacement->z, displacementBefore.z);
    EXPECT_EQ(v->x, positionBefore.x);
    EXPECT_EQ(v->y, positionBefore.y);
    EXPECT_EQ(v->z, positionBefore.z);
    // The record never went onto the undo stack, so the test deletes it itself.
    delete record;
}

} // namespace
