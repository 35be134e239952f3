// The UV 2D view of the real window shows the proxy's seams and pins, and
// nothing of either while the proxy is hidden; the Move manipulator drags
// proxy vertices there and Undo puts back both meshes.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/TextureProxy.h"
#include "shapes/TransformSet.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

using zarn::test::arrayOf;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

namespace {

// Overlay colours that nothing else in the frame uses, put back afterwards.
struct DistinctOverlayColours {
    float seams[3];
    float pins[3];
    // The overlay colours live in the global shapeDrawOptions, so the current values are copied
    // out before they are overwritten.
    DistinctOverlayColours()
    {
        std::copy(shapeDrawOptions.uvSeamEdges, shapeDrawOptions.uvSeamEdges + 3, seams);
        std::copy(shapeDrawOptions.uvPinnedVertices, shapeDrawOptions.uvPinnedVertices + 3, pins);
        // Magenta and green share no channel: what is strong in one is weak in the other, so a
        // pixel counted for seams can never be counted for pins.
        const float magenta[3] = {1.0f, 0.0f, 1.0f};
        const float spring[3] = {0.0f, 1.0f, 0.0f};
        std::copy(magenta, magenta + 3, shapeDrawOptions.uvSeamEdges);
        std::copy(spring, spring + 3, shapeDrawOptions.uvPinnedVertices);
    }
    // Runs on every way out of the test body, including the early return of a failed ASSERT, so
    // later tests see the loaded colours again.
    ~DistinctOverlayColours()
    {
        std::copy(seams, seams + 3, shapeDrawOptions.uvSeamEdges);
        std::copy(pins, pins + 3, shapeDrawOptions.uvPinnedVertices);
    }
};

// Pixels of the hue in the right half (the UV 2D view): the one-pixel overlays are blended at their edges, so
// the strong channels are only required to stay apart from the weak one.
int countHue(const QImage& image, bool red, bool green, bool blue)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int channels[3] = {c.red(), c.green(), c.blue()};
            const bool wanted[3] = {red, green, blue};
            // Starting at the opposite extremes lets the loop leave the smallest wanted channel in
            // strong and the largest unwanted one in weak.
            int strong = 255, weak = 0;
            for (int i = 0; i < 3; ++i) {
                if (wanted[i])
                    strong = std::min(strong, channels[i]);
                else
                    weak = std::max(weak, channels[i]);
            }
            // All three limits are needed. Asked for red and blue, (128, 0, 128) gives 128 and 0
            // and counts; grey (128, 128, 128) fails on the weak channel; (130, 70, 130) passes
            // both single limits but its gap of 60 is too small.
            count += strong >= 120 && weak <= 80 && strong - weak >= 80;
        }
    return count;
}

} // namespace

TEST(UVProxyWindow, SeamsAndPinsShowInTheUVViewUnlessTheProxyIsHidden)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // the colours at load
    for (const float* colour : {shapeDrawOptions.uvSeamEdges, shapeDrawOptions.uvPinnedVertices}) {
        // Must run before DistinctOverlayColours replaces the values. Seams and pins load with the
        // same colour, which is why the pixel counts below need two distinct ones.
        EXPECT_NEAR(colour[0], 0.3412f, 1e-4);
        EXPECT_NEAR(colour[1], 0.6196f, 1e-4);
        EXPECT_NEAR(colour[2], 0.9020f, 1e-4);
    }
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    Scene& scene = *program.scene();
    program.window->zarnWindow->executeCommand(comIDFromName("Cube"), "", CommandPhase::Menu, 0, 0);
    scene.displayManager->setViewportLayout(2, true); // the perspective view beside UV 2D
    SceneObjectManager& objects = *scene.objectManager;
    ASSERT_EQ(objects.modelShapes.count, 1);
    Shape* cube = objects.modelShapes[0];
    // one seam loop: around the first face
    for (int32_t k = 0; k < cube->faces[0]->corners.count; ++k)
        cube->faces[0]->corners[k].edge->flags |= ElementFlags::Seam;
    // The seam flags were written straight to the edges rather than by a command, so the revision
    // is raised by hand before the proxies are synced.
    ++cube->revision;
    scene.commandManager->syncUVProxies(true);
    ASSERT_EQ(objects.uvShapes.count, 1);
    auto* proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
    EXPECT_EQ(proxy->sourceShape, cube);
    // object mode draws the overlays of unselected proxies only
    cube->flags = uint16_t(cube->flags & ~ElementFlags::Selected);
    proxy->flags = uint16_t(proxy->flags & ~ElementFlags::Selected);

    DistinctOverlayColours colours;
    QImage frame = program.viewImage();
    EXPECT_GT(countHue(frame, true, false, true), 0);
    // With no vertex pinned yet the green count has to be zero; this makes the pin the only
    // explanation for green in the next frame.
    EXPECT_EQ(countHue(frame, false, true, false), 0);

    proxy->vertices[0]->flags |= ElementFlags::Pinned;
    frame = program.viewImage();
    EXPECT_GT(countHue(frame, false, true, false), 0);

    // The seam and pin flags stay set, so both counts can drop to zero only because of the Hidden
    // flag.
    proxy->flags |= ElementFlags::Hidden;
    frame = program.viewImage();
    EXPECT_EQ(countHue(frame, true, false, true), 0);
    EXPECT_EQ(countHue(frame, false, true, false), 0);
    proxy->flags = uint16_t(proxy->flags & ~ElementFlags::Hidden);
}

TEST(UVProxyWindow, MoveManipulatorDragsUVVerticesAndUndoRestoresBoth)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    // The size is settled, with its events processed, before any pixel position is worked out from
    // the viewport.
    program.window->resize(1000, 800);
    QCoreApplication::processEvents();
    Scene& scene = *program.scene();
    auto run = [&](const char* name) {
        program.window->zarnWindow->executeCommand(comIDFromName(name), "", CommandPhase::Menu, 0, 0);
        QCoreApplication::processEvents();
    };
    run("Cube");
    run("UV 2D View");
    SceneObjectManager& objects = *scene.objectManager;
    ASSERT_EQ(objects.space, 1);
    ASSERT_EQ(objects.modelShapes.count, 1);
    ASSERT_EQ(objects.uvShapes.count, 1);
    auto* proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
    // Positions are copied by value, because the drag changes the vertices themselves.
    std::vector<Point3D> proxyAtStart;
    for (int32_t i = 0; i < proxy->vertices.count; ++i)
        proxyAtStart.push_back(*proxy->vertices[i]);

    // one proxy vertex selected, and the source corners it stands for
    Vertex* moved = proxy->vertices[0];
    // The pointer reads the live corner of the cube after the drag and after Undo, while u and v
    // keep the values from before.
    struct Corner {
        FaceCorner* source;
        float u, v;
    };
    std::vector<Corner> corners;
    // Corner k of a proxy face stands for corner k of its linked source face. One proxy vertex may
    // serve several faces, so the list can hold more than one corner.
    for (int32_t l = 0; l < proxy->faceLinks.count; ++l) {
        Face* proxyFace = proxy->faceLinks[l].proxyFace;
        Face* sourceFace = proxy->faceLinks[l].sourceFace;
        for (int32_t k = 0; k < proxyFace->corners.count; ++k)
            if (proxyFace->corners[k].vertex == moved)
                corners.push_back({&sourceFace->corners[k], sourceFace->corners[k].u, sourceFace->corners[k].v});
    }
    // An empty list would let the loops over corners below pass without checking anything.
    ASSERT_FALSE(corners.empty());
    scene.selectionManager->setSelectionMode(SelectionMode::Vertex);
    scene.selectionManager->setSelection(arrayOf<Geometry*>({moved}));
    run("Move Manipulator Tool");
    program.viewImage();

    // drag the X arrow's head 40 pixels to the right
    SceneToolManager& tools = *scene.toolManager;
    Viewport* viewport = scene.displayManager->currentLayout->activeViewport;
    ASSERT_EQ(viewport->camera, scene.displayManager->uv2DCamera);
    const Point3D pivot = *tools.transformSet->pivot;
    // The grab point lies 85 percent of the manipulator's size to the right of the pivot: with a
    // pivot projected to x = 400 and a size of 100, the press lands at 485.
    const int x = int(std::lround(viewport->project(pivot).x + 0.85f * toolOptions.manipulatorSize));
    // Projected y grows upwards and mouse y downwards, hence the flip: in a view 600 high, a
    // projected 200 becomes 400.
    const int y = scene.displayManager->viewHeight - int(std::lround(viewport->project(pivot).y));
    // Measured before the drag, to turn the 40 pixels into the expected change in U.
    const float pixel = viewport->worldLengthOfPixels(1, pivot);
    UndoStack& stack = scene.commandManager->modelUndoStack;
    const int32_t steps = stack.undoList.count;
    program.view()->doneCurrent();
    // The pointer first hovers over the arrow with no button down, then the drag presses at the
    // same spot.
    program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    program.view()->doneCurrent();
    program.drag(x, y, x + 40, y, {Qt::LeftButton});
    // The whole drag, however many mouse moves it takes, is one undo step, so a single Undo below
    // must revert it.
    EXPECT_EQ(stack.undoList.count, steps + 1);
    ASSERT_EQ(objects.uvShapes.count, 1);
    ASSERT_EQ(objects.uvShapes[0], proxy);

    // the source corners followed the vertex along U only
    for (const Corner& c : corners) {
        // At 0.002 units per pixel, for example, U should grow by 0.08. V is compared exactly,
        // since a drag along the X arrow must not touch it at all.
        EXPECT_NEAR(c.source->u - c.u, 40 * pixel, 0.01f);
        EXPECT_EQ(c.source->v, c.v);
    }

    run("Undo");
    ASSERT_EQ(objects.uvShapes.count, 1);
    for (const Corner& c : corners) {
        EXPECT_EQ(c.source->u, c.u);
        EXPECT_EQ(c.source->v, c.v);
    }
    // The proxy is looked up again because after Undo the test requires only that there is one,
    // not that it is the same object.
    proxy = static_cast<TextureProxy*>(objects.uvShapes[0]);
    ASSERT_EQ(proxy->vertices.count, int32_t(proxyAtStart.size()));
    for (int32_t i = 0; i < proxy->vertices.count; ++i) {
        // Exact comparison: Undo has to bring back the stored positions, not values recomputed to
        // within rounding.
        EXPECT_EQ(proxy->vertices[i]->x, proxyAtStart[i].x) << i;
        EXPECT_EQ(proxy->vertices[i]->y, proxyAtStart[i].y) << i;
    }
}
