/*
 * Counts a scene's geometry and the current selection and shows the numbers in text fields. The
 * rows are built once, on the first open; each refresh then walks the model shapes and the
 * selection lists from scratch, and a small tally sorts the faces it is given by corner count. In
 * object mode, empty element lists are replaced by the contents of the shapes holding the
 * selection.
 */
#include "InterfaceQt/QTZ_SceneInfoWindow.h"

#include <QLabel>

#include "InterfaceQt/QTZ_Widgets.h"
#include "mesh/Face.h"
#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"

namespace {

void showCount(QTZ_TextField* field, int64_t count) { field->setText(QString::number(count)); }

// Faces by their sides and their triangles.
struct FaceCounts {
    int64_t faces = 0;
    int64_t tris = 0;
    int64_t three = 0;
    int64_t four = 0;
    int64_t more = 0;

    void add(const Face* face)
    {
        const int32_t corners = face->corners.count;
        ++faces;
        // A polygon of n corners splits into n - 2 triangles, so a quad adds 2 and a pentagon adds
        // 3.
        tris += corners - 2;
        if (corners == 3)
            ++three;
        else if (corners == 4)
            ++four;
        else if (corners > 4)
            ++more;
    }
};

} // namespace

QTZ_SceneInfoWindow::QTZ_SceneInfoWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Scene Info")), scene(owner)
{
}

QSize QTZ_SceneInfoWindow::sizeHint() const { return QSize(188, 240); }

void QTZ_SceneInfoWindow::onOpen()
{
    // The rows have to exist before refresh(), which returns early while built is false.
    if (!built)
        buildContents();
    QTZ_Window::onOpen();
    refresh();
}

void QTZ_SceneInfoWindow::buildContents()
{
    QTZ_RowsLayout* rows = createRowsLayout(this, true);
    QWidget* inner = rows->parentWidget();
    int row = 0;
    // Both lambdas capture this by reference: section() replaces it and line() attaches its
    // widgets to the header made last, so a section() call must come before the first line().
    QTZ_HideButton* header = nullptr;
    auto section = [&](const char* title) {
        header = new QTZ_HideButton(inner, title);
        rows->addToRow(header, row++);
    };
    auto line = [&](const char* label) {
        QLabel* name = new QLabel(QString::fromUtf8(label), inner);
        QTZ_TextField* field = new QTZ_TextField(inner);
        rows->addToRow(name, row);
        // Label and field share one row index; only this second call moves on to the next row.
        rows->addToRow(field, row++);
        header->addWidget(name);
        header->addWidget(field);
        return field;
    };
    section("Scene");
    sceneObjectsField = line("         Objects");
    sceneFacesField = line("Faces");
    sceneIsoFacesField = line("Iso Faces");
    sceneTrisField = line("Tris");
    section("Selection");
    selectionObjectsField = line("          Objects");
    selectionFacesField = line("Faces");
    selectionEdgesField = line("Edges");
    selectionVerticesField = line("Vertices");
    selectionTrisField = line("Tris");
    section("Faces");
    threeSidedField = line("3 Sided");
    fourSidedField = line("4 Sided");
    moreSidedField = line(">4 Sided");
    built = true;
}

void QTZ_SceneInfoWindow::refresh()
{
    QTZ_Window::refresh();
    // A refresh can arrive before the first open, while the field pointers are still null.
    if (!built || !scene)
        return;
    const Array<Shape*>& shapes = scene->objectManager->modelShapes;
    const SceneSelectionManager* selection = scene->selectionManager;

    // the scene: base faces, displayed-level faces, base triangles
    FaceCounts base;
    int64_t isoFaces = 0;
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* shape = shapes[i];
        for (int32_t f = 0; f < shape->faces.count; ++f)
            base.add(shape->faces[f]);
        const InnerShape* level = shape->currentLevelMesh();
        // A shape with no mesh for the displayed level counts its base faces, so it adds the same
        // number here as to the base count.
        isoFaces += level ? level->faces.count : shape->faces.count;
    }
    showCount(sceneObjectsField, shapes.count);
    showCount(sceneFacesField, base.faces);
    showCount(sceneIsoFacesField, isoFaces);
    showCount(sceneTrisField, base.tris);

    // the selection: its own lists, or in object mode the whole holding shapes
    const Array<Shape*>& holding = selection->holdingShapeList;
    const bool objectMode = selection->mode == SelectionMode::Object;
    FaceCounts chosen;
    int64_t edges = selection->edgeList.count;
    int64_t vertices = selection->vertexList.count;
    if (selection->faceList.count > 0) {
        for (int32_t f = 0; f < selection->faceList.count; ++f)
            chosen.add(selection->faceList[f]);
    } else if (objectMode) {
        for (int32_t i = 0; i < holding.count; ++i)
            for (int32_t f = 0; f < holding[i]->faces.count; ++f)
                chosen.add(holding[i]->faces[f]);
    }
    // The fallback is decided for each kind of element by itself: in object mode an empty edge
    // list counts the edges of the holding shapes, while in other modes the result stays 0.
    if (edges == 0 && objectMode)
        for (int32_t i = 0; i < holding.count; ++i)
            edges += holding[i]->edges.count;
    if (vertices == 0 && objectMode)
        for (int32_t i = 0; i < holding.count; ++i)
            vertices += holding[i]->vertices.count;
    showCount(selectionObjectsField, holding.count);
    showCount(selectionFacesField, chosen.faces);
    showCount(selectionEdgesField, edges);
    showCount(selectionVerticesField, vertices);
    showCount(selectionTrisField, chosen.tris);
    showCount(threeSidedField, chosen.three);
    showCount(fourSidedField, chosen.four);
    showCount(moreSidedField, chosen.more);
}
