// The ASCII scene writer: an empty scene, the golden text of a small scene,
// numbers in any locale, the record rules and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/ZraSceneWriter.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/io/ZraTestScenes.h"
#include "tests/io/ZrbSceneFixture.h"

using namespace zarn::test;

namespace {

// Line feeds are removed, and the one that ends the text gives no empty line at the back.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that begin with the keyword followed by a space or nothing.
std::vector<std::string> records(const std::string& text, const std::string& keyword)
{
    // The check on the next character stops a keyword from matching a longer one: "-psub" finds
    // nothing in "-psubf 2 1 4", while "-psubf" finds the line.
    std::vector<std::string> found;
    for (const std::string& line : linesOf(text))
        if (line.compare(0, keyword.size(), keyword) == 0 &&
            (line.size() == keyword.size() || line[keyword.size()] == ' '))
            found.push_back(line);
    return found;
}

class ZraWriter : public ZraSceneTest
{
};

TEST_F(ZraWriter, AnEmptySceneIsTheVersionLineAlone) { EXPECT_EQ(saveText(), "-Version 1.0\n"); }

TEST_F(ZraWriter, GoldenTextOfASmallScene)
{
    buildSmallScene();
    const std::string text = saveText();
    const std::string golden = readWholeFile(std::filesystem::path(ZARN_IO_TEST_DATA) / "small-scene.zra");
    // The comparison is byte for byte, so an intended change of the format needs a new data file.
    // It is an EXPECT so that the test goes on and writes the differing text below.
    EXPECT_EQ(text, golden);
    if (text != golden)
        writeWholeFile(path("small-scene.zra"), text); // left in the scratch folder for a look
}

// Numbers are "%g" with a "." also where the process locale has a decimal
// comma; a ctest runs this again under such a locale.
TEST_F(ZraWriter, NumbersAreCFormatInAnyLocale)
{
    const char* wanted = std::getenv("ZARN_TEST_LOCALE");
    // The name is copied into a string because a later setlocale call may overwrite the text its
    // result points to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (wanted) {
        ASSERT_TRUE(std::setlocale(LC_ALL, wanted)) << wanted;
        // Under a locale with a decimal point the test would pass without showing anything, so the
        // comma is required first.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    Light* light = new (ObjectPool<Light>::allocate()) Light(LightType::Spot, Point3D(0.5f, 1.25f, 1e-05f), colour);
    // "%g" keeps six digits, so 1234567 becomes 1.23457e+06. 100000 just fits and stays plain,
    // while 1e+06 needs a seventh digit and switches to the exponent form.
    light->target.x = 1234567.0f;
    light->target.y = -1.0f / 3.0f;
    light->target.z = 100000.0f;
    light->spotExponent = 1e+06f;
    scene->objectManager->addShape(light);
    const std::string text = saveText();
    // Restored before the results are compared, so the checks and later tests run in the former
    // locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(records(text, "-lpos"), std::vector<std::string>{"-lpos 0.5 1.25 1e-05"});
    EXPECT_EQ(records(text, "-ldir"), std::vector<std::string>{"-ldir 1.23457e+06 -0.333333 100000"});
    EXPECT_EQ(records(text, "-sptex"), std::vector<std::string>{"-sptex 1e+06"});
}

TEST_F(ZraWriter, PartialSubdivisionMarks)
{
    struct Case {
        const char* what;
        std::vector<int> faces; // marked faces, -1 for all
        std::vector<int> edges; // marked edges, -1 for all
        std::vector<std::string> psubf;
        std::vector<std::string> psube;
    };
    // The marks are written only when they are partial, and faces come first: with some faces
    // marked, the edge marks are left out. Edges are listed when no face or every face is marked.
    // With everything marked there is neither record.
    const std::vector<Case> cases = {
        {"none", {}, {}, {}, {}},
        {"some faces", {1, 4}, {}, {"-psubf 2 1 4"}, {}},
        {"some edges", {}, {0, 7}, {}, {"-psube 2 0 7"}},
        {"some of both", {2}, {3}, {"-psubf 1 2"}, {}},
        {"all faces, some edges", {-1}, {5}, {}, {"-psube 1 5"}},
        {"everything", {-1}, {-1}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Empties the scene so that marks from the case before can't reach the text.
        scene->objectManager->removeShapes(scene->objectManager->allShapes, true);
        Shape* cube = addCube();
        // An index of -1 matches every element, and an empty list marks none.
        auto mark = [](auto& list, const std::vector<int>& which) {
            for (int i : which)
                for (int32_t j = 0; j < list.count; ++j)
                    if (i < 0 || i == j)
                        list[j]->flags |= ElementFlags::Subdivided;
        };
        mark(cube->faces, k.faces);
        mark(cube->edges, k.edges);
        const std::string text = saveText();
        EXPECT_EQ(records(text, "-psubf"), k.psubf);
        EXPECT_EQ(records(text, "-psube"), k.psube);
    }
}

TEST_F(ZraWriter, FaceAndMaterialRecords)
{
    Material* a = addMaterial("A");
    Shape* cube = addCube();
    cube->faces[0]->material = a;
    cube->faces[1]->material = defaultMaterial;
    cube->faces[2]->material = a;
    cube->faces[3]->flags |= ElementFlags::Hidden;
    cube->vertices[2]->y = std::nanf("");
    cube->faces[4]->corners[1].u = std::nanf("");
    a->diffuse[3] = 0.75f;
    // "-setmat" is written when the material changes, not per face: A, default, A and default for
    // faces 0 to 3 give four records, and faces 4 and 5 go on with the last one.
    const std::string text = saveText();

    // the default material is named -1, also when no "-Mat" block holds it
    EXPECT_EQ(records(text, "-setmat"),
              (std::vector<std::string>{"-setmat 0", "-setmat -1", "-setmat 0", "-setmat -1"}));
    const std::vector<std::string> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "-setmat -1") {
            EXPECT_EQ(lines[i + 1].compare(0, 6, "-face "), 0);
        }
    EXPECT_EQ(records(text, "-fhid").size(), 1u);
    // a NaN is written as 0 and stays 0 in the scene; a NaN texture coordinate is written as 0
    EXPECT_EQ(records(text, "-vert")[2], "-vert -1 0 -1");
    // Saving changes the scene here: the NaN set above is replaced in the mesh itself, not just in
    // the text.
    EXPECT_EQ(cube->vertices[2]->y, 0.0f);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    // every colour line holds four numbers, the fourth the stored one
    for (const char* colour : {"-dif", "-amb", "-spec", "-emis"}) {
        const std::vector<std::string> found = records(text, colour);
        ASSERT_EQ(found.size(), 1u) << colour;
        std::istringstream fields(found[0]);
        std::vector<std::string> words;
        for (std::string w; fields >> w;)
            words.push_back(w);
        // Five words are the keyword and its four numbers.
        EXPECT_EQ(words.size(), 5u) << found[0];
    }
    EXPECT_EQ(records(text, "-dif")[0], "-dif 0.2 0.4 0.6 0.75");
    // faces: "-face", the count, then vertex, edge, u, v per corner, a trailing space
    EXPECT_EQ(records(text, "-face")[0].back(), ' ');
}

TEST_F(ZraWriter, GroupsOfEveryKind)
{
    Shape* cube = addCube();
    auto group = [&](int32_t kind, std::initializer_list<Geometry*> members) {
        SelectionGroup* g = new SelectionGroup(kind, listOf<Geometry*>(members), listOf<Shape*>({cube}));
        scene->objectManager->addSelectionGroup(g);
    };
    // The members are handed over as 5, 2 but expected as 2, 5, so the text follows the vertex
    // order and not the order in the group.
    group(SelectionGroup::VertexGroup, {cube->vertices[5], cube->vertices[2]});
    group(SelectionGroup::FaceGroup, {cube->faces[3]});
    // A group without a kind leaves just its closing line, which is the second "-endGrp" in a row
    // expected below.
    group(SelectionGroup::Unset, {});
    group(SelectionGroup::ObjectGroup, {cube});
    const std::vector<std::string> lines = linesOf(saveText());
    const auto vgrp = std::find(lines.begin(), lines.end(), "-Vgrp");
    ASSERT_NE(vgrp, lines.end());
    // Takes everything from the first group to the end of the text, so any record written after
    // the groups would fail the comparison.
    const std::vector<std::string> tail(vgrp, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"-Vgrp", "-name \"Vertex Group\"", "-mem 0 2", "-mem 0 5", "-endGrp",
                                              "-Fgrp", "-name \"Face Group\"", "-mem 0 3", "-endGrp", "-endGrp",
                                              "-Sgrp", "-name \"Object Group\"", "-mem 0", "-endGrp"}));
}

TEST_F(ZraWriter, SelectedOnlyWritesTheProxyOfASelectedShapeAndNoUnselectedDisplacement)
{
    Shape* chosen = addCube();
    Shape* other = addCube(2.0f);
    // Both cubes get a displaced vertex, so a single "-Disp" record shows that the unselected one
    // was left out.
    for (Shape* s : {chosen, other}) {
        s->setSubdivisionLevel(1);
        s->subdivision.levels[1]->mesh->vertices[3]->setDisplacement(Point3D(0.0f, 0.25f, 0.0f));
    }
    TextureProxy* proxy = addProxy(chosen);
    addProxy(other);
    chosen->flags |= ElementFlags::Selected;
    // The proxy is deselected on purpose: it must be written because its source is selected. The
    // cast is needed since ~ yields an int.
    proxy->flags &= uint16_t(~ElementFlags::Selected);
    const std::string text = saveText(true);
    EXPECT_EQ(records(text, "-Shape").size(), 1u);
    EXPECT_EQ(records(text, "-Texshape").size(), 1u);
    EXPECT_EQ(records(text, "-texp"), std::vector<std::string>{"-texp 0"});
    EXPECT_EQ(records(text, "-Disp"), std::vector<std::string>{"-Disp 0"});
}

TEST_F(ZraWriter, LeftOutObjectsTakeNoNumber)
{
    addCube();
    Shape* empty = new (ObjectPool<Shape>::allocate()) Shape();
    scene->objectManager->addShape(empty);
    Shape* last = addCube(2.0f);
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(last, false);
    scene->objectManager->addShape(instance);
    TextureProxy* orphan = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
    orphan->addVertex(0.0f, 0.0f, 0.0f);
    scene->objectManager->addShape(orphan);
    addProxy(last);
    scene->objectManager->addSelectionGroup(
        new SelectionGroup(SelectionGroup::ObjectGroup, listOf<Geometry*>({last, empty, instance}), Array<Shape*>()));
    // The cubes are numbered 0 and 1, the proxy 2 and the instance 3, although the instance was
    // added before the proxy. The shape without vertices and the proxy without a source get no
    // number, and the group drops its empty member.
    const std::string text = saveText();
    EXPECT_EQ(records(text, "-Shape").size(), 2u);
    EXPECT_EQ(records(text, "-Texshape").size(), 1u);
    EXPECT_EQ(records(text, "-texp"), std::vector<std::string>{"-texp 1"});
    EXPECT_EQ(records(text, "-snum"), std::vector<std::string>{"-snum 1"});
    EXPECT_EQ(records(text, "-mem"), (std::vector<std::string>{"-mem 1", "-mem 3"}));
    EXPECT_TRUE(records(text, "-irnum").empty());
}

TEST_F(ZraWriter, ADoubleQuoteInANameBecomesASingleQuote)
{
    Shape* cube = addCube();
    // A double quote ends a quoted text when it is read back, so one inside the name would cut it
    // short. The "-Light" stays part of the name because it is inside the quotes.
    cube->name = "say \"hi\" -Light";
    EXPECT_EQ(records(saveText(), "-snam"), std::vector<std::string>{"-snam \"say 'hi' -Light\""});
}

TEST_F(ZraWriter, AFailedWriteKeepsThePreviousFile)
{
    addCube();
    EXPECT_FALSE(writeZraScene(String(path("missing/s.zra").c_str()), *scene, false));

    // a file size limit makes every write past a few bytes fail
    const std::string target = path("keep.ZRA");
    writeWholeFile(target, "previous contents");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which would end the process by default.
    // Ignored, it lets the write return an error instead.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Eight bytes are fewer than the 13 of the version line, so even an almost empty scene can't
    // be written. Only the soft limit is lowered, so it can be raised again afterwards.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    String reason;
    const bool written = exportFile(String(target.c_str()), *scene, false, &reason);
    // The limit holds for the whole process, so it is lifted before any check can write output of
    // its own.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_FALSE(written);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(readWholeFile(target), "previous contents");

    // the extension in any case reaches the writer
    ASSERT_TRUE(exportFile(String(target.c_str()), *scene, false, &reason)) << reason.text();
    EXPECT_EQ(readWholeFile(target).compare(0, 13, "-Version 1.0\n"), 0);
}

TEST_F(ZraWriter, SaveAsThroughTheApplicationWritesZra)
{
    addCube();
    // Goes through the application's own save, where nothing but the file name asks for the text
    // format.
    const std::string target = path("scene.zra");
    ASSERT_TRUE(app->saveScene(String(target.c_str()), true, true, false, false, String("Scene")));
    EXPECT_EQ(records(readWholeFile(target), "-Shape").size(), 1u);
    EXPECT_EQ(undo->changeCount, 0);
}

} // namespace
