// POV-Ray and RIB files written through the File menu's Export Scene of the
// program's window.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "scene/objects/SceneObjectManager.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/ProgramWindow.h"

using namespace zarn::test;

namespace {

// Answers each file dialog with the next path, choosing the file type of its
// extension as the user does.
class SaveDialogAnswers
{
public:
    std::vector<QString> paths;
    // Both the number of dialogs answered so far and the index of the next path. Once the paths
    // run out, a further dialog is left open.
    size_t answered = 0;

    SaveDialogAnswers()
    {
        // A modal dialog holds up the code that opened it until it closes, so the test cannot
        // answer it in line. The timer keeps firing inside the dialog's own event loop and answers
        // from there.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            QFileDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || answered >= paths.size())
                return;
            const QString path = paths[answered++];
            const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix();
            for (const QString& filter : dialog->nameFilters())
                if (filter.contains(pattern, Qt::CaseInsensitive))
                    dialog->selectNameFilter(filter);
            dialog->selectFile(path);
            // accept is protected in QFileDialog but public in QDialog, so it is called through
            // the base class. It is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        timer.start();
    }

private:
    QTimer timer;
};

// Opens the File menu on the bar and clicks the entry that runs comID.
void chooseFromFileMenu(QTZ_ApplicationWindow* window, int comID)
{
    // The assertions in this helper return from the helper alone. After a failure the test goes
    // on, and the later check of the number of answered dialogs and of the files fails too.
    QTZ_CustomMenuBar* bar = window->menuBar;
    QTZ_CustomMenuBarItem* file = nullptr;
    for (int32_t i = 0; i < bar->items.count; ++i)
        if (bar->items[i]->menu->title == String("File"))
            file = bar->items[i];
    ASSERT_TRUE(file);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, file->geometry().center());
    QTZ_CustomMenu* menu = file->menu;
    ASSERT_TRUE(menu->isVisible());
    int row = -1;
    for (int32_t i = 0; i < menu->items.count && row < 0; ++i)
        if (menu->items[i].kind == 0 && menu->items[i].action && menu->items[i].action->comID == comID)
            row = i;
    ASSERT_GE(row, 0);
    const QPoint centre = menu->items[row].rect.center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, centre);
}

// Reads the bytes as they are, with no change to line ends. A file that was not written gives an
// empty string, which then fails the checks on its content.
std::string textOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(SceneDescriptionExportWindow, PovAndRibFromTheFileMenu)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    Scene& scene = *program.scene();
    scene.objectManager->addShape(shapetest::makeCube(1.0f).release());

    const std::string pov = (folder / "cube.pov").string();
    const std::string rib = (folder / "cube.rib").string();
    SaveDialogAnswers answers;
    answers.paths = {QString::fromStdString(pov), QString::fromStdString(rib)};
    // The same command serves both exports. The format follows from the file type that the
    // answering timer picks by the path's extension, so the order of the paths decides which file
    // comes first.
    chooseFromFileMenu(program.window.get(), 303);
    QCoreApplication::processEvents();
    chooseFromFileMenu(program.window.get(), 303);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.answered, 2u);

    const std::string povText = textOf(pov);
    // rfind with position 0 can match at the very start only, so this tests that the file begins
    // with the text.
    EXPECT_EQ(povText.rfind("\nglobal_settings {\n", 0), 0u);
    EXPECT_NE(povText.find("\tvertex_vectors {\n\t\t8,\n"), std::string::npos);
    const std::string ribText = textOf(rib);
    EXPECT_EQ(ribText.rfind("version 3.2\n", 0), 0u);
    // Twelve threes: each of the cube's six square sides is written as two triangles.
    EXPECT_NE(ribText.find("PointsPolygons [3 3 3 3 3 3 3 3 3 3 3 3 ]"), std::string::npos);
}
