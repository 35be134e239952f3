// "Scene Info" in the real window: opened from its command, docked, its
// counts read from its fields after commands run through the menus' own
// path and after selections made in each mode; its section headers hide
// and show their rows.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <QLabel>
#include <QTest>

#include "InterfaceQt/QTZ_SceneInfoWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

QTZ_SceneInfoWindow* infoWindow(ProgramWindow& program)
{
    // (no meta-object of its own: found by its C++ type)
    for (QTZ_Window* window : program.window->findChildren<QTZ_Window*>())
        if (auto* info = dynamic_cast<QTZ_SceneInfoWindow*>(window))
            return info;
    return nullptr;
}

// label text (blanks kept) -> the field's number, per section in order.
std::map<std::string, int> counts(QTZ_SceneInfoWindow* w)
{
    // The scene's and the selection's sections both have Objects, Faces and Tris, so the
    // selection's keys carry "Sel " to keep them apart in a single map. A field that does not hold
    // a whole number is reported by name and counted as 0, and the rest are still read.
    const std::pair<const char*, QTZ_TextField*> fields[] = {{"Objects", w->sceneObjectsField},
                                                             {"Faces", w->sceneFacesField},
                                                             {"Iso Faces", w->sceneIsoFacesField},
                                                             {"Tris", w->sceneTrisField},
                                                             {"Sel Objects", w->selectionObjectsField},
                                                             {"Sel Faces", w->selectionFacesField},
                                                             {"Sel Edges", w->selectionEdgesField},
                                                             {"Sel Vertices", w->selectionVerticesField},
                                                             {"Sel Tris", w->selectionTrisField},
                                                             {"3 Sided", w->threeSidedField},
                                                             {"4 Sided", w->fourSidedField},
                                                             {">4 Sided", w->moreSidedField}};
    std::map<std::string, int> values;
    for (const auto& field : fields) {
        bool ok = false;
        values[field.first] = field.second->text().toInt(&ok);
        EXPECT_TRUE(ok) << field.first << " shows " << field.second->text().toStdString();
    }
    return values;
}

using Counts = std::map<std::string, int>;

// All twelve arguments are of the same type, so a swapped pair would compile unnoticed. They
// follow the order of the fields: four for the scene, five for the selection, three for the faces
// by number of sides.
Counts expected(int objects, int faces, int iso, int tris, int selObjects, int selFaces, int selEdges, int selVertices,
                int selTris, int three, int four, int more)
{
    return {
        {"Objects", objects},        {"Faces", faces},        {"Iso Faces", iso},      {"Tris", tris},
        {"Sel Objects", selObjects}, {"Sel Faces", selFaces}, {"Sel Edges", selEdges}, {"Sel Vertices", selVertices},
        {"Sel Tris", selTris},       {"3 Sided", three},      {"4 Sided", four},       {">4 Sided", more}};
}

TEST(SceneInfoWindow, CountsFollowTheSceneTheSelectionAndTheLevel)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // The sandbox and the script are declared before the window so that they are destroyed after
    // it and still stand while it closes.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene* scene = program.scene();
    SceneSelectionManager& selection = *scene->selectionManager;

    program.fromMenu(ComID::SceneInfo);
    QTZ_SceneInfoWindow* info = infoWindow(program);
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->isOpenFlag);
    ASSERT_TRUE(info->built);
    EXPECT_EQ(info->sizeHint(), QSize(188, 240));
    EXPECT_TRUE(info->dock && info->dock->isVisible());
    EXPECT_EQ(counts(info), expected(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    // one quad box, selected in object mode, at levels 0, 1 and 2
    program.fromMenu("Cube");
    ASSERT_EQ(scene->objectManager->modelShapes.count, 1);
    Shape* box = scene->objectManager->modelShapes[0];
    ASSERT_EQ(box->faces.count, 6);
    ASSERT_EQ(selection.mode, SelectionMode::Object);
    ASSERT_EQ(selection.holdingShapeList.count, 1);
    // The box at level 0 has 6 quads, and so 6 * 2 = 12 triangles, 12 edges and 8 vertices. In
    // object mode the whole shape counts as selected, so the selection shows the same numbers and
    // all 6 faces fall under four sides.
    EXPECT_EQ(counts(info), expected(1, 6, 6, 12, 1, 6, 12, 8, 12, 0, 6, 0));
    program.fromMenu("Subdivide");
    // Each level splits a quad into four: 6 * 4 = 24 here and 24 * 4 = 96 after the next one. The
    // counts of faces and triangles stay those of the base mesh.
    EXPECT_EQ(counts(info)["Iso Faces"], 24);
    EXPECT_EQ(counts(info)["Faces"], 6);
    EXPECT_EQ(counts(info)["Tris"], 12);
    program.fromMenu("Subdivide");
    EXPECT_EQ(counts(info)["Iso Faces"], 96);

    // a pentagon and a triangle selected in face mode
    // (a shape of the test's own, taken out of the scene before it is freed)
    struct Polygons {
        // The shape lives on the test's stack while the scene holds a pointer to it. The
        // destructor takes it out before the member itself is destroyed, and as the guard is
        // declared after the window, the scene is still there at that moment. This holds for an
        // assertion that leaves the test early too.
        Scene* scene;
        Shape shape;
        explicit Polygons(Scene* s) : scene(s) {}
        ~Polygons() { scene->objectManager->removeShapes(arrayOf<Shape*>({&shape}), false); }
    } owned(scene);
    Shape* polygons = &owned.shape;
    const float corners[7][2] = {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}, {4, 0}, {5, 1}};
    for (const auto& c : corners)
        polygons->addVertex(c[0], c[1], 0.0f);
    polygons->addFace(arrayOf<int>({0, 1, 2, 3, 4}));
    polygons->addFace(arrayOf<int>({1, 5, 6}));
    scene->objectManager->addShapes(arrayOf<Shape*>({polygons}));
    program.fromMenu("Select All");
    program.fromMenu(ComID::FaceSelectionMode);
    ASSERT_EQ(selection.mode, SelectionMode::Face);
    selection.clearSelection();
    // The flags are set straight on the faces, past the selection manager, so a redraw has to come
    // before the list and the fields are read.
    polygons->faces[0]->flags |= ElementFlags::Selected;
    polygons->faces[1]->flags |= ElementFlags::Selected;
    program.redraw();
    ASSERT_EQ(selection.faceList.count, 2);
    Counts shown = counts(info);
    EXPECT_EQ(shown["Objects"], 2);
    EXPECT_EQ(shown["Faces"], 8);
    // The box gives 12 and the new shape 4: a pentagon makes three triangles and the triangle one.
    // The level 2 shown for the box adds nothing.
    EXPECT_EQ(shown["Tris"], 12 + 4);
    EXPECT_EQ(shown["Sel Objects"], 1);
    EXPECT_EQ(shown["Sel Faces"], 2);
    EXPECT_EQ(shown["Sel Tris"], 4);
    EXPECT_EQ(shown["3 Sided"], 1);
    EXPECT_EQ(shown["4 Sided"], 0);
    EXPECT_EQ(shown[">4 Sided"], 1);

    // vertex mode: the selected vertices, no faces
    program.fromMenu(ComID::VertexSelectionMode);
    selection.clearSelection();
    // Neither face has all its corners among these: the pentagon uses 0 to 4 and the triangle 1, 5
    // and 6. The face counts must therefore drop to zero.
    for (int i : {0, 2, 5})
        polygons->vertices[i]->flags |= ElementFlags::Selected;
    program.redraw();
    ASSERT_EQ(selection.vertexList.count, 3);
    shown = counts(info);
    EXPECT_EQ(shown["Sel Vertices"], 3);
    EXPECT_EQ(shown["Sel Edges"], 0);
    for (const char* zero : {"Sel Faces", "Sel Tris", "3 Sided", "4 Sided", ">4 Sided"})
        EXPECT_EQ(shown[zero], 0) << zero;

    // a light counts as a scene object
    program.fromMenu(ComID::ObjectSelectionMode);
    program.fromMenu("Add Light");
    EXPECT_EQ(counts(info)["Objects"], 3);

    // each header hides its label and field rows and shows them again
    const QList<QTZ_HideButton*> headers = info->findChildren<QTZ_HideButton*>();
    ASSERT_EQ(headers.size(), 3);
    // The fields stand in the order in which the headers are expected to be found: scene,
    // selection, sides. Each is the first row of its section and stands for the whole of it.
    const QTZ_TextField* firstField[3] = {info->sceneObjectsField, info->selectionObjectsField, info->threeSidedField};
    for (int h = 0; h < 3; ++h) {
        SCOPED_TRACE(h);
        EXPECT_TRUE(headers[h]->expanded);
        // Twice the number of rows: four for the scene, five for the selection and three for the
        // sides.
        const int registered[3] = {8, 10, 6}; // a label and a field per row
        EXPECT_EQ(headers[h]->widgets.count, registered[h]);
        ASSERT_TRUE(firstField[h]->isVisible());
        // The first click folds the section and the second opens it again, so each section is
        // tested with the others open.
        QTest::mouseClick(headers[h], Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        EXPECT_FALSE(firstField[h]->isVisible());
        EXPECT_FALSE(headers[h]->widgets[0]->isVisible()); // the label
        QTest::mouseClick(headers[h], Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        EXPECT_TRUE(firstField[h]->isVisible());
    }
    const QList<QLabel*> labels = info->findChildren<QLabel*>();
    // The two labels differ only in their leading blanks. Both spellings are counted together, so
    // the check asks for two such labels in all.
    int objectLabels = 0;
    for (QLabel* label : labels)
        if (label->text() == QStringLiteral("         Objects") || label->text() == QStringLiteral("          Objects"))
            ++objectLabels;
    EXPECT_EQ(objectLabels, 2);
}

TEST(SceneInfoWindow, DockedAtCloseReopensDockedWithItsSectionsOpen)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    {
        // The first window is closed and destroyed at the end of this block, before the second is
        // built. The sandbox outlives both, so what the first one saves on closing is there for
        // the second to read.
        ProgramWindow program;
        program.fromMenu(ComID::SceneInfo);
        QTZ_SceneInfoWindow* info = infoWindow(program);
        ASSERT_TRUE(info && info->isOpenFlag);
        // One section is folded before closing. The check on the reopened window that every header
        // is expanded thus shows that a fold is not carried over, where an untouched window would
        // prove nothing.
        info->findChildren<QTZ_HideButton*>().first()->click();

        // the look: label column and read-only fields in the dock
        const QImage picture = info->grab().toImage();
        EXPECT_GE(picture.width(), 100);
        EXPECT_TRUE(info->sceneObjectsField->isReadOnly());
        EXPECT_GT(info->selectionFacesField->geometry().left(), 40);
        ASSERT_TRUE(program.close());
    }
    ProgramWindow again;
    // Lets events still queued from building the window run before the docked panel is looked up.
    QCoreApplication::processEvents();
    QTZ_SceneInfoWindow* info = infoWindow(again);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isOpenFlag);
    ASSERT_TRUE(info->dock);
    EXPECT_FALSE(info->dock->isFloating());
    for (QTZ_HideButton* header : info->findChildren<QTZ_HideButton*>())
        EXPECT_TRUE(header->expanded);
    EXPECT_TRUE(info->sceneObjectsField->isVisible());
}

} // namespace
