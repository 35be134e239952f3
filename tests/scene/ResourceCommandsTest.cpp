// Save and Load All Settings, the UV layout image, Render External on a fake
// window, the viewport-image commands without a texture, and the help and
// do-nothing commands, through the dispatcher.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/ElementFlags.h"
#include "core/ImageLoaderSaver.h"
#include "core/ObjectPool.h"
#include "core/PrefItem.h"
#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URmovePoints.h"
#include "scene/undo/UndoStack.h"
#include "scene/display/UvImage.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/FakeEditorWindow.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

// Keeps the last saved image in memory.
class RecordingImageSaver : public ImageLoaderSaver
{
public:
    std::string path;
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    int saves = 0;

    // Loading fails without touching the output arguments.
    bool loadImage(const String&, unsigned char*&, int&, int&, int&, int&) override { return false; }
    // Copies the pixels, so the tests can look at them after the caller has released its buffer.
    // Each save replaces the one before; only the counter adds up.
    bool saveImage(const String& file, const unsigned char* data, int w, int h, int format, int) override
    {
        ++saves;
        path = file.text();
        width = w;
        height = h;
        // The number of bytes to copy depends on the format: a 16 x 8 RGBA image gives 16 x 8 x 4
        // = 512. A format other than RGBA and RGB is taken as one byte per pixel.
        const int bytes = format == Bitmap::RGBA ? 4 : format == Bitmap::RGB ? 3 : 1;
        pixels.assign(data, data + size_t(w) * size_t(h) * size_t(bytes));
        return true;
    }
};

// One face whose corners carry the given texture coordinates.
struct UvFaces {
    // The faces listed below are made by this shape, so the two are kept together and the list
    // must not be used after the shape is gone.
    Shape shape;
    Array<Face*> faces;

    void add(std::initializer_list<std::pair<float, float>> uvs)
    {
        Array<Vertex*> corners;
        // The points (0,0), (1,1), (2,4), (3,9) lie on a parabola, so no three are in line and the
        // face has a proper outline in space even when its texture coordinates coincide.
        for (size_t i = 0; i < uvs.size(); ++i)
            corners.append(shape.addVertex(float(i), float(i * i), 0.0f));
        Face* face = shape.addFace(corners);
        int k = 0;
        for (const auto& uv : uvs) {
            // The coordinates are matched to corners by position, which relies on the face keeping
            // its corners in the order they were given.
            face->corners[k].u = uv.first;
            face->corners[k].v = uv.second;
            ++k;
        }
        faces.append(face);
    }
};

// The image as rows of '#' (line colour) and '.' (background).
std::vector<std::string> rowsOf(const Bitmap& image, const unsigned char line[3])
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            // Four bytes per pixel, rows stored one after another. Alpha is not compared, so a
            // pixel counts as line by its colour alone.
            const unsigned char* p = image.pixels + (x + y * image.width) * 4;
            row += p[0] == line[0] && p[1] == line[1] && p[2] == line[2] ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

const float background[3] = {0.5f, 0.25f, 1.0f}; // bytes 127, 63, 255
const float lineColour[3] = {0.75f, 0.0f, 0.5f}; // bytes 191, 0, 127
// 0.75 x 255 is 191.25 and 0.5 x 255 is 127.5. The 127 shows that the fraction is cut off, since
// rounding would give 128.
const unsigned char lineBytes[3] = {191, 0, 127};

TEST(UvImage, DrawsTheContourOfAQuadPixelForPixel)
{
    UvFaces uv;
    // pixels (1,7) (6,7) (4,1) (1,1): two straight sides, one steep slant
    uv.add({{0.125f, 0.125f}, {0.75f, 0.125f}, {0.5f, 0.875f}, {0.125f, 0.875f}});
    // Eight pixels a side keep the sums simple: u 0.75 is column 6. Rows count down from the top
    // while v counts up, so v 0.125 is row 7 and v 0.875 is row 1.
    Bitmap image(8, 8, Bitmap::RGBA);
    drawUvLayout(image, uv.faces, background, lineColour);
    const std::vector<std::string> expected = {
        "........", ".####...", ".#..#...", ".#..#...", ".#...#..", ".#...#..", ".#...#..", ".######.",
    };
    EXPECT_EQ(rowsOf(image, lineBytes), expected);
    // exact bytes: channel x 255 truncated, alpha 255 everywhere
    const unsigned char* back = image.pixels;
    EXPECT_EQ(std::vector<int>(back, back + 4), (std::vector<int>{127, 63, 255, 255}));
    // Pixel (1,1), a corner of the outline, at byte (1 + 1 x 8) x 4 = 36.
    const unsigned char* ink = image.pixels + (1 + 1 * 8) * 4;
    EXPECT_EQ(std::vector<int>(ink, ink + 4), (std::vector<int>{191, 0, 127, 255}));
}

TEST(UvImage, WrapsEndsOnTheirOwnAndSkipsZeroLengthEdges)
{
    // u -0.25 wraps to column 7, u 0.25 is column 2: the line runs across
    UvFaces crossing;
    // The second and third corners coincide, which gives the zero-length edge, and the closing
    // edge runs back over the first. What remains is one line on row 4, from v 0.5.
    crossing.add({{-0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}});
    Bitmap image(8, 8, Bitmap::RGBA);
    drawUvLayout(image, crossing.faces, background, lineColour);
    std::vector<std::string> expected(8, "........");
    expected[4] = "..######";
    EXPECT_EQ(rowsOf(image, lineBytes), expected);

    UvFaces point;
    point.add({{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}});
    // Drawn into the image that still holds the line from above, so the empty result also shows
    // that each call repaints the whole background. A face shrunk to one point leaves not even a
    // dot.
    drawUvLayout(image, point.faces, background, lineColour);
    EXPECT_EQ(rowsOf(image, lineBytes), std::vector<std::string>(8, "........"));
}

// Runs commands on the base fixture's scene with an image saver that writes no file. The saver,
// the UV options and the manual host are globals, so they are saved here and put back in TearDown.
class ResourceCommandsTest : public SceneFileTest
{
protected:
    FakeFormats formats;
    RecordingImageSaver saver;
    ImageLoaderSaver* oldSaver = nullptr;
    // Copied while the fixture is constructed, before SetUp or a test body can change the options.
    UVOptions savedUv = uvOptions;
    const char* savedHost = onlineManualHost;
    FakeEditorWindow help{"Context Help"};
    FakeEditorWindow tutorials{"Tutorials"};
    EditorWindowSet editorWindows;

    void SetUp() override
    {
        SceneFileTest::SetUp();
        oldSaver = imageLoaderSaver;
        imageLoaderSaver = &saver;
        // The windows are only put into the set here. The application manager learns of them when
        // the help test registers the set.
        editorWindows.contextHelp = &help;
        editorWindows.tutorials = &tutorials;
    }
    void TearDown() override
    {
        // The global points to a member of this fixture, so it must be put back before the fixture
        // is destroyed.
        imageLoaderSaver = oldSaver;
        uvOptions = savedUv;
        onlineManualHost = savedHost;
        SceneFileTest::TearDown();
    }
    // Takes the route of a menu choice and hands back the dispatcher's result. Several tests
    // expect true even when a command refuses with a popup, so the result alone does not tell
    // whether work was done.
    bool run(int comID) { return scene->commandManager->executeCommand(comID, "", CommandPhase::Menu, 0, 0); }
    // Popups pile up during a test, so this can return one from an earlier command. Tests that
    // must rule that out compare the count as well.
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
    Shape* selectCube()
    {
        Shape* cube = addCube();
        // The flag is set by hand, so the selection manager has to be told afterwards.
        cube->flags |= ElementFlags::Selected;
        scene->selectionManager->selectionChanged(true);
        return cube;
    }
    void setActiveCamera(ViewCamera* camera) { scene->displayManager->currentLayout->activeViewport->camera = camera; }
    // A fake program that need not run: the fake window only records it.
    std::string executable(const std::string& name)
    {
        const std::string file = path(name);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its permissions change.
        std::ofstream(file) << "#!/bin/sh\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }
};

// Saves, changes some options, loads and saves again; comparing the two files covers options that
// are not checked one by one.
TEST_F(ResourceCommandsTest, LoadAllSettingsRestoresWhatSaveAllSettingsWrote)
{
    PrefGroup* group = app->prefGroup(ComID::RenderExternalOptions);
    window.saveFileAnswer = path("all.zrp");
    uvOptions.imageWidth = 300;
    *group->findItem("Command Line Options")->text() = String("+W64");
    // the file's text without the folders the file dialogs remember
    auto textOf = [](const std::string& file) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // When the marker is absent the whole text is compared.
        const size_t folders = text.find("id=\"100111\"");
        return folders == std::string::npos ? text : text.substr(0, folders);
    };
    app->prefGroup(ComID::CutOptions)->findItem("Cut Sections")->setIntValue(3);
    ASSERT_TRUE(run(ComID::SaveAllSettings));
    const std::string saved = textOf(path("all.zrp"));
    EXPECT_NE(saved.find("id=\"296\""), std::string::npos);
    EXPECT_EQ(saved.find("id=\"100109\""), std::string::npos) << "no window states";

    // These values differ from the saved ones, so a load that did nothing would be noticed. The
    // background colour has no check of its own; if it stayed at 0.3 the second file would differ
    // from the first.
    uvOptions.imageWidth = 7;
    uvOptions.imageBackground[1] = 0.3f;
    *group->findItem("Command Line Options")->text() = String("changed");
    window.openFileAnswer = path("all.zrp");
    ASSERT_TRUE(run(ComID::LoadAllSettings));
    EXPECT_EQ(uvOptions.imageWidth, 300);
    EXPECT_STREQ(group->findItem("Command Line Options")->text()->text(), "+W64");
    // every option as it was saved
    window.saveFileAnswer = path("again.zrp");
    ASSERT_TRUE(run(ComID::SaveAllSettings));
    EXPECT_EQ(textOf(path("again.zrp")), saved);

    // a file of one group changes only that group
    Array<PrefGroup*> only;
    only.append(app->prefGroup(ComID::ExportUVsToImageOptions));
    // Written while the width is 300. Loading it must therefore replace the 40 set next, while the
    // command line text, which belongs to another group, stays "kept".
    ASSERT_TRUE(writePreferenceFile(only, String(path("uv.zrp").c_str())));
    uvOptions.imageWidth = 40;
    *group->findItem("Command Line Options")->text() = String("kept");
    window.openFileAnswer = path("uv.zrp");
    ASSERT_TRUE(run(ComID::LoadAllSettings));
    EXPECT_EQ(uvOptions.imageWidth, 300);
    EXPECT_STREQ(group->findItem("Command Line Options")->text()->text(), "kept");

    // a cancelled dialog changes nothing
    window.openFileAnswer = "";
    // 41 differs from the 300 in the files written above, so a load that went ahead would show.
    // The command still reports true.
    uvOptions.imageWidth = 41;
    EXPECT_TRUE(run(ComID::LoadAllSettings));
    EXPECT_EQ(uvOptions.imageWidth, 41);
}

// Goes through the checks in turn: first no selection, then a bad size, then a real export. The
// save count stays 0 until the last.
TEST_F(ResourceCommandsTest, ExportUvsToImageChecksTheSelectionAndTheSize)
{
    window.saveFileAnswer = path("uv.png");
    EXPECT_TRUE(run(ComID::ExportUVsToImage));
    EXPECT_EQ(lastPopup(), "You must select at least one UV object or face to export UV maps.");
    EXPECT_EQ(saver.saves, 0);

    // a selected object in UV space stands for its proxy
    UvFaces proxy;
    proxy.add({{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}});
    scene->objectManager->space = 1;
    scene->selectionManager->shapeList.append(&proxy.shape);
    // One bad dimension is enough for a refusal, although the height is valid.
    uvOptions.imageWidth = 0;
    uvOptions.imageHeight = 512;
    run(ComID::ExportUVsToImage);
    EXPECT_EQ(lastPopup(), "The image size must be at least 1 x 1.");
    EXPECT_EQ(saver.saves, 0);

    uvOptions.imageWidth = 16;
    uvOptions.imageHeight = 8;
    run(ComID::ExportUVsToImage);
    ASSERT_EQ(saver.saves, 1);
    EXPECT_EQ(saver.path, path("uv.png"));
    EXPECT_EQ(saver.width, 16);
    EXPECT_EQ(saver.height, 8);
    EXPECT_EQ(window.fileDialogTitles.back(), "Save UV Map");
    // The last of the 128 pixels, number 127, starts at byte 508; the check reads its red value.
    EXPECT_EQ(saver.pixels[(8 * 16 - 1) * 4], 255) << "white background at the far corner";
    // Byte 4 is the red value of pixel (1,0), on the triangle's edge from u 0 to u 0.5.
    EXPECT_EQ(saver.pixels[4], 127) << "grey line: v 0 wraps to the top row";
    // The proxy is a local of this test, so the selection must let go of it before the test ends;
    // TearDown would be too late.
    scene->selectionManager->shapeList.clear();
    scene->objectManager->space = 0;
}

// The option text holds quotes, a dollar sign and a semicolon, to show that it reaches the window
// as one string, neither split nor altered.
TEST_F(ResourceCommandsTest, RenderExternalWritesTheSceneToTempAndHandsOverTheWords)
{
    PrefGroup* group = app->prefGroup(ComID::RenderExternalOptions);
    const std::string options = "+W64 \"a b\" $(touch pwned); rm x";
    *group->findItem("Command Line Options")->text() = String(options.c_str());
    addCube();

    *group->findItem("Render Command")->text() = String(path("missing").c_str());
    // The program is looked for before the scene is written, hence the zero writes below.
    EXPECT_TRUE(run(ComID::RenderExternal));
    EXPECT_EQ(lastPopup(), "Render command not found: " + path("missing"));
    EXPECT_TRUE(window.rendererRuns.empty());
    EXPECT_EQ(formats.writes, 0);

    const std::string program = executable("render.sh");
    *group->findItem("Render Command")->text() = String(program.c_str());
    formats.failWrites = true;
    run(ComID::RenderExternal);
    EXPECT_TRUE(window.rendererRuns.empty()) << "a failed save runs nothing";

    formats.failWrites = false;
    // Gives the scene a file of its own, so that the last check can tell whether saving to the
    // Temp folder replaced the current path.
    app->setCurrentFile(String(path("mine.zrb").c_str()));
    run(ComID::RenderExternal);
    ASSERT_EQ(window.rendererRuns.size(), 1u);
    const std::string scenePath = path("Temp/RenderScene.zrb");
    // Exactly three entries in this order: the program, the scene file and the whole option text.
    EXPECT_EQ(window.rendererRuns[0], (std::vector<std::string>{program, scenePath, options}));
    std::ifstream in(scenePath);
    std::string magic;
    in >> magic;
    EXPECT_EQ(magic, "ZARNTEST");
    EXPECT_STREQ(app->currentPath.text(), path("mine.zrb").c_str()) << "the current file stays";
}

TEST_F(ResourceCommandsTest, ViewportImagesOnlyOnFixedAxisViewsAndDeleteLetsGoFirst)
{
    SceneDisplayManager& display = *scene->displayManager;
    // The refusal must come before the file dialog opens, so a message appears but no dialog title
    // is recorded. The UV camera below is refused in the same way, which makes two messages.
    setActiveCamera(display.perspectiveCamera);
    window.openFileAnswer = path("ref.png");
    run(ComID::SetViewportImage);
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.back(), "You can only set viewport images for non-UV, fixed ortho cameras");
    EXPECT_TRUE(window.fileDialogTitles.empty());
    setActiveCamera(display.uv2DCamera);
    run(ComID::SetViewportImage);
    EXPECT_EQ(window.messages.size(), 2u);

    // a plane as loadReferenceImage makes it, without the texture
    ViewCamera* front = display.frontCamera;
    setActiveCamera(front);
    // Built in place in pool storage, not with plain new. The camera's pointer is what the select
    // and delete commands work from, and the delete must leave it null.
    front->imagePlane = new (ObjectPool<Shape>::allocate()) Shape();
    Array<Vertex*> quad;
    for (int k = 0; k < 4; ++k)
        quad.append(front->imagePlane->addVertex(float(k & 1), float(k >> 1), 0.0f));
    front->imagePlane->addFace(quad);
    Shape* cube = selectCube();
    // a move of the cube before the plane's
    Array<Shape*> cubes;
    cubes.append(cube);
    UndoStack& history = scene->commandManager->modelUndoStack;
    // The record is made before the vertex moves, so it holds the old position, and the undo near
    // the end can bring x back to cubeX.
    history.push(new URmovePoints(cube->vertices, cubes, false, false));
    const float cubeX = cube->vertices[0]->x;
    cube->vertices[0]->x += 1.0f;

    EXPECT_TRUE(run(ComID::SelectViewportImage));
    TransformSet& set = *scene->toolManager->transformSet;
    // The plane goes into the transform set without joining the selected shapes, and the cube
    // selected earlier is dropped. The four vertices are those of the plane alone.
    EXPECT_EQ(scene->selectionManager->shapeList.count, 0);
    EXPECT_GE(set.affectedShapes.indexOf(front->imagePlane), 0);
    EXPECT_EQ(set.vertices.count, 4);

    // a move of the plane, then the delete: its record goes with it, the
    // cube's stays and still undoes
    scene->toolManager->pushTransformUndo(false, false);
    // One record for the cube and one for the plane; the delete below must pick out the right one.
    ASSERT_EQ(history.undoList.count, 2);
    // The transform set and the undo list both refer to the plane, so both have to let go of it
    // when it is deleted; otherwise a later undo or drag would reach a shape that is gone.
    run(ComID::DeleteViewportImage);
    EXPECT_EQ(front->imagePlane, nullptr);
    EXPECT_EQ(history.undoList.count, 1);
    EXPECT_EQ(set.vertices.count, 0);
    EXPECT_EQ(set.affectedShapes.count, 0);
    history.undo();
    EXPECT_EQ(cube->vertices[0]->x, cubeX);
    // nothing left to take away
    EXPECT_TRUE(run(ComID::DeleteViewportImage));
    // With no plane on the camera, both commands must still return normally and report true.
    EXPECT_TRUE(run(ComID::SelectViewportImage));
}

TEST_F(ResourceCommandsTest, HelpAndTheQuietCommands)
{
    onlineManualHost = "";
    EXPECT_TRUE(run(ComID::OnlineManual));
    EXPECT_EQ(lastPopup(), "No online manual is configured for this build.");
    EXPECT_TRUE(window.openedURLs.empty());
    onlineManualHost = "https://manual.example";
    run(ComID::OnlineManual);
    // The page path is added to the host, with one slash between them.
    EXPECT_EQ(window.openedURLs, std::vector<std::string>{"https://manual.example/zarn/manual_referral"});

    // Must come before the window commands, which find their windows through the registered set.
    // Only two of its windows are filled in, and each command may open just its own.
    app->registerWindows(&editorWindows);
    run(ComID::ContextHelp);
    EXPECT_EQ(help.opens, 1);
    EXPECT_EQ(tutorials.opens, 0);
    run(ComID::Tutorials);
    EXPECT_EQ(tutorials.opens, 1);

    run(ComID::TestFunction);
    EXPECT_EQ(window.testPopups, 1);
    // Counted after the earlier popups, so the check below sees only what the next two commands
    // add, which must be nothing.
    const size_t popups = window.popups.size();
    EXPECT_TRUE(run(ComID::NoFunction));
    EXPECT_TRUE(run(310));
    EXPECT_EQ(window.popups.size(), popups);
    // Still 1 from the test command above: neither quiet command may open the test popup again.
    EXPECT_EQ(window.testPopups, 1);
}

} // namespace
