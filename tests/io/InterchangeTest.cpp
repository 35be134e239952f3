// The dispatch by extension and the rules every interchange reader and
// writer shares: staged reads, safe writes, export shape choice, the Y-up
// map, numbers in any locale, progress, and the repairs of outside values.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "io/FileFormats.h"
#include "io/Interchange.h"
#include "io/TextNumbers.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/support/RecordingStatusReporter.h"
#include "tests/support/scene/SceneFileFixture.h"
#include "tests/support/shapes/ShapeBuilders.h"

using namespace zarn::test;

namespace {

// A reader or writer standing in for a format while it lives; afterwards the
// extension gets its own again (or none).
struct FakeFormat {
    // The destructor unregisters by this copy of the name.
    std::string extension;
    FakeFormat(const char* ext, SceneReader reader, SceneWriter writer) : extension(ext)
    {
        // A null reader or writer registers nothing, so a test can replace one direction only. The
        // destructor still clears both.
        if (reader)
            registerSceneReader(ext, std::move(reader));
        if (writer)
            registerSceneWriter(ext, std::move(writer));
    }
    ~FakeFormat()
    {
        // Both entries are emptied first and the real formats installed after. The other way
        // round, the clearing would also wipe the reader and writer that installSceneFormats had
        // just put back for an extension such as "stl".
        registerSceneReader(extension.c_str(), SceneReader());
        registerSceneWriter(extension.c_str(), SceneWriter());
        installSceneFormats();
    }
};

std::string fileText(const std::string& path)
{
    // Binary mode, so that the text compares byte for byte with what was written. A file that
    // cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Interchange : public SceneFileTest
{
};

TEST_F(Interchange, PathsReachTheFormatOfTheirLastExtension)
{
    std::vector<std::string> calls;
    auto reader = [&](const char* tag) {
        // The tag is captured by value because the outer lambda's parameter is gone by the time a
        // format is called, while calls is shared by reference and must outlive both fakes.
        return [&calls, tag](const String&, Scene&, SceneContents& contents, String&) {
            calls.push_back(tag);
            contents.shapes.append(shapetest::makeCube(1.0f).release());
            return true;
        };
    };
    auto writer = [&](const char* tag) {
        return [&calls, tag](std::FILE* file, const String&, Scene&, bool, String&) {
            calls.push_back(tag);
            return std::fputs("x", file) >= 0;
        };
    };
    FakeFormat stl("stl", reader("stl"), writer("stl"));
    FakeFormat threeDs("3ds", reader("3ds"), writer("3ds"));

    struct Row {
        const char* name;
        const char* reaches; // "" for no format
    };
    // Case is ignored and only the text after the last dot counts: "archive.tar.3ds" reaches 3ds,
    // and "model.stl.txt" does not reach stl. A dot in a folder's name gives the file no
    // extension, and neither does a trailing dot.
    const Row rows[] = {
        {"model.STL", "stl"}, {"model.Stl", "stl"}, {"archive.tar.3ds", "3ds"}, {"my.folder/model", ""},
        {"model", ""},        {"model.", ""},       {"model.stl.txt", ""},
    };
    // The folder has to exist, so that the export to "my.folder/model" can fail only for want of a
    // format and not because the target cannot be created.
    std::filesystem::create_directories(path("my.folder"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string target = path(r.name);
        calls.clear();
        String reason;
        const bool wrote = exportFile(String(target.c_str()), *scene, false, &reason);
        EXPECT_EQ(wrote, *r.reaches != 0) << reason.text();
        EXPECT_EQ(std::filesystem::exists(target), *r.reaches != 0);
        const bool read = importFile(String(target.c_str()), *scene, &reason);
        EXPECT_EQ(read, *r.reaches != 0);
        // The writer and the reader push the same tag, so a path that reaches its format leaves
        // the tag twice, once for the export and once for the import.
        if (*r.reaches)
            EXPECT_EQ(calls, (std::vector<std::string>{r.reaches, r.reaches}));
        else
            EXPECT_TRUE(calls.empty());
        // On a file system that ignores case, model.STL and model.Stl are one file, and a leftover
        // would satisfy the next row's existence check.
        std::filesystem::remove(target);
    }
    // The extension is cut at the last dot of the whole path, separators included. The result
    // "folder/model" matches no registered format, which is how a dot in a folder's name ends up
    // harmless.
    EXPECT_EQ(formatExtension(String("a/my.folder/model")), String("folder/model"));
}

TEST(InterchangeRules, YUpAndItsInverse)
{
    const Point3D points[] = {{1, 2, 3}, {-4.5f, 0, 7.25f}, {0, -1e-7f, 1e6f}};
    for (const Point3D& p : points) {
        // The map turns (x, y, z) into (x, -z, y), so (1, 2, 3) becomes (1, -3, 2). It only swaps
        // and negates, which loses no precision, so exact comparison is right even for 1e-7 and
        // 1e6; a zero that turns into -0 still compares equal.
        const Point3D up = toYUp(p);
        EXPECT_EQ(up.x, p.x);
        EXPECT_EQ(up.y, -p.z);
        EXPECT_EQ(up.z, p.y);
        // Both orders are tried, because each function has to undo the other and not just one of
        // them.
        for (const Point3D& back : {fromYUp(toYUp(p)), toYUp(fromYUp(p))}) {
            EXPECT_EQ(back.x, p.x);
            EXPECT_EQ(back.y, p.y);
            EXPECT_EQ(back.z, p.z);
        }
    }
}

TEST_F(Interchange, ExportShapeChoice)
{
    Shape* visible = addCube(1.0f);
    Shape* hidden = addCube(2.0f);
    // Hiding a shape does not take it out of an export: it is expected below as all[1].
    hidden->flags |= ElementFlags::Hidden;
    scene->objectManager->addShape(new (ObjectPool<Light>::allocate()) Light());
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(visible, false);
    // This frame only moves the instance: a point keeps its y and gains 10 in x, as the
    // exportPosition checks below expect.
    instance->setAxisFrame(Point3D(10, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 1));
    scene->objectManager->addShape(instance);
    // The scene's material list does not own its entries, so the test keeps them in unique_ptrs
    // and hands the scene plain pointers.
    std::unique_ptr<Material> redMaterial(new Material(1, 0, 0));
    std::unique_ptr<Material> unusedMaterial(new Material(0, 1, 0));
    Material* red = redMaterial.get();
    Material* unused = unusedMaterial.get();
    scene->objectManager->addMaterial(red, true);
    scene->objectManager->addMaterial(unused, true);
    // Red sits on one face of the hidden shape and unused on no face at all. That difference
    // decides which of them a selected-only export takes.
    hidden->faces[0]->material = red;

    const Array<ExportShape> all = chooseExportShapes(*scene, false, false);
    ASSERT_EQ(all.count, 3); // the light is left out
    EXPECT_EQ(all[0].object, visible);
    EXPECT_EQ(all[1].object, hidden);
    EXPECT_EQ(all[2].object, instance);
    // For an instance the object is the instance itself, while source and mesh are the shape it
    // shows. The positions therefore come from the shape's own vertices and are moved by
    // exportPosition.
    EXPECT_EQ(all[2].source, visible);
    EXPECT_EQ(all[2].mesh, visible);
    const Point3D corner = *visible->vertices[0];
    const Point3D placed = exportPosition(all[2], corner);
    EXPECT_NEAR(placed.x, corner.x + 10.0f, 1e-5f);
    EXPECT_NEAR(placed.y, corner.y, 1e-5f);
    EXPECT_EQ(exportPosition(all[0], corner).x, corner.x);

    // a proxy shape is never a mesh to export
    Array<Shape*> list;
    list.append(new (ObjectPool<TextureProxy>::allocate()) TextureProxy());
    scene->objectManager->addShapes(list);
    EXPECT_EQ(chooseExportShapes(*scene, false, true).count, 3);

    // selected only: the hidden shape, with the materials of its faces
    hidden->flags |= ElementFlags::Selected;
    // The selection lives in two places, the element's flag and the manager's list. The test sets
    // both by hand to keep them in step.
    scene->selectionManager->shapeList.append(hidden);
    const Array<ExportShape> chosen = chooseExportShapes(*scene, true, false);
    ASSERT_EQ(chosen.count, 1);
    EXPECT_EQ(chosen[0].object, hidden);
    const Array<Material*> materials = exportMaterials(*scene, true);
    // At least one and not exactly one, since the count is not pinned here; what matters is that
    // red is in and unused is out.
    ASSERT_GE(materials.count, 1);
    EXPECT_EQ(materials.indexOf(red) >= 0, true);
    EXPECT_EQ(materials.indexOf(unused), -1);
    // A whole export takes the scene's materials whether or not a face uses them, so red and
    // unused make 2.
    EXPECT_EQ(exportMaterials(*scene, false).count, 2);
}

// A reader that builds a shape, a material and new default-material values,
// reports progress, and fails half-way when told to.
struct StagingReader {
    bool fail = true;
    int progressSteps = 5;
    String skippedNotice;

    bool operator()(const String& path, Scene&, SceneContents& contents, String& reason) const
    {
        ProgressReport progress(String("Reading ") + path.fileName(), progressSteps);
        // The contents are filled before the failure below, so that a failed read leaves something
        // staged that must not reach the scene.
        contents.shapes.append(shapetest::makeCube(3.0f).release());
        contents.materials.append(new Material(0, 0, 1));
        // The new values travel in a material of their own. The shared defaultMaterial has to stay
        // as it is until the whole read has succeeded.
        contents.defaultMaterialValues = new Material(0.1f, 0.2f, 0.3f);
        for (int step = 1; step <= progressSteps; ++step) {
            progress.update(step);
            // With the default 5 steps the division gives 2, so the read stops at step 2 of 5,
            // with all its contents staged and its progress unfinished.
            if (fail && step == progressSteps / 2) {
                reason = "a chunk runs past its parent at byte 42";
                return false;
            }
        }
        contents.notice = skippedNotice;
        return true;
    }
};

TEST_F(Interchange, AFailedReadChangesNothing)
{
    RecordingStatusReporter recorder;
    StagingReader reader;
    FakeFormat fake("fac", reader, nullptr);
    const std::string file = path("half.fac");
    writeWholeFile(file, "anything");
    Shape* live = addCube();
    const float defaultBefore = defaultMaterial->diffuse[0];
    const int32_t materialsBefore = scene->objectManager->materials.count;
    // A count above 0 stands for unsaved changes, which makes opening a scene ask about saving
    // first. It also shows below that a failed read leaves the count alone.
    undo->changeCount = 2;

    // Loading adds to the current scene and opening replaces it. Opening is the stricter case,
    // since the old scene must survive until the new one has been read.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "load into scene");
        window.popups.clear();
        window.messageAnswers = {0}; // do not save the changes first
        recorder.reports.clear();
        EXPECT_FALSE(open ? app->openScene(String(file.c_str()), false) : app->loadIntoScene(String(file.c_str())));
        ASSERT_EQ(scene->objectManager->allShapes.count, 1);
        EXPECT_EQ(scene->objectManager->allShapes[0], live);
        EXPECT_EQ(scene->objectManager->materials.count, materialsBefore);
        EXPECT_EQ(defaultMaterial->diffuse[0], defaultBefore);
        EXPECT_EQ(undo->changeCount, 2);
        EXPECT_EQ(lastPopup(), "half.fac could not be loaded: a chunk runs past its parent at byte 42.");
        ASSERT_FALSE(recorder.reports.empty());
        // The reader gave up at step 2 of 5, yet its last report is 100, so a failed read does not
        // leave the progress display hanging half-way.
        EXPECT_EQ(recorder.reports.back(), std::make_pair(std::string("Reading half.fac"), 100));
    }
    undo->changeCount = 0;
}

TEST_F(Interchange, AWholeReadHandsEverythingOver)
{
    RecordingStatusReporter recorder;
    StagingReader reader;
    reader.fail = false;
    // Four steps fall on each percent, so reporting every update would repeat percentages. The
    // checks below demand each value once.
    reader.progressSteps = 400;
    reader.skippedNotice = "whole.fac: 2 records skipped, the first at line 7: a number that does not parse.";
    FakeFormat fake("fac", reader, nullptr);
    const std::string file = path("whole.fac");
    writeWholeFile(file, "anything");
    // The default material is shared beyond this test, so its diffuse colour is saved here and put
    // back at the end.
    Material before(0.8f, 0.8f, 0.8f);
    for (int k = 0; k < 4; ++k)
        before.diffuse[k] = defaultMaterial->diffuse[k];

    ASSERT_TRUE(app->loadIntoScene(String(file.c_str())));
    EXPECT_EQ(scene->objectManager->modelShapes.count, 1) << "UV proxies aside";
    EXPECT_EQ(scene->objectManager->materials.count, 1);
    EXPECT_FLOAT_EQ(defaultMaterial->diffuse[2], 0.3f);
    EXPECT_EQ(lastPopup(), reader.skippedNotice.text());
    // The whole load counts as one change, whatever number of shapes and materials came in.
    EXPECT_EQ(undo->changeCount, 1);

    // whole percentages, each once, rising, and the end
    const std::vector<int> percents = recorder.percents();
    ASSERT_GE(percents.size(), 3u);
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 1);

    for (int k = 0; k < 4; ++k)
        defaultMaterial->diffuse[k] = before.diffuse[k];
    // The reader's material now sits in the scene's list, which does not own it, so the test
    // deletes it.
    delete scene->objectManager->materials[0];
}

// Shapes a reader made and left empty (a DXF file's first shape and its
// layers or polylines that hold nothing, an empty STL solid) stay out of the
// scene; the shapes with content all come in. A file left with no shape is
// refused and adds nothing.
TEST_F(Interchange, AnImportAddsNoEmptyShape)
{
    // This test needs the real DXF and STL readers and registers them itself.
    installSceneFormats();
    // The third and fourth corners are both (1, 1, 0), which is how a 3DFACE describes a triangle.
    // The face lies on layer "0", and the shape it lands in is expected under that name.
    const std::string face = "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n"
                             "13\n1\n23\n1\n33\n0\n";
    // The polyline is on layer M and closes without a single vertex, so whatever shape is made for
    // it has no content and no "M" may appear among the names.
    const std::string polyline = "0\nPOLYLINE\n8\nM\n66\n1\n70\n64\n0\nSEQEND\n";
    struct Row {
        const char* file;
        std::string text;
        std::vector<std::string> names; // of the shapes added; none: refused
    };
    // The last row is a binary STL: an 80-byte header and a four-byte triangle count of 0. The
    // zeros are built with std::string(4, '\0') because a plain literal would end at the first
    // one.
    const Row rows[] = {
        {"layers.dxf", "0\nSECTION\n2\nENTITIES\n" + face + polyline + "0\nENDSEC\n0\nEOF", {"0"}},
        {"nothing.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF", {}},
        {"empty.stl", "solid empty\nendsolid empty\n", {}},
        {"none.stl", std::string(80, ' ') + std::string(4, '\0'), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string file = path(r.file);
        writeWholeFile(file, r.text);
        // Shapes of earlier rows stay in the scene, so each row counts from here. After layers.dxf
        // a refused file has to leave 1 shape, not 0.
        const int32_t before = scene->objectManager->modelShapes.count;
        String reason;
        const bool read = importFile(String(file.c_str()), *scene, &reason);
        if (r.names.empty()) {
            EXPECT_FALSE(read);
            EXPECT_EQ(reason, String("The file holds no shapes"));
            EXPECT_EQ(scene->objectManager->modelShapes.count, before);
            continue;
        }
        ASSERT_TRUE(read) << reason.text();
        std::vector<std::string> names;
        for (int32_t s = before; s < scene->objectManager->modelShapes.count; ++s) {
            names.push_back(scene->objectManager->modelShapes[s]->name.text());
            EXPECT_GT(scene->objectManager->modelShapes[s]->vertices.count, 0);
        }
        EXPECT_EQ(names, r.names);
    }
}

// A writer whose stream fails after n bytes, though the writer itself
// notices nothing and reports success.
TEST_F(Interchange, AFailedWriteKeepsTheOldFile)
{
    // The writer reads this variable by reference, so one registration serves each size the loop
    // sets.
    size_t failAfter = 0;
    FakeFormat fake("fac", nullptr, [&](std::FILE* file, const String&, Scene&, bool, String&) {
        const std::string bytes(failAfter, 'n');
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fgetc(file); // reading a write-only stream sets its error flag
        return true;
    });
    const std::string target = path("kept.fac");
    const std::string old = "the old file\n";
    // The sizes differ in how far the bytes get. A single byte may still wait in the stream's
    // buffer when the error is set, while 100000 bytes exceed the usual buffer and have partly
    // gone to the disk. The old file must survive in either case.
    for (size_t n : {size_t(0), size_t(1), size_t(4096), size_t(100000)}) {
        SCOPED_TRACE(n);
        writeWholeFile(target, old);
        failAfter = n;
        String reason;
        EXPECT_FALSE(exportFile(String(target.c_str()), *scene, false, &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(fileText(target), old);
        // The folder may hold one entry, kept.fac itself.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
            1); // no temporary left behind
    }
}

TEST(InterchangeRules, NumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/deps.sh generates this locale";
    char comma[32];
    std::snprintf(comma, sizeof comma, "%g", 0.5);
    EXPECT_STREQ(comma, "0,5"); // the locale is in force

    struct Row {
        double value;
        const char* text;
    };
    // The format is that of %g, with six significant digits: 123456789 becomes 1.23457e+08. An
    // exponent from -4 to 5 stays in plain notation, so 0.0001 and 100000 are written out, while
    // 1e-07 and 1.5e+06 are not.
    const Row rows[] = {
        {0.5, "0.5"}, {-12.345678, "-12.3457"},   {1e-07, "1e-07"},  {1.5e6, "1.5e+06"}, {100000, "100000"},
        {-0.0, "-0"}, {123456789, "1.23457e+08"}, {0.0001, "0.0001"}};
    for (const Row& r : rows) {
        EXPECT_EQ(formatNumber(r.value), r.text);
        // The expected text comes from snprintf under the "C" locale. The lambda switches back to
        // the comma locale before it returns, so formatNumber runs under the comma whichever
        // argument is evaluated first.
        EXPECT_EQ(formatNumber(r.value), [&] {
            char c[64];
            std::setlocale(LC_NUMERIC, "C");
            std::snprintf(c, sizeof c, "%g", r.value);
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
            return std::string(c);
        }());
        float back = 0;
        ASSERT_TRUE(parseNumber(r.text, back)) << r.text;
        // Six digits round by at most 5 parts in a million, so the tolerance grows with the value.
        // For -0 it is 0, which the exact -0 read back still meets.
        EXPECT_NEAR(back, r.value, 1e-5 * std::fabs(r.value));
    }

    // what a number word may and may not be
    struct Word {
        const char* text;
        bool reads;
        double value;
    };
    // A word must be a number from end to end, so "1e" and "1.2.3" fail. A number beyond the range
    // of a double still reads: 1e400 as infinity and 1e-400 as 0.
    const Word words[] = {{"+2.5", true, 2.5},       {"-2.5e1", true, -25}, {".5", true, 0.5}, {"5.", true, 5},
                          {"1e400", true, INFINITY}, {"1e-400", true, 0},   {"0,5", false, 0}, {"", false, 0},
                          {"1.2.3", false, 0},       {"+-1", false, 0},     {"abc", false, 0}, {"1e", false, 0}};
    for (const Word& w : words) {
        double value = 0;
        EXPECT_EQ(parseNumber(w.text, value), w.reads) << w.text;
        if (w.reads) {
            EXPECT_EQ(value, w.value) << w.text;
        }
    }
    // The locale belongs to the whole process, and later tests would otherwise print and read with
    // a comma.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(InterchangeRules, RepairsOfOutsideValues)
{
    EXPECT_EQ(finiteOrZero(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(finiteOrZero(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(finiteOrZero(-2.5f), -2.5f);

    // The literal is split because a hex escape takes every hex digit that follows: "\x7fe" would
    // be one escape and swallow the e. Control characters, 0x7f among them, become "_", while the
    // space stays.
    EXPECT_EQ(nameForText(String("a\nb\rc\td\x7f"
                                 "e f")),
              String("a_b_c_d_e f"));
    EXPECT_EQ(nameForText(String("Material1")), String("Material1"));

    SkippedRecords none;
    EXPECT_TRUE(none.message(String("/x/m.obj")).isEmpty());
    SkippedRecords skipped;
    // The message counts all the skips but gives the line and reason of the first one only, and it
    // names the file without its folder.
    skipped.skip(7, "a face index out of range");
    skipped.skip(9, "a number that does not parse");
    skipped.skip(12, "a number that does not parse");
    EXPECT_EQ(skipped.message(String("/x/m.obj")),
              String("m.obj: 3 records skipped, the first at line 7: a face index out of range."));
}

TEST(InterchangeRules, TextureLookupForgivesCase)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder / "maps");
    writeWholeFile((folder / "maps" / "Wood.PNG").string(), "png");
    writeWholeFile((folder / "Stone.jpg").string(), "jpg");
    const std::string base = folder.path().string() + "/";

    struct Row {
        std::string stored;
        std::string found;
    };
    // The stored path is tried first, then its own folder regardless of case, then the model's
    // folder by file name alone. That last step finds STONE.JPG although /elsewhere is not there.
    // A texture found nowhere gives an empty path.
    const Row rows[] = {
        {base + "maps/Wood.PNG", base + "maps/Wood.PNG"}, // as stored
        {base + "maps/wood.png", base + "maps/Wood.PNG"}, // its folder, other case
        {"/elsewhere/STONE.JPG", base + "Stone.jpg"},     // the file's folder, other case
        {"/elsewhere/missing.png", ""},
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(std::string(locateTexture(String(r.stored.c_str()), String(base.c_str())).text()), r.found)
            << r.stored;
}

} // namespace
