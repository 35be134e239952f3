// Generate Normal Map and Generate Displacement Map through the dispatcher:
// the shape set and its refusals, the save dialog, the saved image, the
// channel options, and that neither command touches the undo history.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ImageLoaderSaver.h"
#include "mesh/Face.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/NormalMapGenerator.h"
#include "shapes/TextureProxy.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/RecordingStatusReporter.h"
#include "tests/support/scene/CommandDoubles.h"

using namespace zarn::test;

namespace {

// Keeps the image of the last save; answers with result.
class RecordingSaver : public ImageLoaderSaver
{
public:
    bool result = true;
    int saves = 0;
    std::string path;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;

    // Puts itself in the global saver's place and remembers the one before it, which the
    // destructor puts back. Savers alive at the same time must therefore end in reverse order.
    RecordingSaver() : previous(imageLoaderSaver) { imageLoaderSaver = this; }
    ~RecordingSaver() override { imageLoaderSaver = previous; }

    bool loadImage(const String&, unsigned char*&, int&, int&, int&, int&) override { return false; }
    bool saveImage(const String& p, const unsigned char* data, int w, int h, int, int bytes) override
    {
        ++saves;
        path = p.text();
        width = w;
        height = h;
        // Copies the pixels, because the buffer belongs to the caller and need not outlive the
        // call.
        pixels.assign(data, data + bytes);
        return result;
    }
    std::vector<int> rgb(int column, int row) const
    {
        // Four bytes for each pixel, row after row: (4, 2) in an image 8 wide starts at (4 + 2 *
        // 8) * 4 = 80. It must not be called before a save has filled pixels.
        const size_t at = (size_t(column) + size_t(row) * size_t(width)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

private:
    ImageLoaderSaver* previous;
};

// The unit square at height z facing +z, or the square [-1, 2]^2, laid out
// over the whole image.
Shape* makePlane(float z, bool wide)
{
    const float lo = wide ? -1.0f : 0.0f, hi = wide ? 2.0f : 1.0f;
    shapetest::ShapePtr shape = shapetest::newShape();
    shapetest::MeshBuilder b(*shape);
    b.vertex(lo, lo, z);
    b.vertex(hi, lo, z);
    b.vertex(hi, hi, z);
    b.vertex(lo, hi, z);
    Face* f = b.face({0, 1, 2, 3});
    // The corners get (0, 0), (1, 0), (1, 1) and (0, 1), so u runs along x and v along y and the
    // square fills the image exactly.
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        f->corners[k].u = u[k];
        f->corners[k].v = v[k];
    }
    b.finish();
    // Gives up ownership; the caller has to pass the shape on to a scene.
    return shape.release();
}

// A started scene without shapes; the scene owns the shapes added.
struct MapScene {
    DispatchingWindow window;
    // Declared after the window it points to, so it is also destroyed before it.
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneCommandManager& commands = *scene->commandManager;
    NormalMapOptions normalBefore = normalMapOptions;
    DisplacementMapOptions displacementBefore = displacementMapOptions;

    MapScene()
    {
        window.scene = scene.get();
        scene->startUp();
        // Small enough to compute quickly, and with unequal sides, so that swapped width and
        // height would show.
        normalMapOptions.width = displacementMapOptions.width = 8;
        normalMapOptions.height = displacementMapOptions.height = 4;
    }
    ~MapScene()
    {
        normalMapOptions = normalBefore;
        displacementMapOptions = displacementBefore;
    }

    Shape* add(Shape* shape)
    {
        scene->objectManager->addShape(shape);
        return shape;
    }
    // A UV proxy of source, as the object manager lists them.
    void giveProxy(Shape* source)
    {
        auto* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
        // This link is what makes the proxy count for the source shape.
        proxy->sourceShape = source;
        scene->objectManager->addShape(proxy);
    }
    void selectInOrder(std::initializer_list<Shape*> shapes)
    {
        for (Shape* shape : shapes) {
            // The flags are set one at a time with a notice after each, because the commands
            // depend on the order of selection and the flags alone do not record it.
            shape->flags |= ElementFlags::Selected;
            scene->selectionManager->selectionChanged(true);
        }
    }
    void run(int comID) { commands.runCommand(comID, "", CommandPhase::Menu, 0, 0); }
};

} // namespace

TEST(MapCommands, RefusalsWriteNothing)
{
    const struct {
        int comID;
        const char* nothing;
        const char* noUVs;
    } cases[] = {
        {ComID::GenerateNormalMap, "At least one object must be selected to generate a normal map",
         "None of the selected shapes have UV mapping to generate the normal map.  First use Create UV Proxy from "
         "the Materials menu."},
        {ComID::GenerateDisplacementMap, "At least one object must be selected to generate a displacement map",
         "None of the selected shapes have UV mapping to generate the displacement map.  First use Create UV Proxy "
         "from the Materials menu."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comID);
        RecordingSaver saver;
        MapScene s;
        // A path is ready, so a command that went on to the dialog would also save; no save
        // therefore means it stopped before.
        s.window.saveFileAnswer = "/tmp/map.png";
        s.run(c.comID);
        Shape* shape = s.add(makePlane(0.0f, false));
        s.run(c.comID); // nothing selected: every model shape, none with a proxy
        s.selectInOrder({shape});
        s.run(c.comID);
        // One message for each run: the empty scene, then one shape not selected, then the same
        // shape selected. The last two both end at the missing UV mapping.
        EXPECT_EQ(s.window.messages, (std::vector<std::string>{c.nothing, c.noUVs, c.noUVs}));
        EXPECT_TRUE(s.window.fileDialogTitles.empty());
        EXPECT_EQ(saver.saves, 0);
    }
}

// The last selected shape is the target; a proxy of another shape of the set
// is enough. A cancelled dialog computes nothing; no command is undoable; a
// failed save is shown.
TEST(MapCommands, DisplacementOfTheLastSelectedShape)
{
    RecordingSaver saver;
    RecordingStatusReporter reporter;
    MapScene s;
    Shape* target = s.add(makePlane(0.0f, false));
    Shape* detail = s.add(makePlane(0.25f, true));
    s.giveProxy(detail);
    // A count other than zero, so that a reset to zero would show as well as an increase.
    s.commands.modelUndoStack.changeCount = 3;

    // No path has been set for the dialog yet, so it counts as cancelled, and the empty reports
    // show that no calculation began.
    s.run(ComID::GenerateDisplacementMap); // cancelled
    EXPECT_EQ(s.window.fileDialogTitles, std::vector<std::string>{"Save Displacement Map As"});
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(saver.saves, 0);

    s.window.saveFileAnswer = "/tmp/displacement.png";
    // The unit square comes last and is the target. Only detail has a proxy, which is enough for
    // the set.
    s.selectInOrder({detail, target});
    s.run(ComID::GenerateDisplacementMap);
    ASSERT_EQ(saver.saves, 1);
    EXPECT_EQ(saver.path, "/tmp/displacement.png");
    EXPECT_EQ(saver.width, 8);
    EXPECT_EQ(saver.height, 4);
    // The wide plane lies 0.25 above the target, and 191 agrees with 255 * (0.5 + 0.25) = 191.25.
    // With the roles exchanged below, 255 * (0.5 - 0.25) = 63.75 rounds to 64.
    EXPECT_EQ(saver.rgb(4, 2), (std::vector<int>{191, 191, 191}));
    EXPECT_EQ(reporter.percents().back(), 100);

    // the other way round the wide plane is the target, the square below it
    s.scene->selectionManager->clearSelection();
    // The earlier selection had to be cleared first: this helper only adds shapes, and the order
    // would not start anew.
    s.selectInOrder({target, detail});
    s.run(ComID::GenerateDisplacementMap);
    EXPECT_EQ(saver.rgb(4, 2), (std::vector<int>{64, 64, 64}));

    EXPECT_EQ(s.commands.modelUndoStack.undoList.count, 0);
    EXPECT_EQ(s.commands.modelUndoStack.changeCount, 3);
    EXPECT_TRUE(s.window.popups.empty());

    // From here the saver still records the image but reports failure, which must reach the user
    // as a popup naming the path.
    saver.result = false;
    s.run(ComID::GenerateDisplacementMap);
    EXPECT_EQ(s.window.popups,
              std::vector<std::string>{"The displacement map could not be saved to /tmp/displacement.png"});
    s.window.saveFileAnswer = "/tmp/normal.png";
    s.run(ComID::GenerateNormalMap);
    EXPECT_EQ(s.window.popups.back(), "The normal map could not be saved to /tmp/normal.png");
}

TEST(MapCommands, NormalMapChannelsAndSpace)
{
    // A normal along +z is stored as (128, 128, 255). Inverting turns 128 into 255 - 128 = 127 and
    // belongs to the channel before reordering: green inverted gives (128, 127, 255), which in GRB
    // order reads (127, 128, 255).
    const struct {
        const char* name;
        int space;
        int order;
        bool invertRed, invertGreen;
        std::vector<int> expected;
    } cases[] = {
        {"world", 0, 0, false, false, {128, 128, 255}},
        {"tangent", 1, 0, false, false, {128, 128, 255}},
        {"green inverted, GRB", 0, 2, false, true, {127, 128, 255}},
        {"red inverted, BGR", 1, 5, true, false, {255, 128, 127}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSaver saver;
        MapScene s;
        Shape* target = s.add(makePlane(0.0f, false));
        Shape* detail = s.add(makePlane(0.25f, true));
        // Here the target itself has the proxy, unlike in the displacement test, where the other
        // shape had it.
        s.giveProxy(target);
        normalMapOptions.coordinateSpace = c.space;
        normalMapOptions.rgbOrder = c.order;
        normalMapOptions.invertRed = c.invertRed;
        normalMapOptions.invertGreen = c.invertGreen;
        s.window.saveFileAnswer = "/tmp/normal.png";
        s.selectInOrder({detail, target});
        s.run(ComID::GenerateNormalMap);
        EXPECT_EQ(s.window.fileDialogTitles, std::vector<std::string>{"Save Normal Map As"});
        ASSERT_EQ(saver.saves, 1);
        // World and tangent space agree because the plane faces +z with u along x and v along y,
        // so both spaces have the same axes.
        EXPECT_EQ(saver.rgb(4, 2), c.expected);
        EXPECT_EQ(s.commands.modelUndoStack.undoList.count, 0);
    }
}
