// Opening, reverting and loading into the scene: the question about unsaved
// changes, a read that replaces or joins the scene only when it succeeded,
// and the clean-up of faces with fewer than three corners in what was read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/selection/SceneSelectionManager.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

using Strings = std::vector<std::string>;

// The model shapes: a read gives each shape its UV proxy besides.
std::vector<Shape*> shapesOf(const Scene& scene)
{
    // Copies the pointers in list order, so a whole scene can be compared with == against the
    // shapes expected, and a list taken earlier does not follow later changes.
    const Array<Shape*>& model = scene.objectManager->modelShapes;
    return std::vector<Shape*>(model.data, model.data + model.count);
}

// Adds a test file format and a file helper to the fixture that supplies the scene, application
// manager, undo manager and scripted window. A file reading "ZARNTEST n" loads as n shapes, and
// formats.reads counts the reads, so a test can tell a refused open from a failed one.
class SceneOpening : public SceneFileTest
{
protected:
    FakeFormats formats;

    // Returns the full path, ready to be passed to an open call or used as the answer of the file
    // dialog.
    std::string sceneFile(const std::string& name, const std::string& contents)
    {
        writeWholeFile(path(name), contents);
        return path(name);
    }
};

// The result says whether the caller may go on: true after No, after a finished save or when there
// was nothing to save; false after Cancel, including a cancelled save dialog.
TEST_F(SceneOpening, AskSaveChangesTable)
{
    struct Row {
        const char* name;
        int changes;
        bool titled;
        int answer; // 1 Yes, 0 No, 2 Cancel
        const char* saveDialogAnswer;
        bool result;
        bool asked;
        int changesAfter;
    };
    // The first row scripts Cancel although no question is due, so its true result also shows that
    // the answer was not used. After No the counter stays at 2, because askSaveChanges itself does
    // not discard the changes.
    const Row rows[] = {
        {"no changes", 0, false, 2, "", true, false, 0},
        {"cancel", 2, true, 2, "", false, true, 2},
        {"no", 2, true, 0, "", true, true, 2},
        {"yes, titled", 2, true, 1, "", true, true, 0},
        {"yes, untitled, dialog cancelled", 2, false, 1, "", false, true, 2},
        {"yes, untitled, saved", 2, false, 1, "named.zrb", true, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        app->setCurrentFile(String(r.titled ? path("titled.zrb").c_str() : ""));
        undo->changeCount = r.changes;
        window.messages.clear();
        window.messageAnswers = {r.answer};
        // An empty answer stands for a cancelled dialog.
        window.saveFileAnswer = *r.saveDialogAnswer ? path(r.saveDialogAnswer) : "";

        EXPECT_EQ(app->askSaveChanges(), r.result);
        EXPECT_EQ(window.messages, r.asked ? Strings{"Save current file?"} : Strings{});
        EXPECT_EQ(undo->changeCount, r.changesAfter);
    }
}

TEST_F(SceneOpening, SuccessfulOpenReplacesTheScene)
{
    const std::string file = sceneFile("three.zrb", "ZARNTEST 3\n");
    const std::string other = path("other.zrb");
    app->addRecentFile(String(file.c_str()));
    app->addRecentFile(String(other.c_str()));
    addCube();
    undo->changeCount = 2;
    window.messageAnswers = {0}; // drop the changes
    window.openFileAnswer = file;
    window.titles.clear();

    // An empty path makes openScene ask for the file with its dialog.
    ASSERT_TRUE(app->openScene(String(""), true));
    EXPECT_EQ(window.fileDialogTitles, Strings{"Open Scene"});
    EXPECT_EQ(window.dialogTypeCounts.back(), 18);
    // The three shapes read are all that is left; the cube added before is gone.
    ASSERT_EQ(scene->objectManager->modelShapes.count, 3);
    for (Shape* shape : shapesOf(*scene))
        EXPECT_FALSE(shape->flags & ElementFlags::Selected);
    EXPECT_EQ(scene->selectionManager->shapeList.count, 0);
    EXPECT_EQ(undo->changeCount, 0);
    EXPECT_EQ(app->currentPath.text(), file);
    EXPECT_EQ(window.titles.back(), "Zarn - three.zrb");
    // The opened file comes first although the other one was added last, and it is moved, not
    // listed twice.
    EXPECT_EQ(recentFiles(), (Strings{file, other}));
    EXPECT_EQ(bookmarkString(app->recentBookmarks[0]), "bookmark 1"); // kept
    EXPECT_EQ(window.statusTexts, (Strings{"Loading " + file + ", please wait...", "File loaded successfully."}));
}

// A read that fails in any way leaves the scene, its file, title, counter
// and recent files exactly as they were, and says why.
TEST_F(SceneOpening, FailedReadsChangeNothing)
{
    struct Row {
        const char* name;
        std::string file;
        std::string reason;
    };
    // Building the table writes the files, except gone.zrb, for which only a path is made. An
    // extension that is not known at all and a known one without a reader give different reasons.
    const Row rows[] = {
        {"unknown extension", sceneFile("scene.xyz", "ZARNTEST 1\n"), "Zarn has no reader for .xyz files"},
        {"no reader yet", sceneFile("mesh.obj", "v 0 0 0\n"), "No reader for .obj files yet"},
        {"missing file", path("gone.zrb"), "No such file or directory"},
        {"not a scene", sceneFile("junk.zrb", "\x01\x02\x03"), "Not a test scene"},
        {"fails half-way", sceneFile("half.zrb", "ZARNTEST HALF\n"), "The file ends early"},
    };
    const std::string current = path("current.zrb");
    // Gives the scene a path and a recent-file entry first, so that the loop can show that both
    // survive a failed open.
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    Shape* kept = addCube();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // One unsaved change answered with No lets the open get as far as reading. The counter
        // must still be 1 afterwards, since those changes are dropped only when the read succeeds.
        undo->changeCount = 1;
        window.messageAnswers = {0};
        window.titles.clear();

        EXPECT_FALSE(app->openScene(String(r.file.c_str()), true));
        EXPECT_EQ(shapesOf(*scene), std::vector<Shape*>{kept});
        EXPECT_EQ(app->currentPath.text(), current);
        EXPECT_TRUE(window.titles.empty());
        EXPECT_EQ(undo->changeCount, 1);
        EXPECT_EQ(recentFiles(), Strings{current});
        const std::string name = std::filesystem::path(r.file).filename().string();
        // The popup names the file without its folder, for example "junk.zrb could not be loaded:
        // Not a test scene."
        EXPECT_EQ(lastPopup(), name + " could not be loaded: " + r.reason + ".");
    }
}

TEST_F(SceneOpening, CancelledOpenChangesNothing)
{
    Shape* kept = addCube();
    undo->changeCount = 1;
    // Cancel at the question ends the first attempt. The second has no changes to ask about and
    // ends at the file dialog instead.
    window.messageAnswers = {2};
    EXPECT_FALSE(app->openScene(String(sceneFile("a.zrb", "ZARNTEST 2\n").c_str()), true));
    undo->changeCount = 0;
    window.openFileAnswer = "";
    EXPECT_FALSE(app->openScene(String(""), true)); // dialog cancelled
    EXPECT_EQ(shapesOf(*scene), std::vector<Shape*>{kept});
    // Both attempts stopped before any reader ran.
    EXPECT_EQ(formats.reads, 0);
}

TEST_F(SceneOpening, RevertOpensTheNewestAutosaveUntitled)
{
    const std::string current = path("current.zrb");
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    EXPECT_FALSE(app->revertToAutosaved()); // none yet
    EXPECT_EQ(formats.reads, 0);

    std::filesystem::create_directories(folder / "Autosaves");
    writeWholeFile(folder / "Autosaves/save0.zrb", "ZARNTEST 2\n");
    ASSERT_TRUE(app->revertToAutosaved());
    EXPECT_EQ(scene->objectManager->modelShapes.count, 2);
    // The path is cleared, so a later save asks for a name instead of writing to current.zrb or
    // the autosave. The autosave does not enter the recent files either.
    EXPECT_TRUE(app->currentPath.isEmpty());
    EXPECT_EQ(window.titles.back(), "Zarn");
    EXPECT_EQ(recentFiles(), Strings{current});
}

TEST_F(SceneOpening, LoadIntoSceneJoinsInOneUndoStep)
{
    const std::string current = path("current.zrb");
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    Shape* kept = addCube();
    window.openFileAnswer = sceneFile("two.zrb", "ZARNTEST 2\n");
    window.titles.clear();

    ASSERT_TRUE(app->loadIntoScene(String("")));
    EXPECT_EQ(window.fileDialogTitles, Strings{"Load Into Scene"});
    // Nothing is replaced, so there is no question about unsaved changes.
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(scene->objectManager->modelShapes.count, 3);
    EXPECT_EQ(scene->objectManager->modelShapes[0], kept);
    EXPECT_EQ(app->currentPath.text(), current);
    EXPECT_EQ(recentFiles(), Strings{current});
    // Two shapes joined but the counter rose by one, so the single undo below takes both out
    // again. The asterisk in the title marks the change.
    EXPECT_EQ(undo->changeCount, 1);
    EXPECT_EQ(window.titles, Strings{"Zarn - current.zrb*"});

    undo->undo();
    EXPECT_EQ(shapesOf(*scene), std::vector<Shape*>{kept});

    // a failed load adds nothing
    EXPECT_FALSE(app->loadIntoScene(String(sceneFile("half.zrb", "ZARNTEST HALF\n").c_str())));
    EXPECT_EQ(shapesOf(*scene), std::vector<Shape*>{kept});
    EXPECT_EQ(lastPopup(), "half.zrb could not be loaded: The file ends early.");
}

// Builds its scene without the fixture, so no test reader stands behind .zrb. Opening and loading
// must then both fail with the same message and leave the scene empty.
TEST(SceneOpeningUnregistered, EveryOpenReportsTheMissingReader)
{
    ScratchFolder folder;
    DialogWindow window;
    Scene scene(&window);
    const std::string file = (folder / "scene.zrb").string();
    writeWholeFile(file, "ZARNTEST 1\n");
    EXPECT_FALSE(scene.applicationManager->openScene(String(file.c_str()), true));
    EXPECT_EQ(window.popups.back(), "scene.zrb could not be loaded: No reader for .zrb files yet.");
    EXPECT_FALSE(scene.applicationManager->loadIntoScene(String(file.c_str())));
    EXPECT_EQ(window.popups.back(), "scene.zrb could not be loaded: No reader for .zrb files yet.");
    EXPECT_EQ(scene.objectManager->allShapes.count, 0);
}

// A quad strip of two quads with two consecutive two-corner faces between
// them, as a careless file may hold:
//
//   3---4---5
//   | A | B |    plus faces {1, 4} and {4, 1} on the middle edge
//   0---1---2
Shape* stripWithDegenerateFaces()
{
    shapetest::ShapePtr shape = shapetest::newShape();
    shapetest::MeshBuilder b(*shape);
    // Vertex i lies at column i % 3 and row i / 3, so vertex 4 is at (1, 1), as in the drawing.
    for (int i = 0; i < 6; ++i)
        b.vertex(float(i % 3), float(i / 3), 0.0f);
    b.face({0, 1, 4, 3});
    b.face({1, 4});
    b.face({4, 1});
    b.face({1, 2, 5, 4});
    b.finish();
    // The outline edges of the strip have one face each and are marked as border here. The middle
    // edge has more and is left alone.
    for (int i = 0; i < shape->edges.count; ++i)
        if (shape->edges[i]->faces.count <= 1)
            shape->edges[i]->flags |= ElementFlags::Border;
    // Ownership passes to the caller, which hands the shape to a scene or to the contents of a
    // read.
    return shape.release();
}

TEST_F(SceneOpening, DegenerateFacesGoFromTheShapesReadOnly)
{
    // This reader ignores the file, which is why strip.obj can be empty. It puts its shapes in the
    // contents and not in the scene; they join the scene once the read has returned true.
    registerSceneReader("obj", [](const String&, Scene&, SceneContents& contents, String&) {
        contents.shapes.append(stripWithDegenerateFaces());
        contents.shapes.append(shapetest::makeCube().release());
        return true;
    });
    // The same faulty strip is already in the scene, to show that the clean-up is limited to what
    // was read.
    Shape* live = stripWithDegenerateFaces();
    scene->objectManager->addShape(live);

    ASSERT_TRUE(app->loadIntoScene(String(sceneFile("strip.obj", "").c_str())));
    // Registered readers outlive the test. FailedReadsChangeNothing expects .obj to have none, so
    // an empty reader replaces this one.
    registerSceneReader("obj", SceneReader());
    ASSERT_EQ(scene->objectManager->modelShapes.count, 3);

    // the shape read: both two-corner faces gone, the quads in order
    Shape& strip = *scene->objectManager->modelShapes[1];
    ASSERT_EQ(strip.faces.count, 2);
    EXPECT_EQ(strip.faces[0]->corners[0].vertex, strip.vertices[0]);
    // The second face must be the quad {1, 2, 5, 4}, whose corner 1 is vertex 2.
    EXPECT_EQ(strip.faces[1]->corners[1].vertex, strip.vertices[2]);
    // one rise for the faces taken out, one for the UV proxy's stamp
    EXPECT_EQ(strip.revision, 2);
    EXPECT_TRUE(checkTopology(strip));
    // Two quads have eight sides and share one, which leaves seven edges. The middle edge must
    // survive the removal of the two faces on it.
    EXPECT_EQ(strip.edges.count, 7);
    strip.subdivision.subdivide();
    EXPECT_TRUE(checkLevels(strip));

    // a clean shape keeps its faces, though its revision rises
    Shape& cube = *scene->objectManager->modelShapes[2];
    EXPECT_EQ(cube.faces.count, 6);
    EXPECT_EQ(cube.revision, 2);

    // the live shape's mesh is not touched; only its UV proxy's stamp rises
    EXPECT_EQ(live->faces.count, 4);
    EXPECT_EQ(live->revision, 1);
}

// Calls removeDegenerateFaces directly on faces of two, one and two corners. The function empties
// the face list but leaves the edges in place.
TEST(RemoveDegenerateFaces, ShapeOfOnlyDegenerateFacesKeepsItsEdges)
{
    shapetest::ShapePtr shape = shapetest::newShape();
    shapetest::MeshBuilder b(*shape);
    b.vertex(0, 0, 0);
    b.vertex(1, 0, 0);
    b.vertex(2, 0, 0);
    b.face({0, 1});
    b.face({1});
    b.face({1, 2});
    b.finish();
    Array<Shape*> shapes;
    shapes.append(shape.get());
    removeDegenerateFaces(shapes);
    EXPECT_EQ(shape->faces.count, 0);
    ASSERT_EQ(shape->edges.count, 3);
    for (int i = 0; i < shape->edges.count; ++i) {
        // An edge that has lost its last face must not refer to it any more, and it counts as a
        // border edge.
        EXPECT_EQ(shape->edges[i]->faces.count, 0);
        EXPECT_TRUE(shape->edges[i]->flags & ElementFlags::Border);
    }
}

} // namespace
