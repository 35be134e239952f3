// Reads through the program's window: a reader that fails half-way, or a
// file that holds nothing, leaves the user's scene as it was and says why;
// progress shows in the status bar until the read ends; a model file opened
// is never written over by Save.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>

#include "InterfaceQt/QTZ_StatusPopup.h"
#include "InterfaceQt/QTZ_StatusReporter.h"
#include "io/FileFormats.h"
#include "io/Interchange.h"
#include "mesh/Material.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/ProgramWindow.h"

using namespace zarn::test;

namespace {

// Answers the next file dialog with a path and the file type of its
// extension.
class FileDialogAnswer
{
public:
    QString path;
    int answered = 0;

    FileDialogAnswer()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            QFileDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // the file type of the path's extension, as the user picks it
            const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix();
            for (const QString& filter : dialog->nameFilters())
                if (filter.contains(pattern, Qt::CaseInsensitive))
                    dialog->selectNameFilter(filter);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
            ++answered;
        });
        timer.start();
    }

private:
    QTimer timer;
};

TEST(FileImportWindow, AReadThatFailsHalfWayThroughOpenAndLoad)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    const std::string file = (folder / "half.fac").string();
    writeWholeFile(file, "anything");

    // the stand-in reader: a shape, a material and default-material values,
    // progress seen in the status bar while it runs, then a failure
    std::vector<QString> shown;
    QTZ_ApplicationWindow* window = program.window.get();
    registerSceneReader("fac", [&](const String&, Scene&, SceneContents& contents, String& reason) {
        ProgressReport progress(String("Reading half.fac"), 4);
        contents.shapes.append(shapetest::makeCube(2.0f).release());
        contents.materials.append(new Material(0, 0, 1));
        contents.defaultMaterialValues = new Material(0.1f, 0.2f, 0.3f);
        for (int step = 1; step <= 2; ++step) {
            progress.update(step);
            shown.push_back(window->statusBar()->currentMessage());
        }
        reason = "a chunk runs past its parent at byte 42";
        return false;
    });

    Scene& scene = *program.scene();
    scene.objectManager->createSphere();
    Shape* live = scene.objectManager->allShapes[0];
    const float defaultBlue = defaultMaterial->diffuse[2];
    const int32_t changes = scene.commandManager->modelUndoStack.changeCount;
    program.application()->currentPath = "kept.zrb";

    FileDialogAnswer answer;
    answer.path = QString::fromStdString(file);
    // the commands as the File menu runs them
    const std::pair<int, const char*> commands[] = {{96, "Open Scene..."}, {99, "Load Into Scene..."}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.second);
        shown.clear();
        const int answeredBefore = answer.answered;
        scene.commandManager->runCommand(command.first, command.second, 1, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(answer.answered, answeredBefore + 1);

        ASSERT_EQ(scene.objectManager->allShapes.count, 1);
        EXPECT_EQ(scene.objectManager->allShapes[0], live);
        EXPECT_EQ(scene.objectManager->materials.count, 0);
        EXPECT_EQ(defaultMaterial->diffuse[2], defaultBlue);
        EXPECT_EQ(scene.commandManager->modelUndoStack.changeCount, changes);
        EXPECT_EQ(program.application()->currentPath, String("kept.zrb"));
        EXPECT_EQ(window->statusPopup->label->text(), QStringLiteral("half.fac could not be loaded: "
                                                                     "a chunk runs past its parent at byte 42."));

        // the progress showed while the read ran, and its entry is gone
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], QStringLiteral("Reading half.fac 25% Completed"));
        EXPECT_EQ(shown[1], QStringLiteral("Reading half.fac 50% Completed"));
        EXPECT_EQ(static_cast<QTZ_StatusReporter*>(statusReporter)->entries.count, 0);
    }
    registerSceneReader("fac", SceneReader());
    installSceneFormats();
}

// A model file opened is no scene file: Save asks for one, and the model
// file and its materials stay as they were. The scene file chosen is then
// saved in place.
TEST(FileImportWindow, SaveOfAnOpenedModelFileAsksForASceneFile)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    const std::filesystem::path data = std::filesystem::path(ZARN_IO_TEST_DATA) / "obj";
    for (const char* name : {"cube_with_materials.obj", "cube_with_materials.mtl", "cube_texture.png"})
        std::filesystem::copy_file(data / name, folder / name);
    const std::filesystem::path obj = folder / "cube_with_materials.obj";
    const std::filesystem::path mtl = folder / "cube_with_materials.mtl";
    const std::string objBytes = readWholeFile(obj);
    const std::string mtlBytes = readWholeFile(mtl);
    const std::filesystem::path saved = folder / "boxes.zrb";
    script.files = {QString::fromStdString(obj.string()), QString::fromStdString(saved.string())};

    program.fromMenu(ComID::OpenScene);
    ASSERT_EQ(program.scene()->objectManager->modelShapes.count, 1);
    EXPECT_TRUE(program.window->windowTitle().endsWith(QStringLiteral(" - cube_with_materials.obj")));
    program.fromMenu("Cube");
    EXPECT_TRUE(program.window->windowTitle().endsWith(QStringLiteral(" - cube_with_materials.obj*")));
    program.key(Qt::Key_S, Qt::ControlModifier);

    ASSERT_EQ(script.fileDialogs.size(), 2u);
    EXPECT_EQ(script.fileDialogs[1].title, QStringLiteral("Save Scene"));
    EXPECT_EQ(script.fileDialogs[1].filter, QStringLiteral("Zarn File (*.zrb)"));
    EXPECT_EQ(QFileInfo(script.fileDialogs[1].proposed).dir().path(), QString::fromStdString(folder.path().string()));
    EXPECT_TRUE(script.asked.empty());
    EXPECT_EQ(readWholeFile(obj), objBytes);
    EXPECT_EQ(readWholeFile(mtl), mtlBytes);
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_TRUE(program.window->windowTitle().endsWith(QStringLiteral(" - boxes.zrb")));
    EXPECT_EQ(program.application()->recentFiles[0], String(saved.string().c_str()));

    // the scene file is saved in place, without a dialog
    program.fromMenu("Cube");
    const auto sizeBefore = std::filesystem::file_size(saved);
    program.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(script.fileDialogs.size(), 2u);
    EXPECT_GT(std::filesystem::file_size(saved), sizeBefore);
    EXPECT_TRUE(program.window->windowTitle().endsWith(QStringLiteral(" - boxes.zrb")));
    EXPECT_EQ(readWholeFile(obj), objBytes);

    freeSceneMaterials(program.scene()->objectManager->materials);
}

// A file that yields no shape, in any format Zarn reads, is refused by Open
// and Load Into Scene alike: the scene, its title and the recent files stay
// as they were, and the message says why. A Zarn scene file of an empty
// scene still opens.
TEST(FileImportWindow, FilesThatHoldNothingAreRefused)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    Scene& scene = *program.scene();
    QTZ_ApplicationWindow* window = program.window.get();

    // an empty scene exported as model files and saved as a scene file,
    // then a titled scene to keep
    for (const char* name : {"exported.obj", "exported.dae"}) {
        script.files.push_back(QString::fromStdString((folder / name).string()));
        program.fromMenu("Export Scene...");
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    const std::string emptyScene = (folder / "empty scene.zrb").string();
    const std::string kept = (folder / "kept.zrb").string();
    script.files.push_back(QString::fromStdString(emptyScene));
    program.fromMenu("Save Scene As");
    program.fromMenu("Cube");
    script.files.push_back(QString::fromStdString(kept));
    program.fromMenu("Save Scene As");
    ASSERT_TRUE(std::filesystem::exists(kept));
    program.fromMenu("Cube");
    ASSERT_EQ(scene.objectManager->modelShapes.count, 2);
    const QString title = window->windowTitle();
    ASSERT_TRUE(title.endsWith(QStringLiteral(" - kept.zrb*")));
    const int32_t recent = program.application()->recentFiles.count;

    struct Case {
        const char* name;
        const char* bytes; // null: the file as exported
        const char* reason;
    };
    const Case cases[] = {
        {"exported.obj", nullptr, "The file holds no shapes"},
        {"exported.dae", nullptr, "The file holds no shapes"},
        {"empty.obj", "", "The file holds no shapes"},
        {"comments.obj", "# nothing here\nmtllib none.mtl\no nothing\n", "The file holds no shapes"},
        {"empty.fbx", "", nullptr},
        {"empty.dae", "", nullptr},
        {"empty.dxf", "", nullptr},
        {"empty.3ds", "", nullptr},
        {"empty.fac", "", nullptr},
        {"empty.stl", "", nullptr},
        {"empty.zra", "", nullptr},
        {"empty.zrb", "", nullptr},
    };
    for (const Case& c : cases) {
        const std::string file = (folder / c.name).string();
        if (c.bytes)
            writeWholeFile(file, c.bytes);
        for (int command : {96, 99}) { // Open Scene..., Load Into Scene...
            SCOPED_TRACE(std::string(c.name) + (command == 96 ? " opened" : " loaded into the scene"));
            script.files.push_back(QString::fromStdString(file));
            // the changes are given up for the file
            script.asked.clear();
            script.answers = {QStringLiteral("No")};
            window->statusPopup->label->clear();
            program.fromMenu(command);
            EXPECT_EQ(script.filesGiven, script.files.size());
            EXPECT_EQ(script.asked.size(), command == 96 ? 1u : 0u);
            EXPECT_EQ(scene.objectManager->modelShapes.count, 2);
            EXPECT_EQ(window->windowTitle(), title);
            EXPECT_EQ(program.application()->recentFiles.count, recent);
            const QString message = window->statusPopup->label->text();
            EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.name) + QStringLiteral(" could not be loaded: ")))
                << message.toStdString();
            if (c.reason)
                EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        }
    }

    // an empty scene is a scene
    script.answers = {QStringLiteral("No")};
    ASSERT_NE(scene.commandManager->modelUndoStack.changeCount, 0);
    script.files.push_back(QString::fromStdString(emptyScene));
    program.fromMenu(ComID::OpenScene);
    EXPECT_EQ(scene.objectManager->modelShapes.count, 0);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - empty scene.zrb")));
}

// STL out through Export Scene and back in through Load Into Scene.
TEST(FileImportWindow, StlExportAndImport)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    const std::string file = (folder / "cube.stl").string();
    Scene& scene = *program.scene();
    scene.objectManager->addShape(shapetest::makeCube(1.0f).release());

    FileDialogAnswer answer;
    answer.path = QString::fromStdString(file);
    scene.commandManager->runCommand(ComID::ExportScene, "Export Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 84u + 12u * 50u); // binary, the default

    scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.answered, 2);
    // saving and loading give each shape its UV proxy: count the model
    ASSERT_EQ(scene.objectManager->modelShapes.count, 2);
    const Shape& read = *scene.objectManager->modelShapes[1];
    EXPECT_EQ(read.vertices.count, 8);
    EXPECT_EQ(read.faces.count, 12);
    EXPECT_EQ(read.edges.count, 18);
}

// 3DS out through Export Scene and back in through Load Into Scene: the
// cube's quads come back joined, with their UV proxy.
TEST(FileImportWindow, ThreeDsExportAndImport)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    const std::string file = (folder / "cube.3ds").string();
    Scene& scene = *program.scene();
    scene.objectManager->addShape(shapetest::makeCube(1.0f).release());

    FileDialogAnswer answer;
    answer.path = QString::fromStdString(file);
    scene.commandManager->runCommand(ComID::ExportScene, "Export Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists(file));

    const int32_t proxies = scene.objectManager->uvShapes.count;
    scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.answered, 2);
    ASSERT_EQ(scene.objectManager->modelShapes.count, 2);
    const Shape& read = *scene.objectManager->modelShapes[1];
    EXPECT_EQ(read.vertices.count, 8);
    EXPECT_EQ(read.faces.count, 6);
    EXPECT_EQ(read.edges.count, 12);
    EXPECT_EQ(scene.objectManager->uvShapes.count, proxies + 1);
}

// FACT out through Export Scene and back in through Load Into Scene: the
// cube's six quads come back on one new shape.
TEST(FileImportWindow, FactExportAndImport)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    const std::string file = (folder / "cube.fac").string();
    Scene& scene = *program.scene();
    scene.objectManager->addShape(shapetest::makeCube(1.0f).release());

    FileDialogAnswer answer;
    answer.path = QString::fromStdString(file);
    scene.commandManager->runCommand(ComID::ExportScene, "Export Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists(file));

    scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.answered, 2);
    ASSERT_EQ(scene.objectManager->modelShapes.count, 2);
    const Shape& read = *scene.objectManager->modelShapes[1];
    EXPECT_EQ(read.faces.count, 6);
    for (int32_t f = 0; f < read.faces.count; ++f)
        EXPECT_EQ(read.faces[f]->corners.count, 4);
}

// OBJ out through Export Scene, and a larger file in through Load Into
// Scene with its progress in the status bar.
TEST(FileImportWindow, ObjExportAndImport)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    Scene& scene = *program.scene();
    scene.objectManager->addShape(shapetest::makeCube(1.0f).release());

    FileDialogAnswer answer;
    answer.path = QString::fromStdString((folder / "cube.obj").string());
    scene.commandManager->runCommand(ComID::ExportScene, "Export Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists((folder / "cube.obj").string()));

    // a grid of 100 x 100 quads
    const int side = 100;
    std::string text;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i)
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int a = j * (side + 1) + i + 1;
            text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + side + 2) + " " +
                    std::to_string(a + side + 1) + "\n";
        }
    const std::string grid = (folder / "grid.obj").string();
    writeWholeFile(grid, text);
    std::vector<QString> shown;
    QTZ_ApplicationWindow* window = program.window.get();
    QObject::connect(window->statusBar(), &QStatusBar::messageChanged, [&](const QString& message) {
        if (message.startsWith(QStringLiteral("Importing grid.obj")))
            shown.push_back(message);
    });
    for (const std::string& file : {(folder / "cube.obj").string(), grid}) {
        answer.path = QString::fromStdString(file);
        scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(answer.answered, 3);
    const Array<Shape*>& model = scene.objectManager->modelShapes;
    ASSERT_EQ(model.count, 3);
    EXPECT_EQ(model[1]->faces.count, 6);
    EXPECT_EQ(model[1]->vertices.count, 8);
    EXPECT_EQ(model[2]->faces.count, side * side);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("% Completed"))) << shown[0].toStdString();

    // a published file with five materials, one of them textured
    Array<Material*>& materials = scene.objectManager->materials;
    const int32_t before = materials.count;
    answer.path = QString::fromStdString(std::string(ZARN_IO_TEST_DATA) + "/obj/cube_with_materials.obj");
    scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(model.count, 4);
    EXPECT_EQ(model[3]->faces.count, 6);
    ASSERT_EQ(materials.count, before + 5);
    int textured = 0;
    for (int32_t i = before; i < materials.count; ++i)
        textured += materials[i]->textureId != 0;
    EXPECT_EQ(textured, 1);
    freeSceneMaterials(materials);
}

// DXF out through Export Scene, in both face forms, and back in through
// Load Into Scene: the cube's quads come back under its name as layer.
TEST(FileImportWindow, DxfExportAndImport)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    Scene& scene = *program.scene();
    Shape* cube = shapetest::makeCube(1.0f).release();
    cube->name = "box";
    scene.objectManager->addShape(cube);

    FileDialogAnswer answer;
    int shapes = 1;
    for (int form : {0, 1}) {
        SCOPED_TRACE(form);
        scene.applicationManager->prefGroup(ComID::DxfOptions)->findItem("Face Export")->setIntValue(form);
        const std::string file = (folder / (form ? "faces.dxf" : "mesh.dxf")).string();
        answer.path = QString::fromStdString(file);
        scene.commandManager->runCommand(ComID::ExportScene, "Export Scene...", 1, 0, 0);
        QCoreApplication::processEvents();
        ASSERT_TRUE(std::filesystem::exists(file));

        scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
        QCoreApplication::processEvents();
        // the layer's shape holds the cube; the shapes the reader left empty
        // (its first, the polyface form's POLYLINE's) stay out
        shapes += 1;
        ASSERT_EQ(scene.objectManager->modelShapes.count, shapes);
        const Shape& read = *scene.objectManager->modelShapes[shapes - 1];
        EXPECT_EQ(read.name, String("box"));
        // the second export holds the cube read back by the first too: two
        // shapes on one layer; every 3DFACE brings its own corners
        EXPECT_EQ(read.faces.count, form ? 12 : 6);
        EXPECT_EQ(read.vertices.count, form ? 48 : 8);
    }
    EXPECT_EQ(answer.answered, 4);
}

// FBX and COLLADA files through Open Scene and Load Into Scene.
TEST(FileImportWindow, FbxAndDaeOpenAndLoad)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    Scene& scene = *program.scene();
    const std::string data = ZARN_IO_TEST_DATA;

    FileDialogAnswer answer;
    answer.path = QString::fromStdString(data + "/exchange/Solids.fbx");
    scene.commandManager->runCommand(ComID::OpenScene, "Open Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    const Array<Shape*>& shapes = scene.objectManager->modelShapes;
    ASSERT_EQ(shapes.count, 2);
    EXPECT_EQ(shapes[0]->name, String("Box"));
    EXPECT_EQ(shapes[0]->faces.count, 6);
    EXPECT_EQ(shapes[1]->faces.count, 11);

    answer.path = QString::fromStdString(data + "/collada/textured-blender-default-cube.dae");
    scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(shapes.count, 3);
    EXPECT_EQ(shapes[2]->faces.count, 12);
    EXPECT_EQ(answer.answered, 2);

    freeSceneMaterials(scene.objectManager->materials);
}

// Damaged files that once took the program down, through Open Scene and
// Load Into Scene: FBX and COLLADA files are refused with a message and the
// scene stays as it was, also when the reader process itself crashes; the
// 3DS files that gave unsound shapes load with a notice of what
// was kept as it was.
TEST(FileImportWindow, DamagedFilesLeaveTheProgramAndItsSceneAsTheyWere)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    QTZ_ApplicationWindow* window = program.window.get();
    Scene& scene = *program.scene();
    scene.objectManager->createSphere();
    Shape* live = scene.objectManager->allShapes[0];
    program.application()->currentPath = "kept.zrb";
    ScratchFolder folder;

    // the damaged files, and a reader that crashes in place of the real one
    std::vector<std::pair<std::string, std::string>> files; // path, what the message says
    const std::string corpus = ZARN_FUZZ_CORPUS "/fuzz_fbx_file/";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("damaged-", 0) != 0)
            continue;
        const std::string copy = (folder / name).string();
        std::filesystem::copy_file(entry.path(), copy);
        files.push_back({copy, "The "});
    }
    ASSERT_EQ(files.size(), 25u);
    const std::string fakeFolder = (folder / "reader").string();
    std::filesystem::create_directories(fakeFolder);
    std::filesystem::create_symlink(ZARN_FAKE_READER, fakeFolder + "/zarn_exchange_reader");
    const std::string crash = (folder / "crash.dae").string();
    writeWholeFile(crash, "crash");

    FileDialogAnswer answer;
    for (const auto& file : files) {
        for (const auto& command : {std::make_pair(ComID::OpenScene, "Open Scene..."),
                                    std::make_pair(ComID::LoadIntoScene, "Load Into Scene...")}) {
            SCOPED_TRACE(file.first + " " + command.second);
            answer.path = QString::fromStdString(file.first);
            scene.commandManager->runCommand(command.first, command.second, 1, 0, 0);
            QCoreApplication::processEvents();
            ASSERT_EQ(scene.objectManager->allShapes.count, 1);
            EXPECT_EQ(scene.objectManager->allShapes[0], live);
            EXPECT_EQ(program.application()->currentPath, String("kept.zrb"));
            const QString shown = window->statusPopup->label->text();
            EXPECT_TRUE(shown.startsWith(QFileInfo(QString::fromStdString(file.first)).fileName() +
                                         QStringLiteral(" could not be loaded: The ")))
                << shown.toStdString();
        }
    }

    const String realFolder = program.application()->executableFolder;
    program.application()->executableFolder = String((fakeFolder + "/").c_str());
    answer.path = QString::fromStdString(crash);
    scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->statusPopup->label->text(),
              QStringLiteral("crash.dae could not be loaded: The file could not be read: its reader stopped on "
                             "signal 6."));
    EXPECT_EQ(scene.objectManager->allShapes.count, 1);
    program.application()->executableFolder = realFolder;

    // 3DS: loaded, sound, with the notice
    for (const char* name : {"unsound-crash-5417df18.3ds", "unsound-crash-e08d9b13.3ds"}) {
        SCOPED_TRACE(name);
        answer.path = QString::fromStdString(ZARN_FUZZ_CORPUS "/fuzz_3ds_file/" + std::string(name));
        const int32_t before = scene.objectManager->modelShapes.count;
        scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(scene.objectManager->modelShapes.count, before + 1);
        EXPECT_TRUE(window->statusPopup->label->text().contains(QStringLiteral("hidden edges kept")))
            << window->statusPopup->label->text().toStdString();
    }
    EXPECT_EQ(answer.answered, int(files.size()) * 2 + 3);

    freeSceneMaterials(scene.objectManager->materials);
}

// FBX and COLLADA out through Export Scene and back in through Load Into
// Scene.
TEST(FileImportWindow, FbxAndDaeExportAndImport)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    Scene& scene = *program.scene();
    scene.objectManager->addShape(shapetest::makeCube(1.0f).release());
    const Array<Shape*>& shapes = scene.objectManager->modelShapes;

    FileDialogAnswer answer;
    int expected = 1;
    for (const char* name : {"cube.fbx", "cube.dae"}) {
        SCOPED_TRACE(name);
        const std::string file = (folder / name).string();
        answer.path = QString::fromStdString(file);
        scene.commandManager->runCommand(ComID::ExportScene, "Export Scene...", 1, 0, 0);
        QCoreApplication::processEvents();
        ASSERT_TRUE(std::filesystem::exists(file));
        scene.commandManager->runCommand(ComID::LoadIntoScene, "Load Into Scene...", 1, 0, 0);
        QCoreApplication::processEvents();
        // the second export holds the cube read back by the first too
        expected *= 2;
        ASSERT_EQ(shapes.count, expected);
        for (int32_t s = 0; s < shapes.count; ++s) {
            EXPECT_EQ(shapes[s]->vertices.count, 8);
            EXPECT_EQ(shapes[s]->faces.count, 6);
        }
    }
    EXPECT_EQ(answer.answered, 4);
}

} // namespace
