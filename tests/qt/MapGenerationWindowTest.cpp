// Normal and displacement maps from the real window: the option pages in
// the Tool Properties dialog, their Generate buttons and the menu entry,
// answered save dialogs and the images written.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTimer>

#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/NormalMapGenerator.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

using namespace zarn::test;

namespace {

// Answers each file dialog with the next path; counts the answers.
class SaveDialogAnswers
{
public:
    std::vector<QString> paths;
    size_t answered = 0;

    SaveDialogAnswers()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || answered >= paths.size())
                return;
            dialog->selectFile(paths[answered++]);
            static_cast<QDialog*>(dialog)->accept();
        });
        timer.start();
    }

private:
    QTimer timer;
};

// The grid of 4 x 4 unit quads in z = 0 facing +z, laid out over the unit
// square by x and y.
Shape* makeLaidOutGrid()
{
    shapetest::ShapePtr grid = shapetest::makeGrid(4, 4);
    for (int32_t i = 0; i < grid->faces.count; ++i)
        for (int32_t k = 0; k < grid->faces[i]->corners.count; ++k) {
            FaceCorner& corner = grid->faces[i]->corners[k];
            corner.u = corner.vertex->x / 4.0f;
            corner.v = corner.vertex->y / 4.0f;
        }
    return grid.release();
}

// The grid shown at level 2 with a round bump of height 0.3 sculpted into
// its middle.
Shape* makeSculptedGrid()
{
    Shape* grid = makeLaidOutGrid();
    grid->setSubdivisionLevel(2);
    InnerShape* level = grid->subdivision.levelMesh(2);
    for (int32_t i = 0; i < level->vertices.count; ++i) {
        Vertex* v = level->vertices[i];
        const float d = std::hypot(v->x - 2.0f, v->y - 2.0f);
        if (d < 1.0f)
            v->setDisplacement(Point3D(0.0f, 0.0f, 0.3f * (1.0f - d)));
    }
    grid->recompute(true, true, -1);
    return grid;
}

QTZ_DynamicDialog* toolDialog(ProgramWindow& program)
{
    auto* adapter = dynamic_cast<QTZ_DynamicDialogZarnDialog*>(program.application()->editorWindows->toolProperties);
    return adapter ? adapter->dialog.data() : nullptr;
}

// Types Width and Height into the dialog's fields, then presses Generate.
void generateFromDialog(QTZ_DynamicDialog* dialog, const char* width, const char* height)
{
    for (const auto& entry : {std::make_pair("Width", width), std::make_pair("Height", height)}) {
        auto* field = dialog->findChild<QLineEdit*>(QString::fromUtf8(entry.first));
        ASSERT_TRUE(field) << entry.first;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(entry.second));
        QTest::keyClick(field, Qt::Key_Return);
    }
    QAbstractButton* generate = nullptr;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Generate"))
            generate = button;
    ASSERT_TRUE(generate);
    QTest::mouseClick(generate, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Texels written (alpha above 0) whose colour lies within tolerance of
// colour, and those farther from it.
struct TexelCount {
    int near = 0;
    int far = 0;
};
TexelCount countWritten(const QImage& image, QColor colour, int tolerance = 6)
{
    TexelCount count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() == 0)
                continue;
            const bool near = std::abs(p.red() - colour.red()) <= tolerance &&
                              std::abs(p.green() - colour.green()) <= tolerance &&
                              std::abs(p.blue() - colour.blue()) <= tolerance;
            ++(near ? count.near : count.far);
        }
    return count;
}

} // namespace

TEST(MapGenerationWindow, NormalAndDisplacementMapsFromTheirOptionPagesAndMenu)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    const NormalMapOptions normalBefore = normalMapOptions;
    const DisplacementMapOptions displacementBefore = displacementMapOptions;
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    Scene& scene = *program.scene();
    QTZ_CustomMenuBar* bar = program.window->menuBar;

    Shape* detail = makeSculptedGrid();
    Shape* target = makeLaidOutGrid();
    scene.objectManager->addShape(detail);
    scene.objectManager->addShape(target);
    scene.commandManager->syncUVProxies(true);
    scene.selectionManager->setSelectionMode(SelectionMode::Object);
    for (Shape* shape : {detail, target}) {
        shape->flags |= ElementFlags::Selected;
        scene.selectionManager->selectionChanged(true);
    }
    const UndoStack& undo = scene.commandManager->modelUndoStack;
    const int32_t steps = undo.undoList.count;
    const int32_t changes = undo.changeCount;

    ScratchFolder folder;
    const QString normal = QString::fromStdString((folder / "normal.png").string());
    const QString displacement = QString::fromStdString((folder / "displacement.png").string());
    const QString fromMenu = QString::fromStdString((folder / "menu.png").string());
    SaveDialogAnswers answers;
    answers.paths = {normal, displacement, fromMenu};

    // Normal Map Options: world normals, flat (0, 0, 1) away from the bump
    chooseMenuRow(bar, 204, 1);
    QTZ_DynamicDialog* dialog = toolDialog(program);
    ASSERT_TRUE(dialog);
    generateFromDialog(dialog, "64", "32");
    ASSERT_EQ(answers.answered, 1u);
    const QImage normalImage(normal);
    ASSERT_FALSE(normalImage.isNull());
    EXPECT_EQ(normalImage.size(), QSize(64, 32));
    const TexelCount normals = countWritten(normalImage, QColor(128, 128, 255));
    EXPECT_GT(normals.near, 64 * 32 / 4);
    EXPECT_GT(normals.far, 20);

    // Displacement Map Options: grey 128 away from the bump, lighter on it
    chooseMenuRow(bar, 271, 1);
    dialog = toolDialog(program);
    ASSERT_TRUE(dialog);
    generateFromDialog(dialog, "64", "32");
    ASSERT_EQ(answers.answered, 2u);
    const QImage displacementImage(displacement);
    ASSERT_FALSE(displacementImage.isNull());
    EXPECT_EQ(displacementImage.size(), QSize(64, 32));
    const TexelCount greys = countWritten(displacementImage, QColor(128, 128, 128), 2);
    EXPECT_GT(greys.near, 64 * 32 / 4);
    EXPECT_GT(greys.far, 20);
    EXPECT_GT(qRed(displacementImage.pixel(32, 16)), 160); // the top of the bump

    // the menu entry with the values the page holds
    chooseMenuRow(bar, 270);
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.answered, 3u);
    EXPECT_EQ(QImage(fromMenu).size(), QSize(64, 32));

    EXPECT_EQ(undo.undoList.count, steps);
    EXPECT_EQ(undo.changeCount, changes);
    normalMapOptions = normalBefore;
    displacementMapOptions = displacementBefore;
}
